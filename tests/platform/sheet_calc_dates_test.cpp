// The calculator's functions of days and weeks, SWITCH, ISEVEN and ISODD
// against Gnumeric: ssconvert --recalc of a workbook of the same cells,
// the values kept here.  WEEKNUM's types 11 to 17, WORKDAY.INTL and
// NETWORKDAYS.INTL, which this Gnumeric lacks, against the examples the
// spreadsheet programs document and Python's datetime counting days one
// by one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/rtl/dateutils.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "tests/platform/sheet_calc_data.h"

namespace {

using sheet_calc_data::FillCalcData;
using sheet_calc_data::TCalcCase;

// Each formula into column H of Sheet1 (holidays in J1:J2: 2006-01-02
// and 2006-01-16; K1:L4 keys a, b, a, c and 10, 20, 30, 40), and its value against the expected text: a date
// (yyyy/mm/dd) by its day, a number to 12 digits, the rest as shown.
template <std::size_t N>
void ExpectTable(const TCalcCase (&ACases)[N]) {
  TsWorkbook book;
  FillCalcData(book);
  TsWorksheet* s = book.GetFirstWorksheet();
  s->WriteDateTime(0, 9, EncodeDate(2006, 1, 2));
  s->WriteDateTime(1, 9, EncodeDate(2006, 1, 16));
  const char* keys[] = {"a", "b", "a", "c"};
  for (LongWord r = 0; r < 4; ++r) {
    s->WriteUTF8Text(r, 10, keys[r]);
    s->WriteNumber(r, 11, (r + 1) * 10.0);
  }
  for (std::size_t i = 0; i < N; ++i) s->WriteFormula(LongWord(i), 7, ACases[i].Formula);
  book.CalcFormulas();
  for (std::size_t i = 0; i < N; ++i) {
    const TCell* cell = s->FindCell(LongWord(i), 7);
    const std::string expected = ACases[i].Gnumeric, what = ACases[i].Formula;
    ASSERT_NE(cell, nullptr) << what;
    const AnsiString shown = TsWorksheet::ReadAsUTF8Text(*cell, nullptr);
    Double number;
    int y, m, d;
    if (expected.size() == 10 && std::sscanf(expected.c_str(), "%d/%d/%d", &y, &m, &d) == 3) {
      EXPECT_EQ(cell->ContentType, cctDateTime) << what << " gives " << shown;
      EXPECT_EQ(cell->DateTimeValue, EncodeDate(Word(y), Word(m), Word(d))) << what << " gives " << shown;
    } else if (cell->ContentType == cctNumber && fpsheet_io::ParseNumber(expected, number)) {
      EXPECT_NEAR(cell->NumberValue, number, std::fabs(number) * 1e-12 + 1e-13) << what;
    } else {
      EXPECT_EQ(shown, expected) << what;
    }
  }
}

}  // namespace

