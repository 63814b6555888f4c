#include "controls/fpsgrid.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "platform/app/application.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TsCustomWorksheetGrid)
VP_IMPLEMENT_CLASS(TsWorksheetGrid)

namespace {

constexpr LongWord kNoSheetIndex = 0xFFFFFFFFu;
// Pixels of one point on the screen.
constexpr Double kPixelsPerPoint = 96.0 / 72.0;

TFontStyles ToFontStyles(TsFontStyles AStyle) {
  TFontStyles result;
  if (AStyle.Contains(fssBold)) result.Include(fsBold);
  if (AStyle.Contains(fssItalic)) result.Include(fsItalic);
  if (AStyle.Contains(fssUnderline)) result.Include(fsUnderline);
  if (AStyle.Contains(fssStrikeOut)) result.Include(fsStrikeOut);
  return result;
}

TsFontStyles ToSheetFontStyles(TFontStyles AStyle) {
  TsFontStyles result;
  if (AStyle.Contains(fsBold)) result.Include(fssBold);
  if (AStyle.Contains(fsItalic)) result.Include(fssItalic);
  if (AStyle.Contains(fsUnderline)) result.Include(fssUnderline);
  if (AStyle.Contains(fsStrikeOut)) result.Include(fssStrikeOut);
  return result;
}

// A spreadsheet colour as a screen colour (both $00BBGGRR); none as ADefault.
TColor ScreenColor(TsColor AColor, TColor ADefault) {
  if (AColor == scTransparent || AColor == scNotDefined || (AColor & 0xFF000000u) != 0) return ADefault;
  return static_cast<TColor>(AColor);
}

}  // namespace

void TsCustomWorksheetGrid::Publish(TPublisher& P) {
  P.UnitName("fpspreadsheetgrid");
  P.Property("WorkbookSource", &TsCustomWorksheetGrid::WorkbookSource, &TsCustomWorksheetGrid::SetWorkbookSource);
  P.Property("AutoCalc", &TsCustomWorksheetGrid::AutoCalc, &TsCustomWorksheetGrid::SetAutoCalc).Default(false);
  P.Property("AutoDetectCellType", &TsCustomWorksheetGrid::AutoDetectCellType,
             &TsCustomWorksheetGrid::SetAutoDetectCellType)
      .Default(true);
  P.Field("AutoExpand", &TsCustomWorksheetGrid::AutoExpand)
      .Default(TsAutoExpandModes{aeData, aeNavigation, aeDefault});
  P.Property("FrozenCols", &TsCustomWorksheetGrid::FrozenCols, &TsCustomWorksheetGrid::SetFrozenCols).Default(0);
  P.Property("FrozenRows", &TsCustomWorksheetGrid::FrozenRows, &TsCustomWorksheetGrid::SetFrozenRows).Default(0);
  P.Property("ReadFormulas", &TsCustomWorksheetGrid::ReadFormulas, &TsCustomWorksheetGrid::SetReadFormulas)
      .Default(false);
  P.Property("ShowGridLines", &TsCustomWorksheetGrid::ShowGridLines, &TsCustomWorksheetGrid::SetShowGridLines)
      .Default(true);
  P.Property("ShowHeaders", &TsCustomWorksheetGrid::ShowHeaders, &TsCustomWorksheetGrid::SetShowHeaders)
      .Default(true);
  // The old name of ShowHeaders, still found in stored forms.
  P.Property("DisplayFixedColRow", &TsCustomWorksheetGrid::ShowHeaders, &TsCustomWorksheetGrid::SetShowHeaders)
      .Default(true);
  P.Field("TextOverflow", &TsCustomWorksheetGrid::TextOverflow).Default(false);
  P.Property("ZoomFactor", &TsCustomWorksheetGrid::ZoomFactor, &TsCustomWorksheetGrid::SetZoomFactor);
}

TsCustomWorksheetGrid::TsCustomWorksheetGrid(TComponent* AOwner) : TCustomDrawGrid(AOwner) {
  FCellFont = new TFont();
  FInternalSource = new TsWorkbookSource(nullptr);
  FSource = FInternalSource;
  FSource->AddListener(this);
  SetFixedCols(1);
  SetFixedRows(1);
  SetColCount(FInitColCount + 1);
  SetRowCount(FInitRowCount + 1);
  TxGridOptions options = Options();
  options.Include(xgoEditing);
  options.Include(xgoColSizing);
  options.Include(xgoRowSizing);
  options.Include(xgoThumbTracking);
  SetOptions(options);
}

TsCustomWorksheetGrid::~TsCustomWorksheetGrid() {
  if (FSource) FSource->RemoveListener(this);
  if (FSource && FSource != FInternalSource) FSource->RemoveFreeNotification(this);
  FSource = nullptr;
  FInternalSource->Free();
  FCellFont->Free();
}

void TsCustomWorksheetGrid::SetWorkbookSource(TsWorkbookSource* AValue) {
  TsWorkbookSource* next = AValue ? AValue : FInternalSource;
  if (next == FSource) return;
  if (FSource) {
    FSource->RemoveListener(this);
    if (FSource != FInternalSource) FSource->RemoveFreeNotification(this);
  }
  FSource = next;
  FSource->AddListener(this);
  if (FSource != FInternalSource) FSource->FreeNotification(this);
  Reload();
}

void TsCustomWorksheetGrid::Notification(TComponent* AComponent, TOperation AOperation) {
  if (AOperation == opRemove && AComponent && AComponent == FSource && FSource != FInternalSource) {
    FSource->RemoveListener(this);
    FSource = FInternalSource;
    FSource->AddListener(this);
    Reload();
  }
  TCustomDrawGrid::Notification(AComponent, AOperation);
}

void TsCustomWorksheetGrid::SourceChanged(TsWorkbookSource* ASource, TsSourceChange AChange) {
  if (ASource != FSource) return;
  switch (AChange) {
    case scDestroying:
      ASource->RemoveListener(this);
      if (ASource != FInternalSource) {
        FSource = FInternalSource;
        FSource->AddListener(this);
        Reload();
      }
      break;
    case scWorkbook:
    case scWorksheet:
      Reload();
      break;
    case scCell:
      ShowWritten(ASource->ChangedRow(), ASource->ChangedCol());
      break;
    case scRowSize:
      if (!FSizingSheet) SizeFromSheet(true, GetGridRow(ASource->ChangedRow()));
      break;
    case scColSize:
      if (!FSizingSheet) SizeFromSheet(false, GetGridCol(ASource->ChangedCol()));
      break;
    case scRowsMoved:
      MoveRowsCols(true, ASource->ChangedRow(), ASource->MovedInsert());
      break;
    case scColsMoved:
      MoveRowsCols(false, ASource->ChangedCol(), ASource->MovedInsert());
      break;
    case scRowsCleared:
    case scColsCleared:
      SizesCleared(AChange == scRowsCleared);
      break;
    case scLayout:
      if (!FWritingOptions) LayoutFromSheet();
      break;
    case scSelection: {
      if (FFollowing) break;
      const Integer col = GetGridCol(ASource->ActiveCol()), row = GetGridRow(ASource->ActiveRow());
      if (col < ColCount() && row < RowCount() && (col != Col() || row != Row())) {
        FFollowing = true;
        try {
          SetCol(col);
          SetRow(row);
        } catch (...) {
          FFollowing = false;
          throw;
        }
        FFollowing = false;
      }
      break;
    }
  }
}

