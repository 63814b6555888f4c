#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "alloc_counter.h"
#include "dbf/xdbf_common.h"
#include "dbf/xdbf_parser.h"
#include "platform/dbexpr/exprparser.h"
#include "dbf_tables.h"
#include "dbf_test_util.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/dateutils.h"
#include "tests/support/paths.h"

namespace {

// A table in memory with one record of known values.
class TExprFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Table = CreateMemoryTable(xBaseIV,
                              {{"NAME", 'C', 10}, {"QTY", 'N', 5}, {"BIG", 'N', 15}, {"PRICE", 'N', 10, 2},
                               {"BORN", 'D'}, {"EMPTY", 'D'}, {"FLAG", 'L'}, {"YES", 'L'}, {"NOTES", 'M'},
                               {"STR", 'C', 5}, {"UPPER", 'C', 5}, {"E3", 'N', 3}, {"ABC", 'N', 3},
                               {"RU", 'C', 4}, {"SMALL", 'N', 3}},
                              201);
    Record.assign(Table->RecordSize(), 0);
    Table->InitRecord(Record.data());
    Set("NAME", "Smithson");
    SetNumber("QTY", 7);
    SetNumber("BIG", 5000000000.0);
    SetNumber("PRICE", 12.5);
    TDateTime born = EncodeDate(2021, 3, 1);
    Table->SetFieldData(Column("BORN"), ftDate, &born, Record.data(), false);
    SmallInt no = 0, yes = 1;
    Table->SetFieldData(Column("FLAG"), ftBoolean, &no, Record.data(), false);
    Table->SetFieldData(Column("YES"), ftBoolean, &yes, Record.data(), false);
    Set("STR", "field");
    Set("UPPER", "up");
    SetNumber("E3", 3);
    SetNumber("ABC", 4);
    SetNumber("SMALL", -5);
    std::string ru = Utf8ToCodePage("Ёлка", 1251);
    Table->SetFieldData(Column("RU"), ftString, ru.c_str(), Record.data(), false);
    Parser = new TDbfParser(Table);
    Parser->SetTextMode(txTrimmed);
  }
  void TearDown() override {
    Parser->Free();
    Table->Free();
  }
  Integer Column(const char* AName) { return Table->GetFieldInfo(AName)->Index(); }
  void Set(const char* AName, const char* AValue) {
    Table->SetFieldData(Column(AName), ftString, AValue, Record.data(), false);
  }
  void SetNumber(const char* AName, double AValue) {
    Table->SetFieldData(Column(AName), ftFloat, &AValue, Record.data(), false);
  }
  // The value as "type letter:value".
  std::string Eval(const std::string& AText) {
    Parser->SetExpression(AText);
    return Value();
  }
  std::string Value() {
    const Byte* r = Parser->EvaluateRecord(Record.data());
    char buf[64];
    switch (Parser->ResultType()) {
      case xtInteger: return "I:" + std::to_string(GetRaw<Integer>(r));
      case xtLargeInt: return "L:" + std::to_string(GetRaw<Int64>(r));
      case xtBoolean: return std::string("B:") + (*r ? "true" : "false");
      case xtFloat:
        std::snprintf(buf, sizeof buf, "F:%.10g", GetRaw<double>(r));
        return buf;
      case xtDateTime: return "D:" + FormatDateTime("yyyymmdd", GetRaw<double>(r));
      case xtDecimal: return std::string("N:") + reinterpret_cast<const char*>(r);
      case xtString: {
        Integer n = Parser->ResultLength();
        const char* text = reinterpret_cast<const char*>(r);
        return "S:" + (n >= 0 ? std::string(text, n) : std::string(text));
      }
      default: return "?";
    }
  }

  TDbfFile* Table = nullptr;
  std::vector<Byte> Record;
  TDbfParser* Parser = nullptr;
};

// A parser with the library's words and no names of its own.
class TPlainParser : public TCustomExpressionParser {
 public:
  TPlainParser() { BuildWords(); }
  Integer Value = 42;

 protected:
  void BuildWords() override { AddLanguageWords(Words(), true, false, false); }
  void ResolveUnknownName(const AnsiString& AName) override {
    if (AName == "DEFINED") AddIntegerVariable(AName, &Value);
  }
  AnsiString ExpressionText() override { return ""; }
};

