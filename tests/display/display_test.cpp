// The GTK backend on an X server of the test's own (Xvfb): the forms example
// driven by xdotool and photographed, a real message box closed with the
// keyboard, and a thousand forms that leave no window behind.  Each test
// runs in a process of its own (ctest), with its own server.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cairo.h>

#include <cstring>

#include "platform/app/application.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "tests/support/formchurn.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/display/display_support.h"

namespace {

using namespace test_support;

const std::string kExample = std::string(TestDir()) + "/../examples/forms/forms.xml";

TEST_F(DisplayTest, TheFormsExampleWorksUnderTheMouseAndKeyboard) {
  TTempDir home;
  const std::string env = "HOME=" + home.Path() + " ";
  // The machine runs in the background; its exit code goes to a file.
  X("(" + env + kVarnel + " " + kExample + " >" + home.File("out") + " 2>" + home.File("err") + "; echo $? >" +
    home.File("code") + ") </dev/null >/dev/null 2>&1 &");
  const std::string window = Trim(X("timeout 30 xdotool search --sync --onlyvisible --name 'Формы' | head -1"));
  ASSERT_FALSE(window.empty()) << ReadFileBytes(home.File("err"));
  // The form's colour fills its client area (once the machine drew it).
  cairo_surface_t* before =
      PhotographWhen(window, [](cairo_surface_t* APicture) { return PixelOf(APicture, 5, 150) == TColor(0xB06020); });
  ASSERT_EQ(cairo_surface_status(before), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(PixelOf(before, 5, 150), TColor(0xB06020));
  // A click puts the caret in the edit first: the keys then reach it however
  // late the form gives its first control the focus.  xdotool types each
  // Cyrillic letter by mapping it to a spare key, the same key for the next
  // letter: a program reading its keys late on a busy machine saw the next
  // letter, so the letters go a tenth of a second apart.
  X("xdotool windowfocus --sync " + window + " && xdotool mousemove --window " + window +
    " 100 60 click 1 && xdotool type --delay 100 'Привет'");
  X("xdotool mousemove --window " + window + " 76 109 click 1");
  std::string title;
  EXPECT_TRUE(PumpUntil([&] { return (title = Trim(X("xdotool getwindowname " + window))) == "Привет"; })) << title;
  cairo_surface_t* after =
      PhotographWhen(window, [&](cairo_surface_t* APicture) { return Differ(before, APicture, {16, 16, 216, 33}); });
  ASSERT_EQ(cairo_surface_status(after), CAIRO_STATUS_SUCCESS);
  EXPECT_TRUE(Differ(before, after, {16, 16, 216, 33}));
  EXPECT_FALSE(Differ(before, after, {0, 130, 360, 160}));
  cairo_surface_destroy(before);
  cairo_surface_destroy(after);
  X("xdotool mousemove --window " + window + " 284 109 click 1");
  std::string code;
  EXPECT_TRUE(PumpUntil([&] { return !(code = ReadFileBytes(home.File("code"))).empty(); }));
  EXPECT_EQ(Trim(code), "0") << ReadFileBytes(home.File("err"));
}

// ShowMessage's box as the toolkit's message boxes look: the application's
// title as its caption with room for it, the information icon, a width that
// is no narrow strip around a short text; a box with buttons takes Return.
TEST_F(DisplayTest, AMessageBoxAppearsAndReturnClosesIt) {
  ASSERT_TRUE(UseGtkWhenDisplay());
  TOwned<TApplication> application(new TApplication(nullptr));
  application->SetTitle("Проверка сообщений приложения");
  struct TProbe {
    std::string Title;
    gint Width = 0;
    GtkMessageType Type = GTK_MESSAGE_OTHER;
    std::string Icon;
    TDrawWatch Watch;
    static gboolean Look(gpointer AProbe) {
      auto* probe = static_cast<TProbe*>(AProbe);
      GtkWidget* box = ShownMessageBox();
      if (!box || !probe->Watch.Drawn(GTK_MESSAGE_DIALOG(box)->label)) return G_SOURCE_CONTINUE;
      probe->Title = gtk_window_get_title(GTK_WINDOW(box));
      probe->Width = box->allocation.width;
      g_object_get(box, "message-type", &probe->Type, nullptr);
      GtkWidget* image = GTK_MESSAGE_DIALOG(box)->image;
      gchar* stock = nullptr;
      if (image && GTK_IS_IMAGE(image) && gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_STOCK)
        gtk_image_get_stock(GTK_IMAGE(image), &stock, nullptr);
      probe->Icon = stock ? stock : "";
      SaveFramedPicture(box, "show-message.png");
      gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
      return G_SOURCE_REMOVE;
    }
  } probe;
  g_timeout_add(20, &TProbe::Look, &probe);
  ShowMessage("Сообщение");
  EXPECT_EQ(probe.Title, "Проверка сообщений приложения");
  EXPECT_GE(probe.Width, 300);
  EXPECT_EQ(probe.Type, GTK_MESSAGE_INFO);
  EXPECT_EQ(probe.Icon, GTK_STOCK_DIALOG_INFO);
  // A user presses Return once the box shows and has the keyboard (the
  // steps run from a timer inside the box's own loop).
  TSteps driver({
      {nullptr, [] { return ShownMessageBox() != nullptr; }},
      {[] { return "windowfocus --sync " + XidOf(ShownMessageBox()); },
       [] { return ShownMessageBox() && gtk_window_has_toplevel_focus(GTK_WINDOW(ShownMessageBox())); }},
      {[] { return std::string("key Return"); }, [] { return ShownMessageBox() == nullptr; }},
  });
  driver.Start();
  EXPECT_EQ(application->MessageBox("Дальше?", "Проверка", MB_YESNO), IDYES);
  EXPECT_FALSE(driver.Failed()) << "step " << driver.Step();
}

TEST_F(DisplayTest, AThousandFormsLeaveNoWindowBehind) {
  ASSERT_TRUE(UseGtkWhenDisplay());
  CheckFormChurn([] {
    while (gtk_events_pending()) gtk_main_iteration();
  });
}

// The same drawing on a form's canvas outside a paint, on a GTK window and
// on the headless backend's image: the photographed window matches within
// the stated tolerance (at most 1 % of the pixels differ, by more than 32 in
// a channel; the fonts are DejaVu in both).
TEST_F(DisplayTest, AWindowCanvasDrawsAsTheHeadlessOne) {
  PinHeadlessFonts();
  ASSERT_TRUE(UseGtkWhenDisplay());
  TOwned<TApplication> application(new TApplication(nullptr));
  auto draw = [](TCustomForm* AForm) {
    TCanvas* canvas = AForm->WindowCanvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect{0, 0, 160, 120});
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(TRect{10, 10, 60, 40});
    canvas->Pen()->SetColor(clBlue);
    canvas->MoveTo(5, 100);
    canvas->LineTo(150, 60);
    canvas->Brush()->SetColor(clLime);
    canvas->Ellipse(80, 10, 150, 50);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(clBlack);
    canvas->TextOut(10, 60, "Привет");
    canvas->Pen()->SetMode(pmXor);
    canvas->Pen()->SetColor(clWhite);
    canvas->MoveTo(0, 110);
    canvas->LineTo(160, 110);
  };
  auto makeForm = [](const char* ACaption) {
    auto* form = new TForm(nullptr);
    form->SetCaption(ACaption);
    form->SetBounds(50, 50, 160, 120);
    form->Show();
    return form;
  };
  TOwned<TForm> shown(makeForm("Холст"));
  ASSERT_TRUE(WaitForShown(GtkWidgetOf(shown.get())));
  const std::string window = XidOf(GtkWidgetOf(shown.get()));
  draw(shown.get());
  Settle();
  EXPECT_EQ(shown->WindowCanvas()->Pixel(20, 20), clRed);
  cairo_surface_t* photo = Photograph(window);
  ASSERT_EQ(cairo_surface_status(photo), CAIRO_STATUS_SUCCESS);
  // The headless one.
  SetWidgetSet(nullptr);
  TOwned<TForm> headless(makeForm("Headless"));
  Headless::PaintPending();
  draw(headless.get());
  int differing = 0, total = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x, ++total) {
      const TColor a = PixelOf(photo, x, y), b = Headless::Pixel(headless.get(), x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 32) {
          ++differing;
          break;
        }
    }
  EXPECT_LE(differing * 100, total) << differing << " of " << total << " pixels differ";
  EXPECT_EQ(PixelOf(photo, 20, 20), clRed);
  EXPECT_EQ(PixelOf(photo, 115, 30), clLime);
  cairo_surface_destroy(photo);
}

