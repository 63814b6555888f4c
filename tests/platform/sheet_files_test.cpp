// Damaged, empty and misnamed spreadsheet files, for every reader: a clear
// error naming the file or the fault, never a crash, a hang or a workbook
// made up of a damaged file's bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/encoding.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/zip/zipmem.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

AnsiString SampleBytes(TsSpreadsheetFormat AFormat) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Лист");
  s->WriteUTF8Text(0, 0, "Имя");
  s->WriteNumber(1, 0, 0.125, nfPercentage, "0.0%");
  s->WriteDateTime(2, 0, EncodeDate(1900, 1, 1), "dd.mm.yyyy");
  s->WriteFormula(3, 0, "SUM(A2:A3)");
  s->WriteBoolValue(4, 1, true);
  return book.WriteToBytes(AFormat);
}

// The file name promises a format; the content is something else.
TEST(SheetFiles, MisnamedFilesAreRefusedNamingWhatTheyHold) {
  TTempDir dir;
  TZipMemoryWriter other;
  other.Add("readme.txt", "not a workbook");
  const AnsiString xlsx = SampleBytes(sfOOXML);
  struct TCase {
    const char* Name;
    AnsiString Data;
    const char* Error;  // empty: the file is read
  } cases[] = {
      {"empty.xlsx", "", "The file \"%s\" is empty: it holds no OOXML (sfOOXML) workbook"},
      {"empty.ods", "", "The file \"%s\" is empty: it holds no OpenDocument (sfOpenDocument) workbook"},
      {"empty.xls", "", "The file \"%s\" is empty: it holds no Excel 97-2003 (sfExcel8) workbook"},
      {"empty.xml", "", "The file \"%s\" is empty: it holds no Excel 2003 XML (sfExcelXML) workbook"},
      {"text.xlsx", "Имя;Сумма\nЧай;12,5\n", "The file \"%s\" is named as OOXML (sfOOXML) but holds text or unknown data"},
      {"text.XLS", "a,b\n1,2\n", "The file \"%s\" is named as Excel 97-2003 (sfExcel8) but holds text or unknown data"},
      {"page.xls", "<html><body><table><tr><td>1</td></tr></table></body></html>",
       "The file \"%s\" is named as Excel 97-2003 (sfExcel8) but holds HTML (sfHTML)"},
      {"picture.xlsx", AnsiString("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16),
       "The file \"%s\" is named as OOXML (sfOOXML) but holds text or unknown data"},
      {"ods.xlsx", SampleBytes(sfOpenDocument), "The file \"%s\" is named as OOXML (sfOOXML) but holds OpenDocument (sfOpenDocument)"},
      {"xlsx.ods", xlsx, "The file \"%s\" is named as OpenDocument (sfOpenDocument) but holds OOXML (sfOOXML)"},
      {"xls.xlsx", SampleBytes(sfExcel8), "The file \"%s\" is named as OOXML (sfOOXML) but holds Excel 97-2003 (sfExcel8)"},
      {"zip.xlsx", other.Finish(), "The file \"%s\" is no spreadsheet: The zip archive is neither an XLSX nor an ODS document"},
      {"note.xml", "<?xml version=\"1.0\"?><note>hi</note>",
       "The file \"%s\" is named as Excel 2003 XML (sfExcelXML) but holds text or unknown data"},
      // What the names promise, or names that promise nothing.
      {"good.xlsx", xlsx, ""},
      {"good.xlsm", xlsx, ""},
      {"excel2.xls", SampleBytes(sfExcel2), ""},
      {"excel5.xls", SampleBytes(sfExcel5), ""},
      {"download.bin", xlsx, ""},
      {"data.csv", "Имя;Сумма\n", ""},
      {"empty.csv", "", ""},
  };
  for (const TCase& c : cases) {
    const std::string file = dir.Write(c.Name, c.Data);
    TsWorkbook book;
    std::string error;
    try {
      book.ReadFromFile(file);
    } catch (const RaisedException& e) {
      EXPECT_TRUE(e.Object()->InheritsFrom(EFPSpreadsheet::StaticClass())) << c.Name;
      error = e.Object()->Message();
    }
    std::string expected = c.Error;
    if (const std::size_t at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, file);
    EXPECT_EQ(error, expected) << c.Name;
    if (expected.empty() && std::string(c.Name).find("good") == 0) {
      EXPECT_EQ(book.GetWorksheetByIndex(0)->ReadAsUTF8Text(1, 0), "12.5%");
    }
  }
}

// Every reader, given what is left of a good file of its own format (cut,
// bytes flipped, nothing at all) and the other formats' files: it reads a
// workbook or refuses with a message; the sanitizer build shows no fault.
TEST(SheetFiles, EveryReaderRefusesDamagedFilesClearly) {
  const TsSpreadsheetFormat formats[] = {sfOOXML, sfOpenDocument, sfExcel8, sfExcel5,          sfExcel2,
                                         sfExcelXML, sfCSV,       sfHTML,   sfWikiTable_Pipes, sfWikiTable_WikiMedia};
  std::vector<AnsiString> goods;
  for (TsSpreadsheetFormat f : formats) goods.push_back(SampleBytes(f));
  std::uint32_t seed = 56;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (std::size_t i = 0; i < std::size(formats); ++i) {
    const TsSpreadsheetFormat f = formats[i];
    std::vector<AnsiString> inputs = {"", AnsiString(1, '\0'), "\xD0\xCF\x11\xE0", "PK\x03\x04"};
    const AnsiString& good = goods[i];
    for (int k = 1; k < 24; ++k) inputs.push_back(good.substr(0, good.size() * k / 24));
    for (int k = 0; k < 24; ++k) {
      AnsiString bad = good;
      for (int n = 0; n < 1 + k % 5; ++n) bad[next() % bad.size()] ^= static_cast<char>(1 + next() % 255);
      inputs.push_back(bad);
    }
    for (const AnsiString& other : goods) inputs.push_back(other);
    int refused = 0;
    for (const AnsiString& data : inputs) {
      TsWorkbook book;
      try {
        book.ReadFromBytes(data, f);
        for (Integer w = 0; w < book.GetWorksheetCount(); ++w) {
          TsWorksheet* s = book.GetWorksheetByIndex(w);
          for (LongWord r = 0; r < 6; ++r)
            for (LongWord c = 0; c < 3; ++c) s->ReadAsUTF8Text(r, c);
        }
      } catch (const RaisedException& e) {
        ++refused;
        EXPECT_FALSE(e.Object()->Message().empty()) << TsWorkbook::FormatName(f);
      }
    }
    // The binary formats refuse most of what is not theirs.
    if (f == sfOOXML || f == sfOpenDocument || f == sfExcel8 || f == sfExcel5 || f == sfExcel2) {
      EXPECT_GT(refused, 20) << TsWorkbook::FormatName(f);
    }
  }
}

// A hyperlink over a range (as Excel saves one made on a selection): its
// first cell and the range's cells that hold something get it, the empty
// ones stay empty; a range over the whole worksheet reads at once (it once
// made 16 million cells).
TEST(SheetFiles, RangeHyperlinksLinkTheCellsThatHoldSomething) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Лист");
  s->WriteHyperlink(7, 0, "https://example.org/ссылка", "подсказка");
  s->WriteNumber(7, 2, 5);
  s->WriteUTF8Text(300, 1, "далеко");
  s->WriteUTF8Text(6, 1, "выше");
  auto expect = [](TsWorkbook& ABook, const std::string& AWhere) {
    TsWorksheet* b = ABook.GetWorksheetByIndex(0);
    EXPECT_EQ(b->ReadHyperlink(7, 0).Target, "https://example.org/ссылка") << AWhere;
    EXPECT_EQ(b->ReadHyperlink(7, 2).Target, "https://example.org/ссылка") << AWhere;
    EXPECT_EQ(b->ReadHyperlink(300, 1).Target, "https://example.org/ссылка") << AWhere;
    EXPECT_EQ(b->ReadAsNumber(7, 2), 5) << AWhere;
    EXPECT_FALSE(b->HasHyperlink(6, 1)) << AWhere;  // above the range
    EXPECT_EQ(b->GetCellCount(), 4u) << AWhere;     // no cell made for the empty ones
  };
  // XLS: the link record of A8 widened to A8:IV65536 in place.
  AnsiString xls = book.WriteToBytes(sfExcel8);
  const std::size_t at = xls.find(AnsiString("\x07\0\x07\0\0\0\0\0", 8));
  ASSERT_NE(at, AnsiString::npos);
  ASSERT_EQ(xls.compare(at - 4, 2, "\xB8\x01"), 0);
  xls.replace(at + 2, 2, "\xFF\xFF");
  xls.replace(at + 6, 2, AnsiString("\xFF\0", 2));
  TsWorkbook fromXls;
  fromXls.ReadFromBytes(xls, sfExcel8);
  expect(fromXls, "xls");
  // XLSX: its ref="A8" as ref="A8:XFD1048576".
  TZipMemoryReader zip(book.WriteToBytes(sfOOXML));
  TZipMemoryWriter wide;
  for (const AnsiString& name : zip.Names()) {
    AnsiString part = zip.Read(name);
    if (const std::size_t ref = part.find("<hyperlink ref=\"A8\""); ref != AnsiString::npos) part.insert(ref + 18, ":XFD1048576");
    wide.Add(name, part);
  }
  TsWorkbook fromXlsx;
  fromXlsx.ReadFromBytes(wide.Finish(), sfOOXML);
  expect(fromXlsx, "xlsx");
}

}  // namespace

