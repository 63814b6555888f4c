#include "platform/regexpr/regexpr.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/classes/lists.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(ERegExpr)
VP_IMPLEMENT_CLASS(TRegExpr)

namespace {

const char* const kDefaultSpaceChars = " \t\n\r\f";
const char* const kDefaultWordChars = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
const char* const kDefaultLineSeparators = "\r\n\v\f";
const char* const kDefaultLinePairedSeparator = "\r\n";

// A search may take MatchLimit steps of PCRE2's matcher, or StepsPerByte
// for each byte of a longer subject (as many as PCRE2 counts at most), over
// all its start positions: a search that takes a few steps a byte completes
// over any text, one that backtracks without end (or goes over the rest of
// the text from each start) stops, on a short text after MatchLimit steps.  It
// may take DepthLimit nested backtracking points; the interpreter (when JIT
// is not there, or its stack runs out) may take HeapLimitKiB of memory for
// them.
constexpr uint32_t MatchLimit = 10'000'000;
constexpr uint64_t StepsPerByte = 16;
constexpr uint32_t DepthLimit = 10'000'000;
constexpr uint32_t HeapLimitKiB = 256 * 1024;
// The JIT stack grows up to JitStackMax, or for a longer subject up to
// JitBytesPerByte for each of its bytes, never past JitStackCap: linear
// patterns over subjects of tens of millions of characters fit.
constexpr std::size_t JitStackMax = 64 << 20;
constexpr uint64_t JitBytesPerByte = 32;
constexpr uint64_t JitStackCap = uint64_t(1) << 30;
// The JIT stack a search over ASize bytes may take.
std::size_t JitStackFor(std::size_t ASize) {
  return static_cast<std::size_t>(std::clamp<uint64_t>(uint64_t(ASize) * JitBytesPerByte, JitStackMax, JitStackCap));
}

// Each start position of a search may take StartSteps steps without
// drawing on the search's budget.
constexpr uint32_t StartSteps = 64;

// The callout that begins every compiled pattern: it sees each start
// position a search tries. With OneStart a search stops at the second one
// with NextStart, which is then in Start.
constexpr int NextStart = -1000;
constexpr uint32_t StartCallout = 255;
struct TSearch {
  bool OneStart = false;
  int Seen = 0;
  std::size_t Start = 0;
};

int OnStart(pcre2_callout_block* ABlock, void* AData) {
  auto* search = static_cast<TSearch*>(AData);
  if (ABlock->callout_number != StartCallout) return 0;
  // A recursion into the whole pattern comes back here at the same start.
  if (search->Seen > 0 && ABlock->start_match == search->Start) return 0;
  search->Start = ABlock->start_match;
  if (search->OneStart && search->Seen > 0) return NextStart;
  ++search->Seen;
  return 0;
}

// A byte of a subject that is no part of well-formed UTF-8 is matched as one
// character of its own: the subject goes to PCRE2 with such a byte B as the
// character StrayBase + B (private use, four bytes of UTF-8).
constexpr char32_t StrayBase = 0x10FF00;
constexpr std::size_t StrayGrowth = 3;

// ADest := S, and whether S is well-formed UTF-8: each stretch is checked
// as it is copied, while its bytes are at hand, so a long text is read
// from memory once.
bool AssignCheckingUtf8(AnsiString& ADest, std::string_view S) {
  constexpr std::size_t kStretch = 64 * 1024;
  ADest.clear();
  ADest.reserve(S.size());
  bool valid = true;
  std::size_t checked = 0;
  for (std::size_t at = 0; at < S.size(); at += kStretch) {
    const std::size_t n = std::min(kStretch, S.size() - at);
    ADest.append(S.data() + at, n);
    if (!valid) continue;
    // Up to the last lead byte in the stretch (a sequence the stretch cuts
    // is checked with the next one), all of it at the end.
    std::size_t upTo = at + n;
    if (upTo < S.size())
      for (int back = 0; back < 3 && upTo > checked && (static_cast<unsigned char>(S[upTo]) & 0xC0) == 0x80; ++back)
        --upTo;
    valid = IsValidUtf8(S.substr(checked, upTo - checked));
    checked = upTo;
  }
  return valid;
}

struct TErrorText {
  Integer Code;
  const char* Text;
};
const TErrorText kErrorTexts[] = {
    {0, "No errors"},
    {100, "TRegExpr compile: null argument"},
    {102, "TRegExpr compile: ParseReg: too many ()"},
    {103, "TRegExpr compile: ParseReg: unmatched ()"},
    {104, "TRegExpr compile: ParseReg: unmatched ()"},
    {105, "TRegExpr compile: ParseReg: junk at end"},
    {106, "TRegExpr compile: *+ operand could be empty"},
    {107, "TRegExpr compile: nested *?+"},
    {108, "TRegExpr compile: bad hex digit"},
    {109, "TRegExpr compile: invalid [] range"},
    {110, "TRegExpr compile: parse atom trailing \\"},
    {111, "TRegExpr compile: no hex code after \\x"},
    {112, "TRegExpr compile: hex code after \\x is too big"},
    {113, "TRegExpr compile: unmatched []"},
    {114, "TRegExpr compile: internal fail on char \"|\", \")\""},
    {115, "TRegExpr compile: ?+*{ follows nothing"},
    {116, "TRegExpr compile: trailing \\"},
    {117, "TRegExpr compile: no letter \"A\"..\"Z\" after \\c"},
    {118, "TRegExpr compile: metachar after \"-\" in [] range"},
    {119, "TRegExpr compile: RarseAtom internal disaster"},
    {121, "TRegExpr compile: incorrect {} braces"},
    {122, "TRegExpr compile: braces {} argument too big"},
    {123, "TRegExpr compile: unknown opcode in FillFirstCharSet (:END)"},
    {124, "TRegExpr compile: braces {} min param greater then max"},
    {125, "TRegExpr compile: unclosed (?#comment)"},
    {126, "TRegExpr compile: if you use braces {} and non-greedy ops *?, +?, ?? for complex cases, enable "
          "{$DEFINE ComplexBraces}"},
    {127, "TRegExpr compile: unrecognized modifier"},
    {128, "TRegExpr compile: LinePairedSeparator must countain two different chars or be empty"},
    {1000, "TRegExpr exec: RegRepeat called inappropriately"},
    {1001, "TRegExpr exec: MatchPrim memory corruption"},
    {1002, "TRegExpr exec: MatchPrim corrupted pointers"},
    {1003, "TRegExpr exec: empty expression"},
    {1004, "TRegExpr exec: corrupted opcode (no magic byte)"},
    {1005, "TRegExpr exec: empty input string"},
    {1006, "TRegExpr exec: offset must be >0"},
    {1007, "TRegExpr exec: ExecNext without Exec(Pos)"},
    {1008, "TRegExpr exec: invalid opcode in char class"},
    {1011, "TRegExpr dump: corrupted opcode"},
    {1014, "TRegExpr exec: loop stack exceeded"},
    {1015, "TRegExpr exec: loop without loop entry"},
    {reeMatchLimit, "TRegExpr exec: the match went past the limit of 10000000 steps"},
};

// The steps a match over a subject of ASize bytes may take.
uint32_t StepLimit(std::size_t ASize) {
  return static_cast<uint32_t>(std::clamp<uint64_t>(uint64_t(ASize) * StepsPerByte, MatchLimit, UINT32_MAX));
}

// The text of a match that went past one of the limits (of AStepLimit
// steps, of depth, of memory).
AnsiString LimitText(int ARc, uint32_t AStepLimit) {
  switch (ARc) {
    case PCRE2_ERROR_DEPTHLIMIT:
      return "TRegExpr exec: the match went past the limit of " + IntToStr(Int64(DepthLimit)) +
             " nested backtracking points";
    case PCRE2_ERROR_HEAPLIMIT:
      return "TRegExpr exec: the match went past the memory limit of " + IntToStr(Int64(HeapLimitKiB / 1024)) + " MB";
    default:
      return "TRegExpr exec: the match went past the limit of " + IntToStr(Int64(AStepLimit)) + " steps";
  }
}

struct TCompileError {
  Integer Code;
  // Byte offset in the pattern of where the engine's parser stops: the
  // reported position is the number of characters before it.
  std::size_t Offset;
  AnsiString Text;     // for reeCompOther
};

// "\x{HEX}" for a character, safe anywhere in a PCRE2 pattern.
AnsiString CodeOf(char32_t C) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(C));
  return buffer;
}

