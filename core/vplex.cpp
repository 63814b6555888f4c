/*
 * Turns Pascal or PPlus source text into a list of tokens for later stages to walk. SetText()
 * loads the text and resets the scan state, then Tokenize() repeatedly calls NextToken(), which
 * skips blanks and comments and marks one token between FTokenStart and FPos. Words are
 * lower-cased, hashed and looked up in the keyword tables, while symbols get their code from the
 * syntax in use. Token texts are mostly views into the source, so the finished list takes over the
 * source string. A reader then moves through the list with Next() and Back(), and passed chunks
 * can be released on the way.
 */
#include "core/vplex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <new>
#include <span>
#include <type_traits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(TTokensList)
VP_IMPLEMENT_CLASS(TVpParser)

namespace {

const char* const kIndexOutOfBounds = "Index out of bounds. ";

struct TKeyword {
  std::string_view Text;
  Integer Code;
};

const TKeyword kEnglishKeywords[] = {
    {"and", tokAnd}, {"array", tokArray}, {"begin", tokBegin}, {"case", tokCase},
    {"const", tokConst}, {"div", tokDiv}, {"do", tokDo}, {"downto", tokDownto}, {"else", tokElse},
    {"elseif", tokElseif}, {"end", tokEnd}, {"for", tokFor}, {"function", tokFunction},
    {"if", tokIf}, {"in", tokIn}, {"mod", tokMod}, {"not", tokNot}, {"of", tokOf}, {"or", tokOr},
    {"procedure", tokProcedure}, {"method", tokMethod}, {"program", tokProgram},
    {"repeat", tokRepeat}, {"record", tokRecord}, {"set", tokSet}, {"shl", tokShl},
    {"shr", tokShr}, {"then", tokThen}, {"to", tokTo}, {"type", tokType}, {"until", tokUntil},
    {"break", tokBreak}, {"continue", tokContinue}, {"exit", tokExit}, {"uses", tokUses},
    {"var", tokVar}, {"while", tokWhile}, {"with", tokWith}, {"xor", tokXor}, {"class", tokClass},
    {"constructor", tokConstructor}, {"destructor", tokDestructor}, {"inherited", tokInherited},
    {"private", tokPrivate}, {"public", tokPublic}, {"published", tokPublished},
    {"protected", tokProtected}, {"property", tokProperty}, {"virtual", tokVirtual},
    {"override", tokOverride}, {"overload", tokOverload}, {"as", tokAs}, {"is", tokIs},
    {"unit", tokUnit}, {"try", tokTry}, {"except", tokExcept}, {"on", tokOn},
    {"finally", tokFinally}, {"external", tokExternal}, {"forward", tokForward},
    {"export", tokExport}, {"interface", tokInterface}, {"implementation", tokImplementation},
    {"initialization", tokInitialization}, {"finalization", tokFinalization}, {"out", tokOut},
    {"nil", tokNil}, {"false", tokFalse}, {"true", tokTrue},
};

// Words with no entry here, such as shl, xor or property, keep their English spelling: AddWord()
// tries the English table whenever this one finds nothing.
const TKeyword kRussianKeywords[] = {
    {"и", tokAnd}, {"массив", tokArray}, {"начало", tokBegin}, {"выбор", tokCase},
    {"конст", tokConst}, {"делить", tokDiv}, {"выполнять", tokDo}, {"вниздо", tokDownto},
    {"иначе", tokElse}, {"иначеесли", tokElseif}, {"конец", tokEnd}, {"для", tokFor},
    {"функция", tokFunction}, {"если", tokIf}, {"естьв", tokIn}, {"мод", tokMod}, {"не", tokNot},
    {"из", tokOf}, {"или", tokOr}, {"процедура", tokProcedure}, {"метод", tokMethod},
    {"программа", tokProgram}, {"повторять", tokRepeat}, {"запись", tokRecord},
    {"множество", tokSet}, {"тогда", tokThen}, {"до", tokTo}, {"тип", tokType},
    {"повтордо", tokUntil}, {"прервать", tokBreak}, {"продолжить", tokContinue},
    {"выход", tokExit}, {"подключить", tokUses}, {"перем", tokVar}, {"пока", tokWhile},
    {"вместе_с", tokWith}, {"класс", tokClass}, {"конструктор", tokConstructor},
    {"деструктор", tokDestructor}, {"родительский", tokInherited}, {"закрытые", tokPrivate},
    {"открытые", tokPublic}, {"защищенные", tokProtected}, {"как", tokAs}, {"есть", tokIs},
    {"модуль", tokUnit}, {"проба", tokTry}, {"исключ", tokExcept}, {"на", tokOn},
    {"завершить", tokFinally}, {"опережающее", tokForward}, {"интерфейс", tokInterface},
    {"реализация", tokImplementation}, {"инициализация", tokInitialization}, {"пусто", tokNil},
    {"ложь", tokFalse}, {"правда", tokTrue},
};

// Keywords by hash, with open addressing; texts are lower case.
class TKeywordTable {
 public:
  // Code 0 marks a free slot, so each keyword needs a non-zero code. The slots keep views of the
  // texts, which must outlive the table; string literals do.
  explicit TKeywordTable(std::span<const TKeyword> AKeywords) {
    for (const TKeyword& k : AKeywords) {
      Cardinal hash = ElfHash(k.Text);
      std::size_t i = hash & kMask;
      while (FSlots[i].Code) i = (i + 1) & kMask;
      FSlots[i] = {hash, k.Text, k.Code};
    }
  }
  // The code of the keyword ALowered (with hash AHash); 0 when it is none.
  Integer Find(Cardinal AHash, std::string_view ALowered) const {
    // The probe ends at the first free slot, so the table must never fill up. Comparing hashes
    // first avoids most text comparisons.
    for (std::size_t i = AHash & kMask; FSlots[i].Code; i = (i + 1) & kMask)
      if (FSlots[i].Hash == AHash && FSlots[i].Text == ALowered) return FSlots[i].Code;
    return 0;
  }

