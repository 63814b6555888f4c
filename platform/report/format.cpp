// The texts of the views: their [..] expressions calculated and each value
// shown in the view's format (Format, FormatStr).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/currtext.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"

namespace {

enum TFormatKind { fkText, fkNumber, fkDate, fkTime, fkBoolean };

// The forms of each kind before the one of FormatStr (the last).
const char* const kDateForms[] = {"dd.mm.yy", "dd.mm.yyyy", "d mmm yyyy", "d mmmm yyyy"};
const char* const kTimeForms[] = {"hh:nn:ss", "h:nn:ss", "hh:nn", "h:nn"};
// Boolean forms: the texts of False and of True.
const char* const kBooleanForms[][2] = {{"0", "1"}, {"No", "Yes"}, {"_", "x"}, {"False", "True"}};
constexpr int kNumberForms = 4;

bool IsDate(const Variant& V) { return V.VType() == varDate; }

// The number a value stands for: a number, or a text that is one.
bool NumberOf(const Variant& V, double& AValue) {
  if (V.IsBoolean()) return false;
  if (VarIsNumeric(V) || IsDate(V)) {
    AValue = V.AsDouble();
    return true;
  }
  return V.IsString() && vp_detail::frTextNumber(VarToStr(V), AValue);
}

// The days a date-time may be (0001-01-01 to the end of 9999-12-31).
constexpr double kFirstDay = -693593, kPastLastDay = 2958466;

bool DateOf(const Variant& V, TDateTime& AValue) {
  double d = 0;
  if (IsDate(V) || (!V.IsString() && NumberOf(V, d))) {
    AValue = V.AsDouble();
    // A number no date is shows as it is.
    return AValue >= kFirstDay && AValue < kPastLastDay;
  }
  if (!V.IsString()) return false;
  const AnsiString s = Trim(VarToStr(V));
  // A text of a four-digit year first ("2024-03-05", as SQLite keeps
  // dates) is ISO's; another is in the platform's short form.
  const bool isoText = s.size() >= 10 && s[4] == '-' && s[7] == '-' &&
                       std::all_of(s.begin(), s.begin() + 4, [](char c) { return c >= '0' && c <= '9'; });
  if (!isoText) return TryStrToDateTime(s, AValue);
  TFormatSettings iso = FormatSettings();
  iso.DateSeparator = '-';
  iso.ShortDateFormat = "yyyy-mm-dd";
  iso.TimeSeparator = ':';
  return TryStrToDateTime(s, AValue, iso);
}

bool BooleanOf(const Variant& V, bool& AValue) {
  double d = 0;
  if (V.IsBoolean()) {
    AValue = V.AsBoolean();
  } else if (NumberOf(V, d)) {
    AValue = d != 0;
  } else if (V.IsString() && (SameText(Trim(VarToStr(V)), "True") || SameText(Trim(VarToStr(V)), "False"))) {
    AValue = SameText(Trim(VarToStr(V)), "True");
  } else {
    return false;
  }
  return true;
}

// "true text;false text", as a Boolean field's DisplayValues.
AnsiString BooleanText(bool AValue, const AnsiString& AFormatStr) {
  const std::size_t semi = AFormatStr.find(';');
  if (AValue) return AFormatStr.substr(0, semi);
  return semi == AnsiString::npos ? AnsiString() : AFormatStr.substr(semi + 1);
}

// The general form of a number with its whole part in groups of three
// ("1,234.5"; one in exponent form as it is).
AnsiString Grouped(const AnsiString& AText, const TFormatSettings& AFS) {
  if (AText.find_first_of("Ee") != AnsiString::npos || !AFS.ThousandSeparator) return AText;
  const std::size_t from = !AText.empty() && AText[0] == '-' ? 1 : 0;
  std::size_t end = AText.find(AFS.DecimalSeparator, from);
  if (end == AnsiString::npos) end = AText.size();
  AnsiString out = AText.substr(0, from);
  for (std::size_t i = from; i < end; ++i) {
    if (i > from && (end - i) % 3 == 0) out += AFS.ThousandSeparator;
    out += AText[i];
  }
  return out + AText.substr(end);
}

// Whether a format is a number's picture ("0.00", "#,##0", "0.0E+00"):
// digit places outside quotes.  A date's picture has none.
bool IsNumberPicture(const AnsiString& AFormatStr) {
  char quote = 0;
  for (char c : AFormatStr) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '0' || c == '#') {
      return true;
    }
  }
  return false;
}

AnsiString NumberText(double AValue, int AForm, int ADecimals, const AnsiString& AFormatStr,
                      const TFormatSettings& AFS) {
  switch (AForm) {
    case 0:
      return FloatToStrF(AValue, ffGeneral, 15, 0, AFS);
    case 1:
      return FloatToStrF(AValue, ffFixed, 15, ADecimals, AFS);
    case 2:
      return Grouped(FloatToStrF(AValue, ffGeneral, 15, 0, AFS), AFS);
    case 3:
      return FloatToStrF(AValue, ffNumber, 15, ADecimals, AFS);
    default:
      return FormatFloat(AFormatStr, AValue, AFS);
  }
}

}  // namespace

bool vp_detail::frTextNumber(const AnsiString& AText, double& AValue) {
  AnsiString t = Trim(AText);
  if (t.empty()) return false;
  for (char& c : t)
    if (c == ',') c = '.';
  const char* end = t.data() + t.size();
  const char* start = t.data() + (t[0] == '+' ? 1 : 0);
  auto [ptr, ec] = std::from_chars(start, end, AValue);
  return ec == std::errc() && ptr == end && std::isfinite(AValue);
}

