// The statistical functions of the formula calculator, as Gnumeric
// calculates them (its values are those of the tests).
#include "platform/sheet/fpcalc_stat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>

#include "platform/sheet/fpcalc_math.h"
#include "platform/sheet/fpcalc_statmath.h"

namespace fpcalc_stat {

namespace {

using namespace fpcalc_statmath;
using fpcalc_array::ToBool;
using fpcalc_array::ToNumber;

// Results pass through here on their way out, so the formulas below may divide or overflow freely:
// an infinity or NaN becomes errOverflow instead of reaching a cell.
TVal NumOrNum(Double AValue) { return std::isfinite(AValue) ? TVal::Num(AValue) : TVal::Err(errOverflow); }
const TVal kNoNumber = TVal::Err(errOverflow);

// The arguments of one call.
class TCall {
 public:
  // The arguments and the host are held by reference, so a TCall must not outlive the call it was
  // made for.
  TCall(const std::vector<TVal>& AArgs, TStatHost& AHost) : Args(AArgs), Host(AHost) {}
  const std::vector<TVal>& Args;
  TStatHost& Host;
  // The reason of the last failure. It means something after Num, Whole, Flag or Nums returned
  // false; Values leaves it alone, so its callers set an error themselves.
  TsErrorValue Err = errOK;

  // An argument left out between commas (vMissing) counts as not given, just as one past the end
  // does, so that optional arguments keep their defaults.
  bool Given(std::size_t i) const { return i < Args.size() && Args[i].Kind != TVal::vMissing; }
  // An argument as a number (an omitted one is 0).
  bool Num(std::size_t i, Double& AOut) {
    // An index past the end reads as 0 without an error, so a function has to check its count of
    // arguments before it reads them.
    if (i >= Args.size()) {
      AOut = 0;
      return true;
    }
    return ToNumber(Host.Scalar(Args[i]), AOut, Err);
  }
  // A whole number: the number's whole part.
  bool Whole(std::size_t i, Double& AOut) {
    // The cut is towards zero, so -0.5 becomes 0 and passes a later test for negative numbers,
    // while -1.5 becomes -1 and fails it.
    if (!Num(i, AOut)) return false;
    AOut = std::trunc(AOut);
    return true;
  }
  bool Flag(std::size_t i, bool& AOut) {
    // A switch that is left out is false, which for the distributions means the density and not
    // the cumulative part.
    if (!Given(i)) {
      AOut = false;
      return true;
    }
    return ToBool(Host.Scalar(Args[i]), AOut, Err);
  }
  // Several numbers at once; false with the first error.
  bool Nums(std::initializer_list<std::pair<std::size_t, Double*>> AList) {
    // The order of the list decides which error is reported when several arguments hold one; the
    // numbers after the first failure are left as they were.
    for (const auto& [i, out] : AList)
      if (!Num(i, *out)) return false;
    return true;
  }
  TVal Error() const { return TVal::Err(Err); }

