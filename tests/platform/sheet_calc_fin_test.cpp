// The calculator's financial, text and reference, random and database
// functions against Gnumeric: ssconvert --recalc of an XLSX openpyxl
// wrote of the same cells, the values kept here (PDURATION, which this
// Gnumeric lacks, against Python's math).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/formatsettings.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "tests/platform/sheet_calc_data.h"

namespace {

using sheet_calc_data::FillCalcData;
using sheet_calc_data::TCalcCase;

// The calculator's data, and "Db": a database (A1:D7: Tree, Height, Age,
// Yield), criteria ranges beside it, cash flows (N1:N5), their dates
// (O1:O5) and rates (P1:P3).
void FillData(TsWorkbook& ABook) {
  FillCalcData(ABook);
  TsWorksheet* db = ABook.AddWorksheet("Db");
  const char* trees[] = {"Tree", "Apple", "Pear", "Cherry", "Apple", "Pear", "Apple"};
  const char* heads[] = {"Height", "Age", "Yield"};
  const Double values[6][3] = {{18, 20, 14}, {12, 12, 10}, {13, 14, 9}, {14, 15, 10}, {9, 8, 8}, {8, 9, 6}};
  for (LongWord r = 0; r < 7; ++r) {
    db->WriteUTF8Text(r, 0, trees[r]);
    for (LongWord c = 0; c < 3; ++c) {
      if (r == 0)
        db->WriteUTF8Text(0, c + 1, heads[c]);
      else
        db->WriteNumber(r, c + 1, values[r - 1][c]);
    }
  }
  const std::pair<const char*, const char*> criteria[] = {
      {"F1", "Tree"}, {"F2", "Apple"}, {"G1", "Tree"}, {"H1", "Height"}, {"G2", "Apple"},  {"H2", ">10"},
      {"F4", "Tree"}, {"F5", "Apple"}, {"F6", "Pear"}, {"J1", "Tree"},   {"K1", "Height"}, {"J2", "Apple"},
      {"K2", ">10"},  {"J3", "Pear"},  {"L1", "Tree"}, {"L2", "P*"},     {"M1", "Age"},    {"M2", "<10"},
      {"M3", ">=15"}, {"Q1", "Tree"},  {"Q2", "Plum"}, {"R1", "Tree"},   {"R2", "App"},    {"S1", "Nope"},
      {"S2", "x"},    {"T1", "Tree"},  {"U1", "Tree"}, {"T2", "Apple"},  {"U2", "Pear"},   {"V1", "Height"},
      {"V2", "=12"},  {"W1", "Tree"},  {"W2", "=App"}, {"X1", "Age"},    {"X2", ">19"}};
  for (const auto& [cell, text] : criteria) {
    LongWord r, c;
    ASSERT_TRUE(ParseCellString(cell, r, c));
    db->WriteUTF8Text(r, c, text);
  }
  const Double flows[] = {-10000, 3000, 4200, 6800, 1000};
  const Word dates[][3] = {{2008, 1, 1}, {2008, 3, 1}, {2008, 10, 30}, {2009, 2, 15}, {2009, 4, 1}};
  for (LongWord r = 0; r < 5; ++r) {
    db->WriteNumber(r, 13, flows[r]);
    db->WriteDateTime(r, 14, EncodeDate(dates[r][0], dates[r][1], dates[r][2]));
  }
  const Double rates[] = {0.09, 0.11, 0.1};
  for (LongWord r = 0; r < 3; ++r) db->WriteNumber(r, 15, rates[r]);
}

// The cell's value against Gnumeric's text of it: dates (yyyy/mm/dd) by
// their day, numbers to 12 digits
// (Gnumeric calculates in longer numbers; the rates are found by steps),
// the rest as texts.
void ExpectCalculated(const TCell* ACell, const std::string& AExpected, const std::string& AWhat) {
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
    EXPECT_EQ(ACell->ContentType, cctNumber) << AWhat << " gives " << shown;
    EXPECT_NEAR(ACell->NumberValue, number, std::fabs(number) * 1e-12 + 1e-13) << AWhat << " gives " << shown;
  } else {
    EXPECT_EQ(shown, AExpected) << AWhat;
  }
}

template <std::size_t N>
void ExpectFinTable(const TCalcCase (&ACases)[N]) {
  TsWorkbook book;
  FillData(book);
  TsWorksheet* s = book.GetFirstWorksheet();
  for (std::size_t i = 0; i < N; ++i) s->WriteFormula(LongWord(i), 7, ACases[i].Formula);
  book.CalcFormulas();
  for (std::size_t i = 0; i < N; ++i)
    ExpectCalculated(s->FindCell(LongWord(i), 7), ACases[i].Gnumeric, ACases[i].Formula);
}

}  // namespace

// Annuities: present and future values, payments and their interest and
// principal, the count of periods, the rate found by steps (#NUM! when
// none is found), payments due at the start (type 1).
TEST(SheetCalcFinance, Annuities) {
  const TCalcCase cases[] = {
      {"PV(0.1,10,-100)", "614.4567105704682526"},
      {"PV(0.05/12,60,-500,1000,1)", "25826.545076488201854"},
      {"PV(0,10,-100,50)", "950"},
      {"FV(0.05,10,-100,-1000,1)", "2949.5733430100683594"},
      {"FV(0.06/12,24,-200)", "5086.3910482156696538"},
      {"FV(0,12,-100,-1000)", "2200"},
      {"FV(\"x\",1,1)", "#VALUE!"},
      {"PMT(0.08/12,10,10000)", "-1037.0320893591521756"},
      {"PMT(0.08/12,10,10000,0,1)", "-1030.1643271779657374"},
      {"PMT(0,10,1000,200)", "-120"},
      {"PMT(0.05,0,1000)", "#NUM!"},
      {"NPER(0.01,-100,1000)", "10.588644459423235997"},
      {"NPER(0.12/12,-100,-1000,10000,1)", "59.67386567429462559"},
      {"NPER(0,-100,1000)", "10"},
      {"NPER(0,0,100)", "#DIV/0!"},
      {"NPER(0.1,100,1000)", "-7.272540897341719083"},
      {"NPER(-1,100,1000)", "#NUM!"},
      {"RATE(10,-100,800)", "0.042774978035111461596"},
      {"RATE(48,-200,8000)", "0.007701472488202043822"},
      {"RATE(4*12,-200,8000,0,1,0.02)", "0.008052981923906034244"},
      {"RATE(10,100,800)", "#NUM!"},
      {"RATE(0,-100,800)", "#NUM!"},
      {"IPMT(0.1/12,1,36,8000)", "-66.66666666666666667"},
      {"IPMT(0.1/12,3,36,8000)", "-63.462189566454721708"},
      {"IPMT(0.1/12,3,36,8000,0,1)", "-62.937708660946831446"},
      {"IPMT(0.1/12,1,36,8000,0,1)", "-66.11570247933884298"},
      {"IPMT(0.1,3,3,8000,1000)", "-229.00302114803625375"},
      {"IPMT(0.1,0,3,8000)", "#NUM!"},
      {"IPMT(0.1,4,3,8000)", "#NUM!"},
      {"PPMT(0.1/12,1,24,2000)", "-75.62318600836634022"},
      {"PPMT(0.08,10,10,200000)", "-27598.053462421375473"},
      {"PPMT(0.08,2,10,200000,1000,1)", "-13874.927228112160936"},
      {"ISPMT(0.1/12,1,36,8000000)", "-64814.81481481481482"},
      {"ISPMT(0.1,1,3,8000000)", "-533333.33333333333337"},
      {"ISPMT(0.1,1,0,8000)", "#NUM!"},
      {"CUMIPMT(0.09/12,30*12,125000,13,24,0)", "-11135.23213075084269"},
      {"CUMIPMT(0.09/12,30*12,125000,1,1,1)", "0"},
      {"CUMPRINC(0.09/12,30*12,125000,13,24,0)", "-934.1071234208982983"},
      {"CUMPRINC(0.09/12,30*12,125000,1,1,0)", "-68.27827118097841563"},
      {"CUMIPMT(0,30,125000,1,1,0)", "#NUM!"},
      {"CUMIPMT(0.01,30,125000,5,4,0)", "#NUM!"},
      {"CUMIPMT(0.01,30,125000,1,1,2)", "0"},
  };
  ExpectFinTable(cases);
}

