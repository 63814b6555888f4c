// Everyday formulas through XLSX, ODS and XLS: each file's formulas read
// back as written, Gnumeric calculates the same values from each (the
// values below are Gnumeric's, checked by hand), openpyxl reads the XLSX
// formulas, and Gnumeric's XLSX of our XLS file holds them too (so it read
// our tokens as we meant them).  Formulas a file cannot hold refuse the
// writing; XLS files of other programs' kinds (shared formulas, arrays'
// formulas, defined names, add-in functions) read as their formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/rtl/dateutils.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/sheet/xlsformula.h"
#include "platform/zip/zipmem.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

struct TFormulaCase {
  const char* Formula;
  const char* Calculated;  // as ssconvert's CSV shows it
};

// Data: A1:A10 10..100, B1:B10 "яблоки"/"груши" by turns, C1:C10 dates
// from 2024-01-03 every three days, D1:D10 -4.5..4.5, E1 a text; row 12
// three numbers; "Итоги"!A1 21.  The formulas go to H21 on.
const TFormulaCase kEveryday[] = {
    {"SUM(A1:A10)", "550"},
    {"AVERAGE(A1:A10)", "55"},
    {"MIN(D1:D10)", "-4.5"},
    {"MAX(D1:D10)", "4.5"},
    {"COUNT(A1:A10)", "10"},
    {"COUNTA(B1:B10)", "10"},
    {"COUNTBLANK(F1:F10)", "10"},
    {"ROUND(AVERAGE(D1:D10)+1/3,2)", "0.33"},
    {"IF(A1>50,\"много\",\"мало\")", "мало"},
    {"IF(AND(A1>5,A2<100),1,0)", "1"},
    {"OR(A1>100,D1<0)", "TRUE"},
    {"NOT(A1=10)", "FALSE"},
    {"SUMIF(B1:B10,\"яблоки\",A1:A10)", "250"},
    {"COUNTIF(B1:B10,\"груши\")", "5"},
    {"AVERAGEIF(B1:B10,\"яблоки\",A1:A10)", "50"},
    {"SUMIFS(A1:A10,B1:B10,\"яблоки\",D1:D10,\">0\")", "160"},
    {"COUNTIFS(B1:B10,\"яблоки\",A1:A10,\">30\")", "3"},
    {"AVERAGEIFS(A1:A10,B1:B10,\"груши\",D1:D10,\">0\")", "80"},
    {"IFERROR(1/0,\"деление\")", "деление"},
    {"IFERROR(VLOOKUP(99,A1:B10,2,FALSE),\"нет\")", "нет"},
    {"VLOOKUP(30,A1:B10,2,FALSE)", "яблоки"},
    {"HLOOKUP(10,A1:D2,2,FALSE)", "20"},
    {"INDEX(A1:A10,3)", "30"},
    {"MATCH(40,A1:A10,0)", "4"},
    {"INDEX(B1:B10,MATCH(80,A1:A10,0))", "груши"},
    {"OFFSET(A1,2,0)", "30"},
    {"SUM(OFFSET(A1,0,0,3,1))", "60"},
    {"INDIRECT(\"A\"&4)", "40"},
    {"LEN(E1)", "10"},
    {"LEFT(E1,6)", "Привет"},
    {"RIGHT(E1,3)", "мир"},
    {"MID(E1,8,3)", "мир"},
    {"UPPER(E1)", "ПРИВЕТ МИР"},
    {"SUBSTITUTE(E1,\"мир\",\"свет\")", "Привет свет"},
    {"CONCATENATE(B1,\" \",A1)", "яблоки 10"},
    {"B1&\"-\"&A2", "яблоки-20"},
    {"TEXT(A1,\"0.00\")", "10.00"},
    {"VALUE(\"12.5\")+TRIM(\"  1  \")", "13.5"},
    {"FIND(\"мир\",E1)", "8"},
    {"SEARCH(\"МИР\",E1)", "8"},
    {"REPT(\"*\",3)", "***"},
    {"EXACT(B1,B3)", "TRUE"},
    {"DATE(2024,3,8)", "2024/03/08"},
    {"YEAR(C1)+MONTH(C2)+DAY(C3)", "2034"},
    {"WEEKDAY(C1)", "4"},
    {"EOMONTH(C1,1)", "2024/02/29"},
    {"EDATE(C1,2)", "2024/03/03"},
    {"NETWORKDAYS(C1,C10)", "20"},
    {"C10-C1", "27"},
    {"HOUR(TIME(18,30,0))", "18"},
    {"ABS(D1)+INT(D1)", "-0.5"},
    {"MOD(A3,7)", "2"},
    {"POWER(2,10)+SQRT(A1*10)", "1034"},
    {"SUMPRODUCT(A1:A3,D1:D3)", "-190"},
    {"SUM(A:A)", "551"},
    {"SUM(12:12)", "6"},
    {"SUM($A$1:$A$5 A3:D3)", "30"},
    {"SUM((A1:A2,A9:A10))", "220"},
    {"Итоги!A1*2", "42"},
    {"ROUND(PI(),4)", "3.1416"},
    {"CHOOSE(2,\"а\",\"б\",\"в\")", "б"},
    {"SUBTOTAL(9,A1:A10)", "550"},
    {"LARGE(A1:A10,2)+SMALL(D1:D10,1)", "85.5"},
    {"MEDIAN(A1:A10)+RANK(30,A1:A10)", "63"},
    {"SUM({1,2;3,4})", "10"},
};

void FillEveryday(TsWorkbook& ABook) {
  TsWorksheet* s = ABook.AddWorksheet("Данные");
  for (LongWord r = 0; r < 10; ++r) {
    s->WriteNumber(r, 0, (r + 1) * 10.0);
    s->WriteUTF8Text(r, 1, r % 2 == 0 ? "яблоки" : "груши");
    s->WriteDateTime(r, 2, EncodeDate(2024, 1, 3) + r * 3, "yyyy-mm-dd");
    s->WriteNumber(r, 3, r - 4.5);
  }
  s->WriteUTF8Text(0, 4, "Привет мир");
  for (LongWord c = 0; c < 3; ++c) s->WriteNumber(11, c, c + 1.0);
  for (std::size_t i = 0; i < std::size(kEveryday); ++i) s->WriteFormula(static_cast<LongWord>(20 + i), 7, kEveryday[i].Formula);
  ABook.AddWorksheet("Итоги")->WriteNumber(0, 0, 21);
}

std::string Ssconvert(const TTempDir& ADir, const std::string& AFrom, const std::string& ATo,
                      const std::string& AOptions = "") {
  int status = 0;
  const std::string out = RunCommand("HOME=" + ShellQuote(ADir.Path()) + " ssconvert " + AOptions + " " +
                                         ShellQuote(AFrom) + " " + ShellQuote(ATo) + " 2>&1",
                                     &status);
  EXPECT_EQ(status, 0) << out;
  return ReadFileBytes(ATo);
}

// Column H of a CSV text from row 21 on.
std::vector<std::string> Calculated(const std::string& ACsv) {
  std::vector<std::string> lines, out;
  std::istringstream in(ACsv);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (std::size_t r = 20; r < lines.size(); ++r) {
    // The eighth field (quoted fields hold no comma here but their own).
    std::string field;
    std::size_t n = 0;
    bool quoted = false;
    for (char c : lines[r]) {
      if (c == '"') quoted = !quoted;
      else if (c == ',' && !quoted) ++n;
      else if (n == 7) field += c;
    }
    out.push_back(field);
  }
  return out;
}

TEST(SheetFormulas, EverydayFormulasReadBackFromEachFile) {
  TsWorkbook book;
  FillEveryday(book);
  for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8, sfExcelXML}) {
    SCOPED_TRACE(TsWorkbook::FormatName(f));
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    const TsWorksheet* s = back.GetFirstWorksheet();
    for (std::size_t i = 0; i < std::size(kEveryday); ++i) {
      const TCell* cell = s->FindCell(static_cast<LongWord>(20 + i), 7);
      ASSERT_NE(cell, nullptr) << kEveryday[i].Formula;
      EXPECT_EQ(cell->FormulaValue, kEveryday[i].Formula);
    }
  }
}

TEST(SheetFormulas, GnumericCalculatesTheSameFromEachFile) {
  if (!HaveProgram("ssconvert")) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
  TTempDir dir;
  TsWorkbook book;
  FillEveryday(book);
  std::vector<std::string> expected;
  for (const TFormulaCase& c : kEveryday) expected.push_back(c.Calculated);
  for (const char* ext : {"xlsx", "ods", "xls"}) {
    SCOPED_TRACE(ext);
    const std::string file = dir.File(std::string("every.") + ext);
    book.WriteToFile(file, true);
    const std::vector<std::string> got = Calculated(Ssconvert(dir, file, dir.File("every.csv"), "--recalc"));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << kEveryday[i].Formula;
  }
}

// Our calculator gives Gnumeric's values wherever it takes the formula;
// those it does not take keep their cells as they were (here: no value).
TEST(SheetFormulas, OurCalculatorAgreesWithGnumeric) {
  TsWorkbook book;
  FillEveryday(book);
  book.CalcFormulas();
  const TsWorksheet* s = book.GetFirstWorksheet();
  std::string notTaken;
  for (std::size_t i = 0; i < std::size(kEveryday); ++i) {
    const TCell* cell = s->FindCell(static_cast<LongWord>(20 + i), 7);
    const std::string what = kEveryday[i].Formula;
    if (cell->ContentType == cctFormula) {
      notTaken += what.substr(0, what.find('(')) + " ";
      continue;
    }
    const std::string expected = kEveryday[i].Calculated;
    int y, m, d;
    if (expected.size() == 10 && std::sscanf(expected.c_str(), "%d/%d/%d", &y, &m, &d) == 3)
      EXPECT_EQ(cell->DateTimeValue, EncodeDate(Word(y), Word(m), Word(d))) << what;
    else
      EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*cell, &book), expected) << what;
  }
  EXPECT_EQ(notTaken, "");
}

// openpyxl reads our XLSX formulas, and Gnumeric's XLSX of our XLS file
// (Gnumeric reading our tokens) holds the same.
TEST(SheetFormulas, OpenpyxlReadsThemFromOurXlsxAndGnumericFromOurXls) {
  if (!HaveProgram("ssconvert") || !HavePythonModule("openpyxl"))
    GTEST_SKIP() << "gnumeric (ssconvert) or python3-openpyxl is not installed";
  TTempDir dir;
  TsWorkbook book;
  FillEveryday(book);
  book.WriteToFile(dir.File("ours.xlsx"), true);
  book.WriteToFile(dir.File("ours.xls"), true);
  Ssconvert(dir, dir.File("ours.xls"), dir.File("theirs.xlsx"));
  const std::string script = dir.Write("check.py", R"(import sys, openpyxl
for name in sys.argv[1:]:
    ws = openpyxl.load_workbook(name).worksheets[0]
    for row in ws.iter_rows(min_row=21, min_col=8, max_col=8):
        print(row[0].value)
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("ours.xlsx"), dir.File("theirs.xlsx")}, &status);
  ASSERT_EQ(status, 0) << out;
  std::string expected;
  for (const TFormulaCase& c : kEveryday) expected += "=" + std::string(c.Formula) + "\n";
  // (Gnumeric's XLSX names RANK by its later name.)
  std::string theirs = expected;
  theirs.replace(theirs.find("RANK("), 4, "_xlfn.RANK.EQ");
  EXPECT_EQ(out, expected + theirs);
}

// What a file cannot hold: the writing is refused naming the worksheet,
// the cell and what it cannot hold (never a cell left with its value).
TEST(SheetFormulas, WhatAFileCannotHoldRefusesTheWriting) {
  const std::string longText(300, 'x');
  const struct {
    TsSpreadsheetFormat Format;
    std::string Formula, Why;
  } cases[] = {
      {sfExcel8, "LEN(\"" + longText + "\")", "a text of 300 characters (the file holds 255 in a formula)"},
      {sfExcel8, "SUM(Цены)", "the name \"Цены\", which the workbook does not define"},
      {sfExcel8, "SUM(A1:A70000)", "the reference A70000, past the 65536 rows and 256 columns of the file"},
      {sfExcel8, "SUM(A:IW)", "the columns A:IW, past the 256 columns of the file"},
      {sfExcel8, "SUM(Нет!A1)", "a reference into the worksheet \"Нет\", which the workbook does not have"},
      {sfExcel8, "ROUND(1)", "the function ROUND with 1 arguments (it takes 2)"},
      {sfExcel5, "SUM(Итоги!A1)", "a reference into another worksheet, which is written to Excel 97-2003 files alone"},
      {sfExcel5, "EOMONTH(A1,1)", "the function EOMONTH, which Excel 5 files do not have"},
      {sfExcel5, "SUM({1,2})", "an array of constants, which the writer keeps in Excel 97-2003 files alone"},
  };
  for (const auto& c : cases) {
    TsWorkbook book;
    book.AddWorksheet("Данные")->WriteFormula(4, 2, c.Formula);
    book.AddWorksheet("Итоги");
    try {
      book.WriteToBytes(c.Format);
      ADD_FAILURE() << c.Formula << " was written";
    } catch (const RaisedException& e) {
      EXPECT_EQ(e.Object()->Message(), "Worksheet \"Данные\": the formula of the cell C5 cannot be written to an " +
                                           std::string(c.Format == sfExcel8 ? "Excel 97-2003" : "Excel 5") +
                                           " file: it holds " + c.Why)
          << c.Formula;
    }
  }
}


