// The data-aware grid: TCustomXDBGrid on the extended grid shows the records
// of a dataset reached through a data source, one grid row per record of its
// data link's buffer (as many records as rows are visible), one grid column
// per TxColumn.  A column may show a second field in the lower half of its
// cells.  Titles sort the dataset through two hooks the host fills in (the
// grid knows no dataset class); a row-select grid searches incrementally and
// Ctrl+F opens a filter form.  TxDBGrid publishes it.
//
// Files: xDBGrids.cpp (columns, the data link, layout, drawing), and
// xDBGrids_input.cpp (keys, mouse, editing, scrolling, sorting, search,
// the filter and the bookmark list).
#pragma once

#include <vector>

#include "controls/xGrids.h"
#include "platform/dataset/db.h"
#include "platform/ui/actnlist.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

class TCustomXDBGrid;
class TxColumn;

// --- Enumerations ----------------------------------------------------------------------------

VP_ENUM(TxSortOrder, soxNone, soxAscending, soxDescending)
VP_ENUM(TCellCursorPos, ccpTop, ccpBottom)
VP_ENUM(TxDbGridOption, xdgEditing, xdgTitles, xdgIndicator, xdgColumnResize, xdgColumnMove, xdgColLines,
        xdgRowLines, xdgTabs, xdgAlwaysShowEditor, xdgRowSelect, xdgAlwaysShowSelection, xdgConfirmDelete,
        xdgCancelOnExit, xdgMultiselect, xdgHeaderHotTracking, xdgHeaderPushedLook, xdgPersistentMultiSelect,
        xdgAutoSizeColumns, xdgAnyButtonCanSelect, xdgDisableDelete, xdgDisableInsert, xdgCellHints,
        xdgTruncCellHints, xdgCellEllipsis, xdgAutoLocate, xdgAutoSortIcon, xdgRowHighLight)
using TxDbGridOptions = TSet<TxDbGridOption>;
VP_SET_TYPE(TxDbGridOptions, TxDbGridOption)
VP_ENUM(TxDbGridExtraOption, dgeAutoColumns, dgeCheckboxColumn)
using TxDbGridExtraOptions = TSet<TxDbGridExtraOption>;
VP_SET_TYPE(TxDbGridExtraOptions, TxDbGridExtraOption)
// Its own scope: the base grid's mouse states have an xgsNormal too.
enum class TxGridStyle { xgsNormal, xgsClassic };
VP_ENUM_TYPE(TxGridStyle, xgsNormal, xgsClassic)
enum TxDbGridStatusItem { gsUpdatingData, gsAddingAutoColumns, gsRemovingAutoColumns, gsAutoSized, gsStartEditing };
using TxDbGridStatus = TSet<TxDbGridStatusItem>;

VP_EXCEPTION(EInvalidGridOperation, Exception)

// --- Events ----------------------------------------------------------------------------------

using TxDBGridClickEvent = TMethodPtr<void(TxColumn* Column, TCellCursorPos CellPos)>;
VP_METHOD_TYPE(TxDBGridClickEvent, {"Column", "TxColumn", {pfAddress}}, {"CellPos", "TCellCursorPos", {}})
using TxMovedEvent = TMethodPtr<void(TObject* Sender, Integer FromIndex, Integer ToIndex), struct TxMovedEventTag>;
VP_METHOD_TYPE(TxMovedEvent, {"Sender", "TObject", {pfAddress}}, {"FromIndex", "LongInt", {}},
               {"ToIndex", "LongInt", {}})
using TxDrawColumnCellEvent =
    TMethodPtr<void(TObject* Sender, const TRect& Rect, Integer DataCol, TxColumn* Column, TxGridDrawState State)>;
VP_METHOD_TYPE(TxDrawColumnCellEvent, {"Sender", "TObject", {pfAddress}}, {"Rect", "TRect", {pfConst}},
               {"DataCol", "LongInt", {}}, {"Column", "TxColumn", {pfAddress}}, {"State", "TxGridDrawState", {}})
