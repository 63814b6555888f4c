// Each kind of value, number format and worksheet option, written to XLSX,
// ODS and XLS and held to the other programs: Gnumeric shows what we show
// and keeps what we keep, openpyxl and xlrd read the values and formats we
// wrote; dates of every date system read as their days; durations keep
// their whole days.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/rtl/dateutils.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/zip/zipmem.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

const char* Ext(TsSpreadsheetFormat AFormat) {
  switch (AFormat) {
    case sfOOXML: return "xlsx";
    case sfOpenDocument: return "ods";
    case sfExcel8: return "xls";
    default: return "xml";
  }
}

// What Gnumeric shows of a file: each row's texts, separated by ";", with
// a plain minus.
std::vector<std::string> GnumericRows(const TTempDir& ADir, const std::string& AFile) {
  int status = 0;
  const std::string out = ADir.File("shown.txt");
  const std::string log = RunCommand("HOME=" + ShellQuote(ADir.Path()) + " ssconvert -O 'format=preserve separator=; quote=' " +
                                         ShellQuote(AFile) + " " + ShellQuote(out) + " 2>&1",
                                     &status);
  EXPECT_EQ(status, 0) << log;
  std::string text = ReadFileBytes(out);
  for (std::size_t at; (at = text.find("\xE2\x88\x92")) != std::string::npos;) text.replace(at, 3, "-");
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // (Without the spaces that align fractions.)
    std::string row;
    for (char c : line)
      if (c != ' ' || (!row.empty() && row.back() != ' ' && row.back() != ';')) row += c;
    while (!row.empty() && row.back() == ' ') row.pop_back();
    for (std::size_t at; (at = row.find(" ;")) != std::string::npos;) row.erase(at, 1);
    rows.push_back(row);
  }
  return rows;
}

// Gnumeric's own file of a file: its worksheets' settings, to look into.
std::string GnumericXml(const TTempDir& ADir, const std::string& AFile) {
  int status = 0;
  const std::string out = ADir.File("theirs.gnumeric");
  const std::string log = RunCommand("HOME=" + ShellQuote(ADir.Path()) + " ssconvert -T Gnumeric_XmlIO:sax " +
                                         ShellQuote(AFile) + " " + ShellQuote(out) + " 2>&1",
                                     &status);
  EXPECT_EQ(status, 0) << log;
  return RunCommand("zcat -f " + ShellQuote(out));
}

