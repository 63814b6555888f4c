// The statistical functions of the formula calculator against Gnumeric
// (ssconvert --recalc of an XLSX the machine wrote with the same cells and
// formulas, the values kept here): the distributions and their inverses,
// the tests, the functions of pairs of lists, the regressions and matrices
// (a cell takes the first value of an array; INDEX picks the others), and
// the list functions that count texts and Booleans.  Where Gnumeric has no
// function of a later name (NORM.S.DIST, T.DIST, GAUSS, PHI, SKEW.P...), the
// value is Gnumeric's of the older function it stands for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/sheet/fpcalc_stat.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"

namespace {

// One row of a table. ExpectStatTable writes the formula of row i into row i of column P,
// calculates the sheet once and compares that cell with the expected text. Both members point at
// string literals in the tables, so nothing is owned or freed, and a row holds just these two
// texts in this order. To add a case, add a row: the template takes the count from the array
// itself.
struct TStatCase {
  // Written without a leading equals sign and handed to WriteFormula as it stands. Quotes inside
  // it are escaped for C++, so the calculator sees STDEVA(D1:D6,"abc") with plain quotes.
  const char* Formula;
  // A text and not a double, so that one member can hold a number or an error such as #NUM!. The
  // first character decides which: '#' means an error, and anything else goes to std::stod, which
  // throws on an empty or non-numeric text.
  const char* Gnumeric;  // its 17 digits, or the error
};

// The data: A1:A6 x, B1:B6 y, C1:C6 another list; D1:D6 1, "abc", TRUE,
// 4, (empty), FALSE; E1:F2 and G1:H2 2x2 matrices, E4:G6 a 3x3 one; I1:I3
// the bins 3, 6, 9 and J1:J3 their probabilities; K1:K4 counts seen and
// L1:L4 those expected; M1:M6 1000001 to 1000006, N1:N6 the squares of
// A1:A6; V1:V5 values near the Double's limit (1E+308, -1E+308, 1.5E+308,
// 1E+308, 1.7E+308).  The formulas go to column P.
void FillStatData(TsWorksheet* S) {
  // The repeats and gaps in these lists matter to the cases. The value 1 stands twice in z and 5
  // stands in both x and z, so MODE.MULT(A1:C6) gives 1 and then 5, while x alone has no repeat
  // and MODE.SNGL(A1:A6) is #N/A. The two ones also make C1:C6-1 zero in rows 2 and 4, which the
  // cases with 1/(C1:C6-1) use for their #DIV/0!. Changing a number here changes expected values
  // in several tables.
  const double x[] = {2, 3.5, 5, 7, 8.5, 11}, y[] = {1.2, 2.9, 4.1, 6.5, 6.9, 9.8}, z[] = {3, 1, 4, 1, 5, 9};
  // Rows and columns count from 0 in these calls, so (0, 0) is A1, column 15 is P and column 21 is
  // V.
  for (LongWord r = 0; r < 6; ++r) {
    S->WriteNumber(r, 0, x[r]);
    S->WriteNumber(r, 1, y[r]);
    S->WriteNumber(r, 2, z[r]);
  }
  // Column D mixes the kinds of cell so that the ways of counting can be told apart. VARA(D1:D6)
  // counts 1, 0, 1, 4 and 0: the mean is 1.2, the squared deviations add to 10.8, and 10.8 / 4
  // gives 2.7. STDEV(D1:D6) sees just the numbers 1 and 4 and gives 2.1213.
  S->WriteNumber(0, 3, 1);
  S->WriteUTF8Text(1, 3, "abc");
  S->WriteBoolValue(2, 3, true);
  S->WriteNumber(3, 3, 4);
  // The row goes from 3 to 5, so D5 is never written and stays empty. That is not the same as a 0:
  // with a zero there, VARA(D1:D6) would count six values and give 12 / 5 = 2.4 instead of 2.7.
  S->WriteBoolValue(5, 3, false);
  // Each row of m2 holds a row of two matrices side by side: E1:F2 is {2, 1; 1, 3} with the
  // determinant 5, and G1:H2 is {1, 2; 0, 1}. Their product is {2, 5; 1, 5}, whose sum 13 and mean
  // 3.25 come back in the cases. The determinant of m3 is 52 - 49 + 6 = 9. The 0 in G2 is what
  // makes CHITEST(E1:F2,G1:H2) divide by zero.
  const double m2[2][4] = {{2, 1, 1, 2}, {1, 3, 0, 1}}, m3[3][3] = {{4, 7, 2}, {3, 6, 1}, {2, 5, 3}};
  for (LongWord r = 0; r < 2; ++r)
    for (LongWord c = 0; c < 4; ++c) S->WriteNumber(r, 4 + c, m2[r][c]);
  // The offset 3 puts the matrix in rows 4 to 6 and leaves E3:G3 empty, so it does not touch the
  // two small matrices above it.
  for (LongWord r = 0; r < 3; ++r)
    for (LongWord c = 0; c < 3; ++c) S->WriteNumber(3 + r, 4 + c, m3[r][c]);
  // The probabilities add to 1, as PROB requires: PROB(I1:I3,B1:B3,7) takes B1:B3 instead, which
  // add to 8.2, and expects #NUM!. As bins, 3, 6 and 9 split C1:C6 into 3, 2 and 1 values, with 0
  // left above 9, so FREQUENCY has four results for three bins.
  const double bins[] = {3, 6, 9}, probs[] = {0.2, 0.3, 0.5};
  for (LongWord r = 0; r < 3; ++r) {
    S->WriteNumber(r, 8, bins[r]);
    S->WriteNumber(r, 9, probs[r]);
  }
  // Both lists add to 100. The chi-squared sum is 9/15 + 4/20 + 0 + 25/40 = 1.425, which at three
  // degrees of freedom leaves the upper tail 0.6997 that CHITEST(K1:K4,L1:L4) expects.
  const double seen[] = {12, 18, 25, 45}, expected[] = {15, 20, 25, 40};
  for (LongWord r = 0; r < 4; ++r) {
    S->WriteNumber(r, 10, seen[r]);
    S->WriteNumber(r, 11, expected[r]);
  }
  // A Double ends near 1.797e308, so adding these in order overflows at the fourth value: 1 - 1 +
  // 1.5 + 1 is already 2.5e308. The mean itself fits: 4.2e308 / 5 = 8.4e307, the value
  // AVERAGE(V1:V5) has to give.
  const double huge[] = {1e308, -1e308, 1.5e308, 1e308, 1.7e308};
  // Column V lies beyond the formula column P, and the other data end at column N, so no formula
  // overwrites a value that another one reads, however many rows a table has.
  for (LongWord r = 0; r < 5; ++r) S->WriteNumber(r, 21, huge[r]);
  // Far from 0 (1000001...) beside the squares of x.
  for (LongWord r = 0; r < 6; ++r) {
    // These whole numbers are exact in a Double, and their spread is that of 1 to 6: VARA(M1:M6)
    // is 3.5. A method that squares the raw values works with numbers near 1e12 and loses the
    // digits of that small spread.
    S->WriteNumber(r, 12, 1000001.0 + r);
    // The squares do not lie on a straight line over column M (they grow by 8.25, then by 12.75),
    // so M1:N6 can serve as two independent X columns in LINEST. They add to 283.5, the value
    // expected of MMULT(TRANSPOSE(A1:A6),A1:A6).
    S->WriteNumber(r, 13, x[r] * x[r]);
  }
}

// Each formula's value against Gnumeric's: numbers to 1e-12 of their
// size (1e-300 about 0), errors by their text.
template <std::size_t N>
void ExpectStatTable(const TStatCase (&ACases)[N]) {
  // Each call builds its own workbook, so tables share no cells and the tests can run in any order
  // or alone. The sheet pointer is used only while the workbook is alive in this function.
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("S");
  // The data must be in place before CalcFormulas runs, since the formulas read these cells and
  // the expected values were made from them.
  FillStatData(s);
  // The place of a row in its table fixes the row of its formula: index 0 is P1, index 12 is P13.
  // This matters where a function takes the cell of a range that lies in the formula's own row, so
  // such cases cannot be moved about freely.
  for (std::size_t i = 0; i < N; ++i) s->WriteFormula(LongWord(i), 15, ACases[i].Formula);
  // One calculation serves the whole table. It comes after the last WriteFormula and before the
  // first read, so the second loop finds results and not just stored formulas.
  book.CalcFormulas();
  for (std::size_t i = 0; i < N; ++i) {
    // The row and column must match those used when the formula was written; the index i is what
    // ties a result to its expected text.
    const TCell* cell = s->FindCell(LongWord(i), 15);
    const std::string want = ACases[i].Gnumeric;
    // The pointer is used right below, so a missing cell has to stop here. ASSERT_NE leaves the
    // function at once and the rest of the table goes unchecked, whereas the EXPECT checks below
    // record a failure and go on with the next row. ASSERT macros return without a value, which is
    // why this function is void.
    ASSERT_NE(cell, nullptr) << ACases[i].Formula;
    if (want[0] == '#') {
      // The type is checked as well as the text, so a cell that merely holds the text "#NUM!" does
      // not pass for an error.
      EXPECT_EQ(cell->ContentType, cctError) << ACases[i].Formula;
      // The texts must be equal, so one error does not stand for another: CHITEST of lists of
      // unequal length must give #N/A and not #VALUE!.
      EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*cell, nullptr), want) << ACases[i].Formula;
      // Error rows must not reach std::stod, which would throw on a text such as "#N/A" and end
      // the test.
      continue;
    }
    // Seventeen significant digits are enough to bring back the same Double. std::stod throws for
    // a number past the Double's range, so results beyond it stand in the tables as #NUM!; the
    // largest number expected is 1.5e+308.
    const double number = std::stod(want);
    // Without this check, a cell holding an error or a text would be judged by its NumberValue
    // alone. The message shows what the cell gives, so a failure names the error that came instead
    // of the number.
    EXPECT_EQ(cell->ContentType, cctNumber)
        << ACases[i].Formula << " gives " << TsWorksheet::ReadAsUTF8Text(*cell, nullptr);
    // The tolerance follows the size of the expected value: 283.5 may be off by 2.8e-10, and
    // 9e-255 by 9e-267. A purely relative tolerance would be 0 for an expected 0, so 1e-300 is the
    // least allowed; it takes over for expected values below 1e-288 in size.
    EXPECT_NEAR(cell->NumberValue, number, std::max(std::fabs(number) * 1e-12, 1e-300)) << ACases[i].Formula;
  }
}

}  // namespace

