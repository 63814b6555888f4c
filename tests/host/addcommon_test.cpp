// The additional and common controls (without the tree and list views) in
// the machine's own process (headless): every class made from a script and
// from a stored form text with its published properties read back, image
// lists from their stored data, the members scripts reach and the events
// the headless backend's input fires.
#include <gtest/gtest.h>

#include "controls/grids.h"
#include "platform/app/application.h"
#include "platform/rtl/maskutils.h"
#include "platform/ui/addctrls.h"
#include "platform/ui/barstabs.h"
#include "platform/ui/imglist.h"
#include "tests/bindings/support/registered_types.h"
#include "tests/support/forms.h"
#include "tests/support/machine.h"

namespace {

using namespace test_support;

// Each call compiles and runs its program in a fresh machine, so no script state carries over
// between tests. The startup error is checked with EXPECT and not ASSERT, since this function
// returns a value; the text comparison in the caller then still runs. The result holds the
// script's ShowMessage texts in order, each ended by a newline.
std::string RunMain(const std::string& AMain) {
  TMachine machine(ProjectXml(AMain));
  EXPECT_EQ(machine.StartupError, "");
  return ShownText(machine);
}

// --- Every class from a script ------------------------------------------------------------------

const char* const kClasses[] = {
    "TBitBtn",      "TSpeedButton",  "TStaticText",  "TImage",        "TShape",         "TBevel",
    "TLabeledEdit", "TSplitter",     "TTrayIcon",    "TMaskEdit",     "TCheckListBox",  "TScrollBox",
    "TApplicationProperties", "TPairSplitter", "TColorBox", "TColorListBox", "TStringGrid", "TValueListEditor",
    "TImageList",   "TProgressBar",  "TStatusBar",   "TToolBar",      "TToolButton",    "TTabSheet",
    "TPageControl", "TTabControl",   "TPopupNotifier",
};

// One generated program covers the whole class table: each class is made twice, once with the
// English word Create and once with the Russian Создать. The expected text grows in the same loop
// as the script, so a class added to kClasses is tested without touching anything else.
TEST(AddCommonControls, EveryClassIsMadeFromAScriptWithEnglishAndRussianWords) {
  std::string main = "program p; var F: TForm; C: TComponent;\nbegin\n  F := TForm.Create(nil);\n";
  std::string expected;
  for (const char* name : kClasses) {
    // The component count is read while the new instance lives. Because each instance is freed
    // before the next one is made, the form owns exactly one component here, whatever the position
    // in the table.
    main += std::string("  C := ") + name + ".Create(F); ShowMessage(C.ClassName + ' ' + IntToStr(F.ComponentCount));\n";
    main += "  C.Free;\n";
    main += std::string("  C := ") + name + ".Создать(F); ShowMessage(C.ClassName);\n  C.Free;\n";
    // A class adds two lines to the expected text, for instance "TBitBtn 1" from the first
    // creation and "TBitBtn" from the second.
    expected += std::string(name) + " " + (std::string(name) == "TLabeledEdit" ? "1" : "1") + "\n" + name + "\n";
  }
  // A final count of 0 shows that each freed component, those made with the Russian word included,
  // also left its owner's list.
  main += "  ShowMessage(IntToStr(F.ComponentCount));\nend.";
  EXPECT_EQ(RunMain(main), expected + "0\n");
}

// --- Every class from a stored text ---------------------------------------------------------------

// Three images of 2 x 2 pixels: red, green, blue (blue, green, red, alpha
// per pixel).
const char* const kImageData =
    "4C690300000002000000020000000000FFFF0000FFFF0000FFFF0000FFFF00FF00FF00FF00FF00FF00FF00FF00FF"
    "FF0000FFFF0000FFFF0000FFFF0000FF";

// The form holds the images of kImageData in its image list.
std::string AddCommonText() { return test_support::FormText("addcommon/form"); }

// The body of the form class, shared by the two tests that load the stored form. The field names
// are the ones the scripts and the lookups by name use, and each handler declared here needs its
// body in kAddCommonMethods. Refuse is set by neither program, so it keeps its initial False and
// page changes are allowed.
const char* const kAddCommonFields = R"(    ToolBar1: TToolBar; ToolButton1: TToolButton; ToolButton2: TToolButton; StatusBar1: TStatusBar;
    PageControl1: TPageControl; TabSheet1: TTabSheet; TabSheet2: TTabSheet; TabSheet3: TTabSheet;
    BitBtn1: TBitBtn; SpeedButton1: TSpeedButton; MaskEdit1: TMaskEdit; LabeledEdit1: TLabeledEdit;
    CheckListBox1: TCheckListBox; Shape1: TShape; Bevel1: TBevel; StaticText1: TStaticText;
    ColorBox1: TColorBox; ColorListBox1: TColorListBox; Panel1: TPanel; Panel2: TPanel; Splitter1: TSplitter;
    ScrollBox1: TScrollBox; PairSplitter1: TPairSplitter; PairSplitterSide1: TPairSplitterSide;
    PairSplitterSide2: TPairSplitterSide; TabControl1: TTabControl; ProgressBar1: TProgressBar;
    ImageList1: TImageList; TrayIcon1: TTrayIcon; ApplicationProperties1: TApplicationProperties;
    PopupNotifier1: TPopupNotifier;
    procedure ToolButton1Click(Sender: TObject);
    procedure StatusBar1DrawPanel(StatusBar: TStatusBar; Panel: TStatusPanel; const Rect: TRect);
    procedure PageControl1Change(Sender: TObject);
    procedure PageControl1Changing(Sender: TObject; var AllowChange: Boolean);
    procedure CheckListBox1ClickCheck(Sender: TObject);
    procedure CheckListBox1ItemClick(Sender: TObject; Index: Integer);
    procedure Splitter1Moved(Sender: TObject);
  public
    Refuse: Boolean;)";