std::string PythonOut(const TTempDir& ADir, const char* AScript, const std::vector<std::string>& AArgs) {
  std::vector<std::string> args = {"/usr/bin/python3", ADir.Write("check.py", AScript)};
  args.insert(args.end(), AArgs.begin(), AArgs.end());
  int status = 0;
  const std::string out = RunProgram(args, &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// --- Dates ---------------------------------------------------------------------------------------

// XLSX cells of ISO dates (t="d", openpyxl's iso_dates, strict files) read
// as the days and times they name, before 1900 and as times of day too.
TEST(SheetDates, IsoDatesOfXlsxReadAsTheirDays) {
  if (!HavePythonModule("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
  TTempDir dir;
  PythonOut(dir, R"(import sys, datetime, openpyxl
wb = openpyxl.Workbook(iso_dates=True)
ws = wb.active
for v in [datetime.datetime(2024, 2, 29, 23, 59, 59), datetime.date(1900, 1, 1), datetime.datetime(1850, 6, 1, 12, 0),
          datetime.date(1900, 2, 28), datetime.datetime(1900, 3, 1, 6, 0), datetime.time(18, 30), datetime.date(9999, 12, 31)]:
    ws.append([v])
wb.save(sys.argv[1])
)",
            {dir.File("iso.xlsx")});
  TsWorkbook book;
  book.ReadFromFile(dir.File("iso.xlsx"));
  const TsWorksheet* s = book.GetFirstWorksheet();
  const TDateTime expected[] = {EncodeDateTime(2024, 2, 29, 23, 59, 59, 0),
                                EncodeDate(1900, 1, 1),
                                EncodeDate(1850, 6, 1) - 0.5,
                                EncodeDate(1900, 2, 28),
                                EncodeDate(1900, 3, 1) + 0.25,
                                18.5 / 24,
                                EncodeDate(9999, 12, 31)};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const TCell* c = s->FindCell(static_cast<LongWord>(i), 0);
    ASSERT_NE(c, nullptr) << i;
    EXPECT_EQ(c->ContentType, cctDateTime) << i;
    EXPECT_NEAR(c->DateTimeValue, expected[i], 1e-9) << i;
  }
  // A zone after the time is where it was written; the time stays.
  for (const auto& [text, value] : {std::pair<const char*, TDateTime>{"2024-03-08T06:00:00Z", EncodeDate(2024, 3, 8) + 0.25},
                                    {"2024-03-08T06:00:00.5+03:00", EncodeDate(2024, 3, 8) + 0.25 + 0.5 / 86400},
                                    {"2024-3-8", EncodeDate(2024, 3, 8)}}) {
    TDateTime got = 0;
    ASSERT_TRUE(fpsheet_io::ParseIsoDateTime(text, got)) << text;
    EXPECT_NEAR(got, value, 1e-9) << text;
  }
  for (const char* bad : {"2024-02-30", "2024-13-01", "24:30", "12:60", "2024-03-08T", "x"}) {
    TDateTime got = 0;
    EXPECT_FALSE(fpsheet_io::ParseIsoDateTime(bad, got)) << bad;
  }
}

// Dates, times of day and durations of workbooks counting from 1904 (XLSX
// written by openpyxl, XLS by xlwt, ODS by Gnumeric, ODS day numbers from
// a null date of 1904) read as the same days and durations.
TEST(SheetDates, EachDateSystemReadsTheSameDays) {
  if (!HavePythonModule("openpyxl") || !HavePythonModule("xlwt") || !HaveProgram("ssconvert"))
    GTEST_SKIP() << "python3-openpyxl, python3-xlwt or gnumeric (ssconvert) is not installed";
  TTempDir dir;
  PythonOut(dir, R"(import sys, datetime, openpyxl, xlwt
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = openpyxl.Workbook()
wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws.append([datetime.datetime(2024, 3, 8, 6, 0)])
ws.append([datetime.time(18, 0)])
ws.append([datetime.timedelta(hours=36)])
ws['A3'].number_format = '[h]:mm'
wb.save(sys.argv[1])
book = xlwt.Workbook()
book.dates_1904 = True
sheet = book.add_sheet('S')
sheet.write(0, 0, datetime.datetime(2024, 3, 8, 6, 0), xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm'))
sheet.write(1, 0, datetime.time(18, 0), xlwt.easyxf(num_format_str='hh:mm'))
sheet.write(2, 0, 1.5, xlwt.easyxf(num_format_str='[h]:mm'))
book.save(sys.argv[2])
)",
            {dir.File("mac.xlsx"), dir.File("mac.xls")});
  int status = 0;
  RunCommand("HOME=" + ShellQuote(dir.Path()) + " ssconvert " + ShellQuote(dir.File("mac.xlsx")) + " " +
                 ShellQuote(dir.File("mac.ods")) + " 2>&1",
             &status);
  ASSERT_EQ(status, 0);
  const TDateTime expected[] = {EncodeDate(2024, 3, 8) + 0.25, 0.75, 1.5};
  for (const char* ext : {"xlsx", "xls", "ods"}) {
    TsWorkbook book;
    book.ReadFromFile(dir.File(std::string("mac.") + ext));
    const TsWorksheet* s = book.GetFirstWorksheet();
    for (std::size_t i = 0; i < std::size(expected); ++i) {
      TDateTime got = -1;
      EXPECT_TRUE(s->ReadAsDateTime(static_cast<LongWord>(i), 0, got)) << ext << " " << i;
      EXPECT_NEAR(got, expected[i], 1e-9) << ext << " " << i;
    }
    EXPECT_EQ(s->ReadAsUTF8Text(2, 0), "36:00") << ext;
  }
  // ODS day numbers in a date format count from the file's null date.
  TsWorkbook ours;
  ours.AddWorksheet("S")->WriteNumber(0, 0, 7371.25, nfCustom, "yyyy-mm-dd hh:mm");
  std::string content, styles;
  {
    TZipMemoryReader zip(ours.WriteToBytes(sfOpenDocument));
    content = zip.Read("content.xml");
    styles = zip.Read("styles.xml");
  }
  const std::size_t table = content.find("<table:table ");
  ASSERT_NE(table, std::string::npos);
  content.insert(table, "<table:calculation-settings><table:null-date table:date-value=\"1904-01-01\"/>"
                        "</table:calculation-settings>");
  TZipMemoryWriter zip;
  zip.Add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
  zip.Add("content.xml", content);
  zip.Add("styles.xml", styles);
  TsWorkbook back;
  back.ReadFromBytes(zip.Finish(), sfOpenDocument);
  EXPECT_EQ(back.GetFirstWorksheet()->ReadAsUTF8Text(0, 0), "1924-03-07 06:00");
}

// --- Durations -------------------------------------------------------------------------------------

// A duration keeps its whole days in every file, as a date-time cell and as
// a number cell, in each elapsed format: written, read back, shown by us,
// by Gnumeric, and read by openpyxl (a duration) and xlrd (its days).
TEST(SheetDurations, KeepTheirWholeDaysInEveryFile) {
  const struct {
    const char* Format;  // empty: nfTimeInterval's own
    Double Days;
    const char* Shown;
  } cases[] = {
      {"", 1.5, "36:00:00"},
      {"[h]:mm", 1.5, "36:00"},
      {"[h]:mm:ss", 2 + 1.0 / 3 + 15.0 / 86400, "56:00:15"},
      {"[mm]:ss", 1.25, "1800:00"},
      {"[ss]", 0.75, "64800"},
      {"[h]:mm", 40.125, "963:00"},
      {"[h]:mm", 0.5, "12:00"},
  };
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Длительности");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const LongWord r = static_cast<LongWord>(i);
    if (*cases[i].Format) {
      s->WriteDateTime(r, 0, cases[i].Days, cases[i].Format);
      s->WriteNumber(r, 1, cases[i].Days, nfCustom, cases[i].Format);
    } else {
      s->WriteNumberFormat(r, 0, nfTimeInterval);
      s->WriteDateTime(r, 0, cases[i].Days);
      s->WriteNumber(r, 1, cases[i].Days, nfTimeInterval, "");
    }
  }
  auto expectSheet = [&](const TsWorksheet& ASheet, const std::string& AWhere) {
    for (std::size_t i = 0; i < std::size(cases); ++i)
      for (LongWord c = 0; c < 2; ++c) {
        const LongWord r = static_cast<LongWord>(i);
        TDateTime days = 0;
        EXPECT_TRUE(ASheet.ReadAsDateTime(r, c, days));
        EXPECT_NEAR(days, cases[i].Days, 1e-9) << AWhere << " row " << i << " column " << c;
        EXPECT_EQ(ASheet.ReadAsUTF8Text(r, c), cases[i].Shown) << AWhere << " row " << i << " column " << c;
      }
  };
  expectSheet(*s, "written");
  const AnsiString html = book.WriteToBytes(sfHTML);
  for (const auto& c : cases) EXPECT_NE(html.find(std::string(">") + c.Shown + "<"), AnsiString::npos) << c.Shown;
  const bool gnumeric = HaveProgram("ssconvert");
  TTempDir dir;
  for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8, sfExcelXML}) {
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    expectSheet(*back.GetFirstWorksheet(), TsWorkbook::FormatName(f));
    const std::string file = dir.File(std::string("durations.") + Ext(f));
    book.WriteToFile(file, f, true);
    if (!gnumeric) continue;
    const std::vector<std::string> rows = GnumericRows(dir, file);
    ASSERT_EQ(rows.size(), std::size(cases)) << Ext(f);
    for (std::size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(rows[i], std::string(cases[i].Shown) + ";" + cases[i].Shown) << Ext(f);
  }
  if (!HavePythonModule("openpyxl") || !HavePythonModule("xlrd")) return;
  const std::string out = PythonOut(dir, R"(import sys, openpyxl, xlrd
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows():
    print(' '.join('%.6f' % (c.value.total_seconds() / 3600) for c in row))
sh = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)
for r in range(sh.nrows):
    print(' '.join('%.6f' % (v * 24) for v in sh.row_values(r)))
)",
                                    {dir.File("durations.xlsx"), dir.File("durations.xls")});
  std::string expected;
  for (int file = 0; file < 2; ++file)
    for (const auto& c : cases) {
      char line[64];
      std::snprintf(line, sizeof line, "%.6f %.6f\n", c.Days * 24, c.Days * 24);
      expected += line;
    }
  EXPECT_EQ(out, expected);
}

