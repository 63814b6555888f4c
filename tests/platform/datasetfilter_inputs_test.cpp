// Filter texts as a new user writes them, beyond the documented forms: the
// platform's buffered dataset's results for each (tests/oracle/dataset/
// filterinputs.pas) but where it is plainly wrong or refuses what the
// language reads; texts deep and long enough to exhaust a recursive
// parser; filters over a dataset being edited, toggled and joined with the
// filter event.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/bufdataset/bufdataset.h"
#include "platform/dataset/fields.h"
#include "tests/platform/oracle_lines.h"

namespace {

std::string Raised(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const RaisedException& e) {
    return std::string(e.Object()->ClassName()) + ": " + e.Object()->Message();
  }
  return "";
}

// The rows of tests/oracle/dataset/filterinputs.pas: the sixth is Null but
// for its ID.
TOwned<TBufDataset> MakeRows() {
  TOwned<TBufDataset> d(new TBufDataset(nullptr));
  d->FieldDefs()->Add("ID", ftInteger);
  d->FieldDefs()->Add("S", ftString, 20);
  d->FieldDefs()->Add("I", ftInteger);
  d->FieldDefs()->Add("F", ftFloat);
  d->FieldDefs()->Add("B", ftBoolean);
  d->FieldDefs()->Add("FIRST NAME", ftString, 20);
  d->CreateDataset();
  const struct {
    const char* S;
    Integer I;
    double F;
    bool B;
  } rows[] = {{"It's", 7, 0.5, true}, {"ёлка", 2, -1.5, false}, {"Ёлка", 0, 0, true},
              {"a\"b", -7, 1e300, false}, {"abc", 100, 2.5, true}};
  Integer id = 0;
  for (const auto& row : rows) {
    d->Append();
    d->FieldByName("ID")->SetAsInteger(++id);
    d->FieldByName("S")->SetAsString(row.S);
    d->FieldByName("I")->SetAsInteger(row.I);
    d->FieldByName("F")->SetAsFloat(row.F);
    d->FieldByName("B")->SetAsBoolean(row.B);
    d->FieldByName("FIRST NAME")->SetAsString(row.S);
    d->Post();
  }
  d->Append();
  d->FieldByName("ID")->SetAsInteger(++id);
  d->Post();
  return d;
}

// The IDs of the rows shown, joined by commas.
std::string Shown(TDataSet* ADataSet) {
  std::string ids;
  ADataSet->First();
  while (!ADataSet->Eof()) {
    if (!ids.empty()) ids += ",";
    ids += ADataSet->FieldByName("ID")->AsString();
    ADataSet->Next();
  }
  return ids;
}

// The rows the filter keeps with the options, or "!" and what it raised.
std::string Kept(TDataSet* ADataSet, const std::string& AOptions, const std::string& AFilter) {
  TFilterOptions options;
  if (AOptions.find('i') != std::string::npos) options = options + TFilterOptions{foCaseInsensitive};
  if (AOptions.find('n') != std::string::npos) options = options + TFilterOptions{foNoPartialCompare};
  ADataSet->SetFilterOptionsValue(options);
  std::string ids;
  const std::string raised = Raised([&] {
    ADataSet->SetFilter(AFilter);
    ADataSet->SetFilteredValue(true);
    ids = Shown(ADataSet);
  });
  return raised.empty() ? ids : "!" + raised;
}

// A filter event that keeps the rows of even IDs, counting its calls.
struct TEvenIds {
  Integer Calls = 0;
  void Filter(TDataSet* ADataSet, bool& AAccept) {
    ++Calls;
    AAccept = ADataSet->FieldByName("ID")->AsInteger() % 2 == 0;
  }
};

}  // namespace

