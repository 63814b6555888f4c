// The extended grid's interaction: the mouse (selecting, sizing and moving
// columns and rows, header and button clicks, hot and pushed cells), the
// keyboard, moving the current cell, focus and cell hints.
#include <algorithm>

#include "controls/xGrids.h"
#include "platform/ui/forms.h"

namespace {

// A target limited to the scrollable cells.
TPoint LimitedToScrollable(TPoint P, Integer AFixedCols, Integer AFixedRows, Integer AColCount, Integer ARowCount) {
  P.X = std::clamp(P.X, AFixedCols, std::max(AFixedCols, AColCount - 1));
  P.Y = std::clamp(P.Y, AFixedRows, std::max(AFixedRows, ARowCount - 1));
  return P;
}

}  // namespace

// --- Moving the current cell -------------------------------------------------------------------------

void TCustomXGrid::BeforeMoveSelection(Integer DCol, Integer DRow) {
  if (OnBeforeSelection) OnBeforeSelection(this, DCol, DRow);
}

void TCustomXGrid::MoveSelection() {
  if (OnSelection) OnSelection(this, FCol, FRow);
}

void TCustomXGrid::AdjustEditorBounds(Integer NewCol, Integer NewRow) {
  FCol = NewCol;
  FRow = NewRow;
  UpdateSelectionRange();
  if (FEditorMode) EditorPos();
}

void TCustomXGrid::SetSelectActive(bool AValue) {
  if (AValue && !(!EditingAllowed(FCol) || (ExtendedSelect && !EditorAlwaysShown()))) return;
  // The pivot is where the range began: a range going on keeps it.
  if (AValue && !FSelectActive) FPivot = {FCol, FRow};
  FSelectActive = AValue;
}

bool TCustomXGrid::MoveExtend(bool Relative, Integer DCol, Integer DRow) {
  if (FixedGrid()) return false;
  TPoint target = Relative ? TPoint{FCol + DCol, FRow + DRow} : TPoint{DCol, DRow};
  target = LimitedToScrollable(target, FFixedCols, FFixedRows, ColCount(), RowCount());
  if (target.X == FCol && target.Y == FRow) return false;
  if (!SelectCell(target.X, target.Y)) return false;
  if (!EditorGetValue(true)) return false;
  BeforeMoveSelection(target.X, target.Y);
  const TRect oldRange = FRange;
  const TPoint oldCell{FCol, FRow};
  if (FOptions.Contains(xgoRowSelect))
    FRange = {FFixedCols, target.Y, ColCount() - 1, target.Y};
  else
    FRange = {target.X, target.Y, target.X, target.Y};
  if (FSelectActive && FOptions.Contains(xgoRangeSelect)) {
    if (FOptions.Contains(xgoRowSelect))
      FRange = {FFixedCols, std::min(FPivot.Y, target.Y), ColCount() - 1, std::max(FPivot.Y, target.Y)};
    else
      FRange = {std::min(FPivot.X, target.X), std::min(FPivot.Y, target.Y), std::max(FPivot.X, target.X),
                std::max(FPivot.Y, target.Y)};
  }
  const bool whole = (target.X == FTopLeft.X && FGCache.TLColOff != 0) ||
                     (target.Y == FTopLeft.Y && FGCache.TLRowOff != 0);
  if (!ScrollToCell(target.X, target.Y, whole)) {
    const bool rows = FOptions.Contains(xgoRowHightLight);
    if (!FSelectActive) {
      if (oldRange.Right > oldRange.Left || oldRange.Bottom > oldRange.Top)
        InvalidateRange(oldRange);
      else if (rows)
        InvalidateRow(oldCell.Y);
      else
        InvalidateCell(oldCell.X, oldCell.Y);
      if (rows || FOptions.Contains(xgoRowSelect))
        InvalidateRow(target.Y);
      else
        InvalidateCell(target.X, target.Y);
    } else {
      InvalidateRange(oldRange);
      InvalidateRange(FRange);
    }
  }
  FCol = target.X;
  FRow = target.Y;
  MoveSelection();
  SelectEditor();
  if (FEditor && EditorAlwaysShown()) {
    if (FEditor->Visible()) EditorHide();
    EditorShow(true);
  }
  return true;
}

