#include <gtest/gtest.h>

#include <functional>

#include "bindings/documents/xmldecoders.h"
#include "host/VelmoMachineMain.h"
#include "host/vpversion.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/rtlconsts.h"
#include "tests/support/test_servers.h"

namespace {

using namespace test_servers;
using test_support::TTempDir;

const char* const Project = R"(<?xml version="1.0" encoding="UTF-8"?>
<VelmoEngineApp>
  <Options>object ProjOption: TProjectOptions
end</Options>
  <Metadata>
    <Main>
      <Code>
program Main; begin end.</Code>
      <Child>
        <Form1>
          <Code>unit Form1;</Code>
          <Object ClassName="TForm1">object Form1: TForm1 end</Object>
        </Form1>
        <Helper><Code>unit Helper;</Code></Helper>
        <Frame1>
          <Object ClassName="TFrame1"><![CDATA[object Frame1: TFrame1]]>
end</Object>
          <Child/>
        </Frame1>
      </Child>
    </Main>
    <Units><Code>unit Units;</Code></Units>
    <Empty/>
    <DataModule1><Object ClassName="TDataModule1">object DM: TDataModule1 end</Object></DataModule1>
    <units><Code>unit Second;</Code></units>
    <Модуль><Code>unit Модуль;</Code></Модуль>
  </Metadata>
</VelmoEngineApp>
)";

struct TModuleRow {
  const char* Name;
  bool Used;
  const char* ClassName;
  const char* Code;
  const char* ObjectText;
};

// Parses a project text and builds its module list.
class ProjectTest : public ::testing::Test {
 protected:
  void TearDown() override { FreeObject(FModules); }
  void Load(const AnsiString& AText, const AnsiString& AName = "project.xml") {
    TOwned<TXMLDocument> doc(ParseProjectDocument(AName, AText));
    FModules = new TModuleList();
    LoadProjectModules(doc.get(), FModules, FMainSource);
  }
  void ExpectModules(std::initializer_list<TModuleRow> ARows) {
    ASSERT_EQ(static_cast<std::size_t>(FModules->Count()), ARows.size());
    Integer i = 0;
    for (const auto& row : ARows) {
      const TNodeObject* node = FModules->Nodes(i);
      EXPECT_EQ(FModules->Strings(i), row.Name) << i;
      EXPECT_EQ(node->Used, row.Used) << row.Name;
      EXPECT_EQ(node->ClassName, row.ClassName) << row.Name;
      EXPECT_EQ(node->Code, row.Code) << row.Name;
      EXPECT_EQ(node->ObjectText, row.ObjectText) << row.Name;
      ++i;
    }
  }
  TModuleList* FModules = nullptr;
  AnsiString FMainSource;
};

TEST_F(ProjectTest, ModuleTreeInDepthFirstOrder) {
  Load(Project);
  EXPECT_EQ(FMainSource, "program Main; begin end.");
  ExpectModules({
      {"Main", true, "", "program Main; begin end.", ""},
      {"Form1", false, "TForm1", "unit Form1;", "object Form1: TForm1 end"},
      // Without "Object" a module keeps the class of the element before it.
      {"Helper", false, "TForm1", "unit Helper;", ""},
      {"Frame1", false, "TFrame1", "", "object Frame1: TFrame1\nend"},
      // A nested list starts again without a class.
      {"Units", false, "", "unit Units;", ""},
      {"DataModule1", false, "TDataModule1", "", "object DM: TDataModule1 end"},
      {"units", false, "TDataModule1", "unit Second;", ""},
      {"Модуль", false, "TDataModule1", "unit Модуль;", ""},
  });
}

TEST_F(ProjectTest, Lookups) {
  Load(Project);
  // Sources: Unicode case-insensitive; the first of two equal names wins.
  EXPECT_EQ(FModules->FindModuleForSource("UNITS")->Code, "unit Units;");
  EXPECT_EQ(FModules->FindModuleForSource("units")->Code, "unit Units;");
  EXPECT_EQ(FModules->FindModuleForSource("МОДУЛЬ")->Code, "unit Модуль;");
  EXPECT_EQ(FModules->FindModuleForSource("Nothing"), nullptr);
  // Names: ASCII case-insensitive only.
  EXPECT_EQ(FModules->FindModuleByName("FORM1")->Code, "unit Form1;");
  EXPECT_EQ(FModules->FindModuleByName("UNITS")->Code, "unit Units;");
  EXPECT_EQ(FModules->FindModuleByName("Модуль")->Code, "unit Модуль;");
  EXPECT_EQ(FModules->FindModuleByName("МОДУЛЬ"), nullptr);
  // Class names: the first module of that class.
  EXPECT_EQ(FModules->FindModuleByClassName("tform1")->Code, "unit Form1;");
  EXPECT_EQ(FModules->FindModuleByClassName("TDATAMODULE1")->ObjectText, "object DM: TDataModule1 end");
  EXPECT_EQ(FModules->FindModuleByClassName(""), nullptr);
  EXPECT_EQ(FModules->FindModuleByClassName("TOther"), nullptr);
}