TEST(DataSetFilterInputs, AsThePlatform) {
  // Where the language reads what the platform refuses, names what is
  // wrong where the platform names another word (an operator's sign as an
  // "unknown field") or crashes, or where the platform is plainly wrong.
  const std::map<std::string, std::string> departures = {
      // Texts: an unclosed quote raises (the platform compares with the
      // rest); concatenation with a field (the platform keeps nothing).
      {"\tS = 'abc", "!EParserException: Missing closing quote of 'abc"},
      {"\tS + 'x' = 'abcx'", "5"},
      {"i\tS = '*'", "1,2,3,4,5,6"},
      // Signs: doubled, and the unary plus named as missing an operand.
      {"\t- - I = 7", "1"},
      {"\t--I = 7", "1"},
      {"\tI = +7", "!EParserException: Function or operand has too few arguments"},
      {"\t+I = 7", "!EParserException: Function or operand has too few arguments"},
      // Number literals: floats with exponents of either case, past a
      // double's range, below its smallest (0), decimals past Int64.
      {"\tI = 7e0", "1"},
      {"\tF = 5E-1", "1"},
      {"\tF = 5e-1", "1"},
      {"\tI = 1e309", "!EConvertError: \"1e309\" is an invalid float"},
      {"\tI < 1e309", "!EConvertError: \"1e309\" is an invalid float"},
      {"\tF < 1e-400", "2"},
      {"\tI < 99999999999999999999999999999999999999", "1,2,3,4,5,6"},
      // Arithmetic: equal precedence groups to the left; float errors as the
      // platform's unit reports them, also where it failed to read the
      // literal.
      {"\tI - 1 - 1 = 5", "1"},
      {"\tI / 2 * 2 = I", "2,3,5,6"},
      {"\tF / 0 > 1", "!EZeroDivide: Floating point division by zero"},
      {"\tF * 1e300 > 0", "!EOverflow: Floating point overflow"},
      {"\t-F * 1e300 < 0", "!EOverflow: Floating point overflow"},
      // Booleans compare with no operator, by name.
      {"\tB = 1", "!EParserException: Operator \"=\" cannot take boolean B and integer 1"},
      {"\tI = 7 AND B = B", "!EParserException: Operator \"=\" cannot take boolean B and boolean B"},
      {"\tB = NOT B", "!EParserException: Function or operand has too few arguments"},
      {"\tB <> B", "!EParserException: Operator \"<>\" cannot take boolean B and boolean B"},
      {"\tNOT B = B", "!EParserException: Operator \"=\" cannot take boolean B and boolean B"},
      {"\tI > 5 = B", "!EParserException: Operator \"=\" cannot take boolean and boolean B"},
      {"\tI = 7 = B", "!EParserException: Operator \"=\" cannot take boolean and boolean B"},
      // Names in brackets are fields (the platform cannot name one with a
      // blank).
      {"\t[FIRST NAME] = 'abc'", "5"},
      {"\t[S] = 'abc'", "5"},
      {"\t[I] > 5", "1,5"},
      // SUBSTR counts letters and starts at 1 at the least; STR fills a
      // width too small with what the platform crashed on.
      {"\tSUBSTR(S, 0, 2) = 'ab'", "5"},
      {"\tSUBSTR(S, -1, 2) = 'ab'", "5"},
      {"\tSUBSTR(S, 0, 2) = ''", "6"},
      {"\tSUBSTR(S, 1, -1) = ''", "1,2,3,4,5,6"},
      {"\tSUBSTR(S, 1, 1) = 'ё'", "2"},
      {"\tSUBSTR(S, 1, 2) = 'ё'", ""},
      {"\tSUBSTR(S, 2, 100) = 'bc'", "5"},
      {"\tSTR(I) = '7'", "1"},
      {"\tSTR(I, 1) = '*'", "1,2,3,4,5,6"},
      {"\tSTR(I, -1) = ''", "1,2,3,4,5,6"},
      // Malformed texts: what is missing (the platform names an operator as
      // an unknown field, or crashes).
      {"\tS = 'abc' AND", "!EParserException: Function or operand has too few arguments"},
      {"\tS = 'abc' OR", "!EParserException: Function or operand has too few arguments"},
      {"\tAND", "!EParserException: Function or operand has too few arguments"},
      {"\tI = ()", "!EParserException: Function or operand has too few arguments"},
      {"\tI =", "!EParserException: Function or operand has too few arguments"},
      {"\t= 1", "!EParserException: Function or operand has too few arguments"},
      {"\tI = 7 I = 7", "!EParserException: Missing operator between '7' and 'I'"},
      {"\t()", "!EParserException: Operator/function missing"},
      {"\t(())", "!EParserException: Operator/function missing"},
      // Blanks filter nothing; a value that is no condition raises (the
      // platform keeps the rows whose value is not zero).
      {"\t ", "1,2,3,4,5,6"},
      {"\t1", "!EParserException: The filter \"1\" gives integer values, not True or False"},
      {"\t'x'", "!EParserException: The filter \"'x'\" gives text values, not True or False"},
      {"\tI", "!EParserException: The filter \"I\" gives integer values, not True or False"},
  };
  // The platform names any word it cannot read as an unknown field.
  const std::regex unknownName("!EDatabaseError: Index based on unknown field \"(.*)\"\\.");
  const std::vector<std::string> lines = oracle_lines::ReadLines("dataset/filterinputs.out");
  ASSERT_EQ(lines.size(), 156u);
  std::size_t departed = 0;
  for (const std::string& line : lines) {
    const std::size_t first = line.find('\t'), last = line.rfind('\t');
    ASSERT_NE(first, last) << line;
    const std::string options = line.substr(0, first), filter = line.substr(first + 1, last - first - 1);
    std::string expected = std::regex_replace(line.substr(last + 1), unknownName,
                                              "!EDatabaseError: Unknown field \"$1\" in the filter.");
    if (auto it = departures.find(options + "\t" + filter); it != departures.end()) {
      EXPECT_NE(expected, it->second) << "the platform agrees now: " << line;
      expected = it->second;
      ++departed;
    }
    TOwned<TBufDataset> d = MakeRows();
    EXPECT_EQ(Kept(d.get(), options, filter), expected) << "options '" << options << "': " << filter;
  }
  EXPECT_EQ(departed, departures.size());
}

