// The special functions under the calculator's statistical functions.
#include "platform/sheet/fpcalc_statmath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace fpcalc_statmath {

namespace {

constexpr Double kPi = 3.14159265358979323846;
constexpr Double kLnSqrt2Pi = 0.918938533204672741780329736406;  // log(sqrt(2 pi))
constexpr Double kSqrt2Pi = 2.50662827463100050241576528481;
constexpr Double kNaN = std::numeric_limits<Double>::quiet_NaN();
constexpr Double kEpsilon = 1e-16;
constexpr Double kTiny = 1e-300;

// Lanczos' sum (g = 7, nine terms) for Gamma(X + 1) of X >= -0.5.
Double LanczosSum(Double X, Double& AT) {
  static const Double c[9] = {0.99999999999980993,  676.5203681218851,     -1259.1392167224028,
                              771.32342877765313,   -176.61502916214059,   12.507343278686905,
                              -0.13857109526572012, 9.9843695780195716e-6, 1.5056327351493116e-7};
  Double a = c[0];
  for (int i = 1; i < 9; ++i) a += c[i] / (X + i);
  AT = X + 7.5;
  return a;
}

// log(Gamma(N + 1)) - log(sqrt(2 pi N) (N / e)^N): Stirling's error.
Double StirlingError(Double N) {
  if (N > 15) {
    const Double nn = N * N;
    return (1.0 / 12 - (1.0 / 360 - (1.0 / 1260 - (1.0 / 1680 - 1.0 / 1188 / nn) / nn) / nn) / nn) / N;
  }
  // Whole and half numbers exactly, from the products of the factors.
  const Double twice = 2 * N;
  if (N > 0 && twice == std::floor(twice)) {
    long double lg = 0;
    if (N == std::floor(N)) {
      for (int k = 2; k <= int(N); ++k) lg += std::log(static_cast<long double>(k));
    } else {
      lg = 0.5L * std::log(static_cast<long double>(kPi));
      for (long double k = 0.5L; k <= N + 0.25L; k += 1) lg += std::log(k);
    }
    return Double(lg - (N + 0.5L) * std::log(static_cast<long double>(N)) + N - static_cast<long double>(kLnSqrt2Pi));
  }
  return LogGamma(N + 1) - (N + 0.5) * std::log(N) + N - kLnSqrt2Pi;
}

// X log(X / M) + M - X, without the loss of its terms' difference.
Double DevianceTerm(Double X, Double M) {
  if (std::fabs(X - M) < 0.1 * (X + M)) {
    Double v = (X - M) / (X + M);
    Double s = (X - M) * v;
    Double ej = 2 * X * v;
    v *= v;
    for (int j = 1; j < 1000; ++j) {
      ej *= v;
      const Double s1 = s + ej / (2 * j + 1);
      if (s1 == s) return s1;
      s = s1;
    }
    return s;
  }
  return X * std::log(X / M) + M - X;
}

// zeta(k) - 1 for k = 2..48: the sum to 29 and the Euler-Maclaurin tail.
Double ZetaMinusOne(int k) {
  static const auto table = [] {
    std::array<Double, 49> t{};
    for (int j = 2; j <= 48; ++j) {
      long double sum = 0;
      for (int n = 2; n < 30; ++n) sum += std::pow(static_cast<long double>(n), -j);
      const long double N = 30, kk = j;
      sum += std::pow(N, 1 - kk) / (kk - 1) + std::pow(N, -kk) / 2 + kk * std::pow(N, -kk - 1) / 12 -
             kk * (kk + 1) * (kk + 2) * std::pow(N, -kk - 3) / 720 +
             kk * (kk + 1) * (kk + 2) * (kk + 3) * (kk + 4) * std::pow(N, -kk - 5) / 30240;
      t[std::size_t(j)] = Double(sum);
    }
    return t;
  }();
  return table[std::size_t(k)];
}

// log(Gamma(2 + E)) for |E| <= 0.5 by its power series, which keeps the
// digits near the zeros of the function at 1 and 2.
Double LogGammaNearTwo(Double E) {
  constexpr Double kEuler = 0.577215664901532860606512090082;
  Double sum = 0, power = -E;  // (-E)^k
  for (int k = 2; k <= 48; ++k) {
    power *= -E;
    const Double term = ZetaMinusOne(k) * power / k;
    sum += term;
    if (std::fabs(term) < 1e-17 * std::fabs(sum)) break;
  }
  return (1 - kEuler) * E + sum;
}

}  // namespace

