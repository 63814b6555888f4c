// The worksheet grid's rows and columns as the worksheet changes them:
// sizes dropped all at once, the current cell and the selection kept off
// hidden rows and columns after a delete, the frozen panes followed; the
// cells and options written to the worksheet shown.
#include <algorithm>
#include <cmath>

#include "controls/fpsgrid.h"
#include "platform/rtl/exceptions.h"

void TsCustomWorksheetGrid::SizesCleared(bool ARows) {
  Integer leastCols = 0, leastRows = 0;
  LeastCounts(leastCols, leastRows);
  const Integer next = (ARows ? leastRows : leastCols) + FHeaderCount;
  if (FEditPending && (ARows ? FEditRow : FEditCol) >= next) FEditPending = false;
  auto clamp = [&](Integer AIndex) { return AIndex < FHeaderCount ? AIndex : std::min(AIndex, next - 1); };
  const Integer before = ARows ? Row() : Col(), other = ARows ? Col() : Row();
  const Integer current = clamp(before);
  TRect range = Selection();
  if (ARows) {
    range.Top = clamp(range.Top);
    range.Bottom = clamp(range.Bottom);
  } else {
    range.Left = clamp(range.Left);
    range.Right = clamp(range.Right);
  }
  const bool following = FFollowing;
  FFollowing = true;
  BeginUpdate();
  try {
    if (ARows)
      SetRowCount(next);
    else
      SetColCount(next);
    const Integer defSize = ARows ? DefaultRowHeight() : DefaultColWidth();
    for (Integer i = FHeaderCount; i < next; ++i) {
      if ((ARows ? RowHeights(i) : ColWidths(i)) == defSize) continue;
      if (ARows)
        SetRowHeights(i, defSize);
      else
        SetColWidths(i, defSize);
    }
    ApplyFixed();
    PlaceCurrent(ARows, current, other);
  } catch (...) {
    EndUpdate(true);
    FFollowing = following;
    throw;
  }
  EndUpdate(true);
  SetSelection(range);
  FFollowing = following;
  if (current != before) TellSourceCurrent(ARows ? other : current, ARows ? current : other);
  Invalidate();
}

void TsCustomWorksheetGrid::PlaceCurrent(bool ARows, Integer AIndex, Integer AOther) {
  // (moving to a row may scroll the grid and take its column along: the
  // column is put back)
  if (ARows) {
    if (AIndex != Row()) SetRow(AIndex);
    if (AOther != Col()) SetCol(AOther);
  } else {
    if (AIndex != Col()) SetCol(AIndex);
    if (AOther != Row()) SetRow(AOther);
  }
}

Integer TsCustomWorksheetGrid::ShownNear(bool ARows, Integer AIndex) const {
  const TsWorksheet* sheet = Worksheet();
  if (!sheet || AIndex < FHeaderCount) return AIndex;
  const std::set<LongWord>& hidden = ARows ? sheet->HiddenRows() : sheet->HiddenCols();
  const Integer count = ARows ? RowCount() : ColCount();
  auto shown = [&](Integer i) { return hidden.count(ARows ? GetWorksheetRow(i) : GetWorksheetCol(i)) == 0; };
  for (Integer i = AIndex; i < count; ++i)
    if (shown(i)) return i;
  for (Integer i = std::min(AIndex, count) - 1; i >= FHeaderCount; --i)
    if (shown(i)) return i;
  return AIndex;
}

void TsCustomWorksheetGrid::ShownSelection(bool ARows, TRect& ARange, bool ASingle) const {
  Integer& first = ARows ? ARange.Top : ARange.Left;
  Integer& last = ARows ? ARange.Bottom : ARange.Right;
  const Integer current = ARows ? Row() : Col();
  if (ASingle) {
    first = last = current;
    return;
  }
  if (first < FHeaderCount) return;
  const TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  const std::set<LongWord>& hidden = ARows ? sheet->HiddenRows() : sheet->HiddenCols();
  auto shown = [&](Integer i) { return hidden.count(ARows ? GetWorksheetRow(i) : GetWorksheetCol(i)) == 0; };
  Integer top = first, bottom = last;
  while (top <= bottom && !shown(top)) ++top;
  while (bottom >= top && !shown(bottom)) --bottom;
  if (top > bottom) top = bottom = current;
  first = top;
  last = bottom;
}

void TsCustomWorksheetGrid::TellSourceCurrent(Integer ACol, Integer ARow) {
  if (!FSource || !Worksheet() || ACol < FHeaderCount || ARow < FHeaderCount) return;
  // (the source's notice puts the grid's current cell there)
  FSource->SelectCell(GetWorksheetRow(ARow), GetWorksheetCol(ACol));
}

