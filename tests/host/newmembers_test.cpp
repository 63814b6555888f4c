// Members and events the bindings gained, used as scripts use them: the
// image's canvas through TCustomImage, Smallint tab sizes, the query's
// GenerateParamNames, the report value's DSet of the engine's dataset type,
// a list view's OnColumnRClick and an embedded speed button's OnPaint named
// in a stored form, and the help properties read by a script.
#include <gtest/gtest.h>

#include "controls/xDBControls.h"
#include "platform/ui/listview.h"
#include "tests/support/forms.h"
#include "tests/support/machine.h"

namespace {

using namespace test_support;

const char* const kNewFields =
    "    ListView1: TListView;\n    SpeedBtn1: TxSpeedBtn;\n    Button1: TButton;\n"
    "    procedure ListView1ColumnRClick(Sender: TObject; Column: TListColumn; Point: TPoint);\n"
    "    procedure SpeedBtn1Paint(Sender: TObject);";
const char* const kMethods =
    "procedure TForm1.ListView1ColumnRClick(Sender: TObject; Column: TListColumn; Point: TPoint);\n"
    "begin ShowMessage('rclick ' + Column.Caption + ' ' + IntToStr(Point.X) + ' ' + IntToStr(Point.Y)); end;\n"
    "procedure TForm1.SpeedBtn1Paint(Sender: TObject);\n"
    "begin ShowMessage('paint ' + TComponent(Sender).Name); end;";
const char* const kNewText = test_support::FormText("newmembers/form");

TEST(NewMembers, ScriptsReachThemAndStoredFormsFireTheirEvents) {
  TMachine machine(ProjectXml(R"(program p; uses Unit1;
var F: TForm1; I: TImage; C: TCustomImage; T: TTabControl; Q: TIBQuery; R: TfrReport; V: TfrValue;
  D: TfrTDataSet; M: TMemDataset;
procedure Scripted(AView: TfrView);
begin
  AView.Script.Text := 'Who := 1; if Who > 0 then Memo := ''x''';
end;
begin
  F := TForm1.Create(nil);
  ShowMessage(IntToStr(F.Button1.HelpContext) + ' ' + F.Button1.HelpKeyword + ' ' + IntToStr(Ord(F.Button1.HelpType)) +
    ' ' + IntToStr(Ord(htContext)));
  I := TImage.Create(F); I.Parent := F; I.Picture.Bitmap.Width := 4; I.Picture.Bitmap.Height := 3;
  C := I; ShowMessage(IntToStr(C.Picture.Width) + 'x' + IntToStr(C.Picture.Height));
  T := TTabControl.Create(F); T.Parent := F; T.TabHeight := 70000; T.TabWidth := 40000;
  ShowMessage(IntToStr(T.TabHeight) + ' ' + IntToStr(T.TabWidth));
  Q := TIBQuery.Create(nil); Q.GenerateParamNames := True;
  if Q.GenerateParamNames then ShowMessage('generate') else ShowMessage('no');
  Q.Free;
  M := TMemDataset.Create(nil); M.FieldDefs.Add('A', ftInteger); M.CreateTable; M.Open;
  M.Append; M.FieldByName('A').AsInteger := 7; M.Post;
  R := TfrReport.Create(nil);
  V := R.Values.Objects[R.Values.AddValue]; V.DSet := M;
  D := V.DSet; ShowMessage(IntToStr(D.FieldByName('A').AsInteger) + ' ' + D.ClassName);
  R.Free; M.Free;
  F.Show;
end.)",
                              {FormModule(kNewFields, kMethods, kNewText)}));
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(ShownText(machine), "120 старт 0 1\n4x3\n4464 -25536\ngenerate\n7 TMemDataset\n");
  machine.Dialogs.Shown.clear();
  TCustomForm* form = TMachine::Form("Form1");
  ASSERT_NE(form, nullptr);
  Headless::PaintPending();
  auto* list = TMachine::Child<TListView>(form, "ListView1");
  ASSERT_NE(list, nullptr);
  // A right click on the second column's header; a left click there and a
  // right click on the items fire nothing.
  list->WMMouseDown(mbRight, {ssRight}, 150, 5);
  list->WMMouseUp(mbRight, {}, 150, 5);
  list->WMMouseDown(mbLeft, {ssLeft}, 150, 5);
  list->WMMouseUp(mbLeft, {}, 150, 5);
  list->WMMouseDown(mbRight, {ssRight}, 150, 60);
  list->WMMouseUp(mbRight, {}, 150, 60);
  EXPECT_EQ(ShownText(machine), "paint SpeedBtn1\nrclick Город 150 5\n");
}

}  // namespace