  // An argument's values in row order, with the count of the places past
  // them that are all of one value (the empty cells below a worksheet's
  // last row); false for a union.
  bool Values(std::size_t i, TMatrix& AOut) { return i < Args.size() && Host.Matrix(Args[i], AOut); }
};

// The numbers of a list argument: of a range or array its numbers, of a
// value given itself the value (a text or Boolean given itself is passed
// over, as SUM takes it); an error is the result.  AAll: texts count 0 and
// Booleans 1 or 0 (STDEVA), in cells and given themselves.
bool ListNumbers(TCall& ACall, std::size_t AFrom, std::size_t ATo, std::vector<Double>& AOut, bool AAll = false) {
  // The arguments from AFrom up to but not including ATo are read, and the numbers are added to
  // the end of AOut: (1, 2) reads the second argument alone.
  for (std::size_t i = AFrom; i < ATo && i < ACall.Args.size(); ++i) {
    const TVal& arg = ACall.Args[i];
    if (arg.Kind == TVal::vMissing) continue;
    if (arg.Kind == TVal::vRef || arg.Kind == TVal::vArray) {
      TMatrix m;
      // Values sets no error of its own, so a union of ranges is given its #VALUE! kind of error
      // here.
      if (!ACall.Values(i, m)) {
        ACall.Err = errWrongType;
        return false;
      }
      // Just the held values are walked, not the run of places past them, so a reference to whole
      // columns costs no more than its filled rows.
      for (const TVal& v : m.Head) {
        if (v.IsErr()) {
          ACall.Err = v.E;
          return false;
        }
        // Cells holding 2, TRUE and "x" add 2 alone, or 2, 1 and 0 with AAll. Empty cells add
        // nothing in either case.
        if (v.Kind == TVal::vNumber)
          AOut.push_back(v.N);
        else if (AAll && v.Kind == TVal::vBool)
          AOut.push_back(v.N);
        else if (AAll && v.Kind == TVal::vText)
          AOut.push_back(0);
      }
      continue;
    }
    // A value that is neither a reference nor an array is taken through the host first, and an
    // error in it ends the list as an error in a cell does.
    const TVal v = ACall.Host.Scalar(arg);
    if (v.IsErr()) {
      ACall.Err = v.E;
      return false;
    }
    if (v.Kind == TVal::vNumber || (AAll && v.Kind == TVal::vBool))
      AOut.push_back(v.N);
    else if (AAll && v.Kind == TVal::vText)
      AOut.push_back(0);
  }
  return true;
}

// The pairs of numbers of two lists of one count of places (AOtherCount
// for another), place by place: a place without a number in both is
// passed over.
bool Pairs(TCall& ACall, std::size_t AFirst, std::size_t ASecond, std::vector<Double>& AX, std::vector<Double>& AY,
           TsErrorValue AOtherCount = errWrongType) {
  // Both arguments are read whole before anything is compared, so AX and AY are untouched when the
  // shapes do not fit.
  TMatrix a, b;
  if (!ACall.Values(AFirst, a) || !ACall.Values(ASecond, b)) {
    ACall.Err = errWrongType;
    return false;
  }
  // The counts are multiplied as Doubles because 1048576 rows by 16384 columns is 2^34, too much
  // for 32 bits. Only the counts must agree: 2 by 3 cells pair with 3 by 2.
  if (Double(a.Rows) * a.Cols != Double(b.Rows) * b.Cols) {
    ACall.Err = AOtherCount;
    return false;
  }
  // The walk goes as far as the longer of the two held parts, so a value in one list is still met
  // where the other has run out into its empty places.
  const Double held = std::max(Double(a.HeadRows) * a.Cols, Double(b.HeadRows) * b.Cols);
  for (Double k = 0; k < held; ++k) {
    // Each list turns the place into a row and column by its own width: place 7 is row 2, column 1
    // in a list of three columns, but row 3, column 1 in one of two.
    const TVal x = a.At(LongWord(k / a.Cols), LongWord(std::fmod(k, a.Cols))),
               y = b.At(LongWord(k / b.Cols), LongWord(std::fmod(k, b.Cols)));
    // An error in either list ends the call, even where the other has no number at that place; the
    // first list's error goes before the second's.
    if (x.IsErr() || y.IsErr()) {
      ACall.Err = x.IsErr() ? x.E : y.E;
      return false;
    }
    // Both numbers are added or neither, so the two lists stay of one length and callers may index
    // them together.
    if (x.Kind == TVal::vNumber && y.Kind == TVal::vNumber) {
      AX.push_back(x.N);
      AY.push_back(y.N);
    }
  }
  return true;
}

// The list must hold a value, since an empty one gives 0 / 0; callers test for that first. The
// plain sum is tried first and the scaled one serves only when it overflows: two values of 1E+308
// add up to infinity, yet their mean is 1E+308.
Double Mean(const std::vector<Double>& A) {
  Double s = 0;
  for (Double x : A) s += x;
  if (std::isfinite(s)) return s / Double(A.size());
  // A sum past the Double's limit: by 2^-64, as AVERAGE takes it.
  s = 0;
  for (Double x : A) s += std::ldexp(x, -64);
  return std::ldexp(s / Double(A.size()), 64);
}
}  // namespace

// The sum of the squared deviations from the mean, in units of AScale
// squared: values beyond 1E+150 (or all under 1E-150) are taken by a power
// of two first, so that their squares neither overflow nor vanish.
Double ScaledSquares(const std::vector<Double>& A, Double& AScale) {
  Double top = 0;
  for (Double x : A) top = std::max(top, std::fabs(x));
  AScale = 1;
  // The scale is the power of two at or just below the greatest magnitude, which brings that value
  // to between 1 and 2. Dividing by a power of two moves the exponent and leaves the digits alone.
  if (std::isfinite(top) && top > 0 && (top > 1e150 || top < 1e-150)) AScale = std::ldexp(1.0, std::ilogb(top));
  Double m = 0;
  // The mean is taken of the scaled values, so it must not be mixed with one from Mean, which is
  // in the list's own units.
  for (Double x : A) m += x / AScale;
  m /= Double(A.size());
  Double s = 0;
  for (Double x : A) s += (x / AScale - m) * (x / AScale - m);
  return s;
}

namespace {

// The scale is multiplied in one factor at a time: with s at 1E-20 and a scale of 1E+160 the
// result is 1E+300, whereas the scale squared first would overflow.
Double Squares(const std::vector<Double>& A) {
  Double scale;
  const Double s = ScaledSquares(A, scale);
  return s * scale * scale;
}
// The standard deviation of a sample (AMinus 1) or of the whole (0).
Double Deviation(const std::vector<Double>& A, int AMinus) {
  // The root is taken before scaling back, so a list near 1E+200 has a finite deviation although
  // its variance overflows. The list must be longer than AMinus; callers check it.
  Double scale;
  const Double s = ScaledSquares(A, scale);
  return scale * std::sqrt(s / Double(A.size() - AMinus));
}

// --- Distributions -------------------------------------------------------------------------

Double StudentCdf(Double T, Double N, bool AUpper) {
  // The part beyond |t|, from the incomplete beta function of n / (n + t^2)
  // (as u / (1 + u), u = n / t^2, which does not overflow); of one degree
  // of freedom (Cauchy's distribution) atan(1 / |t|) / pi, to the end of
  // the numbers.
  if (T == 0) return 0.5;
  // The distribution is symmetric, so only the part beyond |T| is worked out. It is the answer
  // when the part asked for lies on T's own side, such as below -2 or above 2; otherwise the
  // answer is the rest of 1.
  const bool beyond = (T > 0) == AUpper;
  Double tail;
  if (N == 1) {
    // At |T| = 1 this is (pi / 4) / pi = 0.25. The two-argument arctangent avoids forming 1 / |T|
    // and keeps the digits of a small tail.
    tail = std::atan2(1.0, std::fabs(T)) / 3.14159265358979323846;
  } else if (N > 1e7) {
    // Past ten million degrees the beta function's a is too large to
    // hold its digits: Hill's normal deviate of t (its error falls as
    // 1 / n^3, far under a Double's at these n).
    const Double a = N - 0.5, b = 48 * a * a;
    // T * T / N can be tiny at so many degrees of freedom; log1p keeps the digits that adding it
    // to 1 would lose.
    Double z = std::sqrt(a * std::log1p(T * T / N));
    const Double z2 = z * z;
    z += (z2 + 3) * z / b - (((4 * z2 + 33) * z2 + 240) * z2 + 855) * z / (10 * b * (b + 0.8 * z2 * z2 + 100));
    tail = fpcalc_statmath::NormalUpper(z);
  } else {
    // With N = 2 and T = 1, u is 2, and the beta function is given 2/3 and 1/3. Both parts are
    // formed from u, as 1 less the first would lose digits when the first is close to 1.
    const Double r = std::sqrt(N) / std::fabs(T), u = r * r;
    tail = 0.5 * BetaI(u / (1 + u), 1 / (1 + u), N / 2, 0.5, false);
  }
  return beyond ? tail : 1 - tail;
}
// The t whose part above it (AUpper) or below it is P.
Double StudentQuantile(Double P, Double N, bool AUpper) {
  // The search is for a tail of at most one half over positive t, and symmetry gives the sign: P =
  // 0.975 below and P = 0.025 above both lead to the same positive t.
  const Double tail = P <= 0.5 ? P : 1 - P;
  if (tail == 0.5) return 0;
  const bool positive = AUpper ? P < 0.5 : P > 0.5;
  // The search is told that its target is an upper part, so the function it calls can ignore the
  // flag and give the upper part each time.
  const Double t = Quantile([N](Double x, bool) { return StudentCdf(x, N, true); }, tail, true, 0,
                            std::numeric_limits<Double>::infinity());
  return positive ? t : -t;
}
// The chi-square distribution of N degrees is the gamma distribution of shape N / 2 taken at X /
// 2.
Double ChiCdf(Double X, Double N, bool AUpper) { return GammaP(N / 2, X / 2, AUpper); }
Double FCdf(Double X, Double N1, Double N2, bool AUpper) {
  if (X <= 0) return AUpper ? 1 : 0;
  // The beta function is given N1 X / d and its complement N2 / d, each formed directly: X = 1
  // with 2 and 4 degrees gives 2/6 and 4/6.
  const Double d = N1 * X + N2;
  return BetaI(N1 * X / d, N2 / d, N1 / 2, N2 / 2, AUpper);
}
Double FPdf(Double X, Double N1, Double N2) {
  if (X <= 0) return 0;
  // This is the beta density at N1 X / d, times the derivative of that expression by X, which is
  // N1 N2 / d^2.
  const Double d = N1 * X + N2;
  return BetaPdf(N1 * X / d, N1 / 2, N2 / 2) * N1 * N2 / (d * d);
}
// The quantile of the lower (or upper) part of a distribution over [0, inf).
Double PositiveQuantile(const std::function<Double(Double, bool)>& ACdf, Double P, bool AUpper) {
  // The whole of the distribution lies above 0, so a lower part of 0 or an upper part of 1 is
  // answered without a search. The opposite end would be infinite, and callers refuse it before
  // they come here.
  if (P == (AUpper ? 1 : 0)) return 0;
  // Solved on the smaller part, which holds its digits.
  if (P > 0.5) return Quantile(ACdf, 1 - P, !AUpper, 0, std::numeric_limits<Double>::infinity());
  return Quantile(ACdf, P, AUpper, 0, std::numeric_limits<Double>::infinity());
}

Double BinomialCdf(Double K, Double N, Double P) {
  if (K < 0) return 0;
  if (K >= N) return 1;
  return BetaI(P, 1 - P, K + 1, N - K, true);
}
// The binomial term counts S successes in any order among the F + S trials; S / (F + S) keeps the
// orders that end in a success. One failure before one success at 0.5 gives 1/2 * 0.5 = 0.25.
Double NegBinomialPmf(Double F, Double S, Double P) {
  // The S-th success after F failures: P / (F + S) of that many trials' count.
  return S / (F + S) * BinomialPmf(S, F + S, P, 1 - P);
}
// At most F failures before the S-th success is the lower part at P of a beta distribution of S
// and F + 1: for F = 0 and S = 1 that is P itself.
Double NegBinomialCdf(Double F, Double S, Double P) { return BetaI(P, 1 - P, S, F + 1, false); }
Double HypGeomPmf(Double X, Double N, Double M, Double T) {
  // X of the sample N from M successes in T.
  if (X < std::max(0.0, N - (T - M)) || X > std::min(N, M)) return 0;
  // The powers of p cancel between the three terms, so the choice of p does not change the exact
  // quotient; N / T keeps the terms near their peaks, away from underflow. One success in a sample
  // of 2, from 2 in 4, gives 0.5 * 0.5 / 0.375 = 2/3.
  const Double p = N / T;
  return BinomialPmf(X, M, p, 1 - p) * BinomialPmf(N - X, T - M, p, 1 - p) / BinomialPmf(N, T, p, 1 - p);
}

// The distributions of one value: each a name, its least and most
// arguments, and what it does with them.
TVal Distribution(const std::string& AName, TCall& C, bool& AKnown) {
  // A name is taken as known until the end of the chain is reached. An empty result under a known
  // name tells StatFunction that the count of arguments does not fit, so the branches return {}
  // for that and an error value for bad arguments.
  AKnown = true;
  const std::size_t argc = C.Args.size();
  // These are shared by the branches, and their meaning changes from one to the next: x is the
  // probability in the inverse functions, and a is the trials in the binomial ones.
  Double x = 0, a = 0, b = 0, d = 0;
  bool cum = false;
  auto need = [&](std::size_t AMin, std::size_t AMax) { return argc >= AMin && argc <= AMax; };
  if (AName == "NORMDIST" || AName == "NORM.DIST") {
    if (!need(4, 4)) return {};
    if (!C.Nums({{0, &x}, {1, &a}, {2, &b}}) || !C.Flag(3, cum)) return C.Error();
    if (b <= 0) return kNoNumber;
    const Double z = (x - a) / b;
    // The density is per unit of x and not of z, hence the division by the spread.
    return NumOrNum(cum ? NormalCdf(z) : NormalPdf(z) / b);
  }
  if (AName == "NORMSDIST" || AName == "NORM.S.DIST") {
    const bool two = AName == "NORM.S.DIST";
    if (!need(two ? 2 : 1, two ? 2 : 1)) return {};
    if (!C.Num(0, x) || (two && !C.Flag(1, cum))) return C.Error();
    // The older name has no switch and gives the cumulative part; the later one gives the density
    // when its switch is false.
    return NumOrNum(two && !cum ? NormalPdf(x) : NormalCdf(x));
  }
  if (AName == "PHI" || AName == "GAUSS") {
    if (!need(1, 1)) return {};
    if (!C.Num(0, x)) return C.Error();
    return NumOrNum(AName == "PHI" ? NormalPdf(x) : NormalCdf(x) - 0.5);
  }
  if (AName == "NORMINV" || AName == "NORM.INV" || AName == "NORMSINV" || AName == "NORM.S.INV") {
    const bool standard = AName == "NORMSINV" || AName == "NORM.S.INV";
    if (!need(standard ? 1 : 3, standard ? 1 : 3)) return {};
    // The standard forms read neither mean nor deviation: a stays 0 and b is 1, so the same test
    // and formula serve both.
    b = 1;
    if (!C.Num(0, x) || (!standard && !C.Nums({{1, &a}, {2, &b}}))) return C.Error();
    if (x <= 0 || x >= 1 || b <= 0) return kNoNumber;
    return NumOrNum(a + b * NormalQuantile(x));
  }
  if (AName == "LOGNORMDIST" || AName == "LOGNORM.DIST") {
    const bool later = AName == "LOGNORM.DIST";
    if (!need(later ? 4 : 3, later ? 4 : 3)) return {};
    // The older name has no switch, so the cumulative part is set beforehand; for the later name
    // Flag overwrites it.
    cum = true;
    if (!C.Nums({{0, &x}, {1, &a}, {2, &b}}) || (later && !C.Flag(3, cum))) return C.Error();
    // (The older name takes no negative mean, as Gnumeric has it.)
    if (x <= 0 || b <= 0 || (!later && a < 0)) return kNoNumber;
    const Double z = (std::log(x) - a) / b;
    // The density by x is the normal density of the logarithm divided by b x, since the
    // logarithm's own derivative is 1 / x.
    return NumOrNum(cum ? NormalCdf(z) : NormalPdf(z) / (b * x));
  }
  if (AName == "LOGINV" || AName == "LOGNORM.INV") {
    if (!need(3, 3)) return {};
    if (!C.Nums({{0, &x}, {1, &a}, {2, &b}})) return C.Error();
    if (x <= 0 || x >= 1 || b <= 0) return kNoNumber;
    return NumOrNum(std::exp(a + b * NormalQuantile(x)));
  }
  if (AName == "PERMUTATIONA") {
    // Arrangements of K of N kinds, each kind again and again: N^K.
    if (!need(2, 2)) return {};
    if (!C.Whole(0, x) || !C.Whole(1, a)) return C.Error();
    if (x < 0 || a < 0) return kNoNumber;
    return NumOrNum(std::pow(x, a));
  }
  if (AName == "STANDARDIZE") {
    if (!need(3, 3)) return {};
    if (!C.Nums({{0, &x}, {1, &a}, {2, &b}})) return C.Error();
    if (b <= 0) return kNoNumber;
    // (A difference past the Double's limit: each part by the spread.)
    return NumOrNum(std::isfinite(x - a) ? (x - a) / b : x / b - a / b);
  }
  if (AName == "FISHER" || AName == "FISHERINV") {
    if (!need(1, 1)) return {};
    if (!C.Num(0, x)) return C.Error();
    if (AName == "FISHERINV") return NumOrNum(std::tanh(x));
    if (x <= -1 || x >= 1) return kNoNumber;
    return NumOrNum(std::atanh(x));
  }
  if (AName == "CONFIDENCE" || AName == "CONFIDENCE.NORM" || AName == "CONFIDENCE.T") {
    if (!need(3, 3)) return {};
    if (!C.Nums({{0, &x}, {1, &a}}) || !C.Whole(2, b)) return C.Error();
    if (x <= 0 || x >= 1 || a <= 0 || b < 1) return kNoNumber;
    // The quantile of x / 2 is negative and its sign is turned: for 0.05, a deviation of 1 and 100
    // values it is 1.96 / 10, about 0.196.
    if (AName != "CONFIDENCE.T") return NumOrNum(-NormalQuantile(x / 2) * a / std::sqrt(b));
    // One value leaves no degrees of freedom for the t distribution, which is reported as a
    // division by zero.
    if (b < 2) return TVal::Err(errDivideByZero);
    return NumOrNum(StudentQuantile(x / 2, b - 1, true) * a / std::sqrt(b));
  }
  if (AName == "GAMMALN" || AName == "GAMMALN.PRECISE" || AName == "GAMMA") {
    if (!need(1, 1)) return {};
    if (!C.Num(0, x)) return C.Error();
    // (GAMMALN of a negative number: the logarithm of |Gamma|.)
    if (x <= 0 && x == std::floor(x)) return kNoNumber;
    return NumOrNum(AName == "GAMMA" ? Gamma(x) : LogGamma(x));
  }
  if (AName == "EXPONDIST" || AName == "EXPON.DIST") {
    if (!need(3, 3)) return {};
    if (!C.Nums({{0, &x}, {1, &a}}) || !C.Flag(2, cum)) return C.Error();
    if (x < 0 || a <= 0) return kNoNumber;
    // expm1 holds the digits of a small result: for a x = 1E-20 it gives 1E-20, where 1 less the
    // exponential would give 0.
    return NumOrNum(cum ? -std::expm1(-a * x) : a * std::exp(-a * x));
  }
  if (AName == "WEIBULL" || AName == "WEIBULL.DIST") {
    if (!need(4, 4)) return {};
    if (!C.Nums({{0, &x}, {1, &a}, {2, &b}}) || !C.Flag(3, cum)) return C.Error();
    if (x < 0 || a <= 0 || b <= 0) return kNoNumber;
    const Double r = std::pow(x / b, a);
    return NumOrNum(cum ? -std::expm1(-r) : a / b * std::pow(x / b, a - 1) * std::exp(-r));
  }
  if (AName == "GAMMADIST" || AName == "GAMMA.DIST") {
    if (!need(4, 4)) return {};
    if (!C.Nums({{0, &x}, {1, &a}, {2, &b}}) || !C.Flag(3, cum)) return C.Error();
    if (x < 0 || a <= 0 || b <= 0) return kNoNumber;
    return NumOrNum(cum ? GammaP(a, x / b, false) : GammaPdf(x / b, a) / b);
  }
  if (AName == "GAMMAINV" || AName == "GAMMA.INV") {
    if (!need(3, 3)) return {};
    if (!C.Nums({{0, &x}, {1, &a}, {2, &b}})) return C.Error();
    if (x < 0 || x >= 1 || a <= 0 || b <= 0) return kNoNumber;
    // The quantile is found for a scale of 1 and multiplied by b, so the search does not depend on
    // the size of b.
    return NumOrNum(b * PositiveQuantile([a](Double v, bool u) { return GammaP(a, v, u); }, x, false));
  }
  if (AName == "CHIDIST" || AName == "CHISQ.DIST.RT" || AName == "CHISQ.DIST") {
    const bool withCum = AName == "CHISQ.DIST";
    if (!need(withCum ? 3 : 2, withCum ? 3 : 2)) return {};
    if (!C.Num(0, x) || !C.Num(1, a) || (withCum && !C.Flag(2, cum))) return C.Error();
    // The older name cuts the degrees of freedom to a whole number; the later ones take 3.7 as it
    // is. The cut comes before the test for a < 1, so 0.9 is refused either way.
    if (AName == "CHIDIST") a = std::trunc(a);
    if ((x < 0 && AName != "CHIDIST") || a < 1) return kNoNumber;
    // The gamma density is by x / 2, so it is halved to be by x.
    if (withCum && !cum) return NumOrNum(GammaPdf(x / 2, a / 2) / 2);
    return NumOrNum(ChiCdf(x, a, !withCum));
  }
  if (AName == "CHIINV" || AName == "CHISQ.INV.RT" || AName == "CHISQ.INV") {
    if (!need(2, 2)) return {};
    if (!C.Nums({{0, &x}, {1, &a}})) return C.Error();
    if (AName == "CHIINV") a = std::trunc(a);
    const bool upper = AName != "CHISQ.INV";
    // The end whose answer would be infinite is refused: a part of 0 above, or of 1 below. The
    // other end passes and gives 0.
    if (x < 0 || x > 1 || a < 1 || (upper ? x == 0 : x == 1)) return kNoNumber;
    return NumOrNum(PositiveQuantile([a](Double v, bool u) { return ChiCdf(v, a, u); }, x, upper));
  }
  if (AName == "TDIST" || AName == "T.DIST.2T" || AName == "T.DIST.RT" || AName == "T.DIST") {
    const bool old = AName == "TDIST", withCum = AName == "T.DIST";
    if (!need(old || withCum ? 3 : 2, old || withCum ? 3 : 2)) return {};
    // TDIST reads its own count of tails over this default. It is not cut to a whole number, so
    // 1.5 tails are refused below.
    Double tails = AName == "T.DIST.2T" ? 2 : 1;
    if (!C.Num(0, x) || !C.Num(1, a) || (old && !C.Num(2, tails)) || (withCum && !C.Flag(2, cum))) return C.Error();
    // TDIST's one tail is the upper tail at any x, as Gnumeric and
    // T.DIST.RT take it; the two tails are of |x| >= 0 only.
    if (a < 1 || (old && tails != 1 && tails != 2) || (tails == 2 && x < 0)) return kNoNumber;
    // The density is built from logarithms because the gamma functions themselves overflow at a
    // few hundred degrees of freedom, while their quotient stays moderate.
    if (withCum && !cum)
      return NumOrNum(std::exp(LogGamma((a + 1) / 2) - LogGamma(a / 2) - (a + 1) / 2 * std::log1p(x * x / a)) /
                      std::sqrt(a * 3.14159265358979323846));
    if (withCum) return NumOrNum(StudentCdf(x, a, false));
    return NumOrNum(tails * StudentCdf(x, a, true));
  }
  if (AName == "TINV" || AName == "T.INV.2T" || AName == "T.INV") {
    if (!need(2, 2)) return {};
    if (!C.Nums({{0, &x}, {1, &a}})) return C.Error();
    // A probability of 1 passes for the two-tailed names, where half of it gives t = 0; for T.INV
    // it would be infinite and is refused.
    if (x <= 0 || x > 1 || a < 1 || (AName == "T.INV" && x >= 1)) return kNoNumber;
    if (AName == "T.INV") return NumOrNum(StudentQuantile(x, a, false));
    // The probability is shared between both tails, so 0.05 looks for the t with 0.025 above it.
    return NumOrNum(StudentQuantile(x / 2, a, true));
  }
  if (AName == "FDIST" || AName == "F.DIST.RT" || AName == "F.DIST") {
    const bool withCum = AName == "F.DIST";
    if (!need(withCum ? 4 : 3, withCum ? 4 : 3)) return {};
    if (!C.Nums({{0, &x}, {1, &a}, {2, &b}}) || (withCum && !C.Flag(3, cum))) return C.Error();
    if (AName == "FDIST") {
      a = std::trunc(a);
      b = std::trunc(b);
    }
    if (x < 0 || a < 1 || b < 1) return kNoNumber;
    if (withCum && !cum) return NumOrNum(FPdf(x, a, b));
    return NumOrNum(FCdf(x, a, b, !withCum));
  }
  if (AName == "FINV" || AName == "F.INV.RT" || AName == "F.INV") {
    if (!need(3, 3)) return {};
    if (!C.Nums({{0, &x}, {1, &a}, {2, &b}})) return C.Error();
    if (AName == "FINV") {
      a = std::trunc(a);
      b = std::trunc(b);
    }
    const bool upper = AName != "F.INV";
    if (x < 0 || x > 1 || a < 1 || b < 1 || (upper ? x == 0 : x == 1)) return kNoNumber;
    return NumOrNum(PositiveQuantile([a, b](Double v, bool u) { return FCdf(v, a, b, u); }, x, upper));
  }
  if (AName == "BETADIST" || AName == "BETA.DIST") {
    const bool later = AName == "BETA.DIST";
    if (!need(later ? 4 : 3, later ? 6 : 5)) return {};
    cum = true;
    // BETA.DIST has its switch before the optional bounds, so they start one place later than
    // BETADIST's.
    const std::size_t from = later ? 4 : 3;
    Double lo = 0, hi = 1;
    if (!C.Nums({{0, &x}, {1, &a}, {2, &b}}) || (later && !C.Flag(3, cum))) return C.Error();
    // A bound that is left out keeps its default, 0 or 1. Without the test of Given, Num would
    // read a bound past the end as 0, and the upper one would be lost.
    if ((C.Given(from) && !C.Num(from, lo)) || (C.Given(from + 1) && !C.Num(from + 1, hi))) return C.Error();
    if (a <= 0 || b <= 0 || x < lo || x > hi || lo >= hi) return kNoNumber;
    const Double y = (x - lo) / (hi - lo);
    if (!cum) return NumOrNum(BetaPdf(y, a, b) / (hi - lo));
    // The complement is formed from hi - x and not as 1 - y, which would lose digits for x close
    // to the upper bound.
    return NumOrNum(BetaI(y, (hi - x) / (hi - lo), a, b, false));
  }
  if (AName == "BETAINV" || AName == "BETA.INV") {
    if (!need(3, 5)) return {};
    Double lo = 0, hi = 1;
    if (!C.Nums({{0, &x}, {1, &a}, {2, &b}})) return C.Error();
    if ((C.Given(3) && !C.Num(3, lo)) || (C.Given(4) && !C.Num(4, hi))) return C.Error();
    if (x < 0 || x > 1 || a <= 0 || b <= 0 || lo >= hi) return kNoNumber;
    // Solved on the smaller part, which holds its digits.
    auto cdf = [a, b](Double v, bool u) { return BetaI(v, 1 - v, a, b, u); };
    // The ends need no search: 0 gives the lower bound and 1 the upper one in the next line.
    const Double y = x == 0 || x == 1 ? x : x > 0.5 ? Quantile(cdf, 1 - x, true, 0, 1) : Quantile(cdf, x, false, 0, 1);
    return NumOrNum(lo + y * (hi - lo));
  }
  if (AName == "BINOMDIST" || AName == "BINOM.DIST") {
    if (!need(4, 4)) return {};
    if (!C.Whole(0, x) || !C.Whole(1, a) || !C.Num(2, b) || !C.Flag(3, cum)) return C.Error();
    if (x < 0 || x > a || b < 0 || b > 1) return kNoNumber;
    return NumOrNum(cum ? BinomialCdf(x, a, b) : BinomialPmf(x, a, b, 1 - b));
  }
  if (AName == "BINOM.DIST.RANGE") {
    if (!need(3, 4)) return {};
    if (!C.Whole(0, a) || !C.Num(1, b) || !C.Whole(2, x)) return C.Error();
    // Without a fourth argument the range is the single count x.
    Double to = x;
    if (C.Given(3) && !C.Whole(3, to)) return C.Error();
    if (a < 0 || b < 0 || b > 1 || x < 0 || x > a || to > a) return kNoNumber;
    // A range that ends before it starts holds no counts and gives 0, not an error; this also
    // covers a negative end.
    if (to < x) return TVal::Num(0);
    // For x = 0 the second term is asked for -1, which BinomialCdf answers with 0. Counts 1 to 2
    // of 2 trials at 0.5 give 1 - 0.25 = 0.75.
    return NumOrNum(BinomialCdf(to, a, b) - BinomialCdf(x - 1, a, b));
  }
  if (AName == "CRITBINOM" || AName == "BINOM.INV") {
    if (!need(3, 3)) return {};
    if (!C.Whole(0, a) || !C.Num(1, b) || !C.Num(2, x)) return C.Error();
    if (a < 0 || b < 0 || b > 1 || x < 0 || x > 1) return kNoNumber;
    // The least count whose part at and below it reaches alpha.
    Double lo = -1, hi = a;
    // The part at lo falls short of alpha and the part at hi reaches it, starting from -1 (0) and
    // all the trials (1). For 4 trials at 0.5 and alpha 0.5 the middle 1 gives 0.3125 and raises
    // lo, then 2 gives 0.6875 and lowers hi, and the answer is 2.
    while (hi - lo > 1) {
      const Double mid = std::floor((lo + hi) / 2);
      // The small allowance keeps a sum that rounding left just under alpha from pushing the
      // answer up by one.
      if (BinomialCdf(mid, a, b) >= x * (1 - 64 * 2.220446049250313e-16))
        hi = mid;
      else
        lo = mid;
    }
    return TVal::Num(hi);
  }
  if (AName == "NEGBINOMDIST" || AName == "NEGBINOM.DIST") {
    const bool later = AName == "NEGBINOM.DIST";
    if (!need(later ? 4 : 3, later ? 4 : 3)) return {};
    if (!C.Whole(0, x) || !C.Whole(1, a) || !C.Num(2, b) || (later && !C.Flag(3, cum))) return C.Error();
    if (x < 0 || a < 1 || x + a - 1 <= 0 || b < 0 || b > 1) return kNoNumber;
    return NumOrNum(cum ? NegBinomialCdf(x, a, b) : NegBinomialPmf(x, a, b));
  }
  if (AName == "HYPGEOMDIST" || AName == "HYPGEOM.DIST") {
    const bool later = AName == "HYPGEOM.DIST";
    if (!need(later ? 5 : 4, later ? 5 : 4)) return {};
    if (!C.Whole(0, x) || !C.Whole(1, a) || !C.Whole(2, b) || !C.Whole(3, d) || (later && !C.Flag(4, cum)))
      return C.Error();
    // (A count past the sample's or the successes' has no chance: 0.)
    if (x < 0 || a < 0 || b < 0 || d < 0 || a > d || b > d) return kNoNumber;
    if (!cum) return NumOrNum(HypGeomPmf(x, a, b, d));
    Double sum = 0;
    // The sum starts at the least count possible: a sample of 5 from 6 with 4 successes must hold
    // at least 5 - 2 = 3 of them. It stops at the sample's size or the successes, however large x
    // is.
    for (Double k = std::max(0.0, a - (d - b)); k <= std::min(x, std::min(a, b)); ++k) sum += HypGeomPmf(k, a, b, d);
    // Rounding in the added terms could carry the sum a little past 1, so it is held there.
    return NumOrNum(std::min(sum, 1.0));
  }
  if (AName == "POISSON" || AName == "POISSON.DIST") {
    if (!need(3, 3)) return {};
    if (!C.Whole(0, x) || !C.Num(1, a) || !C.Flag(2, cum)) return C.Error();
    if (x < 0 || a <= 0) return kNoNumber;
    if (!cum) return NumOrNum(PoissonPmf(x, a));
    // At most x events is the upper part at the mean of a gamma distribution of shape x + 1; for x
    // = 0 that is exp(-a).
    return NumOrNum(GammaP(x + 1, a, true));
  }
  AKnown = false;
  return {};
}

// --- Tests and lists -----------------------------------------------------------------------

TVal ListFunction(const std::string& AName, TCall& C, bool& AKnown) {
  // The same agreement as in Distribution holds: known unless the chain is passed, and an empty
  // result for a count of arguments that does not fit.
  AKnown = true;
  const std::size_t argc = C.Args.size();
  std::vector<Double> xs, ys;
  if (AName == "STDEVA" || AName == "STDEVPA" || AName == "VARA" || AName == "VARPA") {
    if (argc == 0) return {};
    if (!ListNumbers(C, 0, argc, xs, true)) return C.Error();
    const bool sample = AName == "STDEVA" || AName == "VARA";
    // (Too few values: #VALUE!, as Gnumeric gives it.)
    if (xs.size() < (sample ? 2u : 1u)) return TVal::Err(errWrongType);
    if (AName[0] != 'V') return NumOrNum(Deviation(xs, sample ? 1 : 0));
    // The divisor is a count without a sign, so the test of the list's length above has to come
    // first.
    return NumOrNum(Squares(xs) / Double(xs.size() - (sample ? 1 : 0)));
  }
  if (AName == "SKEW.P") {
    if (argc == 0) return {};
    if (!ListNumbers(C, 0, argc, xs)) return C.Error();
    if (xs.size() < 1) return TVal::Err(errDivideByZero);
    const Double n = Double(xs.size()), m = Mean(xs), sd = std::sqrt(Squares(xs) / n);
    // A single value has no spread and ends here as well, as does a list of equal ones; the cubes
    // below divide by this deviation.
    if (sd == 0) return TVal::Err(errDivideByZero);
    Double s = 0;
    for (Double x : xs) s += std::pow((x - m) / sd, 3);
    return NumOrNum(s / n);
  }
  if (AName == "MODE.SNGL" || AName == "MODE.MULT") {
    if (argc == 0) return {};
    if (!ListNumbers(C, 0, argc, xs)) return C.Error();
    // The values most often in the list, in the order they first come.
    std::size_t most = 1;
    std::vector<Double> modes;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      // A value met earlier in the list has been counted already; skipping it keeps each mode
      // once, at its first place.
      if (std::find(xs.begin(), xs.begin() + i, xs[i]) != xs.begin() + i) continue;
      const std::size_t count = std::size_t(std::count(xs.begin(), xs.end(), xs[i]));
      // A higher count starts the modes afresh and an equal one joins them. In 1, 2, 2, 3, 3 the
      // value 2 raises the count to 2 and 3 joins it, so MODE.SNGL gives 2 and MODE.MULT both.
      if (count > most) {
        most = count;
        modes.clear();
      }
      if (count == most && count > 1) modes.push_back(xs[i]);
    }
    // No value came twice, so there is no mode.
    if (modes.empty()) return TVal::Err(errArgError);
    if (AName == "MODE.SNGL") return TVal::Num(modes[0]);
    std::vector<TVal> out;
    for (Double m : modes) out.push_back(TVal::Num(m));
    const LongWord rows = LongWord(out.size());
    return ArrayValue(rows, 1, std::move(out));
  }
  if (AName == "TRIMMEAN") {
    if (argc != 2) return {};
    Double p;
    if (!C.Num(1, p) || !ListNumbers(C, 0, 1, xs)) return C.Error();
    if (p < 0 || p >= 1 || xs.empty()) return kNoNumber;
    std::sort(xs.begin(), xs.end());
    // The share is split between both ends and rounded down: 0.3 of 10 values is 1.5 an end, so
    // one goes from each and 8 are kept. As p is below 1, at least one value remains.
    const std::size_t cut = std::size_t(std::floor(Double(xs.size()) * p / 2));
    const std::vector<Double> kept(xs.begin() + std::ptrdiff_t(cut), xs.end() - std::ptrdiff_t(cut));
    return NumOrNum(Mean(kept));
  }
  if (AName == "PERCENTRANK" || AName == "PERCENTRANK.INC" || AName == "PERCENTRANK.EXC") {
    if (argc < 2 || argc > 3) return {};
    Double x, digits = 3;
    if (!C.Num(1, x) || (C.Given(2) && !C.Whole(2, digits)) || !ListNumbers(C, 0, 1, xs)) return C.Error();
    if (xs.empty() || digits < 1) return kNoNumber;
    std::sort(xs.begin(), xs.end());
    const Double n = Double(xs.size());
    // Besides refusing values outside the list, this makes the steps below sound: there is a value
    // at or above x, and one before it whenever x is not in the list.
    if (x < xs.front() || x > xs.back()) return TVal::Err(errArgError);
    const bool exc = AName == "PERCENTRANK.EXC";
    // The place of x among the values, between two where it falls between.
    const std::size_t below = std::size_t(std::lower_bound(xs.begin(), xs.end(), x) - xs.begin());
    Double place = Double(below);
    // In 1, 2, 4, 8 the number 3 falls before place 2, halfway from 2 to 4, so its place is 1.5.
    if (xs[below] != x) place = Double(below) - 1 + (x - xs[below - 1]) / (xs[below] - xs[below - 1]);
    // That place of 1.5 among 4 values gives 1.5 / 3 = 0.5, and for .EXC 2.5 / 5 = 0.5. A list of
    // one value would be 0 / 0 in the inclusive form and is given 1.
    Double r = exc ? (place + 1) / (n + 1) : n == 1 ? 1 : place / (n - 1);
    // Cut to the digits.
    const Double scale = std::pow(10.0, digits);
    // The rank is cut, not rounded: 2/3 to three digits is 0.666. The small allowance keeps a rank
    // held a hair under its decimal value from losing a whole last digit.
    r = std::floor(r * scale * (1 + 4 * 2.220446049250313e-16)) / scale;
    return NumOrNum(r);
  }
  if (AName == "PERCENTILE.INC" || AName == "PERCENTILE.EXC" || AName == "QUARTILE.INC" || AName == "QUARTILE.EXC") {
    if (argc != 2) return {};
    Double k;
    if (!C.Num(1, k) || !ListNumbers(C, 0, 1, xs)) return C.Error();
    const bool quartile = AName[0] == 'Q';
    if (quartile) {
      // A quartile is cut to a whole number and then taken as a share: 3.9 becomes 3 and then
      // 0.75.
      k = std::trunc(k);
      if (k < 0 || k > 4) return kNoNumber;
      k /= 4;
    }
    if (xs.empty() || k < 0 || k > 1) return kNoNumber;
    std::sort(xs.begin(), xs.end());
    const Double n = Double(xs.size());
    // Places count from 0. For 5 values and a share of 0.25 the inclusive place is 1, the second
    // value; the exclusive one is 0.25 * 6 - 1 = 0.5, between the first two.
    Double place = k * (n - 1);
    if (AName.find(".EXC") != std::string::npos) {
      place = k * (n + 1) - 1;
      // The exclusive form has no answer near the ends: with 5 values a share of 0.1 gives the
      // place -0.4.
      if (place < 0 || place > n - 1) return kNoNumber;
    }
    const std::size_t lo = std::size_t(std::floor(place));
    // The last value has no neighbour above it to go towards, so it is given as it stands.
    if (lo + 1 >= xs.size()) return TVal::Num(xs[lo]);
    const Double part = place - Double(lo), step = xs[lo + 1] - xs[lo];
    // (Between values whose difference overflows: each by its weight.)
    if (!std::isfinite(step)) return NumOrNum(xs[lo] * (1 - part) + xs[lo + 1] * part);
    return NumOrNum(xs[lo] + part * step);
  }
  if (AName == "ZTEST" || AName == "Z.TEST") {
    if (argc < 2 || argc > 3) return {};
    Double x, sigma = 0;
    if (!C.Num(1, x) || (C.Given(2) && !C.Num(2, sigma)) || !ListNumbers(C, 0, 1, xs)) return C.Error();
    if (xs.empty()) return TVal::Err(errArgError);
    const Double n = Double(xs.size());
    // Without a given deviation the sample's own is taken, which needs two values; with one given,
    // a single value is enough.
    if (!C.Given(2)) {
      if (xs.size() < 2) return TVal::Err(errDivideByZero);
      sigma = std::sqrt(Squares(xs) / (n - 1));
    }
    if (sigma <= 0) return TVal::Err(sigma == 0 ? errDivideByZero : errOverflow);
    return NumOrNum(NormalUpper((Mean(xs) - x) / (sigma / std::sqrt(n))));
  }
  if (AName == "PROB") {
    if (argc < 3 || argc > 4) return {};
    Double lo, hi;
    if (!C.Num(2, lo)) return C.Error();
    // Without an upper limit the limits are the same, and the chances of that one value are added
    // up.
    hi = lo;
    if (C.Given(3) && !C.Num(3, hi)) return C.Error();
    if (!Pairs(C, 0, 1, xs, ys, errArgError)) return C.Error();
    Double total = 0, sum = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      if (ys[i] < 0 || ys[i] > 1) return kNoNumber;
      total += ys[i];
      if (xs[i] >= lo && xs[i] <= hi) sum += ys[i];
    }
    // The chances must add up to 1, with an allowance for rounding that grows with their count. An
    // empty list adds up to 0 and is refused here too.
    if (std::fabs(total - 1) > 64 * 2.220446049250313e-16 * Double(xs.size() + 1)) return kNoNumber;
    return NumOrNum(sum);
  }
  if (AName == "CHITEST" || AName == "CHISQ.TEST") {
    if (argc != 2) return {};
    TMatrix a, e;
    if (!C.Values(0, a) || !C.Values(1, e)) return TVal::Err(errWrongType);
    // The shapes must agree here, not just the counts that Pairs compares, because the degrees of
    // freedom are taken from the rows and columns.
    if (a.Rows != e.Rows || a.Cols != e.Cols) return TVal::Err(errArgError);
    if (!Pairs(C, 0, 1, xs, ys)) return C.Error();
    Double chi = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      if (ys[i] == 0) return TVal::Err(errDivideByZero);
      chi += (xs[i] - ys[i]) * (xs[i] - ys[i]) / ys[i];
    }
    // A table of 2 by 3 has 1 * 2 = 2 degrees of freedom, a single row of 4 has 3. A single cell
    // has none and is refused next.
    const Double df = a.Rows > 1 && a.Cols > 1 ? Double(a.Rows - 1) * (a.Cols - 1) : Double(a.Rows) * a.Cols - 1;
    if (df < 1) return TVal::Err(errArgError);
    return NumOrNum(ChiCdf(chi, df, true));
  }
  if (AName == "FTEST" || AName == "F.TEST") {
    if (argc != 2) return {};
    if (!ListNumbers(C, 0, 1, xs) || !ListNumbers(C, 1, 2, ys)) return C.Error();
    if (xs.size() < 2 || ys.size() < 2) return TVal::Err(errDivideByZero);
    const Double d1 = Double(xs.size() - 1), d2 = Double(ys.size() - 1);
    const Double v1 = Squares(xs) / d1, v2 = Squares(ys) / d2;
    if (v1 == 0 || v2 == 0) return TVal::Err(errDivideByZero);
    const Double f = v1 / v2;
    // The test is two-sided: twice the smaller tail, so exchanging the two lists gives the same
    // result.
    return NumOrNum(2 * std::min(FCdf(f, d1, d2, false), FCdf(f, d1, d2, true)));
  }
  if (AName == "TTEST" || AName == "T.TEST") {
    if (argc != 4) return {};
    Double tails, type;
    if (!C.Whole(2, tails) || !C.Whole(3, type)) return C.Error();
    // Type 1 compares pairs, 2 takes both lists to have one variance, and 3 lets the variances
    // differ.
    if ((tails != 1 && tails != 2) || type < 1 || type > 3) return kNoNumber;
    Double t, df;
    if (type == 1) {
      if (!Pairs(C, 0, 1, xs, ys, errArgError)) return C.Error();
      std::vector<Double> diff;
      // A paired test is a test of the differences against a mean of 0, so from here there is one
      // list.
      for (std::size_t i = 0; i < xs.size(); ++i) diff.push_back(xs[i] - ys[i]);
      const Double n = Double(diff.size());
      if (n < 2) return TVal::Err(errDivideByZero);
      const Double sd = std::sqrt(Squares(diff) / (n - 1));
      if (sd == 0) return TVal::Err(errDivideByZero);
      t = Mean(diff) / (sd / std::sqrt(n));
      df = n - 1;
    } else {
      // The lists are read apart and may differ in length, unlike the pairs of type 1.
      if (!ListNumbers(C, 0, 1, xs) || !ListNumbers(C, 1, 2, ys)) return C.Error();
      const Double n1 = Double(xs.size()), n2 = Double(ys.size());
      if (n1 < 2 || n2 < 2) return TVal::Err(errDivideByZero);
      const Double v1 = Squares(xs) / (n1 - 1), v2 = Squares(ys) / (n2 - 1);
      if (type == 2) {
        df = n1 + n2 - 2;
        const Double pooled = ((n1 - 1) * v1 + (n2 - 1) * v2) / df;
        t = (Mean(xs) - Mean(ys)) / std::sqrt(pooled * (1 / n1 + 1 / n2));
      } else {
        const Double s1 = v1 / n1, s2 = v2 / n2;
        t = (Mean(xs) - Mean(ys)) / std::sqrt(s1 + s2);
        // The degrees of freedom are weighted by each list's share of the variance and need not be
        // whole. Two lists of 5 with equal variances give 4 / 0.5 = 8, the same as type 2.
        df = (s1 + s2) * (s1 + s2) / (s1 * s1 / (n1 - 1) + s2 * s2 / (n2 - 1));
      }
      // Two lists without any spread divide by zero above, and are caught here as an infinite or
      // undefined t.
      if (!std::isfinite(t)) return TVal::Err(errDivideByZero);
    }
    return NumOrNum(tails * StudentCdf(std::fabs(t), df, true));
  }
  AKnown = false;
  return {};
}