// References over several worksheets ("Jan:Mar!B2", "'Янв 1:Мар'!A1"):
// written with WriteFormula, kept in XLSX (each name quoted alone, as
// Gnumeric reads them), ODS ("['Jan'.B2:'Mar'.B2]") and XLS (3-D tokens
// through EXTERNSHEET entries of the first and last worksheet; Excel 2003
// XML "Jan:Mar!R[1]C[1]"), read back as written, and calculated by
// Gnumeric from XLSX, ODS and XLS to its values below (and by our
// calculator alike).  The formulas go to Итог!A1 on.
const TFormulaCase kSheetSpans[] = {
    {"SUM(Jan:Mar!B2)", "111"},
    {"SUM(Jan:Mar!B2:C5)", "333"},
    {"SUM('Янв 1:Мар'!A1)", "11005"},
    {"COUNT(Feb:Mar!B2:C3)", "4"},
    {"AVERAGE(Jan:Mar!$B$2)", "37"},
    {"MAX(Jan:Feb!B2:C3)", "20"},
    {"SUM(Jan:Mar!C:C)", "222"},
    {"SUM(Jan:Mar!3:3)", "222"},
    {"SUM(Jan:Mar!B2)+Jan!B2*2", "113"},
    {"COUNTA('Янв 1:Мар'!A1:B2)", "3"},
    {"SUM(Feb:Mar!B2,'Янв 1:Мар'!A1,1)", "11116"},
    {"MIN('Mid x:Мар'!A1)", "5"},
    {"SUM('O''Brien:Q1'!A1:B2)", "7"},
    {"SUM('Q1:TRUE'!A1)*2", "10"},
};

void FillSheetSpans(TsWorkbook& ABook) {
  TsWorksheet* sum = ABook.AddWorksheet("Итог");
  for (const auto& [name, value] : {std::pair{"Jan", 1.0}, {"Feb", 10.0}, {"Mar", 100.0}}) {
    TsWorksheet* s = ABook.AddWorksheet(name);
    s->WriteNumber(1, 1, value);
    s->WriteNumber(2, 2, value * 2);
  }
  ABook.AddWorksheet("Янв 1")->WriteNumber(0, 0, 1000);
  ABook.AddWorksheet("Mid x")->WriteNumber(0, 0, 5);
  ABook.AddWorksheet("Мар")->WriteNumber(0, 0, 10000);
  ABook.AddWorksheet("O'Brien")->WriteNumber(0, 0, 3);
  ABook.AddWorksheet("Q1")->WriteNumber(1, 1, 4);
  ABook.AddWorksheet("TRUE")->WriteNumber(0, 0, 5);
  for (std::size_t i = 0; i < std::size(kSheetSpans); ++i) sum->WriteFormula(LongWord(i), 0, kSheetSpans[i].Formula);
}

TEST(SheetFormulas, ReferencesOverSeveralWorksheetsInEachFile) {
  TsWorkbook book;
  FillSheetSpans(book);
  book.CalcFormulas();
  const TsWorksheet* sum = book.GetFirstWorksheet();
  for (std::size_t i = 0; i < std::size(kSheetSpans); ++i)
    EXPECT_EQ(sum->ReadAsUTF8Text(LongWord(i), 0), kSheetSpans[i].Calculated) << kSheetSpans[i].Formula;
  for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8, sfExcelXML}) {
    SCOPED_TRACE(TsWorkbook::FormatName(f));
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    const TsWorksheet* s = back.GetFirstWorksheet();
    for (std::size_t i = 0; i < std::size(kSheetSpans); ++i) {
      const TCell* cell = s->FindCell(LongWord(i), 0);
      ASSERT_NE(cell, nullptr) << kSheetSpans[i].Formula;
      EXPECT_EQ(cell->FormulaValue, kSheetSpans[i].Formula);
      EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*cell, &back), kSheetSpans[i].Calculated) << kSheetSpans[i].Formula;
    }
  }
  // XLSX holds them as Gnumeric writes them: each name quoted alone.
  TZipMemoryReader zip(book.WriteToBytes(sfOOXML));
  const AnsiString xml = zip.Read("xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<f>SUM('Янв 1':Мар!A1)</f>"), std::string::npos);
  EXPECT_NE(xml.find("<f>SUM(Jan:Mar!B2:C5)</f>"), std::string::npos);
  // Either spelling of a file reads as the model's.
  for (const char* spelling : {"SUM('Янв 1':'Мар'!A1)", "SUM('Янв 1:Мар'!A1)"}) {
    TsWorkbook one;
    FillSheetSpans(one);
    one.GetFirstWorksheet()->WriteFormula(0, 0, spelling);
    TsWorkbook back;
    back.ReadFromBytes(one.WriteToBytes(sfOOXML), sfOOXML);
    EXPECT_EQ(back.GetFirstWorksheet()->FindCell(0, 0)->FormulaValue, "SUM('Янв 1:Мар'!A1)") << spelling;
  }
}

TEST(SheetFormulas, GnumericCalculatesReferencesOverSeveralWorksheets) {
  if (!HaveProgram("ssconvert")) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
  TTempDir dir;
  TsWorkbook book;
  FillSheetSpans(book);
  for (const char* ext : {"xlsx", "ods", "xls"}) {
    SCOPED_TRACE(ext);
    const std::string file = dir.File(std::string("spans.") + ext);
    book.WriteToFile(file, true);
    std::istringstream csv(Ssconvert(dir, file, dir.File("spans.csv"), "--recalc"));
    std::string line;
    for (const TFormulaCase& c : kSheetSpans) {
      std::getline(csv, line);
      // (Gnumeric reads no XLSX spelling of a name holding a quote: the
      // formula as its text.)
      const bool unread = std::string(ext) == "xlsx" && std::strstr(c.Formula, "''");
      EXPECT_EQ(line, unread ? std::string(c.Formula) : c.Calculated) << c.Formula;
    }
  }
}

// A reference over several worksheets names two of the workbook's:
// WriteFormula refuses one that is not there, naming it, and leaves the
// cell as it was.
TEST(SheetFormulas, AReferenceOverAMissingWorksheetIsRefused) {
  TsWorkbook book;
  FillSheetSpans(book);
  TsWorksheet* sum = book.GetFirstWorksheet();
  sum->WriteNumber(20, 0, 7);
  for (const auto& [formula, missing] : {std::pair{"SUM(Jan:Nope!B2)", "Nope"}, {"SUM('Нет 1':Mar!B2)", "Нет 1"},
                                        {"SUM('Jan:Апр'!B2)", "Апр"}, {"1+SUM(Feb:Mar!A1,Jan:X!A1)", "X"}}) {
    try {
      sum->WriteFormula(20, 0, formula);
      ADD_FAILURE() << formula << " was written";
    } catch (const RaisedException& e) {
      EXPECT_EQ(e.Object()->Message(), "Worksheet \"Итог\", cell A21: the formula \"=" + std::string(formula) +
                                           "\" is refused: it names the worksheet \"" + missing +
                                           "\", which the workbook does not have");
    }
    EXPECT_EQ(sum->ReadAsNumber(20, 0), 7) << formula;
  }
  // The names match without case, as the calculator takes them.
  sum->WriteFormula(21, 0, "SUM(jan:MAR!B2)");
  book.CalcFormulas();
  EXPECT_EQ(sum->ReadAsNumber(21, 0), 111);
}

// Array formulas ("{=SUM(A1:A3*B1:B3)}", "{=A1:A3*2}" over E1:E3) keep
// their ranges through every file that holds formulas, in their first
// cells; the other cells of a range keep their values.
void FillArrays(TsWorkbook& ABook) {
  TsWorksheet* s = ABook.AddWorksheet("Массивы");
  for (LongWord r = 0; r < 3; ++r) {
    s->WriteNumber(r, 0, r + 1.0);
    s->WriteNumber(r, 1, (r + 1) * 10.0);
  }
  s->WriteArrayFormula(2, 3, 2, 3, "SUM(A1:A3*B1:B3)");
  s->WriteArrayFormula(0, 4, 2, 4, "A1:A3*2");
  s->WriteNumber(1, 4, 4);  // (a value of the array's, as programs keep it)
  s->WriteFormula(4, 3, "SUM(A1:A3)");
}

// "D3 SUM(A1:A3*B1:B3) 1x1; E1 A1:A3*2 3x1; E2 -; E3 -; D5 SUM(A1:A3)".
std::string ArraysOf(const TsWorksheet& ASheet) {
  std::string out;
  for (auto [r, c] : {std::pair{2u, 3u}, {0u, 4u}, {1u, 4u}, {2u, 4u}, {4u, 3u}}) {
    const TCell* cell = ASheet.FindCell(r, c);
    out += (out.empty() ? "" : "; ") + std::string(TsWorksheet::CellPosToText(r, c)) + " ";
    if (!cell || !cell->HasFormula())
      out += "-";
    else
      out += cell->FormulaValue.Str() +
             (cell->IsArrayFormula() ? " " + std::to_string(cell->ArrayRows) + "x" + std::to_string(cell->ArrayCols) : "");
  }
  return out;
}
const char* const kArrays = "D3 SUM(A1:A3*B1:B3) 1x1; E1 A1:A3*2 3x1; E2 -; E3 -; D5 SUM(A1:A3)";

TEST(SheetFormulas, ArrayFormulasKeepTheirRangesInEachFile) {
  TsWorkbook book;
  FillArrays(book);
  EXPECT_EQ(ArraysOf(*book.GetFirstWorksheet()), kArrays);
  for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8, sfExcel5, sfExcelXML}) {
    SCOPED_TRACE(TsWorkbook::FormatName(f));
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    EXPECT_EQ(ArraysOf(*back.GetFirstWorksheet()), kArrays);
    EXPECT_EQ(back.GetFirstWorksheet()->ReadAsNumber(1, 4), 4);
  }
  // A value written over the first cell ends the array; rows inserted
  // and deleted inside it change its size.
  TsWorksheet* s = book.GetFirstWorksheet();
  s->InsertRow(1);
  EXPECT_EQ(s->FindCell(0, 4)->ArrayRows, 4u);
  s->DeleteRow(1);
  s->DeleteRow(1);
  EXPECT_EQ(s->FindCell(0, 4)->ArrayRows, 2u);
  s->WriteNumber(0, 4, 2);
  EXPECT_FALSE(s->FindCell(0, 4)->IsArrayFormula());
}

// Gnumeric calculates them as arrays from each of our files (a plain
// formula would give one value, or an error, in place of 140 and 2, 4, 6).
// (Its reader of Excel 2003 XML takes no array: those files keep the
// range as Excel writes it, "RC:R[2]C".)
TEST(SheetFormulas, GnumericCalculatesArrayFormulasFromEachFile) {
  if (!HaveProgram("ssconvert")) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
  TTempDir dir;
  TsWorkbook book;
  FillArrays(book);
  for (const char* ext : {"xlsx", "ods", "xls"}) {
    SCOPED_TRACE(ext);
    const std::string file = dir.File(std::string("arrays.") + ext);
    book.WriteToFile(file, true);
    EXPECT_EQ(Ssconvert(dir, file, dir.File("arrays.csv"), "--recalc"), "1,10,,,2\n2,20,,,4\n3,30,,140,6\n,,,,\n,,,6,\n");
  }
  const AnsiString xml = book.WriteToBytes(sfExcelXML);
  EXPECT_NE(xml.find("ss:Formula=\"=RC[-4]:R[2]C[-4]*2\" ss:ArrayRange=\"RC:R[2]C\""), AnsiString::npos);
  EXPECT_NE(xml.find("ss:ArrayRange=\"RC\""), AnsiString::npos);
}

