// What a workbook file keeps on its way out and in: nothing past the rows
// and columns a format holds is dropped (the write is refused, naming the
// worksheet and the limit), a hidden worksheet stays hidden, and number
// formats show what Gnumeric shows, as xlrd and Gnumeric read our files and
// as we read theirs.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/dateutils.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/zip/zipmem.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

std::string WriteError(TsWorkbook& ABook, TsSpreadsheetFormat AFormat) {
  try {
    ABook.WriteToBytes(AFormat);
  } catch (const RaisedException& e) {
    EXPECT_TRUE(e.Object()->InheritsFrom(EFPSpreadsheet::StaticClass()));
    return e.Object()->Message();
  }
  return "";
}

}  // namespace

// Every Excel format refuses a worksheet reaching past its rows or its 256
// columns, whatever reaches there (a value, a formatted blank, a comment, a
// hyperlink, a merge); the last row and column it holds are written.
TEST(SheetLimits, ExcelFilesRefuseWhatTheyCannotHold) {
  struct TFormat {
    TsSpreadsheetFormat Format;
    LongWord Rows;
    const char* Name;
  } formats[] = {{sfExcel8, 65536, "Excel 97-2003"}, {sfExcel5, 65536, "Excel 5"}, {sfExcel2, 16384, "Excel 2.1"}};
  for (const TFormat& f : formats) {
    const std::string rows = std::to_string(f.Rows);
    const std::string pastRow = "A" + std::to_string(f.Rows + 1);
    struct TCase {
      std::function<void(TsWorksheet&)> Put;
      std::string Error;  // empty: the format has no such thing, and writes none
    } cases[] = {
        {[&](TsWorksheet& s) { s.WriteNumber(f.Rows, 0, 1); }, "the cell " + pastRow + " is past the " + rows + " rows"},
        {[&](TsWorksheet& s) { s.WriteUTF8Text(0, 256, "Итог"); }, "the cell IW1 is past the 256 columns"},
        {[&](TsWorksheet& s) { s.WriteUTF8Text(69999, 299, "x"); },
         "the cell KN70000 is past the " + rows + " rows"},
        {[&](TsWorksheet& s) { s.WriteBlank(f.Rows + 5, 3); s.WriteBackgroundColor(f.Rows + 5, 3, scRed); },
         "the cell D" + std::to_string(f.Rows + 6) + " is past the " + rows + " rows"},
        {[&](TsWorksheet& s) { s.WriteComment(f.Rows, 1, "заметка"); },
         "the comment at B" + std::to_string(f.Rows + 1) + " is past the " + rows + " rows"},
        {[&](TsWorksheet& s) { s.WriteHyperlink(2, 300, "https://example.org/"); },
         "the cell KO3 is past the 256 columns"},  // (a hyperlink's cell)
        {[&](TsWorksheet& s) { s.MergeCells(f.Rows - 2, 0, f.Rows + 2, 1); },
         f.Format == sfExcel8 ? "the merged range to B" + std::to_string(f.Rows + 3) + " is past the " + rows + " rows" : ""},
    };
    for (const TCase& c : cases) {
      TsWorkbook book;
      TsWorksheet* first = book.AddWorksheet("Лист1");
      first->WriteNumber(0, 0, 1);
      TsWorksheet* data = book.AddWorksheet("Данные 2026");
      data->WriteNumber(0, 0, 2);
      c.Put(f.Format == sfExcel2 ? *first : *data);
      const std::string sheet = f.Format == sfExcel2 ? "Лист1" : "Данные 2026";
      EXPECT_EQ(WriteError(book, f.Format),
                c.Error.empty() ? "" : "Worksheet \"" + sheet + "\": " + c.Error + " an " + f.Name + " file holds");
    }
    // The last row and the last column fit.
    TsWorkbook book;
    TsWorksheet* s = book.AddWorksheet("Край");
    s->WriteNumber(f.Rows - 1, 255, 42);
    s->WriteUTF8Text(f.Rows - 1, 0, "последняя");
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f.Format), f.Format);
    EXPECT_EQ(back.GetWorksheetByIndex(0)->ReadAsUTF8Text(f.Rows - 1, 255), "42") << f.Name;
    EXPECT_EQ(back.GetWorksheetByIndex(0)->ReadAsUTF8Text(f.Rows - 1, 0), "последняя") << f.Name;
  }
}

