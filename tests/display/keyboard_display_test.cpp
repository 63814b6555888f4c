// Forms worked from the keyboard on the test's X server under its window
// manager: the Tab walk over controls that own child controls, the codes of
// keys in the `us` and `ru,us` layouts (keys pressed by their key codes, as
// a keyboard does), shortcuts and the barcode hook in both layouts, the keys
// of radio groups, spin edits, tree views and data grids, context menus
// from the keyboard, hints over disabled controls, tab accelerators and the
// stored active control entered when its form shows.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <gdk/gdkkeysyms.h>

#include "controls/BarCodeHook.h"
#include "controls/dbgrids.h"
#include "controls/grids.h"
#include "platform/app/application.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/actnlist.h"
#include "platform/ui/barstabs.h"
#include "platform/ui/forms.h"
#include "platform/ui/hints.h"
#include "platform/ui/listview.h"
#include "platform/ui/menus.h"
#include "platform/ui/miscctrls.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/treeview.h"
#include "tests/display/display_support.h"
#include "tests/support/forms.h"

namespace keyboard_display {

using namespace test_support;

const char* const kWalkForm = test_support::FormText("keyboard/walk");
const char* const kKeysForm = test_support::FormText("keyboard/keys");
const char* const kAccelForm = test_support::FormText("keyboard/accels");

class KeyboardOnDisplay : public OnDisplay {
 protected:
  KeyboardOnDisplay()
      : OnDisplay({TEdit::StaticClass(), TStringGrid::StaticClass(), TDBGrid::StaticClass(),
                   TValueListEditor::StaticClass(), TTreeView::StaticClass(), TListView::StaticClass(),
                   TPageControl::StaticClass(), TTabSheet::StaticClass(), TSpinEdit::StaticClass(),
                   TRadioGroup::StaticClass(), TButton::StaticClass(), TLabel::StaticClass(), TMainMenu::StaticClass(),
                   TMenuItem::StaticClass(), TPopupMenu::StaticClass(), TActionList::StaticClass(),
                   TAction::StaticClass()}) {}
  void SetUp() override {
    OnDisplay::SetUp();
    if (IsSkipped()) return;
    if (!FKeyboard.Ready()) GTEST_SKIP() << "the XTEST extension's library is not installed";
  }
  TKeyboard FKeyboard;
};

// What the handlers saw, one line each.
struct TLog {
  std::vector<std::string> Lines;
  static std::string Name(TObject* AObject) { return static_cast<TComponent*>(AObject)->Name(); }
  void Enter(TObject* Sender) { Lines.push_back("enter " + Name(Sender)); }
  void Click(TObject* Sender) { Lines.push_back("click " + Name(Sender)); }
  void Down(TObject*, Word& Key, TShiftState) {
    Lines.push_back("down " + std::to_string(Key));
    // The context-menu key opens no menu here.
    if (Key == VK_APPS) Key = 0;
  }
  void Up(TObject*, Word& Key, TShiftState) { Lines.push_back("up " + std::to_string(Key)); }
  void Press(TObject*, TUTF8Char& AKey) { Lines.push_back("press " + AKey); }
  void Context(TObject* Sender, TPoint, bool&) { Lines.push_back("context " + Name(Sender)); }
  void Barcode(TObject* Sender) { Lines.push_back("code " + static_cast<TBarCodeHook*>(Sender)->BarCode); }
  bool Has(const std::string& ALine) const { return std::find(Lines.begin(), Lines.end(), ALine) != Lines.end(); }
};

// The name of the control the focus is in: a part of a control (a grid's
// editor, a radio group's button) stands for that control.
std::string FocusName(TWinControl* AControl, const std::vector<std::string>& ANames) {
  for (TWinControl* c = AControl; c; c = c->Parent())
    if (std::find(ANames.begin(), ANames.end(), c->Name()) != ANames.end()) return c->Name();
  return AControl ? "(" + AControl->Name() + ")" : "(none)";
}

// Tab and Shift+Tab visit every enabled, visible control with TabStop in
// TabOrder, grids, views and page controls included (each holds child
// controls of its own), and go into the shown page; the one with TabStop
// off, the disabled and the invisible are passed by.
TEST_F(KeyboardOnDisplay, TabWalksOverControlsThatOwnChildren) {
  TForm* form = ReadForm(kWalkForm);
  TLog log;
  const std::vector<std::string> order = {"StringGrid1", "DBGrid1",   "ValueListEditor1", "TreeView1",
                                          "ListView1",   "PageControl1", "Edit3",          "SpinEdit1",
                                          "RadioGroup1", "Edit2",     "Edit1"};
  for (const std::string& name : order) Child<TWinControl>(form, name.c_str())->OnEnter = TNotifyEvent::Of<&TLog::Enter>(&log);
  ASSERT_FALSE(ShowForm(form).empty());
  ASSERT_TRUE(PumpUntil([&] { return form->ActiveControl() == Child<TEdit>(form, "Edit1"); }));
  log.Lines.clear();
  const int tab = FKeyboard.Code("Tab"), shift = FKeyboard.Code("Shift_L");
  for (const std::string& expected : order) {
    SCOPED_TRACE("Tab to " + expected);
    FKeyboard.Chord({tab});
    EXPECT_TRUE(PumpUntil([&] { return FocusName(form->ActiveControl(), order) == expected; }));
    Settle();
    EXPECT_EQ(FocusName(form->ActiveControl(), order), expected);
    EXPECT_EQ(FocusName(GtkFocusedControl(form), order), expected);
    EXPECT_TRUE(log.Has("enter " + expected));
  }
  for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
    SCOPED_TRACE("Shift+Tab to " + *it);
    FKeyboard.Chord({shift, tab});
    EXPECT_TRUE(PumpUntil([&] { return FocusName(form->ActiveControl(), order) == *it; }));
    Settle();
    EXPECT_EQ(FocusName(form->ActiveControl(), order), *it);
    EXPECT_EQ(FocusName(GtkFocusedControl(form), order), *it);
  }
}

