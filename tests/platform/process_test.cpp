// Child processes: command lines split as tests/oracle/process/commandline
// shows, TProcess with and without pipes, and the reaper.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/classes/process.h"
#include "tests/platform/oracle_lines.h"

using namespace oracle_lines;

namespace {

TOwned<TProcess> Process(const char* AExecutable, std::initializer_list<const char*> AParameters,
                         TProcessOptions AOptions) {
  auto p = MakeOwned<TProcess>(nullptr);
  p->Executable = AExecutable;
  for (const char* a : AParameters) p->Parameters()->Add(a);
  p->Options = AOptions;
  return p;
}

std::string ReadAll(TStream* AStream) {
  std::string text;
  char buffer[4096];
  for (Int64 n; (n = AStream->Read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

TEST(ProcessOracle, CommandLinesAndStatuses) {
  std::vector<std::string> got;
  for (const char* text : {"a b  c", "\"a b\" c", "'a b' c", "a\"b c\"d e", "a\\ b", "\"a \"\"b\"\" c\"",
                           "  lead trail  ", "a \"\" b", "x'y z'w", "\"unterminated", "tab\tsep", "\"",
                           "it's \"a b\""}) {
    std::string line = std::string(text) + " => ";
    for (const AnsiString& word : SplitCommandLine(text)) line += "[" + word + "]";
    got.push_back(line);
  }
  for (const char* script : {"exit 3", "kill -9 $$"}) {
    auto p = Process("/bin/sh", {"-c", script}, {poWaitOnExit});
    p->Execute();
    got.push_back("status " + std::to_string(p->ExitStatus()));
  }
  auto p = Process("echo", {"hi"}, {poWaitOnExit, poUsePipes});
  p->Execute();
  got.push_back(std::string("running ") + (p->Running() ? "TRUE" : "FALSE") + " available " +
                std::to_string(p->Output()->NumBytesAvailable()) + " status " + std::to_string(p->ExitStatus()));
  auto missing = Process("no-such-program-x", {}, {});
  try {
    missing->Execute();
  } catch (const RaisedException& e) {
    got.push_back(std::string(e.Object()->ClassName()) + ": " + e.Object()->Message());
  }
  EXPECT_EQ(got, ReadLines("process/commandline.out"));
}

TEST(Process, ArgumentsArriveUnchanged) {
  auto p = Process("/bin/printf", {"%s\\n", "a;b", "$(x)", "it's \"q\"", "*"}, {poWaitOnExit, poUsePipes});
  p->Execute();
  EXPECT_EQ(ReadAll(p->Output()), "a;b\n$(x)\nit's \"q\"\n*\n");
  EXPECT_EQ(p->ExitStatus(), 0);
}

// A child writing more than a pipe holds ends while Execute waits.
TEST(Process, ABigOutputCannotBlockTheWait) {
  auto p = Process("/bin/sh", {"-c", "head -c 1048576 /dev/zero; echo err >&2"}, {poWaitOnExit, poUsePipes});
  p->Execute();
  EXPECT_FALSE(p->Running());
  EXPECT_EQ(ReadAll(p->Output()).size(), 1048576u);
  EXPECT_EQ(ReadAll(p->Stderr()), "err\n");
}

TEST(Process, InputOutputAndStderrToOutput) {
  auto p = Process("/bin/cat", {}, {poUsePipes});
  p->Execute();
  EXPECT_TRUE(p->Running());
  p->Input()->WriteBuffer("line\n", 5);
  p->CloseInput();
  EXPECT_EQ(ReadAll(p->Output()), "line\n");
  EXPECT_TRUE(p->WaitOnExit());
  EXPECT_EQ(p->ExitStatus(), 0);
  EXPECT_THROW(p->Output()->Seek(0, soBeginning), RaisedException);

  auto both = Process("/bin/sh", {"-c", "echo out; echo err >&2"}, {poUsePipes, poStderrToOutPut, poWaitOnExit});
  both->Execute();
  EXPECT_EQ(ReadAll(both->Output()), "out\nerr\n");
  EXPECT_EQ(both->Stderr(), nullptr);
}

TEST(Process, EnvironmentAndFolder) {
  auto p = Process("/bin/sh", {"-c", "echo \"$ONLY:$HOME:$(pwd)\""}, {poWaitOnExit, poUsePipes});
  p->Environment()->Add("ONLY=1");
  p->CurrentDirectory = "/tmp";
  p->Execute();
  EXPECT_EQ(ReadAll(p->Output()), "1::/tmp\n");
}

TEST(Process, TerminateEndsTheChild) {
  auto p = Process("/bin/sleep", {"30"}, {});
  p->Execute();
  EXPECT_TRUE(p->Running());
  EXPECT_TRUE(p->Terminate(0));
  EXPECT_FALSE(p->Running());
  EXPECT_EQ(p->ExitStatus(), -15);
}

// A child nobody waits for is collected by the reaper, not left a zombie.
TEST(Process, AbandonedChildrenAreReaped) {
  pid_t pid;
  {
    auto p = Process("/bin/sleep", {"0.1"}, {});
    p->Execute();
    pid = p->ProcessID();
  }
  const std::string proc = "/proc/" + std::to_string(pid);
  for (int i = 0; i < 100 && ReapAbandonedChildren(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(ReapAbandonedChildren());
  struct stat st;
  EXPECT_NE(stat(proc.c_str(), &st), 0);
}

}  // namespace
