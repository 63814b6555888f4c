// The platform's grids on the extended grid's engine, read from stored form
// texts: the string grid's options, cells, editing, moves and deletions,
// CSV files against the platform's CSV documents (tests/oracle/csv) and
// Python's csv module, the errors of bad indexes and sizes, and the value
// list editor.
#include <gtest/gtest.h>

#include <fstream>

#include "controls/grids.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/classes/streams.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

class StringGridTest : public testing::Test {
 protected:
  void SetUp() override {
    PinHeadlessFonts();
    FApplication.reset(new TApplication(nullptr));
    FApplication->Initialize();
    RegisterClasses({TStringGrid::StaticClass(), TDrawGrid::StaticClass(), TValueListEditor::StaticClass(),
                     TGridColumn::StaticClass()});
  }
  void TearDown() override { FApplication.reset(); }
  template <class T = TStringGrid>
  T* LoadGrid(const std::string& AClass, const std::string& ABody) {
    const std::string text = "object Form1: TForm\n  Width = 500\n  Height = 300\n  object Grid: " + AClass +
                             "\n    Width = 500\n    Height = 300\n" + ABody + "  end\nend\n";
    FForm = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), FApplication.get()));
    auto reader = MakeOwned<TReader>(text);
    reader->ReadRootComponent(FForm);
    FForm->Show();
    auto* grid = static_cast<T*>(FForm->FindComponent("Grid"));
    grid->SetFocus();
    return grid;
  }
  static std::string Failure(const std::function<void()>& AAction) {
    try {
      AAction();
    } catch (const RaisedException& e) {
      return AnsiString(e.Object()->ClassName()) + ": " + e.Object()->Message();
    }
    return "";
  }
  // Every cell, rows joined by "|" and lines by "\n".
  static std::string Dump(TCustomStringGrid* AGrid) {
    std::string out;
    for (Integer r = 0; r < AGrid->RowCount(); ++r) {
      for (Integer c = 0; c < AGrid->ColCount(); ++c) out += (c ? "|" : "") + AGrid->Cells(c, r);
      out += "\n";
    }
    return out;
  }

  TOwned<TApplication> FApplication;
  TForm* FForm = nullptr;
};

TEST_F(StringGridTest, AStoredStringGridLoadsWithThePlatformsNames) {
  TStringGrid* grid = LoadGrid("TStringGrid",
                               "    ColCount = 3\n    RowCount = 4\n    FixedCols = 0\n"
                               "    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing, "
                               "goAutoAddRows, goAutoAddRowsSkipContentCheck, goRowHighlight]\n"
                               "    TitleStyle = tsNative\n    MouseWheelOption = mwGrid\n"
                               "    Cells = (\n      3\n      0\n      0\n      'Имя'\n      1\n      0\n"
                               "      'Цена'\n      1\n      2\n      'x'\n    )\n");
  EXPECT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(grid->FixedCols(), 0);
  EXPECT_EQ(grid->GridOptions(), (TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing,
                                               goAutoAddRows, goAutoAddRowsSkipContentCheck, goRowHighlight}));
  EXPECT_TRUE(grid->Options().Contains(xgoRowHightLight));
  EXPECT_EQ(grid->TitleStyle(), tsxNative);
  EXPECT_EQ(grid->MouseWheelOption, mwxGrid);
  EXPECT_EQ(Dump(grid), "Имя|Цена|\n||\n|x|\n||\n");
  // Typing stores the text; without a content check Down appends a row.
  struct TDone {
    int Count = 0;
    void Done(TObject*) { ++Count; }
  } done;
  grid->OnEditingDone = TNotifyEvent::Of<&TDone::Done>(&done);
  grid->SetRow(3);
  Headless::TypeText(FForm, "ё");
  EXPECT_EQ(done.Count, 0);
  Headless::PressKey(FForm, VK_RETURN);
  EXPECT_EQ(grid->Cells(0, 3), "ё");
  EXPECT_EQ(done.Count, 1);
  // Row 4 is appended with nothing in it, and row 5 after it.
  Headless::PressKey(FForm, VK_DOWN);
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(grid->Row(), 4);
}

