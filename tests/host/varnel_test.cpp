// The machine as a process: varnel runs fixture projects (projects/NAME.xml)
// and its standard output, standard error and exit code are compared with
// projects/NAME.out and NAME.err (empty when the file is absent).  In the
// expected texts {PROJECTS}, {EXE_DIR} and {HOME} stand for the fixture
// folder, the program's folder and the home folder of the run.  Every run
// gets a home folder of its own, so no user's settings reach it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "host/vpversion.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/test_servers.h"

namespace {

namespace fs = std::filesystem;
using namespace test_servers;
using namespace test_support;

std::string Replace(std::string S, const std::string& AFrom, const std::string& ATo) {
  for (std::size_t at = S.find(AFrom); at != std::string::npos; at = S.find(AFrom, at + ATo.size()))
    S.replace(at, AFrom.size(), ATo);
  return S;
}

// One run of the machine with its own home folder.
class TRun {
 public:
  // AProgram: the machine's file (a link to it in another folder sees that
  // folder as its program folder).
  explicit TRun(std::string AProgram = kVarnel) : FProgram(std::move(AProgram)) { FHome.Write(".keep", ""); }
  const std::string& Home() const { return FHome.Path(); }
  // Writes a file under the home folder.
  void WriteHome(const std::string& ARelative, const std::string& AContent) const { FHome.Write(ARelative, AContent); }
  void SetEnv(const std::string& AName, const std::string& AValue) { FEnv[AName] = AValue; }

  TOutcome Start(const std::vector<std::string>& AArgs) const {
    std::vector<std::string> args{FProgram};
    args.insert(args.end(), AArgs.begin(), AArgs.end());
    std::map<std::string, std::string> env = FEnv;
    env["HOME"] = FHome.Path();
    // No display: the machine runs headless and its dialogs write texts.
    if (!env.count("DISPLAY")) env["DISPLAY"] = "";
    return RunProcess(args, env);
  }

  // An expected text of the fixtures with its placeholders filled in.
  std::string Expected(const std::string& AText) const {
    const std::string exeDir = FProgram.substr(0, FProgram.rfind('/') + 1);
    return Replace(Replace(Replace(AText, "{PROJECTS}", kProjects), "{EXE_DIR}", exeDir), "{HOME}", FHome.Path());
  }

 private:
  std::string FProgram;
  TTempDir FHome;
  std::map<std::string, std::string> FEnv;
};

// --- Fixture projects ----------------------------------------------------------------

struct TFixture {
  const char* Name;
  int ExitCode;
};

const TFixture kFixtures[] = {
    {"modules", 0},       {"pplus", 0},         {"environment", 0},   {"routines", 0},
    {"compile_error", 0}, {"runtime_error", 217}, {"init_error", 217}, {"wrong_root", 217},
    {"malformed", 217},   {"bad_options", 217},   {"application", 217}, {"timer", 0},
    {"formatset", 0},     {"forms_close", 0},   {"forms_screen", 0},  {"forms_reentry", 0}, {"chart", 0},
    {"dbgrid_million", 0}, {"report_windows", 0}, {"report_preview", 0}, {"report_templates", 0},
    {"limits", 0},
};

class FixtureProject : public testing::TestWithParam<TFixture> {};

TEST_P(FixtureProject, GivesExpectedOutput) {
  const std::string name = GetParam().Name;
  TRun run;
  const TOutcome outcome = run.Start({kProjects + name + ".xml"});
  EXPECT_EQ(outcome.ExitCode, GetParam().ExitCode);
  EXPECT_EQ(outcome.Out, run.Expected(ReadFileBytes(kProjects + name + ".out")));
  EXPECT_EQ(outcome.Err, run.Expected(ReadFileBytes(kProjects + name + ".err")));
}

INSTANTIATE_TEST_SUITE_P(Varnel, FixtureProject, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<TFixture>& AInfo) { return std::string(AInfo.param.Name); });