// Negative durations and formulas without a value yet keep their sign and
// kind through every file that holds them (Excel 2003 XML keeps a
// negative duration as its count of days: no day of its calendar is
// before 1900).
TEST(SheetDurations, NegativeOnesKeepTheirSignInEveryFile) {
  const struct {
    const char* Format;
    Double Days;
    const char* Shown;
  } cases[] = {
      {"[h]:mm", -0.5, "-12:00"},
      {"[h]:mm:ss", -1.25, "-30:00:00"},
      {"[mm]:ss", -0.75, "-1080:00"},
  };
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Длительности");
  for (std::size_t i = 0; i < std::size(cases); ++i)
    s->WriteDateTime(static_cast<LongWord>(i), 0, cases[i].Days, cases[i].Format);
  s->WriteFormula(0, 1, "A1*2");
  for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8, sfExcelXML}) {
    SCOPED_TRACE(TsWorkbook::FormatName(f));
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    const TsWorksheet* b = back.GetFirstWorksheet();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      TDateTime days = 0;
      EXPECT_TRUE(b->ReadAsDateTime(static_cast<LongWord>(i), 0, days));
      EXPECT_NEAR(days, cases[i].Days, 1e-9) << cases[i].Format;
      EXPECT_EQ(b->ReadAsUTF8Text(static_cast<LongWord>(i), 0), cases[i].Shown);
    }
    EXPECT_EQ(b->FindCell(0, 1)->ContentType, cctFormula);
  }
}

