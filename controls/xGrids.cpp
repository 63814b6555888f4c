// The extended grid: creation, properties, counts and sizes, the size cache,
// scrolling and scroll bars, and the column model.
#include "controls/xGrids.h"

#include <algorithm>

#include "controls/WSXgrids.h"
#include "platform/classes/objtext.h"
#include "platform/ui/forms.h"

VP_IMPLEMENT_CLASS(xEGridException)
VP_IMPLEMENT_CLASS_PUBLISHED(TxGridColumnTitle)
VP_IMPLEMENT_CLASS_PUBLISHED(TxGridColumn)
VP_IMPLEMENT_CLASS(TxGridColumns)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomXGrid)

namespace {

// A grid's sizes and offsets are plain integers: a grid larger than this
// many cells is refused before anything is allocated.
constexpr Int64 kMaxGridCells = 10'000'000;
// The thickness of the grid's scroll bars.
constexpr Integer kGridBarSize = 16;

bool SameFont(const TFont* A, const TFont* B) {
  return A->Name() == B->Name() && A->Size() == B->Size() && A->Color() == B->Color() && A->Style() == B->Style() &&
         A->Pitch() == B->Pitch();
}

[[noreturn]] void GridError(const char* AText) { RaiseNew<xEGridException>(AText); }

// Each count is held to the limit on its own (a grid of no rows keeps its
// column count for the rows to come), then their product.
void CheckCellLimit(Int64 ACols, Int64 ARows) {
  if (ACols > kMaxGridCells || ARows > kMaxGridCells || (ACols > 0 && ARows > 0 && ACols * ARows > kMaxGridCells))
    RaiseNew<xEGridException>("Too many cells: " + IntToStr(ACols) + " x " + IntToStr(ARows));
}

}  // namespace

// --- TCustomXGrid: creation ----------------------------------------------------------------

void TCustomXGrid::Publish(TPublisher& P) {
  P.UnitName("xGrids");
  P.Field("AutoAdvance", &TCustomXGrid::AutoAdvance).Default(aaRight);
  P.Field("AutoEdit", &TCustomXGrid::AutoEdit).Default(true);
  P.Property("AutoFillColumns", &TCustomXGrid::AutoFillColumns, &TCustomXGrid::SetAutoFillColumns).Default(false);
  P.Property("AlternateColor", &TCustomXGrid::AlternateColor, &TCustomXGrid::SetAlternateColor).Type(&TypeInfoTColor);
  P.Property("AltColorStartNormal", &TCustomXGrid::AltColorStartNormal, &TCustomXGrid::SetAltColorStartNormal)
      .Default(true);
  P.Field("BorderColor", &TCustomXGrid::BorderColor).Type(&TypeInfoTColor);
  P.Property("BorderStyle", &TCustomXGrid::GridBorderStyle, &TCustomXGrid::SetGridBorderStyle)
      .Default(TBorderStyle(bsSingle));
  P.Field("CellHintPriority", &TCustomXGrid::CellHintPriority).Default(chpxTruncOnly);
  P.Property("ColCount", &TCustomXGrid::ColCount, &TCustomXGrid::SetColCount).Default(5);
  P.Property("Columns", &TCustomXGrid::Columns, &TCustomXGrid::SetColumns);
  P.Field("ColSizingEverywhere", &TCustomXGrid::ColSizingEverywhere).Default(false);
  P.Property("DefaultColWidth", &TCustomXGrid::DefaultColWidth, &TCustomXGrid::SetDefaultColWidth).Default(64);
  P.Property("DefaultDrawing", &TCustomXGrid::DefaultDrawing, &TCustomXGrid::SetDefaultDrawing).Default(true);
  P.Property("ImageList", &TCustomXGrid::ImageList, &TCustomXGrid::SetImageList);
  P.Property("TitleImageList", &TCustomXGrid::TitleImageList, &TCustomXGrid::SetTitleImageList);
  P.Property("DefaultRowHeight", &TCustomXGrid::DefaultRowHeight, &TCustomXGrid::SetDefaultRowHeight);
  P.Field("ExtendedSelect", &TCustomXGrid::ExtendedSelect).Default(false);
  P.Field("FastEditing", &TCustomXGrid::FastEditing).Default(true);
  P.Property("FixedColor", &TCustomXGrid::FixedColor, &TCustomXGrid::SetFixedColor).Type(&TypeInfoTColor);
  P.Property("FixedCols", &TCustomXGrid::FixedCols, &TCustomXGrid::SetFixedCols).Default(1);
  P.Field("FixedHotColor", &TCustomXGrid::FixedHotColor).Type(&TypeInfoTColor);
  P.Property("FixedRows", &TCustomXGrid::FixedRows, &TCustomXGrid::SetFixedRows).Default(1);
  P.Property("Flat", &TCustomXGrid::Flat, &TCustomXGrid::SetFlat).Default(false);
  P.Property("FocusColor", &TCustomXGrid::FocusColor, &TCustomXGrid::SetFocusColor).Type(&TypeInfoTColor);
  P.Property("FocusRectVisible", &TCustomXGrid::FocusRectVisible, &TCustomXGrid::SetFocusRectVisible).Default(true);
  P.Property("GridLineColor", &TCustomXGrid::GridLineColor, &TCustomXGrid::SetGridLineColor).Type(&TypeInfoTColor);
  P.Property("GridLineStyle", &TCustomXGrid::GridLineStyle, &TCustomXGrid::SetGridLineStyle).Default(psSolid);
  P.Property("GridLineWidth", &TCustomXGrid::GridLineWidth, &TCustomXGrid::SetGridLineWidth).Default(1);
  P.Field("HeaderHotZones", &TCustomXGrid::HeaderHotZones).Default(TxGridZoneSet{xgzFixedCols});
  P.Field("HeaderPushZones", &TCustomXGrid::HeaderPushZones).Default(TxGridZoneSet{xgzFixedCols});
  P.Field("MouseWheelOption", &TCustomXGrid::MouseWheelOption).Default(mwxCursor);
  P.Property("Options", &TCustomXGrid::Options, &TCustomXGrid::SetOptions);
  P.Property("RowCount", &TCustomXGrid::RowCount, &TCustomXGrid::SetRowCount).Default(5);
  P.Field("RowHighLightColor", &TCustomXGrid::RowHighLightColor).Type(&TypeInfoTColor);
  P.Field("RowSizingEverywhere", &TCustomXGrid::RowSizingEverywhere).Default(false);
  P.Field("SaveOptions", &TCustomXGrid::SaveOptions);
  P.Property("Scrollbars", &TCustomXGrid::Scrollbars, &TCustomXGrid::SetScrollbars).Default(ssAutoBoth);
  P.Property("SelectedColor", &TCustomXGrid::SelectedColor, &TCustomXGrid::SetSelectedColor).Type(&TypeInfoTColor);
  P.Field("SelectedUnfocusedColor", &TCustomXGrid::SelectedUnfocusedColor).Type(&TypeInfoTColor);
  P.Property("TitleFont", &TCustomXGrid::TitleFont, &TCustomXGrid::SetTitleFont);
  P.Property("TitleStyle", &TCustomXGrid::TitleStyle, &TCustomXGrid::SetTitleStyle).Default(tsxLight);
  P.Property("UseXORFeatures", &TCustomXGrid::UseXORFeatures, &TCustomXGrid::SetUseXORFeatures).Default(false);
  P.Field("OnBeforeSelection", &TCustomXGrid::OnBeforeSelection);
  P.Field("OnButtonClick", &TCustomXGrid::OnButtonClick);
  P.Field("OnEditingDone", &TCustomXGrid::OnEditingDone);
  P.Field("OnGetCellHint", &TCustomXGrid::OnGetCellHint);
  P.Field("OnPickListSelect", &TCustomXGrid::OnPickListSelect);
  P.Field("OnPrepareCanvas", &TCustomXGrid::OnPrepareCanvas);
  P.Field("OnSelectEditor", &TCustomXGrid::OnSelectEditor);
  P.Field("OnSelection", &TCustomXGrid::OnSelection);
  P.Field("OnTopLeftChanged", &TCustomXGrid::OnTopLeftChanged);
  P.Field("OnUserCheckboxBitmap", &TCustomXGrid::OnUserCheckboxBitmap);
  P.Field("OnValidateEntry", &TCustomXGrid::OnValidateEntry);
}

TCustomXGrid::TCustomXGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  RegisterCustomXGrid();
  FColumns = CreateColumns();
  FTitleFont = new TFont();
  FTitleFont->OnChange = TNotifyEvent::Of<&TCustomXGrid::TitleFontChange>(this);
  FTitleFontIsDefault = true;
  FOptions = {xgoFixedVertLine, xgoFixedHorzLine, xgoVertLine, xgoHorzLine, xgoRangeSelect, xgoSmoothScroll};
  FDefaultTextStyle = TTextStyle{};
  FDefaultTextStyle.SingleLine = true;
  FDefaultTextStyle.Wordbreak = false;
  FDefRowHeight = GetDefaultRowHeight();
  // The bars are the grid's own children (not owned: the grid frees them).
  FHorzBar = new TScrollBar(nullptr);
  FHorzBar->SetKind(sbHorizontal);
  FVertBar = new TScrollBar(nullptr);
  FVertBar->SetKind(sbVertical);
  for (TScrollBar* bar : {FHorzBar, FVertBar}) {
    bar->SetVisible(false);
    bar->SetParent(this);
    bar->OnScroll = TScrollEvent::Of<&TCustomXGrid::BarScroll>(this);
  }
  SetBounds(0, 0, 200, 100);
  SetColCount(5);
  SetRowCount(5);
  SetFixedCols(1);
  SetFixedRows(1);
  TWinControl::SetBorderStyle(TBorderStyle(bsSingle));
  SetParentColor(false);
  SetColor(clWindow);
  FAlternateColor = FKnownColor = clWindow;
  // The four editors, made without an owner and freed by the grid.
  FButtonEditor = new TxButtonCellEditor(nullptr);
  FButtonEditor->SetName("ButtonEditor");
  FButtonEditor->SetCaption("...");
  FButtonEditor->SetVisible(false);
  FButtonEditor->SetWidth(25);
  FButtonEditor->OnClick = TNotifyEvent::Of<&TCustomXGrid::EditButtonClicked>(this);
  FStringEditor = new TxStringCellEditor(nullptr);
  FStringEditor->SetName("StringEditor");
  FStringEditor->SetVisible(false);
  FStringEditor->SetBorderStyle(TBorderStyle(bsNone));
  FPickListEditor = new TxPickListCellEditor(nullptr);
  FPickListEditor->SetName("PickListEditor");
  FPickListEditor->SetVisible(false);
  FButtonTextEditor = new TxCompositeCellEditor(nullptr);
  FButtonTextEditor->SetName("ButtonTextEditor");
  FButtonTextEditor->SetVisible(false);
  FButtonTextEditor->AddEditor(FStringEditor, alClient, true);
  FButtonTextEditor->AddEditor(FButtonEditor, alRight, false);
  SetTabStop(true);
  FUncheckedBitmap = LoadGridImage("dbgriduncheckedcb");
  FCheckedBitmap = LoadGridImage("dbgridcheckedcb");
  FGrayedBitmap = LoadGridImage("dbgridgrayedcb");
}

