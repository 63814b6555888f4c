// The formula calculator against Gnumeric (ssconvert --recalc of an XLSX of
// the same cells written by openpyxl, the values kept here): unions of
// ranges given to every kind of function, ROW and COLUMN of ranges as
// arrays, the orders of criteria across the kinds of values, and arrays of
// constants given to the functions of every file.  The formulas go to
// column H from row 1 on: a union's areas of one column are read in the
// formula's row, as Gnumeric reads them, so the rows matter.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "tests/platform/sheet_calc_data.h"

namespace {

using sheet_calc_data::TCalcCase;

// Each formula's value against Gnumeric's text of it: numbers to 1e-14
// of their size, the rest as texts.
template <std::size_t N>
void ExpectUnionsTable(const TCalcCase (&ACases)[N]) {
  TsWorkbook book;
  sheet_calc_data::FillCalcData(book);
  TsWorksheet* s = book.GetFirstWorksheet();
  for (std::size_t i = 0; i < N; ++i) s->WriteFormula(LongWord(i), 7, ACases[i].Formula);
  book.CalcFormulas();
  for (std::size_t i = 0; i < N; ++i) {
    const TCell* cell = s->FindCell(LongWord(i), 7);
    const std::string want = ACases[i].Gnumeric;
    ASSERT_NE(cell, nullptr) << ACases[i].Formula;
    const AnsiString shown = TsWorksheet::ReadAsUTF8Text(*cell, nullptr);
    Double number;
    const bool isNumber = fpsheet_io::ParseNumber(want, number) ||
                          (want.size() > 1 && want[0] == '-' && fpsheet_io::ParseNumber(want.substr(1), number) &&
                           (number = -number, true));
    if (!isNumber || cell->ContentType == cctUTF8String) {  // (a text as Gnumeric's: "1245" of CONCATENATE)
      EXPECT_EQ(shown, want) << ACases[i].Formula;
      continue;
    }
    if (cell->ContentType != cctNumber && cell->ContentType != cctDateTime) {
      ADD_FAILURE() << ACases[i].Formula << " gives " << shown << ", not " << want;
      continue;
    }
    const Double value = cell->ContentType == cctDateTime
                             ? fpsheet_io::FileSerialOf(cell->DateTimeValue, fpsheet_io::FormatTextOf(cell->Format))
                             : cell->NumberValue;
    EXPECT_NEAR(value, number, std::fabs(number) * 1e-14) << ACases[i].Formula << " gives " << shown;
  }
}

}  // namespace

