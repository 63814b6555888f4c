#include "host/vpversion.h"

#include <gtest/gtest.h>

#include "platform/classes/lists.h"

namespace {

TEST(EngineVersion, FirstThreeNumbersOfTheFileVersion) {
  TOwned<TStringList> strings(ReadVersionStrings());
  const AnsiString fileVersion = strings->Values("FileVersion");
  EXPECT_EQ(std::count(fileVersion.begin(), fileVersion.end(), '.'), 3) << fileVersion;
  AnsiString text;
  Integer major = -1, minor = -1, revision = -1;
  ReadEngineVersion(text, major, minor, revision);
  EXPECT_EQ(text, fileVersion);
  EXPECT_EQ(fileVersion.rfind(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision) + ".", 0),
            0u);
}

TEST(EngineVersion, ParsesVersionTexts) {
  struct TCase {
    const char* Text;
    Integer Major, Minor, Revision;
  };
  const TCase cases[] = {
      {"1.2.3.4", 1, 2, 3}, {"10.20.30", 10, 20, 30}, {"1.2", 0, 0, 0}, {"", 0, 0, 0}, {"7", 0, 0, 0},
      {"1.2.3.x", 1, 2, 3},
  };
  for (const auto& c : cases) {
    const TEngineVersion v = ParseEngineVersion(c.Text);
    EXPECT_EQ(v.Text, c.Text);
    EXPECT_EQ(v.Major, c.Major) << c.Text;
    EXPECT_EQ(v.Minor, c.Minor) << c.Text;
    EXPECT_EQ(v.Revision, c.Revision) << c.Text;
  }
  for (const char* bad : {"1.x.3", "1..3", "a.b.c.d"}) {
    try {
      ParseEngineVersion(bad);
      ADD_FAILURE() << bad;
    } catch (const RaisedException& e) {
      EXPECT_TRUE(e.Object()->Is<EConvertError>()) << bad;
    }
  }
}

TEST(EngineVersion, ComparesWithAMinimum) {
  const TEngineVersion engine = ParseEngineVersion("1.2.3.0");
  struct TCase {
    Integer Major, Minor, Revision;
    bool AtLeast;
  };
  const TCase cases[] = {
      {1, 2, 3, true},  {1, 2, 4, false}, {1, 2, 2, true},  {0, 9, 9, true},  {1, 3, 0, false},
      {2, 0, 0, false}, {1, 1, 99, true}, {0, 0, 0, true},  {1, 2, -1, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine.AtLeast(c.Major, c.Minor, c.Revision), c.AtLeast) << c.Major << "." << c.Minor << "." << c.Revision;
  // Without a version every minimum but 0.0.0 is refused.
  EXPECT_FALSE(ParseEngineVersion("").AtLeast(0, 0, 1));
}

TEST(EngineVersion, RefusalNamesBothVersions) {
  EXPECT_EQ(EngineVersionRefusal(1, 2, 4, ParseEngineVersion("1.2.3.0")),
            "Программа не может работать с этой версией машины Варнел-Паксаль.\r\n\r\n"
            "Требуется обновление до версии: 1.2.4\r\n"
            "Текущая версия: 1.2.3");
}

}  // namespace
