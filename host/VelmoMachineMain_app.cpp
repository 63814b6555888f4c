// The host object: start-up, compiling and running, shutdown, and the
// application-wide exception handler.
#include <chrono>
#include <cstdio>

#include "host/VelmoMachineMain.h"
#include "host/datasetsort.h"
#include "host/debuglink.h"
#include "host/projoption.h"
#include "platform/app/application.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/timers.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(TVelmoApp)

namespace {

void ExceptionThunk(void*, TObject* ASender, Exception* E) { TVelmoApp::ApplicationException(ASender, E); }

void WriteError(const AnsiString& AText) {
  std::fflush(stdout);
  std::fwrite(AText.data(), 1, AText.size(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace

QWord MonotonicMilliseconds() {
  return static_cast<QWord>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
}

TVelmoApp::TVelmoApp(TComponent* AOwner) : TComponent(AOwner) {}

TVelmoApp* TVelmoApp::Create(TComponent* AOwner) {
  auto* app = new TVelmoApp(AOwner);
  TFreeGuard appGuard(app);
  app->Startup();
  appGuard.Release();
  return app;
}

void TVelmoApp::Startup() {
  FStartTick = MonotonicMilliseconds();
  FEngine = ReadEngineVersion();
  // The handler is not bound to the host: it must outlive a failed start-up.
  Application->OnException = TExceptionEvent(&ExceptionThunk, nullptr);
  Application->ProcessMessages();
  SetName("VPApplication");
  InstallDataSetSortHooks();
  FProjectName = ParamStr(1);
  ExeDir = ProgramDirectory();

  FCompiler = new TVpCompiler(Application);
  FCompiler->SetName("PScript");
  FCompiler->RussianKeywords = true;
  FCompiler->OnGetUnitSource = TOnGetUnitSource::Of<&TVelmoApp::GetUnitSource>(this);
  FCompiler->OnAddObject = TOnAddObject::Of<&TVelmoApp::AddObjects>(this);
  FCompiler->OnAddMethod = TOnAddMethod::Of<&TVelmoApp::AddMethods>(this);
  FCompiler->OnCreateForm = TOnCreateForm::Of<&TVelmoApp::CreateScriptForm>(this);
  FCompiler->OnCreateFrame = TOnCreateFrame::Of<&TVelmoApp::CreateScriptFrame>(this);
  FCompiler->OnCreateDataModule = TOnCreateDataModule::Of<&TVelmoApp::CreateScriptDataModule>(this);
  FCompiler->OnAddClassImporter = TOnAddClassImporter::Of<&TVelmoApp::AddClassImporters>(this);
  FCompiler->OnError = TVpOnError::Of<&TVelmoApp::CompilerError>(this);
  FCompiler->OnAddConst = TOnAddConst::Of<&TVelmoApp::AddConsts>(this);

  const AnsiString debugMode = ParamStr(2);
  if ((debugMode == "D" || debugMode == "T") && !ParamStr(3).empty()) OpenDebuggerLink(debugMode, ParamStr(3));

  FModules = new TModuleList();
  FOptions = new TProjectOptions(this);
  FOptions->SetName("ProjOption");
  FOptions->Language = "PASCAL";
  FEvarsLines = new TStringList();

  if (FProjectName.empty()) {
    FNoRun = true;
  } else {
    LocalSetDir = LocalSettingsDirectory();
    ScriptDir = ScriptDirectory(FProjectName);
    SetStartupEnvironment(FProjectName, ExeDir, ScriptDir, LocalSetDir);
    ReadEvarsFiles(ExeDir, LocalSetDir, FEvarsLines);
    AnsiString text;
    TFetchDeadline deadline;
    if (FetchProjectText(FProjectName, text, &deadline))
      ReadProject(text, deadline);
    else
      FNoRun = true;
  }
  FreeAndNil(FOptions);
  if (FNoRun) return;
  if (FSplash && FProgress) FProgress->SetMax(FModules->Count());
  CompileAndRun();
}

void TVelmoApp::ReadProject(const AnsiString& AText, TFetchDeadline& ADeadline) {
  TXMLDocument* doc = ParseProjectDocument(FProjectName, AText);
  TFreeGuard docGuard(doc);
  if (TDOMNode* options = ProjectOptionsNode(doc)) {
    ReadProjectOptions(options, FOptions);
    ApplyProjectOptions();
  }
  if (!FNoRun) {
    if (FOptions->Picture()->Width() > 0) ShowSplash(FOptions->Picture());
    FOptions->Picture()->Clear();
    LoadProjectModules(doc, FModules, FMainSource);
    if (!FOptions->ExternalPath().empty()) LoadExternalModules(FOptions, FModules, ADeadline);
  }
}

void TVelmoApp::ApplyProjectOptions() {
  if (!FOptions->Title.empty()) Application->SetTitle(FOptions->Title);
  if (!FOptions->AppIcon()->Empty()) {
    Application->Icon()->Assign(FOptions->AppIcon());
    Application->ProcessMessages();
  }
  FCompiler->MoLanguage = FOptions->Language == "VPASCAL" ? slPPlus : slPascal;
  const Integer major = FOptions->MinVMajor, minor = FOptions->MinVMinor, revision = FOptions->MinVRevision;
  if ((major != 0 || minor != 0 || revision != 0) && !CompareEngineVersion(major, minor, revision)) {
    Application->MessageBox(EngineVersionRefusal(major, minor, revision, FEngine), Application->Title(), MB_OK);
    FNoRun = true;
  }
}

void TVelmoApp::CompileAndRun() {
  FCompiler->Clear();
  const bool linked = FDebugger && FDebugger->Up();
  if (FDebugger) FDebugger->Breakpoints.ForgetNames();
  if (!FCompiler->Compile()) {
    // A development environment has received every message; without one
    // they go to standard error, so that the failure is not silent.
    if (!linked)
      for (Integer i = 0; i < FCompiler->Messages->Count(); ++i)
        WriteError(static_cast<TVpCompilerMessage*>(FCompiler->Messages->Items(i))->GetMessageText());
    Application->Terminate();
    return;
  }
  if (linked) ReportStartup();
  FCompiler->Run();
}

void TVelmoApp::ReportStartup() {
  for (Integer i = 0; i < FModules->Count(); ++i)
    if (!FModules->Nodes(i)->Used) SendDebugLine(Format(HostMsg::SUnusedModule, {FModules->Strings(i)}));
  const AnsiString mainName = FCompiler->MainProgram ? FCompiler->MainProgram->Name.str() : AnsiString();
  SendDebugLine(Format(HostMsg::SStarted, {mainName}));
  if (FStartTick != 0) {
    const double seconds = static_cast<double>(MonotonicMilliseconds() - FStartTick) / 1000;
    SendDebugLine(Format(HostMsg::SStartupTime, {mainName, FloatToStr(seconds)}));
  }
}

void TVelmoApp::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  if (AComponent == FSplash) FSplash = nullptr, FProgress = nullptr;
  if (AComponent == FSplashTimer) FSplashTimer = nullptr;
}

bool TVelmoApp::CompareEngineVersion(Integer AMajor, Integer AMinor, Integer ARevision) const {
  return FEngine.AtLeast(AMajor, AMinor, ARevision);
}

void TVelmoApp::BeforeDestruction() {
  // The main form's OnDestroy runs here, once: the application frees the
  // form later.
  if (auto* mainForm = ApplicationMainForm(); mainForm && mainForm->OnDestroy) {
    const TNotifyEvent onDestroy = mainForm->OnDestroy;
    mainForm->OnDestroy = TNotifyEvent();
    try {
      onDestroy(mainForm);
    } catch (...) {
      HandleApplicationException();
    }
  }
  FreeAndNil(FModules);
  FreeAndNil(FEvarsLines);
  if (FDebugger) CloseDebuggerLink();
  inherited::BeforeDestruction();
}

void TVelmoApp::ApplicationException(TObject* Sender, Exception* E) {
  if (!Application || !Application->Initialized() ||
      Application->ComponentState().Contains(csDestroying))
    return;
  AnsiString message = E ? E->DisplayText() : AnsiString();
  if (!IsValidUtf8(message)) message = ConvertAnsiToUTF8(message);
  // A development environment that steps through the program hears of it
  // first (while the host and its link still exist).
  if (TDebuggerLink* link = TDebuggerLink::Current(); link && link->Step) link->Send("3:" + message);
  Application->MessageBox(message, Application->Title(), MB_ICONERROR);
}