TCustomXGrid::~TCustomXGrid() = default;

void TCustomXGrid::BeforeDestruction() {
  FEditor = nullptr;
  for (TObject* o : std::initializer_list<TObject*>{FCheckedBitmap, FUncheckedBitmap, FGrayedBitmap})
    FreeObject(o);
  FCheckedBitmap = FUncheckedBitmap = FGrayedBitmap = nullptr;
  // The composite editor holds the other two: it goes first.
  for (TWinControl* e : std::initializer_list<TWinControl*>{FButtonTextEditor, FPickListEditor, FStringEditor,
                                                            FButtonEditor})
    FreeObject(e);
  FButtonTextEditor = nullptr;
  FPickListEditor = nullptr;
  FStringEditor = nullptr;
  FButtonEditor = nullptr;
  FreeObject(std::exchange(FHorzBar, nullptr));
  FreeObject(std::exchange(FVertBar, nullptr));
  FreeObject(std::exchange(FColumns, nullptr));
  FreeObject(std::exchange(FTitleFont, nullptr));
  inherited::BeforeDestruction();
}

void TCustomXGrid::SetImageList(TImageList* AValue) {
  if (FImageList == AValue) return;
  if (FImageList) FImageList->RemoveFreeNotification(this);
  FImageList = AValue;
  if (FImageList) FImageList->FreeNotification(this);
  Invalidate();
}

void TCustomXGrid::SetTitleImageList(TImageList* AValue) {
  if (FTitleImageList == AValue) return;
  if (FTitleImageList) FTitleImageList->RemoveFreeNotification(this);
  FTitleImageList = AValue;
  if (FTitleImageList) FTitleImageList->FreeNotification(this);
  Invalidate();
}

void TCustomXGrid::Notification(TComponent* AComponent, TOperation AOperation) {
  if (AOperation == opRemove && AComponent) {
    if (AComponent == FImageList) FImageList = nullptr;
    if (AComponent == FTitleImageList) FTitleImageList = nullptr;
  }
  inherited::Notification(AComponent, AOperation);
}

void TCustomXGrid::ReplaceColumns(TxGridColumns* AColumns) {
  FreeObject(std::exchange(FColumns, AColumns));
}

bool TCustomXGrid::RowHasContent(Integer aRow) const {
  for (Integer c = FFixedCols; c < ColCount(); ++c)
    if (!GetCells(c, aRow).empty()) return true;
  return false;
}

TxGridColumns* TCustomXGrid::CreateColumns() { return new TxGridColumns(this, TxGridColumn::StaticClass()); }

void TCustomXGrid::Loaded() {
  inherited::Loaded();
  VisualChange();
}

TBitmap* TCustomXGrid::CheckBitmap(TCheckBoxState AState) const {
  switch (AState) {
    case cbChecked: return FCheckedBitmap;
    case cbGrayed: return FGrayedBitmap;
    default: return FUncheckedBitmap;
  }
}

// --- Properties -----------------------------------------------------------------------------

void TCustomXGrid::SetOptions(TxGridOptions AValue) {
  if (AValue == FOptions) return;
  FOptions = AValue;
  UpdateSelectionRange();
  if (FOptions.Contains(xgoAlwaysShowEditor)) {
    SelectEditor();
    EditorShow(true);
  } else {
    EditorHide();
  }
  VisualChange();
}

void TCustomXGrid::SetAlternateColor(TColor AValue) { SetAndRepaint(FAlternateColor, AValue); }

void TCustomXGrid::ColorChanged() {
  inherited::ColorChanged();
  if (FAlternateColor == FKnownColor) FAlternateColor = Color();
  FKnownColor = Color();
  Invalidate();
}

void TCustomXGrid::SetFixedColorValue(TColor AValue) { SetAndRepaint(FFixedColor, AValue); }
void TCustomXGrid::SetSelectedColorValue(TColor AValue) { SetAndRepaint(FSelectedColor, AValue); }

void TCustomXGrid::SetGridLineWidth(Integer AValue) {
  if (AValue == FGridLineWidth) return;
  FGridLineWidth = AValue;
  Invalidate();
}

void TCustomXGrid::SetFlat(bool AValue) {
  if (AValue == FFlat) return;
  FFlat = AValue;
  VisualChange();
}

void TCustomXGrid::SetGridBorderStyle(TBorderStyle AValue) {
  TWinControl::SetBorderStyle(AValue);
  VisualChange();
  if (FCol >= 0 && FRow >= 0 && !IsLoading()) ScrollToCell(FCol, FRow, true);
}

void TCustomXGrid::SetAutoFillColumns(bool AValue) {
  if (AValue == FAutoFillColumns) return;
  FAutoFillColumns = AValue;
  if (!AValue) return;
  VisualChange();
  if (LeftCol() != FFixedCols) {
    FTopLeft.X = FFixedCols;
    TopLeftChanged();
  }
}

void TCustomXGrid::SetScrollbars(TScrollStyle AValue) {
  if (AValue == FScrollBars) return;
  FScrollBars = AValue;
  VisualChange();
}

void TCustomXGrid::SetTitleFont(TFont* AValue) {
  FTitleFont->Assign(AValue);
  VisualChange();
}

void TCustomXGrid::TitleFontChange(TObject*) {
  FTitleFontIsDefault = false;
  if (FColumns) FColumns->TitleFontChanged();
  VisualChange();
}

void TCustomXGrid::FontChanged() {
  inherited::FontChanged();
  if (FColumns) FColumns->FontChanged();
  if (FTitleFontIsDefault && FTitleFont) {
    FTitleFont->OnChange = {};
    FTitleFont->Assign(Font());
    FTitleFont->OnChange = TNotifyEvent::Of<&TCustomXGrid::TitleFontChange>(this);
    if (FColumns) FColumns->TitleFontChanged();
  }
  VisualChange();
}

void TCustomXGrid::SetEditorMode(bool AValue) {
  if (AValue)
    EditorShow(false);
  else
    EditorHide();
}

void TCustomXGrid::EndUpdate(bool ARefresh) {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0 && ARefresh) VisualChange();
}

Integer TCustomXGrid::GetDefaultRowHeight() {
  TCanvas* canvas = Canvas();
  canvas->SetFont(Font());
  return canvas->TextHeight("Fj") + 7;
}

// --- Sizes ------------------------------------------------------------------------------------

Integer TCustomXGrid::EffectiveColWidth(Integer ACol) const {
  if (FColumns && FColumns->Enabled() && ACol >= FFixedCols) {
    const TxGridColumn* c = ColumnFromGridColumn(ACol);
    return c ? c->Width() : FDefColWidth;
  }
  if (ACol < 0 || ACol >= ColCount() || FCols[ACol] < 0) return FDefColWidth;
  return FCols[ACol];
}

Integer TCustomXGrid::EffectiveRowHeight(Integer ARow) const {
  if (ARow < 0 || ARow >= RowCount() || FRows[ARow] < 0) return FDefRowHeight;
  return FRows[ARow];
}

Integer TCustomXGrid::ColWidths(Integer ACol) const { return EffectiveColWidth(ACol); }
Integer TCustomXGrid::RowHeights(Integer ARow) const { return EffectiveRowHeight(ARow); }

void TCustomXGrid::SetColWidths(Integer ACol, Integer AValue) {
  if (ACol < 0 || ACol >= ColCount()) GridError("Grid index out of range.");
  ResizeColumn(ACol, std::max(AValue, 0));
}

void TCustomXGrid::SetRowHeights(Integer ARow, Integer AValue) {
  if (ARow < 0 || ARow >= RowCount()) GridError("Grid index out of range.");
  ResizeRow(ARow, std::max(AValue, 0));
}

void TCustomXGrid::ResizeColumn(Integer aCol, Integer aWidth) {
  TxGridColumn* column = FColumns->Enabled() ? ColumnFromGridColumn(aCol) : nullptr;
  const Integer before = EffectiveColWidth(aCol);
  if (column) {
    column->SetWidth(aWidth);
    FCols[aCol] = aWidth;
    if (EffectiveColWidth(aCol) != before) EditorWidthChanged(aCol, aWidth);
    return;
  }
  if (FCols[aCol] == aWidth && before == aWidth) return;
  FCols[aCol] = aWidth;
  SizeEntryChanged(true, aCol, aWidth > before);
  if (FEditorMode && aCol <= FCol) EditorWidthChanged(aCol, aWidth);
  ColWidthsChanged();
}

void TCustomXGrid::ResizeRow(Integer aRow, Integer aHeight) {
  const Integer before = EffectiveRowHeight(aRow);
  if (FRows[aRow] == aHeight && before == aHeight) return;
  FRows[aRow] = aHeight;
  SizeEntryChanged(false, aRow, aHeight > before);
  if (FEditorMode && aRow <= FRow) EditorPos();
  RowHeightsChanged();
}

// A column's width or a row's height changed: the caches, the bars and the
// strip from it to the end of the grid (to the client edge when it shrank).
void TCustomXGrid::SizeEntryChanged(bool IsColumn, Integer Index, bool Grew) {
  FSizesDirty = true;
  if (IsLoading() || FUpdateCount > 0) return;
  FGridFlags.Include(gfxVisualChange);
  UpdateCachedSizes();
  CacheVisibleGrid();
  CalcScrollbarsRange();
  Integer start = 0, end = 0;
  ColRowToOffset(IsColumn, true, Index, start, end);
  const TGridCache& c = FGCache;
  if (IsColumn) {
    if (Index == LeftCol()) start = c.FixedWidth;
    InvalidateGridRect({start, 0, Grew ? std::max(c.GridWidth, c.ClientWidth) : c.ClientWidth, c.ClientHeight});
  } else {
    if (Index == TopRow()) start = c.FixedHeight;
    InvalidateGridRect({0, start, c.ClientWidth, Grew ? std::max(c.GridHeight, c.ClientHeight) : c.ClientHeight});
  }
}

