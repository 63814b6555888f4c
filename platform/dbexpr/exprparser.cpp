#include "platform/dbexpr/exprparser.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/decimal.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TCustomExpressionParser)

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsHexDigit(char C) { return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }
// Letters of names: ASCII letters and every byte of a character beyond
// ASCII (a Cyrillic field name).
bool IsLetter(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || static_cast<unsigned char>(C) >= 0x80;
}
bool IsNameChar(char C) { return IsLetter(C) || IsDigit(C) || C == '_'; }

std::string_view TrimControls(std::string_view S) {
  while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
  while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
  return S;
}

bool IsType(TExprWord* AWord, TExprValueType AType) { return AWord && AWord->ValueType() == AType; }

Integer ArgCount(const TExprNode* ANode) {
  Integer count = 0;
  for (Integer i = 0; i < MaxExprArgs; ++i)
    if (ANode->ArgNode[i]) count = i + 1;
  return count;
}

// Whether a sign after this word (nil: at the start) stands in front of an
// operand rather than between two: after an operator, '(' or ','.
bool SignPosition(TExprWord* APrevious) {
  return !APrevious || APrevious->IsOperator() || IsType(APrevious, xtLeftBracket) || IsType(APrevious, xtComma);
}

// The constant of a decimal integer literal (an optional '-' and digits):
// an Integer, past its range an Int64, past that an exact decimal.
TExprWord* IntegerLiteral(std::string_view AText) {
  Int64 value;
  if (!TryStrToInt64(AText, value)) {
    std::string canonical;
    if (decimals::Parse(AText, '.', false, canonical)) return new TDecimalConstant(AText, canonical);
    return new TFloatConstant(AText, AText);
  }
  if (value >= std::numeric_limits<Integer>::min() && value <= std::numeric_limits<Integer>::max())
    return new TIntegerConstant(static_cast<Integer>(value));
  return new TLargeIntConstant(value);
}

// A hexadecimal literal: an Integer where it reads as one (as before Int64
// literals), else an Int64; past that the platform's conversion error.
TExprWord* HexLiteral(std::string_view AText) {
  Integer value;
  if (TryStrToInt(AText, value)) return new TIntegerConstant(value);
  return new TLargeIntConstant(StrToInt64(AText));
}

// Whether a word's name is a name (not an operator's sign).
bool IsNameWord(TExprWord* AWord) {
  const AnsiString& name = AWord->Name();
  return !name.empty() && (IsLetter(name[0]) || name[0] == '_');
}

// An operand as messages show it: its kind and, for a field or a literal,
// its text ("text NAME", "integer 5").
std::string DescribeOperand(TExprNode* ANode) {
  std::string text = ExprTypeName(ANode->Word->ValueType());
  if (ANode->Word->IsValueWord() && !ANode->Word->Name().empty()) {
    text += ' ';
    text += ANode->Word->Name();
  }
  return text;
}

}  // namespace

// --- The parser ------------------------------------------------------------------

TCustomExpressionParser::TCustomExpressionParser()
    : FConstants(new TOCollection()), FResultBuffer(NewExprBuffer()), FWords(new TExpressList()) {
  FResultPos = FResultBuffer;
}

TCustomExpressionParser::~TCustomExpressionParser() {
  FreeExprBuffer(FResultBuffer);
  FreeAndNil(FConstants);
  FreeAndNil(FWords);
}

void TCustomExpressionParser::BeforeDestruction() {
  ClearCompiled();
  inherited::BeforeDestruction();
}

TExprNode* TCustomExpressionParser::NewNode() { return new TExprNode(); }

void TCustomExpressionParser::ClearCompiled() {
  FreeNodes(FFirstNode);
  FFirstNode = FLastNode = nullptr;
  FConstants->DisposeAll();
}

TExprWord* TCustomExpressionParser::AddVariable(TExprWord* AWord) {
  FWords->AddSorted(AWord);
  return AWord;
}

