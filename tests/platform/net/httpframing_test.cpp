// HTTP answers that do not fit the requests one to one, and cookies that
// must stay with their servers, against servers of this test on loopback
// addresses: interim answers are passed over, bytes past an answer never
// become the next one, a status of more than three digits is no answer,
// and a cookie goes back only to its host (or domain), under its path, and
// over TLS alone when Secure.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/answers.h"
#include "platform/net/httpsend.h"
#include "platform/net/synautil.h"
#include "tests/support/test_servers.h"

namespace {

// What a peer heard: each request's line, its Cookie header ("-" for none)
// and the number of the connection it came on (from 1).
struct TRequest {
  AnsiString Line, Cookie;
  int Connection;
};

// An HTTP server of this test on AHost (a loopback address), port of the
// system's choice: it serves one connection after another, and answers
// each request with AAnswer's bytes for it (AAnswer may send some itself
// on the connection first).  With an authority it speaks TLS with its
// certificate.
class THttpPeer {
 public:
  using TAnswer = std::function<AnsiString(const TRequest&, TTCPBlockSocket&)>;
  THttpPeer(const char* AHost, TAnswer AAnswer, const test_servers::TTestAuthority* ATls = nullptr)
      : FAnswer(std::move(AAnswer)), FTls(ATls) {
    FSocket.Bind(AHost, "0");
    FSocket.Listen();
    EXPECT_EQ(FSocket.LastError(), 0) << FSocket.LastErrorDesc();
    FThread = std::thread([this] { Run(); });
  }
  ~THttpPeer() {
    FStop = true;
    FThread.join();
  }
  std::string Port() { return std::to_string(FSocket.GetLocalSinPort()); }
  std::vector<TRequest> Requests() {
    const std::lock_guard lock(FMutex);
    return FRequests;
  }

 private:
  void Run() {
    for (int number = 1; !FStop;) {
      if (!FSocket.CanRead(50)) continue;
      TTCPBlockSocket connection;
      connection.SetSocket(FSocket.Accept());
      if (FTls) {
        connection.SSL()->CertificateFile = FTls->CertFile();
        connection.SSL()->PrivateKeyFile = FTls->KeyFile();
        if (!connection.SSLAcceptConnection()) continue;
      }
      Serve(connection, number++);
    }
  }
  void Serve(TTCPBlockSocket& S, int ANumber) {
    while (!FStop) {
      TRequest request{"", "-", ANumber};
      for (;;) {
        const AnsiString line = S.RecvString(200);
        if (S.LastError() == WSAETIMEDOUT && request.Line.empty()) break;
        if (S.LastError() != 0) return;
        if (line.empty()) break;
        if (request.Line.empty())
          request.Line = line;
        else if (StartsText("Cookie:", line))
          request.Cookie = Trim(SeparateRight(line, ":"));
      }
      if (request.Line.empty()) continue;
      {
        const std::lock_guard lock(FMutex);
        FRequests.push_back(request);
      }
      S.SendString(FAnswer(request, S));
    }
  }
  TTCPBlockSocket FSocket;
  TAnswer FAnswer;
  const test_servers::TTestAuthority* FTls;
  std::atomic<bool> FStop{false};
  std::mutex FMutex;
  std::vector<TRequest> FRequests;
  std::thread FThread;
};

AnsiString Body(THTTPSend& AHttp) {
  return AnsiString(static_cast<const char*>(AHttp.Document()->Memory()),
                    static_cast<std::size_t>(AHttp.Document()->Size()));
}

AnsiString Answer(const AnsiString& ABody) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + IntToStr(Int64(ABody.size())) + "\r\n\r\n" + ABody;
}

