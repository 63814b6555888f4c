// The mathematical and engineering functions of the formula calculator:
// the error function (ERF, ERFC and their .PRECISE forms), COMBINA, GCD,
// LCM, MROUND, QUOTIENT, SQRTPI, MULTINOMIAL, SERIESSUM, FACTDOUBLE,
// DELTA, GESTEP, ISEVEN, ISODD, the Bessel functions, the numbers in
// binary, octal and hexadecimal (DEC2BIN... HEX2OCT), BASE and DECIMAL,
// the bit functions (BITAND...) and the later forms of rounding
// (FLOOR.MATH, CEILING.MATH, FLOOR.PRECISE, CEILING.PRECISE, ISO.CEILING),
// AGGREGATE, and the complex numbers (COMPLEX, IMSUM...).
#pragma once

#include <string>
#include <vector>

#include "platform/sheet/fpcalc_stat.h"

namespace fpcalc_math {

using fpcalc_array::TVal;

enum class TMathOutcome {
  NotMathematical,  // another function's name
  Done,             // AResult holds the value
  NotCalculated     // a count of arguments the function does not take
};

// The function of the name (upper case, without a file's prefix) over its
// arguments as given.
TMathOutcome MathFunction(const std::string& AName, const std::vector<TVal>& AArgs, fpcalc_stat::TStatHost& AHost,
                          TVal& AResult);

// COMPLEX and the IM functions (fpcalc_complex.cpp), which MathFunction
// calls.
TMathOutcome ComplexFunction(const std::string& AName, const std::vector<TVal>& AArgs, fpcalc_stat::TStatHost& AHost,
                             TVal& AResult);

// CONVERT, the units of measure (fpcalc_convert.cpp), which MathFunction
// calls.
TMathOutcome ConvertFunction(const std::string& AName, const std::vector<TVal>& AArgs, fpcalc_stat::TStatHost& AHost,
                             TVal& AResult);

}  // namespace fpcalc_math
