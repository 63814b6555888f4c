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
#include <fstream>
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

// A certificate authority made for the test run (ca.pem) and a server
// certificate it signed (cert.pem, key.pem) that names 127.0.0.1 and
// localhost, all in one folder; another (other.pem, other-key.pem) names
// only "other.example".  Clients trust the authority through its file (or
// SSL_CERT_FILE).
class TTestAuthority {
 public:
  TTestAuthority() {
    const std::string d = FDir.Path();
    std::ofstream(d + "ext.cnf") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    std::ofstream(d + "other.cnf") << "subjectAltName=DNS:other.example\n";
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    const std::string commands[] = {
        "openssl req -x509" + key + "-days 2 -subj '/CN=Varnel Test Authority' -keyout " + d + "ca.key -out " + d +
            "ca.pem",
        "openssl req" + key + "-subj /CN=127.0.0.1 -keyout " + d + "key.pem -out " + d + "server.csr",
        "openssl x509 -req -in " + d + "server.csr -CA " + d + "ca.pem -CAkey " + d +
            "ca.key -CAcreateserial -days 2 -extfile " + d + "ext.cnf -out " + d + "cert.pem",
        "openssl req" + key + "-subj /CN=other.example -keyout " + d + "other-key.pem -out " + d + "other.csr",
        "openssl x509 -req -in " + d + "other.csr -CA " + d + "ca.pem -CAkey " + d +
            "ca.key -CAcreateserial -days 2 -extfile " + d + "other.cnf -out " + d + "other.pem",
    };
    for (const std::string& command : commands) {
      const std::string quiet = command + " >/dev/null 2>&1";
      EXPECT_EQ(std::system(quiet.c_str()), 0) << command;
    }
  }
  // The folder, ending with a slash.
  const std::string& Folder() const { return FDir.Path(); }
  std::string CAFile() const { return FDir.Path() + "ca.pem"; }
  std::string CertFile() const { return FDir.Path() + "cert.pem"; }
  std::string KeyFile() const { return FDir.Path() + "key.pem"; }

 private:
  test_support::TTempDir FDir;
};

// HTTPS with the server certificate of a test authority.
class TTrustedHttpsServer : public TServer {
 public:
  TTrustedHttpsServer(const std::string& AFolder, const TTestAuthority& AAuthority)
      : TServer(HttpScript(true), AFolder, AAuthority.Folder()) {}
  std::string URL(const std::string& APath) const {
    return "https://127.0.0.1:" + std::to_string(Port()) + "/" + APath;
  }
};

// A TLS server that sends back every line it receives; AFolder holds
// cert.pem and key.pem (a TTestAuthority's folder).
class TTlsEchoServer : public TServer {
 public:
  explicit TTlsEchoServer(const std::string& AFolder, const std::string& ACertName = "cert")
      : TServer(
            "import sys, ssl, socket, threading\n"
            "ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
            "name = sys.argv[2]\n"
            "ctx.load_cert_chain(sys.argv[1] + name + '.pem', sys.argv[1] + (name + '-key.pem' if name != 'cert' "
            "else 'key.pem'))\n"
            "srv = socket.socket()\n"
            "srv.bind(('127.0.0.1', 0))\n"
            "srv.listen(16)\n"
            "print(srv.getsockname()[1], flush=True)\n"
            "def serve(c):\n"
            "    try:\n"
            "        s = ctx.wrap_socket(c, server_side=True)\n"
            "        f = s.makefile('rwb')\n"
            "        for line in f:\n"
            "            f.write(line)\n"
            "            f.flush()\n"
            "    except Exception:\n"
            "        pass\n"
            "while True:\n"
            "    c, _ = srv.accept()\n"
            "    threading.Thread(target=serve, args=(c,), daemon=True).start()\n",
            AFolder, ACertName) {}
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