void TCustomXGrid::SetDefaultColWidth(Integer AValue) {
  if (AValue == FDefColWidth) return;
  FDefColWidth = AValue;
  if (FAutoFillColumns) return;
  std::fill(FCols.begin(), FCols.end(), -1);
  FSizesDirty = true;
  VisualChange();
}

void TCustomXGrid::SetDefaultRowHeight(Integer AValue) {
  if (AValue == FDefRowHeight && !IsLoading()) return;
  FDefRowHeight = AValue;
  FGridFlags.Include(gfxDefRowHeightChanged);
  std::fill(FRows.begin(), FRows.end(), -1);
  FSizesDirty = true;
  VisualChange();
}

// --- Counts ------------------------------------------------------------------------------------

void TCustomXGrid::CheckFixedCount(Integer aCol, Integer aRow, Integer aFCol, Integer aFRow) {
  if (aFRow < 0) GridError("FixedRows<0");
  if (aFCol < 0) GridError("FixedCols<0");
  if (IsLoading()) return;
  if ((aCol != 0 || aFCol != 0) && aCol < aFCol) GridError("FixedCols can't be > ColCount");
  if (!(aRow == 0 && aFRow == 0) && aRow < aFRow) GridError("FixedRows can't be > RowCount");
}

void TCustomXGrid::SetColCount(Integer AValue) {
  if (FColumns->Enabled()) GridError("Use Columns property to add/remove columns");
  SetColCountInternal(AValue);
}

void TCustomXGrid::SetColCountInternal(Integer AValue) {
  if (AValue == ColCount()) return;
  if (AValue <= 0) {
    Clear();
    return;
  }
  SetCount(true, AValue);
}

void TCustomXGrid::SetRowCount(Integer AValue) {
  if (AValue == RowCount()) return;
  if (AValue < 1) {
    Clear();
    return;
  }
  if (FColumns->Enabled()) {
    ColumnsSync();
    if (RowCount() == AValue) return;
  }
  SetCount(false, AValue);
}

// A new count of columns or rows, checked before anything changes; a grid
// grown from nothing takes back the fixed counts Clear remembered.
void TCustomXGrid::SetCount(bool IsColumn, Integer AValue) {
  const Integer old = IsColumn ? ColCount() : RowCount();
  Integer cols = IsColumn ? AValue : ColCount(), rows = IsColumn ? RowCount() : AValue;
  Integer fixedCols = FFixedCols, fixedRows = FFixedRows;
  if (old == 0 && FRemembered) {
    if (IsColumn) {
      fixedRows = std::min(FRemFixedRows, FRemRowCount);
      fixedCols = std::min(FRemFixedCols, AValue);
      rows = FRemRowCount;
    } else {
      fixedCols = std::min(FRemFixedCols, FRemColCount);
      fixedRows = std::min(FRemFixedRows, AValue);
      cols = FRemColCount;
    }
  }
  CheckCellLimit(cols, rows);
  CheckFixedCount(cols, rows, fixedCols, fixedRows);
  FFixedCols = fixedCols;
  FFixedRows = fixedRows;
  AdjustCount(IsColumn, old, AValue);
  FRemembered = false;
}

void TCustomXGrid::AdjustCount(bool IsColumn, Integer OldValue, Integer NewValue) {
  const Integer oldCols = IsColumn ? OldValue : ColCount();
  const Integer oldRows = IsColumn ? RowCount() : OldValue;
  if (IsColumn) {
    FCols.resize(NewValue, -1);
    if (OldValue == 0 && NewValue > 0) {
      FTopLeft.X = FFixedCols;
      if (RowCount() == 0) {
        if (FRemembered) {
          FRows.assign(FRemRowCount, -1);
          FFixedRows = std::min(FRemFixedRows, FRemRowCount);
        } else {
          FRows.assign(1, -1);
        }
        FTopLeft.Y = FFixedRows;
      }
    }
  } else {
    FRows.resize(NewValue, -1);
    if (OldValue == 0 && NewValue > 0) {
      FTopLeft.Y = FFixedRows;
      if (ColCount() == 0) {
        if (FRemembered) {
          FCols.assign(FRemColCount, -1);
          FFixedCols = std::min(FRemFixedCols, FRemColCount);
        } else {
          FCols.assign(1, -1);
          FFixedCols = 0;
        }
        FTopLeft.X = FFixedCols;
      }
    }
  }
  FSizesDirty = true;
  SizeChanged(oldCols, oldRows);
  FixPosition();
}

// After a change of the counts: the view, the current cell, the selection
// and the editor are brought back into the grid.
void TCustomXGrid::FixPosition() {
  UpdateCachedSizes();
  if (ColCount() > 0 && RowCount() > 0) {
    const TPoint old = FTopLeft;
    FTopLeft.X = std::clamp(FTopLeft.X, FFixedCols, std::max(FFixedCols, std::min(ColCount() - 1, FGCache.MaxTopLeft.X)));
    FTopLeft.Y = std::clamp(FTopLeft.Y, FFixedRows, std::max(FFixedRows, std::min(RowCount() - 1, FGCache.MaxTopLeft.Y)));
    if (FTopLeft != old) {
      FGCache.TLColOff = FGCache.TLRowOff = 0;
      TopLeftChanged();
    }
    FCol = std::min(FCol, ColCount() - 1);
    FRow = std::min(FRow, RowCount() - 1);
    if (ColCount() > FFixedCols && FCol < FFixedCols) FCol = FFixedCols;
    if (RowCount() > FFixedRows && FRow < FFixedRows) FRow = FFixedRows;
    FCol = std::max(FCol, 0);
    FRow = std::max(FRow, 0);
    CheckPosition();
  }
  UpdateSelectionRange();
  VisualChange();
  if (!FixedGrid()) {
    EditorHide();
    if (EditorAlwaysShown()) {
      SelectEditor();
      EditorShow(false);
    }
  } else {
    EditorHide();
  }
}

void TCustomXGrid::SetFixedCols(Integer AValue) { SetFixedCount(true, AValue); }
void TCustomXGrid::SetFixedRows(Integer AValue) { SetFixedCount(false, AValue); }

void TCustomXGrid::SetFixedCount(bool IsColumn, Integer AValue) {
  Integer& fixed = IsColumn ? FFixedCols : FFixedRows;
  if (AValue == fixed) {
    if (FixedGrid() && FRemembered) (IsColumn ? FRemFixedCols : FRemFixedRows) = AValue;
    return;
  }
  CheckFixedCount(ColCount(), RowCount(), IsColumn ? AValue : FFixedCols, IsColumn ? FFixedRows : AValue);
  if (FEditorMode) EditorHide();
  fixed = AValue;
  (IsColumn ? FTopLeft.X : FTopLeft.Y) = AValue;
  FSizesDirty = true;
  const bool byColumns = IsColumn && FColumns->Enabled();
  if (byColumns) {
    FCol = AValue;
    UpdateSelectionRange();
  }
  if (!IsLoading()) {
    TopLeftChanged();
    VisualChange();
  }
  if (byColumns) {
    ColumnsSync();
    return;
  }
  MoveNextSelectable(false, IsColumn ? AValue : FCol, IsColumn ? FRow : AValue);
  UpdateSelectionRange();
}

void TCustomXGrid::UpdateSelectionRange() {
  if (FOptions.Contains(xgoRowSelect))
    FRange = {FFixedCols, FRow, ColCount() - 1, FRow};
  else
    FRange = {FCol, FRow, FCol, FRow};
}

void TCustomXGrid::SetSelection(const TRect& AValue) {
  FRange = AValue;
  Invalidate();
}

void TCustomXGrid::Clear() {
  FRemFixedRows = FFixedRows;
  FRemFixedCols = FFixedCols;
  FRemRowCount = RowCount();
  FRemColCount = ColCount();
  FRemembered = true;
  const Integer oldCols = ColCount(), oldRows = RowCount();
  FFixedCols = FFixedRows = 0;
  FCols.clear();
  FRows.clear();
  FSizesDirty = true;
  FTopLeft = {-1, -1};
  FRange = {-1, -1, -1, -1};
  FGCache.TLColOff = FGCache.TLRowOff = 0;
  FGCache.HotCell = {-1, -1};
  VisualChange();
  SizeChanged(oldCols, oldRows);
}

void TCustomXGrid::CheckPosition() {
  if (ColCount() == 0 || RowCount() == 0 || SelectCell(FCol, FRow)) return;
  const TxAutoAdvance saved = AutoAdvance;
  if (AutoAdvance == aaNone) AutoAdvance = aaRightDown;
  try {
    Integer dc = 0, dr = 0;
    if (GetDeltaMoveNext(false, dc, dr) || GetDeltaMoveNext(true, dc, dr)) {
      MoveNextSelectable(true, dc, dr);
    } else {
      bool found = false;
      for (Integer c = FFixedCols; c < ColCount() && !found; ++c)
        for (Integer r = FFixedRows; r < RowCount() && !found; ++r)
          if (SelectCell(c, r)) {
            MoveNextSelectable(false, c, r);
            found = true;
          }
    }
  } catch (...) {
    AutoAdvance = saved;
    throw;
  }
  AutoAdvance = saved;
}

// --- Position -------------------------------------------------------------------------------------

void TCustomXGrid::SetCol(Integer AValue) {
  if (AValue == FCol) return;
  if (!FAllowOutboundEvents && (AValue < 0 || AValue >= ColCount())) GridError("Grid index out of range.");
  MoveExtend(false, AValue, FRow);
  Click();
}

void TCustomXGrid::SetRow(Integer AValue) {
  if (AValue == FRow) return;
  if (!FAllowOutboundEvents && (AValue < 0 || AValue >= RowCount())) GridError("Grid index out of range.");
  MoveExtend(false, FCol, AValue);
  Click();
}

void TCustomXGrid::SetLeftCol(Integer AValue) { TryScrollTo(AValue, TopRow()); }
void TCustomXGrid::SetTopRow(Integer AValue) { TryScrollTo(LeftCol(), AValue); }

