// The platform's grids on the extended grid's engine: TCustomGrid,
// TCustomDrawGrid and TDrawGrid, TCustomStringGrid and TStringGrid with its
// cells, objects and CSV files, the grid columns TGridColumn and
// TGridColumns, and TValueListEditor.  They publish the platform's property
// names and option values, so stored forms load; their options map onto the
// engine's.
#pragma once

#include <vector>

#include "controls/xGrids.h"

class TStream;

VP_ENUM(TGridOption, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
        goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goAutoAddRows, goTabs, goRowSelect,
        goAlwaysShowEditor, goThumbTracking, goColSpanning, goRelaxedRowSelect, goDblClickAutoSize, goSmoothScroll,
        goFixedRowNumbering, goScrollKeepVisible, goHeaderHotTracking, goHeaderPushedLook, goSelectionActive,
        goFixedColSizing, goDontScrollPartCell, goCellHints, goTruncCellHints, goCellEllipsis,
        goAutoAddRowsSkipContentCheck, goRowHighlight)
using TGridOptions = TSet<TGridOption>;
VP_SET_TYPE(TGridOptions, TGridOption)
VP_ENUM(TGridOption2, goScrollToLastCol, goScrollToLastRow)
using TGridOptions2 = TSet<TGridOption2>;
VP_SET_TYPE(TGridOptions2, TGridOption2)
// The elements of TGridDrawState (an unnamed enumeration on the platform).
enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed, gdHot, gdPushed, gdRowHighlight };
VP_ENUM_TYPE_NAMED(TGridDrawStateItem, "", gdSelected, gdFocused, gdFixed, gdHot, gdPushed, gdRowHighlight)
using TGridDrawState = TSet<TGridDrawStateItem>;
VP_SET_TYPE(TGridDrawState, TGridDrawStateItem)
VP_ENUM(TColumnButtonStyle, cbsAuto, cbsEllipsis, cbsNone, cbsPickList, cbsCheckboxColumn, cbsButton,
        cbsButtonColumn)
VP_ENUM(TPrefixOption, poNone, poHeaderClick)
VP_ENUM(TTitleStyle, tsLazarus, tsStandard, tsNative)
VP_ENUM(TMouseWheelOption, mwCursor, mwGrid)
VP_ENUM(TCellHintPriority, chpAll, chpAllNoDefault, chpTruncOnly)
VP_ENUM(TGridZone, gzNormal, gzFixedCols, gzFixedRows, gzFixedCells, gzInvalid)
using TGridZoneSet = TSet<TGridZone>;
VP_SET_TYPE(TGridZoneSet, TGridZone)

VP_EXCEPTION(EGridException, Exception)

using TOnDrawCell =
    TMethodPtr<void(TObject* Sender, Integer aCol, Integer aRow, TRect aRect, TGridDrawState aState)>;
VP_METHOD_TYPE(TOnDrawCell, {"Sender", "TObject", {pfAddress}}, {"aCol", "LongInt", {}}, {"aRow", "LongInt", {}},
               {"aRect", "TRect", {}}, {"aState", "TGridDrawState", {}})
using TOnSelectCellEvent = TMethodPtr<void(TObject* Sender, Integer aCol, Integer aRow, bool& CanSelect)>;
VP_METHOD_TYPE(TOnSelectCellEvent, {"Sender", "TObject", {pfAddress}}, {"aCol", "LongInt", {}},
               {"aRow", "LongInt", {}}, {"CanSelect", "Boolean", {pfVar}})
using TOnPrepareCanvasEvent =
    TMethodPtr<void(TObject* Sender, Integer aCol, Integer aRow, TGridDrawState aState), struct TOnPrepareCanvasTag>;
VP_METHOD_TYPE(TOnPrepareCanvasEvent, {"Sender", "TObject", {pfAddress}}, {"aCol", "LongInt", {}},
               {"aRow", "LongInt", {}}, {"aState", "TGridDrawState", {}})
using TOnCompareCells = TMethodPtr<void(TObject* Sender, Integer ACol, Integer ARow, Integer BCol, Integer BRow,
                                         LongInt& Result)>;
VP_METHOD_TYPE(TOnCompareCells, {"Sender", "TObject", {pfAddress}}, {"ACol", "LongInt", {}}, {"ARow", "LongInt", {}},
               {"BCol", "LongInt", {}}, {"BRow", "LongInt", {}}, {"Result", "LongInt", {pfVar}})
