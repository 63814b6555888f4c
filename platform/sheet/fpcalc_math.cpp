// The mathematical and engineering functions of the formula calculator
// (see fpcalc_math.h), with the values Gnumeric gives; those Gnumeric
// lacks (ERF.PRECISE, FLOOR.MATH...) as Excel documents them.
#include "platform/sheet/fpcalc_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace fpcalc_math {

namespace {

using fpcalc_array::TMatrix;
using fpcalc_array::ToNumber;
using fpcalc_array::ToText;

constexpr Double kPi = 3.14159265358979323846;
constexpr Double kTwo53 = 9007199254740992.0;
constexpr Double kTwo48 = 281474976710656.0;

TVal Result(Double AValue) { return std::isfinite(AValue) ? TVal::Num(AValue) : TVal::Err(errOverflow); }
const TVal kNum = TVal::Err(errOverflow);

// The arguments of one call.
struct TArgs {
  const std::vector<TVal>& Args;
  fpcalc_stat::TStatHost& Host;
  TsErrorValue Err = errOK;

  std::size_t Count() const { return Args.size(); }
  bool Given(std::size_t i) const { return i < Args.size() && Args[i].Kind != TVal::vMissing; }
  // An argument as a number; ADefault where it is not given.
  bool Num(std::size_t i, Double& AOut, Double ADefault = 0) {
    if (!Given(i)) {
      AOut = ADefault;
      return true;
    }
    return ToNumber(Host.Scalar(Args[i]), AOut, Err);
  }
  bool Whole(std::size_t i, Double& AOut, Double ADefault = 0) {
    if (!Num(i, AOut, ADefault)) return false;
    AOut = std::trunc(AOut);
    return true;
  }
  // An argument as a text (a number as the cell shows it; a Boolean is
  // none).
  bool Text(std::size_t i, AnsiString& AOut) {
    const TVal v = Host.Scalar(Args[i]);
    if (v.IsErr() || v.Kind == TVal::vBool) {
      Err = v.IsErr() ? v.E : errWrongType;
      return false;
    }
    AOut = ToText(v);
    return true;
  }
  // The numbers of the arguments from AFrom on: of a range or array its
  // numbers (other values passed over; with ANoTexts a text is #VALUE!), a
  // value given itself as a number (a text passed over); the first error
  // is the result.
  bool Numbers(std::size_t AFrom, std::vector<Double>& AOut, bool ANoTexts = false) {
    for (std::size_t i = AFrom; i < Args.size(); ++i) {
      const TVal& arg = Args[i];
      if (arg.Kind == TVal::vMissing) continue;
      if (arg.Kind == TVal::vRef || arg.Kind == TVal::vArray) {
        TMatrix m;
        if (!Host.Matrix(arg, m)) {
          Err = errWrongType;
          return false;
        }
        for (const TVal& v : m.Head) {
          if (v.IsErr()) {
            Err = v.E;
            return false;
          }
          if (ANoTexts && v.Kind == TVal::vText) {
            Err = errWrongType;
            return false;
          }
          if (v.Kind == TVal::vNumber) AOut.push_back(v.N);
        }
        continue;
      }
      const TVal v = Host.Scalar(arg);
      if (v.Kind == TVal::vText) continue;
      Double x;
      if (!ToNumber(v, x, Err)) return false;
      AOut.push_back(x);
    }
    return true;
  }
  TVal Error() const { return TVal::Err(Err); }
};

// ---- Whole numbers ----

Double Gcd(Double A, Double B) {
  while (B != 0) {
    const Double r = std::fmod(A, B);
    A = B;
    B = r;
  }
  return A;
}

TVal GcdLcm(TArgs& A, bool ALcm) {
  std::vector<Double> xs;
  if (!A.Numbers(0, xs)) return A.Error();
  if (xs.empty()) return kNum;
  // (No number is a multiple of 0, and every one divides it.)
  Double r = ALcm ? 1 : 0;
  for (Double x : xs) {
    x = std::floor(x);
    if (x < 0) return kNum;
    if (ALcm) {
      if (x == 0) return kNum;
      r = r / Gcd(r, x) * x;
      if (!std::isfinite(r)) return kNum;
    } else {
      r = Gcd(x, r);
    }
  }
  return r == 0 ? kNum : TVal::Num(r);
}

// Whether AQ is a whole number but for the last bits of a division.
Double Nearly(Double AQ) {
  const Double nearest = std::round(AQ);
  return std::fabs(AQ - nearest) <= 1e-12 * std::max(1.0, std::fabs(AQ)) ? nearest : AQ;
}

TVal MRound(Double N, Double M) {
  if (M == 0) return TVal::Num(0);
  if ((N > 0 && M < 0) || (N < 0 && M > 0)) return kNum;
  const Double q = N / M;
  Double whole = std::trunc(q);
  if (std::fabs(q - whole) >= 0.5 - 1e-12) whole += 1;
  return Result(whole * M);
}

TVal Multinomial(TArgs& A) {
  std::vector<Double> xs;
  if (!A.Numbers(0, xs)) return A.Error();
  Double r = 1, s = 0, logs = 0;
  for (Double x : xs) {
    x = std::trunc(x);
    if (x < 0) return kNum;
    if (s + x > 1e6) return kNum;  // far past the largest number
    for (Double j = 1; j <= x; ++j) {
      ++s;
      r = r * s / j;
      logs += std::log(s / j);
    }
  }
  if (!std::isfinite(r) || logs > 709.8) return kNum;
  return TVal::Num(std::round(r) == r || r > kTwo53 ? r : std::round(r));
}

TVal FactDouble(Double N) {
  N = std::trunc(N);
  if (N < 0) return kNum;
  if (N > 400) return kNum;  // (Gnumeric: infinity)
  Double r = 1;
  for (Double k = N; k > 1; k -= 2) r *= k;
  return Result(r);
}

TVal Combina(Double N, Double K) {
  N = std::trunc(N);
  K = std::trunc(K);
  if (N <= 0 || K < 0) return kNum;
  if (K == 0) return TVal::Num(1);
  // COMBIN(N + K - 1; K), over the smaller of K and N - 1.
  const Double top = N + K - 1, k = std::min(K, N - 1);
  if (k > 1e6) return kNum;
  Double r = 1;
  for (Double i = 1; i <= k; ++i) {
    r = r * (top - k + i) / i;
    if (!std::isfinite(r)) return kNum;
  }
  return TVal::Num(r < kTwo53 ? std::round(r) : r);
}

TVal SeriesSum(TArgs& A) {
  Double x, n, m;
  if (!A.Num(0, x) || !A.Num(1, n) || !A.Num(2, m)) return A.Error();
  std::vector<Double> coefs;
  if (!A.Numbers(3, coefs, true)) return A.Error();
  Double sum = 0;
  for (std::size_t i = 0; i < coefs.size(); ++i) sum += coefs[i] * std::pow(x, n + Double(i) * m);
  return Result(sum);
}

// ---- The later rounding ----

// N to a multiple of ASig: up (or away from 0 below 0 with AAway), or
// down (toward 0 below 0 with AAway).
TVal RoundTo(Double N, Double ASig, bool AUp, bool AAway) {
  ASig = std::fabs(ASig);
  if (ASig == 0 || N == 0) return TVal::Num(0);
  const Double q = Nearly(N / ASig);
  Double whole;
  if (N < 0 && AAway)
    whole = AUp ? -std::ceil(-q) : -std::floor(-q);
  else
    whole = AUp ? std::ceil(q) : std::floor(q);
  return Result(whole * ASig);
}

// ---- Numbers in other bases ----

// A digit of a radix up to 36 (0-9, then a-z or A-Z), or -1.
int DigitOf(char ACh) {
  if (ACh >= '0' && ACh <= '9') return ACh - '0';
  if (ACh >= 'a' && ACh <= 'z') return ACh - 'a' + 10;
  if (ACh >= 'A' && ACh <= 'Z') return ACh - 'A' + 10;
  return -1;
}

// The number of a text of up to 10 digits of the base (2, 8 or 16):
// 10 digits with the first's top bit set are a negative number (two's
// complement); false for another text.
bool FromBase(const AnsiString& AText, int ABase, Double& AOut) {
  if (AText.size() > 10) return false;
  Double r = 0;
  for (char ch : AText) {
    const int d = DigitOf(ch);
    if (d < 0) return false;
    if (d >= ABase) return false;
    r = r * ABase + d;
  }
  const Double full = std::pow(Double(ABase), 10);
  if (AText.size() == 10 && r >= full / 2) r -= full;
  AOut = r;
  return true;
}

// The text of a whole number in the base (2, 8 or 16) in APlaces digits
// (0: as many as it takes); a negative number as 10 digits of two's
// complement.  #NUM! out of the base's range or in too few places.
TVal ToBase(Double N, int ABase, Double APlaces, bool APlacesGiven) {
  const Double full = std::pow(Double(ABase), 10);
  N = std::trunc(N);
  if (N < -full / 2 || N >= full / 2) return kNum;
  if (APlacesGiven) {
    APlaces = std::trunc(APlaces);
    if (APlaces < 0 || APlaces > 10) return kNum;
  }
  Double u = N < 0 ? N + full : N;
  std::string digits;
  do {
    const int d = int(std::fmod(u, ABase));
    digits.insert(digits.begin(), "0123456789ABCDEF"[d]);
    u = std::floor(u / ABase);
  } while (u > 0);
  if (N >= 0 && APlacesGiven) {
    if (Double(digits.size()) > APlaces) return kNum;
    digits.insert(0, std::size_t(APlaces) - digits.size(), '0');
  }
  return TVal::Text(digits);
}

int BaseOf(char ACode) { return ACode == 'B' ? 2 : ACode == 'O' ? 8 : ACode == 'D' ? 10 : 16; }

// BIN2DEC, DEC2HEX...: the function of the name, or false.
bool BaseConversion(const std::string& AName, TArgs& A, TVal& AResult) {
  if (AName.size() != 7 || AName.compare(3, 1, "2") != 0) return false;
  static const char* const kCodes[] = {"BIN", "OCT", "DEC", "HEX"};
  int from = -1, to = -1;
  for (int i = 0; i < 4; ++i) {
    if (AName.compare(0, 3, kCodes[i]) == 0) from = i;
    if (AName.compare(4, 3, kCodes[i]) == 0) to = i;
  }
  if (from < 0 || to < 0 || from == to) return false;
  const bool toDecimal = to == 2;
  if (A.Count() < 1 || A.Count() > (toDecimal ? 1u : 2u)) {
    AResult = TVal();
    return true;
  }
  Double n;
  if (from == 2) {
    if (!A.Num(0, n)) {
      AResult = A.Error();
      return true;
    }
  } else {
    AnsiString text;
    if (!A.Text(0, text)) {
      AResult = A.Error();
      return true;
    }
    if (!FromBase(text, BaseOf(kCodes[from][0]), n)) {
      AResult = kNum;
      return true;
    }
  }
  Double places = 0;
  if (!toDecimal && !A.Num(1, places)) {
    AResult = A.Error();
    return true;
  }
  AResult = toDecimal ? TVal::Num(n) : ToBase(n, BaseOf(kCodes[to][0]), places, A.Given(1));
  return true;
}

// BASE: a whole number from 0 below 2^53 in a radix from 2 to 36, at
// least AMinLength digits.
TVal BaseText(Double N, Double ARadix, Double AMinLength) {
  // (Gnumeric writes a negative number's two's complement and any number
  // past 2^53: Excel's range is taken.)
  N = std::trunc(N);
  ARadix = std::trunc(ARadix);
  AMinLength = std::trunc(AMinLength);
  if (N < 0 || N >= kTwo53 || ARadix < 2 || ARadix > 36 || AMinLength < 0 || AMinLength > 255) return kNum;
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[int(std::fmod(N, ARadix))]);
    N = std::floor(N / ARadix);
  } while (N > 0);
  if (Double(digits.size()) < AMinLength) digits.insert(0, std::size_t(AMinLength) - digits.size(), '0');
  return TVal::Text(digits);
}