// --- Number formats -------------------------------------------------------------------------------

// Each number-format kind of a number cell shows in our texts what Gnumeric
// shows of our XLSX, ODS and XLS files, and openpyxl and xlrd read the
// format texts we wrote (a date's own format, not the reader's short date).
TEST(SheetNumberFormats, EveryKindShowsWhatGnumericShows) {
  const struct {
    TsNumberFormat Kind;
    const char* Format;  // empty: the kind's own
    Double Value;
    const char* Shown;
  } cases[] = {
      {nfGeneral, "", 1234.5, "1234.5"},
      {nfFixed, "", 1234.5678, "1234.57"},
      {nfFixedTh, "", 1234.5678, "1,234.57"},
      {nfExp, "", 1234.5678, "1.23E+03"},
      {nfPercentage, "", 0.125, "12.50%"},
      {nfFraction, "", 2.75, "2 3/4"},
      {nfCurrency, "#,##0.00\" ₽\"", -1234.5, "-1,234.50 ₽"},
      {nfCurrencyRed, "#,##0.00\" ₽\";[Red]-#,##0.00\" ₽\"", -1234.5, "-1,234.50 ₽"},
      {nfShortDateTime, "", 45359.75, "08.03.2024 18:00"},
      {nfShortDate, "", 2958465, "31.12.9999"},
      {nfLongDate, "", 45359, "08 March 2024"},
      {nfShortTime, "", 0.25, "06:00"},
      {nfLongTime, "", 0.75 + 15.0 / 86400, "18:00:15"},
      {nfShortTimeAM, "", 0.75, "6:00 PM"},
      {nfLongTimeAM, "", 0.25 + 15.0 / 86400, "6:00:15 AM"},
      {nfDayMonth, "", 45359, "08 Mar"},
      {nfMonthYear, "", 45359, "Mar 24"},
      {nfTimeInterval, "", 1.5, "36:00:00"},
      {nfText, "", 12.5, "12.5"},
      {nfCustom, "0.0\" кг\"", 12.25, "12.3 кг"},
  };
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Виды");
  s->WriteColWidth(0, 20);  // (Gnumeric takes a default width of XLSX for points)
  std::vector<std::string> formats;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    s->WriteNumber(static_cast<LongWord>(i), 0, cases[i].Value, cases[i].Kind, cases[i].Format);
    formats.push_back(s->FindCell(static_cast<LongWord>(i), 0)->Format.NumberFormatStr);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(s->ReadAsUTF8Text(static_cast<LongWord>(i), 0), cases[i].Shown) << formats[i];
  TTempDir dir;
  const bool gnumeric = HaveProgram("ssconvert");
  for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8}) {
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    for (std::size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(back.GetFirstWorksheet()->ReadAsUTF8Text(static_cast<LongWord>(i), 0), cases[i].Shown)
          << Ext(f) << " " << formats[i];
    const std::string file = dir.File(std::string("kinds.") + Ext(f));
    book.WriteToFile(file, f, true);
    if (!gnumeric) continue;
    const std::vector<std::string> rows = GnumericRows(dir, file);
    ASSERT_EQ(rows.size(), std::size(cases)) << Ext(f);
    for (std::size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(rows[i], cases[i].Shown) << Ext(f) << " " << formats[i];
  }
  if (!HavePythonModule("openpyxl") || !HavePythonModule("xlrd")) return;
  const std::string out = PythonOut(dir, R"(import sys, openpyxl, xlrd
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows():
    print(row[0].number_format)
book = xlrd.open_workbook(sys.argv[2], formatting_info=True)
sh = book.sheet_by_index(0)
for r in range(sh.nrows):
    print(book.format_map[book.xf_list[sh.cell_xf_index(r, 0)].format_key].format_str)
)",
                                    {dir.File("kinds.xlsx"), dir.File("kinds.xls")});
  std::string expected;
  for (int file = 0; file < 2; ++file)
    for (std::size_t i = 0; i < std::size(cases); ++i) expected += fpsheet_io::FileNumberFormat(formats[i]) + "\n";
  EXPECT_EQ(out, expected);
}