namespace {

std::string Nested(const std::string& AOpen, int ALevels, const std::string& AInner) {
  std::string f;
  for (int i = 0; i < ALevels; ++i) f += AOpen;
  f += AInner;
  for (int i = 0; i < ALevels; ++i) f += ')';
  return f;
}

// Excel nests functions at most 64 levels deep (parentheses and signs are
// no level: Gnumeric calculates 4 000 parentheses and 5 000 signs); deeper
// functions, and parentheses past the parser's 256 levels, are refused with
// an error of the spreadsheet, whichever way they came (a script, an XLSX
// or ODS file read and saved as XLS), never by running out of stack.
TEST(SheetFormulas, NestingDeeperThanExcelsIsRefusedCleanly) {
  const std::string functions = "The formula's functions are nested more than 64 levels deep";
  const std::string parentheses = "The formula's parentheses are nested more than 256 levels deep";
  struct TCase {
    std::string Formula;
    std::string Refusal;  // the script's (and XLS writer's) error; empty: written
    std::string XlsRefusal = {};  // the XLS writers' when one refuses what the script wrote
  };
  const std::string signs(30000, '-');
  const TCase cases[] = {
      {Nested("(", 30000, "1"), parentheses},
      {Nested("SUM(", 64, "1"), ""},
      {Nested("SUM(", 65, "1"), functions},
      {Nested("(", 64, "A1+1"), ""},
      {Nested("(", 65, "A1+1"), ""},
      {Nested("(", 256, "1"), "", "it holds 259 bytes of tokens (the file holds 255)"},  // (Excel 2's 255)
      {Nested("(", 257, "1"), parentheses},
      {Nested("ABS((", 32, "1") + std::string(32, ')'), ""},  // 32 functions, 64 parentheses
      {Nested("(ABS(", 65, "1") + std::string(65, ')'), functions},
      {Nested("-(", 100, "-1"), ""},
      {signs + "1", "", "it holds 30003 bytes of tokens"},  // too long for a script; too many tokens for XLS
      {"--1", ""},
  };
  // A file holding the formula in C2 of its worksheet "Лист".
  auto fileWith = [](TsSpreadsheetFormat AFormat, const std::string& AFormula) {
    TsWorkbook book;
    book.AddWorksheet("Лист")->WriteFormula(1, 2, "1+0");
    TZipMemoryReader zip(book.WriteToBytes(AFormat));
    TZipMemoryWriter out;
    for (const AnsiString& name : zip.Names()) {
      AnsiString data = zip.Read(name);
      const std::string from = AFormat == sfOOXML ? "<f>1+0</f>" : "of:=1+0";
      std::string to = AFormula;
      for (std::size_t at = 0; AFormat == sfOpenDocument && (at = to.find("A1", at)) != std::string::npos; at += 5)
        to.replace(at, 2, "[.A1]");
      if (const std::size_t at = data.find(from); at != std::string::npos)
        data.replace(at, from.size(), AFormat == sfOOXML ? "<f>" + to + "</f>" : "of:=" + to);
      out.Add(name, data, name == "mimetype");
    }
    return out.Finish();
  };
  const std::string prefix = "Worksheet \"Лист\", cell C2: ";
  for (const TCase& c : cases) {
    const std::string what = c.Formula.substr(0, 12) + "... (" + std::to_string(c.Formula.size()) + ")";
    // A script's formula too deep (or too long) is refused at once.
    TsWorkbook book;
    TsWorksheet* s = book.AddWorksheet("Лист");
    bool written = true;
    try {
      s->WriteFormula(1, 2, c.Formula);
    } catch (const RaisedException& e) {
      written = false;
      const std::string message = e.Object()->Message();
      EXPECT_EQ(message.substr(0, prefix.size()), prefix) << what;
      if (c.Formula.size() >= 8192) {
        EXPECT_NE(message.find("characters (the files hold 8192)"), std::string::npos) << message;
      } else {
        EXPECT_EQ(message, prefix + c.Refusal) << what;
      }
      EXPECT_EQ(s->FindCell(1, 2), nullptr);
    }
    EXPECT_EQ(written, c.Refusal.empty() && c.Formula.size() < 8192) << what;
    // Straight to XLS, and through the files that keep any formula text.
    for (TsSpreadsheetFormat via : {sfExcel8, sfOOXML, sfOpenDocument}) {
      if (via == sfExcel8 && !written) continue;
      TsWorkbook source;
      if (via != sfExcel8) source.ReadFromBytes(fileWith(via, c.Formula), via);
      TsWorkbook& from = via == sfExcel8 ? book : source;
      ASSERT_EQ(from.GetWorksheetByIndex(0)->FindCell(1, 2)->FormulaValue, c.Formula);
      for (TsSpreadsheetFormat to : {sfExcel8, sfExcel5, sfExcel2}) {
        const std::string where = what + " via " + TsWorkbook::FormatName(via) + " to " + TsWorkbook::FormatName(to);
        try {
          const AnsiString bytes = from.WriteToBytes(to);
          EXPECT_TRUE(c.Refusal.empty()) << where;
          TsWorkbook back;
          back.ReadFromBytes(bytes, to);
          EXPECT_EQ(back.GetWorksheetByIndex(0)->FindCell(1, 2)->FormulaValue, c.Formula) << where;
        } catch (const RaisedException& e) {
          const std::string message = e.Object()->Message();
          if (!c.Refusal.empty()) {
            EXPECT_EQ(message, prefix + c.Refusal) << where;
          } else {
            ASSERT_FALSE(c.XlsRefusal.empty()) << where << ": " << message;
            EXPECT_NE(message.find(c.XlsRefusal), std::string::npos) << where << ": " << message;
          }
        }
      }
    }
  }
}

}  // namespace

