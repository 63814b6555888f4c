// The formula calculator against Gnumeric (ssconvert --recalc of an XLSX of
// the same cells, the values kept here): days of the 1900 date system
// before 1 March 1900, texts read as numbers, dates and times, texts counted
// in characters, references made by formulas (OFFSET, INDIRECT), unions,
// ranks, working days, subtotals and TIME.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "tests/platform/sheet_calc_data.h"

namespace {

using sheet_calc_data::FillCalcData;
using sheet_calc_data::TCalcCase;

// The cell's value against Gnumeric's text of it: numbers (a date's or
// time's serial too) to 14 digits, dates by their day, the rest as texts.
void ExpectValuesCalculated(const TCell* ACell, const std::string& AExpected, const std::string& AWhat) {
  ASSERT_NE(ACell, nullptr) << AWhat;
  const AnsiString shown = TsWorksheet::ReadAsUTF8Text(*ACell, nullptr);
  Double number;
  int y, m, d;
  if (ACell->ContentType == cctUTF8String || ACell->ContentType == cctError) {
    EXPECT_EQ(shown, AExpected) << AWhat;
  } else if (AExpected.size() == 10 && std::sscanf(AExpected.c_str(), "%d/%d/%d", &y, &m, &d) == 3) {
    EXPECT_EQ(ACell->ContentType, cctDateTime) << AWhat;
    EXPECT_EQ(ACell->DateTimeValue, EncodeDate(Word(y), Word(m), Word(d))) << AWhat;
  } else if (fpsheet_io::ParseNumber(AExpected, number) ||
             (AExpected[0] == '-' && fpsheet_io::ParseNumber(AExpected.substr(1), number) &&
              (number = -number, true))) {
    const Double value = ACell->ContentType == cctDateTime
                             ? fpsheet_io::FileSerialOf(ACell->DateTimeValue, fpsheet_io::FormatTextOf(ACell->Format))
                             : ACell->NumberValue;
    EXPECT_TRUE(ACell->ContentType == cctNumber || ACell->ContentType == cctDateTime) << AWhat << " gives " << shown;
    EXPECT_NEAR(value, number, std::fabs(number) * 1e-14) << AWhat << " gives " << shown;
  } else {
    EXPECT_EQ(shown, AExpected) << AWhat;
  }
}

template <std::size_t N>
void ExpectValuesTable(const TCalcCase (&ACases)[N]) {
  TsWorkbook book;
  FillCalcData(book);
  TsWorksheet* s = book.GetFirstWorksheet();
  for (std::size_t i = 0; i < N; ++i) s->WriteFormula(LongWord(i), 7, ACases[i].Formula);
  book.CalcFormulas();
  for (std::size_t i = 0; i < N; ++i)
    ExpectValuesCalculated(s->FindCell(LongWord(i), 7), ACases[i].Gnumeric, ACases[i].Formula);
}

}  // namespace

// Texts and booleans given directly to the functions of lists of numbers
// are passed over, as Gnumeric does (Excel would count "5" and TRUE);
// AVERAGEA counts a text as 0.  Lookups in a union find nothing.
TEST(SheetCalc, ListFunctionsPassOverTextsAndBooleansGivenDirectly) {
  const TCalcCase cases[] = {
      {"SUM(\"5\",1)", "1"},
      {"SUM(TRUE,1)", "1"},
      {"SUM(\"x\",1)", "1"},
      {"COUNT(\"5\",1)", "1"},
      {"COUNT(TRUE,1)", "1"},
      {"COUNT(\"x\",1)", "1"},
      {"COUNTA(\"x\",1,TRUE)", "3"},
      {"AVERAGE(\"5\",1)", "1"},
      {"AVERAGE(TRUE,1)", "1"},
      {"AVERAGE(\"x\",1)", "1"},
      {"MAX(\"5\",1)", "1"},
      {"MAX(TRUE,0)", "0"},
      {"MIN(\"-5\",1)", "1"},
      {"MIN(TRUE,2)", "2"},
      {"MEDIAN(\"5\",1,2)", "1.5"},
      {"MEDIAN(TRUE,3,5)", "4"},
      {"STDEV(\"5\",1)", "#DIV/0!"},
      {"STDEV(TRUE,3)", "#DIV/0!"},
      {"LARGE(\"5\",1)", "#NUM!"},
      {"SMALL(TRUE,1)", "#NUM!"},
      {"SUMPRODUCT(\"5\",2)", "0"},
      {"MAX(\"\",1)", "1"},
      {"SUM(,1)", "1"},
      {"VLOOKUP(1,(A1:A2,B1:B2),1)", "#N/A"},
      {"MATCH(1,(A1:A2,B1:B2),0)", "#N/A"},
      {"INDEX((A1:A2,B1:B2),1,1)", "#REF!"},
      {"HLOOKUP(1,(A1:A2,B1:B2),1)", "#N/A"},
      {"MATCH(1,(A1:A2,B1:B2))", "#N/A"},
      {"INDEX((A1:A2,B1:B2),1,1,2)", "#REF!"},
      {"LARGE((A1:A2,B1:B2),1)", "#VALUE!"},
      {"MEDIAN((A1:A2,D2:F2))", "10"},
      {"STDEV((A1:A2,D2:F2))", "12.361229712289955"},
      {"SUMPRODUCT(TRUE,2)", "0"},
      {"SUMPRODUCT(\"x\",2)", "0"},
      {"SUMPRODUCT(2,3)", "6"},
      // Past the largest Double: Gnumeric keeps 1E+400 in its longer
      // numbers and writes it into XLSX, where other programs read an
      // infinity; here the text is no number and the product overflows,
      // as in Excel.
      {"\"1e400\"+0", "#VALUE!"},
      {"VALUE(\"1e308\")*10", "#NUM!"},
      {"ISNUMBER(\"1e400\"+0)", "FALSE"},
  };
  ExpectValuesTable(cases);
}