bool TCustomXGrid::MoveNextSelectable(bool Relative, Integer DCol, Integer DRow) {
  TPoint target = Relative ? TPoint{FCol + DCol, FRow + DRow} : TPoint{DCol, DRow};
  if (Relative && FOptions.Contains(xgoEditing) && FOptions.Contains(xgoAutoAddRows)) {
    if (DRow == 1 && target.Y >= RowCount() && !FRowAutoInserted) {
      if (RowHasContent(FRow)) {
        SetRowCount(RowCount() + 1);
        FRowAutoInserted = true;
      }
    } else if (DRow == -1 && FRowAutoInserted) {
      FRowAutoInserted = false;
      SetRowCount(RowCount() - 1);
    }
  }
  target = LimitedToScrollable(target, FFixedCols, FFixedRows, ColCount(), RowCount());
  const Integer sx = DCol > 0 ? 1 : DCol < 0 ? -1 : 0, sy = DRow > 0 ? 1 : DRow < 0 ? -1 : 0;
  while (!SelectCell(target.X, target.Y)) {
    const TPoint next{target.X + (Relative ? sx : 0), target.Y + (Relative ? sy : 0)};
    if ((next.X == target.X && next.Y == target.Y) || next.X < FFixedCols || next.Y < FFixedRows ||
        next.X >= ColCount() || next.Y >= RowCount())
      return false;
    target = next;
  }
  const bool result = MoveExtend(false, target.X, target.Y);
  if (!FEditorMode && EditorAlwaysShown()) {
    SelectEditor();
    if (FEditor) EditorShow(true);
  }
  return result;
}

bool TCustomXGrid::MoveNextAuto(bool Inverse) {
  Integer dc = 0, dr = 0;
  if (!GetDeltaMoveNext(Inverse, dc, dr)) return false;
  FGCache.TLColOff = FGCache.TLRowOff = 0;
  return MoveNextSelectable(true, dc, dr);
}

bool TCustomXGrid::GetDeltaMoveNext(bool Inverse, Integer& ACol, Integer& ARow) {
  ACol = FCol;
  ARow = FRow;
  if (AutoAdvance == aaNone) return false;
  if (FOptions.Contains(xgoRowSelect) && !FOptions.Contains(xgoRelaxedRowSelect))
    ACol = Inverse ? FFixedCols : ColCount() - 1;
  TxAutoAdvance dir = AutoAdvance;
  if (Inverse) {
    switch (dir) {
      case aaRight: dir = aaLeft; break;
      case aaLeft: dir = aaRight; break;
      case aaRightDown: dir = aaLeftUp; break;
      case aaLeftUp: dir = aaRightDown; break;
      case aaLeftDown: dir = aaRightUp; break;
      case aaRightUp: dir = aaLeftDown; break;
      default: break;
    }
  }
  // Tries cells from (ACol, ARow) on until SelectCell accepts one.
  for (Integer guard = 0; guard <= ColCount() * 2 + RowCount() * 2 + 4; ++guard) {
    TPoint d{0, 0};
    const bool lastCol = ACol >= ColCount() - 1, firstCol = ACol <= FFixedCols;
    switch (dir) {
      case aaDown: d = {0, 1}; break;
      case aaRight: d = {1, 0}; break;
      case aaLeft: d = {-1, 0}; break;
      case aaRightDown: d = lastCol ? TPoint{FFixedCols - ACol, 1} : TPoint{1, 0}; break;
      case aaLeftDown: d = firstCol ? TPoint{ColCount() - ACol - 1, 1} : TPoint{-1, 0}; break;
      case aaRightUp: d = lastCol ? TPoint{FFixedCols - ACol, -1} : TPoint{1, 0}; break;
      case aaLeftUp: d = firstCol ? TPoint{ColCount() - ACol - 1, -1} : TPoint{-1, 0}; break;
      default: break;
    }
    const TPoint next{ACol + d.X, ARow + d.Y};
    if (next.X < FFixedCols || next.X >= ColCount() || next.Y < FFixedRows || next.Y >= RowCount()) {
      ACol = d.X;
      ARow = d.Y;
      return false;
    }
    ACol = next.X;
    ARow = next.Y;
    if (SelectCell(ACol, ARow)) {
      ACol -= FCol;
      ARow -= FRow;
      return true;
    }
  }
  return false;
}

