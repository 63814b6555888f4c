/*
 * Drives the blocking TCP, UDP and TLS sockets over the loopback interface. Usually a TListener
 * runs a lambda as the peer while the test body acts as the client, so both sides must send and
 * read in the same order. Failures show in LastError unless RaiseExcept is on. The TLS tests share
 * one authority and two echo servers, and set their trust options between the plain connect and
 * the handshake, because the handshake is where they count.
 */
#include "platform/net/blcksock.h"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "platform/classes/streams.h"
#include "platform/net/httpsend.h"
#include "tests/platform/net/net_test_util.h"
#include "tests/support/test_servers.h"

namespace {

using net_test::TListener;

// A failed connect is recorded but does not stop the test: the socket is returned either way, and
// the caller's own checks then fail too.
TOwned<TTCPBlockSocket> ConnectTo(TListener& AListener) {
  auto client = MakeOwned<TTCPBlockSocket>();
  client->Connect("127.0.0.1", AListener.Port());
  EXPECT_EQ(client->LastError(), 0) << client->LastErrorDesc();
  return client;
}

TEST(BlockSocket, LinesTerminatorsAndPacketsFromOneStream) {
  TListener listener;
  listener.ServeOne([](TTCPBlockSocket& S) { S.SendString("one\r\ntwo\r\nthree;four|rest"); });
  auto client = ConnectTo(listener);
  EXPECT_EQ(client->RecvString(5000), "one");
  EXPECT_EQ(client->RecvString(5000), "two");
  EXPECT_EQ(client->RecvTerminated(5000, ";"), "three");
  EXPECT_EQ(client->RecvTerminated(5000, "|"), "four");
  EXPECT_EQ(client->RecvPacket(5000), "rest");
  // Terminators count although the results leave them out: 5 + 5 for the two lines, 6 for
  // "three;", 5 for "four|" and 4 for "rest" make 25.
  EXPECT_EQ(client->RecvCounter(), 25);
  EXPECT_EQ(client->GetRemoteSinIP(), "127.0.0.1");
}

TEST(BlockSocket, ConvertLineEndAcceptsLoneLineFeeds) {
  TListener listener;
  listener.ServeOne([](TTCPBlockSocket& S) { S.SendString("a\nb\r\nc\n"); });
  auto client = ConnectTo(listener);
  // Set before the first read. The CR LF after "b" must still count as one ending, or an empty
  // line would turn up before "c".
  client->ConvertLineEnd = true;
  EXPECT_EQ(client->RecvString(5000), "a");
  EXPECT_EQ(client->RecvString(5000), "b");
  EXPECT_EQ(client->RecvString(5000), "c");
}

// The wire forms other programs read: integers in the machine's order,
// blocks and streams after such a length, Indy's length in network order.
TEST(BlockSocket, LengthPrefixesOnTheWire) {
  // Declared outside the block because the serving lambda writes it by reference; it is checked
  // only after the listener's scope has ended.
  AnsiString received;
  {
    TListener listener;
    // The sum follows the sends in order: integer, block length, "abc", stream length, "xy", Indy
    // length, "xy", which is 23 bytes. A new send below needs its size added here.
    listener.ServeOne([&](TTCPBlockSocket& S) { received = S.RecvBufferStr(4 + 4 + 3 + 4 + 2 + 4 + 2, 5000); });
    auto client = ConnectTo(listener);
    client->SendInteger(0x01020304);
    client->SendBlock("abc");
    auto stream = MakeOwned<TStringStream>("xy");
    client->SendStream(stream.get());
    // Rewound so that the second send starts at the first byte again and carries the same "xy".
    stream->SetPosition(0);
    client->SendStreamIndy(stream.get());
  }
  // The literal is split after the length bytes because a hexadecimal escape takes in every hex
  // digit that follows: "\x00abc" would be one escape. The explicit length is needed as the text
  // holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(received, AnsiString("\x04\x03\x02\x01"
                                 "\x03\x00\x00\x00"
                                 "abc"
                                 "\x02\x00\x00\x00"
                                 "xy"
                                 "\x00\x00\x00\x02"
                                 "xy",
                                 4 + 4 + 3 + 4 + 2 + 4 + 2));
}