TExprWord* TCustomExpressionParser::AddIntegerVariable(std::string_view AName, Integer* AValue) {
  return AddVariable(new TIntegerVariable(AName, AValue));
}
TExprWord* TCustomExpressionParser::AddLargeIntVariable(std::string_view AName, Int64* AValue) {
  return AddVariable(new TLargeIntVariable(AName, AValue));
}
TExprWord* TCustomExpressionParser::AddDateTimeVariable(std::string_view AName, double* AValue) {
  return AddVariable(new TDateTimeVariable(AName, AValue));
}
TExprWord* TCustomExpressionParser::AddBooleanVariable(std::string_view AName, Byte* AValue) {
  return AddVariable(new TBooleanVariable(AName, AValue));
}
TExprWord* TCustomExpressionParser::AddFloatVariable(std::string_view AName, double* AValue) {
  return AddVariable(new TFloatVariable(AName, AValue));
}
TExprWord* TCustomExpressionParser::AddStringVariable(std::string_view AName, char** AValue) {
  return AddVariable(new TStringVariable(AName, AValue));
}
TExprWord* TCustomExpressionParser::AddDecimalVariable(std::string_view AName, char** AValue) {
  return AddVariable(new TDecimalVariable(AName, AValue));
}

// --- Tokens --------------------------------------------------------------------

void TCustomExpressionParser::Tokenize(std::string_view AText, TExprCollection* ATokens) {
  const std::string_view text = TrimControls(AText);
  const std::size_t len = text.size();
  auto at = [&](std::size_t I) { return I < len ? text[I] : '\0'; };
  std::size_t pos = 0;
  while (pos < len) {
    while (pos < len && text[pos] == ' ') ++pos;
    std::size_t start = pos;
    const char c = at(pos);
    bool constant = false;
    // A sign in front of a number is the literal's: "-5", "- 0.5".
    bool negative = false;
    auto readNumber = [&](bool AHex) {
      const std::size_t digitsFrom = pos;
      while (AHex ? IsHexDigit(at(pos)) : IsDigit(at(pos))) ++pos;
      bool any = pos > digitsFrom;
      if (at(pos) == DecimalPoint) {
        ++pos;
        while (AHex ? IsHexDigit(at(pos)) : IsDigit(at(pos))) ++pos;
        any = true;
      }
      // An exponent: "e" as ever, "E" before its digits ("5E-1").
      const std::size_t sign = at(pos + 1) == '+' || at(pos + 1) == '-' ? 1 : 0;
      if (at(pos) == 'e' || (at(pos) == 'E' && !AHex && IsDigit(at(pos + 1 + sign)))) {
        ++pos;
        if (at(pos) == '+' || at(pos) == '-') ++pos;
        while (IsDigit(at(pos))) ++pos;
      }
      return any;
    };
    if (c == HexPrefix) {
      ++pos;
      constant = readNumber(true);
      if (!constant)
        while (IsNameChar(at(pos))) ++pos;
    } else if (c == DecimalPoint || IsDigit(c)) {
      readNumber(false);
      constant = true;
    } else if (c == '-' && SignPosition(ATokens->Count() > 0 ? ATokens->Word(ATokens->Count() - 1) : nullptr) &&
               [&] {
                 std::size_t next = pos + 1;
                 while (at(next) == ' ') ++next;
                 if (!IsDigit(at(next)) && !(at(next) == DecimalPoint && IsDigit(at(next + 1)))) return false;
                 pos = start = next;
                 return true;
               }()) {
      readNumber(false);
      constant = true;
      negative = true;
    } else if (c == '\'' || c == '"') {
      // The quote doubled stands for itself: 'It''s'.
      std::size_t close = text.find(c, pos + 1);
      while (close != std::string_view::npos && at(close + 1) == c) close = text.find(c, close + 2);
      if (close == std::string_view::npos)
        RaiseNew<EParserException>(Format(ExprMsg::SMissingQuote, {text.substr(start)}));
      pos = close + 1;
      constant = true;
    } else if (c == '[' && BracketNames) {
      // A field's name in brackets: any characters but "]" ("[FIRST NAME]").
      const std::size_t close = text.find(']', pos + 1);
      if (close == std::string_view::npos)
        RaiseNew<EParserException>(Format(ExprMsg::SMissingNameBracket, {text.substr(start)}));
      ATokens->Add(NamedVariable(AnsiString(text.substr(pos + 1, close - pos - 1))));
      pos = close + 1;
      continue;
    } else if (IsLetter(c) || c == '_') {
      while (IsNameChar(at(pos))) ++pos;
    } else if (c == '<' || c == '>' || c == '=') {
      ++pos;
      if (at(pos) == '<' || at(pos) == '=' || at(pos) == '>') ++pos;
    } else if (c == '!' || c == ':') {
      ++pos;
      if (at(pos) == '=') ++pos;
    } else if (c == '&' || c == '|') {
      ++pos;
      if (at(pos) == c) ++pos;
    } else if (c == '+' || c == '-') {
      ++pos;
      const char twice[3] = {c, c, '\0'};
      if (at(pos) == c && FWords->Find(twice)) ++pos;
    } else {
      ++pos;
    }
    const std::string_view token = TrimControls(text.substr(start, pos - start));
    if (token.empty()) continue;
    if (constant) {
      const std::string number = negative ? '-' + std::string(token) : std::string(token);
      TExprWord* word;
      if (token[0] == HexPrefix)
        word = HexLiteral(token);
      else if (token[0] == '\'' || token[0] == '"')
        word = new TStringConstant(token);
      else if (token.find(DecimalPoint) != std::string_view::npos || token.find_first_of("eE") != std::string_view::npos)
        word = new TFloatConstant(number, number);
      else
        word = IntegerLiteral(number);
      FConstants->Add(word);
      ATokens->Add(word);
      continue;
    }
    TExprWord* word = FWords->Find(token);
    if (!word) {
      ResolveUnknownName(AnsiString(token));
      word = FWords->Find(token);
    }
    if (!word) RaiseNew<EParserException>(Format(ExprMsg::SUnknownVariable, {token}));
    ATokens->Add(word);
  }
}

