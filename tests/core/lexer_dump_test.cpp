// Token dumps of the fixture sources under lexer/, made by the real vprun
// binary and compared with the expected dump beside each source.  The first
// line of a source may name vprun's flags: "// flags: --pplus --russian".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

std::string Flags(const fs::path& ASource) {
  std::ifstream in(ASource, std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string prefix = "// flags:";
  return line.starts_with(prefix) ? line.substr(prefix.size()) : std::string();
}

// vprun with the blank-separated flags and, when given, the file.
TOutcome RunVprun(const std::string& AFlags, const std::string& AFile = "") {
  std::vector<std::string> args{std::string(BinDir()) + "/vprun"};
  for (const std::string& flag : Words(AFlags)) args.push_back(flag);
  if (!AFile.empty()) args.push_back(AFile);
  return RunProcess(args);
}

std::vector<std::string> LexerFixtures() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(TestDir()) / "core" / "lexer"))
    if (entry.path().extension() == ".pas") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TokenDump : public testing::TestWithParam<std::string> {};

TEST_P(TokenDump, MatchesExpected) {
  fs::path source = (fs::path(TestDir()) / "core" / "lexer") / (GetParam() + ".pas");
  fs::path expected = fs::path(source).replace_extension(".tokens");
  ASSERT_TRUE(fs::exists(expected)) << expected;
  const TOutcome outcome = RunVprun("--tokens" + Flags(source), source.string());
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(outcome.Out, ReadFileBytes(expected));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TokenDump, testing::ValuesIn(LexerFixtures()),
                         [](const testing::TestParamInfo<std::string>& AInfo) { return AInfo.param; });

TEST(Vprun, BadCommandLinesExitWithUsageCode) {
  for (const char* args : {"", "--tokens", "--tokens --nonsense x.pas", "--nonsense x.pas",
                           "--tokens /nonexistent/file.pas", "/nonexistent/file.pas 10"}) {
    EXPECT_EQ(RunVprun(args).ExitCode, 3) << args;
  }
}

// What follows the file is the script's own: a benchmark takes its size so.
TEST(Vprun, ArgumentsAfterTheFileAreTheScripts) {
  TTempDir folder;
  const std::string source = folder.File("size.pas");
  std::ofstream(source) << "program size;\nbegin\n  Print(IntToStr(ParamCount) + ' [' + ExtractFileName(ParamStr(1)) + '] [' +\n"
                           "    ParamStr(2) + '] [' + ParamStr(3) + ']');\nend.\n";
  const std::pair<const char*, const char*> cases[] = {
      {"", "1 [size.pas] [] []\n"},
      {" 10000", "2 [size.pas] [10000] []\n"},
      {" 5 --check", "3 [size.pas] [5] [--check]\n"},
  };
  for (const auto& [arguments, expected] : cases) {
    const TOutcome outcome = RunVprun(source + arguments);
    EXPECT_EQ(outcome.ExitCode, 0) << arguments << outcome.Err;
    EXPECT_EQ(outcome.Out, expected) << arguments;
  }
}

}  // namespace