// Sound on an ALSA null device (a private configuration), with a sound
// file the test makes with sox.
TEST(VarnelSound, ProceduresRunFromTheMessageLoop) {
  TTempDir media;
  ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 " + media.Path() + "short.wav synth 0.3 sine 440").c_str()), 0);
  WriteFileBytes(media.Path() + "asound.conf", "pcm.!default { type null }\n");
  TRun run;
  run.SetEnv("SOUND", media.Path() + "short.wav");
  run.SetEnv("ALSA_CONFIG_PATH", media.Path() + "asound.conf");
  const TOutcome outcome = run.Start({kProjects + "sound.xml"});
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(outcome.Out, ReadFileBytes(kProjects + "sound.out"));
  EXPECT_EQ(outcome.Err, ReadFileBytes(kProjects + "sound.err"));
}

// --- The command line ----------------------------------------------------------------------

TEST(VarnelCommandLine, NoProjectOrAMissingOneEndsQuietly) {
  TRun run;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {kProjects + "no-such-project.xml"}, {""}}) {
    const TOutcome outcome = run.Start(args);
    EXPECT_EQ(outcome.ExitCode, 0);
    EXPECT_EQ(outcome.Out, "");
    EXPECT_EQ(outcome.Err, "");
  }
}

TEST(VarnelCommandLine, DebugArgumentsRunWithoutTheLink) {
  const std::string expected = ReadFileBytes(kProjects + "modules.out");
  // Without the server's name, or with another mode, nothing is asked for.
  TRun run;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{kProjects + "modules.xml", "D"}, {kProjects + "modules.xml", "d", "IDE"}}) {
    const TOutcome outcome = run.Start(args);
    EXPECT_EQ(outcome.Out, expected);
    EXPECT_EQ(outcome.Err, "");
  }
}

// --- Where the project comes from -------------------------------------------------------------

std::string Base64Lines(const std::string& AData) {
  static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < AData.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, AData.size() - i);
    unsigned bits = 0;
    for (std::size_t k = 0; k < 3; ++k) bits = (bits << 8) | (k < n ? static_cast<unsigned char>(AData[i + k]) : 0);
    for (std::size_t k = 0; k < 4; ++k) text += k <= n ? alphabet[(bits >> (18 - 6 * k)) & 63] : '=';
    if (text.size() % 77 == 76) text += "\r\n";
  }
  return text;
}

TEST(VarnelProject, PlainPackedAndServedRunAlike) {
  TTempDir folder;
  const std::string project = ReadFileBytes(kProjects + "modules.xml");
  folder.Write("modules.xml", project);
  folder.Write("modules.kv9", Base64Lines(project));
  THttpServer server(folder.Path());
  const std::string expected = ReadFileBytes(kProjects + "modules.out");
  for (const std::string& name : {folder.Path() + "modules.xml", folder.Path() + "modules.kv9",
                                  server.URL("modules.xml"), server.URL("modules.kv9")}) {
    TRun run;
    const TOutcome outcome = run.Start({name});
    EXPECT_EQ(outcome.ExitCode, 0) << name;
    EXPECT_EQ(outcome.Out, expected) << name;
    EXPECT_EQ(outcome.Err, "") << name;
  }
}

TEST(VarnelProject, PackedExtensionIsCaseSensitive) {
  TTempDir folder;
  const std::string name = folder.Write("modules.KV9", Base64Lines(ReadFileBytes(kProjects + "modules.xml")));
  TRun run;
  const TOutcome outcome = run.Start({name});
  EXPECT_EQ(outcome.ExitCode, 217);
  EXPECT_EQ(outcome.Out, "");
  EXPECT_TRUE(outcome.Err.starts_with("varnel\n")) << outcome.Err;
}

