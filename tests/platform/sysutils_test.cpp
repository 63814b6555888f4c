// Conversions, Format and string helpers against the outputs of the oracle
// programs in tests/oracle/sysutils (run through the Pascal platform).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/variants.h"
#include "tests/platform/oracle_lines.h"
#include "tests/support/process.h"

namespace {

std::vector<std::string> SysOracleLines(const std::string& AName) { return oracle_lines::ReadLines("sysutils/" + AName); }

using oracle_lines::SplitTabs;

// Oracle texts escape \t \n \r \0 and the backslash.
std::string UnescapeField(const std::string& S) {
  std::string r;
  for (std::size_t i = 0; i < S.size(); ++i) {
    if (S[i] != '\\' || i + 1 == S.size()) {
      r.push_back(S[i]);
      continue;
    }
    char c = S[++i];
    r.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == '0' ? '\0' : c);
  }
  return r;
}

std::string EscapeField(const std::string& S) {
  std::string r;
  for (char c : S) {
    switch (c) {
      case '\t': r += "\\t"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\0': r += "\\0"; break;
      case '\\': r += "\\\\"; break;
      default: r.push_back(c);
    }
  }
  return r;
}

double SysFromBits(const std::string& AHex) {
  std::uint64_t bits = std::stoull(AHex, nullptr, 16);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// The result of a call as the oracles print it: the value, or
// "<exception class>: <message>".
std::string SysOutcome(const std::function<std::string()>& ACall) {
  try {
    return ACall();
  } catch (const RaisedException& e) {
    return std::string(e.Object()->ClassName()) + ": " + EscapeField(e.Object()->Message());
  }
}

TFormatSettings RussianSettings() {
  TFormatSettings fs = DefaultFormatSettings();
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = ' ';
  fs.CurrencyString = "р.";
  fs.CurrencyFormat = 3;
  fs.NegCurrFormat = 8;
  return fs;
}

}  // namespace

TEST(SysUtilsIntegers, StrToIntFamilyMatchesOracle) {
  // The platform wraps values outside Integer silently; our StrToInt refuses
  // them (decimal beyond Integer, or bit patterns wider than 32 bits).
  const std::set<std::string> integerOverflow = {
      "9223372036854775807", "-9223372036854775808", "$7FFFFFFFFFFFFFFF", "$8000000000000000",
      "$FFFFFFFFFFFFFFFF", "-$8000000000000000", "-$FFFFFFFFFFFFFFFF", "&1777777777777777777777",
      "%1111111111111111111111111111111111111111111111111111111111111111"};
  int count = 0;
  for (const std::string& line : SysOracleLines("strtoint.out")) {
    if (line.rfind("H ", 0) == 0) continue;
    auto parts = SplitTabs(line);
    ASSERT_EQ(parts.size(), 4u) << line;
    const std::string text = UnescapeField(parts[0]);
    std::string expectInt = parts[1];
    if (integerOverflow.count(text)) expectInt = "EConvertError: \"" + parts[0] + "\" is an invalid integer";
    EXPECT_EQ(SysOutcome([&] { return std::to_string(StrToInt(text)); }), expectInt) << parts[0];
    EXPECT_EQ(SysOutcome([&] { return std::to_string(StrToInt64(text)); }), parts[2]) << parts[0];
    EXPECT_EQ(SysOutcome([&] { return std::to_string(StrToQWord(text)); }), parts[3]) << parts[0];
    // The Try and Def forms agree with the raising ones.
    Integer i = 7;
    Int64 j = 7;
    QWord q = 7;
    const bool intOk = expectInt.rfind("EConvertError", 0) != 0;
    EXPECT_EQ(TryStrToInt(text, i), intOk) << parts[0];
    EXPECT_EQ(TryStrToInt64(text, j), parts[2].rfind("EConvertError", 0) != 0) << parts[0];
    EXPECT_EQ(TryStrToQWord(text, q), parts[3].rfind("EConvertError", 0) != 0) << parts[0];
    EXPECT_EQ(StrToIntDef(text, -99), intOk ? StrToInt(text) : -99) << parts[0];
    ++count;
  }
  EXPECT_GT(count, 80);
}

