// Float to text and back: FloatToStr, FloatToStrF, StrToFloat, Currency and
// Boolean conversions.
//
// Digits of a double come from one rule, the platform's: the value's digits
// are its shortest text that reads back as the same double when that has at
// most 15 digits, else its 17 exactly rounded digits; asked for fewer
// significant digits, those digits are rounded half away from zero;
// asked for more, the digits are the exactly rounded decimal expansion (at
// most 17 of them, padded with zeros).  So 2.675 to two decimals is "2.68"
// (its shortest text is 2.675) although the double is slightly below 2.675,
// and 9223372046854774784 to 15 digits is 9.22337204685477E18.
#include <charconv>
#include <cmath>
#include <limits>
#include <algorithm>
#include <cstring>

#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/currtext.h"
#include "platform/rtl/sysutils.h"

namespace {

// A finite double as decimal digits: Digits[0] is the digit of weight
// 10^Exponent, the following ones of falling weights.  Empty digits mean a
// value rounded away to zero.
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
  bool IsZero() const;
};

// Mantissa digits and exponent of a to_chars scientific text "d.ddde+XX".
TDecimal ParseScientific(const char* AFirst, const char* ALast, bool ANegative) {
  TDecimal d;
  d.Negative = ANegative;
  const char* p = AFirst;
  for (; p < ALast && *p != 'e'; ++p)
    if (*p != '.') d.Digits.push_back(*p);
  int exp = 0;
  if (p < ALast) std::from_chars(p + (p[1] == '+' ? 2 : 1), ALast, exp);
  d.Exponent = exp;
  return d;
}

TDecimal ShortestDecimal(double AValue) {
  char buf[64];
  double a = std::fabs(AValue);
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  return ParseScientific(buf, res.ptr, std::signbit(AValue));
}

TDecimal ExactDecimal(double AValue, int ADigits) {
  char buf[64];
  double a = std::fabs(AValue);
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, ADigits - 1);
  return ParseScientific(buf, res.ptr, std::signbit(AValue));
}

// The decimal exponent of the first significant digit (0 for zero).
int DecimalExponent(double AValue) {
  if (AValue == 0) return 0;
  return ShortestDecimal(AValue).Exponent;
}

// The first ADigits (0 .. its length) of AFrom's digits, rounded half away
// from zero at the next one.
TDecimal Shortened(const TDecimal& AFrom, int ADigits) {
  TDecimal d;
  d.Negative = AFrom.Negative;
  d.Exponent = AFrom.Exponent;
  d.Digits = AFrom.Digits.substr(0, std::size_t(ADigits));
  if (std::size_t(ADigits) < AFrom.Digits.size() && AFrom.Digits[std::size_t(ADigits)] >= '5') {
    int i = ADigits - 1;
    for (; i >= 0 && d.Digits[std::size_t(i)] == '9'; --i) d.Digits[std::size_t(i)] = '0';
    if (i >= 0) {
      ++d.Digits[std::size_t(i)];
    } else {
      d.Digits.insert(d.Digits.begin(), '1');
      d.Digits.pop_back();
      if (d.Digits.empty()) d.Digits = "1";
      ++d.Exponent;
    }
  }
  return d;
}

// ADigits significant digits of a finite AValue by the rule above; ADigits
// <= 0 gives the rounding at that position ("1" one place up, or no digits).
TDecimal RoundedDecimal(double AValue, int ADigits) {
  constexpr int kMaxDigits = 17;
  TDecimal d;
  d.Negative = std::signbit(AValue);
  if (AValue == 0) {
    d.Digits.assign(std::size_t(std::max(ADigits, 1)), '0');
    return d;
  }
  if (ADigits > kMaxDigits) {
    d = ExactDecimal(AValue, kMaxDigits);
    d.Digits.append(std::size_t(ADigits - kMaxDigits), '0');
    return d;
  }
  TDecimal s = ShortestDecimal(AValue);
  // A value that needs more than 15 digits to read back is taken by its 17
  // exactly rounded digits instead.
  if (s.Digits.size() > 15) {
    s = ExactDecimal(AValue, kMaxDigits);
    while (s.Digits.size() > 1 && s.Digits.back() == '0') s.Digits.pop_back();
  }
  const int len = static_cast<int>(s.Digits.size());
  if (ADigits >= len) {
    // Up to 15 digits the grid of ADigits-digit decimals is coarser than the
    // spacing of (normal) doubles: the digits at hand are the nearest ones.
    if (ADigits <= 15 && std::fabs(AValue) >= std::numeric_limits<double>::min()) {
      s.Digits.append(std::size_t(ADigits - len), '0');
      return s;
    }
    return ExactDecimal(AValue, ADigits);
  }
  if (ADigits < 0) {
    d.Digits.clear();  // rounds to zero
    return d;
  }
  return Shortened(s, ADigits);
}

