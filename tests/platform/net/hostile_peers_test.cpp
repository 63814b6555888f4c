// The network clients against peers that try them, each a real program:
// Python's email package reading our MIME parts, Python peers recording
// what reaches them, pyftpdlib, lighttpd.  What a script hands in goes out
// as the one thing it says, a refused download loses nothing, a port past
// 65535 reaches nothing, and listings read the names they hold.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/net/ftpsend.h"
#include "platform/net/httpsend.h"
#include "platform/net/imapsend.h"
#include "platform/net/mimemess.h"
#include "platform/net/pop3send.h"
#include "platform/net/smtpsend.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/test_servers.h"

namespace {

using test_servers::TServer;
using test_support::TTempDir;

std::string ReadAll(const std::string& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// --- MIME part fields ---------------------------------------------------------------------------

// Each field of a part a script sets, with a line break and a header line
// after it: Python's email reads no header of that name.
TEST(HostilePeers, MimePartFieldsStayOneLine) {
  const AnsiString injected = "\r\nX-Injected: yes\r\nBcc: victim@example.test";
  const std::function<void(TMimePart*)> fields[] = {
      [&](TMimePart* P) { P->Disposition = "attachment" + injected; },
      [&](TMimePart* P) { P->ContentID = "id@example.test>" + injected; },
      [&](TMimePart* P) { P->SetPrimary("application" + injected); },
      [&](TMimePart* P) { P->Secondary = "pdf" + injected; },
      [&](TMimePart* P) { P->SetEncoding("base64" + injected); },
  };
  const std::string script =
      "import sys, email\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
      "for part in m.walk():\n"
      "    print(' '.join(k.lower() for k in part.keys()))\n";
  int index = 0;
  for (const auto& set : fields) {
    SCOPED_TRACE(index++);
    auto mess = MakeOwned<TMimeMess>();
    mess->Header()->From = "a@example.test";
    mess->Header()->ToList()->Add("b@example.test");
    TMimePart* root = mess->AddPartMultipart("mixed", nullptr);
    auto data = MakeOwned<TStringStream>(AnsiString("%PDF-1.4 data"));
    TMimePart* part = mess->AddPartBinary(data.get(), "a.pdf", root);
    set(part);
    mess->EncodeMessage();
    TTempDir dir;
    test_support::WriteFileBytes(dir.Path() + "m.eml", JoinLines(mess->Lines()));
    const test_support::TOutcome r =
        test_support::RunProcess({test_servers::Python(), "-c", script, dir.Path() + "m.eml"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out.find("x-injected"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("bcc"), std::string::npos) << r.Out;
    // The root and its one part, nothing more.
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 2) << r.Out;
  }
}

// --- A peer that records the lines it gets -------------------------------------------------------

// Greets with argv[2] and writes each line it reads to argv[1] + "lines"
// (before answering it), answering by the protocol: SMTP, IMAP.
class TRecordingPeer : public TServer {
 public:
  TRecordingPeer(const std::string& AFolder, const std::string& AProtocol)
      : TServer(R"PY(
import sys, socket, threading
folder, mode = sys.argv[1], sys.argv[2]
srv = socket.socket()
srv.bind(('127.0.0.1', 0))
srv.listen(8)
print(srv.getsockname()[1], flush=True)
lock = threading.Lock()
def record(line):
    with lock, open(folder + 'lines', 'ab') as f:
        f.write(line + b'\n')
def smtp(line):
    word = line.split(b' ')[0].upper()
    if word in (b'EHLO', b'HELO'): return b'250-peer\r\n250 SIZE 100000\r\n'
    if word == b'QUIT': return b'221 bye\r\n'
    return b'250 ok\r\n'
def imap(line):
    word = line.split(b' ')
    tag, command = word[0], (word[1].upper() if len(word) > 1 else b'')
    if command == b'CAPABILITY': return b'* CAPABILITY IMAP4rev1 AUTH=PLAIN\r\n' + tag + b' OK done\r\n'
    if command == b'LOGIN': return b'* OK [ALERT] planned work {tonight}\r\n' + tag + b' OK in {soon}\r\n'
    if command == b'LIST':
        name = 'Входящие {2026}\r\n* LIST () "/" forged'.encode()
        return (b'* LIST (\\HasNoChildren) "/" {%d}\r\n' % len(name)) + name + b'\r\n' + \
               b'* LIST (\\HasNoChildren) "/" "plain"\r\n' + \
               b'* LIST (\\HasNoChildren) "/" {5+}\r\nbrace\r\n' + tag + b' OK done\r\n'
    if command == b'LOGOUT': return b'* BYE\r\n' + tag + b' OK bye\r\n'
    return tag + b' OK done\r\n'
def serve(c):
    try:
        f = c.makefile('rwb')
        f.write(b'220 peer ESMTP\r\n' if mode == 'smtp' else b'* OK peer\r\n')
        f.flush()
        for line in f:
            line = line.rstrip(b'\r\n')
            record(line)
            f.write(smtp(line) if mode == 'smtp' else imap(line))
            f.flush()
    except Exception:
        pass
while True:
    c, _ = srv.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY",
                AFolder, AProtocol),
        FFolder(AFolder) {}
  std::string Lines() const { return ReadAll(FFolder + "lines"); }

 private:
  std::string FFolder;
};

// What is left of an address after '>' went as ESMTP parameters; now it
// is taken between '<' and '>' (as the mail routines take it) or refused
// when a blank or bracket stands outside a quoted local part.
TEST(HostilePeers, EnvelopeAddressesCarryNoParameters) {
  TTempDir dir;
  TRecordingPeer peer(dir.Path(), "smtp");
  auto smtp = MakeOwned<TSMTPSend>();
  smtp->TargetPort = std::to_string(peer.Port());
  ASSERT_TRUE(smtp->Login()) << smtp->ResultString();
  struct TCase {
    AnsiString Address;
    bool Sent;
  };
  const TCase from[] = {
      {"a@b.c> RET=FULL ENVID=x", true}, {"Name <a@b.c>", true}, {"a@b.c RET=FULL", false},
      {"\"john doe\"@b.c", true},         {"a b@c.d", false},  {"<a@b.c> SIZE=1", true},
  };
  for (const TCase& c : from) EXPECT_EQ(smtp->MailFrom(c.Address, 0), c.Sent) << c.Address;
  EXPECT_TRUE(smtp->MailTo("x@y.z> NOTIFY=SUCCESS"));
  EXPECT_FALSE(smtp->MailTo("x@y.z ORCPT=rfc822;evil@y.z"));
  EXPECT_EQ(smtp->ResultCode(), 501);
  smtp->Logout();
  const std::string lines = peer.Lines();
  EXPECT_NE(lines.find("EHLO"), std::string::npos);
  const std::string envelope = lines.substr(lines.find('\n', lines.find("EHLO")) + 1);
  EXPECT_EQ(envelope,
            "MAIL FROM:<a@b.c>\nMAIL FROM:<a@b.c>\nMAIL FROM:<\"john doe\"@b.c>\nMAIL FROM:<a@b.c>\n"
            "RCPT TO:<x@y.z>\nQUIT\n");
}

// Braces that hold no number are text, also on untagged and tagged lines;
// a name sent as a literal is the whole literal, lines and all.
TEST(HostilePeers, ImapLiteralsAreNumbersOnly) {
  TTempDir dir;
  TRecordingPeer peer(dir.Path(), "imap");
  auto imap = MakeOwned<TIMAPSend>();
  imap->TargetPort = std::to_string(peer.Port());
  imap->UserName = "user";
  imap->Password = "secret";
  ASSERT_TRUE(imap->Login()) << imap->ResultString();
  auto folders = MakeOwned<TStringList>();
  ASSERT_TRUE(imap->List("", folders.get())) << imap->ResultString();
  ASSERT_EQ(folders->Count(), 3) << folders->Text();
  EXPECT_EQ(folders->Strings(0), "Входящие {2026}\r\n* LIST () \"/\" forged");
  EXPECT_EQ(folders->Strings(1), "plain");
  EXPECT_EQ(folders->Strings(2), "brace");
  EXPECT_TRUE(imap->NoOp());
  imap->Logout();
}

// --- FTP ----------------------------------------------------------------------------------------

TEST(HostilePeers, ARefusedDownloadLeavesTheFileAsItWas) {
  TTempDir server;
  server.Write("there.txt", "the server's text");
  test_servers::TWritableFtpServer ftp(server.Path());
  const std::string port = std::to_string(ftp.Port());
  TTempDir local;
  const std::string copy = local.Write("copy.txt", "the script's own copy");
  // The routine and the client, into a file: 550 leaves it.
  EXPECT_FALSE(FtpGetFile("127.0.0.1", port, "missing", copy, "user", "secret"));
  EXPECT_EQ(ReadAll(copy), "the script's own copy");
  auto client = MakeOwned<TFTPSend>();
  client->TargetPort = port;
  client->UserName = "user";
  client->Password = "secret";
  ASSERT_TRUE(client->Login());
  client->DirectFile = true;
  client->DirectFileName = copy;
  EXPECT_FALSE(client->RetrieveFile("missing", false));
  EXPECT_EQ(ReadAll(copy), "the script's own copy");
  // A download that ends well replaces it, and leaves nothing beside it.
  EXPECT_TRUE(client->RetrieveFile("there.txt", false));
  EXPECT_EQ(ReadAll(copy), "the server's text");
  // A resumed one appends to what is there.
  test_support::WriteFileBytes(copy, "the server's");
  EXPECT_TRUE(client->RetrieveFile("there.txt", true));
  EXPECT_EQ(ReadAll(copy), "the server's text");
  client->Logout();
  EXPECT_TRUE(FtpGetFile("127.0.0.1", port, "there.txt", local.Path() + "new.txt", "user", "secret"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(local.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"copy.txt", "new.txt"}));
}

// An MLSD listing is read as MLSD: a name that looks like a Unix line stays
// a name (pyftpdlib lists the file as it is called).
TEST(HostilePeers, MlsdNamesAreNames) {
  TTempDir server;
  server.Write("1 u g 77 Jan 01 2020 shown.txt", "12345");
  server.Write("drwxr-xr-x 2 u g 4096 Jan 01 2020 dir", "");
  test_servers::TWritableFtpServer ftp(server.Path());
  auto client = MakeOwned<TFTPSend>();
  client->TargetPort = std::to_string(ftp.Port());
  client->UserName = "user";
  client->Password = "secret";
  ASSERT_TRUE(client->Login());
  client->UseMLSDList = true;
  ASSERT_TRUE(client->List("", false));
  std::map<std::string, Int64> entries;
  for (Integer i = 0; i < client->FtpList()->Count(); ++i)
    entries[client->FtpList()->Items(i)->FileName] = client->FtpList()->Items(i)->FileSize;
  EXPECT_EQ(entries, (std::map<std::string, Int64>{{"1 u g 77 Jan 01 2020 shown.txt", 5},
                                                   {"drwxr-xr-x 2 u g 4096 Jan 01 2020 dir", 0}}));
  client->Logout();
}

// --- Ports --------------------------------------------------------------------------------------

// A port past 65535 fails the call in every client and in Bind, where the
// C library would take it modulo 65536.
TEST(HostilePeers, PortsPast65535ReachNothing) {
  TTempDir www;
  www.Write("x.txt", "reached");
  test_servers::THttpAnswerServer http(www.Path());
  const std::string wrapped = std::to_string(http.Port() + 65536);
  auto get = MakeOwned<THTTPSend>();
  ASSERT_TRUE(get->HTTPMethod("GET", "http://127.0.0.1:" + std::to_string(http.Port()) + "/x.txt"));
  get->Clear();
  EXPECT_FALSE(get->HTTPMethod("GET", "http://127.0.0.1:" + wrapped + "/x.txt"));
  EXPECT_EQ(get->Document()->Size(), 0);
  for (const std::string& port : {wrapped, std::string("70000"), std::string("-1"), std::string("+80")}) {
    SCOPED_TRACE(port);
    TTCPBlockSocket tcp;
    tcp.Connect("127.0.0.1", port);
    EXPECT_NE(tcp.LastError(), 0);
    TTCPBlockSocket listener;
    listener.Bind("127.0.0.1", port);
    EXPECT_NE(listener.LastError(), 0);
    TUDPBlockSocket udp;
    udp.Bind("127.0.0.1", port);
    EXPECT_NE(udp.LastError(), 0);
    auto smtp = MakeOwned<TSMTPSend>();
    smtp->TargetPort = port;
    EXPECT_FALSE(smtp->Login());
    auto pop = MakeOwned<TPOP3Send>();
    pop->TargetPort = port;
    EXPECT_FALSE(pop->Login());
    auto ftp = MakeOwned<TFTPSend>();
    ftp->TargetPort = port;
    EXPECT_FALSE(ftp->Login());
  }
  // 65535 and leading zeros are ports.
  TTCPBlockSocket zeros;
  zeros.Connect("127.0.0.1", "000" + std::to_string(http.Port()));
  EXPECT_EQ(zeros.LastError(), 0) << zeros.LastErrorDesc();
}

// --- HTTP requests ------------------------------------------------------------------------------

// lighttpd serving a folder on a free port of 127.0.0.1.
class TLighttpd {
 public:
  explicit TLighttpd(const std::string& AFolder) {
    TTCPBlockSocket probe;
    probe.Bind("127.0.0.1", "0");
    FPort = probe.GetLocalSinPort();
    probe.CloseSocket();
    const std::string conf = FConf.Write("lighttpd.conf", "server.document-root = \"" + AFolder +
                                                             "\"\nserver.bind = \"127.0.0.1\"\nserver.port = " +
                                                             std::to_string(FPort) + "\n");
    FPid = fork();
    if (FPid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      execl("/usr/sbin/lighttpd", "lighttpd", "-D", "-f", conf.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready when it accepts.
    for (int i = 0; i < 500; ++i) {
      TTCPBlockSocket s;
      s.Connect("127.0.0.1", std::to_string(FPort));
      if (s.LastError() == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "lighttpd did not start";
  }
  ~TLighttpd() {
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
  }
  std::string URL(const std::string& APath) const {
    return "http://127.0.0.1:" + std::to_string(FPort) + "/" + APath;
  }

 private:
  TTempDir FConf;
  int FPort = 0;
  pid_t FPid = -1;
};

// Answers each request with its head as the body.
class THeadEchoPeer : public TServer {
 public:
  THeadEchoPeer()
      : TServer(R"PY(
import http.server
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *a): pass
    def answer(self):
        n = int(self.headers.get('Content-Length', 0))
        if n: self.rfile.read(n)
        body = str(self.headers).encode()
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    do_GET = do_POST = answer
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY",
                "") {}
};

AnsiString DocumentText(THTTPSend& AHttp) {
  return AnsiString(static_cast<const char*>(AHttp.Document()->Memory()),
                    static_cast<std::size_t>(AHttp.Document()->Size()));
}

std::size_t Count(const std::string& AText, const std::string& AWhat) {
  std::size_t n = 0;
  for (std::size_t at = AText.find(AWhat); at != std::string::npos; at = AText.find(AWhat, at + 1)) ++n;
  return n;
}

// A field the script writes replaces the client's line of it.
TEST(HostilePeers, AScriptsOwnFieldReplacesTheClients) {
  TTempDir www;
  www.Write("index.txt", "served");
  TLighttpd lighttpd(www.Path());
  auto http = MakeOwned<THTTPSend>();
  http->Headers()->Add("Host: example.test");
  ASSERT_TRUE(http->HTTPMethod("GET", lighttpd.URL("index.txt")));
  EXPECT_EQ(http->ResultCode(), 200);
  EXPECT_EQ(DocumentText(*http), "served");

  THeadEchoPeer echo;
  const std::string url = "http://127.0.0.1:" + std::to_string(echo.Port()) + "/";
  auto post = MakeOwned<THTTPSend>();
  post->Headers()->Add("host: example.test");
  post->Headers()->Add("User-Agent: script/1.0");
  post->Headers()->Add("Content-Type: application/json");
  post->Headers()->Add("Content-Length: 999");
  post->Document()->Write("{}", 2);
  ASSERT_TRUE(post->HTTPMethod("POST", url));
  const std::string head = DocumentText(*post);
  EXPECT_EQ(Count(head, "ost: "), 1u) << head;
  EXPECT_NE(head.find("host: example.test"), std::string::npos) << head;
  EXPECT_EQ(Count(head, "User-Agent: "), 1u) << head;
  EXPECT_NE(head.find("User-Agent: script/1.0"), std::string::npos) << head;
  EXPECT_EQ(Count(head, "Content-Type: "), 1u) << head;
  EXPECT_NE(head.find("Content-Type: application/json"), std::string::npos) << head;
  EXPECT_NE(head.find("Content-Length: 2"), std::string::npos) << head;
}

// With Status100, a final answer before "100 Continue": the server (as
// nginx does) reads the announced body from the connection, so the next
// request goes on a new connection, not into that body.
TEST(HostilePeers, AnAnswerBeforeContinueEndsTheConnection) {
  TServer peer(R"PY(
import socket, threading, itertools
counter = itertools.count(1)
srv = socket.socket()
srv.bind(('127.0.0.1', 0))
srv.listen(8)
print(srv.getsockname()[1], flush=True)
def serve(c):
    conn = next(counter)
    f = c.makefile('rwb')
    try:
        while True:
            line = f.readline()
            if not line: return
            head = {}
            while True:
                h = f.readline().rstrip(b'\r\n')
                if not h: break
                k, _, v = h.partition(b':')
                head[k.strip().lower()] = v.strip()
            n = int(head.get(b'content-length', b'0'))
            body = line.split(b' ')[1] + b' on %d' % conn
            f.write(b'HTTP/1.1 %s OK\r\nContent-Length: %d\r\n\r\n' % (b'401' if head.get(b'expect') else b'200', len(body)) + body)
            f.flush()
            f.read(n)
    except Exception:
        pass
while True:
    c, _ = srv.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY",
               "");
  const std::string base = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/";
  auto http = MakeOwned<THTTPSend>();
  http->Timeout = 10000;
  http->Status100 = true;
  http->Document()->Write("0123456789", 10);
  ASSERT_TRUE(http->HTTPMethod("POST", base + "first"));
  EXPECT_EQ(http->ResultCode(), 401);
  EXPECT_EQ(DocumentText(*http), "/first on 1");
  http->Clear();
  ASSERT_TRUE(http->HTTPMethod("GET", base + "second")) << http->ResultString();
  EXPECT_EQ(http->ResultCode(), 200);
  EXPECT_EQ(DocumentText(*http), "/second on 2");
}

// --- Cookies ------------------------------------------------------------------------------------

// An HTTP proxy of names: "/set" sets the cookies argv names for the host,
// any other path echoes the Cookie line.
class TCookieProxy : public TServer {
 public:
  TCookieProxy()
      : TServer(R"PY(
import http.server, urllib.parse
cookies = {
    'evil.co.uk': ['x=1; Domain=co.uk', 'y=2; Domain=evil.co.uk', 'z=3; Domain=.uk'],
    'shop.test': ['s=1; Secure', 'p=2; Path=/only', 'h=3'],
}
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *a): pass
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        body = b''
        extra = []
        if url.path == '/set':
            extra = [('Set-Cookie', c) for c in cookies.get(url.hostname, [])]
        else:
            body = (self.headers.get('Cookie') or '').encode()
        self.send_response(200)
        for k, v in extra: self.send_header(k, v)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY",
                "") {}
  // What the client sends to AURL through the proxy.
  AnsiString CookieFor(THTTPSend& AHttp, const std::string& AURL) {
    AHttp.ProxyHost = "127.0.0.1";
    AHttp.ProxyPort = std::to_string(Port());
    AHttp.Clear();
    EXPECT_TRUE(AHttp.HTTPMethod("GET", AURL));
    return DocumentText(AHttp);
  }
};

TEST(HostilePeers, CookiesKeepToTheirDomainsAndScopes) {
  TCookieProxy proxy;
  auto http = MakeOwned<THTTPSend>();
  proxy.CookieFor(*http, "http://evil.co.uk/set");
  // A public suffix is no domain for a cookie: the list says co.uk is one.
  EXPECT_EQ(proxy.CookieFor(*http, "http://bank.co.uk/"), "");
  EXPECT_EQ(proxy.CookieFor(*http, "http://www.evil.co.uk/"), "y=2");

  auto first = MakeOwned<THTTPSend>();
  proxy.CookieFor(*first, "http://shop.test/set");
  ASSERT_EQ(first->Cookies()->Count(), 3);
  // A copied list keeps each entry's scope, also once its client is gone.
  auto second = MakeOwned<THTTPSend>();
  second->Cookies()->Assign(first->Cookies());
  auto kept = MakeOwned<TStringList>();
  kept->Assign(first->Cookies());
  EXPECT_EQ(proxy.CookieFor(*second, "http://shop.test/"), "h=3");
  EXPECT_EQ(proxy.CookieFor(*second, "http://shop.test/only/x"), "p=2; h=3");
  EXPECT_EQ(proxy.CookieFor(*second, "http://other.test/"), "");
  first.reset();
  EXPECT_EQ(proxy.CookieFor(*second, "http://shop.test/"), "h=3");
  // Entries whose scope went with its client go over TLS only.
  auto third = MakeOwned<THTTPSend>();
  third->Cookies()->Assign(kept.get());
  EXPECT_EQ(proxy.CookieFor(*third, "http://shop.test/"), "");
  // A script's own entry goes everywhere.
  third->Cookies()->Add("mine=1");
  EXPECT_EQ(proxy.CookieFor(*third, "http://other.test/"), "mine=1");
}

}  // namespace
