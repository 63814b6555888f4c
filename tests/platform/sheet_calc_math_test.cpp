// The mathematical and engineering functions of the formula calculator
// against Gnumeric (ssconvert --recalc of a workbook of the same cells and
// formulas, the values kept here).  Where Gnumeric goes past Excel's
// range (a negative BASE, bits from 2^48, a Bessel function of a negative
// or broken order, a negative hexadecimal number in binary or octal,
// FACTDOUBLE past the largest number) or has no function (FLOOR.MATH,
// ERF.PRECISE...), the value is Excel's as it documents it; those cases
// are marked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/sheet/fpsheet.h"

namespace {

struct TMathCase {
  const char* Formula;
  const char* Want;  // a number's 17 digits, an error, TRUE or FALSE, or 'a text
};

// A1:A6: 12, 18, "abc", 24, (empty), 0.5; the formulas go to column B.
template <std::size_t N>
void ExpectMathTable(const TMathCase (&ACases)[N], void (*AMore)(TsWorksheet*) = nullptr) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("S");
  s->WriteNumber(0, 0, 12);
  s->WriteNumber(1, 0, 18);
  s->WriteUTF8Text(2, 0, "abc");
  s->WriteNumber(3, 0, 24);
  s->WriteNumber(5, 0, 0.5);
  if (AMore) AMore(s);
  for (std::size_t i = 0; i < N; ++i) s->WriteFormula(LongWord(i), 1, ACases[i].Formula);
  book.CalcFormulas();
  for (std::size_t i = 0; i < N; ++i) {
    const TCell* cell = s->FindCell(LongWord(i), 1);
    const std::string want = ACases[i].Want;
    ASSERT_NE(cell, nullptr) << ACases[i].Formula;
    const std::string got = TsWorksheet::ReadAsUTF8Text(*cell, nullptr);
    if (want[0] == '#') {
      EXPECT_EQ(cell->ContentType, cctError) << ACases[i].Formula << " gives " << got;
      EXPECT_EQ(got, want) << ACases[i].Formula;
    } else if (want[0] == '\'') {
      EXPECT_EQ(cell->ContentType, cctUTF8String) << ACases[i].Formula << " gives " << got;
      EXPECT_EQ(got, want.substr(1)) << ACases[i].Formula;
    } else if (want == "TRUE" || want == "FALSE") {
      EXPECT_EQ(cell->ContentType, cctBool) << ACases[i].Formula << " gives " << got;
      EXPECT_EQ(cell->BoolValue, want == "TRUE") << ACases[i].Formula;
    } else {
      const double number = std::stod(want);
      EXPECT_EQ(cell->ContentType, cctNumber) << ACases[i].Formula << " gives " << got;
      EXPECT_NEAR(cell->NumberValue, number, std::max(std::fabs(number) * 1e-13, 1e-300)) << ACases[i].Formula;
    }
  }
}

}  // namespace

// ERF and ERFC, COMBINA, GCD, LCM, MROUND, QUOTIENT, SQRTPI, MULTINOMIAL,
// SERIESSUM, FACTDOUBLE, DELTA, GESTEP, ISEVEN, ISODD: a text given itself
// is passed over by the functions of lists, one in a range of SERIESSUM's
// coefficients is #VALUE!.
TEST(SheetCalcMath, WholeNumbersAndTheErrorFunction) {
  const TMathCase cases[] = {
      {"ERF(0.5)", "0.5204998778130465"},
      {"ERF(-1.2)", "-0.9103139782296353"},
      {"ERF(0.2,1.5)", "0.7434025572648323"},
      {"ERF(3,-1)", "-1.8426787024527163"},
      {"ERF(7)", "1"},
      {"ERF(\"x\")", "#VALUE!"},
      {"ERFC(0.5)", "0.4795001221869535"},
      {"ERFC(-1)", "1.8427007929497148"},
      {"ERFC(6)", "2.1519736712498913e-17"},
      {"ERFC(30)", "0"},
      {"COMBINA(4,3)", "20"},
      {"COMBINA(10.7,3.9)", "220"},
      {"COMBINA(0,0)", "#NUM!"},
      {"COMBINA(0,5)", "#NUM!"},
      {"COMBINA(5,0)", "1"},
      {"COMBINA(-1,2)", "#NUM!"},
      {"COMBINA(3,-1)", "#NUM!"},
      {"COMBINA(100,50)", "1.341910727315462e+40"},
      {"COMBINA(1,20)", "1"},
      {"GCD(12,18)", "6"},
      {"GCD(A1:A4)", "6"},
      {"GCD(A1:A4,A6)", "6"},
      {"GCD(7.9,3.2)", "1"},
      {"GCD(0,0)", "#NUM!"},
      {"GCD(0,9)", "9"},
      {"GCD(-4,8)", "#NUM!"},
      {"GCD(\"a\",2)", "2"},
      {"GCD(2^53,2)", "2"},
      {"LCM(4,6)", "12"},
      {"LCM(A1:A4)", "72"},
      {"LCM(0,5)", "#NUM!"},
      {"LCM(-2,3)", "#NUM!"},
      {"LCM(2.5,3.9)", "6"},
      {"LCM(1E10,1E10+1)", "1.0000000001e+20"},
      {"MROUND(10,3)", "9"},
      {"MROUND(-10,-3)", "-9"},
      {"MROUND(1.3,0.2)", "1.4"},  // (Excel's example; Gnumeric 1.2)
      {"MROUND(5,-2)", "#NUM!"},
      {"MROUND(5,0)", "0"},
      {"MROUND(6.05,0.1)", "6.1"},
      {"MROUND(7.5,5)", "10"},
      {"MROUND(2.5,1)", "3"},
      {"MROUND(-2.5,-1)", "-3"},
      {"QUOTIENT(5,2)", "2"},
      {"QUOTIENT(-10,3)", "-3"},
      {"QUOTIENT(4.5,3.1)", "1"},
      {"QUOTIENT(1,0)", "#DIV/0!"},
      {"SQRTPI(1)", "1.772453850905516"},
      {"SQRTPI(2)", "2.5066282746310007"},
      {"SQRTPI(0)", "0"},
      {"SQRTPI(-1)", "#NUM!"},
      {"MULTINOMIAL(2,3,4)", "1260"},
      {"MULTINOMIAL(A1,A2)", "86493225"},
      {"MULTINOMIAL(1.9,2.9)", "3"},
      {"MULTINOMIAL(0)", "1"},
      {"MULTINOMIAL(-1,2)", "#NUM!"},
      {"MULTINOMIAL(100,100)", "9.054851465610328e+58"},
      {"MULTINOMIAL(170,1)", "171"},
      {"MULTINOMIAL(200,200,200)", "2.5800079616645244e+283"},
      {"SERIESSUM(2,1,2,A1:A4)", "#VALUE!"},
      {"SERIESSUM(0.5,0,1,A1:A6)", "#VALUE!"},
      {"SERIESSUM(-1,0.5,1,A1:A2)", "#NUM!"},
      {"FACTDOUBLE(6)", "48"},
      {"FACTDOUBLE(7)", "105"},
      {"FACTDOUBLE(0)", "1"},
      {"FACTDOUBLE(-1)", "#NUM!"},
      {"FACTDOUBLE(5.9)", "15"},
      {"FACTDOUBLE(300)", "8.154414069380594e+307"},
      {"FACTDOUBLE(400)", "#NUM!"},  // (Excel)
      {"DELTA(5,4)", "0"},
      {"DELTA(5,5)", "1"},
      {"DELTA(0)", "1"},
      {"DELTA(\"a\",1)", "#VALUE!"},
      {"GESTEP(5,4)", "1"},
      {"GESTEP(-1)", "0"},
      {"GESTEP(0)", "1"},
      {"GESTEP(3,3)", "1"},
      {"ISEVEN(2)", "TRUE"},
      {"ISEVEN(-3.5)", "FALSE"},
      {"ISEVEN(0)", "TRUE"},
      {"ISODD(3.9)", "TRUE"},
      {"ISODD(-3)", "TRUE"},
      {"ISEVEN(A5)", "TRUE"},
      {"ISEVEN(\"a\")", "#VALUE!"},
      {"ISEVEN(TRUE)", "FALSE"},
  };
  ExpectMathTable(cases);
}

