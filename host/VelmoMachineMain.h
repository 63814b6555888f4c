// The application host: the host object TVelmoApp, whose making is the
// machine's whole start-up (environment, project, module list, compiling and
// running the script's main program), the compiler's requests it answers,
// and the start-up services it composes: the module list built from the
// project document, fetching and reading the project, external modules, the
// start-up environment and "evars.cfg", and the Russian format defaults.
#pragma once

#include <vector>

#include "core/vpCompil_compiler.h"
#include "host/vpversion.h"
#include "platform/classes/lists.h"
#include "platform/xml/xmlread.h"

class TDebuggerLink;
class TProjectOptions;
class TReader;
class TControl;
class TPicture;
class TProgressBar;
class TTimer;

namespace HostMsg {
inline constexpr const char* SUnsupportedFormat = "Неподдерживаемый формат файла";
// After the companion file's name.
inline constexpr const char* SNoMetadata = " не содержит метаданных";
// Written to standard error when a project cannot be downloaded: the
// address and the reason.
inline constexpr const char* SDownloadFailed = "Не удалось загрузить проект %s: %s";
// The message of the exception that stops the start-up when an external
// module cannot be had: the module, its file's address and the reason;
// when a folder that was reached cannot be read or the start-up's time for
// downloads runs out on it: the folder's address and the reason.
inline constexpr const char* SModuleDownloadFailed = "Не удалось загрузить модуль %s из %s: %s";
inline constexpr const char* SFolderDownloadFailed = "Не удалось загрузить модули из %s: %s";
// Lines of the start-up report sent to a development environment.
inline constexpr const char* SUnusedModule = "Модуль %s ни где не используется";
inline constexpr const char* SStarted = "%s: Старт";
inline constexpr const char* SStartupTime = "%s: Общее время запуска приложения: %s сек";
// After the unit name, a point and the method's name in lower case: a
// method a stored text names whose parameters do not fit the event.
inline constexpr const char* SWrongParamCount = " неверное количество параметров при вызове";
}  // namespace HostMsg

// --- Modules -------------------------------------------------------------------

// One module: a unit source and, for forms, frames and data modules, the
// stored component text of its root object.
class TNodeObject : public TObject {
  VP_CLASS(TNodeObject, TObject)
 public:
  TNodeObject() = default;
  // The compiler asked for the module's source.
  bool Used = false;
  // The script class the component text belongs to.  (Hides TObject's
  // ClassName() in this class: the module's class is what callers mean.)
  AnsiString ClassName;
  AnsiString Code;
  AnsiString ObjectText;
};

// The module names with their nodes, in the order modules were found; not
// sorted, the same name may appear twice.  The list owns its nodes.
class TModuleList : public TStringList {
  VP_CLASS(TModuleList, TStringList)
 public:
  TModuleList();
  TNodeObject* Nodes(Integer AIndex) const;
  void AddModule(const AnsiString& AName, TNodeObject* ANode);
  // First module whose name equals AUnitName ignoring case (Unicode), for
  // the compiler's source requests; nil when none.
  TNodeObject* FindModuleForSource(const AnsiString& AUnitName) const;
  // First module whose name equals AName ignoring ASCII case; nil when none.
  TNodeObject* FindModuleByName(const AnsiString& AName) const;
  // First module whose ClassName equals AClassName ignoring ASCII case; nil
  // for an empty name or when none.
  TNodeObject* FindModuleByClassName(const AnsiString& AClassName) const;
  // Adds the modules of the run of sibling elements starting at AFirst and,
  // depth-first, of their nested "Child" lists.  With AIsMain the first
  // element is the main program: its "Code" goes to AMainSource and its
  // module counts as used.  A node of the run that is not an element raises
  // EInvalidCast.
  void LoadModuleTree(TDOMNode* AFirst, bool AIsMain, AnsiString& AMainSource);
};

// --- The project ---------------------------------------------------------------------

// The time the downloads of a start-up may take together, the project's and
// every external module's: ProjectFetchSeconds (VARNEL_FETCH_TIMEOUT
// seconds when that is set), counted from the first of them.
inline constexpr Integer ProjectFetchSeconds = 120;
class TFetchDeadline {
 public:
  // ASeconds: the time (0: the start-up's, as above).
  explicit TFetchDeadline(Integer ASeconds = 0);
  // Milliseconds left, the count starting at the first call; 0 when the
  // time is up.
  Int64 Left();

