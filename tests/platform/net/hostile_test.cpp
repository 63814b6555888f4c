// The protocol clients against peers that misbehave on purpose (small
// servers of this test, one connection each): answers without end are cut
// at their limits with their own errors, quickly; arguments that would
// break a command line are refused before anything is sent; a client used
// again sends nothing of the last answer's body.
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/answers.h"
#include "platform/net/ftpsend.h"
#include "platform/net/httpsend.h"
#include "platform/net/imapsend.h"
#include "platform/net/pop3send.h"
#include "platform/net/smtpsend.h"
#include "platform/net/synautil.h"
#include "platform/rtl/sysutils.h"
#include "tests/platform/net/net_test_util.h"
#include "tests/support/files.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sends AHead, then ARepeat again and again until the client goes.
void Flood(TTCPBlockSocket& S, const AnsiString& AHead, const AnsiString& ARepeat) {
  S.SendString(AHead);
  AnsiString block;
  while (block.size() < 65536) block += ARepeat;
  while (S.LastError() == 0) S.SendString(block);
}

// Reads an HTTP request's head (and nothing more).
AnsiString RequestHead(TTCPBlockSocket& S) {
  AnsiString head;
  for (;;) {
    const AnsiString line = S.RecvString(5000);
    if (S.LastError() != 0 || line.empty()) return head;
    head += line + "\r\n";
  }
}

struct THttpCase {
  const char* Name;
  AnsiString Head, Repeat;
  Int64 MaxDocumentSize;
  AnsiString Error;
};

TEST(HostileAnswers, HttpAnswersStopAtTheirLimits) {
  const AnsiString ok = "HTTP/1.1 200 OK\r\n";
  const THttpCase cases[] = {
      {"endless header lines", ok, "X-A: b\r\n", 0, STooManyHeaderLines()},
      {"an endless header line", ok + "X-Long: ", "aaaaaaaa", 0, SAnswerLineTooLong()},
      {"empty lines before the status", "", "\r\n", 0, STooManyEmptyLines()},
      {"empty lines for a chunk size", ok + "Transfer-Encoding: chunked\r\n\r\n", "\r\n", 0, STooManyEmptyLines()},
      {"interim answers without end", "", "HTTP/1.1 100 Continue\r\n\r\n", 0, STooManyHeaderLines()},
      {"endless trailers", ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n", "X-T: 1\r\n", 0,
       STooManyHeaderLines()},
      {"ten gigabytes announced", ok + "Content-Length: 10000000000\r\n\r\n", "data", 0,
       "Document larger than MaxDocumentSize (1073741824 bytes)"},
      {"chunks past the ceiling", ok + "Transfer-Encoding: chunked\r\n\r\n", "100\r\n" + AnsiString(256, 'c') + "\r\n",
       1000, "Document larger than MaxDocumentSize (1000 bytes)"},
      {"a body until the close past the ceiling", ok + "\r\n", "body", 1000,
       "Document larger than MaxDocumentSize (1000 bytes)"},
  };
  for (const THttpCase& c : cases) {
    SCOPED_TRACE(c.Name);
    net_test::TListener listener;
    listener.ServeOne([&](TTCPBlockSocket& S) {
      RequestHead(S);
      Flood(S, c.Head, c.Repeat);
    });
    auto http = MakeOwned<THTTPSend>();
    http->Timeout = 3000;
    if (c.MaxDocumentSize > 0) http->MaxDocumentSize = c.MaxDocumentSize;
    const auto start = Clock::now();
    EXPECT_FALSE(http->HTTPMethod("GET", "http://127.0.0.1:" + listener.Port() + "/"));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(http->ResultString(), c.Error);
    // At most one byte past the ceiling (what showed the body was larger);
    // an announced length past it is not read at all.
    EXPECT_LE(http->Document()->Size(), c.MaxDocumentSize > 0 ? c.MaxDocumentSize + 1 : 1);
    // The connection is not kept after a broken answer.
    EXPECT_EQ(http->Sock()->Socket(), INVALID_SOCKET);
  }
}

