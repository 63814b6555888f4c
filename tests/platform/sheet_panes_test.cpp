// Frozen panes follow the rows and columns inserted and deleted inside
// them, as Gnumeric and Excel move their split: one inserted above the
// split moves it down, a frozen one deleted moves it up (one stays frozen),
// and those at or past the split leave it alone.  XLSX, ODS and XLS keep
// the moved split: we read it back, and Gnumeric reads it from each file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sheet/fpsheet.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

// Each case starts from two frozen columns and three frozen rows (the
// scrolling part begins at C4); Unfrozen is the first cell that scrolls.
const struct TPaneCase {
  const char* Name;
  std::function<void(TsWorksheet&)> Move;
  Integer Cols, Rows;
  const char* Unfrozen;
} kPaneCases[] = {
    {"none", [](TsWorksheet&) {}, 2, 3, "C4"},
    {"row above", [](TsWorksheet& S) { S.InsertRow(1); }, 2, 4, "C5"},
    {"row at split", [](TsWorksheet& S) { S.InsertRow(3); }, 2, 3, "C4"},
    {"frozen row out", [](TsWorksheet& S) { S.DeleteRow(0); }, 2, 2, "C3"},
    {"rows out", [](TsWorksheet& S) { for (int i = 0; i < 3; ++i) S.DeleteRow(0); }, 2, 1, "C2"},
    {"row below out", [](TsWorksheet& S) { S.DeleteRow(3); }, 2, 3, "C4"},
    {"col left", [](TsWorksheet& S) { S.InsertCol(0); }, 3, 3, "D4"},
    {"frozen col out", [](TsWorksheet& S) { S.DeleteCol(1); }, 1, 3, "B4"},
    {"col past", [](TsWorksheet& S) { S.DeleteCol(5); }, 2, 3, "C4"},
};

TEST(SheetPanes, FollowInsertsAndDeletesIntoEachFile) {
  TTempDir dir;
  TsWorkbook book;
  Integer n = 0;
  for (const TPaneCase& c : kPaneCases) {
    TsWorksheet* sheet = book.AddWorksheet("s" + std::to_string(n++));
    for (LongWord r = 0; r < 6; ++r)
      for (LongWord col = 0; col < 6; ++col) sheet->WriteNumber(r, col, r * 10 + col);
    sheet->IncludeOption(soHasFrozenPanes);
    sheet->LeftPaneWidth = 2;
    sheet->TopPaneHeight = 3;
    c.Move(*sheet);
    EXPECT_EQ(sheet->LeftPaneWidth, c.Cols) << c.Name;
    EXPECT_EQ(sheet->TopPaneHeight, c.Rows) << c.Name;
  }
  for (const char* ext : {"xlsx", "ods", "xls"}) {
    const std::string file = dir.File(std::string("panes.") + ext);
    book.WriteToFile(file, true);
    TsWorkbook back;
    back.ReadFromFile(file);
    for (std::size_t i = 0; i < std::size(kPaneCases); ++i) {
      const TsWorksheet* sheet = back.GetWorksheetByIndex(static_cast<Integer>(i));
      ASSERT_NE(sheet, nullptr);
      EXPECT_TRUE(sheet->Options().Contains(soHasFrozenPanes)) << ext << " " << kPaneCases[i].Name;
      EXPECT_EQ(sheet->LeftPaneWidth, kPaneCases[i].Cols) << ext << " " << kPaneCases[i].Name;
      EXPECT_EQ(sheet->TopPaneHeight, kPaneCases[i].Rows) << ext << " " << kPaneCases[i].Name;
    }
  }
  if (!HaveProgram("ssconvert")) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
  // Gnumeric's own file names each worksheet's first scrolling cell.
  const std::string script = dir.Write("freeze.py", R"PY(import sys, gzip, re
text = gzip.open(sys.argv[1]).read().decode()
for m in re.finditer(r'<gnm:FreezePanes [^>]*UnfrozenTopLeft="([A-Z]+[0-9]+)"', text):
    print(m.group(1))
)PY");
  std::vector<std::string> want;
  for (const TPaneCase& c : kPaneCases) want.emplace_back(c.Unfrozen);
  for (const char* ext : {"xlsx", "ods", "xls"}) {
    const std::string gnumeric = dir.File(std::string("panes-") + ext + ".gnumeric");
    int status = 0;
    std::string out = RunCommand("HOME=" + ShellQuote(dir.Path()) + " ssconvert " +
                                     ShellQuote(dir.File(std::string("panes.") + ext)) + " " + ShellQuote(gnumeric) +
                                     " 2>&1",
                                 &status);
    ASSERT_EQ(status, 0) << out;
    out = RunProgram({"/usr/bin/python3", script, gnumeric}, &status);
    ASSERT_EQ(status, 0) << out;
    std::string expected;
    for (const std::string& w : want) expected += w + "\n";
    EXPECT_EQ(out, expected) << ext;
  }
}

}  // namespace
