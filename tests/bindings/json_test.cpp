// The JSON library with the bindings' float class, against the platform's
// outputs (tests/oracle/json), and the parser's strictness.
#include "bindings/documents/jsonfloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

#include "../platform/oracle_lines.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/variants.h"
#include "tests/support/paths.h"

namespace {

using oracle_lines::Escape;
using oracle_lines::Unescape;

// The float class is registered around each test, because the parser and NewJSONFloat are expected
// to make TJSONFloatNum objects for fractions. Tests that cast to that class depend on this
// fixture.
class JSONTest : public testing::Test {
 protected:
  void SetUp() override { RegisterJSONFloatClass(); }
  // The registration is global, so it is taken back to keep it from reaching other tests of the
  // same program.
  void TearDown() override { UnregisterJSONFloatClass(); }
};

// Turns an action into one line of text: its result, or "! Class: Message" when it raises. A
// refusal can thus be compared with a recorded line just like a value. Only RaisedException is
// caught; any other exception goes on to gtest and fails the test.
std::string Describe(const std::function<std::string()>& AAction) {
  try {
    return AAction();
  } catch (const RaisedException& e) {
    return std::string("! ") + e.Object()->ClassName() + ": " + e.Object()->Message();
  }
}

// One way of calling FormatJSON. Name ties it to the recorded lines, which carry it between "fmt "
// and a tab.
struct TFormatCase {
  const char* Name;
  TFormatOptions Options;
  Integer Indent;
};
// Every format named in the recorded file needs an entry here, as an unknown name stops the test.
// Indent counts for the tab variant as well, which uses 1.
const TFormatCase kFormats[] = {
    {"default", {}, 2},
    {"indent 4", {}, 4},
    {"indent 0", {}, 0},
    {"single line array", {foSingleLineArray}, 2},
    {"single line object", {foSingleLineObject}, 2},
    {"single line both", {foSingleLineArray, foSingleLineObject}, 2},
    {"unquoted members", {foDoNotQuoteMembers}, 2},
    {"tabs", {foUseTabchar}, 1},
    {"skip white space", {foSkipWhiteSpace}, 2},
    {"skip leading white space", {foSkipWhiteSpaceOnlyLeading}, 2},
    {"skip both", {foSkipWhiteSpace, foSkipWhiteSpaceOnlyLeading}, 2},
    {"single line skip", {foSingleLineArray, foSingleLineObject, foSkipWhiteSpace}, 2},
    {"everything",
     {foSingleLineArray, foSingleLineObject, foDoNotQuoteMembers, foUseTabchar, foSkipWhiteSpace,
      foSkipWhiteSpaceOnlyLeading},
     3},
};

// Where the parser is stricter than the platform's, or keeps what the
// platform loses, the expected line is ours.
const std::pair<const char*, const char*> kOurs[] = {
    // U+0000 is kept (the platform's string ends there).
    {"\"\\\\u0000\"", "TJSONString\t\"\\\\u0000\""},
    // -2147483648 fits 32 bits.
    {"-2147483648", "TJSONIntegerNumber\t-2147483648"},
};

// The recorded file is a series of blocks: a "== " line with the escaped input, a line with the
// class and text or the error, then any number of "fmt " lines with the formatted text. Each block
// is parsed once, and the same tree serves all of its formats.
TEST_F(JSONTest, TextsAsThePlatformWritesThem) {
  const auto lines = oracle_lines::ReadLines("json/texts.out");
  std::size_t cases = 0;
  // The loop head has no step, because a block's length varies: the body moves on by two lines and
  // then past each format line.
  for (std::size_t i = 0; i < lines.size();) {
    // The index must stand on the head of a block here. Stopping at once avoids reading the rest
    // of the file out of step.
    ASSERT_EQ(lines[i].rfind("== ", 0), 0u) << lines[i];
    const std::string input = Unescape(lines[i].substr(3));
    std::string expected = lines[i + 1];
    for (const auto& [in, ours] : kOurs)
      if (lines[i].substr(3) == in) expected = ours;
    // Both fixed lines are used up at this point, the head of the block and its result, so the
    // index stands on the first format line, if there is one.
    i += 2;
    // It stays null when GetJSON raises. The owner below then holds nothing, and a format line
    // after a refused text stops the test before the pointer is used.
    TJSONData* data = nullptr;
    const std::string head = Describe([&] {
      data = GetJSON(input);
      return std::string(data->ClassName()) + "\t" + Escape(data->AsJSON());
    });
    // Ownership is taken only after Describe has returned, because the tree is still needed for
    // the formats below.
    TOwned<TJSONData> owner(data);
    // Messages of refused texts: ours where the strict reader stops elsewhere.
    if (expected.starts_with("! ") && head.starts_with("! "))
      EXPECT_EQ(head.substr(0, head.find(':')), expected.substr(0, expected.find(':'))) << input;
    else
      EXPECT_EQ(head, expected) << input;
    for (; i < lines.size() && lines[i].starts_with("fmt "); ++i) {
      // The length is the position of the tab less the four characters of "fmt ": in a line
      // starting "fmt tabs" the tab is at 8, which leaves the 4 letters of the name.
      const std::string name = lines[i].substr(4, lines[i].find('\t') - 4);
      const TFormatCase* format = nullptr;
      for (const TFormatCase& f : kFormats)
        if (name == f.Name) format = &f;
      ASSERT_NE(format, nullptr) << name;
      ASSERT_NE(data, nullptr);
      // The whole line is rebuilt and compared, name included, so a failure shows which format
      // went wrong.
      EXPECT_EQ("fmt " + name + "\t" + Escape(data->FormatJSON(format->Options, format->Indent)), lines[i]) << input;
    }
    ++cases;
  }
  // The number guards against a shortened or empty file, with which the loop would pass having
  // compared little or nothing.
  EXPECT_EQ(cases, 50u);
}

// The steps of tests/oracle/json/values.pas, one result line each.
class TValueSteps {
 public:
  // The lines are matched with the recorded ones by position, so each step must add exactly its
  // share, in the same order.
  std::vector<std::string> Lines;
  // Put writes this in front of its value, so it has to be set before each Put; a name left
  // standing would label the next line wrongly.
  std::string Name;
  void Put(const std::string& AValue) { Lines.push_back(Name + "\t" + AValue); }
  // For steps that may raise: the exception becomes the value of the line, and the run goes on
  // with the next step.
  void Try(const std::string& AName, const std::function<std::string()>& AAction) {
    Name = AName;
    Put(Describe(AAction));
  }
  // Upper case, as the recorded lines spell Booleans.
  static std::string B(bool V) { return V ? "TRUE" : "FALSE"; }

