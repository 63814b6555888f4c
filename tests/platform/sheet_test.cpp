// The spreadsheet model and its XLSX and CSV files; XLSX checked against
// openpyxl (an independent reader and writer) when it is installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/encoding.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/zip/zipmem.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

TEST(SheetModel, ColumnNamesAndCellAddresses) {
  const std::pair<Integer, const char*> cases[] = {{0, "A"},    {25, "Z"},   {26, "AA"},     {701, "ZZ"},
                                                   {702, "AAA"}, {-1, ""},   {16383, "XFD"}, {-100, ""}};
  for (auto [index, name] : cases) EXPECT_EQ(GetColString(index), name) << index;
  LongWord r, c, r2, c2;
  ASSERT_TRUE(ParseCellString("B3", r, c));
  EXPECT_EQ(r, 2u);
  EXPECT_EQ(c, 1u);
  ASSERT_TRUE(ParseCellString("$XFD$1048576", r, c));
  EXPECT_EQ(r, 1048575u);
  EXPECT_EQ(c, 16383u);
  for (const char* bad : {"", "A0", "3B", "XFE1", "A1048577", "A1x", "AAAA1", "A99999999999"})
    EXPECT_FALSE(ParseCellString(bad, r, c)) << bad;
  ASSERT_TRUE(ParseCellRangeString("C5:A1", r, c, r2, c2));
  EXPECT_EQ(std::vector<LongWord>({r, c, r2, c2}), std::vector<LongWord>({0, 0, 4, 2}));
  EXPECT_EQ(TsWorksheet::CellPosToText(9, 27), "AB10");
}

TEST(SheetModel, ValuesFormatsAndPositions) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Лист 1");
  EXPECT_THROW(book.AddWorksheet("Лист 1"), RaisedException);
  s->WriteNumber(0, 0, 1.5);
  s->WriteUTF8Text(0, 1, "Привет");
  s->WriteBoolValue(0, 2, true);
  s->WriteDateTime(0, 3, EncodeDate(2024, 2, 29));
  s->WriteFormula(0, 4, "=SUM(A1:A3)");
  s->WriteErrorValue(0, 5, errDivideByZero);
  EXPECT_EQ(s->FindCell(0, 4)->ContentType, cctFormula);
  EXPECT_EQ(s->ReadFormulaAsString(*s->FindCell(0, 4)), "SUM(A1:A3)");
  EXPECT_EQ(s->ReadAsUTF8Text(0, 1), "Привет");
  EXPECT_EQ(s->ReadAsUTF8Text(0, 2), "TRUE");
  EXPECT_EQ(s->ReadAsUTF8Text(0, 5), "#DIV/0!");
  EXPECT_EQ(s->ReadAsUTF8Text(0, 3), "29.02.2024");
  EXPECT_TRUE(std::isnan(s->ReadAsNumber(5, 5)));
  EXPECT_EQ(s->GetCellCount(), 6u);  // reading added nothing
  s->WriteNumber(1, 0, 1234.5678, nfFixed, "");
  s->WriteDecimals(1, 0, 1);
  EXPECT_EQ(s->FindCell(1, 0)->Format.NumberFormatStr, "0.0");
  EXPECT_EQ(s->ReadAsUTF8Text(1, 0), "1234.6");
  s->WriteCellValueAsString(2, 0, "12,5%");
  s->WriteCellValueAsString(2, 1, "=A1*2");
  s->WriteCellValueAsString(2, 2, "false");
  EXPECT_EQ(s->FindCell(2, 1)->FormulaValue, "A1*2");
  EXPECT_EQ(s->FindCell(2, 2)->ContentType, cctBool);
  // Fonts go into the workbook's list; the same font is found again.
  const Integer f1 = s->WriteFont(0, 0, "Times New Roman", 14, {fssBold}, scRed);
  EXPECT_EQ(s->WriteFont(0, 1, "Times New Roman", 14, {fssBold}, scRed), f1);
  const Integer f2 = s->WriteFontSize(0, 1, 16);
  EXPECT_EQ(f2, book.GetFontCount() - 1);
  EXPECT_EQ(book.GetFont(f2)->Size, 16);
  // Borders: exactly the sides written.
  s->WriteBorders(3, 3, {cbNorth, cbSouth});
  EXPECT_TRUE(s->FindCell(3, 3)->Format.Border.Contains(cbNorth));
  EXPECT_FALSE(s->FindCell(3, 3)->Format.Border.Contains(cbWest));
  // Merges: an overlapping range replaces the one before.
  s->MergeCells("A5:B6");
  s->MergeCells(5, 1, 7, 2);
  LongWord r1, c1, r2, c2;
  EXPECT_FALSE(s->FindMergedRange(4, 0, r1, c1, r2, c2));
  EXPECT_TRUE(s->FindMergedRange(6, 2, r1, c1, r2, c2));
  EXPECT_EQ(std::vector<LongWord>({r1, c1, r2, c2}), std::vector<LongWord>({5, 1, 7, 2}));
  EXPECT_THROW(s->MergeCells("A1:"), RaisedException);
  // Rows and columns move cells, comments and links with them.
  s->WriteComment(10, 1, "Комментарий");
  s->WriteHyperlink(10, 2, "https://example.org/", "tip");
  s->InsertRow(0);
  EXPECT_TRUE(s->HasComment(11, 1));
  EXPECT_EQ(s->ReadAsUTF8Text(1, 1), "Привет");
  s->DeleteCol(0);
  EXPECT_TRUE(s->HasHyperlink(11, 1));
  EXPECT_EQ(s->ReadAsUTF8Text(1, 0), "Привет");
  // Positions outside the sheet are refused.
  EXPECT_THROW(s->WriteNumber(MaxSheetRow + 1, 0, 1), RaisedException);
  EXPECT_THROW(s->WriteNumber(0, MaxSheetCol + 1, 1), RaisedException);
  // Sizes in lines and characters.
  s->WriteRowHeight(3, 2.5f);
  s->WriteColWidth(2, 30);
  EXPECT_FLOAT_EQ(s->GetRowHeight(3), 2.5f);
  EXPECT_FLOAT_EQ(s->GetColWidth(2), 30);
  EXPECT_FLOAT_EQ(s->GetColWidth(3), s->DefaultColWidth);
  // Worksheet walking.
  TsWorksheet* s2 = book.AddWorksheet("Second");
  EXPECT_EQ(book.GetNextWorksheet(s), s2);
  EXPECT_EQ(book.GetNextWorksheet(s2), nullptr);
  EXPECT_EQ(book.GetNextWorksheet(nullptr), s);
  EXPECT_EQ(book.GetWorksheetByIndex(-1), nullptr);
  EXPECT_EQ(book.GetWorksheetByIndex(2), nullptr);
}

// ssconvert (Gnumeric) as a second spreadsheet program: it reads our files
// with our values, and we read the files it writes.
std::string SsconvertRun(const TTempDir& ADir, const std::string& AFrom, const std::string& ATo,
                         const std::string& AOptions = "") {
  int status = 0;
  const std::string out = RunCommand("HOME=" + ShellQuote(ADir.Path()) + " ssconvert " + AOptions + " " +
                                         ShellQuote(AFrom) + " " + ShellQuote(ATo) + " 2>&1",
                                     &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// The tests with ssconvert: skipped where it is not installed; a folder of
// each test's own.
class SheetSsconvert : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("ssconvert")) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
  }

  TTempDir FDir;
};

// A workbook with one of everything the files keep.
void FillSample(TsWorkbook& ABook) {
  TsWorksheet* s = ABook.AddWorksheet("Данные");
  s->WriteUTF8Text(0, 0, "Имя");
  s->WriteUTF8Text(0, 1, "  пробелы по краям  ");
  s->WriteNumber(1, 0, 3.25);
  s->WriteNumber(2, 0, -1e-7);
  s->WriteNumber(1, 1, 1234.5, nfFixedTh, "#,##0.00");
  s->WriteDateTime(3, 0, EncodeDate(2023, 12, 31) + 0.5, "dd.mm.yyyy hh:mm");
  s->WriteBoolValue(4, 0, false);
  s->WriteFormula(5, 0, "SUM(A2:A3)");
  s->WriteErrorValue(6, 0, errArgError);
  s->WriteFont(0, 0, "DejaVu Sans", 12, {fssBold, fssItalic}, 0x0000FF);
  s->WriteBorders(1, 0, {cbNorth, cbSouth});
  s->WriteBorderStyle(1, 0, cbNorth, lsDouble, 0xFF0000);
  s->WriteBackgroundColor(1, 1, 0x00FFFF);
  s->WriteHorAlignment(0, 1, haCenter);
  s->WriteVertAlignment(0, 1, vaTop);
  s->WriteWordwrap(0, 1, true);
  s->WriteTextRotation(2, 0, rt90DegreeCounterClockwiseRotation);
  s->MergeCells("C1:D2");
  s->WriteComment(1, 0, "Заметка\nв две строки");
  s->WriteHyperlink(7, 0, "https://example.org/путь?a=1&b=2", "подсказка");
  s->WriteUTF8Text(8, 0, "внутрь");
  s->WriteHyperlink(8, 0, "#Второй!A1");
  s->WriteRowHeight(0, 2);
  s->WriteColWidth(1, 25);
  s->PageLayout.Orientation = spoLandscape;
  TsWorksheet* s2 = ABook.AddWorksheet("Второй");
  s2->WriteUTF8Text(0, 0, "x<y & \"z\"");
}

// The sample's font, border, fill, alignment, rotation and merge, as every
// format keeps them.
void ExpectSampleFormats(TsWorksheet* s) {
  const TsFont* font = s->ReadCellFont(*s->FindCell(0, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->FontName, "DejaVu Sans");
  EXPECT_EQ(font->Size, 12);
  EXPECT_EQ(font->Style, TsFontStyles({fssBold, fssItalic}));
  EXPECT_EQ(font->Color, 0x0000FFu);
  const TsCellFormat& b = s->FindCell(1, 0)->Format;
  EXPECT_EQ(b.Border, TsCellBorders({cbNorth, cbSouth}));
  EXPECT_EQ(b.BorderStyles[cbNorth].LineStyle, lsDouble);
  EXPECT_EQ(b.BorderStyles[cbNorth].Color, 0xFF0000u);
  EXPECT_EQ(s->ReadBackgroundColor(*s->FindCell(1, 1)), 0x00FFFFu);
  const TsCellFormat& a = s->FindCell(0, 1)->Format;
  EXPECT_EQ(a.HorAlignment, haCenter);
  EXPECT_EQ(a.VertAlignment, vaTop);
  EXPECT_TRUE(a.UsedFormattingFields.Contains(uffWordWrap));
  EXPECT_EQ(s->FindCell(2, 0)->Format.TextRotation, rt90DegreeCounterClockwiseRotation);
  EXPECT_TRUE(s->IsMerged(1, 3));
}

void ExpectSample(TsWorkbook& ABook, bool AODS = false) {
  ASSERT_EQ(ABook.GetWorksheetCount(), 2);
  TsWorksheet* s = ABook.GetWorksheetByName("Данные");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "Имя");
  EXPECT_EQ(s->ReadAsUTF8Text(0, 1), "  пробелы по краям  ");
  EXPECT_EQ(s->ReadAsNumber(1, 0), 3.25);
  EXPECT_EQ(s->ReadAsNumber(2, 0), -1e-7);
  EXPECT_EQ(s->FindCell(1, 1)->Format.NumberFormatStr, "#,##0.00");
  EXPECT_EQ(s->FindCell(1, 1)->Format.NumberFormat, nfFixedTh);
  ASSERT_EQ(s->FindCell(3, 0)->ContentType, cctDateTime);
  EXPECT_DOUBLE_EQ(s->FindCell(3, 0)->DateTimeValue, EncodeDate(2023, 12, 31) + 0.5);
  EXPECT_EQ(s->FindCell(4, 0)->ContentType, cctBool);
  EXPECT_EQ(s->FindCell(5, 0)->FormulaValue, "SUM(A2:A3)");
  if (AODS)  // errors are kept as their texts
    EXPECT_EQ(s->ReadAsUTF8Text(6, 0), "#N/A");
  else
    EXPECT_EQ(s->FindCell(6, 0)->ErrorValue, errArgError);
  ExpectSampleFormats(s);
  EXPECT_EQ(s->ReadComment(1, 0), "Заметка\nв две строки");
  EXPECT_EQ(s->ReadHyperlink(7, 0).Target, "https://example.org/путь?a=1&b=2");
  EXPECT_EQ(s->ReadHyperlink(7, 0).Tooltip, "подсказка");
  EXPECT_EQ(s->ReadHyperlink(8, 0).Target, "#Второй!A1");
  EXPECT_NEAR(s->GetRowHeight(0), 2, 1e-4);
  EXPECT_NEAR(s->GetColWidth(1), 25, 1e-4);
  if (!AODS) {
    EXPECT_EQ(s->PageLayout.Orientation, spoLandscape);
  }
  EXPECT_EQ(ABook.GetWorksheetByIndex(1)->ReadAsUTF8Text(0, 0), "x<y & \"z\"");
}