void TCustomXGrid::MoveColRow(bool IsColumn, Integer FromIndex, Integer ToIndex) {
  if (FromIndex == ToIndex) return;
  const Integer count = IsColumn ? ColCount() : RowCount();
  if (FromIndex < 0 || FromIndex >= count || ToIndex < 0 || ToIndex >= count)
    RaiseNew<xEGridException>("Grid index out of range.");
  if (IsColumn && FColumns->Enabled() && !FGridFlags.Contains(gfxColumnsLocked)) {
    const Integer from = ColumnIndexFromGridColumn(FromIndex), to = ColumnIndexFromGridColumn(ToIndex);
    if (from >= 0 && to >= 0) FColumns->Items(from)->SetIndex(to);
    return;
  }
  std::vector<Integer>& sizes = IsColumn ? FCols : FRows;
  const Integer moved = sizes[FromIndex];
  sizes.erase(sizes.begin() + FromIndex);
  sizes.insert(sizes.begin() + ToIndex, moved);
  FSizesDirty = true;
  ColRowMoved(IsColumn, FromIndex, ToIndex);
  if (!IsColumn || !FColumns->Enabled()) VisualChange();
  const Integer cur = IsColumn ? FCol : FRow;
  const Integer lo = std::min(FromIndex, ToIndex), hi = std::max(FromIndex, ToIndex);
  if (cur >= lo && cur <= hi) {
    Integer next = cur == FromIndex ? ToIndex : FromIndex < cur ? cur - 1 : cur + 1;
    if (IsColumn)
      AdjustEditorBounds(next, FRow);
    else
      AdjustEditorBounds(FCol, next);
  }
}

void TCustomXGrid::DeleteColRow(bool IsColumn, Integer Index) {
  const Integer count = IsColumn ? ColCount() : RowCount();
  if (Index < 0 || Index >= count) RaiseNew<xEGridException>("Grid index out of range.");
  if (FEditorMode) EditorHide();
  ColRowDeleted(IsColumn, Index);
  if (IsColumn && FColumns->Enabled() && ColumnIndexFromGridColumn(Index) >= 0) {
    FColumns->Delete(ColumnIndexFromGridColumn(Index));
    return;
  }
  if (count == 1) {
    Clear();
    return;
  }
  if (IsColumn) {
    if (Index < FFixedCols) --FFixedCols;
    FCols.erase(FCols.begin() + Index);
  } else {
    if (Index < FFixedRows) --FFixedRows;
    FRows.erase(FRows.begin() + Index);
  }
  FSizesDirty = true;
  AdjustCount(IsColumn, count, count - 1);
}

// --- The mouse ------------------------------------------------------------------------------------------------

void TCustomXGrid::ChangeCursor(TCursor ACursor) {
  if (!FCursorChanged) {
    FSavedCursor = Cursor();
    FCursorChanged = true;
  }
  SetCursor(ACursor);
}

void TCustomXGrid::RestoreCursor() {
  if (!FCursorChanged) return;
  SetCursor(FSavedCursor);
  FCursorChanged = false;
}

void TCustomXGrid::ResetHotCell() {
  if (FGCache.HotCellPainted) InvalidateCell(FGCache.HotCell.X, FGCache.HotCell.Y);
  FGCache.HotCell = {-1, -1};
  FGCache.HotCellPainted = false;
}

void TCustomXGrid::ResetPushedCell() {
  if (FGCache.PushedCell.X >= 0) InvalidateCell(FGCache.PushedCell.X, FGCache.PushedCell.Y);
  FGCache.PushedCell = {-1, -1};
  FGCache.PushedMouse = false;
}

