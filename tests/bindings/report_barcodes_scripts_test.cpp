// The barcode objects of reports reached from a script: a report file that
// names them loads, prepares and exports to PDF; the 1-D barcode view is a
// class the script names.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/bindings/support/vprun_script.h"
#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

TEST(ReportScripts, BarcodeObjectsLoadPrepareAndExport) {
  const fs::path root = fs::path(TestDir()) / "bindings" / "scripts" / "report";
  const std::string report = (fs::path(TestDir()) / "report" / "fixtures" / "barcodes.lrf").string();
  std::string source = ReadFileBytes((root / "barcodes.pas").string());
  for (std::size_t at; (at = source.find("$BARCODES")) != std::string::npos;) source.replace(at, 9, report);
  TTempDir dir;
  const TOutcome outcome = RunScriptIn(dir, source);
  EXPECT_EQ(outcome.Err, "");
  ExpectFixtureOutput(outcome, (root / "barcodes.out").string());
  if (!HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(dir.File("goods.pdf"))).find("Pages:           2"), std::string::npos);
}

}  // namespace