// The range operator between references that formulas make: the smallest
// range holding both sides.
TEST(SheetCalc, RangesBetweenReferencesOfFormulas) {
  const TCalcCase cases[] = {
      {"SUM(A1:INDEX(A1:A5,3))", "6"},       {"SUM(A1:A2:D1)", "14"},
      {"SUM(OFFSET(A1,1,0):A5)", "14"},      {"SUM(A1:INDIRECT(\"A3\"))", "6"},
      {"SUM(INDIRECT(\"D2\"):A1)", "14"},    {"COUNTA(A1:A2:C1)", "6"},
      {"SUM(A1:INDIRECT(\"ZZ\"))", "#REF!"}, {"ROWS(A1:A2:D1)", "2"},
      {"COLUMNS(INDEX(A1:A5,2):D4)", "4"},
  };
  ExpectValuesTable(cases);
  // The files hold the operator, and read back the same formulas.
  for (TsSpreadsheetFormat f : {sfOOXML, sfOpenDocument, sfExcel8}) {
    TsWorkbook book;
    FillCalcData(book);
    TsWorksheet* s = book.GetFirstWorksheet();
    for (std::size_t i = 0; i < std::size(cases); ++i) s->WriteFormula(LongWord(i), 7, cases[i].Formula);
    book.CalcFormulas();
    const AnsiString bytes = book.WriteToBytes(f);
    if (const char* dump = std::getenv("SHEET_RANGE_DUMP"))
      if (FILE* out = std::fopen((std::string(dump) + std::to_string(int(f))).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
      }
    TsWorkbook back;
    back.ReadFromBytes(bytes, f);
    TsWorksheet* b = back.GetFirstWorksheet();
    back.CalcFormulas();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const TCell* cell = b->FindCell(LongWord(i), 7);
      ASSERT_NE(cell, nullptr) << cases[i].Formula;
      EXPECT_EQ(cell->FormulaValue, AnsiString(cases[i].Formula)) << int(f);
      ExpectValuesCalculated(cell, cases[i].Gnumeric, cases[i].Formula);
    }
  }
}

// Serials under 1 are the days from 1899-12-31 (0) down, with the time of
// day counted on from the day's start (-0.25 is 18:00 of 1899-12-30): the
// date functions take them as Gnumeric does, and refuse what it refuses.
TEST(SheetCalc, NegativeSerialsAreDaysBefore1900) {
  const TCalcCase cases[] = {
      {"DATE(1900,0,1)*1", "-30"},
      {"DATE(1900,1,-1)*1", "-1"},
      {"DATE(1900,0,0)*1", "-31"},
      {"DATE(1899,12,31)*1", "0"},
      {"DATE(1899,1,1)*1", "-364"},
      {"DATE(1800,1,1)*1", "-36523"},
      {"DATE(1582,10,14)*1", "-115860"},
      {"DATE(1582,1,1)*1", "-116146"},
      {"DATE(1581,12,31)*1", "#NUM!"},
      {"DATE(1000,1,1)*1", "#NUM!"},
      {"DATE(999,1,1)*1", "364880"},
      {"DATE(100,1,1)*1", "36526"},
      {"DATE(0,1,1)*1", "1"},
      {"DATE(-1,1,1)*1", "#NUM!"},
      {"DATE(1900,1,0.5)*1", "0"},
      {"DATE(1900,0,1.5)*1", "-30"},
      {"YEAR(-1)", "1899"},
      {"MONTH(-1)", "12"},
      {"DAY(-1)", "30"},
      {"DAY(0)", "31"},
      {"MONTH(0)", "12"},
      {"YEAR(0)", "1899"},
      {"DAY(-0.5)", "30"},
      {"YEAR(-693594)", "1"},
      {"YEAR(-115860)", "1582"},
      {"WEEKDAY(-1)", "7"},
      {"WEEKDAY(0)", "1"},
      {"WEEKDAY(-693594,2)", "1"},
      {"HOUR(-0.25)", "18"},
      {"MINUTE(-0.3)", "48"},
      {"SECOND(-0.00001)", "59"},
      {"TEXT(0,\"yyyy-mm-dd\")", "1899-12-31"},
      {"TEXT(-1,\"yyyy-mm-dd\")", "1899-12-30"},
      {"TEXT(-0.5,\"yyyy-mm-dd hh:mm\")", "1899-12-30 12:00"},
      {"TEXT(-1,\"dd.mm.yyyy\")", "30.12.1899"},
      {"TEXT(-1.25,\"hh:mm\")", "18:00"},
      {"TEXT(-1.25,\"[h]:mm\")", "-30:00"},
      {"TEXT(-693595,\"yyyy-mm-dd\")", "#VALUE!"},
      {"TEXT(-693594,\"0\")", "-693594"},
      {"EOMONTH(60,0)", "#VALUE!"},
      {"EOMONTH(-1,0)", "#NUM!"},
      {"EOMONTH(0,0)", "#NUM!"},
      {"EOMONTH(0.5,0)", "#NUM!"},
      {"EOMONTH(1,-1)", "#NUM!"},
      {"EOMONTH(20,-1)", "#NUM!"},
      {"EOMONTH(-1,1)", "1900/01/31"},
      {"EOMONTH(0,1)", "1900/01/31"},
      {"EOMONTH(10,0)", "1900/01/31"},
      {"EOMONTH(59,0)", "1900/02/28"},
      {"EOMONTH(59,1)", "1900/03/31"},
      {"EOMONTH(61,-1)", "1900/02/28"},
      {"EOMONTH(-115859,0)", "#NUM!"},
      {"EDATE(-1,1)", "#NUM!"},
      {"EDATE(-1,0)", "#NUM!"},
      {"EDATE(0,0)", "#NUM!"},
      {"EDATE(0,1)", "1900/01/31"},
      {"EDATE(20,-1)", "#NUM!"},
      {"EDATE(59,0)", "1900/02/28"},
      {"EDATE(60,0)", "#NUM!"},
      {"NETWORKDAYS(-5,10)", "#NUM!"},
      {"NETWORKDAYS(0,10)", "#NUM!"},
      {"NETWORKDAYS(1,10)", "8"},
      {"DATEDIF(-5,10,\"d\")", "15"},
      {"DATEDIF(-5,70,\"d\")", "74"},
      {"DATEDIF(-400,10,\"y\")", "1"},
      {"DATEDIF(-400,10,\"m\")", "13"},
      {"DATEDIF(-693594,0,\"y\")", "1898"},
      {"DATEVALUE(\"1899-12-30\")", "-1"},
      {"DATEVALUE(\"1899-01-01\")", "-364"},
      {"DATEVALUE(\"1800-01-01\")", "-36523"},
      {"DATEVALUE(\"1582-10-14\")", "-115860"},
      {"DATEVALUE(\"1581-12-31\")", "#VALUE!"},
      {"DATEVALUE(\"1000-01-01\")", "#VALUE!"},
      {"DATEVALUE(\"12/30/1899\")", "-1"},
      {"\"1899-12-30\"+0", "-1"},
      {"MONTH(\"1899-12-30\")", "12"},
      {"DATE(1900,1,1)-DATE(1899,12,1)", "31"},
  };
  ExpectValuesTable(cases);
}