// Each handler reports through ShowMessage with a prefix of its own, which is how a test in C++
// sees that a script event ran, with which arguments and in what order. Changing a prefix or the
// spacing here breaks the searches in the input test.
const char* const kAddCommonMethods = R"(procedure TForm1.ToolButton1Click(Sender: TObject); begin ShowMessage('tool ' + TToolButton(Sender).Caption); end;
procedure TForm1.StatusBar1DrawPanel(StatusBar: TStatusBar; Panel: TStatusPanel; const Rect: TRect);
begin
  ShowMessage('draw panel ' + IntToStr(Panel.Index) + ' ' + IntToStr(Rect.Left));
end;
procedure TForm1.PageControl1Change(Sender: TObject); begin ShowMessage('change ' + PageControl1.ActivePage.Caption); end;
procedure TForm1.PageControl1Changing(Sender: TObject; var AllowChange: Boolean);
begin
  ShowMessage('changing ' + IntToStr(PageControl1.PageIndex));
  AllowChange := not Refuse;
end;
procedure TForm1.CheckListBox1ClickCheck(Sender: TObject); begin ShowMessage('check ' + IntToStr(CheckListBox1.ItemIndex)); end;
procedure TForm1.CheckListBox1ItemClick(Sender: TObject; Index: Integer); begin ShowMessage('item ' + IntToStr(Index)); end;
procedure TForm1.Splitter1Moved(Sender: TObject); begin ShowMessage('moved ' + IntToStr(Panel2.Width)); end;)";

// Each ShowMessage gives one line of the expected text, with enumerations printed through Ord, so
// reordering an enumeration changes the numbers. At the end image 2 is drawn at (0, 0) and image 0
// at (2, 2) of a 4 x 4 bitmap: pixel (1, 1) must come out blue and pixel (3, 3) red. The line
// after GetBitmap appears when that call returns False, and the expected text includes it. Index 3
// is one past the last image and must raise.
const char* const kAddCommonReadBack = R"(program p; uses Unit1; var F: TForm1; B: TBitmap;
begin
  F := TForm1.Create(nil);
  ShowMessage(F.ToolButton1.Caption + ' ' + IntToStr(F.ToolButton1.ImageIndex) + ' ' + IntToStr(Ord(F.ToolButton2.Style)) + ' ' + F.ToolBar1.Images.Name);
  ShowMessage(IntToStr(F.StatusBar1.Panels.Count) + ' ' + F.StatusBar1.Panels.Items[1].Text + ' ' + IntToStr(Ord(F.StatusBar1.Panels.Items[1].Bevel)) + ' ' + IntToStr(F.StatusBar1.Panels.Items[0].Width) + ' ' + IntToStr(Ord(F.StatusBar1.Panels.Items[2].Style)));
  ShowMessage(IntToStr(F.PageControl1.PageCount) + ' ' + F.PageControl1.ActivePage.Name + ' ' + IntToStr(F.PageControl1.PageIndex) + ' ' + F.PageControl1.Page[2].Caption + ' ' + IntToStr(F.TabSheet3.TabIndex) + ' ' + F.TabSheet1.PageControl.Name);
  ShowMessage(F.BitBtn1.Caption + ' ' + IntToStr(Ord(F.BitBtn1.Kind)) + ' ' + IntToStr(F.BitBtn1.ModalResult));
  if F.SpeedButton1.Down and F.SpeedButton1.Flat then ShowMessage('speed ' + IntToStr(F.SpeedButton1.GroupIndex) + ' ' + IntToStr(F.SpeedButton1.ImageIndex));
  ShowMessage(F.MaskEdit1.EditMask + ' [' + F.MaskEdit1.Text + ']');
  ShowMessage(F.LabeledEdit1.EditLabel.Caption + ' ' + IntToStr(Ord(F.LabeledEdit1.LabelPosition)) + ' ' + IntToStr(F.LabeledEdit1.LabelSpacing) + ' ' + F.LabeledEdit1.Text);
  ShowMessage(F.CheckListBox1.Items.CommaText + ' ' + IntToStr(F.CheckListBox1.ItemHeight));
  ShowMessage(IntToStr(F.Shape1.Brush.Color) + ' ' + IntToStr(F.Shape1.Pen.Width) + ' ' + IntToStr(Ord(F.Shape1.Shape)) + ' ' + IntToStr(Ord(F.Bevel1.Shape)) + ' ' + IntToStr(Ord(F.Bevel1.Style)));
  ShowMessage(F.StaticText1.Caption + ' ' + IntToStr(Ord(F.StaticText1.Alignment)) + ' ' + IntToStr(Ord(F.StaticText1.BorderStyle)));
  ShowMessage(IntToStr(F.ColorBox1.Selected) + ' ' + F.ColorBox1.Items.Strings[F.ColorBox1.ItemIndex] + ' ' + IntToStr(F.ColorBox1.Items.Count) + ' ' + IntToStr(F.ColorListBox1.Selected));
  ShowMessage(IntToStr(F.Splitter1.MinSize) + ' ' + IntToStr(Ord(F.Splitter1.ResizeStyle)) + ' ' + IntToStr(Ord(F.Splitter1.Align)));
  ShowMessage(IntToStr(F.PairSplitter1.Position) + ' ' + IntToStr(F.PairSplitterSide1.Width) + ' ' + IntToStr(F.PairSplitterSide2.Left));
  ShowMessage(IntToStr(F.TabControl1.TabHeight) + ' ' + IntToStr(F.TabControl1.TabWidth) + ' ' + IntToStr(Ord(F.TabControl1.TabPosition)) + ' ' + F.TabControl1.Tabs.CommaText + ' ' + IntToStr(F.TabControl1.TabIndex));
  ShowMessage(IntToStr(F.ProgressBar1.Position) + ' ' + IntToStr(F.ProgressBar1.Max));
  ShowMessage(IntToStr(F.ImageList1.Count) + ' ' + IntToStr(F.ImageList1.Width));
  ShowMessage(F.TrayIcon1.BalloonTitle + ' ' + F.TrayIcon1.BalloonHint + ' ' + IntToStr(Ord(F.TrayIcon1.BalloonFlags)) + ' ' + F.TrayIcon1.Hint);
  ShowMessage(F.ApplicationProperties1.Title + ' ' + IntToStr(F.ApplicationProperties1.HintPause));
  ShowMessage(F.PopupNotifier1.Title + ' ' + F.PopupNotifier1.Text);
  B := TBitmap.Create; B.Width := 4; B.Height := 4;
  F.ImageList1.Draw(B.Canvas, 0, 0, 2);
  F.ImageList1.Draw(B.Canvas, 2, 2, 0);
  ShowMessage(IntToStr(B.Canvas.Pixels[1, 1]) + ' ' + IntToStr(B.Canvas.Pixels[3, 3]));
  if not F.ImageList1.GetBitmap(1, B) then ShowMessage(IntToStr(B.Width) + ' ' + IntToStr(B.Canvas.Pixels[0, 0]));
  try
    F.ImageList1.Draw(B.Canvas, 0, 0, 3);
  except
    on E: Exception do ShowMessage(E.ClassName + ': ' + E.Message);
  end;
  B.Free;