std::vector<char32_t> CodePoints(const AnsiString& S) {
  std::vector<char32_t> result;
  const char* p = S.data();
  const char* end = p + S.size();
  while (p < end) result.push_back(Utf8Decode(p, end));
  return result;
}

AnsiString ClassBody(const AnsiString& ASet) {
  AnsiString body;
  for (char32_t c : CodePoints(ASet)) body += CodeOf(c);
  return body;
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The character of a hex escape whose "\x" ends before APos: two hex
// digits or {hex}; APos moves past it.  AError gets the engine's code for a
// malformed one (0: none), with APos at the offending character.
char32_t HexEscapeAt(std::string_view S, std::size_t& APos, Integer& AError) {
  char32_t value = 0;
  if (APos < S.size() && S[APos] == '{') {
    ++APos;
    int digits = 0;
    while (APos < S.size() && S[APos] != '}') {
      const int h = HexDigit(S[APos]);
      if (h < 0) {
        AError = 108;
        return value;
      }
      value = value * 16 + static_cast<char32_t>(h);
      if (value > 0x10FFFF) {
        AError = 112;
        return value;
      }
      ++APos;
      ++digits;
    }
    if (APos >= S.size() || digits == 0) {
      AError = 111;
      return value;
    }
    ++APos;
    return value;
  }
  int digits = 0;
  while (digits < 2 && APos < S.size() && HexDigit(S[APos]) >= 0) {
    value = value * 16 + static_cast<char32_t>(HexDigit(S[APos]));
    ++APos;
    ++digits;
  }
  // Nothing after "\x" is a missing code; something else, a bad digit.
  if (digits == 0) AError = APos >= S.size() ? 111 : 108;
  return value;
}

struct TModifiers {
  bool I, R, S, G, M, X;
};

// The engine's dialect into PCRE2's.
class TTranslator {
 public:
  TTranslator(const AnsiString& APattern, TModifiers AMods, const AnsiString& ASpace, const AnsiString& AWord,
              const AnsiString& ALines, const AnsiString& APaired)
      : P(APattern), FMods{AMods} {
    FSpace = ClassBody(ASpace);
    FWord = ClassBody(AWord);
    FLines = ClassBody(ALines);
    const auto paired = CodePoints(APaired);
    if (paired.size() == 2) FPairGuard = "(?!(?<=" + CodeOf(paired[0]) + ")" + CodeOf(paired[1]) + ")";
  }

  AnsiString Out;
  Integer Groups = 0;

  // False with AError filled when the pattern is not of the dialect.
  bool Run(TCompileError& AError) {
    try {
      Translate();
      return true;
    } catch (const TCompileError& error) {
      AError = error;
      return false;
    }
  }

 private:
  [[noreturn]] void Fail(Integer ACode, std::size_t AOffset) { throw TCompileError{ACode, AOffset, {}}; }

  bool At(std::size_t I, char C) const { return I < P.size() && P[I] == C; }
  bool IsDigitAt(std::size_t I) const { return I < P.size() && P[I] >= '0' && P[I] <= '9'; }

  AnsiString WordClass(bool ANegated) const { return (ANegated ? "[^" : "[") + FWord + "]"; }
  AnsiString SpaceClass(bool ANegated) const { return (ANegated ? "[^" : "[") + FSpace + "]"; }

  // PCRE2 compiles with dot-all: "." takes every character, so ".*" and
  // ".{n,m}" repeat a single item, without a backtracking point each.
  AnsiString Dot() const {
    if (FMods.back().S || FLines.empty()) return ".";
    return "[^" + FLines + "]";
  }
  AnsiString Caret() const {
    if (!FMods.back().M || FLines.empty()) return "\\A";
    return "(?:\\A|(?<=[" + FLines + "])" + FPairGuard + ")";
  }
  AnsiString Dollar() const {
    if (!FMods.back().M || FLines.empty()) return "\\z";
    return "(?:\\z|(?=[" + FLines + "])" + FPairGuard + ")";
  }
  AnsiString Boundary(bool ANegated) const {
    const AnsiString w = WordClass(false);
    const AnsiString edge = "(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + ")";
    return ANegated ? "(?!" + edge + ")" : "(?:" + edge + ")";
  }

  // A quantifier just written: lazy when the g modifier is off or a "?"
  // follows; another quantifier after it is an error.
  void AfterQuantifier() {
    if (At(Pos, '?')) {
      Out += '?';
      ++Pos;
    } else if (!FMods.back().G) {
      Out += '?';
    }
    if (At(Pos, '*') || At(Pos, '+') || At(Pos, '?') || At(Pos, '{')) Fail(reeNestedSQP, Pos);
  }

  // The character of an escape at Pos ("\" already seen at Pos - 1) inside
  // a class; APoint receives it when it is a single character.
  void ClassEscape(AnsiString& AText, char32_t& APoint, bool& ASingle) {
    const std::size_t start = Pos - 1;
    if (Pos >= P.size()) Fail(reeUnmatchedSqBrackets, Pos);
    const char k = P[Pos++];
    ASingle = true;
    switch (k) {
      case 'w': ASingle = false; AText = FWord; return;
      case 's': ASingle = false; AText = FSpace; return;
      case 'd': ASingle = false; AText = "0-9"; return;
      case 'W': ASingle = false; AText = "\\W"; return;
      case 'S': ASingle = false; AText = "\\S"; return;
      case 'D': ASingle = false; AText = "\\D"; return;
      case 'n': APoint = '\n'; break;
      case 'r': APoint = '\r'; break;
      case 't': APoint = '\t'; break;
      case 'f': APoint = '\f'; break;
      case 'a': APoint = 7; break;
      case 'e': APoint = 27; break;
      case 'x': APoint = HexEscape(); break;
      default: {
        Pos = start + 1;
        const char* p = P.data() + Pos;
        APoint = Utf8Decode(p, P.data() + P.size());
        Pos = static_cast<std::size_t>(p - P.data());
      }
    }
    AText = CodeOf(APoint);
  }

  // After "\x": two hex digits or {hex}.
  char32_t HexEscape() {
    Integer error = 0;
    const char32_t value = HexEscapeAt(P, Pos, error);
    if (error) Fail(error, Pos);
    return value;
  }

  void CharacterClass() {
    ++Pos;
    Out += '[';
    if (At(Pos, '^')) {
      Out += '^';
      ++Pos;
    }
    bool first = true;
    for (;;) {
      if (Pos >= P.size()) Fail(reeUnmatchedSqBrackets, P.size());
      if (P[Pos] == ']' && !first) {
        ++Pos;
        break;
      }
      first = false;
      AnsiString text;
      char32_t lo = 0;
      bool single = true;
      ReadClassItem(text, lo, single);
      const bool loByte = FLastEscapeByte;
      if (single && At(Pos, '-') && Pos + 1 < P.size() && P[Pos + 1] != ']') {
        ++Pos;
        AnsiString hiText;
        char32_t hi = 0;
        bool hiSingle = true;
        const std::size_t hiPos = Pos;
        ReadClassItem(hiText, hi, hiSingle);
        if (!hiSingle) Fail(reeMetacharAfterMinusInRange, hiPos);
        if (lo > hi) Fail(reeInvalidRange, hiPos);
        Out += text + "-" + hiText;
        // A range of \x codes from 80 to FF also takes those bytes where they
        // are no UTF-8.
        if (loByte && FLastEscapeByte && lo >= 0x80 && hi <= 0xFF)
          Out += CodeOf(StrayBase + lo) + "-" + CodeOf(StrayBase + hi);
        if (FMods.back().R) {
          if (lo <= 0x430 && hi >= 0x44F && !(lo <= 0x451 && 0x451 <= hi)) Out += CodeOf(0x451);
          if (lo <= 0x410 && hi >= 0x42F && !(lo <= 0x401 && 0x401 <= hi)) Out += CodeOf(0x401);
        }
        continue;
      }
      Out += text;
      if (single && loByte && lo >= 0x80 && lo <= 0xFF) Out += CodeOf(StrayBase + lo);
    }
    Out += ']';
  }

  void ReadClassItem(AnsiString& AText, char32_t& APoint, bool& ASingle) {
    ASingle = true;
    FLastEscapeByte = P[Pos] == '\\' && At(Pos + 1, 'x');
    if (P[Pos] == '\\') {
      ++Pos;
      ClassEscape(AText, APoint, ASingle);
      return;
    }
    const char* p = P.data() + Pos;
    APoint = Utf8Decode(p, P.data() + P.size());
    if (APoint == 0xFFFD && p - (P.data() + Pos) == 1 && static_cast<unsigned char>(P[Pos]) >= 0x80)
      APoint = StrayBase + static_cast<unsigned char>(P[Pos]);
    Pos = static_cast<std::size_t>(p - P.data());
    AText = CodeOf(APoint);
  }

  // After "(?": modifiers, a non-capturing group, a look-around or a
  // comment.
  void SpecialGroup(std::size_t AOpen) {
    if (At(Pos, '#')) {
      const std::size_t close = P.find(')', Pos);
      if (close == AnsiString::npos) Fail(reeUnclosedComment, P.size());
      Pos = close + 1;
      return;
    }
    if (At(Pos, ':')) {
      ++Pos;
      Out += "(?:";
      FMods.push_back(FMods.back());
      FCanQuantify = false;
      return;
    }
    for (const char* look : {"=", "!", "<=", "<!"}) {
      const std::string_view l(look);
      if (std::string_view(P).substr(Pos, l.size()) == l) {
        Out += "(?";
        Out += l;
        Pos += l.size();
        FMods.push_back(FMods.back());
        FCanQuantify = false;
        return;
      }
    }
    TModifiers mods = FMods.back();
    bool on = true;
    bool iChanged = false;
    while (Pos < P.size() && P[Pos] != ')' && P[Pos] != ':') {
      const char c = static_cast<char>(P[Pos] | 0x20);
      switch (c) {
        case '-': on = false; break;
        case 'i': mods.I = on; iChanged = true; break;
        case 'r': mods.R = on; break;
        case 's': mods.S = on; break;
        case 'g': mods.G = on; break;
        case 'm': mods.M = on; break;
        case 'x': mods.X = on; break;
        default: {
          // The engine reads the modifiers up to the group's ")".
          const std::size_t close = P.find(')', Pos);
          Fail(reeUnrecognizedModifier, close == AnsiString::npos ? P.size() : close);
        }
      }
      ++Pos;
    }
    if (Pos >= P.size()) Fail(reeUnrecognizedModifier, Pos);
    const AnsiString inline_ = iChanged ? AnsiString(mods.I ? "i" : "-i") : AnsiString();
    if (P[Pos] == ')') {
      ++Pos;
      FMods.back() = mods;
      if (!inline_.empty()) Out += "(?" + inline_ + ")";
      return;
    }
    ++Pos;  // ':'
    Out += "(?" + inline_ + ":";
    FMods.push_back(mods);
    FCanQuantify = false;
    (void)AOpen;
  }

  // A group of single characters, "(a|b|\\d)" or "(?:a|b)", as one class:
  // a repeated group keeps a backtracking point for each repetition, a
  // repeated class none, so "(a|b)+$" runs over a text of any length.  A
  // capturing group repeated by "*" or "+" becomes "(?:[ab]*([ab]))" (one
  // repetition fewer, then the group: the same tries in the same order, and
  // the group holds the last character); a non-capturing one is the class.
  // False (nothing read) for any other group.
  bool RepeatedCharacterGroup() {
    if (FMods.back().X) return false;
    const bool capture = !At(Pos + 1, '?');
    if (!capture && !At(Pos + 2, ':')) return false;
    std::size_t i = Pos + (capture ? 1 : 3);
    AnsiString body;
    for (;;) {
      if (i >= P.size()) return false;
      const char c = P[i];
      if (c == '\\') {
        if (i + 1 >= P.size()) return false;
        const char k = P[i + 1];
        if (k == 'd') body += "0-9";
        else if (k == 'w' && !FWord.empty()) body += FWord;
        else if (k == 's' && !FSpace.empty()) body += FSpace;
        else if (std::strchr("\\.^$[]()|*+?{}-/#", k) && k != '\0') body += CodeOf(static_cast<unsigned char>(k));
        else return false;
        i += 2;
      } else {
        if (std::strchr("\\.^$[]()|*+?{}", c) || c == '\0') return false;
        const char* p = P.data() + i;
        const char32_t ch = Utf8Decode(p, P.data() + P.size());
        const std::size_t next = static_cast<std::size_t>(p - P.data());
        if (ch == 0xFFFD && next - i == 1 && static_cast<unsigned char>(c) >= 0x80) return false;
        body += CodeOf(ch);
        i = next;
      }
      if (At(i, ')')) break;
      if (!At(i, '|')) return false;
      ++i;
    }
    ++i;  // ')'
    const AnsiString item = "[" + body + "]";
    if (!capture) {
      Out += item;
      Pos = i;
      FCanQuantify = true;
      return true;
    }
    if (!At(i, '*') && !At(i, '+')) return false;
    const bool star = P[i] == '*';
    Pos = i + 1;
    bool lazy = !FMods.back().G;
    if (At(Pos, '?')) {
      lazy = true;
      ++Pos;
    }
    if (At(Pos, '*') || At(Pos, '+') || At(Pos, '?') || At(Pos, '{')) Fail(reeNestedSQP, Pos);
    const AnsiString q = lazy ? "?" : "";
    Out += "(?:" + item + "*" + q + "(" + item + "))";
    if (star) Out += "?" + q;
    ++Groups;
    FCanQuantify = false;
    return true;
  }

  void Braces() {
    const std::size_t open = Pos;
    ++Pos;
    auto number = [&](Int64& AValue) {
      if (!IsDigitAt(Pos)) return false;
      AValue = 0;
      while (IsDigitAt(Pos)) {
        AValue = AValue * 10 + (P[Pos] - '0');
        if (AValue > 65535) Fail(122, Pos);
        ++Pos;
      }
      return true;
    };
    Int64 lo = 0;
    Int64 hi = 0;
    if (!number(lo)) Fail(reeIncorrectBraces, Pos);
    hi = lo;
    if (At(Pos, ',')) {
      ++Pos;
      if (!number(hi)) hi = -1;
    }
    if (!At(Pos, '}')) Fail(reeIncorrectBraces, Pos);
    ++Pos;
    if (hi >= 0 && lo > hi) Fail(reeBracesMinParamGreaterMax, Pos - 1);
    Out += P.substr(open, Pos - open);
  }

  void Translate() {
    FMods.reserve(8);
    std::vector<std::size_t> opens;
    while (Pos < P.size()) {
      const char c = P[Pos];
      if (FMods.back().X) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
          ++Pos;
          continue;
        }
        if (c == '#') {
          while (Pos < P.size() && P[Pos] != '\n') ++Pos;
          continue;
        }
      }
      switch (c) {
        case '\\': {
          if (Pos + 1 >= P.size()) Fail(116, Pos + 1);
          const char k = P[Pos + 1];
          Pos += 2;
          FCanQuantify = true;
          switch (k) {
            case 'w': Out += WordClass(false); break;
            case 'W': Out += WordClass(true); break;
            case 's': Out += SpaceClass(false); break;
            case 'S': Out += SpaceClass(true); break;
            case 'd': Out += "[0-9]"; break;
            case 'D': Out += "[^0-9]"; break;
            case 'b': Out += Boundary(false); FCanQuantify = false; break;
            case 'B': Out += Boundary(true); FCanQuantify = false; break;
            case 'A': case 'z': case 'G':
              Out += '\\';
              Out += k;
              FCanQuantify = false;
              break;
            case 'Z':
              // The end of the input, as the engine has it (not before a last
              // line break).
              Out += "\\z";
              FCanQuantify = false;
              break;
            case 'x': {
              // A code of 80 to FF is also that byte where it is no UTF-8.
              const char32_t code = HexEscape();
              if (code >= 0x80 && code <= 0xFF)
                Out += "(?:" + CodeOf(code) + "|" + CodeOf(StrayBase + code) + ")";
              else
                Out += CodeOf(code);
              break;
            }
            case 'n': Out += "\\n"; break;
            case 'r': Out += "\\r"; break;
            case 't': Out += "\\t"; break;
            case 'f': Out += "\\f"; break;
            case 'a': Out += "\\a"; break;
            case 'e': Out += "\\e"; break;
            default:
              if (k >= '1' && k <= '9') {
                Out += '\\';
                Out += k;
                break;
              }
              // Any other escaped character stands for itself.
              Pos -= 1;
              const char* p = P.data() + Pos;
              const char32_t ch = Utf8Decode(p, P.data() + P.size());
              Pos = static_cast<std::size_t>(p - P.data());
              Out += CodeOf(ch);
          }
          break;
        }
        case '.': Out += Dot(); ++Pos; FCanQuantify = true; break;
        case '^': Out += Caret(); ++Pos; FCanQuantify = false; break;
        case '$': Out += Dollar(); ++Pos; FCanQuantify = false; break;
        case '[': CharacterClass(); FCanQuantify = true; break;
        case '(': {
          const std::size_t open = Pos;
          if (RepeatedCharacterGroup()) break;
          ++Pos;
          if (At(Pos, '?')) {
            ++Pos;
            const std::size_t depth = FMods.size();
            SpecialGroup(open);
            if (FMods.size() > depth) opens.push_back(open);
            break;
          }
          Out += '(';
          ++Groups;
          FMods.push_back(FMods.back());
          opens.push_back(open);
          FCanQuantify = false;
          break;
        }
        case ')':
          if (opens.empty()) Fail(reeCompParseRegUnmatchedBrackets2, Pos);
          opens.pop_back();
          FMods.pop_back();
          Out += ')';
          ++Pos;
          FCanQuantify = true;
          break;
        case '|': Out += '|'; ++Pos; FCanQuantify = false; break;
        case '*': case '+': case '?':
          if (!FCanQuantify) Fail(115, Pos + 1);
          Out += c;
          ++Pos;
          FCanQuantify = false;
          AfterQuantifier();
          break;
        case '{':
          if (!FCanQuantify) Fail(115, Pos + 1);
          Braces();
          FCanQuantify = false;
          AfterQuantifier();
          break;
        default: {
          const char* p = P.data() + Pos;
          const char32_t ch = Utf8Decode(p, P.data() + P.size());
          const std::size_t next = static_cast<std::size_t>(p - P.data());
          // A byte that is no UTF-8 stands for itself: the same byte of the
          // subject.
          if (ch == 0xFFFD && next - Pos == 1 && static_cast<unsigned char>(c) >= 0x80) {
            Out += CodeOf(StrayBase + static_cast<unsigned char>(c));
          } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch >= 0x80) {
            Out.append(P, Pos, next - Pos);
          } else {
            Out += CodeOf(ch);
          }
          Pos = next;
          FCanQuantify = true;
        }
      }
    }
    if (!opens.empty()) Fail(reeCompParseRegUnmatchedBrackets, P.size());
  }

  const AnsiString& P;
  std::size_t Pos = 0;
  std::vector<TModifiers> FMods;
  bool FCanQuantify = false;
  // The last class item read was a \x escape.
  bool FLastEscapeByte = false;
  AnsiString FSpace, FWord, FLines, FPairGuard;
};

}  // namespace

