// Servers that network tests start for themselves on 127.0.0.1, each on a
// port the system picks: HTTP (Python's http.server), HTTPS (the same with a
// self-signed certificate made by the openssl command) and FTP (pyftpdlib).
// Every server serves one folder and stops when its object goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace test_servers {

// Python 3 of the system (with pyftpdlib), not another one on the PATH.
inline const char* Python() { return "/usr/bin/python3"; }

// A child process running a Python script that prints its port on its first
// line and then serves until it is terminated.
class TServer {
 public:
  TServer(const std::string& AScript, const std::string& AFolder, const std::string& AExtra = "") {
    int fds[2];
    if (pipe(fds) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    FPid = fork();
    if (FPid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      execl(Python(), Python(), "-c", AScript.c_str(), AFolder.c_str(), AExtra.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    char line[64] = {};
    if (!out || !fgets(line, sizeof line, out)) ADD_FAILURE() << "the test server did not start";
    FPort = std::atoi(line);
    if (out) fclose(out);
  }
  ~TServer() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
  }
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;
  int Port() const { return FPort; }

 private:
  pid_t FPid = -1;
  int FPort = 0;
};

// Serves the folder over HTTP; with a certificate and key over HTTPS.
inline std::string HttpScript(bool ATls) {
  std::string script =
      "import sys, ssl, functools, http.server\n"
      "class Quiet(http.server.SimpleHTTPRequestHandler):\n"
      "    def log_message(self, *a): pass\n"
      "handler = functools.partial(Quiet, directory=sys.argv[1])\n"
      "server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)\n";
  if (ATls)
    script +=
        "ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
        "ctx.load_cert_chain(sys.argv[2] + 'cert.pem', sys.argv[2] + 'key.pem')\n"
        "server.socket = ctx.wrap_socket(server.socket, server_side=True)\n";
  script +=
      "print(server.server_address[1], flush=True)\n"
      "server.serve_forever()\n";
  return script;
}

class THttpServer : public TServer {
 public:
  explicit THttpServer(const std::string& AFolder) : TServer(HttpScript(false), AFolder) {}
  std::string URL(const std::string& APath) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + "/" + APath;
  }
};

// Makes a self-signed certificate (cert.pem, key.pem) in AFolder and
// returns the folder.
inline std::string MakeSelfSignedCertificate(const std::string& AFolder) {
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " +
                              AFolder + "key.pem -out " + AFolder + "cert.pem >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return AFolder;
}

// Its certificate is self-signed, so a client that verifies must refuse it.
class THttpsServer {
 public:
  explicit THttpsServer(const std::string& AFolder)
      : FServer(HttpScript(true), AFolder, MakeSelfSignedCertificate(FCertificates.Path())) {}
  std::string URL(const std::string& APath) const {
    return "https://127.0.0.1:" + std::to_string(FServer.Port()) + "/" + APath;
  }

 private:
  test_support::TTempDir FCertificates;
  TServer FServer;
};

// User "user" with password "secret", and anonymous access, both to the folder.
class TFtpServer : public TServer {
 public:
  explicit TFtpServer(const std::string& AFolder)
      : TServer(
            "import sys, logging\n"
            "from pyftpdlib.authorizers import DummyAuthorizer\n"
            "from pyftpdlib.handlers import FTPHandler\n"
            "from pyftpdlib.servers import FTPServer\n"
            "logging.disable(logging.CRITICAL)\n"
            "auth = DummyAuthorizer()\n"
            "auth.add_user('user', 'secret', sys.argv[1], perm='elr')\n"
            "auth.add_anonymous(sys.argv[1])\n"
            "FTPHandler.authorizer = auth\n"
            "FTPHandler.auth_failed_timeout = 0\n"
            "server = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
            "print(server.address[1], flush=True)\n"
            "server.serve_forever()\n",
            AFolder) {}
  std::string URL(const std::string& APath, const std::string& AUserInfo = "") const {
    return "ftp://" + (AUserInfo.empty() ? "" : AUserInfo + "@") + "127.0.0.1:" + std::to_string(Port()) + "/" +
           APath;
  }
};

}  // namespace test_servers
