/*
 * Lets scripts work with tree views and list views and with their nodes, items and columns,
 * through stubs that turn script arguments into calls on the controls. Where a node or item must
 * belong to a given collection, NodeArg or ItemArg checks it before the call goes on. Objects go
 * back as TObject references, and node states as the address of one shared set storage. Member
 * arrays bind the stubs to Pascal declarations, and kTypes, kClasses and kEvents gather the rows
 * for the three accessors at the end, which register nothing themselves.
 */
#include "bindings/ui/vpi_CommonViews.h"

#include "platform/classes/lists.h"
#include "platform/classes/streams.h"

#include <cstring>

// Thirteen handler classes serve the sixteen event rows at the end, since events with the same
// parameters share one: TObjObjVarBoolHandler stands for changing, editing and collapsing, and
// TTooObjectHandler for changed and expanded.
VP_IMPLEMENT_CLASS(TObjObjVarBoolHandler)
VP_IMPLEMENT_CLASS(TTVExpandingHandler)
VP_IMPLEMENT_CLASS(TTooObjectHandler)
VP_IMPLEMENT_CLASS(TTVNodeCompareHandler)
VP_IMPLEMENT_CLASS(TSenderObjVarStrHandler)
VP_IMPLEMENT_CLASS(TLVItemHandler)
VP_IMPLEMENT_CLASS(TLVChangeHandler)
VP_IMPLEMENT_CLASS(TLVColumnHandler)
VP_IMPLEMENT_CLASS(TLVColumnRClickHandler)
VP_IMPLEMENT_CLASS(TTVCompareHandler)
VP_IMPLEMENT_CLASS(TSenderObjBoolHandler)
VP_IMPLEMENT_CLASS(TLVEditingHandler)
VP_IMPLEMENT_CLASS(TLVEditedHandler)

namespace {

// A node argument of the collection's own tree (nil passes where allowed).
TTreeNode* NodeArg(TTreeNodes* ANodes, TArgs& A, Integer AIndex, bool AAllowNil = true) {
  // Two steps in a fixed order: Obj turns the argument into a TTreeNode, then CheckOwn tests it
  // against ANodes. Both get the same AAllowNil, so nil is judged alike in each. CheckOwn hands
  // nothing back to this function, so it can refuse a node only by raising, which ends the stub
  // before the tree is touched.
  TTreeNode* node = A.Obj<TTreeNode>(AIndex, AAllowNil);
  ANodes->CheckOwn(node, AAllowNil);
  return node;
}
// The list view counterpart of NodeArg, with the same two steps. AAllowNil defaults to true, so a
// caller that needs a real item, such as Items_AddItem, has to pass false.
TListItem* ItemArg(TListItems* AItems, TArgs& A, Integer AIndex, bool AAllowNil = true) {
  TListItem* item = A.Obj<TListItem>(AIndex, AAllowNil);
  AItems->CheckOwn(item, AAllowNil);
  return item;
}
// The data a Pointer argument of the node routines stands for.
Int64 DataArg(TArgs& A, Integer AIndex) { return PointerArgumentValue(A.Int64(AIndex)); }
// Objects the script may free through node data: not the compiler's own.
bool MayFreeData(TObject* AObject) { return !IsCompilerObject(AObject); }

// The answer of stubs that stand for procedures and setters: their signature asks for a Variant
// even though the script expects no result.
Variant None() { return Variant(); }

// A set argument: the first four bytes of the script's set storage.
template <class TSetType>
TSetType SetArg(TArgs& A, Integer AIndex) {
  // The argument holds the address of the set's storage and not the set itself, which is why it is
  // read as an Int64.
  const TVpSetStorage* storage = SetStorageFromAddress(A.Int64(AIndex));
  DWord bits = 0;
  // memcpy reads the bytes without treating Bits as an object of another type. Elements stored
  // beyond the first 32 bits are not seen, so a larger set type would need a wider copy here.
  std::memcpy(&bits, storage->Bits, sizeof bits);
  return TSetType::FromBits(bits);
}

// A node's states travel as the address of set storage: one storage,
// refreshed at every read, holds the states of the node read last (a
// script never reaches into the node's own memory).
Variant StatesResult(TNodeStates AStates) {
  // Created at the first read and kept for the rest of the run. Scripts receive its raw address,
  // so the storage must neither move nor be deleted.
  static TVpSetStorage* const storage = [] {
    auto* s = new TVpSetStorage();
    s->SetOwnedElsewhere(true);
    return s;
  }();
  // Wipes what the previous read left, because the copy below overwrites no more than four bytes.
  storage->Clear();
  const QWord bits = AStates.Bits();
  // Takes the first four bytes of the eight-byte value, which are its low 32 bits on a
  // little-endian machine. SetArg reads the same four bytes, so a states set passed back in keeps
  // its layout.
  std::memcpy(storage->Bits, &bits, sizeof(DWord));
  // A script that compares the states of two nodes has to copy the first set before it reads the
  // second: both reads return this same address, and the second one replaces the content.
  return storage->Address();
}

// --- TTreeNode -------------------------------------------------------------------------------

Variant Node_Create(TArgs& A) {
  // A constructor stub gets TArgs alone, as there is no Self yet. The collection given here
  // becomes the node's owner; to place the node in the tree, a script can hand it to AddNode,
  // which takes an existing node as its first argument.
  TTreeNodes* owner = A.Obj<TTreeNodes>(0);
  return ResultOf(static_cast<TObject*>(new TTreeNode(owner)));
}
// Defines a stub for a method without arguments that returns a node: NODE_FN(GetNext) becomes
// Node_GetNext, which calls Self.GetNext(). The unnamed TArgs parameter is unused but keeps the
// signature that MethodRow is given elsewhere. The cast makes ResultOf see a plain TObject
// pointer, as it does in the other node stubs.
#define NODE_FN(Name)                                                   \
  Variant Node_##Name(TTreeNode& Self, TArgs&) { return ResultOf(static_cast<TObject*>(Self.Name())); }
// GetNextChild and GetPrevChild are not in this list because they take a reference node, which has
// to be checked; they are written out below.
NODE_FN(GetFirstChild)
NODE_FN(GetFirstVisibleChild)
NODE_FN(GetLastChild)
NODE_FN(GetLastVisibleChild)
NODE_FN(GetNext)
NODE_FN(GetNextExpanded)
NODE_FN(GetNextMultiSelected)
NODE_FN(GetNextSibling)
NODE_FN(GetNextSkipChildren)
NODE_FN(GetNextVisibleSibling)
NODE_FN(GetPrev)
NODE_FN(GetPrevExpanded)
NODE_FN(GetPrevMultiSelected)
NODE_FN(GetPrevSibling)
NODE_FN(GetPrevVisible)
NODE_FN(GetPrevVisibleSibling)
#undef NODE_FN
Variant Node_FindNode(TTreeNode& Self, TArgs& A) { return ResultOf(static_cast<TObject*>(Self.FindNode(A.Str(0)))); }
// The reference node is checked against the collection that owns Self, so a child of another tree
// is turned away here. Nil is let through, and what it means is left to GetNextChild.
Variant Node_GetNextChild(TTreeNode& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.GetNextChild(NodeArg(Self.Owner(), A, 0))));
}
Variant Node_GetPrevChild(TTreeNode& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.GetPrevChild(NodeArg(Self.Owner(), A, 0))));
}
// The level is passed on as given, without a range check in the stub, so the result for a level
// the node does not have is decided by the tree node's own method.
Variant Node_GetParentNodeOfAbsoluteLevel(TTreeNode& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.GetParentNodeOfAbsoluteLevel(A.Int(0))));
}
Variant Node_HasAsParent(TTreeNode& Self, TArgs& A) {
  // Answers with an Int64 of 1 or 0 and not with a Boolean Variant. The argument is read with Obj
  // and not NodeArg, so nil and nodes of another tree are accepted as questions; nothing gets
  // linked by asking.
  return Variant(static_cast<Int64>(Self.HasAsParent(A.Obj<TTreeNode>(0, true)) ? 1 : 0));
}
// As with HasAsParent, nil and nodes of other trees may be asked about, since a lookup leaves the
// tree as it is.
Variant Node_IndexOf(TTreeNode& Self, TArgs& A) { return Self.IndexOf(A.Obj<TTreeNode>(0, true)); }
Variant Node_IndexOfText(TTreeNode& Self, TArgs& A) { return Self.IndexOfText(A.Str(0)); }
Variant Node_FreeAllNodeData(TTreeNode& Self, TArgs&) {
  // MayFreeData is handed over as the test for a data object. Whatever IsCompilerObject recognises
  // is kept, because a script can store such an object as node data and the compiler still needs
  // it afterwards.
  Self.FreeAllNodeData(&MayFreeData);
  return None();
}
Variant Node_MoveTo(TTreeNode& Self, TArgs& A) {
  // The destination has to be in the tree that owns Self, or nil. The attach mode at position 1
  // says how the node is placed relative to it, so the two arguments only make sense together.
  Self.MoveTo(NodeArg(Self.Owner(), A, 0), A.Get<TNodeAttachMode>(1));
  return None();
}

