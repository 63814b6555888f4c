// Memory of MIME parts, one measure a run (objects freed are kept for
// reuse, so each measure needs a fresh process):
//   mimebench empty COUNT    COUNT empty parts added to one part
//   mimebench decoded COUNT  a message of COUNT small text parts decoded
// Prints the heap bytes held per part (glibc's mallinfo2); for "decoded"
// also the message's Lines per part, the message's size and the whole.
// And two shapes of message, timed (the peak memory is the process's, as
// /usr/bin/time tells it; bench/mime/run.sh):
//   mimebench folded COUNT   a Subject folded over COUNT lines " x"
//   mimebench nested COUNT   15 multiparts around a text of COUNT lines "a"
// Prints the milliseconds of DecodeMessage.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/net/mimemess.h"

namespace {

std::size_t Held() { return mallinfo2().uordblks; }

}  // namespace

// The two shapes, as bench/mime/shapes.py makes them too.
std::string ShapeText(bool ANested, int ACount) {
  std::string text;
  if (!ANested) {
    text = "Subject: start\r\n";
    for (int i = 0; i < ACount; ++i) text += " x\r\n";
    return text + "To: a@b.test\r\n\r\nbody\r\n";
  }
  std::string closing;
  for (int level = 0; level < 15; ++level) {
    const std::string b = "b" + std::to_string(level);
    text += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n--" + b + "\r\n";
    closing = "\r\n--" + b + "--\r\n" + closing;
  }
  text += "Content-Type: text/plain\r\n\r\n";
  for (int i = 0; i < ACount; ++i) text += "a\r\n";
  return text + "last" + closing;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mimebench empty|decoded|folded|nested COUNT\n");
    return 2;
  }
  const int count = std::atoi(argv[2]);
  if (std::strcmp(argv[1], "folded") == 0 || std::strcmp(argv[1], "nested") == 0) {
    auto message = MakeOwned<TMimeMess>();
    message->Lines()->SetText(ShapeText(argv[1][0] == 'n', count));
    const auto start = std::chrono::steady_clock::now();
    message->DecodeMessage();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld\n", static_cast<long long>(ms));
    return 0;
  }
  if (std::strcmp(argv[1], "empty") == 0) {
    const std::size_t before = Held();
    auto root = MakeOwned<TMimePart>();
    for (int i = 0; i < count; ++i) root->AddSubPart();
    std::printf("empty %.0f\n", double(Held() - before) / count);
    return 0;
  }
  std::string text = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"BB\"\r\n\r\n";
  for (int i = 0; i < count; ++i) text += "--BB\r\nContent-Type: text/plain\r\n\r\npart " + std::to_string(i) + "\r\n";
  text += "--BB--\r\n";
  const std::size_t before = Held();
  auto message = MakeOwned<TMimeMess>();
  message->Lines()->SetText(text);
  const std::size_t read = Held();
  message->DecodeMessage();
  const std::size_t after = Held();
  if (message->MessagePart()->GetSubPartCount() != count) {
    std::fprintf(stderr, "decoded %d parts of %d\n", message->MessagePart()->GetSubPartCount(), count);
    return 1;
  }
  std::printf("decoded %.0f\nlines %.0f\nmessage %zu\ntotal %zu\n", double(after - read) / count,
              double(read - before) / count, text.size(), after - before);
  return 0;
}