// Any number of interim answers (102, 103, and 100 as before) come before
// the final one on a kept connection; their lines are not the answer's,
// and the next request gets its own answer on the same connection.  "101
// Switching Protocols" is a final answer.
TEST(HttpFraming, InterimAnswersArePassedOver) {
  THttpPeer peer("127.0.0.1", [](const TRequest& R, TTCPBlockSocket&) -> AnsiString {
    if (StartsText("GET /first", R.Line))
      return "HTTP/1.1 102 Processing\r\n\r\n"
             "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n"
             "HTTP/1.1 100 Continue\r\n\r\n"
             "HTTP/1.1 103 Early Hints\r\nLink: </script.js>; rel=preload\r\n\r\n" +
             Answer("first");
    if (StartsText("GET /upgrade", R.Line)) return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: other\r\n\r\n";
    return Answer("second");
  });
  const AnsiString url = "http://127.0.0.1:" + peer.Port();
  auto http = MakeOwned<THTTPSend>();
  http->Protocol = "1.1";
  ASSERT_TRUE(http->HTTPMethod("GET", url + "/first")) << http->ResultString();
  EXPECT_EQ(http->ResultCode(), 200);
  EXPECT_EQ(Body(*http), "first");
  EXPECT_EQ(HeaderValue(http->Headers(), "Link"), "");
  http->Clear();
  ASSERT_TRUE(http->HTTPMethod("GET", url + "/second")) << http->ResultString();
  EXPECT_EQ(http->ResultCode(), 200);
  EXPECT_EQ(Body(*http), "second");
  http->Clear();
  ASSERT_TRUE(http->HTTPMethod("GET", url + "/upgrade")) << http->ResultString();
  EXPECT_EQ(http->ResultCode(), 101);
  EXPECT_EQ(HeaderValue(http->Headers(), "Upgrade"), "other");
  const std::vector<TRequest> requests = peer.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const TRequest& r : requests) EXPECT_EQ(r.Connection, 1) << r.Line;

  // Their lines count toward the limit of an answer's header lines.
  THttpPeer endless("127.0.0.1", [](const TRequest&, TTCPBlockSocket&) {
    AnsiString hints;
    for (int i = 0; i < 400; ++i) hints += "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n";
    return hints + Answer("late");
  });
  auto limited = MakeOwned<THTTPSend>();
  EXPECT_FALSE(limited->HTTPMethod("GET", "http://127.0.0.1:" + endless.Port() + "/"));
  EXPECT_EQ(limited->ResultString(), STooManyHeaderLines());
}

// A status code must have three digits: more (or fewer, or other
// characters) is no HTTP answer, and the connection goes.
TEST(HttpFraming, StatusCodesHaveThreeDigits) {
  struct TCase {
    AnsiString Status;
    Integer Code;
  };
  const TCase cases[] = {
      {"HTTP/1.1 4294967496 OK", -1}, {"HTTP/1.1 2000 OK", -1}, {"HTTP/1.1 20 OK", -1},
      {"HTTP/1.1 2x0 OK", -1},        {"HTTP/1.1 -200 OK", -1}, {"HTTP/1.1  200 OK", -1},
      {"HTTP/1.1 200", 200},          {"HTTP/1.1 404 Not Found", 404},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Status);
    THttpPeer peer("127.0.0.1", [&](const TRequest&, TTCPBlockSocket&) { return c.Status + "\r\nContent-Length: 2\r\n\r\nhi"; });
    auto http = MakeOwned<THTTPSend>();
    http->Protocol = "1.1";
    const bool ok = http->HTTPMethod("GET", "http://127.0.0.1:" + peer.Port() + "/");
    EXPECT_EQ(ok, c.Code > 0);
    if (c.Code > 0) {
      EXPECT_EQ(http->ResultCode(), c.Code);
      EXPECT_EQ(Body(*http), "hi");
    } else {
      EXPECT_EQ(http->ResultString(), "Not an HTTP answer: " + c.Status);
      EXPECT_EQ(http->Sock()->Socket(), INVALID_SOCKET);
    }
  }
}