void TCustomXGrid::TryScrollTo(Integer aCol, Integer aRow) {
  if (ColCount() == 0 || RowCount() == 0) return;
  aCol = std::clamp(aCol, FFixedCols, std::max(FFixedCols, ColCount() - 1));
  aRow = std::clamp(aRow, FFixedRows, std::max(FFixedRows, RowCount() - 1));
  if (aCol == FTopLeft.X && aRow == FTopLeft.Y) return;
  const TPoint delta{aCol - FTopLeft.X, aRow - FTopLeft.Y};
  FTopLeft = {aCol, aRow};
  TopLeftChanged();
  VisualChange();
  if (FOptions.Contains(xgoScrollKeepVisible)) MoveNextSelectable(false, FCol + delta.X, FRow + delta.Y);
}

void TCustomXGrid::TopLeftChanged() {
  if (!IsDesigning() && OnTopLeftChanged) OnTopLeftChanged(this);
}

// --- The size cache ----------------------------------------------------------------------------------

Integer TCustomXGrid::Border() const { return FFlat && BorderStyle() == TBorderStyle(bsSingle) ? 1 : 0; }

void TCustomXGrid::UpdateCachedSizes() {
  if (FAutoFillColumns) AutoFillColumnWidths();
  TGridCache& c = FGCache;
  // The offsets of every column and row are summed only when a size or a
  // count changed (a scroll of a large grid does not walk its rows).
  if (FSizesDirty || static_cast<Integer>(c.AccumWidth.size()) != ColCount() ||
      static_cast<Integer>(c.AccumHeight.size()) != RowCount()) {
    c.AccumWidth.resize(ColCount());
    c.GridWidth = c.FixedWidth = 0;
    for (Integer i = 0; i < ColCount(); ++i) {
      c.AccumWidth[i] = c.GridWidth;
      c.GridWidth += EffectiveColWidth(i);
      if (i < FFixedCols) c.FixedWidth = c.GridWidth;
    }
    c.AccumHeight.resize(RowCount());
    c.GridHeight = c.FixedHeight = 0;
    for (Integer i = 0; i < RowCount(); ++i) {
      c.AccumHeight[i] = c.GridHeight;
      c.GridHeight += EffectiveRowHeight(i);
      if (i < FFixedRows) c.FixedHeight = c.GridHeight;
    }
    FSizesDirty = false;
  }
  c.ClientWidth = Width() - (FVsbVisible ? kGridBarSize : 0);
  c.ClientHeight = Height() - (FHsbVisible ? kGridBarSize : 0);
  c.ScrollWidth = c.ClientWidth - c.FixedWidth;
  c.ScrollHeight = c.ClientHeight - c.FixedHeight;
  Integer sum = 0, i = ColCount() - 1;
  c.MaxTopLeft.X = std::max(i, FFixedCols);
  for (; i >= FFixedCols; --i) {
    sum += EffectiveColWidth(i);
    if (sum > c.ScrollWidth) break;
    c.MaxTopLeft.X = i;
  }
  sum = 0;
  i = RowCount() - 1;
  c.MaxTopLeft.Y = std::max(i, FFixedRows);
  for (; i >= FFixedRows; --i) {
    sum += EffectiveRowHeight(i);
    if (sum > c.ScrollHeight) break;
    c.MaxTopLeft.Y = i;
  }
}

void TCustomXGrid::CacheVisibleGrid() {
  TGridCache& c = FGCache;
  const bool smooth = FOptions.Contains(xgoSmoothScroll);
  if (FTopLeft.X >= 0 && FTopLeft.Y >= 0 && !IsLoading()) {
    TRect& v = c.VisibleGrid;
    v.Left = FTopLeft.X;
    if (ColCount() > FFixedCols) {
      Integer w = EffectiveColWidth(FTopLeft.X) + c.FixedWidth - (smooth ? c.TLColOff : 0);
      v.Right = FTopLeft.X;
      while (v.Right < ColCount() - 1 && w < c.ClientWidth) w += EffectiveColWidth(++v.Right);
      c.MaxClientXY.X = w;
    } else {
      c.MaxClientXY.X = c.FixedWidth;
      v.Right = FTopLeft.X - 1;
    }
    v.Top = FTopLeft.Y;
    if (RowCount() > FFixedRows) {
      Integer h = EffectiveRowHeight(FTopLeft.Y) + c.FixedHeight - (smooth ? c.TLRowOff : 0);
      v.Bottom = FTopLeft.Y;
      while (v.Bottom < RowCount() - 1 && h < c.ClientHeight) h += EffectiveRowHeight(++v.Bottom);
      c.MaxClientXY.Y = h;
    } else {
      c.MaxClientXY.Y = c.FixedHeight;
      v.Bottom = FTopLeft.Y - 1;
    }
  } else {
    c.VisibleGrid = {0, 0, -1, -1};
    c.MaxClientXY = {0, 0};
  }
  c.ValidCols = c.VisibleGrid.Right >= c.VisibleGrid.Left && ColCount() > 0;
  c.ValidRows = c.VisibleGrid.Bottom >= c.VisibleGrid.Top && RowCount() > 0;
  c.ValidGrid = c.ValidCols && c.ValidRows;
  c.FullVisibleGrid = c.VisibleGrid;
  if (!c.ValidGrid) return;
  TRect& f = c.FullVisibleGrid;
  if (smooth && c.TLColOff > 0 && f.Left < f.Right) ++f.Left;
  if (smooth && c.TLRowOff > 0 && f.Top < f.Bottom) ++f.Top;
  Integer s = 0, e = 0;
  if (f.Right > f.Left && ColRowToOffset(true, true, f.Right, s, e) && e > c.ClientWidth + Border()) --f.Right;
  if (f.Bottom > f.Top && ColRowToOffset(false, true, f.Bottom, s, e) && e > c.ClientHeight + Border()) --f.Bottom;
}

void TCustomXGrid::ResetSizes() {
  if (IsLoading() || IsDestroying()) return;
  UpdateCachedSizes();
  CheckNewCachedSizes();
  CacheVisibleGrid();
  CalcScrollbarsRange();
}

void TCustomXGrid::VisualChange() {
  if (FUpdateCount > 0 || !FColumns) return;
  FGridFlags.Include(gfxVisualChange);
  UpdateCachedSizes();
  CacheVisibleGrid();
  CalcScrollbarsRange();
  Invalidate();
}

void TCustomXGrid::ResetOffset(bool ChkCol, bool ChkRow) {
  bool changed = false;
  if (ChkCol && FGCache.TLColOff != 0) {
    FGCache.TLColOff = 0;
    changed = true;
  }
  if (ChkRow && FGCache.TLRowOff != 0) {
    FGCache.TLRowOff = 0;
    changed = true;
  }
  if (!changed) return;
  CacheVisibleGrid();
  Invalidate();
}

void TCustomXGrid::InvalidateGridRect(const TRect& ARect) {
  if (FUpdateCount > 0 || ARect.Right <= ARect.Left || ARect.Bottom <= ARect.Top) return;
  InvalidateRect(ARect);
}

// --- Cells and points ------------------------------------------------------------------------------

bool TCustomXGrid::ColRowToOffset(bool IsColumn, bool Relative, Integer Index, Integer& StartPos,
                                  Integer& EndPos) const {
  const std::vector<Integer>& accum = IsColumn ? FGCache.AccumWidth : FGCache.AccumHeight;
  if (Index < 0 || Index >= static_cast<Integer>(accum.size())) {
    StartPos = EndPos = 0;
    return false;
  }
  const Integer size = IsColumn ? EffectiveColWidth(Index) : EffectiveRowHeight(Index);
  StartPos = accum[Index] + Border();
  const Integer fixed = IsColumn ? FFixedCols : FFixedRows;
  const Integer first = IsColumn ? FTopLeft.X : FTopLeft.Y;
  if (Relative && Index >= fixed && first >= 0 && first < static_cast<Integer>(accum.size())) {
    StartPos += (IsColumn ? FGCache.FixedWidth : FGCache.FixedHeight) - accum[first];
    if (FOptions.Contains(xgoSmoothScroll)) StartPos -= IsColumn ? FGCache.TLColOff : FGCache.TLRowOff;
  }
  EndPos = StartPos + size;
  return true;
}

bool TCustomXGrid::OffsetToColRow(bool IsColumn, bool Relative, Integer Offset, Integer& Index,
                                  Integer& Rest) const {
  Index = -1;
  Rest = 0;
  Offset -= Border();
  if (Offset < 0) return false;
  const std::vector<Integer>& accum = IsColumn ? FGCache.AccumWidth : FGCache.AccumHeight;
  const Integer count = static_cast<Integer>(accum.size());
  if (count == 0) return false;
  const Integer fixedSize = IsColumn ? FGCache.FixedWidth : FGCache.FixedHeight;
  const Integer first = IsColumn ? FTopLeft.X : FTopLeft.Y;
  if (Relative && Offset >= fixedSize && first >= 0 && first < count) {
    Offset += accum[first] - fixedSize;
    if (FOptions.Contains(xgoSmoothScroll)) Offset += IsColumn ? FGCache.TLColOff : FGCache.TLRowOff;
  }
  const Integer total = IsColumn ? FGCache.GridWidth : FGCache.GridHeight;
  if (Offset > total - 1) {
    if (!FAllowOutboundEvents) return false;
    Index = count - 1;
    Rest = Offset - accum[Index];
    return true;
  }
  // The last cell that starts at or before the offset (cells of no size
  // are passed over: they start where the next one does).
  auto it = std::upper_bound(accum.begin(), accum.end(), Offset);
  Index = static_cast<Integer>(it - accum.begin()) - 1;
  if (Index < 0) Index = 0;
  Rest = Offset - accum[Index];
  return true;
}

TRect TCustomXGrid::CellRect(Integer aCol, Integer aRow) const {
  TRect r{};
  ColRowToOffset(true, true, aCol, r.Left, r.Right);
  ColRowToOffset(false, true, aRow, r.Top, r.Bottom);
  return r;
}

TPoint TCustomXGrid::MouseToCell(const TPoint& APoint) const {
  TPoint cell{-1, -1};
  Integer rest = 0;
  if (!OffsetToColRow(true, true, APoint.X, cell.X, rest) || !OffsetToColRow(false, true, APoint.Y, cell.Y, rest))
    return {-1, -1};
  return cell;
}

TxGridZone TCustomXGrid::MouseToGridZone(Integer X, Integer Y) const {
  const TGridCache& c = FGCache;
  if (X < c.FixedWidth && Y < c.FixedHeight) return xgzFixedCells;
  if (X < c.FixedWidth) return RowCount() > FFixedRows ? xgzFixedRows : xgzInvalid;
  if (Y < c.FixedHeight) return ColCount() > FFixedCols ? xgzFixedCols : xgzInvalid;
  if (FixedGrid()) return xgzInvalid;
  if (!FAllowOutboundEvents && (X > c.GridWidth || Y > c.GridHeight)) return xgzInvalid;
  return xgzNormal;
}