// --- Worksheet options ------------------------------------------------------------------------------

// Each worksheet option written to XLSX, ODS and XLS has its effect in
// Gnumeric (or, where Gnumeric keeps none, in openpyxl or the file's own
// text) and reads back.  OpenDocument files have no lock of the panes;
// soAutoDetectCellType is the grid's, which no file keeps
// (tests/host/sheetcontrols_test.cpp).
TEST(SheetOptions, EachOptionHasItsEffectInEveryFile) {
  if (!HaveProgram("ssconvert")) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
  // A worksheet for each option after a plain one, each option set (or
  // cleared from the defaults) and what Gnumeric's worksheet settings say.
  const struct {
    TsSheetOption Option;
    bool Set;
    const char* Shown;
  } cases[] = {
      {soShowGridLines, false, "HideGrid=\"1\""},
      {soShowHeaders, false, "HideColHeader=\"1\" HideRowHeader=\"1\""},
      {soHasFrozenPanes, true, "UnfrozenTopLeft=\"C4\""},
      {soHidden, true, "Visibility=\"GNM_SHEET_VISIBILITY_HIDDEN\""},
      {soProtected, true, "Protected=\"1\""},
  };
  TsWorkbook book;
  book.AddWorksheet("Обычный")->WriteNumber(0, 0, 1);
  for (const auto& c : cases) {
    TsWorksheet* s = book.AddWorksheet(GetEnumName(TypeInfoOf<TsSheetOption>(), c.Option));
    s->WriteNumber(0, 0, 1);
    if (c.Set)
      s->IncludeOption(c.Option);
    else
      s->ExcludeOption(c.Option);
    s->LeftPaneWidth = 2;
    s->TopPaneHeight = 3;
  }
  TTempDir dir;
  for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8}) {
    const std::string file = dir.File(std::string("options.") + Ext(f));
    book.WriteToFile(file, f, true);
    TsWorkbook back;
    back.ReadFromFile(file);
    ASSERT_EQ(back.GetWorksheetCount(), book.GetWorksheetCount());
    for (Integer i = 0; i < book.GetWorksheetCount(); ++i)
      EXPECT_EQ(back.GetWorksheetByIndex(i)->Options(), book.GetWorksheetByIndex(i)->Options())
          << Ext(f) << " " << book.GetWorksheetByIndex(i)->Name();
    const std::string xml = GnumericXml(dir, file);
    std::vector<std::string> sheets;
    for (std::size_t at = xml.find("<gnm:Sheet "); at != std::string::npos;) {
      const std::size_t next = xml.find("<gnm:Sheet ", at + 1);
      sheets.push_back(xml.substr(at, next == std::string::npos ? std::string::npos : next - at));
      at = next;
    }
    ASSERT_EQ(sheets.size(), std::size(cases) + 1) << Ext(f);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      // (Gnumeric keeps no protection of ODS worksheets: their text says it below.)
      if (f == sfOpenDocument && cases[i].Option == soProtected) continue;
      std::istringstream parts(cases[i].Shown);
      for (std::string part; parts >> part;) {
        EXPECT_NE(sheets[i + 1].find(part), std::string::npos) << Ext(f) << " " << part;
        EXPECT_EQ(sheets[0].find(part), std::string::npos) << Ext(f) << " " << part;
      }
    }
  }
  // Locked panes lock the whole workbook's windows (not kept by ODS).
  for (TsSpreadsheetFormat f : {sfOOXML, sfExcel8}) {
    TsWorkbook locked;
    locked.AddWorksheet("Первый")->IncludeOption(soPanesProtection);
    locked.AddWorksheet("Второй");
    TsWorkbook back;
    back.ReadFromBytes(locked.WriteToBytes(f), f);
    for (Integer i = 0; i < 2; ++i)
      EXPECT_TRUE(back.GetWorksheetByIndex(i)->Options().Contains(soPanesProtection)) << Ext(f) << " " << i;
  }
  // Where Gnumeric keeps nothing: the files' own texts, and openpyxl.
  TsWorkbook locked;
  TsWorksheet* s = locked.AddWorksheet("Параметры");
  s->IncludeOption(soProtected);
  s->IncludeOption(soPanesProtection);
  {
    TZipMemoryReader zip(locked.WriteToBytes(sfOpenDocument));
    EXPECT_NE(zip.Read("content.xml").find("table:name=\"Параметры\" table:protected=\"true\""), std::string::npos);
  }
  if (!HavePythonModule("openpyxl")) return;
  locked.WriteToFile(dir.File("locked.xlsx"), sfOOXML, true);
  EXPECT_EQ(PythonOut(dir, R"(import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.active.protection.sheet, wb.security.lockWindows)
)",
                      {dir.File("locked.xlsx")}),
            "True True\n");
}

