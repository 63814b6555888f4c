// The editor dialogs of the barcode objects, driven on the headless backend
// while they are up: OK writes the memo (and the 2-D type) back, Cancel
// leaves the object as it was, "DB Data" puts the field the chooser gives
// into the memo in brackets.
#include <gtest/gtest.h>

#include <functional>

#include "dbf/xdbf.h"
#include "platform/app/application.h"
#include "platform/reportbarcodes/lr_barcodes2d.h"
#include "platform/reportbarcodes/lr_pdf417.h"
#include "platform/reportedit/lr_editors.h"
#include "platform/ui/headless.h"
#include "platform/ui/timers.h"
#include "tests/support/files.h"

namespace {

using namespace test_support;

class BarcodeEditorTest : public testing::Test {
 public:
  // Runs the next queued step while a dialog is up.
  void Step(PtrInt) {
    std::function<void()> step = std::move(FSteps.front());
    FSteps.erase(FSteps.begin());
    step();
  }

 protected:
  void SetUp() override {
    PinHeadlessFonts();
    FApplication.reset(new TApplication(nullptr));
    FApplication->Initialize();
    TVirtualClock::Install();
  }
  void TearDown() override {
    FApplication.reset();
    TVirtualClock::Uninstall();
  }
  void Then(std::function<void()> AStep) {
    FSteps.push_back(std::move(AStep));
    FApplication->QueueAsyncCall(TAsyncDataEvent::Of<&BarcodeEditorTest::Step>(this), 0);
  }

  TOwned<TApplication> FApplication;
  std::vector<std::function<void()>> FSteps;
};

TEST_F(BarcodeEditorTest, Pdf417EditorWritesTheMemoOnOk) {
  frInitBarcodeEditors();
  auto* editor = dynamic_cast<TPDF417Form*>(frAddInEditor(TfrPDF417View::StaticClass()));
  ASSERT_NE(editor, nullptr);
  frInitBarcodeEditors();  // once only
  EXPECT_EQ(frAddInEditor(TfrPDF417View::StaticClass()), editor);
  EXPECT_EQ(editor->Caption(), "PDF417");
  EXPECT_EQ(editor->Width(), 463);
  EXPECT_EQ(editor->Height(), 325);
  EXPECT_EQ(editor->Button3->Caption(), "DB Data");
  EXPECT_FALSE(editor->Image1->Visible());

  auto view = MakeOwned<TfrPDF417View>();
  Then([&] {
    EXPECT_EQ(editor->Memo1->Lines()->Text(), "BarCode PDF417\n");
    editor->Memo1->Lines()->SetText("Первая\nвторая");
    Headless::Click(editor->Button1);
  });
  editor->ShowEditor(view.get());
  EXPECT_EQ(view->Memo()->Text(), "Первая\nвторая\n");
  Then([&] {
    editor->Memo1->Lines()->SetText("thrown away");
    Headless::Click(editor->Button2);
  });
  editor->ShowEditor(view.get());
  EXPECT_EQ(view->Memo()->Text(), "Первая\nвторая\n");

  // DB Data: the chooser lists the report datasets' fields.
  TTempDir dir;
  auto dbf = MakeOwned<TxDbf>(nullptr);
  dbf->SetFilePath(dir.Path());
  dbf->SetTableName("goods.dbf");
  dbf->FieldDefs()->Add("NAME", ftString, 20);
  dbf->FieldDefs()->Add("CODE", ftString, 10);
  dbf->CreateTable();
  dbf->Open();
  auto source = MakeOwned<TfrDBDataSet>(nullptr);
  source->SetName("Goods");
  source->SetDataSet(dbf.get());
  Then([&] {
    Then([&] {
      TfrFieldsForm* fields = frLastFieldsForm();
      ASSERT_NE(fields, nullptr);
      EXPECT_EQ(fields->lbFields->Items()->Text(), "Goods.NAME\nGoods.CODE\n");
      fields->lbFields->SetItemIndex(1);
      Headless::Click(fields->Button1);
    });
    Headless::Click(editor->Button3);
    EXPECT_EQ(frLastFieldsForm(), nullptr);
    EXPECT_EQ(editor->Memo1->Lines()->Text(), "[Goods.CODE]\n");
    // Cancel in the chooser changes nothing.
    Then([&] { Headless::Click(frLastFieldsForm()->Button2); });
    Headless::Click(editor->Button3);
    EXPECT_EQ(editor->Memo1->Lines()->Text(), "[Goods.CODE]\n");
    Headless::Click(editor->Button1);
  });
  editor->ShowEditor(view.get());
  EXPECT_EQ(view->Memo()->Text(), "[Goods.CODE]\n");
  EXPECT_TRUE(FSteps.empty());
}

TEST_F(BarcodeEditorTest, Barcode2dEditorSetsTypeAndMemo) {
  frInitBarcodeEditors();
  auto* editor = dynamic_cast<TBarCode2dForm*>(frAddInEditor(TfrBarCode2dView::StaticClass()));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Caption(), "BarCode editor");
  EXPECT_EQ(editor->Height(), 374);
  EXPECT_EQ(editor->cbType->Items()->Text(),
            "Barcode_QR\nBarcode_MicroQR\nBarcode_Aztec\nBarcode_AztecRune\nBarcode_DataMatrix\n");
  auto view = MakeOwned<TfrBarCode2dView>();
  view->SetBarType(bcAztec);
  int changes = 0;
  FrChangeHook = [&](TfrView*, bool) { ++changes; };
  Then([&] {
    EXPECT_EQ(editor->cbType->ItemIndex(), 2);
    EXPECT_EQ(editor->Memo1->Lines()->Text(), "BarCode2d\n");
    editor->cbType->SetItemIndex(4);
    editor->Memo1->Lines()->SetText("Матрица");
    Headless::Click(editor->Button1);
  });
  editor->ShowEditor(view.get());
  EXPECT_EQ(view->BarType(), bcDataMatrix);
  EXPECT_EQ(view->Memo()->Text(), "Матрица\n");
  EXPECT_EQ(changes, 2);
  Then([&] {
    editor->cbType->SetItemIndex(0);
    Headless::Click(editor->Button2);
  });
  editor->ShowEditor(view.get());
  FrChangeHook = nullptr;
  EXPECT_EQ(view->BarType(), bcDataMatrix);
  EXPECT_EQ(changes, 2);
}

}  // namespace
