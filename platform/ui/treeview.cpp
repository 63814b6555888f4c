#include "platform/ui/treeview.h"

#include <algorithm>

#include "platform/classes/streams.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TTreeNode)
VP_IMPLEMENT_CLASS(TTreeNodes)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomTreeView)
VP_IMPLEMENT_CLASS(TTreeView)
VP_IMPLEMENT_CLASS(ETreeViewError)
VP_IMPLEMENT_CLASS(ETreeNodeError)

namespace {

[[noreturn]] void RaiseNodeIndex(Integer AIndex) {
  RaiseNew<ETreeNodeError>(Format(RtlMsg::SListIndexError, {AIndex}));
}

// Every node of ARoots' subtrees, parents before children, in order.
template <class F>
void WalkDepthFirst(const std::vector<TTreeNode*>& ARoots, F AVisit) {
  std::vector<TTreeNode*> stack(ARoots.rbegin(), ARoots.rend());
  while (!stack.empty()) {
    TTreeNode* node = stack.back();
    stack.pop_back();
    if (!AVisit(node)) continue;  // false: skip the children
    for (Integer i = node->Count() - 1; i >= 0; --i) stack.push_back(node->Items(i));
  }
}

// Whether freeing AObject would free ATree: the tree itself, one of its
// owners or one of its parents.
bool HoldsTree(const TObject* AObject, const TCustomTreeView* ATree) {
  if (!ATree) return false;
  for (const TComponent* c = ATree; c; c = c->Owner())
    if (c == AObject) return true;
  for (const TControl* c = ATree; c; c = c->Parent())
    if (c == AObject) return true;
  return false;
}

}  // namespace

// --- TTreeNode ----------------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeNodes* AnOwner) : FOwner(AnOwner) {
  if (!AnOwner) RaiseNew<ETreeNodeError>("Узел дерева без коллекции узлов");
  AnOwner->FLoose.insert(this);
}

TTreeNode::~TTreeNode() = default;

void TTreeNode::BeforeDestruction() {
  FStates.Include(nsDeleting);
  FOwner->FLoose.erase(this);
  if (FAttached && !FOwner->FClearing) FOwner->Detach(this);
  if (FOwner->FOwner) FOwner->FOwner->NodeGone(this);
  // The subtree goes without recursion: each node is freed once its
  // children have been taken from it.
  std::vector<TTreeNode*> stack;
  stack.swap(FChildren);
  while (!stack.empty()) {
    TTreeNode* node = stack.back();
    stack.pop_back();
    stack.insert(stack.end(), node->FChildren.begin(), node->FChildren.end());
    node->FChildren.clear();
    node->FAttached = false;
    node->Free();
  }
  inherited::BeforeDestruction();
}

TPersistent* TTreeNode::GetOwner() const { return FOwner; }

TCustomTreeView* TTreeNode::TreeView() const { return FOwner->Owner(); }

void TTreeNode::Assign(TPersistent* ASource) {
  if (auto* node = dynamic_cast<TTreeNode*>(ASource)) {
    FText = node->FText;
    FData = node->FData;
    FImageIndex = node->FImageIndex;
    FSelectedIndex = node->FSelectedIndex;
    FStateIndex = node->FStateIndex;
    FOverlayIndex = node->FOverlayIndex;
    FVisible = node->FVisible;
    Changed();
    return;
  }
  inherited::Assign(ASource);
}

void TTreeNode::Changed() {
  if (FAttached && FOwner->FOwner && !FOwner->Updating()) FOwner->FOwner->Invalidate();
}

void TTreeNode::StructureChanged() { FOwner->Changed(); }

void TTreeNode::SetText(const AnsiString& AValue) {
  FText = AValue;
  Changed();
}

void TTreeNode::SetImageIndex(Integer AValue) {
  FImageIndex = AValue;
  Changed();
}
void TTreeNode::SetSelectedIndex(Integer AValue) {
  FSelectedIndex = AValue;
  Changed();
}
void TTreeNode::SetStateIndex(Integer AValue) {
  FStateIndex = AValue;
  Changed();
}
void TTreeNode::SetOverlayIndex(Integer AValue) {
  FOverlayIndex = AValue;
  Changed();
}

TTreeNode* TTreeNode::Items(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseNodeIndex(AIndex);
  return FChildren[static_cast<std::size_t>(AIndex)];
}

void TTreeNode::SetItems(Integer AIndex, TTreeNode* AValue) {
  TTreeNode* target = Items(AIndex);
  if (AValue) target->Assign(AValue);
}

bool TTreeNode::HasChildren() const { return FHasChildrenSet ? FHasChildren : !FChildren.empty(); }

void TTreeNode::SetHasChildren(bool AValue) {
  FHasChildrenSet = true;
  FHasChildren = AValue;
  if (!AValue && FChildren.empty()) FStates.Exclude(nsExpanded);
  Changed();
}

Integer TTreeNode::Index() const { return FAttached ? static_cast<Integer>(FIndex) : -1; }

void TTreeNode::SetIndex(Integer AValue) {
  if (!FAttached) return;
  std::vector<TTreeNode*>& list = FOwner->ListOf(FParent);
  if (AValue < 0 || AValue >= static_cast<Integer>(list.size())) RaiseNodeIndex(AValue);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(FIndex));
  list.insert(list.begin() + AValue, this);
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->FIndex = i;
  StructureChanged();
}

void TTreeNode::RenumberFrom(std::size_t AFrom) {
  for (std::size_t i = AFrom; i < FChildren.size(); ++i) FChildren[i]->FIndex = i;
}

Integer TTreeNode::Level() const {
  Integer level = 0;
  for (const TTreeNode* p = FParent; p; p = p->FParent) ++level;
  return level;
}

Integer TTreeNode::AbsoluteIndex() const {
  if (!FAttached) return -1;
  const std::vector<TTreeNode*>& flat = FOwner->Flat();
  const auto it = std::find(flat.begin(), flat.end(), this);
  return it == flat.end() ? -1 : static_cast<Integer>(it - flat.begin());
}

Integer TTreeNode::SubTreeCount() const {
  Integer count = 1;
  WalkDepthFirst(FChildren, [&](TTreeNode*) {
    ++count;
    return true;
  });
  return count;
}

Integer TTreeNode::IndexOf(const TTreeNode* AValue) const {
  if (!AValue || AValue->FParent != this || !AValue->FAttached) return -1;
  return static_cast<Integer>(AValue->FIndex);
}

Integer TTreeNode::IndexOfText(const AnsiString& NodeText) const {
  for (std::size_t i = 0; i < FChildren.size(); ++i)
    if (FChildren[i]->FText == NodeText) return static_cast<Integer>(i);
  return -1;
}

TTreeNode* TTreeNode::FindNode(const AnsiString& NodeText) const {
  const Integer i = IndexOfText(NodeText);
  return i < 0 ? nullptr : FChildren[static_cast<std::size_t>(i)];
}

bool TTreeNode::HasAsParent(const TTreeNode* AValue) const {
  if (!AValue) return true;
  for (const TTreeNode* p = FParent; p; p = p->FParent)
    if (p == AValue) return true;
  return false;
}

AnsiString TTreeNode::GetTextPath() const {
  AnsiString path = FText;
  for (const TTreeNode* p = FParent; p; p = p->FParent) path = p->FText + "/" + path;
  return path;
}

void TTreeNode::SetExpanded(bool AValue) {
  if (AValue)
    Expand(false);
  else
    Collapse(false);
}

void TTreeNode::Expand(bool Recurse) {
  TCustomTreeView* tree = TreeView();
  if (HasChildren() && !Expanded()) {
    if (tree && !tree->CanExpand(this)) return;
    FStates.Include(nsExpanded);
    StructureChanged();
    if (tree) tree->Expanded(this);
  }
  if (Recurse)
    for (std::size_t i = 0; i < FChildren.size(); ++i) FChildren[i]->Expand(true);
}

