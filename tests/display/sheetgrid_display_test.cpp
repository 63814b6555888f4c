// A worksheet grid and its tab control from a stored form text, over an
// XLSX file with Cyrillic text, fonts, a fill and borders that the form's
// workbook source loads: shown by the GTK backend on the test's X server,
// the values and the fill are on the screen; a cell typed into is saved
// back and openpyxl reads it; a click on a tab shows its worksheet; a grid
// aligned to the whole tab control leaves its tabs free, a merged title
// runs across the cells it spans, and hidden rows and columns take no room
// (and the worksheet and the grid follow each other's hiding and sizing);
// the colour combo boxes show their colours and answer their keys in
// every layout; a bad formula typed is refused with a message; what a
// program changes on the worksheet is shown at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/fpsctrls.h"
#include "controls/fpsgrid.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/forms.h"
#include "tests/display/display_support.h"
#include "tests/support/files.h"
#include "tests/support/forms.h"

namespace {

using namespace test_support;

const char* const kSheetGridForm = test_support::FormText("sheetgrid/sheet_grid");

class SheetGridOnDisplay : public OnDisplay {
 protected:
  SheetGridOnDisplay()
      : OnDisplay({TsWorkbookSource::StaticClass(), TsWorkbookTabControl::StaticClass(),
                   TsWorksheetGrid::StaticClass()}) {}
  // The form of the stored text over the workbook file AFile (its $FILE).
  void Load(std::string AText, const std::string& AFile) {
    AText.replace(AText.find("$FILE"), 5, AFile);
    FForm = ReadForm(AText);
  }

  TForm* FForm = nullptr;
};

TEST_F(SheetGridOnDisplay, ShowsALoadedWorkbookAndSavesATypedCell) {
  TTempDir dir;
  {
    TsWorkbook book;
    TsWorksheet* sheet = book.AddWorksheet("Склад");
    sheet->WriteUTF8Text(0, 0, "Товар");
    sheet->WriteUTF8Text(0, 1, "Цена");
    sheet->WriteFont(0, 0, "DejaVu Sans", 12, TsFontStyles{fssBold}, scBlack);
    sheet->WriteFont(0, 1, "DejaVu Sans", 12, TsFontStyles{fssBold}, scBlack);
    sheet->WriteBackgroundColor(0, 1, 0x00FFFF);
    sheet->WriteUTF8Text(1, 0, "Яблоки «Антоновка»");
    sheet->WriteNumber(1, 1, 12.5);
    sheet->WriteUTF8Text(2, 0, "Груши");
    sheet->WriteNumber(2, 1, 1234.5, nfFixedTh, "#,##0.00");
    sheet->WriteFontColor(2, 1, 0x0000FF);
    sheet->WriteBorders(3, 0, TsCellBorders{cbNorth, cbSouth});
    sheet->WriteBorderStyle(3, 0, cbNorth, lsThick, scBlack);
    sheet->WriteBorderStyle(3, 0, cbSouth, lsThick, scBlack);
    sheet->WriteUTF8Text(3, 0, "Итого");
    sheet->WriteFormula(3, 1, "SUM(B2:B3)");
    sheet->WriteColWidth(0, 24);
    book.AddWorksheet("Итоги")->WriteUTF8Text(0, 0, "Всего");
    book.WriteToFile(dir.File("склад.xlsx"), true);
  }
  Load(kSheetGridForm, dir.File("склад.xlsx"));
  auto* grid = static_cast<TsWorksheetGrid*>(FForm->FindComponent("Grid"));
  auto* tabs = static_cast<TsWorkbookTabControl*>(FForm->FindComponent("Tabs"));
  ASSERT_NE(grid->Worksheet(), nullptr);
  EXPECT_EQ(tabs->Tabs()->Count(), 2);
  EXPECT_EQ(grid->GetCells(1, 2), "Яблоки «Антоновка»");
  EXPECT_EQ(grid->GetCells(2, 3), "1,234.50");
  const std::string xid = ShowForm(FForm);
  ASSERT_FALSE(xid.empty());
  cairo_surface_t* before = Photograph(xid);
  ASSERT_NE(before, nullptr);
  SavePicture(before, "sheetgrid-loaded.png");
  // The fill of B1 is on the screen (the grid's place in the window is its
  // place in the tab control).
  const TRect fill = grid->CellRect(2, 1);
  const Integer ox = grid->Left() + tabs->Left(), oy = grid->Top() + tabs->Top();
  EXPECT_EQ(PixelOf(before, ox + fill.Right - 4, oy + fill.Top + 3), TColor(0x00FFFF));
  const TRect plain = grid->CellRect(3, 1);
  EXPECT_EQ(PixelOf(before, ox + plain.Right - 4, oy + plain.Top + 3), clWhite);

  // Typing into C3 opens the editor; Return writes the number to the worksheet.
  TRect cell = grid->CellRect(3, 3);
  Drive("mousemove --window " + xid + " " + std::to_string(ox + cell.Left + 10) + " " +
            std::to_string(oy + cell.Top + 8) + " click 1",
        [&] { return grid->Col() == 3 && grid->Row() == 3; });
  ASSERT_EQ(grid->Col(), 3);
  Drive("type --delay 60 '77.25'", [&] { return grid->EditorMode() && grid->StringEditor()->Text() == "77.25"; });
  ASSERT_TRUE(grid->EditorMode());
  Drive("key Return", [&] { return !grid->EditorMode(); });
  const TCell* typed = grid->Worksheet()->FindCell(2, 2);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->ContentType, cctNumber);
  EXPECT_DOUBLE_EQ(typed->NumberValue, 77.25);
  cairo_surface_t* after = Photograph(xid);
  ASSERT_NE(after, nullptr);
  SavePicture(after, "sheetgrid-typed.png");
  cairo_surface_destroy(before);
  cairo_surface_destroy(after);

