// Whom a TLS connection trusts, against peers of this test on 127.0.0.1: a
// server that asks for client certificates takes only those its
// authorities vouch for (or those its OnVerifyCert handler accepts), and a
// client that starts TLS on a plain connection (STARTTLS, STLS, AUTH TLS)
// takes nothing that came in plain text after the server's go-ahead.
#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include "platform/net/ftpsend.h"
#include "platform/net/imapsend.h"
#include "platform/net/pop3send.h"
#include "platform/net/smtpsend.h"
#include "platform/net/synautil.h"
#include "tests/platform/net/net_test_util.h"
#include "tests/support/test_servers.h"

namespace {

// Two authorities: ours, whose certificates the servers of these tests
// hold, and a foreign one.  Each folder has ca.pem (self-signed) and
// cert.pem with key.pem (signed by it).
class Trust : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Own = new test_servers::TTestAuthority();
    Foreign = new test_servers::TTestAuthority();
  }
  static void TearDownTestSuite() {
    delete Foreign;
    delete Own;
  }
  // Makes S a TLS server with our authority's certificate.
  static void ServeWithOwnCertificate(TTCPBlockSocket& S) {
    S.SSL()->CertificateFile = Own->CertFile();
    S.SSL()->PrivateKeyFile = Own->KeyFile();
  }
  // Logs a client of the kind T in to APort with AutoTLS, trusting our
  // authority: the result, and the client's ResultString in AResult.
  template <class T>
  static bool AutoTLSLogin(const std::string& APort, AnsiString& AResult) {
    auto client = MakeOwned<T>();
    client->TargetPort = APort;
    client->AutoTLS = true;
    client->UserName = "user";
    client->Password = "secret";
    client->Sock()->SSL()->CertCAFile = Own->CAFile();
    const bool ok = client->Login();
    AResult = client->ResultString();
    return ok;
  }
  static test_servers::TTestAuthority* Own;
  static test_servers::TTestAuthority* Foreign;
};
test_servers::TTestAuthority* Trust::Own = nullptr;
test_servers::TTestAuthority* Trust::Foreign = nullptr;

// What the server side of one connection saw.
struct TServerSide {
  std::mutex Mutex;
  bool Accepted = false;
  AnsiString Error;
  Integer VerifyResult = -1;
  AnsiString PeerName;
};

struct TJudge : TObject {
  bool Answer = true;
  Integer Calls = 0;
  bool Verify(TCustomSSL*) {
    ++Calls;
    return Answer;
  }
};

