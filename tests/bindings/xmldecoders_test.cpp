#include "bindings/docs/xmldecoders.h"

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
