#include <sys/stat.h>
#include <unistd.h>

#include <functional>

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
    TFetchDeadline deadline;
    LoadExternalModules(FOptions, FModules, deadline);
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
  FDir.Write("ftp/units/Ёлка.pas", "unit Ёлка;");
  FDir.Write("ftp/units/ёЛКА.MD", "<Object ClassName=\"TЁлка\">y</Object>");
  WriteModules(FDir, "local");
  TFtpServer server(FDir.Path() + "ftp");
  EXPECT_TRUE(LoadExternalFolder("PASCAL", server.URL("units", "user:secret"), FModules));
  auto rows = Rows(FModules);
  std::sort(rows.begin(), rows.end(), [](const TRow& A, const TRow& B) { return A.Name < B.Name; });
  // Over FTP the companion's name is matched ignoring case, Cyrillic too.
  const TRow other{"Other", "TOther", "unit Other;\n", "x"};
  const TRow toolsWithCompanion{"Tools", "TForm1", "unit Tools;\n", "object Form1: TForm1\nend"};
  const TRow yolka{"Ёлка", "TЁлка", "unit Ёлка;\n", "y"};
  EXPECT_EQ(rows, (std::vector<TRow>{other, toolsWithCompanion, Form1, yolka}));

  FModules->Clear();
  EXPECT_TRUE(LoadExternalFolder("VPASCAL", server.URL("units"), FModules));
  EXPECT_EQ(Rows(FModules), std::vector<TRow>{Script});
  FModules->Clear();
  EXPECT_FALSE(LoadExternalFolder("PASCAL", server.URL("units", "user:wrong"), FModules));
  EXPECT_FALSE(LoadExternalFolder("PASCAL", server.URL("missing"), FModules));
  EXPECT_EQ(FModules->Count(), 0);

  // The FTP entry comes first and can be reached: the local one is not read.
  FOptions->SetExternalPath(server.URL("missing") + ";" + server.URL("units") + ";" + FDir.Path() + "local");
  TFetchDeadline deadline;
  LoadExternalModules(FOptions, FModules, deadline);
  EXPECT_EQ(FModules->Count(), 4);
  EXPECT_NE(FModules->FindModuleByName("Other"), nullptr);
}

// The message of the exception AAction raises ("" when it raises none).
std::string Refusal(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const RaisedException& e) {
    EXPECT_EQ(e.Object()->ClassType(), Exception::StaticClass());
    return e.Object()->Message();
  }
  return "";
}