namespace {

// CSV files saved by Russian spreadsheet programs: Windows-1251 (found when
// the text is no UTF-8, or named), ";" between fields, decimal commas and
// groups of digits apart by (no-break) spaces; UTF-16 with its mark.
TEST(SheetCSV, RussianFilesReadAsTheirProgramsMeantThem) {
  const std::string russian = "Наименование;Сумма;Доля;Дата\r\nЯблоки;1 234,50;12,5%;31.12.2023\r\n"
                              "Груши;-0,75;\"1,5\";1,2,3\r\n";
  std::unique_ptr<TEncoding> cp1251(TEncoding::GetEncoding(1251));
  std::unique_ptr<TEncoding> cp866(TEncoding::GetEncoding(866));
  std::unique_ptr<TEncoding> utf16(TEncoding::GetEncoding(1200));
  struct TCase {
    const char* Title;
    AnsiString Bytes;
    AnsiString Encoding;
  } cases[] = {
      {"utf-8", russian, ""},
      {"utf-8 with its mark", "\xEF\xBB\xBF" + russian, ""},
      {"windows-1251 found", cp1251->GetBytes(russian), ""},
      {"cp866 named", cp866->GetBytes(russian), "cp866"},
      {"utf-16 with its mark", "\xFF\xFE" + utf16->GetBytes(russian), ""},
  };
  for (const TCase& c : cases) {
    TsWorkbook book;
    book.CSVEncoding = c.Encoding;
    book.ReadFromBytes(c.Bytes, sfCSV);
    TsWorksheet* s = book.GetWorksheetByIndex(0);
    EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "Наименование") << c.Title;
    EXPECT_EQ(s->ReadAsUTF8Text(1, 0), "Яблоки") << c.Title;
    ASSERT_EQ(s->FindCell(1, 1)->ContentType, cctNumber) << c.Title;
    EXPECT_EQ(s->ReadAsNumber(1, 1), 1234.5) << c.Title;
    EXPECT_EQ(s->ReadAsNumber(1, 2), 0.125) << c.Title;
    EXPECT_EQ(s->ReadAsUTF8Text(1, 2), "12.5%") << c.Title;  // the decimals written
    TDateTime date = 0;
    EXPECT_TRUE(s->ReadAsDateTime(1, 3, date)) << c.Title;
    EXPECT_EQ(date, EncodeDate(2023, 12, 31)) << c.Title;
    EXPECT_EQ(s->ReadAsNumber(2, 1), -0.75) << c.Title;
    EXPECT_EQ(s->ReadAsNumber(2, 2), 1.5) << c.Title;  // quoted: the same number
    EXPECT_EQ(s->ReadAsUTF8Text(2, 3), "1,2,3") << c.Title;
  }
  // A point as the separator: commas are texts.
  TsWorkbook points;
  points.CSVDecimalSeparator = '.';
  points.ReadFromBytes("a;12,5;12.5\n", sfCSV);
  EXPECT_EQ(points.GetWorksheetByIndex(0)->FindCell(0, 1)->ContentType, cctUTF8String);
  EXPECT_EQ(points.GetWorksheetByIndex(0)->ReadAsNumber(0, 2), 12.5);
  // Percents keep the decimals their text shows, with either separator.
  TsWorkbook percents;
  percents.ReadFromBytes("50%;12,50%;0,125%;-1 234,5%;12.5%;7.%\n", sfCSV);
  const char* shown[] = {"50%", "12.50%", "0.125%", "-1234.5%", "12.5%", "7%"};
  for (LongWord c = 0; c < std::size(shown); ++c)
    EXPECT_EQ(percents.GetWorksheetByIndex(0)->ReadAsUTF8Text(0, c), shown[c]) << c;
  // Not numbers: groups of other sizes, two commas, a comma at the end.
  TsWorkbook odd;
  odd.ReadFromBytes("1 23,5;1,5,;12,;1 2345\n", sfCSV);
  for (LongWord c = 0; c < 4; ++c) EXPECT_EQ(odd.GetWorksheetByIndex(0)->FindCell(0, c)->ContentType, cctUTF8String) << c;
}

