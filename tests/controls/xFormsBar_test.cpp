// The forms bar and the barcode hook read from stored form texts, headless:
// the entries' geometry, forms embedded borderless in the host, parent and
// child entries, the activation history, CloseAll over forms that free
// themselves or only hide, the close button, bad hosts; the barcode hook on
// the virtual clock: a quick code, a slow one, a key that breaks a code,
// ClearKey, and switching the hook off.
#include <gtest/gtest.h>

#include "controls/BarCodeHook.h"
#include "controls/xFormsBar.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless.h"
#include "platform/ui/stdctrls.h"
#include "tests/support/forms.h"

namespace {

const char* const kBarForm = test_support::FormText("xFormsBar/bar");

class FormsBarTest : public testing::Test {
 protected:
  void SetUp() override {
    PinHeadlessFonts();
    InitFormsBarUnit();
    FApplication.reset(new TApplication(nullptr));
    FApplication->Initialize();
    RegisterClasses({TFormsBar::StaticClass(), TPanel::StaticClass(), TBarCodeHook::StaticClass(),
                     TEdit::StaticClass()});
    FMain = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), nullptr));
    auto reader = MakeOwned<TReader>(kBarForm);
    reader->ReadRootComponent(FMain);
    FMain->Show();
    Bar = static_cast<TFormsBar*>(FMain->FindComponent("Bar"));
    Host = static_cast<TPanel*>(FMain->FindComponent("Host"));
  }
  void TearDown() override {
    for (TForm* f : FForms)
      if (IsLiveObject(f)) f->Free();
    FMain->Free();
    FApplication.reset();
    DoneFormsBarUnit();
  }
  TForm* NewForm(const AnsiString& ACaption, TComponent* AOwner = nullptr) {
    auto* form = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), AOwner));
    form->SetCaption(ACaption);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    if (!AOwner) FForms.push_back(form);
    return form;
  }
 public:
  void FreeOnClose(TObject*, TCloseAction& Action) { Action = caFree; }
  void CloseDown(TObject* Sender) { Closing.push_back(static_cast<TCustomForm*>(Sender)); }

  TOwned<TApplication> FApplication;
  TForm* FMain = nullptr;
  TFormsBar* Bar = nullptr;
  TPanel* Host = nullptr;
  std::vector<TForm*> FForms;
  std::vector<TCustomForm*> Closing;
};

TEST_F(FormsBarTest, TenEntriesShareTheBarAndItemsOutOfRangeAreNil) {
  ASSERT_NE(Bar, nullptr);
  EXPECT_EQ(Bar->FormsParent(), Host);
  for (Integer i = 0; i < 10; ++i) Bar->AddForm(NewForm("Форма " + std::to_string(i)));
  EXPECT_EQ(Bar->FormCount(), 10);
  const TRect area = Bar->ItemsArea();
  EXPECT_EQ(area.Right - area.Left, 978);
  EXPECT_EQ(Bar->ItemWidth(), 95);
  for (Integer i = 0; i < 10; ++i) {
    const TRect r = Bar->ItemRect(i);
    EXPECT_EQ(r.Left, 1 + 95 * i);
    EXPECT_EQ(r.Right - r.Left, 90);
  }
  EXPECT_EQ(Bar->Items(0), FForms[0]);
  EXPECT_EQ(Bar->Items(-1), nullptr);
  EXPECT_EQ(Bar->Items(10), nullptr);
  Headless::PaintPending();  // ten entries paint without trouble
}

TEST_F(FormsBarTest, TheActiveFormIsEmbeddedAndTheOthersHidden) {
  TForm* a = NewForm("Первая");
  TForm* b = NewForm("Вторая");
  Bar->AddForm(a);
  EXPECT_EQ(Bar->ActiveForm(), a);
  EXPECT_EQ(a->Parent(), Host);
  EXPECT_EQ(a->FormBorderStyle(), bsNone);
  EXPECT_EQ(a->Align(), alClient);
  EXPECT_EQ(a->Width(), Host->ClientWidth());
  Bar->AddForm(b);
  EXPECT_EQ(Bar->ActiveForm(), b);
  EXPECT_FALSE(a->Visible());
  EXPECT_TRUE(b->Visible());
  EXPECT_EQ(Bar->ActivationHistory().front(), a);
  // Adding a listed form again changes nothing.
  Bar->AddForm(a);
  EXPECT_EQ(Bar->FormCount(), 2);
  EXPECT_EQ(Bar->ActiveForm(), b);
  // A click on the first entry brings it back.
  const TRect r = Bar->ItemRect(0);
  Headless::Click(Bar, r.Left + 10, r.Top + 5);
  EXPECT_EQ(Bar->ActiveForm(), a);
  EXPECT_TRUE(a->Visible());
  EXPECT_FALSE(b->Visible());
  // Removing the active form without a parent brings back the one before.
  Bar->RemoveForm(a);
  EXPECT_EQ(Bar->ActiveForm(), b);
  EXPECT_EQ(Bar->FormCount(), 1);
  // A nil form is ignored.
  Bar->AddForm(nullptr);
  Bar->ActivateForm(nullptr);
  EXPECT_EQ(Bar->FormCount(), 1);
}