// Each key gives its virtual key code to OnKeyDown and OnKeyUp, and the
// characters (Return, Escape and BackSpace among them) to the key-press
// handlers; letters and digits are the key's, whatever the layout.
TEST_F(KeyboardOnDisplay, EveryKeyHasItsCodeInEveryLayout) {
  TForm* form = ReadForm(kKeysForm);
  TLog log;
  auto* edit = Child<TEdit>(form, "Edit1");
  edit->OnKeyDown = TKeyEvent::Of<&TLog::Down>(&log);
  edit->OnKeyUp = TKeyEvent::Of<&TLog::Up>(&log);
  edit->OnUTF8KeyPress = TUTF8KeyPressEvent::Of<&TLog::Press>(&log);
  ASSERT_FALSE(ShowForm(form).empty());
  edit->SetFocus();
  Settle();
  struct TCase {
    const char* Key;  // the key's symbol in the `us` layout
    bool Shift;
    const char* Layouts;
    Word Code;
    const char* Typed;  // nil: no character
  };
  const TCase cases[] = {
      {"a", false, "us", VK_A, "a"},
      {"1", true, "us", '1', "!"},
      {"minus", false, "us", VK_OEM_MINUS, "-"},
      {"comma", false, "us", VK_OEM_COMMA, ","},
      {"period", false, "us", VK_OEM_PERIOD, "."},
      {"KP_Add", false, "us", VK_ADD, "+"},
      {"KP_Subtract", false, "us", VK_SUBTRACT, "-"},
      {"KP_Multiply", false, "us", VK_MULTIPLY, "*"},
      {"KP_Divide", false, "us", VK_DIVIDE, "/"},
      {"KP_Left", false, "us", VK_LEFT, nullptr},
      {"KP_Up", false, "us", VK_UP, nullptr},
      {"Menu", false, "us", VK_APPS, nullptr},
      {"Return", false, "us", VK_RETURN, "\r"},
      {"Escape", false, "us", VK_ESCAPE, "\x1b"},
      {"BackSpace", false, "us", VK_BACK, "\b"},
      {"a", false, "ru,us", VK_A, "ф"},
      {"a", true, "ru,us", VK_A, "Ф"},
      {"comma", false, "ru,us", VK_OEM_COMMA, "б"},
      {"1", false, "ru,us", '1', "1"},
      {"minus", false, "ru,us", VK_OEM_MINUS, "-"},
  };
  for (const TCase& c : cases) FKeyboard.Code(c.Key);
  const int keyA = FKeyboard.Code("a"), shift = FKeyboard.Code("Shift_L");
  std::string layouts = "us";
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + (c.Shift ? " with Shift" : "") + " in " + c.Layouts);
    const int code = FKeyboard.Code(c.Key);
    if (c.Layouts != layouts) {
      layouts = c.Layouts;
      ASSERT_TRUE(TKeyboard::Layout(layouts, keyA));
    }
    log.Lines.clear();
    std::vector<int> chord;
    if (c.Shift) chord.push_back(shift);
    chord.push_back(code);
    FKeyboard.Chord(chord);
    const std::string up = "up " + std::to_string(c.Code);
    EXPECT_TRUE(PumpUntil([&] { return log.Has(up); }));
    Settle();
    std::vector<std::string> expected;
    if (c.Shift) expected.push_back("down " + std::to_string(VK_SHIFT));
    expected.push_back("down " + std::to_string(c.Code));
    if (c.Typed) expected.push_back(std::string("press ") + c.Typed);
    expected.push_back(up);
    if (c.Shift) expected.push_back("up " + std::to_string(VK_SHIFT));
    EXPECT_EQ(log.Lines, expected);
  }
  X("setxkbmap -layout us");
}