// Written for them: Windows-1251 with decimal commas, as Python's csv reads it.
TEST(SheetCSV, WrittenInTheirCodePage) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Лист");
  s->WriteUTF8Text(0, 0, "Яблоки");
  s->WriteNumber(0, 1, 1234.5);
  book.CSVEncoding = "windows-1251";
  book.CSVDecimalSeparator = ',';
  const AnsiString bytes = book.WriteToBytes(sfCSV);
  std::unique_ptr<TEncoding> cp1251(TEncoding::GetEncoding(1251));
  EXPECT_EQ(bytes, cp1251->GetBytes("Яблоки;1234,5\r\n"));
  TsWorkbook back;
  back.CSVEncoding = "windows-1251";
  back.ReadFromBytes(bytes, sfCSV);
  EXPECT_EQ(back.GetWorksheetByIndex(0)->ReadAsUTF8Text(0, 0), "Яблоки");
  EXPECT_EQ(back.GetWorksheetByIndex(0)->ReadAsNumber(0, 1), 1234.5);
}

// Quotes only hold delimiters and line ends: a quoted field reads as the
// same field unquoted, as Gnumeric and Excel read CSV (so Gnumeric's
// quoted dates with a clock time, and every field of Python's csv module
// with QUOTE_ALL or QUOTE_NONNUMERIC, read as their values).  The values
// are Gnumeric's ("ssconvert t.csv t.xlsx", read by openpyxl), but for a
// field beginning with "=": Gnumeric makes it a formula, here it stays a
// text (a CSV file never brings a formula in), and ="00123" (Excel's form
// of a text) is the text in it, the value of Gnumeric's formula.
TEST(SheetCSV, QuotedAndUnquotedFieldsReadAlikeAsGnumericReadsThem) {
  const Double day = 45366;  // 2024-03-15
  struct TCase {
    const char* Field;
    TCellContentType Kind;
    Double Number;      // a number's or date's value, 1 for TRUE, an error's code
    const char* Text;   // a text's
  } cases[] = {
      {"00123", cctNumber, 123, ""},
      {"1.5", cctNumber, 1.5, ""},
      {"-1.25e3", cctNumber, -1250, ""},
      {"+5", cctNumber, 5, ""},
      {"50%", cctNumber, 0.5, ""},
      {"TRUE", cctBool, 1, ""},
      {"false", cctBool, 0, ""},
      {"True", cctBool, 1, ""},  // Python's
      {"2024/03/15", cctNumber, day, ""},
      {"2024/03/15 10:00:00", cctNumber, day + 10.0 / 24, ""},
      {"2024-03-15", cctNumber, day, ""},
      {"2024-03-15 10:00:00.250000", cctNumber, day + 36000.25 / 86400, ""},
      {"12:00:00", cctNumber, 0.5, ""},
      {"36:00:00", cctNumber, 1.5, ""},
      {"#DIV/0!", cctError, errDivideByZero, ""},
      {"#N/A", cctError, errArgError, ""},
      {"#FORMULA?", cctUTF8String, 0, "#FORMULA?"},  // no error of the files
      {" 12", cctNumber, 12, ""},
      {"12 ", cctNumber, 12, ""},
      {"abc", cctUTF8String, 0, "abc"},
      {"a,b", cctUTF8String, 0, "a,b"},
      {"=1+1", cctUTF8String, 0, "=1+1"},
      {"=HYPERLINK(\"http://x\")", cctUTF8String, 0, "=HYPERLINK(\"http://x\")"},
      {"=SUM(A1:A2)", cctUTF8String, 0, "=SUM(A1:A2)"},
      {"=\"00123\"", cctUTF8String, 0, "00123"},
      {"=\"a\"\"b\"", cctUTF8String, 0, "a\"b"},
      {"=\"a\"b\"", cctUTF8String, 0, "=\"a\"b\""},  // no text in Excel's form: as it is
  };
  AnsiString csv;
  for (const TCase& c : cases) {
    AnsiString quoted = "\"";
    for (const char* p = c.Field; *p; ++p) quoted += *p == '"' ? AnsiString("\"\"") : AnsiString(1, *p);
    quoted += '"';
    const bool plain = std::string_view(c.Field).find_first_of(",\"") == std::string_view::npos;
    csv += (plain ? AnsiString(c.Field) : quoted) + "," + quoted + "\r\n";
  }
  TsWorkbook book;
  book.CSVDelimiter = ',';
  book.ReadFromBytes(csv, sfCSV);
  const TsWorksheet* s = book.GetWorksheetByIndex(0);
  for (LongWord row = 0; row < std::size(cases); ++row) {
    const TCase& c = cases[row];
    for (LongWord col = 0; col < 2; ++col) {
      SCOPED_TRACE(std::string(c.Field) + (col ? " quoted" : " unquoted"));
      const TCell* cell = s->FindCell(row, col);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->ContentType, c.Kind);
      EXPECT_FALSE(cell->HasFormula());
      if (c.Kind == cctNumber) {
        EXPECT_NEAR(cell->NumberValue, c.Number, 1e-9);
      } else if (c.Kind == cctBool) {
        EXPECT_EQ(cell->BoolValue, c.Number != 0);
      } else if (c.Kind == cctError) {
        EXPECT_EQ(cell->ErrorValue, static_cast<TsErrorValue>(c.Number));
      } else {
        EXPECT_EQ(cell->UTF8StringValue.Str(), c.Text);
      }
    }
  }
}

