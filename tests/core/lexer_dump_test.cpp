// Token dumps of the fixture sources under lexer/, made by the real vprun
// binary and compared with the expected dump beside each source.  The first
// line of a source may name vprun's flags: "// flags: --pplus --russian".
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Flags(const fs::path& ASource) {
  std::ifstream in(ASource, std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string prefix = "// flags:";
  return line.starts_with(prefix) ? line.substr(prefix.size()) : std::string();
}

std::string RunVprun(const std::string& AArguments, int& AExitCode) {
  std::string command = std::string("'") + VARNEL_BIN_DIR + "/vprun' " + AArguments;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  int status = pclose(pipe);
  AExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::vector<std::string> Fixtures() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(VARNEL_TEST_DIR "/core/lexer"))
    if (entry.path().extension() == ".pas") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TokenDump : public testing::TestWithParam<std::string> {};

TEST_P(TokenDump, MatchesExpected) {
  fs::path source = fs::path(VARNEL_TEST_DIR "/core/lexer") / (GetParam() + ".pas");
  fs::path expected = fs::path(source).replace_extension(".tokens");
  ASSERT_TRUE(fs::exists(expected)) << expected;
  int exitCode;
  std::string out = RunVprun("--tokens" + Flags(source) + " '" + source.string() + "'", exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(out, ReadAll(expected));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TokenDump, testing::ValuesIn(Fixtures()),
                         [](const testing::TestParamInfo<std::string>& AInfo) { return AInfo.param; });

TEST(Vprun, BadCommandLinesExitWithUsageCode) {
  for (const char* args : {"", "--tokens", "--tokens --nonsense x.pas", "--tokens a.pas b.pas",
                           "--tokens /nonexistent/file.pas"}) {
    int exitCode;
    RunVprun(std::string(args) + " 2>/dev/null", exitCode);
    EXPECT_EQ(exitCode, 3) << args;
  }
}

}  // namespace