// Every Excel format refuses a text cell or a worksheet name longer than it
// holds (32767 UTF-16 units a cell in Excel 97-2003, 255 bytes of the code
// page in Excel 5 and 2, 31 characters a name), naming the worksheet, the
// cell and the limit; texts at the limit come back whole.
TEST(SheetLimits, ExcelFilesRefuseTextsTheyCannotHold) {
  auto repeat = [](const std::string& AUnit, std::size_t ACount) {
    std::string r;
    for (std::size_t i = 0; i < ACount; ++i) r += AUnit;
    return r;
  };
  struct TCase {
    TsSpreadsheetFormat Format;
    std::string Sheet, Text;
    std::string Error;  // empty: written whole
  } cases[] = {
      {sfExcel8, "Лист", repeat("Я", 32767), ""},
      {sfExcel8, "Лист", repeat("Я", 32768), "the text of the cell C5 is longer than the 32767 characters an Excel 97-2003 file holds"},
      {sfExcel8, "Лист", repeat("😀", 16384), "the text of the cell C5 is longer than the 32767 characters an Excel 97-2003 file holds"},
      {sfExcel8, repeat("Л", 31), "x", ""},
      {sfExcel8, repeat("Л", 32), "x", "the name is longer than the 31 characters an Excel 97-2003 file holds"},
      {sfExcel5, repeat("Л", 31), repeat("ж", 255), ""},
      {sfExcel5, "Лист", repeat("ж", 256), "the text of the cell C5 is longer than the 255 characters an Excel 5 file holds"},
      {sfExcel5, repeat("Л", 32), "x", "the name is longer than the 31 characters an Excel 5 file holds"},
      {sfExcel2, "Лист", repeat("é", 255), ""},
      {sfExcel2, "Лист", repeat("é", 256), "the text of the cell C5 is longer than the 255 characters an Excel 2.1 file holds"},
      {sfExcel2, repeat("Л", 40), "x", ""},  // an Excel 2 file names no worksheet
  };
  for (const TCase& c : cases) {
    TsWorkbook book;
    book.AddWorksheet("Первый")->WriteNumber(0, 0, 1);
    TsWorksheet* s = c.Format == sfExcel2 ? book.GetWorksheetByIndex(0) : book.AddWorksheet(c.Sheet);
    if (c.Format == sfExcel2 && c.Sheet != "Лист") s->SetName(c.Sheet);
    s->WriteUTF8Text(4, 2, c.Text);
    const std::string sheet = s->Name();
    if (!c.Error.empty()) {
      EXPECT_EQ(WriteError(book, c.Format), "Worksheet \"" + sheet + "\": " + c.Error) << TsWorkbook::FormatName(c.Format);
      continue;
    }
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(c.Format), c.Format);
    const TsWorksheet* b = back.GetWorksheetByIndex(back.GetWorksheetCount() - 1);
    EXPECT_EQ(b->ReadAsUTF8Text(4, 2), c.Text) << TsWorkbook::FormatName(c.Format);
    if (c.Format != sfExcel2) {
      EXPECT_EQ(b->Name(), c.Sheet);
    }
  }
}

// A refused write leaves the file that was there as it was.
TEST(SheetLimits, ARefusedWriteKeepsTheOldFile) {
  TTempDir dir;
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Лист");
  s->WriteNumber(0, 0, 1);
  book.WriteToFile(dir.File("t.xls"));
  const std::string before = ReadFileBytes(dir.File("t.xls"));
  for (LongWord r = 0; r < 70000; r += 7) s->WriteNumber(r, 1, r);
  try {
    book.WriteToFile(dir.File("t.xls"), true);
    ADD_FAILURE() << "70 000 rows written as XLS";
  } catch (const RaisedException& e) {
    EXPECT_EQ(e.Object()->Message(), "Worksheet \"Лист\": the cell B65542 is past the 65536 rows an Excel 97-2003 file holds");
  }
  EXPECT_EQ(ReadFileBytes(dir.File("t.xls")), before);
  // XLSX holds them all.
  TsWorkbook back;
  back.ReadFromBytes(book.WriteToBytes(sfOOXML), sfOOXML);
  EXPECT_EQ(back.GetWorksheetByIndex(0)->ReadAsUTF8Text(69993, 1), "69993");
}

// A hidden worksheet stays hidden through every file that can say so; the
// file opens on the first shown one, and a workbook of hidden worksheets
// only shows its first (a file shows at least one).
TEST(SheetHidden, StaysHiddenInEveryFormat) {
  struct TCase {
    std::vector<bool> Hidden;
    std::vector<bool> Written;
  } cases[] = {
      {{false, true, false}, {false, true, false}},
      {{true, false, true}, {true, false, true}},
      {{true, true}, {false, true}},
  };
  for (const TCase& c : cases)
    for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8, sfExcel5, sfExcelXML}) {
      TsWorkbook book;
      for (std::size_t i = 0; i < c.Hidden.size(); ++i) {
        TsWorksheet* s = book.AddWorksheet("Лист " + std::to_string(i + 1));
        s->WriteNumber(0, 0, static_cast<Double>(i));
        if (c.Hidden[i]) s->IncludeOption(soHidden);
      }
      TsWorkbook back;
      back.ReadFromBytes(book.WriteToBytes(f), f);
      ASSERT_EQ(back.GetWorksheetCount(), static_cast<Integer>(c.Hidden.size())) << TsWorkbook::FormatName(f);
      for (std::size_t i = 0; i < c.Hidden.size(); ++i) {
        const TsWorksheet* s = back.GetWorksheetByIndex(static_cast<Integer>(i));
        EXPECT_EQ(s->Options().Contains(soHidden), c.Written[i]) << TsWorkbook::FormatName(f) << " sheet " << i;
        EXPECT_EQ(s->ReadAsUTF8Text(0, 0), std::to_string(i));
      }
    }
}