// DAYS counts the calendar's days (none for the 1900-02-29 that never
// was); WEEKNUM's weeks from Sunday (1), Monday (2), each day (11 to 17)
// or ISO's (21); ISOWEEKNUM.
TEST(SheetCalcDates, DaysAndWeeks) {
  const TCalcCase cases[] = {
      {"DAYS(DATE(2021,3,15),DATE(2021,2,1))", "42"},
      {"DAYS(\"2021-03-15\",\"2021-02-01\")", "42"},
      {"DAYS(DATE(2020,1,1),DATE(2021,1,1))", "-366"},
      {"DAYS(100.9,1.2)", "98"},
      {"DAYS(61,59)", "1"},
      {"DAYS(1,0)", "1"},
      {"DAYS(-1,1)", "-2"},
      {"DAYS(\"x\",1)", "#VALUE!"},
      {"WEEKNUM(DATE(2024,1,1))", "1"},
      {"WEEKNUM(DATE(2024,1,6))", "1"},
      {"WEEKNUM(DATE(2024,1,7))", "2"},
      {"WEEKNUM(DATE(2024,1,7),2)", "1"},
      {"WEEKNUM(DATE(2024,1,8),2)", "2"},
      {"WEEKNUM(DATE(2023,1,1),2)", "1"},
      {"WEEKNUM(DATE(2023,1,2),2)", "2"},
      {"WEEKNUM(DATE(2023,12,31),1)", "53"},
      {"WEEKNUM(DATE(2021,1,1),21)", "53"},
      {"WEEKNUM(DATE(2020,12,31),21)", "53"},
      {"WEEKNUM(DATE(2024,1,1),1.5)", "1"},
      {"WEEKNUM(-1,1)", "52"},
      {"WEEKNUM(60)", "#VALUE!"},
      {"WEEKNUM(DATE(2024,1,1),0)", "#VALUE!"},
      {"WEEKNUM(DATE(2023,3,9),3)", "#VALUE!"},
      // The documented examples, and Python's weeks from each day.
      {"WEEKNUM(DATE(2012,3,9))", "10"},
      {"WEEKNUM(DATE(2012,3,9),2)", "11"},
      {"WEEKNUM(DATE(2023,3,9),11)", "11"},
      {"WEEKNUM(DATE(2023,3,9),12)", "11"},
      {"WEEKNUM(DATE(2023,3,9),13)", "11"},
      {"WEEKNUM(DATE(2023,3,9),14)", "11"},
      {"WEEKNUM(DATE(2023,3,9),15)", "10"},
      {"WEEKNUM(DATE(2023,3,9),16)", "10"},
      {"WEEKNUM(DATE(2023,3,9),17)", "10"},
      {"ISOWEEKNUM(DATE(2012,3,9))", "10"},
      {"ISOWEEKNUM(DATE(2021,1,3))", "53"},
      {"ISOWEEKNUM(DATE(2020,12,31))", "53"},
      {"ISOWEEKNUM(DATE(2019,12,30))", "1"},
      {"ISOWEEKNUM(DATE(2016,1,1))", "53"},
      {"ISOWEEKNUM(-1)", "52"},
      {"ISOWEEKNUM(\"x\")", "#VALUE!"},
  };
  ExpectTable(cases);
}

