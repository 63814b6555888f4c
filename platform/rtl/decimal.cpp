// Decimal numbers: making, rounding, arithmetic, canonical texts.
#include "platform/rtl/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/rtl/invariant.h"

namespace decimals {

namespace {

// A plain range test: unlike std::isdigit it ignores the locale and takes negative char values
// without undefined behaviour.
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Mantissa digits and exponent of a to_chars scientific text "d.ddde+XX".
TDecimal FromScientific(const char* AFirst, const char* ALast, bool ANegative) {
  TDecimal d;
  d.Negative = ANegative;
  const char* p = AFirst;
  d.Digits.reserve(static_cast<std::size_t>(ALast - AFirst));
  // With the point dropped, the first digit has the weight 10^exp, so the exponent of the text can
  // be used as it stands.
  for (; p < ALast && *p != 'e'; ++p)
    if (*p != '.') d.Digits.push_back(*p);
  int exp = 0;
  // std::from_chars takes a minus sign but no plus, so a '+' is stepped over: "e+02" is read from
  // "02" and "e-07" from "-07".
  if (p < ALast) std::from_chars(p + (p[1] == '+' ? 2 : 1), ALast, exp);
  d.Exponent = exp;
  return d;
}

// The value is AMagnitude / 10^AScale. Digits are written backwards from the end of the buffer:
// 15000 with scale 4 gives "15000" and the exponent 5 - 1 - 4 = 0, which Normalize trims to "15",
// that is 1.5. Zero yields one '0', which Normalize removes. 48 bytes are enough, as a 128-bit
// number has at most 39 digits.
TDecimal FromUnsigned(unsigned __int128 AMagnitude, int AScale, bool ANegative) {
  char buf[48];
  char* end = buf + sizeof buf;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(AMagnitude % 10));
    AMagnitude /= 10;
  } while (AMagnitude != 0);
  TDecimal d;
  d.Negative = ANegative;
  d.Digits.assign(p, end);
  d.Exponent = static_cast<int>(end - p) - 1 - AScale;
  Normalize(d);
  if (!d.Digits.empty()) d.Negative = ANegative;
  return d;
}

// The digits of a magnitude from the weight 10^ATop down to 10^ABottom.
std::string Aligned(const TDecimal& D, int ATop, int ABottom) {
  // DigitAt answers '0' outside the digits, so two numbers aligned to the same weights give
  // strings of equal length that can be worked on index by index.
  std::string s;
  s.reserve(static_cast<std::size_t>(ATop - ABottom + 1));
  for (int w = ATop; w >= ABottom; --w) s.push_back(D.DigitAt(w));
  return s;
}

// The weight of the last digit: "125" with Exponent 1 (12.5) gives 1 - 3 + 1 = -1, the tenths.
int Bottom(const TDecimal& D) { return D.Exponent - static_cast<int>(D.Digits.size()) + 1; }

// |A| + |B| or |A| - |B| (|A| >= |B| then), with the sign ANegative.
TDecimal Combine(const TDecimal& A, const TDecimal& B, bool ASubtract, bool ANegative) {
  // One weight above both numbers leaves room for the last carry. 99.5 + 0.75 is aligned from 10^2
  // to 10^-2 as "09950" and "00075", and the sum "10025" with Exponent 2 is 100.25.
  const int top = std::max(A.Exponent, B.Exponent) + 1;
  const int bottom = std::min(Bottom(A), Bottom(B));
  std::string a = Aligned(A, top, bottom);
  const std::string b = Aligned(B, top, bottom);
  int carry = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    // carry is a carry when adding and a borrow when subtracting; it is 0 or 1 in both cases, so
    // one correction by 10 brings v back to a digit.
    int v = ASubtract ? (a[i] - '0') - (b[i] - '0') - carry : (a[i] - '0') + (b[i] - '0') + carry;
    carry = 0;
    if (v < 0) {
      v += 10;
      carry = 1;
    } else if (v > 9) {
      v -= 10;
      carry = 1;
    }
    a[i] = static_cast<char>('0' + v);
  }
  VP_INVARIANT(carry == 0, "a sum has a digit to spare in front and a difference takes the smaller magnitude");
  TDecimal r;
  r.Digits = std::move(a);
  r.Exponent = top;
  r.Negative = ANegative;
  Normalize(r);
  return r;
}