// xlrd and Gnumeric read our hidden worksheets as hidden; we read theirs.
TEST(SheetHidden, XlrdAndGnumericReadThemHidden) {
  if (!HavePythonModule("xlrd") || !HavePythonModule("openpyxl") || !HaveProgram("ssconvert"))
    GTEST_SKIP() << "python3-xlrd, python3-openpyxl or gnumeric (ssconvert) is not installed";
  TTempDir dir;
  TsWorkbook book;
  book.AddWorksheet("Видимый")->WriteNumber(0, 0, 1);
  TsWorksheet* hidden = book.AddWorksheet("Скрытый");
  hidden->WriteNumber(0, 0, 2);
  hidden->IncludeOption(soHidden);
  book.AddWorksheet("Третий")->WriteNumber(0, 0, 3);
  for (const char* ext : {"xls", "ods", "xlsx"}) book.WriteToFile(dir.File(std::string("ours.") + ext));
  // xlrd's visibility: 0 visible, 1 hidden.
  const std::string xlrdScript = dir.Write("visibility.py", R"PY(import sys, xlrd
for s in xlrd.open_workbook(sys.argv[1]).sheets():
    print(s.name, s.visibility)
)PY");
  int status = 0;
  std::string out = RunProgram({"/usr/bin/python3", xlrdScript, dir.File("ours.xls")}, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, Lines({"Видимый 0", "Скрытый 1", "Третий 0"}));
  // Gnumeric's own file says each worksheet's visibility.
  const std::string gnmScript = dir.Write("gnm.py", R"PY(import sys, gzip, re
text = gzip.open(sys.argv[1]).read().decode()
for m in re.finditer(r'<gnm:Sheet [^>]*Visibility="(\w+)"[^>]*>\s*<gnm:Name>([^<]*)<', text):
    print(m.group(2), m.group(1))
)PY");
  for (const char* ext : {"xls", "ods", "xlsx"}) {
    const std::string gnumeric = dir.File(std::string("ours-") + ext + ".gnumeric");
    out = RunCommand("HOME=" + ShellQuote(dir.Path()) + " ssconvert " + ShellQuote(dir.File(std::string("ours.") + ext)) +
                         " " + ShellQuote(gnumeric) + " 2>&1",
                     &status);
    ASSERT_EQ(status, 0) << out;
    out = RunProgram({"/usr/bin/python3", gnmScript, gnumeric}, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, Lines({"Видимый GNM_SHEET_VISIBILITY_VISIBLE", "Скрытый GNM_SHEET_VISIBILITY_HIDDEN",
                          "Третий GNM_SHEET_VISIBILITY_VISIBLE"}))
        << ext;
  }
  // Theirs: openpyxl's XLSX, and Gnumeric's XLS and ODS of it.
  const std::string makeScript = dir.Write("make.py", R"PY(import sys, openpyxl
wb = openpyxl.Workbook()
wb.active.title = 'Shown'
wb.create_sheet('Hidden').sheet_state = 'hidden'
wb.create_sheet('VeryHidden').sheet_state = 'veryHidden'
wb.save(sys.argv[1])
)PY");
  out = RunProgram({"/usr/bin/python3", makeScript, dir.File("theirs.xlsx")}, &status);
  ASSERT_EQ(status, 0) << out;
  for (const char* ext : {"xls", "ods"}) {
    out = RunCommand("HOME=" + ShellQuote(dir.Path()) + " ssconvert " + ShellQuote(dir.File("theirs.xlsx")) + " " +
                         ShellQuote(dir.File(std::string("theirs.") + ext)) + " 2>&1",
                     &status);
    ASSERT_EQ(status, 0) << out;
  }
  for (const char* ext : {"xlsx", "xls", "ods"}) {
    TsWorkbook theirs;
    theirs.ReadFromFile(dir.File(std::string("theirs.") + ext));
    ASSERT_EQ(theirs.GetWorksheetCount(), 3) << ext;
    EXPECT_FALSE(theirs.GetWorksheetByIndex(0)->Options().Contains(soHidden)) << ext;
    EXPECT_TRUE(theirs.GetWorksheetByIndex(1)->Options().Contains(soHidden)) << ext;
    EXPECT_TRUE(theirs.GetWorksheetByIndex(2)->Options().Contains(soHidden)) << ext;
  }
}

namespace {

// Gnumeric's text of the first worksheet's column A, a line a cell.
std::string GnumericColumn(const TTempDir& ADir, const std::string& AFile) {
  const std::string out = ADir.File("gnumeric.txt");
  int status = 0;
  const std::string log = RunCommand("HOME=" + ShellQuote(ADir.Path()) + " ssconvert -O 'format=preserve separator=; quote=' " +
                                         ShellQuote(AFile) + " " + ShellQuote(out) + " 2>&1",
                                     &status);
  EXPECT_EQ(status, 0) << log;
  std::string text = ReadFileBytes(out), column;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    column += line.substr(0, line.find(';')) + "\n";
    at = end + 1;
  }
  return column;
}

std::string OurColumn(const TsWorksheet& ASheet, std::size_t ARows) {
  std::string column;
  for (std::size_t r = 0; r < ARows; ++r) column += ASheet.ReadAsUTF8Text(static_cast<LongWord>(r), 0) + "\n";
  return column;
}

}  // namespace

