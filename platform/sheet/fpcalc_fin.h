// The formula calculator's financial functions (annuities, cash flows,
// depreciation, the add-ins' rates), functions of texts and references
// (CHAR, CODE, PROPER, FIXED, LOOKUP, ADDRESS, TYPE...), RAND and the
// database functions (DSUM, DCOUNT, DGET...).  They reach the workbook's
// cells through the calculator's TCalcCells.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/sheet/fpcalc_array.h"

namespace fpcalc_fin {

using fpcalc_array::TArea;
using fpcalc_array::TVal;

// What the functions need of the calculator.
class TCalcCells {
 public:
  virtual ~TCalcCells() = default;
  // A value for an operator: a reference's cell, as the calculator takes it.
  virtual TVal Scalar(const TVal& AValue) = 0;
  // The value of a cell (a formula's calculated first).
  virtual TVal CellVal(TsWorksheet* ASheet, LongWord ARow, LongWord ACol) = 0;
  // Each cell the area holds, in row order; AFunc returns false to stop.
  virtual void EachCell(const TArea& AArea, const std::function<bool(const TVal&, LongWord, LongWord)>& AFunc) = 0;
  // The rows (columns) of an area up to the worksheet's last cell.
  virtual LongWord HeldRows(const TArea& AArea) = 0;
  virtual LongWord HeldCols(const TArea& AArea) = 0;
  // Whether a value meets a criterion as COUNTIF reads it ("<5", "a*", 3).
  virtual bool MeetsCriterion(const TVal& ACriterion, const TVal& AValue) = 0;
  // The count of worksheets; the 1-based number of one (nullptr: the
  // formula's), of one of a name (0: none).
  virtual Integer SheetCount() = 0;
  virtual Integer SheetNumber(const TsWorksheet* ASheet) = 0;
  virtual Integer SheetNumberNamed(const AnsiString& AName) = 0;
  // The formula is not calculated: its cell keeps its value (throws).
  [[noreturn]] virtual void NotCalculated() = 0;
};

// The function of the name (without a file's prefix, in capitals) over
// its arguments as given; false for a name of none of these functions.
bool Function(TCalcCells& ACells, std::string_view AName, const std::vector<TVal>& AArgs, TVal& AResult);

}  // namespace fpcalc_fin
