// The report preview and the report designer shown by the GTK backend on
// the test's X server and driven with real input (xdotool): in the preview
// paging, zoom and finding by keys and by the mouse; in the designer a memo
// added with the mouse, dragged to another place and saved with Ctrl+S.
// Pictures of the windows go to the temporary folder (report_*.png).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "platform/app/application.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/reportedit/lr_designer.h"
#include "platform/reportedit/lr_editors.h"
#include "platform/reportedit/lr_preview.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"
#include "tests/display/display_support.h"
#include "tests/support/files.h"
#include "tests/support/forms.h"

namespace {

using namespace test_support;

class ReportsOnDisplay : public OnDisplay {
 protected:
  void TearDown() override {
    if (FFormRef && *FFormRef && FForm != frDesignerForm()) FForm->Free();
    OnDisplay::TearDown();
  }
  // Shows the form with the keyboard: the one the test drives (freed at
  // the end, unless it is the designer, which stays).
  void Open(TForm* AForm) {
    FForm = AForm;
    FFormRef = AForm->Ref();
    ASSERT_FALSE(ShowForm(AForm).empty());
  }
  std::string Xid() const { return XidOf(GtkWidgetOf(FForm)); }
  // A point of a control (its client coordinates) in the form's window, as
  // "mousemove --window" takes it.
  std::string At(TControl* AControl, Integer X, Integer Y) const {
    const TPoint origin = AControl->ClientToScreen({0, 0});
    const TPoint form = FForm->ClientToScreen({0, 0});
    return "mousemove --window " + Xid() + " " + std::to_string(origin.X - form.X + X) + " " +
           std::to_string(origin.Y - form.Y + Y);
  }
  std::string Middle(TControl* AControl) const {
    return At(AControl, AControl->ClientWidth() / 2, AControl->ClientHeight() / 2);
  }
  void Picture(const std::string& AName) {
    Settle();
    if (cairo_surface_t* picture = Photograph(Xid())) {
      cairo_surface_write_to_png(picture, (std::string(P_tmpdir) + "/report_" + AName + ".png").c_str());
      cairo_surface_destroy(picture);
    }
  }
  // The shown form of the class (a dialog running its own loop); nil when
  // none shows.
  template <class T>
  static T* Shown() {
    for (Integer i = 0; i < Screen()->CustomFormCount(); ++i)
      if (auto* form = dynamic_cast<T*>(Screen()->CustomForms(i));
          form && form->Visible() && GtkWidgetOf(form) && gtk_widget_get_mapped(GtkWidgetOf(form)))
        return form;
    return nullptr;
  }
  // The steps of a dialog of the class that the first step opens: it
  // gets the keyboard, then AThen run in it; true once all ran and AAfter
  // holds.
  template <class T, class F>
  static bool ThroughDialog(const std::string& AOpen, std::vector<TSteps::TStep> AThen, F AAfter) {
    std::vector<TSteps::TStep> steps{
        {[AOpen] { return AOpen; }, [] { return Shown<T>() != nullptr; }},
        {[] { return "windowfocus --sync " + XidOf(GtkWidgetOf(Shown<T>())); },
         [] { return gtk_window_has_toplevel_focus(GTK_WINDOW(GtkWidgetOf(Shown<T>()))) != FALSE; }}};
    steps.insert(steps.end(), AThen.begin(), AThen.end());
    TSteps driver(std::move(steps));
    driver.Start();
    const bool done = PumpUntil([&] { return driver.Done() && AAfter(); });
    EXPECT_TRUE(done) << "step " << driver.Step();
    EXPECT_FALSE(driver.Failed()) << "step " << driver.Step();
    return done && !driver.Failed();
  }