// --- Pairs of lists --------------------------------------------------------------------------

TVal PairFunction(const std::string& AName, TCall& C, bool& AKnown) {
  AKnown = true;
  const std::size_t argc = C.Args.size();
  std::vector<Double> xs, ys;
  static const std::set<std::string> kPairs = {"CORREL",       "PEARSON",  "COVAR",    "COVARIANCE.P",
                                               "COVARIANCE.S", "RSQ",      "SLOPE",    "INTERCEPT",
                                               "STEYX",        "SUMX2MY2", "SUMX2PY2", "SUMXMY2"};
  if (kPairs.count(AName)) {
    if (argc != 2) return {};
    if (!Pairs(C, 0, 1, xs, ys)) return C.Error();
    const Double n = Double(xs.size());
    // The three sums come before the test for no pairs, so that lists without a common number give
    // 0 and not an error.
    if (AName.rfind("SUMX", 0) == 0) {
      Double s = 0;
      for (std::size_t i = 0; i < xs.size(); ++i)
        s += AName == "SUMX2MY2"   ? xs[i] * xs[i] - ys[i] * ys[i]
             : AName == "SUMX2PY2" ? xs[i] * xs[i] + ys[i] * ys[i]
                                   : (xs[i] - ys[i]) * (xs[i] - ys[i]);
      return NumOrNum(s);
    }
    if (n == 0) return TVal::Err(errDivideByZero);
    // SLOPE, INTERCEPT, RSQ and STEYX take the ys first.
    const bool ysFirst = AName == "SLOPE" || AName == "INTERCEPT" || AName == "RSQ" || AName == "STEYX";
    // x and y are other names for the lists and not copies: the scaling below changes the lists
    // themselves.
    std::vector<Double>& x = ysFirst ? ys : xs;
    std::vector<Double>& y = ysFirst ? xs : ys;
    // Each list near the numbers' limits is taken by a power of two first
    // (their squares would overflow or vanish), the results scaled back.
    auto scaleOf = [](std::vector<Double>& AList) {
      Double top = 0;
      for (Double v : AList) top = std::max(top, std::fabs(v));
      // Lists of ordinary size are left alone with a factor of 1, so their results carry no
      // rounding from the scaling.
      if (!std::isfinite(top) || top == 0 || (top <= 1e150 && top >= 1e-150)) return 1.0;
      const Double scale = std::ldexp(1.0, std::ilogb(top));
      for (Double& v : AList) v /= scale;
      return scale;
    };
    // From here the means and sums are in the scaled units, and each result has to bring back its
    // own factors: sx sy for a covariance, sy / sx for a slope, none for a correlation.
    const Double sx = scaleOf(x), sy = scaleOf(y);
    const Double mx = Mean(x), my = Mean(y);
    Double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      sxy += (x[i] - mx) * (y[i] - my);
      sxx += (x[i] - mx) * (x[i] - mx);
      syy += (y[i] - my) * (y[i] - my);
    }
    if (AName == "COVAR" || AName == "COVARIANCE.P") return NumOrNum(sxy / n * sx * sy);
    // (Too few pairs: #VALUE!, as Gnumeric gives it.)
    if (AName == "COVARIANCE.S") return n < 2 ? TVal::Err(errWrongType) : NumOrNum(sxy / (n - 1) * sx * sy);
    // The line of X all one value is flat (as Gnumeric fits it).
    const Double slope = sxx == 0 ? 0 : sxy / sxx;  // in the scaled units
    // SLOPE, INTERCEPT and STEYX are answered before the test for no spread, so an X of one value
    // gives them a flat line where CORREL and RSQ give an error.
    if (AName == "SLOPE") return NumOrNum(slope * (sy / sx));
    // The slope's sy / sx times the mean's sx leaves sy alone, which is why sx does not appear.
    if (AName == "INTERCEPT") return NumOrNum(my * sy - slope * mx * sy);
    if (AName == "STEYX") {
      if (n < 2) return TVal::Err(errWrongType);
      // A line through two points leaves no deviation, and n - 2 would divide by 0. For more
      // points rounding may leave a tiny negative remainder, which would have no root.
      return NumOrNum(n == 2 ? 0 : std::sqrt(std::max(0.0, (syy - slope * sxy) / (n - 2))) * sy);
    }
    // No spread: no correlation (#VALUE!, as Gnumeric gives it).
    if (sxx == 0 || syy == 0) return TVal::Err(errWrongType);
    const Double r = sxy / std::sqrt(sxx * syy);
    return NumOrNum(AName == "RSQ" ? r * r : r);
  }
  if (AName == "FORECAST" || AName == "FORECAST.LINEAR") {
    if (argc != 3) return {};
    Double x;
    if (!C.Num(0, x)) return C.Error();
    // FORECAST gives its known ys before its xs, so the lists are filled in that order.
    if (!Pairs(C, 1, 2, ys, xs)) return C.Error();
    if (xs.empty()) return TVal::Err(errDivideByZero);
    const Double mx = Mean(xs), my = Mean(ys);
    Double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      sxy += (xs[i] - mx) * (ys[i] - my);
      sxx += (xs[i] - mx) * (xs[i] - mx);
    }
    // The line runs through both means. For xs 1, 2, 3 and ys 2, 4, 6 the forecast at 4 is 4 + 2 *
    // (4 - 2) = 8; with an X of one value it is the mean of the ys.
    return NumOrNum(my + (sxx == 0 ? 0 : sxy / sxx) * (x - mx));
  }
  AKnown = false;
  return {};
}

}  // namespace

