// The fuzzing entry points take a few hostile inputs without harm.
#include "tests/platform/net/net_fuzz.h"

#include <string>

#include <gtest/gtest.h>

namespace {

int FeedNetParsers(int (*AEntry)(const uint8_t*, size_t), const std::string& AInput) {
  return AEntry(reinterpret_cast<const uint8_t*>(AInput.data()), AInput.size());
}

TEST(NetFuzzEntries, TakeHostileInputs) {
  const std::string inputs[] = {
      "",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7FFFFFFFFFFF\r\nabc",
      "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\n",
      "* 1 FETCH (RFC822 {4294967296}\r\nabc",
      "* 1 FETCH (RFC822 {5}\r\nab",
      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b--",
      "=?UTF-8?B?====?= =?x?Q?=Z?= filename*0*=UTF-8''%ZZ; filename*99999=x",
      "drwxr-xr-x 1 a b 99999999999999999999 Feb 31 99:99 x\r\ntype=file;size=-1;modify=9; y",
      std::string("\0\xff\r\n\r\n\0", 7),
  };
  for (const std::string& input : inputs) {
    EXPECT_EQ(FeedNetParsers(&FuzzHttpAnswer, input), 0);
    EXPECT_EQ(FeedNetParsers(&FuzzMimeMessage, input), 0);
    EXPECT_EQ(FeedNetParsers(&FuzzImapAnswer, input), 0);
    EXPECT_EQ(FeedNetParsers(&FuzzFtpListing, input), 0);
    EXPECT_EQ(FeedNetParsers(&FuzzHeaderWords, input), 0);
  }
}

}  // namespace