TEST(VarnelProject, AFailedDownloadRunsNothing) {
  TTempDir folder;
  folder.Write("modules.xml", ReadFileBytes(kProjects + "modules.xml"));
  THttpServer http(folder.Path());
  THttpsServer https(folder.Path());
  // An error status is a failed download, and so is a certificate that
  // cannot be verified.
  for (const std::string& url : {http.URL("missing.xml"), https.URL("modules.xml")}) {
    TRun run;
    const TOutcome outcome = run.Start({url});
    EXPECT_EQ(outcome.ExitCode, 0) << url;
    EXPECT_EQ(outcome.Out, "") << url;
    EXPECT_TRUE(outcome.Err.starts_with("Не удалось загрузить проект " + url + ": ")) << outcome.Err;
  }
}

TEST(VarnelProject, ExternalModulesJoinTheModuleList) {
  TTempDir folder;
  folder.Write("lib/Shared.pas",
               "unit Shared;\ninterface\nfunction Twice(S: String): String;\nimplementation\n"
               "function Twice(S: String): String;\nbegin\n  Result := S + S;\nend;\nend.\n");
  const std::string project = folder.Write(
      "app/main.xml",
      "<VelmoEngineApp><Options>object ProjOption: TProjectOptions\n"
      "  ExternalPath = '" + folder.Path() + "missing;${VP_LIB}'\nend</Options>"
      "<Metadata><Main><Code>program Main; uses Shared; begin ShowMessage(Twice('ab')); "
      "Application.Terminate; end.</Code></Main></Metadata></VelmoEngineApp>");
  TRun run;
  run.SetEnv("VP_LIB", folder.Path() + "lib");
  TOutcome outcome = run.Start({project});
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(outcome.Out, "abab\n");
  EXPECT_EQ(outcome.Err, "");

  // A companion that holds no component text ends the start-up.
  folder.Write("lib/Shared.md", "<Other/>");
  outcome = run.Start({project});
  EXPECT_EQ(outcome.ExitCode, 217);
  EXPECT_EQ(outcome.Out, "");
  EXPECT_EQ(outcome.Err, "varnel\n" + folder.Path() + "lib/Shared.md не содержит метаданных\n");
}

// --- The engine version ------------------------------------------------------------------------

std::string VersionProject(Integer AMajor, Integer AMinor, Integer ARevision) {
  return "<VelmoEngineApp><Options>object ProjOption: TProjectOptions\n"
         "  Title = 'Касса'\n"
         "  MinVMajor = " + std::to_string(AMajor) + "\n  MinVMinor = " + std::to_string(AMinor) +
         "\n  MinVRevision = " + std::to_string(ARevision) +
         "\nend</Options><Metadata><Main><Code>program Main; begin ShowMessage('runs'); "
         "Application.Terminate; end.</Code></Main></Metadata></VelmoEngineApp>";
}

TEST(VarnelEngineVersion, AProjectNeedingANewerEngineIsRefused) {
  const TEngineVersion engine = ReadEngineVersion();
  const std::string current =
      std::to_string(engine.Major) + "." + std::to_string(engine.Minor) + "." + std::to_string(engine.Revision);
  struct TCase {
    Integer Major, Minor, Revision;
    bool Runs;
  };
  const TCase cases[] = {
      {engine.Major, engine.Minor, engine.Revision, true},
      {0, 0, 0, true},
      {engine.Major, engine.Minor, engine.Revision + 1, false},
      {engine.Major + 1, 0, 0, false},
  };
  TTempDir folder;
  for (const TCase& c : cases) {
    const std::string required =
        std::to_string(c.Major) + "." + std::to_string(c.Minor) + "." + std::to_string(c.Revision);
    const std::string name = folder.Write("version.xml", VersionProject(c.Major, c.Minor, c.Revision));
    TRun run;
    const TOutcome outcome = run.Start({name});
    EXPECT_EQ(outcome.ExitCode, 0) << required;
    if (c.Runs) {
      EXPECT_EQ(outcome.Out, "runs\n") << required;
      EXPECT_EQ(outcome.Err, "") << required;
    } else {
      EXPECT_EQ(outcome.Out, "") << required;
      EXPECT_EQ(outcome.Err,
                "Касса\n"
                "Программа не может работать с этой версией машины Варнел-Паксаль.\r\n\r\n"
                "Требуется обновление до версии: " + required + "\r\n"
                "Текущая версия: " + current + "\n");
    }
  }
}

