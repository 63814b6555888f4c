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
// S with each byte that is no part of a well-formed sequence replaced by
// ARepl (as a text converts to UTF-16 on the platform: "?" for each).
AnsiString Utf8Sanitized(std::string_view S, char ARepl = '?');
// S as UTF-8 readers read it, for a file of UTF-8 text: a half of a
// surrogate pair (three bytes ED A0..BF xx, as a UTF-16 text with a lone
// half converts to) as one U+FFFD, each other byte that is no part of a
// well-formed sequence (a text in another code page) as U+FFFD; every
// other character, control characters and NUL included, as it is.
AnsiString Utf8Replaced(std::string_view S);
// Appends AText as HTML character data or a quoted attribute value, as
// browsers read it back: & < > " as entities; the C0 control characters
// other than tab, LF and CR, and U+FFFE and U+FFFF, as numeric references
// ("&#1;"), which browsers read as the characters (raw, they are parse
// errors); NUL, a half of a surrogate pair and bytes of no well-formed
// sequence as U+FFFD, as browsers read them; DEL and the C1 controls as
// they are (a reference to U+0080-U+009F is read as a Windows-1252
// character).  ABreaksAsReferences: tab, LF and CR as "&#9;", "&#10;" and
// "&#13;" too (a cell whose text must keep them apart from the markup's
// own line breaks).
void HtmlEscapeTo(AnsiString& AOut, std::string_view AText, bool ABreaksAsReferences = false);
AnsiString HtmlEscaped(std::string_view AText, bool ABreaksAsReferences = false);

// --- Texts counted in characters or UTF-16 units ----------------------------
// These scan the UTF-8 text once, without converting it; a byte that is not
// part of a well-formed sequence counts as one character (one UTF-16 unit),
// as the conversion to UTF-16 makes it one U+FFFD.

// Number of UTF-16 units of the text converted to UTF-16 (a character past
// U+FFFF takes two).
std::size_t Utf16Length(std::string_view S);
// The 1-based position, in characters (as Utf8Length counts them), of the
// first occurrence of ASub in S, where the two texts converted to UTF-16
// match; 0 when absent or ASub is empty.
std::size_t Utf8Pos(std::string_view ASub, std::string_view S);
// ACount characters from the 1-based character AFrom: empty when AFrom is
// below 1 or past the last character; a negative ACount, or one past the
// end, takes the rest.
std::string_view Utf8Copy(std::string_view S, Int64 AFrom, Int64 ACount);
// S without ACount characters from the character AFrom (the same limits as
// Utf8Copy; S unchanged when AFrom is outside the text).
AnsiString Utf8Delete(std::string_view S, Int64 AFrom, Int64 ACount);
// ASub inserted into S before the character APos; APos may be one past the
// last character (appends); S unchanged for another APos.
AnsiString Utf8Insert(std::string_view ASub, std::string_view S, Int64 APos);
// S without leading and trailing white space: bytes 0 to 32 and 127, the
// no-break space U+00A0, the direction marks U+200E and U+200F and the
// embedding and override marks U+202A to U+202E.
std::string_view Utf8Trim(std::string_view S);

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
