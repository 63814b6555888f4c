#include "platform/rtl/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>


VP_IMPLEMENT_CLASS(EProcess)

namespace {

bool IsCommandBlank(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }
bool IsQuote(char C) { return C == '"' || C == '\''; }

std::mutex gReapMutex;
std::vector<pid_t> gAbandoned;
std::atomic<void (*)()> gReapRequest{nullptr};

// Both ends of a pipe, closed unless handed on.
struct TPipe {
  int Fd[2] = {-1, -1};
  ~TPipe() {
    for (int fd : Fd)
      if (fd >= 0) ::close(fd);
  }
  void Make() {
    if (::pipe2(Fd, O_CLOEXEC) != 0) RaiseNew<EProcess>(AnsiString("Failed to create pipe: ") + std::strerror(errno));
  }
  int Take(int AEnd) { return std::exchange(Fd[AEnd], -1); }
};

}  // namespace

std::vector<AnsiString> SplitCommandLine(std::string_view ACommandLine) {
  std::vector<AnsiString> words;
  std::size_t at = 0;
  const std::size_t n = ACommandLine.size();
  while (at < n) {
    while (at < n && IsCommandBlank(ACommandLine[at])) ++at;
    const std::size_t start = at;
    char open = 0;
    // A word ends at a blank outside quotes.
    while (at < n && (open || !IsCommandBlank(ACommandLine[at]))) {
      const char c = ACommandLine[at];
      if (IsQuote(c)) {
        if (!open)
          open = c;
        else if (c == open)
          open = 0;
      }
      ++at;
    }
    std::string_view word = ACommandLine.substr(start, at - start);
    if (!word.empty() && IsQuote(word.front()) && word.back() == word.front())
      word = word.size() >= 2 ? word.substr(1, word.size() - 2) : std::string_view();
    if (!word.empty()) words.emplace_back(word);
  }
  return words;
}