// A union: the functions of any number of lists take its areas as so many
// arguments; the others a column of one value an area, an area of one
// column read in the formula's row (COUNTIF((A1:A3,A4:A5),">0") in row 1
// tests A1 alone, LARGE((A1:A2,A4:A5),1) in row 6 meets #VALUE!); ROWS of
// it is its number of areas, INDEX of it #REF!.
TEST(SheetCalcUnions, UnionsGivenToEveryKindOfFunction) {
  const TCalcCase cases[] = {
      {"COUNTIF((A1:A3,A4:A5),\">0\")", "1"},
      {"COUNTIF((A1:A5,D1:D5,A1:A5),\">0\")", "3"},
      {"COUNTIF((A1:A5,B1:B5),\"*a*\")", "0"},
      {"SUMIF((A1:A5,A1:A5,D1:D5),\">1\")", "8"},
      {"AVERAGEIF((A1:A5,D1:F2),\">1\")", "5"},
      {"LARGE((A1:A2,A4:A5),1)", "#VALUE!"},
      {"COUNTIF((A1,A3,A5),\">1\")", "2"},
      {"SUMIF((A1,A3,A5),\">1\")", "8"},
      {"AVERAGEIF((A1,A3,A5),\">1\")", "4"},
      {"COUNTIF((A1,A3,A5),\"<>3\")", "2"},
      {"COUNTIF((A1:A5,D1:F2),\">1\")", "0"},
      {"COUNTIF(((A1:A2,A4:A5),D1),\">0\")", "1"},
      {"LARGE((A1,A3,A5),1)", "5"},
      {"LARGE((A1:A2,A4:A5),1)", "#VALUE!"},
      {"SMALL((A1,A3,A5),2)", "3"},
      {"PERCENTILE((A1,A3,A5),0.5)", "3"},
      {"QUARTILE((A1,A3,A5),1)", "2"},
      {"RANK(3,(A1,A3,A5))", "2"},
      {"RANK(3,(A1:A2,A3:A5))", "#VALUE!"},
      {"PERCENTRANK((A1,A2,A4,A5),2)", "0.333"},
      {"TRIMMEAN((A1,A2,A4,A5),0)", "3"},
      {"CORREL((A1,A2,A4,A5),(A1,A2,A4,A4))", "0.9737289911202953"},
      {"SUMPRODUCT((A1,A2,A4,A5))", "12"},
      {"SUMPRODUCT((A1,A2,A4,A5),(A1,A2,A4,A5))", "46"},
      {"SUMX2MY2((A1,A2,A4,A5),(A1,A2,A4,A4))", "9"},
      {"MATCH(4,(A1,A2,A4,A5),0)", "3"},
      {"VLOOKUP(4,(A1,A2,A4,A5),1,FALSE)", "4"},
      {"ROWS((A1:A5,D1:F2))", "2"},
      {"COLUMNS((A1:A5,D1:F2))", "1"},
      {"AREAS((A1:A5,D1:F2))", "2"},
      {"INDEX((A1:A5,D1:F2),1,1,1)", "#REF!"},
      {"N((A1:A2,A4:A5))", "#VALUE!"},
      {"SUM((A1:A2,A4:A5))", "12"},
      {"AVERAGE((A1:A2,A4:A5))", "3"},
      {"MIN((A1:A2,A4:A5))", "1"},
      {"MAX((A1:A2,A4:A5))", "5"},
      {"COUNT((A1:A2,A4:A5))", "4"},
      {"COUNTA((A1:A2,B1:C2))", "6"},
      {"PRODUCT((A1:A2,A4:A5))", "40"},
      {"SUMSQ((A1:A2,A4:A5))", "46"},
      {"AVERAGEA((A1:A2,B1:C2))", "0.6666666666666666"},
      {"MAXA((A1:A2,B1:C2))", "2"},
      {"MINA((A1:A2,B1:C2))", "0"},
      {"MEDIAN((A1:A2,A4:A5))", "3"},
      {"MODE((A1:A2,A2:A5))", "2"},
      {"STDEV((A1:A2,A4:A5))", "1.8257418583505538"},
      {"STDEVP((A1:A2,A4:A5))", "1.5811388300841898"},
      {"VAR((A1:A2,A4:A5))", "3.3333333333333335"},
      {"VARP((A1:A2,A4:A5))", "2.5"},
      {"STDEVA((A1:A2,A4:A5))", "1.8257418583505538"},
      {"STDEVPA((A1:A2,A4:A5))", "1.5811388300841898"},
      {"VARA((A1:A2,A4:A5))", "3.3333333333333335"},
      {"VARPA((A1:A2,A4:A5))", "2.5"},
      {"GEOMEAN((A1:A2,A4:A5))", "2.514866859365871"},
      {"HARMEAN((A1:A2,A4:A5))", "2.051282051282051"},
      {"DEVSQ((A1:A2,A4:A5))", "10"},
      {"AVEDEV((A1:A2,A4:A5))", "1.5"},
      {"KURT((A1:A2,A4:A5,D1:F2))", "2.3011474278619084"},
      {"SKEW((A1:A2,A4:A5,D1:F2))", "1.7445149371468311"},
      {"GCD((A1:A2,A4:A5))", "1"},
      {"LCM((A1:A2,A4:A5))", "20"},
      {"AND((A1:A2,A4:A5))", "TRUE"},
      {"OR((A1:A2,C1))", "TRUE"},
      {"XOR((A1:A2,A4:A5))", "FALSE"},
      {"CONCATENATE((A1:A2,A4:A5))", "1245"},
      {"CONCAT((A1:A2,B1:B2))", "12appleBanana"},
      {"TEXTJOIN(\"-\",TRUE,(A1:A2,A4:A5))", "1-2-4-5"},
      {"MULTINOMIAL((A1:A2,A4:A5))", "83160"},
      {"NPV(0.1,(A1:A2,A4:A5))", "8.982309951506044"},
      {"IMSUM((A1:A2,A4:A5))", "12"},
      {"SUBTOTAL(9,(A1:A2,A4:A5))", "12"},
      {"SUM((A1:A2,(A4:A5,D1:F2)))", "78"},
      {"COUNTBLANK((A1:A2,B4:C5))", "0"},
      {"ISERROR((A1:A2,A4:A5))", "TRUE"},
      // Unions of single cells: lists where lists are taken, #VALUE! as one value;
      // LARGE and SMALL round a place up, one below 1 is none.
      {"COUNTIFS((A1,A2,A3),\">1\")", "2"},
      {"COUNTIFS((A1,A2,A3),\">1\",(D1,D2,E1),\">5\")", "1"},
      {"SUMIFS((D1,D2,E1),(A1,A2,A3),\">1\")", "#VALUE!"},
      {"SUMPRODUCT((A1,A2,A3)*2)", "12"},
      {"SUMPRODUCT((A1,A2,A3)*(D1,D2,E1))", "27"},
      {"SUMPRODUCT(TRANSPOSE((A1,A2)))", "3"},
      {"TRANSPOSE((A1,A2))", "1"},
      {"ABS((A1,A2))", "#VALUE!"},
      {"ROUND((A1,A2),0)", "#VALUE!"},
      {"LEN((B1,B2))", "#VALUE!"},
      {"IF((A1,A2),1,2)", "#VALUE!"},
      {"PMT((A1,A2),10,100)", "#VALUE!"},
      {"NORMDIST((A1,A2),0,1,TRUE)", "#VALUE!"},
      {"EDATE((A1,A2),1)", "#VALUE!"},
      {"FACT((A3,A2))", "#VALUE!"},
      {"SUM((A1,A2)*2)", "#VALUE!"},
      {"LARGE((A1,A3,A4,A5),2)", "4"},
      {"SMALL((A1,A3,A4,A5),2)", "3"},
      {"PERCENTRANK((A1,A3,A4,A5),2)", "0.166"},
      {"TRIMMEAN((A1,A3,A4,A5),0.5)", "3.5"},
      {"RANK(4,(A1,A4,A4,D1))", "1"},
      {"RANK.AVG(4,(A1,A4,A4,D1),1)", "3.5"},
      {"CORREL((A1,A2,A4,A5),(D1,E1,D2,F2))", "0.8958679905386017"},
      {"SLOPE((A1,A2,A4,A5),(D1,E1,D2,F2))", "0.12160294795025334"},
      {"FORECAST(3,(A1,A2,A4,A5),(D1,E1,D2,F2))", "2.0575771533855365"},
      {"SUMXMY2((A1,A2,A4,A5),(D1,E1,D2,F2))", "661"},
      {"SUMPRODUCT((A1,A2),(D1,E1))", "5"},
      {"HLOOKUP(2,(A1,A2),1,FALSE)", "#N/A"},
      {"COUNTIF((A1,B1,C1,C2),\"*\")", "2"},
      {"COUNTIF((A1,B1,C1,C2),TRUE)", "1"},
      {"SUMIF((A1,A2,A3),\">1\",(D1,D2,E1))", "12"},
      {"AVERAGEIF((A1,A2,A3),\">1\",(D1,D2,E1))", "6"},
      {"SUBTOTAL(1,(A1,A2),(A4,A5))", "3"},
      {"IRR((A1,A2))", "#NUM!"},
      {"FREQUENCY((A1,A2,A3),(A2))", "2"},
      {"TTEST((A1,A2,A3),(A3,A4,A5),2,1)", "#DIV/0!"},
      {"INDEX((A1,A2,A3),2)", "#REF!"},
      {"SUM((A1,A2,A3)*2)", "#VALUE!"},
      {"MAX((A1:A5,D1:F2))", "30"},
      {"COUNT((A1:A5,B1:B4,D1:F2))", "11"},
      {"NPV(0.1,(A1,A2),A3)", "4.815927873779113"},
      {"TEXTJOIN(\",\",TRUE,(A1,B1),C1)", "1,apple,TRUE"},
      {"ISNUMBER((A1,A2))", "FALSE"},
      {"T((B1,A1))", "#VALUE!"},
      {"CHOOSE(2,(A1,A2),5)", "5"},
      {"SUM(CHOOSE(1,(A1,A2),5))", "3"},
      {"STDEVA((A1,B1,C1))", "0.5773502691896257"},
      {"HARMEAN((A1,A2),(A4))", "1.7142857142857142"},
      {"IMPRODUCT((A1,A2))", "2"},
      // A union, or any error, sought by a lookup finds nothing.
      {"MATCH((A1,A2),{1,2},0)", "#N/A"},
      {"HLOOKUP((A1,A2),D1:F2,2,FALSE)", "#N/A"},
      {"MATCH(#VALUE!,A1:A5,0)", "#N/A"},
      {"VLOOKUP(#VALUE!,A1:B5,2,FALSE)", "#N/A"},
      {"MATCH(1/0,A1:A5,0)", "#N/A"},
      {"MATCH({1,2},A1:A5,0)", "1"},
      {"LARGE(A1:A5,1.5)", "4"},
      {"SMALL(A1:A5,1.5)", "2"},
      {"LARGE(A1:A5,0.5)", "#NUM!"},
      {"LARGE({1,2,3},2.9)", "1"},
      {"TRANSPOSE({1,2})", "1"},
      {"SUM(TRANSPOSE({1,2}))", "3"},
  };
  ExpectUnionsTable(cases);
}