// Depreciation: straight line, sum of years' digits, fixed declining
// balance (the first and last years' months), double and variable declining
// balance (parts of periods, the switch to straight line).
TEST(SheetCalcFinance, Depreciation) {
  const TCalcCase cases[] = {
      {"SLN(30000,7500,10)", "2250"},
      {"SLN(30000,7500,0)", "#NUM!"},
      {"SYD(30000,7500,10,1)", "4090.9090909090909092"},
      {"SYD(30000,7500,10,10)", "409.0909090909090909"},
      // (Excel's #NUM!: Gnumeric's is 0.)
      {"SYD(30000,7500,10,11)", "#NUM!"},
      {"DB(1000000,100000,6,1,7)", "186083.33333333333333"},
      {"DB(1000000,100000,6,2,7)", "259639.41666666666667"},
      {"DB(1000000,100000,6,7,7)", "15845.098473848073465"},
      {"DB(1000000,100000,6,3)", "147939.759"},
      {"DB(1000000,100000,6,7)", "0"},
      {"DB(1000000,100000,6,0)", "0"},
      {"DB(0,100,6,1)", "#NUM!"},
      {"DDB(2400,300,10,1)", "480"},
      {"DDB(2400,300,10,10)", "22.122547200000000078"},
      {"DDB(2400,300,10,2,1.5)", "306"},
      {"DDB(10000,1000,5,1.5)", "3098.386676965933508"},
      {"DDB(10000,1000,5,5)", "296"},
      {"DDB(2400,300,10,11)", "#NUM!"},
      {"DDB(2400,300,10,0)", "#NUM!"},
      {"VDB(2400,300,10,0,1)", "480"},
      {"VDB(2400,300,10,0,0.875,1.5)", "315"},
      {"VDB(2400,300,10,6,10)", "329.14559999999999995"},
      {"VDB(2400,300,10,6,10,2,TRUE)", "329.1456"},
      {"VDB(2400,300,10,0,10)", "2100"},
      {"VDB(2400,300,10,0,10,2,TRUE)", "2100"},
      {"VDB(2400,300,10,2.5,5.5)", "674.6111999999999984"},
      {"VDB(2400,300,10,6,18)", "#NUM!"},
  };
  ExpectFinTable(cases);
}

// Cash flows and rates: NPV, IRR, MIRR, their dated forms, effective and
// nominal rates, schedules, durations, fractional dollar prices.
TEST(SheetCalcFinance, CashFlowsAndRates) {
  const TCalcCase cases[] = {
      {"NPV(0.1,Db!N2:N5)", "11990.301208933815995"},
      {"NPV(0.1,-10000,3000,4200,6800)", "1188.4434123352230022"},
      {"NPV(0.08,Db!N2:N5,-9000)", "6386.4411414750963263"},
      {"NPV(-1,1,2)", "#DIV/0!"},
      {"NPV(0.1,A1:C2)", "2.5619834710743801653"},
      {"IRR(Db!N1:N5)", "0.19109916008940515469"},
      {"IRR(Db!N1:N4,-0.1)", "0.16340560068898929549"},
      {"IRR(Db!N2:N5)", "#NUM!"},
      {"MIRR(Db!N1:N5,0.1,0.12)", "0.15988579231091435632"},
      {"MIRR(Db!N2:N5,0.1,0.12)", "#DIV/0!"},
      {"XNPV(0.09,Db!N1:N5,Db!O1:O5)", "3936.905379466635059"},
      {"XNPV(0.09,Db!N1:N5,Db!O1:O4)", "#NUM!"},
      {"XIRR(Db!N1:N5,Db!O1:O5)", "0.6370523579626592227"},
      {"XIRR(Db!N1:N5,Db!O1:O5,0.5)", "0.6370523579626592227"},
      {"XIRR(Db!N2:N5,Db!O2:O5)", "#VALUE!"},
      {"EFFECT(0.0525,4)", "0.053542667370758056643"},
      {"EFFECT(0.1,0)", "#NUM!"},
      {"NOMINAL(0.053543,4)", "0.052500319868355864309"},
      {"NOMINAL(-0.1,4)", "#NUM!"},
      {"FVSCHEDULE(1,Db!P1:P3)", "1.3308900000000000001"},
      {"FVSCHEDULE(1000,0.1)", "1100"},
      {"RRI(96,10000,11000)", "0.0009933073762913948758"},
      {"RRI(0,10000,11000)", "#DIV/0!"},
      {"DOLLARDE(1.02,16)", "1.1249999999999999999"},
      {"DOLLARDE(1.1,32)", "1.3125"},
      {"DOLLARDE(-1.02,16)", "-1.1249999999999999999"},
      {"DOLLARFR(1.125,16)", "1.02"},
      {"DOLLARFR(1.125,0)", "#DIV/0!"},
      // Python: math.log(2200 / 2000) / math.log(1.025)
      {"PDURATION(0.025,2000,2200)", "3.859866162622662"},
      {"PDURATION(0,2000,2200)", "#NUM!"},
  };
  ExpectFinTable(cases);
}

// Texts: characters by their codes (Windows' Western code page, and
// Unicode), control characters cleaned, words capitalised, numbers as
// fixed and currency texts, Roman numbers and back, a hyperlink's text.
TEST(SheetCalcFinance, Texts) {
  const TCalcCase cases[] = {
      {"CHAR(65)", "A"},
      {"CHAR(128)", "€"},
      {"CHAR(169)", "©"},
      {"CHAR(255)", "ÿ"},
      {"CHAR(0)", "#VALUE!"},
      {"CHAR(256)", "#VALUE!"},
      {"CHAR(\"x\")", "#VALUE!"},
      {"CODE(CHAR(1))", "1"},
      {"CODE(CHAR(9))", "9"},
      {"CODE(CHAR(10))", "10"},
      {"CODE(CHAR(127))", "127"},
      {"CODE(CHAR(128))", "128"},
      {"CODE(CHAR(129))", "#VALUE!"},
      {"CODE(CHAR(130))", "130"},
      {"CODE(CHAR(141))", "#VALUE!"},
      {"CODE(CHAR(143))", "#VALUE!"},
      {"CODE(CHAR(144))", "#VALUE!"},
      {"CODE(CHAR(157))", "#VALUE!"},
      {"CODE(CHAR(159))", "159"},
      {"CODE(CHAR(160))", "160"},
      {"CODE(CHAR(255))", "255"},
      {"CLEAN(CHAR(129)&\"a\"&CHAR(127))", "#VALUE!"},
      {"LEN(CHAR(129))", "#VALUE!"},
      {"UNICODE(CHAR(129))", "#VALUE!"},
      {"UNICODE(CHAR(130))", "8218"},
      {"CODE(\"A\")", "65"},
      {"CODE(\"é\")", "233"},
      {"CODE(\"€\")", "128"},
      {"CODE(\"Ж\")", "#VALUE!"},
      {"CODE(\"\")", "#VALUE!"},
      {"CODE(1)", "49"},
      {"UNICODE(\"Ж\")", "1046"},
      {"UNICODE(\"😀\")", "128512"},
      {"UNICODE(\"\")", "#VALUE!"},
      {"UNICHAR(1046)", "Ж"},
      {"UNICHAR(128512)", "😀"},
      {"UNICHAR(55296)", "#VALUE!"},
      {"UNICHAR(1114112)", "#VALUE!"},
      {"CLEAN(\"a\"&CHAR(7)&\"b\"&CHAR(10)&\"c\")", "abc"},
      {"CLEAN(\" x \")", " x "},
      {"PROPER(\"hello wORLD o'neil 2nd-best élan\")", "Hello World O'Neil 2Nd-Best Élan"},
      {"PROPER(\"жук-ЖУК\")", "Жук-Жук"},
      {"PROPER(5)", "5"},
      {"FIXED(1234.567)", "1,234.57"},
      {"FIXED(-1234.567,1,TRUE)", "-1234.6"},
      {"FIXED(1234.567,-2)", "1,200"},
      {"FIXED(0.5,0)", "1"},
      {"FIXED(-0.001)", "0.00"},
      {"FIXED(1234567.891,3)", "1,234,567.891"},
      {"DOLLAR(1234.567)", "$1,234.57"},
      {"DOLLAR(-1234.567,0)", "($1,235)"},
      {"DOLLAR(0.125,2)", "$0.13"},
      {"ROMAN(1999)", "MCMXCIX"},
      {"ROMAN(499)", "CDXCIX"},
      {"ROMAN(3999)", "MMMCMXCIX"},
      {"ROMAN(0)", ""},
      {"ROMAN(4000)", "#VALUE!"},
      {"ROMAN(-1)", "#VALUE!"},
      {"ROMAN(12.9)", "XII"},
      {"ROMAN(499,0)", "CDXCIX"},
      {"ARABIC(\"mcmxcix\")", "1999"},
      {"ARABIC(\"MMXXIV\")", "2024"},
      {"ARABIC(\"-XIV\")", "-14"},  // (Excel; Gnumeric 14)
      {"ARABIC(\"\")", "0"},
      {"HYPERLINK(\"http://x\",5)", "5"},
      {"HYPERLINK(\"http://x\")", "http://x"},
      {"HYPERLINK(\"http://x\",\"Site\")", "Site"},
      {"CONCATENATE(HYPERLINK(\"http://x\",\"Site\"),\"!\")", "Site!"},
  };
  ExpectFinTable(cases);
}

