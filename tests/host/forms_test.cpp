// Forms, frames and data modules read from their stored text, in the
// machine's own process (headless, on the virtual clock): the forms example
// driven like a user, the stored-text rules, frames, data modules, the
// splash window and the main form's end.
#include <gtest/gtest.h>

#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "tests/support/forms.h"
#include "tests/support/machine.h"
#include "tests/support/paths.h"

namespace {

using namespace test_support;

const std::string kExample = std::string(TestDir()) + "/../examples/forms/forms.xml";

TEST(FormsExample, TheUserTypesClicksAndCloses) {
  TMachine machine(ReadFileBytes(kExample));
  ASSERT_EQ(machine.StartupError, "");
  auto* form = dynamic_cast<TCustomForm*>(machine.App()->MainForm());
  ASSERT_NE(form, nullptr);
  // The loop shows the main form.
  EXPECT_FALSE(form->Visible());
  machine.App()->ProcessMessages();
  form->Show();
  TVirtualClock::RunUntilIdle();
  EXPECT_TRUE(Headless::Shown(form));
  EXPECT_EQ(Headless::Pixel(form, 5, 150), TColor(0xB06020));
  auto* edit = TMachine::Child<TEdit>(form, "Edit1");
  auto* label = TMachine::Child<TLabel>(form, "Label1");
  // The edit has the focus; what the user types goes into it.
  EXPECT_EQ(Screen()->ActiveControl(), edit);
  Headless::TypeText(form, "Привет");
  EXPECT_EQ(edit->Text(), "Привет");
  const TColor before = Headless::Pixel(form, 30, 24);
  Headless::Click(TMachine::Child<TButton>(form, "Button1"));
  EXPECT_EQ(label->Caption(), "Привет");
  EXPECT_EQ(form->Caption(), "Привет");
  EXPECT_NE(Headless::Pixel(form, 30, 24), before);
  Headless::Click(TMachine::Child<TButton>(form, "Button2"));
  EXPECT_TRUE(machine.App()->Terminated());
}

TEST(FormsExample, MainFormOnDestroyRunsOnceAtShutdown) {
  TMachine machine(ProjectXml(
      "program p; uses Unit1; var F: TForm1; begin F := TForm1.Create(nil); end.",
      {FormModule("    procedure FormDestroy(Sender: TObject);",
                  "procedure TForm1.FormDestroy(Sender: TObject); begin ShowMessage('destroy ' + Name); end;",
                  "object Form1: TForm1\n  OnDestroy = FormDestroy\nend")}));
  ASSERT_EQ(machine.StartupError, "");
  machine.Shutdown();
  EXPECT_EQ(machine.Dialogs.Shown, std::vector<AnsiString>{"destroy Form1"});
  machine.App()->DestroyComponents();
  EXPECT_EQ(machine.Dialogs.Shown, std::vector<AnsiString>{"destroy Form1"});
}

}  // namespace

namespace {

// --- Stored texts ---------------------------------------------------------------------------

const char* const kButtonsText = test_support::FormText("forms/buttons");

const char* const kButtonsFields = R"(    Button1: TButton;
    Button2: TButton;
    constructor Create(AOwner: TComponent);
    procedure FormCreate(Sender: TObject);
    procedure ButtonClick(Sender: TObject);)";

const char* const kButtonsMethods = R"(constructor TForm1.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  ShowMessage('constructor');
end;
procedure TForm1.FormCreate(Sender: TObject);
begin
  ShowMessage('create ' + Caption + ' ' + Button1.Caption);
end;
procedure TForm1.ButtonClick(Sender: TObject);
begin
  ShowMessage(TButton(Sender).Caption + ' on ' + Name);
end;)";

TEST(StoredText, BindsMethodsAndRunsFormCreateAfterTheConstructor) {
  TMachine machine(ProjectXml("program p; uses Unit1; var F: TForm1; begin F := TForm1.Create(nil); end.",
                              {FormModule(kButtonsFields, kButtonsMethods, kButtonsText)}));
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(machine.Dialogs.Shown, (std::vector<AnsiString>{"constructor", "create Main One"}));
  TCustomForm* form = TMachine::Form("Form1");
  auto* one = TMachine::Child<TButton>(form, "Button1");
  auto* two = TMachine::Child<TButton>(form, "Button2");
  // Two buttons naming one method share one procedure object; a method the
  // class does not have leaves the event unassigned.
  EXPECT_EQ(TMethod(one->OnClick), TMethod(two->OnClick));
  EXPECT_FALSE(two->OnEnter);
  machine.Dialogs.Shown.clear();
  Headless::Click(two);
  EXPECT_EQ(machine.Dialogs.Shown, std::vector<AnsiString>{"Two on Form1"});
}

