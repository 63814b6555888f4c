/*
 * Checks the text codecs used in mail and web traffic: Base64, URL and quoted-printable forms, UU
 * and XX lines, charset conversion and MIME headers. Tables of inputs and expected outputs are run
 * through the converters, and where a pair of functions exists, some texts are sent there and
 * back. Non-ASCII text in the tables is UTF-8, so one letter can stand for several bytes. Inputs
 * with damaged or missing parts fix how the decoders behave at the edges.
 */
#include <gtest/gtest.h>

#include "platform/net/mimeinln.h"
#include "platform/net/synachar.h"
#include "platform/net/synacode.h"

namespace {

TEST(NetCodecs, Base64AndUrl) {
  struct TCase {
    // A function pointer lets one table serve all the converters, as they share this signature.
    // Name is there only to make a failure readable.
    AnsiString (*Fn)(const AnsiString&);
    const char* Name;
    AnsiString In, Out;
  };
  // Base64 turns 3 bytes into 4 characters, so "f" needs two "=" and "fo" one. Decoding also takes
  // missing padding, as in "Zg", and skips foreign characters such as "!" and line breaks.
  // EncodeURLElement escapes "&", "=", "/" and "?", which EncodeURL keeps because they structure
  // an address.
  const TCase cases[] = {
      {&EncodeBase64, "EncodeBase64", "", ""},
      {&EncodeBase64, "EncodeBase64", "f", "Zg=="},
      {&EncodeBase64, "EncodeBase64", "fo", "Zm8="},
      {&EncodeBase64, "EncodeBase64", "foo", "Zm9v"},
      {&EncodeBase64, "EncodeBase64", "Привет", "0J/RgNC40LLQtdGC"},
      {&EncodeBase64, "EncodeBase64", AnsiString("\x00\xff\xfe", 3), "AP/+"},
      {&DecodeBase64, "DecodeBase64", "Zm9vYmFy", "foobar"},
      {&DecodeBase64, "DecodeBase64", "Zm9v\r\nYmE=", "fooba"},
      {&DecodeBase64, "DecodeBase64", "Zg", "f"},
      {&DecodeBase64, "DecodeBase64", "!!Zm9v!!", "foo"},
      {&DecodeBase64, "DecodeBase64", "0J/RgNC40LLQtdGC", "Привет"},
      {&EncodeURLElement, "EncodeURLElement", "a b&c=d/e?f", "a%20b%26c%3Dd%2Fe%3Ff"},
      {&EncodeURLElement, "EncodeURLElement", "Я+1", "%D0%AF%2B1"},
      {&EncodeURL, "EncodeURL", "http://h/a b?x=1&y=Я", "http://h/a%20b?x=1&y=%D0%AF"},
      {&EncodeURL, "EncodeURL", "http://[::1]/{x}", "http://%5B::1%5D/%7Bx%7D"},
      {&DecodeURL, "DecodeURL", "a%20b+c%D0%AF%zz%4", "a b+cЯ%zz"},
      {&DecodeQuotedPrintable, "DecodeQuotedPrintable", "a=3Db=\r\nc=C3=A9", "a=bcé"},
      {&DecodeQuotedPrintable, "DecodeQuotedPrintable", "end=", "end"},
      {&EncodeSafeQuotedPrintable, "EncodeSafeQuotedPrintable", "a=b é!", "a=3Db =C3=A9=21"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Fn(c.In), c.Out) << c.Name << "(" << c.In << ")";
}

// DecodeURL is the percent-decoding of RecodeStr's "Url" (one routine):
// "%" and two hexadecimal digits a byte, "%" before a line break goes with
// the break (CR LF and LF CR are one), other "%" stay, and a "%" among the
// last two characters ends the text.
TEST(NetCodecs, DecodeURLFollowsThePercentRule) {
  struct TCase {
    AnsiString In, Out;
  };
  // In "%%41" the first "%" is followed by "%4", no hexadecimal pair, so it stays, and "%41" then
  // gives "A". In "a%4" the "%" is next to last and the text ends there, while in "a%41" it is
  // third from last and decodes. Two equal breaks are no pair: "%\r\rx" loses just the first.
  const TCase cases[] = {
      {"", ""},
      {"a%20b", "a b"},
      {"%41%62%4a%4A", "AbJJ"},
      {"%D0%AF%20Я", "Я Я"},
      {"a+b", "a+b"},
      {AnsiString("%00x", 4), AnsiString("\0x", 2)},
      {"%zz.", "%zz."},
      {"%4z1", "%4z1"},
      {"%%41", "%A"},
      {"a%", "a"},
      {"a%4", "a"},
      {"a%41", "aA"},
      {"%", ""},
      {"%41%", "A"},
      {"%\r\nx", "x"},
      {"%\n\rx", "x"},
      {"%\rx", "x"},
      {"%\nx", "x"},
      {"%\r\rx", "\rx"},
      {"%\n\nx", "\nx"},
      {"a%\r\n", "a"},
      {"a%\r", "a"},
      {"line%\r\nnext%\nend", "linenextend"},
  };
  for (const TCase& c : cases) EXPECT_EQ(DecodeURL(c.In), c.Out) << "DecodeURL(" << c.In << ")";
}

TEST(NetCodecs, UUAndXXLines) {
  AnsiString bytes;
  // The values run from 0 to 44 * 5 = 220, so zero and bytes above 127 are covered; 45 bytes is
  // the most a UU line carries.
  for (int i = 0; i < 45; ++i) bytes += static_cast<char>(i * 5);
  for (const AnsiString& data : {AnsiString("Cat"), AnsiString("ab"), bytes}) {
    EXPECT_EQ(DecodeUU(EncodeUU(data)), data);
    EXPECT_EQ(DecodeXX(EncodeXX(data)), data);
  }
  // The first character holds the length, 32 + 3 = 35, which is "#". The 24 bits of "Cat" split
  // into 16, 54, 5 and 52, and adding 32 to each gives "0V%T".
  EXPECT_EQ(EncodeUU("Cat"), "#0V%T");
  EXPECT_EQ(DecodeUU("#0V%T"), "Cat");
}

TEST(NetCodecs, CharsetConversion) {
  struct TCase {
    TMimeChar Charset;
    AnsiString Bytes;
  };
  // The same word in five charsets, each converted from UTF-8 and back.
  const TCase cases[] = {
      {TMimeChar::UTF_8, "Привет"},
      {TMimeChar::CP1251, "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {TMimeChar::CP866, "\x8F\xE0\xA8\xA2\xA5\xE2"},
      {TMimeChar::KOI8_R, "\xF0\xD2\xC9\xD7\xC5\xD4"},
      {TMimeChar::ISO_8859_5, "\xBF\xE0\xD8\xD2\xD5\xE2"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(CharsetConversion("Привет", TMimeChar::UTF_8, c.Charset), c.Bytes);
    EXPECT_EQ(CharsetConversion(c.Bytes, c.Charset, TMimeChar::UTF_8), "Привет");
  }
  // Neither side is UTF-8 here, so the target bytes must come out right without the caller
  // converting twice.
  EXPECT_EQ(CharsetConversion("\xCF\xF0", TMimeChar::CP1251, TMimeChar::KOI8_R), "\xF0\xD2");
  // Bytes that are no UTF-8 become "?"; a set iconv lacks changes nothing.
  EXPECT_EQ(CharsetConversion("a\xFF" "b", TMimeChar::UTF_8, TMimeChar::CP1251), "a?b");
  // The sets iconv lacks (docs/net.md lists them).
  AnsiString missing;
  // Walks the enumeration in order, so the expected list depends on the order of its members as
  // well as on the installed iconv.
  for (int i = 0; i < MimeCharCount; ++i)
    if (!CharsetSupported(static_cast<TMimeChar>(i)))
      missing += GetEnumName(TypeInfoOf<TMimeChar>(), i) + " ";
  EXPECT_EQ(missing,
            "CP895 C99 JAVA MACCRO MACRO MACGR MACTU MACHEB MACAR MACTH NEXTSTEP MULELAO JIS_X0201 JIS_X0208 "
            "JIS_X0212 GB2312_80 ISO_IR_165 ISO_IR_149 ISO_2022_JP1 HZ CP853 ");
  EXPECT_EQ(CharsetConversion("Привет", TMimeChar::UTF_8, TMimeChar::C99), "Привет");
  EXPECT_EQ(GetCPFromID("windows-1251"), TMimeChar::CP1251);
  EXPECT_EQ(GetCPFromID("IBM866"), TMimeChar::CP866);
  EXPECT_EQ(GetCPFromID("utf-8"), TMimeChar::UTF_8);
  EXPECT_EQ(GetCPFromID("koi8-r"), TMimeChar::KOI8_R);
  EXPECT_EQ(GetIDFromCP(TMimeChar::CP1251), "windows-1251");
}

TEST(NetCodecs, HeaderWords) {
  struct TCase {
    const char* In;
    const char* Out;
  };
  // White space between two adjacent encoded words is dropped, so the space in the first result
  // comes from the "_" in the second word. A space before plain text, as before "world", is kept.
  const TCase cases[] = {
      {"=?UTF-8?B?0J/RgNC+0LLQtdGA0LrQsA==?= =?UTF-8?Q?_=D1=81=D0=B2=D1=8F=D0=B7=D0=B8?=", "Проверка связи"},
      {"=?koi8-r?Q?=F0=D2=C9=D7=C5=D4?= world", "Привет world"},
      {"=?windows-1251?B?z/Du4uXw6uA=?=", "Проверка"},
      {"plain text", "plain text"},
      {"=?broken", "=?broken"},
  };
  for (const TCase& c : cases) EXPECT_EQ(InlineDecode(c.In), c.Out) << c.In;
  EXPECT_EQ(InlineDecode(InlineEncode("Проверка связи, а это длинная строка темы письма")),
            "Проверка связи, а это длинная строка темы письма");
  EXPECT_EQ(InlineEncode("ascii"), "ascii");
  // Text that is not UTF-8: a run of continuation bytes longer than a word
  // is cut into words and the encoding ends.
  const AnsiString run(100, '\x8F');
  // 0x8F is a UTF-8 continuation byte, so the run offers no character start at which to cut.
  const AnsiString words = InlineEncode("x" + run);
  EXPECT_EQ(words.find("?=\r\n =?UTF-8?B?") != AnsiString::npos, true);
  // The numbered pieces are joined in order and looked up under the plain name. The charset stands
  // in the first piece only and applies to the second too.
  const THeaderParams p =
      ParseHeaderParams("attachment; filename*0*=UTF-8''%D0%BE%D1%82; filename*1*=%D1%87%D1%91%D1%82.bin; size=3");
  EXPECT_EQ(p.Value, "attachment");
  EXPECT_EQ(p.Get("filename"), "отчёт.bin");
  EXPECT_EQ(p.Get("size"), "3");
  EXPECT_EQ(ParseHeaderParams("text/plain; charset=\"koi8-r\"; name=\"a \\\"b\\\"\"").Get("name"), "a \"b\"");
  // The quote is escaped and the line break dropped, so the value can't end the header line early.
  EXPECT_EQ(HeaderParam("filename", "a\"b\r\n"), "filename=\"a\\\"b\"");
  // A non-ASCII name switches to the "filename*" form, with the charset named and the bytes
  // percent-encoded.
  EXPECT_EQ(HeaderParam("filename", "я.txt"), "filename*=UTF-8''%D1%8F.txt");
}

}  // namespace