// ROW and COLUMN of several rows or columns are arrays (their first value
// where one is wanted); the functions of single values in SUMPRODUCT take
// a range's cell in the formula's row.  Criteria order numbers among
// numbers, texts among texts and truth values among truth values.
TEST(SheetCalcUnions, RowsAsArraysAndCriteriaAcrossKinds) {
  const TCalcCase cases[] = {
      {"SUMPRODUCT(ROW(A1:A5))", "15"},
      {"SUMPRODUCT(COLUMN(A1:E1))", "15"},
      {"SUMPRODUCT(ROW(A1:A5)*A1:A5)", "55"},
      {"SUM(ROW(A1:A5))", "15"},
      {"SUMPRODUCT(ROW(A2:B3)*COLUMN(A2:B3))", "15"},
      {"SUMPRODUCT(ROW(A1:A5),A1:A5)", "55"},
      {"MAX(ROW(A1:A5))", "5"},
      {"ROW(A3:A5)", "3"},
      {"COUNTIF(C1:C2,\">FALSE\")", "1"},
      {"COUNTIF(C1:C2,\"<FALSE\")", "0"},
      {"COUNTIF(A1:C5,\">FALSE\")", "1"},
      {"COUNTIF(A1:C5,\"<TRUE\")", "0"},
      {"COUNTIF(A1:C5,\">=TRUE\")", "1"},
      {"COUNTIF(A1:C5,\"<>TRUE\")", "14"},
      {"COUNTIF(A1:C5,\">a\")", "4"},
      {"COUNTIF(A1:C5,\"<a\")", "1"},
      {"COUNTIF(A1:C5,\">1\")", "4"},
      {"COUNTIF(A1:C5,\"<9\")", "5"},
      {"COUNTIF(A1:C5,\">=apple\")", "4"},
      {"COUNTIF(A1:C5,\"<=12\")", "5"},
      {"COUNTIF(A1:C5,\"<>12\")", "15"},
      {"COUNTIF(A1:C5,\"=12\")", "1"},
      {"COUNTIF(A1:C5,TRUE)", "1"},
      {"COUNTIF(A1:C5,\"TRUE\")", "1"},
      {"COUNTIF(A1:C5,\">=0\")", "5"},
      {"COUNTIF(A1:C5,\"<zzz\")", "5"},
      {"SUMIF(A1:C5,\"<zzz\")", "0"},
      {"SUMPRODUCT(ABS(A1:A3-2))", "#VALUE!"},
      {"SUMPRODUCT(LEN(B1:B4))", "#VALUE!"},
      {"SUMPRODUCT(ROW(A1:A5)-ROW(A1))", "10"},
      {"SUMPRODUCT(COLUMN(D1:F2))", "15"},
      {"SUMPRODUCT(ROW(D1:F2))", "3"},
      {"ROWS(ROW(A1:A5))", "5"},
      {"COLUMNS(COLUMN(A1:E1))", "5"},
      {"SUMPRODUCT(ROW(Sheet2!A1:A3))", "6"},
      {"INDEX(ROW(A1:A5),3)", "3"},
      {"LARGE(ROW(A1:A5),2)", "4"},
      {"COLUMN(D1:F2)", "4"},
      // "<>" of a number meets its text, as "=" does; CONCATENATE joins a range's cells.
      {"COUNTIF(C2,\"<>12\")", "1"},
      {"COUNTIF(C2,\"=12\")", "1"},
      {"COUNTIF(C2,12)", "1"},
      {"COUNTIF(A1:C5,\"<>apple\")", "14"},
      {"COUNTIF(A1,\"<>1\")", "0"},
      {"COUNTIF(A1,\"<>''1\")", "1"},
      {"CONCATENATE(A1:A2,A4:A5)", "1245"},
      {"CONCATENATE(A1:A2)", "12"},
      {"TYPE((A1:A2,B1:B2))", "64"},
      {"COUNTIF(C1:C2,\"<>TRUE\")", "1"},
      {"COUNTIF(A1:A5,\"<>3\")", "4"},
      {"COUNTIF(C2,\"<>13\")", "1"},
      {"COUNTIF(C2,\"<>x\")", "1"},
      {"COUNTIF(C1,\"<>1\")", "1"},
      {"COUNTIF(C1,1)", "0"},
      {"CONCATENATE(A1:B2)", "1apple2Banana"},
      {"CONCATENATE(A4:C5,\"x\")", "4date5x"},
      {"CONCATENATE(B1:C2)", "appleTRUEBanana12"},
      {"CONCATENATE(A1:A2&\"\")", "#VALUE!"},
      {"CONCATENATE(Sheet2!A1:A3)", "100200x"},
      // LOOKUP in an array (a union's too).
      {"LOOKUP(4,(A1,A2,A4,A5))", "4"},
      {"LOOKUP(2.5,{1,2,3})", "2"},
      {"LOOKUP(2,{1,2,3},{\"a\",\"b\",\"c\"})", "b"},
      {"LOOKUP(2,{1,2,3;\"x\",\"y\",\"z\"})", "y"},
      {"LOOKUP(0,{1,2,3})", "#N/A"},
      {"LOOKUP(\"b\",{\"a\",\"b\",\"c\"},A1:A3)", "2"},
      {"LOOKUP(3,{1;2;3},{\"a\";\"b\";\"c\"})", "c"},
      {"LOOKUP(9,{1,2,3},{\"a\",\"b\"})", "#N/A"},
      // INDEX of a whole row or column of an array (0) is that row or
      // column, as Excel documents it (Gnumeric gives #REF!).
      {"SUM(INDEX({1,2,3;4,5,6},0,2))", "7"},
      {"SUM(INDEX({1,2,3;4,5,6},2,0))", "15"},
      {"SUM(INDEX({1,2,3;4,5,6},0,0))", "21"},
      {"INDEX({1,2,3;4,5,6},0,2)", "2"},
      {"INDEX({1,2,3;4,5,6},2,0)", "4"},
      {"INDEX({1;2;3},2,0)", "2"},
      {"INDEX({1,2,3;4,5,6},0,4)", "#REF!"},
  };
  ExpectUnionsTable(cases);
}