TEST_F(StringGridTest, BadIndexesAndSizesRaiseAndChangeNothing) {
  TStringGrid* grid = LoadGrid("TStringGrid", "    ColCount = 4\n    RowCount = 3\n");
  grid->SetCells(1, 1, "keep");
  struct TCase {
    std::function<void()> Action;
    const char* Error;
  };
  const TCase cases[] = {
      {[&] { grid->SetCells(4, 0, "x"); }, "EGridException: Grid index out of range."},
      {[&] { grid->Cells(0, -1); }, "EGridException: Grid index out of range."},
      {[&] { grid->SetObjects(0, 3, grid); }, "EGridException: Grid index out of range."},
      {[&] { TOwned<TStrings>(grid->Rows(9)); }, "EGridException: Grid index out of range."},
      {[&] { grid->DeleteRow(3); }, "xEGridException: Grid index out of range."},
      {[&] { grid->SetRowCount(5'000'000); }, "xEGridException: Too many cells: 4 x 5000000"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Failure(c.Action), c.Error);
  EXPECT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->ColCount(), 4);
  EXPECT_EQ(grid->Cells(1, 1), "keep");
}

TEST_F(StringGridTest, CellsFollowMovesAndDeletions) {
  TStringGrid* grid = LoadGrid("TStringGrid", "    ColCount = 3\n    RowCount = 3\n    FixedCols = 0\n    FixedRows = 0\n");
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 3; ++c) grid->SetCells(c, r, std::to_string(r) + std::to_string(c));
  grid->MoveColRow(true, 0, 2);
  EXPECT_EQ(Dump(grid), "01|02|00\n11|12|10\n21|22|20\n");
  grid->MoveColRow(false, 2, 0);
  EXPECT_EQ(Dump(grid), "21|22|20\n01|02|00\n11|12|10\n");
  grid->DeleteRow(1);
  grid->DeleteCol(0);
  EXPECT_EQ(Dump(grid), "22|20\n12|10\n");
  TOwned<TStrings> row(grid->Rows(1));
  EXPECT_EQ(row->CommaText(), "12,10");
  grid->Clean();
  EXPECT_EQ(Dump(grid), "|\n|\n");
}

// The blocks of the oracle: the cells written, the text the platform wrote.
struct TCsvBlock {
  char Delimiter = ',';
  std::string Text;
  std::vector<std::vector<std::string>> Rows;
};

std::vector<TCsvBlock> OracleBlocks() {
  std::ifstream in(std::string(TestDir()) + "/oracle/csv/csvcells.out");
  std::vector<TCsvBlock> blocks;
  std::string line;
  auto unescape = [](std::string s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == 'r')) {
        out += s[i + 1] == 'n' ? '\n' : '\r';
        ++i;
      } else {
        out += s[i];
      }
    }
    return out;
  };
  while (std::getline(in, line)) {
    if (line.rfind("== write ", 0) == 0) {
      blocks.emplace_back();
      blocks.back().Delimiter = static_cast<char>(std::stoi(line.substr(9)));
      std::getline(in, line);
      blocks.back().Text = unescape(line);
    } else if (!blocks.empty() && !line.empty() && line[0] != '=') {
      const std::size_t comma = line.find(','), eq = line.find('=');
      const std::size_t r = std::stoul(line.substr(0, comma)), c = std::stoul(line.substr(comma + 1, eq - comma - 1));
      auto& rows = blocks.back().Rows;
      if (rows.size() <= r) rows.resize(r + 1);
      if (rows[r].size() <= c) rows[r].resize(c + 1);
      rows[r][c] = unescape(line.substr(eq + 1));
    }
  }
  return blocks;
}

