// The component library on the headless backend: layout, the order of
// mouse and key events, focus and tab order, parent fonts and colours, the
// forms' close and modal rules, handles and monitors, the virtual clock,
// and the translation of the platform's texts.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/app/application.h"
#include "platform/app/translations.h"
#include "platform/ui/addctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/headless.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/timers.h"
#include "tests/support/files.h"

namespace {

// Writes down the events it gets.
class TUiRecorder : public TObject {
  VP_CLASS(TUiRecorder, TObject)
 public:
  TUiRecorder() = default;
  // The shared log that tests compare whole against an expected list, so an extra, missing or
  // reordered event fails the test. Tests with several phases clear it or list everything recorded
  // so far.
  std::vector<AnsiString> Events;
  // The cast is unchecked, so a handler may call this only when its sender is a control. Timer,
  // SetModalResult and Hint are hooked to senders that are not controls, and so they leave the
  // sender alone.
  TControl* Name(TObject* ASender) { return static_cast<TControl*>(ASender); }
  void Click(TObject* S) { Events.push_back(Name(S)->Name() + " click"); }
  void Enter(TObject* S) { Events.push_back(Name(S)->Name() + " enter"); }
  void Exit(TObject* S) { Events.push_back(Name(S)->Name() + " exit"); }
  void Down(TObject* S, TMouseButton, TShiftState, LongInt X, LongInt Y) {
    Events.push_back(Name(S)->Name() + " down " + std::to_string(X) + "," + std::to_string(Y));
  }
  void Up(TObject* S, TMouseButton, TShiftState, LongInt, LongInt) { Events.push_back(Name(S)->Name() + " up"); }
  // Key comes by reference, and zeroing it swallows the keystroke. The test on the name matters
  // because form and edit share this handler: only the form may swallow Q (key code 81), and the
  // edit would otherwise hide whether the form's veto worked.
  void KeyDown(TObject* S, Word& Key, TShiftState) {
    Events.push_back(Name(S)->Name() + " keydown " + std::to_string(Key));
    if (Name(S)->Name() == "Form" && Key == 'Q') Key = 0;
  }
  void KeyPress(TObject* S, char& Key) { Events.push_back(Name(S)->Name() + " keypress " + AnsiString(1, Key)); }
  // Puts a different character in place of the typed one, by reference. With form and edit both
  // hooked, the form logs ё, changes it, and the edit then logs Ё.
  void UTF8Press(TObject* S, TUTF8Char& Key) {
    Events.push_back(Name(S)->Name() + " utf8 " + Key);
    if (Key == "ё") Key = "Ё";
  }
  // Logs the virtual time at which the handler runs, which shows whether the clock stands at each
  // timer's due time or has already jumped to the end of the advance.
  void Timer(TObject* S) { Events.push_back("timer " + std::to_string(TVirtualClock::Now())); }
  // Modal must be set before the timer that calls this can fire; it is dereferenced without a
  // check.
  void SetModalResult(TObject*) {
    Events.push_back("modal result");
    Modal->SetModalResult(mrYes);
  }
  void Hint(TObject*) { Events.push_back("hint " + Application->Hint()); }
  // The text is logged and compared before the dot is added. The log therefore holds the hint as
  // the control gave it, while the hint window shows it with the dot, and a test can tell that the
  // window uses the changed text.
  void ShowHint(AnsiString& AHint, bool& ACanShow, THintInfo& AInfo) {
    Events.push_back("show " + AHint + " over " + static_cast<TControl*>(AInfo.HintControl)->Name());
    if (AHint == "Нет") ACanShow = false;
    AHint += ".";
  }
  void HideOnClose(TObject*, TCloseAction& AAction) { AAction = caHide; }
  void FreeOnClose(TObject*, TCloseAction& AAction) { AAction = caFree; }
  void NoClose(TObject*, bool& ACanClose) { ACanClose = false; }
  // Not owned; the test that hooks SetModalResult points it at its dialog.
  TCustomForm* Modal = nullptr;
};
VP_IMPLEMENT_CLASS(TUiRecorder)

class UiTest : public testing::Test {
 public:
  // Public because the tests are derived classes and take the address as &UiTest::ClickButton,
  // which C++ refuses for a protected member named through the base. The button travels through
  // the queue as an integer, so it must still exist when the call runs.
  void ClickButton(PtrInt AButton) { Headless::Click(reinterpret_cast<TButton*>(AButton)); }

 protected:
  void SetUp() override {
    PinHeadlessFonts();
    FApplication.reset(new TApplication(nullptr));
    FApplication->Initialize();
    TVirtualClock::Install();
  }
  // The application goes first, while the virtual clock is still installed, so that whatever it
  // owns, timers included, is torn down under the clock it was made with. R is a member and
  // outlives this, so handlers bound to it stay valid during the teardown.
  void TearDown() override {
    FApplication.reset();
    TVirtualClock::Uninstall();
  }
  // Makes a control owned by FForm, the form made last, whatever AParent is. Controls of one form
  // must therefore be added before NewForm is called for the next, or they get the wrong owner.
  // The bounds are in the parent's coordinates, and the caller must not free the result by habit:
  // the form owns it.
  template <class T>
  T* Add(TWinControl* AParent, const char* AName, TRect ABounds) {
    auto* c = new T(FForm);
    c->SetName(AName);
    c->SetParent(AParent);
    c->SetBoundsRect(ABounds);
    return c;
  }
  // Makes a 400 by 300 form owned by the application and remembers it in FForm as the owner for
  // later Add calls. A second call replaces FForm but leaves the earlier form alive. The expected
  // rectangles in the layout tests are worked out from this size.
  TForm* NewForm(const char* AName = "Form") {
    FForm = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), FApplication.get()));
    FForm->SetName(AName);
    FForm->SetBounds(0, 0, 400, 300);
    return FForm;
  }

  TOwned<TApplication> FApplication;
  TForm* FForm = nullptr;
  TOwned<TUiRecorder> R{new TUiRecorder()};
};