// A menu item's and an action's Ctrl shortcut run in the Russian, Greek
// and Hebrew layouts as in the Latin ones (as a native menu item's
// accelerator does): Ctrl+Q too, whose key types a semicolon in Greek.
TEST_F(KeyboardOnDisplay, ShortcutsRunInEveryLayout) {
  TForm* form = ReadForm(kKeysForm);
  TLog log;
  Child<TMenuItem>(form, "SaveItem")->OnClick = TNotifyEvent::Of<&TLog::Click>(&log);
  Child<TMenuItem>(form, "QuitItem")->OnClick = TNotifyEvent::Of<&TLog::Click>(&log);
  Child<TAction>(form, "OpenAction")->OnExecute = TNotifyEvent::Of<&TLog::Click>(&log);
  ASSERT_FALSE(ShowForm(form).empty());
  struct TCase {
    const char* Layouts;
    const char* Key;
    const char* Runs;
  };
  const TCase cases[] = {{"us", "s", "click SaveItem"},
                         {"us", "o", "click OpenAction"},
                         {"us", "q", "click QuitItem"},
                         {"ru,us", "s", "click SaveItem"},
                         {"ru,us", "o", "click OpenAction"},
                         {"ru", "q", "click QuitItem"},
                         {"gr", "s", "click SaveItem"},
                         {"gr", "q", "click QuitItem"},
                         {"gr,us", "q", "click QuitItem"},
                         {"il", "q", "click QuitItem"},
                         {"fr", "a", "click QuitItem"},
                         {"de", "s", "click SaveItem"}};
  for (const TCase& c : cases) FKeyboard.Code(c.Key);
  const int keyA = FKeyboard.Code("a"), control = FKeyboard.Code("Control_L");
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("Ctrl+") + c.Key + " in " + c.Layouts);
    const int code = FKeyboard.Code(c.Key);
    ASSERT_TRUE(TKeyboard::Layout(c.Layouts, keyA));
    log.Lines.clear();
    FKeyboard.Chord({control, code});
    EXPECT_TRUE(PumpUntil([&] { return !log.Lines.empty(); }));
    EXPECT_EQ(log.Lines, std::vector<std::string>{c.Runs});
  }
  X("setxkbmap -layout us");
}

