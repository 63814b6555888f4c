// The list view: a drawn control of items with sub-items in columns, shown
// as a report (a header of columns over one row per item), a list (columns
// of captions), small icons or icons (cells in rows), as GTK 2 draws its
// tree views and icon views.  Each item holds one pointer-sized Data value
// that the list never reads through or frees.
//
// Large lists: adding items is constant time each, indexes are kept as
// items move, and painting draws only the rows in view.
#pragma once

#include <functional>
#include <unordered_set>
#include <vector>

#include "platform/classes/lists.h"
#include "platform/ui/controls.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/treeview.h"

class TListItem;
class TListItems;
class TCustomListView;

VP_ENUM(TItemChange, ctText, ctImage, ctState)
VP_ENUM(TSearchDirection, sdLeft, sdRight, sdAbove, sdBelow, sdAll)
VP_ENUM(TViewStyle, vsIcon, vsSmallIcon, vsList, vsReport)
VP_ENUM(TListItemState, lisCut, lisDropTarget, lisFocused, lisSelected)
using TListItemStates = TSet<TListItemState>;
VP_SET_TYPE(TListItemStates, TListItemState)
VP_ENUM(TSortDirection, sdAscending, sdDescending)

VP_EXCEPTION(EListViewError, Exception)

using TLVDeletedEvent = TMethodPtr<void(TObject* Sender, TListItem* Item), struct TLVDeletedEventTag>;
VP_METHOD_TYPE(TLVDeletedEvent, {"Sender", "TObject", {pfAddress}}, {"Item", "TListItem", {pfAddress}})
using TLVChangeEvent = TMethodPtr<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
VP_METHOD_TYPE(TLVChangeEvent, {"Sender", "TObject", {pfAddress}}, {"Item", "TListItem", {pfAddress}},
               {"Change", "TItemChange", {}})
class TListColumn;
using TLVColumnClickEvent = TMethodPtr<void(TObject* Sender, TListColumn* Column)>;
VP_METHOD_TYPE(TLVColumnClickEvent, {"Sender", "TObject", {pfAddress}}, {"Column", "TListColumn", {pfAddress}})
// A right click on a column's header; Point is in the list view's client
// coordinates.
using TLVColumnRClickEvent = TMethodPtr<void(TObject* Sender, TListColumn* Column, TPoint Point)>;
VP_METHOD_TYPE(TLVColumnRClickEvent, {"Sender", "TObject", {pfAddress}}, {"Column", "TListColumn", {pfAddress}},
               {"Point", "TPoint", {}})
using TLVCompareEvent =
    TMethodPtr<void(TObject* Sender, TListItem* Item1, TListItem* Item2, LongInt Data, LongInt& Compare)>;
VP_METHOD_TYPE(TLVCompareEvent, {"Sender", "TObject", {pfAddress}}, {"Item1", "TListItem", {pfAddress}},
               {"Item2", "TListItem", {pfAddress}}, {"Data", "LongInt", {}}, {"Compare", "LongInt", {pfVar}})
using TLVSelectItemEvent = TMethodPtr<void(TObject* Sender, TListItem* Item, bool Selected)>;
VP_METHOD_TYPE(TLVSelectItemEvent, {"Sender", "TObject", {pfAddress}}, {"Item", "TListItem", {pfAddress}},
               {"Selected", "Boolean", {}})
using TLVEditingEvent = TMethodPtr<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
VP_METHOD_TYPE(TLVEditingEvent, {"Sender", "TObject", {pfAddress}}, {"Item", "TListItem", {pfAddress}},
               {"AllowEdit", "Boolean", {pfVar}})
using TLVEditedEvent = TMethodPtr<void(TObject* Sender, TListItem* Item, AnsiString& AValue)>;
VP_METHOD_TYPE(TLVEditedEvent, {"Sender", "TObject", {pfAddress}}, {"Item", "TListItem", {pfAddress}},
               {"AValue", "string", {pfVar}})

// --- Items ----------------------------------------------------------------------------------