// Arrays of constants given to RANK, SUBTOTAL, COUNTBLANK, the holidays of
// the working days, the *IFS functions and the financial, statistical,
// mathematical and date functions: a list takes the array, a single value
// its first value.
TEST(SheetCalcUnions, ArraysOfConstantsInTheFunctionsOfEveryFile) {
  const TCalcCase cases[] = {
      {"RANK(3,{1,3,5})", "2"},
      {"RANK(3,{1,3,5},1)", "2"},
      {"RANK(4,{1,3,5})", "2"},
      {"SUBTOTAL(9,{1,2,3})", "6"},
      {"SUBTOTAL({9,1},A1:A5)", "15"},
      {"COUNTBLANK({1,\"\",3})", "1"},
      {"NETWORKDAYS(DATE(2024,3,1),DATE(2024,3,31),{45359,45362})", "19"},
      {"WORKDAY(DATE(2024,3,1),10,{45359,45362})", "45370"},
      {"SUMIFS({1,2,3},{1,2,3},\">1\")", "#VALUE!"},
      {"AVERAGEIFS({1,2,3},{1,2,3},\">1\")", "#VALUE!"},
      {"MAXIFS({1,2,3},{1,2,3},\">1\")", "#VALUE!"},
      {"PMT({0.1,0.2},10,100)", "-16.27453948825116"},
      {"FV(0.1,{10,20},-100)", "1593.7424601"},
      {"NPV(0.1,{1,2,3})", "4.815927873779113"},
      {"IRR({-100,60,60})", "0.1306623862918075"},
      {"MIRR({-100,60,60},0.1,0.1)", "0.12249721603218242"},
      {"CORREL({1,2,3,4},{2,4,5,9})", "0.9647638212377322"},
      {"PEARSON({1,2,3,4},{2,4,5,9})", "0.9647638212377322"},
      {"SLOPE({2,4,5,9},{1,2,3,4})", "2.2"},
      {"TRIMMEAN({1,2,3,4,10},0.4)", "3"},
      {"PERCENTRANK({1,2,3,4},2)", "0.333"},
      {"NORMDIST({1,2},0,1,TRUE)", "0.8413447460685429"},
      {"FORECAST(5,{2,4,5,9},{1,2,3,4})", "10.5"},
      {"STDEVA({1,2,3})", "1"},
      {"SKEW({1,2,3,10})", "1.7636326148038883"},
      {"ROUND({1.25,2},1)", "1.3"},
      {"DATE({2024,2025},1,1)", "45292"},
      {"YEARFRAC({45292},45658)", "1"},
      {"FREQUENCY({1,2,3,4,5},{2,4})", "2"},
      {"PROB({1,2,3},{0.2,0.3,0.5},2)", "0.3"},
      {"SUMX2MY2({1,2},{3,4})", "-20"},
      {"CHITEST({1,2,3},{2,2,2})", "0.6065306597126334"},
      {"TTEST({1,2,3,4},{2,3,4,9},2,1)", "0.13932596855884322"},
      {"MDETERM({1,2;3,4})", "-2"},
      {"GCD({12,18})", "6"},
      {"DB(1000,100,5,{1,2})", "369"},
      {"XNPV(0.1,{-100,50,60},{45292,45658,46023})", "-4.983491995372282"},
      {"XIRR({-100,50,60},{45292,45658,46023})", "0.0638231699980172"},
      {"SUMPRODUCT({1,2},{3,4})", "11"},
      {"RANK(2,(A1,A2,A4))", "2"},
      {"COUNTIFS({1,2,3},\">1\",{1,2,3},\"<3\")", "1"},
      {"COUNTIFS({1,2,3},\">1\",A1:A3,\">1\")", "#VALUE!"},
      {"COUNTIFS(A1:A3,\">1\",{1,2,3},\">1\")", "#VALUE!"},
      {"COUNTIFS(A1:A3,{\">1\"})", "2"},
      {"MEDIAN({3,1,2})", "2"},
      {"SUBTOTAL(1,{1,2,3})", "2"},
  };
  ExpectUnionsTable(cases);
}