// A proxy's answer to CONNECT is held to the limits of any HTTP answer:
// HTTPS through it, and a script's own tunnel socket.
TEST(HostileAnswers, ProxyTunnelAnswersStopAtTheirLimits) {
  const AnsiString ok = "HTTP/1.1 200 Connection established\r\n";
  struct TCase {
    const char* Name;
    AnsiString Head, Repeat, Error;
  };
  const TCase cases[] = {
      {"endless header lines", ok, "X-A: b\r\n", STooManyHeaderLines()},
      {"an endless header line", ok + "X-Long: ", "aaaaaaaa", SAnswerLineTooLong()},
      {"an endless status line", "HTTP/1.1 200 ", "ssssssss", SAnswerLineTooLong()},
      {"empty lines before the status", "", "\r\n", STooManyEmptyLines()},
  };
  for (const TCase& c : cases)
    for (bool own : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (own ? " (own socket)" : " (HTTPS)"));
      net_test::TListener proxy;
      proxy.ServeOne([&](TTCPBlockSocket& S) {
        RequestHead(S);
        Flood(S, c.Head, c.Repeat);
      });
      const auto start = Clock::now();
      if (own) {
        auto sock = MakeOwned<TTCPBlockSocket>();
        sock->HTTPTunnelIP = "127.0.0.1";
        sock->HTTPTunnelPort = proxy.Port();
        sock->HTTPTunnelTimeout = 3000;
        sock->Connect("server.invalid", "443");
        EXPECT_EQ(sock->LastError(), WSAECONNREFUSEDPROXY);
        EXPECT_EQ(sock->LastErrorDesc(), c.Error);
        EXPECT_EQ(sock->Socket(), INVALID_SOCKET);
      } else {
        auto http = MakeOwned<THTTPSend>();
        http->ProxyHost = "127.0.0.1";
        http->ProxyPort = proxy.Port();
        http->Timeout = 3000;
        EXPECT_FALSE(http->HTTPMethod("GET", "https://server.invalid/"));
        EXPECT_EQ(http->ResultString(), c.Error);
        EXPECT_EQ(http->Sock()->Socket(), INVALID_SOCKET);
      }
      EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    }
}

// Answers whose lines end in LF alone (embedded devices, hand-written CGI)
// are read as those with CR LF: status, headers, chunk sizes, trailers.
TEST(HostileAnswers, HttpAnswersWithBareLineFeeds) {
  const AnsiString answers[] = {
      "HTTP/1.1 200 OK\nContent-Type: text/plain\nX-Mixed: 1\r\nContent-Length: 5\n\nhello",
      "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n3\nabc\n2;x=y\nde\n0\nX-Sum: 5\n\n",
      "\nHTTP/1.0 200 OK\nContent-Type: text/plain\n\nline one\nline two\n",
  };
  net_test::TListener listener;
  listener.ServeOne([&](TTCPBlockSocket& S) {
    for (const AnsiString& answer : answers) {
      RequestHead(S);
      S.SendString(answer);
    }
  });
  auto http = MakeOwned<THTTPSend>();
  http->Protocol = "1.1";
  const AnsiString url = "http://127.0.0.1:" + listener.Port() + "/";
  const AnsiString documents[] = {"hello", "abcde", "line one\nline two\n"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    http->Clear();
    ASSERT_TRUE(http->HTTPMethod("GET", url)) << http->ResultString();
    EXPECT_EQ(http->ResultCode(), 200);
    EXPECT_EQ(http->ResultString(), "OK");
    const AnsiString body(static_cast<const char*>(http->Document()->Memory()),
                          static_cast<std::size_t>(http->Document()->Size()));
    EXPECT_EQ(body, documents[i]);
  }
  EXPECT_EQ(HeaderValue(http->Headers(), "Content-Type"), "text/plain");
  // The routines too.
  net_test::TListener single;
  single.ServeOne([&](TTCPBlockSocket& S) {
    RequestHead(S);
    S.SendString("HTTP/1.0 200 OK\nContent-Length: 9\n\nодин\n");
  });
  auto lines = MakeOwned<TStringList>();
  ASSERT_TRUE(HttpGetText("http://127.0.0.1:" + single.Port() + "/", lines.get()));
  EXPECT_EQ(lines->Text(), "один\n");
}