// --- XLS fills, borders and formats ----------------------------------------------------------------

// Every fill pattern and the diagonal lines reach XLS files as they reach
// XLSX ones: Gnumeric reads the same from both, and we read them back.
TEST(SheetXLS, EveryFillPatternAndTheDiagonals) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Заливки");
  for (Integer i = 0; i <= fsThinHatchHor; ++i) {
    s->WriteNumber(static_cast<LongWord>(i), 0, i);
    s->WriteBackground(static_cast<LongWord>(i), 0, static_cast<TsFillStyle>(i), 0x0000FF, 0x00FF00);
  }
  s->WriteBorderStyle(0, 1, cbDiagUp, lsDashed, 0xFF0000);
  s->WriteBorders(0, 1, {cbDiagUp});
  s->WriteBorders(1, 1, {cbDiagDown});
  s->WriteBorderStyle(1, 1, cbDiagDown, lsThick, 0x0000FF);
  TsWorkbook back;
  back.ReadFromBytes(book.WriteToBytes(sfExcel8), sfExcel8);
  const TsWorksheet* b = back.GetFirstWorksheet();
  for (Integer i = 0; i <= fsThinHatchHor; ++i)
    EXPECT_EQ(b->FindCell(static_cast<LongWord>(i), 0)->Format.Background.Style, static_cast<TsFillStyle>(i)) << i;
  for (LongWord r : {0u, 1u}) {
    const TsCellFormat& f = b->FindCell(r, 1)->Format;
    const TsCellBorder d = r == 0 ? cbDiagUp : cbDiagDown;
    EXPECT_EQ(f.Border, TsCellBorders({d})) << r;
    EXPECT_EQ(f.BorderStyles[d], s->FindCell(r, 1)->Format.BorderStyles[d]) << r;
  }
  if (!HaveProgram("ssconvert")) return;
  TTempDir dir;
  std::string theirs[2];
  for (int i = 0; i < 2; ++i) {
    const std::string file = dir.File(i ? "fills.xls" : "fills.xlsx");
    book.WriteToFile(file, i ? sfExcel8 : sfOOXML, true);
    const std::string xml = GnumericXml(dir, file);
    for (std::size_t at = 0; (at = xml.find("Shade=\"", at)) != std::string::npos; ++at)
      theirs[i] += xml.substr(at, xml.find('"', at + 7) + 1 - at) + " ";
    for (const char* line : {"<gnm:Diagonal ", "<gnm:Rev-Diagonal "})
      for (std::size_t at = 0; (at = xml.find(line, at)) != std::string::npos; ++at)
        theirs[i] += xml.substr(at, xml.find('>', at) + 1 - at) + " ";
  }
  EXPECT_EQ(theirs[1], theirs[0]);
  for (int shade = 1; shade <= 18; ++shade)
    EXPECT_NE(theirs[1].find("Shade=\"" + std::to_string(shade) + "\""), std::string::npos) << shade;
  EXPECT_NE(theirs[1].find("<gnm:Diagonal Style=\"3\""), std::string::npos) << theirs[1];
  EXPECT_NE(theirs[1].find("<gnm:Rev-Diagonal Style=\"5\""), std::string::npos) << theirs[1];
}