// The dialect's date-time codes ("nn" minutes, "zzz" milliseconds) are
// written as each file's own, locale and currency tags show as spreadsheet
// programs show them: what Gnumeric shows of our files is what we show.
TEST(SheetNumberFormats, DialectCodesAndLocaleTagsShowAsGnumericShowsThem) {
  const TDateTime when = EncodeDateTime(2026, 3, 8, 23, 45, 59, 250);
  struct TCase {
    const char* Format;
    Double Value;  // 0: the date-time above
    const char* Shown;
    bool Time = false;  // Value is a date-time's Excel serial (elapsed counts)
  } cases[] = {
      {"yyyy-mm-dd hh:nn:ss", 0, "2026-03-08 23:45:59"},
      {"dd.mm.yyyy hh:nn", 0, "08.03.2026 23:45"},
      {"hh:nn", 0, "23:45"},
      {"nn:ss", 0, "45:59"},
      {"hh:nn:ss.zzz", 0, "23:45:59.250"},
      {"[$-419]dd.mm.yyyy", 0, "08.03.2026"},
      {"[$-F400]h:mm:ss", 0, "23:45:59"},
      {"[$-419]dd mmm yyyy \"г.\"", 0, "08 Mar 2026 г."},
      {"#,##0.00 [$₽-419]", 1234.5, "1,234.50 ₽"},
      {"#,##0.00\" ₽\"", -1234.5, "-1,234.50 ₽"},
      {"[h]:mm:ss", 1.75, "42:00:00", true},
      {"[h]:mm", 1.75, "42:00", true},
      {"[mm]:ss", 1.75, "2520:00", true},
      {"[ss]", 1.75, "151200", true},
      {"[h]:mm:ss", 1 + 19 / 24.0 + 30 / 1440.0 + 15 / 86400.0, "43:30:15", true},
      {"[mm]:ss", 1 + 19 / 24.0 + 30 / 1440.0 + 15 / 86400.0, "2610:15", true},
      {"[hh]:mm", 1 + 5 / 24.0 + 7 / 1440.0, "29:07", true},
      {"[h]:mm:ss", 1 + 0.25 / 86400.0, "24:00:00", true},
  };
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Форматы");
  std::string expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    if (c.Value == 0 || c.Time)
      s->WriteDateTime(static_cast<LongWord>(i), 0, c.Time ? fpsheet_io::DateTimeOfFileSerial(c.Value, c.Format) : when, c.Format);
    else
      s->WriteNumber(static_cast<LongWord>(i), 0, c.Value, nfCustom, c.Format);
    expected += std::string(c.Shown) + "\n";
  }
  EXPECT_EQ(OurColumn(*s, std::size(cases)), expected);
  // The dialect's codes stay as they were given in the workbook.
  EXPECT_EQ(s->FindCell(0, 0)->Format.NumberFormatStr, "yyyy-mm-dd hh:nn:ss");
  const bool gnumeric = HaveProgram("ssconvert");
  TTempDir dir;
  for (TsSpreadsheetFormat f : {sfOOXML, sfExcel8, sfOpenDocument, sfExcelXML}) {
    const AnsiString bytes = book.WriteToBytes(f);
    TsWorkbook back;
    back.ReadFromBytes(bytes, f);
    EXPECT_EQ(OurColumn(*back.GetWorksheetByIndex(0), std::size(cases)), expected) << TsWorkbook::FormatName(f);
    if (!gnumeric) continue;
    static const char* const kExt[] = {"", "", "xls", "", "xlsx", "ods", "", "", "", "", ""};
    const std::string file = dir.Write(std::string("ours.") + (f == sfExcelXML ? "xml" : kExt[f]), bytes);
    std::string theirs = GnumericColumn(dir, file);
    for (std::size_t at; (at = theirs.find("\u2212")) != std::string::npos;) theirs.replace(at, 3, "-");  // Gnumeric's minus
    EXPECT_EQ(theirs, expected) << TsWorkbook::FormatName(f);
  }
}

// Formats of files other programs wrote, with locale and currency tags and
// an ODS currency style, show what Gnumeric shows of the same files.
TEST(SheetNumberFormats, TheirLocaleTagsShowAsGnumericShowsThem) {
  if (!HavePythonModule("openpyxl") || !HaveProgram("ssconvert"))
    GTEST_SKIP() << "python3-openpyxl or gnumeric (ssconvert) is not installed";
  TTempDir dir;
  const std::string script = dir.Write("make.py", R"PY(import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
when = datetime.datetime(2026, 3, 8, 12, 0, 0)
rows = [(when, '[$-419]dd.mm.yyyy'), (when, '[$-F400]h:mm:ss'), (1234.5, '#,##0.00\\ [$₽-419]'),
        (when, '[$-F800]dddd, mmmm dd, yyyy'), (when, '[Red]dd.mm.yyyy hh:mm'), (when, 'hh:mm:ss.000'),
        (-2.5, '[$-419]#,##0.00;[Red]-#,##0.00'), (when, '[$-409]h:mm AM/PM')]
for i, (v, f) in enumerate(rows):
    ws.cell(row=i + 1, column=1, value=v).number_format = f
wb.save(sys.argv[1])
)PY");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("theirs.xlsx")}, &status);
  ASSERT_EQ(status, 0) << out;
  RunCommand("HOME=" + ShellQuote(dir.Path()) + " ssconvert " + ShellQuote(dir.File("theirs.xlsx")) + " " +
                 ShellQuote(dir.File("theirs.xls")) + " 2>&1",
             &status);
  ASSERT_EQ(status, 0);
  // An ODS currency style as LibreOffice writes it.
  TZipMemoryWriter zip;
  zip.Add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
  zip.Add("content.xml", R"XML(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2"><office:automatic-styles>
<number:currency-style style:name="N111P0" style:volatile="true"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/><number:text> </number:text><number:currency-symbol number:language="ru" number:country="RU">₽</number:currency-symbol></number:currency-style>
<number:currency-style style:name="N111"><style:text-properties fo:color="#ff0000" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"/><number:text>-</number:text><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/><number:text> </number:text><number:currency-symbol number:language="ru" number:country="RU">₽</number:currency-symbol><style:map style:condition="value()&gt;=0" style:apply-style-name="N111P0"/></number:currency-style>
<number:currency-style style:name="N112"><number:currency-symbol number:language="en" number:country="US">$</number:currency-symbol><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:currency-style>
<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N111"/>
<style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N112"/>
</office:automatic-styles><office:body><office:spreadsheet><table:table table:name="Лист1">
<table:table-row><table:table-cell table:style-name="ce1" office:value-type="currency" office:currency="RUB" office:value="1234.5"><text:p>1 234,50 ₽</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="ce1" office:value-type="currency" office:currency="RUB" office:value="-7"><text:p>-7,00 ₽</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="ce2" office:value-type="currency" office:currency="USD" office:value="12.5"><text:p>$12.50</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document-content>)XML");
  dir.Write("theirs.ods", zip.Finish());
  for (const auto& [file, rows] : {std::pair{"theirs.xlsx", 8}, std::pair{"theirs.xls", 8}, std::pair{"theirs.ods", 3}}) {
    TsWorkbook book;
    book.ReadFromFile(dir.File(file));
    EXPECT_EQ(OurColumn(*book.GetWorksheetByIndex(0), static_cast<std::size_t>(rows)), GnumericColumn(dir, dir.File(file)))
        << file;
  }
}