TExprWord* TCustomExpressionParser::NamedVariable(const AnsiString& AName) {
  auto find = [&]() -> TExprWord* {
    Integer index;
    if (!FWords->FindKey(&AName, index)) return nullptr;
    for (; index < FWords->Count() && CompareWordNames(FWords->Word(index)->Name(), AName) == 0; ++index)
      if (FWords->Word(index)->IsVarying() && FWords->Word(index)->IsValueWord()) return FWords->Word(index);
    return nullptr;
  };
  TExprWord* word = find();
  if (!word) {
    ResolveUnknownName(AName);
    word = find();
  }
  if (!word) RaiseNew<EParserException>(Format(ExprMsg::SUnknownVariable, {AName}));
  return word;
}

void TCustomExpressionParser::CheckTokens(TExprCollection* ATokens) {
  ATokens->CheckBrackets();
  const Integer count = ATokens->Count();
  for (Integer i = 0; i < count; ++i) {
    TExprWord* word = ATokens->Word(i);
    TExprWord* next = i + 1 < count ? ATokens->Word(i + 1) : nullptr;
    if (word->IsValueWord() && next && next->IsValueWord())
      RaiseNew<EParserException>(Format(ExprMsg::SMissingOperatorBetween, {word->Name(), next->Name()}));
    if (IsType(word, xtLeftBracket) && !next) RaiseNew<EParserException>(ExprMsg::SMissingClosingBracket);
    if (IsType(word, xtRightBracket) && IsType(next, xtLeftBracket))
      RaiseNew<EParserException>(ExprMsg::SMissingOperatorBrackets);
    if (IsType(word, xtRightBracket) && next && next->IsValueWord())
      RaiseNew<EParserException>(ExprMsg::SMissingOperatorAfterBracket);
    if (IsType(word, xtLeftBracket) && i > 0 && ATokens->Word(i - 1)->IsValueWord())
      RaiseNew<EParserException>(ExprMsg::SMissingOperatorBeforeBracket);
  }
}

// --- The tree ------------------------------------------------------------------

