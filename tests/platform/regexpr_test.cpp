#include "platform/regexpr/regexpr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "oracle_lines.h"
#include "platform/classes/lists.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

namespace {

using oracle_lines::Escape;
using oracle_lines::Unescape;

std::string Describe(const std::function<std::string()>& AAction) {
  try {
    return AAction();
  } catch (const RaisedException& e) {
    return std::string("! ") + e.Object()->ClassName() + ": " + Escape(e.Object()->Message());
  }
}


TEST(RegExpr, MatchesAsThePlatformsEngine) {
  const auto lines = oracle_lines::ReadLines("regexpr/matches.out");
  std::size_t cases = 0;
  for (std::size_t i = 0; i < lines.size();) {
    ASSERT_TRUE(lines[i].starts_with("== ")) << lines[i];
    const auto fields = oracle_lines::SplitTabs(lines[i].substr(3));
    ASSERT_EQ(fields.size(), 3u);
    std::vector<std::string> expected;
    for (++i; i < lines.size() && !lines[i].starts_with("== "); ++i) expected.push_back(lines[i]);
    std::vector<std::string> actual;
    TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
    try {
      if (!fields[1].empty()) r->SetModifierStr(fields[1]);
      r->SetExpression(Unescape(fields[0]));
      bool found = r->Exec(Unescape(fields[2]));
      if (!found) actual.push_back("none");
      for (int n = 0; found && n < 8; ++n) {
        std::string line = std::to_string(r->SubExprMatchCount()) + "\t";
        for (Integer g = 0; g <= r->SubExprMatchCount(); ++g)
          line += std::to_string(r->MatchPos(g)) + "," + std::to_string(r->MatchLen(g)) + ",[" + Escape(r->Match(g)) +
                  "] ";
        actual.push_back(line);
        found = r->ExecNext();
      }
    } catch (const RaisedException& e) {
      actual.push_back(std::string("! ") + e.Object()->ClassName() + ": " + Escape(e.Object()->Message()) + "\t" +
                       std::to_string(r->LastError()));
    }
    EXPECT_EQ(actual, expected) << lines[i - expected.size() - 1];
    ++cases;
  }
  EXPECT_EQ(cases, 83u);
}

// The steps of tests/oracle/regexpr/templates.pas.
class TTemplateSteps {
 public:
  std::vector<std::string> Lines;
  std::string Name;
  TOwned<TRegExpr> R = MakeOwned<TRegExpr>();
  TOwned<TStringList> L = MakeOwned<TStringList>();

  void Put(const std::string& AValue) { Lines.push_back(Name + "\t" + Escape(AValue)); }
  void Try(const std::string& AName, const std::function<std::string()>& AAction) {
    Name = AName;
    const std::string result = Describe(AAction);
    Lines.push_back(Name + "\t" + (result.starts_with("! ") ? result : Escape(result)));
  }
  std::string Pieces() {
    std::string s = std::to_string(L->Count());
    for (Integer j = 0; j < L->Count(); ++j) s += " [" + L->Strings(j) + "]";
    return s;
  }
  static std::string B(bool V) { return V ? "True" : "False"; }