// The barcode hook reads the scanner's keys through the display: a minus
// abandons the code read so far, and letters and digits count in the
// Russian, French, Greek and Czech layouts.
TEST_F(KeyboardOnDisplay, TheBarcodeHookReadsEveryKeyInEveryLayout) {
  RegisterClasses({TBarCodeHook::StaticClass()});
  TForm* form = ReadForm(kKeysForm);
  TLog log;
  auto* hook = new TBarCodeHook(form);
  hook->SetDelayTime(5000);
  hook->OnBarcode = TNotifyEvent::Of<&TLog::Barcode>(&log);
  hook->SetActive(true);
  ASSERT_FALSE(ShowForm(form).empty());
  struct TCase {
    const char* Layouts;
    std::vector<const char*> Keys;
    const char* Code;
  };
  const TCase cases[] = {{"us", {"1", "2", "minus", "3", "Return"}, "code 3"},
                         {"ru,us", {"a", "b", "1", "Return"}, "code AB1"},
                         {"ru,us", {"4", "minus", "c", "5", "Return"}, "code C5"},
                         {"fr", {"1", "2", "q", "Return"}, "code 12A"},
                         {"gr", {"q", "w", "1", "Return"}, "code QW1"},
                         {"cz", {"2", "3", "Return"}, "code 23"}};
  for (const TCase& c : cases) FKeyboard.Learn(c.Keys);
  const int keyA = FKeyboard.Code("a");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    std::vector<int> codes;
    for (const char* key : c.Keys) codes.push_back(FKeyboard.Code(key));
    ASSERT_TRUE(TKeyboard::Layout(c.Layouts, keyA));
    log.Lines.clear();
    for (int code : codes) FKeyboard.Chord({code});
    EXPECT_TRUE(PumpUntil([&] { return !log.Lines.empty(); }));
    EXPECT_EQ(log.Lines, std::vector<std::string>{c.Code});
  }
  X("setxkbmap -layout us");
}

// The keys of controls: a radio group's arrows move and click its choice
// (round from the last item to the first, as the toolkit's radio buttons
// go), a spin edit steps within its bounds with its keys and its arrows,
// the keypad's plus and minus open and close a tree node and zoom a data
// grid with Ctrl.
TEST_F(KeyboardOnDisplay, KeysMoveWhatTheyMove) {
  TForm* form = ReadForm(kWalkForm);
  TLog log;
  auto* radio = Child<TRadioGroup>(form, "RadioGroup1");
  radio->OnClick = TNotifyEvent::Of<&TLog::Click>(&log);
  auto* spin = Child<TSpinEdit>(form, "SpinEdit1");
  auto* tree = Child<TTreeView>(form, "TreeView1");
  TTreeNode* root = tree->Items()->Add(nullptr, "Корень");
  tree->Items()->AddChild(root, "Ветвь");
  auto* grid = Child<TDBGrid>(form, "DBGrid1");
  grid->Font()->SetSize(10);
  ASSERT_FALSE(ShowForm(form).empty());
  tree->SetSelected(root);
  const Integer fontSize = 10;
  struct TCase {
    TWinControl* Focus;
    std::vector<const char*> Keys;  // a chord
    std::function<std::string()> State;
    const char* Expected;
  };
  auto item = [&] { return std::to_string(radio->ItemIndex()) + " " + std::to_string(log.Lines.size()) + " clicks"; };
  auto value = [&] { return std::to_string(spin->IntValue()); };
  auto expanded = [&] { return std::string(root->Expanded() ? "open" : "closed"); };
  auto zoom = [&] { return std::to_string(grid->Font()->Size() - fontSize); };
  const TCase cases[] = {
      {radio->Button(0), {"Down"}, item, "1 1 clicks"},
      {nullptr, {"Down"}, item, "2 2 clicks"},
      {nullptr, {"Down"}, item, "0 3 clicks"},
      {nullptr, {"Up"}, item, "2 4 clicks"},
      {nullptr, {"Left"}, item, "1 5 clicks"},
      {nullptr, {"space"}, item, "1 5 clicks"},
      {nullptr, {}, [&] { return FocusName(GtkFocusedControl(form), {"RadioGroup1"}) + " " + std::to_string(radio->Button(1)->Focused()); }, "RadioGroup1 1"},
      {spin, {"Up"}, value, "2"},
      {nullptr, {"Up"}, value, "4"},
      {nullptr, {"Prior"}, value, "24"},
      {nullptr, {"Prior"}, value, "30"},
      {nullptr, {"Down"}, value, "28"},
      {nullptr, {"Next"}, value, "8"},
      {nullptr, {"Next"}, value, "0"},
      {nullptr, {"Down"}, value, "0"},
      {tree, {"KP_Add"}, expanded, "open"},
      {nullptr, {"KP_Subtract"}, expanded, "closed"},
      {grid, {"Control_L", "KP_Add"}, zoom, "1"},
      {nullptr, {"Control_L", "KP_Add"}, zoom, "2"},
      {nullptr, {"Control_L", "KP_Subtract"}, zoom, "1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Keys.empty() ? "" : c.Keys.back()) + " to " + c.Expected);
    if (c.Focus) {
      c.Focus->SetFocus();
      ASSERT_TRUE(PumpUntil([&] { return GtkFocusedControl(form) == c.Focus; }));
    }
    std::vector<int> codes;
    for (const char* key : c.Keys) codes.push_back(FKeyboard.Code(key));
    if (!codes.empty()) FKeyboard.Chord(codes);
    EXPECT_TRUE(PumpUntil([&] { return c.State() == c.Expected; }));
    EXPECT_EQ(c.State(), c.Expected);
  }
  // The spin edit's arrows, clicked: the upper one steps up, the lower one
  // down.
  struct TClick {
    Integer Y;
    const char* Expected;
  };
  for (const TClick& c : {TClick{spin->Height() / 4, "2"}, TClick{spin->Height() / 4, "4"},
                          TClick{spin->Height() * 3 / 4, "2"}}) {
    SCOPED_TRACE(std::string("click to ") + c.Expected);
    const TPoint at = spin->ClientToScreen({spin->Width() - TCustomFloatSpinEdit::kArrowsWidth / 2, c.Y});
    Drive("mousemove " + std::to_string(at.X) + " " + std::to_string(at.Y) + " click 1",
          [&] { return value() == c.Expected; });
    EXPECT_EQ(value(), c.Expected);
  }
  // What the arrows look like: photographed for a look, and darker than
  // the entry's face where they are drawn.
  cairo_surface_t* picture = Photograph(XidOf(GtkWidgetOf(form)));
  ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
  SavePicture(picture, "spin-edit-and-tabs.png");
  Integer dark = 0;
  for (Integer y = 0; y < spin->Height(); ++y)
    for (Integer x = spin->Width() - TCustomFloatSpinEdit::kArrowsWidth; x < spin->Width(); ++x)
      dark += (PixelOf(picture, spin->Left() + x, spin->Top() + y) & 0xFF) < 0x40;
  cairo_surface_destroy(picture);
  EXPECT_GT(dark, 20);
}

// The shown menus of the program's windows: whether one holds an item of
// that label.
bool MenuShownWith(const std::string& ALabel) {
  bool shown = false;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* w = toplevels; w && !shown; w = w->next) {
    GtkWidget* child = GTK_IS_BIN(w->data) ? gtk_bin_get_child(GTK_BIN(w->data)) : nullptr;
    if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_mapped(child)) continue;
    GList* items = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* i = items; i; i = i->next) {
      GtkWidget* label = GTK_IS_BIN(i->data) ? gtk_bin_get_child(GTK_BIN(i->data)) : nullptr;
      if (label && GTK_IS_LABEL(label) && ALabel == gtk_label_get_text(GTK_LABEL(label))) shown = true;
    }
    g_list_free(items);
  }
  g_list_free(toplevels);
  return shown;
}