TEST(BlockSocket, BlocksStreamsAndIntegersRoundTrip) {
  TListener listener;
  listener.ServeOne([](TTCPBlockSocket& S) {
    S.SendInteger(-7);
    // The length 5 is given because the zero byte inside would otherwise end the text after "bl".
    // It shows that a block is carried by its length and not by a terminator.
    S.SendBlock(AnsiString("bl\0ck", 5));
    // 100000 is more than a 16-bit length can hold, so both stream forms must use their full
    // four-byte prefix.
    auto stream = MakeOwned<TStringStream>(AnsiString(100000, 'z'));
    S.SendStream(stream.get());
    stream->SetPosition(0);
    S.SendStreamIndy(stream.get());
    // 200 is above 127, so a byte read back as a signed value would come out negative.
    S.SendByte(200);
  });
  auto client = ConnectTo(listener);
  // Nothing on the wire says which kind of value comes next, so these reads must mirror the sends
  // above in kind and order.
  EXPECT_EQ(client->RecvInteger(5000), -7);
  EXPECT_EQ(client->RecvBlock(5000), AnsiString("bl\0ck", 5));
  auto first = MakeOwned<TStringStream>();
  client->RecvStream(first.get(), 5000);
  EXPECT_EQ(first->DataString(), AnsiString(100000, 'z'));
  auto second = MakeOwned<TStringStream>();
  client->RecvStreamIndy(second.get(), 5000);
  EXPECT_EQ(second->Size(), 100000);
  EXPECT_EQ(client->RecvByte(5000), 200);
}

// A length a peer announces is refused when it is negative or absurd, and
// nothing is allocated for it.
TEST(BlockSocket, AnnouncedLengthsAreChecked) {
  struct TCase {
    AnsiString Prefix;
    Integer Error;
  };
  // Each prefix is the length in the machine's byte order, lowest byte first, so
  // "\x10\x00\x00\x00" is 16. The size argument keeps its zero bytes.
  const TCase cases[] = {
      {AnsiString("\xFF\xFF\xFF\xFF", 4), WSAEMSGSIZE},  // -1
      {AnsiString("\xFF\xFF\xFF\x7F", 4), WSAEMSGSIZE},  // 2 GiB - 1
      {AnsiString("\x10\x00\x00\x00", 4), WSAECONNRESET},  // 16 announced, 3 sent, then closed
  };
  for (const TCase& c : cases) {
    TListener listener;
    listener.ServeOne([&](TTCPBlockSocket& S) { S.SendString(c.Prefix + "abc"); });
    auto client = ConnectTo(listener);
    // The result is empty even in the last case, where three of the 16 bytes did arrive. LastError
    // is what tells a refused length from a connection that ended early.
    EXPECT_EQ(client->RecvBlock(5000), "");
    EXPECT_EQ(client->LastError(), c.Error) << client->LastErrorDesc();
  }
}