// Content-Length values that differ refuse the answer and close the
// connection; the same value repeated is one length.
TEST(HostileAnswers, ConflictingContentLengths) {
  struct TCase {
    AnsiString Lengths;
    bool Accepted;
  };
  const TCase cases[] = {
      {"Content-Length: 5\r\nContent-Length: 6\r\n", false},
      {"Content-Length: 5, 6\r\n", false},
      {"Content-Length: 5\r\nContent-Length: 5\r\n", true},
      {"Content-Length: 5, 5\r\n", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Lengths);
    net_test::TListener listener;
    listener.ServeOne([&](TTCPBlockSocket& S) {
      RequestHead(S);
      S.SendString("HTTP/1.1 200 OK\r\n" + c.Lengths + "\r\nhello");
      S.RecvPacket(3000);
    });
    auto http = MakeOwned<THTTPSend>();
    http->Protocol = "1.1";
    EXPECT_EQ(http->HTTPMethod("GET", "http://127.0.0.1:" + listener.Port() + "/"), c.Accepted);
    if (c.Accepted) {
      EXPECT_EQ(http->Document()->Size(), 5);
      EXPECT_NE(http->Sock()->Socket(), INVALID_SOCKET);
    } else {
      EXPECT_TRUE(StartsText("Conflicting Content-Length: 5", http->ResultString())) << http->ResultString();
      EXPECT_EQ(http->Sock()->Socket(), INVALID_SOCKET);
    }
    http->Sock()->CloseSocket();
  }
}