// More of the financial, date, mathematical and statistical functions given
// arrays of constants.
TEST(SheetCalcUnions, ArraysOfConstantsInFinancialDateAndStatisticalFunctions) {
  const TCalcCase cases[] = {
      {"PV({0.1,0.2},10,-100)", "614.4567105704682"},
      {"NPER({0.1,0.2},-100,500)", "7.272540897341719"},
      {"RATE({10,20},-100,500)", "0.15098414477112565"},
      {"IPMT(0.1,{1,2},10,1000)", "-100"},
      {"PPMT(0.1,{1,2},10,1000)", "-62.745394882511604"},
      {"CUMIPMT(0.1,10,1000,{1,2},5,0)", "-430.6600641153364"},
      {"SLN({1000,2000},100,5)", "180"},
      {"SYD(1000,100,5,{1,2})", "300"},
      {"DDB(1000,100,5,{1,2})", "400"},
      {"VDB(1000,100,5,{0,1},2)", "640"},
      {"EFFECT({0.1,0.2},4)", "0.103812890625"},
      {"NOMINAL({0.1,0.2},4)", "0.09645475633778051"},
      {"FVSCHEDULE(100,{0.1,0.2})", "132"},
      {"DOLLARDE({1.1,2.1},16)", "1.625"},
      {"EDATE({45292,45300},1)", "45323"},
      {"EOMONTH({45292,45300},1)", "45351"},
      {"DAYS360({45292,45300},45658)", "360"},
      {"WEEKNUM({45292,45300})", "1"},
      {"ISOWEEKNUM({45292})", "1"},
      {"DATEDIF({45292},45658,\"d\")", "366"},
      {"YEAR({45292,45658})", "2024"},
      {"WEEKDAY({45292,45300})", "2"},
      {"DAYS({45658},45292)", "366"},
      {"FACT({3,4})", "6"},
      {"COMBIN({5,6},2)", "10"},
      {"POWER({2,3},2)", "4"},
      {"MOD({7,8},3)", "1"},
      {"LOG({100,1000})", "2"},
      {"SQRTPI({1,2})", "1.772453850905516"},
      {"SUMSQ({1,2,3})", "14"},
      {"SERIESSUM(2,1,1,{1,2,3})", "34"},
      {"MMULT({1,2;3,4},{1;1})", "3"},
      {"SUMX2PY2({1,2},{3,4})", "30"},
      {"SUMXMY2({1,2},{3,4})", "8"},
      {"COVAR({1,2,3},{2,4,7})", "1.6666666666666667"},
      {"RSQ({2,4,7},{1,2,3})", "0.9868421052631579"},
      {"INTERCEPT({2,4,7},{1,2,3})", "-0.6666666666666666"},
      {"STEYX({2,4,7,8},{1,2,3,4})", "0.5916079783099616"},
      {"STANDARDIZE({1,2},0,1)", "1"},
      {"NORMSDIST({1,2})", "0.8413447460685429"},
      {"NORMINV({0.5,0.9},0,1)", "0"},
      {"POISSON({2,3},2,FALSE)", "0.2706705664732254"},
      {"BINOMDIST({2,3},5,0.5,FALSE)", "0.3125"},
      {"CHIDIST({2,3},2)", "0.36787944117144233"},
      {"TDIST({2,3},5,2)", "0.10193947882985839"},
      {"FISHER({0.5,0.2})", "0.5493061443340549"},
      {"GAMMALN({5,6})", "3.1780538303479458"},
      {"CONFIDENCE({0.05,0.1},1,100)", "0.1959963984540054"},
      {"ZTEST({1,2,3,4},2)", "0.2192890130404999"},
      {"FTEST({1,2,3,4},{2,3,4,9})", "0.18279343987908342"},
      {"LINEST({2,4,7},{1,2,3})", "2.5"},
      {"TREND({2,4,7},{1,2,3},4)", "9.333333333333334"},
      {"GROWTH({2,4,8},{1,2,3},4)", "16"},
      {"KURT({1,2,3,10})", "3.228"},
      {"AVEDEV({1,2,3,10})", "3"},
      {"MODE({1,2,2,3})", "2"},
      {"PERCENTILE({1,2,3,4},0.3)", "1.9"},
      {"QUARTILE({1,2,3,4},3)", "3.25"},
      {"LARGE({1,2,3,4},{2,3})", "3"},
      {"SMALL({1,2,3,4},2)", "2"},
      {"HYPGEOMDIST({1,2},4,5,10)", "0.23809523809523808"},
      {"EXPONDIST({1,2},1,TRUE)", "0.6321205588285577"},
      {"WEIBULL({1,2},1,1,TRUE)", "0.6321205588285577"},
      {"LOGNORMDIST({1,2},0,1)", "0.5"},
      {"BETADIST({0.5,0.2},2,3)", "0.6875"},
      {"GAMMADIST({1,2},2,1,TRUE)", "0.26424111765711533"},
      {"FDIST({1,2},3,4)", "0.47894911923242633"},
      {"NEGBINOMDIST({1,2},3,0.5)", "0.1875"},
      {"CRITBINOM({10,20},0.5,0.5)", "5"},
      {"PERMUT({5,6},2)", "20"},
      {"BIN2DEC({\"101\",\"11\"})", "5"},
      {"DEC2HEX({255,16})", "FF"},
      {"ROMAN({12,4})", "XII"},
      {"ACCRINTM(45292,{45658},0.1,1000)", "100"},
      {"TBILLPRICE(45292,{45400},0.05)", "98.5"},
      {"PRICEDISC(45292,{45658},0.05,100)", "95"},
      {"COUPNUM(45292,{47118},2)", "10"},
      {"DISC(45292,{45658},97,100)", "0.03"},
      // (Gnumeric has no NETWORKDAYS.INTL and WORKDAY.INTL: its NETWORKDAYS's and WORKDAY's values.)
      {"NETWORKDAYS.INTL(DATE(2024,3,1),DATE(2024,3,31),1,{45359,45362})", "19"},
      {"WORKDAY.INTL(DATE(2024,3,1),10,1,{45359})", "45369"},
  };
  ExpectUnionsTable(cases);
}