TxGridZone TCustomXGrid::CellToGridZone(Integer aCol, Integer aRow) const {
  const bool fc = aCol < FFixedCols, fr = aRow < FFixedRows;
  if (!fc && !fr) return xgzNormal;
  if (!fc) return xgzFixedCols;
  if (!fr) return xgzFixedRows;
  return xgzFixedCells;
}

Integer TCustomXGrid::VisibleRowCount() const {
  const TRect& v = FGCache.VisibleGrid;
  return v.Bottom - v.Top + (FGCache.ClientHeight >= FGCache.GridHeight ? 1 : 0);
}

Integer TCustomXGrid::VisibleColCount() const {
  const TRect& v = FGCache.VisibleGrid;
  return v.Right - v.Left + (FGCache.ClientWidth >= FGCache.GridWidth ? 1 : 0);
}

bool TCustomXGrid::IsCellVisible(Integer aCol, Integer aRow) const {
  const TRect& v = FGCache.VisibleGrid;
  return aCol >= v.Left && aCol <= v.Right && aRow >= v.Top && aRow <= v.Bottom;
}

bool TCustomXGrid::IsFixedCellVisible(Integer aCol, Integer aRow) const {
  const TRect& v = FGCache.VisibleGrid;
  const bool fc = aCol < FFixedCols, fr = aRow < FFixedRows;
  if (fc && fr) return true;
  if (fc) return aRow >= v.Top && aRow <= v.Bottom;
  if (fr) return aCol >= v.Left && aCol <= v.Right;
  return false;
}

void TCustomXGrid::InvalidateCell(Integer aCol, Integer aRow) {
  if (IsCellVisible(aCol, aRow) || IsFixedCellVisible(aCol, aRow)) InvalidateGridRect(CellRect(aCol, aRow));
}

void TCustomXGrid::InvalidateRow(Integer aRow) {
  Integer top = 0, bottom = 0;
  if (ColRowToOffset(false, true, aRow, top, bottom)) InvalidateGridRect({0, top, FGCache.GridWidth, bottom});
}

void TCustomXGrid::InvalidateRange(const TRect& aRange) {
  const TRect a = CellRect(aRange.Left, aRange.Top), b = CellRect(aRange.Right, aRange.Bottom);
  InvalidateGridRect({a.Left, a.Top, b.Right, b.Bottom});
}

bool TCustomXGrid::ScrollToCell(Integer aCol, Integer aRow, bool WholeCell) {
  const TPoint old = FTopLeft;
  const TGridCache& c = FGCache;
  const bool partCell = !FOptions.Contains(xgoDontScrollPartCell);
  // Each step moves the view by one cell; a long jump goes straight near
  // its target first, so that the steps stay few in a large grid.
  if (aCol >= FFixedCols && aCol < ColCount() && (aCol < FTopLeft.X || aCol > c.VisibleGrid.Right + 1) &&
      FTopLeft.X >= 0) {
    FTopLeft.X = aCol < FTopLeft.X ? aCol : std::max(FFixedCols, std::min(aCol, c.MaxTopLeft.X));
    FGCache.TLColOff = 0;
  }
  if (aRow >= FFixedRows && aRow < RowCount() && (aRow < FTopLeft.Y || aRow > c.VisibleGrid.Bottom + 1) &&
      FTopLeft.Y >= 0) {
    FTopLeft.Y = aRow < FTopLeft.Y ? aRow : std::max(FFixedRows, std::min(aRow, c.MaxTopLeft.Y));
    FGCache.TLRowOff = 0;
  }
  Integer lastDx = 0, lastDy = 0;
  while (FTopLeft.X >= 0 && FTopLeft.Y >= 0 && FTopLeft.X < ColCount() && FTopLeft.Y < RowCount()) {
    const TRect r = CellRect(aCol, aRow);
    Integer dx = 0, dy = 0;
    if (aCol >= FFixedCols) {
      if (r.Right <= c.FixedWidth + Border()) dx = -1;
      else if (r.Left >= c.ClientWidth + Border()) dx = 1;
      else if (r.Left >= c.FixedWidth && r.Right > c.ClientWidth + Border() && partCell && aCol != FTopLeft.X) {
        dx = 1;
      }
    }
    if (aRow >= FFixedRows) {
      if (r.Bottom <= c.FixedHeight + Border()) dy = -1;
      else if (r.Top >= c.ClientHeight + Border()) dy = 1;
      else if (r.Top >= c.FixedHeight && r.Bottom > c.ClientHeight + Border() && partCell && aRow != FTopLeft.Y) {
        dy = 1;
      }
    }
    if (dx == 0 && dy == 0) break;
    // A view too small for the cell (smaller than the fixed cells and it)
    // would step back and forth for ever: it stays where the step turns.
    if ((dx != 0 && dx == -lastDx) || (dy != 0 && dy == -lastDy)) break;
    if (dx != 0) lastDx = dx;
    if (dy != 0) lastDy = dy;
    if ((aCol == FTopLeft.X && aRow == FTopLeft.Y) || FTopLeft.X + dx < 0 || FTopLeft.Y + dy < 0 ||
        FTopLeft.X + dx >= ColCount() || FTopLeft.Y + dy >= RowCount())
      break;
    if (dx != 0) FGCache.TLColOff = 0;
    if (dy != 0) FGCache.TLRowOff = 0;
    FTopLeft.X += dx;
    FTopLeft.Y += dy;
    CacheVisibleGrid();
  }
  if (FTopLeft == old) {
    if (!FOptions.Contains(xgoSmoothScroll) || WholeCell) ResetOffset(true, true);
    return false;
  }
  if (FTopLeft.X != old.X) FGCache.TLColOff = 0;
  if (FTopLeft.Y != old.Y) FGCache.TLRowOff = 0;
  TopLeftChanged();
  VisualChange();
  return true;
}

void TCustomXGrid::BoundsChanged(bool AFromLayout) {
  inherited::BoundsChanged(AFromLayout);
  if (!FColumns || FCols.empty() || IsLoading()) return;
  FGridFlags.Include(gfxUpdatingSize);
  UpdateCachedSizes();
  CacheVisibleGrid();
  const TPoint old = FTopLeft;
  Integer free = FGCache.ClientWidth - FGCache.MaxClientXY.X;
  while (free > 0 && FTopLeft.X > FFixedCols && EffectiveColWidth(FTopLeft.X - 1) - FGCache.TLColOff <= free) {
    free -= EffectiveColWidth(--FTopLeft.X);
  }
  free = FGCache.ClientHeight - FGCache.MaxClientXY.Y;
  while (free > 0 && FTopLeft.Y > FFixedRows && EffectiveRowHeight(FTopLeft.Y - 1) - FGCache.TLRowOff <= free) {
    free -= EffectiveRowHeight(--FTopLeft.Y);
  }
  if (FTopLeft != old) {
    FGCache.TLColOff = FGCache.TLRowOff = 0;
    TopLeftChanged();
  }
  VisualChange();
  FGridFlags.Exclude(gfxUpdatingSize);
}

// --- Scroll bars ------------------------------------------------------------------------------------

bool TCustomXGrid::ScrollBarAutomatic(TScrollBarKind Which) const {
  if (Which == sbHorizontal) return FScrollBars == ssAutoHorizontal || FScrollBars == ssAutoBoth;
  return FScrollBars == ssAutoVertical || FScrollBars == ssAutoBoth;
}

void TCustomXGrid::GetSBVisibility(bool& HsbVisible, bool& VsbVisible) {
  const bool autoH = ScrollBarAutomatic(sbHorizontal), autoV = ScrollBarAutomatic(sbVertical);
  TGridCache& c = FGCache;
  const Integer w = c.ClientWidth + (FVsbVisible ? kGridBarSize : 0);
  const Integer h = c.ClientHeight + (FHsbVisible ? kGridBarSize : 0);
  HsbVisible = FScrollBars == ssHorizontal || FScrollBars == ssBoth || (autoH && w < c.GridWidth);
  VsbVisible = FScrollBars == ssVertical || FScrollBars == ssBoth || (autoV && h < c.GridHeight);
  if (autoH && VsbVisible && w - kGridBarSize < c.GridWidth) HsbVisible = true;
  if (autoV && HsbVisible && h - kGridBarSize < c.GridHeight) VsbVisible = true;
  if (autoH && FAutoFillColumns) HsbVisible = false;
  c.ClientWidth = w - (VsbVisible ? kGridBarSize : 0);
  c.ClientHeight = h - (HsbVisible ? kGridBarSize : 0);
  c.ScrollWidth = c.ClientWidth - c.FixedWidth;
  c.ScrollHeight = c.ClientHeight - c.FixedHeight;
}

void TCustomXGrid::GetSBRanges(bool HsbVisible, bool VsbVisible, Integer& HsbRange, Integer& VsbRange,
                               Integer& HsbPage, Integer& VsbPage, Integer& HsbPos, Integer& VsbPos) {
  const TGridCache& c = FGCache;
  const bool smooth = FOptions.Contains(xgoSmoothScroll);
  HsbRange = VsbRange = HsbPos = VsbPos = 0;
  if (HsbVisible && ColCount() > 0) {
    const Integer maxLeft = std::clamp(c.MaxTopLeft.X, 0, ColCount() - 1);
    HsbRange = smooth ? c.GridWidth - Border() : c.AccumWidth[maxLeft] + c.ClientWidth - c.FixedWidth;
    if (FTopLeft.X >= 0 && FTopLeft.X < ColCount()) HsbPos = c.AccumWidth[FTopLeft.X] + c.TLColOff - c.FixedWidth;
  }
  if (VsbVisible && RowCount() > 0) {
    const Integer maxTop = std::clamp(c.MaxTopLeft.Y, 0, RowCount() - 1);
    VsbRange = smooth ? c.GridHeight - Border() : c.AccumHeight[maxTop] + c.ClientHeight - c.FixedHeight;
    if (FTopLeft.Y >= 0 && FTopLeft.Y < RowCount()) VsbPos = c.AccumHeight[FTopLeft.Y] + c.TLRowOff - c.FixedHeight;
  }
  HsbPage = c.ClientWidth;
  VsbPage = c.ClientHeight;
}

