// The CSV export: the texts of a row go left to right whatever their small
// differences of top, read back by Python's csv module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/report/report.h"
#include "tests/report/report_views.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

TEST(ReportCsvExport, RowsGoLeftToRight) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
  // The tops of three cells of a row, left to right.
  const std::vector<std::vector<Integer>> tops{{84, 82, 80}, {80, 82, 84}, {82, 80, 84}, {80, 80, 80}, {86, 80, 83}};
  for (const auto& t : tops) {
    SCOPED_TRACE(std::to_string(t[0]) + "/" + std::to_string(t[1]) + "/" + std::to_string(t[2]));
    auto report = MakeOwned<TfrReport>(nullptr);
    TfrPage* page = AddPage(report.get());
    AddBand(page, btReportTitle, 60, 100);
    // Made right to left, as a designer may have placed them.
    AddMemo(page, 430, t[2], 200, 20, "прав1; \"в кавычках\"");
    AddMemo(page, 220, t[1], 200, 20, "сред1");
    AddMemo(page, 10, t[0], 200, 20, "лев1");
    AddMemo(page, 220, 120, 200, 20, "сред2");
    AddMemo(page, 10, 121, 200, 20, "лев2");
    ASSERT_TRUE(report->PrepareReport());
    TTempDir dir;
    const std::string csv = dir.File("/rows.csv");
    report->ExportTo(csv);
    const std::string read = RunCommand(
        "python3 -c 'import csv, sys\n"
        "for row in csv.reader(open(sys.argv[1], encoding=\"utf-8\", newline=\"\"), delimiter=\";\"):\n"
        "    print(\"|\".join(row))' " +
        ShellQuote(csv));
    EXPECT_EQ(read, "лев1|сред1|прав1; \"в кавычках\"\nлев2|сред2\n");
  }
}

}  // namespace