// The sample workbook written to AFile, for another program to read.
void WriteSample(const std::string& AFile, bool AReplace = false) {
  TsWorkbook book;
  FillSample(book);
  book.WriteToFile(AFile, AReplace);
}

TEST(SheetXLSX, WritesAndReadsBack) {
  TsWorkbook book;
  FillSample(book);
  const AnsiString bytes = book.WriteToBytes(sfOOXML);
  EXPECT_EQ(TsWorkbook::DetectFormat(bytes), sfOOXML);
  TsWorkbook back;
  back.ReadFromBytes(bytes, sfOOXML);
  ExpectSample(back);
  // Through a file, the format detected from the content.
  TTempDir dir;
  book.WriteToFile(dir.File("a.xlsx"));
  EXPECT_THROW(book.WriteToFile(dir.File("a.xlsx")), RaisedException);  // exists
  book.WriteToFile(dir.File("a.xlsx"), true);
  TsWorkbook fromFile;
  fromFile.ReadFromFile(dir.File("a.xlsx"));
  ExpectSample(fromFile);
}

TEST(SheetXLSX, FormatsTheBuildLacksAreNamed) {
  TsWorkbook book;
  book.AddWorksheet("a");
  for (TsSpreadsheetFormat f : {sfUser}) {
    try {
      book.WriteToBytes(f);
      ADD_FAILURE() << f;
    } catch (const RaisedException& e) {
      EXPECT_NE(e.Object()->Message().find(TsWorkbook::FormatName(f)), AnsiString::npos) << e.Object()->Message();
      EXPECT_NE(e.Object()->Message().find("not supported"), AnsiString::npos);
    }
  }
  try {
    book.ReadFromFile("/nonexistent", sfUser);
    ADD_FAILURE();
  } catch (const RaisedException& e) {
    EXPECT_EQ(e.Object()->Message(), "[TsWorkbook.ReadFromFile] Don't call this method for user-provided file formats.");
  }
}

// A minimal XLSX with the given parts replaced.
AnsiString MakeXLSX(const AnsiString& ASheet, const AnsiString& AStrings = "", const AnsiString& AStyles = "") {
  TZipMemoryWriter zip;
  zip.Add("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
  zip.Add("xl/workbook.xml",
          "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  zip.Add("xl/_rels/workbook.xml.rels",
          "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
          "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
          "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>");
  zip.Add("xl/worksheets/sheet1.xml", ASheet);
  if (!AStrings.empty()) zip.Add("xl/sharedStrings.xml", AStrings);
  if (!AStyles.empty()) zip.Add("xl/styles.xml", AStyles);
  return zip.Finish();
}

TEST(SheetXLSX, SharedFormulasMoveTheirRelativeReferences) {
  TsWorkbook book;
  book.ReadFromBytes(MakeXLSX("<worksheet><sheetData>"
                              "<row r=\"1\"><c r=\"B1\"><f t=\"shared\" ref=\"B1:C3\" si=\"0\">A1*$A$1+SUM(A$1:$A1)&amp;\"B1\"</f><v>1</v></c></row>"
                              "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>2</v></c></row>"
                              "<row r=\"3\"><c r=\"C3\"><f t=\"shared\" si=\"0\"/></c></row>"
                              "</sheetData></worksheet>"),
                     sfOOXML);
  TsWorksheet* s = book.GetFirstWorksheet();
  EXPECT_EQ(s->FindCell(0, 1)->FormulaValue, "A1*$A$1+SUM(A$1:$A1)&\"B1\"");
  EXPECT_EQ(s->FindCell(1, 1)->FormulaValue, "A2*$A$1+SUM(A$1:$A2)&\"B1\"");
  EXPECT_EQ(s->ReadAsNumber(1, 1), 2);
  EXPECT_EQ(s->FindCell(2, 2)->FormulaValue, "B3*$A$1+SUM(B$1:$A3)&\"B1\"");
  EXPECT_EQ(s->FindCell(2, 2)->ContentType, cctFormula);
}

TEST(SheetXLSX, UntrustedFilesAreRefusedClearly) {
  const AnsiString sst = "<sst><si><t>a</t></si></sst>";
  const std::pair<AnsiString, const char*> cases[] = {
      {MakeXLSX("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row></sheetData></worksheet>", sst),
       "Shared string index 1 of cell A1 is out of range (the file has 1 shared strings)"},
      {MakeXLSX("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>-5</v></c></row></sheetData></worksheet>", sst),
       "Shared string index -5"},
      {MakeXLSX("<worksheet><sheetData><row><c r=\"XFE1\"><v>1</v></c></row></sheetData></worksheet>"),
       "\"XFE1\" is not a valid cell reference"},
      {MakeXLSX("<worksheet><sheetData><row r=\"99999999\"/></sheetData></worksheet>"),
       "\"99999999\" is not a valid row number"},
      {MakeXLSX("<worksheet><sheetData><row><c r=\"A1\" s=\"7\"><v>1</v></c></row></sheetData></worksheet>"),
       "Style index 7 of cell A1 is out of range"},
      {MakeXLSX("<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                "<worksheet><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData>"
                "</worksheet>"),
       "document type declarations are not allowed"},
      {MakeXLSX("<worksheet><sheetData><row><c r=\"A1\"><v>1</v></row></sheetData></worksheet>"), "mismatched tag"},
      {MakeXLSX("<worksheet><sheetData><row><c r=\"A1\"><v>abc</v></c></row></sheetData></worksheet>"),
       "\"abc\" of cell A1 is not a number"},
      {MakeXLSX("<worksheet><mergeCells><mergeCell ref=\"A1:ZZZZ2\"/></mergeCells></worksheet>"),
       "is not a valid cell reference"},
      {AnsiString("PK\x03\x04 not really a zip", 21), "Not a valid zip archive"},
  };
  for (const auto& [data, expected] : cases) {
    TsWorkbook book;
    try {
      book.ReadFromBytes(data, sfOOXML);
      ADD_FAILURE() << expected;
    } catch (const RaisedException& e) {
      EXPECT_NE(e.Object()->Message().find(expected), AnsiString::npos) << e.Object()->Message();
    }
  }
  // Nesting beyond the limit.
  AnsiString deep = "<worksheet>";
  for (int i = 0; i < 300; ++i) deep += "<x>";
  TsWorkbook book;
  EXPECT_THROW(book.ReadFromBytes(MakeXLSX(deep), sfOOXML), RaisedException);
}

AnsiString MakeODS(const AnsiString& ATable) {
  TZipMemoryWriter zip;
  zip.Add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
  zip.Add("content.xml", "<office:document-content><office:body><office:spreadsheet>" + ATable +
                             "</office:spreadsheet></office:body></office:document-content>");
  return zip.Finish();
}

TEST(SheetODS, UntrustedFilesAreRefusedClearly) {
  const std::pair<AnsiString, const char*> cases[] = {
      // A million rows of a value repeated a million times each: refused at the cell limit.
      {MakeODS("<table:table table:name=\"a\"><table:table-row table:number-rows-repeated=\"1000000\">"
               "<table:table-cell table:number-columns-repeated=\"16000\" office:value-type=\"float\" office:value=\"1\"/>"
               "</table:table-row></table:table>"),
       "more than 5000000 cells"},
      {MakeODS("<table:table table:name=\"a\"><table:table-row><table:table-cell table:number-columns-repeated=\"20000\"/>"
               "<table:table-cell office:value-type=\"string\"><text:p>x</text:p></table:table-cell></table:table-row></table:table>"),
       "is outside the worksheet"},
      {MakeODS("<table:table table:name=\"a\"><table:table-row table:number-rows-repeated=\"-3\"/></table:table>"),
       "\"-3\" is not a valid count"},
      {MakeODS("<table:table table:name=\"a\"><table:table-row><table:table-cell office:value-type=\"date\" "
               "office:date-value=\"yesterday\"/></table:table-row></table:table>"),
       "\"yesterday\" of cell A1 is not a date"},
      {MakeODS("<table:table table:name=\"a\"/><table:table table:name=\"a\"/>"), "names worksheet \"a\" twice"},
  };
  for (const auto& [data, expected] : cases) {
    TsWorkbook book;
    try {
      book.ReadFromBytes(data, sfOpenDocument);
      ADD_FAILURE() << expected;
    } catch (const RaisedException& e) {
      EXPECT_NE(e.Object()->Message().find(expected), AnsiString::npos) << e.Object()->Message();
    }
  }
  // Empty rows and cells repeated to the sheet's end, as office programs write them, are no cells.
  TsWorkbook book;
  book.ReadFromBytes(MakeODS("<table:table table:name=\"a\"><table:table-row><table:table-cell office:value-type=\"float\" "
                             "office:value=\"7\"/><table:table-cell table:number-columns-repeated=\"16383\"/></table:table-row>"
                             "<table:table-row table:number-rows-repeated=\"1048575\"><table:table-cell "
                             "table:number-columns-repeated=\"16384\"/></table:table-row></table:table>"),
                     sfOpenDocument);
  EXPECT_EQ(book.GetFirstWorksheet()->GetCellCount(), 1u);
  EXPECT_EQ(book.GetFirstWorksheet()->ReadAsNumber(0, 0), 7);
}

// Damaged files: cut archives, flipped bytes in the deflated data, and parts
// cut or garbled before packing; each is read or refused with an
// exception, never a crash (the sanitizers watch), and a refusal says why.
TEST(SheetFiles, DamagedFilesAreReadOrRefused) {
  TsWorkbook book;
  FillSample(book);
  std::vector<std::pair<AnsiString, TsSpreadsheetFormat>> damaged;
  for (TsSpreadsheetFormat format : {sfOOXML, sfOpenDocument}) {
    const AnsiString good = book.WriteToBytes(format);
    // Cut archives.
    for (int i = 1; i <= 40; ++i) damaged.emplace_back(good.substr(0, good.size() * i / 41), format);
    // Flipped bytes.
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 40; ++i) {
      AnsiString bad = good;
      for (int k = 0; k < 1 + i % 4; ++k) bad[next() % bad.size()] ^= static_cast<char>(1 + next() % 255);
      damaged.emplace_back(bad, format);
    }
    // Parts cut or garbled, packed again.
    TZipMemoryReader reader(good);
    for (int i = 0; i < 20; ++i) {
      TZipMemoryWriter w;
      for (std::size_t e = 0; e < reader.Names().size(); ++e) {
        AnsiString part = reader.Read(reader.Names()[e]);
        if (e == static_cast<std::size_t>(i) % reader.Names().size()) {
          if (i % 2)
            part = part.substr(0, part.size() / 2);
          else
            for (int k = 0; k < 8; ++k) part[next() % part.size()] = "<>&\"'=/0A:"[next() % 11];
        }
        w.Add(reader.Names()[e], part);
      }
      damaged.emplace_back(w.Finish(), format);
    }
  }
  ASSERT_EQ(damaged.size(), 200u);
  int refused = 0;
  for (const auto& [data, format] : damaged) {
    TsWorkbook back;
    try {
      back.ReadFromBytes(data, format);
      for (Integer i = 0; i < back.GetWorksheetCount(); ++i) back.GetWorksheetByIndex(i)->ReadAsUTF8Text(0, 0);
    } catch (const RaisedException& e) {
      ++refused;
      EXPECT_FALSE(e.Object()->Message().empty());
    }
  }
  EXPECT_GT(refused, 100);
}