// The numbers in binary, octal and hexadecimal (a negative one as ten
// digits of two's complement), BASE, DECIMAL, the bit functions and the
// Bessel functions.
TEST(SheetCalcMath, BasesBitsAndBesselFunctions) {
  const TMathCase cases[] = {
      {"GCD(\"4\",6)", "6"},
      {"LCM(\"4\",6)", "6"},
      {"MULTINOMIAL(\"a\",2)", "1"},
      {"SERIESSUM(2,1,2,A1:A2)", "168"},
      {"SERIESSUM(2,1,2,A4:A6)", "52"},
      {"SERIESSUM(2,1,2,5)", "10"},
      {"GCD(A5,4)", "4"},
      {"BESSELJ(1.9,2)", "0.32992572769238726"},
      {"BESSELJ(-1.9,1)", "-0.5811570727134341"},
      {"BESSELJ(2.5,1.7)", "0.49709410246427405"},  // (Excel)
      {"BESSELJ(1,-1)", "#NUM!"},                   // (Excel)
      {"BESSELJ(30,3)", "0.129211228759725"},
      {"BESSELY(2.5,1)", "0.1459181379667858"},
      {"BESSELY(0,1)", "#NUM!"},
      {"BESSELY(-1,1)", "#NUM!"},  // (Excel)
      {"BESSELY(1,0)", "0.08825696421567696"},
      {"BESSELI(1.5,1)", "0.9816664285779075"},
      {"BESSELI(-1.5,1)", "-0.9816664285779075"},
      {"BESSELI(10,3)", "1758.3807166108531"},
      {"BESSELK(1.5,1)", "0.2773878004568438"},
      {"BESSELK(0.1,0)", "2.427069024702017"},
      {"BESSELK(0,1)", "#NUM!"},
      {"BIN2DEC(1100100)", "100"},
      {"BIN2DEC(\"1111111111\")", "-1"},
      {"BIN2DEC(\"10000000000\")", "#NUM!"},
      {"BIN2DEC(\"102\")", "#NUM!"},
      {"BIN2DEC(\"\")", "0"},
      {"BIN2HEX(11111011,4)", "'00FB"},
      {"BIN2HEX(\"1110\",1)", "'E"},
      {"BIN2HEX(\"1111111111\")", "'FFFFFFFFFF"},
      {"BIN2OCT(\"1001\",3)", "'011"},
      {"BIN2OCT(\"1000000000\")", "'7777777000"},
      {"DEC2BIN(9,4)", "'1001"},
      {"DEC2BIN(9,3)", "#NUM!"},
      {"DEC2BIN(-100)", "'1110011100"},
      {"DEC2BIN(512)", "#NUM!"},
      {"DEC2BIN(-512)", "'1000000000"},
      {"DEC2BIN(5.9)", "'101"},
      {"DEC2BIN(5,0)", "#NUM!"},
      {"DEC2BIN(5,11)", "#NUM!"},
      {"DEC2BIN(5,-1)", "#NUM!"},
      {"DEC2BIN(-1,2)", "'1111111111"},
      {"DEC2BIN(5,3.7)", "'101"},
      {"DEC2HEX(100,4)", "'0064"},
      {"DEC2HEX(-54)", "'FFFFFFFFCA"},
      {"DEC2HEX(549755813887)", "'7FFFFFFFFF"},
      {"DEC2HEX(549755813888)", "#NUM!"},
      {"DEC2OCT(58,3)", "'072"},
      {"DEC2OCT(-100)", "'7777777634"},
      {"HEX2BIN(\"F\",8)", "'00001111"},
      {"HEX2BIN(\"FFFFFFFE00\")", "'1000000000"},  // (Excel)
      {"HEX2BIN(\"200\")", "#NUM!"},               // (512: past 9 binary digits; Gnumeric wraps it)
      {"HEX2DEC(\"A5\")", "165"},
      {"HEX2DEC(\"FFFFFFFF5B\")", "-165"},
      {"HEX2DEC(\"ff\")", "255"},
      {"HEX2DEC(\"G\")", "#NUM!"},
      {"HEX2DEC(\"12345678901\")", "#NUM!"},
      {"HEX2OCT(\"F\",3)", "'017"},
      {"HEX2OCT(\"FFFFFFFF9C\")", "'7777777634"},  // (Excel)
      {"OCT2BIN(\"3\",3)", "'011"},
      {"OCT2BIN(\"7777777000\")", "'1000000000"},
      {"OCT2DEC(\"54\")", "44"},
      {"OCT2DEC(\"7777777533\")", "-165"},
      {"OCT2HEX(\"100\",4)", "'0040"},
      {"OCT2HEX(\"7777777533\")", "'FFFFFFFF5B"},
      {"DEC2BIN(\"12\")", "'1100"},
      {"DEC2BIN(\"x\")", "#VALUE!"},
      {"BIN2DEC(TRUE)", "#VALUE!"},
      {"BASE(7,2)", "'111"},
      {"BASE(100,16,4)", "'0064"},
      {"BASE(255,36)", "'73"},
      {"BASE(-1,2)", "#NUM!"},  // (Excel)
      {"BASE(10,1)", "#NUM!"},
      {"BASE(10,37)", "#NUM!"},
      {"BASE(2^53,2)", "#NUM!"},  // (Excel)
      {"BASE(5.9,2,0)", "'101"},  // (Excel takes a least length 0; Gnumeric #NUM!)
      {"BASE(0,2)", "'0"},
      {"BASE(1,2,256)", "#NUM!"},
      {"DECIMAL(\"FF\",16)", "255"},
      {"DECIMAL(\"zap\",36)", "45745"},
      {"DECIMAL(\"111\",2)", "7"},
      {"DECIMAL(\"12\",2)", "#NUM!"},
      {"DECIMAL(\"\",10)", "0"},
      {"DECIMAL(\" 12\",10)", "#NUM!"},
      {"DECIMAL(\"ff\",16.9)", "255"},
      {"DECIMAL(101,2)", "5"},
      {"BITAND(13,25)", "9"},
      {"BITOR(13,25)", "29"},
      {"BITXOR(13,25)", "20"},
      {"BITAND(1.5,1)", "1"},
      {"BITAND(-1,1)", "#NUM!"},    // (Excel)
      {"BITAND(2^48,1)", "#NUM!"},  // (Excel)
      {"BITAND(2^48-1,2^47)", "140737488355328"},
      {"BITLSHIFT(4,2)", "16"},
      {"BITLSHIFT(4,-2)", "1"},
      {"BITLSHIFT(1,47)", "140737488355328"},
      {"BITLSHIFT(1,48)", "#NUM!"},  // (Excel)
      {"BITRSHIFT(13,2)", "3"},
      {"BITRSHIFT(13,-2)", "52"},
      {"BITRSHIFT(1,54)", "#NUM!"},  // (Excel)
      {"BITLSHIFT(3.5,1)", "6"},
      {"BITLSHIFT(5,2.9)", "20"},
  };
  ExpectMathTable(cases);
}

