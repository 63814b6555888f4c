// The tree view: a drawn control of nodes in levels, with expander
// triangles, lines, selection, in-place editing of captions, keyboard walk
// and sorting, as GTK 2 draws its own trees.  The nodes live in the tree's
// node collection (TTreeNodes); each holds one pointer-sized Data value that
// the tree never reads through or frees, except FreeAllNodeData, which frees
// only objects the live-object registry knows.
//
// Large trees: adding nodes is constant time each (inside BeginUpdate and
// outside it), the list of visible rows is made again only after a change
// and painting draws only the rows in view.
#pragma once

#include <functional>
#include <unordered_set>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/rowview.h"
#include "platform/ui/stdctrls.h"

class TTreeNode;
class TTreeNodes;
class TCustomTreeView;
class TCustomEdit;
class TScrollBar;

VP_ENUM(TNodeState, nsCut, nsDropHilited, nsFocused, nsSelected, nsMultiSelected, nsExpanded, nsHasChildren,
        nsDeleting, nsVisible, nsBound, nsValidHasChildren)
using TNodeStates = TSet<TNodeState>;
VP_SET_TYPE(TNodeStates, TNodeState)
VP_ENUM(TNodeAttachMode, naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert, naInsertBehind)
VP_ENUM(TAddMode, taAddFirst, taAdd, taInsert)
VP_ENUM(TMultiSelectStyles, msControlSelect, msShiftSelect, msVisibleOnly, msSiblingOnly)
using TMultiSelectStyle = TSet<TMultiSelectStyles>;
VP_SET_TYPE(TMultiSelectStyle, TMultiSelectStyles)
VP_ENUM(TTreeNodeChangeReason, ncTextChanged, ncDataChanged, ncHeightChanged, ncImageEffect, ncImageIndex,
        ncParentChanged, ncVisibility, ncOverlayIndex, ncStateIndex, ncSelectedIndex)
VP_ENUM(TTreeViewExpandSignType, tvestTheme, tvestPlusMinus, tvestArrow, tvestArrowFill)
VP_ENUM(TTreeViewOption, tvoAllowMultiselect, tvoAutoExpand, tvoAutoInsertMark, tvoAutoItemHeight,
        tvoHideSelection, tvoHotTrack, tvoKeepCollapsedNodes, tvoReadOnly, tvoRightClickSelect, tvoRowSelect,
        tvoShowButtons, tvoShowLines, tvoShowRoot, tvoShowSeparators, tvoToolTips, tvoNoDoubleClickExpand,
        tvoThemedDraw, tvoEmptySpaceUnselect)
using TTreeViewOptions = TSet<TTreeViewOption>;
VP_SET_TYPE(TTreeViewOptions, TTreeViewOption)

// The platform's TSortType of the tree and list views (the C++ name differs
// from the SQL datasets' TSortType; scripts and stored texts see this one's).
enum TViewSortType { vstNone, vstData, vstText, vstBoth };
inline const TTypeInfo* VpTypeInfo(TViewSortType*) {
  static const TTypeInfo* const info =
      vp_detail::NewEnumTypeInfo("TSortType", "stNone, stData, stText, stBoth", sizeof(TViewSortType), false);
  return info;
}

VP_EXCEPTION(ETreeViewError, Exception)
VP_EXCEPTION(ETreeNodeError, Exception)

// --- Events --------------------------------------------------------------------------------

using TTVChangingEvent =
    TMethodPtr<void(TObject* Sender, TTreeNode* Node, bool& AllowChange), struct TTVChangingEventTag>;
VP_METHOD_TYPE(TTVChangingEvent, {"Sender", "TObject", {pfAddress}}, {"Node", "TTreeNode", {pfAddress}},
               {"AllowChange", "Boolean", {pfVar}})
using TTVChangedEvent = TMethodPtr<void(TObject* Sender, TTreeNode* Node), struct TTVChangedEventTag>;
VP_METHOD_TYPE(TTVChangedEvent, {"Sender", "TObject", {pfAddress}}, {"Node", "TTreeNode", {pfAddress}})
using TTVEditingEvent =
    TMethodPtr<void(TObject* Sender, TTreeNode* Node, bool& AllowEdit), struct TTVEditingEventTag>;
VP_METHOD_TYPE(TTVEditingEvent, {"Sender", "TObject", {pfAddress}}, {"Node", "TTreeNode", {pfAddress}},
               {"AllowEdit", "Boolean", {pfVar}})
