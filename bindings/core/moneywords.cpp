#include "bindings/core/moneywords.h"

#include <array>
#include <cmath>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/variants.h"

namespace {

using TDigitWords = std::array<const char*, 10>;

// Index: the digit.  Every word ends with its blank.
constexpr TDigitWords Hundreds = {"", "сто ", "двести ", "триста ", "четыреста ", "пятьсот ",
                                  "шестьсот ", "семьсот ", "восемьсот ", "девятьсот "};
constexpr TDigitWords Tens = {"", "", "двадцать ", "тридцать ", "сорок ", "пятьдесят ",
                              "шестьдесят ", "семьдесят ", "восемьдесят ", "девяносто "};
constexpr TDigitWords Teens = {"десять ", "одинадцать ", "двенадцать ", "тринадцать ",
                               "четырнадцать ", "пятнадцать ", "шестнадцать ", "семнадцать ",
                               "восемнадцать ", "девятнадцать "};
constexpr TDigitWords Units = {"", "один ", "два ", "три ", "четыре ", "пять ",
                               "шесть ", "семь ", "восемь ", "девять "};
constexpr TDigitWords ThousandUnits = {"", "одна ", "две ", "три ", "четыре ", "пять ",
                                       "шесть ", "семь ", "восемь ", "девять "};

enum TWordForm { wfOne, wfFew, wfMany };
using TGroupWords = std::array<const char*, 3>;

constexpr TGroupWords RoubleLong = {"рубль ", "рубля ", "рублей "};
constexpr TGroupWords RoubleShort = {"руб. ", "руб. ", "руб. "};
constexpr TGroupWords Thousands = {"тысяча ", "тысячи ", "тысяч "};
constexpr TGroupWords Millions = {"миллион ", "миллиона ", "миллионов "};
constexpr TGroupWords Billions = {"миллиард ", "миллиарда ", "миллиардов "};

constexpr int MaxPlaces = 12;

TWordForm FormOfDigit(int ADigit) {
  if (ADigit == 1) return wfOne;
  if (ADigit >= 2 && ADigit <= 4) return wfFew;
  return wfMany;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Writes a number in fixed notation: the shortest general form, with an
// exponent spelled out as digits, so that 1E20 is read as twenty digits and
// 1E-5 as a fraction.
AnsiString FixedNotation(const AnsiString& AGeneral) {
  const std::size_t e = AGeneral.find_first_of("eE");
  if (e == AnsiString::npos) return AGeneral;
  const char decimal = FormatSettings().DecimalSeparator;
  AnsiString mantissa = AGeneral.substr(0, e);
  const Integer exponent = StrToIntDef(AGeneral.substr(e + 1), 0);
  AnsiString sign;
  if (!mantissa.empty() && (mantissa[0] == '-' || mantissa[0] == '+')) {
    if (mantissa[0] == '-') sign = "-";
    mantissa.erase(0, 1);
  }
  AnsiString digits;
  Integer pointAt = static_cast<Integer>(mantissa.size());  // digits before the point
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    if (IsDigit(mantissa[i]))
      digits += mantissa[i];
    else
      pointAt = static_cast<Integer>(digits.size());
  }
  pointAt += exponent;
  if (pointAt <= 0) return sign + "0" + decimal + AnsiString(static_cast<std::size_t>(-pointAt), '0') + digits;
  if (pointAt >= static_cast<Integer>(digits.size()))
    return sign + digits + AnsiString(static_cast<std::size_t>(pointAt) - digits.size(), '0');
  return sign + digits.substr(0, pointAt) + decimal + digits.substr(pointAt);
}

AnsiString ValueText(const Variant& AValue) {
  const AnsiString text = VarToStr(AValue);
  return AValue.IsFloat() && std::isfinite(AValue.AsDouble()) ? FixedNotation(text) : text;
}

// Position (0-based) of the last "." or ",", or npos.
std::size_t SeparatorPos(const AnsiString& S) { return S.find_last_of(".,"); }

// The words of the integer part, walking its digits from the left; the place
// of a character counts from the right (units = 1).  Characters beyond the
// twelfth place are ignored; characters that are not digits make no word.
AnsiString IntegerWords(const AnsiString& AIntPart, const TGroupWords* ARouble) {
  const std::size_t n = AIntPart.size();
  auto placeOf = [n](std::size_t AIndex) { return static_cast<int>(n - AIndex); };
  // A group (thousands, millions, billions: index 1 to 3) that has a digit
  // other than "0"; only such a group gets its word.
  bool groupSet[4] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const int r = placeOf(i);
    if (r >= 4 && r <= MaxPlaces && AIntPart[i] != '0') groupSet[(r - 1) / 3] = true;
  }
  auto groupWord = [&](int APlace, TWordForm AForm) -> const char* {
    switch (APlace) {
      case 1: return ARouble ? (*ARouble)[AForm] : "";
      case 4: return groupSet[1] ? Thousands[AForm] : "";
      case 7: return groupSet[2] ? Millions[AForm] : "";
      case 10: return groupSet[3] ? Billions[AForm] : "";
      default: return "";
    }
  };