// --- Sizes and headers ---------------------------------------------------------------------------

Double TsCustomWorksheetGrid::CharWidthPx() const {
  const TsWorkbook* book = Workbook();
  const Double size = book && book->GetDefaultFont() ? book->GetDefaultFont()->Size : 10.0;
  return size * kPixelsPerPoint * 0.55 * FZoomFactor;
}

Double TsCustomWorksheetGrid::LineHeightPx() const {
  const TsWorkbook* book = Workbook();
  const Double size = book && book->GetDefaultFont() ? book->GetDefaultFont()->Size : 10.0;
  return size * kPixelsPerPoint * 1.25 * FZoomFactor;
}

void TsCustomWorksheetGrid::Reload() {
  FEditPending = false;
  SetAutoDetectCellType(FAutoDetectCellType);  // (the worksheet shown takes the grid's setting)
  const Integer headers = FShowHeaders && SheetShows(soShowHeaders) ? 1 : 0;
  FHeaderCount = headers;
  ApplyGridLines();
  const TsWorksheet* sheet = Worksheet();
  Integer cols = 0, rows = 0;
  LeastCounts(cols, rows);
  BeginUpdate();
  try {
    SetFixedCols(0);
    SetFixedRows(0);
    SetColCount(cols + headers);
    SetRowCount(rows + headers);
    if (sheet && sheet->Options().Contains(soHasFrozenPanes))
      FrozenFromSheet();
    else
      StoreFrozenPanes();
    ApplyFixed();
    if (sheet) {
      Integer width = 0, height = 0;
      SheetDefaultSizes(width, height);
      SetDefaultColWidth(width);
      SetDefaultRowHeight(height);
    }
    // Every row and column at the default size first: none keeps a size
    // (or hidden state) of the worksheet shown before.
    for (Integer col = headers; col < ColCount(); ++col)
      if (ColWidths(col) != DefaultColWidth()) SetColWidths(col, DefaultColWidth());
    for (Integer row = headers; row < RowCount(); ++row)
      if (RowHeights(row) != DefaultRowHeight()) SetRowHeights(row, DefaultRowHeight());
    if (headers) SetColWidths(0, std::max(40, static_cast<Integer>(std::lround(CharWidthPx() * 6))));
    UpdateColWidths(headers);
    UpdateRowHeights(headers);
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
  Invalidate();
}

void TsCustomWorksheetGrid::LeastCounts(Integer& ACols, Integer& ARows) const {
  const TsWorksheet* sheet = Worksheet();
  ACols = FInitColCount;
  ARows = FInitRowCount;
  if (sheet && sheet->GetCellCount() > 0) {
    ACols =
        std::max<Integer>(ACols, static_cast<Integer>(std::min<LongWord>(sheet->GetLastColIndex(), MaxSheetCol)) + 1);
    ARows =
        std::max<Integer>(ARows, static_cast<Integer>(std::min<LongWord>(sheet->GetLastRowIndex(), MaxSheetRow)) + 1);
  }
}

// A row (column) came or went at the worksheet's AAt: the grid's rows from
// there on take the sizes (and hidden state) of the rows they now show, the
// new one the worksheet's, the count grows or shrinks by one (not below the
// worksheet's cells and the grid's first count), and the current cell and
// the selection stay on the worksheet's cells they were on.
void TsCustomWorksheetGrid::MoveRowsCols(bool ARows, LongWord AAt, bool AInsert) {
  ++FMoves;
  const Integer at = ARows ? GetGridRow(AAt) : GetGridCol(AAt);
  const Integer count = ARows ? RowCount() : ColCount();
  if (FEditPending) {
    Integer& edit = ARows ? FEditRow : FEditCol;
    if (!AInsert && edit == at)
      FEditPending = false;
    else if (edit >= at)
      edit += AInsert ? 1 : -1;
  }
  if (at >= count) return;  // past the rows the grid shows
  auto size = [&](Integer AIndex) { return ARows ? RowHeights(AIndex) : ColWidths(AIndex); };
  std::vector<Integer> old;
  old.reserve(count - at);
  for (Integer i = at; i < count; ++i) old.push_back(size(i));
  Integer leastCols = 0, leastRows = 0;
  LeastCounts(leastCols, leastRows);
  const Integer most = static_cast<Integer>(ARows ? MaxSheetRow : MaxSheetCol) + 1 + FHeaderCount;
  const Integer least = (ARows ? leastRows : leastCols) + FHeaderCount;
  const Integer next = AInsert ? std::min(count + 1, most) : std::max(count - 1, least);
  auto shift = [&](Integer AIndex) {
    if (AIndex < FHeaderCount) return AIndex;
    if (AInsert) return AIndex >= at ? std::min(AIndex + 1, next - 1) : AIndex;
    return AIndex > at ? AIndex - 1 : std::min(AIndex, next - 1);
  };
  const Integer before = ARows ? Row() : Col(), other = ARows ? Col() : Row();
  TRect range = Selection();
  const bool single = ARows ? range.Top == range.Bottom && range.Top == before
                            : range.Left == range.Right && range.Left == before;
  Integer current = shift(before);
  bool stepped = false;
  if (ARows) {
    range.Top = shift(range.Top);
    range.Bottom = shift(range.Bottom);
  } else {
    range.Left = shift(range.Left);
    range.Right = shift(range.Right);
  }
  const bool following = FFollowing;
  FFollowing = true;  // (the source has moved its current cell already)
  BeginUpdate();
  try {
    if (ARows)
      SetRowCount(next);
    else
      SetColCount(next);
    const Integer defSize = ARows ? DefaultRowHeight() : DefaultColWidth();
    for (Integer i = at; i < next; ++i) {
      const size_t from = static_cast<size_t>(AInsert ? i - 1 - at : i + 1 - at);
      const Integer want = AInsert && i == at ? defSize : from < old.size() ? old[from] : defSize;
      if (size(i) == want) continue;
      if (ARows)
        SetRowHeights(i, want);
      else
        SetColWidths(i, want);
    }
    // The new row (column), and one the grid shows for the first time, as
    // the worksheet has them.
    for (Integer i : {at, count - 1, next - 1}) {
      if (i < at || i >= next) continue;
      if (ARows)
        UpdateRowHeight(i);
      else
        UpdateColWidth(i);
    }
    ApplyFixed();
    // After a delete the current cell and the selection stay off hidden
    // rows (columns): the next one that shows, else the one before.
    if (!AInsert) {
      const Integer shown = ShownNear(ARows, current);
      stepped = shown != current;
      current = shown;
    }
    PlaceCurrent(ARows, current, other);
    if (!AInsert) ShownSelection(ARows, range, single);
  } catch (...) {
    EndUpdate(true);
    FFollowing = following;
    throw;
  }
  EndUpdate(true);
  // The frozen panes moved with the worksheet's (once the grid has its new
  // counts and current cell: the fixed rows and columns scroll it back).
  const Integer frozenCols = FFrozenCols, frozenRows = FFrozenRows;
  FrozenFromSheet();
  if (frozenCols != FFrozenCols || frozenRows != FFrozenRows) ApplyFixed();
  // (the grid fixes its position as the update ends, the range with it)
  SetSelection(range);
  FFollowing = following;
  if (stepped) TellSourceCurrent(ARows ? other : current, ARows ? current : other);
  Invalidate();
}

void TsCustomWorksheetGrid::StoreFrozenPanes() {
  TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  sheet->LeftPaneWidth = FFrozenCols;
  sheet->TopPaneHeight = FFrozenRows;
  const bool writing = FWritingOptions;
  FWritingOptions = true;  // (the grid has the panes already)
  if (FFrozenCols > 0 || FFrozenRows > 0)
    sheet->IncludeOption(soHasFrozenPanes);
  else
    sheet->ExcludeOption(soHasFrozenPanes);
  FWritingOptions = writing;
}

void TsCustomWorksheetGrid::ApplyFixed() {
  // At least one scrolling column (row) stays.
  SetFixedCols(std::min(FHeaderCount + FFrozenCols, std::max(ColCount() - 1, FHeaderCount)));
  SetFixedRows(std::min(FHeaderCount + FFrozenRows, std::max(RowCount() - 1, FHeaderCount)));
}

void TsCustomWorksheetGrid::SetFrozenCols(Integer AValue) {
  FFrozenCols = std::clamp<Integer>(AValue, 0, static_cast<Integer>(MaxSheetCol));
  StoreFrozenPanes();
  ApplyFixed();
}

void TsCustomWorksheetGrid::SetFrozenRows(Integer AValue) {
  FFrozenRows = std::clamp<Integer>(AValue, 0, static_cast<Integer>(MaxSheetRow));
  StoreFrozenPanes();
  ApplyFixed();
}

void TsCustomWorksheetGrid::SetSourceOption(TsWorkbookOption AOption, bool AValue) {
  if (!FSource) return;
  if (AValue)
    FSource->Options.Include(AOption);
  else
    FSource->Options.Exclude(AOption);
}

bool TsCustomWorksheetGrid::AutoCalc() const { return FSource && FSource->Options.Contains(boAutoCalc); }
void TsCustomWorksheetGrid::SetAutoCalc(bool AValue) { SetSourceOption(boAutoCalc, AValue); }
bool TsCustomWorksheetGrid::ReadFormulas() const { return FSource && FSource->Options.Contains(boReadFormulas); }
void TsCustomWorksheetGrid::SetReadFormulas(bool AValue) { SetSourceOption(boReadFormulas, AValue); }

void TsCustomWorksheetGrid::SetShowHeaders(bool AValue) {
  if (FShowHeaders == AValue) return;
  FShowHeaders = AValue;
  Reload();
}

void TsCustomWorksheetGrid::SetShowGridLines(bool AValue) {
  FShowGridLines = AValue;
  ApplyGridLines();
}

bool TsCustomWorksheetGrid::SheetShows(TsSheetOption AOption) const {
  const TsWorksheet* sheet = Worksheet();
  return !sheet || sheet->Options().Contains(AOption);
}

void TsCustomWorksheetGrid::ApplyGridLines() {
  const bool shown = FShowGridLines && SheetShows(soShowGridLines);
  TxGridOptions options = Options();
  if (shown) {
    options.Include(xgoVertLine);
    options.Include(xgoHorzLine);
  } else {
    options.Exclude(xgoVertLine);
    options.Exclude(xgoHorzLine);
  }
  SetOptions(options);
}

void TsCustomWorksheetGrid::SetZoomFactor(Double AValue) {
  if (!(AValue > 0.05) || AValue > 20 || AValue == FZoomFactor) return;
  FZoomFactor = AValue;
  if (TsWorksheet* sheet = Worksheet()) sheet->ZoomFactor = AValue;
  Reload();
}

void TsCustomWorksheetGrid::UpdateColWidth(Integer ACol) {
  if (ACol < FHeaderCount || ACol >= ColCount()) return;
  const TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  const LongWord c = GetWorksheetCol(ACol);
  // A hidden column takes no room, as in the other spreadsheet programs.
  if (sheet->HiddenCols().count(c)) return SetColWidths(ACol, 0);
  const auto& widths = sheet->ColWidths();
  const auto it = widths.find(c);
  if (it == widths.end()) {
    // A column shown again without a width of its own has the default.
    if (ColWidths(ACol) == 0) SetColWidths(ACol, DefaultColWidth());
    return;
  }
  SetColWidths(ACol, std::max(0, static_cast<Integer>(std::lround(it->second * CharWidthPx()))));
}

void TsCustomWorksheetGrid::UpdateRowHeight(Integer ARow, bool AEnforceCalcRowHeight) {
  if (ARow < FHeaderCount || ARow >= RowCount()) return;
  const TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  const LongWord r = GetWorksheetRow(ARow);
  if (sheet->HiddenRows().count(r)) return SetRowHeights(ARow, 0);
  const auto& heights = sheet->RowHeights();
  const auto it = heights.find(r);
  Single lines = 0;
  if (it != heights.end() && !AEnforceCalcRowHeight)
    lines = it->second;
  else if (AEnforceCalcRowHeight)
    lines = sheet->CalcAutoRowHeight(r);
  else {
    if (RowHeights(ARow) == 0) SetRowHeights(ARow, DefaultRowHeight());
    return;
  }
  SetRowHeights(ARow, std::max(0, static_cast<Integer>(std::lround(lines * LineHeightPx())) + 4));
}

// A row (column) sized, hidden, shown or left without a size of its own
// in the worksheet: one without a size of its own has the default.
void TsCustomWorksheetGrid::SizeFromSheet(bool ARows, Integer AIndex) {
  const TsWorksheet* sheet = Worksheet();
  if (!sheet || AIndex < FHeaderCount || AIndex >= (ARows ? RowCount() : ColCount())) return;
  const LongWord i = ARows ? GetWorksheetRow(AIndex) : GetWorksheetCol(AIndex);
  const bool own = ARows ? sheet->HiddenRows().count(i) || sheet->RowHeights().count(i)
                         : sheet->HiddenCols().count(i) || sheet->ColWidths().count(i);
  if (ARows) {
    if (own)
      UpdateRowHeight(AIndex);
    else
      SetRowHeights(AIndex, DefaultRowHeight());
  } else if (own) {
    UpdateColWidth(AIndex);
  } else {
    SetColWidths(AIndex, DefaultColWidth());
  }
}

bool TsCustomWorksheetGrid::SelectCell(Integer aCol, Integer aRow) {
  const TsWorksheet* sheet = Worksheet();
  if (sheet && aCol >= FHeaderCount && aRow >= FHeaderCount &&
      (sheet->HiddenCols().count(GetWorksheetCol(aCol)) || sheet->HiddenRows().count(GetWorksheetRow(aRow))))
    return false;
  return TCustomDrawGrid::SelectCell(aCol, aRow);
}

void TsCustomWorksheetGrid::UpdateColWidths(Integer AStartIndex) {
  const TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  std::set<LongWord> cols(sheet->HiddenCols());
  for (const auto& [c, width] : sheet->ColWidths()) cols.insert(c);
  for (const LongWord c : cols) {
    const Integer col = GetGridCol(c);
    if (col >= std::max(AStartIndex, FHeaderCount) && col < ColCount()) UpdateColWidth(col);
  }
}

void TsCustomWorksheetGrid::UpdateRowHeights(Integer AStartRow, bool AEnforceCalcRowHeight) {
  const TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  const Integer first = std::max(AStartRow, FHeaderCount);
  if (AEnforceCalcRowHeight) {
    for (Integer row = first; row < RowCount(); ++row) UpdateRowHeight(row, true);
    return;
  }
  std::set<LongWord> rows(sheet->HiddenRows());
  for (const auto& [r, height] : sheet->RowHeights()) rows.insert(r);
  for (const LongWord r : rows) {
    const Integer row = GetGridRow(r);
    if (row >= first && row < RowCount()) UpdateRowHeight(row, false);
  }
}

namespace {

// Marks the grid as writing a size into its worksheet for its lifetime, so
// the worksheet's notice of that size is not taken back into the grid.
class TSheetSizing {
 public:
  explicit TSheetSizing(bool& AFlag) : FFlag(AFlag) { FFlag = true; }
  ~TSheetSizing() { FFlag = false; }
  TSheetSizing(const TSheetSizing&) = delete;
  TSheetSizing& operator=(const TSheetSizing&) = delete;

 private:
  bool& FFlag;
};

}  // namespace

// A column (row) sized in the grid: the worksheet takes the size; one
// sized to 0 is hidden there (keeping its width), one given room is shown.
void TsCustomWorksheetGrid::SetSheetColWidth(Integer ACol, Integer AWidth) {
  SetColWidths(ACol, AWidth);
  if (ACol < FHeaderCount) return;
  TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  const LongWord c = GetWorksheetCol(ACol);
  const TSheetSizing sizing(FSizingSheet);
  if (ColWidths(ACol) == 0) {
    sheet->HideCol(c);
  } else {
    sheet->WriteColWidth(c, static_cast<Single>(ColWidths(ACol) / CharWidthPx()));
    sheet->ShowCol(c);
  }
}

void TsCustomWorksheetGrid::SetSheetRowHeight(Integer ARow, Integer AHeight) {
  SetRowHeights(ARow, AHeight);
  if (ARow < FHeaderCount) return;
  TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  const LongWord r = GetWorksheetRow(ARow);
  const TSheetSizing sizing(FSizingSheet);
  if (RowHeights(ARow) == 0) {
    sheet->HideRow(r);
  } else {
    sheet->WriteRowHeight(r, static_cast<Single>(std::max(0, RowHeights(ARow) - 4) / LineHeightPx()));
    sheet->ShowRow(r);
  }
}

void TsCustomWorksheetGrid::HeaderSized(bool IsColumn, Integer Index) {
  if (IsColumn)
    SetSheetColWidth(Index, ColWidths(Index));
  else
    SetSheetRowHeight(Index, RowHeights(Index));
  TCustomDrawGrid::HeaderSized(IsColumn, Index);
}

void TsCustomWorksheetGrid::AutoColWidth(Integer ACol) {
  if (ACol < 0 || ACol >= ColCount()) return;
  TCanvas* canvas = Canvas();
  Integer widest = 0;
  for (Integer row = 0; row < RowCount(); ++row) {
    const AnsiString text = GetCells(ACol, row);
    if (text.empty()) continue;
    if (row >= FHeaderCount) {
      if (const TCell* cell = FindCellAt(ACol, row)) {
        if (const TsWorkbook* book = Workbook())
          if (const TsFont* font = book->GetFont(cell->Format.FontIndex)) Convert_sFont_to_Font(font, canvas->Font());
      }
    } else {
      canvas->Font()->Assign(Font());
    }
    widest = std::max(widest, canvas->TextWidth(text));
  }
  canvas->Font()->Assign(Font());
  if (widest > 0) SetSheetColWidth(ACol, widest + 8);
}

void TsCustomWorksheetGrid::AutoRowHeight(Integer ARow) {
  if (ARow < FHeaderCount || ARow >= RowCount() || !Worksheet()) return;
  UpdateRowHeight(ARow, true);
}

// --- Coordinates -----------------------------------------------------------------------------------

LongWord TsCustomWorksheetGrid::GetWorksheetCol(Integer AGridCol) const {
  if (FHeaderCount > 0 && AGridCol == 0) return kNoSheetIndex;
  return static_cast<LongWord>(AGridCol - FHeaderCount);
}

LongWord TsCustomWorksheetGrid::GetWorksheetRow(Integer AGridRow) const {
  if (FHeaderCount > 0 && AGridRow == 0) return kNoSheetIndex;
  return static_cast<LongWord>(AGridRow - FHeaderCount);
}

void TsCustomWorksheetGrid::SheetCell(Integer ACol, Integer ARow, LongWord& ASheetRow, LongWord& ASheetCol) const {
  ASheetRow = GetWorksheetRow(ARow);
  ASheetCol = GetWorksheetCol(ACol);
}

template <class TWrite>
void TsCustomWorksheetGrid::WriteAt(Integer ACol, Integer ARow, const TWrite& AWrite) {
  LongWord r = 0, c = 0;
  SheetCell(ACol, ARow, r, c);
  AWrite(*EnsureWorksheet(), r, c);
  Changed(ACol, ARow);
}

const TCell* TsCustomWorksheetGrid::FindCellAt(Integer ACol, Integer ARow) const {
  const TsWorksheet* sheet = Worksheet();
  if (!sheet || ACol < FHeaderCount || ARow < FHeaderCount) return nullptr;
  if (sheet->Workbook()) sheet->Workbook()->CalcIfChanged();
  return sheet->FindCell(GetWorksheetRow(ARow), GetWorksheetCol(ACol));
}

TsWorksheet* TsCustomWorksheetGrid::EnsureWorksheet() {
  if (!Workbook()) {
    FSource->CreateNewWorkbook();
  } else if (!Worksheet()) {
    TsWorksheet* sheet = Workbook()->GetFirstWorksheet();
    if (!sheet) sheet = Workbook()->AddWorksheet("Sheet1");
    FSource->SelectWorksheet(sheet);
  }
  return Worksheet();
}

void TsCustomWorksheetGrid::Changed(Integer ACol, Integer ARow) {
  InvalidateCell(ACol, ARow);
  if (ACol >= FHeaderCount && ARow >= FHeaderCount)
    FSource->CellChanged(GetWorksheetRow(ARow), GetWorksheetCol(ACol));
}

// --- Workbooks -------------------------------------------------------------------------------------

void TsCustomWorksheetGrid::LoadFromSpreadsheetFile(const AnsiString& AFileName, TsSpreadFormatID AFormatID,
                                                    Integer AWorksheetIndex) {
  // The grid keeps its expansion modes and its cell-type detection.
  const TsAutoExpandModes expand = AutoExpand;
  const bool detect = AutoDetectCellType();
  FSource->LoadFromSpreadsheetFile(AFileName, AFormatID, AWorksheetIndex);
  AutoExpand = expand;
  SetAutoDetectCellType(detect);
}

void TsCustomWorksheetGrid::LoadFromWorkbook(TsWorkbook* AWorkbook, Integer AWorksheetIndex) {
  FSource->LoadFromWorkbook(AWorkbook, AWorksheetIndex);
}

void TsCustomWorksheetGrid::NewWorkbook(Integer AColCount, Integer ARowCount) {
  FInitColCount = std::clamp<Integer>(AColCount, 1, static_cast<Integer>(MaxSheetCol) + 1);
  FInitRowCount = std::clamp<Integer>(ARowCount, 1, static_cast<Integer>(MaxSheetRow) + 1);
  FSource->CreateNewWorkbook();
}

void TsCustomWorksheetGrid::SaveToSpreadsheetFile(const AnsiString& AFileName, bool AOverwriteExisting) {
  if (FSource) FSource->SaveToSpreadsheetFile(AFileName, AOverwriteExisting);
}

void TsCustomWorksheetGrid::SelectSheetByIndex(Integer AIndex) {
  if (!Workbook()) return;
  FSource->SelectWorksheet(AIndex < 0 ? nullptr : Workbook()->GetWorksheetByIndex(AIndex));
}

void TsCustomWorksheetGrid::GetSheets(TStrings* ASheets) const {
  if (!ASheets) return;
  ASheets->Clear();
  if (const TsWorkbook* book = Workbook())
    for (const TsWorksheet* sheet = book->GetFirstWorksheet(); sheet; sheet = book->GetNextWorksheet(sheet))
      ASheets->Add(sheet->Name());
}

// --- Rows, columns, merges ---------------------------------------------------------------------------

void TsCustomWorksheetGrid::InsertCol(Integer AGridCol) {
  if (AGridCol < FHeaderCount) return;
  TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  const Integer moves = FMoves;
  sheet->InsertCol(GetWorksheetCol(AGridCol));
  if (FMoves == moves) Reload();  // (a source that does not tell the grid)
}

void TsCustomWorksheetGrid::InsertRow(Integer AGridRow) {
  if (AGridRow < FHeaderCount) return;
  TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  const Integer moves = FMoves;
  sheet->InsertRow(GetWorksheetRow(AGridRow));
  if (FMoves == moves) Reload();  // (a source that does not tell the grid)
}

void TsCustomWorksheetGrid::DeleteCol(Integer AGridCol) {
  if (AGridCol < FHeaderCount) return;
  TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  const Integer moves = FMoves;
  sheet->DeleteCol(GetWorksheetCol(AGridCol));
  if (FMoves == moves) Reload();  // (a source that does not tell the grid)
}

void TsCustomWorksheetGrid::DeleteRow(Integer AGridRow) {
  if (AGridRow < FHeaderCount) return;
  TsWorksheet* sheet = Worksheet();
  if (!sheet) return;
  const Integer moves = FMoves;
  sheet->DeleteRow(GetWorksheetRow(AGridRow));
  if (FMoves == moves) Reload();  // (a source that does not tell the grid)
}

void TsCustomWorksheetGrid::MergeCells(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom) {
  TsWorksheet* sheet = EnsureWorksheet();
  sheet->MergeCells(GetWorksheetRow(ATop), GetWorksheetCol(ALeft), GetWorksheetRow(ABottom), GetWorksheetCol(ARight));
  Invalidate();
}

void TsCustomWorksheetGrid::UnmergeCells(Integer ACol, Integer ARow) {
  if (TsWorksheet* sheet = Worksheet()) sheet->UnmergeCells(GetWorksheetRow(ARow), GetWorksheetCol(ACol));
  Invalidate();
}

// --- Fonts -----------------------------------------------------------------------------------------

void TsCustomWorksheetGrid::Convert_sFont_to_Font(const TsFont* sFont, TFont* AFont) {
  if (!sFont || !AFont) return;
  AFont->SetName(sFont->FontName);
  AFont->SetSize(static_cast<Integer>(std::lround(sFont->Size)));
  AFont->SetStyle(ToFontStyles(sFont->Style));
  AFont->SetColor(ScreenColor(sFont->Color, clBlack));
}

void TsCustomWorksheetGrid::Convert_Font_to_sFont(const TFont* AFont, TsFont* sFont) {
  if (!sFont || !AFont) return;
  sFont->FontName = AFont->Name();
  sFont->Size = static_cast<Single>(AFont->Size() > 0 ? AFont->Size() : 10);
  sFont->Style = ToSheetFontStyles(AFont->Style());
  sFont->Color = static_cast<TsColor>(ColorToRGB(AFont->Color())) & 0xFFFFFF;
}

// --- Cell values and formats -------------------------------------------------------------------------

AnsiString TsCustomWorksheetGrid::GetCells(Integer aCol, Integer aRow) const {
  if (FHeaderCount > 0 && aRow == 0) return aCol == 0 ? "" : GetColString(aCol - FHeaderCount);
  if (FHeaderCount > 0 && aCol == 0) return IntToStr(aRow - FHeaderCount + 1);
  const TsWorksheet* sheet = Worksheet();
  if (!sheet || aCol < FHeaderCount || aRow < FHeaderCount) return "";
  const TCell* cell = FindCellAt(aCol, aRow);
  return cell ? TsWorksheet::ReadAsUTF8Text(*cell, Workbook()) : AnsiString();
}

Variant TsCustomWorksheetGrid::Cells(Integer ACol, Integer ARow) const {
  const TCell* cell = FindCellAt(ACol, ARow);
  if (!cell) return Variant();
  switch (cell->ContentType) {
    case cctNumber:
      return cell->NumberValue;
    case cctDateTime:
      return VarFromDateTime(cell->DateTimeValue);
    case cctUTF8String:
      return cell->UTF8StringValue.Str();
    case cctBool:
      return cell->BoolValue;
    case cctError:
      return ErrorValueText(cell->ErrorValue);
    case cctFormula:
      return "=" + cell->FormulaValue;
    default:
      return Variant();
  }
}

void TsCustomWorksheetGrid::SetCells(Integer ACol, Integer ARow, const Variant& AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) {
    if (AValue.IsEmpty() || AValue.IsNull())
      S.EraseCell(r, c, true);
    else if (VarType(AValue) == varDate)
      S.WriteDateTime(r, c, AValue.AsDouble());
    else if (VarType(AValue) == varBoolean)
      S.WriteBoolValue(r, c, AValue.AsDouble() != 0);
    else if (VarIsNumeric(AValue))
      S.WriteNumber(r, c, AValue.AsDouble());
    else if (DetectsCellType() || VarToStr(AValue).rfind('=', 0) == 0)
      S.WriteCellValueAsString(r, c, VarToStr(AValue));
    else
      S.WriteUTF8Text(r, c, VarToStr(AValue));
  });
}