end.)";

// The stored text is loaded by creating the form from a script, and the same script reads the
// properties back. The test therefore covers both the loading of each value and the script's
// access to it.
TEST(AddCommonControls, AStoredTextMakesEveryControlWithItsProperties) {
  TMachine machine(ProjectXml(kAddCommonReadBack, {FormModule(kAddCommonFields, kAddCommonMethods, AddCommonText())}));
  ASSERT_EQ(machine.StartupError, "");
  // Colours print as decimal numbers with blue in the high byte: 16711680 is $FF0000, blue; 65280
  // is $00FF00, green; 255 is red. In "60 60 65" the first side of the pair splitter is as wide as
  // the position, and the second begins 5 pixels further on, after the bar.
  EXPECT_EQ(ShownText(machine),
            "Открыть 1 1 ImageList1\n"
            "3 Вторая 2 100 1\n"
            "3 TabSheet2 1 Три 2 PageControl1\n"
            "Кнопка 1 1\n"
            "speed 1 2\n"
            "00/00/0000;1;_ [  .  .    ]\n"
            "Метка 2 6 текст\n"
            "альфа,бета,гамма 20\n"
            "255 2 5 1 1\n"
            "Статика 1 2\n"
            "16711680 Blue 16 65280\n"
            "40 2 3\n"
            "60 60 65\n"
            "30 70 1 Первая,Вторая 0\n"
            "20 50\n"
            "3 2\n"
            "Заголовок Текст подсказки 2 Лоток\n"
            "Приложение 700\n"
            "Внимание Уведомление\n"
            "16711680 255\n"
            "2 65280\n"
            "EInvalidOperation: Image list index 3 out of bounds (0..2)\n");
  // The stored application properties reached the application.
  EXPECT_EQ(Application->HintPause, 700);
}

}  // namespace

