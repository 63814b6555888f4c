// A Set-Cookie line of many empty attributes, at doubling lengths (the
// time should about double, where it once grew fourfold):
//   cookiebench [REPEAT]
// Prints "set-cookie<TAB>BYTES<TAB>milliseconds" for an answer whose
// Set-Cookie line is BYTES of "; " from a peer on 127.0.0.1, REPEAT answers
// (100 by default) on one kept connection each time.
//   cookiebench flood
// A peer that sets 990 new cookies an answer, 30 and 300 answers on one
// client: prints "flood<TAB>ANSWERS<TAB>milliseconds<TAB>ms an answer<TAB>
// cookies kept<TAB>bytes of the last Cookie line" (the time an answer
// should not grow with the answers before it).
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/net/blcksock.h"
#include "platform/net/httpsend.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point AFrom) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AFrom).count();
}

double LongSetCookie(std::size_t ABytes, int ARepeat) {
  TTCPBlockSocket listener;
  listener.Bind("127.0.0.1", "0");
  listener.Listen();
  const std::string port = std::to_string(listener.GetLocalSinPort());
  std::string line = "Set-Cookie: a=b";
  while (line.size() < ABytes) line += "; ";
  const std::string answer = "HTTP/1.1 200 OK\r\n" + line + "\r\nContent-Length: 0\r\n\r\n";
  std::thread peer([&] {
    if (!listener.CanRead(10000)) return;
    TTCPBlockSocket client;
    client.SetSocket(listener.Accept());
    for (int i = 0; i < ARepeat; ++i) {
      while (!client.RecvString(5000).empty()) {
      }
      client.SendString(answer);
    }
    client.CloseSocket();
  });
  TOwned<THTTPSend> http = MakeOwned<THTTPSend>();
  const std::string url = "http://127.0.0.1:" + port + "/";
  const auto start = std::chrono::steady_clock::now();
  bool ok = true;
  for (int i = 0; i < ARepeat && ok; ++i) {
    http->Clear();
    ok = http->HTTPMethod("GET", url) && http->Cookies()->Count() == 1;
  }
  const double seconds = Seconds(start);
  peer.join();
  if (!ok) std::fprintf(stderr, "the cookie was not taken\n");
  return seconds;
}

// AAnswers answers of 990 Set-Cookie lines of new names on one client.
void Flood(int AAnswers) {
  TTCPBlockSocket listener;
  listener.Bind("127.0.0.1", "0");
  listener.Listen();
  const std::string port = std::to_string(listener.GetLocalSinPort());
  std::size_t lastCookieLine = 0;
  std::thread peer([&] {
    if (!listener.CanRead(10000)) return;
    TTCPBlockSocket client;
    client.SetSocket(listener.Accept());
    for (int n = 0; n < AAnswers; ++n) {
      for (AnsiString line; !(line = client.RecvString(5000)).empty();)
        if (line.rfind("Cookie:", 0) == 0) lastCookieLine = line.size();
      std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
      for (int i = 0; i < 990; ++i)
        answer += "Set-Cookie: c" + std::to_string(n) + "_" + std::to_string(i) + "=0123456789; Path=/\r\n";
      client.SendString(answer + "\r\n");
    }
    client.CloseSocket();
  });
  TOwned<THTTPSend> http = MakeOwned<THTTPSend>();
  const std::string url = "http://127.0.0.1:" + port + "/";
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < AAnswers; ++n) {
    http->Clear();
    if (!http->HTTPMethod("GET", url)) std::fprintf(stderr, "answer %d failed\n", n);
  }
  const double ms = Seconds(start) * 1000;
  peer.join();
  std::printf("flood\t%d\t%.1f\t%.3f\t%d\t%zu\n", AAnswers, ms, ms / AAnswers, http->Cookies()->Count(),
              lastCookieLine);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "flood") {
    for (int answers : {30, 300}) Flood(answers);
    return 0;
  }
  const int repeat = argc > 1 ? std::atoi(argv[1]) : 100;
  for (std::size_t bytes : {8000, 16000, 32000, 64000})
    std::printf("set-cookie\t%zu\t%.1f\n", bytes, LongSetCookie(bytes, repeat) * 1000);
  return 0;
}