// Ignores the signs. Both copies are normalized first, because only then does a higher Exponent
// mean a larger number, and only then do digits at equal exponents order as text: "15" is above
// "149", and "15" below "151". Zero has no digits and an Exponent that says nothing, so it is
// settled before that.
int CompareMagnitudes(const TDecimal& A, const TDecimal& B) {
  TDecimal a = A, b = B;
  Normalize(a);
  Normalize(b);
  if (a.Digits.empty() || b.Digits.empty()) return a.Digits.empty() ? (b.Digits.empty() ? 0 : -1) : 1;
  if (a.Exponent != b.Exponent) return a.Exponent < b.Exponent ? -1 : 1;
  const int r = a.Digits.compare(b.Digits);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

// --- Making one ---------------------------------------------------------------

TDecimal OfShortest(double AValue) {
  char buf[64];
  // The sign is taken apart with fabs and signbit, so the text holds only digits, point and
  // exponent, and a negative zero keeps its sign.
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(AValue), std::chars_format::scientific);
  return FromScientific(buf, res.ptr, std::signbit(AValue));
}

TDecimal OfDouble(double AValue, int ADigits) {
  char buf[800];
  // The precision of to_chars counts the digits after the point, hence ADigits - 1 below. The
  // upper bound also keeps the text, with its point and exponent, within the buffer.
  ADigits = std::clamp(ADigits, 1, 767);
  const auto res =
      std::to_chars(buf, buf + sizeof buf, std::fabs(AValue), std::chars_format::scientific, ADigits - 1);
  return FromScientific(buf, res.ptr, std::signbit(AValue));
}

TDecimal OfExact(double AValue) {
  // Shorter expansions come padded with zeros, which the loop below removes. It stops at one
  // digit, so zero stays "0" here and keeps its sign, which Normalize would drop.
  TDecimal d = OfDouble(AValue, 767);  // a double's expansion has at most 767 significant digits
  while (d.Digits.size() > 1 && d.Digits.back() == '0') d.Digits.pop_back();
  return d;
}

TDecimal OfCurrency(Currency AValue) {
  const bool negative = AValue.Value < 0;
  // The negation is done unsigned: the magnitude of the lowest Int64 does not fit Int64, and
  // negating it there would overflow.
  const QWord m = negative ? QWord(0) - static_cast<QWord>(AValue.Value) : static_cast<QWord>(AValue.Value);
  return FromUnsigned(m, 4, negative);
}

TDecimal OfInt64(Int64 AValue) {
  const bool negative = AValue < 0;
  const QWord m = negative ? QWord(0) - static_cast<QWord>(AValue) : static_cast<QWord>(AValue);
  return FromUnsigned(m, 0, negative);
}

TDecimal OfText(std::string_view ACanonical) {
  // The code below relies on this: it copies the characters as digits without testing them.
  VP_INVARIANT(IsCanonical(ACanonical), "a decimal text kept or handed on is canonical");
  TDecimal d;
  if (!ACanonical.empty() && ACanonical[0] == '-') {
    d.Negative = true;
    ACanonical.remove_prefix(1);
  }
  const std::size_t dot = ACanonical.find('.');
  // Without a point, dot is npos and substr takes the whole text.
  const std::string_view intPart = ACanonical.substr(0, dot);
  d.Digits.reserve(ACanonical.size());
  d.Digits.append(intPart);
  if (dot != std::string_view::npos) d.Digits.append(ACanonical.substr(dot + 1));
  // The first digit's weight follows from the length of the integer part. "0.05" gives the digits
  // "005" with Exponent 0, and Normalize turns them into "5" with Exponent -2.
  d.Exponent = static_cast<int>(intPart.size()) - 1;
  Normalize(d);
  return d;
}