void TsCustomWorksheetGrid::SetAutoDetectCellType(bool AValue) {
  FAutoDetectCellType = AValue;
  if (TsWorksheet* sheet = Worksheet()) {
    const bool writing = FWritingOptions;
    FWritingOptions = true;  // (nothing to show again)
    if (AValue)
      sheet->IncludeOption(soAutoDetectCellType);
    else
      sheet->ExcludeOption(soAutoDetectCellType);
    FWritingOptions = writing;
  }
}

bool TsCustomWorksheetGrid::DetectsCellType() const {
  const TsWorksheet* sheet = Worksheet();
  return sheet ? sheet->Options().Contains(soAutoDetectCellType) : FAutoDetectCellType;
}

TsColor TsCustomWorksheetGrid::BackgroundColor(Integer ACol, Integer ARow) const {
  const TCell* cell = FindCellAt(ACol, ARow);
  return cell ? Worksheet()->ReadBackgroundColor(*cell) : scTransparent;
}

void TsCustomWorksheetGrid::SetBackgroundColor(Integer ACol, Integer ARow, TsColor AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) { S.WriteBackgroundColor(r, c, AValue); });
}

TsCellBorders TsCustomWorksheetGrid::CellBorder(Integer ACol, Integer ARow) const {
  const TCell* cell = FindCellAt(ACol, ARow);
  return cell ? cell->Format.Border : TsCellBorders();
}

