// A report exported to PDF without a display embeds the fonts its memos
// name, as installed (pdffonts reads them from the file): a monospaced
// column stays monospaced.  The tests' environment (VARNEL_PINNED_FONTS=1)
// pins the DejaVu fonts instead.  Each test runs in a process of its own,
// as fontconfig's configuration is the process's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/report/report.h"
#include "platform/ui/headless.h"
#include "tests/report/report_views.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

const char* const kFamilies[] = {"Nimbus Mono PS", "Lato", "Nimbus Sans", "C059"};
const char* const kFaces[] = {"NimbusMonoPS-Regular", "Lato-Regular", "NimbusSans-Regular", "C059-Roman"};

// The pdffonts list of a one-page report with a memo in each family; empty
// when a tool or a family is missing.
std::string FontsOfReport(const char* APinned) {
  if (!HaveProgram("pdffonts") || !HaveProgram("fc-list")) return "";
  for (const char* family : kFamilies)
    if (RunCommand(std::string("fc-list ") + ShellQuote(family) + " family").empty()) return "";
  setenv("VARNEL_PINNED_FONTS", APinned, 1);
  unsetenv("DISPLAY");
  PinHeadlessFonts();
  EXPECT_EQ(FontsPinned(), *APinned == '1');
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btReportTitle, 40, 200);
  Integer y = 50;
  for (const char* family : kFamilies) {
    TfrMemoView* memo = AddMemo(page, 40, y, 600, 30, std::string(family) + ": счёт № 42, iiii WWWW");
    memo->Font.Name = family;
    memo->Font.Size = 12;
    y += 40;
  }
  EXPECT_TRUE(report->PrepareReport());
  TTempDir dir;
  const std::string pdf = dir.File("/fonts.pdf");
  report->ExportToPDF(pdf);
  return RunCommand("pdffonts " + ShellQuote(pdf));
}

TEST(ReportPdfFonts, WithoutADisplayTheNamedFontsAreEmbedded) {
  const std::string fonts = FontsOfReport("0");
  if (fonts.empty()) GTEST_SKIP() << "poppler-utils or a font missing (scripts/setup.sh --tests installs them)";
  for (const char* face : kFaces) EXPECT_NE(fonts.find(face), std::string::npos) << face << "\n" << fonts;
}

TEST(ReportPdfFonts, TheTestsEnvironmentPinsDejaVu) {
  const std::string fonts = FontsOfReport("1");
  if (fonts.empty()) GTEST_SKIP() << "poppler-utils or a font missing (scripts/setup.sh --tests installs them)";
  for (const char* face : kFaces) EXPECT_EQ(fonts.find(face), std::string::npos) << face << "\n" << fonts;
  EXPECT_NE(fonts.find("DejaVu"), std::string::npos) << fonts;
}

}  // namespace