TEST(SysUtilsIntegers, IntToStrAndIntToHex) {
  for (const std::string& line : SysOracleLines("strtoint.out")) {
    if (line.rfind("H ", 0) != 0) continue;
    auto parts = SplitTabs(line);
    std::istringstream in(parts[0].substr(2));
    Int64 v;
    Integer d;
    in >> v >> d;
    EXPECT_EQ(IntToHex(v, d), parts[1]) << line;
  }
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(UIntToStr(UINT64_MAX), "18446744073709551615");
}

TEST(SysUtilsFloats, FloatToStrFMatchesOracle) {
  const TFormatSettings ru = RussianSettings();
  int count = 0;
  for (const std::string& line : SysOracleLines("floattostr.out")) {
    auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string expected = line.substr(tab + 1);
    std::istringstream in(line.substr(0, tab));
    std::string word;
    in >> word;
    TFormatSettings fs = DefaultFormatSettings();
    if (word == "R") {
      fs = ru;
      in >> word;
    } else if (word[0] == 'K') {
      fs.CurrencyFormat = static_cast<Byte>(std::stoi(word.substr(1)));
      fs.NegCurrFormat = static_cast<Byte>(std::stoi(word.substr(word.find(',') + 1)));
      in >> word;
    }
    const double value = SysFromBits(word);
    char letter;
    Integer precision, digits;
    in >> letter >> precision >> digits;
    std::string actual;
    switch (letter) {
      case 'S': actual = FloatToStr(value, fs); break;
      case 'G': actual = FloatToStrF(value, ffGeneral, precision, digits, fs); break;
      case 'E': actual = FloatToStrF(value, ffExponent, precision, digits, fs); break;
      case 'F': actual = FloatToStrF(value, ffFixed, precision, digits, fs); break;
      case 'N': actual = FloatToStrF(value, ffNumber, precision, digits, fs); break;
      case 'C': actual = FloatToStrF(value, ffCurrency, precision, digits, fs); break;
      default: FAIL() << line;
    }
    EXPECT_EQ(actual, expected) << line;
    ++count;
  }
  EXPECT_GT(count, 9000);
}

TEST(SysUtilsFloats, ProcessWideSettingsAreRead) {
  TFormatSettings saved = FormatSettings();
  FormatSettings() = RussianSettings();
  EXPECT_EQ(FloatToStr(1234.5), "1234,5");
  EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 2), "1 234,50");
  EXPECT_EQ(StrToFloat("1,25"), 1.25);
  EXPECT_EQ(CurrToStr(Currency{12345}), "1,2345");
  FormatSettings() = saved;
  EXPECT_EQ(FloatToStr(1234.5), "1234.5");
}

namespace {
std::string SysBits(double AValue) {
  std::uint64_t bits;
  std::memcpy(&bits, &AValue, sizeof bits);
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(bits));
  return buf;
}
}  // namespace

TEST(SysUtilsFloats, TextToFloatCurrencyBooleanMatchOracle) {
  TFormatSettings comma = DefaultFormatSettings();
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = ' ';
  // Where the platform misbehaves we keep to the number syntax: blanks around
  // are allowed whatever the separator, overflow is bad text (the platform
  // returns a garbage infinity there) and long texts round correctly.
  const std::map<std::pair<std::string, int>, std::string> ours = {
      {{" 1,5", 2}, "3FF8000000000000"},
      {{"1,5 ", 2}, "3FF8000000000000"},
      {{"1 \\t", 2}, "3FF0000000000000"},
      {{"1.00000000000000011102230246251565404236316680908203126", 1}, "3FF0000000000001"},
      {{"1e400", 1}, "EConvertError: \"1e400\" is an invalid float"},
      {{"-1e400", 1}, "EConvertError: \"-1e400\" is an invalid float"},
  };
  for (const std::string& line : SysOracleLines("strtofloat.out")) {
    auto parts = SplitTabs(line);
    const std::string text = UnescapeField(parts[1]);
    auto expected = [&](int AColumn) {
      auto it = ours.find({parts[1], AColumn});
      return it != ours.end() ? it->second : parts[std::size_t(AColumn + 1)];
    };
    if (parts[0] == "F") {
      EXPECT_EQ(SysOutcome([&] { return SysBits(StrToFloat(text, DefaultFormatSettings())); }), expected(1)) << line;
      EXPECT_EQ(SysOutcome([&] { return SysBits(StrToFloat(text, comma)); }), expected(2)) << line;
      Extended v = 0;
      EXPECT_EQ(TryStrToFloat(text, v, comma), expected(2).find(':') == std::string::npos) << line;
    } else if (parts[0] == "C") {
      EXPECT_EQ(SysOutcome([&] { return CurrToStr(StrToCurr(text)); }), parts[2]) << line;
      EXPECT_EQ(SysOutcome([&] { return BoolToStr(StrToBool(text), true); }), parts[3]) << line;
    } else {
      ASSERT_EQ(parts[0], "D");
      EXPECT_EQ(SysOutcome([&] { return CurrToStr(FloatToCurr(SysFromBits(parts[1]))); }), parts[2]) << line;
    }
  }
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(false, true), "False");
  EXPECT_EQ(StrToFloatDef("x", 2.5), 2.5);
  EXPECT_EQ(SysOutcome([] { return CurrToStr(FloatToCurr(std::nan(""))); }),
            "EInvalidOp: Invalid floating point operation");
}