void TCustomXGrid::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseDown(AButton, AShift, X, Y);
  if (IsDesigning() || !MouseButtonAllowed(AButton)) return;
  FIgnoreClick = true;
  FGCache.ClickMouse = {X, Y};
  FGCache.ClickCell = MouseToCell({X, Y});
  const TxGridZone zone = MouseToGridZone(X, Y);
  FGCache.HotGridZone = zone;
  auto pushHeader = [&] {
    if (FOptions.Contains(xgoHeaderPushedLook) && HeaderPushZones.Contains(zone)) {
      FGCache.PushedCell = FGCache.ClickCell;
      FGCache.PushedMouse = true;
      InvalidateCell(FGCache.PushedCell.X, FGCache.PushedCell.Y);
    }
  };
  switch (zone) {
    case xgzNormal: {
      FIgnoreClick = false;
      if (!Focused() && CanFocus()) SetFocus();
      const TxGridColumn* column = ColumnFromGridColumn(FGCache.ClickCell.X);
      if (column && column->ButtonStyle() == cbsxButtonColumn && FGCache.ClickCell.Y >= FFixedRows) {
        FGridState = xgsButtonColumnClicking;
        FGCache.PushedCell = FGCache.ClickCell;
        FGCache.PushedMouse = true;
        InvalidateCell(FGCache.ClickCell.X, FGCache.ClickCell.Y);
        return;
      }
      if (ColSizingEverywhere && FOptions.Contains(xgoColSizing) && Cursor() == crHSplit) {
        FGridState = xgsColSizing;
        return;
      }
      if (FixedGrid()) return;
      FGridState = xgsSelecting;
      if (EditingAllowed(FCol) && (!ExtendedSelect || EditorAlwaysShown())) {
        if (AutoEdit && FGCache.ClickCell == TPoint{FCol, FRow}) {
          SelectEditor();
          EditorShow(true);
          return;
        }
      } else if (AShift.Contains(ssShift)) {
        SetSelectActive(FOptions.Contains(xgoRangeSelect));
      } else {
        if (FSelectActive) {
          InvalidateRange(FRange);
          UpdateSelectionRange();
          FSelectActive = false;
        }
        FGridFlags.Include(gfxNeedsSelectActive);
        FPivot = FGCache.ClickCell;
      }
      if (!MoveExtend(false, FGCache.ClickCell.X, FGCache.ClickCell.Y)) {
        if (EditorAlwaysShown()) {
          SelectEditor();
          EditorShow(true);
        }
        MoveSelection();
      }
      return;
    }
    case xgzFixedCols:
      if (FOptions.Contains(xgoColSizing) && Cursor() == crHSplit) {
        FGridState = xgsColSizing;
        return;
      }
      FGridState = xgsColMoving;
      FMoveLast = {-1, -1};
      pushHeader();
      return;
    case xgzFixedRows:
      if (FOptions.Contains(xgoRowSizing) && Cursor() == crVSplit) {
        FGridState = xgsRowSizing;
        return;
      }
      FGridState = xgsRowMoving;
      FMoveLast = {-1, -1};
      pushHeader();
      return;
    case xgzFixedCells:
      if (FOptions.Contains(xgoColSizing) && FOptions.Contains(xgoFixedColSizing) && Cursor() == crHSplit) {
        FGridState = xgsColSizing;
        return;
      }
      FGridState = xgsHeaderClicking;
      pushHeader();
      return;
    default: return;
  }
}

void TCustomXGrid::HeadersMouseMove(Integer X, Integer Y) {
  const TxGridZone zone = MouseToGridZone(X, Y);
  FAllowOutboundEvents = false;
  const TPoint cell = MouseToCell({X, Y});
  FAllowOutboundEvents = true;
  const TxGridColumn* column = ColumnFromGridColumn(cell.X);
  const bool button = column && column->ButtonStyle() == cbsxButtonColumn && cell.Y >= FFixedRows;
  if (zone != FGCache.HotGridZone || cell != FGCache.HotCell) {
    ResetHotCell();
    if (cell.X >= 0 && cell.Y >= 0 && (button || FOptions.Contains(xgoHeaderHotTracking))) {
      FGCache.HotCell = cell;
      InvalidateCell(cell.X, cell.Y);
    }
  }
  if (button || FOptions.Contains(xgoHeaderPushedLook)) {
    if (FGCache.PushedMouse && cell != FGCache.PushedCell) {
      FGCache.PushedMouse = false;
      InvalidateCell(FGCache.PushedCell.X, FGCache.PushedCell.Y);
    } else if (FGCache.PushedCell.X >= 0 && !FGCache.PushedMouse && cell == FGCache.PushedCell) {
      FGCache.PushedMouse = true;
      InvalidateCell(FGCache.PushedCell.X, FGCache.PushedCell.Y);
    }
  }
  FGCache.HotGridZone = zone;
}

void TCustomXGrid::MouseMove(TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseMove(AShift, X, Y);
  HeadersMouseMove(X, Y);
  switch (FGridState) {
    case xgsSelecting: {
      if (FixedGrid()) break;
      TPoint p = MouseToCell({X, Y});
      if (X < FGCache.FixedWidth) p.X = std::max(FTopLeft.X - 1, FFixedCols);
      if (Y < FGCache.FixedHeight) p.Y = std::max(FTopLeft.Y - 1, FFixedRows);
      if (FGridFlags.Contains(gfxNeedsSelectActive)) SetSelectActive(p != FPivot);
      MoveExtend(false, p.X, p.Y);
      break;
    }
    case xgsRowMoving:
      if (FOptions.Contains(xgoRowMoving)) MoveDrag(false, X, Y);
      break;
    case xgsColMoving:
      if (FOptions.Contains(xgoColMoving)) MoveDrag(true, X, Y);
      break;
    case xgsHeaderClicking:
    case xgsButtonColumnClicking: break;
    default: {
      if (FOptions.Contains(xgoColSizing)) {
        if (FGridState == xgsNormal)
          SizingHover(true, X, Y);
        else if (FGridState == xgsColSizing)
          SizingDrag(true, X);
      }
      if (FOptions.Contains(xgoRowSizing)) {
        if (FGridState == xgsNormal)
          SizingHover(false, X, Y);
        else if (FGridState == xgsRowSizing)
          SizingDrag(false, Y);
      }
      FAllowOutboundEvents = false;
      const TPoint cell = MouseToCell({X, Y});
      FAllowOutboundEvents = true;
      if (cell != FLastHintCell) {
        HideHint();
        ShowCellHint({X, Y});
        FLastHintCell = cell;
      }
      break;
    }
  }
}

