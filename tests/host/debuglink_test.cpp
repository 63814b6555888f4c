// The debugger link.  End to end: the machine is started by a development
// environment (debugpeer.py, written from docs/debugger-link.md alone) on
// fixture projects, and what the environment received is compared with the
// expected transcript.  In this process: the breakpoint list and the message
// dispatcher alone, the "3:" of the exception handler, and a run without
// the debug arguments.  Every test has a runtime folder of its own, so the
// link folder is fresh.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "bindings/bindings.h"
#include "host/VelmoMachineMain.h"
#include "host/debuglink.h"
#include "platform/app/application.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/test_servers.h"

namespace {

namespace fs = std::filesystem;
using test_servers::Python;
using test_support::TTempDir;

const std::string kPeer = std::string(TestDir()) + "/host/debugpeer.py";

std::string ReadText(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> lines;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An environment variable set while the object lives.
class TEnvSetting {
 public:
  TEnvSetting(const char* AName, const std::string& AValue) : FName(AName) {
    if (const char* old = std::getenv(AName)) FOld = old, FHadOld = true;
    setenv(AName, AValue.c_str(), 1);
  }
  ~TEnvSetting() {
    if (FHadOld)
      setenv(FName, FOld.c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  const char* FName;
  std::string FOld;
  bool FHadOld = false;
};

// Runs a program (no shell) with the test's environment; its exit code.
int RunProgram(const std::vector<std::string>& AArgs, const std::string& AOut = "/dev/null",
               const std::string& AErr = "/dev/null") {
  // Made before the fork: the child of a threaded process allocates nothing.
  std::vector<char*> argv;
  for (const std::string& arg : AArgs) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int outFd = open(AOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(AErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --- Rules of the development environment -----------------------------------------------------

std::string Quoted(const std::string& AText) {
  std::string json = "\"";
  for (char c : AText) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\"";
}

std::string Send(const std::string& AText) { return "{\"send\": " + Quoted(AText) + "}"; }
// A frame sent after one that lets the program run to its end: it may arrive
// after the machine has closed its socket.
std::string SendLate(const std::string& AText) { return "{\"send\": " + Quoted(AText) + ", \"late\": true}"; }

// A rule: when a received text matches AMatch, the actions (JSON objects).
std::string On(const std::string& AMatch, const std::vector<std::string>& AActions, int ATimes = 1) {
  std::string json = "{\"match\": " + Quoted(AMatch) + ", \"times\": " + std::to_string(ATimes) + ", \"do\": [";
  for (std::size_t i = 0; i < AActions.size(); ++i) json += (i ? ", " : "") + AActions[i];
  return json + "]}";
}

std::string Rules(const std::vector<std::string>& ARules) {
  std::string json = "[";
  for (std::size_t i = 0; i < ARules.size(); ++i) json += (i ? ", " : "") + ARules[i];
  return json + "]";
}

// A frame made by hand, as hexadecimal bytes for a "raw" action.
std::string Frame(const std::string& AText) {
  const auto size = static_cast<std::uint32_t>(AText.size());
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((size >> (8 * i)) & 0xFF);
  return bytes + AText;
}

std::string Raw(const std::string& ABytes) {
  static const char* const hex = "0123456789abcdef";
  std::string text;
  for (unsigned char c : ABytes) text += {hex[c >> 4], hex[c & 15]};
  return "{\"raw\": \"" + text + "\"}";
}

// --- Sessions ----------------------------------------------------------------------------------

struct TSession {
  int ExitCode = -1;
  std::vector<std::string> Transcript;
  std::string Out, Err;
};

// The messages after the connection and the compiler's progress ("0:" and
// "1:" left out).
std::vector<std::string> Events(const std::vector<std::string>& ATranscript) {
  std::vector<std::string> events;
  for (const std::string& line : ATranscript)
    if (!line.starts_with("0:") && !line.starts_with("1:")) events.push_back(line);
  return events;
}

std::string Joined(const std::vector<std::string>& ALines) {
  std::string text;
  for (const std::string& line : ALines) text += line + "\n";
  return text;
}

// Each expected line is taken literally, but for {GUID} (a GUID in the
// platform's form) and {SECONDS} (seconds with a decimal point).
void ExpectTranscript(const std::vector<std::string>& AActual, const std::vector<std::string>& AExpected) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  ASSERT_EQ(AActual.size(), AExpected.size()) << Joined(AActual);
  for (std::size_t i = 0; i < AExpected.size(); ++i) {
    std::string pattern = std::regex_replace(AExpected[i], special, "\\$&");
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"\\{GUID\\}", "\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}"},
          {"\\{SECONDS\\}", "[0-9]+(\\.[0-9]+)?"}})
      for (std::size_t at; (at = pattern.find(name)) != std::string::npos;) pattern.replace(at, name.size(), value);
    EXPECT_TRUE(std::regex_match(AActual[i], std::regex(pattern))) << "line " << i + 1 << ": " << AActual[i];
  }
}

class DebugLinkTest : public testing::Test {
 protected:
  // The link folder of the runs.
  std::string LinkFolder() const { return FRuntime.Path() + "varnel/"; }

  // The machine on AProject in AMode, started by the development
  // environment with ARules; APeerArgs go to the environment.
  TSession Run(const std::string& AProject, const std::string& AMode, const std::string& ARules,
               const std::vector<std::string>& APeerArgs = {}) {
    std::vector<std::string> args{Python(), kPeer, "--transcript", FFiles.Path() + "transcript",
                                  "--out", FFiles.Path() + "out", "--err", FFiles.Path() + "err",
                                  "--rules", ARules, "--timeout", "60"};
    args.insert(args.end(), APeerArgs.begin(), APeerArgs.end());
    for (const std::string& arg : {std::string("--"), kVarnel, kProjects + AProject + ".xml", AMode, std::string("{ID}")})
      args.push_back(arg);
    TSession session;
    session.ExitCode = RunProgram(args);
    session.Transcript = Lines(ReadText(FFiles.Path() + "transcript"));
    session.Out = ReadText(FFiles.Path() + "out");
    session.Err = ReadText(FFiles.Path() + "err");
    return session;
  }
  // The machine alone.
  TSession RunAlone(const std::vector<std::string>& AArgs) {
    std::vector<std::string> args{kVarnel};
    args.insert(args.end(), AArgs.begin(), AArgs.end());
    TSession session;
    session.ExitCode = RunProgram(args, FFiles.Path() + "out", FFiles.Path() + "err");
    session.Out = ReadText(FFiles.Path() + "out");
    session.Err = ReadText(FFiles.Path() + "err");
    return session;
  }

  TTempDir FRuntime, FHome, FFiles;
  TEnvSetting FRuntimeSetting{"XDG_RUNTIME_DIR", FRuntime.Path()};
  TEnvSetting FHomeSetting{"HOME", FHome.Path()};
};

// The rule that continues from a stop in Calc.
const std::string kContinueInCalc = On("5:Calc=3,5", {Send("9:")});

TEST_F(DebugLinkTest, AStepRunGivesTheExpectedTranscript) {
  const TSession session =
      Run("debug_calc", "T",
          Rules({On("5:Main=3,5", {Send("5:calc=4"), Send("9:")}), On("5:Calc=.*", {Send("8:")}, 0),
                 On("5:Main=3,6", {Send("8:")}), On("5:Main=3,7", {Send("9:")})}));
  EXPECT_EQ(session.ExitCode, 0);
  EXPECT_EQ(session.Out, "6\n");
  EXPECT_EQ(session.Err, "");
  ExpectTranscript(session.Transcript, Lines(ReadText(kProjects + "debug_calc.transcript")));
}

// A value's text past the frame limit is cut to fit, at a character, with
// a mark: the link holds and the breakpoint after it still stops.
TEST_F(DebugLinkTest, AValueOverTheFrameLimitIsCutAndTheLinkHolds) {
  const TSession session =
      Run("debug_bigvalue", "T", Rules({On("5:Main=3,5", {Send("5:calc=4"), Send("9:")}), kContinueInCalc}));
  EXPECT_EQ(session.ExitCode, 0);
  EXPECT_EQ(session.Out, "6\n");
  const std::vector<std::string> events = Events(session.Transcript);
  const auto value = std::find_if(events.begin(), events.end(), [](const std::string& E) { return E.starts_with("11:"); });
  ASSERT_NE(value, events.end());
  EXPECT_LE(value->size(), std::size_t(1) << 20);
  EXPECT_GT(value->size(), (std::size_t(1) << 20) - 8);
  EXPECT_TRUE(value->ends_with("жж\xE2\x80\xA6")) << value->substr(value->size() - 16);
  EXPECT_EQ(std::vector<std::string>(value + 1, events.end()), (std::vector<std::string>{"5:Calc=3,5", "9:"}));
}

struct TCase {
  const char* Name;
  const char* Project;
  const char* Mode;
  std::string Rules;
  std::vector<std::string> Events;
  const char* Out;
};

class DebugSession : public DebugLinkTest, public testing::WithParamInterface<TCase> {};

TEST_P(DebugSession, GivesItsEventsAndRunsToItsOutput) {
  const TCase& c = GetParam();
  const TSession session = Run(c.Project, c.Mode, c.Rules);
  EXPECT_EQ(session.ExitCode, 0);
  EXPECT_EQ(session.Out, c.Out);
  EXPECT_EQ(session.Err, "");
  EXPECT_EQ(Joined(Events(session.Transcript)), Joined(c.Events));
  // A failed compilation makes no start-up report.
  if (std::string(c.Project) == "debug_error") {
    for (const std::string& line : session.Transcript) EXPECT_EQ(line.find(": Старт"), std::string::npos) << line;
  }
}

// After the stop at the first statement the environment sends AInput, then
// steps: the program must still be stopped there and answer.
std::string BadInputThenStep(const std::vector<std::string>& AInput) {
  std::vector<std::string> actions = AInput;
  actions.push_back(Send("8:"));
  return Rules({On("5:Main=3,5", actions), kContinueInCalc});
}

const std::vector<std::string> kStepped = {"7:", "5:Main=3,5", "5:Calc=3,5", "11:6", "9:"};

std::string TenFrames() {
  std::string frames;
  for (int i = 0; i < 4; ++i) frames += Frame("5:other=" + std::to_string(i)) + Frame("6:OTHER=" + std::to_string(i));
  return frames + Frame("4:") + Frame("8:");
}

const TCase kCases[] = {
    // A breakpoint removed in another letter case is gone: no stop in Calc.
    {"BreakpointSetAndRemoved", "debug_calc", "T",
     Rules({On("5:Main=3,5", {Send("5:calc=4"), Send("6:CALC=4"), Send("9:")})}),
     {"7:", "5:Main=3,5", "11:6", "9:"}, "6\n"},
    // "8:" after "9:" finds the program running: it does nothing.
    {"StepWhileRunning", "debug_calc", "T", Rules({On("5:Main=3,5", {Send("9:"), SendLate("8:")})}),
     {"7:", "5:Main=3,5", "11:6", "9:"}, "6\n"},
    // No stop at the start; the breakpoint sent in reply to "0:" stops it.
    {"DebugRunStopsAtABreakpoint", "debug_wait", "D",
     Rules({On("0:.*", {Send("5:calc=4")}), kContinueInCalc}), {"5:Calc=3,5", "9:"}, "6\n"},
    // A failed compilation: its messages, no start-up report, "9:".
    {"CompileError", "debug_error", "T", "[]",
     {"2:[Подсказка] Main(4,16): begin применен неуместно", "2:[Ошибка] Main(7,3): Ожидается ';'",
      "2:[Ошибка] Main(7,3): Неизвестный идентификатор 'Missing'", "9:"},
     ""},
    // The environment goes away while the program is stopped: it runs on.
    {"PeerClosesWhilePaused", "debug_calc", "T", Rules({On("5:Main=3,5", {"{\"close\": true}"})}),
     {"7:", "5:Main=3,5"}, "6\n"},
    // Bad input is ignored: the program is still stopped and steps.
    {"EmptyFrame", "debug_calc", "T", BadInputThenStep({Send("")}), kStepped, "6\n"},
    {"NoColon", "debug_calc", "T", BadInputThenStep({Send("5")}), kStepped, "6\n"},
    {"NoBreakpoint", "debug_calc", "T", BadInputThenStep({Send("5:")}), kStepped, "6\n"},
    {"RowNotANumber", "debug_calc", "T", BadInputThenStep({Send("5:calc=x")}), kStepped, "6\n"},
    {"NoUnit", "debug_calc", "T", BadInputThenStep({Send("5:=4")}), kStepped, "6\n"},
    {"RemovingWhatIsNotSet", "debug_calc", "T", BadInputThenStep({Send("6:none")}), kStepped, "6\n"},
    {"Four", "debug_calc", "T", BadInputThenStep({Send("4:")}), kStepped, "6\n"},
    {"UnknownCode", "debug_calc", "T", BadInputThenStep({Send("99:x")}), kStepped, "6\n"},
    {"NotUtf8", "debug_calc", "T", BadInputThenStep({Raw(Frame("9:\xff"))}), kStepped, "6\n"},
    {"OneByteAtATime", "debug_calc", "T",
     Rules({On("5:Main=3,5", {"{\"bytewise\": \"8:\"}"}), kContinueInCalc}), kStepped, "6\n"},
    {"TenFramesInOneWrite", "debug_calc", "T", Rules({On("5:Main=3,5", {Raw(TenFrames())}), kContinueInCalc}),
     kStepped, "6\n"},
    // A frame over the limit closes the environment's only connection: the
    // link is lost, the program runs on and sends nothing more.
    {"FrameOverTheLimit", "debug_calc", "T",
     Rules({On("5:Main=3,5", {Raw(Frame(std::string(1 << 20, 'x') + "x").substr(0, 16))})}), {"7:", "5:Main=3,5"},
     "6\n"},
};

INSTANTIATE_TEST_SUITE_P(Link, DebugSession, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase>& AInfo) { return std::string(AInfo.param.Name); });

// --- Without a link ------------------------------------------------------------------------------

TEST_F(DebugLinkTest, NoSocketWithoutTheDebugArguments) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{kProjects + "debug_calc.xml"}, {kProjects + "debug_calc.xml", "D"},
        {kProjects + "debug_calc.xml", "t", "ide"}, {kProjects + "debug_calc.xml", "X", "ide"}}) {
    const TSession session = RunAlone(args);
    EXPECT_EQ(session.ExitCode, 0);
    EXPECT_EQ(session.Out, "6\n");
    EXPECT_FALSE(fs::exists(LinkFolder())) << args.back();
  }
}