// A record of an XLS workbook stream.
AnsiString XlsRecordOf(Word AType, const AnsiString& AData) {
  AnsiString r;
  for (Word v : {AType, static_cast<Word>(AData.size())}) r += AnsiString{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  return r + AData;
}

// --- XLS (BIFF8) ----------------------------------------------------------------------------------

// What an XLS file keeps of the sample: values (a formula without value is
// blank), fonts, borders, fills, alignment, rotation, merges and sizes.
void ExpectXlsSample(TsWorkbook& ABook) {
  ASSERT_EQ(ABook.GetWorksheetCount(), 2);
  TsWorksheet* s = ABook.GetWorksheetByName("Данные");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "Имя");
  EXPECT_EQ(s->ReadAsUTF8Text(0, 1), "  пробелы по краям  ");
  EXPECT_EQ(s->ReadAsNumber(1, 0), 3.25);
  EXPECT_EQ(s->ReadAsNumber(2, 0), -1e-7);
  EXPECT_EQ(s->FindCell(1, 1)->Format.NumberFormatStr, "#,##0.00");
  ASSERT_EQ(s->FindCell(3, 0)->ContentType, cctDateTime);
  EXPECT_DOUBLE_EQ(s->FindCell(3, 0)->DateTimeValue, EncodeDate(2023, 12, 31) + 0.5);
  EXPECT_EQ(s->FindCell(3, 0)->Format.NumberFormatStr, "dd.mm.yyyy hh:mm");
  EXPECT_EQ(s->FindCell(4, 0)->ContentType, cctBool);
  EXPECT_EQ(s->FindCell(6, 0)->ErrorValue, errArgError);
  ExpectSampleFormats(s);
  EXPECT_NEAR(s->GetRowHeight(0), 2, 1e-2);
  EXPECT_NEAR(s->GetColWidth(1), 25, 1e-2);
  EXPECT_EQ(s->FindCell(5, 0)->FormulaValue, "SUM(A2:A3)");
  EXPECT_EQ(s->ReadComment(1, 0), "Заметка\nв две строки");
  EXPECT_EQ(s->ReadHyperlink(7, 0).Target, "https://example.org/путь?a=1&b=2");
  EXPECT_EQ(s->ReadHyperlink(7, 0).Tooltip, "подсказка");
  EXPECT_EQ(s->ReadHyperlink(8, 0).Target, "#Второй!A1");
  EXPECT_EQ(ABook.GetWorksheetByIndex(1)->ReadAsUTF8Text(0, 0), "x<y & \"z\"");
}

TEST(SheetXLS, WritesAndReadsBack) {
  TsWorkbook book;
  FillSample(book);
  const AnsiString bytes = book.WriteToBytes(sfExcel8);
  EXPECT_EQ(TsWorkbook::DetectFormat(bytes), sfExcel8);
  TsWorkbook back;
  back.ReadFromBytes(bytes, sfExcel8);
  ExpectXlsSample(back);
  TTempDir dir;
  book.WriteToFile(dir.File("a.xls"), true);
  TsWorkbook fromFile;
  fromFile.ReadFromFile(dir.File("a.xls"));
  ExpectXlsSample(fromFile);
}

TEST(SheetXLS, LongTextsGoOnInContinueRecords) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Тексты");
  AnsiString longText;
  for (int i = 0; i < 3000; ++i) longText += "Щ" + std::to_string(i % 10);
  for (LongWord r = 0; r < 50; ++r) s->WriteUTF8Text(r, 0, std::to_string(r) + longText);
  TsWorkbook back;
  back.ReadFromBytes(book.WriteToBytes(sfExcel8), sfExcel8);
  for (LongWord r = 0; r < 50; ++r) EXPECT_EQ(back.GetFirstWorksheet()->ReadAsUTF8Text(r, 0), std::to_string(r) + longText);
}

TEST(SheetXLS, XlrdReadsOurFiles) {
  if (!HavePythonModule("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  TTempDir dir;
  WriteSample(dir.File("a.xls"), true);
  const std::string script = dir.Write("check.py", R"(import sys, xlrd
wb = xlrd.open_workbook(sys.argv[1], formatting_info=True)
print(wb.sheet_names())
s = wb.sheet_by_index(0)
print(s.cell_value(0, 0), repr(s.cell_value(0, 1)), s.cell_value(1, 0), s.cell_value(1, 1), s.cell_value(3, 0), s.cell_value(4, 0))
xf = wb.xf_list[s.cell_xf_index(0, 0)]
f = wb.font_list[xf.font_index]
print(f.name, f.height, f.bold, f.italic, wb.colour_map[f.colour_index])
xf = wb.xf_list[s.cell_xf_index(1, 1)]
print(wb.format_map[xf.format_key].format_str, wb.colour_map[xf.background.pattern_colour_index])
xf = wb.xf_list[s.cell_xf_index(1, 0)]
print(xf.border.top_line_style, xf.border.bottom_line_style, wb.colour_map[xf.border.top_colour_index])
print(s.merged_cells, s.colinfo_map[1].width)
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("a.xls")}, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, test_support::Lines({"['Данные', 'Второй']",
                        "Имя '  пробелы по краям  ' 3.25 1234.5 45291.5 0",
                        "DejaVu Sans 240 1 1 (255, 0, 0)",
                        "#,##0.00 (255, 255, 0)",
                        "6 1 (0, 0, 255)",
                        "[(0, 2, 2, 4)] 6400"}));
}

TEST(SheetXLS, ReadsWhatXlwtWrites) {
  if (!HavePythonModule("xlwt")) GTEST_SKIP() << "python3-xlwt is not installed";
  TTempDir dir;
  const std::string script = dir.Write("make.py", R"(import sys, xlwt, datetime
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Склад')
st = xlwt.easyxf('font: name Arial, bold on, colour red; pattern: pattern solid, fore_colour yellow; '
                 'borders: top thick, bottom thin; align: horiz center, wrap on')
ws.write(0, 0, 'Яблоки «Антоновка»', st)
ws.write(0, 1, 12.5)
ws.write(1, 0, 1234567)
ws.write(1, 1, datetime.datetime(2024, 3, 8, 12, 30), xlwt.easyxf(num_format_str='DD.MM.YYYY hh:mm'))
ws.write(2, 0, True)
ws.write(2, 1, -7)
ws.write_merge(3, 4, 0, 1, 'Объединено')
ws.col(0).width = 256 * 30
wb.add_sheet('Пусто')
wb.save(sys.argv[1])
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("x.xls")}, &status);
  ASSERT_EQ(status, 0) << out;
  TsWorkbook book;
  book.ReadFromFile(dir.File("x.xls"));
  ASSERT_EQ(book.GetWorksheetCount(), 2);
  const TsWorksheet* s = book.GetFirstWorksheet();
  EXPECT_EQ(s->Name(), "Склад");
  EXPECT_EQ(book.GetWorksheetByIndex(1)->Name(), "Пусто");
  EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "Яблоки «Антоновка»");
  EXPECT_EQ(s->ReadAsNumber(0, 1), 12.5);
  EXPECT_EQ(s->ReadAsNumber(1, 0), 1234567);
  ASSERT_EQ(s->FindCell(1, 1)->ContentType, cctDateTime);
  EXPECT_NEAR(s->FindCell(1, 1)->DateTimeValue, EncodeDate(2024, 3, 8) + 12.5 / 24, 1e-9);
  EXPECT_EQ(s->ReadAsNumber(2, 1), -7);
  EXPECT_EQ(s->ReadAsUTF8Text(3, 0), "Объединено");
  EXPECT_TRUE(s->IsMerged(4, 1));
  EXPECT_NEAR(s->GetColWidth(0), 30, 1e-3);
  const TCell* a1 = s->FindCell(0, 0);
  const TsFont* font = s->ReadCellFont(*a1);
  EXPECT_EQ(font->FontName, "Arial");
  EXPECT_TRUE(font->Style.Contains(fssBold));
  EXPECT_EQ(font->Color, 0x0000FFu);
  EXPECT_EQ(s->ReadBackgroundColor(*a1), 0x00FFFFu);
  EXPECT_EQ(a1->Format.Border, TsCellBorders({cbNorth, cbSouth}));
  EXPECT_EQ(a1->Format.BorderStyles[cbNorth].LineStyle, lsThick);
  EXPECT_EQ(a1->Format.HorAlignment, haCenter);
  EXPECT_TRUE(a1->Format.UsedFormattingFields.Contains(uffWordWrap));
}

// Formulas of XLS files: the texts go in as tokens and come back the same;
// ssconvert calculates them from our tokens (so the functions' numbers are
// its own); the formulas xlwt writes read as their texts.
struct TXlsFormulaCase {
  const char* Formula;
  const char* Calculated;  // as ssconvert's CSV shows it
  bool InExcel2 = true;    // its functions have Excel 2's one-byte numbers
};
const TXlsFormulaCase kXlsFormulaCases[] = {
    {"A1+B1*2", "8"},
    {"(A1+B1)*2", "10"},
    {"-A1^2", "4"},
    {"SUM(A1:B1)", "5"},
    {"AVERAGE($A$1:B$1)", "2.5"},
    {"IF(A1>B1,\"да\",\"нет\")", "нет"},
    {"CONCATENATE(C1,\" мир\")", "\"Привет мир\"", false},
    {"C1&\"!\"\"\"", "\"Привет!\"\"\""},
    {"INT(PI()*100)", "314"},
    {"MAX(A1,B1,10)", "10"},
    {"A1<>B1", "TRUE"},
    {"LEN(C1)", "6"},
    {"50%", "0.5"},
    {"VLOOKUP(2,A1:B1,2,FALSE)", "3"},
    {"COUNTIF(A1:B1,\">2\")", "1", false},
    {"DATE(2024,3,8)", "2024/03/08"},
    {"NOT(TRUE)", "FALSE"},
    {"SQRT(16)+ABS(-2)", "6"},
    {"MOD(7,3)", "1"},
    {"UPPER(\"abc\")", "ABC"},
    {"SUMIF(A1:B1,\">2\")", "3", false},
    {"2.5*2", "5"},
    {"IF(ISERROR(1/0),#N/A,1)", "#N/A"},
};

// AExcel2: the formulas Excel 2 files cannot hold are left out.
void FillXlsFormulas(TsWorkbook& ABook, bool AExcel2 = false) {
  TsWorksheet* s = ABook.AddWorksheet("Формулы");
  s->WriteNumber(0, 0, 2);
  s->WriteNumber(0, 1, 3);
  s->WriteUTF8Text(0, 2, "Привет");
  LongWord row = 1;
  for (const TXlsFormulaCase& c : kXlsFormulaCases)
    if (!AExcel2 || c.InExcel2)
      s->WriteFormula(row++, 0, c.Formula);
    else
      ++row;
}

// Excel 97-2003, Excel 5 and Excel 2 keep the same formulas in their own
// tokens (Excel 2 lacks the functions numbered above 255); a formula a file
// cannot hold refuses the writing, naming the worksheet, the cell and what
// the file cannot hold.
TEST(SheetXLS, FormulasKeepTheirTexts) {
  for (TsSpreadsheetFormat format : {sfExcel8, sfExcel5, sfExcel2}) {
    SCOPED_TRACE(TsWorkbook::FormatName(format));
    TsWorkbook book;
    FillXlsFormulas(book, format == sfExcel2);
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(format), format);
    const TsWorksheet* s = back.GetFirstWorksheet();
    LongWord row = 1;
    for (const TXlsFormulaCase& c : kXlsFormulaCases) {
      const TCell* cell = s->FindCell(row++, 0);
      if (format == sfExcel2 && !c.InExcel2) continue;
      ASSERT_NE(cell, nullptr) << c.Formula;
      EXPECT_EQ(cell->FormulaValue, c.Formula);
    }
    EXPECT_EQ(s->ReadAsUTF8Text(0, 2), "Привет");
  }
  const char* const kName = "Worksheet \"Формулы\": the formula of the cell A31 cannot be written to an ";
  const struct {
    TsSpreadsheetFormat Format;
    const char* Formula;
    const char* Why;  // after kName
  } refused[] = {
      {sfExcel8, "Имя_диапазона*2", "Excel 97-2003 file: it holds the name \"Имя_диапазона\", which the workbook does not define"},
      {sfExcel5, "A20000+1", "Excel 5 file: it holds the reference A20000, past the 16384 rows and 256 columns of the file"},
      {sfExcel8, "A70000+1", "Excel 97-2003 file: it holds the reference A70000, past the 65536 rows and 256 columns of the file"},
      {sfExcel2, "CONCATENATE(C1,\"!\")", "Excel 2 file: it holds the function CONCATENATE, which Excel 2 files do not have"},
      {sfExcel5, "A1&\"日本\"", "Excel 5 file: it holds the text \"日本\", which its code page 1251 cannot hold"},
      {sfExcel5, "IFERROR(1/0,2)", "Excel 5 file: it holds the function IFERROR, which Excel 5 files do not have"},
      {sfExcel8, "SUM(A1:B1,C1:", "Excel 97-2003 file: it holds the range \"C1:\", whose end is no cell the file can name"},
      {sfExcel8, "SUM(A1:B1,", "Excel 97-2003 file: it holds a formula that ends where a value is due"},
  };
  for (const auto& c : refused) {
    TsWorkbook book;
    FillXlsFormulas(book, c.Format == sfExcel2);
    book.GetFirstWorksheet()->WriteNumber(30, 0, 7);
    book.GetFirstWorksheet()->GetCell(30, 0)->FormulaValue = c.Formula;
    try {
      book.WriteToBytes(c.Format);
      ADD_FAILURE() << c.Formula << " was written";
    } catch (const RaisedException& e) {
      EXPECT_EQ(e.Object()->Message(), kName + std::string(c.Why)) << c.Formula;
    }
  }
}

