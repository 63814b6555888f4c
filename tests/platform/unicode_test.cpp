// Texts counted in characters and UTF-16 units without converting them,
// against the same counts on the converted text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/unicode.h"

namespace {

// The texts: ASCII, Cyrillic, characters past U+FFFF, malformed bytes and
// texts longer than a word of eight bytes.
const std::vector<std::string> kTexts = {
    "",           "a",          "abcdefghijklmnop", "Привет",   "aПрbивеt", "😀b😀",
    "a\xFF" "b",  "\xD0",       "x\xE2\x82",        "\x80\x80", "abcdefgh" "Ж" "ijklmnopq",
    "ΣΑΣ σας",
};

// The characters of a text as the decoder reads them.
std::vector<std::string> Characters(const std::string& S) {
  std::vector<std::string> chars;
  const char* p = S.data();
  const char* e = p + S.size();
  while (p < e) {
    const char* start = p;
    Utf8Decode(p, e);
    chars.emplace_back(start, p);
  }
  return chars;
}

std::string Join(const std::vector<std::string>& AChars, std::size_t AFrom, std::size_t ATo) {
  std::string r;
  for (std::size_t i = AFrom; i < ATo && i < AChars.size(); ++i) r += AChars[i];
  return r;
}

}  // namespace

TEST(Utf8Texts, CountsAgreeWithTheConvertedText) {
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    const std::vector<std::string> chars = Characters(text);
    EXPECT_EQ(Utf8Length(text), chars.size());
    EXPECT_EQ(Utf16Length(text), Utf8ToUtf16(text).size());
    const Int64 n = static_cast<Int64>(chars.size());
    for (Int64 from = -1; from <= n + 2; ++from)
      for (Int64 count = -2; count <= n + 2; ++count) {
        SCOPED_TRACE(std::to_string(from) + " " + std::to_string(count));
        const bool inside = from >= 1 && from <= n && count != 0;
        const std::size_t first = inside ? static_cast<std::size_t>(from - 1) : 0;
        const std::size_t last = count < 0 ? chars.size() : first + static_cast<std::size_t>(count);
        const std::string copy = inside ? Join(chars, first, last) : std::string();
        EXPECT_EQ(std::string(Utf8Copy(text, from, count)), copy);
        const std::string deleted = inside ? Join(chars, 0, first) + Join(chars, last, chars.size()) : text;
        EXPECT_EQ(Utf8Delete(text, from, count), deleted);
      }
    for (Int64 pos = -1; pos <= n + 2; ++pos) {
      const bool inside = pos >= 1 && pos <= n + 1;
      const std::size_t at = inside ? static_cast<std::size_t>(pos - 1) : 0;
      EXPECT_EQ(Utf8Insert("[]", text, pos), inside ? Join(chars, 0, at) + "[]" + Join(chars, at, chars.size()) : text)
          << pos;
    }
  }
}

TEST(Utf8Texts, PositionsInCharacters) {
  // Where the characters of the needle, as the decoder reads them, stand in
  // a row among the text's (a byte of no well-formed sequence is one
  // character, and matches that byte alone), counted in characters.
  for (const std::string& text : kTexts)
    for (const std::string& sub : kTexts) {
      SCOPED_TRACE(text + " / " + sub);
      const std::vector<std::string> t = Characters(text), n = Characters(sub);
      std::size_t chars = 0;
      for (std::size_t i = 0; !n.empty() && chars == 0 && i + n.size() <= t.size(); ++i)
        if (std::equal(n.begin(), n.end(), t.begin() + static_cast<std::ptrdiff_t>(i))) chars = i + 1;
      EXPECT_EQ(Utf8Pos(sub, text), chars);
    }
  EXPECT_EQ(Utf8Pos("b", "😀b"), 2u);
  EXPECT_EQ(Utf8Pos("=", "😀abc=def"), 5u);
  EXPECT_EQ(Utf8Pos("\x96", "Ж"), 0u);  // a byte inside a character is no match
  EXPECT_EQ(Utf8Pos("\xFF", "😀a\xFF"), 3u);  // a malformed needle: a stray byte is one character
  EXPECT_EQ(Utf8Pos("\xFE", "a\xFF" "b"), 0u);  // and matches no other stray byte
  EXPECT_EQ(Utf8Pos("\xD0", "\xD0\xBC"), 0u);   // nor the start of a character
}

TEST(Utf8Texts, TrimmedWhiteSpace) {
  EXPECT_EQ(Utf8Trim("  \t текст \r\n"), "текст");
  EXPECT_EQ(Utf8Trim("\xC2\xA0" "a\xE2\x80\x8E"), "a");
  EXPECT_EQ(Utf8Trim("\xE2\x80\xAA" "b\xE2\x80\xAE\x7F"), "b");
  EXPECT_EQ(Utf8Trim(" \xFF "), "\xFF");
  EXPECT_EQ(Utf8Trim(" \xE2\x80 "), "\xE2\x80");
  EXPECT_EQ(Utf8Trim("\xE2\x80\x83x"), "\xE2\x80\x83x");  // an em space is no white space here
  EXPECT_EQ(Utf8Trim("   "), "");
}