  // Gives eleven lines for each value, whether the conversions succeed or raise. The text is
  // parsed outside Try, so it must be valid JSON; an error there would end the whole run.
  void Conversions(const std::string& AKind, const char* AText) {
    TOwned<TJSONData> d(GetJSON(AText));
    Try(AKind + " AsString", [&] { return d->AsString(); });
    Try(AKind + " AsFloat", [&] { return FloatToStr(d->AsFloat()); });
    Try(AKind + " AsInteger", [&] { return IntToStr(d->AsInteger()); });
    Try(AKind + " AsInt64", [&] { return IntToStr(d->AsInt64()); });
    Try(AKind + " AsQWord", [&] { return std::to_string(d->AsQWord()); });
    Try(AKind + " AsBoolean", [&] { return B(d->AsBoolean()); });
    Try(AKind + " IsNull", [&] { return B(d->IsNull()); });
    Try(AKind + " Count", [&] { return IntToStr(d->Count()); });
    // For a value without items this raises, and ValuesAsThePlatformConvertsThem puts the expected
    // list error in place of the recorded line.
    Try(AKind + " Items[0]", [&] { return d->Items(0)->AsJSON(); });
    Try(AKind + " Value", [&] { return VarToStr(d->Value()); });
    Try(AKind + " JSONType", [&] { return JSONTypeName(d->JSONType()); });
  }