// Defines a getter and setter pair for a flag: NODE_BOOL(Cut) gives Node_GetCut, which calls
// Self.Cut(), and Node_SetCut, which calls Self.SetCut() with the value as a Boolean. NODE_INT
// below does the same with AsInteger.
#define NODE_BOOL(Name)                                                                  \
  Variant Node_Get##Name(TTreeNode& Self) { return Self.Name(); }                        \
  void Node_Set##Name(TTreeNode& Self, const Variant& V) { Self.Set##Name(V.AsBoolean()); }
// A name in this list needs both a reader and a Set method on TTreeNode. A flag that can only be
// read, such as IsVisible or Deleting, stays out and uses MemberGetter in the table.
NODE_BOOL(Cut)
NODE_BOOL(DropTarget)
NODE_BOOL(Expanded)
NODE_BOOL(Focused)
NODE_BOOL(HasChildren)
NODE_BOOL(MultiSelected)
NODE_BOOL(Selected)
NODE_BOOL(Visible)
#undef NODE_BOOL
#define NODE_INT(Name)                                                                   \
  Variant Node_Get##Name(TTreeNode& Self) { return Self.Name(); }                        \
  void Node_Set##Name(TTreeNode& Self, const Variant& V) { Self.Set##Name(V.AsInteger()); }
NODE_INT(ImageIndex)
NODE_INT(Index)
NODE_INT(OverlayIndex)
NODE_INT(SelectedIndex)
NODE_INT(StateIndex)
#undef NODE_INT
Variant Node_GetHandle(TTreeNode& Self) { return ResultOf<QWord>(Self.Handle()); }
Variant Node_GetItems(TTreeNode& Self, TArgs& A) { return ResultOf(static_cast<TObject*>(Self.Items(A.Int(0)))); }
// The index is argument 0 and the node argument 1. The node must belong to the same tree as Self,
// or be nil, before SetItems is reached.
Variant Node_SetItems(TTreeNode& Self, TArgs& A) {
  Self.SetItems(A.Int(0), NodeArg(Self.Owner(), A, 1));
  return None();
}
// Serves two rows, Owner and TreeNodes, which are two names for the same collection.
Variant Node_GetOwner(TTreeNode& Self) { return ResultOf(static_cast<TObject*>(Self.Owner())); }
Variant Node_GetParent(TTreeNode& Self) { return ResultOf(static_cast<TObject*>(Self.Parent())); }
// The script gets an address and not the bits; the content holds until the states of any node are
// read again.
Variant Node_GetStates(TTreeNode& Self) { return StatesResult(Self.States()); }
// Text is read through the generated getter, but written here so that the value goes through
// AsString.
void Node_SetText(TTreeNode& Self, const Variant& V) { Self.SetText(V.AsString()); }
Variant Node_GetTreeView(TTreeNode& Self) { return ResultOf(static_cast<TObject*>(Self.TreeView())); }