TEST(BlockSocket, TimeoutKeepsWhatArrivedAndCloseIsReported) {
  TListener listener;
  // Keeps the peer's lambda looping, and so the connection open, until the time-out has been
  // checked; without it the first read could end with a close instead. It is atomic because the
  // lambda and the test body run at the same time.
  std::atomic<bool> done{false};
  listener.ServeOne([&](TTCPBlockSocket& S) {
    S.SendString("partial");
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  auto client = ConnectTo(listener);
  EXPECT_EQ(client->RecvString(200), "");
  EXPECT_EQ(client->LastError(), WSAETIMEDOUT);
  // The 7 characters had no line ending, so they stay buffered for a later read instead of being
  // returned or lost.
  EXPECT_EQ(client->LineBuffer(), "partial");
  EXPECT_EQ(client->WaitingDataEx(), 7);
  // Lets the peer's lambda return and its connection end. The next read still finds no line ending
  // and now reports the close, well within its 5 seconds.
  done = true;
  EXPECT_EQ(client->RecvString(5000), "");
  EXPECT_EQ(client->LastError(), WSAECONNRESET);
}

TEST(BlockSocket, FailuresRaiseWhenAsked) {
  TListener listener;
  // The port is read before the socket is closed. After that nobody listens on it, so a connect is
  // refused rather than left to time out.
  const std::string port = listener.Port();
  listener.Socket().CloseSocket();
  auto client = MakeOwned<TTCPBlockSocket>();
  client->Connect("127.0.0.1", port);
  EXPECT_EQ(client->LastError(), WSAECONNREFUSED);
  client->RaiseExcept = true;
  try {
    client->Connect("127.0.0.1", port);
    FAIL() << "no exception";
  } catch (const RaisedException& e) {
    // Comparing the position with 0 requires the message to begin with this text. 111 is
    // ECONNREFUSED on Linux.
    EXPECT_EQ(std::string(e.what()).find("Synapse TCP/IP Socket error 111"), 0u) << e.what();
  }
  // Switched off again so that the next failure lands in LastError. The ".invalid" domain is
  // reserved and never resolves.
  client->RaiseExcept = false;
  client->Connect("no-such-host.invalid", "80");
  EXPECT_EQ(client->LastError(), WSAHOST_NOT_FOUND);
}

TEST(BlockSocket, AcceptedHandleTalksThroughANewSocket) {
  auto server = MakeOwned<TTCPBlockSocket>();
  // Port "0" lets the system pick a free one, which GetLocalSinPort reports afterwards; parallel
  // runs therefore don't collide.
  server->Bind("127.0.0.1", "0");
  server->Listen();
  auto client = MakeOwned<TTCPBlockSocket>();
  client->Connect("127.0.0.1", IntToStr(server->GetLocalSinPort()));
  // Waits until a connection is pending, so that Accept has one to take.
  ASSERT_TRUE(server->CanRead(5000));
  const Integer handle = server->Accept();
  EXPECT_GT(handle, 0);
  auto peer = MakeOwned<TTCPBlockSocket>();
  // Accept gives a bare handle and the listening socket keeps its own; the handle becomes usable
  // once another socket object takes it over.
  peer->SetSocket(handle);
  client->SendString("hello\r\n");
  EXPECT_EQ(peer->RecvString(5000), "hello");
  // Both ends name the same connection, so the port the peer sees as remote is the client's local
  // one.
  EXPECT_EQ(peer->GetRemoteSinPort(), client->GetLocalSinPort());
}

TEST(BlockSocket, StatusReportsTheSteps) {
  // The object is declared before the client, so it is destroyed after it and OnStatus never
  // points at a dead object.
  struct TLog : TObject {
    AnsiString Steps;
    void Status(TObject*, THookSocketReason AReason, const AnsiString&) {
      // Reports tied to data transfer and readiness are left out, so Steps holds just the sequence
      // that opens and closes a connection.
      if (AReason != HR_ReadCount && AReason != HR_WriteCount && AReason != HR_CanRead)
        Steps += GetEnumName(TypeInfoOf<THookSocketReason>(), AReason) + " ";
    }
  } log;
  TListener listener;
  listener.ServeOne([](TTCPBlockSocket&) {});
  auto client = MakeOwned<TTCPBlockSocket>();
  client->OnStatus = MakeMethod<&TLog::Status>(&log);
  client->Connect("127.0.0.1", listener.Port());
  client->CloseSocket();
  EXPECT_EQ(log.Steps, "HR_ResolvingBegin HR_ResolvingEnd HR_SocketCreate HR_Connect HR_SocketClose ");
}

TEST(BlockSocket, UdpDatagrams) {
  auto receiver = MakeOwned<TUDPBlockSocket>();
  receiver->Bind("127.0.0.1", "0");
  auto sender = MakeOwned<TUDPBlockSocket>();
  // For UDP this only fixes the destination, without a handshake. The receiver is bound first, so
  // the datagram waits in its queue and no second thread is needed.
  sender->Connect("127.0.0.1", IntToStr(receiver->GetLocalSinPort()));
  sender->SendString("datagram");
  EXPECT_EQ(receiver->RecvPacket(5000), "datagram");
  EXPECT_EQ(receiver->ClassType(), TUDPBlockSocket::StaticClass());
}

// A SOCKS 5 proxy with a login, played by the test: it checks the
// handshake and then answers as the target would.
TEST(BlockSocket, Socks5ProxyWithLogin) {
  TListener proxy;
  AnsiString request;
  proxy.ServeOne([&](TTCPBlockSocket& S) {
    // The client's greeting: version 5 and two offered methods, 0 for no login and 2 for user name
    // and password. A mismatch makes the lambda return without an answer.
    if (S.RecvBufferStr(4, 5000) != AnsiString("\x05\x02\x00\x02", 4)) return;
    // Picks method 2, which obliges the client to send its login next.
    S.SendString(AnsiString("\x05\x02", 2));
    // 13 bytes: version, length 4, "user", length 6, "secret".
    const AnsiString login = S.RecvBufferStr(1 + 1 + 4 + 1 + 6, 5000);
    if (login != AnsiString("\x01\x04user\x06secret", 13)) return;
    S.SendString(AnsiString("\x01\x00", 2));
    // 5 bytes up to and including the name's length, 12 for "example.test" and 2 for the port.
    request = S.RecvBufferStr(5 + 12 + 2, 5000);
    S.SendString(AnsiString("\x05\x00\x00\x01\x7F\x00\x00\x01\x00\x50", 10));
    S.SendString("through\r\n");
  });
  auto client = MakeOwned<TTCPBlockSocket>();
  client->SocksIP = "127.0.0.1";
  client->SocksPort = proxy.Port();
  client->SocksUsername = "user";
  client->SocksPassword = "secret";
  client->Connect("example.test", "80");
  ASSERT_EQ(client->LastError(), 0) << client->LastErrorDesc();
  EXPECT_TRUE(client->UsingSocks());
  EXPECT_EQ(client->RecvString(5000), "through");
  // Address type 3 sends the host as a name, with 0x0C = 12 as its length. The proxy is left to
  // resolve it, so the name need not exist.
  EXPECT_EQ(request, AnsiString("\x05\x01\x00\x03\x0C", 5) + "example.test" + AnsiString("\x00\x50", 2));
}

TEST(BlockSocket, HttpTunnel) {
  TListener proxy;
  AnsiString connectLine;
  proxy.ServeOne([&](TTCPBlockSocket& S) {
    connectLine = S.RecvString(5000);
    // Skips the request's headers up to the blank line. A failed read also gives an empty string,
    // so the loop can't hang.
    while (!S.RecvString(5000).empty()) {
    }
    // "hello" goes out together with the proxy's answer, so the client must stop reading headers
    // at the blank line and leave the rest for RecvString.
    S.SendString("HTTP/1.0 200 Connection established\r\n\r\nhello\r\n");
  });
  auto client = MakeOwned<TTCPBlockSocket>();
  client->HTTPTunnelIP = "127.0.0.1";
  client->HTTPTunnelPort = proxy.Port();
  client->Connect("target.test", "443");
  ASSERT_EQ(client->LastError(), 0) << client->LastErrorDesc();
  EXPECT_TRUE(client->HTTPTunnel());
  EXPECT_EQ(connectLine, "CONNECT target.test:443 HTTP/1.0");
  EXPECT_EQ(client->RecvString(5000), "hello");
}

// --- TLS ---------------------------------------------------------------------------------------------

class TlsSocket : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Runs once for the whole suite. The authority comes first because both servers are built from
    // its folder, and the teardown deletes in reverse.
    Authority = new test_servers::TTestAuthority();
    Server = new test_servers::TTlsEchoServer(Authority->Folder());
    OtherServer = new test_servers::TTlsEchoServer(Authority->Folder(), "other");
  }
  static void TearDownTestSuite() {
    delete OtherServer;
    delete Server;
    delete Authority;
  }
  // A TLS connection to the echo server; the authority trusted when asked.
  static TOwned<TTCPBlockSocket> Open(int APort, bool ATrust, bool AVerify = true) {
    auto s = MakeOwned<TTCPBlockSocket>();
    s->Connect("127.0.0.1", std::to_string(APort));
    // Covers the plain connection only. The outcome of the handshake is left in LastError for the
    // caller, since some tests expect it to fail.
    EXPECT_EQ(s->LastError(), 0);
    if (ATrust) s->SSL()->CertCAFile = Authority->CAFile();
    s->SSL()->VerifyCert = AVerify;
    s->SSLDoConnect();
    return s;
  }
  static test_servers::TTestAuthority* Authority;
  static test_servers::TTlsEchoServer* Server;
  static test_servers::TTlsEchoServer* OtherServer;
};
test_servers::TTestAuthority* TlsSocket::Authority = nullptr;
test_servers::TTlsEchoServer* TlsSocket::Server = nullptr;
test_servers::TTlsEchoServer* TlsSocket::OtherServer = nullptr;

