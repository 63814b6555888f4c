// The preview window and the designer, driven on the headless backend while
// they are up (modally, as ShowPreparedReport and DesignReport show them):
// paging, zoom and finding by keys and clicks, the export through the save
// dialog, the pixels of the page drawn; in the designer a memo and a band
// added, moved and resized with the mouse, the memo's text, frame, font and
// colour edited, and the report saved and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/app/application.h"
#include "platform/classes/streams.h"
#include "platform/reportbarcodes/lr_pdf417.h"
#include "platform/reportedit/lr_designer.h"
#include "platform/reportedit/lr_editors.h"
#include "platform/reportedit/lr_preview.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/headless.h"
#include "platform/ui/timers.h"
#include "tests/support/files.h"
#include "tests/support/forms.h"

namespace {

using namespace test_support;

constexpr Word kPgDn = 34, kF3 = 114;

// Answers the common dialogs: a file dialog gets FileName, a colour dialog
// Color, a font dialog a bold font of FontSize; each counts.
class TUiAnswers : public TDialogProvider {
 public:
  void ShowMessage(const AnsiString& AText) override { Messages.push_back(AText); }
  Integer MessageBox(const AnsiString&, const AnsiString&, Integer) override { return 1; }
  bool InputQuery(const AnsiString&, const AnsiString&, AnsiString&) override { return false; }
  bool ExecuteDialog(TComponent* ADialog) override {
    ++Asked;
    if (auto* file = dynamic_cast<TFileDialog*>(ADialog)) {
      file->FileName = FileName;
      Filter = file->Filter;
      return !FileName.empty();
    }
    if (auto* colour = dynamic_cast<TColorDialog*>(ADialog)) {
      colour->Color = Color;
      return true;
    }
    if (auto* font = dynamic_cast<TFontDialog*>(ADialog)) {
      font->Font()->SetSize(FontSize);
      font->Font()->SetStyle(TFontStyles{fsBold});
      return true;
    }
    return false;
  }
  AnsiString FileName, Filter;
  TColor Color = clRed;
  Integer FontSize = 14;
  Integer Asked = 0;
  std::vector<AnsiString> Messages;
};

class ReportWindowTest : public testing::Test {
 public:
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
    FBefore = &DialogProvider();
    SetDialogProvider(&FAnswers);
  }
  void TearDown() override {
    SetDialogProvider(FBefore);
    FApplication.reset();
    TVirtualClock::Uninstall();
  }
  void Then(std::function<void()> AStep) {
    FSteps.push_back(std::move(AStep));
    FApplication->QueueAsyncCall(TAsyncDataEvent::Of<&ReportWindowTest::Step>(this), 0);
  }
  // The form on top now (a dialog shown over the window).
  template <class T>
  static T* Top() {
    for (Integer i = Screen()->CustomFormCount() - 1; i >= 0; --i)
      if (auto* form = dynamic_cast<T*>(Screen()->CustomForms(i)); form && form->Visible()) return form;
    return nullptr;
  }

  TOwned<TApplication> FApplication;
  std::vector<std::function<void()>> FSteps;
  TUiAnswers FAnswers;
  TDialogProvider* FBefore = nullptr;
};

// A report of ARows lines "Строка N" (with "Итог" on the last page's summary).
TOwned<TfrReport> LinesReport(int ARows) {
  auto report = MakeOwned<TfrReport>(nullptr);
  report->Title = "Строки";
  report->Pages()->Add();
  TfrPage* page = report->Pages()->Pages(0);
  auto* band = new TfrBandView(page);
  band->BandType = btMasterData;
  band->DataSet = IntToStr(ARows);
  band->x = page->LeftMargin();
  band->y = 100;
  band->dx = 600;
  band->dy = 40;
  auto* memo = new TfrMemoView(page);
  memo->x = band->x + 10;
  memo->y = 105;
  memo->dx = 300;
  memo->dy = 30;
  memo->Memo()->SetText("Строка [LINE#]");
  memo->FillColor = clYellow;
  auto* summary = new TfrBandView(page);
  summary->BandType = btReportSummary;
  summary->y = 200;
  summary->dy = 30;
  summary->dx = 600;
  auto* total = new TfrMemoView(page);
  total->y = 200;
  total->dx = 200;
  total->dy = 30;
  total->Memo()->SetText("Итог");
  return report;
}