// The functions Gnumeric lacks, with the values of Excel's documentation:
// the later rounding (a multiple's sign does not count; FLOOR.MATH and
// CEILING.MATH round a negative number toward or away from 0 by their
// mode) and the .PRECISE forms of ERF and ERFC (Gnumeric's ERF and ERFC).
TEST(SheetCalcMath, ExcelsLaterForms) {
  const TMathCase cases[] = {
      {"FLOOR.MATH(24.3,5)", "20"},
      {"FLOOR.MATH(6.7)", "6"},
      {"FLOOR.MATH(-8.1,2)", "-10"},
      {"FLOOR.MATH(-5.5,2,-1)", "-4"},
      {"FLOOR.MATH(5.5,0)", "0"},
      {"FLOOR.MATH(\"x\")", "#VALUE!"},
      {"CEILING.MATH(24.3,5)", "25"},
      {"CEILING.MATH(6.7)", "7"},
      {"CEILING.MATH(-8.1,2)", "-8"},
      {"CEILING.MATH(-5.5,2,-1)", "-6"},
      {"CEILING.MATH(0.3,0.1)", "0.3"},
      {"FLOOR.PRECISE(-3.2,-1)", "-4"},
      {"FLOOR.PRECISE(3.2,1)", "3"},
      {"FLOOR.PRECISE(-3.2,1)", "-4"},
      {"FLOOR.PRECISE(3.2,-1)", "3"},
      {"FLOOR.PRECISE(3.2)", "3"},
      {"CEILING.PRECISE(4.3)", "5"},
      {"CEILING.PRECISE(-4.3)", "-4"},
      {"CEILING.PRECISE(4.3,2)", "6"},
      {"CEILING.PRECISE(4.3,-2)", "6"},
      {"CEILING.PRECISE(-4.3,2)", "-4"},
      {"CEILING.PRECISE(-4.3,-2)", "-4"},
      {"ISO.CEILING(4.3)", "5"},
      {"ISO.CEILING(-4.3,2)", "-4"},
      {"ERF.PRECISE(0.745)", "0.7079289200957377"},
      {"ERF.PRECISE(1)", "0.8427007929497149"},
      {"ERFC.PRECISE(1)", "0.15729920705028513"},
      {"ERFC.PRECISE(\"x\")", "#VALUE!"},
  };
  ExpectMathTable(cases);
}

