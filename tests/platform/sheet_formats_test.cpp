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