TEST_F(ReportWindowTest, PreviewPagesZoomsFindsAndExports) {
  auto report = LinesReport(60);
  ASSERT_TRUE(report->PrepareReport());
  const Integer pages = report->EMFPages()->Count();
  ASSERT_GE(pages, 3);
  TTempDir dir;
  Then([&] {
    TfrPreviewForm* form = frPreviewForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Headless::Shown(form));
    EXPECT_EQ(form->Caption(), "Preview - Строки");
    TfrPreviewView* view = form->View;
    EXPECT_EQ(view->PageCount(), pages);
    EXPECT_EQ(form->edPage->Text(), "1");
    EXPECT_EQ(form->lblPages->Caption(), "/ " + IntToStr(pages));
    // Page width at first: the page fills the area's width.
    EXPECT_EQ(view->ZoomMode(), pzPageWidth);
    EXPECT_NEAR(view->Zoom(), 100.0 * (view->ClientWidth() - 20) / 794, 0.5);
    // The yellow memo of the first line is on the page, the grey around it.
    const TPoint at = view->ClientOrigin();
    const TPoint formAt = form->ClientOrigin();
    const double s = view->Zoom() / 100;
    const Integer ox = at.X - formAt.X + 10, oy = at.Y - formAt.Y + 10;
    EXPECT_EQ(Headless::Pixel(form, ox + static_cast<Integer>((report->Pages()->Pages(0)->LeftMargin() + 250) * s),
                              oy + static_cast<Integer>(108 * s)),
              clYellow);
    EXPECT_EQ(Headless::Pixel(form, at.X - formAt.X + 3, at.Y - formAt.Y + 3), clGray);

    // Keys: Page Down, Ctrl+End, Page Up, Ctrl+Home.
    Headless::PressKey(form, kPgDn);
    EXPECT_EQ(view->PageIndex(), 1);
    EXPECT_EQ(form->edPage->Text(), "2");
    Headless::PressKey(form, VK_END, TShiftState{ssCtrl});
    EXPECT_EQ(view->PageIndex(), pages - 1);
    Headless::PressKey(form, 33);
    EXPECT_EQ(view->PageIndex(), pages - 2);
    Headless::PressKey(form, VK_HOME, TShiftState{ssCtrl});
    EXPECT_EQ(view->PageIndex(), 0);
    // Buttons: next, last, previous, first.
    Headless::Click(form->btnNext);
    EXPECT_EQ(view->PageIndex(), 1);
    Headless::Click(form->btnLast);
    EXPECT_EQ(view->PageIndex(), pages - 1);
    Headless::Click(form->btnPrev);
    EXPECT_EQ(view->PageIndex(), pages - 2);
    Headless::Click(form->btnFirst);
    EXPECT_EQ(view->PageIndex(), 0);
    // A page number typed and Return.
    form->edPage->SetFocus();
    form->edPage->SetText("3");
    Headless::PressKey(form, VK_RETURN);
    EXPECT_EQ(view->PageIndex(), 2);
    // Past the end stays on the last page.
    form->edPage->SetText("999");
    Headless::PressKey(form, VK_RETURN);
    EXPECT_EQ(view->PageIndex(), pages - 1);
    view->SetFocus();

    // Zoom: "+" typed, the buttons, the list, the wheel with Ctrl.
    view->SetZoom(100);
    Headless::TypeText(form, "+");
    EXPECT_NEAR(view->Zoom(), 125, 0.01);
    Headless::TypeText(form, "-");
    EXPECT_NEAR(view->Zoom(), 100, 0.01);
    Headless::Click(form->btnZoomIn);
    EXPECT_NEAR(view->Zoom(), 125, 0.01);
    Headless::Click(form->btnZoomOut);
    Headless::Click(form->btnZoomOut);
    EXPECT_NEAR(view->Zoom(), 75, 0.01);
    EXPECT_EQ(form->lblStatus->Caption(), Format("Page %d of %d, zoom 75%%", {pages, pages}));
    form->cbZoom->SetItemIndex(1);
    form->ZoomChange(form->cbZoom);
    EXPECT_EQ(view->ZoomMode(), pzOnePage);
    EXPECT_LE(794 * view->Zoom() / 100, view->ClientWidth());
    EXPECT_LE(1123 * view->Zoom() / 100, view->ClientHeight());
    view->WMMouseWheel(TShiftState{ssCtrl}, 120, 50, 50);
    EXPECT_EQ(view->ZoomMode(), pzPercent);
    // Two pages side by side go two at a time.
    view->SetZoomMode(pzTwoPages);
    view->SetPageIndex(0);
    Headless::PressKey(form, kPgDn);
    EXPECT_EQ(view->PageIndex(), 2);
    view->SetZoomMode(pzPageWidth);

    // The wheel scrolls, and at the bottom turns the page; dragging moves it.
    view->SetPageIndex(0);
    view->WMMouseWheel({}, -120, 50, 50);
    EXPECT_EQ(view->ScrollY(), 60);
    for (int i = 0; i < 100 && view->PageIndex() == 0; ++i) view->WMMouseWheel({}, -120, 50, 50);
    EXPECT_EQ(view->PageIndex(), 1);
    EXPECT_EQ(view->ScrollY(), 0);
    view->WMMouseWheel({}, 120, 50, 50);
    EXPECT_EQ(view->PageIndex(), 0);
    EXPECT_GT(view->ScrollY(), 0);
    const Integer scrolled = view->ScrollY();
    view->WMMouseDown(mbLeft, {}, 100, 100);
    view->WMMouseMove({ssLeft}, 100, 150);
    view->WMMouseUp(mbLeft, {}, 100, 150);
    EXPECT_EQ(view->ScrollY(), scrolled - 50);
    Headless::PressKey(form, VK_HOME);
    EXPECT_EQ(view->ScrollY(), 0);

    // Find: Ctrl+F opens the dialog, the text goes in, OK finds it.
    Then([&] {
      auto* find = Top<TfrFindForm>();
      ASSERT_NE(find, nullptr);
      EXPECT_EQ(find->Caption(), "Find text");
      find->edFind->SetText("строка 4");  // case ignored
      Headless::Click(find->btnOK);
    });
    Headless::PressKey(form, 'F', TShiftState{ssCtrl});
    EXPECT_EQ(view->FoundPage(), 0);
    EXPECT_EQ(form->lblStatus->Caption(), "Found: строка 4");
    // F3 finds the next: "Строка 40" and on.
    Headless::PressKey(form, kF3);
    EXPECT_GT(view->FoundPage(), 0);
    const TfrPreparedPage& found = report->EMFPages()->Pages(view->FoundPage());
    EXPECT_EQ(Trim(found.Views[static_cast<std::size_t>(view->FoundView())]->Memo()->Text()), "Строка 40");
    EXPECT_EQ(view->PageIndex(), view->FoundPage());
    // Case sensitive finds nothing in lower case; the status says so.
    Then([&] {
      auto* find = Top<TfrFindForm>();
      ASSERT_NE(find, nullptr);
      EXPECT_EQ(find->edFind->Text(), "строка 4");
      find->cbCase->SetChecked(true);
      find->cbFromStart->SetChecked(true);
      Headless::Click(find->btnOK);
    });
    Headless::Click(form->btnFind);
    EXPECT_EQ(form->lblStatus->Caption(), "Text not found: строка 4");
    // Cancel in the dialog changes nothing.
    Then([&] { Headless::Click(Top<TfrFindForm>()->btnCancel); });
    Headless::Click(form->btnFind);
    EXPECT_EQ(form->FindWhat(), "строка 4");
    // The summary on the last page is found from the start.
    Then([&] {
      auto* find = Top<TfrFindForm>();
      find->edFind->SetText("ИТОГ");
      find->cbCase->SetChecked(false);
      find->cbFromStart->SetChecked(true);
      Headless::Click(find->btnOK);
    });
    Headless::Click(form->btnFind);
    EXPECT_EQ(view->PageIndex(), pages - 1);

    // Export: the file the save dialog gives, by its extension; without an
    // extension the filter's.
    FAnswers.FileName = dir.File("pages.csv");
    Headless::Click(form->btnExport);
    EXPECT_TRUE(FileExists(dir.File("pages.csv")));
    FAnswers.FileName = dir.File("plain");
    FAnswers.Asked = 0;
    Headless::PressKey(form, 'E', TShiftState{ssCtrl});
    EXPECT_EQ(FAnswers.Asked, 1);
    EXPECT_TRUE(FileExists(dir.File("plain.txt")));
    EXPECT_EQ(form->lblStatus->Caption(), "Exported to " + dir.File("plain.txt"));
    // The prepared pages' own file among the filters (not with the
    // report's roHideDefaultFilter), read back as the same pages.
    EXPECT_NE(FAnswers.Filter.find("Prepared report (*.frp)|*.frp"), AnsiString::npos) << FAnswers.Filter;
    FAnswers.FileName = dir.File("pages.frp");
    Headless::Click(form->btnExport);
    auto again = MakeOwned<TfrReport>(nullptr);
    again->LoadPreparedReport(dir.File("pages.frp"));
    EXPECT_EQ(again->EMFPages()->Count(), pages);
    report->Options.Include(roHideDefaultFilter);
    FAnswers.FileName = dir.File("hidden.frp");
    Headless::Click(form->btnExport);
    EXPECT_EQ(FAnswers.Filter.find("*.frp"), AnsiString::npos) << FAnswers.Filter;
    EXPECT_FALSE(FileExists(dir.File("hidden.frp")));
    EXPECT_TRUE(FileExists(dir.File("hidden.frp.txt")));
    report->Options.Exclude(roHideDefaultFilter);
    // The print dialog lists the printers; Cancel prints nothing.
    Then([&] {
      auto* print = Top<TfrPrintForm>();
      ASSERT_NE(print, nullptr);
      EXPECT_EQ(print->edCopies->Text(), "1");
      Headless::Click(print->btnCancel);
    });
    Headless::Click(form->btnPrint);
    // Escape closes the window.
    Headless::PressKey(form, VK_ESCAPE);
  });
  frShowPreparedReport(report.get());
  EXPECT_EQ(frPreviewForm(), nullptr);
  EXPECT_TRUE(FSteps.empty());

  // ShowReport prepares first; Close closes.
  report->EMFPages()->Clear();
  Then([&] {
    ASSERT_NE(frPreviewForm(), nullptr);
    EXPECT_EQ(frPreviewForm()->View->PageCount(), pages);
    Headless::Click(frPreviewForm()->btnClose);
  });
  frShowReport(report.get());
  EXPECT_TRUE(FSteps.empty());

  // A report without pages shows an empty window.
  auto empty = MakeOwned<TfrReport>(nullptr);
  Then([&] {
    EXPECT_EQ(frPreviewForm()->View->PageCount(), 0);
    EXPECT_EQ(frPreviewForm()->edPage->Text(), "0");
    Headless::PressKey(frPreviewForm(), kPgDn);
    Headless::TypeText(frPreviewForm(), "+");
    EXPECT_FALSE(frPreviewForm()->View->Find("x", false, true));
    Headless::Click(frPreviewForm()->btnExport);
    Headless::Click(frPreviewForm()->btnClose);
  });
  frShowPreparedReport(empty.get());
  EXPECT_TRUE(FSteps.empty());
}