TEST_F(UiTest, AlignedChildrenTakeThePlatformsOrder) {
  TForm* form = NewForm();
  // Made in another order than they are placed in.
  auto* client = Add<TCustomControl>(form, "Client", {0, 0, 10, 10});
  client->SetAlign(alClient);
  auto* right = Add<TCustomControl>(form, "Right", {0, 0, 60, 10});
  right->SetAlign(alRight);
  auto* bottom = Add<TCustomControl>(form, "Bottom", {0, 0, 10, 20});
  bottom->SetAlign(alBottom);
  auto* left = Add<TCustomControl>(form, "Left", {0, 0, 50, 10});
  left->SetAlign(alLeft);
  left->BorderSpacing()->SetAround(2);
  auto* top = Add<TCustomControl>(form, "Top", {0, 0, 10, 30});
  top->SetAlign(alTop);
  // Top and bottom are placed first and take the full width: 0 to 30 at the top, 280 to 300 at the
  // bottom. The other three share the band from 30 to 280.
  EXPECT_EQ(top->BoundsRect(), (TRect{0, 0, 400, 30}));
  EXPECT_EQ(bottom->BoundsRect(), (TRect{0, 280, 400, 300}));
  // The border of 2 insets the control on each side while its width stays 50: across from 2 to 52,
  // down from 30 + 2 to 280 - 2.
  EXPECT_EQ(left->BoundsRect(), (TRect{2, 32, 52, 278}));
  EXPECT_EQ(right->BoundsRect(), (TRect{340, 30, 400, 280}));
  // The client takes what is left. It starts at 54, since the left control's border counts as used
  // space (52 + 2), and ends at 400 - 60 = 340.
  EXPECT_EQ(client->BoundsRect(), (TRect{54, 30, 340, 280}));
  // The layout follows the form's size.
  form->SetBounds(0, 0, 500, 400);
  EXPECT_EQ(client->BoundsRect(), (TRect{54, 30, 440, 380}));
}

// The form grows by 100 across and 40 down, and each control shows one way of following. The
// second half checks that a constraint acts at once on the present size and again on each later
// SetBounds.
TEST_F(UiTest, AnchorsKeepDistancesAndConstraintsLimitSizes) {
  TForm* form = NewForm();
  auto* corner = Add<TButton>(form, "Corner", {300, 250, 380, 280});
  corner->SetAnchors({akRight, akBottom});
  auto* wide = Add<TEdit>(form, "Wide", {10, 10, 390, 33});
  wide->SetAnchors({akLeft, akTop, akRight});
  auto* middle = Add<TButton>(form, "Middle", {150, 100, 250, 125});
  middle->SetAnchors({});
  form->SetBounds(0, 0, 500, 340);
  // Anchored right and bottom only, it keeps its distance of 20 from both edges and so moves by
  // the full growth: 300 + 100 and 250 + 40, at the same size.
  EXPECT_EQ(corner->BoundsRect(), (TRect{400, 290, 480, 320}));
  // Anchored on both sides, it stretches instead of moving: the left edge stays at 10 and the
  // right edge stays 10 from the form's.
  EXPECT_EQ(wide->BoundsRect(), (TRect{10, 10, 490, 33}));
  // With no anchors the control moves by half the growth and keeps its size: 150 + 50 across, 100
  // + 20 down.
  EXPECT_EQ(middle->BoundsRect(), (TRect{200, 120, 300, 145}));
  middle->Constraints()->SetMaxWidth(60);
  middle->Constraints()->SetMinHeight(40);
  // Setting the limits resizes the control without a new SetBounds: the width drops from 100 to 60
  // and the height rises from 25 to 40.
  EXPECT_EQ(middle->Width(), 60);
  EXPECT_EQ(middle->Height(), 40);
  middle->SetBounds(0, 0, 10, 10);
  // A width of 10 is below the maximum of 60 and stays; a height of 10 is below the minimum and
  // becomes 40.
  EXPECT_EQ(middle->BoundsRect(), (TRect{0, 0, 10, 40}));
}