TEST_F(StringGridTest, CsvIsWrittenAndReadAsThePlatformDoes) {
  const std::vector<TCsvBlock> blocks = OracleBlocks();
  ASSERT_EQ(blocks.size(), 3u);
  const TTempDir dir;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const TCsvBlock& block = blocks[b];
    const bool header = b == 0;
    TStringGrid* grid = LoadGrid("TStringGrid", std::string("    FixedCols = 0\n    FixedRows = ") +
                                                    (header ? "1" : "0") + "\n    ColCount = " +
                                                    std::to_string(block.Rows[0].size()) + "\n    RowCount = " +
                                                    std::to_string(block.Rows.size()) + "\n");
    for (std::size_t r = 0; r < block.Rows.size(); ++r)
      for (std::size_t c = 0; c < block.Rows[r].size(); ++c)
        grid->SetCells(static_cast<Integer>(c), static_cast<Integer>(r), block.Rows[r][c]);
    const std::string file = dir.File("grid" + std::to_string(b) + ".csv");
    grid->SaveToCSVFile(file, block.Delimiter, header);
    EXPECT_EQ(ReadFileBytes(file), block.Text) << b;
    // Read back into an empty grid: the same cells.
    TStringGrid* other = LoadGrid("TStringGrid", std::string("    FixedCols = 0\n    FixedRows = ") +
                                                     (header ? "1" : "0") + "\n");
    other->LoadFromCSVFile(file, block.Delimiter, header);
    EXPECT_EQ(Dump(other), Dump(grid)) << b;
    // Python's csv module reads the same rows.
    if (HavePythonModule("csv")) {
      const std::string script = "import csv,sys\nfor row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), "
                                 "delimiter=sys.argv[2]):\n    print('|'.join(row).replace('\\n', '~'))\n";
      const std::string got = RunProgram({"/usr/bin/python3", "-c", script, file, std::string(1, block.Delimiter)});
      std::string expected;
      for (const auto& row : block.Rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) line += (c ? "|" : "") + row[c];
        for (char& ch : line)
          if (ch == '\n') ch = '~';
        expected += line + "\n";
      }
      EXPECT_EQ(got, expected) << b;
    }
  }
}

TEST_F(StringGridTest, CsvWithColumnsWritesTheirTitles) {
  TStringGrid* grid = LoadGrid("TStringGrid",
                               "    RowCount = 3\n    Columns = <\n      item\n        Title.Caption = 'Город'\n"
                               "      end\n      item\n        Title.Caption = 'Код; номер'\n        Visible = False\n"
                               "      end>\n");
  grid->SetCells(1, 1, "Москва");
  grid->SetCells(2, 1, "495");
  grid->SetCells(0, 2, "fixed");
  TStringStream stream("");
  grid->SaveToCSVStream(&stream, ';', true);
  EXPECT_EQ(stream.DataString(), ";Город;\"Код; номер\"\n;Москва;495\nfixed;;\n");
  TStringStream visible("");
  grid->SaveToCSVStream(&visible, ';', false, true);
  EXPECT_EQ(visible.DataString(), ";Москва\nfixed;\n");
  // Read back: the titles of the header line go to the columns.
  TStringStream back(";Страна;Столица\n;Франция;Париж\n\n;Италия;Рим\n");
  grid->LoadFromCSVStream(&back, ';', true);
  EXPECT_EQ(grid->Columns()->Items(0)->Title()->Caption(), "Страна");
  EXPECT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->Cells(2, 2), "Рим");
}

TEST_F(StringGridTest, TheValueListEditorShowsItsStrings) {
  TValueListEditor* editor = LoadGrid<TValueListEditor>(
      "TValueListEditor", "    Strings.Strings = (\n      'город=Тверь'\n      'код=4822'\n    )\n");
  EXPECT_EQ(editor->RowCount(), 3);
  EXPECT_EQ(editor->ColCount(), 2);
  EXPECT_EQ(editor->Cells(0, 0), "Key");
  EXPECT_EQ(editor->Keys(1), "город");
  EXPECT_EQ(editor->Values("код"), "4822");
  Integer row = 0;
  ASSERT_TRUE(editor->FindRow("код", row));
  EXPECT_EQ(row, 2);
  // Editing a value cell changes the line.
  editor->SetCol(1);
  editor->SetRow(2);
  Headless::PressKey(FForm, VK_BACK);
  Headless::TypeText(FForm, "99");
  Headless::PressKey(FForm, VK_UP);
  EXPECT_EQ(editor->Strings()->Strings(1), "код=99");
  EXPECT_TRUE(editor->Modified);
  EXPECT_EQ(editor->InsertRow("новый", "1", true), 3);
  EXPECT_EQ(editor->RowCount(), 4);
  editor->SetValues("город", "Псков");
  EXPECT_EQ(editor->Cells(1, 1), "Псков");
  EXPECT_FALSE(editor->IsEmptyRow(3));
  editor->Clear();
  EXPECT_EQ(editor->RowCount(), 2);
  EXPECT_TRUE(editor->IsEmptyRow(1));
}

