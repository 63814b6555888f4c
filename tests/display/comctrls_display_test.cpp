// The common and additional controls shown by the GTK backend on the test's
// X server and driven with real input (xdotool): a page control of three
// sheets, a tool bar, a status bar of three panels and a splitter dragged
// by the mouse.  Pictures of the window go to the temporary folder
// (comctrls_*.png) for a look; the test checks geometry and events.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/gtk/gtktray.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/addctrls.h"
#include "platform/ui/barstabs.h"
#include "platform/ui/forms.h"
#include "platform/ui/imglist.h"
#include "platform/ui/stdctrls.h"
#include "tests/display/display_support.h"
#include "tests/support/forms.h"

namespace comctrls_display {

using namespace test_support;

const char* const kCommonForm = test_support::FormText("comctrls/common");

// What the controls' events reported, in order.
struct TEventLog {
  std::vector<std::string> Lines;
  TPageControl* Pages = nullptr;
  void Click(TObject* Sender) { Lines.push_back("click " + static_cast<TControl*>(Sender)->Caption()); }
  void Changing(TObject*, bool& AAllow) {
    Lines.push_back("changing " + std::to_string(Pages->ActivePageIndex()));
    AAllow = true;
  }
  void Change(TObject*) { Lines.push_back("change " + std::to_string(Pages->ActivePageIndex())); }
  void Moved(TObject* Sender) { Lines.push_back("moved " + std::to_string(static_cast<TControl*>(Sender)->Left())); }
};

class CommonControlsOnDisplay : public OnDisplay {
 protected:
  CommonControlsOnDisplay()
      : OnDisplay({TEdit::StaticClass(), TLabel::StaticClass(), TPanel::StaticClass(), TToolBar::StaticClass(),
                   TToolButton::StaticClass(), TStatusBar::StaticClass(), TSplitter::StaticClass(),
                   TPageControl::StaticClass(), TTabSheet::StaticClass()}) {}
  template <class T>
  T* Child(const char* AName) {
    return dynamic_cast<T*>(FForm->FindComponent(AName));
  }
  // Saves a picture of the window, as it shows what changed.
  void Picture(const std::string& AName) {
    Settle();
    cairo_surface_t* picture = Photograph(XidOf(GtkWidgetOf(FForm)));
    if (picture) {
      cairo_surface_write_to_png(picture, (std::string(P_tmpdir) + "/comctrls_" + AName + ".png").c_str());
      cairo_surface_destroy(picture);
    }
  }
  // The middle of the control's client rectangle ARect in window
  // coordinates.
  TPoint InWindow(TControl* AControl, const TRect& ARect) {
    const TPoint origin = AControl->ClientToScreen({0, 0});
    const TPoint form = FForm->ClientToScreen({0, 0});
    return {origin.X - form.X + (ARect.Left + ARect.Right) / 2, origin.Y - form.Y + (ARect.Top + ARect.Bottom) / 2};
  }

