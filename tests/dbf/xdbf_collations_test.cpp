// Collations of index keys: the registry and the comparison.
#include <gtest/gtest.h>

#include <set>

#include "dbf/xdbf_collations.h"

namespace {

Integer Compare(Integer ALangId, const std::string& A, const std::string& B) {
  return CollateCompare(CollationOfLanguage(ALangId), A.data(), static_cast<Integer>(A.size()),
                        B.data(), static_cast<Integer>(B.size()));
}

}  // namespace

TEST(Collations, Registry) {
  EXPECT_EQ(CollationName(89), "DBWINES0");
  EXPECT_EQ(CollationName(38), "db866ru0");
  EXPECT_EQ(CollationName(201), "");
  EXPECT_EQ(CollationOfLanguage(201), BinaryCollation());
  EXPECT_EQ(CollationOfLanguage(87), BinaryCollation());
  EXPECT_EQ(CollationOfLanguage(-1), nullptr);
  EXPECT_EQ(CollationOfLanguage(256), nullptr);
  // Entries of one table share it.
  EXPECT_EQ(CollationOfLanguage(89), CollationOfLanguage(88));
  EXPECT_EQ(CollationOfLanguage(8), CollationOfLanguage(23));
  EXPECT_NE(CollationOfLanguage(15), CollationOfLanguage(16));
  EXPECT_FALSE(RegisterCollation(256, BinaryCollation(), "X"));
  EXPECT_FALSE(RegisterCollation(-1, BinaryCollation(), "X"));
  // 48 registered names.
  int named = 0;
  for (int id = 0; id < 256; ++id) named += !CollationName(id).empty();
  EXPECT_EQ(named, 48);
}

TEST(Collations, WesternWeights) {
  const Byte* w = CollationOfLanguage(89)->Weights;
  ASSERT_NE(w, nullptr);
  const std::pair<char, Byte> expected[] = {{'a', 0x7F}, {'b', 0x90}, {'c', 0x92}, {'d', 0x96},
                                            {'A', 0x80}, {'B', 0x91}, {'C', 0x93}, {'D', 0x97}};
  for (auto [c, weight] : expected) EXPECT_EQ(w[static_cast<Byte>(c)], weight) << c;
  // Every dBase table is a permutation: each byte has its own weight.
  for (int id : {89, 15, 24, 11, 13, 134, 21, 29, 16, 37, 22, 31, 34, 35, 135, 136, 36, 28, 8, 32, 80, 86, 77}) {
    const Byte* t = CollationOfLanguage(id)->Weights;
    ASSERT_NE(t, nullptr) << id;
    std::set<Byte> seen(t, t + 256);
    EXPECT_EQ(seen.size(), 256u) << id;
  }
}

TEST(Collations, Compare) {
  const struct {
    Integer LangId;
    const char* A;
    const char* B;
    Integer Result;
  } cases[] = {
      {87, "B", "a", 1},         // binary: capitals first
      {89, "a", "B", 1},         // western: small a before capital B
      {89, "a", "A", 1},         // a small letter just before its capital
      {89, "\xE1", "b", 1},      // a with acute among the a's
      {89, "z", "\xE1", 3},
      {98, "abc", "ABC", 2},     // FoxPro tables ignore case
      {94, "Zz", "zZ", 2},
      {87, "ab", "abc", 1},      // a prefix sorts first
      {89, "abc", "ab", 3},
      {89, "", "", 2},
      {201, "B", "a", 1},        // unregistered: binary
      {27, "B", "a", 1},         // identity
      {21, "\x86", "z", 3},      // Swedish: a with ring after z (code page 437)
      {15, "\x84", "b", 1},      // German: a with diaeresis among the a's
      {31, "\x9F", "d", 1},      // Czech 852: c with caron after c and C, before d
      {31, "\x9F", "c", 3},
      {31, "\x9F", "C", 3},
      {136, "\x8D", "i", 1},     // Turkish: dotless i before i
      {136, "\x8D", "h", 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Compare(c.LangId, c.A, c.B), c.Result) << c.LangId << " " << c.A << " " << c.B;
}