// In SUMPRODUCT's arguments and the functions of lists, a function of
// single values given a range takes its cell in the formula's row (rows 1
// to 9 here), ROW and COLUMN give arrays under operators too, and INDEX's
// whole row or column of an array is an array (as Excel documents it).
TEST(SheetCalcUnions, FunctionsInsideSumProductTakeTheirRowsCell) {
  const TCalcCase cases[] = {
      {"SUMPRODUCT(IF(A1:A5>2,1,0))", "0"},
      {"SUMPRODUCT(ABS(A1:A5-3))", "1"},
      {"SUMPRODUCT(LEN(B1:B4))", "6"},
      {"SUMPRODUCT(--ISNUMBER(A1:C5))", "0"},
      {"SUMPRODUCT(N(A1:A5))", "5"},
      {"SUMPRODUCT(MOD(A1:A5,2))", "#VALUE!"},
      {"SUMPRODUCT(ISBLANK(A1:A7)*1)", "1"},
      {"SUMPRODUCT(ROUND(A1:A5/3,0))", "#VALUE!"},
      {"SUM(ABS(A1:A5-3))", "#VALUE!"},
      {"SUMPRODUCT(ROW(A1:A5)*ISNUMBER(A1:A5))", "0"},
      {"SUMPRODUCT(ROW(A1:A5)*(A1:A5>2))", "12"},
      {"SUMPRODUCT(COLUMN(A1:C1)*(A1:C1<>\"\"))", "6"},
      {"MAX(COLUMN(A1:C1))", "3"},
      {"SUMPRODUCT(ROW(A1:A3)^2)", "14"},
      {"SUMPRODUCT(-ROW(A1:A3))", "-6"},
      {"SUMPRODUCT(ROW(A1:A3)%)", "0.06"},
      {"SUMPRODUCT(ROW(A1:A3)&\"\")", "0"},
      {"COUNT(COLUMN(A1:C1))", "3"},
      {"SUMPRODUCT(ROW(A1:A2),COLUMN(A1:B1))", "#VALUE!"},
      {"SUMPRODUCT(ROW(A1:A3)*{1;2;3})", "14"},
      {"SUMPRODUCT(INDEX({1,2;3,4},0,1))", "4"},
      {"SUMPRODUCT(INDEX({1,2;3,4},2,0)*{1,10})", "43"},
      {"AVERAGE(INDEX({1,2;3,4},0,2))", "3"},
      {"ROWS(INDEX({1,2;3,4},0,2))", "2"},
      {"COLUMNS(INDEX({1,2;3,4},2,0))", "2"},
  };
  ExpectUnionsTable(cases);
}

