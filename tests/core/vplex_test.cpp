/*
 * Tests the lexer from name hashing through raw tokens to the finished token list. Tokenize and
 * Lex run a whole text through a temporary TVpParser, and the list they work with outlives that
 * parser because Tokenize hands it to its caller. The list is then read by index or through a
 * cursor, and an index outside it raises an exception whose message ExpectIndexError compares.
 * Syntax and the Russian switch are set when the parser is built and decide how the same
 * characters are classified.
 */
#include <gtest/gtest.h>

#include "core/vplex.h"
#include "platform/rtl/exceptions.h"

namespace {

TOwned<TTokensList> Tokenize(std::string_view AText, TMoLanguage ALanguage = slPascal, bool ARussian = false) {
  // The parser takes the Russian switch first and the syntax second, the reverse of this helper's
  // parameters.
  TVpParser lexer(ARussian, ALanguage);
  lexer.SetText(AText);
  // The wrapper takes over the list, which stays valid after the local lexer is destroyed on
  // return.
  return TOwned<TTokensList>(lexer.Tokenize());
}

// The tokens of AText as (code, text) pairs, the end token included.
std::vector<std::pair<Integer, std::string>> Lex(std::string_view AText, TMoLanguage ALanguage = slPascal,
                                                 bool ARussian = false) {
  auto list = Tokenize(AText, ALanguage, ARussian);
  std::vector<std::pair<Integer, std::string>> result;
  for (Integer i = 0; i < list->Count(); ++i) result.emplace_back(list->Get(i).Kind, list->Get(i).Text);
  return result;
}

// Runs the action and expects it to raise exactly Exception, not a class derived from it, with the
// given message.
void ExpectIndexError(const std::function<void()>& AAction, const std::string& AMessage) {
  try {
    AAction();
    ADD_FAILURE() << "no exception";
  } catch (const RaisedException& e) {
    EXPECT_EQ(e.Object()->ClassType(), Exception::StaticClass());
    EXPECT_EQ(e.Object()->Message(), AMessage);
  }
}

}  // namespace

TEST(NameHash, ElfHashOfLowerCasedBytes) {
  const struct {
    const char* Text;
    Cardinal Hash;
  } cases[] = {
      {"", 0xFFFFFFFF},  // 0 becomes FFFFFFFF
      {"a", 0x61},
      {"ab", 0x672},
      {"begin", 0x68BDFE},
      {"tvpcompiler", 0x63D3462},
      {"a_very_long_identifier_name_123", 0x8359E23},
      {"начало", 0x977151E},
      {"переменная", 0x4418FDF},
  };
  // Each step shifts the hash left by four bits and adds the next byte: "ab" gives 0x61, then
  // 0x610 + 0x62 = 0x672.
  for (const auto& c : cases) EXPECT_EQ(ElfHash(c.Text), c.Hash) << c.Text;
  // NameHash lowers the case first, so this equals the ElfHash of "tvpcompiler" above.
  EXPECT_EQ(NameHash("TVpCompiler"), 0x63D3462u);
  EXPECT_EQ(NameHash("НАЧАЛО"), 0x977151Eu);
  EXPECT_EQ(NameLowerCase("ПереМенНая_X1"), "переменная_x1");
}

TEST(Lexer, WordsCarryTheHashOfTheirLowerCasedText) {
  TVpParser lexer(true, slPascal);
  lexer.SetText("Begin MyVar Начало 12 'x' ;");
  TOwned<TTokensList> list(lexer.Tokenize());
  // Six written tokens and the end token.
  ASSERT_EQ(list->Count(), 7);
  EXPECT_EQ(list->Get(0).Hash, NameHash("begin"));
  EXPECT_EQ(list->Get(1).Hash, NameHash("myvar"));
  EXPECT_EQ(list->Get(1).Text, "MyVar");  // the text stays as written
  EXPECT_EQ(list->Get(2).Hash, NameHash("начало"));
  EXPECT_EQ(list->Get(2).Kind, tokBegin);
  // Numbers, strings, symbols and the end token are not names and carry the hash 0.
  for (Integer i = 3; i < 7; ++i) EXPECT_EQ(list->Get(i).Hash, 0u) << i;
}

