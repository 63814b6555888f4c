// The formula calculator against Gnumeric (ssconvert --recalc of an XLSX of
// the same cells written by openpyxl, the values kept here): error values
// written in a formula, arrays of constants, the functions of criteria over
// unions of ranges, references over several worksheets ("Jan:Mar!A1:B2"),
// numbers and dates read from texts in the machine's format settings (Gnumeric
// in the C locale and in ru_RU).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/sheet/xlsformula.h"
#include "platform/zip/zipmem.h"
#include "tests/platform/sheet_calc_data.h"

namespace {

using sheet_calc_data::FillCalcData;
using sheet_calc_data::TCalcCase;

// The cell's value against Gnumeric's text of it: numbers to 14 digits,
// the rest (texts, errors, Booleans) as texts; "" for no value.
void ExpectRefsCalculated(const TCell* ACell, const std::string& AExpected, const std::string& AWhat) {
  ASSERT_NE(ACell, nullptr) << AWhat;
  const AnsiString shown = TsWorksheet::ReadAsUTF8Text(*ACell, nullptr);
  Double number;
  const bool isNumber = fpsheet_io::ParseNumber(AExpected, number) ||
                        (AExpected.size() > 1 && AExpected[0] == '-' &&
                         fpsheet_io::ParseNumber(AExpected.substr(1), number) && (number = -number, true));
  if (isNumber && ACell->ContentType != cctUTF8String) {
    const Double value = ACell->ContentType == cctDateTime
                             ? fpsheet_io::FileSerialOf(ACell->DateTimeValue, fpsheet_io::FormatTextOf(ACell->Format))
                             : ACell->NumberValue;
    EXPECT_TRUE(ACell->ContentType == cctNumber || ACell->ContentType == cctDateTime) << AWhat << " gives " << shown;
    EXPECT_NEAR(value, number, std::fabs(number) * 1e-14) << AWhat << " gives " << shown;
  } else {
    EXPECT_EQ(shown, AExpected) << AWhat;
  }
}

// The calculator's data (sheet_calc_data.h) and four worksheets after it,
// Jan, Feb, Mid and Mar, with A1:B2 of 1 2 / 3 "x", 10 20 / (empty) TRUE,
// 100 200 / 300 400 and 1000 "5" / 0.5 -2.
void FillSheetsData(TsWorkbook& ABook) {
  FillCalcData(ABook);
  TsWorksheet* jan = ABook.AddWorksheet("Jan");
  jan->WriteNumber(0, 0, 1);
  jan->WriteNumber(0, 1, 2);
  jan->WriteNumber(1, 0, 3);
  jan->WriteUTF8Text(1, 1, "x");
  TsWorksheet* feb = ABook.AddWorksheet("Feb");
  feb->WriteNumber(0, 0, 10);
  feb->WriteNumber(0, 1, 20);
  feb->WriteBoolValue(1, 1, true);
  TsWorksheet* mid = ABook.AddWorksheet("Mid");
  for (LongWord r = 0; r < 2; ++r)
    for (LongWord c = 0; c < 2; ++c) mid->WriteNumber(r, c, 100.0 * (r * 2 + c + 1));
  TsWorksheet* mar = ABook.AddWorksheet("Mar");
  mar->WriteNumber(0, 0, 1000);
  mar->WriteUTF8Text(0, 1, "5");
  mar->WriteNumber(1, 0, 0.5);
  mar->WriteNumber(1, 1, -2);
}

// The formulas go to column H; AAsFile: put in the cells as a file's
// reader puts them (WriteFormula refuses a reference over a worksheet the
// workbook does not have), else written with WriteFormula.
template <std::size_t N>
void ExpectRefsTable(const TCalcCase (&ACases)[N], bool AAsFile = false) {
  TsWorkbook book;
  FillSheetsData(book);
  TsWorksheet* s = book.GetFirstWorksheet();
  for (std::size_t i = 0; i < N; ++i) {
    if (!AAsFile) {
      s->WriteFormula(LongWord(i), 7, ACases[i].Formula);
      continue;
    }
    TCell* cell = s->GetCell(LongWord(i), 7);
    cell->FormulaValue = ACases[i].Formula;
    cell->ContentType = cctFormula;
  }
  book.CalcFormulas();
  for (std::size_t i = 0; i < N; ++i)
    ExpectRefsCalculated(s->FindCell(LongWord(i), 7), ACases[i].Gnumeric, ACases[i].Formula);
}

}  // namespace

