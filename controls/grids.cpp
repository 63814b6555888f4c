// The platform's grids on the extended grid's engine.
#include "controls/grids.h"

#include <algorithm>

#include "platform/classes/objtext.h"
#include "platform/classes/streams.h"
#include "platform/ui/clipbrd.h"

VP_IMPLEMENT_CLASS(EGridException)
VP_IMPLEMENT_CLASS_PUBLISHED(TGridColumnTitle)
VP_IMPLEMENT_CLASS_PUBLISHED(TGridColumn)
VP_IMPLEMENT_CLASS(TGridColumns)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomGrid)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomDrawGrid)
VP_IMPLEMENT_CLASS(TDrawGrid)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomStringGrid)
VP_IMPLEMENT_CLASS(TStringGrid)
VP_IMPLEMENT_CLASS_PUBLISHED(TValueListEditor)

namespace {

// The platform's options whose engine option has the same ordinal.
constexpr Integer kSharedGridOptions = 30;

// --- CSV ---------------------------------------------------------------------------------

// A field is quoted when it holds the delimiter, a quote or a line break, or
// begins or ends with white space.
AnsiString CsvField(const AnsiString& AText, char ADelimiter) {
  bool quote = !AText.empty() && (AText.front() == ' ' || AText.front() == '\t' || AText.back() == ' ' ||
                                  AText.back() == '\t');
  for (char c : AText)
    if (c == '"' || c == '\r' || c == '\n' || c == ADelimiter) quote = true;
  if (!quote) return AText;
  AnsiString out = "\"";
  for (char c : AText) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The records of a CSV text: fields split at the delimiter, quoted fields
// with doubled quotes and line breaks, records ended by LF or CR LF.
std::vector<std::vector<AnsiString>> CsvRecords(const AnsiString& AText, char ADelimiter) {
  std::vector<std::vector<AnsiString>> records;
  std::vector<AnsiString> record;
  AnsiString field;
  bool quoted = false, any = false;
  const std::size_t n = AText.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = AText[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < n && AText[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    if (c == '"' && field.empty()) {
      quoted = true;
      any = true;
    } else if (c == ADelimiter) {
      record.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == '\r' && i + 1 < n && AText[i + 1] == '\n') {
      continue;
    } else if (c == '\n' || c == '\r') {
      if (any || !field.empty()) record.push_back(std::move(field));
      records.push_back(std::move(record));
      record.clear();
      field.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  if (any || !field.empty()) {
    record.push_back(std::move(field));
    records.push_back(std::move(record));
  }
  return records;
}

AnsiString StreamText(TStream* AStream) {
  AnsiString text;
  char buffer[65536];
  for (;;) {
    const Int64 got = AStream->Read(buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace

// --- Columns -----------------------------------------------------------------------------------

void TGridColumnTitle::Publish(TPublisher& P) {
  P.UnitName("Grids");
  P.Property("PrefixOption", &TGridColumnTitle::GridPrefixOption, &TGridColumnTitle::SetGridPrefixOption)
      .Default(poNone);
}

TGridColumn::TGridColumn(TCollection* ACollection) : TxGridColumn(ACollection) {
  // The title of the platform's kind (the base made its own first).
  TxGridColumnTitle* title = CreateTitle();
  title->Assign(Title());
  ReplaceTitle(title);
}

void TGridColumn::Publish(TPublisher& P) {
  P.UnitName("Grids");
  P.Property("ButtonStyle", &TGridColumn::GridButtonStyle, &TGridColumn::SetGridButtonStyle).Default(cbsAuto);
  P.Property("Title", &TGridColumn::GridTitle, &TGridColumn::SetGridTitle);
}

// --- TCustomGrid -------------------------------------------------------------------------------

void TCustomGrid::Publish(TPublisher& P) {
  P.UnitName("Grids");
  P.Property("Options", &TCustomGrid::GridOptions, &TCustomGrid::SetGridOptions)
      .Default(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
                            goSmoothScroll});
  P.Field("Options2", &TCustomGrid::Options2);
  P.Property("Columns", &TCustomGrid::GridColumns, &TCustomGrid::SetGridColumns);
  P.Property("TitleStyle", &TCustomGrid::GridTitleStyle, &TCustomGrid::SetGridTitleStyle).Default(tsLazarus);
  P.Property("MouseWheelOption", &TCustomGrid::GridMouseWheelOption, &TCustomGrid::SetGridMouseWheelOption)
      .Default(mwCursor);
  P.Property("CellHintPriority", &TCustomGrid::GridCellHintPriority, &TCustomGrid::SetGridCellHintPriority)
      .Default(chpTruncOnly);
  P.Property("HeaderHotZones", &TCustomGrid::GridHeaderHotZones, &TCustomGrid::SetGridHeaderHotZones)
      .Default(TGridZoneSet{gzFixedCols});
  P.Property("HeaderPushZones", &TCustomGrid::GridHeaderPushZones, &TCustomGrid::SetGridHeaderPushZones)
      .Default(TGridZoneSet{gzFixedCols});
  P.Field("OnSelectCell", &TCustomGrid::OnSelectCell);
  P.Field("OnPrepareCanvas", &TCustomGrid::OnPrepareCanvasEvent);
  P.Field("OnGetEditText", &TCustomGrid::OnGetEditText);
  P.Field("OnSetEditText", &TCustomGrid::OnSetEditText);
  P.Field("OnHeaderClick", &TCustomGrid::OnHeaderClick);
  P.Field("OnHeaderSized", &TCustomGrid::OnHeaderSized);
  P.Field("OnColRowMoved", &TCustomGrid::OnColRowMoved);
  P.Field("OnColRowDeleted", &TCustomGrid::OnColRowDeleted);
  P.Field("OnEditingDone", &TCustomGrid::OnEditingDone);
  P.Field("OnSelection", &TCustomGrid::OnGridSelection);
  P.Field("OnValidateEntry", &TCustomGrid::OnGridValidateEntry);
  P.Field("OnGetCellHint", &TCustomGrid::OnGridGetCellHint);
  P.Field("OnCompareCells", &TCustomGrid::OnCompareCells);
}

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomXGrid(AOwner) {
  // The columns of the platform's kind.
  ReplaceColumns(CreateColumns());
  // The engine's events reach the platform's kinds of them.
  TCustomXGrid::OnSelection = TxOnSelectEvent::Of<&TCustomGrid::ForwardSelection>(this);
  TCustomXGrid::OnValidateEntry = TxValidateEntryEvent::Of<&TCustomGrid::ForwardValidateEntry>(this);
  TCustomXGrid::OnGetCellHint = TxGetCellHintEvent::Of<&TCustomGrid::ForwardGetCellHint>(this);
}

Integer TCustomGrid::DoCompareCells(Integer ACol, Integer ARow, Integer BCol, Integer BRow) {
  LongInt result = AnsiCompareText(GetCells(ACol, ARow), GetCells(BCol, BRow));
  if (OnCompareCells) OnCompareCells(this, ACol, ARow, BCol, BRow, result);
  return result;
}

void TCustomGrid::SortColRow(bool IsColumn, Integer Index, Integer FromIndex, Integer ToIndex) {
  const Integer count = IsColumn ? RowCount() : ColCount();
  const Integer fixed = IsColumn ? FixedRows() : FixedCols();
  if (FromIndex < 0) FromIndex = fixed;
  if (ToIndex < 0) ToIndex = count - 1;
  if (Index < 0 || Index >= (IsColumn ? ColCount() : RowCount()) || FromIndex < 0 || ToIndex >= count)
    RaiseNew<EGridException>("Grid index out of range.");
  // A stable insertion of each line among those already sorted: the lines
  // move as the grid moves them (MoveColRow), texts and objects with them.
  for (Integer i = FromIndex + 1; i <= ToIndex; ++i) {
    Integer at = i;
    while (at > FromIndex && (IsColumn ? DoCompareCells(Index, at - 1, Index, i)
                                       : DoCompareCells(at - 1, Index, i, Index)) > 0)
      --at;
    if (at != i) MoveColRow(!IsColumn, i, at);
  }
}

TxGridColumns* TCustomGrid::CreateColumns() { return new TGridColumns(this, TGridColumn::StaticClass()); }

TGridOptions TCustomGrid::GridOptions() const {
  TGridOptions result;
  const TxGridOptions options = Options();
  for (Integer i = 0; i < kSharedGridOptions; ++i)
    if (options.Contains(static_cast<TxGridOption>(i))) result.Include(static_cast<TGridOption>(i));
  if (FSkipContentCheck) result.Include(goAutoAddRowsSkipContentCheck);
  if (options.Contains(xgoRowHightLight)) result.Include(goRowHighlight);
  return result;
}

void TCustomGrid::SetGridOptions(TGridOptions AValue) {
  TxGridOptions options;
  for (Integer i = 0; i < kSharedGridOptions; ++i)
    if (AValue.Contains(static_cast<TGridOption>(i))) options.Include(static_cast<TxGridOption>(i));
  if (AValue.Contains(goRowHighlight)) options.Include(xgoRowHightLight);
  FSkipContentCheck = AValue.Contains(goAutoAddRowsSkipContentCheck);
  SetOptions(options);
}

bool TCustomGrid::RowHasContent(Integer aRow) const {
  return FSkipContentCheck || TCustomXGrid::RowHasContent(aRow);
}

TGridDrawState TCustomGrid::GridDrawState(TxGridDrawState AState, bool ARowHighlight) {
  TGridDrawState state = TGridDrawState::FromBits(AState.Bits());
  if (ARowHighlight) state.Include(gdRowHighlight);
  return state;
}

bool TCustomGrid::SelectCell(Integer aCol, Integer aRow) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, aCol, aRow, can);
  return can;
}

void TCustomGrid::DoPrepareCanvas(Integer aCol, Integer aRow, TxGridDrawState aState) {
  TCustomXGrid::DoPrepareCanvas(aCol, aRow, aState);
  if (OnPrepareCanvasEvent)
    OnPrepareCanvasEvent(this, aCol, aRow,
                         GridDrawState(aState, Options().Contains(xgoRowHightLight) && aRow == Row()));
}

void TCustomGrid::KeyDown(Word& AKey, TShiftState AShift) {
  const bool cancel = AKey == VK_ESCAPE && EditorMode();
  const AnsiString old = cancel ? EditorOldValue() : AnsiString();
  std::shared_ptr<TControl*> self = Ref();
  inherited::KeyDown(AKey, AShift);
  if (!*self || !cancel || AKey != VK_ESCAPE || !EditorMode()) return;
  SetEditText(Col(), Row(), old);
  EditorDoSetValue();
  EditorHide();
  AKey = 0;
}

void TCustomGrid::DrawFocusRect(Integer aCol, Integer aRow, const TRect& ARect) {
  if (!Focused() || !DefaultDrawing()) return;
  DrawRubberRect(GridCanvas(), {ARect.Left, ARect.Top, ARect.Right - 1, ARect.Bottom - 1}, FocusColor());
}

void TCustomGrid::HeaderClick(bool IsColumn, Integer Index, const TPoint&) {
  if (OnHeaderClick) OnHeaderClick(this, IsColumn, Index);
}

void TCustomGrid::HeaderSized(bool IsColumn, Integer Index) {
  if (OnHeaderSized) OnHeaderSized(this, IsColumn, Index);
}

void TCustomGrid::ColRowMoved(bool IsColumn, Integer FromIndex, Integer ToIndex) {
  if (OnColRowMoved) OnColRowMoved(this, IsColumn, FromIndex, ToIndex);
}

void TCustomGrid::ColRowDeleted(bool IsColumn, Integer Index) {
  if (OnColRowDeleted) OnColRowDeleted(this, IsColumn, Index, Index);
}

// --- TCustomDrawGrid ---------------------------------------------------------------------------

void TCustomDrawGrid::Publish(TPublisher& P) {
  P.UnitName("Grids");
  P.Field("OnDrawCell", &TCustomDrawGrid::OnDrawCell);
}

void TCustomDrawGrid::DrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) {
  PrepareCanvas(aCol, aRow, aState);
  if (!OnDrawCell) {
    DefaultDrawCell(aCol, aRow, aRect, aState);
    return;
  }
  if (DefaultDrawing()) DefaultDrawCell(aCol, aRow, aRect, aState);
  OnDrawCell(this, aCol, aRow, aRect, GridDrawState(aState, Options().Contains(xgoRowHightLight) && aRow == Row()));
}

void TCustomDrawGrid::DefaultDrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) {
  TCanvas* canvas = GridCanvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(aRect);
  DrawCellGrid(aCol, aRow, aRect, aState);
  if (GetIsCellTitle(aCol, aRow))
    DrawColumnText(aCol, aRow, aRect, aState);
  else if (const AnsiString number = RowNumber(aCol, aRow); !number.empty())
    DrawCellText(aCol, aRow, aRect, aState, number);
}

AnsiString TCustomDrawGrid::RowNumber(Integer aCol, Integer aRow) const {
  if (aCol != 0 || FixedCols() < 1 || aRow < FixedRows() || !Options().Contains(xgoFixedRowNumbering)) return {};
  return IntToStr(aRow - FixedRows() + 1);
}

AnsiString TCustomDrawGrid::GetEditText(Integer aCol, Integer aRow) {
  AnsiString value;
  if (OnGetEditText) OnGetEditText(this, aCol, aRow, value);
  return value;
}

void TCustomDrawGrid::SetEditText(Integer aCol, Integer aRow, const AnsiString& Value) {
  if (OnSetEditText) OnSetEditText(this, aCol, aRow, Value);
}

// --- TCustomStringGrid ----------------------------------------------------------------------------

void TCustomStringGrid::Publish(TPublisher& P) { P.UnitName("Grids"); }

TCustomStringGrid::TCustomStringGrid(TComponent* AOwner) : TCustomDrawGrid(AOwner) {}

TCustomStringGrid::~TCustomStringGrid() = default;

void TCustomStringGrid::CheckCell(Integer aCol, Integer aRow) const {
  if (aCol < 0 || aRow < 0 || aCol >= ColCount() || aRow >= RowCount())
    RaiseNew<EGridException>("Grid index out of range.");
}

const TCustomStringGrid::TCellData* TCustomStringGrid::FindCell(Integer aCol, Integer aRow) const {
  if (aRow < 0 || aRow >= static_cast<Integer>(FData.size())) return nullptr;
  const std::vector<TCellData>& row = FData[aRow];
  return aCol >= 0 && aCol < static_cast<Integer>(row.size()) ? &row[aCol] : nullptr;
}

TCustomStringGrid::TCellData& TCustomStringGrid::CellData(Integer aCol, Integer aRow) {
  if (static_cast<Integer>(FData.size()) <= aRow) FData.resize(aRow + 1);
  std::vector<TCellData>& row = FData[aRow];
  if (static_cast<Integer>(row.size()) <= aCol) row.resize(aCol + 1);
  return row[aCol];
}

AnsiString TCustomStringGrid::Cells(Integer aCol, Integer aRow) const {
  CheckCell(aCol, aRow);
  return GetCells(aCol, aRow);
}

AnsiString TCustomStringGrid::GetCells(Integer aCol, Integer aRow) const {
  const TCellData* cell = FindCell(aCol, aRow);
  return cell ? cell->Text : AnsiString();
}

void TCustomStringGrid::SetCells(Integer aCol, Integer aRow, const AnsiString& AValue) {
  CheckCell(aCol, aRow);
  const TCellData* cell = FindCell(aCol, aRow);
  if (!cell && AValue.empty()) return;
  if (cell && cell->Text == AValue) return;
  CellData(aCol, aRow).Text = AValue;
  InvalidateCell(aCol, aRow);
}

TObject* TCustomStringGrid::Objects(Integer aCol, Integer aRow) const {
  CheckCell(aCol, aRow);
  const TCellData* cell = FindCell(aCol, aRow);
  return cell ? cell->Object : nullptr;
}

void TCustomStringGrid::SetObjects(Integer aCol, Integer aRow, TObject* AValue) {
  CheckCell(aCol, aRow);
  CellData(aCol, aRow).Object = AValue;
}

TStrings* TCustomStringGrid::Line(bool IsColumn, Integer Index) const {
  if (Index < 0 || Index >= (IsColumn ? ColCount() : RowCount())) RaiseNew<EGridException>("Grid index out of range.");
  auto* list = new TStringList();
  for (Integer i = 0; i < (IsColumn ? RowCount() : ColCount()); ++i) {
    const Integer c = IsColumn ? Index : i, r = IsColumn ? i : Index;
    list->AddObject(GetCells(c, r), Objects(c, r));
  }
  return list;
}

void TCustomStringGrid::SetLine(bool IsColumn, Integer Index, TStrings* AValue) {
  if (Index < 0 || Index >= (IsColumn ? ColCount() : RowCount())) RaiseNew<EGridException>("Grid index out of range.");
  for (Integer i = 0; i < (IsColumn ? RowCount() : ColCount()); ++i)
    SetCells(IsColumn ? Index : i, IsColumn ? i : Index, AValue && i < AValue->Count() ? AValue->Strings(i) : "");
}

void TCustomStringGrid::Clean() {
  FData.clear();
  Invalidate();
}

void TCustomStringGrid::SizeChanged(Integer OldColCount, Integer OldRowCount) {
  inherited::SizeChanged(OldColCount, OldRowCount);
  if (static_cast<Integer>(FData.size()) > RowCount()) FData.resize(RowCount());
  for (std::vector<TCellData>& row : FData)
    if (static_cast<Integer>(row.size()) > ColCount()) row.resize(ColCount());
}

void TCustomStringGrid::ColRowMoved(bool IsColumn, Integer FromIndex, Integer ToIndex) {
  if (IsColumn) {
    for (std::vector<TCellData>& row : FData) {
      const Integer need = std::max(FromIndex, ToIndex) + 1;
      if (static_cast<Integer>(row.size()) < need) row.resize(need);
      TCellData moved = std::move(row[FromIndex]);
      row.erase(row.begin() + FromIndex);
      row.insert(row.begin() + ToIndex, std::move(moved));
    }
  } else {
    const Integer need = std::max(FromIndex, ToIndex) + 1;
    if (static_cast<Integer>(FData.size()) < need) FData.resize(need);
    std::vector<TCellData> moved = std::move(FData[FromIndex]);
    FData.erase(FData.begin() + FromIndex);
    FData.insert(FData.begin() + ToIndex, std::move(moved));
  }
  inherited::ColRowMoved(IsColumn, FromIndex, ToIndex);
}

void TCustomStringGrid::ColRowDeleted(bool IsColumn, Integer Index) {
  inherited::ColRowDeleted(IsColumn, Index);
  if (IsColumn) {
    for (std::vector<TCellData>& row : FData)
      if (Index < static_cast<Integer>(row.size())) row.erase(row.begin() + Index);
  } else if (Index < static_cast<Integer>(FData.size())) {
    FData.erase(FData.begin() + Index);
  }
}

AnsiString TCustomStringGrid::GetEditText(Integer aCol, Integer aRow) {
  AnsiString value = GetCells(aCol, aRow);
  if (OnGetEditText) OnGetEditText(this, aCol, aRow, value);
  return value;
}

void TCustomStringGrid::SetEditText(Integer aCol, Integer aRow, const AnsiString& Value) {
  if (aCol >= 0 && aRow >= 0 && aCol < ColCount() && aRow < RowCount()) SetCells(aCol, aRow, Value);
  if (OnSetEditText) OnSetEditText(this, aCol, aRow, Value);
}

void TCustomStringGrid::DefaultDrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) {
  TCanvas* canvas = GridCanvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(aRect);
  DrawCellGrid(aCol, aRow, aRect, aState);
  if (GetIsCellTitle(aCol, aRow)) {
    DrawColumnText(aCol, aRow, aRect, aState);
    return;
  }
  const TxGridColumn* column = ColumnFromGridColumn(aCol);
  if (column && aRow >= FixedRows()) {
    if (column->ButtonStyle() == cbsxCheckboxColumn) {
      const AnsiString text = GetCells(aCol, aRow);
      const TCheckBoxState state = SameText(text, column->ValueChecked())     ? cbChecked
                                   : SameText(text, column->ValueUnchecked()) ? cbUnchecked
                                                                              : cbGrayed;
      DrawCheckboxBitmap(aCol, aRow, aRect, state);
      return;
    }
    if (column->ButtonStyle() == cbsxButtonColumn) DrawButtonCell(aCol, aRow, aRect, aState);
  }
  // A row's number shows where its fixed cell has no text of its own.
  const AnsiString text = GetCells(aCol, aRow);
  DrawCellText(aCol, aRow, aRect, aState, text.empty() ? RowNumber(aCol, aRow) : text);
}

bool TCustomStringGrid::IsCheckboxCell(Integer aCol, Integer aRow) const {
  const TxGridColumn* column = ColumnFromGridColumn(aCol);
  return column && column->ButtonStyle() == cbsxCheckboxColumn && aRow >= FixedRows() && aCol >= FixedCols() &&
         aRow < RowCount() && EditingAllowed(aCol) && !column->ReadOnly();
}

void TCustomStringGrid::ToggleCheckbox() {
  const TxGridColumn* column = ColumnFromGridColumn(Col());
  const bool checked = SameText(GetCells(Col(), Row()), column->ValueChecked());
  SetCells(Col(), Row(), checked ? column->ValueUnchecked() : column->ValueChecked());
}

void TCustomStringGrid::CellClick(Integer aCol, Integer aRow, TMouseButton Button, const TPoint& MousePos) {
  inherited::CellClick(aCol, aRow, Button, MousePos);
  if (Button == mbLeft && aCol == Col() && aRow == Row() && IsCheckboxCell(aCol, aRow)) ToggleCheckbox();
}

void TCustomStringGrid::KeyDown(Word& AKey, TShiftState AShift) {
  if (AKey == ' ' && AShift.Empty() && !EditorMode() && IsCheckboxCell(Col(), Row())) {
    if (OnKeyDown) OnKeyDown(this, AKey, AShift);
    if (AKey != ' ') return;
    ToggleCheckbox();
    AKey = 0;
    return;
  }
  inherited::KeyDown(AKey, AShift);
}

void TCustomStringGrid::AutoAdjustColumn(Integer aCol) {
  if (aCol < 0 || aCol >= ColCount()) return;
  TCanvas* canvas = Canvas();
  Integer widest = 0;
  for (Integer r = 0; r < RowCount(); ++r) {
    canvas->SetFont(GetColumnFont(aCol, r < FixedRows()));
    widest = std::max(widest, canvas->TextWidth(GetIsCellTitle(aCol, r) ? GetColumnTitle(aCol) : GetCells(aCol, r)));
  }
  SetColWidths(aCol, widest == 0 ? DefaultColWidth() : widest + 8);
}

void TCustomStringGrid::AutoSizeColumns() {
  for (Integer c = 0; c < ColCount(); ++c) AutoAdjustColumn(c);
}

void TCustomStringGrid::CopyToClipboard(bool AUseSelection) {
  TRect r = AUseSelection ? Selection() : TRect{0, 0, ColCount() - 1, RowCount() - 1};
  AnsiString text;
  for (Integer row = r.Top; row <= r.Bottom; ++row) {
    for (Integer col = r.Left; col <= r.Right; ++col) {
      if (col > r.Left) text += '\t';
      text += GetCells(col, row);
    }
    text += "\n";
  }
  Clipboard()->SetAsText(text);
}

void TCustomStringGrid::SaveToCSVStream(TStream* AStream, char ADelimiter, bool WithHeader, bool VisibleColumnsOnly) {
  AnsiString text;
  std::vector<Integer> columns;
  for (Integer c = 0; c < ColCount(); ++c) {
    const TxGridColumn* column = ColumnFromGridColumn(c);
    if (VisibleColumnsOnly && (column ? !column->Visible() : ColWidths(c) == 0)) continue;
    columns.push_back(c);
  }
  auto line = [&](Integer aRow) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) text += ADelimiter;
      const Integer c = columns[i];
      text += CsvField(GetIsCellTitle(c, aRow) ? GetColumnTitle(c) : GetCells(c, aRow), ADelimiter);
    }
    text += "\n";
  };
  Integer first = FixedRows();
  if (WithHeader && RowCount() > 0) {
    line(0);
    first = std::max(first, 1);
  }
  for (Integer r = first; r < RowCount(); ++r) line(r);
  AStream->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
}