// Array formulas over several cells are calculated as Gnumeric calculates
// them, each cell its place of the result (a row or column of one for
// each row or column, #N/A past the result), and Gnumeric calculates the
// same from our XLSX, ODS and XLS: its values below, rows by ";".  F1 and
// F2 read cells of an array before its formula's turn.
const struct TArrayCase {
  const char* Range;
  const char* Formula;
  const char* Values;
} kArrayCases[] = {
    {"G1:G3", "A1:A3*2", "2;8;14"},
    {"H1:J1", "TRANSPOSE(A1:A3)", "1,4,7"},
    {"G5:I7", "MMULT(A1:C3,A1:C3)", "14,12,42;-18,-31,-72;102,98,54"},
    {"K1:K4", "A1:A3*2", "2;8;14;#N/A"},
    {"L1:L3", "ABS(B1:B3)", "2;5;8"},
    {"M1:M3", "IF(A1:A3>3,A1:A3,-1)", "-1;4;7"},
    {"N1:O2", "A1:A2+B1:C1", "-1,4;2,7"},
    {"P1:P3", "SUM(A1:A3*B1:B3)", "74;74;74"},
    {"Q1:Q3", "ROW(A1:A3)", "1;2;3"},
    {"R1:R3", "A1:A3&\"-\"", "1-;4-;7-"},
    {"S1:T3", "TRANSPOSE(A1:B1)", "1,1;-2,-2;#N/A,#N/A"},
    {"U1:U2", "E1:E2*2", "4;#VALUE!"},
    {"V1:V3", "A1:A3/(B1:B3>0)", "#DIV/0!;4;7"},
    {"X1:X2", "1/0", "#DIV/0!;#DIV/0!"},
    {"Y1:Z2", "{1,2;3,4}*10", "10,20;30,40"},
    {"AA1:AA3", "ROUND(A1:A3/3,1)", "0.3;1.3;2.3"},
    {"AB1:AB3", "ROW()", "1;2;3"},
    {"AC1:AC3", "A1:A3*E1", "2;8;14"},
    {"AD1:AD3", "SUM(A1:A3)", "12;12;12"},
    {"AE1:AF3", "A1:A3*B1:C1", "-2,3;-8,12;-14,21"},
    {"AH1:AH3", "LEN(B1:B3)", "2;1;1"},
    {"AI1:AI3", "A1:A3>B1:B3", "TRUE;FALSE;FALSE"},
    {"AJ1:AJ3", "-A1:A3", "-1;-4;-7"},
    {"AK1:AK3", "A1:A3%*100", "1;4;7"},
    {"AL1:AL1", "SUM(IF(A1:A3>3,A1:A3))", "11"},
    {"AM1:AM1", "MAX(IF(B1:B3>0,B1:B3))", "8"},
    {"AN1:AN1", "COUNT(1/(A1:A3>3))", "2"},
    {"AP1:AP1", "SUMPRODUCT(A1:A3,B1:B3)", "74"},
    {"AQ1:AQ3", "TEXT(A1:A3,\"0.0\")", "1.0;4.0;7.0"},
    {"AR1:AR2", "ISNUMBER(E1:E2)", "TRUE;FALSE"},
    {"AS1:AS3", "CHOOSE(2,A1:A3,B1:B3)", "-2;5;8"},
    {"AT1:AT3", "VLOOKUP(A1:A3,A1:C3,2,FALSE)", "-2;5;8"},
    {"AU1:AU3", "MATCH(A1:A3,A1:A3,0)", "1;2;3"},
    {"AV1:AV3", "DATE(2024,A1:A3,1)-DATE(2024,1,1)", "0;91;182"},
    {"AW1:AW3", "UPPER(A1:A3&\"a\")", "1A;4A;7A"},
    {"AX1:AX3", "MINVERSE(A1:C3)", "0.3875;-0.325;-0.0125"},
    {"AY1:AY3", "A1:A3^2", "1;16;49"},
    {"AZ1:AZ3", "AND(A1:A3>0)", "TRUE;TRUE;TRUE"},
    {"BA1:BA3", "IFERROR(12/(A1:A3-4),\"z\")", "-4;z;4"},
    {"BB1:BB3", "MAX(A1:A3,B1:B3)", "8;8;8"},
    {"BC1:BC3", "A1:A3=4", "FALSE;TRUE;FALSE"},
    {"BD1:BD3", "N(A1:A3)", "1;4;7"},
    {"BE1:BE3", "COLUMN(A1:C1)", "1;1;1"},
    {"BF1:BF3", "SIGN(B1:B3)*A1:A3", "-1;4;7"},
    {"BG1:BG3", "TRANSPOSE(A1:C3)", "1;-2;3"},
    {"BH1:BH3", "LARGE(A1:C3,ROW(A1:A3))", "9;8;7"},
    {"BI1:BI3", "SQRT(C1:C3*C1:C3*SIGN(C1:C3))", "3;#NUM!;9"},
    {"BJ1:BJ3", "INT(A1:A3/2)", "0;2;3"},
    {"BK1:BK3", "MOD(A1:A3,3)", "1;1;1"},
    {"BL1:BL3", "IF(A1:A3>3,ABS(B1:B3),0)", "0;5;8"},
    {"BM1:BM3", "A1:A3*ROW()", "1;8;21"},
    {"BN1:BN3", "SUM(A1:A3)+ABS(B1:B3)", "14;17;20"},
    {"F1", "SUM(G5:I7)", "201"},
    {"F2", "H6*2", "-62"},
};

void FillArrayCases(TsWorkbook& ABook) {
  TsWorksheet* s = ABook.AddWorksheet("Массивы");
  const double data[3][3] = {{1, -2, 3}, {4, 5, -6}, {7, 8, 9}};
  for (LongWord r = 0; r < 3; ++r)
    for (LongWord c = 0; c < 3; ++c) s->WriteNumber(r, c, data[r][c]);
  s->WriteNumber(0, 4, 2);
  s->WriteUTF8Text(1, 4, "x");
  for (const TArrayCase& a : kArrayCases) {
    LongWord r1, c1, r2, c2;
    if (!ParseCellRangeString(a.Range, r1, c1, r2, c2)) {
      ASSERT_TRUE(ParseCellString(a.Range, r1, c1)) << a.Range;
    }
    if (!std::strchr(a.Range, ':')) {
      s->WriteFormula(r1, c1, a.Formula);
      continue;
    }
    s->WriteArrayFormula(r1, c1, r2, c2, a.Formula);
  }
}

// The values of a case's cells as the table has them, from our cells or
// from a CSV text's rows of fields.
std::string ArrayCaseValues(const TArrayCase& ACase, const std::function<std::string(LongWord, LongWord)>& AAt) {
  LongWord r1, c1, r2, c2;
  if (!ParseCellRangeString(ACase.Range, r1, c1, r2, c2)) {
    ParseCellString(ACase.Range, r1, c1);
    r2 = r1;
    c2 = c1;
  }
  std::string out;
  for (LongWord r = r1; r <= r2; ++r)
    for (LongWord c = c1; c <= c2; ++c) out += (r == r1 && c == c1 ? "" : c == c1 ? ";" : ",") + AAt(r, c);
  return out;
}

TEST(SheetFormulas, ArrayFormulasAreCalculatedCellByCell) {
  TsWorkbook book;
  FillArrayCases(book);
  book.CalcFormulas();
  for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8}) {
    const TsWorksheet* s = book.GetFirstWorksheet();
    for (const TArrayCase& a : kArrayCases)
      EXPECT_EQ(ArrayCaseValues(a, [&](LongWord r, LongWord c) { return std::string(s->ReadAsUTF8Text(r, c)); }), a.Values)
          << a.Range << " " << a.Formula << " before " << TsWorkbook::FormatName(f);
    // Read back, with the values left out, and calculated again.
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    TsWorksheet* b = back.GetFirstWorksheet();
    for (const TArrayCase& a : kArrayCases) {
      LongWord r, c;
      ParseCellString(std::string(a.Range).substr(0, std::string(a.Range).find(':')), r, c);
      ASSERT_NE(b->FindCell(r, c), nullptr);
      EXPECT_EQ(b->FindCell(r, c)->FormulaValue, a.Formula) << TsWorkbook::FormatName(f);
    }
    for (const auto& [key, cell] : b->Cells())
      if (cell.Col >= 5) const_cast<TCell&>(cell).ContentType = cell.HasFormula() ? cctFormula : cctEmpty;
    back.CalcFormulas();
    for (const TArrayCase& a : kArrayCases)
      EXPECT_EQ(ArrayCaseValues(a, [&](LongWord r, LongWord c) { return std::string(b->ReadAsUTF8Text(r, c)); }), a.Values)
          << a.Range << " " << a.Formula << " from " << TsWorkbook::FormatName(f);
  }
}

TEST(SheetFormulas, GnumericCalculatesTheArrayCasesFromEachFile) {
  if (!HaveProgram("ssconvert")) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
  TTempDir dir;
  TsWorkbook book;
  FillArrayCases(book);
  for (const char* ext : {"xlsx", "ods", "xls"}) {
    SCOPED_TRACE(ext);
    const std::string file = dir.File(std::string("cases.") + ext);
    book.WriteToFile(file, true);
    std::vector<std::vector<std::string>> rows;
    std::istringstream csv(Ssconvert(dir, file, dir.File("cases.csv"), "--recalc"));
    for (std::string line; std::getline(csv, line);) {
      rows.emplace_back(1);
      for (char ch : line)
        if (ch == ',') rows.back().emplace_back();
        else if (ch != '"') rows.back().back() += ch;
    }
    for (const TArrayCase& a : kArrayCases)
      EXPECT_EQ(ArrayCaseValues(a, [&](LongWord r, LongWord c) {
                  return r < rows.size() && c < rows[r].size() ? rows[r][c] : std::string();
                }), a.Values) << a.Range << " " << a.Formula;
  }
}

// Other programs' arrays (openpyxl's XLSX, Gnumeric's ODS, XLS and XLSX
// of it) read as arrays, and openpyxl reads ours back as arrays.
TEST(SheetFormulas, ArrayFormulasOfOtherProgramsReadAndGoBack) {
  if (!HaveProgram("ssconvert") || !HavePythonModule("openpyxl"))
    GTEST_SKIP() << "gnumeric (ssconvert) or python3-openpyxl is not installed";
  TTempDir dir;
  const std::string make = dir.Write("make.py", R"(import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for i in range(3):
    ws.cell(row=i + 1, column=1, value=i + 1)
    ws.cell(row=i + 1, column=2, value=(i + 1) * 10)
ws['D3'] = '=SUM(A1:A3*B1:B3)'
ws.formula_attributes['D3'] = {'t': 'array', 'ref': 'D3'}
ws['E1'] = '=A1:A3*2'
ws.formula_attributes['E1'] = {'t': 'array', 'ref': 'E1:E3'}
ws['D5'] = '=SUM(A1:A3)'
wb.save(sys.argv[1])
)");
  int status = 0;
  std::string out = RunProgram({"/usr/bin/python3", make, dir.File("py.xlsx")}, &status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> files = {dir.File("py.xlsx")};
  for (const char* ext : {"ods", "xls", "xlsx"}) {
    files.push_back(dir.File(std::string("gnumeric.") + ext));
    Ssconvert(dir, files[0], files.back());
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    TsWorkbook back;
    back.ReadFromFile(file);
    EXPECT_EQ(ArraysOf(*back.GetFirstWorksheet()), kArrays);
  }
  TsWorkbook book;
  FillArrays(book);
  book.WriteToFile(dir.File("ours.xlsx"), true);
  const std::string check = dir.Write("check.py", R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for ref in ('D3', 'E1', 'E2', 'D5'):
    print(ref, ws[ref].value, ws.formula_attributes.get(ref))
)");
  out = RunProgram({"/usr/bin/python3", check, dir.File("ours.xlsx")}, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out,
            "D3 =SUM(A1:A3*B1:B3) {'t': 'array', 'ref': 'D3'}\n"
            "E1 =A1:A3*2 {'t': 'array', 'ref': 'E1:E3'}\n"
            "E2 4 None\n"
            "D5 =SUM(A1:A3) None\n");
}

// What no file can hold as the workbook has it refuses the writing, naming
// the worksheet and the array: never an array written as a plain formula.
TEST(SheetFormulas, ArrayFormulasAFileCannotHoldRefuseTheWriting) {
  const struct {
    TsSpreadsheetFormat Format;
    LongWord Row1, Col1, Row2, Col2;
    const char* Inside;  // a formula of its own in D2, or none (Excel 2003 XML: a second array C1:D2)
    std::string Message;
  } cases[] = {
      {sfExcel2, 0, 3, 2, 3, nullptr,
       "the array formula of D1 cannot be written to an Excel 2 file, which the writer keeps in Excel 97-2003 and "
       "Excel 5 files alone"},
      {sfOOXML, 0, 3, 2, 3, "A1", "the array formula of D1:D3 cannot be written to an XLSX file: the cell D2 inside it "
                                  "holds a formula of its own"},
      {sfOpenDocument, 0, 2, 1, 3, "A1", "the array formula of C1:D2 cannot be written to an OpenDocument file: the "
                                         "cell D2 inside it holds a formula of its own"},
      {sfExcel8, 0, 3, 70000, 3, nullptr, "the array formula of D1:D70001 cannot be written to an Excel 97-2003 file: "
                                          "it reaches past the 65536 rows and 256 columns of the file"},
      {sfExcelXML, 1, 1, 2, 2, nullptr, "the array formula of B2:C3 cannot be written to an Excel 2003 XML file: it "
                                        "overlaps the array formula of C1:D2"},
  };
  for (const auto& c : cases) {
    TsWorkbook book;
    TsWorksheet* s = book.AddWorksheet("Данные");
    s->WriteArrayFormula(c.Row1, c.Col1, c.Row2, c.Col2, "A1:A3*2");
    if (c.Inside) s->WriteFormula(1, 3, c.Inside);
    if (c.Format == sfExcelXML) s->WriteArrayFormula(0, 2, 1, 3, "A1:B2*2");
    try {
      book.WriteToBytes(c.Format);
      ADD_FAILURE() << c.Message << ": written";
    } catch (const RaisedException& e) {
      EXPECT_EQ(e.Object()->Message(), "Worksheet \"Данные\": " + c.Message);
    }
  }
}

}  // namespace