using TTVEditedEvent = TMethodPtr<void(TObject* Sender, TTreeNode* Node, AnsiString& S)>;
VP_METHOD_TYPE(TTVEditedEvent, {"Sender", "TObject", {pfAddress}}, {"Node", "TTreeNode", {pfAddress}},
               {"S", "AnsiString", {pfVar}})
using TTVExpandingEvent =
    TMethodPtr<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion), struct TTVExpandingEventTag>;
VP_METHOD_TYPE(TTVExpandingEvent, {"Sender", "TObject", {pfAddress}}, {"Node", "TTreeNode", {pfAddress}},
               {"AllowExpansion", "Boolean", {pfVar}})
using TTVCollapsingEvent =
    TMethodPtr<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse), struct TTVCollapsingEventTag>;
VP_METHOD_TYPE(TTVCollapsingEvent, {"Sender", "TObject", {pfAddress}}, {"Node", "TTreeNode", {pfAddress}},
               {"AllowCollapse", "Boolean", {pfVar}})
using TTVExpandedEvent = TMethodPtr<void(TObject* Sender, TTreeNode* Node), struct TTVExpandedEventTag>;
VP_METHOD_TYPE(TTVExpandedEvent, {"Sender", "TObject", {pfAddress}}, {"Node", "TTreeNode", {pfAddress}})
using TTVCompareEvent = TMethodPtr<void(TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, LongInt& Compare)>;
VP_METHOD_TYPE(TTVCompareEvent, {"Sender", "TObject", {pfAddress}}, {"Node1", "TTreeNode", {pfAddress}},
               {"Node2", "TTreeNode", {pfAddress}}, {"Compare", "LongInt", {pfVar}})

// --- Nodes -----------------------------------------------------------------------------------

class TTreeNode : public TPersistent {
  VP_CLASS(TTreeNode, TPersistent)
 public:
  // A node of AnOwner's tree, not yet attached anywhere (AddNode attaches it).
  explicit TTreeNode(TTreeNodes* AnOwner);
  ~TTreeNode() override;
  void Assign(TPersistent* ASource) override;