// Blanks and control characters of a URL go percent-encoded on the request
// line, and the fragment stays with the client.
TEST(HostileAnswers, RequestLineOfUnusualUrls) {
  AnsiString head;
  net_test::TListener listener;
  listener.ServeOne([&](TTCPBlockSocket& S) {
    head = RequestHead(S);
    S.SendString("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
  });
  auto http = MakeOwned<THTTPSend>();
  ASSERT_TRUE(http->HTTPMethod("GET", "http://127.0.0.1:" + listener.Port() +
                                          "/a b\tc\x7F\x1B/файл?q=x y#frag ment"));
  EXPECT_TRUE(StartsText("GET /a%20b%09c%7F%1B/файл?q=x%20y HTTP/1.0\r\n", head)) << head;
  EXPECT_EQ(head.find("frag"), AnsiString::npos) << head;
}

TEST(HostileAnswers, MailAndFileRepliesStopAtTheirLimits) {
  struct TCase {
    const char* Name;
    AnsiString Greeting, Repeat, Error;
  };
  const TCase cases[] = {
      {"ftp continuation lines", "", "220-welcome\r\n", STooManyReplyLines()},
      {"ftp empty lines", "", "\r\n", STooManyEmptyLines()},
      {"ftp endless line", "220-", "wwwwwwww", SAnswerLineTooLong()},
      {"smtp continuation lines", "", "220-welcome\r\n", STooManyReplyLines()},
      {"pop3 endless greeting", "+OK ", "pppppppp", SAnswerLineTooLong()},
      {"pop3 endless listing line", "+OK ready\r\n+OK\r\n", "llllllll", SAnswerLineTooLong()},
      {"imap empty lines", "* OK ready\r\n", "\r\n", STooManyEmptyLines()},
      {"imap endless line", "* OK ready\r\n* ", "iiiiiiii", SAnswerLineTooLong()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    net_test::TListener listener;
    listener.ServeOne([&](TTCPBlockSocket& S) { Flood(S, c.Greeting, c.Repeat); });
    const std::string name = c.Name;
    AnsiString result;
    const auto start = Clock::now();
    if (name.rfind("ftp", 0) == 0) {
      auto ftp = MakeOwned<TFTPSend>();
      ftp->TargetPort = listener.Port();
      ftp->Timeout = 3000;
      EXPECT_FALSE(ftp->Login());
      EXPECT_EQ(ftp->ResultCode(), 0);
      result = ftp->ResultString();
      EXPECT_EQ(ftp->Sock()->Socket(), INVALID_SOCKET);
    } else if (name.rfind("smtp", 0) == 0) {
      auto smtp = MakeOwned<TSMTPSend>();
      smtp->TargetPort = listener.Port();
      smtp->Timeout = 3000;
      EXPECT_FALSE(smtp->Login());
      result = smtp->ResultString();
    } else if (name.rfind("pop3", 0) == 0) {
      auto pop = MakeOwned<TPOP3Send>();
      pop->TargetPort = listener.Port();
      pop->Timeout = 3000;
      EXPECT_FALSE(pop->Login());
      result = pop->ResultString();
    } else {
      auto imap = MakeOwned<TIMAPSend>();
      imap->TargetPort = listener.Port();
      imap->Timeout = 3000;
      EXPECT_FALSE(imap->Login());
      result = imap->ResultString();
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(result, c.Error);
  }
}

// An FTP server that logs anyone in and answers a transfer's command by
// sending AData on the data connection AData's count times (0: until the
// client goes), then "226".
void ServeFtpData(TTCPBlockSocket& S, const AnsiString& AData, Int64 ACount) {
  S.SendString("220 ready\r\n");
  TTCPBlockSocket data;
  for (;;) {
    const AnsiString line = S.RecvString(10000);
    if (S.LastError() != 0) return;
    AnsiString answer = "200 OK\r\n";
    if (StartsText("USER", line)) answer = "331 password\r\n";
    if (StartsText("REST", line)) answer = "502 no\r\n";
    if (StartsText("QUIT", line)) answer = "221 bye\r\n";
    if (StartsText("EPSV", line)) {
      data.CloseSocket();
      data.Bind("127.0.0.1", "0");
      data.Listen();
      answer = "229 passive (|||" + IntToStr(data.GetLocalSinPort()) + "|)\r\n";
    }
    if (StartsText("LIST", line) || StartsText("NLST", line) || StartsText("RETR", line)) {
      S.SendString("150 here\r\n");
      if (!data.CanRead(10000)) return;
      TTCPBlockSocket client;
      client.SetSocket(data.Accept());
      AnsiString block;
      while (block.size() < 65536) block += AData;
      for (Int64 sent = 0; client.LastError() == 0 && (ACount == 0 || sent < ACount); ++sent)
        client.SendString(ACount == 0 ? block : AData);
      client.CloseSocket();
      answer = "226 done\r\n";
    }
    S.SendString(answer);
  }
}

// Listings and downloads into memory stop at their ceilings; a download
// into a file has none.
TEST(HostileAnswers, FtpDataStopsAtItsCeilings) {
  const AnsiString line = "-rw-r--r-- 1 u g 1 Jan 01 2020 file.txt\r\n";
  struct TCase {
    const char* Name;
    std::function<bool(TFTPSend&)> Call;
    AnsiString Error;
    Int64 Held;  // the most the client may hold
  };
  const TCase cases[] = {
      {"endless listing", [](TFTPSend& F) { return F.List("", false); }, SListingTooLarge(), MaxListingSize + 1},
      {"endless name list", [](TFTPSend& F) { return F.List("", true); }, SListingTooLarge(), MaxListingSize + 1},
      {"endless download into memory",
       [](TFTPSend& F) {
         F.MaxDataSize = 1 << 20;
         return F.RetrieveFile("big", false);
       },
       "Data larger than 1048576 bytes", (1 << 20) + 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    net_test::TListener listener;
    listener.ServeOne([&](TTCPBlockSocket& S) { ServeFtpData(S, line, 0); });
    auto ftp = MakeOwned<TFTPSend>();
    ftp->TargetHost = "127.0.0.1";
    ftp->TargetPort = listener.Port();
    ftp->Timeout = 5000;
    ASSERT_TRUE(ftp->Login()) << ftp->ResultString();
    const auto start = Clock::now();
    EXPECT_FALSE(c.Call(*ftp));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(ftp->ResultString(), c.Error);
    EXPECT_EQ(ftp->ResultCode(), 0);
    EXPECT_LE(ftp->DataStream()->Size(), c.Held);
    EXPECT_EQ(ftp->FtpList()->Count(), 0);
    EXPECT_EQ(ftp->Sock()->Socket(), INVALID_SOCKET);
  }
  // Up to the ceiling a download into memory is whole; into a file it
  // streams past it.
  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "into a file" : "into memory");
    net_test::TListener listener;
    const AnsiString block(1024, 'd');
    listener.ServeOne([&](TTCPBlockSocket& S) { ServeFtpData(S, block, 3 * 1024); });
    auto ftp = MakeOwned<TFTPSend>();
    ftp->TargetHost = "127.0.0.1";
    ftp->TargetPort = listener.Port();
    ftp->MaxDataSize = 3 << 20;
    test_support::TTempDir dir;
    const AnsiString file = dir.File("direct.bin");
    ftp->DirectFile = direct;
    ftp->DirectFileName = file;
    ASSERT_TRUE(ftp->Login()) << ftp->ResultString();
    if (direct) ftp->MaxDataSize = 1 << 20;
    EXPECT_TRUE(ftp->RetrieveFile("big", false)) << ftp->ResultString();
    const Int64 size = direct ? Int64(std::filesystem::file_size(file)) : ftp->DataStream()->Size();
    EXPECT_EQ(size, Int64(3) << 20);
    ftp->Logout();
  }
}

// A message or a fetch without end stops at the ceiling of what one answer
// keeps.
TEST(HostileAnswers, EndlessMailAnswersStopAtTheirCeiling) {
  for (bool imap : {false, true}) {
    SCOPED_TRACE(imap ? "IMAP" : "POP3");
    net_test::TListener listener;
    listener.ServeOne([&](TTCPBlockSocket& S) {
      if (imap) {
        Flood(S, "* OK ready\r\n", "* 1 FETCH (FLAGS (\\Seen))\r\n");
      } else {
        S.SendString("+OK ready\r\n");
        S.RecvString(5000);
        Flood(S, "+OK message follows\r\n", "a line of the message that never ends\r\n");
      }
    });
    const auto start = Clock::now();
    AnsiString result;
    Integer held = 0;
    if (imap) {
      auto client = MakeOwned<TIMAPSend>();
      client->TargetPort = listener.Port();
      client->Timeout = 5000;
      client->MaxAnswerSize = 1 << 20;
      client->Sock()->Connect("127.0.0.1", listener.Port());
      client->Sock()->RecvString(5000);
      EXPECT_EQ(client->IMAPcommand("FETCH 1:* FLAGS"), "");
      result = client->ResultString();
      held = client->FullResult()->Count();
    } else {
      auto client = MakeOwned<TPOP3Send>();
      client->TargetPort = listener.Port();
      client->Timeout = 5000;
      client->MaxAnswerSize = 1 << 20;
      client->Sock()->Connect("127.0.0.1", listener.Port());
      client->Sock()->RecvString(5000);
      EXPECT_FALSE(client->CustomCommand("RETR 1", true));
      result = client->ResultString();
      held = client->FullResult()->Count();
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(result, SAnswerTooLarge(1 << 20));
    EXPECT_LT(held, (1 << 20) / 48);
  }
}

// A peer that records what it receives, and answers each line with the
// text AAnswer gives for it ("" for none).
struct THostileRecorder {
  std::mutex Mutex;
  AnsiString Received;
  void Serve(TTCPBlockSocket& S, const AnsiString& AGreeting, std::function<AnsiString(const AnsiString&)> AAnswer) {
    S.SendString(AGreeting);
    for (;;) {
      const AnsiString line = S.RecvString(5000);
      if (S.LastError() != 0) return;
      {
        const std::lock_guard lock(Mutex);
        Received += line + "\n";
      }
      const AnsiString answer = AAnswer(line);
      if (!answer.empty()) S.SendString(answer);
    }
  }
  AnsiString Text() {
    const std::lock_guard lock(Mutex);
    return Received;
  }
};

TEST(BadArguments, HttpRequestsWithLineBreaksAreNotSent) {
  net_test::TListener listener;
  const AnsiString url = "http://127.0.0.1:" + listener.Port() + "/";
  struct TCase {
    const char* Name;
    std::function<void(THTTPSend&)> Set;
    AnsiString Method, URL;
  };
  const TCase cases[] = {
      {"URL", [](THTTPSend&) {}, "GET", url + "a\r\nX-Injected: 1"},
      {"method", [](THTTPSend&) {}, "GET /x HTTP/1.1\r\n\r\nGET", url},
      {"user agent", [](THTTPSend& H) { H.UserAgent = "me\r\nX-Injected: 1"; }, "GET", url},
      {"header line", [](THTTPSend& H) { H.Headers()->Add("X-A: 1\nX-Injected: 1"); }, "GET", url},
      {"header with NUL", [](THTTPSend& H) { H.Headers()->Add(AnsiString("X-A: 1\0x", 8)); }, "GET", url},
      {"mime type", [](THTTPSend& H) { H.MimeType = "text/plain\r\nX-Injected: 1"; }, "POST", url},
      {"cookie", [](THTTPSend& H) { H.Cookies()->Add("a=1\r\nX-Injected: 1"); }, "GET", url},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto http = MakeOwned<THTTPSend>();
    c.Set(*http);
    EXPECT_FALSE(http->HTTPMethod(c.Method, c.URL));
    EXPECT_EQ(http->ResultCode(), 400);
    EXPECT_EQ(http->ResultString(), "bad argument");
  }
  // No call even connected.
  EXPECT_FALSE(listener.Socket().CanRead(200));
}

TEST(BadArguments, MailCommandsWithLineBreaksAreNotSent) {
  // SMTP: the envelope of a logged-in client.
  {
    THostileRecorder recorder;
    net_test::TListener listener;
    listener.ServeOne([&](TTCPBlockSocket& S) {
      bool data = false;
      recorder.Serve(S, "220 ready\r\n", [&data](const AnsiString& L) -> AnsiString {
        if (data) {
          data = L != ".";
          return data ? "" : "250 queued\r\n";
        }
        if (StartsText("EHLO", L)) return "250-hello\r\n250 SIZE 1000000\r\n";
        if (StartsText("QUIT", L)) return "221 bye\r\n";
        if (StartsText("DATA", L)) {
          data = true;
          return "354 go ahead\r\n";
        }
        return "250 OK\r\n";
      });
    });
    auto smtp = MakeOwned<TSMTPSend>();
    smtp->TargetPort = listener.Port();
    ASSERT_TRUE(smtp->Login()) << smtp->ResultString();
    ASSERT_TRUE(smtp->MailFrom("me@x.org", 10));
    EXPECT_FALSE(smtp->MailTo("you@y.org>\r\nRCPT TO:<inj@evil.org"));
    EXPECT_EQ(smtp->ResultCode(), 501);
    EXPECT_EQ(smtp->ResultString(), "501 bad argument");
    EXPECT_FALSE(smtp->Verify(AnsiString("a\0b", 3)));
    EXPECT_TRUE(smtp->MailTo("you@y.org"));
    // Message lines with line breaks inside are lines of the message, each
    // dot-stuffed: a lone dot among them does not end the data.
    auto message = MakeOwned<TStringList>();
    message->Add("first\r\n.\r\nRSET");
    message->Add("last");
    EXPECT_TRUE(smtp->MailData(message.get()));
    smtp->Logout();
    EXPECT_EQ(recorder.Text().find("evil"), AnsiString::npos) << recorder.Text();
    EXPECT_NE(recorder.Text().find("RCPT TO:<you@y.org>\nDATA\nfirst\n..\nRSET\nlast\n.\nQUIT\n"), AnsiString::npos)
        << recorder.Text();
  }
  // POP3: a logged-in client's command; a user name refused before connecting.
  {
    THostileRecorder recorder;
    net_test::TListener listener;
    listener.ServeOne([&](TTCPBlockSocket& S) {
      recorder.Serve(S, "+OK ready\r\n", [](const AnsiString& L) -> AnsiString {
        return StartsText("CAPA", L) ? "+OK\r\nUSER\r\n.\r\n" : "+OK\r\n";
      });
    });
    auto pop = MakeOwned<TPOP3Send>();
    pop->TargetPort = listener.Port();
    pop->UserName = "user";
    pop->Password = "secret";
    ASSERT_TRUE(pop->Login()) << pop->ResultString();
    EXPECT_FALSE(pop->CustomCommand("NOOP\r\nDELE 1", false));
    EXPECT_EQ(pop->ResultString(), "-ERR bad argument");
    EXPECT_TRUE(pop->NoOp());
    pop->Logout();
    EXPECT_EQ(recorder.Text().find("DELE"), AnsiString::npos) << recorder.Text();
    auto bad = MakeOwned<TPOP3Send>();
    bad->TargetPort = listener.Port();
    bad->UserName = "user\r\nDELE 1";
    EXPECT_FALSE(bad->Login());
    EXPECT_EQ(bad->ResultString(), "-ERR bad argument");
  }
  // IMAP: a folder name, a search, a user name.
  {
    THostileRecorder recorder;
    net_test::TListener listener;
    listener.ServeOne([&](TTCPBlockSocket& S) {
      recorder.Serve(S, "* OK ready\r\n", [](const AnsiString& L) -> AnsiString {
        const AnsiString tag = SeparateLeft(L, " ");
        if (ContainsText(L, "CAPABILITY")) return "* CAPABILITY IMAP4rev1\r\n" + tag + " OK done\r\n";
        return tag + " OK done\r\n";
      });
    });
    auto imap = MakeOwned<TIMAPSend>();
    imap->TargetPort = listener.Port();
    imap->UserName = "user";
    imap->Password = "secret";
    ASSERT_TRUE(imap->Login()) << imap->ResultString();
    EXPECT_FALSE(imap->CreateFolder("x\"\r\nV9 DELETE \"INBOX"));
    EXPECT_EQ(imap->ResultString(), "BAD bad argument");
    auto found = MakeOwned<TStringList>();
    EXPECT_FALSE(imap->SearchMess("ALL\r\nV9 DELETE INBOX", found.get()));
    EXPECT_EQ(imap->IMAPcommand("NOOP\nV9 DELETE INBOX"), "BAD");
    EXPECT_TRUE(imap->NoOp());
    imap->Logout();
    EXPECT_EQ(recorder.Text().find("DELETE"), AnsiString::npos) << recorder.Text();
    auto bad = MakeOwned<TIMAPSend>();
    bad->TargetPort = listener.Port();
    bad->Password = "x\r\nV9 DELETE INBOX";
    EXPECT_FALSE(bad->Login());
    EXPECT_EQ(bad->ResultString(), "BAD bad argument");
  }
}

// What a reused client sends: nothing that framed or described the last
// answer's body, and a body only with a method that carries one.
TEST(HttpReuse, TheLastAnswerIsNotSentAgain) {
  std::mutex mutex;
  std::vector<AnsiString> requests;
  net_test::TListener listener;
  listener.ServeOne([&](TTCPBlockSocket& S) {
    const AnsiString answers[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Encoding: identity\r\nX-Keep: yes\r\n\r\nhello",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Sum\r\n\r\n3\r\nabc\r\n0\r\nX-Sum: 42\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
    };
    for (const AnsiString& answer : answers) {
      AnsiString request = RequestHead(S);
      const AnsiString length = SeparateLeft(SeparateRight(request, "Content-Length: "), "\r\n");
      if (request.find("Content-Length: ") != AnsiString::npos)
        request += "|" + S.RecvBufferStr(StrToInt(length), 5000);
      {
        const std::lock_guard lock(mutex);
        requests.push_back(request);
      }
      S.SendString(answer);
    }
  });
  auto http = MakeOwned<THTTPSend>();
  http->Protocol = "1.1";
  const AnsiString url = "http://127.0.0.1:" + listener.Port() + "/";
  ASSERT_TRUE(http->HTTPMethod("GET", url + "one"));
  ASSERT_TRUE(http->HTTPMethod("GET", url + "two"));
  // A length of the script's own is not sent either: the client writes it.
  http->Headers()->Add("Content-Length: 99");
  ASSERT_TRUE(http->HTTPMethod("POST", url + "three"));
  const std::lock_guard lock(mutex);
  ASSERT_EQ(requests.size(), 3u);
  const AnsiString& second = requests[1];
  EXPECT_NE(second.find("X-Keep: yes"), AnsiString::npos) << second;
  for (const char* gone : {"Content-Length", "Content-Encoding", "hello"})
    EXPECT_EQ(second.find(gone), AnsiString::npos) << gone << " in " << second;
  const AnsiString& third = requests[2];
  // (The script's length looked for whole: the port may hold "99".)
  for (const char* gone : {"Transfer-Encoding", "Trailer", "X-Sum", "Content-Length: 99"})
    EXPECT_EQ(third.find(gone), AnsiString::npos) << gone << " in " << third;
  EXPECT_EQ(third.find("Content-Length: 3\r\n"), third.rfind("Content-Length")) << third;
  EXPECT_NE(third.find("Content-Length: 3\r\n"), AnsiString::npos) << third;
  EXPECT_EQ(third.substr(third.size() - 4), "|abc");
}

TEST(HttpPostFileForm, ThePartHeaderIsOneLine) {
  AnsiString request;
  net_test::TListener listener;
  listener.ServeOne([&](TTCPBlockSocket& S) {
    const AnsiString head = RequestHead(S);
    const AnsiString length = SeparateLeft(SeparateRight(head, "Content-Length: "), "\r\n");
    request = S.RecvBufferStr(StrToInt(length), 5000);
    S.SendString("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  });
  auto data = MakeOwned<TStringStream>(AnsiString("file data"));
  auto answer = MakeOwned<TStringList>();
  ASSERT_TRUE(HttpPostFile("http://127.0.0.1:" + listener.Port() + "/", "upload", "отчёт.bin", data.get(),
                           answer.get()));
  EXPECT_NE(request.find("\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"отчёт.bin\"\r\n"),
            AnsiString::npos)
      << request;
  EXPECT_EQ(request.find("\r\n\t"), AnsiString::npos) << request;
}

}  // namespace