TEST_F(SheetSsconvert, CalculatesOurXlsFormulas) {
  for (TsSpreadsheetFormat format : {sfExcel8, sfExcel5, sfExcel2}) {
    SCOPED_TRACE(TsWorkbook::FormatName(format));
    TsWorkbook book;
    FillXlsFormulas(book, format == sfExcel2);
    book.WriteToFile(FDir.File("f.xls"), format, true);
    SsconvertRun(FDir, FDir.File("f.xls"), FDir.File("f.csv"));
    AnsiString expected = "2,3,Привет\n";
    for (const TXlsFormulaCase& c : kXlsFormulaCases)
      expected += std::string(format == sfExcel2 && !c.InExcel2 ? "" : c.Calculated) + ",,\n";
    if (format == sfExcel2) {
      // ssconvert takes the texts of Excel 2 files for code page 1252
      // whatever the file names (here 1251).
      TOwned<TEncoding> cyrillic(TEncoding::GetEncoding(1251)), western(TEncoding::GetEncoding(1252));
      expected = western->GetString(cyrillic->GetBytes(expected));
    }
    EXPECT_EQ(ReadFileBytes(FDir.File("f.csv")), expected);
  }
}

// Excel 5 formulas ssconvert writes (references into other worksheets too)
// read as their texts.
TEST_F(SheetSsconvert, OursReadItsExcel5Formulas) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("First");
  s->WriteNumber(0, 0, 2);
  s->WriteNumber(0, 1, 3);
  const std::vector<std::string> formulas = {"SUM(A1:B1)", "A1*B1-1", "IF(A1>1,\"oui\",\"non\")", "Second!A1+1",
                                             "ROUND($A$1/3,2)", "CONCATENATE(\"a\",\"é\")", "'My sheet'!$B$2*2",
                                             "MAX(A1,B1)*-2"};
  for (std::size_t i = 0; i < formulas.size(); ++i) s->WriteFormula(static_cast<LongWord>(i + 1), 0, formulas[i]);
  book.AddWorksheet("Second")->WriteNumber(0, 0, 5);
  book.AddWorksheet("My sheet")->WriteNumber(1, 1, 4);
  book.WriteToFile(FDir.File("f.xlsx"));
  SsconvertRun(FDir, FDir.File("f.xlsx"), FDir.File("five.xls"), "-T Gnumeric_Excel:excel_biff7");
  TsWorkbook back;
  back.ReadFromFile(FDir.File("five.xls"), sfExcel5);
  const TsWorksheet* first = back.GetFirstWorksheet();
  for (std::size_t i = 0; i < formulas.size(); ++i) {
    const TCell* cell = first->FindCell(static_cast<LongWord>(i + 1), 0);
    ASSERT_NE(cell, nullptr) << formulas[i];
    EXPECT_EQ(cell->FormulaValue, formulas[i]);
  }
  EXPECT_EQ(first->ReadAsNumber(4, 0), 6);
}

// Formulas naming other worksheets, quoted Cyrillic names among them:
// written to XLSX, ODS and XLS they calculate alike in ssconvert and read
// back to their texts; Gnumeric's own ODS of the workbook reads to the
// same texts, and they go on right to XLSX.  (Gnumeric's XLSX reader
// takes no doubled quote in a worksheet's name: that line is not compared
// for XLSX.)
TEST_F(SheetSsconvert, FormulasIntoOtherWorksheetsCalculateAlike) {
  const struct {
    const char* Formula;
    const char* Calculated;
    bool GnumericXlsx = true;
  } cases[] = {
      {"'Второй лист'!A1*2", "42"},
      {"SUM('Второй лист'!B1:B2)", "9"},
      {"Итоги!A1+1", "8"},
      {"'Второй лист'!$A$1+Итоги!$A$1", "28"},
      {"'It''s'!A1*10", "30", false},
      {"IF('Второй лист'!A1>20,\"да\",\"нет\")", "да"},
      {"A1+'Итоги 2026'!B1", "84"},
  };
  TsWorkbook book;
  TsWorksheet* first = book.AddWorksheet("Первый");
  TsWorksheet* second = book.AddWorksheet("Второй лист");
  second->WriteNumber(0, 0, 21);
  second->WriteNumber(0, 1, 4);
  second->WriteNumber(1, 1, 5);
  book.AddWorksheet("Итоги")->WriteNumber(0, 0, 7);
  book.AddWorksheet("It's")->WriteNumber(0, 0, 3);
  book.AddWorksheet("Итоги 2026")->WriteNumber(0, 1, 42);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    first->WriteFormula(static_cast<LongWord>(i), 0, cases[i].Formula);
    texts.push_back(cases[i].Formula);
  }
  auto formulas = [&](const TsWorkbook& ABook) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const TCell* cell = ABook.GetFirstWorksheet()->FindCell(static_cast<LongWord>(i), 0);
      out.push_back(cell ? cell->FormulaValue : "(none)");
    }
    return out;
  };
  // What ssconvert calculates from a file: the first worksheet as CSV.
  auto calculated = [&](const std::string& AFile) {
    SsconvertRun(FDir, AFile, FDir.File("cross.csv"), "--recalc");
    const std::string csv = ReadFileBytes(FDir.File("cross.csv"));
    const bool xlsx = AFile.size() > 5 && AFile.substr(AFile.size() - 5) == ".xlsx";
    std::size_t at = 0;
    for (const auto& c : cases) {
      const std::size_t end = csv.find('\n', at);
      if (end == std::string::npos) return ADD_FAILURE() << "missing: " << c.Formula;
      if (c.GnumericXlsx || !xlsx) {
        EXPECT_EQ(csv.substr(at, end - at), c.Calculated) << c.Formula;
      }
      at = end + 1;
    }
    EXPECT_EQ(at, csv.size());
  };
  for (const char* ext : {"xlsx", "ods", "xls"}) {
    SCOPED_TRACE(ext);
    const std::string file = FDir.File(std::string("cross.") + ext);
    book.WriteToFile(file, true);
    calculated(file);
    TsWorkbook back;
    back.ReadFromFile(file);
    EXPECT_EQ(formulas(back), texts);
  }
  SsconvertRun(FDir, FDir.File("cross.ods"), FDir.File("theirs.ods"));
  TsWorkbook theirs;
  theirs.ReadFromFile(FDir.File("theirs.ods"));
  EXPECT_EQ(formulas(theirs), texts);
  theirs.WriteToFile(FDir.File("again.xlsx"), sfOOXML, true);
  calculated(FDir.File("again.xlsx"));
}

TEST(SheetXLS, ReadsTheFormulasXlwtWrites) {
  if (!HavePythonModule("xlwt")) GTEST_SKIP() << "python3-xlwt is not installed";
  TTempDir dir;
  const std::string script = dir.Write("make.py", R"(import sys, xlwt
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Первый')
other = wb.add_sheet('Second')
other.write(0, 0, 5)
ws.write(0, 0, 2)
ws.write(0, 1, 3)
for i, f in enumerate(sys.argv[2:]):
    ws.write(i + 1, 0, xlwt.Formula(f))
wb.save(sys.argv[1])
)");
  const std::vector<std::string> formulas = {"SUM(A1:B1)", "A1*B1-1", "IF(A1>1,\"да\",\"нет\")", "Second!A1+1",
                                             "ROUND($A$1/3,2)", "CONCATENATE(\"a\",\"b\")", "COUNT(A1:B1)",
                                             "MAX(A1,B1)*-2"};
  std::vector<std::string> args = {"/usr/bin/python3", script, dir.File("x.xls")};
  args.insert(args.end(), formulas.begin(), formulas.end());
  int status = 0;
  const std::string out = RunProgram(args, &status);
  ASSERT_EQ(status, 0) << out;
  TsWorkbook book;
  book.ReadFromFile(dir.File("x.xls"));
  const TsWorksheet* s = book.GetFirstWorksheet();
  for (std::size_t i = 0; i < formulas.size(); ++i) {
    const TCell* cell = s->FindCell(static_cast<LongWord>(i + 1), 0);
    ASSERT_NE(cell, nullptr) << formulas[i];
    EXPECT_EQ(cell->FormulaValue, formulas[i]);
  }
}

TEST(SheetXLS, DamagedFilesAreRefusedClearly) {
  TsWorkbook book;
  FillSample(book);
  const AnsiString good = book.WriteToBytes(sfExcel8);
  const AnsiString stream = fpsheet_io::XlsWorkbookStream(good);
  std::vector<AnsiString> damaged;
  std::uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  // Cut compound files and streams, flipped bytes in both.
  for (int i = 1; i <= 30; ++i) damaged.push_back(good.substr(0, good.size() * i / 31));
  for (int i = 1; i <= 30; ++i) damaged.push_back(fpsheet_io::XlsCompoundFile(stream.substr(0, stream.size() * i / 31)));
  for (int i = 0; i < 30; ++i) {
    AnsiString bad = good;
    for (int k = 0; k < 1 + i % 4; ++k) bad[next() % bad.size()] ^= static_cast<char>(1 + next() % 255);
    damaged.push_back(bad);
  }
  for (int i = 0; i < 60; ++i) {
    AnsiString bad = stream;
    for (int k = 0; k < 1 + i % 6; ++k) bad[next() % bad.size()] ^= static_cast<char>(1 + next() % 255);
    damaged.push_back(fpsheet_io::XlsCompoundFile(bad));
  }
  ASSERT_EQ(damaged.size(), 150u);
  int refused = 0;
  for (const AnsiString& data : damaged) {
    TsWorkbook back;
    try {
      back.ReadFromBytes(data, sfExcel8);
      for (Integer i = 0; i < back.GetWorksheetCount(); ++i) back.GetWorksheetByIndex(i)->ReadAsUTF8Text(0, 0);
    } catch (const RaisedException& e) {
      ++refused;
      EXPECT_FALSE(e.Object()->Message().empty());
    }
  }
  EXPECT_GT(refused, 60);

  // Streams made to lie: the texts name what is wrong.
  auto record = [](Word AType, const AnsiString& AData) {
    AnsiString r;
    r += static_cast<char>(AType & 0xFF);
    r += static_cast<char>(AType >> 8);
    r += static_cast<char>(AData.size() & 0xFF);
    r += static_cast<char>(AData.size() >> 8);
    return r + AData;
  };
  const AnsiString bof = AnsiString("\x00\x06\x05\x00\xBB\x0D\xCC\x07\x00\x00\x00\x00\x06\x00\x00\x00", 16);
  const struct {
    AnsiString Stream;
    const char* Text;
  } lies[] = {
      {"", "does not begin with a BOF record"},
      {record(0x0809, AnsiString("\x00\x04\x05\x00", 4)), "no Excel 5-2003 (BIFF5 or BIFF8) workbook"},
      {record(0x0809, bof) + AnsiString("\x31\x00\xFF\x7F", 4), "longer than 8224 bytes"},
      {record(0x0809, bof) + AnsiString("\x31\x00\x10\x00", 4), "runs past the end of the stream"},
      {record(0x0809, bof) + record(0x00FC, AnsiString("\x01\x00\x00\x00\xFF\xFF\xFF\x0F", 8)) + record(0x000A, ""),
       "claims 268435455 strings"},
      {record(0x0809, bof) + record(0x0085, AnsiString("\x00\x00\x10\x00\x00\x00\x01\x00\x41", 9)) + record(0x000A, ""),
       "is outside the stream"},
      {record(0x0809, bof) + record(0x0085, AnsiString("\x25\x00\x00\x00\x00\x00\x01\x00\x41", 9)) + record(0x000A, "") +
           record(0x0809, bof) + record(0x00FD, AnsiString("\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00", 10)) +
           record(0x000A, ""),
       "Shared string index 5 of cell A1 is out of range (the file has 0 shared strings)"},
      {record(0x0809, bof) + record(0x0085, AnsiString("\x25\x00\x00\x00\x00\x00\x01\x00\x41", 9)) + record(0x000A, "") +
           record(0x0809, bof) + record(0x0203, AnsiString(14, '\0')) + record(0x000A, ""),
       "Cell format index 0 is out of range (the file has 0 cell formats)"},
      {record(0x0809, bof) + record(0x0085, AnsiString("\x25\x00\x00\x00\x00\x00\x01\x00\x41", 9)) + record(0x000A, "") +
           record(0x0809, bof),
       "ends without its EOF record"},
  };
  for (const auto& lie : lies) {
    TsWorkbook back;
    try {
      back.ReadFromBytes(fpsheet_io::XlsCompoundFile(lie.Stream), sfExcel8);
      ADD_FAILURE() << lie.Text;
    } catch (const RaisedException& e) {
      EXPECT_NE(e.Object()->Message().find(lie.Text), AnsiString::npos) << e.Object()->Message();
    }
  }
  try {
    TsWorkbook back;
    back.ReadFromBytes(AnsiString("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + AnsiString(600, 'x'), sfExcel8);
    ADD_FAILURE();
  } catch (const RaisedException& e) {
    EXPECT_NE(e.Object()->Message().find("no readable compound file"), AnsiString::npos) << e.Object()->Message();
  }
}

// --- Excel 2003 XML, HTML, wiki tables --------------------------------------------------------------

TEST(SheetTextFormats, WriteAndReadBack) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Лист «один»");
  s->WriteUTF8Text(0, 0, "Имя | <b>&");
  s->WriteNumber(0, 1, 3.25);
  s->WriteBoolValue(1, 0, true);
  s->WriteUTF8Text(2, 2, "Ёж");
  s->WriteDateTime(1, 1, EncodeDate(2024, 2, 29) + 0.75);
  s->MergeCells("A4:B5");
  s->WriteComment(0, 1, "заметка");
  s->WriteColWidth(1, 20);
  book.AddWorksheet("Второй")->WriteNumber(0, 0, 7);
  for (TsSpreadsheetFormat format : {sfExcelXML, sfHTML, sfWikiTable_Pipes, sfWikiTable_WikiMedia}) {
    SCOPED_TRACE(TsWorkbook::FormatName(format));
    const AnsiString bytes = book.WriteToBytes(format);
    TsWorkbook back;
    back.ReadFromBytes(bytes, format);
    const TsWorksheet* b = back.GetFirstWorksheet();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ReadAsUTF8Text(0, 0), "Имя | <b>&");
    EXPECT_EQ(b->ReadAsNumber(0, 1), 3.25);
    EXPECT_EQ(b->ReadAsUTF8Text(2, 2), "Ёж");
    EXPECT_EQ(b->FindCell(2, 1), nullptr);
    if (format == sfExcelXML) {
      EXPECT_EQ(back.GetWorksheetCount(), 2);
      EXPECT_EQ(b->Name(), "Лист «один»");
      EXPECT_EQ(b->FindCell(1, 0)->ContentType, cctBool);
      ASSERT_EQ(b->FindCell(1, 1)->ContentType, cctDateTime);
      EXPECT_NEAR(b->FindCell(1, 1)->DateTimeValue, EncodeDate(2024, 2, 29) + 0.75, 1e-8);
      EXPECT_TRUE(b->IsMerged(4, 1));
      EXPECT_EQ(b->ReadComment(0, 1), "заметка");
      EXPECT_NEAR(b->GetColWidth(1), 20, 1e-3);
    }
    if (format == sfHTML) {
      EXPECT_EQ(back.GetWorksheetCount(), 2);
      EXPECT_EQ(b->Name(), "Лист «один»");
      EXPECT_EQ(back.GetWorksheetByIndex(1)->ReadAsNumber(0, 0), 7);
    }
  }
  EXPECT_EQ(TsWorkbook::DetectFormat(book.WriteToBytes(sfExcelXML)), sfExcelXML);
  EXPECT_EQ(TsWorkbook::DetectFormat(book.WriteToBytes(sfHTML)), sfHTML);
}