// --- The compiled form -------------------------------------------------------------------

struct TRegExpr::TCompiled {
  pcre2_code* Code = nullptr;
  pcre2_match_data* Data = nullptr;
  pcre2_match_context* Context = nullptr;
  pcre2_jit_stack* JitStack = nullptr;
  // The same pattern behind the callout that sees its start positions,
  // compiled when a search first needs to know them (the callout costs a
  // call at each start).
  pcre2_code* Counted = nullptr;
  bool CountedTried = false;
  AnsiString Translated;
  uint32_t Options = 0;
  // The pattern holds \G.
  bool HasStartAnchor = false;

  pcre2_code* CountedCode() {
    if (CountedTried) return Counted;
    CountedTried = true;
    const AnsiString pattern = "(?C" + IntToStr(Int64(StartCallout)) + ")" + Translated;
    int code = 0;
    PCRE2_SIZE offset = 0;
    Counted = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), Options, &code, &offset,
                            nullptr);
    if (Counted && JitStack) pcre2_jit_compile(Counted, PCRE2_JIT_COMPLETE);
    return Counted;
  }
  ~TCompiled() {
    if (Counted) pcre2_code_free(Counted);
    if (Data) pcre2_match_data_free(Data);
    if (Context) pcre2_match_context_free(Context);
    if (JitStack) pcre2_jit_stack_free(JitStack);
    if (Code) pcre2_code_free(Code);
  }
};