void TsCustomWorksheetGrid::SetCellBorder(Integer ACol, Integer ARow, TsCellBorders AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) { S.WriteBorders(r, c, AValue); });
}

TsCellBorderStyle TsCustomWorksheetGrid::CellBorderStyle(Integer ACol, Integer ARow, TsCellBorder ABorder) const {
  const TCell* cell = FindCellAt(ACol, ARow);
  return cell ? cell->Format.BorderStyles[ABorder] : TsCellBorderStyle();
}

void TsCustomWorksheetGrid::SetCellBorderStyle(Integer ACol, Integer ARow, TsCellBorder ABorder,
                                               const TsCellBorderStyle& AValue) {
  // The style alone: the cell's set of borders stays as it is.
  const TsCellBorders borders = CellBorder(ACol, ARow);
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) {
    S.WriteBorderStyle(r, c, ABorder, AValue.LineStyle, AValue.Color);
    S.WriteBorders(r, c, borders);
  });
}

AnsiString TsCustomWorksheetGrid::CellComment(Integer ACol, Integer ARow) const {
  const TsWorksheet* sheet = Worksheet();
  if (!sheet || ACol < FHeaderCount || ARow < FHeaderCount) return "";
  return sheet->ReadComment(GetWorksheetRow(ARow), GetWorksheetCol(ACol));
}

