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

namespace {

const char* const kForm = R"(object Form1: TForm
  Width = 400
  Height = 200
  object DS: TDataSource
  end
  object Nav: TDBNavigator
    Left = 0
    Top = 0
    Width = 240
    Height = 25
    DataSource = DS
    VisibleButtons = [nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel]
  end
  object Edit1: TDBEdit
    Left = 0
    Top = 40
    Width = 200
    Height = 24
    DataField = 'NAME'
    DataSource = DS
  end
  object Text1: TDBText
    Left = 0
    Top = 70
    Width = 200
    Height = 20
    DataField = 'NAME'
    DataSource = DS
  end
  object Check1: TDBCheckBox
    Left = 0
    Top = 100
    Width = 100
    Height = 20
    DataField = 'OK'
    DataSource = DS
  end
  object Missing: TDBEdit
    Left = 0
    Top = 130
    Width = 200
    Height = 24
    DataField = 'NOSUCH'
    DataSource = DS
  end
end
)";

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

}  // namespace
