// The platform's data grid on the data-aware grid's engine.
#include "controls/dbgrids.h"

#include <algorithm>

VP_IMPLEMENT_CLASS_PUBLISHED(TColumnTitle)
VP_IMPLEMENT_CLASS_PUBLISHED(TColumn)
VP_IMPLEMENT_CLASS(TDBGridColumns)
VP_IMPLEMENT_CLASS_PUBLISHED(TDBGrid)

namespace {

// The platform's options whose engine option has the same ordinal.
constexpr Integer kSharedDBGridOptions = 24;

const TDBGridOptions kDefaultDBGridOptions{dgEditing,       dgTitles,    dgIndicator, dgColumnResize,
                                           dgColumnMove,    dgColLines,  dgRowLines,  dgTabs,
                                           dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit};

}  // namespace

// --- Columns -----------------------------------------------------------------------------------

void TColumnTitle::Publish(TPublisher& P) {
  P.UnitName("DBGrids");
  P.Property("PrefixOption", &TColumnTitle::GridPrefixOption, &TColumnTitle::SetGridPrefixOption).Default(poNone);
}

TColumn::TColumn(TCollection* ACollection) : TxColumn(ACollection) {
  // The title of the platform's kind (the base made its own first), at the
  // platform's left alignment.
  TxGridColumnTitle* title = CreateTitle();
  title->Assign(Title());
  ReplaceTitle(title);
  Title()->SetAlignment(taLeftJustify);
}

void TColumn::Publish(TPublisher& P) {
  P.UnitName("DBGrids");
  P.Property("ButtonStyle", &TColumn::GridButtonStyle, &TColumn::SetGridButtonStyle).Default(cbsAuto);
  P.Property("Title", &TColumn::GridTitle, &TColumn::SetGridTitle);
}

// --- TDBGrid -------------------------------------------------------------------------------------

void TDBGrid::Publish(TPublisher& P) {
  P.UnitName("DBGrids");
  P.Property("Options", &TDBGrid::GridOptions, &TDBGrid::SetGridOptions).Default(kDefaultDBGridOptions);
  P.Property("Columns", &TDBGrid::GridColumns, &TDBGrid::SetGridColumns);
  P.Field("OnCellClick", &TDBGrid::OnColumnCellClick);
  P.Field("OnTitleClick", &TDBGrid::OnColumnTitleClick);
}

TDBGrid::TDBGrid(TComponent* AOwner) : TCustomXDBGrid(AOwner) {
  // The columns of the platform's kind; the engine's column clicks reach
  // the platform's events.
  ReplaceColumns(CreateColumns());
  TCustomXDBGrid::OnCellClick = TxDBGridClickEvent::Of<&TDBGrid::CellClicked>(this);
  TCustomXDBGrid::OnTitleClick = TxDBGridClickEvent::Of<&TDBGrid::TitleClicked>(this);
  AutoSort = false;
  UserAutoFilter = false;
  ThumbTrack = false;
  SetxStyle(TxGridStyle::xgsClassic);
  SetGridOptions(kDefaultDBGridOptions);
}

TxGridColumns* TDBGrid::CreateColumns() { return new TDBGridColumns(this, TColumn::StaticClass()); }

TDBGridOptions TDBGrid::GridOptions() const {
  TDBGridOptions result;
  const TxDbGridOptions options = DBOptions();
  for (Integer i = 0; i < kSharedDBGridOptions; ++i)
    if (options.Contains(static_cast<TxDbGridOption>(i))) result.Include(static_cast<TDBGridOption>(i));
  if (options.Contains(xdgRowHighLight)) result.Include(dgRowHighlight);
  if (ThumbTrack) result.Include(dgThumbTracking);
  if (FDblClickAutoSize) result.Include(dgDblClickAutoSize);
  if (FDisplayMemoText) result.Include(dgDisplayMemoText);
  return result;
}

void TDBGrid::SetGridOptions(TDBGridOptions AValue) {
  TxDbGridOptions options;
  for (Integer i = 0; i < kSharedDBGridOptions; ++i)
    if (AValue.Contains(static_cast<TDBGridOption>(i))) options.Include(static_cast<TxDbGridOption>(i));
  if (AValue.Contains(dgRowHighlight)) options.Include(xdgRowHighLight);
  ThumbTrack = AValue.Contains(dgThumbTracking);
  FDblClickAutoSize = AValue.Contains(dgDblClickAutoSize);
  const bool memoText = AValue.Contains(dgDisplayMemoText);
  const bool repaint = memoText != FDisplayMemoText;
  FDisplayMemoText = memoText;
  SetDBOptions(options);
  TxGridOptions base = Options();
  if (FDblClickAutoSize)
    base.Include(xgoDblClickAutoSize);
  else
    base.Exclude(xgoDblClickAutoSize);
  SetOptions(base);
  if (repaint) Invalidate();
}

AnsiString TDBGrid::FieldText(TField* AField) const {
  if (FDisplayMemoText) {
    const TFieldType type = AField->DataType();
    if (type == ftMemo || type == ftWideMemo || type == ftFmtMemo) return AField->AsString();
  }
  return TCustomXDBGrid::FieldText(AField);
}

void TDBGrid::AutoAdjustColumn(Integer aCol) {
  if (aCol < FirstGridColumn() || aCol >= ColCount()) return;
  TCanvas* canvas = Canvas();
  Integer widest = 0;
  for (Integer r = 0; r < RowCount(); ++r) {
    const bool title = GetIsCellTitle(aCol, r);
    canvas->SetFont(GetColumnFont(aCol, title));
    widest = std::max(widest, canvas->TextWidth(title ? GetColumnTitle(aCol) : GetCells(aCol, r)));
  }
  const Integer width = widest == 0 ? DefaultColWidth() : widest + 8;
  if (TxGridColumn* column = ColumnFromGridColumn(aCol))
    column->SetWidth(width);
  else
    SetColWidths(aCol, width);
}

void TDBGrid::CellClicked(TxColumn* AColumn, TCellCursorPos) {
  if (OnColumnCellClick) OnColumnCellClick(dynamic_cast<TColumn*>(AColumn));
}

void TDBGrid::TitleClicked(TxColumn* AColumn, TCellCursorPos) {
  if (OnColumnTitleClick) OnColumnTitleClick(dynamic_cast<TColumn*>(AColumn));
}