// Each error value written in a formula, through every IS- function,
// ERROR.TYPE, IFERROR and IFNA; errors in arrays of constants.
TEST(SheetCalc, ErrorValuesWrittenInAFormula) {
  const TCalcCase cases[] = {
      {"ISERROR(#NULL!)", "TRUE"},
      {"ISERR(#NULL!)", "TRUE"},
      {"ISNA(#NULL!)", "FALSE"},
      {"ISNUMBER(#NULL!)", "FALSE"},
      {"ISTEXT(#NULL!)", "FALSE"},
      {"ISBLANK(#NULL!)", "FALSE"},
      {"ISLOGICAL(#NULL!)", "FALSE"},
      {"ISNONTEXT(#NULL!)", "TRUE"},
      {"ISREF(#NULL!)", "FALSE"},
      {"ERROR.TYPE(#NULL!)", "1"},
      {"N(#NULL!)", "#NULL!"},
      {"T(#NULL!)", "#NULL!"},
      {"IFERROR(#NULL!,1)", "1"},
      {"IFNA(#NULL!,1)", "#NULL!"},
      {"#NULL!", "#NULL!"},
      {"ISERROR(#DIV/0!)", "TRUE"},
      {"ISERR(#DIV/0!)", "TRUE"},
      {"ISNA(#DIV/0!)", "FALSE"},
      {"ISNUMBER(#DIV/0!)", "FALSE"},
      {"ISTEXT(#DIV/0!)", "FALSE"},
      {"ISBLANK(#DIV/0!)", "FALSE"},
      {"ISLOGICAL(#DIV/0!)", "FALSE"},
      {"ISNONTEXT(#DIV/0!)", "TRUE"},
      {"ISREF(#DIV/0!)", "FALSE"},
      {"ERROR.TYPE(#DIV/0!)", "2"},
      {"N(#DIV/0!)", "#DIV/0!"},
      {"T(#DIV/0!)", "#DIV/0!"},
      {"IFERROR(#DIV/0!,1)", "1"},
      {"IFNA(#DIV/0!,1)", "#DIV/0!"},
      {"#DIV/0!", "#DIV/0!"},
      {"ISERROR(#VALUE!)", "TRUE"},
      {"ISERR(#VALUE!)", "TRUE"},
      {"ISNA(#VALUE!)", "FALSE"},
      {"ISNUMBER(#VALUE!)", "FALSE"},
      {"ISTEXT(#VALUE!)", "FALSE"},
      {"ISBLANK(#VALUE!)", "FALSE"},
      {"ISLOGICAL(#VALUE!)", "FALSE"},
      {"ISNONTEXT(#VALUE!)", "TRUE"},
      {"ISREF(#VALUE!)", "FALSE"},
      {"ERROR.TYPE(#VALUE!)", "3"},
      {"N(#VALUE!)", "#VALUE!"},
      {"T(#VALUE!)", "#VALUE!"},
      {"IFERROR(#VALUE!,1)", "1"},
      {"IFNA(#VALUE!,1)", "#VALUE!"},
      {"#VALUE!", "#VALUE!"},
      {"ISERROR(#REF!)", "TRUE"},
      {"ISERR(#REF!)", "TRUE"},
      {"ISNA(#REF!)", "FALSE"},
      {"ISNUMBER(#REF!)", "FALSE"},
      {"ISTEXT(#REF!)", "FALSE"},
      {"ISBLANK(#REF!)", "FALSE"},
      {"ISLOGICAL(#REF!)", "FALSE"},
      {"ISNONTEXT(#REF!)", "TRUE"},
      {"ISREF(#REF!)", "FALSE"},
      {"ERROR.TYPE(#REF!)", "4"},
      {"N(#REF!)", "#REF!"},
      {"T(#REF!)", "#REF!"},
      {"IFERROR(#REF!,1)", "1"},
      {"IFNA(#REF!,1)", "#REF!"},
      {"#REF!", "#REF!"},
      {"ISERROR(#NAME?)", "TRUE"},
      {"ISERR(#NAME?)", "TRUE"},
      {"ISNA(#NAME?)", "FALSE"},
      {"ISNUMBER(#NAME?)", "FALSE"},
      {"ISTEXT(#NAME?)", "FALSE"},
      {"ISBLANK(#NAME?)", "FALSE"},
      {"ISLOGICAL(#NAME?)", "FALSE"},
      {"ISNONTEXT(#NAME?)", "TRUE"},
      {"ISREF(#NAME?)", "FALSE"},
      {"ERROR.TYPE(#NAME?)", "5"},
      {"N(#NAME?)", "#NAME?"},
      {"T(#NAME?)", "#NAME?"},
      {"IFERROR(#NAME?,1)", "1"},
      {"IFNA(#NAME?,1)", "#NAME?"},
      {"#NAME?", "#NAME?"},
      {"ISERROR(#NUM!)", "TRUE"},
      {"ISERR(#NUM!)", "TRUE"},
      {"ISNA(#NUM!)", "FALSE"},
      {"ISNUMBER(#NUM!)", "FALSE"},
      {"ISTEXT(#NUM!)", "FALSE"},
      {"ISBLANK(#NUM!)", "FALSE"},
      {"ISLOGICAL(#NUM!)", "FALSE"},
      {"ISNONTEXT(#NUM!)", "TRUE"},
      {"ISREF(#NUM!)", "FALSE"},
      {"ERROR.TYPE(#NUM!)", "6"},
      {"N(#NUM!)", "#NUM!"},
      {"T(#NUM!)", "#NUM!"},
      {"IFERROR(#NUM!,1)", "1"},
      {"IFNA(#NUM!,1)", "#NUM!"},
      {"#NUM!", "#NUM!"},
      {"ISERROR(#N/A)", "TRUE"},
      {"ISERR(#N/A)", "FALSE"},
      {"ISNA(#N/A)", "TRUE"},
      {"ISNUMBER(#N/A)", "FALSE"},
      {"ISTEXT(#N/A)", "FALSE"},
      {"ISBLANK(#N/A)", "FALSE"},
      {"ISLOGICAL(#N/A)", "FALSE"},
      {"ISNONTEXT(#N/A)", "TRUE"},
      {"ISREF(#N/A)", "FALSE"},
      {"ERROR.TYPE(#N/A)", "7"},
      {"N(#N/A)", "#N/A"},
      {"T(#N/A)", "#N/A"},
      {"IFERROR(#N/A,1)", "1"},
      {"IFNA(#N/A,1)", "1"},
      {"#N/A", "#N/A"},
      {"COUNT({1,#N/A,2})", "2"},
      {"COUNTA({1,#N/A,2})", "3"},
      {"SUM({1,#N/A,2})", "#N/A"},
      {"ISERROR({#N/A})", "TRUE"},
      {"ISNA({#N/A,1})", "TRUE"},
      {"ERROR.TYPE({#DIV/0!})", "2"},
      {"MAX({1,#NUM!})", "#NUM!"},
      {"IFERROR({#REF!},2)", "2"},
      {"AVERAGE({1,#N/A,2})", "#N/A"},
      {"INDEX({1,#N/A,2},1,2)", "#N/A"},
      {"ISNA(INDEX({1,#N/A,2},1,2))", "TRUE"},
      {"ISERROR(#N/A+1)", "TRUE"},
      {"ERROR.TYPE(#N/A)+1", "8"},
      {"IF(ISNA(#N/A),\"y\",\"n\")", "y"},
      {"SUM(#N/A,1)", "#N/A"},
      {"COUNT(#N/A,1)", "1"},
      {"COUNTA(#N/A,1)", "2"},
      {"IF(#DIV/0!,1,2)", "#DIV/0!"},
      {"IF(TRUE,#REF!,2)", "#REF!"},
      {"AND(TRUE,#VALUE!)", "#VALUE!"},
      {"CHOOSE(1,#REF!,2)", "#REF!"},
      {"CHOOSE(2,#REF!,2)", "2"},
      {"#N/A=#N/A", "#N/A"},
      {"#NUM!&\"x\"", "#NUM!"},
      {"-#NULL!", "#NULL!"},
      {"MAX(1,#NUM!)", "#NUM!"},
      {"COUNTIF(A1:A5,#N/A)", "#N/A"},
      {"MATCH(#N/A,A1:A5,0)", "#N/A"},
      {"ABS(#DIV/0!)", "#DIV/0!"},
      {"LEN(#VALUE!)", "#VALUE!"},
      {"ISNA(NA())", "TRUE"},
      {"ERROR.TYPE(NA())", "7"},
      {"IFERROR(1,#N/A)", "1"},
      {"SUMPRODUCT({1,#N/A})", "#N/A"},
      {"COUNT({1,2;3,#DIV/0!},#N/A)", "3"},
      {"SUM({1,2;3,4})*2", "20"},
      {"INDEX({1,2;3,4},2,2)", "4"},
      {"INDEX({1;2;3},2)", "2"},
      {"INDEX({1,2;3,4},3,1)", "#REF!"},
      {"SUMPRODUCT({1,2},{3,4})", "11"},
      {"{1,2}+0", "1"},
      {"MAX({1,2;3,4})+0", "4"},
      {"ROWS({1,2;3,4})", "2"},
      {"{1,2;3,4}", "1"},
      {"INDEX({1,2,3},3)", "3"},  // (Excel's, as INDEX of a row of cells; Gnumeric gives #REF!)
  };
  ExpectRefsTable(cases);
}