void TCustomXGrid::CalcScrollbarsRange() {
  bool hsb = false, vsb = false;
  GetSBVisibility(hsb, vsb);
  // Fitted columns take their widths from the client width, which a bar
  // shown or hidden changes: they are fitted again.
  if (FAutoFillColumns && vsb != FVsbVisible) {
    FVsbVisible = vsb;
    FHsbVisible = hsb;
    UpdateCachedSizes();
    CacheVisibleGrid();
    GetSBVisibility(hsb, vsb);
  }
  Integer hr = 0, vr = 0, hp = 0, vp = 0, hpos = 0, vpos = 0;
  GetSBRanges(hsb, vsb, hr, vr, hp, vp, hpos, vpos);
  UpdateVertScrollBar(vsb, vr, vp, vpos);
  UpdateHorzScrollBar(hsb, hr, hp, hpos);
  PlaceBars();
}

namespace {
void SetBar(TScrollBar* ABar, bool AVisible, Integer ARange, Integer APage, Integer APos) {
  if (!ABar) return;
  if (AVisible) {
    ABar->SetParams(0, 0, std::max(ARange, 0));
    ABar->SetPageSize(std::max(APage, 0));
    ABar->SetPosition(APos);
    // A bar shown with nothing to scroll stays, disabled.
    ABar->SetEnabled(ARange > APage);
  }
  ABar->SetVisible(AVisible);
}
}  // namespace

void TCustomXGrid::UpdateHorzScrollBar(bool aVisible, Integer aRange, Integer aPage, Integer aPos) {
  FSettingBars = true;
  FHsbVisible = aVisible;
  SetBar(FHorzBar, aVisible, aRange, aPage, aPos);
  if (FHorzBar) FHorzBar->LargeChange = std::max(aPage, 1);
  FSettingBars = false;
}

void TCustomXGrid::UpdateVertScrollBar(bool aVisible, Integer aRange, Integer aPage, Integer aPos) {
  FSettingBars = true;
  FVsbVisible = aVisible;
  SetBar(FVertBar, aVisible, aRange, aPage, aPos);
  if (FVertBar) FVertBar->LargeChange = std::max(aPage, 1);
  FSettingBars = false;
}

void TCustomXGrid::PlaceBars() {
  if (!FHorzBar || !FVertBar) return;
  FSettingBars = true;
  if (FVsbVisible)
    FVertBar->SetBounds(Width() - kGridBarSize, 0, kGridBarSize, Height() - (FHsbVisible ? kGridBarSize : 0));
  if (FHsbVisible)
    FHorzBar->SetBounds(0, Height() - kGridBarSize, Width() - (FVsbVisible ? kGridBarSize : 0), kGridBarSize);
  FSettingBars = false;
}

void TCustomXGrid::BarScroll(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos) {
  if (FSettingBars) return;
  const bool horizontal = Sender == FHorzBar;
  ScrollMessage(horizontal, ScrollCode, ScrollPos);
  TScrollBar* bar = horizontal ? FHorzBar : FVertBar;
  if (bar) {
    const Integer pos = horizontal ? (FTopLeft.X >= 0 && FTopLeft.X < ColCount()
                                          ? FGCache.AccumWidth[FTopLeft.X] + FGCache.TLColOff - FGCache.FixedWidth
                                          : 0)
                                   : (FTopLeft.Y >= 0 && FTopLeft.Y < RowCount()
                                          ? FGCache.AccumHeight[FTopLeft.Y] + FGCache.TLRowOff - FGCache.FixedHeight
                                          : 0);
    ScrollPos = pos;
  }
}

void TCustomXGrid::ScrollMessage(bool AHorizontal, TScrollCode ACode, Integer APosition) {
  if (!FGCache.ValidGrid) return;
  TGridCache& c = FGCache;
  const bool smooth = FOptions.Contains(xgoSmoothScroll);
  const std::vector<Integer>& accum = AHorizontal ? c.AccumWidth : c.AccumHeight;
  const Integer fixedSize = AHorizontal ? c.FixedWidth : c.FixedHeight;
  const Integer first = AHorizontal ? FTopLeft.X : FTopLeft.Y;
  const Integer fixed = AHorizontal ? FFixedCols : FFixedRows;
  const Integer count = AHorizontal ? ColCount() : RowCount();
  const Integer maxFirst = std::clamp(AHorizontal ? c.MaxTopLeft.X : c.MaxTopLeft.Y, 0, count - 1);
  auto size = [&](Integer i) { return AHorizontal ? EffectiveColWidth(i) : EffectiveRowHeight(i); };
  const Integer maxPos = accum[maxFirst] - fixedSize;
  const Integer cur = accum[first] + (AHorizontal ? c.TLColOff : c.TLRowOff) - fixedSize;
  const Integer page = AHorizontal ? c.ClientWidth : c.ClientHeight;
  Integer pos = cur;
  switch (ACode) {
    case scLineUp: {
      Integer i = first - 1;
      while (i >= fixed && size(i) == 0) --i;
      pos = cur - (i >= fixed ? size(i) : 0);
      break;
    }
    case scLineDown: {
      Integer i = first;
      while (i < count && size(i) == 0) ++i;
      pos = cur + (i < count ? size(i) : 0);
      break;
    }
    case scPageUp: pos = cur - page; break;
    case scPageDown: pos = cur + page; break;
    case scPosition: pos = APosition; break;
    case scTrack:
      if (!FOptions.Contains(xgoThumbTracking)) return;
      pos = APosition;
      break;
    case scTop: pos = 0; break;
    case scBottom: pos = maxPos + (smooth ? 0 : 1); break;
    default: return;
  }
  pos = std::clamp(pos, 0, std::max(maxPos, 0));
  Integer index = 0, rest = 0;
  if (!OffsetToColRow(AHorizontal, false, pos + fixedSize + Border(), index, rest)) return;
  index = std::max(index, fixed);
  if (AHorizontal)
    c.TLColOff = smooth ? rest : 0;
  else
    c.TLRowOff = smooth ? rest : 0;
  if (index != first) {
    TryScrollTo(AHorizontal ? index : FTopLeft.X, AHorizontal ? FTopLeft.Y : index);
  } else {
    CacheVisibleGrid();
    CalcScrollbarsRange();
    Invalidate();
  }
  if (FEditorMode) EditorPos();
}

// --- Fitting columns to the client width ---------------------------------------------------------------

void TCustomXGrid::GetAutoFillColumnInfo(Integer Index, Integer& aMin, Integer& aMax, Integer& aPriority) {
  if (Index < FFixedCols) {
    aPriority = 0;
    return;
  }
  if (!FColumns->Enabled()) {
    aPriority = 1;
    return;
  }
  const TxGridColumn* c = ColumnFromGridColumn(Index);
  if (!c) {
    aPriority = 1;
    return;
  }
  aMin = c->MinSize();
  aMax = c->MaxSize();
  aPriority = c->SizePriority();
}

void TCustomXGrid::AutoFillColumnWidths() {
  if (!FAutoFillColumns || FAutoFillRunning || ColCount() == 0) return;
  FAutoFillRunning = true;
  try {
    Integer fixedSize = 0, count = 0;
    std::vector<bool> counted(ColCount(), false);
    for (Integer i = 0; i < ColCount(); ++i) {
      Integer aMin = 0, aMax = 0, prio = 1;
      GetAutoFillColumnInfo(i, aMin, aMax, prio);
      if (prio < 1) {
        fixedSize += EffectiveColWidth(i);
      } else {
        counted[i] = true;
        ++count;
      }
    }
    const Integer last = ColCount() - 1;
    if (count == 0) {
      count = 1;
      counted[last] = true;
      if (last >= FFixedCols) fixedSize -= EffectiveColWidth(last);
    }
    const Integer clientWidth = Width() - (FVsbVisible ? kGridBarSize : 0);
    const Integer avail = clientWidth - fixedSize - Border();
    for (Integer i = 0; i < ColCount(); ++i) {
      if (!counted[i]) continue;
      Integer w = 0;
      if (avail >= 0) w = avail / count + (i == last ? avail % count : 0);
      if (IsLoading() || !FColumns->Enabled() || !ColumnFromGridColumn(i)) {
        if (EffectiveColWidth(i) != w) {
          FCols[i] = w;
          FSizesDirty = true;
        }
      } else if (EffectiveColWidth(i) != w) {
        ColumnFromGridColumn(i)->SetWidth(w);
        FCols[i] = w;
        FSizesDirty = true;
      }
    }
  } catch (...) {
    FAutoFillRunning = false;
    throw;
  }
  FAutoFillRunning = false;
}

// --- Columns of the grid ----------------------------------------------------------------------------------

Integer TCustomXGrid::ColumnIndexFromGridColumn(Integer aCol) const {
  if (!FColumns || !FColumns->Enabled() || aCol < FirstGridColumn()) return -1;
  return FColumns->RealIndex(aCol - FirstGridColumn());
}

Integer TCustomXGrid::GridColumnFromColumnIndex(Integer aIndex) const {
  if (!FColumns || aIndex < 0 || aIndex >= FColumns->Count()) return -1;
  return FirstGridColumn() + aIndex;
}

TxGridColumn* TCustomXGrid::ColumnFromGridColumn(Integer aCol) const {
  const Integer i = ColumnIndexFromGridColumn(aCol);
  return i >= 0 ? FColumns->Items(i) : nullptr;
}

void TCustomXGrid::ColumnsSync() {
  if (!FColumns->Enabled()) return;
  const Integer wanted = FirstGridColumn() + FColumns->Count();
  if (ColCount() != wanted) {
    CheckCellLimit(wanted, RowCount());
    SetColCountInternal(wanted);
  }
  FSizesDirty = true;
}

void TCustomXGrid::ColumnsChanged(TxGridColumn* aColumn) {
  if (IsDestroying() || !FColumns) return;
  if (!aColumn) {
    if (FColumns->Enabled()) {
      const Integer wanted = FirstGridColumn() + FColumns->Count();
      FSizesDirty = true;
      if (ColCount() == wanted)
        VisualChange();
      else
        SetColCountInternal(wanted);
    } else if (!IsLoading()) {
      SetColCountInternal(FFixedCols);
    }
    return;
  }
  if (FColumns->IndexOf(aColumn) >= 0) {
    FSizesDirty = true;
    VisualChange();
  }
}

TAlignment TCustomXGrid::GetColumnAlignment(Integer Column, bool ForTitle) const {
  const TxGridColumn* c = ColumnFromGridColumn(Column);
  if (c) return ForTitle ? c->Title()->Alignment() : c->Alignment();
  return GetDefaultColumnAlignment(Column);
}