Double LogGamma(Double X) {
  if (std::isnan(X)) return X;
  if (X <= 0 && X == std::floor(X)) return std::numeric_limits<Double>::infinity();
  if (X < 0.5) return std::log(kPi / std::fabs(std::sin(kPi * X))) - LogGamma(1 - X);
  if (X == 1 || X == 2) return 0;
  if (X > 0.5 && X < 2.5) return X < 1.5 ? LogGammaNearTwo(X - 1) - std::log1p(X - 1) : LogGammaNearTwo(X - 2);
  if (X >= 15) {
    // Stirling's series.
    const Double r = 1 / X, r2 = r * r;
    return (X - 0.5) * std::log(X) - X + kLnSqrt2Pi +
           r * (1.0 / 12 - r2 * (1.0 / 360 - r2 * (1.0 / 1260 - r2 * (1.0 / 1680 - r2 / 1188))));
  }
  Double t;
  const Double a = LanczosSum(X - 1, t);
  return kLnSqrt2Pi + (X - 0.5) * std::log(t) - t + std::log(a);
}

Double Gamma(Double X) {
  if (std::isnan(X) || (X <= 0 && X == std::floor(X))) return kNaN;
  if (X == std::floor(X) && X <= 171) {
    Double f = 1;
    for (int k = 2; k < int(X); ++k) f *= k;
    return f;
  }
  if (X < 0.5) return kPi / (std::sin(kPi * X) * Gamma(1 - X));
  if (X > 171.7) return std::numeric_limits<Double>::infinity();
  Double t;
  const Double a = LanczosSum(X - 1, t);
  return kSqrt2Pi * std::pow(t, (X - 0.5) / 2) * std::exp(-t) * std::pow(t, (X - 0.5) / 2) * a;
}

Double LogBeta(Double A, Double B) { return LogGamma(A) + LogGamma(B) - LogGamma(A + B); }

Double NormalPdf(Double X) { return std::exp(-0.5 * X * X) / kSqrt2Pi; }
Double NormalCdf(Double X) { return 0.5 * std::erfc(-X / std::sqrt(2.0)); }
Double NormalUpper(Double X) { return 0.5 * std::erfc(X / std::sqrt(2.0)); }

Double NormalQuantile(Double P) {
  if (std::isnan(P) || P < 0 || P > 1) return kNaN;
  if (P == 0) return -std::numeric_limits<Double>::infinity();
  if (P == 1) return std::numeric_limits<Double>::infinity();
  if (P > 0.5) return -NormalQuantile(1 - P);
  // Acklam's rational approximations (relative error 1.15e-9)...
  static const Double a[6] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                              1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static const Double b[5] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                              6.680131188771972e+01, -1.328068155288572e+01};
  static const Double c[6] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                              -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  static const Double d[4] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                              3.754408661907416e+00};
  Double x;
  if (P < 0.02425) {
    const Double q = std::sqrt(-2 * std::log(P));
    x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else {
    const Double q = P - 0.5, r = q * q;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  }
  // ... polished by Halley's steps on the distribution.
  for (int i = 0; i < 3; ++i) {
    const Double pdf = NormalPdf(x);
    if (pdf <= 0) break;
    const Double u = (NormalCdf(x) - P) / pdf;
    const Double next = x - u / (1 + x * u / 2);
    if (next == x) break;
    x = next;
  }
  return x;
}

Double BinomialPmf(Double X, Double N, Double P, Double Q) {
  if (P == 0) return X == 0 ? 1 : 0;
  if (Q == 0) return X == N ? 1 : 0;
  if (X == 0) {
    if (N == 0) return 1;
    return std::exp(P < 0.1 ? -DevianceTerm(N, N * Q) - N * P : N * std::log(Q));
  }
  if (X == N) return std::exp(Q < 0.1 ? -DevianceTerm(N, N * P) - N * Q : N * std::log(P));
  if (X < 0 || X > N) return 0;
  const Double lc =
      StirlingError(N) - StirlingError(X) - StirlingError(N - X) - DevianceTerm(X, N * P) - DevianceTerm(N - X, N * Q);
  // log(1 - X / N), from N - X where X is near N.
  const Double lf = std::log(2 * kPi) + std::log(X) + (X < N / 2 ? std::log1p(-X / N) : std::log((N - X) / N));
  return std::exp(lc - 0.5 * lf);
}