// Texts deep or long enough to exhaust a recursive parser's stack: every
// one keeps its rows or raises, and none crashes (10^5 brackets and letters,
// chains of 10^4 operators).
TEST(DataSetFilterInputs, DeepAndLongTexts) {
  auto repeat = [](const std::string& AText, int ACount) {
    std::string out;
    out.reserve(AText.size() * static_cast<std::size_t>(ACount));
    for (int i = 0; i < ACount; ++i) out += AText;
    return out;
  };
  std::string alternatives = "I = 1";
  for (int i = 1; i <= 10000; ++i) alternatives += " OR I = " + std::to_string(i);
  std::string longText = "S = '" + repeat("ж", 100000) + "'";
  const struct {
    std::string Filter;
    const char* Kept;
  } cases[] = {
      // Brackets around the whole text, or around one operand, any deep.
      {repeat("(", 100000) + "I = 7" + repeat(")", 100000), "1"},
      {"I = " + repeat("(", 100000) + "7" + repeat(")", 100000), "1"},
      // A chain of alternatives or conditions of any length.
      {alternatives, "1,2,5"},
      {"I > -8" + repeat(" AND I <> 2", 10000), "1,3,4,5,6"},
      // A tree as deep as the nesting: refused past its limit.
      {repeat("(I = 7 AND ", 100000) + "B" + repeat(")", 100000),
       "!EParserException: Expression nested too deeply"},
      {repeat("NOT ", 10000) + "B", "!EParserException: Expression nested too deeply"},
      {"I = " + repeat("-", 10000) + "I", "!EParserException: Expression nested too deeply"},
      {"I = 0" + repeat(" + 0", 1000), "!EParserException: Expression nested too deeply"},
      {"I = 0" + repeat(" + 0", 400), "3,6"},
      {repeat("NOT ", 400) + "B", "1,3,5"},
      // A literal of any length.
      {longText, ""},
      {"S < '" + repeat("ё", 100000) + "'", "1,2,3,4,5,6"},
      // Blanks of any length filter nothing.
      {repeat(" ", 100000), "1,2,3,4,5,6"},
  };
  for (const auto& c : cases) {
    TOwned<TBufDataset> d = MakeRows();
    EXPECT_EQ(Kept(d.get(), "", c.Filter), c.Kept) << c.Filter.substr(0, 80);
  }
}

// A filter over a dataset being edited, switched off and on, with the
// filter event: a posted row that no longer passes leaves the view, a
// change of the filter while editing posts the edit (the platform stays in
// the edit and shows the stored values, losing it), the event and the
// text must both accept a row.
TEST(DataSetFilterInputs, EditsTogglesAndTheEvent) {
  TOwned<TBufDataset> d(new TBufDataset(nullptr));
  d->FieldDefs()->Add("ID", ftInteger);
  d->FieldDefs()->Add("I", ftInteger);
  d->CreateDataset();
  for (Integer k = 1; k <= 6; ++k) {
    d->Append();
    d->FieldByName("ID")->SetAsInteger(k);
    d->FieldByName("I")->SetAsInteger(k * 10);
    d->Post();
  }
  d->SetFilter("I > 25");
  d->SetFilteredValue(true);
  EXPECT_EQ(Shown(d.get()), "3,4,5,6");
  d->First();
  d->Edit();
  d->FieldByName("I")->SetAsInteger(1);
  d->Post();
  EXPECT_EQ(d->FieldByName("ID")->AsInteger(), 4);
  EXPECT_EQ(Shown(d.get()), "4,5,6");
  d->Append();
  d->FieldByName("ID")->SetAsInteger(7);
  d->FieldByName("I")->SetAsInteger(2);
  d->Post();
  EXPECT_EQ(Shown(d.get()), "4,5,6");
  d->First();
  d->Edit();
  d->FieldByName("I")->SetAsInteger(3);
  d->SetFilter("I < 50");
  EXPECT_EQ(d->State(), dsBrowse);
  EXPECT_EQ(Shown(d.get()), "1,2,3,4,7");
  d->SetFilteredValue(false);
  EXPECT_EQ(Shown(d.get()), "1,2,3,4,5,6,7");
  d->SetFilteredValue(true);
  EXPECT_EQ(Shown(d.get()), "1,2,3,4,7");
  // A filter that does not compile leaves the one before.
  EXPECT_EQ(Raised([&] { d->SetFilter("NOSUCH > 1"); }), "EDatabaseError: Unknown field \"NOSUCH\" in the filter.");
  EXPECT_EQ(d->Filter(), "I < 50");
  EXPECT_EQ(Shown(d.get()), "1,2,3,4,7");
  // The event joins the text: both accept, or the row is hidden.
  TEvenIds even;
  Integer& calls = even.Calls;
  d->OnFilterRecord = TFilterRecordEvent::Of<&TEvenIds::Filter>(&even);
  d->SetFilteredValue(false);
  d->SetFilteredValue(true);
  EXPECT_EQ(Shown(d.get()), "2,4");
  d->SetFilter("");
  EXPECT_EQ(Shown(d.get()), "2,4,6");
  d->SetFilter("I > 1000");
  calls = 0;
  EXPECT_EQ(Shown(d.get()), "");
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(d->Locate("ID", 3, {}));
  d->SetFilteredValue(false);
  EXPECT_TRUE(d->Locate("ID", 3, {}));
}