void TsCustomWorksheetGrid::FrozenFromSheet() {
  const TsWorksheet* sheet = Worksheet();
  if (!sheet || !sheet->Options().Contains(soHasFrozenPanes)) return;
  FFrozenCols = std::max(sheet->LeftPaneWidth, 0);
  FFrozenRows = std::max(sheet->TopPaneHeight, 0);
}

void TsCustomWorksheetGrid::SheetDefaultSizes(Integer& AColWidth, Integer& ARowHeight) const {
  const TsWorksheet* sheet = Worksheet();
  // (within the sizes a row or column may be given: 1000 lines, 255 characters)
  auto bounded = [](Single AValue, Single AMost) { return AValue > 0 ? std::min<Double>(AValue, AMost) : 0.0; };
  const Double chars = sheet ? bounded(sheet->DefaultColWidth, 255) : 12, lines = sheet ? bounded(sheet->DefaultRowHeight, 1000) : 1;
  AColWidth = std::max(8, static_cast<Integer>(std::lround(chars * CharWidthPx())));
  ARowHeight = std::max(8, static_cast<Integer>(std::lround(lines * LineHeightPx())) + 4);
}

void TsCustomWorksheetGrid::LayoutFromSheet() {
  const TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  if (sheet->Options().Contains(soHasFrozenPanes)) {
    FrozenFromSheet();
  } else {
    FFrozenCols = 0;
    FFrozenRows = 0;
  }
  // Headers shown or hidden move every grid coordinate: the grid is laid
  // out again (with the panes just read).
  if ((FShowHeaders && SheetShows(soShowHeaders) ? 1 : 0) != FHeaderCount) return Reload();
  ApplyGridLines();
  Integer width = 0, height = 0;
  SheetDefaultSizes(width, height);
  BeginUpdate();
  try {
    SetDefaultColWidth(width);
    SetDefaultRowHeight(height);
    // The rows and columns of no size of their own (nor hidden) take the
    // new default; those with one are sized again (the default font may
    // have changed).
    for (Integer col = FHeaderCount; col < ColCount(); ++col) {
      const LongWord c = GetWorksheetCol(col);
      if (!sheet->ColWidths().count(c) && !sheet->HiddenCols().count(c) && ColWidths(col) != width)
        SetColWidths(col, width);
    }
    for (Integer row = FHeaderCount; row < RowCount(); ++row) {
      const LongWord r = GetWorksheetRow(row);
      if (!sheet->RowHeights().count(r) && !sheet->HiddenRows().count(r) && RowHeights(row) != height)
        SetRowHeights(row, height);
    }
    UpdateColWidths(FHeaderCount);
    UpdateRowHeights(FHeaderCount);
    ApplyFixed();
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
  Invalidate();
}

// A cell written past the rows (columns) the grid has makes it grow to show
// it, as a load shows every cell; a grid of thousands of rows grows by a
// quarter again at least, so that a script filling row after row does not
// make it sum its row heights at each row.
// Every cell is painted again (formulas, merged ranges and texts running on
// show a change elsewhere).
void TsCustomWorksheetGrid::ShowWritten(LongWord ARow, LongWord ACol) {
  const TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  const Integer cols = ColCount(), rows = RowCount();
  auto grown = [this](Integer ACount, LongWord AIndex, LongWord AMost) {
    const Integer need = static_cast<Integer>(std::min(AIndex, AMost)) + 1 + FHeaderCount;
    if (need <= ACount) return ACount;
    const Integer most = static_cast<Integer>(AMost) + 1 + FHeaderCount;
    return std::min(most, ACount < 4096 ? need : std::max(need, ACount + ACount / 4));
  };
  const Integer wantCols = grown(cols, ACol, MaxSheetCol), wantRows = grown(rows, ARow, MaxSheetRow);
  if (wantCols != cols || wantRows != rows) {
    BeginUpdate();
    try {
      SetColCount(wantCols);
      SetRowCount(wantRows);
      // The new rows and columns: those the worksheet sizes or hides as it
      // has them, the others at the default size.
      for (Integer i = cols; i < wantCols; ++i)
        if (ColWidths(i) != DefaultColWidth()) SetColWidths(i, DefaultColWidth());
      for (Integer i = rows; i < wantRows; ++i)
        if (RowHeights(i) != DefaultRowHeight()) SetRowHeights(i, DefaultRowHeight());
      UpdateColWidths(cols);
      UpdateRowHeights(rows);
      ApplyFixed();
    } catch (const RaisedException&) {
      // (past the cells the grid engine holds: the cell is written, the
      // grid shows as much as it can)
    } catch (...) {
      EndUpdate(true);
      throw;
    }
    EndUpdate(true);
  }
  Invalidate();
}
