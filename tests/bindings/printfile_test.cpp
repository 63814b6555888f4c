// The platform printer's print file (varnel-print-* in TMPDIR) goes with the
// document: a program that ends after BeginDoc without EndDoc, by its end or
// by an exception, leaves none behind.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/bindings/support/vprun_script.h"

namespace {

namespace fs = std::filesystem;
using test_support::TTempDir;

TEST(PrintFile, NoPrintFileOutlivesTheProgram) {
  struct TCase {
    const char* Name;
    const char* Ending;
    int ExitCode;
  };
  const TCase cases[] = {
      {"ended", "Pr.EndDoc;", 0},
      {"aborted", "Pr.Abort;", 0},
      {"left printing", "", 0},
      {"an exception", "RaiseException('gone');", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir, temp;
    const test_support::TOutcome outcome = test_support::RunScriptIn(
        dir,
        std::string("program p;\nvar Pr: TPrinter;\nbegin\n  Pr := Prn.Printer;\n  Pr.FileName := '$DIR/out.pdf';\n"
                    "  Pr.BeginDoc;\n  if Pr.Printing then Print('printing');\n  ") +
            c.Ending + "\nend.\n",
        {}, {{"TMPDIR", temp.Path()}});
    EXPECT_EQ(outcome.ExitCode, c.ExitCode) << outcome.Err;
    EXPECT_EQ(outcome.Out.substr(0, 9), "printing\n");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp.Path())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
  }
}

}  // namespace