TEST_F(ReportWindowTest, DesignerAddsMovesEditsAndSaves) {
  TTempDir dir;
  auto report = MakeOwned<TfrReport>(nullptr);
  report->FileName = dir.File("designed.lrf");
  frPrepareDesigner();
  TfrDesignerForm* designer = frDesignerForm();
  ASSERT_NE(designer, nullptr);
  EXPECT_FALSE(Headless::Shown(designer));
  frPrepareDesigner();  // one designer only
  EXPECT_EQ(frDesignerForm(), designer);

  Then([&] {
    EXPECT_TRUE(Headless::Shown(designer));
    TfrDesignView* view = designer->View;
    // A report without pages got one.
    ASSERT_EQ(report->Pages()->Count(), 1);
    TfrPage* page = report->Pages()->Pages(0);
    EXPECT_EQ(view->Page(), page);
    const TPoint o = view->PageOrigin();
    // A master data band: the band tool, then a click on the page.
    designer->cbBand->SetItemIndex(designer->cbBand->Items()->IndexOf("MasterData"));
    Headless::Click(designer->btnBand);
    Headless::Click(view, o.X + 200, o.Y + 120);
    ASSERT_EQ(page->Count(), 1);
    auto* band = dynamic_cast<TfrBandView*>(page->Objects(0));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->BandType, btMasterData);
    EXPECT_EQ(band->Name, "MasterData1");
    EXPECT_EQ(band->y, 120);
    EXPECT_EQ(band->x, page->LeftMargin());
    EXPECT_EQ(band->dx, page->RightMargin() - page->LeftMargin());
    // A memo dragged out inside the band.
    Headless::Click(designer->btnMemo);
    view->WMMouseDown(mbLeft, {}, o.X + 100, o.Y + 125);
    view->WMMouseMove({ssLeft}, o.X + 250, o.Y + 150);
    view->WMMouseUp(mbLeft, {}, o.X + 250, o.Y + 150);
    ASSERT_EQ(page->Count(), 2);
    auto* memo = dynamic_cast<TfrMemoView*>(page->Objects(1));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(view->Selected(), memo);
    EXPECT_EQ(memo->Name, "Memo1");
    EXPECT_EQ(memo->x, 100);
    EXPECT_EQ(memo->y, 125);
    EXPECT_EQ(memo->dx, 150);
    EXPECT_EQ(memo->dy, 25);
    EXPECT_EQ(designer->lblStatus->Caption(), "Memo1 (TfrMemoView): 100, 125, 150 x 25");
    // Moved by dragging its middle, resized by its corner.
    view->WMMouseDown(mbLeft, {}, o.X + 150, o.Y + 130);
    view->WMMouseMove({ssLeft}, o.X + 170, o.Y + 135);
    view->WMMouseMove({ssLeft}, o.X + 180, o.Y + 138);
    view->WMMouseUp(mbLeft, {}, o.X + 180, o.Y + 138);
    EXPECT_EQ(memo->x, 130);
    EXPECT_EQ(memo->y, 133);
    view->WMMouseDown(mbLeft, {}, o.X + 280, o.Y + 158);
    view->WMMouseMove({ssLeft}, o.X + 300, o.Y + 160);
    view->WMMouseUp(mbLeft, {}, o.X + 300, o.Y + 160);
    EXPECT_EQ(memo->dx, 170);
    EXPECT_EQ(memo->dy, 27);
    EXPECT_EQ(memo->x, 130);
    // The arrows move it by a pixel; with Shift they resize it.
    Headless::PressKey(designer, VK_RIGHT);
    Headless::PressKey(designer, VK_DOWN, TShiftState{ssShift});
    EXPECT_EQ(memo->x, 131);
    EXPECT_EQ(memo->dy, 28);
    // Moving the band takes the memo along.
    Headless::Click(view, o.X + 500, o.Y + 150);
    EXPECT_EQ(view->Selected(), band);
    view->WMMouseDown(mbLeft, {}, o.X + 500, o.Y + 150);
    view->WMMouseMove({ssLeft}, o.X + 540, o.Y + 170);
    view->WMMouseUp(mbLeft, {}, o.X + 540, o.Y + 170);
    EXPECT_EQ(band->y, 140);
    EXPECT_EQ(band->x, page->LeftMargin());
    EXPECT_EQ(memo->y, 153);
    EXPECT_EQ(memo->x, 131);

    // The memo's text: a double click opens the dialog.
    Headless::Click(view, o.X + 140, o.Y + 160);
    EXPECT_EQ(view->Selected(), memo);
    Then([&] {
      auto* editor = Top<TfrMemoEditorForm>();
      ASSERT_NE(editor, nullptr);
      editor->Memo1->Lines()->SetText("Имя: [People.\"NAME\"]");
      // Return alone is a new line; Ctrl+Return is OK.
      Headless::PressKey(editor, VK_RETURN, TShiftState{ssCtrl});
    });
    view->WMDblClick();
    EXPECT_EQ(Trim(memo->Memo()->Text()), "Имя: [People.\"NAME\"]");
    // Frames by the check boxes, the font and the colours by their dialogs.
    Headless::Click(designer->cbFrameLeft);
    Headless::Click(designer->cbFrameBottom);
    EXPECT_EQ(memo->Frames.Bits(), 9u);
    Headless::Click(designer->btnFont);
    EXPECT_EQ(memo->Font.Size, 14);
    EXPECT_TRUE(memo->Font.Bold);
    FAnswers.Color = clYellow;
    Headless::Click(designer->btnFill);
    EXPECT_EQ(memo->FillColor, clYellow);
    FAnswers.Color = clRed;
    Headless::Click(designer->btnFrameColor);
    EXPECT_EQ(memo->FrameColor, clRed);
    // A shape added and deleted again.
    Headless::Click(designer->btnShape);
    Headless::Click(view, o.X + 400, o.Y + 400);
    ASSERT_EQ(page->Count(), 3);
    EXPECT_EQ(page->Objects(2)->Name, "Shape1");
    Headless::PressKey(designer, 46);
    EXPECT_EQ(page->Count(), 2);
    // A PDF417 object opens its own editor on a double click.
    auto* pdf = new TfrPDF417View(page);
    pdf->Name = "PDF417";
    pdf->x = 300;
    pdf->y = 500;
    pdf->dx = 100;
    pdf->dy = 60;
    Headless::Click(view, o.X + 350, o.Y + 530);
    EXPECT_EQ(view->Selected(), pdf);
    Then([&] {
      auto* editor = Top<TPDF417Form>();
      ASSERT_NE(editor, nullptr);
      editor->Memo1->Lines()->SetText("Штрихкод");
      Headless::Click(editor->Button1);
    });
    view->WMDblClick();
    EXPECT_EQ(Trim(pdf->Memo()->Text()), "Штрихкод");
    view->DeleteSelected();
    // The page is drawn: the memo's fill where it lies.
    EXPECT_EQ(Headless::Pixel(designer, view->Left() + o.X + 200, view->Top() + o.Y + 160), clYellow);
    // The designer showing keeps its report.
    auto other = MakeOwned<TfrReport>(nullptr);
    EXPECT_THROW(frDesignReport(other.get()), RaisedException);
    EXPECT_EQ(designer->Report(), report.get());
    // Ctrl+S saves to the report's file.
    Headless::PressKey(designer, 'S', TShiftState{ssCtrl});
    EXPECT_EQ(designer->lblStatus->Caption(), "Saved to " + dir.File("designed.lrf"));
    Headless::Click(designer->btnClose);
  });
  frDesignReport(report.get());
  EXPECT_TRUE(FSteps.empty());
  EXPECT_FALSE(Headless::Shown(designer));

  // The file holds what was designed.
  auto back = MakeOwned<TfrReport>(nullptr);
  back->LoadFromFile(dir.File("designed.lrf"));
  ASSERT_EQ(back->Pages()->Count(), 1);
  auto* memo = dynamic_cast<TfrMemoView*>(back->FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->x, 131);
  EXPECT_EQ(memo->y, 153);
  EXPECT_EQ(memo->dx, 170);
  EXPECT_EQ(memo->dy, 28);
  EXPECT_EQ(Trim(memo->Memo()->Text()), "Имя: [People.\"NAME\"]");
  EXPECT_EQ(memo->Frames.Bits(), 9u);
  EXPECT_EQ(memo->FillColor, clYellow);
  EXPECT_EQ(memo->Font.Size, 14);
  auto* band = dynamic_cast<TfrBandView*>(back->FindObject("MasterData1"));
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->y, 140);

  // A report without a file name asks for one; the open dialog reads a file
  // back into the designer; a damaged file gives its error in a message.
  auto second = MakeOwned<TfrReport>(nullptr);
  Then([&] {
    FAnswers.FileName = dir.File("second");
    Headless::Click(designer->btnSave);
    EXPECT_TRUE(FileExists(dir.File("second.lrf")));
    EXPECT_EQ(second->FileName, dir.File("second.lrf"));
    FAnswers.FileName = dir.File("designed.lrf");
    Headless::Click(designer->btnOpen);
    EXPECT_NE(second->FindObject("Memo1"), nullptr);
    EXPECT_EQ(designer->View->Page(), second->Pages()->Pages(0));
    EXPECT_EQ(designer->View->Page()->Count(), 2);
    FAnswers.FileName = dir.File("bad.lrf");
    {
      TStringList bad;
      bad.SetText("<not a report");
      bad.SaveToFile(dir.File("bad.lrf"));
    }
    Headless::Click(designer->btnOpen);
    ASSERT_EQ(FAnswers.Messages.size(), 1u);
    EXPECT_NE(FAnswers.Messages[0].find("bad.lrf"), AnsiString::npos);
    // The report stays as it was.
    EXPECT_EQ(designer->View->Page(), second->Pages()->Pages(0));
    EXPECT_EQ(designer->View->Page()->Count(), 2);
    EXPECT_EQ(second->FileName, dir.File("designed.lrf"));
    Headless::Click(designer->btnClose);
  });
  frDesignReport(second.get());
  EXPECT_TRUE(FSteps.empty());
  EXPECT_EQ(designer->Report(), nullptr);
}