using TOnSelectEvent = TMethodPtr<void(TObject* Sender, Integer aCol, Integer aRow), struct TOnSelectEventTag>;
VP_METHOD_TYPE(TOnSelectEvent, {"Sender", "TObject", {pfAddress}}, {"aCol", "LongInt", {}}, {"aRow", "LongInt", {}})
using TValidateEntryEvent = TMethodPtr<void(TObject* Sender, Integer aCol, Integer aRow, const AnsiString& OldValue,
                                            AnsiString& NewValue),
                                       struct TValidateEntryEventTag>;
VP_METHOD_TYPE(TValidateEntryEvent, {"Sender", "TObject", {pfAddress}}, {"aCol", "LongInt", {}},
               {"aRow", "LongInt", {}}, {"OldValue", "AnsiString", {pfConst}}, {"NewValue", "AnsiString", {pfVar}})
using TGetCellHintEvent =
    TMethodPtr<void(TObject* Sender, Integer ACol, Integer ARow, AnsiString& HintText), struct TGetCellHintEventTag>;
VP_METHOD_TYPE(TGetCellHintEvent, {"Sender", "TObject", {pfAddress}}, {"ACol", "LongInt", {}},
               {"ARow", "LongInt", {}}, {"HintText", "AnsiString", {pfVar}})
using TGetEditEvent = TMethodPtr<void(TObject* Sender, Integer ACol, Integer ARow, AnsiString& Value)>;
VP_METHOD_TYPE(TGetEditEvent, {"Sender", "TObject", {pfAddress}}, {"ACol", "LongInt", {}}, {"ARow", "LongInt", {}},
               {"Value", "string", {pfVar}})
using TSetEditEvent =
    TMethodPtr<void(TObject* Sender, Integer ACol, Integer ARow, const AnsiString& Value), struct TSetEditTag>;
VP_METHOD_TYPE(TSetEditEvent, {"Sender", "TObject", {pfAddress}}, {"ACol", "LongInt", {}}, {"ARow", "LongInt", {}},
               {"Value", "string", {pfConst}})
using THdrEvent = TMethodPtr<void(TObject* Sender, bool IsColumn, Integer Index)>;
VP_METHOD_TYPE(THdrEvent, {"Sender", "TObject", {pfAddress}}, {"IsColumn", "Boolean", {}}, {"Index", "LongInt", {}})
using TGridOperationEvent = TMethodPtr<void(TObject* Sender, bool IsColumn, Integer sIndex, Integer tIndex)>;
VP_METHOD_TYPE(TGridOperationEvent, {"Sender", "TObject", {pfAddress}}, {"IsColumn", "Boolean", {}},
               {"sIndex", "LongInt", {}}, {"tIndex", "LongInt", {}})

// --- Columns ----------------------------------------------------------------------------------

class TGridColumnTitle : public TxGridColumnTitle {
  VP_CLASS(TGridColumnTitle, TxGridColumnTitle)
 public:
  explicit TGridColumnTitle(TxGridColumn* TheColumn) : TxGridColumnTitle(TheColumn) {}
  static void Publish(TPublisher& P);
  TPrefixOption GridPrefixOption() const { return static_cast<TPrefixOption>(PrefixOption()); }
  void SetGridPrefixOption(TPrefixOption AValue) { SetPrefixOption(static_cast<TxPrefixOption>(AValue)); }
};

class TGridColumn : public TxGridColumn {
  VP_CLASS(TGridColumn, TxGridColumn)
 public:
  explicit TGridColumn(TCollection* ACollection);
  static void Publish(TPublisher& P);
  TColumnButtonStyle GridButtonStyle() const { return static_cast<TColumnButtonStyle>(ButtonStyle()); }
  void SetGridButtonStyle(TColumnButtonStyle AValue) { SetButtonStyle(static_cast<TxColumnButtonStyle>(AValue)); }
  TGridColumnTitle* GridTitle() const { return static_cast<TGridColumnTitle*>(Title()); }
  void SetGridTitle(TGridColumnTitle* AValue) { SetTitle(AValue); }

 protected:
  TxGridColumnTitle* CreateTitle() override { return new TGridColumnTitle(this); }
};

