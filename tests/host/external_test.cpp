#include <gtest/gtest.h>

#include "platform/rtl/environment.h"
#include "host/VelmoMachineMain.h"
#include "host/projoption.h"
#include "tests/support/test_servers.h"

namespace {

using namespace test_servers;
using test_support::TTempDir;

const char* const Companion = "<?xml version=\"1.0\"?>\n<Object ClassName=\"TForm1\">object Form1: TForm1\nend</Object>";

// A folder of modules: two ".pas" (one written in upper case), a ".vp", other
// files and a folder whose name looks like a module.
void WriteModules(const TTempDir& ADir, const std::string& AFolder) {
  ADir.Write(AFolder + "/form1.pas", "unit form1;\r\nend.");
  ADir.Write(AFolder + "/form1.md", Companion);
  ADir.Write(AFolder + "/Tools.PAS", "unit Tools;");
  ADir.Write(AFolder + "/tools.MD", Companion);  // not the exact companion name
  ADir.Write(AFolder + "/script.vp", "unit script;");
  ADir.Write(AFolder + "/readme.txt", "x");
  ADir.Write(AFolder + "/folder.pas/inner.pas", "unit inner;");
}

struct TRow {
  std::string Name, ClassName, Code, ObjectText;
  bool operator==(const TRow&) const = default;
};

std::vector<TRow> Rows(const TModuleList* AModules) {
  std::vector<TRow> rows;
  for (Integer i = 0; i < AModules->Count(); ++i) {
    const TNodeObject* node = AModules->Nodes(i);
    EXPECT_FALSE(node->Used);
    rows.push_back({AModules->Strings(i), node->ClassName, node->Code, node->ObjectText});
  }
  return rows;
}

void PrintTo(const TRow& R, std::ostream* os) { *os << R.Name << "|" << R.ClassName << "|" << R.Code << "|" << R.ObjectText; }

class ExternalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FModules = new TModuleList();
    FOptions = new TProjectOptions(nullptr);
    FOptions->Language = "PASCAL";
  }
  void TearDown() override {
    FModules->Free();
    FOptions->Free();
  }
  TTempDir FDir;
  TModuleList* FModules = nullptr;
  TProjectOptions* FOptions = nullptr;
};

const TRow Form1{"form1", "TForm1", "unit form1;\nend.\n", "object Form1: TForm1\nend"};
const TRow Tools{"Tools", "", "unit Tools;\n", ""};
const TRow Script{"script", "", "unit script;\n", ""};

TEST_F(ExternalTest, LocalFolder) {
  WriteModules(FDir, "units");
  EXPECT_TRUE(LoadExternalFolder("PASCAL", FDir.Path() + "units", FModules));
  EXPECT_EQ(Rows(FModules), (std::vector<TRow>{Tools, Form1}));
  FModules->Clear();
  EXPECT_TRUE(LoadExternalFolder("VPASCAL", FDir.Path() + "units/", FModules));
  EXPECT_EQ(Rows(FModules), std::vector<TRow>{Script});
  FModules->Clear();
  EXPECT_TRUE(LoadExternalFolder("vpascal", FDir.Path() + "units", FModules));
  EXPECT_EQ(FModules->Count(), 2);
  FModules->Clear();
  EXPECT_FALSE(LoadExternalFolder("PASCAL", FDir.Path() + "missing", FModules));
  EXPECT_FALSE(LoadExternalFolder("PASCAL", "http://127.0.0.1:1/units", FModules));
  EXPECT_FALSE(LoadExternalFolder("PASCAL", "https://127.0.0.1:1/units", FModules));
  EXPECT_EQ(FModules->Count(), 0);
}

