// Projects fetched from addresses, against peers that try the machine: an
// https address whose server redirects to plain http, an ftp server whose
// users log in to home folders, a server that trickles its answer.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/test_servers.h"

namespace {

using namespace test_servers;
using namespace test_support;

// Its main program prints a line.
const std::string kProject =
    "<VelmoEngineApp><Metadata><Main><Code>program Main; begin ShowMessage('the project ran'); "
    "Application.Terminate; end.</Code></Main></Metadata></VelmoEngineApp>";

TOutcome RunVarnel(const std::string& AAddress, std::map<std::string, std::string> AEnv = {}) {
  TTempDir home;
  home.Write(".keep", "");
  AEnv["HOME"] = home.Path();
  AEnv["DISPLAY"] = "";
  return RunProcess({kVarnel, AAddress}, AEnv);
}

// HTTPS with a certificate of the authority: "/to?URL" answers 302 with
// Location URL; other paths are files of the folder.
class TRedirectingHttpsServer : public TServer {
 public:
  TRedirectingHttpsServer(const std::string& AFolder, const TTestAuthority& AAuthority)
      : TServer(R"PY(
import sys, ssl, http.server, urllib.parse
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        if self.path.startswith('/to?'):
            self.send_response(302)
            self.send_header('Location', urllib.parse.unquote(self.path[4:]))
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        with open(sys.argv[1] + self.path.lstrip('/'), 'rb') as f: body = f.read()
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[2] + 'cert.pem', sys.argv[2] + 'key.pem')
server.socket = ctx.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY",
                AFolder, AAuthority.Folder()) {}
  std::string URL(const std::string& APath) const {
    return "https://127.0.0.1:" + std::to_string(Port()) + "/" + APath;
  }
};

TEST(VarnelFetch, AnHttpsProjectNeverComesOverPlainHttp) {
  TTestAuthority authority;
  TTempDir folder;
  folder.Write("p.xml", kProject);
  THttpServer plain(folder.Path());
  TRedirectingHttpsServer https(folder.Path(), authority);
  const std::map<std::string, std::string> trust{{"SSL_CERT_FILE", authority.CAFile()}};

  // The verified server itself, and a redirect that stays on https.
  for (const std::string& address : {https.URL("p.xml"), https.URL("to?" + https.URL("p.xml"))}) {
    const TOutcome outcome = RunVarnel(address, trust);
    EXPECT_EQ(outcome.Out, "the project ran\n") << address << "\n" << outcome.Err;
  }
  // A redirect that leaves https is not followed: nothing runs.
  const std::string downgrade = https.URL("to?" + plain.URL("p.xml"));
  const TOutcome outcome = RunVarnel(downgrade, trust);
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(outcome.Out, "");
  EXPECT_TRUE(outcome.Err.starts_with("Не удалось загрузить проект " + downgrade + ": ")) << outcome.Err;
}

// pyftpdlib whose user "user" (password "secret") sees the whole folder but
// logs in to "/home/user", as servers with home folders do.
class THomeFolderFtpServer : public TServer {
 public:
  explicit THomeFolderFtpServer(const std::string& AFolder)
      : TServer(R"PY(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
auth = DummyAuthorizer()
auth.add_user('user', 'secret', sys.argv[1], perm='elr')
class Home(FTPHandler):
    def on_login(self, username):
        self.fs.cwd = '/home/user'
Home.authorizer = auth
Home.auth_failed_timeout = 0
server = FTPServer(('127.0.0.1', 0), Home)
print(server.address[1], flush=True)
server.serve_forever()
)PY",
                AFolder) {}
  std::string URL(const std::string& APath) const {
    return "ftp://user:secret@127.0.0.1:" + std::to_string(Port()) + "/" + APath;
  }
};

TEST(VarnelFetch, AnFtpAddressIsReadFromTheRoot) {
  TTempDir folder;
  folder.Write("proj/p.xml", kProject);
  folder.Write("home/user/proj/p.xml",
               "<VelmoEngineApp><Metadata><Main><Code>program Main; begin ShowMessage('the home folder''s project'); "
               "Application.Terminate; end.</Code></Main></Metadata></VelmoEngineApp>");
  THomeFolderFtpServer ftp(folder.Path());
  for (const char* path : {"proj/p.xml", "%2Fproj/p.xml", "%2fproj/p.xml"}) {
    const TOutcome outcome = RunVarnel(ftp.URL(path));
    EXPECT_EQ(outcome.Out, "the project ran\n") << path << "\n" << outcome.Err;
  }
}

TEST(VarnelFetch, AProjectDownloadHasADeadline) {
  // Headers, then two bytes a second of a long body, for ever.
  TServer trickle(R"PY(
import socket, threading, time
srv = socket.socket()
srv.bind(('127.0.0.1', 0))
srv.listen(4)
print(srv.getsockname()[1], flush=True)
def serve(c):
    try:
        c.recv(4096)
        c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n')
        while True:
            c.sendall(b'<V')
            time.sleep(1)
    except Exception:
        pass
while True:
    c, _ = srv.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY",
                  "");
  const std::string address = "http://127.0.0.1:" + std::to_string(trickle.Port()) + "/p.xml";
  const TOutcome outcome = RunVarnel(address, {{"VARNEL_FETCH_TIMEOUT", "2"}});
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(outcome.Out, "");
  EXPECT_TRUE(outcome.Err.starts_with("Не удалось загрузить проект " + address + ": ")) << outcome.Err;
  EXPECT_NE(outcome.Err.find("imed out"), std::string::npos) << outcome.Err;
}

}  // namespace
