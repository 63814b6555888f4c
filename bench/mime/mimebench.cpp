// Memory of MIME parts, one measure a run (objects freed are kept for
// reuse, so each measure needs a fresh process):
//   mimebench empty COUNT    COUNT empty parts added to one part
//   mimebench decoded COUNT  a message of COUNT small text parts decoded
// Prints the heap bytes held per part (glibc's mallinfo2); for "decoded"
// also the message's Lines per part, the message's size and the whole.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/net/mimemess.h"

namespace {

std::size_t Held() { return mallinfo2().uordblks; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mimebench empty|decoded COUNT\n");
    return 2;
  }
  const int count = std::atoi(argv[2]);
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