 private:
  // The size must stay a power of two for the mask to act as a remainder: hash 0x1FF starts at
  // slot 255, and the next probe wraps to slot 0.
  static constexpr std::size_t kMask = 255;  // table size 256, well above the keyword count
  struct TSlot {
    Cardinal Hash = 0;
    std::string_view Text;
    Integer Code = 0;
  };
  std::array<TSlot, kMask + 1> FSlots{};
};

const TKeywordTable& EnglishKeywordTable() {
  static const TKeywordTable table(kEnglishKeywords);
  return table;
}
const TKeywordTable& RussianKeywordTable() {
  static const TKeywordTable table(kRussianKeywords);
  return table;
}

// Two-character symbols; a pair that is not one of these is two tokens.
struct TSymbolPair {
  char First, Second;
  Integer Code;
  int Language;  // the syntax it belongs to, or kBothSyntaxes
};
constexpr int kBothSyntaxes = -1;
const TSymbolPair kSymbolPairs[] = {
    {':', '=', tokAssign, slPascal},        {'=', '=', tokEqual, slPPlus},
    {'<', '=', tokLessEqual, kBothSyntaxes}, {'>', '=', tokGreaterEqual, kBothSyntaxes},
    {'<', '>', tokNotEqual, kBothSyntaxes},  {'<', '<', tokShl, kBothSyntaxes},
    {'>', '>', tokShr, kBothSyntaxes},       {'.', '.', tokRange, kBothSyntaxes},
    {'+', '+', tokIncrement, kBothSyntaxes}, {'+', '=', tokPlusAssign, kBothSyntaxes},
    {'-', '-', tokDecrement, kBothSyntaxes}, {'-', '=', tokMinusAssign, kBothSyntaxes},
};

// Gives 0 when the pair is not a symbol in ALanguage. ScanSymbol() uses this to decide the token's
// length and SymbolCode() to decide its code, so both agree. In Pascal "==" is therefore two
// tokens, and in PPlus ":=" is.
Integer SymbolPairCode(char AFirst, char ASecond, TMoLanguage ALanguage) {
  for (const TSymbolPair& p : kSymbolPairs)
    if (p.First == AFirst && p.Second == ASecond && (p.Language == kBothSyntaxes || p.Language == ALanguage))
      return p.Code;
  return 0;
}

// An empty text, which a lone "#" produces, ends up as tokUnknown, as does a symbol of several
// bytes. A single "=" compares in Pascal but assigns in the other syntax.
Integer SymbolCode(std::string_view ASymbol, TMoLanguage ALanguage) {
  if (ASymbol.size() == 2) {
    Integer code = SymbolPairCode(ASymbol[0], ASymbol[1], ALanguage);
    return code ? code : tokUnknown;
  }
  if (ASymbol.size() != 1) return tokUnknown;
  switch (ASymbol[0]) {
    case ';': return tokSemicolon;
    case ',': return tokComma;
    case '.': return tokDot;
    case ':': return tokColon;
    case '(': return tokOpenParen;
    case ')': return tokCloseParen;
    case '[': return tokOpenBracket;
    case ']': return tokCloseBracket;
    case '=': return ALanguage == slPascal ? tokEqual : tokAssign;
    case '>': return tokGreater;
    case '<': return tokLess;
    case '+': return tokPlus;
    case '-': return tokMinus;
    case '/': return tokSlash;
    case '*': return tokStar;
    case '@': return tokAt;
    case '^': return tokCaret;
    default: return tokUnknown;
  }
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsHexDigit(char C) { return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }
bool IsAsciiWordChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || IsDigit(C) || C == '_';
}

// AName must not be a view of AResult, which is resized and overwritten while AName is read.
void LowerNameInto(std::string_view AName, AnsiString& AResult) {
  // One pass for ASCII names (nearly all): a reused result keeps its memory.
  AResult.resize(AName.size());
  char* out = AResult.data();
  for (std::size_t i = 0; i < AName.size(); ++i) {
    const auto c = static_cast<unsigned char>(AName[i]);
    // The first non-ASCII byte drops the partial result and the whole name is lowered again as
    // UTF-8, because case mapping there may change the byte length.
    if (c >= 0x80) {
      AResult = Utf8LowerCase(AName);
      return;
    }
    out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
}

// The value of a string literal token (quote included): the text between
// the opening quote and the token's last character, with each pair of quotes
// made one.
AnsiString StringValue(std::string_view AToken) {
  std::string_view inner = AToken.size() >= 2 ? AToken.substr(1, AToken.size() - 2) : std::string_view();
  AnsiString value;
  value.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    value += inner[i];
    // Skips the second quote of a pair after the first was copied: the token 'a''b' has the inner
    // text a''b and yields a'b.
    if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
  }
  return value;
}

// The text of a character code: one byte for 0 to 255, the UTF-8 encoding of
// a larger code point, U+FFFD for a surrogate or a value beyond Unicode.
AnsiString CharCodeValue(std::string_view ADigits) {
  constexpr QWord kBeyondUnicode = 0x110000;
  QWord code = 0;
  // Clamping at every digit keeps an arbitrarily long number from overflowing, and anything
  // clamped is still recognised as beyond Unicode. So 65 gives "A", 1071 (0x42F) gives the bytes
  // D0 AF, and 99999999 gives U+FFFD.
  for (char d : ADigits) code = std::min<QWord>(code * 10 + (d - '0'), kBeyondUnicode);
  if (code <= 0xFF) return AnsiString(1, static_cast<char>(code));
  if (code >= kBeyondUnicode || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  return Utf8FromCodePoint(static_cast<char32_t>(code));
}

}  // namespace

// --- Name hash -----------------------------------------------------------------

Cardinal ElfHash(std::string_view ALowerCasedText) {
  // Each step shifts in four bits; whatever reaches the top four is folded back into bits 4 to 7
  // and cleared, so h stays below 0x10000000. For "if" the result is 0x69 * 16 + 0x66 = 0x6F6.
  Cardinal h = 0;
  for (char c : ALowerCasedText) {
    h = (h << 4) + static_cast<unsigned char>(c);
    Cardinal g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  // A name never hashes to 0, the value Tokenize() stores for tokens that are not words. The
  // substitute lies above all regular results, so it collides with none of them.
  return h ? h : 0xFFFFFFFFu;
}

AnsiString NameLowerCase(std::string_view AName) {
  AnsiString result;
  LowerNameInto(AName, result);
  return result;
}

// Must give the same result as ElfHash(NameLowerCase(AName)), since AddWord() stores hashes
// computed that way. A change to the mixing steps has to be made in both functions.
Cardinal NameHash(std::string_view AName) {
  // ElfHash of the lower-cased ASCII name in one pass, without the copy.
  Cardinal h = 0;
  for (char ch : AName) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return ElfHash(NameLowerCase(AName));
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    h = (h << 4) + c;
    Cardinal g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h ? h : 0xFFFFFFFFu;
}

// --- TTokensList ---------------------------------------------------------------

std::ostream& operator<<(std::ostream& AStream, const TTokenText& AText) { return AStream << AText.View(); }

// Copies AText into the current block, without a terminating zero. When it does not fit, the rest
// of that block is abandoned and a new one started; a text above 4096 bytes gets a block of
// exactly its size. Full blocks are never reallocated, so earlier token texts stay valid.
const char* TTokensList::KeepText(std::string_view AText) {
  if (AText.size() > FTextFree) {
    std::size_t size = std::max<std::size_t>(AText.size(), 4096);
    FTextBlocks.push_back(std::make_unique<char[]>(size));
    FTextNext = FTextBlocks.back().get();
    FTextFree = size;
  }
  char* place = FTextNext;
  std::memcpy(place, AText.data(), AText.size());
  FTextNext += AText.size();
  FTextFree -= AText.size();
  return place;
}

// Appends a token and returns its index. Without AOwnCopy only the pointer is stored, so the
// characters must outlive the list or lie in the string later given to TakeSource().
Integer TTokensList::Add(std::string_view AText, bool AOwnCopy, Integer AKind, Integer ACol, Integer ARow,
                         Cardinal AHash) {
  static_assert(std::is_trivially_destructible_v<TTokenRec>);
  // A chunk is allocated only when FCount stands on a chunk boundary with no chunk there yet. It
  // is raw memory in which records are constructed one at a time; the assertion above ensures that
  // they need no destructor call.
  if ((FCount & ((1 << kChunkBits) - 1)) == 0 && (FCount >> kChunkBits) == static_cast<Integer>(FChunks.size()))
    FChunks.emplace_back(static_cast<TTokenRec*>(::operator new(sizeof(TTokenRec) << kChunkBits)));
  TTokenRec& t = *new (&Slot(FCount)) TTokenRec();
  t.Text = TTokenText(AOwnCopy && !AText.empty() ? KeepText(AText) : AText.data(), AText.size());
  t.Hash = AHash;
  t.Row = ARow;
  t.Kind = AKind;
  t.Column = std::min(ACol, (1 << 23) - 1);
  return FCount++;
}

// Moves the source into the list and, if its characters changed address, shifts each token text
// that pointed into it by the same offset. Texts copied by KeepText() lie outside the old range
// and are left alone. It visits every record from index 0, so it must run before Next() releases
// any chunk.
void TTokensList::TakeSource(AnsiString& ASource) {
  const char* from = ASource.data();
  std::size_t size = ASource.size();
  FSource = std::move(ASource);
  const char* to = FSource.data();
  if (from == to) return;
  // A short text lies inside the string object itself and moved with it.
  for (Integer i = 0; i < FCount; ++i) {
    TTokenRec& t = Slot(i);
    const char* data = t.Text.FData;
    if (data >= from && data < from + size) t.Text.FData = to + (data - from);
  }
}

void TTokensList::Clear() {
  FChunks.clear();
  FCount = 0;
  FFirstChunk = 0;
  FSource.clear();
  FTextBlocks.clear();
  // With no free space recorded, the next KeepText() allocates a block instead of writing into one
  // just released.
  FTextFree = 0;
  FTextNext = nullptr;
  Position = 0;
  FUnterminatedString = -1;
}

// Raises for a negative index, one past the end, or one whose chunk Next() has already released.
const TTokenRec& TTokensList::Get(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count() || (AIndex >> kChunkBits) < FFirstChunk)
    RaiseNew<Exception>(kIndexOutOfBounds + std::to_string(AIndex));
  return Slot(AIndex);
}

// The cursor stops at the last token, so after the end of a tokenized text a reader keeps seeing
// tokEOF.
void TTokensList::Next() {
  if (Position < Count() - 1) ++Position;
  // With the cursor in chunk 5, chunks 0 to 3 are freed and FFirstChunk becomes 4. Indexes do not
  // shift; Get() just refuses the freed ones.
  if (!DropPassed) return;
  // One chunk stays behind the cursor's, for Back() and for errors reported
  // at a recent token.
  for (Integer chunk = Position >> kChunkBits; FFirstChunk + 1 < chunk; ++FFirstChunk) FChunks[FFirstChunk].reset();
}

// Does not check for released chunks: going back beyond the one that is kept makes the following
// Get() raise.
void TTokensList::Back() {
  if (Position > 0) --Position;
}

// --- TVpParser -----------------------------------------------------------------

TVpParser::TVpParser(bool ARussianKeywords, TMoLanguage ALanguage)
    : RussianKeywords(ARussianKeywords), Language(ALanguage), FTokens(new TTokensList()) {}

// Frees the list only if Tokenize() has not handed it out, since that call sets FTokens to nil.
TVpParser::~TVpParser() { FreeObject(FTokens); }

void TVpParser::SetText(std::string_view AText) { SetText(AnsiString(AText)); }

// Lines and columns count from 0. Tokenize() moves the text away when it finishes, so each further
// run needs a new SetText().
void TVpParser::SetText(AnsiString&& AText) {
  FText = std::move(AText);
  FTokenStart = FPos = FColumnPos = 0;
  FLine = FColumnCount = 0;
  FUnterminated = false;
}

// AStart is the offset of the new line's first byte, from which TokenColumn() counts again.
void TVpParser::NewLine(std::size_t AStart) {
  ++FLine;
  FColumnPos = AStart;
  FColumnCount = 0;
}

// The view points into FText and is valid only until that string is changed or moved.
std::string_view TVpParser::RawText() const {
  return std::string_view(FText).substr(FTokenStart, FPos - FTokenStart);
}

// Counts characters, not bytes, before the token on its line. FColumnPos remembers where the last
// count stopped, so a long line is walked once rather than once per token.
Integer TVpParser::TokenColumn() {
  // Every byte but the continuation bytes of UTF-8 starts a character.
  for (; FColumnPos < FTokenStart; ++FColumnPos)
    if ((static_cast<unsigned char>(FText[FColumnPos]) & 0xC0) != 0x80) ++FColumnCount;
  return FColumnCount;
}

void TVpParser::SkipBlanksAndComments() {
  const std::size_t size = FText.size();
  // Skips to just past the first occurrence of ACloser (or to the end),
  // counting the lines on the way.
  auto skipBlock = [&](std::string_view ACloser) {
    // Comments do not nest: the first closer ends the block. An unclosed comment runs to the end
    // of the text, where the clamp below keeps FPos within bounds.
    while (FPos < size && std::string_view(FText).substr(FPos, ACloser.size()) != ACloser) {
      if (FText[FPos] == '\n') NewLine(FPos + 1);
      ++FPos;
    }
    FPos = std::min(FPos + ACloser.size(), size);
  };
  while (FPos < size) {
    char c = FText[FPos];
    // A carriage return is a mere blank and only the line feed counts a line, so a CR LF pair
    // advances FLine once.
    if (c == ' ' || c == '\t' || c == '\b' || c == '\r') {
      ++FPos;
    } else if (c == '\n') {
      NewLine(++FPos);
    } else if (c == '{') {
      ++FPos;
      skipBlock("}");
    } else if (c == '(' && At(FPos + 1) == '*') {
      // Both opening characters are passed first, so that the star in "(*)" is not also taken as
      // part of the closer.
      FPos += 2;
      skipBlock("*)");
    } else if (c == '/' && At(FPos + 1) == '/') {
      while (FPos < size && FText[FPos] != '\r' && FText[FPos] != '\n') ++FPos;
    } else {
      break;
    }
  }
}

Byte TVpParser::NextToken() {
  FUnterminated = false;
  SkipBlanksAndComments();
  FTokenStart = FPos;
  if (FPos >= FText.size()) return rkEnd;
  char c = FText[FPos];
  // Digits have to be tested before words, because IsWordCharAt() accepts them too.
  if (IsDigit(c)) return ScanNumber();
  switch (c) {
    case '#':
      // The token starts after the "#", so its text holds just the digits that CharCodeValue()
      // expects, and its column is that of the first digit.
      FTokenStart = ++FPos;
      if (!IsDigit(At(FPos))) return rkLoneHash;
      while (IsDigit(At(FPos))) ++FPos;
      return rkCharCode;
    case '$':
      ++FPos;
      while (IsHexDigit(At(FPos))) ++FPos;
      return rkHexadecimal;
    case '\'':
      return ScanString();
  }
  std::size_t length;
  if (IsWordCharAt(FPos, length)) return ScanWord();
  return ScanSymbol();
}

Byte TVpParser::ScanNumber() {
  Byte kind = rkDecimal;
  for (;;) {
    char c = At(FPos);
    if (IsDigit(c)) {
      // A dot belongs to the number only when a digit follows, so "1..5" yields 1, the range
      // symbol and 5. A sign is taken only right after the exponent letter: "1e-5" is one token,
      // "1-5" three.
      ++FPos;
    } else if (c == '.' && IsDigit(At(FPos + 1))) {
      kind = rkReal;
      ++FPos;
    } else if (c == 'e' || c == 'E') {
      kind = rkReal;
      ++FPos;
      if (At(FPos) == '+' || At(FPos) == '-') ++FPos;
    } else {
      return kind;
    }
  }
}

Byte TVpParser::ScanString() {
  ++FPos;
  for (;;) {
    char c = At(FPos);
    // A string cannot cross a line. The line break is left unread so that SkipBlanksAndComments()
    // still counts it.
    if (FPos >= FText.size() || c == '\r' || c == '\n') {
      FUnterminated = true;
      return rkString;
    }
    ++FPos;
    if (c == '\'') {
      if (At(FPos) != '\'') return rkString;
      ++FPos;  // a doubled quote stands for one
    }
  }
}

// ALength receives the character's size in bytes, even when it is not a word character; it is left
// unset when APos is past the end.
bool TVpParser::IsWordCharAt(std::size_t APos, std::size_t& ALength) const {
  if (APos >= FText.size()) return false;
  if (static_cast<unsigned char>(FText[APos]) < 0x80) {
    ALength = 1;
    return IsAsciiWordChar(FText[APos]);
  }
  const char* p = FText.data() + APos;
  char32_t c = Utf8Decode(p, FText.data() + FText.size());
  ALength = static_cast<std::size_t>(p - (FText.data() + APos));
  return IsUnicodeLetter(c);
}

Byte TVpParser::ScanWord() {
  for (;;) {
    std::size_t length = 1;
    // A "$" is accepted inside a word, where it takes the preset length of 1. NextToken() treats a
    // leading one as the start of a hexadecimal number, so "a$1" is one word but "$1" is not.
    if (At(FPos) != '$' && !IsWordCharAt(FPos, length)) return rkWord;
    FPos += length;
  }
}

Byte TVpParser::ScanSymbol() {
  char c = FText[FPos];
  if (static_cast<unsigned char>(c) < 0x80) {
    FPos += SymbolPairCode(c, At(FPos + 1), Language) ? 2 : 1;
  } else {
    // A non-ASCII symbol is consumed as a whole character, so its remaining bytes do not become
    // tokens of their own.
    const char* p = FText.data() + FPos;
    Utf8Decode(p, FText.data() + FText.size());
    FPos = static_cast<std::size_t>(p - FText.data());
  }
  return rkSymbol;
}

// The token keeps the spelling of the source, while its hash and keyword lookup use the
// lower-cased form, which makes names case-insensitive. FLowered is a member so that its memory is
// reused from word to word.
void TVpParser::AddWord(TTokensList* AList, Integer ACol) {
  std::string_view text = RawText();
  LowerNameInto(text, FLowered);
  Cardinal hash = ElfHash(FLowered);
  Integer code = RussianKeywords ? RussianKeywordTable().Find(hash, FLowered) : 0;
  if (!code) code = EnglishKeywordTable().Find(hash, FLowered);
  AList->Add(text, false, code ? code : tokIdentifier, ACol, FLine, hash);
}

// The caller owns the returned list. The first call hands out the one made by the constructor,
// later calls create their own.
TTokensList* TVpParser::Tokenize() {
  TTokensList* list = FTokens ? FTokens : new TTokensList();
  FTokens = nullptr;
  // An empty text gives a list without even a tokEOF, so callers must allow for a count of zero.
  if (FText.empty()) return list;
  // Frees the list if scanning raises an exception, as FTokens no longer refers to it.
  TFreeGuard listGuard(list);
  for (;;) {
    Byte raw = NextToken();
    // Must follow NextToken(), which sets FTokenStart and, through NewLine(), the start of the
    // current line.
    Integer col = TokenColumn();
    switch (raw) {
      case rkEnd:
        list->Add({}, false, tokEOF, col, FLine, 0);
        // The texts of the tokens are pieces of the source, which the
        // list keeps from now on.
        list->TakeSource(FText);
        return listGuard.Release();
      case rkSymbol:
      case rkLoneHash:  // its text is empty: the token starts after the "#"
        list->Add(RawText(), false, SymbolCode(RawText(), Language), col, FLine, 0);
        break;
      case rkWord:
        AddWord(list, col);
        break;
      case rkDecimal:
      case rkHexadecimal:
        list->Add(RawText(), false, tokInteger, col, FLine, 0);
        break;
      case rkReal:
        list->Add(RawText(), false, tokReal, col, FLine, 0);
        break;
      case rkString: {
        // The value is the text between the quotes unless it holds
        // doubled quotes (or lacks its closing one).
        std::string_view raw = RawText();
        AnsiString value = StringValue(raw);
        // For 'abc' the value equals the source after the quote, so the token can point there. For
        // 'a''b' the value a'b differs from the source's a'', and the list must copy it because
        // the local string is about to go.
        bool asWritten = raw.substr(1, value.size()) == value;
        // The size is in bytes: 'A' is a tokChar, but a single Cyrillic letter takes two bytes in
        // UTF-8 and becomes a tokString, as does the empty literal.
        Integer code = value.size() == 1 ? tokChar : tokString;
        Integer index = list->Add(asWritten ? raw.substr(1, value.size()) : std::string_view(value), !asWritten, code,
                                  col, FLine, 0);
        // Only the first unterminated string is remembered; -1 means there is none.
        if (FUnterminated && list->FUnterminatedString < 0) list->FUnterminatedString = index;
        break;
      }
      case rkCharCode:
        // The value is built in a temporary string, so the list has to copy it. The kind is
        // tokChar even when a code above 255 expands to several bytes.
        list->Add(CharCodeValue(RawText()), true, tokChar, col, FLine, 0);
        break;
    }
  }
}