class TGridColumns : public TxGridColumns {
  VP_CLASS(TGridColumns, TxGridColumns)
 public:
  TGridColumns(TCustomXGrid* AGrid, TClass AItemClass) : TxGridColumns(AGrid, AItemClass) {}
  TGridColumn* Add() { return static_cast<TGridColumn*>(TxGridColumns::Add()); }
  TGridColumn* Items(Integer AIndex) const { return static_cast<TGridColumn*>(TxGridColumns::Items(AIndex)); }
};

// --- The grids -----------------------------------------------------------------------------------

class TCustomGrid : public TCustomXGrid {
  VP_CLASS(TCustomGrid, TCustomXGrid)
 public:
  explicit TCustomGrid(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TGridOptions GridOptions() const;
  void SetGridOptions(TGridOptions AValue);
  TGridColumns* GridColumns() const { return static_cast<TGridColumns*>(Columns()); }
  void SetGridColumns(TGridColumns* AValue) { Columns()->Assign(AValue); }
  TGridOptions2 Options2;
  // Both as the platform names them.
  TTitleStyle GridTitleStyle() const { return static_cast<TTitleStyle>(TitleStyle()); }
  void SetGridTitleStyle(TTitleStyle AValue) { SetTitleStyle(static_cast<TxTitleStyle>(AValue)); }
  TMouseWheelOption GridMouseWheelOption() const { return static_cast<TMouseWheelOption>(MouseWheelOption); }
  void SetGridMouseWheelOption(TMouseWheelOption AValue) { MouseWheelOption = static_cast<TxMouseWheelOption>(AValue); }
  TCellHintPriority GridCellHintPriority() const { return static_cast<TCellHintPriority>(CellHintPriority); }
  void SetGridCellHintPriority(TCellHintPriority AValue) { CellHintPriority = static_cast<TxCellHintPriority>(AValue); }
  TGridZoneSet GridHeaderHotZones() const { return TGridZoneSet::FromBits(HeaderHotZones.Bits()); }
  void SetGridHeaderHotZones(TGridZoneSet AValue) { HeaderHotZones = TxGridZoneSet::FromBits(AValue.Bits()); }
  TGridZoneSet GridHeaderPushZones() const { return TGridZoneSet::FromBits(HeaderPushZones.Bits()); }
  void SetGridHeaderPushZones(TGridZoneSet AValue) { HeaderPushZones = TxGridZoneSet::FromBits(AValue.Bits()); }
  // The platform's state of a cell.
  static TGridDrawState GridDrawState(TxGridDrawState AState, bool ARowHighlight);

  TOnSelectCellEvent OnSelectCell;
  TOnPrepareCanvasEvent OnPrepareCanvasEvent;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;
  THdrEvent OnHeaderClick;
  THdrEvent OnHeaderSized;
  TGridOperationEvent OnColRowMoved;
  TGridOperationEvent OnColRowDeleted;
  TNotifyEvent OnEditingDone;
  // The platform's kinds of the engine's selection, entry-checking and
  // hint events (published as OnSelection, OnValidateEntry, OnGetCellHint),
  // and the comparison of two cells while sorting (SortColRow).
  TOnSelectEvent OnGridSelection;
  TValidateEntryEvent OnGridValidateEntry;
  TGetCellHintEvent OnGridGetCellHint;
  TOnCompareCells OnCompareCells;
  // Sorts the rows (IsColumn) by the cells of column Index from row FromIndex
  // to ToIndex (all rows below the fixed ones by default), or the columns by
  // a row's cells; OnCompareCells decides, else the texts.
  void SortColRow(bool IsColumn, Integer Index, Integer FromIndex = -1, Integer ToIndex = -1);

 protected:
  TxGridColumns* CreateColumns() override;
  bool SelectCell(Integer aCol, Integer aRow) override;
  void DoPrepareCanvas(Integer aCol, Integer aRow, TxGridDrawState aState) override;
  void HeaderClick(bool IsColumn, Integer Index, const TPoint& MousePos) override;
  void HeaderSized(bool IsColumn, Integer Index) override;
  void ColRowMoved(bool IsColumn, Integer FromIndex, Integer ToIndex) override;
  void ColRowDeleted(bool IsColumn, Integer Index) override;
  bool RowHasContent(Integer aRow) const override;
  virtual Integer DoCompareCells(Integer ACol, Integer ARow, Integer BCol, Integer BRow);
  void DoEditingDone() override {
    if (OnEditingDone) OnEditingDone(this);
  }
  // Escape in the editor gives the cell its text back and hides the editor.
  void KeyDown(Word& AKey, TShiftState AShift) override;
  // The current cell's focus rectangle while the grid has the focus.
  void DrawFocusRect(Integer aCol, Integer aRow, const TRect& ARect) override;

 private:
  void ForwardSelection(TObject*, Integer aCol, Integer aRow) {
    if (OnGridSelection) OnGridSelection(this, aCol, aRow);
  }
  void ForwardValidateEntry(TObject*, Integer aCol, Integer aRow, const AnsiString& OldValue, AnsiString& NewValue) {
    if (OnGridValidateEntry) OnGridValidateEntry(this, aCol, aRow, OldValue, NewValue);
  }
  void ForwardGetCellHint(TObject*, Integer aCol, Integer aRow, AnsiString& HintText) {
    if (OnGridGetCellHint) OnGridGetCellHint(this, aCol, aRow, HintText);
  }
  bool FSkipContentCheck = false;
};

class TCustomDrawGrid : public TCustomGrid {
  VP_CLASS(TCustomDrawGrid, TCustomGrid)
 public:
  explicit TCustomDrawGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}
  static void Publish(TPublisher& P);
  TOnDrawCell OnDrawCell;

