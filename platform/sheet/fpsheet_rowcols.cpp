// The worksheet's rows and columns as the controls that show it hear of
// them: sizes dropped (RemoveRow, RemoveAllRows and their column forms),
// the frozen panes moved with inserted and deleted rows and columns, and a
// workbook source's worksheets replaced under it; cells written and the
// options changed reach them too.
#include <algorithm>

#include "platform/sheet/fpsheet.h"

void TsWorksheet::RemoveRow(LongWord ARow) {
  const bool sized = FRowHeights.erase(ARow) != 0;
  if (FHiddenRows.erase(ARow) || sized) Sized(true, ARow);
}

void TsWorksheet::RemoveCol(LongWord ACol) {
  const bool sized = FColWidths.erase(ACol) != 0;
  if (FHiddenCols.erase(ACol) || sized) Sized(false, ACol);
}

void TsWorksheet::RemoveAllRows() {
  FRowHeights.clear();
  FHiddenRows.clear();
  TsWorkbookSource* source = FWorkbook ? FWorkbook->FCalcSource : nullptr;
  if (source && source->Worksheet() == this) source->RowsColsCleared(true);
}

void TsWorksheet::RemoveAllCols() {
  FColWidths.clear();
  FHiddenCols.clear();
  TsWorkbookSource* source = FWorkbook ? FWorkbook->FCalcSource : nullptr;
  if (source && source->Worksheet() == this) source->RowsColsCleared(false);
}

// A row (column) inserted at or above the split's row moves the split down
// with the rows above it, one deleted above it moves it up; one frozen row
// (column) stays when the last is deleted.  Rows and columns past the
// split leave it where it is.
void TsWorksheet::MovePanes(bool ARows, LongWord AAt, bool AInsert) {
  Integer& split = ARows ? TopPaneHeight : LeftPaneWidth;
  if (split <= 0 || AAt >= static_cast<LongWord>(split)) return;
  const Integer most = static_cast<Integer>(ARows ? MaxSheetRow : MaxSheetCol);
  split = AInsert ? std::min(split + 1, most) : std::max(split - 1, 1);
}

void TsWorksheet::LayoutChanged() {
  TsWorkbookSource* source = FWorkbook ? FWorkbook->FCalcSource : nullptr;
  if (source && source->Worksheet() == this) source->Notify(scLayout);
}

void TsWorksheet::Noticed(LongWord ARow, LongWord ACol) {
  TsWorkbookSource* source = FWorkbook ? FWorkbook->FCalcSource : nullptr;
  if (source && source->Worksheet() == this) source->CellWritten(ARow, ACol);
}

void TsWorkbookSource::CellWritten(LongWord ARow, LongWord ACol) {
  FChangedRow = ARow;
  FChangedCol = ACol;
  Notify(scCell);
}

void TsWorkbookSource::RowsColsCleared(bool ARows) { Notify(ARows ? scRowsCleared : scColsCleared); }

void TsWorkbookSource::WorksheetsReplaced() {
  if (!FWorkbook) return;
  SetWorkbook(FWorkbook, -1);
}

void TsWorkbookSource::CellChanged(LongWord ARow, LongWord ACol) {
  if (FWorkbook) FWorkbook->CalcIfChanged();
  FChangedRow = ARow;
  FChangedCol = ACol;
  Notify(scCell);
}

void TsWorkbookSource::RowColSized(bool ARows, LongWord AIndex) {
  (ARows ? FChangedRow : FChangedCol) = AIndex;
  Notify(ARows ? scRowSize : scColSize);
}

void TsWorkbookSource::RowsColsMoved(bool ARows, LongWord AAt, bool AInsert) {
  LongWord& active = ARows ? FActiveRow : FActiveCol;
  const LongWord last = ARows ? MaxSheetRow : MaxSheetCol;
  const LongWord before = active;
  if (AInsert && active >= AAt && active < last)
    ++active;
  else if (!AInsert && active > AAt)
    --active;
  (ARows ? FChangedRow : FChangedCol) = AAt;
  FMovedInsert = AInsert;
  Notify(ARows ? scRowsMoved : scColsMoved);
  if (active != before) Notify(scSelection);
}

void TsWorksheet::Sized(bool ARows, LongWord AIndex) {
  TsWorkbookSource* source = FWorkbook ? FWorkbook->FCalcSource : nullptr;
  if (source && source->Worksheet() == this) source->RowColSized(ARows, AIndex);
}

void TsWorksheet::Moved(bool ARows, LongWord AAt, bool AInsert) {
  MovePanes(ARows, AAt, AInsert);
  TsWorkbookSource* source = FWorkbook ? FWorkbook->FCalcSource : nullptr;
  if (source && source->Worksheet() == this) source->RowsColsMoved(ARows, AAt, AInsert);
}

// The default font sizes the columns and rows the controls show, and the
// cells' fonts are drawn: the shown worksheet is laid out again.
void TsWorkbook::FontsChanged() {
  if (FCalcSource && FCalcSource->Worksheet()) FCalcSource->Worksheet()->LayoutChanged();
}

// Formulas calculated on demand (not as a value is read) change values
// anywhere: the controls show them again.
void TsWorkbook::FormulasCalculated() {
  if (FCalcSource && FCalcSource->Worksheet())
    FCalcSource->CellWritten(FCalcSource->ActiveRow(), FCalcSource->ActiveCol());
}
