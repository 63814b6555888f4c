// File names, files and folder searches, against the platform's results
// kept in tests/oracle/files/names.out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/environment.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/syserrors.h"
#include "tests/platform/oracle_lines.h"
#include "tests/support/files.h"

namespace {

using TLineFields = std::vector<std::string>;

std::vector<TLineFields> OracleLines(const std::string& AKind) {
  std::vector<TLineFields> lines;
  for (const std::string& line : oracle_lines::ReadLines("files/names.out")) {
    TLineFields fields = oracle_lines::SplitTabs(line);
    if (fields[0] == AKind) lines.push_back(std::move(fields));
  }
  EXPECT_FALSE(lines.empty()) << AKind;
  return lines;
}

// The current folder for the life of the object.
class TCurrentDir {
 public:
  explicit TCurrentDir(const std::string& ADir) : FSaved(GetCurrentDir()) { EXPECT_EQ(::chdir(ADir.c_str()), 0); }
  ~TCurrentDir() { EXPECT_EQ(::chdir(FSaved.c_str()), 0); }

 private:
  std::string FSaved;
};

}  // namespace

TEST(FileUtils, NamesMatchPlatform) {
  for (const TLineFields& f : OracleLines("name")) {
    SCOPED_TRACE(f[1]);
    EXPECT_EQ(ExtractFilePath(f[1]), f[2]);
    EXPECT_EQ(ExtractFileDir(f[1]), f[3]);
    EXPECT_EQ(ExtractFileName(f[1]), f[4]);
    EXPECT_EQ(ExtractFileExt(f[1]), f[5]);
    EXPECT_EQ(ExtractFileDrive(f[1]), f[6]);
  }
}

TEST(FileUtils, ExpandFileNameMatchesPlatform) {
  TCurrentDir dir("/tmp");
  for (const TLineFields& f : OracleLines("expand")) EXPECT_EQ(ExpandFileName(f[1]), f[2]) << f[1];
  const AnsiString home = GetEnvironmentVariable("HOME");
  EXPECT_EQ(ExpandFileName("~"), ExpandFileName(home));
  EXPECT_EQ(ExpandFileName("~/x"), IncludeTrailingPathDelimiter(ExpandFileName(home)) + "x");
}

TEST(FileUtils, SearchesMatchPlatform) {
  test_support::TTempDir root;
  const std::string folder = root.Path() + "/";
  for (const char* sub : {"sub", ".hid"}) ASSERT_TRUE(CreateDir(folder + sub));
  for (const char* name : {"a.txt", "b", ".h.txt", "Ab.TXT", "a b.c"}) test_support::WriteFileBytes(folder + name, "");
  for (const TLineFields& f : OracleLines("find")) {
    SCOPED_TRACE(f[1] + " " + f[2]);
    std::vector<std::string> expected, found;
    std::string list = f.size() > 3 ? f[3] : "";
    for (std::size_t at = 0; !list.empty();) {
      const std::size_t bar = list.find('|', at);
      expected.push_back(list.substr(at, bar - at));
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
    for (const TSearchEntry& e : FindEntries(folder + f[1], std::stoi(f[2])))
      found.push_back(e.Name + (e.Attr & faDirectory ? ":1" : ""));
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
  }
}

TEST(FileUtils, FilesAndFolders) {
  test_support::TTempDir root;
  const std::string folder = root.Path();
  const std::string file = folder + "/f.txt";
  test_support::WriteFileBytes(file, "x");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(folder));
  EXPECT_TRUE(DirectoryExists(folder));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(CreateDir(folder + "/d"));
  EXPECT_FALSE(CreateDir(folder + "/d"));
  EXPECT_EQ(GetLastOSError(), EEXIST);
  EXPECT_FALSE(CreateDir(folder + "/x/y"));
  EXPECT_TRUE(RemoveDir(folder + "/d"));
  EXPECT_TRUE(RenameFile(file, folder + "/g.txt"));
  EXPECT_TRUE(FileExists(folder + "/g.txt"));
  EXPECT_TRUE(SameFile(folder + "/g.txt", folder + "/./g.txt"));
  ASSERT_EQ(::link((folder + "/g.txt").c_str(), (folder + "/h.txt").c_str()), 0);
  EXPECT_TRUE(SameFile(folder + "/g.txt", folder + "/h.txt"));
  EXPECT_FALSE(SameFile(folder + "/g.txt", folder + "/none"));
  EXPECT_TRUE(DeleteFile(folder + "/g.txt"));
  EXPECT_FALSE(DeleteFile(folder + "/g.txt"));
  EXPECT_EQ(GetLastOSError(), ENOENT);
  EXPECT_TRUE(GetUserDir().ends_with("/"));
}

TEST(FileUtils, FileSearchLooksInEachFolder) {
  test_support::TTempDir root;
  const std::string a = root.Path() + "/a", b = root.Path() + "/b";
  ASSERT_TRUE(CreateDir(a));
  ASSERT_TRUE(CreateDir(b));
  test_support::WriteFileBytes(b + "/tool", "");
  EXPECT_EQ(FileSearch("tool", a + "::" + b, false), b + "/tool");
  EXPECT_EQ(FileSearch("tool", a + "/", false), "");
  {
    TCurrentDir dir(b);
    EXPECT_EQ(FileSearch("tool", a, true), "tool");
    EXPECT_EQ(FileSearch("tool", a, false), "");
  }
  EXPECT_EQ(FileSearch("sh", "/usr/bin:/bin", false), FileExists("/usr/bin/sh") ? "/usr/bin/sh" : "/bin/sh");
}
