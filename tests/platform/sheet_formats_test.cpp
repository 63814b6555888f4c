// Number formats and date serials of the spreadsheet files, held to what
// other spreadsheet programs show: ssconvert's text of a table of formats x
// values (stored beside this file) and the dates openpyxl and xlrd read.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/formatsettings.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/zip/zipmem.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

// Dates around Excel's fictitious 1900-02-29 and the serial number each
// has in the 1900 date system (the days before 1900-01-01, which the files
// of serials refuse, are SheetDates.EveryDayAroundTheFirstSerialsReadsBackOrIsRefused's).
struct TDateCase {
  Word Y, M, D;
  Double Serial;
  const char* Python;  // as openpyxl and xlrd give it
};
const TDateCase kDates[] = {
    {1900, 1, 1, 1, "1900-01-01"},   {1900, 1, 2, 2, "1900-01-02"},
    {1900, 1, 31, 31, "1900-01-31"},  {1900, 2, 28, 59, "1900-02-28"}, {1900, 3, 1, 61, "1900-03-01"},
    {1900, 3, 2, 62, "1900-03-02"},   {1999, 12, 31, 36525, "1999-12-31"}, {2100, 12, 31, 73415, "2100-12-31"},
};

TDateTime CaseDate(const TDateCase& C) { return EncodeDate(C.Y, C.M, C.D) + 0.25; }

void FillDates(TsWorkbook& ABook) {
  TsWorksheet* s = ABook.AddWorksheet("Даты");
  for (std::size_t i = 0; i < std::size(kDates); ++i) s->WriteDateTime(i, 0, CaseDate(kDates[i]), "yyyy-mm-dd hh:mm");
}

void ExpectDates(TsWorkbook& ABook, TsSpreadsheetFormat AFile) {
  const std::string AFormat = TsWorkbook::FormatName(AFile);
  TsWorksheet* s = ABook.GetWorksheetByIndex(0);
  for (std::size_t i = 0; i < std::size(kDates); ++i) {
    const TCell* c = s->FindCell(i, 0);
    ASSERT_NE(c, nullptr) << AFormat << " " << kDates[i].Python;
    EXPECT_EQ(c->ContentType, cctDateTime) << AFormat << " " << kDates[i].Python;
    EXPECT_DOUBLE_EQ(c->DateTimeValue, CaseDate(kDates[i])) << AFormat << " " << kDates[i].Python;
  }
}

TEST(SheetDates, The1900DateSystemBothWays) {
  TsWorkbook book;
  FillDates(book);
  // The serial numbers in the XLSX worksheet.
  const AnsiString xlsx = book.WriteToBytes(sfOOXML);
  TZipMemoryReader zip(xlsx);
  const std::string sheet = zip.Read("xl/worksheets/sheet1.xml");
  std::regex v("<v>([^<]*)</v>");
  std::vector<Double> serials;
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), v); it != std::sregex_iterator(); ++it)
    serials.push_back(std::stod((*it)[1]));
  ASSERT_EQ(serials.size(), std::size(kDates));
  for (std::size_t i = 0; i < std::size(kDates); ++i)
    EXPECT_DOUBLE_EQ(serials[i], kDates[i].Serial + 0.25) << kDates[i].Python;
  // Read back by us from every format that keeps dates.
  for (TsSpreadsheetFormat f : {sfOOXML, sfExcel8, sfExcel5, sfOpenDocument, sfExcelXML}) {
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    ExpectDates(back, f);
  }
  // Excel's 29 February (serial 60) reads as the 28th, as openpyxl and xlrd
  // take it; serials under 1 are times of day.
  EXPECT_DOUBLE_EQ(fpsheet_io::DateTimeOfExcelSerial(60.5), EncodeDate(1900, 2, 28) + 0.5);
  EXPECT_DOUBLE_EQ(fpsheet_io::DateTimeOfExcelSerial(0.75), 0.75);
  EXPECT_DOUBLE_EQ(fpsheet_io::ExcelSerialOf(0.75), 0.75);
  EXPECT_DOUBLE_EQ(fpsheet_io::DateTimeOfExcelSerial(0, true), EncodeDate(1904, 1, 1));
}

TEST(SheetDates, OpenpyxlAndXlrdReadOurDates) {
  if (!HavePythonModule("openpyxl") || !HavePythonModule("xlrd"))
    GTEST_SKIP() << "python3-openpyxl or python3-xlrd is not installed";
  TTempDir dir;
  TsWorkbook book;
  FillDates(book);
  book.WriteToFile(dir.File("d.xlsx"));
  book.WriteToFile(dir.File("d.xls"));
  const std::string script = dir.Write("check.py", R"(import sys, datetime, openpyxl, xlrd
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows(min_col=1, max_col=1):
    v = row[0].value
    print('xlsx', v.strftime('%Y-%m-%d %H:%M') if isinstance(v, datetime.datetime) else v)
sh = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)
for r in range(sh.nrows):
    v = sh.cell_value(r, 0)
    print('xls', v, xlrd.xldate.xldate_as_datetime(v, 0).strftime('%Y-%m-%d %H:%M'))
# Theirs, read by us.
wb = openpyxl.Workbook()
ws = wb.active
for i, line in enumerate(sys.argv[4].split(',')):
    ws.cell(row=i + 1, column=1, value=datetime.datetime.strptime(line, '%Y-%m-%d') + datetime.timedelta(hours=6))
wb.save(sys.argv[3])
)");
  std::string all;
  for (const TDateCase& c : kDates) all += (all.empty() ? "" : ",") + std::string(c.Python);
  int status = 0;
  const std::string out =
      RunProgram({"/usr/bin/python3", script, dir.File("d.xlsx"), dir.File("d.xls"), dir.File("t.xlsx"), all}, &status);
  ASSERT_EQ(status, 0) << out;
  std::string expected;
  for (const TDateCase& c : kDates)
    expected += "xlsx " + std::string(c.Python) + " 06:00\n";
  for (const TDateCase& c : kDates) {
    std::ostringstream serial;
    serial << "xls " << c.Serial << ".25 " << c.Python << " 06:00\n";
    expected += serial.str();
  }
  EXPECT_EQ(out, expected);
  TsWorkbook theirs;
  theirs.ReadFromFile(dir.File("t.xlsx"));
  TsWorksheet* s = theirs.GetWorksheetByIndex(0);
  for (std::size_t i = 0; i < std::size(kDates); ++i) {
    TDateTime d = 0;
    EXPECT_TRUE(s->ReadAsDateTime(i, 0, d));
    EXPECT_DOUBLE_EQ(d, CaseDate(kDates[i])) << kDates[i].Python;
  }
}