// Over a column border (a row border): the sizing cursor, and the column
// (row) a drag would size.
void TCustomXGrid::SizingHover(bool IsColumn, Integer X, Integer Y) {
  const TGridCache& c = FGCache;
  const TCursor cursor = IsColumn ? crHSplit : crVSplit;
  const Integer along = IsColumn ? X : Y, across = IsColumn ? Y : X;
  const bool everywhere = IsColumn ? ColSizingEverywhere : RowSizingEverywhere;
  const bool inHeader = across < (IsColumn ? c.FixedHeight : c.FixedWidth) ||
                        (everywhere && across < (IsColumn ? c.GridHeight : c.GridWidth));
  const bool allowed = IsColumn ? FOptions.Contains(xgoFixedColSizing) || (ColCount() > FFixedCols && X > c.FixedWidth)
                                : Y >= c.FixedHeight;
  if (!inHeader || !allowed) {
    if (Cursor() == cursor) RestoreCursor();
    return;
  }
  const Integer count = IsColumn ? ColCount() : RowCount(), fixed = IsColumn ? FFixedCols : FFixedRows;
  auto size = [&](Integer i) { return IsColumn ? EffectiveColWidth(i) : EffectiveRowHeight(i); };
  Integer index = 0, rest = 0;
  if (!OffsetToColRow(IsColumn, true, along, index, rest)) index = count - 1;
  Integer start = 0, end = 0;
  ColRowToOffset(IsColumn, true, index, start, end);
  Integer border = 0;
  if (end > (IsColumn ? c.ClientWidth : c.ClientHeight)) {
    border = IsColumn ? c.ClientWidth : c.ClientHeight;
  } else if (end - along <= along - start) {
    border = end;
  } else {
    border = start;
    --index;
    while (index > fixed && size(index) == 0) --index;
  }
  const Integer least = IsColumn && FOptions.Contains(xgoFixedColSizing) ? 0 : fixed;
  if (std::abs(along - border) <= 2 && index >= least) {
    FSizing.Index = index;
    ColRowToOffset(IsColumn, true, index, FSizing.Start, FSizing.End);
    FSizing.XorShown = false;
    ChangeCursor(cursor);
  } else if (Cursor() == cursor) {
    RestoreCursor();
  }
}

// A move of a sizing drag: the XOR line, or the column (row) sized live.
void TCustomXGrid::SizingDrag(bool IsColumn, Integer APos) {
  const Integer least = IsColumn && FOptions.Contains(xgoFixedColSizing) ? 0 : IsColumn ? FFixedCols : FFixedRows;
  if (FSizing.Index < least) return;
  if (IsColumn && !FGridFlags.Contains(gfxSizingStarted)) {
    FGridFlags.Include(gfxSizingStarted);
    FSizing.Offset = 0;
  }
  if (FUseXORFeatures) {
    APos = std::max(APos, FSizing.Start);
    if (APos != FSizing.XorPos) {
      if (FSizing.XorShown) DrawXORLine(IsColumn, FSizing.XorPos);
      DrawXORLine(IsColumn, APos);
      FSizing.XorShown = true;
      FSizing.XorPos = APos;
    }
  } else if (IsColumn) {
    ResizeColumn(FSizing.Index, std::max(APos - FSizing.Start + FSizing.Offset, 0));
  } else {
    ResizeRow(FSizing.Index, std::max(APos - FSizing.Start, 0));
  }
  HeaderSizing(IsColumn, FSizing.Index, APos + (IsColumn ? FSizing.Offset : 0) - FSizing.Start);
}