// Serials before 1900-03-01 count from 1899-12-31 (0), 60 is the
// 1900-02-29 that never was and no day; every function between days and
// serials agrees with Gnumeric.
TEST(SheetCalc, DaysBeforeMarch1900CountAsGnumericDoes) {
  const TCalcCase cases[] = {
      {"DATE(1900,1,15)*1", "15"},
      {"DATE(1900,1,1)*1", "1"},
      {"DATE(1900,2,28)*1", "59"},
      {"DATE(1900,2,29)*1", "61"},
      {"DATE(1900,3,1)*1", "61"},
      {"DATE(1900,1,0)*1", "0"},
      {"YEAR(60)", "#NUM!"},
      {"MONTH(60)", "#NUM!"},
      {"DAY(60)", "#NUM!"},
      {"DAY(59)", "28"},
      {"DAY(61)", "1"},
      {"DAY(1)", "1"},
      {"DAY(0)", "31"},
      {"MONTH(0)", "12"},
      {"YEAR(0)", "1899"},
      {"WEEKDAY(1)", "2"},
      {"WEEKDAY(59)", "4"},
      {"WEEKDAY(60)", "#NUM!"},
      {"WEEKDAY(61)", "5"},
      {"WEEKDAY(0)", "1"},
      {"TEXT(15,\"yyyy-mm-dd\")", "1900-01-15"},
      {"TEXT(59,\"dddd\")", "Wednesday"},
      {"TEXT(1.5,\"yyyy-mm-dd hh:mm\")", "1900-01-01 12:00"},
      {"EDATE(15,1)*1", "46"},
      {"EOMONTH(15,1)*1", "59"},
      {"EOMONTH(1,0)*1", "31"},
      {"EDATE(31,1)*1", "59"},
      {"EDATE(60,1)*1", "#NUM!"},
      {"EDATE(60,12)*1", "#NUM!"},
      {"DATEVALUE(\"1900-01-15\")", "15"},
      {"DATEVALUE(\"1900-02-29\")", "#VALUE!"},
      {"DATEDIF(1,61,\"d\")", "59"},
      {"DATEDIF(DATE(1900,1,15),DATE(1900,3,15),\"m\")", "2"},
      {"DATEDIF(DATE(2020,1,31),DATE(2024,3,8),\"y\")", "4"},
      {"DATEDIF(DATE(2020,1,31),DATE(2024,3,8),\"ym\")", "1"},
      {"DATEDIF(DATE(2020,1,31),DATE(2024,3,8),\"md\")", "6"},
      {"DATEDIF(DATE(2020,1,31),DATE(2024,3,8),\"yd\")", "37"},
      {"DATEDIF(DATE(2024,3,8),DATE(2020,1,31),\"d\")", "#NUM!"},
      {"DATEVALUE(45000)", "45000"},
      {"YEAR(2958465)", "9999"},
      {"YEAR(2958466)", "#NUM!"},
      {"DATE(9999,12,31)*1", "2958465"},
      {"DATE(10000,1,1)", "#NUM!"},
    {"DATE(1E+300,1,1)", "#NUM!"},
      {"DATE(0,1,1)*1", "1"},
      {"TEXT(61,\"dddd\")", "Thursday"},
      {"TEXT(1,\"dddd\")", "Monday"},
      {"TEXT(0.75,\"hh:mm\")", "18:00"},
      {"EDATE(59,1)*1", "88"},
      {"EDATE(DATE(1900,3,31),-1)*1", "59"},
      {"EDATE(61,-1)*1", "32"},
      {"WEEKDAY(15,2)", "1"},
      {"DATEDIF(15,61,\"md\")", "15"},
      {"DATEDIF(15,61,\"yd\")", "46"},
      {"DATEDIF(DATE(2023,3,31),DATE(2024,2,29),\"yd\")", "335"},
      {"DATEDIF(DATE(2023,2,28),DATE(2024,2,29),\"y\")", "1"},
      {"DATEDIF(DATE(2024,1,31),DATE(2024,3,1),\"md\")", "-1"},
      {"DATEDIF(1,2,\"x\")", "#VALUE!"},
      {"TEXT(60,\"yyyy-mm-dd\")", "#VALUE!"},
      {"TEXT(60,\"dddd d mmm yy\")", "#VALUE!"},
  };
  ExpectValuesTable(cases);
}