TEST_F(DisplayTest, WritingTheCursorPositionMovesThePointer) {
  ASSERT_TRUE(UseGtkWhenDisplay());
  Mouse()->SetCursorPos({321, 123});
  EXPECT_EQ(Mouse()->CursorPos(), (TPoint{321, 123}));
  EXPECT_EQ(Trim(X("xdotool getmouselocation --shell | head -2 | tr '\\n' ' '")), "X=321 Y=123");
}

// The clipboard between the machine and another program (xclip): what a
// script writes, xclip prints; what xclip writes, the script reads.
TEST_F(DisplayTest, TheClipboardIsTheDesktopsClipboard) {
  if (!HaveProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
  TTempDir home;
  const std::string unit = R"(unit Unit1;
interface
type
  TForm1 = class(TForm)
    procedure FormKeyDown(Sender: TObject; var Key: Word; Shift: TShiftState);
  end;
implementation
procedure TForm1.FormKeyDown(Sender: TObject; var Key: Word; Shift: TShiftState);
var L: TStringList;
begin
  L := TStringList.Create;
  L.Text := БуферОбмена.КакТекст;
  L.SaveToFile(')" + home.File("read") + R"(');
  L.Free;
  Application.Terminate;
end;
end.)";
  const std::string form = "object Form1: TForm1\n  Left = 10\n  Height = 100\n  Top = 10\n  Width = 200\n"
                           "  Caption = 'Буфер'\n  OnKeyDown = FormKeyDown\nend";
  const std::string main =
      "program p; uses Unit1; var F: TForm1; begin Clipboard.AsText := 'Текст для буфера'; "
      "F := TForm1.Create(nil); F.Show; end.";
  auto cdata = [](const std::string& AText) { return "<![CDATA[" + AText + "]]>"; };
  const std::string project = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelmoEngineApp><Metadata><Main><Code>" +
                              cdata(main) + "</Code><Child><Unit1><Code>" + cdata(unit) +
                              "</Code><Object ClassName=\"TForm1\">" + cdata(form) +
                              "</Object></Unit1></Child></Main></Metadata></VelmoEngineApp>\n";
  WriteFileBytes(home.File("clip.xml"), project);
  X("(HOME=" + home.Path() + " " + kVarnel + " " + home.File("clip.xml") + " >" + home.File("out") + " 2>" +
    home.File("err") + ") </dev/null >/dev/null 2>&1 &");
  const std::string window = Trim(X("timeout 30 xdotool search --sync --onlyvisible --name 'Буфер' | head -1"));
  ASSERT_FALSE(window.empty()) << ReadFileBytes(home.File("err"));
  EXPECT_EQ(X("timeout 10 xclip -o -selection clipboard"), "Текст для буфера");
  // xclip keeps the selection until another program takes it (or the
  // server ends).
  X("printf '%s' 'Из xclip' | xclip -i -selection clipboard >/dev/null 2>&1 &");
  EXPECT_TRUE(PumpUntil([] { return X("timeout 10 xclip -o -selection clipboard") == "Из xclip"; }));
  X("xdotool windowfocus --sync " + window + " key space");
  EXPECT_TRUE(PumpUntil([&] { return !ReadFileBytes(home.File("read")).empty(); }));
  EXPECT_EQ(ReadFileBytes(home.File("read")), "Из xclip\n");
}