TEST(StoredText, AFormShowHandlerIsBoundOnlyAfterTheRead) {
  TMachine machine(ProjectXml(
      "program p; uses Unit1; var F: TForm1; begin F := TForm1.Create(nil); ShowMessage('made'); F.Hide; F.Show; "
      "end.",
      {FormModule("    procedure FormShow(Sender: TObject);",
                  "procedure TForm1.FormShow(Sender: TObject); begin ShowMessage('show'); end;",
                  "object Form1: TForm1\n  Visible = True\n  OnShow = FormShow\nend")}));
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(machine.Dialogs.Shown, (std::vector<AnsiString>{"made", "show"}));
}

TEST(StoredText, AWrongParameterCountIsReportedAndBoundAnyway) {
  TMachine machine(
      ProjectXml("program p; uses Unit1; var F: TForm1; begin F := TForm1.Create(nil); end.",
                 {FormModule("    procedure Button1Click;", "procedure TForm1.Button1Click; begin end;",
                             "object Form1: TForm1\n  object Button1: TButton\n    OnClick = Button1Click\n  end\nend")}),
      {TDialogAnswer::Press(IDOK)});
  ASSERT_EQ(machine.StartupError, "");
  ASSERT_EQ(machine.Dialogs.Shown.size(), 1u);
  EXPECT_EQ(machine.Dialogs.Shown[0],
            "MessageBox " + machine.App()->Title() + ": Unit1.button1click неверное количество параметров при вызове");
  EXPECT_TRUE(TMachine::Child<TButton>(TMachine::Form("Form1"), "Button1")->OnClick);
}

TEST(StoredText, TheFirstModuleFormIsTheMainFormWhateverItsOwner) {
  TMachine machine(ProjectXml(
      "program p; uses Unit1, Unit2; var O: TComponent; A: TForm1; B: TForm2; C: TForm; "
      "begin O := TComponent.Create(nil); A := TForm1.Create(O); B := TForm2.Create(A); C := TForm.Create(nil); "
      "ShowMessage(Application.MainForm.Name + ' ' + A.Owner.ClassName + ' ' + B.Owner.Name + ' ' + "
      "IntToStr(C.ComponentCount)); O.Free; end.",
      {FormModule("", "", "object Form1: TForm1\nend"),
       FormModule("    Edit1: TEdit;", "", "object Form2: TForm2\n  object Edit1: TEdit\n  end\nend", "Unit2",
                  "TForm2")}));
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(machine.Dialogs.Shown, std::vector<AnsiString>{"Form1 TApplication Form1 0"});
}

TEST(StoredText, AModuleClaimedByUnitNameWithoutTextFailsToParse) {
  TMachine machine(ProjectXml("program p; uses Unit1; var F: TForm1; begin F := TForm1.Create(nil); end.",
                              {{"Unit1", "unit Unit1; interface type TForm1 = class(TForm) end; implementation end.",
                                "", ""}}));
  EXPECT_EQ(machine.StartupError, "Wrong token symbol: object expected but EOF found on line 1");
}

// --- Frames ---------------------------------------------------------------------------------

const char* const kFrameUnit = R"(unit Unit2;
interface
type
  TFrame2 = class(TFrame)
    Button1: TButton;
    procedure Button1Click(Sender: TObject);
  end;
implementation
procedure TFrame2.Button1Click(Sender: TObject);
begin
  ShowMessage('click in ' + Name);
end;
end.)";

const char* const kFrameText = test_support::FormText("forms/frame");

const char* const kFramedForm = test_support::FormText("forms/framed");

TEST(Frames, AFrameOnAFormShowsItsModuleAtTheFormsPlace) {
  TMachine machine(ProjectXml("program p; uses Unit1, Unit2; var F: TForm1; begin F := TForm1.Create(nil); end.",
                              {FormModule("", "", kFramedForm), {"Unit2", kFrameUnit, "TFrame2", kFrameText}}));
  ASSERT_EQ(machine.StartupError, "");
  TCustomForm* form = TMachine::Form("Form1");
  auto* a = TMachine::Child<TMoFrame>(form, "FrameA");
  auto* b = TMachine::Child<TMoFrame>(form, "FrameB");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->BoundsRect(), (TRect{10, 20, 210, 100}));
  EXPECT_EQ(b->Align(), alBottom);
  EXPECT_EQ(b->BoundsRect(), (TRect{0, 240, 400, 300}));
  auto* buttonA = TMachine::Child<TButton>(a, "Button1");
  auto* buttonB = TMachine::Child<TButton>(b, "Button1");
  ASSERT_TRUE(buttonA && buttonB);
  // Each frame binding has its own procedure object, with the frame as
  // Self.
  EXPECT_NE(TMethod(buttonA->OnClick).Data, TMethod(buttonB->OnClick).Data);
  Headless::Click(buttonB);
  EXPECT_EQ(machine.Dialogs.Shown, std::vector<AnsiString>{"click in FrameB"});
  // A frame inside a frame module's text is made, not filled.
  auto* inner = TMachine::Child<TMoFrame>(a, "Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->ComponentCount(), 0);
}