// The distributions, old names and later ones, their densities, parts
// below and above, and inverses; arguments outside the domain are #NUM!.
TEST(SheetCalcStat, DistributionsAndTheirInverses) {
  // Fractions in whole-number arguments are not treated alike. BINOMDIST(3.7,10.2,0.3,TRUE) equals
  // the case with 3 and 10, and CHIDIST(3.5,4.9) the one with 4, so both are cut. TDIST keeps its
  // fraction: 10.7 degrees of freedom give 0.16253 where 10 give 0.16451. Bounds are scaled first:
  // BETADIST(2,2,3,1,3) puts 2 halfway between 1 and 3 and gives the value at 0.5, 1.5 - 1 +
  // 0.1875 = 0.6875.
  const TStatCase cases[] = {
      {"NORMDIST(1.5,1,2,TRUE)", "0.5987063256829237"},
      {"NORMDIST(1.5,1,2,FALSE)", "0.1933340584014246"},
      {"NORMDIST(-40,0,1,TRUE)", "0"},
      {"NORMDIST(1,0,0,TRUE)", "#NUM!"},
      {"NORMDIST(1,0,-1,TRUE)", "#NUM!"},
      {"NORMSDIST(-3.2)", "0.0006871379379158485"},
      {"NORMSDIST(8)", "0.9999999999999993"},
      {"NORM.DIST(2,1,3,TRUE)", "0.6305586598182363"},
      {"NORM.S.DIST(0.7,TRUE)", "0.758036347776927"},
      {"NORM.S.DIST(0.7,FALSE)", "0.31225393336676127"},
      {"NORMINV(0.975,10,2)", "13.919927969080108"},
      {"NORMINV(0,0,1)", "#NUM!"},
      {"NORMINV(1,0,1)", "#NUM!"},
      {"NORMINV(0.5,0,-1)", "#NUM!"},
      {"NORMSINV(0.001)", "-3.090232306167813"},
      {"NORMSINV(1E-10)", "-6.361340902404056"},
      {"NORMSINV(0.3)", "-0.5244005127080408"},
      {"NORMSINV(0.02425)", "-1.9729610513118847"},
      {"NORM.INV(0.2,5,3)", "2.475136299281257"},
      {"NORM.S.INV(0.75)", "0.6744897501960817"},
      {"LOGNORMDIST(2,0.5,1.2)", "0.5639359658118673"},
      {"LOGNORMDIST(0,0,1)", "#NUM!"},
      {"LOGNORM.DIST(2,0.5,1.2,FALSE)", "0.16408664214188606"},
      {"LOGNORM.DIST(2,0.5,1.2,TRUE)", "0.5639359658118673"},
      {"LOGINV(0.3,1,0.5)", "2.091328988688217"},
      {"LOGNORM.INV(0.95,0,1)", "5.180251602233015"},
      {"LOGINV(1,0,1)", "#NUM!"},
      {"BINOMDIST(3,10,0.3,FALSE)", "0.266827932"},
      {"BINOMDIST(3,10,0.3,TRUE)", "0.6496107184"},
      {"BINOMDIST(3.7,10.2,0.3,TRUE)", "0.6496107184"},
      {"BINOMDIST(50,100,0.5,FALSE)", "0.07958923738717877"},
      {"BINOMDIST(480,1000,0.5,TRUE)", "0.10872414660207047"},
      {"BINOMDIST(11,10,0.3,TRUE)", "#NUM!"},
      {"BINOMDIST(0,10,0,FALSE)", "1"},
      {"BINOMDIST(2,10,1.5,FALSE)", "#NUM!"},
      {"BINOM.DIST(7,20,0.25,TRUE)", "0.8981881430772773"},
      {"BINOM.DIST.RANGE(10,0.3,2,4)", "0.7004233215"},
      {"BINOM.DIST.RANGE(10,0.3,3)", "0.266827932"},
      {"BINOM.DIST.RANGE(10,0.3,5,4)", "0"},
      {"CRITBINOM(10,0.3,0.5)", "3"},
      {"CRITBINOM(100,0.5,0.975)", "60"},
      {"CRITBINOM(10,0.5,0)", "0"},
      {"CRITBINOM(10,0.5,1)", "10"},
      {"CRITBINOM(10,1.5,0.5)", "#NUM!"},
      {"BINOM.INV(30,0.2,0.8)", "8"},
      {"NEGBINOMDIST(4,3,0.4)", "0.124416"},
      {"NEGBINOMDIST(0,1,0.5)", "#NUM!"},
      {"NEGBINOMDIST(4,0,0.4)", "#NUM!"},
      {"NEGBINOM.DIST(4,3,0.4,TRUE)", "0.580096"},
      {"NEGBINOM.DIST(4,3,0.4,FALSE)", "0.124416"},
      {"HYPGEOMDIST(1,4,8,20)", "0.3632610939112487"},
      {"HYPGEOMDIST(5,4,8,20)", "0"},
      {"HYPGEOMDIST(2,10,5,30)", "0.35998484274346343"},
      {"HYPGEOM.DIST(2,10,5,30,TRUE)", "0.8087659466969812"},
      {"HYPGEOM.DIST(1,4,5,10,FALSE)", "0.23809523809523808"},
      {"POISSON(3,2.5,FALSE)", "0.21376301724973645"},
      {"POISSON(3,2.5,TRUE)", "0.7575761331330659"},
      {"POISSON(30,25,TRUE)", "0.8633088691526638"},
      {"POISSON(3.9,2.5,FALSE)", "0.21376301724973645"},
      {"POISSON(-1,2,TRUE)", "#NUM!"},
      {"POISSON(0,0,TRUE)", "#NUM!"},
      {"POISSON.DIST(10,12.5,TRUE)", "0.2970747399466173"},
      {"EXPONDIST(0.5,3,TRUE)", "0.7768698398515702"},
      {"EXPONDIST(0.5,3,FALSE)", "0.6693904804452895"},
      {"EXPONDIST(-1,3,TRUE)", "#NUM!"},
      {"EXPON.DIST(2,0.5,TRUE)", "0.6321205588285577"},
      {"WEIBULL(2,1.5,3,TRUE)", "0.41977020402532716"},
      {"WEIBULL(2,1.5,3,FALSE)", "0.2368778222828562"},
      {"WEIBULL(2,0,3,TRUE)", "#NUM!"},
      {"WEIBULL.DIST(1,2,3,FALSE)", "0.1988531815143044"},
      {"GAMMADIST(2,3,1.5,TRUE)", "0.15063144384932486"},
      {"GAMMADIST(2,3,1.5,FALSE)", "0.15620571147598625"},
      {"GAMMADIST(0.001,0.5,2,TRUE)", "0.025227120630039613"},
      {"GAMMADIST(50,10,2,TRUE)", "0.9997785233617512"},
      {"GAMMADIST(-1,3,1,TRUE)", "#NUM!"},
      {"GAMMA.DIST(5,2,2,TRUE)", "0.7127025048163542"},
      {"GAMMAINV(0.3,3,1.5)", "2.8706636911905936"},
      {"GAMMAINV(0.999,0.5,1)", "5.413783085331366"},
      {"GAMMAINV(1E-8,2,1)", "0.00014142802333612885"},
      {"GAMMAINV(1,2,1)", "#NUM!"},
      {"GAMMAINV(0.5,0,1)", "#NUM!"},
      {"GAMMA.INV(0.8,10,2)", "25.03750563963741"},
      {"GAMMALN(4.5)", "2.4537365708424423"},
      {"GAMMALN(0.1)", "2.252712651734206"},
      {"GAMMALN(100)", "359.1342053695754"},
      {"GAMMALN(1)", "0"},
      {"GAMMALN(0)", "#NUM!"},
      {"GAMMALN(-1.5)", "0.860047015376481"},
      {"GAMMALN.PRECISE(3.5)", "1.2009736023470743"},
      {"GAMMA(5)", "24"},
      {"GAMMA(0.5)", "1.772453850905516"},
      {"GAMMA(-1.5)", "2.363271801207355"},
      {"GAMMA(0)", "#NUM!"},
      {"BETADIST(0.3,2,3)", "0.3483"},
      {"BETADIST(2,2,3,1,3)", "0.6875"},
      {"BETADIST(0.3,0,3)", "#NUM!"},
      {"BETADIST(1.5,2,3)", "#NUM!"},
      {"BETADIST(0.999,0.5,0.5)", "0.9798649583666225"},
      {"BETADIST(0.2,50,40)", "6.139715492807362e-14"},
      {"BETA.DIST(0.3,2,3,FALSE)", "1.764"},
      {"BETA.DIST(0.3,2,3,TRUE)", "0.3483"},
      {"BETA.DIST(2,2,3,TRUE,1,3)", "0.6875"},
      {"BETAINV(0.3,2,3)", "0.27238394207510536"},
      {"BETAINV(0.9,0.5,0.5)", "0.9755282581475768"},
      {"BETAINV(0.5,2,3,1,3)", "1.771455136264779"},
      {"BETAINV(1E-6,3,4)", "0.003694265299405909"},
      {"BETAINV(0.99,40,50)", "0.5666105102264885"},
      {"BETAINV(0.3,-2,3)", "#NUM!"},
      {"BETA.INV(0.7,4,2)", "0.7819730842367754"},
      {"CHIDIST(3.5,4)", "0.47787834448872407"},
      {"CHIDIST(3.5,4.9)", "0.47787834448872407"},
      {"CHIDIST(100,3)", "1.554159431389605e-21"},
      {"CHIDIST(-1,3)", "1"},
      {"CHIDIST(3,0)", "#NUM!"},
      {"CHISQ.DIST(2,3,TRUE)", "0.4275932955291202"},
      {"CHISQ.DIST(2,3,FALSE)", "0.20755374871029736"},
      {"CHISQ.DIST(0.5,1,FALSE)", "0.4393912894677224"},
      {"CHISQ.DIST.RT(12,5)", "0.03478778050624185"},
      {"CHIINV(0.05,10)", "18.307038053275146"},
      {"CHIINV(0.999,2)", "0.002001000667167067"},
      {"CHIINV(1E-10,3)", "49.542155927523666"},
      {"CHIINV(0.5,1)", "0.4549364231195728"},
      {"CHIINV(0,3)", "#NUM!"},
      {"CHIINV(1,3)", "0"},
      {"CHISQ.INV(0.3,3)", "1.4236522430352796"},
      {"CHISQ.INV(0.01,1)", "0.00015708785790970197"},
      {"CHISQ.INV.RT(0.3,3)", "3.6648707831703176"},
      {"TDIST(1.5,10,1)", "0.08225366322272029"},
      {"TDIST(1.5,10,2)", "0.16450732644544058"},
      {"TDIST(1.5,10.7,2)", "0.16253010104420998"},
      {"TDIST(-1,10,2)", "#NUM!"},
      // (One tail: the upper tail at a negative x too.)
      {"TDIST(-1,1,1)", "0.75"},
      {"TDIST(-2.5,3,1)", "0.9561466764959672"},
      {"TDIST(-2.5,3,2)", "#NUM!"},
      {"TDIST(0,1,1)", "0.5"},
      {"TDIST(1,10,3)", "#NUM!"},
      {"TDIST(1,0,1)", "#NUM!"},
      {"TDIST(40,2,1)", "0.0003122073360923703"},
      {"T.DIST(-1.2,5,TRUE)", "0.14194552835305107"},
      {"T.DIST(1.2,5,TRUE)", "0.8580544716469489"},
      {"T.DIST(1.2,5,FALSE)", "0.17765861346493533"},
      {"T.DIST.2T(1.2,5)", "0.28389105670610215"},
      {"T.DIST.RT(1.2,5)", "0.14194552835305108"},
      {"TINV(0.05,10)", "2.2281388519862753"},
      {"TINV(0.5,1)", "1"},
      {"TINV(1E-6,3)", "130.15458955835794"},
      {"TINV(0.9,30)", "0.1267296131320736"},
      {"TINV(0,3)", "#NUM!"},
      {"TINV(1,3)", "0"},
      {"T.INV(0.3,3)", "-0.5843897274398187"},
      {"T.INV(0.975,7)", "2.3646242515927853"},
      {"T.INV.2T(0.3,3)", "1.2497781050332253"},
      {"FDIST(2,3,4)", "0.25638719752817596"},
      {"FDIST(0.5,10,20)", "0.8701603741696"},
      {"FDIST(2,3.9,4.9)", "0.25638719752817596"},
      {"FDIST(-1,3,4)", "#NUM!"},
      {"FDIST(2,0,4)", "#NUM!"},
      {"F.DIST(2,3,4,TRUE)", "0.743612802471824"},
      {"F.DIST(2,3,4,FALSE)", "0.13942740046346702"},
      {"F.DIST.RT(2,3,4)", "0.25638719752817596"},
      {"FINV(0.05,3,10)", "3.7082648190468444"},
      {"FINV(0.9,5,5)", "0.2896047324217296"},
      {"FINV(1E-7,2,30)", "28.929668469378548"},
      {"FINV(0,3,4)", "#NUM!"},
      {"FINV(1,3,4)", "0"},
      {"F.INV(0.3,3,4)", "0.5038966866244771"},
      {"F.INV.RT(0.3,3,4)", "1.721495049615952"},
      {"CONFIDENCE(0.05,2.5,50)", "0.692951912174839"},
      {"CONFIDENCE(0.05,2.5,50.9)", "0.692951912174839"},
      {"CONFIDENCE(0,2.5,50)", "#NUM!"},
      {"CONFIDENCE(0.05,0,50)", "#NUM!"},
      {"CONFIDENCE.NORM(0.1,1,10)", "0.5201483878755575"},
      {"CONFIDENCE.T(0.05,1,10)", "0.7153569059706651"},
      {"CONFIDENCE.T(0.05,1,1)", "#DIV/0!"},
      {"FISHER(0.75)", "0.9729550745276566"},
      {"FISHER(1)", "#NUM!"},
      {"FISHER(-0.3)", "-0.3095196042031117"},
      {"FISHERINV(0.973)", "0.7500196542319053"},
      {"FISHERINV(-2)", "-0.9640275800758169"},
      {"PERMUTATIONA(3,2)", "9"},
      {"PERMUTATIONA(3.7,2.9)", "9"},
      {"PERMUTATIONA(0,0)", "1"},
      {"PERMUTATIONA(-1,2)", "#NUM!"},
      {"PERMUTATIONA(3,0)", "1"},
      {"PERMUTATIONA(3,-1)", "#NUM!"},
      {"PERMUTATIONA(0,3)", "0"},
      {"STANDARDIZE(42,40,1.5)", "1.3333333333333333"},
      {"STANDARDIZE(42,40,0)", "#NUM!"},
      {"PHI(0.75)", "0.30113743215480443"},
      {"GAUSS(2)", "0.4772498680518208"},
  };
  // The ends of the inverses differ by side. CHIINV, TINV and FINV work from the tail above, so
  // probability 1 is reached at 0 and gives 0, while probability 0 has no finite answer and gives
  // #NUM!. Some arguments out of range still have a value: CHIDIST(-1,3) is 1, HYPGEOMDIST with 5
  // successes in a sample of 4 is 0, and GAMMALN(-1.5) is 0.86, the logarithm of GAMMA(-1.5) =
  // 2.363.
  ExpectStatTable(cases);
}