// The context menu: the right click, the Menu key and Shift+F10 show the
// control's PopupMenu after its OnContextPopup (not the entry's own menu).
TEST_F(KeyboardOnDisplay, TheContextMenuComesFromTheKeyboardAsFromTheMouse) {
  TForm* form = ReadForm(kKeysForm);
  TLog log;
  auto* edit = Child<TEdit>(form, "Edit1");
  edit->OnContextPopup = TContextPopupEvent::Of<&TLog::Context>(&log);
  ASSERT_FALSE(ShowForm(form).empty());
  edit->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return GtkFocusedControl(form) == edit; }));
  const TPoint middle = edit->ClientToScreen({edit->Width() / 2, edit->Height() / 2});
  const char* const ways[] = {"right click", "Menu", "shift+F10"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    log.Lines.clear();
    if (std::string(way) == "right click")
      Drive("mousemove " + std::to_string(middle.X) + " " + std::to_string(middle.Y) + " click 3");
    else
      Drive(std::string("key ") + way);
    EXPECT_TRUE(PumpUntil([] { return MenuShownWith("Вырезать"); }));
    EXPECT_EQ(log.Lines, std::vector<std::string>{"context Edit1"});
    EXPECT_FALSE(MenuShownWith("Select _All") || MenuShownWith("Select All"));
    Drive("key Escape");
    EXPECT_TRUE(PumpUntil([] { return !MenuShownWith("Вырезать"); }));
  }
}

