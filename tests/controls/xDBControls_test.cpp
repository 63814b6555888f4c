// The labelled controls, embedded buttons and edits with a button read from
// a stored form text: where the labels stand, Ctrl+Delete in a labelled
// data-aware edit, groups of embedded buttons, the image box of a caption
// only button, a button shown only while its edit has the focus, and a
// read-only edit whose button still works.
#include <gtest/gtest.h>

#include "controls/xDBControls.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/dataset/memds.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless.h"
#include "tests/support/forms.h"

namespace {

const char* const kControlsForm = test_support::FormText("xDBControls/controls");

class XDBControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    PinHeadlessFonts();
    FApplication.reset(new TApplication(nullptr));
    FApplication->Initialize();
    RegisterDBControlsClasses();
    RegisterClasses({TDataSource::StaticClass()});
    FData.reset(new TMemDataset(nullptr));
    FData->FieldDefs()->Add("NAME", ftString, 20);
    FData->CreateTable();
    FData->Open();
    FData->AppendRecord({"Анна"});
    FData->First();
    FForm = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), nullptr));
    auto reader = MakeOwned<TReader>(kControlsForm);
    reader->OnSetMethodProperty = [this](TReader*, TPersistent* AInstance, const TPropInfo*, const AnsiString& AName,
                                         bool& AHandled) {
      if (AName != "ChooseClick") return;
      static_cast<TxEditButton*>(AInstance)->OnButtonClick = TNotifyEvent::Of<&XDBControlsTest::ChooseClick>(this);
      AHandled = true;
    };
    reader->ReadRootComponent(FForm);
    static_cast<TDataSource*>(FForm->FindComponent("DS"))->SetDataSet(FData.get());
    FForm->Show();
  }
  void TearDown() override {
    FForm->Free();
    FApplication.reset();
    FData.reset();
  }
  template <class T>
  T* Find(const char* AName) {
    return static_cast<T*>(FForm->FindComponent(AName));
  }
  void ChooseClick(TObject* Sender) {
    ++Clicks;
    LastSender = Sender;
  }

  TOwned<TApplication> FApplication;
  TOwned<TMemDataset> FData;
  TForm* FForm = nullptr;
  Integer Clicks = 0;
  TObject* LastSender = nullptr;
};

TEST_F(XDBControlsTest, TheLabelStandsAboveOrBesideItsControl) {
  auto* edit = Find<TxLabeledEdit>("Name1");
  TEmbededLabel* label = edit->EmbeddedLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Caption(), "Caption");
  EXPECT_EQ(label->Parent(), FForm);
  // Above the edit, as wide as it, 2 pixels apart, left-aligned.
  EXPECT_EQ(label->Left(), 20);
  EXPECT_EQ(label->Width(), 150);
  EXPECT_EQ(label->Top() + label->Height(), 40 - 2);
  EXPECT_EQ(label->Alignment, taLeftJustify);
  // The label follows the edit.
  edit->SetBounds(30, 60, 150, 24);
  EXPECT_EQ(label->Left(), 30);
  EXPECT_EQ(label->Top() + label->Height(), 58);

  // Beside it: to the left, right-aligned, centred, 4 pixels apart, as high.
  auto* side = Find<TxLabeledEdit>("Side1");
  TEmbededLabel* sideLabel = side->EmbeddedLabel();
  EXPECT_EQ(sideLabel->Caption(), "Имя");
  EXPECT_EQ(sideLabel->Alignment, taRightJustify);
  EXPECT_EQ(sideLabel->Layout, tlCenter);
  EXPECT_EQ(sideLabel->Left() + sideLabel->Width(), 200 - 4);
  EXPECT_EQ(sideLabel->Top(), 40);
  EXPECT_EQ(sideLabel->Height(), 24);
  // LabelAlignment does not move a label that stands beside the control.
  side->SetLabelAlignment(taCenter);
  EXPECT_EQ(sideLabel->Alignment, taRightJustify);
  side->SetLabelAncorCompanion(akBottom);
  EXPECT_EQ(sideLabel->Alignment, taCenter);
  EXPECT_EQ(sideLabel->Layout, tlTop);

  // The combo box's caption keeps its spelling, and its width is 80.
  auto* combo = Find<TxLabeledCombo>("Combo1");
  EXPECT_EQ(combo->LabelCaption(), "Catption");
  EXPECT_EQ(combo->Width(), 80);
}