// The formats and values of the table (rows and columns of
// sheet/numformats.ssconvert.csv, which is ssconvert's CSV with
// "format=preserve" of the same table written by openpyxl).
const char* const kFormatTexts[] = {"0%",       "0.0%",     "0.00%",           "# ?/?",
                                "# ?\?/?\?", "?/?",      "# ?/8",           "0 ?/4",
                                "0.00E+00", "##0.0E+0", "0.0E+0",          "0.00;[Red]-0.00",
                                "0.00;(0.00);\"zero\"", "0;-0;0;\"Text: \"@", "@", "#,##0.00",
                                "0.0\" руб.\"", "\\$0.00", "#,##0",         "# ?\?\?/?\?\?"};
const Double kValues[] = {0, 0.125, 0.5, 0.75, -1.5, 2, 3.14159, 1234.5678, -0.0003, 1e6, 12345678.9, 0.001};

// Where ssconvert differs from Excel's rules, which we follow: the fraction
// closest to the value (3 14/99 is closer to 3.14159 than 3 1/7, and
// 12345678 8/9 to 12345678.9 than 12345679), and no minus before a
// fraction that rounds to nothing.
const std::map<std::pair<std::string, std::string>, std::string> kOurs = {
    {{"# ?\?/?\?", "3.14159"}, "3 14/99"},  {{"# ?/?", "12345678.9"}, "12345678 8/9"},
    {{"# ?/?", "-0.0003"}, "0"},           {{"# ?\?/?\?", "-0.0003"}, "0"},
    {{"# ?/8", "-0.0003"}, "0"},           {{"0 ?/4", "-0.0003"}, "0"},
    {{"# ?\?\?/?\?\?", "-0.0003"}, "0"},   {{"?/?", "12345678.9"}, "111111110/9"},
    {{"?/?", "-0.0003"}, "0/1"},           {{"# ?\?\?/?\?\?", "0.001"}, "1/999"},
};

// ssconvert's text without its alignment spaces and with a plain minus.
std::string Normalized(std::string AText) {
  for (std::size_t at; (at = AText.find("\xE2\x88\x92")) != std::string::npos;) AText.replace(at, 3, "-");
  std::string out;
  for (char c : AText) {
    if (c == ' ' && (out.empty() || out.back() == ' ' || out == "-")) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<std::vector<std::string>> ReadTable(const std::string& AText) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) {
    rows.emplace_back();
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ';');) rows.back().push_back(Normalized(cell));
  }
  return rows;
}

std::string ValueName(Double AValue) {
  std::ostringstream s;
  s.precision(15);
  s << AValue;
  return s.str();
}

void FillFormats(TsWorkbook& ABook) {
  TsWorksheet* s = ABook.AddWorksheet("Форматы");
  for (std::size_t r = 0; r < std::size(kFormatTexts); ++r) {
    for (std::size_t c = 0; c < std::size(kValues); ++c)
      s->WriteNumber(r, c, kValues[c], fpsheet_io::NumberFormatOf(kFormatTexts[r]), kFormatTexts[r]);
    s->WriteUTF8Text(r, std::size(kValues), "abc");
    s->WriteNumberFormat(r, std::size(kValues), fpsheet_io::NumberFormatOf(kFormatTexts[r]), kFormatTexts[r]);
  }
}

void ExpectTable(TsWorksheet* ASheet, const std::vector<std::vector<std::string>>& ATable, const std::string& AWhere) {
  ASSERT_EQ(ATable.size(), std::size(kFormatTexts)) << AWhere;
  for (std::size_t r = 0; r < std::size(kFormatTexts); ++r) {
    ASSERT_EQ(ATable[r].size(), std::size(kValues) + 1) << AWhere << " " << kFormatTexts[r];
    for (std::size_t c = 0; c <= std::size(kValues); ++c) {
      const std::string value = c < std::size(kValues) ? ValueName(kValues[c]) : "abc";
      auto ours = kOurs.find({kFormatTexts[r], value});
      const std::string expected = ours != kOurs.end() ? ours->second : ATable[r][c];
      EXPECT_EQ(Normalized(ASheet->ReadAsUTF8Text(r, c)), expected)
          << AWhere << ": format " << kFormatTexts[r] << ", value " << value;
    }
  }
}

std::string ReadFixture(const std::string& AName) {
  std::ifstream in(std::string(TestDir()) + "/platform/sheet/" + AName, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SheetNumberFormats, ShowWhatSpreadsheetProgramsShow) {
  const auto table = ReadTable(ReadFixture("numformats.ssconvert.csv"));
  TsWorkbook book;
  FillFormats(book);
  ExpectTable(book.GetWorksheetByIndex(0), table, "written");
  // The formats survive every file that keeps them.
  for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8, sfExcel5, sfExcelXML}) {
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    ExpectTable(back.GetWorksheetByIndex(0), table, "read from " + TsWorkbook::FormatName(f));
  }
}