// StrToCurr and the Variant conversion of a text read in extended precision
// and round half to even (1234567.12345 gives ...1235) and reach the ends of
// the range exactly.  Beyond the range the platform, its traps masked, gives
// the lowest value; StrToCurr refuses such a text instead, as the platform
// does with its traps on.
TEST(SysUtilsFloats, TextsToCurrencyMatchTheOracle) {
  for (const std::string& line : SysOracleLines("strtocurr.out")) {
    auto parts = SplitTabs(line);
    ASSERT_EQ(parts.size(), 3u) << line;
    const bool beyond = parts[1] == "-9223372036854775808" && parts[0] != "-922337203685477.5808";
    const std::string refused = "EConvertError: \"" + parts[0] + "\" is an invalid float";
    EXPECT_EQ(SysOutcome([&] { return IntToStr(StrToCurr(parts[0]).Value); }), beyond ? refused : parts[1]) << line;
    EXPECT_EQ(
        SysOutcome([&] { return IntToStr(VarAsType(Variant(AnsiString(parts[0])), varCurrency).AsCurrency().Value); }),
        parts[2])
        << line;
  }
}

TEST(SysUtilsFloats, FormatFloatMatchesOracle) {
  TFormatSettings comma = DefaultFormatSettings();
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = ' ';
  int count = 0;
  for (const std::string& line : SysOracleLines("formatfloat.out")) {
    auto parts = SplitTabs(line);
    const bool ru = parts[0] == "R";
    if (ru) parts.erase(parts.begin());
    ASSERT_EQ(parts.size(), 3u) << line;
    const std::string pattern = UnescapeField(parts[0]);
    EXPECT_EQ(SysOutcome([&] { return FormatFloat(pattern, SysFromBits(parts[1]), ru ? comma : DefaultFormatSettings()); }),
              parts[2])
        << line;
    ++count;
  }
  EXPECT_GT(count, 900);
}

// FormatFloat takes its value in extended precision (formatfloatdigits.pas):
// the general form of 11524.334105922849... is 11524.3341059228, the
// nearest 15-digit decimal (FloatToStr of the double gives
// 11524.3341059229), and 2.675 to two decimals is 2.67.  The platform works
// the extended digits out with an error in the 19th or 20th digit: where
// that turns its text away from the nearest decimal, ours keeps the nearest
// (the departures below, the platform's text beside).
TEST(SysUtilsFloats, FormatFloatTakesTheValueInExtendedPrecision) {
  struct TDeparture {
    const char* Pattern;
    const char* SysBits;
    const char* Ours;
  };
  const TDeparture departures[] = {
      // 4356.909095906114998797...
      {"", "40B104E8BA8261B1", "4356.90909590611"},  // 4356.90909590612
      // 1455.791614199469449886...
      {"0.0##############", "4096BF2A9CE9A715", "1455.7916141994694"},         // 1455.7916141994695
      {"0.###############E+00", "4096BF2A9CE9A715", "1.455791614199469E+03"},  // 1.45579161419947E+03
  };
  TFormatSettings fs = DefaultFormatSettings();
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ',';
  int count = 0;
  for (const std::string& line : SysOracleLines("formatfloatdigits.out")) {
    auto parts = SplitTabs(line);
    ASSERT_EQ(parts.size(), 3u) << line;
    const std::string pattern = UnescapeField(parts[0]);
    std::string expected = parts[2];
    for (const TDeparture& d : departures)
      if (pattern == d.Pattern && parts[1] == d.SysBits) expected = d.Ours;
    EXPECT_EQ(FormatFloat(pattern, SysFromBits(parts[1]), fs), expected) << line;
    ++count;
  }
  EXPECT_EQ(count, 105);
}