 protected:
  void DrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) override;
  // The cell's own drawing when no OnDrawCell handler draws it.
  virtual void DefaultDrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState);
  AnsiString GetEditText(Integer aCol, Integer aRow) override;
  void SetEditText(Integer aCol, Integer aRow, const AnsiString& Value) override;
  // The number a row shows in the fixed first column with
  // goFixedRowNumbering (1 for the first row below the fixed ones); empty
  // for other cells and without it.
  AnsiString RowNumber(Integer aCol, Integer aRow) const;
};

class TDrawGrid : public TCustomDrawGrid {
  VP_CLASS(TDrawGrid, TCustomDrawGrid)
 public:
  explicit TDrawGrid(TComponent* AOwner) : TCustomDrawGrid(AOwner) {}
};

class TCustomStringGrid : public TCustomDrawGrid {
  VP_CLASS(TCustomStringGrid, TCustomDrawGrid)
 public:
  explicit TCustomStringGrid(TComponent* AOwner);
  ~TCustomStringGrid() override;
  static void Publish(TPublisher& P);

  // EGridException "Grid index out of range." outside the grid.
  AnsiString Cells(Integer aCol, Integer aRow) const;
  virtual void SetCells(Integer aCol, Integer aRow, const AnsiString& AValue);
  TObject* Objects(Integer aCol, Integer aRow) const;
  void SetObjects(Integer aCol, Integer aRow, TObject* AValue);
  // A column's or row's texts (a new list the caller frees), and setting
  // them from a list.
  TStrings* Cols(Integer Index) const { return Line(true, Index); }
  void SetCols(Integer Index, TStrings* AValue) { SetLine(true, Index, AValue); }
  TStrings* Rows(Integer Index) const { return Line(false, Index); }
  void SetRows(Integer Index, TStrings* AValue) { SetLine(false, Index, AValue); }
  // Every cell's text and object cleared.
  void Clean();
  void DeleteCol(Integer Index) { DeleteColRow(true, Index); }
  void DeleteRow(Integer Index) { DeleteColRow(false, Index); }
  void AutoSizeColumn(Integer aCol) { AutoAdjustColumn(aCol); }
  void AutoSizeColumns();
  // The cells (the selection's, or all) as lines of tab-separated texts.
  void CopyToClipboard(bool AUseSelection = false);
  // CSV: every column; with the header the first line is row 0 (the
  // titles), the others the rows from FixedRows on.  A delimiter of 0
  // separates nothing.
  void SaveToCSVStream(TStream* AStream, char ADelimiter = ',', bool WithHeader = true,
                       bool VisibleColumnsOnly = false);
  void SaveToCSVFile(const AnsiString& AFileName, char ADelimiter = ',', bool WithHeader = true,
                     bool VisibleColumnsOnly = false);
  void LoadFromCSVStream(TStream* AStream, char ADelimiter = ',', bool WithHeader = true, Integer FromLine = 0,
                         bool SkipEmptyLines = true);
  void LoadFromCSVFile(const AnsiString& AFileName, char ADelimiter = ',', bool WithHeader = true,
                       Integer FromLine = 0, bool SkipEmptyLines = true);