// LOOKUP in its vector and array forms (a result range of another
// direction, or shorter), ADDRESS in each kind and style, AREAS, TYPE.
TEST(SheetCalcFinance, References) {
  const TCalcCase cases[] = {
      {"LOOKUP(3.5,A1:A5)", "3"},
      {"LOOKUP(0,A1:A5)", "#N/A"},
      {"LOOKUP(3,A1:A5,B1:B4)", "cherry"},
      {"LOOKUP(5,A1:A5,B1:B4)", "0"},
      {"LOOKUP(2,D1:F2)", "20"},
      {"LOOKUP(2,D1:E2)", "20"},
      {"LOOKUP(2,A1:B3)", "Banana"},
      {"LOOKUP(\"b\",B1:B4,A1:A4)", "1"},
      {"LOOKUP(\"zz\",B1:B4)", "date"},
      {"LOOKUP(20,D2:F2,D1:F1)", "2"},
      {"LOOKUP(2,A1:A5,D1:F1)", "2"},
      {"LOOKUP(99,A:A)", "5"},
      {"LOOKUP(1/0,A1:A5)", "#N/A"},
      {"ADDRESS(2,3)", "$C$2"},
      {"ADDRESS(2,3,2)", "C$2"},
      {"ADDRESS(2,3,3)", "$C2"},
      {"ADDRESS(2,3,4)", "C2"},
      {"ADDRESS(2,3,1,FALSE)", "R2C3"},
      {"ADDRESS(2,3,4,FALSE)", "R[2]C[3]"},
      {"ADDRESS(2,3,2,FALSE)", "R2C[3]"},
      {"ADDRESS(1,27)", "$AA$1"},
      {"ADDRESS(1,16384)", "$XFD$1"},
      {"ADDRESS(1048576,702)", "$ZZ$1048576"},
      {"ADDRESS(2,3,1,TRUE,\"My Sheet\")", "'My Sheet'!$C$2"},
      {"ADDRESS(2,3,1,TRUE,\"Sheet2\")", "Sheet2!$C$2"},
      {"ADDRESS(2,3,5)", "$C$2"},
      {"ADDRESS(0,3)", "#VALUE!"},
      {"ADDRESS(2,0)", "#VALUE!"},
      {"AREAS((A1:A2,B1:B2))", "2"},
      {"AREAS(A1)", "1"},
      {"AREAS(A1:C3)", "1"},
      {"AREAS((A1,B1,C1:D4))", "3"},
      {"TYPE(1)", "1"},
      {"TYPE(\"a\")", "2"},
      {"TYPE(TRUE)", "4"},
      {"TYPE(1/0)", "16"},
      {"TYPE(A1)", "1"},
      {"TYPE(B1)", "2"},
      {"TYPE(Z99)", "1"},
      {"TYPE(A1:A2)", "16"},
      // (Gnumeric writes 'It\'s'; the programs' files spell a quote in a
      // sheet's name twice.)
      {"ADDRESS(2,3,1,TRUE,\"It's\")", "'It''s'!$C$2"},
  };
  ExpectFinTable(cases);
}

// The database functions: criteria of several rows (any may be met) and
// columns (all must be), comparisons, wildcards, a text matching the
// texts it begins; a field by its name or number; none found, too few.
TEST(SheetCalcFinance, DatabaseFunctions) {
  const TCalcCase cases[] = {
      {"DSUM(Db!A1:D7,\"Yield\",Db!F1:F2)", "30"},
      {"DSUM(Db!A1:D7,4,Db!J1:K3)", "42"},
      {"DSUM(Db!A1:D7,\"yield\",Db!G1:H2)", "24"},
      {"DSUM(Db!A1:D7,\"Yield\",Db!F4:F6)", "48"},
      {"DSUM(Db!A1:D7,\"Yield\",Db!L1:L2)", "18"},
      {"DSUM(Db!A1:D7,\"Yield\",Db!M1:M3)", "38"},
      {"DSUM(Db!A1:D7,\"Yield\",Db!R1:R2)", "30"},
      {"DSUM(Db!A1:D7,\"Yield\",Db!S1:S2)", "#NUM!"},
      {"DSUM(Db!A1:D7,\"Nope\",Db!F1:F2)", "#NUM!"},
      // (Excel's #VALUE!: Gnumeric's is 0.)
      {"DSUM(Db!A1:D7,9,Db!F1:F2)", "#VALUE!"},
      {"DSUM(Db!A1:D7,\"Yield\",Db!T1:U2)", "0"},
      {"DSUM(Db!A1:D7,\"Yield\",Db!F1:F1)", "#NUM!"},
      {"DSUM(Db!A1:D7,\"Yield\",Db!V1:V2)", "10"},
      {"DSUM(Db!A1:D7,\"Yield\",Db!W1:W2)", "0"},
      {"DCOUNT(Db!A1:D7,\"Age\",Db!F1:F2)", "3"},
      {"DCOUNT(Db!A1:D7,\"Tree\",Db!F1:F2)", "0"},
      {"DCOUNTA(Db!A1:D7,\"Tree\",Db!F1:F2)", "3"},
      {"DCOUNTA(Db!A1:D7,1,Db!M1:M3)", "4"},
      {"DAVERAGE(Db!A1:D7,\"Yield\",Db!F1:F2)", "10"},
      {"DAVERAGE(Db!A1:D7,\"Yield\",Db!Q1:Q2)", "#NUM!"},
      {"DMIN(Db!A1:D7,\"Height\",Db!F4:F6)", "8"},
      {"DMAX(Db!A1:D7,\"Height\",Db!F4:F6)", "18"},
      {"DMIN(Db!A1:D7,\"Yield\",Db!Q1:Q2)", "#NUM!"},
      {"DMAX(Db!A1:D7,\"Yield\",Db!Q1:Q2)", "#NUM!"},
      {"DGET(Db!A1:D7,\"Yield\",Db!G1:H2)", "14"},
      {"DGET(Db!A1:D7,\"Yield\",Db!F1:F2)", "14"},
      {"DGET(Db!A1:D7,\"Yield\",Db!Q1:Q2)", "#VALUE!"},
      {"DGET(Db!A1:D7,\"Tree\",Db!X1:X2)", "Apple"},
      {"DPRODUCT(Db!A1:D7,\"Yield\",Db!F1:F2)", "840"},
      {"DPRODUCT(Db!A1:D7,\"Yield\",Db!Q1:Q2)", "1"},
      {"DSTDEV(Db!A1:D7,\"Yield\",Db!F1:F2)", "4"},
      {"DSTDEVP(Db!A1:D7,\"Yield\",Db!F1:F2)", "3.2659863237109041309"},
      {"DVAR(Db!A1:D7,\"Yield\",Db!F1:F2)", "16"},
      {"DVARP(Db!A1:D7,\"Yield\",Db!F1:F2)", "10.666666666666666667"},
      {"DVAR(Db!A1:D7,\"Yield\",Db!X1:X2)", "#NUM!"},
      {"DSTDEVP(Db!A1:D7,\"Yield\",Db!X1:X2)", "0"},
      {"DSUM(A1:A2,\"x\",Db!F1:F2)", "#NUM!"},
      {"DSUM(Db!A1:D7,\"Yield\",5)", "#VALUE!"},
  };
  ExpectFinTable(cases);
}