TRegExpr::TRegExpr()
    : FSpaceChars(kDefaultSpaceChars),
      FWordChars(kDefaultWordChars),
      FLineSeparators(kDefaultLineSeparators),
      FLinePairedSeparator(kDefaultLinePairedSeparator) {}

TRegExpr::~TRegExpr() = default;

AnsiString TRegExpr::ErrorMsg(Integer ACode) {
  for (const TErrorText& e : kErrorTexts)
    if (e.Code == ACode) return e.Text;
  return "Unknown error";
}

void TRegExpr::Error(Integer ACode, const AnsiString& AText) {
  FLastError = ACode;
  RaiseNew<ERegExpr>(AText.empty() ? ErrorMsg(ACode) : AText);
}

void TRegExpr::Invalidate() {
  FCompiled.reset();
  FMatched = false;
}

void TRegExpr::SetExpression(const AnsiString& AValue) {
  FExpression = AValue;
  Invalidate();
}

void TRegExpr::SetModifier(bool& AField, bool AValue) {
  if (AField == AValue) return;
  AField = AValue;
  Invalidate();
}

AnsiString TRegExpr::ModifierStr() const {
  const std::pair<char, bool> letters[] = {{'i', FModI}, {'r', FModR}, {'s', FModS},
                                           {'g', FModG}, {'m', FModM}, {'x', FModX}};
  AnsiString on;
  AnsiString off;
  for (const auto& [letter, value] : letters) {
    if (value)
      on.insert(on.begin(), letter);
    else
      off += letter;
  }
  return on + "-" + off;
}

