// The data controls read from a stored form text over an in-memory dataset
// with Cyrillic names: an edit, a label, a check box and a navigator follow
// the current record, typing and a click change it, the navigator posts;
// a missing field, a freed data source and a closed dataset leave them
// empty.
#include <gtest/gtest.h>

#include "controls/dbctrls.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/dataset/memds.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless.h"
#include "tests/support/forms.h"

namespace {

const char* const kForm = test_support::FormText("dbctrls/form");

class DBControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    PinHeadlessFonts();
    FApplication.reset(new TApplication(nullptr));
    FApplication->Initialize();
    RegisterClasses({TDBEdit::StaticClass(), TDBText::StaticClass(), TDBCheckBox::StaticClass(),
                     TDBNavigator::StaticClass(), TDataSource::StaticClass()});
    FData.reset(new TMemDataset(nullptr));
    FData->FieldDefs()->Add("NAME", ftString, 20);
    FData->FieldDefs()->Add("OK", ftBoolean);
    FData->CreateTable();
    FData->Open();
    FData->AppendRecord({"Анна", true});
    FData->AppendRecord({"Борис", false});
    FData->AppendRecord({"Вера", Variant()});
    FData->First();
    FForm = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), nullptr));
    auto reader = MakeOwned<TReader>(kForm);
    reader->ReadRootComponent(FForm);
    static_cast<TDataSource*>(FForm->FindComponent("DS"))->SetDataSet(FData.get());
    FForm->Show();
    Nav = static_cast<TDBNavigator*>(FForm->FindComponent("Nav"));
    Edit = static_cast<TDBEdit*>(FForm->FindComponent("Edit1"));
    Text = static_cast<TDBText*>(FForm->FindComponent("Text1"));
    Check = static_cast<TDBCheckBox*>(FForm->FindComponent("Check1"));
    Missing = static_cast<TDBEdit*>(FForm->FindComponent("Missing"));
  }
  void TearDown() override {
    FForm->Free();
    FApplication.reset();
    FData.reset();
  }

  TOwned<TApplication> FApplication;
  TOwned<TMemDataset> FData;
  TForm* FForm = nullptr;
  TDBNavigator* Nav = nullptr;
  TDBEdit* Edit = nullptr;
  TDBText* Text = nullptr;
  TDBCheckBox* Check = nullptr;
  TDBEdit* Missing = nullptr;
};

TEST_F(DBControlsTest, TheControlsFollowTheRecordAndTheNavigatorMoves) {
  EXPECT_EQ(Edit->Text(), "Анна");
  EXPECT_EQ(Edit->Field(), FData->FieldByName("NAME"));
  EXPECT_EQ(Text->Caption(), "Анна");
  EXPECT_EQ(Check->State(), cbChecked);
  EXPECT_EQ(Missing->Text(), "");
  EXPECT_EQ(Missing->Field(), nullptr);
  EXPECT_FALSE(Nav->ButtonEnabled(nbPrior));
  EXPECT_TRUE(Nav->ButtonEnabled(nbNext));
  EXPECT_FALSE(Nav->ButtonEnabled(nbPost));
  EXPECT_FALSE(Nav->Buttons(nbRefresh)->Visible());
  Headless::Click(Nav->Buttons(nbNext));
  EXPECT_EQ(FData->RecNo(), 2);
  EXPECT_EQ(Edit->Text(), "Борис");
  EXPECT_EQ(Check->State(), cbUnchecked);
  Nav->BtnClick(nbLast);
  EXPECT_EQ(Text->Caption(), "Вера");
  EXPECT_EQ(Check->State(), cbGrayed);
  EXPECT_FALSE(Nav->ButtonEnabled(nbNext));
  // Delete asks; without anyone to answer, Cancel keeps the record.
  Nav->BtnClick(nbDelete);
  EXPECT_EQ(FData->RecordCount(), 3);
}

