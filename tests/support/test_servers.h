// Servers that network tests start for themselves on 127.0.0.1, each on a
// port the system picks: HTTP (Python's http.server), HTTPS (the same with a
// self-signed certificate made by the openssl command) and FTP (pyftpdlib).
// Every server serves one folder and stops when its object goes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/socket.h>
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
  TServer(const std::string& AScript, const std::string& AFolder, const std::string& AExtra = "",
          const std::string& AExtra2 = "") {
    int fds[2];
    if (pipe(fds) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    FPid = fork();
    if (FPid == 0) {
      // The server goes with the test, also when the test is killed.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      execl(Python(), Python(), "-c", AScript.c_str(), AFolder.c_str(), AExtra.c_str(), AExtra2.c_str(),
            static_cast<char*>(nullptr));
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

 protected:
  // Another server script of the same users and folder.
  TFtpServer(const std::string& AScript, const std::string& AFolder) : TServer(AScript, AFolder) {}
};

// An FTP server that misbehaves on some files, as pyftpdlib with its
// user "user" (password "secret") and anonymous access to the folder: a
// file whose name begins with "Slow", and the listing of a folder named
// "slowlist", drip a byte every half second for ever; a file whose name
// begins with "Refused", and any ".md" file of a folder named "refusedmd",
// are refused (550); the listing of a folder named "hugelist" is 17 MiB of
// lines, that of a folder whose name begins with "oddlist" in EPLF, a format the listing
// does not read.  Each connection has a thread of its own.
class TMisbehavingFtpServer : public TFtpServer {
 public:
  explicit TMisbehavingFtpServer(const std::string& AFolder)
      : TFtpServer(
            "import sys, os, time, logging\n"
            "from pyftpdlib.authorizers import DummyAuthorizer\n"
            "from pyftpdlib.handlers import FTPHandler\n"
            "from pyftpdlib.servers import ThreadedFTPServer\n"
            "logging.disable(logging.CRITICAL)\n"
            "class Drip:\n"
            "    def more(self):\n"
            "        time.sleep(0.5)\n"
            "        return b'x'\n"
            "class Huge:\n"
            "    left = 17\n"
            "    def more(self):\n"
            "        if self.left == 0: return b''\n"
            "        self.left -= 1\n"
            "        return b'-rw-r--r-- 1 u g 9 Jan 01 2020 Padding.txt\\r\\n' * 23000\n"
            "class Handler(FTPHandler):\n"
            "    def ftp_RETR(self, file):\n"
            "        name = os.path.basename(file)\n"
            "        if name.startswith('Refused') or ('/refusedmd/' in file and name.endswith('.md')):\n"
            "            self.respond('550 Refused.')\n"
            "            return\n"
            "        if name.startswith('Slow'):\n"
            "            self.push_dtp_data(Drip(), isproducer=True, cmd='RETR')\n"
            "            return file\n"
            "        return FTPHandler.ftp_RETR(self, file)\n"
            "    def ftp_LIST(self, path):\n"
            "        folder = os.path.basename(path.rstrip('/'))\n"
            "        if folder == 'slowlist':\n"
            "            self.push_dtp_data(Drip(), isproducer=True, cmd='LIST')\n"
            "            return path\n"
            "        if folder == 'hugelist':\n"
            "            self.push_dtp_data(Huge(), isproducer=True, cmd='LIST')\n"
            "            return path\n"
            "        if folder.startswith('oddlist'):\n"
            "            # EPLF, a format the listing does not read.\n"
            "            lines = ''.join('+i%d,m825718503,%s,\\t%s\\r\\n' % (i, '/' if os.path.isdir(os.path.join(path, n)) else 'r,s9', n)\n"
            "                            for i, n in enumerate(sorted(os.listdir(path))))\n"
            "            self.push_dtp_data(lines.encode(), cmd='LIST')\n"
            "            return path\n"
            "        return FTPHandler.ftp_LIST(self, path)\n"
            "auth = DummyAuthorizer()\n"
            "auth.add_user('user', 'secret', sys.argv[1], perm='elr')\n"
            "auth.add_anonymous(sys.argv[1])\n"
            "Handler.authorizer = auth\n"
            "Handler.auth_failed_timeout = 0\n"
            "server = ThreadedFTPServer(('127.0.0.1', 0), Handler)\n"
            "print(server.address[1], flush=True)\n"
            "server.serve_forever()\n",
            AFolder) {}
};

// An HTTP/1.1 server with the answers the network tests need: GET of the
// files of AFolder, "/chunked" (a chunked answer with a trailer), "/cookie"
// (sets one), "/headers" (echoes X-Custom and Cookie), POST "/echo" (the
// body after its Content-Type), POST "/form" (a multipart form's field
// name, file name, size and MD5); every answer names its connection in
// X-Conn.  HTTPS with the cert.pem and key.pem of ACertFolder when given.
class THttpAnswerServer : public TServer {
 public:
  explicit THttpAnswerServer(const std::string& AFolder, const std::string& ACertFolder = "")
      : TServer(R"PY(
import sys, ssl, http.server, email, hashlib, itertools, re
counter = itertools.count(1)
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *a): pass
    def setup(self):
        super().setup()
        self.conn = next(counter)
    def reply(self, body, extra=()):
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('X-Conn', str(self.conn))
        for k, v in extra: self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        if self.path == '/chunked':
            self.send_response(200)
            self.send_header('Transfer-Encoding', 'chunked')
            self.send_header('X-Conn', str(self.conn))
            self.end_headers()
            for part in (b'abc', b'defg', b'\x00\xff'):
                self.wfile.write(b'%x\r\n%s\r\n' % (len(part), part))
            self.wfile.write(b'0\r\nX-Trailer: end\r\n\r\n')
        elif self.path == '/cookie':
            self.reply(b'set', [('Set-Cookie', 'session=abc123; Path=/')])
        elif self.path == '/headers':
            self.reply(('%s|%s' % (self.headers.get('X-Custom'), self.headers.get('Cookie'))).encode())
        else:
            with open(sys.argv[1] + self.path.lstrip('/'), 'rb') as f: self.reply(f.read())
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        if self.path == '/form':
            msg = email.message_from_bytes(b'Content-Type: ' + self.headers['Content-Type'].encode() + b'\r\n\r\n' + body)
            part = msg.get_payload()[0]
            data = part.get_payload(decode=True)
            name = re.search(rb' name="([^"]*)"', body).group(1)
            filename = re.search(rb'filename="([^"]*)"', body).group(1)
            self.reply(name + b'|' + filename + b'|%d|%s' % (len(data), hashlib.md5(data).hexdigest().encode()))
        else:
            self.reply(self.headers.get('Content-Type', '').encode() + b'|' + body)
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
if len(sys.argv) > 2 and sys.argv[2]:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[2] + 'cert.pem', sys.argv[2] + 'key.pem')
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY",
                AFolder, ACertFolder) {
    FTls = !ACertFolder.empty();
  }
  std::string URL(const std::string& APath) const {
    return (FTls ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(Port()) + "/" + APath;
  }

 private:
  bool FTls = false;
};