void TRegExpr::SetModifierStr(const AnsiString& AValue) {
  bool i = FModI, r = FModR, s = FModS, g = FModG, m = FModM, x = FModX;
  bool on = true;
  for (const char c : AValue) {
    switch (c | 0x20) {
      case '-' | 0x20: on = false; break;
      case 'i': i = on; break;
      case 'r': r = on; break;
      case 's': s = on; break;
      case 'g': g = on; break;
      case 'm': m = on; break;
      case 'x': x = on; break;
      default: Error(reeModifierUnsupported);
    }
  }
  SetModifierI(i);
  SetModifierR(r);
  SetModifierS(s);
  SetModifierG(g);
  SetModifierM(m);
  SetModifierX(x);
}

void TRegExpr::SetInputString(const AnsiString& AValue) {
  const bool valid = &AValue == &FInput ? IsValidUtf8(FInput) : AssignCheckingUtf8(FInput, AValue);
  FMatched = false;
  FCacheByte = 0;
  FCacheChar = 1;
  FCharMarks.clear();
  FCharCount = -1;
  FStray.clear();
  FSubject.clear();
  if (valid) return;
  // Each stray byte becomes a character of its own for PCRE2.
  FSubject.reserve(FInput.size() + 16);
  const char* begin = FInput.data();
  const char* p = begin;
  const char* end = p + FInput.size();
  while (p < end) {
    const char* start = p;
    const char32_t cp = Utf8Decode(p, end);
    if (cp == 0xFFFD && p - start == 1) {
      FStray.push_back(static_cast<std::size_t>(start - begin));
      Utf8Append(FSubject, StrayBase + static_cast<unsigned char>(*start));
    } else {
      FSubject.append(start, static_cast<std::size_t>(p - start));
    }
  }
}

void TRegExpr::SetSpaceChars(const AnsiString& AValue) {
  FSpaceChars = AValue;
  Invalidate();
}

void TRegExpr::SetWordChars(const AnsiString& AValue) {
  FWordChars = AValue;
  Invalidate();
}

void TRegExpr::SetLineSeparators(const AnsiString& AValue) {
  FLineSeparators = AValue;
  Invalidate();
}

void TRegExpr::SetLinePairedSeparator(const AnsiString& AValue) {
  const auto points = CodePoints(AValue);
  if (!(points.empty() || (points.size() == 2 && points[0] != points[1]))) Error(reeBadLinePairedSeparator);
  FLinePairedSeparator = AValue;
  Invalidate();
}

Integer TRegExpr::LastError() {
  const Integer error = FLastError;
  FLastError = 0;
  return error;
}

