// More functions of the formula calculator (see fpcalc_more.h), with the
// values Gnumeric gives.
#include "platform/sheet/fpcalc_more.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/sheet/fpcalc_values.h"

namespace fpcalc_more {

namespace {

const TNumberFunction kNumberFunctions[] = {
    {"SIGN", 1, 1, 0},
    {"EXP", 1, 1, 0},
    {"LN", 1, 1, 0},
    {"LOG10", 1, 1, 0},
    {"LOG", 1, 2, 10},
    {"SIN", 1, 1, 0},
    {"COS", 1, 1, 0},
    {"TAN", 1, 1, 0},
    {"ASIN", 1, 1, 0},
    {"ACOS", 1, 1, 0},
    {"ATAN", 1, 1, 0},
    {"ATAN2", 2, 2, 0},
    {"SINH", 1, 1, 0},
    {"COSH", 1, 1, 0},
    {"TANH", 1, 1, 0},
    {"ASINH", 1, 1, 0},
    {"ACOSH", 1, 1, 0},
    {"ATANH", 1, 1, 0},
    {"RADIANS", 1, 1, 0},
    {"DEGREES", 1, 1, 0},
    {"TRUNC", 1, 2, 0},
    {"FACT", 1, 1, 0},
    {"EVEN", 1, 1, 0},
    {"ODD", 1, 1, 0},
    {"COMBIN", 2, 2, 0},
    {"PERMUT", 2, 2, 0},
    {"CEILING", 1, 2, std::numeric_limits<Double>::quiet_NaN()},
    {"FLOOR", 1, 2, std::numeric_limits<Double>::quiet_NaN()},
};

constexpr Double kPi = 3.14159265358979323846;

TVal Result(Double AValue) { return std::isfinite(AValue) ? TVal::Num(AValue) : TVal::Err(errOverflow); }

// The whole part of a number, toward zero, at a count of places.
Double Truncated(Double X, Double APlaces) {
  const Double places = std::trunc(APlaces);
  if (places > 15 || places < -308) return places > 0 ? X : 0;
  const Double scale = std::pow(10.0, places);
  // A product just under a whole number (2.78 * 100 is 277.99...) counts as it.
  const Double exact = X * scale;
  const Double nearest = std::round(exact);
  const Double close = 8 * std::numeric_limits<Double>::epsilon() * std::max(1.0, std::fabs(exact));
  const Double whole = std::fabs(exact - nearest) <= close ? nearest : std::trunc(exact);
  return whole / scale;
}

// Away from zero to the next even (AOdd: odd) whole number.
Double EvenOdd(Double X, bool AOdd) {
  const Double sign = X < 0 ? -1 : 1;
  Double a = std::ceil(std::fabs(X));
  if (AOdd) {
    if (std::fmod(a, 2) == 0) a += 1;
  } else if (std::fmod(a, 2) != 0) {
    a += 1;
  }
  return sign * a;
}

}  // namespace

const TNumberFunction* NumberFunction(std::string_view AName) {
  for (const TNumberFunction& f : kNumberFunctions)
    if (AName == f.Name) return &f;
  return nullptr;
}

TVal CalcNumber(std::string_view AName, Double X, Double Y) {
  const TVal noNumber = TVal::Err(errOverflow);  // #NUM!
  if (AName == "SIGN") return TVal::Num(X > 0 ? 1 : X < 0 ? -1 : 0);
  if (AName == "EXP") return Result(std::exp(X));
  if (AName == "LN" || AName == "LOG10") {
    if (X <= 0) return noNumber;
    return Result(AName == "LN" ? std::log(X) : std::log10(X));
  }
  if (AName == "LOG") {
    if (X <= 0 || Y <= 0 || Y == 1) return noNumber;
    return Result(Y == 10 ? std::log10(X) : std::log(X) / std::log(Y));
  }
  if (AName == "SIN") return Result(std::sin(X));
  if (AName == "COS") return Result(std::cos(X));
  if (AName == "TAN") return Result(std::tan(X));
  if (AName == "ASIN" || AName == "ACOS") {
    if (X < -1 || X > 1) return noNumber;
    return Result(AName == "ASIN" ? std::asin(X) : std::acos(X));
  }
  if (AName == "ATAN") return Result(std::atan(X));
  // ATAN2 takes x first, then y.
  if (AName == "ATAN2") return X == 0 && Y == 0 ? TVal::Err(errDivideByZero) : Result(std::atan2(Y, X));
  if (AName == "SINH") return Result(std::sinh(X));
  if (AName == "COSH") return Result(std::cosh(X));
  if (AName == "TANH") return Result(std::tanh(X));
  if (AName == "ASINH") return Result(std::asinh(X));
  if (AName == "ACOSH") return X < 1 ? noNumber : Result(std::acosh(X));
  if (AName == "ATANH") return X <= -1 || X >= 1 ? noNumber : Result(std::atanh(X));
  if (AName == "RADIANS") return Result(X * kPi / 180);
  if (AName == "DEGREES") return Result(X * 180 / kPi);
  if (AName == "TRUNC") return Result(Truncated(X, Y));
  if (AName == "FACT") {
    if (X < 0) return noNumber;
    // A whole number's product; of a broken one, the gamma function's value.
    if (X != std::floor(X)) return Result(std::tgamma(X + 1));
    Double r = 1;
    for (Double k = 2; k <= X && std::isfinite(r); ++k) r *= k;
    return Result(r);
  }
  if (AName == "EVEN" || AName == "ODD") return Result(EvenOdd(X, AName == "ODD"));
  if (AName == "PERMUT") {
    const Double n = std::trunc(X), k = std::trunc(Y);
    if (n < 0 || k < 0 || k > n) return noNumber;
    Double r = 1;
    for (Double i = 0; i < k && std::isfinite(r); ++i) r *= n - i;
    return Result(r);
  }
  if (AName == "CEILING" || AName == "FLOOR") {
    // To a multiple of the step (of the number's sign when not given),
    // away from zero (CEILING) or toward it; a step against the number's
    // sign is #NUM!.
    const bool up = AName == "CEILING";
    if (std::isnan(Y)) Y = X < 0 ? -1 : 1;
    if (X == 0) return TVal::Num(0);
    if ((X > 0 && Y < 0) || (X < 0 && Y > 0)) return noNumber;
    if (Y == 0) return up ? TVal::Num(0) : TVal::Err(errDivideByZero);
    Double q = X / Y;
    const Double nearest = std::round(q);
    if (std::fabs(q - nearest) <= 1e-12 * std::max(1.0, std::fabs(q))) q = nearest;
    return Result((up ? std::ceil(q) : std::floor(q)) * Y);
  }
  if (AName == "COMBIN") {
    const Double n = std::trunc(X), k = std::trunc(Y);
    if (n < 0 || k < 0 || k > n) return noNumber;
    Double r = 1;
    const Double m = std::min(k, n - k);
    for (Double i = 1; i <= m && std::isfinite(r); ++i) r = r * (n - m + i) / i;
    return Result(std::round(r));
  }
  return noNumber;
}

bool IsValueFunction(std::string_view AName) {
  for (const char* name : {"ISNA", "ISERR", "ISLOGICAL", "ISNONTEXT", "ISREF", "N", "T", "ERROR.TYPE"})
    if (AName == name) return true;
  return false;
}

bool ValueFunction(std::string_view AName, const TVal& AArg, const TVal& AValue, TVal& AResult) {
  const bool error = AValue.Kind == TVal::vError;
  if (AName == "ISNA") {
    AResult = TVal::Bool(error && AValue.E == errArgError);
  } else if (AName == "ISERR") {
    AResult = TVal::Bool(error && AValue.E != errArgError);
  } else if (AName == "ISLOGICAL") {
    AResult = TVal::Bool(AValue.Kind == TVal::vBool);
  } else if (AName == "ISNONTEXT") {
    AResult = TVal::Bool(AValue.Kind != TVal::vText);
  } else if (AName == "ISREF") {
    AResult = TVal::Bool(AArg.Kind == TVal::vRef);
  } else if (AName == "N") {
    // A number, a Boolean's 1 or 0; a text as Gnumeric reads it.
    Double x = 0;
    if (error)
      AResult = AValue;
    else if (AValue.Kind == TVal::vNumber || AValue.Kind == TVal::vBool)
      AResult = TVal::Num(AValue.N);
    else if (AValue.Kind == TVal::vText && fpcalc::TextNumber(AValue.S, x))
      AResult = TVal::Num(x);
    else
      AResult = TVal::Num(0);
  } else if (AName == "T") {
    AResult = error ? AValue : AValue.Kind == TVal::vText ? AValue : TVal::Text("");
  } else if (AName == "ERROR.TYPE") {
    static const TsErrorValue kOrder[] = {errEmptyIntersection, errDivideByZero, errWrongType, errIllegalRef,
                                          errWrongName,         errOverflow,     errArgError};
    AResult = TVal::Err(errArgError);
    for (int i = 0; i < 7; ++i)
      if (error && AValue.E == kOrder[i]) AResult = TVal::Num(i + 1);
  } else {
    return false;
  }
  return true;
}

bool IsListFunction(std::string_view AName, bool& ATakesK) {
  ATakesK = AName == "PERCENTILE" || AName == "QUARTILE";
  for (const char* name : {"GEOMEAN", "HARMEAN", "DEVSQ", "AVEDEV", "MODE", "KURT", "SKEW"})
    if (AName == name) return true;
  return ATakesK;
}

TVal CalcList(std::string_view AName, std::vector<Double> AList, Double K) {
  const TVal noNumber = TVal::Err(errOverflow);
  const Double n = Double(AList.size());
  // The spreads take values beyond 1E+150 (or all under 1E-150) by a power
  // of two first, that their squares neither overflow nor vanish: DEVSQ and
  // AVEDEV are scaled back, KURT and SKEW do not change.
  Double scale = 1;
  if (AName == "DEVSQ" || AName == "AVEDEV" || AName == "KURT" || AName == "SKEW") {
    Double top = 0;
    for (Double x : AList) top = std::max(top, std::fabs(x));
    if (std::isfinite(top) && top > 0 && (top > 1e150 || top < 1e-150)) scale = std::ldexp(1.0, std::ilogb(top));
    for (Double& x : AList) x /= scale;
  }
  Double mean = 0;
  for (Double x : AList) mean += x;
  if (!AList.empty()) mean /= n;
  if (AName == "GEOMEAN" || AName == "HARMEAN") {
    if (AList.empty()) return noNumber;
    for (Double x : AList)
      if (x <= 0) return noNumber;
    // In long double: the reciprocals of values near the Double's least
    // do not overflow, and the root of the product keeps its digits.
    long double sum = 0;
    for (Double x : AList) sum += AName == "GEOMEAN" ? std::log((long double)x) : 1 / (long double)x;
    return Result(Double(AName == "GEOMEAN" ? std::exp(sum / n) : n / sum));
  }
  if (AName == "DEVSQ" || AName == "AVEDEV") {
    if (AList.empty()) return AName == "DEVSQ" ? TVal::Num(0) : noNumber;
    Double sum = 0;
    for (Double x : AList) sum += AName == "DEVSQ" ? (x - mean) * (x - mean) : std::fabs(x - mean);
    return Result(AName == "DEVSQ" ? sum * scale * scale : sum / n * scale);
  }
  if (AName == "MODE") {
    // The value most often in the list, the first of them in a tie; none
    // repeated is #N/A.
    Double best = 0;
    std::size_t most = 1;
    for (std::size_t i = 0; i < AList.size(); ++i) {
      const std::size_t count = std::size_t(std::count(AList.begin(), AList.end(), AList[i]));
      if (count > most) {
        most = count;
        best = AList[i];
      }
    }
    return most > 1 ? TVal::Num(best) : TVal::Err(errArgError);
  }
  if (AName == "KURT" || AName == "SKEW") {
    const bool kurt = AName == "KURT";
    if (n < (kurt ? 4 : 3)) return TVal::Err(errDivideByZero);
    Double squares = 0;
    for (Double x : AList) squares += (x - mean) * (x - mean);
    const Double sd = std::sqrt(squares / (n - 1));
    if (sd == 0) return TVal::Err(errDivideByZero);
    Double sum = 0;
    for (Double x : AList) sum += std::pow((x - mean) / sd, kurt ? 4 : 3);
    if (!kurt) return Result(n / ((n - 1) * (n - 2)) * sum);
    return Result(n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * sum - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)));
  }
  // PERCENTILE, QUARTILE: between the two values nearest the place.
  if (AName == "QUARTILE") {
    K = std::trunc(K);
    if (K < 0 || K > 4) return noNumber;
    K /= 4;
  }
  if (AList.empty() || K < 0 || K > 1) return noNumber;
  std::sort(AList.begin(), AList.end());
  const Double place = K * (n - 1);
  const std::size_t below = std::size_t(std::floor(place));
  if (below + 1 >= AList.size()) return TVal::Num(AList[below]);
  const Double part = place - Double(below), step = AList[below + 1] - AList[below];
  // (Between values whose difference overflows: each by its weight.)
  if (!std::isfinite(step)) return Result(AList[below] * (1 - part) + AList[below + 1] * part);
  return Result(AList[below] + part * step);
}