bool ParseDecimal(std::string_view AText, char ASeparator, bool AAlsoPoint, TDecimal& AOut) {
  while (!AText.empty() && (AText.front() == ' ' || AText.front() == '\t')) AText.remove_prefix(1);
  while (!AText.empty() && (AText.back() == ' ' || AText.back() == '\t')) AText.remove_suffix(1);
  // Parsed into a local, so AOut stays untouched whenever the text is refused.
  TDecimal d;
  std::size_t i = 0;
  if (i < AText.size() && (AText[i] == '-' || AText[i] == '+')) d.Negative = AText[i++] == '-';
  int intDigits = 0;
  bool point = false;
  for (; i < AText.size(); ++i) {
    const char c = AText[i];
    if (IsDigit(c)) {
      d.Digits.push_back(c);
      // Only the digits before the point are counted; they fix the weight of the first digit. A
      // second separator ends the loop and the text is then refused for what is left over.
      if (!point) ++intDigits;
    } else if (!point && (c == ASeparator || (AAlsoPoint && c == '.'))) {
      point = true;
    } else {
      break;
    }
  }
  // Refuses an empty text, a lone sign and a lone point, while ".5" and "5." pass.
  if (d.Digits.empty()) return false;
  long exponent = 0;
  if (i < AText.size() && (AText[i] == 'e' || AText[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < AText.size() && (AText[i] == '-' || AText[i] == '+')) negative = AText[i++] == '-';
    if (i >= AText.size()) return false;
    for (; i < AText.size() && IsDigit(AText[i]); ++i) {
      exponent = exponent * 10 + (AText[i] - '0');
      // Checked at each digit, so a long run of exponent digits cannot overflow, and the zeros
      // Text may have to write stay bounded.
      if (exponent > 1000) return false;
    }
    if (negative) exponent = -exponent;
  }
  if (i != AText.size()) return false;
  // "12.5e3" has two integer digits, so the Exponent is 2 - 1 + 3 = 4 and "125" stands for 12500;
  // ".5" has none and gets -1.
  d.Exponent = intDigits - 1 + static_cast<int>(exponent);
  Normalize(d);
  AOut = std::move(d);
  return true;
}

// --- Rounding -----------------------------------------------------------------

void RoundAt(TDecimal& D, int APosition) {
  // The number of leading digits that stay. 12.345 at position -2 keeps 1 + 2 + 1 = 4 digits; the
  // next one is '5', so "1234" becomes "1235", that is 12.35.
  const int keep = D.Exponent - APosition + 1;
  if (keep >= static_cast<int>(D.Digits.size())) return;
  // Even the first digit lies below the deciding place, so the value is under a tenth of the unit
  // kept and rounds to zero. Negative and Exponent stay as they were until Normalize resets them.
  if (keep < 0) {
    D.Digits.clear();
    return;
  }
  const bool up = D.Digits[static_cast<std::size_t>(keep)] >= '5';
  D.Digits.resize(static_cast<std::size_t>(keep));
  if (!up) return;
  // The carry runs left over nines, turning them into zeros, until a digit can take it.
  int i = keep - 1;
  for (; i >= 0 && D.Digits[static_cast<std::size_t>(i)] == '9'; --i) D.Digits[static_cast<std::size_t>(i)] = '0';
  if (i >= 0) {
    ++D.Digits[static_cast<std::size_t>(i)];
  } else {
    // All kept digits were nines, or none were kept: 0.006 at position -2 has keep 0 and becomes
    // "1" with the Exponent raised from -3 to -2, that is 0.01.
    D.Digits.insert(D.Digits.begin(), '1');
    ++D.Exponent;
  }
}

void RoundSignificant(TDecimal& D, int ADigits) {
  ADigits = std::max(ADigits, 0);
  if (static_cast<std::size_t>(ADigits) >= D.Digits.size()) return;
  // This position makes keep in RoundAt equal to ADigits.
  RoundAt(D, D.Exponent - ADigits + 1);
  // A carry put a digit in front: the last one is a zero to drop.
  if (D.Digits.size() > static_cast<std::size_t>(std::max(ADigits, 1))) D.Digits.pop_back();
}

void Normalize(TDecimal& D) {
  // The trailing zeros go first and leave Exponent alone, while each leading zero dropped lowers
  // it by one: "00120" with Exponent 4 becomes "12" with Exponent 2, still 120.
  const std::size_t last = D.Digits.find_last_not_of('0');
  if (last == std::string::npos) {
    D = TDecimal();
    return;
  }
  D.Digits.erase(last + 1);
  const std::size_t first = D.Digits.find_first_not_of('0');
  D.Digits.erase(0, first);
  D.Exponent -= static_cast<int>(first);
}

// --- Arithmetic and order -------------------------------------------------------

TDecimal Add(const TDecimal& A, const TDecimal& B) {
  // With equal signs the magnitudes add up. Otherwise the smaller is taken from the larger, as
  // Combine requires, and the larger gives the sign; equal magnitudes leave only zeros, which
  // Normalize makes a positive zero.
  if (A.Negative == B.Negative) return Combine(A, B, false, A.Negative);
  if (CompareMagnitudes(A, B) >= 0) return Combine(A, B, true, A.Negative);
  return Combine(B, A, true, B.Negative);
}

TDecimal Subtract(const TDecimal& A, const TDecimal& B) {
  TDecimal negated = B;
  negated.Negative = !B.Negative;
  return Add(A, negated);
}

TDecimal Multiply(const TDecimal& A, const TDecimal& B) {
  TDecimal a = A, b = B;
  Normalize(a);
  Normalize(b);
  if (a.Digits.empty() || b.Digits.empty()) return TDecimal();
  const std::size_t n = a.Digits.size(), m = b.Digits.size();
  std::vector<int> acc(n + m, 0);  // acc[k]: weight 10^(n + m - 1 - k) of the digit product
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;) acc[i + j + 1] += (a.Digits[i] - '0') * (b.Digits[j] - '0');
  // Cells hold sums of digit products until this pass from the right reduces each to a digit. The
  // first cell needs no reduction, since a product of n and m digits has at most n + m digits.
  for (std::size_t k = acc.size(); k-- > 1;) {
    acc[k - 1] += acc[k] / 10;
    acc[k] %= 10;
  }
  TDecimal r;
  r.Negative = a.Negative != b.Negative;
  r.Digits.reserve(acc.size());
  for (int v : acc) r.Digits.push_back(static_cast<char>('0' + v));
  // The first digits' weights add up; the product has one digit in front for the carry.
  r.Exponent = a.Exponent + b.Exponent + 1;
  Normalize(r);
  return r;
}