  void Run() {
    Name = "defaults";
    Put(R->ModifierStr() + "|" + R->SpaceChars() + "|" + R->WordChars() + "|" + R->LineSeparators() + "|" +
        R->LinePairedSeparator());
    Name = "default modifiers";
    Put(B(R->ModifierI()) + B(R->ModifierR()) + B(R->ModifierS()) + B(R->ModifierG()) + B(R->ModifierM()) +
        B(R->ModifierX()));
    Name = "fresh counts";
    Put(std::to_string(R->SubExprMatchCount()) + " " + std::to_string(R->LastError()) + " " +
        std::to_string(R->CompilerErrorPos()));
    R->SetModifierStr("i-s");
    Name = "modifier text i-s";
    Put(R->ModifierStr());
    R->SetModifierM(true);
    Name = "modifier text with m";
    Put(R->ModifierStr());
    R->SetModifierStr("-gsr");
    Name = "modifier text -gsr";
    Put(R->ModifierStr());
    R->SetModifierStr("gsr-imx");
    Name = "modifier text back";
    Put(R->ModifierStr());
    Try("modifier text bad", [&] {
      R->SetModifierStr("q");
      return R->ModifierStr();
    });
    R->SetExpression("(\\w+)-(\\d+)(x)?");
    Name = "exec";
    const bool found = R->Exec("id abc-42 z");
    Put(B(found) + " " + std::to_string(R->SubExprMatchCount()));
    for (const char* t : {"$0", "$1 $2", "${1}0", "$10", "[$3]", "$9", "\\$1", "$$", "\\n\\t\\\\", "$", "${", "${x}",
                          "a$", "\\", "$-", "\\x41", "\\\\$1", "\\u$1", "\\U$1-\\l$2", "x\\uy\\Uzw", "\\L\\u$1",
                          "\\u\\L$1", "\\U${1}x", "$1\\u", "\\U$1\\E", "\\u\\u$1", "\\U$3|", "\\l\\U$1$1"})
      Try(std::string("substitute ") + t, [&] { return R->Substitute(t); });
    auto replace = [&](const char* P, const char* S, const char* T, bool U) {
      Try(std::string("replace ") + P + " " + T + " " + B(U), [&] { return ReplaceRegExpr(P, S, T, U); });
    };
    replace("(\\w+) (\\w+)", "hello world, foo bar", "$2 $1", true);
    replace("(\\w+) (\\w+)", "hello world, foo bar", "$2 $1", false);
    replace("o", "foo boo", "0", true);
    replace("x*", "abc", "-", true);
    replace("b", "abc", "[$0$0]", true);
    replace("(a)|(b)", "ab", "<$1|$2>", true);
    replace("z", "abc", "y", true);
    replace("^", "abc", ">", true);
    replace("(\\w+) (\\w+)", "hello world, foo bar", "\\u$1 \\U$2", true);
    replace("(\\w+) (\\w+)", "HELLO WORLD", "\\l$1 \\L$2", true);
    replace("(\\w+) (\\w+)", "hello world", "\\u$1 \\U$2", false);
    auto split = [&](const char* P, const char* S) {
      L->Clear();
      Try(std::string("split ") + P + " " + S, [&] {
        SplitRegExpr(P, S, L.get());
        return Pieces();
      });
    };
    split(",\\s*", "a, b,c,, d");
    split(",", ",a,");
    split(",", "");
    split(",", "abc");
    split("x*", "abc");
    split("\\s", "a b");
    R->SetExpression("-");
    L->Clear();
    R->Split("1-2--3", L.get());
    Name = "split method";
    Put(Pieces());
    auto sub = [&](const char* P, bool X) {
      L->Clear();
      Name = std::string("subexpressions ") + P + " " + B(X);
      const Integer n = RegExprSubExpressions(P, L.get(), X);
      Put(std::to_string(n) + " " + Pieces());
    };
    sub("(a(b)(?:c))|(d)", false);
    sub("(a", false);
    sub("a)", false);
    sub("[a", false);
    sub("a(b)c", false);
    sub("(a (?#x) b)", true);
    sub("(a) (b)", true);
    sub("\\(a\\)", false);
    sub("[(]a", false);
    sub("", false);
    for (const char* p : {"a(", "a)", "[a", "a**", "*a", "a{2,1}", "\\", "a{", "(?i", "x[z-a]", "a{99999}", "(?#x"}) {
      Name = std::string("error ") + p;
      R->SetExpression(p);
      try {
        R->Compile();
        Put("compiled");
      } catch (const RaisedException& e) {
        const Integer e1 = R->LastError();
        const Integer e2 = R->LastError();
        Lines.push_back(Name + "\t! " + e.Object()->ClassName() + ": " + Escape(e.Object()->Message()) + "\t" +
                        std::to_string(e1) + " " + std::to_string(e2));
      }
    }
    R->SetExpression("a");
    Try("exec next without exec", [&] { return B(R->ExecNext()); });
    Try("exec pos 0 on empty input", [&] { return B(R->ExecPos(0)); });
    R->SetInputString("abca");
    Try("exec pos 0", [&] { return B(R->ExecPos(0)); });
    Name = "last error after exec pos 0";
    const Integer e1 = R->LastError();
    Put(std::to_string(e1) + " " + std::to_string(R->LastError()));
    Name = "exec pos";
    const bool p2 = R->ExecPos(2);
    const std::string pos2 = std::to_string(R->MatchPos(0));
    const bool p5 = R->ExecPos(5);
    const bool p6 = R->ExecPos(6);
    const bool p1 = R->ExecPos(1);
    Put(B(p2) + " " + pos2 + " " + B(p5) + " " + B(p6) + " " + B(p1) + " " + std::to_string(R->MatchPos(0)));
    Name = "match out of range";
    Put(std::to_string(R->MatchPos(3)) + " " + std::to_string(R->MatchLen(3)) + " [" + R->Match(3) + "]");
    R->SetInputString("zz");
    Name = "input resets the match";
    Put(std::to_string(R->SubExprMatchCount()) + " " + std::to_string(R->MatchPos(0)) + " [" + R->Match(0) + "]");
    Name = "exec reg expr";
    Put(B(ExecRegExpr("\\d", "a1")) + B(ExecRegExpr("\\d", "ab")));
    Try("exec reg expr bad", [&] { return B(ExecRegExpr("(", "a")); });
  }
};

TEST(RegExpr, TemplatesSplitsAndErrorsAsThePlatformsEngine) {
  const auto expected = oracle_lines::ReadLines("regexpr/templates.out");
  TTemplateSteps steps;
  steps.Run();
  ASSERT_EQ(steps.Lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::string want = expected[i];
    // PCRE2 takes repeat counts up to 65535.
    if (want.starts_with("error a{99999}"))
      want = "error a{99999}\t! ERegExpr: TRegExpr compile: braces {} argument too big (pos 6)\t122 0";
    EXPECT_EQ(steps.Lines[i], want);
  }
}

// Copy(S, APos, ALen) of the script: characters from 1.
std::string Utf8Copy(const std::string& S, Int64 APos, Int64 ALen) {
  const std::size_t start = Utf8Offset(S, static_cast<std::size_t>(APos - 1));
  const std::size_t end = Utf8Offset(S, static_cast<std::size_t>(APos - 1 + ALen));
  return S.substr(start, end - start);
}

TEST(RegExpr, CyrillicAndPositionsInCharacters) {
  TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
  r->SetExpression("[а-я]+");
  const AnsiString text = "Съешь же ещё этих мягких булок";
  std::vector<std::string> words;
  for (bool found = r->Exec(text); found; found = r->ExecNext()) {
    words.push_back(r->Match(0));
    EXPECT_EQ(Utf8Copy(text, r->MatchPos(0), r->MatchLen(0)), r->Match(0));
  }
  // "ъешь": the capital С is not in the range; ё is (the r modifier).
  EXPECT_EQ(words, (std::vector<std::string>{"ъешь", "же", "ещё", "этих", "мягких", "булок"}));
  r->SetModifierR(false);
  r->Exec("ещё");
  EXPECT_EQ(r->Match(0), "ещ");
  r->SetModifierI(true);
  r->SetModifierR(true);
  r->SetExpression("[А-Я]+");
  r->Exec("Ёжик");
  EXPECT_EQ(r->Match(0), "Ёжик");
  r->SetExpression("ж.к");
  EXPECT_TRUE(r->Exec("ЁЖИК"));
  EXPECT_EQ(r->MatchPos(0), 2);
  EXPECT_EQ(r->MatchLen(0), 3);
  // Invalid UTF-8 is matched byte by byte.
  r->SetExpression("b");
  EXPECT_TRUE(r->Exec("\xFF\xFE" "ab"));
  EXPECT_EQ(r->MatchPos(0), 4);
  EXPECT_EQ(r->Substitute("[$0]"), "[b]");
}

// Walks over a text's matches: ExecPos from the end of each match, from
// before it, and from far back, each finds what ExecNext finds; positions
// count characters over plain, Cyrillic and non-UTF-8 texts (tens of
// thousands of matches: a walk that counted the text from its start at each
// step would take minutes here).
TEST(RegExpr, WalksWithExecPosFindWhatExecNextFinds) {
  struct TCase {
    const char* Name;
    std::string Word;
  };
  const TCase cases[] = {{"plain", "word"}, {"Cyrillic", "слово"}, {"stray bytes", "w\xFFrd\xD0"}};
  for (const TCase& c : cases) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += c.Word + (i % 7 == 0 ? "; " : " ") + "№" + std::to_string(i) + "\n";
    TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
    r->SetExpression("№\\d+");
    std::vector<std::pair<Int64, Int64>> next, pos;
    for (bool found = r->Exec(text); found; found = r->ExecNext()) next.emplace_back(r->MatchPos(0), r->MatchLen(0));
    ASSERT_EQ(next.size(), 20000u) << c.Name;
    for (bool found = r->ExecPos(1); found; found = r->ExecPos(r->MatchPos(0) + r->MatchLen(0)))
      pos.emplace_back(r->MatchPos(0), r->MatchLen(0));
    EXPECT_EQ(pos, next) << c.Name;
    // From one character before each match, backwards through the text.
    std::size_t wrong = 0;
    for (std::size_t i = next.size(); i-- > 0;) {
      if (!r->ExecPos(next[i].first - 1) || r->MatchPos(0) != next[i].first || r->MatchLen(0) != next[i].second ||
          r->Match(0) != "№" + std::to_string(i))
        ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << c.Name;
    const Int64 chars = static_cast<Int64>(Utf8Length(text));
    EXPECT_FALSE(r->ExecPos(chars + 1)) << c.Name;
    EXPECT_FALSE(r->ExecPos(chars + 2)) << c.Name;
    EXPECT_TRUE(r->ExecPos(next.back().first)) << c.Name;
    EXPECT_EQ(r->MatchPos(0), next.back().first) << c.Name;
  }
}

// The limit of steps grows with the subject: a linear search of a 20 MB
// text ends (with or without a match), where the 10 million steps of a
// short text would stop it; a pattern that backtracks without end still
// stops, over a short text and over a long one, and so does one that goes
// over the rest of the text from each start (the limit covers all the
// starts of a search).
TEST(RegExpr, TheStepLimitGrowsWithTheSubject) {
  std::string text;
  while (text.size() < (20u << 20)) text += "строка текста, line of text 0123456789 ";
  struct TCase {
    const char* Pattern;
    std::string Subject;
    std::string Outcome;
  };
  const std::string many(1 << 20, 'a');
  // Words and spaces, and no "@": "(\s|\w)*" goes to the end of the text
  // from each start, a search that grows with the square of the text.
  std::string words;
  while (words.size() < (1u << 20)) words += "line of text 0123456789 ";
  words.resize(1u << 20);
  const TCase cases[] = {
      {"(\\s|\\w)*@", words, "! ERegExpr: TRegExpr exec: the match went past the limit of 16777216 steps"},
      {"(\\s|\\w)*@", words.substr(0, 1 << 16) + "@", "1"},
      {".*;", text, "0"},
      {".*;", text + ";", "1"},
      {"(.*?)=", text + "=", "1"},
      {"(a+)+$", std::string(40, 'a') + "b",
       "! ERegExpr: TRegExpr exec: the match went past the limit of 10000000 steps"},
      {"(a+)+$", many + "b", "! ERegExpr: TRegExpr exec: the match went past the limit of 16777232 steps"},
  };
  for (const TCase& c : cases) {
    TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
    r->SetExpression(c.Pattern);
    EXPECT_EQ(Describe([&] { return std::to_string(r->Exec(c.Subject)); }), c.Outcome) << c.Pattern;
  }
}

// Starts that take many steps each are run again one at a time under
// larger limits: a walk finds what Python's finditer finds.
TEST(RegExpr, StartsOfManyStepsFindWhatPythonFinds) {
  std::string text;
  std::vector<std::pair<Int64, Int64>> expected;
  for (int copy = 0; copy < 50; ++copy)
    for (int k = 1; k <= 60; ++k) {
      if (k >= 10 && k % 3 != 0) expected.emplace_back(static_cast<Int64>(text.size()) + 1, 4 * k + 1);
      for (int i = 0; i < k; ++i) text += "abcd";
      text += k % 3 != 0 ? "x\n" : "y\n";
    }
  // Greedy: steps are counted going back from a line's end; lazy: going on.
  for (const char* pattern : {"(?:ab|cd){20,}x", "(?:ab|cd){20,}?x", "(ab|cd){20,}?x"}) {
    TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
    r->SetExpression(pattern);
    std::vector<std::pair<Int64, Int64>> found;
    for (bool more = r->Exec(text); more; more = r->ExecNext()) found.emplace_back(r->MatchPos(0), r->MatchLen(0));
    EXPECT_EQ(found.size(), 1700u) << pattern;
    EXPECT_EQ(found, expected) << pattern;
  }
}

TEST(RegExpr, CustomCharacterSets) {
  TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
  r->SetWordChars("ab");
  r->SetExpression("\\w+");
  r->Exec("xxabbay");
  EXPECT_EQ(r->Match(0), "abba");
  r->SetSpaceChars("_");
  r->SetExpression("\\s");
  EXPECT_FALSE(r->Exec("a b"));
  EXPECT_TRUE(r->Exec("a_b"));
  r->SetLineSeparators(";");
  r->SetLinePairedSeparator("");
  r->SetModifierM(true);
  r->SetWordChars("abcdef");
  r->SetExpression("^\\w+$");
  std::vector<std::string> lines;
  for (bool found = r->Exec("ab;cd\nef"); found; found = r->ExecNext()) lines.push_back(r->Match(0));
  EXPECT_EQ(lines, (std::vector<std::string>{"ab"}));
  EXPECT_THROW(r->SetLinePairedSeparator("aa"), RaisedException);
  EXPECT_EQ(r->LastError(), reeBadLinePairedSeparator);
}

TEST(RegExpr, RunawayBacktrackingRaises) {
  TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
  r->SetExpression("(a+)+$");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Describe([&] { return std::to_string(r->Exec(std::string(40, 'a') + "b")); }),
            "! ERegExpr: TRegExpr exec: the match went past the limit of 10000000 steps");
  EXPECT_EQ(r->LastError(), reeMatchLimit);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Linear patterns over long subjects: where the JIT stack runs out the
// interpreter goes on (the platform's engine overflows its stack here).
TEST(RegExpr, LongSubjectsOfLinearPatterns) {
  std::string ab;
  for (int i = 0; i < 256000; ++i) ab += "ab";
  for (const char* pattern : {"^(?:a|b)+$", "^(ab)+$", "^(a|b)*$"})
    for (std::size_t length : {std::size_t(128000), ab.size()}) {
      TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
      r->SetExpression(pattern);
      EXPECT_EQ(Describe([&] { return std::to_string(r->Exec(ab.substr(0, length))); }), "1")
          << pattern << " on " << length;
      EXPECT_EQ(r->MatchLen(0), static_cast<Int64>(length));
    }
  // The JIT stack grows with the subject: 16 MB of a repeated group
  // complete, as in Python.
  std::string longer;
  for (int i = 0; i < 4; ++i) longer += ab + ab + ab + ab;
  TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
  r->SetExpression("^(ab)+$");
  EXPECT_TRUE(r->Exec(longer.substr(0, 2 << 20)));
  EXPECT_EQ(Describe([&] { return std::to_string(r->Exec(longer + longer)); }), "1");
  EXPECT_EQ(r->MatchLen(0), static_cast<Int64>(2 * longer.size()));
  EXPECT_EQ(r->MatchPos(1), static_cast<Int64>(2 * longer.size() - 1));
}

// "." repeats without a backtracking point per character, and so does a
// group of single characters: over texts of many megabytes these run in one
// pass, where a frame per character went past the memory limit.
TEST(RegExpr, RepeatedDotsAndCharacterGroupsOverLongTexts) {
  std::string text;
  while (text.size() < (10u << 20)) text += "строка текста, line of text 0123456789\n";
  text += "needle";
  std::string ab;
  while (ab.size() < (2u << 20)) ab += "ab";
  const std::string abc = ab + "c";
  struct TCase {
    const char* Pattern;
    const std::string* Input;
    Int64 Pos, Len;  // of sub-expression 1 (or the match when it has none)
  };
  const Int64 textChars = static_cast<Int64>(Utf8Length(text));
  const Int64 abChars = static_cast<Int64>(ab.size());
  const TCase cases[] = {
      {".*needle", &text, 1, textChars},
      {"(.+)needle", &text, 1, textChars - 6},
      {"ne.{1,3}e$", &text, textChars - 5, 6},
      {"(a|b)+$", &ab, abChars, 1},
      {"(?:a|b)+$", &ab, 1, abChars},
      {"^(a|b)*c", &abc, abChars, 1},
      {"(b|a)+?c", &abc, abChars, 1},
  };
  const auto start = std::chrono::steady_clock::now();
  for (const TCase& c : cases) {
    TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
    r->SetExpression(c.Pattern);
    ASSERT_EQ(Describe([&] { return std::to_string(r->Exec(*c.Input)); }), "1") << c.Pattern;
    const Integer group = r->SubExprMatchCount() > 0 ? 1 : 0;
    EXPECT_EQ(r->MatchPos(group), c.Pos) << c.Pattern;
    EXPECT_EQ(r->MatchLen(group), c.Len) << c.Pattern;
  }
  // One pass each: seconds under the sanitizers, not the minutes of a
  // frame per character.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// A long input is copied and checked for UTF-8 a stretch at a time: bytes
// that are no UTF-8 are found on either side of a stretch's end, and each is
// one character however the stretches cut them.
TEST(RegExpr, StrayBytesAtTheEndsOfStretches) {
  const std::string strays[] = {"\xFF", "\xD0", "\x80\x80\x80\x80", "\xF0\x9F\x98", "\xED\xA0\x80"};
  TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
  const std::size_t stretch = 65536;
  for (std::size_t back = 0; back <= 4; ++back)
    for (const std::string& stray : strays) {
      for (const std::string& after : {std::string("needle"), std::string()}) {
        const std::string text = std::string(stretch - back, 'a') + stray + after;
        r->SetExpression(after.empty() ? "a([^a]+)$" : "a([^a]+)needle$");
        ASSERT_TRUE(r->Exec(text)) << back << " " << stray.size();
        EXPECT_EQ(r->Match(1), stray);
        EXPECT_EQ(r->MatchPos(1), static_cast<Int64>(stretch - back + 1));
        EXPECT_EQ(r->MatchLen(1), static_cast<Int64>(stray.size()));
      }
      // A well-formed character cut by the stretch's end is one character.
      const std::string text = std::string(stretch - back, 'a') + "ё" + stray + "😀z";
      r->SetExpression("a(ё)(.+)(.)z");
      ASSERT_TRUE(r->Exec(text));
      EXPECT_EQ(r->MatchPos(1), static_cast<Int64>(stretch - back + 1));
      EXPECT_EQ(r->MatchLen(2), static_cast<Int64>(stray.size()));
      EXPECT_EQ(r->Match(3), "😀");
    }
}

// The same matches of a group of single characters as of the group kept
// whole (the x modifier keeps it so): captures, laziness, back references.
TEST(RegExpr, CharacterGroupsMatchAsGroups) {
  const char* patterns[] = {"(a|b)+",   "(a|b)*c",   "(a|b)+?b", "(a|b)*?c", "(a|\\d)+\\1", "(а|б|в)+г",
                            "(\\s|,)+", "x(y|z)*$", "(\\w)+@", "(?:a|ё)+"};
  const char* inputs[] = {"xabbc ac bc", "aabb b", "a1a1 22x", "вабвг ааг", "a , b", "xyzzy xzz", "mail@x", "aёёa"};
  for (const char* modifiers : {"", "-g", "i"})
    for (const char* pattern : patterns)
      for (const char* input : inputs) {
        auto run = [&](const std::string& APattern) {
          TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
          r->SetModifierStr(modifiers);
          r->SetExpression(APattern);
          std::string result;
          for (bool found = r->Exec(input); found; found = r->ExecNext())
            for (Integer g = 0; g <= r->SubExprMatchCount(); ++g)
              result += std::to_string(r->MatchPos(g)) + "," + std::to_string(r->MatchLen(g)) + " ";
          return result;
        };
        EXPECT_EQ(run(pattern), run(std::string("(?x)") + pattern)) << pattern << " " << modifiers << " " << input;
      }
}

// Case escapes change Cyrillic letters too (the platform's engine changes
// only ASCII ones).
TEST(RegExpr, CaseEscapesOfTemplatesKnowCyrillic) {
  EXPECT_EQ(ReplaceRegExpr("(\\S+)\\s(\\S+)", "иван петров", "\\u$1 \\U$2", true), "Иван ПЕТРОВ");
  EXPECT_EQ(ReplaceRegExpr("(\\S+)\\s(\\S+)", "ИВАН ПЕТРОВ", "\\l$1 \\L$2", true), "иВАН петров");
  EXPECT_EQ(ReplaceRegExpr("(\\S+)", "ёлка", "\\u$1-\\Uж", true), "Ёлка-Ж");
}

}  // namespace