TVal Days360(Double AStart, Double AEnd, bool AEuropean) {
  if (AStart > AEnd) {
    TVal v = Days360(AEnd, AStart, AEuropean);
    if (v.Kind == TVal::vNumber) v.N = -v.N;
    return v;
  }
  Int64 day1, day2, y1, m1, d1, y2, m2, d2;
  if (!fpcalc::DayOfSerial(AStart, day1) || !fpcalc::DayOfSerial(AEnd, day2)) return TVal::Err(errOverflow);
  fpcalc::CivilFromDays(day1, y1, m1, d1);
  fpcalc::CivilFromDays(day2, y2, m2, d2);
  if (AEuropean) {
    d1 = std::min<Int64>(d1, 30);
    d2 = std::min<Int64>(d2, 30);
  } else {
    auto lastOfFebruary = [](Int64 AYear, Int64 AMonth, Int64 ADay) {
      const bool leap = (AYear % 4 == 0 && AYear % 100 != 0) || AYear % 400 == 0;
      return AMonth == 2 && ADay == (leap ? 29 : 28);
    };
    const Int64 first = d1;
    const bool february1 = lastOfFebruary(y1, m1, d1);
    if (february1 && lastOfFebruary(y2, m2, d2)) d2 = 30;
    if (february1) d1 = 30;
    if (d2 == 31 && first >= 30) d2 = 30;
    if (d1 == 31) d1 = 30;
  }
  return TVal::Num(Double((y2 - y1) * 360 + (m2 - m1) * 30 + (d2 - d1)));
}

}  // namespace fpcalc_more
