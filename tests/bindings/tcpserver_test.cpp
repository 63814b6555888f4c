#include "bindings/net/tcpserver.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pump.h"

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

AnsiString PortOf(TTCPSockServer& AServer) {
  PumpUntil([&] { return AServer.Socket()->GetLocalSinPort() > 0; });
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

TEST(TcpServer, SimpleServerGivesOneChanceInTwoSeconds) {
  THandlers h;
  auto server = MakeOwned<TSimpleTCPThread>();
  server->Address = "127.0.0.1";
  server->Port = "0";
  server->OnReciveData = MakeMethod<&THandlers::Simple>(&h);
  server->Start();
  PumpUntil([&] { return server->Socket()->GetLocalSinPort() > 0; });
  const AnsiString port = IntToStr(server->Socket()->GetLocalSinPort());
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

}  // namespace