TExprNode* TCustomExpressionParser::BuildTree(TExprCollection* ATokens, Integer AFirst, Integer ALast,
                                              Integer ADepth) {
  if (ADepth > MaxExprDepth) RaiseNew<EParserException>(ExprMsg::SExpressionTooDeep);
  // Strip the bracket pairs that enclose the whole range.
  while (AFirst < ALast && IsType(ATokens->Word(AFirst), xtLeftBracket) && FBracketMatch[AFirst] == ALast) {
    ++AFirst;
    --ALast;
  }
  if (AFirst > ALast) return nullptr;

  TExprNode* node = NewNode();
  if (AFirst == ALast) {
    TExprWord* word = ATokens->Word(AFirst);
    const TExprValueType type = word->ValueType();
    if (type == xtLeftBracket || type == xtRightBracket || type == xtComma) {
      FreeTree(node);
      RaiseNew<EParserException>(ExprMsg::SOperatorMissing);
    }
    node->Word = word;
    node->Run = word->Routine();
    return node;
  }
  try {
    BuildArguments(node, ATokens, AFirst, ALast, ADepth);
  } catch (...) {
    FreeTree(node);
    throw;
  }
  return node;
}

void TCustomExpressionParser::MatchBrackets(TExprCollection* ATokens) {
  FBracketMatch.assign(static_cast<std::size_t>(ATokens->Count()), -1);
  std::vector<Integer> open;
  for (Integer i = 0; i < ATokens->Count(); ++i) {
    if (IsType(ATokens->Word(i), xtLeftBracket)) open.push_back(i);
    if (!IsType(ATokens->Word(i), xtRightBracket)) continue;
    if (open.empty()) RaiseNew<EParserException>(ExprMsg::SUnequalBrackets);
    FBracketMatch[open.back()] = i;
    FBracketMatch[i] = open.back();
    open.pop_back();
  }
  if (!open.empty()) RaiseNew<EParserException>(ExprMsg::SUnequalBrackets);
}

void TCustomExpressionParser::BuildArguments(TExprNode* ANode, TExprCollection* ATokens, Integer AFirst,
                                             Integer ALast, Integer ADepth) {
  // The root operator: the most loosely binding one outside brackets; of
  // binary operators of equal precedence the rightmost (they group to the
  // left), of prefix ones the leftmost.  A "-" where no operand precedes it
  // is a sign, a prefix operator binding tightest.  Bracketed groups are
  // stepped over whole, so each level of the tree reads only its own words.
  Integer root = -1, rootPrecedence = 0;
  std::vector<Integer> operators;
  for (Integer i = AFirst; i <= ALast; ++i) {
    TExprWord* word = ATokens->Word(i);
    if (IsType(word, xtLeftBracket)) {
      i = FBracketMatch[i];
      continue;
    }
    if (!word->IsOperator()) continue;
    const bool sign = word->Name() == "-" && SignPosition(i > AFirst ? ATokens->Word(i - 1) : nullptr);
    const Integer precedence = sign ? PrecedenceSign : static_cast<TFunction*>(word)->Precedence();
    const bool binary = !sign && word->MaxArgs() > 1;
    if (binary) operators.push_back(i);
    if (root < 0 || precedence > rootPrecedence || (precedence == rootPrecedence && binary)) {
      root = i;
      rootPrecedence = precedence;
    }
  }
  if (root >= 0 && (rootPrecedence == PrecedenceAnd || rootPrecedence == PrecedenceOr)) {
    // AND and OR evaluate both operands and group either way: a chain of
    // them splits at its middle, so that a filter of many alternatives
    // ("ID = 1 OR ID = 2 OR ...") builds a tree as deep as their logarithm.
    std::vector<Integer> chain;
    for (Integer i : operators)
      if (static_cast<TFunction*>(ATokens->Word(i))->Precedence() == rootPrecedence) chain.push_back(i);
    if (!chain.empty()) root = chain[chain.size() / 2];
  }
  if (root >= 0) {
    TExprWord* op = ATokens->Word(root);
    ANode->Word = op;
    ANode->Run = op->Routine();
    Integer arg = 0;
    if (root > AFirst) ANode->ArgNode[arg++] = BuildTree(ATokens, AFirst, root - 1, ADepth + 1);
    if (root < ALast) ANode->ArgNode[arg] = BuildTree(ATokens, root + 1, ALast, ADepth + 1);
    return;
  }
  TExprWord* routine = ATokens->Word(AFirst);
  if (!routine->IsRoutine()) RaiseNew<EParserException>(ExprMsg::SOperatorMissing);
  ANode->Word = routine;
  ANode->Run = routine->Routine();
  ANode->CalledWithBrackets = true;
  if (AFirst + 1 > ALast || !IsType(ATokens->Word(AFirst + 1), xtLeftBracket)) return;
  // Arguments between the bracket and its match, split at its commas.
  const Integer close = FBracketMatch[AFirst + 1];
  Integer arg = 0, from = AFirst + 2;
  for (Integer i = AFirst + 2; i <= close; ++i) {
    TExprWord* word = ATokens->Word(i);
    if (IsType(word, xtLeftBracket)) {
      i = FBracketMatch[i];
      continue;
    }
    if (IsType(word, xtComma) || i == close) {
      if (arg >= MaxExprArgs) RaiseNew<EParserException>(ExprMsg::STooManyOperands);
      ANode->ArgNode[arg++] = BuildTree(ATokens, from, i - 1, ADepth + 1);
      from = i + 1;
    }
  }
}