// Bytes past an answer (a body with HEAD, more than Content-Length, a
// body after a 204, bytes that come a moment later) are no answer to the
// next request: it goes on a new connection and gets its own answer.
TEST(HttpFraming, BytesPastAnAnswerAreNotTheNextOne) {
  struct TCase {
    const char* Name;
    AnsiString Method, FirstAnswer, Stray;
  };
  const TCase cases[] = {
      {"HEAD answered with a body", "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n", ""},
      {"more than Content-Length", "GET", Answer("first"), ""},
      {"a body after 204", "GET", "HTTP/1.1 204 No Content\r\n\r\n", ""},
      {"bytes a moment later", "GET", Answer("first"), "later"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const AnsiString smuggled = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nsmuggled";
    // For stray bytes: the test tells the peer when the client has read the
    // first answer, the peer tells the test when it has written the bytes.
    std::promise<void> answerRead, strayWritten;
    std::shared_future<void> answerReadSign = answerRead.get_future().share();
    std::future<void> strayWrittenSign = strayWritten.get_future();
    THttpPeer peer("127.0.0.1", [&](const TRequest& R, TTCPBlockSocket& S) -> AnsiString {
      if (R.Connection > 1 || !StartsText(c.Method + " /first", R.Line)) return Answer("second");
      if (c.Stray.empty()) return c.FirstAnswer + smuggled;
      S.SendString(c.FirstAnswer);
      // Bounded only so that a failed test ends.
      answerReadSign.wait_for(std::chrono::seconds(30));
      S.SendString(smuggled);
      strayWritten.set_value();
      return "";
    });
    auto http = MakeOwned<THTTPSend>();
    http->Protocol = "1.1";
    const AnsiString url = "http://127.0.0.1:" + peer.Port();
    ASSERT_TRUE(http->HTTPMethod(c.Method, url + "/first")) << http->ResultString();
    EXPECT_EQ(Body(*http), c.Method == "HEAD" || c.FirstAnswer.find(" 204 ") != AnsiString::npos ? "" : "first");
    // Stray bytes that come after the answer was read are there before the
    // next request.
    if (!c.Stray.empty()) {
      answerRead.set_value();
      ASSERT_EQ(strayWrittenSign.wait_for(std::chrono::seconds(30)), std::future_status::ready);
      EXPECT_TRUE(http->Sock()->CanRead(30000));
    }
    http->Clear();
    ASSERT_TRUE(http->HTTPMethod("GET", url + "/next")) << http->ResultString();
    EXPECT_EQ(http->ResultCode(), 200);
    EXPECT_EQ(Body(*http), "second");
    const std::vector<TRequest> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Connection, 2);
  }
}

// Cookies between two hosts (127.0.0.1 and 127.0.0.2) and two paths with
// one client: each goes back to the host that set it (a Domain that does
// not cover the host is refused), under its Path (or the default one, the
// request path up to its last "/"), longer paths first, and a Secure one
// over TLS alone; a script's own entry goes everywhere.
TEST(HttpFraming, CookiesStayWithTheirHostAndPath) {
  test_servers::TTestAuthority authority;
  const auto setter = [](const TRequest& R, TTCPBlockSocket&) -> AnsiString {
    AnsiString head = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
    if (StartsText("GET /admin/login", R.Line))
      head += "Set-Cookie: admin=1; Path=/admin; HttpOnly\r\n"
              "Set-Cookie: site=1; path=/\r\n"
              "Set-Cookie: sec=1; Path=/; Secure\r\n"
              "Set-Cookie: dflt=1\r\n"
              "Set-Cookie: stolen=1; Domain=127.0.0.2; Path=/\r\n"
              "Set-Cookie: nodot=1; Domain=localdomain; Path=/\r\n";
    if (StartsText("GET /two/set", R.Line)) head += "Set-Cookie: two=2; Path=/\r\n";
    if (StartsText("GET /logout", R.Line)) head += "Set-Cookie: site=; Path=/\r\n";
    return head + "\r\n";
  };
  THttpPeer one("127.0.0.1", setter);
  THttpPeer two("127.0.0.2", setter);
  THttpPeer secure("127.0.0.1", setter, &authority);
  const AnsiString first = "http://127.0.0.1:" + one.Port(), second = "http://127.0.0.2:" + two.Port();
  auto http = MakeOwned<THTTPSend>();
  http->Sock()->SSL()->CertCAFile = authority.CAFile();
  const auto get = [&](const AnsiString& AURL) {
    http->Clear();
    EXPECT_TRUE(http->HTTPMethod("GET", AURL)) << AURL << ": " << http->ResultString();
  };
  get(first + "/admin/login");
  get(first + "/admin/page");
  get(first + "/administrator");
  get(first + "/");
  get(second + "/admin/page");
  get(second + "/two/set");
  get(first + "/admin");
  get(second + "/");
  get("https://127.0.0.1:" + secure.Port() + "/admin/x");
  http->Cookies()->Add("mine=1");
  get(second + "/");
  get(first + "/logout");
  get(first + "/admin/");
  struct TExpected {
    AnsiString Line, Cookie;
  };
  const TExpected expected[] = {
      {"GET /admin/login HTTP/1.0", "-"},
      {"GET /admin/page HTTP/1.0", "admin=1; dflt=1; site=1"},
      {"GET /administrator HTTP/1.0", "site=1"},
      {"GET / HTTP/1.0", "site=1"},
      {"GET /admin/page HTTP/1.0", "-"},
      {"GET /two/set HTTP/1.0", "-"},
      {"GET /admin HTTP/1.0", "admin=1; dflt=1; site=1"},
      {"GET / HTTP/1.0", "two=2"},
      {"GET /admin/x HTTP/1.0", "admin=1; dflt=1; site=1; sec=1"},
      {"GET / HTTP/1.0", "two=2; mine=1"},
      {"GET /logout HTTP/1.0", "site=1; mine=1"},
      {"GET /admin/ HTTP/1.0", "admin=1; dflt=1; mine=1"},
  };
  std::vector<TRequest> heard;
  for (const TRequest& r : one.Requests()) heard.push_back(r);
  const std::vector<TRequest> fromTwo = two.Requests(), fromSecure = secure.Requests();
  ASSERT_EQ(heard.size() + fromTwo.size() + fromSecure.size(), std::size(expected));
  // In the order they were made.
  const std::vector<std::pair<const std::vector<TRequest>*, int>> order = {
      {&heard, 0}, {&heard, 1}, {&heard, 2},      {&heard, 3},      {&fromTwo, 0}, {&fromTwo, 1},
      {&heard, 4}, {&fromTwo, 2}, {&fromSecure, 0}, {&fromTwo, 3}, {&heard, 5},   {&heard, 6},
  };
  for (std::size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(i);
    const TRequest& r = (*order[i].first)[static_cast<std::size_t>(order[i].second)];
    EXPECT_EQ(r.Line, expected[i].Line);
    EXPECT_EQ(r.Cookie, expected[i].Cookie);
  }
  // The client keeps what it may send somewhere: the refused ones are not
  // among its cookies.
  EXPECT_EQ(http->Cookies()->Text(), "admin=1\nsec=1\ndflt=1\ntwo=2\nmine=1\n");
}