void TTreeNode::Collapse(bool Recurse) {
  TCustomTreeView* tree = TreeView();
  if (Expanded()) {
    if (tree && !tree->CanCollapse(this)) return;
    FStates.Exclude(nsExpanded);
    StructureChanged();
    if (tree) tree->Collapsed(this);
  }
  if (Recurse)
    for (std::size_t i = 0; i < FChildren.size(); ++i) FChildren[i]->Collapse(true);
}

void TTreeNode::ExpandParents() {
  std::vector<TTreeNode*> parents;
  for (TTreeNode* p = FParent; p; p = p->FParent) parents.push_back(p);
  for (auto it = parents.rbegin(); it != parents.rend(); ++it) (*it)->Expand(false);
}

void TTreeNode::MakeVisible() {
  ExpandParents();
  if (TCustomTreeView* tree = TreeView()) {
    const Integer row = tree->RowOf(this);
    if (row < 0) return;
    if (row < tree->FirstLine())
      tree->ScrollToLine(row);
    else if (row >= tree->FirstLine() + tree->PageLines())
      tree->ScrollToLine(row - tree->PageLines() + 1);
  }
}

void TTreeNode::SetSelected(bool AValue) {
  TCustomTreeView* tree = TreeView();
  if (AValue) {
    if (tree && FAttached)
      tree->SetSelected(this);
    else
      FStates.Include(nsSelected);
  } else if (tree && tree->Selected() == this) {
    tree->SetSelected(nullptr);
  } else {
    FStates.Exclude(nsSelected);
  }
  Changed();
}

void TTreeNode::SetFocused(bool AValue) {
  if (AValue)
    FStates.Include(nsFocused);
  else
    FStates.Exclude(nsFocused);
  Changed();
}

void TTreeNode::SetCut(bool AValue) {
  if (AValue)
    FStates.Include(nsCut);
  else
    FStates.Exclude(nsCut);
  Changed();
}

void TTreeNode::SetDropTarget(bool AValue) {
  if (AValue)
    FStates.Include(nsDropHilited);
  else
    FStates.Exclude(nsDropHilited);
  Changed();
}

void TTreeNode::SetMultiSelected(bool AValue) {
  if (AValue)
    FStates.Include(nsMultiSelected);
  else
    FStates.Exclude(nsMultiSelected);
  Changed();
}

void TTreeNode::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  StructureChanged();
}

bool TTreeNode::IsVisible() const {
  if (!FAttached || !FVisible) return false;
  for (const TTreeNode* p = FParent; p; p = p->FParent)
    if (!p->FVisible || !p->Expanded()) return false;
  return true;
}

bool TTreeNode::IsFullHeightVisible() const {
  TCustomTreeView* tree = TreeView();
  if (!tree || !IsVisible()) return false;
  const Integer row = tree->RowOf(this);
  return row >= tree->FirstLine() && row < tree->FirstLine() + tree->PageLines();
}

TTreeNode* TTreeNode::GetFirstVisibleChild() const {
  for (TTreeNode* c : FChildren)
    if (c->FVisible) return c;
  return nullptr;
}

TTreeNode* TTreeNode::GetLastVisibleChild() const {
  for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it)
    if ((*it)->FVisible) return *it;
  return nullptr;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  if (!FAttached) return nullptr;
  const std::vector<TTreeNode*>& list = FOwner->ListOf(FParent);
  return FIndex + 1 < list.size() ? list[FIndex + 1] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  if (!FAttached || FIndex == 0) return nullptr;
  return FOwner->ListOf(FParent)[FIndex - 1];
}

TTreeNode* TTreeNode::GetNextVisibleSibling() const {
  TTreeNode* n = GetNextSibling();
  while (n && !n->FVisible) n = n->GetNextSibling();
  return n;
}

TTreeNode* TTreeNode::GetPrevVisibleSibling() const {
  TTreeNode* n = GetPrevSibling();
  while (n && !n->FVisible) n = n->GetPrevSibling();
  return n;
}

TTreeNode* TTreeNode::GetNextSkipChildren() const {
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

TTreeNode* TTreeNode::GetNext() const {
  if (!FChildren.empty()) return FChildren.front();
  return GetNextSkipChildren();
}

TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* n = GetPrevSibling();
  if (!n) return FParent;
  while (!n->FChildren.empty()) n = n->FChildren.back();
  return n;
}

TTreeNode* TTreeNode::GetNextChild(const TTreeNode* AValue) const {
  return AValue && AValue->FParent == this ? AValue->GetNextSibling() : nullptr;
}

TTreeNode* TTreeNode::GetPrevChild(const TTreeNode* AValue) const {
  return AValue && AValue->FParent == this ? AValue->GetPrevSibling() : nullptr;
}

TTreeNode* TTreeNode::GetNextExpanded() const {
  if (Expanded() && !FChildren.empty()) return FChildren.front();
  return GetNextSkipChildren();
}

TTreeNode* TTreeNode::GetPrevExpanded() const {
  TTreeNode* n = GetPrevSibling();
  if (!n) return FParent;
  while (n->Expanded() && !n->FChildren.empty()) n = n->FChildren.back();
  return n;
}

TTreeNode* TTreeNode::GetNextVisible() const {
  if (TCustomTreeView* tree = TreeView()) {
    const Integer row = tree->RowOf(this);
    const std::vector<TTreeNode*>& shown = tree->ShownNodes();
    if (row >= 0 && row + 1 < static_cast<Integer>(shown.size())) return shown[static_cast<std::size_t>(row + 1)];
  }
  return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
  if (TCustomTreeView* tree = TreeView()) {
    const Integer row = tree->RowOf(this);
    if (row > 0) return tree->ShownNodes()[static_cast<std::size_t>(row - 1)];
  }
  return nullptr;
}

TTreeNode* TTreeNode::GetNextMultiSelected() const {
  for (TTreeNode* n = GetNext(); n; n = n->GetNext())
    if (n->MultiSelected()) return n;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrevMultiSelected() const {
  for (TTreeNode* n = GetPrev(); n; n = n->GetPrev())
    if (n->MultiSelected()) return n;
  return nullptr;
}

TTreeNode* TTreeNode::GetParentNodeOfAbsoluteLevel(Integer TheAbsoluteLevel) const {
  const Integer level = Level();
  if (TheAbsoluteLevel < 0 || TheAbsoluteLevel > level) return nullptr;
  const TTreeNode* n = this;
  for (Integer i = level; i > TheAbsoluteLevel; --i) n = n->FParent;
  return const_cast<TTreeNode*>(n);
}

TTreeNode* TTreeNode::BottomExpandedNode() const {
  const TTreeNode* n = this;
  while (n->Expanded() && !n->FChildren.empty()) n = n->FChildren.back();
  return const_cast<TTreeNode*>(n);
}

Integer TTreeNode::BottomExpanded() const {
  TCustomTreeView* tree = TreeView();
  const TTreeNode* bottom = BottomExpandedNode();
  const Integer row = tree ? tree->RowOf(bottom) : -1;
  return row < 0 ? -1 : (row + 1) * tree->RowHeight();
}

void TTreeNode::Delete() { FOwner->Delete(this); }

void TTreeNode::DeleteChildren() {
  while (!FChildren.empty()) FOwner->Delete(FChildren.back());
  FHasChildrenSet = false;
  FStates.Exclude(nsExpanded);
}

void TTreeNode::EndEdit(bool Cancel) {
  TCustomTreeView* tree = TreeView();
  if (tree && tree->EditedObject() == this) tree->EndEditing(Cancel);
}

void TTreeNode::MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) {
  FOwner->CheckOwn(Destination, true);
  if (Destination == this || (Destination && Destination->HasAsParent(this)))
    RaiseNew<ETreeViewError>("Узел нельзя переместить внутрь самого себя");
  FOwner->Detach(this);
  FOwner->AddNode(this, Destination, FText, FData, Mode);
}

