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
// and 9223372046854774784 to 15 digits is 9.22337204685477E18.  Format's
// float argument, which the platform widens to extended precision, has a
// rule of its own (WideDecimal): 2.675 to two decimals is "2.67" there.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/currtext.h"
#include "platform/rtl/decimal.h"
#include "platform/rtl/sysutils.h"

namespace {

using decimals::RoundAt;
using decimals::TDecimal;

TDecimal ShortestDecimal(double AValue) { return decimals::OfShortest(AValue); }

TDecimal ExactDecimal(double AValue, int ADigits) { return decimals::OfDouble(AValue, ADigits); }

// The decimal exponent of the first significant digit (0 for zero).
int DecimalExponent(double AValue) {
  if (AValue == 0) return 0;
  return ShortestDecimal(AValue).Exponent;
}

// The first ADigits (0 .. its length) of AFrom's digits, rounded half away
// from zero at the next one.
TDecimal Shortened(TDecimal AFrom, int ADigits) {
  decimals::RoundSignificant(AFrom, ADigits);
  return AFrom;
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

// The digits of a float argument of Format, which the platform widens to
// extended precision and writes from at most 21 significant digits: the
// exact value correctly rounded to 21 digits (a tie to even).  What a
// conversion asks for is then rounded from these half away from zero, so
// 2.675 (2.67499999999999982236...) to two decimals is 2.67, and
// 1000000000000000.25 keeps its last two digits.
TDecimal WideDecimal(double AValue) {
  constexpr int kWideDigits = 21;
  if (AValue == 0) {
    TDecimal d;
    d.Negative = std::signbit(AValue);
    d.Digits = "0";
    return d;
  }
  return ExactDecimal(AValue, kWideDigits);
}

// Fixed-point text of D with ADecimals decimals ("-" dropped when all
// digits are 0), D rounded at that place before.
AnsiString FixedDigitsText(const TDecimal& D, int ADecimals, char ADecimalSeparator) {
  AnsiString s;
  if (D.Negative && !D.IsZero()) s.push_back('-');
  if (D.Digits.empty() || D.Exponent < 0) {
    s.push_back('0');
  } else {
    for (int pos = D.Exponent; pos >= 0; --pos) s.push_back(D.DigitAt(pos));
  }
  if (ADecimals > 0) {
    s.push_back(ADecimalSeparator);
    for (int pos = -1; pos >= -ADecimals; --pos) s.push_back(D.DigitAt(pos));
  }
  return s;
}

// How a double's digits are taken: by the rule at the top of this file
// (FloatToStrF of a Double), or as Format takes a float argument
// (WideDecimal).
enum class TDigitRule { Double, Wide };

AnsiString FixedText(double AValue, int ADecimals, char ADecimalSeparator, TDigitRule ARule) {
  if (ARule == TDigitRule::Wide) {
    TDecimal d = WideDecimal(AValue);
    RoundAt(d, -ADecimals);
    return FixedDigitsText(d, ADecimals, ADecimalSeparator);
  }
  return FixedDigitsText(RoundedDecimal(AValue, DecimalExponent(AValue) + 1 + ADecimals), ADecimals,
                         ADecimalSeparator);
}

// APrecision (1 .. 17) significant digits of a finite AValue by ARule.
TDecimal SignificantDecimal(double AValue, int APrecision, TDigitRule ARule) {
  if (ARule == TDigitRule::Double) return RoundedDecimal(AValue, APrecision);
  TDecimal d = WideDecimal(AValue);
  if (d.IsZero()) {
    d.Digits.assign(std::size_t(APrecision), '0');
    return d;
  }
  decimals::RoundSignificant(d, APrecision);
  return d;
}

// The longest fixed-point text the platform writes; longer ones switch to
// the exponent form.
constexpr std::size_t kMaxFixedLength = 255;

AnsiString SpecialText(double AValue) {
  if (std::isnan(AValue)) return "Nan";
  return AValue > 0 ? "+Inf" : "-Inf";
}

// The exponent form of digits already rounded to the precision.
AnsiString ExponentDigitsText(const TDecimal& d, int AExpDigits, char ADecimalSeparator) {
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

AnsiString ExponentText(double AValue, int APrecision, int AExpDigits, char ADecimalSeparator,
                        TDigitRule ARule = TDigitRule::Double) {
  return ExponentDigitsText(SignificantDecimal(AValue, APrecision, ARule), AExpDigits, ADecimalSeparator);
}

// The general form of digits already rounded to APrecision significant ones.
AnsiString GeneralDigitsText(TDecimal d, int APrecision, char ADecimalSeparator) {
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

// AExtended: the digits of the value taken in extended precision
// (ExtendedDecimal), as FormatFloat takes it.
AnsiString GeneralText(double AValue, int APrecision, char ADecimalSeparator, bool AExtended = false) {
  return GeneralDigitsText(AExtended ? ExtendedDecimal(AValue, APrecision) : RoundedDecimal(AValue, APrecision),
                           APrecision, ADecimalSeparator);
}

// Fixed text, or the short exponent form when it would be too long (with
// the four exponent digits of extended precision for a Format argument).
// The exponent form keeps a blank before a positive number (currency shows
// it).
AnsiString FixedOrOverflowText(double AValue, int ADecimals, char ADecimalSeparator, bool& AOverflow,
                               TDigitRule ARule) {
  AnsiString s = FixedText(AValue, ADecimals, ADecimalSeparator, ARule);
  AOverflow = s.size() > kMaxFixedLength;
  if (!AOverflow) return s;
  s = ExponentText(AValue, 2, ARule == TDigitRule::Wide ? 4 : 3, ADecimalSeparator, ARule);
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

AnsiString FloatText(double AValue, TFloatFormat AFormat, Integer APrecision, Integer ADigits,
                     const TFormatSettings& AFS, TDigitRule ARule) {
  const char ds = AFS.DecimalSeparator;
  const int precision = APrecision < 0 || APrecision > 17 ? 17 : std::max(APrecision, 2);
  const bool finite = std::isfinite(AValue);
  switch (AFormat) {
    case ffGeneral:
      return finite ? GeneralDigitsText(SignificantDecimal(AValue, precision, ARule), precision, ds) : SpecialText(AValue);
    case ffExponent:
      return finite ? ExponentText(AValue, precision, std::clamp(ADigits, 0, 4), ds, ARule) : SpecialText(AValue);
    case ffFixed:
      if (!finite) return SpecialText(AValue);
      [[fallthrough]];
    case ffNumber: {
      const int digits = ADigits < 0 ? 2 : std::min(ADigits, AFormat == ffFixed ? 18 : 17);
      bool overflow = false;
      AnsiString s = finite ? FixedOrOverflowText(AValue, digits, ds, overflow, ARule) : SpecialText(AValue);
      if (overflow) return s[0] == ' ' ? s.substr(1) : s;
      return AFormat == ffFixed ? s : AddThousands(s, ds, AFS.ThousandSeparator);
    }
    case ffCurrency: {
      const int digits = ADigits < 0 ? 2 : std::min(ADigits, 18);
      bool overflow = false;
      AnsiString s = finite ? FixedOrOverflowText(AValue, digits, ds, overflow, ARule) : SpecialText(AValue);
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

}  // namespace

AnsiString FloatToStrF(Extended AValue, TFloatFormat AFormat, Integer APrecision, Integer ADigits,
                       const TFormatSettings& AFS) {
  return FloatText(AValue, AFormat, APrecision, ADigits, AFS, TDigitRule::Double);
}

AnsiString WideFloatToStrF(Extended AValue, TFloatFormat AFormat, Integer APrecision, Integer ADigits,
                           const TFormatSettings& AFS) {
  return FloatText(AValue, AFormat, APrecision, ADigits, AFS, TDigitRule::Wide);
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
  return decimals::Text(decimals::OfCurrency(AValue), AFS.DecimalSeparator);
}

AnsiString CurrToStr(Currency AValue) { return CurrToStr(AValue, FormatSettings()); }

AnsiString DecimalToStrF(const TDecimal& AValue, TFloatFormat AFormat, Integer ADigits, const TFormatSettings& AFS) {
  const char ds = AFS.DecimalSeparator;
  const int digits = std::clamp<int>(ADigits < 0 ? 2 : ADigits, 0, 18);
  TDecimal d = AValue;
  RoundAt(d, -digits);
  AnsiString s = FixedDigitsText(d, digits, ds);
  if (AFormat == ffFixed) return s;
  s = AddThousands(s, ds, AFS.ThousandSeparator);
  if (AFormat != ffCurrency) return s;
  const bool negative = s[0] == '-';
  return CurrencyText(negative ? s.substr(1) : s, negative, AFS);
}

AnsiString WideCurrToStrF(Currency AValue, TFloatFormat AFormat, Integer APrecision, Integer ADigits,
                          const TFormatSettings& AFS) {
  if (AFormat != ffExponent && AFormat != ffGeneral) return CurrToStrF(AValue, AFormat, ADigits, AFS);
  // A Currency's 19 digits fit; the exponent form keeps at most 17.
  const int most = AFormat == ffExponent ? 17 : 19;
  const int precision = APrecision < 0 || APrecision > most ? most : std::max(APrecision, 2);
  TDecimal d = decimals::OfCurrency(AValue);
  decimals::Normalize(d);
  if (d.Digits.empty()) d.Digits = "0";
  decimals::RoundSignificant(d, precision);
  if (static_cast<int>(d.Digits.size()) < precision) d.Digits.resize(std::size_t(precision), '0');
  if (AFormat == ffGeneral) return GeneralDigitsText(d, precision, AFS.DecimalSeparator);
  return ExponentDigitsText(d, std::clamp(ADigits, 0, 4), AFS.DecimalSeparator);
}

AnsiString CurrToStrF(Currency AValue, TFloatFormat AFormat, Integer ADigits, const TFormatSettings& AFS) {
  if (AFormat != ffFixed && AFormat != ffNumber && AFormat != ffCurrency)
    return FloatToStrF(static_cast<double>(static_cast<long double>(AValue.Value) / Currency::Scale), AFormat,
                       17, ADigits, AFS);
  return DecimalToStrF(decimals::OfCurrency(AValue), AFormat, ADigits, AFS);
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
  // Placeholders and points alone ("0.00", "#0.###"): no literal, thousand
  // separator, quote or exponent.
  bool Plain = false;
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
      case ',': shape.Thousands = true; break;  // (after the point too)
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


// A FormatFloat pattern read once: its sections (split at ";" outside
// quotes) and what each asks for.
struct TParsedPattern {
  std::string Text;
  std::vector<std::pair<std::size_t, std::size_t>> Sections;  // offset, length in Text
  std::vector<TPatternShape> Shapes;
  std::string_view Section(std::size_t AIndex) const {
    return std::string_view(Text).substr(Sections[AIndex].first, Sections[AIndex].second);
  }
};

void ParsePattern(std::string_view AFormat, TParsedPattern& P) {
  P.Text.assign(AFormat);
  P.Sections.clear();
  P.Shapes.clear();
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < AFormat.size(); ++i) {
    const char c = AFormat[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      P.Sections.emplace_back(start, i - start);
      start = i + 1;
    }
  }
  P.Sections.emplace_back(start, AFormat.size() - start);
  for (std::size_t i = 0; i < P.Sections.size(); ++i) {
    const std::string_view section = P.Section(i);
    TPatternShape shape = AnalyzeSection(section);
    shape.Plain = shape.IntPlaceholders + shape.DecPlaceholders > 0 &&
                  section.find_first_not_of("0#.") == std::string_view::npos;
    P.Shapes.push_back(shape);
  }
}

// Programs format with a few patterns over and over: the last ones read are
// kept (per thread), so a pattern is parsed once.
const TParsedPattern& ParsedPattern(std::string_view AFormat) {
  constexpr std::size_t kKept = 8;
  thread_local TParsedPattern kept[kKept];
  thread_local std::size_t used = 0, next = 0;
  for (std::size_t i = 0; i < used; ++i)
    if (kept[i].Text == AFormat) return kept[i];
  TParsedPattern& slot = kept[next];
  next = (next + 1) % kKept;
  used = std::max(used, next == 0 ? kKept : next);
  ParsePattern(AFormat, slot);
  return slot;
}

// Lays out the magnitude D (digits not yet rounded; ANonZero: the value is
// not zero) by a section of a pattern.
AnsiString FormatSection(std::string_view S, const TPatternShape& shape, TDecimal d, bool ANonZero,
                         const TFormatSettings& AFS) {
  const bool exponentForm = shape.ExpPos != std::string_view::npos;
  if (!ANonZero) d.Digits.clear();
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
  for (int pos = std::max(d.Digits.empty() ? -1 : d.Exponent, 0); pos >= 0; --pos) {
    const char digit = d.DigitAt(pos);
    if (digit != '0' || !intDigits.empty()) intDigits.push_back(digit);  // no leading zeros
  }
  // Zero in the exponent form fills every integer placeholder, as a value
  // that is not zero does with its digits ("##0.0E+00": 000.0E+00).
  if (exponentForm && intDigits.empty()) intDigits.assign(static_cast<std::size_t>(shape.IntPlaceholders), '0');
  const int minInt = exponentForm && shape.IntPlaceholders > 0 ? std::max(shape.MinIntDigits, 1) : shape.MinIntDigits;
  if (static_cast<int>(intDigits.size()) < minInt) intDigits.insert(0, std::size_t(minInt) - intDigits.size(), '0');
  for (int pos = -1; pos >= -shape.DecPlaceholders; --pos) decDigits.push_back(d.DigitAt(pos));
  // Optional decimals lose their trailing zeros, except where a value that
  // is not zero rounded away to zero.
  const bool roundedAway = ANonZero && d.Digits.find_first_not_of('0') == std::string::npos;
  if (!roundedAway || exponentForm)
    while (static_cast<int>(decDigits.size()) > shape.MinDecimals && decDigits.back() == '0') decDigits.pop_back();
  if (exponentForm) {
    AnsiString e = std::to_string(std::abs(exponent));
    if (static_cast<int>(e.size()) < shape.ExpDigits) e.insert(0, std::size_t(shape.ExpDigits) - e.size(), '0');
    const char sign = S[shape.ExpPos + 1];
    expText.push_back(S[shape.ExpPos]);
    if (exponent < 0) expText.push_back('-');
    else if (sign == '+') expText.push_back('+');
    expText += e;
  }
  // Lay out: literals stay where they stand.  The integer digits fill the
  // integer placeholders from the right, one each, and the first of them
  // takes the rest ("000-00-00": 123-45-67), the thousand separator counted
  // along the digits alone; the decimals fill the placeholders after the
  // point from the left, the point shown only before one; the exponent
  // goes at "E".
  const std::size_t end = exponentForm ? shape.ExpPos : S.size();
  std::vector<AnsiString> pieces(end);
  std::vector<std::size_t> intAt, decAt;
  std::size_t pointAt = end;
  char quote = 0;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = S[i];
    if (quote) {
      if (c == quote) quote = 0;
      else pieces[i].push_back(c);
      continue;
    }
    switch (c) {
      case '"': case '\'': quote = c; break;
      case ',': break;
      case '0': case '#': (pointAt == end ? intAt : decAt).push_back(i); break;
      case '.': if (pointAt == end) pointAt = i; break;
      default: pieces[i].push_back(c);
    }
  }
  const char separator = shape.Thousands ? AFS.ThousandSeparator : '\0';
  std::size_t left = intDigits.size(), placed = 0;
  auto place = [&](AnsiString& APiece) {
    if (separator != '\0' && placed > 0 && placed % 3 == 0) APiece.insert(APiece.begin(), separator);
    APiece.insert(APiece.begin(), intDigits[--left]);
    ++placed;
  };
  for (std::size_t k = intAt.size(); k-- > 0;) {
    if (k > 0) {
      if (left > 0) place(pieces[intAt[k]]);
    } else {
      while (left > 0) place(pieces[intAt[k]]);
    }
  }
  // No integer placeholder: the integer digits stand before the point.
  if (intAt.empty() && pointAt < end)
    while (left > 0) place(pieces[pointAt]);
  if (pointAt < end && !decDigits.empty()) pieces[pointAt].push_back(AFS.DecimalSeparator);
  for (std::size_t k = 0; k < decAt.size() && k < decDigits.size(); ++k) pieces[decAt[k]].push_back(decDigits[k]);
  AnsiString out;
  for (const AnsiString& piece : pieces) out += piece;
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

namespace {

// The digits FormatFloat rounds a double's magnitude from, to be cut after
// AKeep significant digits: the platform takes 17 digits of the value in
// extended precision (ExtendedDecimal).  Where the cut falls within 15
// digits and the shortest text AShortest has at most 15, the cut of the
// shortest text is the same (the two lie closer together than half a unit
// of the cut's place), but for a shortest text that ends in a 5 just after
// the cut: the tie is decided by the digits beyond.  (Below the normal
// doubles the shortest text says too little.)
TDecimal DigitsToCut(double AMagnitude, const TDecimal& AShortest, int AKeep) {
  const int n = static_cast<int>(AShortest.Digits.size());
  if (n <= 15 && AKeep <= 15 && AMagnitude >= std::numeric_limits<double>::min() &&
      !(AKeep == n - 1 && AKeep >= 0 && AShortest.Digits.back() == '5'))
    return AShortest;
  return ExtendedDecimal(AMagnitude, 17);
}

// A pattern applied to a magnitude's digits; ANegative and ANonZero say
// what the value was.  AGeneral gives the general form (an empty section).
template <class TGeneral>
AnsiString FormatByPattern(const TParsedPattern& pattern, TDecimal AMagnitude, bool ANegative, bool ANonZero,
                           const TFormatSettings& AFS, TGeneral AGeneral) {
  std::size_t index = 0;
  if (!ANonZero) {
    // Zero takes the third section, and the general form when that one is
    // there but empty ("0.0;-0.0;": 0), as any empty section does.
    if (pattern.Sections.size() >= 3) index = 2;
  } else if (ANegative && pattern.Sections.size() >= 2) {
    index = 1;
  }
  const std::string_view section = pattern.Section(index);
  if (section.empty()) return AGeneral();
  AnsiString s = FormatSection(section, pattern.Shapes[index], std::move(AMagnitude), ANonZero, AFS);
  return ANegative && ANonZero && index == 0 ? "-" + s : s;
}

// A magnitude of a plain section, most amounts ("0.00" of 0.01 up to 1E13):
// the platform's digits worked out in integers.  Its value in extended
// precision is the double's exact value rounded to 20 digits (a tie to
// even), then to 17 half away from zero (ExtendedDecimal); the section cuts
// those at its last placeholder, half away from zero.  The exact value times
// 10^(19 - E), E the place of its first digit, is a double's 53-bit mantissa
// times at most 10^21 over a power of two: within 128 bits.  Where the cut
// falls within 14 digits this is also the cut of a shortest text of at most
// 15 digits (DigitsToCut).  False, and nothing written, outside that range.
bool PlainFixedText(const TPatternShape& AShape, double AMagnitude, bool ANegativeSign, char ADecimalSeparator,
                    AnsiString& AOut) {
  using u128 = unsigned __int128;
  if (!(AMagnitude >= 0.01 && AMagnitude < 1e14) || AShape.IntPlaceholders > 32 || AShape.DecPlaceholders > 13)
    return false;
  static constexpr double kDoublePowers[] = {1e-1, 1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                             1e8,  1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
  static constexpr std::uint64_t kPowers[] = {1ull,
                                              10ull,
                                              100ull,
                                              1000ull,
                                              10000ull,
                                              100000ull,
                                              1000000ull,
                                              10000000ull,
                                              100000000ull,
                                              1000000000ull,
                                              10000000000ull,
                                              100000000000ull,
                                              1000000000000ull,
                                              10000000000000ull,
                                              100000000000000ull,
                                              1000000000000000ull,
                                              10000000000000000ull,
                                              100000000000000000ull,
                                              1000000000000000000ull,
                                              10000000000000000000ull};
  auto power = [](int AExponent) -> u128 {  // 10^AExponent, 0 <= AExponent <= 38
    return AExponent < 20 ? u128(kPowers[AExponent]) : u128(kPowers[19]) * kPowers[AExponent - 19];
  };
  // The first digit's place, nearly: the loop below settles it.
  int e = -2;
  while (e < 13 && AMagnitude >= kDoublePowers[e + 2]) ++e;
  std::uint64_t bits;
  std::memcpy(&bits, &AMagnitude, sizeof bits);
  const std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
  const int shift = 1075 - static_cast<int>(bits >> 52);  // the magnitude is mantissa / 2^shift, 6 <= shift <= 59
  const u128 low20 = power(19), high20 = power(20);
  u128 q, rest;
  for (;;) {
    const u128 p = u128(mantissa) * power(19 - e);
    q = p >> shift;
    rest = p & ((u128(1) << shift) - 1);
    if (q < low20 && e > -3) {
      --e;
    } else if (q >= high20) {
      ++e;
    } else {
      break;
    }
  }
  if (e < -2 || e > 13) return false;
  // 20 digits, a tie to even; then 17, half away from zero.
  const u128 half = u128(1) << (shift - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  if (q == high20) {
    q = low20;
    ++e;
  }
  std::uint64_t digits17 = static_cast<std::uint64_t>((q + 500) / 1000);
  if (digits17 == kPowers[17]) {
    digits17 = kPowers[16];
    ++e;
  }
  const int keep = e + 1 + AShape.DecPlaceholders;  // digits before the cut
  if (keep > 14) return false;
  std::uint64_t scaled = 0;  // the magnitude in units of the last placeholder, rounded
  if (keep >= 0) {
    const std::uint64_t unit = kPowers[17 - keep];
    scaled = (digits17 + unit / 2) / unit;
  }
  // Lay out: the whole part without leading zeros (but the placeholders'
  // zeros), the decimals down to the last "0" and past it while not zero
  // (all kept where a value rounded away to zero).
  char buf[80];
  char* p = buf;
  if (ANegativeSign) *p++ = '-';
  const std::uint64_t unitDigits = kPowers[AShape.DecPlaceholders];
  std::uint64_t whole = scaled / unitDigits;
  char wholeDigits[20];
  int wholeCount = 0;
  for (; whole != 0; whole /= 10) wholeDigits[wholeCount++] = static_cast<char>('0' + whole % 10);
  for (int i = wholeCount; i < AShape.MinIntDigits; ++i) *p++ = '0';
  while (wholeCount > 0) *p++ = wholeDigits[--wholeCount];
  int decimals = AShape.DecPlaceholders;
  std::uint64_t part = scaled % unitDigits;
  if (scaled != 0)
    while (decimals > AShape.MinDecimals && part % 10 == 0) {
      part /= 10;
      --decimals;
    }
  if (decimals > 0) {
    *p++ = ADecimalSeparator;
    for (int i = decimals; i-- > 0; part /= 10) p[i] = static_cast<char>('0' + part % 10);
    p += decimals;
  }
  AOut.assign(buf, p);
  return true;
}

}  // namespace

AnsiString FormatFloat(std::string_view AFormat, Extended AValue, const TFormatSettings& AFS) {
  if (std::isnan(AValue)) RaiseNew<EInvalidOp>(RtlMsg::SInvalidOp);
  if (std::isinf(AValue)) return SpecialText(AValue);
  const double magnitude = std::fabs(AValue);
  const TParsedPattern& pattern = ParsedPattern(AFormat);
  const std::size_t index = AValue < 0 && pattern.Sections.size() >= 2 ? 1 : 0;
  if (AValue != 0 && pattern.Shapes[index].Plain) {
    AnsiString text;
    if (PlainFixedText(pattern.Shapes[index], magnitude, AValue < 0 && index == 0, AFS.DecimalSeparator, text))
      return text;
  }
  const TDecimal shortest = AValue == 0 ? TDecimal() : decimals::OfShortest(magnitude);
  // The general form, of the value in extended precision.
  auto general = [&] {
    if (AValue != 0 && shortest.Digits.size() <= 15 && magnitude >= std::numeric_limits<double>::min()) {
      TDecimal d = shortest;
      d.Negative = AValue < 0;
      return GeneralDigitsText(d, 15, AFS.DecimalSeparator);
    }
    return GeneralText(AValue, 15, AFS.DecimalSeparator, true);
  };
  const TPatternShape& shape = pattern.Shapes[AValue == 0 ? 0 : index];
  const bool exponentForm = shape.ExpPos != std::string_view::npos;
  // From 1E17 on the platform gives up the pattern for the general form.
  if (!exponentForm && AValue != 0 && shortest.Exponent >= 17 && !pattern.Section(index).empty()) return general();
  const int keep =
      exponentForm ? shape.IntPlaceholders + shape.DecPlaceholders : shortest.Exponent + 1 + shape.DecPlaceholders;
  return FormatByPattern(pattern, AValue == 0 ? TDecimal() : DigitsToCut(magnitude, shortest, keep), AValue < 0,
                         AValue != 0, AFS, general);
}

AnsiString FormatFloat(std::string_view AFormat, Currency AValue, const TFormatSettings& AFS) {
  TDecimal d = decimals::OfCurrency(AValue);
  const bool negative = d.Negative;
  d.Negative = false;
  auto general = [&] {
    TDecimal g = decimals::OfCurrency(AValue);
    decimals::RoundSignificant(g, 15);
    return GeneralDigitsText(g, 15, AFS.DecimalSeparator);
  };
  const bool nonZero = !d.IsZero();
  return FormatByPattern(ParsedPattern(AFormat), std::move(d), negative, nonZero, AFS, general);
}

AnsiString FormatDecimal(std::string_view AFormat, const decimals::TDecimal& AValue, const TFormatSettings& AFS) {
  TDecimal d = AValue;
  decimals::Normalize(d);
  const bool negative = AValue.Negative;
  d.Negative = false;
  auto general = [&] { return AnsiString(decimals::Text(AValue, AFS.DecimalSeparator)); };
  const bool nonZero = !d.Digits.empty();
  return FormatByPattern(ParsedPattern(AFormat), std::move(d), negative, nonZero, AFS, general);
}

AnsiString FormatFloat(std::string_view AFormat, Extended AValue) {
  return FormatFloat(AFormat, AValue, FormatSettings());
}