// --- evars.cfg ---------------------------------------------------------------------------------

const char* const kEvarsProject = R"(<VelmoEngineApp><Metadata><Main><Code><![CDATA[
program Main;
begin
  ShowMessage('FROMEXE=' + FROMEXE);
  ShowMessage('FROMHOME=' + FROMHOME);
  ShowMessage('SHARED=' + SHARED);
  ShowMessage('$FROMEXE=' + GetEnvironmentVariable('FROMEXE'));
  ShowMessage('$FROMHOME=' + GetEnvironmentVariable('FROMHOME'));
  ShowMessage('$SHARED=[' + GetEnvironmentVariable('SHARED') + ']');
  ShowMessage('$EMPTIED=[' + GetEnvironmentVariable('EMPTIED') + ']');
  ShowMessage('VARNEL_EXE_DIR=' + VARNEL_EXE_DIR);
  Application.Terminate;
end.
]]></Code></Main></Metadata></VelmoEngineApp>)";

// The machine linked into a folder of its own, beside an "evars.cfg".
class VarnelEvars : public testing::Test {
 protected:
  void SetUp() override {
    FProgram = FFolder.Path() + "bin/varnel";
    FFolder.Write("bin/.keep", "");
    std::error_code error;
    fs::create_hard_link(kVarnel, FProgram, error);
    if (error) fs::copy_file(kVarnel, FProgram);
    FProject = FFolder.Write("project/main.xml", kEvarsProject);
  }
  TOutcome Run(const std::string& AExeEvars, const std::string& AHomeEvars) {
    FFolder.Write("bin/evars.cfg", AExeEvars);
    TRun run(FProgram);
    run.WriteHome(".VarnelPascal/evars.cfg", AHomeEvars);
    run.SetEnv("EMPTIED", "set before the start");
    return run.Start({FProject});
  }

  TTempDir FFolder;
  std::string FProgram, FProject;
};

TEST_F(VarnelEvars, PairsBecomeVariablesAndConstants) {
  // Names are upper-cased; an empty value removes the variable and makes no
  // constant; the per-user file comes second, so its values win.
  const TOutcome outcome = Run("FromExe=из папки программы\nEMPTIED=\nShared=exe\nno pair here\n=no name\n",
                               "fromhome=домашнее=значение\nShared=\n");
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(outcome.Err, "");
  EXPECT_EQ(outcome.Out,
            "FROMEXE=из папки программы\n"
            "FROMHOME=домашнее=значение\n"
            "SHARED=exe\n"
            "$FROMEXE=из папки программы\n"
            "$FROMHOME=домашнее=значение\n"
            "$SHARED=[]\n"
            "$EMPTIED=[]\n"
            "VARNEL_EXE_DIR=" + FFolder.Path() + "bin/\n");
}

TEST_F(VarnelEvars, ANameGivenTwiceFailsTheCompilation) {
  struct TCase {
    const char* ExeEvars;
    const char* HomeEvars;
    const char* Name;
  };
  const TCase cases[] = {
      {"FROMEXE=a\nFROMHOME=b\nSHARED=c\n", "fromexe=again\n", "FROMEXE"},
      {"FROMEXE=a\nFROMHOME=b\nSHARED=c\nVARNEL_EXE_DIR=/elsewhere\n", "", "VARNEL_EXE_DIR"},
  };
  for (const TCase& c : cases) {
    const TOutcome outcome = Run(c.ExeEvars, c.HomeEvars);
    EXPECT_EQ(outcome.ExitCode, 0) << c.Name;
    EXPECT_EQ(outcome.Out, "") << c.Name;
    EXPECT_EQ(outcome.Err,
              std::string("[Ошибка] External AddConst(0,0): Идентификатор '") + c.Name + "' объявлен повторно\n");
  }
}

}  // namespace