Double PoissonPmf(Double X, Double Lambda) {
  if (Lambda == 0) return X == 0 ? 1 : 0;
  if (X < 0) return 0;
  if (X == 0) return std::exp(-Lambda);
  return std::exp(-StirlingError(X) - DevianceTerm(X, Lambda)) / std::sqrt(2 * kPi * X);
}

Double GammaPdf(Double X, Double Shape) {
  if (X < 0) return 0;
  if (X == 0) return Shape < 1 ? std::numeric_limits<Double>::infinity() : Shape > 1 ? 0 : 1;
  if (Shape < 1) return PoissonPmf(Shape, X) * Shape / X;
  return PoissonPmf(Shape - 1, X);
}

Double BetaPdf(Double X, Double A, Double B) {
  if (X < 0 || X > 1) return 0;
  if (X == 0 || X == 1) {
    const Double e = X == 0 ? A : B;
    if (e < 1) return std::numeric_limits<Double>::infinity();
    if (e > 1) return 0;
    return std::exp(-LogBeta(A, B));
  }
  if (A <= 2 || B <= 2) return std::exp((A - 1) * std::log(X) + (B - 1) * std::log1p(-X) - LogBeta(A, B));
  return (A + B - 1) * BinomialPmf(A - 1, A + B - 2, X, 1 - X);
}

// Q(a, x) (AUpper) or P(a, x) for a large shape, by Temme's uniform
// expansion: erfc of eta sqrt(a / 2), eta^2 / 2 = lambda - 1 - ln lambda
// (lambda = x / a), corrected by its first two terms (the series and the
// continued fraction would need some sqrt(a) terms, losing digits to each).
Double GammaTemme(Double A, Double X, bool AUpper) {
  const Double d = (X - A) / A;  // lambda - 1
  Double half;                   // lambda - 1 - ln lambda
  if (std::fabs(d) < 0.1) {
    half = 0;
    Double p = d * d;
    for (int k = 2; k < 60; ++k, p *= d) half += (k % 2 == 0 ? p : -p) / k;
  } else {
    half = d - std::log1p(d);
  }
  const Double eta = std::copysign(std::sqrt(2 * half), d);
  Double c0, c1;
  if (std::fabs(eta) < 0.1) {
    const Double e = eta;
    c0 = -1.0 / 3 + e * (1.0 / 12 + e * (-2.0 / 135 + e * (1.0 / 864 + e * (1.0 / 2835 - e * 139.0 / 777600))));
    c1 = -1.0 / 540 + e * (-1.0 / 288 + e / 378);
  } else {
    c0 = 1 / d - 1 / eta;
    c1 = 1 / (eta * eta * eta) - 1 / (d * d * d) - 1 / (d * d) - 1 / (12 * d);
  }
  const Double r = std::exp(-0.5 * A * eta * eta) / std::sqrt(2 * kPi * A) * (c0 + c1 / A);
  const Double s = eta * std::sqrt(A / 2);
  return AUpper ? 0.5 * std::erfc(s) + r : 0.5 * std::erfc(-s) - r;
}

Double GammaP(Double A, Double X, bool AUpper) {
  if (X <= 0) return AUpper ? 1 : 0;
  if (std::isinf(X)) return AUpper ? 0 : 1;
  if (A >= 1e5) return GammaTemme(A, X, AUpper);
  if (X < A + 1) {
    // The series: x^a e^-x / Gamma(a + 1) (1 + x / (a + 1) + x^2 / ((a + 1)(a + 2)) + ...).
    Double sum = 1, term = 1;
    for (int n = 1; n < 100000; ++n) {
      term *= X / (A + n);
      sum += term;
      if (term < sum * kEpsilon) break;
    }
    const Double p = PoissonPmf(A, X) * sum;
    return AUpper ? 1 - p : p;
  }
  // The continued fraction of Q (Lentz's way).
  Double b = X + 1 - A, c = 1 / kTiny, d = 1 / b, h = d;
  for (int i = 1; i < 100000; ++i) {
    const Double an = -i * (i - A);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const Double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < kEpsilon) break;
  }
  const Double q = PoissonPmf(A, X) * A * h;
  return AUpper ? q : 1 - q;
}

