/*
 * Exercises the FTP client against real servers run for the test, first over plain connections and
 * then over TLS, and the listing parser on fixed lines of text. Both servers serve one temporary
 * folder, so a test can plant or check a file on disk and reach the same file through the
 * protocol. Each test logs in with a client of its own, and bytes travel through that client's
 * DataStream, which is filled before an upload and read back after a download. The parser tests at
 * the end need no server.
 */
#include "platform/net/ftpsend.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/rtl/dateutils.h"
#include "tests/support/files.h"
#include "tests/support/test_servers.h"

namespace {

class FtpSend : public ::testing::Test {
 protected:
  // Order matters: both servers are given the folder's path, and the TLS one also needs the
  // authority's folder. Teardown deletes in reverse, so neither goes while a server still uses it.
  static void SetUpTestSuite() {
    Folder = new test_support::TTempDir();
    Authority = new test_servers::TTestAuthority();
    Plain = new test_servers::TWritableFtpServer(Folder->Path());
    Secure = new test_servers::TWritableFtpServer(Folder->Path(), Authority->Folder());
  }
  static void TearDownTestSuite() {
    delete Secure;
    delete Plain;
    delete Authority;
    delete Folder;
  }
  static TOwned<TFTPSend> Client(test_servers::TServer* AServer) {
    auto ftp = MakeOwned<TFTPSend>();
    ftp->TargetHost = "127.0.0.1";
    ftp->TargetPort = std::to_string(AServer->Port());
    ftp->UserName = "user";
    ftp->Password = "secret";
    ftp->Timeout = 10000;
    return ftp;
  }
  // Rewinds before reading, since a transfer can leave the position at the end, and leaves it at
  // the end again.
  static AnsiString Data(TFTPSend& AFtp) {
    AnsiString s(static_cast<std::size_t>(AFtp.DataStream()->Size()), '\0');
    AFtp.DataStream()->SetPosition(0);
    AFtp.DataStream()->Read(s.data(), static_cast<Int64>(s.size()));
    return s;
  }
  static void Put(TFTPSend& AFtp, const AnsiString& ABytes) {
    AFtp.DataStream()->Clear();
    AFtp.DataStream()->Write(ABytes.data(), static_cast<Int64>(ABytes.size()));
  }
  // A round of the operations scripts use, in the folder ADir.
  static void Session(TFTPSend& AFtp, const AnsiString& ADir) {
    // Expects a logged-in client standing in the root, as the check for "/" + ADir shows. A failed
    // ASSERT returns from this helper only, and the caller carries on.
    AnsiString bytes;
    // A period of 251 shares no factor with usual block sizes, so a lost or swapped block shows:
    // 4096 % 251 is 80, and each such block starts at another point of the pattern.
    for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i % 251);
    ASSERT_TRUE(AFtp.CreateDir(ADir)) << AFtp.ResultString();
    ASSERT_TRUE(AFtp.ChangeWorkingDir(ADir));
    EXPECT_EQ(AFtp.GetCurrentDir(), "/" + ADir);
    Put(AFtp, bytes);
    ASSERT_TRUE(AFtp.StoreFile("data.bin", false)) << AFtp.ResultString();
    ASSERT_TRUE(AFtp.List("", false)) << AFtp.ResultString();
    ASSERT_EQ(AFtp.FtpList()->Count(), 1);
    TFTPListRec* rec = AFtp.FtpList()->Items(0);
    EXPECT_EQ(rec->FileName, "data.bin");
    EXPECT_EQ(rec->FileSize, 70000);
    EXPECT_FALSE(rec->Directory);
    // Times are counted in days, so 1.0 allows a day of difference, enough for a listing's coarse
    // time or another time zone.
    EXPECT_LT(std::abs(rec->FileTime - Now()), 1.0);
    EXPECT_EQ(AFtp.FtpList()->Items(1), nullptr);
    // Without this the comparison below could pass on the uploaded bytes.
    AFtp.DataStream()->Clear();
    ASSERT_TRUE(AFtp.RetrieveFile("data.bin", false));
    EXPECT_EQ(Data(AFtp), bytes);
    EXPECT_EQ(AFtp.FileSize("data.bin"), 70000);
    // -1 keeps a missing file apart from an empty one, whose size is 0.
    EXPECT_EQ(AFtp.FileSize("missing.bin"), -1);
    // The folder must be empty, and no longer the current one, before it is removed.
    ASSERT_TRUE(AFtp.DeleteFile("data.bin"));
    EXPECT_TRUE(AFtp.ChangeToParentDir());
    EXPECT_TRUE(AFtp.DeleteDir(ADir));
  }
  static test_support::TTempDir* Folder;
  static test_servers::TTestAuthority* Authority;
  static test_servers::TWritableFtpServer* Plain;
  static test_servers::TWritableFtpServer* Secure;
};
test_support::TTempDir* FtpSend::Folder = nullptr;
test_servers::TTestAuthority* FtpSend::Authority = nullptr;
test_servers::TWritableFtpServer* FtpSend::Plain = nullptr;
test_servers::TWritableFtpServer* FtpSend::Secure = nullptr;