TEST_F(XDBControlsTest, HidingTheLabelTakesItOffTheParentAndTheControlHidesIt) {
  auto* edit = Find<TxLabeledEdit>("Name1");
  TEmbededLabel* label = edit->EmbeddedLabel();
  edit->SetLabelVisible(false);
  EXPECT_EQ(label->Parent(), nullptr);
  EXPECT_FALSE(edit->LabelVisible());
  edit->SetBounds(50, 80, 150, 24);
  edit->SetLabelVisible(true);
  EXPECT_EQ(label->Parent(), FForm);
  EXPECT_EQ(label->Left(), 50);
  EXPECT_EQ(label->Top() + label->Height(), 78);
  edit->SetVisible(false);
  EXPECT_FALSE(label->Visible());
  edit->SetVisible(true);
  EXPECT_TRUE(label->Visible());
  // The font follows the control's.
  edit->Font()->SetSize(14);
  EXPECT_EQ(label->Font()->Size(), 14);
}

TEST_F(XDBControlsTest, CtrlDeleteInALabelledDataEditNullsTheField) {
  auto* edit = Find<TLabeledDBEdit>("DBName");
  edit->SetFocus();
  // Entered, the edit selected its text: the caret goes to its end.
  edit->SetSelStart(static_cast<Integer>(Utf8Length(edit->Text())));
  EXPECT_EQ(FData->State(), dsBrowse);
  // Ctrl+Shift+Delete is not the clearing key.
  Headless::PressKey(FForm, VK_DELETE, {ssCtrl, ssShift});
  EXPECT_EQ(FData->State(), dsBrowse);
  EXPECT_EQ(FData->FieldByName("NAME")->AsString(), "Анна");
  Headless::PressKey(FForm, VK_DELETE, {ssCtrl});
  EXPECT_EQ(FData->State(), dsEdit);
  EXPECT_TRUE(FData->FieldByName("NAME")->IsNull());
}

TEST_F(XDBControlsTest, CtrlDeleteInALabelledDataComboNullsTheFieldOnlyWhenOneIsBound) {
  auto* unbound = Find<TLabeledDBCombo>("Unbound");
  EXPECT_EQ(unbound->LabelCaption(), "Catption");
  unbound->SetFocus();
  Headless::PressKey(FForm, VK_DELETE, {ssCtrl});
  EXPECT_EQ(FData->State(), dsBrowse);
  auto* combo = Find<TLabeledDBCombo>("DBCombo");
  EXPECT_EQ(combo->EmbeddedLabel()->Parent(), FForm);
  EXPECT_EQ(combo->EmbeddedLabel()->Top() + combo->EmbeddedLabel()->Height(), 98);
  combo->SetFocus();
  Headless::PressKey(FForm, VK_DELETE, {ssCtrl});
  EXPECT_EQ(FData->State(), dsEdit);
  EXPECT_TRUE(FData->FieldByName("NAME")->IsNull());
}

TEST_F(XDBControlsTest, GroupedButtonsReleaseEachOtherAndALooseOneNeverStaysDown) {
  auto* b1 = Find<TxSpeedBtn>("B1");
  auto* b2 = Find<TxSpeedBtn>("B2");
  auto* loose = Find<TxSpeedBtn>("Loose");
  EXPECT_TRUE(b2->Down());  // read while loading, applied after
  b1->SetDown(true);
  EXPECT_TRUE(b1->Down());
  EXPECT_FALSE(b2->Down());
  // AllowAllUp false: the down one cannot be released by setting Down.
  b1->SetDown(false);
  EXPECT_TRUE(b1->Down());
  // A click on the other one of the group takes it down.
  Headless::Click(b2);
  EXPECT_TRUE(b2->Down());
  EXPECT_FALSE(b1->Down());
  // AllowAllUp is shared through the group.
  b2->SetAllowAllUp(true);
  EXPECT_TRUE(b1->AllowAllUp());
  b2->SetDown(false);
  EXPECT_FALSE(b2->Down());
  loose->SetDown(true);
  EXPECT_FALSE(loose->Down());
}

TEST_F(XDBControlsTest, ACaptionOnlyButtonKeepsRoomForItsImage) {
  auto* loose = Find<TxSpeedBtn>("Loose");
  Headless::PaintPending();
  const Integer textWidth = loose->Canvas()->TextExtent("Только").cx;
  // Margin -1, spacing 0 without an image: the 16-pixel box and the caption
  // are centred together, so the caption stands right of the centre.
  EXPECT_EQ(loose->LastImagePos().X, (80 - (16 + textWidth)) / 2);
  EXPECT_EQ(loose->LastCaptionPos().X, (80 - (16 + textWidth)) / 2 + 16);
  EXPECT_GT(loose->LastCaptionPos().X, (80 - textWidth) / 2);
}