// WORKDAY and WORKDAY.INTL step over weekends and holidays (whole days
// given; none from 1900-01-01 back); NETWORKDAYS.INTL counts, negative
// from a later day.  Weekends by number (1 to 7 two days, 11 to 17 one)
// or by a text of seven days from Monday.
TEST(SheetCalcDates, WorkingDays) {
  const TCalcCase cases[] = {
      {"WORKDAY(DATE(2008,10,1),151)", "2009/04/30"},
      {"WORKDAY(DATE(2008,10,1),-5)", "2008/09/24"},
      {"WORKDAY(DATE(2024,1,6),0)", "2024/01/06"},
      {"WORKDAY(DATE(2024,1,6),1)", "2024/01/08"},
      {"WORKDAY(DATE(2024,1,6),-1)", "2024/01/05"},
      {"WORKDAY(DATE(2008,10,1),151,DATE(2008,11,26))", "2009/05/01"},
      {"WORKDAY(DATE(2024,1,5),1,DATE(2024,1,8))", "2024/01/09"},
      {"WORKDAY(DATE(2024,1,5),-1,DATE(2024,1,4))", "2024/01/03"},
      {"WORKDAY(DATE(2024,1,5),1,DATE(2024,1,6))", "2024/01/08"},
      {"WORKDAY(DATE(2024,1,5),3,A1:A2)", "2024/01/10"},
      {"WORKDAY(DATE(2024,1,5),2.9)", "2024/01/09"},
      {"WORKDAY(DATE(2024,1,5),-2.9)", "2024/01/03"},
      {"WORKDAY(DATE(2024,1,5.7),1)", "2024/01/08"},
      {"WORKDAY(0,1)", "1900/01/01"},
      {"WORKDAY(-5,1)", "#NUM!"},
      {"WORKDAY(2958465,1)", "#NUM!"},
      {"WORKDAY(\"x\",1)", "#VALUE!"},
      {"WORKDAY(DATE(2024,1,5),1,\"x\")", "#VALUE!"},
      {"WORKDAY(DATE(2024,1,5),1,B1:B2)", "#VALUE!"},
      // The documented examples and Python's.
      {"WORKDAY.INTL(DATE(2012,1,1),30,0)", "#NUM!"},
      {"WORKDAY.INTL(DATE(2012,1,1),90,11)", "2012/04/14"},
      {"WORKDAY.INTL(DATE(2012,1,1),30,17)", "2012/02/05"},
      {"WORKDAY.INTL(DATE(2024,1,5),-3,\"0000011\")", "2024/01/02"},
      {"WORKDAY.INTL(DATE(2024,1,5),5,7,DATE(2024,1,8))", "2024/01/14"},
      {"WORKDAY.INTL(DATE(2024,1,5),10,\"1010100\")", "2024/01/21"},
      {"WORKDAY.INTL(DATE(2024,1,5),1,\"1111111\")", "#VALUE!"},
      {"WORKDAY.INTL(DATE(2024,1,5),1,\"000011\")", "#VALUE!"},
      {"NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,1,31))", "22"},
      {"NETWORKDAYS.INTL(DATE(2006,2,28),DATE(2006,1,31))", "-21"},
      {"NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,2,1),7,J1:J2)", "22"},
      {"NETWORKDAYS.INTL(DATE(2006,1,1),DATE(2006,2,1),\"0010001\",J1:J2)", "20"},
      {"NETWORKDAYS.INTL(DATE(2024,1,1),DATE(2024,1,31),2)", "22"},
      {"NETWORKDAYS.INTL(DATE(2024,1,1),DATE(2024,1,31),3)", "21"},
      {"NETWORKDAYS.INTL(DATE(2024,1,1),DATE(2024,1,31),11)", "27"},
      {"NETWORKDAYS.INTL(DATE(2024,1,1),DATE(2024,1,31),17)", "27"},
      {"NETWORKDAYS.INTL(DATE(2024,1,1),DATE(2024,1,31),\"0000000\")", "31"},
      {"NETWORKDAYS.INTL(DATE(2024,1,1),DATE(2024,1,31),\"0101010\")", "18"},
      {"NETWORKDAYS.INTL(DATE(2024,1,1),DATE(2024,1,31),\"1111111\")", "0"},
      {"NETWORKDAYS.INTL(DATE(2024,1,1),DATE(2024,1,31),1,DATE(2024,1,8))", "22"},
      {"NETWORKDAYS.INTL(DATE(2024,1,1),DATE(2024,1,31),8)", "#NUM!"},
      {"NETWORKDAYS.INTL(DATE(2024,1,1),DATE(2024,1,31),\"0000021\")", "#VALUE!"},
  };
  ExpectTable(cases);
}