void TsCustomWorksheetGrid::SetCellComment(Integer ACol, Integer ARow, const AnsiString& AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) { S.WriteComment(r, c, AValue); });
}

TFont* TsCustomWorksheetGrid::CellFont(Integer ACol, Integer ARow) const {
  const TsWorkbook* book = Workbook();
  const TCell* cell = FindCellAt(ACol, ARow);
  const TsFont* font = book ? (cell ? Worksheet()->ReadCellFont(*cell) : book->GetDefaultFont()) : nullptr;
  if (font)
    Convert_sFont_to_Font(font, FCellFont);
  else
    FCellFont->Assign(Font());
  return FCellFont;
}

void TsCustomWorksheetGrid::SetCellFont(Integer ACol, Integer ARow, const TFont* AValue) {
  if (!AValue) return;
  TsFont font;
  Convert_Font_to_sFont(AValue, &font);
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) {
    S.WriteFont(r, c, font.FontName, font.Size, font.Style, font.Color);
  });
}

namespace {
// The font of a cell of the grid's worksheet (the default font for none).
const TsFont* FontAt(const TsWorksheet* ASheet, const TCell* ACell) {
  if (!ASheet || !ASheet->Workbook()) return nullptr;
  return ACell ? ASheet->ReadCellFont(*ACell) : ASheet->Workbook()->GetDefaultFont();
}
}  // namespace