 private:
  Integer FSeconds;
  // The monotonic clock's millisecond of the end; 0 before the first call.
  QWord FEnd = 0;
};

// Milliseconds of the monotonic clock.
QWord MonotonicMilliseconds();

// An address as messages show it: without the password of its user.
AnsiString AddressWithoutPassword(const AnsiString& AAddress);

// Fetches the project's bytes by its name: an "http://" or "https://"
// address, an "ftp://" address (its path from the server's root), or a
// local file.  False when nothing was obtained (no such file, a failed
// download: its reason goes to standard error).  A local file that exists
// but cannot be read raises.  A download must end by ADeadline (without
// one, within a start-up's time of its own).
bool FetchProjectText(const AnsiString& AProjectName, AnsiString& AText, TFetchDeadline* ADeadline = nullptr);
// The name's extension (after the last "." of its last path part) is
// exactly ".kv9": the project text is packed.
bool IsPackedProjectName(const AnsiString& AProjectName);
// Parses a fetched project (unpacking a packed one) and checks its root
// element "VelmoEngineApp" (otherwise: Exception "Неподдерживаемый формат
// файла").  Malformed XML raises the reader's EXMLReadError.  The caller
// frees the document.
TXMLDocument* ParseProjectDocument(const AnsiString& AProjectName, const AnsiString& AText);
// The root's first "Options" child, or nil.
TDOMNode* ProjectOptionsNode(const TXMLDocument* ADoc);
// Reads the stored component text of the "Options" element into AOptions
// (no event binding).  Raises the reader's errors (EParserError,
// EReadError...), a property the options do not publish included.
void ReadProjectOptions(const TDOMNode* AOptionsNode, TProjectOptions* AOptions);
// Builds the module list from the root's "Metadata" element (nothing when
// it is absent) and returns the main program's source in AMainSource.
void LoadProjectModules(const TXMLDocument* ADoc, TModuleList* AModules, AnsiString& AMainSource);

// --- External modules ----------------------------------------------------------------

// Walks the options' ExternalPath (";"-separated entries, split as a
// non-strict delimited text, each environment-expanded) and loads the
// modules of the first folder that can be reached.  Downloads end by
// ADeadline.
void LoadExternalModules(const TProjectOptions* AOptions, TModuleList* AModules, TFetchDeadline& ADeadline);
// Loads the module files (".vp" when ALanguage is "VPASCAL", else ".pas")
// of a local folder or an "ftp://" folder, with their ".md" companions.
// True when the folder was reached; a folder that cannot be reached
// (missing, refused, a wrong login) is passed over.  A module or companion
// that cannot be had (a transfer that fails or runs past ADeadline, a file
// that is no regular file) raises an Exception "Не удалось загрузить модуль
// NAME из ADDRESS: REASON"; a reached folder whose listing fails, or one
// reached too late, "Не удалось загрузить модули из ADDRESS: REASON" (no
// password in the addresses).  A companion that is not an "Object" document
// raises.  Without ADeadline the folder has a start-up's time of its own.
bool LoadExternalFolder(const AnsiString& ALanguage, const AnsiString& AFolder, TModuleList* AModules,
                        TFetchDeadline* ADeadline = nullptr);

// --- Environment and per-user settings ------------------------------------------------

// The program file's folder, ending in "/".
AnsiString ProgramDirectory();
// The folder part of the project name, up to its last "/" or "\" (empty
// when there is none; for an address, the address up to its last "/").
AnsiString ScriptDirectory(const AnsiString& AProjectName);
// The user's home folder, ending in "/": HOME, or the password database's
// entry of the user when HOME is not set.
AnsiString HomeDirectory();
// HomeDirectory() + ".VarnelPascal/".
AnsiString LocalSettingsDirectory();
// Sets VARNEL_SCRIPT_NAME, VARNEL_EXE_DIR, VARNEL_SCRIPT_DIR, VARNEL_EXE_PID
// and VARNEL_LOCALSET_DIR, in this order.
void SetStartupEnvironment(const AnsiString& AProjectName, const AnsiString& AExeDir,
                           const AnsiString& AScriptDir, const AnsiString& ALocalSetDir);
// Reads AExeDir + "evars.cfg", then ALocalSetDir + "evars.cfg" (missing
// files are skipped): each name=value line with a name sets the variable
// named by its upper-case form (an empty value removes it), so the per-user
// file wins.  AEvarsLines becomes the first file's lines followed by the
// second file's.
void ReadEvarsFiles(const AnsiString& AExeDir, const AnsiString& ALocalSetDir, TStrings* AEvarsLines);