// ADigits significant digits of AValue taken in extended precision, as the
// platform's FormatFloat takes its value: its exact expansion to 20 digits,
// rounded half away from zero to ADigits (at most 20).  To 15 digits this is
// the nearest 15-digit decimal, ties away from zero, where FloatToStr of a
// double (RoundedDecimal) rounds a second time from its 17 digits
// (11524.334105922849... gives 11524.3341059228 here, 11524.3341059229
// there).
TDecimal ExtendedDecimal(double AValue, int ADigits) {
  constexpr int kExtendedDigits = 20;
  if (AValue == 0) {
    TDecimal d;
    d.Negative = std::signbit(AValue);
    d.Digits.assign(std::size_t(std::max(ADigits, 1)), '0');
    return d;
  }
  return Shortened(ExactDecimal(AValue, kExtendedDigits), std::min(ADigits, kExtendedDigits));
}

bool TDecimal::IsZero() const {
  return Digits.find_first_not_of('0') == std::string::npos;
}

// Fixed-point text with ADecimals decimals ("-" dropped when all digits are 0).
AnsiString FixedText(double AValue, int ADecimals, char ADecimalSeparator) {
  TDecimal d = RoundedDecimal(AValue, DecimalExponent(AValue) + 1 + ADecimals);
  AnsiString s;
  if (d.Negative && !d.IsZero()) s.push_back('-');
  // Digit k (0-based) has weight 10^(Exponent - k).
  auto digitAt = [&](int pos) -> char {
    int k = d.Exponent - pos;
    return k >= 0 && k < static_cast<int>(d.Digits.size()) ? d.Digits[std::size_t(k)] : '0';
  };
  if (d.Digits.empty() || d.Exponent < 0) {
    s.push_back('0');
  } else {
    for (int pos = d.Exponent; pos >= 0; --pos) s.push_back(digitAt(pos));
  }
  if (ADecimals > 0) {
    s.push_back(ADecimalSeparator);
    for (int pos = -1; pos >= -ADecimals; --pos) s.push_back(digitAt(pos));
  }
  return s;
}


// The longest fixed-point text the platform writes; longer ones switch to
// the exponent form.
constexpr std::size_t kMaxFixedLength = 255;

AnsiString SpecialText(double AValue) {
  if (std::isnan(AValue)) return "Nan";
  return AValue > 0 ? "+Inf" : "-Inf";
}

AnsiString ExponentText(double AValue, int APrecision, int AExpDigits, char ADecimalSeparator) {
  TDecimal d = RoundedDecimal(AValue, APrecision);
  AnsiString s;
  if (d.Negative && !d.IsZero()) s.push_back('-');
  s.push_back(d.Digits[0]);
  s.push_back(ADecimalSeparator);
  s.append(d.Digits, 1);
  int e = d.IsZero() ? 0 : d.Exponent;
  if (e == 0 && AExpDigits == 0) return s;  // the platform leaves out "E+0" here
  s.push_back('E');
  s.push_back(e < 0 ? '-' : '+');
  AnsiString digits = std::to_string(std::abs(e));
  if (static_cast<int>(digits.size()) < AExpDigits) digits.insert(0, std::size_t(AExpDigits) - digits.size(), '0');
  return s + digits;
}