// A section of placeholders alone ("0.00", "#.##") is laid out by a short
// road; an empty quotation ("0.00\"\"") writes nothing but sends the same
// pattern down the general road.  The two agree over the values amounts
// take: cents, ties and near ties at the cut, sums of products as a program
// makes them, binary fractions, neighbours of powers of ten, random bits
// from 0.001 to 1E15, negative and positive.
TEST(SysUtilsFloats, FormatFloatPlainPatternsTakeTheGeneralRoadsDigits) {
  const char* patterns[] = {"0.00",  "0",     "#",     "0.#",   "#.##",  "000.000", "0.0000000000000",
                            "00000", "#.00",  ".00",   "0.",    "0.###", "0.00;0.00", "#0.0#;#",
                            "0.0000000", "##0.00000000000", "0.000000000000"};
  std::vector<double> values;
  for (int i = 1; i <= 500; ++i) {
    values.push_back(i * 1.37 + 0.25);
    values.push_back(i * 0.01);
    values.push_back(i * 0.005);
    values.push_back(i * 0.0005 + 1000);
    values.push_back(i / 1024.0);
    values.push_back(i * 123456.789 / 7);
  }
  for (int k = -3; k <= 15; ++k) {
    const double p = std::pow(10.0, k);
    for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), p * 0.995, p * 0.9995, p * 0.5,
                     p * 0.05, p * 9.999999999999})
      values.push_back(v);
  }
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  while (values.size() < 6000) {
    // Exponents from 2^-10 to 2^50.
    const std::uint64_t bits = (next() & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1013 + next() % 61) << 52);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  TFormatSettings fs = DefaultFormatSettings();
  fs.DecimalSeparator = ',';
  int count = 0;
  for (const char* pattern : patterns) {
    std::string general;
    for (const char* c = pattern; *c; ++c) general += *c == ';' ? std::string("\"\";") : std::string(1, *c);
    general += "\"\"";
    for (double v : values)
      for (double x : {v, -v}) {
        ASSERT_EQ(FormatFloat(pattern, x, fs), FormatFloat(general, x, fs)) << pattern << " " << SysBits(x);
        ++count;
      }
  }
  EXPECT_EQ(count, 6000 * 2 * 17);
}

namespace {

// One argument as the Format oracle writes it (see format.pas).
TVarRec ParseArgument(const std::string& AText, TObject* AObject) {
  const std::string v = AText.substr(1);
  switch (AText[0]) {
    case 'i': return TVarRec(std::stoi(v));
    case 'j': return TVarRec(static_cast<long long>(std::stoll(v)));
    case 'q': return TVarRec(static_cast<unsigned long long>(std::stoull(v)));
    case 'e': return TVarRec(SysFromBits(v));
    case 'c': return TVarRec(Currency{std::stoll(v)});
    case 's': return TVarRec(UnescapeField(v));
    case 'h': return TVarRec(v[0]);
    case 'b': return TVarRec(v == "1");
    case 'p': return TVarRec(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(std::stoull(v, nullptr, 16))));
    case 'z': {
      TVarRec r(UnescapeField(v));
      r.VType = vtPChar;
      return r;
    }
    case 'w': return TVarRec(Utf8ToUtf16(UnescapeField(v)));
    case 'o': return TVarRec(static_cast<const TObject*>(AObject));
  }
  ADD_FAILURE() << "unknown argument " << AText;
  return TVarRec();
}

}  // namespace

TEST(SysUtilsFormat, FormatMatchesOracle) {
  auto object = MakeOwned<TObject>();
  const TFormatSettings ru = RussianSettings();
  int count = 0;
  for (const std::string& line : SysOracleLines("format.out")) {
    auto parts = SplitTabs(line);
    const bool isRu = parts[0] == "R";
    if (isRu) parts.erase(parts.begin());
    ASSERT_EQ(parts.size(), 3u) << line;
    TConstArray args;
    std::size_t from = 0;
    while (from < parts[1].size()) {
      std::size_t bar = parts[1].find('|', from);
      if (bar == std::string::npos) bar = parts[1].size();
      args.push_back(ParseArgument(parts[1].substr(from, bar - from), object.get()));
      from = bar + 1;
    }
    const std::string pattern = UnescapeField(parts[0]);
    EXPECT_EQ(SysOutcome([&] {
                return EscapeField(Format(pattern, args.data(), args.size(), isRu ? ru : DefaultFormatSettings()));
              }),
              parts[2])
        << line;
    ++count;
  }
  EXPECT_GT(count, 150);
}

