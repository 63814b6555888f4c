#include "platform/rtl/unicode.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

int Utf8SeqLen(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}

char32_t Utf8Decode(const char*& P, const char* AEnd) {
  auto c = static_cast<unsigned char>(*P);
  if (c < 0x80) {
    ++P;
    return c;
  }
  int n = Utf8SeqLen(c);
  if (n == 1 || AEnd - P < n) {
    ++P;
    return 0xFFFD;
  }
  char32_t cp = c & (0xFF >> (n + 1));
  for (int i = 1; i < n; ++i) {
    auto cc = static_cast<unsigned char>(P[i]);
    if ((cc & 0xC0) != 0x80) {
      ++P;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed.
  static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++P;
    return 0xFFFD;
  }
  P += n;
  return cp;
}

void Utf8Append(AnsiString& S, char32_t cp) {
  if (cp < 0x80) {
    S += static_cast<char>(cp);
  } else if (cp < 0x800) {
    S += static_cast<char>(0xC0 | (cp >> 6));
    S += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    S += static_cast<char>(0xE0 | (cp >> 12));
    S += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    S += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp <= 0x10FFFF) {
    S += static_cast<char>(0xF0 | (cp >> 18));
    S += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    S += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    S += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    Utf8Append(S, 0xFFFD);
  }
}

AnsiString Utf8FromCodePoint(char32_t cp) {
  AnsiString s;
  Utf8Append(s, cp);
  return s;
}

namespace {

// Bytes of ASCII at P (not past AEnd), many at a time where possible.
const char* SkipAscii(const char* P, const char* AEnd) {
  // 32 bytes a step while all are ASCII (the compiler makes it one vector
  // test), then 8, then one by one.
  while (AEnd - P >= 32) {
    std::uint64_t w[4];
    std::memcpy(w, P, 32);
    if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) break;
    P += 32;
  }
  while (AEnd - P >= 8) {
    std::uint64_t word;
    std::memcpy(&word, P, 8);
    if (word & 0x8080808080808080ull) break;
    P += 8;
  }
  while (P < AEnd && static_cast<unsigned char>(*P) < 0x80) ++P;
  return P;
}

// Moves P past ACount characters (or to AEnd); returns how many it passed.
std::size_t SkipChars(const char*& P, const char* AEnd, std::size_t ACount) {
  std::size_t passed = 0;
  while (passed < ACount && P < AEnd) {
    if (static_cast<unsigned char>(*P) < 0x80) {
      const std::size_t room = std::min(static_cast<std::size_t>(AEnd - P), ACount - passed);
      const char* ascii = SkipAscii(P, P + room);
      passed += static_cast<std::size_t>(ascii - P);
      P = ascii;
      continue;
    }
    Utf8Decode(P, AEnd);
    ++passed;
  }
  return passed;
}

}  // namespace

std::size_t Utf8Length(std::string_view S) {
  const char* p = S.data();
  const char* e = p + S.size();
  // Most texts are ASCII, or begin so.
  const char* ascii = SkipAscii(p, e);
  if (ascii == e) return S.size();
  const auto n = static_cast<std::size_t>(ascii - p);
  return n + SkipChars(ascii, e, S.size() - n);
}

std::size_t Utf8Offset(std::string_view S, std::size_t AIndex) {
  const char* b = S.data();
  const char* p = b;
  SkipChars(p, b + S.size(), AIndex);
  return static_cast<std::size_t>(p - b);
}

std::size_t Utf16Length(std::string_view S) {
  std::size_t n = 0;
  const char* p = S.data();
  const char* e = p + S.size();
  while (p < e) {
    const char* ascii = SkipAscii(p, e);
    n += static_cast<std::size_t>(ascii - p);
    p = ascii;
    if (p < e) n += Utf8Decode(p, e) >= 0x10000 ? 2 : 1;
  }
  return n;
}

std::size_t Utf8Pos(std::string_view ASub, std::string_view S) {
  if (ASub.empty()) return 0;
  // A match counts where it begins and ends at characters as the decoder
  // reads the text: a byte of no well-formed sequence is a character of its
  // own, matched by that byte alone.  A well-formed needle ends where a
  // character does once it begins at one; a malformed one is checked.
  const bool whole = IsValidUtf8(ASub);
  const char* b = S.data();
  const char* e = b + S.size();
  const char* scanned = b;
  std::size_t chars = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = S.find(ASub, from);
    if (at == std::string_view::npos) return 0;
    const char* target = b + at;
    while (scanned < target) {
      const char* ascii = SkipAscii(scanned, target);
      chars += static_cast<std::size_t>(ascii - scanned);
      scanned = ascii;
      if (scanned < target) {
        Utf8Decode(scanned, e);
        ++chars;
      }
    }
    if (scanned == target) {
      if (whole) return chars + 1;
      const char* end = target + ASub.size();
      const char* p = target;
      while (p < end) Utf8Decode(p, e);
      if (p == end) return chars + 1;
      // It ends inside a character: on from the next one.
      Utf8Decode(scanned, e);
      ++chars;
    }
    from = static_cast<std::size_t>(scanned - b);
  }
}

