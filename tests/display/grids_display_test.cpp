// A string grid of 20 columns and 10 000 rows read from a stored form text,
// shown by the GTK backend on the test's X server and driven with real input
// (xdotool): a click, the keyboard, typing into a cell through the native
// editor placed over it, the wheel and the scroll bar; pictures before and
// after, with the current row highlighted.
#include <gtest/gtest.h>

#include <unistd.h>

#include "controls/grids.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/forms.h"
#include "tests/display/display_support.h"
#include "tests/support/files.h"
#include "tests/support/forms.h"

namespace {

using namespace test_support;

const char* const kGridForm = test_support::FormText("grids/grid");

class GridOnDisplay : public OnDisplay {
 protected:
  GridOnDisplay() : OnDisplay({TStringGrid::StaticClass()}) {}
};

TEST_F(GridOnDisplay, ALargeStringGridFollowsTheMouseKeyboardWheelAndBar) {
  TForm* form = ReadForm(kGridForm);
  auto* grid = static_cast<TStringGrid*>(form->FindComponent("Grid"));
  for (Integer c = 1; c < 20; ++c) grid->SetCells(c, 0, "Столбец " + std::to_string(c));
  for (Integer r = 1; r <= 10000; ++r) {
    grid->SetCells(0, r, std::to_string(r));
    for (Integer c = 1; c < 20; ++c) grid->SetCells(c, r, std::to_string(r) + ":" + std::to_string(c));
  }
  const std::string xid = ShowForm(form);
  ASSERT_FALSE(xid.empty());
  cairo_surface_t* before = Photograph(xid);
  ASSERT_NE(before, nullptr);
  SavePicture(before, "grid-before.png");

  // A click on the cell of column 2, row 3.
  TRect cell = grid->CellRect(2, 3);
  Drive("mousemove --window " + xid + " " + std::to_string(cell.Left + 10) + " " + std::to_string(cell.Top + 8) +
            " click 1",
        [&] { return grid->Col() == 2 && grid->Row() == 3; });
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 3);
  // Over a title's border the sizing cursor shows on the grid's window.
  const TRect title = grid->CellRect(2, 0);
  Drive("mousemove --window " + xid + " " + std::to_string(title.Right - 1) + " " + std::to_string(title.Top + 5),
        [&] { return grid->Cursor() == crHSplit; });
  EXPECT_EQ(grid->Cursor(), crHSplit);
  ASSERT_NE(gdk_window_get_cursor(GtkWidgetOf(grid)->window), nullptr);
  // The pointer of a column border points left and right.
  EXPECT_EQ(gdk_cursor_get_cursor_type(gdk_window_get_cursor(GtkWidgetOf(grid)->window)), GDK_SB_H_DOUBLE_ARROW);
  Drive("mousemove --window " + xid + " " + std::to_string(title.Left + 20) + " " + std::to_string(title.Top + 5),
        [&] { return grid->Cursor() != crHSplit; });
  EXPECT_EQ(gdk_window_get_cursor(GtkWidgetOf(grid)->window), nullptr);
  // The keyboard moves the current cell.
  Drive("key --delay 50 Down Down Right", [&] { return grid->Row() == 5 && grid->Col() == 3; });
  EXPECT_EQ(grid->Row(), 5);
  EXPECT_EQ(grid->Col(), 3);
  // Typing opens the native editor over the cell.
  Drive("type --delay 50 'z9'", [&] { return grid->EditorMode() && grid->StringEditor()->Text() == "z9"; });
  ASSERT_TRUE(grid->EditorMode());
  GtkWidget* entry = GtkWidgetOf(grid->StringEditor());
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(GTK_IS_ENTRY(entry));
  EXPECT_TRUE(gtk_widget_get_mapped(entry));
  cell = grid->CellRect(3, 5);
  GtkAllocation a;
  gtk_widget_get_allocation(entry, &a);
  EXPECT_EQ((TRect{a.x, a.y, a.x + a.width, a.y + a.height}),
            (TRect{cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1}));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "z9");
  Drive("key Return", [&] { return !grid->EditorMode(); });
  EXPECT_EQ(grid->Cells(3, 5), "z9");
  // The wheel moves the current row (and the view with it).
  const TRect middle = grid->CellRect(5, 6);
  Drive("mousemove --window " + xid + " " + std::to_string(middle.Left + 5) + " " + std::to_string(middle.Top + 5) +
            " click --repeat 30 --delay 20 5",
        [&] { return grid->Row() >= 30; });
  EXPECT_GE(grid->Row(), 30);
  EXPECT_GT(grid->TopRow(), 1);
  // The scroll bar's track below its thumb pages down.
  ASSERT_TRUE(grid->VertBarShown());
  const Integer top = grid->TopRow();
  TScrollBar* bar = grid->VertBar();
  Drive("mousemove --window " + xid + " " + std::to_string(bar->Left() + bar->Width() / 2) + " " +
            std::to_string(bar->Top() + bar->Height() - 40) + " click 1",
        [&] { return grid->TopRow() > top; });
  EXPECT_GT(grid->TopRow(), top);

  // The picture after: the current row is painted in the highlight colour.
  grid->SetRow(grid->TopRow() + 2);
  Settle();
  cairo_surface_t* after = Photograph(xid);
  ASSERT_NE(after, nullptr);
  SavePicture(after, "grid-after.png");
  const TRect current = grid->CellRect(6, grid->Row());
  EXPECT_EQ(PixelOf(after, current.Right - 4, current.Top + 2), grid->RowHighLightColor);
  const TRect other = grid->CellRect(6, grid->Row() + 1);
  EXPECT_NE(PixelOf(after, other.Right - 4, other.Top + 2), grid->RowHighLightColor);
  EXPECT_TRUE(Differ(before, after, {100, 30, 400, 300}));
  // Down repaints the two rows alone: the highlight moves with the row.
  const Integer row = grid->Row();
  Drive("key Down", [&] { return grid->Row() == row + 1; });
  cairo_surface_t* moved = Photograph(xid);
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(PixelOf(moved, current.Right - 4, current.Top + 2), grid->RowHighLightColor);
  EXPECT_EQ(PixelOf(moved, other.Right - 4, other.Top + 2), grid->RowHighLightColor);
  cairo_surface_destroy(before);
  cairo_surface_destroy(after);
  cairo_surface_destroy(moved);
}

