// Internals shared by the sysutils sources: the decimal digits of a double
// as the platform rounds them.
#pragma once

#include <string>

#include "platform/types.h"

namespace vp_detail {

// A finite double as decimal digits: Digits[0] is the digit of weight
// 10^Exponent, the following ones of falling weights.  Empty digits mean a
// value rounded away to zero.
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
  bool IsZero() const;
};

// The decimal exponent of the first significant digit (0 for zero).
int DecimalExponent(double AValue);
// ADigits significant digits of a finite AValue by the platform's rule (see
// sysutils_float.cpp); ADigits <= 0 gives the rounding at that position
// ("1" one place up, or no digits).
TDecimal RoundedDecimal(double AValue, int ADigits);
// Fixed-point text with ADecimals decimals ("-" dropped when all digits are 0).
AnsiString FixedText(double AValue, int ADecimals, char ADecimalSeparator);

}  // namespace vp_detail