std::string_view Utf8Copy(std::string_view S, Int64 AFrom, Int64 ACount) {
  if (AFrom < 1 || ACount == 0) return {};
  const char* b = S.data();
  const char* e = b + S.size();
  const char* p = b;
  const auto skip = static_cast<std::size_t>(AFrom - 1);
  // Characters are bytes as long as the text is ASCII.
  if (skip < S.size() && SkipAscii(b, b + skip) == b + skip)
    p = b + skip;
  else if (SkipChars(p, e, skip) < skip || p == e)
    return {};
  const char* start = p;
  const auto left = static_cast<std::size_t>(e - start);
  if (ACount < 0 || static_cast<std::size_t>(ACount) >= left) return {start, left};
  const auto count = static_cast<std::size_t>(ACount);
  if (SkipAscii(start, start + count) == start + count) return {start, count};
  SkipChars(p, e, count);
  return {start, static_cast<std::size_t>(p - start)};
}

AnsiString Utf8Delete(std::string_view S, Int64 AFrom, Int64 ACount) {
  const std::string_view cut = Utf8Copy(S, AFrom, ACount);
  if (cut.empty()) return AnsiString(S);
  const auto at = static_cast<std::size_t>(cut.data() - S.data());
  AnsiString r;
  r.reserve(S.size() - cut.size());
  r.append(S.substr(0, at));
  r.append(S.substr(at + cut.size()));
  return r;
}

AnsiString Utf8Insert(std::string_view ASub, std::string_view S, Int64 APos) {
  if (APos < 1) return AnsiString(S);
  const char* b = S.data();
  const char* p = b;
  const auto skip = static_cast<std::size_t>(APos - 1);
  if (SkipChars(p, b + S.size(), skip) < skip) return AnsiString(S);
  const auto at = static_cast<std::size_t>(p - b);
  AnsiString r;
  r.reserve(S.size() + ASub.size());
  r.append(S.substr(0, at));
  r.append(ASub);
  r.append(S.substr(at));
  return r;
}

namespace {

bool IsTrimmed(char32_t C) {
  return C <= 32 || C == 127 || C == 0xA0 || C == 0x200E || C == 0x200F || (C >= 0x202A && C <= 0x202E);
}

}  // namespace

std::string_view Utf8Trim(std::string_view S) {
  const char* b = S.data();
  const char* e = b + S.size();
  const char* start = b;
  while (start < e) {
    const char* next = start;
    if (!IsTrimmed(Utf8Decode(next, e))) break;
    start = next;
  }
  // From the end: step back to the start of the last character; a byte
  // that is no whole sequence is no white space.
  const char* end = e;
  while (end > start) {
    const char* lead = end - 1;
    while (lead > start && end - lead < 4 && (static_cast<unsigned char>(*lead) & 0xC0) == 0x80) --lead;
    const char* p = lead;
    const char32_t c = Utf8Decode(p, e);
    if (p != end || !IsTrimmed(c)) break;
    end = lead;
  }
  return {start, static_cast<std::size_t>(end - start)};
}

namespace {
template <char32_t (*Map)(char32_t)>
AnsiString MapText(std::string_view S) {
  AnsiString r;
  r.reserve(S.size());
  const char* p = S.data();
  const char* e = p + S.size();
  while (p < e) {
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      r += static_cast<char>(Map(c));
      ++p;
      continue;
    }
    const char* start = p;
    char32_t cp = Utf8Decode(p, e);
    if (cp == 0xFFFD && p - start == 1) {
      r += static_cast<char>(c);  // keep bytes that are not UTF-8 as they are
      continue;
    }
    Utf8Append(r, Map(cp));
  }
  return r;
}
}  // namespace

char32_t UnicodeToLower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return g_unichar_tolower(c);
}
char32_t UnicodeToUpper(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  return g_unichar_toupper(c);
}
AnsiString Utf8LowerCase(std::string_view S) { return MapText<UnicodeToLower>(S); }
AnsiString Utf8UpperCase(std::string_view S) { return MapText<UnicodeToUpper>(S); }