void TCustomStringGrid::SaveToCSVFile(const AnsiString& AFileName, char ADelimiter, bool WithHeader,
                                      bool VisibleColumnsOnly) {
  const TOwned<TFileStream> stream(new TFileStream(AFileName, fmCreate));
  SaveToCSVStream(stream.get(), ADelimiter, WithHeader, VisibleColumnsOnly);
}

void TCustomStringGrid::LoadFromCSVStream(TStream* AStream, char ADelimiter, bool WithHeader, Integer FromLine,
                                          bool SkipEmptyLines) {
  std::vector<std::vector<AnsiString>> records = CsvRecords(StreamText(AStream), ADelimiter);
  if (SkipEmptyLines)
    records.erase(std::remove_if(records.begin(), records.end(), [](const auto& r) { return r.empty(); }),
                  records.end());
  if (FromLine > 0) records.erase(records.begin(), records.begin() + std::min<std::size_t>(FromLine, records.size()));
  Integer fields = 0;
  for (const auto& r : records) fields = std::max(fields, static_cast<Integer>(r.size()));
  const Integer header = WithHeader && !records.empty() ? 1 : 0;
  const Integer first = header ? std::max(FixedRows(), 1) : FixedRows();
  const Integer rows = first + static_cast<Integer>(records.size()) - header;
  const bool byColumns = Columns()->Enabled();
  const Integer cols = byColumns ? ColCount() : std::max(fields, FixedCols());
  // The sizes are checked before anything changes.
  if (static_cast<Int64>(rows) * std::max(cols, 1) > 10'000'000)
    RaiseNew<EGridException>("Too many cells: " + IntToStr(cols) + " x " + IntToStr(rows));
  BeginUpdate();
  try {
    Clean();
    if (!byColumns && cols > 0) SetColCount(cols);
    SetRowCount(std::max(rows, first));
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Integer row = header && i == 0 ? 0 : first + static_cast<Integer>(i) - header;
      const std::vector<AnsiString>& record = records[i];
      for (Integer c = 0; c < static_cast<Integer>(record.size()) && c < ColCount(); ++c) {
        if (GetIsCellTitle(c, row))
          ColumnFromGridColumn(c)->Title()->SetCaption(record[c]);
        else
          SetCells(c, row, record[c]);
      }
    }
  } catch (...) {
    EndUpdate(true);
    throw;
  }
  EndUpdate(true);
}