// A quoted text that names no worksheet (no "!" after it, or no closing
// quote) leaves the references after it theirs, through every file that
// rewrites formulas.
TEST(SheetFormulas, QuotesThatNameNoWorksheetLeaveTheOthers) {
  const char* formulas[] = {
      "''&'Второй лист'!A1",
      "'Второй лист'&'Второй лист'!A1:B2",
      "'a''b'+'Второй лист'!$B$1",
      "LEN(\"'\")+'Второй лист'!A1",
  };
  // WriteFormula refuses them: they come from an XLSX file.
  TsWorkbook made;
  TsWorksheet* first = made.AddWorksheet("Первый");
  made.AddWorksheet("Второй лист")->WriteNumber(0, 0, 1);
  for (std::size_t i = 0; i < std::size(formulas); ++i)
    first->WriteFormula(static_cast<LongWord>(i), 0, std::to_string(i + 100) + "+0");
  TZipMemoryReader zip(made.WriteToBytes(sfOOXML));
  TZipMemoryWriter out;
  for (const AnsiString& name : zip.Names()) {
    AnsiString data = zip.Read(name);
    for (std::size_t i = 0; i < std::size(formulas); ++i) {
      const std::string placeholder = "<f>" + std::to_string(i + 100) + "+0</f>";
      if (const std::size_t at = data.find(placeholder); at != std::string::npos)
        data.replace(at, placeholder.size(), "<f>" + std::string(fpsheet_io::XmlEscape(formulas[i])) + "</f>");
    }
    out.Add(name, data);
  }
  TsWorkbook book;
  book.ReadFromBytes(out.Finish(), sfOOXML);
  for (std::size_t i = 0; i < std::size(formulas); ++i)
    ASSERT_EQ(book.GetFirstWorksheet()->FindCell(static_cast<LongWord>(i), 0)->FormulaValue, formulas[i]);
  for (TsSpreadsheetFormat f : {sfOpenDocument, sfExcelXML, sfOOXML}) {
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    for (std::size_t i = 0; i < std::size(formulas); ++i) {
      const TCell* cell = back.GetFirstWorksheet()->FindCell(static_cast<LongWord>(i), 0);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->FormulaValue, formulas[i]) << TsWorkbook::FormatName(f);
    }
  }
}