// Methods that take or return nodes use the hand-written Node_ stubs, which box or check the
// objects; methods with plain values use MemberStub. A new method that handles nodes belongs in
// the first group. Properties with a single accessor, such as Level, Count and Parent, have no
// setter for scripts.
const TMemberRow kTreeNodeMembers[] = {
    MethodRow<&Node_Create>("constructor Create(AnOwner: TTreeNodes)", 1),
    MethodRow<&MemberStub<&TTreeNode::AlphaSort>>("function AlphaSort: Boolean", 0),
    MethodRow<&MemberStub<&TTreeNode::BottomExpanded>>("function BottomExpanded: integer", 0),
    MethodRow<&Node_FindNode>("function FindNode(const NodeText: string): TTreeNode", 1),
    MethodRow<&Node_GetFirstChild>("function GetFirstChild: TTreeNode", 0),
    MethodRow<&Node_GetFirstVisibleChild>("function GetFirstVisibleChild: TTreeNode", 0),
    MethodRow<&Node_GetLastChild>("function GetLastChild: TTreeNode", 0),
    MethodRow<&Node_GetLastVisibleChild>("function GetLastVisibleChild: TTreeNode", 0),
    MethodRow<&Node_GetNext>("function GetNext: TTreeNode", 0),
    MethodRow<&Node_GetNextChild>("function GetNextChild(AValue: TTreeNode): TTreeNode", 1),
    MethodRow<&Node_GetNextExpanded>("function GetNextExpanded: TTreeNode", 0),
    MethodRow<&Node_GetNextMultiSelected>("function GetNextMultiSelected: TTreeNode", 0),
    MethodRow<&Node_GetNextSibling>("function GetNextSibling: TTreeNode", 0),
    MethodRow<&Node_GetNextSkipChildren>("function GetNextSkipChildren: TTreeNode", 0),
    MethodRow<&Node_GetNextVisibleSibling>("function GetNextVisibleSibling: TTreeNode", 0),
    MethodRow<&Node_GetParentNodeOfAbsoluteLevel>(
        "function GetParentNodeOfAbsoluteLevel(TheAbsoluteLevel: integer): TTreeNode", 1),
    MethodRow<&Node_GetPrev>("function GetPrev: TTreeNode", 0),
    MethodRow<&Node_GetPrevChild>("function GetPrevChild(AValue: TTreeNode): TTreeNode", 1),
    MethodRow<&Node_GetPrevExpanded>("function GetPrevExpanded: TTreeNode", 0),
    MethodRow<&Node_GetPrevMultiSelected>("function GetPrevMultiSelected: TTreeNode", 0),
    MethodRow<&Node_GetPrevSibling>("function GetPrevSibling: TTreeNode", 0),
    MethodRow<&Node_GetPrevVisible>("function GetPrevVisible: TTreeNode", 0),
    MethodRow<&Node_GetPrevVisibleSibling>("function GetPrevVisibleSibling: TTreeNode", 0),
    MethodRow<&MemberStub<&TTreeNode::GetTextPath>>("function GetTextPath: string", 0),
    MethodRow<&Node_HasAsParent>("function HasAsParent(AValue: TTreeNode): Boolean", 1),
    MethodRow<&Node_IndexOf>("function IndexOf(AValue: TTreeNode): Integer", 1),
    MethodRow<&Node_IndexOfText>("function IndexOfText(const NodeText: string): Integer", 1),
    MethodRow<&MemberStub<&TTreeNode::Collapse>>("procedure Collapse(Recurse: Boolean)", 1),
    MethodRow<&MemberStub<&TTreeNode::ConsistencyCheck>>("procedure ConsistencyCheck", 0),
    MethodRow<&MemberStub<&TTreeNode::Delete>>("procedure Delete", 0),
    MethodRow<&MemberStub<&TTreeNode::DeleteChildren>>("procedure DeleteChildren", 0),
    MethodRow<&MemberStub<&TTreeNode::EndEdit>>("procedure EndEdit(Cancel: Boolean)", 1),
    MethodRow<&MemberStub<&TTreeNode::Expand>>("procedure Expand(Recurse: Boolean)", 1),
    MethodRow<&MemberStub<&TTreeNode::ExpandParents>>("procedure ExpandParents", 0),
    MethodRow<&Node_FreeAllNodeData>("procedure FreeAllNodeData", 0),
    MethodRow<&MemberStub<&TTreeNode::MakeVisible>>("procedure MakeVisible", 0),
    MethodRow<&Node_MoveTo>("procedure MoveTo(Destination: TTreeNode; Mode: TNodeAttachMode)", 2),
    MethodRow<&MemberStub<&TTreeNode::MultiSelectGroup>>("procedure MultiSelectGroup", 0),
    MethodRow<&MemberStub<&TTreeNode::Update>>("procedure Update", 0),
    PropertyRow<&MemberGetter<&TTreeNode::AbsoluteIndex>>("AbsoluteIndex", "Integer"),
    PropertyRow<&MemberGetter<&TTreeNode::Count>>("Count", "Integer"),
    PropertyRow<&Node_GetCut, &Node_SetCut>("Cut", "Boolean"),
    PropertyRow<&MemberGetter<&TTreeNode::Data>, &MemberSetter<&TTreeNode::SetData>>("Data", "Pointer"),
    PropertyRow<&MemberGetter<&TTreeNode::Deleting>>("Deleting", "Boolean"),
    PropertyRow<&Node_GetDropTarget, &Node_SetDropTarget>("DropTarget", "Boolean"),
    PropertyRow<&Node_GetExpanded, &Node_SetExpanded>("Expanded", "Boolean"),
    PropertyRow<&Node_GetFocused, &Node_SetFocused>("Focused", "Boolean"),
    PropertyRow<&Node_GetHandle>("Handle", "THandle"),
    PropertyRow<&Node_GetHasChildren, &Node_SetHasChildren>("HasChildren", "Boolean"),
    PropertyRow<&Node_GetImageIndex, &Node_SetImageIndex>("ImageIndex", "TImageIndex"),
    PropertyRow<&Node_GetIndex, &Node_SetIndex>("Index", "Integer"),
    PropertyRow<&MemberGetter<&TTreeNode::IsFullHeightVisible>>("IsFullHeightVisible", "Boolean"),
    PropertyRow<&MemberGetter<&TTreeNode::IsVisible>>("IsVisible", "Boolean"),
    IndexedRow<&Node_GetItems, &Node_SetItems>("Items", "TTreeNode", "Integer"),
    PropertyRow<&MemberGetter<&TTreeNode::Level>>("Level", "Integer"),
    PropertyRow<&Node_GetMultiSelected, &Node_SetMultiSelected>("MultiSelected", "Boolean"),
    PropertyRow<&Node_GetOverlayIndex, &Node_SetOverlayIndex>("OverlayIndex", "Integer"),
    PropertyRow<&Node_GetOwner>("Owner", "TTreeNodes"),
    PropertyRow<&Node_GetParent>("Parent", "TTreeNode"),
    PropertyRow<&Node_GetSelected, &Node_SetSelected>("Selected", "Boolean"),
    PropertyRow<&Node_GetSelectedIndex, &Node_SetSelectedIndex>("SelectedIndex", "Integer"),
    PropertyRow<&Node_GetStateIndex, &Node_SetStateIndex>("StateIndex", "Integer"),
    PropertyRow<&Node_GetStates>("States", "TNodeStates"),
    PropertyRow<&MemberGetter<&TTreeNode::SubTreeCount>>("SubTreeCount", "integer"),
    PropertyRow<&MemberGetter<&TTreeNode::Text>, &Node_SetText>("Text", "string"),
    PropertyRow<&Node_GetOwner>("TreeNodes", "TTreeNodes"),
    PropertyRow<&Node_GetTreeView>("TreeView", "TCustomTreeView"),
    PropertyRow<&Node_GetVisible, &Node_SetVisible>("Visible", "Boolean"),
};

// --- TTreeNodes ------------------------------------------------------------------------------

Variant R(TTreeNode* ANode) { return ResultOf(static_cast<TObject*>(ANode)); }