// Values at the edges of a double in every kind of format: a text, never a
// fault (the sanitizer build), and the exponents of the smallest values.
TEST(SheetNumberFormats, ValuesAtTheEdgesOfTheirType) {
  const Double values[] = {1e300, -1.7976931348623157e308, 5e-324, -2.2250738585072014e-308, 1e13, 99999999999999.9};
  for (const char* format : kFormatTexts)
    for (Double v : values) {
      AnsiString text;
      if (FormatNumberText(format, v, text)) {
        EXPECT_FALSE(text.empty()) << format << " " << v;
      }
    }
  AnsiString text;
  ASSERT_TRUE(FormatNumberText("0.00E+00", 5e-324, text));
  EXPECT_EQ(text, "4.94E-324");
  ASSERT_TRUE(FormatNumberText("##0.0E+0", 5e-324, text));
  EXPECT_EQ(text, "4.9E-324");
  ASSERT_TRUE(FormatNumberText("# ?/?", 1e13, text));
  EXPECT_EQ(text, "10000000000000");
  EXPECT_FALSE(FormatNumberText("0%", 1e308, text));  // 1e310: no number to show
  // "General" in a section.
  ASSERT_TRUE(FormatNumberText("General;[Red]-General\" руб.\"", -2.5, text));
  EXPECT_EQ(text, "-2.5 руб.");
  // Dates in formats FormatDateTime cannot take (a misspelt "Short Date" of
  // a file), and beyond the dates.
  TsWorkbook dates;
  TsWorksheet* d = dates.AddWorksheet("Даты");
  d->WriteDateTime(0, 0, EncodeDate(2024, 3, 8), "Sohrt Date");
  d->WriteDateTime(0, 1, 1e300, "dd.mm.yyyy");
  EXPECT_EQ(d->ReadAsUTF8Text(0, 0), "08.03.2024 00:00");
  EXPECT_EQ(d->ReadAsUTF8Text(0, 1), "31.12.9999");  // as FormatDateTime shows it
  TsWorkbook book;
  book.AddWorksheet("Лист")->WriteNumber(0, 0, -2.5, nfCustom, "General;[Red]-General\" руб.\"");
  for (TsSpreadsheetFormat f : {sfOpenDocument, sfOOXML, sfExcel8, sfExcelXML}) {
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    EXPECT_EQ(back.GetWorksheetByIndex(0)->ReadAsUTF8Text(0, 0), "-2.5 руб.") << TsWorkbook::FormatName(f);
  }
}

// odfpy reads our ODS number styles (common styles of styles.xml, where
// Gnumeric reads them too): percentages as percentage cells, the fraction,
// exponent and mapped sections as their elements.
TEST(SheetNumberFormats, OdfpyReadsOurNumberStyles) {
  if (!HavePythonModule("odf")) GTEST_SKIP() << "python3-odf is not installed";
  TTempDir dir;
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Лист");
  s->WriteNumber(0, 0, 0.125, nfPercentage, "0.0%");
  s->WriteNumber(0, 1, 0.75, nfFraction, "# ?\?/??");
  s->WriteNumber(0, 2, 12345, nfExp, "##0.0E+0");
  s->WriteNumber(0, 3, -2, nfCustom, "0.00;(0.00)");
  book.WriteToFile(dir.File("f.ods"));
  const std::string script = dir.Write("check.py", R"(import sys
from odf.opendocument import load
from odf import table, number
doc = load(sys.argv[1])
for cell in doc.spreadsheet.getElementsByType(table.TableCell)[:4]:
    print(cell.getAttribute('valuetype'), cell.getAttribute('value'), str(cell))
for kind in (number.PercentageStyle, number.Fraction, number.ScientificNumber):
    for e in doc.styles.getElementsByType(kind):
        print(e.qname[1], sorted((k[1], v) for k, v in e.attributes.items() if k[1] != 'name'))
for m in doc.styles.getElementsByType(__import__('odf.style', fromlist=['Map']).Map):
    print('map', m.getAttribute('condition'))
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("f.ods")}, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, test_support::Lines({
                     "percentage 0.125 12.5%",
                     "float 0.75 3/4",
                     "float 12345 12.3E+3",
                     "float -2 (2.00)",
                     "percentage-style []",
                     "fraction [('max-denominator-digits', '2'), ('max-denominator-value', '99'), ('max-denominator-value', "
                     "'99'), ('max-numerator-digits', '2'), ('min-denominator-digits', '0'), ('min-integer-digits', '0'), "
                     "('min-numerator-digits', '0')]",
                     "scientific-number [('decimal-places', '1'), ('engineering', 'true'), ('exponent-interval', '3'), "
                     "('exponent-interval', '3'), ('min-exponent-digits', '1'), ('min-integer-digits', '1')]",
                     "map value()>=0",
                 }))
      << out;
}

