// The extended grid on the headless backend, read from stored form texts:
// its defaults, counts and their errors, columns, column fitting, scrolling
// and hit testing, and its pixels (row highlight, alternate rows, check-box
// images, lines).
#include <gtest/gtest.h>

#include <map>

#include "controls/WSXgrids.h"
#include "controls/xGrids.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless.h"
#include "platform/xml/xmlconf.h"
#include "tests/support/files.h"

namespace {

using namespace test_support;

// A grid that keeps its cells' texts.
class TTestXGrid : public TCustomXGrid {
  VP_CLASS(TTestXGrid, TCustomXGrid)
 public:
  explicit TTestXGrid(TComponent* AOwner) : TCustomXGrid(AOwner) {}
  std::map<std::pair<Integer, Integer>, AnsiString> Cells;
  AnsiString GetCells(Integer aCol, Integer aRow) const override {
    auto it = Cells.find({aCol, aRow});
    return it == Cells.end() ? AnsiString() : it->second;
  }
  AnsiString GetEditText(Integer aCol, Integer aRow) override { return GetCells(aCol, aRow); }
  void SetEditText(Integer aCol, Integer aRow, const AnsiString& Value) override { Cells[{aCol, aRow}] = Value; }
  std::vector<std::string> Events;
  void HeaderClick(bool IsColumn, Integer Index, const TPoint&) override {
    Events.push_back(std::string(IsColumn ? "column" : "row") + " header " + std::to_string(Index));
  }
  void ColRowMoved(bool IsColumn, Integer FromIndex, Integer ToIndex) override {
    Events.push_back(std::string(IsColumn ? "column" : "row") + " moved " + std::to_string(FromIndex) + " to " +
                     std::to_string(ToIndex));
  }
  void AutoAdjustColumn(Integer aCol) override {
    Events.push_back("autosize " + std::to_string(aCol));
    SetColWidths(aCol, 100);
  }
  void Record(TObject*) { Events.push_back("dblclick"); }
  void Refuse(TObject*, Integer, Integer, const AnsiString&, AnsiString& NewValue) {
    Events.push_back("validate " + NewValue);
    RaiseNew<Exception>("refused");
  }
  void Correct(TObject*, Integer, Integer, const AnsiString&, AnsiString& NewValue) { NewValue = "fixed"; }
  void Shown(TObject*, Exception* E) { Events.push_back("shown " + E->Message()); }
  void Button(TObject*, Integer aCol, Integer aRow) {
    Events.push_back("button " + std::to_string(aCol) + "," + std::to_string(aRow));
  }
  TEdit* PlainEditor = nullptr;
  void CellHint(TObject*, Integer aCol, Integer aRow, AnsiString& HintText) {
    HintText = "ячейка " + std::to_string(aCol) + "," + std::to_string(aRow);
  }
  void ChooseEditor(TObject*, Integer aCol, Integer, TWinControl*& Editor) {
    if (aCol == 3) Editor = PlainEditor;
  }
};
VP_IMPLEMENT_CLASS(TTestXGrid)

class XGridTest : public testing::Test {
 protected:
  void SetUp() override {
    PinHeadlessFonts();
    FApplication.reset(new TApplication(nullptr));
    FApplication->Initialize();
    RegisterClasses({TTestXGrid::StaticClass()});
  }
  void TearDown() override { FApplication.reset(); }
  // A shown form read from the text of its grid's block.
  TTestXGrid* Load(const std::string& AGridBody, Integer AWidth = 400, Integer AHeight = 300) {
    const std::string text = "object Form1: TForm\n  Left = 0\n  Top = 0\n  Width = " + std::to_string(AWidth) +
                             "\n  Height = " + std::to_string(AHeight) +
                             "\n  object Grid: TTestXGrid\n    Left = 0\n    Top = 0\n    Width = " +
                             std::to_string(AWidth) + "\n    Height = " + std::to_string(AHeight) + "\n" + AGridBody +
                             "  end\nend\n";
    FForm = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), FApplication.get()));
    auto reader = MakeOwned<TReader>(text);
    reader->ReadRootComponent(FForm);
    FForm->Show();
    auto* grid = static_cast<TTestXGrid*>(FForm->FindComponent("Grid"));
    grid->SetFocus();
    return grid;
  }
  TColor Pixel(Integer X, Integer Y) { return Headless::Pixel(FForm, X, Y); }
  // The middle of a cell.
  TPoint Middle(TCustomXGrid* AGrid, Integer ACol, Integer ARow) {
    const TRect r = AGrid->CellRect(ACol, ARow);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  static std::string ErrorOf(const std::function<void()>& AAction) {
    try {
      AAction();
    } catch (const RaisedException& e) {
      return AnsiString(e.Object()->ClassName()) + ": " + e.Object()->Message();
    }
    return "";
  }

  TOwned<TApplication> FApplication;
  TForm* FForm = nullptr;
};

// --- The class ---------------------------------------------------------------------------------

TEST_F(XGridTest, ANewGridHasThePlatformsDefaults) {
  TTestXGrid* grid = Load("");
  EXPECT_EQ(grid->ColCount(), 5);
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(grid->FixedCols(), 1);
  EXPECT_EQ(grid->FixedRows(), 1);
  for (Integer c = 0; c < 5; ++c) EXPECT_EQ(grid->ColWidths(c), 64);
  TCanvas* canvas = grid->Canvas();
  canvas->SetFont(grid->Font());
  EXPECT_EQ(grid->DefaultRowHeight(), canvas->TextHeight("Fj") + 7);
  EXPECT_EQ(grid->Options(), (TxGridOptions{xgoFixedVertLine, xgoFixedHorzLine, xgoVertLine, xgoHorzLine,
                                            xgoRangeSelect, xgoSmoothScroll}));
  EXPECT_EQ(grid->RowHighLightColor, 0xF0FBFF);
  EXPECT_EQ(grid->SelectedUnfocusedColor, 0xD2D2D2);
  EXPECT_EQ(grid->GridLineColor(), clSilver);
  EXPECT_EQ(grid->AlternateColor(), grid->Color());
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->Scrollbars(), ssAutoBoth);
  EXPECT_TRUE(grid->SaveOptions.Empty());
  EXPECT_EQ(grid->StringEditor()->Name(), "StringEditor");
  EXPECT_EQ(grid->ButtonEditor()->Caption(), "...");
  // The alternate colour follows Color until it is set apart.
  grid->SetColor(clYellow);
  EXPECT_EQ(grid->AlternateColor(), clYellow);
  grid->SetAlternateColor(clAqua);
  grid->SetColor(clWhite);
  EXPECT_EQ(grid->AlternateColor(), clAqua);
}