// Texts in arithmetic and in the functions of numbers and dates: numbers
// with thousands separators, currency and percent signs, parentheses and
// blanks; dates, times of day and both.
TEST(SheetCalc, TextsReadAsNumbersDatesAndTimes) {
  const TCalcCase cases[] = {
      {"DATEVALUE(\"2024-03-08\")", "45359"},
      {"\"2024-03-08\"+1", "45360"},
      {"\"2024-03-08\"*1", "45359"},
      {"MONTH(\"2024-03-08\")", "3"},
      {"YEAR(\"2024-03-08\")", "2024"},
      {"\"3/8/2024\"+0", "45359"},
      {"\"2024/03/08\"+0", "45359"},
      {"\"08-Mar-2024\"+0", "45359"},
      {"\"March 8, 2024\"+0", "45359"},
      {"\"12:30\"+0", "0.5208333333333333333"},
      {"\"12:30:15\"+0", "0.52100694444444444446"},
      {"\"1:30 PM\"+0", "0.5625"},
      {"\"2024-03-08 12:00\"+0", "45359.5"},
      {"\"1,234.57\"+0", "1234.57"},
      {"VALUE(\"1,234.57\")", "1234.57"},
      {"VALUE(\"12%\")", "0.12"},
      {"\"12%\"*2", "0.24"},
      {"VALUE(\" 42 \")", "42"},
      {"\" 42 \"+1", "43"},
      {"VALUE(\"$1,000\")", "1000"},
      {"VALUE(\"1,23\")", "#VALUE!"},
      {"VALUE(\"1e3\")", "1000"},
      {"VALUE(\"(5)\")", "-5"},
      {"VALUE(\"abc\")", "#VALUE!"},
      {"VALUE(\"2024-03-08\")", "2024/03/08"},
      {"VALUE(\"12:30\")", "12:30:00"},
      {"HOUR(\"12:30\")", "12"},
      {"MINUTE(\"1:45 PM\")", "45"},
      {"\"1 234\"+0", "#VALUE!"},
      {"VALUE(\"1,234,567\")", "1234567"},
      {"VALUE(\"12,34,5\")", "#VALUE!"},
      {"\"\"+0", "#VALUE!"},
    {"\"TRUE\"+0", "1"},
    {"\"true\"*2", "2"},
    {"ABS(\"FALSE\")", "0"},
    {"-\"TRUE\"", "-1"},
    {"VALUE(\"TRUE\")", "TRUE"},
    {"YEAR(\"TRUE\")", "1900"},
    {"\"TRUE\"&1", "TRUE1"},
    {"ROUND(\"TRUE\",0)", "1"},
      {"DATEVALUE(\"2024-03-08 12:00\")", "45359"},
      {"TIMEVALUE(\"2024-03-08 12:00\")", "0.5"},
      {"TIMEVALUE(\"12:30\")", "0.5208333333333333333"},
      {"DATEVALUE(\"12:30\")", "0"},
      {"TIMEVALUE(\"1:30 PM\")", "0.5625"},
      {"\"1:30 AM\"+0", "0.0625"},
      {"\"12:00 AM\"+0", "0"},
      {"\"12:00 PM\"+0", "0.5"},
      {"\"25:00\"+0", "1.0416666666666666666"},
      {"\"12:60\"+0", "#VALUE!"},
      {"\"8 March 2024\"+0", "45359"},
      {"\"Mar 8, 2024\"+0", "45359"},
      {"\"8-March-2024\"+0", "45359"},
      {"\"3/8/24\"+0", "45359"},
      {"\"2024-3-8\"+0", "45359"},
      {"\"2024-13-01\"+0", "#VALUE!"},
      {"\"2/29/2023\"+0", "#VALUE!"},
      {"\"-5\"+0", "-5"},
      {"\"+5\"+0", "5"},
      {"\"-$5\"+0", "-5"},
      {"\"$-5\"+0", "-5"},
      {"\"(5%)\"+0", "#VALUE!"},
      {"\"5 %\"+0", "0.05"},
      {"\"1,234\"+0", "1234"},
      {"\"1,2345\"+0", "12345"},
      {"\",123\"+0", "#VALUE!"},
      {"\"1,234.5e2\"+0", "123450"},
      {"\".5\"+0", "0.5"},
      {"\"5.\"+0", "5"},
      {"\"0x10\"+0", "#VALUE!"},
      {"\"12:30:15.5\"+0", "0.52101273148148148146"},
      {"\"  2024-03-08  \"+0", "45359"},
      {"DATE(2024,3,8)=\"2024-03-08\"", "FALSE"},
      {"COUNTIF(A1:A5,\">=3\")", "3"},
      {"ABS(\"-1,5\")", "#VALUE!"},
      {"A1+\"1:00\"", "1.0416666666666666666"},
  };
  ExpectValuesTable(cases);
}

// Every text function counts a character past U+FFFF as one, as LEN does.
TEST(SheetCalc, TextFunctionsCountCharacters) {
  const TCalcCase cases[] = {
      {"FIND(\"b\",\"😀b\")", "2"},
      {"SEARCH(\"b\",\"😀B\")", "2"},
      {"MID(\"😀abc\",2,2)", "ab"},
      {"LEFT(\"😀abc\",2)", "😀a"},
      {"RIGHT(\"ab😀\",1)", "😀"},
      {"LEN(\"😀😀\")", "2"},
      {"FIND(\"c\",\"😀😀c\",3)", "3"},
      {"SEARCH(\"?c\",\"😀😀c\")", "2"},
      {"SUBSTITUTE(\"😀a😀\",\"😀\",\"x\",2)", "😀ax"},
      {"REPLACE(\"😀abc\",2,1,\"X\")", "😀Xbc"},
      {"MID(\"😀😀abc\",3,2)", "ab"},
      {"LEFT(\"a😀b\",2)", "a😀"},
      {"REPLACE(\"a😀b\",3,1,\"X\")", "a😀X"},
      {"SEARCH(\"😀\",\"a😀b\")", "2"},
      {"FIND(\"b\",\"a😀b\",3)", "3"},
      {"FIND(\"b\",\"a😀b\",4)", "#VALUE!"},
      {"FIND(\"x\",\"a😀b\",5)", "#VALUE!"},
      {"LEN(REPLACE(\"😀😀\",1,1,\"\"))", "1"},
      // Case is ignored character for character: "ß" is no "SS".
      {"SEARCH(\"x\",\"ßx\")", "2"},
      {"SEARCH(\"ss\",\"aßx\")", "#VALUE!"},
      {"SEARCH(\"ß\",\"aSSx\")", "#VALUE!"},
      {"SEARCH(\"?x\",\"ßx\")", "1"},
      {"SEARCH(\"x\",\"ﬁx\")", "2"},
      {"EXACT(\"ß\",\"SS\")", "FALSE"},
      {"FIND(\"x\",\"ßx\")", "2"},
  };
  ExpectValuesTable(cases);
}

