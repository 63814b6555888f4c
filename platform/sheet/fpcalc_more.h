// More functions of the formula calculator: those of one or two numbers
// (the logarithms, the angles, TRUNC, FACT, EVEN, ODD, COMBIN, PERMUT,
// CEILING, FLOOR), the functions of lists of numbers, the tests
// and conversions of a value (ISNA, ISERR, ISLOGICAL, ISNONTEXT, ISREF, N,
// T, ERROR.TYPE) and DAYS360.
#pragma once

#include <string_view>
#include <vector>

#include "platform/sheet/fpcalc_array.h"

namespace fpcalc_more {

using fpcalc_array::TVal;

// A function of one number or two: its least and most arguments, and the
// second number when it is not given.
struct TNumberFunction {
  const char* Name;
  int MinArgs, MaxArgs;
  Double Second;
};
// The function of the name; nullptr for another name.
const TNumberFunction* NumberFunction(std::string_view AName);
// Its value of X (and Y): a number, or #NUM! / #DIV/0! where it has none.
TVal CalcNumber(std::string_view AName, Double X, Double Y);

// Whether the name is one of the tests and conversions of a value.
bool IsValueFunction(std::string_view AName);
// A test or conversion of a value: AArg the argument as given (a reference
// for ISREF), AValue its value; false for another name.
bool ValueFunction(std::string_view AName, const TVal& AArg, const TVal& AValue, TVal& AResult);

// A function of a list of numbers: GEOMEAN, HARMEAN, DEVSQ, AVEDEV, MODE,
// KURT, SKEW, and PERCENTILE and QUARTILE of a list and one number K.
bool IsListFunction(std::string_view AName, bool& ATakesK);
TVal CalcList(std::string_view AName, std::vector<Double> AList, Double K);

// The days from one serial to another counting 30 days a month: the US
// (NASD) way, or the European one.  A later start counts down.
TVal Days360(Double AStart, Double AEnd, bool AEuropean);

}  // namespace fpcalc_more