// The regressions, the matrices and FREQUENCY (fpcalc_statarrays.cpp).
TStatOutcome ArrayFunction(const std::string& AName, const std::vector<TVal>& AArgs, TStatHost& AHost, TVal& AResult);

// The name goes down a chain until a group knows it: the mathematical functions, the three groups
// here, and last ArrayFunction, whose outcome is given back as it is.
TStatOutcome StatFunction(const std::string& AName, const std::vector<TVal>& AArgs, TStatHost& AHost, TVal& AResult) {
  switch (fpcalc_math::MathFunction(AName, AArgs, AHost, AResult)) {
    case fpcalc_math::TMathOutcome::Done: return TStatOutcome::Done;
    case fpcalc_math::TMathOutcome::NotCalculated: return TStatOutcome::NotCalculated;
    case fpcalc_math::TMathOutcome::NotMathematical: break;
  }
  TCall call(AArgs, AHost);
  bool known = false;
  for (auto f : {Distribution, ListFunction, PairFunction}) {
    // The result is overwritten by each group in turn, even one that does not know the name, so it
    // counts only once known is true.
    AResult = f(AName, call, known);
    // An empty value from a group that knows the name stands for a count of arguments that does
    // not fit, and leaves the formula uncalculated.
    if (known) return AResult.Kind == TVal::vEmpty ? TStatOutcome::NotCalculated : TStatOutcome::Done;
  }
  return ArrayFunction(AName, AArgs, AHost, AResult);
}