// --- Memory -------------------------------------------------------------------------------------------

// A text of many cells is held once: the shared strings of XLSX and XLS,
// the repeated cells and rows of ODS; a file whose cells and texts would
// take more than the limit is refused as it is read, before it takes it.
TEST(SheetMemory, TextsOfManyCellsAreHeldOnce) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Повторы");
  const std::string big(5000, 'z');
  for (LongWord r = 0; r < 50; ++r)
    for (LongWord c = 0; c < 4; ++c) s->WriteUTF8Text(r, c, big);
  s->WriteNumber(60, 0, 1.5, nfCustom, "0.000\" единиц\"");
  s->WriteNumber(60, 1, 2.5, nfCustom, "0.000\" единиц\"");
  for (TsSpreadsheetFormat f : {sfOOXML, sfExcel8, sfOpenDocument}) {
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    const TsWorksheet* b = back.GetFirstWorksheet();
    const TCell* first = b->FindCell(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->UTF8StringValue.Str(), big);
    for (LongWord r = 0; r < 50; ++r)
      for (LongWord c = 0; c < 4; ++c)
        EXPECT_TRUE(b->FindCell(r, c)->UTF8StringValue.SameAs(first->UTF8StringValue)) << TsWorkbook::FormatName(f);
    EXPECT_TRUE(b->FindCell(60, 1)->Format.NumberFormatStr.SameAs(b->FindCell(60, 0)->Format.NumberFormatStr))
        << TsWorkbook::FormatName(f);
  }
  // A copy of a cell holds its text too.
  s->CopyCell(0, 0, 70, 0, s);
  EXPECT_TRUE(s->FindCell(70, 0)->UTF8StringValue.SameAs(s->FindCell(0, 0)->UTF8StringValue));
}

TEST(SheetMemory, AFileOverTheLimitIsRefusedBeforeItTakesIt) {
  // A cell with a comment of 64 KiB repeated over 20 000 columns and rows:
  // 1.2 GiB of comments from a file of a few KiB.
  const std::string comment(65536, 'c');
  const std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
      "<table:table table:name=\"S\"><table:table-row table:number-rows-repeated=\"2000\">"
      "<table:table-cell table:number-columns-repeated=\"10\" office:value-type=\"float\" office:value=\"1\">"
      "<office:annotation><text:p>" +
      comment +
      "</text:p></office:annotation><text:p>1</text:p></table:table-cell></table:table-row></table:table>"
      "</office:spreadsheet></office:body></office:document-content>";
  TZipMemoryWriter zip;
  zip.Add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
  zip.Add("content.xml", content);
  TsWorkbook book;
  try {
    book.ReadFromBytes(zip.Finish(), sfOpenDocument);
    ADD_FAILURE() << "read";
  } catch (const RaisedException& e) {
    EXPECT_EQ(e.Object()->Message(), "The file's cells and texts take more than 1024 MiB of memory, the limit of a "
                                     "workbook read from a file");
  }
}

}  // namespace