TEST(Frames, AScriptFrameIsATMoFrameFilledFromItsModule) {
  TMachine machine(ProjectXml(
      "program p; uses Unit2; var F: TFrame2; begin F := TFrame2.Create(nil); "
      "ShowMessage(F.ClassName + ' ' + F.Name + ' ' + F.Button1.Name); F.Free; end.",
      {{"Unit2", kFrameUnit, "TFrame2", kFrameText}}));
  ASSERT_EQ(machine.StartupError, "");
  // The frame answers its script class's name, as any script object does.
  EXPECT_EQ(machine.Dialogs.Shown, std::vector<AnsiString>{"TFrame2 Frame2 Button1"});
}

// --- Data modules ---------------------------------------------------------------------------

TEST(DataModules, ATimerOfADataModuleFiresOnTheVirtualClock) {
  TMachine machine(ProjectXml(
      "program p; uses Unit3; var D: TDataModule3; begin D := TDataModule3.Create(nil); "
      "ShowMessage(IntToStr(Screen.DataModuleCount) + ' ' + Screen.DataModules[0].Name); end.",
      {{"Unit3",
        "unit Unit3; interface type TDataModule3 = class(TDataModule) Timer1: TTimer; "
        "procedure Timer1Timer(Sender: TObject); procedure ModuleDestroy(Sender: TObject); end; implementation "
        "procedure TDataModule3.Timer1Timer(Sender: TObject); begin ShowMessage('tick'); Timer1.Enabled := False; end; "
        "procedure TDataModule3.ModuleDestroy(Sender: TObject); begin ShowMessage('gone ' + Name); end; "
        "end.",
        "TDataModule3",
        "object DataModule3: TDataModule3\n  OldCreateOrder = False\n  Height = 150\n  Width = 150\n"
        "  OnDestroy = ModuleDestroy\n"
        "  object Timer1: TTimer\n    Interval = 250\n    OnTimer = Timer1Timer\n  end\nend"}}));
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(machine.Dialogs.Shown, std::vector<AnsiString>{"1 DataModule3"});
  TVirtualClock::Advance(249);
  EXPECT_EQ(machine.Dialogs.Shown.size(), 1u);
  TVirtualClock::Advance(1);
  EXPECT_EQ(machine.Dialogs.Shown, (std::vector<AnsiString>{"1 DataModule3", "tick"}));
  TVirtualClock::Advance(1000);
  EXPECT_EQ(machine.Dialogs.Shown.size(), 2u);
  // Its OnDestroy runs when it goes.
  DataModules().front()->Free();
  EXPECT_EQ(machine.Dialogs.Shown.back(), "gone DataModule3");
}

}  // namespace

#include <cairo.h>

namespace {

// --- The splash window ----------------------------------------------------------------------

// A picture's stored data: the class name and the PNG bytes with their
// length, as hexadecimal for the options' text.
std::string PictureData(int AWidth, int AHeight) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, AWidth, AHeight);
  std::string png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* AClosure, const unsigned char* AData, unsigned int ALength) {
        static_cast<std::string*>(AClosure)->append(reinterpret_cast<const char*>(AData), ALength);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  std::string data = "\x17TPortableNetworkGraphic";
  const auto size = static_cast<std::uint32_t>(png.size());
  data.append(reinterpret_cast<const char*>(&size), 4);
  data += png;
  std::string hex;
  for (unsigned char c : data) hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
  return hex;
}