TEST_F(FormsBarTest, AChildEntryDisablesItsParentUntilTheChildGoes) {
  TForm* parent = NewForm("Список");
  Bar->AddForm(parent);
  TForm* child = NewForm("Карточка", parent);
  Bar->InsertFormWithParent(child, parent);
  EXPECT_FALSE(parent->Enabled());
  EXPECT_EQ(Bar->Items(1), child);
  EXPECT_EQ(Bar->ActiveForm(), child);
  // A disabled form's entry does nothing.
  const TRect r = Bar->ItemRect(0);
  Headless::Click(Bar, r.Left + 10, r.Top + 5);
  EXPECT_EQ(Bar->ActiveForm(), child);
  child->Free();
  EXPECT_EQ(Bar->FormCount(), 1);
  EXPECT_TRUE(parent->Enabled());
  EXPECT_EQ(Bar->ActiveForm(), parent);
}

TEST_F(FormsBarTest, CloseAllStopsAtAFormThatOnlyHides) {
  TForm* keeps = NewForm("Остаётся");
  Bar->AddForm(keeps);
  for (Integer i = 0; i < 3; ++i) {
    TForm* f = NewForm("Уходит " + std::to_string(i));
    f->OnClose = TCloseEvent::Of<&FormsBarTest::FreeOnClose>(this);
    Bar->AddForm(f);
  }
  EXPECT_EQ(Bar->FormCount(), 4);
  Bar->CloseAll();
  // The three that free themselves went, from the last; the first only hid.
  EXPECT_EQ(Bar->FormCount(), 1);
  EXPECT_EQ(Bar->Items(0), keeps);
  keeps->OnClose = TCloseEvent::Of<&FormsBarTest::FreeOnClose>(this);
  Bar->CloseAll();
  EXPECT_EQ(Bar->FormCount(), 0);
  EXPECT_EQ(Bar->ActiveForm(), nullptr);
}

TEST_F(FormsBarTest, TheCloseButtonTellsTheHandlerAndLeavesTheEntry) {
  Bar->OnCloseBtnDown = TNotifyEvent::Of<&FormsBarTest::CloseDown>(this);
  TForm* a = NewForm("Первая");
  Bar->AddForm(a);
  const TRect close = Bar->CloseRect(Bar->ItemRect(0));
  const Integer x = close.Left + 8, y = close.Top + 8;
  Bar->WMMouseMove({}, x, y);
  EXPECT_EQ(Bar->HotForm(), a);
  EXPECT_EQ(Bar->CloseBtnState, 4);
  Headless::PaintPending();
  Headless::Click(Bar, x, y);
  ASSERT_EQ(Closing.size(), 1u);
  EXPECT_EQ(Closing[0], a);
  EXPECT_EQ(Bar->FormCount(), 1);
}

TEST_F(FormsBarTest, AFormCannotBeHostedInsideItself) {
  // The bar's own form holds the host: embedding it would put it inside
  // itself.
  EXPECT_THROW(Bar->AddForm(FMain), RaisedException);
  EXPECT_EQ(Bar->FormCount(), 0);
  EXPECT_EQ(FMain->Parent(), nullptr);
}

// --- Barcode hook ------------------------------------------------------------------------------

const char* const kScanForm = test_support::FormText("xFormsBar/scan");

