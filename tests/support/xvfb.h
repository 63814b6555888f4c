// An X server of a test's own: Xvfb on a display it picks (-displayfd),
// 1280x1024, with a window manager (openbox, when installed) framing its
// windows as every desktop does; ended with the object or, for a server a
// test keeps for the life of its process, when that process ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/process.h"

namespace test_support {

class TXvfb {
 public:
  TXvfb() {
    if (!HaveProgram("Xvfb")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t parent = getpid();
    const std::string fd = std::to_string(fds[1]);
    FPid = fork();
    if (FPid == 0) {
      // A server kept to the end (the toolkit holds its display open until
      // exit) goes with the test process, however that ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(0);
      ::close(fds[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) FDisplay = ":" + number;
    if (!FDisplay.empty()) StartWindowManager(parent);
  }
  ~TXvfb() {
    if (FManager > 0) {
      kill(FManager, SIGTERM);
      waitpid(FManager, nullptr, 0);
    }
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
  }
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;
  // ":N", or empty when the server did not start.
  const std::string& Display() const { return FDisplay; }
  // Whether a window manager runs on the display.
  bool Managed() const { return FManager > 0; }

 private:
  // Openbox on the display; back once it manages windows (it runs its
  // start-up command then, which leaves a file; at most ten seconds).
  void StartWindowManager(pid_t AParent) {
    if (!HaveProgram("openbox")) return;
    char folder[] = "/tmp/vp-wm-XXXXXX";
    if (!mkdtemp(folder)) return;
    const std::string flag = std::string(folder) + "/ready";
    const std::string startup = "touch " + flag;
    FManager = fork();
    if (FManager == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != AParent) _exit(0);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      setenv("DISPLAY", FDisplay.c_str(), 1);
      execlp("openbox", "openbox", "--sm-disable", "--startup", startup.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    bool ready = false;
    for (int i = 0; FManager > 0 && i < 1000 && !ready; ++i) {
      ready = access(flag.c_str(), F_OK) == 0;
      if (!ready) usleep(10000);
    }
    unlink(flag.c_str());
    rmdir(folder);
    if (!ready && FManager > 0) {
      kill(FManager, SIGTERM);
      waitpid(FManager, nullptr, 0);
      FManager = -1;
    }
  }

  pid_t FPid = -1;
  pid_t FManager = -1;
  std::string FDisplay;
};

}  // namespace test_support