// TIME, RANK, OFFSET, INDIRECT (A1 and R1C1, other sheets), NETWORKDAYS,
// SUBTOTAL, unions of references and the range operator.
TEST(SheetCalc, ReferencesRanksWorkingDaysAndSubtotals) {
  const TCalcCase cases[] = {
      {"TIME(12,30,0)", "0.5208333333333333333"},
      {"TIME(25,0,0)", "0.041666666666666666668"},
      {"TIME(-1,0,0)", "#NUM!"},
      {"TIME(0,-1,0)", "#NUM!"},
      {"TIME(0,90,30)", "0.06284722222222222222"},
      {"TIME(1.9,0,0)", "0.079166666666666666666"},
      {"TIME(32767,0,0)", "0.29166666666666666666"},
      {"TEXT(TIME(13,5,0),\"hh:mm\")", "13:05"},
      {"RANK(3,A1:A5)", "3"},
      {"RANK(3,A1:A5,1)", "3"},
      {"RANK(7,A1:A5)", "1"},
      {"RANK(2,A1:A5,0)", "4"},
      {"_xlfn.RANK.EQ(3,A1:A5)", "3"},
      {"_xlfn.RANK.AVG(3,A1:A5)", "3"},
      {"SUM(OFFSET(A1,1,0,2,1))", "5"},
      {"OFFSET(A1,2,0)", "3"},
      {"OFFSET(A1,0,0,1,1)", "1"},
      {"SUM(OFFSET(A1:A2,1,0))", "5"},
      {"OFFSET(A1,-1,0)", "#REF!"},
      {"SUM(OFFSET(D1,0,0,2,3))", "66"},
      {"OFFSET(A1,1,1,,)", "Banana"},
      {"INDIRECT(\"A3\")", "3"},
      {"INDIRECT(\"Sheet2!A2\")", "200"},
      {"SUM(INDIRECT(\"A1:A5\"))", "15"},
      {"INDIRECT(\"R2C1\",FALSE)", "2"},
      {"INDIRECT(\"'My Sheet'!A1\")", "7"},
      {"INDIRECT(\"zz\")", "#REF!"},
      {"SUM(INDIRECT(\"D1:F1\"))", "6"},
      {"INDIRECT(\"B\"&2)", "Banana"},
      {"NETWORKDAYS(DATE(2024,3,1),DATE(2024,3,31))", "21"},
      {"NETWORKDAYS(DATE(2024,3,31),DATE(2024,3,1))", "21"},
      {"NETWORKDAYS(DATE(2024,3,1),DATE(2024,3,31),DATE(2024,3,8))", "20"},
      {"NETWORKDAYS(DATE(2024,3,2),DATE(2024,3,3))", "0"},
      {"NETWORKDAYS(DATE(2024,3,4),DATE(2024,3,4))", "1"},
      {"SUBTOTAL(9,A1:A5)", "15"},
      {"SUBTOTAL(1,A1:A5)", "3"},
      {"SUBTOTAL(2,A1:C5)", "5"},
      {"SUBTOTAL(3,A1:C5)", "11"},
      {"SUBTOTAL(4,A1:A5)", "5"},
      {"SUBTOTAL(5,A1:A5)", "1"},
      {"SUBTOTAL(6,A1:A3)", "6"},
      {"SUBTOTAL(7,A1:A5)", "1.581138830084189666"},
      {"SUBTOTAL(8,A1:A5)", "1.4142135623730950488"},
      {"SUBTOTAL(10,A1:A5)", "2.5"},
      {"SUBTOTAL(11,A1:A5)", "2"},
      {"SUBTOTAL(12,A1:A5)", "#NUM!"},
      {"SUBTOTAL(9,A1:A5,D1:F2)", "81"},
      {"SUM((A1:A2,D1:E1))", "6"},
      {"COUNT((A1:A5,B1:B4))", "5"},
      {"SUM((A1,A3,A5))", "9"},
      {"MAX((A1:A2,D2:F2))", "30"},
      {"TIME(0,1.5,0)", "0.0010416666666666666667"},
      {"TIME(0,0,1.5)", "1.7361111111111111111E-05"},
      {"TIME(1,-30,0)", "#NUM!"},
      {"TIME(0,0,-1)", "#NUM!"},
      {"TIME(23,59,59.5)", "0.99999421296296296294"},
      {"RANK(2,(A1:A2,D1:F1))", "#VALUE!"},
      {"_xlfn.RANK.AVG(1,(D1:F1,A1:A3))", "#VALUE!"},
      {"_xlfn.RANK.EQ(1,(D1:F1,A1:A3),1)", "#VALUE!"},
      {"RANK(\"x\",A1:A5)", "#VALUE!"},
      {"RANK(3,B1:B4)", "1"},
      {"OFFSET(A1,0,0,0,1)", "#VALUE!"},
      {"OFFSET(A1,1048576,0)", "#REF!"},
      {"OFFSET(B1,0,-1)", "1"},
      {"SUM(OFFSET(A1:B2,0,3,1,3))", "6"},
      {"OFFSET(Sheet2!A1,1,0)", "200"},
      {"SUM(INDIRECT(\"A:A\"))", "15"},
      {"SUM(INDIRECT(\"Sheet2!A:A\"))", "300"},
      {"SUM(INDIRECT(\"$D:$E\"))", "33"},
      {"SUM(INDIRECT(\"C4\",FALSE))", "11"},
      {"INDIRECT(\"A1:A\")", "#REF!"},
      {"ROWS(OFFSET(A1,0,0,3,2))", "3"},
      {"COLUMNS(OFFSET(A1,0,0,3,2))", "2"},
      {"ROWS(A:A)", "1048576"},
      {"ROWS(5)", "1"},
      {"INDIRECT(\"$A$4\")", "4"},
      {"INDIRECT(\"R[1]C[-7]\",FALSE)", "0"},
      {"INDIRECT(\"R1C4:R2C6\",FALSE)", "#VALUE!"},
      {"SUM(INDIRECT(\"R1C4:R2C6\",FALSE))", "66"},
      {"INDIRECT(\"Nope!A1\")", "#REF!"},
      {"INDIRECT(\"\")", "#REF!"},
      {"INDIRECT(\"Sheet2!A3\")", "x"},
      {"INDIRECT(\"a1\")", "1"},
      {"INDIRECT(\" A2 \")", "#REF!"},
      {"NETWORKDAYS(DATE(2024,3,1),DATE(2024,3,31),D1:F2)", "21"},
      {"NETWORKDAYS(DATE(2024,3,8),DATE(2024,3,8),DATE(2024,3,8))", "0"},
      {"NETWORKDAYS(DATE(2024,3,1),DATE(2024,3,31),\"x\")", "#VALUE!"},
      {"NETWORKDAYS(\"2024-03-01\",\"2024-03-31\")", "21"},
      {"NETWORKDAYS(DATE(2024,1,1),DATE(2024,12,31))", "262"},
      {"NETWORKDAYS(1,100)", "71"},
      {"SUBTOTAL(9,(A1:A2,A4:A5))", "12"},
      {"SUBTOTAL(9,5)", "5"},
      {"SUBTOTAL(0,A1:A5)", "#NUM!"},
      {"SUBTOTAL(3,B1:B5)", "4"},
      {"SUBTOTAL(2,C1:C2)", "0"},
      {"SUBTOTAL(10,A1)", "#DIV/0!"},
      {"SUBTOTAL(6,B1:B4)", "1"},
      {"SUBTOTAL(4,B1:B4)", "0"},
      {"SUM((A1:A2,B1:B4))", "3"},
      {"AVERAGE((A1:A2,D1:F1))", "1.8"},
      {"COUNTA((A1:A2,B1:B4))", "6"},
      {"LARGE((A1:A5,D2:F2),2)", "#VALUE!"},
      {"(A1:A2,D1:E1)", "#VALUE!"},
      {"SUM((A1:A5 A2:A3,D1))", "6"},
  };
  ExpectValuesTable(cases);
}
// Serials shown in date and time formats as Gnumeric shows them (its
// minus sign is U+2212): a clock's time of a negative serial is the part of
// the day after its whole days, counted down; a count of hours keeps its
// sign; 60, the 1900-02-29 that never was, is no day and shows as the
// number.  (Days before 1900, which the files of serials refuse, are
// SheetDates.EveryDayAroundTheFirstSerialsReadsBackOrIsRefused's.)
TEST(SheetFormats, SerialsShowTheirDaysAndClockTimesAsGnumericDoes) {
  const struct {
    Double Value;
    const char* Format;
    const char* Gnumeric;
  } cases[] = {
      {15, "yyyy-mm-dd", "1900-01-15"},
      {15, "dd.mm.yyyy hh:mm", "15.01.1900 00:00"},
      {15, "hh:mm", "00:00"},
      {15, "hh:mm:ss", "00:00:00"},
      {15, "[h]:mm", "360:00"},
      {15, "mm:ss", "00:00"},
      {15, "[mm]:ss", "21600:00"},
      {15, "h:mm AM/PM", "12:00 AM"},
      {15, "[ss]", "1296000"},
      {15, "dddd", "Monday"},
      {15, "yyyy-mm-dd hh:mm:ss", "1900-01-15 00:00:00"},
      {59, "yyyy-mm-dd", "1900-02-28"},
      {59, "dd.mm.yyyy hh:mm", "28.02.1900 00:00"},
      {59, "hh:mm", "00:00"},
      {59, "hh:mm:ss", "00:00:00"},
      {59, "[h]:mm", "1416:00"},
      {59, "mm:ss", "00:00"},
      {59, "[mm]:ss", "84960:00"},
      {59, "h:mm AM/PM", "12:00 AM"},
      {59, "[ss]", "5097600"},
      {59, "dddd", "Wednesday"},
      {59, "yyyy-mm-dd hh:mm:ss", "1900-02-28 00:00:00"},
      {60, "yyyy-mm-dd", "60"},
      {60, "dd.mm.yyyy hh:mm", "60"},
      {60, "hh:mm", "00:00"},
      {60, "hh:mm:ss", "00:00:00"},
      {60, "[h]:mm", "1440:00"},
      {60, "mm:ss", "00:00"},
      {60, "[mm]:ss", "86400:00"},
      {60, "h:mm AM/PM", "12:00 AM"},
      {60, "[ss]", "5184000"},
      {60, "dddd", "60"},
      {60, "yyyy-mm-dd hh:mm:ss", "60"},
      {60.5, "yyyy-mm-dd", "60.5"},
      {60.5, "dd.mm.yyyy hh:mm", "60.5"},
      {60.5, "hh:mm", "12:00"},
      {60.5, "hh:mm:ss", "12:00:00"},
      {60.5, "[h]:mm", "1452:00"},
      {60.5, "mm:ss", "00:00"},
      {60.5, "[mm]:ss", "87120:00"},
      {60.5, "h:mm AM/PM", "12:00 PM"},
      {60.5, "[ss]", "5227200"},
      {60.5, "dddd", "60.5"},
      {60.5, "yyyy-mm-dd hh:mm:ss", "60.5"},
      {61, "yyyy-mm-dd", "1900-03-01"},
      {61, "dd.mm.yyyy hh:mm", "01.03.1900 00:00"},
      {61, "hh:mm", "00:00"},
      {61, "hh:mm:ss", "00:00:00"},
      {61, "[h]:mm", "1464:00"},
      {61, "mm:ss", "00:00"},
      {61, "[mm]:ss", "87840:00"},
      {61, "h:mm AM/PM", "12:00 AM"},
      {61, "[ss]", "5270400"},
      {61, "dddd", "Thursday"},
      {61, "yyyy-mm-dd hh:mm:ss", "1900-03-01 00:00:00"},
      {0, "hh:mm", "00:00"},
      {0, "hh:mm:ss", "00:00:00"},
      {0, "[h]:mm", "0:00"},
      {0, "mm:ss", "00:00"},
      {0, "[mm]:ss", "00:00"},
      {0, "h:mm AM/PM", "12:00 AM"},
      {0, "[ss]", "00"},
      {0.25, "hh:mm", "06:00"},
      {0.25, "hh:mm:ss", "06:00:00"},
      {0.25, "[h]:mm", "6:00"},
      {0.25, "mm:ss", "00:00"},
      {0.25, "[mm]:ss", "360:00"},
      {0.25, "h:mm AM/PM", "6:00 AM"},
      {0.25, "[ss]", "21600"},
      {-0.25, "hh:mm", "18:00"},
      {-0.25, "hh:mm:ss", "18:00:00"},
      {-0.25, "[h]:mm", "-6:00"},
      {-0.25, "mm:ss", "00:00"},
      {-0.25, "[mm]:ss", "-360:00"},
      {-0.25, "h:mm AM/PM", "6:00 PM"},
      {-0.25, "[ss]", "-21600"},
      {-1.75, "hh:mm", "06:00"},
      {-1.75, "hh:mm:ss", "06:00:00"},
      {-1.75, "[h]:mm", "-42:00"},
      {-1.75, "mm:ss", "00:00"},
      {-1.75, "[mm]:ss", "-2520:00"},
      {-1.75, "h:mm AM/PM", "6:00 AM"},
      {-1.75, "[ss]", "-151200"},
      {-0.5, "hh:mm", "12:00"},
      {-0.5, "hh:mm:ss", "12:00:00"},
      {-0.5, "[h]:mm", "-12:00"},
      {-0.5, "mm:ss", "00:00"},
      {-0.5, "[mm]:ss", "-720:00"},
      {-0.5, "h:mm AM/PM", "12:00 PM"},
      {-0.5, "[ss]", "-43200"},
      {1.5, "yyyy-mm-dd", "1900-01-01"},
      {1.5, "dd.mm.yyyy hh:mm", "01.01.1900 12:00"},
      {1.5, "hh:mm", "12:00"},
      {1.5, "hh:mm:ss", "12:00:00"},
      {1.5, "[h]:mm", "36:00"},
      {1.5, "mm:ss", "00:00"},
      {1.5, "[mm]:ss", "2160:00"},
      {1.5, "h:mm AM/PM", "12:00 PM"},
      {1.5, "[ss]", "129600"},
      {1.5, "dddd", "Monday"},
      {1.5, "yyyy-mm-dd hh:mm:ss", "1900-01-01 12:00:00"},
      {-1.5, "hh:mm", "12:00"},
      {-1.5, "hh:mm:ss", "12:00:00"},
      {-1.5, "[h]:mm", "-36:00"},
      {-1.5, "mm:ss", "00:00"},
      {-1.5, "[mm]:ss", "-2160:00"},
      {-1.5, "h:mm AM/PM", "12:00 PM"},
      {-1.5, "[ss]", "-129600"},
      {-2, "hh:mm", "00:00"},
      {-2, "hh:mm:ss", "00:00:00"},
      {-2, "[h]:mm", "-48:00"},
      {-2, "mm:ss", "00:00"},
      {-2, "[mm]:ss", "-2880:00"},
      {-2, "h:mm AM/PM", "12:00 AM"},
      {-2, "[ss]", "-172800"},
      // Days from 1899-12-31 (0) down, each with its time of day.
      {0, "yyyy-mm-dd", "1899-12-31"},
      {-1, "yyyy-mm-dd", "1899-12-30"},
      {-0.5, "yyyy-mm-dd hh:mm", "1899-12-30 12:00"},
      {-30, "dd.mm.yyyy", "01.12.1899"},
      {0.75, "yyyy-mm-dd hh:mm", "1899-12-31 18:00"},
      {-1.25, "dd.mm.yyyy hh:mm:ss", "29.12.1899 18:00:00"},
      {-36523, "yyyy-mm-dd", "1800-01-01"},
      {-0.25, "dddd", "Saturday"},
  };
  for (const auto& c : cases) {
    TCell cell;
    cell.ContentType = cctNumber;
    cell.NumberValue = c.Value;
    cell.Format.UsedFormattingFields.Include(uffNumberFormat);
    cell.Format.NumberFormat = nfCustom;
    cell.Format.NumberFormatStr = c.Format;
    EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(cell, nullptr), c.Gnumeric) << c.Value << " " << c.Format;
    // A date cell in a time format shows the same.
    if (!IsTimeOnlyFormat(c.Format)) continue;
    cell.ContentType = cctDateTime;
    cell.DateTimeValue = c.Value;
    EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(cell, nullptr), c.Gnumeric) << c.Value << " " << c.Format << " (a date cell)";
  }
  // TEXT shows the same; 60 is no day to show.
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("S");
  s->WriteFormula(0, 0, "TEXT(-0.25,\"hh:mm\")");
  s->WriteFormula(1, 0, "TEXT(-1.75,\"h:mm AM/PM\")");
  s->WriteFormula(2, 0, "TEXT(60,\"dd.mm.yyyy\")");
  book.CalcFormulas();
  EXPECT_EQ(s->ReadAsUTF8Text(0, 0), "18:00");
  EXPECT_EQ(s->ReadAsUTF8Text(1, 0), "6:00 AM");
  EXPECT_EQ(s->ReadAsUTF8Text(2, 0), "#VALUE!");
}

