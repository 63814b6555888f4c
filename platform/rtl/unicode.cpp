#include "platform/rtl/unicode.h"

#include <glib.h>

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

std::size_t Utf8Length(std::string_view S) {
  std::size_t n = 0;
  const char* p = S.data();
  const char* e = p + S.size();
  while (p < e) {
    Utf8Decode(p, e);
    ++n;
  }
  return n;
}

std::size_t Utf8Offset(std::string_view S, std::size_t AIndex) {
  const char* b = S.data();
  const char* p = b;
  const char* e = b + S.size();
  while (AIndex > 0 && p < e) {
    Utf8Decode(p, e);
    --AIndex;
  }
  return static_cast<std::size_t>(p - b);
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
  const char* p = S.data();
  const char* end = p + S.size();
  while (p < end) {
    const char* start = p;
    // A malformed sequence decodes as U+FFFD consuming one byte; the
    // character U+FFFD itself takes three.
    if (Utf8Decode(p, end) == 0xFFFD && p - start == 1) return false;
  }
  return true;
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