// Securities paid at maturity, discounted ones and Treasury bills, by each
// basis of counting days.
TEST(SheetCalcFinance, Securities) {
  const TCalcCase cases[] = {
      {"DISC(DATE(2007,1,25),DATE(2007,6,15),97.975,100,1)", "0.05242021276595744684"},
      {"DISC(DATE(2007,1,25),DATE(2007,6,15),97.975,100,0)", "0.052071428571428571463"},
      {"DISC(DATE(2007,1,25),DATE(2007,6,15),97.975,100,2)", "0.051702127659574468118"},
      {"DISC(DATE(2007,1,25),DATE(2007,6,15),97.975,100,3)", "0.05242021276595744684"},
      {"DISC(DATE(2007,1,25),DATE(2007,6,15),97.975,100,4)", "0.052071428571428571463"},
      {"DISC(DATE(2007,1,25),DATE(2007,6,15),97.975,100)", "0.052071428571428571463"},
      {"DISC(DATE(2007,1,25),DATE(2009,6,15),97.975,100,1)", "0.008476204128440366978"},
      {"DISC(DATE(2007,6,15),DATE(2007,1,25),97.975,100,1)", "#NUM!"},
      {"DISC(DATE(2007,1,25),DATE(2007,6,15),97.975,100,5)", "#NUM!"},
      {"DISC(DATE(2007,1,25),DATE(2007,6,15),0,100,1)", "2.5886524822695035461"},
      {"DISC(DATE(2007,1,25),DATE(2007,6,15),-1,100,1)", "2.6145390070921985816"},
      {"INTRATE(DATE(2008,2,15),DATE(2008,5,15),1000000,1014420,2)", "0.05768"},
      {"INTRATE(DATE(2008,2,15),DATE(2008,5,15),1000000,1014420,1)", "0.058641333333333333332"},
      {"INTRATE(DATE(2008,2,15),DATE(2008,5,15),1000000,1014420,4)", "0.05768"},
      {"RECEIVED(DATE(2008,2,15),DATE(2008,5,15),1000000,0.0575,2)", "1014584.65440710209253"},
      // 30/360 days (Gnumeric counts 89 days).
      {"RECEIVED(DATE(2008,2,15),DATE(2008,5,15),1000000,0.0575,0)", "1014584.6544071021"},
      {"RECEIVED(DATE(2008,2,15),DATE(2008,5,15),1000000,0.0575,3)", "1014381.9912457444591"},
      {"PRICEDISC(DATE(2008,2,16),DATE(2008,3,1),0.0525,100,2)", "99.79583333333333333"},
      {"PRICEDISC(DATE(2008,2,16),DATE(2008,3,1),0.0525,100,1)", "99.79918032786885246"},
      // 30/360 days (Gnumeric counts the 14 actual days).
      {"PRICEDISC(DATE(2008,2,16),DATE(2008,3,1),0.0525,100,0)", "99.78125"},
      {"YIELDDISC(DATE(2008,2,16),DATE(2008,3,1),99.795,100,2)", "0.052822571986858776081"},
      {"YIELDDISC(DATE(2008,2,16),DATE(2008,3,1),99.795,100,0)", "0.049301067187734857675"},
      // 30/360 days (Gnumeric: 100.00154593458917; Excel's own example gives 99.98449888).
      {"PRICEMAT(DATE(2008,2,15),DATE(2008,4,13),DATE(2007,11,11),0.061,0.061,0)", "99.98449887555694"},
      {"PRICEMAT(DATE(2008,2,15),DATE(2008,4,13),DATE(2007,11,11),0.061,0.061,1)", "99.98468141300759327"},
      {"PRICEMAT(DATE(2008,2,15),DATE(2008,4,13),DATE(2007,11,11),0.061,0.061,2)", "99.984169064398586486"},
      {"YIELDMAT(DATE(2008,3,15),DATE(2008,11,3),DATE(2007,11,8),0.0625,100.0123,0)", "0.060954333691538520882"},
      {"YIELDMAT(DATE(2008,3,15),DATE(2008,11,3),DATE(2007,11,8),0.0625,100.0123,3)", "0.060963629921129951796"},
      {"YIELDMAT(DATE(2008,3,15),DATE(2008,11,3),DATE(2007,11,8),0.0625,100.0123,1)", "0.060966685646493274534"},
      {"ACCRINTM(DATE(2008,4,1),DATE(2008,6,15),0.1,1000,3)", "20.547945205479452056"},
      {"ACCRINTM(DATE(2008,4,1),DATE(2008,6,15),0.1)", "20.555555555555555556"},
      {"ACCRINTM(DATE(2008,4,1),DATE(2008,6,15),0.1,1000,1)", "20.49180327868852459"},
      {"ACCRINTM(DATE(2008,4,1),DATE(2008,6,15),0,1000,1)", "#NUM!"},
      {"TBILLPRICE(DATE(2008,3,31),DATE(2008,6,1),0.09)", "98.45"},
      {"TBILLPRICE(DATE(2008,3,31),DATE(2009,6,1),0.09)", "#NUM!"},
      {"TBILLPRICE(DATE(2008,3,31),DATE(2008,6,1),0)", "100"},
      {"TBILLYIELD(DATE(2008,3,31),DATE(2008,6,1),98.45)", "0.09141696292534281378"},
      {"TBILLEQ(DATE(2008,3,31),DATE(2008,6,1),0.0914)", "0.094151493565943016354"},
      {"TBILLEQ(DATE(2008,3,31),DATE(2008,12,1),0.0914)", "0.098816079050493621286"},
      {"TBILLEQ(DATE(2008,6,1),DATE(2008,3,31),0.0914)", "#NUM!"},
      // Gnumeric counts 30/360 here without moving the 31st and February's
      // last day to the 30th (0.018788659793814433 for 389 days): the US
      // rule, as DAYS360 counts.
      {"DISC(DATE(2007,1,31),DATE(2008,2,29),97.975,100,0)", "0.018740359897172237"},
  };
  ExpectFinTable(cases);
}

// Roman numbers' shorter forms, numbers in other bases, CELL's kinds that
// do not hang on the program, the numbers of worksheets, ISFORMULA.
TEST(SheetCalcFinance, MoreTextsAndReferences) {
  const TCalcCase cases[] = {
      {"ROMAN(499,1)", "LDVLIV"},
      {"ROMAN(499,2)", "XDIX"},
      {"ROMAN(499,3)", "VDIV"},
      {"ROMAN(499,4)", "ID"},
      {"ROMAN(1999,1)", "MLMVLIV"},
      {"ROMAN(1999,2)", "MXMIX"},
      {"ROMAN(1999,3)", "MVMIV"},
      {"ROMAN(1999,4)", "MIM"},
      {"ROMAN(45,1)", "VL"},
      {"ROMAN(495,1)", "LDVL"},
      {"ROMAN(990,2)", "XM"},
      {"ROMAN(3999,4)", "MMMIM"},
      {"ROMAN(1499,3)", "MVDIV"},
      {"ROMAN(99,1)", "VCIV"},
      {"ROMAN(99,2)", "IC"},
      {"ROMAN(49,TRUE)", "XLIX"},  // (Excel: TRUE the classic form; Gnumeric VLIV)
      {"ROMAN(49,FALSE)", "IL"},  // (Excel: FALSE the most concise; Gnumeric XLIX)
      {"ROMAN(49,5)", "#VALUE!"},
      {"BASE(255,16)", "FF"},
      {"BASE(7,2,8)", "00000111"},
      {"BASE(0,2)", "0"},
      {"BASE(10,37)", "#NUM!"},
      {"DECIMAL(\"FF\",16)", "255"},
      {"DECIMAL(\"zz\",36)", "1295"},
      {"DECIMAL(\"12\",2)", "#NUM!"},
      {"DECIMAL(\"\",10)", "0"},
      {"CELL(\"address\",B2)", "$B$2"},
      {"CELL(\"row\",B3)", "3"},
      {"CELL(\"col\",C3)", "3"},
      {"CELL(\"contents\",A2)", "2"},
      {"CELL(\"type\",B1)", "l"},
      {"CELL(\"type\",Z9)", "b"},
      {"CELL(\"type\",A1)", "v"},
      {"CELL(\"ADDRESS\",Sheet2!AA10)", "$AA$10"},
      {"SHEET()", "1"},
      {"SHEETS()", "4"},
      {"SHEET(\"My Sheet\")", "3"},
      {"SHEET(\"Nope\")", "#NUM!"},
      {"SHEETS(A1:B2)", "1"},
      {"ISFORMULA(A1)", "FALSE"},
      {"ISFORMULA(H1)", "TRUE"},
      {"ISFORMULA(Z99)", "FALSE"},
      // (Gnumeric: #VALUE!; the reference is on the second worksheet.)
      {"SHEET(Sheet2!A1)", "2"},
      {"BASE(-1,2)", "#NUM!"},
  };
  ExpectFinTable(cases);
}