// Servers that set thousands of cookies, 990 an answer over many answers,
// on one client: it takes 50 an answer (a cookie of more than 4096 bytes
// not at all), keeps 150 a host, the most recently set, and 3000 in all
// (over 21 hosts); a request carries at most 150 cookies in a Cookie line
// of at most 8190 bytes, its script's own entries too.
TEST(HttpFraming, ACookieFloodIsBounded) {
  const auto flood = [](std::size_t AValueBytes) {
    return [AValueBytes](const TRequest& R, TTCPBlockSocket&) -> AnsiString {
      // "GET /N ": the answer's number.
      const AnsiString number = SeparateLeft(R.Line.substr(5), " ");
      AnsiString head = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
      head += "Set-Cookie: big=" + AnsiString(5000, 'b') + "\r\n";
      for (int i = 0; i < 990; ++i)
        head += "Set-Cookie: a" + number + "_" + IntToStr(i) + "=" + AnsiString(AValueBytes, 'v') + "; Path=/\r\n";
      return head + "\r\n";
    };
  };
  std::vector<std::unique_ptr<THttpPeer>> peers;
  peers.push_back(std::make_unique<THttpPeer>("127.0.0.1", flood(60)));
  for (int host = 2; host <= 21; ++host)
    peers.push_back(std::make_unique<THttpPeer>(("127.0.0." + std::to_string(host)).c_str(), flood(10)));
  const auto url = [&](std::size_t APeer, int ANumber) {
    return "http://127.0.0." + IntToStr(Int64(APeer + 1)) + ":" + peers[APeer]->Port() + "/" + IntToStr(ANumber);
  };
  auto http = MakeOwned<THTTPSend>();
  const auto get = [&](const AnsiString& AURL) {
    http->Clear();
    ASSERT_TRUE(http->HTTPMethod("GET", AURL)) << AURL << ": " << http->ResultString();
  };
  get(url(0, 1));
  EXPECT_EQ(http->Cookies()->Count(), 50);
  EXPECT_EQ(http->Cookies()->IndexOfName("big"), -1);
  for (int n = 2; n <= 10; ++n) get(url(0, n));
  // The host's 150 most recently set: the first 50 of the last three answers.
  ASSERT_EQ(http->Cookies()->Count(), 150);
  EXPECT_EQ(SeparateLeft(http->Cookies()->Strings(0), "="), "a8_0");
  EXPECT_EQ(SeparateLeft(http->Cookies()->Strings(149), "="), "a10_49");
  for (const TRequest& r : peers[0]->Requests()) {
    EXPECT_LE(r.Cookie.size(), 8190u) << r.Line;
    EXPECT_LE(std::count(r.Cookie.begin(), r.Cookie.end(), ';'), 149) << r.Line;
  }
  // With 60-byte values the line is full before 150 cookies.
  const std::vector<TRequest> first = peers[0]->Requests();
  EXPECT_GT(first.back().Cookie.size(), 8190u - 80);
  // Twenty hosts more, three answers each: the first host's cookies, the
  // least recently set, make room.
  for (std::size_t p = 1; p < peers.size(); ++p)
    for (int n = 1; n <= 3; ++n) get(url(p, n));
  EXPECT_EQ(http->Cookies()->Count(), 3000);
  for (int i = 0; i < 10; ++i) http->Cookies()->Add("mine" + IntToStr(i) + "=1");
  get(url(0, 11));
  get(url(20, 4));
  EXPECT_EQ(peers[0]->Requests().back().Cookie, "mine0=1; mine1=1; mine2=1; mine3=1; mine4=1; mine5=1; mine6=1; "
                                                "mine7=1; mine8=1; mine9=1");
  const AnsiString last = peers[20]->Requests().back().Cookie;
  EXPECT_EQ(std::count(last.begin(), last.end(), ';'), 149) << last;
  EXPECT_EQ(last.find("mine"), AnsiString::npos);
}