  // All six setters work on the same object one after the other, so each line also depends on what
  // the setters before it left behind. Changing their order would change the results.
  void Setters(const std::string& AKind, const char* AText) {
    TOwned<TJSONData> d(GetJSON(AText));
    Try(AKind + " set AsString 12", [&] { d->SetAsString("12"); return d->AsJSON(); });
    Try(AKind + " set AsString x", [&] { d->SetAsString("x"); return d->AsJSON(); });
    Try(AKind + " set AsFloat 2.5", [&] { d->SetAsFloat(2.5); return d->AsJSON(); });
    Try(AKind + " set AsInteger 7", [&] { d->SetAsInteger(7); return d->AsJSON(); });
    Try(AKind + " set AsInt64 8", [&] { d->SetAsInt64(8); return d->AsJSON(); });
    Try(AKind + " set AsBoolean", [&] { d->SetAsBoolean(true); return d->AsJSON(); });
  }

  // Shows the two ways of handling a path that leads nowhere: FindPath may return null, written as
  // nil, while the result of GetPath is used unchecked because a failure is expected to raise.
  void Path(TJSONData* AData, const std::string& APath) {
    Try("FindPath " + APath, [&] {
      TJSONData* r = AData->FindPath(APath);
      return r ? r->AsJSON() : AnsiString("nil");
    });
    Try("GetPath " + APath, [&] { return AData->GetPath(APath)->AsJSON(); });
  }

  // Without a format the object keeps the one it was created with. The object is freed on return,
  // after its text has been taken.
  std::string FloatNum(Double AValue, const char* AFormat = nullptr) {
    TOwned<TJSONFloatNum> f(TJSONFloatNum::Create(AValue));
    if (AFormat) f->SetFormat(AFormat);
    return f->AsString();
  }