TEST_F(UiTest, MouseEventsComeDownClickUp) {
  TForm* form = NewForm();
  auto* label = Add<TLabel>(form, "Label", {10, 10, 110, 30});
  label->OnMouseDown = TMouseEvent::Of<&TUiRecorder::Down>(R.get());
  label->OnClick = TNotifyEvent::Of<&TUiRecorder::Click>(R.get());
  label->OnMouseUp = TMouseEvent::Of<&TUiRecorder::Up>(R.get());
  Headless::Click(label, 5, 6);
  EXPECT_EQ(R->Events, (std::vector<AnsiString>{"Label down 5,6", "Label click", "Label up"}));
  // Up outside the control: no click.  A disabled control gets nothing.
  R->Events.clear();
  // The messages are sent by hand here because down and up need different places. The label is 100
  // wide, so an up at 500 lies outside it: the control that took the down still hears the up, but
  // no click comes between.
  label->WMMouseDown(mbLeft, {}, 5, 6);
  label->WMMouseUp(mbLeft, {}, 500, 6);
  label->SetEnabled(false);
  Headless::Click(label);
  EXPECT_EQ(R->Events, (std::vector<AnsiString>{"Label down 5,6", "Label up"}));
}

TEST_F(UiTest, KeysGoToThePreviewingFormFirst) {
  TForm* form = NewForm();
  form->KeyPreview = true;
  auto* edit = Add<TEdit>(form, "Edit", {10, 10, 110, 33});
  // One recorder serves both controls; the name at the head of each entry tells them apart.
  for (TWinControl* c : std::initializer_list<TWinControl*>{form, edit}) {
    c->OnKeyDown = TKeyEvent::Of<&TUiRecorder::KeyDown>(R.get());
    c->OnKeyPress = TKeyPressEvent::Of<&TUiRecorder::KeyPress>(R.get());
    c->OnUTF8KeyPress = TUTF8KeyPressEvent::Of<&TUiRecorder::UTF8Press>(R.get());
  }
  form->Show();
  // For "a" each stage visits the form and then the edit: key down with the code 65, then the
  // UTF-8 press followed by the plain press. Q stops at the form's key down, so no press of it
  // follows. For ё only the UTF-8 event is expected, as it does not fit the single char of
  // OnKeyPress.
  Headless::TypeText(form, "aQё");
  EXPECT_EQ(R->Events, (std::vector<AnsiString>{"Form keydown 65", "Edit keydown 65", "Form utf8 a", "Form keypress a",
                                                "Edit utf8 a", "Edit keypress a", "Form keydown 81", "Form utf8 ё",
                                                "Edit utf8 Ё"}));
  // The key the form cleared never reached the edit; the character a
  // handler changed is the one typed.
  EXPECT_EQ(edit->Text(), "aЁ");
  // Backspace must take away the whole character Ё, which is two bytes in UTF-8, and not just its
  // last byte.
  Headless::PressKey(form, 8);
  EXPECT_EQ(edit->Text(), "a");
}

TEST_F(UiTest, TabAndSelectNextVisitTheTabStopsInOrder) {
  TForm* form = NewForm();
  auto* a = Add<TEdit>(form, "A", {0, 0, 10, 10});
  auto* b = Add<TButton>(form, "B", {0, 20, 10, 30});
  auto* c = Add<TButton>(form, "C", {0, 40, 10, 50});
  auto* d = Add<TEdit>(form, "D", {0, 60, 10, 70});
  // Moves C to the front, giving the order C, A, B, D. B is no tab stop and D is disabled, so
  // tabbing goes round C and A alone, and every further step in either direction wraps.
  c->SetTabOrder(0);
  b->SetTabStop(false);
  d->SetEnabled(false);
  for (TWinControl* w : std::initializer_list<TWinControl*>{a, b, c, d}) {
    w->OnEnter = TNotifyEvent::Of<&TUiRecorder::Enter>(R.get());
    w->OnExit = TNotifyEvent::Of<&TUiRecorder::Exit>(R.get());
  }
  form->Show();
  EXPECT_EQ(form->ActiveControl(), c);
  Headless::PressKey(form, 9);
  EXPECT_EQ(form->ActiveControl(), a);
  // Going forward from A passes B and D and wraps to C. The next check asks the screen instead of
  // the form, so both views of the focus have to agree.
  form->SelectNext(a, true, true);
  EXPECT_EQ(Screen()->ActiveControl(), c);
  Headless::PressKey(form, 9, {ssShift});
  EXPECT_EQ(form->ActiveControl(), a);
  // Leaving comes before entering at each change, and the first entry has no exit before it
  // because nothing had the focus when the form was shown.
  EXPECT_EQ(R->Events,
            (std::vector<AnsiString>{"C enter", "C exit", "A enter", "A exit", "C enter", "C exit", "A enter"}));
}

TEST_F(UiTest, ChildrenFollowTheParentsFontAndColour) {
  TForm* form = NewForm();
  auto* label = Add<TLabel>(form, "Label", {0, 0, 10, 10});
  auto* edit = Add<TEdit>(form, "Edit", {0, 20, 10, 30});
  form->Font()->SetSize(14);
  form->SetColor(clRed);
  EXPECT_EQ(label->Font()->Size(), 14);
  EXPECT_EQ(edit->Font()->Size(), 14);
  EXPECT_EQ(label->Color(), clRed);
  // The edit follows the parent's font but not its colour: it is still painted in the window
  // colour on a red form.
  EXPECT_EQ(edit->PaintColor(), clWindow);
  // Changing any part of the label's own font cuts it loose from the parent. It keeps the 14 it
  // had taken over, and the later change to 8 reaches only the edit.
  label->Font()->SetStyle({fsBold});
  EXPECT_FALSE(label->ParentFont());
  form->Font()->SetSize(8);
  EXPECT_EQ(label->Font()->Size(), 14);
  EXPECT_EQ(edit->Font()->Size(), 8);
  // The label is painted in the form's colour, its text in its font's.
  form->Show();
  // The point (200, 200) lies outside both children, so this reads the form's own background.
  EXPECT_EQ(Headless::Pixel(form, 200, 200), clRed);
}

