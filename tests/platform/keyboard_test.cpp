// The keyboard on the headless backend: Return, Escape and BackSpace as
// characters, the Tab walk over controls that own child controls, the keys
// of radio groups, spin edits and tab strips, the context-menu key, and the
// items of lists and memos changed one at a time.
#include <gtest/gtest.h>

#include "platform/app/application.h"
#include "platform/ui/barstabs.h"
#include "platform/ui/headless.h"
#include "platform/ui/miscctrls.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/timers.h"
#include "platform/ui/treeview.h"

namespace {

struct TKeyLog {
  std::vector<std::string> Lines;
  static std::string Name(TObject* AObject) { return static_cast<TComponent*>(AObject)->Name(); }
  void Press(TObject* Sender, char& AKey) {
    Lines.push_back(Name(Sender) + " " + std::to_string(static_cast<int>(AKey)));
    if (Name(Sender) == "Edit" && AKey == '\r') AKey = 0;
  }
  void Click(TObject* Sender) { Lines.push_back(Name(Sender) + " click"); }
  void Enter(TObject* Sender) { Lines.push_back(Name(Sender) + " enter"); }
  void Context(TObject* Sender, TPoint At, bool& AHandled) {
    Lines.push_back(Name(Sender) + " context " + std::to_string(At.X) + "," + std::to_string(At.Y));
    AHandled = true;
  }
};

class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    PinHeadlessFonts();
    FApplication.reset(new TApplication(nullptr));
    FApplication->Initialize();
    TVirtualClock::Install();
    FForm = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), FApplication.get()));
    FForm->SetName("Form");
    FForm->SetBounds(0, 0, 600, 400);
  }
  void TearDown() override {
    FApplication.reset();
    TVirtualClock::Uninstall();
  }
  template <class T>
  T* Add(TWinControl* AParent, const char* AName, TRect ABounds) {
    auto* c = new T(FForm);
    c->SetName(AName);
    c->SetParent(AParent);
    c->SetBoundsRect(ABounds);
    return c;
  }
  TOwned<TApplication> FApplication;
  TForm* FForm = nullptr;
  TKeyLog FLog;
};

// Return, Escape and BackSpace reach OnKeyPress, the previewing form's
// first; a handler that clears Return keeps it from the default button.
TEST_F(KeyboardTest, ReturnEscapeAndBackSpaceAreCharacters) {
  FForm->KeyPreview = true;
  auto* edit = Add<TEdit>(FForm, "Edit", {10, 10, 110, 33});
  auto* other = Add<TEdit>(FForm, "Other", {10, 40, 110, 63});
  auto* ok = Add<TButton>(FForm, "Ok", {10, 70, 80, 95});
  ok->Default = true;
  ok->OnClick = TNotifyEvent::Of<&TKeyLog::Click>(&FLog);
  for (TWinControl* c : std::initializer_list<TWinControl*>{FForm, edit, other})
    c->OnKeyPress = TKeyPressEvent::Of<&TKeyLog::Press>(&FLog);
  FForm->Show();
  struct TCase {
    TWinControl* Focus;
    Word Key;
    std::vector<std::string> Lines;
  };
  const TCase cases[] = {
      {edit, VK_RETURN, {"Form 13", "Edit 13"}},
      {other, VK_RETURN, {"Form 13", "Other 13", "Ok click"}},
      {other, VK_ESCAPE, {"Form 27", "Other 27"}},
      {other, VK_BACK, {"Form 8", "Other 8"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Focus->Name() + " " + std::to_string(c.Key));
    c.Focus->SetFocus();
    FLog.Lines.clear();
    Headless::PressKey(FForm, c.Key);
    EXPECT_EQ(FLog.Lines, c.Lines);
  }
}

// Tab stops at controls that take the keyboard whatever children they
// own (a tree view's scroll bars, a page control's pages), and goes into
// the shown page; Shift+Tab the other way.
TEST_F(KeyboardTest, TabStopsAtControlsThatOwnChildren) {
  auto* first = Add<TEdit>(FForm, "First", {10, 10, 110, 33});
  auto* tree = Add<TTreeView>(FForm, "Tree", {10, 40, 200, 140});
  auto* pages = Add<TPageControl>(FForm, "Pages", {220, 10, 500, 200});
  auto* sheet1 = new TTabSheet(FForm);
  sheet1->SetName("Sheet1");
  sheet1->SetPageControl(pages);
  auto* sheet2 = new TTabSheet(FForm);
  sheet2->SetName("Sheet2");
  sheet2->SetPageControl(pages);
  auto* onPage1 = Add<TEdit>(sheet1, "OnPage1", {10, 10, 100, 33});
  Add<TEdit>(sheet2, "OnPage2", {10, 10, 100, 33});
  auto* last = Add<TEdit>(FForm, "Last", {10, 300, 110, 323});
  pages->SetActivePage(sheet1);
  FForm->Show();
  EXPECT_EQ(FForm->ActiveControl(), first);
  const std::vector<TWinControl*> order = {tree, pages, onPage1, last, first};
  for (TWinControl* expected : order) {
    Headless::PressKey(FForm, VK_TAB);
    EXPECT_EQ(FForm->ActiveControl(), expected) << expected->Name();
  }
  for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
    Headless::PressKey(FForm, VK_TAB, {ssShift});
    EXPECT_EQ(FForm->ActiveControl(), *it) << (*it)->Name();
  }
  // The strip's arrows and accelerators choose the pages.
  pages->SetFocus();
  Headless::PressKey(FForm, VK_RIGHT);
  EXPECT_EQ(pages->ActivePage(), sheet2);
  Headless::PressKey(FForm, VK_HOME);
  EXPECT_EQ(pages->ActivePage(), sheet1);
  sheet2->SetCaption("&Второй");
  last->SetFocus();
  Headless::PressAlt(FForm, "в");
  EXPECT_EQ(pages->ActivePage(), sheet2);
  EXPECT_EQ(FForm->ActiveControl(), pages);
}