class TListItem : public TPersistent {
  VP_CLASS(TListItem, TPersistent)
 public:
  // An item of AOwner's list, not yet in it (AddItem puts it there).
  explicit TListItem(TListItems* AOwner);
  ~TListItem() override;
  void Assign(TPersistent* ASource) override;
  void BeforeDestruction() override;

  TListItems* Owner() const { return FOwner; }
  TCustomListView* ListView() const;
  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& AValue);
  Int64 Data() const { return FData; }
  void SetData(Int64 AValue) { FData = AValue; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool AValue);
  bool State(TListItemState AState) const { return FStates.Contains(AState); }
  void SetState(TListItemState AState, bool AValue);
  Integer Index() const { return FInList ? static_cast<Integer>(FIndex) : -1; }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer AValue);
  Integer StateIndex() const { return FStateIndex; }
  void SetStateIndex(Integer AValue);
  TStrings* SubItems() const { return FSubItems; }
  void SetSubItems(TStrings* AValue);
  Integer SubItemImages(Integer AIndex) const;
  void SetSubItemImages(Integer AIndex, Integer AValue);
  // The item's place in icon styles; -1 when laid out by the view.
  Integer Left() const;
  void SetLeft(Integer AValue);
  Integer Top() const;
  void SetTop(Integer AValue);
  void Delete();
  void MakeVisible(bool PartialOK);
  bool InList() const { return FInList; }

 protected:
  TPersistent* GetOwner() const override;

 private:
  friend class TListItems;
  friend class TCustomListView;
  void Changed(TItemChange AChange);
  void SubItemsChange(TObject* Sender);

  TListItems* FOwner;
  AnsiString FCaption;
  Int64 FData = 0;
  bool FChecked = false;
  TListItemStates FStates;
  Integer FImageIndex = -1, FStateIndex = -1;
  TStringList* FSubItems;
  std::vector<Integer> FSubItemImages;
  Integer FLeft = -1, FTop = -1;
  std::size_t FIndex = 0;
  bool FInList = false;
  bool FDeleting = false;
};

class TListItems : public TPersistent {
  VP_CLASS(TListItems, TPersistent)
 public:
  explicit TListItems(TCustomListView* AOwner);
  ~TListItems() override;
  void Assign(TPersistent* ASource) override;

  TCustomListView* Owner() const { return FOwner; }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // Fewer items deletes the last ones, more adds empty ones.
  void SetCount(Integer AValue);
  // EListViewError for an index out of range.
  TListItem* Item(Integer AIndex) const;
  void SetItem(Integer AIndex, TListItem* AValue);
  TListItem* Add();
  void AddItem(TListItem* AItem);
  TListItem* Insert(Integer AIndex);
  void InsertItem(TListItem* AItem, Integer AIndex);
  void Delete(Integer AIndex);
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }
  void Exchange(Integer AIndex1, Integer AIndex2);
  void Move(Integer AFromIndex, Integer AToIndex);
  TListItem* FindCaption(Integer StartIndex, const AnsiString& Value, bool Partial, bool Inclusive, bool Wrap,
                         bool PartStart = true) const;
  TListItem* FindData(Int64 AData) const;
  Integer IndexOf(const TListItem* AItem) const;
  // Raises EListViewError unless AItem is an item of this list (nil passes
  // when AAllowNil).
  void CheckOwn(const TListItem* AItem, bool AAllowNil) const;
  const std::vector<TListItem*>& List() const { return FItems; }

 protected:
  TPersistent* GetOwner() const override;
  // The stored items ("LazData"; the older "Data" is read too).
  void DefineProperties(TFiler* AFiler) override;

 private:
  friend class TListItem;
  friend class TCustomListView;
  void CheckIndex(Integer AIndex, Integer ALimit) const;
  void Renumber(std::size_t AFrom);
  void Remove(TListItem* AItem);
  void Changed();
  void ReadData(TStream* AStream, bool ALaz);
  void WriteLazData(TStream* AStream);

  TCustomListView* FOwner;
  std::vector<TListItem*> FItems;
  // Items made for this collection and not in the list: they go with it.
  std::unordered_set<TListItem*> FLoose;
  Integer FUpdateCount = 0;
};