const char* const kCheckForm = test_support::FormText("grids/check");

// A check-box column changed by a click on the box and by Space on the
// current cell; the vertical bar's thumb dragged without thumb tracking
// moves the rows when it is let go.
TEST_F(GridOnDisplay, ACheckBoxColumnTogglesAndTheThumbDragsTheRows) {
  TForm* form = ReadForm(kCheckForm);
  auto* grid = static_cast<TStringGrid*>(form->FindComponent("Grid"));
  for (Integer r = 1; r <= 2000; ++r) {
    grid->SetCells(1, r, "Задача " + std::to_string(r));
    grid->SetCells(2, r, r % 2 ? "1" : "0");
  }
  const std::string xid = ShowForm(form);
  ASSERT_FALSE(xid.empty());
  const auto at = [&](const TRect& ACell) {
    return "mousemove --window " + xid + " " + std::to_string((ACell.Left + ACell.Right) / 2) + " " +
           std::to_string((ACell.Top + ACell.Bottom) / 2);
  };
  cairo_surface_t* before = Photograph(xid);
  ASSERT_NE(before, nullptr);
  SavePicture(before, "grid-checkboxes-before.png");

  // A click on row 2's box checks it; another unchecks it.
  Drive(at(grid->CellRect(2, 2)) + " click 1", [&] { return grid->Cells(2, 2) == "1"; });
  EXPECT_EQ(grid->Cells(2, 2), "1");
  EXPECT_EQ(grid->Row(), 2);
  cairo_surface_t* checked = Photograph(xid);
  ASSERT_NE(checked, nullptr);
  SavePicture(checked, "grid-checkboxes-checked.png");
  EXPECT_TRUE(Differ(before, checked, grid->CellRect(2, 2)));
  Drive(at(grid->CellRect(2, 2)) + " click 1", [&] { return grid->Cells(2, 2) == "0"; });
  EXPECT_EQ(grid->Cells(2, 2), "0");
  // Space on the current cell, then on the next row reached by Down.
  Drive("key space", [&] { return grid->Cells(2, 2) == "1"; });
  EXPECT_EQ(grid->Cells(2, 2), "1");
  Drive("key Down space", [&] { return grid->Cells(2, 3) == "0"; });
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_EQ(grid->Cells(2, 3), "0");
  EXPECT_FALSE(grid->EditorMode());
  // A click on a text cell does not touch the boxes.
  Drive(at(grid->CellRect(1, 4)) + " click 1", [&] { return grid->Row() == 4; });
  EXPECT_EQ(grid->Cells(2, 4), "0");
  cairo_surface_destroy(before);
  cairo_surface_destroy(checked);

  // The current cell shows its focus rectangle (the focus colour on its
  // edges), after a click, an arrow and Ctrl+End alike.
  const auto focusDots = [&](Integer ACol, Integer ARow) {
    Settle();
    cairo_surface_t* shot = Photograph(xid);
    const TRect r = grid->CellRect(ACol, ARow);
    Integer dots = 0;
    for (Integer x = r.Left; x < r.Right; ++x)
      dots += (PixelOf(shot, x, r.Top) == grid->FocusColor()) + (PixelOf(shot, x, r.Bottom - 2) == grid->FocusColor());
    if (ARow == grid->RowCount() - 1) SavePicture(shot, "grid-current-cell.png");
    cairo_surface_destroy(shot);
    return dots;
  };
  EXPECT_GT(focusDots(1, 4), 40);
  EXPECT_EQ(focusDots(1, 5), 0);
  Drive("key Down", [&] { return grid->Row() == 5; });
  EXPECT_GT(focusDots(1, 5), 40);
  EXPECT_EQ(focusDots(1, 4), 0);
  Drive("key ctrl+End", [&] { return grid->Row() == grid->RowCount() - 1; });
  EXPECT_GT(focusDots(grid->Col(), grid->Row()), 20);
  // Below the last row lies the grid's colour, not rows seen before.
  {
    cairo_surface_t* shot = Photograph(xid);
    const TRect r = grid->CellRect(1, grid->RowCount() - 1);
    ASSERT_LT(r.Bottom + 4, grid->GridClientHeight());
    for (Integer y = r.Bottom + 1; y < grid->GridClientHeight(); y += 2)
      EXPECT_EQ(PixelOf(shot, r.Left + 12, y), ColorToRGB(grid->Color())) << y;
    cairo_surface_destroy(shot);
  }
  // Escape while editing a cell gives it its text back.
  Drive("key Home", [&] { return grid->Col() == 1; });
  const Integer last = grid->Row();
  Drive("type --delay 50 xyz", [&] { return grid->EditorMode() && grid->Cells(1, last) == "xyz"; });
  EXPECT_EQ(grid->Cells(1, last), "xyz");
  Drive("key Escape", [&] { return !grid->EditorMode(); });
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, last), "Задача 2000");
  // The keys reach the grid again.
  Drive("key ctrl+Home", [&] { return grid->Row() == 1; });
  EXPECT_EQ(grid->Row(), 1);

  // The thumb dragged half-way down: the rows follow once it is let go.
  ASSERT_TRUE(grid->VertBarShown());
  EXPECT_FALSE(grid->GridOptions().Contains(goThumbTracking));
  TScrollBar* bar = grid->VertBar();
  const Integer barX = bar->Left() + bar->Width() / 2;
  const Integer thumbY = bar->Top() + bar->Width() + 4;
  GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(GtkWidgetOf(bar)));
  const auto to = [&](Integer Y) {
    return "mousemove --window " + xid + " " + std::to_string(barX) + " " + std::to_string(Y);
  };
  Drive(to(thumbY) + " mousedown 1");
  Drive(to(thumbY + 40));
  Drive(to(bar->Top() + bar->Height() / 2), [&] { return gtk_adjustment_get_value(adjustment) > 500; });
  // Held: the thumb follows the pointer (the drag came), the rows wait.
  EXPECT_GT(gtk_adjustment_get_value(adjustment), 500);
  EXPECT_TRUE(HoldsFor(300, [&] { return grid->TopRow() == 1; })) << grid->TopRow();
  Drive("mouseup 1", [&] { return grid->TopRow() > 500; });
  EXPECT_GT(grid->TopRow(), 500);
  EXPECT_LT(grid->TopRow(), 1500);
}

}  // namespace