void TCustomExpressionParser::ResolveOverloads(TExprNode* ANode) {
  if (ANode->Resolved) return;
  TakeLiterals(ANode);
  Integer noted = -1, current = -1;
  bool askedForName = false;
  // Whether a form of the word takes as many operands as the node has.
  bool operandCountFits = false;
  for (;;) {
    TExprWord* word = ANode->Word;
    int error = 0;
    if (ANode->CalledWithBrackets != (word->IsRoutine() && !word->IsOperator())) error = 4;
    if (word->MaxArgs() == ArgCount(ANode)) operandCountFits = true;
    Integer n = 0;
    while (error == 0 && n < word->MaxArgs() && ANode->ArgNode[n]) {
      ResolveOverloads(ANode->ArgNode[n]);
      if (ANode->ArgNode[n]->Word->ValueType() != ExprTypeOfLetter(word->ArgTypes()[n]))
        error = 2;
      else
        ++n;
    }
    if (error == 0 && n < word->MinArgs()) error = 1;
    // An argument after an empty one ("STR(1,,2)") is a missing argument.
    if (error == 0 && ArgCount(ANode) > n) error = n < word->MaxArgs() ? 1 : 3;
    if (error == 0) {
      ANode->Resolved = true;
      return;
    }

    // The next word of the same name, in list order.
    if (noted < 0) noted = current = FWords->IndexOfItem(word);
    if (current >= 0 && current + 1 < FWords->Count() &&
        CompareWordNames(FWords->Word(current + 1)->Name(), word->Name()) == 0) {
      ++current;
      ANode->Word = FWords->Word(current);
      ANode->Run = ANode->Word->Routine();
      continue;
    }
    // A routine's name written without brackets may be a value not defined
    // yet (a field named STR).
    if (!ANode->CalledWithBrackets && !askedForName && noted >= 0 && !word->IsOperator() && IsNameWord(word)) {
      askedForName = true;
      const Integer before = FWords->Count();
      ResolveUnknownName(word->Name());
      if (FWords->Count() > before && noted + 1 < FWords->Count()) {
        // The new word lands before the words of its name: put the routine
        // back first for later lookups and take the new word.
        FWords->Exchange(noted, noted + 1);
        ANode->Word = FWords->Word(noted + 1);
        ANode->Run = ANode->Word->Routine();
        continue;
      }
    }
    if (word->IsOperator()) {
      const Integer count = ArgCount(ANode);
      if (!operandCountFits)
        RaiseNew<EParserException>(count < word->MinArgs() ? ExprMsg::STooFewArguments : ExprMsg::STooManyOperands);
      std::string operands;
      for (Integer i = 0; i < count; ++i) {
        if (!ANode->ArgNode[i]) RaiseNew<EParserException>(ExprMsg::STooFewArguments);
        ResolveOverloads(ANode->ArgNode[i]);
        if (i > 0) operands += " and ";
        operands += DescribeOperand(ANode->ArgNode[i]);
      }
      RaiseNew<EParserException>(Format(ExprMsg::SOperatorOperands, {word->Name(), operands}));
    }
    static constexpr const char* texts[] = {"", ExprMsg::STooFewArguments, ExprMsg::SArgumentTypeMismatch,
                                            ExprMsg::STooManyOperands, ExprMsg::SRemoveBrackets};
    RaiseNew<EParserException>(texts[error]);
  }
}