TEST(Lexer, EmptyTextGivesNoTokensAndBlankTextOnlyTheEnd) {
  // Not even an end token is produced, so a reader of the list cannot count on finding one.
  EXPECT_TRUE(Lex("").empty());
  auto blanks = Lex(" \t\r\n{x}(*y*)//z");
  ASSERT_EQ(blanks.size(), 1u);
  EXPECT_EQ(blanks[0].first, tokEOF);
}

TEST(Lexer, SyntaxDecidesAssignmentAndEquality) {
  using V = std::vector<std::pair<Integer, std::string>>;
  // Pascal joins := into one token and reads == as two equality tokens.
  EXPECT_EQ(Lex("a:=b==c", slPascal),
            (V{{tokIdentifier, "a"}, {tokAssign, ":="}, {tokIdentifier, "b"}, {tokEqual, "="},
               {tokEqual, "="}, {tokIdentifier, "c"}, {tokEOF, ""}}));
  // Here the colon stands alone, a single = assigns and == is one equality token.
  EXPECT_EQ(Lex("a:=b==c", slPPlus),
            (V{{tokIdentifier, "a"}, {tokColon, ":"}, {tokAssign, "="}, {tokIdentifier, "b"},
               {tokEqual, "=="}, {tokIdentifier, "c"}, {tokEOF, ""}}));
}

TEST(Lexer, RussianAliasesOnlyWhenSwitchedOn) {
  EXPECT_EQ(Lex("НаЧаЛо", slPascal, true)[0].first, tokBegin);
  // With the switch off the word is an ordinary identifier, not an error.
  EXPECT_EQ(Lex("НаЧаЛо", slPascal, false)[0].first, tokIdentifier);
  EXPECT_EQ(Lex("BeGiN", slPPlus, true)[0].first, tokBegin);
  // Keywords without an alias stay English only.
  EXPECT_EQ(Lex("xor property", slPascal, true)[0].first, tokXor);
}

TEST(Lexer, RawTokensOfNextToken) {
  TVpParser lexer(false, slPascal);
  // One sample of each raw kind. The raw text keeps the $ and the quotes but drops the # of a
  // character code, so a lone # has an empty text.
  lexer.SetText("x 1 $1F 1.5 'a' #65 # ;");
  const struct {
    Byte Kind;
    const char* Text;
  } expected[] = {
      {TVpParser::rkWord, "x"},      {TVpParser::rkDecimal, "1"},  {TVpParser::rkHexadecimal, "$1F"},
      {TVpParser::rkReal, "1.5"},    {TVpParser::rkString, "'a'"}, {TVpParser::rkCharCode, "65"},
      {TVpParser::rkLoneHash, ""},   {TVpParser::rkSymbol, ";"},   {TVpParser::rkEnd, ""},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(lexer.NextToken(), e.Kind) << e.Text;
    EXPECT_EQ(lexer.RawText(), e.Text);
  }
  EXPECT_EQ(lexer.NextToken(), TVpParser::rkEnd);  // stays at the end
}

TEST(Lexer, UnterminatedStringIsRecordedOnTheList) {
  const struct {
    const char* Text;
    Integer Index;  // of the first unterminated string, -1 for none
    const char* Value;
  } cases[] = {
      {"s := 'abc'; t := 'x''y'", -1, nullptr},
      {"s := 'abc\nt := 1", 2, "ab"},       // the line ended it; the last character is lost
      {"s := 'ok' + 'it''s", 4, "it'"},
      {"s := ')", 2, ""},
      {"'a\n'b\n", 0, ""},                  // the first one is recorded
      {"x := '", 2, ""},
  };
  // Index 2 is the string after s and := in the second case. An unterminated string loses its last
  // character: 'abc gives "ab", and 'it''s gives "it'" once the doubled quote is joined.
  for (const auto& c : cases) {
    auto list = Tokenize(c.Text);
    EXPECT_EQ(list->UnterminatedString(), c.Index) << c.Text;
    if (c.Index >= 0) {
      // A value of one character counts as tokChar, an empty or longer one as tokString. Value[1]
      // is not read when Value[0] already ends the text.
      EXPECT_EQ(list->Get(c.Index).Kind, c.Value[0] && !c.Value[1] ? tokChar : tokString) << c.Text;
      EXPECT_EQ(list->Get(c.Index).Text, c.Value) << c.Text;
    }
    // Clearing also forgets the recorded index, so a reused list does not report an old string.
    list->Clear();
    EXPECT_EQ(list->UnterminatedString(), -1);
  }
}