// The preview control on a form from its stored text, named as the
// report's Preview: showing the report connects it (no window opens), and
// it draws the current page in its zoom mode.
TEST_F(ReportWindowTest, PreviewControlOnAFormShowsTheReport) {
  // The classes a script's form may name (the report binding registers them).
  RegisterClasses({TfrPreview::StaticClass(), TfrReport::StaticClass()});
  auto form = MakeOwned<TForm>(nullptr);
  frReadFormText(form.get(), test_support::FormText("preview_designer/preview"));
  auto* preview = frFormPart<TfrPreview>(form.get(), "frPreview1");
  auto* report = frFormPart<TfrReport>(form.get(), "frReport1");
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->Preview(), preview);
  auto lines = LinesReport(80);
  report->Pages()->Clear();
  std::unique_ptr<TMemoryStream, void (*)(TMemoryStream*)> stream(new TMemoryStream(), [](TMemoryStream* m) { m->Free(); });
  lines->SaveToXMLStream(stream.get());
  stream->SetPosition(0);
  report->LoadFromXMLStream(stream.get());
  form->Show();
  const Integer formsBefore = Screen()->CustomFormCount();
  frShowReport(report);
  EXPECT_EQ(Screen()->CustomFormCount(), formsBefore);
  EXPECT_EQ(preview->Report(), report);
  EXPECT_EQ(preview->Page(), 1);
  ASSERT_GE(preview->AllPages(), 3);
  // The whole page in the control's page area: the memo's yellow at its place.
  preview->OnePage();
  TfrPreviewView* area = preview->View();
  EXPECT_EQ(area->Parent(), preview);
  const double s = std::min((area->ClientWidth() - 20) / 794.0, (area->ClientHeight() - 20) / 1123.0);
  EXPECT_NEAR(preview->Zoom(), s * 100, 0.01);
  const TPoint at = area->ClientToScreen({0, 0}), formAt = form->ClientToScreen({0, 0});
  const Integer pageLeft = at.X - formAt.X + (area->ClientWidth() - static_cast<Integer>(std::lround(794 * s))) / 2;
  const Integer pageTop = at.Y - formAt.Y + 10;
  const TfrView* memo = report->EMFPages()->Pages(0).Views[0].get();
  EXPECT_EQ(Headless::Pixel(form.get(), pageLeft + static_cast<Integer>((memo->x + 250) * s),
                            pageTop + static_cast<Integer>((memo->y + 25) * s)),
            clYellow);
  EXPECT_EQ(Headless::Pixel(form.get(), at.X - formAt.X + 3, at.Y - formAt.Y + 3), clGray);
  preview->TwoPages();
  preview->Next();
  EXPECT_EQ(preview->Page(), 3);
  preview->PageWidth();
  EXPECT_NEAR(preview->Zoom(), (area->ClientWidth() - 20) * 100.0 / 794, 0.01);
  // The report freed: the control shows nothing.
  form->RemoveComponent(report);
  report->Free();
  EXPECT_EQ(preview->Report(), nullptr);
  EXPECT_EQ(preview->AllPages(), 0);
  EXPECT_EQ(preview->Page(), 0);
}