void TCustomXGrid::MoveDrag(bool IsColumn, Integer X, Integer Y) {
  const Integer distance = IsColumn ? std::abs(X - FGCache.ClickMouse.X) : std::abs(Y - FGCache.ClickMouse.Y);
  if (distance > DragDx && Cursor() != crMultiDrag) {
    ChangeCursor(crMultiDrag);
    FMoveLast = {-1, -1};
    if (IsColumn)
      ResetOffset(true, false);
    else
      ResetOffset(false, true);
  }
  if (Cursor() != crMultiDrag) return;
  const TPoint target = MouseToCell({X, Y});
  const Integer index = IsColumn ? target.X : target.Y;
  const Integer fixed = IsColumn ? FFixedCols : FFixedRows;
  if (index < fixed || index == FMoveLast.X) return;
  const TRect r = CellRect(target.X, target.Y);
  const Integer click = IsColumn ? FGCache.ClickCell.X : FGCache.ClickCell.Y;
  FMoveLast.X = index;
  FMoveLast.Y = IsColumn ? (index > click ? r.Right : r.Left) : (index > click ? r.Bottom : r.Top);
  Invalidate();
}

void TCustomXGrid::MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  inherited::MouseUp(AButton, AShift, X, Y);
  if (IsDesigning()) return;
  const TPoint cur = MouseToCell({X, Y});
  const TPoint click = FGCache.ClickCell;
  switch (FGridState) {
    case xgsNormal:
      if (!FixedGrid() && cur == click) CellClick(cur.X, cur.Y, AButton, {X, Y});
      break;
    case xgsSelecting:
      if (FSelectActive)
        MoveExtend(false, cur.X, cur.Y);
      else
        CellClick(cur.X, cur.Y, AButton, {X, Y});
      break;
    case xgsRowSizing:
      if (FSizing.XorShown) DrawXORLine(false, FSizing.XorPos);
      FSizing.XorShown = false;
      if (FSizing.Index >= FFixedRows) {
        ResizeRow(FSizing.Index, std::max(Y - FSizing.Start, 0));
        HeaderSized(false, FSizing.Index);
      }
      break;
    case xgsColSizing:
      if (FGridFlags.Contains(gfxSizingStarted)) {
        if (FSizing.XorShown) DrawXORLine(true, FSizing.XorPos);
        FSizing.XorShown = false;
        ResizeColumn(FSizing.Index, std::max(X - FSizing.Start + FSizing.Offset, 0));
        HeaderSized(true, FSizing.Index);
      }
      break;
    case xgsRowMoving:
    case xgsColMoving: {
      const bool isColumn = FGridState == xgsColMoving;
      const Integer from = isColumn ? click.X : click.Y;
      if (FMoveLast.X >= 0) {
        if (FMoveLast.X == from) Invalidate();
        FGridState = xgsNormal;
        MoveColRow(isColumn, from, FMoveLast.X);
        RestoreCursor();
      } else if ((isColumn ? cur.X : cur.Y) == from) {
        HeaderClick(isColumn, from, FGCache.ClickMouse);
      }
      RestoreCursor();
      FMoveLast = {-1, -1};
      Invalidate();
      break;
    }
    case xgsHeaderClicking:
      if (cur == click) HeaderClick(true, click.X, FGCache.ClickMouse);
      break;
    case xgsButtonColumnClicking:
      if (cur == click) DoEditButtonClick(cur.X, cur.Y);
      break;
  }
  FGridState = xgsNormal;
  FGridFlags.Exclude(gfxSizingStarted);
  FGridFlags.Exclude(gfxNeedsSelectActive);
  ResetPushedCell();
  FGCache.ClickCell = {-1, -1};
}

void TCustomXGrid::Click() {
  if (!FIgnoreClick) inherited::Click();
}

void TCustomXGrid::DblClick() {
  FSelectActive = false;
  FGridState = xgsNormal;
  if (Cursor() == crHSplit && FOptions.Contains(xgoColSizing)) {
    if (FOptions.Contains(xgoDblClickAutoSize)) {
      const Integer before = EffectiveColWidth(FSizing.Index);
      AutoAdjustColumn(FSizing.Index);
      if (EffectiveColWidth(FSizing.Index) != before) RestoreCursor();
    }
    return;
  }
  if (Cursor() == crVSplit && FOptions.Contains(xgoRowSizing) && FOptions.Contains(xgoDblClickAutoSize)) return;
  inherited::DblClick();
}

bool TCustomXGrid::DoMouseWheel(TShiftState AShift, Integer AWheelDelta, const TPoint& AMousePos) {
  if (MouseWheelOption == mwxCursor) FSelectActive = false;
  if (inherited::DoMouseWheel(AShift, AWheelDelta, AMousePos)) return true;
  return MouseWheelTurned(AShift, AWheelDelta);
}