TEST_F(XGridTest, CountsAreCheckedAndChangeNothingWhenRefused) {
  TTestXGrid* grid = Load("    ColCount = 4\n    RowCount = 6\n");
  struct TCase {
    std::function<void()> Action;
    const char* Error;
  };
  const TCase cases[] = {
      {[&] { grid->SetFixedCols(5); }, "xEGridException: FixedCols can't be > ColCount"},
      {[&] { grid->SetFixedRows(7); }, "xEGridException: FixedRows can't be > RowCount"},
      {[&] { grid->SetFixedCols(-1); }, "xEGridException: FixedCols<0"},
      {[&] { grid->SetFixedRows(-2); }, "xEGridException: FixedRows<0"},
      {[&] { grid->SetRowCount(10'000'001); }, "xEGridException: Too many cells: 4 x 10000001"},
      {[&] { grid->SetColCount(2'000'000); }, "xEGridException: Too many cells: 2000000 x 6"},
      {[&] { grid->SetColWidths(4, 10); }, "xEGridException: Grid index out of range."},
      {[&] { grid->MoveColRow(false, 0, 6); }, "xEGridException: Grid index out of range."},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ErrorOf(c.Action), c.Error);
    EXPECT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(grid->FixedCols(), 1);
    EXPECT_EQ(grid->FixedRows(), 1);
  }
  // Emptied, then grown: the fixed counts come back within the new counts.
  grid->SetColCount(0);
  EXPECT_EQ(grid->ColCount(), 0);
  EXPECT_EQ(grid->RowCount(), 0);
  grid->SetColCount(3);
  EXPECT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(grid->RowCount(), 6);
  EXPECT_EQ(grid->FixedCols(), 1);
  EXPECT_EQ(grid->FixedRows(), 1);
  grid->SetRowCount(-5);
  EXPECT_EQ(grid->RowCount(), 0);
}

TEST_F(XGridTest, ColumnsDecideTheColumnCount) {
  TTestXGrid* grid = Load(
      "    Columns = <\n      item\n        Title.Caption = 'Имя'\n      end\n      item\n        Width = 90\n"
      "      end>\n");
  EXPECT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(grid->ColWidths(2), 90);
  EXPECT_EQ(grid->Columns()->Items(0)->Title()->Caption(), "Имя");
  EXPECT_EQ(ErrorOf([&] { grid->SetColCount(7); }), "xEGridException: Use Columns property to add/remove columns");
  EXPECT_EQ(grid->ColCount(), 3);
  TxGridColumns* columns = grid->Columns();
  EXPECT_EQ(ErrorOf([&] { columns->MoveColumn(0, columns->Count()); }), "Exception: ToIndex out of range");
  EXPECT_EQ(ErrorOf([&] { columns->MoveColumn(-1, 0); }), "Exception: FromIndex out of range");
  columns->Add();
  EXPECT_EQ(grid->ColCount(), 4);
  // A column that was not set reads the grid's values, and follows them.
  TxGridColumn* added = columns->Items(2);
  EXPECT_EQ(added->Width(), 64);
  EXPECT_EQ(added->Color(), grid->Color());
  grid->SetColor(clYellow);
  EXPECT_EQ(added->Color(), clYellow);
  added->SetColor(clYellow);
  EXPECT_FALSE(added->IsColorStored());
  added->SetValueChecked("1");
  EXPECT_FALSE(added->IsValueCheckedStored());
  added->SetVisible(false);
  EXPECT_EQ(added->Width(), 0);
  EXPECT_EQ(added->SizePriority(), 0);
  EXPECT_EQ(added->DisplayName(), "GridColumn");
  // Moving a column moves it in the collection.
  columns->MoveColumn(1, 0);
  EXPECT_EQ(columns->Items(0)->Width(), 90);
  EXPECT_EQ(grid->ColWidths(1), 90);
}

// --- Geometry ---------------------------------------------------------------------------------------

TEST_F(XGridTest, AutoFillColumnsStretchesTheScrollableColumns) {
  TTestXGrid* grid = Load("    ColCount = 3\n    AutoFillColumns = True\n", 300, 200);
  EXPECT_EQ(grid->ColWidths(0), 64);
  EXPECT_EQ(grid->ColWidths(1), 118);
  EXPECT_EQ(grid->ColWidths(2), 118);
  EXPECT_FALSE(grid->HorzBarShown());
  // Many rows: the vertical bar takes its width from the columns.
  grid->SetRowCount(100);
  EXPECT_TRUE(grid->VertBarShown());
  EXPECT_FALSE(grid->HorzBarShown());
  EXPECT_EQ(grid->ColWidths(1) + grid->ColWidths(2) + 64, grid->GridClientWidth());
}

TEST_F(XGridTest, CellsAreFoundByTheirPoints) {
  TTestXGrid* grid = Load("    ColCount = 6\n    RowCount = 50\n    DefaultRowHeight = 20\n", 300, 200);
  EXPECT_TRUE(grid->VertBarShown());
  EXPECT_TRUE(grid->HorzBarShown());
  struct TCase {
    TPoint Point, Cell;
  };
  const TCase cases[] = {
      {{0, 0}, {0, 0}},       {{63, 19}, {0, 0}},    {{64, 20}, {1, 1}},
      {{130, 45}, {2, 2}},    {{5000, 30}, {5, 1}},  {{10, 5000}, {0, 49}},
      {{-1, 10}, {-1, -1}},
  };
  for (const TCase& c : cases) EXPECT_EQ(grid->MouseToCell(c.Point), c.Cell) << c.Point.X << "," << c.Point.Y;
  EXPECT_EQ(grid->MouseToGridZone(10, 10), xgzFixedCells);
  EXPECT_EQ(grid->MouseToGridZone(100, 10), xgzFixedCols);
  EXPECT_EQ(grid->MouseToGridZone(10, 100), xgzFixedRows);
  EXPECT_EQ(grid->MouseToGridZone(100, 100), xgzNormal);
  // Scrolling moves the first scrollable row; the cells follow.
  grid->ScrollMessage(false, scPageDown, 0);
  EXPECT_GT(grid->TopRow(), 1);
  const Integer top = grid->TopRow();
  EXPECT_EQ(grid->MouseToCell({70, 25}).Y, top);
  grid->ScrollMessage(false, scBottom, 0);
  EXPECT_EQ(grid->VisibleGrid().Bottom, 49);
  grid->ScrollMessage(false, scTop, 0);
  EXPECT_EQ(grid->TopRow(), 1);
  // Moving to a far cell scrolls it into view.
  grid->SetRow(40);
  EXPECT_TRUE(grid->IsCellVisible(grid->Col(), 40));
  const TRect r = grid->CellRect(grid->Col(), 40);
  EXPECT_LE(r.Bottom, grid->GridClientHeight());
}

