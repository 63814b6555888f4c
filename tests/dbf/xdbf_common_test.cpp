/*
 * Checks the helpers that the table code builds on: path resolving, temporary names, date stamps,
 * byte order, code page recoding, language ids and message texts. Each test calls plain functions
 * with fixed inputs and compares exact results, so a change of an edge case shows up here first.
 * The tests are independent except for the object behind DbfGlobals(), which outlives a test; the
 * one that changes its create code page therefore sets it back before it ends.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "dbf/xdbf_common.h"
#include "dbf/xdbf_langdrv.h"
#include "dbf/xdbf_messages.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/files.h"

TEST(DbfPaths, ResolveAndTrailingSlash) {
  EXPECT_EQ(WithTrailingSlash(""), "/");
  EXPECT_EQ(WithTrailingSlash("/a"), "/a/");
  EXPECT_EQ(WithTrailingSlash("/a/"), "/a/");
  EXPECT_TRUE(IsAbsolutePath("/x"));
  EXPECT_FALSE(IsAbsolutePath("x"));
  EXPECT_FALSE(IsAbsolutePath(""));
  EXPECT_EQ(ResolveFolder("/srv/db", "sub"), "/srv/db/sub/");
  EXPECT_EQ(ResolveFolder("/srv/db", "/tmp"), "/tmp/");
  EXPECT_EQ(ResolveFolder("/srv/db/", "../x/./y"), "/srv/x/y/");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(ResolveFolder("", "rel"), WithTrailingSlash(cwd) + "rel/");
  EXPECT_EQ(ResolveFileName("/srv/db", "sub/t.dbf"), "/srv/db/sub/t.dbf");
  EXPECT_EQ(ResolveFileName("/srv/db", "t.dbf"), "/srv/db/t.dbf");
}

// The number goes before the last extension, so the earlier dot in "my.table" stays part of the
// name. Counting starts after the given counter, and the counter returns the number used: with _1
// and _2 on disk, a counter of 0 ends at 3.
TEST(DbfPaths, UniqueTempNameSkipsExistingFiles) {
  test_support::TTempDir dir;
  AnsiString base = dir.File("my.table.mdx");
  Integer counter = 0;
  EXPECT_EQ(UniqueTempName(base, counter), dir.File("my.table_1.mdx"));
  dir.Write("my.table_1.mdx", "x");
  dir.Write("my.table_2.mdx", "x");
  counter = 0;
  EXPECT_EQ(UniqueTempName(base, counter), dir.File("my.table_3.mdx"));
  EXPECT_EQ(counter, 3);
  counter = 0;
  EXPECT_EQ(UniqueTempName(dir.File("noext"), counter), dir.File("noext_1"));
}

// A stamp counts days from 0001-01-01 as day 1, so that date gives one day of 86400000
// milliseconds. For -1.25 the day is 693594 - 1 = 693593, and the fraction 0.25 gives 21600000
// milliseconds, six hours into that day.
TEST(DbfDates, MilliStamps) {
  EXPECT_EQ(DateTimeToMilliStamp(EncodeDate(1, 1, 1)), 86400000.0);
  // Negative date-times keep the time of day as a positive fraction.
  TDbfTimeStamp ts = DateTimeToDbfTimeStamp(-1.25);
  EXPECT_EQ(ts.Date, 693593);
  EXPECT_EQ(ts.Time, 21600000);
  EXPECT_EQ(DbfTimeStampToDateTime(ts), -1.25);
  for (double v : {0.0, 36526.5, -1.25, 45000.123456, -693593.0})
    EXPECT_NEAR(MilliStampToDateTime(DateTimeToMilliStamp(v)), v, 1e-8) << v;
}

TEST(DbfByteOrder, Swaps) {
  EXPECT_EQ(SwapBE32(0x01020304u), 0x04030201u);
  EXPECT_EQ(SwapBE16(0x0102), 0x0201);
  EXPECT_EQ(SwapLE32(0x01020304u), 0x01020304u);
  Byte buf[8];
  PutBE32(buf, 0x01020304u);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(GetLE32(buf), 0x04030201u);
}

// With the flag true the text goes from UTF-8 to the code page, with false the other way. The
// result is the number of bytes written without the closing zero.
TEST(DbfCodePages, RecodeTableText) {
  char out[16];
  EXPECT_EQ(RecodeTableText(1251, "\xD0\x90", out, sizeof out, true), 1);
  EXPECT_EQ(static_cast<Byte>(out[0]), 0xC0);
  EXPECT_EQ(out[1], '\0');
  EXPECT_EQ(RecodeTableText(866, "\x80\xAF", out, sizeof out, false), 4);
  EXPECT_STREQ(out, "\xD0\x90\xD0\xBF");  // "Ап"
  // Other code pages copy; nil pointers give 0.
  EXPECT_EQ(RecodeTableText(437, "\x80x", out, sizeof out, false), 2);
  EXPECT_STREQ(out, "\x80x");
  EXPECT_EQ(RecodeTableText(1251, nullptr, out, sizeof out, true), 0);
  // Exactly ALength bytes are read; the destination is never overrun and
  // never ends in a partial character.
  EXPECT_EQ(RecodeTableTextLen(1251, "\xC0\xC1\xC2zz", out, sizeof out, false, 3), 6);
  // Three Cyrillic letters need six bytes and a closing zero, seven in all. With room for six, two
  // whole letters and the zero are kept, hence 4.
  EXPECT_EQ(RecodeTableTextLen(1251, "\xC0\xC1\xC2", out, 6, false, 3), 4);
  EXPECT_STREQ(out, "\xD0\x90\xD0\x91");
  // In place.
  char inplace[16] = "\xC0\xC1";
  EXPECT_EQ(RecodeTableTextLen(1251, inplace, inplace, sizeof inplace, false, 2), 4);
  EXPECT_STREQ(inplace, "\xD0\x90\xD0\x91");
  char tr[4];
  // A length of -1 takes the source up to its closing zero.
  EXPECT_EQ(TranslateCodePage(866, 1251, "\x80\x81", tr, -1, sizeof tr), 2);
  EXPECT_EQ(static_cast<Byte>(tr[0]), 0xC0);
}

TEST(DbfBytes, FindByte) {
  const char buf[] = "abc";
  EXPECT_EQ(FindByte(buf, 'x', 3), nullptr);
  EXPECT_EQ(FindByte(buf, 'c', 3), reinterpret_cast<const Byte*>(buf + 2));
  EXPECT_EQ(FindByte(buf, 'c', 2), nullptr);
}

// Code page 866 with locale 0x0419 has two ids, 38 for dBase and 101 for FoxPro, and the flag
// picks between them. Code page 1251 gives 201 either way.
TEST(DbfLanguage, IdsOfCodePagesAndLocales) {
  EXPECT_EQ(LanguageIdOfCodePage(866, 0x0419, false), 38);
  EXPECT_EQ(LanguageIdOfCodePage(866, 0x0419, true), 101);
  EXPECT_EQ(LanguageIdOfCodePage(1251, 0x0419, true), 201);
  EXPECT_EQ(LanguageIdOfCodePage(1251, 0x0419, false), 201);
  EXPECT_EQ(LanguageIdOfCodePage(437, 0x0409, false), 27);
  // A pair without a row falls back to the code page alone.
  EXPECT_EQ(LanguageIdOfCodePage(1251, 2057, false), 201);
  EXPECT_EQ(LanguageIdOfCodePage(866, 2057, false), 38);
  EXPECT_EQ(LanguageIdOfCodePage(1257, 2057, false), 0);
  EXPECT_EQ(LangIdToCodePage(201), 1251);
  EXPECT_EQ(LangIdToCodePage(7), 0);
}

TEST(DbfLanguage, DriverNames) {
  struct Case {
    Integer CodePage;
    Cardinal Locale;
    bool FoxPro;
    const char* Name;
  } cases[] = {
      {1252, 0x0409, false, "DBWINUS0"}, {866, 0x0419, false, "DB866RU0"},
      {1252, 0x0407, true, "FOXDEWIN"},  {868, 0x0402, false, "BGDB868"},
      {1251, 0x0419, false, "DB1251RU0"},
  };
  for (const Case& c : cases) {
    AnsiString name = "unchanged";
    BuildLanguageDriverName(c.CodePage, c.Locale, c.FoxPro, name);
    EXPECT_EQ(name, c.Name);
  }
  AnsiString name = "kept";
  BuildLanguageDriverName(0, 0x10000, false, name);  // id 0 has no suffix
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(ParseLanguageDriverName("DBWINUS0"), 87);
  EXPECT_EQ(ParseLanguageDriverName("DB437US0"), 27);
  EXPECT_EQ(ParseLanguageDriverName("FOXDEWIN"), 97);
  EXPECT_EQ(ParseLanguageDriverName("DB866RU0"), 38);
  // Names that do not parse give 0, never an error.
  for (const char* bad : {"", "DB", "DBxyzRU0", "FOX", "garbage!", "DB-12RU0"})
    EXPECT_EQ(ParseLanguageDriverName(bad), 0) << bad;
}

TEST(DbfGlobals, DefaultsAndCreateCodePage) {
  TDbfGlobals& g = DbfGlobals();
  EXPECT_EQ(DBFGlobals, &g);
  EXPECT_EQ(g.DefaultOpenCodePage, 1251);
  EXPECT_EQ(g.DefaultCreateLangId, 201);
  EXPECT_EQ(g.GetDefaultCreateCodePage(), 1251);
  EXPECT_TRUE(g.CurrencyAsBCD);
  EXPECT_FALSE(g.UserName.empty());
  EXPECT_LE(g.UserNameLen, 64);
  // The create code page is stored as a language id, so 866 reads back as 38. The object is shared
  // by the whole process, and other tests compare new tables with its default, so 1251 must be
  // restored.
  g.SetDefaultCreateCodePage(866);
  EXPECT_EQ(g.DefaultCreateLangId, 38);
  g.SetDefaultCreateCodePage(1251);
}

TEST(DbfMessages, TextsTakeTheirArguments) {
  EXPECT_EQ(Format(DbfMsg::SFieldTypeNotSupported, {"PRICE", 7}),
            "Cannot create field \"PRICE\", VCL field type 7 not supported by DBF.");
  EXPECT_EQ(Format(DbfMsg::SKeyViolation, {"NAME", 12, "abc"}),
            "Key violation. (Key already present in file).\r\nIndex: NAME\r\nRecord=12 Key='abc'.");
}