// The reference node is checked against this very collection and may be nil, and R boxes the new
// node as a TObject result. AddChild, AddFirst and AddChildFirst follow the same pattern, with the
// node at 0 and the text at 1.
Variant Nodes_Add(TTreeNodes& Self, TArgs& A) { return R(Self.Add(NodeArg(&Self, A, 0), A.Str(1))); }
Variant Nodes_AddChild(TTreeNodes& Self, TArgs& A) { return R(Self.AddChild(NodeArg(&Self, A, 0), A.Str(1))); }
Variant Nodes_AddChildFirst(TTreeNodes& Self, TArgs& A) {
  return R(Self.AddChildFirst(NodeArg(&Self, A, 0), A.Str(1)));
}
// The Object variants take a data pointer at position 2. DataArg reads it as 64 bits and passes it
// through PointerArgumentValue, so that the node stores what the argument stands for and not
// necessarily the raw number.
Variant Nodes_AddChildObject(TTreeNodes& Self, TArgs& A) {
  return R(Self.AddChildObject(NodeArg(&Self, A, 0), A.Str(1), DataArg(A, 2)));
}
Variant Nodes_AddChildObjectFirst(TTreeNodes& Self, TArgs& A) {
  return R(Self.AddChildObjectFirst(NodeArg(&Self, A, 0), A.Str(1), DataArg(A, 2)));
}
Variant Nodes_AddFirst(TTreeNodes& Self, TArgs& A) { return R(Self.AddFirst(NodeArg(&Self, A, 0), A.Str(1))); }
Variant Nodes_AddNode(TTreeNodes& Self, TArgs& A) {
  // Two nodes are checked here, the one to add and the one it is placed relative to, both against
  // this collection and both allowed to be nil. Text, data and attach mode follow at 2, 3 and 4,
  // which gives the count of 5 in the table.
  return R(Self.AddNode(NodeArg(&Self, A, 0), NodeArg(&Self, A, 1), A.Str(2), DataArg(A, 3),
                        A.Get<TNodeAttachMode>(4)));
}
Variant Nodes_AddObject(TTreeNodes& Self, TArgs& A) {
  return R(Self.AddObject(NodeArg(&Self, A, 0), A.Str(1), DataArg(A, 2)));
}
Variant Nodes_AddObjectFirst(TTreeNodes& Self, TArgs& A) {
  return R(Self.AddObjectFirst(NodeArg(&Self, A, 0), A.Str(1), DataArg(A, 2)));
}
// The pointer searched for must be converted just as the adding stubs convert it when storing.
// With a plain A.Int64 here, a node could be missed wherever PointerArgumentValue changes the
// value.
Variant Nodes_FindNodeWithData(TTreeNodes& Self, TArgs& A) { return R(Self.FindNodeWithData(DataArg(A, 0))); }
Variant Nodes_FindNodeWithText(TTreeNodes& Self, TArgs& A) { return R(Self.FindNodeWithText(A.Str(0))); }
Variant Nodes_FindNodeWithTextPath(TTreeNodes& Self, TArgs& A) { return R(Self.FindNodeWithTextPath(A.Str(0))); }
Variant Nodes_FindTopLvlNode(TTreeNodes& Self, TArgs& A) { return R(Self.FindTopLvlNode(A.Str(0))); }
Variant Nodes_GetFirstNode(TTreeNodes& Self, TArgs&) { return R(Self.GetFirstNode()); }
Variant Nodes_GetFirstVisibleNode(TTreeNodes& Self, TArgs&) { return R(Self.GetFirstVisibleNode()); }
Variant Nodes_GetLastExpandedSubNode(TTreeNodes& Self, TArgs&) { return R(Self.GetLastExpandedSubNode()); }
Variant Nodes_GetLastNode(TTreeNodes& Self, TArgs&) { return R(Self.GetLastNode()); }
Variant Nodes_GetLastSubNode(TTreeNodes& Self, TArgs&) { return R(Self.GetLastSubNode()); }
Variant Nodes_GetLastVisibleNode(TTreeNodes& Self, TArgs&) { return R(Self.GetLastVisibleNode()); }
Variant Nodes_GetSelections(TTreeNodes& Self, TArgs& A) { return R(Self.GetSelections(A.Int(0))); }
// The side is told by the parameter names in the table: Insert is given the node that will follow
// the new one, InsertBehind the node that will precede it. Both still accept nil as the reference.
Variant Nodes_Insert(TTreeNodes& Self, TArgs& A) { return R(Self.Insert(NodeArg(&Self, A, 0), A.Str(1))); }
Variant Nodes_InsertBehind(TTreeNodes& Self, TArgs& A) {
  return R(Self.InsertBehind(NodeArg(&Self, A, 0), A.Str(1)));
}
Variant Nodes_InsertObject(TTreeNodes& Self, TArgs& A) {
  return R(Self.InsertObject(NodeArg(&Self, A, 0), A.Str(1), DataArg(A, 2)));
}
Variant Nodes_InsertObjectBehind(TTreeNodes& Self, TArgs& A) {
  return R(Self.InsertObjectBehind(NodeArg(&Self, A, 0), A.Str(1), DataArg(A, 2)));
}
Variant Nodes_Delete(TTreeNodes& Self, TArgs& A) {
  // The false rules out nil: Delete needs an actual node, whereas the adding stubs accept nil as a
  // reference point.
  Self.Delete(NodeArg(&Self, A, 0, false));
  return None();
}
Variant Nodes_FreeAllNodeData(TTreeNodes& Self, TArgs&) {
  // Uses the same test as the node's own FreeAllNodeData, so compiler objects are kept whether a
  // script clears one node or the whole collection.
  Self.FreeAllNodeData(&MayFreeData);
  return None();
}
Variant Nodes_SelectionsChanged(TTreeNodes& Self, TArgs& A) {
  // Nil is refused here and in MultiSelect, as both act on the selection of one particular node.
  Self.SelectionsChanged(NodeArg(&Self, A, 0, false), A.Bool(1));
  return None();
}
Variant Nodes_MultiSelect(TTreeNodes& Self, TArgs& A) {
  Self.MultiSelect(NodeArg(&Self, A, 0, false), A.Bool(1));
  return None();
}
Variant Nodes_GetItem(TTreeNodes& Self, TArgs& A) { return R(Self.Item(A.Int(0))); }
// KeepCollapsedNodes is read and assigned as a data member, so it needs this pair of functions
// where Count can use MemberGetter.
Variant Nodes_GetKeep(TTreeNodes& Self) { return Self.KeepCollapsedNodes; }
void Nodes_SetKeep(TTreeNodes& Self, const Variant& V) { Self.KeepCollapsedNodes = V.AsBoolean(); }
// The result type is named outright so that the Variant matches the Cardinal declared in the
// table.
Variant Nodes_GetSelectionCount(TTreeNodes& Self) { return ResultOf<Cardinal>(Self.SelectionCount()); }
Variant Nodes_GetTopLvlItems(TTreeNodes& Self, TArgs& A) { return R(Self.TopLvlItems(A.Int(0))); }
Variant Nodes_SetTopLvlItems(TTreeNodes& Self, TArgs& A) {
  // A top-level entry can be replaced only with a node of this collection or with nil; the check
  // comes before the collection is changed.
  Self.SetTopLvlItems(A.Int(0), NodeArg(&Self, A, 1));
  return None();
}

// BeginUpdate and EndUpdate are separate rows, and nothing here closes an update left open, so a
// script has to balance the calls, also when an exception comes between them. Item can only be
// read, while TopLvlItems has a setter as well.
const TMemberRow kTreeNodesMembers[] = {
    MethodRow<&Nodes_Add>("function Add(SiblingNode: TTreeNode; const S: string): TTreeNode", 2),
    MethodRow<&Nodes_AddChild>("function AddChild(ParentNode: TTreeNode; const S: string): TTreeNode", 2),
    MethodRow<&Nodes_AddChildFirst>("function AddChildFirst(ParentNode: TTreeNode; const S: string): TTreeNode", 2),
    MethodRow<&Nodes_AddChildObject>(
        "function AddChildObject(ParentNode: TTreeNode; const S: string; Data: Pointer): TTreeNode", 3),
    MethodRow<&Nodes_AddChildObjectFirst>(
        "function AddChildObjectFirst(ParentNode: TTreeNode; const S: string; Data: Pointer): TTreeNode", 3),
    MethodRow<&Nodes_AddFirst>("function AddFirst(SiblingNode: TTreeNode; const S: string): TTreeNode", 2),
    MethodRow<&Nodes_AddNode>("function AddNode(Node: TTreeNode; Relative: TTreeNode; const S: string; Ptr: "
                              "Pointer; AMethod: TNodeAttachMode): TTreeNode",
                              5),
    MethodRow<&Nodes_AddObject>("function AddObject(SiblingNode: TTreeNode; const S: string; Data: Pointer): TTreeNode",
                                3),
    MethodRow<&Nodes_AddObjectFirst>(
        "function AddObjectFirst(SiblingNode: TTreeNode; const S: string; Data: Pointer): TTreeNode", 3),
    MethodRow<&Nodes_FindNodeWithData>("function FindNodeWithData(const NodeData: Pointer): TTreeNode", 1),
    MethodRow<&Nodes_FindNodeWithText>("function FindNodeWithText(const NodeText: string): TTreeNode", 1),
    MethodRow<&Nodes_FindNodeWithTextPath>("function FindNodeWithTextPath(TextPath: string): TTreeNode", 1),
    MethodRow<&Nodes_FindTopLvlNode>("function FindTopLvlNode(const NodeText: string): TTreeNode", 1),
    MethodRow<&Nodes_GetFirstNode>("function GetFirstNode: TTreeNode", 0),
    MethodRow<&Nodes_GetFirstVisibleNode>("function GetFirstVisibleNode: TTreeNode", 0),
    MethodRow<&Nodes_GetLastExpandedSubNode>("function GetLastExpandedSubNode: TTreeNode", 0),
    MethodRow<&Nodes_GetLastNode>("function GetLastNode: TTreeNode", 0),
    MethodRow<&Nodes_GetLastSubNode>("function GetLastSubNode: TTreeNode", 0),
    MethodRow<&Nodes_GetLastVisibleNode>("function GetLastVisibleNode: TTreeNode", 0),
    MethodRow<&Nodes_GetSelections>("function GetSelections(const AIndex: Integer): TTreeNode", 1),
    MethodRow<&Nodes_Insert>("function Insert(NextNode: TTreeNode; const S: string): TTreeNode", 2),
    MethodRow<&Nodes_InsertBehind>("function InsertBehind(PrevNode: TTreeNode; const S: string): TTreeNode", 2),
    MethodRow<&Nodes_InsertObject>(
        "function InsertObject(NextNode: TTreeNode; const S: string; Data: Pointer): TTreeNode;", 3),
    MethodRow<&Nodes_InsertObjectBehind>(
        "function InsertObjectBehind(PrevNode: TTreeNode; const S: string; Data: Pointer): TTreeNode", 3),
    MethodRow<&MemberStub<&TTreeNodes::IsMultiSelection>>("function IsMultiSelection: boolean", 0),
    MethodRow<&MemberStub<&TTreeNodes::BeginUpdate>>("procedure BeginUpdate", 0),
    MethodRow<&MemberStub<&TTreeNodes::ConsistencyCheck>>("procedure ConsistencyCheck", 0),
    MethodRow<&Nodes_Delete>("procedure Delete(Node: TTreeNode)", 1),
    MethodRow<&MemberStub<&TTreeNodes::EndUpdate>>("procedure EndUpdate", 0),
    MethodRow<&Nodes_FreeAllNodeData>("procedure FreeAllNodeData", 0),
    MethodRow<&Nodes_SelectionsChanged>("procedure SelectionsChanged(ANode: TTreeNode; const AIsSelected: Boolean)", 2),
    MethodRow<&Nodes_MultiSelect>("procedure MultiSelect(Node: TTreeNode; ClearWholeSelection: Boolean)", 2),
    PropertyRow<&MemberGetter<&TTreeNodes::Count>>("Count", "Integer"),
    IndexedRow<&Nodes_GetItem>("Item", "TTreeNode", "Integer"),
    PropertyRow<&Nodes_GetKeep, &Nodes_SetKeep>("KeepCollapsedNodes", "boolean"),
    PropertyRow<&Nodes_GetSelectionCount>("SelectionCount", "Cardinal"),
    PropertyRow<&MemberGetter<&TTreeNodes::TopLvlCount>>("TopLvlCount", "integer"),
    IndexedRow<&Nodes_GetTopLvlItems, &Nodes_SetTopLvlItems>("TopLvlItems", "TTreeNode", "Integer"),
};