  TForm* FForm = nullptr;
  std::shared_ptr<TControl*> FFormRef;
};

// Forty lines "Строка N" over several pages, each on a yellow memo.
TOwned<TfrReport> ShownReport() {
  auto report = MakeOwned<TfrReport>(nullptr);
  report->Title = "Отчёт";
  report->Pages()->Add();
  TfrPage* page = report->Pages()->Pages(0);
  auto* title = new TfrBandView(page);
  title->BandType = btReportTitle;
  title->y = 40;
  title->dy = 50;
  auto* heading = new TfrMemoView(page);
  heading->x = 40;
  heading->y = 45;
  heading->dx = 500;
  heading->dy = 40;
  heading->Font.Size = 18;
  heading->Font.Bold = true;
  heading->Memo()->SetText("Список строк");
  auto* band = new TfrBandView(page);
  band->BandType = btMasterData;
  band->DataSet = "40";
  band->y = 100;
  band->dy = 50;
  auto* memo = new TfrMemoView(page);
  memo->x = 40;
  memo->y = 105;
  memo->dx = 400;
  memo->dy = 40;
  memo->FillColor = clYellow;
  memo->Frames = TfrFrameBorders{frbLeft, frbTop, frbRight, frbBottom};
  memo->Memo()->SetText("Строка [LINE#]");
  auto* footer = new TfrBandView(page);
  footer->BandType = btPageFooter;
  footer->y = 1000;
  footer->dy = 30;
  auto* number = new TfrMemoView(page);
  number->x = 600;
  number->y = 1000;
  number->dx = 120;
  number->dy = 25;
  number->Memo()->SetText("Стр. [PAGE#]");
  return report;
}

TEST_F(ReportsOnDisplay, PreviewPagesZoomsAndFindsByKeysAndMouse) {
  auto report = ShownReport();
  ASSERT_TRUE(report->PrepareReport());
  const Integer pages = report->EMFPages()->Count();
  ASSERT_GE(pages, 3);
  auto* form = new TfrPreviewForm(nullptr);
  form->Connect(report.get());
  Open(form);
  TfrPreviewView* view = form->View;
  Picture("preview_1_shown");
  // The page is drawn: white paper, the yellow memo of the first line.
  cairo_surface_t* shot = Photograph(Xid());
  ASSERT_NE(shot, nullptr);
  const TPoint origin = view->ClientToScreen({0, 0});
  const TPoint formAt = form->ClientToScreen({0, 0});
  const double s = view->Zoom() / 100;
  const Integer ox = origin.X - formAt.X + 10, oy = origin.Y - formAt.Y + 10;
  EXPECT_EQ(PixelOf(shot, ox + static_cast<Integer>(420 * s), oy + static_cast<Integer>(125 * s)), clYellow);
  EXPECT_EQ(PixelOf(shot, ox + static_cast<Integer>(700 * s), oy + static_cast<Integer>(300 * s)), clWhite);
  EXPECT_EQ(PixelOf(shot, origin.X - formAt.X + 4, origin.Y - formAt.Y + 4), clGray);
  cairo_surface_destroy(shot);

  // Keys: Page Down, Page Up, Ctrl+End, Ctrl+Home.
  ASSERT_TRUE(Drive("key Next", [&] { return view->PageIndex() == 1; }));
  EXPECT_EQ(form->edPage->Text(), "2");
  ASSERT_TRUE(Drive("key ctrl+End", [&] { return view->PageIndex() == pages - 1; }));
  Picture("preview_2_last_page");
  ASSERT_TRUE(Drive("key Prior", [&] { return view->PageIndex() == pages - 2; }));
  ASSERT_TRUE(Drive("key ctrl+Home", [&] { return view->PageIndex() == 0; }));
  // Zoom by the keyboard: "+" and "-".
  const double width = view->Zoom();
  ASSERT_TRUE(Drive("type +", [&] { return view->ZoomMode() == pzPercent; }));
  EXPECT_NEAR(view->Zoom(), width * 1.25, 0.01);
  // The zoom box shows the zoom, between the steps of its list too.
  auto zoomShown = [&] {
    const AnsiString text = IntToStr(static_cast<Integer>(std::lround(view->Zoom()))) + "%";
    GtkWidget* box = GtkWidgetOf(form->cbZoom);
    gchar* shown = box && GTK_IS_COMBO_BOX(box) ? gtk_combo_box_get_active_text(GTK_COMBO_BOX(box)) : nullptr;
    const bool same = shown && text == shown && form->cbZoom->Text() == text;
    g_free(shown);
    return same;
  };
  EXPECT_TRUE(PumpUntil(zoomShown)) << form->cbZoom->Text();
  ASSERT_TRUE(Drive("type -", [&] { return std::abs(view->Zoom() - width) < 0.01; }));

  // The mouse: the buttons, the wheel, Ctrl with the wheel, a drag.
  Drive(Middle(form->btnNext) + " click 1");
  EXPECT_EQ(view->PageIndex(), 1);
  Drive(Middle(form->btnLast) + " click 1");
  EXPECT_EQ(view->PageIndex(), pages - 1);
  Drive(Middle(form->btnFirst) + " click 1");
  EXPECT_EQ(view->PageIndex(), 0);
  Drive(Middle(form->btnZoomIn) + " click 1");
  const double zoomed = view->Zoom();
  EXPECT_GT(zoomed, width);
  EXPECT_TRUE(PumpUntil(zoomShown)) << form->cbZoom->Text();
  Drive(Middle(view) + " click 5");
  EXPECT_GT(view->ScrollY(), 0);
  const Integer scrolled = view->ScrollY();
  Drive(Middle(view) + " mousedown 1 " + At(view, view->ClientWidth() / 2, view->ClientHeight() / 2 + 20) + " " +
        At(view, view->ClientWidth() / 2, view->ClientHeight() / 2 + 40) + " mouseup 1");
  EXPECT_EQ(view->ScrollY(), scrolled - 40);
  Drive(Middle(view) + " keydown ctrl click 4 keyup ctrl");
  EXPECT_NEAR(view->Zoom(), zoomed * 1.25, 0.01);
  EXPECT_TRUE(PumpUntil(zoomShown)) << form->cbZoom->Text();
  Picture("preview_3_zoomed");
  // The wheel at the bottom of the page turns it.
  Drive(Middle(form->btnZoomOut) + " click 1");
  view->SetZoomMode(pzOnePage);
  ASSERT_TRUE(Drive(Middle(view) + " click 5", [&] { return view->PageIndex() == 1; }));

  // Find from the current page: Ctrl+F, the text typed in Cyrillic,
  // Return; F3 goes on.
  ASSERT_TRUE(Drive("key ctrl+Home", [&] { return view->PageIndex() == 0; }));
  // Without a window manager the dialog gets the keyboard when xdotool gives it.
  ASSERT_TRUE(ThroughDialog<TfrFindForm>(
      "key ctrl+f",
      {{[] { return std::string("type --delay 60 'строка 3'"); },
        [] { return Shown<TfrFindForm>()->edFind->Text() == "строка 3"; }},
       {[] { return std::string("key Return"); }, [] { return Shown<TfrFindForm>() == nullptr; }}},
      [&] { return view->FoundPage() >= 0; }));
  EXPECT_EQ(form->FindWhat(), "строка 3");
  const Integer firstFound = view->FoundPage();
  EXPECT_EQ(view->PageIndex(), firstFound);
  auto foundText = [&] {
    return Trim(report->EMFPages()->Pages(view->FoundPage()).Views[static_cast<std::size_t>(view->FoundView())]
                    ->Memo()->Text());
  };
  EXPECT_EQ(foundText(), "Строка 3");
  Picture("preview_4_found");
  ASSERT_TRUE(Drive("key F3", [&] { return foundText() != "Строка 3"; }));
  EXPECT_EQ(foundText(), "Строка 30");
  EXPECT_EQ(view->PageIndex(), view->FoundPage());
  Picture("preview_5_found_next");
  // Escape closes the window.
  ASSERT_TRUE(Drive("key Escape", [&] { return !gtk_widget_get_mapped(GtkWidgetOf(form)); }));
}

TEST_F(ReportsOnDisplay, DesignerAddsAMemoDragsItAndSaves) {
  TTempDir dir;
  auto report = MakeOwned<TfrReport>(nullptr);
  report->FileName = dir.File("designed.lrf");
  report->Pages()->Add();
  TfrPage* page = report->Pages()->Pages(0);
  auto* band = new TfrBandView(page);
  band->BandType = btReportTitle;
  band->x = page->LeftMargin();
  band->dx = page->RightMargin() - page->LeftMargin();
  band->y = 60;
  band->dy = 120;
  frPrepareDesigner();
  TfrDesignerForm* designer = frDesignerForm();
  ASSERT_NE(designer, nullptr);
  designer->Connect(report.get());
  Open(designer);
  TfrDesignView* view = designer->View;
  Picture("designer_1_shown");

  // The memo tool, then a drag on the page inside the band.
  ASSERT_TRUE(Drive(Middle(designer->btnMemo) + " click 1", [&] { return view->Tool == dtMemo; }));
  const TPoint o = view->PageOrigin();
  ASSERT_TRUE(Drive(At(view, o.X + 100, o.Y + 70) + " mousedown 1 " + At(view, o.X + 200, o.Y + 80) + " " +
                        At(view, o.X + 260, o.Y + 95) + " mouseup 1",
                    [&] { return page->Count() == 2; }))
      << "objects on the page: " << page->Count() << ", tool " << static_cast<int>(view->Tool);
  auto* memo = dynamic_cast<TfrMemoView*>(page->Objects(1));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Name, "Memo1");
  EXPECT_EQ(memo->x, 100);
  EXPECT_EQ(memo->y, 70);
  EXPECT_EQ(memo->dx, 160);
  EXPECT_EQ(memo->dy, 25);
  EXPECT_EQ(view->Selected(), memo);
  Picture("designer_2_memo_added");
  // Dragged by its middle 120 to the right and 40 down.
  Drive(At(view, o.X + 180, o.Y + 82) + " mousedown 1 " + At(view, o.X + 240, o.Y + 100) + " " +
        At(view, o.X + 300, o.Y + 122) + " mouseup 1");
  EXPECT_EQ(memo->x, 220);
  EXPECT_EQ(memo->y, 110);
  EXPECT_EQ(memo->dx, 160);
  // Resized by its corner.
  Drive(At(view, o.X + 380, o.Y + 135) + " mousedown 1 " + At(view, o.X + 400, o.Y + 140) + " " +
        At(view, o.X + 420, o.Y + 145) + " mouseup 1");
  EXPECT_EQ(memo->dx, 200);
  EXPECT_EQ(memo->dy, 35);
  // Its text through a double click and the memo dialog.
  EXPECT_TRUE(ThroughDialog<TfrMemoEditorForm>(
      At(view, o.X + 300, o.Y + 125) + " click --repeat 2 --delay 80 1",
      {{[] { return std::string("type --delay 60 'Привет'"); },
        [] { return Trim(Shown<TfrMemoEditorForm>()->Memo1->Text()) == "Привет"; }},
       {[] { return std::string("key ctrl+Return"); }, [] { return Shown<TfrMemoEditorForm>() == nullptr; }}},
      [&] { return Trim(memo->Memo()->Text()) == "Привет"; }))
      << memo->Memo()->Text();
  // The frame by the check boxes.
  Drive(Middle(designer->cbFrameBottom) + " click 1");
  EXPECT_TRUE(memo->Frames.Contains(frbBottom));
  Picture("designer_3_moved");
  // Ctrl+S saves to the report's file.
  ASSERT_TRUE(Drive("key ctrl+s", [&] { return FileExists(dir.File("designed.lrf")); }));
  auto back = MakeOwned<TfrReport>(nullptr);
  back->LoadFromFile(dir.File("designed.lrf"));
  auto* saved = dynamic_cast<TfrMemoView*>(back->FindObject("Memo1"));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->x, 220);
  EXPECT_EQ(saved->y, 110);
  EXPECT_EQ(saved->dx, 200);
  EXPECT_EQ(saved->dy, 35);
  EXPECT_EQ(Trim(saved->Memo()->Text()), "Привет");
  EXPECT_TRUE(saved->Frames.Contains(frbBottom));

  // The scroll bars of the page area: as long as the page with its
  // margins, a page of the area each; a click below the thumb scrolls the
  // page, the wheel moves the thumb.
  EXPECT_EQ(designer->sbVert->Max() + 1, view->Extent().cy);
  EXPECT_EQ(designer->sbVert->PageSize(), view->ClientHeight());
  EXPECT_EQ(designer->sbHorz->Max() + 1, std::max(view->Extent().cx, view->ClientWidth()));
  ASSERT_GT(view->Extent().cy, view->ClientHeight());
  ASSERT_TRUE(Drive(At(designer->sbVert, designer->sbVert->ClientWidth() / 2, designer->sbVert->ClientHeight() - 30) +
                        " click 1",
                    [&] { return view->ScrollY() > 0; }));
  Picture("designer_4_scrolled");
  Drive(Middle(view) + " click 4 click 4 click 4 click 4 click 4 click 4 click 4 click 4 click 4 click 4");
  EXPECT_EQ(view->ScrollY(), 0);
  EXPECT_EQ(designer->sbVert->Position(), 0);
  Drive(Middle(view) + " click 5");
  EXPECT_EQ(view->ScrollY(), 60);
  EXPECT_EQ(designer->sbVert->Position(), 60);

  // Closing after a change asks whether to save: Cancel keeps the designer,
  // Yes saves and closes; without a change nothing is asked.
  struct TAnswer {
    std::vector<std::string> Asked;
    gint Response = 0;
    guint Source = 0;
    static gboolean Look(gpointer AAnswer) {
      auto* answer = static_cast<TAnswer*>(AAnswer);
      GtkWidget* box = ShownMessageBox();
      if (!box) return G_SOURCE_CONTINUE;
      gchar* text = nullptr;
      g_object_get(box, "text", &text, nullptr);
      answer->Asked.push_back(text ? text : "");
      g_free(text);
      gtk_dialog_response(GTK_DIALOG(box), answer->Response);
      answer->Source = 0;
      return G_SOURCE_REMOVE;
    }
  } answer;
  // The close button clicked, the question (when one comes) answered,
  // until the designer is gone or stays after its answer.
  auto closeAnswering = [&](gint AResponse, bool AAsked) {
    answer.Response = AResponse;
    const std::size_t asked = answer.Asked.size();
    answer.Source = g_timeout_add(20, &TAnswer::Look, &answer);
    EXPECT_TRUE(Drive(Middle(designer->btnClose) + " click 1", [&] {
      return AAsked ? answer.Asked.size() == asked + 1 : !designer->Visible();
    }));
    if (answer.Source) g_source_remove(answer.Source);
    answer.Source = 0;
  };
  ASSERT_TRUE(Drive("key Right", [&] { return memo->x == 221; }));
  closeAnswering(IDCANCEL, true);
  ASSERT_EQ(answer.Asked.size(), 1u);
  EXPECT_EQ(answer.Asked[0], "Save changes to designed.lrf?");
  EXPECT_TRUE(designer->Visible());
  closeAnswering(IDYES, true);
  EXPECT_EQ(answer.Asked.size(), 2u);
  EXPECT_FALSE(designer->Visible());
  back->LoadFromFile(dir.File("designed.lrf"));
  saved = dynamic_cast<TfrMemoView*>(back->FindObject("Memo1"));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->x, 221);
  Open(designer);
  closeAnswering(IDNO, false);
  EXPECT_EQ(answer.Asked.size(), 2u);
  EXPECT_FALSE(designer->Visible());
  designer->Connect(nullptr);
}