void TCustomStringGrid::LoadFromCSVFile(const AnsiString& AFileName, char ADelimiter, bool WithHeader,
                                        Integer FromLine, bool SkipEmptyLines) {
  const TOwned<TFileStream> stream(new TFileStream(AFileName, fmOpenRead));
  LoadFromCSVStream(stream.get(), ADelimiter, WithHeader, FromLine, SkipEmptyLines);
}

void TCustomStringGrid::DefineProperties(TFiler* AFiler) {
  inherited::DefineProperties(AFiler);
  AFiler->DefineProperty(
      "Cells",
      [this](TReader* AReader) {
        AReader->ReadListBegin();
        const Integer count = AReader->EndOfList() ? 0 : AReader->ReadInteger();
        for (Integer i = 0; i < count && !AReader->EndOfList(); ++i) {
          const Integer c = AReader->ReadInteger();
          const Integer r = AReader->ReadInteger();
          const AnsiString text = AReader->ReadString();
          if (c >= 0 && r >= 0 && c < ColCount() && r < RowCount()) SetCells(c, r, text);
        }
        AReader->ReadListEnd();
      },
      nullptr, !FData.empty());
}

// --- TValueListEditor -----------------------------------------------------------------------------

void TValueListEditor::Publish(TPublisher& P) {
  P.UnitName("ValEdit");
  P.Property("Strings", &TValueListEditor::Strings, &TValueListEditor::SetStrings);
  P.Property("TitleCaptions", &TValueListEditor::TitleCaptions, &TValueListEditor::SetTitleCaptions);
  P.Property("FixedCols", &TCustomXGrid::FixedCols, &TCustomXGrid::SetFixedCols).Default(0);
  P.Property("ColCount", &TCustomXGrid::ColCount, &TCustomXGrid::SetColCount).Default(2);
  P.Property("RowCount", &TCustomXGrid::RowCount, &TCustomXGrid::SetRowCount).Default(2);
  P.Property("AutoFillColumns", &TCustomXGrid::AutoFillColumns, &TCustomXGrid::SetAutoFillColumns).Default(true);
}