TsColor TsCustomWorksheetGrid::CellFontColor(Integer ACol, Integer ARow) const {
  const TsFont* font = FontAt(Worksheet(), FindCellAt(ACol, ARow));
  return font ? font->Color : scBlack;
}

void TsCustomWorksheetGrid::SetCellFontColor(Integer ACol, Integer ARow, TsColor AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) { S.WriteFontColor(r, c, AValue); });
}

AnsiString TsCustomWorksheetGrid::CellFontName(Integer ACol, Integer ARow) const {
  const TsFont* font = FontAt(Worksheet(), FindCellAt(ACol, ARow));
  return font ? font->FontName : AnsiString();
}

void TsCustomWorksheetGrid::SetCellFontName(Integer ACol, Integer ARow, const AnsiString& AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) { S.WriteFontName(r, c, AValue); });
}

TsFontStyles TsCustomWorksheetGrid::CellFontStyle(Integer ACol, Integer ARow) const {
  const TsFont* font = FontAt(Worksheet(), FindCellAt(ACol, ARow));
  return font ? font->Style : TsFontStyles();
}

void TsCustomWorksheetGrid::SetCellFontStyle(Integer ACol, Integer ARow, TsFontStyles AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) { S.WriteFontStyle(r, c, AValue); });
}

Single TsCustomWorksheetGrid::CellFontSize(Integer ACol, Integer ARow) const {
  const TsFont* font = FontAt(Worksheet(), FindCellAt(ACol, ARow));
  return font ? font->Size : 0;
}

void TsCustomWorksheetGrid::SetCellFontSize(Integer ACol, Integer ARow, Single AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) { S.WriteFontSize(r, c, AValue); });
}

TsHorAlignment TsCustomWorksheetGrid::HorAlignment(Integer ACol, Integer ARow) const {
  const TCell* cell = FindCellAt(ACol, ARow);
  return cell ? cell->Format.HorAlignment : haDefault;
}

void TsCustomWorksheetGrid::SetHorAlignment(Integer ACol, Integer ARow, TsHorAlignment AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) { S.WriteHorAlignment(r, c, AValue); });
}

TsVertAlignment TsCustomWorksheetGrid::VertAlignment(Integer ACol, Integer ARow) const {
  const TCell* cell = FindCellAt(ACol, ARow);
  return cell ? cell->Format.VertAlignment : vaDefault;
}

void TsCustomWorksheetGrid::SetVertAlignment(Integer ACol, Integer ARow, TsVertAlignment AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) { S.WriteVertAlignment(r, c, AValue); });
}

TsTextRotation TsCustomWorksheetGrid::TextRotation(Integer ACol, Integer ARow) const {
  const TCell* cell = FindCellAt(ACol, ARow);
  return cell ? cell->Format.TextRotation : trHorizontal;
}

void TsCustomWorksheetGrid::SetTextRotation(Integer ACol, Integer ARow, TsTextRotation AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) { S.WriteTextRotation(r, c, AValue); });
}

bool TsCustomWorksheetGrid::Wordwrap(Integer ACol, Integer ARow) const {
  const TCell* cell = FindCellAt(ACol, ARow);
  return cell && cell->Format.UsedFormattingFields.Contains(uffWordWrap);
}

void TsCustomWorksheetGrid::SetWordwrap(Integer ACol, Integer ARow, bool AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) { S.WriteWordwrap(r, c, AValue); });
}

AnsiString TsCustomWorksheetGrid::NumberFormat(Integer ACol, Integer ARow) const {
  const TCell* cell = FindCellAt(ACol, ARow);
  return cell ? cell->Format.NumberFormatStr.Str() : AnsiString();
}

void TsCustomWorksheetGrid::SetNumberFormat(Integer ACol, Integer ARow, const AnsiString& AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) { S.WriteNumberFormat(r, c, AValue.empty() ? nfGeneral : nfCustom, AValue); });
}

AnsiString TsCustomWorksheetGrid::Hyperlink(Integer ACol, Integer ARow) const {
  const TsWorksheet* sheet = Worksheet();
  if (!sheet || ACol < FHeaderCount || ARow < FHeaderCount) return "";
  return sheet->ReadHyperlink(GetWorksheetRow(ARow), GetWorksheetCol(ACol)).Target;
}

void TsCustomWorksheetGrid::SetHyperlink(Integer ACol, Integer ARow, const AnsiString& AValue) {
  WriteAt(ACol, ARow, [&](TsWorksheet& S, LongWord r, LongWord c) {
    if (AValue.empty())
      S.RemoveHyperlink(r, c);
    else
      S.WriteHyperlink(r, c, AValue);
  });
}

