// Other programs run by tests: a whole run with its standard output, standard
// error and exit code (RunProcess), a child process talked to through pipes
// (TChildProcess), and shell commands.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace test_support {

struct TOutcome {
  std::string Out, Err;
  // -1 when the program did not end by itself.
  int ExitCode = -1;
};

// Runs the program AArgs[0] (a path; no shell) with AEnv added to the
// environment and standard input from /dev/null, in the folder ACurrentDir
// (empty: this process's), and waits for it.
inline TOutcome RunProcess(const std::vector<std::string>& AArgs,
                           const std::map<std::string, std::string>& AEnv = {},
                           const std::string& ACurrentDir = {}) {
  TTempDir outputs;
  const std::string out = outputs.File("stdout"), err = outputs.File("stderr");
  // Everything the child needs is made before the fork: tests run programs
  // from several threads at once, and a child of a threaded process may
  // call nothing that allocates (another thread may hold the allocator's
  // lock) before it runs the program.
  std::vector<char*> argv;
  for (const std::string& arg : AArgs) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> added;
  for (const auto& [name, value] : AEnv) added.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    if (!AEnv.count(std::string(name))) envp.push_back(*e);
  }
  for (std::string& entry : added) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int inFd = open("/dev/null", O_RDONLY);
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(inFd, STDIN_FILENO);
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    if (!ACurrentDir.empty() && chdir(ACurrentDir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) ADD_FAILURE() << "cannot run " << AArgs[0];
  TOutcome outcome;
  outcome.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.Out = ReadFileBytes(out);
  outcome.Err = ReadFileBytes(err);
  return outcome;
}

// The blank-separated words of a text (command-line flags written in a
// fixture).
inline std::vector<std::string> Words(const std::string& AText) {
  std::istringstream in(AText);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A child process with pipes to its standard input and output (standard
// error is the test's).
class TChildProcess {
 public:
  explicit TChildProcess(const std::vector<std::string>& AArgs) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (const std::string& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    FIn = in[1];
    FOut = out[0];
  }
  // A child nobody waited for (a test that failed before its end) is given
  // a minute to end after its input closes, then killed, so that a failing
  // test fails instead of waiting for ever.
  ~TChildProcess() {
    if (FIn >= 0) ::close(FIn);
    FIn = -1;
    for (int i = 0; i < 6000 && !Ended(); ++i) usleep(10000);
    Kill(SIGKILL);
    Finish();
  }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // The next line of its output (without the newline); empty at the end.
  std::string ReadLine() {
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
  // Everything it writes until it ends.
  std::string ReadAll() {
    std::string out = FPending;
    FPending.clear();
    char buf[4096];
    ssize_t n;
    while ((n = ::read(FOut, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  // Closes its input and waits; its exit status (-1 after a signal).
  int Finish() {
    if (FIn >= 0) ::close(FIn);
    FIn = -1;
    if (FPid > 0) waitpid(FPid, &FStatus, 0);
    FPid = -1;
    if (FOut >= 0) ::close(FOut);
    FOut = -1;
    return WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : -1;
  }
  // Sends the signal to the child.
  void Kill(int ASignal) {
    if (FPid > 0) ::kill(FPid, ASignal);
  }
  // Its process id (-1 once it has been waited for).
  int Pid() const { return FPid; }
  // Whether it has ended (without waiting).
  bool Ended() {
    if (FPid <= 0) return true;
    if (waitpid(FPid, &FStatus, WNOHANG) != FPid) return false;
    FPid = -1;
    return true;
  }

 private:
  int FPid = -1;
  int FStatus = -1;
  int FIn = -1;
  int FOut = -1;
  std::string FPending;
};

// Runs a program with these arguments (no shell); its standard output, and
// its exit status in AStatus.
inline std::string RunProgram(const std::vector<std::string>& AArgs, int* AStatus = nullptr) {
  TChildProcess child(AArgs);
  std::string out = child.ReadAll();
  int status = child.Finish();
  if (AStatus) *AStatus = status;
  return out;
}

// Runs a shell command; its standard output, and the exit status in AStatus.
inline std::string RunCommand(const std::string& ACommand, int* AStatus = nullptr) {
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

inline std::string ShellQuote(const std::string& S) {
  std::string q = "'";
  for (char c : S) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline bool HaveProgram(const std::string& AName) {
  int status = 0;
  RunCommand("command -v " + ShellQuote(AName) + " >/dev/null 2>&1", &status);
  return status == 0;
}

inline bool HavePythonModule(const std::string& AModule) {
  if (!HaveProgram("/usr/bin/python3")) return false;
  int status = 0;
  RunCommand("/usr/bin/python3 -c " + ShellQuote("import " + AModule) + " >/dev/null 2>&1", &status);
  return status == 0;
}

}  // namespace test_support