namespace {

// A date-time of the day Y-M-D at AHours (before 1899-12-30 the day counts
// back and the time forward).
TDateTime At(Word Y, Word M, Word D, Double AHours = 0) {
  const TDateTime day = EncodeDate(Y, M, D);
  return day < 0 ? day - AHours / 24 : day + AHours / 24;
}

std::string OutputFileText(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The days around the first serials of the 1900 date system and times of
// day alone: each is written and read back as itself by us, Gnumeric and
// openpyxl (xlrd for XLS), or the write is refused naming its cell. The
// files that keep serials cannot hold a day before 1900-01-01 (serial 0 is
// a time of day to openpyxl and Excel but 1899-12-31 to Gnumeric and xlrd;
// Gnumeric and openpyxl read the serials under 0 a day apart); ODS and
// Excel 2003 XML keep dates as their text and hold them all.
TEST(SheetDates, EveryDayAroundTheFirstSerialsReadsBackOrIsRefused) {
  struct TCase {
    TDateTime Value;
    const char* Format;    // nullptr: WriteDateTime's own
    const char* Gnumeric;  // its CSV text
    bool Serial;           // the files of serials hold it
  } cases[] = {
      {At(1899, 12, 28, 6), "yyyy-mm-dd hh:mm", "1899/12/28 06:00:00", false},
      {At(1899, 12, 29), "dd.mm.yyyy", "1899/12/29", false},
      {At(1899, 12, 30), "dd.mm.yyyy", "1899/12/30", false},
      {At(1899, 12, 30, 12), "yyyy-mm-dd hh:mm", "1899/12/30 12:00:00", false},
      {At(1899, 12, 31), "dd.mm.yyyy", "1899/12/31", false},
      {At(1899, 12, 31), nullptr, "1899/12/31", false},
      {At(1899, 12, 31, 18), "yyyy-mm-dd hh:mm", "1899/12/31 18:00:00", false},
      {At(1900, 1, 1), "dd.mm.yyyy", "1900/01/01", true},
      {At(1900, 1, 1, 6), "yyyy-mm-dd hh:mm", "1900/01/01 06:00:00", true},
      {At(1900, 2, 28), nullptr, "1900/02/28", true},
      {At(1900, 2, 28, 12), "yyyy-mm-dd hh:mm", "1900/02/28 12:00:00", true},
      {At(1900, 3, 1), "dd.mm.yyyy", "1900/03/01", true},
      {At(1900, 3, 1, 18), "yyyy-mm-dd hh:mm", "1900/03/01 18:00:00", true},
      {0, "hh:mm", "00:00:00", true},
      {0.25, "hh:mm:ss", "06:00:00", true},
      {0.5, nullptr, "12:00:00", true},
      {86399.0 / 86400, "hh:mm:ss", "23:59:59", true},
  };
  auto put = [](TsWorksheet& ASheet, LongWord ARow, const TCase& C) {
    if (C.Format)
      ASheet.WriteDateTime(ARow, 0, C.Value, C.Format);
    else
      ASheet.WriteDateTime(ARow, 0, C.Value);
  };
  const struct {
    TsSpreadsheetFormat Format;
    const char* Name;  // nullptr: a file of dates as text
  } files[] = {{sfOOXML, "an XLSX file"},       {sfExcel8, "an Excel 97-2003 file"}, {sfExcel5, "an Excel 5 file"},
               {sfExcel2, "an Excel 2.1 file"}, {sfOpenDocument, nullptr},           {sfExcelXML, nullptr}};
  for (const auto& f : files) {
    // Alone in a workbook: refused, naming the cell, or read back as itself.
    for (const TCase& c : cases) {
      SCOPED_TRACE(TsWorkbook::FormatName(f.Format) + " " + c.Gnumeric);
      TsWorkbook book;
      put(*book.AddWorksheet("Даты"), 2, c);
      if (f.Name && !c.Serial) {
        EXPECT_EQ(WriteError(book, f.Format), "Worksheet \"Даты\": the date of the cell A3 (" +
                                                  FormatDateTime("yyyy-mm-dd", c.Value) +
                                                  ") is before 1900-01-01, which " + f.Name + " cannot hold as a day");
        continue;
      }
      TsWorkbook back;
      back.ReadFromBytes(book.WriteToBytes(f.Format), f.Format);
      TDateTime value = -1000;
      EXPECT_TRUE(back.GetFirstWorksheet()->ReadAsDateTime(2, 0, value));
      EXPECT_NEAR(value, c.Value, 1e-9);
    }
    // A number cell in a date format shows its day as a date cell does, and
    // is refused the same way; times of day alone and later days are kept.
    const struct {
      Double Value;
      TsNumberFormat Kind;
      const char* Format;
      const char* Refused;  // the day the error names; nullptr: written
    } numbers[] = {{-200, nfShortDate, "", "1899-06-13"},
                   {1.5, nfCustom, "dd.mm.yyyy hh:mm", "1899-12-31"},
                   {0, nfLongDate, "", "1899-12-30"},
                   {-1e12, nfShortDate, "", "-1e+12"},
                   {-0.25, nfCustom, "hh:mm", nullptr},
                   {45000, nfShortDate, "", nullptr},
                   {-200, nfFixed, "", nullptr}};
    for (const auto& n : numbers) {
      SCOPED_TRACE(TsWorkbook::FormatName(f.Format) + " " + std::to_string(n.Value));
      TsWorkbook book;
      TsWorksheet* s = book.AddWorksheet("Даты");
      s->WriteNumber(1, 1, n.Value);
      s->WriteNumberFormat(1, 1, n.Kind, n.Format);
      if (f.Name && n.Refused) {
        EXPECT_EQ(WriteError(book, f.Format), "Worksheet \"Даты\": the date of the cell B2 (" +
                                                  std::string(n.Refused) + ") is before 1900-01-01, which " +
                                                  f.Name + " cannot hold as a day");
        continue;
      }
      TsWorkbook back;
      back.ReadFromBytes(book.WriteToBytes(f.Format), f.Format);
      EXPECT_TRUE(back.GetFirstWorksheet()->FindCell(1, 1) != nullptr);
    }
  }

  // The other programs read the same days.
  if (!HaveProgram("ssconvert") || !HavePythonModule("openpyxl") || !HavePythonModule("xlrd"))
    GTEST_SKIP() << "gnumeric (ssconvert), python3-openpyxl or python3-xlrd is not installed";
  TTempDir dir;
  TsWorkbook held, all;
  TsWorksheet* h = held.AddWorksheet("Даты");
  TsWorksheet* a = all.AddWorksheet("Даты");
  std::string heldTexts, allTexts, python;
  LongWord row = 0, rowAll = 0;
  for (const TCase& c : cases) {
    // (Gnumeric's CSV quotes a text with a blank.)
    const std::string text =
        std::strchr(c.Gnumeric, ' ') ? "\"" + std::string(c.Gnumeric) + "\"\n" : c.Gnumeric + std::string("\n");
    // Gnumeric counts days from 1899-12-31 (its serial 0) and has none
    // before it, even in ODS files, which hold them.
    if (c.Value >= 1) {
      put(*a, rowAll++, c);
      allTexts += text;
    }
    if (!c.Serial) continue;
    put(*h, row++, c);
    heldTexts += text;
    // openpyxl's and xlrd's reading: a date-time, or a time of day alone.
    const bool timeOnly = c.Value >= 0 && c.Value < 1;
    python += FormatDateTime(timeOnly ? "hh:nn:ss" : "yyyy-mm-dd hh:nn:ss", c.Value) + "\n";
  }
  held.WriteToFile(dir.File("d.xlsx"));
  held.WriteToFile(dir.File("d.xls"));
  all.WriteToFile(dir.File("d.ods"));
  for (const char* ext : {"xlsx", "xls", "ods"}) {
    int status = 0;
    const std::string out =
        RunCommand("HOME=" + ShellQuote(dir.Path()) + " ssconvert " + ShellQuote(dir.File(std::string("d.") + ext)) +
                       " " + ShellQuote(dir.File(std::string(ext) + ".csv")) + " 2>&1",
                   &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(OutputFileText(dir.File(std::string(ext) + ".csv")), std::string(ext) == "ods" ? allTexts : heldTexts) << ext;
  }
  const std::string script = dir.Write("check.py", R"(import sys, datetime, openpyxl, xlrd
for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):
    v = row[0]
    print('xlsx', v.isoformat(' ') if isinstance(v, datetime.datetime) else v.isoformat())
book = xlrd.open_workbook(sys.argv[2])
sh = book.sheet_by_index(0)
for r in range(sh.nrows):
    v = sh.cell_value(r, 0)
    day = xlrd.xldate.xldate_as_datetime(v, 0)
    print('xls', day.isoformat(' ') if v >= 1 else day.time().isoformat())
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("d.xlsx"), dir.File("d.xls")}, &status);
  ASSERT_EQ(status, 0) << out;
  std::string expected;
  for (const char* kind : {"xlsx ", "xls "}) {
    std::istringstream lines(python);
    for (std::string line; std::getline(lines, line);) expected += kind + line + "\n";
  }
  EXPECT_EQ(out, expected);
}

// Control characters other than tab and the line breaks, U+FFFE, U+FFFF
// and halves of surrogate pairs: XML 1.0 cannot hold them, and the "_x0001_" spelling of XLSX is read as its seven
// characters by openpyxl and Gnumeric, so XLSX, ODS and Excel 2003 XML
// refuse them, naming the worksheet, the place and the character; Excel
// 97-2003 keeps them (xlrd reads them).
TEST(SheetTexts, ControlCharactersAreRefusedByXmlFilesAndKeptByXls) {
  struct TCase {
    std::function<void(TsWorksheet&)> Put;
    std::string Error;
  } cases[] = {
      {[](TsWorksheet& s) {
         s.WriteUTF8Text(1, 1,
                         "a\x01"
                         "b");
       },
       "\"Лист\": the text of the cell B2 holds the control character U+0001"},
      {[](TsWorksheet& s) { s.WriteUTF8Text(0, 0, "a\x1F"); },
       "\"Лист\": the text of the cell A1 holds the control character U+001F"},
      {[](TsWorksheet& s) { s.SetName("Ли\x02ст"); }, "\"Ли\x02ст\": the name holds the control character U+0002"},
      {[](TsWorksheet& s) { s.WriteComment(2, 2, "заметка\x0B"); },
       "\"Лист\": the comment of the cell C3 holds the control character U+000B"},
      {[](TsWorksheet& s) {
         s.WriteUTF8Text(3, 3, "ссылка");
         s.WriteHyperlink(3, 3, "https://example.org/\x1B");
       },
       "\"Лист\": the hyperlink of the cell D4 holds the control character U+001B"},
      {[](TsWorksheet& s) {
         s.WriteUTF8Text(3, 3, "ссылка");
         s.WriteHyperlink(3, 3, "https://example.org/", "tip\x07");
       },
       "\"Лист\": the hyperlink's tooltip of the cell D4 holds the control character U+0007"},
      {[](TsWorksheet& s) { s.WriteFormula(4, 0, "LEN(\"a\x0C\")"); },
       "\"Лист\": the formula of the cell A5 holds the control character U+000C"},
      // The non-characters and the halves of surrogate pairs.
      {[](TsWorksheet& s) { s.WriteUTF8Text(0, 1, "a\uFFFE" "b"); },
       "\"Лист\": the text of the cell B1 holds the character U+FFFE"},
      {[](TsWorksheet& s) { s.WriteUTF8Text(0, 1, "a\uFFFF"); },
       "\"Лист\": the text of the cell B1 holds the character U+FFFF"},
      {[](TsWorksheet& s) { s.WriteComment(1, 1, "\xED\xA0\x80"); },
       "\"Лист\": the comment of the cell B2 holds the character U+D800"},
      {[](TsWorksheet& s) { s.SetName("Ли\xED\xBF\xBF"); },
       "\"Ли\xED\xBF\xBF\": the name holds the character U+DFFF"},
  };
  for (const auto& [format, name] : {std::pair{sfOOXML, "an XLSX file"}, std::pair{sfOpenDocument, "an ODS file"},
                                     std::pair{sfExcelXML, "an Excel 2003 XML file"}}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(TsWorkbook::FormatName(format) + " " + c.Error);
      TsWorkbook book;
      c.Put(*book.AddWorksheet("Лист"));
      EXPECT_EQ(WriteError(book, format), "Worksheet " + c.Error + ", which " + name + " cannot hold");
    }
    // Tab and the line breaks are kept.
    TsWorkbook book;
    book.AddWorksheet("Лист")->WriteUTF8Text(0, 0, "a\tb\nc");
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(format), format);
    EXPECT_EQ(back.GetFirstWorksheet()->ReadAsUTF8Text(0, 0), "a\tb\nc");
  }

  // Excel 97-2003 keeps them in texts, names, comments and hyperlinks.
  TTempDir dir;
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Ли\x02ст");
  s->WriteUTF8Text(0, 0,
                   "a\x01"
                   "b\x1F"
                   "c");
  s->WriteComment(1, 0, "заметка\x0B");
  s->WriteHyperlink(2, 0, "https://example.org/", "tip\x07");
  book.WriteToFile(dir.File("c.xls"));
  TsWorkbook back;
  back.ReadFromFile(dir.File("c.xls"));
  TsWorksheet* b = back.GetFirstWorksheet();
  EXPECT_EQ(b->Name(), "Ли\x02ст");
  EXPECT_EQ(b->ReadAsUTF8Text(0, 0),
            "a\x01"
            "b\x1F"
            "c");
  EXPECT_EQ(b->ReadComment(1, 0), "заметка\x0B");
  ASSERT_EQ(b->Hyperlinks().count((QWord(2) << 32) | 0), 1u);
  EXPECT_EQ(b->Hyperlinks().at((QWord(2) << 32) | 0).Tooltip, "tip\x07");
  if (!HavePythonModule("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  const std::string script = dir.Write("check.py", R"(import sys, xlrd
sh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(ascii(sh.name), ascii(sh.cell_value(0, 0)))
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("c.xls")}, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "'\\u041b\\u0438\\x02\\u0441\\u0442' 'a\\x01b\\x1fc'\n");
}

