// The sort of a string list without case: while every item is ASCII it
// compares words of bytes with their capitals made small, which must give
// the order of the general comparison (UnicodeCompareText) and keep equal
// items in the order they were added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "platform/classes/lists.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/sysutils.h"

namespace {

// The items sorted by the general comparison, equal items in their order.
std::vector<std::string> ExpectedOrder(std::vector<std::string> AItems) {
  std::stable_sort(AItems.begin(), AItems.end(),
                   [](const std::string& A, const std::string& B) { return UnicodeCompareText(A, B) < 0; });
  return AItems;
}

std::vector<std::string> Sorted(const std::vector<std::string>& AItems) {
  auto L = MakeOwned<TStringList>();
  for (const std::string& s : AItems) L->Add(s);
  L->Sort();
  std::vector<std::string> out;
  for (Integer i = 0; i < L->Count(); ++i) out.push_back(L->Strings(i));
  return out;
}

TEST(StringListSort, AsciiWithoutCaseKeepsTheOrderOfTheGeneralComparison) {
  // Letters of both cases, digits and the bytes around the letters ('@',
  // '[', '_', '`', '{'), so that folding in the wrong place shows; lengths
  // across the eight-byte words, and texts that are prefixes of others.
  const std::string alphabet = "aAbBzZyY09@[_`{~ \x01\x7F";
  std::mt19937 random(12345);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::string> items;
    for (int i = 0; i < 300; ++i) {
      std::string s;
      const int length = static_cast<int>(random() % 20);
      for (int j = 0; j < length; ++j) s += alphabet[random() % alphabet.size()];
      items.push_back(s);
      // The same text with other capitals, and a longer one with it as
      // the prefix.
      if (i % 7 == 0) {
        std::string other = s;
        for (char& c : other) {
          const auto u = static_cast<unsigned char>(c);
          c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
        }
        items.push_back(other);
        items.push_back(s + "a");
      }
    }
    ASSERT_EQ(Sorted(items), ExpectedOrder(items)) << "round " << round;
  }
}

TEST(StringListSort, ShortKeysAndTiesKeepTheirOrder) {
  const std::vector<std::string> items = {"line10", "Line1",  "line9", "LINE1", "line0", "line",  "",
                                          "line1",  "line_1", "lineA", "linea", "line[", "line`", "LiNe1"};
  EXPECT_EQ(Sorted(items), ExpectedOrder(items));
  // Equal without case: in the order they were added.
  const std::vector<std::string> ties = Sorted({"ABC", "abc", "aBc", "Abc"});
  EXPECT_EQ(ties, (std::vector<std::string>{"ABC", "abc", "aBc", "Abc"}));
}

TEST(StringListSort, TextsAlikeInTheirFirstSixteenBytesAndZeroBytes) {
  using namespace std::string_literals;
  const std::vector<std::string> items = {
      "abcdefghijklmnop", "abcdefghijklmnopq", "ABCDEFGHIJKLMNOP", "abcdefghijklmno", "abcdefghijklmno\0"s,
      "abcdefgh",         "abcdefgh\0"s,       "abcdefgh\0a"s,     "abcdefghIJKLMNOPa", "abcdefghijklmnoQ",
      "",                 "\0"s,               "a\0b"s,            "a",                 "abcdefghijklmnopA",
      "abcdefghijklmnoP", "abcdefghijklmnop\0"s};
  EXPECT_EQ(Sorted(items), ExpectedOrder(items));
  // Random texts of a few letters and zero bytes after common prefixes of
  // seven to seventeen bytes, many equal but for case.
  const std::string alphabet("aAbB\0zZ@[", 9);
  std::mt19937 random(777);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i) {
      std::string s = std::string("prefix_of_a_text_").substr(0, 7 + random() % 11);
      const int length = static_cast<int>(random() % 6);
      for (int j = 0; j < length; ++j) s += alphabet[random() % alphabet.size()];
      texts.push_back(s);
    }
    ASSERT_EQ(Sorted(texts), ExpectedOrder(texts)) << "round " << round;
  }
}

TEST(StringListSort, AnItemAboveAsciiTakesTheGeneralComparison) {
  const std::vector<std::string> items = {"line2", "Жук", "LINE1", "ёж", "a\xE9", "zebra", "Zero"};
  EXPECT_EQ(Sorted(items), ExpectedOrder(items));
}

}  // namespace