// YEARFRAC by each basis: 30/360 US (the ends of February), actual days
// over actual years (a February 29 within, the average of years over
// more than one), actual/360, actual/365, 30/360 European.
TEST(SheetCalcDates, YearFractions) {
  const TCalcCase cases[] = {
      {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30))", "0.58055555555555555554"},
      {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),1)", "0.57650273224043715846"},
      {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),1.9)", "0.57650273224043715846"},
      {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),2)", "0.5861111111111111111"},
      {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),3)", "0.5780821917808219178"},
      {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),4)", "0.58055555555555555554"},
      {"YEARFRAC(DATE(2012,7,30),DATE(2012,1,1),1)", "0.57650273224043715846"},
      {"YEARFRAC(DATE(2011,1,31),DATE(2011,2,28),0)", "0.07777777777777777778"},
      {"YEARFRAC(DATE(2011,2,28),DATE(2012,2,29),0)", "1"},
      {"YEARFRAC(DATE(2012,2,29),DATE(2013,2,28),0)", "1"},
      {"YEARFRAC(DATE(2011,2,28),DATE(2011,3,31),0)", "0.086111111111111111111"},
      {"YEARFRAC(DATE(2011,2,28),DATE(2011,3,31),4)", "0.088888888888888888886"},
      {"YEARFRAC(DATE(2011,3,31),DATE(2011,5,30),0)", "0.16666666666666666667"},
      {"YEARFRAC(DATE(2011,1,30),DATE(2011,3,31),0)", "0.16666666666666666667"},
      {"YEARFRAC(DATE(2000,2,28),DATE(2000,3,31),4)", "0.088888888888888888886"},
      {"YEARFRAC(DATE(2000,2,29),DATE(2000,3,31),0)", "0.086111111111111111111"},
      {"YEARFRAC(DATE(2000,1,31),DATE(2000,2,29),0)", "0.080555555555555555553"},
      {"YEARFRAC(DATE(2010,5,15),DATE(2013,2,10),1)", "2.743326488706365503"},
      {"YEARFRAC(DATE(2011,3,1),DATE(2012,3,1),1)", "1"},
      {"YEARFRAC(DATE(2011,3,2),DATE(2012,3,1),1)", "0.99726775956284153006"},
      {"YEARFRAC(DATE(2012,1,1),DATE(2013,1,1),1)", "1"},
      {"YEARFRAC(DATE(2013,1,1),DATE(2014,1,1),1)", "1"},
      {"YEARFRAC(DATE(2012,3,1),DATE(2013,2,28),1)", "0.9972602739726027397"},
      {"YEARFRAC(DATE(2012,2,29),DATE(2013,2,28),1)", "0.99726775956284153006"},
      {"YEARFRAC(DATE(1999,12,31),DATE(2000,12,31),1)", "1"},
      {"YEARFRAC(DATE(2011,6,1),DATE(2012,3,1),1)", "0.74863387978142076503"},
      {"YEARFRAC(DATE(2011,6,1),DATE(2012,2,28),1)", "0.74520547945205479454"},
      {"YEARFRAC(DATE(2012,1,1),DATE(2012,1,1),1)", "0"},
      {"YEARFRAC(-1,5)", "0.013888888888888888889"},
      {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),5)", "#NUM!"},
      {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),-1)", "#NUM!"},
      {"YEARFRAC(\"x\",1)", "#VALUE!"},
  };
  ExpectTable(cases);
}

// SWITCH compares values of one kind (texts with case), errors in the
// cases it reaches are its result; ISEVEN and ISODD of whole parts;
// NUMBERVALUE in the separators given.
TEST(SheetCalcDates, SwitchAndParity) {
  const TCalcCase cases[] = {
      {"SWITCH(2,1,\"a\",2,\"b\")", "b"},
      {"SWITCH(3,1,\"a\",2,\"b\",\"none\")", "none"},
      {"SWITCH(3,1,\"a\",2,\"b\")", "#N/A"},
      {"SWITCH(\"B\",\"a\",1,\"b\",2)", "#N/A"},
      {"SWITCH(1,1/0,\"a\",1,\"b\")", "#DIV/0!"},
      {"SWITCH(1/0,1,\"a\")", "#DIV/0!"},
      {"SWITCH(1)", "#N/A"},
      {"SWITCH(1,2)", "2"},
      {"SWITCH(TRUE,1,\"a\",TRUE,\"b\")", "b"},
      {"SWITCH(1,\"1\",\"a\",\"b\")", "b"},
      {"SWITCH(A1,1,B2)", "Banana"},
      {"ISEVEN(3)", "FALSE"},
      {"ISEVEN(2.9)", "TRUE"},
      {"ISEVEN(-2.5)", "TRUE"},
      {"ISODD(-3.1)", "TRUE"},
      {"ISODD(0)", "FALSE"},
      {"ISEVEN(\"x\")", "#VALUE!"},
      {"ISEVEN(\"4\")", "TRUE"},
      {"ISEVEN(C1)", "FALSE"},
      {"ISEVEN(B1)", "#VALUE!"},
      {"ISEVEN(G1)", "TRUE"},
      // NUMBERVALUE: Gnumeric's values where it calculates it, else the
      // documented examples (Gnumeric gives #N/A without a separator).
      {"NUMBERVALUE(\"-1,5\",\",\")", "-1.5"},
      {"NUMBERVALUE(\"1,2,3\",\",\")", "#VALUE!"},
      {"NUMBERVALUE(\"2.500,27\",\",\",\".\")", "2500.27"},
      {"NUMBERVALUE(\"3.5%\")", "0.035"},
      {"NUMBERVALUE(\" 1 234 . 5 \")", "1234.5"},
      {"NUMBERVALUE(\"12%%\")", "0.0012"},
      {"NUMBERVALUE(\"\")", "0"},
      {"NUMBERVALUE(\"1.234,5\")", "#VALUE!"},
      {"NUMBERVALUE(\"x\")", "#VALUE!"},
      {"NUMBERVALUE(\"1.5\",\".\",\".\")", "#VALUE!"},
  };
  ExpectTable(cases);
}