void TTreeNode::MultiSelectGroup() {
  for (TTreeNode* n = FParent ? FParent->GetFirstChild() : FOwner->GetFirstNode(); n; n = n->GetNextSibling())
    n->SetMultiSelected(true);
}

void TTreeNode::Update() { Changed(); }

void TTreeNode::ConsistencyCheck() const {
  for (std::size_t i = 0; i < FChildren.size(); ++i) {
    const TTreeNode* c = FChildren[i];
    if (c->FParent != this || c->FIndex != i || !c->FAttached || c->FOwner != FOwner)
      RaiseNew<ETreeNodeError>("TTreeNode.ConsistencyCheck: неверная связь узла \"" + c->FText + "\"");
  }
}

bool TTreeNode::AlphaSort() {
  TCustomTreeView* tree = TreeView();
  return CustomSort([tree](TTreeNode* A, TTreeNode* B) {
    return tree ? tree->DefaultCompare(A, B) : AnsiCompareStr(A->Text(), B->Text());
  });
}

bool TTreeNode::CustomSort(const std::function<Integer(TTreeNode*, TTreeNode*)>& ACompare, bool ARecurse) {
  if (TCustomTreeView* tree = TreeView()) {
    tree->SortLevel(FChildren, ACompare, ARecurse);
  } else {
    std::vector<TTreeNode*> sorted = FChildren;
    std::stable_sort(sorted.begin(), sorted.end(), [&](TTreeNode* A, TTreeNode* B) { return ACompare(A, B) < 0; });
    FChildren = sorted;
    RenumberFrom(0);
  }
  StructureChanged();
  return true;
}

void TTreeNode::FreeAllNodeData(const std::function<bool(TObject*)>& AMayFree) {
  std::vector<TTreeNode*> nodes{this};
  WalkDepthFirst(FChildren, [&](TTreeNode* n) {
    nodes.push_back(n);
    return true;
  });
  for (TTreeNode* n : nodes) {
    const Int64 data = n->FData;
    n->FData = 0;
    const auto* address = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(data));
    if (data == 0 || !IsLiveObject(address)) continue;
    auto* object = static_cast<TObject*>(const_cast<void*>(address));
    // Nodes and their collection are the tree's own, never the data's; the
    // tree itself and what holds it (its owners, its parents) stay too, or
    // the walk would free the nodes it walks.
    if (dynamic_cast<TTreeNode*>(object) || dynamic_cast<TTreeNodes*>(object)) continue;
    if (HoldsTree(object, TreeView())) continue;
    if (AMayFree && !AMayFree(object)) continue;
    object->Free();
  }
}

QWord TTreeNode::Handle() const {
  TCustomTreeView* tree = TreeView();
  return tree ? tree->Handle() : 0;
}

// --- TTreeNodes ----------------------------------------------------------------------------

TTreeNodes::TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner) {}

TTreeNodes::~TTreeNodes() {
  // Nodes made for this collection and never put into the tree go with it.
  while (!FLoose.empty()) (*FLoose.begin())->Free();
}

TPersistent* TTreeNodes::GetOwner() const { return FOwner; }

void TTreeNodes::Assign(TPersistent* ASource) {
  if (auto* source = dynamic_cast<TTreeNodes*>(ASource)) {
    if (source == this) return;
    BeginUpdate();
    Clear();
    // Parents come before children in the depth-first walk.
    std::vector<std::pair<TTreeNode*, TTreeNode*>> stack;  // (source node, new parent)
    for (auto it = source->FTop.rbegin(); it != source->FTop.rend(); ++it) stack.emplace_back(*it, nullptr);
    while (!stack.empty()) {
      auto [node, parent] = stack.back();
      stack.pop_back();
      TTreeNode* copy = AddChildObject(parent, node->Text(), node->Data());
      copy->Assign(node);
      for (Integer i = node->Count() - 1; i >= 0; --i) stack.emplace_back(node->Items(i), copy);
    }
    EndUpdate();
    return;
  }
  inherited::Assign(ASource);
}

void TTreeNodes::CheckOwn(const TTreeNode* ANode, bool AAllowNil) const {
  if (!ANode) {
    if (!AAllowNil) RaiseNew<ETreeViewError>("Узел не задан (nil)");
    return;
  }
  if (ANode->FOwner != this) RaiseNew<ETreeViewError>("Узел \"" + ANode->Text() + "\" принадлежит другому дереву");
  if (ANode->FStates.Contains(nsDeleting)) RaiseNew<ETreeViewError>("Узел \"" + ANode->Text() + "\" удаляется");
}

void TTreeNodes::Changed() {
  FFlatValid = false;
  if (FOwner) FOwner->NodesChanged();
}

const std::vector<TTreeNode*>& TTreeNodes::Flat() const {
  if (!FFlatValid) {
    FFlat.clear();
    FFlat.reserve(static_cast<std::size_t>(FCount));
    WalkDepthFirst(FTop, [&](TTreeNode* n) {
      FFlat.push_back(n);
      return true;
    });
    FFlatValid = true;
  }
  return FFlat;
}

TTreeNode* TTreeNodes::Item(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= FCount) RaiseNodeIndex(AIndex);
  // The first nodes are reached without the flat list.
  if (AIndex == 0) return FTop.front();
  return Flat()[static_cast<std::size_t>(AIndex)];
}

TTreeNode* TTreeNodes::TopLvlItems(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= TopLvlCount()) RaiseNodeIndex(AIndex);
  return FTop[static_cast<std::size_t>(AIndex)];
}

void TTreeNodes::SetTopLvlItems(Integer AIndex, TTreeNode* AValue) {
  TTreeNode* target = TopLvlItems(AIndex);
  if (AValue) target->Assign(AValue);
}

TTreeNode* TTreeNodes::Attach(TTreeNode* ANode, TTreeNode* AParent, std::size_t AIndex) {
  std::vector<TTreeNode*>& list = ListOf(AParent);
  AIndex = std::min(AIndex, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(AIndex), ANode);
  for (std::size_t i = AIndex; i < list.size(); ++i) list[i]->FIndex = i;
  ANode->FParent = AParent;
  ANode->FAttached = true;
  FLoose.erase(ANode);
  FCount += ANode->SubTreeCount();
  Changed();
  if (FOwner && FOwner->OnAddition) FOwner->OnAddition(FOwner, ANode);
  return ANode;
}

void TTreeNodes::Detach(TTreeNode* ANode) {
  if (!ANode->FAttached) return;
  std::vector<TTreeNode*>& list = ListOf(ANode->FParent);
  const std::size_t at = ANode->FIndex;
  if (at < list.size() && list[at] == ANode) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t i = at; i < list.size(); ++i) list[i]->FIndex = i;
  }
  FCount -= ANode->SubTreeCount();
  ANode->FAttached = false;
  ANode->FParent = nullptr;
  if (!ANode->Deleting()) FLoose.insert(ANode);
  Changed();
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* SiblingNode, const AnsiString& S, Int64 Data) {
  return AddNode(nullptr, SiblingNode, S, Data, naAdd);
}
TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* SiblingNode, const AnsiString& S, Int64 Data) {
  return AddNode(nullptr, SiblingNode, S, Data, naAddFirst);
}
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* ParentNode, const AnsiString& S, Int64 Data) {
  return AddNode(nullptr, ParentNode, S, Data, naAddChild);
}
TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* ParentNode, const AnsiString& S, Int64 Data) {
  return AddNode(nullptr, ParentNode, S, Data, naAddChildFirst);
}
TTreeNode* TTreeNodes::InsertObject(TTreeNode* NextNode, const AnsiString& S, Int64 Data) {
  return AddNode(nullptr, NextNode, S, Data, naInsert);
}
TTreeNode* TTreeNodes::InsertObjectBehind(TTreeNode* PrevNode, const AnsiString& S, Int64 Data) {
  return AddNode(nullptr, PrevNode, S, Data, naInsertBehind);
}