// --- TCustomTreeView ---------------------------------------------------------------------------

Variant Tree_GetNodeAt(TCustomTreeView& Self, TArgs& A) { return R(Self.GetNodeAt(A.Int(0), A.Int(1))); }
// The two coordinates are passed as given, X first. A point with no matching node is answered by
// the control, and R boxes whatever pointer comes back.
Variant Tree_GetNodeWithExpandSignAt(TCustomTreeView& Self, TArgs& A) {
  return R(Self.GetNodeWithExpandSignAt(A.Int(0), A.Int(1)));
}
Variant Tree_GetFirstMultiSelected(TCustomTreeView& Self, TArgs&) { return R(Self.GetFirstMultiSelected()); }
Variant Tree_GetLastMultiSelected(TCustomTreeView& Self, TArgs&) { return R(Self.GetLastMultiSelected()); }
Variant Tree_Select(TCustomTreeView& Self, TArgs& A) {
  // The node is checked against this tree's own Items. ShiftState is optional in the declaration
  // but keeps its place at position 1, where the set arrives as a storage address that SetArg
  // decodes.
  Self.Select(NodeArg(Self.Items(), A, 0), SetArg<TShiftState>(A, 1));
  return None();
}
Variant Tree_SelectList(TCustomTreeView& Self, TArgs& A) {
  TList* list = A.Obj<TList>(0);
  // The entries are gathered first and selected after the loop, so an entry that raises leaves the
  // selection as it was. An empty list reaches SelectList as an empty vector.
  std::vector<TTreeNode*> nodes;
  for (Integer i = 0; i < list->Count(); ++i) {
    auto* node = dynamic_cast<TTreeNode*>(static_cast<TObject*>(list->Items(i)));
    if (!node || !IsLiveObject(node)) RaiseNew<EInvalidCast>("SelectList: элемент списка не узел дерева");
    nodes.push_back(node);
  }
  Self.SelectList(nodes);
  return None();
}
Variant Tree_StoreCurrentSelection(TCustomTreeView& Self, TArgs&) {
  // The script receives a new list and with it the duty to free it. Passing it to
  // ApplyStoredSelection does that by default, so the two calls form a pair that leaves nothing
  // behind.
  auto* list = new TStringList();
  for (const AnsiString& path : Self.StoreCurrentSelection()) list->Add(path);
  return ResultOf(static_cast<TObject*>(list));
}
Variant Tree_ApplyStoredSelection(TCustomTreeView& Self, TArgs& A) {
  TStringList* list = A.Obj<TStringList>(0);
  // The paths are copied out of the list first, because the list may be gone by the time they are
  // applied.
  std::vector<AnsiString> paths;
  for (Integer i = 0; i < list->Count(); ++i) paths.push_back(list->Strings(i));
  // FreeList is True by default, so after an ordinary call the script's list no longer exists and
  // must not be used or freed again; passing False keeps it. The list goes before the paths are
  // applied, so it is freed even if ApplyStoredSelection raises.
  if (A.Bool(1)) list->Free();
  Self.ApplyStoredSelection(paths);
  return None();
}
// Defines a stub for a tree method with one Boolean argument: TREE_MOVE(MoveHome) gives
// Tree_MoveHome, which calls Self.MoveHome(A.Bool(0)). The name must match the method exactly, as
// it is used for both. In the table the argument is ASelect, False when left out.
#define TREE_MOVE(Name)                                \
  Variant Tree_##Name(TCustomTreeView& Self, TArgs& A) { \
    Self.Name(A.Bool(0));                              \
    return None();                                     \
  }
TREE_MOVE(MoveToNextNode)
TREE_MOVE(MoveToPrevNode)
TREE_MOVE(MovePageDown)
TREE_MOVE(MovePageUp)
TREE_MOVE(MoveHome)
TREE_MOVE(MoveEnd)
#undef TREE_MOVE
Variant Tree_GetSelected(TCustomTreeView& Self) { return R(Self.Selected()); }
// A property setter gets a Variant and no TArgs, so NodeArg cannot be used; FromScriptValue fills
// the typed local instead. The local starts at null, so the control never receives an
// indeterminate pointer.
void Tree_SetSelected(TCustomTreeView& Self, const Variant& V) {
  TTreeNode* node = nullptr;
  vp_detail::FromScriptValue(node, V);
  Self.SetSelected(node);
}
Variant Tree_GetBottomItem(TCustomTreeView& Self) { return R(Self.BottomItem()); }
// BottomItem and TopItem follow the same conversion as Selected and differ only in the method
// called at the end.
void Tree_SetBottomItem(TCustomTreeView& Self, const Variant& V) {
  TTreeNode* node = nullptr;
  vp_detail::FromScriptValue(node, V);
  Self.SetBottomItem(node);
}
Variant Tree_GetTopItem(TCustomTreeView& Self) { return R(Self.TopItem()); }
void Tree_SetTopItem(TCustomTreeView& Self, const Variant& V) {
  TTreeNode* node = nullptr;
  vp_detail::FromScriptValue(node, V);
  Self.SetTopItem(node);
}