// XLOOKUP and XMATCH: equal values (texts without case), the next smaller
// (-1) or larger (1), patterns (2); from the last (-1); a row or a
// column; as the spreadsheet programs document them (Gnumeric lacks them).
TEST(SheetCalcDates, XLookupAndXMatch) {
  const TCalcCase cases[] = {
      {"XLOOKUP(3,A1:A4,B1:B4)", "cherry"},
      {"XLOOKUP(\"BANANA\",B1:B4,A1:A4)", "2"},
      {"XLOOKUP(7,A1:A4,B1:B4)", "#N/A"},
      {"XLOOKUP(7,A1:A4,B1:B4,\"none\")", "none"},
      {"XLOOKUP(2.5,A1:A4,B1:B4,,-1)", "Banana"},
      {"XLOOKUP(2.5,A1:A4,B1:B4,,1)", "cherry"},
      {"XLOOKUP(0,A1:A4,B1:B4,,-1)", "#N/A"},
      {"XLOOKUP(\"b*\",B1:B4,A1:A4,,2)", "2"},
      {"XLOOKUP(\"b*\",B1:B4,A1:A4)", "#N/A"},
      {"XLOOKUP(20,D2:F2,D1:F1)", "2"},
      {"XLOOKUP(\"a\",K1:K4,L1:L4)", "10"},
      {"XLOOKUP(\"a\",K1:K4,L1:L4,,0,-1)", "30"},
      {"XLOOKUP(2,A1:A5,B1:B4)", "#VALUE!"},
      {"XLOOKUP(2,D1:F2,D1:F2)", "#VALUE!"},
      {"XLOOKUP(2,A1:A4,B1:B4,,3)", "#VALUE!"},
      {"XLOOKUP(1/0,A1:A4,B1:B4)", "#DIV/0!"},
      {"XMATCH(3,A1:A5)", "3"},
      {"XMATCH(3.5,A1:A5,1)", "4"},
      {"XMATCH(3.5,A1:A5,-1)", "3"},
      {"XMATCH(\"c*\",B1:B4,2)", "3"},
      {"XMATCH(\"?a*\",B1:B4,2)", "2"},
      {"XMATCH(9,A1:A5)", "#N/A"},
      {"XMATCH(\"a\",K1:K4,0,-1)", "3"},
      {"XMATCH(4,A1:A5,0,2)", "4"},
      {"XMATCH(30,D2:F2)", "3"},
      {"XMATCH(3,A1:A5,3)", "#VALUE!"},
      {"XMATCH(3,A1:A5,0,3)", "#VALUE!"},
  };
  ExpectTable(cases);
}
