// The host object in this process: what a run leaves in its module list, a
// second compilation, and the application-wide exception handler.
#include <gtest/gtest.h>


#include "bindings/bindings.h"
#include "host/VelmoMachineMain.h"
#include "platform/app/application.h"
#include "platform/ibx/ibx.h"
#include "platform/rtl/environment.h"
#include "tests/support/files.h"

namespace {

using test_support::TTempDir;

const char* const kVelmoProject = R"(<VelmoEngineApp><Metadata>
  <Main><Code>program Main; uses расчёт; begin ShowMessage(GREETING + Suffix); Application.Terminate; end.</Code></Main>
  <Unused><Code>unit Unused; interface implementation end.</Code></Unused>
  <РАСЧЁТ><Code>unit Расчёт; interface const Suffix = '!'; implementation end.</Code></РАСЧЁТ>
</Metadata></VelmoEngineApp>)";

class VelmoAppTest : public testing::Test {
 protected:
  void SetUp() override {
    InitBindingUnits();
    FApp = new TApplication(nullptr);
    FApp->Initialize();
    FSavedHome = GetEnvironmentVariable("HOME");
    SetEnvironmentVariable("HOME", FHome.Path());
  }
  void TearDown() override {
    FApp->Free();
    DoneBindingUnits();
    SetEnvironmentVariable("HOME", FSavedHome);
    SetCommandLine(0, nullptr);
  }
  // The host's start-up with AProject as the command line's project.
  TVelmoApp* Start(const std::string& AProject) {
    std::string program = "varnel";
    char* argv[] = {program.data(), const_cast<char*>(AProject.c_str())};
    SetCommandLine(2, argv);
    return TVelmoApp::Create(FApp);
  }

  TApplication* FApp = nullptr;
  TTempDir FHome;
  AnsiString FSavedHome;
};

TEST_F(VelmoAppTest, UsedModulesAreMarkedAndALaterCompilationHasNoEvarsConstants) {
  FHome.Write(".VarnelPascal/evars.cfg", "greeting=привет\n");
  const std::string project = FHome.Write("project.xml", kVelmoProject);
  testing::internal::CaptureStdout();
  TOwned<TVelmoApp> host(Start(project));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "привет!\n");
  EXPECT_FALSE(host->NoRun());
  EXPECT_TRUE(FApp->Terminated());
  ASSERT_EQ(host->Modules()->Count(), 3);
  // Main, Unused, РАСЧЁТ: the main program and the unit found by its
  // lower-case name are used.
  EXPECT_TRUE(host->Modules()->Nodes(0)->Used);
  EXPECT_FALSE(host->Modules()->Nodes(1)->Used);
  EXPECT_TRUE(host->Modules()->Nodes(2)->Used);

  testing::internal::CaptureStderr();
  host->CompileAndRun();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Ошибка] Main(1,46): Неизвестный идентификатор 'GREETING'\n");
}

TEST_F(VelmoAppTest, NoProjectMeansNoRun) {
  TOwned<TVelmoApp> host(Start(""));
  EXPECT_TRUE(host->NoRun());
  EXPECT_EQ(host->Compiler()->Name(), "PScript");
  EXPECT_EQ(host->Name(), "VPApplication");
}

TEST_F(VelmoAppTest, ExceptionHandlerConvertsMessagesThatAreNotUtf8) {
  FApp->SetTitle("Касса");
  struct TCase {
    const char* Message;
    const char* Shown;
  };
  const TCase cases[] = {
      {"Ошибка", "Ошибка"},
      // "Ошибка" in code page 1251, the compiler's default Windows code page.
      {"\xCE\xF8\xE8\xE1\xEA\xE0", "Ошибка"},
      {"ok \xFF", "ok я"},
  };
  for (const TCase& c : cases) {
    Exception error(c.Message);
    testing::internal::CaptureStderr();
    TVelmoApp::ApplicationException(nullptr, &error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("Касса\n") + c.Shown + "\n");
  }
}

// A Firebird user exception (SQL code -836 with either engine code) shows
// only its own text, the message's third line; other errors, and a user
// exception of two lines, show all of it.
TEST_F(VelmoAppTest, ExceptionHandlerShowsTheTextOfAFirebirdUserException) {
  FApp->SetTitle("Касса");
  const char* userException = "exception 1\nE_REFUSED\nНельзя: остаток меньше нуля\nAt procedure 'REFUSE' line: 1, col: 20";
  struct TCase {
    Integer SQLCode, EngineCode;
    const char* Message;
    const char* Shown;
  };
  const TCase cases[] = {
      {-836, kIscExcept, userException, "Нельзя: остаток меньше нуля"},
      {-836, kIscExcept2, userException, "Нельзя: остаток меньше нуля"},
      {-836, kIscExcept, "exception 1\nE_REFUSED", "exception 1\nE_REFUSED"},
      {-836, 335544321, userException, userException},
      {-204, kIscExcept, userException, userException},
  };
  for (const TCase& c : cases) {
    EIBInterBaseError error(c.SQLCode, c.EngineCode, c.Message);
    testing::internal::CaptureStderr();
    TVelmoApp::ApplicationException(nullptr, &error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("Касса\n") + c.Shown + "\n");
  }
}

TEST_F(VelmoAppTest, ExceptionHandlerShowsNothingBeforeTheApplicationIsInitialised) {
  auto fresh = MakeOwned<TApplication>(nullptr);
  TApplication* saved = Application;
  Application = fresh.get();
  Exception error("not shown");
  testing::internal::CaptureStderr();
  TVelmoApp::ApplicationException(nullptr, &error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  Application = saved;
}

}  // namespace
