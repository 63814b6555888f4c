/*
 * Checks conversion between single-byte code pages and UTF-8 in both directions. Recorded tables
 * supply the expected results for decoding the upper half of a page and for encoding a mixed
 * sample, while round trips and literal strings cover the rest. kCodePages ties these together: it
 * sets the number of rows the tables must have and the pages that are round-tripped.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/rtl/codepages.h"
#include "platform/rtl/unicode.h"
#include "tests/support/paths.h"

namespace {

const int kCodePages[] = {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 437, 850, 852, 866, 874};

// Lines "CP: v1 v2 ..." of an oracle output, values in hexadecimal.
std::vector<std::pair<int, std::vector<unsigned>>> ReadOracle(const char* AName) {
  // A missing file is a non-fatal failure that returns no rows; the callers' size assertion then
  // stops them.
  std::ifstream in(std::string(TestDir()) + "/oracle/codepages/" + AName);
  EXPECT_TRUE(in) << AName;
  std::vector<std::pair<int, std::vector<unsigned>>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    int cp;
    char colon;
    // Reads the number and the colon apart, so "1251: 402 403" yields page 1251 with values 0x402
    // and 0x403.
    s >> cp >> colon;
    std::vector<unsigned> values;
    std::string hex;
    while (s >> hex) values.push_back(std::stoul(hex, nullptr, 16));
    rows.emplace_back(cp, values);
  }
  return rows;
}

}  // namespace

TEST(CodePages, UpperHalvesDecodeAsTheRuntimeLibraryTables) {
  auto rows = ReadOracle("decode.out");
  ASSERT_EQ(rows.size(), std::size(kCodePages));
  for (const auto& [cp, chars] : rows) {
    ASSERT_EQ(chars.size(), 128u) << cp;
    for (int b = 0x80; b <= 0xFF; ++b) {
      // The table starts at byte 0x80, so byte 0xC0 is found at index 64.
      unsigned expected = chars[b - 0x80];
      // The tables mark a byte without a character FFFF; the system's
      // converter gives '?' for it (undefined.out).
      AnsiString want = expected == 0xFFFF ? "?" : Utf8FromCodePoint(expected);
      EXPECT_EQ(CodePageToUtf8(std::string(1, char(b)), cp), want) << cp << " byte " << b;
    }
  }
}

TEST(CodePages, UndefinedBytesDecodeToQuestionMark) {
  std::ifstream in(std::string(TestDir()) + "/oracle/codepages/undefined.out");
  int cp;
  std::string byteHex, charHex;
  int n = 0;
  while (in >> cp >> byteHex >> charHex) {
    char b = static_cast<char>(std::stoi(byteHex, nullptr, 16));
    EXPECT_EQ(CodePageToUtf8(std::string(1, b), cp), Utf8FromCodePoint(std::stoi(charHex, nullptr, 16)))
        << cp << " " << byteHex;
    ++n;
  }
  // Reading stops at the end or at the first record that does not parse, so the count exposes a
  // missing or cut-off table.
  EXPECT_EQ(n, 6);
}

TEST(CodePages, EveryMappedByteRoundTrips) {
  for (int cp : kCodePages) {
    ASSERT_TRUE(IsSupportedCodePage(cp));
    std::string all;
    for (int b = 0; b <= 0xFF; ++b) {
      std::string one(1, char(b));
      AnsiString text = CodePageToUtf8(one, cp);
      // The range test keeps the real question mark, byte 0x3F, in the round trip.
      if (b >= 0x80 && text == "?") continue;  // no character at this byte
      EXPECT_EQ(Utf8ToCodePage(text, cp), one) << cp << " byte " << b;
      all += one;
    }
    // Converts the collected bytes in one go, including the leading NUL, to check that characters
    // do not disturb their neighbours.
    EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(all, cp), cp), all) << cp;
  }
}

TEST(CodePages, UnmappableCharactersBecomeQuestionMarks) {
  AnsiString text;
  for (char32_t c : {U'A', U'\u00E4', U'\u20AC', U'\u0416', U'\u0436', U'\u0E01', U'\u05D0', U'\u0152',
                     U'\u2591', U'\u6F22', U'\uFFFD', U'\u0098', U'z'})
    Utf8Append(text, c);
  auto rows = ReadOracle("encode.out");
  ASSERT_EQ(rows.size(), std::size(kCodePages));
  for (const auto& [cp, bytes] : rows) {
    std::string want;
    for (unsigned b : bytes) want += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCodePage(text, cp), want) << cp;
  }
  // Malformed UTF-8 is unmappable too; characters beyond the BMP as well.
  EXPECT_EQ(Utf8ToCodePage("a\xC0\xFF" "b\xF0\x9F\x98\x80", 1251), "a??b?");
}

TEST(CodePages, CyrillicInWindowsAndDosPages) {
  // The same two letters sit at C0 and FF here but at 80 and EF in page 866.
  EXPECT_EQ(CodePageToUtf8("\xC0\xFF", 1251), "\u0410\u044F");
  EXPECT_EQ(CodePageToUtf8("\x80\xEF", 866), "\u0410\u044F");
  EXPECT_EQ(Utf8ToCodePage("Привет, мир!", 1251), "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!");
  EXPECT_EQ(Utf8ToCodePage("Привет, мир!", 866), "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0!");
}

TEST(CodePages, UnsupportedCodePageLeavesTextAlone) {
  // 1249 and 1259 lie just outside the run 1250 to 1258. The byte C0 before x is not valid UTF-8,
  // so getting it back proves that nothing was converted.
  for (int cp : {0, 65001, 1249, 1259, 28591, -1}) {
    EXPECT_FALSE(IsSupportedCodePage(cp));
    EXPECT_EQ(CodePageToUtf8("\xC0x", cp), "\xC0x");
    EXPECT_EQ(Utf8ToCodePage("Жx", cp), "Жx");
  }
  EXPECT_EQ(CodePageToUtf8("", 1251), "");
  EXPECT_EQ(Utf8ToCodePage("", 866), "");
}