// Arrays of constants given to the functions of a formula that is not an
// array formula, as Gnumeric takes them: the lookups, AND, OR, XOR, the
// criteria functions and CONCATENATE take their values as cells, IF and
// CHOOSE give the array they choose; a function of single values, IF's
// condition, and an operator outside SUMPRODUCT take the first value.
TEST(SheetCalc, ArraysOfConstantsGivenToFunctions) {
  static const TCalcCase cases[] = {
      {"VLOOKUP(2,{1,\"a\";2,\"b\"},2,FALSE)", "b"},
      {"HLOOKUP(2,{1,2;\"a\",\"b\"},2,FALSE)", "b"},
      {"VLOOKUP(2.5,{1,\"a\";2,\"b\";3,\"c\"},2)", "b"},
      {"VLOOKUP(\"b\",{\"a\",1;\"b\",2},2,0)", "2"},
      {"HLOOKUP(\"b\",{\"a\",\"b\";1,2},2,0)", "2"},
      {"VLOOKUP(2,{1,\"a\";2,\"b\"},3,FALSE)", "#REF!"},
      {"MATCH(3,{1,2,3},0)", "3"},
      {"MATCH(2.5,{1,2,3})", "2"},
      {"MATCH(\"b\",{\"a\";\"b\"},0)", "2"},
      {"MATCH(5,{1,2,3},0)", "#N/A"},
      {"AND({TRUE,FALSE})", "FALSE"},
      {"AND({TRUE,TRUE})", "TRUE"},
      {"OR({FALSE,FALSE})", "FALSE"},
      {"OR({FALSE,TRUE})", "TRUE"},
      {"XOR({TRUE,TRUE,TRUE})", "TRUE"},
      {"AND({TRUE,\"x\"})", "TRUE"},
      {"AND({1,0})", "FALSE"},
      {"CHOOSE(2,{1,2},{3,4})", "3"},
      {"SUM(CHOOSE(2,{1,2},{3,4}))", "7"},
      {"SUMPRODUCT(IF({1,0,1},{1,2,3},0))", "6"},
      {"SUM(IF({1,0,1},{1,2,3},0))", "6"},
      {"IF({1,0,1},{1,2,3},0)", "1"},
      {"SUM(IF({0,1,1},{1,2,3},{10,20,30}))", "60"},
      {"SUMPRODUCT(IF({0,1,1},{1,2,3},{10,20,30}))", "60"},
      {"SUM(IF({1,0},{1,2},5))", "3"},
      {"SUMPRODUCT(IF(1,{1,2},0))", "3"},
      {"SUM(CHOOSE({2,1},{1,2},{3,4}))", "7"},
      {"SUM(IFERROR({1,2},0))", "1"},
      {"SUM(ABS({-1,2}))", "1"},
      {"ABS({-1,2})", "1"},
      {"SUM({1,2}*{3,4})", "3"},
      {"{1,2}*{3,4}", "3"},
      {"SUMPRODUCT(ABS({-1,2}))", "1"},
      {"SUMPRODUCT({1,2}*{3,4})", "11"},
      {"COUNTIF({1,2,3},\">1\")", "2"},
      {"COUNTIF({\"a\",\"b\",\"a\"},\"a\")", "2"},
      {"SUMIF({1,2,3},\">1\")", "5"},
      {"SUMIF({1,2,3},\">1\",{4,5,6})", "11"},
      {"AVERAGEIF({1,2,3},\">1\")", "2.5"},
      {"SUMIFS({1,2,3},{1,2,3},\">1\")", "#VALUE!"},
      {"SUMIF({1,2},\">1\",Jan!A1:B1)", "2"},
      {"SUMIF({1,2},\">1\",Jan!A1)", "#VALUE!"},
      {"SUMIF({1,2},\">1\",Jan!A1:C2)", "#VALUE!"},
      {"SUMIF({1;2},\">1\",Jan!A1:B1)", "#VALUE!"},
      {"AVERAGEIF({1,2,3},\">5\")", "#DIV/0!"},
      {"SUM({1,2}+1)", "2"},
      {"SUM({1,2}>1)", "0"},
      {"SUM(--({1,2}>1))", "0"},
      {"MAX({1,5}*2)", "2"},
      {"AVERAGE({1,2}*2)", "2"},
      {"MIN(ABS({-3,2}))", "3"},
      {"CONCATENATE({\"a\",\"b\"})", "ab"},
      {"LEN({\"ab\",\"c\"})", "2"},
      {"SUM(LEN({\"ab\",\"c\"}))", "2"},
      {"UPPER({\"a\",\"b\"})", "A"},
      {"ROUND({1.26,2},1)", "1.3"},
      {"SUM(ROUND({1.26,2.31},1))", "1.3"},
      {"NOT({TRUE,FALSE})", "FALSE"},
      {"COUNT({1,\"a\",TRUE})", "1"},
      {"ISNUMBER({1,\"a\"})", "TRUE"},
      {"INDEX({1,2;3,4},2,1)", "3"},
      {"MAXA({1,\"a\",TRUE})", "1"},
      {"MINA({1,\"a\",TRUE})", "0"},
      {"AVERAGEA({1,\"a\",TRUE})", "0.6666666666666666667"},
      {"MAXA({-1,\"a\"})", "0"},
      {"MINA({5,\"a\"})", "0"},
      {"TEXTJOIN(\"-\",TRUE,{\"a\",\"b\"})", "a-b"},
      {"CONCAT({\"a\",\"b\"})", "ab"},
      {"ROW({1,2})", "#VALUE!"},
      {"COLUMN({1,2})", "#VALUE!"},
      {"OFFSET({1,2},0,0)", "#REF!"},
      {"IFS({1,0},5)", "5"},
      {"COUNTIFS({1,2,3},\">1\")", "2"},
      {"COUNTIFS({1,2,3},\">1\",{4,5,6},\">4\")", "2"},
      {"COUNTIFS({1,2,3},\">1\",{4,5},\">4\")", "#VALUE!"},
      {"COUNTIFS({1;2;3},\">1\",{4,5,6},\">4\")", "#VALUE!"},
      {"COUNTIFS({1,2,3},\">5\")", "0"},
      {"COUNTIFS({\"a\",\"b\",\"a\"},\"a\",{1,2,3},\">1\")", "1"},
      {"INDIRECT({\"A1\"})", "1"},  // (the first value: A1's)
  };
  ExpectRefsTable(cases);
}