TTreeNode* TTreeNodes::AddNode(TTreeNode* Node, TTreeNode* Relative, const AnsiString& S, Int64 Ptr,
                               TNodeAttachMode AMethod) {
  CheckOwn(Relative, true);
  if (Relative && !Relative->FAttached) RaiseNew<ETreeViewError>("Узел \"" + Relative->Text() + "\" не в дереве");
  if (Node) {
    CheckOwn(Node, false);
    if (Node->FAttached) RaiseNew<ETreeViewError>("Узел \"" + Node->Text() + "\" уже в дереве");
    if (Relative && Relative->HasAsParent(Node))
      RaiseNew<ETreeViewError>("Узел нельзя переместить внутрь самого себя");
  }
  TTreeNode* parent = nullptr;
  std::size_t index = 0;
  switch (AMethod) {
    case naAdd:
      parent = Relative ? Relative->FParent : nullptr;
      index = ListOf(parent).size();
      break;
    case naAddFirst:
      parent = Relative ? Relative->FParent : nullptr;
      index = 0;
      break;
    case naAddChild:
      parent = Relative;
      index = ListOf(parent).size();
      break;
    case naAddChildFirst:
      parent = Relative;
      index = 0;
      break;
    case naInsert:
      parent = Relative ? Relative->FParent : nullptr;
      index = Relative ? Relative->FIndex : ListOf(parent).size();
      break;
    case naInsertBehind:
      parent = Relative ? Relative->FParent : nullptr;
      index = Relative ? Relative->FIndex + 1 : ListOf(parent).size();
      break;
  }
  const bool made = Node == nullptr;
  if (made) Node = new TTreeNode(this);
  Node->FText = S;
  Node->FData = Ptr;
  try {
    Attach(Node, parent, index);
  } catch (...) {
    // An OnAddition handler failed: the node stays in the tree, as added.
    throw;
  }
  return Node;
}

void TTreeNodes::Delete(TTreeNode* Node) {
  CheckOwn(Node, false);
  // Deletion events bottom up, while the nodes are whole.
  if (FOwner && FOwner->OnDeletion) {
    std::vector<TTreeNode*> nodes;
    WalkDepthFirst({Node}, [&](TTreeNode* n) {
      nodes.push_back(n);
      return true;
    });
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) FOwner->OnDeletion(FOwner, *it);
  }
  Node->Free();
}

void TTreeNodes::Clear() {
  if (FTop.empty()) return;
  BeginUpdate();
  if (FOwner && FOwner->OnDeletion) {
    std::vector<TTreeNode*> nodes;
    WalkDepthFirst(FTop, [&](TTreeNode* n) {
      nodes.push_back(n);
      return true;
    });
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) FOwner->OnDeletion(FOwner, *it);
  }
  std::vector<TTreeNode*> top;
  top.swap(FTop);
  FClearing = true;
  for (TTreeNode* n : top) {
    n->FAttached = false;
    n->Free();
  }
  FClearing = false;
  FCount = 0;
  Changed();
  EndUpdate();
}

void TTreeNodes::BeginUpdate() { ++FUpdateCount; }

void TTreeNodes::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) {
    Changed();
    if (FOwner) FOwner->Invalidate();
  }
}

TTreeNode* TTreeNodes::FindNodeWithData(Int64 NodeData) const {
  for (TTreeNode* n : Flat())
    if (n->FData == NodeData) return n;
  return nullptr;
}

TTreeNode* TTreeNodes::FindNodeWithText(const AnsiString& NodeText) const {
  for (TTreeNode* n : Flat())
    if (n->FText == NodeText) return n;
  return nullptr;
}

TTreeNode* TTreeNodes::FindNodeWithTextPath(const AnsiString& TextPath) const {
  const std::vector<TTreeNode*>* list = &FTop;
  TTreeNode* found = nullptr;
  std::size_t start = 0;
  while (start <= TextPath.size()) {
    std::size_t end = TextPath.find('/', start);
    if (end == AnsiString::npos) end = TextPath.size();
    const AnsiString part = TextPath.substr(start, end - start);
    found = nullptr;
    for (TTreeNode* n : *list)
      if (n->FText == part) {
        found = n;
        break;
      }
    if (!found) return nullptr;
    list = &found->FChildren;
    start = end + 1;
  }
  return found;
}

TTreeNode* TTreeNodes::FindTopLvlNode(const AnsiString& NodeText) const {
  for (TTreeNode* n : FTop)
    if (n->FText == NodeText) return n;
  return nullptr;
}

TTreeNode* TTreeNodes::GetFirstVisibleNode() const {
  for (TTreeNode* n : FTop)
    if (n->FVisible) return n;
  return nullptr;
}

TTreeNode* TTreeNodes::GetLastSubNode() const {
  TTreeNode* n = GetLastNode();
  while (n && n->GetLastChild()) n = n->GetLastChild();
  return n;
}

TTreeNode* TTreeNodes::GetLastExpandedSubNode() const {
  TTreeNode* n = GetLastNode();
  return n ? n->BottomExpandedNode() : nullptr;
}

TTreeNode* TTreeNodes::GetLastVisibleNode() const {
  if (!FOwner) return GetLastExpandedSubNode();
  const std::vector<TTreeNode*>& shown = FOwner->ShownNodes();
  return shown.empty() ? nullptr : shown.back();
}

TTreeNode* TTreeNodes::GetSelections(Integer AIndex) const {
  Integer i = 0;
  for (TTreeNode* n : Flat())
    if (n->Selected() || n->MultiSelected()) {
      if (i == AIndex) return n;
      ++i;
    }
  RaiseNodeIndex(AIndex);
}

Cardinal TTreeNodes::SelectionCount() const {
  Cardinal count = 0;
  for (TTreeNode* n : Flat())
    if (n->Selected() || n->MultiSelected()) ++count;
  return count;
}

bool TTreeNodes::IsMultiSelection() const { return SelectionCount() > 1; }

void TTreeNodes::SelectionsChanged(TTreeNode* ANode, bool AIsSelected) {
  CheckOwn(ANode, false);
  ANode->SetMultiSelected(AIsSelected);
}

void TTreeNodes::MultiSelect(TTreeNode* Node, bool ClearWholeSelection) {
  CheckOwn(Node, false);
  if (ClearWholeSelection)
    for (TTreeNode* n : Flat()) n->FStates.Exclude(nsMultiSelected);
  Node->SetMultiSelected(true);
}

void TTreeNodes::ConsistencyCheck() const {
  Integer count = 0;
  for (std::size_t i = 0; i < FTop.size(); ++i)
    if (FTop[i]->FParent || FTop[i]->FIndex != i)
      RaiseNew<ETreeNodeError>("TTreeNodes.ConsistencyCheck: неверная связь узла \"" + FTop[i]->FText + "\"");
  WalkDepthFirst(FTop, [&](TTreeNode* n) {
    n->ConsistencyCheck();
    ++count;
    return true;
  });
  if (count != FCount) RaiseNew<ETreeNodeError>("TTreeNodes.ConsistencyCheck: неверное число узлов");
}

void TTreeNodes::FreeAllNodeData(const std::function<bool(TObject*)>& AMayFree) {
  for (TTreeNode* n : std::vector<TTreeNode*>(FTop)) n->FreeAllNodeData(AMayFree);
}