using TOnEditButtonClick = TMethodPtr<void(TObject* Sender, TxColumn* Column, TCellCursorPos CCPos)>;
VP_METHOD_TYPE(TOnEditButtonClick, {"Sender", "TObject", {pfAddress}}, {"Column", "TxColumn", {pfAddress}},
               {"CCPos", "TCellCursorPos", {}})
using TOnGetImageIndexFromField = TMethodPtr<Integer(TField* F, Integer ColIndex)>;
VP_METHOD_TYPE(TOnGetImageIndexFromField, {"F", "TField", {pfAddress}}, {"ColIndex", "LongInt", {}})
using TxDbGridCellHintEvent =
    TMethodPtr<void(TObject* Sender, TxColumn* Column, AnsiString& AText), struct TxDbGridCellHintTag>;
VP_METHOD_TYPE(TxDbGridCellHintEvent, {"Sender", "TObject", {pfAddress}}, {"Column", "TxColumn", {pfAddress}},
               {"AText", "AnsiString", {pfVar}})
using TxPrepareDbGridCanvasEvent =
    TMethodPtr<void(TObject* Sender, Integer DataCol, TxColumn* Column, TxGridDrawState AState)>;
VP_METHOD_TYPE(TxPrepareDbGridCanvasEvent, {"Sender", "TObject", {pfAddress}}, {"DataCol", "LongInt", {}},
               {"Column", "TxColumn", {pfAddress}}, {"AState", "TxGridDrawState", {}})
using TxDbGridSelEditorEvent = TMethodPtr<void(TObject* Sender, TxColumn* Column, TWinControl*& Editor)>;
VP_METHOD_TYPE(TxDbGridSelEditorEvent, {"Sender", "TObject", {pfAddress}}, {"Column", "TxColumn", {pfAddress}},
               {"Editor", "TWinControl", {pfVar}})
using TxDbGridCheckboxStateEvent = TMethodPtr<void(TObject* Sender, TxColumn* Column, TCheckBoxState& AState)>;
VP_METHOD_TYPE(TxDbGridCheckboxStateEvent, {"Sender", "TObject", {pfAddress}}, {"Column", "TxColumn", {pfAddress}},
               {"AState", "TCheckBoxState", {pfVar}})
using TxGetDbEditMaskEvent =
    TMethodPtr<void(TObject* Sender, TField* Field, AnsiString& Value), struct TxGetDbEditMaskTag>;
VP_METHOD_TYPE(TxGetDbEditMaskEvent, {"Sender", "TObject", {pfAddress}}, {"Field", "TField", {pfConst}},
               {"Value", "AnsiString", {pfVar}})
using TxDbGridCheckBoxBitmapEvent =
    TMethodPtr<void(TObject* Sender, TCheckBoxState CheckedState, TBitmap*& ABitmap), struct TxDbGridCheckBoxBitmapTag>;
VP_METHOD_TYPE(TxDbGridCheckBoxBitmapEvent, {"Sender", "TObject", {pfAddress}},
               {"CheckedState", "TCheckBoxState", {pfConst}}, {"ABitmap", "TBitmap", {pfVar}})

// The two sort hooks the host fills in at start-up.
using TApplyDataSetSortHook = void (*)(TDataSet* DataSet, TxColumn* Column, bool IsSecondLine);
using TReadDataSetSortHook = void (*)(TDataSet* DataSet, AnsiString& FieldName, bool& Descending);
extern TApplyDataSetSortHook ApplyDataSetSortHook;
extern TReadDataSetSortHook ReadDataSetSortHook;

// --- Row-highlight rules -------------------------------------------------------------------------

class TRowsHighLightItem : public TCollectionItem {
  VP_CLASS(TRowsHighLightItem, TCollectionItem)
 public:
  explicit TRowsHighLightItem(TCollection* ACollection) : TCollectionItem(ACollection) {}
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  AnsiString FieldName;
  AnsiString FieldValue;
  TColor Color = clNone;
  TColor FontColor = 0;
  bool CellOnly = false;
};

