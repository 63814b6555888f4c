#include "dbf_test_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "dbf/xdbf_oscalls.h"
#include "tests/support/paths.h"
#include "tools/dbftool/commands.h"

bool RangeLockedElsewhere(const std::string& AFileName, Int64 AOffset, Int64 ALength) {
  int fd = ::open(AFileName.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fd = ::open(AFileName.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << AFileName;
  bool lockable = RangeLockable(fd, AOffset, ALength);
  ::close(fd);
  return !lockable;
}

std::string DbfTool() { return std::string(BinDir()) + "/dbftool"; }

const std::string kDbfScripts = std::string(TestDir()) + "/dbf/scripts/";

std::string DbfToolOutput(const std::vector<std::string>& AArgs, int* AStatus) {
  std::vector<std::string> argv = {DbfTool()};
  argv.insert(argv.end(), AArgs.begin(), AArgs.end());
  return RunProgram(argv, AStatus);
}

std::string RunDbfTool(const std::vector<std::string>& AArgs) {
  int status = 0;
  std::string out = DbfToolOutput(AArgs, &status);
  EXPECT_EQ(status, 0) << AArgs[0];
  return out;
}

std::string RunDbfToolIn(const std::string& ADir, const std::vector<std::string>& AArgs, int* AStatus,
                         bool ALeakCheck) {
  std::string command = "cd " + ShellQuote(ADir) + " && ";
  // The leak check at the end of a sanitized run scans the program's
  // sanitizer tables: half of a short run.
  if (!ALeakCheck) command += "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ";
  command += "/usr/bin/timeout 60 " + ShellQuote(DbfTool());
  for (const std::string& a : AArgs) command += " " + ShellQuote(a);
  return RunCommand(command + " 2>&1", AStatus);
}

std::string RunDbfToolHere(const std::string& ADir, const std::vector<std::string>& AArgs, int* AStatus) {
  std::ostringstream out;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(ADir);
  const int status = RunDbfToolCommand(AArgs, out, out);
  std::filesystem::current_path(previous);
  if (AStatus) *AStatus = status;
  return out.str();
}

Int64 TFailingStream::Write(const void* ABuffer, Int64 ACount) {
  if (++FWrites == FFailAt) return 0;
  return TMemoryStream::Write(ABuffer, ACount);
}