TEST_F(XGridTest, APartlyShownCellStaysWhereItIsWithDontScrollPartCell) {
  for (bool dontScroll : {false, true}) {
    TTestXGrid* grid = Load(std::string("    ColCount = 8\n    RowCount = 3\n") +
                                (dontScroll ? "    Options = [xgoFixedVertLine, xgoFixedHorzLine, xgoVertLine, "
                                              "xgoHorzLine, xgoDontScrollPartCell]\n"
                                            : "    Options = [xgoFixedVertLine, xgoFixedHorzLine, xgoVertLine, "
                                              "xgoHorzLine]\n"),
                            300, 200);
    // Columns 1 to 3 fit; column 4 is cut by the right edge.
    const Integer cut = grid->VisibleGrid().Right;
    ASSERT_LT(grid->CellRect(cut, 1).Left, grid->GridClientWidth());
    ASSERT_GT(grid->CellRect(cut, 1).Right, grid->GridClientWidth());
    grid->SetCol(cut);
    EXPECT_EQ(grid->LeftCol(), dontScroll ? 1 : 2) << dontScroll;
    FForm->Free();
  }
}

TEST_F(XGridTest, DraggingTheThumbScrollsByPixels) {
  TTestXGrid* grid = Load("    RowCount = 40\n    DefaultRowHeight = 20\n    GridLineColor = clBlue\n"
                          "    Options = [xgoFixedVertLine, xgoFixedHorzLine, xgoVertLine, xgoHorzLine, "
                          "xgoSmoothScroll, xgoThumbTracking]\n",
                          300, 200);
  // 130 pixels down: row 7 (6 rows of 20 below the title) shows its lower
  // 10 pixels under the title row.
  grid->ScrollMessage(false, scTrack, 130);
  EXPECT_EQ(grid->TopRow(), 7);
  EXPECT_EQ(grid->TLRowOff(), 10);
  EXPECT_EQ(grid->CellRect(1, 7), (TRect{64, 10, 128, 30}));
  EXPECT_EQ(grid->MouseToCell({70, 25}), (TPoint{1, 7}));
  EXPECT_EQ(grid->MouseToCell({70, 35}), (TPoint{1, 8}));
  // The line under row 7 is at y 29; the title row is drawn over the part
  // scrolled away.
  EXPECT_EQ(Pixel(100, 29), clBlue);
  EXPECT_EQ(Pixel(100, 10), ColorToRGB(clBtnFace));
  // Without thumb tracking a drag does nothing until it ends.
  grid->SetOptions(grid->Options() - TxGridOptions{xgoThumbTracking});
  grid->ScrollMessage(false, scTrack, 300);
  EXPECT_EQ(grid->TopRow(), 7);
  grid->ScrollMessage(false, scPosition, 300);
  EXPECT_EQ(grid->TopRow(), 16);
  EXPECT_EQ(grid->TLRowOff(), 0);
  // Moving to the partly shown first row scrolls it into full view.
  grid->ScrollMessage(false, scTrack, 130);
  grid->ScrollMessage(false, scPosition, 135);
  EXPECT_EQ(grid->TLRowOff(), 15);
  grid->SetRow(7);
  EXPECT_EQ(grid->TLRowOff(), 0);
  EXPECT_EQ(grid->TopRow(), 7);
}

TEST_F(XGridTest, ResizingTheControlShowsColumnsHiddenOnTheLeft) {
  TTestXGrid* grid = Load("    ColCount = 10\n    RowCount = 3\n", 300, 150);
  grid->SetLeftCol(6);
  EXPECT_EQ(grid->LeftCol(), 6);
  grid->SetWidth(700);
  EXPECT_LT(grid->LeftCol(), 6);
  EXPECT_EQ(grid->VisibleGrid().Right, 9);
}

// A grid lower (narrower) than its fixed rows (columns) and a cell: moving
// to a cell below (right of) them ends, the view where the steps turn.
TEST_F(XGridTest, AViewSmallerThanItsFixedCellsStillMovesTheCurrentCell) {
  for (const TPoint size : {TPoint{150, 60}, TPoint{60, 150}, TPoint{20, 20}}) {
    TTestXGrid* grid = Load("    ColCount = 10\n    RowCount = 10\n    FixedCols = 3\n    FixedRows = 3\n", size.X, size.Y);
    grid->SetColWidths(4, 0);
    grid->SetRowHeights(4, 0);
    grid->SetColWidths(2, 120);
    for (const TPoint at : {TPoint{8, 8}, TPoint{5, 3}, TPoint{3, 9}, TPoint{9, 5}, TPoint{3, 3}}) {
      grid->SetRow(at.Y);
      grid->SetCol(at.X);
      EXPECT_EQ(grid->Row(), at.Y) << size.X;
      EXPECT_EQ(grid->Col(), at.X) << size.X;
    }
    FForm->Free();
  }
}

// --- Pixels ----------------------------------------------------------------------------------------------

TEST_F(XGridTest, TheCurrentRowIsHighlighted) {
  TTestXGrid* grid = Load(
      "    ColCount = 3\n    Options = [xgoFixedVertLine, xgoFixedHorzLine, xgoVertLine, xgoHorzLine, "
      "xgoRowHightLight]\n    Columns = <\n      item\n      end\n      item\n        Color = 13132820\n"
      "      end>\n");
  // 13132820 is RGB(20, 100, 200).
  grid->SetRow(2);
  const TPoint white = Middle(grid, 1, 2), coloured = Middle(grid, 2, 2), fixed = Middle(grid, 0, 2);
  EXPECT_EQ(Pixel(white.X, white.Y), 0xF0FBFF);
  EXPECT_EQ(Pixel(coloured.X, coloured.Y), RGBToColor(0, 70, 170));
  const LongInt face = ColorToRGB(clBtnFace);
  EXPECT_EQ(Pixel(fixed.X + 10, fixed.Y),
            RGBToColor((face & 0xFF) - 30, ((face >> 8) & 0xFF) - 30, ((face >> 16) & 0xFF) - 30));
  // Another row keeps its colours.
  const TPoint other = Middle(grid, 2, 3);
  EXPECT_EQ(Pixel(other.X, other.Y), RGBToColor(20, 100, 200));
  // The colour set later takes effect at the next paint.
  grid->RowHighLightColor = clYellow;
  grid->Invalidate();
  EXPECT_EQ(Pixel(white.X, white.Y), clYellow);
}