  TTreeNodes* Owner() const { return FOwner; }
  TCustomTreeView* TreeView() const;
  TTreeNode* Parent() const { return FParent; }
  const AnsiString& Text() const { return FText; }
  void SetText(const AnsiString& AValue);
  Int64 Data() const { return FData; }
  void SetData(Int64 AValue) { FData = AValue; }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer AValue);
  Integer SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(Integer AValue);
  Integer StateIndex() const { return FStateIndex; }
  void SetStateIndex(Integer AValue);
  Integer OverlayIndex() const { return FOverlayIndex; }
  void SetOverlayIndex(Integer AValue);
  TNodeStates States() const { return FStates; }
  // The states' own storage (the script reads the node's current states).
  TNodeStates* StatesField() { return &FStates; }

  // Children.
  Integer Count() const { return static_cast<Integer>(FChildren.size()); }
  // Raises ETreeNodeError for an index out of range.
  TTreeNode* Items(Integer AIndex) const;
  void SetItems(Integer AIndex, TTreeNode* AValue);
  bool HasChildren() const;
  void SetHasChildren(bool AValue);
  Integer Index() const;
  void SetIndex(Integer AValue);
  Integer Level() const;
  Integer AbsoluteIndex() const;
  Integer SubTreeCount() const;
  Integer IndexOf(const TTreeNode* AValue) const;
  Integer IndexOfText(const AnsiString& NodeText) const;
  TTreeNode* FindNode(const AnsiString& NodeText) const;
  // True for nil and for every ancestor.
  bool HasAsParent(const TTreeNode* AValue) const;
  AnsiString GetTextPath() const;

  // States.
  bool Expanded() const { return FStates.Contains(nsExpanded); }
  void SetExpanded(bool AValue);
  bool Selected() const { return FStates.Contains(nsSelected); }
  void SetSelected(bool AValue);
  bool Focused() const { return FStates.Contains(nsFocused); }
  void SetFocused(bool AValue);
  bool Cut() const { return FStates.Contains(nsCut); }
  void SetCut(bool AValue);
  bool DropTarget() const { return FStates.Contains(nsDropHilited); }
  void SetDropTarget(bool AValue);
  bool MultiSelected() const { return FStates.Contains(nsMultiSelected); }
  void SetMultiSelected(bool AValue);
  bool Deleting() const { return FStates.Contains(nsDeleting); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  // Shown in the tree: visible itself, and every ancestor visible and expanded.
  bool IsVisible() const;
  bool IsFullHeightVisible() const;

  // Walking.
  TTreeNode* GetFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
  TTreeNode* GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }
  TTreeNode* GetFirstVisibleChild() const;
  TTreeNode* GetLastVisibleChild() const;
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  TTreeNode* GetNextVisibleSibling() const;
  TTreeNode* GetPrevVisibleSibling() const;
  TTreeNode* GetNext() const;
  TTreeNode* GetPrev() const;
  TTreeNode* GetNextSkipChildren() const;
  TTreeNode* GetNextChild(const TTreeNode* AValue) const;
  TTreeNode* GetPrevChild(const TTreeNode* AValue) const;
  TTreeNode* GetNextExpanded() const;
  TTreeNode* GetPrevExpanded() const;
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;
  TTreeNode* GetNextMultiSelected() const;
  TTreeNode* GetPrevMultiSelected() const;
  TTreeNode* GetParentNodeOfAbsoluteLevel(Integer TheAbsoluteLevel) const;
  // The last node shown below this one when it is expanded (itself when not).
  TTreeNode* BottomExpandedNode() const;
  Integer BottomExpanded() const;

  // Changes.
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  void ExpandParents();
  void MakeVisible();
  void Delete();
  void DeleteChildren();
  void EndEdit(bool Cancel);
  void MoveTo(TTreeNode* Destination, TNodeAttachMode Mode);
  void MultiSelectGroup();
  void Update();
  void ConsistencyCheck() const;
  bool AlphaSort();
  // Sorts the children (and, when ARecurse, every level below) stably by
  // ACompare (negative: the first goes first).
  bool CustomSort(const std::function<Integer(TTreeNode*, TTreeNode*)>& ACompare, bool ARecurse = false);
  // Frees the objects the live-object registry knows held as Data by this
  // node and every node below (AMayFree may refuse one), and clears Data.
  void FreeAllNodeData(const std::function<bool(TObject*)>& AMayFree = nullptr);
  // The tree's window handle.
  QWord Handle() const;

  void BeforeDestruction() override;

 protected:
  TPersistent* GetOwner() const override;

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  void Changed();
  void StructureChanged();
  void RenumberFrom(std::size_t AFrom);

  TTreeNodes* FOwner;
  TTreeNode* FParent = nullptr;
  std::vector<TTreeNode*> FChildren;
  std::size_t FIndex = 0;  // place in the parent's (or the top level's) list
  bool FAttached = false;
  AnsiString FText;
  Int64 FData = 0;
  Integer FImageIndex = -1, FSelectedIndex = -1, FStateIndex = -1, FOverlayIndex = -1;
  TNodeStates FStates;
  bool FVisible = true;
  bool FHasChildrenSet = false, FHasChildren = false;
};

// --- The node collection ------------------------------------------------------------------

class TTreeNodes : public TPersistent {
  VP_CLASS(TTreeNodes, TPersistent)
 public:
  explicit TTreeNodes(TCustomTreeView* AOwner);
  ~TTreeNodes() override;
  void Assign(TPersistent* ASource) override;

  TCustomTreeView* Owner() const { return FOwner; }
  // Every node of the tree.
  Integer Count() const { return FCount; }
  // The node at an absolute index (depth first); ETreeNodeError when out of range.
  TTreeNode* Item(Integer AIndex) const;
  Integer TopLvlCount() const { return static_cast<Integer>(FTop.size()); }
  TTreeNode* TopLvlItems(Integer AIndex) const;
  void SetTopLvlItems(Integer AIndex, TTreeNode* AValue);
  bool KeepCollapsedNodes = false;

