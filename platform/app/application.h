// The application object and its message loop, the command line, and the
// simple message dialogs.
//
// The loop is GLib's: TApplication runs the default GMainContext, where the
// user-interface layer attaches its windows, timers and queued calls, and
// where the calls other threads hand to the main thread (Synchronize,
// Queue) run.  The dialogs go through one seam (TDialogProvider): the
// user-interface layer puts its windows there; without a display the text
// fallback below serves.
#pragma once

#include <vector>

#include "platform/classes/classes.h"
#include "platform/graphics/graphics.h"
#include "platform/rtl/methods.h"

using TExceptionEvent = TMethodPtr<void(TObject* Sender, Exception* E)>;
using TAsyncDataEvent = TMethodPtr<void(PtrInt Data)>;

class TControl;

// What a hint about to show is: the control, where the window goes and how
// wide it may be (screen coordinates), its colour, the control's rectangle
// and the pointer in the control's client coordinates, the time it stays
// (0: until the pointer moves on), and its text.
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos{};
  Integer HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect{};
  TPoint CursorPos{};
  Integer ReshowTimeout = 0;
  Integer HideTimeout = 0;
  AnsiString HintStr;
};
// The application's last word on a hint: it may change the text or the
// window's place and colour, or keep it from showing.
using TShowHintEvent = TMethodPtr<void(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo)>;

// Message box flags (buttons in the low four bits, then the icon) and the
// codes of the buttons.
inline constexpr Integer MB_OK = 0x00;
inline constexpr Integer MB_OKCANCEL = 0x01;
inline constexpr Integer MB_ABORTRETRYIGNORE = 0x02;
inline constexpr Integer MB_YESNOCANCEL = 0x03;
inline constexpr Integer MB_YESNO = 0x04;
inline constexpr Integer MB_RETRYCANCEL = 0x05;
inline constexpr Integer MB_ICONERROR = 0x10;
inline constexpr Integer MB_ICONQUESTION = 0x20;
inline constexpr Integer MB_ICONWARNING = 0x30;
inline constexpr Integer MB_ICONINFORMATION = 0x40;
inline constexpr Integer IDOK = 1;
inline constexpr Integer IDCANCEL = 2;
inline constexpr Integer IDABORT = 3;
inline constexpr Integer IDRETRY = 4;
inline constexpr Integer IDIGNORE = 5;
inline constexpr Integer IDYES = 6;
inline constexpr Integer IDNO = 7;

// --- The dialog seam ----------------------------------------------------------------
// The simple dialogs go through one provider: the user-interface layer puts
// its windows here, vprun a scripted provider; without one the fallback
// serves.  ShowMessage's fallback writes the text and a line end to standard
// output.  A message box and an input box write their caption and text to
// standard error; on a terminal (standard input and standard error both are
// one) they then write the choices and read a line from standard input
// (end of input cancels), elsewhere they answer what changes nothing: a
// message box Cancel when it offers it, else No, else its first button; an
// input box its default.  A box with only an OK button is answered OK
// without waiting.
class TDialogProvider {
 public:
  virtual ~TDialogProvider() = default;
  virtual void ShowMessage(const AnsiString& AText) = 0;
  // The code of the button chosen.
  virtual Integer MessageBox(const AnsiString& AText, const AnsiString& ACaption, Integer AFlags) = 0;
  // True and the text entered in AValue (which holds the default first);
  // false when cancelled.
  virtual bool InputQuery(const AnsiString& ACaption, const AnsiString& APrompt, AnsiString& AValue) = 0;
  // Runs one of the user-interface layer's common dialogs (file, font,
  // colour, find...); True when the user confirmed it.  Without windows
  // none can be shown: False.
  virtual bool ExecuteDialog(TComponent* ADialog) { return false; }
};