// ssconvert shows our files as it shows openpyxl's (the stored table).
TEST(SheetNumberFormats, SsconvertShowsOurFilesAlike) {
  if (!HaveProgram("ssconvert")) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
  const auto table = ReadTable(ReadFixture("numformats.ssconvert.csv"));
  TTempDir dir;
  TsWorkbook book;
  FillFormats(book);
  for (const char* ext : {"xlsx", "ods", "xls", "xml"}) {
    const std::string file = dir.File(std::string("f.") + ext);
    book.WriteToFile(file);
    int status = 0;
    const std::string out = RunCommand("HOME=" + ShellQuote(dir.Path()) + " ssconvert -O 'format=preserve separator=; quote=' " +
                                           ShellQuote(file) + " " + ShellQuote(dir.File("out.txt")) + " 2>&1",
                                       &status);
    ASSERT_EQ(status, 0) << out;
    std::ifstream in(dir.File("out.txt"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto theirs = ReadTable(text.str());
    ASSERT_EQ(theirs.size(), table.size()) << ext;
    for (std::size_t r = 0; r < table.size(); ++r)
      for (std::size_t c = 0; c < table[r].size() && c < theirs[r].size(); ++c) {
        // Gnumeric's own ways: it reads no text section of a SpreadsheetML
        // format, and shows numbers of "@" cells of XLS files with 20
        // digits.
        const std::string f = kFormatTexts[r];
        if ((std::string(ext) == "xml" && f.find('@') != std::string::npos && f != "@") ||
            (std::string(ext) == "xls" && f == "@" && c < std::size(kValues)))
          continue;
        EXPECT_EQ(theirs[r][c], table[r][c]) << ext << ": format " << kFormatTexts[r] << ", column " << c;
      }
  }
}

// Excel 2003 XML: formulas in R1C1 form with their values, and the styles
// (number format, font, fill, alignment, borders) written and read.
TEST(SheetExcelXML, FormulasAndStylesWrittenAndRead) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Лист");
  s->WriteNumber(0, 0, 2);
  s->WriteNumber(1, 0, 3);
  s->WriteFormula(2, 0, "SUM(A1:A2)");
  s->WriteNumber(2, 0, 5);
  s->GetCell(2, 0)->FormulaValue = "SUM(A1:A2)";
  s->WriteFormula(2, 1, "$A$1*B1+A3&\"A1\"");
  s->WriteFormula(3, 2, "IF(A1>0,ROUND(C1,2),0)");
  s->WriteDateTime(4, 0, EncodeDate(1900, 2, 28));
  s->WriteNumber(5, 0, 0.125, nfPercentage, "0.0%");
  s->WriteFont(0, 0, "DejaVu Sans", 12, {fssBold, fssItalic, fssUnderline}, 0x0000FF);
  s->WriteBackgroundColor(0, 1, 0x00FFFF);
  s->WriteBackground(1, 1, fsStripeDiagUp, 0xFF0000, 0x00FF00);
  s->WriteHorAlignment(0, 0, haCenter);
  s->WriteVertAlignment(0, 0, vaTop);
  s->WriteWordwrap(0, 0, true);
  s->WriteTextRotation(1, 0, rt90DegreeClockwiseRotation);
  s->WriteBorders(1, 0, {cbNorth, cbSouth, cbDiagUp});
  s->WriteBorderStyle(1, 0, cbNorth, lsDouble, 0xFF0000);
  s->WriteBorderStyle(1, 0, cbSouth, lsMediumDash, 0x000000);
  const AnsiString xml = book.WriteToBytes(sfExcelXML);
  for (const char* part : {"ss:Formula=\"=SUM(R[-2]C:R[-1]C)\"><Data ss:Type=\"Number\">5</Data>",
                           "ss:Formula=\"=R1C1*R[-2]C+RC[-1]&amp;&quot;A1&quot;\"",
                           "ss:Formula=\"=IF(R[-3]C[-2]&gt;0,ROUND(R[-3]C,2),0)\"",
                           "<NumberFormat ss:Format=\"dd.mm.yyyy\"/>", "<NumberFormat ss:Format=\"0.0%\"/>",
                           "<Font ss:FontName=\"DejaVu Sans\" ss:Size=\"12\" ss:Color=\"#FF0000\" ss:Bold=\"1\" ss:Italic=\"1\" ss:Underline=\"Single\"/>",
                           "<Interior ss:Color=\"#FFFF00\" ss:Pattern=\"Solid\"/>",
                           "<Interior ss:Color=\"#00FF00\" ss:Pattern=\"DiagStripe\" ss:PatternColor=\"#0000FF\"/>",
                           "<Alignment ss:Horizontal=\"Center\" ss:Vertical=\"Top\" ss:WrapText=\"1\"/>",
                           "<Alignment ss:Rotate=\"-90\"/>",
                           "<Border ss:Position=\"Top\" ss:LineStyle=\"Double\" ss:Weight=\"3\" ss:Color=\"#0000FF\"/>"})
    EXPECT_NE(xml.find(part), AnsiString::npos) << part << "\n" << xml;
  TsWorkbook back;
  back.ReadFromBytes(xml, sfExcelXML);
  TsWorksheet* b = back.GetWorksheetByIndex(0);
  EXPECT_EQ(b->FindCell(2, 0)->FormulaValue, "SUM(A1:A2)");
  EXPECT_EQ(b->ReadAsNumber(2, 0), 5);
  EXPECT_EQ(b->FindCell(2, 1)->FormulaValue, "$A$1*B1+A3&\"A1\"");
  EXPECT_EQ(b->FindCell(3, 2)->FormulaValue, "IF(A1>0,ROUND(C1,2),0)");
  EXPECT_EQ(b->ReadAsUTF8Text(4, 0), "28.02.1900");
  EXPECT_EQ(b->ReadAsUTF8Text(5, 0), "12.5%");
  const TsFont* font = b->ReadCellFont(*b->FindCell(0, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->FontName, "DejaVu Sans");
  EXPECT_EQ(font->Size, 12);
  EXPECT_EQ(font->Style, TsFontStyles({fssBold, fssItalic, fssUnderline}));
  EXPECT_EQ(font->Color, 0x0000FFu);
  const TsCellFormat& f = b->FindCell(1, 0)->Format;
  EXPECT_EQ(f.Border, TsCellBorders({cbNorth, cbSouth, cbDiagUp}));
  EXPECT_EQ(f.BorderStyles[cbNorth].LineStyle, lsDouble);
  EXPECT_EQ(f.BorderStyles[cbNorth].Color, 0xFF0000u);
  EXPECT_EQ(f.BorderStyles[cbSouth].LineStyle, lsMediumDash);
  EXPECT_EQ(f.TextRotation, rt90DegreeClockwiseRotation);
  EXPECT_EQ(b->FindCell(1, 1)->Format.Background, s->FindCell(1, 1)->Format.Background);
  EXPECT_EQ(b->ReadBackgroundColor(*b->FindCell(0, 1)), 0x00FFFFu);
  EXPECT_EQ(b->FindCell(0, 0)->Format.HorAlignment, haCenter);
  EXPECT_EQ(b->FindCell(0, 0)->Format.VertAlignment, vaTop);
  EXPECT_TRUE(b->FindCell(0, 0)->Format.UsedFormattingFields.Contains(uffWordWrap));
}

// ssconvert reads our SpreadsheetML and calculates its formulas from the
// R1C1 texts.
TEST(SheetExcelXML, SsconvertCalculatesOurFormulas) {
  if (!HaveProgram("ssconvert")) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
  TTempDir dir;
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Лист");
  s->WriteNumber(0, 0, 2);
  s->WriteNumber(1, 0, 3);
  s->WriteFormula(2, 0, "SUM(A1:A2)");
  s->WriteFormula(2, 1, "$A$1*10+A3");
  s->WriteFormula(3, 2, "IF(A1>1,\"да\",\"нет\")&B3");
  s->WriteDateTime(4, 0, EncodeDate(1900, 1, 1), "yyyy-mm-dd");
  s->WriteNumber(5, 0, 0.125, nfPercentage, "0.0%");
  book.WriteToFile(dir.File("f.xml"));
  int status = 0;
  const std::string out = RunCommand("HOME=" + ShellQuote(dir.Path()) + " ssconvert --recalc -O 'format=preserve quote=' " +
                                         ShellQuote(dir.File("f.xml")) + " " + ShellQuote(dir.File("f.txt")) + " 2>&1",
                                     &status);
  ASSERT_EQ(status, 0) << out;
  std::ifstream in(dir.File("f.txt"), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), test_support::Lines({"2,,", "3,,", "5,25,", ",,да25", "1900-01-01,,", "12.5%,,"}));
}

TEST(SheetNumberFormats, OpenpyxlReadsOurFormats) {
  if (!HavePythonModule("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
  TTempDir dir;
  TsWorkbook book;
  FillFormats(book);
  book.WriteToFile(dir.File("f.xlsx"));
  const std::string script = dir.Write("check.py", R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows(max_col=2):
    print(row[0].number_format, '|', row[1].value)
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("f.xlsx")}, &status);
  ASSERT_EQ(status, 0) << out;
  std::string expected;
  for (const char* f : kFormatTexts) expected += std::string(f) + " | 0.125\n";
  EXPECT_EQ(out, expected);
}

}  // namespace

// Sections and scaling commas, as Gnumeric shows them (ssconvert's text
// export with "format=preserve" of the same cells written by openpyxl): an
// empty section shows nothing, the text section shows no number, commas
// after the last place divide by 1000, a date shows its first section.
TEST(SheetNumberFormats, SectionsAndScalingCommasAsGnumericShows) {
  struct Case {
    Double Value;
    const char* Format;
    const char* Shown;
  };
  const Case cases[] = {
      {45000.5, "yyyy-mm-dd;@", "2023-03-15"},
      {45000.5, "0,,", "0"},
      {-1234567, "0,,", "-1"},
      {45000.5, "0.0,", "45.0"},
      {-1234567, "0.0,", "-1234.6"},
      {45000.5, "#,##0,\"K\"", "45K"},
      {-1234567, "#,##0,\"K\"", "-1,235K"},
      {1234567, "#,##0.00,,\"M\"", "1.23M"},
      {999, "0,", "1"},
      {1500, "0,", "2"},
      {1234567, "#,##0", "1,234,567"},
      {12, "0,0", "12"},
      {-1234567, "0;;", ""},
      {0, "0;;", ""},
      {45000.5, "0;;", "45001"},
      {-5, "0;", ""},
      {0, "0;-0;", ""},
      {-1500, "0.00;[Red]-0.00;\"zero\"", "-1500.00"},
      {0, "0.00;-0.00;\"zero\"", "zero"},
      {45000.5, "0.00;@", "45000.50"},
      {-3, "0;(0);@", "(3)"},
      {45000.5, "[$-409]d-mmm-yy", "15-Mar-23"},
      {45000.5, "[$-409]mmmm d, yyyy;@", "March 15, 2023"},
      {45000.75, "[$-809]dddd h AM/PM", "Wednesday 6 PM"},
  };
  // An English locale tag shows English names under the machine's Russian
  // ones.
  struct TNamesKept {
    TFormatSettings Saved = FormatSettings();
    ~TNamesKept() { FormatSettings() = Saved; }
  } kept;
  SetRussianDateNames();
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("F");
  for (std::size_t r = 0; r < std::size(cases); ++r)
    s->WriteNumber(r, 0, cases[r].Value, fpsheet_io::NumberFormatOf(cases[r].Format), cases[r].Format);
  for (std::size_t r = 0; r < std::size(cases); ++r)
    EXPECT_EQ(s->ReadAsUTF8Text(r, 0), cases[r].Shown) << cases[r].Format << " " << cases[r].Value;
  // The same after every file (ODF keeps scaling commas as a display factor
  // and empty sections as empty styles).
  for (TsSpreadsheetFormat f : {sfOOXML, sfExcel8, sfOpenDocument}) {
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    for (std::size_t r = 0; r < std::size(cases); ++r)
      EXPECT_EQ(back.GetWorksheetByIndex(0)->ReadAsUTF8Text(r, 0), cases[r].Shown)
          << TsWorkbook::FormatName(f) << ": " << cases[r].Format << " " << cases[r].Value;
  }
}

namespace {

struct TShownCase {
  Double Value;
  const char* Format;
  const char* Shown;  // as the cell shows it and TEXT writes it
};

// Each value in its format as a cell shows it and as TEXT writes it, then
// the same after XLSX and XLS (which keep the format's text), and with
// AOds after ODS.
template <std::size_t N>
void ExpectShownAndText(const TShownCase (&ACases)[N], bool AOds = false) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("F");
  for (std::size_t r = 0; r < N; ++r) {
    s->WriteNumber(LongWord(r), 0, ACases[r].Value, nfCustom, ACases[r].Format);
    AnsiString quoted;
    for (const char* p = ACases[r].Format; *p; ++p) quoted += *p == '"' ? AnsiString("\"\"") : AnsiString(1, *p);
    s->WriteFormula(LongWord(r), 1, "TEXT(A" + std::to_string(r + 1) + ",\"" + quoted + "\")");
  }
  book.CalcFormulas();
  for (std::size_t r = 0; r < N; ++r) {
    const std::string where = std::string(ACases[r].Format) + " of " + fpsheet_io::NumberText(ACases[r].Value);
    EXPECT_EQ(s->ReadAsUTF8Text(LongWord(r), 0), ACases[r].Shown) << where;
    EXPECT_EQ(s->ReadAsUTF8Text(LongWord(r), 1), ACases[r].Shown) << "TEXT: " << where;
  }
  for (TsSpreadsheetFormat f : {sfOOXML, sfExcel8, sfOpenDocument}) {
    if (f == sfOpenDocument && !AOds) continue;
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    for (std::size_t r = 0; r < N; ++r)
      EXPECT_EQ(back.GetWorksheetByIndex(0)->ReadAsUTF8Text(LongWord(r), 0), ACases[r].Shown)
          << TsWorkbook::FormatName(f) << ": " << ACases[r].Format << " of " << fpsheet_io::NumberText(ACases[r].Value);
  }
}

}  // namespace

