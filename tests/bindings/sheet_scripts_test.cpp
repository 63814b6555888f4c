// Script fixtures of the spreadsheet bindings: every scripts/sheet/NAME.pas
// runs through vprun in a temporary folder ("$DIR/" in the source is that
// folder) and prints NAME.out; the XLSX file the workbook script writes is
// read again by openpyxl.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/bindings/support/vprun_script.h"
#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

const fs::path kSheetRoot = fs::path(TestDir()) / "bindings" / "scripts" / "sheet";

std::vector<std::string> SheetFixtures() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kSheetRoot))
    if (entry.path().extension() == ".out") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

TOutcome RunSheetFixture(const TTempDir& ADir, const std::string& AName) {
  return RunScriptIn(ADir, ReadFileBytes((kSheetRoot / (AName + ".pas")).string()));
}

class SheetScript : public testing::TestWithParam<std::string> {};

TEST_P(SheetScript, GivesExpectedOutput) {
  TTempDir dir;
  TOutcome outcome = RunSheetFixture(dir, GetParam());
  EXPECT_EQ(outcome.Err, "");
  ExpectFixtureOutput(outcome, (kSheetRoot / (GetParam() + ".out")).string());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SheetScript, testing::ValuesIn(SheetFixtures()));

TEST(SheetScripts, OpenpyxlReadsTheScriptsWorkbook) {
  if (!HavePythonModule("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
  TTempDir dir;
  TOutcome outcome = RunSheetFixture(dir, "workbook");
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  const std::string script = dir.Write("check.py", R"(import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(wb.sheetnames)
print([c.value for c in ws[1]][:2], ws['A1'].font.b, ws['A1'].font.name, ws['B1'].fill.fgColor.rgb)
print(ws['B2'].value, ws['B3'].value, ws['B3'].number_format, ws['B4'].value, ws['A5'].value)
print(ws['A2'].comment.text, ws['A7'].hyperlink.target, [str(r) for r in ws.merged_cells.ranges])
print(ws.column_dimensions['A'].width, ws.page_margins.left * 25.4, ws.page_setup.fitToWidth)
)");
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, dir.File("book.xlsx")}, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, Lines({"['Отчёт', 'Второй']",
                        "['Наименование', 'Сумма'] True DejaVu Sans FFFFFF00",
                        "12.5 1234.5 #,##0.00 =SUM(B2:B3) 2024-03-08 00:00:00",
                        "Сорт: антоновка https://example.org/яблоки ['C1:D2']",
                        "20.0 15.5 1"}));
}

}  // namespace
