// Variant tests.  The expected values of the operator, conversion and array
// tables are the outputs of the Pascal programs in tests/oracle/variants/:
// each line there is "<case> -> <result>"; the tests compute the same cases
// under the same names and compare every line.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <thread>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/variants.h"
#include "tests/support/paths.h"

namespace {

using namespace std::string_literals;

// --- Helpers shared with the oracle programs ------------------------------------

// "<VarType> <VarToStr>", as the oracle's Show.
AnsiString Show(const Variant& V) { return IntToStr(VarType(V)) + " " + VarToStr(V); }

// The spelling matters: results are compared with the oracle's lines as text, so "true" would not
// match "True".
AnsiString BoolText(bool B) { return B ? "True" : "False"; }

// The result of F, or "! <class> <message>" for the exception it raised.
AnsiString VariantOutcome(const std::function<AnsiString()>& F) {
  // Only RaisedException becomes a result. Another C++ exception passes through and fails the
  // running test.
  try {
    return F();
  } catch (const RaisedException& e) {
    // A raised error turns into text such as "! EDivByZero Division by zero", so cases that must
    // raise are compared like those that return a value.
    return AnsiString("! ") + e.Object()->ClassName() + " " + e.Object()->Message();
  }
}

// Expected results by case name, read from an oracle output.  Lines of the
// form "[...]" start a section; a section's cases are keyed "section|case".
std::vector<std::pair<AnsiString, AnsiString>> ReadVariantOracle(const AnsiString& AFile) {
  std::ifstream in(AnsiString(TestDir()) + "/oracle/variants/" + AFile);
  // ASSERT_TRUE would not compile here, as it returns without a value. After a failed open the
  // loop reads nothing, and the empty result stops CheckAgainstOracle.
  EXPECT_TRUE(in.good()) << AFile;
  // A vector rather than a map keeps the order of the file, in which CheckAgainstOracle runs the
  // cases and reports them.
  std::vector<std::pair<AnsiString, AnsiString>> cases;
  AnsiString line, section;
  while (std::getline(in, line)) {
    // The line is kept with its brackets, so the key reads "[DecimalSeparator ,]|String(5.)
    // Int64". Until the first such line the prefix is empty and cases go by their plain names.
    if (!line.empty() && line[0] == '[') {
      section = line + "|";
      continue;
    }
    // The first arrow splits the line, so a case name must not hold " -> " itself, while a result
    // may. Lines without an arrow are skipped without notice.
    std::size_t arrow = line.find(" -> ");
    if (arrow == AnsiString::npos) continue;
    // Skips the four characters of " -> " and trims nothing: Show gives "1 " for Null, with a
    // blank at the end that the expected text must keep.
    AnsiString expected = line.substr(arrow + 4);
    // The platform ends the program for these; the machine raises instead.
    if (expected == "! RunError 200") expected = "! EDivByZero Division by zero";
    if (expected == "! RunError 127") expected = "! EVariantArrayCreateError Variant array cannot be created";
    cases.emplace_back(section + line.substr(0, arrow), expected);
  }
  return cases;
}

using TCaseMap = std::map<AnsiString, std::function<AnsiString()>>;

// Runs every case of the oracle file and reports each one that differs.
void CheckAgainstOracle(const AnsiString& AFile, const TCaseMap& ACases) {
  // The oracle file drives the run, not the map. A case added to ACases alone, with no line in the
  // file, is not run and nothing reports it.
  auto expected = ReadVariantOracle(AFile);
  // A failed ASSERT leaves this function only, not the test that called it. The callers make this
  // call their last statement.
  ASSERT_FALSE(expected.empty());
  int failures = 0;
  for (const auto& [name, want] : expected) {
    // A name the map lacks is reported here at once and is not counted in failures.
    auto it = ACases.find(name);
    if (it == ACases.end()) {
      ADD_FAILURE() << AFile << ": no case named " << name;
      continue;
    }
    // The lambda runs only now, long after its map was built. It must not refer to anything that
    // has ended since, and settings it changes stay changed for the next case.
    AnsiString got = VariantOutcome(it->second);
    // The order of the two conditions counts: failures goes up only for a differing case. The
    // first 60 are printed in full, and later ones only add to the count checked below, which
    // keeps a broad breakage readable.
    if (got != want && ++failures <= 60)
      ADD_FAILURE() << AFile << ": " << name << "\n  expected: " << want << "\n  actual:   " << got;
  }
  EXPECT_EQ(failures, 0) << "cases differing from " << AFile;
}

// One input of the oracle programs. Name must be spelled as in their output, since it becomes part
// of the case name.
struct TOperand {
  AnsiString Name;
  Variant Value;
};

// The operand grid of tests/oracle/variants/operands.inc, in its order.
std::vector<TOperand> GridOperands() {
  // The casts choose the constructor and with it the VarType: a plain 5 would be a varInteger, not
  // a varSmallint. Single goes through VarAsType because a float makes a varDouble. Currency holds
  // ten-thousandths, so 12345 stands for 1.2345.
  return {
      {"Empty", Variant()},
      {"Null", Variant::Null()},
      {"SmallInt(5)", Variant(SmallInt(5))},
      {"ShortInt(-3)", Variant(ShortInt(-3))},
      {"Integer(2147483647)", Variant(Integer(2147483647))},
      {"Integer(-7)", Variant(Integer(-7))},
      {"Integer(0)", Variant(Integer(0))},
      {"Int64(10000000000)", Variant(Int64(10000000000))},
      {"Int64(9223372036854775807)", Variant(std::numeric_limits<Int64>::max())},
      {"Byte(200)", Variant(Byte(200))},
      {"Word(60000)", Variant(Word(60000))},
      {"LongWord(4000000000)", Variant(LongWord(4000000000u))},
      {"QWord(18000000000000000000)", Variant(QWord(18000000000000000000ull))},
      {"Single(0.75)", VarAsType(0.75, varSingle)},
      {"Double(2.5)", Variant(2.5)},
      {"Double(0)", Variant(0.0)},
      {"Double(-1e300)", Variant(-1e300)},
      {"Currency(1.2345)", Variant(Currency{12345})},
      {"Date(45000.5)", Variant::FromDate(45000.5)},
      {"Boolean(True)", Variant(true)},
      {"Boolean(False)", Variant(false)},
      {"String(12)", Variant("12")},
      {"String(1.5)", Variant("1.5")},
      {"String(abc)", Variant("abc")},
      {"String()", Variant("")},
      {"String(True)", Variant("True")},
      {"String( -4 )", Variant(" -4 ")},
      {"OleStr(3)", Variant(UnicodeString(u"3"))},
      {"OleStr(abd)", Variant(UnicodeString(u"abd"))},
      {"String($1F)", Variant("$1F")},
  };
}

// Runs the tests with the platform's default format settings and the
// decimal separator the oracle uses, whatever another test left behind.
class VariantTest : public ::testing::Test {
 protected:
  // FormatSettings() gives access to one shared object, so each test sets it before it starts.
  void SetUp() override {
    FormatSettings() = DefaultFormatSettings();
    FormatSettings().DecimalSeparator = '.';
  }
  // The conversion cases change both separators as they run, so the defaults are put back for
  // whatever test comes next.
  void TearDown() override { FormatSettings() = DefaultFormatSettings(); }
};

// A UnicodeString makes a varOleStr. Variant::FromUString makes the other wide type, varUString.
Variant Ole(std::u16string_view S) { return Variant(UnicodeString(S)); }

// Gives the answers of =, < and > in that order, so a smaller left side reads "False True False".
// The three are asked separately because for a NaN one answer does not settle the others.
AnsiString Cmp(const Variant& L, const Variant& R) {
  return BoolText(L == R) + " " + BoolText(L < R) + " " + BoolText(L > R);
}

// Returns a text in both outcomes, so a call that fails to raise shows up as "no exception" in the
// comparison instead of passing unnoticed.
AnsiString RaisedClass(const std::function<void()>& F) {
  try {
    F();
  } catch (const RaisedException& e) {
    return e.Object()->ClassName();
  }
  return "no exception";
}

// --- Operators over the grid -------------------------------------------------------

TEST_F(VariantTest, OperatorsMatchThePlatformOverTheGrid) {
  // The texts are Pascal's operators, as they stand in the case names of ops.out. The comparisons
  // come last here, and the lambda below needs them to come last in TVarOp too.
  static const std::pair<const char*, TVarOp> kOps[] = {
      {"+", opAdd},        {"-", opSubtract},  {"*", opMultiply},  {"/", opDivide},
      {"div", opIntDivide}, {"mod", opModulus}, {"shl", opShiftLeft}, {"shr", opShiftRight},
      {"and", opAnd},      {"or", opOr},        {"xor", opXor},      {"=", opCmpEq},
      {"<>", opCmpNe},     {"<", opCmpLt},      {">", opCmpGt},      {"<=", opCmpLe},
      {">=", opCmpGe}};
  // The lambdas below keep references to these elements, so the grid is declared before the map
  // and must not change until the cases have run.
  auto grid = GridOperands();
  TCaseMap cases;
  for (const auto& a : grid) {
    // Capturing a by reference binds to the grid element it names, which outlives the loop.
    cases["- " + a.Name] = [&] { return Show(VarUnaryOp(a.Value, opNegate)); };
    cases["not " + a.Name] = [&] { return Show(VarUnaryOp(a.Value, opNot)); };
    // With 30 operands and 17 operators this makes 30 * 30 * 17 = 15300 cases, besides the 60 of
    // the two unary operators. Both orders of a pair are covered, since the type of a result may
    // depend on the side.
    for (const auto& b : grid)
      for (const auto& [text, op] : kOps) {
        // A plain variable stands in for the structured binding, so the lambda can capture it by
        // value.
        TVarOp o = op;
        cases[a.Name + " " + text + " " + b.Name] = [&a, &b, o] {
          // Relies on the enum order: from opCmpEq on, the operators are comparisons with a
          // Boolean answer. VarCompareOp raises EVariantInvalidOpError for an operator such as
          // opAdd.
          return o >= opCmpEq ? BoolText(VarCompareOp(a.Value, b.Value, o))
                              : Show(VarOp(a.Value, b.Value, o));
        };
      }
  }
  CheckAgainstOracle("ops.out", cases);
}

// --- Conversions -----------------------------------------------------------------

TEST_F(VariantTest, ConversionsMatchThePlatform) {
  // The list must be complete before the cases are built, because they hold references to its
  // elements and a later push_back could move them.
  std::vector<TOperand> values = GridOperands();
  // Texts at the edges of parsing: both separators, other number bases, blanks on either side, and
  // numbers just in and out of the 32-bit and 64-bit ranges. The s suffix on "String(" makes the
  // sum a string; two plain character pointers cannot be added.
  for (const char* s : {"1,5", "false", "FALSE", "yes", "1e3", "1E400", "2147483648", "-2147483649",
                        "9223372036854775807", "9223372036854775808", "-9223372036854775808",
                        "18446744073709551615", "0x10", "&17", "%101", "300", "-1", "  5", "5  ",
                        "+7", ".5", "5.", "NaN", "Inf", "-0", "1.23455", "1.23465", "1 000",
                        "65535.5", "32767.5", "2.5", "3.5", "-2.5", "0.00005"})
    values.push_back({"String("s + s + ")", Variant(s)});
  // The name is made by FloatToStr here, while the separator is still the '.' set by SetUp. The
  // cases change the separator only later, when they run, so the names stay as the oracle spells
  // them.
  for (double d : {0.5, 1.5, -0.5, -1.5, 3.5, 32767.5, 32768.0, -32769.0, 65535.6, 2147483647.5,
                   2147483648.0, -2147483648.5, 1e20, 1e-20, 922337203685477.5807, 123456.78915})
    values.push_back({"Double(" + FloatToStr(d) + ")", Variant(d)});
  // The values lie around the limits of the 8, 16 and 32-bit types. Keeping them as Int64 makes
  // each a varInt64, where a plain -1 would be a varInteger.
  for (Int64 i : {Int64(-1), Int64(127), Int64(128), Int64(255), Int64(256), Int64(-32768),
                  Int64(65536), Int64(-2147483648)})
    values.push_back({"Int64(" + IntToStr(i) + ")", Variant(i)});
  // Named by hand, so that the case name does not depend on how FloatToStr writes a NaN or an
  // infinity.
  values.push_back({"Double(NaN)", Variant(std::numeric_limits<double>::quiet_NaN())});
  values.push_back({"Double(+Inf)", Variant(std::numeric_limits<double>::infinity())});
  values.push_back({"Single(1e30)", VarAsType(1e30, varSingle)});
  values.push_back({"Date(-1.25)", Variant::FromDate(-1.25)});
  values.push_back({"Date(0)", Variant::FromDate(0)});
  values.push_back({"Currency(-2.5)", Variant(Currency{-25000})});
  // The largest Currency: 9223372036854775807 ten-thousandths are 922337203685477.5807.
  values.push_back({"Currency(922337203685477.5807)", Variant(Currency{std::numeric_limits<Int64>::max()})});
  values.push_back({"OleStr(Привет)", Ole(u"Привет")});
  values.push_back({"String(Ёлка)", Variant("Ёлка")});
  values.push_back({"Error(5)", Variant::FromError(5)});

  static const TVarType kTargets[] = {varEmpty,   varNull,    varSmallint, varInteger, varSingle,
                                      varDouble,  varCurrency, varDate,    varOleStr,  varBoolean,
                                      varShortInt, varByte,   varWord,     varLongWord, varInt64,
                                      varQWord,   varString};
  using TConv = std::function<AnsiString(const Variant&)>;
  // Like the values, this list must be complete before the cases are built, as they refer to its
  // functions.
  std::vector<std::pair<AnsiString, TConv>> conversions;
  for (TVarType t : kTargets)
    conversions.emplace_back("AsType(" + VarTypeAsText(t) + ")",
                             [t](const Variant& v) { return Show(VarAsType(v, t)); });
  // From here on the typed accessors and text functions are called directly, beside the AsType
  // cases that go through VarAsType.
  conversions.emplace_back("Int64", [](const Variant& v) { return IntToStr(v.AsInt64()); });
  conversions.emplace_back("Integer", [](const Variant& v) { return IntToStr(v.AsInteger()); });
  conversions.emplace_back("QWord", [](const Variant& v) { return UIntToStr(v.AsQWord()); });
  conversions.emplace_back("Double", [](const Variant& v) { return FloatToStr(v.AsDouble()); });
  // Printed as the stored integer, so 1.2345 gives "12345 (x10000)". The text shows the exact
  // value and does not change with the decimal separator.
  conversions.emplace_back("Currency", [](const Variant& v) {
    return IntToStr(v.AsCurrency().Value) + " (x10000)";
  });
  conversions.emplace_back("Boolean", [](const Variant& v) { return BoolText(v.AsBoolean()); });
  // The brackets show blanks at the ends and tell an empty text from a missing one.
  conversions.emplace_back("String", [](const Variant& v) { return "[" + v.AsString() + "]"; });
  conversions.emplace_back("WideString", [](const Variant& v) {
    return "[" + Utf16ToUtf8(v.AsUnicodeString()) + "]";
  });
  conversions.emplace_back("VarToStr", [](const Variant& v) { return "[" + VarToStr(v) + "]"; });
  // The marker "<def>" makes it visible for which values the default is taken.
  conversions.emplace_back("VarToStrDef", [](const Variant& v) {
    return "[" + VarToStrDef(v, "<def>") + "]";
  });
  // Puts all the type questions about a value on one line, so a single oracle line fixes the whole
  // set of answers.
  conversions.emplace_back("Is", [](const Variant& v) {
    // The s suffix gives strings rather than pointers, so that the sums below join texts.
    auto b = [](bool x) { return x ? "1"s : "0"s; };
    return "null=" + b(VarIsNull(v)) + " empty=" + b(VarIsEmpty(v)) + " clear=" + b(VarIsClear(v)) +
           " str=" + b(VarIsStr(v)) + " numeric=" + b(VarIsNumeric(v)) + " ordinal=" +
           b(VarIsOrdinal(v)) + " float=" + b(VarIsFloat(v)) + " array=" + b(VarIsArray(v)) +
           " type=" + VarTypeAsText(VarType(v));
  });

  // One set of cases per decimal separator; each switches the settings
  // before it runs.
  TCaseMap cases;
  for (char separator : {'.', ','}) {
    // Builds the same key as ReadVariantOracle: the section line with its brackets, then "|". For
    // the comma it is "[DecimalSeparator ,]|".
    AnsiString section = "[DecimalSeparator "s + separator + "]|";
    for (const auto& v : values)
      for (const auto& [name, conv] : conversions)
        cases[section + v.Name + " " + name] = [&v, &conv = conv, separator] {
          // Set inside the case, because the map is filled completely before the first case runs.
          // Set in the outer loop, the comma would be in force for both sections.
          FormatSettings().DecimalSeparator = separator;
          // The thousand separator takes the other character, so the two are never the same.
          FormatSettings().ThousandSeparator = separator == ',' ? '.' : ',';
          return conv(v.Value);
        };
  }
  CheckAgainstOracle("conv.out", cases);
}

// Cases without a name of their own, known by their position in the list: the first is "case 0" in
// misc.out. An entry put in the middle renumbers those after it, so new ones go at the end, along
// with the oracle program's.
TEST_F(VariantTest, TypeTextsAndBoundaryCasesMatchThePlatform) {
  using V = Variant;
  // Scales to ten-thousandths, so cur(1.2345) holds 12345. Rounding instead of cutting off keeps a
  // product that lands just below a whole number from losing a unit.
  auto cur = [](double d) { return V(Currency{std::llround(d * 10000)}); };
  auto date = [](double d) { return V::FromDate(d); };
  // Goes through a Double first, as there is no constructor that makes a varSingle from a float.
  auto single = [](double d) { return VarAsType(V(d), varSingle); };
  const Int64 min64 = std::numeric_limits<Int64>::min(), max64 = std::numeric_limits<Int64>::max();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Shared by many cases by reference. The cases only read them, so one case cannot change the
  // input of another.
  const V err = V::FromError(5), arr = VarArrayOf({1});
  // The smallest Integer is written -2147483647 - 1 because 2147483648 is no int: its negation
  // would be a wider type and make a varInt64. In the cases with cur(900000000000000) the stored
  // integer is 9 * 10^18, which still fits in 64 bits, while the sum of two, 18 * 10^18, does not.
  std::vector<std::function<AnsiString()>> c = {
      /*0*/ [] { return Show(-V(SmallInt(-32768))); },
      [] { return Show(-V(ShortInt(-128))); },
      [] { return Show(-V(Integer(-2147483647 - 1))); },
      [&] { return Show(-V(min64)); },
      [] { return Show(-V(QWord(5))); },
      /*5*/ [&] { return Show(-err); },
      [&] { return Show(~err); },
      [&] { return Show(err + 1); },
      [&] { return BoolText(err == 1); },
      [&] { return Show(V::Null() & arr); },
      /*10*/ [&] { return Show(V() + arr); },
      [&] { return BoolText(arr < 1); },
      [] { return Cmp("a", "B"); },
      [] { return Cmp("A", "a"); },
      [] { return Cmp("Ёлка", "елка"); },
      /*15*/ [] { return Cmp("я", "Ё"); },
      [] { return Cmp("é", "z"); },
      [] { return Cmp("", "a"); },
      [] { return Cmp("a", "a "); },
      [] { return Cmp(Ole(u"a"), "B"); },
      /*20*/ [] { return Cmp(Ole(u"a"), Ole(u"B")); },
      [] { return Cmp(Ole(u"я"), Ole(u"Ё")); },
      [] { return Cmp(Ole(u"Ёлка"), "елка"); },
      [&] { return Cmp(nan, nan); },
      [&] { return Cmp(nan, 1); },
      /*25*/ [&] { return Cmp(1, nan); },
      [&] { return Show(cur(900000000000000) + cur(900000000000000)); },
      [&] { return Show(cur(900000000000000) * 10); },
      [&] { return Show(-cur(900000000000000) - cur(900000000000000)); },
      [] { return Show(V("Ёлка") + Ole(u"ёж")); },
      /*30*/ [] { return Show(Ole(u"ёж") + V("Ёлка")); },
      [] { return Show(V::Null() + "abc"); },
      [] { return Show(V("abc") + V::Null()); },
      [] { return Show(V(-2147483647 - 1) - 1); },
      [] { return Show(V(2147483647) * 2); },
      /*35*/ [&] { return Show(V(max64) * 2); },
      [] { return Show(V(QWord(18000000000000000000ull)) * V(Byte(200))); },
      [&] { return Show(V(min64) - 1); },
      [&] { return Show(single(0.1f) + single(0.1f)); },
      [] { return Show(V(1) << 32); },
      /*40*/ [] { return Show(V(Int64(1)) << 64); },
      [] { return Show(V(-7) % 3); },
      [] { return Show(V(7) % -3); },
      [] { return Show(V(-7.5) % 2); },
      [] { return Show(IntDiv(V(-2147483647 - 1), -1)); },
      /*45*/ [] { return Show(V(-2147483647 - 1) % -1); },
      [&] { return Show(IntDiv(V(min64), V(Int64(-1)))); },
      [] {
        // Joins the texts of many type codes with "|" into one result, so a single oracle line
        // covers them.
        AnsiString s;
        for (TVarType t : {15, 22, 72, 257, 0x4003, 0x2100, 0x6003, 0x2008, 0xFFF, 0x2102, 9, 0x2000,
                           0x1234})
          s += (s.empty() ? "" : "|") + VarTypeAsText(t);
        return s;
      },
      [] { return Show(V(-7) >> 1); },
      [] { return Show(V(Int64(-7)) >> 1); },
      /*50*/ [&] { return Show(single(0.5) * single(3)); },
      [&] { return Show(date(10) - date(3)); },
      [&] { return Show(V(3) - date(1)); },
      [&] { return Show(date(2958465) + 10); },
      [&] { return Show(date(2958465) * 10); },
      /*55*/ [&] { return Show(cur(2.5) - date(1)); },
      [&] { return Show(date(1) - cur(2.5)); },
      [&] { return Show(V(2.5) - date(1)); },
      [&] { return Show(V("15-3-2023") + date(1)); },
      [&] { return BoolText(V("15-3-2023") == date(45000)); },
      /*60*/ [&] { return BoolText(V("15-3-2023 12:00") > date(45000)); },
      [&] { return Show(date(45000) - V("14-3-2023")); },
      [] { return Show(V(true) & V::Null()); },
      [] { return Show(V::Null() | V(false)); },
      [&] { return Show(V::Null() & err); },
      /*65*/ [&] { return Show(arr & V::Null()); },
      [&] { return Show(cur(1) / cur(3)); },
      [&] { return Show(cur(0.0003) * cur(0.5)); },
      [&] { return Show(cur(-0.0003) * cur(0.5)); },
      [&] { return Show(cur(1) + 0.00005); },
      /*70*/ [&] { return Show(cur(1) + 0.00015); },
      [&] { return Show(cur(1) / 0.00005); },
      [] { return Show(V(-2147483647 - 1) * -1); },
      [] { return Show(~V(-2147483647 - 1)); },
      [] { return Show(~V(SmallInt(-32768))); },
      /*75*/ [&] { return Show(~arr); },
      [] { return Show(V("2147483648") & 1); },
      [] { return Show(~V("2147483648")); },
      [] { return Show(~V("-9223372036854775808")); },
      [] { return Show(V(true) & V("2147483648")); },
      /*80*/ [] { return Show(IntDiv(V("2147483648"), true)); },
      [] { return Show(IntDiv(V("4294967297"), true)); },
      [] { return BoolText(V(2) == V("2.0")); },
      [] { return BoolText(Ole(u"Ёлка") == V("Ёлка")); },
      [] { return BoolText(V(true) == Ole(u"TRUE")); },
      /*85*/ [] { return BoolText(V(true) < V("true")); },
      [&] { return Show(V(1.5) + cur(1)); },
      [&] { return Show(V("1E400") + cur(1)); },
      [&] { return Show(V(nan) + cur(1)); },
      [&] { return Show(cur(1) * inf); },
      /*90*/ [] { return Show(V(Word(65535)) * V(Word(65535))); },
      [] { return Show(V(LongWord(4000000000u)) * V(LongWord(4000000000u))); },
      [] { return Show(IntDiv(V(Int64(-5)), V(Int64(0)))); },
      [] { return Show(IntDiv(V(1.5), 0)); },
      [] { return Show(IntDiv(V(1.5), 0.4)); },
      /*95*/ [&] { return Show(cur(1) / 0); },
      [] { return Show(V(0.0) / 0); },
      [] { return Show(V(0) / 0); },
      [] { return Show(V(-1) / 0); },
      [&] { return BoolText(V(3) == cur(3)); },
      /*100*/ [&] { return Show(cur(1.2345) * 2.5); },
      [&] { return Show(cur(1.2345) / -7); },
      [&] { return Show(V(-1e300) * cur(1.2345)); },
      [&] { return Show(cur(1) / inf); },
      [&] { return Show(V(max64) / cur(1.2345)); },
      /*105*/ [] { return Show(VarAsType(V(0.00005), varCurrency)); },
      [] { return Show(VarAsType(V(1.00005), varCurrency)); },
      [] { return Show(VarAsType(V(0.00025), varCurrency)); },
      [&] { return Show(date(-693593.5) + 0); },
      [&] { return Show(date(1) + -693594.0); },
      /*110*/ [&] { return Show(date(1) + 2958465.5); },
      [&] { return Show(date(1) + 2958466.0); },
      [] { return Show(VarAsType(V("-5"), varByte)); },
      [] { return Show(VarAsType(V("-5"), varWord)); },
      [] { return Show(VarAsType(V(5), varUnknown)); },
      /*115*/ [&] { return Show(-single(1.5)); },
      [&] { return Show(single(1.5) + single(1.5)); },
      [&] { return IntToStr(VarType(VarAsType(nan, varDate))); },
  };
  TCaseMap cases;
  // The position makes the name, so this numbering must agree with the oracle program's own count.
  for (std::size_t i = 0; i < c.size(); ++i) cases["case " + IntToStr(Int64(i))] = c[i];
  CheckAgainstOracle("misc.out", cases);
}

// --- Arrays -----------------------------------------------------------------------

AnsiString Bounds(const Variant& A) {
  // Writes the number of dimensions and then the bounds of each, such as "2: 0..9 0..9". With no
  // dimensions only the count and the colon are left.
  AnsiString s = IntToStr(VarArrayDimCount(A)) + ":";
  // Dimensions count from 1, unlike most indexes in C++. An error raised on the way is left to the
  // caller's VariantOutcome.
  for (Integer d = 1; d <= VarArrayDimCount(A); ++d)
    s += " " + IntToStr(VarArrayLowBound(A, d)) + ".." + IntToStr(VarArrayHighBound(A, d));
  return s;
}

TEST_F(VariantTest, ArraysMatchThePlatform) {
  // Differs from the targets of the conversion test: varVariant is an element type here, while
  // varEmpty and varNull are tried on their own in the list below.
  static const TVarType kElemTypes[] = {varSmallint, varInteger, varSingle,  varDouble,
                                        varCurrency, varDate,    varOleStr,  varBoolean,
                                        varVariant,  varShortInt, varByte,   varWord,
                                        varLongWord, varInt64,   varQWord,   varString};
  auto grid = GridOperands();
  TCaseMap cases;
  for (TVarType t : kElemTypes) {
    AnsiString type = VarTypeAsText(t);
    // Reads an element before anything is written, which shows the start value of the element
    // type.
    cases["new " + type] = [t] {
      Variant a = VarArrayCreate({0, 1}, t);
      return IntToStr(VarType(a)) + " " + Show(a.GetElement(0));
    };
    for (const auto& v : grid)
      cases["put " + type + " " + v.Name] = [t, &v] {
        // A new array for each case keeps one put from showing in the next. Reading the element
        // back shows what the put converted the value to; a value it refuses gives the "! ..."
        // text of the error.
        Variant a = VarArrayCreate({0, 1}, t);
        a.PutElement(1, v.Value);
        return Show(a.GetElement(1));
      };
  }
  using V = Variant;
  // Takes a low and a high bound per dimension, so {1, 3} is one dimension with three elements.
  // The bounds go on unchecked, and some cases pass an odd number of them or none on purpose.
  auto ints = [](std::initializer_list<Integer> b) { return VarArrayCreate(b, varInteger); };
  // Numbered by position like the cases of misc.out, here as "misc 0" and on. Cases that write but
  // have nothing to show return "no error", so that getting through without an exception is a
  // result to compare as well.
  std::vector<std::function<AnsiString()>> m = {
      /*0*/ [&] { return Show(ints({1, 3}).GetElement(0)); },
      [&] { return Show(ints({1, 3}).GetElement(4)); },
      [&] { V a = ints({1, 3}); a.PutElement(4, 1); return "no error"s; },
      [&] { return Bounds(ints({2, 1})); },
      [&] { return Bounds(ints({2, 0})); },
      /*5*/ [&] { return Bounds(ints({0, 1, 5})); },
      [&] { return Bounds(ints({})); },
      [] { return Bounds(VarArrayCreate({0, 1}, varEmpty)); },
      [] { return Bounds(VarArrayCreate({0, 1}, varNull)); },
      [] { return Bounds(VarArrayCreate({0, 1}, varError)); },
      /*10*/ [] { return Bounds(VarArrayCreate({0, 1}, 999)); },
      [] { return Bounds(VarArrayCreate({0, 1}, varArray | varInteger)); },
      [] { return Bounds(VarArrayCreate({-2, 2, 1, 3}, varVariant)); },
      [&] {
        V a = ints({-2, 2, 1, 3});
        // k * 10 + j differs for every pair here, from -19 for {-2, 1} to 23 for {2, 3}, so
        // swapped indexes or a wrong offset change the printed row.
        for (Integer k = -2; k <= 2; ++k)
          for (Integer j = 1; j <= 3; ++j) VarArrayPut(a, k * 10 + j, {k, j});
        AnsiString s;
        for (Integer k = -2; k <= 2; ++k)
          for (Integer j = 1; j <= 3; ++j) s += " " + VarToStr(VarArrayGet(a, {k, j}));
        return s;
      },
      [&] { return Show(VarArrayGet(ints({-2, 2, 1, 3}), {2, 4})); },
      /*15*/ [&] { return Show(VarArrayGet(ints({-2, 2, 1, 3}), {-3, 1})); },
      [&] { return Show(ints({-2, 2, 1, 3}).GetElement(1)); },
      [&] { return Show(VarArrayGet(ints({0, 2}), {1, 1})); },
      [&] { return IntToStr(VarArrayHighBound(ints({0, 2}), 2)); },
      [&] { return IntToStr(VarArrayLowBound(ints({0, 2}), 0)); },
      /*20*/ [] { return IntToStr(VarArrayHighBound(V(ShortInt(5)), 1)); },
      [] { return IntToStr(VarArrayDimCount(V(ShortInt(5)))); },
      [] { return Show(V(ShortInt(5)).GetElement(0)); },
      [] { return Show(V("abc").GetElement(1)); },
      [] { V a(ShortInt(5)); VarArrayRedim(a, 3); return "no error"s; },
      /*25*/ [] {
        // Mixes types in one array and prints each element with its type, so the output shows how
        // every one of them was stored.
        V a = VarArrayOf({V(ShortInt(1)), Ole(u"two"), 3.5, true, V::Null()});
        AnsiString s = IntToStr(VarType(a)) + " " + Bounds(a);
        for (Integer k = 0; k <= 4; ++k) s += " " + Show(a.GetElement(k));
        return s;
      },
      [] { V a = VarArrayOf({}); return IntToStr(VarType(a)) + " " + Bounds(a); },
      [&] {
        // Elements hold their own index, then the array grows from 1..3 to 1..5 and shrinks to
        // 1..1. The first part shows the old values beside the two new elements, the second what
        // is left.
        V a = ints({1, 3});
        for (Integer k = 1; k <= 3; ++k) a.PutElement(k, k);
        VarArrayRedim(a, 5);
        AnsiString s = Bounds(a);
        for (Integer k = 1; k <= 5; ++k) s += " " + Show(a.GetElement(k));
        VarArrayRedim(a, 1);
        return s + " | " + Bounds(a) + " " + Show(a.GetElement(1));
      },
      [&] { V a = ints({1, 3}); VarArrayRedim(a, 0); return Bounds(a); },
      [&] { V a = ints({1, 3}); VarArrayRedim(a, -1); return Bounds(a); },
      /*30*/ [&] {
        // A redim of two dimensions moves the high bound of the last one, here 0..2 to 0..3.
        // Values of k * 10 + j show whether each row still has its own elements after the row
        // length changed.
        V a = ints({0, 1, 0, 2});
        for (Integer k = 0; k <= 1; ++k)
          for (Integer j = 0; j <= 2; ++j) VarArrayPut(a, k * 10 + j, {k, j});
        VarArrayRedim(a, 3);
        AnsiString s = Bounds(a);
        for (Integer k = 0; k <= 1; ++k)
          for (Integer j = 0; j <= 3; ++j) s += " " + VarToStr(VarArrayGet(a, {k, j}));
        return s;
      },
      [] {
        // Prints both arrays after a write to the copy: "1 100" if the copy is independent, "100
        // 100" if the two still shared their elements.
        V a = VarArrayOf({1, 2, 3});
        V b = a;
        b.PutElement(0, 100);
        return VarToStr(a.GetElement(0)) + " " + VarToStr(b.GetElement(0));
      },
      [] {
        V a = VarArrayOf({1, VarArrayOf({2, 3})});
        V b = a.GetElement(1);
        return IntToStr(VarType(b)) + " " + VarToStr(b.GetElement(1));
      },
      [] { return VarToStr(VarArrayOf({1, 2})); },
      [] { return BoolText(VarArrayOf({1, 2}) == VarArrayOf({1, 2})); },
      /*35*/ [] { return Show(VarArrayOf({1, 2}) + V(ShortInt(1))); },
      [] { return Show(VarAsType(VarArrayOf({1, 2}), varInteger)); },
      [] { return Show(VarAsType(VarArrayOf({1, 2}), varArray | varVariant)); },
      [] { return Show(VarAsType(V(ShortInt(5)), varArray | varVariant)); },
      [] { return VarTypeAsText(VarType(VarArrayOf({1, 2}))); },
      /*40*/ [&] { V a = ints({0, 1}); a.PutElement(0, "abc"); return "no error"s; },
      [] { V a = VarArrayCreate({0, 1}, varByte); a.PutElement(0, 300); return Show(a.GetElement(0)); },
      [&] { V a = ints({0, 1}); a.PutElement(0, V::Null()); return Show(a.GetElement(0)); },
      [] {
        V a = VarArrayCreate({0, 1}, varVariant);
        a.PutElement(0, VarArrayOf({7}));
        return IntToStr(VarType(a.GetElement(0)));
      },
      [] { return VarToStr(VarArrayGet(VarArrayOf({1, 2}), {1})); },
      /*45*/ [] { V a = VarArrayOf({1, 2}); VarArrayPut(a, 9, {0}); return VarToStr(a.GetElement(0)); },
      [] { return VarToStr(VarArrayGet(VarArrayOf({1, 2}), {0, 0})); },
      [] { return BoolText(VarIsArray(VarArrayOf({1, 2}))) + " " + BoolText(VarIsArray(5)); },
      [&] { V a = ints({0, 1}); V c = a; VarArrayRedim(c, 3); return Bounds(a) + " " + Bounds(c); },
      [] {
        // Five answers run together without a blank, so the order of the calls is part of the
        // expected text.
        V a = VarArrayOf({1, 2});
        return BoolText(VarIsEmpty(a)) + BoolText(VarIsNumeric(a)) + BoolText(VarIsStr(a)) +
               BoolText(VarIsOrdinal(a)) + BoolText(VarIsFloat(a));
      },
      /*50*/ [&] {
        V a = ints({0, 1});
        // Both values need converting for a varInteger element: a fraction ending in .5 and a
        // text.
        a.PutElement(0, 2.5);
        a.PutElement(1, "7");
        return Show(a.GetElement(0)) + " " + Show(a.GetElement(1));
      },
      [] { return BoolText(VarArrayOf({1, 2}) == V(ShortInt(1))); },
      [] { V a = VarArrayCreate({0, 1}, varString); a.PutElement(0, 5); return Show(a.GetElement(0)); },
      [] { return IntToStr(VarArrayDimCount(V())); },
      [&] { return Show(-ints({0, 1})); },
      /*55*/ [&] { V a = ints({0, 1}); return BoolText(VarIsNull(a)) + " " + BoolText(VarIsClear(a)); },
  };
  // These go into the same map as the "new" and "put" cases; the "misc" prefix keeps the names
  // apart.
  for (std::size_t i = 0; i < m.size(); ++i) cases["misc " + IntToStr(Int64(i))] = m[i];
  CheckAgainstOracle("arrays.out", cases);
}

// Assignment shares the buffer and the first write separates it. A nested array adds a level: the
// write to the copy's inner array must reach neither the outer original nor the variable the inner
// array came from.
TEST_F(VariantTest, ArrayCopiesAreIndependentAtEveryLevel) {
  Variant inner = VarArrayOf({1, 2});
  Variant outer = VarArrayOf({inner, "x"});
  Variant copy = outer;
  EXPECT_EQ(copy.BufferIdentity(), outer.BufferIdentity());  // shared until written

  // GetElement hands out a value of its own, so a change to it reaches the array only through the
  // PutElement two lines on.
  Variant changed = copy.GetElement(0);
  changed.PutElement(1, 20);
  copy.PutElement(0, changed);
  EXPECT_NE(copy.BufferIdentity(), outer.BufferIdentity());
  EXPECT_EQ(VarToStr(outer.GetElement(0).GetElement(1)), "2");
  EXPECT_EQ(VarToStr(copy.GetElement(0).GetElement(1)), "20");
  // The inner array was shared by the variable, outer and copy, so it must still show 2 after the
  // write.
  EXPECT_EQ(VarToStr(inner.GetElement(1)), "2");

  // Storing an array into one of its own elements stores its old value.
  Variant self = VarArrayOf({1, 2});
  // The argument is the very array being written. Its old value has to be held before the write;
  // an array that really contained itself would keep its own reference count above zero and not be
  // released.
  self.PutElement(0, self);
  EXPECT_EQ(VarType(self.GetElement(0)), varArray | varVariant);
  EXPECT_EQ(VarToStr(self.GetElement(0).GetElement(0)), "1");
}

// A text that is no UTF-8 keeps its bytes in every way into an array of
// OleStrs or Variants (stored as the String it is); a UTF-8 text still
// becomes an OleStr there.
TEST_F(VariantTest, ArrayElementsKeepTextsThatAreNoUtf8) {
  // The length is given because the text holds a zero byte: built from the pointer alone, the
  // string would end after two bytes.
  const AnsiString bytes("\x80\xC3\x00\xCF\xF0\xE8\xC0\x80\xED\xA0\x80", 11);
  const AnsiString utf8 = "\xD0\x9F\xE2\x82\xAC";
  for (TVarType type : {varOleStr, varVariant}) {
    SCOPED_TRACE(type);
    // Bounds 0..2 and 0..1, so {2, 1} is the last element and {0, 0} the first. The vector further
    // down repeats the check for the routines with a single index.
    Variant a = VarArrayCreate({0, 2, 0, 1}, type);
    VarArrayPut(a, bytes, {2, 1});
    VarArrayPut(a, utf8, {0, 0});
    EXPECT_EQ(VarToStr(VarArrayGet(a, {2, 1})), bytes);
    EXPECT_EQ(VarType(VarArrayGet(a, {0, 0})), varOleStr);
    EXPECT_EQ(VarToStr(VarArrayGet(a, {0, 0})), utf8);
    Variant v = VarArrayCreate({0, 1}, type);
    v.PutElement(1, bytes);
    // The result tells whether the element was written: true for an array of one dimension, false
    // for other values.
    EXPECT_TRUE(v.PutVectorElement(0, bytes));
    EXPECT_EQ(VarToStr(v.GetElement(1)), bytes);
    EXPECT_EQ(VarToStr(v.GetElement(0)), bytes);
    VarArrayFill(v, bytes);
    EXPECT_EQ(VarToStr(v.GetElement(1)), bytes);
  }
  EXPECT_EQ(VarToStr(VarArrayOf({bytes, utf8}).GetElement(0)), bytes);
}

// The direct element access of arrays of Variants (host-routine parameter
// arrays): values are kept as they are, copy-on-write still holds.
TEST_F(VariantTest, VariantItemsKeepValuesAsTheyAre) {
  // The copy is made before the items are asked for, so VariantItems has to give a its own buffer
  // first. Otherwise the writes below would show in the copy.
  Variant a = VarArrayCreate({0, 2}, varVariant);
  Variant copy = a;
  std::span<Variant> items = a.VariantItems();
  // An ASSERT, as the lines below index the span and must not run on a shorter one.
  ASSERT_EQ(items.size(), 3u);
  items[0] = "text";
  items[1] = 5;
  EXPECT_EQ(VarType(a.GetElement(0)), varString);  // PutElement stores an OleStr
  EXPECT_EQ(VarToStr(a.GetElement(1)), "5");
  // The same address shows that the span and ElementRef both reach into the array's storage and
  // not into copies.
  EXPECT_EQ(&a.ElementRef(1), &items[1]);
  EXPECT_TRUE(copy.GetElement(0).IsEmpty());
  // Three kinds of value have no such items: one that is no array, an array with another element
  // type, and a Variant array of two dimensions.
  EXPECT_EQ(RaisedClass([] { Variant(1).VariantItems(); }), "EVariantInvalidArgError");
  EXPECT_EQ(RaisedClass([] { VarArrayCreate({0, 1}, varInteger).VariantItems(); }), "EVariantInvalidArgError");
  EXPECT_EQ(RaisedClass([] { VarArrayCreate({0, 1, 0, 1}, varVariant).VariantItems(); }), "EVariantInvalidArgError");
}

TEST_F(VariantTest, ArraysRefuseSizesTheMachineCannotHold) {
  // 0..2147483647 is 2^31 elements, one more than a signed 32-bit count can hold. The next array
  // has 2^32, too many for an unsigned one.
  EXPECT_EQ(RaisedClass([] { VarArrayCreate({0, 2147483647}, varVariant); }), "EVariantArrayCreateError");
  EXPECT_EQ(RaisedClass([] { VarArrayCreate({-2147483647 - 1, 2147483647}, varByte); }),
            "EVariantArrayCreateError");
  // Each dimension is small by itself, but 100001 * 100001 is about 10^10 elements, so the product
  // has to be checked as well.
  EXPECT_EQ(RaisedClass([] { VarArrayCreate({0, 100000, 0, 100000}, varInteger); }),
            "EVariantArrayCreateError");
  Variant a = VarArrayCreate({0, 9, 0, 9}, varInteger);
  EXPECT_EQ(RaisedClass([&] { VarArrayRedim(a, 2147483647); }), "EVariantArrayCreateError");
  // The refused redim must leave the array as it was, not half changed.
  EXPECT_EQ(Bounds(a), "2: 0..9 0..9");
  // Extreme indexes, which could overflow when turned into an offset; the bounds have to be
  // checked before that.
  EXPECT_EQ(RaisedClass([&] { VarArrayGet(a, {9, 2147483647}); }), "EVariantBadIndexError");
  EXPECT_EQ(RaisedClass([&] { VarArrayGet(a, {-2147483647 - 1, 0}); }), "EVariantBadIndexError");
}

// A large array is made in one step; its elements read as the element
// type's zero until written, in copies and after a redim too.
TEST_F(VariantTest, LargeArraysStartAtTheirElementTypesZero) {
  for (TVarType t : {varBoolean, varInteger, varOleStr, varVariant}) {
    SCOPED_TRACE(VarTypeAsText(t));
    Variant a = VarArrayCreate({0, 2000000}, t);
    // Compares with an array of a single element, so the expected start value is the one a small
    // array has.
    EXPECT_EQ(Show(a.GetElement(1999999)), Show(VarArrayCreate({0, 0}, t).GetElement(0)));
    a.PutElement(7, 1);
    Variant copy = a;
    // Writes to the copy only. It separates the two arrays, and element 7 of a must keep its 1
    // through the checks below.
    copy.PutElement(7, 0);
    // An element of a Variant array keeps the varInteger it was given, so the expected type is
    // varInteger there and the element type elsewhere.
    EXPECT_EQ(Show(a.GetElement(7)), Show(VarAsType(1, t == varVariant ? varInteger : t)));
    // Shrinks to 0..9, which keeps element 7 but drops the high ones, then grows past the first
    // size. Elements gained this way must again read as zero.
    VarArrayRedim(a, 9);
    VarArrayRedim(a, 3000000);
    EXPECT_EQ(Show(a.GetElement(7)), Show(VarAsType(1, t == varVariant ? varInteger : t)));
    // Element 1999999 of the copy was not written, so it still shows the start value for the
    // comparison.
    EXPECT_EQ(Show(a.GetElement(2999999)), Show(copy.GetElement(1999999)));
  }
}

// Two kinds of refusal are kept apart: a value that is no one-dimensional array gives nullptr or
// false, so the caller can take another way, while a bad index in a proper vector raises.
TEST_F(VariantTest, VectorElementsAreReachedOnlyInOneDimension) {
  Variant a = VarArrayCreate({1, 3}, varBoolean);
  // Indexes follow the array's bounds of 1..3, so 2 is the middle element. The ASSERT guards the
  // dereference on the next line.
  ASSERT_NE(a.VectorElementRef(2), nullptr);
  EXPECT_EQ(Show(*a.VectorElementRef(2)), Show(Variant(false)));
  Variant copy = a;
  // The integer 1 is converted to the element type and reads back as True. The array is shared
  // with the copy at this point, so the write has to separate them.
  EXPECT_TRUE(a.PutVectorElement(2, 1));
  EXPECT_EQ(Show(a.GetElement(2)), Show(Variant(true)));
  EXPECT_EQ(Show(copy.GetElement(2)), Show(Variant(false)));
  EXPECT_THROW(a.VectorElementRef(4), RaisedException);
  EXPECT_THROW(a.PutVectorElement(0, true), RaisedException);
  Variant grid = VarArrayCreate({0, 1, 0, 1}, varVariant);
  EXPECT_EQ(grid.VectorElementRef(0), nullptr);
  EXPECT_FALSE(grid.PutVectorElement(0, 1));
  EXPECT_EQ(Variant(5).VectorElementRef(0), nullptr);
  // A named variable, so that the refused write can be checked to have left the value alone.
  Variant five = 5;
  EXPECT_FALSE(five.PutVectorElement(0, 1));
  EXPECT_EQ(Show(five), Show(Variant(5)));
}

TEST_F(VariantTest, DeeplyNestedArraysAreReleasedWithoutRecursion) {
  Variant nest = VarArrayOf({0});
  // Every round wraps the array so far in a new one, which gives 300001 levels, each held only by
  // the one around it. Dropping the outermost therefore releases the whole chain.
  for (int i = 0; i < 300000; ++i) nest = VarArrayOf({nest, i});
  nest.Clear();  // a recursive release would exhaust the stack here
  EXPECT_TRUE(nest.IsEmpty());
}

// --- Strings ------------------------------------------------------------------------

TEST_F(VariantTest, AppendingToAnUnsharedStringReusesItsBuffer) {
  Variant s = "";
  // Identifies the buffer object that carries the count, not the characters: the text may move
  // while it grows, but this must stay the same.
  const void* rep = s.BufferIdentity();
  // Collects the distinct addresses of the characters, a measure of how often the text was moved.
  std::set<const char*> storages;
  for (int i = 0; i < 100000; ++i) {
    s += "xy";
    storages.insert(s.RawStr().data());
  }
  EXPECT_EQ(s.BufferIdentity(), rep);
  EXPECT_EQ(s.RawStr().size(), 200000u);
  // The text grows geometrically: a few dozen reallocations, not one per append.
  EXPECT_LT(storages.size(), 64u);

  // "s := s + x" with the temporary on the left keeps the buffer as well.
  for (int i = 0; i < 1000; ++i) s = std::move(s) + Variant("z");
  EXPECT_EQ(s.BufferIdentity(), rep);
  // 100000 appends of two characters and 1000 of one make 201000.
  EXPECT_EQ(s.RawStr().size(), 201000u);

  // The same rule for wide text.
  Variant w = Ole(u"ab");
  const void* wrep = w.BufferIdentity();
  w += Ole(u"cd");
  EXPECT_EQ(w.BufferIdentity(), wrep);
  EXPECT_EQ(w.AsString(), "abcd");
}

// With IsMultiThread set, threads that copy and drop one shared text at the
// same time leave its count right.
TEST_F(VariantTest, ReferenceCountsHoldAcrossThreads) {
  // The flag must be set before the threads start and cleared only after both have been joined,
  // since it is read while they count.
  IsMultiThread = true;
  Variant shared = "text";
  // A text put into a Variant array becomes an OleStr with a buffer of its own, so the array adds
  // nothing to the count of shared.
  Variant array = VarArrayOf({shared, 1});
  auto work = [&] {
    // Each round makes two copies, moves one of them, and drops everything at the end of the
    // block. A lost update on either side would leave a count other than 1 below.
    for (int i = 0; i < 20000; ++i) {
      Variant a = shared;
      Variant b = array;
      Variant c = std::move(a);
    }
  };
  std::thread first(work), second(work);
  first.join();
  second.join();
  IsMultiThread = false;
  EXPECT_EQ(shared.ShareCount(), 1);
  EXPECT_EQ(array.ShareCount(), 1);
}

TEST_F(VariantTest, SharedStringsAreCopiedBeforeAppending) {
  Variant a = "abc";
  Variant b = a;
  EXPECT_EQ(a.ShareCount(), 2);
  EXPECT_EQ(a.BufferIdentity(), b.BufferIdentity());
  // The buffer has two owners here, so the append must work on a new one and leave b and a with a
  // count of 1 each.
  b.Append("d");
  EXPECT_EQ(a.AsString(), "abc");
  EXPECT_EQ(b.AsString(), "abcd");
  EXPECT_EQ(a.ShareCount(), 1);
  EXPECT_EQ(b.ShareCount(), 1);

  // Source and target are the same buffer. Growing it could move the characters while they are
  // still being read.
  a += a;  // appending a string to itself
  EXPECT_EQ(a.AsString(), "abcabc");

  Variant n = 12;
  n.Append("3");  // a number becomes its text first
  EXPECT_EQ(VarType(n), varString);
  EXPECT_EQ(n.AsString(), "123");

  // += keeps the operator's meaning when the operands are not two texts.
  Variant x = "5";
  // A text and a number are added, not joined: the result prints as type 5, a Double, with the
  // value 7. Append above joins whatever the types.
  x += 2;
  EXPECT_EQ(Show(x), "5 7");
}

TEST_F(VariantTest, UnicodeStringValuesBehaveAsWideText) {
  Variant u = Variant::FromUString(u"Ёж");
  EXPECT_EQ(VarType(u), varUString);
  // This type has no name in the table of type texts, so its number comes out in hexadecimal.
  EXPECT_EQ(VarTypeAsText(varUString), "$0102");
  EXPECT_TRUE(VarIsStr(u));
  EXPECT_EQ(u.AsString(), "Ёж");
  // A wide text joined with a narrow one keeps the type of the wide side, here varUString rather
  // than varOleStr.
  EXPECT_EQ(VarType(u + "ик"), varUString);
  EXPECT_EQ((u + "ик").AsString(), "Ёжик");
  EXPECT_EQ(VarType(Ole(u"a") + Ole(u"b")), varOleStr);
  EXPECT_TRUE(u == Ole(u"Ёж"));
  EXPECT_TRUE(u == "Ёж");
  // A wide text that reads as a number takes part in arithmetic, with a Double as the result.
  EXPECT_EQ(Show(Variant::FromUString(u"12") + 1), "5 13");
  EXPECT_EQ(VarType(VarAsType(5, varUString)), varUString);
  EXPECT_EQ(VarAsType(5, varUString).AsString(), "5");
}

// --- Construction and the other routines -------------------------------------------

TEST_F(VariantTest, ConstructionFromCppValuesPicksThePlatformTypes) {
  struct TCase {
    Variant Value;
    TVarType Type;
    const char* Text;
  };
  // The long and long long entries look alike but are different C++ types even where both have 64
  // bits, so each needs its own way into Variant. A char becomes a text, while signed and unsigned
  // char are numbers.
  const TCase cases[] = {
      {Variant(true), varBoolean, "True"},
      {Variant('x'), varString, "x"},
      {Variant(static_cast<signed char>(-5)), varShortInt, "-5"},
      {Variant(static_cast<unsigned char>(250)), varByte, "250"},
      {Variant(static_cast<short>(-300)), varSmallint, "-300"},
      {Variant(static_cast<unsigned short>(65000)), varWord, "65000"},
      {Variant(-70000), varInteger, "-70000"},
      {Variant(4000000000u), varLongWord, "4000000000"},
      {Variant(-5000000000L), varInt64, "-5000000000"},
      {Variant(-5000000000LL), varInt64, "-5000000000"},
      {Variant(18446744073709551615UL), varQWord, "18446744073709551615"},
      {Variant(18446744073709551615ULL), varQWord, "18446744073709551615"},
      {Variant(0.5f), varDouble, "0.5"},
      {Variant(0.25), varDouble, "0.25"},
      {Variant(Currency{-15000}), varCurrency, "-1.5"},
      {Variant("text"), varString, "text"},
      {Variant(std::string_view("view")), varString, "view"},
      {Variant(AnsiString("std")), varString, "std"},
      {Variant(UnicodeString(u"юни")), varOleStr, "юни"},
      {Variant::Null(), varNull, ""},
      {Variant(), varEmpty, ""},
      {Variant::FromError(3), varError, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VarType(c.Value), c.Type) << c.Text;
    // For the error value only the type is compared; its empty Text is not looked at.
    if (c.Type != varError) {
      EXPECT_EQ(VarToStr(c.Value), c.Text);
    }
  }
  Variant date = VarFromDateTime(45000.25);
  EXPECT_EQ(VarType(date), varDate);
  // 45000.25 has an exact binary form, so equality is a fair test for the stored and the converted
  // value.
  EXPECT_EQ(date.RawDouble(), 45000.25);
  EXPECT_EQ(VarToDateTime(date), 45000.25);
}

// The Raw accessors read the stored value without converting it, so each is called only after the
// matching question has said yes. For those values it must agree with the converting accessor.
TEST_F(VariantTest, FastAccessorsAgreeWithTheConversions) {
  for (const auto& v : GridOperands()) {
    if (v.Value.IsInt64Exact()) {
      EXPECT_EQ(v.Value.RawInt64(), v.Value.AsInt64()) << v.Name;
    }
    if (v.Value.IsFloat()) {
      EXPECT_EQ(v.Value.RawDouble(), v.Value.AsDouble()) << v.Name;
    }
    if (v.Value.IsAnsiString()) {
      EXPECT_EQ(v.Value.RawStr(), v.Value.AsString()) << v.Name;
    }
    if (v.Value.IsBoolean()) {
      EXPECT_EQ(v.Value.RawBool(), v.Value.AsBoolean()) << v.Name;
    }
    // A Boolean counts as an ordinal but not as an integer, hence the second condition.
    EXPECT_EQ(v.Value.IsInteger(), VarIsOrdinal(v.Value) && !v.Value.IsBoolean()) << v.Name;
  }
  // This value is above the largest Int64, so a way through a signed number would change it.
  EXPECT_EQ(Variant(QWord(18000000000000000000ull)).AsQWord(), 18000000000000000000ull);
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);
  EXPECT_EQ(Variant("7").AsCurrency().Value, 70000);
  // The text is read as day, month, year under the default settings. Day 45000, counted from 30
  // December 1899, is 15 March 2023.
  EXPECT_EQ(Variant("15-3-2023").AsDate(), 45000.0);
}