TEST_F(DBControlsTest, TypingAndClicksEditTheRecordAndTheNavigatorPosts) {
  Edit->SetFocus();
  Headless::TypeText(FForm, "я");
  EXPECT_EQ(FData->State(), dsEdit);
  EXPECT_TRUE(Nav->ButtonEnabled(nbPost));
  Headless::Click(Check);
  EXPECT_FALSE(FData->FieldByName("OK")->AsBoolean());
  Nav->BtnClick(nbPost);
  EXPECT_EQ(FData->State(), dsBrowse);
  EXPECT_EQ(FData->FieldByName("NAME")->AsString(), Edit->Text());
  EXPECT_EQ(Text->Caption(), Edit->Text());
  EXPECT_NE(Edit->Text().find("я"), AnsiString::npos);
  EXPECT_FALSE(FData->FieldByName("OK")->AsBoolean());
  // Cancel takes an edit back into the controls.
  Nav->BtnClick(nbEdit);
  Edit->SetText("другое");
  Nav->BtnClick(nbCancel);
  EXPECT_EQ(Edit->Text(), FData->FieldByName("NAME")->AsString());
}

TEST_F(DBControlsTest, AClosedDatasetAndAFreedDataSourceLeaveTheControlsEmpty) {
  FData->Close();
  EXPECT_EQ(Edit->Text(), "");
  EXPECT_EQ(Text->Caption(), "");
  EXPECT_FALSE(Nav->ButtonEnabled(nbNext));
  Nav->BtnClick(nbNext);
  FData->Open();
  EXPECT_EQ(Edit->Text(), "Анна");
  FForm->FindComponent("DS")->Free();
  EXPECT_EQ(Edit->DataSource(), nullptr);
  EXPECT_EQ(Edit->Text(), "");
  EXPECT_EQ(Text->Caption(), "");
  EXPECT_FALSE(Nav->ButtonEnabled(nbFirst));
  Headless::TypeText(FForm, "x");
  Headless::PaintPending();
}

// The lookup controls: a combo box over a list source of cities and a list
// box over a lookup field of the people show the city of the current
// person; choosing an item writes the city's code into the person.  A key
// field the list lacks raises "Field not found", a lookup field without its
// dataset shows no items, a freed list source and a closed list dataset
// empty the lists; none of this breaks the controls.
const char* const kLookupForm = test_support::FormText("dbctrls/lookup");

class DBLookupTest : public testing::Test {
 protected:
  void SetUp() override {
    PinHeadlessFonts();
    FApplication.reset(new TApplication(nullptr));
    FApplication->Initialize();
    RegisterClasses({TDBLookupComboBox::StaticClass(), TDBLookupListBox::StaticClass(), TDataSource::StaticClass()});
    FCities.reset(new TMemDataset(nullptr));
    FCities->FieldDefs()->Add("CODE", ftInteger);
    FCities->FieldDefs()->Add("CITY", ftString, 20);
    FCities->CreateTable();
    FCities->Open();
    FCities->AppendRecord({1, "Тула"});
    FCities->AppendRecord({2, "Омск"});
    FCities->AppendRecord({3, "Орёл"});
    FData.reset(new TMemDataset(nullptr));
    FData->FieldDefs()->Add("NAME", ftString, 20);
    FData->FieldDefs()->Add("CODE", ftInteger);
    for (Integer i = 0; i < 2; ++i) FData->FieldDefs()->Items(i)->CreateField(FData.get());
    TField* f = new TStringField(FData.get());
    f->SetFieldName("CITYNAME");
    f->SetSize(20);
    f->SetFieldKind(fkLookup);
    f->SetKeyFields("CODE");
    f->SetLookupDataSet(FCities.get());
    f->SetLookupKeyFields("CODE");
    f->SetLookupResultField("CITY");
    f->SetDataSet(FData.get());
    FData->CreateTable();
    FData->Open();
    FData->AppendRecord({"Анна", 2});
    FData->AppendRecord({"Борис", Variant()});
    FData->First();
    FForm = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), nullptr));
    auto reader = MakeOwned<TReader>(kLookupForm);
    reader->ReadRootComponent(FForm);
    static_cast<TDataSource*>(FForm->FindComponent("Cities"))->SetDataSet(FCities.get());
    static_cast<TDataSource*>(FForm->FindComponent("DS"))->SetDataSet(FData.get());
    FForm->Show();
    Combo = static_cast<TDBLookupComboBox*>(FForm->FindComponent("Combo"));
    List = static_cast<TDBLookupListBox*>(FForm->FindComponent("List"));
  }
  void TearDown() override {
    FForm->Free();
    FApplication.reset();
    FData.reset();
    FCities.reset();
  }

  TOwned<TApplication> FApplication;
  TOwned<TMemDataset> FCities, FData;
  TForm* FForm = nullptr;
  TDBLookupComboBox* Combo = nullptr;
  TDBLookupListBox* List = nullptr;
};