TEST_F(TlsSocket, TrustedAuthorityConnectsAndEchoes) {
  auto s = Open(Server->Port(), true);
  ASSERT_EQ(s->LastError(), 0) << s->LastErrorDesc();
  EXPECT_TRUE(s->SSL()->SSLEnabled());
  EXPECT_EQ(s->SSL()->GetPeerName(), "127.0.0.1");
  EXPECT_NE(s->SSL()->GetSSLVersion().find("TLSv1."), AnsiString::npos);
  s->SendString("secure line\r\n");
  EXPECT_EQ(s->RecvString(5000), "secure line");
  // A TLS record holds at most 16384 bytes, so this line needs at least 13 of them and must be put
  // together again on the way back.
  const AnsiString big(200000, 'q');
  s->SendString(big + "\r\n");
  EXPECT_EQ(s->RecvString(5000), big);
}

TEST_F(TlsSocket, EnvironmentTrustsTheAuthorityToo) {
  // The variable holds for the whole process, so it is removed right after the handshake; left
  // set, it could make the authority trusted in tests that need it unknown.
  setenv("SSL_CERT_FILE", Authority->CAFile().c_str(), 1);
  auto s = Open(Server->Port(), false);
  unsetenv("SSL_CERT_FILE");
  EXPECT_EQ(s->LastError(), 0) << s->LastErrorDesc();
}