// LockSelectionChangeEvent and UnlockSelectionChangeEvent, like BeginUpdate and EndUpdate, are
// separate calls that the script has to balance itself. Methods that deal with nodes or sets go
// through the Tree_ stubs, the others through MemberStub. LoadFromStream and SaveToStream take the
// script's stream object, and no stub of this file closes or frees it.
const TMemberRow kTreeViewMembers[] = {
    MethodRow<&MemberStub<&TCustomTreeView::AlphaSort>>("function AlphaSort: Boolean", 0),
    MethodRow<&MemberStub<&TCustomTreeView::ConsistencyCheck>>("procedure ConsistencyCheck", 0),
    MethodRow<&MemberStub<&TCustomTreeView::ClearSelection>>("procedure ClearSelection(KeepPrimary: Boolean = false)",
                                                             1),
    MethodRow<&Tree_GetNodeAt>("function GetNodeAt(X, Y: Integer): TTreeNode", 2),
    MethodRow<&Tree_GetNodeWithExpandSignAt>("function GetNodeWithExpandSignAt(X, Y: Integer): TTreeNode", 2),
    MethodRow<&MemberStub<&TCustomTreeView::IsEditing>>("function IsEditing: Boolean", 0),
    MethodRow<&MemberStub<&TCustomTreeView::BeginUpdate>>("procedure BeginUpdate", 0),
    MethodRow<&MemberStub<&TCustomTreeView::EndUpdate>>("procedure EndUpdate", 0),
    MethodRow<&MemberStub<&TCustomTreeView::FullCollapse>>("procedure FullCollapse", 0),
    MethodRow<&MemberStub<&TCustomTreeView::FullExpand>>("procedure FullExpand", 0),
    MethodRow<&MemberStub<&TCustomTreeView::LoadFromFile>>("procedure LoadFromFile(const FileName: string)", 1),
    MethodRow<&MemberStub<&TCustomTreeView::SaveToFile>>("procedure SaveToFile(const FileName: string)", 1),
    MethodRow<&MemberStub<&TCustomTreeView::LoadFromStream>>("procedure LoadFromStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TCustomTreeView::SaveToStream>>("procedure SaveToStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TCustomTreeView::LockSelectionChangeEvent>>("procedure LockSelectionChangeEvent", 0),
    MethodRow<&MemberStub<&TCustomTreeView::UnlockSelectionChangeEvent>>("procedure UnlockSelectionChangeEvent", 0),
    MethodRow<&Tree_GetFirstMultiSelected>("function GetFirstMultiSelected: TTreeNode", 0),
    MethodRow<&Tree_GetLastMultiSelected>("function GetLastMultiSelected: TTreeNode", 0),
    MethodRow<&Tree_Select>("procedure Select(Node: TTreeNode; ShiftState: TShiftState = []);", 2),
    MethodRow<&Tree_SelectList>("procedure SelectList(Nodes: TList)", 1),
    MethodRow<&MemberStub<&TCustomTreeView::SelectionVisible>>("function SelectionVisible: boolean", 0),
    MethodRow<&MemberStub<&TCustomTreeView::MakeSelectionVisible>>("procedure MakeSelectionVisible", 0),
    MethodRow<&MemberStub<&TCustomTreeView::ClearInvisibleSelection>>("procedure ClearInvisibleSelection", 0),
    MethodRow<&Tree_StoreCurrentSelection>("function StoreCurrentSelection: TStringList", 0),
    MethodRow<&Tree_ApplyStoredSelection>(
        "procedure ApplyStoredSelection(ASelection: TStringList; FreeList: boolean = True)", 2),
    MethodRow<&Tree_MoveToNextNode>("procedure MoveToNextNode(ASelect: Boolean = False)", 1),
    MethodRow<&Tree_MoveToPrevNode>("procedure MoveToPrevNode(ASelect: Boolean = False)", 1),
    MethodRow<&Tree_MovePageDown>("procedure MovePageDown(ASelect: Boolean = False)", 1),
    MethodRow<&Tree_MovePageUp>("procedure MovePageUp(ASelect: Boolean = False)", 1),
    MethodRow<&Tree_MoveHome>("procedure MoveHome(ASelect: Boolean = False)", 1),
    MethodRow<&Tree_MoveEnd>("procedure MoveEnd(ASelect: Boolean = False)", 1),
    PropertyRow<&Tree_GetSelected, &Tree_SetSelected>("Selected", "TTreeNode"),
    PropertyRow<&Tree_GetBottomItem, &Tree_SetBottomItem>("BottomItem", "TTreeNode"),
    PropertyRow<&Tree_GetTopItem, &Tree_SetTopItem>("TopItem", "TTreeNode"),
};

// --- TListItem -----------------------------------------------------------------------------------

Variant LR(TListItem* AItem) { return ResultOf(static_cast<TObject*>(AItem)); }

// LR boxes an item as a TObject result, as R does for nodes. The collection given becomes the
// item's owner; AddItem and InsertItem take such an existing item, while Add and Insert return an
// item of their own.
Variant Item_Create(TArgs& A) { return LR(new TListItem(A.Obj<TListItems>(0))); }
void Item_SetCaption(TListItem& Self, const Variant& V) { Self.SetCaption(V.AsString()); }
// The state is a template argument, so one function body serves Cut, DropTarget, Focused and
// Selected: Item_GetState<lisCut> asks for State(lisCut). Each instance has its own address, which
// is what PropertyRow takes.
template <TListItemState S>
Variant Item_GetState(TListItem& Self) {
  return Self.State(S);
}
// A row must name the same state here as for its getter, or reading and writing the property would
// act on different flags.
template <TListItemState S>
void Item_SetState(TListItem& Self, const Variant& V) {
  Self.SetState(S, V.AsBoolean());
}
void Item_SetImageIndex(TListItem& Self, const Variant& V) { Self.SetImageIndex(V.AsInteger()); }
void Item_SetLeft(TListItem& Self, const Variant& V) { Self.SetLeft(V.AsInteger()); }
Variant Item_GetListView(TListItem& Self) { return ResultOf(static_cast<TObject*>(Self.ListView())); }
Variant Item_GetOwner(TListItem& Self) { return ResultOf(static_cast<TObject*>(Self.Owner())); }
void Item_SetStateIndex(TListItem& Self, const Variant& V) { Self.SetStateIndex(V.AsInteger()); }
Variant Item_GetSubItems(TListItem& Self) { return ResultOf(static_cast<TObject*>(Self.SubItems())); }
// Assigning the property hands the given list to SetSubItems, while reading it returns the item's
// list object, whose lines a script can then change directly.
void Item_SetSubItems(TListItem& Self, const Variant& V) {
  TStrings* strings = nullptr;
  vp_detail::FromScriptValue(strings, V);
  Self.SetSubItems(strings);
}
void Item_SetTop(TListItem& Self, const Variant& V) { Self.SetTop(V.AsInteger()); }
Variant Item_GetSubItemImages(TListItem& Self, TArgs& A) { return Self.SubItemImages(A.Int(0)); }

// Cut, DropTarget, Focused and Selected each name their state twice, once for every accessor,
// whereas Checked has methods of its own. Index can only be read; an item changes its place
// through Move or Exchange of the collection. StateIndex and ImageIndex are declared as
// TImageIndex but converted with AsInteger.
const TMemberRow kListItemMembers[] = {
    MethodRow<&Item_Create>("constructor Create(AOwner: TListItems)", 1),
    MethodRow<&MemberStub<&TListItem::Delete>>("procedure Delete", 0),
    MethodRow<&MemberStub<&TListItem::MakeVisible>>("procedure MakeVisible(PartialOK: Boolean)", 1),
    PropertyRow<&MemberGetter<&TListItem::Caption>, &Item_SetCaption>("Caption", "String"),
    PropertyRow<&MemberGetter<&TListItem::Checked>, &MemberSetter<&TListItem::SetChecked>>("Checked", "Boolean"),
    PropertyRow<&Item_GetState<lisCut>, &Item_SetState<lisCut>>("Cut", "Boolean"),
    PropertyRow<&MemberGetter<&TListItem::Data>, &MemberSetter<&TListItem::SetData>>("Data", "Pointer"),
    PropertyRow<&Item_GetState<lisDropTarget>, &Item_SetState<lisDropTarget>>("DropTarget", "Boolean"),
    PropertyRow<&Item_GetState<lisFocused>, &Item_SetState<lisFocused>>("Focused", "Boolean"),
    PropertyRow<&MemberGetter<&TListItem::Index>>("Index", "Integer"),
    PropertyRow<&MemberGetter<&TListItem::ImageIndex>, &Item_SetImageIndex>("ImageIndex", "TImageIndex"),
    PropertyRow<&MemberGetter<&TListItem::Left>, &Item_SetLeft>("Left", "Integer"),
    PropertyRow<&Item_GetListView>("ListView", "TCustomListView"),
    PropertyRow<&Item_GetOwner>("Owner", "TListItems"),
    PropertyRow<&Item_GetState<lisSelected>, &Item_SetState<lisSelected>>("Selected", "Boolean"),
    PropertyRow<&MemberGetter<&TListItem::StateIndex>, &Item_SetStateIndex>("StateIndex", "TImageIndex"),
    PropertyRow<&Item_GetSubItems, &Item_SetSubItems>("SubItems", "TStrings"),
    PropertyRow<&MemberGetter<&TListItem::Top>, &Item_SetTop>("Top", "Integer"),
    IndexedRow<&Item_GetSubItemImages, &MemberStub<&TListItem::SetSubItemImages>>("SubItemImages", "Integer",
                                                                                  "Integer"),
};

// --- TListItems ----------------------------------------------------------------------------------

Variant Items_Add(TListItems& Self, TArgs&) { return LR(Self.Add()); }
Variant Items_AddItem(TListItems& Self, TArgs& A) {
  // Nil is refused, as there would be nothing to add, and the item must belong to this collection,
  // so a script creates it with the same TListItems it later adds it to.
  Self.AddItem(ItemArg(&Self, A, 0, false));
  return None();
}
Variant Items_FindCaption(TListItems& Self, TArgs& A) {
  // Six arguments, read strictly by position: start index, text, then four Booleans. In
  // FindCaption(0, 'ab', True, False, True) the script leaves out PartStart, and position 5 stands
  // for its default of True. Swapping two of the Booleans would compile without complaint, so
  // check the order against the declaration.
  return LR(Self.FindCaption(A.Int(0), A.Str(1), A.Bool(2), A.Bool(3), A.Bool(4), A.Bool(5)));
}
// The pointer is passed as its plain 64-bit value. DataArg, with its extra conversion, is for the
// tree node routines.
Variant Items_FindData(TListItems& Self, TArgs& A) { return LR(Self.FindData(A.Int64(0))); }
// Nil and items of other lists are accepted here, because the call only looks something up.
Variant Items_IndexOf(TListItems& Self, TArgs& A) { return Self.IndexOf(A.Obj<TListItem>(0, true)); }
Variant Items_Insert(TListItems& Self, TArgs& A) { return LR(Self.Insert(A.Int(0))); }
Variant Items_InsertItem(TListItems& Self, TArgs& A) {
  // Refuses nil as AddItem does. The item comes first and the index second, the reverse of the
  // indexed setters, where the index leads.
  Self.InsertItem(ItemArg(&Self, A, 0, false), A.Int(1));
  return None();
}
// Count can be written here, unlike the Count of tree nodes, so assigning it is a request to the
// collection and not just a reading.
void Items_SetCount(TListItems& Self, const Variant& V) { Self.SetCount(V.AsInteger()); }
Variant Items_GetOwner(TListItems& Self) { return ResultOf(static_cast<TObject*>(Self.Owner())); }
Variant Items_GetItem(TListItems& Self, TArgs& A) { return LR(Self.Item(A.Int(0))); }

// Methods that take plain indexes, such as Move and Exchange, need no stub of their own; those
// that take or return an item use one to check or box it. The Item setter is generated and carries
// the NilObjects option for its object argument.
const TMemberRow kListItemsMembers[] = {
    MethodRow<&Items_Add>("function Add: TListItem", 0),
    MethodRow<&Items_AddItem>("procedure AddItem(AItem: TListItem)", 1),
    MethodRow<&MemberStub<&TListItems::BeginUpdate>>("procedure BeginUpdate", 0),
    MethodRow<&MemberStub<&TListItems::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TListItems::Delete>>("procedure Delete(const AIndex : Integer)", 1),
    MethodRow<&MemberStub<&TListItems::EndUpdate>>("procedure EndUpdate", 0),
    MethodRow<&MemberStub<&TListItems::Exchange>>("procedure Exchange(const AIndex1, AIndex2: Integer)", 2),
    MethodRow<&MemberStub<&TListItems::Move>>("procedure Move(const AFromIndex, AToIndex: Integer)", 2),
    MethodRow<&Items_FindCaption>("function FindCaption(StartIndex: Integer; Value: string; Partial, Inclusive, "
                                  "Wrap: Boolean; PartStart: Boolean = True): TListItem",
                                  6),
    MethodRow<&Items_FindData>("function FindData(const AData: Pointer): TListItem", 1),
    MethodRow<&Items_IndexOf>("function IndexOf(const AItem: TListItem): Integer", 1),
    MethodRow<&Items_Insert>("function Insert(const AIndex: Integer) : TListItem", 1),
    MethodRow<&Items_InsertItem>("procedure InsertItem(AItem: TListItem; const AIndex: Integer)", 2),
    PropertyRow<&MemberGetter<&TListItems::Count>, &Items_SetCount>("Count", "Integer"),
    PropertyRow<&Items_GetOwner>("Owner", "TCustomListView"),
    IndexedRow<&Items_GetItem, &MemberStub<&TListItems::SetItem, NilObjects>>("Item", "TListItem", "Integer"),
};

// --- TListColumns ----------------------------------------------------------------------------------

Variant Columns_Add(TListColumns& Self, TArgs&) { return ResultOf(static_cast<TObject*>(Self.Add())); }
Variant Columns_GetItems(TListColumns& Self, TArgs& A) { return ResultOf(static_cast<TObject*>(Self.Items(A.Int(0)))); }
Variant Columns_SetItems(TListColumns& Self, TArgs& A) {
  // The collection's own SetItems does the replacing; the index is argument 0 and the column
  // argument 1.
  Self.SetItems(A.Int(0), A.Obj<TListColumn>(1));
  return None();
}

const TMemberRow kListColumnsMembers[] = {
    MethodRow<&Columns_Add>("function Add: TListColumn", 0),
    IndexedRow<&Columns_GetItems, &Columns_SetItems>("Items", "TListColumn", "Integer"),
};

// --- TCustomListView ---------------------------------------------------------------------------------

Variant View_GetItemAt(TCustomListView& Self, TArgs& A) { return LR(Self.GetItemAt(A.Int(0), A.Int(1))); }
Variant View_GetNearestItem(TCustomListView& Self, TArgs& A) {
  // The script passes X and Y separately, and they are joined into the TPoint that the control
  // takes. Direction therefore sits at position 2 and the declared count is 3.
  return LR(Self.GetNearestItem(TPoint{A.Int(0), A.Int(1)}, A.Get<TSearchDirection>(2)));
}
Variant View_GetNextItem(TCustomListView& Self, TArgs& A) {
  // StartItem may be nil but must otherwise come from this view's Items. States arrives as the
  // address of a set, which SetArg turns into a TListItemStates, while Direction is an ordinary
  // enumeration value.
  return LR(Self.GetNextItem(ItemArg(Self.Items(), A, 0), A.Get<TSearchDirection>(1), SetArg<TListItemStates>(A, 2)));
}
Variant View_GetCanvas(TCustomListView& Self) { return ResultOf(static_cast<TObject*>(Self.Canvas())); }
Variant View_GetColumn(TCustomListView& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.Column(A.Int(0))));
}
Variant View_GetDropTarget(TCustomListView& Self) { return LR(Self.DropTarget()); }
// The item is converted as in the tree view setters, into a typed local that starts at null.
// ItemFocused and Selected below work the same way.
void View_SetDropTarget(TCustomListView& Self, const Variant& V) {
  TListItem* item = nullptr;
  vp_detail::FromScriptValue(item, V);
  Self.SetDropTarget(item);
}
// Works on data members: VIEW_FLAG(HotTrack) gives View_GetHotTrack, which returns Self.HotTrack,
// and View_SetHotTrack, which assigns it. NODE_BOOL calls methods instead, so a flag that gains a
// setter method has to leave this macro.
#define VIEW_FLAG(Name)                                                          \
  Variant View_Get##Name(TCustomListView& Self) { return Self.Name; }           \
  void View_Set##Name(TCustomListView& Self, const Variant& V) { Self.Name = V.AsBoolean(); }
