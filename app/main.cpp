// varnel: the machine.
//
//   varnel PROJECT [D|T IPCNAME]
//
// PROJECT is a project file (plain, or packed as ".kv9") on disk or at an
// "http://", "https://" or "ftp://" address.  The units start up in their
// fixed order, the host object's making compiles and runs the project's main
// program, and the application's message loop runs until the script
// terminates the application (closing its main form does).  With a display
// the forms are GTK windows; without one the program runs headless and its
// dialogs write their texts.
//
// Exit codes: 0 after an ordinary end (also when there is no project to run
// or its compilation failed), 217 when an exception left the start-up (it is
// shown first).
#include "bindings/bindings.h"
#include "controls/MoFrame.h"
#include "controls/xFormsBar.h"
#include "host/VelmoMachineMain.h"
#include "platform/app/application.h"
#include "platform/classes/threads.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/headless.h"

namespace {

// The exit code of a start-up that an exception ended.
constexpr int ExitUnhandledException = 217;

struct TUnit {
  void (*Init)();
  void (*Done)();
};

// The units that have a start-up or an end, in start-up order: the import
// units (their list is bindings/bindings.cpp), the frame class of scripts,
// the forms bar's close picture, and last the host.
const TUnit kUnits[] = {
    {&InitBindingUnits, &DoneBindingUnits},
    {&InitMoFrameUnit, &DoneMoFrameUnit},
    {&InitFormsBarUnit, &DoneFormsBarUnit},
    {&InitVelmoMachineMainUnit, nullptr},
};

// Starts the units up and ends them in reverse order.
class TUnits {
 public:
  TUnits() {
    for (const TUnit& unit : kUnits) unit.Init();
  }
  ~TUnits() {
    for (auto unit = std::rbegin(kUnits); unit != std::rend(kUnits); ++unit)
      if (unit->Done) unit->Done();
  }
  TUnits(const TUnits&) = delete;
  TUnits& operator=(const TUnits&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
  SetCommandLine(argc, argv);
  // Windows when a display can be opened; else the headless backend (its
  // fonts fixed before any text is measured) and the dialogs' texts.
  if (!UseGtkWhenDisplay()) PinHeadlessFonts();
  TUnits units;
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