// A text cell is written as it is (quoted only where it holds the
// delimiter, a quote or a line end), as Gnumeric's CSV has it, so other
// programs read the text itself; read back, a text that reads as a value
// is that value, as in Gnumeric and Excel: CSV holds no types.  A text
// beginning with "=" stays a text.
TEST(SheetCSV, TextsAreWrittenAsTheyAre) {
  struct TCase {
    const char* Text;
    const char* Field;  // as written with ";" between fields
    bool StaysText;     // read back
  } cases[] = {
      {"abc", "abc", true},
      {"00123", "00123", false},
      {"1.5", "1.5", false},
      {"1,5", "1,5", false},  // a decimal comma where ";" holds fields apart
      {"-7", "-7", false},
      {"1e5", "1e5", false},
      {"50%", "50%", false},
      {"TRUE", "TRUE", false},
      {"2024/03/15", "2024/03/15", false},
      {"31.12.2023", "31.12.2023", false},
      {"12:00:00", "12:00:00", false},
      {"#N/A", "#N/A", false},
      {"=1+1", "=1+1", true},
      {"a\"b", "\"a\"\"b\"", true},
      {"a;b", "\"a;b\"", true},
      {"-", "-", true},
      {"12 apples", "12 apples", true},
      {"Иван", "Иван", true},
  };
  TsWorkbook book;
  book.CSVDelimiter = ';';
  book.CSVDecimalSeparator = ',';
  TsWorksheet* s = book.AddWorksheet("S");
  for (LongWord row = 0; row < std::size(cases); ++row) s->WriteUTF8Text(row, 0, cases[row].Text);
  const AnsiString csv = book.WriteToBytes(sfCSV);
  std::istringstream lines(csv);
  std::string line;
  for (const TCase& c : cases) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, std::string(c.Field) + "\r") << c.Text;
  }
  TsWorkbook back;
  back.CSVDelimiter = ';';
  back.CSVDecimalSeparator = ',';
  back.ReadFromBytes(csv, sfCSV);
  for (LongWord row = 0; row < std::size(cases); ++row) {
    const TCell* cell = back.GetWorksheetByIndex(0)->FindCell(row, 0);
    ASSERT_NE(cell, nullptr) << cases[row].Text;
    EXPECT_EQ(cell->ContentType == cctUTF8String, cases[row].StaysText) << cases[row].Text;
    if (cases[row].StaysText) {
      EXPECT_EQ(cell->UTF8StringValue.Str(), cases[row].Text);
    }
  }
}