TEST(Splash, ShowsThePictureWithItsBarUntil3000Milliseconds) {
  const std::string options = "object ProjOption: TProjectOptions\n  Picture.Data = {" + PictureData(200, 150) + "}\nend";
  TMachine machine(ProjectXml("program p; uses Unit1, Unit2; begin end.",
                              {{"Unit1", "unit Unit1; interface implementation end.", "", ""},
                               {"Unit2", "unit Unit2; interface implementation end.", "", ""}},
                              options));
  ASSERT_EQ(machine.StartupError, "");
  TForm* splash = machine.Host->Splash();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(Headless::Shown(splash));
  EXPECT_EQ(splash->ClientWidth(), 200);
  EXPECT_EQ(splash->ClientHeight(), 170);
  EXPECT_EQ(splash->FormBorderStyle(), bsNone);
  EXPECT_EQ(splash->FormStyle(), fsStayOnTop);
  // Centred on the 1280 x 1024 screen.
  EXPECT_EQ(splash->Left(), 540);
  EXPECT_EQ(splash->Top(), 427);
  auto* bar = TMachine::Child<TProgressBar>(splash, "PBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->BoundsRect(), (TRect{0, 155, 200, 170}));
  // Each unit source asked for advanced the bar.
  EXPECT_EQ(bar->Max(), 3);
  EXPECT_EQ(bar->Position(), 3);
  EXPECT_EQ(splash->WindowShape(), (std::vector<TRect>{{0, 0, 200, 150}, {0, 155, 200, 170}}));
  TVirtualClock::Advance(2999);
  EXPECT_NE(machine.Host->Splash(), nullptr);
  TVirtualClock::Advance(1);
  EXPECT_EQ(machine.Host->Splash(), nullptr);
  EXPECT_EQ(machine.Host->SplashProgress(), nullptr);
}

TEST(Splash, NoPictureNoSplash) {
  TMachine machine(ProjectXml("program p; begin end.", {}, "object ProjOption: TProjectOptions\nend"));
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(machine.Host->Splash(), nullptr);
  EXPECT_EQ(machine.Host->SplashProgress(), nullptr);
}

}  // namespace

namespace {

// --- Dialogs --------------------------------------------------------------------------------

const char* const kDialogsText = test_support::FormText("forms/dialogs");

TEST(Dialogs, ScriptedAnswersReachTheScript) {
  TMachine machine(
      ProjectXml(R"(program p; uses Unit1; var F: TForm1;
begin
  F := TForm1.Create(nil);
  ShowMessage(IntToStr(Application.MessageBox('Сохранить?', 'Вопрос', MB_YESNOCANCEL + MB_ICONQUESTION)));
  if F.OpenDialog1.Execute then
    ShowMessage('open ' + IntToStr(F.OpenDialog1.Files.Count) + ' ' + F.OpenDialog1.FileName);
  if not F.OpenDialog1.Execute then ShowMessage('cancelled');
  if F.SaveDialog1.Execute then ShowMessage('save ' + IntToStr(F.SaveDialog1.FilterIndex));
  if F.FindDialog1.Execute then ShowMessage('find shown');
end.)",
                 {FormModule("    OpenDialog1: TOpenDialog;\n    SaveDialog1: TSaveDialog;\n    FindDialog1: TFindDialog;\n"
                             "    procedure FindDialog1Find(Sender: TObject);",
                             "procedure TForm1.FindDialog1Find(Sender: TObject); "
                             "begin ShowMessage('found ' + FindDialog1.FindText); end;",
                             kDialogsText)}),
      {TDialogAnswer::Press(IDNO), TDialogAnswer::Choose({"/tmp/a.txt", "/tmp/b.txt"}), TDialogAnswer::Cancel(),
       TDialogAnswer::Choose({"/tmp/c.text"}, 2), TDialogAnswer::Enter("abc")});
  ASSERT_EQ(machine.StartupError, "");
  const std::vector<AnsiString> dialogs{"MessageBox Вопрос: Сохранить?", "7", "TOpenDialog Open existing file",
                                        "open 2 /tmp/a.txt", "TOpenDialog Open existing file", "cancelled",
                                        "TSaveDialog Save file as", "save 2", "TFindDialog Find", "find shown"};
  EXPECT_EQ(machine.Dialogs.Shown, dialogs);
  // The find dialog stays open; the user's search comes later.
  TVirtualClock::RunUntilIdle();
  ASSERT_EQ(machine.Dialogs.Shown.size(), dialogs.size() + 1);
  EXPECT_EQ(machine.Dialogs.Shown.back(), "found abc");
}

}  // namespace

namespace {

// --- Form lifetimes and the forms importer ------------------------------------------------------

const char* const kFreeText = test_support::FormText("forms/free");

const char* const kFreeFields = R"(    Button1: TButton;
    procedure Button1Click(Sender: TObject);
    function FormHelp(Command: Word; Data: Int64; var CallHelp: Boolean): Boolean;
    procedure FormPaint(Sender: TObject);
  public
    Paints: Integer;)";