TEST_F(ProjectTest, ProjectWithoutModules) {
  Load("<VelmoEngineApp><Metadata><Main/></Metadata></VelmoEngineApp>");
  EXPECT_EQ(FModules->Count(), 0);
  EXPECT_EQ(FMainSource, "");
  FreeAndNil(FModules);
  Load("<VelmoEngineApp/>");
  EXPECT_EQ(FModules->Count(), 0);
  TOwned<TXMLDocument> doc(ParseProjectDocument("p.xml", "<VelmoEngineApp><Options>x</Options></VelmoEngineApp>"));
  EXPECT_EQ(ProjectOptionsNode(doc.get())->TextContent(), "x");
  doc.reset(ParseProjectDocument("p.xml", "<VelmoEngineApp><Metadata/></VelmoEngineApp>"));
  EXPECT_EQ(ProjectOptionsNode(doc.get()), nullptr);
}

AnsiString MessageOf(const std::function<void()>& AAction, TClass AExpected) {
  try {
    AAction();
  } catch (const RaisedException& e) {
    EXPECT_EQ(e.Object()->ClassType(), AExpected) << e.Object()->ClassName();
    return e.Object()->Message();
  }
  ADD_FAILURE() << "no exception";
  return {};
}

TEST_F(ProjectTest, RefusesForeignAndMalformedDocuments) {
  EXPECT_EQ(MessageOf([&] { Load("<Project><Metadata/></Project>"); }, Exception::StaticClass()),
            "Неподдерживаемый формат файла");
  EXPECT_EQ(MessageOf([&] { Load("<velmoengineapp/>"); }, Exception::StaticClass()),
            "Неподдерживаемый формат файла");
  EXPECT_EQ(MessageOf([&] { Load("<VelmoEngineApp><Metadata></VelmoEngineApp>"); }, EXMLReadError::StaticClass())
                .rfind("In 'stream:' (line 1", 0),
            0u);
  EXPECT_EQ(MessageOf([&] { Load(""); }, EXMLReadError::StaticClass()),
            "In 'stream:' (line 1 pos 1): Root element is missing");
}

TEST_F(ProjectTest, NonElementNodesInModuleListsAreWrongCasts) {
  const char* const documents[] = {
      "<VelmoEngineApp><Metadata><!-- first --><Main/></Metadata></VelmoEngineApp>",
      "<VelmoEngineApp><Metadata><Main><Code>x</Code></Main><?pi x?></Metadata></VelmoEngineApp>",
      "<VelmoEngineApp><Metadata><Main><Code>x</Code><Child>text</Child></Main></Metadata></VelmoEngineApp>",
      "<VelmoEngineApp><Metadata><Main><Child><A/><![CDATA[x]]></Child></Main></Metadata></VelmoEngineApp>",
      "<VelmoEngineApp><Metadata>stray<Main/></Metadata></VelmoEngineApp>",
  };
  for (const char* doc : documents) {
    EXPECT_EQ(MessageOf([&] { Load(doc); }, EInvalidCast::StaticClass()), "Invalid type cast") << doc;
    FreeAndNil(FModules);
  }
}

// Base64 in lines of 76 characters, as packed projects are written.
AnsiString Base64(const AnsiString& S) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  AnsiString out;
  for (std::size_t i = 0; i < S.size(); i += 3) {
    if (i > 0 && i % 57 == 0) out += "\r\n";
    const unsigned n = (static_cast<unsigned char>(S[i]) << 16) |
                       (i + 1 < S.size() ? static_cast<unsigned char>(S[i + 1]) << 8 : 0) |
                       (i + 2 < S.size() ? static_cast<unsigned char>(S[i + 2]) : 0);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += i + 1 < S.size() ? alphabet[(n >> 6) & 63] : '=';
    out += i + 2 < S.size() ? alphabet[n & 63] : '=';
  }
  return out;
}

