// Many short TCP connections to a server on 127.0.0.1, a number of them at
// once: each connects, sends a message, reads it back whole (an echo) and
// closes.  One thread drives them all with epoll.  Used by the TCP server
// tests and by the benchmark of accepted connections per second.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace test_support {

struct TStormResult {
  long Completed = 0;  // connections whose echo came back whole
  long Failed = 0;     // refused, reset, closed early or answered wrongly
  bool Stalled = false;  // nothing moved for the stall time: the run stopped
  double Seconds = 0;
};

// Raises the soft limit of open descriptors towards ANeeded (not past the
// hard limit); the limit now in force.
inline long RaiseDescriptorLimit(long ANeeded) {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
  if (static_cast<long>(r.rlim_cur) < ANeeded) {
    r.rlim_cur = r.rlim_max == RLIM_INFINITY ? static_cast<rlim_t>(ANeeded)
                                             : std::min<rlim_t>(r.rlim_max, static_cast<rlim_t>(ANeeded));
    setrlimit(RLIMIT_NOFILE, &r);
    getrlimit(RLIMIT_NOFILE, &r);
  }
  return static_cast<long>(r.rlim_cur);
}

// ATotal connections to APort, at most AConcurrent at a time, each sending
// AMessage and waiting for it back.  The run stops when nothing has moved
// for AStallMs.  Client ports come from 127.0.0.2 to 127.0.0.9 in turn, so
// that the closed connections waiting out their time do not use up one
// address's ports.
inline TStormResult RunShortConnections(int APort, long ATotal, int AConcurrent, const std::string& AMessage,
                                        int AStallMs = 10000) {
  struct TConn {
    int Fd = -1;
    bool Connected = false;
    std::size_t Sent = 0;
    std::string Got;
  };
  TStormResult result;
  const auto start = std::chrono::steady_clock::now();
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  std::vector<TConn> conns(static_cast<std::size_t>(AConcurrent));
  long started = 0;
  unsigned source = 0;
  auto finish = [&](std::size_t AIndex, bool AOk) {
    TConn& c = conns[AIndex];
    epoll_ctl(ep, EPOLL_CTL_DEL, c.Fd, nullptr);
    close(c.Fd);
    c = TConn{};
    if (AOk)
      ++result.Completed;
    else
      ++result.Failed;
  };
  auto open = [&](std::size_t AIndex) {
    TConn& c = conns[AIndex];
    c.Fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (c.Fd < 0) {
      ++result.Failed;
      c = TConn{};
      return;
    }
    ++started;
    // The port is picked at connect, for the whole address pair: ports whose
    // earlier connections still wait out their time can serve again.
    const int one = 1;
    setsockopt(c.Fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000002u + (source++ % 8));
    bind(c.Fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(APort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(c.Fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
      close(c.Fd);
      c = TConn{};
      ++result.Failed;
      return;
    }
    epoll_event e{};
    e.events = EPOLLOUT | EPOLLIN;
    e.data.u64 = AIndex;
    epoll_ctl(ep, EPOLL_CTL_ADD, c.Fd, &e);
  };
  for (std::size_t i = 0; i < conns.size() && started < ATotal; ++i) open(i);
  std::vector<epoll_event> events(conns.size());
  auto moved = std::chrono::steady_clock::now();
  char buffer[4096];
  while (result.Completed + result.Failed < ATotal) {
    const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 100);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (std::chrono::steady_clock::now() - moved > std::chrono::milliseconds(AStallMs)) {
        result.Stalled = true;
        break;
      }
      continue;
    }
    moved = std::chrono::steady_clock::now();
    for (int k = 0; k < n; ++k) {
      const std::size_t i = events[static_cast<std::size_t>(k)].data.u64;
      TConn& c = conns[i];
      if (c.Fd < 0) continue;
      const uint32_t what = events[static_cast<std::size_t>(k)].events;
      bool ok = true, done = false;
      if (!c.Connected && (what & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
        int error = 0;
        socklen_t len = sizeof error;
        getsockopt(c.Fd, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error != 0) {
          ok = false;
          done = true;
        } else {
          c.Connected = true;
          const ssize_t w = send(c.Fd, AMessage.data(), AMessage.size(), MSG_NOSIGNAL);
          if (w < 0) {
            ok = false;
            done = true;
          } else {
            c.Sent = static_cast<std::size_t>(w);
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u64 = i;
            epoll_ctl(ep, EPOLL_CTL_MOD, c.Fd, &e);
          }
        }
      } else if (c.Connected && (what & (EPOLLIN | EPOLLERR | EPOLLHUP))) {
        const ssize_t r = recv(c.Fd, buffer, sizeof buffer, 0);
        if (r > 0) {
          c.Got.append(buffer, static_cast<std::size_t>(r));
          if (c.Got.size() >= AMessage.size()) {
            ok = c.Got == AMessage;
            done = true;
          }
        } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
          ok = false;
          done = true;
        }
      }
      if (done) {
        finish(i, ok);
        if (started < ATotal) open(i);
      }
    }
  }
  for (std::size_t i = 0; i < conns.size(); ++i)
    if (conns[i].Fd >= 0) close(conns[i].Fd);
  close(ep);
  result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace test_support