// A server with our certificate and our authority in CertCAFile asks each
// client for a certificate: a self-signed one, one of a foreign authority
// and none are refused at the handshake, our authority's passes; an
// OnVerifyCert handler decides instead of the authorities.
TEST_F(Trust, ServerChecksTheClientCertificatesItAsksFor) {
  struct TCase {
    const char* Name;
    std::string Cert, Key;
    // The server's OnVerifyCert: none (-1), or its answer.
    int Judge;
    bool Accepted;
    // A part of the server's error.
    const char* Error;
  };
  const TCase cases[] = {
      {"our authority's", Own->CertFile(), Own->KeyFile(), -1, true, ""},
      {"self-signed", Foreign->CAFile(), Foreign->Folder() + "ca.key", -1, false, "self-signed certificate"},
      {"a foreign authority's", Foreign->CertFile(), Foreign->KeyFile(), -1, false,
       "unable to get local issuer certificate"},
      {"none", "", "", -1, false, "peer did not return a certificate"},
      {"self-signed, the handler accepts", Foreign->CAFile(), Foreign->Folder() + "ca.key", 1, true, ""},
      {"our authority's, the handler refuses", Own->CertFile(), Own->KeyFile(), 0, false, "OnVerifyCert"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TServerSide server;
    TJudge judge;
    judge.Answer = c.Judge == 1;
    AnsiString echo;
    {
      net_test::TListener listener;
      listener.ServeOne([&](TTCPBlockSocket& S) {
        ServeWithOwnCertificate(S);
        S.SSL()->CertCAFile = Own->CAFile();
        if (c.Judge >= 0) S.SSL()->OnVerifyCert = MakeMethod<&TJudge::Verify>(&judge);
        const bool accepted = S.SSLAcceptConnection();
        {
          const std::lock_guard lock(server.Mutex);
          server.Accepted = accepted;
          server.Error = S.LastErrorDesc();
          server.VerifyResult = S.SSL()->GetVerifyCert();
          server.PeerName = S.SSL()->GetPeerName();
        }
        if (accepted) S.SendString(S.RecvString(5000) + "!\r\n");
      });
      auto client = MakeOwned<TTCPBlockSocket>();
      client->Connect("127.0.0.1", listener.Port());
      client->SSL()->CertCAFile = Own->CAFile();
      client->SSL()->CertificateFile = c.Cert;
      client->SSL()->PrivateKeyFile = c.Key;
      client->SSLDoConnect();
      // Under TLS 1.3 the client's handshake ends before the server has
      // looked at its certificate: the refusal comes with the first read.
      if (client->LastError() == 0) {
        client->SendString("ping\r\n");
        echo = client->RecvString(5000);
      }
    }
    const std::lock_guard lock(server.Mutex);
    EXPECT_EQ(server.Accepted, c.Accepted) << server.Error;
    EXPECT_EQ(echo, c.Accepted ? "ping!" : "");
    if (c.Accepted) {
      EXPECT_EQ(server.PeerName, c.Judge == 1 ? "Varnel Test Authority" : "127.0.0.1");
      EXPECT_EQ(server.VerifyResult, c.Judge == 1 ? 18 : 0);
    } else {
      EXPECT_NE(server.Error.find(c.Error), AnsiString::npos) << server.Error;
    }
    EXPECT_EQ(judge.Calls, c.Judge >= 0 && c.Cert.size() ? 1 : 0);
  }
}

// A mail or file server that offers TLS on its plain connection: it answers
// each line with AAnswer's text for it, to the line that starts TLS
// (AStartsTLS) with its go-ahead and AInjected after it, as a man in the
// middle would append, and then speaks TLS (our certificate).  What it
// reads goes to Log, a line each, marked "tls: " under TLS.
struct TStartTLSServer {
  std::mutex Mutex;
  AnsiString Log;
  void Serve(TTCPBlockSocket& S, const AnsiString& AGreeting, const std::function<AnsiString(const AnsiString&)>& AAnswer,
             const std::function<bool(const AnsiString&)>& AStartsTLS, const AnsiString& AInjected,
             const std::function<void(TTCPBlockSocket&)>& ACertificate) {
    S.SendString(AGreeting);
    bool tls = false;
    for (;;) {
      const AnsiString line = S.RecvString(5000);
      if (S.LastError() != 0) return;
      Add((tls ? "tls: " : "") + line);
      if (tls || !AStartsTLS(line)) {
        S.SendString(AAnswer(line));
        continue;
      }
      S.SendString(AAnswer(line) + AInjected);
      ACertificate(S);
      if (!S.SSLAcceptConnection()) return Add("handshake failed");
      tls = true;
    }
  }
  void Add(const AnsiString& ALine) {
    const std::lock_guard lock(Mutex);
    Log += ALine + "\n";
  }
  AnsiString Text() {
    const std::lock_guard lock(Mutex);
    return Log;
  }
};

// The IMAP tag of a command line and the rest.
AnsiString TagOf(const AnsiString& ALine) { return SeparateLeft(ALine, " "); }

// SMTP, POP3, IMAP and FTP with AutoTLS against a server whose go-ahead
// comes with more lines in plain text: the login fails with the socket's
// reason and nothing more goes to the server; without those lines the
// login goes on under TLS.
TEST_F(Trust, PlainTextAfterTheGoAheadIsRefused) {
  struct TCase {
    const char* Name;
    AnsiString Greeting;
    std::function<AnsiString(const AnsiString&)> Answer;
    std::function<bool(const AnsiString&)> StartsTLS;
    AnsiString Injected;
    bool (*Login)(const std::string&, AnsiString&);
  };
  const TCase cases[] = {
      {"SMTP", "220 fake ESMTP\r\n",
       [](const AnsiString& L) -> AnsiString {
         if (StartsText("EHLO", L)) return "250-fake\r\n250-AUTH PLAIN\r\n250 STARTTLS\r\n";
         if (L == "STARTTLS") return "220 go ahead\r\n";
         if (StartsText("AUTH", L)) return "235 in\r\n";
         return "250 ok\r\n";
       },
       [](const AnsiString& L) { return L == "STARTTLS"; }, "250 AUTH INJECTED\r\n",
       &AutoTLSLogin<TSMTPSend>},
      {"POP3", "+OK fake\r\n",
       [](const AnsiString& L) -> AnsiString {
         if (L == "CAPA") return "+OK\r\nSTLS\r\nUSER\r\n.\r\n";
         return "+OK\r\n";
       },
       [](const AnsiString& L) { return L == "STLS"; }, "+OK injected\r\n",
       &AutoTLSLogin<TPOP3Send>},
      {"IMAP", "* OK fake\r\n",
       [](const AnsiString& L) -> AnsiString {
         if (ContainsText(L, "CAPABILITY")) return "* CAPABILITY IMAP4rev1 STARTTLS\r\n" + TagOf(L) + " OK done\r\n";
         return TagOf(L) + " OK done\r\n";
       },
       [](const AnsiString& L) { return SeparateRight(L, " ") == "STARTTLS"; },
       "* CAPABILITY IMAP4rev1 AUTH=PLAIN LOGINDISABLED\r\n",
       &AutoTLSLogin<TIMAPSend>},
      {"FTP", "220 fake FTP\r\n",
       [](const AnsiString& L) -> AnsiString {
         if (L == "AUTH TLS") return "234 go ahead\r\n";
         if (StartsText("USER", L)) return "331 password\r\n";
         if (StartsText("PASS", L)) return "230 in\r\n";
         if (StartsText("REST", L)) return "502 no\r\n";
         return "200 ok\r\n";
       },
       [](const AnsiString& L) { return L == "AUTH TLS"; }, "230 injected\r\n",
       &AutoTLSLogin<TFTPSend>},
  };
  for (const TCase& c : cases)
    for (bool inject : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (inject ? ", injected" : ", clean"));
      TStartTLSServer server;
      bool ok = false;
      AnsiString result;
      {
        net_test::TListener listener;
        listener.ServeOne([&](TTCPBlockSocket& S) {
          server.Serve(S, c.Greeting, c.Answer, c.StartsTLS, inject ? c.Injected : "", &ServeWithOwnCertificate);
        });
        ok = c.Login(listener.Port(), result);
      }
      const AnsiString log = server.Text();
      if (inject) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(result, "Plain text received before TLS started");
        // The client went before the handshake: it took nothing from the
        // server as an answer under TLS.
        EXPECT_EQ(log.find("tls: "), AnsiString::npos) << log;
        EXPECT_NE(log.find("handshake failed"), AnsiString::npos) << log;
      } else {
        EXPECT_TRUE(ok) << result << "\n" << log;
        EXPECT_NE(log.find("tls: "), AnsiString::npos) << log;
      }
    }
}

}  // namespace
