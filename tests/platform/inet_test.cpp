#include "platform/inet/inet.h"

#include <gtest/gtest.h>

#include "tests/support/test_servers.h"

namespace {

using namespace test_servers;
using test_support::TTempDir;

TEST(Inet, ParseURL) {
  struct TCase {
    const char* URL;
    TURLParts Expected;
  };
  const TCase cases[] = {
      {"ftp://user:p%40ss@host:2121/dir/sub?x=1", {"ftp", "user", "p@ss", "host", "2121", "/dir/sub", "x=1"}},
      {"ftp://host/units", {"ftp", "", "", "host", "21", "/units", ""}},
      {"http://host", {"http", "", "", "host", "80", "/", ""}},
      {"HTTPS://a@host/", {"https", "a", "", "host", "443", "/", ""}},
      {"ftp://[::1]:99/x", {"ftp", "", "", "[::1]", "99", "/x", ""}},
      {"ftp://[::1]/x", {"ftp", "", "", "[::1]", "21", "/x", ""}},
  };
  for (const auto& c : cases) {
    const TURLParts p = ParseURL(c.URL);
    EXPECT_EQ(p.Prot, c.Expected.Prot) << c.URL;
    EXPECT_EQ(p.User, c.Expected.User) << c.URL;
    EXPECT_EQ(p.Pass, c.Expected.Pass) << c.URL;
    EXPECT_EQ(p.Host, c.Expected.Host) << c.URL;
    EXPECT_EQ(p.Port, c.Expected.Port) << c.URL;
    EXPECT_EQ(p.Path, c.Expected.Path) << c.URL;
    EXPECT_EQ(p.Para, c.Expected.Para) << c.URL;
  }
}

TEST(Inet, ParsesUnixAndDosListings) {
  struct TCase {
    const char* Line;
    bool Ok;
    const char* Name;
    bool Directory;
    Int64 Size;
  };
  const TCase cases[] = {
      {"-rw-r--r--   1 owner    group         123 Jan 01 12:00 unit1.pas", true, "unit1.pas", false, 123},
      {"drwxr-xr-x   2 owner    group        4096 Feb 11  2023 sub dir", true, "sub dir", true, 4096},
      {"lrwxrwxrwx   1 o g 7 Mar  3 10:00 link.pas -> real.pas", true, "link.pas", false, 7},
      {"01-31-24  09:15PM       <DIR>          Folder", true, "Folder", true, 0},
      {"01-31-24  09:15PM                 1234 Form 1.md", true, "Form 1.md", false, 1234},
      {"total 12", false, "", false, 0},
      {"", false, "", false, 0},
  };
  for (const auto& c : cases) {
    TFTPListItem item;
    EXPECT_EQ(vp_detail::ParseFTPListLine(c.Line, item), c.Ok) << c.Line;
    if (!c.Ok) continue;
    EXPECT_EQ(item.FileName, c.Name);
    EXPECT_EQ(item.Directory, c.Directory);
    EXPECT_EQ(item.FileSize, c.Size);
  }
}

TEST(Inet, DownloadsOverHttp) {
  TTempDir dir;
  dir.Write("www/project.xml", "<VelmoEngineApp/>");
  THttpServer server(dir.Path() + "www");
  AnsiString data, error;
  EXPECT_TRUE(DownloadURL(server.URL("project.xml"), data, error)) << error;
  EXPECT_EQ(data, "<VelmoEngineApp/>");
  // An error status is a failed download, whatever the body.
  EXPECT_FALSE(DownloadURL(server.URL("missing.xml"), data, error));
  EXPECT_NE(error.find("404"), AnsiString::npos) << error;
  EXPECT_EQ(data, "");
}

TEST(Inet, HttpsRefusesAnUnverifiableServer) {
  TTempDir dir;
  dir.Write("www/project.xml", "<VelmoEngineApp/>");
  THttpsServer server(dir.Path() + "www");
  AnsiString data, error;
  EXPECT_FALSE(DownloadURL(server.URL("project.xml"), data, error));
  EXPECT_NE(error.find("certificate"), AnsiString::npos) << error;
  EXPECT_EQ(data, "");
}

TEST(Inet, UnreachableAndUnsupportedAddresses) {
  AnsiString data, error;
  EXPECT_FALSE(DownloadURL("http://127.0.0.1:1/x", data, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(DownloadURL("file:///etc/passwd", data, error));
  EXPECT_EQ(data, "");
}

TEST(Inet, FtpDownloadsAndSessions) {
  TTempDir dir;
  dir.Write("ftp/project.xml", "<VelmoEngineApp/>");
  dir.Write("ftp/units/a.pas", "unit a;");
  dir.Write("ftp/units/Form 1.md", "<Object/>");
  dir.Write("ftp/units/nested/b.pas", "unit b;");
  TFtpServer server(dir.Path() + "ftp");
  AnsiString data, error;
  EXPECT_TRUE(DownloadURL(server.URL("project.xml"), data, error)) << error;
  EXPECT_EQ(data, "<VelmoEngineApp/>");
  EXPECT_TRUE(DownloadURL(server.URL("project.xml", "user:secret"), data, error)) << error;
  EXPECT_FALSE(DownloadURL(server.URL("project.xml", "user:wrong"), data, error));
  EXPECT_FALSE(DownloadURL(server.URL("missing.xml"), data, error));

  auto ftp = MakeOwned<TFTPClient>();
  ftp->Host = "127.0.0.1";
  ftp->Port = std::to_string(server.Port());
  ftp->UserName = "user";
  ftp->Password = "secret";
  ASSERT_TRUE(ftp->Login()) << ftp->LastError();
  EXPECT_FALSE(ftp->ChangeWorkingDir("/nothing"));
  ASSERT_TRUE(ftp->ChangeWorkingDir("/units")) << ftp->LastError();
  std::vector<TFTPListItem> items;
  ASSERT_TRUE(ftp->List(items)) << ftp->LastError();
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item.FileName + (item.Directory ? "/" : ""));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Form 1.md", "a.pas", "nested/"}));
  EXPECT_TRUE(ftp->RetrieveFile("Form 1.md", data)) << ftp->LastError();
  EXPECT_EQ(data, "<Object/>");
  EXPECT_FALSE(ftp->RetrieveFile("none.pas", data));
  EXPECT_TRUE(ftp->RetrieveFile("a.pas", data));
  EXPECT_EQ(data, "unit a;");
  ftp->Logout();
  EXPECT_FALSE(ftp->RetrieveFile("a.pas", data));
  ftp->Password = "wrong";
  EXPECT_FALSE(ftp->Login());
}

}  // namespace