// The HTML tables write the characters XML cannot hold as character
// references, as Gnumeric's HTML export does ("&#1;"), which browsers
// read as the characters; NUL and a half of a surrogate pair, which no
// reference gives (browsers read either as U+FFFD), as U+FFFD.  DEL and
// the C1 controls go as they are: HTML reads them so, where a reference
// to U+0080-U+009F is read as a character of Windows-1252.
TEST(SheetTexts, HtmlWritesControlCharactersAsReferences) {
  const struct {
    std::string Text, Html, ReadBack;
  } cases[] = {
      {"a\x01"
       "b",
       "a&#1;b",
       "a\x01"
       "b"},
      {"c\x1F"
       "d",
       "c&#31;d",
       "c\x1F"
       "d"},
      {"x\x08"
       "y",
       "x&#8;y",
       "x\x08"
       "y"},
      {"k\x0B"
       "l",
       "k&#11;l",
       "k\x0B"
       "l"},
      {"s\x0C"
       "z",
       "s&#12;z",
       "s\x0C"
       "z"},
      {"i\uFFFE"
       "j",
       "i&#65534;j",
       "i\uFFFE"
       "j"},
      {"\uFFFF", "&#65535;", "\uFFFF"},
      {std::string("q\0r", 3), "q&#65533;r", "q\uFFFDr"},
      {"\xED\xA0\x80"
       "-\xED\xBF\xBF",
       "&#65533;-&#65533;", "\uFFFD-\uFFFD"},
      {"e\x7F"
       "f",
       "e\x7F"
       "f",
       "e\x7F"
       "f"},
      {"g\u0085h", "g\u0085h", "g\u0085h"},
      {"<&>\"", "&lt;&amp;&gt;&quot;", "<&>\""},
  };
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Ли\x02ст");
  for (std::size_t i = 0; i < std::size(cases); ++i) s->WriteUTF8Text(LongWord(i), 0, cases[i].Text);
  const std::string html = book.WriteToBytes(sfHTML);
  EXPECT_NE(html.find("<caption>Ли&#2;ст</caption>"), std::string::npos) << html;
  for (const auto& c : cases) EXPECT_NE(html.find("<td>" + c.Html + "</td>"), std::string::npos) << c.Html;
  TsWorkbook back;
  back.ReadFromBytes(html, sfHTML);
  const TsWorksheet* b = back.GetFirstWorksheet();
  EXPECT_EQ(b->Name(), "Ли\x02ст");
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(b->ReadAsUTF8Text(LongWord(i), 0), cases[i].ReadBack) << i;
}