namespace {

// The records of an Excel 97 workbook stream, and the stream of records.
struct TRecord {
  Word Type;
  std::string Data;
};
std::vector<TRecord> RecordsOf(const std::string& AStream) {
  std::vector<TRecord> out;
  for (std::size_t at = 0; at + 4 <= AStream.size();) {
    const Word type = static_cast<Word>(static_cast<Byte>(AStream[at]) | (static_cast<Byte>(AStream[at + 1]) << 8));
    const std::size_t size = static_cast<Byte>(AStream[at + 2]) | (static_cast<Byte>(AStream[at + 3]) << 8);
    out.push_back({type, AStream.substr(at + 4, size)});
    at += 4 + size;
  }
  return out;
}
std::string StreamOf(const std::vector<TRecord>& ARecords) {
  std::string out;
  for (const TRecord& r : ARecords) {
    for (Word v : {r.Type, static_cast<Word>(r.Data.size())}) {
      out += static_cast<char>(v & 0xFF);
      out += static_cast<char>(v >> 8);
    }
    out += r.Data;
  }
  return out;
}

// Shared formulas as Excel writes them: the first cell's FORMULA record
// points (tExp) to itself and a SHRFMLA record after it holds the tokens,
// whose references (tRefN) count from each cell; the other cells point to
// the first.  Each cell reads as its own formula.
TEST(SheetXLS, SharedFormulasReadAsEachCellsFormula) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Общие");
  for (LongWord r = 0; r < 3; ++r) {
    s->WriteNumber(r, 0, r + 1.0);
    s->WriteFormula(r, 1, "A1");  // (replaced below)
  }
  std::vector<TRecord> records = RecordsOf(fpsheet_io::XlsWorkbookStream(book.WriteToBytes(sfExcel8)));
  // tExp to B1; SHRFMLA over B1:B3: tRefN (row +0, column -1, both
  // relative), tInt 2, tMul.
  const std::string exp = std::string("\x01\x00\x00\x01\x00", 5);
  const std::string shared = std::string("\x4C\x00\x00\xFF\xC0\x1E\x02\x00\x05", 9);
  std::vector<TRecord> patched;
  for (const TRecord& r : records) {
    if (r.Type != 0x0006) {
      patched.push_back(r);
      continue;
    }
    TRecord f = r;
    f.Data = f.Data.substr(0, 20) + std::string(1, static_cast<char>(exp.size())) + std::string(1, '\0') + exp;
    patched.push_back(f);
    if (f.Data[0] == 0) {
      std::string d("\x00\x00\x02\x00\x01\x01\x00\x03", 8);
      d += static_cast<char>(shared.size());
      d += '\0';
      patched.push_back({0x04BC, d + shared});
    }
  }
  TsWorkbook back;
  back.ReadFromBytes(fpsheet_io::XlsCompoundFile(StreamOf(patched)), sfExcel8);
  const TsWorksheet* b = back.GetFirstWorksheet();
  for (LongWord r = 0; r < 3; ++r) EXPECT_EQ(b->FindCell(r, 1)->FormulaValue, "A" + std::to_string(r + 1) + "*2");
}

// Gnumeric's XLS of openpyxl's workbook with defined names (a range and
// an expression) and arrays' formulas: the names' formulas stand in their
// places, an array's first cell keeps its formula, the other cells of an
// array their values.
TEST(SheetXLS, DefinedNamesAndArraysOfOtherProgramsReadAsFormulas) {
  if (!HaveProgram("ssconvert") || !HavePythonModule("openpyxl"))
    GTEST_SKIP() << "gnumeric (ssconvert) or python3-openpyxl is not installed";
  TTempDir dir;
  const std::string script = dir.Write("make.py", R"(import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Данные'
for i in range(3):
    ws.cell(row=i + 1, column=1, value=i + 1)
    ws.cell(row=i + 1, column=2, value=(i + 1) * 10)
wb.defined_names.append(DefinedName('Цены', attr_text="'Данные'!$B$1:$B$3"))
wb.defined_names.append(DefinedName('Двойная', attr_text="'Данные'!$A$1*2"))
ws['D1'] = '=SUM(Цены)'
ws['D2'] = '=Двойная+1'
ws['D3'] = '=SUM(A1:A3*B1:B3)'
ws.formula_attributes['D3'] = {'t': 'array', 'ref': 'D3'}
ws['E1'] = '=A1:A3*2'
ws.formula_attributes['E1'] = {'t': 'array', 'ref': 'E1:E3'}
wb.save(sys.argv[1])
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("names.xlsx")}, &status);
  ASSERT_EQ(status, 0) << out;
  Ssconvert(dir, dir.File("names.xlsx"), dir.File("names.xls"));
  TsWorkbook back;
  back.ReadFromFile(dir.File("names.xls"));
  const TsWorksheet* s = back.GetFirstWorksheet();
  EXPECT_EQ(s->FindCell(0, 3)->FormulaValue, "SUM(Данные!$B$1:$B$3)");
  EXPECT_EQ(s->FindCell(1, 3)->FormulaValue, "(Данные!$A$1*2)+1");
  EXPECT_EQ(s->FindCell(2, 3)->FormulaValue, "SUM(A1:A3*B1:B3)");
  EXPECT_EQ(s->FindCell(0, 4)->FormulaValue, "A1:A3*2");
  EXPECT_EQ(s->FindCell(1, 4)->FormulaValue, "");
  const std::vector<std::string> values = {s->ReadAsUTF8Text(0, 3), s->ReadAsUTF8Text(1, 3), s->ReadAsUTF8Text(2, 3),
                                           s->ReadAsUTF8Text(1, 4), s->ReadAsUTF8Text(2, 4)};
  EXPECT_EQ(values, std::vector<std::string>({"60", "3", "140", "4", "6"}));
}

// The functions of Excel after 2007 go into each file under its spelling:
// XLSX and XLS name them "_xlfn.NAME" (XLSX files name those of Excel 2007
// without), ODS those OpenFormula lacks "COM.MICROSOFT.NAME" and the
// others by their names; each reads back as the script wrote it,
// and Gnumeric calculates them from each file (its values below, as its
// CSV gives them).  A name inside a text or a worksheet's name stays as it is.
struct TLaterCase {
  const char* Formula;
  const char* XlsxText;  // as the XLSX file holds it
  const char* Calculated;
  const char* ReadBack = nullptr;  // (none: the formula)
};
const TLaterCase kLater[] = {
    {"STDEV.S(A1:A5)", "_xlfn.STDEV.S(A1:A5)", "1.581138830084189666"},
    {"NORM.DIST(1,0,1,TRUE)", "_xlfn.NORM.DIST(1,0,1,TRUE)", "0.8413447460685429486"},
    {"IFNA(NA(),3)", "_xlfn.IFNA(NA(),3)", "3"},
    {"CONCAT(\"a\",\"b\")", "_xlfn.CONCAT(\"a\",\"b\")", "ab"},
    {"TEXTJOIN(\"-\",TRUE,\"a\",\"b\")", "_xlfn.TEXTJOIN(\"-\",TRUE,\"a\",\"b\")", "a-b"},
    {"IFS(1>2,1,TRUE,2)", "_xlfn.IFS(1>2,1,TRUE,2)", "2"},
    {"MAXIFS(A1:A5,A1:A5,\"<4\")", "_xlfn.MAXIFS(A1:A5,A1:A5,\"<4\")", "3"},
    {"SWITCH(2,1,\"a\",2,\"b\")", "_xlfn.SWITCH(2,1,\"a\",2,\"b\")", "b"},
    {"XOR(TRUE,FALSE)", "_xlfn.XOR(TRUE,FALSE)", "TRUE"},
    {"DAYS(10,2)", "_xlfn.DAYS(10,2)", "8"},
    {"VAR.S(A1:A5)+RANK.EQ(2,A1:A5)", "_xlfn.VAR.S(A1:A5)+_xlfn.RANK.EQ(2,A1:A5)", "6.5"},
    {"AVERAGEIF(A1:A5,\">2\")", "AVERAGEIF(A1:A5,\">2\")", "4"},
    {"IFERROR(1/0,7)", "IFERROR(1/0,7)", "7"},
    {"LEN(\"STDEV.S(\")&CONCAT(\"x\")", "LEN(\"STDEV.S(\")&_xlfn.CONCAT(\"x\")", "8x"},
    {"_xlfn.STDEV.P(A1:A5)", "_xlfn.STDEV.P(A1:A5)", "1.4142135623730950488", "STDEV.P(A1:A5)"},
    {"CONCAT('IFS(2) Итоги'!A1,\"(\"\"IFS(\"\")\")", "_xlfn.CONCAT('IFS(2) Итоги'!A1,\"(\"\"IFS(\"\")\")",
     "\"5(\"\"IFS(\"\")\""},
};

void FillLater(TsWorkbook& ABook) {
  TsWorksheet* s = ABook.AddWorksheet("Поздние");
  for (LongWord r = 0; r < 5; ++r) s->WriteNumber(r, 0, r + 1.0);
  for (std::size_t i = 0; i < std::size(kLater); ++i) s->WriteFormula(LongWord(i), 1, kLater[i].Formula);
  ABook.AddWorksheet("IFS(2) Итоги")->WriteNumber(0, 0, 5);
}

// The names of the NAME records of an Excel 97 file.
std::set<std::string> NameRecords(const AnsiString& AFile) {
  std::set<std::string> names;
  for (const TRecord& r : RecordsOf(fpsheet_io::XlsWorkbookStream(AFile))) {
    if (r.Type != 0x0018 || r.Data.size() < 15) continue;
    const std::size_t count = static_cast<Byte>(r.Data[3]);
    const bool wide = r.Data[14] & 1;
    std::string name;
    for (std::size_t k = 0; k < count && 15 + (k + 1) * (wide ? 2 : 1) <= r.Data.size(); ++k)
      name += r.Data[15 + k * (wide ? 2 : 1)];  // (ASCII names)
    names.insert(name);
  }
  return names;
}

TEST(SheetFormulas, LaterFunctionsGoUnderEachFilesSpelling) {
  TsWorkbook book;
  FillLater(book);
  for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8}) {
    SCOPED_TRACE(TsWorkbook::FormatName(f));
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    for (std::size_t i = 0; i < std::size(kLater); ++i)
      EXPECT_EQ(back.GetFirstWorksheet()->FindCell(LongWord(i), 1)->FormulaValue,
                kLater[i].ReadBack ? kLater[i].ReadBack : kLater[i].Formula);
  }
  TZipMemoryReader zip(book.WriteToBytes(sfOOXML));
  const std::string sheet = zip.Read("xl/worksheets/sheet1.xml");
  for (const TLaterCase& c : kLater)
    EXPECT_NE(sheet.find("<f>" + std::string(fpsheet_io::XmlEscape(c.XlsxText)) + "</f>"), std::string::npos)
        << c.XlsxText;
  // ODS: those OpenFormula lacks under "COM.MICROSOFT.", as LibreOffice
  // names them; its own (IFNA, DAYS) by their names.
  TZipMemoryReader ods(book.WriteToBytes(sfOpenDocument));
  const std::string content = ods.Read("content.xml");
  for (const char* text :
       {"of:=COM.MICROSOFT.STDEV.S([.A1:.A5])", "of:=COM.MICROSOFT.CONCAT(&quot;a&quot;;&quot;b&quot;)",
        "of:=COM.MICROSOFT.VAR.S([.A1:.A5])+COM.MICROSOFT.RANK.EQ(2;[.A1:.A5])", "of:=IFNA(NA();3)", "of:=DAYS(10;2)",
        "of:=AVERAGEIF([.A1:.A5];&quot;&gt;2&quot;)"})
    EXPECT_NE(content.find(text), std::string::npos) << text;
  const std::set<std::string> names = NameRecords(book.WriteToBytes(sfExcel8));
  for (const char* name : {"_xlfn.STDEV.S", "_xlfn.IFNA", "_xlfn.CONCAT", "_xlfn.MAXIFS", "_xlfn.RANK.EQ",
                           "_xlfn.AVERAGEIF", "_xlfn.IFERROR"})
    EXPECT_EQ(names.count(name), 1u) << name;
}

TEST(SheetFormulas, GnumericCalculatesLaterFunctionsFromEachFile) {
  if (!HaveProgram("ssconvert") || !HavePythonModule("openpyxl"))
    GTEST_SKIP() << "gnumeric (ssconvert) or python3-openpyxl is not installed";
  TTempDir dir;
  TsWorkbook book;
  FillLater(book);
  for (const char* ext : {"xlsx", "ods", "xls"}) {
    SCOPED_TRACE(ext);
    const std::string file = dir.File(std::string("later.") + ext);
    book.WriteToFile(file, true);
    std::istringstream csv(Ssconvert(dir, file, dir.File("later.csv"), "--recalc"));
    std::size_t i = 0;
    for (std::string line; std::getline(csv, line) && i < std::size(kLater); ++i)
      EXPECT_EQ(line.substr(line.find(',') + 1), kLater[i].Calculated) << kLater[i].Formula;
    EXPECT_EQ(i, std::size(kLater));
  }
  const std::string script = dir.Write("texts.py", R"(import sys, openpyxl
for row in openpyxl.load_workbook(sys.argv[1]).worksheets[0].iter_rows(min_col=2, max_col=2):
    print(row[0].value)
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("later.xlsx")}, &status);
  ASSERT_EQ(status, 0) << out;
  std::string expected;
  for (const TLaterCase& c : kLater) expected += "=" + std::string(c.XlsxText) + "\n";
  EXPECT_EQ(out, expected);
}