TEST_F(TlsSocket, UntrustedAuthorityAndOtherHostFail) {
  auto untrusted = Open(Server->Port(), false);
  EXPECT_EQ(untrusted->LastError(), WSASYSNOTREADY);
  EXPECT_NE(untrusted->LastErrorDesc().find("certificate"), AnsiString::npos) << untrusted->LastErrorDesc();
  // Here the authority is trusted, so the name is the only thing left to object to: the
  // certificate is not for 127.0.0.1.
  auto other = Open(OtherServer->Port(), true);
  EXPECT_EQ(other->LastError(), WSASYSNOTREADY);
  EXPECT_NE(other->LastErrorDesc().find("mismatch"), AnsiString::npos) << other->LastErrorDesc();
  // The name the certificate holds passes when the socket is told it.
  auto named = MakeOwned<TTCPBlockSocket>();
  named->Connect("127.0.0.1", std::to_string(OtherServer->Port()));
  named->SSL()->CertCAFile = Authority->CAFile();
  // Changes the name the certificate is checked against, while the connection itself still goes to
  // 127.0.0.1.
  named->SSL()->SNIHost = "other.example";
  named->SSLDoConnect();
  EXPECT_EQ(named->LastError(), 0) << named->LastErrorDesc();
}

TEST_F(TlsSocket, ExplicitChoicesAccept) {
  auto unchecked = Open(Server->Port(), false, false);
  EXPECT_EQ(unchecked->LastError(), 0) << unchecked->LastErrorDesc();
  struct TJudge : TObject {
    Integer Calls = 0;
    bool Answer = true;
    bool Verify(TCustomSSL*) {
      ++Calls;
      return Answer;
    }
  } judge;
  // The authority is not trusted here, so success in the first round comes from the callback's
  // answer alone. The count of 2 shows one call for each handshake.
  for (bool answer : {true, false}) {
    judge.Answer = answer;
    auto s = MakeOwned<TTCPBlockSocket>();
    s->Connect("127.0.0.1", std::to_string(Server->Port()));
    s->SSL()->OnVerifyCert = MakeMethod<&TJudge::Verify>(&judge);
    s->SSLDoConnect();
    EXPECT_EQ(s->LastError() == 0, answer);
  }
  EXPECT_EQ(judge.Calls, 2);
}

TEST_F(TlsSocket, OldProtocolsAreRefused) {
  for (TSSLType type : {LT_SSLv2, LT_SSLv3, LT_SSHv2}) {
    auto s = MakeOwned<TTCPBlockSocket>();
    s->Connect("127.0.0.1", std::to_string(Server->Port()));
    // Must be set before SSLDoConnect, which then fails with its own message instead of falling
    // back to a newer protocol.
    s->SSL()->SSLType = type;
    s->SSLDoConnect();
    EXPECT_EQ(s->LastError(), WSASYSNOTREADY);
    EXPECT_NE(s->LastErrorDesc().find("not supported"), AnsiString::npos);
  }
}