TEST(DecodeProjectText, StandardBase64SkippingOtherCharacters) {
  struct TCase {
    const char* Text;
    const char* Expected;
  };
  const TCase cases[] = {
      {"QUJD", "ABC"},         {"QUJDRA==", "ABCD"}, {"QUJD\r\nRA==", "ABCD"}, {"QU JD*RA", "ABCD"},
      {"QUJD=RA==", "ABC"},    {"QUJDRA", "ABCD"},   {"QUJDR", "ABC"},         {"", ""},
      {"0J/RgNC40LLQtdGC", "Привет"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeProjectText(c.Text), c.Expected) << c.Text;
  const AnsiString long_text(1000, 'z');
  EXPECT_EQ(DecodeProjectText(Base64(long_text)), long_text);
}

TEST_F(ProjectTest, PackedProjects) {
  EXPECT_TRUE(IsPackedProjectName("dir/app.kv9"));
  EXPECT_TRUE(IsPackedProjectName("http://host/app.kv9"));
  EXPECT_FALSE(IsPackedProjectName("dir/app.KV9"));
  EXPECT_FALSE(IsPackedProjectName("dir.kv9/app"));
  EXPECT_FALSE(IsPackedProjectName("app.kv9.xml"));
  EXPECT_FALSE(IsPackedProjectName("app"));

  Load(Base64(Project), "app.kv9");
  EXPECT_EQ(FModules->Count(), 8);
  EXPECT_EQ(FMainSource, "program Main; begin end.");
  FreeAndNil(FModules);
  // An upper-case extension is not packed: the base64 text is no XML.
  EXPECT_THROW(Load(Base64(Project), "app.KV9"), RaisedException);
}

TEST_F(ProjectTest, CyrillicCodePages) {
  RegisterXMLDecoders();
  const AnsiString body =
      "<VelmoEngineApp><Metadata><Главная><Code>// Привет, мир</Code>"
      "<Object ClassName=\"TФорма\">object Ф: TФорма end</Object></Главная></Metadata></VelmoEngineApp>";
  for (const auto& [encoding, codePage] : {std::pair{"windows-1251", 1251}, {"CP866", 866}, {"win1251", 1251}}) {
    Load("<?xml version=\"1.0\" encoding=\"" + AnsiString(encoding) + "\"?>" + Utf8ToCodePage(body, codePage));
    ExpectModules({{"Главная", true, "TФорма", "// Привет, мир", "object Ф: TФорма end"}});
    FreeAndNil(FModules);
  }
}

TEST(FetchProject, LocalFiles) {
  TTempDir dir;
  AnsiString text;
  const std::string name = dir.Write("my project/app.xml", Project);
  EXPECT_TRUE(FetchProjectText(name, text));
  EXPECT_EQ(text, Project);
  EXPECT_FALSE(FetchProjectText(dir.Path() + "missing.xml", text));
  EXPECT_EQ(text, "");
  // A folder is no project file.
  EXPECT_FALSE(FetchProjectText(dir.Path() + "my project", text));
  EXPECT_FALSE(FetchProjectText("", text));
}

TEST(FetchProject, OverHttpHttpsAndFtp) {
  TTempDir dir;
  dir.Write("www/app.xml", Project);
  dir.Write("www/app.kv9", Base64(Project));
  THttpServer http(dir.Path() + "www");
  AnsiString text;
  EXPECT_TRUE(FetchProjectText(http.URL("app.xml"), text));
  EXPECT_EQ(text, Project);
  EXPECT_TRUE(FetchProjectText(http.URL("app.kv9"), text));
  TOwned<TXMLDocument> doc(ParseProjectDocument(http.URL("app.kv9"), text));
  EXPECT_NE(doc->DocumentElement()->FindNode("Metadata"), nullptr);

  // A failed download says why on standard error.
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(FetchProjectText(http.URL("missing.xml"), text));
  const std::string notFound = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(notFound.find("Не удалось загрузить проект " + http.URL("missing.xml") + ": "), std::string::npos)
      << notFound;
  EXPECT_NE(notFound.find("404"), std::string::npos) << notFound;

  THttpsServer https(dir.Path() + "www");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(FetchProjectText(https.URL("app.xml"), text));
  const std::string unverified = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(unverified.find("certificate"), std::string::npos) << unverified;
  EXPECT_EQ(text, "");

  TFtpServer ftp(dir.Path() + "www");
  EXPECT_TRUE(FetchProjectText(ftp.URL("app.xml"), text));
  EXPECT_EQ(text, Project);
  EXPECT_TRUE(FetchProjectText(ftp.URL("app.kv9", "user:secret"), text));
  EXPECT_EQ(DecodeProjectText(text), Project);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(FetchProjectText(ftp.URL("app.xml", "user:wrong"), text));
  EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
}

}  // namespace