// --- Columns -----------------------------------------------------------------------------------

class TListColumn : public TCollectionItem {
  VP_CLASS(TListColumn, TCollectionItem)
 public:
  explicit TListColumn(TCollection* ACollection);
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& AValue);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer AValue);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment AValue);
  bool AutoSize = false;
  Integer ImageIndex = -1;
  Integer MaxWidth = 0;
  Integer MinWidth = 0;
  PtrInt Tag = 0;
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  TSortDirection SortIndicator = sdAscending;

 protected:
  AnsiString GetDisplayName() const override;

 private:
  AnsiString FCaption;
  Integer FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
  bool FVisible = true;
};

class TListColumns : public TCollection {
  VP_CLASS(TListColumns, TCollection)
 public:
  explicit TListColumns(TCustomListView* AOwner);
  TListColumn* Items(Integer AIndex) const { return static_cast<TListColumn*>(TCollection::Items(AIndex)); }
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TCustomListView* Owner() const { return FOwner; }

 protected:
  TPersistent* GetOwner() const override;
  void Update(TCollectionItem* AItem) override;

 private:
  TCustomListView* FOwner;
};

// --- The list view -----------------------------------------------------------------------------

class TCustomListView : public TCustomRowView {
  VP_CLASS(TCustomListView, TCustomRowView)
 public:
  explicit TCustomListView(TComponent* AOwner);
  ~TCustomListView() override;
  static void Publish(TPublisher& P);