// Date cells a script writes hold its date-times; the formulas over them
// see the days' serials, and the dates they give are the same days again
// (Gnumeric's values of the same cells in an XLSX file).
TEST(SheetCalc, DateCellsAreTheirDaysSerials) {
  const struct {
    TDateTime Value;
    const char* Serial;  // C*1
    const char* Day;     // DAY(C)
    const char* Weekday;
    const char* Text;  // TEXT(C,"yyyy-mm-dd")
  } cases[] = {
      {EncodeDate(1900, 1, 15), "15", "15", "2", "1900-01-15"},
      {EncodeDate(1900, 2, 28), "59", "28", "4", "1900-02-28"},
      {EncodeDate(1900, 3, 1), "61", "1", "5", "1900-03-01"},
      {EncodeDate(2024, 3, 8) + 0.5, "45359.5", "8", "6", "2024-03-08"},
  };
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("S");
  for (LongWord r = 0; r < std::size(cases); ++r) {
    s->WriteDateTime(r, 2, cases[r].Value, "yyyy-mm-dd hh:mm");
    const std::string c = "C" + std::to_string(r + 1);
    s->WriteFormula(r, 3, c + "*1");
    s->WriteFormula(r, 4, "DAY(" + c + ")");
    s->WriteFormula(r, 5, "WEEKDAY(" + c + ")");
    s->WriteFormula(r, 6, "TEXT(" + c + ",\"yyyy-mm-dd\")");
    s->WriteFormula(r, 7, c + "+1");
  }
  book.CalcFormulas();
  for (LongWord r = 0; r < std::size(cases); ++r) {
    SCOPED_TRACE(cases[r].Text);
    ExpectValuesCalculated(s->FindCell(r, 3), cases[r].Serial, "C*1");
    ExpectValuesCalculated(s->FindCell(r, 4), cases[r].Day, "DAY");
    ExpectValuesCalculated(s->FindCell(r, 5), cases[r].Weekday, "WEEKDAY");
    ExpectValuesCalculated(s->FindCell(r, 6), cases[r].Text, "TEXT");
    // The day after, as a date cell of the script's date-times (after
    // 1900-02-28 the serial 60, no day, which keeps its number).
    const TCell* next = s->FindCell(r, 7);
    if (r == 1) {
      EXPECT_EQ(next->ContentType, cctNumber);
      EXPECT_EQ(next->NumberValue, 60);
      continue;
    }
    ASSERT_EQ(next->ContentType, cctDateTime);
    EXPECT_EQ(next->DateTimeValue, cases[r].Value + 1);
  }
  // DATE gives the script's date-time of its day; 60 is no day and keeps its number.
  s->WriteFormula(10, 0, "DATE(1900,1,15)");
  s->WriteFormula(11, 0, "DATE(1900,2,28)+1");
  book.CalcFormulas();
  EXPECT_EQ(s->FindCell(10, 0)->DateTimeValue, EncodeDate(1900, 1, 15));
  EXPECT_EQ(s->FindCell(11, 0)->ContentType, cctNumber);
  EXPECT_EQ(s->FindCell(11, 0)->NumberValue, 60);
  EXPECT_EQ(s->ReadAsUTF8Text(11, 0), "60");
}

