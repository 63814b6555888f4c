#include "dbf/xdbf_prscore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "dbf/xdbf_common.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(TCustomExpressionParser)

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsHexDigit(char C) { return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }
bool IsLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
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

// --- Tokens --------------------------------------------------------------------

void TCustomExpressionParser::Tokenize(std::string_view AText, TExprCollection* ATokens) {
  const std::string_view text = TrimControls(AText);
  const std::size_t len = text.size();
  auto at = [&](std::size_t I) { return I < len ? text[I] : '\0'; };
  std::size_t pos = 0;
  while (pos < len) {
    while (pos < len && text[pos] == ' ') ++pos;
    const std::size_t start = pos;
    const char c = at(pos);
    bool constant = false;
    auto readNumber = [&](bool AHex) {
      const std::size_t digitsFrom = pos;
      while (AHex ? IsHexDigit(at(pos)) : IsDigit(at(pos))) ++pos;
      bool any = pos > digitsFrom;
      if (at(pos) == DecimalPoint) {
        ++pos;
        while (AHex ? IsHexDigit(at(pos)) : IsDigit(at(pos))) ++pos;
        any = true;
      }
      if (at(pos) == 'e') {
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
    } else if (c == '\'' || c == '"') {
      std::size_t close = text.find(c, pos + 1);
      pos = close == std::string_view::npos ? len : close + 1;
      constant = true;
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
      TExprWord* word;
      if (token[0] == HexPrefix)
        word = new TIntegerConstant(StrToInt(token));
      else if (token[0] == '\'' || token[0] == '"')
        word = new TStringConstant(token);
      else if (token.find(DecimalPoint) != std::string_view::npos)
        word = new TFloatConstant(token, token);
      else
        word = new TIntegerConstant(StrToInt(token));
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
  Integer n = 0, m = 0;
  for (Integer i = AFirst; i < ALast && IsType(ATokens->Word(i), xtLeftBracket); ++i) ++n;
  for (Integer i = ALast; i > AFirst && IsType(ATokens->Word(i), xtRightBracket); --i) ++m;
  n = std::min(n, m);
  for (Integer depth = n, i = AFirst + n; depth > 0 && i <= ALast - depth; ++i) {
    if (IsType(ATokens->Word(i), xtLeftBracket)) {
      ++depth;
    } else if (IsType(ATokens->Word(i), xtRightBracket)) {
      --depth;
      n = std::min(n, depth);
    }
  }
  AFirst += n;
  ALast -= n;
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

void TCustomExpressionParser::BuildArguments(TExprNode* ANode, TExprCollection* ATokens, Integer AFirst,
                                             Integer ALast, Integer ADepth) {
  // The root operator: the most loosely binding one outside brackets; of
  // binary operators of equal precedence the rightmost (they group to the
  // left), of prefix ones the leftmost.
  Integer root = -1, rootPrecedence = 0, depth = 0;
  for (Integer i = AFirst; i <= ALast; ++i) {
    TExprWord* word = ATokens->Word(i);
    if (IsType(word, xtLeftBracket)) ++depth;
    if (IsType(word, xtRightBracket)) --depth;
    if (depth != 0 || !word->IsOperator()) continue;
    const Integer precedence = static_cast<TFunction*>(word)->Precedence();
    if (root < 0 || precedence > rootPrecedence || (precedence == rootPrecedence && word->MaxArgs() > 1)) {
      root = i;
      rootPrecedence = precedence;
    }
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
  // Arguments between the bracket and its match, split at depth-1 commas.
  Integer arg = 0, from = AFirst + 2;
  depth = 1;
  for (Integer i = AFirst + 2; i <= ALast && depth > 0; ++i) {
    TExprWord* word = ATokens->Word(i);
    if (IsType(word, xtLeftBracket)) ++depth;
    if (IsType(word, xtRightBracket)) --depth;
    if ((depth == 1 && IsType(word, xtComma)) || depth == 0) {
      if (arg >= MaxExprArgs) RaiseNew<EParserException>(ExprMsg::STooManyOperands);
      ANode->ArgNode[arg++] = BuildTree(ATokens, from, i - 1, ADepth + 1);
      from = i + 1;
    }
  }
}

void TCustomExpressionParser::ResolveOverloads(TExprNode* ANode) {
  Integer noted = -1, current = -1;
  bool askedForName = false;
  for (;;) {
    TExprWord* word = ANode->Word;
    int error = 0;
    if (ANode->CalledWithBrackets != (word->IsRoutine() && !word->IsOperator())) error = 4;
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
    if (error == 0) return;

    // The next word of the same name, in list order.
    if (noted < 0) noted = current = FWords->IndexOfItem(word);
    if (current >= 0 && current + 1 < FWords->Count() &&
        CompareWordNames(FWords->Word(current + 1)->Name(), word->Name()) == 0) {
      ++current;
      ANode->Word = FWords->Word(current);
      ANode->Run = ANode->Word->Routine();
      continue;
    }
    // Written without brackets, the name may be a value not defined yet.
    if (!ANode->CalledWithBrackets && !askedForName && noted >= 0) {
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
    static constexpr const char* texts[] = {"", ExprMsg::STooFewArguments, ExprMsg::SArgumentTypeMismatch,
                                            ExprMsg::STooManyOperands, ExprMsg::SRemoveBrackets};
    RaiseNew<EParserException>(texts[error]);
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
  // Integer, string, boolean and float results have constant forms; large
  // integers and date-times stay unfolded.
  const bool foldable = type == xtInteger || type == xtString || type == xtBoolean || type == xtFloat;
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
      case xtInteger: constant = new TIntegerConstant(GetRaw<Integer>(FResultBuffer)); break;
      default: constant = TFloatConstant::CreateFromNumber("", GetRaw<double>(FResultBuffer)); break;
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

void TCustomExpressionParser::Evaluate() {
  for (TExprNode* node = FFirstNode; node; node = node->Next) {
    if (node->RewindDest) node->Dest->Rewind();
    node->Run(node);
  }
}

TExprValueType TCustomExpressionParser::ResultType() {
  if (!FLastNode) return xtUnknown;
  return FLastNode->Word->ValueType();
}

// --- Text of the string operators ----------------------------------------------------

namespace {

// The next character of a UTF-8 text; a byte that starts no valid sequence
// stands for itself above the Unicode range, so any bytes compare in order.
char32_t NextChar(const char*& P, const char* AEnd) {
  auto b = static_cast<unsigned char>(*P);
  int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 1 || n == 0 || AEnd - P < n) {
    ++P;
    return n == 1 ? b : 0x110000u + b;
  }
  char32_t c = b & (0x7F >> n);
  for (int i = 1; i < n; ++i) {
    auto cont = static_cast<unsigned char>(P[i]);
    if ((cont & 0xC0) != 0x80) {
      ++P;
      return 0x110000u + b;
    }
    c = (c << 6) | (cont & 0x3F);
  }
  P += n;
  return c;
}

char32_t Fold(char32_t C, bool AUpper) {
  if (C >= 0x110000u) return C;
  return AUpper ? UnicodeToUpper(C) : UnicodeToLower(C);
}

// The character's UTF-8 form (or its lone byte); its length.
int EncodeChar(char32_t C, char* AOut) {
  if (C >= 0x110000u) {
    AOut[0] = static_cast<char>(C - 0x110000u);
    return 1;
  }
  if (C < 0x80) {
    AOut[0] = static_cast<char>(C);
    return 1;
  }
  if (C < 0x800) {
    AOut[0] = static_cast<char>(0xC0 | (C >> 6));
    AOut[1] = static_cast<char>(0x80 | (C & 0x3F));
    return 2;
  }
  if (C < 0x10000) {
    AOut[0] = static_cast<char>(0xE0 | (C >> 12));
    AOut[1] = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    AOut[2] = static_cast<char>(0x80 | (C & 0x3F));
    return 3;
  }
  AOut[0] = static_cast<char>(0xF0 | (C >> 18));
  AOut[1] = static_cast<char>(0x80 | ((C >> 12) & 0x3F));
  AOut[2] = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
  AOut[3] = static_cast<char>(0x80 | (C & 0x3F));
  return 4;
}

// Whether the pattern occurs in the text, characters mapped to upper case.
bool ContainsIgnoringCase(const char* AText, std::size_t ATextLen, const char* APattern,
                          std::size_t APatternLen) {
  const char* textEnd = AText + ATextLen;
  const char* patternEnd = APattern + APatternLen;
  for (const char* start = AText; start < textEnd; NextChar(start, textEnd)) {
    const char* t = start;
    const char* p = APattern;
    bool match = true;
    while (match && p < patternEnd)
      match = t < textEnd && Fold(NextChar(t, textEnd), true) == Fold(NextChar(p, patternEnd), true);
    if (match) return true;
  }
  return false;
}

}  // namespace

Integer CompareExprText(const char* A, std::size_t ALength1, const char* B, std::size_t ALength2,
                        bool AIgnoreCase) {
  if (!AIgnoreCase) {
    int c = std::memcmp(A, B, std::min(ALength1, ALength2));
    if (c != 0) return c < 0 ? -1 : 1;
    return ALength1 == ALength2 ? 0 : ALength1 < ALength2 ? -1 : 1;
  }
  const char* a = A;
  const char* b = B;
  const char* aEnd = A + ALength1;
  const char* bEnd = B + ALength2;
  while (a < aEnd && b < bEnd) {
    char32_t ca = Fold(NextChar(a, aEnd), false), cb = Fold(NextChar(b, bEnd), false);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a < aEnd) return 1;
  return b < bEnd ? -1 : 0;
}

// --- The word library ---------------------------------------------------------------

namespace {

template <class T>
T Arg(TExprNode* ANode, int AIndex) {
  return GetRaw<T>(ANode->ArgValue[AIndex]);
}

const char* TextArg(TExprNode* ANode, int AIndex) { return reinterpret_cast<const char*>(ANode->ArgValue[AIndex]); }

template <char L>
using LetterType = std::conditional_t<L == 'I', Integer, std::conditional_t<L == 'L', Int64, double>>;

enum class TArith { Add, Sub, Mul, Div };

[[noreturn]] void RaiseDivByZero() { RaiseNew<EDivByZero>(RtlMsg::SDivByZero); }

template <TArith Op, char A, char B>
void Arithmetic(TExprNode* ANode) {
  using TA = LetterType<A>;
  using TB = LetterType<B>;
  TA a = Arg<TA>(ANode, 0);
  TB b = Arg<TB>(ANode, 1);
  if constexpr (A == 'F' || B == 'F') {
    double x = static_cast<double>(a), y = static_cast<double>(b), r;
    switch (Op) {
      case TArith::Add: r = x + y; break;
      case TArith::Sub: r = x - y; break;
      case TArith::Mul: r = x * y; break;
      default: r = x / y; break;
    }
    ANode->Dest->Put(r);
  } else if constexpr (A == 'I' && B == 'I') {
    // 32-bit arithmetic that wraps on overflow.
    auto x = static_cast<DWord>(a), y = static_cast<DWord>(b);
    DWord r;
    switch (Op) {
      case TArith::Add: r = x + y; break;
      case TArith::Sub: r = x - y; break;
      case TArith::Mul: r = x * y; break;
      default:
        if (b == 0) RaiseDivByZero();
        r = static_cast<DWord>(static_cast<Int64>(a) / b);
        break;
    }
    ANode->Dest->Put(static_cast<Integer>(r));
  } else {
    auto x = static_cast<QWord>(static_cast<Int64>(a)), y = static_cast<QWord>(static_cast<Int64>(b));
    QWord r;
    switch (Op) {
      case TArith::Add: r = x + y; break;
      case TArith::Sub: r = x - y; break;
      case TArith::Mul: r = x * y; break;
      default: {
        auto sa = static_cast<Int64>(a), sb = static_cast<Int64>(b);
        if (sb == 0) RaiseDivByZero();
        r = sa == std::numeric_limits<Int64>::min() && sb == -1 ? x : static_cast<QWord>(sa / sb);
        break;
      }
    }
    ANode->Dest->Put(static_cast<Int64>(r));
  }
}

enum class TCompare { Eq, Lt, Gt, Le, Ge, Ne };

template <TCompare Op, class T>
Byte Compared(T A, T B) {
  switch (Op) {
    case TCompare::Eq: return A == B;
    case TCompare::Lt: return A < B;
    case TCompare::Gt: return A > B;
    case TCompare::Le: return A <= B;
    case TCompare::Ge: return A >= B;
    default: return A != B;
  }
}

template <TCompare Op, char A, char B>
void NumberCompare(TExprNode* ANode) {
  auto a = Arg<LetterType<A>>(ANode, 0);
  auto b = Arg<LetterType<B>>(ANode, 1);
  if constexpr (A == 'F' || B == 'F')
    ANode->Dest->Put(Compared<Op, double>(static_cast<double>(a), static_cast<double>(b)));
  else
    ANode->Dest->Put(Compared<Op, Int64>(a, b));
}

template <TCompare Op, bool IgnoreCase>
void TextCompare(TExprNode* ANode) {
  const char* a = TextArg(ANode, 0);
  const char* b = TextArg(ANode, 1);
  Integer c = CompareExprText(a, std::strlen(a), b, std::strlen(b), IgnoreCase);
  ANode->Dest->Put(Compared<Op, Integer>(c, 0));
}

// "=" with '*' at the start and/or end of the right operand.
template <bool IgnoreCase>
void WildcardEqual(TExprNode* ANode) {
  const char* value = TextArg(ANode, 0);
  const char* pattern = TextArg(ANode, 1);
  const std::size_t v = std::strlen(value), p = std::strlen(pattern);
  Byte result;
  const bool lead = p > 0 && pattern[0] == '*', trail = p > 0 && pattern[p - 1] == '*';
  if (lead && trail) {
    const char* inner = pattern + 1;
    const std::size_t n = p >= 2 ? p - 2 : 0;
    // Only wildcards: every value matches.
    if (n == 0)
      result = 1;
    else if (IgnoreCase)
      result = ContainsIgnoringCase(value, v, inner, n);
    else
      result = std::string_view(value, v).find(std::string_view(inner, n)) != std::string_view::npos;
  } else if (lead || trail) {
    const std::size_t n = p - 1;
    result = v >= n && CompareExprText(lead ? value + v - n : value, n, lead ? pattern + 1 : pattern, n,
                                       IgnoreCase) == 0;
  } else {
    result = CompareExprText(value, v, pattern, p, IgnoreCase) == 0;
  }
  ANode->Dest->Put(result);
}

void FuncNot(TExprNode* ANode) { ANode->Dest->Put(static_cast<Byte>(Arg<Byte>(ANode, 0) == 0)); }
void FuncAnd(TExprNode* ANode) { ANode->Dest->Put(static_cast<Byte>(Arg<Byte>(ANode, 0) & Arg<Byte>(ANode, 1))); }
void FuncOr(TExprNode* ANode) { ANode->Dest->Put(static_cast<Byte>(Arg<Byte>(ANode, 0) | Arg<Byte>(ANode, 1))); }

// STR's widths and decimal counts are kept to what a field can show.
constexpr Integer MaxStrWidth = 255;
Integer ClampWidth(Integer AValue) { return std::clamp(AValue, 0, MaxStrWidth); }

void FuncStrFloat(TExprNode* ANode) {
  static const TFormatSettings dot = [] {
    TFormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = '.';
    return fs;
  }();
  const bool widthGiven = ANode->ArgNode[1] != nullptr;
  const Integer width = widthGiven ? ClampWidth(Arg<Integer>(ANode, 1)) : 18;
  const Integer decimals = ANode->ArgNode[2] ? std::clamp(Arg<Integer>(ANode, 2), 0, 18) : 0;
  AnsiString text = FloatToStrF(Arg<double>(ANode, 0), ffFixed, 18, decimals, dot);
  char out[MaxStrWidth + 1];
  auto n = static_cast<Integer>(text.size());
  Integer length;
  if (widthGiven && n < width) {
    std::memset(out, ' ', static_cast<std::size_t>(width - n));
    std::memcpy(out + width - n, text.data(), static_cast<std::size_t>(n));
    length = width;
  } else {
    length = std::min(n, width);
    std::memcpy(out, text.data(), static_cast<std::size_t>(length));
  }
  ANode->Dest->AppendText(out, length);
}

template <char L>
void FuncStrInteger(TExprNode* ANode) {
  const Int64 value = Arg<LetterType<L>>(ANode, 0);
  char out[2 * MaxStrWidth + 2];
  Integer length;
  if (ANode->ArgNode[1]) {
    const Integer width = ClampWidth(Arg<Integer>(ANode, 1));
    WriteNumberPadded64(value, width, out, ' ');
    length = width;
    if (ANode->ArgNode[2]) {
      const Integer decimals = ClampWidth(Arg<Integer>(ANode, 2));
      out[length++] = '.';
      std::memset(out + length, '0', static_cast<std::size_t>(decimals));
      length += decimals;
    }
  } else {
    length = 0;
    if (value < 0) out[length++] = '-';
    length += WriteDigits64(value, out + length);
  }
  ANode->Dest->AppendText(out, length);
}

void FuncDtos(TExprNode* ANode) {
  Word y, m, d;
  DecodeDate(Arg<double>(ANode, 0), y, m, d);
  char out[8];
  WriteNumberPadded(y, 4, out, '0');
  WriteNumberPadded(m, 2, out + 4, '0');
  WriteNumberPadded(d, 2, out + 6, '0');
  ANode->Dest->AppendText(out, 8);
}

void FuncSubstr(TExprNode* ANode) {
  const char* text = TextArg(ANode, 0);
  const Int64 length = static_cast<Int64>(std::strlen(text));
  const Int64 start = std::clamp<Int64>(Arg<Integer>(ANode, 1), 1, length + 1);
  const Int64 count = std::clamp<Int64>(Arg<Integer>(ANode, 2), 0, length - (start - 1));
  ANode->Dest->AppendText(text + start - 1, static_cast<Integer>(count));
}

}  // namespace

AnsiString FoldExprText(std::string_view AText, bool AUpper) {
  AnsiString out;
  out.reserve(AText.size());
  char buffer[8];
  const char* end = AText.data() + AText.size();
  for (const char* p = AText.data(); p < end;) out.append(buffer, EncodeChar(Fold(NextChar(p, end), AUpper), buffer));
  return out;
}

namespace {

template <bool Upper>
void FuncCase(TExprNode* ANode) {
  const char* text = TextArg(ANode, 0);
  const std::size_t length = std::strlen(text);
  TDynamicType* dest = ANode->Dest;
  dest->EnsureRoom(static_cast<Integer>(4 * length + 4));
  char* out = reinterpret_cast<char*>(dest->Pos());
  for (const char* p = text; p < text + length;) out += EncodeChar(Fold(NextChar(p, text + length), Upper), out);
  *out = '\0';
  dest->SetPos(reinterpret_cast<Byte*>(out));
}

// The lists, built once for the process and freed at its end in the order
// they were made.
struct TWordLibrary {
  TExpressList* General = new TExpressList();
  TExpressList* IgnoreCase = new TExpressList();
  TExpressList* IgnoreCaseExact = new TExpressList();
  TExpressList* IgnoreCaseWildcard = new TExpressList();
  TExpressList* Case = new TExpressList();
  TExpressList* CaseExact = new TExpressList();
  TExpressList* CaseWildcard = new TExpressList();

  TWordLibrary();
  ~TWordLibrary() {
    for (TExpressList* list : {General, IgnoreCase, IgnoreCaseExact, IgnoreCaseWildcard, Case, CaseExact,
                               CaseWildcard})
      list->Free();
  }
};

constexpr Integer PrecedenceMultiply = 30;  // "*" and "/"
constexpr Integer PrecedenceAdd = 40;       // "+" and "-"
constexpr Integer PrecedenceCompare = 80;
constexpr Integer PrecedenceNot = 85;
constexpr Integer PrecedenceAnd = 90;
constexpr Integer PrecedenceOr = 100;

template <TArith Op>
void AddArithmetic(TExpressList* AList, const char* AName, Integer APrecedence) {
  auto add = [&](const char* ALetters, TExprValueType AType, TExprRoutine ARoutine) {
    AList->AddSorted(TFunction::CreateOperator(AName, ALetters, AType, ARoutine, APrecedence));
  };
  if (Op == TArith::Add) add("SS", xtString, nullptr);  // concatenation: no routine
  add("FF", xtFloat, Arithmetic<Op, 'F', 'F'>);
  add("FI", xtFloat, Arithmetic<Op, 'F', 'I'>);
  add("IF", xtFloat, Arithmetic<Op, 'I', 'F'>);
  add("II", xtInteger, Arithmetic<Op, 'I', 'I'>);
  add("FL", xtFloat, Arithmetic<Op, 'F', 'L'>);
  add("IL", xtLargeInt, Arithmetic<Op, 'I', 'L'>);
  add("LF", xtFloat, Arithmetic<Op, 'L', 'F'>);
  add("LL", xtLargeInt, Arithmetic<Op, 'L', 'L'>);
  add("LI", xtLargeInt, Arithmetic<Op, 'L', 'I'>);
}

template <char A, char B>
void AddComparisons(TExpressList* AList) {
  const char letters[3] = {A, B, '\0'};
  auto add = [&](const char* AName, TExprRoutine ARoutine) {
    AList->AddSorted(TFunction::CreateOperator(AName, letters, xtBoolean, ARoutine, PrecedenceCompare));
  };
  add("=", NumberCompare<TCompare::Eq, A, B>);
  add("<", NumberCompare<TCompare::Lt, A, B>);
  add(">", NumberCompare<TCompare::Gt, A, B>);
  add("<=", NumberCompare<TCompare::Le, A, B>);
  add(">=", NumberCompare<TCompare::Ge, A, B>);
  add("<>", NumberCompare<TCompare::Ne, A, B>);
}

template <bool IgnoreCase>
void AddTextComparisons(TExpressList* AOrder, TExpressList* AExact, TExpressList* AWildcard) {
  auto op = [](const char* AName, TExprRoutine ARoutine) {
    return TFunction::CreateOperator(AName, "SS", xtBoolean, ARoutine, PrecedenceCompare);
  };
  AOrder->AddSorted(op("<", TextCompare<TCompare::Lt, IgnoreCase>));
  AOrder->AddSorted(op(">", TextCompare<TCompare::Gt, IgnoreCase>));
  AOrder->AddSorted(op("<=", TextCompare<TCompare::Le, IgnoreCase>));
  AOrder->AddSorted(op(">=", TextCompare<TCompare::Ge, IgnoreCase>));
  AOrder->AddSorted(op("<>", TextCompare<TCompare::Ne, IgnoreCase>));
  AExact->AddSorted(op("=", TextCompare<TCompare::Eq, IgnoreCase>));
  AWildcard->AddSorted(op("=", WildcardEqual<IgnoreCase>));
}

TWordLibrary::TWordLibrary() {
  General->AddSorted(new TLeftBracket());
  General->AddSorted(new TRightBracket());
  General->AddSorted(new TComma());
  AddArithmetic<TArith::Add>(General, "+", PrecedenceAdd);
  AddArithmetic<TArith::Sub>(General, "-", PrecedenceAdd);
  AddArithmetic<TArith::Mul>(General, "*", PrecedenceMultiply);
  AddArithmetic<TArith::Div>(General, "/", PrecedenceMultiply);
  AddComparisons<'F', 'F'>(General);
  AddComparisons<'F', 'I'>(General);
  AddComparisons<'I', 'I'>(General);
  AddComparisons<'I', 'F'>(General);
  AddComparisons<'L', 'L'>(General);
  AddComparisons<'L', 'F'>(General);
  AddComparisons<'L', 'I'>(General);
  AddComparisons<'F', 'L'>(General);
  AddComparisons<'I', 'L'>(General);
  General->AddSorted(TFunction::CreateOperator("NOT", "B", xtBoolean, FuncNot, PrecedenceNot));
  General->AddSorted(TFunction::CreateOperator("AND", "BB", xtBoolean, FuncAnd, PrecedenceAnd));
  General->AddSorted(TFunction::CreateOperator("OR", "BB", xtBoolean, FuncOr, PrecedenceOr));
  General->AddSorted(TFunction::CreateRoutine("STR", "", "FII", 1, xtString, FuncStrFloat, ""));
  General->AddSorted(TFunction::CreateRoutine("STR", "", "III", 1, xtString, FuncStrInteger<'I'>, ""));
  General->AddSorted(TFunction::CreateRoutine("STR", "", "LII", 1, xtString, FuncStrInteger<'L'>, ""));
  General->AddSorted(TFunction::CreateRoutine("DTOS", "", "D", 1, xtString, FuncDtos, ""));
  General->AddSorted(TFunction::CreateRoutine("SUBSTR", "SUBS", "SII", 3, xtString, FuncSubstr, ""));
  General->AddSorted(TFunction::CreateRoutine("UPPERCASE", "UPPER", "S", 1, xtString, FuncCase<true>, ""));
  General->AddSorted(TFunction::CreateRoutine("LOWERCASE", "LOWER", "S", 1, xtString, FuncCase<false>, ""));
  AddTextComparisons<true>(IgnoreCase, IgnoreCaseExact, IgnoreCaseWildcard);
  AddTextComparisons<false>(Case, CaseExact, CaseWildcard);
}

TWordLibrary& Library() {
  static TWordLibrary library;
  return library;
}

}  // namespace

TExpressList* GeneralWords() { return Library().General; }
TExpressList* IgnoreCaseWords() { return Library().IgnoreCase; }
TExpressList* IgnoreCaseExactWords() { return Library().IgnoreCaseExact; }
TExpressList* IgnoreCaseWildcardWords() { return Library().IgnoreCaseWildcard; }
TExpressList* CaseWords() { return Library().Case; }
TExpressList* CaseExactWords() { return Library().CaseExact; }
TExpressList* CaseWildcardWords() { return Library().CaseWildcard; }

void AddLanguageWords(TExpressList* AWords, bool AIgnoreCase, bool AWildcardMatch) {
  auto add = [AWords](TExpressList* AList) { AWords->AddRange(AList, 0, AList->Count() - 1); };
  add(GeneralWords());
  if (AIgnoreCase) {
    add(IgnoreCaseWords());
    add(AWildcardMatch ? IgnoreCaseWildcardWords() : IgnoreCaseExactWords());
  } else {
    add(CaseWords());
    add(AWildcardMatch ? CaseWildcardWords() : CaseExactWords());
  }
}