// A cross band in the designer: a strip down the page as wide as dragged,
// picked by its name at its top; moved sideways it takes the views that
// start inside it, resized it changes its width; deleted it leaves them.
TEST_F(ReportWindowTest, DesignerCrossBandIsAStripDownThePage) {
  auto report = MakeOwned<TfrReport>(nullptr);
  frPrepareDesigner();
  TfrDesignerForm* designer = frDesignerForm();
  ASSERT_NE(designer, nullptr);
  Then([&] {
    TfrDesignView* view = designer->View;
    TfrPage* page = report->Pages()->Pages(0);
    const TPoint o = view->PageOrigin();
    designer->cbBand->SetItemIndex(designer->cbBand->Items()->IndexOf("MasterData"));
    Headless::Click(designer->btnBand);
    Headless::Click(view, o.X + 200, o.Y + 120);
    const Integer crossItem = designer->cbBand->Items()->IndexOf("CrossData");
    ASSERT_GE(crossItem, 0);
    designer->cbBand->SetItemIndex(crossItem);
    Headless::Click(designer->btnBand);
    view->WMMouseDown(mbLeft, {}, o.X + 300, o.Y + 400);
    view->WMMouseMove({ssLeft}, o.X + 380, o.Y + 420);
    view->WMMouseUp(mbLeft, {}, o.X + 380, o.Y + 420);
    ASSERT_EQ(page->Count(), 2);
    auto* cross = dynamic_cast<TfrBandView*>(page->Objects(1));
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->BandType, btCrossData);
    EXPECT_EQ(cross->Name, "CrossData1");
    EXPECT_EQ(cross->x, 300);
    EXPECT_EQ(cross->dx, 80);
    EXPECT_EQ(cross->y, page->TopMargin());
    EXPECT_EQ(cross->dy, page->BottomMargin() - page->TopMargin());
    // A memo in the data band, inside the strip.
    Headless::Click(designer->btnMemo);
    Headless::Click(view, o.X + 310, o.Y + 125);
    ASSERT_EQ(page->Count(), 3);
    TfrView* memo = page->Objects(2);
    // The strip is picked on its name; the band below on its own name.
    Headless::Click(view, o.X + 320, o.Y + page->TopMargin() + 5);
    EXPECT_EQ(view->Selected(), cross);
    view->MoveSelected(40, 30);
    EXPECT_EQ(cross->x, 340);
    EXPECT_EQ(cross->y, page->TopMargin());
    EXPECT_EQ(memo->x, 350);
    EXPECT_EQ(memo->y, 125);
    view->ResizeSelected(20, 50);
    EXPECT_EQ(cross->dx, 100);
    EXPECT_EQ(cross->dy, page->BottomMargin() - page->TopMargin());
    Headless::Click(view, o.X + 500, o.Y + 130);
    EXPECT_EQ(dynamic_cast<TfrBandView*>(view->Selected())->BandType, btMasterData);
    view->Select(cross);
    view->DeleteSelected();
    EXPECT_EQ(page->Count(), 2);
    EXPECT_EQ(page->Objects(1), memo);
    Headless::Click(designer->btnClose);
  });
  frDesignReport(report.get());
  EXPECT_TRUE(FSteps.empty());
}