// AExtended: the digits of the value taken in extended precision
// (ExtendedDecimal), as FormatFloat takes it.
AnsiString GeneralText(double AValue, int APrecision, char ADecimalSeparator, bool AExtended = false) {
  TDecimal d = AExtended ? ExtendedDecimal(AValue, APrecision) : RoundedDecimal(AValue, APrecision);
  if (d.IsZero()) return "0";
  while (d.Digits.size() > 1 && d.Digits.back() == '0') d.Digits.pop_back();
  AnsiString s = d.Negative ? "-" : "";
  const int e = d.Exponent;
  const int n = static_cast<int>(d.Digits.size());
  if (e < -5 || e >= APrecision) {
    s.push_back(d.Digits[0]);
    if (n > 1) {
      s.push_back(ADecimalSeparator);
      s.append(d.Digits, 1);
    }
    return s + "E" + std::to_string(e);
  }
  if (e < 0) {
    s += '0';
    s.push_back(ADecimalSeparator);
    s.append(std::size_t(-e - 1), '0');
    return s + d.Digits;
  }
  if (n <= e + 1) return s + d.Digits + AnsiString(std::size_t(e + 1 - n), '0');
  s.append(d.Digits, 0, std::size_t(e + 1));
  s.push_back(ADecimalSeparator);
  s.append(d.Digits, std::size_t(e + 1));
  return s;
}

// Fixed text, or the short exponent form when it would be too long.  The
// exponent form keeps a blank before a positive number (currency shows it).
AnsiString FixedOrOverflowText(double AValue, int ADecimals, char ADecimalSeparator, bool& AOverflow) {
  AnsiString s = FixedText(AValue, ADecimals, ADecimalSeparator);
  AOverflow = s.size() > kMaxFixedLength;
  if (!AOverflow) return s;
  s = ExponentText(AValue, 2, 3, ADecimalSeparator);
  return s[0] == '-' ? s : " " + s;
}

// Inserts the thousand separator into the integer part of a number text.
AnsiString AddThousands(const AnsiString& S, char ADecimalSeparator, char AThousandSeparator) {
  if (AThousandSeparator == '\0') return S;
  std::size_t start = !S.empty() && S[0] == '-' ? 1 : 0;
  std::size_t end = S.find(ADecimalSeparator, start);
  if (end == AnsiString::npos) end = S.size();
  AnsiString r = S.substr(0, start);
  for (std::size_t i = start; i < end; ++i) {
    if (i > start && (end - i) % 3 == 0) r.push_back(AThousandSeparator);
    r.push_back(S[i]);
  }
  return r + S.substr(end);
}

AnsiString CurrencyText(const AnsiString& AUnsigned, bool ANegative, const TFormatSettings& AFS) {
  const AnsiString& c = AFS.CurrencyString;
  const AnsiString& v = AUnsigned;
  if (!ANegative) {
    switch (AFS.CurrencyFormat) {
      case 0: return c + v;
      case 1: return v + c;
      case 2: return c + " " + v;
      default: return v + " " + c;
    }
  }
  switch (AFS.NegCurrFormat) {
    case 0: return "(" + c + v + ")";
    case 1: return "-" + c + v;
    case 2: return c + "-" + v;
    case 3: return c + v + "-";
    case 4: return "(" + v + c + ")";
    case 5: return "-" + v + c;
    case 6: return v + "-" + c;
    case 7: return v + c + "-";
    case 8: return "-" + v + " " + c;
    case 9: return "-" + c + " " + v;
    case 10: return v + " " + c + "-";
    case 11: return c + " " + v + "-";
    case 12: return c + " -" + v;
    case 13: return v + "- " + c;
    case 14: return "(" + c + " " + v + ")";
    default: return "(" + v + " " + c + ")";
  }
}

}  // namespace