void TRegExpr::Compile() {
  FCompiled.reset();
  FMatched = false;
  TTranslator translator(FExpression, {FModI, FModR, FModS, FModG, FModM, FModX}, FSpaceChars, FWordChars,
                         FLineSeparators, FLinePairedSeparator);
  TCompileError error{};
  auto fail = [&](const TCompileError& AError) {
    const std::size_t offset = std::min(AError.Offset, FExpression.size());
    FCompilerErrorPos = static_cast<Int64>(Utf8Length(std::string_view(FExpression).substr(0, offset)));
    const AnsiString text = AError.Code == reeCompOther ? "TRegExpr compile: " + AError.Text : ErrorMsg(AError.Code);
    Error(AError.Code, text + " (pos " + IntToStr(FCompilerErrorPos) + ")");
  };
  if (!translator.Run(error)) fail(error);
  auto compiled = std::make_unique<TCompiled>();
  compiled->Translated = translator.Out;
  int code = 0;
  PCRE2_SIZE offset = 0;
  // The subject is always well-formed (stray bytes are mapped to characters
  // of their own), so PCRE2 neither checks it nor guards against malformed
  // sequences while matching: ".*" then goes to the end of the text at once.
  const uint32_t options = PCRE2_UTF | PCRE2_DOTALL | (FModI ? PCRE2_CASELESS : 0);
  compiled->HasStartAnchor = translator.Out.find("\\G") != AnsiString::npos;
  compiled->Options = options;
  compiled->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translator.Out.data()), translator.Out.size(), options,
                                 &code, &offset, nullptr);
  if (!compiled->Code) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(code, buffer, sizeof buffer);
    // The offset is in the translated text: report the end of the pattern.
    fail({reeCompOther, FExpression.size(), reinterpret_cast<const char*>(buffer)});
  }
  if (pcre2_jit_compile(compiled->Code, PCRE2_JIT_COMPLETE) == 0) {
    compiled->JitStack = pcre2_jit_stack_create(32 * 1024, JitStackMax, nullptr);
  }
  compiled->Context = pcre2_match_context_create(nullptr);
  if (!compiled->Context) RaiseNew<EOutOfMemory>("Out of memory");
  pcre2_set_depth_limit(compiled->Context, DepthLimit);
  pcre2_set_heap_limit(compiled->Context, HeapLimitKiB);
  if (compiled->JitStack) pcre2_jit_stack_assign(compiled->Context, nullptr, compiled->JitStack);
  compiled->Data = pcre2_match_data_create_from_pattern(compiled->Code, nullptr);
  if (!compiled->Data) RaiseNew<EOutOfMemory>("Out of memory");
  uint32_t groups = 0;
  pcre2_pattern_info(compiled->Code, PCRE2_INFO_CAPTURECOUNT, &groups);
  FGroupCount = static_cast<Integer>(groups);
  FCompilerErrorPos = 0;
  FCompiled = std::move(compiled);
}

void TRegExpr::EnsureCompiled() {
  if (FExpression.empty()) Error(reeEmptyExpression);
  if (!FCompiled) Compile();
}

std::size_t TRegExpr::ToSubject(std::size_t AByte) const {
  const auto before = std::lower_bound(FStray.begin(), FStray.end(), AByte) - FStray.begin();
  return AByte + StrayGrowth * static_cast<std::size_t>(before);
}

std::size_t TRegExpr::FromSubject(std::size_t AByte) const {
  // The stray bytes wholly before AByte of the subject PCRE2 saw.
  std::size_t lo = 0, hi = FStray.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (FStray[mid] + StrayGrowth * mid < AByte)
      lo = mid + 1;
    else
      hi = mid;
  }
  return AByte - StrayGrowth * lo;
}

bool TRegExpr::MatchAt(std::size_t AStart) {
  EnsureCompiled();
  FMatched = false;
  // An empty input has no match, not even an empty one.
  if (AStart > FInput.size() || FInput.empty()) return false;
  const AnsiString& subject = FStray.empty() ? FInput : FSubject;
  const uint32_t steps = StepLimit(subject.size());
  TSearch search;
  pcre2_set_callout(FCompiled->Context, OnStart, &search);
  uint32_t jit = 0;
  // A larger JIT stack for this search, given back at its end.
  struct TStackFree {
    void operator()(pcre2_jit_stack* AStack) const { pcre2_jit_stack_free(AStack); }
  };
  std::unique_ptr<pcre2_jit_stack, TStackFree> large;
  struct TRestore {
    TCompiled& C;
    ~TRestore() {
      if (C.JitStack) pcre2_jit_stack_assign(C.Context, nullptr, C.JitStack);
    }
  } restore{*FCompiled};
  const auto run = [&](pcre2_code* ACode, std::size_t AFrom, uint32_t ALimit, bool AOneStart) {
    search.OneStart = AOneStart;
    search.Seen = 0;
    pcre2_set_match_limit(FCompiled->Context, ALimit);
    int rc = pcre2_match(ACode, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), AFrom,
                         jit | PCRE2_NO_UTF_CHECK, FCompiled->Data, FCompiled->Context);
    // The JIT stack grows with the subject, up to JitBytesPerByte for each
    // byte of it (a repeated group keeps a backtracking point an
    // iteration).
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !jit && !large) {
      const std::size_t size = JitStackFor(subject.size());
      if (size > JitStackMax) large.reset(pcre2_jit_stack_create(32 * 1024, size, nullptr));
      if (large) {
        pcre2_jit_stack_assign(FCompiled->Context, nullptr, large.get());
        search.Seen = 0;
        rc = pcre2_match(ACode, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), AFrom,
                         PCRE2_NO_UTF_CHECK, FCompiled->Data, FCompiled->Context);
      }
    }
    // A JIT stack too small for a short subject: the interpreter tries,
    // under the memory limit (it keeps more for each backtracking point
    // than JIT: past the larger stack it has no chance).
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !large) {
      jit = PCRE2_NO_JIT;
      search.Seen = 0;
      rc = pcre2_match(ACode, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), AFrom,
                       jit | PCRE2_NO_UTF_CHECK, FCompiled->Data, FCompiled->Context);
    }
    return rc;
  };
  pcre2_code* const plain = FCompiled->Code;
  int rc = 0;
  if (FCompiled->HasStartAnchor) {
    // \G holds at the offset a search is given: the search cannot be
    // taken up again further on, so each start may take the whole budget.
    rc = run(plain, ToSubject(AStart), steps, false);
  } else {
    // PCRE2 counts its limit afresh at each start position, so a pattern
    // that takes a step per character at each start (quadratic) would
    // never reach it. The budget covers the whole search instead: starts
    // run freely under StartSteps each; a start that needs more is run
    // again alone, under twice as many steps each time, and those steps are
    // taken from the budget (at most four times what the start used).
    uint64_t budget = steps;
    std::size_t from = ToSubject(AStart);
    for (;;) {
      rc = run(plain, from, StartSteps, false);
      if (rc != PCRE2_ERROR_MATCHLIMIT) break;
      // Which start it was: the same search again, with the callout.
      pcre2_code* const counted = FCompiled->CountedCode();
      if (!counted) {
        rc = run(plain, from, steps, false);
        break;
      }
      rc = run(counted, from, StartSteps, false);
      if (rc != PCRE2_ERROR_MATCHLIMIT) break;
      from = search.Start;
      uint64_t limit = StartSteps;
      do {
        limit *= 2;
        if (budget == 0) break;
        if (limit > budget) limit = budget;
        budget -= limit;
        rc = run(counted, from, static_cast<uint32_t>(limit), true);
      } while (rc == PCRE2_ERROR_MATCHLIMIT);
      if (rc != NextStart) break;
      from = search.Start;
    }
  }
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) {
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT)
      Error(reeMatchLimit, LimitText(rc, steps));
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
      Error(reeMatchLimit, "TRegExpr exec: the match went past the memory limit of " +
                               IntToStr(Int64(JitStackFor(subject.size()) >> 20)) + " MB");
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(rc, buffer, sizeof buffer);
    Error(reeMatchLimit, "TRegExpr exec: " + AnsiString(reinterpret_cast<const char*>(buffer)));
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(FCompiled->Data);
  const std::size_t pairs = static_cast<std::size_t>(FGroupCount) + 1;
  FStarts.assign(pairs, AnsiString::npos);
  FEnds.assign(pairs, AnsiString::npos);
  const std::size_t set = static_cast<std::size_t>(rc);
  for (std::size_t i = 0; i < pairs && i < set; ++i) {
    if (ovector[2 * i] == PCRE2_UNSET) continue;
    FStarts[i] = FromSubject(ovector[2 * i]);
    FEnds[i] = FromSubject(ovector[2 * i + 1]);
  }
  FMatched = true;
  return true;
}

