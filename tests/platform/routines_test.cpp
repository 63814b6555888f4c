// The string, word, number and mask routines the routine tables use,
// against the platform's results kept in tests/oracle/sysutils/routines.out.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/maskutils.h"
#include "platform/rtl/maths.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "tests/platform/oracle_lines.h"

namespace {

using TLineFields = std::vector<std::string>;

// The oracle's lines of one kind.
std::vector<TLineFields> Lines(const std::string& AKind) {
  std::vector<TLineFields> lines;
  for (TLineFields& fields : oracle_lines::ReadPercentFields("sysutils/routines.out"))
    if (fields[0] == AKind) lines.push_back(std::move(fields));
  EXPECT_FALSE(lines.empty()) << AKind;
  return lines;
}

std::string Trace(const TLineFields& AFields) {
  std::string all;
  for (const std::string& f : AFields) all += f + " | ";
  return all;
}

}  // namespace

TEST(Routines, WordsMatchPlatform) {
  for (const TLineFields& f : Lines("words")) {
    SCOPED_TRACE(Trace(f));
    EXPECT_EQ(std::to_string(WordCount(f[1], f[2])), f[3]);
    for (Integer n = 0; n <= 4; ++n) {
      EXPECT_EQ(std::string(ExtractWord(n, f[1], f[2])), f[4 + 2 * n]);
      EXPECT_EQ(std::to_string(WordPosition(n, f[1], f[2])), f[5 + 2 * n]);
    }
  }
}

TEST(Routines, ReplaceLinesQuotesAndEndsMatchPlatform) {
  for (const TLineFields& f : Lines("replace")) {
    SCOPED_TRACE(Trace(f));
    EXPECT_EQ(StringReplace(f[1], f[2], f[3], Byte(std::stoi(f[4]))), f[5]);
  }
  // A CR after an LF is a line break of its own (the platform keeps it).
  for (const TLineFields& f : Lines("lines"))
    EXPECT_EQ(AdjustLineBreaks(f[1]), f[1] == "\n\r" ? "\n\n" : f[2]) << Trace(f);
  for (const TLineFields& f : Lines("quote")) {
    SCOPED_TRACE(Trace(f));
    EXPECT_EQ(AnsiQuotedStr(f[1], f[2][0]), f[3]);
    EXPECT_EQ(AnsiDequotedStr(f[1], f[2][0]), f[4]);
    EXPECT_EQ(AnsiDequotedStr(f[3], f[2][0]), f[5]);
  }
  for (const TLineFields& f : Lines("leftright")) {
    SCOPED_TRACE(Trace(f));
    EXPECT_EQ(std::string(LeftStr(f[1], std::stoi(f[2]))), f[3]);
    EXPECT_EQ(std::string(RightStr(f[1], std::stoi(f[2]))), f[4]);
  }
}

// Case-insensitive replacing compares in the text itself: a letter whose
// upper case is shorter or longer in UTF-8 is replaced whole.
TEST(Routines, CaseInsensitiveReplaceKeepsByteLengths) {
  EXPECT_EQ(StringReplace("xıy", "I", "_", rfReplaceAll | rfIgnoreCase), "x_y");  // dotless i: 2 bytes, "I": 1
  EXPECT_EQ(StringReplace("ſun", "S", "f", rfIgnoreCase), "fun");                 // long s
  EXPECT_EQ(StringReplace("Привет ПРИВЕТ", "привет", "hi", rfReplaceAll | rfIgnoreCase), "hi hi");
  EXPECT_EQ(StringReplace("aAa", "a", "b", rfReplaceAll | rfIgnoreCase), "bbb");
  EXPECT_EQ(StringReplace("a\xFF" "b", "\xFF", "-", rfIgnoreCase), "a-b");
}

// The 32-bit conversions refuse a decimal number outside 32 bits, which
// the platform wraps; prefixed numbers keep the platform's reading.
TEST(Routines, IntegerConversionsMatchPlatform) {
  const std::map<std::string, std::pair<std::string, std::string>> wrappedByPlatform = {
      // text: our StrToIntDef, our StrToDWordDef
      {"2147483648", {"7", "2147483648"}},
      {"-2147483649", {"7", "7"}},
      {"4294967295", {"7", "4294967295"}},
      {"4294967296", {"7", "7"}},
      {"9223372036854775807", {"7", "7"}},
      {"9223372036854775808", {"7", "7"}},
      {"18446744073709551615", {"7", "7"}},
  };
  for (const TLineFields& f : Lines("intdef")) {
    SCOPED_TRACE(Trace(f));
    std::string intDef = f[2], dwordDef = f[3];
    if (auto w = wrappedByPlatform.find(f[1]); w != wrappedByPlatform.end()) std::tie(intDef, dwordDef) = w->second;
    Integer low = 7;
    EXPECT_EQ(std::to_string(TryStrToIntLow(f[1], low) ? low : 7), intDef);
    EXPECT_EQ(std::to_string(StrToDWordDef(f[1], 7)), dwordDef);
    EXPECT_EQ(std::to_string(StrToInt64Def(f[1], 7)), f[4]);
    EXPECT_EQ(std::to_string(StrToQWordDef(f[1], 7)), f[5]);
  }
  for (const TLineFields& f : Lines("tryint")) {
    SCOPED_TRACE(Trace(f));
    Integer i;
    DWord d;
    Int64 j;
    QWord q;
    auto outcome = [](bool AOk, auto AValue) { return std::string(AOk ? "ok " : "no ") + std::to_string(AOk ? AValue : 0); };
    std::string tryInt = f[2], tryDWord = f[3];
    if (auto w = wrappedByPlatform.find(f[1]); w != wrappedByPlatform.end()) {
      tryInt = w->second.first == "7" ? "no 0" : "ok " + w->second.first;
      tryDWord = w->second.second == "7" ? "no 0" : "ok " + w->second.second;
    }
    const bool okInt = TryStrToIntLow(f[1], i), okDWord = TryStrToDWord(f[1], d);
    const bool okInt64 = TryStrToInt64(f[1], j), okQWord = TryStrToQWord(f[1], q);
    EXPECT_EQ(outcome(okInt, i), tryInt);
    EXPECT_EQ(outcome(okDWord, d), tryDWord);
    EXPECT_EQ(outcome(okInt64, j), f[4]);
    EXPECT_EQ(outcome(okQWord, q), f[5]);
  }
}

