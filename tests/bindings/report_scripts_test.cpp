// Script fixtures of the report bindings: every scripts/report/NAME.pas runs
// through vprun in a temporary folder ("$DIR/" is that folder, "$FIXTURE"
// the hand-written report file of the report engine's tests) and prints
// NAME.out; the PDF file the people script exports holds its pages and texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "bindings/documents/vpi_LazReport.h"
#include "tests/bindings/support/vprun_script.h"
#include "tests/support/paths.h"
#include "tests/support/test_servers.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

const fs::path kReportRoot = fs::path(TestDir()) / "bindings" / "scripts" / "report";
const std::string kFixture = (fs::path(TestDir()) / "report" / "fixtures" / "people.lrf").string();

// Runs scripts/report/NAME.pas beside the unit the scripts share.
TOutcome RunReportFixture(const TTempDir& ADir, const std::string& AName,
                    const std::map<std::string, std::string>& AEnv = {}) {
  std::string unit = ReadFileBytes((kReportRoot / "reportdata.pas").string());
  for (std::size_t at; (at = unit.find("$DIR/")) != std::string::npos;) unit.replace(at, 5, ADir.Path());
  ADir.Write("reportdata.pas", unit);
  std::string source = ReadFileBytes((kReportRoot / (AName + ".pas")).string());
  for (std::size_t at; (at = source.find("$FIXTURE")) != std::string::npos;) source.replace(at, 8, kFixture);
  return RunScriptIn(ADir, source, {}, AEnv);
}