struct TEvarsConstant {
  AnsiString Name;  // upper case
  AnsiString Value;
};
// The script string constants of the evars lines: one per line whose name
// and value are both non-empty, in line order.  A name that both files give
// appears twice (the compiler reports the duplicate).
std::vector<TEvarsConstant> EvarsConstants(const TStrings* AEvarsLines);

// --- The host object ---------------------------------------------------------------------

// The application host.  Making it (Create) is the machine's whole start-up:
// the compiler is made and wired, the environment set, the project fetched
// and read, its options applied and its engine version checked, the module
// list built, and the main program compiled and run.  What is left then is
// the application's message loop, unless NoRun says the script must not run.
class TVelmoApp : public TComponent {
  VP_CLASS(TVelmoApp, TComponent)
 public:
  // The start-up with the command line's arguments (project, then the debug
  // mode "D" or "T" and the development environment's server name).  When a
  // step raises, the half-built host is freed and the exception goes on.
  static TVelmoApp* Create(TComponent* AOwner);
  void BeforeDestruction() override;

  // The application object's exception handler: the message (converted
  // from the Windows code page when it is not valid UTF-8) in an error box
  // titled with the application title.  It uses only the application
  // object, so it serves also after the host is gone.
  static void ApplicationException(TObject* Sender, Exception* E);

  // The start-up decided that the script must not run (no project name, no
  // project text, an engine older than the project needs).
  bool NoRun() const { return FNoRun; }
  TVpCompiler* Compiler() const { return FCompiler; }
  TModuleList* Modules() const { return FModules; }
  // Clears and compiles; a failed compilation terminates the application
  // (its messages go to standard error), a successful one runs the main
  // program.
  void CompileAndRun();
  // True when the engine version is at least AMajor.AMinor.ARevision.
  bool CompareEngineVersion(Integer AMajor, Integer AMinor, Integer ARevision) const;

  // The compiler's requests.
  // "!" gives the main source; another name the source of the first module
  // of that name (ignoring case), which is marked used; empty when none.
  AnsiString GetUnitSource(const AnsiString& UnitName);
  // The host's constants, then ConfigPath, the VARNEL_ variables and the
  // "evars.cfg" pairs (once: a later compilation registers none of these).
  void AddConsts(TAddConstProc AddConst);
  void AddObjects(TAddObjectProc AddObject);
  // GetSumProp, GetEngineVersion, CheckEngineVersion, DebugValue.
  void AddMethods(TAddMethodProc AddMethod);
  void AddClassImporters(TAddImporterProc AddImporter);
  void CompilerError(TVpCompilerMessage* AMessage);

  // Forms, frames and data modules of script classes
  // (VelmoMachineMain_forms.cpp).  A class's module is the one whose
  // ClassName is the type's module name, else the module of its declaring
  // unit when that has no class name yet (it takes the name).  The first
  // form made with a module is made through the application object (it
  // becomes the main form, whatever the owner); a frame is a TMoFrame.  The
  // module's stored text is read into the new instance, each event naming a
  // method bound to the script method of the module's class; a FormShow
  // handler of a form is bound only once the whole text is read.  Without a
  // module the instance is empty.
  TForm* CreateScriptForm(TComponent* AOwner, TVpType* AType);
  TFrame* CreateScriptFrame(TComponent* AOwner, TVpType* AType);
  TDataModule* CreateScriptDataModule(TComponent* AOwner, TVpType* AType);
  // Reads a stored text into AComponent (its name is set from the text).
  void ReadComponentText(const AnsiString& AText, TComponent* AComponent);
  // Reads a frame module's text into a frame, keeping the frame's bounds
  // and Align.
  void ReadFrameText(const AnsiString& AText, TControl* AFrame);
  // The reader's events while a form's (or a frame's) text is read.
  void FindFormMethod(TReader* AReader, TPersistent* AInstance, const TPropInfo* APropInfo,
                      const AnsiString& AMethodName, bool& AHandled);
  void FindFrameMethod(TReader* AReader, TPersistent* AInstance, const TPropInfo* APropInfo,
                       const AnsiString& AMethodName, bool& AHandled);
  // A TMoFrame's VirtualClassName naming a frame module: the module's text
  // is read into the frame, which keeps its name.
  void ReadStringProperty(TObject* ASender, TPersistent* AInstance, const TPropInfo* APropInfo,
                          AnsiString& AContent);