// Exponents as Gnumeric writes them (ssconvert's text of the same cells,
// and TEXT through ssconvert --recalc): General shows a signed exponent of
// two digits at least; the exponent formats as written ("E+00", "E-0",
// "##0.0E+0" steps of three); a number past 15 digits in a fixed format is
// written out in full (its shortest digits, then zeros: Gnumeric's own
// digits after the 17th are those of its long double).
TEST(SheetNumberFormats, ExponentsAndHugeNumbersAsGnumericWritesThem) {
  const TShownCase cases[] = {
      {1e20, "0.00E+00", "1.00E+20"},
      {1e-20, "0.00E+00", "1.00E-20"},
      {123456, "##0.0E+0", "123.5E+3"},
      {0.000123, "##0.0E+0", "123.0E-6"},
      {1234, "0E-0", "1E3"},
      {0.001234, "0E-0", "1E-3"},
      {1234, "0E+0", "1E+3"},
      {1e100, "0.00E+0", "1.00E+100"},
      {1.5e-300, "0.00E+00", "1.50E-300"},
      {1.7976931348623157e308, "0.00E+00", "1.80E+308"},
      {5e-324, "0.00E+00", "4.94E-324"},
      {-12345, "0.00E+00", "-1.23E+04"},
      {0, "0.00E+00", "0.00E+00"},
      {12345, "#0.00E+00", "1.23E+04"},
      {12345, "###.00E+00", "12.35E+03"},
      {0.00012345, "###.00E+00", "123.45E-06"},
      {-12345, "##0.0E+0;(##0.0E+0)", "(12.3E+3)"},
      {12345, "\"x\"0.0E+0\"y\"", "x1.2E+4y"},
      {12345, "#,##0.0E+0", "1.2E+4"},
      {99999, "0.0E+0", "1.0E+5"},
      {9.99e99, "0.0E+0", "1.0E+100"},
      {1e20, "0", "100000000000000000000"},
      {1e20, "#,##0", "100,000,000,000,000,000,000"},
      {1e20, "0.00", "100000000000000000000.00"},
      {-1e20, "0.0", "-100000000000000000000.0"},
      {1e20, "0%", "10000000000000000000000%"},
      {1e20, "0,", "100000000000000000"},
      {1e16, "0", "10000000000000000"},
      {1e15, "0.0", "1000000000000000.0"},
      {1e22, "0", "10000000000000000000000"},
      {2.5e18, "0", "2500000000000000000"},
      {1.152921504606847e18, "0", "1152921504606847000"},
      {1.180591620717411e21, "0", "1180591620717411000000"},
      {1e-20, "0.00", "0.00"},
      {1e20, "\"$\"#,##0.00", "$100,000,000,000,000,000,000.00"},
  };
  ExpectShownAndText(cases);
  // An exponent's "%" is its text alone (ODS: a number style with the text,
  // as Gnumeric writes it and reads ours).
  const TShownCase percents[] = {
      {12345, "0.0E+0%", "1.2E+4%"},
      {0.25, "0.00E+00%", "2.50E-01%"},
      {0.25, "0.0%", "25.0%"},
  };
  ExpectShownAndText(percents, true);
  // TEXT(1E+300,"0"): 301 digits.
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("F");
  s->WriteFormula(0, 0, "TEXT(1E+300,\"0\")");
  s->WriteFormula(0, 1, "TEXT(-1E+300,\"#,##0\")");
  book.CalcFormulas();
  EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "1" + std::string(300, '0'));
  std::string grouped = "-1";
  for (int i = 0; i < 100; ++i) grouped += ",000";
  EXPECT_EQ(s->ReadAsUTF8Text(0, 1), grouped);
}