// A prepared page in the designer: its views are there to move and edit,
// and what is left becomes the page; an index out of range does nothing.
TEST_F(ReportWindowTest, EditPreparedReportChangesThePreparedPage) {
  auto report = LinesReport(3);
  ASSERT_TRUE(report->PrepareReport());
  const std::size_t views = report->EMFPages()->Pages(0).Views.size();
  ASSERT_GE(views, 3u);
  Then([&] {
    TfrDesignerForm* designer = frDesignerForm();
    ASSERT_NE(designer, nullptr);
    TfrPage* page = designer->View->Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(static_cast<std::size_t>(page->Count()), views);
    EXPECT_EQ(page->Width, report->EMFPages()->Pages(0).Width);
    TfrView* first = page->Objects(0);
    EXPECT_EQ(Trim(first->Memo()->Text()), "Строка 1");
    designer->View->Select(first);
    designer->View->MoveSelected(5, 7);
    Then([&] {
      auto* editor = Top<TfrMemoEditorForm>();
      ASSERT_NE(editor, nullptr);
      editor->Memo1->Lines()->SetText("Первая строка");
      Headless::Click(editor->btnOK);
    });
    designer->EditText();
    designer->View->Select(page->Objects(1));
    designer->View->DeleteSelected();
    Headless::Click(designer->btnClose);
  });
  const TfrPreparedPage& before = report->EMFPages()->Pages(0);
  const Integer x = before.Views[0]->x, y = before.Views[0]->y;
  frEditPreparedReport(report.get(), 0);
  EXPECT_TRUE(FSteps.empty());
  const TfrPreparedPage& after = report->EMFPages()->Pages(0);
  ASSERT_EQ(after.Views.size(), views - 1);
  EXPECT_EQ(Trim(after.Views[0]->Memo()->Text()), "Первая строка");
  EXPECT_EQ(after.Views[0]->x, x + 5);
  EXPECT_EQ(after.Views[0]->y, y + 7);
  EXPECT_EQ(Trim(after.Views[1]->Memo()->Text()), "Строка 3");
  frEditPreparedReport(report.get(), 5);
  frEditPreparedReport(report.get(), -1);
  EXPECT_EQ(report->EMFPages()->Pages(0).Views.size(), views - 1);
}

