// The client of the TCP server benchmark: many short connections to an
// echo server on 127.0.0.1, a number of them at once.
//   tcpstorm PORT TOTAL CONCURRENT
// Prints "completed<TAB>failed<TAB>seconds<TAB>connections per second".
#include <cstdio>
#include <cstdlib>

#include "tests/support/connection_storm.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tcpstorm PORT TOTAL CONCURRENT\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const long total = std::atol(argv[2]);
  const int concurrent = std::atoi(argv[3]);
  test_support::RaiseDescriptorLimit(concurrent + 64);
  const test_support::TStormResult r =
      test_support::RunShortConnections(port, total, concurrent, "ping 0123456789\r\n");
  std::printf("%ld\t%ld\t%.3f\t%.0f\n", r.Completed, r.Failed, r.Seconds, r.Completed / r.Seconds);
  return r.Failed == 0 && !r.Stalled ? 0 : 1;
}
