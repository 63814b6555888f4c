// A TCP server of a script in the machine: 100 clients at once, each
// sending 200 numbered lines, get every line back in order, and every
// handler runs on the main thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/net/blcksock.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/test_servers.h"

namespace {

const std::string kEchoProject = std::string(TestDir()) + "/host/projects/tcp_echo.xml";

TEST(TcpEchoProject, HundredClientsGetEveryLineInOrder) {
  test_support::TTempDir home;
  const int port = test_servers::FreePort();
  home.Write(".VarnelPascal/evars.cfg", "PORT=" + std::to_string(port) + "\n");
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.Path().c_str(), 1);
  test_support::TChildProcess machine({kVarnel, kEchoProject});
  setenv("HOME", savedHome.c_str(), 1);

  // The server is up when a connection succeeds.
  for (int i = 0; i < 200; ++i) {
    auto probe = MakeOwned<TTCPBlockSocket>();
    probe->Connect("127.0.0.1", std::to_string(port));
    if (probe->LastError() == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  constexpr int kClients = 100, kLines = 200;
  std::vector<TOwned<TTCPBlockSocket>> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.push_back(MakeOwned<TTCPBlockSocket>());
    clients.back()->Connect("127.0.0.1", std::to_string(port));
    ASSERT_EQ(clients.back()->LastError(), 0) << clients.back()->LastErrorDesc();
  }
  // Every client sends its lines in four bursts and reads them back, all
  // clients at once.
  std::vector<std::thread> workers;
  std::vector<int> good(kClients, 0);
  for (int c = 0; c < kClients; ++c)
    workers.emplace_back([&, c] {
      TTCPBlockSocket& s = *clients[c];
      for (int burst = 0; burst < 4; ++burst) {
        AnsiString text;
        for (int i = burst * 50; i < burst * 50 + 50; ++i)
          text += "client " + std::to_string(c) + " line " + std::to_string(i) + "\r\n";
        s.SendString(text);
        for (int i = burst * 50; i < burst * 50 + 50; ++i)
          if (s.RecvString(20000) == "client " + std::to_string(c) + " line " + std::to_string(i)) ++good[c];
      }
    });
  for (std::thread& w : workers) w.join();
  for (int c = 0; c < kClients; ++c) EXPECT_EQ(good[c], kLines) << "client " << c;
  clients[0]->SendString("QUIT\r\n");
  const std::string output = machine.ReadAll();
  EXPECT_EQ(machine.Finish(), 0);
  EXPECT_EQ(output, "lines 20000\nhandlers off the main thread 0\nconnections " + std::to_string(kClients + 1) +
                        "\nfreed\n");
}

}  // namespace