bool TCustomXGrid::MouseWheelTurned(TShiftState Shift, Integer WheelDelta) {
  if (WheelDelta < 0)
    GridMouseWheel(Shift, 1);
  else if (WheelDelta > 0)
    GridMouseWheel(Shift, -1);
  return true;
}

void TCustomXGrid::GridMouseWheel(TShiftState Shift, Integer Delta) {
  if (Shift.Contains(ssCtrl))
    MoveNextSelectable(true, Delta, 0);
  else
    MoveNextSelectable(true, 0, Delta);
}

void TCustomXGrid::MouseLeave() {
  if (FOptions.Contains(xgoCellHints) || FOptions.Contains(xgoTruncCellHints)) SetHint(FSavedHint);
  ResetHotCell();
  inherited::MouseLeave();
}

// --- The keyboard -----------------------------------------------------------------------------------------------

void TCustomXGrid::MoveSel(bool Relative, Integer DCol, Integer DRow, TShiftState AShift) {
  FGCache.TLColOff = FGCache.TLRowOff = 0;
  SetSelectActive(AShift.Contains(ssShift));
  if (!AShift.Contains(ssShift)) FSelectActive = false;
  FGridFlags.Include(gfxEditingDone);
  try {
    if (MoveNextSelectable(Relative, DCol, DRow)) Click();
  } catch (...) {
    FGridFlags.Exclude(gfxEditingDone);
    throw;
  }
  FGridFlags.Exclude(gfxEditingDone);
}

void TCustomXGrid::KeyDown(Word& AKey, TShiftState AShift) {
  inherited::KeyDown(AKey, AShift);
  if (AKey == 0) return;
  if (!CanGridAcceptKey(AKey, AShift)) AKey = 0;
  const bool relaxed = !FOptions.Contains(xgoRowSelect) || FOptions.Contains(xgoRelaxedRowSelect);
  const bool fromEditor = FEditorKey;
  const bool ctrl = AShift.Contains(ssCtrl);
  auto move = [&](bool ARelative, Integer DCol, Integer DRow, TShiftState AS) {
    MoveSel(ARelative, DCol, DRow, AS);
    AKey = 0;
  };
  switch (AKey) {
    case VK_BACK:
      if (!fromEditor && EditingAllowed(FCol)) {
        EditorShowChar("\b");
        AKey = 0;
      }
      break;
    case VK_TAB:
      if (FOptions.Contains(xgoTabs)) {
        Integer dc = 0, dr = 0;
        if (GetDeltaMoveNext(AShift.Contains(ssShift), dc, dr)) {
          move(true, dc, dr, AShift - TShiftState{ssShift});
        } else if (AutoAdvance != aaNone &&
                   (AutoAdvance != aaDown || FRow < FGCache.VisibleGrid.Bottom) &&
                   (AShift.Contains(ssShift) ? FCol > FGCache.VisibleGrid.Left : FCol < FGCache.VisibleGrid.Right)) {
          AKey = 0;
        } else if (fromEditor) {
          FGridFlags.Include(AShift.Contains(ssShift) ? gfxRevEditorTab : gfxEditorTab);
        }
      } else if (fromEditor) {
        FGridFlags.Include(AShift.Contains(ssShift) ? gfxRevEditorTab : gfxEditorTab);
      }
      break;
    case VK_RETURN:
    case VK_F4:
      if (!fromEditor && EditingAllowed(FCol)) {
        // The cell's editor, also when no move chose it yet.
        if (!FEditor) SelectEditor();
        EditorShow(AKey == VK_RETURN);
        AKey = 0;
      }
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      const Integer n = FGCache.FullVisibleGrid.Bottom - FGCache.FullVisibleGrid.Top;
      move(true, 0, AKey == VK_PRIOR ? -n : n, AShift);
      break;
    }
    case VK_HOME:
      if (!ctrl && relaxed)
        move(false, FFixedCols, FRow, AShift);
      else
        move(false, FCol, FFixedRows, AShift);
      break;
    case VK_END:
      if (!ctrl && relaxed)
        move(false, ColCount() - 1, FRow, AShift);
      else
        move(false, FCol, RowCount() - 1, AShift);
      break;
    case VK_LEFT:
    case VK_RIGHT:
      if (relaxed)
        move(true, AKey == VK_LEFT ? -1 : 1, 0, AShift);
      else
        move(true, 0, AKey == VK_LEFT ? -1 : 1, AShift);
      break;
    case VK_UP: move(true, 0, -1, AShift); break;
    case VK_DOWN: move(true, 0, 1, AShift); break;
    case 'C':
    case 'V':
    case 'X':
      if (ctrl && !fromEditor) {
        if (AKey == 'C') DoCopyToClipboard();
        else if (AKey == 'V') DoPasteFromClipboard();
        else DoCutToClipboard();
      }
      break;
    default: break;
  }
  if (fromEditor) FRowAutoInserted = false;
}