// The functions of criteria over a union of ranges: as Gnumeric, COUNTIF
// and its kind test a union's areas each in the formula's row (row 2: A2
// and D2), the *IFS functions meet no cell in one, a union of cells to add
// up is #VALUE!.
TEST(SheetCalc, CriteriaOverAUnionOfRanges) {
  const TCalcCase cases[] = {
      {"COUNTIF((A1:A2,D1:D2),\">1\")", "0"},
      {"SUMIF((A1:A2,D1:D2),\">1\")", "12"},
      {"AVERAGEIF((A1:A2,D1:D2),\">1\")", "#DIV/0!"},
      {"COUNTIFS((A1:A2,D1:D2),\">1\")", "0"},
      {"SUMIFS((A1:A2,D1:D2),A1:A2,\">0\")", "#VALUE!"},
      {"SUMIFS(A1:A2,(A1:A2,D1:D2),\">0\")", "0"},
      {"AVERAGEIFS((A1:A2,D1:D2),A1:A2,\">0\")", "#VALUE!"},
      {"COUNTBLANK((A1:A2,D1:D2))", "0"},
      {"SUMIF(A1:A2,\">1\",(A1:A2,D1:D2))", "#VALUE!"},
      {"COUNTIF((A1:A2),\">1\")", "1"},
      {"COUNTIF((A1:A5,A1:A5),\">1\")", "0"},
      {"MAXIFS((A1:A2,D1:D2),A1:A2,\">0\")", "#VALUE!"},
      {"MINIFS(A1:A2,(A1:A2,D1:D2),\">0\")", "#DIV/0!"},
      {"ISERROR((A1:A2,D1:D2))", "TRUE"},
      {"IFERROR((A1:A2,D1:D2),7)", "7"},
      {"ISREF((A1:A2,D1:D2))", "TRUE"},  // (Excel's; Gnumeric gives FALSE)
  };
  ExpectRefsTable(cases);
}

