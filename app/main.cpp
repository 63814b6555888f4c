// varnel: the machine.
//
//   varnel PROJECT [D|T IPCNAME]
//
// PROJECT is a project file (plain, or packed as ".kv9") on disk or at an
// "http://", "https://" or "ftp://" address.  The units start up in their
// fixed order, the host object's making compiles and runs the project's main
// program, and the application's message loop runs until the script
// terminates the application (closing its main form does).  With a display
// the forms are GTK windows (the GTK backend is the module libvarnel-gtk.so
// beside the machine, opened only then); without one the program runs
// headless and its dialogs write their texts.
//
// Exit codes: 0 after an ordinary end (also when there is no project to run
// or its compilation failed), 217 when an exception left the start-up (it is
// shown first).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bindings/bindings.h"
#include "host/VelmoMachineMain.h"
#include "platform/app/application.h"
#include "platform/classes/threads.h"
#include "platform/rtl/dynlibs.h"
#include "platform/ui/headless.h"

namespace {

// The exit code of a start-up that an exception ended.
constexpr int ExitUnhandledException = 217;

// With a display: opens the GTK backend beside the machine and puts it in
// place; true when it is.  A module that cannot be opened is said on the
// error output, and the program runs headless.
bool OpenGtkWhenDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  std::string module = "libvarnel-gtk.so";
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    const std::string exe(self, static_cast<std::size_t>(n));
    module = exe.substr(0, exe.rfind('/') + 1) + module;
  }
  static constexpr vp_detail::TLazySymbol kSymbols[] = {{"VarnelUseGtkWhenDisplay"}};
  struct {
    bool (*VarnelUseGtkWhenDisplay)() = nullptr;
  } backend;
  vp_detail::TLazyLibrary library{{module}};
  vp_detail::TLazyFailure failure;
  if (!vp_detail::TryOpenLazyLibraries({&library, 1}, kSymbols, backend, failure)) {
    std::fprintf(stderr, "varnel: the GTK backend cannot be opened (%s); running without windows\n",
                 failure.Reason.c_str());
    return false;
  }
  const auto use = backend.VarnelUseGtkWhenDisplay;
  // The module stays open until the process ends.
  return use();
}

}  // namespace

int main(int argc, char** argv) {
  SetCommandLine(argc, argv);
  // Windows when a display can be opened; else the headless backend (its
  // fonts fixed before any text is measured) and the dialogs' texts.
  if (!OpenGtkWhenDisplay()) PinHeadlessFonts();
  // The units of the bindings list (bindings/bindings.cpp), then the host.
  const TStartedUnits units(bcAll, {"VelmoMachineMain", nullptr, &InitVelmoMachineMainUnit});
  auto* application = new TApplication(nullptr);
  application->Initialize();
  int exitCode = 0;
  TVelmoApp* host = nullptr;
  try {
    host = TVelmoApp::Create(application);
  } catch (...) {
    application->HandleException(application);
    exitCode = ExitUnhandledException;
  }
  if (host && !host->NoRun()) application->Run();
  // Threads the script left running end before what they use goes.
  EndRunningThreads();
  FreeObject(host);
  // The application frees what it still owns (the compiler among them).
  application->Free();
  return exitCode;
}