class TRowsHightLightItems : public TCollection {
  VP_CLASS(TRowsHightLightItems, TCollection)
 public:
  explicit TRowsHightLightItems(TCustomXDBGrid* AGrid);
  TRowsHighLightItem* Items(Integer AIndex) const {
    return static_cast<TRowsHighLightItem*>(TCollection::Items(AIndex));
  }
  TRowsHighLightItem* Add() { return static_cast<TRowsHighLightItem*>(TCollection::Add()); }

 protected:
  TPersistent* GetOwner() const override;
  void Update(TCollectionItem* AItem) override;

 private:
  TCustomXDBGrid* FGrid;
};

// --- Columns ---------------------------------------------------------------------------------

class TImagesIndexes : public TStringList {
  VP_CLASS(TImagesIndexes, TStringList)
};

class TxColumnTitle : public TxGridColumnTitle {
  VP_CLASS(TxColumnTitle, TxGridColumnTitle)
 public:
  explicit TxColumnTitle(TxGridColumn* TheColumn) : TxGridColumnTitle(TheColumn) {}

 protected:
  AnsiString GetDefaultCaption() const override;
  AnsiString GetDefaultxCaption() const override;
};

class TxColumn : public TxGridColumn {
  VP_CLASS(TxColumn, TxGridColumn)
  friend class TxDBGridColumns;
  friend class TCustomXDBGrid;

 public:
  explicit TxColumn(TCollection* ACollection);
  ~TxColumn() override;
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;

  TCustomXDBGrid* DBGrid() const;
  TField* Field();
  void SetField(TField* AValue);
  TField* xField();
  void SetxField(TField* AValue);
  // The linked fields as they stand (no new lookup).
  TField* LinkedField() const { return FField; }
  TField* LinkedxField() const { return FxField; }
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& AValue);
  const AnsiString& xFieldName() const { return FxFieldName; }
  void SetxFieldName(const AnsiString& AValue);
  AnsiString DisplayFormat() const;
  void SetDisplayFormat(const AnsiString& AValue);
  AnsiString xDisplayFormat() const;
  void SetxDisplayFormat(const AnsiString& AValue);
  TAlignment xAlignment() const { return FxAlignment.Set ? FxAlignment.Value : GetDefaultxAlignment(); }
  void SetxAlignment(TAlignment AValue);
  bool DrawImage() const { return FDrawImage; }
  void SetDrawImage(bool AValue) { SetFlag(FDrawImage, AValue); }
  bool xDrawImage() const { return FxDrawImage; }
  void SetxDrawImage(bool AValue) { SetFlag(FxDrawImage, AValue); }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValue) { SetFlag(FWordWrap, AValue); }
  bool xWordWrap() const { return FxWordWrap; }
  void SetxWordWrap(bool AValue) { SetFlag(FxWordWrap, AValue); }
  Integer PrcWidth() const { return FPrcWidth; }
  void SetPrcWidth(Integer AValue);
  TxSortOrder Sorted() const { return FSorted; }
  void SetSorted(TxSortOrder AValue);
  TxSortOrder xSorted() const { return FxSorted; }
  void SetxSorted(TxSortOrder AValue);
  TImagesIndexes* ImagesIndexes() const { return FImagesIndexes; }
  void SetImagesIndexes(TImagesIndexes* AValue);
  TImagesIndexes* xImagesIndexes() const { return FxImagesIndexes; }
  void SetxImagesIndexes(TImagesIndexes* AValue);
  bool IsDisplayFormatStored() const { return FDisplayFormat.Set; }
  bool IsxDisplayFormatStored() const { return FxDisplayFormat.Set; }
  bool IsxAlignmentStored() const { return FxAlignment.Set; }
  TxColumnTitle* ColumnTitle() const { return static_cast<TxColumnTitle*>(Title()); }
  void SetColumnTitle(TxColumnTitle* AValue) { SetTitle(AValue); }

  bool IsAutomaticColumn = false;
  Integer DesignIndex = 10000;

  void LinkField();
  void LinkxField();
  TAlignment GetDefaultAlignment() const override;
  virtual TAlignment GetDefaultxAlignment() const;
  bool GetDefaultReadOnly() const override;
  bool GetDefaultVisible() const override;
  AnsiString GetDefaultValueChecked() const override;
  Integer GetDefaultWidth() const override;
  bool IsDefault() const override;

 protected:
  AnsiString GetDisplayName() const override;
  TxGridColumnTitle* CreateTitle() override { return new TxColumnTitle(this); }

 private:
  void SetFlag(bool& AField, bool AValue);
  static void ApplyFormat(TField* AField, const TxOptional<AnsiString>& AFormat);
  TxOptional<AnsiString> FDisplayFormat, FxDisplayFormat;
  AnsiString FFieldName, FxFieldName;
  TField* FField = nullptr;
  TField* FxField = nullptr;
  bool FDrawImage = false, FxDrawImage = false;
  TxOptional<TAlignment> FxAlignment;
  bool FWordWrap = false, FxWordWrap = false;
  Integer FPrcWidth = 0;
  TxSortOrder FSorted = soxNone, FxSorted = soxNone;
  TImagesIndexes* FImagesIndexes;
  TImagesIndexes* FxImagesIndexes;
};