TEST(SysUtilsFormat, FloatsPrintAsFormatFloatPrintsThem) {
  // One value prints one way: Format's float conversions and FormatFloat
  // with the matching pattern agree on amounts.  (Up to 12 significant
  // digits in the cut: FormatFloat cuts from the value's 17 digits, Format
  // from its 21, which differ where the digits after a cut at 15 read 49
  // and more follow; and FormatFloat keeps the minus of a value that
  // rounds to zero.)
  struct {
    const char* format;
    const char* pattern;
    double from, below;  // the magnitudes compared
  } pairs[] = {{"%.2f", "0.00", 0, 1e10},
               {"%.4f", "0.0000", 0, 1e8},
               {"%.0f", "0", 1, 1e12},
               {"%n", "#,##0.00", 0, 1e10},
               {"%.3n", "#,##0.000", 0, 1e9},
               {"%m", "#,##0.00\"$\"", 0, 1e10},
               {"%.3e", "0.00E+000", 0, 1e300},
               {"%.12e", "0.00000000000E+000", 0, 1e300}};
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  int count = 0;
  for (int i = 0; i < 4000; ++i) {
    // Exponents from 2^-6 to 2^50, every mantissa.
    const std::uint64_t bits = (next() & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1017 + next() % 57) << 52);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    for (const auto& p : pairs) {
      if (v < p.from || v >= p.below) continue;
      for (double x : {v, -v}) {
        ASSERT_EQ(Format(p.format, {x}), FormatFloat(p.pattern, x)) << p.format << " " << SysBits(x);
        ++count;
      }
    }
  }
  EXPECT_GT(count, 30000);
}

TEST(SysUtilsFormat, FieldSizesAreBounded) {
  // A width pads with the remainder of 256 of the spaces wanted, as the
  // platform pads (its lengths: 256, 257, 233).
  EXPECT_EQ(Format("%2000000000d", {1}).size(), 256u);
  EXPECT_EQ(Format("%-2000000000d|", {1}).size(), 257u);
  EXPECT_EQ(Format("%*s|", {1000, "ab"}).size(), 233u);
  // The platform would build a 2 GB text of zeros here; we refuse it.
  EXPECT_EQ(SysOutcome([] { return Format("%.*d", {2000000000, 1}); }),
            "EConvertError: Invalid format specifier : \"%.*d\"");
  EXPECT_EQ(Format("%8s|", {"ab"}), "      ab|");
}

// A "%" as the type is a "%" of its own, padded by its width and taking no
// argument; an unknown type prints nothing, padded, and takes none; a "*"
// width is an integer argument of any size (fpc's Format, kept).
TEST(SysUtilsFormat, APercentSignTakesAWidthAndNoArgument) {
  struct {
    const char* pattern;
    TConstArray args;
    const char* text;
  } cases[] = {
      {"%5%", {1}, "    %"},      {"%-5%", {1}, "%    "},     {"%.3%", {1}, "%"},        {"%0:%", {1}, "%"},
      {"%*%", {5}, "    %"},      {"%5%|%d", {7}, "    %|7"}, {"%z", {1}, ""},           {"%5z", {1}, "     "},
      {"%5z|%d", {7, 8}, "     |7"}, {"%-3%x", {1}, "%  x"},  {"%1:%", {1}, "%"},        {"%%", {1}, "%"},
      {"%5.1%", {1}, "    %"},
      // "*" takes an Integer, an Int64 or a QWord (its low 32 bits), no float.
      {"%*d", {5ull, 42}, "   42"}, {"%*d", {9223372036854775817ull, 42}, "       42"},
      {"%*d", {2.5, 42}, "EConvertError: Invalid format specifier : \"%*d\""}};
  for (const auto& c : cases) EXPECT_EQ(SysOutcome([&] { return Format(c.pattern, c.args); }), c.text) << c.pattern;
}