// Hints show over enabled and disabled controls alike (as the toolkit's
// tooltips do over insensitive widgets).
TEST_F(KeyboardOnDisplay, HintsShowOverDisabledControls) {
  FApplication->HintPause = 300;
  FApplication->HintHidePause = 30000;
  TForm* form = ReadForm(kKeysForm);
  ASSERT_FALSE(ShowForm(form).empty());
  for (const char* name : {"Button1", "Button2", "Button1"}) {
    SCOPED_TRACE(name);
    auto* button = Child<TButton>(form, name);
    const TPoint at = button->ClientToScreen({button->Width() / 2, button->Height() / 2});
    X("xdotool mousemove " + std::to_string(at.X) + " " + std::to_string(at.Y));
    EXPECT_TRUE(PumpUntil([&] {
      THintWindow* window = HintWindow();
      return window && window->Visible() && window->Caption() == button->Hint() && gtk_widget_get_mapped(GtkWidgetOf(window));
    }));
  }
}

// A tab's caption underlines its accelerator and Alt with that letter
// shows its page, in the Cyrillic alphabet too.
TEST_F(KeyboardOnDisplay, ATabsAcceleratorShowsItsPage) {
  TForm* form = ReadForm(kWalkForm);
  ASSERT_FALSE(ShowForm(form).empty());
  auto* pages = Child<TPageControl>(form, "PageControl1");
  auto* first = Child<TTabSheet>(form, "TabSheet1");
  auto* second = Child<TTabSheet>(form, "TabSheet2");
  struct TCase {
    const char* Keys;
    TTabSheet* Shown;
  };
  for (const TCase& c : {TCase{"alt+Cyrillic_de", second}, TCase{"alt+Cyrillic_o", first},
                         TCase{"alt+shift+Cyrillic_de", second}}) {
    SCOPED_TRACE(c.Keys);
    Drive(std::string("key ") + c.Keys, [&] { return pages->ActivePage() == c.Shown; });
    EXPECT_EQ(pages->ActivePage(), c.Shown);
  }
  // The captions are drawn without the '&', the letter underlined: the
  // strip differs from one drawn with the plain captions below the first
  // letter alone.
  const TRect tab = pages->TabRect(0);
  cairo_surface_t* marked = Photograph(XidOf(GtkWidgetOf(form)));
  ASSERT_EQ(cairo_surface_status(marked), CAIRO_STATUS_SUCCESS);
  SavePicture(marked, "tab-accelerators.png");
  first->SetCaption("Один");
  second->SetCaption("Два");
  Settle();
  cairo_surface_t* plain = PhotographWhen(XidOf(GtkWidgetOf(form)), [&](cairo_surface_t* APicture) {
    return Differ(marked, APicture, {pages->Left() + tab.Left, pages->Top() + tab.Top, pages->Left() + tab.Right,
                                     pages->Top() + tab.Bottom});
  });
  ASSERT_EQ(cairo_surface_status(plain), CAIRO_STATUS_SUCCESS);
  const Integer letter = form->WindowCanvas()->TextWidth("О");
  Integer under = 0, beside = 0;
  for (Integer y = tab.Top; y < tab.Bottom; ++y)
    for (Integer x = tab.Left; x < tab.Right; ++x) {
      const Integer sx = pages->Left() + x, sy = pages->Top() + y;
      if (PixelOf(marked, sx, sy) == PixelOf(plain, sx, sy)) continue;
      (x >= tab.Left + 8 && x < tab.Left + 8 + letter ? under : beside) += 1;
    }
  cairo_surface_destroy(marked);
  cairo_surface_destroy(plain);
  EXPECT_GE(under, letter - 2);
  EXPECT_EQ(beside, 0);
}