// --- TCustomTreeView -----------------------------------------------------------------------

void TCustomTreeView::Publish(TPublisher& P) {
  P.UnitName("ComCtrls");
  P.Property("AutoExpand", &TCustomTreeView::AutoExpand, &TCustomTreeView::SetAutoExpand).Default(false);
  P.Property("DefaultItemHeight", &TCustomTreeView::DefaultItemHeight, &TCustomTreeView::SetDefaultItemHeight)
      .Stored(&TCustomTreeView::ItemHeightStored);
  P.Field("ExpandSignColor", &TCustomTreeView::ExpandSignColor).Type(&TypeInfoTColor).Default(clWindowText);
  P.Field("ExpandSignType", &TCustomTreeView::ExpandSignType).Default(tvestTheme);
  P.Property("HideSelection", &TCustomTreeView::HideSelection, &TCustomTreeView::SetHideSelection).Default(true);
  P.Property("HotTrack", &TCustomTreeView::HotTrack, &TCustomTreeView::SetHotTrack).Default(false);
  P.Property("Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages);
  P.Property("Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent).Default(15);
  P.Property("MultiSelect", &TCustomTreeView::MultiSelect, &TCustomTreeView::SetMultiSelect).Default(false);
  P.Field("MultiSelectStyle", &TCustomTreeView::MultiSelectStyle).Default(TMultiSelectStyle{msControlSelect});
  P.Property("ReadOnly", &TCustomTreeView::ReadOnly, &TCustomTreeView::SetReadOnly).Default(false);
  P.Property("RightClickSelect", &TCustomTreeView::RightClickSelect, &TCustomTreeView::SetRightClickSelect)
      .Default(false);
  P.Property("RowSelect", &TCustomTreeView::RowSelect, &TCustomTreeView::SetRowSelect).Default(false);
  P.Property("ScrollBars", &TCustomTreeView::ScrollBars, &TCustomTreeView::SetScrollBars).Default(ssBoth);
  P.Field("SelectionColor", &TCustomTreeView::SelectionColor).Type(&TypeInfoTColor).Default(clHighlight);
  P.Field("SelectionFontColor", &TCustomTreeView::SelectionFontColor).Type(&TypeInfoTColor).Default(clHighlightText);
  P.Property("ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons).Default(true);
  P.Property("ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines).Default(true);
  P.Property("ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot).Default(true);
  P.Property("SortType", &TCustomTreeView::SortType, &TCustomTreeView::SetSortType).Default(vstNone);
  P.Property("StateImages", &TCustomTreeView::StateImages, &TCustomTreeView::SetStateImages);
  P.Property("ToolTips", &TCustomTreeView::ToolTips, &TCustomTreeView::SetToolTips).Default(true);
  P.Field("TreeLineColor", &TCustomTreeView::TreeLineColor).Type(&TypeInfoTColor).Default(clBtnShadow);
  P.Field("OnAddition", &TCustomTreeView::OnAddition);
  P.Field("OnChange", &TCustomTreeView::OnChange);
  P.Field("OnChanging", &TCustomTreeView::OnChanging);
  P.Field("OnCollapsed", &TCustomTreeView::OnCollapsed);
  P.Field("OnCollapsing", &TCustomTreeView::OnCollapsing);
  P.Field("OnCompare", &TCustomTreeView::OnCompare);
  P.Field("OnDeletion", &TCustomTreeView::OnDeletion);
  P.Field("OnEdited", &TCustomTreeView::OnEdited);
  P.Field("OnEditing", &TCustomTreeView::OnEditing);
  P.Field("OnExpanded", &TCustomTreeView::OnExpanded);
  P.Field("OnExpanding", &TCustomTreeView::OnExpanding);
  P.Field("OnSelectionChanged", &TCustomTreeView::OnSelectionChanged);
  P.Property("Items", &TCustomTreeView::Items, &TCustomTreeView::SetItems);
  P.Property("Options", &TCustomTreeView::Options, &TCustomTreeView::SetOptions)
      .Default(TTreeViewOptions{tvoAutoItemHeight, tvoHideSelection, tvoKeepCollapsedNodes, tvoShowButtons,
                                tvoShowLines, tvoShowRoot, tvoToolTips, tvoThemedDraw});
}

TCustomTreeView::TCustomTreeView(TComponent* AOwner) : TCustomRowView(AOwner), FNodes(new TTreeNodes(this)) {
  SetBounds(0, 0, 121, 97);
}

TCustomTreeView::~TCustomTreeView() {
  FSelected = nullptr;
  FNodes->FOwner = nullptr;  // the nodes go without events
  FNodes->Clear();
  FNodes->Free();
}

void TCustomTreeView::SetOptions(TTreeViewOptions AValue) {
  FOptions = AValue;
  NodesChanged();
}

void TCustomTreeView::SetOption(TTreeViewOption AOption, bool AValue) {
  TTreeViewOptions options = FOptions;
  if (AValue)
    options.Include(AOption);
  else
    options.Exclude(AOption);
  SetOptions(options);
}

void TCustomTreeView::SetIndent(Integer AValue) {
  FIndent = std::max(AValue, 0);
  Invalidate();
}

Integer TCustomTreeView::DefaultItemHeight() const { return RowHeight(); }

void TCustomTreeView::SetDefaultItemHeight(Integer AValue) {
  FItemHeight = std::max(AValue, 0);
  FOptions.Exclude(tvoAutoItemHeight);
  NodesChanged();
}

void TCustomTreeView::SetSortType(TViewSortType AValue) {
  FSortType = AValue;
  if (AValue != vstNone && !IsLoading()) AlphaSort();
}

Integer TCustomTreeView::RowHeight() const {
  if (FItemHeight > 0) return FItemHeight;
  return WindowCanvas()->TextHeight("Wg") + 4;
}

void TCustomTreeView::NodesChanged() {
  FShownValid = false;
  if (FNodes->Updating()) return;
  if (FNodes->Count() == 0) FContentWidth = 0;
  UpdateScrollBars();
  Invalidate();
}

void TCustomTreeView::NodeGone(TTreeNode* ANode) {
  if (FSelected == ANode) FSelected = nullptr;
  EditedObjectGone(ANode);
  FShownValid = false;
}

const std::vector<TTreeNode*>& TCustomTreeView::ShownNodes() const {
  if (!FShownValid) {
    FShown.clear();
    WalkDepthFirst(FNodes->FTop, [&](TTreeNode* n) {
      if (!n->FVisible) return false;
      FShown.push_back(n);
      return n->Expanded();
    });
    FShownValid = true;
  }
  return FShown;
}

Integer TCustomTreeView::RowOf(const TTreeNode* ANode) const {
  if (!ANode || !ANode->IsVisible() || ANode->FOwner != FNodes) return -1;
  const std::vector<TTreeNode*>& shown = ShownNodes();
  const auto it = std::find(shown.begin(), shown.end(), ANode);
  return it == shown.end() ? -1 : static_cast<Integer>(it - shown.begin());
}

Integer TCustomTreeView::PageLines() const { return std::max(ViewHeight() / std::max(RowHeight(), 1), 1); }

Integer TCustomTreeView::LineCount() const { return static_cast<Integer>(ShownNodes().size()); }

void TCustomTreeView::SetImages(TCustomImageList* AValue) { SetImageList(FImages, AValue); }

void TCustomTreeView::SetStateImages(TCustomImageList* AValue) { SetImageList(FStateImages, AValue); }

void TCustomTreeView::ImageListGone(TCustomImageList* AList) {
  if (FImages == AList) FImages = nullptr;
  if (FStateImages == AList) FStateImages = nullptr;
  Invalidate();
}

Integer TCustomTreeView::TextLeft(const TTreeNode* ANode) const {
  Integer left = NodeLeft(ANode);
  if (FStateImages && ANode->StateIndex() >= 0) left += ImageSpace(FStateImages);
  return left + ImageSpace(FImages);
}

Integer TCustomTreeView::NodeLeft(const TTreeNode* ANode) const {
  return 2 + (ANode->Level() + (ShowRoot() ? 1 : 0)) * FIndent - ScrolledLeft();
}

TRect TCustomTreeView::NodeRect(const TTreeNode* ANode) const {
  const Integer row = RowOf(ANode);
  if (row < 0) return {};
  const Integer h = RowHeight(), top = (row - FirstLine()) * h;
  const Integer left = TextLeft(ANode);
  return {left, top, left + WindowCanvas()->TextWidth(ANode->Text()) + 4, top + h};
}

TTreeNode* TCustomTreeView::GetNodeAt(Integer X, Integer Y) const {
  if (Y < 0 || X < 0 || X >= ClientWidth()) return nullptr;
  const Integer row = FirstLine() + Y / std::max(RowHeight(), 1);
  const std::vector<TTreeNode*>& shown = ShownNodes();
  if (row >= static_cast<Integer>(shown.size())) return nullptr;
  return shown[static_cast<std::size_t>(row)];
}

TTreeNode* TCustomTreeView::GetNodeWithExpandSignAt(Integer X, Integer Y) const {
  TTreeNode* node = GetNodeAt(X, Y);
  if (!node || !ShowButtons() || !node->HasChildren()) return nullptr;
  if (!ShowRoot() && !node->Parent()) return nullptr;
  const Integer left = NodeLeft(node);
  return X >= left - FIndent && X < left ? node : nullptr;
}

TTreeNode* TCustomTreeView::TopItem() const {
  const std::vector<TTreeNode*>& shown = ShownNodes();
  return FirstLine() < static_cast<Integer>(shown.size()) ? shown[static_cast<std::size_t>(FirstLine())] : nullptr;
}

void TCustomTreeView::SetTopItem(TTreeNode* AValue) {
  FNodes->CheckOwn(AValue, true);
  if (!AValue) return;
  AValue->ExpandParents();
  const Integer row = RowOf(AValue);
  if (row >= 0) ScrollToLine(row);
}

TTreeNode* TCustomTreeView::BottomItem() const {
  const std::vector<TTreeNode*>& shown = ShownNodes();
  if (shown.empty()) return nullptr;
  const Integer row = std::min<Integer>(FirstLine() + PageLines() - 1, static_cast<Integer>(shown.size()) - 1);
  return shown[static_cast<std::size_t>(row)];
}

void TCustomTreeView::SetBottomItem(TTreeNode* AValue) {
  FNodes->CheckOwn(AValue, true);
  if (!AValue) return;
  AValue->ExpandParents();
  const Integer row = RowOf(AValue);
  if (row >= 0) ScrollToLine(row - PageLines() + 1);
}

void TCustomTreeView::Loaded() {
  inherited::Loaded();
  if (FSortType != vstNone) AlphaSort();
  NodesChanged();
}

// Events.
bool TCustomTreeView::CanChange(TTreeNode* ANode) {
  bool allow = true;
  if (OnChanging) OnChanging(this, ANode, allow);
  return allow;
}
void TCustomTreeView::Change(TTreeNode* ANode) {
  if (OnChange && FSelectionLock == 0) OnChange(this, ANode);
  if (OnSelectionChanged && FSelectionLock == 0) OnSelectionChanged(this);
}
bool TCustomTreeView::CanExpand(TTreeNode* ANode) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, ANode, allow);
  return allow;
}
void TCustomTreeView::Expanded(TTreeNode* ANode) {
  if (OnExpanded) OnExpanded(this, ANode);
}
bool TCustomTreeView::CanCollapse(TTreeNode* ANode) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, ANode, allow);
  return allow;
}
void TCustomTreeView::Collapsed(TTreeNode* ANode) {
  if (OnCollapsed) OnCollapsed(this, ANode);
  // The selection does not stay hidden inside a collapsed branch.
  if (FSelected && FSelected->HasAsParent(ANode) && FSelected != ANode) SetSelected(ANode);
}

Integer TCustomTreeView::DefaultCompare(TTreeNode* Node1, TTreeNode* Node2) {
  if (OnCompare) {
    LongInt result = 0;
    OnCompare(this, Node1, Node2, result);
    return result;
  }
  if (FSortType == vstData) return Node1->Data() < Node2->Data() ? -1 : (Node1->Data() > Node2->Data() ? 1 : 0);
  return AnsiCompareStr(Node1->Text(), Node2->Text());
}

void TCustomTreeView::SetSelected(TTreeNode* AValue) {
  FNodes->CheckOwn(AValue, true);
  if (AValue == FSelected) return;
  if (!CanChange(AValue)) return;
  if (FSelected) FSelected->FStates = FSelected->FStates - TNodeStates{nsSelected, nsFocused};
  FSelected = AValue;
  if (AValue) {
    AValue->FStates.Include(nsSelected);
    AValue->FStates.Include(nsFocused);
    if (AutoExpand()) AValue->Expand(false);
  }
  Invalidate();
  Change(AValue);
}

void TCustomTreeView::UnlockSelectionChangeEvent() {
  if (FSelectionLock > 0) --FSelectionLock;
}

void TCustomTreeView::ClearSelection(bool KeepPrimary) {
  for (TTreeNode* n : FNodes->Flat()) n->FStates.Exclude(nsMultiSelected);
  if (!KeepPrimary) SetSelected(nullptr);
  Invalidate();
}

TTreeNode* TCustomTreeView::GetFirstMultiSelected() const {
  for (TTreeNode* n : FNodes->Flat())
    if (n->MultiSelected()) return n;
  return nullptr;
}

TTreeNode* TCustomTreeView::GetLastMultiSelected() const {
  const std::vector<TTreeNode*>& flat = FNodes->Flat();
  for (auto it = flat.rbegin(); it != flat.rend(); ++it)
    if ((*it)->MultiSelected()) return *it;
  return nullptr;
}

void TCustomTreeView::Select(TTreeNode* Node, TShiftState ShiftState) {
  FNodes->CheckOwn(Node, true);
  if (MultiSelect() && Node && (ShiftState.Contains(ssCtrl) || ShiftState.Contains(ssShift))) {
    Node->SetMultiSelected(!Node->MultiSelected());
    if (!FSelected) SetSelected(Node);
    return;
  }
  if (MultiSelect()) ClearSelection(true);
  SetSelected(Node);
  if (Node && MultiSelect()) Node->SetMultiSelected(true);
}

void TCustomTreeView::SelectList(const std::vector<TTreeNode*>& Nodes) {
  for (TTreeNode* n : Nodes) FNodes->CheckOwn(n, false);
  ClearSelection(true);
  for (TTreeNode* n : Nodes) n->SetMultiSelected(true);
  if (!Nodes.empty()) SetSelected(Nodes.front());
}

bool TCustomTreeView::SelectionVisible() const {
  if (!FSelected) return true;
  return FSelected->IsFullHeightVisible();
}

void TCustomTreeView::MakeSelectionVisible() {
  if (FSelected) FSelected->MakeVisible();
}

void TCustomTreeView::ClearInvisibleSelection() {
  for (TTreeNode* n : FNodes->Flat())
    if (!n->IsVisible()) n->FStates.Exclude(nsMultiSelected);
  if (FSelected && !FSelected->IsVisible()) SetSelected(nullptr);
}

std::vector<AnsiString> TCustomTreeView::StoreCurrentSelection() const {
  std::vector<AnsiString> paths;
  if (FSelected) paths.push_back(FSelected->GetTextPath());
  for (TTreeNode* n : FNodes->Flat())
    if (n->MultiSelected() && n != FSelected) paths.push_back(n->GetTextPath());
  return paths;
}

void TCustomTreeView::ApplyStoredSelection(const std::vector<AnsiString>& ASelection) {
  ClearSelection(true);
  bool first = true;
  for (const AnsiString& path : ASelection) {
    TTreeNode* n = FNodes->FindNodeWithTextPath(path);
    if (!n) continue;
    if (first) SetSelected(n);
    first = false;
    if (MultiSelect()) n->SetMultiSelected(true);
  }
}

void TCustomTreeView::MoveSelection(TTreeNode* ANode, bool ASelect) {
  if (!ANode) return;
  if (ASelect && MultiSelect()) ANode->SetMultiSelected(true);
  SetSelected(ANode);
  ANode->MakeVisible();
}

void TCustomTreeView::MoveToNextNode(bool ASelect) {
  const std::vector<TTreeNode*>& shown = ShownNodes();
  if (shown.empty()) return;
  const Integer row = RowOf(FSelected);
  MoveSelection(shown[static_cast<std::size_t>(std::min<Integer>(row + 1, static_cast<Integer>(shown.size()) - 1))],
                ASelect);
}

void TCustomTreeView::MoveToPrevNode(bool ASelect) {
  const std::vector<TTreeNode*>& shown = ShownNodes();
  if (shown.empty()) return;
  const Integer row = RowOf(FSelected);
  MoveSelection(shown[static_cast<std::size_t>(std::max<Integer>(row - 1, 0))], ASelect);
}

void TCustomTreeView::MovePageDown(bool ASelect) {
  const std::vector<TTreeNode*>& shown = ShownNodes();
  if (shown.empty()) return;
  const Integer row = std::max<Integer>(RowOf(FSelected), 0) + PageLines() - 1;
  MoveSelection(shown[static_cast<std::size_t>(std::min<Integer>(row, static_cast<Integer>(shown.size()) - 1))],
                ASelect);
}

void TCustomTreeView::MovePageUp(bool ASelect) {
  const std::vector<TTreeNode*>& shown = ShownNodes();
  if (shown.empty()) return;
  const Integer row = RowOf(FSelected) - PageLines() + 1;
  MoveSelection(shown[static_cast<std::size_t>(std::max<Integer>(row, 0))], ASelect);
}

void TCustomTreeView::MoveHome(bool ASelect) {
  const std::vector<TTreeNode*>& shown = ShownNodes();
  if (!shown.empty()) MoveSelection(shown.front(), ASelect);
}

void TCustomTreeView::MoveEnd(bool ASelect) {
  const std::vector<TTreeNode*>& shown = ShownNodes();
  if (!shown.empty()) MoveSelection(shown.back(), ASelect);
}

void TCustomTreeView::FullExpand() {
  FNodes->BeginUpdate();
  try {
    for (TTreeNode* n : std::vector<TTreeNode*>(FNodes->Flat())) n->Expand(false);
  } catch (...) {
    FNodes->EndUpdate();
    throw;
  }
  FNodes->EndUpdate();
}

void TCustomTreeView::FullCollapse() {
  FNodes->BeginUpdate();
  try {
    for (TTreeNode* n : std::vector<TTreeNode*>(FNodes->Flat())) n->Collapse(false);
  } catch (...) {
    FNodes->EndUpdate();
    throw;
  }
  FNodes->EndUpdate();
}

void TCustomTreeView::SortLevel(std::vector<TTreeNode*>& AList,
                                const std::function<Integer(TTreeNode*, TTreeNode*)>& ACompare, bool ARecurse) {
  std::vector<std::vector<TTreeNode*>*> lists{&AList};
  while (!lists.empty()) {
    std::vector<TTreeNode*>& list = *lists.back();
    lists.pop_back();
    // Sorted in a copy: a comparison that raises leaves the order as it was.
    std::vector<TTreeNode*> sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(), [&](TTreeNode* A, TTreeNode* B) { return ACompare(A, B) < 0; });
    list = std::move(sorted);
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->FIndex = i;
    if (ARecurse)
      for (TTreeNode* n : list)
        if (!n->FChildren.empty()) lists.push_back(&n->FChildren);
  }
}