// Bonds paying coupons: the coupon dates before and after the settlement
// (months' last days kept), the days of the period by each basis, the
// price, the yield found by steps, the durations.
TEST(SheetCalcFinance, Bonds) {
  const TCalcCase cases[] = {
      {"COUPPCD(DATE(2011,1,25),DATE(2011,11,15),2,1)", "2010/11/15"},
      {"COUPNCD(DATE(2011,1,25),DATE(2011,11,15),2,1)", "2011/05/15"},
      {"COUPNUM(DATE(2007,1,25),DATE(2008,11,15),2,1)", "4"},
      {"COUPDAYBS(DATE(2011,1,25),DATE(2011,11,15),2,1)", "71"},
      {"COUPDAYS(DATE(2011,1,25),DATE(2011,11,15),2,1)", "181"},
      {"COUPDAYSNC(DATE(2011,1,25),DATE(2011,11,15),2,1)", "110"},
      {"COUPDAYBS(DATE(2011,1,25),DATE(2011,11,15),2,0)", "70"},
      {"COUPDAYS(DATE(2011,1,25),DATE(2011,11,15),2,0)", "180"},
      {"COUPDAYSNC(DATE(2011,1,25),DATE(2011,11,15),2,0)", "110"},
      {"COUPDAYSNC(DATE(2011,1,25),DATE(2011,11,15),4,4)", "20"},
      {"COUPDAYS(DATE(2011,1,25),DATE(2011,11,15),1,3)", "365"},
      {"COUPPCD(DATE(2011,1,25),DATE(2011,11,30),4,1)", "2010/11/30"},
      {"COUPNCD(DATE(2011,1,25),DATE(2011,8,31),2,1)", "2011/02/28"},
      {"COUPPCD(DATE(2011,3,15),DATE(2011,8,31),2,1)", "2011/02/28"},
      {"COUPNCD(DATE(2011,1,25),DATE(2011,11,15),3,1)", "#NUM!"},
      {"COUPNCD(DATE(2011,11,15),DATE(2011,11,15),2,1)", "#NUM!"},
      {"PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,100,2,0)", "94.63436162132209857"},
      {"PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,100,2,1)", "94.63544920787716945"},
      {"PRICE(DATE(2008,2,15),DATE(2008,11,15),0.0575,0.065,100,2,1)", "99.44995560134615277"},
      {"PRICE(DATE(2008,2,15),DATE(2008,4,15),0.0575,0.065,100,4,3)", "99.87674955532367609"},
      {"YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,95.04287,100,2,0)", "0.065000006880754610558"},
      {"YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,95.04287,100,2,1)", "0.06500182060554708226"},
      {"YIELD(DATE(2008,2,15),DATE(2008,4,15),0.0575,99.5,100,4,3)", "0.08816651596418761056"},
      {"DURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,2,1)", "5.993774955545183564"},
      {"DURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,2,0)", "5.993774955545183564"},
      {"MDURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,2,1)", "5.7356698139188359467"},
      {"COUPNUM(DATE(2011,1,25),DATE(2011,11,15),2)", "2"},
      {"PRICE(DATE(2008,2,15),DATE(2017,11,15),-0.0575,0.065,100,2,0)", "#NUM!"},
      {"PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,0,2,0)", "#NUM!"},
      {"MDURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,-0.09,2,1)", "7.294316062016454551"},
      {"COUPDAYBS(DATE(2012,2,29),DATE(2014,8,31),2,1)", "0"},
      {"COUPDAYS(DATE(2012,2,29),DATE(2014,8,31),2,1)", "184"},
      {"COUPDAYSNC(DATE(2012,2,10),DATE(2014,8,31),2,3)", "19"},
      // Settled between coupons, the first payment's time is its part of a
      // period, as Excel counts it (Gnumeric: 0.25, a whole period).
      {"DURATION(DATE(2008,2,15),DATE(2008,4,15),0.08,0.09,4,3)", "0.1643835616438356"},
      {"YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,0,100,2,0)", "#NUM!"},
      // Bonds whose first period is odd, short and long, by each basis.
      {"ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,2,1)",
       "113.59771747407883758"},
      {"ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,2,0)",
       "113.5992058282382374"},
      {"ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,2,2)",
       "113.59879960832528477"},
      {"ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,2,3)",
       "113.59611259520490175"},
      {"ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,2,4)",
       "113.5992058282382374"},
      {"ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,2,15),DATE(2009,3,1),0.0785,0.0625,100,2,0)",
       "113.501713049129605376"},
      {"ODDFPRICE(DATE(2008,11,11),DATE(2010,3,1),DATE(2008,10,15),DATE(2009,3,1),0.05,0.06,100,1,1)",
       "98.80648606497243035"},
      {"ODDFPRICE(DATE(2008,11,11),DATE(2009,3,1),DATE(2008,10,15),DATE(2009,3,1),0.05,0.06,100,2,1)",
       "99.70529565610554294"},
      {"ODDFYIELD(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0575,84.5,100,2,0)",
       "0.07724554159781738775"},
      {"ODDFYIELD(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0575,84.5,100,2,1)",
       "0.077247062597923301715"},
      {"ODDFPRICE(DATE(2008,9,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,2,1)", "#NUM!"},
      // Bonds whose last period is odd, by each basis; shorter and longer
      // than a coupon period.
      {"ODDLPRICE(DATE(2008,2,7),DATE(2008,6,15),DATE(2007,10,15),0.0375,0.0405,100,2,0)", "99.878286014721345959"},
      {"ODDLPRICE(DATE(2008,2,7),DATE(2008,6,15),DATE(2007,10,15),0.0375,0.0405,100,2,1)", "99.87916768152911039"},
      {"ODDLPRICE(DATE(2008,2,7),DATE(2008,6,15),DATE(2007,10,15),0.0375,0.0405,100,2,2)", "99.876901698475868956"},
      {"ODDLPRICE(DATE(2008,2,7),DATE(2008,6,15),DATE(2007,10,15),0.0375,0.0405,100,2,3)", "99.87879575086401223"},
      {"ODDLPRICE(DATE(2008,2,7),DATE(2008,6,15),DATE(2007,10,15),0.0375,0.0405,100,2,4)", "99.878286014721345959"},
      {"ODDLPRICE(DATE(2008,2,7),DATE(2008,3,15),DATE(2008,1,15),0.0375,0.0405,100,4,1)", "99.968659049494453056"},
      {"ODDLPRICE(DATE(2008,2,7),DATE(2009,6,15),DATE(2007,10,15),0.05,0.06,100,1,0)", "98.629401287847650398"},
      {"ODDLPRICE(DATE(2008,2,7),DATE(2008,6,30),DATE(2007,12,31),0.0375,0.0405,100,2,1)", "99.877016775540970364"},
      {"ODDLPRICE(DATE(2007,2,7),DATE(2008,6,15),DATE(2007,10,15),0.0375,0.0405,100,2,0)", "#NUM!"},
      {"ODDLPRICE(DATE(2008,2,7),DATE(2008,6,15),DATE(2007,10,15),0.0375,0.0405,100,3,0)", "#NUM!"},
      {"ODDLYIELD(DATE(2008,4,20),DATE(2008,6,15),DATE(2007,12,24),0.0375,99.875,100,2,0)", "0.045192235629168838417"},
      {"ODDLYIELD(DATE(2008,4,20),DATE(2008,6,15),DATE(2007,12,24),0.0375,99.875,100,2,1)", "0.04517988549187234191"},
      {"ODDLYIELD(DATE(2008,4,20),DATE(2008,6,15),DATE(2007,12,24),0.0375,99.875,100,4,3)", "0.04515632373047465746"},
      {"ODDLYIELD(DATE(2008,2,7),DATE(2009,6,15),DATE(2007,10,15),0.05,98,100,1,2)", "0.064836043962496266704"},
  };
  ExpectFinTable(cases);
}

// Accrued interest, and the French depreciations AMORLINC and AMORDEGRC
// over each period of an asset's life.
TEST(SheetCalcFinance, AccruedInterestAndFrenchDepreciation) {
  const TCalcCase cases[] = {
      {"ACCRINT(DATE(2008,3,1),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,0)", "16.666666666666666666"},
      {"ACCRINT(DATE(2008,3,1),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,0,FALSE)", "16.666666666666666666"},
      {"ACCRINT(DATE(2008,3,5),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,1)", "15.573770491803278689"},
      {"ACCRINT(DATE(2008,3,5),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,3)", "15.616438356164383561"},
      {"ACCRINT(DATE(2007,3,5),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,3)", "115.89041095890410959"},
      {"ACCRINT(DATE(2008,3,5),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,4,2)", "15.833333333333333333"},
      {"ACCRINT(DATE(2008,3,5),DATE(2008,8,31),DATE(2008,5,1),0.1,,4,2)", "15.833333333333333333"},
      {"ACCRINT(DATE(2008,3,5),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,3,2)", "#NUM!"},
      {"ACCRINT(DATE(2008,5,5),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,2)", "#NUM!"},
      {"ACCRINT(DATE(2008,3,5),DATE(2008,8,31),DATE(2008,5,1),0,1000,2,2)", "#NUM!"},
      {"AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,0,0.15,1)", "131.80327868852459017"},
      {"AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,1)", "360"},
      {"AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,5,0.15,1)", "360"},
      {"AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,6,0.15,1)", "168.19672131147540983"},
      {"AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,7,0.15,1)", "0"},
      {"AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,0)", "360"},
      {"AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,0,0.15,3)", "132.16438356164383562"},
      {"AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,0,0.15,2)", "134"},
      {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,0,0.15,1)", "330"},
      {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,1)", "776"},
      {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,2,0.15,1)", "485"},
      {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,3,0.15,1)", "303"},
      {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,4,0.15,1)", "190"},
      {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,5,0.15,1)", "158"},
      {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,6,0.15,1)", "0"},
      {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.3,3)", "902"},
      {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.22,0)", "696"},
      {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,2,0.4,4)", "492"},
      {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,2)", "774"},
      {"AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),3000,1,0.15,1)", "1035"},
  };
  ExpectFinTable(cases);
}