  AnsiString result;
  for (std::size_t i = 0; i < n; ++i) {
    const int r = placeOf(i);
    if (r > MaxPlaces) continue;
    const char c = AIntPart[i];
    const int digit = IsDigit(c) ? c - '0' : -1;
    switch (r % 3) {
      case 0:  // hundreds
        if (digit >= 1) result += Hundreds[digit];
        break;
      case 2:  // tens
        if (digit == 1) {
          const char next = AIntPart[i + 1];
          if (IsDigit(next)) result += Teens[next - '0'];
          result += groupWord(r - 1, wfMany);
          ++i;
        } else if (digit >= 2) {
          result += Tens[digit];
        }
        break;
      default:  // units
        if (digit >= 1) {
          result += (r == 4 ? ThousandUnits : Units)[digit];
          result += groupWord(r, FormOfDigit(digit));
        } else if (digit == 0) {
          result += groupWord(r, wfMany);
        }
        break;
    }
  }
  return result;
}

AnsiString KopeckText(const AnsiString& S, std::size_t ASeparator, bool ASmallFormat) {
  if (ASeparator == AnsiString::npos) return ASmallFormat ? "00 коп." : "00 копеек";
  constexpr std::size_t MaxFraction = 255;
  AnsiString frac = S.substr(ASeparator + 1, MaxFraction);
  // "5." has no digits after its separator: read as no kopecks.
  if (frac.empty()) frac = "00";
  if (frac.size() == 1) frac += '0';
  if (ASmallFormat) return frac + " коп.";
  const char last = frac.back();
  const char beforeLast = frac[frac.size() - 2];
  if (last == '0' || static_cast<unsigned char>(last) >= '5' || beforeLast == '1')
    return frac + " копеек";
  if (last == '1') return frac + " копейка";
  return frac + " копейки";
}

AnsiString UpperFirst(const AnsiString& S) {
  if (S.empty()) return S;
  const std::size_t firstLen = Utf8Offset(S, 1);
  return Utf8UpperCase(std::string_view(S).substr(0, firstLen)) + S.substr(firstLen);
}

}  // namespace

AnsiString MoneyToWords(const Variant& AValue, bool ASmallFormat, bool AUpperFirst) {
  const AnsiString s = ValueText(AValue);
  const std::size_t sep = SeparatorPos(s);
  AnsiString result = IntegerWords(s.substr(0, sep), ASmallFormat ? &RoubleShort : &RoubleLong) +
                      KopeckText(s, sep, ASmallFormat);
  return AUpperFirst ? UpperFirst(result) : result;
}

AnsiString IntToWords(const Variant& AValue, bool AUpperFirst) {
  const AnsiString s = ValueText(AValue);
  AnsiString result = IntegerWords(s.substr(0, SeparatorPos(s)), nullptr);
  return AUpperFirst ? UpperFirst(result) : result;
}