TEST_F(XGridTest, AlternateRowsStartWhereAltColorStartNormalSays) {
  for (bool normal : {true, false}) {
    TTestXGrid* grid = Load(std::string("    RowCount = 7\n    AlternateColor = clYellow\n    AltColorStartNormal = ") +
                            (normal ? "True" : "False") + "\n");
    grid->SetCol(4);
    std::string coloured;
    for (Integer r = 2; r <= 6; ++r) {
      const TPoint p = Middle(grid, 2, r);
      if (Pixel(p.X, p.Y) == clYellow) coloured += std::to_string(r);
    }
    EXPECT_EQ(coloured, normal ? "246" : "35") << normal;
    FForm->Free();
  }
}

TEST_F(XGridTest, TheCurrentCellTakesTheSelectionColourOnlyWithDrawFocusSelected) {
  TTestXGrid* grid = Load("    SelectedColor = clRed\n");
  TPoint p = Middle(grid, 1, 1);
  EXPECT_EQ(Pixel(p.X, p.Y), clWhite);
  grid->SetOptions(grid->Options() + TxGridOptions{xgoDrawFocusSelected});
  EXPECT_EQ(Pixel(p.X, p.Y), clRed);
  grid->SelectedUnfocusedColor = clBlue;
  FForm->SetActiveControl(nullptr);
  grid->Invalidate();
  EXPECT_EQ(Pixel(p.X, p.Y), clBlue);
}

TEST_F(XGridTest, LinesFollowTheOptionsAndTheTitleStyle) {
  TTestXGrid* grid = Load("    GridLineColor = clBlue\n");
  const TRect cell = grid->CellRect(2, 2);
  EXPECT_EQ(Pixel(cell.Right - 1, cell.Top + 5), clBlue);
  EXPECT_EQ(Pixel(cell.Left + 5, cell.Bottom - 1), clBlue);
  const TRect title = grid->CellRect(2, 0);
  EXPECT_EQ(Pixel(title.Right - 1, title.Top + 5), ColorToRGB(TCustomXGrid::cl3DDkShadowColor()));
  EXPECT_EQ(Pixel(title.Left, title.Top + 5), ColorToRGB(clBtnHighlight));
  grid->SetTitleStyle(tsxNative);
  EXPECT_EQ(Pixel(title.Right - 1, title.Top + 5), ColorToRGB(clBtnFace));
  grid->SetTitleStyle(tsxLight);
  grid->SetGridLineWidth(0);
  EXPECT_EQ(Pixel(cell.Right - 1, cell.Top + 5), clWhite);
  EXPECT_EQ(Pixel(title.Left, title.Top + 5), ColorToRGB(clBtnFace));
}

TEST_F(XGridTest, AFlatGridDrawsItsOwnFrameAndShiftsItsCells) {
  TTestXGrid* grid = Load("    Flat = True\n    BorderColor = clRed\n    GridLineColor = clBlue\n", 300, 200);
  const Integer h = grid->DefaultRowHeight();
  EXPECT_EQ(grid->CellRect(1, 1), (TRect{65, 1 + h, 129, 1 + 2 * h}));
  EXPECT_EQ(grid->CellRect(0, 0).Left, 1);
  EXPECT_EQ(Pixel(0, 50), clRed);
  EXPECT_EQ(Pixel(150, 0), clRed);
  EXPECT_EQ(Pixel(grid->GridClientWidth() - 1, 50), clRed);
  EXPECT_EQ(Pixel(150, grid->GridClientHeight() - 1), clRed);
  EXPECT_EQ(grid->MouseToCell({65, grid->CellRect(1, 1).Top}), (TPoint{1, 1}));
  EXPECT_EQ(grid->MouseToCell({64, grid->CellRect(1, 1).Top}), (TPoint{0, 1}));
  grid->SetFlat(false);
  EXPECT_EQ(grid->CellRect(1, 1).Left, 64);
  EXPECT_NE(Pixel(0, 50), clRed);
}

TEST_F(XGridTest, TitlesUnderTheMouseAreHotAndPressed) {
  TTestXGrid* grid = Load("    Options = [xgoFixedVertLine, xgoFixedHorzLine, xgoHeaderHotTracking, "
                          "xgoHeaderPushedLook]\n    FixedHotColor = clYellow\n");
  const TRect title = grid->CellRect(2, 0);
  const TPoint inside{title.Left + 20, title.Top + 5};
  EXPECT_EQ(Pixel(inside.X, inside.Y), ColorToRGB(clBtnFace));
  grid->WMMouseMove({}, inside.X, inside.Y);
  EXPECT_EQ(Pixel(inside.X, inside.Y), clYellow);
  EXPECT_EQ(Pixel(title.Left, title.Top + 5), ColorToRGB(clBtnHighlight));
  // Pressed: the light edge turns dark; the hot colour gives way.
  grid->WMMouseDown(mbLeft, {ssLeft}, inside.X, inside.Y);
  EXPECT_EQ(Pixel(title.Left, title.Top + 5), ColorToRGB(clBtnShadow));
  EXPECT_EQ(Pixel(inside.X, inside.Y), ColorToRGB(clBtnFace));
  grid->WMMouseUp(mbLeft, {}, inside.X, inside.Y);
  EXPECT_EQ(Pixel(title.Left, title.Top + 5), ColorToRGB(clBtnHighlight));
  // The pointer leaving takes the hot look away.
  grid->WMMouseLeave();
  EXPECT_EQ(Pixel(inside.X, inside.Y), ColorToRGB(clBtnFace));
}