// DECIMAL: the number of a text in a radix from 2 to 36.
TVal DecimalOf(const AnsiString& AText, Double ARadix) {
  ARadix = std::trunc(ARadix);
  if (ARadix < 2 || ARadix > 36 || AText.size() > 255) return kNum;
  Double r = 0;
  for (char ch : AText) {
    const int d = DigitOf(ch);
    if (d < 0) return kNum;
    if (d >= ARadix) return kNum;
    r = r * ARadix + d;
  }
  return Result(r);
}

// ---- Bits ----

// The numbers of the bit functions: their whole parts, as Gnumeric takes
// them; from 0 below 2^48, as Excel (Gnumeric takes any).
bool IsBits(Double X) { return X >= 0 && X < kTwo48; }

TVal Bits(const std::string& AName, Double X, Double Y) {
  X = std::trunc(X);
  Y = std::trunc(Y);
  if (!IsBits(X)) return kNum;
  if (AName == "BITLSHIFT" || AName == "BITRSHIFT") {
    Y = std::trunc(Y);
    if (std::fabs(Y) > 53) return kNum;
    const Double shift = AName == "BITLSHIFT" ? Y : -Y;
    const Double r = shift >= 0 ? X * std::pow(2.0, shift) : std::floor(X / std::pow(2.0, -shift));
    return r < kTwo48 ? TVal::Num(r) : kNum;
  }
  if (!IsBits(Y)) return kNum;
  const auto a = static_cast<std::uint64_t>(X), b = static_cast<std::uint64_t>(Y);
  const std::uint64_t r = AName == "BITAND" ? (a & b) : AName == "BITOR" ? (a | b) : (a ^ b);
  return TVal::Num(Double(r));
}