// References over several worksheets: the cells of each worksheet from
// the first named to the last, in the workbook's order, for the functions
// of lists; #VALUE! as a single value.
TEST(SheetCalc, ReferencesOverSeveralWorksheets) {
  const TCalcCase cases[] = {
      {"SUM(Jan:Mar!A1:B2)", "2034.5"},
      {"COUNT(Jan:Mar!A1:B2)", "12"},
      {"COUNTA(Jan:Mar!A1:B2)", "15"},
      {"AVERAGE(Jan:Mar!A1:B2)", "169.54166666666666667"},
      {"MIN(Jan:Mar!A1:B2)", "-2"},
      {"MAX(Jan:Mar!A1:B2)", "1000"},
      {"PRODUCT(Jan:Mar!A1:B2)", "-2880000000000000"},
      {"STDEV(Jan:Mar!A1:B2)", "294.73959680409828546"},
      {"VAR(Jan:Mar!A1:B2)", "86871.42992424242424"},
      {"STDEVP(Jan:Mar!A1:B2)", "282.19167970941705675"},
      {"VARP(Jan:Mar!A1:B2)", "79632.14409722222222"},
      {"STDEV.S(Jan:Mar!A1:B2)", "294.73959680409828546"},
      {"STDEV.P(Jan:Mar!A1:B2)", "282.19167970941705675"},
      {"VAR.S(Jan:Mar!A1:B2)", "86871.42992424242424"},
      {"VAR.P(Jan:Mar!A1:B2)", "79632.14409722222222"},
      {"MEDIAN(Jan:Mar!A1:B2)", "15"},
      {"AVERAGEA(Jan:Mar!A1:B2)", "135.7"},
      {"MAXA(Jan:Mar!A1:B2)", "1000"},
      {"MINA(Jan:Mar!A1:B2)", "-2"},
      {"COUNTBLANK(Jan:Mar!A1:B2)", "1"},
      {"SUMSQ(Jan:Mar!A1:B2)", "1300518.25"},
      {"LARGE(Jan:Mar!A1,2)", "100"},
      {"SMALL(Jan:Mar!A1,2)", "10"},
      {"MODE(Jan:Mar!A1:B2)", "#N/A"},
      {"GEOMEAN(Jan:Mar!A1:B2)", "#NUM!"},
      {"DEVSQ(Jan:Mar!A1:B2)", "955585.7291666666667"},
      {"AVEDEV(Jan:Mar!A1:B2)", "203.63888888888888891"},
      {"RANK(10,Jan:Mar!A1)", "3"},
      {"COUNTIF(Jan:Mar!A1,\">5\")", "0"},
      {"SUMIF(Jan:Mar!A1,\">5\")", "0"},
      {"ABS(Jan:Mar!A1:B2)", "#VALUE!"},
      {"ISREF(Jan:Mar!A1:B2)", "TRUE"},
      {"INDEX(Jan:Mar!A1,1,1)", "#VALUE!"},
      {"ROWS(Jan:Mar!A1:B2)", "2"},
      {"COLUMNS(Jan:Mar!A1:B2)", "2"},
      {"N(Jan:Mar!A1:B2)", "#VALUE!"},
      {"ISERROR(Jan:Mar!A1:B2)", "TRUE"},
      {"VLOOKUP(1,Jan:Mar!A1,1,FALSE)", "#VALUE!"},
      {"MATCH(1,Jan:Mar!A1,0)", "#VALUE!"},
      {"SUBTOTAL(9,Jan:Mar!A1)", "1111"},
      {"SUM(Jan:Feb!A1)", "11"},
      // (Gnumeric does not read these two; Excel's values.)
      {"SUM('Jan:Mar'!A1:B2)", "2034.5"},
      {"SUM(Mar:Jan!A1)", "1111"},
      {"SUM(Feb:Feb!A1)", "10"},
      {"SUM(Jan:Mid!A1,Mar!A1)", "1111"},
      {"Jan:Feb!A1", "#VALUE!"},
      {"Jan:Feb!A1+1", "#VALUE!"},
      {"-Jan:Feb!A1", "#VALUE!"},
      {"SUM(Jan:Nope!A1)", "#REF!"},
      {"SUM(Jan:Mar!A1:A2)", "1414.5"},
      {"COUNT(Jan:Mar!A1:B2,1)", "13"},
      {"SUM(Jan:Mar!A:A)", "1414.5"},
      {"SUM(Jan:Mar!1:1)", "1333"},
      {"SUM(Jan:Mar!$A$1)", "1111"},
      {"MAX(Jan:Feb!B2)", "0"},
      {"SUM(Feb:Mid!B1)", "220"},
      {"SUM((Jan:Feb!A1,Mar!A1))", "1011"},
      {"SUM(Jan:Mar!A1 Jan:Mar!A1:B1)", "#VALUE!"},
      {"IFERROR(Jan:Feb!A1,9)", "9"},
      {"SUM(Sheet1:Jan!A1)", "109"},
      {"SUM('My Sheet':Jan!A1)", "8"},
      {"SUM(Sheet2:'My Sheet'!A1:A3)", "307"},
      {"COUNTA('My Sheet':Feb!A1:B2)", "8"},
      {"AVERAGE(Sheet2:Sheet2!A1:A3)", "150"},
  };
  ExpectRefsTable(cases, true);
}