TColor TCustomXGrid::GetColumnColor(Integer Column, bool ForTitle) const {
  const TxGridColumn* c = ColumnFromGridColumn(Column);
  if (c) return ForTitle ? c->Title()->Color() : c->Color();
  return ForTitle ? FixedColor() : Color();
}

TFont* TCustomXGrid::GetColumnFont(Integer Column, bool ForTitle) const {
  const TxGridColumn* c = ColumnFromGridColumn(Column);
  if (c) return ForTitle ? c->Title()->Font() : c->Font();
  return ForTitle ? FTitleFont : Font();
}

TTextLayout TCustomXGrid::GetColumnLayout(Integer Column, bool ForTitle) const {
  const TxGridColumn* c = ColumnFromGridColumn(Column);
  if (c) return ForTitle ? c->Title()->Layout() : c->Layout();
  return GetDefaultColumnLayout(Column);
}

bool TCustomXGrid::GetColumnReadonly(Integer Column) const {
  const TxGridColumn* c = ColumnFromGridColumn(Column);
  return c ? c->ReadOnly() : GetDefaultColumnReadOnly(Column);
}

AnsiString TCustomXGrid::GetColumnTitle(Integer Column) const {
  const TxGridColumn* c = ColumnFromGridColumn(Column);
  return c ? c->Title()->Caption() : GetDefaultColumnTitle(Column);
}

Integer TCustomXGrid::GetColumnWidth(Integer Column) const {
  const TxGridColumn* c = ColumnFromGridColumn(Column);
  return c ? c->Width() : GetDefaultColumnWidth(Column);
}

bool TCustomXGrid::GetIsCellTitle(Integer aCol, Integer aRow) const {
  return FFixedRows >= 1 && aRow == 0 && FColumns->Enabled() && aCol >= FirstGridColumn();
}

bool TCustomXGrid::GetIsCellSelected(Integer aCol, Integer aRow) const {
  return aCol >= FRange.Left && aCol <= FRange.Right && aRow >= FRange.Top && aRow <= FRange.Bottom;
}

// --- Assigning and storing ------------------------------------------------------------------------------------

void TCustomXGrid::AssignTo(TPersistent* ADest) {
  auto* dest = dynamic_cast<TCustomXGrid*>(ADest);
  if (!dest) {
    inherited::AssignTo(ADest);
    return;
  }
  dest->BeginUpdate();
  dest->SetFixedCols(0);
  dest->SetFixedRows(0);
  if (FColumns->Enabled())
    dest->Columns()->Assign(FColumns);
  else
    dest->SetColCount(ColCount());
  dest->SetRowCount(RowCount());
  dest->SetFixedCols(FFixedCols);
  dest->SetFixedRows(FFixedRows);
  dest->SetDefaultRowHeight(FDefRowHeight);
  if (!FGridFlags.Contains(gfxDefRowHeightChanged)) dest->FGridFlags.Exclude(gfxDefRowHeightChanged);
  dest->SetDefaultColWidth(FDefColWidth);
  if (!FColumns->Enabled()) dest->FCols = FCols;
  dest->FRows = FRows;
  dest->FSizesDirty = true;
  dest->SetOptions(FOptions);
  dest->SetColor(Color());
  dest->SetFixedColor(FixedColor());
  dest->SetAlternateColor(FAlternateColor);
  dest->SetFont(Font());
  dest->SetTitleFont(FTitleFont);
  dest->SetTopRow(TopRow());
  dest->SetLeftCol(LeftCol());
  dest->SetCol(FCol);
  dest->SetRow(FRow);
  dest->SetSelection(FRange);
  dest->EndUpdate(true);
}

void TCustomXGrid::DefineProperties(TFiler* AFiler) {
  inherited::DefineProperties(AFiler);
  auto hasOwn = [](const std::vector<Integer>& AList, Integer ADefault) {
    return std::any_of(AList.begin(), AList.end(), [&](Integer v) { return v >= 0 && v != ADefault; });
  };
  AFiler->DefineProperty(
      "ColWidths",
      [this](TReader* AReader) {
        AReader->ReadListBegin();
        for (Integer i = 0; !AReader->EndOfList(); ++i) {
          const Integer w = AReader->ReadInteger();
          if (i < ColCount()) FCols[i] = std::max(w, 0);
        }
        AReader->ReadListEnd();
        FSizesDirty = true;
      },
      nullptr, hasOwn(FCols, FDefColWidth));
  AFiler->DefineProperty(
      "RowHeights",
      [this](TReader* AReader) {
        AReader->ReadListBegin();
        for (Integer i = 0; !AReader->EndOfList(); ++i) {
          const Integer h = AReader->ReadInteger();
          if (i < RowCount()) FRows[i] = std::max(h, 0);
        }
        AReader->ReadListEnd();
        FSizesDirty = true;
      },
      nullptr, hasOwn(FRows, FDefRowHeight));
}

// --- TxGridColumnTitle ---------------------------------------------------------------------------------------

void TxGridColumnTitle::Publish(TPublisher& P) {
  P.UnitName("xGrids");
  P.Property("Alignment", &TxGridColumnTitle::Alignment, &TxGridColumnTitle::SetAlignment)
      .Stored(&TxGridColumnTitle::IsAlignmentStored);
  P.Property("Caption", &TxGridColumnTitle::Caption, &TxGridColumnTitle::SetCaption);
  P.Property("Color", &TxGridColumnTitle::Color, &TxGridColumnTitle::SetColor).Type(&TypeInfoTColor)
      .Stored(&TxGridColumnTitle::IsColorStored);
  P.Property("Font", &TxGridColumnTitle::Font, &TxGridColumnTitle::SetFont).Stored(&TxGridColumnTitle::IsFontStored);
  P.Property("ImageIndex", &TxGridColumnTitle::ImageIndex, &TxGridColumnTitle::SetImageIndex).Default(-1);
  P.Property("xImageIndex", &TxGridColumnTitle::xImageIndex, &TxGridColumnTitle::SetxImageIndex).Default(-1);
  P.Property("ImageLayout", &TxGridColumnTitle::ImageLayout, &TxGridColumnTitle::SetImageLayout)
      .Default(blGlyphRight);
  P.Property("Layout", &TxGridColumnTitle::Layout, &TxGridColumnTitle::SetLayout)
      .Stored(&TxGridColumnTitle::IsLayoutStored);
  P.Property("PrefixOption", &TxGridColumnTitle::PrefixOption, &TxGridColumnTitle::SetPrefixOption).Default(poxNone);
  P.Property("xCaption", &TxGridColumnTitle::xCaption, &TxGridColumnTitle::SetxCaption);
  P.Property("WordWrap", &TxGridColumnTitle::WordWrap, &TxGridColumnTitle::SetWordWrap);
  P.Property("xWordWrap", &TxGridColumnTitle::xWordWrap, &TxGridColumnTitle::SetxWordWrap);
}

TxGridColumnTitle::TxGridColumnTitle(TxGridColumn* TheColumn) : FColumn(TheColumn), FFont(new TFont()) {
  FillTitleDefaultFont();
  FFont->OnChange = TNotifyEvent::Of<&TxGridColumnTitle::FontChange>(this);
}

TxGridColumnTitle::~TxGridColumnTitle() { FFont->Free(); }

TPersistent* TxGridColumnTitle::GetOwner() const { return FColumn; }

void TxGridColumnTitle::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TxGridColumnTitle*>(ASource);
  if (!source) {
    inherited::Assign(ASource);
    return;
  }
  FAlignment = source->FAlignment;
  FLayout = source->FLayout;
  SetCaption(source->FCaption.Set ? source->FCaption.Value : "");
  FColor = source->FColor;
  if (!source->FIsDefaultTitleFont) SetFont(source->FFont);
  SetImageIndex(source->FImageIndex);
  if (FColumn) FColumn->ColumnChanged();
}

void TxGridColumnTitle::FillTitleDefaultFont() {
  TCustomXGrid* grid = FColumn ? FColumn->Grid() : nullptr;
  FFilling = true;
  if (grid)
    FFont->Assign(grid->TitleFont());
  else if (FColumn)
    FFont->Assign(FColumn->Font());
  FFilling = false;
  FIsDefaultTitleFont = true;
}

void TxGridColumnTitle::FontChange(TObject*) {
  if (FFilling) return;
  FIsDefaultTitleFont = false;
  if (FColumn) FColumn->ColumnChanged();
}

void TxGridColumnTitle::SetFont(TFont* AValue) {
  if (AValue && !SameFont(AValue, FFont)) FFont->Assign(AValue);
}

bool TxGridColumnTitle::IsDefault() const {
  return !FAlignment.Set && !FColor.Set && !FCaption.Set && !FLayout.Set && FIsDefaultTitleFont &&
         FImageIndex == -1 && FImageLayout == blGlyphRight;
}

TColor TxGridColumnTitle::GetDefaultColor() const {
  TCustomXGrid* grid = FColumn ? FColumn->Grid() : nullptr;
  return grid ? grid->FixedColor() : clBtnFace;
}

namespace {
template <class T>
bool SetTitleOptional(TxOptional<T>& ASlot, const T& AValue, const T& ADefault) {
  if (!ASlot.Set) {
    if (AValue == ADefault) return false;
    ASlot.Set = true;
  } else if (ASlot.Value == AValue) {
    return false;
  }
  ASlot.Value = AValue;
  return true;
}
}  // namespace

void TxGridColumnTitle::SetAlignment(TAlignment AValue) {
  if (SetTitleOptional(FAlignment, AValue, taLeftJustify) && FColumn) FColumn->ColumnChanged();
}
void TxGridColumnTitle::SetColor(TColor AValue) {
  if (SetTitleOptional(FColor, AValue, GetDefaultColor()) && FColumn) FColumn->ColumnChanged();
}
void TxGridColumnTitle::SetLayout(TTextLayout AValue) {
  if (SetTitleOptional(FLayout, AValue, tlCenter) && FColumn) FColumn->ColumnChanged();
}

void TxGridColumnTitle::SetCaption(const AnsiString& AValue) {
  if (FCaption.Set && FCaption.Value == AValue) return;
  FCaption.Set = !AValue.empty();
  FCaption.Value = AValue;
  if (FColumn) FColumn->ColumnChanged();
}

void TxGridColumnTitle::SetxCaption(const AnsiString& AValue) {
  if (FxCaption.Set && FxCaption.Value == AValue) return;
  FxCaption.Set = !AValue.empty();
  FxCaption.Value = AValue;
  if (FColumn) FColumn->ColumnChanged();
}

// --- TxGridColumn ------------------------------------------------------------------------------------------------