// A number and a formula of the same value and format are written the
// same: as their value (as Gnumeric's CSV has it).
TEST(SheetCSV, NumbersAndFormulasOfOneFormatWrittenAlike) {
  struct TCase {
    double Value;
    TsNumberFormat Format;
    const char* FormatText;
  };
  const TCase cases[] = {
      {45000, nfShortDate, ""},       {58, nfShortDate, ""},      {60, nfShortDate, ""},
      {45000.75, nfShortDateTime, ""}, {0.25, nfShortTime, ""},    {45000.5, nfCustom, "hh:mm"},
      {2.5, nfFixed, "0.00"},          {0.25, nfPercentage, "0%"}, {1.0 / 3, nfGeneral, ""},
  };
  // Their values, not what they show (see EveryFormatWritesItsValueAsGnumericDoes).
  const char* const written[] = {"2023/03/15", "1900/02/27", "60", "2023/03/15 18:00:00", "06:00:00",
                                 "2023/03/15 12:00:00", "2.5", "0.25"};
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("S");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const LongWord r = LongWord(i);
    s->WriteNumber(r, 0, cases[i].Value);
    s->WriteFormula(r, 1, "A" + std::to_string(i + 1) + "+0");
    for (LongWord c : {0u, 1u}) s->WriteNumberFormat(r, c, cases[i].Format, cases[i].FormatText);
  }
  book.CalcFormulas();
  std::istringstream csv(book.WriteToBytes(sfCSV));
  std::size_t i = 0;
  for (std::string line; std::getline(csv, line) && i < std::size(cases); ++i) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t semi = line.find(';');
    ASSERT_NE(semi, std::string::npos) << line;
    EXPECT_EQ(line.substr(0, semi), line.substr(semi + 1)) << i;
    if (i < std::size(written)) {
      EXPECT_EQ(line.substr(0, semi), written[i]) << i;
    }
  }
  EXPECT_EQ(i, std::size(cases));
}

