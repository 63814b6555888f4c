#include "platform/app/application.h"

#include <algorithm>

#include <unistd.h>

#include <glib.h>

#include <cstdio>
#include <vector>

#include <atomic>

#include "platform/app/translations.h"
#include "platform/classes/threads.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/rtti.h"
#include "platform/rtl/spawn.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TApplication)

TApplication* Application = nullptr;

namespace {

std::vector<AnsiString>& CommandLine() {
  static std::vector<AnsiString> arguments;
  return arguments;
}

// The program file with its full path, as the system started it.
const AnsiString& ProgramFile() {
  static const AnsiString file = [] {
    AnsiString path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return path;
  }();
  return file;
}

void WriteText(std::FILE* AStream, const AnsiString& AText) {
  std::fwrite(AText.data(), 1, AText.size(), AStream);
  std::fputc('\n', AStream);
  std::fflush(AStream);
}

// A queued call waiting on the loop.
struct TAsyncCall {
  TAsyncDataEvent Method;
  PtrInt Data;
};

gboolean RunAsyncCall(gpointer AData) {
  auto* call = static_cast<TAsyncCall*>(AData);
  // No exception may cross into GLib: the application handles it.
  try {
    call->Method(call->Data);
  } catch (...) {
    HandleApplicationException();
  }
  delete call;
  return G_SOURCE_REMOVE;
}

// The calls threads post to the main thread run from the loop: a post adds
// an idle call (which wakes the loop) that runs whatever is waiting, unless
// one is pending already.
std::atomic<bool> gRunPending{false};
gboolean RunPostedCalls(gpointer) {
  gRunPending = false;
  CheckSynchronize();
  return G_SOURCE_REMOVE;
}
void WakeLoop() {
  if (!gRunPending.exchange(true)) g_idle_add(&RunPostedCalls, nullptr);
}

// Children nobody waits for are collected from the loop, every 200 ms while
// any is left.
std::atomic<bool> gReaping{false};
gboolean Reap(gpointer) {
  if (ReapAbandonedChildren()) return G_SOURCE_CONTINUE;
  gReaping = false;
  // One abandoned meanwhile asks again.
  if (ReapAbandonedChildren() && !gReaping.exchange(true)) return G_SOURCE_CONTINUE;
  return G_SOURCE_REMOVE;
}
void RequestReap() {
  if (!gReaping.exchange(true)) g_timeout_add(200, &Reap, nullptr);
}

// The process's handler of exceptions nothing else catches, while the
// application object lives.
void HandleWithApplication() { Application->HandleException(Application); }

}  // namespace

namespace {
TIdleWait gIdleWait = nullptr;

// Whether the class is the platform's TCustomForm or descends from it.
bool IsFormClass(TClass AClass) {
  for (TClass c = AClass; c; c = c->Parent)
    if (std::string_view(c->ClassName) == "TCustomForm") return true;
  return false;
}
}  // namespace

void SetIdleWait(TIdleWait AWait) { gIdleWait = AWait; }

TApplication::TApplication(TComponent* AOwner)
    : TComponent(AOwner), FIcon(new TIcon()), FHandle(QWord(1) << 32 | 1) {
  if (Application) return;
  Application = this;
  SetApplicationExceptionHandler(&HandleWithApplication);
  SetWakeMainThread(&WakeLoop);
  SetReapRequest(&RequestReap);
}

TApplication::~TApplication() {
  FIcon->Free();
  if (Application != this) return;
  Application = nullptr;
  SetApplicationExceptionHandler(nullptr);
  SetWakeMainThread(nullptr);
  SetReapRequest(nullptr);
}

void TApplication::Initialize() { FInitialized = true; }