bool TCustomTreeView::CustomSort(const std::function<Integer(TTreeNode*, TTreeNode*)>& ACompare) {
  SortLevel(FNodes->FTop, ACompare, true);
  FNodes->Changed();
  return true;
}

bool TCustomTreeView::AlphaSort() {
  return CustomSort([this](TTreeNode* A, TTreeNode* B) { return DefaultCompare(A, B); });
}

// Files: one node a line, indented by one tab a level.
void TCustomTreeView::SaveToStream(TStream* Stream) {
  if (!Stream) RaiseNew<EAccessViolation>("SaveToStream: nil");
  AnsiString text;
  WalkDepthFirst(FNodes->FTop, [&](TTreeNode* n) {
    text += AnsiString(static_cast<std::size_t>(n->Level()), '\t') + n->Text() + "\n";
    return true;
  });
  Stream->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
}

void TCustomTreeView::LoadFromStream(TStream* Stream) {
  if (!Stream) RaiseNew<EAccessViolation>("LoadFromStream: nil");
  AnsiString text;
  char buffer[4096];
  for (Int64 n; (n = Stream->Read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  FNodes->BeginUpdate();
  try {
    FNodes->Clear();
    std::vector<TTreeNode*> path;  // the last node of each level
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == AnsiString::npos) end = text.size();
      AnsiString line = text.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      std::size_t level = 0;
      while (level < line.size() && line[level] == '\t') ++level;
      level = std::min(level, path.size());
      TTreeNode* parent = level == 0 ? nullptr : path[level - 1];
      TTreeNode* node = FNodes->AddChild(parent, line.substr(level));
      path.resize(level);
      path.push_back(node);
    }
  } catch (...) {
    FNodes->EndUpdate();
    throw;
  }
  FNodes->EndUpdate();
}