// The tests of lists (CHITEST, TTEST of each type, FTEST, ZTEST, PROB),
// STDEVA and its kin (texts count 0, Booleans 1 or 0), TRIMMEAN,
// PERCENTRANK, the .INC and .EXC forms, MODE.SNGL and MODE.MULT.
TEST(SheetCalcStat, TestsAndListFunctions) {
  // TRIMMEAN cuts an even number of values: 0.4 of six is 2.4, so 2 go, one at each end. Sorted,
  // C1:C6 is 1, 1, 3, 4, 5, 9, and 1, 3, 4, 5 have the mean 3.25. With 0.2 of six, 1.2, nothing is
  // cut. PERCENTRANK(A1:A6,4) lies a third of the way from 3.5 to 5, so (1 + 1/3) / 5 =
  // 0.26666..., cut and not rounded to three digits: 0.266. With five digits it is 0.26666.
  const TStatCase cases[] = {
      {"CHITEST(K1:K4,L1:L4)", "0.6996851977155364"},
      {"CHISQ.TEST(K1:K4,L1:L4)", "0.6996851977155364"},
      {"CHITEST(E1:F2,G1:H2)", "#DIV/0!"},
      {"CHITEST(K1:K4,L1:L3)", "#N/A"},
      {"TTEST(A1:A6,B1:B6,2,1)", "0.002508207893176639"},
      {"TTEST(A1:A6,B1:B6,1,1)", "0.0012541039465883196"},
      {"TTEST(A1:A6,C1:C6,2,2)", "0.2304712235592726"},
      {"TTEST(A1:A6,C1:C6,2,3)", "0.230779323100328"},
      {"TTEST(A1:A6,C1:C5,1,3)", "0.03284185854732085"},
      {"TTEST(A1:A6,C1:C5,1,1)", "#N/A"},
      {"TTEST(A1:A6,B1:B6,3,1)", "#NUM!"},
      {"T.TEST(A1:A6,C1:C6,1,2)", "0.1152356117796363"},
      {"FTEST(A1:A6,C1:C6)", "0.8230191708238349"},
      {"F.TEST(A1:A6,B1:B6)", "0.8838909200554994"},
      {"ZTEST(A1:A6,5)", "0.19515888912563012"},
      {"ZTEST(A1:A6,5,2)", "0.07652094207941004"},
      {"ZTEST(A1:A6,8)", "0.911479483183908"},
      {"Z.TEST(C1:C6,3)", "0.24772149507859526"},
      {"PROB(I1:I3,J1:J3,3,6)", "0.5"},
      {"PROB(I1:I3,J1:J3,6)", "0.3"},
      {"PROB(I1:I3,J1:J3,7)", "0"},
      {"PROB(I1:I3,B1:B3,7)", "#NUM!"},
      {"PROB(A1:A4,B1:B4,3)", "#NUM!"},
      {"STDEVA(D1:D6)", "1.6431676725154984"},
      {"STDEVPA(D1:D6)", "1.469693845669907"},
      {"VARA(D1:D6)", "2.7"},
      {"VARPA(D1:D6)", "2.16"},
      {"VARA(D1:D6,5)", "4.566666666666666"},
      {"STDEVA(1)", "#VALUE!"},
      {"STDEV(D1:D6)", "2.1213203435596424"},
      {"TRIMMEAN(C1:C6,0.4)", "3.25"},
      {"TRIMMEAN(A1:A6,0.2)", "6.166666666666667"},
      {"TRIMMEAN(A1:A6,0.35)", "6"},
      {"TRIMMEAN(A1:A6,1)", "#NUM!"},
      {"PERCENTRANK(A1:A6,4)", "0.266"},
      {"PERCENTRANK(A1:A6,4,5)", "0.26666"},
      {"PERCENTRANK(A1:A6,7)", "0.6"},
      {"PERCENTRANK(A1:A6,1)", "#N/A"},
      {"PERCENTRANK(C1:C6,1)", "0"},
      {"PERCENTRANK.INC(A1:A6,4)", "0.266"},
      {"PERCENTRANK.EXC(A1:A6,4)", "0.333"},
      {"PERCENTRANK.EXC(A1:A6,11)", "0.857"},
      {"PERCENTILE.INC(A1:A6,0.3)", "4.25"},
      {"PERCENTILE.EXC(A1:A6,0.3)", "3.65"},
      {"PERCENTILE.EXC(A1:A6,0.1)", "#NUM!"},
      {"PERCENTILE.EXC(A1:A6,0.9)", "#NUM!"},
      {"QUARTILE.INC(A1:A6,3)", "8.125"},
      {"QUARTILE.EXC(A1:A6,1)", "3.125"},
      {"QUARTILE.EXC(A1:A6,3)", "9.125"},
      {"QUARTILE.EXC(A1:A6,0)", "#NUM!"},
      {"MODE.SNGL(C1:C6)", "1"},
      {"MODE.SNGL(A1:A6)", "#N/A"},
      {"MODE.MULT(C1:C6)", "1"},
      {"SKEW.P(A1:A6)", "0.19820383693921495"},
      {"STDEV(1)", "#DIV/0!"},
      {"STDEVA(1,2)", "0.7071067811865476"},
      {"VARPA(1)", "0"},
      {"STDEVA(E20:E22)", "#VALUE!"},
      {"PROB(I1:I3,J1:J2,3)", "#N/A"},
      {"STDEVA(D1:D6,\"abc\")", "1.5491933384829668"},
      {"STDEVA(D1:D6,\"3\")", "1.5491933384829668"},
      {"STDEVA(D1:D6,TRUE)", "1.4719601443879744"},
      {"MODE.MULT(A1:C6)", "1"},
      {"SKEW(A1:A6)", "0.2714017811892093"},
      {"ZTEST(A1:A6,5,0)", "#DIV/0!"},
      {"FTEST(A1:A6,A1:A6*0)", "#DIV/0!"},
      {"TTEST(A1:A6,A1:A6,2,1)", "#DIV/0!"},
      {"PERCENTRANK(A1:A6,4,0)", "#NUM!"},
      {"TRIMMEAN(A1:A6,-0.1)", "#NUM!"},
      {"CHITEST(K1:K4,L1:L4*0)", "#DIV/0!"},
  };
  // The .EXC forms count positions over n + 1. PERCENTILE.EXC(A1:A6,0.3) is at 0.3 * 7 = 2.1, a
  // tenth of the way from 3.5 to 5, or 3.65. At 0.1 the position 0.7 lies before the first value,
  // and at 0.9 the position 6.3 lies past the sixth, so both are #NUM!. STDEVA counts a text
  // argument as 0 even when it reads as a number: "3" and "abc" give the same 1.549. One value
  // alone is #VALUE! in STDEVA but #DIV/0! in STDEV.
  ExpectStatTable(cases);
}

// The functions of two lists: places without a number in both are passed
// over; lists of other sizes are #VALUE! (PROB and a paired TTEST: #N/A);
// operators over the lists are taken cell by cell, under the later names
// too.
TEST(SheetCalcStat, PairsOfLists) {
  // A place counts only if both lists have a number there. Of A1:A6 and D1:D6 the pairs (2, 1) and
  // (7, 4) remain, so SUMXMY2 is 1 + 9 = 10, and CORREL is 1, as two points lie on a line. With
  // D1:D6*1 the text "abc" becomes an error in the array instead of being passed over, and CORREL
  // is #VALUE!. SLOPE, INTERCEPT, STEYX and FORECAST take the y list before the x list; exchanging
  // the two changes the result.
  const TStatCase cases[] = {
      {"CORREL(A1:A6,B1:B6)", "0.9942928791722335"},
      {"CORREL(A1:A6,C1:C6)", "0.7261302876257304"},
      {"CORREL(A1:A6,B1:B5)", "#VALUE!"},
      {"CORREL(A1:A6,D1:D6)", "1"},
      {"CORREL(A1:A2,A1:A2*0+1)", "#VALUE!"},
      {"PEARSON(A1:A6,C1:C6)", "0.7261302876257304"},
      {"COVAR(A1:A6,B1:B6)", "8.561111111111112"},
      {"COVAR(A1:A6,C1:C6)", "6.027777777777778"},
      {"COVARIANCE.P(A1:A6,C1:C6)", "6.027777777777778"},
      {"COVARIANCE.S(A1:A6,C1:C6)", "7.233333333333333"},
      {"RSQ(B1:B6,A1:A6)", "0.9886183295726098"},
      {"RSQ(C1:C6,A1:A6)", "0.5272651946074259"},
      {"SLOPE(B1:B6,A1:A6)", "0.9283132530120481"},
      {"SLOPE(C1:C6,A1:A6)", "0.6536144578313253"},
      {"INTERCEPT(B1:B6,A1:A6)", "-0.49126506024096384"},
      {"INTERCEPT(C1:C6,A1:A6)", "-0.19728915662650603"},
      {"STEYX(B1:B6,A1:A6)", "0.37046454068320017"},
      {"STEYX(C1:C6,A1:A6)", "2.3018621325154194"},
      {"FORECAST(9,B1:B6,A1:A6)", "7.8635542168674695"},
      {"FORECAST(9,C1:C6,A1:A6)", "5.6852409638554215"},
      {"FORECAST.LINEAR(9,B1:B6,A1:A6)", "7.8635542168674695"},
      {"SUMX2MY2(A1:A6,B1:B6)", "70.94"},
      {"SUMX2PY2(A1:A6,B1:B6)", "496.06"},
      {"SUMXMY2(A1:A6,C1:C6)", "60.5"},
      {"SUMXMY2(A1:A6,D1:D6)", "10"},
      {"CORREL(A1:A6*2,B1:B6)", "0.9942928791722335"},
      {"SLOPE(B1:B6,A1:A6^2)", "0.06854598638399213"},
      {"COVARIANCE.S(A1:A6*2,B1:B6)", "20.546666666666667"},
      {"COVARIANCE.P(A1:A6^2,B1:B6)", "110.33333333333333"},
      {"FORECAST.LINEAR(9,B1:B6*2,A1:A6)", "15.72710843373494"},
      {"CHISQ.TEST(K1:K4*2,L1:L4*2)", "0.41533502916279874"},
      {"T.TEST(A1:A6*2,C1:C6,2,2)", "0.017142098021740195"},
      {"F.TEST(A1:A6*2,C1:C6)", "0.1044497859504621"},
      {"CORREL(A1:A6,A1:A6*0)", "#VALUE!"},
      {"CORREL(I1:I3,J1:J3*0+1)", "#VALUE!"},
      {"SLOPE(A1:A6,A1:A6*0)", "0"},
      {"COVAR(A1:A6,B1:B5)", "#VALUE!"},
      {"SLOPE(A1:A6,B1:B5)", "#VALUE!"},
      {"PEARSON(A1:A6,B1:B5)", "#VALUE!"},
      {"SUMXMY2(A1:A6,B1:B5)", "#VALUE!"},
      {"FORECAST(1,A1:A6,B1:B5)", "#VALUE!"},
      {"STEYX(A1:A2,B1:B2)", "0"},
      {"RSQ(A1:A6,A1:A6*0)", "#VALUE!"},
      {"INTERCEPT(A1:A6,A1:A6*0)", "6.166666666666667"},
      {"CORREL(A1:A6,D1:D6*1)", "#VALUE!"},
      {"CORREL(A1:A6,B1:B6+0)", "0.9942928791722335"},
  };
  // A flat X list is answered differently by function, and these rows hold that apart. With
  // A1:A6*0 as X, SLOPE is 0 and INTERCEPT is the mean of y, 37 / 6 = 6.1667, while CORREL and RSQ
  // are #VALUE!. STEYX of two points is 0, though its usual divisor n - 2 would be 0 there.
  // Scaling checks itself: doubling A1:A6 leaves CORREL as it was and doubles COVARIANCE.S to
  // 20.5467.
  ExpectStatTable(cases);
}