TEST_F(XGridTest, TheCheckBoxImagesAreRegisteredOnce) {
  // The first grid registered them; a second grid does not again.
  Load("");
  EXPECT_FALSE(RegisterCustomXGrid());
  Load("");
  EXPECT_FALSE(RegisterCustomXGrid());
  const TOwned<TBitmap> checked(LoadGridImage("dbgridcheckedcb"));
  const TOwned<TBitmap> unchecked(LoadGridImage("dbgriduncheckedcb"));
  const TOwned<TBitmap> grayed(LoadGridImage("dbgridgrayedcb"));
  ASSERT_TRUE(checked && unchecked && grayed);
  EXPECT_EQ(checked->Width(), 13);
  EXPECT_EQ(checked->Height(), 13);
  AnsiString text, type;
  ASSERT_TRUE(FindGridResource("dbgridgrayedcb", text, type));
  EXPECT_EQ(type, "XPM");
  struct TProbe {
    TBitmap* Image;
    Integer X, Y;
    TColor Colour;
  };
  const TProbe probes[] = {
      {checked.get(), 0, 0, 0x808080},   {checked.get(), 12, 0, 0xFFFFFF}, {checked.get(), 1, 1, 0x404040},
      {checked.get(), 9, 3, 0x000000},   {checked.get(), 3, 5, 0x000000},  {checked.get(), 4, 5, 0xFFFFFF},
      {unchecked.get(), 9, 3, 0xFFFFFF}, {unchecked.get(), 11, 1, 0xC8D0D4}, {grayed.get(), 0, 0, 0xC8D0D4},
      {grayed.get(), 9, 3, 0x808080},    {grayed.get(), 5, 12, 0xFFFFFF},
  };
  for (const TProbe& p : probes) EXPECT_EQ(p.Image->Canvas()->Pixel(p.X, p.Y), p.Colour) << p.X << "," << p.Y;
}

// --- Editors, keys and the mouse ---------------------------------------------------------------

const char* const kEditing =
    "    Options = [xgoFixedVertLine, xgoFixedHorzLine, xgoVertLine, xgoHorzLine, xgoRangeSelect, xgoEditing]\n";

TEST_F(XGridTest, TypingOpensTheEditorWithTheCharacter) {
  TTestXGrid* grid = Load(kEditing);
  grid->Cells[{1, 1}] = "old";
  grid->Cells[{1, 2}] = "x";
  Headless::TypeText(FForm, "a");
  ASSERT_TRUE(grid->EditorMode());
  TxStringCellEditor* editor = grid->StringEditor();
  EXPECT_EQ(grid->Editor(), editor);
  EXPECT_TRUE(editor->Visible());
  EXPECT_EQ(editor->Text(), "a");
  EXPECT_EQ(editor->SelStart(), 1);
  EXPECT_EQ(editor->SelLength(), 0);
  const TRect cell = grid->CellRect(1, 1);
  EXPECT_EQ(editor->BoundsRect(), (TRect{cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1}));
  Headless::TypeText(FForm, "бв");
  EXPECT_EQ(editor->Text(), "aбв");
  // Down takes the value back and moves; Backspace opens the next cell
  // empty.
  Headless::PressKey(FForm, VK_DOWN);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells[(std::pair<Integer, Integer>{1, 1})], "aбв");
  EXPECT_EQ(grid->Row(), 2);
  Headless::PressKey(FForm, VK_BACK);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(editor->Text(), "");
  // Enter stores and moves right (AutoAdvance aaRight).
  Headless::TypeText(FForm, "7");
  Headless::PressKey(FForm, VK_RETURN);
  EXPECT_EQ(grid->Cells[(std::pair<Integer, Integer>{1, 2})], "7");
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_FALSE(grid->EditorMode());
}

TEST_F(XGridTest, AValidationThatRaisesKeepsTheCellAndTheText) {
  TTestXGrid* grid = Load(kEditing);
  grid->OnValidateEntry = TxValidateEntryEvent::Of<&TTestXGrid::Refuse>(grid);
  FApplication->OnException = TExceptionEvent::Of<&TTestXGrid::Shown>(grid);
  Headless::TypeText(FForm, "b");
  Headless::PressKey(FForm, VK_DOWN);
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->StringEditor()->Text(), "b");
  EXPECT_EQ(grid->Events, (std::vector<std::string>{"validate b", "shown refused"}));
  // A validation that corrects the value stores it and closes the editor.
  grid->OnValidateEntry = TxValidateEntryEvent::Of<&TTestXGrid::Correct>(grid);
  Headless::PressKey(FForm, VK_DOWN);
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells[(std::pair<Integer, Integer>{1, 1})], "fixed");
}

TEST_F(XGridTest, KeysMoveTheCurrentCell) {
  struct TCase {
    const char* Options;
    Word Key;
    TShiftState Shift;
    TPoint From, To;
  };
  const char* const rowSelect = "xgoFixedVertLine, xgoRowSelect";
  const char* const relaxed = "xgoFixedVertLine, xgoRowSelect, xgoRelaxedRowSelect";
  const char* const plain = "xgoFixedVertLine";
  const TCase cases[] = {
      {rowSelect, VK_RIGHT, {}, {2, 3}, {2, 4}}, {rowSelect, VK_LEFT, {}, {2, 3}, {2, 2}},
      {rowSelect, VK_HOME, {}, {2, 3}, {2, 1}},  {rowSelect, VK_END, {}, {2, 3}, {2, 9}},
      {relaxed, VK_RIGHT, {}, {2, 3}, {3, 3}},   {relaxed, VK_HOME, {}, {2, 3}, {1, 3}},
      {plain, VK_END, {}, {2, 3}, {4, 3}},       {plain, VK_END, {ssCtrl}, {2, 3}, {2, 9}},
      {plain, VK_UP, {}, {2, 1}, {2, 1}},        {plain, 34, {}, {2, 1}, {2, 9}},
  };
  for (const TCase& c : cases) {
    TTestXGrid* grid = Load(std::string("    RowCount = 10\n    Options = [") + c.Options + "]\n", 400, 400);
    grid->SetCol(c.From.X);
    grid->SetRow(c.From.Y);
    Headless::PressKey(FForm, c.Key, c.Shift);
    EXPECT_EQ((TPoint{grid->Col(), grid->Row()}), c.To) << c.Options << " key " << c.Key;
    if (std::string(c.Options) == rowSelect) {
      EXPECT_EQ(grid->Selection(), (TRect{1, c.To.Y, 4, c.To.Y}));
    }
    FForm->Free();
  }
}