TEST(SysUtilsStrings, CaseAndComparison) {
  EXPECT_EQ(UpperCase("abcЖ"), "ABCЖ");  // ASCII only
  EXPECT_EQ(LowerCase("ABCЖ"), "abcЖ");
  EXPECT_EQ(AnsiUpperCase("abcж ёлка"), "ABCЖ ЁЛКА");
  EXPECT_EQ(AnsiLowerCase("ABCЖ ЁЛКА"), "abcж ёлка");
  // The platform returns byte differences, and -1/1 when one text is a prefix.
  struct { const char* a; const char* b; Integer str, text; } cases[] = {
      {"a", "b", -1, -1}, {"a", "c", -2, -2}, {"abc", "ab", 1, 1}, {"ab", "abcd", -1, -1},
      {"B", "a", -31, 1}, {"", "x", -1, -1}, {"ABC", "abd", -32, -1}, {"[", "a", -6, 26},
      {"_", "A", 30, 30}, {"same", "same", 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CompareStr(c.a, c.b), c.str) << c.a << " " << c.b;
    EXPECT_EQ(CompareText(c.a, c.b), c.text) << c.a << " " << c.b;
  }
  EXPECT_TRUE(SameText("abc", "ABC"));
  EXPECT_FALSE(SameText("Ёж", "ёж"));  // ASCII folding only
  EXPECT_TRUE(AnsiSameText("Ёж", "ёж"));
  EXPECT_EQ(AnsiCompareText("Яблоко", "яблоко"), 0);
  EXPECT_LT(AnsiCompareText("абв", "АБГ"), 0);
  EXPECT_GT(AnsiCompareStr("b", "a"), 0);
  EXPECT_LT(AnsiCompareStr("a", "ab"), 0);
  // Without case (in the C locale): the lower-case forms' bytes, ASCII
  // compared in place, the rest decoded from the last ASCII byte on.
  struct { const char* a; const char* b; Integer text; } unicode[] = {
      {"abc", "ABD", -1}, {"ab", "ABC", -1}, {"ABC", "ab", 1}, {"a_b", "aB", -1}, {"", "", 0},
      {"", "\xD0", -1}, {"ДОМ", "дом", 0}, {"дом", "ДОМА", -1}, {"Д", "ж", -1}, {"ж", "Д", 1},
      {"k", "\xE2\x84\xAA", 0}, {"KELVIN", "\xE2\x84\xAA" "elvin", 0},
      // A cut sequence stays bytes, the whole one is the Kelvin sign, "k".
      {"\xE2\x84", "\xE2\x84\xAA", 1}, {"x\xE2\x84", "X\xE2\x84\xAAz", 1},
      {"x\xC0", "X\xC0", 0}, {"x\xC0", "x\xC1", -1}, {"\xC0" "a", "\xC0" "B", -1},
      {"ЁЖ=ёж", "ёж=ЁЖ", 0}, {"Ключ", "ключи", -1}};
  for (const auto& c : unicode) {
    EXPECT_EQ(UnicodeCompareText(c.a, c.b), c.text) << c.a << " " << c.b;
    EXPECT_EQ(UnicodeCompareText(c.b, c.a), -c.text) << c.b << " " << c.a;
    EXPECT_EQ(AnsiCompareText(c.a, c.b), c.text) << c.a << " " << c.b;
  }
}

TEST(SysUtilsStrings, TrimQuoteReplace) {
  EXPECT_EQ(Trim(std::string_view("\0 a b \t\n", 8)), "a b");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight(" x \r"), " x");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  EXPECT_EQ(AnsiQuotedStr("", '*'), "**");
  struct { const char* in; const char* out; } dequote[] = {
      {"\"ab\"", "ab"}, {"\"a\"\"b\"", "a\"b"}, {"ab", "ab"}, {"\"ab", "ab"}, {"\"ab\"cd", "ab"},
      {"", ""}, {"\"", ""}, {"\"\"", ""}, {" \"ab\"", " \"ab\""}, {"\"a\"\"", "a\""}};
  for (const auto& c : dequote) EXPECT_EQ(AnsiDequotedStr(c.in, '"'), c.out) << c.in;
  EXPECT_EQ(StringReplace("aAbBaA", "a", "x", 0), "xAbBaA");
  EXPECT_EQ(StringReplace("aAbBaA", "a", "x", rfReplaceAll), "xAbBxA");
  EXPECT_EQ(StringReplace("aAbBaA", "a", "x", rfReplaceAll | rfIgnoreCase), "xxbBxx");
  EXPECT_EQ(StringReplace("aAbBaA", "A", "x", rfIgnoreCase), "xAbBaA");
  EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
  EXPECT_EQ(StringReplace("aaa", "aa", "b", rfReplaceAll), "ba");
  EXPECT_EQ(StringReplace("Привет привет", "ПРИВЕТ", "Hi", rfReplaceAll | rfIgnoreCase), "Hi Hi");
  EXPECT_EQ(StringOfChar('x', 3), "xxx");
  EXPECT_EQ(StringOfChar('x', 0), "");
  EXPECT_EQ(StringOfChar('x', -2), "");
}