// Gnumeric's XLS and ODS files of an XLSX file openpyxl wrote with these
// formulas (sheet/laterfunctions.ssconvert.*, made by "ssconvert --recalc"):
// the XLS file calls the later functions through NAME records
// ("_xlfn.IFERROR") and the add-in's EXTERNNAME records (EOMONTH, and the
// ones Gnumeric files so: CONCAT, IFNA...), and names STDEV.S and
// NORM.DIST by their older names; the ODS file names some
// "COM.MICROSOFT.CONCAT".  The texts are those Gnumeric reads back from
// its files, the values those xlrd reads.  (Gnumeric 1.12.55 writes
// AVERAGEIF, SUMIFS, COUNTIFS and AVERAGEIFS to XLS without their
// arguments, warning "Too many arguments for function '_xlfn.SUMIFS'": its
// file holds none, and Gnumeric itself reads "SUMIFS()"; those cells keep
// their values alone.)
TEST(SheetFormulas, LaterFunctionsOfGnumericFilesReadAsItReadsThem) {
  const struct {
    const char* Xls;
    const char* Ods;
    const char* Value;
  } cases[] = {
      {"", "AVERAGEIF(A1:A5,\">2\")", "4"},
      {"", "SUMIFS(A1:A5,B1:B5,\"k1\",A1:A5,\">1\")", "6"},
      {"", "COUNTIFS(B1:B5,\"k0\")", "3"},
      {"IFERROR(1/0,7)", "IFERROR(1/0,7)", "7"},
      {"", "AVERAGEIFS(A1:A5,B1:B5,\"k0\")", "3"},
      {"EOMONTH(45359,1)", "EOMONTH(45359,1)", "45412"},
      {"NETWORKDAYS(45352,45382)", "NETWORKDAYS(45352,45382)", "21"},
      {"STDEV(A1:A5)", "STDEV(A1:A5)", "1.58113883008419"},
      {"NORMDIST(1,0,1,TRUE)", "NORMDIST(1,0,1,TRUE())", "0.841344746068543"},
      {"IFNA(NA(),3)", "IFNA(NA(),3)", "3"},
      {"CONCAT(\"a\",\"b\")", "CONCAT(\"a\",\"b\")", "ab"},
      {"TEXTJOIN(\"-\",TRUE,\"a\",\"b\")", "TEXTJOIN(\"-\",TRUE(),\"a\",\"b\")", "a-b"},
      {"XOR(TRUE,FALSE)", "XOR(TRUE(),FALSE())", "TRUE"},
      {"DAYS(10,2)", "DAYS(10,2)", "8"},
      {"VAR(A1:A5)", "VAR(A1:A5)", "2.5"},
      {"IFS(1>2,1,TRUE,2)", "IFS(1>2,1,TRUE(),2)", "2"},
  };
  for (const char* ext : {"xls", "ods"}) {
    SCOPED_TRACE(ext);
    TsWorkbook book;
    book.ReadFromFile(std::string(TestDir()) + "/platform/sheet/laterfunctions.ssconvert." + ext);
    const TsWorksheet* s = book.GetFirstWorksheet();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const TCell* cell = s->FindCell(LongWord(i), 2);
      ASSERT_NE(cell, nullptr) << i;
      EXPECT_EQ(cell->FormulaValue, ext[0] == 'x' ? cases[i].Xls : cases[i].Ods);
      if (ext[0] == 'x') {
        EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*cell, &book), cases[i].Value) << cases[i].Xls;
      }
    }
    // Saved as XLSX, the later ones take their prefix.
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(sfOOXML), sfOOXML);
    EXPECT_EQ(back.GetFirstWorksheet()->FindCell(10, 2)->FormulaValue, "CONCAT(\"a\",\"b\")");
    TZipMemoryReader zip(book.WriteToBytes(sfOOXML));
    EXPECT_NE(zip.Read("xl/worksheets/sheet1.xml").find("<f>_xlfn.CONCAT("), std::string::npos);
  }
}


// The shapes in which XLS files call a function the file has no number for
// (tFuncVar 255 with the function's name first): a NAME record of the
// workbook ("_xlfn.SUMIFS", with or without the function flags, hidden or
// not) through tName, or through tNameX and the workbook's own SUPBOOK, or
// an EXTERNNAME of an add-in's SUPBOOK ("SUMIFS", "_xlfn.SUMIFS") through
// tNameX; each token in each of its classes.  Each reads as the call.  A
// later or add-in function given no argument (Gnumeric writes SUMIFS,
// COUNTIFS, AVERAGEIF and AVERAGEIFS to XLS so) is a call whose arguments
// the file lost: the cell keeps its value, and no "SUMIFS()" goes on to
// other files.
TEST(SheetXLS, FunctionsCalledThroughNamesReadInEveryShape) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Имена");
  for (LongWord r = 0; r < 5; ++r) {
    s->WriteNumber(r, 0, r + 1.0);
    s->WriteUTF8Text(r, 1, r % 2 ? "k1" : "k0");
  }
  s->WriteFormula(0, 2, "SUMIFS(A1:A5,B1:B5,\"k1\")");
  s->WriteFormula(1, 2, "EOMONTH(45359,1)");
  book.CalcFormulas();
  const std::vector<TRecord> records = RecordsOf(fpsheet_io::XlsWorkbookStream(book.WriteToBytes(sfExcel8)));
  // The NAME record of "_xlfn.SUMIFS" (1-based), the EXTERNSHEET entry of
  // the add-in's book, and C1's tokens.
  Word nameIndex = 0, names = 0, addInEntry = 0;
  std::string tokens;
  for (const TRecord& r : records) {
    if (r.Type == 0x0018 && ++names && r.Data.find(std::string("_\0x\0l\0f\0n\0.\0S\0U\0M", 18)) != std::string::npos)
      nameIndex = names;
    if (r.Type == 0x0017)
      for (Word i = 0; 2 + 6 * (std::size_t(i) + 1) <= r.Data.size(); ++i)
        if (r.Data[2 + 6 * i] == 1) addInEntry = i;
    if (r.Type == 0x0006 && r.Data[0] == 0 && r.Data[2] == 2) tokens = r.Data.substr(22);
  }
  ASSERT_NE(nameIndex, 0);
  ASSERT_NE(addInEntry, 0);
  // tName, the arguments, tFuncVar: the name's token and the call's class
  // are replaced.
  ASSERT_EQ(tokens.substr(0, 5), std::string("\x23", 1) + char(nameIndex) + std::string(3, '\0'));
  ASSERT_EQ(tokens.substr(tokens.size() - 4), std::string("\x42\x04\xFF\x00", 4));
  const std::string arguments = tokens.substr(5, tokens.size() - 9);
  auto u16 = [](Word V) { return std::string{char(V & 0xFF), char(V >> 8)}; };
  struct TCase {
    const char* Title;
    std::string Name;       // the name's token
    char Call;              // the class of tFuncVar
    Word Flags;             // of the NAME record
    const char* ExternName; // the add-in's name (nullptr: EOMONTH as written)
    const char* NameTokens; // the NAME record's formula (nullptr: none)
    bool Arguments;         // false: the call without them
    const char* Formula;    // read ("": none, the value alone)
    const char* XlsxText;   // in the XLSX file saved of it
  };
  const std::string name = u16(nameIndex) + u16(0);
  const std::string internal = u16(0) + u16(nameIndex) + u16(0), addIn = u16(addInEntry) + u16(1) + u16(0);
  const char* sumifs = "SUMIFS(A1:A5,B1:B5,\"k1\")";
  const char* xlsx = "<f>SUMIFS(A1:A5,B1:B5,&quot;k1&quot;)</f>";  // (a function of XLSX files)
  const TCase cases[] = {
      {"tName, as Gnumeric and we write it", "\x23" + name, '\x42', 0x000E, nullptr, nullptr, true, sumifs, xlsx},
      {"tName of the value class", "\x43" + name, '\x22', 0x000E, nullptr, nullptr, true, sumifs, xlsx},
      {"tName of the array class", "\x63" + name, '\x62', 0x000E, nullptr, nullptr, true, sumifs, xlsx},
      {"a name without flags", "\x23" + name, '\x42', 0x0000, nullptr, nullptr, true, sumifs, xlsx},
      {"a hidden function's name", "\x23" + name, '\x42', 0x0003, nullptr, nullptr, true, sumifs, xlsx},
      {"a name of #NAME?", "\x23" + name, '\x42', 0x0000, nullptr, "\x1C\x1D", true, sumifs, xlsx},
      {"tNameX through the workbook's own book", "\x39" + internal, '\x42', 0x000E, nullptr, nullptr, true, sumifs, xlsx},
      {"tNameX of the value class", "\x59" + internal, '\x22', 0x000E, nullptr, nullptr, true, sumifs, xlsx},
      {"an add-in's name", "\x39" + addIn, '\x42', 0x000E, "SUMIFS", nullptr, true, sumifs, xlsx},
      {"an add-in's name with the prefix", "\x79" + addIn, '\x62', 0x000E, "_xlfn.SUMIFS", nullptr, true, sumifs, xlsx},
      {"no arguments (Gnumeric's SUMIFS)", "\x23" + name, '\x42', 0x000E, nullptr, nullptr, false, "", "<v>6</v>"},
      {"no arguments, an add-in's", "\x39" + addIn, '\x42', 0x000E, "_xlfn.COUNTIFS", nullptr, false, "", "<v>6</v>"},
      {"no arguments, a function taking none", "\x39" + addIn, '\x42', 0x000E, "_xlfn.SHEETS", nullptr, false, "SHEETS()", "<f>_xlfn.SHEETS()</f>"},
      {"no arguments, a user's function", "\x39" + addIn, '\x42', 0x000E, "Моя", nullptr, false, "Моя()", "<f>Моя()</f>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    std::vector<TRecord> patched;
    std::size_t grown = 0;  // by the records of the workbook (the worksheets' places move)
    for (TRecord r : records) {
      if (r.Type == 0x0018 && r.Data.find(std::string("_\0x\0l\0f\0n\0.\0S\0U\0M", 18)) != std::string::npos) {
        r.Data.replace(0, 2, u16(c.Flags));
        if (c.NameTokens) {
          r.Data.replace(4, 2, u16(Word(std::strlen(c.NameTokens))));
          r.Data += c.NameTokens;
          grown += std::strlen(c.NameTokens);
        }
      }
      if (r.Type == 0x0023 && c.ExternName) {
        // (The name 8-bit, or UTF-16 for "Моя"; no formula: #REF!.)
        const std::string text = std::string(c.ExternName) == "Моя"
                                     ? std::string("\x03\x01\x1C\x04\x3E\x04\x4F\x04", 8)
                                     : char(std::strlen(c.ExternName)) + std::string(1, '\0') + c.ExternName;
        grown -= r.Data.size();
        r.Data = r.Data.substr(0, 6) + text + std::string("\x02\x00\x1C\x17", 4);
        grown += r.Data.size();
      }
      if (r.Type == 0x0006 && r.Data[0] == 0 && r.Data[2] == 2) {
        std::string t = c.Name + (c.Arguments ? arguments : std::string()) + c.Call + (c.Arguments ? '\x04' : '\x01');
        t += '\xFF';
        t += '\0';
        r.Data = r.Data.substr(0, 20) + u16(Word(t.size())) + t;
      }
      patched.push_back(r);
    }
    for (TRecord& r : patched)
      if (r.Type == 0x0085) {  // BOUNDSHEET: the place of the worksheet's BOF
        LongWord at = 0;
        std::memcpy(&at, r.Data.data(), 4);
        at += LongWord(grown);
        std::memcpy(r.Data.data(), &at, 4);
      }
    TsWorkbook back;
    back.ReadFromBytes(fpsheet_io::XlsCompoundFile(StreamOf(patched)), sfExcel8);
    const TCell* cell = back.GetFirstWorksheet()->FindCell(0, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->FormulaValue, c.Formula);
    EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*cell, &back), "6");  // the file's value
    // Saved as XLSX: the call under its prefix, or the value.
    TZipMemoryReader zip(back.WriteToBytes(sfOOXML));
    const std::string sheet = zip.Read("xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find(c.XlsxText), std::string::npos) << sheet.substr(0, 800);
    EXPECT_EQ(sheet.find("IFS()"), std::string::npos);
    TsWorkbook xlsx;
    xlsx.ReadFromBytes(back.WriteToBytes(sfOOXML), sfOOXML);
    EXPECT_EQ(xlsx.GetFirstWorksheet()->FindCell(0, 2)->FormulaValue, c.Formula);
    EXPECT_EQ(xlsx.GetFirstWorksheet()->ReadAsNumber(0, 2), 6);
  }
}