int Compare(const TDecimal& A, const TDecimal& B) {
  // Zero has the sign 0 whatever Negative says, so a negative zero equals a positive one.
  const int signA = A.IsZero() ? 0 : (A.Negative ? -1 : 1), signB = B.IsZero() ? 0 : (B.Negative ? -1 : 1);
  if (signA != signB) return signA < signB ? -1 : 1;
  const int r = CompareMagnitudes(A, B);
  // Of two negative values, the one with the larger magnitude is the smaller.
  return signA < 0 ? -r : r;
}

// --- Out ----------------------------------------------------------------------

std::string Text(const TDecimal& D, char ASeparator) {
  TDecimal d = D;
  Normalize(d);
  if (d.Digits.empty()) return "0";
  std::string s = d.Negative ? "-" : "";
  const int n = static_cast<int>(d.Digits.size());
  // A value below 1 needs zeros between the point and its first digit: "5" with Exponent -2 gets
  // one, giving "0.05".
  if (d.Exponent < 0) {
    s += '0';
    s += ASeparator;
    s.append(static_cast<std::size_t>(-d.Exponent - 1), '0');
    s += d.Digits;
    return s;
  }
  // The digits end at or left of the units, so the missing places are filled: "12" with Exponent 3
  // becomes "1200".
  if (n <= d.Exponent + 1) {
    s += d.Digits;
    s.append(static_cast<std::size_t>(d.Exponent + 1 - n), '0');
    return s;
  }
  s.append(d.Digits, 0, static_cast<std::size_t>(d.Exponent + 1));
  s += ASeparator;
  s.append(d.Digits, static_cast<std::size_t>(d.Exponent + 1));
  return s;
}