TValueListEditor::TValueListEditor(TComponent* AOwner)
    : TCustomStringGrid(AOwner), FStrings(new TStringList()), FTitleCaptions(new TStringList()) {
  SetFixedCols(0);
  SetColCount(2);
  SetRowCount(2);
  FTitleCaptions->Add("Key");
  FTitleCaptions->Add("Value");
  FStrings->OnChange = TNotifyEvent::Of<&TValueListEditor::StringsChangedEvent>(this);
  FTitleCaptions->OnChange = TNotifyEvent::Of<&TValueListEditor::TitlesChangedEvent>(this);
  SetOptions(Options() + TxGridOptions{xgoEditing, xgoThumbTracking, xgoAlwaysShowEditor} -
             TxGridOptions{xgoRangeSelect});
  SetAutoFillColumns(true);
}

void TValueListEditor::GetAutoFillColumnInfo(Integer Index, Integer& aMin, Integer& aMax, Integer& aPriority) {
  TCustomStringGrid::GetAutoFillColumnInfo(Index, aMin, aMax, aPriority);
  if (Index == 0) aPriority = 0;
}

TValueListEditor::~TValueListEditor() {
  FStrings->Free();
  FTitleCaptions->Free();
}

void TValueListEditor::StringsChanged() {
  if (FSyncing) return;
  FSyncing = true;
  try {
    SetRowCount(std::max(FStrings->Count(), 1) + FixedRows());
  } catch (...) {
    FSyncing = false;
    throw;
  }
  FSyncing = false;
  Invalidate();
}