AnsiString TApplication::Title() const {
  if (!FTitle.empty()) return FTitle;
  AnsiString name = ExeName();
  name.erase(0, name.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  return dot == AnsiString::npos ? name : name.substr(0, dot);
}

AnsiString TApplication::ExeName() const { return ParamStr(0); }

void TApplication::Terminate() {
  FTerminated = true;
  g_main_context_wakeup(g_main_context_default());
}

void TApplication::Run() {
  if (!FInitialized) return;
  // The main form shows when the loop starts.
  if (FMainForm && !FTerminated) SetOrdProp(FMainForm, "Visible", 1);
  while (!FTerminated) HandleMessage();
}

TComponent* TApplication::CreateForm(TClass AClass) {
  TComponent* component = CreateComponent(AClass, this);
  if (!FMainForm && IsFormClass(AClass)) FMainForm = component;
  return component;
}

void TApplication::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

void TApplication::SetHint(const AnsiString& AValue) {
  if (AValue == FHint) return;
  FHint = AValue;
  if (OnHint) OnHint(this);
  // A handler may remove another.
  for (const TNotifyEvent& handler : std::vector<TNotifyEvent>(FHintHandlers))
    if (std::find(FHintHandlers.begin(), FHintHandlers.end(), handler) != FHintHandlers.end()) handler(this);
}

void TApplication::AddOnHintHandler(TNotifyEvent AHandler) {
  if (AHandler && std::find(FHintHandlers.begin(), FHintHandlers.end(), AHandler) == FHintHandlers.end())
    FHintHandlers.push_back(AHandler);
}

void TApplication::RemoveOnHintHandler(TNotifyEvent AHandler) { std::erase(FHintHandlers, AHandler); }

void TApplication::SetHandle(QWord AValue) {
  if (AValue != FHandle) RaiseNew<EInvalidOperation>(RtlMsg::SInvalidHandle);
}

void TApplication::ProcessMessages() {
  // Everything pending: the window system's events (paints and sizes that
  // a change queued), timers due, posted calls.  A source that is always
  // ready (an idle handler that adds itself again) cannot keep it here:
  // it stops after a generous count of iterations.
  CheckSynchronize();
  GMainContext* context = g_main_context_default();
  for (Integer i = 0; i < 100000 && g_main_context_iteration(context, FALSE); ++i) CheckSynchronize();
}

void TApplication::HandleMessage() {
  GMainContext* context = g_main_context_default();
  if (g_main_context_iteration(context, FALSE)) return;
  if (gIdleWait && gIdleWait()) return;
  g_main_context_iteration(context, TRUE);
}

void TApplication::QueueAsyncCall(TAsyncDataEvent AMethod, PtrInt AData) {
  g_idle_add(&RunAsyncCall, new TAsyncCall{AMethod, AData});
}

void TApplication::HandleException(TObject* ASender) {
  Exception* error = AcquireException(std::current_exception());
  if (error->Is<EAbort>()) {
    error->Free();
    return;
  }
  TFreeGuard errorGuard(error);
  if (OnException)
    OnException(ASender, error);
  else
    ShowException(error);
}

void TApplication::ShowException(Exception* E) { MessageBox(E->Message(), Title(), MB_OK | MB_ICONERROR); }

Integer TApplication::MessageBox(const AnsiString& AText, const AnsiString& ACaption, Integer AFlags) {
  return DialogProvider().MessageBox(AText, ACaption, AFlags);
}

void ShowMessage(const AnsiString& AText) { DialogProvider().ShowMessage(AText); }

AnsiString InputBox(const AnsiString& ACaption, const AnsiString& APrompt, const AnsiString& ADefault) {
  AnsiString value = ADefault;
  return DialogProvider().InputQuery(ACaption, APrompt, value) ? value : ADefault;
}

// --- The dialog seam --------------------------------------------------------------------

namespace {

bool OnTerminal() { return ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO); }

// One line of standard input without its line end; false at the end of
// input.
bool ReadAnswer(AnsiString& ALine) {
  ALine.clear();
  int c;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') ALine += static_cast<char>(c);
  if (!ALine.empty() && ALine.back() == '\r') ALine.pop_back();
  return c != EOF || !ALine.empty();
}

// The fallback without windows.
class TConsoleDialogs : public TDialogProvider {
 public:
  void ShowMessage(const AnsiString& AText) override { WriteText(stdout, AText); }

  Integer MessageBox(const AnsiString& AText, const AnsiString& ACaption, Integer AFlags) override {
    std::fflush(stdout);
    WriteText(stderr, ACaption + "\n" + AText);
    const std::vector<Integer> buttons = MessageBoxButtons(AFlags);
    if (buttons.size() == 1 || !OnTerminal()) return NeutralAnswer(AFlags);
    // The choices by number and caption; an answer is either, or the
    // caption's first letter.
    AnsiString choices;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (i) choices += ' ';
      choices += std::to_string(i + 1);
      choices += ") ";
      choices += ButtonCaption(buttons[i]);
    }
    for (;;) {
      std::fprintf(stderr, "%s? ", choices.c_str());
      std::fflush(stderr);
      AnsiString answer;
      if (!ReadAnswer(answer)) return NeutralAnswer(AFlags);
      for (std::size_t i = 0; i < buttons.size(); ++i) {
        const AnsiString caption = ButtonCaption(buttons[i]);
        if (answer == std::to_string(i + 1) || AnsiSameText(answer, caption) ||
            (answer.size() == 1 && AnsiSameText(answer, caption.substr(0, 1))))
          return buttons[i];
      }
    }
  }

  bool InputQuery(const AnsiString& ACaption, const AnsiString& APrompt, AnsiString& AValue) override {
    std::fflush(stdout);
    WriteText(stderr, ACaption + "\n" + APrompt);
    if (!OnTerminal()) return false;
    std::fprintf(stderr, "[%s]: ", AValue.c_str());
    std::fflush(stderr);
    AnsiString line;
    if (!ReadAnswer(line)) return false;
    // An empty line keeps the text shown.
    if (!line.empty()) AValue = line;
    return true;
  }
};