TEST_F(FtpSend, PassiveAndActiveSessions) {
  for (bool passive : {true, false}) {
    auto ftp = Client(Plain);
    ftp->PassiveMode = passive;
    ASSERT_TRUE(ftp->Login()) << ftp->ResultString();
    EXPECT_TRUE(ftp->CanResume());
    Session(*ftp, passive ? "passive" : "active");
    EXPECT_TRUE(ftp->Logout());
  }
}

TEST_F(FtpSend, ResumedDownloadAndWrongLogin) {
  test_support::WriteFileBytes(Folder->Path() + "resume.txt", "0123456789");
  auto ftp = Client(Plain);
  ASSERT_TRUE(ftp->Login());
  // The stream holds the first 5 of 10 bytes, so a resumed transfer adds only "56789". A restart
  // from zero that appended would give 15 bytes.
  Put(*ftp, "01234");
  ASSERT_TRUE(ftp->RetrieveFile("resume.txt", true));
  EXPECT_EQ(Data(*ftp), "0123456789");
  ftp->Logout();
  auto wrong = Client(Plain);
  wrong->Password = "wrong";
  EXPECT_FALSE(wrong->Login());
  EXPECT_EQ(wrong->ResultCode(), 530);
}

TEST_F(FtpSend, TlsOnControlAndData) {
  // Must be set before Login, where the server's certificate is checked; the 1 replaces a value
  // already set.
  setenv("SSL_CERT_FILE", Authority->CAFile().c_str(), 1);
  auto ftp = Client(Secure);
  ftp->AutoTLS = true;
  ASSERT_TRUE(ftp->Login()) << ftp->ResultString();
  EXPECT_TRUE(ftp->IsTLS());
  Session(*ftp, "secure");
  // Asked after the session, once data connections have been made.
  EXPECT_TRUE(ftp->IsDataTLS());
  ftp->Logout();
  unsetenv("SSL_CERT_FILE");
  // Without trusting the authority the upgrade fails.
  auto untrusted = Client(Secure);
  untrusted->AutoTLS = true;
  EXPECT_FALSE(untrusted->Login());
}

TEST_F(FtpSend, FileRoutines) {
  test_support::TTempDir local;
  // The explicit length 4 keeps the leading zero byte, at which a plain C string would end.
  test_support::WriteFileBytes(local.Path() + "up.bin", AnsiString("\x00\x01up", 4));
  const AnsiString port = std::to_string(Plain->Port());
  EXPECT_TRUE(FtpPutFile("127.0.0.1", port, "routine.bin", local.Path() + "up.bin", "user", "secret"));
  EXPECT_EQ(test_support::ReadFileBytes(Folder->Path() + "routine.bin"), AnsiString("\x00\x01up", 4));
  EXPECT_TRUE(FtpGetFile("127.0.0.1", port, "routine.bin", local.Path() + "down.bin", "", ""));
  EXPECT_EQ(test_support::ReadFileBytes(local.Path() + "down.bin"), AnsiString("\x00\x01up", 4));
  EXPECT_FALSE(FtpGetFile("127.0.0.1", port, "none.bin", local.Path() + "none.bin", "user", "secret"));
}