AnsiString TValueListEditor::GetCells(Integer aCol, Integer aRow) const {
  if (aRow < FixedRows()) return aCol < FTitleCaptions->Count() ? FTitleCaptions->Strings(aCol) : AnsiString();
  const Integer index = aRow - FixedRows();
  if (index >= FStrings->Count()) return "";
  return aCol == 0 ? FStrings->Names(index) : aCol == 1 ? FStrings->ValueFromIndex(index) : AnsiString();
}

void TValueListEditor::SetCells(Integer aCol, Integer aRow, const AnsiString& AValue) {
  if (aCol < 0 || aCol > 1 || aRow < 0 || aRow >= RowCount()) RaiseNew<EGridException>("Grid index out of range.");
  if (aRow < FixedRows()) {
    while (FTitleCaptions->Count() <= aCol) FTitleCaptions->Add("");
    FTitleCaptions->SetStrings(aCol, AValue);
    return;
  }
  const Integer index = aRow - FixedRows();
  FSyncing = true;
  while (FStrings->Count() <= index) FStrings->Add("");
  const AnsiString key = aCol == 0 ? AValue : FStrings->Names(index);
  const AnsiString value = aCol == 1 ? AValue : FStrings->ValueFromIndex(index);
  FStrings->SetStrings(index, key.empty() && value.empty() ? AnsiString() : key + "=" + value);
  FSyncing = false;
  Modified = true;
  InvalidateCell(aCol, aRow);
}