  // The splash window (VelmoMachineMain_splash.cpp): the project's picture
  // with a progress bar "PBar" 15 pixels high at the bottom, a 5-pixel strip
  // between them cut out of the window's shape, centred; it goes 3000 ms
  // after it showed.  Each unit source the compiler asks for advances the
  // bar.
  void ShowSplash(const TPicture* APicture);
  void SplashTimer(TObject* Sender);
  TForm* Splash() const { return FSplash; }
  TProgressBar* SplashProgress() const { return FProgress; }

  // The debugger link (VelmoMachineMain_debug.cpp), hooked only while a
  // development environment is connected: the check before every statement,
  // the compiler's progress texts ("1:"), the end of each script procedure
  // call ("7:" while stepping), and the own server's message events.
  void ExecuteInstruction(const AnsiString& UnitName, LongInt ACol, LongInt ARow);
  void SendDebugLine(const AnsiString& AText);
  void AfterCallProc(TVpCustomProc* Proc);
  void DebugMessageQueued(TObject* Sender);
  void DebugMessage(TObject* Sender);
  // The link, nil when the command line did not ask for one.
  TDebuggerLink* Debugger() const { return FDebugger; }

  // The host routines' stubs.
  Variant Call_GetSumProp(TObject* AInstance, Variant& AParams);
  Variant Call_GetEngineVersion(TObject* AInstance, Variant& AParams);
  Variant Call_CheckEngineVersion(TObject* AInstance, Variant& AParams);
  Variant Call_DebugValue(TObject* AInstance, Variant& AParams);

  // The program file's folder, the project name's folder and the per-user
  // settings folder, each ending in "/".
  AnsiString ExeDir;
  AnsiString ScriptDir;
  AnsiString LocalSetDir;

 private:
  explicit TVelmoApp(TComponent* AOwner);
  void Startup();
  // The debug arguments of the command line ask for the link to a
  // development environment: connects it (raises when it cannot) and hooks
  // the compiler's debug events.
  void OpenDebuggerLink(const AnsiString& AMode, const AnsiString& AServerName);
  // The start-up report over the link after a successful compilation.
  void ReportStartup();
  // Ends the link: "9:", the connections closed, the compiler unhooked.
  void CloseDebuggerLink();
  // Steps of the start-up once the project text is fetched; external
  // modules are fetched by ADeadline.
  void ReadProject(const AnsiString& AText, TFetchDeadline& ADeadline);
  void ApplyProjectOptions();
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  // The module of a script form, frame or data-module class; nil when none.
  TNodeObject* FindModule(TVpType* AType);
  // Reads a module's text into a new instance made for it.
  void FillFromModule(TNodeObject* AModule, TComponent* AInstance);
  // A frame or data module of a script class: filled from the class's
  // module, or empty without one.
  template <class T>
  T* CreateFromModule(TComponent* AOwner, TVpType* AType);
  // Binds a method a stored text names to the event property (the
  // parameter check first).
  void BindMethod(TPersistent* AInstance, const TPropInfo* APropInfo, TVpCustomProc* AProc, bool ADeferShow);

  TVpCompiler* FCompiler = nullptr;
  TModuleList* FModules = nullptr;
  // Exists only while the start-up runs.
  TProjectOptions* FOptions = nullptr;
  TStringList* FEvarsLines = nullptr;
  TEngineVersion FEngine;
  AnsiString FProjectName;
  AnsiString FMainSource;
  bool FNoRun = false;
  TDebuggerLink* FDebugger = nullptr;
  // Milliseconds of the monotonic clock when the start-up began.
  QWord FStartTick = 0;
  // While a stored text is read: its module, the class data of the instance
  // being filled, and the FormShow binding held back.
  TNodeObject* FReadingModule = nullptr;
  TVpClassData* FFillingClassData = nullptr;
  const TPropInfo* FDeferredShowProp = nullptr;
  TMethod FDeferredShow{};
  // The splash window, its bar and timer, and the unit sources handed out.
  TForm* FSplash = nullptr;
  TProgressBar* FProgress = nullptr;
  TTimer* FSplashTimer = nullptr;
  Integer FUnitSourceCount = 0;
};

// The host's constants (SW_ values, LINUX, WINDOWS, MACOS) and its global
// objects, in registration order.
void RegisterHostConsts(TAddConstProc AddConst);
void RegisterHostObjects(TAddObjectProc AddObject);

// The unit's start-up: the Russian format defaults.
void InitVelmoMachineMainUnit();