AnsiString FloatToStrF(Extended AValue, TFloatFormat AFormat, Integer APrecision, Integer ADigits,
                       const TFormatSettings& AFS) {
  const char ds = AFS.DecimalSeparator;
  const int precision = APrecision < 0 || APrecision > 17 ? 17 : std::max(APrecision, 2);
  const bool finite = std::isfinite(AValue);
  switch (AFormat) {
    case ffGeneral:
      return finite ? GeneralText(AValue, precision, ds) : SpecialText(AValue);
    case ffExponent:
      return finite ? ExponentText(AValue, precision, std::clamp(ADigits, 0, 4), ds) : SpecialText(AValue);
    case ffFixed:
      if (!finite) return SpecialText(AValue);
      [[fallthrough]];
    case ffNumber: {
      const int digits = ADigits < 0 ? 2 : std::min(ADigits, AFormat == ffFixed ? 18 : 17);
      bool overflow = false;
      AnsiString s = finite ? FixedOrOverflowText(AValue, digits, ds, overflow) : SpecialText(AValue);
      if (overflow) return s[0] == ' ' ? s.substr(1) : s;
      return AFormat == ffFixed ? s : AddThousands(s, ds, AFS.ThousandSeparator);
    }
    case ffCurrency: {
      const int digits = ADigits < 0 ? 2 : std::min(ADigits, 18);
      bool overflow = false;
      AnsiString s = finite ? FixedOrOverflowText(AValue, digits, ds, overflow) : SpecialText(AValue);
      // Without decimals the platform keeps the minus of a negative value
      // that rounds to zero (and of -0).
      if (digits == 0 && s == "0" && std::signbit(AValue)) s = "-0";
      if (!overflow) s = AddThousands(s, ds, AFS.ThousandSeparator);
      const bool negative = s[0] == '-';
      return CurrencyText(negative ? s.substr(1) : s, negative, AFS);
    }
  }
  return AnsiString();
}

AnsiString FloatToStrF(Extended AValue, TFloatFormat AFormat, Integer APrecision, Integer ADigits) {
  return FloatToStrF(AValue, AFormat, APrecision, ADigits, FormatSettings());
}

AnsiString FloatToStr(Extended AValue, const TFormatSettings& AFS) {
  return FloatToStrF(AValue, ffGeneral, 15, 0, AFS);
}

AnsiString FloatToStr(Extended AValue) { return FloatToStr(AValue, FormatSettings()); }

// --- Text to float -----------------------------------------------------------

namespace {

// A number text split up: value = Digits x 10^Exponent.
struct TScannedNumber {
  enum TKind { Number, NaN, PlusInf, MinusInf } Kind = Number;
  bool Negative = false;
  std::string Digits;
  long Exponent = 0;
};

bool SameAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i]))) return false;
  return true;
}

// Accepts blanks and tabs around, a sign, digits with at most one decimal
// separator (at least one digit in all), and an exponent "e"/"E" with an
// optional sign and at least one digit; also "Nan", "Inf", "+Inf", "-Inf".
bool ScanNumber(std::string_view S, char ADecimalSeparator, TScannedNumber& AResult) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
  if (SameAscii(S, "nan")) { AResult.Kind = TScannedNumber::NaN; return true; }
  if (SameAscii(S, "inf") || SameAscii(S, "+inf")) { AResult.Kind = TScannedNumber::PlusInf; return true; }
  if (SameAscii(S, "-inf")) { AResult.Kind = TScannedNumber::MinusInf; return true; }
  std::size_t i = 0;
  const std::size_t n = S.size();
  if (i < n && (S[i] == '+' || S[i] == '-')) AResult.Negative = S[i++] == '-';
  long fraction = 0;
  bool seenSeparator = false;
  for (; i < n; ++i) {
    char c = S[i];
    if (c >= '0' && c <= '9') {
      AResult.Digits.push_back(c);
      if (seenSeparator) ++fraction;
    } else if (c == ADecimalSeparator && !seenSeparator) {
      seenSeparator = true;
    } else {
      break;
    }
  }
  if (AResult.Digits.empty()) return false;
  long exponent = 0;
  if (i < n && (S[i] == 'e' || S[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < n && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
    if (i == n) return false;
    for (; i < n && S[i] >= '0' && S[i] <= '9'; ++i)
      if (exponent < 100000) exponent = exponent * 10 + (S[i] - '0');
    if (negative) exponent = -exponent;
  }
  if (i != n) return false;
  AResult.Exponent = exponent - fraction;
  return true;
}

// Overflow is refused like bad text; underflow gives zero.
bool ScanFloat(std::string_view S, char ADecimalSeparator, Extended& AValue) {
  TScannedNumber num;
  if (!ScanNumber(S, ADecimalSeparator, num)) return false;
  switch (num.Kind) {
    case TScannedNumber::NaN: AValue = -std::nan(""); return true;  // the FPU's default NaN
    case TScannedNumber::PlusInf: AValue = HUGE_VAL; return true;
    case TScannedNumber::MinusInf: AValue = -HUGE_VAL; return true;
    case TScannedNumber::Number: break;
  }
  std::size_t first = num.Digits.find_first_not_of('0');
  double v = 0;
  if (first != std::string::npos) {
    std::string text = num.Digits.substr(first) + "e" + std::to_string(num.Exponent);
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
      // Overflow when the first digit has a positive weight; else underflow.
      if (static_cast<long>(num.Digits.size() - first) + num.Exponent > 0) return false;
      v = 0;
    }
  }
  AValue = num.Negative ? -v : v;
  return true;
}

}  // namespace