TEST_F(XGridTest, TabWalksTheRowAndStopsAtTheLastCell) {
  TTestXGrid* grid = Load("    RowCount = 3\n    Options = [xgoTabs]\n");
  grid->SetCol(3);
  Headless::PressKey(FForm, VK_TAB);
  EXPECT_EQ((TPoint{grid->Col(), grid->Row()}), (TPoint{4, 1}));
  grid->SetRow(2);
  Headless::PressKey(FForm, VK_TAB);
  EXPECT_EQ((TPoint{grid->Col(), grid->Row()}), (TPoint{4, 2}));
  EXPECT_EQ(FForm->ActiveControl(), grid);
  grid->AutoAdvance = aaRightDown;
  grid->SetRow(1);
  Headless::PressKey(FForm, VK_TAB);
  EXPECT_EQ((TPoint{grid->Col(), grid->Row()}), (TPoint{1, 2}));
}

TEST_F(XGridTest, AutoAddRowsAppendsARowAfterTextAndTakesItBack) {
  TTestXGrid* grid = Load("    RowCount = 3\n    Options = [xgoEditing, xgoAutoAddRows]\n");
  grid->SetRow(2);
  Headless::PressKey(FForm, VK_DOWN);
  EXPECT_EQ(grid->RowCount(), 3);
  grid->Cells[{3, 2}] = "text";
  Headless::PressKey(FForm, VK_DOWN);
  EXPECT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(grid->Row(), 3);
  Headless::PressKey(FForm, VK_UP);
  EXPECT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->Row(), 2);
}

TEST_F(XGridTest, AShortColumnDragIsAHeaderClick) {
  TTestXGrid* grid = Load("    Options = [xgoColMoving]\n");
  const TPoint title = Middle(grid, 2, 0);
  auto drag = [&](Integer ADx) {
    grid->WMMouseDown(mbLeft, {ssLeft}, title.X, title.Y);
    grid->WMMouseMove({ssLeft}, title.X + ADx, title.Y);
    grid->WMMouseUp(mbLeft, {}, title.X + ADx, title.Y);
  };
  drag(3);
  drag(-2);
  drag(64);
  EXPECT_EQ(grid->Events,
            (std::vector<std::string>{"column header 2", "column header 2", "column moved 2 to 3"}));
  EXPECT_EQ(grid->Cursor(), crDefault);
}

TEST_F(XGridTest, DoubleClickOnAColumnBorderSizesTheColumn) {
  TTestXGrid* grid = Load("    Options = [xgoColSizing, xgoDblClickAutoSize]\n");
  grid->OnDblClick = TNotifyEvent::Of<&TTestXGrid::Record>(grid);
  grid->WMMouseMove({}, 128, 5);
  EXPECT_EQ(grid->Cursor(), crHSplit);
  grid->WMDblClick();
  EXPECT_EQ(grid->Events, (std::vector<std::string>{"autosize 1"}));
  EXPECT_EQ(grid->ColWidths(1), 100);
  // Elsewhere a double click is the control's.
  grid->WMMouseMove({}, 150, 50);
  EXPECT_NE(grid->Cursor(), crHSplit);
  grid->WMDblClick();
  EXPECT_EQ(grid->Events.back(), "dblclick");
  // Dragging the border sizes the column.
  grid->WMMouseMove({}, 192 + 36, 5);
  ASSERT_EQ(grid->Cursor(), crHSplit);
  grid->WMMouseDown(mbLeft, {ssLeft}, 228, 5);
  grid->WMMouseMove({ssLeft}, 250, 5);
  grid->WMMouseUp(mbLeft, {}, 250, 5);
  EXPECT_EQ(grid->ColWidths(2), 86);
}

TEST_F(XGridTest, AClickOnTheCurrentCellEditsIt) {
  TTestXGrid* grid = Load(kEditing);
  grid->Cells[{2, 2}] = "word";
  const TPoint p = Middle(grid, 2, 2);
  Headless::Click(grid, p.X, p.Y);
  EXPECT_EQ((TPoint{grid->Col(), grid->Row()}), (TPoint{2, 2}));
  EXPECT_FALSE(grid->EditorMode());
  Headless::Click(grid, p.X, p.Y);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->StringEditor()->Text(), "word");
  EXPECT_EQ(grid->StringEditor()->SelLength(), 4);
}

TEST_F(XGridTest, EachColumnEditsWithTheEditorOfItsButtonStyle) {
  TTestXGrid* grid = Load(std::string(kEditing) +
                          "    Columns = <\n      item\n        DropDownRows = 3\n        PickList.Strings = (\n"
                          "          'один'\n          'два'\n        )\n      end\n      item\n"
                          "        ButtonStyle = cbsxEllipsis\n      end\n      item\n      end>\n");
  grid->OnButtonClick = TxOnSelectEvent::Of<&TTestXGrid::Button>(grid);
  grid->PlainEditor = new TEdit(FForm);
  grid->PlainEditor->SetText("прежний");
  grid->OnSelectEditor = TxOnSelectEditorEvent::Of<&TTestXGrid::ChooseEditor>(grid);
  // An empty button style with a pick list: the pick-list editor with the
  // column's items and rows.
  Headless::TypeText(FForm, "д");
  ASSERT_EQ(grid->Editor(), grid->PickListEditor());
  EXPECT_EQ(grid->PickListEditor()->Items()->CommaText(), "один,два");
  EXPECT_EQ(grid->PickListEditor()->DropDownCount, 3);
  EXPECT_EQ(grid->PickListEditor()->Text(), "д");
  Headless::PressKey(FForm, VK_RETURN);
  EXPECT_EQ(grid->Cells[(std::pair<Integer, Integer>{1, 1})], "д");
  // The ellipsis: text and button side by side; the button clicks the cell.
  ASSERT_EQ(grid->Col(), 2);
  Headless::PressKey(FForm, VK_RETURN);
  ASSERT_EQ(grid->Editor(), grid->ButtonTextEditor());
  TxButtonCellEditor* button = grid->ButtonEditor();
  EXPECT_TRUE(button->Visible());
  EXPECT_EQ(button->Width(), 25);
  EXPECT_EQ(button->Parent(), grid->ButtonTextEditor());
  Headless::Click(button);
  EXPECT_EQ(grid->Events, (std::vector<std::string>{"button 2,1"}));
  // An editor the program chose that answers no grid message: typing
  // replaces its text and puts the caret after the character.
  grid->SetFocus();
  Headless::PressKey(FForm, VK_RIGHT);
  ASSERT_EQ(grid->Col(), 3);
  Headless::TypeText(FForm, "a");
  ASSERT_EQ(grid->Editor(), grid->PlainEditor);
  EXPECT_EQ(grid->EditorOptions(), 0);
  EXPECT_EQ(grid->PlainEditor->Text(), "a");
  EXPECT_EQ(grid->PlainEditor->SelStart(), 1);
}