  TForm* FForm = nullptr;
};

TEST_F(CommonControlsOnDisplay, PagesToolBarStatusBarAndSplitterAnswerTheMouse) {
  FForm = ReadForm(kCommonForm);
  auto* pages = Child<TPageControl>("PageControl1");
  auto* splitter = Child<TSplitter>("Splitter1");
  auto* left = Child<TPanel>("Left1");
  auto* status = Child<TStatusBar>("StatusBar1");
  auto* tool1 = Child<TToolButton>("ToolButton1");
  auto* tool2 = Child<TToolButton>("ToolButton2");
  TEventLog log;
  log.Pages = pages;
  pages->OnChanging = TTabChangingEvent::Of<&TEventLog::Changing>(&log);
  pages->OnChange = TNotifyEvent::Of<&TEventLog::Change>(&log);
  tool1->OnClick = TNotifyEvent::Of<&TEventLog::Click>(&log);
  tool2->OnClick = TNotifyEvent::Of<&TEventLog::Click>(&log);
  splitter->OnMoved = TNotifyEvent::Of<&TEventLog::Moved>(&log);
  const std::string xid = ShowForm(FForm, false);
  ASSERT_FALSE(xid.empty());

  // The layout: tool bar on top, status bar at the bottom, the panel, the
  // splitter and the pages between them.
  EXPECT_EQ(Child<TToolBar>("ToolBar1")->Top(), 0);
  EXPECT_EQ(status->Top() + status->Height(), FForm->ClientHeight());
  EXPECT_EQ(splitter->Left(), left->Width());
  EXPECT_EQ(pages->Left(), splitter->Left() + splitter->Width());
  EXPECT_EQ(status->PanelRect(0), (TRect{0, 0, 120, status->ClientHeight()}));
  EXPECT_EQ(status->PanelRect(1), (TRect{120, 0, 270, status->ClientHeight()}));
  EXPECT_EQ(status->PanelRect(2).Right, status->ClientWidth());
  EXPECT_EQ(tool2->Left(), tool1->Left() + tool1->Width());
  EXPECT_TRUE(Child<TTabSheet>("TabSheet1")->Visible());
  Picture("1_shown");

  // The third tab clicked: OnChanging, the page, OnChange.
  const TPoint tab3 = InWindow(pages, pages->TabRect(2));
  Drive("mousemove --window " + xid + " " + std::to_string(tab3.X) + " " + std::to_string(tab3.Y) + " click 1",
        [&] { return pages->ActivePage() == Child<TTabSheet>("TabSheet3"); });
  EXPECT_EQ(pages->ActivePage(), Child<TTabSheet>("TabSheet3"));
  EXPECT_TRUE(Child<TTabSheet>("TabSheet3")->Visible());
  EXPECT_FALSE(Child<TTabSheet>("TabSheet1")->Visible());
  Picture("2_third_page");

  // The tool buttons clicked; the check button stays down.
  for (TToolButton* button : {tool1, tool2}) {
    const TPoint at = InWindow(button, button->ClientRect());
    Drive("mousemove --window " + xid + " " + std::to_string(at.X) + " " + std::to_string(at.Y) + " click 1",
          [&] { return !log.Lines.empty() && log.Lines.back() == "click " + button->Caption(); });
  }
  EXPECT_TRUE(tool2->Down());
  // The check button held down is drawn darker than the bar, the other as
  // the bar.
  if (cairo_surface_t* shot = Photograph(xid)) {
    const TPoint downAt = InWindow(tool2, {2, 3, 2, 3});
    const TPoint upAt = InWindow(tool1, {2, 3, 2, 3});
    const LongInt face = ColorToRGB(clBtnFace);
    EXPECT_NE(PixelOf(shot, downAt.X, downAt.Y), face);
    EXPECT_LT(PixelOf(shot, downAt.X, downAt.Y) & 0xFF, face & 0xFF);
    EXPECT_NE(PixelOf(shot, upAt.X, upAt.Y) & 0xFF, PixelOf(shot, downAt.X, downAt.Y) & 0xFF);
    cairo_surface_destroy(shot);
  }
  // Pictures above the captions: the buttons grow to hold both.
  auto* images = new TImageList(FForm);
  images->SetWidth(24);
  images->SetHeight(24);
  auto picture = MakeOwned<TBitmap>();
  picture->SetSize(24, 24);
  picture->Canvas()->Brush()->SetColor(clBlue);
  picture->Canvas()->FillRect({0, 0, 24, 24});
  images->Add(picture.get());
  tool1->SetImageIndex(0);
  auto* bar = Child<TToolBar>("ToolBar1");
  bar->SetImages(images);
  bar->ArrangeButtons();
  auto measure = MakeOwned<TBitmap>();
  measure->Canvas()->Font()->Assign(tool1->Font());
  EXPECT_GE(tool1->Height(), 24 + 2 + measure->Canvas()->TextHeight("Открыть"));
  EXPECT_EQ(tool2->Height(), tool1->Height());
  // The bar (AutoSize) grows to its buttons; the panes below it follow.
  EXPECT_EQ(bar->Height(), tool1->Top() + tool1->Height() + bar->Height() - bar->ClientHeight());
  EXPECT_EQ(left->Top(), bar->Height());
  Picture("2b_toolbar_images");

  // The splitter between side-by-side panes shows the left-right pointer.
  GdkCursor* splitCursor = gdk_window_get_cursor(GtkWidgetOf(splitter)->window);
  ASSERT_NE(splitCursor, nullptr);
  EXPECT_EQ(gdk_cursor_get_cursor_type(splitCursor), GDK_SB_H_DOUBLE_ARROW);
  // The splitter dragged 60 pixels to the right: the panel widens, the
  // pages narrow, once the button's release has come (xdotool may end
  // before the server has read the last of its input).
  const Integer leftWidth = left->Width(), pagesWidth = pages->Width();
  const TPoint grip = InWindow(splitter, splitter->ClientRect());
  Drive("mousemove --window " + xid + " " + std::to_string(grip.X) + " " + std::to_string(grip.Y) +
        " mousedown 1 mousemove --window " + xid + " " + std::to_string(grip.X + 30) + " " + std::to_string(grip.Y) +
        " mousemove --window " + xid + " " + std::to_string(grip.X + 60) + " " + std::to_string(grip.Y) + " mouseup 1",
        [&] { return !log.Lines.empty() && log.Lines.back().rfind("moved ", 0) == 0; });
  EXPECT_EQ(left->Width(), leftWidth + 60);
  EXPECT_EQ(pages->Width(), pagesWidth - 60);
  EXPECT_EQ(splitter->Left(), left->Width());
  Picture("3_dragged");

  std::string events;
  for (const std::string& line : log.Lines) events += line + "\n";
  EXPECT_EQ(events, "changing 0\nchange 2\nclick Открыть\nclick Флаг\nmoved " + std::to_string(leftWidth + 60) + "\n");
}

const char* const kDragForm = test_support::FormText("comctrls/drag");

// The drag events of the form above: the target's enter and leave (not its
// moves), its drops, the sources' ends.
struct TDragLog {
  std::vector<std::string> Lines;
  static std::string Name(TObject* AObject) {
    return AObject ? static_cast<TComponent*>(AObject)->Name() : AnsiString("nil");
  }
  void Over(TObject* Sender, TObject*, LongInt, LongInt, TDragState AState, bool& AAccept) {
    if (AState != dsDragMove) Lines.push_back("over " + Name(Sender) + " " + std::to_string(AState));
    AAccept = true;
  }
  void Drop(TObject* Sender, TObject* Source, LongInt, LongInt) {
    Lines.push_back("drop " + Name(Sender) + " " + Name(Source));
    // The list takes the dragged item's text or the panel's caption.
    auto* list = static_cast<TListBox*>(Sender);
    if (auto* from = dynamic_cast<TListBox*>(Source))
      list->Items()->Add(from->Items()->Strings(from->ItemIndex()));
    else
      list->Items()->Add(static_cast<TControl*>(Source)->Caption());
  }
  void End(TObject* Sender, TObject* Target, LongInt, LongInt) {
    Lines.push_back("end " + Name(Sender) + " " + Name(Target));
  }
};

// A list item and a panel dragged with the mouse onto the other list: the
// native list and the drawn panel both hand the pointer to the drag.
TEST_F(CommonControlsOnDisplay, ControlsAreDraggedOntoAnother) {
  RegisterClasses({TListBox::StaticClass()});
  FForm = ReadForm(kDragForm);
  auto* list1 = Child<TListBox>("ListBox1");
  auto* list2 = Child<TListBox>("ListBox2");
  auto* panel = Child<TPanel>("Panel1");
  TDragLog log;
  list2->OnDragOver = TDragOverEvent::Of<&TDragLog::Over>(&log);
  list2->OnDragDrop = TDragDropEvent::Of<&TDragLog::Drop>(&log);
  list1->OnEndDrag = TEndDragEvent::Of<&TDragLog::End>(&log);
  panel->OnEndDrag = TEndDragEvent::Of<&TDragLog::End>(&log);
  const std::string xid = ShowForm(FForm, false);
  ASSERT_FALSE(xid.empty());
  const auto at = [&](TControl* AControl, Integer X, Integer Y) {
    const TPoint p = InWindow(AControl, {X, Y, X, Y});
    return " mousemove --window " + xid + " " + std::to_string(p.X) + " " + std::to_string(p.Y);
  };
  // Each control visited at two points (a jump of the pointer into another
  // window may reach the program only with the next movement), each step
  // handled before the next.
  const auto visit = [&](TControl* AControl, Integer X, Integer Y) {
    Drive(at(AControl, X, Y));
    Drive(at(AControl, X + 5, Y + 5));
  };
  const auto drag = [&](TControl* AFrom, TPoint AAt, TControl* AOver, TPoint AOverAt, TControl* ATo, TPoint AToAt) {
    Drive(at(AFrom, AAt.X, AAt.Y) + " mousedown 1");
    visit(AOver, AOverAt.X, AOverAt.Y);
    visit(ATo, AToAt.X, AToAt.Y);
    Drive("mouseup 1");
  };
  drag(list1, {30, 8}, list1, {60, 40}, list2, {40, 40});
  drag(panel, {30, 20}, panel, {60, 10}, list2, {60, 100});
  // Released over the panel: nothing accepts.
  drag(list1, {30, 8}, list2, {40, 40}, panel, {40, 20});
  EXPECT_FALSE(Mouse()->IsDragging());
  Picture("4_dragged_onto_list");
  std::string events;
  for (const std::string& line : log.Lines) events += line + "\n";
  EXPECT_EQ(events,
            "over ListBox2 0\nover ListBox2 1\ndrop ListBox2 ListBox1\nend ListBox1 ListBox2\n"
            "over ListBox2 0\nover ListBox2 1\ndrop ListBox2 Panel1\nend Panel1 ListBox2\n"
            "over ListBox2 0\nover ListBox2 1\nend ListBox1 nil\n");
  EXPECT_EQ(list2->Items()->CommaText(), "Яблоко,\"Тащи меня\"");
}

// The tray icon is a GtkStatusIcon; its balloon a window with the title and
// the text, which goes after the timeout.
TEST_F(CommonControlsOnDisplay, TheTrayIconShowsABalloon) {
  FForm = NewForm();
  auto* tray = new TTrayIcon(FForm);
  tray->SetHint("Лоток");
  tray->BalloonTitle = "Заголовок";
  tray->BalloonHint = "Текст подсказки";
  tray->BalloonTimeout = 600;
  EXPECT_TRUE(tray->Show());
  GtkStatusIcon* status = GtkStatusIconOf(tray);
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(gtk_status_icon_get_visible(status));
  tray->ShowBalloonHint();
  GtkWidget* balloon = GtkBalloonOf(tray);
  ASSERT_NE(balloon, nullptr);
  EXPECT_TRUE(WaitForShown(balloon));
  // Wide and high enough for the title and the text.
  EXPECT_GT(balloon->allocation.width, 60);
  EXPECT_GT(balloon->allocation.height, 30);
  if (cairo_surface_t* picture = Photograph("root")) {
    cairo_surface_write_to_png(picture, (std::string(P_tmpdir) + "/comctrls_4_balloon.png").c_str());
    cairo_surface_destroy(picture);
  }
  EXPECT_TRUE(PumpUntil([&] { return GtkBalloonOf(tray) == nullptr; }));
  EXPECT_EQ(tray->BalloonsShown(), 1);
  EXPECT_TRUE(tray->Hide());
  EXPECT_FALSE(gtk_status_icon_get_visible(status));
}

}  // namespace comctrls_display