// From an XLSX file (its value left wrong), a reference over several
// worksheets is calculated.
TEST(SheetCalc, ReferencesOverSeveralWorksheetsFromAFile) {
  TsWorkbook book;
  FillSheetsData(book);
  TsWorksheet* s = book.GetFirstWorksheet();
  s->WriteFormula(0, 7, "1+0");
  s->WriteFormula(1, 7, "2+0");
  book.CalcFormulas();
  TZipMemoryReader zip(book.WriteToBytes(sfOOXML));
  TZipMemoryWriter out;
  for (const AnsiString& name : zip.Names()) {
    AnsiString data = zip.Read(name);
    for (const auto& [from, to] : {std::pair{"<f>1+0</f><v>1</v>", "<f>SUM(Jan:Mar!A1:B2)</f><v>5</v>"},
                                   std::pair{"<f>2+0</f><v>2</v>", "<f>COUNT('Jan:Mid'!B1:B2)</f><v>5</v>"}})
      if (const std::size_t at = data.find(from); at != std::string::npos) data.replace(at, std::strlen(from), to);
    out.Add(name, data);
  }
  TsWorkbook read;
  read.ReadFromBytes(out.Finish(), sfOOXML);
  TsWorksheet* r = read.GetFirstWorksheet();
  ASSERT_EQ(r->FindCell(0, 7)->FormulaValue, "SUM(Jan:Mar!A1:B2)");
  read.CalcFormulas();
  EXPECT_EQ(r->ReadAsUTF8Text(0, 7), "2034.5");
  EXPECT_EQ(r->ReadAsUTF8Text(1, 7), "4");  // 2, 20, 200 and 400; not "x" and TRUE
  // WriteFormula takes one too, over worksheets the workbook has.
  r->WriteFormula(2, 7, "SUM(Jan:Mar!A1:B2)");
  EXPECT_THROW(r->WriteFormula(3, 7, "SUM(Jan:Nope!A1)"), RaisedException);
  read.CalcFormulas();
  EXPECT_EQ(r->ReadAsUTF8Text(2, 7), "2034.5");
}

namespace {

// The process-wide format settings for a test, put back after it.
class TSettingsKept {
 public:
  TSettingsKept() : FSaved(FormatSettings()) {}
  ~TSettingsKept() { FormatSettings() = FSaved; }
  TSettingsKept(const TSettingsKept&) = delete;
  TSettingsKept& operator=(const TSettingsKept&) = delete;

 private:
  TFormatSettings FSaved;
};

struct TLocaleCase {
  const char* Formula;
  const char* C;      // Gnumeric in the C locale
  const char* Comma;  // Gnumeric in ru_RU (decimal comma, day first); nullptr: not held to it
  bool Date;          // the row reads a date: the machine's Russian defaults read it as Comma, else as C
};

template <std::size_t N>
void ExpectLocaleTable(const TLocaleCase (&ACases)[N], int ASettings) {
  TsWorkbook book;
  FillCalcData(book);
  TsWorksheet* s = book.GetFirstWorksheet();
  for (std::size_t i = 0; i < N; ++i) s->WriteFormula(LongWord(i), 7, ACases[i].Formula);
  book.CalcFormulas();
  for (std::size_t i = 0; i < N; ++i) {
    const TLocaleCase& c = ACases[i];
    const char* expected = ASettings == 0 ? c.C : ASettings == 1 ? c.Comma : c.Date ? c.Comma : c.C;
    if (expected)
      ExpectRefsCalculated(s->FindCell(LongWord(i), 7), expected,
                       std::string(c.Formula) + " in settings " + std::to_string(ASettings));
  }
}

}  // namespace

