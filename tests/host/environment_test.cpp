#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/VelmoMachineMain.h"
#include "platform/rtl/environment.h"
#include "platform/rtl/formatsettings.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"

namespace {

using test_support::TTempDir;

// Keeps an environment variable's value and puts it back afterwards.
class TSavedVariable {
 public:
  explicit TSavedVariable(const char* AName) : FName(AName), FValue(GetEnvironmentVariable(AName)) {}
  ~TSavedVariable() { SetEnvironmentVariable(FName, FValue); }

 private:
  AnsiString FName, FValue;
};

TEST(HostDirectories, ScriptDirectoryIsTheFolderPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"dir/app.xml", "dir/"},
      {"/abs/path/app.kv9", "/abs/path/"},
      {"app.xml", ""},
      {"", ""},
      {"http://host/a/b.xml", "http://host/a/"},
      {"ftp://u:p@host/app.xml", "ftp://u:p@host/"},
      {"dir\\app.xml", "dir\\"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(ScriptDirectory(name), expected) << name;
}

TEST(HostDirectories, ProgramDirectoryHoldsTheRunningProgram) {
  EXPECT_EQ(ProgramDirectory(), AnsiString(BinDir()) + "/");
}

TEST(HostDirectories, HomeFromHomeOrThePasswordDatabase) {
  TSavedVariable home("HOME"), tmp("TMPDIR"), temp("TEMP");
  SetEnvironmentVariable("HOME", "/home/u");
  EXPECT_EQ(HomeDirectory(), "/home/u/");
  EXPECT_EQ(LocalSettingsDirectory(), "/home/u/.VarnelPascal/");
  SetEnvironmentVariable("HOME", "/home/u/");
  EXPECT_EQ(HomeDirectory(), "/home/u/");

  SetEnvironmentVariable("HOME", "");
  SetEnvironmentVariable("TMPDIR", "/tmp/shared");
  SetEnvironmentVariable("TEMP", "/tmp/shared");
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  AnsiString expected = entry->pw_dir;
  if (expected.back() != '/') expected += '/';
  EXPECT_EQ(HomeDirectory(), expected);
  EXPECT_EQ(LocalSettingsDirectory(), expected + ".VarnelPascal/");
}

TEST(StartupEnvironment, SetsTheFiveVariables) {
  SetStartupEnvironment("dir/app.xml", "/opt/varnel/", "dir/", "/home/u/.VarnelPascal/");
  EXPECT_EQ(GetEnvironmentVariable("VARNEL_SCRIPT_NAME"), "dir/app.xml");
  EXPECT_EQ(GetEnvironmentVariable("VARNEL_EXE_DIR"), "/opt/varnel/");
  EXPECT_EQ(GetEnvironmentVariable("VARNEL_SCRIPT_DIR"), "dir/");
  EXPECT_EQ(GetEnvironmentVariable("VARNEL_EXE_PID"), std::to_string(getpid()));
  EXPECT_EQ(GetEnvironmentVariable("VARNEL_LOCALSET_DIR"), "/home/u/.VarnelPascal/");
  // An empty folder part removes the variable.
  SetStartupEnvironment("app.xml", "/opt/varnel/", "", "/home/u/.VarnelPascal/");
  EXPECT_EQ(std::getenv("VARNEL_SCRIPT_DIR"), nullptr);
}

std::vector<std::string> Lines(const TStrings* AList) {
  std::vector<std::string> r;
  for (Integer i = 0; i < AList->Count(); ++i) r.push_back(AList->Strings(i));
  return r;
}

std::vector<std::string> Constants(const TStrings* AList) {
  std::vector<std::string> r;
  for (const auto& c : EvarsConstants(AList)) r.push_back(c.Name + "=" + c.Value);
  return r;
}

class EvarsTest : public ::testing::Test {
 protected:
  void SetUp() override { FLines = new TStringList(); }
  void TearDown() override {
    FLines->Free();
    for (const char* name : {"VPE_ALPHA", "VPE_LOWER", "VPE_EMPTY", "VPE_DUP", "VPE_ПУТЬ", "VPE_SPACED ", "VPE_NEW"})
      SetEnvironmentVariable(name, "");
  }
  TTempDir FExe, FLocal;
  TStringList* FLines = nullptr;
};

TEST_F(EvarsTest, ProgramFolderThenPerUserFolder) {
  SetEnvironmentVariable("VPE_EMPTY", "was set");
  FExe.Write("evars.cfg", test_support::Lines({"VPE_Alpha=1", "vpe_lower=x", "VPE_EMPTY=", "no equals sign",
                                                "=no name", "VPE_DUP=exe", "vpe_путь=значение", "VPE_SPACED = v ",
                                                "VPE_EXPR=a=b"},
                                               "\r\n"));
  FLocal.Write("evars.cfg", test_support::Lines({"VPE_DUP=user", "VPE_ALPHA=", "VPE_NEW=n"}));
  ReadEvarsFiles(FExe.Path(), FLocal.Path(), FLines);

  EXPECT_EQ(std::getenv("VPE_ALPHA"), nullptr);  // the per-user file removed it
  EXPECT_EQ(std::getenv("VPE_EMPTY"), nullptr);
  EXPECT_EQ(std::getenv("vpe_lower"), nullptr);
  EXPECT_EQ(GetEnvironmentVariable("VPE_LOWER"), "x");
  EXPECT_EQ(GetEnvironmentVariable("VPE_DUP"), "user");
  EXPECT_EQ(GetEnvironmentVariable("VPE_ПУТЬ"), "значение");
  EXPECT_EQ(GetEnvironmentVariable("VPE_SPACED "), " v ");
  EXPECT_EQ(GetEnvironmentVariable("VPE_EXPR"), "a=b");
  EXPECT_EQ(GetEnvironmentVariable("VPE_NEW"), "n");
  SetEnvironmentVariable("VPE_EXPR", "");

  EXPECT_EQ(Lines(FLines), (std::vector<std::string>{"VPE_Alpha=1", "vpe_lower=x", "VPE_EMPTY=", "no equals sign",
                                                     "=no name", "VPE_DUP=exe", "vpe_путь=значение",
                                                     "VPE_SPACED = v ", "VPE_EXPR=a=b", "VPE_DUP=user", "VPE_ALPHA=",
                                                     "VPE_NEW=n"}));
  // Constants under upper-case names; a name given by both files twice.
  EXPECT_EQ(Constants(FLines),
            (std::vector<std::string>{"VPE_ALPHA=1", "VPE_LOWER=x", "VPE_DUP=exe", "VPE_ПУТЬ=значение",
                                      "VPE_SPACED = v ", "VPE_EXPR=a=b", "VPE_DUP=user", "VPE_NEW=n"}));
}

TEST_F(EvarsTest, MissingFilesAreSkipped) {
  ReadEvarsFiles(FExe.Path(), FLocal.Path(), FLines);
  EXPECT_EQ(FLines->Count(), 0);
  FLocal.Write("evars.cfg", "VPE_NEW=n\n");
  ReadEvarsFiles(FExe.Path(), FLocal.Path(), FLines);
  EXPECT_EQ(Lines(FLines), std::vector<std::string>{"VPE_NEW=n"});
  EXPECT_EQ(GetEnvironmentVariable("VPE_NEW"), "n");
  FLines->Clear();
  ReadEvarsFiles(FExe.Path() + "nowhere/", FLocal.Path() + "nowhere/", FLines);
  EXPECT_EQ(FLines->Count(), 0);
}

TEST(FormatDefaults, RussianSettings) {
  const TFormatSettings saved = FormatSettings();
  SetRussianFormatSettings();
  const TFormatSettings& fs = FormatSettings();
  EXPECT_EQ(fs.LongDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(fs.ShortDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(fs.DateSeparator, '.');
  EXPECT_EQ(fs.TimeSeparator, ':');
  EXPECT_EQ(fs.ThousandSeparator, ' ');
  EXPECT_EQ(fs.CurrencyString, "р.");
  EXPECT_EQ(fs.DecimalSeparator, saved.DecimalSeparator);
  EXPECT_EQ(fs.ShortMonthNames[0], "января");
  EXPECT_EQ(fs.ShortMonthNames[11], "декабря");
  EXPECT_EQ(fs.LongMonthNames[4], "Май");
  EXPECT_EQ(fs.LongDayNames[0], "Воскресенье");
  EXPECT_EQ(fs.ShortDayNames[6], "Сб");
  FormatSettings() = saved;
}

}  // namespace
