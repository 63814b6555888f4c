#include "dbf_test_util.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbf/xdbf_oscalls.h"

TTempDir::TTempDir() {
  char tmpl[] = "/tmp/vpdbfXXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  FPath = tmpl;
}

TTempDir::~TTempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

std::string ReadFileBytes(const std::string& AFileName) {
  std::ifstream in(AFileName, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& AFileName, const std::string& ABytes) {
  std::ofstream out(AFileName, std::ios::binary | std::ios::trunc);
  out.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
}

bool RangeLockedElsewhere(const std::string& AFileName, Int64 AOffset, Int64 ALength) {
  int fd = ::open(AFileName.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fd = ::open(AFileName.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << AFileName;
  bool lockable = RangeLockable(fd, AOffset, ALength);
  ::close(fd);
  return !lockable;
}

std::string RunCommand(const std::string& ACommand, int* AStatus) {
  std::string out;
  FILE* p = popen(ACommand.c_str(), "r");
  if (!p) {
    if (AStatus) *AStatus = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  if (AStatus) *AStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string DbfTool() { return std::string(VARNEL_BIN_DIR) + "/dbftool"; }

std::string RunDbfTool(const std::vector<std::string>& AArgs) {
  std::vector<std::string> argv = {DbfTool()};
  argv.insert(argv.end(), AArgs.begin(), AArgs.end());
  int status = 0;
  std::string out = RunProgram(argv, &status);
  EXPECT_EQ(status, 0) << AArgs[0];
  return out;
}

std::string RunDbfToolIn(const std::string& ADir, const std::vector<std::string>& AArgs, int* AStatus) {
  std::string command = "cd " + ShellQuote(ADir) + " && /usr/bin/timeout 60 " + ShellQuote(DbfTool());
  for (const std::string& a : AArgs) command += " " + ShellQuote(a);
  return RunCommand(command + " 2>&1", AStatus);
}

std::string ShellQuote(const std::string& S) {
  std::string q = "'";
  for (char c : S) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool HaveProgram(const std::string& AName) {
  int status = 0;
  RunCommand("command -v " + ShellQuote(AName) + " >/dev/null 2>&1", &status);
  return status == 0;
}

bool HavePythonModule(const std::string& AModule) {
  if (!HaveProgram("/usr/bin/python3")) return false;
  int status = 0;
  RunCommand("/usr/bin/python3 -c " + ShellQuote("import " + AModule) + " >/dev/null 2>&1", &status);
  return status == 0;
}

Int64 TFailingStream::Write(const void* ABuffer, Int64 ACount) {
  if (++FWrites == FFailAt) return 0;
  return TMemoryStream::Write(ABuffer, ACount);
}

TChildProcess::TChildProcess(const std::vector<std::string>& AArgs) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> argv;
  for (const std::string& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  extern char** environ;
  if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) FPid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  FIn = in[1];
  FOut = out[0];
}

TChildProcess::~TChildProcess() { Finish(); }

std::string TChildProcess::ReadLine() {
  for (;;) {
    std::size_t nl = FPending.find('\n');
    if (nl != std::string::npos) {
      std::string line = FPending.substr(0, nl);
      FPending.erase(0, nl + 1);
      return line;
    }
    char buf[256];
    ssize_t n = ::read(FOut, buf, sizeof buf);
    if (n <= 0) {
      std::string rest = FPending;
      FPending.clear();
      return rest;
    }
    FPending.append(buf, static_cast<std::size_t>(n));
  }
}

std::string TChildProcess::ReadAll() {
  std::string out = FPending;
  FPending.clear();
  char buf[4096];
  ssize_t n;
  while ((n = ::read(FOut, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

std::string RunProgram(const std::vector<std::string>& AArgs, int* AStatus) {
  TChildProcess child(AArgs);
  std::string out = child.ReadAll();
  int status = child.Finish();
  if (AStatus) *AStatus = status;
  return out;
}

int TChildProcess::Finish() {
  if (FIn >= 0) ::close(FIn);
  FIn = -1;
  if (FPid > 0) waitpid(FPid, &FStatus, 0);
  FPid = -1;
  if (FOut >= 0) ::close(FOut);
  FOut = -1;
  return WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : -1;
}

void TChildProcess::Kill(int ASignal) {
  if (FPid > 0) ::kill(FPid, ASignal);
}

bool TChildProcess::Ended() {
  if (FPid <= 0) return true;
  if (waitpid(FPid, &FStatus, WNOHANG) != FPid) return false;
  FPid = -1;
  return true;
}