void TCustomTreeView::SaveToFile(const AnsiString& FileName) {
  TOwned<TFileStream> stream = MakeOwned<TFileStream>(FileName, fmCreate);
  SaveToStream(stream.get());
}

void TCustomTreeView::LoadFromFile(const AnsiString& FileName) {
  TOwned<TFileStream> stream = MakeOwned<TFileStream>(FileName, fmOpenRead);
  LoadFromStream(stream.get());
}

// --- Editing in place ---------------------------------------------------------------------

void TCustomTreeView::BeginEditing(TTreeNode* ANode) {
  FNodes->CheckOwn(ANode, false);
  if (!ReadOnly()) EditInPlace(ANode);
}

bool TCustomTreeView::CanEdit(TObject* AObject) {
  bool allow = true;
  if (OnEditing) OnEditing(this, static_cast<TTreeNode*>(AObject), allow);
  return allow;
}

TRect TCustomTreeView::EditorBounds(TObject* AObject) {
  auto* node = static_cast<TTreeNode*>(AObject);
  node->MakeVisible();
  const TRect r = NodeRect(node);
  if (r.Bottom <= r.Top) return {};
  return {r.Left - 2, r.Top, r.Left - 2 + std::max<Integer>(ClientWidth() - r.Left, 60), r.Bottom + 2};
}

AnsiString TCustomTreeView::EditedText(TObject* AObject) const { return static_cast<TTreeNode*>(AObject)->Text(); }

void TCustomTreeView::Edited(TObject* AObject, AnsiString& AText) {
  if (OnEdited) OnEdited(this, static_cast<TTreeNode*>(AObject), AText);
}