// Alt with a key answers the accelerator that key types in the layout in
// use, else the one it types in the keyboard's other layout, as GTK's own
// mnemonics do: a label's and a tab's (ours) as a button's and a menu
// bar's (GTK's), with the Latin layout on and with the Russian or Greek
// one, Cyrillic and Greek accelerators and
// Latin ones; where the key has one in each layout, the layout in use
// wins.
TEST_F(KeyboardOnDisplay, AcceleratorsAnswerTheirKeyInEveryLayout) {
  TForm* form = ReadForm(kAccelForm);
  TLog log;
  Child<TButton>(form, "RunButton")->OnClick = TNotifyEvent::Of<&TLog::Click>(&log);
  ASSERT_FALSE(ShowForm(form).empty());
  auto* pages = Child<TPageControl>(form, "PageControl1");
  auto* start = Child<TEdit>(form, "StartEdit");
  struct TCase {
    const char* Layouts;
    const char* Key;  // the key, by its symbol in the Latin layout
    const char* Then;  // the control focused, the page shown or the click
  };
  const TCase cases[] = {
      {"us,ru", "b", "NameEdit"},    {"ru,us", "b", "NameEdit"},      // И
      {"us,ru", "n", "NumberEdit"},  {"ru,us", "n", "NumberEdit"},    // N / т
      {"us,ru", "l", "LockEdit"},    {"ru,us", "l", "TabSheet2"},     // L / Д
      {"us,ru", "j", "TabSheet1"},   {"ru,us", "j", "TabSheet1"},     // О
      {"us,ru", "g", "click RunButton"}, {"ru,us", "g", "click RunButton"},  // П
      {"gr,us", "n", "NumberEdit"},  {"gr,us", "l", "LockEdit"},      // ν / λ
      {"ru,us", "a", "menu"},        {"us,ru", "a", "menu"},          // Ф
      {"gr,us", "p", "menu"},        {"us,gr", "p", "menu"},          // Π
  };
  const int alt = FKeyboard.Code("Alt_L"), keyA = FKeyboard.Code("a");
  FKeyboard.Code("Escape");
  for (const TCase& c : cases) FKeyboard.Code(c.Key);
  // A menu of the bar dropped down.
  const auto menuShown = [] {
    bool shown = false;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* w = toplevels; w; w = w->next)
      shown = shown || (gtk_widget_get_mapped(GTK_WIDGET(w->data)) && GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(w->data))));
    g_list_free(toplevels);
    return shown;
  };
  // The click, else a menu shown, else the control an accelerator focused,
  // else the page.
  const auto now = [&]() -> std::string {
    if (!log.Lines.empty()) return log.Lines.back();
    if (menuShown()) return "menu";
    TWinControl* focused = form->ActiveControl();
    if (focused && focused != start && focused != pages) return focused->Name();
    return pages->ActivePage()->Name();
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("Alt+") + c.Key + " in " + c.Layouts);
    ASSERT_TRUE(TKeyboard::Layout(c.Layouts, keyA));
    // From the edit below, the other page shown than the one wanted.
    pages->SetActivePage(Child<TTabSheet>(form, std::string(c.Then) == "TabSheet1" ? "TabSheet2" : "TabSheet1"));
    start->SetFocus();
    log.Lines.clear();
    Settle();
    const std::string before = now();
    FKeyboard.Chord({alt, FKeyboard.Code(c.Key)});
    EXPECT_TRUE(PumpUntil([&] { return now() != before; }));
    EXPECT_TRUE(HoldsFor(100, [&] { return now() == c.Then; })) << now();
    if (menuShown()) {
      FKeyboard.Chord({FKeyboard.Code("Escape")});
      EXPECT_TRUE(PumpUntil([&] { return !menuShown(); }));
    }
  }
  X("setxkbmap -layout us");
}

// The control a form stores as active gets OnEnter when the form shows, as
// the first control does when none is stored.
TEST_F(KeyboardOnDisplay, TheStoredActiveControlIsEnteredWhenItsFormShows) {
  struct TCase {
    const char* Form;
    const char* Entered;
  };
  for (const TCase& c : {TCase{kKeysForm, "Edit2"}, TCase{kWalkForm, "Edit1"}}) {
    SCOPED_TRACE(c.Entered);
    TForm* form = ReadForm(c.Form);
    TLog log;
    for (const char* name : {"Edit1", "Edit2"}) Child<TEdit>(form, name)->OnEnter = TNotifyEvent::Of<&TLog::Enter>(&log);
    ASSERT_FALSE(ShowForm(form).empty());
    EXPECT_EQ(log.Lines, std::vector<std::string>{std::string("enter ") + c.Entered});
    EXPECT_EQ(GtkFocusedControl(form), Child<TEdit>(form, c.Entered));
    form->Hide();
    Settle();
  }
}

}  // namespace keyboard_display