// The General format: a cell shows 15 significant digits, plainly from
// 1E-4 up to below 1E15 (Gnumeric's look of these cells); TEXT(x,"General")
// writes up to 16 digits, plainly below 1E21, as Gnumeric's TEXT does.
TEST(SheetNumberFormats, GeneralShowsExponentsAsGnumericDoes) {
  struct Case {
    Double Value;
    const char* Shown;  // the cell in General
    const char* Text;   // TEXT(x,"General")
  };
  const Case cases[] = {
      {1e20, "1E+20", "100000000000000000000"},
      {-1e20, "-1E+20", "-100000000000000000000"},
      {1.5e20, "1.5E+20", "150000000000000000000"},
      {1e21, "1E+21", "1E+21"},
      {1e15, "1E+15", "1000000000000000"},
      {1e16, "1E+16", "10000000000000000"},
      {1.5e17, "1.5E+17", "150000000000000000"},
      {1e100, "1E+100", "1E+100"},
      {1e-20, "1E-20", "1E-20"},
      {1e-10, "1E-10", "1E-10"},
      {1e-5, "1E-05", "1E-05"},
      {-1e-5, "-1E-05", "-1E-05"},
      {2.5e-5, "2.5E-05", "2.5E-05"},
      {1.5e-100, "1.5E-100", "1.5E-100"},
      {1e-4, "0.0001", "0.0001"},
      {0.30000000000000004, "0.3", "0.3"},
      {2.5, "2.5", "2.5"},
      {0, "0", "0"},
      {1.23456789e-5, "1.23456789E-05", "1.23456789E-05"},
      {0.1234567890123456, "0.123456789012346", "0.1234567890123456"},
      {1.7976931348623157e308, "1.79769313486232E+308", "1.797693134862316E+308"},
      {9007199254740992, "9.00719925474099E+15", "9007199254740992"},
      {123456789012345678.0, "1.23456789012346E+17", "123456789012345700"},
      {0.00012345678901234567, "0.000123456789012346", "0.0001234567890123457"},
      {1234567890123456.7, "1.23456789012346E+15", "1234567890123457"},
      {123456789012345.6, "123456789012346", "123456789012345.6"},
      {12345678901.5, "12345678901.5", "12345678901.5"},
  };
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("G");
  for (std::size_t r = 0; r < std::size(cases); ++r) {
    s->WriteNumber(LongWord(r), 0, cases[r].Value);
    s->WriteFormula(LongWord(r), 1, "TEXT(A" + std::to_string(r + 1) + ",\"General\")");
    s->WriteNumber(LongWord(r), 2, cases[r].Value, nfCustom, "General;-General");
  }
  book.CalcFormulas();
  for (std::size_t r = 0; r < std::size(cases); ++r) {
    const std::string where = fpsheet_io::NumberText(cases[r].Value);
    EXPECT_EQ(s->ReadAsUTF8Text(LongWord(r), 0), cases[r].Shown) << where;
    EXPECT_EQ(s->ReadAsUTF8Text(LongWord(r), 1), cases[r].Text) << where;
    EXPECT_EQ(s->ReadAsUTF8Text(LongWord(r), 2), cases[r].Shown) << where;
  }
  // The machine's decimal comma.
  struct TKept {
    TFormatSettings Saved = FormatSettings();
    ~TKept() { FormatSettings() = Saved; }
  } kept;
  FormatSettings().DecimalSeparator = ',';
  TsWorkbook comma;
  TsWorksheet* c = comma.AddWorksheet("G");
  c->WriteNumber(0, 0, 1.5e20);
  c->WriteNumber(1, 0, 2.5e-5);
  c->WriteNumber(2, 0, 2.5);
  EXPECT_EQ(c->ReadAsUTF8Text(0, 0), "1,5E+20");
  EXPECT_EQ(c->ReadAsUTF8Text(1, 0), "2,5E-05");
  EXPECT_EQ(c->ReadAsUTF8Text(2, 0), "2,5");
}