// AGGREGATE, as Excel documents it (Gnumeric lacks it; the values of the
// lists left are Gnumeric's of the plain functions).  C1:C9: 5, 3, 1/0, 8,
// SUBTOTAL(9;C1:C2), 2, 10 in a hidden row, "x", AGGREGATE(9;4;C1:C2).
// Options 0 to 3 pass over the subtotals, odd ones the hidden rows, 2, 3,
// 6 and 7 the errors; functions 14 to 19 take an array (an error of it
// passed over by the option) and K.
TEST(SheetCalcMath, Aggregate) {
  const TMathCase cases[] = {
      {"AGGREGATE(9,0,C1:C9)", "#DIV/0!"},
      {"AGGREGATE(9,5,C1:C9)", "#DIV/0!"},
      {"AGGREGATE(9,6,C1:C9)", "44"},
      {"AGGREGATE(9,7,C1:C9)", "34"},
      {"AGGREGATE(9,3,C1:C9)", "18"},
      {"AGGREGATE(9,2,C1:C9)", "28"},
      {"AGGREGATE(9,4,C1:C2)", "8"},
      {"AGGREGATE(9,3,C1:C2,C4)", "16"},
      {"AGGREGATE(9,3,(C1:C2,C4))", "16"},
      {"AGGREGATE(4,3,(C1:C2,C4))", "8"},
      {"AGGREGATE(14,3,(C1:C2,C4),2)", "5"},
      {"AGGREGATE(1,3,C1:C9)", "4.5"},
      {"AGGREGATE(2,3,C1:C9)", "4"},
      {"AGGREGATE(3,3,C1:C9)", "5"},
      {"AGGREGATE(4,3,C1:C9)", "8"},
      {"AGGREGATE(5,3,C1:C9)", "2"},
      {"AGGREGATE(6,3,C1:C9)", "240"},
      {"AGGREGATE(7,3,C1:C9)", "2.6457513110645907"},
      {"AGGREGATE(8,3,C1:C9)", "2.29128784747792"},
      {"AGGREGATE(10,3,C1:C9)", "7"},
      {"AGGREGATE(11,3,C1:C9)", "5.25"},
      {"AGGREGATE(12,3,C1:C9)", "4"},
      {"AGGREGATE(12,2,C1:C9)", "5"},
      {"AGGREGATE(13,3,C1:C9)", "#N/A"},
      {"AGGREGATE(13,6,C1:C9)", "8"},
      {"AGGREGATE(13,4,A2,A1,A1,A2)", "18"},
      {"AGGREGATE(12,6,C1:C9)", "8"},
      {"AGGREGATE(1,3,C8)", "#DIV/0!"},
      {"AGGREGATE(14,3,C1:C9,1)", "8"},
      {"AGGREGATE(14,6,C1:C9,2)", "8"},
      {"AGGREGATE(15,3,C1:C9,2)", "3"},
      {"AGGREGATE(15,3,C1:C9,5)", "#NUM!"},
      {"AGGREGATE(16,3,C1:C9,0.4)", "3.4"},
      {"AGGREGATE(17,3,C1:C9,1)", "2.75"},
      {"AGGREGATE(17,3,C1:C9,4)", "8"},
      {"AGGREGATE(18,3,C1:C9,0.4)", "3"},
      {"AGGREGATE(18,3,C1:C9,0.1)", "#NUM!"},
      {"AGGREGATE(19,3,C1:C9,1)", "2.25"},
      {"AGGREGATE(19,3,C1:C9,0)", "#NUM!"},
      {"AGGREGATE(14,6,C1:C4*2,1)", "16"},
      {"AGGREGATE(15,6,C1:C9/(C1:C9>4),1)", "5"},
      {"AGGREGATE(14,4,C1:C9,1)", "#DIV/0!"},
      {"AGGREGATE(20,0,C1)", "#VALUE!"},
      {"AGGREGATE(0,0,C1)", "#VALUE!"},
      {"AGGREGATE(1,8,C1)", "#VALUE!"},
      {"AGGREGATE(14,3,C1:C9)", "#VALUE!"},
      {"AGGREGATE(\"x\",3,C1:C9)", "#VALUE!"},
  };
  // (The formulas go to column B beside the data of ExpectMathTable.)
  ExpectMathTable(cases, [](TsWorksheet* S) {
    S->WriteNumber(0, 2, 5);
    S->WriteNumber(1, 2, 3);
    S->WriteFormula(2, 2, "1/0");
    S->WriteNumber(3, 2, 8);
    S->WriteFormula(4, 2, "SUBTOTAL(9,C1:C2)");
    S->WriteNumber(5, 2, 2);
    S->WriteNumber(6, 2, 10);
    S->HideRow(6);
    S->WriteUTF8Text(7, 2, "x");
    S->WriteFormula(8, 2, "AGGREGATE(9,4,C1:C2)");
  });
}

// COT, CSC, SEC, their hyperbolic forms, ACOT, ACOTH (a pole #NUM! as
// Gnumeric gives it; COT, CSC and SEC past 2^27 #NUM! and ACOT from 0 to
// pi as Excel documents), ARABIC (Gnumeric's values; a character not of
// a Roman numeral #VALUE! and a "-" before one negative, as Excel) and
// ROMAN (TRUE the classic form and FALSE the most concise, as Excel).
TEST(SheetCalcMath, LaterTrigonometryAndRomanNumerals) {
  const TMathCase cases[] = {
      {"COT(0.5)", "1.830487721712452"},
      {"COT(0)", "#NUM!"},
      {"COTH(0.5)", "2.163953413738653"},
      {"COTH(0)", "#NUM!"},
      {"ACOT(0.5)", "1.1071487177940904"},
      {"ACOT(-2)", "2.677945044588987"},  // (Excel)
      {"ACOT(0)", "1.5707963267948966"},
      {"ACOTH(2)", "0.5493061443340549"},
      {"ACOTH(0.5)", "#NUM!"},
      {"ACOTH(-3)", "-0.34657359027997264"},
      {"CSC(1.2)", "1.0729163777098971"},
      {"CSC(0)", "#NUM!"},
      {"CSCH(1.2)", "0.6624879771943155"},
      {"CSCH(0)", "#NUM!"},
      {"SEC(1.2)", "2.7597036013324066"},
      {"SEC(0)", "1"},
      {"SECH(1.2)", "0.5522861542782047"},
      {"SECH(800)", "0"},
      {"COT(2^27)", "#NUM!"},  // (Excel)
      {"COT(\"x\")", "#VALUE!"},
      {"ARABIC(\"MCMXCIV\")", "1994"},
      {"ARABIC(\"mmxxvi\")", "2026"},
      {"ARABIC(\"\")", "0"},
      {"ARABIC(\"IIII\")", "4"},
      {"ARABIC(\"ABC\")", "#VALUE!"},  // (Excel)
      {"ARABIC(\"-XIV\")", "-14"},     // (Excel)
      {"ARABIC(\" XIV \")", "14"},
      {"ARABIC(\"IM\")", "999"},
      {"ARABIC(\"VX\")", "5"},
      {"ROMAN(1994)", "'MCMXCIV"},
      {"ROMAN(499,1)", "'LDVLIV"},
      {"ROMAN(499,2)", "'XDIX"},
      {"ROMAN(499,3)", "'VDIV"},
      {"ROMAN(499,4)", "'ID"},
      {"ROMAN(499,TRUE)", "'CDXCIX"},  // (Excel)
      {"ROMAN(499,FALSE)", "'ID"},     // (Excel)
      {"ROMAN(0)", "'"},
      {"ROMAN(4000)", "#VALUE!"},
      {"ROMAN(-1)", "#VALUE!"},
      {"ROMAN(3999)", "'MMMCMXCIX"},
      {"ROMAN(49.9)", "'XLIX"},
      {"ROMAN(999,1)", "'LMVLIV"},
      {"ROMAN(1999,2)", "'MXMIX"},
      {"ROMAN(499,5)", "#VALUE!"},
  };
  ExpectMathTable(cases);
}

