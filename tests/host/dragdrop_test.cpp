// Dragging between controls of a stored form, driven by the headless
// backend's mouse and key messages as the windows report them: the button
// goes down on the source, the pointer moves and comes up with every report
// going to the source (the pointer belongs to it while the button is held).
#include <gtest/gtest.h>

#include "platform/ui/stdctrls.h"
#include "tests/support/forms.h"
#include "tests/support/machine.h"

namespace {

using namespace test_support;

const char* const kDragText = test_support::FormText("dragdrop/drag");

const char* const kDragFields = R"(    ListBox1: TListBox; ListBox2: TListBox; Panel1: TPanel; Panel2: TPanel;
    procedure ListBox1Click(Sender: TObject);
    procedure ListBox1StartDrag(Sender: TObject; var DragObject: TDragObject);
    procedure ListBox1EndDrag(Sender, Target: TObject; X, Y: Integer);
    procedure ListBox2Click(Sender: TObject);
    procedure ListBox2DragOver(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
    procedure ListBox2DragDrop(Sender, Source: TObject; X, Y: Integer);
    procedure ListBox2MouseDown(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);
    procedure Panel1DragOver(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
    procedure Panel2DragOver(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);)";

const char* const kDragMethods = R"(
function YesNo(B: Boolean): string;
begin
  if B then Result := 'да' else Result := 'нет';
end;
function Named(O: TObject): string;
begin
  if O = nil then Result := 'nil' else Result := TComponent(O).Name;
end;
procedure TForm1.ListBox1Click(Sender: TObject); begin ShowMessage('click 1'); end;
procedure TForm1.ListBox2Click(Sender: TObject); begin ShowMessage('click 2'); end;
procedure TForm1.ListBox1StartDrag(Sender: TObject; var DragObject: TDragObject);
begin
  ShowMessage('start ' + Named(Sender) + ' ' + YesNo(Mouse.IsDragging));
end;
procedure TForm1.ListBox1EndDrag(Sender, Target: TObject; X, Y: Integer);
begin
  ShowMessage('end ' + Named(Sender) + ' ' + Named(Target) + ' ' + IntToStr(X) + ' ' + IntToStr(Y) + ' ' +
    YesNo(Mouse.IsDragging));
end;
procedure TForm1.ListBox2DragOver(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
begin
  ShowMessage('over ' + IntToStr(Ord(State)) + ' ' + Named(Source) + ' ' + IntToStr(X) + ' ' + IntToStr(Y));
  Accept := Source is TListBox;
end;
procedure TForm1.ListBox2DragDrop(Sender, Source: TObject; X, Y: Integer);
begin
  if Source = ListBox1 then ListBox2.Items.Add(ListBox1.Items.Strings[ListBox1.ItemIndex])
  else ListBox2.Items.Add('сам');
  ShowMessage('drop ' + Named(Source) + ' ' + IntToStr(X) + ' ' + IntToStr(Y) + ' ' + ListBox2.Items.CommaText);
end;
procedure TForm1.ListBox2MouseDown(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);
begin
  if Button = mbLeft then ListBox2.BeginDrag(False, 10);
end;
procedure TForm1.Panel1DragOver(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
begin
  ShowMessage('panel ' + IntToStr(Ord(State)));
  Accept := False;
end;
procedure TForm1.Panel2DragOver(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean);
begin
  ShowMessage('bin ' + IntToStr(Ord(State)));
  if State = dsDragEnter then Source.Free;
end;)";

class DragDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    Machine = std::make_unique<TMachine>(ProjectXml("program p; uses Unit1; var F: TForm1; begin F := TForm1.Create(nil); F.Show; end.",
                                                    {FormModule(kDragFields, kDragMethods, kDragText)}));
    ASSERT_EQ(Machine->StartupError, "");
    Form = TMachine::Form("Form1");
    ASSERT_NE(Form, nullptr);
    List1 = TMachine::Child<TListBox>(Form, "ListBox1");
    List2 = TMachine::Child<TListBox>(Form, "ListBox2");
    Panel1 = TMachine::Child<TControl>(Form, "Panel1");
    Panel2 = TMachine::Child<TControl>(Form, "Panel2");
  }
  // A point of AOver in the coordinates of AFrom (the control that holds the
  // pointer while the button is down).
  static TPoint At(TControl* AFrom, TControl* AOver, Integer X, Integer Y) {
    return AFrom->ScreenToClient(AOver->ClientToScreen({X, Y}));
  }
  void Move(TControl* AFrom, TControl* AOver, Integer X, Integer Y) {
    const TPoint p = At(AFrom, AOver, X, Y);
    AFrom->WMMouseMove({ssLeft}, p.X, p.Y);
  }
  void Up(TControl* AFrom, TControl* AOver, Integer X, Integer Y) {
    const TPoint p = At(AFrom, AOver, X, Y);
    AFrom->WMMouseUp(mbLeft, {}, p.X, p.Y);
  }
  std::string Take() {
    std::string text = ShownText(*Machine);
    Machine->Dialogs.Shown.clear();
    return text;
  }

  std::unique_ptr<TMachine> Machine;
  TCustomForm* Form = nullptr;
  TListBox* List1 = nullptr;
  TListBox* List2 = nullptr;
  TControl* Panel1 = nullptr;
  TControl* Panel2 = nullptr;
};

TEST_F(DragDrop, AnAutomaticDragDropsOnTheTargetThatAccepts) {
  List1->WMMouseDown(mbLeft, {ssLeft}, 10, 30);
  Move(List1, List2, 5, 5);
  Move(List1, List2, 7, 9);
  Up(List1, List2, 7, 9);
  // Enter (0), move (2), leave (1) before the drop; the source's end names
  // the target and the drop's point; no click on either list.
  EXPECT_EQ(Take(),
            "start ListBox1 да\nover 0 ListBox1 5 5\nover 2 ListBox1 7 9\nover 1 ListBox1 7 9\n"
            "drop ListBox1 7 9 Груша\nend ListBox1 ListBox2 7 9 нет\n");
  EXPECT_FALSE(Mouse()->IsDragging());
  EXPECT_FALSE(List1->Dragging());
}

TEST_F(DragDrop, RefusedLeftAndCancelledDragsEndWithoutATarget) {
  // Over the panel that refuses, released there.
  List1->WMMouseDown(mbLeft, {ssLeft}, 10, 10);
  Move(List1, List2, 5, 5);
  Move(List1, Panel1, 5, 5);
  Up(List1, Panel1, 5, 5);
  EXPECT_EQ(Take(), "start ListBox1 да\nover 0 ListBox1 5 5\nover 1 ListBox1 -185 145\npanel 0\npanel 1\n"
                    "end ListBox1 nil 0 0 нет\n");
  // Escape while over the list that accepts: it only sees the leave.
  List1->WMMouseDown(mbLeft, {ssLeft}, 10, 10);
  Move(List1, List2, 5, 5);
  List1->SetFocus();
  Headless::PressKey(Form, VK_ESCAPE, {});
  Up(List1, List2, 5, 5);
  EXPECT_EQ(Take(), "start ListBox1 да\nover 0 ListBox1 5 5\nover 1 ListBox1 5 5\nend ListBox1 nil 0 0 нет\n");
  EXPECT_EQ(List2->Items()->Count(), 0);
  // Released where it began: a drag onto nothing that accepts, not a click.
  List1->WMMouseDown(mbLeft, {ssLeft}, 10, 10);
  List1->WMMouseUp(mbLeft, {}, 10, 10);
  EXPECT_EQ(Take(), "start ListBox1 да\nend ListBox1 nil 0 0 нет\n");
}

TEST_F(DragDrop, ADragWaitsForItsThreshold) {
  // BeginDrag(False, 10) from OnMouseDown: a move of 9 pixels is a move, the
  // button coming up a click; 10 pixels start the drag.  ListBox2 has no
  // OnStartDrag or OnEndDrag and accepts itself as a target.
  List2->WMMouseDown(mbLeft, {ssLeft}, 10, 10);
  EXPECT_TRUE(List2->Dragging());
  EXPECT_FALSE(Mouse()->IsDragging());
  List2->WMMouseMove({ssLeft}, 19, 10);
  List2->WMMouseUp(mbLeft, {}, 19, 10);
  EXPECT_FALSE(List2->Dragging());
  EXPECT_EQ(Take(), "click 2\n");
  List2->WMMouseDown(mbLeft, {ssLeft}, 10, 10);
  List2->WMMouseMove({ssLeft}, 10, 20);
  EXPECT_TRUE(Mouse()->IsDragging());
  List2->WMMouseUp(mbLeft, {}, 10, 20);
  EXPECT_EQ(Take(), "over 0 ListBox2 10 20\nover 1 ListBox2 10 20\ndrop ListBox2 10 20 сам\n");
}

TEST_F(DragDrop, ASourceFreedByAHandlerEndsTheDrag) {
  auto ref = List1->Ref();
  List1->WMMouseDown(mbLeft, {ssLeft}, 10, 10);
  Move(List1, List2, 5, 5);
  // The bin frees the source when the drag enters it.
  const TPoint p = At(List1, Panel2, 5, 5);
  List1->WMMouseMove({ssLeft}, p.X, p.Y);
  EXPECT_EQ(*ref, nullptr);
  EXPECT_FALSE(Mouse()->IsDragging());
  Panel2->WMMouseMove({ssLeft}, 6, 6);
  Panel2->WMMouseUp(mbLeft, {}, 6, 6);
  EXPECT_EQ(Take(), "start ListBox1 да\nover 0 ListBox1 5 5\nover 1 ListBox1 5 145\nbin 0\n");
  // The next drag works.
  List2->Items()->Add("x");
  List2->WMMouseDown(mbLeft, {ssLeft}, 10, 10);
  List2->WMMouseMove({ssLeft}, 10, 30);
  List2->WMMouseUp(mbLeft, {}, 10, 30);
  EXPECT_EQ(Take(), "over 0 ListBox2 10 30\nover 1 ListBox2 10 30\ndrop ListBox2 10 30 x,сам\n");
}

}  // namespace