// --- Editing ---------------------------------------------------------------------------------------

AnsiString TsCustomWorksheetGrid::GetEditText(Integer aCol, Integer aRow) {
  AnsiString text;
  if (const TCell* cell = FindCellAt(aCol, aRow))
    text = cell->HasFormula() ? "=" + cell->FormulaValue : TsWorksheet::ReadAsUTF8Text(*cell, Workbook());
  FEditStart = text;
  FEditText = text;
  FEditCol = aCol;
  FEditRow = aRow;
  FEditPending = false;
  return text;
}

void TsCustomWorksheetGrid::SetEditText(Integer aCol, Integer aRow, const AnsiString& Value) {
  if (aCol < FHeaderCount || aRow < FHeaderCount) return;
  if (aCol != FEditCol || aRow != FEditRow) {
    FEditCol = aCol;
    FEditRow = aRow;
    FEditStart = GetCells(aCol, aRow);
  }
  FEditText = Value;
  FEditPending = Value != FEditStart;
  TCustomDrawGrid::SetEditText(aCol, aRow, Value);
}

void TsCustomWorksheetGrid::DoEditingDone() {
  if (FEditPending) {
    FEditPending = false;
    TsWorksheet* sheet = EnsureWorksheet();
    const LongWord r = GetWorksheetRow(FEditRow), c = GetWorksheetCol(FEditCol);
    try {
      if (FEditText.empty())
        sheet->EraseCell(r, c, true);
      else if (DetectsCellType() || FEditText[0] == '=')
        sheet->WriteCellValueAsString(r, c, FEditText);
      else
        sheet->WriteUTF8Text(r, c, FEditText);
      FEditStart = FEditText;
      Changed(FEditCol, FEditRow);
    } catch (const RaisedException&) {
      // A formula the worksheet refuses: the user is told, the cell keeps
      // what it held.
      if (Application) Application->HandleException(this);
    }
  }
  TCustomDrawGrid::DoEditingDone();
}

void TsCustomWorksheetGrid::MoveSelection() {
  TCustomDrawGrid::MoveSelection();
  if (FFollowing || Col() < FHeaderCount || Row() < FHeaderCount) return;
  FFollowing = true;
  try {
    FSource->SelectCell(GetWorksheetRow(Row()), GetWorksheetCol(Col()));
  } catch (...) {
    FFollowing = false;
    throw;
  }
  FFollowing = false;
}

// --- Drawing ---------------------------------------------------------------------------------------

void TsCustomWorksheetGrid::PrepareCanvas(Integer aCol, Integer aRow, TxGridDrawState aState) {
  // Frozen cells are fixed to the grid but drawn as the cells they are.
  if (aCol >= FHeaderCount && aRow >= FHeaderCount) aState.Exclude(xgdFixed);
  TCustomDrawGrid::PrepareCanvas(aCol, aRow, aState);
  TTextStyle& style = CanvasTextStyle();
  if (aCol < FHeaderCount || aRow < FHeaderCount) {
    style.Alignment = taCenter;
    style.Layout = tlCenter;
    return;
  }
  TCanvas* canvas = GridCanvas();
  const TCell* cell = FindCellAt(aCol, aRow);
  style.Layout = tlBottom;
  style.Alignment = taLeftJustify;
  if (!cell) return;
  const TsCellFormat& f = cell->Format;
  bool selected = false;
  GetSelectedState(aState, selected);
  if (!selected && f.UsedFormattingFields.Contains(uffBackground) && f.Background.Style != fsNoFill)
    canvas->Brush()->SetColor(ScreenColor(f.Background.FgColor, canvas->Brush()->Color()));
  if (const TsFont* font = Worksheet()->ReadCellFont(*cell)) {
    const TColor keep = canvas->Font()->Color();
    Convert_sFont_to_Font(font, canvas->Font());
    canvas->Font()->SetSize(std::max(1, static_cast<Integer>(std::lround(font->Size * FZoomFactor))));
    if (selected) canvas->Font()->SetColor(keep);
  }
  switch (f.HorAlignment) {
    case haLeft: style.Alignment = taLeftJustify; break;
    case haCenter: style.Alignment = taCenter; break;
    case haRight: style.Alignment = taRightJustify; break;
    default:
      if (cell->ContentType == cctNumber || cell->ContentType == cctDateTime)
        style.Alignment = taRightJustify;
      else if (cell->ContentType == cctBool || cell->ContentType == cctError)
        style.Alignment = taCenter;
      break;
  }
  switch (f.VertAlignment) {
    case vaTop: style.Layout = tlTop; break;
    case vaCenter: style.Layout = tlCenter; break;
    default: style.Layout = tlBottom; break;
  }
  if (f.UsedFormattingFields.Contains(uffWordWrap)) {
    style.SingleLine = false;
    style.Wordbreak = true;
  }
}

void TsCustomWorksheetGrid::DefaultDrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) {
  TCanvas* canvas = GridCanvas();
  if (aCol >= FHeaderCount && aRow >= FHeaderCount) aState.Exclude(xgdFixed);
  // A cell of a merged range is a part of one cell: the first cell's format
  // fills it, no grid lines run inside the range, and the first cell's text
  // lies across the whole range (each part draws what falls in it).
  const TsWorksheet* sheet = Worksheet();
  LongWord r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  Integer firstCol = aCol, firstRow = aRow;
  TRect whole = aRect;
  bool merged = false;
  if (aCol >= FHeaderCount && aRow >= FHeaderCount && sheet) {
    const LongWord r = GetWorksheetRow(aRow), c = GetWorksheetCol(aCol);
    merged = sheet->FindMergedRange(r, c, r1, c1, r2, c2);
    if (merged) {
      firstCol = GetGridCol(c1), firstRow = GetGridRow(r1);
      const Integer lastCol = std::min(GetGridCol(c2), ColCount() - 1), lastRow = std::min(GetGridRow(r2), RowCount() - 1);
      for (Integer i = firstCol; i < aCol; ++i) whole.Left -= ColWidths(i);
      for (Integer i = aCol + 1; i <= lastCol; ++i) whole.Right += ColWidths(i);
      for (Integer i = firstRow; i < aRow; ++i) whole.Top -= RowHeights(i);
      for (Integer i = aRow + 1; i <= lastRow; ++i) whole.Bottom += RowHeights(i);
      if (firstCol != aCol || firstRow != aRow) PrepareCanvas(firstCol, firstRow, aState);
    }
  }
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(aRect);
  DrawCellGrid(aCol, aRow, aRect, aState);
  Integer source = -1;
  TRect across;
  if (!merged && TextOverflow && OverflowOf(aCol, aRow, aRect, aState, source, across)) {
    DrawTextAcross(across, aRect, GetCells(source, aRow));
    if (source != aCol) PrepareCanvas(aCol, aRow, aState);
  } else if (!merged) {
    DrawCellText(aCol, aRow, aRect, aState, GetCells(aCol, aRow));
  } else {
    const bool right = aRect.Right < whole.Right, below = aRect.Bottom < whole.Bottom;
    if (right) canvas->FillRect(TRect{aRect.Right - 1, aRect.Top, aRect.Right, aRect.Bottom - (below ? 0 : 1)});
    if (below) canvas->FillRect(TRect{aRect.Left, aRect.Bottom - 1, aRect.Right - (right ? 0 : 1), aRect.Bottom});
    DrawTextAcross(whole, aRect, GetCells(firstCol, firstRow));
  }
  if (const TCell* cell = FindCellAt(aCol, aRow))
    if (!cell->Format.Border.Empty()) DrawBorders(aCol, aRow, aRect, *cell);
}