// A cookie that has expired when it comes (Max-Age of 0 or less, which
// wins over Expires, or an Expires date past) ends the one of its name and
// place, as curl ends it; a Max-Age or Expires that is no number or date is
// left out (RFC 6265; curl takes a Max-Age that is no number for 0), and a
// cookie for another domain ends nothing.
TEST(HttpFraming, ExpiredCookiesEndTheKeptOnes) {
  struct TRow {
    const char* SetCookie;
    bool Kept;  // with its new value "2"
  };
  static const TRow rows[] = {
      {"a=2; Max-Age=0", false},
      {"b=deleted; Expires=Thu, 01 Jan 1970 00:00:00 GMT", false},
      {"c=2; Max-Age=abc", true},
      {"d=2; Expires=garbage", true},
      {"e=2; Max-Age=-5", false},
      {"f=2; Max-Age=100; Expires=Thu, 01 Jan 1970 00:00:00 GMT", true},
      {"g=2; Max-Age=0; Expires=Thu, 01 Jan 2099 00:00:00 GMT", false},
      {"h=2; expires=Sun, 06-Nov-94 08:49:37 GMT", false},
      {"i=2; Max-Age=1x", true},
      {"j=2; Max-Age=", true},
      {"k=2; Expires=Thu, 01 Jan 2099 00:00:00 GMT; Max-Age=+0", true},
      {"l=2; Max-Age=0; Domain=other.example", false},
      {"m=2; expires=Wednesday, 09-Jun-2021 10:18:14 GMT", false},
      {"n=2; Expires=Fri, 31 Dec 9999 23:59:59 GMT", true},
      {"o=2; Expires=Sun Nov  6 08:49:37 1994", false},
      {"p=2; Expires=Thu, 32 Jan 1970 00:00:00 GMT", true},
  };
  const auto setter = [](const TRequest& R, TTCPBlockSocket&) -> AnsiString {
    AnsiString head = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
    for (const TRow& row : rows) {
      if (StartsText("GET /1", R.Line)) head += "Set-Cookie: " + AnsiString(1, row.SetCookie[0]) + "=1\r\n";
      if (StartsText("GET /2", R.Line)) head += "Set-Cookie: " + AnsiString(row.SetCookie) + "\r\n";
    }
    return head + "\r\n";
  };
  THttpPeer peer("127.0.0.1", setter);
  auto http = MakeOwned<THTTPSend>();
  for (const char* path : {"/1", "/2", "/3"}) {
    http->Clear();
    ASSERT_TRUE(http->HTTPMethod("GET", "http://127.0.0.1:" + peer.Port() + path)) << http->ResultString();
  }
  AnsiString expected;
  for (const TRow& row : rows) {
    // The cookie for another domain is refused and leaves the kept one.
    if (row.SetCookie[0] == 'l') expected += "; l=1";
    if (row.Kept) expected += "; " + AnsiString(1, row.SetCookie[0]) + "=2";
  }
  EXPECT_EQ("; " + peer.Requests().back().Cookie, expected);
}