bool TryStrToFloat(std::string_view S, Extended& AValue, const TFormatSettings& AFS) {
  return ScanFloat(S, AFS.DecimalSeparator, AValue);
}

bool TryStrToFloat(std::string_view S, Extended& AValue) {
  return TryStrToFloat(S, AValue, FormatSettings());
}

Extended StrToFloat(std::string_view S, const TFormatSettings& AFS) {
  Extended v;
  if (!ScanFloat(S, AFS.DecimalSeparator, v)) RaiseConvertError(Format(RtlMsg::SInvalidFloat, {S}));
  return v;
}

Extended StrToFloat(std::string_view S) { return StrToFloat(S, FormatSettings()); }

Extended StrToFloatDef(std::string_view S, Extended ADefault) {
  Extended v;
  return TryStrToFloat(S, v) ? v : ADefault;
}

bool TryStrToFloatChecked(std::string_view S, Extended& AValue, const TFormatSettings& AFS) {
  AValue = 0;
  while (!S.empty() && static_cast<unsigned char>(S.front()) < 33) S.remove_prefix(1);
  while (!S.empty() && static_cast<unsigned char>(S.back()) < 33) S.remove_suffix(1);
  if (AFS.ThousandSeparator != AFS.DecimalSeparator && S.find(AFS.ThousandSeparator) != std::string_view::npos)
    return false;
  if (AFS.DecimalSeparator != '.' && S.find('.') != std::string_view::npos) return false;
  if (S.size() >= 256) return false;
  std::string text(S);
  if (std::size_t at = text.find(AFS.DecimalSeparator); at != std::string::npos) text[at] = '.';
  Extended value;
  if (!ScanFloat(text, '.', value)) return false;
  AValue = value;
  return true;
}

// --- Currency ----------------------------------------------------------------

AnsiString CurrToStr(Currency AValue, const TFormatSettings& AFS) {
  const bool negative = AValue.Value < 0;
  QWord magnitude = negative ? QWord(0) - QWord(AValue.Value) : QWord(AValue.Value);
  AnsiString s = negative ? "-" : "";
  s += std::to_string(magnitude / QWord(Currency::Scale));
  AnsiString fraction = std::to_string(magnitude % QWord(Currency::Scale));
  fraction.insert(0, 4 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) {
    s.push_back(AFS.DecimalSeparator);
    s += fraction;
  }
  return s;
}

AnsiString CurrToStr(Currency AValue) { return CurrToStr(AValue, FormatSettings()); }