// Criteria over numbers, texts, truth values, empty cells and a text of a
// number, each operator, as Gnumeric meets them; wildcards after "=" and
// "<>" as Excel documents them (AVERAGEIF's "=*West" and "<>*(New Office)":
// Gnumeric takes them literally).
TEST(SheetCalcUnions, CriteriaOfEveryOperatorAcrossKinds) {
  const TCalcCase cases[] = {
      {"COUNTIF(A1:C5,1)", "1"},
      {"COUNTIF(A1:C5,\"1\")", "1"},
      {"COUNTIF(A1:C5,\"=1\")", "1"},
      {"COUNTIF(A1:C5,\">=1\")", "5"},
      {"COUNTIF(A1:C5,\"<=1\")", "1"},
      {"COUNTIF(A1:C5,\"<>1\")", "14"},
      {"COUNTIF(A1:C5,\"=TRUE\")", "1"},
      {"COUNTIF(A1:C5,\"<>FALSE\")", "15"},
      {"COUNTIF(A1:C5,\">TRUE\")", "0"},
      {"COUNTIF(A1:C5,\"<=FALSE\")", "0"},
      {"COUNTIF(A1:C5,\"<TRUE\")", "0"},
      {"COUNTIF(A1:C5,\">=FALSE\")", "1"},
      {"COUNTIF(A1:C5,\">12\")", "0"},
      {"COUNTIF(A1:C5,\"<12\")", "5"},
      {"COUNTIF(A1:C5,\">=12\")", "0"},
      {"COUNTIF(A1:C5,\"12\")", "1"},
      {"COUNTIF(A1:C5,12)", "1"},
      {"COUNTIF(A1:C5,\">b\")", "3"},
      {"COUNTIF(A1:C5,\"<=b\")", "2"},
      {"COUNTIF(A1:C5,\">=\")", "5"},
      {"COUNTIF(A1:C5,\"<>\")", "11"},
      {"COUNTIF(A1:C5,\"=\")", "4"},
      {"COUNTIF(A1:C5,\"\")", "4"},
      {"COUNTIF(A1:C5,\"<\")", "0"},
      {"COUNTIF(A1:C5,\">\")", "5"},
      {"COUNTIF(A1:C5,\"<>banana\")", "14"},
      {"COUNTIF(A1:C5,\">a*\")", "4"},
      {"COUNTIF(A1:C5,\"<>TRUE\")", "14"},
      {"COUNTIF(A1:C5,\"<>1E1\")", "15"},
      {"COUNTIFS(A1:C5,\"<>12\")", "15"},
      {"SUMIF(A1:C5,\"<>12\",A1:C5)", "15"},
      {"COUNTIF(A1:C5,\"<>\"&\"\")", "11"},
      {"COUNTIF(A1:C5,TRUE)", "1"},
      {"COUNTIF(A1:C5,FALSE)", "0"},
      {"COUNTIF(A1:C5,\"#N/A\")", "0"},
      {"COUNTIF(A1:C5,\"<>#N/A\")", "15"},
      {"COUNTIF(D1:F2,\"<>10\")", "5"},
      {"COUNTIF(D1:F2,\"<>1e1\")", "5"},
      {"COUNTIF(A1:C5,\"<>a*\")", "14"},
      {"COUNTIF(A1:C5,\"=a*\")", "1"},
      {"COUNTIF(A1:C5,\"<>?????\")", "14"},
  };
  ExpectUnionsTable(cases);
}