void TCustomExpressionParser::TakeLiterals(TExprNode* ANode) {
  if (!ANode->Word->IsOperator() || !ANode->ArgNode[0] || !ANode->ArgNode[1] || ArgCount(ANode) != 2) return;
  for (TExprNode* arg : {ANode->ArgNode[0], ANode->ArgNode[1]}) ResolveOverloads(arg);
  const bool comparison = ANode->Word->ValueType() == xtBoolean;
  for (int i = 0; i < 2; ++i) {
    TExprNode* literal = ANode->ArgNode[i];
    const TExprValueType other = ANode->ArgNode[1 - i]->Word->ValueType();
    // Beside a decimal every number literal; compared with an Int64 a
    // float literal, which a double would round (9223372036854775807.0).
    const bool exact =
        other == xtDecimal || (comparison && other == xtLargeInt && literal->Word->ValueType() == xtFloat);
    AnsiString canonical;
    if (!exact || !LiteralDecimal(literal->Word, canonical)) continue;
    auto* decimal = new TDecimalConstant(literal->Word->Name(), canonical);
    FConstants->Add(decimal);
    literal->Word = decimal;
    literal->Run = decimal->Routine();
  }
  // A text literal compared with a date-time names one.
  if (!comparison || static_cast<TFunction*>(ANode->Word)->Precedence() != PrecedenceCompare) return;
  for (int i = 0; i < 2; ++i) {
    TExprNode* literal = ANode->ArgNode[i];
    TExprNode* other = ANode->ArgNode[1 - i];
    auto* text = dynamic_cast<TStringConstant*>(literal->Word);
    if (!text || other->Word->ValueType() != xtDateTime) continue;
    double value;
    if (!TryDateTimeLiteral(text->Value(), value))
      RaiseNew<EParserException>(Format(ExprMsg::SDateTimeLiteral, {text->Name(), DescribeOperand(other)}));
    auto* instant = new TDateTimeConstant(text->Name(), value);
    FConstants->Add(instant);
    literal->Word = instant;
    literal->Run = instant->Routine();
  }
}

void TCustomExpressionParser::BindValueWords(TExprNode* ANode) {
  for (TExprNode* arg : ANode->ArgNode)
    if (arg) BindValueWords(arg);
  if (ANode->Word->IsValueWord()) {
    ANode->ArgValue[0] = ANode->Word->ValueRef();
    ANode->ArgValue[1] = reinterpret_cast<Byte*>(ANode->Word->LengthRef());
  }
}

bool TCustomExpressionParser::TreeVaries(TExprNode* ANode) {
  if (ANode->Word->IsVarying()) return true;
  for (TExprNode* arg : ANode->ArgNode)
    if (arg && TreeVaries(arg)) return true;
  return false;
}

void TCustomExpressionParser::FoldConstants(TExprNode*& ANode) {
  if (!ANode) return;
  TExprWord* word = ANode->Word;
  const TExprValueType type = word->ValueType();
  // Integer, string, boolean, float and decimal results have constant
  // forms; large integers and date-times stay unfolded.
  const bool foldable =
      type == xtInteger || type == xtString || type == xtBoolean || type == xtFloat || type == xtDecimal;
  if (TreeVaries(ANode) || !foldable) {
    for (TExprNode*& arg : ANode->ArgNode) FoldConstants(arg);
    return;
  }
  if (word->IsValueWord()) return;
  FFirstNode = FLastNode = nullptr;
  FResultPos = FResultBuffer;
  Linearize(ANode, FResultBuffer, FResultPos, FResultSize);
  TExprWord* constant = nullptr;
  try {
    Evaluate();
    switch (type) {
      case xtString:
        constant = TStringConstant::CreateFromValue(reinterpret_cast<const char*>(FResultBuffer));
        break;
      case xtBoolean: constant = new TBooleanConstant("", *FResultBuffer); break;
      case xtInteger: constant = new TIntegerConstant(ReadExprValue<Integer>(FResultBuffer)); break;
      case xtDecimal:
        constant = new TDecimalConstant("", reinterpret_cast<const char*>(FResultBuffer));
        break;
      default: constant = TFloatConstant::CreateFromNumber("", ReadExprValue<double>(FResultBuffer)); break;
    }
  } catch (...) {
    ANode = nullptr;
    FreeNodes(FFirstNode);
    FFirstNode = FLastNode = nullptr;
    throw;
  }
  FreeNodes(FFirstNode);
  FFirstNode = FLastNode = nullptr;
  FConstants->Add(constant);
  ANode = NewNode();
  ANode->Word = constant;
  ANode->Run = constant->Routine();
  ANode->ArgValue[0] = constant->ValueRef();
}