  TTreeNode* Add(TTreeNode* SiblingNode, const AnsiString& S) { return AddObject(SiblingNode, S, 0); }
  TTreeNode* AddObject(TTreeNode* SiblingNode, const AnsiString& S, Int64 Data);
  TTreeNode* AddFirst(TTreeNode* SiblingNode, const AnsiString& S) { return AddObjectFirst(SiblingNode, S, 0); }
  TTreeNode* AddObjectFirst(TTreeNode* SiblingNode, const AnsiString& S, Int64 Data);
  TTreeNode* AddChild(TTreeNode* ParentNode, const AnsiString& S) { return AddChildObject(ParentNode, S, 0); }
  TTreeNode* AddChildObject(TTreeNode* ParentNode, const AnsiString& S, Int64 Data);
  TTreeNode* AddChildFirst(TTreeNode* ParentNode, const AnsiString& S) {
    return AddChildObjectFirst(ParentNode, S, 0);
  }
  TTreeNode* AddChildObjectFirst(TTreeNode* ParentNode, const AnsiString& S, Int64 Data);
  TTreeNode* Insert(TTreeNode* NextNode, const AnsiString& S) { return InsertObject(NextNode, S, 0); }
  TTreeNode* InsertObject(TTreeNode* NextNode, const AnsiString& S, Int64 Data);
  TTreeNode* InsertBehind(TTreeNode* PrevNode, const AnsiString& S) { return InsertObjectBehind(PrevNode, S, 0); }
  TTreeNode* InsertObjectBehind(TTreeNode* PrevNode, const AnsiString& S, Int64 Data);
  // Attaches Node (a new one when nil) relative to Relative by AMethod.
  TTreeNode* AddNode(TTreeNode* Node, TTreeNode* Relative, const AnsiString& S, Int64 Ptr,
                     TNodeAttachMode AMethod);
  void Delete(TTreeNode* Node);
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  TTreeNode* FindNodeWithData(Int64 NodeData) const;
  TTreeNode* FindNodeWithText(const AnsiString& NodeText) const;
  TTreeNode* FindNodeWithTextPath(const AnsiString& TextPath) const;
  TTreeNode* FindTopLvlNode(const AnsiString& NodeText) const;
  TTreeNode* GetFirstNode() const { return FTop.empty() ? nullptr : FTop.front(); }
  TTreeNode* GetFirstVisibleNode() const;
  TTreeNode* GetLastNode() const { return FTop.empty() ? nullptr : FTop.back(); }
  TTreeNode* GetLastSubNode() const;
  TTreeNode* GetLastExpandedSubNode() const;
  TTreeNode* GetLastVisibleNode() const;
  TTreeNode* GetSelections(Integer AIndex) const;
  Cardinal SelectionCount() const;
  bool IsMultiSelection() const;
  void SelectionsChanged(TTreeNode* ANode, bool AIsSelected);
  void MultiSelect(TTreeNode* Node, bool ClearWholeSelection);
  void ConsistencyCheck() const;
  void FreeAllNodeData(const std::function<bool(TObject*)>& AMayFree = nullptr);
  // Raises ETreeViewError unless ANode is a node of this collection (nil
  // passes when AAllowNil).
  void CheckOwn(const TTreeNode* ANode, bool AAllowNil) const;
  // The top-level list.
  const std::vector<TTreeNode*>& TopLevel() const { return FTop; }

 protected:
  TPersistent* GetOwner() const override;
  // The stored nodes ("Data").
  void DefineProperties(TFiler* AFiler) override;

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  TTreeNode* Attach(TTreeNode* ANode, TTreeNode* AParent, std::size_t AIndex);
  void Detach(TTreeNode* ANode);
  std::vector<TTreeNode*>& ListOf(TTreeNode* AParent) { return AParent ? AParent->FChildren : FTop; }
  void Changed();
  const std::vector<TTreeNode*>& Flat() const;
  void ReadData(TStream* AStream);
  void WriteData(TStream* AStream);

  TCustomTreeView* FOwner;
  std::vector<TTreeNode*> FTop;
  Integer FCount = 0;
  Integer FUpdateCount = 0;
  bool FClearing = false;
  // Nodes made for this collection and not in the tree: they go with it.
  std::unordered_set<TTreeNode*> FLoose;
  mutable std::vector<TTreeNode*> FFlat;  // depth-first order, made again after a change
  mutable bool FFlatValid = false;
};

// --- The tree view ----------------------------------------------------------------------------

class TCustomTreeView : public TCustomRowView {
  VP_CLASS(TCustomTreeView, TCustomRowView)
 public:
  explicit TCustomTreeView(TComponent* AOwner);
  ~TCustomTreeView() override;
  static void Publish(TPublisher& P);