class TxDBGridColumns : public TxGridColumns {
  VP_CLASS(TxDBGridColumns, TxGridColumns)
 public:
  TxDBGridColumns(TCustomXGrid* AGrid, TClass AItemClass) : TxGridColumns(AGrid, AItemClass) {}
  TxColumn* Add();
  TxColumn* Items(Integer AIndex) const { return static_cast<TxColumn*>(TxGridColumns::Items(AIndex)); }
  void SetItems(Integer AIndex, TxColumn* AValue) { Items(AIndex)->Assign(AValue); }
  void ResetSorted();
  TxColumn* ColumnFromField(TField* AField) const;
  bool HasAutomaticColumns() const;
  bool HasDesignColumns() const;
  void RemoveAutoColumns();
  void ResetColumnsOrder(Integer AOrder);
  void LinkFields();

 protected:
  void Update(TCollectionItem* AItem) override;
};

// --- The data link ---------------------------------------------------------------------------

using TxDataSetScrolledEvent = TMethodPtr<void(TDataSet* DataSet, Integer Distance)>;
using TxRecordChangedEvent = TMethodPtr<void(TField* Field), struct TxRecordChangedTag>;

class TxComponentDataLink : public TDataLink {
  VP_CLASS(TxComponentDataLink, TDataLink)
 public:
  TxComponentDataLink() = default;
  const AnsiString& DataSetName() const { return FDataSetName; }
  bool Modified = false;
  bool VisualControl = true;
  TDataSetNotifyEvent OnDataSetChanged, OnDataSetClose, OnDataSetOpen, OnEditingChanged, OnInvalidDataSet,
      OnInvalidDataSource, OnLayoutChanged, OnNewDataSet, OnUpdateData;
  TxDataSetScrolledEvent OnDataSetScrolled;
  TxRecordChangedEvent OnRecordChanged;

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer ADistance) override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* AField) override;
  void UpdateData() override;

 private:
  TDataSet* FDataSet = nullptr;
  AnsiString FDataSetName;
};

// --- The marked records ----------------------------------------------------------------------------

class TxBookmarkList : public TObject {
  VP_CLASS(TxBookmarkList, TObject)
 public:
  explicit TxBookmarkList(TCustomXDBGrid* AGrid) : FGrid(AGrid) {}
  Integer Count() const { return static_cast<Integer>(FList.size()); }
  const TBookmark& Items(Integer AIndex) const { return FList.at(static_cast<std::size_t>(AIndex)); }
  bool CurrentRowSelected();
  void SetCurrentRowSelected(bool AValue);
  Integer IndexOf(const TBookmark& ABookmark);
  void Clear();
  bool Find(const TBookmark& ABookmark, Integer& AIndex);