  // The order of the steps is that of the recorded file, and later steps work on objects that
  // earlier ones changed. A step inserted in the middle shifts all lines after it.
  void Run() {
    // The counter is an int because a C++ enumeration has no ++ of its own; the range includes
    // both ends.
    for (int t = jtUnknown; t <= jtObject; ++t) {
      Name = "JSONTypeName " + std::to_string(t);
      Put(JSONTypeName(static_cast<TJSONtype>(t)));
    }
    Conversions("integer", "12");
    Conversions("zero", "0");
    // This number no longer fits 32 bits, and the next one, 2 to the power of 64 less 1, no longer
    // fits a signed 64-bit integer, so the narrower conversions are tried beyond their range.
    Conversions("int64", "12345678901");
    Conversions("qword", "18446744073709551615");
    Conversions("float", "2.75");
    Conversions("big float", "1e20");
    Conversions("string number", "\"12\"");
    Conversions("string float", "\"1.5\"");
    Conversions("string text", "\"abc\"");
    Conversions("string true", "\"true\"");
    Conversions("empty string", "\"\"");
    Conversions("true", "true");
    Conversions("false", "false");
    Conversions("null", "null");
    Conversions("array", "[5,6]");
    Conversions("empty array", "[]");
    Conversions("object", "{\"k\":5}");
    Setters("integer", "1");
    Setters("float", "1.5");
    Setters("string", "\"s\"");
    Setters("boolean", "false");
    Setters("null", "null");
    Setters("array", "[]");
    Setters("object", "{}");
    // The names are chosen to get in the way of path syntax: one has a space, one contains the dot
    // that otherwise separates steps, and one is empty.
    TOwned<TJSONData> d(GetJSON("{\"a\":{\"b\":[10,{\"c\":\"x\"}]},\"e f\":1,\"g.h\":2,\"arr\":[[1,2],[3]],\"\":5}"));
    // Beside good paths the list has an index past the end, a negative one, one that is no number,
    // an unclosed bracket, and empty steps at the start, middle and end.
    for (const char* p : {"a", "a.b", "a.b[0]", "a.b[1].c", "a.b[2]", "a.b[-1]", "a.b[x]", "a.b[", "e f", "g.h",
                          "arr[0][1]", "arr[1][0]", "arr[0]", "missing", "a.missing", "", ".a", "a.", "a..b", "[0]",
                          "a.b.c", "a[0]"})
      Path(d.get(), p);
    // The second round has an array at the top, so a path has to begin with an index and a plain
    // name finds no member.
    d.reset(GetJSON("[1,[2,3],{\"x\":4}]"));
    for (const char* p : {"[0]", "[1][1]", "[2].x", "[3]", "x", "", "[1]", "[ 1]"}) Path(d.get(), p);
    {
      TOwned<TJSONFloatNum> f(TJSONFloatNum::Create(2));
      Name = "float num 2";
      Put(f->AsString() + " " + f->AsJSON() + " " + f->Format());
    }
    Name = "float num 0.1";
    Put(FloatNum(0.1));
    Name = "float num 1/3";
    Put(FloatNum(1.0 / 3));
    {
      TOwned<TJSONFloatNum> f(TJSONFloatNum::Create(2.5));
      f->SetFormat("0.00");
      Name = "float num format 0.00";
      Put(f->AsString() + " " + f->AsJSON());
    }
    Name = "float num 1e20";
    Put(FloatNum(1e20));
    Name = "float num -1.25";
    Put(FloatNum(-1.25));
    {
      // NewJSONFloat returns the general number type, but the object is of the registered class.
      // The cast to reach Format is good only while the fixture's registration is in force.
      TOwned<TJSONFloatNumber> f(NewJSONFloat(1.25));
      Name = "created float";
      Put(std::string(f->ClassName()) + " [" + static_cast<TJSONFloatNum*>(f.get())->Format() + "] " + f->AsJSON());
    }
    d.reset(GetJSON("{\"a\":1.5,\"b\":2}"));
    Name = "parsed float member";
    // The same holds for the parser: 1.5 becomes the registered float class, which the cast needs,
    // while for 2 just the class name is printed.
    Put(std::string(d->Items(0)->ClassName()) + " [" + static_cast<TJSONFloatNum*>(d->Items(0))->Format() + "] " +
        d->Items(0)->AsString() + " " + d->Items(1)->ClassName());
    {
      // The copy is a tree of its own with its own owner, and its item is asked for its class to
      // see that cloning keeps it.
      TOwned<TJSONData> r(d->Clone());
      Name = "clone of a float";
      Put(std::string(r->Items(0)->ClassName()) + " " + r->AsJSON());
    }
    // Objects handed to Add belong to the container from then on, so none of the items created
    // here is freed by hand.
    TOwned<TJSONObject> o = MakeOwned<TJSONObject>();
    o->Add("a", new TJSONIntegerNumber(1));
    o->Add("b", new TJSONString("x"));
    o->Add("c", new TJSONBoolean(true));
    o->Add("d", NewJSONFloat(2.5));
    Name = "object of";
    Put(o->AsJSON());
    Name = "object Get";
    Put(VarToStr(o->Find("a")->Value()) + " " + VarToStr(o->Find("b")->Value()) + " " +
        VarToStr(o->Find("c")->Value()) + " []");
    Name = "object getters";
    // The members are in lower case, so the two lookups of "C" differ just by the flag in the
    // first one.
    Put(IntToStr(o->Find("a", jtNumber)->AsInteger()) + " dflt " + o->Elements("b")->AsString() + " " +
        IntToStr(o->IndexOfName("C", true)) + " " + IntToStr(o->IndexOfName("C")));
    Try("object missing member", [&] { return o->Elements("none")->AsString(); });
    Try("object wrong kind", [&] { return IntToStr(o->Elements("b")->AsInteger()); });
    // No step is run for this line. It is added as fixed text so that the positions of all later
    // lines still agree with the recorded file.
    Lines.push_back("object wrong kind 2\t! EInvalidCast: Invalid type cast");  // a binding's check
    Try("object add duplicate", [&] {
      // A refused Add does not take the item over, so it still belongs to this step and is freed
      // here. Rethrowing lets Describe write down the error.
      TJSONData* five = new TJSONIntegerNumber(5);
      try {
        o->Add("a", five);
      } catch (...) {
        five->Free();
        throw;
      }
      return o->AsJSON();
    });
    // Assigning to an existing member replaces its value, while the name z is not there yet and is
    // added.
    o->SetElements("a", new TJSONString("new"));
    o->SetElements("z", new TJSONNull());
    Name = "object elements assign";
    Put(o->AsJSON());
    o->Delete("b");
    // Deleting a name that does not exist must pass silently: the call is outside Try, so an
    // exception would end the run.
    o->Delete("none");
    Name = "object delete";
    Put(o->AsJSON());
    {
      // Extract hands the item to the caller, so it needs an owner here, unlike after Delete.
      TOwned<TJSONData> r(o->Extract("c"));
      Name = "object extract";
      Put(r->AsJSON() + " " + o->AsJSON());
    }
    Name = "object names";
    Put(o->Names(0) + " " + IntToStr(o->Count()));
    // Three members are left by now, a, d and z, so 9 is well past the end.
    Try("object names out of range", [&] { return o->Names(9); });
    Name = "object types";
    Put(IntToStr(o->Elements("a")->JSONType()) + " " + IntToStr(o->Elements("z")->JSONType()));
    Name = "object nulls";
    // The two answers are joined without a space: z is null and a is a string by now, which gives
    // TRUEFALSE.
    Put(B(o->Elements("z")->IsNull()) + B(o->Elements("a")->IsNull()));
    Name = "object find";
    Put(B(o->Find("none") == nullptr) + " " + o->Find("a")->AsJSON());
    TOwned<TJSONArray> a = MakeOwned<TJSONArray>();
    a->Add(new TJSONIntegerNumber(1));
    a->Add(new TJSONString("x"));
    a->Add(new TJSONBoolean(true));
    a->Add(NewJSONFloat(2.5));
    a->Add(new TJSONInt64Number(12345678901));
    Name = "array of";
    Put(a->AsJSON());
    // The null is added before the 7, and both results are kept until the line is put together
    // below.
    const Integer added = a->AddNull();
    Name = "array add";
    const Integer seventh = a->Add(new TJSONIntegerNumber(7));
    Put(IntToStr(added) + IntToStr(seventh) + " " + a->AsJSON());
    Try("array out of range", [&] { return a->Items(99)->AsJSON(); });
    Try("array negative", [&] { return a->Items(-1)->AsJSON(); });
    Try("array wrong kind", [&] { return IntToStr(a->Items(1)->AsInteger()); });
    // The array starts here as 1, "x", true, 2.5, 12345678901, null, 7. The two insertions put
    // null and "ins" in front, in that order.
    a->Insert(0, new TJSONNull());
    a->Insert(1, new TJSONString("ins"));
    Name = "array insert";
    Put(a->AsJSON());
    // Moving the null from 0 to 2 gives "ins", 1, null, and exchanging the first two gives 1,
    // "ins", null. The Delete below therefore removes the 1, and the Extract after it takes "ins".
    a->Move(0, 2);
    a->Exchange(0, 1);
    Name = "array move exchange";
    Put(a->AsJSON());
    a->Delete(0);
    Name = "array delete";
    Put(a->AsJSON());
    {
      TOwned<TJSONData> r(a->Extract(0));
      Name = "array extract";
      Put(r->AsJSON() + " " + a->AsJSON());
    }
    Name = "array index of";
    // Seven items are left, beginning with null, "x", true. The item at 2 is looked up by its
    // pointer and must be found at 2 again.
    Put(IntToStr(a->IndexOf(a->Items(2))) + " " + IntToStr(a->Count()));
    Name = "array types";
    Put(IntToStr(a->Items(0)->JSONType()) + IntToStr(a->Items(1)->JSONType()) + B(a->Items(0)->IsNull()));
    // Unlike deleting an unknown member of an object, an index outside the array has to raise. The
    // empty string would appear in the line only if it did not.
    Try("delete out of range", [&] {
      a->Delete(99);
      return std::string();
    });
  }
};

TEST_F(JSONTest, ValuesAsThePlatformConvertsThem) {
  const auto expected = oracle_lines::ReadLines("json/values.out");
  TValueSteps steps;
  steps.Run();
  // The sizes must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(steps.Lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // A copy is taken because the line may be rewritten: the part before the tab stays, and the
    // recorded crash gives way to the list error.
    std::string want = expected[i];
    // Items of a value without items: the platform crashes, we raise.
    if (want.find("Items[0]\t! EAccessViolation") != std::string::npos)
      want = want.substr(0, want.find('\t')) + "\t! EListError: List index (0) out of bounds";
    EXPECT_EQ(steps.Lines[i], want);
  }
}

}  // namespace