TEST_F(TExprFixture, Values) {
  struct Case {
    const char* Text;
    const char* Value;
  } cases[] = {
      // Precedence: * and / bind tighter, equal precedence groups left.
      {"10-4-3", "I:3"},
      {"2*3+4", "I:10"},
      {"2+3*4", "I:14"},
      {"(2*3)+4", "I:10"},
      {"2*(3+4)", "I:14"},
      {"100/10/5", "I:2"},
      {"((QTY))", "I:7"},
      {"(QTY)+(QTY)", "I:14"},
      {"QTY > 5 AND PRICE < 20", "B:true"},
      {"FLAG OR YES AND FLAG", "B:false"},
      {"NOT FLAG", "B:true"},
      {"NOT FLAG AND YES", "B:true"},
      // Integer and float division, wrap-around, large integers.
      {"7/2", "I:3"},
      {"7/2.0", "F:3.5"},
      {"0-7/2", "I:-3"},
      {"QTY/2", "I:3"},
      {"2147483647+1", "I:-2147483648"},
      {"2147483647*2", "I:-2"},
      {"BIG+1", "L:5000000001"},
      {"BIG+BIG", "L:10000000000"},
      {"BIG/QTY", "L:714285714"},
      {"QTY*PRICE", "F:87.5"},
      {"1/0.0 > 1", "B:true"},
      {"SMALL", "I:-5"},
      {"SMALL*2", "I:-10"},
      // Routines.
      {"STR(3.14159, 8, 2)", "S:    3.14"},
      {"STR(3.14159)", "S:3"},
      {"STR(PRICE, 10, 3)", "S:    12.500"},
      {"STR(123456789, 5)", "S:56789"},
      {"STR(0-42, 5)", "S:  -42"},
      {"STR(0-12345, 5)", "S:-2345"},
      {"STR(0-42)", "S:-42"},
      {"STR(7, 4, 2)", "S:   7.00"},
      {"STR(BIG)", "S:5000000000"},
      {"DTOS(BORN)", "S:20210301"},
      {"DTOS(EMPTY)", "S:18991230"},
      {"SUBSTR('HELLO', 2, 3)", "S:ELL"},
      {"SUBSTR('HELLO', 4, 10)", "S:LO"},
      {"SUBS('HELLO', 0, 2)", "S:HE"},
      {"SUBSTR('HELLO', 9, 2)", "S:"},
      {"UPPER('abc')", "S:ABC"},
      {"UPPERCASE(NAME)", "S:SMITHSON"},
      {"LOWER('ЁЛКА Abc')", "S:ёлка abc"},
      {"UPPER(RU)", "S:ЁЛКА"},
      // Strings, comparisons ignoring case.
      {"NAME", "S:Smithson"},
      {"name", "S:Smithson"},
      {"NAME + 'x'", "S:Smithsonx"},
      {"'a' + 'b'", "S:ab"},
      {"\"it's\"", "S:it's"},
      {"'it''s'", "S:it's"},
      {"\"a\"\"b\"", "S:a\"b"},
      {"''''", "S:'"},
      {"'abc' = 'ABC'", "B:true"},
      {"NAME = 'SMITHSON'", "B:true"},
      {"NAME = 'SMI*'", "B:false"},
      {"NAME < 'T'", "B:true"},
      {"RU = 'ёлка'", "B:true"},
      // Literals.
      {"$FF", "I:255"},
      {"$ff + 1", "I:256"},
      {"1.5e3", "F:1500"},
      {"1.5E3", "F:1500"},
      {"15E-1", "F:1.5"},
      {".5", "F:0.5"},
      {"1.5e-1", "F:0.15"},
      {"12", "I:12"},
      {"QTY\t+\t1", "I:8"},
      {"QTY = 7 and YES AnD not FLAG", "B:true"},
      // Literals past Integer's range are Int64, past Int64's exact
      // decimals; a number with an exponent is a float.
      {"99999999999", "L:99999999999"},
      {"2147483648", "L:2147483648"},
      {"-2147483648", "I:-2147483648"},
      {"-2147483649", "L:-2147483649"},
      {"9223372036854775807", "L:9223372036854775807"},
      {"-9223372036854775808", "L:-9223372036854775808"},
      {"9223372036854775808", "N:9223372036854775808"},
      {"BIG < 9223372036854775808", "B:true"},
      {"BIG = 5000000000.0", "B:true"},
      {"$1FFFFFFFF", "L:8589934591"},
      {"1e5", "F:100000"},
      {"BIG = 5000000000", "B:true"},
      {"BIG < 5000000001", "B:true"},
      {"BIG > 4999999999.5", "B:true"},
      // Signs: a number's own, or "-" in front of any operand.
      {"-5", "I:-5"},
      {"3*-2", "I:-6"},
      {"3 - -2", "I:5"},
      {"- 2", "I:-2"},
      {"-.5", "F:-0.5"},
      {"2-1-1", "I:0"},
      {"-QTY", "I:-7"},
      {"-QTY*2", "I:-14"},
      {"- -QTY", "I:7"},
      {"-(QTY+1)", "I:-8"},
      {"-PRICE", "F:-12.5"},
      {"-BIG", "L:-5000000000"},
      {"SMALL < -4", "B:true"},
      {"PRICE > -0.000000005", "B:true"},
      {"STR(-42)", "S:-42"},
      {"NOT -QTY > 0", "B:true"},
      // Fields named like routines.
      {"STR + 'x'", "S:fieldx"},
      {"STR", "S:field"},
      {"UPPER", "S:up"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.Text), c.Value) << c.Text;
}

