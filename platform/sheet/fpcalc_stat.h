// The statistical functions of the formula calculator: the distributions
// and their inverses, the tests, the functions of pairs of lists
// (CORREL, SLOPE, FORECAST...), the regressions (LINEST, TREND, LOGEST,
// GROWTH), the matrices (MMULT, MINVERSE, MDETERM, TRANSPOSE), FREQUENCY,
// and the list functions that count texts and Booleans (STDEVA...), with
// TRIMMEAN, PERCENTRANK and the .INC/.EXC forms.
//
// A function whose result is an array gives it whole (an array value):
// where one value is wanted, its first is taken, as the programs do in a
// cell that is not an array formula's; INDEX picks any other.
#pragma once

#include <string>
#include <vector>

#include "platform/sheet/fpcalc_array.h"

namespace fpcalc_stat {

using fpcalc_array::TMatrix;
using fpcalc_array::TVal;

// What the calculator lends these functions: an argument as one value
// (a range's cell in the formula's row or column), and as an array of
// values (a range's cells, an array, one value as an array of one; false
// for a union of ranges).
class TStatHost {
 public:
  virtual TVal Scalar(const TVal& AValue) = 0;
  virtual bool Matrix(const TVal& AValue, TMatrix& AOut) = 0;

 protected:
  ~TStatHost() = default;
};

enum class TStatOutcome {
  NotStatistical,  // another function's name
  Done,            // AResult holds the value
  NotCalculated    // a count of arguments the function does not take
};

// The function of the name (upper case, without a file's prefix) over its
// arguments as given.
TStatOutcome StatFunction(const std::string& AName, const std::vector<TVal>& AArgs, TStatHost& AHost, TVal& AResult);

// Whether the function's arguments are calculated as arrays (an operator
// over ranges taken cell by cell): those of the functions of lists and
// pairs of lists here.
bool TakesArrays(const char* AName);

// The sum of the squared deviations of the values from their mean, in units
// of AScale squared (a power of two, 1 unless the values are near the
// numbers' limits).
Double ScaledSquares(const std::vector<Double>& A, Double& AScale);

// A function's array result of ARows rows of ACols values, in row
// order (marked TMatrix::Whole).
TVal ArrayValue(LongWord ARows, LongWord ACols, std::vector<TVal> AValues);

// The first value of an array, as one value.
TVal FirstOf(const TVal& AArray);
// INDEX over an array: the value at a row and column counted from 1, or a
// whole row (column 0) or column (row 0) as an array; AColGiven: the
// column was given (an array of one row takes a lone number as its column).
TVal IndexOf(const TVal& AArray, Double ARow, Double ACol, bool AColGiven);

// The special functions, for the tests: the logarithm of the gamma
// function, the normal distribution and its inverse.
Double LogGamma(Double X);
Double NormalCdf(Double X);
Double NormalQuantile(Double P);

}  // namespace fpcalc_stat