  AnsiString GetCells(Integer aCol, Integer aRow) const override;

 protected:
  void DefaultDrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) override;
  AnsiString GetEditText(Integer aCol, Integer aRow) override;
  void SetEditText(Integer aCol, Integer aRow, const AnsiString& Value) override;
  void SizeChanged(Integer OldColCount, Integer OldRowCount) override;
  void ColRowMoved(bool IsColumn, Integer FromIndex, Integer ToIndex) override;
  void ColRowDeleted(bool IsColumn, Integer Index) override;
  void AutoAdjustColumn(Integer aCol) override;
  void DoCopyToClipboard() override { CopyToClipboard(true); }
  void DefineProperties(TFiler* AFiler) override;
  // A click on a check box cell, or Space on the current one, toggles it.
  void CellClick(Integer aCol, Integer aRow, TMouseButton Button, const TPoint& MousePos) override;
  void KeyDown(Word& AKey, TShiftState AShift) override;

 private:
  // Whether the cell shows a check box the user may change.
  bool IsCheckboxCell(Integer aCol, Integer aRow) const;
  // The current cell's check box changed: checked becomes unchecked, an
  // unchecked or grayed one checked (its text the column's value).
  void ToggleCheckbox();
  struct TCellData {
    AnsiString Text;
    TObject* Object = nullptr;
  };
  void CheckCell(Integer aCol, Integer aRow) const;
  TStrings* Line(bool IsColumn, Integer Index) const;
  void SetLine(bool IsColumn, Integer Index, TStrings* AValue);
  const TCellData* FindCell(Integer aCol, Integer aRow) const;
  TCellData& CellData(Integer aCol, Integer aRow);
  // Row by row; a row holds cells up to the last one set.
  std::vector<std::vector<TCellData>> FData;
};

class TStringGrid : public TCustomStringGrid {
  VP_CLASS(TStringGrid, TCustomStringGrid)
 public:
  explicit TStringGrid(TComponent* AOwner) : TCustomStringGrid(AOwner) {}
};

// A two-column grid of keys and values: one row per line "key=value" of its
// Strings, under a title row.
class TValueListEditor : public TCustomStringGrid {
  VP_CLASS(TValueListEditor, TCustomStringGrid)
 public:
  explicit TValueListEditor(TComponent* AOwner);
  ~TValueListEditor() override;
  static void Publish(TPublisher& P);
  TStrings* Strings() const { return FStrings; }
  void SetStrings(TStrings* AValue) { FStrings->Assign(AValue); }
  TStrings* TitleCaptions() const { return FTitleCaptions; }
  void SetTitleCaptions(TStrings* AValue) { FTitleCaptions->Assign(AValue); }
  AnsiString Keys(Integer Index) const;
  void SetKeys(Integer Index, const AnsiString& AValue);
  AnsiString Values(const AnsiString& Key) const;
  void SetValues(const AnsiString& Key, const AnsiString& AValue);
  bool FindRow(const AnsiString& KeyName, Integer& aRow) const;
  Integer InsertRow(const AnsiString& KeyName, const AnsiString& Value, bool Append);
  bool IsEmptyRow(Integer aRow) const;
  void Clear();
  bool Modified = false;
  void SetCells(Integer aCol, Integer aRow, const AnsiString& AValue) override;
  AnsiString GetCells(Integer aCol, Integer aRow) const override;

 protected:
  void SetEditText(Integer aCol, Integer aRow, const AnsiString& Value) override;
  void ColRowDeleted(bool IsColumn, Integer Index) override;
  // The key column keeps its width; the value column fills the rest.
  void GetAutoFillColumnInfo(Integer Index, Integer& aMin, Integer& aMax, Integer& aPriority) override;

 private:
  void StringsChanged();
  void StringsChangedEvent(TObject*) { StringsChanged(); }
  void TitlesChangedEvent(TObject*) { Invalidate(); }
  TStringList* FStrings;
  TStringList* FTitleCaptions;
  bool FSyncing = false;
};
