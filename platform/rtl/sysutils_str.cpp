// String helpers: case mapping, comparison, trimming, quoting, replacing.
#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

namespace {

char AsciiUpper(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C; }
char AsciiLower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; }

// The platform's comparison result: the difference of the first differing
// bytes (after AMap), else -1/1 for a shorter/longer text.
template <class F>
Integer CompareBytes(std::string_view S1, std::string_view S2, F AMap) {
  const std::size_t n = std::min(S1.size(), S2.size());
  for (std::size_t i = 0; i < n; ++i) {
    int a = static_cast<unsigned char>(AMap(S1[i]));
    int b = static_cast<unsigned char>(AMap(S2[i]));
    if (a != b) return a - b;
  }
  return S1.size() == S2.size() ? 0 : (S1.size() < S2.size() ? -1 : 1);
}

Integer Sign(int AValue) { return AValue < 0 ? -1 : (AValue > 0 ? 1 : 0); }

// The texts' bytes are all ASCII and equal but for the case of letters.
bool AsciiSameText(std::string_view S1, std::string_view S2) {
  for (std::size_t i = 0; i < S1.size(); ++i) {
    unsigned x = static_cast<unsigned char>(S1[i]), y = static_cast<unsigned char>(S2[i]);
    if ((x | y) >= 0x80) return false;
    if (x != y && (x | 32) != (y | 32)) return false;
    if (x != y && (x | 32) - 'a' >= 26u) return false;
  }
  return true;
}

}  // namespace

AnsiString UpperCase(std::string_view S) {
  AnsiString r(S);
  std::transform(r.begin(), r.end(), r.begin(), AsciiUpper);
  return r;
}

AnsiString LowerCase(std::string_view S) {
  AnsiString r(S);
  std::transform(r.begin(), r.end(), r.begin(), AsciiLower);
  return r;
}

AnsiString AnsiUpperCase(std::string_view S) { return Utf8UpperCase(S); }
AnsiString AnsiLowerCase(std::string_view S) { return Utf8LowerCase(S); }

Integer CompareStr(std::string_view S1, std::string_view S2) {
  return CompareBytes(S1, S2, [](char c) { return c; });
}

Integer CompareText(std::string_view S1, std::string_view S2) {
  return CompareBytes(S1, S2, AsciiUpper);
}

bool SameText(std::string_view S1, std::string_view S2) { return CompareText(S1, S2) == 0; }

namespace {
// The collation of the user's locale (LC_ALL, LC_COLLATE, LANG), as the
// platform's wide-string manager compares; nil for the C and POSIX locales,
// whose order is that of the code points (UTF-8 byte order).
locale_t UserCollation() {
  static const locale_t collation = []() -> locale_t {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"})
      if (const char* value = std::getenv(variable); value && *value) {
        name = value;
        break;
      }
    if (!name) return nullptr;
    const std::string_view n(name);
    if (n == "C" || n == "POSIX" || n.starts_with("C.")) return nullptr;
    return ::newlocale(LC_COLLATE_MASK, "", static_cast<locale_t>(nullptr));
  }();
  return collation;
}

std::wstring WideOf(std::string_view S) {
  std::wstring w;
  w.reserve(S.size());
  const char* p = S.data();
  const char* end = p + S.size();
  while (p < end) w.push_back(static_cast<wchar_t>(Utf8Decode(p, end)));
  return w;
}

Integer Collate(std::string_view S1, std::string_view S2, locale_t ACollation) {
  return Sign(::wcscoll_l(WideOf(S1).c_str(), WideOf(S2).c_str(), ACollation));
}
}  // namespace

Integer AnsiCompareStr(std::string_view S1, std::string_view S2) {
  if (locale_t collation = UserCollation()) return Collate(S1, S2, collation);
  // UTF-8 byte order is code point order.
  return Sign(S1.compare(S2));
}

namespace {
// Walks a text as the bytes of its Unicode lower-case form without building
// that form (bytes that are not UTF-8 stay as they are, as in Utf8LowerCase).
class TLowerBytes {
 public:
  explicit TLowerBytes(std::string_view S) : P(S.data()), E(S.data() + S.size()) {}
  // The next byte, or -1 at the end.
  int Next() {
    if (FPos == FLen) {
      if (P == E) return -1;
      auto c = static_cast<unsigned char>(*P);
      if (c < 0x80) {
        ++P;
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
      }
      const char* start = P;
      char32_t cp = Utf8Decode(P, E);
      FLen = 0;
      FPos = 0;
      if (cp == 0xFFFD && P - start == 1) {
        FBuf[FLen++] = static_cast<char>(c);
      } else {
        AnsiString enc = Utf8FromCodePoint(UnicodeToLower(cp));
        for (char ch : enc) FBuf[FLen++] = ch;
      }
    }
    return static_cast<unsigned char>(FBuf[FPos++]);
  }

 private:
  const char* P;
  const char* E;
  char FBuf[4] = {};
  int FLen = 0;
  int FPos = 0;
};
}  // namespace

Integer UnicodeCompareText(std::string_view S1, std::string_view S2) {
  // ASCII first, byte by byte in place: the lower-case form of an ASCII
  // letter is one byte, and an ASCII byte always stands alone (no UTF-8
  // sequence holds one), so up to the first difference above 127 the forms
  // are compared without decoding anything.  Equal bytes above 127 are
  // passed over too; the decoding then starts again after the last ASCII
  // byte (AFrom), where both texts are at the start of a character.
  const std::size_t n = std::min(S1.size(), S2.size());
  std::size_t i = 0, from = 0;
  for (; i < n; ++i) {
    unsigned x = static_cast<unsigned char>(S1[i]), y = static_cast<unsigned char>(S2[i]);
    if (x == y) {
      if (x < 0x80) from = i + 1;
      continue;
    }
    if ((x | y) >= 0x80) break;
    x += (x - 'A' < 26u) ? 32 : 0;
    y += (y - 'A' < 26u) ? 32 : 0;
    if (x != y) return x < y ? -1 : 1;
    from = i + 1;
  }
  // Equal ASCII to the end of one text: the rest of the other folds to at
  // least one byte.
  if (i == n && from == n) return S1.size() == S2.size() ? 0 : (S1.size() < S2.size() ? -1 : 1);
  TLowerBytes a(S1.substr(from)), b(S2.substr(from));
  for (;;) {
    int x = a.Next(), y = b.Next();
    if (x != y) return x < y ? -1 : 1;
    if (x < 0) return 0;
  }
}