Double BetaI(Double X, Double Y, Double A, Double B, bool AUpper) {
  if (X <= 0) return AUpper ? 1 : 0;
  if (Y <= 0) return AUpper ? 0 : 1;
  // One shape far past the other (a^3 / b^2 under 1E-12: an F or t of
  // a hundred million degrees of freedom and more): the gamma limit,
  // P(a, -N ln(1 - x)) with N = b + (a - 1) / 2, whose error falls as
  // a^3 / N^2 with a small factor; the continued fraction loses digits
  // from the tenth there.
  if (A * A * A < B * B * 1e-12) {
    const Double n = B + (A - 1) / 2;
    return GammaP(A, -n * (X < 0.5 ? std::log1p(-X) : std::log(Y)), AUpper);
  }
  if (B * B * B < A * A * 1e-12) return BetaI(Y, X, B, A, !AUpper);
  if (X > (A + 1) / (A + B + 2)) return BetaI(Y, X, B, A, !AUpper);
  // x^a y^b / (a B(a, b)), then the continued fraction (Lentz's way), in
  // the longer numbers: near the mean (x near (a + 1) / (a + b + 2)) its
  // first terms take away most of their digits.  An x near 1 is taken from
  // y, which holds its digits.
  const Double front = BinomialPmf(A, A + B, X, Y) * B / (A + B);
  using Long = long double;
  const Long x = X <= 0.5 ? Long(X) : 1 - Long(Y), tiny = kTiny;
  const Long qab = Long(A) + B, qap = Long(A) + 1, qam = Long(A) - 1;
  Long c = 1, d = (1 - Long(B) + qab * (1 - x)) / qap;
  if (std::fabs(d) < tiny) d = tiny;
  d = 1 / d;
  Long h = d;
  for (int m = 1; m < 100000; ++m) {
    const Long m2 = 2.0L * m;
    Long aa = m * (B - m) * x / ((qam + m2) * (A + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    h *= d * c;
    aa = -(A + m) * (qab + m) * x / ((A + m2) * (qap + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    const Long del = d * c;
    h *= del;
    if (std::fabs(del - 1) < 1e-19L) break;
  }
  const Double i = Double(front * h);
  return AUpper ? 1 - i : i;
}

Double Quantile(const std::function<Double(Double, bool)>& ACdf, Double P, bool AUpper, Double ALow, Double AHigh) {
  // Below the point: the distribution's part short of P.
  auto below = [&](Double x) {
    const Double f = ACdf(x, AUpper);
    return AUpper ? f > P : f < P;
  };
  Double lo = ALow, hi = AHigh;
  if (std::isinf(hi)) {
    hi = std::max(1.0, ALow + 1);
    // Doubled up to the largest number (a t of one degree of freedom
    // beyond 1E+300 where P is some 1E-300).
    constexpr Double kMax = std::numeric_limits<Double>::max();
    while (below(hi)) {
      lo = hi;
      if (hi >= kMax) return kNaN;
      hi = hi > kMax / 2 ? kMax : hi * 2;
    }
  }
  // Halving the interval, by its ratio where it spans powers of two.
  for (int i = 0; i < 5000; ++i) {
    const Double mid = lo > 0 && hi > 2 * lo ? std::sqrt(lo) * std::sqrt(hi) : lo + (hi - lo) / 2;
    if (mid <= lo || mid >= hi) break;
    if (below(mid))
      lo = mid;
    else
      hi = mid;
  }
  // The nearer of the two ends.
  const Double flo = ACdf(lo, AUpper), fhi = ACdf(hi, AUpper);
  return std::fabs(flo - P) <= std::fabs(fhi - P) ? lo : hi;
}

}  // namespace fpcalc_statmath