AnsiString vp_detail::frFormatValue(const Variant& AValue, Integer AFormat, const AnsiString& AFormatStr) {
  if (AValue.IsEmpty() || AValue.IsNull()) return AnsiString();
  const int kind = (AFormat >> 24) & 0x0F;
  if (kind == fkText && AFormatStr.empty()) return VarToStr(AValue);
  const int form = (AFormat >> 16) & 0xFF;
  const int decimals = (AFormat >> 8) & 0xFF;
  const char separator = static_cast<char>(AFormat & 0xFF);
  // The platform's settings, with the format's own decimal separator.
  std::optional<TFormatSettings> own;
  if (separator) {
    own = FormatSettings();
    own->DecimalSeparator = separator;
  }
  const TFormatSettings& fs = own ? *own : FormatSettings();
  double number = 0;
  // No format shows a number that is none (NaN) or infinite: its own text.
  if (NumberOf(AValue, number) && !std::isfinite(number)) return VarToStr(AValue);
  TDateTime date = 0;
  bool flag = false;
  switch (kind) {
    case fkText:
      // A FormatStr alone: by the value's own kind.
      if (AFormatStr.empty()) break;
      if (AValue.IsBoolean()) return BooleanText(AValue.AsBoolean(), AFormatStr);
      // A number's picture shows a date as its day count, and a text
      // that is a number (as totals take it) as that number.
      if (IsNumberPicture(AFormatStr)) {
        // A Currency from its exact value.
        if (AValue.VType() == varCurrency) return FormatFloat(AFormatStr, AValue.AsCurrency(), fs);
        if (NumberOf(AValue, number)) return FormatFloat(AFormatStr, number, fs);
        break;
      }
      if (IsDate(AValue) && DateOf(AValue, date)) return FormatDateTime(AFormatStr, date, fs);
      if (VarIsNumeric(AValue)) return FormatFloat(AFormatStr, AValue.AsDouble(), fs);
      break;
    case fkNumber:
      // A Currency's fixed forms and own format from its exact value.
      if (AValue.VType() == varCurrency && (form == 1 || form == 3))
        return CurrToStrF(AValue.AsCurrency(), form == 1 ? ffFixed : ffNumber, decimals, fs);
      if (AValue.VType() == varCurrency && form >= kNumberForms)
        return FormatFloat(AFormatStr, AValue.AsCurrency(), fs);
      if (NumberOf(AValue, number)) return NumberText(number, form, decimals, AFormatStr, fs);
      break;
    case fkDate:
      if (DateOf(AValue, date))
        return FormatDateTime(form < static_cast<int>(std::size(kDateForms)) ? AnsiString(kDateForms[form]) : AFormatStr,
                              date, fs);
      break;
    case fkTime:
      if (DateOf(AValue, date))
        return FormatDateTime(form < static_cast<int>(std::size(kTimeForms)) ? AnsiString(kTimeForms[form]) : AFormatStr,
                              date, fs);
      break;
    case fkBoolean:
      if (BooleanOf(AValue, flag))
        return form < static_cast<int>(std::size(kBooleanForms)) ? AnsiString(kBooleanForms[form][flag ? 1 : 0])
                                                                 : BooleanText(flag, AFormatStr);
      break;
    default:
      break;
  }
  static_assert(kNumberForms == 4);
  return VarToStr(AValue);
}

namespace {

// The value of the text in a memo's [..]: an expression, or else the name
// of a variable as it stands ("[Art code]"); false when it is neither, or
// names what nothing knows.
bool BracketValue(const AnsiString& AInner, Variant& AValue) {
  const AnsiString text = Trim(AInner);
  if (text.empty()) return false;
  try {
    if (vp_detail::frTryCalc(text, AValue)) return true;
  } catch (RaisedException& e) {
    if (dynamic_cast<EfrUnknownName*>(e.Object())) return false;
    throw;
  }
  vp_detail::TfrNameState state = vp_detail::TfrNameState::Unknown;
  AValue = vp_detail::frResolveVariable(text, &state);
  return state == vp_detail::TfrNameState::Known;
}

}  // namespace

AnsiString vp_detail::frCalcLine(const AnsiString& ALine, const TfrView* AView) {
  AnsiString out;
  std::size_t p = 0;
  while (p < ALine.size()) {
    const std::size_t open = ALine.find('[', p);
    if (open == AnsiString::npos) {
      out += ALine.substr(p);
      break;
    }
    out += ALine.substr(p, open - p);
    const std::size_t close = frClosingBracket(ALine, open);
    if (close == AnsiString::npos) {
      out += ALine.substr(open);
      break;
    }
    Variant value;
    if (BracketValue(ALine.substr(open + 1, close - open - 1), value))
      out += AView ? frFormatValue(value, AView->Format, AView->FormatStr) : VarToStr(value);
    else
      out += ALine.substr(open, close - open + 1);
    p = close + 1;
  }
  return out;
}

void vp_detail::frCalcTexts(TfrView* AView) {
  TfrMemoStrings* memo = AView->Memo();
  for (Integer i = 0; i < memo->Count(); ++i) {
    const AnsiString line = memo->Strings(i);
    if (line.find('[') != AnsiString::npos) memo->SetStrings(i, frCalcLine(line, AView));
  }
}