TEST_F(TExprFixture, WildcardsAndCase) {
  struct Case {
    const char* Text;
    bool Wildcards, IgnoreCase, Value;
  } cases[] = {
      {"'SMITHSON' = 'SMI*'", true, true, true},   {"'SMITHSON' = '*SON'", true, true, true},
      {"'SMITHSON' = '*ITH*'", true, true, true},  {"'SMI' = 'SMI*'", true, true, true},
      {"'SM' = 'SMI*'", true, true, false},        {"'A*B' = 'A*B'", true, true, true},
      {"'AxB' = 'A*B'", true, true, false},        {"'smithson' = '*ITH*'", true, true, true},
      {"'smithson' = '*ITH*'", true, false, false}, {"'x' = '*'", true, false, true},
      {"'x' = '**'", true, true, true},            {"NAME = 'smi*'", true, true, true},
      {"NAME = 'SMI*'", false, true, false},       {"'SMI*' = 'SMI*'", false, true, true},
      {"'abc' = 'ABC'", false, false, false},      {"'abc' < 'ABC'", false, false, false},
      {"'ABC' < 'abc'", false, false, true},       {"'Ёлка' = '*ЛК*'", true, true, true},
  };
  for (const Case& c : cases) {
    Parser->SetWildcardMatch(c.Wildcards);
    Parser->SetIgnoreCase(c.IgnoreCase);
    EXPECT_EQ(Eval(c.Text), std::string("B:") + (c.Value ? "true" : "false"))
        << c.Text << " wildcards " << c.Wildcards << " ignore case " << c.IgnoreCase;
  }
  // Switching the case mode compiles the current text again.
  Parser->SetWildcardMatch(false);
  Parser->SetIgnoreCase(true);
  Parser->SetExpression("NAME = 'smithson'");
  EXPECT_EQ(Value(), "B:true");
  Parser->SetIgnoreCase(false);
  EXPECT_EQ(Parser->Text(), "NAME = 'smithson'");
  EXPECT_EQ(Value(), "B:false");
}