namespace {

// --- Behaviour ----------------------------------------------------------------------------------------

TEST(AddCommonControls, TheStoredControlsAnswerTheUsersInput) {
  // The program shows the form and ends without freeing it, because the test goes on to drive that
  // form from C++ by name.
  TMachine machine(ProjectXml("program p; uses Unit1; var F: TForm1; begin F := TForm1.Create(nil); F.Show; end.",
                              {FormModule(kAddCommonFields, kAddCommonMethods, AddCommonText())}));
  ASSERT_EQ(machine.StartupError, "");
  TCustomForm* form = TMachine::Form("Form1");
  ASSERT_NE(form, nullptr);
  // Messages recorded during startup are dropped, so the text searched at the end comes from the
  // input below.
  machine.Dialogs.Shown.clear();
  auto* pages = TMachine::Child<TPageControl>(form, "PageControl1");
  auto* checks = TMachine::Child<TCheckListBox>(form, "CheckListBox1");
  auto* mask = TMachine::Child<TMaskEdit>(form, "MaskEdit1");
  auto* splitter = TMachine::Child<TSplitter>(form, "Splitter1");
  auto* panel2 = TMachine::Child<TPanel>(form, "Panel2");
  auto* tool = TMachine::Child<TToolButton>(form, "ToolButton1");
  auto* check = TMachine::Child<TToolButton>(form, "ToolButton2");
  auto* status = TMachine::Child<TStatusBar>(form, "StatusBar1");

  // Only the active sheet shows, over the client area below the tabs.
  EXPECT_TRUE(TMachine::Child<TTabSheet>(form, "TabSheet2")->Visible());
  EXPECT_FALSE(TMachine::Child<TTabSheet>(form, "TabSheet1")->Visible());
  // The tab's rectangle is asked from the control and not written as numbers, so the click in its
  // middle does not depend on the font or the tab width.
  const TRect tab0 = pages->TabRect(0);
  EXPECT_EQ(tab0.Top, 0);
  // Greater than Bottom - 1 means at or below Bottom: with a tab ending at 25, a sheet starting at
  // 25 passes and one at 24 fails.
  EXPECT_GT(TMachine::Child<TTabSheet>(form, "TabSheet1")->Top(), tab0.Bottom - 1);
  // A click on the first tab: OnChanging, then OnChange.
  Headless::Click(pages, (tab0.Left + tab0.Right) / 2, (tab0.Top + tab0.Bottom) / 2);
  EXPECT_TRUE(TMachine::Child<TTabSheet>(form, "TabSheet1")->Visible());
  EXPECT_FALSE(TMachine::Child<TTabSheet>(form, "TabSheet2")->Visible());

  // The check list box: a click on a row's box toggles it (AllowGrayed:
  // unchecked, grayed, checked), a click on its text only selects.
  pages->SetActivePage(TMachine::Child<TTabSheet>(form, "TabSheet2"));
  // Rows are 20 pixels high, so y = 30 is the middle of row 1, and x = 6 lies on its box. Two
  // clicks are needed to get from unchecked over grayed to checked.
  Headless::Click(checks, 6, 20 + 10);
  Headless::Click(checks, 6, 20 + 10);
  // Here x = 60 is past the box and y = 10 is in row 0, so the selection moves to row 0 while its
  // state stays unchecked.
  Headless::Click(checks, 60, 10);
  EXPECT_EQ(checks->State(1), cbChecked);
  EXPECT_EQ(checks->State(0), cbUnchecked);
  EXPECT_EQ(checks->ItemIndex(), 0);

  // The masked edit takes digits at the places of the mask and refuses
  // letters; Backspace blanks a place.
  mask->SetFocus();
  // An empty value laid out by the mask gives the separators with a blank at each place. Typing
  // then starts from a known text, with the caret set to the first place.
  mask->SetText(FormatMaskText(mask->EditMask(), ""));
  mask->SetSelStart(0);
  // The refused x must not use up a place: 1 and 2 land side by side in the first group.
  Headless::TypeText(form, "1x2");
  EXPECT_EQ(mask->Text(), "12.__.____");
  // The caret steps over the separators by itself, so the four digits fill the second group and
  // the first half of the third without a dot being typed.
  Headless::TypeText(form, "0519");
  EXPECT_EQ(mask->Text(), "12.05.19__");
  // Two places of the last group are still blank, and a 0 in the mask demands a digit, so the
  // value is incomplete.
  EXPECT_FALSE(mask->Validate());
  // The two nines fill the last places. The Cyrillic letter that follows is refused, and the 7
  // finds no place left, so the text must not grow or change.
  Headless::TypeText(form, "99а7");
  EXPECT_EQ(mask->Text(), "12.05.1999");
  EXPECT_TRUE(mask->Validate());
  // The text keeps its ten characters: the last digit turns into the blank character instead of
  // being removed, which would shift the layout of the mask.
  Headless::PressKey(form, VK_BACK);
  EXPECT_EQ(mask->Text(), "12.05.199_");

  // The splitter dragged 30 pixels to the right widens the panel before it.
  const Integer before = panel2->Width();
  // The mouse methods are called directly with the control's own coordinates. The press at x = 2
  // and the move to x = 32 make the drag of 30 pixels.
  splitter->WMMouseDown(mbLeft, {ssLeft}, 2, 50);
  splitter->WMMouseMove({ssLeft}, 32, 50);
  // The release is given at 32 - 30 = 2, the x of the press, so it adds nothing to the 30 pixels
  // already dragged.
  splitter->WMMouseUp(mbLeft, {}, 32 - 30, 50);
  EXPECT_EQ(panel2->Width(), before + 30);
  // The splitter must stay against the right edge of the panel it resizes, with no gap or overlap.
  EXPECT_EQ(splitter->Left(), panel2->Left() + panel2->Width());
  // Never below MinSize for the panel.
  splitter->MoveSplitter(-500);
  // A move by -500 asks for far less than the stored MinSize of 40. The panel snaps shut to 0 here
  // and does not stop at 40.
  EXPECT_EQ(panel2->Width(), 0);  // AutoSnap closes it

  // Tool buttons: a click runs OnClick; a check button stays down.
  Headless::Click(tool);
  Headless::Click(check);
  EXPECT_TRUE(check->Down());
  // The first button starts one pixel in from the bar's edge, and the next one follows directly
  // after its width.
  EXPECT_EQ(tool->Left(), 1);
  EXPECT_EQ(check->Left(), tool->Left() + tool->Width());

  // The status bar's panels lie side by side; the last reaches the end.
  EXPECT_EQ(status->PanelRect(1).Left, 100);
  EXPECT_EQ(status->PanelRect(2).Right, status->ClientWidth());
  // The first panel is 100 wide, so x = 150 falls in the panel with index 1.
  EXPECT_EQ(status->GetPanelIndexAt(150, 5), 1);
  // The colour read next is not used: asking for a pixel makes the headless form paint, and
  // painting is what fires OnDrawPanel. The text must be collected after this.
  status->Invalidate();
  Headless::Pixel(form, 0, 0);

  std::string shown = ShownText(machine);
  // OnChanging still sees the old page, index 1, while OnChange already sees the new one, so the
  // two lines prove both the order and the moment of the switch.
  EXPECT_NE(shown.find("changing 1\nchange Один\n"), std::string::npos) << shown;
  // Each click on the box fires the item click first and the check second, both for row 1. The
  // later click on the text of row 0 is not part of this sequence.
  EXPECT_NE(shown.find("item 1\ncheck 1\nitem 1\ncheck 1\n"), std::string::npos) << shown;
  // The handler prints the panel's width, so the event must come after the resize and not before
  // it.
  EXPECT_NE(shown.find("moved " + std::to_string(before + 30) + "\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("tool Открыть\n"), std::string::npos) << shown;
  // The panel with index 2 is the one whose stored style has ordinal 1, and it is the one handed
  // to the script for drawing.
  EXPECT_NE(shown.find("draw panel 2 221\n"), std::string::npos) << shown;
}

// Besides plain values this covers the edges scripts run into: the third sheet reports tab index
// -1 once its tab is hidden, page 5 of three and item 3 of three raise EListError, and so does
// panel 2 of two. The script catches each exception and goes on, so one program can check them
// all.
TEST(AddCommonControls, TheMembersScriptsReach) {
  // The tab height is a signed 16-bit value and wraps without an error: 70000 - 65536 gives 4464,
  // and 40000 - 65536 gives -25536. A width of -1 is kept as it is. Item 1 of the check list is
  // set and then toggled, ending at 0, while item 0 is toggled once from unchecked and ends at 1.
  // Show and Hide of the tray icon both return True, and Visible follows them.
  EXPECT_EQ(RunMain(R"(program p;
var F: TForm; T: TTabControl; P: TPageControl; S: TTabSheet; C: TCheckListBox; Tr: TTrayIcon;
  N: TPopupNotifier; IL: TImageList; B: TBitmap; St: TStatusBar; I: Integer;
begin
  F := TForm.Create(nil);
  T := TTabControl.Create(F); T.Parent := F;
  T.TabHeight := 70000; ShowMessage(IntToStr(T.TabHeight));
  T.TabHeight := 40000; ShowMessage(IntToStr(T.TabHeight));
  T.TabWidth := -1; ShowMessage(IntToStr(T.TabWidth));
  T.TabPosition := tpBottom; ShowMessage(IntToStr(Ord(T.TabPosition)) + ' ' + IntToStr(T.PageCount));
  P := TPageControl.Create(F); P.Parent := F;
  for I := 1 to 3 do begin
    S := TTabSheet.Create(F); S.Caption := 'Лист ' + IntToStr(I); S.PageControl := P;
  end;
  ShowMessage(IntToStr(P.PageCount) + ' ' + IntToStr(P.PageIndex) + ' ' + P.Page[1].Caption + ' ' + IntToStr(S.TabIndex));
  P.PageIndex := 2; ShowMessage(P.ActivePage.Caption);
  S.TabVisible := False; ShowMessage(IntToStr(S.TabIndex));
  try ShowMessage(P.Page[5].Caption); except on E: Exception do ShowMessage(E.ClassName + ': ' + E.Message); end;
  C := TCheckListBox.Create(F); C.Parent := F;
  C.Items.CommaText := 'a,b,c';
  C.Checked[1] := True; C.Toggle(0); C.Toggle(1);
  ShowMessage(IntToStr(Ord(C.Checked[0])) + ' ' + IntToStr(Ord(C.Checked[1])));
  C.CheckAll(cbChecked); ShowMessage(IntToStr(Ord(C.Checked[2])));
  C.CheckAll(cbUnchecked, False, True); ShowMessage(IntToStr(Ord(C.Checked[0])));
  try C.Checked[3] := True; except on E: Exception do ShowMessage(E.ClassName); end;
  Tr := TTrayIcon.Create(F);
  Tr.BalloonTitle := 'Т'; Tr.BalloonHint := 'Привет';
  I := Ord(Tr.Show); ShowMessage(IntToStr(I) + ' ' + IntToStr(Ord(Tr.Visible)));
  Tr.ShowBalloonHint;
  Tr.AnimateInterval := 250; Tr.Animate := True;
  ShowMessage(IntToStr(Tr.AnimateInterval) + ' ' + IntToStr(Ord(Tr.Animate)) + ' ' + IntToStr(Ord(Tr.ShowIcon)));
  I := Ord(Tr.Hide); ShowMessage(IntToStr(I) + ' ' + IntToStr(Ord(Tr.Visible)));
  N := TPopupNotifier.Create(F); N.Title := 'Заголовок'; N.Text := 'Текст';
  N.ShowAtPos(100, 120); ShowMessage(IntToStr(Ord(N.Visible)));
  N.Hide; ShowMessage(IntToStr(Ord(N.Visible)));
  IL := TImageList.Create(F); IL.Width := 2; IL.Height := 2;
  B := TBitmap.Create; B.Width := 6; B.Height := 2;
  B.Canvas.Brush.Color := clRed; B.Canvas.FillRect(0, 0, 2, 2);
  B.Canvas.Brush.Color := clLime; B.Canvas.FillRect(2, 0, 4, 2);
  B.Canvas.Brush.Color := clBlue; B.Canvas.FillRect(4, 0, 6, 2);
  ShowMessage(IntToStr(IL.Count));
  B.Free;
  St := TStatusBar.Create(F); St.Parent := F;
  TStatusPanel(St.Panels.Add).Text := 'x'; TStatusPanel(St.Panels.Add).Text := 'y';
  ShowMessage(IntToStr(St.Panels.Count) + ' ' + St.Panels.Items[1].Text);
  try ShowMessage(St.Panels.Items[2].Text); except on E: Exception do ShowMessage(E.ClassName); end;
  F.Free;
end.)"),
            "4464\n-25536\n-1\n1 0\n3 0 Лист 2 2\nЛист 3\n-1\nEListError: List index (5) out of bounds\n"
            "1 0\n1\n0\nEListError\n1 1\n250 1 1\n1 0\n1\n0\n0\n"
            "2 y\nEListError\n");
}

// The value list editor's members: rows inserted and appended, an empty
// row, Clear, Modified and FixedRows.
TEST(AddCommonControls, TheValueListEditorsMembers) {
  // Row numbers count the title row, so the first pair is row 1. The third insert does not append:
  // it lands in row 1 and pushes "Имя" from row 2 to row 3, where FindRow finds it. A row with a
  // key but no value is not empty; the one added as "=" is. With FixedRows at 0 the numbering
  // starts with the data, so Keys[0] is "Код". After Clear no strings are left, yet the row count
  // is 2.
  EXPECT_EQ(RunMain(R"(program p;
var F: TForm; V: TValueListEditor; R: Integer;
begin
  F := TForm.Create(nil);
  V := TValueListEditor.Create(F); V.Parent := F;
  R := V.InsertRow('Город', 'Тула', True); ShowMessage(IntToStr(R) + ' ' + V.Values['Город']);
  R := V.InsertRow('Имя', 'Анна', True); ShowMessage(IntToStr(R) + ' ' + V.Keys[R]);
  R := V.InsertRow('Код', '', False); ShowMessage(IntToStr(R) + ' ' + V.Keys[1] + ' ' + IntToStr(V.Strings.Count));
  ShowMessage(IntToStr(Ord(V.IsEmptyRow(R))));
  if V.FindRow('Имя', R) then ShowMessage(IntToStr(R));
  V.Strings.Add('=');
  ShowMessage(IntToStr(Ord(V.IsEmptyRow(V.RowCount - 1))));
  V.Modified := False; ShowMessage(IntToStr(Ord(V.Modified)));
  V.Modified := True; ShowMessage(IntToStr(Ord(V.Modified)));
  ShowMessage(IntToStr(V.FixedRows));
  V.FixedRows := 0; ShowMessage(IntToStr(V.FixedRows) + ' ' + V.Keys[0]);
  V.FixedRows := 1;
  V.Clear; ShowMessage(IntToStr(V.Strings.Count) + ' ' + IntToStr(V.RowCount));
  F.Free;
end.)"),
            "1 Тула\n2 Имя\n1 Код 3\n0\n3\n1\n0\n1\n1\n0 Код\n0 2\n");
}

// The string grid's CSV methods from a script: a file and a stream with a
// header line and Cyrillic cells, another delimiter, the empty delimiter.
TEST(AddCommonControls, TheStringGridsCsvMethods) {
  // The directory is made before the script text, which needs its path, and lives to the end of
  // the test, where the written file is read again.
  test_support::TTempDir dir;
  // One cell holds a comma, the delimiter of the file, so it comes back as one cell only if the
  // writer and the reader agree on quoting. In the stream the delimiter is a semicolon and the
  // same cell is written bare. The position is set back to 0 before loading, as writing leaves it
  // at the end.
  std::string main = R"(program p;
var F: TForm; G, H: TStringGrid; S: TStringStream;
begin
  F := TForm.Create(nil);
  G := TStringGrid.Create(F); G.Parent := F;
  G.ColCount := 2; G.RowCount := 3; G.FixedCols := 0;
  G.Cells[0, 0] := 'Имя'; G.Cells[1, 0] := 'Город';
  G.Cells[0, 1] := 'Анна'; G.Cells[1, 1] := 'Тула, центр';
  G.Cells[0, 2] := 'Борис'; G.Cells[1, 2] := 'Омск';
  G.SaveToCSVFile('$DIR/g.csv');
  H := TStringGrid.Create(F); H.Parent := F;
  H.LoadFromCSVFile('$DIR/g.csv');
  ShowMessage(IntToStr(H.RowCount) + ' ' + H.Cells[0, 0] + ' ' + H.Cells[1, 1] + ' ' + H.Cells[0, 2]);
  S := TStringStream.Create('');
  G.SaveToCSVStream(S, ';', False);
  ShowMessage(S.DataString);
  S.Position := 0;
  H.LoadFromCSVStream(S, ';', False);
  ShowMessage(IntToStr(H.RowCount) + ' ' + H.Cells[1, 1]);
  S.Free;
  F.Free;
end.)";
  const std::size_t at = main.find("$DIR");
  // Each pass searches from the start again and replaces one marker. The script holds two, one for
  // saving and one for loading, and the loop ends when none is found.
  for (std::size_t p = at; p != std::string::npos; p = main.find("$DIR"))
    main.replace(p, 4, dir.Path());
  const std::string shown = RunMain(main.c_str());
  // The second grid was never given a size, so the 3 shows that loading set its row count from the
  // file.
  EXPECT_EQ(shown.substr(0, shown.find('\n')), "3 Имя Тула, центр Борис") << shown;
  // Without the header the rows from FixedRows on are written and read.
  EXPECT_NE(shown.find("\nАнна;Тула, центр\nБорис;Омск\n"), std::string::npos) << shown;
  // Starting at size - 2 skips the newline that ends the text, so the search finds the one before
  // the last line. For "ab\n3 x\n" of 7 characters it starts at 5, finds position 2 and leaves "3
  // x\n".
  EXPECT_EQ(shown.substr(shown.rfind('\n', shown.size() - 2) + 1), "3 Тула, центр\n") << shown;
  // Seven bytes are three Cyrillic letters of two bytes each in UTF-8 plus the comma. This also
  // shows that the file starts directly with the first cell, without a byte order mark.
  EXPECT_EQ(test_support::ReadFileBytes(dir.File("g.csv")).substr(0, 7), "Имя,");
}

}  // namespace

namespace {

// --- The grid events' adapters ------------------------------------------------------------------------

TEST(AddCommonControls, ScriptHandlersOfTheStringGridsEventsGetTheirArguments) {
  // The handlers are plain procedures assigned with @, each with its own signature, so the test
  // covers passing cell numbers, a rectangle, a set and var parameters in both directions.
  // DrawCell leaves early outside column 1 to keep the recorded text short. SelectCell refuses
  // column 2, and Compare returns B minus A, which puts large numbers first.
  TMachine machine(ProjectXml(R"(program p; var F: TForm; G: TStringGrid; Prepared: Integer;
procedure DrawCell(Sender: TObject; aCol, aRow: Integer; aRect: TRect; aState: TGridDrawState);
var S: string;
begin
  if aCol <> 1 then Exit;
  S := 'draw ' + IntToStr(aCol) + ',' + IntToStr(aRow) + ' ' + IntToStr(aRect.Right - aRect.Left);
  if gdFixed in aState then S := S + ' fixed';
  if gdSelected in aState then S := S + ' selected';
  ShowMessage(S);
end;
procedure Prepare(Sender: TObject; aCol, aRow: Integer; aState: TGridDrawState);
begin
  if (aCol = 0) and (aRow = 0) and (gdFixed in aState) then Prepared := Prepared + 1;
end;
procedure SelectCell(Sender: TObject; aCol, aRow: Integer; var CanSelect: Boolean);
begin
  CanSelect := aCol <> 2;
  ShowMessage('select cell ' + IntToStr(aCol) + ',' + IntToStr(aRow));
end;
procedure Selection(Sender: TObject; aCol, aRow: Integer);
begin
  ShowMessage('selection ' + IntToStr(aCol) + ',' + IntToStr(aRow));
end;
procedure Validate(Sender: TObject; aCol, aRow: Integer; const OldValue: string; var NewValue: string);
begin
  ShowMessage('validate ' + OldValue + ' ' + NewValue);
  NewValue := UpperCase(NewValue);
end;
procedure CellHint(Sender: TObject; ACol, ARow: Integer; var HintText: string);
begin
  HintText := 'подсказка ' + IntToStr(ACol) + ',' + IntToStr(ARow);
end;
procedure Compare(Sender: TObject; ACol, ARow, BCol, BRow: Integer; var Result: Integer);
begin
  // Numbers, largest first; the grid's own answer comes in.
  if (ARow = 1) and (BRow = 2) and (Result > 0) then ShowMessage('compare by text: 5 after 40');
  Result := StrToInt(G.Cells[BCol, BRow]) - StrToInt(G.Cells[ACol, ARow]);
end;
begin
  F := TForm.Create(nil); F.Name := 'GridForm'; F.Width := 300; F.Height := 200;
  G := TStringGrid.Create(F); G.Name := 'Grid'; G.Parent := F; G.SetBounds(0, 0, 290, 150);
  G.ColCount := 3; G.RowCount := 4; G.DefaultColWidth := 70;
  G.Cells[1, 1] := '5'; G.Cells[1, 2] := '40'; G.Cells[1, 3] := '300';
  G.Options := G.Options + [goEditing, goCellHints];
  G.OnDrawCell := @DrawCell; G.OnPrepareCanvas := @Prepare; G.OnSelectCell := @SelectCell;
  G.OnSelection := @Selection; G.OnValidateEntry := @Validate; G.OnGetCellHint := @CellHint;
  G.OnCompareCells := @Compare;
  F.Show;
end.)"));
  ASSERT_EQ(machine.StartupError, "");
  TCustomForm* form = TMachine::Form("GridForm");
  ASSERT_NE(form, nullptr);
  auto* grid = TMachine::Child<TStringGrid>(form, "Grid");
  ASSERT_NE(grid, nullptr);
  machine.Dialogs.Shown.clear();
  // Reading a pixel makes the form paint, which runs the draw handler for the cells; the messages
  // were cleared just before, so the text holds this painting.
  Headless::Pixel(form, 0, 0);
  std::string shown = ShownText(machine);
  // The fixed title cell and the current cell, each with its rectangle
  // and its state.
  EXPECT_NE(shown.find("draw 1,0 70 fixed\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("draw 1,1 70 selected\n"), std::string::npos) << shown;
  // The script's filter on column 1 works only if the column arrives as the first number; swapped
  // arguments would let column 0 through.
  EXPECT_EQ(shown.find("draw 0,"), std::string::npos) << shown;
  // A refused cell stays unselected; a taken one fires OnSelection.
  machine.Dialogs.Shown.clear();
  // The grid asks OnSelectCell about cell 2,1 first. The script's False comes back through the var
  // parameter, and the current column stays 1.
  grid->SetCol(2);
  EXPECT_EQ(grid->Col(), 1);
  grid->SetRow(2);
  EXPECT_EQ(grid->Row(), 2);
  // The refused move leaves its question but no "selection" line. The accepted one asks first and
  // reports afterwards.
  EXPECT_EQ(ShownText(machine), "select cell 2,1\nselect cell 1,2\nselection 1,2\n");
  // The entry is checked and changed by the script.
  machine.Dialogs.Shown.clear();
  grid->SetEditorMode(true);
  // The grid hands out its editor as a general control; the cast checks that it is an edit, whose
  // text can be set as if typed.
  auto* editor = dynamic_cast<TCustomEdit*>(grid->Editor());
  ASSERT_NE(editor, nullptr);
  editor->SetText("сорок");
  // Taking the value from the editor runs OnValidateEntry with the old text 40 and the new one.
  // What the handler leaves in NewValue, here the text in capitals, is what gets stored in the
  // cell.
  grid->EditorGetValue(true);
  EXPECT_EQ(grid->Cells(1, 2), "СОРОК");
  EXPECT_EQ(ShownText(machine), "validate 40 сорок\n");
  grid->SetEditorMode(false);
  // The number has to be back before the sort, because the comparison handler calls StrToInt on
  // the cells and would raise on a word.
  grid->SetCells(1, 2, "40");
  // The hint of the cell under the mouse.
  const TRect cell = grid->CellRect(1, 3);
  // A point two pixels inside the cell is passed straight to the grid, so neither mouse movement
  // nor a hint delay is involved.
  grid->ShowCellHint({cell.Left + 2, cell.Top + 2});
  EXPECT_EQ(grid->Hint(), "подсказка 1,3");
  // Sorting the rows by column 1 goes by the script's comparison.
  machine.Dialogs.Shown.clear();
  // For 5 against 40 the script returns 40 - 5 = 35, a positive answer, so 5 goes after 40. The
  // rows 5, 40, 300 thus end up as 300, 40, 5.
  grid->SortColRow(true, 1);
  EXPECT_EQ(grid->Cells(1, 1) + " " + grid->Cells(1, 2) + " " + grid->Cells(1, 3), "300 40 5");
  // The grid's own answer arrives in Result before the script replaces it. As text "5" sorts after
  // "40", because the character 5 is greater than 4, and this line proves that the value came in.
  EXPECT_NE(ShownText(machine).find("compare by text: 5 after 40\n"), std::string::npos) << ShownText(machine);
}

}  // namespace

namespace {

// --- The tray icon's animation -------------------------------------------------------------------------

TEST(AddCommonControls, TheTrayIconTakesItsIconsInTurnWhileAnimated) {
  // The form text is put together here so that it can reuse kImageData: three frames of 2 x 2
  // pixels are enough to see the animation wrap round.
  const std::string text = std::string("object TrayForm: TTrayForm\n  object Frames: TImageList\n    Width = 2\n"
                                       "    Height = 2\n    Bitmap = {\n      ") +
                           kImageData + "\n    }\n  end\n  object Tray: TTrayIcon\n  end\nend\n";
  TMachine machine(ProjectXml(R"(program p; uses Unit1; var F: TTrayForm;
begin
  F := TTrayForm.Create(nil);
  F.Tray.Icons := F.Frames; F.Tray.AnimateInterval := 250; F.Tray.Animate := True;
  ShowMessage(F.Tray.Icons.Name + ' ' + IntToStr(F.Tray.AnimateInterval));
  F.Tray.Show;
end.)",
                              {FormModule("    Frames: TImageList;\n    Tray: TTrayIcon;", "", text, "Unit1", "TTrayForm")}));
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(ShownText(machine), "Frames 250\n");
  TCustomForm* form = TMachine::Form("TrayForm");
  ASSERT_NE(form, nullptr);
  auto* tray = TMachine::Child<TTrayIcon>(form, "Tray");
  auto* frames = TMachine::Child<TImageList>(form, "Frames");
  // Shown and animated: the first image, then each in turn every 250 ms.
  EXPECT_EQ(tray->AnimateFrame(), 0);
  EXPECT_EQ(tray->ShownImage(), frames->Image(0));
  std::vector<Integer> seen;
  for (int i = 0; i < 4; ++i) {
    // The test moves the clock itself, so each step is exactly one interval and the result does
    // not depend on real time. After frame 2 the count returns to 0, which gives 1, 2, 0, 1.
    TVirtualClock::Advance(250);
    seen.push_back(tray->AnimateFrame());
  }
  EXPECT_EQ(seen, (std::vector<Integer>{1, 2, 0, 1}));
  // Stopped, the icon shows Icon again; so it does when the list goes.
  tray->SetAnimate(false);
  // A frame of -1 means that no animation is running.
  EXPECT_EQ(tray->AnimateFrame(), -1);
  EXPECT_EQ(tray->ShownImage(), tray->Icon());
  tray->SetAnimate(true);
  // Starting again begins with frame 0 and does not resume at frame 1, where it was stopped.
  EXPECT_EQ(tray->AnimateFrame(), 0);
  // The list is freed while the tray icon still animates from it. The icon has to drop its
  // reference at that moment, or it would go on with images that no longer exist.
  frames->Free();
  EXPECT_EQ(tray->Icons(), nullptr);
  EXPECT_EQ(tray->AnimateFrame(), -1);
  // Four intervals pass without a list. No tick may bring a frame back, so the icon still shows
  // its own picture.
  TVirtualClock::Advance(1000);
  EXPECT_EQ(tray->ShownImage(), tray->Icon());
}

}  // namespace