TEST_F(XGridTest, CellHintsJoinTheControlsHintAsThePriorityAsks) {
  TTestXGrid* grid = Load("    Options = [xgoCellHints, xgoTruncCellHints]\n    Hint = 'Таблица'\n    ShowHint = True\n");
  grid->OnGetCellHint = TxGetCellHintEvent::Of<&TTestXGrid::CellHint>(grid);
  grid->Cells[{2, 2}] = std::string(40, 'w');
  struct TCase {
    TxCellHintPriority Priority;
    TPoint Cell;
    const char* Hint;
  };
  const TCase cases[] = {
      {chpxTruncOnly, {1, 1}, "ячейка 1,1"},
      {chpxTruncOnly, {2, 2}, "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
      {chpxAll, {1, 2}, "Таблица\rячейка 1,2"},
      {chpxAll, {2, 2}, "Таблица\rячейка 2,2\rwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
      {chpxAllNoDefault, {3, 1}, "ячейка 3,1"},
  };
  for (const TCase& c : cases) {
    grid->CellHintPriority = c.Priority;
    grid->WMMouseMove({}, 1, 1);
    const TPoint p = Middle(grid, c.Cell.X, c.Cell.Y);
    grid->WMMouseMove({}, p.X, p.Y);
    EXPECT_EQ(grid->Hint(), c.Hint) << c.Cell.X << "," << c.Cell.Y;
    EXPECT_EQ(HintControl(), grid);
  }
  // Leaving the grid gives the control its own hint back.
  grid->WMMouseLeave();
  EXPECT_EQ(grid->Hint(), "Таблица");
}

TEST_F(XGridTest, AssigningAGridCopiesItsLayoutAndPosition) {
  TTestXGrid* source = Load("    ColCount = 7\n    RowCount = 12\n    FixedCols = 2\n    DefaultColWidth = 50\n"
                            "    Options = [xgoRowSelect]\n    FixedColor = clAqua\n");
  source->SetColWidths(3, 77);
  source->SetRowHeights(5, 31);
  source->SetRow(9);
  const TOwned<TTestXGrid> dest(new TTestXGrid(nullptr));
  dest->Assign(source);
  EXPECT_EQ(dest->ColCount(), 7);
  EXPECT_EQ(dest->RowCount(), 12);
  EXPECT_EQ(dest->FixedCols(), 2);
  EXPECT_EQ(dest->DefaultColWidth(), 50);
  EXPECT_EQ(dest->ColWidths(3), 77);
  EXPECT_EQ(dest->ColWidths(4), 50);
  EXPECT_EQ(dest->RowHeights(5), 31);
  EXPECT_EQ(dest->Options(), TxGridOptions{xgoRowSelect});
  EXPECT_EQ(dest->FixedColor(), clAqua);
  EXPECT_EQ(dest->Row(), 9);
  EXPECT_EQ(dest->Selection(), source->Selection());
}

TEST_F(XGridTest, TheTextEditorHandsItsKeysAsFastEditingSays) {
  TTestXGrid* grid = Load(std::string(kEditing) +
                          "    ColWidths = (\n      64\n      64\n      20\n      64\n      64\n    )\n"
                          "    Columns = <\n      item\n      end\n      item\n        ReadOnly = True\n"
                          "        ButtonStyle = cbsxButton\n      end\n      item\n      end>\n");
  EXPECT_EQ(grid->ColWidths(2), 64);
  grid->Cells[{1, 1}] = "abc";
  Headless::PressKey(FForm, VK_RETURN);
  TxStringCellEditor* editor = grid->StringEditor();
  ASSERT_TRUE(editor->Visible());
  EXPECT_EQ(editor->SelLength(), 3);
  // All selected: Right goes to the next cell.
  Headless::PressKey(FForm, VK_RIGHT);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Cells[(std::pair<Integer, Integer>{1, 1})], "abc");
  // In the third column: the caret moves inside the text until it is at
  // the start, then Left leaves.
  grid->Cells[{3, 1}] = "abc";
  grid->SetCol(3);
  Headless::PressKey(FForm, VK_RETURN);
  Headless::PressKey(FForm, 113);  // F2: the caret to the end
  EXPECT_EQ(editor->SelStart(), 3);
  EXPECT_EQ(editor->SelLength(), 0);
  for (int i = 0; i < 3; ++i) Headless::PressKey(FForm, VK_LEFT);
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(editor->SelStart(), 0);
  Headless::PressKey(FForm, VK_LEFT);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_FALSE(grid->EditorMode());
  // A narrow cell keeps its width for the button; a wide one gives it the
  // right 25 pixels.
  grid->SetColWidths(2, 20);
  grid->SetCol(2);
  Headless::PressKey(FForm, VK_RETURN);
  ASSERT_EQ(grid->Editor(), grid->ButtonEditor());
  EXPECT_EQ(grid->ButtonEditor()->BoundsRect(), grid->CellRect(2, 1));
  grid->SetColWidths(2, 80);
  const TRect wide = grid->CellRect(2, 1);
  EXPECT_EQ(grid->ButtonEditor()->BoundsRect(), (TRect{wide.Right - 25, wide.Top, wide.Right, wide.Bottom}));
  // Without a grid the text editor swallows Delete and Backspace.
  const TOwned<TxStringCellEditor> lone(new TxStringCellEditor(nullptr));
  lone->SetText("xy");
  lone->SetSelStart(1);
  lone->WMKeyDown(VK_DELETE, {});
  lone->WMKeyDown(VK_BACK, {});
  EXPECT_EQ(lone->Text(), "xy");
  // A plain edit does delete (the same keys reach it the same way).
  const TOwned<TEdit> plain(new TEdit(nullptr));
  plain->SetText("xy");
  plain->SetSelStart(1);
  plain->WMKeyDown(VK_DELETE, {});
  EXPECT_EQ(plain->Text(), "x");
}

TEST_F(XGridTest, TheWheelMovesTheCurrentRow) {
  TTestXGrid* grid = Load("    RowCount = 20\n");
  grid->WMMouseWheel({}, -120, 50, 50);
  grid->WMMouseWheel({}, -120, 50, 50);
  EXPECT_EQ(grid->Row(), 3);
  grid->WMMouseWheel({ssCtrl}, -120, 50, 50);
  EXPECT_EQ(grid->Col(), 2);
}

// --- The layout file ------------------------------------------------------------------------------

TEST_F(XGridTest, WithoutSaveOptionsTheLayoutIsThreeKeys) {
  TTestXGrid* grid = Load("    ColCount = 7\n");
  grid->SetColWidths(3, 99);
  const TOwned<TXMLConfig> cfg(new TXMLConfig(nullptr));
  grid->SaveLayout(cfg.get());
  EXPECT_EQ(cfg->AsText(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CONFIG>\n  <grid version=\"3\">\n"
            "    <saveoptions create=\"False\" position=\"False\"/>\n  </grid>\n</CONFIG>\n");
  // Nor does it read anything.
  cfg->SetValue("grid/saveoptions/create", true);
  cfg->SetValue("grid/design/columncount", 2);
  grid->LoadLayout(cfg.get(), 3);
  EXPECT_EQ(grid->ColCount(), 7);
}

TEST_F(XGridTest, TheLayoutComesBackFromItsFile) {
  const TTempDir dir;
  TTestXGrid* grid = Load(
      "    ColCount = 6\n    RowCount = 30\n    DefaultRowHeight = 22\n"
      "    Options = [xgoFixedVertLine, xgoRangeSelect, xgoEditing, xgoSmoothScroll, xgoRowHightLight]\n",
      300, 200);
  grid->SaveOptions = {soxDesign, soxPosition};
  grid->SetColWidths(2, 120);
  grid->SetRowHeights(4, 40);
  grid->SetRow(25);
  grid->SetCol(3);
  const Integer top = grid->TopRow();
  {
    const TOwned<TXMLConfig> cfg(new TXMLConfig(nullptr));
    cfg->SetFilename(dir.File("layout.xml"));
    grid->SaveLayout(cfg.get());
    cfg->Flush();
  }
  TTestXGrid* other = Load("", 300, 200);
  other->SaveOptions = {soxDesign};
  const TOwned<TXMLConfig> cfg(new TXMLConfig(nullptr));
  cfg->SetFilename(dir.File("layout.xml"));
  other->LoadLayout(cfg.get(), 3);
  EXPECT_EQ(other->ColCount(), 6);
  EXPECT_EQ(other->RowCount(), 30);
  EXPECT_EQ(other->DefaultRowHeight(), 22);
  EXPECT_EQ(other->ColWidths(2), 120);
  EXPECT_EQ(other->RowHeights(4), 40);
  EXPECT_EQ(other->Options(), grid->Options());
  EXPECT_EQ((TPoint{other->Col(), other->Row()}), (TPoint{3, 25}));
  EXPECT_EQ(other->TopRow(), top);
  EXPECT_EQ(other->Selection(), (TRect{3, 25, 3, 25}));
  // A file of version 1 knows no smooth scrolling; rows it names past the
  // grid are passed over.
  cfg->SetValue("grid/design/rows/rowcount", 2);
  cfg->SetValue("grid/design/rows/row2/index", 300);
  cfg->SetValue("grid/design/rows/row2/height", 5);
  other->LoadLayout(cfg.get(), 1);
  EXPECT_FALSE(other->Options().Contains(xgoSmoothScroll));
  EXPECT_TRUE(other->Options().Contains(xgoRowHightLight));
  EXPECT_EQ(other->RowCount(), 30);
}

TEST_F(XGridTest, ColumnsComeBackFromTheLayout) {
  TTestXGrid* grid = Load(
      "    Columns = <\n      item\n        Title.Caption = 'Цена'\n        Color = clYellow\n      end\n"
      "      item\n        Width = 80\n        PickList.Strings = (\n          'да'\n          'нет'\n"
      "        )\n      end\n      item\n        ButtonStyle = cbsxCheckboxColumn\n      end>\n");
  grid->SaveOptions = {soxDesign};
  const TOwned<TXMLConfig> cfg(new TXMLConfig(nullptr));
  grid->SaveLayout(cfg.get());
  EXPECT_FALSE(cfg->HasValue("grid/design/columns/column0/width/value"));
  EXPECT_EQ(cfg->GetValue("grid/design/columns/column1/picklist/value", ""), "да,нет");
  cfg->DeleteValue("grid/design/columns/column2/title/caption/value");
  TTestXGrid* other = Load("");
  other->SaveOptions = {soxDesign};
  other->LoadLayout(cfg.get(), 3);
  ASSERT_EQ(other->Columns()->Count(), 3);
  EXPECT_EQ(other->ColCount(), 4);
  EXPECT_EQ(other->Columns()->Items(0)->Title()->Caption(), "Цена");
  EXPECT_EQ(other->Columns()->Items(0)->Color(), clYellow);
  EXPECT_EQ(other->ColWidths(2), 80);
  EXPECT_EQ(other->Columns()->Items(1)->PickList()->CommaText(), "да,нет");
  EXPECT_EQ(other->Columns()->Items(2)->ButtonStyle(), cbsxCheckboxColumn);
  EXPECT_EQ(other->Columns()->Items(2)->Title()->Caption(), "title 2");
}

TEST_F(XGridTest, ALayoutFileThatIsNoXmlIsRefused) {
  const TTempDir dir;
  const std::string file = dir.Write("bad.xml", "grid/design/rowcount = 3\n");
  TTestXGrid* grid = Load("");
  grid->SaveOptions = {soxDesign};
  const TOwned<TXMLConfig> cfg(new TXMLConfig(nullptr));
  EXPECT_NE(ErrorOf([&] { cfg->SetFilename(file); }), "");
  grid->LoadLayout(cfg.get(), 3);
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(ReadFileBytes(file), "grid/design/rowcount = 3\n");
  // A colour that is no colour ends the reading there.
  cfg->SetValue("grid/saveoptions/create", true);
  cfg->SetValue("grid/design/columns/columnsenabled", true);
  cfg->SetValue("grid/design/columns/columncount", 1);
  cfg->SetValue("grid/design/columns/column0/color/value", "clNoSuchColour");
  EXPECT_EQ(ErrorOf([&] { grid->LoadLayout(cfg.get(), 3); }).substr(0, 13), "EConvertError");
}

}  // namespace