// SUBTOTAL passes over the subtotals in its ranges (Gnumeric's values);
// 101 to 111 also pass over hidden rows, as Excel documents them (Gnumeric
// has no such numbers and gives #NUM!).
TEST(SheetCalc, SubtotalsPassOverSubtotalsAndHiddenRows) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("S");
  for (LongWord r = 0; r < 5; ++r) s->WriteNumber(r, 0, r + 1.0);
  s->WriteFormula(5, 0, "SUBTOTAL(9,A1:A5)");
  const TCalcCase cases[] = {
      {"SUBTOTAL(9,A1:A6)", "15"}, {"SUM(A1:A6)", "30"},          {"SUBTOTAL(2,A1:A6)", "5"},
      {"SUBTOTAL(3,A1:A6)", "5"},  {"subtotal(109,A1:A6)", "15"}, {"SUBTOTAL(9,A1:A5,A6)", "15"},
  };
  for (LongWord i = 0; i < std::size(cases); ++i) s->WriteFormula(i, 2, cases[i].Formula);
  book.CalcFormulas();
  for (LongWord i = 0; i < std::size(cases); ++i)
    ExpectValuesCalculated(s->FindCell(i, 2), cases[i].Gnumeric, cases[i].Formula);
  // Rows 2 and 4 hidden.
  s->HideRow(1);
  s->HideRow(3);
  const TCalcCase hidden[] = {
      {"SUBTOTAL(9,A1:A5)", "15"},      {"SUBTOTAL(109,A1:A5)", "9"},
      {"SUBTOTAL(102,A1:A5)", "3"},     {"SUBTOTAL(101,A1:A5)", "3"},
      {"SUBTOTAL(104,A1:A5)", "5"},     {"SUBTOTAL(105,A1:A5)", "1"},
      {"SUBTOTAL(106,A1:A5)", "15"},    {"SUBTOTAL(111,A1:A5)", "2.6666666666666665"},
      {"SUBTOTAL(112,A1:A5)", "#NUM!"},      {"SUBTOTAL(1E+300,A1:A5)", "#NUM!"},
      {"SUBTOTAL(-1E+300,A1:A5)", "#NUM!"},
  };
  for (LongWord i = 0; i < std::size(hidden); ++i) s->WriteFormula(i, 4, hidden[i].Formula);
  book.CalcFormulas();
  for (LongWord i = 0; i < std::size(hidden); ++i)
    ExpectValuesCalculated(s->FindCell(i, 4), hidden[i].Gnumeric, hidden[i].Formula);
}