void TCustomXGrid::KeyUp(Word& AKey, TShiftState AShift) { inherited::KeyUp(AKey, AShift); }

void TCustomXGrid::UTF8KeyPress(TUTF8Char& AChar) {
  inherited::UTF8KeyPress(AChar);
  if (AChar.empty() || FEditorKey) return;
  const unsigned char first = static_cast<unsigned char>(AChar[0]);
  if ((first >= 32 || AChar == "\b") && AChar != "\x7f" && EditingAllowed(FCol)) {
    EditorShowChar(AChar);
    AChar.clear();
  }
}

// --- Focus ----------------------------------------------------------------------------------------------------------

void TCustomXGrid::DoEnter() {
  inherited::DoEnter();
  if (FEditorHidingCount > 0) return;
  if (!EditorAlwaysShown()) {
    if (FOptions.Contains(xgoRowSelect))
      InvalidateRow(FRow);
    else
      InvalidateCell(FCol, FRow);
  } else if (IsCellVisible(FCol, FRow)) {
    SelectEditor();
    if (FEditor) EditorShow(true);
  }
}

void TCustomXGrid::DoExit() {
  if (!FEditorShowing) {
    if (!EditorAlwaysShown()) {
      if (FOptions.Contains(xgoRowSelect))
        InvalidateRow(FRow);
      else
        InvalidateCell(FCol, FRow);
    }
    // The focus went to the editor itself: it stays.
    const bool toEditor = FEditor && FEditor->Visible() &&
                          (FEditor->Focused() || (FEditor == FButtonTextEditor && FStringEditor->Focused()));
    if (!toEditor) {
      EditorGetValue(true);
      if (EditorAlwaysShown()) EditorShow(true);
    }
    if (FGridState == xgsSelecting) {
      FSelectActive = false;
      FGridState = xgsNormal;
    }
  }
  inherited::DoExit();
}

// --- Hints ---------------------------------------------------------------------------------------------------------------

AnsiString TCustomXGrid::GetCellHintText(Integer aCol, Integer aRow) {
  AnsiString text;
  if (OnGetCellHint) OnGetCellHint(this, aCol, aRow, text);
  return text;
}

void TCustomXGrid::ShowCellHint(const TPoint& APoint) {
  if (!FOptions.Contains(xgoCellHints) && !FOptions.Contains(xgoTruncCellHints)) return;
  FAllowOutboundEvents = false;
  const TPoint cell = MouseToCell(APoint);
  FAllowOutboundEvents = true;
  if (cell.X < 0 || cell.Y < 0) return;
  // The control's own hint is what it shows when no cell hint is shown.
  if (Hint() != FShownHint) FSavedHint = Hint();
  AnsiString text1, text2;
  PrepareCellHints(cell.X, cell.Y);
  try {
    if (FOptions.Contains(xgoCellHints)) text1 = GetCellHintText(cell.X, cell.Y);
    if (FOptions.Contains(xgoTruncCellHints)) {
      text2 = GetTruncCellHintText(cell.X, cell.Y);
      PrepareCanvas(cell.X, cell.Y, GetGridDrawState(cell.X, cell.Y));
      if (GridCanvas()->TextWidth(text2) + 6 < EffectiveColWidth(cell.X)) text2.clear();
    }
  } catch (...) {
    UnprepareCellHints();
    throw;
  }
  UnprepareCellHints();
  AnsiString result;
  if (CellHintPriority == chpxTruncOnly) {
    result = !text2.empty() ? text2 : text1;
  } else {
    result = !text1.empty() && !text2.empty() ? text1 + "\r" + text2 : !text1.empty() ? text1 : text2;
    if (CellHintPriority == chpxAll && !result.empty() && !FSavedHint.empty()) result = FSavedHint + "\r" + result;
  }
  if (result.empty() || FEditorMode || IsDesigning()) {
    SetHint(FSavedHint);
    FShownHint.clear();
    HideHint();
    return;
  }
  SetHint(result);
  FShownHint = result;
  ActivateHint(ClientToScreen(APoint));
}