// COMPLEX and the IM functions: Gnumeric's values in 15 significant
// digits, as Excel writes them (Gnumeric writes 20, and a number where
// the imaginary part is 0); texts of i and j mixed #VALUE! and a result
// past the largest number #NUM!, as Excel.
TEST(SheetCalcMath, ComplexNumbers) {
  const TMathCase cases[] = {
      {"COMPLEX(3,4)", "'3+4i"},
      {"COMPLEX(3,4,\"j\")", "'3+4j"},
      {"COMPLEX(0,1)", "'i"},
      {"COMPLEX(0,-1)", "'-i"},
      {"COMPLEX(0,0)", "'0"},
      {"COMPLEX(1.5,-2.25)", "'1.5-2.25i"},
      {"COMPLEX(3,4,\"k\")", "#VALUE!"},
      {"COMPLEX(1/3,2/3)", "'0.333333333333333+0.666666666666667i"},
      {"IMABS(\"3+4i\")", "5"},
      {"IMREAL(\"-2.5-i\")", "-2.5"},
      {"IMAGINARY(\"-2.5-i\")", "-1"},
      {"IMAGINARY(\"4j\")", "4"},
      {"IMARGUMENT(\"3+4i\")", "0.9272952180016122"},
      {"IMARGUMENT(\"0\")", "0"},
      {"IMCONJUGATE(\"3+4i\")", "'3-4i"},
      {"IMSUM(\"1+2i\",\"3-4i\",5)", "'9-2i"},
      {"IMSUB(\"1+2i\",\"3-4i\")", "'-2+6i"},
      {"IMPRODUCT(\"1+2i\",\"3-4i\")", "'11+2i"},
      {"IMDIV(\"1+2i\",\"3-4i\")", "'-0.2+0.4i"},
      {"IMDIV(\"1\",\"0\")", "#DIV/0!"},
      {"IMEXP(\"1+i\")", "'1.46869393991589+2.28735528717884i"},
      {"IMLN(\"3+4i\")", "'1.6094379124341+0.927295218001612i"},
      {"IMLN(\"0\")", "#NUM!"},
      {"IMLOG10(\"3+4i\")", "'0.698970004336019+0.402719196273373i"},
      {"IMLOG2(\"3+4i\")", "'2.32192809488736+1.33780421245098i"},
      {"IMPOWER(\"1+i\",3)", "'-2+2i"},
      {"IMPOWER(\"2\",0.5)", "'1.4142135623731"},
      {"IMSQRT(\"-4\")", "'2i"},
      {"IMSIN(\"1+i\")", "'1.29845758141598+0.634963914784736i"},
      {"IMCOS(\"1+i\")", "'0.833730025131149-0.988897705762865i"},
      {"IMTAN(\"1+i\")", "'0.271752585319512+1.08392332733869i"},
      {"IMSINH(\"1+i\")", "'0.634963914784736+1.29845758141598i"},
      {"IMCOSH(\"1+i\")", "'0.833730025131149+0.988897705762865i"},
      {"IMSEC(\"1+i\")", "'0.498337030555187+0.591083841721045i"},
      {"IMSECH(\"1+i\")", "'0.498337030555187-0.591083841721045i"},
      {"IMCSC(\"1+i\")", "'0.621518017170428-0.303931001628426i"},
      {"IMCSCH(\"1+i\")", "'0.303931001628426-0.621518017170428i"},
      {"IMCOT(\"1+i\")", "'0.217621561854403-0.868014142895925i"},
      {"IMABS(\"x\")", "#NUM!"},
      {"IMSUM(\"1+i\",\"1+j\")", "#VALUE!"},
      {"IMREAL(5)", "5"},
      {"IMREAL(\"i\")", "0"},
      {"IMREAL(\"1e3+2e-1i\")", "1000"},
      {"IMSUM(\"1+2i\")", "'1+2i"},
      {"IMSQRT(\"-1\")", "'i"},
      {"IMEXP(\"0\")", "'1"},
      {"IMPRODUCT(\"1e200i\",\"1e200i\")", "#NUM!"},
      {"IMREAL(\"+i\")", "0"},
      {"IMAGINARY(\"-i\")", "-1"},
      {"IMREAL(\".\")", "#NUM!"},
      {"IMREAL(\"1.2.3\")", "#NUM!"},
      {"IMREAL(\"1e\")", "#NUM!"},
      {"IMREAL(\"2-\")", "#NUM!"},
      {"IMREAL(\"i2\")", "#NUM!"},

  };
  ExpectMathTable(cases);
}

