// Script fixtures of the report bindings: every scripts/report/NAME.pas runs
// through vprun in a temporary folder ("$DIR/" is that folder, "$FIXTURE"
// the hand-written report file of the report engine's tests) and prints
// NAME.out; the PDF file the people script exports holds its pages and texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "bindings/docs/vpi_LazReport.h"
#include "tests/bindings/support/vprun_script.h"
#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

const fs::path kRoot = fs::path(TestDir()) / "bindings" / "scripts" / "report";
const std::string kFixture = (fs::path(TestDir()) / "report" / "fixtures" / "people.lrf").string();

TOutcome RunFixture(const TTempDir& ADir, const std::string& AName) {
  std::string source = ReadFileBytes((kRoot / (AName + ".pas")).string());
  for (std::size_t at; (at = source.find("$FIXTURE")) != std::string::npos;) source.replace(at, 8, kFixture);
  return RunScriptIn(ADir, source);
}

TEST(ReportScripts, PeopleReportPreparedAndExported) {
  TTempDir dir;
  const TOutcome outcome = RunFixture(dir, "people");
  EXPECT_EQ(outcome.Err, "");
  ExpectFixtureOutput(outcome, (kRoot / "people.out").string());
  if (!HaveProgram("pdftotext") || !HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  const std::string pdf = dir.File("people.pdf");
  EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(pdf)).find("Pages:           1"), std::string::npos);
  const std::string text = RunCommand("pdftotext " + ShellQuote(pdf) + " -");
  for (const char* s : {"Список людей: из скрипта", "Одна тысяча двести тридцать четыре рубля 50 копеек",
                        "две тысячи |-2|5", "ООО Ромашка, ответ 1 + 2", "Город: Тверь",
                        "Итого по городу: 1500.00 (5 чел.)", "Всего: 7800.00", "Страница 1 из 1"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

// The dictionary, the exports, the report printer and the platform
// printer writing PDF files: the report's page 1 twice, and an empty page
// with its title.
TEST(ReportScripts, ValuesExportsAndPrintingToFiles) {
  TTempDir dir;
  const TOutcome outcome = RunFixture(dir, "printing");
  EXPECT_EQ(outcome.Err, "");
  ExpectFixtureOutput(outcome, (kRoot / "printing.out").string());
  if (!HaveProgram("pdftotext") || !HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  const std::string printed = dir.File("printed.pdf");
  EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(printed)).find("Pages:           2"), std::string::npos);
  const std::string text = RunCommand("pdftotext " + ShellQuote(printed) + " -");
  for (const char* s : {"Список людей: по ГОРОДАМ", "Город: Псков", "3 Псков", "Стр. 1"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  const std::string canvas = dir.File("canvas.pdf");
  const std::string info = RunCommand("pdfinfo " + ShellQuote(canvas));
  EXPECT_NE(info.find("Title:           Холст"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  if (const char* keep = std::getenv("VARNEL_KEEP_REPORT_PDF")) {
    fs::copy_file(printed, std::string(keep) + "/printed.pdf", fs::copy_options::overwrite_existing);
    fs::copy_file(canvas, std::string(keep) + "/canvas.pdf", fs::copy_options::overwrite_existing);
  }
}

}  // namespace

namespace {

// The function library's texts, through the report engine's parser as a
// report expression reaches them.
TEST(ReportFunctions, SumpropIntpropisAndCeil) {
  InitLazReportUnit();
  InitLazReportUnit();  // a second start-up adds no second library
  const struct {
    const char* Expr;
    const char* Text;
  } cases[] = {
      {"SUMPROP(1234.5, False, True)", "Одна тысяча двести тридцать четыре рубля 50 копеек"},
      {"SUMPROP(21, True, False)", "двадцать один руб. 00 коп."},
      {"sumprop(2 + 3, False, False)", "пять рублей 00 копеек"},
      {"INTPROPIS(2000, False)", "две тысячи "},
      {"INTPROPIS(0, True)", ""},
      {"IntPropis(1001, True)", "Одна тысяча один "},
      {"CEIL(2.1)", "3"},
      {"CEIL(-2.1)", "-2"},
      {"CEIL(5)", "5"},
      {"ceil(10 / 4)", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expr);
    EXPECT_EQ(VarToStr(frParser()->Calc(c.Expr)), c.Text);
  }
  EXPECT_EQ(frParser()->Calc("CEIL(-2.1)").VType(), varInteger);
  int found = 0;
  for (const auto& d : frFunctionDescriptions()) {
    if (d.Name == "SUMPROP")
      found += d.Category == "String" &&
               d.Description == "SUMPROP(<Value>, <SmallFormat>, <UpperFirst>)/Return money as text";
    if (d.Name == "INTPROPIS")
      found +=
          d.Category == "String" && d.Description == "INTPROPIS(<Value>, <UpperFirst>)/Return Integer digit as text";
    if (d.Name == "CEIL") found += d.Category == "Math" && d.Description == "CEIL(<Value>)/Round up";
  }
  EXPECT_EQ(found, 3);
  // A flag that is no Boolean fails inside the library.
  try {
    frParser()->Calc("SUMPROP(1, 'maybe', False)");
    ADD_FAILURE() << "no error";
  } catch (RaisedException&) {
  }
  DoneLazReportUnit();
  EXPECT_THROW(frParser()->Calc("CEIL(1)"), RaisedException);
}

}  // namespace