// Sections with conditions, as Gnumeric picks them (ssconvert's text and
// TEXT of the same cells): the first section without a condition is
// "[>0]", the second of three "[<0]", the second of two and the third the
// rest; a value no section takes shows as General.  A section shows no
// minus when its condition holds only for negative values ("[<0]",
// "[<=-5]", "[=-3]"), and the rest of two sections none when the first
// condition failed on a negative limit or on "[>0]", "[>=0]".
TEST(SheetNumberFormats, ConditionsPickTheirSectionsAsGnumericDoes) {
  const TShownCase cases[] = {
      {-3, "[<100]0.0;[>=100]0", "-3.0"},
      {99.5, "[<100]0.0;[>=100]0", "99.5"},
      {100, "[<100]0.0;[>=100]0", "100"},
      {1234.5, "[<100]0.0;[>=100]0", "1235"},
      {-150, "[<100]0.0;[>=100]0", "-150.0"},
      {0, "[<100]0.0;[>=100]0;\"other\"", "0.0"},
      {-3, "[Red][<=-5]0.0;[Blue][>5]0.00;0", "-3"},
      {-10, "[Red][<=-5]0.0;[Blue][>5]0.00;0", "10.0"},
      {-5, "[Red][<=-5]0.0;[Blue][>5]0.00;0", "5.0"},
      {4.5, "[Red][<=-5]0.0;[Blue][>5]0.00;0", "5"},
      {6, "[Red][<=-5]0.0;[Blue][>5]0.00;0", "6.00"},
      {0, "[=0]\"zero\";0.0", "zero"},
      {-3, "[=0]\"zero\";0.0", "-3.0"},
      {4.5, "[=0]\"zero\";General", "4.5"},
      {0, "[>=100]\"big \"0;\"small \"0", "small 0"},
      {-3, "[>=100]\"big \"0;\"small \"0", "-small 3"},
      {150, "[>=100]\"big \"0;\"small \"0", "big 150"},
      {-3, "[>=100]\"big \"0;\"small \"0;\"z\"0", "small 3"},
      {3, "[>=100]\"big \"0;\"small \"0;\"z\"0", "z3"},
      {0, "[>=100]\"big \"0;\"small \"0;\"z\"0;\"t\"@", "z0"},
      {0, "[<0]\"neg \"0;\"pos \"0", "pos 0"},
      {-3, "[<0]\"neg \"0;\"pos \"0", "neg 3"},
      {0, "[>0]\"p\"0;[<0]\"n\"0;\"z\"0", "z0"},
      {-150, "[>0]\"p\"0;[<0]\"n\"0;\"z\"0", "n150"},
      {-3, "[<=-5]0;0", "3"},
      {-3, "[<=-5]0;[<0]0;0", "3"},
      {4.5, "[>100]0", "4.5"},
      {150, "[>100]0", "150"},
      {1234.5, "[<100]0", "1234.5"},
      {-150, "[<100]0", "-150"},
      {-3, "[=1]\"one\";[=2]\"two\";0", "-3"},
      {1, "[=1]\"one\";[=2]\"two\";0", "one"},
      {2, "[=1]\"one\";[=2]\"two\";0", "two"},
      {4.5, "[=1]\"one\";[=2]\"two\";0", "5"},
      {0, "[>=1000]#,##0,\"K\";0", "0"},
      {-3, "[>=1000]#,##0,\"K\";0", "-3"},
      {1234.5, "[>=1000]#,##0,\"K\";0", "1K"},
      {-3, "[<1]0.00%;0", "-300.00%"},
      {5, "[<1]0.00%;0", "5"},
      {-10, "[>-10]0;0.0", "10.0"},
      {-3, "[>-10]0;0.0", "-3"},
      {-3, "[=-3]\"m3\";0", "m3"},
      {-10, "[=-3]\"m3\";0", "10"},
      {5, "[=-3]\"m3\";0", "5"},
      {-0.5, "[<-1]\"a\"0.0;\"b\"0.0", "b0.5"},
      {-0.5, "[<0]\"a\"0.0;\"b\"0.0", "a0.5"},
      {-0.5, "[<=0]\"a\"0.0;\"b\"0.0", "-a0.5"},
      {0, "[<=0]\"a\"0.0;\"b\"0.0", "a0.0"},
      {-100, "[=0]\"a\"0;\"b\"0", "-b100"},
      {-100, "[=-3]\"a\"0;\"b\"0", "b100"},
      {-3, "[=5]\"a\"0;\"b\"0", "-b3"},
      {-3, "[>=0]\"a\"0;\"b\"0", "b3"},
      {0, "[>0]\"a\"0;\"b\"0", "b0"},
      {-3, "[>-5]\"a\"0;\"b\"0", "-a3"},
      {-100, "[>=-5]\"a\"0;\"b\"0", "b100"},
      {-3, "[<>0]\"a\"0;\"b\"0", "-a3"},
      {-3, "[<>-3]\"a\"0;\"b\"0", "b3"},
      {-3, "[>5]\"a\"0;\"b\"0", "-b3"},
      {-3, "\"p\"0;[<-5]\"n\"0;\"z\"0", "-z3"},
      {3, "\"p\"0;[<-5]\"n\"0;\"z\"0", "p3"},
      {-100, "\"p\"0;[<-5]\"n\"0;\"z\"0", "n100"},
      {-3, "\"p\"0;[<-5]\"n\"0", "-3"},
      {0, "\"p\"0;[<-5]\"n\"0", "0"},
      {-3, "[>5]\"a\"0;[<-5]\"b\"0;\"c\"0;\"d\"0", "-c3"},
      {3, "[=0]\"a\"0;[<0]\"b\"0", "3"},
      {-3, "[=0]\"a\"0;[<0]\"b\"0", "b3"},
      {200, "[<0]\"a\"0;[>10]\"b\"0", "b200"},
  };
  // ODS keeps them as conditions of the style (Gnumeric reads them so).
  ExpectShownAndText(cases, true);
}

