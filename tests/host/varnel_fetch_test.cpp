// Projects fetched from addresses, against peers that try the machine: an
// https address whose server redirects to plain http, an ftp server whose
// users log in to home folders, a server that trickles its answer, an ftp
// folder of external modules that drips or refuses a file.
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

// A project that takes its units from an ftp folder (ExternalPath); its
// main program uses the unit AUnit.
std::string ExternalProject(const std::string& AFolder, const std::string& AUnit) {
  return "<VelmoEngineApp><Options>object ProjOption: TProjectOptions\n  ExternalPath = '" + AFolder +
         "'\nend</Options><Metadata><Main><Code>program Main; uses " + AUnit +
         "; begin ShowMessage('the project ran'); Application.Terminate; end.</Code></Main></Metadata>"
         "</VelmoEngineApp>";
}

// A unit that cannot be fetched stops the start, by the download's
// deadline, with the error box's message naming the unit and its address
// (exit code 217): a unit that drips, a unit the server refuses.  The
// whole run has a deadline of its own.
TEST(VarnelFetch, AnExternalUnitThatCannotBeFetchedStopsTheStart) {
  TTempDir units, projects;
  units.Write("slow/Slow.pas", "unit Slow;\nend.\n");
  units.Write("refused/Refused.pas", "unit Refused;\nend.\n");
  TMisbehavingFtpServer ftp(units.Path());
  struct TCase {
    std::string Folder, Unit;
  };
  for (const TCase& c : {TCase{"slow", "Slow"}, TCase{"refused", "Refused"}}) {
    const std::string project = projects.Write(c.Unit + ".xml", ExternalProject(ftp.URL(c.Folder, "user:secret"), c.Unit));
    TTempDir home;
    home.Write(".keep", "");
    const TOutcome outcome = RunProcess({"/usr/bin/timeout", "-s", "KILL", "60", kVarnel, project},
                                        {{"HOME", home.Path()}, {"DISPLAY", ""}, {"VARNEL_FETCH_TIMEOUT", "3"}});
    EXPECT_EQ(outcome.ExitCode, 217) << c.Unit << "\n" << outcome.Err;
    EXPECT_EQ(outcome.Out, "");
    const std::string address = "ftp://user@127.0.0.1:" + std::to_string(ftp.Port()) + "/" + c.Folder + "/" + c.Unit + ".pas";
    EXPECT_TRUE(outcome.Err.starts_with("varnel\nНе удалось загрузить модуль " + c.Unit + " из " + address + ": "))
        << outcome.Err;
    EXPECT_EQ(outcome.Err.find("secret"), std::string::npos);
  }
}

// The project's download and its units' share the deadline: a project
// that takes two seconds to come leaves its dripping unit what remains of
// six, as curl's message tells.
TEST(VarnelFetch, TheProjectAndItsUnitsShareTheDeadline) {
  TTempDir units, www;
  units.Write("slow/Slow.pas", "unit Slow;\nend.\n");
  TMisbehavingFtpServer ftp(units.Path());
  www.Write("p.xml", ExternalProject(ftp.URL("slow"), "Slow"));
  TServer late(R"PY(
import sys, time, http.server
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        time.sleep(2)
        with open(sys.argv[1] + 'p.xml', 'rb') as f: body = f.read()
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY",
               www.Path());
  const TOutcome outcome =
      RunVarnel("http://127.0.0.1:" + std::to_string(late.Port()) + "/p.xml", {{"VARNEL_FETCH_TIMEOUT", "6"}});
  EXPECT_EQ(outcome.ExitCode, 217) << outcome.Err;
  const std::size_t after = outcome.Err.find("timed out after ");
  ASSERT_NE(after, std::string::npos) << outcome.Err;
  const long milliseconds = std::atol(outcome.Err.c_str() + after + 16);
  EXPECT_GT(milliseconds, 0) << outcome.Err;
  EXPECT_LE(milliseconds, 4100) << outcome.Err;
}

}  // namespace
