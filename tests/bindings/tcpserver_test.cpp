#include "bindings/net/tcpserver.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/bindings/support/vprun_script.h"
#include "tests/support/pump.h"
#include "tests/support/test_servers.h"

namespace {

using test_support::PumpUntil;

TOwned<TTCPBlockSocket> Client(const AnsiString& APort) {
  auto c = MakeOwned<TTCPBlockSocket>();
  c->Connect("127.0.0.1", APort);
  EXPECT_EQ(c->LastError(), 0) << c->LastErrorDesc();
  return c;
}

// The handlers of a test, as a host object's methods.
struct THandlers : TObject {
  std::atomic<int> Data{0}, Terminated{0}, NewThreads{0};
  void Echo(TTCPBlockSocket* ASocket, TTCPThread*) {
    ++Data;
    while (ASocket->WaitingDataEx() > 0) {
      const AnsiString line = ASocket->RecvString(2000);
      if (line == "boom") RaiseNew<Exception>("handler failed");
      ASocket->SendString(line + "\r\n");
    }
  }
  // Takes one line a call, as a handler answering line by line may.
  std::mutex Mutex;
  std::vector<AnsiString> Lines;
  void OneLine(TTCPBlockSocket* ASocket, TTCPThread*) {
    const AnsiString line = ASocket->RecvString(2000);
    const std::lock_guard<std::mutex> lock(Mutex);
    Lines.push_back(line);
  }
  void Ended(TObject*) { ++Terminated; }
  // What OnTerminate of a connection sees of its socket.
  std::atomic<int> OpenAtEnd{0};
  void EndedWithSocket(TObject* ASender) {
    auto* thread = dynamic_cast<TTCPThread*>(ASender);
    if (!thread) return;  // the server's own end
    if (thread->Socket()->Socket() != INVALID_SOCKET && thread->Socket()->GetRemoteSinPort() > 0) ++OpenAtEnd;
    ++Terminated;
  }
  void NewThread(TTCPThread*) { ++NewThreads; }
  void Simple(TTCPBlockSocket* ASocket) {
    ++Data;
    ASocket->SendString("served:" + ASocket->RecvString(2000) + "\r\n");
  }
};

TOwned<TTCPSockServer> EchoServer(THandlers& AHandlers, const AnsiString& APort = "0",
                                  TOnReciveSockData AOnData = {}) {
  auto server = MakeOwned<TTCPSockServer>();
  server->Address = "127.0.0.1";
  server->Port = APort;
  server->OnReciveData = AOnData ? AOnData : MakeMethod<&THandlers::Echo>(&AHandlers);
  server->OnTerminate = MakeMethod<&THandlers::Ended>(&AHandlers);
  server->OnNewTCPThread = MakeMethod<&THandlers::NewThread>(&AHandlers);
  server->Start();
  return server;
}

// The server's port once it listens (it is known after the bind, a moment
// before connections are taken).
template <class TServer>
AnsiString PortOf(TServer& AServer) {
  PumpUntil([&] {
    if (AServer.Socket()->GetLocalSinPort() <= 0) return false;
    int listening = 0;
    socklen_t size = sizeof listening;
    return getsockopt(AServer.Socket()->Socket(), SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 &&
           listening != 0;
  });
  return IntToStr(AServer.Socket()->GetLocalSinPort());
}

TEST(TcpServer, EchoesListsAndEndsClosedConnections) {
  THandlers h;
  auto server = EchoServer(h);
  const AnsiString port = PortOf(*server);
  {
    auto a = Client(port);
    auto b = Client(port);
    ASSERT_TRUE(PumpUntil([&] { return server->ThreadList()->Count() == 2; }));
    EXPECT_TRUE(PumpUntil([&] { return h.NewThreads == 2; }));
    a->SendString("one\r\ntwo\r\n");
    EXPECT_EQ(a->RecvString(5000), "one");
    EXPECT_EQ(a->RecvString(5000), "two");
    // An exception in one connection's handler ends that connection only.
    b->SendString("boom\r\n");
    auto* second = static_cast<TTCPThread*>(server->ThreadList()->Items(1));
    ASSERT_TRUE(PumpUntil([&] { return second->Finished(); }));
    EXPECT_NE(second->FatalException(), nullptr);
    a->SendString("three\r\n");
    EXPECT_EQ(a->RecvString(5000), "three");
  }
  // Clients that close end their threads, which stay listed.
  auto* first = static_cast<TTCPThread*>(server->ThreadList()->Items(0));
  ASSERT_TRUE(PumpUntil([&] { return first->Finished(); }));
  EXPECT_EQ(server->ThreadList()->Count(), 2);
  EXPECT_TRUE(PumpUntil([&] { return h.Terminated == 2; }));
}

TEST(TcpServer, LinesLeftInTheBufferAfterThePeerClosesReachTheHandler) {
  THandlers h;
  auto server = EchoServer(h, "0", MakeMethod<&THandlers::OneLine>(&h));
  const AnsiString port = PortOf(*server);
  {
    auto c = Client(port);
    c->SendString("a\r\nb\r\nc\r\n");
    ASSERT_TRUE(PumpUntil([&] { return server->ThreadList()->Count() == 1; }));
  }
  auto* thread = static_cast<TTCPThread*>(server->ThreadList()->Items(0));
  ASSERT_TRUE(PumpUntil([&] { return thread->Finished(); }));
  EXPECT_EQ(thread->FatalException(), nullptr);
  const std::lock_guard<std::mutex> lock(h.Mutex);
  EXPECT_EQ(h.Lines, (std::vector<AnsiString>{"a", "b", "c"}));
}

// Entries of a folder of /proc/self: open descriptors, threads.
int Entries(const char* AFolder) {
  int n = 0;
  if (DIR* d = opendir(AFolder)) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

TEST(TcpServer, AnEndedConnectionGivesBackItsSocketAndThread) {
  THandlers h;
  auto server = MakeOwned<TTCPSockServer>();
  server->Address = "127.0.0.1";
  server->Port = "0";
  // No OnNewTCPThread: the server does not wait for the main thread, which
  // talks to it meanwhile.
  server->OnReciveData = MakeMethod<&THandlers::Echo>(&h);
  server->OnTerminate = MakeMethod<&THandlers::EndedWithSocket>(&h);
  server->Start();
  const AnsiString port = PortOf(*server);
  const int descriptors = Entries("/proc/self/fd");
  const int threads = Entries("/proc/self/task");
  constexpr int kClients = 20;
  for (int i = 0; i < kClients; ++i) {
    auto c = Client(port);
    c->SendString("hello\r\n");
    EXPECT_EQ(c->RecvString(5000), "hello");
  }
  ASSERT_TRUE(PumpUntil([&] { return h.Terminated == kClients; }));
  // OnTerminate still saw each socket open; then it was closed and freed,
  // and the system thread released: only the objects stay listed.
  EXPECT_EQ(h.OpenAtEnd, kClients);
  EXPECT_TRUE(PumpUntil([&] {
    return Entries("/proc/self/fd") <= descriptors && Entries("/proc/self/task") <= threads;
  }));
  EXPECT_EQ(Entries("/proc/self/fd"), descriptors);
  EXPECT_EQ(Entries("/proc/self/task"), threads);
  ASSERT_EQ(server->ThreadList()->Count(), kClients);
  for (int i = 0; i < kClients; ++i) {
    auto* thread = static_cast<TTCPThread*>(server->ThreadList()->Items(i));
    EXPECT_TRUE(thread->Finished());
    // The closed socket a loop over the list may still write to.
    EXPECT_EQ(thread->Socket(), server->ClosedSocket());
  }
  server->ClosedSocket()->SendString("to nobody");
  EXPECT_NE(server->ClosedSocket()->LastError(), 0);
}

TEST(TcpServer, AFailedAcceptMakesNoThreadAndTheServerGoesOn) {
  THandlers h;
  auto server = EchoServer(h);
  const AnsiString port = PortOf(*server);
  // The sockets of the clients exist before the descriptors run out; the
  // server's accepts then fail until they are back.
  constexpr int kClients = 3;
  int fds[kClients];
  for (int& fd : fds) fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  const int lowest = dup(0);
  close(lowest);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(StrToInt(port)));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int fd : fds) connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  const bool failed = PumpUntil([&] { return server->AcceptFailures() >= 2; });
  CheckSynchronize(50);
  const Integer listed = server->ThreadList()->Count();
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_TRUE(failed);
  EXPECT_EQ(listed, 0);
  // The clients waited in the queue: each is served now.
  for (int fd : fds) {
    ASSERT_EQ(send(fd, "x\r\n", 3, MSG_NOSIGNAL), 3);
  }
  EXPECT_TRUE(PumpUntil([&] { return server->ThreadList()->Count() == kClients && h.Data >= kClients; }));
  for (int fd : fds) {
    char buffer[8] = {};
    EXPECT_EQ(recv(fd, buffer, sizeof buffer, 0), 3);
    close(fd);
  }
  EXPECT_FALSE(server->Finished());
}

TEST(TcpServer, BindingAPortInUseEndsTheServer) {
  THandlers h;
  auto first = EchoServer(h);
  const AnsiString port = PortOf(*first);
  THandlers h2;
  auto second = EchoServer(h2, port);
  ASSERT_TRUE(PumpUntil([&] { return second->Finished() && h2.Terminated == 1; }));
  ASSERT_NE(second->FatalException(), nullptr);
  EXPECT_EQ(AnsiString(second->FatalException()->Message()), "Address already in use");
  EXPECT_EQ(second->ThreadList()->Count(), 0);
}

TEST(TcpServer, FreeingWithLiveConnectionsReturns) {
  THandlers h;
  auto server = EchoServer(h);
  const AnsiString port = PortOf(*server);
  auto a = Client(port);
  auto b = Client(port);
  ASSERT_TRUE(PumpUntil([&] { return server->ThreadList()->Count() == 2; }));
  const std::size_t before = LiveObjectCount();
  server.reset();
  // The server, its socket and list, two threads with their sockets (and
  // their TLS layers) are gone.
  EXPECT_LT(LiveObjectCount(), before);
  EXPECT_EQ(a->RecvString(1000), "");
}

// A connection thread sleeps in the system until data, the peer's close or
// Terminate: a request is handled at once whatever SleepInterval is, and
// idle connections take no processor time.
TEST(TcpServer, ConnectionsWakeOnDataAndStopAndCostNothingIdle) {
  THandlers h;
  auto server = MakeOwned<TTCPSockServer>();
  server->Address = "127.0.0.1";
  server->Port = "0";
  server->SleepInterval = 1000;
  server->OnReciveData = MakeMethod<&THandlers::Echo>(&h);
  server->Start();
  const AnsiString port = PortOf(*server);
  auto a = Client(port);
  ASSERT_TRUE(PumpUntil([&] { return server->ThreadList()->Count() == 1; }));
  // Twenty round trips: the old wait of SleepInterval after each request
  // would take twenty seconds.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    a->SendString("ping " + IntToStr(i) + "\r\n");
    ASSERT_EQ(a->RecvString(5000), "ping " + IntToStr(i));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // A hundred idle connections checked every millisecond would take about
  // a second of processor time in a second.
  server->SleepInterval = 1;
  std::vector<TOwned<TTCPBlockSocket>> idle;
  for (int i = 0; i < 100; ++i) idle.push_back(Client(port));
  ASSERT_TRUE(PumpUntil([&] { return server->ThreadList()->Count() == 101; }));
  auto cpu = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  };
  const double before = cpu();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(cpu() - before, 0.25);
  // Terminate wakes an idle connection at once.
  auto* first = static_cast<TTCPThread*>(server->ThreadList()->Items(0));
  first->Terminate();
  const auto stop = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil([&] { return first->Finished(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::milliseconds(900));
  EXPECT_EQ(a->RecvString(2000), "");
}

TEST(TcpServer, SimpleServerGivesOneChanceInTwoSeconds) {
  THandlers h;
  auto server = MakeOwned<TSimpleTCPThread>();
  server->Address = "127.0.0.1";
  server->Port = "0";
  server->OnReciveData = MakeMethod<&THandlers::Simple>(&h);
  server->Start();
  const AnsiString port = PortOf(*server);
  auto silent = Client(port);
  // The silent client is closed after two seconds without a handler call.
  std::atomic<bool> closed{false};
  std::thread watch([&] {
    silent->RecvString(4000);
    closed = silent->LastError() == WSAECONNRESET;
  });
  PumpUntil([&] { return closed.load(); });
  watch.join();
  EXPECT_TRUE(closed);
  EXPECT_EQ(h.Data, 0);
  auto speaking = Client(port);
  speaking->SendString("hi\r\n");
  AnsiString answer;
  std::thread reader([&] { answer = speaking->RecvString(5000); });
  PumpUntil([&] { return h.Data == 1 && !answer.empty(); });
  reader.join();
  EXPECT_EQ(answer, "served:hi");
  EXPECT_EQ(h.Data, 1);
}

// Handlers that close their connection on this side, each as a server
// may: after an answer, after a receive time-out, after a line past
// MaxLineLength, with a reset.
struct TClosingHandlers : TObject {
  void AfterAnswer(TTCPBlockSocket* ASocket, TTCPThread*) {
    ASocket->RecvString(2000);
    ASocket->SendString("221 bye\r\n");
    ASocket->CloseSocket();
  }
  void AfterTimeOut(TTCPBlockSocket* ASocket, TTCPThread*) {
    ASocket->RecvString(200);
    if (ASocket->LastError() == WSAETIMEDOUT) ASocket->CloseSocket();
  }
  void PastMaxLineLength(TTCPBlockSocket* ASocket, TTCPThread*) {
    ASocket->MaxLineLength = 1000;
    ASocket->RecvString(2000);
    if (ASocket->LastError() == WSAENOBUFS) ASocket->CloseSocket();
  }
  void Aborting(TTCPBlockSocket* ASocket, TTCPThread*) {
    ASocket->RecvString(2000);
    ASocket->AbortSocket();
  }
  void Answering(TTCPBlockSocket* ASocket, TTCPThread*) {
    ASocket->SendString("250 " + ASocket->RecvString(2000) + "\r\n");
  }
};

// What a client does to its connection.
enum class TClientDoes {
  SendsALine,
  SendsHalfALine,
  DripsWithoutLineEnd,
  SendsWithoutLineEnd,
  LeavesAfterAnAnswer,
  ResetsAfterAnAnswer
};

struct TClosingCase {
  const char* Name;
  TOnReciveSockData Handler;
  TClientDoes Client;
};

// Every connection below ends its thread, and the server is freed; a
// thread left waiting on its closed socket would keep Free waiting for
// ever, so the rows run in a child process that an alarm ends: a hang fails
// the test.
void ClosedConnectionsEndTheirThreads() {
  alarm(60);
  TClosingHandlers h;
  const TClosingCase cases[] = {
      {"closed after an answer", MakeMethod<&TClosingHandlers::AfterAnswer>(&h), TClientDoes::SendsALine},
      {"closed after a time-out", MakeMethod<&TClosingHandlers::AfterTimeOut>(&h), TClientDoes::SendsHalfALine},
      // A byte every 20 ms: the line's time-out is the whole receive's.
      {"closed after a time-out, dripping", MakeMethod<&TClosingHandlers::AfterTimeOut>(&h),
       TClientDoes::DripsWithoutLineEnd},
      {"closed past MaxLineLength", MakeMethod<&TClosingHandlers::PastMaxLineLength>(&h),
       TClientDoes::SendsWithoutLineEnd},
      {"reset by the handler", MakeMethod<&TClosingHandlers::Aborting>(&h), TClientDoes::SendsALine},
      {"client left", MakeMethod<&TClosingHandlers::Answering>(&h), TClientDoes::LeavesAfterAnAnswer},
      {"client reset", MakeMethod<&TClosingHandlers::Answering>(&h), TClientDoes::ResetsAfterAnAnswer},
  };
  int failures = 0;
  for (const TClosingCase& c : cases) {
    auto server = MakeOwned<TTCPSockServer>();
    server->Address = "127.0.0.1";
    server->Port = "0";
    server->OnReciveData = c.Handler;
    server->Start();
    const AnsiString port = PortOf(*server);
    auto client = Client(port);
    std::thread sender;
    std::atomic<bool> done{false};
    switch (c.Client) {
      case TClientDoes::SendsALine: client->SendString("QUIT\r\n"); break;
      case TClientDoes::SendsHalfALine: client->SendString("QU"); break;
      case TClientDoes::DripsWithoutLineEnd:
        sender = std::thread([&] {
          for (int i = 0; i < 2000 && !done && client->LastError() == 0; ++i) {
            client->SendString("x");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        });
        break;
      case TClientDoes::SendsWithoutLineEnd:
        // 100 MB without a line end, until the server drops the connection.
        sender = std::thread([&] {
          const std::string block(1 << 20, 'x');
          for (int i = 0; i < 100 && client->LastError() == 0; ++i) client->SendString(block);
        });
        break;
      case TClientDoes::LeavesAfterAnAnswer:
      case TClientDoes::ResetsAfterAnAnswer:
        client->SendString("hello\r\n");
        if (client->RecvString(5000) != "250 hello") ++failures, std::fprintf(stderr, "%s: no answer\n", c.Name);
        if (c.Client == TClientDoes::LeavesAfterAnAnswer)
          client->CloseSocket();
        else
          client->AbortSocket();
        break;
    }
    const bool ended = PumpUntil([&] {
      return server->ThreadList()->Count() == 1 && static_cast<TTCPThread*>(server->ThreadList()->Items(0))->Finished();
    });
    if (!ended) ++failures, std::fprintf(stderr, "%s: the connection's thread goes on\n", c.Name);
    done = true;
    if (sender.joinable()) sender.join();
    server.reset();
  }
  std::_Exit(failures);
}

TEST(TcpServer, ConnectionsClosedOnEitherSideEndAndTheServerIsFreed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ClosedConnectionsEndTheirThreads(), testing::ExitedWithCode(0), "");
}

// A listening socket the script closes takes no more connections: the
// server, and the simple server, end.
TEST(TcpServer, AServerWhoseListeningSocketIsClosedEnds) {
  THandlers h;
  auto server = EchoServer(h);
  PortOf(*server);
  server->Socket()->CloseSocket();
  EXPECT_TRUE(PumpUntil([&] { return server->Finished(); }));
  auto simple = MakeOwned<TSimpleTCPThread>();
  simple->Address = "127.0.0.1";
  simple->Port = "0";
  simple->Start();
  PortOf(*simple);
  simple->Socket()->CloseSocket();
  EXPECT_TRUE(PumpUntil([&] { return simple->Finished(); }));
}

// The same as a script writes it, with the script's handlers on the main
// thread; the program runs under a deadline of its own.
TEST(TcpServer, AScriptServerWhoseHandlersCloseIsFreed) {
  test_support::TTempDir dir;
  const std::string folder = std::string(TestDir()) + "/bindings/scripts/tcp/";
  std::string source = test_support::ReadFileBytes(folder + "closing.pas");
  const std::string port = std::to_string(test_servers::FreePort());
  for (std::size_t at; (at = source.find("$PORT")) != std::string::npos;) source.replace(at, 5, port);
  const std::string script = dir.Write("closing.pas", source);
  const test_support::TOutcome outcome = test_support::RunProcess(
      {"/usr/bin/timeout", "-s", "KILL", "120", std::string(BinDir()) + "/vprun", script});
  test_support::ExpectFixtureOutput(outcome, folder + "closing.out");
}

// A script server freed by its own handlers (a request's, a connection's
// OnTerminate) while other connections are live, by the server's own
// OnNewTCPThread and OnTerminate, and by status reports raised on the
// server's own thread inside its listening socket's calls: Free returns,
// and the program ends, under a deadline of its own.
TEST(TcpServer, AScriptServerFreedByItsOwnHandlers) {
  test_support::TTempDir dir;
  const std::string folder = std::string(TestDir()) + "/bindings/scripts/tcp/";
  std::string source = test_support::ReadFileBytes(folder + "freeing.pas");
  // Each round's port, all different.
  std::vector<int> ports;
  for (const std::string name :
       {"$PORT", "$SECOND", "$THIRD", "$FOURTH", "$FIFTH", "$SIXTH", "$SEVENTH", "$EIGHTH", "$NINTH", "$TENTH",
        "$P11", "$P12", "$P13"}) {
    int port = test_servers::FreePort();
    while (std::find(ports.begin(), ports.end(), port) != ports.end()) port = test_servers::FreePort();
    ports.push_back(port);
    for (std::size_t at; (at = source.find(name)) != std::string::npos;) source.replace(at, name.size(), std::to_string(port));
  }
  const std::string script = dir.Write("freeing.pas", source);
  const test_support::TOutcome outcome = test_support::RunProcess(
      {"/usr/bin/timeout", "-s", "KILL", "120", std::string(BinDir()) + "/vprun", script});
  test_support::ExpectFixtureOutput(outcome, folder + "freeing.out");
}

}  // namespace