// Show puts the type number first: 3 is varInteger and 5 is varDouble. Of these operators on two
// Integers only / leaves the integers, with 7 / 2 giving "5 3.5", while IntDiv gives "3 3".
TEST_F(VariantTest, CppOperatorsAreThePascalOperators) {
  Variant seven = 7, two = 2;
  EXPECT_EQ(Show(seven + two), "3 9");
  EXPECT_EQ(Show(seven - two), "3 5");
  EXPECT_EQ(Show(seven * two), "3 14");
  EXPECT_EQ(Show(seven / two), "5 3.5");
  EXPECT_EQ(Show(IntDiv(seven, two)), "3 3");
  EXPECT_EQ(Show(seven % two), "3 1");
  EXPECT_EQ(Show(seven << two), "3 28");
  EXPECT_EQ(Show(seven >> two), "3 1");
  EXPECT_EQ(Show(seven & two), "3 2");
  EXPECT_EQ(Show(seven | two), "3 7");
  EXPECT_EQ(Show(seven ^ two), "3 5");
  EXPECT_EQ(Show(~seven), "3 -8");
  EXPECT_EQ(Show(-seven), "3 -7");
  EXPECT_TRUE(seven > two && two < seven && seven >= 7 && seven <= 7 && seven == 7 && seven != two);
  EXPECT_EQ(Show(1 + seven), "3 8");  // a C++ value on the left converts too
  // An arithmetic operator has no Boolean answer, so VarCompareOp refuses it with an exception.
  EXPECT_EQ(RaisedClass([&] { VarCompareOp(seven, two, opAdd); }), "EVariantInvalidOpError");
}

TEST_F(VariantTest, FormatArgumentsCarryACopyOfTheVariant) {
  Variant v = "abc";
  TVarRec rec(v);
  EXPECT_EQ(rec.VType, vtVariant);
  // An ASSERT, since the next line goes through the pointer.
  ASSERT_TRUE(rec.VVariant);
  EXPECT_EQ(rec.VVariant->AsString(), "abc");
  EXPECT_EQ(v.ShareCount(), 2);  // the copy shares the text
}

TEST_F(VariantTest, ErrorsLeaveNoObjectsBehind) {
  // Compared with the count at the start rather than with zero, as other objects may be alive
  // before the test.
  std::size_t before = LiveObjectCount();
  // Three sources of errors: a text that is no number, an index out of bounds, and a conversion of
  // Null. RaisedClass drops the exception when it returns, and the object it carried must go with
  // it. Ten rounds make a leak add up.
  for (int i = 0; i < 10; ++i) {
    RaisedClass([] { Variant("abc") + 1; });
    RaisedClass([] { VarArrayGet(VarArrayOf({1}), {5}); });
    RaisedClass([] { Variant::Null().AsInt64(); });
  }
  EXPECT_EQ(LiveObjectCount(), before);
}

}  // namespace
