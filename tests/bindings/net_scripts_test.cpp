// Network scripts: every scripts/net/NAME.pas runs through vprun against
// servers this test starts on 127.0.0.1 (HTTP and HTTPS, FTP with and
// without TLS, SMTP with Dovecot behind it, a pseudo-terminal), and its
// output is compared with NAME.out.  The scripts find the servers in the
// unit netconfig, which the test writes beside them.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tests/bindings/support/vprun_script.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/test_servers.h"

namespace {

namespace fs = std::filesystem;
using namespace test_servers;
using namespace test_support;

const fs::path kScripts = fs::path(TestDir()) / "bindings" / "scripts" / "net";
const std::string kVprun = std::string(BinDir()) + "/vprun";

// The far end of a serial line: answers every byte in capitals.
class TSerialPeer {
 public:
  TSerialPeer() {
    char name[256] = {};
    EXPECT_EQ(openpty(&FMaster, &FSlave, name, nullptr, nullptr), 0);
    // The servers the test starts later must not inherit the line.
    fcntl(FMaster, F_SETFD, FD_CLOEXEC);
    fcntl(FSlave, F_SETFD, FD_CLOEXEC);
    FName = name;
    FThread = std::thread([this] {
      char buf[256];
      while (!FStop) {
        pollfd p{FMaster, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = read(FMaster, buf, sizeof buf);
        if (n <= 0) {
          usleep(10000);
          continue;
        }
        for (ssize_t i = 0; i < n; ++i) buf[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(buf[i])));
        if (write(FMaster, buf, static_cast<std::size_t>(n)) != n) break;
      }
    });
  }
  ~TSerialPeer() {
    FStop = true;
    close(FSlave);
    close(FMaster);
    FThread.join();
  }
  const std::string& Name() const { return FName; }

 private:
  int FMaster = -1, FSlave = -1;
  std::string FName;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

class NetScripts : public testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { Env = new TEnv(); }
  static void TearDownTestSuite() {
    delete Env;
    Env = nullptr;
  }

  struct TEnv {
    TTempDir Work, Www, Ftp, Mail, Untrusted, Other;
    TTestAuthority Authority;
    std::unique_ptr<THttpAnswerServer> Http, Https, UntrustedHttps, OtherHttps;
    std::unique_ptr<TWritableFtpServer> PlainFtp, SecureFtp;
    std::unique_ptr<TSmtpServer> Smtp;
    std::unique_ptr<TDovecot> Dovecot;
    TSerialPeer Serial;
    TEnv() {
      WriteFileBytes(Www.Path() + "page.txt", "первая строка\r\nsecond line\r\n");
      WriteFileBytes(Work.Path() + "local.txt", "local file");
      MakeSelfSignedCertificate(Untrusted.Path());
      fs::copy_file(Authority.Folder() + "other.pem", Other.Path() + "cert.pem");
      fs::copy_file(Authority.Folder() + "other-key.pem", Other.Path() + "key.pem");
      Http = std::make_unique<THttpAnswerServer>(Www.Path());
      Https = std::make_unique<THttpAnswerServer>(Www.Path(), Authority.Folder());
      UntrustedHttps = std::make_unique<THttpAnswerServer>(Www.Path(), Untrusted.Path());
      OtherHttps = std::make_unique<THttpAnswerServer>(Www.Path(), Other.Path());
      PlainFtp = std::make_unique<TWritableFtpServer>(Ftp.Path());
      SecureFtp = std::make_unique<TWritableFtpServer>(Ftp.Path(), Authority.Folder());
      Smtp = std::make_unique<TSmtpServer>(Mail.Path(), Authority.Folder());
      Dovecot = std::make_unique<TDovecot>(Mail.Path(), Authority.Folder());
    }
    std::string Config() const {
      auto text = [](const std::string& AName, const std::string& AValue) {
        return "  " + AName + " = '" + AValue + "';\n";
      };
      return "unit netconfig;\ninterface\nconst\n" + text("HttpURL", Http->URL("")) + text("HttpsURL", Https->URL("")) +
             text("UntrustedURL", UntrustedHttps->URL("")) + text("OtherHostURL", OtherHttps->URL("")) +
             text("DeadURL", "http://127.0.0.1:" + std::to_string(FreePort()) + "/") +
             text("FtpPort", std::to_string(PlainFtp->Port())) + text("FtpsPort", std::to_string(SecureFtp->Port())) +
             text("SmtpPort", std::to_string(Smtp->Port())) + text("ImapPort", std::to_string(Dovecot->ImapPort())) +
             text("PopPort", std::to_string(Dovecot->PopPort())) + text("Folder", Work.Path()) +
             text("SerialDevice", Serial.Name()) + "implementation\nend.\n";
    }
  };
  static TEnv* Env;
};
NetScripts::TEnv* NetScripts::Env = nullptr;

TEST_P(NetScripts, GiveTheirOutput) {
  const std::string name = GetParam();
  TTempDir run;
  fs::copy_file(kScripts / (name + ".pas"), run.Path() + name + ".pas");
  WriteFileBytes(run.Path() + "netconfig.pas", Env->Config());
  const TOutcome outcome = RunProcess({kVprun, run.Path() + name + ".pas"}, {{"SSL_CERT_FILE", Env->Authority.CAFile()}});
  ExpectFixtureOutput(outcome, (kScripts / (name + ".out")).string());
}

INSTANTIATE_TEST_SUITE_P(Net, NetScripts, testing::Values("http", "ftp", "mail", "serial", "classes"),
                         [](const testing::TestParamInfo<const char*>& AInfo) { return std::string(AInfo.param); });

}  // namespace