TEST_F(DebugLinkTest, NoServerFailsTheStartUpNamingTheSocket) {
  const TSession session = RunAlone({kProjects + "debug_calc.xml", "T", "{IDE}"});
  EXPECT_EQ(session.ExitCode, 217);
  EXPECT_EQ(session.Out, "");
  EXPECT_EQ(session.Err, "varnel\nServer with ID {IDE} is not active (socket " + LinkFolder() +
                             "%7BIDE%7D: No such file or directory)\n");
  // The machine made the folder, and removed its own server's socket.
  struct stat info {};
  ASSERT_EQ(lstat(LinkFolder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_TRUE(fs::is_empty(LinkFolder()));
}

// --- Safety ----------------------------------------------------------------------------------------

TEST_F(DebugLinkTest, AnUnsafeLinkFolderFailsTheStartUp) {
  const std::string folder = LinkFolder().substr(0, LinkFolder().size() - 1);
  struct TFault {
    const char* Name;
    std::function<void()> Make;
    const char* Reason;
    bool NeedsRoot;
  };
  const TFault faults[] = {
      {"mode 0755", [&] { fs::create_directory(folder), chmod(folder.c_str(), 0755); }, "its mode is 0755, not 0700",
       false},
      {"another owner",
       [&] {
         fs::create_directory(folder), chmod(folder.c_str(), 0700);
         ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
       },
       "it belongs to another user", true},
      {"a symbolic link",
       [&] {
         fs::create_directory(FRuntime.Path() + "elsewhere"), chmod((FRuntime.Path() + "elsewhere").c_str(), 0700);
         fs::create_directory_symlink(FRuntime.Path() + "elsewhere", folder);
       },
       "it is a symbolic link", false},
  };
  for (const TFault& fault : faults) {
    if (fault.NeedsRoot && geteuid() != 0) continue;
    fs::remove_all(folder);
    fault.Make();
    const TSession session = RunAlone({kProjects + "debug_calc.xml", "T", "ide"});
    EXPECT_EQ(session.ExitCode, 217) << fault.Name;
    EXPECT_EQ(session.Err, "varnel\nThe IPC folder " + folder + " is unsafe: " + fault.Reason + "\n");
    EXPECT_EQ(session.Out, "");
  }
}

TEST_F(DebugLinkTest, AProcessOfAnotherUserIsClosedAndCannotResume) {
  if (geteuid() != 0) GTEST_SKIP() << "switching to user nobody needs root";
  // The runtime folder lets every user through; the environment opens the
  // link folder and the socket for the intruder.
  chmod(FRuntime.Path().c_str(), 0711);
  const TSession session =
      Run("debug_calc", "T", Rules({On("5:Main=3,5", {"{\"intrude\": \"9:\"}", Send("8:")}), kContinueInCalc}));
  EXPECT_EQ(session.ExitCode, 0);
  EXPECT_EQ(session.Out, "6\n");
  // Still stopped after the intruder's "9:": the step stops in Calc.
  EXPECT_EQ(Joined(Events(session.Transcript)),
            Joined({"7:", "5:Main=3,5", "# intruder closed", "5:Calc=3,5", "11:6", "9:"}));
}

TEST_F(DebugLinkTest, AServerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "switching to user nobody needs root";
  chmod(FRuntime.Path().c_str(), 0711);
  const TSession session = Run("debug_calc", "T", "[]", {"--server-as", "nobody", "--id", "foreign-ide"});
  EXPECT_EQ(session.ExitCode, 217);
  EXPECT_EQ(session.Out, "");
  EXPECT_EQ(session.Err,
            "varnel\nServer with ID foreign-ide belongs to another user (socket " + LinkFolder() + "foreign-ide)\n");
  EXPECT_TRUE(session.Transcript.empty());
}

// --- The dispatcher ----------------------------------------------------------------------------------

// Unit names as statements hold them: each at its own place for the test.
struct TUnitNames {
  const AnsiString Calc = "CALC", CalcAgain = "calc", Rasch = "РАСЧЁТ", AB = "A=B", A = "a", Main = "Main";
};

TEST(DebuggerLinkDispatch, MessagesSetTheFlagsAndBreakpoints) {
  const TUnitNames names;
  TDebuggerLink link(nullptr);
  link.Paused = true;
  link.Dispatch("8:");
  EXPECT_FALSE(link.Paused);
  EXPECT_TRUE(link.Step);
  // Not paused: a step does nothing.
  link.Step = false;
  link.Dispatch("8:");
  EXPECT_FALSE(link.Step);
  link.Paused = link.Step = true;
  link.Dispatch("9:");
  EXPECT_FALSE(link.Paused);
  EXPECT_FALSE(link.Step);

  link.Dispatch("5:calc=4");
  link.Dispatch("5:Calc=4");
  link.Dispatch("5:Расчёт=12");
  link.Dispatch("5:a=b=7");
  EXPECT_EQ(link.Breakpoints.Count(), 4);
  EXPECT_TRUE(link.Breakpoints.Contains(names.Calc, 4));
  EXPECT_FALSE(link.Breakpoints.Contains(names.Calc, 5));
  EXPECT_TRUE(link.Breakpoints.Contains(names.Rasch, 12));
  // The unit part ends at the last "=".
  EXPECT_TRUE(link.Breakpoints.Contains(names.AB, 7));
  EXPECT_FALSE(link.Breakpoints.Contains(names.A, 7));
  // One removal per message, whatever the letter case.
  link.Dispatch("6:CALC=4");
  EXPECT_TRUE(link.Breakpoints.Contains(names.CalcAgain, 4));
  link.Dispatch("6:calc=04");
  EXPECT_FALSE(link.Breakpoints.Contains(names.CalcAgain, 4));
  EXPECT_EQ(link.Breakpoints.Count(), 2);
}

TEST(DebuggerLinkDispatch, MalformedInputChangesNothing) {
  TDebuggerLink link(nullptr);
  link.Dispatch("5:main=1");
  for (const std::string& text :
       {std::string(), std::string("5"), std::string("5:"), std::string("5:calc=x"), std::string("5:=4"),
        std::string("5:calc="), std::string("5:calc= 4"), std::string("5:calc=99999999999"), std::string("6:none"),
        std::string("6:main=x"), std::string("4:"), std::string("99:x"), std::string("9"), std::string("09:"),
        std::string("9:\xff"), std::string("5:\xff=1"), std::string("8:\xc3")}) {
    link.Paused = true;
    link.Step = true;
    link.Dispatch(text);
    EXPECT_TRUE(link.Paused) << text;
    EXPECT_TRUE(link.Step) << text;
    EXPECT_EQ(link.Breakpoints.Count(), 1) << text;
  }
}

TEST(DebuggerLinkDispatch, NamesMetBeforeFindBreakpointsSetLater) {
  const TUnitNames names;
  TBreakpointList list;
  EXPECT_FALSE(list.Contains(names.Main, 3));
  EXPECT_FALSE(list.Contains(names.Calc, 3));
  list.Add("main=3");
  EXPECT_TRUE(list.Contains(names.Main, 3));
  EXPECT_FALSE(list.Contains(names.Calc, 3));
  list.Add("CALC=3");
  EXPECT_TRUE(list.Contains(names.Calc, 3));
  list.Remove("main=3");
  EXPECT_FALSE(list.Contains(names.Main, 3));
  EXPECT_TRUE(list.Contains(names.Calc, 3));
}

// --- The host in this process -------------------------------------------------------------------------

class DebugHostTest : public testing::Test {
 protected:
  void SetUp() override {
    InitBindingUnits();
    FApp = new TApplication(nullptr);
    FApp->Initialize();
  }
  void TearDown() override {
    FApp->Free();
    DoneBindingUnits();
    SetCommandLine(0, nullptr);
  }
  TVelmoApp* Start(std::vector<std::string> AArgs) {
    AArgs.insert(AArgs.begin(), "varnel");
    std::vector<char*> argv;
    for (std::string& arg : AArgs) argv.push_back(arg.data());
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
    return TVelmoApp::Create(FApp);
  }

  TTempDir FRuntime, FHome, FFiles;
  TEnvSetting FRuntimeSetting{"XDG_RUNTIME_DIR", FRuntime.Path()};
  TEnvSetting FHomeSetting{"HOME", FHome.Path()};
  TApplication* FApp = nullptr;
};

TEST_F(DebugHostTest, WithoutTheLinkNoNoticesAreCompiledIn) {
  testing::internal::CaptureStdout();
  TVelmoApp* host = Start({kProjects + "debug_calc.xml"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "6\n");
  EXPECT_EQ(host->Debugger(), nullptr);
  EXPECT_FALSE(host->Compiler()->DebugMode);
  EXPECT_FALSE(host->Compiler()->OnExecuteInstruction);
  EXPECT_FALSE(host->Compiler()->OnAfterCallProc);
  host->Free();
}

// An exception that reaches the application's handler while the program is
// stepped goes to the environment ("3:") before the error box.
TEST_F(DebugHostTest, AnExceptionWhileSteppingIsSentBeforeTheBox) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const std::string transcript = FFiles.Path() + "transcript";
  const std::string rules = Rules({On("5:.*", {Send("8:")}, 0)});
  const pid_t peer = fork();
  if (peer == 0) {
    dup2(ready[1], STDOUT_FILENO);
    execl(Python(), Python(), kPeer.c_str(), "--transcript", transcript.c_str(), "--rules", rules.c_str(), "--id",
          "ide-in-process", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  // The peer's ready line may arrive in pieces: read up to its line end.
  std::string line;
  char c = 0;
  while (line.size() < 64 && read(ready[0], &c, 1) == 1) {
    line += c;
    if (c == '\n') break;
  }
  close(ready[0]);
  EXPECT_EQ(line, "ide-in-process\n");

  testing::internal::CaptureStdout();
  TVelmoApp* host = Start({kProjects + "debug_calc.xml", "T", "ide-in-process"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "6\n");
  ASSERT_NE(host->Debugger(), nullptr);
  EXPECT_TRUE(host->Debugger()->Step);
  testing::internal::CaptureStderr();
  try {
    RaiseNew<Exception>("Сбой в обработчике");
  } catch (...) {
    FApp->HandleException(FApp);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), FApp->Title() + "\nСбой в обработчике\n");
  host->Free();
  int status = 0;
  waitpid(peer, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::vector<std::string> events = Events(Lines(ReadText(transcript)));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], "3:Сбой в обработчике");
  EXPECT_EQ(events.back(), "9:");
}

}  // namespace