void TCustomTreeView::SetEditedText(TObject* AObject, const AnsiString& AText) {
  static_cast<TTreeNode*>(AObject)->SetText(AText);
}

// --- Input ----------------------------------------------------------------------------------

void TCustomTreeView::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  if (CanFocus() && !Focused()) SetFocus();
  EndEditing(false);
  inherited::MouseDown(AButton, AShift, X, Y);
  if (AButton != mbLeft && !(AButton == mbRight && RightClickSelect())) return;
  if (TTreeNode* sign = AButton == mbLeft ? GetNodeWithExpandSignAt(X, Y) : nullptr) {
    sign->SetExpanded(!sign->Expanded());
    return;
  }
  TTreeNode* node = GetNodeAt(X, Y);
  if (!node) {
    if (OptionOf(tvoEmptySpaceUnselect)) SetSelected(nullptr);
    return;
  }
  if (!RowSelect() && X < NodeLeft(node) - FIndent) return;
  Select(node, AShift);
}

void TCustomTreeView::DblClick() {
  inherited::DblClick();
  if (FSelected && !OptionOf(tvoNoDoubleClickExpand)) FSelected->SetExpanded(!FSelected->Expanded());
}

void TCustomTreeView::KeyDown(Word& AKey, TShiftState AShift) {
  inherited::KeyDown(AKey, AShift);
  if (AKey == 0) return;
  const bool sel = AShift.Contains(ssShift);
  switch (AKey) {
    case VK_DOWN: MoveToNextNode(sel); break;
    case VK_UP: MoveToPrevNode(sel); break;
    case VK_HOME: MoveHome(sel); break;
    case VK_END: MoveEnd(sel); break;
    case VK_NEXT:
      MovePageDown(sel);
      break;
    case VK_PRIOR:
      MovePageUp(sel);
      break;
    case VK_RIGHT:
      if (FSelected) {
        if (FSelected->HasChildren() && !FSelected->Expanded())
          FSelected->Expand(false);
        else if (TTreeNode* child = FSelected->GetFirstVisibleChild())
          MoveSelection(child, sel);
      } else {
        MoveHome(sel);
      }
      break;
    case VK_LEFT:
      if (FSelected) {
        if (FSelected->Expanded())
          FSelected->Collapse(false);
        else if (FSelected->Parent())
          MoveSelection(FSelected->Parent(), sel);
      }
      break;
    case VK_ADD:
      if (FSelected) FSelected->Expand(false);
      break;
    case VK_SUBTRACT:
      if (FSelected) FSelected->Collapse(false);
      break;
    case VK_MULTIPLY:
      if (FSelected) FSelected->Expand(true);
      break;
    case VK_F2:
      if (FSelected) BeginEditing(FSelected);
      break;
    case VK_SPACE:
      if (FSelected && MultiSelect()) FSelected->SetMultiSelected(!FSelected->MultiSelected());
      break;
    default: return;
  }
  AKey = 0;
}

// --- Painting ---------------------------------------------------------------------------------

void TCustomTreeView::Paint(TCanvas* ACanvas) {
  const TRect client = ClientRect();
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(Color() == clDefault ? clWindow : Color());
  ACanvas->FillRect(client);
  ACanvas->Font()->Assign(Font());
  const Integer h = std::max(RowHeight(), 1);
  const std::vector<TTreeNode*>& shown = ShownNodes();
  const Integer right = ViewWidth();
  const bool focused = FocusedOrEditing();
  FRowsPainted = 0;
  const Integer rows = ViewHeight() / h + 1;
  Integer widest = 0;
  for (Integer r = 0; r < rows; ++r) {
    const Integer row = FirstLine() + r;
    if (row >= static_cast<Integer>(shown.size())) break;
    TTreeNode* node = shown[static_cast<std::size_t>(row)];
    ++FRowsPainted;
    const Integer top = r * h, mid = top + h / 2;
    const Integer left = NodeLeft(node);
    // Tree lines: dotted, one pixel in two, from each ancestor's column.
    if (ShowLines()) {
      auto dotsV = [&](Integer x, Integer y1, Integer y2) {
        for (Integer y = y1 + ((y1 + x) & 1); y < y2; y += 2) ACanvas->SetPixel(x, y, TreeLineColor);
      };
      auto dotsH = [&](Integer x1, Integer x2, Integer y) {
        for (Integer x = x1 + ((x1 + y) & 1); x < x2; x += 2) ACanvas->SetPixel(x, y, TreeLineColor);
      };
      const Integer cx = left - FIndent / 2 - 1;
      if (node->Parent() || ShowRoot()) {
        dotsH(cx, left - 1, mid);
        const bool first = !node->Parent() && node->Index() == 0;
        dotsV(cx, first ? mid : top, node->GetNextSibling() ? top + h : mid + 1);
      }
      Integer x = cx;
      for (TTreeNode* p = node->Parent(); p; p = p->Parent()) {
        x -= FIndent;
        if ((p->Parent() || ShowRoot()) && p->GetNextSibling()) dotsV(x, top, top + h);
      }
    }
    // The expander: a triangle pointing right (collapsed) or down (expanded).
    if (ShowButtons() && node->HasChildren() && (node->Parent() || ShowRoot())) {
      const Integer cx = left - FIndent / 2 - 1, s = 4;
      ACanvas->Brush()->SetStyle(bsSolid);
      ACanvas->Brush()->SetColor(ExpandSignColor);
      ACanvas->Pen()->SetColor(ExpandSignColor);
      if (node->Expanded())
        ACanvas->Polygon({{cx - s, mid - s / 2}, {cx + s, mid - s / 2}, {cx, mid + s / 2 + 1}});
      else
        ACanvas->Polygon({{cx - s / 2, mid - s}, {cx - s / 2, mid + s}, {cx + s / 2 + 1, mid}});
    }
    // The state image, then the node's image (its selected one while
    // selected), then the caption, highlighted when selected.
    const bool selected = node == FSelected || node->MultiSelected() || node->DropTarget();
    Integer textLeft = left;
    if (FStateImages && node->StateIndex() >= 0)
      textLeft += DrawListImage(ACanvas, FStateImages, node->StateIndex(), textLeft,
                                top + (h - FStateImages->Height()) / 2, Enabled());
    if (FImages) {
      const Integer index = selected && node->SelectedIndex() >= 0 ? node->SelectedIndex() : node->ImageIndex();
      textLeft += DrawListImage(ACanvas, FImages, index, textLeft, top + (h - FImages->Height()) / 2, Enabled());
    }
    const Integer textWidth = ACanvas->TextWidth(node->Text());
    widest = std::max(widest, textLeft + textWidth + 4 + ScrolledLeft());
    TRect textRect{textLeft, top, RowSelect() ? right : textLeft + textWidth + 4, top + h};
    const bool showSelection = selected && (focused || !HideSelection());
    if (showSelection) {
      ACanvas->Brush()->SetStyle(bsSolid);
      ACanvas->Brush()->SetColor(focused ? SelectionColor : clBtnShadow);
      ACanvas->FillRect(textRect);
    }
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Font()->SetColor(showSelection ? SelectionFontColor
                                            : (node->Cut() ? clGrayText : Font()->Color()));
    if (node != EditedObject())
      ACanvas->TextRect({textLeft, top, right, top + h}, textLeft + 2, top + (h - ACanvas->TextHeight("Wg")) / 2,
                        node->Text());
    if (node == FSelected && focused) ACanvas->DrawFocusRect(textRect);
  }
  ACanvas->Brush()->SetStyle(bsSolid);
  // The content is as wide as the widest row seen: the horizontal bar
  // follows when that grows.
  if (widest > FContentWidth) {
    FContentWidth = widest;
    UpdateScrollBars();
  }
  if (OnPaint) OnPaint(this);
}