 private:
  TDataSet* CheckActive();
  Integer Compare(const TBookmark& A, const TBookmark& B) const;
  std::vector<TBookmark> FList;
  TCustomXDBGrid* FGrid;
  TDataSet* FDataSet = nullptr;
  bool FCanBinarySearch = true;
};

// --- The grid ------------------------------------------------------------------------------------

class TCustomXDBGrid : public TCustomXGrid {
  VP_CLASS(TCustomXDBGrid, TCustomXGrid)
 public:
  explicit TCustomXDBGrid(TComponent* AOwner);
  ~TCustomXDBGrid() override;
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  void AssignTo(TPersistent* ADest) override;

  void SetFixedCols(Integer AValue) override;
  TRect CellRect(Integer aCol, Integer aRow) const override;
  TxComponentDataLink* DataLink() const { return FDataLink; }
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* AValue);
  TxDbGridOptions DBOptions() const { return FDBOptions; }
  void SetDBOptions(TxDbGridOptions AValue);
  TxDbGridExtraOptions OptionsExtra() const { return FOptionsExtra; }
  void SetOptionsExtra(TxDbGridExtraOptions AValue);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue);
  TxDBGridColumns* DBColumns() const { return static_cast<TxDBGridColumns*>(Columns()); }
  void SetDBColumns(TxDBGridColumns* AValue) { Columns()->Assign(AValue); }
  bool DoubleRowHeight() const;
  void SetDoubleRowHeight(bool AValue);
  Integer IncRowHight() const { return FIncRowHight; }
  void SetIncRowHight(Integer AValue);
  TxGridStyle xStyle() const { return FxStyle; }
  void SetxStyle(TxGridStyle AValue);
  TColor xLineColor() const { return FxLineColor; }
  void SetxLineColor(TColor AValue);
  TColor MidleLineColor() const { return FMidleLineColor; }
  void SetMidleLineColor(TColor AValue);
  bool DrawMidleLine() const { return FDrawMidleLine; }
  void SetDrawMidleLine(bool AValue);
  TRowsHightLightItems* RowsHighLights() const { return FRowsHighLights; }
  void SetRowsHighLights(TRowsHightLightItems* AValue) { FRowsHighLights->Assign(AValue); }
  TPanel* LocateInfoPanel() const { return FLocateInfoPanel; }
  void SetLocateInfoPanel(TPanel* AValue);
  TBasicAction* InsertAction() const { return FActions[0]; }
  void SetInsertAction(TBasicAction* AValue) { SetAction(0, AValue); }
  TBasicAction* EditAction() const { return FActions[1]; }
  void SetEditAction(TBasicAction* AValue) { SetAction(1, AValue); }
  TBasicAction* SelectAction() const { return FActions[2]; }
  void SetSelectAction(TBasicAction* AValue) { SetAction(2, AValue); }
  TBasicAction* DeleteAction() const { return FActions[3]; }
  void SetDeleteAction(TBasicAction* AValue) { SetAction(3, AValue); }

  // --- Public members of scripts
  TField* SelectedField();
  void SetSelectedField(TField* AValue);
  Integer SelectedIndex() const;
  void SetSelectedIndex(Integer AValue) { SetCol(AValue + FirstGridColumn()); }
  TxColumn* SelectedColumn() const;
  AnsiString SortedField() const;
  const AnsiString& LocateStr() const { return FLocateStr; }
  void SetLocateStr(const AnsiString& AValue);
  void CheckSortingImage();
  void ActivateFilter(const AnsiString& AFieldName, const AnsiString& AValue, bool IsCaseInsensitive = false,
                      bool ContainingValue = true);
  void ResetFilter();
  void ShowFilterForm(TField* F, AnsiString ACaption, const AnsiString& InputStr);
  TxBookmarkList* SelectedRows() const { return FSelectedRows; }
  TCellCursorPos CellCursorPos() const { return FCellCursorPos; }
  TxDbGridStatus GridStatus() const { return FGridStatus; }
  Integer EditingColumn() const { return FEditingColumn; }
  // The form the last ShowFilterForm made (nil once it closed).
  static TForm* LastFilterForm();

  bool AutoSort = true;
  bool UserAutoFilter = true;
  bool ThumbTrack = true;
  TColor SelectedFontColor = 0x800000;
  TxDBGridClickEvent OnCellClick, OnTitleClick;
  TNotifyEvent OnColEnter, OnColExit, OnColumnSized, OnChangeLocateStr;
  TxMovedEvent OnColumnMoved;
  TxDrawColumnCellEvent OnDrawColumnCell;
  TOnEditButtonClick OnEditButtonClick;
  TxDbGridCellHintEvent OnDBGetCellHint;
  TxPrepareDbGridCanvasEvent OnDBPrepareCanvas;
  TxDbGridSelEditorEvent OnDBSelectEditor;
  TxDbGridCheckboxStateEvent OnUserCheckboxState;
  TOnGetImageIndexFromField OnImageIndexFromField;
  // Stored and published; the grid never calls it.
  TxGetDbEditMaskEvent OnFieldEditMask;
  // May replace the image of a check box (published as OnUserCheckboxBitmap).
  TxDbGridCheckBoxBitmapEvent OnDBUserCheckboxBitmap;

  // --- Layout
  void BeginLayout() { ++FLayoutCount; }
  void EndLayout();
  void LayoutChanged();
  void UpdateActive();
  virtual void UpdateData();
  Integer GetGridColumnFromField(TField* AField) const;
  // The first-line and second-line field of a grid column.
  TField* GetFieldFromGridColumn(Integer aCol) const;
  TField* GetxFieldFromGridColumn(Integer aCol) const;
  TxColumnButtonStyle ColumnEditorStyle(Integer aCol, TField* F) const;
  // The record operations the keyboard uses.
  void ChangeFontSize(Integer AStep);
  void ToggleSelectedRecord();
  bool GridCanModify();
  bool GridCanDelete();
  void SortByColumn(TxColumn* AColumn, bool IsSecondLine);

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void BoundsChanged(bool AFromLayout) override;
  void FontChanged() override;
  void KeyDown(Word& AKey, TShiftState AShift) override;
  void UTF8KeyPress(TUTF8Char& AChar) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseMove(TShiftState AShift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  bool DoMouseWheel(TShiftState AShift, Integer AWheelDelta, const TPoint& AMousePos) override;
  void DoExit() override;

  void BeforeMoveSelection(Integer DCol, Integer DRow) override;
  void CellClick(Integer aCol, Integer aRow, TMouseButton Button, const TPoint& MousePos) override;
  void ColRowMoved(bool IsColumn, Integer FromIndex, Integer ToIndex) override;
  TxGridColumns* CreateColumns() override;
  void DoEditButtonClick(Integer aCol, Integer aRow) override;
  void DoEditorShow() override;
  void DoPrepareCanvas(Integer aCol, Integer aRow, TxGridDrawState aState) override;
  void DrawAllRows() override;
  void DrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) override;
  void DrawCellGrid(Integer aCol, Integer aRow, const TRect& aRect, TxGridDrawState aState) override;
  void DrawColumnText(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) override;
  void DrawFocusRect(Integer aCol, Integer aRow, const TRect& ARect) override;
  void DrawRow(Integer aRow) override;
  void EditorDoGetValue() override;
  bool EditorCanAcceptKey(const TUTF8Char& Ch) override;
  bool EditorIsReadOnly() override;
  void EditorTextChanged(Integer aCol, Integer aRow, const AnsiString& aText) override;
  Integer FirstGridColumn() const override;
  AnsiString GetCellHintText(Integer aCol, Integer aRow) override;
  TBitmap* GetImageForCheckBox(Integer aCol, Integer aRow, TCheckBoxState CheckedState) override;
  AnsiString GetCells(Integer aCol, Integer aRow) const override;
  // The text a cell shows for its field: "(blob)" for a binary blob, else
  // the field's display text.
  virtual AnsiString FieldText(TField* AField) const;
  TAlignment GetDefaultColumnAlignment(Integer Column) const override;
  Integer GetDefaultColumnWidth(Integer Column) const override;
  bool GetDefaultColumnReadOnly(Integer Column) const override;
  AnsiString GetDefaultColumnTitle(Integer Column) const override;
  Integer GetDefaultRowHeight() override;
  void GetSelectedState(TxGridDrawState AState, bool& IsSelected) const override;
  AnsiString GetEditText(Integer aCol, Integer aRow) override;
  AnsiString GetTruncCellHintText(Integer aCol, Integer aRow) override;
  void HeaderClick(bool IsColumn, Integer Index, const TPoint& MousePos) override;
  void HeaderSized(bool IsColumn, Integer Index) override;
  bool GetIsCellTitle(Integer aCol, Integer aRow) const override;
  bool GetIsCellSelected(Integer aCol, Integer aRow) const override;
  bool MouseButtonAllowed(TMouseButton Button) const override;
  void MoveSelection() override;
  bool IsRowsHighLightsStored() const override { return FRowsHighLights->Count() > 0; }
  void PrepareRowHighlight(Integer aCol, Integer aRow, TxGridDrawState aState) override;
  void PrepareCanvas(Integer aCol, Integer aRow, TxGridDrawState aState) override;
  void PrepareCellHints(Integer aCol, Integer aRow) override;
  void UnprepareCellHints() override;
  void ResetSizes() override;
  void SelectEditor() override;
  bool SelectCell(Integer aCol, Integer aRow) override;
  void SetEditText(Integer aCol, Integer aRow, const AnsiString& Value) override;
  TWinControl* EditorByStyle(TxColumnButtonStyle Style) override;
  void GetSBRanges(bool HsbVisible, bool VsbVisible, Integer& HsbRange, Integer& VsbRange, Integer& HsbPage,
                  Integer& VsbPage, Integer& HsbPos, Integer& VsbPos) override;
  void ScrollMessage(bool AHorizontal, TScrollCode ACode, Integer APosition) override;
  virtual void DrawIndicator(TCanvas* ACanvas, const TRect& R, TDataSetState AState, bool AMultiSel);
  virtual void LinkActive(bool Value);

 private:
  friend class TxBookmarkList;
  friend class TxDBGridColumns;
  friend class TxColumn;
  void SetAction(Integer AIndex, TBasicAction* AValue);
  // Data link events.
  void OnDataSetChangedLink(TDataSet* ADataSet);
  void OnDataSetOpenLink(TDataSet* ADataSet);
  void OnDataSetCloseLink(TDataSet* ADataSet);
  void OnDataSetScrolledLink(TDataSet* ADataSet, Integer ADistance);
  void OnEditingChangedLink(TDataSet* ADataSet);
  void OnLayoutChangedLink(TDataSet* ADataSet);
  void OnRecordChangedLink(TField* AField);
  void OnUpdateDataLink(TDataSet* ADataSet);
  void DoLayoutChanged();
  Integer UpdateGridCounts();
  void EmptyGrid();
  void UpdateBufferCount();
  void UpdateAutoSizeColumns();
  void ApplyPercentWidths();
  void AddAutomaticColumns();
  void RemoveAutomaticColumns();
  void UpdateScrollbarRange();
  void GetScrollbarParams(Integer& ARange, Integer& APage, Integer& APos);
  void ShowSortFromDataSet();
  void DoLocate();
  void FilterRecordHook(TDataSet* ADataSet, bool& Accept);
  void DefaultDrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState);
  void DrawCellTextEx(TRect R, const AnsiString& AText, bool AWordWrap);
  void DrawCheckLine(Integer aCol, TxColumn* AColumn, TField* F, const TRect& R, bool ASecond);
  TCheckBoxState FieldCheckState(TxColumn* AColumn, TField* F);
  void DrawFieldImage(const TRect& R, TxColumn* C, TField* F, TImagesIndexes* AMap);
  TField* VisibleField(Integer AIndex) const;
  Integer FieldIndexFromGridColumn(Integer aCol) const;
  TField* EditedField();
  bool HasDataSet() const;
  bool IsEOF() const;
  bool IsEmptyInsert() const;
  void MoveUpLine();
  void MoveDownLine();
  void ClearSelection(bool ASelCurrent);
  void SelectRecord(bool AValue);
  void SelectNext(bool AStart, bool ADown);
  void ToggleSelectedCheckbox();
  void CopyFieldToClipboard();
  void EditorCancelEditing();
  bool ActionCanSelect();
  void MoveSelDB(bool AReset, Integer DCol, Integer DRow);
  void StartUpdating();
  void EndUpdating();
  bool ColumnHasSecondLine(Integer aCol) const;

  TxComponentDataLink* FDataLink;
  TxDbGridExtraOptions FOptionsExtra{dgeAutoColumns, dgeCheckboxColumn};
  TxDbGridOptions FDBOptions;
  bool FReadOnly = false;
  bool FColEnterPending = false;
  Integer FLayoutCount = 0;
  bool FDblClickPending = false;
  bool FDrawingActiveRecord = false, FDrawingMultiSelRecord = false, FDrawingEmptyDataset = false;
  Integer FLastScrollPos = 0;
  bool FSizingPending = true;
  TxDbGridStatus FGridStatus;
  TxBookmarkList* FSelectedRows;
  TBookmark FKeyBookmark;
  Integer FKeySign = 0;
  // Shift was held on the Up or Down key being handled (marks a range).
  bool FShiftMove = false;
  Integer FSavedActiveRecord = 0;
  TxGridStyle FxStyle = TxGridStyle::xgsNormal;
  TColor FxLineColor = TColor(0x80000010);
  bool FDoubleRowHeight = false;
  TCellCursorPos FCellCursorPos = ccpTop;
  Integer FIncRowHight = 0;
  TColor FMidleLineColor = 0xC0C0C0;
  bool FDrawMidleLine = true;
  TBasicAction* FActions[4] = {nullptr, nullptr, nullptr, nullptr};
  AnsiString FLocateStr;
  TPanel* FLocateInfoPanel = nullptr;
  TRowsHightLightItems* FRowsHighLights;
  Integer FEditingColumn = -1;
  AnsiString FTempText;
  AnsiString FFilterFieldName, FFilterValue;
  bool FFilterCaseSensitive = false, FFilterContaining = true;
  TFilterRecordEvent FSavedOnFilterRecord;
};

class TxDBGrid : public TCustomXDBGrid {
  VP_CLASS(TxDBGrid, TCustomXDBGrid)
 public:
  explicit TxDBGrid(TComponent* AOwner) : TCustomXDBGrid(AOwner) {}
};

// The filter form, made from its stored text (kGridFilterFormText) with the
// grid as owner.
class TGridFilterForm : public TForm {
  VP_CLASS(TGridFilterForm, TForm)
 public:
  explicit TGridFilterForm(TComponent* AOwner) : TForm(AOwner) {}
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TCheckBox* CheckBox1 = nullptr;
  TEdit* Edit1 = nullptr;
  TPanel* Panel1 = nullptr;
  TRadioButton* RadioButton1 = nullptr;
  TRadioButton* RadioButton2 = nullptr;
  TField* Field = nullptr;
  // Reads the stored text into the form and binds its handlers.
  void LoadFromText();
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Edit1KeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void Button1KeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void Edit1Enter(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& CloseAction);
  void FormDestroy(TObject* Sender);

 private:
  TCustomXDBGrid* Grid() const;
};

// The stored text of the filter form (its captions are the system's own).
extern const char* const kGridFilterFormText;