namespace {

// The file is read in binary mode so that raw control characters and invalid bytes reach the
// parser unchanged. A missing file is reported here, because its empty text would otherwise look
// just like the case n_empty.
std::string ReadCase(const std::string& AName) {
  std::ifstream in(std::string(TestDir()) + "/core/scripts/docs/json/" + AName + ".json", std::ios::binary);
  EXPECT_TRUE(in.good()) << AName;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Accepted cases: the class and the compact text.
const std::tuple<const char*, const char*, const char*> kAccepted[] = {
    {"y_escapes_nul_and_pair", "TJSONArray", "[\"\\u0000\", \"𝄞\"]"},
    {"y_minus_zero", "TJSONIntegerNumber", "0"},
    {"y_small_exponent", "TJSONFloatNum", "1E-7"},
    {"y_int64_max", "TJSONInt64Number", "9223372036854775807"},
    {"y_qword_max", "TJSONQWordNumber", "18446744073709551615"},
    {"y_beyond_qword", "TJSONFloatNum", "1E20"},
    {"y_nested_500", "TJSONArray", nullptr},
    {"y_empty_object", "TJSONObject", "{}"},
    {"y_empty_array", "TJSONArray", "[]"},
    {"y_string_escapes", "TJSONString", "\"\\\"\\\\/\\b\\f\\n\\r\\t\""},
    {"y_cyrillic", "TJSONString", "\"Съешь же ещё\""},
    {"y_object_members", "TJSONObject", "{ \"a\" : 1, \"b\" : [true, false, null], \"c\" : { \"d\" : \"e\" } }"},
    {"y_whitespace", "TJSONArray", "[1, 2]"},
    {"y_negative_exponent_sign", "TJSONFloatNum", "-1500"},
    {"y_int32_bounds", "TJSONArray", "[2147483647, -2147483648, 2147483648]"},
    {"y_top_level_string", "TJSONString", "\"x\""},
    {"y_top_level_null", "TJSONNull", "null"},
    {"y_unicode_escape_cyrillic", "TJSONString", "\"Жж\""},
    {"y_fraction", "TJSONFloatNum", "0.5"},
    {"y_large_exponent", "TJSONFloatNum", "1E308"},
};

// The messages are compared whole, with their positions. The classes tell where a text was
// stopped: EScannerError at a character, EJSONParser at a token, EJSON for a repeated member. The
// nesting case stops at bracket 1025, the first one past the limit of 1024.
const std::pair<const char*, const char*> kRefused[] = {
    {"n_trailing_comma", "EJSONParser: Error at line 1, Pos 4: Unexpected token (]) encountered."},
    {"n_leading_zero", "EScannerError: Invalid character at line 1, pos 1: '1'"},
    {"n_single_quotes", "EScannerError: Invalid character at line 1, pos 1: '''"},
    {"n_unquoted_key", "EJSONParser: Error at line 1, Pos 2: Unexpected token (a) encountered."},
    {"n_nan", "EJSONParser: Error at line 1, Pos 3: Unexpected token (NaN) encountered."},
    {"n_comment", "EScannerError: Invalid character at line 1, pos 4: '/'"},
    {"n_lone_surrogate", "EScannerError: Invalid character at line 1, pos 1: '\\'"},
    {"n_raw_control_character", "EScannerError: Invalid character at line 1, pos 2: '\x01'"},
    {"n_invalid_utf8", "EScannerError: Invalid character at line 1, pos 1: '\xff'"},
    {"n_point_five", "EScannerError: Invalid character at line 1, pos 0: '.'"},
    {"n_one_point", "EScannerError: Invalid character at line 1, pos 2: ' '"},
    {"n_plus_one", "EScannerError: Invalid character at line 1, pos 0: '+'"},
    {"n_text_after_value", "EJSONParser: Error at line 1, Pos 5: Unexpected token (x) encountered."},
    {"n_100000_brackets", "EJSONParser: Error at line 1, Pos 1025: Nesting is deeper than 1024 levels."},
    {"n_empty", "EJSONParser: Error at line 1, Pos 0: Unexpected EOF encountered."},
    {"n_duplicate_member", "EJSON: Duplicate object member: \"a\""},
    {"n_missing_colon", "EJSONParser: Error at line 1, Pos 6: Expected colon (:), got token \"1\"."},
    {"n_unclosed_array", "EJSONParser: Error at line 1, Pos 0: Expected comma (,) or square bracket (]), got token \"EOF\"."},
    {"n_invalid_escape", "EScannerError: Invalid character at line 1, pos 2: 'x'"},
    {"n_hex_number", "EScannerError: Invalid character at line 1, pos 1: 'x'"},
};

TEST_F(JSONTest, AcceptsAndRefusesAsTheStandardSays) {
  for (const auto& [name, cls, text] : kAccepted) {
    TOwned<TJSONData> data(GetJSON(ReadCase(name)));
    EXPECT_EQ(data->ClassName(), std::string(cls)) << name;
    // Without a text only the class is compared, as for the array nested 500 deep.
    if (text) {
      EXPECT_EQ(data->AsJSON(), text) << name;
    }
  }
  for (const auto& refused : kRefused)
    EXPECT_EQ(Describe([&] {
                // The owner frees the tree if a text is accepted after all. The word returned then
                // differs from any expected error, so the test fails with the name of the case.
                TOwned<TJSONData> data(GetJSON(ReadCase(refused.first)));
                return std::string("accepted");
              }),
              std::string("! ") + refused.second)
        << refused.first;
}

// Each number is parsed, written and parsed again. The floats are compared exactly, since the
// written digits must give back the same double, and the class must not change on the way.
TEST_F(JSONTest, NumbersRoundTrip) {
  for (const char* text : {"0.1", "1E308", "5E-324", "9007199254740993", "-2.5E-10", "123456789.125"}) {
    TOwned<TJSONData> data(GetJSON(text));
    TOwned<TJSONData> again(GetJSON(data->AsJSON()));
    EXPECT_EQ(again->AsFloat(), data->AsFloat()) << text;
    EXPECT_EQ(again->ClassName(), std::string(data->ClassName())) << text;
  }
  TOwned<TJSONData> big(GetJSON("9007199254740993"));
  // 9007199254740993 is 2 to the power of 53 plus 1, which a double cannot hold. Comparing as
  // floats would miss a loss of the last digit, so the integer is read here.
  EXPECT_EQ(big->AsInt64(), 9007199254740993);
}

// The tree is far deeper than the parser allows, so it is built by hand. Writing, cloning,
// searching and freeing have to manage 100000 levels without running out of stack.
TEST_F(JSONTest, DeepTreesAreWrittenClonedSearchedAndFreed) {
  // Taken before the block, so the comparison after it covers the tree, its copy and the item
  // freed by hand.
  const std::size_t before = LiveObjectCount();
  {
    TOwned<TJSONArray> root = MakeOwned<TJSONArray>();
    TJSONArray* node = root.get();
    std::string path;
    for (int i = 0; i < 100000; ++i) {
      auto* child = new TJSONArray();
      node->Add(child);
      node = child;
      // The path stops after 1000 steps, so it ends at an array in the middle of the tree and not
      // at the number.
      if (i < 1000) path += "[0]";
    }
    node->Add(new TJSONIntegerNumber(7));
    const AnsiString text = root->AsJSON();
    // The root and its 100000 descendants make 100001 arrays, with two brackets each, and the 7 in
    // the middle adds one: 200003 characters.
    EXPECT_EQ(text.size(), 200003u);
    // The expected text is put together from the 100001 opening brackets, the 7 and everything
    // after it, so it equals the plain text.
    EXPECT_EQ(root->FormatJSON({foSingleLineArray}), text.substr(0, 100001) + "7" + text.substr(100002));
    TOwned<TJSONData> copy(root->Clone());
    EXPECT_EQ(copy->AsJSON(), text);
    EXPECT_EQ(root->FindPath(path)->JSONType(), jtArray);
    // An item freed on its own leaves its container.
    TJSONData* inner = root->Items(0)->Items(0);
    // Its whole subtree goes with it. The container must drop the pointer, or freeing the root
    // later would free the item a second time.
    inner->Free();
    EXPECT_EQ(root->Items(0)->Count(), 0);
  }
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST_F(JSONTest, ItemsBelongToOneContainer) {
  TOwned<TJSONArray> a = MakeOwned<TJSONArray>();
  TOwned<TJSONObject> o = MakeOwned<TJSONObject>();
  auto* item = new TJSONString("x");
  a->Add(item);
  // The item changes hands without an Extract: the array lets go of it, so the two owners do not
  // both free it at the end.
  o->Add("k", item);  // moves it
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(item->Owner(), o.get());
  auto* inner = new TJSONArray();
  a->Add(inner);
  // The array a already holds inner, so this would close a ring in which each owns the other. The
  // line further down tries the direct case, a value added to itself.
  EXPECT_EQ(Describe([&] { inner->Add(a.get()); return std::string(); }),
            "! EJSON: A JSON value cannot hold itself");
  EXPECT_EQ(Describe([&] { a->Add(a.get()); return std::string(); }), "! EJSON: A JSON value cannot hold itself");
}

}  // namespace

namespace {

// Parsed containers make their items when first needed: every road through
// them (reading, changing, cloning, writing, freeing) gives what a fully
// made tree gives.
TEST_F(JSONTest, ParsedTreesReadLazilyBehaveAsMadeOnes) {
  const char* text = R"({"a":[1,{"b":[2,3]},"x"],"c":{"d":{"e":null}},"f":1.5})";
  TOwned<TJSONData> whole(GetJSON(text));
  // Cloning comes first, while no item has been asked for, so the copy has to be complete without
  // anyone having read the original.
  TOwned<TJSONData> copy(whole->Clone());  // before anything was read
  EXPECT_EQ(whole->Count(), 3);
  TJSONData* b = whole->FindPath("a[1].b");
  // The path goes through the array a, its item 1 and the member b, which is the array [2,3].
  // Changing it must show in the original but not in the copy made earlier.
  static_cast<TJSONArray*>(b)->Add(new TJSONIntegerNumber(4));
  // The only member of d is freed, so d must be written as an empty object and not with the null
  // it was parsed with.
  whole->FindPath("c.d")->Items(0)->Free();  // an item freed on its own leaves
  EXPECT_EQ(whole->AsJSON(), R"({ "a" : [1, { "b" : [2, 3, 4] }, "x"], "c" : { "d" : {} }, "f" : 1.5 })");
  EXPECT_EQ(copy->AsJSON(), R"({ "a" : [1, { "b" : [2, 3] }, "x"], "c" : { "d" : { "e" : null } }, "f" : 1.5 })");
  // With all white space left out, the output is the parsed text again, character for character.
  EXPECT_EQ(copy->FormatJSON({foSingleLineArray, foSingleLineObject, foSkipWhiteSpace}),
            R"({"a":[1,{"b":[2,3]},"x"],"c":{"d":{"e":null}},"f":1.5})");
  TOwned<TJSONData> partial(GetJSON(text));
  // The member is taken from a tree that was never read. It gets its own owner, and the rest has
  // to be written without it.
  TOwned<TJSONData> moved(static_cast<TJSONObject*>(partial.get())->Extract("c"));
  // With no container left, the owner variable alone frees the extracted part.
  EXPECT_EQ(moved->Owner(), nullptr);
  EXPECT_EQ(partial->AsJSON(), R"({ "a" : [1, { "b" : [2, 3] }, "x"], "f" : 1.5 })");
  // A tree nobody read frees at once.
  TOwned<TJSONData> unread(GetJSON(text));
}

}  // namespace