void TCustomExpressionParser::Linearize(TExprNode*& ANode, Byte*& ABuffer, Byte*& APos, Integer& ASize) {
  TExprNode* node = ANode;
  if (!node->Word->Routine()) {
    // Concatenation: the operands append to the same destination.
    for (TExprNode*& arg : node->ArgNode)
      if (arg) Linearize(arg, ABuffer, APos, ASize);
    delete node;
    ANode = nullptr;
    return;
  }
  node->RewindDest = APos == ABuffer;
  if (node->RewindDest) ++APos;  // marks the destination as taken
  for (Integer i = 0; i < MaxExprArgs; ++i) {
    if (!node->ArgNode[i]) continue;
    node->ArgType[i] = node->ArgNode[i]->Word->ValueType();
    node->ArgValue[i] = NewExprBuffer();
    node->ArgPos[i] = node->ArgValue[i];
    node->ArgSize[i] = 32;
    Linearize(node->ArgNode[i], node->ArgValue[i], node->ArgPos[i], node->ArgSize[i]);
  }
  node->Dest = new TDynamicType(&ABuffer, &APos, &ASize);
  if (FLastNode)
    FLastNode->Next = node;
  else
    FFirstNode = node;
  FLastNode = node;
}

void TCustomExpressionParser::FreeNodes(TExprNode* AFirst) {
  while (AFirst) {
    TExprNode* next = AFirst->Next;
    FreeObject(AFirst->Dest);
    if (!AFirst->Word->IsValueWord())  // a value node's slots point at its word
      for (Byte* buffer : AFirst->ArgValue) FreeExprBuffer(buffer);
    delete AFirst;
    AFirst = next;
  }
}

void TCustomExpressionParser::FreeTree(TExprNode* ANode) {
  if (!ANode) return;
  for (TExprNode* arg : ANode->ArgNode) FreeTree(arg);
  FreeObject(ANode->Dest);
  delete ANode;
}

void TCustomExpressionParser::Compile(std::string_view AText) {
  if (AText.empty()) return;
  FreeNodes(FFirstNode);
  FFirstNode = FLastNode = nullptr;
  auto* tokens = new TExprCollection();
  TFreeGuard tokensGuard(tokens);
  TExprNode* root = nullptr;
  try {
    Tokenize(AText, tokens);
    CheckTokens(tokens);
    MatchBrackets(tokens);
    root = BuildTree(tokens, 0, tokens->Count() - 1, 1);
    if (root) {
      ResolveOverloads(root);
      BindValueWords(root);
      if (Folding) FoldConstants(root);
    }
    FFirstNode = FLastNode = nullptr;
    FResultPos = FResultBuffer;
    if (root) Linearize(root, FResultBuffer, FResultPos, FResultSize);
  } catch (...) {
    FreeTree(root);
    throw;
  }
}

void TCustomExpressionParser::CheckCondition(const AnsiString& AText) {
  if (TrimControls(AText).empty()) return;
  const TExprValueType type = ResultType();
  if (type == xtUnknown) RaiseNew<EParserException>(ExprMsg::SOperatorMissing);
  if (type != xtBoolean) RaiseNew<EParserException>(Format(ExprMsg::SFilterNotCondition, {AText, ExprTypeName(type)}));
}

void TCustomExpressionParser::Evaluate() {
  struct TFloatErrors {
    bool Saved = FloatErrorsRaise;
    ~TFloatErrors() { FloatErrorsRaise = Saved; }
  } floatErrors;
  FloatErrorsRaise = RaiseFloatErrors;
  for (TExprNode* node = FFirstNode; node; node = node->Next) {
    if (node->RewindDest) node->Dest->Rewind();
    node->Run(node);
  }
}

TExprValueType TCustomExpressionParser::ResultType() {
  if (!FLastNode) return xtUnknown;
  return FLastNode->Word->ValueType();
}