// pyftpdlib with user "user"/"secret" allowed to write in AFolder, plain
// or (with a certificate folder) wanting TLS on control and data.
class TWritableFtpServer : public TServer {
 public:
  explicit TWritableFtpServer(const std::string& AFolder, const std::string& ACertFolder = "")
      : TServer(R"PY(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
auth = DummyAuthorizer()
auth.add_user('user', 'secret', sys.argv[1], perm='elradfmwMT')
auth.add_anonymous(sys.argv[1])
handler = FTPHandler
if len(sys.argv) > 2 and sys.argv[2]:
    handler = TLS_FTPHandler
    handler.certfile = sys.argv[2] + 'cert.pem'
    handler.keyfile = sys.argv[2] + 'key.pem'
    handler.tls_control_required = True
    handler.tls_data_required = True
handler.authorizer = auth
handler.auth_failed_timeout = 0
server = FTPServer(('127.0.0.1', 0), handler)
print(server.address[1], flush=True)
server.serve_forever()
)PY",
                AFolder, ACertFolder) {}
};

// An SMTP server (aiosmtpd) that wants STARTTLS (with the certificate of
// the authority's folder) and then AUTH as "user"/"secret", refuses every
// recipient whose address starts with "refuse", and delivers each message
// into the maildir AFolder + "spool/Maildir" (its files belong to the user
// nobody when the tests run as root).  It logs the envelope into AFolder +
// "spool/smtp.log": "MAIL <addr> <options>", "RCPT <addr>", "DATA <bytes>".
class TSmtpServer : public TServer {
 public:
  // AMode: "" (STARTTLS wanted), "implicit" (TLS from the first byte), or
  // "587" (STARTTLS on port 587, for a test that runs as root).
  TSmtpServer(const std::string& AFolder, const std::string& ACertFolder, const std::string& AMode = "")
      : TServer(
            "import sys, ssl, asyncio, mailbox, warnings\n"
            "warnings.filterwarnings('ignore')\n"
            "import logging\n"
            "logging.disable(logging.CRITICAL)\n"
            "from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword\n"
            "import os\n"
            "folder, certs = sys.argv[1] + 'spool/', sys.argv[2]\n"
            "os.makedirs(folder, exist_ok=True)\n"
            "box = mailbox.Maildir(folder + 'Maildir', create=True)\n"
            "def log(text):\n"
            "    with open(folder + 'smtp.log', 'a') as f: f.write(text + '\\n')\n"
            "class Handler:\n"
            "    async def handle_MAIL(self, server, session, envelope, address, options):\n"
            "        log('MAIL %s %s' % (address, ' '.join(options)))\n"
            "        envelope.mail_from = address\n"
            "        envelope.mail_options.extend(options)\n"
            "        return '250 OK'\n"
            "    async def handle_RCPT(self, server, session, envelope, address, options):\n"
            "        log('RCPT %s' % address)\n"
            "        if address.startswith('refuse'): return '550 5.1.1 Recipient refused'\n"
            "        envelope.rcpt_tos.append(address)\n"
            "        return '250 OK'\n"
            "    async def handle_DATA(self, server, session, envelope):\n"
            "        log('DATA %d' % len(envelope.original_content))\n"
            "        box.add(envelope.original_content)\n"
            "        return '250 Message accepted'\n"
            "def auth(server, session, envelope, mechanism, data):\n"
            "    ok = isinstance(data, LoginPassword) and data.login == b'user' and data.password == b'secret'\n"
            "    return AuthResult(success=ok)\n"
            "ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
            "ctx.load_cert_chain(certs + 'cert.pem', certs + 'key.pem')\n"
            "def drop():\n"
            "    # Mail processes never run as root: the spool belongs to nobody.\n"
            "    if os.getuid() != 0: return\n"
            "    os.chmod(sys.argv[1], 0o711)\n"
            "    for top, dirs, files in os.walk(folder):\n"
            "        for name in [top] + [os.path.join(top, d) for d in dirs]: os.chown(name, 65534, 65534)\n"
            "    os.setgid(65534)\n"
            "    os.setuid(65534)\n"
            "handler = Handler()\n"
            "async def main():\n"
            "    loop = asyncio.get_running_loop()\n"
            "    mode = sys.argv[3] if len(sys.argv) > 3 else ''\n"
            "    if mode == 'implicit':\n"
            "        srv = await loop.create_server(lambda: SMTP(handler, authenticator=auth, auth_require_tls=False,\n"
            "            hostname='localhost'), '127.0.0.1', 0, ssl=ctx)\n"
            "    else:\n"
            "        srv = await loop.create_server(lambda: SMTP(handler, tls_context=ctx, require_starttls=True,\n"
            "            authenticator=auth, auth_require_tls=True, hostname='localhost'), '127.0.0.1',\n"
            "            587 if mode == '587' else 0)\n"
            "    drop()\n"
            "    print(srv.sockets[0].getsockname()[1], flush=True)\n"
            "    await srv.serve_forever()\n"
            "asyncio.run(main())\n",
            AFolder, ACertFolder, AMode) {}
};

