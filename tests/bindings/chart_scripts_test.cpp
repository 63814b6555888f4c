// Script fixtures of the chart bindings: every scripts/chart/NAME.pas runs
// through vprun in a temporary folder and prints NAME.out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/bindings/support/vprun_script.h"
#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

const fs::path kChartRoot = fs::path(TestDir()) / "bindings" / "scripts" / "chart";

// A fixture is found by its .out file, so a .pas without one is not run. The names are sorted
// because directory_iterator gives no fixed order, and the test numbers would otherwise differ
// between machines.
std::vector<std::string> ChartFixtures() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kChartRoot))
    if (entry.path().extension() == ".out") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ChartScript : public testing::TestWithParam<std::string> {};

TEST_P(ChartScript, GivesExpectedOutput) {
  TTempDir dir;
  TOutcome outcome = RunScriptIn(dir, ReadFileBytes((kChartRoot / (GetParam() + ".pas")).string()));
  EXPECT_EQ(outcome.Err, "");
  ExpectFixtureOutput(outcome, (kChartRoot / (GetParam() + ".out")).string());
}

// ChartFixtures runs while gtest registers the tests, so a missing folder throws there, before a
// test has started.
INSTANTIATE_TEST_SUITE_P(Fixtures, ChartScript, testing::ValuesIn(ChartFixtures()));

}  // namespace