class BarCodeHookTest : public testing::Test {
 protected:
  void SetUp() override {
    PinHeadlessFonts();
    TVirtualClock::Install();
    FApplication.reset(new TApplication(nullptr));
    FApplication->Initialize();
    RegisterClasses({TBarCodeHook::StaticClass(), TEdit::StaticClass()});
    FForm = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), nullptr));
    FForm->OnKeyDown = TKeyEvent::Of<&BarCodeHookTest::OwnKeyDown>(this);
    auto reader = MakeOwned<TReader>(kScanForm);
    reader->ReadRootComponent(FForm);
    FForm->Show();
    Hook = static_cast<TBarCodeHook*>(FForm->FindComponent("Hook"));
    Edit = static_cast<TEdit*>(FForm->FindComponent("Edit1"));
    Hook->OnBarcode = TNotifyEvent::Of<&BarCodeHookTest::Scanned>(this);
    Edit->SetFocus();
  }
  void TearDown() override {
    FForm->Free();
    FApplication.reset();
    TVirtualClock::Uninstall();
  }
 public:
  void Scanned(TObject*) { Codes.push_back(Hook->BarCode); }
  void OwnKeyDown(TObject*, Word&, TShiftState) { ++OwnKeys; }
  void EditKeyDown(TObject*, Word&, TShiftState) { ++EditKeys; }
  Integer EditKeys = 0;
  // Keys with AGap milliseconds between them.
  void Keys(std::initializer_list<Word> AKeys, QWord AGap) {
    for (Word key : AKeys) {
      Headless::PressKey(FForm, key);
      TVirtualClock::Advance(AGap);
    }
  }

  TOwned<TApplication> FApplication;
  TForm* FForm = nullptr;
  TBarCodeHook* Hook = nullptr;
  TEdit* Edit = nullptr;
  std::vector<AnsiString> Codes;
  Integer OwnKeys = 0;
};

TEST_F(BarCodeHookTest, AQuickCodeIsReportedOnceAndASlowOneNever) {
  EXPECT_TRUE(Hook->Active());
  EXPECT_TRUE(FForm->KeyPreview);
  Keys({'1', '2', '3', VK_RETURN}, 10);
  ASSERT_EQ(Codes.size(), 1u);
  EXPECT_EQ(Codes[0], "123");
  EXPECT_EQ(Hook->BarCode, "");
  EXPECT_EQ(OwnKeys, 0);  // the form's own handler is not called while hooked
  // A pause of 100 ms throws "123" away; the lone Enter starts a code that
  // the next pause abandons too.
  Keys({'1', '2', '3'}, 10);
  TVirtualClock::Advance(100);
  EXPECT_EQ(Hook->BarCode, "");
  Keys({VK_RETURN}, 100);
  EXPECT_EQ(Codes.size(), 1u);
  EXPECT_EQ(Hook->BarCode, "");
  // Letters arrive upper-case whatever Shift says; Shift keeps the code.
  Keys({'A', 16, 'B', 'C', VK_RETURN}, 5);
  ASSERT_EQ(Codes.size(), 2u);
  EXPECT_EQ(Codes[1], "ABC");
}

TEST_F(BarCodeHookTest, AnUnexpectedKeyAbandonsTheCode) {
  Keys({'1', '2', 189 /* minus */, '3', VK_RETURN}, 5);
  ASSERT_EQ(Codes.size(), 1u);
  EXPECT_EQ(Codes[0], "3");
  // Writing BarCode raises nothing.
  Hook->BarCode = "999";
  EXPECT_EQ(Codes.size(), 1u);
  EXPECT_EQ(Hook->BarCode, "999");
}

TEST_F(BarCodeHookTest, ClearKeyKeepsTheScannedKeysFromTheEdit) {
  Edit->OnKeyDown = TKeyEvent::Of<&BarCodeHookTest::EditKeyDown>(this);
  Keys({'1', '2', VK_RETURN}, 5);
  EXPECT_EQ(EditKeys, 3);
  Hook->ClearKey = true;
  Keys({'1', '2', VK_RETURN}, 5);
  EXPECT_EQ(EditKeys, 3);
  EXPECT_EQ(Codes.size(), 2u);
}

TEST_F(BarCodeHookTest, SwitchingOffGivesTheFormItsHandlersBack) {
  Hook->SetActive(false);
  EXPECT_FALSE(FForm->KeyPreview);
  Keys({'1', VK_RETURN}, 5);
  EXPECT_EQ(Codes.size(), 0u);
  EXPECT_EQ(OwnKeys, 0);  // KeyPreview is off again: the edit takes the keys
  FForm->KeyPreview = true;
  Keys({'1'}, 5);
  EXPECT_EQ(OwnKeys, 1);
  // A hook owned by something other than a form cannot be switched on.
  auto module = MakeOwned<TComponent>(nullptr);
  auto* loose = new TBarCodeHook(module.get());
  loose->SetActive(true);
  EXPECT_FALSE(loose->Active());
}

}  // namespace