  TTreeNodes* Items() const { return FNodes; }
  void SetItems(TTreeNodes* AValue) { FNodes->Assign(AValue); }
  TTreeNode* Selected() const { return FSelected; }
  void SetSelected(TTreeNode* AValue);
  TTreeNode* TopItem() const;
  void SetTopItem(TTreeNode* AValue);
  TTreeNode* BottomItem() const;
  void SetBottomItem(TTreeNode* AValue);

  TTreeViewOptions Options() const { return FOptions; }
  void SetOptions(TTreeViewOptions AValue);
  bool OptionOf(TTreeViewOption AOption) const { return FOptions.Contains(AOption); }
  void SetOption(TTreeViewOption AOption, bool AValue);
  bool ShowButtons() const { return OptionOf(tvoShowButtons); }
  void SetShowButtons(bool AValue) { SetOption(tvoShowButtons, AValue); }
  bool ShowLines() const { return OptionOf(tvoShowLines); }
  void SetShowLines(bool AValue) { SetOption(tvoShowLines, AValue); }
  bool ShowRoot() const { return OptionOf(tvoShowRoot); }
  void SetShowRoot(bool AValue) { SetOption(tvoShowRoot, AValue); }
  bool ReadOnly() const { return OptionOf(tvoReadOnly); }
  void SetReadOnly(bool AValue) { SetOption(tvoReadOnly, AValue); }
  bool RowSelect() const { return OptionOf(tvoRowSelect); }
  void SetRowSelect(bool AValue) { SetOption(tvoRowSelect, AValue); }
  bool HideSelection() const { return OptionOf(tvoHideSelection); }
  void SetHideSelection(bool AValue) { SetOption(tvoHideSelection, AValue); }
  bool HotTrack() const { return OptionOf(tvoHotTrack); }
  void SetHotTrack(bool AValue) { SetOption(tvoHotTrack, AValue); }
  bool AutoExpand() const { return OptionOf(tvoAutoExpand); }
  void SetAutoExpand(bool AValue) { SetOption(tvoAutoExpand, AValue); }
  bool RightClickSelect() const { return OptionOf(tvoRightClickSelect); }
  void SetRightClickSelect(bool AValue) { SetOption(tvoRightClickSelect, AValue); }
  bool ToolTips() const { return OptionOf(tvoToolTips); }
  void SetToolTips(bool AValue) { SetOption(tvoToolTips, AValue); }
  bool MultiSelect() const { return OptionOf(tvoAllowMultiselect); }
  void SetMultiSelect(bool AValue) { SetOption(tvoAllowMultiselect, AValue); }
  Integer Indent() const { return FIndent; }
  void SetIndent(Integer AValue);
  Integer DefaultItemHeight() const;
  bool ItemHeightStored() const { return FItemHeight > 0; }
  void SetDefaultItemHeight(Integer AValue);
  TViewSortType SortType() const { return FSortType; }
  void SetSortType(TViewSortType AValue);
  // The nodes' images (ImageIndex, SelectedIndex) and state images
  // (StateIndex), drawn left of their captions.
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* AValue);
  TCustomImageList* StateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* AValue);

  // Hit tests, in client coordinates.
  TTreeNode* GetNodeAt(Integer X, Integer Y) const;
  TTreeNode* GetNodeWithExpandSignAt(Integer X, Integer Y) const;
  // The rectangle of a shown node's row (empty when it is not shown).
  TRect NodeRect(const TTreeNode* ANode) const;

  bool AlphaSort();
  bool CustomSort(const std::function<Integer(TTreeNode*, TTreeNode*)>& ACompare);
  void ConsistencyCheck() const { FNodes->ConsistencyCheck(); }
  void ClearSelection(bool KeepPrimary = false);
  bool IsEditing() const { return EditedObject() != nullptr; }
  // Edits the node's caption in place (not in a read-only view).
  void BeginEditing(TTreeNode* ANode);
  void BeginUpdate() { FNodes->BeginUpdate(); }
  void EndUpdate() { FNodes->EndUpdate(); }
  void FullCollapse();
  void FullExpand();
  void LoadFromFile(const AnsiString& FileName);
  void SaveToFile(const AnsiString& FileName);
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream);
  void LockSelectionChangeEvent() { ++FSelectionLock; }
  void UnlockSelectionChangeEvent();
  TTreeNode* GetFirstMultiSelected() const;
  TTreeNode* GetLastMultiSelected() const;
  void Select(TTreeNode* Node, TShiftState ShiftState = {});
  void SelectList(const std::vector<TTreeNode*>& Nodes);
  bool SelectionVisible() const;
  void MakeSelectionVisible();
  void ClearInvisibleSelection();
  std::vector<AnsiString> StoreCurrentSelection() const;
  void ApplyStoredSelection(const std::vector<AnsiString>& ASelection);
  void MoveToNextNode(bool ASelect = false);
  void MoveToPrevNode(bool ASelect = false);
  void MovePageDown(bool ASelect = false);
  void MovePageUp(bool ASelect = false);
  void MoveHome(bool ASelect = false);
  void MoveEnd(bool ASelect = false);
  // The rows shown, top to bottom (every expanded path).
  const std::vector<TTreeNode*>& ShownNodes() const;
  Integer RowHeight() const;
  Integer ScrolledTop() const { return FirstLine(); }
  Integer PageLines() const override;
  // How many rows the last paint drew (for the benchmarks and tests).
  Integer RowsPainted() const { return FRowsPainted; }

  TTVChangingEvent OnChanging;
  TTVChangedEvent OnChange;
  TTVEditingEvent OnEditing;
  TTVEditedEvent OnEdited;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnCollapsed;
  TTVCompareEvent OnCompare;
  TTVExpandedEvent OnDeletion;
  TTVExpandedEvent OnAddition;
  TNotifyEvent OnSelectionChanged;
  TColor SelectionColor = clHighlight;
  TColor SelectionFontColor = clHighlightText;
  TColor TreeLineColor = clBtnShadow;
  TColor ExpandSignColor = clWindowText;
  TTreeViewExpandSignType ExpandSignType = tvestTheme;
  TMultiSelectStyle MultiSelectStyle{msControlSelect};

 protected:
  void Paint(TCanvas* ACanvas) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void DblClick() override;
  void KeyDown(Word& AKey, TShiftState AShift) override;
  void Loaded() override;
  Integer LineCount() const override;
  Integer ContentWidth() const override { return FContentWidth; }
  void ImageListGone(TCustomImageList* AList) override;
  bool CanEdit(TObject* AObject) override;
  const char* EditorName() const override { return "TreeEditor"; }
  TRect EditorBounds(TObject* AObject) override;
  AnsiString EditedText(TObject* AObject) const override;
  void Edited(TObject* AObject, AnsiString& AText) override;
  void SetEditedText(TObject* AObject, const AnsiString& AText) override;
  // Events; each fires its handler.
  virtual bool CanChange(TTreeNode* ANode);
  virtual void Change(TTreeNode* ANode);
  virtual bool CanExpand(TTreeNode* ANode);
  virtual void Expanded(TTreeNode* ANode);
  virtual bool CanCollapse(TTreeNode* ANode);
  virtual void Collapsed(TTreeNode* ANode);
  virtual Integer DefaultCompare(TTreeNode* Node1, TTreeNode* Node2);

 private:
  friend class TTreeNode;
  friend class TTreeNodes;
  void NodesChanged();
  void NodeGone(TTreeNode* ANode);
  Integer RowOf(const TTreeNode* ANode) const;
  // Where a node's expander column ends and where its caption begins
  // (after its images), in client coordinates.
  Integer NodeLeft(const TTreeNode* ANode) const;
  Integer TextLeft(const TTreeNode* ANode) const;
  void MoveSelection(TTreeNode* ANode, bool ASelect);
  void SortLevel(std::vector<TTreeNode*>& AList, const std::function<Integer(TTreeNode*, TTreeNode*)>& ACompare,
                 bool ARecurse);

  TTreeNodes* FNodes;
  TTreeNode* FSelected = nullptr;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  TTreeViewOptions FOptions{tvoAutoItemHeight, tvoHideSelection, tvoKeepCollapsedNodes, tvoShowButtons,
                            tvoShowLines, tvoShowRoot, tvoToolTips, tvoThemedDraw};
  Integer FIndent = 15;
  Integer FItemHeight = 0;  // 0: from the font
  TViewSortType FSortType = vstNone;
  Integer FSelectionLock = 0;
  Integer FRowsPainted = 0;
  Integer FContentWidth = 0;  // the widest row painted
  mutable std::vector<TTreeNode*> FShown;
  mutable bool FShownValid = false;
};

class TTreeView : public TCustomTreeView {
  VP_CLASS(TTreeView, TCustomTreeView)
 public:
  explicit TTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {}
};