void TRegExpr::MarkCharacters() const {
  if (FCharCount >= 0) return;
  const char* begin = FInput.data();
  const char* p = begin;
  const char* end = p + FInput.size();
  Int64 count = 0;
  while (p < end) {
    if (count % CharStep == 0) FCharMarks.push_back(static_cast<std::size_t>(p - begin));
    Utf8Decode(p, end);
    ++count;
  }
  FCharCount = count;
  // One byte a character: positions are byte offsets.
  if (count == static_cast<Int64>(FInput.size())) std::vector<std::size_t>().swap(FCharMarks);
}

Int64 TRegExpr::CharCount() const {
  MarkCharacters();
  return FCharCount;
}

Int64 TRegExpr::CharIndex(std::size_t AByte) const {
  AByte = std::min(AByte, FInput.size());
  MarkCharacters();
  if (FCharMarks.empty()) return static_cast<Int64>(AByte) + 1;
  // From the last mark at or before AByte, or from the last index worked
  // out when that is nearer.
  const auto mark = std::upper_bound(FCharMarks.begin(), FCharMarks.end(), AByte) - 1;
  std::size_t from = *mark;
  Int64 index = static_cast<Int64>(mark - FCharMarks.begin()) * CharStep + 1;
  if (FCacheByte <= AByte && FCacheByte > from) {
    from = FCacheByte;
    index = FCacheChar;
  }
  const char* p = FInput.data() + from;
  const char* target = FInput.data() + AByte;
  while (p < target) {
    Utf8Decode(p, target);
    ++index;
  }
  FCacheByte = static_cast<std::size_t>(p - FInput.data());
  FCacheChar = index;
  return index;
}

std::size_t TRegExpr::ByteOffset(Int64 AChar) const {
  MarkCharacters();
  if (AChar <= 1) return 0;
  if (AChar > FCharCount) return FInput.size();
  if (FCharMarks.empty()) return static_cast<std::size_t>(AChar - 1);
  // From the last mark at or before the character, or from the last index
  // worked out when that is nearer (a walk goes on from the last match's
  // end).
  const Int64 mark = (AChar - 1) / CharStep;
  const char* p = FInput.data() + FCharMarks[static_cast<std::size_t>(mark)];
  Int64 i = mark * CharStep + 1;
  if (FCacheChar <= AChar && FCacheChar > i) {
    p = FInput.data() + FCacheByte;
    i = FCacheChar;
  }
  const char* end = FInput.data() + FInput.size();
  for (; i < AChar && p < end; ++i) Utf8Decode(p, end);
  return static_cast<std::size_t>(p - FInput.data());
}

Int64 TRegExpr::MatchPos(Integer AIndex) const {
  if (!FMatched || AIndex < 0 || AIndex > FGroupCount || FStarts[static_cast<std::size_t>(AIndex)] == AnsiString::npos)
    return -1;
  return CharIndex(FStarts[static_cast<std::size_t>(AIndex)]);
}

Int64 TRegExpr::MatchLen(Integer AIndex) const {
  if (!FMatched || AIndex < 0 || AIndex > FGroupCount || FStarts[static_cast<std::size_t>(AIndex)] == AnsiString::npos)
    return -1;
  const std::size_t start = FStarts[static_cast<std::size_t>(AIndex)];
  const std::size_t end = FEnds[static_cast<std::size_t>(AIndex)];
  const Int64 first = CharIndex(start);
  return CharIndex(end) - first;
}

AnsiString TRegExpr::Match(Integer AIndex) const {
  if (!FMatched || AIndex < 0 || AIndex > FGroupCount || FStarts[static_cast<std::size_t>(AIndex)] == AnsiString::npos)
    return {};
  const std::size_t start = FStarts[static_cast<std::size_t>(AIndex)];
  return FInput.substr(start, FEnds[static_cast<std::size_t>(AIndex)] - start);
}

bool TRegExpr::Exec(const AnsiString& AInput) {
  SetInputString(AInput);
  return MatchAt(0);
}

bool TRegExpr::ExecPos(Int64 AOffset) {
  if (AOffset < 1) {
    if (FInput.empty()) return false;
    Error(reeOffsetMustBePositive);
  }
  if (AOffset > CharCount() + 1) {
    EnsureCompiled();
    FMatched = false;
    return false;
  }
  return MatchAt(ByteOffset(AOffset));
}

bool TRegExpr::ExecNext() {
  if (!FMatched) Error(reeExecNextWithoutExec);
  std::size_t start = FEnds[0];
  if (FEnds[0] == FStarts[0]) {
    // One character on after an empty match.
    if (start >= FInput.size()) {
      FMatched = false;
      return false;
    }
    const char* p = FInput.data() + start;
    Utf8Decode(p, FInput.data() + FInput.size());
    start = static_cast<std::size_t>(p - FInput.data());
  }
  return MatchAt(start);
}