TEST(SheetTextFormats, ForeignTablesAndUntrustedTexts) {
  // Tables as people write them.
  TsWorkbook book;
  book.ReadFromBytes("<HTML><BODY><P>x</P><TABLE><TR><TH>Город</TH><TH>Число</TH></TR>\n"
                     "<TR><TD> Тверь&nbsp;</TD><TD>1&#48;</TD></TR><tr><td>a<br>b</td><td><i>-2</i></td></TABLE>",
                     sfHTML);
  const TsWorksheet* s = book.GetFirstWorksheet();
  EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "Город");
  EXPECT_EQ(s->ReadAsUTF8Text(1, 0), "Тверь\u00A0");
  EXPECT_EQ(s->ReadAsNumber(1, 1), 10);
  EXPECT_EQ(s->ReadAsUTF8Text(2, 0), "a\nb");
  EXPECT_EQ(s->ReadAsNumber(2, 1), -2);
  book.ReadFromBytes("{| class=\"wikitable\"\n|+ Подпись\n! Имя !! Код\n|-\n| style=\"x\" | Ёж || 5\n|}\n",
                     sfWikiTable_WikiMedia);
  s = book.GetFirstWorksheet();
  EXPECT_EQ(s->ReadAsUTF8Text(0, 1), "Код");
  EXPECT_EQ(s->ReadAsUTF8Text(1, 0), "Ёж");
  EXPECT_EQ(s->ReadAsNumber(1, 1), 5);
  book.ReadFromBytes("|| Имя || Код ||\r\n| Ёж | 5 |\r\n", sfWikiTable_Pipes);
  s = book.GetFirstWorksheet();
  EXPECT_EQ(s->ReadAsUTF8Text(0, 1), "Код");
  EXPECT_EQ(s->ReadAsNumber(1, 1), 5);
  // Absurd positions and broken texts: clear errors.
  const struct {
    AnsiString Text;
    TsSpreadsheetFormat Format;
    const char* Error;
  } bad[] = {
      {"<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet><Table><Row ss:Index=\"99999999999\"/>"
       "</Table></Worksheet></Workbook>",
       sfExcelXML, "is no index inside the limits"},
      {"<Workbook><Worksheet><Table><Row><Cell ss:Index=\"16385\"><Data ss:Type=\"Number\">1</Data></Cell></Row>"
       "</Table></Worksheet></Workbook>",
       sfExcelXML, "is no index inside the limits"},
      {"<Workbook><Worksheet><Table><Row><Cell><Data>", sfExcelXML, ""},
      {"<!DOCTYPE x [<!ENTITY a \"b\">]><Workbook/>", sfExcelXML, ""},
      {"<p>no table</p>", sfHTML, "holds no table"},
  };
  for (const auto& b : bad) {
    TsWorkbook back;
    try {
      back.ReadFromBytes(b.Text, b.Format);
      ADD_FAILURE() << b.Text;
    } catch (const RaisedException& e) {
      EXPECT_NE(e.Object()->Message().find(b.Error), AnsiString::npos) << e.Object()->Message();
      EXPECT_FALSE(e.Object()->Message().empty());
    }
  }
}

// Archives our writer makes: parts stored or deflated (stored after all when
// deflating gains nothing), empty ones, Cyrillic names; read back by our
// reader and by Python's zipfile, which checks every part's CRC.
TEST(SheetZip, WrittenArchivesReadEverywhere) {
  std::uint32_t seed = 99;
  AnsiString noise(100000, '\0');
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  AnsiString text;
  for (int i = 0; i < 20000; ++i) text += "<строка номер=\"" + std::to_string(i) + "\"/>";
  const struct {
    const char* Name;
    AnsiString Data;
    bool Store;
    int Method;  // as zipfile names it: 0 stored, 8 deflated
  } parts[] = {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true, 0},
               {"папка/данные.xml", text, false, 8},
               {"empty", "", false, 0},
               {"noise.bin", noise, false, 0}};
  TZipMemoryWriter w;
  for (const auto& p : parts) w.Add(p.Name, p.Data, p.Store);
  // A name added again replaces its part, in its place.
  w.Add("empty", "replaced by the next one");
  w.Add("empty", "");
  const AnsiString archive = w.Finish();
  EXPECT_LT(archive.size(), text.size() / 4 + noise.size() + 2000);
  TZipMemoryReader r(archive);
  ASSERT_EQ(r.Names().size(), std::size(parts));
  for (std::size_t i = 0; i < std::size(parts); ++i) {
    EXPECT_EQ(r.Names()[i], parts[i].Name);
    EXPECT_EQ(r.Read(parts[i].Name), parts[i].Data) << parts[i].Name;
  }
  TTempDir dir;
  WriteFileBytes(dir.File("a.zip"), archive);
  const std::string script = dir.Write("check.py", R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(z.testzip())
for i in z.infolist():
    print(i.filename, i.compress_type, i.file_size, len(z.read(i)))
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("a.zip")}, &status);
  ASSERT_EQ(status, 0) << out;
  std::string expected = "None\n";
  for (const auto& p : parts)
    expected += std::string(p.Name) + " " + std::to_string(p.Method) + " " + std::to_string(p.Data.size()) + " " +
                std::to_string(p.Data.size()) + "\n";
  EXPECT_EQ(out, expected);
}

TEST(SheetXLSX, ZipBombsStopAtTheLimit) {
  // 64 MiB of zeros deflates to some 64 KiB; the limit here is 1 MiB.
  TZipMemoryWriter w;
  w.Add("big", AnsiString(64 << 20, '\0'));
  const AnsiString archive = w.Finish();
  EXPECT_LT(archive.size(), 1u << 20);
  TZipLimits limits;
  limits.MaxEntrySize = 1 << 20;
  TZipMemoryReader r(archive, limits);
  try {
    r.Read("big");
    ADD_FAILURE();
  } catch (const RaisedException& e) {
    EXPECT_EQ(e.Object()->Message(), "Entry \"big\" is bigger than the limit of 1 MiB");
  }
}

TEST(SheetODS, WritesAndReadsBack) {
  TsWorkbook book;
  FillSample(book);
  const AnsiString bytes = book.WriteToBytes(sfOpenDocument);
  EXPECT_EQ(TsWorkbook::DetectFormat(bytes), sfOpenDocument);
  TsWorkbook back;
  back.ReadFromBytes(bytes, sfOpenDocument);
  ExpectSample(back, true);
  EXPECT_EQ(back.GetFirstWorksheet()->FindCell(3, 0)->Format.NumberFormatStr, "dd.mm.yyyy hh:mm");
}

TEST(SheetODS, OdfpyReadsOurFiles) {
  if (!HavePythonModule("odf")) GTEST_SKIP() << "python3-odf is not installed";
  TTempDir dir;
  WriteSample(dir.File("ours.ods"));
  const std::string script = dir.Write("check.py", R"(import sys
from odf.opendocument import load
from odf import table, text, office
doc = load(sys.argv[1])
def render(node):
    out = ''
    for n in node.childNodes:
        if n.nodeType == n.TEXT_NODE:
            out += n.data
        elif n.qname[1] == 's':
            out += ' ' * int(n.getAttribute('c') or 1)
        else:
            out += render(n)
    return out
for t in doc.spreadsheet.getElementsByType(table.Table):
    print('table', t.getAttribute('name'))
    for r, row in enumerate(t.getElementsByType(table.TableRow)):
        c = 0
        for cell in row.childNodes:
            rep = int(cell.getAttribute('numbercolumnsrepeated') or 1)
            vt = cell.getAttribute('valuetype')
            if vt or cell.getAttribute('formula'):
                ps = [render(p) for p in cell.childNodes if p.qname[1] == 'p']
                print(r, c, vt, cell.getAttribute('value') or cell.getAttribute('datevalue') or cell.getAttribute('booleanvalue'), repr('\n'.join(ps)), cell.getAttribute('formula'))
            c += rep
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("ours.ods")}, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, test_support::Lines({"table Данные",
                        "0 0 string None 'Имя' None",
                        "0 1 string None '  пробелы по краям  ' None",
                        "1 0 float 3.25 '3.25' None",
                        "1 1 float 1234.5 '1,234.50' None",
                        "2 0 float -1e-07 '-1E-07' None",
                        "3 0 date 2023-12-31T12:00:00 '31.12.2023 12:00' None",
                        "4 0 boolean false 'FALSE' None",
                        "5 0 None None '' of:=SUM([.A2:.A3])",
                        "6 0 string None '#N/A' None",
                        "7 0 string None 'https://example.org/путь?a=1&b=2' None",
                        "8 0 string None 'внутрь' None",
                        "table Второй",
                        "0 0 string None 'x<y & \"z\"' None"}));
}

TEST(SheetCSV, WritesAndReadsBack) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("S");
  s->WriteUTF8Text(0, 0, "Текст; с \"кавычками\"");
  s->WriteNumber(0, 2, 2.5);
  s->WriteUTF8Text(1, 1, "две\nстроки");
  s->WriteBoolValue(2, 0, true);
  const AnsiString text = book.WriteToBytes(sfCSV);
  EXPECT_EQ(text, "\"Текст; с \"\"кавычками\"\"\";;2.5\r\n;\"две\nстроки\";\r\nTRUE;;\r\n");
  TsWorkbook back;
  back.ReadFromBytes(text, sfCSV);
  TsWorksheet* b = back.GetFirstWorksheet();
  EXPECT_EQ(b->ReadAsUTF8Text(0, 0), "Текст; с \"кавычками\"");
  EXPECT_EQ(b->ReadAsNumber(0, 2), 2.5);
  EXPECT_EQ(b->ReadAsUTF8Text(1, 1), "две\nстроки");
  EXPECT_EQ(b->FindCell(2, 0)->ContentType, cctBool);
  EXPECT_EQ(TsWorkbook::DetectFormat(text), sfCSV);
}

