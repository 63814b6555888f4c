#include "bindings/documents/xmldecoders.h"

#include <gtest/gtest.h>

namespace {

AnsiString TextIn(const AnsiString& AEncoding, const AnsiString& ABody) {
  const TOwned<TXMLDocument> doc(
      ReadXMLText("<?xml version=\"1.0\" encoding=\"" + AEncoding + "\"?><A n=\"" + ABody + "\">" + ABody + "</A>"));
  AnsiString text = doc->DocumentElement()->TextContent();
  EXPECT_EQ(doc->DocumentElement()->GetAttribute("n"), text);
  return text;
}

TEST(XMLDecoders, AnswerTheirNamesIgnoringCase) {
  TDecoder d;
  for (const char* name : {"IBM866", "ibm866", "cp866", "CP866", "866", "csIBM866", "CSIBM866"})
    EXPECT_TRUE(FindIBM866Decoder(name, d)) << name;
  for (const char* name : {"windows-1251", "WINDOWS-1251", "windows1251", "cp1251", "Cp1251", "1251",
                           "win-1251", "WIN1251"})
    EXPECT_TRUE(FindWin1251Decoder(name, d)) << name;
  for (const char* name : {"ibm-866", "cp 866", "", "koi8-r", "windows-1252"}) {
    EXPECT_FALSE(FindIBM866Decoder(name, d)) << name;
    EXPECT_FALSE(FindWin1251Decoder(name, d)) << name;
  }
  EXPECT_FALSE(FindIBM866Decoder("cp1251", d));
  EXPECT_FALSE(FindWin1251Decoder("cp866", d));
}

TEST(XMLDecoders, ReadDocumentsInTheirCodePages) {
  RegisterXMLDecoders();
  // "Привет" and "Ёё" in code page 1251 and in code page 866.
  EXPECT_EQ(TextIn("windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2 \xA8\xB8"), "Привет Ёё");
  EXPECT_EQ(TextIn("CP1251", "\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
  EXPECT_EQ(TextIn("IBM866", "\x8F\xE0\xA8\xA2\xA5\xE2 \xF0\xF1"), "Привет Ёё");
  EXPECT_EQ(TextIn("csibm866", "\x8F\xE0\xA8\xA2\xA5\xE2"), "Привет");
  // Code page 1251 leaves byte 98 without a character.
  EXPECT_THROW(TextIn("cp1251", "\x98"), RaisedException);
}

}  // namespace

namespace {

using TDecode = Integer (*)(void*, const char*, LongWord&, char16_t*, LongWord&);

// The code unit of every byte, one call for all 256.
std::u16string DecodeAll(TDecode ADecode) {
  std::string in;
  for (int b = 0; b < 256; ++b) in += static_cast<char>(b);
  std::u16string out(256, u'\xFFFF');
  LongWord inCount = 256;
  LongWord outCount = 256;
  EXPECT_EQ(ADecode(nullptr, in.data(), inCount, out.data(), outCount), 256);
  EXPECT_EQ(inCount, 0u);
  EXPECT_EQ(outCount, 0u);
  return out;
}

TEST(XMLDecoders, DecodeByteByByteThroughTheirTables) {
  const std::u16string cp866 = DecodeAll(&DecodeIBM866);
  const std::u16string cp1251 = DecodeAll(&DecodeWin1251);
  for (int b = 0; b < 0x80; ++b) {
    EXPECT_EQ(cp866[b], b);
    EXPECT_EQ(cp1251[b], b);
  }
  struct TRange {
    const std::u16string* Table;
    int First, Last;
    char16_t Unit;
  };
  const TRange ranges[] = {
      {&cp866, 0x80, 0x9F, u'\x0410'}, {&cp866, 0xA0, 0xAF, u'\x0430'},  {&cp866, 0xF0, 0xF0, u'\x0401'},
      {&cp866, 0xFF, 0xFF, u'\x00A0'}, {&cp1251, 0xC0, 0xFF, u'\x0410'}, {&cp1251, 0x88, 0x88, u'\x20AC'},
      {&cp1251, 0x98, 0x98, u'\x0000'}, {&cp1251, 0x80, 0x80, u'\x0402'},
  };
  for (const TRange& range : ranges)
    for (int b = range.First; b <= range.Last; ++b)
      EXPECT_EQ((*range.Table)[b], static_cast<char16_t>(range.Unit + (b - range.First))) << std::hex << b;
}

TEST(XMLDecoders, ConsumeWhatTheOutputHolds) {
  for (TDecode decode : {&DecodeIBM866, &DecodeWin1251}) {
    const char in[] = "\xC0\xC1\xC2\xC3";
    char16_t out[4] = {u'x', u'x', u'x', u'x'};
    LongWord inCount = 4;
    LongWord outCount = 2;
    EXPECT_EQ(decode(nullptr, in, inCount, out, outCount), 2);
    EXPECT_EQ(inCount, 2u);
    EXPECT_EQ(outCount, 0u);
    EXPECT_EQ(out[2], u'x');
    inCount = 0;
    outCount = 4;
    EXPECT_EQ(decode(nullptr, in, inCount, out, outCount), 0);
    EXPECT_EQ(inCount, 0u);
    EXPECT_EQ(outCount, 4u);
    EXPECT_EQ(out[0], decode == &DecodeWin1251 ? u'\x0410' : u'\x2514');
  }
}

}  // namespace