// Our own TLS server side, with the authority's certificate.
TEST_F(TlsSocket, ServerSideAccepts) {
  TListener listener;
  listener.ServeOne([](TTCPBlockSocket& S) {
    // Certificate and key must be in place before the accept, which presents them. The lambda
    // needs no capture for Authority, a static member.
    S.SSL()->CertificateFile = Authority->CertFile();
    S.SSL()->PrivateKeyFile = Authority->KeyFile();
    if (!S.SSLAcceptConnection()) return;
    S.SendString(S.RecvString(5000) + "!\r\n");
  });
  auto client = MakeOwned<TTCPBlockSocket>();
  client->Connect("127.0.0.1", listener.Port());
  client->SSL()->CertCAFile = Authority->CAFile();
  client->SSLDoConnect();
  ASSERT_EQ(client->LastError(), 0) << client->LastErrorDesc();
  client->SendString("ping\r\n");
  EXPECT_EQ(client->RecvString(5000), "ping!");
}

// A TLS peer that goes mid-answer, with or without ending TLS first, ends
// the read at once with the plain socket's error, not at the time-out.
TEST_F(TlsSocket, PeerCloseEndsTheReadAtOnce) {
  for (bool notify : {false, true}) {
    for (bool http : {false, true}) {
      SCOPED_TRACE(std::string(notify ? "close notify" : "dropped") + (http ? ", HTTP" : ", socket"));
      // Ends the peer's wait early once the client is timed; otherwise it lasts up to 300 × 10 ms
      // = 3 s, even if an assertion leaves the test. Declared before the listener, so it outlives
      // the lambda's reference.
      std::atomic<bool> measured{false};
      TListener listener;
      listener.ServeOne([notify, &measured](TTCPBlockSocket& S) {
        S.SSL()->CertificateFile = Authority->CertFile();
        S.SSL()->PrivateKeyFile = Authority->KeyFile();
        if (!S.SSLAcceptConnection()) return;
        S.RecvString(5000);
        // Announces 1000 bytes but sends 14, without a line ending, so both kinds of client are
        // still reading when the connection goes.
        S.SendString("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npart of the bo");
        // CloseSocket ends TLS before the connection, while the bare shutdown cuts TCP underneath
        // it, so the client sees no TLS ending.
        if (notify)
          S.CloseSocket();
        else
          ::shutdown(S.Socket(), SHUT_RDWR);
        // The client must not wait for this one's end.
        for (int i = 0; i < 300 && !measured; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      });
      const auto start = std::chrono::steady_clock::now();
      Integer error = 0;
      if (http) {
        auto client = MakeOwned<THTTPSend>();
        // Twice the 10 s limit checked below, so a read that waits for its time-out fails the
        // test.
        client->Timeout = 20000;
        client->Sock()->SSL()->CertCAFile = Authority->CAFile();
        EXPECT_FALSE(client->HTTPMethod("GET", "https://127.0.0.1:" + listener.Port() + "/"));
        // The request fails, yet the 14 bytes of "part of the bo" stay in the document.
        EXPECT_EQ(client->Document()->Size(), 14);
        error = client->Sock()->LastError();
      } else {
        auto client = MakeOwned<TTCPBlockSocket>();
        client->Connect("127.0.0.1", listener.Port());
        client->SSL()->CertCAFile = Authority->CAFile();
        client->SSLDoConnect();
        ASSERT_EQ(client->LastError(), 0) << client->LastErrorDesc();
        client->SendString("GET\r\n");
        // These take the status line, the length header and the blank line; the fourth read meets
        // the unfinished body.
        for (int i = 0; i < 3; ++i) client->RecvString(20000);
        EXPECT_EQ(client->RecvString(20000), "");
        error = client->LastError();
      }
      EXPECT_EQ(error, WSAECONNRESET);
      // Well before the 20 s time-out (a handshake under the sanitizer on a
      // loaded machine can take a second by itself).
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
      measured = true;
    }
  }
}

TEST(CustomSSL, BaseLayerNegotiatesNothing) {
  auto socket = MakeOwned<TTCPBlockSocket>();
  // Built directly on a socket that was never connected; the socket is declared first and so
  // outlives it.
  auto base = MakeOwned<TCustomSSL>(socket.get());
  EXPECT_EQ(base->LibName(), "");
  EXPECT_EQ(base->LibVersion(), "");
  EXPECT_FALSE(base->Connect());
  EXPECT_FALSE(base->Accept());
  EXPECT_EQ(OpenSSLLibraryName(), "libssl.so.3");
}

}  // namespace