TEST_F(UiTest, CloseFollowsTheCloseActionAndCloseQuery) {
  NewForm("Main");
  FApplication->CreateForm(TForm::StaticClass());
  TForm* form = NewForm("Other");
  form->Show();
  form->OnCloseQuery = TCloseQueryEvent::Of<&TUiRecorder::NoClose>(R.get());
  form->Close();
  EXPECT_TRUE(form->Visible());
  // The query handler must go first: as long as it answers no, Close stops there and the close
  // action under test is not carried out.
  form->OnCloseQuery = TCloseQueryEvent();
  form->OnClose = TCloseEvent::Of<&TUiRecorder::HideOnClose>(R.get());
  form->Close();
  EXPECT_FALSE(form->Visible());
  // caFree outside the form's own events: freed on the loop's next turn.
  form->Show();
  form->OnClose = TCloseEvent::Of<&TUiRecorder::FreeOnClose>(R.get());
  // A shared cell holding the form's address, emptied when the form is destroyed. It lets the test
  // ask whether the form is still there without touching the form, which must not be used once the
  // loop has run.
  std::shared_ptr<TControl*> ref = form->Ref();
  form->Close();
  EXPECT_TRUE(*ref);
  TVirtualClock::RunUntilIdle();
  EXPECT_FALSE(*ref);
  // Closing the main form ends the program.
  static_cast<TCustomForm*>(FApplication->MainForm())->Close();
  EXPECT_TRUE(FApplication->Terminated());
}

TEST_F(UiTest, ShowModalBlocksTheOtherFormsUntilModalResultIsSet) {
  TForm* main = NewForm("Main");
  main->Show();
  auto* button = Add<TButton>(main, "Button", {0, 0, 10, 10});
  button->OnClick = TNotifyEvent::Of<&TUiRecorder::Click>(R.get());
  TForm* dialog = NewForm("Dialog");
  // Must be set before ShowModal, since the recorder closes the dialog through it from inside the
  // modal loop.
  R->Modal = dialog;
  auto* timer = new TTimer(dialog);
  timer->SetInterval(500);
  timer->SetOnTimer(TNotifyEvent::Of<&TUiRecorder::SetModalResult>(R.get()));
  // A click on the main form while the dialog is up does nothing.
  FApplication->QueueAsyncCall(TAsyncDataEvent::Of<&UiTest::ClickButton>(this), reinterpret_cast<PtrInt>(button));
  EXPECT_EQ(dialog->ShowModal(), mrYes);
  // The virtual clock stands exactly at the timer's interval: the modal loop moved time on to the
  // next due timer without real waiting.
  EXPECT_EQ(TVirtualClock::Now(), 500u);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_EQ(R->Events, std::vector<AnsiString>{"modal result"});
  Headless::Click(button);
  EXPECT_EQ(R->Events, (std::vector<AnsiString>{"modal result", "Button click"}));
  // The main form is still visible, and a form already on the screen cannot be shown modally.
  EXPECT_THROW(main->ShowModal(), RaisedException);
}

// Return goes to the control that wants it (a memo's new line), else to
// the focused button, and only then to the default button; Escape to the
// cancel button from every control.
TEST_F(UiTest, ReturnAndEscapeGoWhereTheFocusIs) {
  TForm* form = NewForm();
  auto* memo = Add<TMemo>(form, "Memo", {10, 10, 200, 80});
  auto* edit = Add<TEdit>(form, "Edit", {10, 90, 200, 113});
  auto* ok = Add<TButton>(form, "Ok", {10, 120, 85, 145});
  ok->Default = true;
  ok->ModalResult = mrOK;
  auto* cancel = Add<TButton>(form, "Cancel", {95, 120, 170, 145});
  cancel->Cancel = true;
  cancel->ModalResult = mrCancel;
  form->Show();
  EXPECT_EQ(form->ActiveControl(), memo);
  Headless::TypeText(form, "один");
  // The memo wants returns at first, so the key makes a new line and the default button is not
  // pressed; the result therefore stays mrNone.
  Headless::PressKey(form, VK_RETURN);
  Headless::TypeText(form, "два");
  EXPECT_EQ(form->ModalResult(), mrNone);
  EXPECT_EQ(memo->Text(), "один\nдва");
  struct TCase {
    TWinControl* Focus;
    Word Key;
    bool WantReturns;
    TModalResult Result;
  };
  // Memo and Return without WantReturns shows the key falling through to the default button.
  // Cancel and Return gives mrCancel, not mrOK, because a focused button comes before the default
  // one.
  const TCase cases[] = {
      {memo, VK_RETURN, false, mrOK}, {memo, VK_ESCAPE, true, mrCancel}, {edit, VK_RETURN, true, mrOK},
      {edit, VK_ESCAPE, true, mrCancel}, {ok, VK_RETURN, true, mrOK},  {ok, VK_ESCAPE, true, mrCancel},
      {cancel, VK_RETURN, true, mrCancel}, {cancel, VK_ESCAPE, true, mrCancel},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Focus->Name() + " " + std::to_string(c.Key) + (c.WantReturns ? "" : " without WantReturns"));
    memo->WantReturns = c.WantReturns;
    // The result stays set after a button is pressed. Without the reset a case could pass on the
    // answer of the one before it.
    form->SetModalResult(mrNone);
    c.Focus->SetFocus();
    Headless::PressKey(form, c.Key);
    EXPECT_EQ(form->ModalResult(), c.Result);
  }
  // None of the cases may have left a new line in the memo, not even the one where Return passed
  // it by.
  EXPECT_EQ(memo->Text(), "один\nдва");
}