// A socket listening on 127.0.0.1 at a port the system picks (APort), for
// servers a test runs in its own process.
inline int ListenOnLoopback(int& APort) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(listen(fd, 16), 0);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  APort = ntohs(a.sin_port);
  return fd;
}

// A port nothing listens on right now (for servers that cannot report the
// one the system gave them).
inline int FreePort() {
  int port = 0;
  close(ListenOnLoopback(port));
  return port;
}

// Whether something accepts connections on APort of 127.0.0.1.
inline bool Listening(int APort) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(APort));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// Dovecot with a configuration of its own in AFolder, serving the maildir
// AFolder + "spool/Maildir" (a TSmtpServer's) over IMAP and POP3 on
// 127.0.0.1 to the user "user" with the password "secret"; logins want
// STARTTLS (the certificate of ACertFolder).
class TDovecot {
 public:
  TDovecot(const std::string& AFolder, const std::string& ACertFolder) : FFolder(AFolder) {
    FImapPort = FreePort();
    FPopPort = FreePort();
    const bool root = getuid() == 0;
    const std::string user = root ? "dovenull" : std::string(getpwuid(getuid())->pw_name);
    const std::string internal = root ? "dovecot" : user;
    const std::string d = AFolder;
    std::ofstream(d + "passwd") << "user:{PLAIN}secret\n";
    // Dovecot's own processes (user dovecot under root) read the folder.
    chmod(d.c_str(), 0711);
    chmod((d + "passwd").c_str(), 0644);
    std::ofstream conf(d + "dovecot.conf");
    conf << "base_dir = " << d << "run\nstate_dir = " << d << "state\nlog_path = " << d
         << "dovecot.log\nprotocols = imap pop3\nlisten = 127.0.0.1\nssl = yes\nssl_cert = <" << ACertFolder
         << "cert.pem\nssl_key = <" << ACertFolder
         << "key.pem\ndisable_plaintext_auth = yes\nauth_mechanisms = plain login\nfirst_valid_uid = 0\n"
         << "mail_location = maildir:" << d << "spool/Maildir\ndefault_internal_user = " << internal
         << "\ndefault_login_user = " << user << "\ndefault_internal_group = " << (root ? "dovecot" : user)
         << "\npop3_uidl_format = %08Xu%08Xv\nauth_failure_delay = 0\n"
         << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << d << "passwd\n}\n"
         << "userdb {\n  driver = static\n  args = uid=" << (root ? 65534 : getuid())
         << " gid=" << (root ? 65534 : getgid()) << " home=" << d << "spool\n}\n"
         << "service imap-login {\n  inet_listener imap {\n    port = " << FImapPort
         << "\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n"
         << "service pop3-login {\n  inet_listener pop3 {\n    port = " << FPopPort
         << "\n  }\n  inet_listener pop3s {\n    port = 0\n  }\n}\n";
    conf.close();
    // Made before the fork: the child of a threaded process allocates nothing.
    const std::string config = d + "dovecot.conf";
    FPid = fork();
    if (FPid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      execl("/usr/sbin/dovecot", "dovecot", "-F", "-c", config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready when both ports answer.
    for (int i = 0; i < 200 && !(Listening(FImapPort) && Listening(FPopPort)); ++i) usleep(25000);
    EXPECT_TRUE(Listening(FImapPort) && Listening(FPopPort)) << test_support::ReadFileBytes(d + "dovecot.log");
  }
  ~TDovecot() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
  }
  TDovecot(const TDovecot&) = delete;
  TDovecot& operator=(const TDovecot&) = delete;
  int ImapPort() const { return FImapPort; }
  int PopPort() const { return FPopPort; }

 private:
  std::string FFolder;
  pid_t FPid = -1;
  int FImapPort = 0;
  int FPopPort = 0;
};

}  // namespace test_servers