TEST_F(StringGridTest, CheckBoxColumnsShowTheirImages) {
  TStringGrid* grid = LoadGrid("TStringGrid",
                               "    Columns = <\n      item\n        ButtonStyle = cbsCheckboxColumn\n"
                               "        ValueChecked = 'да'\n      end>\n"
                               "    Cells = (\n      2\n      1\n      1\n      'да'\n      1\n      2\n      '0'\n    )\n");
  EXPECT_EQ(grid->GridColumns()->Items(0)->GridButtonStyle(), cbsCheckboxColumn);
  auto boxAt = [&](Integer aRow) {
    const TRect r = grid->CellRect(1, aRow);
    return TPoint{(r.Left + r.Right - 13) / 2, (r.Top + r.Bottom - 13) / 2};
  };
  // The check mark's pixel at (9, 3) of the image, and the box's corners.
  const TPoint checked = boxAt(1), unchecked = boxAt(2), grayed = boxAt(3);
  EXPECT_EQ(Headless::Pixel(FForm, checked.X + 9, checked.Y + 3), 0x000000);
  EXPECT_EQ(Headless::Pixel(FForm, checked.X, checked.Y), 0x808080);
  EXPECT_EQ(Headless::Pixel(FForm, unchecked.X + 9, unchecked.Y + 3), 0xFFFFFF);
  EXPECT_EQ(Headless::Pixel(FForm, grayed.X + 9, grayed.Y + 3), 0x808080);
}

TEST_F(StringGridTest, SelectCellRefusesAMove) {
  struct TRefuser {
    void Select(TObject*, Integer aCol, Integer aRow, bool& CanSelect) { CanSelect = aRow != 2; }
  } refuser;
  TDrawGrid* grid = LoadGrid<TDrawGrid>("TDrawGrid", "");
  grid->OnSelectCell = TOnSelectCellEvent::Of<&TRefuser::Select>(&refuser);
  Headless::PressKey(FForm, VK_DOWN);
  EXPECT_EQ(grid->Row(), 3);
}