// An edit selects its whole text when it is entered and AutoSelect says
// so, and not before: the typing then replaces it.
TEST_F(UiTest, AnEditSelectsItsTextOnEntryWhenAutoSelectSaysSo) {
  TForm* form = NewForm();
  auto* button = Add<TButton>(form, "Button", {10, 10, 85, 35});
  auto* edit = Add<TEdit>(form, "Edit", {10, 40, 200, 63});
  auto* plain = Add<TEdit>(form, "Plain", {10, 70, 200, 93});
  auto* memo = Add<TMemo>(form, "Memo", {10, 100, 200, 160});
  edit->SetText("ЖЖЖ");
  plain->SetText("ЖЖЖ");
  plain->AutoSelect = false;
  memo->SetText("строка");
  // Puts the focus on the button when the form is shown. Were the edit first, it would be entered
  // at once and the check that nothing is selected beforehand would mean nothing.
  button->SetTabOrder(0);
  form->Show();
  EXPECT_EQ(form->ActiveControl(), button);
  EXPECT_EQ(edit->SelLength(), 0);
  Headless::PressKey(form, VK_TAB);
  EXPECT_EQ(form->ActiveControl(), edit);
  EXPECT_EQ(edit->SelStart(), 0);
  // Selection is counted in characters: the three letters take six bytes in UTF-8, yet the length
  // is 3.
  EXPECT_EQ(edit->SelLength(), 3);
  Headless::TypeText(form, "д");
  EXPECT_EQ(edit->Text(), "д");
  Headless::PressKey(form, VK_TAB);
  EXPECT_EQ(form->ActiveControl(), plain);
  EXPECT_EQ(plain->SelLength(), 0);
  Headless::TypeText(form, "д");
  // With nothing selected the caret is at the end of the text, so the letter is appended.
  EXPECT_EQ(plain->Text(), "ЖЖЖд");
  memo->SetFocus();
  // Entering a memo selects nothing, although its AutoSelect was not touched.
  EXPECT_EQ(memo->SelLength(), 0);
}

// A label's accelerator typed with Alt (a Cyrillic one too, either case)
// moves the focus to its FocusControl; the letter is underlined.  Without
// ShowAccelChar, or with a control that cannot take the focus, nothing
// moves.
TEST_F(UiTest, ALabelsAcceleratorFocusesItsControl) {
  TForm* form = NewForm();
  auto* city = Add<TLabel>(form, "CityLabel", {10, 10, 100, 27});
  auto* cityEdit = Add<TEdit>(form, "City", {110, 10, 250, 33});
  auto* street = Add<TLabel>(form, "StreetLabel", {10, 40, 100, 57});
  auto* streetEdit = Add<TEdit>(form, "Street", {110, 40, 250, 63});
  auto* other = Add<TEdit>(form, "Other", {110, 70, 250, 93});
  auto* plain = Add<TLabel>(form, "Plain", {10, 100, 100, 117});
  city->SetCaption("&Город:");
  city->FocusControl = cityEdit;
  street->SetCaption("&Street:");
  street->FocusControl = streetEdit;
  // The same accelerator as the city label, leading to another edit. If ShowAccelChar were
  // ignored, Alt+Г could land on Other instead.
  plain->SetCaption("&Город:");
  plain->ShowAccelChar = false;
  plain->FocusControl = other;
  other->SetTabOrder(0);
  form->Show();
  struct TCase {
    const char* Typed;
    TWinControl* Focused;
  };
  // Cities and streets alternate so that each of the first four cases has to move the focus. The
  // last letter belongs to no label, and the focus stays on Street.
  const TCase cases[] = {{"г", cityEdit}, {"s", streetEdit}, {"Г", cityEdit}, {"S", streetEdit}, {"x", streetEdit}};
  EXPECT_EQ(form->ActiveControl(), other);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    Headless::PressAlt(form, c.Typed);
    EXPECT_EQ(form->ActiveControl(), c.Focused);
  }
  // Street still has the focus from the last case. A disabled target must leave it there, neither
  // clearing it nor passing it to the next control.
  cityEdit->SetEnabled(false);
  Headless::PressAlt(form, "г");
  EXPECT_EQ(form->ActiveControl(), streetEdit);
  // The label beside one without the accelerator: they differ under the
  // first letter alone.
  auto* same = Add<TLabel>(form, "Same", {10, 130, 100, 147});
  same->SetCaption("Город:");
  Headless::PaintPending();
  const Integer letter = form->WindowCanvas()->TextWidth("Г");
  Integer under = 0, beside = 0;
  // The two labels sit at the same x, at y 10 and y 130, so their pixels can be compared one to
  // one. Differences are counted apart for the columns of the first letter and for the rest: the
  // underline must give nearly a letter's width of them, and the rest none, which also shows that
  // the ampersand is not drawn and takes no room.
  for (Integer y = 0; y < city->Height(); ++y)
    for (Integer x = 0; x < city->Width(); ++x)
      (x < letter ? under : beside) += Headless::Pixel(form, 10 + x, 10 + y) != Headless::Pixel(form, 10 + x, 130 + y);
  EXPECT_GE(under, letter - 2);
  EXPECT_EQ(beside, 0);
  // A doubled ampersand becomes one that is shown, and the single one before the accelerator is
  // dropped. At is a byte offset into the shown text, hence the size of the prefix and not its
  // count of letters. A Length of 0 means there is no accelerator.
  EXPECT_EQ(AcceleratorOf("Сохранить && &выйти").Shown, "Сохранить & выйти");
  EXPECT_EQ(AcceleratorOf("Сохранить && &выйти").At, std::string("Сохранить & ").size());
  EXPECT_EQ(AcceleratorOf("Сохранить && выйти").Length, 0u);
}