// The native widgets report what the user does as the controls' events:
// a check box's click, a list's row, typing in a memo, a scroll bar's
// arrow, a menu item's shortcut.
TEST_F(DisplayTest, NativeControlsReportTheUsersInput) {
  ASSERT_TRUE(UseGtkWhenDisplay());
  TOwned<TApplication> application(new TApplication(nullptr));
  struct TLog {
    std::vector<std::string> Lines;
    void Clicked(TObject* Sender) { Lines.push_back("click " + static_cast<TComponent*>(Sender)->Name()); }
  } log;
  const TNotifyEvent onClick = TNotifyEvent::Of<&TLog::Clicked>(&log);
  TOwned<TForm> form = MakeOwned<TForm>(nullptr);
  form->SetCaption("Элементы");
  form->SetBounds(40, 40, 400, 300);
  auto* check = new TCheckBox(form.get());
  check->SetName("Check");
  check->SetCaption("Флажок");
  check->SetBounds(10, 10, 120, 22);
  check->OnClick = onClick;
  check->SetParent(form.get());
  auto* list = new TListBox(form.get());
  list->SetName("List");
  list->SetBounds(10, 50, 120, 120);
  list->SetItemHeight(20);
  for (const char* s : {"один", "два", "три", "четыре"}) list->Items()->Add(s);
  list->OnClick = onClick;
  list->SetParent(form.get());
  auto* memo = new TMemo(form.get());
  memo->SetBounds(150, 10, 200, 100);
  memo->SetParent(form.get());
  auto* bar = new TScrollBar(form.get());
  bar->SetName("Bar");
  bar->SetBounds(150, 200, 200, 17);
  bar->SetParent(form.get());
  form->Show();
  ASSERT_TRUE(WaitForShown(GtkWidgetOf(form.get())));
  const std::string window = XidOf(GtkWidgetOf(form.get()));

  X("xdotool mousemove --window " + window + " 16 21 click 1 &");
  EXPECT_TRUE(PumpUntil([&] { return check->Checked(); }));
  // The third row's middle: what GetIndexAtXY says is what the widget hits.
  ASSERT_EQ(list->GetIndexAtXY(20, 2 * 20 + 10), 2);
  X("xdotool mousemove --window " + window + " 30 " + std::to_string(50 + 2 * 20 + 10) + " click 1 &");
  EXPECT_TRUE(PumpUntil([&] { return list->ItemIndex() == 2; })) << list->ItemIndex() << X("xdotool getmouselocation");
  EXPECT_TRUE(XdotoolUntil("windowfocus --sync " + window + " mousemove --window " + window + " 200 50 click 1",
                           [&] { return form->ActiveControl() == memo; }));
  X("(xdotool type --delay 20 'ab' && xdotool key Return && xdotool type --delay 20 'cd') &");
  EXPECT_TRUE(PumpUntil([&] { return memo->Text() == "ab\ncd"; })) << memo->Text();
  EXPECT_EQ(memo->Lines()->Count(), 2);
  X("xdotool mousemove --window " + window + " 345 208 click 1 &");
  EXPECT_TRUE(PumpUntil([&] { return bar->Position() == 1; })) << bar->Position();
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"click Check", "click List"}));

  // A form with a menu bar: the item's shortcut clicks it.
  TOwned<TForm> menuForm = MakeOwned<TForm>(nullptr);
  menuForm->SetCaption("Меню");
  menuForm->SetBounds(500, 40, 300, 200);
  auto* menu = new TMainMenu(menuForm.get());
  auto* file = new TMenuItem(menuForm.get());
  file->SetCaption("&Файл");
  menu->Items()->Add(file);
  auto* save = new TMenuItem(menuForm.get());
  save->SetName("Save");
  save->SetCaption("Сохранить");
  save->SetShortCut(ShortCut('S', {ssCtrl}));
  save->OnClick = onClick;
  file->Add(save);
  menuForm->SetMenu(menu);
  menuForm->Show();
  ASSERT_TRUE(WaitForShown(GtkWidgetOf(menuForm.get())));
  const std::string menuWindow = XidOf(GtkWidgetOf(menuForm.get()));
  X("xdotool windowfocus --sync " + menuWindow + " key ctrl+s &");
  EXPECT_TRUE(PumpUntil([&] { return log.Lines.size() == 3; }));
  EXPECT_EQ(log.Lines.back(), "click Save");
}

}  // namespace