// The preview component without a window: its prepared pages saved and
// read back through the file dialogs, a text found from its current page,
// the current page edited in the designer.
TEST_F(ReportWindowTest, PreviewComponentFindsSavesLoadsAndEdits) {
  auto report = LinesReport(60);
  ASSERT_TRUE(report->PrepareReport());
  const Integer pages = report->EMFPages()->Count();
  auto preview = MakeOwned<TfrPreview>(nullptr);
  preview->Connect(report.get());
  EXPECT_EQ(preview->Page(), 1);
  TTempDir dir;
  FAnswers.FileName = dir.File("pages");
  frPreviewSaveToFile(preview.get());
  ASSERT_TRUE(FileExists(dir.File("pages.frp")));
  report->EMFPages()->Clear();
  preview->SetPage(1);
  FAnswers.FileName = dir.File("pages.frp");
  frPreviewLoadFromFile(preview.get());
  EXPECT_EQ(report->EMFPages()->Count(), pages);
  EXPECT_EQ(preview->Page(), 1);
  // A dialog cancelled changes nothing.
  FAnswers.FileName = "";
  frPreviewLoadFromFile(preview.get());
  EXPECT_EQ(report->EMFPages()->Count(), pages);
  Then([&] {
    auto* find = Top<TfrFindForm>();
    ASSERT_NE(find, nullptr);
    find->edFind->SetText("итог");
    Headless::Click(find->btnOK);
  });
  EXPECT_TRUE(frPreviewFind(preview.get()));
  EXPECT_EQ(preview->Page(), pages);
  Then([&] { Headless::Click(Top<TfrFindForm>()->btnCancel); });
  EXPECT_FALSE(frPreviewFind(preview.get()));
  EXPECT_TRUE(FSteps.empty());
  // The current page in the designer.
  Then([&] {
    ASSERT_NE(frDesignerForm(), nullptr);
    TfrPage* page = frDesignerForm()->View->Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(static_cast<std::size_t>(page->Count()), report->EMFPages()->Pages(pages - 1).Views.size());
    Headless::Click(frDesignerForm()->btnClose);
  });
  frEditPreparedReport(report.get(), preview->Page() - 1);
  EXPECT_TRUE(FSteps.empty());
}

}  // namespace