// LINEST, LOGEST, TREND, GROWTH, MMULT, MINVERSE, MDETERM, TRANSPOSE and
// FREQUENCY: a cell takes the array's first value; INDEX picks any other,
// past the array is #REF!; SUM adds the whole array.
TEST(SheetCalcStat, RegressionsAndMatricesGiveArrays) {
  // LINEST gives the coefficients in the reverse order of the X columns, with the constant last.
  // For LINEST(C1:C6,A1:B6) the first value, -3.3529, belongs to B, the second, 3.7662, to A, and
  // the third, -1.8445, is the constant. TREND with E1:F1, that is 2 and 1, confirms it: 3.7662 *
  // 2 - 3.3529 * 1 - 1.8445 = 2.3350. TREND takes its new X values in the order of the columns,
  // not in that of the coefficients.
  const TStatCase cases[] = {
      {"MMULT(E1:F2,G1:H2)", "2"},
      {"INDEX(MMULT(E1:F2,G1:H2),2,2)", "5"},
      {"INDEX(MMULT(E1:F2,G1:H2),1,2)", "5"},
      {"MMULT(E1:F2,E4:G6)", "#VALUE!"},
      {"MINVERSE(E4:G6)", "1.4444444444444444"},
      {"INDEX(MINVERSE(E4:G6),2,3)", "0.2222222222222222"},
      {"INDEX(MINVERSE(E4:G6),3,1)", "0.3333333333333333"},
      {"MINVERSE(E1:F1)", "#VALUE!"},
      {"MINVERSE(A1:B2*0)", "#NUM!"},
      {"MDETERM(E4:G6)", "9"},
      {"MDETERM(E1:F2)", "5"},
      {"MDETERM(E1:G2)", "#VALUE!"},
      {"TRANSPOSE(E1:F2)", "2"},
      {"INDEX(TRANSPOSE(E1:F2),1,2)", "1"},
      {"FREQUENCY(C1:C6,I1:I3)", "3"},
      {"INDEX(FREQUENCY(C1:C6,I1:I3),2)", "2"},
      {"INDEX(FREQUENCY(C1:C6,I1:I3),4)", "0"},
      {"SUM(FREQUENCY(C1:C6,I1:I3))", "6"},
      {"SUM(MMULT(E1:F2,G1:H2))", "13"},
      {"ROWS(MMULT(E1:F2,G1:H2))", "2"},
      {"COLUMNS(LINEST(B1:B6,A1:A6))", "2"},
      {"ROWS(LINEST(B1:B6,A1:A6,TRUE,TRUE))", "5"},
      {"COLUMNS(TRANSPOSE(A1:A6))", "6"},
      {"ROWS(FREQUENCY(C1:C6,I1:I3))", "4"},
      {"MUNIT(3)", "1"},
      {"INDEX(MUNIT(3),2,2)", "1"},
      {"INDEX(MUNIT(3),2,3)", "0"},
      {"MUNIT(0)", "#NUM!"},
      {"MUNIT(2.7)", "1"},
      {"INDEX(MUNIT(2.7),2,2)", "1"},
      {"SUM(MUNIT(4))", "4"},
      {"MUNIT(-1)", "#NUM!"},
      {"MMULT(MUNIT(2),E1:F2)", "2"},
      {"INDEX(MMULT(E1:F2,MUNIT(2)),2,2)", "3"},
      {"LINEST(B1:B6,A1:A6)", "0.9283132530120481"},
      {"INDEX(LINEST(B1:B6,A1:A6),1,2)", "-0.49126506024096384"},
      {"INDEX(LINEST(B1:B6,A1:A6,TRUE,TRUE),2,1)", "0.04980273905655392"},
      {"INDEX(LINEST(B1:B6,A1:A6,TRUE,TRUE),2,2)", "0.3423372323141879"},
      {"INDEX(LINEST(B1:B6,A1:A6,TRUE,TRUE),3,1)", "0.9886183295726098"},
      {"INDEX(LINEST(B1:B6,A1:A6,TRUE,TRUE),3,2)", "0.37046454068320017"},
      {"INDEX(LINEST(B1:B6,A1:A6,TRUE,TRUE),4,1)", "347.44226197007936"},
      {"INDEX(LINEST(B1:B6,A1:A6,TRUE,TRUE),4,2)", "4"},
      {"INDEX(LINEST(B1:B6,A1:A6,TRUE,TRUE),5,1)", "47.68435742971887"},
      {"INDEX(LINEST(B1:B6,A1:A6,TRUE,TRUE),5,2)", "0.5489759036144578"},
      {"LINEST(B1:B7,A1:A7)", "#VALUE!"},
      {"TREND(B1:B7,A1:A7,9)", "#VALUE!"},
      {"LINEST(B1:B6,A1:A6,\"x\")", "#VALUE!"},
      {"LINEST(B1:B6,A1:A6,FALSE)", "0.8641975308641975"},
      {"INDEX(LINEST(B1:B6,A1:A6,FALSE,TRUE),3,1)", "0.9960876696543489"},
      {"INDEX(LINEST(B1:B6,A1:A6,FALSE,TRUE),2,1)", "0.024221274748785594"},
      {"LINEST(B1:B6)", "1.64"},
      {"LOGEST(B1:B6,A1:A6)", "1.2388878689503842"},
      {"INDEX(LOGEST(B1:B6,A1:A6),1,2)", "1.1460263452751496"},
      {"INDEX(LOGEST(B1:B6,A1:A6,TRUE,TRUE),3,1)", "0.8880208745423359"},
      {"TREND(B1:B6,A1:A6,9)", "7.8635542168674695"},
      {"TREND(B1:B6,A1:A6)", "1.3653614457831325"},
      {"INDEX(TREND(B1:B6,A1:A6),3)", "4.150301204819277"},
      {"TREND(B1:B6,A1:A6,9,FALSE)", "7.777777777777778"},
      {"GROWTH(B1:B6,A1:A6,9)", "7.879208720377456"},
      {"INDEX(GROWTH(B1:B6,A1:A6),6)", "12.093349546329655"},
      {"INDEX(MODE.MULT(A1:C6),2)", "5"},
      {"LINEST(C1:C6,A1:B6)", "-3.3529024470536597"},
      {"INDEX(LINEST(C1:C6,A1:B6),1,2)", "3.7661582354877647"},
      {"INDEX(LINEST(C1:C6,A1:B6),1,3)", "-1.8444529792603972"},
      {"INDEX(LINEST(C1:C6,A1:B6,TRUE,TRUE),2,2)", "2.81979258596677"},
      {"INDEX(LINEST(C1:C6,A1:B6,TRUE,TRUE),3,1)", "0.6649208594120006"},
      {"INDEX(LINEST(C1:C6,A1:B6,TRUE,TRUE),4,1)", "2.9765543965756525"},
      {"INDEX(LINEST(C1:C6,A1:B6,TRUE,TRUE),4,3)", "#N/A"},
      {"INDEX(LINEST(B1:B6,A1:A6,TRUE,TRUE),5,3)", "#REF!"},
      {"TREND(C1:C6,A1:B6,E1:F1)", "2.3349610446614726"},
      {"LINEST(A1:A6,I1:I3)", "#REF!"},
      {"MINVERSE(E1:F2)+1", "1.6"},
      {"ABS(MMULT(E1:F2,G1:H2))", "2"},
      {"ROWS(MMULT(E1:F2,E4:F6))", "#VALUE!"},
      {"INDEX(LINEST(B1:B6,A1:A6,FALSE,TRUE),2,2)", "#N/A"},
      {"INDEX(LINEST(B1:B6,A1:A6,FALSE,TRUE),4,2)", "5"},
      {"MDETERM(A1:B2*0)", "0"},
      {"TRANSPOSE(D1:D6)", "1"},
      {"INDEX(TRANSPOSE(D1:D6),1,5)", "0"},
      {"MMULT(E1:F2,D1:E2)", "2"},
  };
  // INDEX tells two kinds of absence apart. Within the five rows of statistics, a place with
  // nothing to show is #N/A, as at row 4, column 3 of a three-column result; a column beyond the
  // array is #REF!. Without the constant the residual degrees of freedom rise from 4 to 5. A
  // singular matrix is an error for MINVERSE but simply 0 for MDETERM. In MMULT(E1:F2,D1:E2) the
  // text in D2 counts as 0: 2 * 1 + 1 * 0 = 2.
  ExpectStatTable(cases);
}