bool HaveOpenpyxl() { return HavePythonModule("openpyxl"); }

TEST(SheetXLSX, OpenpyxlReadsOurFiles) {
  if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  TTempDir dir;
  WriteSample(dir.File("ours.xlsx"));
  const std::string script = dir.Write("check.py", R"(import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.sheetnames)
ws = wb['Данные']
for ref in ['A1', 'B1', 'A2', 'B2', 'A4', 'A5', 'A6', 'A7', 'A8']:
    c = ws[ref]
    print(ref, repr(c.value), c.number_format)
f = ws['A1'].font
print('font', f.name, f.sz, f.b, f.i, f.color.rgb)
print('border', ws['A2'].border.top.style, ws['A2'].border.top.color.rgb, ws['A2'].border.bottom.style, ws['A2'].border.left.style)
print('fill', ws['B2'].fill.fill_type, ws['B2'].fill.fgColor.rgb)
print('align', ws['B1'].alignment.horizontal, ws['B1'].alignment.vertical, ws['B1'].alignment.wrap_text)
print('merged', [str(r) for r in ws.merged_cells.ranges])
print('comment', repr(ws['A2'].comment.text))
print('link', ws['A8'].hyperlink.target, ws['A8'].hyperlink.tooltip, ws['A9'].hyperlink.location)
print('sizes', ws.row_dimensions[1].height, ws.column_dimensions['B'].width)
print('page', ws.page_setup.orientation)
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("ours.xlsx")}, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, test_support::Lines({"['Данные', 'Второй']",
                        "A1 'Имя' General",
                        "B1 '  пробелы по краям  ' General",
                        "A2 3.25 General",
                        "B2 1234.5 #,##0.00",
                        "A4 datetime.datetime(2023, 12, 31, 12, 0) dd.mm.yyyy hh:mm",
                        "A5 False General",
                        "A6 '=SUM(A2:A3)' General",
                        "A7 '#N/A' General",
                        "A8 'https://example.org/путь?a=1&b=2' General",
                        "font DejaVu Sans 12.0 True True FFFF0000",
                        "border double FF0000FF thin None",
                        "fill solid FFFFFF00",
                        "align center top True",
                        "merged ['C1:D2']",
                        "comment 'Заметка\\nв две строки'",
                        "link https://example.org/путь?a=1&b=2 подсказка Второй!A1",
                        "sizes 25.0 25.0",
                        "page landscape"}));
}

TEST(SheetXLSX, ReadsWhatOpenpyxlWrites) {
  if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
  TTempDir dir;
  const std::string script = dir.Write("make.py", R"(import sys, datetime, openpyxl
from openpyxl.styles import Font, PatternFill, Border, Side, Alignment
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Отчёт'
ws['A1'] = 'Сумма'
ws['B1'] = 42.5
ws['C1'] = datetime.datetime(2020, 1, 2, 3, 4, 5)
ws['D1'] = True
ws['E1'] = '=B1*2'
ws['A1'].font = Font(name='Arial', size=14, bold=True, color='FF00FF00')
ws['B1'].fill = PatternFill('solid', fgColor='FF0000FF')
ws['B1'].border = Border(left=Side(style='medium', color='FF123456'))
ws['A1'].alignment = Alignment(horizontal='right', wrap_text=True)
ws['A2'] = 'комментарий здесь'
ws['A2'].comment = Comment('Текст заметки', 'автор')
ws['A3'] = 'ссылка'
ws['A3'].hyperlink = 'http://example.com/'
ws.merge_cells('B3:C4')
ws.column_dimensions['A'].width = 30
wb.create_sheet('Пустой')
wb.save(sys.argv[1])
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("theirs.xlsx")}, &status);
  ASSERT_EQ(status, 0) << out;
  TsWorkbook book;
  book.ReadFromFile(dir.File("theirs.xlsx"));
  ASSERT_EQ(book.GetWorksheetCount(), 2);
  TsWorksheet* s = book.GetFirstWorksheet();
  EXPECT_EQ(s->Name(), "Отчёт");
  EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "Сумма");
  EXPECT_EQ(s->ReadAsNumber(0, 1), 42.5);
  ASSERT_EQ(s->FindCell(0, 2)->ContentType, cctDateTime);
  EXPECT_NEAR(s->FindCell(0, 2)->DateTimeValue, EncodeDate(2020, 1, 2) + (3 * 3600 + 4 * 60 + 5) / 86400.0, 1e-8);
  EXPECT_EQ(s->FindCell(0, 3)->ContentType, cctBool);
  EXPECT_EQ(s->FindCell(0, 4)->FormulaValue, "B1*2");
  const TsFont* f = s->ReadCellFont(*s->FindCell(0, 0));
  EXPECT_EQ(f->Size, 14);
  EXPECT_TRUE(f->Style.Contains(fssBold));
  EXPECT_EQ(f->Color, 0x00FF00u);
  EXPECT_EQ(s->ReadBackgroundColor(*s->FindCell(0, 1)), 0xFF0000u);
  EXPECT_EQ(s->FindCell(0, 1)->Format.BorderStyles[cbWest].LineStyle, lsMedium);
  EXPECT_EQ(s->FindCell(0, 1)->Format.BorderStyles[cbWest].Color, 0x563412u);
  EXPECT_EQ(s->FindCell(0, 0)->Format.HorAlignment, haRight);
  EXPECT_EQ(s->ReadComment(1, 0), "Текст заметки");
  EXPECT_EQ(s->ReadHyperlink(2, 0).Target, "http://example.com/");
  EXPECT_TRUE(s->IsMerged(3, 2));
  EXPECT_NEAR(s->GetColWidth(0), 30, 1e-4);
}

TEST_F(SheetSsconvert, ReadsOurFilesWithTheirValues) {
  for (const char* ext : {"xlsx", "ods"}) {
    SCOPED_TRACE(ext);
    TTempDir dir;
    const std::string ours = dir.File(std::string("ours.") + ext);
    WriteSample(ours);
    SsconvertRun(dir, ours, dir.File("out.csv"), "-S");
    EXPECT_EQ(ReadFileBytes(dir.File("out.csv.0")),
              test_support::Lines({"Имя,\"  пробелы по краям  \"", "3.25,1234.5", "-1E-07,", "\"2023/12/31 12:00:00\",",
                                   "FALSE,", "3.2499999,", "#N/A,", "https://example.org/путь?a=1&b=2,", "внутрь,"}));
    EXPECT_EQ(ReadFileBytes(dir.File("out.csv.1")), "\"x<y & \"\"z\"\"\"\n");
  }
}

TEST_F(SheetSsconvert, OursReadItsFiles) {
  // (Its guess of the separator would take "-" for one: the text has none.)
  const std::string csv = FDir.Write("in.csv", "Имя,Число,Дата,Флаг\nПётр,3.25,2024/03/08,TRUE\n\"a, b\",7e3,,FALSE\n");
  for (const char* ext : {"xlsx", "ods", "xls"}) {
    SCOPED_TRACE(ext);
    const std::string theirs = FDir.File(std::string("csv.") + ext);
    SsconvertRun(FDir, csv, theirs);
    TsWorkbook book;
    book.ReadFromFile(theirs);
    TsWorksheet* s = book.GetFirstWorksheet();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "Имя");
    EXPECT_EQ(s->ReadAsUTF8Text(1, 0), "Пётр");
    EXPECT_EQ(s->ReadAsUTF8Text(2, 0), "a, b");
    EXPECT_EQ(s->ReadAsNumber(1, 1), 3.25);
    EXPECT_EQ(s->ReadAsNumber(2, 1), 7000);
    ASSERT_NE(s->FindCell(1, 2), nullptr);
    EXPECT_EQ(s->FindCell(1, 2)->ContentType, cctDateTime);
    EXPECT_DOUBLE_EQ(s->ReadAsNumber(1, 2), EncodeDate(2024, 3, 8));
    ASSERT_NE(s->FindCell(1, 3), nullptr);
    EXPECT_EQ(s->FindCell(1, 3)->ContentType, cctBool);
    EXPECT_TRUE(s->FindCell(1, 3)->BoolValue);
    EXPECT_FALSE(s->FindCell(2, 3)->BoolValue);
  }
  // Our workbook (XLSX and XLS) written again by ssconvert in each format,
  // read back by us.
  WriteSample(FDir.File("ours.xlsx"));
  WriteSample(FDir.File("ours.xls"));
  for (const char* conversion : {"xlsx:xlsx", "xlsx:ods", "xlsx:xls", "xls:xlsx", "xls:ods"}) {
    SCOPED_TRACE(conversion);
    const std::string from = std::string(conversion).substr(0, std::string(conversion).find(':'));
    const std::string to = std::string(conversion).substr(from.size() + 1);
    const std::string theirs = FDir.File("again-from-" + from + "." + to);
    SsconvertRun(FDir, FDir.File("ours." + from), theirs);
    TsWorkbook back;
    back.ReadFromFile(theirs);
    ASSERT_EQ(back.GetWorksheetCount(), 2);
    TsWorksheet* s = back.GetFirstWorksheet();
    EXPECT_EQ(s->Name(), "Данные");
    EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "Имя");
    EXPECT_EQ(s->ReadAsUTF8Text(0, 1), "  пробелы по краям  ");
    EXPECT_EQ(s->ReadAsNumber(1, 0), 3.25);
    EXPECT_EQ(s->ReadAsNumber(2, 0), -1e-7);
    EXPECT_EQ(s->ReadAsUTF8Text(1, 1), "1,234.50");
    ASSERT_EQ(s->FindCell(3, 0)->ContentType, cctDateTime);
    EXPECT_DOUBLE_EQ(s->FindCell(3, 0)->DateTimeValue, EncodeDate(2023, 12, 31) + 0.5);
    EXPECT_EQ(s->FindCell(4, 0)->ContentType, cctBool);
    EXPECT_EQ(s->ReadAsNumber(5, 0), 3.25 - 1e-7);
    const TsFont* font = s->ReadCellFont(*s->FindCell(0, 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FontName, "DejaVu Sans");
    EXPECT_EQ(font->Style, TsFontStyles({fssBold, fssItalic}));
    EXPECT_EQ(font->Color, 0x0000FFu);
    EXPECT_TRUE(s->FindCell(1, 0)->Format.Border.Contains(cbNorth));
    EXPECT_EQ(s->ReadBackgroundColor(*s->FindCell(1, 1)), 0x00FFFFu);
    EXPECT_EQ(s->FindCell(0, 1)->Format.HorAlignment, haCenter);
    EXPECT_TRUE(s->IsMerged(1, 3));
    EXPECT_EQ(s->ReadComment(1, 0), "Заметка\nв две строки");
    EXPECT_EQ(s->ReadHyperlink(7, 0).Target, "https://example.org/путь?a=1&b=2");
    EXPECT_EQ(s->ReadHyperlink(8, 0).Target, "#Второй!A1");
    EXPECT_EQ(back.GetWorksheetByIndex(1)->ReadAsUTF8Text(0, 0), "x<y & \"z\"");
  }
}