namespace {
// The exact text of a Currency with ADigits (0 .. 18) decimals, rounded half
// away from zero.
AnsiString CurrencyFixedText(Currency AValue, int ADigits, char ADecimalSeparator) {
  const bool negative = AValue.Value < 0;
  unsigned __int128 m = negative ? QWord(0) - QWord(AValue.Value) : QWord(AValue.Value);
  unsigned __int128 unit = 1;
  for (int i = ADigits; i < 4; ++i) unit *= 10;
  m = (m + unit / 2) / unit;
  for (int i = 4; i < ADigits; ++i) m *= 10;
  AnsiString digits;
  for (; m != 0; m /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
  const bool zero = digits.empty();
  if (digits.size() <= static_cast<std::size_t>(ADigits)) digits.insert(0, ADigits + 1 - digits.size(), '0');
  if (ADigits > 0) digits.insert(digits.size() - ADigits, 1, ADecimalSeparator);
  return negative && !zero ? "-" + digits : digits;
}
}  // namespace

AnsiString CurrToStrF(Currency AValue, TFloatFormat AFormat, Integer ADigits, const TFormatSettings& AFS) {
  if (AFormat != ffFixed && AFormat != ffNumber && AFormat != ffCurrency)
    return FloatToStrF(static_cast<double>(static_cast<long double>(AValue.Value) / Currency::Scale), AFormat,
                       17, ADigits, AFS);
  const char ds = AFS.DecimalSeparator;
  const int digits = std::clamp<int>(ADigits < 0 ? 2 : ADigits, 0, 18);
  AnsiString s = CurrencyFixedText(AValue, digits, ds);
  if (AFormat == ffFixed) return s;
  s = AddThousands(s, ds, AFS.ThousandSeparator);
  if (AFormat == ffNumber) return s;
  const bool negative = s[0] == '-';
  return CurrencyText(negative ? s.substr(1) : s, negative, AFS);
}

namespace {

// The scaled value of a number text as the platform computes it: the text
// read in extended precision, times 10000, rounded half to even (so a tie
// that the binary value lies above rounds up: 1234567.12345 gives
// 1234567.1235); false when it is no number or out of range.
bool ScanCurrency(std::string_view S, char ADecimalSeparator, Currency& AValue) {
  TScannedNumber num;
  if (!ScanNumber(S, ADecimalSeparator, num) || num.Kind != TScannedNumber::Number) return false;
  std::string text = num.Negative ? "-0." : "0.";
  text += num.Digits.empty() ? "0" : num.Digits;
  text += 'e';
  text += std::to_string(num.Exponent + static_cast<long>(num.Digits.size()));
  const long double scaled = std::nearbyint(std::strtold(text.c_str(), nullptr) * Currency::Scale);
  if (!(scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L)) return false;
  AValue.Value = static_cast<Int64>(scaled);
  return true;
}

}  // namespace

bool TryStrToCurr(std::string_view S, Currency& AValue) {
  return ScanCurrency(S, FormatSettings().DecimalSeparator, AValue);
}

Currency StrToCurr(std::string_view S) {
  Currency c;
  if (!TryStrToCurr(S, c)) RaiseConvertError(Format(RtlMsg::SInvalidFloat, {S}));
  return c;
}

bool TryFloatToCurr(Extended AValue, Currency& AResult) {
  if (!std::isfinite(AValue)) return false;
  long double scaled = std::nearbyint(static_cast<long double>(AValue) * 10000.0L);
  if (!(scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L)) return false;
  AResult.Value = static_cast<Int64>(scaled);
  return true;
}

Currency FloatToCurr(Extended AValue) {
  if (std::isnan(AValue)) RaiseNew<EInvalidOp>(RtlMsg::SInvalidOp);
  Currency c;
  if (!TryFloatToCurr(AValue, c)) RaiseConvertError(Format(RtlMsg::SInvalidCurrency, {FloatToStr(AValue)}));
  return c;
}

// --- Boolean -----------------------------------------------------------------

AnsiString BoolToStr(bool AValue, bool AUseBoolStrs) {
  if (AUseBoolStrs) return AValue ? "True" : "False";
  return AValue ? "-1" : "0";
}

bool TryStrToBool(std::string_view S, bool& AValue) {
  if (SameAscii(S, "true")) { AValue = true; return true; }
  if (SameAscii(S, "false")) { AValue = false; return true; }
  // Any number text, with the current decimal separator or with a period, as
  // the platform reads it; it is True unless its value is zero (so an
  // overflowing "1E400" is True).
  TScannedNumber num;
  if (!ScanNumber(S, FormatSettings().DecimalSeparator, num)) {
    num = TScannedNumber();
    if (!ScanNumber(S, '.', num)) return false;
  }
  AValue = num.Kind != TScannedNumber::Number || num.Digits.find_first_not_of('0') != std::string::npos;
  return true;
}

bool StrToBool(std::string_view S) {
  bool b;
  if (!TryStrToBool(S, b)) RaiseConvertError(Format(RtlMsg::SInvalidBoolean, {S}));
  return b;
}

// --- FormatFloat ---------------------------------------------------------------

namespace {

// The sections of a FormatFloat pattern (split at ";" outside quotes).
std::vector<std::string_view> PatternSections(std::string_view AFormat) {
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < AFormat.size(); ++i) {
    char c = AFormat[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(AFormat.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(AFormat.substr(start));
  return sections;
}

// What a section asks for: digit placeholders around the first ".", the
// thousand separator and the exponent.
struct TPatternShape {
  int IntPlaceholders = 0;
  int MinIntDigits = 0;   // placeholders from the first "0" to the point
  int DecPlaceholders = 0;
  int MinDecimals = 0;    // placeholders up to the last "0" after the point
  bool Thousands = false;
  std::size_t ExpPos = std::string_view::npos;  // position of "E"/"e"
  int ExpDigits = 0;
};

bool IsExponentAt(std::string_view S, std::size_t I) {
  return (S[I] == 'E' || S[I] == 'e') && I + 2 < S.size() && (S[I + 1] == '+' || S[I + 1] == '-') &&
         S[I + 2] == '0';
}

TPatternShape AnalyzeSection(std::string_view S) {
  TPatternShape shape;
  bool point = false;
  int firstZero = -1;
  char quote = 0;
  for (std::size_t i = 0; i < S.size(); ++i) {
    char c = S[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case '"': case '\'': quote = c; break;
      case '.': point = true; break;
      case ',': if (!point) shape.Thousands = true; break;
      case '0': case '#':
        if (point) {
          ++shape.DecPlaceholders;
          if (c == '0') shape.MinDecimals = shape.DecPlaceholders;
        } else {
          if (c == '0' && firstZero < 0) firstZero = shape.IntPlaceholders;
          ++shape.IntPlaceholders;
        }
        break;
      case 'E': case 'e':
        if (IsExponentAt(S, i)) {
          shape.ExpPos = i;
          for (std::size_t j = i + 2; j < S.size() && S[j] == '0'; ++j) ++shape.ExpDigits;
          return shape;
        }
        break;
      default: break;
    }
    if (firstZero >= 0) shape.MinIntDigits = shape.IntPlaceholders - firstZero;
  }
  return shape;
}

// Rounds a digit string (weights from AExponent down) at the digit of weight
// 10^APosition, half away from zero.
void RoundAt(TDecimal& D, int APosition) {
  int keep = D.Exponent - APosition + 1;
  if (keep >= static_cast<int>(D.Digits.size())) return;
  if (keep < 0) {
    D.Digits.clear();
    return;
  }
  const bool up = D.Digits[std::size_t(keep)] >= '5';
  D.Digits.resize(std::size_t(keep));
  if (!up) return;
  int i = keep - 1;
  for (; i >= 0 && D.Digits[std::size_t(i)] == '9'; --i) D.Digits[std::size_t(i)] = '0';
  if (i >= 0) {
    ++D.Digits[std::size_t(i)];
  } else {
    D.Digits.insert(D.Digits.begin(), '1');
    ++D.Exponent;
  }
}

AnsiString FormatSection(std::string_view S, double AValue, const TFormatSettings& AFS) {
  const TPatternShape shape = AnalyzeSection(S);
  const bool exponentForm = shape.ExpPos != std::string_view::npos;
  // The platform works from 17 significant digits of the value in extended
  // precision, rounded once more here.
  TDecimal d = ExtendedDecimal(AValue, 17);
  if (AValue == 0) d.Digits.clear();
  AnsiString intDigits, decDigits, expText;
  int exponent = 0;
  if (exponentForm) {
    if (!d.Digits.empty()) {
      RoundAt(d, d.Exponent - (shape.IntPlaceholders + shape.DecPlaceholders) + 1);
      exponent = d.Exponent - shape.IntPlaceholders + 1;
    }
    d.Exponent = shape.IntPlaceholders - 1;
  } else {
    RoundAt(d, -shape.DecPlaceholders);
  }
  auto digitAt = [&](int pos) -> char {
    int k = d.Exponent - pos;
    return k >= 0 && k < static_cast<int>(d.Digits.size()) ? d.Digits[std::size_t(k)] : '0';
  };
  for (int pos = std::max(d.Digits.empty() ? -1 : d.Exponent, 0); pos >= 0; --pos) intDigits.push_back(digitAt(pos));
  while (!intDigits.empty() && intDigits[0] == '0') intDigits.erase(0, 1);
  const int minInt = exponentForm && shape.IntPlaceholders > 0 ? std::max(shape.MinIntDigits, 1) : shape.MinIntDigits;
  if (static_cast<int>(intDigits.size()) < minInt) intDigits.insert(0, std::size_t(minInt) - intDigits.size(), '0');
  for (int pos = -1; pos >= -shape.DecPlaceholders; --pos) decDigits.push_back(digitAt(pos));
  // Optional decimals lose their trailing zeros, except where a value that
  // is not zero rounded away to zero.
  const bool roundedAway = AValue != 0 && d.Digits.find_first_not_of('0') == std::string::npos;
  if (!roundedAway || exponentForm)
    while (static_cast<int>(decDigits.size()) > shape.MinDecimals && decDigits.back() == '0') decDigits.pop_back();
  if (shape.Thousands && AFS.ThousandSeparator != '\0') {
    AnsiString grouped;
    for (std::size_t i = 0; i < intDigits.size(); ++i) {
      if (i > 0 && (intDigits.size() - i) % 3 == 0) grouped.push_back(AFS.ThousandSeparator);
      grouped.push_back(intDigits[i]);
    }
    intDigits = grouped;
  }
  if (exponentForm) {
    AnsiString e = std::to_string(std::abs(exponent));
    if (static_cast<int>(e.size()) < shape.ExpDigits) e.insert(0, std::size_t(shape.ExpDigits) - e.size(), '0');
    const char sign = S[shape.ExpPos + 1];
    expText.push_back(S[shape.ExpPos]);
    if (exponent < 0) expText.push_back('-');
    else if (sign == '+') expText.push_back('+');
    expText += e;
  }
  // Lay out: literals stay, the integer digits go where the first integer
  // placeholder is, the decimals after the point, the exponent at "E".
  AnsiString out;
  bool point = false, intDone = false;
  char quote = 0;
  const std::size_t end = exponentForm ? shape.ExpPos : S.size();
  for (std::size_t i = 0; i < end; ++i) {
    char c = S[i];
    if (quote) {
      if (c == quote) quote = 0;
      else out.push_back(c);
      continue;
    }
    switch (c) {
      case '"': case '\'': quote = c; break;
      case '0': case '#': case ',':
        if (!point && !intDone && c != ',') {
          out += intDigits;
          intDone = true;
        }
        break;
      case '.':
        if (!point) {
          if (!intDone) {
            out += intDigits;
            intDone = true;
          }
          point = true;
          if (!decDigits.empty()) {
            out.push_back(AFS.DecimalSeparator);
            out += decDigits;
          }
        }
        break;
      default: out.push_back(c);
    }
  }
  if (!intDone && shape.IntPlaceholders + shape.DecPlaceholders > 0) out += intDigits;
  if (exponentForm) {
    out += expText;
    std::size_t i = shape.ExpPos + 2;
    while (i < S.size() && S[i] == '0') ++i;
    for (; i < S.size(); ++i)
      if (S[i] != '"' && S[i] != '\'') out.push_back(S[i]);
  }
  return out;
}

}  // namespace

AnsiString FormatFloat(std::string_view AFormat, Extended AValue, const TFormatSettings& AFS) {
  if (std::isnan(AValue)) RaiseNew<EInvalidOp>(RtlMsg::SInvalidOp);
  if (std::isinf(AValue)) return SpecialText(AValue);
  const std::vector<std::string_view> sections = PatternSections(AFormat);
  std::size_t index = 0;
  if (AValue == 0) {
    if (sections.size() >= 3 && !sections[2].empty()) index = 2;
  } else if (AValue < 0 && sections.size() >= 2) {
    index = 1;
  }
  const std::string_view section = sections[index];
  // The general form, of the value in extended precision.
  auto general = [&] { return GeneralText(AValue, 15, AFS.DecimalSeparator, true); };
  if (section.empty()) return general();
  const bool exponentForm = AnalyzeSection(section).ExpPos != std::string_view::npos;
  // From 1E17 on the platform gives up the pattern for the general form.
  if (!exponentForm && AValue != 0 && DecimalExponent(AValue) >= 17) return general();
  AnsiString s = FormatSection(section, std::fabs(AValue), AFS);
  return AValue < 0 && index == 0 ? "-" + s : s;
}

AnsiString FormatFloat(std::string_view AFormat, Extended AValue) {
  return FormatFloat(AFormat, AValue, FormatSettings());
}