// The pointer resting on a control with a hint: the hint window shows its
// short part below the pointer after HintPause, goes after HintHidePause,
// at a click, or when the pointer moves on; the next control's hint comes
// after HintShortPause while hints show.  The application hears each
// change of the long part (OnHint) and has the last word (OnShowHint).
TEST_F(UiTest, HintsShowBelowThePointerAfterThePauseAndGo) {
  TForm* form = NewForm();
  form->SetShowHint(true);
  auto* save = Add<TButton>(form, "Save", {10, 10, 110, 35});
  save->SetHint("Сохранить документ на диск|Записывает документ в файл");
  auto* open = Add<TButton>(form, "Open", {120, 10, 220, 35});
  open->SetHint("Открыть");
  auto* silent = Add<TButton>(form, "Silent", {230, 10, 330, 35});
  silent->SetHint("Нет");
  auto* quiet = Add<TPanel>(form, "Quiet", {10, 100, 110, 150});
  quiet->SetHint("Молчу");
  quiet->SetShowHint(false);
  // The application's properties hand their settings and OnHint over.
  auto* properties = new TApplicationProperties(form);
  properties->SetHintHidePause(2000);
  EXPECT_EQ(FApplication->HintHidePause, 2000);
  properties->OnHint = TNotifyEvent::Of<&TUiRecorder::Hint>(R.get());
  FApplication->OnShowHint = TShowHintEvent::Of<&TUiRecorder::ShowHint>(R.get());
  form->Show();
  // Moves the pointer as a user would: first the cursor's position on the screen, then the move
  // message in the control's own coordinates. Both must name the same point, since the expected
  // place of the hint window is worked out from it.
  auto pointAt = [&](TControl* AControl, Integer X, Integer Y) {
    Mouse()->SetCursorPos(AControl->ClientToScreen({X, Y}));
    AControl->WMMouseMove({}, X, Y);
  };
  // A dash stands for no visible hint, whether the window was never made or is only hidden.
  auto shown = [] { return HintWindow() && HintWindow()->Visible() ? HintWindow()->Caption() : AnsiString("-"); };
  pointAt(save, 5, 5);
  pointAt(save, 6, 5);
  // Stops one millisecond short of the pause of 500, so the next step shows that the hint comes
  // exactly when it is due.
  TVirtualClock::Advance(499);
  EXPECT_EQ(shown(), "-");
  TVirtualClock::Advance(1);
  EXPECT_EQ(shown(), "Сохранить документ на диск.");
  // The second move, to (6, 5), is the one that counts for the place of the window, not the point
  // where the pointer entered the control.
  const TPoint pointer = save->ClientToScreen({6, 5});
  EXPECT_EQ(HintWindow()->Left(), pointer.X);
  EXPECT_EQ(HintWindow()->Top(), pointer.Y + 20);
  // The window is measured for the text with the handler's dot, so it must be sized after
  // OnShowHint has run.
  EXPECT_GE(HintWindow()->Width(), HintWindow()->WindowCanvas()->TextWidth("Сохранить документ на диск."));
  EXPECT_EQ(HintControl(), save);
  // The next control's hint at once while hints show.
  pointAt(open, 5, 5);
  EXPECT_EQ(shown(), "Открыть.");
  TVirtualClock::Advance(2000);
  EXPECT_EQ(shown(), "-");
  // Gone by the clock, it comes back only over another control.
  pointAt(open, 7, 7);
  // Longer than the pause before a hint and the hiding pause together, so a hint that came back on
  // this control would be caught neither by luck nor by timing: the log below has only one "show"
  // for Open.
  TVirtualClock::Advance(3000);
  EXPECT_EQ(shown(), "-");
  // The application said no; a click takes a hint away.
  pointAt(silent, 5, 5);
  TVirtualClock::Advance(500);
  EXPECT_EQ(shown(), "-");
  pointAt(save, 5, 5);
  TVirtualClock::Advance(500);
  EXPECT_EQ(shown(), "Сохранить документ на диск.");
  save->WMMouseDown(mbLeft, {ssLeft}, 5, 5);
  EXPECT_EQ(shown(), "-");
  save->WMMouseUp(mbLeft, {}, 5, 5);
  // Over a control whose ShowHint is off: none; leaving the form: none.
  pointAt(quiet, 5, 5);
  TVirtualClock::Advance(1000);
  EXPECT_EQ(shown(), "-");
  EXPECT_EQ(HintControl(), nullptr);
  // Entering a control logs its long part at once, and "show" follows when the window is due. A
  // second move inside the same control adds nothing. The last entry is empty because Quiet shows
  // no hints, which clears the text the application held.
  EXPECT_EQ(R->Events, (std::vector<AnsiString>{"hint Записывает документ в файл", "show Сохранить документ на диск over Save",
                                                "hint Открыть", "show Открыть over Open", "hint Нет", "show Нет over Silent",
                                                "hint Записывает документ в файл",
                                                "show Сохранить документ на диск over Save", "hint "}));
  FApplication->OnShowHint = TShowHintEvent();
}

