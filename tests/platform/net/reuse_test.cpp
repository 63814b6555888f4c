// Mail clients used for one host after another, against a Python peer
// speaking SMTP, POP3 or IMAP with STARTTLS and a certificate that names
// only "localhost": each handshake checks the certificate against the
// TargetHost of that login, not against the first login's.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/net/imapsend.h"
#include "platform/net/pop3send.h"
#include "platform/net/smtpsend.h"
#include "tests/support/test_servers.h"

namespace {

// A certificate of the authority for "localhost" alone, in its folder
// (localhost.pem, localhost-key.pem).
void MakeLocalhostCertificate(const test_servers::TTestAuthority& AAuthority) {
  const std::string d = AAuthority.Folder();
  const std::string commands[] = {
      "echo subjectAltName=DNS:localhost > " + d + "localhost.cnf",
      "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost -keyout " + d +
          "localhost-key.pem -out " + d + "localhost.csr",
      "openssl x509 -req -in " + d + "localhost.csr -CA " + d + "ca.pem -CAkey " + d +
          "ca.key -CAcreateserial -days 2 -extfile " + d + "localhost.cnf -out " + d + "localhost.pem",
  };
  for (const std::string& command : commands) {
    const std::string quiet = command + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(quiet.c_str()), 0) << command;
  }
}

// The peer: argv[1] the protocol (smtp, pop3, imap), argv[2] the folder of
// localhost.pem.  It offers STARTTLS (STLS), takes every login and answers
// every other command with success.
class TStartTlsPeer : public test_servers::TServer {
 public:
  TStartTlsPeer(const std::string& AProtocol, const std::string& AFolder)
      : TServer(R"PY(
import sys, ssl, socket, threading
mode, folder = sys.argv[1], sys.argv[2]
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(folder + 'localhost.pem', folder + 'localhost-key.pem')
srv = socket.socket()
srv.bind(('127.0.0.1', 0))
srv.listen(8)
print(srv.getsockname()[1], flush=True)
greeting = {'smtp': b'220 peer ESMTP\r\n', 'pop3': b'+OK peer\r\n', 'imap': b'* OK peer\r\n'}[mode]
def answer(line, tls):
    word = line.split(b' ')
    if mode == 'smtp':
        if word[0].upper() in (b'EHLO', b'HELO'):
            return b'250-peer\r\n250-AUTH PLAIN LOGIN\r\n' + (b'250 SIZE 1000\r\n' if tls else b'250 STARTTLS\r\n'), False
        if word[0].upper() == b'STARTTLS': return b'220 go ahead\r\n', True
        if word[0].upper() == b'AUTH': return b'235 in\r\n', False
        if word[0].upper() == b'QUIT': return b'221 bye\r\n', False
        return b'250 ok\r\n', False
    if mode == 'pop3':
        if line.upper() == b'CAPA': return b'+OK\r\nUSER\r\n' + (b'' if tls else b'STLS\r\n') + b'.\r\n', False
        if line.upper() == b'STLS': return b'+OK go ahead\r\n', True
        return b'+OK\r\n', False
    tag = word[0]
    command = word[1].upper() if len(word) > 1 else b''
    if command == b'CAPABILITY':
        return b'* CAPABILITY IMAP4rev1 AUTH=PLAIN' + (b'' if tls else b' STARTTLS') + b'\r\n' + tag + b' OK done\r\n', False
    if command == b'STARTTLS': return tag + b' OK go ahead\r\n', True
    if command == b'LOGOUT': return b'* BYE\r\n' + tag + b' OK bye\r\n', False
    return tag + b' OK done\r\n', False
def serve(c):
    try:
        f = c.makefile('rwb')
        f.write(greeting)
        f.flush()
        tls = False
        while True:
            line = f.readline()
            if not line: return
            reply, start = answer(line.rstrip(b'\r\n'), tls)
            f.write(reply)
            f.flush()
            if start:
                c = ctx.wrap_socket(c, server_side=True)
                f = c.makefile('rwb')
                tls = True
    except Exception:
        pass
while True:
    c, _ = srv.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY",
                AProtocol, AFolder) {}
};

template <class T>
void CheckEachLogin(const std::string& AProtocol, const test_servers::TTestAuthority& AAuthority) {
  SCOPED_TRACE(AProtocol);
  TStartTlsPeer peer(AProtocol, AAuthority.Folder());
  auto client = MakeOwned<T>();
  client->TargetPort = std::to_string(peer.Port());
  client->AutoTLS = true;
  client->UserName = "user";
  client->Password = "secret";
  client->Sock()->SSL()->CertCAFile = AAuthority.CAFile();
  // The certificate names localhost, not the address: one login after the
  // other on the same client, each judged by its own host name.
  const std::pair<const char*, bool> logins[] = {
      {"localhost", true}, {"127.0.0.1", false}, {"localhost", true}, {"127.0.0.1", false}};
  for (const auto& [host, trusted] : logins) {
    client->TargetHost = host;
    EXPECT_EQ(client->Login(), trusted) << host << ": " << client->ResultString();
    if (!trusted) {
      EXPECT_NE(client->Sock()->LastErrorDesc().find("mismatch"), AnsiString::npos) << client->Sock()->LastErrorDesc();
    }
    client->Logout();
  }
  // A name the script gives for the handshake itself holds for every host.
  client->Sock()->SSL()->SNIHost = "localhost";
  client->TargetHost = "127.0.0.1";
  EXPECT_TRUE(client->Login()) << client->ResultString();
  client->Logout();
}

TEST(ClientReuse, EachHandshakeChecksTheCurrentHost) {
  test_servers::TTestAuthority authority;
  MakeLocalhostCertificate(authority);
  CheckEachLogin<TSMTPSend>("smtp", authority);
  CheckEachLogin<TPOP3Send>("pop3", authority);
  CheckEachLogin<TIMAPSend>("imap", authority);
}

}  // namespace
