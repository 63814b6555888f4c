// Text encodings against the output of tests/oracle/encodings/encodings.pas.
#include <gtest/gtest.h>

#include "platform/rtl/encoding.h"
#include "tests/platform/oracle_lines.h"

using namespace oracle_lines;

namespace {

std::string Hex(const std::string& ABytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : ABytes) {
    r += digits[c >> 4];
    r += digits[c & 15];
  }
  return r;
}

std::string Show(const std::string& AName, const TEncoding* E) {
  return AName + " " + E->EncodingName() + " " + std::to_string(E->CodePage()) + " " +
         (E->IsSingleByte() ? "TRUE" : "FALSE") + " [" + Hex(E->GetPreamble()) + "]";
}

TEST(EncodingOracle, NamesCodePagesAndBytes) {
  std::vector<std::string> got;
  got.push_back(Show("ASCII", TEncoding::ASCII()));
  got.push_back(Show("BigEndianUnicode", TEncoding::BigEndianUnicode()));
  got.push_back(Show("Unicode", TEncoding::Unicode()));
  got.push_back(Show("UTF7", TEncoding::UTF7()));
  got.push_back(Show("UTF8", TEncoding::UTF8()));
  for (Integer page : {437, 850, 852, 866, 874, 1250, 1251, 1252, 20866, 21866, 28591, 28595, 65001, 1200}) {
    TOwned<TEncoding> e(TEncoding::GetEncoding(page));
    got.push_back(Show(std::to_string(page), e.get()));
  }
  for (const char* name : {"windows-1251", "CP866", "IBM866", "koi8-r", "utf-8", "cp1251", "nosuch"}) {
    const std::string prefix = std::string("name ") + name + " ";
    try {
      TOwned<TEncoding> e(TEncoding::GetEncoding(std::string_view(name)));
      got.push_back(prefix + std::to_string(e->CodePage()));
    } catch (const RaisedException& error) {
      // The platform's line shows what it printed before the exception.
      got.push_back(prefix + prefix + error.Object()->ClassName() + ": " + error.Object()->Message());
    }
  }
  for (Integer page : {1251, 866, 20866, 1252}) {
    TOwned<TEncoding> e(TEncoding::GetEncoding(page));
    const std::string bytes = e->GetBytes("Ёлка и €");
    got.push_back("bytes " + std::to_string(page) + " " + Hex(bytes) + " " + e->GetString(bytes));
  }
  EXPECT_EQ(got, ReadLines("encodings/encodings.out"));
}

TEST(Encoding, StandardOnesAreSharedAndOwnedByThePlatform) {
  EXPECT_EQ(TEncoding::UTF8(), TEncoding::UTF8());
  EXPECT_NE(TEncoding::UTF8(), TEncoding::Default());
  EXPECT_TRUE(TEncoding::IsStandardEncoding(TEncoding::Default()));
  EXPECT_TRUE(TEncoding::UTF8()->OwnedElsewhere());
  // The system's code page keeps no byte order mark (as the platform's
  // string lists show).
  EXPECT_EQ(TEncoding::Default()->GetPreamble(), "");
  EXPECT_EQ(TEncoding::UTF8()->Clone(), TEncoding::UTF8());
  EXPECT_THROW(TEncoding::GetEncoding(12345), RaisedException);
  // UTF-8 passes any bytes through unchanged; UTF-16 round trips.
  EXPECT_EQ(TEncoding::UTF8()->GetBytes("\xFF\xFE"), "\xFF\xFE");
  EXPECT_EQ(TEncoding::Unicode()->GetString(TEncoding::Unicode()->GetBytes("я€")), "я€");
}

}  // namespace