// CONVERT over every unit Gnumeric knows, with the metric prefixes (on any
// unit but those of time and temperature; "e" is ten, "da" unknown) and the
// binary ones on bit and byte; a prefix multiplies the unit as it stands
// ("cm2" is 0.01 m2); an unknown first unit #N/A, a second one unknown or
// of another kind #NUM! (Torr, which Gnumeric names but converts to
// nothing, too; a binary prefix against a metric one).  Gnumeric's
// values, but the cubic angstrom's: 1E-27 litre (Gnumeric's 1E+27 is the
// reciprocal).
TEST(SheetCalcMath, ConvertOverEveryUnitAndPrefix) {
  static const TMathCase cases[] = {
      {"CONVERT(1,\"g\",\"g\")", "1"},
      {"CONVERT(1,\"sg\",\"g\")", "14593.842417937898"},
      {"CONVERT(1,\"lbm\",\"g\")", "453.59237"},
      {"CONVERT(1,\"u\",\"g\")", "1.6605310046046524e-24"},
      {"CONVERT(1,\"ozm\",\"g\")", "28.349523125"},
      {"CONVERT(1,\"grain\",\"g\")", "0.06479891"},
      {"CONVERT(1,\"cwt\",\"g\")", "45359.237"},
      {"CONVERT(1,\"shweight\",\"g\")", "45359.237"},
      {"CONVERT(1,\"uk_cwt\",\"g\")", "50802.34544"},
      {"CONVERT(1,\"lcwt\",\"g\")", "50802.34544"},
      {"CONVERT(1,\"stone\",\"g\")", "6350.29318"},
      {"CONVERT(1,\"ton\",\"g\")", "907184.74"},
      {"CONVERT(1,\"uk_ton\",\"g\")", "1016046.9088"},
      {"CONVERT(1,\"LTON\",\"g\")", "1016046.9088"},
      {"CONVERT(1,\"brton\",\"g\")", "1016046.9088"},
      {"CONVERT(1,\"m\",\"m\")", "1"},
      {"CONVERT(1,\"mi\",\"m\")", "1609.344"},
      {"CONVERT(1,\"Nmi\",\"m\")", "1852"},
      {"CONVERT(1,\"in\",\"m\")", "0.0254"},
      {"CONVERT(1,\"ft\",\"m\")", "0.3048"},
      {"CONVERT(1,\"yd\",\"m\")", "0.9144"},
      {"CONVERT(1,\"ang\",\"m\")", "1e-10"},
      {"CONVERT(1,\"ell\",\"m\")", "1.143"},
      {"CONVERT(1,\"ly\",\"m\")", "9460730472580800"},
      {"CONVERT(1,\"parsec\",\"m\")", "30856776000000000"},
      {"CONVERT(1,\"pc\",\"m\")", "30856776000000000"},
      {"CONVERT(1,\"Pica\",\"m\")", "0.00035277777777777776"},
      {"CONVERT(1,\"Picapt\",\"m\")", "0.00035277777777777776"},
      {"CONVERT(1,\"pica\",\"m\")", "0.004233333333333333"},
      {"CONVERT(1,\"survey_mi\",\"m\")", "1609.347218694"},
      {"CONVERT(1,\"yr\",\"sec\")", "31557600"},
      {"CONVERT(1,\"day\",\"sec\")", "86400"},
      {"CONVERT(1,\"d\",\"sec\")", "#N/A"},
      {"CONVERT(1,\"hr\",\"sec\")", "3600"},
      {"CONVERT(1,\"mn\",\"sec\")", "60"},
      {"CONVERT(1,\"min\",\"sec\")", "#NUM!"},
      {"CONVERT(1,\"sec\",\"sec\")", "1"},
      {"CONVERT(1,\"s\",\"sec\")", "#N/A"},
      {"CONVERT(1,\"Pa\",\"Pa\")", "1"},
      {"CONVERT(1,\"p\",\"Pa\")", "#N/A"},
      {"CONVERT(1,\"atm\",\"Pa\")", "101324.99658281448"},
      {"CONVERT(1,\"at\",\"Pa\")", "#N/A"},
      {"CONVERT(1,\"mmHg\",\"Pa\")", "133.3223639247559"},
      {"CONVERT(1,\"psi\",\"Pa\")", "6894.757280343134"},
      {"CONVERT(1,\"Torr\",\"Pa\")", "#NUM!"},
      {"CONVERT(1,\"N\",\"N\")", "1"},
      {"CONVERT(1,\"dyn\",\"N\")", "1e-05"},
      {"CONVERT(1,\"dy\",\"N\")", "#N/A"},
      {"CONVERT(1,\"lbf\",\"N\")", "4.448221993180306"},
      {"CONVERT(1,\"pond\",\"N\")", "9806.805923310778"},
      {"CONVERT(1,\"J\",\"J\")", "1"},
      {"CONVERT(1,\"e\",\"J\")", "1.0000004807002311e-07"},
      {"CONVERT(1,\"c\",\"J\")", "4.183991021925121"},
      {"CONVERT(1,\"cal\",\"J\")", "4.1867948398641195"},
      {"CONVERT(1,\"eV\",\"J\")", "1.609114021819586e-19"},
      {"CONVERT(1,\"ev\",\"J\")", "#N/A"},
      {"CONVERT(1,\"HPh\",\"J\")", "2684523.6"},
      {"CONVERT(1,\"hh\",\"J\")", "#N/A"},
      {"CONVERT(1,\"Wh\",\"J\")", "3600"},
      {"CONVERT(1,\"wh\",\"J\")", "#N/A"},
      {"CONVERT(1,\"flb\",\"J\")", "0.042140000322337286"},
      {"CONVERT(1,\"BTU\",\"J\")", "1055.0582128368933"},
      {"CONVERT(1,\"btu\",\"J\")", "#N/A"},
      {"CONVERT(1,\"HP\",\"W\")", "745.701"},
      {"CONVERT(1,\"h\",\"W\")", "#N/A"},
      {"CONVERT(1,\"PS\",\"W\")", "735.49875"},
      {"CONVERT(1,\"W\",\"W\")", "1"},
      {"CONVERT(1,\"w\",\"W\")", "#N/A"},
      {"CONVERT(1,\"T\",\"T\")", "1"},
      {"CONVERT(1,\"ga\",\"T\")", "0.0001"},
      {"CONVERT(1,\"C\",\"K\")", "274.15"},
      {"CONVERT(1,\"cel\",\"K\")", "#N/A"},
      {"CONVERT(1,\"F\",\"K\")", "255.92777777777778"},
      {"CONVERT(1,\"fah\",\"K\")", "#N/A"},
      {"CONVERT(1,\"K\",\"K\")", "1"},
      {"CONVERT(1,\"kel\",\"K\")", "#N/A"},
      {"CONVERT(1,\"Rank\",\"K\")", "0.5555555555555556"},
      {"CONVERT(1,\"Reau\",\"K\")", "274.4"},
      {"CONVERT(1,\"tsp\",\"l\")", "0.004928921593749999"},
      {"CONVERT(1,\"tspm\",\"l\")", "0.005"},
      {"CONVERT(1,\"tbs\",\"l\")", "0.014786764781249998"},
      {"CONVERT(1,\"oz\",\"l\")", "0.029573529562499996"},
      {"CONVERT(1,\"cup\",\"l\")", "0.23658823649999997"},
      {"CONVERT(1,\"pt\",\"l\")", "0.47317647299999993"},
      {"CONVERT(1,\"us_pt\",\"l\")", "0.47317647299999993"},
      {"CONVERT(1,\"uk_pt\",\"l\")", "0.56826125"},
      {"CONVERT(1,\"qt\",\"l\")", "0.9463529459999999"},
      {"CONVERT(1,\"uk_qt\",\"l\")", "2.273045"},
      {"CONVERT(1,\"gal\",\"l\")", "3.7854117839999994"},
      {"CONVERT(1,\"uk_gal\",\"l\")", "4.54609"},
      {"CONVERT(1,\"l\",\"l\")", "1"},
      {"CONVERT(1,\"L\",\"l\")", "1"},
      {"CONVERT(1,\"lt\",\"l\")", "1"},
      {"CONVERT(1,\"ang3\",\"l\")", "1e-27"},
      {"CONVERT(1,\"ang^3\",\"l\")", "1e-27"},
      {"CONVERT(1,\"barrel\",\"l\")", "158.98729492799995"},
      {"CONVERT(1,\"bushel\",\"l\")", "35.23915537961279"},
      {"CONVERT(1,\"ft3\",\"l\")", "28.316846592"},
      {"CONVERT(1,\"ft^3\",\"l\")", "28.316846592"},
      {"CONVERT(1,\"in3\",\"l\")", "0.016387064"},
      {"CONVERT(1,\"in^3\",\"l\")", "0.016387064"},
      {"CONVERT(1,\"ly3\",\"l\")", "8.467866646237152e+50"},
      {"CONVERT(1,\"ly^3\",\"l\")", "8.467866646237152e+50"},
      {"CONVERT(1,\"m3\",\"l\")", "1000"},
      {"CONVERT(1,\"m^3\",\"l\")", "1000"},
      {"CONVERT(1,\"mi3\",\"l\")", "4168181825440.5796"},
      {"CONVERT(1,\"mi^3\",\"l\")", "4168181825440.5796"},
      {"CONVERT(1,\"yd3\",\"l\")", "764.554857984"},
      {"CONVERT(1,\"yd^3\",\"l\")", "764.554857984"},
      {"CONVERT(1,\"Nmi3\",\"l\")", "6352182208000"},
      {"CONVERT(1,\"Nmi^3\",\"l\")", "6352182208000"},
      {"CONVERT(1,\"Pica3\",\"l\")", "4.390395661865569e-08"},
      {"CONVERT(1,\"Pica^3\",\"l\")", "4.390395661865569e-08"},
      {"CONVERT(1,\"Picapt3\",\"l\")", "4.390395661865569e-08"},
      {"CONVERT(1,\"Picapt^3\",\"l\")", "4.390395661865569e-08"},
      {"CONVERT(1,\"GRT\",\"l\")", "2831.6846592"},
      {"CONVERT(1,\"regton\",\"l\")", "2831.6846592"},
      {"CONVERT(1,\"MTON\",\"l\")", "1132.67386368"},
      {"CONVERT(1,\"uk_acre\",\"m2\")", "4046.8564224"},
      {"CONVERT(1,\"us_acre\",\"m2\")", "4046.872609874252"},
      {"CONVERT(1,\"ang2\",\"m2\")", "1e-20"},
      {"CONVERT(1,\"ang^2\",\"m2\")", "1e-20"},
      {"CONVERT(1,\"ar\",\"m2\")", "100"},
      {"CONVERT(1,\"ft2\",\"m2\")", "0.09290304"},
      {"CONVERT(1,\"ft^2\",\"m2\")", "0.09290304"},
      {"CONVERT(1,\"ha\",\"m2\")", "10000"},
      {"CONVERT(1,\"in2\",\"m2\")", "0.00064516"},
      {"CONVERT(1,\"in^2\",\"m2\")", "0.00064516"},
      {"CONVERT(1,\"ly2\",\"m2\")", "8.950542107481893e+31"},
      {"CONVERT(1,\"ly^2\",\"m2\")", "8.950542107481893e+31"},
      {"CONVERT(1,\"m2\",\"m2\")", "1"},
      {"CONVERT(1,\"m^2\",\"m2\")", "1"},
      {"CONVERT(1,\"Morgen\",\"m2\")", "2500"},
      {"CONVERT(1,\"mi2\",\"m2\")", "2589988.110336"},
      {"CONVERT(1,\"mi^2\",\"m2\")", "2589988.110336"},
      {"CONVERT(1,\"Nmi2\",\"m2\")", "3429904"},
      {"CONVERT(1,\"Nmi^2\",\"m2\")", "3429904"},
      {"CONVERT(1,\"Pica2\",\"m2\")", "1.2445216049382715e-07"},
      {"CONVERT(1,\"Pica^2\",\"m2\")", "1.2445216049382715e-07"},
      {"CONVERT(1,\"Picapt2\",\"m2\")", "1.2445216049382715e-07"},
      {"CONVERT(1,\"Picapt^2\",\"m2\")", "1.2445216049382715e-07"},
      {"CONVERT(1,\"yd2\",\"m2\")", "0.83612736"},
      {"CONVERT(1,\"yd^2\",\"m2\")", "0.83612736"},
      {"CONVERT(1,\"bit\",\"bit\")", "1"},
      {"CONVERT(1,\"byte\",\"bit\")", "8"},
      {"CONVERT(1,\"admkn\",\"m/s\")", "0.5147733333333333"},
      {"CONVERT(1,\"kn\",\"m/s\")", "0.5144444444444445"},
      {"CONVERT(1,\"m/h\",\"m/s\")", "0.0002777777777777778"},
      {"CONVERT(1,\"m/hr\",\"m/s\")", "0.0002777777777777778"},
      {"CONVERT(1,\"m/s\",\"m/s\")", "1"},
      {"CONVERT(1,\"m/sec\",\"m/s\")", "1"},
      {"CONVERT(1,\"mph\",\"m/s\")", "0.44704"},
      {"CONVERT(1,\"km\",\"m\")", "1000"},
      {"CONVERT(1,\"kft\",\"m\")", "304.8"},
      {"CONVERT(1,\"dam\",\"m\")", "#N/A"},
      {"CONVERT(1,\"em\",\"m\")", "10"},
      {"CONVERT(1,\"Ym\",\"m\")", "1e+24"},
      {"CONVERT(1,\"Zm\",\"m\")", "1e+21"},
      {"CONVERT(1,\"Em\",\"m\")", "1000000000000000000"},
      {"CONVERT(1,\"Pm\",\"m\")", "1000000000000000"},
      {"CONVERT(1,\"Tm\",\"m\")", "1000000000000"},
      {"CONVERT(1,\"Gm\",\"m\")", "1000000000"},
      {"CONVERT(1,\"Mm\",\"m\")", "1000000"},
      {"CONVERT(1,\"hm\",\"m\")", "100"},
      {"CONVERT(1,\"dm\",\"m\")", "0.1"},
      {"CONVERT(1,\"cm\",\"m\")", "0.01"},
      {"CONVERT(1,\"mm\",\"m\")", "0.001"},
      {"CONVERT(1,\"um\",\"m\")", "1e-06"},
      {"CONVERT(1,\"nm\",\"m\")", "1e-09"},
      {"CONVERT(1,\"pm\",\"m\")", "1e-12"},
      {"CONVERT(1,\"fm\",\"m\")", "1e-15"},
      {"CONVERT(1,\"am\",\"m\")", "1e-18"},
      {"CONVERT(1,\"zm\",\"m\")", "1e-21"},
      {"CONVERT(1,\"ym\",\"m\")", "1e-24"},
      {"CONVERT(1,\"kg\",\"g\")", "1000"},
      {"CONVERT(1,\"klbm\",\"g\")", "453592.37"},
      {"CONVERT(1,\"kibyte\",\"byte\")", "1024"},
      {"CONVERT(1,\"Mibyte\",\"byte\")", "1048576"},
      {"CONVERT(1,\"Gibit\",\"bit\")", "1073741824"},
      {"CONVERT(1,\"Tibyte\",\"bit\")", "8796093022208"},
      {"CONVERT(1,\"Pibyte\",\"bit\")", "9007199254740992"},
      {"CONVERT(1,\"Eibyte\",\"bit\")", "9223372036854775808"},
      {"CONVERT(1,\"Zibyte\",\"bit\")", "9.44473296573929e+21"},
      {"CONVERT(1,\"Yibyte\",\"bit\")", "9.671406556917033e+24"},
      {"CONVERT(1,\"kim\",\"m\")", "#N/A"},
      {"CONVERT(1,\"kbyte\",\"byte\")", "1000"},
      {"CONVERT(1,\"cm2\",\"m2\")", "0.01"},
      {"CONVERT(1,\"cm^2\",\"m2\")", "0.01"},
      {"CONVERT(1,\"km3\",\"m3\")", "1000"},
      {"CONVERT(1,\"ml\",\"l\")", "0.001"},
      {"CONVERT(1,\"mL\",\"l\")", "0.001"},
      {"CONVERT(1,\"km/h\",\"m/s\")", "0.2777777777777778"},
      {"CONVERT(1,\"kmph\",\"m/s\")", "447.04"},
      {"CONVERT(1,\"kHP\",\"W\")", "745701"},
      {"CONVERT(1,\"kW\",\"HP\")", "1.3410200603190823"},
      {"CONVERT(1,\"ks\",\"sec\")", "#N/A"},
      {"CONVERT(1,\"ksec\",\"sec\")", "#N/A"},
      {"CONVERT(1,\"kPa\",\"atm\")", "0.009869233"},
      {"CONVERT(1,\"kC\",\"K\")", "#N/A"},
      {"CONVERT(1,\"mK\",\"K\")", "#N/A"},
      {"CONVERT(100,\"C\",\"F\")", "212"},
      {"CONVERT(100,\"F\",\"C\")", "37.77777777777778"},
      {"CONVERT(100,\"Rank\",\"Reau\")", "-174.07555555555555"},
      {"CONVERT(0,\"K\",\"C\")", "-273.15"},
      {"CONVERT(1,\"m\",\"g\")", "#NUM!"},
      {"CONVERT(1,\"xyz\",\"m\")", "#N/A"},
      {"CONVERT(1,\"m\",\"xyz\")", "#NUM!"},
      {"CONVERT(1,\"xyz\",\"xyz\")", "#N/A"},
      {"CONVERT(\"a\",\"m\",\"ft\")", "#VALUE!"},
      {"CONVERT(1,\"M\",\"m\")", "#N/A"},
      {"CONVERT(1,\"Nmi\",\"mi\")", "1.1507794480235425"},
      {"CONVERT(2.5,\"ft\",\"m\")", "0.762"},
      {"CONVERT(1,\"GRT\",\"m3\")", "2.8316846592"},
      {"CONVERT(1,\"mi\",\"Pica\")", "4561920.000000001"},
      {"CONVERT(1,\"yr\",\"day\")", "365.25"},
      {"CONVERT(1,\"mn\",\"hr\")", "0.016666666666666666"},
      {"CONVERT(1,\"kmn\",\"hr\")", "#N/A"},
      {"CONVERT(1,\"uPa\",\"Pa\")", "1e-06"},
      {"CONVERT(1,\"mmmHg\",\"Pa\")", "0.1333223639247559"},
      {"CONVERT(1,\"Ang\",\"m\")", "#N/A"},
      {"CONVERT(1,\"kang\",\"m\")", "1e-07"},
      {"CONVERT(1,\"Torr\",\"mmHg\")", "#NUM!"},
      {"CONVERT(1,\"mTorr\",\"Pa\")", "#NUM!"},
      {"CONVERT(1,\"daN\",\"N\")", "#N/A"},
      {"CONVERT(1,\"eN\",\"N\")", "10"},
      {"CONVERT(1,\"lbm\",\"ozm\")", "16"},
      {"CONVERT(1,\"m2\",\"ha\")", "0.0001"},
      {"CONVERT(-40,\"C\",\"F\")", "-40"},
      {"CONVERT(1,\"u\",\"kg\")", "1.6605310046046523e-27"},
      {"CONVERT(1,\"ku\",\"g\")", "1.6605310046046524e-21"},
      {"CONVERT(1,\"ly\",\"pc\")", "0.306601391946482"},
      {"CONVERT(1,\"m/s\",\"mph\")", "2.2369362920544025"},
      {"CONVERT(1,\"km/s\",\"m/s\")", "1000"},
      {"CONVERT(1,\"mm/h\",\"m/s\")", "2.7777777777777776e-07"},
      {"CONVERT(1,\"mm/s\",\"m/s\")", "0.001"},
      {"CONVERT(1,\"kbit\",\"bit\")", "1000"},
      {"CONVERT(1,\"kibit\",\"bit\")", "1024"},
      {"CONVERT(1,\"Kibit\",\"bit\")", "#N/A"},
      {"CONVERT(1,\"kim2\",\"m2\")", "#N/A"},
      {"CONVERT(1,\"kin\",\"m\")", "25.4"},
      {"CONVERT(1,\"kgal\",\"l\")", "3785.4117839999994"},
      {"CONVERT(1,\"Gl\",\"l\")", "1000000000"},
      {"CONVERT(1,\"cl\",\"l\")", "0.01"},
      {"CONVERT(1,\"kibyte\",\"kbit\")", "#NUM!"},
      {"CONVERT(1,\"kibyte\",\"kbyte\")", "#NUM!"},
      {"CONVERT(1,\"kbyte\",\"kibyte\")", "#NUM!"},
      {"CONVERT(1,\"kbit\",\"Mibit\")", "#NUM!"},
      {"CONVERT(1,\"Mibyte\",\"Gbyte\")", "#NUM!"},
      {"CONVERT(1,\"kTorr\",\"Torr\")", "#NUM!"},
      {"CONVERT(TRUE,\"m\",\"ft\")", "3.2808398950131235"},
      {"CONVERT(1,1,2)", "#N/A"},
      {"CONVERT(1E+308,\"Ym\",\"m\")", "#NUM!"},
      {"CONVERT(1,\"mT\",\"ga\")", "10"},
  };
  ExpectMathTable(cases);
}