// Texts read as numbers and dates, and numbers written as texts, follow the
// machine's format settings as a spreadsheet program run in that locale:
// with the platform's defaults as Gnumeric in the C locale; with a decimal
// comma, a space between thousands and the short date format "dd.mm.yyyy"
// as Gnumeric in ru_RU; with the machine's Russian defaults (a decimal
// point, "dd.mm.yyyy") dates day first and numbers as in the C locale.
// A number written as a text by the calculator ("x"&2.5, TEXT) reads back.
TEST(SheetCalc, TextsReadInTheMachinesFormatSettings) {
  const TLocaleCase cases[] = {
      {"\"2,5\"+0", "#VALUE!", "2.5", false},
      {"\"1.5\"+0", "1.5", "#VALUE!", false},
      {"\"1 234,5\"+0", "#VALUE!", "1234.5", false},
      {"\"1.234,5\"+0", "#VALUE!", "#VALUE!", false},
      {"\"1,234.5\"+0", "1234.5", "#VALUE!", false},
      {"\"-2,5\"+0", "#VALUE!", "-2.5", false},
      {"\"(2,5)\"+0", "#VALUE!", "-2.5", false},
      {"\"2,5%\"+0", "#VALUE!", "0.025", false},
      {"\"1,5E+3\"+0", "#VALUE!", "1500", false},
      {"\"$2,5\"+0", "#VALUE!", "2.5", false},
      {"\"2,5-\"+0", "#VALUE!", "-2.5", false},
      {"\"12:30:15,5\"+0", "#VALUE!", "0.52101273148148148146", false},
      {"\"12:30:15.5\"+0", "0.52101273148148148146", "#VALUE!", false},
      {"\"8.3.2024\"+0", "45507", "45359", true},
      {"\"13.8.2024\"+0", "#VALUE!", "45517", true},
      {"\"8.13.2024\"+0", "45517", "#VALUE!", true},
      {"\"2024.3.8\"+0", "45359", "45359", true},
      {"\"2024.03.08\"+0", "45359", "45359", true},
      {"\"8.3.24\"+0", "45507", "45359", true},
      {"\"08.03.2024\"+0", "45507", "45359", true},
      {"\"8.3.2024 12:30\"+0", "45507.520833333333332", "45359.520833333333332", true},
      {"\"8.3.2024 1:30 PM\"+0", "45507.5625", "45359.5625", true},
      {"\"8.3.2024 12:30:15\"+0", "45507.521006944444444", "45359.521006944444444", true},
      {"\"2024.3.8 6:00\"+0", "45359.25", "45359.25", true},
      {"\"31.12.9999\"+0", "#VALUE!", "2958465", true},
      {"\"1.2.3\"+0", "37623", "37653", true},
      {"\"8.3\"+0", "8.3", "#VALUE!", false},
      {"\"3/8/2024\"+0", "45359", "45507", true},
      {"\"8/3/24\"+0", "45507", "45359", true},
      {"\"13/8/2024\"+0", "#VALUE!", "45517", true},
      {"\"3/8/24 12:30\"+0", "45359.520833333333332", "45507.520833333333332", true},
      {"\"8-3-2024\"+0", "45507", "45359", true},
      {"\"13-8-2024\"+0", "#VALUE!", "45517", true},
      {"\"2024/3/8\"+0", "45359", "45359", true},
      {"\"2024-3-8\"+0", "45359", "45359", true},
      {"\"8.3.1899\"+0", "-150", "-298", true},
      {"\"8.3.30\"+0", "11173", "11025", true},
      {"\"8.3.29\"+0", "47333", "47185", true},
      {"\"8.3.99\"+0", "36375", "36227", true},
      {"\"29.2.2023\"+0", "#VALUE!", "#VALUE!", true},
      {"\"2.29.2024\"+0", "45351", "#VALUE!", true},
      {"\"8.3.2024.\"+0", "#VALUE!", "#VALUE!", true},
      {"\"8. 3. 2024\"+0", "#VALUE!", "#VALUE!", true},
      {"\"1.13.24\"+0", "45304", "#VALUE!", true},
      {"\"24.3.8\"+0", "#VALUE!", "39531", true},
      {"\"2024.13.1\"+0", "#VALUE!", "#VALUE!", true},
      {"\"8-Mar-2024\"+0", "45359", nullptr, true},
      {"\"March 8, 2024\"+0", "45359", nullptr, true},
      {"VALUE(\"2,5\")", "#VALUE!", "2.5", false},
      {"VALUE(\"8.3.2024\")", "45507", "45359", true},
      {"VALUE(\"13.8.2024\")", "#VALUE!", "45517", true},
      {"VALUE(\"12:30:15,5\")", "#VALUE!", "0.52101273148148148146", false},
      {"DATEVALUE(\"8.3.2024\")", "45507", "45359", true},
      {"DATEVALUE(\"13.8.2024\")", "#VALUE!", "45517", true},
      {"DATEVALUE(\"3/8/2024\")", "45359", "45507", true},
      {"\"x\"&2.5", "x2.5", "x2,5", false},
      {"TEXT(2.5,\"0.00\")", "2.50", "2,50", false},       // (Gnumeric in ru_RU reads this format otherwise)
      {"VALUE(TEXT(2.5,\"0.00\"))", "2.5", "2.5", false},  // (Gnumeric in ru_RU reads this format otherwise)
      {"TEXT(2.5,\"0.00\")+1", "3.5", "3.5", false},       // (Gnumeric in ru_RU reads this format otherwise)
      {"2.5&\"\"", "2.5", "2,5", false},
      {"VALUE(2.5&\"\")", "2.5", "2.5", false},
      {"LEN(2.5)", "3", "3", false},
      {"(\"x\"&-0.25)", "x-0.25", "x-0,25", false},
      {"CONCATENATE(1.5,\"\")", "1.5", "1,5", false},
      {"TEXT(45359,\"dd.mm.yyyy\")", "08.03.2024", "08.03.2024", false},
      {"VALUE(TEXT(45359,\"dd.mm.yyyy\"))", "45507", "45359", true},
      {"TEXT(45359,\"dd.mm.yyyy\")+1", "45508", "45360", true},
      {"COUNTIF(D1:F2,\">2,5\")", "0", "4", false},
      {"COUNTIF(D1:F2,\">\"&2.5)", "4", "4", false},
      {"SUMIF(D1:F2,\"<2,5\")", "0", "3", false},
      {"COUNTIF(D1:F2,\"<\"&TEXT(2.5,\"0.00\"))", "2", "2", false},  // (Gnumeric in ru_RU reads this format otherwise)
      {"SUMIF(D1:F2,\">\"&1.5,D1:F2)", "65", "65", false},
      {"COUNTIF(D1:F2,\">=8.3.2024\")", "0", "0", true},
      {"\"2,5\"*2", "#VALUE!", "5", false},
      {"\"2.5\"*2", "5", "#VALUE!", false},
      {"SUM(\"2,5\",1)", "1", "1", false},
      {"VALUE(\"1,5E+3\")", "#VALUE!", "1500", false},
      // (Gnumeric in ru_RU reads these formats otherwise; the machine's
      // Russian defaults write "1 234.50" and read it back.)
      {"VALUE(TEXT(1234.5,\"#,##0.00\"))", "1234.5", "1234.5", false},
      {"TEXT(1234.5,\"#,##0.00\")+0", "1234.5", "1234.5", false},
  };
  TSettingsKept kept;
  FormatSettings() = DefaultFormatSettings();
  ExpectLocaleTable(cases, 0);
  FormatSettings().DecimalSeparator = ',';
  FormatSettings().ThousandSeparator = ' ';
  FormatSettings().ShortDateFormat = "dd.mm.yyyy";
  FormatSettings().DateSeparator = '.';
  ExpectLocaleTable(cases, 1);
  FormatSettings() = DefaultFormatSettings();
  SetRussianFormatSettings();
  ExpectLocaleTable(cases, 2);
}

