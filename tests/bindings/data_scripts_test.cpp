// Script fixtures of the dataset bindings: every scripts/data/NAME.pas runs
// through vprun in a temporary folder ("$DIR/" in the source is that
// folder, "$FIXTURES/" the platform-made data files of
// tests/oracle/dataset/files) and prints NAME.out.  The DBF script's index
// is read back by an outside program; two scripts share one table from two
// processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/bindings/support/vprun_script.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

const fs::path kRoot = fs::path(VARNEL_TEST_DIR) / "bindings" / "scripts" / "data";
const std::string kFixtures = (fs::path(VARNEL_TEST_DIR) / "oracle" / "dataset" / "files").string() + "/";

std::string Source(const std::string& AName) {
  std::string source = ReadFileBytes((kRoot / (AName + ".pas")).string());
  for (std::size_t at; (at = source.find("$FIXTURES/")) != std::string::npos;) source.replace(at, 10, kFixtures);
  return source;
}

TOutcome RunFixture(const TTempDir& ADir, const std::string& AName) { return RunScriptIn(ADir, Source(AName)); }

std::vector<std::string> Fixtures() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kRoot))
    if (entry.path().extension() == ".out") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class DataScript : public testing::TestWithParam<std::string> {};

TEST_P(DataScript, GivesExpectedOutput) {
  TTempDir dir;
  TOutcome outcome = RunFixture(dir, GetParam());
  EXPECT_EQ(outcome.Err, "");
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(outcome.Out, ReadFileBytes((kRoot / (GetParam() + ".out")).string()));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DataScript, testing::ValuesIn(Fixtures()));

// The names of the last line the DBF script prints ("by name again: ...")
// are the NAME tag of its ".mdx" as index_dump lists it.
TEST(DataScripts, IndexAgreesWithAnOutsideReader) {
  if (!HaveProgram("/usr/bin/index_dump")) GTEST_SKIP() << "index_dump (libdbd-xbase-perl) is not installed";
  if (!HaveProgram("iconv")) GTEST_SKIP() << "iconv missing";
  TTempDir dir;
  TOutcome outcome = RunFixture(dir, "dbf");
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  std::string last = outcome.Out.substr(0, outcome.Out.size() - 1);
  last = last.substr(last.rfind('\n') + 1);
  ASSERT_EQ(last.rfind("by name again:", 0), 0u) << last;
  const std::string listing =
      RunCommand("/usr/bin/index_dump " + ShellQuote(dir.File("people.mdx")) + " NAME | iconv -f CP1251 -t UTF-8");
  std::string names = "by name again:";
  std::size_t pos = 0;
  while (pos < listing.size()) {
    std::size_t end = listing.find('\n', pos);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(pos, end - pos);
    line = line.substr(0, line.find_last_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    names += " " + line;
    pos = end + 1;
  }
  EXPECT_EQ(names, last);
}

}  // namespace