TEST_F(TExprFixture, Errors) {
  struct Case {
    const char* Text;
    const char* Error;
  } cases[] = {
      {"(1+2", "EParserException: Unequal brackets"},
      {"1+2)", "EParserException: Unequal brackets"},
      {"1 2", "EParserException: Missing operator between '1' and '2'"},
      {"QTY 'x'", "EParserException: Missing operator between 'QTY' and ''x''"},
      {") + (", "EParserException: Missing closing bracket"},
      {"(1)(2)", "EParserException: Missing operator between )("},
      {"(1)2", "EParserException: Missing operator between ) and constant/variable"},
      {"QTY(2)", "EParserException: Missing operator between constant/variable and ("},
      {"1,2", "EParserException: Operator/function missing"},
      {",", "EParserException: Operator/function missing"},
      {"UPPER()", "EParserException: Function or operand has too few arguments"},
      {"SUBSTR('a', 1)", "EParserException: Function or operand has too few arguments"},
      {"SUBSTR('abc',,2)", "EParserException: Function or operand has too few arguments"},
      {"SUBSTR('abc', , NOT)", "EParserException: Function or operand has too few arguments"},
      {"STR(0, , NOT)", "EParserException: Argument type mismatch"},
      {"UPPER(1)", "EParserException: Argument type mismatch"},
      {"STR('a')", "EParserException: Argument type mismatch"},
      {"UPPER('a','b')", "EParserException: Function or operand has too many arguments"},
      {"STR(1,2,3,4,5,6,7)", "EParserException: Function or operand has too many arguments"},
      {"1.5E", "EDbfError: Index based on unknown field \"E\"."},
      {"1.5E+", "EDbfError: Index based on unknown field \"E\"."},
      {"1.5E3x", "EDbfError: Index based on unknown field \"x\"."},
      {"'abc", "EParserException: Missing closing quote of 'abc"},
      {"'it''s", "EParserException: Missing closing quote of 'it''s"},
      {"12abc", "EParserException: Missing operator between '12' and 'abc'"},
      // Operators on the wrong kinds or counts of operands.
      {"'A'+1", "EParserException: Operator \"+\" cannot take text 'A' and integer 1"},
      {"NAME > 5", "EParserException: Operator \">\" cannot take text NAME and integer 5"},
      {"NOT QTY", "EParserException: Operator \"NOT\" cannot take integer QTY"},
      {"-'x'", "EParserException: Operator \"-\" cannot take text 'x'"},
      {"-(QTY > 1)", "EParserException: Operator \"-\" cannot take boolean"},
      {"+5", "EParserException: Function or operand has too few arguments"},
      {"QTY +", "EParserException: Function or operand has too few arguments"},
      // Names that are no field, aliases.
      {"zzz", "EDbfError: Index based on unknown field \"zzz\"."},
      {"UPPER + 'x'", "EDbfError: Index based on unknown field \"UPPERCASE\"."},
      {"$G", "EDbfError: Index based on unknown field \"$G\"."},
      {"[NAME]", "EDbfError: Index based on unknown field \"[\"."},
      {"NOTES", "EDbfError: Field \"NOTES\" is an invalid field type to base index on."},
      {"NOTES + 'x'", "EDbfError: Field \"NOTES\" is an invalid field type to base index on."},
      // The platform's errors.
      {"1/0", "EDivByZero: Division by zero"},
      {"$1FFFFFFFFFFFFFFFF", "EConvertError: \"$1FFFFFFFFFFFFFFFF\" is an invalid integer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Raised([&] { Parser->SetExpression(c.Text); }), c.Error) << c.Text;
    EXPECT_EQ(Parser->Text(), "");
    EXPECT_EQ(Parser->ResultType(), xtUnknown) << c.Text;
  }
  // A division by zero that depends on a field raises while evaluating;
  // the compiled list stays usable.
  Parser->SetExpression("QTY/(QTY-7)");
  EXPECT_EQ(Raised([&] { Parser->EvaluateRecord(Record.data()); }), "EDivByZero: Division by zero");
  SetNumber("QTY", 8);
  EXPECT_EQ(Value(), "I:8");
}

TEST(ExprParser, PlainParserErrorsAndVariables) {
  auto* p = new TPlainParser();
  EXPECT_EQ(Raised([&] { p->Compile("nothing + 1"); }), "EParserException: Unknown variable 'nothing' found.");
  EXPECT_EQ(Raised([&] { p->Compile("UPPER + 'x'"); }),
            "EParserException: No function with this name, remove brackets for variable");
  p->Compile("DEFINED * 2");
  p->Evaluate();
  EXPECT_EQ(GetRaw<Integer>(p->ResultBuffer()), 84);
  p->Value = 5;
  p->Evaluate();
  EXPECT_EQ(GetRaw<Integer>(p->ResultBuffer()), 10);
  EXPECT_EQ(Raised([] { TFunction::CreateRoutine("F", "", "IIIIIII", 1, xtInteger, nullptr, "")->Free(); }),
            "EParserException: Too many arguments");
  auto* tokens = new TExprCollection();
  tokens->Add(GeneralWords()->Find("("));
  EXPECT_EQ(Raised([&] { tokens->CheckBrackets(); }), "EParserException: Unequal brackets");
  tokens->Free();
  // Deep trees are refused before anything walks them.
  std::string chain = "1";
  for (int i = 0; i < 20000; ++i) chain += "+1";
  EXPECT_EQ(Raised([&] { p->Compile(chain); }), "EParserException: Expression nested too deeply");
  std::string nested = "DEFINED";
  for (int i = 0; i < 300; ++i) nested = "UPPER(STR(" + nested + "))";
  EXPECT_EQ(Raised([&] { p->Compile(nested); }), "EParserException: Expression nested too deeply");
  chain = "1";
  for (int i = 0; i < 400; ++i) chain += "+1";
  p->Compile(chain);
  p->Evaluate();
  EXPECT_EQ(GetRaw<Integer>(p->ResultBuffer()), 401);
  // Texts with no expression compile to nothing.
  for (const char* text : {"", "  ", "()", "(())"}) {
    p->ClearCompiled();
    p->Compile(text);
    EXPECT_FALSE(p->IsCompiled()) << text;
    EXPECT_EQ(p->ResultType(), xtUnknown);
    p->Evaluate();
  }
  p->Free();
}

TEST(ExprParser, FoldingMakesConstants) {
  auto* p = new TPlainParser();
  p->Compile("'a' + 'b'");
  ASSERT_TRUE(p->IsCompiled());
  EXPECT_EQ(p->FirstNode()->Next, nullptr);
  EXPECT_TRUE(p->FirstNode()->Word->Is<TStringConstant>());
  p->Compile("STR(3.5 * 2, 4) + 'x'");
  EXPECT_EQ(p->FirstNode()->Next, nullptr);
  p->Evaluate();
  EXPECT_STREQ(reinterpret_cast<char*>(p->ResultBuffer()), "   7x");
  p->Compile("2*3+4 = 10");
  EXPECT_EQ(p->FirstNode()->Next, nullptr);
  EXPECT_TRUE(p->FirstNode()->Word->Is<TBooleanConstant>());
  p->Compile("DEFINED + 2*3");  // the constant part folds, the variable stays
  int nodes = 0;
  for (TExprNode* n = p->FirstNode(); n; n = n->Next) ++nodes;
  EXPECT_EQ(nodes, 3);
  p->Folding = false;
  p->Compile("'a' + 'b'");
  EXPECT_NE(p->FirstNode()->Next, nullptr);  // two value nodes, no node for "+"
  EXPECT_EQ(p->FirstNode()->Next->Next, nullptr);
  p->Evaluate();
  EXPECT_STREQ(reinterpret_cast<char*>(p->ResultBuffer()), "ab");
  p->ClearCompiled();
  EXPECT_EQ(p->Constants()->Count(), 0);
  p->Free();
}

TEST(ExprWords, ListsAndBuffers) {
  auto* constant = new TStringConstant("'abc'");
  EXPECT_EQ(constant->Name(), "'abc'");
  EXPECT_EQ(constant->Value(), "abc");
  constant->Free();
  for (auto [token, value] : {std::pair{"'abc\"", "'abc\""}, {"'", ""}, {"\"a'b\"", "a'b"}}) {
    auto* c = new TStringConstant(token);
    EXPECT_EQ(c->Value(), value) << token;
    c->Free();
  }
  // A fixed length takes exactly that many bytes, zero bytes included.
  char raw[] = "ab\0defghijk";
  char* text = raw;
  auto* var = new TStringVariable("V", &text);
  var->SetFixedLength(10);
  TExprNode node;
  Byte* buffer = NewExprBuffer();
  Byte* pos = buffer;
  Integer size = 32;
  node.Dest = new TDynamicType(&buffer, &pos, &size);
  node.ArgValue[0] = var->ValueRef();
  node.ArgValue[1] = reinterpret_cast<Byte*>(var->LengthRef());
  ExprValue::StringVariable(&node);
  EXPECT_EQ(pos - buffer, 10);
  EXPECT_EQ(std::memcmp(buffer, raw, 10), 0);
  node.Dest->Free();
  FreeExprBuffer(buffer);
  // Growth in steps of 32: a 32-byte buffer that must hold 40 bytes becomes
  // 64, one that must hold 64 becomes 96.
  for (auto [needed, grown] : {std::pair{40, 64}, {64, 96}, {32, 32}}) {
    buffer = pos = NewExprBuffer();
    size = 32;
    TDynamicType dest(&buffer, &pos, &size);
    dest.EnsureRoom(needed);
    EXPECT_EQ(size, grown) << needed;
    FreeExprBuffer(buffer);
  }
  var->Free();

  // Aliases find the word in name order; a word held by two lists survives
  // the first one's disposal.
  auto* a = new TExpressList();
  auto* b = new TExpressList();
  TFunction* f = TFunction::CreateRoutine("LONGNAME", "LN", "S", 1, xtString, nullptr, "");
  a->AddSorted(new TComma());
  a->AddSorted(f);
  b->AddSorted(f);
  EXPECT_EQ(a->Find("ln"), f);
  EXPECT_EQ(a->Find("LongName"), f);
  Integer index = -1;
  const AnsiString key = "LN";
  EXPECT_TRUE(a->FindKey(&key, index));
  EXPECT_EQ(a->Word(index), f);
  EXPECT_EQ(f->ListRefs, 2u);
  a->Free();
  EXPECT_EQ(f->ListRefs, 1u);
  EXPECT_EQ(b->Find("LN"), f);
  b->Free();
}

TEST_F(TExprFixture, FieldVariables) {
  // A single field is handed out without compiling.
  Parser->SetExpression("NAME");
  EXPECT_FALSE(Parser->IsComplex());
  EXPECT_FALSE(Parser->IsCompiled());
  EXPECT_EQ(Parser->ResultType(), xtString);
  EXPECT_EQ(Parser->ResultLength(), -1);  // trimmed text
  Parser->SetTextMode(txRaw);
  EXPECT_EQ(Parser->ResultLength(), 10);
  EXPECT_EQ(Value(), "S:Smithson  ");
  EXPECT_EQ(Eval("NAME + '|'"), "S:Smithson  |");
  Parser->SetTextMode(txConverted);
  EXPECT_EQ(Eval("RU + '|'"), "S:Ёлка|");  // the whole field, not its size in UTF-8 bytes
  Parser->SetTextMode(txTrimmed);
  EXPECT_EQ(Eval("RU + '|'"), "S:Ёлка|");
  EXPECT_EQ(Eval("QTY + QTY * QTY"), "I:56");
  EXPECT_EQ(Parser->FieldVarCount(), 1);
  EXPECT_EQ(Eval("QTY"), "I:7");
  EXPECT_EQ(Parser->ResultLength(), 4);
  EXPECT_EQ(Eval("PRICE"), "F:12.5");
  EXPECT_EQ(Eval("BORN"), "D:20210301");
  EXPECT_EQ(Eval("EMPTY"), "D:18991230");
  EXPECT_EQ(Eval("YES"), "B:true");
  Set("NAME", nullptr);
  EXPECT_EQ(Eval("NAME + '|'"), "S:|");
  // Currency fields cannot enter expressions.
  TDbfFile* fox = CreateMemoryTable(xFoxPro, {{"AMOUNT", 'Y'}});
  auto* p = new TDbfParser(fox);
  EXPECT_EQ(Raised([&] { p->SetExpression("AMOUNT > 1"); }),
            "EDbfError: Field \"AMOUNT\" is an invalid field type to base index on.");
  p->Free();
  fox->Free();
}

TEST_F(TExprFixture, EvaluatingAllocatesNothing) {
  const char* filters[] = {
      "QTY * PRICE > 50 AND NAME = 'smith*' OR NOT FLAG AND SUBSTR(NAME, 1, 2) = 'Sm'",
      "UPPER(NAME) + LOWER(RU) + STR(QTY, 6) + DTOS(BORN) = 'x'",
      "BIG / QTY > 1000 AND RU = '*лк*'",
  };
  Parser->SetWildcardMatch(true);
  for (const char* filter : filters) {
    Parser->SetExpression(filter);
    Parser->EvaluateRecord(Record.data());  // buffers reach their working size
    TAllocationCount count;
    for (int i = 0; i < 100; ++i) {
      SetNumber("QTY", i % 17 + 1);
      Parser->EvaluateRecord(Record.data());
    }
    EXPECT_EQ(count.Count(), 0) << filter;
  }
}

TEST(ExprFilter, CountMatchesAnOutsideScript) {
  if (!HavePythonModule("dbf") || !HavePythonModule("dbfread"))
    GTEST_SKIP() << "needs python3-dbf and python3-dbfread";
  TTempDir dir;
  std::string table = dir.File("big.dbf");
  const std::string script = std::string(TestDir()) + "/dbf/scripts/filter_count.py";
  int status = 0;
  std::string expected = RunProgram({"/usr/bin/python3", "-B", script, table}, &status);
  ASSERT_EQ(status, 0);
  // One line per filter: the count, a tab, the filter text.
  std::size_t pos = 0;
  int filters = 0;
  while (pos < expected.size()) {
    std::size_t end = expected.find('\n', pos);
    std::string line = expected.substr(pos, end - pos);
    pos = end + 1;
    std::size_t tab = line.find('\t');
    std::string count = line.substr(0, tab), filter = line.substr(tab + 1);
    std::vector<std::string> args = {DbfTool(), "count", table, filter};
    if (filter.find('*') != std::string::npos) args.push_back("--wildcards");
    EXPECT_EQ(RunProgram(args), count + "\n") << filter;
    ++filters;
  }
  EXPECT_GE(filters, 4);
}

}  // namespace