TEST(TokensList, CursorAndBounds) {
  auto list = Tokenize("a b");
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Current().Text, "a");
  EXPECT_EQ(list->Peek().Text, "b");
  // At the first token the cursor stays where it is.
  list->Back();
  EXPECT_EQ(list->Position, 0);
  list->Next();
  list->Next();
  list->Next();
  EXPECT_EQ(list->Position, 2);  // stops at the last token
  EXPECT_EQ(list->Current().Kind, tokEOF);
  // The cursor is on the last token, index 2, so looking ahead asks for index 3.
  ExpectIndexError([&] { list->Peek(); }, "Index out of bounds. 3");
  ExpectIndexError([&] { list->Get(-1); }, "Index out of bounds. -1");
  ExpectIndexError([&] { list->Get(1000); }, "Index out of bounds. 1000");
  list->Back();
  EXPECT_EQ(list->Position, 1);
  // Add returns the index of the new token, which goes behind the end token.
  EXPECT_EQ(list->Add("z", true, tokIdentifier, 4, 5, NameHash("z")), 3);
  EXPECT_EQ(list->Get(3).Text, "z");
  EXPECT_EQ(list->Get(3).Column, 4);
  EXPECT_EQ(list->Get(3).Row, 5);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
  // Clear has put the cursor back to 0, and even that index is invalid in an empty list.
  ExpectIndexError([&] { list->Current(); }, "Index out of bounds. 0");
}

// A reader that never looks far back lets the list drop the tokens it has
// passed; the recent ones stay.
TEST(TokensList, PassedTokensAreDroppedWhenAsked) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "x" + std::to_string(i) + " ";
  TOwned<TTokensList> list = Tokenize(text);
  list->DropPassed = true;
  while (list->Position < 15000) list->Next();
  // A token 1000 places behind the cursor is still there, and dropping older ones does not
  // renumber the rest.
  EXPECT_EQ(list->Get(14000).Text, "x14000");
  EXPECT_EQ(list->Current().Text, "x15000");
  // A dropped token raises the same error as an index that never existed.
  ExpectIndexError([&] { list->Get(0); }, "Index out of bounds. 0");
}

TEST(Lexer, TokenListBelongsToTheCallerOfTokenize) {
  std::size_t before = LiveObjectCount();
  auto* lexer = new TVpParser(false, slPPlus);
  lexer->SetText("a");
  TTokensList* list = lexer->Tokenize();
  // Tokenize has already given the list away, so the lexer must not free it here.
  lexer->Free();
  EXPECT_EQ(list->Count(), 2);  // still alive after the lexer
  list->Free();
  // A lexer that never hands its list out frees it.
  (new TVpParser(false, slPPlus))->Free();
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(Lexer, LargeProgram) {
  std::string text;
  for (int i = 0; i < 16000; ++i)
    text += "  if Counter" + std::to_string(i) + " >= 10 then S := S + 'строка ' + IntToStr(i); { c }\n";
  auto list = Tokenize(text);
  // Each line gives 16 tokens, from if to the semicolon; the comment adds none, and the end token
  // is the extra one.
  EXPECT_EQ(list->Count(), 16000 * 16 + 1);
  const TTokenRec& last = list->Get(list->Count() - 2);
  EXPECT_EQ(last.Text, ";");
  // Rows and columns count from 0: the last of 16000 lines is 15999, and its semicolon has 61
  // characters before it. The six Cyrillic letters take two bytes each, hence the 67.
  EXPECT_EQ(last.Row, 15999);
  EXPECT_EQ(last.Column, 61);  // characters, not bytes (67)
}