// The preview control of a form made from its stored text, the report's
// Preview: the report shown there in two pages side by side (a picture:
// report_preview_control.png), the yellow memos on both pages.
TEST_F(ReportsOnDisplay, PreviewControlOnAFormShowsTwoPages) {
  RegisterClasses({TfrPreview::StaticClass(), TfrReport::StaticClass(), TPanel::StaticClass(), TLabel::StaticClass()});
  auto* form = new TForm(nullptr);
  frReadFormText(form, test_support::FormText("report/preview"));
  auto* preview = frFormPart<TfrPreview>(form, "frPreview1");
  ASSERT_NE(preview, nullptr);
  auto report = ShownReport();
  report->SetPreview(preview);
  Open(form);
  frShowReport(report.get());
  ASSERT_EQ(preview->Report(), report.get());
  preview->TwoPages();
  preview->Next();
  EXPECT_EQ(preview->Page(), 3);
  preview->First();
  EXPECT_EQ(preview->Page(), 1);
  Picture("preview_control");
  cairo_surface_t* shot = Photograph(Xid());
  ASSERT_NE(shot, nullptr);
  TfrPreviewView* area = preview->View();
  const TPoint origin = area->ClientToScreen({0, 0});
  const TPoint formAt = form->ClientToScreen({0, 0});
  const double s = preview->Zoom() / 100;
  const Integer pageWidth = static_cast<Integer>(std::lround(794 * s));
  const Integer left = std::max(10, (area->ClientWidth() - 2 * pageWidth - 10) / 2);
  for (Integer page = 0; page < 2; ++page) {
    const Integer ox = origin.X - formAt.X + left + page * (pageWidth + 10), oy = origin.Y - formAt.Y + 10;
    // The first line's memo is below the title on page 1, at the top on page 2.
    const Integer memoY = page == 0 ? 120 : 75;
    EXPECT_EQ(PixelOf(shot, ox + static_cast<Integer>(420 * s), oy + static_cast<Integer>(memoY * s)), clYellow) << page;
    EXPECT_EQ(PixelOf(shot, ox + static_cast<Integer>(700 * s), oy + static_cast<Integer>(300 * s)), clWhite) << page;
  }
  EXPECT_EQ(PixelOf(shot, origin.X - formAt.X + 3, origin.Y - formAt.Y + 3), clGray);
  cairo_surface_destroy(shot);
}

}  // namespace