// Excel 5 files: ssconvert writes them in the code page of its locale (here
// 1252), so their texts are Latin ones; a Cyrillic one (code page 1251) is
// made by hand.
TEST_F(SheetSsconvert, OursReadItsExcel5Files) {
  TsWorkbook book;
  TsWorksheet* w = book.AddWorksheet("Größe");
  w->WriteUTF8Text(0, 0, "café crème");
  w->WriteNumber(1, 0, 3.25);
  w->WriteNumber(1, 1, 1234.5, nfFixedTh, "#,##0.00");
  w->WriteDateTime(2, 0, EncodeDate(2023, 12, 31) + 0.5, "dd.mm.yyyy hh:mm");
  w->WriteBoolValue(3, 0, true);
  w->WriteFormula(4, 0, "A2*2");
  w->WriteFont(0, 0, "DejaVu Sans", 12, {fssBold, fssItalic}, 0x0000FF);
  w->WriteBorders(1, 0, {cbNorth, cbSouth});
  w->WriteBorderStyle(1, 0, cbNorth, lsDouble, 0xFF0000);
  w->WriteBackgroundColor(1, 1, 0x00FFFF);
  w->WriteHorAlignment(0, 1, haCenter);
  w->WriteVertAlignment(0, 1, vaTop);
  w->WriteUTF8Text(0, 1, "x");
  w->WriteTextRotation(2, 1, rt90DegreeCounterClockwiseRotation);
  w->WriteUTF8Text(2, 1, "y");
  w->WriteComment(1, 0, "Note à deux\nlignes");
  w->WriteColWidth(1, 25);
  book.AddWorksheet("Second")->WriteUTF8Text(0, 0, "x<y & \"z\"");
  book.WriteToFile(FDir.File("ours.xlsx"));
  SsconvertRun(FDir, FDir.File("ours.xlsx"), FDir.File("excel5.xls"), "-T Gnumeric_Excel:excel_biff7");
  for (TsSpreadsheetFormat format : {sfExcel5, sfExcel8}) {
    TsWorkbook back;
    back.ReadFromFile(FDir.File("excel5.xls"), format);
    ASSERT_EQ(back.GetWorksheetCount(), 2);
    TsWorksheet* s = back.GetFirstWorksheet();
    EXPECT_EQ(s->Name(), "Größe");
    EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "café crème");
    EXPECT_EQ(s->ReadAsNumber(1, 0), 3.25);
    EXPECT_EQ(s->ReadAsUTF8Text(1, 1), "1,234.50");
    ASSERT_EQ(s->FindCell(2, 0)->ContentType, cctDateTime);
    EXPECT_DOUBLE_EQ(s->FindCell(2, 0)->DateTimeValue, EncodeDate(2023, 12, 31) + 0.5);
    EXPECT_EQ(s->FindCell(3, 0)->ContentType, cctBool);
    EXPECT_EQ(s->ReadAsNumber(4, 0), 6.5);  // a formula's value
    const TsFont* font = s->ReadCellFont(*s->FindCell(0, 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FontName, "DejaVu Sans");
    EXPECT_EQ(font->Style, TsFontStyles({fssBold, fssItalic}));
    EXPECT_EQ(font->Color, 0x0000FFu);
    EXPECT_EQ(s->FindCell(1, 0)->Format.Border, TsCellBorders({cbNorth, cbSouth}));
    EXPECT_EQ(s->FindCell(1, 0)->Format.BorderStyles[cbNorth].LineStyle, lsDouble);
    EXPECT_EQ(s->FindCell(1, 0)->Format.BorderStyles[cbNorth].Color, 0xFF0000u);
    EXPECT_EQ(s->ReadBackgroundColor(*s->FindCell(1, 1)), 0x00FFFFu);
    EXPECT_EQ(s->FindCell(0, 1)->Format.HorAlignment, haCenter);
    EXPECT_EQ(s->FindCell(0, 1)->Format.VertAlignment, vaTop);
    EXPECT_EQ(s->FindCell(2, 1)->Format.TextRotation, rt90DegreeCounterClockwiseRotation);
    EXPECT_EQ(s->ReadComment(1, 0), "Note à deux\nlignes");
    EXPECT_NEAR(s->GetColWidth(1), 25, 0.5);
    EXPECT_EQ(back.GetWorksheetByIndex(1)->ReadAsUTF8Text(0, 0), "x<y & \"z\"");
  }
}

TEST(SheetXLS, Excel5TextsAreInTheCodePage) {
  const auto record = XlsRecordOf;
  const AnsiString bof = AnsiString("\x00\x05\x05\x00\xBB\x0D\xCC\x07", 8);
  const AnsiString sheetBof = AnsiString("\x00\x05\x10\x00\xBB\x0D\xCC\x07", 8);
  // "Лист" and "Привет" in code page 1251.
  const AnsiString globals = record(0x0809, bof) + record(0x0042, AnsiString("\xE3\x04", 2)) +
                             record(0x00E0, AnsiString(16, '\0'));
  const AnsiString sheetName = AnsiString("\x04\xCB\xE8\xF1\xF2", 5);
  const AnsiString boundSheet = AnsiString("\x00\x00\x00\x00\x00\x00", 6) + sheetName;
  const std::size_t at = globals.size() + 4 + boundSheet.size() + 4;
  AnsiString position = boundSheet;
  for (int k = 0; k < 4; ++k) position[k] = static_cast<char>((at >> (8 * k)) & 0xFF);
  const AnsiString stream = globals + record(0x0085, position) + record(0x000A, "") + record(0x0809, sheetBof) +
                            record(0x0204, AnsiString("\x01\x00\x02\x00\x00\x00\x06\x00\xCF\xF0\xE8\xE2\xE5\xF2", 14)) +
                            record(0x000A, "");
  TsWorkbook book;
  book.ReadFromBytes(fpsheet_io::XlsCompoundFile(stream), sfExcel5);
  ASSERT_EQ(book.GetWorksheetCount(), 1);
  EXPECT_EQ(book.GetFirstWorksheet()->Name(), "Лист");
  EXPECT_EQ(book.GetFirstWorksheet()->ReadAsUTF8Text(1, 2), "Привет");
}

// An Excel 2 worksheet made record by record: cells with their own fonts,
// formats, alignment and borders; texts in code page 1251.
AnsiString Excel2Sample() {
  const auto record = XlsRecordOf;
  auto pos = [](Word ARow, Word ACol, Byte AFormatAndFont, Byte ALook) {
    return AnsiString{static_cast<char>(ARow), static_cast<char>(ARow >> 8), static_cast<char>(ACol), '\0', '\0',
                      static_cast<char>(AFormatAndFont), static_cast<char>(ALook)};
  };
  auto f64 = [](Double AValue) {
    AnsiString b(8, '\0');
    std::memcpy(b.data(), &AValue, 8);
    return b;
  };
  return
      record(0x0009, AnsiString("\x02\x00\x10\x00", 4)) + record(0x0042, AnsiString("\xE3\x04", 2)) +
      record(0x0031, AnsiString("\xC8\x00\x00\x00\x05", 5) + "Arial") +
      record(0x0031, AnsiString("\xF0\x00\x03\x00\x05", 5) + "Arial") + record(0x0045, AnsiString("\x0A\x00", 2)) +
      record(0x001E, AnsiString("\x07", 1) + "General") + record(0x001E, AnsiString("\x04", 1) + "0.00") +
      record(0x001E, AnsiString("\x0A", 1) + "dd.mm.yyyy") + record(0x0024, AnsiString("\x01\x01\x00\x19", 4)) +
      // "Привет" bold and red, centred, boxed above and below
      record(0x0004, pos(0, 0, 0x40, 0x62) + AnsiString("\x06\xCF\xF0\xE8\xE2\xE5\xF2", 7)) +
      record(0x0003, pos(1, 0, 0x01, 0x03) + f64(3.25)) + record(0x0002, pos(2, 0, 0, 0) + AnsiString("\x2A\x00", 2)) +
      record(0x0003, pos(3, 0, 0x02, 0) + f64(45359)) + record(0x0005, pos(4, 0, 0, 0x80) + AnsiString("\x01\x00", 2)) +
      record(0x0006, pos(5, 0, 0, 0) + f64(7.5) + AnsiString("\x00\x00", 2)) +
      record(0x001C, AnsiString("\x01\x00\x00\x00\x07\x00", 6) + "\xC7\xE0\xEC\xE5\xF2\xEA\xE0") + record(0x000A, "");
}

TEST(SheetXLS, ReadsExcel2Worksheets) {
  const AnsiString file = Excel2Sample();
  const auto record = XlsRecordOf;
  EXPECT_EQ(TsWorkbook::DetectFormat(file), sfExcel2);
  TTempDir dir;
  WriteFileBytes(dir.File("old.xls"), file);
  TsWorkbook book;
  book.ReadFromFile(dir.File("old.xls"));
  const TsWorksheet* s = book.GetFirstWorksheet();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "Привет");
  const TCell* a1 = s->FindCell(0, 0);
  const TsFont* font = s->ReadCellFont(*a1);
  EXPECT_EQ(font->FontName, "Arial");
  EXPECT_EQ(font->Size, 12);
  EXPECT_EQ(font->Style, TsFontStyles({fssBold, fssItalic}));
  EXPECT_EQ(font->Color, 0x0000FFu);
  EXPECT_EQ(a1->Format.HorAlignment, haCenter);
  EXPECT_EQ(a1->Format.Border, TsCellBorders({cbNorth, cbSouth}));
  EXPECT_EQ(s->ReadAsNumber(1, 0), 3.25);
  EXPECT_EQ(s->ReadAsUTF8Text(1, 0), "3.25");
  EXPECT_EQ(s->FindCell(1, 0)->Format.HorAlignment, haRight);
  EXPECT_EQ(s->ReadAsNumber(2, 0), 42);
  ASSERT_EQ(s->FindCell(3, 0)->ContentType, cctDateTime);
  EXPECT_EQ(s->FindCell(3, 0)->DateTimeValue, EncodeDate(2024, 3, 8));
  EXPECT_TRUE(s->FindCell(4, 0)->BoolValue);
  EXPECT_EQ(s->FindCell(4, 0)->Format.Background.Style, fsGray50);
  EXPECT_EQ(s->ReadAsNumber(5, 0), 7.5);
  EXPECT_EQ(s->ReadComment(1, 0), "Заметка");
  EXPECT_NEAR(s->GetColWidth(1), 25, 1e-3);
  // Excel 3 and 4 files begin alike: refused by name; a cut file is an error.
  for (const auto& [bytes, text] : std::vector<std::pair<AnsiString, const char*>>{
           {record(0x0409, AnsiString("\x00\x00\x10\x00", 4)), "Excel 3 and 4 (BIFF3, BIFF4)"},
           {file.substr(0, file.size() - 4), "ends without its EOF record"},
           {file.substr(0, file.size() - 9), "runs past the end"}}) {
    try {
      TsWorkbook back;
      back.ReadFromBytes(bytes, sfExcel2);
      ADD_FAILURE() << text;
    } catch (const RaisedException& e) {
      EXPECT_NE(e.Object()->Message().find(text), AnsiString::npos) << e.Object()->Message();
    }
  }
}

// Excel 2 worksheets we write: the first worksheet with its values, formats,
// sizes and comments, read back by us and by ssconvert.
void FillExcel2Sample(TsWorkbook& ABook, const AnsiString& AText) {
  TsWorksheet* s = ABook.AddWorksheet("Данные");
  s->WriteUTF8Text(0, 0, AText);
  s->WriteNumber(1, 0, 3.25);
  s->WriteNumber(1, 1, 1234.5, nfFixedTh, "#,##0.00");
  s->WriteNumber(2, 0, 42);
  s->WriteNumber(2, 1, -7);
  s->WriteNumber(2, 2, 70000);
  s->WriteDateTime(3, 0, EncodeDate(2023, 12, 31) + 0.5, "dd.mm.yyyy hh:mm");
  s->WriteBoolValue(4, 0, true);
  s->WriteErrorValue(4, 1, errDivideByZero);
  s->WriteFormula(5, 0, "SUM(A2:A3)");
  s->WriteNumber(5, 0, 45.25);
  s->GetCell(5, 0)->FormulaValue = "SUM(A2:A3)";
  s->WriteUTF8Text(5, 1, AText + "!");
  s->GetCell(5, 1)->FormulaValue = "A1&\"!\"";
  s->WriteFont(0, 0, "Arial", 12, {fssBold, fssItalic}, scRed);
  s->WriteFont(1, 0, "Courier New", 9, {fssUnderline}, scBlack);
  s->WriteHorAlignment(0, 0, haCenter);
  s->WriteBorders(1, 0, {cbNorth, cbSouth});
  s->WriteBackgroundColor(1, 1, 0x00FFFF);
  s->WriteColWidth(1, 25);
  s->WriteRowHeight(2, 2);
  s->WriteComment(1, 0, AText + "\nв две строки");
  ABook.AddWorksheet("Второй")->WriteUTF8Text(0, 0, "not written");
}