bool TakesArrays(const char* AName) {
  // (As Gnumeric takes them; MEDIAN, STDEV and the like cut a range under
  // an operator to the formula's row.)
  static const std::set<std::string> kNames = {"CORREL",       "PEARSON",         "COVAR",
                                               "COVARIANCE.P", "COVARIANCE.S",    "RSQ",
                                               "SLOPE",        "INTERCEPT",       "STEYX",
                                               "FORECAST",     "FORECAST.LINEAR", "SUMX2MY2",
                                               "SUMX2PY2",     "SUMXMY2",         "CHITEST",
                                               "CHISQ.TEST",   "TTEST",           "T.TEST",
                                               "FTEST",        "F.TEST",          "PROB",
                                               "ZTEST",        "Z.TEST",          "TRIMMEAN",
                                               "PERCENTRANK",  "PERCENTRANK.INC", "PERCENTRANK.EXC",
                                               "PERCENTILE",   "PERCENTILE.INC",  "PERCENTILE.EXC",
                                               "QUARTILE",     "QUARTILE.INC",    "QUARTILE.EXC",
                                               "LARGE",        "SMALL",           "RANK",
                                               "RANK.EQ",      "RANK.AVG",        "INDEX",
                                               "LINEST",       "LOGEST",          "TREND",
                                               "GROWTH",       "MMULT",           "MINVERSE",
                                               "MDETERM",      "TRANSPOSE",       "FREQUENCY",
                                               "AGGREGATE"};
  // The names are compared exactly, so they have to come in capitals and with their dots, as they
  // stand in the list.
  return kNames.count(AName) > 0;
}

// A value that holds no array gives an empty value instead of being read through a null pointer.
TVal FirstOf(const TVal& AArray) { return AArray.Array ? AArray.Array->At(0, 0) : TVal(); }

// The namespace has to be written out in these three: the bare name would find the function itself
// and call it without end.
Double LogGamma(Double X) { return fpcalc_statmath::LogGamma(X); }
Double NormalCdf(Double X) { return fpcalc_statmath::NormalCdf(X); }
Double NormalQuantile(Double P) { return fpcalc_statmath::NormalQuantile(P); }

}  // namespace fpcalc_stat