TEST_F(ExternalTest, CompanionsMustHoldAnObject) {
  FDir.Write("bad/a.pas", "unit a;");
  FDir.Write("bad/a.md", "<!-- form --><Object ClassName=\"TA\"/>");
  const std::string companion = FDir.Path() + "bad/a.md";
  try {
    LoadExternalFolder("PASCAL", FDir.Path() + "bad", FModules);
    ADD_FAILURE() << "no exception";
  } catch (const RaisedException& e) {
    EXPECT_EQ(e.Object()->ClassType(), Exception::StaticClass());
    EXPECT_EQ(e.Object()->Message(), FDir.Path() + "bad/a.md не содержит метаданных");
  }
  FModules->Clear();
  FDir.Write("bad/a.md", "<Form ClassName=\"TA\"/>");
  EXPECT_THROW(LoadExternalFolder("PASCAL", FDir.Path() + "bad", FModules), RaisedException);
  FModules->Clear();
  FDir.Write("bad/a.md", "<Object>");
  try {
    LoadExternalFolder("PASCAL", FDir.Path() + "bad", FModules);
    ADD_FAILURE() << "no exception";
  } catch (const RaisedException& e) {
    EXPECT_TRUE(e.Object()->Is<EXMLReadError>());
  }
}

TEST_F(ExternalTest, ExternalPathTakesTheFirstReachableEntry) {
  WriteModules(FDir, "second");
  WriteModules(FDir, "with blank");
  FDir.Write("$VPX_UNSET/literal.pas", "unit literal;");
  SetEnvironmentVariable("VPX_BASE", FDir.Path());
  SetEnvironmentVariable("VPX_UNSET", "");
  struct TCase {
    std::string Path;
    std::vector<std::string> Names;
  };
  const TCase cases[] = {
      {FDir.Path() + "missing;" + FDir.Path() + "second", {"Tools", "form1"}},
      {"%VPX_BASE%missing;${VPX_BASE}second;" + FDir.Path() + "with blank", {"Tools", "form1"}},
      // Blanks separate entries unless the entry is quoted.
      {FDir.Path() + "with blank", {}},
      {"\"" + FDir.Path() + "with blank\"", {"Tools", "form1"}},
      // An unset variable stays as written: a folder of that literal name.
      {FDir.Path() + "$VPX_UNSET", {"literal"}},
      // Web addresses are passed over.
      {"http://127.0.0.1:1/units;;" + FDir.Path() + "second", {"Tools", "form1"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    FModules->Clear();
    FOptions->SetExternalPath(c.Path);
    LoadExternalModules(FOptions, FModules);
    std::vector<std::string> names;
    for (Integer i = 0; i < FModules->Count(); ++i) names.push_back(FModules->Strings(i));
    EXPECT_EQ(names, c.Names) << c.Path;
  }
  SetEnvironmentVariable("VPX_BASE", "");
}

TEST_F(ExternalTest, FtpFolder) {
  WriteModules(FDir, "ftp/units");
  FDir.Write("ftp/units/Other.pas", "unit Other;");
  FDir.Write("ftp/units/OTHER.Md", "<Object ClassName=\"TOther\">x</Object>");
  WriteModules(FDir, "local");
  TFtpServer server(FDir.Path() + "ftp");
  EXPECT_TRUE(LoadExternalFolder("PASCAL", server.URL("units", "user:secret"), FModules));
  auto rows = Rows(FModules);
  std::sort(rows.begin(), rows.end(), [](const TRow& A, const TRow& B) { return A.Name < B.Name; });
  // Over FTP the companion's name is matched ignoring case.
  const TRow other{"Other", "TOther", "unit Other;\n", "x"};
  const TRow toolsWithCompanion{"Tools", "TForm1", "unit Tools;\n", "object Form1: TForm1\nend"};
  EXPECT_EQ(rows, (std::vector<TRow>{other, toolsWithCompanion, Form1}));

  FModules->Clear();
  EXPECT_TRUE(LoadExternalFolder("VPASCAL", server.URL("units"), FModules));
  EXPECT_EQ(Rows(FModules), std::vector<TRow>{Script});
  FModules->Clear();
  EXPECT_FALSE(LoadExternalFolder("PASCAL", server.URL("units", "user:wrong"), FModules));
  EXPECT_FALSE(LoadExternalFolder("PASCAL", server.URL("missing"), FModules));
  EXPECT_EQ(FModules->Count(), 0);

  // The FTP entry comes first and can be reached: the local one is not read.
  FOptions->SetExternalPath(server.URL("missing") + ";" + server.URL("units") + ";" + FDir.Path() + "local");
  LoadExternalModules(FOptions, FModules);
  EXPECT_EQ(FModules->Count(), 3);
  EXPECT_NE(FModules->FindModuleByName("Other"), nullptr);
}

}  // namespace
