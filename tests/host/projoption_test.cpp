#include "host/projoption.h"

#include <gtest/gtest.h>

#include "host/VelmoMachineMain.h"
#include "platform/rtl/environment.h"
#include "platform/rtl/rtti.h"
#include "tests/support/forms.h"

namespace {

const char* const OptionsText = test_support::FormText("projoption/options");

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOptions = new TProjectOptions(nullptr);
    FOptions->SetName("ProjOption");
    FOptions->Language = "PASCAL";
  }
  void TearDown() override { FOptions->Free(); }
  // Reads the options of a project document.
  bool ReadFrom(const AnsiString& ADocument) {
    TOwned<TXMLDocument> doc(ParseProjectDocument("p.xml", ADocument));
    const TDOMNode* node = ProjectOptionsNode(doc.get());
    if (node) ReadProjectOptions(node, FOptions);
    return node != nullptr;
  }
  TProjectOptions* FOptions = nullptr;
};

TEST_F(OptionsTest, PublishedInOrder) {
  std::vector<std::string> names;
  for (const TPropInfo* p : GetPropList(TProjectOptions::StaticClass())) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "Picture", "Title", "AppName", "Language", "AppIcon",
                                             "AppAutor", "MinVMajor", "MinVMinor", "MinVRevision", "ExternalPath",
                                             "AutoCreateExternal", "StartParametrs"}));
}

TEST_F(OptionsTest, ReadsTheOptionsElement) {
  ASSERT_TRUE(ReadFrom("<VelmoEngineApp><Options><![CDATA[" + AnsiString(OptionsText) +
                       "]]></Options><Metadata/></VelmoEngineApp>"));
  EXPECT_EQ(FOptions->Name(), "ProjOption");
  EXPECT_EQ(FOptions->Title, "Моя программа");
  EXPECT_EQ(FOptions->AppName, "app");
  EXPECT_EQ(FOptions->Language, "VPASCAL");
  EXPECT_EQ(FOptions->AppAutor, "Автор");
  EXPECT_EQ(FOptions->MinVMajor, 1);
  EXPECT_EQ(FOptions->MinVMinor, 2);
  EXPECT_EQ(FOptions->MinVRevision, 3);
  EXPECT_EQ(FOptions->ExternalPath(), "$HOME/units;%UNITS%");
  EXPECT_EQ(FOptions->AutoCreateExternal()->Text(), "Form1\nDataModule1\n");
  EXPECT_EQ(FOptions->StartParametrs, "-x");
  // Picture and icon are decoded from their stored data.
  EXPECT_FALSE(FOptions->Picture()->Empty());
  ASSERT_NE(FOptions->Picture()->Graphic(), nullptr);
  EXPECT_STREQ(FOptions->Picture()->Graphic()->ClassName(), "TPortableNetworkGraphic");
  EXPECT_EQ(FOptions->Picture()->Width(), 3);
  EXPECT_EQ(FOptions->Picture()->Height(), 2);
  EXPECT_EQ(FOptions->AppIcon()->Width(), 16);
  EXPECT_EQ(FOptions->AppIcon()->Count(), 1);
}

TEST_F(OptionsTest, DefaultsWithoutOptions) {
  EXPECT_FALSE(ReadFrom("<VelmoEngineApp><Metadata/></VelmoEngineApp>"));
  ASSERT_TRUE(ReadFrom("<VelmoEngineApp><Options>object ProjOption: TProjectOptions\nend</Options></VelmoEngineApp>"));
  EXPECT_EQ(FOptions->Language, "PASCAL");  // as the host set it before reading
  EXPECT_EQ(FOptions->Title, "");
  EXPECT_TRUE(FOptions->Picture()->Empty());
  EXPECT_TRUE(FOptions->AppIcon()->Empty());
  EXPECT_EQ(FOptions->MinVMajor + FOptions->MinVMinor + FOptions->MinVRevision, 0);
  EXPECT_EQ(FOptions->AutoCreateExternal()->Count(), 0);
}

TEST_F(OptionsTest, InvalidOptionTextsRaise) {
  try {
    ReadFrom("<VelmoEngineApp><Options>object ProjOption: TProjectOptions\n  Colour = 1\nend</Options></VelmoEngineApp>");
    ADD_FAILURE() << "an unknown property was read";
  } catch (const RaisedException& e) {
    EXPECT_TRUE(e.Object()->Is<EReadError>()) << e.Object()->ClassName();
    EXPECT_NE(e.Object()->Message().find("Colour"), AnsiString::npos) << e.Object()->Message();
  }
  try {
    ReadFrom("<VelmoEngineApp><Options>object ProjOption: TProjectOptions\n  Title = 'x\nend</Options></VelmoEngineApp>");
    ADD_FAILURE() << "a malformed text was read";
  } catch (const RaisedException& e) {
    EXPECT_TRUE(e.Object()->Is<EParserError>()) << e.Object()->ClassName();
  }
}

TEST_F(OptionsTest, AssignCopiesPicturesTitleAndAuthorOnly) {
  ASSERT_TRUE(ReadFrom("<VelmoEngineApp><Options>" + AnsiString(OptionsText) + "</Options></VelmoEngineApp>"));
  auto copy = MakeOwned<TProjectOptions>(nullptr);
  copy->Assign(FOptions);
  EXPECT_EQ(copy->Picture()->Width(), 3);
  EXPECT_EQ(copy->Picture()->Height(), 2);
  EXPECT_EQ(copy->AppIcon()->Width(), 16);
  EXPECT_EQ(copy->Title, "Моя программа");
  EXPECT_EQ(copy->AppAutor, "Автор");
  EXPECT_EQ(copy->AppName, "");
  EXPECT_EQ(copy->Language, "");
  EXPECT_EQ(copy->MinVMajor, 0);
  EXPECT_EQ(copy->ExternalPath(), "");
  EXPECT_EQ(copy->AutoCreateExternal()->Count(), 0);
  EXPECT_THROW(copy->Assign(copy->AutoCreateExternal()), RaisedException);
}

TEST_F(OptionsTest, ExpandPathUsesAllFourStyles) {
  SetEnvironmentVariable("VPO_DIR", "/srv");
  EXPECT_EQ(FOptions->ExpandPath("%VPO_DIR%/a;!VPO_DIR!/b;$VPO_DIR/c;${VPO_DIR}/d"), "/srv/a;/srv/b;/srv/c;/srv/d");
  SetEnvironmentVariable("VPO_DIR", "");
}

}  // namespace