// A radio group's arrows move its choice round and click it; a spin
// edit's keys step within its bounds.
TEST_F(KeyboardTest, RadioGroupsAndSpinEditsTakeTheirKeys) {
  auto* radio = Add<TRadioGroup>(FForm, "Radio", {10, 10, 200, 110});
  radio->Items()->SetText("один\nдва\nтри");
  radio->SetItemIndex(0);
  radio->OnClick = TNotifyEvent::Of<&TKeyLog::Click>(&FLog);
  auto* spin = Add<TSpinEdit>(FForm, "Spin", {10, 120, 110, 143});
  spin->SetIntMaxValue(15);
  spin->SetIntIncrement(2);
  FForm->Show();
  radio->Button(0)->SetFocus();
  struct TCase {
    TWinControl* Focus;
    Word Key;
    Integer Value;
  };
  const TCase cases[] = {{radio, VK_DOWN, 1},  {radio, VK_RIGHT, 2}, {radio, VK_DOWN, 0},  {radio, VK_UP, 2},
                         {spin, VK_UP, 2},     {spin, VK_PRIOR, 15}, {spin, VK_DOWN, 13},  {spin, VK_NEXT, 0},
                         {spin, VK_DOWN, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Focus->Name() + " " + std::to_string(c.Key));
    if (c.Focus == spin && !spin->Focused()) spin->SetFocus();
    Headless::PressKey(FForm, c.Key);
    EXPECT_EQ(c.Focus == radio ? radio->ItemIndex() : spin->IntValue(), c.Value);
    if (c.Focus == radio) {
      EXPECT_EQ(FForm->ActiveControl(), radio->Button(c.Value));
    }
  }
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>(4, "Radio click")));
}

// The context-menu key and Shift+F10 ask for the focused control's
// context menu, the point (-1, -1) for the keyboard.
TEST_F(KeyboardTest, TheMenuKeyAsksForTheContextMenu) {
  auto* edit = Add<TEdit>(FForm, "Edit", {10, 10, 110, 33});
  edit->OnContextPopup = TContextPopupEvent::Of<&TKeyLog::Context>(&FLog);
  FForm->Show();
  Headless::PressKey(FForm, VK_APPS);
  Headless::PressKey(FForm, VK_F10, {ssShift});
  Headless::PressKey(FForm, VK_F10);
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"Edit context -1,-1", "Edit context -1,-1"}));
}

// Items changed one at a time: a list box's selection stays with its
// item, a memo's text is its lines', whatever the change.
TEST_F(KeyboardTest, ItemsChangedOneAtATimeKeepTheControlsState) {
  auto* list = Add<TListBox>(FForm, "List", {10, 10, 200, 200});
  list->Items()->SetText("a\nb\nc");
  list->SetItemIndex(1);
  list->Items()->Insert(0, "z");
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_TRUE(list->Selected(2));
  EXPECT_FALSE(list->Selected(1));
  list->Items()->Delete(0);
  EXPECT_EQ(list->ItemIndex(), 1);
  list->Items()->Delete(1);
  EXPECT_EQ(list->ItemIndex(), -1);
  auto* memo = Add<TMemo>(FForm, "Memo", {210, 10, 400, 200});
  struct TStep {
    std::function<void()> Change;
    const char* Text;
  };
  const TStep steps[] = {
      {[&] { memo->Lines()->Add("один"); }, "один"},
      {[&] { memo->Lines()->Add("два"); }, "один\nдва"},
      {[&] { memo->Lines()->Insert(0, "ноль"); }, "ноль\nодин\nдва"},
      {[&] { memo->Lines()->Delete(1); }, "ноль\nдва"},
      {[&] { memo->SetText("x\r\ny\n"); }, "x\r\ny\n"},
      {[&] { memo->Lines()->Add("z"); }, "x\ny\nz"},
      {[&] { memo->Lines()->Clear(); }, ""},
      {[&] { memo->Lines()->Add(""); }, ""},
      {[&] { memo->Lines()->Add("w"); }, "\nw"},
      {[&] { memo->Lines()->Add("v"); }, "\nw\nv"},
  };
  for (const TStep& s : steps) {
    s.Change();
    EXPECT_EQ(memo->Text(), s.Text);
  }
}

}  // namespace