const char* const kFreeMethods = R"(procedure TForm1.Button1Click(Sender: TObject);
begin
  Free;
  ShowMessage('still here ' + Name);
end;
function TForm1.FormHelp(Command: Word; Data: Int64; var CallHelp: Boolean): Boolean;
begin
  ShowMessage(IntToStr(Command) + ' ' + IntToStr(Data));
  CallHelp := False;
  Result := Data > 0;
end;
procedure TForm1.FormPaint(Sender: TObject);
begin
  Paints := Paints + 1;
  if (Paints <> 3) and (Paints < 5) then RaiseException('paint ' + IntToStr(Paints));
end;)";

std::string FreeProject() {
  return ProjectXml(
      "program p; uses Unit1; var F: TForm1; G: ТФорма; begin F := TForm1.Create(nil); G := ТФорма.Создать(nil); "
      "G.Name := 'Plain'; end.",
      {FormModule(kFreeFields, kFreeMethods, kFreeText)});
}

TEST(FormLifetime, FreeInsideTheFormsOwnClickWaitsForTheClickToEnd) {
  TMachine machine(FreeProject());
  ASSERT_EQ(machine.StartupError, "");
  TCustomForm* form = TMachine::Form("Form1");
  const Int64 address = ObjectToAddress(form);
  Headless::Click(TMachine::Child<TButton>(form, "Button1"));
  EXPECT_EQ(machine.Dialogs.Shown, std::vector<AnsiString>{"still here Form1"});
  EXPECT_EQ(TMachine::Form("Form1"), nullptr);
  EXPECT_THROW(ObjectFromAddress(address), RaisedException);
}

TEST(FormLifetime, TheRussianConstructorReachesTheHost) {
  TMachine machine(FreeProject());
  ASSERT_EQ(machine.StartupError, "");
  TCustomForm* plain = TMachine::Form("Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->ClassType(), TForm::StaticClass());
  // The host gave it its class data.
  EXPECT_NE(machine.Host->Compiler()->FindClassData(plain), nullptr);
}

TEST(FormLifetime, OnHelpGetsTheWholeDataAndGivesTheResult) {
  TMachine machine(FreeProject());
  TCustomForm* form = TMachine::Form("Form1");
  bool callHelp = true;
  EXPECT_TRUE(form->DoHelp(3, 0x123456789AB, callHelp));
  EXPECT_FALSE(callHelp);
  callHelp = true;
  EXPECT_FALSE(form->DoHelp(65535, -1, callHelp));
  EXPECT_EQ(machine.Dialogs.Shown, (std::vector<AnsiString>{"3 1250999896491", "65535 -1"}));
}

TEST(FormLifetime, APaintErrorIsShownOnceUntilThePaintSucceeds) {
  TMachine machine(FreeProject(), {TDialogAnswer::Press(IDOK), TDialogAnswer::Press(IDOK)});
  TCustomForm* form = TMachine::Form("Form1");
  form->Show();
  // Paints 1 and 2 fail (as the window system asks again after an error
  // box over the form), 3 succeeds, 4 fails: the first error shows, the
  // second not, and after the clean paint the next one again.
  for (int i = 0; i < 4; ++i) {
    form->Invalidate();
    TVirtualClock::RunUntilIdle();
  }
  ASSERT_EQ(machine.Dialogs.Shown.size(), 2u);
  EXPECT_TRUE(machine.Dialogs.Shown[0].ends_with(": paint 1")) << machine.Dialogs.Shown[0];
  EXPECT_TRUE(machine.Dialogs.Shown[1].ends_with(": paint 4")) << machine.Dialogs.Shown[1];
}

TEST(FormsImporter, DesktopRectIsOneBufferHoldingTheDesktop) {
  TMachine machine(FreeProject());
  TVpType* screen = machine.Host->Compiler()->FindType("TScreen", nullptr, false);
  auto* prop = dynamic_cast<TClassPublicProp*>(screen->FindMember("DesktopRect", false));
  ASSERT_NE(prop, nullptr);
  const Int64 first = prop->Getter(Screen()).AsInt64();
  const Int64 second = prop->Getter(Screen()).AsInt64();
  EXPECT_EQ(first, second);
  TRect rect;
  std::memcpy(&rect, RecordBufferFromAddress(first, 16)->Data.data(), 16);
  EXPECT_EQ(rect, (TRect{0, 0, 1280, 1024}));
}

}  // namespace