// Errors and unions in the arguments, arguments far out of range.
TEST(SheetCalcFinance, ErrorsAndUnions) {
  const TCalcCase cases[] = {
      {"FIXED(1234.5,-1000)", "0"},
      {"ADDRESS(1,1,1E+300)", "#VALUE!"},
      {"DSUM(Db!A1:D7,1E+300,Db!F1:F2)", "#VALUE!"},  // (Excel's; Gnumeric's 0)
      {"IRR(A1:A5)", "#NUM!"},
      {"NPV(0.1,(A1:A2,D1:E1))", "4.6793251827060993097"},
      {"NPV(0.1,Sheet2!A1:A3)", "256.19834710743801653"},
      {"IRR((Db!N1:N3,Db!N4:N5))", "#VALUE!"},
      {"XNPV(0.1,Db!N1:N5,Db!B1:B5)", "#VALUE!"},
      {"LOOKUP(2,(A1:A2,B1:B2))", "#N/A"},
      {"DSUM((Db!A1:D7,Db!A1:D7),1,Db!F1:F2)", "#NUM!"},
      {"CHAR(1/0)", "#DIV/0!"},
      {"PV(1/0,1,1)", "#DIV/0!"},
      {"DSUM(Db!A1:D7,1/0,Db!F1:F2)", "#DIV/0!"},
      {"TYPE((A1:A2,B1:B2))", "64"},
      {"AREAS(1)", "#VALUE!"},
  };
  ExpectFinTable(cases);
}

// Periods counted one by one past ten million keep the formula's value (no
// calculation runs for ever; Gnumeric's does); a depreciation that rounds
// to nothing ends at once.
TEST(SheetCalcFinance, EndlessCountsAreNotRun) {
  TsWorkbook book;
  FillData(book);
  TsWorksheet* s = book.GetFirstWorksheet();
  const char* formulas[] = {"VDB(1,0,1E+12,0,1E+12)", "DB(1000,100,1E+12,1E+12)", "CUMIPMT(0.01,1E+12,1000,1,1E+12,0)"};
  for (LongWord r = 0; r < 3; ++r) s->WriteFormula(r, 7, formulas[r]);
  s->WriteFormula(3, 7, "AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1E+12,0.000001,1)");
  // A long odd first period counted in actual days is not calculated either
  // (Gnumeric: 113.50008870072067459; 113.501327106678 here).
  s->WriteFormula(4, 7,
                  "ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,2,15),DATE(2009,3,1),0.0785,0.0625,100,2,1)");
  book.CalcFormulas();
  for (LongWord r = 0; r < 3; ++r) EXPECT_EQ(s->FindCell(r, 7)->ContentType, cctFormula) << formulas[r];
  EXPECT_EQ(s->FindCell(4, 7)->ContentType, cctFormula);
  EXPECT_EQ(s->FindCell(3, 7)->NumberValue, 0);
}

// RAND and RANDBETWEEN: a value in the range, each time calculated anew.
TEST(SheetCalcFinance, RandomNumbers) {
  TsWorkbook book;
  FillData(book);
  TsWorksheet* s = book.GetFirstWorksheet();
  for (LongWord r = 0; r < 20; ++r) {
    s->WriteFormula(r, 7, "RAND()");
    s->WriteFormula(r, 8, "RANDBETWEEN(-2.5,3.5)");
  }
  s->WriteFormula(20, 8, "RANDBETWEEN(3,2)");
  book.CalcFormulas();
  bool differ = false;
  for (LongWord r = 0; r < 20; ++r) {
    const Double x = s->FindCell(r, 7)->NumberValue, k = s->FindCell(r, 8)->NumberValue;
    EXPECT_TRUE(x >= 0 && x < 1) << x;
    EXPECT_TRUE(k >= -2 && k <= 3 && k == std::floor(k)) << k;
    differ = differ || x != s->FindCell(0, 7)->NumberValue;
  }
  EXPECT_TRUE(differ);
  EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*s->FindCell(20, 8), nullptr), "#NUM!");
}

// Arguments left out or out of their range, and ranges holding texts,
// logical values and empty cells: DCOUNT and DCOUNTA without a field count
// the records, a field's number outside the database is an error,
// FVSCHEDULE takes numbers only, SYD no period past the life, ACCRINT
// counts from the first interest date when told to, YIELDDISC's year by
// the basis 1 is YEARFRAC's.  Gnumeric's values, save where marked.
TEST(SheetCalcFinance, LeftOutAndOddArguments) {
  const TCalcCase cases[] = {
      {"DCOUNT(Db!A1:D7,,Db!F1:F2)", "3"},
      {"DCOUNTA(Db!A1:D7,,Db!F1:F2)", "3"},
      {"DCOUNT(Db!A1:D7,,Db!M1:M3)", "4"},
      {"DCOUNTA(Db!A1:D7,,Db!Q1:Q2)", "0"},
      {"DSUM(Db!A1:D7,,Db!F1:F2)", "#NUM!"},
      {"DAVERAGE(Db!A1:D7,,Db!F1:F2)", "#NUM!"},
      {"DGET(Db!A1:D7,,Db!F1:F2)", "#NUM!"},
      {"DSUM(Db!A1:D7,-1,Db!F1:F2)", "#NUM!"},
      {"DSUM(Db!A1:D7,0,Db!F1:F2)", "#NUM!"},
      {"DCOUNT(Db!A1:D7,0,Db!F1:F2)", "#NUM!"},
      {"DGET(Db!A1:D7,-1,Db!F1:F2)", "#NUM!"},
      {"DSUM(Db!A1:D7,4.9,Db!F1:F2)", "30"},
      // Past the last column: Excel's #VALUE! (Gnumeric's sums and counts
      // are 0, DMAX's #NUM!).
      {"DSUM(Db!A1:D7,5,Db!F1:F2)", "#VALUE!"},
      {"DCOUNTA(Db!A1:D7,5,Db!F1:F2)", "#VALUE!"},
      {"DMAX(Db!A1:D7,5,Db!F1:F2)", "#VALUE!"},
      {"FVSCHEDULE(1,Sheet2!A1:A3)", "#VALUE!"},
      {"FVSCHEDULE(1,C1:C2)", "#VALUE!"},
      {"FVSCHEDULE(1,C1)", "#VALUE!"},
      {"FVSCHEDULE(1,Sheet2!A1:A2)", "20301"},
      {"FVSCHEDULE(1,A4:A7)", "30"},
      {"SYD(100,10,5,5)", "6"},
      // Excel's #NUM! (Gnumeric: 3 and 0).
      {"SYD(100,10,5,5.5)", "#NUM!"},
      {"SYD(100,10,5,6)", "#NUM!"},
      {"ACCRINT(44900,45000,45365,0.05,1000,2,0,FALSE)", "49.861111111111111112"},
      {"ACCRINT(44900,45000,44950,0.05,1000,2,0,FALSE)", "6.8055555555555555555"},
      {"ACCRINT(DATE(2008,3,5),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,0,FALSE)", "15.555555555555555556"},
      // Excel's rule (Gnumeric counts from the first interest date by the
      // basis 0 either way, from the issue by the others): 459 days of
      // 30/360 from the issue; 365 actual days from the first interest.
      {"ACCRINT(44900,45000,45365,0.05,1000,2,0,TRUE)", "63.75"},
      {"ACCRINT(44900,45000,45365,0.05,1000,2,3,FALSE)", "50"},
      {"YIELDDISC(45000,45365,97,100,1)", "0.031012568846208162641"},
      {"YIELDDISC(45000,45700,97,100,1)", "0.016141384388807069195"},
      {"YIELDDISC(45000,45100,97,100,1)", "0.11288659793814432972"},
      {"YIELDDISC(45300,45400,97,100,1)", "0.11319587628865979363"},
      {"YIELDDISC(45000,45365,97,100,3)", "0.030927835051546391752"},
  };
  ExpectFinTable(cases);
}

