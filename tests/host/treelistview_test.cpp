// The tree view and the list view in the machine's own process (headless):
// made from scripts and from stored form texts, their node and item
// members, data, searching, sorting by the script's comparisons, bad input
// from scripts, and the mouse and keyboard of the drawn controls.
#include <gtest/gtest.h>

#include "platform/ui/addctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless.h"
#include "platform/ui/listview.h"
#include "platform/ui/treeview.h"
#include "tests/bindings/support/registered_types.h"
#include "tests/support/forms.h"
#include "tests/support/machine.h"

namespace {

using namespace test_support;

// Runs a main program in a fresh machine and returns the text of its message boxes, one per line.
// A startup error is reported with EXPECT, so the caller's comparison still runs and shows how far
// the script got. The machine dies on return, so a test that needs live controls afterwards builds
// its own TMachine instead.
std::string RunViewsMain(const std::string& AMain) {
  TMachine machine(ProjectXml(AMain));
  EXPECT_EQ(machine.StartupError, "");
  return ShownText(machine);
}

// Each view is created with the form as owner, so ComponentCount goes from 1 to 2. The last
// message pins the ordinals of nine enumeration constants, one from each type: a member inserted
// ahead of one of them would shift its number and change what scripts get from Ord.
TEST(TreeListViews, TheClassesAreMadeFromAScript) {
  EXPECT_EQ(RunViewsMain(R"(program p; var F: TForm; C: TComponent;
function YN(X: Boolean): string; begin if X then Result := 'True' else Result := 'False'; end;
begin
  F := TForm.Create(nil);
  C := TTreeView.Create(F); ShowMessage(C.ClassName + ' ' + IntToStr(F.ComponentCount));
  C := TListView.Create(F); ShowMessage(C.ClassName + ' ' + IntToStr(F.ComponentCount));
  F.Free;
  ShowMessage(IntToStr(Ord(nsValidHasChildren)) + ' ' + IntToStr(Ord(naInsertBehind)) + ' ' + IntToStr(Ord(taInsert)) +
    ' ' + IntToStr(Ord(msSiblingOnly)) + ' ' + IntToStr(Ord(ncSelectedIndex)) + ' ' + IntToStr(Ord(ctState)) +
    ' ' + IntToStr(Ord(sdAll)) + ' ' + IntToStr(Ord(vsReport)) + ' ' + IntToStr(Ord(lisSelected)));
end.)"),
            "TTreeView 1\nTListView 2\n10 5 2 3 9 2 4 3 3\n");
}

// --- Trees ------------------------------------------------------------------------------------

TEST(TreeListViews, NodesAreAddedWalkedAndCarryData) {
  // Passing @O stores the object O holds at that moment, not the variable's address: after O := O2
  // the node's Data differs from O, and a search with @O finds nothing. The same form with an
  // Integer stores its value, so @V reads back as 7, while Pointer(12345) is kept as the number.
  // AddObjectFirst(B, ...) puts c ahead of its sibling b. SubTreeCount is 3 because it counts the
  // node itself along with b and c. At the end the first list is reachable just through A.Data, so
  // it is freed from there.
  EXPECT_EQ(RunViewsMain(R"(program p; var F: TForm; T: TTreeView; A, B, C, D: TTreeNode; O, O2: TStringList; V: Integer;
function YN(X: Boolean): string; begin if X then Result := 'True' else Result := 'False'; end;
begin
  F := TForm.Create(nil);
  T := TTreeView.Create(F); T.Parent := F;
  O := TStringList.Create; O2 := TStringList.Create;
  A := T.Items.AddChildObject(nil, 'корень', @O);
  ShowMessage(YN(A.Data = Pointer(O)));
  O := O2;
  ShowMessage(YN(A.Data <> Pointer(O)));
  O := TStringList(A.Data);
  ShowMessage(YN(T.Items.FindNodeWithData(@O) = A));
  O := O2;
  ShowMessage(YN(T.Items.FindNodeWithData(@O) = nil));
  B := T.Items.AddChild(A, 'b');
  C := T.Items.AddObjectFirst(B, 'c', @O2);
  ShowMessage(A.Items[0].Text + ' ' + A.Items[1].Text + ' ' + IntToStr(A.Count) + ' ' + C.Parent.Text);
  ShowMessage(YN(C.Data = Pointer(O2)));
  ShowMessage(YN(A.Parent = nil) + ' ' + IntToStr(A.HasAsParent(nil)) + ' ' + IntToStr(C.HasAsParent(A)) +
    ' ' + IntToStr(A.HasAsParent(C)));
  ShowMessage(YN(B.IsVisible) + ' ' + YN(A.IsFullHeightVisible));
  A.Expand(False);
  ShowMessage(YN(B.IsVisible) + ' ' + IntToStr(T.Items.Count) + ' ' + IntToStr(A.SubTreeCount) +
    ' ' + IntToStr(B.AbsoluteIndex) + ' ' + IntToStr(B.Level) + ' ' + B.GetTextPath);
  ShowMessage(T.Items.FindNodeWithTextPath('корень/b').Text + ' ' + T.Items.GetLastSubNode.Text + ' ' +
    A.GetNext.Text + ' ' + B.GetPrev.Text + ' ' + YN(B.GetNextSibling = nil));
  V := 7;
  D := T.Items.AddChildObject(nil, 'число', Pointer(12345));
  ShowMessage(IntToStr(Integer(D.Data)));
  D := T.Items.AddChildObject(nil, 'перем', @V);
  ShowMessage(IntToStr(Integer(D.Data)));
  D.Data := Pointer(99);
  ShowMessage(IntToStr(Integer(D.Data)) + ' ' + IntToStr(T.Items.TopLvlCount));
  T.Selected := B;
  ShowMessage(YN(B.Selected) + ' ' + YN(nsSelected in B.States) + ' ' + T.Selected.Text);
  B.Delete;
  ShowMessage(IntToStr(T.Items.Count) + ' ' + YN(T.Selected = nil));
  T.Items.ConsistencyCheck;
  TObject(A.Data).Free;
  F.Free;
  O2.Free;
end.)"),
            "True\nTrue\nTrue\nTrue\nc b 2 корень\nTrue\nTrue 1 1 0\nFalse True\n"
            "True 3 3 2 1 корень/b\nb b c c True\n12345\n7\n99 3\nTrue True b\n4 True\n");
}

// The four nodes carry two lists, a plain number and the tree itself, so freeing has to tell
// objects it may destroy from values it must leave alone. The lists are gone afterwards, shown by
// the access violation on O1 and by Data reading 0, while the tree still answers and keeps its 4
// nodes.
TEST(TreeListViews, FreeAllNodeDataFreesTheObjectsAndKeepsTheNodes) {
  // In tree order the nodes are a, b, число, self, so Item[3] is the node whose data was the tree.
  // Reading its caption after FreeAllNodeData proves that the tree survived, and F.Free then
  // destroys it as its owner.
  EXPECT_EQ(RunViewsMain(R"(program p; var F: TForm; T: TTreeView; A, B: TTreeNode; O1, O2: TStringList; N: Integer;
function YN(X: Boolean): string; begin if X then Result := 'True' else Result := 'False'; end;
begin
  F := TForm.Create(nil);
  T := TTreeView.Create(F);
  O1 := TStringList.Create; O2 := TStringList.Create;
  A := T.Items.AddChildObject(nil, 'a', @O1);
  B := T.Items.AddChildObject(A, 'b', @O2);
  T.Items.AddChildObject(A, 'число', Pointer(4096));
  N := 0;
  T.Items.AddChildObject(A, 'self', @T);
  T.Items.FreeAllNodeData;
  ShowMessage(IntToStr(T.Items.Count) + ' ' + IntToStr(Integer(A.Data)) + ' ' + IntToStr(Integer(B.Data)));
  try
    O1.Add('x');
  except
    on E: Exception do ShowMessage('freed: ' + E.ClassName);
  end;
  ShowMessage(T.Items.Item[3].Text + ' ' + IntToStr(T.Items.Count));
  F.Free;
end.)"),
            "4 0 0\nfreed: EAccessViolation\nself 4\n");
}

// Each bad call is caught inside the script by Try1, which shows the exception's class, so one
// failure does not stop the steps after it. Errors of tree use are ETreeViewError, a wrong index
// is ETreeNodeError, and a nil or freed node gives EAccessViolation.
TEST(TreeListViews, BadNodesRaiseClearErrors) {
  // B belongs to T2, so T1 must refuse it both as a parent and as its selection. Step 6 would make
  // A its own child, a loop in the tree. Step 3 runs last, out of numeric order, because it needs
  // A deleted while the steps before it need A alive.
  EXPECT_EQ(RunViewsMain(R"(program p; var F: TForm; T1, T2: TTreeView; A, B: TTreeNode;
function YN(X: Boolean): string; begin if X then Result := 'True' else Result := 'False'; end;
procedure Try1(const AName: string; AStep: Integer);
var N: TTreeNode; S: string;
begin
  try
    case AStep of
      0: N := T1.Items.AddChild(B, 'x');
      1: N := T1.Items.Item[5];
      2: N := A.Items[3];
      3: S := A.Text;
      4: T1.Selected := B;
      5: T1.Items.Delete(nil);
      6: A.MoveTo(A, naAddChild);
    end;
    ShowMessage(AName + ': ok');
  except
    on E: Exception do ShowMessage(AName + ': ' + E.ClassName);
  end;
end;
begin
  F := TForm.Create(nil);
  T1 := TTreeView.Create(F); T2 := TTreeView.Create(F);
  A := T1.Items.Add(nil, 'a');
  B := T2.Items.Add(nil, 'b');
  Try1('other tree', 0);
  Try1('index', 1);
  Try1('child index', 2);
  Try1('other selected', 4);
  Try1('nil', 5);
  Try1('into itself', 6);
  A.Delete;
  Try1('freed', 3);
  F.Free;
end.)"),
            "other tree: ETreeViewError\nindex: ETreeNodeError\nchild index: ETreeNodeError\n"
            "other selected: ETreeViewError\nnil: EAccessViolation\ninto itself: ETreeViewError\n"
            "freed: EAccessViolation\n");
}

// Sorting orders siblings within their parent and carries subtrees along: ccc moves from first to
// last at the top level and y and zz still follow it.
TEST(TreeListViews, TheTreeSortsByTheScriptsComparison) {
  // ByLength returns the second length minus the first, so longer captions come first: for a and
  // ccc it gives 3 - 1 = 2, which is positive and puts a after ccc. Siblings here differ in
  // length, so the expected order does not depend on how ties are handled.
  EXPECT_EQ(RunViewsMain(R"(program p; var F: TForm; T: TTreeView; A: TTreeNode; I: Integer; S: string;
function YN(X: Boolean): string; begin if X then Result := 'True' else Result := 'False'; end;
procedure ByLength(Sender: TObject; Node1, Node2: TTreeNode; var Compare: Integer);
begin
  Compare := Length(Node2.Text) - Length(Node1.Text);
end;
begin
  F := TForm.Create(nil);
  T := TTreeView.Create(F);
  A := T.Items.Add(nil, 'ccc');
  T.Items.Add(nil, 'a');
  T.Items.Add(nil, 'bb');
  T.Items.AddChild(A, 'zz');
  T.Items.AddChild(A, 'y');
  T.AlphaSort;
  S := '';
  for I := 0 to T.Items.Count - 1 do S := S + T.Items.Item[I].Text + ' ';
  ShowMessage(S);
  T.OnCompare := @ByLength;
  T.AlphaSort;
  S := '';
  for I := 0 to T.Items.Count - 1 do S := S + T.Items.Item[I].Text + ' ';
  ShowMessage(S);
  F.Free;
end.)"),
            "a bb ccc y zz \nccc zz y bb a \n");
}

// Drives the tree by clicks and keys and checks its state after each step; the message log at the
// end then proves which events fired and in what order.
TEST(TreeListViews, TheTreeTakesTheMouseAndTheKeyboard) {
  // The form is shown and given fixed bounds so that clicks have known targets. With an item
  // height of 20, y = 30 lies in row 1 (20 to 39) and y = 50 in row 2. Edited appends '!' to its
  // var parameter, which lets the test see that the handler's text is what gets stored.
  TMachine machine(ProjectXml(R"(program p; var F: TForm; T: TTreeView; A: TTreeNode; I: Integer;
function YN(X: Boolean): string; begin if X then Result := 'True' else Result := 'False'; end;
procedure Changed(Sender: TObject; Node: TTreeNode); begin ShowMessage('change ' + Node.Text); end;
procedure Expanded(Sender: TObject; Node: TTreeNode); begin ShowMessage('expanded ' + Node.Text); end;
procedure Edited(Sender: TObject; Node: TTreeNode; var S: string); begin ShowMessage('edited ' + S); S := S + '!'; end;
begin
  F := TForm.Create(nil); F.Name := 'F'; F.Width := 300; F.Height := 300;
  T := TTreeView.Create(F); T.Name := 'T'; T.Parent := F; T.SetBounds(0, 0, 200, 200);
  T.DefaultItemHeight := 20;
  T.OnChange := @Changed; T.OnExpanded := @Expanded; T.OnEdited := @Edited;
  for I := 0 to 2 do begin
    A := T.Items.Add(nil, 'узел ' + IntToStr(I));
    T.Items.AddChild(A, 'лист ' + IntToStr(I));
  end;
  F.Show;
end.)"));
  ASSERT_EQ(machine.StartupError, "");
  // Drops anything shown while the script was starting, so that the final log holds just what the
  // mouse and keyboard caused.
  machine.Dialogs.Shown.clear();
  TCustomForm* form = TMachine::Form("F");
  auto* tree = TMachine::Child<TTreeView>(form, "T");
  // An ASSERT rather than an EXPECT, because the lines below dereference the pointer.
  ASSERT_NE(tree, nullptr);
  // Row 1 is the second top node; its expander is left of its caption.
  Headless::Click(tree, 40, 30);
  EXPECT_EQ(tree->Selected()->Text(), "узел 1");
  // The click at x = 8 lands on the expander, which opens the node without selecting it anew: the
  // log has one "change узел 1" before "expanded узел 1".
  Headless::Click(tree, 8, 30);
  EXPECT_TRUE(tree->Selected()->Expanded());
  // With узел 1 open its child takes row 2, so y = 50 now hits лист 1 and no longer узел 2.
  EXPECT_EQ(tree->GetNodeAt(40, 50)->Text(), "лист 1");
  EXPECT_EQ(tree->GetNodeWithExpandSignAt(8, 30), tree->Selected());
  // The same row at x = 40 is the caption, and the expand sign is found by its x position as well
  // as by its row.
  EXPECT_EQ(tree->GetNodeWithExpandSignAt(40, 30), nullptr);
  // The keys below are sent to the form, so the tree has to hold the focus to receive them.
  tree->SetFocus();
  Headless::PressKey(form, VK_DOWN);
  EXPECT_EQ(tree->Selected()->Text(), "лист 1");
  Headless::PressKey(form, VK_LEFT);
  // Left on a node without children goes to its parent; there is nothing to collapse.
  EXPECT_EQ(tree->Selected()->Text(), "узел 1");
  Headless::PressKey(form, VK_END);
  // The rows are now узел 0, узел 1, лист 1, узел 2. End stops at узел 2 because its child is
  // hidden in a collapsed node.
  EXPECT_EQ(tree->Selected()->Text(), "узел 2");
  // F2 edits the caption in place; Return ends it.
  Headless::PressKey(form, 113);
  ASSERT_TRUE(tree->IsEditing());
  // The editor takes the focus from the tree, so the Return pressed below goes to the editor and
  // ends the edit.
  EXPECT_EQ(form->ActiveControl(), tree->Editor());
  tree->Editor()->SetText("новый");
  Headless::PressKey(form, VK_RETURN);
  EXPECT_FALSE(tree->IsEditing());
  // The handler received новый and handed back новый! through its var parameter. The caption takes
  // the returned text, while the log shows the text as it came in.
  EXPECT_EQ(tree->Selected()->Text(), "новый!");
  EXPECT_EQ(ShownText(machine), "change узел 1\nexpanded узел 1\nchange лист 1\nchange узел 1\nchange узел 2\nedited новый\n");
}

// F2 after an OnEditing handler that deletes the node or item (and adds
// another, which may take its memory): nothing is edited and nothing reads
// the freed one; an OnEdited handler that deletes it leaves no caption to
// set.  The address sanitizer watches every read.
TEST(TreeListViews, EditingHandlersThatDeleteTheirNodeEditNothing) {
  // Both OnEditing handlers delete the node or item, add a replacement and still set AllowEdit to
  // True. The edit must therefore be dropped because its target is gone, not because the handler
  // refused it.
  TMachine machine(ProjectXml(R"(program p; var F: TForm; T: TTreeView; L: TListView; It: TListItem;
procedure TreeEditing(Sender: TObject; Node: TTreeNode; var AllowEdit: Boolean);
begin ShowMessage('editing ' + Node.Text); Node.Delete; T.Items.Add(nil, 'новый'); AllowEdit := True; end;
procedure TreeEdited(Sender: TObject; Node: TTreeNode; var S: string);
begin ShowMessage('edited ' + S); Node.Delete; end;
procedure ListEditing(Sender: TObject; Item: TListItem; var AllowEdit: Boolean);
begin ShowMessage('editing ' + Item.Caption); Item.Delete; It := L.Items.Add; It.Caption := 'новый'; AllowEdit := True; end;
procedure ListEdited(Sender: TObject; Item: TListItem; var S: string);
begin ShowMessage('edited ' + S); Item.Delete; end;
begin
  F := TForm.Create(nil); F.Name := 'F'; F.Width := 400; F.Height := 300;
  T := TTreeView.Create(F); T.Name := 'T'; T.Parent := F; T.SetBounds(0, 0, 190, 200);
  L := TListView.Create(F); L.Name := 'L'; L.Parent := F; L.SetBounds(200, 0, 190, 200); L.ViewStyle := vsList;
  T.Items.Add(nil, 'первый'); T.Items.Add(nil, 'второй');
  It := L.Items.Add; It.Caption := 'первый';
  It := L.Items.Add; It.Caption := 'второй';
  T.OnEditing := @TreeEditing; T.OnEdited := @TreeEdited;
  L.OnEditing := @ListEditing; L.OnEdited := @ListEdited;
  F.Show;
end.)"));
  ASSERT_EQ(machine.StartupError, "");
  TCustomForm* form = TMachine::Form("F");
  auto* tree = TMachine::Child<TTreeView>(form, "T");
  auto* list = TMachine::Child<TListView>(form, "L");
  ASSERT_TRUE(tree && list);
  // The steps are the same for both views, so they run through the common base class; just
  // selecting the first row and clearing the event need the concrete type. The list's type is
  // spelled out because the two pointers differ in type and it could not be deduced.
  for (TCustomRowView* view : std::initializer_list<TCustomRowView*>{tree, list}) {
    SCOPED_TRACE(view->Name());
    if (view == tree)
      tree->Select(tree->Items()->GetFirstNode());
    else
      list->SetSelected(list->Items()->Item(0));
    view->SetFocus();
    Headless::PressKey(form, VK_F2);
    // The focus is still on the view, so no editor was opened over the deleted row.
    EXPECT_EQ(form->ActiveControl(), view);
    // Without the deleting handler the edit opens; its OnEdited deletes.
    if (view == tree) {
      EXPECT_FALSE(tree->IsEditing());
      // Two nodes at the start, one deleted and one added by the handler: второй and новый remain.
      EXPECT_EQ(tree->Items()->Count(), 2);
      // An empty event takes the script's handler away, so the next F2 opens a real edit. The
      // first node is now второй.
      tree->OnEditing = TTVEditingEvent();
      tree->Select(tree->Items()->GetFirstNode());
    } else {
      EXPECT_FALSE(list->IsEditing());
      EXPECT_EQ(list->Items()->Count(), 2);
      // As for the tree: with the handler cleared, the next F2 edits the list's new first item.
      list->OnEditing = TLVEditingEvent();
      list->SetSelected(list->Items()->Item(0));
    }
    Headless::PressKey(form, VK_F2);
    // Must hold before the next line types into the editor. If the edit had not opened, the rest
    // of the pass would have nothing to work on.
    ASSERT_EQ(form->ActiveControl(), view->Editor());
    view->Editor()->SetText("другой");
    Headless::PressKey(form, VK_RETURN);
    // Return has closed the editor and given the focus back to the view, although the edited row
    // was deleted inside OnEdited.
    EXPECT_EQ(form->ActiveControl(), view);
  }
  // Of the two nodes left by the first F2, OnEdited deleted the edited one, so новый alone
  // remains; the list ends the same way.
  EXPECT_EQ(tree->Items()->Count(), 1);
  EXPECT_EQ(list->Items()->Count(), 1);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_FALSE(list->IsEditing());
  // One "editing" and one "edited" for each view: the first F2 never reached OnEdited, and the
  // second ran with OnEditing cleared.
  EXPECT_EQ(ShownText(machine), "editing первый\nedited другой\nediting первый\nedited другой\n");
}

// A node or item made by its own constructor knows its collection but is not counted in it until
// AddNode or InsertItem places it. One that is never placed is still owned by the collection and
// is freed with it.
TEST(TreeListViews, NodesAndItemsMadeByTheirConstructorsJoinLaterAndEventsReceiveThem) {
  // Before it is placed the node has Index -1 and the tree counts 1; AddNode makes that 2, with a
  // as parent and the value of V as data. Setting Expanded from the script fires OnExpanded as a
  // click would. OnDeletion appears once, for the item that was in the list: the unplaced item
  // goes with the form without a message. Reading either leftover afterwards raises
  // EAccessViolation.
  EXPECT_EQ(RunViewsMain(R"(program p; var F: TForm; T: TTreeView; L: TListView; N, A: TTreeNode; It: TListItem; V: Integer;
function YN(X: Boolean): string; begin if X then Result := 'True' else Result := 'False'; end;
procedure Expanded(Sender: TObject; Node: TTreeNode); begin ShowMessage('expanded ' + TTreeView(Sender).Name + ' ' + Node.Text); end;
procedure Deleted(Sender: TObject; Item: TListItem); begin ShowMessage('deleted ' + TListView(Sender).Name + ' ' + Item.Caption); end;
begin
  F := TForm.Create(nil);
  T := TTreeView.Create(F); T.Name := 'T';
  L := TListView.Create(F); L.Name := 'L';
  T.OnExpanded := @Expanded; L.OnDeletion := @Deleted;
  A := T.Items.Add(nil, 'a');
  N := TTreeNode.Create(T.Items);
  ShowMessage(IntToStr(T.Items.Count) + ' ' + IntToStr(N.Index));
  V := 5;
  N := T.Items.AddNode(N, A, 'новый', @V, naAddChildFirst);
  ShowMessage(IntToStr(T.Items.Count) + ' ' + N.Parent.Text + ' ' + N.Text + ' ' + IntToStr(Integer(N.Data)));
  A.Expanded := True;
  It := TListItem.Create(L.Items);
  It.Caption := 'элемент';
  ShowMessage(IntToStr(L.Items.Count));
  L.Items.InsertItem(It, 0);
  ShowMessage(IntToStr(L.Items.Count) + ' ' + L.Items.Item[0].Caption + ' ' + YN(It.ListView = L));
  L.Items.Delete(0);
  ShowMessage(IntToStr(L.Items.Count));
  // Made and never added: they go with their collections.
  N := TTreeNode.Create(T.Items);
  It := TListItem.Create(L.Items);
  F.Free;
  try
    ShowMessage(N.Text);
  except
    on E: Exception do ShowMessage('node ' + E.ClassName);
  end;
  try
    ShowMessage(It.Caption);
  except
    on E: Exception do ShowMessage('item ' + E.ClassName);
  end;
end.)"),
            "1 -1\n2 a новый 5\nexpanded T a\n0\n1 элемент True\ndeleted L элемент\n0\n"
            "node EAccessViolation\nitem EAccessViolation\n");
}

// --- Lists ---------------------------------------------------------------------------------------

TEST(TreeListViews, ItemsAreFoundByDataCaptionAndState) {
  // The captions are two-letter slices plus the index: xa0, ab1, ca2, bz3, ab4, with sub-items 10
  // down to 6 and data 100 to 104. The search from 3 excludes its start and finds ab4; the one
  // from 4 does not wrap round, so xa0 is not found. Exchange(0, 4) gives ab4 ab1 ca2 bz3 xa0,
  // then Move(0, 2) gives ab1 ca2 ab4 bz3 xa0, so item 1 has sub-item 8. Setting Count to 2 cuts
  // the list down to two items.
  EXPECT_EQ(RunViewsMain(R"(program p; var F: TForm; L: TListView; I, P: Integer; It: TListItem; C: TListColumn;
function YN(X: Boolean): string; begin if X then Result := 'True' else Result := 'False'; end;
begin
  F := TForm.Create(nil);
  L := TListView.Create(F); L.Parent := F;
  L.ViewStyle := vsReport;
  C := L.Columns.Add; C.Caption := 'Имя';
  C := L.Columns.Add; C.Caption := 'Размер';
  for I := 0 to 4 do begin
    It := L.Items.Add;
    It.Caption := Copy('xaabcabzab', I * 2 + 1, 2) + IntToStr(I);
    It.SubItems.Add(IntToStr(10 - I));
    P := 100 + I; It.Data := Pointer(P);
  end;
  ShowMessage(L.Items.FindData(Pointer(103)).Caption + ' ' + YN(L.Items.FindData(Pointer(7)) = nil));
  ShowMessage(L.Items.FindCaption(0, 'ab', True, True, False).Caption);
  ShowMessage(L.Items.FindCaption(3, 'ab', True, False, True).Caption);
  ShowMessage(YN(L.Items.FindCaption(4, 'xa', True, False, False) = nil));
  ShowMessage(YN(L.GetNextItem(nil, sdAll, [lisSelected]) = nil));
  L.Items.Item[3].Selected := True;
  ShowMessage(YN(L.Items.Item[3].Selected) + ' ' + L.GetNextItem(nil, sdAll, [lisSelected]).Caption + ' ' +
    IntToStr(L.SelCount) + ' ' + IntToStr(L.ItemIndex) + ' ' + L.Selected.Caption);
  L.Items.Exchange(0, 4);
  L.Items.Move(0, 2);
  ShowMessage(L.Items.Item[0].Caption + ' ' + L.Items.Item[2].Caption + ' ' + IntToStr(L.Items.IndexOf(L.Items.Item[2])) + ' ' +
    IntToStr(L.ColumnCount) + ' ' + L.Column[1].Caption + ' ' + L.Items.Item[1].SubItems.Strings[0]);
  L.Items.Count := 2;
  ShowMessage(IntToStr(L.Items.Count));
  F.Free;
end.)"),
            "bz3 True\nab1\nab4\nTrue\nTrue\nTrue bz3 1 3 bz3\nab1 ab4 2 2 Размер 8\n2\n");
}

// Covers the two ways of ordering a list: by the text of a column, with a direction, and by the
// script's OnCompare.
TEST(TreeListViews, TheListSortsByTheScriptsComparisonAndByColumns) {
  // The sub-items are b=2, c=1, a=3, so column 1 ascending gives c b a and descending gives a b c.
  // Changing the sort properties sorts at once: Dump follows them with no AlphaSort between. The
  // direction is still descending when Backwards is set, yet the result is c b a, the handler's
  // own order, so the direction does not turn the handler's answer round.
  EXPECT_EQ(RunViewsMain(R"(program p; var F: TForm; L: TListView; S: string;
function YN(X: Boolean): string; begin if X then Result := 'True' else Result := 'False'; end;
procedure Backwards(Sender: TObject; Item1, Item2: TListItem; Data: Integer; var Compare: Integer);
begin
  if Item1.Caption < Item2.Caption then Compare := 1 else if Item1.Caption > Item2.Caption then Compare := -1 else Compare := 0;
end;
procedure Dump; var I: Integer; begin S := ''; for I := 0 to L.Items.Count - 1 do S := S + L.Items.Item[I].Caption + ' '; ShowMessage(S); end;
begin
  F := TForm.Create(nil);
  L := TListView.Create(F);
  L.AddItem('b', nil); L.AddItem('c', nil); L.AddItem('a', nil);
  L.Items.Item[0].SubItems.Add('2'); L.Items.Item[1].SubItems.Add('1'); L.Items.Item[2].SubItems.Add('3');
  L.AlphaSort; Dump;
  L.SortType := stText; L.SortColumn := 1; Dump;
  L.SortDirection := sdDescending; Dump;
  L.OnCompare := @Backwards;
  L.AlphaSort; Dump;
  F.Free;
end.)"),
            "a b c \nc b a \na b c \nc b a \n");
}

// The list's counterpart of the bad-node test. Wrong indexes raise EListViewError, the same class
// as an item of another list, whereas the tree has a separate class for indexes.
TEST(TreeListViews, BadItemsRaiseClearErrors) {
  // L1 holds a single item, so 3, -1 and 9 are all out of range; Exchange(0, 9) has one valid
  // index and must still fail. Step 3 comes last because it reads A after its deletion.
  EXPECT_EQ(RunViewsMain(R"(program p; var F: TForm; L1, L2: TListView; A, B: TListItem;
function YN(X: Boolean): string; begin if X then Result := 'True' else Result := 'False'; end;
procedure Try1(const AName: string; AStep: Integer);
var N: TListItem; S: string;
begin
  try
    case AStep of
      0: L1.Items.AddItem(B);
      1: N := L1.Items.Item[3];
      2: L1.Items.Delete(-1);
      3: S := A.Caption;
      4: L1.Selected := B;
      5: L1.Items.Exchange(0, 9);
    end;
    ShowMessage(AName + ': ok');
  except
    on E: Exception do ShowMessage(AName + ': ' + E.ClassName);
  end;
end;
begin
  F := TForm.Create(nil);
  L1 := TListView.Create(F); L2 := TListView.Create(F);
  A := L1.Items.Add;
  B := L2.Items.Add;
  Try1('other list', 0);
  Try1('index', 1);
  Try1('delete', 2);
  Try1('other selected', 4);
  Try1('exchange', 5);
  A.Delete;
  Try1('freed', 3);
  F.Free;
end.)"),
            "other list: EListViewError\nindex: EListViewError\ndelete: EListViewError\n"
            "other selected: EListViewError\nexchange: EListViewError\nfreed: EAccessViolation\n");
}

// A click on a column header sorts by that column, and a second click on the same header reverses
// the order.
TEST(TreeListViews, ColumnClicksSortTheReport) {
  // The sub-items run against the captions: r0 has 5, r1 has 4 and r2 has 3. Sorting by column B
  // therefore gives a visibly different order from sorting by caption.
  TMachine machine(ProjectXml(R"(program p; var F: TForm; L: TListView; I: Integer; C: TListColumn;
function YN(X: Boolean): string; begin if X then Result := 'True' else Result := 'False'; end;
procedure Clicked(Sender: TObject; Column: TListColumn); begin ShowMessage('column ' + Column.Caption); end;
procedure Selected(Sender: TObject; Item: TListItem; Selected: Boolean);
begin
  ShowMessage('select ' + Item.Caption + ' ' + YN(Selected));
end;
begin
  F := TForm.Create(nil); F.Name := 'F'; F.Width := 300; F.Height := 300;
  L := TListView.Create(F); L.Name := 'L'; L.Parent := F; L.SetBounds(0, 0, 250, 200);
  L.ViewStyle := vsReport; L.SortType := stText;
  C := L.Columns.Add; C.Caption := 'A'; C.Width := 100;
  C := L.Columns.Add; C.Caption := 'B'; C.Width := 100;
  for I := 0 to 2 do begin
    L.Items.Add.Caption := 'r' + IntToStr(I);
    L.Items.Item[I].SubItems.Add(IntToStr(5 - I));
  end;
  L.OnColumnClick := @Clicked; L.OnSelectItem := @Selected;
  F.Show;
end.)"));
  ASSERT_EQ(machine.StartupError, "");
  machine.Dialogs.Shown.clear();
  TCustomForm* form = TMachine::Form("F");
  auto* list = TMachine::Child<TListView>(form, "L");
  ASSERT_NE(list, nullptr);
  // The heights are asked of the control, so the click positions below follow its real layout and
  // not fixed pixel values.
  const Integer header = list->HeaderHeight(), row = list->RowHeight();
  // x = 150 lies in the second of two 100-pixel columns. Ascending by B the values are 3, 4, 5,
  // which puts r2 on top.
  Headless::Click(list, 150, header / 2);
  EXPECT_EQ(list->Items()->Item(0)->Caption(), "r2");
  // The repeated click turns the order to 5, 4, 3, so the rows are back at r0, r1, r2 and the row
  // positions used below rely on that.
  Headless::Click(list, 150, header / 2);
  EXPECT_EQ(list->Items()->Item(0)->Caption(), "r0");
  // One header and one and a half rows down is the middle of the second row.
  Headless::Click(list, 20, header + row + row / 2);
  EXPECT_EQ(list->Selected()->Caption(), "r1");
  EXPECT_EQ(list->GetItemAt(20, header + 2), list->Items()->Item(0));
  // A point in the header belongs to no item, even though x = 20 is inside the first column.
  EXPECT_EQ(list->GetItemAt(20, header / 2), nullptr);
  list->SetFocus();
  Headless::PressKey(form, VK_DOWN);
  EXPECT_EQ(list->Selected()->Caption(), "r2");
  // When Down moves the selection, the old item is reported as deselected before the new one is
  // reported as selected.
  EXPECT_EQ(ShownText(machine), "column B\ncolumn B\nselect r1 True\nselect r1 False\nselect r2 True\n");
}

// --- Stored forms -----------------------------------------------------------------------------------

const char* const kViewsText = test_support::FormText("treelistview/views");

// The program sets no property itself: it creates the form and reads the values back, so they show
// what the views hold after loading. Enumerations are shown as ordinals. The handlers have empty
// bodies and serve as targets for event names in the form text.
TEST(TreeListViews, AStoredTextMakesBothViewsWithTheirProperties) {
  TMachine machine(ProjectXml(R"(program p; uses Unit1; var F: TForm1;
function YN(X: Boolean): string; begin if X then Result := 'True' else Result := 'False'; end;
begin
  F := TForm1.Create(nil);
  ShowMessage(IntToStr(F.TreeView1.Indent) + ' ' + IntToStr(F.TreeView1.DefaultItemHeight) + ' ' +
    YN(F.TreeView1.ReadOnly) + ' ' + YN(F.TreeView1.RowSelect) + ' ' +
    YN(F.TreeView1.ShowLines) + ' ' + IntToStr(Ord(F.TreeView1.SortType)));
  ShowMessage(IntToStr(F.ListView1.Columns.Count) + ' ' + F.ListView1.Column[0].Caption + ' ' +
    IntToStr(F.ListView1.Column[1].Width) + ' ' + IntToStr(Ord(F.ListView1.Column[1].Alignment)) + ' ' +
    IntToStr(Ord(F.ListView1.ViewStyle)) + ' ' + IntToStr(F.ListView1.SortColumn) + ' ' +
    IntToStr(Ord(F.ListView1.SortDirection)) + ' ' + YN(F.ListView1.GridLines));
end.)",
                              {FormModule("    TreeView1: TTreeView;\n    ListView1: TListView;\n"
                                          "    procedure TreeView1Change(Sender: TObject; Node: TTreeNode);\n"
                                          "    procedure ListView1ColumnClick(Sender: TObject; Column: TListColumn);",
                                          "procedure TForm1.TreeView1Change(Sender: TObject; Node: TTreeNode); begin end;\n"
                                          "procedure TForm1.ListView1ColumnClick(Sender: TObject; Column: TListColumn); "
                                          "begin end;",
                                          kViewsText)}));
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(ShownText(machine), "19 18 True True False 2\n2 Имя 80 1 3 1 1 True\n");
}

// --- Images and stored nodes and items ----------------------------------------------------------

// The image list as the platform stores it ("Lz": three 16 x 16 images,
// red, green and blue, compressed) with the same images at 32 x 32 beside
// it ("BitmapAdv"); a tree's nodes in the platform's form (a folder with
// two files, expanded, and a second top-level node) and in the older form
// (a node with a child); a report's items with sub-items and their images.
const char* const kStoredViewsText = test_support::FormText("treelistview/stored_views");

// The published fields of TForm1 for the stored form below. The script reads the image list and
// views through them, and the C++ part looks the same components up by name.
const char* const kStoredViewsFields =
    "    ImageList1: TImageList;\n    TreeView1: TTreeView;\n    TreeView2: TTreeView;\n    ListView1: TListView;\n"
    "    BitBtn1: TBitBtn;\n    xBitBtn1: TxBitBtn;";

// Checks the stored data twice: first as the script reads it back, then as pixels of the painted
// form, and at last after the image list is destroyed.
TEST(TreeListViews, StoredNodesItemsAndImagesAreReadAndDrawn) {
  // The first loop follows GetNext from the first node until nil, which visits children before the
  // next sibling. Each line shows text, level, then the image, selected, state and overlay
  // indexes; -1 means none. The list lines show each sub-item as text:image, so "a:2" is a
  // sub-item a with image 2.
  TMachine machine(ProjectXml(R"(program p; uses Unit1; var F: TForm1; N: TTreeNode; I, J: Integer; S: string;
begin
  F := TForm1.Create(nil);
  F.Show;
  ShowMessage(IntToStr(F.ImageList1.Count) + ' ' + IntToStr(F.ImageList1.Width) + ' ' +
    F.TreeView1.Images.Name + ' ' + F.ListView1.SmallImages.Name);
  N := F.TreeView1.Items.GetFirstNode;
  while N <> nil do begin
    S := N.Text + ' ' + IntToStr(N.Level) + ' ' + IntToStr(N.ImageIndex) + ' ' + IntToStr(N.SelectedIndex) + ' ' +
      IntToStr(N.StateIndex) + ' ' + IntToStr(N.OverlayIndex);
    if N.Expanded then S := S + ' развёрнут';
    ShowMessage(S);
    N := N.GetNext;
  end;
  N := F.TreeView2.Items.GetFirstNode;
  ShowMessage(N.Text + ' ' + N.Items[0].Text + ' ' + IntToStr(N.Items[0].ImageIndex) + ' ' + IntToStr(F.TreeView2.Items.Count));
  for I := 0 to F.ListView1.Items.Count - 1 do begin
    S := F.ListView1.Items.Item[I].Caption + ' ' + IntToStr(F.ListView1.Items.Item[I].ImageIndex);
    for J := 0 to F.ListView1.Items.Item[I].SubItems.Count - 1 do
      S := S + ' ' + F.ListView1.Items.Item[I].SubItems.Strings[J] + ':' + IntToStr(F.ListView1.Items.Item[I].SubItemImages[J]);
    ShowMessage(S);
  end;
end.)",
                              {FormModule(kStoredViewsFields, "", kStoredViewsText)}));
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(ShownText(machine),
            "3 16 ImageList1 ImageList1\n"
            "Папка 0 0 1 2 -1 развёрнут\n"
            "файл 1 1 1 1 -1 -1\n"
            "файл 2 1 2 2 -1 -1\n"
            "Второй 0 -1 -1 -1 -1\n"
            "Old Child 1 2\n"
            "Один 0 1:-1 a:2\n"
            "Два 1 2:-1 b:-1\n");

  TCustomForm* form = TMachine::Form("Form1");
  ASSERT_NE(form, nullptr);
  auto* tree = TMachine::Child<TTreeView>(form, "TreeView1");
  auto* list = TMachine::Child<TListView>(form, "ListView1");
  // Reads the colour at a control's own coordinates. Pixel works on the form, so the point goes
  // from the control to the screen and from there to the form.
  auto at = [&](TControl* AControl, Integer X, Integer Y) {
    const TPoint p = form->ScreenToClient(AControl->ClientToScreen({X, Y}));
    return Headless::Pixel(form, p.X, p.Y);
  };
  // A TColor holds red in its lowest byte and blue in its third, so 0x0000FF is red and 0xFF0000
  // is blue.
  const TColor red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
  // The folder: its state image (blue), then its image (red) left of the
  // caption; a file below it: its image (green).
  TTreeNode* folder = tree->Items()->GetFirstNode();
  // NodeRect gives the caption's rectangle, so the images are looked for at negative offsets from
  // its left edge: 10 pixels falls inside the 16-pixel image next to the text, and 28 inside the
  // state image beyond it.
  const TRect folderText = tree->NodeRect(folder);
  const Integer folderMid = (folderText.Top + folderText.Bottom) / 2;
  EXPECT_EQ(at(tree, folderText.Left - 10, folderMid), red);
  EXPECT_EQ(at(tree, folderText.Left - 28, folderMid), blue);
  const TRect fileText = tree->NodeRect(folder->Items(0));
  EXPECT_EQ(at(tree, fileText.Left - 10, (fileText.Top + fileText.Bottom) / 2), green);
  // Selected, the folder shows its selected image (green).
  tree->SetSelected(folder);
  // The folder's image index is 0 and its selected index 1, so selecting it turns the same pixel
  // from red to green.
  EXPECT_EQ(at(tree, folderText.Left - 10, folderMid), green);
  // The report: the first item's image (red) before its caption, the
  // second sub-item's image (blue) in its cell, the column's image (green)
  // in the header.
  const TRect first = list->ItemRect(list->Items()->Item(0));
  const Integer firstMid = (first.Top + first.Bottom) / 2;
  EXPECT_EQ(at(list, 10, firstMid), red);
  // The first two columns are 90 and 60 pixels wide, so the third starts at x = 150, and 10 pixels
  // further is inside its image.
  EXPECT_EQ(at(list, 90 + 60 + 10, firstMid), blue);
  EXPECT_EQ(at(list, 90 + 10, list->HeaderHeight() / 2), green);
  // Bit buttons draw their image of the list beside the caption.
  auto rowHas = [&](TControl* AControl, TColor AColor) {
    // Scans the whole middle row of the control, so the check does not depend on where the button
    // places its image beside the caption.
    for (Integer x = 0; x < AControl->Width(); ++x)
      if (at(AControl, x, AControl->Height() / 2) == AColor) return true;
    return false;
  };
  auto* bitBtn = TMachine::Child<TBitBtn>(form, "BitBtn1");
  auto* xBitBtn = TMachine::Child<TBitBtn>(form, "xBitBtn1");
  EXPECT_TRUE(rowHas(bitBtn, blue));
  EXPECT_TRUE(rowHas(xBitBtn, red));
  // Confirms that blue is absent before the index changes, so the check after SetImageIndex(2) can
  // succeed just through the new image.
  EXPECT_FALSE(rowHas(xBitBtn, blue));
  xBitBtn->SetImageIndex(2);
  EXPECT_TRUE(rowHas(xBitBtn, blue));
  // The image list goes: the views forget it and draw no images.
  TMachine::Child<TImageList>(form, "ImageList1")->Free();
  // The views must clear their references when the list is destroyed; a kept pointer would be read
  // at the next paint, which the pixel checks below cause.
  EXPECT_EQ(tree->Images(), nullptr);
  EXPECT_EQ(list->SmallImages(), nullptr);
  EXPECT_NE(at(list, 10, firstMid), red);
  EXPECT_FALSE(rowHas(xBitBtn, blue));
}

// Damaged data must stop the form from loading with a message that names the problem, instead of
// reading past the end or building part of a tree.
TEST(TreeListViews, DamagedStoredNodesAndItemsAreRefused) {
  const struct {
    const char* Property;
    const char* Data;
    const char* Error;
  } kCases[] = {
      // A count past the end, a text past the end, an unknown version.
      {"Items.Data", "F9FFFFFF0200FFFFFF7F", "Stored view data of a wrong count"},
      {"Items.Data", "F9FFFFFF020001000000FFFFFFFF00000000FFFFFFFFFFFFFFFF00000000000000000040000000", "Stored view data cut short"},
      {"Items.Data", "F9FFFFFF030000000000", "Stored tree nodes of an unknown version 3"},
      {"Items.Data", "0100000003000000", "Stored view data of a wrong count"},
  };
  // Each case gets its own form text and its own machine, so one refused form leaves nothing
  // behind for the next.
  for (const auto& c : kCases) {
    const std::string text = std::string("object Form1: TForm1\n  object TreeView1: TTreeView\n    ") + c.Property +
                             " = {\n      " + c.Data + "\n    }\n  end\nend\n";
    TMachine machine(ProjectXml("program p; uses Unit1; var F: TForm1; begin F := TForm1.Create(nil); end.",
                                {FormModule("    TreeView1: TTreeView;", "", text)}));
    // The form is created while the program starts, so the refusal ends up in StartupError. It is
    // searched for as a part of the message, and the data is printed on failure to tell the cases
    // apart.
    EXPECT_NE(machine.StartupError.find(c.Error), std::string::npos) << c.Data << ": " << machine.StartupError;
  }
  // The list stores its items under another property, Items.LazData, and needs a different class
  // in the form, so it stands outside the table.
  const std::string listText = "object Form1: TForm1\n  object ListView1: TListView\n    Items.LazData = {\n"
                               "      1000000005000000000000000000000000000000\n    }\n  end\nend\n";
  TMachine machine(ProjectXml("program p; uses Unit1; var F: TForm1; begin F := TForm1.Create(nil); end.",
                              {FormModule("    ListView1: TListView;", "", listText)}));
  EXPECT_NE(machine.StartupError.find("Stored view data of a wrong count"), std::string::npos) << machine.StartupError;
}

// Horizontal scrolling in both views: the list's width comes from its columns, the tree's from the
// captions it has painted.
TEST(TreeListViews, WideContentScrollsSideways) {
  // The list is 200 pixels wide for 400 pixels of columns, and the tree is 150 wide with a caption
  // longer than that, so both have something to scroll.
  TMachine machine(ProjectXml(R"(program p; var F: TForm; T: TTreeView; L: TListView; C: TListColumn; I: Integer;
begin
  F := TForm.Create(nil); F.Name := 'Wide'; F.Width := 400; F.Height := 300;
  T := TTreeView.Create(F); T.Name := 'Tree'; T.Parent := F; T.SetBounds(0, 0, 150, 120);
  T.Items.Add(nil, 'Очень длинная подпись узла, шире самого дерева');
  L := TListView.Create(F); L.Name := 'List'; L.Parent := F; L.SetBounds(160, 0, 200, 120);
  L.ViewStyle := vsReport;
  for I := 0 to 3 do begin C := L.Columns.Add; C.Caption := 'Столбец ' + IntToStr(I); C.Width := 100; end;
  L.Items.Add.Caption := 'один';
  F.Show;
end.)"));
  ASSERT_EQ(machine.StartupError, "");
  TCustomForm* form = TMachine::Form("Wide");
  ASSERT_NE(form, nullptr);
  auto* tree = TMachine::Child<TTreeView>(form, "Tree");
  auto* list = TMachine::Child<TListView>(form, "List");
  Headless::Pixel(form, 0, 0);  // paints: the tree learns how wide its rows are
  // The report is four columns of 100 pixels: its bar moves the columns.
  EXPECT_EQ(list->ColumnAt(150), 1);
  list->ScrollToLeft(100);
  EXPECT_EQ(list->ScrolledLeft(), 100);
  // ColumnAt takes a position in the view, not in the content: scrolled by 100, x = 10 is content
  // position 110 and so in column 1.
  EXPECT_EQ(list->ColumnAt(10), 1);
  list->ScrollToLeft(10000);  // no further than the last column's end
  // The furthest position is the 400 pixels of columns less the visible width, which leaves the
  // last column's right edge at the view's right edge.
  EXPECT_EQ(list->ScrolledLeft(), 400 - (list->ClientWidth()));
  // The tree's long caption: Shift with the wheel scrolls it, the plain
  // wheel scrolls lines (there is one: nothing moves).
  const Integer left = tree->NodeRect(tree->Items()->GetFirstNode()).Left;
  tree->WMMouseWheel({}, -120, 10, 10);
  EXPECT_EQ(tree->ScrolledLeft(), 0);
  tree->WMMouseWheel({ssShift}, -120, 10, 10);
  // One wheel notch of -120 with Shift moves the content 48 pixels; a caption only slightly wider
  // than the view would stop earlier.
  EXPECT_EQ(tree->ScrolledLeft(), 48);
  // NodeRect is in view coordinates, so it moves left by the amount scrolled, and hit tests based
  // on it stay in step with the drawing.
  EXPECT_EQ(tree->NodeRect(tree->Items()->GetFirstNode()).Left, left - 48);
  // Without horizontal bars the content stays at its left edge.
  tree->SetScrollBars(ssVertical);
  // The tree was at 48 just before, so taking the horizontal bar away has to reset the position;
  // otherwise the left part of the rows would stay out of reach.
  EXPECT_EQ(tree->ScrolledLeft(), 0);
}

}  // namespace