// A reference over several worksheets names the same cells of each: rows
// and columns that come or go in one of them leave it as it is (it cannot
// name other cells of one worksheet alone), while the formula's other
// references move; a copy of the formula moves its relative parts.
TEST(SheetCalc, ReferencesOverSeveralWorksheetsAsRowsComeAndGo) {
  struct TCase {
    const char* Formula;
    int Sheet;    // the worksheet whose first row or column comes or goes (0 Sheet1, 3 Jan, 4 Feb)
    char Action;  // 'r' a row inserted, 'R' deleted, 'c' a column inserted, 'C' deleted
    const char* Moved;
    const char* Value;
  };
  static const TCase cases[] = {
      {"SUM(Jan:Feb!A2)", 3, 'r', "SUM(Jan:Feb!A2)", "1"},  // Jan!A2 is now 1, Feb!A2 empty
      {"SUM(Jan:Feb!A2)+Jan!A1", 3, 'r', "SUM(Jan:Feb!A2)+Jan!A2", "2"},
      {"SUM(Jan:Feb!A1:B1)+Feb!B2", 4, 'R', "SUM(Jan:Feb!A1:B1)+Feb!B1", "4"},  // 1 + 2 + TRUE
      {"SUM(Jan:Feb!A1:B1)+Feb!A1", 4, 'R', "SUM(Jan:Feb!A1:B1)+#REF!", "#REF!"},
      {"SUM(Jan:Feb!B1)*Jan!B1", 3, 'c', "SUM(Jan:Feb!B1)*Jan!C1", "42"},               // (1 + 20) * 2
      {"SUM('Jan:Mid'!A1)+A1", 0, 'r', "SUM(Jan:Mid!A1)+A2", "112"},                    // 1 + 10 + 100 + 1
      {"SUM('My Sheet:Jan'!A1)+Jan!A1", 3, 'r', "SUM('My Sheet:Jan'!A1)+Jan!A2", "8"},  // 7 + 1, Jan!A1 empty
      {"COUNT(Jan:Mar!A1:B2)", 4, 'C', "COUNT(Jan:Mar!A1:B2)", "11"},
  };
  for (const TCase& c : cases) {
    TsWorkbook book;
    FillSheetsData(book);
    TsWorksheet* s = book.GetFirstWorksheet();
    TCell* cell = s->GetCell(20, 7);
    cell->FormulaValue = c.Formula;
    cell->ContentType = cctFormula;
    TsWorksheet* moved = book.GetWorksheetByIndex(c.Sheet);
    if (c.Action == 'r') moved->InsertRow(0);
    if (c.Action == 'R') moved->DeleteRow(0);
    if (c.Action == 'c') moved->InsertCol(0);
    if (c.Action == 'C') moved->DeleteCol(0);
    const LongWord row = c.Sheet == 0 && c.Action == 'r' ? 21 : 20;
    ASSERT_NE(s->FindCell(row, 7), nullptr) << c.Formula;
    EXPECT_EQ(AnsiString(s->FindCell(row, 7)->FormulaValue), c.Moved) << c.Formula;
    book.CalcFormulas();
    if (*c.Value) {
      EXPECT_EQ(s->ReadAsUTF8Text(row, 7), c.Value) << c.Formula;
    }
  }
  // A copy moves the relative parts.
  AnsiString copied;
  ASSERT_TRUE(fpsheet_io::CopyFormulaReferences("SUM(Jan:Feb!A1:$B$2)+A1", 1, 1, copied));
  EXPECT_EQ(copied, "SUM(Jan:Feb!B2:$B$2)+B2");
}