namespace {

// HTML text as browsers read it back (html5lib: the text of "<p>...</p>"),
// and UTF-8 text with U+FFFD for what UTF-8 cannot hold (Python's decoding
// of the file).
TEST(UnicodeTexts, HtmlEscapedAndUtf8Replaced) {
  const struct {
    std::string Text, Html, HtmlBreaks, Replaced, BrowserReads;
  } cases[] = {
      {"a\x01" "b\x1F", "a&#1;b&#31;", "a&#1;b&#31;", "a\x01" "b\x1F", "a\x01" "b\x1F"},
      {std::string("a\0b", 3), "a&#65533;b", "a&#65533;b", std::string("a\0b", 3), "a\uFFFDb"},
      {"\t\n\r", "\t\n\r", "&#9;&#10;&#13;", "\t\n\r", "\t\n\r"},
      {"\x7F\u0085\u2028", "\x7F\u0085\u2028", "\x7F\u0085\u2028", "\x7F\u0085\u2028", "\x7F\u0085\u2028"},
      {"\uFFFE\uFFFF", "&#65534;&#65535;", "&#65534;&#65535;", "\uFFFE\uFFFF", "\uFFFE\uFFFF"},
      {"\xED\xA0\x80|\xED\xBF\xBF", "&#65533;|&#65533;", "&#65533;|&#65533;", "\uFFFD|\uFFFD", "\uFFFD|\uFFFD"},
      {"\xCF\xF0\xE8 \xE2\x82", "&#65533;&#65533;&#65533; &#65533;&#65533;",
       "&#65533;&#65533;&#65533; &#65533;&#65533;",
       "\uFFFD\uFFFD\uFFFD \uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD \uFFFD\uFFFD"},
      {"<&>\"'", "&lt;&amp;&gt;&quot;'", "&lt;&amp;&gt;&quot;'", "<&>\"'", "<&>\"'"},
      {"Дом \uFFFD 😀", "Дом \uFFFD 😀", "Дом \uFFFD 😀", "Дом \uFFFD 😀", "Дом \uFFFD 😀"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HtmlEscaped(c.Text), c.Html) << c.Html;
    EXPECT_EQ(HtmlEscaped(c.Text, true), c.HtmlBreaks) << c.HtmlBreaks;
    EXPECT_EQ(Utf8Replaced(c.Text), c.Replaced) << c.Html;
    EXPECT_TRUE(IsValidUtf8(HtmlEscaped(c.Text))) << c.Html;
  }
  if (!test_support::HavePythonModule("html5lib")) return;
  std::string script = "import html5lib\nfor t in [";
  for (const auto& c : cases) {
    std::string literal;
    for (const char ch : HtmlEscaped(c.Text, true)) literal += std::to_string(static_cast<unsigned char>(ch)) + ",";
    script += "bytes([" + literal + "]),";
  }
  script +=
      "]:\n  d = html5lib.parse(b\"<meta charset=utf-8><p>\" + t, namespaceHTMLElements=False)\n"
      "  print(\"\".join(d.find(\".//p\").itertext()).encode(\"utf-8\", \"surrogatepass\").hex())\n";
  const std::string out = test_support::RunProgram({"/usr/bin/python3", "-c", script});
  std::string expected;
  for (const auto& c : cases) {
    static const char kHex[] = "0123456789abcdef";
    for (const char ch : c.BrowserReads) {
      expected += kHex[static_cast<unsigned char>(ch) >> 4];
      expected += kHex[ch & 15];
    }
    expected += '\n';
  }
  EXPECT_EQ(out, expected);
}

}  // namespace