// CSV holds each cell's value, never its format's look, as Gnumeric's CSV
// does (sheet/csvvalues.ssconvert.csv, by "ssconvert c.xlsx c.csv" of an
// openpyxl XLSX of the table): a number in every number format as its
// value; a date "2023/03/15", with its clock time when it has one; in a
// format of a clock time alone a value under a day as the time, another as
// the date and time; in a format of elapsed time the count of hours
// ("36:00:00"); the serial 60, which is no day, as the number.  Read back,
// each is the value again, and the cells of formulas write the same.
TEST(SheetCSV, EveryFormatWritesItsValueAsGnumericDoes) {
  const char* const formats[] = {"dd.mm.yyyy", "yyyy-mm-dd hh:mm", "hh:mm", "h:mm AM/PM", "mm:ss", "[h]:mm",
                                 "[h]:mm:ss", "[mm]:ss", "dd/mm/yy hh:mm:ss.000", "mmm yyyy", "d mmmm", "hh:mm:ss.0",
                                 "General", "0.00", "#,##0", "0%", "0.00E+00", "# ?/?", "\"$\"#,##0.00",
                                 "0.00;[Red](0.00)", "0;-0;\"zero\";\"T:\"@", "@", "0.0\" руб.\"",
                                 "#,##0.00 [$€-407]"};
  const Double values[] = {45000, 45000.75, 0.5,  1.75,        58,        60,         61,         0, 0.123456789,
                           -0.25, 1.5,      45000.999999,  2958465.5, 1.0 / 86400 / 3, -1234.5678, 1e-7};
  std::ifstream in(std::string(TestDir()) + "/platform/sheet/csvvalues.ssconvert.csv", std::ios::binary);
  std::vector<std::vector<std::string>> theirs;
  for (std::string line; std::getline(in, line);) {
    theirs.emplace_back();
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, ',');)
      theirs.back().push_back(f.size() > 1 && f[0] == '"' ? f.substr(1, f.size() - 2) : f);
  }
  ASSERT_EQ(theirs.size(), std::size(formats));
  TsWorkbook book;
  book.CSVDelimiter = ',';
  TsWorksheet* s = book.AddWorksheet("Значения");
  const LongWord cols = LongWord(std::size(values));
  for (std::size_t r = 0; r < std::size(formats); ++r)
    for (LongWord c = 0; c < cols; ++c) {
      s->WriteNumber(LongWord(r), c, values[c], nfCustom, formats[r]);
      // The same value from a formula, in the columns after.
      s->WriteFormula(LongWord(r), cols + c, fpsheet_io::NumberText(values[c]) + "+0");
      s->WriteNumberFormat(LongWord(r), cols + c, nfCustom, formats[r]);
    }
  book.CalcFormulas();
  const AnsiString csv = book.WriteToBytes(sfCSV);
  std::istringstream lines(csv);
  std::size_t r = 0;
  for (std::string line; std::getline(lines, line) && r < std::size(formats); ++r) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> ours;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, ',');) ours.push_back(f);
    ASSERT_EQ(ours.size(), 2 * std::size_t(cols)) << line;
    ASSERT_EQ(theirs[r].size(), std::size_t(cols)) << formats[r];
    for (LongWord c = 0; c < cols; ++c) {
      const std::string where = std::string(formats[r]) + " of " + std::to_string(values[c]);
      EXPECT_EQ(ours[cols + c], ours[c]) << where << ": the formula's";
      const bool number = r >= 12;  // (the number formats' rows)
      if (number) {
        EXPECT_EQ(std::stod(ours[c]), std::stod(theirs[r][c])) << where;
      } else if (values[c] == 60 && IsElapsedFormat(formats[r])) {
        EXPECT_EQ(ours[c], "1440:00:00") << where;  // (Gnumeric: "60", as for the dates)
      } else if (values[c] == -1234.5678 && !IsElapsedFormat(formats[r])) {
        // (Gnumeric keeps the second that the milliseconds of a time of a
        // negative serial borrow: "1896/08/13 10:22:23.080".)
        EXPECT_EQ(ours[c], "1896/08/13 10:22:22.080") << where;
      } else {
        EXPECT_EQ(ours[c], theirs[r][c]) << where;
      }
    }
  }
  EXPECT_EQ(r, std::size(formats));
  // Read back: the values again, the dates and times as such, which
  // write the same CSV (a whole day from a format of a clock time alone,
  // "2023/03/15 00:00:00", reads as a date and time and writes as the day).
  TsWorkbook back;
  back.CSVDelimiter = ',';
  back.ReadFromBytes(csv, sfCSV);
  auto days = [](std::string AText) {
    for (std::size_t at; (at = AText.find(" 00:00:00,")) != std::string::npos;) AText.erase(at, 9);
    return AText;
  };
  EXPECT_EQ(days(back.WriteToBytes(sfCSV)), days(csv));
  const TsWorksheet* b = back.GetFirstWorksheet();
  TDateTime date = 0;
  EXPECT_TRUE(b->ReadAsDateTime(0, 1, date));  // "2023/03/15 18:00:00"
  EXPECT_EQ(date, EncodeDate(2023, 3, 15) + 0.75);
  EXPECT_EQ(b->ReadAsNumber(2, 2), 0.5);  // "12:00:00", hh:mm
  EXPECT_EQ(b->ReadAsNumber(5, 10), 1.5);  // "36:00:00", [h]:mm
  EXPECT_EQ(b->ReadAsNumber(5, 9), -0.25);  // "-6:00:00"
  EXPECT_EQ(b->ReadAsNumber(13, 14), -1234.5678);  // General
  EXPECT_EQ(b->FindCell(13, 14)->ContentType, cctNumber);
  // Beyond the dates and the counts of hours: the number.
  TsWorkbook far;
  TsWorksheet* f = far.AddWorksheet("Далеко");
  f->WriteNumber(0, 0, 1e300, nfCustom, "[h]:mm");
  f->WriteNumber(0, 1, 3e6, nfCustom, "dd.mm.yyyy");
  f->WriteNumber(0, 2, -1e300, nfCustom, "hh:mm");
  EXPECT_EQ(far.WriteToBytes(sfCSV), "1E+300;3000000;-1E+300\r\n");
}

// Numbers as Gnumeric's CSV writes them (ssconvert of the same cells):
// plainly from 1E-4 up to below 1E21, else with a signed exponent of two
// digits at least; with every digit the value needs to read back (where
// Gnumeric writes 16 digits, 0.3 for 0.1+0.2, the value would change).
TEST(SheetCSV, NumbersAsGnumericWritesThem) {
  const struct {
    Double Value;
    const char* Written;
  } cases[] = {
      {1e10, "10000000000"},
      {1e15, "1000000000000000"},
      {1.5e17, "150000000000000000"},
      {1e20, "100000000000000000000"},
      {-1e20, "-100000000000000000000"},
      {1.23456789e20, "123456789000000000000"},
      {1e21, "1E+21"},
      {1e100, "1E+100"},
      {1e-4, "0.0001"},
      {1e-5, "1E-05"},
      {-1e-5, "-1E-05"},
      {2.5e-5, "2.5E-05"},
      {1.23456789e-5, "1.23456789E-05"},
      {1e-10, "1E-10"},
      {1.5e-100, "1.5E-100"},
      {0.000123456789012, "0.000123456789012"},
      {123456789012345.6, "123456789012345.6"},
      {1234567.891, "1234567.891"},
      {0.1234567890123456, "0.1234567890123456"},
      {0, "0"},
      {0.30000000000000004, "0.30000000000000004"},           // (Gnumeric: 0.3)
      {1.7976931348623157e308, "1.7976931348623157E+308"},  // (Gnumeric: 1.797693134862316E+308)
  };
  TsWorkbook book;
  book.CSVDelimiter = ';';
  TsWorksheet* s = book.AddWorksheet("N");
  std::string expected;
  for (std::size_t r = 0; r < std::size(cases); ++r) {
    s->WriteNumber(LongWord(r), 0, cases[r].Value);
    expected += std::string(cases[r].Written) + "\r\n";
  }
  const AnsiString csv = book.WriteToBytes(sfCSV);
  EXPECT_EQ(csv, expected);
  TsWorkbook back;
  back.CSVDelimiter = ';';
  back.ReadFromBytes(csv, sfCSV);
  for (std::size_t r = 0; r < std::size(cases); ++r)
    EXPECT_EQ(back.GetFirstWorksheet()->ReadAsNumber(LongWord(r), 0), cases[r].Value) << cases[r].Written;
}

}  // namespace