// A form made while no modal form was up, shown modally from inside
// another modal form, takes the input itself (its OK button closes it).
struct TNestedModal {
  TApplication* App = nullptr;
  TForm* Inner = nullptr;
  TForm* Outer = nullptr;
  TButton* Ok = nullptr;
  Integer Result = 0;
  // Runs inside Outer's modal loop. The click has to be queued before Inner->ShowModal, which
  // blocks: only the inner loop can deliver it, and nothing else would close the form. Outer gets
  // its result afterwards, which lets the test's own ShowModal return.
  void Run(PtrInt) {
    App->QueueAsyncCall(TAsyncDataEvent::Of<&TNestedModal::Click>(this), 0);
    Result = Inner->ShowModal();
    Outer->SetModalResult(mrCancel);
  }
  void Click(PtrInt) { Headless::Click(Ok); }
};

TEST_F(UiTest, AFormMadeBeforeAModalFormTakesInputWhenModalItself) {
  NewForm("Main")->Show();
  TNestedModal nested;
  nested.App = FApplication.get();
  // Inner and its button come before Outer for two reasons: the case under test needs a form older
  // than the modal one, and Add gives the button to the form made last.
  nested.Inner = NewForm("Inner");
  nested.Ok = Add<TButton>(nested.Inner, "Ok", {0, 0, 10, 10});
  nested.Ok->ModalResult = mrOK;
  nested.Outer = NewForm("Outer");
  FApplication->QueueAsyncCall(TAsyncDataEvent::Of<&TNestedModal::Run>(&nested), 0);
  EXPECT_EQ(nested.Outer->ShowModal(), mrCancel);
  EXPECT_EQ(nested.Result, mrOK);
  EXPECT_TRUE(nested.Inner->AcceptsInput());
}

TEST_F(UiTest, HandlesAreOpaqueNumbersAndMonitorsComeFromTheBackend) {
  TForm* form = NewForm();
  const QWord handle = form->Handle();
  // The handle does not fit in 32 bits, so code that stores it in a narrower type fails here
  // instead of by chance.
  EXPECT_GT(handle, QWord(0xFFFFFFFF));
  EXPECT_EQ(TWinControl::FindByHandle(handle), form);
  EXPECT_EQ(Screen()->MonitorFromWindow(handle), Screen()->PrimaryMonitor());
  // A number that belongs to no window gives no monitor with mdNull and the primary one with
  // mdNearest. A point far off the 1280 by 1024 desktop behaves the same way, and leaving the flag
  // out acts like mdNearest.
  EXPECT_EQ(Screen()->MonitorFromWindow(handle + 12345, mdNull), nullptr);
  EXPECT_EQ(Screen()->MonitorFromWindow(handle + 12345, mdNearest), Screen()->PrimaryMonitor());
  EXPECT_EQ(Screen()->MonitorFromPoint({5000, 5000}, mdNull), nullptr);
  EXPECT_EQ(Screen()->MonitorFromPoint({5000, 5000}), Screen()->PrimaryMonitor());
  EXPECT_EQ(Screen()->DesktopRect(), (TRect{0, 0, 1280, 1024}));
  EXPECT_EQ(Screen()->PixelsPerInch(), 96);
  // The application's handle can be set to the value it already has; flipping one bit gives a
  // value sure to differ, and that is refused.
  EXPECT_NO_THROW(FApplication->SetHandle(FApplication->Handle()));
  EXPECT_THROW(FApplication->SetHandle(FApplication->Handle() ^ 1), RaisedException);
}

TEST_F(UiTest, TheVirtualClockFiresTimersInOrder) {
  auto* fast = new TTimer(FApplication.get());
  fast->SetInterval(300);
  fast->SetOnTimer(TNotifyEvent::Of<&TUiRecorder::Timer>(R.get()));
  auto* slow = new TTimer(FApplication.get());
  slow->SetInterval(500);
  slow->SetOnTimer(TNotifyEvent::Of<&TUiRecorder::Timer>(R.get()));
  // A single advance stops at each due time on its way: 300, 600 and 900 for one timer, 500 and
  // 1000 for the other, merged by time. The end is included, since the timer due at exactly 1000
  // still fires.
  TVirtualClock::Advance(1000);
  EXPECT_EQ(R->Events, (std::vector<AnsiString>{"timer 300", "timer 500", "timer 600", "timer 900", "timer 1000"}));
  // Both timers repeat, so they have to be freed before the clock can report that none is pending.
  fast->Free();
  slow->Free();
  EXPECT_EQ(TVirtualClock::PendingTimers(), 0);
  // With nothing to wait for, waiting is a mistake of the test.
  EXPECT_THROW(FApplication->HandleMessage(), RaisedException);
}