double ToDouble(const TDecimal& D) {
  // Handled apart, since there may be no digits to write and the sign of a zero should survive.
  if (D.IsZero()) return D.Negative ? -0.0 : 0.0;
  std::string s = D.Negative ? "-" : "";
  // The digits are written as an integer with the weight of the last one as exponent, 12.5 as
  // "125e-1", so from_chars rounds once from the full value.
  s += D.Digits;
  s += 'e';
  s += std::to_string(D.Exponent - static_cast<int>(D.Digits.size()) + 1);
  double v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone: past the range is an infinity,
    // below it a zero.
    v = D.Exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (D.Negative) v = -v;
  }
  return v;
}

namespace {
// The magnitude of an integer value (no digits after the point), false when
// it passes ALimit.
bool IntegerMagnitude(const TDecimal& D, QWord ALimit, QWord& AOut) {
  QWord v = 0;
  for (int w = D.Exponent; w >= 0; --w) {
    const QWord digit = static_cast<QWord>(D.DigitAt(w) - '0');
    // Tested before multiplying, so v cannot wrap round. With the limit 9223372036854775807 and v
    // at 922337203685477580, a next digit 7 passes and 8 is refused.
    if (v > (ALimit - digit) / 10) return false;
    v = v * 10 + digit;
  }
  AOut = v;
  return true;
}
}  // namespace

bool ToCurrency(const TDecimal& D, Currency& AOut) {
  TDecimal d = D;
  Normalize(d);
  RoundAt(d, -4);
  // Raising the exponent multiplies by 10^4: 1.23456, rounded to 1.2346, becomes the integer
  // 12346. Rounding has to come first, so that no digits are left after the point.
  d.Exponent += 4;  // the scaled value
  // The negative range reaches one further than the positive.
  const QWord limit = static_cast<QWord>(std::numeric_limits<Int64>::max()) + (d.Negative ? 1 : 0);
  QWord v = 0;
  if (!d.Digits.empty() && !IntegerMagnitude(d, limit, v)) return false;
  // Negated as unsigned, so that the magnitude of the lowest Int64 converts without a signed
  // overflow.
  AOut.Value = d.Negative ? static_cast<Int64>(QWord(0) - v) : static_cast<Int64>(v);
  return true;
}

bool ToInt64(const TDecimal& D, Int64& AOut) {
  TDecimal d = D;
  Normalize(d);
  // 2.5 becomes 3 and -2.5 becomes -3, as RoundAt works on the magnitude alone.
  RoundAt(d, 0);
  const QWord limit = static_cast<QWord>(std::numeric_limits<Int64>::max()) + (d.Negative ? 1 : 0);
  QWord v = 0;
  if (!d.Digits.empty() && !IntegerMagnitude(d, limit, v)) return false;
  AOut = d.Negative ? static_cast<Int64>(QWord(0) - v) : static_cast<Int64>(v);
  return true;
}

// --- Canonical texts -------------------------------------------------------------