// With goRangeSelect, Shift with the moving keys extends the selection
// from the cell where it began (its pivot), whatever keys follow, in the
// string grid and the draw grid alike; a key without Shift ends it, and a
// drag of the mouse keeps its pivot too.
TEST_F(StringGridTest, ARangeSelectedByKeysKeepsItsPivot) {
  struct TCase {
    const char* Keys;  // R(ight), L(eft), U(p), D(own), H(ome), E(nd), P(age up), N(ext page); lower case without Shift
    TRect Selection;
  };
  const TCase cases[] = {
      {"RDD", {1, 1, 2, 3}},
      {"DDU", {1, 1, 1, 2}},
      {"RRDL", {1, 1, 2, 2}},
      {"ED", {1, 1, 5, 2}},
      {"RRDDHU", {1, 1, 1, 2}},
      {"NR", {1, 1, 2, 9}},
      {"NP", {1, 1, 1, 1}},
      {"RDrD", {3, 2, 3, 3}},
  };
  for (const char* kind : {"TStringGrid", "TDrawGrid"}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(kind) + " " + c.Keys);
      auto* grid = LoadGrid<TCustomGrid>(kind, "    ColCount = 6\n    RowCount = 10\n    DefaultRowHeight = 20\n"
                                               "    Options = [goRangeSelect, goFixedVertLine, goVertLine]\n");
      grid->SetCol(1);
      grid->SetRow(1);
      for (const char* k = c.Keys; *k; ++k) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(*k)));
        const Word key = upper == 'R' ? VK_RIGHT : upper == 'L' ? VK_LEFT : upper == 'U' ? VK_UP : upper == 'D' ? VK_DOWN
                         : upper == 'H' ? VK_HOME : upper == 'E' ? VK_END : upper == 'P' ? VK_PRIOR : VK_NEXT;
        Headless::PressKey(FForm, key, upper == *k ? TShiftState{ssShift} : TShiftState{});
      }
      EXPECT_EQ(grid->Selection(), c.Selection);
      FForm->Free();
    }
    // A drag from cell (1, 1) over (2, 2) to (3, 3).
    SCOPED_TRACE(std::string(kind) + " dragged");
    auto* grid = LoadGrid<TCustomGrid>(kind, "    ColCount = 6\n    RowCount = 10\n    Options = [goRangeSelect]\n");
    const auto middle = [&](Integer ACol, Integer ARow) {
      const TRect r = grid->CellRect(ACol, ARow);
      return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    TPoint at = middle(1, 1);
    grid->WMMouseMove({}, at.X, at.Y);
    grid->WMMouseDown(mbLeft, {ssLeft}, at.X, at.Y);
    for (const TPoint cell : {TPoint{2, 2}, TPoint{3, 3}}) {
      at = middle(cell.X, cell.Y);
      grid->WMMouseMove({ssLeft}, at.X, at.Y);
    }
    grid->WMMouseUp(mbLeft, {}, at.X, at.Y);
    EXPECT_EQ(grid->Selection(), (TRect{1, 1, 3, 3}));
    FForm->Free();
  }
}

// goFixedRowNumbering numbers the rows below the fixed ones in the fixed
// first column, from 1, in the draw grid and the string grid: their cells
// look as if they held the numbers; a cell's own text shows instead.
TEST_F(StringGridTest, FixedRowNumberingShowsTheRowsNumbers) {
  // The pixels of the grid's first column.
  const auto column = [&](const char* AKind, const char* AFixedRows, bool ANumbered,
                          const std::vector<std::pair<Integer, const char*>>& ATexts) {
    auto* grid = LoadGrid<TCustomDrawGrid>(
        AKind, std::string("    ColCount = 3\n    RowCount = 5\n    FixedRows = ") + AFixedRows +
                   "\n    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine" +
                   (ANumbered ? ", goFixedRowNumbering" : "") + "]\n");
    for (const auto& [row, text] : ATexts) static_cast<TStringGrid*>(grid)->SetCells(0, row, text);
    std::vector<TColor> pixels;
    const TPoint origin = grid->ClientToScreen({0, 0}), form = FForm->ClientToScreen({0, 0});
    for (Integer r = 0; r < grid->RowCount(); ++r) {
      const TRect cell = grid->CellRect(0, r);
      for (Integer y = cell.Top; y < cell.Bottom; ++y)
        for (Integer x = cell.Left; x < cell.Right; ++x)
          pixels.push_back(Headless::Pixel(FForm, origin.X - form.X + x, origin.Y - form.Y + y));
    }
    FForm->Free();
    return pixels;
  };
  const auto numbers = column("TStringGrid", "1", false, {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}});
  EXPECT_EQ(column("TStringGrid", "1", true, {}), numbers);
  EXPECT_EQ(column("TDrawGrid", "1", true, {}), numbers);
  EXPECT_NE(column("TStringGrid", "1", false, {}), numbers);
  EXPECT_EQ(column("TStringGrid", "1", true, {{2, "x"}}),
            column("TStringGrid", "1", false, {{1, "1"}, {2, "x"}, {3, "3"}, {4, "4"}}));
  EXPECT_EQ(column("TStringGrid", "2", true, {}), column("TStringGrid", "2", false, {{2, "1"}, {3, "2"}, {4, "3"}}));
}

}  // namespace