// ---- Bessel functions ----

// Of a whole order from 0 (its whole part, as Excel: Gnumeric takes any
// order, and Y of X below 0).
TVal Bessel(char AKind, Double X, Double N) {
  N = std::trunc(N);
  if (N < 0) return kNum;
  if ((AKind == 'Y' || AKind == 'K') && X <= 0) return kNum;
  const Double sign = X < 0 && std::fmod(N, 2) != 0 ? -1 : 1;
  const Double ax = std::fabs(X);
  Double r;
  switch (AKind) {
    case 'J':
      r = sign * std::cyl_bessel_j(N, ax);
      break;
    case 'I':
      r = sign * std::cyl_bessel_i(N, ax);
      break;
    case 'Y':
      r = std::cyl_neumann(N, ax);
      break;
    default:
      r = std::cyl_bessel_k(N, ax);
      break;
  }
  return Result(r);
}

// ---- AGGREGATE ----

// Whether a cell's formula is a subtotal (SUBTOTAL or AGGREGATE), which
// a subtotal over it passes over.
bool IsSubtotalCell(const TCell* ACell) {
  if (!ACell || !ACell->HasFormula()) return false;
  std::string f = ACell->FormulaValue;
  std::transform(f.begin(), f.end(), f.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
  return f.find("SUBTOTAL(") != std::string::npos || f.find("AGGREGATE(") != std::string::npos;
}

// The value of a list for AGGREGATE's function 1 to 13 (AFilled: the
// values not empty, for COUNTA).
TVal AggregateOf(int AFunction, std::vector<Double> AList, Double AFilled) {
  const Double n = Double(AList.size());
  Double sum = 0, product = 1;
  for (Double x : AList) {
    sum += x;
    product *= x;
  }
  // (The squares by a power of two, the mean by 2^-64 where the sum
  // overflows: values near the Double's limits hold.)
  auto squares = [&]() {
    Double scale;
    const Double q = fpcalc_stat::ScaledSquares(AList, scale);
    return q * scale * scale;
  };
  auto Deviation = [&](Double ADivisor) {
    Double scale;
    const Double q = fpcalc_stat::ScaledSquares(AList, scale);
    return scale * std::sqrt(q / ADivisor);
  };
  auto mean = [&]() {
    if (std::isfinite(sum)) return sum / n;
    Double scaled = 0;
    for (Double x : AList) scaled += std::ldexp(x, -64);
    return std::ldexp(scaled / n, 64);
  };
  const std::vector<Double> unsorted = AList;
  std::sort(AList.begin(), AList.end());
  switch (AFunction) {
    case 1:
      return n ? Result(mean()) : TVal::Err(errDivideByZero);
    case 2:
      return TVal::Num(n);
    case 3:
      return TVal::Num(AFilled);
    case 4:
      return TVal::Num(n ? AList.back() : 0);
    case 5:
      return TVal::Num(n ? AList.front() : 0);
    case 6:
      return Result(n ? product : 0);
    case 7:
      return n > 1 ? Result(Deviation(n - 1)) : TVal::Err(errDivideByZero);
    case 8:
      return n > 0 ? Result(Deviation(n)) : TVal::Err(errDivideByZero);
    case 9:
      return Result(sum);
    case 10:
      return n > 1 ? Result(squares() / (n - 1)) : TVal::Err(errDivideByZero);
    case 11:
      return n > 0 ? Result(squares() / n) : TVal::Err(errDivideByZero);
    case 12: {
      if (!n) return kNum;
      const std::size_t m = AList.size() / 2;
      return TVal::Num(AList.size() % 2 ? AList[m] : (AList[m - 1] + AList[m]) / 2);
    }
    default:
      break;
  }
  // 13: the value most often in the list (of those, the one met first, as
  // MODE.SNGL gives it), #N/A where none is there twice.
  std::map<Double, Double> counts;
  for (Double x : unsorted) ++counts[x];
  Double best = 0, most = 1;
  for (Double x : unsorted)
    if (counts[x] > most) {
      most = counts[x];
      best = x;
    }
  return most > 1 ? TVal::Num(best) : TVal::Err(errArgError);
}

// The value of the sorted list at a fraction K of its places: from the
// first to the last (.INC), or past both ends by one place (.EXC).
TVal PercentileOf(const std::vector<Double>& ASorted, Double K, bool AExclusive) {
  const Double n = Double(ASorted.size());
  if (!n || K < 0 || K > 1) return kNum;
  const Double at = AExclusive ? K * (n + 1) - 1 : K * (n - 1);
  if (at < 0 || at > n - 1) return kNum;
  const std::size_t i = std::size_t(std::floor(at));
  const Double part = at - Double(i);
  if (i + 1 >= ASorted.size()) return TVal::Num(ASorted[i]);
  // (Between values whose difference overflows: each by its weight.)
  const Double step = ASorted[i + 1] - ASorted[i];
  return TVal::Num(std::isfinite(step) ? ASorted[i] + part * step : ASorted[i] * (1 - part) + ASorted[i + 1] * part);
}

// AGGREGATE(function; options; references...) for functions 1 to 13, and
// (function; options; array; k) for 14 to 19 (LARGE, SMALL,
// PERCENTILE.INC, QUARTILE.INC, PERCENTILE.EXC, QUARTILE.EXC).  Options
// 0 to 3 pass over the subtotals in the ranges, 4 to 7 take them; 1, 3, 5
// and 7 pass over the hidden rows; 2, 3, 6 and 7 pass over the errors.
TVal Aggregate(TArgs& A) {
  Double fn, options;
  if (!A.Whole(0, fn) || !A.Whole(1, options)) return A.Error();
  if (fn < 1 || fn > 19 || options < 0 || options > 7 || A.Count() < 3) return TVal::Err(errWrongType);
  const int f = int(fn), o = int(options);
  const bool withK = f >= 14, skipSubtotals = o <= 3, skipHidden = o % 2 == 1, skipErrors = o == 2 || o == 3 || o >= 6;
  if (withK && A.Count() != 4) return TVal::Err(errWrongType);
  std::vector<Double> list;
  Double filled = 0;
  TsErrorValue err = errOK;
  auto take = [&](const TVal& v) {
    if (v.Kind == TVal::vEmpty || v.Kind == TVal::vMissing) return;
    if (v.IsErr()) {
      if (!skipErrors && err == errOK) err = v.E;
      return;
    }
    ++filled;
    if (v.Kind == TVal::vNumber) list.push_back(v.N);
  };
  for (std::size_t i = 2; i < (withK ? 3 : A.Count()); ++i) {
    const TVal& arg = A.Args[i];
    if (arg.Kind == TVal::vMissing) continue;
    if (arg.Kind != TVal::vRef && arg.Kind != TVal::vArray) {
      // A value given itself counts as SUM takes it.
      const TVal v = A.Host.Scalar(arg);
      Double x;
      if (v.IsErr()) {
        take(v);
        continue;
      }
      if (!ToNumber(v, x, A.Err)) return A.Error();
      take(TVal::Num(x));
      continue;
    }
    for (const fpcalc_array::TArea& area :
         arg.Kind == TVal::vRef ? arg.Areas() : std::vector<fpcalc_array::TArea>{{}}) {
      TMatrix m;
      if (!A.Host.Matrix(arg.Kind == TVal::vRef ? TVal::Area(area) : arg, m)) return TVal::Err(errWrongType);
      for (LongWord r = 0; r < m.HeadRows; ++r)
        for (LongWord c = 0; c < m.Cols; ++c) {
          if (area.Sheet) {
            const LongWord row = area.R1 + r, col = area.C1 + c;
            if (skipHidden && area.Sheet->HiddenRows().count(row)) continue;
            if (skipSubtotals && IsSubtotalCell(area.Sheet->FindCell(row, col))) continue;
          }
          take(m.Head[std::size_t(r) * m.Cols + c]);
        }
    }
  }
  if (err != errOK) return TVal::Err(err);
  if (!withK) return AggregateOf(f, std::move(list), filled);
  Double k;
  if (!A.Num(3, k)) return A.Error();
  std::sort(list.begin(), list.end());
  switch (f) {
    case 14:
    case 15: {
      k = std::ceil(k);
      if (k < 1 || k > Double(list.size())) return kNum;
      return TVal::Num(f == 14 ? list[list.size() - std::size_t(k)] : list[std::size_t(k) - 1]);
    }
    case 16:
      return PercentileOf(list, k, false);
    case 18:
      return PercentileOf(list, k, true);
    default:
      break;
  }
  k = std::trunc(k);
  if (f == 17 ? (k < 0 || k > 4) : (k < 1 || k > 3)) return kNum;
  return PercentileOf(list, k / 4, f == 19);
}

// ---- The later trigonometric functions, ARABIC ----

// COT, CSC, SEC and their hyperbolic forms, ACOT, ACOTH: #NUM! at a pole
// (as Gnumeric; Excel gives #DIV/0!), and for COT, CSC and SEC past 2^27
// (as Excel; Gnumeric calculates them).  ACOT is from 0 to pi (Excel's;
// Gnumeric's is negative below 0).
TVal Trigonometric(const std::string& AName, Double X) {
  if ((AName == "COT" || AName == "CSC" || AName == "SEC") && std::fabs(X) >= 134217728.0) return kNum;
  Double r;
  if (AName == "COT")
    r = 1 / std::tan(X);
  else if (AName == "CSC")
    r = 1 / std::sin(X);
  else if (AName == "SEC")
    r = 1 / std::cos(X);
  else if (AName == "COTH")
    r = 1 / std::tanh(X);
  else if (AName == "CSCH")
    r = 1 / std::sinh(X);
  else if (AName == "SECH")
    r = 1 / std::cosh(X);
  else if (AName == "ACOT")
    r = kPi / 2 - std::atan(X);
  else  // ACOTH
    r = std::fabs(X) <= 1 ? std::numeric_limits<Double>::quiet_NaN() : 0.5 * std::log((X + 1) / (X - 1));
  return Result(r);
}

// ARABIC: a Roman numeral of any case, between spaces, with "-" before
// it for a negative number; a letter is taken away where a greater one
// follows it ("IM" 999), as Excel and Gnumeric read them.  Another
// character (Gnumeric passes it over) is #VALUE!, as in Excel.
TVal Arabic(AnsiString AText) {
  while (!AText.empty() && AText.back() == ' ') AText.pop_back();
  std::size_t from = AText.find_first_not_of(' ');
  if (from == AnsiString::npos) return TVal::Num(0);
  const bool negative = AText[from] == '-';
  if (negative) ++from;
  if (AText.size() - from > 255) return TVal::Err(errWrongType);
  std::vector<Double> values;
  for (std::size_t i = from; i < AText.size(); ++i) {
    static const char kLetters[] = "IVXLCDM";
    static const Double kValues[] = {1, 5, 10, 50, 100, 500, 1000};
    const char* at = std::strchr(kLetters, std::toupper(static_cast<unsigned char>(AText[i])));
    if (!at || !*at) return TVal::Err(errWrongType);
    values.push_back(kValues[at - kLetters]);
  }
  Double r = 0;
  for (std::size_t i = 0; i < values.size(); ++i)
    r += i + 1 < values.size() && values[i] < values[i + 1] ? -values[i] : values[i];
  return TVal::Num(negative ? -r : r);
}

// ROMAN: a whole number from 0 to 3999 in Roman numerals, classic (form
// 0) or more concise (forms 1 to 4 take a letter away from one up to 10,
// 20, 100 or 1000 times as great: 499 is CDXCIX, LDVLIV, XDIX, VDIV, ID).
// TRUE is the classic form and FALSE the most concise, as Excel
// documents it (Gnumeric takes them as 1 and 0).
TVal Roman(Double N, Double AForm) {
  N = std::trunc(N);
  AForm = std::trunc(AForm);
  if (N < 0 || N > 3999 || AForm < 0 || AForm > 4) return TVal::Err(errWrongType);
  struct TNumeral {
    int Value, Form;
    const char* Text;
  };
  static const TNumeral kNumerals[] = {{1000, 0, "M"}, {999, 4, "IM"}, {995, 3, "VM"}, {990, 2, "XM"}, {950, 1, "LM"},
                                       {900, 0, "CM"}, {500, 0, "D"},  {499, 4, "ID"}, {495, 3, "VD"}, {490, 2, "XD"},
                                       {450, 1, "LD"}, {400, 0, "CD"}, {100, 0, "C"},  {99, 2, "IC"},  {95, 1, "VC"},
                                       {90, 0, "XC"},  {50, 0, "L"},   {49, 2, "IL"},  {45, 1, "VL"},  {40, 0, "XL"},
                                       {10, 0, "X"},   {9, 0, "IX"},   {5, 0, "V"},    {4, 0, "IV"},   {1, 0, "I"}};
  int n = int(N);
  std::string out;
  for (const TNumeral& r : kNumerals)
    while (r.Form <= AForm && n >= r.Value) {
      out += r.Text;
      n -= r.Value;
    }
  return TVal::Text(out);
}

struct TMathArity {
  const char* Name;
  unsigned Min, Max;
};
const TMathArity kMathArities[] = {
    {"ERF", 1, 2},         {"ERFC", 1, 1},         {"ERF.PRECISE", 1, 1},   {"ERFC.PRECISE", 1, 1},
    {"COMBINA", 2, 2},     {"GCD", 1, 255},        {"LCM", 1, 255},         {"MROUND", 2, 2},
    {"QUOTIENT", 2, 2},    {"SQRTPI", 1, 1},       {"MULTINOMIAL", 1, 255}, {"SERIESSUM", 4, 4},
    {"FACTDOUBLE", 1, 1},  {"DELTA", 1, 2},        {"GESTEP", 1, 2},        {"ISEVEN", 1, 1},
    {"ISODD", 1, 1},       {"BESSELJ", 2, 2},      {"BESSELY", 2, 2},       {"BESSELI", 2, 2},
    {"BESSELK", 2, 2},     {"BASE", 2, 3},         {"DECIMAL", 2, 2},       {"BITAND", 2, 2},
    {"BITOR", 2, 2},       {"BITXOR", 2, 2},       {"BITLSHIFT", 2, 2},     {"BITRSHIFT", 2, 2},
    {"FLOOR.MATH", 1, 3},  {"CEILING.MATH", 1, 3}, {"FLOOR.PRECISE", 1, 2}, {"CEILING.PRECISE", 1, 2},
    {"ISO.CEILING", 1, 2}, {"AGGREGATE", 3, 255},  {"COT", 1, 1},           {"COTH", 1, 1},
    {"CSC", 1, 1},         {"CSCH", 1, 1},         {"SEC", 1, 1},           {"SECH", 1, 1},
    {"ACOT", 1, 1},        {"ACOTH", 1, 1},        {"ARABIC", 1, 1},        {"ROMAN", 1, 2}};

TVal Calc(const std::string& AName, TArgs& A) {
  Double x, y, z;
  if (AName == "ERF" || AName == "ERF.PRECISE") {
    if (!A.Num(0, x)) return A.Error();
    if (!A.Given(1)) return TVal::Num(std::erf(x));
    if (!A.Num(1, y)) return A.Error();
    return TVal::Num(std::erf(y) - std::erf(x));
  }
  if (AName == "ERFC" || AName == "ERFC.PRECISE") return A.Num(0, x) ? TVal::Num(std::erfc(x)) : A.Error();
  if (AName == "GCD" || AName == "LCM") return GcdLcm(A, AName == "LCM");
  if (AName == "MULTINOMIAL") return Multinomial(A);
  if (AName == "AGGREGATE") return Aggregate(A);
  if (AName == "ROMAN") {
    Double form = 0;
    if (A.Given(1)) {
      const TVal v = A.Host.Scalar(A.Args[1]);
      if (v.Kind == TVal::vBool)
        form = v.N ? 0 : 4;
      else if (!ToNumber(v, form, A.Err))
        return A.Error();
    }
    return A.Num(0, x) ? Roman(x, form) : A.Error();
  }
  if (AName == "ARABIC") {
    AnsiString text;
    return A.Text(0, text) ? Arabic(text) : A.Error();
  }
  if (AName == "SERIESSUM") return SeriesSum(A);
  if (AName == "DECIMAL") {
    AnsiString text;
    if (!A.Text(0, text) || !A.Num(1, y)) return A.Error();
    return DecimalOf(text, y);
  }
  if (AName == "ISEVEN" || AName == "ISODD") {
    const TVal v = A.Host.Scalar(A.Args[0]);
    // (A text that reads as a number is that number, as Gnumeric takes it.)
    if (!ToNumber(v, x, A.Err)) return A.Error();
    const bool even = std::fmod(std::trunc(std::fabs(x)), 2) == 0;
    return TVal::Bool(AName == "ISEVEN" ? even : !even);
  }
  if (AName == "FLOOR.MATH" || AName == "CEILING.MATH") {
    if (!A.Num(0, x) || !A.Num(1, y, 1) || !A.Num(2, z)) return A.Error();
    return RoundTo(x, y, AName == "CEILING.MATH", z != 0);
  }
  if (AName == "FLOOR.PRECISE" || AName == "CEILING.PRECISE" || AName == "ISO.CEILING") {
    if (!A.Num(0, x) || !A.Num(1, y, 1)) return A.Error();
    return RoundTo(x, y, AName != "FLOOR.PRECISE", false);
  }
  // The functions of one number or two.
  if (!A.Num(0, x) || !A.Num(1, y) || !A.Num(2, z)) return A.Error();
  if (AName == "COMBINA") return Combina(x, y);
  if (AName == "MROUND") return MRound(x, y);
  if (AName == "QUOTIENT") return y == 0 ? TVal::Err(errDivideByZero) : Result(std::trunc(x / y));
  if (AName == "SQRTPI") return x < 0 ? kNum : TVal::Num(std::sqrt(x * kPi));
  if (AName == "FACTDOUBLE") return FactDouble(x);
  if (AName == "DELTA") return TVal::Num(x == y ? 1 : 0);
  if (AName == "GESTEP") return TVal::Num(x >= y ? 1 : 0);
  if (AName.compare(0, 6, "BESSEL") == 0) return Bessel(AName[6], x, y);
  if (AName == "BASE") return BaseText(x, y, A.Given(2) ? z : 0);
  if (AName.compare(0, 3, "BIT") == 0) return Bits(AName, x, y);
  return Trigonometric(AName, x);
}

}  // namespace

TMathOutcome MathFunction(const std::string& AName, const std::vector<TVal>& AArgs, fpcalc_stat::TStatHost& AHost,
                          TVal& AResult) {
  if (AName == "COMPLEX" || AName.compare(0, 2, "IM") == 0) return ComplexFunction(AName, AArgs, AHost, AResult);
  if (AName == "CONVERT") return ConvertFunction(AName, AArgs, AHost, AResult);
  TArgs args{AArgs, AHost};
  if (BaseConversion(AName, args, AResult))
    return AResult.Kind == TVal::vEmpty ? TMathOutcome::NotCalculated : TMathOutcome::Done;
  for (const TMathArity& f : kMathArities) {
    if (AName != f.Name) continue;
    if (AArgs.size() < f.Min || AArgs.size() > f.Max) return TMathOutcome::NotCalculated;
    AResult = Calc(AName, args);
    return TMathOutcome::Done;
  }
  return TMathOutcome::NotMathematical;
}

}  // namespace fpcalc_math