void TxGridColumn::Publish(TPublisher& P) {
  P.UnitName("xGrids");
  P.Property("Alignment", &TxGridColumn::Alignment, &TxGridColumn::SetAlignment)
      .Stored(&TxGridColumn::IsAlignmentStored);
  P.Property("ButtonStyle", &TxGridColumn::ButtonStyle, &TxGridColumn::SetButtonStyle).Default(cbsxAuto);
  P.Property("Color", &TxGridColumn::Color, &TxGridColumn::SetColor).Type(&TypeInfoTColor).Stored(&TxGridColumn::IsColorStored);
  P.Field("DropDownRows", &TxGridColumn::DropDownRows).Default(7);
  P.Property("Expanded", &TxGridColumn::Expanded, &TxGridColumn::SetExpanded).Default(true);
  P.Property("Font", &TxGridColumn::Font, &TxGridColumn::SetFont).Stored(&TxGridColumn::IsFontStored);
  P.Property("Layout", &TxGridColumn::Layout, &TxGridColumn::SetLayout).Stored(&TxGridColumn::IsLayoutStored);
  P.Property("MinSize", &TxGridColumn::MinSize, &TxGridColumn::SetMinSize).Stored(&TxGridColumn::IsMinSizeStored);
  P.Property("MaxSize", &TxGridColumn::MaxSize, &TxGridColumn::SetMaxSize).Stored(&TxGridColumn::IsMaxSizeStored);
  P.Property("PickList", &TxGridColumn::PickList, &TxGridColumn::SetPickList);
  P.Property("ReadOnly", &TxGridColumn::ReadOnly, &TxGridColumn::SetReadOnly).Stored(&TxGridColumn::IsReadOnlyStored);
  P.Property("SizePriority", &TxGridColumn::SizePriority, &TxGridColumn::SetSizePriority)
      .Stored(&TxGridColumn::IsSizePriorityStored);
  P.Field("Tag", &TxGridColumn::Tag).Default(0);
  P.Property("Title", &TxGridColumn::Title, &TxGridColumn::SetTitle);
  P.Property("Width", &TxGridColumn::Width, &TxGridColumn::SetWidth).Stored(&TxGridColumn::IsWidthStored);
  P.Property("Visible", &TxGridColumn::Visible, &TxGridColumn::SetVisible).Stored(&TxGridColumn::IsVisibleStored);
  P.Property("ValueChecked", &TxGridColumn::ValueChecked, &TxGridColumn::SetValueChecked)
      .Stored(&TxGridColumn::IsValueCheckedStored);
  P.Property("ValueUnchecked", &TxGridColumn::ValueUnchecked, &TxGridColumn::SetValueUnchecked)
      .Stored(&TxGridColumn::IsValueUncheckedStored);
  P.Field("CanShowEditor", &TxGridColumn::CanShowEditor).Default(true);
}

TxGridColumn::TxGridColumn(TCollection* ACollection)
    : TCollectionItem(ACollection), FFont(new TFont()), FPickList(new TStringList()) {
  FTitle = CreateTitle();
  FillDefaultFont();
  FFont->OnChange = TNotifyEvent::Of<&TxGridColumn::FontChange>(this);
}

TxGridColumn::~TxGridColumn() {
  FreeObject(FTitle);
  FFont->Free();
  FPickList->Free();
}

void TxGridColumn::ReplaceTitle(TxGridColumnTitle* ATitle) { FreeObject(std::exchange(FTitle, ATitle)); }

TxGridColumnTitle* TxGridColumn::CreateTitle() { return new TxGridColumnTitle(this); }

TCustomXGrid* TxGridColumn::Grid() const {
  auto* columns = dynamic_cast<TxGridColumns*>(Collection());
  return columns ? columns->Grid() : nullptr;
}

AnsiString TxGridColumn::GetDisplayName() const {
  const AnsiString caption = FTitle ? FTitle->Caption() : "";
  return caption.empty() ? "GridColumn" : caption;
}

void TxGridColumn::FillDefaultFont() {
  TCustomXGrid* grid = Grid();
  if (!grid) return;
  FFilling = true;
  FFont->Assign(grid->Font());
  FFilling = false;
  FIsDefaultFont = true;
}

void TxGridColumn::FontChange(TObject*) {
  if (FFilling) return;
  FIsDefaultFont = false;
  ColumnChanged();
}

void TxGridColumn::SetFont(TFont* AValue) {
  if (AValue && !SameFont(AValue, FFont)) FFont->Assign(AValue);
}

void TxGridColumn::ColumnChanged() {
  Changed(false);
  FWidthChanged = false;
}

void TxGridColumn::AllColumnsChange() {
  Changed(true);
  FWidthChanged = false;
}

TAlignment TxGridColumn::GetDefaultAlignment() const {
  return FButtonStyle == cbsxCheckboxColumn || FButtonStyle == cbsxButtonColumn ? taCenter : taLeftJustify;
}

TColor TxGridColumn::GetDefaultColor() const {
  TCustomXGrid* grid = Grid();
  return grid ? grid->Color() : clWindow;
}

Integer TxGridColumn::GetDefaultWidth() const {
  TCustomXGrid* grid = Grid();
  return grid ? grid->DefaultColWidth() : 64;
}

void TxGridColumn::SetButtonStyle(TxColumnButtonStyle AValue) {
  if (AValue == FButtonStyle) return;
  FButtonStyle = AValue;
  ColumnChanged();
}

void TxGridColumn::SetPickList(TStrings* AValue) {
  if (!AValue)
    FPickList->Clear();
  else
    FPickList->Assign(AValue);
}

void TxGridColumn::SetReadOnly(bool AValue) {
  if (FReadOnly.Set && FReadOnly.Value == AValue) return;
  FReadOnly.Set = true;
  FReadOnly.Value = AValue;
  ColumnChanged();
}

Integer TxGridColumn::SizePriority() const {
  if (!Visible()) return 0;
  return FSizePriority.Set ? FSizePriority.Value : 1;
}

Integer TxGridColumn::Width() const {
  if (!Visible()) return 0;
  return FWidth.Set ? FWidth.Value : GetDefaultWidth();
}

void TxGridColumn::SetWidth(Integer AValue) {
  if (AValue == 0 && !Visible()) return;
  if (!FWidth.Set) {
    if (AValue == GetDefaultWidth()) return;
    FWidth.Set = true;
  } else if (FWidth.Value == AValue) {
    return;
  }
  FWidth.Value = AValue;
  FWidthChanged = true;
  ColumnChanged();
}

void TxGridColumn::SetVisible(bool AValue) {
  if (!FVisible.Set) {
    if (AValue == GetDefaultVisible()) return;
    FVisible.Set = true;
  } else if (FVisible.Value == AValue) {
    return;
  }
  FVisible.Value = AValue;
  AllColumnsChange();
}

void TxGridColumn::SetCheckText(TxOptional<AnsiString>& ASlot, const AnsiString& AValue, const AnsiString& ADefault) {
  if (!ASlot.Set) {
    if (SameText(AValue, ADefault)) return;
  } else if (SameText(ASlot.Value, AValue)) {
    return;
  }
  ASlot.Set = true;
  ASlot.Value = AValue;
  Changed(false);
}

bool TxGridColumn::IsDefault() const {
  return FTitle->IsDefault() && !FAlignment.Set && !FColor.Set && !FVisible.Set && !FReadOnly.Set && !FWidth.Set &&
         !FLayout.Set && !FMaxSize.Set && !FMinSize.Set && !FSizePriority.Set && FIsDefaultFont;
}

void TxGridColumn::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TxGridColumn*>(ASource);
  if (!source) {
    inherited::Assign(ASource);
    return;
  }
  TCollection* collection = Collection();
  if (collection) collection->BeginUpdate();
  try {
    FAlignment = source->FAlignment;
    SetButtonStyle(source->FButtonStyle);
    FColor = source->FColor;
    DropDownRows = source->DropDownRows;
    if (!source->FIsDefaultFont) SetFont(source->FFont);
    FLayout = source->FLayout;
    FMinSize = source->FMinSize;
    FMaxSize = source->FMaxSize;
    SetPickList(source->FPickList);
    FReadOnly = source->FReadOnly;
    FSizePriority = source->FSizePriority;
    FTitle->Assign(source->FTitle);
    FWidth = source->FWidth;
    FVisible = source->FVisible;
    ColumnChanged();
  } catch (...) {
    if (collection) collection->EndUpdate();
    throw;
  }
  if (collection) collection->EndUpdate();
}

void TxGridColumn::SetIndex(Integer AValue) {
  TCustomXGrid* grid = Grid();
  if (AValue != Index() && grid) {
    const Integer from = grid->GridColumnFromColumnIndex(Index());
    const Integer to = grid->GridColumnFromColumnIndex(AValue);
    if (from >= 0 && to >= 0) {
      grid->FGridFlags.Include(gfxColumnsLocked);
      try {
        grid->MoveColRow(true, from, to);
      } catch (...) {
        grid->FGridFlags.Exclude(gfxColumnsLocked);
        throw;
      }
      grid->FGridFlags.Exclude(gfxColumnsLocked);
    }
  }
  inherited::SetIndex(AValue);
}

// --- TxGridColumns ------------------------------------------------------------------------------------------------

TxGridColumns::TxGridColumns(TCustomXGrid* AGrid, TClass AItemClass) : TCollection(AItemClass), FGrid(AGrid) {}

TPersistent* TxGridColumns::GetOwner() const { return FGrid; }

void TxGridColumns::Update(TCollectionItem* AItem) {
  if (FGrid) FGrid->ColumnsChanged(static_cast<TxGridColumn*>(AItem));
}

void TxGridColumns::Clear() {
  BeginUpdate();
  TCollection::Clear();
  EndUpdate();
}

Integer TxGridColumns::IndexOf(TxGridColumn* AColumn) const {
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i) == AColumn) return i;
  return -1;
}

void TxGridColumns::TitleFontChanged() {
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->Title()->IsDefaultTitleFont()) Items(i)->Title()->FillTitleDefaultFont();
}

void TxGridColumns::FontChanged() {
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->IsDefaultFont()) Items(i)->FillDefaultFont();
}

void TxGridColumns::MoveColumn(Integer FromIndex, Integer ToIndex) {
  if (!HasIndex(FromIndex)) RaiseNew<Exception>("FromIndex out of range");
  if (!HasIndex(ToIndex)) RaiseNew<Exception>("ToIndex out of range");
  Items(FromIndex)->SetIndex(ToIndex);
}