// Arguments far out (large degrees of freedom and counts, tails of 1e-300,
// shapes near 0), texts and Booleans as arguments, and the edges of the
// lists and arrays: too few values, flat lines, bins out of order.
TEST(SheetCalcStat, FarArgumentsAndEdges) {
  // FREQUENCY answers in the order of the sorted bins and not in that of the cells. E1:E2 holds 2
  // and then 1, and for A1:A6 the results are 0 values up to 1, 1 value up to 2, and 5 above.
  // CONFIDENCE.T(0.05,1,2.7) cuts the size to 2, so it uses one degree of freedom: 12.706 /
  // sqrt(2) = 8.985. TRIMMEAN(A1:A6,0.99) may cut 5.94 values, which becomes 4, and leaves the
  // mean of 5 and 7.
  const TStatCase cases[] = {
      {"CHIINV(0.05,1000)", "1074.679448803441"},
      {"CHIINV(0.5,1E5)", "99999.33333412347"},
      {"TINV(0.05,1000000)", "1.959966356814108"},
      {"TINV(0.05,10.7)", "2.208537614849556"},
      {"TINV(1E-12,1)", "636619772367.5813"},
      {"T.INV(1E-10,2)", "-70710.67810804815"},
      {"FINV(0.01,100,200)", "1.4810559192611927"},
      {"FINV(0.05,10.7,20.3)", "2.347877566998312"},
      {"F.INV(0.05,10.7,20.3)", "0.3733460774371187"},
      {"BETAINV(0.9,0.1,100)", "0.002669992025364133"},
      {"BETAINV(0.6,0.01,5)", "8.192553154097936e-24"},
      {"BETAINV(0.99,0.05,50)", "0.021721047069012043"},
      {"BETAINV(0.1,100,0.1)", "0.9973300079746359"},
      {"BETAINV(0.7,0.5,2000)", "0.00026854604768175474"},
      {"BETAINV(0.999999,2,3)", "0.993690426329855"},
      {"BETAINV(0.5,0.001,0.001)", "0.5"},
      {"BETAINV(0.5,1000,2000)", "0.3332962917247533"},
      {"BETAINV(0.01,0.1,0.1)", "8.869280655550213e-18"},
      {"BETADIST(0.01,0.1,0.1)", "0.3203082503756263"},
      {"BETADIST(0.5,1000,1000)", "0.5"},
      {"GAMMAINV(0.5,1000,1)", "999.6666864269652"},
      {"GAMMAINV(0.01,0.01,1)", "5.660738147061881e-201"},
      {"GAMMADIST(1E-5,0.01,1,TRUE)", "0.8963367982671973"},
      {"GAMMADIST(1000,1000,1,TRUE)", "0.5042052441802155"},
      {"BINOMDIST(5000,10000,0.5,TRUE)", "0.5039893230696911"},
      {"BINOMDIST(5000,10000,0.5,FALSE)", "0.007978646139382154"},
      {"BINOMDIST(100,10000,0.02,FALSE)", "1.1361951404640954e-15"},
      {"POISSON(1000,1000,TRUE)", "0.508409367168506"},
      {"POISSON(1000,1000,FALSE)", "0.012614611348721499"},
      {"POISSON(5,1E-3,FALSE)", "8.325004165278124e-18"},
      {"NORMSINV(1E-300)", "-37.0470962993612"},
      {"NORMSINV(0.9)", "1.2815515655446004"},
      {"NORMSDIST(-37)", "5.725571222524577e-300"},
      {"TDIST(1E5,3,1)", "1.1026577904466273e-15"},
      {"TDIST(0.001,1E6,2)", "0.9992021157716491"},
      {"CHIDIST(1E-8,1)", "0.9999202115440526"},
      {"CHIDIST(1500,1000)", "1.0454640385979658e-22"},
      {"FDIST(1E-6,5,5)", "0.9999999999999946"},
      {"FDIST(100,1,1)", "0.06345103486110713"},
      {"HYPGEOMDIST(500,1000,5000,10000)", "0.026589429961294035"},
      {"NEGBINOMDIST(100,200,0.6)", "0.0019013790284657037"},
      {"CRITBINOM(1000,0.3,0.001)", "256"},
      {"CRITBINOM(1000,0.3,0.999)", "345"},
      {"GAMMALN(1E-10)", "23.025850929882736"},
      {"GAMMALN(1.5)", "-0.12078223763524522"},
      {"GAMMALN(1E10)", "220258509288.81058"},
      {"GAMMA(170.5)", "5.56209241456e+305"},
      {"GAMMA(-0.5)", "-3.544907701811032"},
      {"NORMSDIST(\"1\")", "0.8413447460685429"},
      {"NORMSDIST(TRUE)", "0.8413447460685429"},
      {"NORMSDIST(\"abc\")", "#VALUE!"},
      {"NORMSDIST(A1:A6)", "#VALUE!"},
      {"NORMSDIST(D2)", "#VALUE!"},
      {"BINOMDIST(3,10,0.3,\"TRUE\")", "0.6496107184"},
      {"BINOMDIST(3,10,0.3,2)", "0.6496107184"},
      {"TDIST(1.5,10,1.9)", "#NUM!"},
      {"CHIDIST(3.5,\"4\")", "0.47787834448872407"},
      {"LOGEST(B1:B6-2,A1:A6)", "#NUM!"},
      {"LINEST(B1:F1,B2:F2)", "#VALUE!"},
      {"LINEST(A1:A6,D1:D6)", "#VALUE!"},
      {"LINEST(D1:D6,A1:A6)", "#VALUE!"},
      {"TREND(B1:B6,A1:A6,E1:G1)", "1.3653614457831325"},
      {"INDEX(TREND(B1:B6,A1:A6,E1:G1),1,3)", "0.43704819277108437"},
      {"GROWTH(B1:B6,A1:A6,9,FALSE)", "8.068971294059033"},
      {"INDEX(LOGEST(B1:B6,A1:A6,FALSE,TRUE),2,1)", "0.015531455560445377"},
      {"LINEST(A1:A1,B1:B1)", "#NUM!"},
      {"LINEST(A1:A2,B1:B2,TRUE,TRUE)", "0.8823529411764706"},
      {"INDEX(LINEST(A1:A2,B1:B2,TRUE,TRUE),4,1)", "#NUM!"},
      {"TREND(A1:A6)", "1.7380952380952381"},
      {"FREQUENCY(A1:A6,E1:E2)", "0"},
      {"INDEX(FREQUENCY(A1:A6,E1:E2),2)", "1"},
      {"INDEX(FREQUENCY(A1:A6,E1:E2),3)", "5"},
      {"FREQUENCY(A1:A6,K10)", "6"},
      {"MMULT(A1:A6,TRANSPOSE(A1:A6))", "4"},
      {"INDEX(MMULT(TRANSPOSE(A1:A6),A1:A6),1,1)", "283.5"},
      {"MDETERM(E1:E1)", "2"},
      {"MINVERSE(E1)", "0.5"},
      {"MODE.MULT(A1:A6)", "#N/A"},
      {"PERCENTRANK(A1:A6,11)", "1"},
      {"PERCENTRANK(A1:A6,2)", "0"},
      {"PERCENTRANK.EXC(A1:A6,2)", "0.142"},
      {"PERCENTRANK.EXC(A1:A6,4,1)", "0.3"},
      {"QUARTILE.INC(A1:A6,4.5)", "11"},
      {"TRIMMEAN(A1:A6,0.99)", "6"},
      {"ZTEST(E1,1)", "#DIV/0!"},
      {"CONFIDENCE.T(0.05,1,2.7)", "8.98464353209376"},
      {"STDEVPA(E20:E22)", "#VALUE!"},
      {"VARPA(D2)", "0"},
      {"STEYX(A1:A1,B1:B1)", "#VALUE!"},
      {"FORECAST(1,A1:A6,A1:A6*0)", "6.166666666666667"},
      {"COVARIANCE.S(A1,B1)", "#VALUE!"},
      {"SUMX2MY2(A1:A6,D1:D6)", "36"},
      {"CORREL(A1:B3,B1:C3)", "0.5891619038966465"},
  };
  // A text given as an argument is converted if it reads as a number: NORMSDIST("1") equals
  // NORMSDIST(TRUE), both taken at 1, while "abc" is #VALUE!, whether written in the formula or
  // read from D2. VARPA(D2) differs, since that function counts the text as 0.
  // LOGEST(B1:B6-2,A1:A6) is #NUM! because B1-2 is -0.8, which has no logarithm. TREND follows the
  // shape of its new X values: the row E1:G1 gives a row of three.
  ExpectStatTable(cases);
}

// Arguments drawn at random over each distribution's range (the first
// three rounds of 800 cases drawn, all of which agree to 1e-12).
TEST(SheetCalcStat, DistributionsAtRandomArguments) {
  // The arguments are fixed numbers here and not drawn when the test runs, so a failure can be
  // repeated. The last rows keep a difference between names: with a negative mean of the
  // logarithm, LOGNORMDIST(2,-0.5,1) is #NUM!, while LOGNORM.DIST(2,-0.5,1,TRUE) gives 0.8836 and
  // LOGINV(0.3,-0.5,1) gives 0.3590. Joining the old and the later name in one routine must keep
  // that check for the old one alone.
  const TStatCase cases[] = {
      {"NORMINV(0.324185,-3.4915,6.5443)", "-6.475882617344467"},
      {"LOGINV(0.073291,0.1435,1.1605)", "0.21412174374851523"},
      {"GAMMADIST(3.4799,20.3221,0.2837,TRUE)", "0.021552077994460975"},
      {"GAMMAINV(0.433778,14.0176,0.5445)", "7.121657550386327"},
      {"BETADIST(0.4245,66.1568,9.948)", "2.1851244457713952e-16"},
      {"BETAINV(0.223792,188.2486,284.3153)", "0.3811894835917573"},
      {"CHIDIST(57.7103,102)", "0.9998770932877739"},
      {"CHIINV(0.05049,114)", "139.83892584466997"},
      {"TDIST(1.3975,2575.5469,2)", "0.16238363052764038"},
      {"TINV(0.419301,2703.8887)", "0.8077579336314377"},
      {"FDIST(11.4183,287,93)", "2.6904331267896814e-30"},
      {"FINV(0.10385,293,97)", "1.2431938697264808"},
      {"BINOMDIST(199,1526,0.5476,TRUE)", "9.004029974199364e-255"},
      {"CRITBINOM(1526,0.5642,0.618772)", "867"},
      {"POISSON(254,204.1232,FALSE)", "8.799686586070654e-05"},
      {"NEGBINOMDIST(99,41,0.4663)", "3.303987087314012e-06"},
      {"HYPGEOMDIST(306,741,929,1901)", "3.20484713238769e-08"},
      {"WEIBULL(2.4843,0.9809,3.9212,TRUE)", "0.47223445613269666"},
      {"GAMMALN(172.3275)", "713.3998897867478"},
      {"LOGNORMDIST(10.5087,1.5005,2.2154)", "0.6496763478901819"},
      {"NORMINV(0.288362,4.8017,1.2689)", "4.093430087671832"},
      {"LOGINV(0.418287,1.0286,0.5408)", "2.5018864368752687"},
      {"GAMMADIST(29.3378,1.6163,3.3743,TRUE)", "0.9992423315562938"},
      {"GAMMAINV(0.764042,114.6265,4.3898)", "536.2381138019889"},
      {"BETADIST(0.3137,55.6389,47.5699)", "1.1562324976342437e-06"},
      {"BETAINV(0.579735,136.8888,251.9983)", "0.3566329531889706"},
      {"CHIDIST(94.4681,122)", "0.9694203382758797"},
      {"CHIINV(0.696648,34)", "29.313900834138614"},
      {"TDIST(1.8201,2104.7746,2)", "0.06888574646731592"},
      {"TINV(0.285026,1929.5714)", "1.0693938346739837"},
      {"FDIST(13.3731,12,237)", "6.17394137418572e-21"},
      {"FINV(0.355753,60,253)", "1.0685479872963366"},
      {"BINOMDIST(55,242,0.7677,TRUE)", "1.958395980034334e-70"},
      {"CRITBINOM(242,0.7379,0.398102)", "177"},
      {"POISSON(254,24.1836,FALSE)", "6.207298216927032e-162"},
      {"NEGBINOMDIST(51,71,0.2823)", "1.9619671862621314e-12"},
      {"HYPGEOMDIST(217,282,221,290)", "0.07428556841072792"},
      {"WEIBULL(7.064,4.9337,3.4453,FALSE)", "2.3868262278522758e-14"},
      {"GAMMALN(287.3194)", "1337.1681435315643"},
      {"LOGNORMDIST(3.0269,-1.2951,0.7727)", "#NUM!"},
      {"NORMINV(0.233869,-0.1504,5.9323)", "-4.458225004512296"},
      {"LOGINV(0.263221,-1.9836,1.3149)", "0.05981379140631129"},
      {"GAMMADIST(22.1552,22.6753,4.7702,TRUE)", "1.7041938669305358e-09"},
      {"GAMMAINV(0.690113,103.1225,3.1262)", "337.3194895587207"},
      {"BETADIST(0.6762,4.3667,71.9677)", "1"},
      {"BETAINV(0.77941,262.3602,239.372)", "0.5400990585667581"},
      {"CHIDIST(39.2379,103)", "0.9999999983957255"},
      {"CHIINV(0.394332,247)", "252.3298724934427"},
      {"TDIST(19.0287,187.6812,1)", "5.6476381377953325e-46"},
      {"TINV(0.983698,2203.6937)", "0.020435267922163384"},
      {"FDIST(2.1986,27,53)", "0.0071352673927620285"},
      {"FINV(0.001233,78,275)", "1.68209413693767"},
      {"BINOMDIST(186,416,0.6135,TRUE)", "4.916328074963812e-12"},
      {"CRITBINOM(416,0.8736,0.613841)", "365"},
      {"POISSON(76,190.3265,FALSE)", "2.035962749413132e-21"},
      {"NEGBINOMDIST(77,47,0.4747)", "0.002786327606740541"},
      {"HYPGEOMDIST(111,125,218,246)", "0.15807682499901185"},
      {"WEIBULL(4.804,1.6281,0.8062,FALSE)", "7.113401301141245e-08"},
      {"GAMMALN(222.1056)", "976.1826638764954"},
      {"LOGNORMDIST(9.5777,0.7682,1.5974)", "0.8247294965178746"},
      {"LOGNORM.DIST(2,-0.5,1,TRUE)", "0.8835941317380016"},
      {"LOGNORM.DIST(2,-0.5,1,FALSE)", "0.09789245400630215"},
      {"LOGNORMDIST(2,-0.5,1)", "#NUM!"},
      {"LOGINV(0.3,-0.5,1)", "0.3590116238132841"},
  };
  // The tolerance is relative, so small tails need a method that calculates them directly.
  // BINOMDIST(199,1526,0.5476,TRUE) is 9e-255 and FDIST(11.4183,287,93) is 2.7e-30; got as 1 minus
  // the other side, both would come out as 0 or as rounding noise near 1e-16.
  ExpectStatTable(cases);
}