namespace {

// A workbook source loads formulas with boReadFormulas; without it the
// cells keep the values the file stored for them, in every format that
// stores both.
TEST(SheetSource, WithoutReadFormulasFormulasLoadAsTheirValues) {
  TTempDir dir;
  for (const char* ext : {"xlsx", "ods", "xls"}) {
    SCOPED_TRACE(ext);
    const std::string path = dir.Path() + "/f." + ext;
    {
      TsWorkbook book;
      TsWorksheet* s = book.AddWorksheet("Лист");
      s->WriteNumber(0, 0, 2);
      TCell* cell = s->GetCell(0, 1);  // a formula with its stored value, as files hold them
      cell->ContentType = cctNumber;
      cell->NumberValue = 6;
      cell->FormulaValue = "A1*3";
      s->WriteFormula(0, 2, "A1+1");  // no stored value
      book.WriteToFile(path, true);
    }
    TsWorkbookSource source(nullptr);
    EXPECT_TRUE(source.Options.Contains(boReadFormulas));
    source.Options.Exclude(boReadFormulas);
    auto formula = [&source](LongWord ACol) {
      const TCell* cell = source.Worksheet()->FindCell(0, ACol);
      return cell ? cell->FormulaValue.Str() : AnsiString("-");
    };
    source.LoadFromSpreadsheetFile(path);
    EXPECT_EQ(formula(1), "");
    EXPECT_EQ(source.Worksheet()->ReadAsUTF8Text(0, 1), "6");
    EXPECT_EQ(formula(2), "");
    source.Options.Include(boReadFormulas);
    source.LoadFromSpreadsheetFile(path);
    EXPECT_EQ(formula(1), "A1*3");
    EXPECT_EQ(source.Worksheet()->ReadAsUTF8Text(0, 1), "6");
    EXPECT_EQ(formula(2), "A1+1");
  }
}

// The worksheets' zoom reaches a file a workbook source saves only with
// boWriteZoomFactor.
TEST(SheetSource, ZoomIsWrittenWithWriteZoomFactor) {
  TTempDir dir;
  TsWorkbookSource source(nullptr);
  source.CreateNewWorkbook();
  source.Worksheet()->ZoomFactor = 1.5;
  for (const bool write : {false, true}) {
    if (write) source.Options.Include(boWriteZoomFactor);
    const std::string path = dir.Path() + (write ? "/z1.xlsx" : "/z0.xlsx");
    source.SaveToSpreadsheetFile(path);
    TsWorkbook back;
    back.ReadFromFile(path);
    EXPECT_DOUBLE_EQ(back.GetFirstWorksheet()->ZoomFactor, write ? 1.5 : 1.0);
  }
}

}  // namespace

namespace {

// Rows and columns a file hides stay hidden: read into the worksheet,
// moved with the rows and columns around them, and written back, as
// openpyxl reads them.
TEST(SheetFiles, HiddenRowsAndColumnsStayHidden) {
  TTempDir dir;
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Лист");
  s->WriteUTF8Text(0, 0, "видно");
  s->WriteUTF8Text(2, 0, "скрыто");
  s->HideRow(2);
  s->HideRow(5);  // hidden without cells
  s->HideCol(1);
  s->WriteColWidth(3, 20);
  s->HideCol(3);
  s->WriteRowHeight(2, 3);
  for (const char* ext : {"ods", "xlsx", "xls"}) {
    SCOPED_TRACE(ext);
    book.WriteToFile(dir.Path() + "/h." + ext, true);
    TsWorkbook back;
    back.ReadFromFile(dir.Path() + "/h." + ext);
    TsWorksheet* b = back.GetFirstWorksheet();
    EXPECT_EQ(b->HiddenRows(), (std::set<LongWord>{2, 5}));
    EXPECT_EQ(b->HiddenCols(), (std::set<LongWord>{1, 3}));
    EXPECT_FLOAT_EQ(b->GetColWidth(3), 20);
    EXPECT_EQ(b->ReadAsUTF8Text(2, 0), "скрыто");
    b->InsertRow(0);
    b->DeleteCol(0);
    EXPECT_EQ(b->HiddenRows(), (std::set<LongWord>{3, 6}));
    EXPECT_EQ(b->HiddenCols(), (std::set<LongWord>{0, 2}));
  }
  const std::string path = dir.Path() + "/h.xlsx";

  if (!HavePythonModule("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
  const std::string script = dir.Write("check.py", R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print([r for r in range(1, 8) if ws.row_dimensions[r].hidden], [c for c in 'ABCDE' if ws.column_dimensions[c].hidden],
      ws['A3'].value)
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, path}, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "[3, 6] ['B', 'D'] скрыто\n");

  if (!HavePythonModule("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  const std::string xlrd = dir.Write("check_xls.py", R"(import sys, xlrd
ws = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)
print(sorted(r for r, i in ws.rowinfo_map.items() if i.hidden), sorted(c for c, i in ws.colinfo_map.items() if i.hidden))
)");
  const std::string xls = RunProgram({"/usr/bin/python3", xlrd, dir.Path() + "/h.xls"}, &status);
  ASSERT_EQ(status, 0) << xls;
  EXPECT_EQ(xls, "[2, 5] [1, 3]\n");
}

}  // namespace