TEST_F(XDBControlsTest, TheButtonShowsOnlyWhileItsEditHasTheFocus) {
  auto* choose = Find<TxEditButton>("Choose");
  TEmbededButton* button = choose->Button();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Parent(), FForm);
  EXPECT_EQ(button->Left(), 200 + 120);
  EXPECT_EQ(button->Top(), 160);
  EXPECT_EQ(button->Height(), 24);
  EXPECT_EQ(button->Caption(), "...");
  EXPECT_FALSE(button->Visible());
  choose->SetFocus();
  EXPECT_TRUE(button->Visible());
  Find<TxLabeledEdit>("Name1")->SetFocus();
  EXPECT_FALSE(button->Visible());
  choose->SetButtonOnlyWhenFocused(false);
  EXPECT_TRUE(button->Visible());
  // A width below the edit's height gives a square button.
  choose->SetButtonWidth(5);
  EXPECT_EQ(button->Width(), 24);
}

TEST_F(XDBControlsTest, AReadOnlyEditStillRunsItsButton) {
  auto* choose = Find<TxEditButton>("Choose");
  choose->SetButtonOnlyWhenFocused(false);
  choose->SetEditReadOnly(true);
  EXPECT_TRUE(choose->ReadOnly);
  EXPECT_TRUE(choose->GetReadOnly());
  TEmbededButton* button = choose->Button();
  EXPECT_TRUE(button->Enabled());
  Headless::Click(button);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(LastSender, choose);
  EXPECT_TRUE(choose->Focused());  // the click gave the edit the focus
  Headless::PressKey(FForm, VK_RETURN, {ssCtrl});
  EXPECT_EQ(Clicks, 2);
  // Enter alone is no click.
  Headless::PressKey(FForm, VK_RETURN);
  EXPECT_EQ(Clicks, 2);
}

}  // namespace

namespace {

const char* const kLookupComboForm = test_support::FormText("xDBControls/lookup_combo");

// The labelled lookup combo box: its label like every labelled control's,
// the city of the person's code, and Ctrl+Delete nulling the code.
TEST_F(XDBControlsTest, ALabelledLookupComboShowsTheLookupAndClearsTheKey) {
  RegisterClasses({TLabeledDBLookupCombo::StaticClass()});
  TOwned<TMemDataset> cities(new TMemDataset(nullptr));
  cities->FieldDefs()->Add("CODE", ftInteger);
  cities->FieldDefs()->Add("CITY", ftString, 20);
  cities->CreateTable();
  cities->Open();
  cities->AppendRecord({1, "Тула"});
  cities->AppendRecord({2, "Омск"});
  TOwned<TMemDataset> people(new TMemDataset(nullptr));
  people->FieldDefs()->Add("NAME", ftString, 20);
  people->FieldDefs()->Add("CODE", ftInteger);
  people->CreateTable();
  people->Open();
  people->AppendRecord({"Анна", 2});
  people->First();
  auto* form = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), nullptr));
  TOwned<TForm> owned(form);
  MakeOwned<TReader>(kLookupComboForm)->ReadRootComponent(form);
  static_cast<TDataSource*>(form->FindComponent("Cities"))->SetDataSet(cities.get());
  static_cast<TDataSource*>(form->FindComponent("People"))->SetDataSet(people.get());
  form->Show();
  auto* combo = static_cast<TLabeledDBLookupCombo*>(form->FindComponent("CityOf"));
  auto* bare = static_cast<TLabeledDBLookupCombo*>(form->FindComponent("Bare"));
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(combo->InheritsFrom(TDBLookupComboBox::StaticClass()));
  EXPECT_EQ(combo->Width(), 80);
  EXPECT_EQ(combo->LabelCaption(), "Город");
  EXPECT_EQ(bare->LabelCaption(), "Catption");
  TEmbededLabel* label = combo->EmbeddedLabel();
  EXPECT_EQ(label->Parent(), form);
  EXPECT_EQ(label->Top() + label->Height(), 58);
  EXPECT_EQ(label->Left(), 20);
  EXPECT_EQ(bare->EmbeddedLabel()->Top(), 84);
  EXPECT_EQ(combo->Text(), "Омск");
  // Without a field Ctrl+Delete does nothing; with one it nulls the key.
  bare->SetFocus();
  Headless::PressKey(form, VK_DELETE, {ssCtrl});
  EXPECT_EQ(people->State(), dsBrowse);
  combo->SetFocus();
  Headless::PressKey(form, VK_DELETE, {ssCtrl, ssAlt});
  EXPECT_EQ(people->State(), dsBrowse);
  Headless::PressKey(form, VK_DELETE, {ssCtrl});
  EXPECT_EQ(people->State(), dsEdit);
  EXPECT_TRUE(people->FieldByName("CODE")->IsNull());
  people->Cancel();
  // Hiding the combo hides its label.
  combo->SetVisible(false);
  EXPECT_FALSE(label->Visible());
}

}  // namespace