// Regressions and lists over values far from 0 (1000001...: fitted from
// their means, the sums of squares keep their digits), two X at once, and
// the arrays of functions in SUM, AVERAGE, MAX, COUNT, MEDIAN, LARGE and
// SUMPRODUCT.
TEST(SheetCalcStat, FarFromZeroAndArraysInOtherFunctions) {
  // The squares of column M add to about 6e12, where neighbouring Doubles are about 0.001 apart,
  // but the sum of squares about the mean is only 17.5. Taken as the difference of two large sums,
  // it would keep few digits and miss the 1e-12 allowed. The result can be followed by hand: the
  // means are 1000003.5 and 5.2333, so INTERCEPT is 5.2333 - 1.64 * 1000003.5 = -1640000.5067, and
  // the slope 1.64 is that of LINEST(B1:B6), whose X values are 1 to 6.
  const TStatCase cases[] = {
      {"SLOPE(B1:B6,M1:M6)", "1.64"},
      {"INTERCEPT(B1:B6,M1:M6)", "-1640000.5066666666"},
      {"CORREL(B1:B6,M1:M6)", "0.9878459739651715"},
      {"RSQ(B1:B6,M1:M6)", "0.9758396682791983"},
      {"STEYX(B1:B6,M1:M6)", "0.5397530299436338"},
      {"FORECAST(1000007,B1:B6,M1:M6)", "10.973333333333358"},
      {"COVAR(B1:B6,M1:M6)", "4.783333333333333"},
      {"INDEX(LINEST(B1:B6,M1:M6,TRUE,TRUE),2,1)", "0.12902565267271096"},
      {"INDEX(LINEST(B1:B6,M1:M6,TRUE,TRUE),2,2)", "129026.10426268348"},
      {"INDEX(LINEST(B1:B6,M1:M6,TRUE,TRUE),4,1)", "161.56064073226545"},
      {"LINEST(B1:B6,M1:N6)", "0.019644441953233747"},
      {"INDEX(LINEST(B1:B6,M1:N6),1,2)", "1.1971581513971021"},
      {"INDEX(LINEST(B1:B6,M1:N6),1,3)", "-1197158.0363171808"},
      {"INDEX(LINEST(B1:B6,M1:N6,TRUE,TRUE),2,1)", "0.01947835212852911"},
      {"INDEX(LINEST(B1:B6,M1:N6,TRUE,TRUE),2,2)", "0.45758435562152666"},
      {"INDEX(LINEST(B1:B6,M1:N6,TRUE,TRUE),2,3)", "457585.07399746496"},
      {"INDEX(LINEST(B1:B6,M1:N6,TRUE,TRUE),3,1)", "0.9819570045225481"},
      {"INDEX(LINEST(B1:B6,M1:N6,TRUE,TRUE),3,2)", "0.5386012177222781"},
      {"INDEX(LINEST(B1:B6,M1:N6,TRUE,TRUE),4,1)", "81.63475452978594"},
      {"INDEX(LINEST(B1:B6,M1:N6,TRUE,TRUE),5,1)", "47.36305951813757"},
      {"INDEX(LINEST(B1:B6,M1:N6,TRUE,TRUE),5,2)", "0.8702738151957624"},
      {"INDEX(LINEST(B1:B6,M1:N6,FALSE,TRUE),1,1)", "0.06854589679663871"},
      {"INDEX(LINEST(B1:B6,M1:N6,FALSE,TRUE),3,1)", "0.9865643407469004"},
      {"INDEX(LINEST(B1:B6,M1:N6,FALSE,TRUE),2,2)", "5.32955417969232e-07"},
      {"TREND(B1:B6,M1:M6,1000008)", "12.613333333333344"},
      {"INDEX(TREND(B1:B6,M1:N6,M1:N6),6)", "9.67500630587712"},
      {"INDEX(LOGEST(B1:B6,M1:N6),1,2)", "1.9502573564185306"},
      {"INDEX(LOGEST(B1:B6,M1:N6,TRUE,TRUE),3,1)", "0.9602828563004894"},
      {"INDEX(LINEST(A1:F1,A2:F2,TRUE,TRUE),1,1)", "#VALUE!"},
      {"MDETERM(M1:N2)", "8250004.25"},
      {"INDEX(MINVERSE(M1:N2),1,1)", "1.4848477199269322e-06"},
      {"VARA(M1:M6)", "3.5"},
      {"STDEVA(M1:N6)", "522210.1210169086"},
      {"TRIMMEAN(M1:N6,0.3)", "500029.45"},
      {"PERCENTRANK(M1:M6,1000003.5)", "0.5"},
      {"AVERAGE(MMULT(E1:F2,G1:H2))", "3.25"},
      {"MAX(TRANSPOSE(E4:G6))", "7"},
      {"COUNT(FREQUENCY(C1:C6,I1:I3))", "4"},
      {"MEDIAN(MINVERSE(E4:G6))", "0.2222222222222222"},
      {"SUMPRODUCT(MMULT(E1:F2,G1:H2))", "13"},
      {"SUMPRODUCT(MMULT(E1:F2,G1:H2),E1:F2)", "25"},
      {"LARGE(MMULT(E1:F2,G1:H2),2)", "5"},
      {"SLOPE(B1:B6,A1:A6)*2+INDEX(LINEST(B1:B6,A1:A6),1)", "2.7849397590361447"},
  };
  // The rows with MMULT in other functions fail if just the first value of the array is passed on.
  // The product {2, 5; 1, 5} has the mean 3.25, and LARGE at 2 is 5 because 5 stands in it twice.
  // SUMPRODUCT with E1:F2 is 4 + 5 + 1 + 15 = 25. The last row mixes single values with an array
  // element: twice the slope plus the slope, 3 * 0.9283 = 2.7849.
  ExpectStatTable(cases);
}

// The functions Gnumeric gives arrays (the tests, the percentiles and
// ranks, LARGE, SMALL, INDEX, the regressions and matrices) take a range
// under an operator cell by cell; the others (STDEVA, MODE.SNGL, GEOMEAN,
// AVEDEV) take its cell in the formula's row, here none (#VALUE!).  An
// error in the array is the result (in the regressions #VALUE!).
TEST(SheetCalcStat, RangesUnderOperatorsAreArrays) {
  // Here the order of the rows carries meaning. STDEVA(A1:A6*2) stands at index 12, so its formula
  // is in P13, a row that A1:A6 does not reach, and it is #VALUE!. Among the first six rows of the
  // table it would meet a cell of the range and the expected value would no longer hold.
  // MODE.SNGL, GEOMEAN and AVEDEV depend on their places in the same way, so put new cases at the
  // end or keep these below the sixth.
  const TStatCase cases[] = {
      {"ZTEST(A1:A6*2,5)", "0.003468601737816519"},
      {"TRIMMEAN(A1:A6*2,0.2)", "12.333333333333334"},
      {"PERCENTRANK(A1:A6*2,8)", "0.266"},
      {"MODE.MULT(C1:C6*2)", "#N/A"},
      {"FREQUENCY(C1:C6*2,I1:I3)", "2"},
      {"PROB(I1:I3*1,J1:J3,3,6)", "0.5"},
      {"TRANSPOSE(E1:F2*2)", "4"},
      {"MDETERM(E1:F2*2)", "20"},
      {"LINEST(B1:B6*2,A1:A6)", "1.8566265060240963"},
      {"MMULT(E1:F2*2,G1:H2)", "4"},
      {"QUARTILE.EXC(A1:A6*2,1)", "6.25"},
      {"PERCENTILE.INC(A1:A6*2,0.5)", "12"},
      {"STDEVA(A1:A6*2)", "#VALUE!"},
      {"MINVERSE(E1:F2*2)", "0.3"},
      {"TREND(B1:B6*2,A1:A6,9)", "15.727108433734939"},
      {"MODE.SNGL(C1:C6*2)", "#VALUE!"},
      {"Z.TEST(A1:A6*2,5)", "0.003468601737816519"},
      {"INDEX(MMULT(E1:F2,G1:H2)*2,1,2)", "10"},
      {"MMULT(E1:F2,G1:H2)*2", "4"},
      {"CORREL(MMULT(E1:F2,G1:H2),E1:F2)", "0.37998029782867415"},
      {"PERCENTILE(A1:A6*2,0.5)", "12"},
      {"CORREL(A1:A6,1/(C1:C6-1))", "#DIV/0!"},
      {"TRIMMEAN(1/(C1:C6-1),0.2)", "#DIV/0!"},
      {"LARGE(1/(C1:C6-1),1)", "#DIV/0!"},
      {"FREQUENCY(1/(C1:C6-1),I1:I3)", "#DIV/0!"},
      {"MMULT(1/(E1:F2-1),G1:H2)", "#DIV/0!"},
      {"LINEST(1/(C1:C6-1),A1:A6)", "#VALUE!"},
      {"PROB(I1:I3,J1:J3/0,3)", "#DIV/0!"},
      {"SUMX2MY2(A1:A6,1/(C1:C6-1))", "#DIV/0!"},
      {"ZTEST(1/(C1:C6-1),1)", "#DIV/0!"},
      {"INDEX(1/(C1:C6-1),2)", "#DIV/0!"},
      {"INDEX(1/(C1:C6-1),1)", "0.5"},
      {"TRANSPOSE(1/(C1:C6-1))", "0.5"},
      {"QUARTILE(A1:A6*2,1)", "7.75"},
      {"LARGE(A1:A6*2,2)", "17"},
      {"SMALL(A1:A6*2,2)", "7"},
      {"RANK(4,A1:A6*2)", "6"},
      {"PERCENTILE.EXC(A1:A6*2,0.5)", "12"},
      {"QUARTILE.INC(A1:A6*2,1)", "7.75"},
      {"PERCENTRANK.INC(A1:A6*2,8)", "0.266"},
      {"PERCENTRANK.EXC(A1:A6*2,8)", "0.333"},
      {"INDEX(A1:A6*2,3)", "10"},
      {"INDEX(E1:F2*2,2,2)", "6"},
      {"GEOMEAN(A1:A6*2)", "#VALUE!"},
      {"AVEDEV(A1:A6*2)", "#VALUE!"},
      {"TRIMMEAN(D1:D6*1,0.2)", "#VALUE!"},
      {"TRIMMEAN(D1:D6,0.2)", "2.5"},
      {"ZTEST(D1:D6,0)", "0.04779035227281471"},
  };
  // C1:C6-1 is 2, 0, 3, 0, 4, 8, so its reciprocal has errors in places 2 and 4 only. Functions
  // that read the whole array, such as LARGE and ZTEST, give the error, while INDEX at 1 and the
  // first cell of TRANSPOSE give 0.5, because an error elsewhere does not spoil the value picked.
  // TRIMMEAN(D1:D6,0.2) passes over the text and gives (1 + 4) / 2 = 2.5; with D1:D6*1 the text
  // becomes an error first.
  ExpectStatTable(cases);
}

