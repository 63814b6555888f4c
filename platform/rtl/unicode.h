// UTF-8 and UTF-16 helpers; case mapping and letter classes come from GLib.
#pragma once

#include <string_view>

#include "platform/rtl/types.h"

// Length in bytes of the UTF-8 sequence that starts with ALead (1 for a byte
// that cannot start a sequence).
int Utf8SeqLen(unsigned char ALead);
// Decodes one character at P (not past AEnd) and moves P past it.  A malformed
// sequence yields U+FFFD and consumes one byte.
char32_t Utf8Decode(const char*& P, const char* AEnd);
// Appends the UTF-8 encoding of a code point.
void Utf8Append(AnsiString& S, char32_t ACodePoint);
AnsiString Utf8FromCodePoint(char32_t ACodePoint);
// Number of characters (code points) in a UTF-8 text.
std::size_t Utf8Length(std::string_view S);
// Byte offset of the character with 0-based index AIndex (S.size() when past the end).
std::size_t Utf8Offset(std::string_view S, std::size_t AIndex);
// True when S is well-formed UTF-8 throughout.
bool IsValidUtf8(std::string_view S);

// Unicode case mapping of a whole UTF-8 text (Cyrillic and the rest included).
AnsiString Utf8LowerCase(std::string_view S);
AnsiString Utf8UpperCase(std::string_view S);
char32_t UnicodeToLower(char32_t C);
char32_t UnicodeToUpper(char32_t C);
bool IsUnicodeLetter(char32_t C);
bool IsUnicodeDigit(char32_t C);
bool IsUnicodeSpace(char32_t C);

UnicodeString Utf8ToUtf16(std::string_view S);
AnsiString Utf16ToUtf8(std::u16string_view S);