TEST(SheetXLS, WritesExcel2Worksheets) {
  TsWorkbook book;
  FillExcel2Sample(book, "Привет");
  const AnsiString bytes = book.WriteToBytes(sfExcel2);
  EXPECT_EQ(TsWorkbook::DetectFormat(bytes), sfExcel2);
  TsWorkbook back;
  back.ReadFromBytes(bytes, sfExcel2);
  ASSERT_EQ(back.GetWorksheetCount(), 1);  // the format holds one worksheet
  const TsWorksheet* s = back.GetFirstWorksheet();
  EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "Привет");
  EXPECT_EQ(s->ReadAsNumber(1, 0), 3.25);
  EXPECT_EQ(s->ReadAsUTF8Text(1, 1), "1,234.50");
  EXPECT_EQ(s->ReadAsNumber(2, 0), 42);
  EXPECT_EQ(s->ReadAsNumber(2, 1), -7);
  EXPECT_EQ(s->ReadAsNumber(2, 2), 70000);
  ASSERT_EQ(s->FindCell(3, 0)->ContentType, cctDateTime);
  EXPECT_DOUBLE_EQ(s->FindCell(3, 0)->DateTimeValue, EncodeDate(2023, 12, 31) + 0.5);
  EXPECT_TRUE(s->FindCell(4, 0)->BoolValue);
  EXPECT_EQ(s->FindCell(4, 1)->ErrorValue, errDivideByZero);
  EXPECT_EQ(s->FindCell(5, 0)->FormulaValue, "SUM(A2:A3)");
  EXPECT_EQ(s->ReadAsNumber(5, 0), 45.25);
  EXPECT_EQ(s->FindCell(5, 1)->FormulaValue, "A1&\"!\"");
  EXPECT_EQ(s->ReadAsUTF8Text(5, 1), "Привет!");
  const TsFont* font = s->ReadCellFont(*s->FindCell(0, 0));
  EXPECT_EQ(font->FontName, "Arial");
  EXPECT_EQ(font->Size, 12);
  EXPECT_EQ(font->Style, TsFontStyles({fssBold, fssItalic}));
  EXPECT_EQ(font->Color, scRed);
  font = s->ReadCellFont(*s->FindCell(1, 0));
  EXPECT_EQ(font->FontName, "Courier New");
  EXPECT_EQ(font->Style, TsFontStyles({fssUnderline}));
  EXPECT_EQ(s->FindCell(0, 0)->Format.HorAlignment, haCenter);
  EXPECT_EQ(s->FindCell(1, 0)->Format.Border, TsCellBorders({cbNorth, cbSouth}));
  EXPECT_EQ(s->FindCell(1, 1)->Format.Background.Style, fsGray50);  // the one shading of the format
  EXPECT_NEAR(s->GetColWidth(1), 25, 1e-2);
  EXPECT_NEAR(s->GetRowHeight(2), 2, 1e-2);
  EXPECT_EQ(s->ReadComment(1, 0), "Привет\nв две строки");
  // More than four fonts (the default one and three more): the further ones
  // become the default font; more
  // than 63 cell formats go through IXFE records.
  TsWorkbook many;
  TsWorksheet* m = many.AddWorksheet("M");
  for (LongWord i = 0; i < 80; ++i) {
    m->WriteNumber(i, 0, i);
    m->WriteFont(i, 0, "Arial", 8 + static_cast<Single>(i % 6), {}, scBlack);
    m->WriteHorAlignment(i, 0, i % 2 ? haLeft : haRight);
    m->WriteBorders(i, 0, i % 3 ? TsCellBorders({cbWest}) : TsCellBorders({cbEast}));
    m->WriteNumberFormat(i, 0, nfFixed, "0." + AnsiString(1 + i / 6, '0'));
  }
  TsWorkbook manyBack;
  manyBack.ReadFromBytes(many.WriteToBytes(sfExcel2), sfExcel2);
  for (LongWord i = 0; i < 80; ++i) {
    const TCell* c = manyBack.GetFirstWorksheet()->FindCell(i, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->NumberValue, i);
    EXPECT_EQ(c->Format.HorAlignment, i % 2 ? haLeft : haRight);
    EXPECT_EQ(c->Format.NumberFormatStr, "0." + AnsiString(1 + i / 6, '0'));
    EXPECT_EQ(manyBack.GetFirstWorksheet()->ReadCellFont(*c)->Size, i % 6 < 4 ? 8 + i % 6 : many.GetDefaultFont()->Size) << i;
  }
}

TEST_F(SheetSsconvert, ReadsOurExcel2Worksheets) {
  TsWorkbook book;
  // ssconvert reads Excel 2 texts in code page 1252 alone.
  FillExcel2Sample(book, "Größe");
  book.GetFirstWorksheet()->WriteComment(1, 0, "Note à deux\nlignes");
  book.WriteToFile(FDir.File("two.xls"), sfExcel2);
  SsconvertRun(FDir, FDir.File("two.xls"), FDir.File("two.csv"));
  EXPECT_EQ(ReadFileBytes(FDir.File("two.csv")),
            test_support::Lines({"Größe,,", "3.25,1234.5,", "42,-7,70000", "\"2023/12/31 12:00:00\",,", "TRUE,#DIV/0!,",
                                 "45.25,Größe!,"}));
  // Its XLSX of our file, read by us: the formats and sizes it saw.
  SsconvertRun(FDir, FDir.File("two.xls"), FDir.File("two.xlsx"));
  TsWorkbook back;
  back.ReadFromFile(FDir.File("two.xlsx"));
  const TsWorksheet* s = back.GetFirstWorksheet();
  EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "Größe");
  EXPECT_EQ(s->FindCell(5, 0)->FormulaValue, "SUM(A2:A3)");
  EXPECT_EQ(s->ReadAsUTF8Text(1, 1), "1,234.50");
  const TsFont* font = s->ReadCellFont(*s->FindCell(0, 0));
  EXPECT_EQ(font->FontName, "Arial");
  EXPECT_EQ(font->Size, 12);
  EXPECT_EQ(font->Style, TsFontStyles({fssBold, fssItalic}));
  EXPECT_EQ(font->Color, scRed);
  EXPECT_EQ(s->ReadCellFont(*s->FindCell(1, 0))->FontName, "Courier New");
  EXPECT_EQ(s->FindCell(0, 0)->Format.HorAlignment, haCenter);
  EXPECT_EQ(s->FindCell(1, 0)->Format.Border, TsCellBorders({cbNorth, cbSouth}));
  EXPECT_TRUE(s->FindCell(1, 1)->Format.UsedFormattingFields.Contains(uffBackground));
  // (Column widths are left out: ssconvert gives every column of an Excel 2
  // file its own width, whatever the file says.)
  EXPECT_EQ(s->ReadComment(1, 0), "Note à deux\nlignes");
}

// Damaged workbook streams (cut, bytes changed) of Excel 97-2003 with
// formulas, comments and hyperlinks, of Excel 5 and of Excel 2: read or
// refused with a text, never a crash.
TEST(SheetXLS, DamagedStreamsAreReadOrRefused) {
  TsWorkbook book;
  FillSample(book);
  FillXlsFormulas(book);
  const AnsiString biff8 = fpsheet_io::XlsWorkbookStream(book.WriteToBytes(sfExcel8));
  AnsiString biff5 = biff8;
  biff5[5] = 0x05;  // the same records taken for Excel 5 ones
  const AnsiString biff2 = Excel2Sample();
  // Ours, with formula tokens of Excel 2.
  TsWorkbook withFormulas;
  FillXlsFormulas(withFormulas, true);
  FillExcel2Sample(withFormulas, "Привет");
  const AnsiString ourBiff2 = withFormulas.WriteToBytes(sfExcel2);
  std::uint32_t seed = 4242;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  int refused = 0, total = 0;
  for (const auto& [good, format] : {std::pair{biff8, sfExcel8}, std::pair{biff5, sfExcel5}, std::pair{biff2, sfExcel2},
                                     std::pair{ourBiff2, sfExcel2}}) {
    std::vector<AnsiString> damaged;
    for (int i = 1; i <= 30; ++i) damaged.push_back(good.substr(0, good.size() * i / 31));
    for (int i = 0; i < 120; ++i) {
      AnsiString bad = good;
      for (int k = 0; k < 1 + i % 6; ++k) bad[next() % bad.size()] ^= static_cast<char>(1 + next() % 255);
      damaged.push_back(bad);
    }
    for (const AnsiString& data : damaged) {
      ++total;
      TsWorkbook back;
      try {
        back.ReadFromBytes(format == sfExcel2 ? data : fpsheet_io::XlsCompoundFile(data), format);
        for (Integer i = 0; i < back.GetWorksheetCount(); ++i) back.GetWorksheetByIndex(i)->ReadAsUTF8Text(0, 0);
      } catch (const RaisedException& e) {
        ++refused;
        EXPECT_FALSE(e.Object()->Message().empty());
      }
    }
  }
  EXPECT_EQ(total, 600);
  EXPECT_GT(refused, 50);
}

// Excel 5 files we write: read back by us, by xlrd and by ssconvert, the
// texts in the code page that holds them (here 1251).
TEST(SheetXLS, WritesExcel5Files) {
  TsWorkbook book;
  FillSample(book);
  const AnsiString bytes = book.WriteToBytes(sfExcel5);
  for (TsSpreadsheetFormat format : {sfExcel5, TsWorkbook::DetectFormat(bytes)}) {
    TsWorkbook back;
    back.ReadFromBytes(bytes, format);
    ASSERT_EQ(back.GetWorksheetCount(), 2);
    TsWorksheet* s = back.GetWorksheetByName("Данные");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "Имя");
    EXPECT_EQ(s->ReadAsUTF8Text(0, 1), "  пробелы по краям  ");
    EXPECT_EQ(s->ReadAsNumber(1, 0), 3.25);
    EXPECT_EQ(s->ReadAsUTF8Text(1, 1), "1,234.50");
    ASSERT_EQ(s->FindCell(3, 0)->ContentType, cctDateTime);
    EXPECT_DOUBLE_EQ(s->FindCell(3, 0)->DateTimeValue, EncodeDate(2023, 12, 31) + 0.5);
    EXPECT_EQ(s->FindCell(4, 0)->ContentType, cctBool);
    EXPECT_EQ(s->FindCell(6, 0)->ErrorValue, errArgError);
    const TsFont* font = s->ReadCellFont(*s->FindCell(0, 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FontName, "DejaVu Sans");
    EXPECT_EQ(font->Style, TsFontStyles({fssBold, fssItalic}));
    EXPECT_EQ(font->Color, 0x0000FFu);
    const TsCellFormat& b = s->FindCell(1, 0)->Format;
    EXPECT_EQ(b.Border, TsCellBorders({cbNorth, cbSouth}));
    EXPECT_EQ(b.BorderStyles[cbNorth].LineStyle, lsDouble);
    EXPECT_EQ(b.BorderStyles[cbNorth].Color, 0xFF0000u);
    EXPECT_EQ(s->ReadBackgroundColor(*s->FindCell(1, 1)), 0x00FFFFu);
    EXPECT_EQ(s->FindCell(0, 1)->Format.HorAlignment, haCenter);
    EXPECT_EQ(s->FindCell(0, 1)->Format.VertAlignment, vaTop);
    EXPECT_TRUE(s->FindCell(0, 1)->Format.UsedFormattingFields.Contains(uffWordWrap));
    EXPECT_EQ(s->FindCell(2, 0)->Format.TextRotation, rt90DegreeCounterClockwiseRotation);
    EXPECT_EQ(s->ReadComment(1, 0), "Заметка\nв две строки");
    EXPECT_NEAR(s->GetColWidth(1), 25, 1e-2);
    EXPECT_EQ(back.GetWorksheetByIndex(1)->ReadAsUTF8Text(0, 0), "x<y & \"z\"");
  }
  // A long comment goes on in further notes.
  TsWorkbook longNote;
  AnsiString text;
  for (int i = 0; i < 700; ++i) text += "абв" + std::to_string(i % 10);
  longNote.AddWorksheet("S")->WriteComment(2, 3, text);
  TsWorkbook back;
  back.ReadFromBytes(longNote.WriteToBytes(sfExcel5), sfExcel5);
  EXPECT_EQ(back.GetFirstWorksheet()->ReadComment(2, 3), text);
  TTempDir dir;
  book.WriteToFile(dir.File("five.xls"), sfExcel5, true);
  if (HavePythonModule("xlrd")) {
    const std::string script = dir.Write("check.py", R"(import sys, xlrd
wb = xlrd.open_workbook(sys.argv[1], formatting_info=True)
print(wb.biff_version, wb.codepage, wb.sheet_names())
s = wb.sheet_by_index(0)
print(s.cell_value(0, 0), repr(s.cell_value(0, 1)), s.cell_value(1, 0), s.cell_value(1, 1), s.cell_value(3, 0), s.cell_value(4, 0))
xf = wb.xf_list[s.cell_xf_index(0, 0)]
f = wb.font_list[xf.font_index]
print(f.name, f.height, f.bold, f.italic, wb.colour_map[f.colour_index])
xf = wb.xf_list[s.cell_xf_index(1, 1)]
print(wb.format_map[xf.format_key].format_str, wb.colour_map[xf.background.pattern_colour_index])
)");
    int status = 0;
    const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("five.xls")}, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, test_support::Lines({"70 1251 ['Данные', 'Второй']",  // xlrd's number of Excel 5/95
                                        "Имя '  пробелы по краям  ' 3.25 1234.5 45291.5 0",
                                        "DejaVu Sans 240 1 1 (255, 0, 0)", "#,##0.00 (255, 255, 0)"}));
  }
  if (HaveProgram("ssconvert")) {
    SsconvertRun(dir, dir.File("five.xls"), dir.File("five.csv"), "-S");
    EXPECT_EQ(ReadFileBytes(dir.File("five.csv.0")),
              test_support::Lines({"Имя,\"  пробелы по краям  \"", "3.25,1234.5", "-9.9999999999999995475E-08,",
                                   "\"2023/12/31 12:00:00\",", "FALSE,", "3.2499999,", "#N/A,", "https://example.org/путь?a=1&b=2,",
                                   "внутрь,"}));
  }
}

}  // namespace