// A call of every function Excel added in 2007 and after, and of the
// Analysis ToolPak's (A1:A5 = 1..5, B1:B5 = k0, k1, k0, k1, k0; the
// formulas in C1...), with the value Gnumeric calculates from openpyxl's
// XLSX of them ("#NAME?": a function Gnumeric does not have).
const struct TLaterCall {
  const char* Formula;
  const char* Gnumeric;
} kLaterCalls[] = {
    {"AVERAGEIF(A1:A5,\">2\")", "4"},
    {"AVERAGEIFS(A1:A5,B1:B5,\"k0\")", "3"},
    {"COUNTIFS(B1:B5,\"k0\")", "3"},
    {"IFERROR(1/0,7)", "7"},
    {"SUMIFS(A1:A5,B1:B5,\"k1\",A1:A5,\">1\")", "6"},
    {"ACOT(2)", "0.4636476090008061162"},
    {"ACOTH(2)", "0.54930614433405484568"},
    {"AGGREGATE(9,4,A1:A5)", "#NAME?"},
    {"ARABIC(\"XIV\")", "14"},
    {"BASE(255,16)", "FF"},
    {"BETA.DIST(0.5,2,3,TRUE)", "0.68749999999999999984"},
    {"BETA.INV(0.5,2,3)", "0.38572756813238954823"},
    {"BINOM.DIST(3,10,0.5,FALSE)", "0.117187499999999999986"},
    {"BINOM.DIST.RANGE(10,0.5,3)", "0.117187499999999999986"},
    {"BINOM.INV(10,0.5,0.5)", "5"},
    {"BITAND(12,10)", "8"},
    {"BITLSHIFT(1,3)", "8"},
    {"BITOR(12,10)", "14"},
    {"BITRSHIFT(16,2)", "4"},
    {"BITXOR(12,10)", "6"},
    {"CEILING.MATH(2.5)", "#NAME?"},
    {"CEILING.PRECISE(2.5)", "#NAME?"},
    {"CHISQ.DIST(2,3,TRUE)", "0.4275932955291201665"},
    {"CHISQ.DIST.RT(2,3)", "0.5724067044708798335"},
    {"CHISQ.INV(0.5,3)", "2.3659738843753382667"},
    {"CHISQ.INV.RT(0.5,3)", "2.3659738843753382667"},
    {"CHISQ.TEST(A1:A2,A3:A4)", "0.12663045794761719236"},
    {"COMBINA(4,2)", "10"},
    {"CONCAT(\"a\",\"b\")", "ab"},
    {"CONFIDENCE.NORM(0.05,1,100)", "0.19599639845400541179"},
    {"CONFIDENCE.T(0.05,1,100)", "0.19842169515864181672"},
    {"COT(1)", "0.642092615934330703"},
    {"COTH(1)", "1.3130352854993313037"},
    {"COVARIANCE.P(A1:A5,A1:A5)", "2"},
    {"COVARIANCE.S(A1:A5,A1:A5)", "2.5"},
    {"CSC(1)", "1.1883951057781212162"},
    {"CSCH(1)", "0.8509181282393215451"},
    {"DAYS(10,2)", "8"},
    {"DECIMAL(\"FF\",16)", "255"},
    {"ERF.PRECISE(0.5)", "0.52049987781304653766"},
    {"ERFC.PRECISE(0.5)", "0.47950012218695346232"},
    {"EXPON.DIST(1,2,TRUE)", "0.8646647167633873081"},
    {"F.DIST(1,2,3,TRUE)", "0.53524199845510992134"},
    {"F.DIST.RT(1,2,3)", "0.46475800154489007866"},
    {"F.INV(0.5,2,3)", "0.8811015779522993398"},
    {"F.INV.RT(0.5,2,3)", "0.8811015779522993398"},
    {"F.TEST(A1:A5,A1:A5)", "1"},
    {"FLOOR.MATH(2.5)", "#NAME?"},
    {"FLOOR.PRECISE(2.5)", "#NAME?"},
    {"FORECAST.LINEAR(6,A1:A5,A1:A5)", "#NAME?"},
    {"FORMULATEXT(C1)", "#NAME?"},
    {"GAMMA(5)", "24"},
    {"GAMMA.DIST(2,3,1,TRUE)", "0.32332358381693654053"},
    {"GAMMA.INV(0.5,3,1)", "2.674060313723560318"},
    {"GAMMALN.PRECISE(5)", "#NAME?"},
    {"GAUSS(1)", "#NAME?"},
    {"HYPGEOM.DIST(1,4,8,20,FALSE)", "0.3632610939112487457"},
    {"IFNA(NA(),3)", "3"},
    {"IFS(1>2,1,TRUE,2)", "2"},
    {"IMCOSH(\"1+i\")", "0.83373002513114904895+0.9888977057628650964i"},
    {"IMCOT(\"1+i\")", "0.21762156185440268139-0.8680141428959249486i"},
    {"IMCSC(\"1+i\")", "0.6215180171704284212-0.30393100162842645031i"},
    {"IMCSCH(\"1+i\")", "0.30393100162842645031-0.62151801717042842125i"},
    {"IMSEC(\"1+i\")", "0.4983370305551867852+0.591083841721045048i"},
    {"IMSECH(\"1+i\")", "0.4983370305551867852-0.591083841721045048i"},
    {"IMSINH(\"1+i\")", "0.6349639147847361083+1.2984575814159772949i"},
    {"IMTAN(\"1+i\")", "0.27175258531951171657+1.0839233273386945435i"},
    {"ISFORMULA(C1)", "TRUE"},
    {"ISO.CEILING(2.5)", "#NAME?"},
    {"ISOWEEKNUM(45359)", "10"},
    {"LOGNORM.DIST(2,0,1,TRUE)", "0.75589140421441726594"},
    {"LOGNORM.INV(0.5,0,1)", "1"},
    {"MAXIFS(A1:A5,A1:A5,\"<4\")", "3"},
    {"MINIFS(A1:A5,A1:A5,\">2\")", "3"},
    {"MODE.SNGL(1,2,2,3)", "2"},
    {"MUNIT(1)", "1"},
    {"NEGBINOM.DIST(2,3,0.5,FALSE)", "0.1875"},
    {"NETWORKDAYS.INTL(45352,45382,1)", "#NAME?"},
    {"NORM.DIST(1,0,1,TRUE)", "0.8413447460685429486"},
    {"NORM.INV(0.5,0,1)", "0"},
    {"NORM.S.DIST(1,TRUE)", "#NAME?"},
    {"NORM.S.INV(0.5)", "0"},
    {"NUMBERVALUE(\"1.5\")", "#N/A"},
    {"PDURATION(0.1,1,2)", "#NAME?"},
    {"PERCENTILE.EXC(A1:A5,0.5)", "3"},
    {"PERCENTILE.INC(A1:A5,0.5)", "3"},
    {"PERCENTRANK.EXC(A1:A5,3)", "0.49999999999999999997"},
    {"PERCENTRANK.INC(A1:A5,3)", "0.49999999999999999997"},
    {"PERMUTATIONA(3,2)", "9"},
    {"PHI(0)", "#NAME?"},
    {"POISSON.DIST(2,3,FALSE)", "0.22404180765538774341"},
    {"QUARTILE.EXC(A1:A5,1)", "1.5"},
    {"QUARTILE.INC(A1:A5,1)", "2"},
    {"RANK.AVG(2,A1:A5)", "4"},
    {"RANK.EQ(2,A1:A5)", "4"},
    {"RRI(2,1,2)", "0.41421356237309504876"},
    {"SEC(1)", "1.8508157176809256179"},
    {"SECH(1)", "0.6480542736638853995"},
    {"SHEET()", "1"},
    {"SHEETS()", "1"},
    {"SKEW.P(A1:A5)", "#NAME?"},
    {"STDEV.P(A1:A5)", "1.4142135623730950488"},
    {"STDEV.S(A1:A5)", "1.581138830084189666"},
    {"SWITCH(2,1,\"a\",2,\"b\")", "b"},
    {"T.DIST(1,3,TRUE)", "#NAME?"},
    {"T.DIST.2T(1,3)", "#NAME?"},
    {"T.DIST.RT(1,3)", "#NAME?"},
    {"T.INV(0.5,3)", "0"},
    {"T.INV.2T(0.5,3)", "0.76489232840434528016"},
    {"T.TEST(A1:A5,A1:A5,2,1)", "#DIV/0!"},
    {"TEXTJOIN(\"-\",TRUE,\"a\",\"b\")", "a-b"},
    {"UNICHAR(1046)", "Ж"},
    {"UNICODE(\"Ж\")", "1046"},
    {"VAR.P(A1:A5)", "2"},
    {"VAR.S(A1:A5)", "2.5"},
    {"WEIBULL.DIST(1,2,3,TRUE)", "0.10516068318563022543"},
    {"WORKDAY.INTL(45352,5,1)", "#NAME?"},
    {"XOR(TRUE,FALSE)", "TRUE"},
    {"Z.TEST(A1:A5,2)", "0.07864960352514256531"},
    {"EOMONTH(45359,1)", "2024/04/30"},
    {"NETWORKDAYS(45352,45382)", "21"},
    {"EDATE(45359,1)", "2024/04/08"},
    {"WORKDAY(45352,5)", "2024/03/08"},
    {"YEARFRAC(45292,45474)", "0.5"},
    {"ISEVEN(4)", "TRUE"},
    {"ISODD(4)", "FALSE"},
    {"GCD(12,18)", "6"},
    {"LCM(4,6)", "12"},
    {"MROUND(7,3)", "6"},
    {"QUOTIENT(7,2)", "3"},
    {"RANDBETWEEN(1,1)", "1"},
    {"WEEKNUM(45359)", "10"},
    {"SQRTPI(1)", "1.7724538509055160273"},
    {"HEX2DEC(\"FF\")", "255"},
    {"DEC2HEX(255)", "FF"},
    {"BIN2DEC(\"101\")", "5"},
    {"CONVERT(1,\"m\",\"cm\")", "100"},
    {"DELTA(1,1)", "1"},
    {"ERF(0.5)", "0.52049987781304653766"},
    {"ERFC(0.5)", "0.47950012218695346232"},
    {"FACTDOUBLE(5)", "15"},
    {"MULTINOMIAL(1,2)", "3"},
    {"SERIESSUM(1,0,1,A1:A2)", "3"},
    {"EFFECT(0.1,4)", "0.103812890625"},
    {"NOMINAL(0.1,4)", "0.09645475633778051762"},
    {"XNPV(0.1,A1:A2,A3:A4)", "2.999477820619122412"},
    {"COMPLEX(1,1)", "1+i"},
    {"IMABS(\"3+4i\")", "5"},
    {"IMREAL(\"3+4i\")", "3"},
    {"IMSUM(\"1+i\",\"2\")", "3+i"},
    {"BESSELJ(1,0)", "0.76519768655796655145"},
    {"MODE.MULT(1,2,2,3)", "2"},
    {"UNIQUE(A1:A5)", "#NAME?"},
    {"XLOOKUP(3,A1:A5,A1:A5)", "#NAME?"},
    {"XMATCH(3,A1:A5)", "#NAME?"},
    {"SEQUENCE(1)", "#NAME?"},
    {"FILTER(A1:A5,A1:A5>3)", "#NAME?"},
    {"SORT(A1:A5)", "#NAME?"},
    {"TEXTBEFORE(\"a-b\",\"-\")", "#NAME?"},
    {"TEXTAFTER(\"a-b\",\"-\")", "#NAME?"},
    {"VSTACK(1,2)", "#NAME?"},

};

void FillLaterCalls(TsWorkbook& ABook) {
  TsWorksheet* s = ABook.AddWorksheet("Later");
  for (LongWord r = 0; r < 5; ++r) {
    s->WriteNumber(r, 0, r + 1.0);
    s->WriteUTF8Text(r, 1, r % 2 ? "k1" : "k0");
  }
  for (std::size_t i = 0; i < std::size(kLaterCalls); ++i) s->WriteFormula(LongWord(i), 2, kLaterCalls[i].Formula);
}

// XLSX → XLS → XLSX (and ODS) keeps each call's name and arguments; the XLSX file
// names the functions after Excel 2007 under "_xlfn." (FILTER and SORT
// under "_xlfn._xlws."), the XLS file calls them through NAME records
// "_xlfn.NAME" and the Analysis ToolPak's through the add-in's EXTERNNAME.
TEST(SheetFormulas, EveryLaterFunctionGoesThroughXlsxAndXls) {
  TsWorkbook book;
  FillLaterCalls(book);
  TsWorkbook xlsx, xls, again, ods;
  xlsx.ReadFromBytes(book.WriteToBytes(sfOOXML), sfOOXML);
  const AnsiString xlsBytes = xlsx.WriteToBytes(sfExcel8);
  xls.ReadFromBytes(xlsBytes, sfExcel8);
  again.ReadFromBytes(xls.WriteToBytes(sfOOXML), sfOOXML);
  ods.ReadFromBytes(again.WriteToBytes(sfOpenDocument), sfOpenDocument);
  TZipMemoryReader zip(xls.WriteToBytes(sfOOXML));
  const std::string sheet = zip.Read("xl/worksheets/sheet1.xml");
  const std::set<std::string> names = NameRecords(xlsBytes);
  for (std::size_t i = 0; i < std::size(kLaterCalls); ++i) {
    const std::string formula = kLaterCalls[i].Formula;
    for (TsWorkbook* b : {&xlsx, &xls, &again, &ods})
      EXPECT_EQ(b->GetFirstWorksheet()->FindCell(LongWord(i), 2)->FormulaValue, formula);
    const std::string name = formula.substr(0, formula.find('('));
    const bool excel2007 = i < 5, addIn = fpsheet_io::IsAddInFunction(name);
    const std::string prefix = excel2007 || addIn ? "" : name == "FILTER" || name == "SORT" ? "_xlfn._xlws." : "_xlfn.";
    EXPECT_NE(sheet.find("<f>" + prefix + std::string(fpsheet_io::XmlEscape(formula)) + "</f>"), std::string::npos)
        << formula;
    if (!addIn) {
      EXPECT_EQ(names.count(prefix.empty() ? "_xlfn." + name : prefix + name), 1u) << formula;
    }
  }
}