// A cookie whose name or value holds a control character (a tab aside) is
// refused, as curl 7.88 refuses it: the kept cookie of its name stays, and
// the client's later requests, to every host, go on as before.  Only the
// name and value are looked at, as curl looks.
TEST(HttpFraming, CookiesWithControlCharactersAreRefused) {
  struct TRow {
    std::string SetCookie;  // the line's value after "Set-Cookie: "
    const char* Sent;       // what the next request carries of it
  };
  using namespace std::string_literals;
  static const TRow rows[] = {
      {"a=x\0y"s, "a=1"},
      {"b=x\x01y", "b=1"},
      {"c=x\x7fy", "c=1"},
      {"d\x01=2", "d=1"},
      {"e=xy\x01", "e=1"},
      {"f=\x1fxy", "f=1"},
      {"\x01g=2", "g=1"},
      {"h=x\x1by; Path=/", "h=1"},
      {"i=x\ty", "i=x\ty"},
      {"j=x\x80y", "j=x\x80y"},
      {"k=2; Path=/\x01", "k=2"},
  };
  const auto setter = [](const TRequest& R, TTCPBlockSocket&) -> AnsiString {
    AnsiString head = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
    for (const TRow& row : rows) {
      const char name = row.SetCookie[row.SetCookie[0] == '\x01' ? 1 : 0];
      if (StartsText("GET /1", R.Line)) head += "Set-Cookie: " + AnsiString(1, name) + "=1\r\n";
      if (StartsText("GET /2", R.Line)) head += "Set-Cookie: " + row.SetCookie + "\r\n";
    }
    return head + "\r\n";
  };
  THttpPeer peer("127.0.0.1", setter), other("127.0.0.2", setter);
  auto http = MakeOwned<THTTPSend>();
  const auto get = [&](THttpPeer& APeer, const char* AHost, const char* APath) {
    http->Clear();
    ASSERT_TRUE(http->HTTPMethod("GET", AnsiString("http://") + AHost + ":" + APeer.Port() + APath))
        << http->ResultString();
    EXPECT_EQ(http->ResultCode(), 200);
  };
  for (const char* path : {"/1", "/2", "/3"}) get(peer, "127.0.0.1", path);
  get(other, "127.0.0.2", "/3");
  AnsiString expected;
  for (const TRow& row : rows) expected += "; " + AnsiString(row.Sent);
  EXPECT_EQ("; " + peer.Requests().back().Cookie, expected);
  EXPECT_EQ(other.Requests().back().Cookie, "-");
}

// A script may make Cookies sorted and owner of its objects: cookies a
// server changes and drops are still taken, and the client's places are
// never freed by the list.
TEST(HttpFraming, CookiesInASortedListThatOwnsItsObjects) {
  const auto setter = [](const TRequest& R, TTCPBlockSocket&) -> AnsiString {
    AnsiString head = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
    if (StartsText("GET /1", R.Line)) head += "Set-Cookie: b=1\r\nSet-Cookie: a=1\r\nSet-Cookie: c=1\r\n";
    if (StartsText("GET /2", R.Line)) head += "Set-Cookie: b=\r\nSet-Cookie: a=2\r\nSet-Cookie: d=1\r\n";
    return head + "\r\n";
  };
  THttpPeer peer("127.0.0.1", setter);
  auto http = MakeOwned<THTTPSend>();
  http->Cookies()->SetSorted(true);
  http->Cookies()->SetOwnsObjects(true);
  for (const char* path : {"/1", "/2", "/3"}) {
    http->Clear();
    ASSERT_TRUE(http->HTTPMethod("GET", "http://127.0.0.1:" + peer.Port() + path)) << http->ResultString();
  }
  EXPECT_EQ(http->Cookies()->Text(), "a=2\nc=1\nd=1\n");
  EXPECT_EQ(peer.Requests().back().Cookie, "a=2; c=1; d=1");
}

}  // namespace