bool TsCustomWorksheetGrid::CellIsBlank(Integer ACol, Integer ARow) const {
  if (ACol < FHeaderCount || ACol >= ColCount()) return false;
  const TCell* cell = FindCellAt(ACol, ARow);
  if (!cell) return !Worksheet()->IsMerged(GetWorksheetRow(ARow), GetWorksheetCol(ACol));
  return cell->ContentType == cctEmpty && !cell->HasFormula() &&
         !Worksheet()->IsMerged(GetWorksheetRow(ARow), GetWorksheetCol(ACol));
}

bool TsCustomWorksheetGrid::OverflowOf(Integer ACol, Integer ARow, const TRect& ARect, TxGridDrawState AState,
                                       Integer& ASourceCol, TRect& AWhole) {
  const TsWorksheet* sheet = Worksheet();
  if (!sheet || ACol < FHeaderCount || ARow < FHeaderCount) return false;
  // How far a text spreads is bounded: a source is looked for this many
  // columns away at most.
  constexpr Integer kReach = 64;
  auto spans = [&](Integer ASource, Integer& AFirst, Integer& ALast) {
    const TCell* cell = FindCellAt(ASource, ARow);
    if (!cell || cell->ContentType != cctUTF8String || cell->Format.UsedFormattingFields.Contains(uffWordWrap) ||
        sheet->IsMerged(cell->Row, cell->Col))
      return false;
    PrepareCanvas(ASource, ARow, AState);
    const TTextStyle& style = CanvasTextStyle();
    AnsiString text = GetCells(ASource, ARow);
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    const Integer need = GridCanvas()->TextExtent(text).cx + 7;
    Integer width = ColWidths(ASource);
    AFirst = ALast = ASource;
    const bool right = style.Alignment != taLeftJustify, left = style.Alignment != taRightJustify;
    for (bool grew = true; width < need && grew;) {
      grew = false;
      if (left && ALast - ASource < kReach && CellIsBlank(ALast + 1, ARow)) {
        width += ColWidths(++ALast);
        grew = true;
      }
      if (width < need && right && ASource - AFirst < kReach && AFirst - 1 >= FixedCols() && CellIsBlank(AFirst - 1, ARow)) {
        width += ColWidths(--AFirst);
        grew = true;
      }
    }
    return AFirst != ALast;
  };
  Integer first = 0, last = 0;
  bool found = false;
  if (!CellIsBlank(ACol, ARow)) {
    found = spans(ACol, first, last);
    ASourceCol = ACol;
  } else {
    // The nearest text to the left, then to the right, that reaches here.
    Integer c = ACol - 1;
    while (c >= FHeaderCount && ACol - c <= kReach && CellIsBlank(c, ARow)) --c;
    if (c >= FHeaderCount && ACol - c <= kReach && spans(c, first, last) && last >= ACol) {
      found = true;
      ASourceCol = c;
    } else {
      c = ACol + 1;
      while (c < ColCount() && c - ACol <= kReach && CellIsBlank(c, ARow)) ++c;
      if (c < ColCount() && c - ACol <= kReach && spans(c, first, last) && first <= ACol) {
        found = true;
        ASourceCol = c;
      }
    }
  }
  if (!found || ACol < first || ACol > last) {
    PrepareCanvas(ACol, ARow, AState);  // (the canvas may hold another cell's font)
    return false;
  }
  AWhole = ARect;
  for (Integer i = first; i < ACol; ++i) AWhole.Left -= ColWidths(i);
  for (Integer i = ACol + 1; i <= last; ++i) AWhole.Right += ColWidths(i);
  return true;
}

// The text laid out in AWhole as a cell's text is in its cell, drawn where
// it falls inside APart.
void TsCustomWorksheetGrid::DrawTextAcross(const TRect& AWhole, const TRect& APart, const AnsiString& AText) {
  TCanvas* canvas = GridCanvas();
  const TTextStyle& style = CanvasTextStyle();
  AnsiString text = AText;
  if (style.SingleLine) std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  const TSize extent = canvas->TextExtent(text);
  Integer x = AWhole.Left + 3, y = AWhole.Top + (AWhole.Bottom - AWhole.Top - extent.cy) / 2;
  if (style.Alignment == taRightJustify)
    x = AWhole.Right - 4 - extent.cx;
  else if (style.Alignment == taCenter)
    x = AWhole.Left + (AWhole.Right - 3 - AWhole.Left - extent.cx) / 2;
  if (style.Layout == tlTop)
    y = AWhole.Top + 3;
  else if (style.Layout == tlBottom)
    y = AWhole.Bottom - 3 - extent.cy;
  const TRect clip{std::max(APart.Left, AWhole.Left + 1), std::max(APart.Top, AWhole.Top + 1),
                   std::min(APart.Right, AWhole.Right - 3), std::min(APart.Bottom, AWhole.Bottom - 1)};
  if (clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
  const TBrushStyle brush = canvas->Brush()->Style();
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextRect(clip, x, y, text);
  canvas->Brush()->SetStyle(brush);
}

void TsCustomWorksheetGrid::DrawBorders(Integer, Integer, const TRect& aRect, const TCell& ACell) {
  TCanvas* canvas = GridCanvas();
  const TsCellFormat& f = ACell.Format;
  auto line = [&](TsCellBorder ABorder, Integer X1, Integer Y1, Integer X2, Integer Y2) {
    if (!f.Border.Contains(ABorder)) return;
    const TsCellBorderStyle& s = f.BorderStyles[ABorder];
    Integer width = 1;
    TPenStyle pen = psSolid;
    switch (s.LineStyle) {
      case lsMedium: case lsMediumDash: case lsMediumDashDot: case lsMediumDashDotDot: width = 2; break;
      case lsThick: case lsDouble: width = 3; break;
      default: break;
    }
    switch (s.LineStyle) {
      case lsDashed: case lsMediumDash: pen = psDash; break;
      case lsDotted: case lsHair: pen = psDot; break;
      case lsDashDot: case lsMediumDashDot: case lsSlantDashDot: pen = psDashDot; break;
      case lsDashDotDot: case lsMediumDashDotDot: pen = psDashDotDot; break;
      default: break;
    }
    canvas->Pen()->SetStyle(pen);
    canvas->Pen()->SetWidth(width);
    canvas->Pen()->SetColor(ScreenColor(s.Color, clBlack));
    canvas->MoveTo(X1, Y1);
    canvas->LineTo(X2, Y2);
  };
  const Integer l = aRect.Left, t = aRect.Top, r = aRect.Right - 1, b = aRect.Bottom - 1;
  line(cbNorth, l, t, r + 1, t);
  line(cbSouth, l, b, r + 1, b);
  line(cbWest, l, t, l, b + 1);
  line(cbEast, r, t, r, b + 1);
  line(cbDiagUp, l, b, r, t);
  line(cbDiagDown, l, t, r, b);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
}
