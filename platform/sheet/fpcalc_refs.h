// The formula calculator's references over several worksheets
// ("Jan:Mar!A1:B2") and over unions of ranges ("(A1:A2,C1:C2)") as
// arguments, its arrays of constants ("{1,#N/A;3,4}"), and the criteria of
// SUMIF, COUNTIF and their kind.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet/fpcalc_array.h"

namespace fpcalc_refs {

using fpcalc_array::TArea;
using fpcalc_array::TVal;

// A criterion of SUMIF, COUNTIF and AVERAGEIF: "<5", ">=x", "<>", "a*",
// a number (a text of one read as the machine's settings write numbers).
struct TCriterion {
  int Op = 0;  // 0 =, 1 <>, 2 <, 3 <=, 4 >, 5 >=
  TVal Value;
};
TCriterion Criterion(const TVal& AValue);
bool Matches(const TCriterion& ACrit, const TVal& AValue);

// The array of constants at APos of the data after the formula's tokens
// (Excel 97's form: columns less one, rows less one, then each value);
// APos moves past it.  False when the data ends before it.
bool ArrayConstant(std::string_view AExtra, std::size_t& APos, TVal& AOut);

// INDEX of an array of constants: the value at the row and column (one
// number given: the place in a row or column of them); a whole row or
// column (0) its values, an array (as Excel documents it: Gnumeric gives
// #REF!), a place past the array #REF!.
TVal IndexOfArray(const fpcalc_array::TMatrix& AArray, Double ARow, Double ACol, bool AColGiven);

// How a function takes an array of constants ("{1,2;3,4}") or an array
// an operator or IF made, as Gnumeric does in a formula that is not an
// array formula: its values as a range's cells (the functions of lists,
// the lookups, AND, OR, the criteria functions, CONCATENATE, TEXTJOIN,
// MAXA and their kind, INDEX),
// the array itself (IF's and CHOOSE's results: SUM(IF(1,{1,2})) is 3), or
// its first value (the functions of single values and IF's condition:
// SUM(ABS({-1,2})) is 1; the financial, date and statistical functions
// are given the array itself and take it so); with AREAS the formula is
// not calculated.
// ROW and COLUMN of an array are #VALUE!, OFFSET of one #REF! (Error).
enum class TArrayUse { Taken, First, Refused, Error };
TArrayUse ArrayUse(const std::string& AName);
TsErrorValue ArrayError(const std::string& AName);

// COUNTIFS of arrays to test (AScalar: a criterion's value): 1 with the
// count in AOut (arrays of other sizes, or arrays beside ranges, #VALUE!,
// as Gnumeric gives them), 0 when none is an array.
int CountIfsOfArrays(const std::vector<TVal>& AArgs, const std::function<TVal(const TVal&)>& AScalar, TVal& AOut);

// SUMIF (0), COUNTIF (1), AVERAGEIF (2) over an array: ATarget the values
// to add up at the same places (null: the array's own).
TVal IfAggregateOfArray(int AKind, const fpcalc_array::TMatrix& ARange, const TCriterion& ACrit,
                        const fpcalc_array::TMatrix* ATarget);

// A reference over the worksheets of the indexes AFrom to ATo (in either
// order: those between them in the workbook's order), the cells ACells of
// each; #REF! when either is no worksheet.
TVal SheetsReference(TsWorkbook& ABook, Word AFrom, Word ATo, const TArea& ACells);

// How a function takes an argument that is a union of ranges or a
// reference over several worksheets, as Gnumeric does.
enum class TUnionUse {
  Cells,     // the cells of every area (SUM, COUNT, AVERAGE, ...)
  Criteria,  // SUMIF, COUNTIF, COUNTBLANK and their kind decide
  Value,     // its value (#VALUE!) or the reference itself (ISREF, ROWS)
  Refused,   // the function's result is AError
  Spread,    // its areas as so many arguments
  Members    // a column of its areas' values, each a range's cell in the formula's row or column
};
TUnionUse UnionUse(const std::string& AName, const TVal& AArg, TsErrorValue& AError);
// A union of ranges (not over several worksheets) as the argument AIndex,
// as Gnumeric takes it: the functions of any number of lists (SUM, MEDIAN,
// MODE, GEOMEAN, AND, CONCATENATE, GCD, NPV's values...) take its areas as
// so many arguments (Spread); the others a column of one value an area,
// each area's as one value is taken (Members: COUNTIF((A1:A3,C1:C3),">1")
// in row 2 tests A2 and C2 alone, LARGE((A1,A3,A5),1) takes the three
// cells, ROWS of it is the number of areas); the kinds of UnionUse stay for
// INDEX, AREAS, COUNTBLANK, SUBTOTAL, AGGREGATE, the *IFS functions and
// the IS functions.
TUnionUse UnionUseAt(const std::string& AName, std::size_t AIndex, const TVal& AArg, TsErrorValue& AError);
// ROW (ARows) or COLUMN of a reference: the first's number, or those of
// each row (a column of them) or column (a row), an array whose one value
// is its first, as Gnumeric gives them (SUMPRODUCT(ROW(A1:A5)) is 15).
TVal RowsOrColumnsOf(const TArea& AArea, bool ARows);
// The column of a union's areas' values, each as AScalar takes it.
TVal MembersOfUnion(const TVal& AUnion, const std::function<TVal(const TVal&)>& AScalar);
// The unions of ranges among a function's arguments as UnionUseAt has
// them: spread into so many arguments, or made MembersOfUnion.
void TakeUnions(const std::string& AName, std::vector<TVal>& AArgs, const std::function<TVal(const TVal&)>& AScalar);

// A reference a text spells ("Sheet2!A1:B3", "'My Sheet'!A1", "A:C",
// "1:3", or in R1C1 "R2C1", "R[-1]C", "C[1]"), from the formula's cell at
// AHereRow, AHereCol of AHere, its worksheets found by ASheetNamed; false when it
// spells none.
bool RefOfText(const AnsiString& AText, bool AA1, TsWorksheet* AHere, LongWord AHereRow, LongWord AHereCol,
               const std::function<TsWorksheet*(const AnsiString&)>& ASheetNamed, TArea& AArea);

}  // namespace fpcalc_refs
