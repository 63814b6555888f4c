// Script fixtures: every scripts/<area>/NAME.pas is compiled (and run) by the
// real vprun binary, and its standard output and exit code are compared with
// NAME.out (and its standard error with NAME.err when that file exists).
//
// A comment in the first line of a fixture says how to run it:
//   // vprun: --listen --check exit=1 | --pplus --listen --check exit=1
// Each "|"-separated variant is one run that must give the same output:
// "--..." are vprun's flags, "exit=N" the expected exit code (0 when not
// given), "repeat=N" runs it N times (eight at a time) and every run must
// give the output (for faults that show in some runs only), NAME=VALUE with
// an upper-case NAME an environment variable.
// The elapsed seconds of the compile summary are masked as "(… сек)".
// Each fixture runs in a fresh folder of its own, where "fixtures" leads to
// the fixture's folder (for the files it reads).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <sstream>

#include "tests/support/paths.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

const fs::path kRoot = fs::path(TestDir()) / "core" / "scripts";

struct TRun {
  std::vector<std::string> Flags;
  std::map<std::string, std::string> Environment;
  int ExitCode = 0;
  int Repeat = 1;
};

std::vector<TRun> Runs(const fs::path& ASource) {
  std::ifstream in(ASource, std::ios::binary);
  std::string line;
  std::getline(in, line);
  const std::string marker = "// vprun:";
  std::vector<TRun> runs;
  std::size_t at = line.find(marker);
  std::string flagText = at == std::string::npos ? std::string() : line.substr(at + marker.size());
  std::stringstream variants(flagText);
  std::string variant;
  while (std::getline(variants, variant, '|')) {
    TRun run;
    std::stringstream words(variant);
    std::string word;
    while (words >> word) {
      if (word.starts_with("exit="))
        run.ExitCode = std::stoi(word.substr(5));
      else if (word.starts_with("repeat="))
        run.Repeat = std::stoi(word.substr(7));
      else if (word.starts_with("--"))
        run.Flags.push_back(word);
      else if (std::size_t equals = word.find('='); equals != std::string::npos)
        run.Environment[word.substr(0, equals)] = word.substr(equals + 1);
    }
    runs.push_back(run);
  }
  if (runs.empty()) runs.push_back({});
  return runs;
}

std::string MaskTiming(const std::string& AText) {
  static const std::regex timing("  \\([0-9.,E+-]+ сек\\)");
  return std::regex_replace(AText, timing, "  (… сек)");
}

TOutcome RunVprun(const TRun& ARun, const fs::path& ASource, const std::string& ACurrentDir = {}) {
  std::vector<std::string> args{std::string(BinDir()) + "/vprun"};
  args.insert(args.end(), ARun.Flags.begin(), ARun.Flags.end());
  args.push_back(ASource.string());
  return RunProcess(args, ARun.Environment, ACurrentDir);
}

// "vprun --flags (NAME=VALUE ...)" for the trace of a run.
std::string Described(const TRun& ARun) {
  std::string text = "vprun";
  for (const std::string& flag : ARun.Flags) text += " " + flag;
  text += " (";
  for (const auto& [name, value] : ARun.Environment) text += name + "=" + value + " ";
  return text + ")";
}

std::vector<std::string> ScriptFixtures() {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(kRoot)) {
    if (entry.path().extension() != ".pas") continue;
    // Units are the sources that have no expected output of their own.
    if (!fs::exists(fs::path(entry.path()).replace_extension(".out"))) continue;
    names.push_back(fs::relative(entry.path(), kRoot).replace_extension().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Script : public testing::TestWithParam<std::string> {};

TEST_P(Script, GivesExpectedOutput) {
  fs::path source = kRoot / (GetParam() + ".pas");
  std::string expected = ReadFileBytes(fs::path(source).replace_extension(".out"));
  fs::path errPath = fs::path(source).replace_extension(".err");
  TTempDir folder;
  fs::create_directory_symlink(source.parent_path(), folder.File("fixtures"));
  const std::string expectedErr = fs::exists(errPath) ? ReadFileBytes(errPath) : "";
  for (const TRun& run : Runs(source)) {
    SCOPED_TRACE(Described(run));
    for (int first = 0; first < run.Repeat; first += 8) {
      std::vector<std::future<TOutcome>> batch;
      for (int i = first; i < std::min(run.Repeat, first + 8); ++i)
        batch.push_back(std::async(std::launch::async, [&] { return RunVprun(run, source, folder.Path()); }));
      for (auto& pending : batch) {
        TOutcome outcome = pending.get();
        EXPECT_EQ(outcome.ExitCode, run.ExitCode);
        EXPECT_EQ(MaskTiming(outcome.Out), expected);
        EXPECT_EQ(outcome.Err, expectedErr);
      }
    }
  }
}

std::string TestName(const testing::TestParamInfo<std::string>& AInfo) {
  std::string name = AInfo.param;
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Script, testing::ValuesIn(ScriptFixtures()), TestName);

// The Variant types of the built-in constants are those the platform gives
// the same constants (the oracle program declares them as the platform does).
TEST(ScriptConstants, HaveThePlatformVariantTypes) {
  TOutcome outcome = RunVprun({}, kRoot / "values" / "vartypes.pas");
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(outcome.Out, ReadFileBytes(fs::path(TestDir()) / "oracle" / "core" / "vartypes.out"));
}

}  // namespace
