// A handler that reads one line a call, against a Python client that sends
// its requests in one packet and waits for each answer: every line gets its
// call at once (plain and TLS), none waits for more data that never comes.
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "bindings/net/tcpserver.h"
#include "tests/support/process.h"
#include "tests/support/pump.h"
#include "tests/support/test_servers.h"

namespace {

using test_support::PumpUntil;

struct TLineHandler : TObject {
  AnsiString CertFolder;
  // One line a call, answered; under TLS the first call shakes hands.
  void OneLine(TTCPBlockSocket* ASocket, TTCPThread*) {
    if (!CertFolder.empty() && !ASocket->SSL()->SSLEnabled()) {
      ASocket->SSL()->CertificateFile = CertFolder + "cert.pem";
      ASocket->SSL()->PrivateKeyFile = CertFolder + "key.pem";
      ASocket->SSLAcceptConnection();
      return;
    }
    const AnsiString line = ASocket->RecvString(2000);
    if (ASocket->LastError() == 0) ASocket->SendString("answer " + line + "\r\n");
  }
};

// Sends three lines in one write and prints the three answers (each read
// with a deadline of its own); argv: port, CA file ("" for plain).
const char* const kClient = R"PY(
import sys, socket, ssl
s = socket.create_connection(('127.0.0.1', int(sys.argv[1])))
if sys.argv[2]:
    ctx = ssl.create_default_context(cafile=sys.argv[2])
    s = ctx.wrap_socket(s, server_hostname='127.0.0.1')
s.settimeout(10)
s.sendall(b'one\r\ntwo\r\nthree\r\n')
f = s.makefile('rb')
try:
    for _ in range(3):
        print(f.readline().decode().rstrip())
except socket.timeout:
    print('timed out')
)PY";

void CheckPipelinedLines(const std::string& ACertFolder, const std::string& ACAFile) {
  TLineHandler handler;
  handler.CertFolder = ACertFolder;
  auto server = MakeOwned<TTCPSockServer>();
  server->Address = "127.0.0.1";
  server->Port = "0";
  server->SleepInterval = 50;
  server->OnReciveData = MakeMethod<&TLineHandler::OneLine>(&handler);
  server->Start();
  // Listening, not only bound.
  ASSERT_TRUE(PumpUntil([&] {
    int listening = 0;
    socklen_t size = sizeof listening;
    return server->Socket()->GetLocalSinPort() > 0 &&
           getsockopt(server->Socket()->Socket(), SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening;
  }));
  const std::string port = std::to_string(server->Socket()->GetLocalSinPort());
  auto client = std::async(std::launch::async, [&] {
    return test_support::RunProcess({test_servers::Python(), "-c", kClient, port, ACAFile});
  });
  // The handlers run on this thread: it serves them until the client ends.
  ASSERT_TRUE(PumpUntil([&] { return client.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  const test_support::TOutcome outcome = client.get();
  EXPECT_EQ(outcome.Out, "answer one\nanswer two\nanswer three\n") << outcome.Err;
}

TEST(TcpServerLines, PipelinedLinesEachGetACall) {
  SCOPED_TRACE("plain");
  CheckPipelinedLines("", "");
}

TEST(TcpServerLines, PipelinedLinesEachGetACallUnderTls) {
  test_servers::TTestAuthority authority;
  CheckPipelinedLines(authority.Folder(), authority.CAFile());
}

}  // namespace
