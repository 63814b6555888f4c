// The built-in routines' dialogs, messages and conversions.
#include "bindings/core/vpi_Classes.h"
#include "bindings/core/vpi_Methods_stubs.h"
#include "platform/app/application.h"
#include "platform/rtl/currtext.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/maskutils.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"

namespace vp_methods {

// --- Dialogs and exceptions -------------------------------------------------------------

Variant Call_ShowMessage(TArgs& A) {
  ShowMessage(A.Str(0));
  return Variant();
}

Variant Call_InputBox(TArgs& A) { return InputBox(A.Str(0), A.Str(1), A.Str(2)); }

Variant Call_RaiseException(TArgs& A) { return A.Raise(new Exception(A.Str(0))); }

Variant Call_MessageBox(TArgs& A) { return DialogProvider().MessageBox(A.Str(0), A.Str(1), A.Int(2)); }

// --- Conversions ---------------------------------------------------------------------------

// The Variant's own text form: decimal digits of an integer, a float with
// its fraction, a text unchanged.
Variant Call_IntToStr(TArgs& A) {
  const Variant& value = A[0];
  return value.IsInt64Exact() ? IntToStr(value.RawInt64()) : value.AsString();
}
// A date gives its number (days and the fraction), as the platform's
// FloatToStr of a TDateTime does; anything else as IntToStr.
Variant Call_FloatToStr(TArgs& A) {
  const Variant& value = A[0];
  if (value.VType() == varDate) return Variant(value.RawDouble()).AsString();
  return A.Str(0);
}

Variant Call_DateToStr(TArgs& A) { return DateToStr(A.Float(0)); }
Variant Call_TimeToStr(TArgs& A) { return TimeToStr(A.Float(0)); }
Variant Call_DateTimeToStr(TArgs& A) { return DateTimeToStr(A.Float(0)); }
Variant Call_BoolToStr(TArgs& A) { return BoolToStr(A.Bool(0)); }
Variant Call_VarToStr(TArgs& A) { return VarToStr(A[0]); }
Variant Call_StrToInt(TArgs& A) {
  const Variant& value = A[0];
  AnsiString converted;
  const std::string_view text = value.IsAnsiString() ? value.RawStr() : std::string_view(converted = value.AsString());
  Integer result;
  if (TryStrToInt(text, result)) return result;
  return A.Raise(InvalidIntegerError(text));
}
Variant Call_StrToInt64(TArgs& A) { return VarAsType(Variant(A.Str(0)), varInt64); }

// The last "," or "." becomes the decimal separator, so 3,14 and 3.14 read
// alike whatever the settings.
Variant Call_StrToFloat(TArgs& A) {
  AnsiString text = A.Str(0);
  if (const std::size_t at = text.find_last_of(",."); at != AnsiString::npos)
    text[at] = FormatSettings().DecimalSeparator;
  return StrToFloat(text);
}

Variant Call_StrToDate(TArgs& A) { return DateTimeResult(StrToDate(A.Str(0), FormatSettingsOf(A.Int64(1)))); }
Variant Call_StrToTime(TArgs& A) { return DateTimeResult(StrToTime(A.Str(0), FormatSettingsOf(A.Int64(1)))); }
Variant Call_StrToDateTime(TArgs& A) {
  return DateTimeResult(StrToDateTime(A.Str(0), FormatSettingsOf(A.Int64(1))));
}

Variant Call_StrToBool(TArgs& A) { return StrToBool(A.Str(0)); }
// The Variant conversion of the text, exactly; a value beyond Currency's
// range raises as the platform's StrToCurr does (its Variant conversion,
// traps masked, would give the lowest value).
Variant Call_StrToCurr(TArgs& A) {
  const AnsiString text = A.Str(0);
  Currency value;
  bool inRange = true;
  if (!VarTextToCurrency(text, value, inRange)) return VarAsType(Variant(text), varCurrency);
  if (!inRange) RaiseConvertError(Format(RtlMsg::SInvalidFloat, {text}));
  return Variant(value);
}
Variant Call_CurrToStr(TArgs& A) { return CurrToStr(A[0].AsCurrency()); }
Variant Call_FormatDateTime(TArgs& A) { return FormatDateTime(A.Str(0), A.Float(1)); }
Variant Call_FormatFloat(TArgs& A) {
  const Variant& value = A[1];
  if (value.VType() == varCurrency) return FormatFloat(A.Str(0), value.RawCurrency(), FormatSettings());
  return FormatFloat(A.Str(0), A.Float(1));
}
Variant Call_FormatMaskText(TArgs& A) { return FormatMaskText(A.Str(0), A.Str(1)); }

// The decimal text of the number after as many of the template's first
// bytes as it leaves room for.
Variant IntString(TArgs& A) {
  const AnsiString number = IntToStr(A.Int(1));
  const AnsiString text = A.Str(0);
  if (number.size() >= text.size()) return number;
  return text.substr(0, text.size() - number.size()) + number;
}

}  // namespace vp_methods