// Criteria and values compared with the cells read texts as numbers and
// dates as arithmetic does (Gnumeric's values of the same cells).
TEST(SheetCalc, CriteriaReadTextsAsNumbersAndDates) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("Sheet1");
  s->WriteDateTime(0, 0, EncodeDate(2024, 2, 28), "yyyy-mm-dd");
  s->WriteDateTime(1, 0, EncodeDate(2024, 3, 1), "yyyy-mm-dd");
  s->WriteDateTime(2, 0, EncodeDate(2024, 3, 8), "yyyy-mm-dd");
  s->WriteNumber(0, 1, 1234);
  s->WriteUTF8Text(1, 1, "1,234");
  s->WriteNumber(2, 1, 0.5);
  s->WriteUTF8Text(3, 1, "50%");
  s->WriteUTF8Text(4, 1, "2024-03-08");
  const TCalcCase cases[] = {
      {"COUNTIF(A1:A3,\">=2024-03-01\")", "2"},
      {"COUNTIF(A1:A3,\"2024-03-08\")", "1"},
      {"COUNTIF(B1:B5,\"1,234\")", "2"},
      {"COUNTIF(B1:B5,1234)", "2"},
      {"COUNTIF(B1:B5,\"50%\")", "2"},
      {"COUNTIF(B1:B5,0.5)", "2"},
      {"SUMIF(A1:A3,\">3/1/2024\",B1:B3)", "0.5"},
      {"TEXT(\"2024-03-08\",\"dd.mm.yyyy\")", "08.03.2024"},
      {"TEXT(\"1,234\",\"0.0\")", "1234.0"},
      {"MATCH(\"2024-03-08\",A1:A3,0)", "#N/A"},
      {"VLOOKUP(1234,B1:B2,1,FALSE)", "1234"},
      {"COUNTIF(B1:B5,\"2024-03-08\")", "1"},
      {"A3-\"2024-03-01\"", "7"},
      {"SUMPRODUCT(B1:B2)", "1234"},
      {"B2*1", "1234"},
      {"B4+0", "0.5"},
      {"B5+0", "45359"},
      {"ISNUMBER(B2)", "FALSE"},
  };
  for (LongWord i = 0; i < std::size(cases); ++i) s->WriteFormula(i, 7, cases[i].Formula);
  book.CalcFormulas();
  for (LongWord i = 0; i < std::size(cases); ++i)
    ExpectValuesCalculated(s->FindCell(i, 7), cases[i].Gnumeric, cases[i].Formula);
  // A date less a text of a date is a count of days, not a date.
  EXPECT_EQ(s->FindCell(12, 7)->ContentType, cctNumber);
}

// A file's serial 60 in a date format (Excel's 1900-02-29, no day) keeps its
// number through reading and writing; the serials around it read as their
// days, in number cells too.
TEST(SheetDates, SerialSixtyKeepsItsNumberThroughTheFiles) {
  for (TsSpreadsheetFormat f : {sfOOXML, sfExcel8, sfExcelXML}) {
    SCOPED_TRACE(TsWorkbook::FormatName(f));
    TsWorkbook book;
    TsWorksheet* s = book.AddWorksheet("S");
    const Double serials[] = {59, 60, 60.5, 61};
    for (LongWord r = 0; r < 4; ++r) {
      s->WriteNumber(r, 0, serials[r]);
      s->WriteNumberFormat(r, 0, nfCustom, "yyyy-mm-dd");
    }
    TsWorkbook back;
    back.ReadFromBytes(book.WriteToBytes(f), f);
    TsWorksheet* b = back.GetFirstWorksheet();
    const char* shown[] = {"1900-02-28", "60", "60.5", "1900-03-01"};
    for (LongWord r = 0; r < 4; ++r) EXPECT_EQ(b->ReadAsUTF8Text(r, 0), shown[r]) << serials[r];
    EXPECT_EQ(b->FindCell(1, 0)->ContentType, cctNumber);
    TsWorkbook again;
    again.ReadFromBytes(back.WriteToBytes(f), f);
    EXPECT_EQ(again.GetFirstWorksheet()->ReadAsNumber(1, 0), 60);
    EXPECT_EQ(again.GetFirstWorksheet()->ReadAsNumber(2, 0), 60.5);
    TDateTime day;
    EXPECT_TRUE(s->ReadAsDateTime(0, 0, day));
    EXPECT_EQ(day, EncodeDate(1900, 2, 28));
    EXPECT_TRUE(s->ReadAsDateTime(3, 0, day));
    EXPECT_EQ(day, EncodeDate(1900, 3, 1));
  }
}