// Gnumeric's XLS of openpyxl's XLSX of the calls, and after them the
// calls it writes as its own functions with other arguments
// (sheet/laterall.ssconvert.xls, by "ssconvert fx.xlsx fx.xls"): each reads
// as the call, with the value Gnumeric gave it, and goes so to XLSX; but
// where the file holds another call (Gnumeric's): the four whose arguments
// it lost keep their values alone, and some go under older names of the
// same function.
TEST(SheetFormulas, GnumericsXlsOfEveryLaterFunctionReads) {
  const std::map<std::string, std::string> other = {
      {"AVERAGEIF(A1:A5,\">2\")", ""},
      {"AVERAGEIFS(A1:A5,B1:B5,\"k0\")", ""},
      {"COUNTIFS(B1:B5,\"k0\")", ""},
      {"SUMIFS(A1:A5,B1:B5,\"k1\",A1:A5,\">1\")", ""},
      // (Older names Gnumeric gives the same functions.)
      {"BETA.INV(0.5,2,3)", "BETAINV(0.5,2,3)"}, {"BINOM.DIST(3,10,0.5,FALSE)", "BINOMDIST(3,10,0.5,FALSE)"},
      {"CHISQ.DIST.RT(2,3)", "CHIDIST(2,3)"}, {"CHISQ.INV.RT(0.5,3)", "CHIINV(0.5,3)"},
      {"CHISQ.TEST(A1:A2,A3:A4)", "CHITEST(A1:A2,A3:A4)"},
      {"CONFIDENCE.NORM(0.05,1,100)", "CONFIDENCE(0.05,1,100)"},
      {"COVARIANCE.P(A1:A5,A1:A5)", "COVAR(A1:A5,A1:A5)"}, {"ERF.PRECISE(0.5)", "ERF(0.5)"},
      {"ERFC.PRECISE(0.5)", "ERFC(0.5)"}, {"EXPON.DIST(1,2,TRUE)", "EXPONDIST(1,2,TRUE)"},
      {"F.DIST.RT(1,2,3)", "FDIST(1,2,3)"}, {"F.INV.RT(0.5,2,3)", "FINV(0.5,2,3)"},
      {"F.TEST(A1:A5,A1:A5)", "FTEST(A1:A5,A1:A5)"}, {"GAMMA.DIST(2,3,1,TRUE)", "GAMMADIST(2,3,1,TRUE)"},
      {"GAMMA.INV(0.5,3,1)", "GAMMAINV(0.5,3,1)"}, {"HYPGEOM.DIST(1,4,8,20,FALSE)", "HYPGEOMDIST(1,4,8,20)"},
      {"LOGNORM.INV(0.5,0,1)", "LOGINV(0.5,0,1)"}, {"MODE.SNGL(1,2,2,3)", "MODE(1,2,2,3)"},
      {"NORM.DIST(1,0,1,TRUE)", "NORMDIST(1,0,1,TRUE)"}, {"NORM.INV(0.5,0,1)", "NORMINV(0.5,0,1)"},
      {"NORM.S.INV(0.5)", "NORMSINV(0.5)"}, {"PERCENTILE.INC(A1:A5,0.5)", "PERCENTILE(A1:A5,0.5)"},
      {"PERCENTRANK.INC(A1:A5,3)", "PERCENTRANK(A1:A5,3)"}, {"POISSON.DIST(2,3,FALSE)", "POISSON(2,3,FALSE)"},
      {"QUARTILE.INC(A1:A5,1)", "QUARTILE(A1:A5,1)"}, {"RANK.EQ(2,A1:A5)", "RANK(2,A1:A5)"},
      {"STDEV.P(A1:A5)", "STDEVP(A1:A5)"}, {"STDEV.S(A1:A5)", "STDEV(A1:A5)"}, {"T.INV.2T(0.5,3)", "TINV(0.5,3)"},
      {"T.TEST(A1:A5,A1:A5,2,1)", "TTEST(A1:A5,A1:A5,2,1)"}, {"VAR.P(A1:A5)", "VARP(A1:A5)"},
      {"VAR.S(A1:A5)", "VAR(A1:A5)"}, {"WEIBULL.DIST(1,2,3,TRUE)", "WEIBULL(1,2,3,TRUE)"},
      {"Z.TEST(A1:A5,2)", "ZTEST(A1:A5,2)"},
  };
  const struct {
    const char* Formula;
    const char* Value;
  } own[] = {
      {"CHISQ.DIST(2,3,FALSE)", "0.20755374871029735168"},    {"F.DIST(1,2,3,FALSE)", "0.27885480092693401576"},
      {"LOGNORM.DIST(2,0,1,FALSE)", "0.15687401927898109134"}, {"NEGBINOM.DIST(2,3,0.5,TRUE)", "0.5"},
      {"BINOM.INV(10,0.5,0.3)", "4"},                         {"CHISQ.INV(0.5,3)", "2.3659738843753382667"},
      {"F.INV(0.5,2,3)", "0.8811015779522993398"},
  };
  TsWorkbook book;
  book.ReadFromFile(std::string(TestDir()) + "/platform/sheet/laterall.ssconvert.xls");
  TsWorkbook xlsx;
  xlsx.ReadFromBytes(book.WriteToBytes(sfOOXML), sfOOXML);
  auto check = [&](LongWord ARow, const std::string& AFormula, const std::string& AValue) {
    const auto found = other.find(AFormula);
    const std::string formula = found != other.end() ? found->second : AFormula;
    for (const TsWorkbook* b : {&book, &xlsx}) {
      const TCell* cell = b->GetFirstWorksheet()->FindCell(ARow, 2);
      ASSERT_NE(cell, nullptr) << AFormula;
      EXPECT_EQ(cell->FormulaValue, formula) << AFormula;
      const std::string value = TsWorksheet::ReadAsUTF8Text(*cell, b);
      char* end = nullptr;
      const double number = std::strtod(value.c_str(), &end);
      if (!value.empty() && *end == '\0' && std::isdigit(static_cast<unsigned char>(AValue.back())) &&
          AValue.find('/') == std::string::npos) {  // (the dates shown as dates apart)
        EXPECT_NEAR(number, std::strtod(AValue.c_str(), nullptr), std::fabs(number) * 1e-12) << AFormula;
      }
    }
  };
  for (std::size_t i = 0; i < std::size(kLaterCalls); ++i) check(LongWord(i), kLaterCalls[i].Formula, kLaterCalls[i].Gnumeric);
  for (std::size_t i = 0; i < std::size(own); ++i) check(LongWord(std::size(kLaterCalls) + i), own[i].Formula, own[i].Value);
}

// Gnumeric calculates each call from our XLS file as from openpyxl's XLSX,
// but for the functions it calculates under names of its own (BINOM.INV as
// R.QBINOM, ERF.PRECISE as ERF...): it reads them from XLSX files, and
// writes them to XLS files under its names, but does not know them under
// "_xlfn." in an XLS file, where Excel keeps them (#NAME?).
TEST(SheetFormulas, GnumericCalculatesEveryLaterFunctionFromOurXls) {
  const std::set<std::string> renamed = {"BINOM.INV",    "CHISQ.DIST",   "ERF.PRECISE",   "ERFC.PRECISE",
                                         "F.DIST",       "LOGNORM.DIST", "NEGBINOM.DIST", "T.INV"};
  if (!HaveProgram("ssconvert")) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
  TTempDir dir;
  TsWorkbook book;
  FillLaterCalls(book);
  book.WriteToFile(dir.File("later.xls"), true);
  std::istringstream csv(Ssconvert(dir, dir.File("later.xls"), dir.File("later.csv"), "--recalc"));
  std::size_t i = 0;
  for (std::string line; std::getline(csv, line) && i < std::size(kLaterCalls); ++i) {
    // (The third field; Gnumeric quotes those with a comma.)
    std::size_t at = line.find(',', line.find(',') + 1) + 1;
    std::string value = line.substr(at);
    if (value.size() > 1 && value[0] == '"') value = value.substr(1, value.size() - 2);
    const std::string formula = kLaterCalls[i].Formula;
    const std::string expected =
        renamed.count(formula.substr(0, formula.find('('))) ? "#NAME?" : kLaterCalls[i].Gnumeric;
    char* end = nullptr;
    const double ours = std::strtod(value.c_str(), &end);
    if (!value.empty() && *end == '\0' && std::isdigit(static_cast<unsigned char>(expected.back())) &&
        expected.find_first_of("i+") == std::string::npos) {
      EXPECT_NEAR(ours, std::strtod(expected.c_str(), nullptr), std::fabs(ours) * 1e-12) << kLaterCalls[i].Formula;
    } else {
      EXPECT_EQ(value, expected) << kLaterCalls[i].Formula;
    }
  }
  EXPECT_EQ(i, std::size(kLaterCalls));
}


// Error values in OpenFormula keep their "!" (which between references is
// the intersection): in arguments, comparisons, arrays and lost references,
// as Gnumeric and LibreOffice write them, and through our own files.
TEST(SheetFormulas, OdsErrorValuesKeepTheirText) {
  struct TCase {
    const char* Ods;      // table:formula, XML-escaped
    const char* Formula;  // as read
    const char* Value;    // calculated, A1 = 1, B1 = 2 (nullptr: not looked at)
  };
  const TCase cases[] = {
      {"of:=IF([.A1]&gt;0;#DIV/0!;1)", "IF(A1>0,#DIV/0!,1)", "#DIV/0!"},
      {"of:=ISERROR(#REF!)", "ISERROR(#REF!)", "TRUE"},
      {"of:=IFERROR(#NULL!;2)", "IFERROR(#NULL!,2)", "2"},
      {"of:=SUM([.A1];#REF!)", "SUM(A1,#REF!)", "#REF!"},
      {"of:=ERROR.TYPE(#VALUE!)", "ERROR.TYPE(#VALUE!)", nullptr},
      {"of:=ISNA(#N/A)+ISERR(#NUM!)+ISERR(#NAME?)", "ISNA(#N/A)+ISERR(#NUM!)+ISERR(#NAME?)", nullptr},
      {"of:=IF([.A1]=1;#n/a;0)", "IF(A1=1,#N/A,0)", "#N/A"},
      {"of:=SUM([.#REF!])", "SUM(#REF!)", "#REF!"},
      {"of:=[$'Other'.#REF!]+1", "#REF!+1", "#REF!"},
      {"of:=COUNT({1;#N/A|#DIV/0!;2})", "COUNT({1,#N/A;#DIV/0!,2})", nullptr},
      {"of:=[.A1:.A2]![.A1:.B1]", "A1:A2 A1:B1", "1"},
      {"of:=&quot;Hi!&quot;&amp;&quot;#REF!&quot;", "\"Hi!\"&\"#REF!\"", "Hi!#REF!"},
  };
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Ошибки");
  s->WriteNumber(0, 0, 1);
  s->WriteNumber(0, 1, 2);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    s->WriteFormula(LongWord(i + 1), 2, std::to_string(i + 100) + "+0");
  book.AddWorksheet("Other");
  // The formulas put into the file as the other programs spell them.
  TZipMemoryReader zip(book.WriteToBytes(sfOpenDocument));
  TZipMemoryWriter out;
  for (const AnsiString& name : zip.Names()) {
    AnsiString data = zip.Read(name);
    if (name == "content.xml")
      for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string placeholder = "\"of:=" + std::to_string(i + 100) + "+0\"";
        const std::size_t at = data.find(placeholder);
        ASSERT_NE(at, std::string::npos) << placeholder;
        data.replace(at, placeholder.size(), "\"" + std::string(cases[i].Ods) + "\"");
      }
    out.Add(name, data, name == "mimetype");
  }
  TsWorkbook read;
  read.ReadFromBytes(out.Finish(), sfOpenDocument);
  read.CalcFormulas();
  const TsWorksheet* r = read.GetFirstWorksheet();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCell* cell = r->FindCell(LongWord(i + 1), 2);
    ASSERT_NE(cell, nullptr) << cases[i].Ods;
    EXPECT_EQ(cell->FormulaValue, cases[i].Formula) << cases[i].Ods;
    if (cases[i].Value) {
      EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*cell, &read), cases[i].Value) << cases[i].Ods;
    }
  }
  // Through our own files of each format the formulas come back the same.
  for (TsSpreadsheetFormat f : {sfOpenDocument, sfOOXML, sfExcel8}) {
    SCOPED_TRACE(TsWorkbook::FormatName(f));
    TsWorkbook back;
    back.ReadFromBytes(read.WriteToBytes(f), f);
    for (std::size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(back.GetFirstWorksheet()->FindCell(LongWord(i + 1), 2)->FormulaValue, cases[i].Formula);
  }
  // A reference a row deletion lost, saved and read again.
  TsWorkbook lost;
  TsWorksheet* l = lost.AddWorksheet("S");
  l->WriteNumber(1, 0, 5);
  l->WriteFormula(0, 1, "SUM(A2)");
  l->DeleteRow(1);
  TsWorkbook lostBack;
  lostBack.ReadFromBytes(lost.WriteToBytes(sfOpenDocument), sfOpenDocument);
  EXPECT_EQ(lostBack.GetFirstWorksheet()->FindCell(0, 1)->FormulaValue, "SUM(#REF!)");
}