AnsiString FindExecutable(std::string_view AName) {
  if (AName.empty()) return AnsiString();
  auto executable = [](const AnsiString& APath) {
    struct stat st{};
    return ::stat(APath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(APath.c_str(), X_OK) == 0;
  };
  if (AName.find('/') != std::string_view::npos) return executable(AnsiString(AName)) ? AnsiString(AName) : "";
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    AnsiString candidate = (dir.empty() ? AnsiString(".") : AnsiString(dir)) + "/" + AnsiString(AName);
    if (executable(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return AnsiString();
}

TSpawnedChild SpawnChild(const TSpawnOptions& AOptions) {
  ReapAbandonedChildren();
  const AnsiString program = FindExecutable(AOptions.Executable);
  if (program.empty()) RaiseNew<EProcess>("Executable not found: \"" + AOptions.Executable + "\"");
  TPipe input, output, error;
  if (AOptions.PipeInput) input.Make();
  if (AOptions.PipeOutput) output.Make();
  if (AOptions.PipeError && !AOptions.ErrorToOutput) error.Make();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  struct TRelease {
    posix_spawn_file_actions_t* A;
    posix_spawnattr_t* B;
    ~TRelease() {
      posix_spawn_file_actions_destroy(A);
      posix_spawnattr_destroy(B);
    }
  } release{&actions, &attributes};
  if (AOptions.PipeInput) posix_spawn_file_actions_adddup2(&actions, input.Fd[0], STDIN_FILENO);
  if (AOptions.PipeOutput) posix_spawn_file_actions_adddup2(&actions, output.Fd[1], STDOUT_FILENO);
  if (AOptions.ErrorToOutput && AOptions.PipeOutput)
    posix_spawn_file_actions_adddup2(&actions, output.Fd[1], STDERR_FILENO);
  else if (AOptions.ErrorToOutput)
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  else if (AOptions.PipeError)
    posix_spawn_file_actions_adddup2(&actions, error.Fd[1], STDERR_FILENO);
  if (!AOptions.CurrentDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, AOptions.CurrentDirectory.c_str());
  // The child starts with default signal handling and no blocked signals.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  if (AOptions.NewSession) {
    flags |= POSIX_SPAWN_SETSID;
  } else if (AOptions.NewProcessGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);

  std::vector<char*> argv{const_cast<char*>(AOptions.Executable.c_str())};
  for (const AnsiString& a : AOptions.Arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  char** environment = environ;
  if (!AOptions.Environment.empty()) {
    for (const AnsiString& e : AOptions.Environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    environment = envp.data();
  }
  TSpawnedChild child;
  const int failed = posix_spawn(&child.Pid, program.c_str(), &actions, &attributes, argv.data(), environment);
  if (failed != 0)
    RaiseNew<EProcess>("Failed to execute \"" + AOptions.Executable + "\": " + std::strerror(failed));
  if (AOptions.PipeInput) child.Input = input.Take(1);
  if (AOptions.PipeOutput) child.Output = output.Take(0);
  if (AOptions.PipeError && !AOptions.ErrorToOutput) child.Error = error.Take(0);
  return child;
}

Integer ChildStatus(int AWaitStatus) {
  if (WIFEXITED(AWaitStatus)) return WEXITSTATUS(AWaitStatus);
  if (WIFSIGNALED(AWaitStatus)) return -WTERMSIG(AWaitStatus);
  return AWaitStatus;
}

Integer WaitForChild(pid_t APid) {
  int status = 0;
  while (::waitpid(APid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return ChildStatus(status);
}

bool TryWaitChild(pid_t APid, Integer& AStatus) {
  int status = 0;
  const pid_t r = ::waitpid(APid, &status, WNOHANG);
  if (r == APid) {
    AStatus = ChildStatus(status);
    return true;
  }
  // Gone already (collected elsewhere): count it as ended.
  if (r < 0 && errno == ECHILD) {
    AStatus = -1;
    return true;
  }
  return false;
}

Integer DrainUntilExit(TSpawnedChild& AChild, AnsiString* AOutput, AnsiString* AError) {
  int* fds[2] = {&AChild.Output, &AChild.Error};
  AnsiString* sinks[2] = {AOutput, AError};
  char buffer[65536];
  Integer status = 0;
  bool ended = false;
  for (;;) {
    pollfd polled[2];
    int count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i)
      if (*fds[i] >= 0) {
        polled[count] = {*fds[i], POLLIN, 0};
        which[count++] = i;
      }
    if (count == 0) break;
    // After the child's end, only what is already there is read (a
    // grandchild may hold the pipes open).
    const int ready = ::poll(polled, static_cast<nfds_t>(count), ended ? 0 : 100);
    if (ready < 0 && errno != EINTR) break;
    bool any = false;
    for (int k = 0; k < count && ready > 0; ++k) {
      if (!polled[k].revents) continue;
      const int i = which[k];
      const ssize_t n = ::read(*fds[i], buffer, sizeof buffer);
      if (n > 0) {
        any = true;
        if (sinks[i]) sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(*fds[i]);
        *fds[i] = -1;
      }
    }
    if (!ended) ended = TryWaitChild(AChild.Pid, status);
    if (ended && !any) break;
  }
  for (int* fd : fds)
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  if (!ended) status = WaitForChild(AChild.Pid);
  return status;
}

void AbandonChild(pid_t APid) {
  if (APid <= 0) return;
  {
    std::lock_guard lock(gReapMutex);
    gAbandoned.push_back(APid);
  }
  if (auto request = gReapRequest.load()) request();
}

bool ReapAbandonedChildren() {
  std::lock_guard lock(gReapMutex);
  std::erase_if(gAbandoned, [](pid_t APid) {
    Integer status;
    return TryWaitChild(APid, status);
  });
  return !gAbandoned.empty();
}

void SetReapRequest(void (*ARequest)()) { gReapRequest = ARequest; }