  // A click on the second tab shows the second worksheet.
  const TRect tab = tabs->TabRect(1);
  Drive("mousemove --window " + xid + " " + std::to_string(tabs->Left() + (tab.Left + tab.Right) / 2) + " " +
            std::to_string(tabs->Top() + (tab.Top + tab.Bottom) / 2) + " click 1",
        [&] { return grid->GetCells(1, 1) == "Всего"; });
  EXPECT_EQ(grid->GetCells(1, 1), "Всего");
  EXPECT_EQ(tabs->TabIndex(), 1);

  grid->SaveToSpreadsheetFile(dir.File("typed.xlsx"), true);
  if (!HavePythonModule("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
  const std::string script = dir.Write("check.py", R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(ws['C3'].value, ws['A2'].value, ws['B1'].fill.fgColor.rgb, ws['A1'].font.b)
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("typed.xlsx")}, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "77.25 Яблоки «Антоновка» FFFFFF00 True\n");
}

const char* const kClientGridForm = test_support::FormText("sheetgrid/client_grid");

TEST_F(SheetGridOnDisplay, AClientAlignedGridLeavesTheTabsAndMergedTitlesSpanTheirCells) {
  TTempDir dir;
  {
    TsWorkbook book;
    TsWorksheet* sheet = book.AddWorksheet("Продажи");
    sheet->WriteUTF8Text(0, 0, "Отчёт о продажах за первый квартал");
    sheet->WriteFont(0, 0, "DejaVu Sans", 12, TsFontStyles{fssBold}, scBlack);
    sheet->MergeCells("A1:D1");
    sheet->WriteUTF8Text(1, 0, "Январь");
    sheet->WriteUTF8Text(2, 0, "Выручка за квартал по филиалам");  // runs on over B3, up to C3
    sheet->WriteUTF8Text(2, 2, "Итог");
    sheet->WriteUTF8Text(3, 1, "Длинная подпись справа");  // right-aligned: over A4
    sheet->WriteHorAlignment(3, 1, haRight);
    book.AddWorksheet("Склад")->WriteUTF8Text(0, 0, "Остатки");
    book.WriteToFile(dir.File("книга.xlsx"), true);
  }
  Load(kClientGridForm, dir.File("книга.xlsx"));
  auto* grid = static_cast<TsWorksheetGrid*>(FForm->FindComponent("Grid"));
  auto* tabs = static_cast<TsWorkbookTabControl*>(FForm->FindComponent("Tabs"));
  ASSERT_EQ(tabs->Tabs()->Count(), 2);
  const std::string xid = ShowForm(FForm);
  ASSERT_FALSE(xid.empty());
  // The grid fills the tab control below its tabs.
  const TRect tab = tabs->TabRect(1);
  EXPECT_GE(grid->Top(), tab.Bottom);
  EXPECT_EQ(grid->Top() + grid->Height(), tabs->DisplayRect().Bottom);
  EXPECT_EQ(grid->Width(), tabs->DisplayRect().Right - tabs->DisplayRect().Left);

  // The title of A1:D1 is drawn over B1 and C1 too.
  cairo_surface_t* picture = Photograph(xid);
  ASSERT_NE(picture, nullptr);
  SavePicture(picture, "sheetgrid-tabs-merged.png");
  const Integer ox = tabs->Left() + grid->Left(), oy = tabs->Top() + grid->Top();
  auto inkIn = [&](Integer ACol, Integer ARow = 1) {
    const TRect cell = grid->CellRect(ACol, ARow);
    Integer ink = 0;
    for (Integer y = cell.Top + 2; y < cell.Bottom - 2; ++y)
      for (Integer x = cell.Left + 1; x < cell.Right - 1; ++x) {
        const TColor c = PixelOf(picture, ox + x, oy + y);
        if ((c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60) ++ink;
      }
    return ink;
  };
  EXPECT_GT(inkIn(1), 20);
  EXPECT_GT(inkIn(2), 20);
  EXPECT_GT(inkIn(3), 20);
  // The first row stays fixed (and is drawn as cells); a long text runs on
  // into the empty cells its alignment points to.
  EXPECT_EQ(grid->FixedRows(), 2);
  EXPECT_EQ(grid->Worksheet()->TopPaneHeight, 1);
  EXPECT_GT(inkIn(2, 3), 20);
  EXPECT_GT(inkIn(1, 4), 20);
  // No grid line inside the range: the pixel between A1 and B1 is the cell's.
  const TRect a1 = grid->CellRect(1, 1);
  EXPECT_EQ(PixelOf(picture, ox + a1.Right - 1, oy + a1.Top + 2), clWhite);
  cairo_surface_destroy(picture);

  // A click on the second tab shows the second worksheet.
  Drive("mousemove --window " + xid + " " + std::to_string(tabs->Left() + (tab.Left + tab.Right) / 2) + " " +
            std::to_string(tabs->Top() + (tab.Top + tab.Bottom) / 2) + " click 1",
        [&] { return grid->GetCells(1, 1) == "Остатки"; });
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(grid->GetCells(1, 1), "Остатки");
}

// Rows and columns the file hides take no room in the grid: the cells
// after them follow on at once, nothing of the hidden cells is drawn, and
// the keys step over them.
TEST_F(SheetGridOnDisplay, HiddenRowsAndColumnsTakeNoRoom) {
  TTempDir dir;
  {
    TsWorkbook book;
    TsWorksheet* sheet = book.AddWorksheet("Лист");
    for (LongWord r = 0; r < 4; ++r)
      for (LongWord c = 0; c < 4; ++c) sheet->WriteNumber(r, c, r * 10 + c);
    sheet->WriteBackgroundColor(1, 0, 0x0000FF);  // A2: a hidden row
    sheet->WriteBackgroundColor(0, 1, 0x0000FF);  // B1: a hidden column
    sheet->WriteBackgroundColor(0, 2, 0x00FFFF);  // C1, next to A1
    sheet->WriteBackgroundColor(2, 0, 0xFF0000);  // A3, below A1
    sheet->WriteColWidth(1, 20);
    sheet->HideRow(1);
    sheet->HideCol(1);
    sheet->HideRow(9);  // past the cells
    book.WriteToFile(dir.File("скрыто.xlsx"), true);
  }
  Load(kSheetGridForm, dir.File("скрыто.xlsx"));
  auto* grid = static_cast<TsWorksheetGrid*>(FForm->FindComponent("Grid"));
  auto* tabs = static_cast<TsWorkbookTabControl*>(FForm->FindComponent("Tabs"));
  ASSERT_NE(grid->Worksheet(), nullptr);
  EXPECT_EQ(grid->RowHeights(2), 0);
  EXPECT_EQ(grid->ColWidths(2), 0);
  EXPECT_GT(grid->RowHeights(3), 0);
  EXPECT_GT(grid->ColWidths(3), 0);
  const TRect a1 = grid->CellRect(1, 1), c1 = grid->CellRect(3, 1), a3 = grid->CellRect(1, 3);
  EXPECT_EQ(c1.Left, a1.Right);
  EXPECT_EQ(a3.Top, a1.Bottom);
  const std::string xid = ShowForm(FForm);
  ASSERT_FALSE(xid.empty());
  cairo_surface_t* picture = Photograph(xid);
  ASSERT_NE(picture, nullptr);
  SavePicture(picture, "sheetgrid-hidden.png");
  const Integer ox = grid->Left() + tabs->Left(), oy = grid->Top() + tabs->Top();
  // C1 and A3 stand next to A1; no pixel of the hidden cells' red fill.
  EXPECT_EQ(PixelOf(picture, ox + a1.Right + 3, oy + a1.Top + 3), TColor(0x00FFFF));
  EXPECT_EQ(PixelOf(picture, ox + a1.Left + 3, oy + a1.Bottom + 3), TColor(0xFF0000));
  Integer red = 0;
  const TRect d4 = grid->CellRect(4, 4);
  for (Integer y = 0; y < d4.Bottom; ++y)
    for (Integer x = 0; x < d4.Right; ++x)
      if (PixelOf(picture, ox + x, oy + y) == TColor(0x0000FF)) ++red;
  EXPECT_EQ(red, 0);
  cairo_surface_destroy(picture);

  // The keys step over them: from A1 Down goes to A3, Right to C3.
  Drive("mousemove --window " + xid + " " + std::to_string(ox + a1.Left + 10) + " " + std::to_string(oy + a1.Top + 5) +
            " click 1",
        [&] { return grid->Col() == 1 && grid->Row() == 1; });
  ASSERT_EQ(grid->Row(), 1);
  Drive("key Down", [&] { return grid->Row() != 1; });
  EXPECT_EQ(grid->Row(), 3);
  Drive("key Right", [&] { return grid->Col() != 1; });
  EXPECT_EQ(grid->Col(), 3);

  // The worksheet follows the grid: a row dragged to no height by its
  // border in the row headers is hidden there; one given a height (the
  // script's RowHeights) is shown with it.
  TsWorksheet* sheet = grid->Worksheet();
  TxGridOptions options = grid->Options();
  options.Include(xgoRowSizing);
  grid->SetOptions(options);
  const TRect a4 = grid->CellRect(1, 4);
  const std::string header = std::to_string(ox + a4.Left / 2);
  Drive("mousemove --window " + xid + " " + header + " " + std::to_string(oy + a4.Bottom - 1),
        [&] { return grid->Cursor() == crVSplit; });
  ASSERT_EQ(grid->Cursor(), crVSplit);
  Drive("mousedown 1 mousemove --window " + xid + " " + header + " " + std::to_string(oy + a4.Top + 4) +
            " mousemove --window " + xid + " " + header + " " + std::to_string(oy + a4.Top - 6) + " mouseup 1",
        [&] { return sheet->HiddenRows().count(3) != 0; });
  EXPECT_EQ(grid->RowHeights(4), 0);
  EXPECT_EQ(sheet->HiddenRows().count(3), 1u);
  grid->SetSheetRowHeight(2, 30);
  EXPECT_EQ(grid->RowHeights(2), 30);
  EXPECT_EQ(sheet->HiddenRows().count(1), 0u);
  EXPECT_GT(sheet->GetRowHeight(1), 0);
  grid->SetSheetColWidth(2, 50);
  EXPECT_EQ(sheet->HiddenCols().count(1), 0u);
  // And the grid the worksheet: hidden there, a row or column takes no
  // room; shown again, it has its height or width (the default without one).
  sheet->HideCol(2);
  EXPECT_EQ(grid->ColWidths(3), 0);
  sheet->ShowCol(2);
  EXPECT_EQ(grid->ColWidths(3), grid->DefaultColWidth());
  sheet->ShowRow(3);
  EXPECT_EQ(grid->RowHeights(4), grid->DefaultRowHeight());
  sheet->HideRow(1);
  EXPECT_EQ(grid->RowHeights(2), 0);
  sheet->ShowRow(1);
  EXPECT_EQ(grid->RowHeights(2), 30);
  const Integer width = grid->ColWidths(2);
  sheet->WriteColWidth(1, sheet->GetColWidth(1) * 2);
  EXPECT_NEAR(grid->ColWidths(2), 2 * width, 2);

  // Rows and columns inserted or deleted in the worksheet (or through the
  // grid) move the grid's with them: hidden ones stay hidden, sized ones keep
  // their sizes, and the current cell stays on its worksheet cell.
  sheet->HideRow(1);  // A2, the red one
  const Integer wide = grid->ColWidths(2), rows = grid->RowCount(), cols = grid->ColCount();
  const Integer row = grid->Row(), col = grid->Col();
  ASSERT_EQ(grid->RowHeights(2), 0);
  struct Move {
    const char* Name;
    std::function<void()> Do;
    Integer RowShift, ColShift, WideCol;
  };
  const Move moves[] = {
      {"sheet InsertRow above", [&] { sheet->InsertRow(0); }, 1, 0, 2},
      {"sheet DeleteRow above", [&] { sheet->DeleteRow(0); }, 0, 0, 2},
      {"grid InsertRow at the hidden one", [&] { grid->InsertRow(2); }, 1, 0, 2},
      {"grid DeleteRow", [&] { grid->DeleteRow(2); }, 0, 0, 2},
      {"sheet InsertCol left", [&] { sheet->InsertCol(0); }, 0, 1, 3},
      {"grid DeleteCol", [&] { grid->DeleteCol(1); }, 0, 0, 2},
      {"sheet InsertCol after", [&] { sheet->InsertCol(2); }, 0, 1, 2},
      {"sheet DeleteCol after", [&] { sheet->DeleteCol(2); }, 0, 0, 2},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.Name);
    m.Do();
    EXPECT_EQ(grid->RowHeights(2 + m.RowShift), 0);  // sheet row 1 (2)
    EXPECT_GT(grid->RowHeights(3 - m.RowShift), 0);
    EXPECT_EQ(grid->RowHeights(10 + m.RowShift), 0);  // sheet row 9 (10)
    EXPECT_GT(grid->RowHeights(9 + m.RowShift), 0);
    EXPECT_EQ(grid->ColWidths(m.WideCol), wide);
    EXPECT_EQ(grid->RowCount(), rows + m.RowShift);
    EXPECT_EQ(grid->ColCount(), cols + m.ColShift);
    EXPECT_EQ(grid->Row(), row + m.RowShift);
    EXPECT_EQ(grid->Col(), col + m.ColShift);
    EXPECT_EQ(grid->Source()->ActiveRow(), grid->GetWorksheetRow(grid->Row()));
    EXPECT_EQ(grid->Source()->ActiveCol(), grid->GetWorksheetCol(grid->Col()));
  }
  // On the screen, after a row inserted above: A1's row (its cyan C1) one
  // row down, and no pixel of the hidden red A2 in column A below it (B1,
  // shown again above, is red too).
  sheet->InsertRow(0);
  const TRect c2 = grid->CellRect(3, 2), e6 = grid->CellRect(5, 6);  // (C1, E5)
  cairo_surface_t* moved = PhotographWhen(xid, [&](cairo_surface_t* APicture) {
    return PixelOf(APicture, ox + c2.Left + 3, oy + c2.Top + 3) == TColor(0x00FFFF);
  });
  ASSERT_NE(moved, nullptr);
  SavePicture(moved, "sheetgrid-moved.png");
  EXPECT_EQ(PixelOf(moved, ox + c2.Left + 3, oy + c2.Top + 3), TColor(0x00FFFF));
  Integer shownRed = 0;
  const TRect a1Moved = grid->CellRect(1, 2);
  for (Integer y = a1Moved.Top; y < e6.Bottom; ++y)
    for (Integer x = 0; x < a1Moved.Right; ++x)
      if (PixelOf(moved, ox + x, oy + y) == TColor(0x0000FF)) ++shownRed;
  EXPECT_EQ(shownRed, 0);
  cairo_surface_destroy(moved);
}

// A formula typed into the grid that the worksheet refuses (one that does
// not read, one past Excel's limits) is not written: the application shows
// the refusal, naming the worksheet and the cell, and the cell keeps what it
// held.  The first is typed; the long ones are put into the open editor.
struct TRefusals {
  std::vector<std::string> Messages;
  void Shown(TObject*, Exception* E) { Messages.push_back(E->Message()); }
};

TEST_F(SheetGridOnDisplay, ABadFormulaTypedIsRefusedAndTheCellKeepsItsValue) {
  TTempDir dir;
  {
    TsWorkbook book;
    TsWorksheet* sheet = book.AddWorksheet("Лист");
    sheet->WriteNumber(1, 1, 12.5);
    sheet->WriteFormula(2, 1, "B2*2");
    book.WriteToFile(dir.File("формулы.xlsx"), true);
  }
  Load(kSheetGridForm, dir.File("формулы.xlsx"));
  auto* grid = static_cast<TsWorksheetGrid*>(FForm->FindComponent("Grid"));
  auto* tabs = static_cast<TsWorkbookTabControl*>(FForm->FindComponent("Tabs"));
  ASSERT_NE(grid->Worksheet(), nullptr);
  const std::string xid = ShowForm(FForm);
  ASSERT_FALSE(xid.empty());
  TRefusals refusals;
  FApplication->OnException = TExceptionEvent::Of<&TRefusals::Shown>(&refusals);
  const Integer ox = grid->Left() + tabs->Left(), oy = grid->Top() + tabs->Top();
  const TRect b2 = grid->CellRect(2, 2);
  Drive("mousemove --window " + xid + " " + std::to_string(ox + b2.Left + 10) + " " + std::to_string(oy + b2.Top + 8) +
            " click 1",
        [&] { return grid->Col() == 2 && grid->Row() == 2; });
  ASSERT_EQ(grid->Row(), 2);
  std::string nested;
  for (int i = 0; i < 65; ++i) nested += "ABS(";
  nested += "1" + std::string(65, ')');
  const struct {
    const char* Name;
    std::string Text;
    bool Typed;
  } kBad[] = {
      {"unfinished", "=1+", true},
      {"open call", "=SUM(1,", false},
      {"65 levels", "=" + nested, false},
      {"8193 characters", "=" + std::string(8191, '1') + "+1", false},
  };
  for (const auto& bad : kBad) {
    SCOPED_TRACE(bad.Name);
    const std::size_t before = refusals.Messages.size();
    if (bad.Typed) {
      Drive("type --delay 40 '" + bad.Text + "'",
            [&] { return grid->EditorMode() && grid->StringEditor()->Text() == bad.Text; });
    } else {
      grid->SetEditorMode(true);
      grid->StringEditor()->SetText(bad.Text);
    }
    ASSERT_TRUE(grid->EditorMode());
    Drive("key Return", [&] { return !grid->EditorMode() && refusals.Messages.size() > before; });
    ASSERT_EQ(refusals.Messages.size(), before + 1);
    EXPECT_NE(refusals.Messages.back().find("B2"), std::string::npos) << refusals.Messages.back();
    EXPECT_NE(refusals.Messages.back().find("Лист"), std::string::npos) << refusals.Messages.back();
    const TCell* cell = grid->Worksheet()->FindCell(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->ContentType, cctNumber);
    EXPECT_FALSE(cell->HasFormula());
    EXPECT_EQ(grid->GetCells(2, 2), "12.5");
    if (grid->Row() != 2) grid->SetRow(2);
  }
  // A good formula goes in after them.
  grid->SetEditorMode(true);
  grid->StringEditor()->SetText("=1+2");
  Drive("key Return", [&] { return !grid->EditorMode(); });
  EXPECT_EQ(grid->Worksheet()->ReadFormulaAsString(*grid->Worksheet()->FindCell(1, 1)), "1+2");
  EXPECT_EQ(grid->GetCells(2, 2), "3");
  FApplication->OnException = nullptr;
}

// Whatever changes on the worksheet the grid shows, written there rather
// than through the grid, is on the screen at once: values (and erased
// cells, and formulas calculated on demand), fills, fonts,
// borders, merged ranges made and undone, sizes and hidden rows; a cell
// written past the grid's rows and columns makes it grow to show it; the
// worksheet's options (grid lines, headers, frozen panes with the split
// written before or after them) are followed as they change.
TEST_F(SheetGridOnDisplay, ChangesMadeOnTheWorksheetAreShownAtOnce) {
  TTempDir dir;
  {
    TsWorkbook book;
    book.AddWorksheet("Лист")->WriteNumber(7, 1, 1);  // B8
    book.WriteToFile(dir.File("лист.xlsx"), true);
  }
  Load(kSheetGridForm, dir.File("лист.xlsx"));
  auto* grid = static_cast<TsWorksheetGrid*>(FForm->FindComponent("Grid"));
  auto* tabs = static_cast<TsWorkbookTabControl*>(FForm->FindComponent("Tabs"));
  TsWorksheet* sheet = grid->Worksheet();
  ASSERT_NE(sheet, nullptr);
  const std::string xid = ShowForm(FForm);
  ASSERT_FALSE(xid.empty());
  const Integer ox = grid->Left() + tabs->Left(), oy = grid->Top() + tabs->Top();
  // Pixels of a colour inside a cell (grid coordinates) less its edges.
  auto count = [&](cairo_surface_t* APicture, Integer ACol, Integer ARow, auto AIs) {
    const TRect r = grid->CellRect(ACol, ARow);
    Integer n = 0;
    for (Integer y = r.Top + 2; y < r.Bottom - 2; ++y)
      for (Integer x = r.Left + 2; x < r.Right - 2; ++x)
        if (AIs(PixelOf(APicture, ox + x, oy + y))) ++n;
    return n;
  };
  auto exactly = [](TColor AColor) { return [AColor](TColor APixel) { return APixel == AColor; }; };
  auto dark = [](TColor APixel) { return (APixel & 0xFF) < 0x60 && ((APixel >> 8) & 0xFF) < 0x60 && (APixel >> 16) < 0x60; };
  auto white = exactly(clWhite);
  const TColor red = 0x0000FF, blue = 0xFF0000, yellow = 0x00FFFF;
  // The grid line under a cell: some pixel of the row's last two that is
  // not white (the cells around it are empty).
  auto lineUnder = [&](cairo_surface_t* APicture, Integer ACol, Integer ARow) {
    const TRect r = grid->CellRect(ACol, ARow);
    for (Integer y = r.Bottom - 2; y <= r.Bottom; ++y)
      if (PixelOf(APicture, ox + (r.Left + r.Right) / 2, oy + y) != clWhite) return true;
    return false;
  };
  struct TChange {
    const char* Name;
    std::function<void()> Do;
    std::function<bool()> State;                     // the grid's state after it
    std::function<bool(cairo_surface_t*)> Shown;     // what the screen shows (nil: its state only)
    bool WithNext = false;  // shown in the next change's picture (another cell)
  };
  const TChange changes[] = {
      {"a text written", [&] { sheet->WriteUTF8Text(0, 3, "\u2588\u2588\u2588"); },
       [&] { return grid->GetCells(4, 1) == "\u2588\u2588\u2588"; },
       [&](cairo_surface_t* P) { return count(P, 4, 1, dark) > 20; }, true},
      {"a fill", [&] { sheet->WriteBackgroundColor(1, 0, yellow); }, [&] { return grid->BackgroundColor(1, 2) == yellow; },
       [&](cairo_surface_t* P) { return count(P, 1, 2, white) == 0; }, true},
      {"a font colour", [&] { sheet->WriteUTF8Text(1, 1, "\u2588\u2588\u2588"); sheet->WriteFontColor(1, 1, red); },
       [&] { return grid->CellFontColor(2, 2) == red; }, [&](cairo_surface_t* P) { return count(P, 2, 2, exactly(red)) > 20; }, true},
      {"a font", [&] { sheet->WriteUTF8Text(1, 2, "\u2588"); sheet->WriteFont(1, 2, "DejaVu Sans", 14, TsFontStyles{fssBold}, blue); },
       [&] { return grid->CellFontSize(3, 2) == 14; }, [&](cairo_surface_t* P) { return count(P, 3, 2, exactly(blue)) > 50; }, true},
      {"a border", [&] {
         sheet->WriteBorders(2, 4, TsCellBorders{cbSouth});
         sheet->WriteBorderStyle(2, 4, cbSouth, lsThick, red);
       },
       [&] { return grid->CellBorder(5, 3).Contains(cbSouth); },
       [&](cairo_surface_t* P) {
         const TRect r = grid->CellRect(5, 3);
         return PixelOf(P, ox + (r.Left + r.Right) / 2, oy + r.Bottom - 1) == red;
       }},
      {"a merged range", [&] {
         sheet->WriteBackgroundColor(3, 0, blue);
         sheet->MergeCells(3, 0, 3, 2);
       },
       [&] { return sheet->IsMerged(3, 2); }, [&](cairo_surface_t* P) { return count(P, 3, 4, white) == 0; }},
      {"the range unmerged", [&] { sheet->UnmergeCells(3, 1); }, [&] { return !sheet->IsMerged(3, 0); },
       [&](cairo_surface_t* P) { return count(P, 3, 4, exactly(blue)) == 0 && count(P, 1, 4, white) == 0; }},
      {"a cell erased", [&] { sheet->EraseCell(0, 3); }, [&] { return grid->GetCells(4, 1).empty(); },
       [&](cairo_surface_t* P) { return count(P, 4, 1, dark) == 0; }, true},
      {"a value changed", [&] { sheet->WriteNumber(7, 1, 123); }, [&] { return grid->GetCells(2, 8) == "123"; },
       [&](cairo_surface_t* P) { return count(P, 2, 8, dark) > 10; }},
      {"a formula written, not calculated", [&] {
         grid->SetAutoCalc(false);
         sheet->WriteFormula(9, 3, "B8*1000");
       },
       [&] { return grid->GetCells(4, 10) != "123000"; }, [&](cairo_surface_t* P) { return count(P, 4, 10, dark) == 0; }},
      {"formulas calculated", [&] { sheet->Workbook()->CalcFormulas(); }, [&] { return grid->GetCells(4, 10) == "123000"; },
       [&](cairo_surface_t* P) { return count(P, 4, 10, dark) > 10; }},
      {"a row height", [&] { sheet->WriteRowHeight(4, 3); }, [&] { return grid->RowHeights(5) > 2 * grid->DefaultRowHeight(); }, nullptr},
      {"a column width", [&] { sheet->WriteColWidth(5, 30); }, [&] { return grid->ColWidths(6) > 2 * grid->DefaultColWidth(); }, nullptr},
      {"a row hidden", [&] { sheet->HideRow(4); }, [&] { return grid->RowHeights(5) == 0; }, nullptr},
      {"a cell past the counts", [&] { sheet->WriteNumber(150, 40, 7); },
       [&] { return grid->RowCount() == 152 && grid->ColCount() == 42 && grid->GetCells(41, 151) == "7"; }, nullptr},
      {"a merged range past them", [&] { sheet->MergeCells(160, 0, 170, 44); },
       [&] { return grid->RowCount() == 172 && grid->ColCount() == 46; }, nullptr},
      {"grid lines hidden", [&] { sheet->ExcludeOption(soShowGridLines); },
       [&] { return !grid->Options().Contains(xgoHorzLine) && !grid->Options().Contains(xgoVertLine); },
       [&](cairo_surface_t* P) { return !lineUnder(P, 3, 7); }},
      {"grid lines shown", [&] { sheet->IncludeOption(soShowGridLines); },
       [&] { return grid->Options().Contains(xgoHorzLine); }, [&](cairo_surface_t* P) { return lineUnder(P, 3, 7); }},
      {"headers hidden", [&] { sheet->ExcludeOption(soShowHeaders); },
       [&] { return grid->HeaderCount() == 0 && grid->GetCells(1, 7) == "123" && grid->RowHeights(4) == 0; },
       [&](cairo_surface_t* P) { return count(P, 1, 7, dark) > 10; }},
      {"headers shown", [&] { sheet->IncludeOption(soShowHeaders); },
       [&] { return grid->HeaderCount() == 1 && grid->GetCells(2, 8) == "123" && grid->FixedCols() == 1; },
       [&](cairo_surface_t* P) { return count(P, 2, 8, dark) > 10; }},
      {"panes frozen, the split written first", [&] {
         sheet->LeftPaneWidth = 1;
         sheet->TopPaneHeight = 2;
         sheet->IncludeOption(soHasFrozenPanes);
       },
       [&] { return grid->FixedCols() == 2 && grid->FixedRows() == 3 && grid->FrozenCols() == 1; }, nullptr},
      {"panes unfrozen", [&] { sheet->ExcludeOption(soHasFrozenPanes); },
       [&] { return grid->FixedCols() == 1 && grid->FixedRows() == 1; }, nullptr},
      {"panes frozen, the split written after", [&] {
         sheet->IncludeOption(soHasFrozenPanes);
         sheet->LeftPaneWidth = 3;
         sheet->TopPaneHeight = 1;
         sheet->LayoutChanged();  // (as the script's setters of the split do)
       },
       [&] { return grid->FixedCols() == 4 && grid->FixedRows() == 2; }, nullptr},
      {"options set whole", [&] { sheet->SetOptions(TsSheetOptions{soShowHeaders}); },
       [&] { return grid->FixedCols() == 1 && grid->FixedRows() == 1 && !grid->Options().Contains(xgoHorzLine); },
       [&](cairo_surface_t* P) { return !lineUnder(P, 3, 7); }},
      {"the default font larger", [&] {
         sheet->WriteUTF8Text(0, 1, "\u2588");
         sheet->Workbook()->SetDefaultFont("DejaVu Sans", 20);
       },
       [&] { return grid->DefaultColWidth() > 150; }, [&](cairo_surface_t* P) { return count(P, 2, 1, dark) > 200; }},
      {"the fonts dropped", [&] { sheet->Workbook()->RemoveAllFonts(); },
       [&] { return grid->DefaultColWidth() < 150 && grid->GetCells(2, 8) == "123"; },
       [&](cairo_surface_t* P) { return count(P, 2, 8, dark) > 10; }},
  };
  Integer step = 0;
  std::vector<const TChange*> pending;  // to be seen in the next picture
  for (const TChange& change : changes) {
    {
      SCOPED_TRACE(change.Name);
      change.Do();
      EXPECT_TRUE(change.State());
    }
    if (!change.Shown) continue;
    pending.push_back(&change);
    if (change.WithNext) continue;
    cairo_surface_t* picture = PhotographWhen(xid, [&](cairo_surface_t* P) {
      for (const TChange* c : pending)
        if (!c->Shown(P)) return false;
      return true;
    });
    ASSERT_NE(picture, nullptr);
    SavePicture(picture, "sheetgrid-change-" + std::to_string(++step) + ".png");
    for (const TChange* c : pending) EXPECT_TRUE(c->Shown(picture)) << c->Name;
    cairo_surface_destroy(picture);
    pending.clear();
  }
}

// The colour combo boxes show each item's colour in a rectangle
// ColorRectWidth pixels wide, ColorRectOffset pixels from the item's left:
// on the screen for the chosen item, and in every row of the list.
TEST_F(SheetGridOnDisplay, ColourComboBoxesShowTheirColours) {
  TForm* form = NewForm();
  form->SetBounds(40, 40, 420, 200);
  struct TBox {
    Integer Offset, Width;
    TsCellCombobox* Combo = nullptr;
  } boxes[] = {{2, 10}, {12, 24}};
  Integer top = 10;
  for (TBox& b : boxes) {
    b.Combo = new TsCellCombobox(form);
    b.Combo->ColorRectOffset = b.Offset;
    b.Combo->ColorRectWidth = b.Width;
    b.Combo->SetStyle(csDropDownList);
    b.Combo->SetCellFormatItem(cfiBackgroundColor);
    b.Combo->SetBounds(10, top, 200, 28);
    b.Combo->SetParent(form);
    b.Combo->SetItemIndex(3);  // after "(none)": black, white, red
    top += 50;
  }
  ASSERT_EQ(boxes[0].Combo->Items()->Strings(3), "red");
  auto* fonts = new TsCellCombobox(form);  // font names: no colours
  fonts->SetBounds(10, top, 200, 28);
  fonts->SetParent(form);
  const std::string xid = ShowForm(form);
  ASSERT_FALSE(xid.empty());
  cairo_surface_t* picture = Photograph(xid);
  ASSERT_NE(picture, nullptr);
  SavePicture(picture, "sheetcombo-colours.png");
  // The red inside each box: a rectangle of the width asked for less its
  // frame, as many pixels further right as the offset is larger.
  Integer lefts[2];
  for (std::size_t i = 0; i < 2; ++i) {
    const TBox& b = boxes[i];
    Integer left = 1000, right = -1, rows = 0;
    for (Integer y = b.Combo->Top(); y < b.Combo->Top() + b.Combo->Height(); ++y) {
      bool any = false;
      for (Integer x = b.Combo->Left(); x < b.Combo->Left() + b.Combo->Width(); ++x)
        if (PixelOf(picture, x, y) == TColor(0x0000FF)) {
          left = std::min(left, x);
          right = std::max(right, x);
          any = true;
        }
      rows += any;
    }
    EXPECT_EQ(right - left + 1, b.Width - 2) << i;
    EXPECT_GE(rows, 6) << i;
    EXPECT_EQ(PixelOf(picture, left - 1, b.Combo->Top() + b.Combo->Height() / 2), TColor(0x404040)) << i;
    lefts[i] = left - b.Combo->Left();
  }
  EXPECT_EQ(lefts[1] - lefts[0], boxes[1].Offset - boxes[0].Offset);
  cairo_surface_destroy(picture);

  // Each row of the list holds its item's colour (none for "(none)" and
  // for the font names).
  auto swatchOf = [](TsCellCombobox* ACombo, int ARow, TColor& AColor) {
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(GtkWidgetOf(ACombo)));
    GtkTreeIter it;
    if (!gtk_tree_model_iter_nth_child(model, &it, nullptr, ARow)) return false;
    GdkPixbuf* pixbuf = nullptr;
    gtk_tree_model_get(model, &it, 1, &pixbuf, -1);
    if (!pixbuf) return false;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf) +
                      gdk_pixbuf_get_rowstride(pixbuf) * (gdk_pixbuf_get_height(pixbuf) / 2) +
                      gdk_pixbuf_get_n_channels(pixbuf) * (gdk_pixbuf_get_width(pixbuf) / 2);
    AColor = p[3] ? TColor(p[0] | (p[1] << 8) | (p[2] << 16)) : clNone;
    g_object_unref(pixbuf);
    return true;
  };
  for (Integer i = 0; i < boxes[1].Combo->Items()->Count(); ++i) {
    TColor color = clBlack;
    ASSERT_TRUE(swatchOf(boxes[1].Combo, i, color)) << i;
    const TsColor want = boxes[1].Combo->ColorOf(i);
    EXPECT_EQ(color, want == scTransparent ? clNone : TColor(want)) << boxes[1].Combo->Items()->Strings(i);
  }
  TColor color = clBlack;
  EXPECT_FALSE(swatchOf(fonts, 0, color));

  // The keys choose the colour, in each layout, and the chosen colour goes
  // to the current cell of the combo box's source: Down and Up step,
  // Home and End go to the first and last.
  TKeyboard keyboard;
  if (!keyboard.Ready()) return;
  TsWorkbookSource source(nullptr);
  source.CreateNewWorkbook();
  source.SelectCell(1, 1);
  TsCellCombobox* combo = boxes[0].Combo;
  combo->SetWorkbookSource(&source);
  combo->SetItemIndex(1);
  combo->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return GtkFocusedControl(form) == combo; }));
  const int keyA = keyboard.Code("a");
  struct TKeyCase {
    const char* Layout;
    const char* Key;
    Integer Index;
  } const kKeys[] = {{"us", "Down", 2}, {"ru", "Down", 3}, {"ru", "Up", 2}, {"de", "End", -1},
                     {"de", "Home", 0}, {"fr", "Down", 1}, {"fr", "Down", 2}};
  const Integer last = combo->Items()->Count() - 1;
  std::string layout;
  for (const TKeyCase& k : kKeys) {
    SCOPED_TRACE(std::string(k.Layout) + " " + k.Key);
    if (layout != k.Layout) {
      layout = k.Layout;
      ASSERT_TRUE(TKeyboard::Layout(layout, keyA));
    }
    const Integer want = k.Index < 0 ? last : k.Index;
    keyboard.Chord({keyboard.Code(k.Key)});
    EXPECT_TRUE(PumpUntil([&] { return combo->ItemIndex() == want; }));
    EXPECT_EQ(combo->ItemIndex(), want);
    const TCell* cell = source.Worksheet()->FindCell(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(source.Worksheet()->ReadBackgroundColor(*cell), combo->ColorOf(want));
  }
  X("setxkbmap -layout us");
  combo->SetWorkbookSource(nullptr);
}

}  // namespace
