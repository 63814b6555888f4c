#include "bindings/net/mailroutines.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/test_servers.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// The messages a server delivered, oldest first.
std::vector<std::string> Delivered(const std::string& AFolder) {
  std::vector<std::string> names;
  const fs::path box = fs::path(AFolder) / "spool" / "Maildir" / "new";
  if (fs::exists(box))
    for (const auto& entry : fs::directory_iterator(box)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> texts;
  for (const std::string& name : names) texts.push_back(ReadFileBytes(name));
  return texts;
}

std::string Log(const std::string& AFolder) { return ReadFileBytes(AFolder + "spool/smtp.log"); }

TOwned<TStringList> Body(std::initializer_list<const char*> ALines) {
  auto body = MakeOwned<TStringList>();
  for (const char* line : ALines) body->Add(line);
  return body;
}

class MailRoutines : public testing::Test {
 protected:
  void SetUp() override { setenv("SSL_CERT_FILE", FAuthority.CAFile().c_str(), 1); }
  void TearDown() override { unsetenv("SSL_CERT_FILE"); }
  test_servers::TTestAuthority FAuthority;
};

TEST_F(MailRoutines, SendToExSSLWritesTheHeadersAndTheEnvelope) {
  TTempDir folder;
  test_servers::TSmtpServer server(folder.Path(), FAuthority.Folder(), "implicit");
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  auto body = Body({"First line", ".dotted line"});
  ASSERT_TRUE(SendToExSSL("Отправитель <from@example.test>", "\"Doe, John\" <john@example.test>",
                          "Проверка\r\nBcc: injected", host, body.get(), "user", "secret"));
  EXPECT_EQ(body->Count(), 2);
  const std::vector<std::string> mails = Delivered(folder.Path());
  ASSERT_EQ(mails.size(), 1u);
  const std::string& m = mails[0];
  const std::regex head(
      "From: =\\?UTF-8\\?B\\?[A-Za-z0-9+/=]+\\?= <from@example.test>\r?\n"
      "To: \"Doe, John\" <john@example.test>\r?\n"
      "Date: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), [1-9][0-9]? (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
      "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] [+-][0-9]{4}\r?\n"
      "Subject: =\\?UTF-8\\?B\\?[A-Za-z0-9+/=]+\\?=\r?\n"
      "X-mailer: Varnel mail library\r?\n\r?\n"
      "First line\r?\n\\.dotted line\r?\n");
  EXPECT_TRUE(std::regex_search(m, head)) << m;
  EXPECT_EQ(m.find("\nBcc:"), std::string::npos);
  // One recipient (the quoted comma does not split), the size announced.
  const std::string log = Log(folder.Path());
  EXPECT_NE(log.find("MAIL from@example.test SIZE="), std::string::npos) << log;
  EXPECT_EQ(log.find("RCPT john@example.test\nDATA"), log.find("RCPT"));
}

TEST_F(MailRoutines, RefusedRecipientsBadAddressesAndPorts) {
  TTempDir folder;
  test_servers::TSmtpServer server(folder.Path(), FAuthority.Folder(), "implicit");
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  auto body = Body({"text"});
  // A refused second recipient: False, and no data.
  EXPECT_FALSE(SendToRawSSL("a@example.test", "b@example.test, refused@example.test", host, body.get(), "user",
                            "secret"));
  // An address with a line break: nothing is sent at all.
  EXPECT_FALSE(SendToRawSSL("a@example.test", "c@example.test\r\nRCPT TO:x@example.test", host, body.get(), "user",
                            "secret"));
  // Also where taking the address out of its brackets would drop the line
  // break, in a recipient or in the sender, and with a NUL.
  EXPECT_FALSE(SendToExSSL("a@example.test", "you@example.test\r\nRCPT TO:<inj@example.test>", "s", host,
                           body.get(), "user", "secret"));
  EXPECT_FALSE(SendToRawSSL("a@example.test\r\nRCPT TO:<inj@example.test>", "you@example.test", host, body.get(),
                            "user", "secret"));
  EXPECT_FALSE(SendToRawSSL("a@example.test", AnsiString("Name\0 <inj@example.test>", 24), host, body.get(), "user",
                            "secret"));
  // An empty first item sends no recipient; an empty item after one is skipped.
  EXPECT_FALSE(SendToRawSSL("a@example.test", ", d@example.test", host, body.get(), "user", "secret"));
  EXPECT_TRUE(SendToRawSSL("a@example.test", "e@example.test,,f@example.test", host, body.get(), "user", "secret"));
  EXPECT_EQ(Log(folder.Path()),
            "MAIL a@example.test SIZE=6\nRCPT b@example.test\nRCPT refused@example.test\n"
            "MAIL a@example.test SIZE=6\n"
            "MAIL a@example.test SIZE=6\nRCPT e@example.test\nRCPT f@example.test\nDATA 6\n");
  // Another port than 25 and 587 is TLS from the first byte: a server that
  // wants STARTTLS there is not reached.
  TTempDir plainFolder;
  test_servers::TSmtpServer starttls(plainFolder.Path(), FAuthority.Folder());
  EXPECT_FALSE(SendToRawSSL("a@example.test", "e@example.test", "127.0.0.1:" + std::to_string(starttls.Port()),
                            body.get(), "user", "secret"));
  // Without TLS, that server refuses the login.
  EXPECT_FALSE(SendToRaw("a@example.test", "e@example.test", "127.0.0.1:" + std::to_string(starttls.Port()),
                         body.get(), "user", "secret"));
  // A client that never logged in fails at its sender command.
  auto unused = MakeOwned<TSMTPSend>();
  EXPECT_FALSE(SendMail("a@example.test", "e@example.test", body.get(), unused.get()));
}

// Port 587 starts in plain text and must go through STARTTLS before the
// login (port 587 needs root here).
TEST_F(MailRoutines, Port587GoesThroughStartTLS) {
  if (getuid() != 0) GTEST_SKIP() << "binding port 587 needs root";
  TTempDir folder;
  test_servers::TSmtpServer server(folder.Path(), FAuthority.Folder(), "587");
  auto body = Body({"over starttls"});
  EXPECT_TRUE(SendToRawSSL("a@example.test", "g@example.test", "127.0.0.1:587", body.get(), "user", "secret"));
  EXPECT_EQ(Delivered(folder.Path()).size(), 1u);
}

TEST(MailRecipients, SplitAndExtract) {
  const std::vector<AnsiString> r =
      vp_detail::MailRecipients("\"Doe, John\" <john@x.test>, plain@x.test,, Name <n@x.test>");
  EXPECT_EQ(r, (std::vector<AnsiString>{"john@x.test", "plain@x.test", "", "n@x.test"}));
}

}  // namespace