bool IsValidUtf8(std::string_view S) {
  const char* end = S.data() + S.size();
  const char* p = SkipAscii(S.data(), end);
  while (p < end) {
    const char* start = p;
    // A malformed sequence decodes as U+FFFD consuming one byte; the
    // character U+FFFD itself takes three.
    if (Utf8Decode(p, end) == 0xFFFD && p - start == 1) return false;
  }
  return true;
}

namespace {

// The length of the half of a surrogate pair at P (three bytes), 0 when none.
std::size_t SurrogateHalfAt(const char* P, const char* AEnd) {
  if (AEnd - P < 3) return 0;
  const auto b0 = static_cast<unsigned char>(P[0]), b1 = static_cast<unsigned char>(P[1]),
             b2 = static_cast<unsigned char>(P[2]);
  return b0 == 0xED && b1 >= 0xA0 && b1 <= 0xBF && (b2 & 0xC0) == 0x80 ? 3 : 0;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// S with each byte that starts no UTF-8 sequence as ARepl, and with
// AHalves each half of a surrogate pair too.
AnsiString Utf8WithReplacements(std::string_view S, std::string_view ARepl, bool AHalves) {
  if (IsValidUtf8(S)) return AnsiString(S);
  AnsiString r;
  r.reserve(S.size() + 8);
  const char* p = S.data();
  const char* e = p + S.size();
  while (p < e) {
    if (const std::size_t half = AHalves ? SurrogateHalfAt(p, e) : 0) {
      r += ARepl;
      p += half;
      continue;
    }
    const char* start = p;
    const char32_t cp = Utf8Decode(p, e);
    // A malformed sequence consumes one byte and gives U+FFFD; a real
    // U+FFFD takes three.
    if (cp == 0xFFFD && p - start == 1)
      r += ARepl;
    else
      r.append(start, static_cast<std::size_t>(p - start));
  }
  return r;
}

}  // namespace

AnsiString Utf8Sanitized(std::string_view S, char ARepl) {
  return Utf8WithReplacements(S, std::string_view(&ARepl, 1), false);
}

AnsiString Utf8Replaced(std::string_view S) { return Utf8WithReplacements(S, kReplacement, true); }

void HtmlEscapeTo(AnsiString& AOut, std::string_view AText, bool ABreaksAsReferences) {
  const char* p = AText.data();
  const char* e = p + AText.size();
  const char* run = p;  // characters that go in as they are, from here to p
  char reference[16];
  while (p < e) {
    const auto c = static_cast<unsigned char>(*p);
    const char* entity = nullptr;
    std::size_t length = 1;
    if (c < 0x80) {
      switch (c) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case 0: entity = "&#65533;"; break;
        case '\t':
        case '\n':
        case '\r':
          if (!ABreaksAsReferences) break;
          [[fallthrough]];
        default:
          if (c >= 0x20) break;
          std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(c));
          entity = reference;
      }
    } else if (const std::size_t half = SurrogateHalfAt(p, e)) {
      entity = "&#65533;";
      length = half;
    } else {
      const char* next = p;
      const char32_t cp = Utf8Decode(next, e);
      length = static_cast<std::size_t>(next - p);
      if (cp == 0xFFFD && length == 1)
        entity = "&#65533;";
      else if (cp == 0xFFFE || cp == 0xFFFF) {
        std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(cp));
        entity = reference;
      }
    }
    if (entity) {
      AOut.append(run, static_cast<std::size_t>(p - run));
      AOut += entity;
      run = p + length;
    }
    p += length;
  }
  AOut.append(run, static_cast<std::size_t>(e - run));
}

AnsiString HtmlEscaped(std::string_view AText, bool ABreaksAsReferences) {
  AnsiString out;
  out.reserve(AText.size());
  HtmlEscapeTo(out, AText, ABreaksAsReferences);
  return out;
}

bool IsUnicodeLetter(char32_t c) { return g_unichar_isalpha(c); }
bool IsUnicodeDigit(char32_t c) { return g_unichar_isdigit(c); }
bool IsUnicodeSpace(char32_t c) { return g_unichar_isspace(c); }

UnicodeString Utf8ToUtf16(std::string_view S) {
  UnicodeString r;
  r.reserve(S.size());
  const char* p = S.data();
  const char* e = p + S.size();
  while (p < e) {
    char32_t cp = Utf8Decode(p, e);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      r += static_cast<char16_t>(0xD800 + (cp >> 10));
      r += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      r += static_cast<char16_t>(cp);
    }
  }
  return r;
}

AnsiString Utf16ToUtf8(std::u16string_view S) {
  AnsiString r;
  r.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    char32_t c = S[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    Utf8Append(r, c);
  }
  return r;
}