// The upper-case forms compared through the user's collation; in the C and
// POSIX locales the lower-case forms' code points (UnicodeCompareText).
Integer AnsiCompareText(std::string_view S1, std::string_view S2) {
  if (locale_t collation = UserCollation()) {
    // Texts that are the same but for the case of ASCII letters have the
    // same upper-case form: equal in any collation.
    if (S1.size() == S2.size() && AsciiSameText(S1, S2)) return 0;
    return Collate(Utf8UpperCase(S1), Utf8UpperCase(S2), collation);
  }
  return UnicodeCompareText(S1, S2);
}

bool AnsiSameText(std::string_view S1, std::string_view S2) { return UnicodeCompareText(S1, S2) == 0; }

bool AnsiComparesCodePoints() { return UserCollation() == nullptr; }

AnsiString Trim(std::string_view S) { return TrimRight(TrimLeft(S)); }

std::vector<AnsiString> SplitCommaNames(std::string_view S) {
  std::vector<AnsiString> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = S.find(',', start);
    names.push_back(Trim(S.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) return names;
    start = comma + 1;
  }
}

AnsiString TrimLeft(std::string_view S) {
  std::size_t i = 0;
  while (i < S.size() && static_cast<unsigned char>(S[i]) <= ' ') ++i;
  return AnsiString(S.substr(i));
}

AnsiString TrimRight(std::string_view S) {
  std::size_t n = S.size();
  while (n > 0 && static_cast<unsigned char>(S[n - 1]) <= ' ') --n;
  return AnsiString(S.substr(0, n));
}

AnsiString QuotedStr(std::string_view S) { return AnsiQuotedStr(S, '\''); }

AnsiString AnsiQuotedStr(std::string_view S, char AQuote) {
  AnsiString r(1, AQuote);
  for (char c : S) {
    r.push_back(c);
    if (c == AQuote) r.push_back(c);
  }
  r.push_back(AQuote);
  return r;
}

// A text starting with the quote loses its quotes up to the closing one
// (doubled quotes inside become one; an unterminated text runs to the end).
// Other texts come back unchanged.
AnsiString AnsiDequotedStr(std::string_view S, char AQuote) {
  if (S.empty() || S[0] != AQuote) return AnsiString(S);
  AnsiString r;
  for (std::size_t i = 1; i < S.size(); ++i) {
    if (S[i] == AQuote) {
      if (i + 1 < S.size() && S[i + 1] == AQuote) {
        r.push_back(AQuote);
        ++i;
        continue;
      }
      break;
    }
    r.push_back(S[i]);
  }
  return r;
}

namespace {

// One character of a text for a comparison without regard to case: its
// Unicode upper case, or (above the code points) a byte that is no UTF-8.
char32_t FoldedAt(const char*& P, const char* AEnd) {
  const char* start = P;
  const char32_t c = Utf8Decode(P, AEnd);
  if (c == 0xFFFD && P - start == 1) return 0x110000 + static_cast<unsigned char>(*start);
  return UnicodeToUpper(c);
}

// The length in bytes of the match of the folded pattern at P, or 0.
std::size_t FoldedMatch(const char* P, const char* AEnd, const std::vector<char32_t>& APattern) {
  const char* start = P;
  for (char32_t c : APattern) {
    if (P >= AEnd || FoldedAt(P, AEnd) != c) return 0;
  }
  return static_cast<std::size_t>(P - start);
}

}  // namespace

// Without regard to case the pattern is compared with S's own characters
// (each upper-cased), so the bytes replaced are the bytes of S that matched,
// whatever length their upper case has.
AnsiString StringReplace(std::string_view S, std::string_view AOld, std::string_view ANew, Byte AFlags) {
  if (AOld.empty()) return AnsiString(S);
  AnsiString r;
  std::size_t from = 0;
  if (!(AFlags & rfIgnoreCase)) {
    while (true) {
      std::size_t at = S.find(AOld, from);
      if (at == std::string_view::npos) break;
      r.append(S.substr(from, at - from));
      r.append(ANew);
      from = at + AOld.size();
      if (!(AFlags & rfReplaceAll)) break;
    }
    r.append(S.substr(from));
    return r;
  }
  std::vector<char32_t> pattern;
  for (const char *p = AOld.data(), *e = p + AOld.size(); p < e;) pattern.push_back(FoldedAt(p, e));
  const char* b = S.data();
  const char* e = b + S.size();
  const char* p = b;
  while (p < e) {
    if (std::size_t length = FoldedMatch(p, e, pattern)) {
      const auto at = static_cast<std::size_t>(p - b);
      r.append(S.substr(from, at - from));
      r.append(ANew);
      p += length;
      from = static_cast<std::size_t>(p - b);
      if (!(AFlags & rfReplaceAll)) break;
      continue;
    }
    Utf8Decode(p, e);
  }
  r.append(S.substr(from));
  return r;
}

AnsiString StringOfChar(char C, Integer ACount) {
  return ACount > 0 ? AnsiString(std::size_t(ACount), C) : AnsiString();
}