VIEW_FLAG(FlatScrollBars)
VIEW_FLAG(FullDrag)
VIEW_FLAG(HotTrack)
#undef VIEW_FLAG
Variant View_GetItemFocused(TCustomListView& Self) { return LR(Self.ItemFocused()); }
void View_SetItemFocused(TCustomListView& Self, const Variant& V) {
  TListItem* item = nullptr;
  vp_detail::FromScriptValue(item, V);
  Self.SetItemFocused(item);
}
void View_SetItemIndex(TCustomListView& Self, const Variant& V) { Self.SetItemIndex(V.AsInteger()); }
Variant View_GetSelected(TCustomListView& Self) { return LR(Self.Selected()); }
void View_SetSelected(TCustomListView& Self, const Variant& V) {
  TListItem* item = nullptr;
  vp_detail::FromScriptValue(item, V);
  Self.SetSelected(item);
}
// LastSelected and TopItem have getters only; a script changes the selection through Selected,
// ItemIndex or the selection methods.
Variant View_GetLastSelected(TCustomListView& Self) { return LR(Self.LastSelected()); }
Variant View_GetTopItem(TCustomListView& Self) { return LR(Self.TopItem()); }

// AddItem carries the NilObjects option because its second argument is an object that a caller may
// not have. Column is indexed and can only be read here; columns are added and replaced through
// TListColumns.
const TMemberRow kListViewMembers[] = {
    MethodRow<&MemberStub<&TCustomListView::AddItem, NilObjects>>("procedure AddItem(Item: string; AObject: TObject)",
                                                                  2),
    MethodRow<&MemberStub<&TCustomListView::AlphaSort>>("function AlphaSort: Boolean", 0),
    MethodRow<&MemberStub<&TCustomListView::Sort>>("procedure Sort", 0),
    MethodRow<&MemberStub<&TCustomListView::BeginUpdate>>("procedure BeginUpdate", 0),
    MethodRow<&MemberStub<&TCustomListView::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TCustomListView::EndUpdate>>("procedure EndUpdate", 0),
    MethodRow<&View_GetItemAt>("function GetItemAt(x,y: integer): TListItem", 2),
    MethodRow<&View_GetNearestItem>("function GetNearestItem(X, Y: Integer; Direction: TSearchDirection): TListItem",
                                    3),
    MethodRow<&View_GetNextItem>(
        "function GetNextItem(StartItem: TListItem; Direction: TSearchDirection; States: TListItemStates): TListItem",
        3),
    MethodRow<&MemberStub<&TCustomListView::ClearSelection>>("procedure ClearSelection", 0),
    MethodRow<&MemberStub<&TCustomListView::SelectAll>>("procedure SelectAll", 0),
    MethodRow<&MemberStub<&TCustomListView::IsEditing>>("function IsEditing: Boolean", 0),
    PropertyRow<&View_GetCanvas>("Canvas", "TCanvas"),
    PropertyRow<&MemberGetter<&TCustomListView::Checkboxes>, &MemberSetter<&TCustomListView::SetCheckboxes>>(
        "Checkboxes", "Boolean"),
    IndexedRow<&View_GetColumn>("Column", "TListColumn", "Integer"),
    PropertyRow<&MemberGetter<&TCustomListView::ColumnCount>>("ColumnCount", "Integer"),
    PropertyRow<&View_GetDropTarget, &View_SetDropTarget>("DropTarget", "TListItem"),
    PropertyRow<&View_GetFlatScrollBars, &View_SetFlatScrollBars>("FlatScrollBars", "Boolean"),
    PropertyRow<&View_GetFullDrag, &View_SetFullDrag>("FullDrag", "Boolean"),
    PropertyRow<&View_GetHotTrack, &View_SetHotTrack>("HotTrack", "Boolean"),
    PropertyRow<&View_GetItemFocused, &View_SetItemFocused>("ItemFocused", "TListItem"),
    PropertyRow<&MemberGetter<&TCustomListView::ItemIndex>, &View_SetItemIndex>("ItemIndex", "Integer"),
    PropertyRow<&MemberGetter<&TCustomListView::SelCount>>("SelCount", "Integer"),
    PropertyRow<&View_GetSelected, &View_SetSelected>("Selected", "TListItem"),
    PropertyRow<&View_GetLastSelected>("LastSelected", "TListItem"),
    PropertyRow<&View_GetTopItem>("TopItem", "TListItem"),
};