// The inverses at probabilities from 1e-12 to 0.999999 with shapes from
// 0.01 to thousands (the first of four draws at each probability; of the
// 308 drawn, those Gnumeric gets otherwise are left out: T.INV and TINV
// of broken degrees of freedom under 3, where Gnumeric is off by up to
// 3e-7, and probabilities of 0.999999, which Gnumeric reads in longer
// numbers than a Double).
TEST(SheetCalcStat, InversesAtTheTails) {
  // The names differ in the side their probability is counted from. CHIINV and FINV take the tail
  // above and CHISQ.INV and F.INV the one below, so at 1E-12 CHIINV(…,2515) is 3046.7, above its
  // degrees of freedom, and CHISQ.INV(…,763) is 519.6, below them. TINV splits its probability
  // over both tails and is positive; T.INV takes the lower tail and is negative here. Mixing up
  // the sides would still look right near 0.5, but not in these rows.
  const TStatCase cases[] = {
      {"BETAINV(1E-12,6.038,387.905)", "7.967242655523522e-05"},
      {"GAMMAINV(1E-12,6.038,1.4797)", "0.04602897439842994"},
      {"CHIINV(1E-12,2515)", "3046.6791799392413"},
      {"CHISQ.INV(1E-12,763)", "519.6259021059168"},
      {"TINV(1E-12,90761.4704)", "7.131525231566485"},
      {"T.INV(1E-12,60.7573)", "-8.791558968483562"},
      {"FINV(1E-12,670,757)", "1.6954966850230337"},
      {"F.INV(1E-12,631,666)", "0.5724375887929759"},
      {"NORMINV(1E-12,-3.4251,0.1435)", "-4.434548428930713"},
      {"LOGINV(1E-12,0.2838,0.2727)", "0.19504914253669955"},
      {"CRITBINOM(1559,0.8788,1E-12)", "1274"},
      {"BETAINV(1E-6,263.17,0.4889)", "0.9556909579409617"},
      {"GAMMAINV(1E-6,263.17,1.919)", "370.5987789725318"},
      {"CHIINV(1E-6,1274)", "1528.4955432591673"},
      {"CHISQ.INV(1E-6,936)", "744.532673921087"},
      {"TINV(1E-6,189881.6859)", "4.891799026822316"},
      {"T.INV(1E-6,56.7313)", "-5.29573767933555"},
      {"FINV(1E-6,904,495)", "1.4691804790630765"},
      {"F.INV(1E-6,619,81)", "0.48693039351175194"},
      {"NORMINV(1E-6,-0.7854,0.4011)", "-2.691998490268865"},
      {"LOGINV(1E-6,-4.613,2.8918)", "1.063673334888688e-08"},
      {"CRITBINOM(1954,0.7393,1E-6)", "1351"},
      {"BETAINV(0.001,468.1411,8.0195)", "0.9591794028055123"},
      {"GAMMAINV(0.001,468.1411,0.8419)", "340.2268843371966"},
      {"CHIINV(0.001,47)", "82.72042251912403"},
      {"CHISQ.INV(0.001,1508)", "1343.9729144692644"},
      {"T.INV(0.001,36.2249)", "-3.3310155472269223"},
      {"FINV(0.001,914,248)", "1.3843786144692432"},
      {"F.INV(0.001,335,415)", "0.723158691865528"},
      {"NORMINV(0.001,1.659,0.6757)", "-0.4290699692775915"},
      {"LOGINV(0.001,-0.691,2.4374)", "0.0002683731425057345"},
      {"CRITBINOM(1641,0.8795,0.001)", "1401"},
      {"BETAINV(0.3,0.8675,9.0999)", "0.029595438237094616"},
      {"GAMMAINV(0.3,0.8675,1.6572)", "0.44981399605163763"},
      {"CHIINV(0.3,1313)", "1339.381717222656"},
      {"CHISQ.INV(0.3,1073)", "1048.2323651739698"},
      {"TINV(0.3,2.82)", "1.2659660380404767"},
      {"T.INV(0.3,36.1792)", "-0.5290528305306174"},
      {"FINV(0.3,500,942)", "1.0411662275579858"},
      {"F.INV(0.3,30,224)", "0.845758027213737"},
      {"NORMINV(0.3,3.0914,0.2858)", "2.941526333468042"},
      {"LOGINV(0.3,2.9986,0.6014)", "14.632213929726854"},
      {"CRITBINOM(2745,0.6862,0.3)", "1871"},
      {"BETAINV(0.7,0.5428,0.5343)", "0.7874194236557571"},
      {"GAMMAINV(0.7,0.5428,0.7747)", "0.4619541473297089"},
      {"CHIINV(0.7,2572)", "2533.9112661116287"},
      {"CHISQ.INV(0.7,1424)", "1451.4948708810728"},
      {"TINV(0.7,2.8054)", "0.4270166992364991"},
      {"FINV(0.7,911,246)", "0.9501974708381138"},
      {"F.INV(0.7,136,745)", "1.0668538313308042"},
      {"NORMINV(0.7,-4.1186,1.2249)", "-3.476261811983921"},
      {"LOGINV(0.7,-0.652,2.8295)", "2.2974303304250068"},
      {"CRITBINOM(4451,0.7894,0.7)", "3528"},
      {"BETAINV(0.999,0.8892,9.5021)", "0.5030787627469102"},
      {"GAMMAINV(0.999,0.8892,0.7265)", "4.801574546907213"},
      {"CHIINV(0.999,1664)", "1491.411677477583"},
      {"CHISQ.INV(0.999,2333)", "2549.799806452802"},
      {"TINV(0.999,10.4529)", "0.0012836047995681671"},
      {"T.INV(0.999,761763.53)", "3.090243005229325"},
      {"FINV(0.999,24,118)", "0.31862425632367075"},
      {"F.INV(0.999,631,111)", "1.6189906814105943"},
      {"NORMINV(0.999,2.3879,0.8442)", "4.996674112866868"},
      {"LOGINV(0.999,-0.9844,0.2463)", "0.799894221652452"},
      {"CRITBINOM(1602,0.6477,0.999)", "1096"},
      {"CHIINV(0.999999,1126)", "914.6407046693131"},
      {"CHISQ.INV(0.999999,1113)", "1351.8329876789267"},
      {"FINV(0.999999,515,669)", "0.6708451272517216"},
      {"F.INV(0.999999,938,201)", "1.7485994757312893"},
      {"NORMINV(0.999999,3.7878,0.2146)", "4.807884856673393"},
      {"CRITBINOM(3484,0.0279,0.999999)", "147"},
  };
  // Upper-tail probabilities such as 1E-12 have to be used as they are. Near 1 the Doubles are
  // 1.1e-16 apart, so turning 1E-12 into 1 - 1E-12 leaves it right to about four digits, too few
  // for these checks. CRITBINOM gives a count, and at this tolerance the count must be exact: 1273
  // would fail where 1274 is expected.
  ExpectStatTable(cases);
}

// The special functions at points whose values are known exactly.
TEST(SheetCalcStat, SpecialFunctionsHoldTheirDigits) {
  // The exact value is half the logarithm of pi. Calling the function directly allows a tighter
  // bound than the tables do: 1e-15 here is about nine steps between neighbouring Doubles.
  EXPECT_NEAR(fpcalc_stat::LogGamma(0.5), 0.5723649429247000870717137, 1e-15);
  // The gamma function at 10 is 9! = 362880, and its logarithm is 12.8018. The bound is wider than
  // at 0.5 because Doubles of this size lie farther apart, about 1.8e-15.
  EXPECT_NEAR(fpcalc_stat::LogGamma(10), 12.8018274800814696112077, 1e-14);
  // Near the zeros at 1 and 2 (Python's decimal sum of the series;
  // Gnumeric gives 4.2278465756539765e-07 and -5.7721558265453465e-08).
  EXPECT_NEAR(fpcalc_stat::LogGamma(2.000001), 4.227846576245292362e-07, 1e-22);
  // The expected value belongs to the Double nearest to 1.0000001, which lies about 5.8e-17 above
  // it. That shift times the slope -0.5772 moves the result by -3.4e-17, from ...58265 to ...58299
  // in the digits, far more than the 1e-23 allowed. A value worked out for the decimal 1.0000001
  // would therefore fail. The bound is about one step between Doubles, so the difference from 1
  // has to be formed without further rounding.
  EXPECT_NEAR(fpcalc_stat::LogGamma(1.0000001), -5.772155829918507097e-08, 1e-23);
  // EXPECT_DOUBLE_EQ allows four steps between neighbouring Doubles, so the middle of the
  // distribution need not match bit for bit.
  EXPECT_DOUBLE_EQ(fpcalc_stat::NormalCdf(0), 0.5);
  // The probabilities run from the far lower tail through the middle to just under 1, so that a
  // quantile put together from different formulas by range is tried in more than one of them.
  for (double p : {1e-300, 1e-20, 1e-5, 0.02, 0.3, 0.5, 0.7, 0.98, 1 - 1e-9}) {
    // The check goes there and back: the quantile of p, put into NormalCdf, must return p. It
    // needs no outside values but proves only that the two functions agree; the tables compare
    // them with Gnumeric through NORMSDIST and NORMSINV.
    const double x = fpcalc_stat::NormalQuantile(p);
    // The bound is relative to p, so 1e-300 is held to as many digits as 0.3. That asks much of
    // the quantile in the tail: near x = -37, p changes by about 37 times the change in x,
    // relative to its size, so x must be right almost to its last digit.
    EXPECT_NEAR(fpcalc_stat::NormalCdf(x), p, p * 1e-13) << p;
  }
}

// Shapes and counts in the millions and beyond (the incomplete gamma
// function by its uniform expansion), t of one degree of freedom to the end
// of the numbers, and spreads of values near the numbers' limits (scaled
// before they are squared).  Gnumeric's values (its gamma ones agree with
// mpmath to the last digits).
TEST(SheetCalcStat, HugeShapesAndValuesNearTheLimits) {
  // With one degree of freedom, the two-tailed inverse is close to 2 / (pi * p) for small p, so
  // TINV(1E-160,1) is 6.366e159 and TDIST(1E+200,1,1) is 1 / (pi * 1E+200) = 3.18e-201. With very
  // many degrees of freedom t nears the normal distribution: TINV(0.05,1E+15) is 1.95996398454,
  // and at 1E+6 it is still 2.4e-6 above that. An approximation that switches over too early shows
  // up in the rows between.
  static const TStatCase cases[] = {
      {"POISSON(1E+9,1E+9,TRUE)", "0.5000084104417389"},
      {"POISSON(1E+10,1E+10,TRUE)", "0.5000026596152026"},
      // Student's t past ten million degrees of freedom (to the tenth
      // digit before); the tails at 2E+7 and 1E+8 from mpmath.
      {"TINV(0.05,1E+9)", "1.9599639869123262"},
      {"TINV(0.05,3E+9)", "1.9599639853308122"},
      {"TINV(0.5,1E+10)", "0.6744897502206152"},
      {"TINV(1E-10,1E+9)", "6.466951156471583"},
      {"TINV(0.05,1E+12)", "1.9599639845424273"},
      {"TINV(0.05,1E+15)", "1.9599639845400574"},
      {"TINV(0.05,1E+6)", "1.959966356814108"},
      {"TDIST(1.96,1E+9,2)", "0.04999579057372969"},
      {"TDIST(1.96,1E+12,1)", "0.024997895148359126"},
      {"TDIST(1.96,2E+7,1)", "0.024997902080438633"},
      {"TDIST(5,2E+7,1)", "2.8665398780660788e-7"},
      {"TDIST(0.1,2E+7,1)", "0.4601721632241236"},
      {"TDIST(8,1E+8,1)", "6.2210262541147691e-16"},
      // The F and beta distributions with one shape far past the other.
      {"FINV(0.05,10,1E+10)", "1.8307038062709713"},
      {"FINV(0.05,1E+10,10)", "2.5378783834872"},
      {"FINV(0.05,2,1E+8)", "2.9957323632981114"},
      {"FINV(0.3,1000,1E+11)", "1.022959873599554"},
      {"FINV(1E-10,10,4E+7)", "6.816766940718134"},
      {"FINV(0.999,30,3E+8)", "0.38626502428916787"},
      {"FDIST(1.5,10,1E+9)", "0.13206185820177602"},
      {"FDIST(2,3,1E+12)", "0.11161022509544226"},
      {"FDIST(0.5,1E+9,3)", "0.8883897741755049"},
      {"FDIST(1.5,30,3E+8)", "0.03860176881021674"},
      {"FDIST(1.1,1000,1E+11)", "0.014614408562320151"},
      {"FDIST(1.05,1000,1E+12)", "0.13247405694812076"},
      {"BETAINV(0.3,5,1E+9)", "3.6336090690950276e-09"},
      {"BETAINV(0.7,0.5,1E+10)", "5.370970854277964e-11"},
      {"BETADIST(1E-9,5,1E+9)", "0.0036598468656644876"},
      {"BETADIST(3E-8,2,4E+7)", "0.3373727457204463"},
      // The chi-squared distribution past 1E+10 degrees of freedom (Excel
      // documents #NUM! there; Gnumeric calculates).
      {"CHIDIST(1E+11,1E+11)", "0.4999994052919613"},
      {"CHIDIST(1E+15,1E+15)", "0.4999999940529196"},
      {"CHIDIST(1.00001E+12,1E+12)", "7.688578856497886e-13"},
      {"CHIDIST(1E+300,1E+300)", "0.5"},
      {"CHIINV(0.5,1E+11)", "99999999999.33333"},
      {"CHIINV(0.5,1E+15)", "999999999999999.4"},
      {"CHIINV(1E-10,1E+12)", "1000008996320.8901"},
      {"CHIINV(0.05,1E+300)", "1e+300"},
      {"CHISQ.INV.RT(0.5,1E+11)", "99999999999.33333"},
      {"CHISQ.DIST.RT(1E+11,1E+11)", "0.4999994052919613"},
      {"POISSON(1E+6,1E+6,TRUE)", "0.5002659614862837"},
      {"POISSON(100000,100300,TRUE)", "0.17216882090954314"},
      {"GAMMADIST(1E+10,1E+10,1,TRUE)", "0.5000013298076014"},
      {"GAMMADIST(1.001E+8,1E+8,1,TRUE)", "1"},
      {"GAMMADIST(2E+5,1E+5,2,TRUE)", "0.5004205221103651"},
      {"CHIDIST(1E+10,1E+10)", "0.4999981193680548"},
      {"CHIDIST(1E+6,999000)", "0.2395669432290863"},
      {"CHIDIST(2E+6,2.01E+6)", "0.9999997065965952"},
      {"CHIINV(0.3,1E+7)", "10002344.706964022"},
      {"GAMMAINV(0.3,1E+9,1)", "999983416.7580719"},
      {"GAMMAINV(0.99,1E+6,3)", "3006983.4552082736"},
      {"TINV(1E-160,1)", "6.3661977236758136e+159"},
      {"TINV(1E-300,1)", "6.366197723675813e+299"},
      {"TINV(0.01,1)", "63.65674116287158"},
      {"TINV(1E-100,2)", "1e+50"},
      {"TDIST(1E+200,1,1)", "3.1830988618379067e-201"},
      {"TDIST(1E+100,3,2)", "2.2053155816871682e-300"},
      {"STDEV(1E+160,-1E+160)", "1.414213562373095e+160"},
      {"STDEVP(1E+160,-1E+160,3E+160)", "1.632993161855452e+160"},
      {"STDEV(1E-200,-1E-200)", "1.414213562373095e-200"},
      {"VAR(1E+150,-1E+150)", "2e+300"},
      {"VAR(1E+160,-1E+160)", "#NUM!"},
      {"STDEVA(1E+160,-1E+160)", "1.414213562373095e+160"},
      {"STDEV(1,2,3,4)", "1.2909944487358056"},
  };
  // The standard deviation can fit where the variance does not. For 1E+160 and -1E+160 the squares
  // are 1e320, past the Double's end, yet STDEV is sqrt(2) * 1E+160; VAR would be 2e320 and is
  // #NUM!. With 1E+150 the variance is 2e300 and is given. At 1E-200 the squares would sink to 0,
  // and STDEV must still be 1.414e-200. STDEV(1,2,3,4) shows that ordinary values come out
  // unchanged.
  ExpectStatTable(cases);
}