bool IsCanonical(std::string_view S) {
  // Settled first, because the rule for a leading zero below demands a point after it; that rule
  // also refuses "-0" and "007".
  if (S == "0") return true;
  std::size_t i = 0;
  if (i < S.size() && S[i] == '-') ++i;
  if (i >= S.size() || !IsDigit(S[i])) return false;
  if (S[i] == '0') {
    // Only "0." may start with a zero: "0.5", "-0.5".
    if (i + 1 >= S.size() || S[i + 1] != '.') return false;
    ++i;
  } else {
    while (i < S.size() && IsDigit(S[i])) ++i;
  }
  if (i == S.size()) return true;
  if (S[i] != '.') return false;
  ++i;
  const std::size_t first = i;
  while (i < S.size() && IsDigit(S[i])) ++i;
  // Refuses "5." for want of decimals, and "1.50" for its trailing zero.
  return i == S.size() && i > first && S.back() != '0' &&
         S.find_first_not_of("-0.") != std::string_view::npos;  // "-0.0" and the like are no value
}

bool Parse(std::string_view AText, char ASeparator, bool AAlsoPoint, std::string& AOut) {
  TDecimal d;
  if (!ParseDecimal(AText, ASeparator, AAlsoPoint, d)) return false;
  std::string text = Text(d);
  // The plain text is measured, not the input: "1e70" is short but writes out to 71 characters and
  // is refused. The comparison leaves one byte for the terminating NUL.
  if (text.size() >= static_cast<std::size_t>(kDecimalSlotSize)) return false;
  AOut = std::move(text);
  return true;
}

bool FromDouble(double AValue, std::string& AOut) {
  // to_chars writes these values as words, whose letters would be taken for digits.
  if (!std::isfinite(AValue)) return false;
  AOut = Text(OfShortest(AValue));
  return true;
}

std::string FromCurrency(Currency AValue) { return Text(OfCurrency(AValue)); }

std::string FromInt64(Int64 AValue) { return std::to_string(AValue); }

std::string Round(std::string_view ACanonical, int AScale) {
  TDecimal d = OfText(ACanonical);
  // A scale of 2 keeps digits down to 10^-2. A negative scale counts as 0, so digits left of the
  // point are not rounded away.
  RoundAt(d, -std::max(AScale, 0));
  return Text(d);
}

int IntegerDigits(std::string_view ACanonical) {
  VP_INVARIANT(IsCanonical(ACanonical), "a decimal text kept or handed on is canonical");
  if (!ACanonical.empty() && ACanonical[0] == '-') ACanonical.remove_prefix(1);
  const std::string_view intPart = ACanonical.substr(0, ACanonical.find('.'));
  return intPart == "0" ? 0 : static_cast<int>(intPart.size());
}

int FractionDigits(std::string_view ACanonical) {
  VP_INVARIANT(IsCanonical(ACanonical), "a decimal text kept or handed on is canonical");
  const std::size_t dot = ACanonical.find('.');
  // A canonical text has no trailing zeros, so this is the smallest scale that holds the value
  // exactly.
  return dot == std::string_view::npos ? 0 : static_cast<int>(ACanonical.size() - dot - 1);
}

int Compare(std::string_view A, std::string_view B) { return Compare(OfText(A), OfText(B)); }

// Comparing text is enough, since canonical form has just one way to write zero.
bool IsZero(std::string_view ACanonical) { return ACanonical == "0"; }

double ToDouble(std::string_view ACanonical) { return ToDouble(OfText(ACanonical)); }

bool ToCurrency(std::string_view ACanonical, Currency& AOut) { return ToCurrency(OfText(ACanonical), AOut); }

bool ToInt64(std::string_view ACanonical, Int64& AOut) { return ToInt64(OfText(ACanonical), AOut); }

std::string WithSeparator(std::string_view ACanonical, char ASeparator) {
  std::string out(ACanonical);
  const std::size_t dot = out.find('.');
  if (dot != std::string::npos) out[dot] = ASeparator;
  return out;
}

}  // namespace decimals
