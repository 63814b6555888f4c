// A TCP server of a script in the machine: 100 clients at once, each
// sending 200 numbered lines, get every line back in order, and every
// handler runs on the main thread; thousands of short connections leave
// no descriptor, thread or memory behind.
#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/net/blcksock.h"
#include "tests/support/connection_storm.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/test_servers.h"

namespace {

const std::string kEchoProject = std::string(TestDir()) + "/host/projects/tcp_echo.xml";
const std::string kStormProject = std::string(TestDir()) + "/host/projects/tcp_storm.xml";
const std::string kFormProject = std::string(TestDir()) + "/host/projects/tcp_form.xml";

// Starts the machine on a project with PORT in its evars.cfg (and the
// extra environment variables given), and waits until the port answers.
std::unique_ptr<test_support::TChildProcess> StartServer(const std::string& AProject, int APort,
                                                         const test_support::TTempDir& AHome,
                                                         const std::vector<std::pair<std::string, std::string>>& AEnv = {}) {
  AHome.Write(".VarnelPascal/evars.cfg", "PORT=" + std::to_string(APort) + "\n");
  std::vector<std::pair<std::string, std::string>> saved;
  auto set = [&](const std::string& AName, const std::string& AValue) {
    const char* old = std::getenv(AName.c_str());
    saved.emplace_back(AName, old ? old : "");
    setenv(AName.c_str(), AValue.c_str(), 1);
  };
  set("HOME", AHome.Path());
  for (const auto& [name, value] : AEnv) set(name, value);
  auto machine = std::make_unique<test_support::TChildProcess>(std::vector<std::string>{kVarnel, AProject});
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) setenv(it->first.c_str(), it->second.c_str(), 1);
  // Up to a minute: a loaded machine starts a sanitized program slowly.
  for (int i = 0; i < 2400; ++i) {
    auto probe = MakeOwned<TTCPBlockSocket>();
    probe->Connect("127.0.0.1", std::to_string(APort));
    if (probe->LastError() == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return machine;
}

// Of a process: its open descriptors, its threads, its resident memory in
// kB.
struct TUsage {
  int Descriptors = 0, Threads = 0;
  long ResidentKB = 0;
};
TUsage UsageOf(int APid) {
  TUsage u;
  const std::string proc = "/proc/" + std::to_string(APid);
  if (DIR* d = opendir((proc + "/fd").c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++u.Descriptors;
    closedir(d);
  }
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) u.Threads = std::atoi(line.c_str() + 8);
    if (line.rfind("VmRSS:", 0) == 0) u.ResidentKB = std::atol(line.c_str() + 6);
  }
  return u;
}

TEST(TcpEchoProject, HundredClientsGetEveryLineInOrder) {
  test_support::TTempDir home;
  const int port = test_servers::FreePort();
  auto running = StartServer(kEchoProject, port, home);
  test_support::TChildProcess& machine = *running;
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

// A form application whose handler closes a connection: when the main
// form closes, its OnDestroy frees the server (with other connections
// open) and the program ends, within seconds; a machine still running
// after a minute fails the test.
TEST(TcpFormProject, AHandlerThatClosesLetsTheProgramEnd) {
  test_support::TTempDir home;
  const int port = test_servers::FreePort();
  auto machine = StartServer(kFormProject, port, home);
  auto idle = MakeOwned<TTCPBlockSocket>();
  idle->Connect("127.0.0.1", std::to_string(port));
  auto client = MakeOwned<TTCPBlockSocket>();
  client->Connect("127.0.0.1", std::to_string(port));
  client->SendString("HELO\r\nQUIT\r\n");
  EXPECT_EQ(client->RecvString(20000), "250 HELO");
  EXPECT_EQ(client->RecvString(20000), "221 bye");
  idle->SendString("STOP\r\n");
  EXPECT_EQ(idle->RecvString(20000), "250 STOP");
  bool ended = false;
  for (int i = 0; i < 600 && !ended; ++i) {
    ended = machine->Ended();
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(ended) << "the machine still runs";
  if (!ended) machine->Kill(SIGKILL);
  const std::string output = machine->ReadAll();
  EXPECT_EQ(machine->Finish(), 0);
  EXPECT_EQ(output, "connections 3\nfreed\n");
}

}  // namespace

namespace {

// Ten thousand short connections (a hundred thousand in the soak run,
// scripts/soak.sh), a thousand at a time (fewer where the descriptor limit
// is low): each is served, and when they are over the server holds the
// descriptors and threads it held before and little more memory (the
// objects of its listed threads).  The rate is measured in bench/net.
TEST(TcpStormProject, ShortConnectionsLeaveNothingBehind) {
  const long limit = test_support::RaiseDescriptorLimit(2300);
  const int concurrent = static_cast<int>(std::min<long>(1000, (limit - 200) / 2));
  ASSERT_GT(concurrent, 50);
  test_support::TTempDir home;
  const int port = test_servers::FreePort();
  // A small quarantine, so that the sanitizer's holding of freed memory does
  // not hide what the server keeps.
  const char* asan = std::getenv("ASAN_OPTIONS");
  auto machine = StartServer(kStormProject, port, home,
                             {{"ASAN_OPTIONS", std::string(asan ? asan : "") + ":quarantine_size_mb=4"}});
  const std::string message = "ping 0123456789\r\n";
  // The first connections warm the allocator's pools up.
  const long kWarmUp = 2000, kMeasured = SoakRun() ? 98000 : 8000;
  auto warm = test_support::RunShortConnections(port, kWarmUp, concurrent, message);
  ASSERT_EQ(warm.Completed, kWarmUp) << warm.Failed << " failed";
  const int pid = machine->Pid();
  // Ended connections give their threads back within a moment: the
  // figures are read once they have stayed the same for 100 ms.
  auto settle = [&] {
    TUsage now = UsageOf(pid);
    for (int same = 0, i = 0; same < 5 && i < 200; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const TUsage next = UsageOf(pid);
      same = next.Threads == now.Threads && next.Descriptors == now.Descriptors ? same + 1 : 0;
      now = next;
    }
    return now;
  };
  // Two measured runs: what a connection leaves behind grows the server in
  // both, while the allocator's pools (under the sanitizer they follow how
  // many threads happened to live at once: 5 to 90 MB for 8 000
  // connections on a loaded machine) grow mostly in the first to reach a
  // new peak.  The second run keeps fewer connections open at once, so that
  // it reaches no new peak however the machine schedules the threads.  The
  // smaller of the two growths is held to the bound.
  long growth[2] = {0, 0};
  for (long& grown : growth) {
    const TUsage before = settle();
    const int atOnce = &grown == &growth[0] ? concurrent : std::min(concurrent, 100);
    auto run = test_support::RunShortConnections(port, kMeasured, atOnce, message);
    EXPECT_EQ(run.Completed, kMeasured) << run.Failed << " failed";
    const TUsage after = settle();
    EXPECT_EQ(after.Descriptors, before.Descriptors);
    EXPECT_EQ(after.Threads, before.Threads);
    grown = after.ResidentKB - before.ResidentKB;
  }
  // Each listed connection costs a few hundred bytes (under the sanitizer
  // 0.7 to 1 kB, as its allocator keeps them); an unreleased socket buffer
  // or thread stack costs several kilobytes each.
  EXPECT_LT(std::min(growth[0], growth[1]), 3 * kMeasured)
      << "grown " << growth[0] << " kB and " << growth[1] << " kB";
  auto quit = MakeOwned<TTCPBlockSocket>();
  quit->Connect("127.0.0.1", std::to_string(port));
  quit->SendString("QUIT\r\n");
  const std::string output = machine->ReadAll();
  EXPECT_EQ(machine->Finish(), 0);
  // Every connection stays listed: the probe that found the server up, the
  // runs and the last one.
  EXPECT_EQ(output, "connections " + std::to_string(1 + kWarmUp + 2 * kMeasured + 1) + "\n");
}

}  // namespace
