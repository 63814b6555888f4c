// Exact decimal numbers as the exact-decimal field (TFMTBCDField) keeps
// them: a plain decimal text ("-100.000001", "10.5", "0", at most
// kDecimalDigits digits) in a fixed slot of the record, NUL-padded.  The
// text is canonical: a minus sign only before a value that is not zero, no
// leading zeros but the one before the point, no trailing zeros after it,
// no point without decimals.  Texts, floats, Currency and integers become
// such a text without passing through anything inexact, and two of them
// compare as numbers.  Nothing here reads the format settings: a caller
// names the decimal separator it accepts.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/types.h"

namespace decimals {

// The digits a value may have, and the bytes of its slot (sign, point and
// terminating NUL included).
inline constexpr int kDecimalDigits = 64;
inline constexpr int kDecimalSlotSize = kDecimalDigits + 4;

// The canonical text of a decimal text: an optional sign, digits with one
// point (ASeparator, or "." as well when AAlsoPoint) and an optional
// exponent ("1.5E-7"), blanks around it allowed.  False for anything else,
// and for a value of more than kDecimalDigits digits.
bool Parse(std::string_view AText, char ASeparator, bool AAlsoPoint, std::string& AOut);
// The shortest decimal text that reads back as the same double (0.1 is
// "0.1"); false for infinities and NaN.
bool FromDouble(double AValue, std::string& AOut);
std::string FromCurrency(Currency AValue);
std::string FromInt64(Int64 AValue);
// A value with at most AScale decimals, rounded half away from zero (as
// the SQL servers round into a column of that scale).
std::string Round(std::string_view ACanonical, int AScale);
// The number of digits of a value before its point ("0.5": 0) and after it.
int IntegerDigits(std::string_view ACanonical);
int FractionDigits(std::string_view ACanonical);
// -1, 0 or 1 as A is less than, equal to or greater than B (canonical
// texts).
int Compare(std::string_view A, std::string_view B);
bool IsZero(std::string_view ACanonical);
// The nearest double.
double ToDouble(std::string_view ACanonical);
// The value rounded to four decimals, false when that is past Currency's
// range.
bool ToCurrency(std::string_view ACanonical, Currency& AOut);
// The value rounded to an integer (half away from zero), false when that
// is past Int64.
bool ToInt64(std::string_view ACanonical, Int64& AOut);
// The text with ASeparator for its point.
std::string WithSeparator(std::string_view ACanonical, char ASeparator);

}  // namespace decimals
