// The application object and its message loop, the command line, and the
// simple message dialogs.
//
// The loop is GLib's: TApplication runs the default GMainContext, where the
// user-interface layer attaches its windows, timers and queued calls, and
// where the calls other threads hand to the main thread (Synchronize,
// Queue) run.  Until
// that layer exists the application runs without windows, and the dialogs
// write their texts instead of showing them: a message box (title and text)
// goes to standard error, ShowMessage's text to standard output.  They stay
// the fallback when there is no display.
#pragma once

#include "platform/classes/classes.h"
#include "platform/graphics/graphics.h"
#include "platform/rtl/methods.h"

class TForm;

using TExceptionEvent = TMethodPtr<void(TObject* Sender, Exception* E)>;
using TDataEvent = TMethodPtr<void(PtrInt Data)>;

// Message box flags (buttons and icon) and the codes of the buttons.
inline constexpr Integer MB_OK = 0x00;
inline constexpr Integer MB_ICONERROR = 0x10;
inline constexpr Integer IDOK = 1;

class TApplication : public TComponent {
  VP_CLASS(TApplication, TComponent)
 public:
  // The first application object made becomes Application and, while it
  // lives, the handler behind HandleApplicationException
  // (platform/rtl/exceptions.h).
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // Prepares the object for the loop; Run does nothing before it.
  void Initialize();
  bool Initialized() const { return FInitialized; }

  // The title dialogs carry; the program file's name without its extension
  // while none is set.
  AnsiString Title() const;
  void SetTitle(const AnsiString& AValue) { FTitle = AValue; }
  TIcon* Icon() const { return FIcon; }
  // The program file, with its full path.
  AnsiString ExeName() const;
  // The first form made through the application; nil while the
  // user-interface layer makes none.
  TForm* MainForm() const { return nullptr; }

  // Ends the loop: Run returns (at once when it has not started yet).
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Runs the message loop until Terminate is called.
  void Run();
  // Runs the calls threads have posted and dispatches what is pending on
  // the loop (the sources ready at the highest priority), without waiting.
  void ProcessMessages();
  // Waits until the loop has something to dispatch, and dispatches it.
  void HandleMessage();
  // Calls AMethod(AData) from the loop, after the current event.
  void QueueAsyncCall(TDataEvent AMethod, PtrInt AData);

  // Called inside a catch block: hands the exception being handled to
  // OnException, or shows it with ShowException when there is no handler.
  // EAbort, the silent exception, is neither handed over nor shown.
  void HandleException(TObject* ASender);
  // The message in a message box with the title and the error icon.
  void ShowException(Exception* E);
  // A modal message box; returns the code of the button pressed.  Without a
  // display it writes the caption and the text to standard error and answers
  // IDOK.
  Integer MessageBox(const AnsiString& AText, const AnsiString& ACaption, Integer AFlags);

  // Exceptions that reach the loop or HandleException.
  TExceptionEvent OnException;

 private:
  AnsiString FTitle;
  TIcon* FIcon;
  bool FInitialized = false;
  bool FTerminated = false;
};

// The process's application object (nil until one is made, and again after
// it is freed).
extern TApplication* Application;

// The platform's simple message dialog.  Without a display it writes AText
// and a line end to standard output.
void ShowMessage(const AnsiString& AText);

// --- Command line ------------------------------------------------------------------

// The main program hands its arguments over first thing.
void SetCommandLine(int argc, char** argv);
// The number of arguments after the program file.
Integer ParamCount();
// Argument AIndex; 0 is the program file (its full path); empty beyond the
// last one.
AnsiString ParamStr(Integer AIndex);