AnsiString TRegExpr::Substitute(const AnsiString& ATemplate) const {
  AnsiString out;
  const std::size_t n = ATemplate.size();
  // \u, \l (the first character) and \U, \L (all of it) change the case of
  // the next item only: a sub-expression's text or one character.
  enum class TCase { None, UpperFirst, LowerFirst, Upper, Lower } mode = TCase::None;
  auto put = [&](const AnsiString& AItem) {
    switch (mode) {
      case TCase::None: out += AItem; break;
      case TCase::Upper: out += Utf8UpperCase(AItem); break;
      case TCase::Lower: out += Utf8LowerCase(AItem); break;
      case TCase::UpperFirst:
      case TCase::LowerFirst: {
        const std::size_t first = Utf8Offset(AItem, 1);
        const std::string_view head = std::string_view(AItem).substr(0, first);
        out += mode == TCase::UpperFirst ? Utf8UpperCase(head) : Utf8LowerCase(head);
        out.append(AItem, first);
        break;
      }
    }
    mode = TCase::None;
  };
  auto group = [&](Int64 AIndex) {
    if (AIndex <= FGroupCount)
      put(Match(static_cast<Integer>(AIndex)));
    else
      put("$");
  };
  for (std::size_t i = 0; i < n;) {
    const char c = ATemplate[i];
    if (c == '\\') {
      if (i + 1 >= n) {
        put("\\");
        break;
      }
      const char k = ATemplate[i + 1];
      i += 2;
      switch (k) {
        case 'n': put("\n"); break;
        case 't': put("\t"); break;
        case 'r': put("\r"); break;
        case 'f': put("\f"); break;
        case 'a': put("\a"); break;
        case 'e': put("\x1B"); break;
        case 'u': mode = TCase::UpperFirst; break;
        case 'l': mode = TCase::LowerFirst; break;
        case 'U': mode = TCase::Upper; break;
        case 'L': mode = TCase::Lower; break;
        case 'x': {
          Integer error = 0;
          put(Utf8FromCodePoint(HexEscapeAt(ATemplate, i, error)));
          break;
        }
        default: {
          // The escaped character stands for itself (a whole UTF-8 one).
          const char* p = ATemplate.data() + i - 1;
          Utf8Decode(p, ATemplate.data() + n);
          const std::size_t next = static_cast<std::size_t>(p - ATemplate.data());
          put(ATemplate.substr(i - 1, next - (i - 1)));
          i = next;
        }
      }
      continue;
    }
    if (c == '$' && i + 1 < n && ATemplate[i + 1] >= '0' && ATemplate[i + 1] <= '9') {
      std::size_t j = i + 1;
      Int64 index = 0;
      while (j < n && ATemplate[j] >= '0' && ATemplate[j] <= '9') {
        if (index < 1000000) index = index * 10 + (ATemplate[j] - '0');
        ++j;
      }
      group(index);
      i = j;
      continue;
    }
    if (c == '$' && i + 2 < n && ATemplate[i + 1] == '{' && ATemplate[i + 2] >= '0' && ATemplate[i + 2] <= '9') {
      std::size_t j = i + 2;
      Int64 index = 0;
      while (j < n && ATemplate[j] >= '0' && ATemplate[j] <= '9') {
        if (index < 1000000) index = index * 10 + (ATemplate[j] - '0');
        ++j;
      }
      if (j < n && ATemplate[j] == '}') {
        group(index);
        i = j + 1;
        continue;
      }
    }
    // One character (a whole UTF-8 one).
    const char* p = ATemplate.data() + i;
    Utf8Decode(p, ATemplate.data() + n);
    const std::size_t next = static_cast<std::size_t>(p - ATemplate.data());
    put(ATemplate.substr(i, next - i));
    i = next;
  }
  return out;
}

void TRegExpr::Split(const AnsiString& AInput, TStrings* APieces) {
  std::size_t previous = 0;
  bool found = Exec(AInput);
  while (found) {
    APieces->Add(FInput.substr(previous, FStarts[0] - previous));
    previous = FEnds[0];
    found = ExecNext();
  }
  APieces->Add(FInput.substr(std::min(previous, FInput.size())));
}

AnsiString TRegExpr::Replace(const AnsiString& AInput, const AnsiString& AReplace, bool AUseSubstitution) {
  AnsiString out;
  std::size_t previous = 0;
  bool found = Exec(AInput);
  while (found) {
    out.append(FInput, previous, FStarts[0] - previous);
    out += AUseSubstitution ? Substitute(AReplace) : AReplace;
    previous = FEnds[0];
    found = ExecNext();
  }
  out.append(FInput, std::min(previous, FInput.size()));
  return out;
}

AnsiString TRegExpr::Dump() {
  EnsureCompiled();
  AnsiString text;
  text += "Expression: " + FExpression + "\n";
  text += "Modifiers: " + ModifierStr() + "\n";
  text += "Sub-expressions: " + IntToStr(FGroupCount) + "\n";
  text += "PCRE2 pattern: " + FCompiled->Translated + "\n";
  text += AnsiString("Compiled for JIT: ") + (FCompiled->JitStack ? "yes" : "no") + "\n";
  return text;
}

// --- Routines ------------------------------------------------------------------------------

bool ExecRegExpr(const AnsiString& ARegExpr, const AnsiString& AInput) {
  TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
  r->SetExpression(ARegExpr);
  return r->Exec(AInput);
}

void SplitRegExpr(const AnsiString& ARegExpr, const AnsiString& AInput, TStrings* APieces) {
  TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
  r->SetExpression(ARegExpr);
  r->Split(AInput, APieces);
}

AnsiString ReplaceRegExpr(const AnsiString& ARegExpr, const AnsiString& AInput, const AnsiString& AReplace,
                          bool AUseSubstitution) {
  TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
  r->SetExpression(ARegExpr);
  return r->Replace(AInput, AReplace, AUseSubstitution);
}

Integer RegExprSubExpressions(const AnsiString& ARegExpr, TStrings* ASubExprs, bool AExtendedSyntax) {
  struct TGroup {
    std::size_t Start;
    std::size_t End = AnsiString::npos;
  };
  std::vector<TGroup> groups;
  std::vector<Integer> open;  // index into groups, -1 for groups that capture nothing
  Integer result = 0;
  const AnsiString& p = ARegExpr;
  auto position = [&](std::size_t AByte) {
    return static_cast<Integer>(Utf8Length(std::string_view(p).substr(0, AByte))) + 1;
  };
  for (std::size_t i = 0; i < p.size() && result == 0; ++i) {
    const char c = p[i];
    if (c == '\\') {
      ++i;
    } else if (c == '[') {
      std::size_t j = i + 1;
      if (j < p.size() && p[j] == '^') ++j;
      if (j < p.size() && p[j] == ']') ++j;
      while (j < p.size() && p[j] != ']') j += p[j] == '\\' ? 2 : 1;
      if (j >= p.size()) {
        result = -(position(i) + 1);
        break;
      }
      i = j;
    } else if (c == '(') {
      if (i + 1 < p.size() && p[i + 1] == '?') {
        if (AExtendedSyntax && i + 2 < p.size() && p[i + 2] == '#') {
          const std::size_t close = p.find(')', i);
          i = close == AnsiString::npos ? p.size() : close;
          continue;
        }
        open.push_back(-1);
      } else {
        groups.push_back({i + 1});
        open.push_back(static_cast<Integer>(groups.size() - 1));
      }
    } else if (c == ')') {
      if (open.empty()) {
        result = position(i);
        break;
      }
      if (open.back() >= 0) groups[static_cast<std::size_t>(open.back())].End = i;
      open.pop_back();
    } else if (c == '#' && AExtendedSyntax) {
      while (i < p.size() && p[i] != '\n') ++i;
    }
  }
  if (result == 0 && !open.empty()) result = -1;
  // A first group around the whole expression stands for the expression.
  std::size_t first = 0;
  if (!groups.empty() && groups[0].Start == 1 && groups[0].End == p.size() - 1) {
    ASubExprs->Add(p.substr(1, p.size() - 2));
    first = 1;
  } else {
    ASubExprs->Add(p);
  }
  if (result > 0 || result < -1) return result;
  for (std::size_t g = first; g < groups.size(); ++g)
    ASubExprs->Add(groups[g].End == AnsiString::npos ? AnsiString()
                                                     : p.substr(groups[g].Start, groups[g].End - groups[g].Start));
  return result;
}
