// The formula calculator's financial functions (annuities, cash flows,
// depreciation, the add-ins' rates), functions of texts and references
// (CHAR, CODE, PROPER, FIXED, LOOKUP, ADDRESS, TYPE...), RAND and the
// database functions (DSUM, DCOUNT, DGET...).  They reach the workbook's
// cells through the calculator's TCalcCells.
#pragma once

#include <functional>
#include <initializer_list>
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

// An error as a function's value: thrown by the reading of its arguments
// and by the calculation, caught where the function is called.
struct TFail {
  TsErrorValue E;
};
[[noreturn]] void Fail(TsErrorValue AError);

// The arguments of one call, read as the functions take them: each
// reading of a value that is an error, or of the wrong kind, Fails.
class TArgs {
 public:
  TArgs(TCalcCells& ACells, const std::vector<TVal>& AArgs) : Cells(ACells), Args(AArgs) {}
  TCalcCells& Cells;
  const std::vector<TVal>& Args;

  std::size_t Count() const { return Args.size(); }
  // Another count of arguments: the formula is not calculated.
  void Arity(std::size_t AMin, std::size_t AMax) const;
  bool Given(std::size_t i) const { return i < Args.size() && Args[i].Kind != TVal::vMissing; }
  TVal Value(std::size_t i) const;
  Double Num(std::size_t i, Double ADefault = 0) const;
  bool Bool(std::size_t i, bool ADefault) const;
  AnsiString Text(std::size_t i) const;
  // The day of a serial (its whole part); AError when it has none (60,
  // before 0001-01-01, after 9999-12-31).
  Int64 Day(std::size_t i, TsErrorValue AError = errOverflow) const;
  const TArea& Ref(std::size_t i, TsErrorValue AOtherwise = errWrongType) const;
  // The numbers of an argument as NPV and IRR read them: the numbers of
  // the cells of a reference (an error in one is the result), a number
  // given as it is.  ABooleansFail: a Boolean cell is #VALUE! (IRR and
  // MIRR, as Gnumeric reads their flows; NPV passes over it).
  void Numbers(std::size_t i, std::vector<Double>& AOut, bool ABooleansFail = false) const;
  // The values of a range (or of a single value) one by one, empty cells
  // included: the cash flows and dates of XNPV and XIRR.
  std::vector<TVal> All(std::size_t i) const;
};

// One part of a file's functions: a function's value, or errOK as the error
// when the name is none of the part's.
using TPart = TVal (*)(std::string_view, const TArgs&);
// The value of the first of the parts that knows the name, a Fail caught as
// the error; false when none knows it.
bool RunParts(std::initializer_list<TPart> AParts, std::string_view AName, const TArgs& AArgs, TVal& AResult);

// The function of the name (without a file's prefix, in capitals) over
// its arguments as given; false for a name of none of these functions.
bool Function(TCalcCells& ACells, std::string_view AName, const std::vector<TVal>& AArgs, TVal& AResult);

}  // namespace fpcalc_fin