// Puts AProvider in place (nil: the fallback); the caller keeps it alive
// while it is in place.
void SetDialogProvider(TDialogProvider* AProvider);
// The provider in place.
TDialogProvider& DialogProvider();
// The buttons a message box's flags offer, first to last, and the answer
// that changes nothing (Cancel when offered, else No, else the first).
std::vector<Integer> MessageBoxButtons(Integer AFlags);
Integer NeutralAnswer(Integer AFlags);
// The caption of a button code ("OK", "Cancel", "Yes"...; translated when
// a PO file gives the platform's text), without accelerator marks.
AnsiString ButtonCaption(Integer AButton);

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
  // The first form made through CreateForm; nil before (and after it is
  // freed).
  TComponent* MainForm() const { return FMainForm; }
  // Makes a component of AClass owned by the application; the first form
  // made so becomes the main form.
  TComponent* CreateForm(TClass AClass);
  // The application's opaque handle (above 32 bits, never an address).
  // Writing the same value back changes nothing; another value raises
  // EInvalidOperation.
  QWord Handle() const { return FHandle; }
  void SetHandle(QWord AValue);

  // Ends the loop: Run returns (at once when it has not started yet).
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Shows the main form, then runs the message loop until Terminate is
  // called.
  void Run();
  // Runs the calls threads have posted and dispatches what is pending on
  // the loop (the sources ready at the highest priority), without waiting.
  void ProcessMessages();
  // Waits until the loop has something to dispatch, and dispatches it.
  void HandleMessage();
  // Calls AMethod(AData) from the loop, after the current event.
  void QueueAsyncCall(TAsyncDataEvent AMethod, PtrInt AData);

  // Called inside a catch block: hands the exception being handled to
  // OnException, or shows it with ShowException when there is no handler.
  // EAbort, the silent exception, is neither handed over nor shown.
  void HandleException(TObject* ASender);
  // The message in a message box with the title and the error icon.
  void ShowException(Exception* E);
  // A modal message box through the dialog seam; returns the code of the
  // button pressed.
  Integer MessageBox(const AnsiString& AText, const AnsiString& ACaption, Integer AFlags);

  // Exceptions that reach the loop or HandleException.
  TExceptionEvent OnException;

  // Hints: the pause before a control's hint shows (milliseconds), how
  // long it stays, the pause before the next one shows while hints are
  // showing; ShowHint off shows none; their window's colour.
  Integer HintPause = 500;
  Integer HintHidePause = 2500;
  Integer HintShortPause = 0;
  bool ShowHint = true;
  TColor HintColor = clInfoBk;
  // The long part of the hint of the control under the pointer; a change
  // runs OnHint and the handlers added.
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& AValue);
  TNotifyEvent OnHint;
  void AddOnHintHandler(TNotifyEvent AHandler);
  void RemoveOnHintHandler(TNotifyEvent AHandler);
  TShowHintEvent OnShowHint;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  AnsiString FTitle;
  AnsiString FHint;
  std::vector<TNotifyEvent> FHintHandlers;
  TIcon* FIcon;
  TComponent* FMainForm = nullptr;
  QWord FHandle;
  bool FInitialized = false;
  bool FTerminated = false;
};

// What the loop does when nothing is ready and it would wait: a hook that
// returns True when it made something happen instead (a virtual clock in
// tests moves to its next timer).  Nil: wait for the system.
using TIdleWait = bool (*)();
void SetIdleWait(TIdleWait AWait);

// The process's application object (nil until one is made, and again after
// it is freed).
extern TApplication* Application;

// The platform's simple message dialog, through the dialog seam.
void ShowMessage(const AnsiString& AText);
// The platform's input dialog with title ACaption, prompt APrompt and
// ADefault as the initial text: the text entered, or ADefault when the user
// cancels.
AnsiString InputBox(const AnsiString& ACaption, const AnsiString& APrompt, const AnsiString& ADefault);

// --- Command line ------------------------------------------------------------------

// The main program hands its arguments over first thing.
void SetCommandLine(int argc, char** argv);
// The number of arguments after the program file.
Integer ParamCount();
// Argument AIndex; 0 is the program file (its full path); empty beyond the
// last one.
AnsiString ParamStr(Integer AIndex);