// A line break in a name would make the rest a command of its own: every
// call with one fails before anything is sent, and the server's files stay.
TEST_F(FtpSend, LineBreaksInNamesAreRefused) {
  test_support::WriteFileBytes(Folder->Path() + "keep.txt", "kept");
  auto ftp = Client(Plain);
  ASSERT_TRUE(ftp->Login());
  const AnsiString injected = "nothing\r\nDELE keep.txt";
  EXPECT_EQ(ftp->FileSize(injected), -1);
  // -1 alone could also mean a missing file; 501 with this text shows that the client itself
  // refused the name.
  EXPECT_EQ(ftp->ResultCode(), 501);
  EXPECT_EQ(ftp->ResultString(), "501 bad argument");
  EXPECT_FALSE(ftp->DeleteFile(injected));
  EXPECT_FALSE(ftp->RetrieveFile(injected, false));
  EXPECT_FALSE(ftp->StoreFile(injected, false));
  EXPECT_FALSE(ftp->RenameFile("keep.txt", injected));
  // A zero byte is refused like a line break; the length 3 carries it past the C string's end.
  EXPECT_FALSE(ftp->ChangeWorkingDir(AnsiString("a\0b", 3)));
  EXPECT_FALSE(ftp->List("x\nDELE keep.txt", false));
  EXPECT_EQ(ftp->FTPCommand("NOOP\rDELE keep.txt"), 501);
  // The connection is in step: the next command is answered as its own.
  EXPECT_EQ(ftp->FileSize("keep.txt"), 4);
  ftp->Logout();
  EXPECT_EQ(test_support::ReadFileBytes(Folder->Path() + "keep.txt"), "kept");
  auto bad = Client(Plain);
  bad->UserName = "user\r\nDELE keep.txt";
  EXPECT_FALSE(bad->Login());
  EXPECT_EQ(bad->ResultCode(), 501);
  // The refused user name also leaves no socket open.
  EXPECT_FALSE(bad->Sock()->Socket() >= 0);
  test_support::TTempDir local;
  EXPECT_FALSE(FtpGetFile("127.0.0.1", std::to_string(Plain->Port()), injected, local.Path() + "x", "user", "secret"));
  EXPECT_EQ(test_support::ReadFileBytes(Folder->Path() + "keep.txt"), "kept");
}

TEST(FtpList, ListingLines) {
  struct TCase {
    const char* Line;
    const char* Name;
    bool Directory;
    Int64 Size;
    int Year, Month, Day, Hour, Minute;
  };
  // Covers Unix lines with and without a group, DOS lines and MLSD facts. DOS hours are on a
  // 12-hour clock: 09:15PM is 21:15 and 12:05AM is 0:05. Two-digit years split by century, 99
  // giving 1999 and 24 giving 2024. A link keeps only the name before " -> " and is no directory.
  const TCase cases[] = {
      {"-rw-r--r--   1 owner    group        1234 Jan 31  2023 report final.txt", "report final.txt", false, 1234,
       2023, 1, 31, 0, 0},
      {"drwxr-xr-x   2 owner    group        4096 Mar  5  2021 docs", "docs", true, 4096, 2021, 3, 5, 0, 0},
      {"lrwxrwxrwx   1 owner    group          11 Feb  2  2020 link -> target", "link", false, 11, 2020, 2, 2, 0, 0},
      {"-rw-r--r--   1 owner    12 Jul  4  2019 nogroup.bin", "nogroup.bin", false, 12, 2019, 7, 4, 0, 0},
      {"01-31-24  09:15PM       <DIR>          Folder", "Folder", true, 0, 2024, 1, 31, 21, 15},
      {"12-01-99  12:05AM                 5120 old.dat", "old.dat", false, 5120, 1999, 12, 1, 0, 5},
      {"type=file;size=77;modify=20240131120005;perm=r; mlsd name.txt", "mlsd name.txt", false, 77, 2024, 1, 31, 12,
       0},
      {"type=dir;modify=20200101000000; sub", "sub", true, 0, 2020, 1, 1, 0, 0},
  };
  for (const TCase& c : cases) {
    auto rec = MakeOwned<TFTPListRec>();
    ASSERT_TRUE(ParseFTPListLine(c.Line, *rec)) << c.Line;
    EXPECT_EQ(rec->FileName, c.Name);
    EXPECT_EQ(rec->Directory, c.Directory) << c.Line;
    EXPECT_EQ(rec->FileSize, c.Size) << c.Line;
    Word y, m, d, h, mi, s, ms;
    DecodeDateTime(rec->FileTime, y, m, d, h, mi, s, ms);
    // Seconds are decoded but not compared: 20240131120005 is checked as 12:00.
    EXPECT_EQ((std::vector<int>{y, m, d, h, mi}), (std::vector<int>{c.Year, c.Month, c.Day, c.Hour, c.Minute}))
        << c.Line;
  }
  // A well-formed MLSD line is refused too when its type is cdir, the listed folder itself.
  for (const char* junk : {"total 12", "", "type=cdir; .", "garbage line here"}) {
    auto rec = MakeOwned<TFTPListRec>();
    EXPECT_FALSE(ParseFTPListLine(junk, *rec)) << junk;
  }
  auto list = MakeOwned<TFTPList>();
  // Only the middle line parses; the other two are kept, in order, as unparsed.
  list->Lines()->SetText("total 1\n-rw-r--r-- 1 a b 3 Jan 1 2020 x\nweird\n");
  list->ParseLines();
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->UnparsedLines()->Text(), "total 1\nweird\n");
  // A negative index throws, while one past the end gives nullptr, as the session above checks.
  EXPECT_THROW(list->Items(-1), RaisedException);
}

}  // namespace
