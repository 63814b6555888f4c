// Array formulas over several cells: see fpcalc_arrayformulas.h.
#include "platform/sheet/fpcalc_arrayformulas.h"

#include <algorithm>
#include <memory>

namespace fpcalc_arrayformulas {

using fpcalc_array::TVal;

std::vector<TArrayRange> ArrayRanges(TsWorkbook& ABook) {
  std::vector<TArrayRange> ranges;
  for (Integer i = 0; i < ABook.GetWorksheetCount(); ++i) {
    TsWorksheet* sheet = ABook.GetWorksheetByIndex(i);
    for (auto& entry : const_cast<std::map<QWord, TCell>&>(sheet->Cells())) {
      TCell& cell = entry.second;
      if (cell.IsArrayFormula() && (cell.ArrayRows > 1 || cell.ArrayCols > 1))
        ranges.push_back({sheet, &cell, cell.Row, cell.Col, cell.Row + cell.ArrayRows - 1, cell.Col + cell.ArrayCols - 1});
    }
  }
  return ranges;
}

void EachArrayOver(const std::vector<TArrayRange>& ARanges, const TsWorksheet* ASheet, LongWord ARow1, LongWord ACol1,
                   LongWord ARow2, LongWord ACol2, const std::function<void(const TArrayRange&)>& AFunc) {
  for (const TArrayRange& a : ARanges)
    if (a.Sheet == ASheet && a.R1 <= ARow2 && ARow1 <= a.R2 && a.C1 <= ACol2 && ACol1 <= a.C2) AFunc(a);
}

bool ElementPlace(LongWord ARows, LongWord ACols, LongWord& ARow, LongWord& ACol) {
  if (ARows == 1) ARow = 0;
  if (ACols == 1) ACol = 0;
  return ARow < ARows && ACol < ACols;
}

TVal ElementOf(const fpcalc_array::TMatrix& AArray, LongWord ARow, LongWord ACol) {
  if (!ElementPlace(AArray.Rows, AArray.Cols, ARow, ACol)) return TVal::Err(errArgError);
  return AArray.At(ARow, ACol);
}

bool IfOfArrays(const fpcalc_array::TMatrix& ACond, TVal AThen, TVal AElse,
                const std::function<bool(const TVal&, fpcalc_array::TMatrix&)>& AMatrixOf, TVal& AResult) {
  fpcalc_array::TMatrix branch[2];
  for (int k = 0; k < 2; ++k) {
    TVal& v = k == 0 ? AThen : AElse;
    if (v.Kind == TVal::vMissing) v = TVal::Num(0);
    if (!AMatrixOf(v, branch[k])) {
      AResult = TVal::Err(errWrongType);
      return true;
    }
  }
  auto out = std::make_shared<fpcalc_array::TMatrix>();
  out->Rows = std::max({ACond.Rows, branch[0].Rows, branch[1].Rows});
  out->Cols = std::max({ACond.Cols, branch[0].Cols, branch[1].Cols});
  if (Double(out->Rows) * out->Cols > kMaxArrayFormulaCells) return false;
  out->HeadRows = out->Rows;
  for (LongWord r = 0; r < out->Rows; ++r)
    for (LongWord c = 0; c < out->Cols; ++c) {
      bool yes = false;
      TsErrorValue e = errOK;
      out->Head.push_back(!fpcalc_array::ToBool(ACond.At(r, c), yes, e) ? TVal::Err(e) : branch[yes ? 0 : 1].At(r, c));
    }
  out->Tail.assign(out->Cols, TVal());
  AResult = TVal();
  AResult.Kind = TVal::vArray;
  AResult.Array = std::move(out);
  return true;
}

void StoreArrayValues(TsWorksheet& ASheet, TCell& AFirst, const std::vector<TVal>& AValues) {
  std::size_t k = 0;
  for (LongWord r = 0; r < AFirst.ArrayRows; ++r)
    for (LongWord c = 0; c < AFirst.ArrayCols && k < AValues.size(); ++c, ++k) {
      TCell* cell = r == 0 && c == 0 ? &AFirst : ASheet.GetCell(AFirst.Row + r, AFirst.Col + c);
      if (cell == &AFirst || !cell->HasFormula()) fpcalc_array::StoreValue(*cell, AValues[k]);
    }
}

}  // namespace fpcalc_arrayformulas