// The spreads of one list (DEVSQ, AVEDEV, SKEW, KURT) and of two (CORREL,
// COVAR, SLOPE, INTERCEPT, STEYX...) of values near the numbers' limits:
// taken by a power of two first, not overflowing in the squares (KURT of
// 1E+160... gave -13.5).  Gnumeric's values.
TEST(SheetCalcStat, SpreadsNearTheLimits) {
  // Scaling by a power of two changes only the exponent, so no digit is lost, and the result is
  // scaled back according to its kind. SLOPE goes with y over x: X values times 1E+160 turn 0.9283
  // into 9.283e-161. STEYX goes with y alone and stays 0.3705 when X grows. CORREL and RSQ have no
  // scale at all. In COVARIANCE.S the factors 1E+160 and 1E-160 cancel and leave 10.2733.
  static const TStatCase cases[] = {
      {"CORREL(A1:A6*1E+160,B1:B6)", "0.9942928791722335"},
      {"PEARSON(A1:A6,B1:B6*1E-200)", "0.9942928791722335"},
      {"RSQ(B1:B6*1E+200,A1:A6*1E+200)", "0.9886183295726098"},
      {"COVAR(A1:A6*1E+160,B1:B6)", "8.561111111111111e+160"},
      {"COVARIANCE.S(A1:A6*1E+160,B1:B6*1E-160)", "10.273333333333333"},
      {"SLOPE(B1:B6,A1:A6*1E+160)", "9.283132530120482e-161"},
      {"SLOPE(B1:B6*1E+200,A1:A6)", "9.283132530120482e+199"},
      {"INTERCEPT(B1:B6*1E+200,A1:A6)", "-4.912650602409642e+199"},
      {"INTERCEPT(B1:B6,A1:A6*1E+160)", "-0.4912650602409642"},
      {"STEYX(B1:B6*1E+160,A1:A6)", "3.704645406832002e+159"},
      {"STEYX(B1:B6,A1:A6*1E+160)", "0.3704645406832002"},
      {"CORREL(A1:A6,B1:B6)", "0.9942928791722335"},
      {"DEVSQ(1E+160,-1E+160)", "#NUM!"},
      {"DEVSQ(1E+150,-1E+150)", "2e+300"},
      {"DEVSQ(1E-200,3E-200)", "0"},
      {"AVEDEV(1E+308,-1E+308)", "1e+308"},
      {"SKEW(1E+160,-1E+160,5E+160)", "0.9352195295828245"},
      {"SKEW(1E-200,-1E-200,5E-200)", "0.9352195295828245"},
      {"KURT(1E+160,-1E+160,3E+160,5E+160)", "-1.2"},
      {"KURT(1E+160,-1E+160,3E+160,9E+160)", "1.5"},
  };
  // SKEW and KURT depend on the proportions of the values only, so 1, -1 and 5 give 0.9352 at
  // 1E+160 and at 1E-200 alike. The first KURT row has the evenly spaced values -1, 1, 3 and 5,
  // which give -1.2 at any scale. DEVSQ has to be scaled back by the square: at 1E+160 it would be
  // 2e320 and is #NUM!, and for 1E-200 and 3E-200 it would be 2e-400, which is 0 as a Double.
  ExpectStatTable(cases);
}

// The means of values near the Double's limits: a sum that overflows
// does not make the mean overflow (AVERAGE, AVERAGEA, MEDIAN), the
// product of GEOMEAN and the reciprocals of HARMEAN neither overflow nor
// lose digits; a result past the limits is #NUM! (Gnumeric's inf).
// Gnumeric's values.
TEST(SheetCalcStat, MeansNearTheLimits) {
  // Differences can overflow as well as sums. PERCENTILE(V2:V3,0.5) lies midway between -1e308 and
  // 1.5e308, whose difference 2.5e308 does not fit, though the answer 2.5e307 does.
  // PERCENTILE(V1:V5,0.1) is 0.4 of the way from -1e308 to 1e308, or -2e307. The small GEOMEAN and
  // HARMEAN rows guard the ordinary case: HARMEAN(1,2,4) is 3 / 1.75 = 1.7143. SUM has no such way
  // out: 2e308 is itself the result, so it is #NUM!.
  static const TStatCase cases[] = {
      {"AVERAGE(1E+308,1E+308)", "1e+308"},
      {"AVERAGE(1E+308,1E+308,-1E+308)", "3.333333333333333e+307"},
      {"AVERAGE(-1E+308,-1E+308,5)", "-6.666666666666666e+307"},
      {"AVERAGEA(1E+308,1E+308)", "1e+308"},
      {"AVERAGEA(1E+308,1E+308,\"x\")", "6.666666666666666e+307"},
      {"MEDIAN(1E+308,1.5E+308)", "1.25e+308"},
      {"MEDIAN(-1E+308,-1.5E+308)", "-1.25e+308"},
      {"STDEV(1E+308,1E+308)", "0"},
      {"STDEV(1E+308,-1E+308)", "1.4142135623730951e+308"},
      {"STDEVP(1E+308,-1E+308)", "1e+308"},
      {"STDEVA(1E+308,-1E+308)", "1.4142135623730951e+308"},
      {"VAR(1E+308,-1E+308)", "#NUM!"},
      {"VARA(1E+308,-1E+308)", "#NUM!"},
      {"AVEDEV(1E+308,1.5E+308)", "2.5e+307"},
      {"DEVSQ(1E+308,-1E+308)", "#NUM!"},
      {"GEOMEAN(1E+308,1E+308)", "1e+308"},
      {"GEOMEAN(1E+308,1E-308)", "1"},
      {"GEOMEAN(1E-300,1E-300,1E-300)", "1e-300"},
      {"GEOMEAN(2,8)", "4"},
      {"GEOMEAN(1.5,2.5,3.5)", "2.3588469901582667"},
      {"HARMEAN(1E+308,1E+308)", "1e+308"},
      {"HARMEAN(1E-300,1E-300)", "1e-300"},
      {"HARMEAN(1,2,4)", "1.7142857142857142"},
      {"SKEW(1E+308,-1E+308,1E+307)", "-0.29817455220105143"},
      {"KURT(1E+308,-1E+308,1E+307,5)", "1.4442044078168883"},
      {"SUM(1E+308,1E+308)", "#NUM!"},
      // Over cells (V1:V5): the list functions, the criteria, the
      // percentiles between values whose difference overflows, SUBTOTAL
      // and AGGREGATE (which Gnumeric lacks: the exact mean).
      {"AVERAGE(V1:V5)", "8.4e+307"},
      {"AVERAGE(V1,V3,V5)", "1.4e+308"},
      {"AVERAGEA(V1:V5)", "8.4e+307"},
      {"MEDIAN(V3:V5)", "1.5e+308"},
      {"PERCENTILE(V1:V5,0.3)", "1e+308"},
      {"PERCENTILE(V2:V3,0.5)", "2.5e+307"},
      {"PERCENTILE(V1:V2,0.25)", "-5e+307"},
      {"PERCENTILE(V1:V5,0.1)", "-2e+307"},
      {"QUARTILE(V1:V2,1)", "-5e+307"},
      {"PERCENTILE.EXC(V1:V5,0.3)", "6e+307"},
      {"QUARTILE.INC(V1:V5,3)", "1.5e+308"},
      {"TRIMMEAN(V1:V5,0.4)", "1.1666666666666667e+308"},
      {"TRIMMEAN(V3:V5,0)", "1.4e+308"},
      {"STDEV(V1:V5)", "1.0737783756436893e+308"},
      {"STDEVP(V1:V5)", "9.604165762834376e+307"},
      {"VAR(V1:V5)", "#NUM!"},
      {"AVEDEV(V1:V5)", "7.36e+307"},
      {"GEOMEAN(V3:V5)", "1.3661972080472342e+308"},
      {"HARMEAN(V3:V5)", "1.3304347826086956e+308"},
      {"SKEW(V1:V5)", "-1.7829414321671357"},
      {"KURT(V1:V5)", "3.471595272786629"},
      {"MODE(V1:V5)", "1e+308"},
      {"AVERAGEIF(V1:V5,\">0\")", "1.3e+308"},
      {"AVERAGEIFS(V1:V5,V1:V5,\">0\")", "1.3e+308"},
      {"SUBTOTAL(1,V1:V5)", "8.4e+307"},
      {"SUBTOTAL(1,V1:V4)", "6.25e+307"},
      {"SUBTOTAL(7,V1:V5)", "1.0737783756436893e+308"},
      {"SUBTOTAL(8,V1:V5)", "9.604165762834376e+307"},
      {"SUBTOTAL(10,V1:V5)", "#NUM!"},
      {"AGGREGATE(1,0,V3:V5)", "1.4e+308"},
      {"AGGREGATE(7,0,V1:V5)", "1.0737783756436893e+308"},
      {"STANDARDIZE(1E+308,-1E+308,1E+308)", "2"},
  };
  // The same cells go through several routes that must agree: SUBTOTAL with 1, 7, 8 and 10 expects
  // what AVERAGE, STDEV, STDEVP and VAR give for V1:V5, so a guard against overflow put into one
  // route only fails in another. AVERAGEIF with ">0" leaves out V2 and gives 5.2e308 / 4 =
  // 1.3e308. STANDARDIZE is 2, although the difference 2e308 formed on the way would overflow.
  ExpectStatTable(cases);
}