TDialogProvider* gDialogProvider = nullptr;

}  // namespace

void SetDialogProvider(TDialogProvider* AProvider) { gDialogProvider = AProvider; }

TDialogProvider& DialogProvider() {
  static TConsoleDialogs* fallback = new TConsoleDialogs();
  return gDialogProvider ? *gDialogProvider : *fallback;
}

std::vector<Integer> MessageBoxButtons(Integer AFlags) {
  switch (AFlags & 0x0F) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

Integer NeutralAnswer(Integer AFlags) {
  const std::vector<Integer> buttons = MessageBoxButtons(AFlags);
  for (Integer preferred : {IDCANCEL, IDNO})
    for (Integer button : buttons)
      if (button == preferred) return button;
  return buttons.front();
}

AnsiString ButtonCaption(Integer AButton) {
  const char* text = "?";
  switch (AButton) {
    case IDOK: text = LclStr::rsMbOK; break;
    case IDCANCEL: text = LclStr::rsMbCancel; break;
    case IDABORT: text = LclStr::rsMbAbort; break;
    case IDRETRY: text = LclStr::rsMbRetry; break;
    case IDIGNORE: text = LclStr::rsMbIgnore; break;
    case IDYES: text = LclStr::rsMbYes; break;
    case IDNO: text = LclStr::rsMbNo; break;
    default: break;
  }
  return StripAccelerators(Translate(text));
}

void SetCommandLine(int argc, char** argv) {
  // argv[0] is replaced by the program file's full path.
  if (argc > 0)
    CommandLine().assign(argv + 1, argv + argc);
  else
    CommandLine().clear();
}

Integer ParamCount() { return static_cast<Integer>(CommandLine().size()); }

AnsiString ParamStr(Integer AIndex) {
  if (AIndex == 0) return ProgramFile();
  const std::vector<AnsiString>& arguments = CommandLine();
  if (AIndex < 0 || static_cast<std::size_t>(AIndex) > arguments.size()) return AnsiString();
  return arguments[static_cast<std::size_t>(AIndex) - 1];
}