// FIXED and DOLLAR write the machine's separators, as TEXT does, so that
// VALUE reads them back; a thousands separator that is the decimal one
// too is left out.
TEST(SheetCalcFinance, FixedWritesTheMachineSeparators) {
  struct TRestore {
    TFormatSettings Saved = FormatSettings();
    ~TRestore() { FormatSettings() = Saved; }
  } restore;
  const struct {
    char Decimal, Thousands;
    const char* Formula;
    const char* Expected;
  } cases[] = {
      {',', '.', "FIXED(1234.5,1)", "1.234,5"},
      {',', '.', "FIXED(1234567.891,3)", "1.234.567,891"},
      {',', '.', "FIXED(1234.5,1,TRUE)", "1234,5"},
      {',', '.', "FIXED(1234.567,-2)", "1.200"},
      {',', '.', "FIXED(-0.001)", "0,00"},
      {',', '.', "DOLLAR(-1234.567)", "($1.234,57)"},
      {',', ',', "FIXED(1234.5,1)", "1234,5"},
      {',', ',', "DOLLAR(2.5,2)", "$2,50"},
      {',', ' ', "FIXED(-1234.5,1)", "-1 234,5"},
      {'.', ',', "FIXED(1234.5,1)", "1,234.5"},
  };
  for (const auto& c : cases) {
    FormatSettings().DecimalSeparator = c.Decimal;
    FormatSettings().ThousandSeparator = c.Thousands;
    TsWorkbook book;
    FillData(book);
    TsWorksheet* s = book.GetFirstWorksheet();
    s->WriteFormula(0, 7, c.Formula);
    book.CalcFormulas();
    const TCell* cell = s->FindCell(0, 7);
    ASSERT_NE(cell, nullptr) << c.Formula;
    EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*cell, nullptr), c.Expected) << c.Formula << " " << c.Decimal;
  }
}
// Gnumeric's readings at the edges: DB's period and months taken as given
// (a period off the whole years is the last year's rest), NPER's #VALUE!
// where no count of periods reaches the value, IRR and MIRR refusing a
// Boolean among the flows (texts passed over; NPV passes over both), the
// bond functions' basis 5 (30E+/360), a settlement on or past the
// maturity, and the discount functions' actual/actual over years of
// different lengths, LOOKUP's result that is no range (#VALUE!, before the
// value is sought).  Z1:Z5 of the sheet: -100, "a", 60, 60, TRUE; Y1:Y3 1,
// 2, 3; X1 "x", X3 5.
TEST(SheetCalcFinance, EdgesAsGnumericReadsThem) {
  const TCalcCase cases[] = {
      {"DB(1000000,100000,6,1,0)", "0"},
      {"DB(1000000,100000,6,2,0)", "319000"},
      {"DB(1000000,100000,6,7,0)", "46722.51828062092"},
      {"DB(1000000,100000,6,6,0)", "68608.690573599"},
      {"DB(1000000,100000,6,1,-1)", "-26583.333333333332"},
      {"DB(1000000,100000,6,1,13)", "345583.3333333333"},
      {"DB(1000000,100000,6,7,13)", "-2547.9995559563617"},
      {"DB(1000000,100000,6,1,12.5)", "332291.6666666667"},
      {"DB(1000000,100000,6,1,0.5)", "13291.666666666666"},
      {"DB(1000000,100000,6,1.5)", "0"},
      {"DB(1000000,100000,6,2.7,5)", "23632.18485395156"},
      {"DB(1000000,100000,6,-1)", "0"},
      {"DB(1000000,100000,6,8)", "0"},
      {"DB(1000000,100000,6.5,7,6)", "43234.5939778112"},
      {"DB(1000000,100000,6.5,8,6)", "15175.342486211732"},
      {"DB(-1000,-100,5,1)", "-369"},
      {"DB(1000,-100,5,1)", "#NUM!"},
      {"NPER(0.1,0,1000)", "#VALUE!"},
      {"NPER(0.1,-100,1000,5000)", "#VALUE!"},
      {"NPER(0.1,100,-1000)", "#NUM!"},
      {"NPER(0.1,0,0)", "#NUM!"},
      {"NPER(-0.5,-100,1000)", "2.584962500721156"},
      {"NPER(-2,-100,1000)", "#NUM!"},
      {"NPER(1E-300,-100,1000)", "0"},
      {"IRR(Z1:Z4)", "0.1306623862918075"},
      {"IRR(Z1:Z5)", "#VALUE!"},
      {"IRR(Z1:Z5,0.2)", "#VALUE!"},
      {"IRR(Z3:Z5)", "#VALUE!"},
      {"MIRR(Z1:Z5,0.1,0.1)", "#VALUE!"},
      {"MIRR(Z1:Z4,0.1,0.1)", "0.12249721603218242"},
      {"NPV(0.1,Z1:Z5)", "3.756574004507889"},
      {"NPV(0.1,Z2:Z5)", "104.13223140495867"},
      {"COUPNUM(DATE(2024,1,15),DATE(2026,3,1),2,5)", "5"},
      {"COUPDAYS(DATE(2024,1,15),DATE(2026,3,1),2,5)", "180"},
      {"COUPDAYBS(DATE(2024,1,15),DATE(2026,3,1),2,5)", "134"},
      {"COUPDAYSNC(DATE(2024,1,15),DATE(2026,3,1),2,5)", "46"},
      {"COUPNCD(DATE(2024,1,15),DATE(2026,3,1),2,5)", "2024/03/01"},
      {"COUPPCD(DATE(2024,1,15),DATE(2026,3,1),2,5)", "2023/09/01"},
      {"COUPDAYBS(DATE(2024,1,31),DATE(2026,3,31),2,5)", "121"},
      {"COUPDAYBS(DATE(2024,1,31),DATE(2026,3,31),2,4)", "120"},
      {"COUPDAYSNC(DATE(2024,1,31),DATE(2026,3,31),2,5)", "61"},
      {"COUPDAYSNC(DATE(2024,2,29),DATE(2026,8,31),2,5)", "182"},
      {"COUPDAYBS(DATE(2024,2,29),DATE(2026,8,31),2,5)", "0"},
      {"COUPNUM(DATE(2024,2,29),DATE(2026,8,31),4,5)", "10"},
      {"COUPDAYS(DATE(2024,2,29),DATE(2026,8,31),1,5)", "360"},
      {"COUPDAYSNC(DATE(2024,3,31),DATE(2026,8,31),4,5)", "61"},
      {"COUPDAYSNC(DATE(2024,3,30),DATE(2026,8,31),4,5)", "61"},
      {"COUPDAYBS(DATE(2024,3,31),DATE(2026,8,31),4,5)", "32"},
      {"COUPNUM(DATE(2024,1,15),DATE(2026,3,1),2,6)", "#NUM!"},
      {"COUPNUM(DATE(2026,3,1),DATE(2026,3,1),2,0)", "#NUM!"},
      {"COUPNUM(DATE(2026,4,1),DATE(2026,3,1),2,0)", "#NUM!"},
      {"COUPDAYS(DATE(2026,4,1),DATE(2026,3,1),2,0)", "#NUM!"},
      {"COUPNCD(DATE(2026,4,1),DATE(2026,3,1),4,0)", "#NUM!"},
      {"PRICE(DATE(2024,1,15),DATE(2026,3,31),0.05,0.06,100,2,5)", "97.93487904561636"},
      {"YIELD(DATE(2024,1,15),DATE(2026,3,31),0.05,98,100,2,5)", "0.05967731783065791"},
      {"ODDFPRICE(DATE(2024,1,15),DATE(2030,3,1),DATE(2023,12,1),DATE(2024,9,1),0.05,0.06,100,2,5)", "94.90125480266553"},
      {"ODDLPRICE(DATE(2024,1,15),DATE(2024,9,30),DATE(2023,12,31),0.05,0.06,100,2,5)", "99.31205035971223"},
      {"YEARFRAC(DATE(2024,1,15),DATE(2026,3,31),5)", "#NUM!"},
      {"DISC(DATE(2024,1,15),DATE(2026,3,31),97,100,5)", "#NUM!"},
      {"ACCRINTM(DATE(2024,1,15),DATE(2026,3,31),0.05,1000,5)", "#NUM!"},
      {"DISC(DATE(2023,1,1),DATE(2025,6,1),97,100,1)", "0.012414965986394558"},
      {"DISC(DATE(2023,12,1),DATE(2024,3,1),97,100,1)", "0.12032967032967033"},
      {"PRICEDISC(DATE(2023,1,1),DATE(2025,6,1),0.05,100,1)", "87.91780821917808"},
      {"PRICEDISC(DATE(2023,12,1),DATE(2024,3,1),0.05,100,1)", "98.75342465753425"},
      {"YIELDDISC(45000,45365,97,100,1)", "0.031012568846208163"},
      {"YIELDDISC(DATE(2023,1,1),DATE(2025,6,1),97,100,1)", "0.012810622530799261"},
      {"YIELDDISC(DATE(2023,12,1),DATE(2024,3,1),97,100,1)", "0.1243910728446811"},
      {"INTRATE(DATE(2023,1,1),DATE(2025,6,1),97,100,1)", "0.012798934006592327"},
      {"INTRATE(DATE(2023,12,1),DATE(2024,3,1),97,100,1)", "0.12405120652543333"},
      {"RECEIVED(DATE(2023,1,1),DATE(2025,6,1),97,0.05,1)", "110.3303209722655"},
      {"RECEIVED(DATE(2023,12,1),DATE(2024,3,1),97,0.05,1)", "98.22444167013455"},
      {"LOOKUP(2,Y1:Y3,)", "#VALUE!"},
      {"LOOKUP(2,Y1:Y3,\"\")", "#VALUE!"},
      {"LOOKUP(2,Y1:Y3,5)", "#VALUE!"},
      {"LOOKUP(0,Y1:Y3,)", "#VALUE!"},
      {"LOOKUP(1/0,Y1:Y3,)", "#VALUE!"},
      {"LOOKUP(2,Y1:Y3,1/0)", "#DIV/0!"},
      {"LOOKUP(0,Y1:Y3,1/0)", "#DIV/0!"},
      {"LOOKUP(2,Y1:Y3,X1:X3)", "0"},
      {"LOOKUP(3,Y1:Y3,X1:X3)", "5"},
      {"LOOKUP(1,Y1:Y3,X1:X3)", "x"},
      {"LOOKUP(2,Y1:Y3,X2:X4)", "5"},
      // A yield of 0 to PRICE and ODDFPRICE, a price of 0 to ODDLYIELD.
      {"PRICE(DATE(2024,1,15),DATE(2026,3,31),0.05,0,100,2,0)", "#NUM!"},
      {"ODDFPRICE(DATE(2024,6,15),DATE(2030,3,1),DATE(2024,1,10),DATE(2024,9,1),0.05,0,100,2,0)", "#NUM!"},
      {"ODDFPRICE(DATE(2024,6,15),DATE(2030,3,1),DATE(2024,1,10),DATE(2024,9,1),0,0.05,100,2,0)", "75.42401138750922"},
      {"ODDFYIELD(DATE(2024,6,15),DATE(2030,3,1),DATE(2024,1,10),DATE(2024,9,1),0.05,0,100,2,0)", "#NUM!"},
      {"ODDLPRICE(DATE(2024,1,15),DATE(2024,9,30),DATE(2023,12,31),0.05,0,100,2,0)", "103.54166666666667"},
      {"ODDLPRICE(DATE(2024,1,15),DATE(2024,9,30),DATE(2023,12,31),0,0.05,100,2,0)", "96.579476861167"},
      {"ODDLYIELD(DATE(2024,1,15),DATE(2024,9,30),DATE(2023,12,31),0.05,0,100,2,0)", "#NUM!"},
  };
  TsWorkbook book;
  FillData(book);
  TsWorksheet* s = book.GetFirstWorksheet();
  s->WriteNumber(0, 25, -100);
  s->WriteUTF8Text(1, 25, "a");
  s->WriteNumber(2, 25, 60);
  s->WriteNumber(3, 25, 60);
  s->WriteBoolValue(4, 25, true);
  for (LongWord r = 0; r < 3; ++r) s->WriteNumber(r, 24, r + 1.0);
  s->WriteUTF8Text(0, 23, "x");
  s->WriteNumber(2, 23, 5);
  for (std::size_t i = 0; i < std::size(cases); ++i) s->WriteFormula(LongWord(i), 7, cases[i].Formula);
  book.CalcFormulas();
  for (std::size_t i = 0; i < std::size(cases); ++i)
    ExpectCalculated(s->FindCell(LongWord(i), 7), cases[i].Gnumeric, cases[i].Formula);
}
// CELL's kinds that hang on the cell's look, as Gnumeric gives them for
// the same cells of an XLSX file: "format" (the code of each number
// format kind; dates and times outside Excel's table G), "color" and
// "parentheses" (0: Gnumeric marks neither), "prefix" (of a text: ' left
// or by default, " right, ^ centred; of another value or an empty cell
// ""); INFO's "numfile" and "recalc"; an unknown kind #VALUE!.  Z1:Z38
// hold -1.5 in the formats below, Y1:Y4 "txt" by default, left, right,
// centred, Y5 5 right, Y6 TRUE.
TEST(SheetCalcFinance, CellAndInfoKinds) {
  static const char* const formats[] = {
      "General",
      "0",
      "0.00",
      "#,##0",
      "#,##0.00",
      "$#,##0_);($#,##0)",
      "$#,##0_);[Red]($#,##0)",
      "$#,##0.00_);($#,##0.00)",
      "$#,##0.00_);[Red]($#,##0.00)",
      "0%",
      "0.00%",
      "0.00E+00",
      "# ?/?",
      "m/d/yy",
      "d-mmm-yy",
      "d-mmm",
      "mmm-yy",
      "mm/dd",
      "h:mm AM/PM",
      "h:mm:ss AM/PM",
      "h:mm",
      "h:mm:ss",
      "[Red]0.00",
      "0.00;(0.00)",
      "0_);(0)",
      "yyyy-mm-dd",
      "dd.mm.yyyy",
      "@",
      "0.000",
      "#,##0.000",
      "[h]:mm",
      "mm:ss",
      "0.0%",
      "$#,##0",
      "0.00;[Red]-0.00",
      "#,##0_);[Red](#,##0)",
      "m/d/yy h:mm",
      "\"x\"0"};
  const TCalcCase cases[] = {
      {"CELL(\"format\",Z1)", "G"},
      {"CELL(\"format\",Z2)", "F0"},
      {"CELL(\"format\",Z3)", "F2"},
      {"CELL(\"format\",Z4)", ",0"},
      {"CELL(\"format\",Z5)", ",2"},
      {"CELL(\"format\",Z6)", "C0"},
      {"CELL(\"format\",Z7)", "C0-"},
      {"CELL(\"color\",Z7)", "0"},
      {"CELL(\"parentheses\",Z7)", "0"},
      {"CELL(\"format\",Z8)", "C2"},
      {"CELL(\"format\",Z9)", "C2-"},
      {"CELL(\"format\",Z10)", "P0"},
      {"CELL(\"format\",Z11)", "P2"},
      {"CELL(\"format\",Z12)", "S2"},
      {"CELL(\"format\",Z13)", "G"},
      {"CELL(\"format\",Z14)", "D4"},
      {"CELL(\"format\",Z15)", "D1"},
      {"CELL(\"format\",Z16)", "D2"},
      {"CELL(\"format\",Z17)", "D3"},
      {"CELL(\"format\",Z18)", "D5"},
      {"CELL(\"format\",Z19)", "D7"},
      {"CELL(\"format\",Z20)", "D6"},
      {"CELL(\"format\",Z21)", "D9"},
      {"CELL(\"format\",Z22)", "D8"},
      {"CELL(\"format\",Z23)", "F2"},
      {"CELL(\"color\",Z23)", "0"},
      {"CELL(\"parentheses\",Z23)", "0"},
      {"CELL(\"format\",Z24)", "F2"},
      {"CELL(\"color\",Z24)", "0"},
      {"CELL(\"parentheses\",Z24)", "0"},
      {"CELL(\"format\",Z25)", "F0"},
      {"CELL(\"format\",Z26)", "G"},
      {"CELL(\"format\",Z27)", "G"},
      {"CELL(\"format\",Z28)", "G"},
      {"CELL(\"format\",Z29)", "F3"},
      {"CELL(\"format\",Z30)", ",3"},
      {"CELL(\"format\",Z31)", "G"},
      {"CELL(\"format\",Z32)", "G"},
      {"CELL(\"format\",Z33)", "P1"},
      {"CELL(\"format\",Z34)", "C0"},
      {"CELL(\"format\",Z35)", "F2"},
      {"CELL(\"format\",Z36)", ",0"},
      {"CELL(\"format\",Z37)", "D4"},
      {"CELL(\"format\",Z38)", "F0"},
      {"CELL(\"prefix\",Y1)", "'"},
      {"CELL(\"prefix\",Y2)", "'"},
      {"CELL(\"prefix\",Y3)", "\""},
      {"CELL(\"prefix\",Y4)", "^"},
      {"CELL(\"prefix\",Y5)", ""},
      {"CELL(\"prefix\",Y6)", ""},
      {"CELL(\"prefix\",Y7)", ""},
      {"CELL(\"format\",Y7)", "G"},
      {"CELL(\"FORMAT\",Z2)", "F0"},
      {"CELL(\"xyz\",Z1)", "#VALUE!"},
      {"INFO(\"numfile\")", "1"},
      {"INFO(\"NUMFILE\")", "1"},
      {"INFO(\"recalc\")", "Automatic"},
      {"INFO(\"xyz\")", "#VALUE!"},
  };
  TsWorkbook book;
  FillData(book);
  TsWorksheet* s = book.GetFirstWorksheet();
  for (std::size_t i = 0; i < std::size(formats); ++i) {
    s->WriteNumber(LongWord(i), 25, -1.5);
    s->WriteNumberFormat(LongWord(i), 25, nfCustom, formats[i]);
  }
  const TsHorAlignment aligns[] = {haDefault, haLeft, haRight, haCenter};
  for (LongWord r = 0; r < 4; ++r) {
    s->WriteUTF8Text(r, 24, "txt");
    s->WriteHorAlignment(r, 24, aligns[r]);
  }
  s->WriteNumber(4, 24, 5);
  s->WriteHorAlignment(4, 24, haRight);
  s->WriteBoolValue(5, 24, true);
  for (std::size_t i = 0; i < std::size(cases); ++i) s->WriteFormula(LongWord(i), 7, cases[i].Formula);
  book.CalcFormulas();
  for (std::size_t i = 0; i < std::size(cases); ++i)
    ExpectCalculated(s->FindCell(LongWord(i), 7), cases[i].Gnumeric, cases[i].Formula);
}