  TListItems* Items() const { return FItems; }
  void SetItems(TListItems* AValue) { FItems->Assign(AValue); }
  TListColumns* Columns() const { return FColumns; }
  void SetColumns(TListColumns* AValue) { FColumns->Assign(AValue); }
  TListColumn* Column(Integer AIndex) const { return FColumns->Items(AIndex); }
  Integer ColumnCount() const { return FColumns->Count(); }
  TViewStyle ViewStyle() const { return FViewStyle; }
  void SetViewStyle(TViewStyle AValue);
  bool Checkboxes() const { return FCheckboxes; }
  void SetCheckboxes(bool AValue);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool AValue);
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool AValue);
  bool GridLines() const { return FGridLines; }
  void SetGridLines(bool AValue);
  bool ShowColumnHeader() const { return FShowColumnHeader; }
  void SetShowColumnHeader(bool AValue);
  TViewSortType SortType() const { return FSortType; }
  void SetSortType(TViewSortType AValue);
  Integer SortColumn() const { return FSortColumn; }
  void SetSortColumn(Integer AValue);
  TSortDirection SortDirection() const { return FSortDirection; }
  void SetSortDirection(TSortDirection AValue);
  // The items' images: small ones beside the captions (report, list, small
  // icons; also the columns' and sub-items' images), large ones above them
  // (icons), state images before them.
  TCustomImageList* SmallImages() const { return FSmallImages; }
  void SetSmallImages(TCustomImageList* AValue);
  TCustomImageList* LargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* AValue);
  TCustomImageList* StateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* AValue);

  TListItem* Selected() const;
  void SetSelected(TListItem* AValue);
  TListItem* ItemFocused() const { return FFocused; }
  void SetItemFocused(TListItem* AValue);
  Integer ItemIndex() const;
  void SetItemIndex(Integer AValue);
  Integer SelCount() const;
  TListItem* LastSelected() const { return FLastSelected; }
  TListItem* DropTarget() const;
  void SetDropTarget(TListItem* AValue);
  TListItem* TopItem() const;

  void AddItem(const AnsiString& Item, TObject* AObject);
  bool AlphaSort();
  void Sort();
  // Sorts stably by ACompare (negative: the first goes first).
  bool CustomSort(const std::function<Integer(TListItem*, TListItem*)>& ACompare);
  void BeginUpdate() { FItems->BeginUpdate(); }
  void EndUpdate() { FItems->EndUpdate(); }
  void Clear() { FItems->Clear(); }
  TListItem* GetItemAt(Integer X, Integer Y) const;
  TListItem* GetNearestItem(TPoint APoint, TSearchDirection Direction) const;
  TListItem* GetNextItem(TListItem* StartItem, TSearchDirection Direction, TListItemStates States) const;
  void ClearSelection();
  void SelectAll();
  bool IsEditing() const { return EditedObject() != nullptr; }
  // Edits the item's caption in place (not in a read-only view).
  void BeginEditing(TListItem* AItem);
  // The rectangle of an item in client coordinates (whole row in a report).
  TRect ItemRect(const TListItem* AItem) const;
  Integer RowHeight() const;
  Integer HeaderHeight() const;
  // The column whose header holds X in a report (-1: none).
  Integer ColumnAt(Integer X) const;
  Integer RowsPainted() const { return FRowsPainted; }
  // Sorted by text: the order is kept as items and texts change.
  bool KeepsTextOrder() const {
    return (FSortType == vstText || FSortType == vstBoth) && !IsLoading() && !FItems->Updating();
  }

  bool FlatScrollBars = false;
  bool FullDrag = false;
  bool HotTrack = false;
  bool ReadOnly = false;
  bool HideSelection = true;
  bool ColumnClick = true;
  bool AutoSort = true;
  bool AutoSortIndicator = false;
  bool AutoWidthLastColumn = false;
  bool OwnerData = false;
  bool ToolTips = true;

  TLVDeletedEvent OnDeletion;
  TLVDeletedEvent OnInsert;
  TLVChangeEvent OnChange;
  TLVColumnClickEvent OnColumnClick;
  TLVColumnRClickEvent OnColumnRClick;
  TLVCompareEvent OnCompare;
  TLVSelectItemEvent OnSelectItem;
  TLVEditingEvent OnEditing;
  TLVEditedEvent OnEdited;
  TLVDeletedEvent OnItemChecked;

 protected:
  void Paint(TCanvas* ACanvas) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void KeyDown(Word& AKey, TShiftState AShift) override;
  void Loaded() override;
  Integer LineCount() const override;
  Integer PageLines() const override;
  Integer ContentWidth() const override;
  bool VerticalLines() const override { return FViewStyle != vsList; }
  Integer BarsTop() const override { return HeaderHeight(); }
  void ImageListGone(TCustomImageList* AList) override;
  bool CanEdit(TObject* AObject) override;
  const char* EditorName() const override { return "ListEditor"; }
  TRect EditorBounds(TObject* AObject) override;
  AnsiString EditedText(TObject* AObject) const override;
  void Edited(TObject* AObject, AnsiString& AText) override;
  void SetEditedText(TObject* AObject, const AnsiString& AText) override;
  virtual void ColClick(TListColumn* AColumn);
  virtual void ColRightClick(TListColumn* AColumn, const TPoint& APoint);
  virtual Integer DefaultCompare(TListItem* Item1, TListItem* Item2);

 private:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumns;
  void ItemsChanged();
  void ItemGone(TListItem* AItem);
  void ItemStateChanged(TListItem* AItem, TListItemState AState, bool AValue);
  // Cells per row (icon styles) or rows per column (list style); 1 row per
  // item in a report.
  Integer CellWidth() const;
  Integer CellHeight() const;
  Integer PerLine() const;
  Integer LineOf(Integer AIndex) const;
  TRect CellRect(Integer AIndex) const;
  void FocusItem(TListItem* AItem, TShiftState AShift);

  TListItems* FItems;
  TListColumns* FColumns;
  TViewStyle FViewStyle = vsIcon;
  bool FCheckboxes = false, FMultiSelect = false, FRowSelect = false, FGridLines = false;
  bool FShowColumnHeader = true;
  TViewSortType FSortType = vstNone;
  Integer FSortColumn = 0;
  TSortDirection FSortDirection = sdAscending;
  TListItem* FFocused = nullptr;
  TListItem* FLastSelected = nullptr;
  TCustomImageList* FSmallImages = nullptr;
  TCustomImageList* FLargeImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  Integer FRowsPainted = 0;
};

class TListView : public TCustomListView {
  VP_CLASS(TListView, TCustomListView)
 public:
  explicit TListView(TComponent* AOwner) : TCustomListView(AOwner) {}
};
