// Decimal numbers, exactly: the digits FormatFloat, Format and FloatToStr
// round, the text of a Currency, and the values of the exact-decimal field.
//
// A TDecimal is a sign, digits and the weight of the first digit; its scale
// (the decimals its digits reach) follows.  Doubles become one by their
// shortest text, by a correctly rounded count of significant digits or by
// their whole exact expansion; Currency and Int64 exactly.  Rounding is half
// away from zero, at a decimal place or to a count of significant digits.
//
// The canonical text of a value is the plain decimal text the dataset keeps
// ("-100.000001", "10.5", "0"): a minus sign only before a value that is not
// zero, no leading zeros but the one before the point, no trailing zeros
// after it, no point without decimals.  The text functions below take and
// give canonical texts; nothing here reads the format settings: a caller
// names the decimal separator it accepts.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/types.h"

namespace decimals {

// The digits a parsed text may have, and the bytes of its text in a fixed
// slot (sign, point and terminating NUL included).
inline constexpr int kDecimalDigits = 64;
inline constexpr int kDecimalSlotSize = kDecimalDigits + 4;

struct TDecimal {
  bool Negative = false;
  // Most significant first; Digits[0] has the weight 10^Exponent.  Leading
  // and trailing zeros may stand (a value rounded to a count of digits keeps
  // them); no digits, or only zeros, is zero.
  std::string Digits;
  int Exponent = 0;

  bool IsZero() const { return Digits.find_first_not_of('0') == std::string::npos; }
  // The decimals the digits reach (negative when they stop left of the point).
  int Scale() const { return static_cast<int>(Digits.size()) - 1 - Exponent; }
  // The digit of weight 10^APosition ('0' outside the digits).
  char DigitAt(int APosition) const {
    const int k = Exponent - APosition;
    return k >= 0 && k < static_cast<int>(Digits.size()) ? Digits[static_cast<std::size_t>(k)] : '0';
  }
};

// --- Making one ---------------------------------------------------------------

// A finite double by its shortest text that reads back as the same double.
TDecimal OfShortest(double AValue);
// A finite double to ADigits (1 .. 767) significant digits, correctly rounded
// from its exact value (a tie to even).
TDecimal OfDouble(double AValue, int ADigits);
// A finite double's whole exact expansion (no trailing zeros).
TDecimal OfExact(double AValue);
TDecimal OfCurrency(Currency AValue);
TDecimal OfInt64(Int64 AValue);
// A canonical text (checked in the test builds).
TDecimal OfText(std::string_view ACanonical);
// A decimal text: an optional sign, digits with one point (ASeparator, or
// "." as well when AAlsoPoint) and an optional exponent ("1.5E-7"), blanks
// around it allowed; false for anything else.
bool ParseDecimal(std::string_view AText, char ASeparator, bool AAlsoPoint, TDecimal& AOut);

// --- Rounding -----------------------------------------------------------------

// Keeps the digits down to the weight 10^APosition, rounding half away from
// zero at the next one; a carry past the first digit adds a digit in front.
void RoundAt(TDecimal& D, int APosition);
// Keeps the first ADigits (>= 0) digits, rounded half away from zero; the
// count stays ADigits after a carry (9.99 to two digits is 10, "10" with the
// exponent one higher).
void RoundSignificant(TDecimal& D, int ADigits);
// Drops leading and trailing zeros; zero becomes no digits, positive.
void Normalize(TDecimal& D);

// --- Arithmetic and order -------------------------------------------------------

TDecimal Add(const TDecimal& A, const TDecimal& B);
TDecimal Subtract(const TDecimal& A, const TDecimal& B);
TDecimal Multiply(const TDecimal& A, const TDecimal& B);
// -1, 0 or 1 as A is less than, equal to or greater than B.
int Compare(const TDecimal& A, const TDecimal& B);

// --- Out ----------------------------------------------------------------------

// The canonical text, with ASeparator for its point.
std::string Text(const TDecimal& D, char ASeparator = '.');
// The nearest double.
double ToDouble(const TDecimal& D);
// The value rounded to four decimals, false when that is past Currency.
bool ToCurrency(const TDecimal& D, Currency& AOut);
// The value rounded to an integer (half away from zero), false past Int64.
bool ToInt64(const TDecimal& D, Int64& AOut);

// --- Canonical texts -------------------------------------------------------------

bool IsCanonical(std::string_view AText);
// The canonical text of a decimal text (as ParseDecimal reads it); false
// also for a value of more than kDecimalDigits digits.
bool Parse(std::string_view AText, char ASeparator, bool AAlsoPoint, std::string& AOut);
// The shortest text that reads back as the same double (0.1 is "0.1");
// false for infinities and NaN.
bool FromDouble(double AValue, std::string& AOut);
std::string FromCurrency(Currency AValue);
std::string FromInt64(Int64 AValue);
// A value with at most AScale decimals, rounded half away from zero (as
// the SQL servers round into a column of that scale).
std::string Round(std::string_view ACanonical, int AScale);
// The number of digits of a value before its point ("0.5": 0) and after it.
int IntegerDigits(std::string_view ACanonical);
int FractionDigits(std::string_view ACanonical);
int Compare(std::string_view A, std::string_view B);
bool IsZero(std::string_view ACanonical);
double ToDouble(std::string_view ACanonical);
bool ToCurrency(std::string_view ACanonical, Currency& AOut);
bool ToInt64(std::string_view ACanonical, Int64& AOut);
// The text with ASeparator for its point.
std::string WithSeparator(std::string_view ACanonical, char ASeparator);

}  // namespace decimals