// A module of a local folder that is no regular file (a pipe would hold the
// start-up for ever, a link may lead nowhere), or whose companion is none,
// stops the start naming the module and the file.
TEST_F(ExternalTest, LocalModulesThatCannotBeReadStopTheStart) {
  struct TCase {
    std::function<void(const std::string&)> Make;
    std::string Module, File, Reason;
  };
  const TCase cases[] = {
      {[](const std::string& D) { ASSERT_EQ(mkfifo((D + "Pipe.pas").c_str(), 0600), 0); }, "Pipe", "Pipe.pas",
       "not a regular file"},
      {[](const std::string& D) { ASSERT_EQ(symlink((D + "nowhere").c_str(), (D + "Gone.pas").c_str()), 0); }, "Gone",
       "Gone.pas", "No such file or directory"},
      {[&](const std::string& D) {
         FDir.Write("m3/form.pas", "unit form;");
         ASSERT_EQ(mkfifo((D + "form.md").c_str(), 0600), 0);
       },
       "form", "form.md", "not a regular file"},
      // An empty file leaves the program no unit: it stops the start too.
      {[&](const std::string& D) { FDir.Write("m4/Empty.pas", ""); }, "Empty", "Empty.pas", "the file is empty"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    const std::string folder = "m" + std::to_string(++n);
    FDir.Write(folder + "/fine.pas", "unit fine;");
    c.Make(FDir.Path() + folder + "/");
    FModules->Clear();
    EXPECT_EQ(Refusal([&] { LoadExternalFolder("PASCAL", FDir.Path() + folder, FModules); }),
              "Не удалось загрузить модуль " + c.Module + " из " + FDir.Path() + folder + "/" + c.File + ": " +
                  c.Reason);
  }
}

// Modules of an FTP folder that cannot be fetched stop the start naming the
// module and its address (without the password): a file the server
// refuses, a companion it refuses, a file that drips past the deadline; a
// listing that drips past it, and a folder reached when the time is up,
// name the folder.  Modules that can be fetched from the same server load.
TEST_F(ExternalTest, FtpModulesThatCannotBeFetchedStopTheStart) {
  FDir.Write("ftp/fine/Fine.pas", "unit Fine;");
  FDir.Write("ftp/refused/A.pas", "unit A;");
  FDir.Write("ftp/refused/Refused.pas", "unit Refused;");
  FDir.Write("ftp/refusedmd/Part.pas", "unit Part;");
  FDir.Write("ftp/refusedmd/Part.md", Companion);
  FDir.Write("ftp/slow/Slow.pas", "unit Slow;");
  FDir.Write("ftp/slowlist/Fine.pas", "unit Fine;");
  TMisbehavingFtpServer server(FDir.Path() + "ftp");
  const std::string address = "ftp://user@127.0.0.1:" + std::to_string(server.Port()) + "/";
  const auto load = [&](const std::string& AFolder, TFetchDeadline& ADeadline) {
    FModules->Clear();
    return Refusal([&] { LoadExternalFolder("PASCAL", server.URL(AFolder, "user:secret"), FModules, &ADeadline); });
  };
  TFetchDeadline minute(60);
  EXPECT_EQ(load("fine", minute), "");
  EXPECT_EQ(FModules->Count(), 1);
  EXPECT_TRUE(load("refused", minute).starts_with("Не удалось загрузить модуль Refused из " + address +
                                                  "refused/Refused.pas: "));
  EXPECT_TRUE(load("refusedmd", minute).starts_with("Не удалось загрузить модуль Part из " + address +
                                                    "refusedmd/Part.md: "));
  TFetchDeadline two(2);
  const std::string slow = load("slow", two);
  EXPECT_TRUE(slow.starts_with("Не удалось загрузить модуль Slow из " + address + "slow/Slow.pas: ")) << slow;
  EXPECT_NE(slow.find("imed out"), std::string::npos) << slow;
  // The time is up: the next folder stops the start too.
  const std::string late = load("fine", two);
  EXPECT_TRUE(late.starts_with("Не удалось загрузить модули из " + address + "fine: ")) << late;
  TFetchDeadline another(2);
  const std::string list = load("slowlist", another);
  EXPECT_TRUE(list.starts_with("Не удалось загрузить модули из " + address + "slowlist: ")) << list;
  EXPECT_NE(list.find("imed out"), std::string::npos) << list;
}

// Hostile and unusual FTP folders: each either loads or stops the start
// with a message naming the module (or the folder) and its address.
TEST_F(ExternalTest, UnusualFtpFoldersLoadOrStopNamingTheModule) {
  FDir.Write("ftp/empty/Empty.pas", "");
  FDir.Write("ftp/hugelist/Fine.pas", "unit Fine;");
  // A listing the client cannot read: its modules are fetched by name, and
  // one that is a folder fails naming itself.
  FDir.Write("ftp/oddlist/Odd.pas", "unit Odd;");
  FDir.Write("ftp/oddlist/Odd.md", Companion);
  FDir.Write("ftp/oddlist2/Odd.pas", "unit Odd;");
  FDir.Write("ftp/oddlist2/Dir.pas/inner.pas", "unit inner;");
  FDir.Write("ftp/кир/Kir.pas", "unit Kir;");
  TMisbehavingFtpServer server(FDir.Path() + "ftp");
  const std::string address = "ftp://user@127.0.0.1:" + std::to_string(server.Port()) + "/";
  struct TCase {
    std::string Folder, Message;
    std::vector<std::string> Modules;
  };
  const TCase cases[] = {
      {"empty", "Не удалось загрузить модуль Empty из " + address + "empty/Empty.pas: the file is empty", {}},
      {"hugelist", "Не удалось загрузить модули из " + address + "hugelist: more than 16777216 bytes", {}},
      {"oddlist", "", {"Odd"}},
      {"кир", "", {"Kir"}},
      {"%D0%BA%D0%B8%D1%80", "", {"Kir"}},
  };
  for (const TCase& c : cases) {
    FModules->Clear();
    TFetchDeadline minute(60);
    EXPECT_EQ(Refusal([&] { LoadExternalFolder("PASCAL", server.URL(c.Folder, "user:secret"), FModules, &minute); }),
              c.Message)
        << c.Folder;
    std::vector<std::string> names;
    for (Integer i = 0; i < FModules->Count(); ++i) names.push_back(FModules->Strings(i));
    if (c.Message.empty()) {
      EXPECT_EQ(names, c.Modules) << c.Folder;
    }
  }
  // The companion of a listing the client cannot read is found too.
  FModules->Clear();
  TFetchDeadline minute(60);
  LoadExternalFolder("PASCAL", server.URL("oddlist", "user:secret"), FModules, &minute);
  const TNodeObject* odd = FModules->FindModuleByName("Odd");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->ClassName, "TForm1");
  const std::string folder = Refusal([&] { LoadExternalFolder("PASCAL", server.URL("oddlist2", "user:secret"), FModules, &minute); });
  EXPECT_TRUE(folder.starts_with("Не удалось загрузить модуль Dir из " + address + "oddlist2/Dir.pas: ")) << folder;
}

}  // namespace