// --- Rows -------------------------------------------------------------------------------------------

const TTypeRow kTypes[] = {
    TypeRow<TNodeState>(),           TypeRow<TNodeStates>(),    TypeRow<TNodeAttachMode>(),
    TypeRow<TAddMode>(),             TypeRow<TMultiSelectStyles>(), TypeRow<TMultiSelectStyle>(),
    TypeRow<TTreeNodeChangeReason>(), TypeRow<TItemChange>(),  TypeRow<TSearchDirection>(),
    TypeRow<TViewStyle>(),           TypeRow<TListItemState>(), TypeRow<TListItemStates>(),
    // The types of published properties that scripts read and set.
    TypeRow<TViewSortType>(),        TypeRow<TSortDirection>(), TypeRow<TTreeViewOption>(),
    TypeRow<TTreeViewOptions>(),     TypeRow<TTreeViewExpandSignType>(),
};

// TTreeView and TListView have bare rows, as their members are listed on TCustomTreeView and
// TCustomListView. TListColumn is bare too and brings no extra members from this table.
const TClassRow kClasses[] = {
    ClassRow<TTreeNodes>("", kTreeNodesMembers),
    ClassRow<TTreeNode>("", kTreeNodeMembers),
    ClassRow<TListItem>("", kListItemMembers),
    ClassRow<TListItems>("", kListItemsMembers),
    BareClassRow<TListColumn>(),
    ClassRow<TListColumns>("", kListColumnsMembers),
    ClassRow<TCustomTreeView>("", kTreeViewMembers),
    ClassRow<TCustomListView>("", kListViewMembers),
    BareClassRow<TTreeView>(),
    BareClassRow<TListView>(),
};

// Two events may share a handler only if their parameters agree. Names do not show which do:
// expanding has a handler of its own, while collapsing uses the one shared with changing and
// editing.
const TEventRow kEvents[] = {
    EventRow<TTVChangingEvent, TObjObjVarBoolHandler>(),
    EventRow<TTVChangedEvent, TTooObjectHandler>(),
    EventRow<TTVEditingEvent, TObjObjVarBoolHandler>(),
    EventRow<TTVEditedEvent, TSenderObjVarStrHandler>(),
    EventRow<TTVExpandingEvent, TTVExpandingHandler>(),
    EventRow<TTVCollapsingEvent, TObjObjVarBoolHandler>(),
    EventRow<TTVExpandedEvent, TTooObjectHandler>(),
    EventRow<TTVCompareEvent, TTVNodeCompareHandler>(),
    EventRow<TLVDeletedEvent, TLVItemHandler>(),
    EventRow<TLVChangeEvent, TLVChangeHandler>(),
    EventRow<TLVColumnClickEvent, TLVColumnHandler>(),
    EventRow<TLVColumnRClickEvent, TLVColumnRClickHandler>(),
    EventRow<TLVCompareEvent, TTVCompareHandler>(),
    EventRow<TLVSelectItemEvent, TSenderObjBoolHandler>(),
    EventRow<TLVEditingEvent, TLVEditingHandler>(),
    EventRow<TLVEditedEvent, TLVEditedHandler>(),
};

}  // namespace

// The arrays sit in an unnamed namespace, so they do not clash with arrays of the same name in
// other units, and these three functions are the way to reach them. The spans stay valid because
// the arrays are static.
std::span<const TTypeRow> TreeListTypeRows() { return kTypes; }
std::span<const TClassRow> TreeListClassRows() { return kClasses; }
std::span<const TEventRow> TreeListEventRows() { return kEvents; }