TEST(Translations, APOFileTranslatesByTheEnglishTextAndAMalformedOneIsIgnored) {
  test_support::TTempDir dir;
  // Covers the header with its empty msgid, comments, a context line, and a translation continued
  // on a second line after an empty msgstr. The caption looked up for Yes comes back without its
  // ampersand.
  const std::string good = dir.Write("good.po",
                                     "# comment\nmsgid \"\"\nmsgstr \"Content-Type: text/plain\\n\"\n\n"
                                     "#: lclstrconsts.rsmbyes\nmsgid \"&Yes\"\nmsgstr \"&Да\"\n\n"
                                     "msgctxt \"x\"\nmsgid \"Cancel\"\nmsgstr \"\"\n\"Отмена\"\n");
  // The last string has no closing quote. The file is refused as a whole: its entry for No is not
  // taken, and the translations loaded before stay in force.
  const std::string bad = dir.Write("bad.po", "msgid \"&No\"\nmsgstr \"&Нет\n");
  ASSERT_TRUE(LoadTranslations(good));
  EXPECT_EQ(ButtonCaption(IDYES), "Да");
  EXPECT_EQ(ButtonCaption(IDCANCEL), "Отмена");
  EXPECT_EQ(ButtonCaption(IDNO), "No");
  EXPECT_FALSE(LoadTranslations(bad));
  EXPECT_EQ(ButtonCaption(IDYES), "Да");
  EXPECT_EQ(ButtonCaption(IDNO), "No");
  // An empty file is valid and replaces the earlier translations with none. This also puts the
  // English captions back for the tests that run later in the same process.
  ASSERT_TRUE(LoadTranslations(dir.Write("empty.po", "")));
  EXPECT_EQ(ButtonCaption(IDYES), "Yes");
}

}  // namespace

#include "tests/support/formchurn.h"
#include "tests/support/forms.h"

namespace {

TEST(FormChurn, AThousandFormsAndTheirPeersGoAway) {
  test_support::CheckFormChurn([] { Headless::PaintPending(); });
}

}  // namespace

namespace {

TEST_F(UiTest, AStoredFormOfThePlatformReads) {
  // The reader makes the children from the class names in the text, so the classes must be
  // registered before it runs. The same list is taken out at the end to keep the registry as other
  // tests expect it.
  RegisterClasses({TForm::StaticClass(), TButton::StaticClass(), TEdit::StaticClass(), TLabel::StaticClass()});
  auto* form = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), FApplication.get()));
  ReadComponentFromText(test_support::FormText("ui/stored_form"), form);
  EXPECT_EQ(form->Caption(), "Form1");
  EXPECT_EQ(form->FormBorderStyle(), bsDialog);
  EXPECT_EQ(form->Font()->Size(), 10);
  auto* label = static_cast<TLabel*>(form->FindComponent("Label1"));
  auto* edit = static_cast<TEdit*>(form->FindComponent("Edit1"));
  // The label's anchor names another component, so the reference can be resolved only by name
  // within the form.
  EXPECT_EQ(label->AnchorSideLeft()->Control(), edit);
  EXPECT_EQ(label->AnchorSideBottom()->Side, asrBottom);
  EXPECT_EQ(label->Parent(), form);
  EXPECT_EQ(edit->Text(), "Edit1");
  // Freeing the edit must clear the label's anchor to it, or the next layout would follow a
  // pointer to a destroyed control.
  edit->Free();
  EXPECT_EQ(label->AnchorSideLeft()->Control(), nullptr);
  UnRegisterClasses({TForm::StaticClass(), TButton::StaticClass(), TEdit::StaticClass(), TLabel::StaticClass()});
}

// Children read from text are placed once all of them are read and sized
// (auto-sized labels stacked by their stored tops), not at each arrival.
TEST_F(UiTest, AStoredFormAlignsItsChildrenAfterReadingThem) {
  RegisterClasses({TForm::StaticClass(), TPanel::StaticClass(), TLabel::StaticClass()});
  auto* form = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), FApplication.get()));
  ReadComponentFromText(test_support::FormText("ui/aligned_children"), form);
  auto* panel = static_cast<TPanel*>(form->FindComponent("Panel1"));
  auto* first = static_cast<TLabel*>(form->FindComponent("First"));
  auto* second = static_cast<TLabel*>(form->FindComponent("Second"));
  auto* footer = static_cast<TPanel*>(form->FindComponent("Footer"));
  EXPECT_EQ(panel->BoundsRect(), (TRect{0, 0, form->ClientWidth(), form->ClientHeight()}));
  // Guards the stacking check below: with labels of no height, both would sit at 0 and that check
  // would pass without any stacking.
  EXPECT_GT(first->Height(), 0);
  EXPECT_EQ(first->Top(), 0);
  EXPECT_EQ(second->Top(), first->Top() + first->Height());
  EXPECT_EQ(first->Width(), panel->ClientWidth());
  EXPECT_EQ(second->Width(), panel->ClientWidth());
  EXPECT_EQ(footer->Top() + footer->Height(), panel->ClientHeight());
  UnRegisterClasses({TForm::StaticClass(), TPanel::StaticClass(), TLabel::StaticClass()});
}

}  // namespace