TEST_F(DBLookupTest, TheListsShowTheCityOfTheRecordAndAChoiceWritesItsCode) {
  EXPECT_FALSE(TDBLookupComboBox::StaticClass()->InheritsFrom(TDBComboBox::StaticClass()));
  EXPECT_FALSE(TDBLookupListBox::StaticClass()->InheritsFrom(TDBListBox::StaticClass()));
  ASSERT_EQ(Combo->Items()->Count(), 3);
  EXPECT_EQ(Combo->Items()->Strings(2), "Орёл");
  ASSERT_EQ(List->Items()->Count(), 3);
  EXPECT_EQ(Combo->Text(), "Омск");
  EXPECT_EQ(List->ItemIndex(), 1);
  EXPECT_EQ(Combo->KeyValue().AsInteger(), 2);
  EXPECT_EQ(FCities->RecNo(), 3);
  FData->Next();
  EXPECT_EQ(Combo->ItemIndex(), -1);
  EXPECT_EQ(List->ItemIndex(), -1);
  // The combo box's choice, then the list box's.
  Combo->SetItemIndex(0);
  EXPECT_EQ(FData->State(), dsEdit);
  EXPECT_EQ(FData->FieldByName("CODE")->AsInteger(), 1);
  EXPECT_EQ(FData->FieldByName("CITYNAME")->AsString(), "Тула");
  EXPECT_EQ(List->ItemIndex(), 0);
  List->SetItemIndex(2);
  EXPECT_EQ(FData->FieldByName("CODE")->AsInteger(), 3);
  EXPECT_EQ(Combo->Text(), "Орёл");
  FData->Post();
  Combo->SetKeyValue(2);
  EXPECT_EQ(FData->FieldByName("CODE")->AsInteger(), 2);
  EXPECT_EQ(List->ItemIndex(), 1);
  FData->Cancel();
  EXPECT_EQ(FData->FieldByName("CODE")->AsInteger(), 3);
  EXPECT_EQ(Combo->Text(), "Орёл");
}

TEST_F(DBLookupTest, BadListsRaiseClearErrorsOrShowNothing) {
  std::string error;
  try {
    Combo->SetKeyField("NOSUCH");
  } catch (const RaisedException& e) {
    error = e.Object()->Message();
  }
  EXPECT_NE(error.find("NOSUCH"), std::string::npos) << error;
  Combo->SetKeyField("CODE");
  EXPECT_EQ(Combo->Items()->Count(), 3);
  // A closed list dataset, then a freed list source.
  FCities->Close();
  EXPECT_EQ(Combo->Items()->Count(), 0);
  EXPECT_EQ(List->Items()->Count(), 0);
  FCities->Open();
  EXPECT_EQ(Combo->Items()->Count(), 3);
  EXPECT_EQ(Combo->Text(), "Омск");
  // An inserted city shows once it is posted, not while it is edited.
  FCities->Append();
  FCities->FieldByName("CODE")->SetAsInteger(4);
  FCities->FieldByName("CITY")->SetAsString("Ейск");
  EXPECT_EQ(FCities->State(), dsInsert);
  EXPECT_EQ(Combo->Items()->Count(), 3);
  FCities->Post();
  EXPECT_EQ(Combo->Items()->Count(), 4);
  EXPECT_EQ(Combo->Items()->Strings(3), "Ейск");
  FForm->FindComponent("Cities")->Free();
  EXPECT_EQ(Combo->ListSource(), nullptr);
  EXPECT_EQ(Combo->Items()->Count(), 0);
  Combo->SetItemIndex(1);
  EXPECT_EQ(FData->State(), dsBrowse);
  // A lookup field without its dataset: no items.
  FData->Close();
  FData->FieldByName("CITYNAME")->SetLookupDataSet(nullptr);
  EXPECT_EQ(List->Items()->Count(), 0);
  Headless::PaintPending();
}

}  // namespace
