// A worksheet grid and its tab control from a stored form text, over an
// XLSX file with Cyrillic text, fonts, a fill and borders that the form's
// workbook source loads: shown by the GTK backend on the test's X server,
// the values and the fill are on the screen; a cell typed into is saved
// back and openpyxl reads it; a click on a tab shows its worksheet; a grid
// aligned to the whole tab control leaves its tabs free, and a merged
// title runs across the cells it spans.
#include <gtest/gtest.h>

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

}  // namespace