void TValueListEditor::SetEditText(Integer aCol, Integer aRow, const AnsiString& Value) {
  if (aCol >= 0 && aCol <= 1 && aRow >= FixedRows() && aRow < RowCount() && GetCells(aCol, aRow) != Value)
    SetCells(aCol, aRow, Value);
  if (OnSetEditText) OnSetEditText(this, aCol, aRow, Value);
}

void TValueListEditor::ColRowDeleted(bool IsColumn, Integer Index) {
  if (!IsColumn && Index >= FixedRows() && Index - FixedRows() < FStrings->Count()) {
    FSyncing = true;
    FStrings->Delete(Index - FixedRows());
    FSyncing = false;
  }
}

AnsiString TValueListEditor::Keys(Integer Index) const { return GetCells(0, Index); }
void TValueListEditor::SetKeys(Integer Index, const AnsiString& AValue) { SetCells(0, Index, AValue); }
AnsiString TValueListEditor::Values(const AnsiString& Key) const { return FStrings->Values(Key); }

void TValueListEditor::SetValues(const AnsiString& Key, const AnsiString& AValue) {
  Integer row = 0;
  if (FindRow(Key, row))
    SetCells(1, row, AValue);
  else
    InsertRow(Key, AValue, true);
}

bool TValueListEditor::FindRow(const AnsiString& KeyName, Integer& aRow) const {
  const Integer index = FStrings->IndexOfName(KeyName);
  aRow = index >= 0 ? index + FixedRows() : -1;
  return index >= 0;
}

Integer TValueListEditor::InsertRow(const AnsiString& KeyName, const AnsiString& Value, bool Append) {
  const AnsiString line = KeyName + "=" + Value;
  Integer index = 0;
  if (Append || FStrings->Count() == 0) {
    index = FStrings->Add(line);
  } else {
    index = std::clamp(Row() - FixedRows(), 0, FStrings->Count());
    FStrings->Insert(index, line);
  }
  Modified = true;
  return index + FixedRows();
}

bool TValueListEditor::IsEmptyRow(Integer aRow) const { return GetCells(0, aRow).empty() && GetCells(1, aRow).empty(); }

void TValueListEditor::Clear() {
  FStrings->Clear();
  Modified = true;
}