// The machine's Russian separators (a decimal comma; between thousands a
// space or #160, the no-break space, written as its UTF-8) as Gnumeric run
// in ru_RU shows the same cells (its glibc's separator between thousands is
// U+202F; here the machine's); TEXT writes them alike.
TEST(SheetNumberFormats, TheMachinesSeparatorsAsGnumericInRussianShowsThem) {
  struct Case {
    Double Value;
    const char* Format;
    const char* Shown;  // "_" for the machine's separator between thousands
  };
  const Case cases[] = {
      {1234567.5, "#,##0.00", "1_234_567,50"},
      {-1234.5, "#,##0.00", "-1_234,50"},
      {0.5, "#,##0.00", "0,50"},
      {999, "#,##0.00", "999,00"},
      {1234567, "#,##0", "1_234_567"},
      {1234.5, "#,##0.00 [$₽-419]", "1_234,50 ₽"},
      {2.5, "0.0", "2,5"},
      {1234567, "#,##0.0,", "1_234,6"},
      {2.5, "General", "2,5"},
      {1e20, "General", "1E+20"},
      {12345, "0.00E+00", "1,23E+04"},
      {0.25, "0.0%", "25,0%"},
      {1e20, "#,##0", "100_000_000_000_000_000_000"},
      {-1234.5, "#,##0.00_);(#,##0.00)", "(1_234,50)"},
      {1234.5, "\"руб. \"#,##0.00", "руб. 1_234,50"},
  };
  struct TKept {
    TFormatSettings Saved = FormatSettings();
    ~TKept() { FormatSettings() = Saved; }
  } kept;
  for (const auto& [separator, utf8] : {std::pair{' ', " "}, std::pair{'\xA0', "\u00A0"}}) {
    FormatSettings().DecimalSeparator = ',';
    FormatSettings().ThousandSeparator = separator;
    TsWorkbook book;
    TsWorksheet* s = book.AddWorksheet("F");
    for (std::size_t r = 0; r < std::size(cases); ++r) {
      s->WriteNumber(LongWord(r), 0, cases[r].Value, nfCustom, cases[r].Format);
      AnsiString quoted;
      for (const char* p = cases[r].Format; *p; ++p) quoted += *p == '"' ? AnsiString("\"\"") : AnsiString(1, *p);
      if (std::string(cases[r].Format) != "General")
        s->WriteFormula(LongWord(r), 1, "TEXT(A" + std::to_string(r + 1) + ",\"" + quoted + "\")");
    }
    book.CalcFormulas();
    for (std::size_t r = 0; r < std::size(cases); ++r) {
      std::string expected = cases[r].Shown;
      for (std::size_t at; (at = expected.find('_')) != std::string::npos;) expected.replace(at, 1, utf8);
      EXPECT_EQ(s->ReadAsUTF8Text(LongWord(r), 0), expected) << cases[r].Format << " of " << cases[r].Value;
      if (std::string(cases[r].Format) != "General") {
        EXPECT_EQ(s->ReadAsUTF8Text(LongWord(r), 1), expected) << "TEXT: " << cases[r].Format << " of " << cases[r].Value;
      }
    }
  }
}

// The system's long time and long date tags stand for their whole format,
// as Gnumeric shows them (in the C locale and in ru_RU alike).
TEST(SheetNumberFormats, SystemTimeAndDateTagsAsGnumericShowsThem) {
  const TShownCase cases[] = {
      {45000.25, "[$-F400]h:mm:ss AM/PM", "06:00:00"},
      {45000.25, "[$-F400]h:mm", "06:00:00"},
      {45000.75, "[$-F400]h:mm AM/PM", "18:00:00"},
      {45000.25, "[$-F800]dddd, mmmm dd, yyyy", "Wednesday, March 15, 2023"},
      {45000.25, "[$-F800]d.m", "Wednesday, March 15, 2023"},
  };
  ExpectShownAndText(cases);
}

// The numeral shape of a locale tag (the byte above its language) shows the
// number's digits in that script; a literal's digits stay (Gnumeric).  (ODS
// does not keep the shape yet.)
TEST(SheetNumberFormats, NumeralShapesOfLocaleTagsAsGnumericShowsThem) {
  const TShownCase cases[] = {
      {1234567890.5, "[$-1000000]0.0\"x9\"", "1234567890.5x9"},
      {1234567890.5, "[$-2000000]0.0\"x9\"", "١٢٣٤٥٦٧٨٩٠.٥x9"},
      {1234567890.5, "[$-3000000]0.0\"x9\"", "۱۲۳۴۵۶۷۸۹۰.۵x9"},
      {1234567890.5, "[$-4000000]0.0\"x9\"", "१२३४५६७८९०.५x9"},
      {1234567890.5, "[$-D000000]0.0\"x9\"", "๑๒๓๔๕๖๗๘๙๐.๕x9"},
      {1234567890.5, "[$-1D000000]0.0\"x9\"", "１２３４５６７８９０.５x9"},
      {-45000.5, "[$-2000000]0.00", "-٤٥٠٠٠.٥٠"},
  };
  ExpectShownAndText(cases);
}
