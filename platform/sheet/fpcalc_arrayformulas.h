// Array formulas over several cells ("{=A1:A3*2}" entered over B1:B3): the
// ranges of a workbook's, and the value each cell of a range takes, as
// Gnumeric calculates them: the formula is calculated once for each cell,
// every operator over ranges and arrays place by place, and a range or
// array given where one value is wanted gives the value at the cell's
// place in the range (a row or column of one stands for each row or
// column; a place past it is #N/A).
#pragma once

#include <functional>
#include <vector>

#include "platform/sheet/fpcalc_array.h"

namespace fpcalc_arrayformulas {

struct TArrayRange {
  TsWorksheet* Sheet = nullptr;
  TCell* First = nullptr;  // the cell that holds the formula
  LongWord R1 = 0, C1 = 0, R2 = 0, C2 = 0;
};

// The most cells of one range calculated; a larger one keeps its values.
inline constexpr Double kMaxArrayFormulaCells = 1 << 16;

// Every array formula of the workbook over more than one cell.
std::vector<TArrayRange> ArrayRanges(TsWorkbook& ABook);
// Each of ARanges that holds a cell of the rectangle of ASheet.
void EachArrayOver(const std::vector<TArrayRange>& ARanges, const TsWorksheet* ASheet, LongWord ARow1, LongWord ACol1,
                   LongWord ARow2, LongWord ACol2, const std::function<void(const TArrayRange&)>& AFunc);
// The place (ARow, ACol of the range) in a range or array of ARows by
// ACols; false past it.
bool ElementPlace(LongWord ARows, LongWord ACols, LongWord& ARow, LongWord& ACol);
fpcalc_array::TVal ElementOf(const fpcalc_array::TMatrix& AArray, LongWord ARow, LongWord ACol);
// IF in an array formula whose condition is an array: the branch of each
// place's condition at that place (AThen, AElse: the branches, missing ones
// TRUE and FALSE, a missing value 0); AMatrixOf gives a value as an array.
// False for an array past kMaxArrayFormulaCells.
bool IfOfArrays(const fpcalc_array::TMatrix& ACond, fpcalc_array::TVal AThen, fpcalc_array::TVal AElse,
                const std::function<bool(const fpcalc_array::TVal&, fpcalc_array::TMatrix&)>& AMatrixOf,
                fpcalc_array::TVal& AResult);
// The values of the cells of an array formula's range, in row order, into
// them (the first beside its formula; a cell of the range holding another
// formula is left alone).
void StoreArrayValues(TsWorksheet& ASheet, TCell& AFirst, const std::vector<fpcalc_array::TVal>& AValues);

}  // namespace fpcalc_arrayformulas