// CSV and the wiki tables have no escapes: control characters, NUL and
// U+FFFE go as they are (Python's csv module reads them back so; Gnumeric
// takes NUL as a blank); a half of a surrogate pair, which UTF-8 cannot
// hold (Python refuses the whole file), goes as U+FFFD.
TEST(SheetTexts, PlainTextFilesKeepControlCharactersAndReplaceSurrogateHalves) {
  const std::string texts[] = {
      "a\x01"
      "b",
      std::string("c\0d", 3),
      "e\uFFFE"
      "f",
      "g\x0B"
      "h",
      "\xED\xA0\x80"
      "i\xED\xBF\xBF"};
  const std::string expected[] = {
      "a\x01"
      "b",
      std::string("c\0d", 3),
      "e\uFFFE"
      "f",
      "g\x0B"
      "h",
      "\uFFFDi\uFFFD"};
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Лист");
  for (std::size_t i = 0; i < std::size(texts); ++i) s->WriteUTF8Text(LongWord(i), 0, texts[i]);
  for (TsSpreadsheetFormat f : {sfCSV, sfWikiTable_Pipes, sfWikiTable_WikiMedia}) {
    SCOPED_TRACE(TsWorkbook::FormatName(f));
    const std::string bytes = book.WriteToBytes(f);
    EXPECT_EQ(bytes.find("\xED\xA0"), std::string::npos);
    TsWorkbook back;
    back.ReadFromBytes(bytes, f);
    for (std::size_t i = 0; i < std::size(texts); ++i)
      EXPECT_EQ(back.GetFirstWorksheet()->ReadAsUTF8Text(LongWord(i), 0), expected[i]) << i;
  }
  if (!HavePythonModule("csv")) return;
  TTempDir dir;
  book.WriteToFile(dir.File("t.csv"));
  const std::string script = dir.Write("check.py", R"(import sys, csv
for row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8')):
    print(ascii(row[0]))
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("t.csv")}, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "'a\\x01b'\n'c\\x00d'\n'e\\ufffef'\n'g\\x0bh'\n'\\ufffdi\\ufffd'\n");
}