// A worksheet named like a cell, an R1C1 cell or a truth value keeps its
// quotes when a formula naming it is rewritten (rows inserted, cells
// copied, files written).
TEST(SheetFormulas, SheetNamesLikeCellsStayQuoted) {
  const char* const names[] = {"A1", "XFD1048576", "R1C1", "R2", "C", "rc", "TRUE", "false", "Abc7"};
  TsWorkbook book;
  TsWorksheet* main = book.AddWorksheet("Main");
  for (std::size_t i = 0; i < std::size(names); ++i) {
    book.AddWorksheet(names[i])->WriteNumber(0, 0, double(i + 1));
    main->WriteFormula(LongWord(i), 0, "'" + std::string(names[i]) + "'!A1+0");
  }
  main->InsertRow(0);
  main->CopyCell(1, 0, 1, 1, main);
  EXPECT_EQ(main->FindCell(1, 1)->FormulaValue, "'A1'!B1+0");
  for (std::size_t i = 0; i < std::size(names); ++i)
    EXPECT_EQ(main->FindCell(LongWord(i + 1), 0)->FormulaValue, "'" + std::string(names[i]) + "'!A1+0");
  for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8}) {
    SCOPED_TRACE(TsWorkbook::FormatName(f));
    TsWorkbook b;
    b.ReadFromBytes(book.WriteToBytes(f), f);
    b.CalcFormulas();
    const TsWorksheet* s = b.GetFirstWorksheet();
    for (std::size_t i = 0; i < std::size(names); ++i) {
      EXPECT_EQ(s->FindCell(LongWord(i + 1), 0)->FormulaValue, "'" + std::string(names[i]) + "'!A1+0");
      EXPECT_EQ(s->ReadAsUTF8Text(LongWord(i + 1), 0), std::to_string(i + 1)) << names[i];
    }
  }
  TZipMemoryReader zip(book.WriteToBytes(sfOOXML));
  EXPECT_NE(zip.Read("xl/worksheets/sheet1.xml").find("<f>'R1C1'!A1+0</f>"), std::string::npos);
}


std::string Repeated(const std::string& AHead, const std::string& APart, int ACount, const std::string& ATail) {
  std::string f = AHead;
  for (int i = 0; i < ACount; ++i) f += APart;
  return f + ATail;
}

// WriteFormula refuses what Excel's files cannot hold (8 192 characters
// with the "=", 255 arguments, 64 levels of functions nested), what does not read,
// and references over several worksheets the workbook does not have, naming
// the worksheet and the cell; the cell keeps what it held.
TEST(SheetFormulas, WriteFormulaRefusesWhatTheFilesCannotHold) {
  struct TCase {
    std::string Formula;
    const char* Refusal;  // part of the message, nullptr: written
  };
  const TCase cases[] = {
      {Repeated("=A1", "+A1", 2729, "+1"), nullptr},  // 8 192 characters
      {Repeated("=A1", "+A1", 2729, "+11"), "the formula has 8193 characters (the files hold 8192)"},
      {Repeated("=1", "+1", 40000, ""), "the formula has 80002 characters"},
      {Repeated("=SUM(1", ",1", 254, ")"), nullptr},
      {Repeated("=SUM(1", ",1", 255, ")"), "the function SUM with 256 arguments"},
      {Repeated("=CHOOSE(1", ",1", 260, ")"), "the function CHOOSE with 261 arguments"},
      {Repeated("=", "ABS(", 64, "1") + std::string(64, ')'), nullptr},
      {Repeated("=", "ABS(", 65, "1") + std::string(65, ')'), "functions are nested more than 64 levels deep"},
      {Repeated("=", "(", 65, "1") + std::string(65, ')'), nullptr},  // parentheses are no level
      {Repeated("=", "-(", 256, "+1") + std::string(256, ')'), nullptr},
      {Repeated("=", "(", 257, "1") + std::string(257, ')'), "parentheses are nested more than 256 levels deep"},
      {"=SUM(1,", "is refused: it holds"},
      {"=1+", "is refused: it holds a formula that ends where a value is due"},
      {"=(1", "is refused: it holds"},
      {"=1)", "is refused: it holds"},
      {"=SUM(Jan:Feb!A1)", "it names the worksheet \"Jan\", which the workbook does not have"},
      {"=SUM('Q 1':Q2!B2:C3)", "it names the worksheet \"Q 1\", which the workbook does not have"},
      {"=SUM('Q1:Q2'!A1)", "it names the worksheet \"Q1\", which the workbook does not have"},
      {"=SUM(A1:B2)+'Лист 2'!A1+Jan!A1+\"Jan:Feb!A1\"", nullptr},
      {"=NOSUCHFUNCTION(1)+nosuchname", nullptr},
      {"=SUMIFS()", "the function SUMIFS without arguments, which it takes"},
      {"=_xlfn.STDEV.S()+1", "the function _xlfn.STDEV.S without arguments"},
      {"=EOMONTH()", "the function EOMONTH without arguments"},
      {"=SHEETS()+NOSUCHFUNCTION()", nullptr},
  };
  for (const TCase& c : cases) {
    TsWorkbook book;
    TsWorksheet* s = book.AddWorksheet("Итоги");
    s->WriteNumber(4, 2, 7);
    const std::string what = c.Formula.substr(0, 30);
    try {
      s->WriteFormula(4, 2, c.Formula);
      EXPECT_EQ(c.Refusal, nullptr) << what;
      EXPECT_EQ("=" + s->FindCell(4, 2)->FormulaValue, c.Formula);
    } catch (const RaisedException& e) {
      ASSERT_NE(c.Refusal, nullptr) << what << ": " << e.Object()->Message();
      const std::string message = e.Object()->Message();
      EXPECT_EQ(message.rfind("Worksheet \"Итоги\", cell C5: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.Refusal), std::string::npos) << message;
      EXPECT_FALSE(s->FindCell(4, 2)->HasFormula()) << what;
      EXPECT_EQ(s->ReadAsNumber(4, 2), 7) << what;
    }
  }
}

// Gnumeric's ODS spelling of references over several worksheets
// ("[$'Q1'.A1:$'Q2'.A2]") reads as Excel's, with the file's values.
TEST(SheetFormulas, OdsReferencesOverSeveralWorksheetsRead) {
  struct TCase {
    const char* Ods;
    const char* Formula;
  };
  const TCase cases[] = {
      {"of:=SUM([$'Q1'.A1:$'Q2'.A1])", "SUM('Q1:Q2'!A1)"},
      {"of:=SUM([$'Q1'.A1:$'Q2'.A2])", "SUM('Q1:Q2'!A1:A2)"},
      {"of:=SUM([$Jan.A1:$Feb.A1])", "SUM(Jan:Feb!A1)"},
      {"of:=SUM([$Jan.$A$1:$Feb.B2])+[$Jan.A1]", "SUM(Jan:Feb!$A$1:B2)+Jan!A1"},
  };
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Итоги");
  for (const char* name : {"Q1", "Q2", "Jan", "Feb"}) book.AddWorksheet(name)->WriteNumber(0, 0, 1000);
  for (std::size_t i = 0; i < std::size(cases); ++i) s->WriteFormula(LongWord(i), 0, std::to_string(i + 100) + "+0");
  book.CalcFormulas();
  TZipMemoryReader zip(book.WriteToBytes(sfOpenDocument));
  TZipMemoryWriter out;
  for (const AnsiString& name : zip.Names()) {
    AnsiString data = zip.Read(name);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const std::string placeholder = "\"of:=" + std::to_string(i + 100) + "+0\"";
      if (const std::size_t at = data.find(placeholder); at != std::string::npos)
        data.replace(at, placeholder.size(), "\"" + std::string(cases[i].Ods) + "\"");
    }
    out.Add(name, data, name == "mimetype");
  }
  TsWorkbook read;
  read.ReadFromBytes(out.Finish(), sfOpenDocument);
  TsWorkbook back;
  back.ReadFromBytes(read.WriteToBytes(sfOOXML), sfOOXML);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(read.GetFirstWorksheet()->FindCell(LongWord(i), 0)->FormulaValue, cases[i].Formula);
    EXPECT_EQ(read.GetFirstWorksheet()->ReadAsUTF8Text(LongWord(i), 0), std::to_string(i + 100)) << cases[i].Ods;
    EXPECT_EQ(back.GetFirstWorksheet()->FindCell(LongWord(i), 0)->FormulaValue, cases[i].Formula);
  }
  // Written to ODS in its spelling, they read back the same.
  TsWorkbook again;
  again.ReadFromBytes(read.WriteToBytes(sfOpenDocument), sfOpenDocument);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(again.GetFirstWorksheet()->FindCell(LongWord(i), 0)->FormulaValue, cases[i].Formula);
}

// Gnumeric's XLS file of references over several worksheets reads them
// in the model's spelling ("Jan:Feb!A1"), with the file's values.
TEST(SheetFormulas, XlsReferencesOverSeveralWorksheetsRead) {
  if (!HaveProgram("ssconvert")) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
  TTempDir dir;
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Итоги");
  book.AddWorksheet("Jan")->WriteNumber(0, 0, 1000);
  book.AddWorksheet("Feb")->WriteNumber(0, 0, 2000);
  book.GetWorksheetByName("Feb")->WriteNumber(1, 0, 5);
  s->WriteFormula(0, 0, "1+0");
  s->WriteFormula(1, 0, "2+0");
  TZipMemoryReader zip(book.WriteToBytes(sfOOXML));
  TZipMemoryWriter out;
  for (const AnsiString& name : zip.Names()) {
    AnsiString data = zip.Read(name);
    for (const auto& [from, to] : {std::pair{"<f>1+0</f>", "<f>SUM(Jan:Feb!A1)</f>"}, std::pair{"<f>2+0</f>", "<f>SUM(Jan:Feb!A1:A2)</f>"}})
      if (const std::size_t at = data.find(from); at != std::string::npos) data.replace(at, std::strlen(from), to);
    out.Add(name, data);
  }
  const std::string xlsx = dir.Write("three.xlsx", out.Finish());
  Ssconvert(dir, xlsx, dir.File("three.xls"), "--recalc");
  TsWorkbook read;
  read.ReadFromFile(dir.File("three.xls"));
  const TsWorksheet* r = read.GetWorksheetByName("Итоги");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->FindCell(0, 0)->FormulaValue, "SUM(Jan:Feb!A1)");
  EXPECT_EQ(r->FindCell(1, 0)->FormulaValue, "SUM(Jan:Feb!A1:A2)");
  EXPECT_EQ(r->ReadAsUTF8Text(0, 0), "3000");
  EXPECT_EQ(r->ReadAsUTF8Text(1, 0), "3005");
}

// A reference over several worksheets read from an XLSX file keeps the
// file's value; it goes back to XLSX, ODS and XLS as it is.
TEST(SheetFormulas, ReferencesOverSeveralWorksheetsReadKeptInEachFile) {
  TsWorkbook book;
  book.AddWorksheet("Jan")->WriteNumber(0, 0, 1000);
  book.AddWorksheet("Feb")->WriteNumber(0, 0, 2000);
  TsWorksheet* s = book.AddWorksheet("Итоги");
  s->WriteFormula(1, 2, "1000+2000");
  book.CalcFormulas();
  TZipMemoryReader zip(book.WriteToBytes(sfOOXML));
  TZipMemoryWriter out;
  for (const AnsiString& name : zip.Names()) {
    AnsiString data = zip.Read(name);
    if (const std::size_t at = data.find("<f>1000+2000</f>"); at != std::string::npos)
      data.replace(at, 16, "<f>SUM(Jan:Feb!A1)</f>");
    out.Add(name, data);
  }
  TsWorkbook read;
  read.ReadFromBytes(out.Finish(), sfOOXML);
  const TCell* cell = read.GetWorksheetByName("Итоги")->FindCell(1, 2);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->FormulaValue, "SUM(Jan:Feb!A1)");
  EXPECT_EQ(read.GetWorksheetByName("Итоги")->ReadAsUTF8Text(1, 2), "3000");
  for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8}) {
    TsWorkbook back;
    back.ReadFromBytes(read.WriteToBytes(f), f);
    EXPECT_EQ(back.GetWorksheetByName("Итоги")->FindCell(1, 2)->FormulaValue, "SUM(Jan:Feb!A1)") << TsWorkbook::FormatName(f);
    EXPECT_EQ(back.GetWorksheetByName("Итоги")->ReadAsUTF8Text(1, 2), "3000") << TsWorkbook::FormatName(f);
  }
}

}  // namespace
