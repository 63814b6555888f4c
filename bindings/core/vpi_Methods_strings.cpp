// The built-in routines' strings, characters and encodings.
#include <glib.h>

#include <algorithm>
#include <vector>

#include "bindings/core/vpi_Methods.h"
#include "bindings/core/vpi_Methods_stubs.h"
#include "bindings/core/vpi_UsersExtraMethods_stubs.h"
#include "platform/rtl/sysutils.h"

namespace vp_methods {

namespace {

// The text of argument AIndex in place when it is a string.
[[gnu::always_inline]] inline std::string_view TextArg(const TArgs& A, Integer AIndex, AnsiString& ATemp) {
  const Variant& value = A[AIndex];
  if (value.IsAnsiString()) return value.RawStr();
  ATemp = value.AsString();
  return ATemp;
}

// The first byte of a text, or -1 for the empty text.
int FirstByte(std::string_view S) { return S.empty() ? -1 : static_cast<unsigned char>(S[0]); }

// The single-byte form's first byte of the first character.
int FirstAnsiByte(const AnsiString& S) { return FirstByte(ConvertUTF8ToAnsi(S)); }

// Each UTF-8 character below U+10000 as two bytes, high byte first or last.
AnsiString Ucs2Bytes(std::string_view S, bool ABigEndian) {
  AnsiString r;
  r.reserve(S.size() * 2);
  const char* p = S.data();
  const char* end = p + S.size();
  while (p < end) {
    const char32_t c = Utf8Decode(p, end);
    if (c > 0xFFFF) continue;
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    r += ABigEndian ? high : low;
    r += ABigEndian ? low : high;
  }
  return r;
}

AnsiString FromUcs2Bytes(std::string_view S, bool ABigEndian) {
  UnicodeString units;
  units.reserve(S.size() / 2);
  for (std::size_t i = 0; i + 1 < S.size(); i += 2) {
    const auto first = static_cast<unsigned char>(S[i]), second = static_cast<unsigned char>(S[i + 1]);
    units += static_cast<char16_t>(ABigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return Utf16ToUtf8(units);
}

// A text not counted yet is walked over from its start rather than counted
// whole first when it is cut within its first kShortWalk characters (a new
// text cut near its start, line by line).
constexpr Int64 kShortWalk = 256;

// The bytes [AStart, AEnd) of ACount characters from the 1-based character
// AFrom of the String AText, with Utf8Copy's limits (empty when AFrom is
// below 1 or past the last character; a negative ACount, or one past the
// end, takes the rest), from what the text knows of its characters
// (Variant::StrCharBytes): an ASCII text is cut at its bytes at once,
// another is reached from the character found last, and the end walked to
// from the start, so that cutting a text piece by piece from the front to
// the back is linear, also a text of bytes that are no UTF-8 (each such
// byte a character, as Utf8Copy counts it).
[[gnu::noinline]] void KnownCharRange(const Variant& AText, Int64 AFrom, Int64 ACount, std::size_t& AStart,
                                      std::size_t& AEnd) {
  const auto count = static_cast<Int64>(AText.StrCharCount());
  if (AFrom < 1 || AFrom > count || ACount == 0) {
    AStart = AEnd = 0;
    return;
  }
  const std::string_view text = AText.RawStr();
  AStart = AText.StrCharBytes(static_cast<std::size_t>(AFrom - 1)).first;
  if (ACount < 0 || ACount >= count - (AFrom - 1))
    AEnd = text.size();
  else if (static_cast<std::size_t>(count) == text.size())
    AEnd = AStart + static_cast<std::size_t>(ACount);
  else
    AEnd = AStart + Utf8Offset(text.substr(AStart), static_cast<std::size_t>(ACount));
}

// KnownCharRange for a String, false for another text and for a text not
// counted yet that is cut within its first characters (the caller walks
// those with Utf8Copy).
[[gnu::always_inline]] inline bool KeptCharRange(const Variant& AText, Int64 AFrom, Int64 ACount, std::size_t& AStart,
                                                 std::size_t& AEnd) {
  if (AText.VType() != varString) return false;
  if (!AText.StrCharsKnown() && AFrom <= kShortWalk && (ACount < 0 ? AFrom : AFrom + ACount) <= kShortWalk)
    return false;
  KnownCharRange(AText, AFrom, ACount, AStart, AEnd);
  return true;
}

}  // namespace

Variant Call_Length(TArgs& A) {
  // A text keeps its length in characters once counted.
  if (A[0].VType() == varString) return static_cast<Int64>(A[0].StrCharCount());
  AnsiString temp;
  return static_cast<Int64>(Utf8Length(TextArg(A, 0, temp)));
}

Variant Call_AnsiStrLength(TArgs& A) {
  AnsiString temp;
  return static_cast<Int64>(TextArg(A, 0, temp).size());
}

Variant Call_Copy(TArgs& A) {
  AnsiString temp;
  // From and Count are taken whole, as the platform's own Copy takes them
  // (64-bit): a From past 32 bits is beyond the last character, a Count
  // past them beyond the end, never their low bits.
  auto clamped = [](Int64 AValue) { return static_cast<Integer>(std::clamp<Int64>(AValue, INT32_MIN, INT32_MAX)); };
  const Int64 from = A[1].AsInt64(), count = clamped(A[2].AsInt64());
  std::size_t start, end;
  if (KeptCharRange(A[0], from, count, start, end)) return A[0].RawStr().substr(start, end - start);
  return Utf8Copy(TextArg(A, 0, temp), from < 1 ? 0 : clamped(from), count);
}

Variant Call_Pos(TArgs& A) {
  AnsiString sub, text;
  const std::string_view needle = TextArg(A, 0, sub);
  // The position counts characters, as Copy, Delete and Insert take them.
  // In an ASCII text a character is a byte (a needle with other characters
  // is found nowhere in it); a text not counted yet is not counted for this.
  const Variant& haystack = A[1];
  if (haystack.VType() == varString && !needle.empty() && haystack.StrCharsKnown() && haystack.StrIsValidUtf8() &&
      haystack.StrCharCount() == haystack.RawStr().size()) {
    const std::size_t at = haystack.RawStr().find(needle);
    return static_cast<Int64>(at == std::string_view::npos ? 0 : at + 1);
  }
  return static_cast<Int64>(Utf8Pos(needle, TextArg(A, 1, text)));
}

// The var parameters' texts are read in place and the new text is made
// once (no conversion on the way back: the bytes stay as they are).
Variant Call_Delete(TArgs& A) {
  AnsiString temp;
  const Int64 from = A.Int64(1), count = A.Int64(2);
  std::size_t start, end;
  if (!KeptCharRange(A[0], from, count, start, end)) {
    A.SetOut(0, Utf8Delete(TextArg(A, 0, temp), from, count));
  } else if (start != end) {
    const std::string_view text = A[0].RawStr();
    AnsiString result;
    result.reserve(text.size() - (end - start));
    result.append(text.substr(0, start)).append(text.substr(end));
    A.SetOut(0, std::move(result));
  }
  return Variant();
}

Variant Call_Insert(TArgs& A) {
  AnsiString sub, text;
  const Int64 pos = A.Int64(2);
  const Variant& target = A[1];
  std::size_t at, end;
  if (!KeptCharRange(target, pos, 1, at, end)) {
    A.SetOut(1, Utf8Insert(TextArg(A, 0, sub), TextArg(A, 1, text), pos));
    return Variant();
  }
  if (at == end) {
    // Outside the text: one past the last character appends, anything else
    // changes nothing.
    if (pos != static_cast<Int64>(target.StrCharCount()) + 1) return Variant();
    at = target.RawStr().size();
  }
  const std::string_view into = target.RawStr(), piece = TextArg(A, 0, sub);
  AnsiString result;
  result.reserve(into.size() + piece.size());
  result.append(into.substr(0, at)).append(piece).append(into.substr(at));
  A.SetOut(1, std::move(result));
  return Variant();
}

// Case mapping is Unicode's, never the locale's: AnsiUppercase and
// AnsiLowercase run on these stubs too.
Variant Call_Uppercase(TArgs& A) { return Utf8UpperCase(A.Str(0)); }
Variant Call_Lowercase(TArgs& A) { return Utf8LowerCase(A.Str(0)); }

Variant Call_AnsiPos(TArgs& A) {
  AnsiString sub, text;
  const std::size_t at = TextArg(A, 1, text).find(TextArg(A, 0, sub));
  return static_cast<Int64>(at == std::string_view::npos ? 0 : at + 1);
}

Variant Call_AnsiDelete(TArgs& A) {
  AnsiString temp;
  const std::string_view text = TextArg(A, 0, temp);
  const Int64 from = A.Int64(1), count = A.Int64(2);
  if (from >= 1 && from <= static_cast<Int64>(text.size()) && count > 0) {
    const std::size_t at = static_cast<std::size_t>(from - 1);
    const std::size_t cut = static_cast<std::size_t>(std::min<Int64>(count, static_cast<Int64>(text.size() - at)));
    AnsiString result;
    result.reserve(text.size() - cut);
    result.append(text.substr(0, at)).append(text.substr(at + cut));
    A.SetOut(0, std::move(result));
  }
  return Variant();
}

Variant Call_AnsiInsert(TArgs& A) {
  AnsiString subTemp, textTemp;
  const std::string_view sub = TextArg(A, 0, subTemp), text = TextArg(A, 1, textTemp);
  const auto at = static_cast<std::size_t>(std::clamp<Int64>(A.Int64(2), 1, static_cast<Int64>(text.size()) + 1) - 1);
  AnsiString result;
  result.reserve(text.size() + sub.size());
  result.append(text.substr(0, at)).append(sub).append(text.substr(at));
  A.SetOut(1, std::move(result));
  return Variant();
}

Variant Call_Trim(TArgs& A) {
  AnsiString temp;
  return Utf8Trim(TextArg(A, 0, temp));
}

// The first character of the text and each one after a single blank in
// upper case, the rest in lower case, in the single-byte form.
Variant Call_NameCase(TArgs& A) {
  const AnsiString text = A.Str(0);
  const AnsiString upper = ConvertUTF8ToAnsi(Utf8UpperCase(text));
  AnsiString lower = ConvertUTF8ToAnsi(Utf8LowerCase(text));
  const std::size_t length = std::min(upper.size(), lower.size());
  if (length > 0) lower[0] = upper[0];
  for (std::size_t i = 1; i + 1 < length; ++i)
    if (lower[i] == ' ') lower[i + 1] = upper[i + 1];
  return ConvertAnsiToUTF8(lower);
}

Variant Call_CompareText(TArgs& A) { return static_cast<Int64>(UnicodeCompareText(A.Str(0), A.Str(1))); }
Variant Call_SameText(TArgs& A) { return SameText(A.Str(0), A.Str(1)); }

// A longer text is filled with zero bytes.
Variant Call_SetLength(TArgs& A) {
  const Int64 length = std::max<Int64>(A.Int64(1), 0);
  CheckMemoryRequest(static_cast<long double>(length));
  AnsiString text;
  if (length > 0) {
    AnsiString temp;
    const std::string_view old = TextArg(A, 0, temp);
    text.reserve(static_cast<std::size_t>(length));
    text.append(old.substr(0, static_cast<std::size_t>(length)));
    text.resize(static_cast<std::size_t>(length), '\0');
  }
  A.SetOut(0, std::move(text));
  return Variant();
}

Variant Call_LastDelimiter(TArgs& A) {
  const AnsiString delimiters = ConvertUTF8ToAnsi(A.Str(0));
  const AnsiString text = ConvertUTF8ToAnsi(A.Str(1));
  const std::size_t at = delimiters.empty() ? AnsiString::npos : text.find_last_of(delimiters);
  return static_cast<Int64>(at == AnsiString::npos ? 0 : at + 1);
}

Variant Call_IsDigit(TArgs& A) {
  const int c = FirstByte(A.Str(0));
  return c >= '0' && c <= '9';
}

Variant Call_IsLetter(TArgs& A) {
  const int c = FirstAnsiByte(A.Str(0));
  return c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 168 || c == 184 || c >= 192;
}

Variant Call_IsSimbol(TArgs& A) {
  const int c = FirstAnsiByte(A.Str(0));
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126) ||
         (c >= 128 && c <= 191);
}

Variant Call_IsNumericStr(TArgs& A) {
  AnsiString temp;
  const std::string_view text = TextArg(A, 0, temp);
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every occurrence of C goes, also those the removals make: the text is
// copied character by character, and whenever the copy ends in C at a
// character boundary, C is cut off it (the same as removing the first
// occurrence again and again, in one pass).
Variant Call_RemoveChar(TArgs& A) {
  const AnsiString text = A.Str(0), pattern = A.Str(1);
  if (text.empty() || pattern.empty()) return Variant();
  AnsiString copy;
  std::vector<std::size_t> starts;  // where each character of the copy starts
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* start = p;
    Utf8Decode(p, end);
    starts.push_back(copy.size());
    copy.append(start, p);
    if (copy.size() < pattern.size() || copy.compare(copy.size() - pattern.size(), pattern.size(), pattern) != 0)
      continue;
    const std::size_t cut = copy.size() - pattern.size();
    while (!starts.empty() && starts.back() > cut) starts.pop_back();
    if (starts.empty() || starts.back() != cut) continue;
    starts.pop_back();
    copy.resize(cut);
  }
  A.SetOut(0, std::move(copy));
  return Variant();
}

// Surname, given name and patronymic: words between single blanks (a run
// of blanks after a word is skipped); further words are ignored.
Variant UnpackFIO(TArgs& A) {
  const AnsiString text = A.Str(0);
  AnsiString parts[3];
  std::size_t filled = 0, i = 0;
  AnsiString word;
  while (i < text.size() && filled < 3) {
    if (text[i] != ' ') {
      word += text[i++];
      continue;
    }
    parts[filled++] = word;
    word.clear();
    while (i < text.size() && text[i] == ' ') ++i;
  }
  if (filled < 3 && !word.empty()) parts[filled] = word;
  for (Integer k = 0; k < 3; ++k) A.SetOut(k + 1, parts[k]);
  return Variant();
}

Variant Call_Ord(TArgs& A) {
  const Variant& value = A[0];
  // An error code counts as its value here.
  if (value.VType() == varError) return static_cast<Integer>(value.RawInt64());
  if (const std::optional<Integer> ordinal = vp_extra::OrdinalOf(value)) return *ordinal;
  Raise(new EVarOrd(Format("Invalid OrdVar type %d.", {static_cast<Integer>(value.VType())})));
}

Variant Call_Chr(TArgs& A) { return ConvertAnsiToUTF8(AnsiString(1, static_cast<char>(A.Int64(0) & 0xFF))); }

// A decoder: a malformed sequence becomes U+FFFD.
Variant Call_UTF8Decode(TArgs& A) { return Variant(Utf8ToUtf16(A.Str(0))); }
Variant Call_UTF8Encode(TArgs& A) { return Utf16ToUtf8(VarToWideStr(A[0])); }
Variant Call_AnsiToUTF8(TArgs& A) { return ConvertAnsiToUTF8(A.Str(0)); }
Variant Call_UTF8ToAnsi(TArgs& A) { return ConvertUTF8ToAnsi(A.Str(0)); }
Variant Call_DOSCPToUTF8(TArgs& A) { return ConvertDOSToUTF8(A.Str(0)); }
Variant Call_UTF8ToDOSCP(TArgs& A) { return ConvertUTF8ToDOS(A.Str(0)); }
Variant Call_UTF8ToUCS2BE(TArgs& A) { return Ucs2Bytes(A.Str(0), true); }
Variant Call_UTF8ToUCS2LE(TArgs& A) { return Ucs2Bytes(A.Str(0), false); }
Variant Call_UCS2BEToUTF8(TArgs& A) { return FromUcs2Bytes(A.Str(0), true); }
Variant Call_UCS2LEToUTF8(TArgs& A) { return FromUcs2Bytes(A.Str(0), false); }

Variant Call_MD5String(TArgs& A) {
  AnsiString temp;
  const std::string_view text = TextArg(A, 0, temp);
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(text.data()),
                                              text.size());
  AnsiString result = digest;
  g_free(digest);
  return result;
}

}  // namespace vp_methods