// A CUPS server of the test's own on 127.0.0.1 (cupsd in the foreground,
// everything in a temporary folder) with one raw printer "ReportsPDF" whose
// backend keeps each job as Out()/job-N.pdf.  Stopped when it goes.
class TReportCupsd {
 public:
  static bool Available() {
    return fs::exists("/usr/sbin/cupsd") && fs::exists("/usr/sbin/lpadmin") && fs::exists("/usr/lib/cups/daemon/cups-exec");
  }
  TReportCupsd() {
    FPort = test_servers::FreePort();
    const std::string root = FDir.Path();
    for (const char* d : {"spool", "tmp", "cache", "state", "log", "out", "bin/backend"})
      fs::create_directories(fs::path(root) / d);
    fs::permissions(fs::path(root) / "out", fs::perms::all);
    fs::permissions(fs::path(root) / "tmp", fs::perms::all);
    fs::create_directory_symlink("/usr/lib/cups/daemon", fs::path(root) / "bin" / "daemon");
    FDir.Write("cupsd.conf", "Listen 127.0.0.1:" + std::to_string(FPort) +
                                 "\nServerName 127.0.0.1\nLogLevel warn\nBrowsing No\nDefaultAuthType None\n"
                                 "WebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                                 "  </Limit>\n</Policy>\n");
    std::string files = "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nTempDir " + root +
                        "/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nAccessLog " + root +
                        "/log/access_log\nErrorLog " + root + "/log/error_log\nPageLog " + root +
                        "/log/page_log\nDataDir /usr/share/cups\nServerBin " + root +
                        "/bin\nFatalErrors none\n";
    if (getuid() == 0) files += "SystemGroup root\n";
    FDir.Write("cups-files.conf", files);
    const std::string backend = FDir.Write("bin/backend/pdfsave",
                                           "#!/bin/sh\n[ $# -eq 0 ] && exit 0\ndir=\"${DEVICE_URI#pdfsave:}\"\n"
                                           "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$dir/job-$1.pdf\"\n");
    fs::permissions(backend, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    FPid = fork();
    if (FPid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const std::string conf = root + "/cupsd.conf", filesConf = root + "/cups-files.conf";
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", filesConf.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 100 && !test_servers::Listening(FPort); ++i) usleep(100000);
    int status = 0;
    FLog = RunProgram({"/usr/sbin/lpadmin", "-h", Server(), "-p", "ReportsPDF", "-E", "-v", "pdfsave:" + Out(), "-m", "raw"},
                      &status);
    FReady = test_servers::Listening(FPort) && status == 0;
    if (!FReady)
      FLog += "status " + std::to_string(status) + " listening " + std::to_string(test_servers::Listening(FPort)) + "\n" +
              ReadFileBytes(root + "/log/error_log");
  }
  ~TReportCupsd() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
  }
  TReportCupsd(const TReportCupsd&) = delete;
  TReportCupsd& operator=(const TReportCupsd&) = delete;
  bool Ready() const { return FReady; }
  const std::string& Log() const { return FLog; }
  std::string Server() const { return "127.0.0.1:" + std::to_string(FPort); }
  std::string Out() const { return FDir.Path() + "/out"; }
  // The files the printer made, waiting up to ten seconds for ACount.
  std::vector<std::string> Jobs(std::size_t ACount) const {
    std::vector<std::string> jobs;
    for (int i = 0; i < 100; ++i) {
      jobs.clear();
      for (const auto& e : fs::directory_iterator(Out())) jobs.push_back(e.path().string());
      if (jobs.size() >= ACount) break;
      usleep(100000);
    }
    return jobs;
  }

 private:
  TTempDir FDir;
  int FPort = 0;
  pid_t FPid = -1;
  bool FReady = false;
  std::string FLog;
};

TEST(ReportScripts, PeopleReportPreparedAndExported) {
  TTempDir dir;
  const TOutcome outcome = RunReportFixture(dir, "people");
  EXPECT_EQ(outcome.Err, "");
  ExpectFixtureOutput(outcome, (kReportRoot / "people.out").string());
  if (!HaveProgram("pdftotext") || !HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  const std::string pdf = dir.File("people.pdf");
  EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(pdf)).find("Pages:           1"), std::string::npos);
  const std::string text = RunCommand("pdftotext " + ShellQuote(pdf) + " -");
  for (const char* s : {"Список людей: из скрипта", "Одна тысяча двести тридцать четыре рубля 50 копеек",
                        "две тысячи |-2|5", "ООО Ромашка, ответ 1 + 2", "Город: Тверь",
                        "Итого по городу: 1500.00 (5 чел.)", "Всего: 7800.00", "Страница 1 из 1"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

// An invoice over SQLite: each group footer names its own group (in the
// text export of the report from its file and from both file forms again,
// and in the PDF); cells filled by their scripts' colour names in the PDF
// and the HTML; a summary note of 150 lines goes on over the pages, every
// line once, in order.
TEST(ReportScripts, InvoiceOverSqliteWithGroupsColoursAndALongNote) {
  TTempDir dir;
  const TOutcome outcome = RunReportFixture(dir, "invoice");
  EXPECT_EQ(outcome.Err, "");
  ExpectFixtureOutput(outcome, (kReportRoot / "invoice.out").string());
  const std::string html = ReadFileBytes(dir.File("invoice.html"));
  EXPECT_NE(html.find("background:#ffff00;"), std::string::npos);
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  const std::string text = RunCommand("pdftotext -layout " + ShellQuote(dir.File("invoice.pdf")) + " -");
  std::size_t at = 0;
  for (const char* line : {"Итого по группе Бакалея: 220.00 (20 поз.)",
                           "Итого по группе Молочные продукты: 620.00 (20 поз.)",
                           "Итого по группе Хозтовары: 1020.00 (20 поз.)"}) {
    const std::size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line;
    if (found != std::string::npos) at = found;
  }
  for (int i = 1; i <= 150; ++i) {
    const std::string line = "Строка примечания " + std::to_string(i) + "\n";
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    EXPECT_EQ(text.find(line, found + 1), std::string::npos) << line;
    at = found;
  }
  // The yellow cells on the first page (pdftoppm at 96 dots an inch).
  RunCommand("pdftoppm -r 96 -f 1 -l 1 -singlefile " + ShellQuote(dir.File("invoice.pdf")) + " " +
             ShellQuote(dir.File("page")));
  const std::string ppm = ReadFileBytes(dir.File("page.ppm"));
  EXPECT_NE(ppm.find(std::string("\xFF\xFF\x00\xFF\xFF\x00\xFF\xFF\x00", 9)), std::string::npos);
}

// A report's Options and a dataset's range as the script sets them.
TEST(ReportScripts, OptionsAndRangesSetByTheScript) {
  TTempDir dir;
  const TOutcome outcome = RunReportFixture(dir, "options");
  EXPECT_EQ(outcome.Err, "");
  ExpectFixtureOutput(outcome, (kReportRoot / "options.out").string());
}

// A cross-tab from its hand-written file: months across, people down, the
// totals of each; seven months go on two sheets.  Each row of the table is
// one line of the PDF's text.
TEST(ReportScripts, CrossTabFromItsXmlFile) {
  TTempDir dir;
  const TOutcome outcome = RunReportFixture(dir, "cross");
  EXPECT_EQ(outcome.Err, "");
  ExpectFixtureOutput(outcome, (kReportRoot / "cross.out").string());
  if (!HaveProgram("pdftotext") || !HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  const struct {
    const char* File;
    int Page;
    std::vector<const char*> Rows;
  } cases[] = {
      {"cross.pdf", 1, {"Сотрудник +Январь +Февраль +Март +Итого", "Сотрудник 1 +100 +200 +300 +600",
                        "Сотрудник 3 +300 +600 +900 +1800", "Всего +600 +1200 +1800 +3600", "Лист 1 из 1"}},
      {"wide.pdf", 1, {"Сотрудник +Январь +Февраль +Март +Апрель +Май$", "Сотрудник 2 +200 +400 +600 +800 +1000$",
                       "Лист 1 из 2"}},
      {"wide.pdf", 2, {"Сотрудник +Июнь +Июль +Итого", "Сотрудник 2 +1200 +1400 +5600", "Всего +3600 +4200 +16800",
                       "Лист 2 из 2"}},
  };
  for (const auto& c : cases) {
    const std::string pdf = dir.File(c.File), page = std::to_string(c.Page);
    const std::string text = RunCommand("pdftotext -layout -f " + page + " -l " + page + " " + ShellQuote(pdf) + " -");
    for (const char* row : c.Rows)
      EXPECT_TRUE(std::regex_search(text, std::regex(row, std::regex::multiline))) << c.File << " " << row << "\n" << text;
  }
  EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(dir.File("wide.pdf"))).find("Pages:           2"), std::string::npos);
  if (const char* keep = std::getenv("VARNEL_KEEP_REPORT_PDF"))
    fs::copy_file(dir.File("cross.pdf"), std::string(keep) + "/cross.pdf", fs::copy_options::overwrite_existing);
}

// A page laid out by the script in columns and rows (OnManualBuild): the
// page's column and row members, its run-time objects and constructors.
TEST(ReportScripts, ColumnsAndRowsOfAManualPage) {
  TTempDir dir;
  const TOutcome outcome = RunReportFixture(dir, "columns");
  EXPECT_EQ(outcome.Err, "");
  ExpectFixtureOutput(outcome, (kReportRoot / "columns.out").string());
}

// Pages "1-2" of a two-page report, two copies, printed on the CUPS printer
// of the test's server: one job whose PDF holds the four pages.
TEST(ReportScripts, PrintingOnACupsPrinter) {
  if (!TReportCupsd::Available()) GTEST_SKIP() << "cupsd or lpadmin missing";
  TReportCupsd cups;
  ASSERT_TRUE(cups.Ready()) << cups.Log();
  TTempDir dir;
  const TOutcome outcome = RunReportFixture(dir, "cups", {{"CUPS_SERVER", cups.Server()}});
  EXPECT_EQ(outcome.Err, "");
  ExpectFixtureOutput(outcome, (kReportRoot / "cups.out").string());
  const std::vector<std::string> jobs = cups.Jobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  if (!HaveProgram("pdftotext") || !HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(jobs[0])).find("Pages:           4"), std::string::npos);
  const std::string text = RunCommand("pdftotext " + ShellQuote(jobs[0]) + " -");
  std::size_t first = 0, second = 0;
  for (std::size_t at = 0; (at = text.find("Страница 1 из 2", at)) != std::string::npos; ++at) ++first;
  for (std::size_t at = 0; (at = text.find("Страница 2 из 2", at)) != std::string::npos; ++at) ++second;
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(second, 2u);
  EXPECT_NE(text.find("Город: Вологда"), std::string::npos);
  if (const char* keep = std::getenv("VARNEL_KEEP_REPORT_PDF"))
    fs::copy_file(jobs[0], std::string(keep) + "/cups-job.pdf", fs::copy_options::overwrite_existing);
}

// The dictionary, the exports, the report printer and the platform
// printer writing PDF files: the report's page 1 twice, and an empty page
// with its title.
TEST(ReportScripts, ValuesExportsAndPrintingToFiles) {
  TTempDir dir;
  const TOutcome outcome = RunReportFixture(dir, "printing");
  EXPECT_EQ(outcome.Err, "");
  ExpectFixtureOutput(outcome, (kReportRoot / "printing.out").string());
  if (!HaveProgram("pdftotext") || !HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  const std::string printed = dir.File("printed.pdf");
  EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(printed)).find("Pages:           2"), std::string::npos);
  const std::string text = RunCommand("pdftotext " + ShellQuote(printed) + " -");
  // The memo's format (0.00) shows each of its values.
  for (const char* s : {"Список людей: по ГОРОДАМ", "Город: Псков", "3.00 Псков", "Стр. 1"})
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