// Blanks around a number are dropped before the thousands separator is
// looked for; the platform looks first, so where the separator is a blank
// it refuses " 7 ".
TEST(Routines, FloatTextsMatchPlatform) {
  const std::map<std::string, std::string> trimmedFirst = {
      {"comma| 7 ", "7 TRUE 7"},
      {"russian| 1.5 ", "1.5 TRUE 1.5"},
      {"russian| 7 ", "7 TRUE 7"},
  };
  for (const TLineFields& f : Lines("float")) {
    SCOPED_TRACE(Trace(f));
    TFormatSettings fs = DefaultFormatSettings();
    if (f[1] == "comma") fs.DecimalSeparator = ',', fs.ThousandSeparator = ' ';
    if (f[1] == "russian") fs.ThousandSeparator = ' ';
    Extended value;
    const bool ok = TryStrToFloatChecked(f[2], value, fs);
    const std::string ours = FloatToStr(ok ? value : 7, fs) + " " + (ok ? "TRUE " : "FALSE ") + FloatToStr(value, fs);
    auto departed = trimmedFirst.find(f[1] + "|" + f[2]);
    EXPECT_EQ(ours, departed != trimmedFirst.end() ? departed->second : f[3] + " " + f[4]);
  }
}

TEST(Routines, RoundToMatchesPlatform) {
  for (const TLineFields& f : Lines("roundto")) {
    SCOPED_TRACE(Trace(f));
    EXPECT_EQ(FloatToStr(RoundTo(StrToFloat(f[1]), std::stoi(f[2]))), f[3]);
  }
}

TEST(Routines, WholeNumbersOfFloats) {
  EXPECT_EQ(TruncToInt64(-2.7), -2);
  EXPECT_EQ(RoundToInt64(2.5), 2);
  EXPECT_EQ(RoundToInt64(-2.5), -2);
  EXPECT_EQ(RoundToInt64(3.5), 4);
  EXPECT_EQ(CeilToInt64(-1.5), -1);
  EXPECT_EQ(CeilToInt64(1.2), 2);
  EXPECT_EQ(TruncToInt64(-9223372036854775808.0), INT64_MIN);
  for (double bad : {double(NAN), double(INFINITY), -double(INFINITY), 9223372036854775808.0, 1e300}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TruncToInt64(bad), RaisedException);
    EXPECT_THROW(RoundToInt64(bad), RaisedException);
    EXPECT_THROW(CeilToInt64(bad), RaisedException);
  }
  try {
    RoundToInt64(NAN);
  } catch (const RaisedException& e) {
    EXPECT_STREQ(e.Object()->ClassName(), "EInvalidOp");
  }
}

TEST(Routines, RandomRanges) {
  RandSeed(1);
  for (int i = 0; i < 1000; ++i) {
    const Double r = Random();
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 1);
    const Integer n = Random(10);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 10);
    const Integer m = Random(-10);
    EXPECT_GE(m, -9);
    EXPECT_LE(m, 0);
    EXPECT_EQ(Random(1), 0);
    EXPECT_EQ(Random(0), 0);
  }
  RandSeed(7);
  const Cardinal first = RandomCardinal();
  RandSeed(7);
  EXPECT_EQ(RandomCardinal(), first);
}

// The platform's mask library lays a text into a mask but leaves out parts
// of the documented syntax; ours follows the syntax there.
TEST(Routines, FormatMaskTextMatchesPlatform) {
  const std::map<std::string, std::string> documented = {
      // missing places show the blank character, not a space
      {"(999) 000-0000;0;_|555123", "(555) 123-____"},
      {"##0;0;_|-5", "-5_"},
      {"aaa;0;_|x1", "x1_"},
      {"000-000;0;_|12", "12_-___"},
      {"000;0;*|1", "1**"},
      // ">" and "<" change the case
      {">LL-000;0;_|ab123", "AB-123"},
      {"<LL;0;_|AB", "ab"},
      // "!": missing places at the start; "_": a blank
      {"!000;0;_|1", "__1"},
      {"_000;0;_|123", " 123"},
      // literals saved: a character that is not the literal goes on
      {"000-000;1;_|123456", "123-456"},
      // no mask: the text as it is
      {"|abc", "abc"},
  };
  for (const TLineFields& f : Lines("mask")) {
    SCOPED_TRACE(Trace(f));
    auto departed = documented.find(f[1] + "|" + f[2]);
    EXPECT_EQ(FormatMaskText(f[1], f[2]), departed != documented.end() ? departed->second : f[3]);
  }
  // The empty text (the platform's library fails on it).
  EXPECT_EQ(FormatMaskText("0;0;_", ""), "_");
  EXPECT_EQ(FormatMaskText("00:00;0;_", "", DefaultFormatSettings()), "__:__");
}
