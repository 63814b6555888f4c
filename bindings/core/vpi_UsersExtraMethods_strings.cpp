// The extra routines' strings, words and numbers.
#include <cstdint>

#include "bindings/core/vpi_UsersExtraMethods_stubs.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

namespace vp_extra {

namespace {

// The first character of a Char argument's text (empty for the empty
// text).
std::string_view FirstCharacter(const AnsiString& AText) {
  if (AText.empty()) return {};
  const char* p = AText.data();
  Utf8Decode(p, p + AText.size());
  return std::string_view(AText.data(), static_cast<std::size_t>(p - AText.data()));
}

// A text of 256 characters or more never converts to a number.
constexpr std::size_t kMaxNumberText = 256;

template <class T>
bool TryNumber(const AnsiString& AText, T& AValue, bool (*ATry)(std::string_view, T&)) {
  if (AText.size() < kMaxNumberText && ATry(AText, AValue)) return true;
  AValue = 0;
  return false;
}

bool TryInt(const AnsiString& S, Integer& V) { return TryNumber<Integer>(S, V, &TryStrToIntLow); }
bool TryDWord(const AnsiString& S, DWord& V) { return TryNumber<DWord>(S, V, &TryStrToDWord); }
bool TryInt64(const AnsiString& S, Int64& V) { return TryNumber<Int64>(S, V, &TryStrToInt64); }
bool TryQWord(const AnsiString& S, QWord& V) { return TryNumber<QWord>(S, V, &TryStrToQWord); }
bool TryFloat(const AnsiString& S, Double& V) { return TryStrToFloatChecked(S, V, FormatSettings()); }

// S without its leading or trailing characters below 33 (UTF-16 units
// below 33 are the bytes below 33), as wide text when S is UTF-8.
Variant TrimmedUnits(const AnsiString& AText, bool ALeading) {
  std::size_t first = 0, last = AText.size();
  if (ALeading) {
    while (first < last && static_cast<unsigned char>(AText[first]) < 33) ++first;
  } else {
    while (last > first && static_cast<unsigned char>(AText[last - 1]) < 33) --last;
  }
  return WideOrBytes(AText.substr(first, last - first));
}

}  // namespace

Variant WideOrBytes(AnsiString AText) {
  if (IsValidUtf8(AText)) return Variant(Utf8ToUtf16(AText));
  return Variant(std::move(AText));
}

Variant Call_WordCount(TArgs& A) { return static_cast<Int64>(WordCount(A.Str(0), A.Str(1))); }
Variant Call_ExtractWord(TArgs& A) { return ExtractWord(A.Int(0), A.Str(1), A.Str(2)); }
Variant Call_WordPosition(TArgs& A) { return static_cast<Int64>(WordPosition(A.Int(0), A.Str(1), A.Str(2))); }

// S from the start of word N + 1 to its end ("" when there is none).
Variant Call_SkipWords(TArgs& A) {
  const AnsiString text = A.Str(1);
  const auto next = static_cast<Integer>(A.Int64(0) + 1);
  const Integer at = WordPosition(next, text, A.Str(2));
  return at == 0 ? AnsiString() : text.substr(static_cast<std::size_t>(at - 1));
}

Variant Call_StringOfChar(TArgs& A) {
  const AnsiString filler = A.Str(0);
  const std::string_view character = FirstCharacter(filler);
  const Int64 count = A.Int64(1);
  AnsiString text;
  if (count > 0 && !character.empty()) {
    CheckMemoryRequest(static_cast<long double>(count) * character.size());
    if (character.size() == 1) return AnsiString(static_cast<std::size_t>(count), character[0]);
    text.reserve(static_cast<std::size_t>(count) * character.size());
    for (Int64 i = 0; i < count; ++i) text += character;
  }
  return text;
}

Variant Call_StringReplace(TArgs& A) {
  return StringReplace(A.Str(0), A.Str(1), A.Str(2), static_cast<Byte>(A.Int(3) & 3));
}

Variant Call_AdjustLineBreaks(TArgs& A) { return AdjustLineBreaks(A.Str(0)); }

// The quote is the first character of the argument (a quote of several
// bytes is doubled whole); without one the text stays as it is.
Variant Call_AnsiQuotedStr(TArgs& A) {
  const AnsiString text = A.Str(0), quoteText = A.Str(1);
  const std::string_view quote = FirstCharacter(quoteText);
  if (quote.empty()) return text;
  AnsiString result(quote);
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, quote.size(), quote) == 0) {
      result.append(quote).append(quote);
      i += quote.size();
    } else {
      result += text[i++];
    }
  }
  return result.append(quote);
}

Variant Call_AnsiDeQuotedStr(TArgs& A) {
  const AnsiString text = A.Str(0), quoteText = A.Str(1);
  const std::string_view quote = FirstCharacter(quoteText);
  if (quote.empty() || text.compare(0, quote.size(), quote) != 0) return text;
  AnsiString result;
  for (std::size_t i = quote.size(); i < text.size() && text[i] != '\0';) {
    if (text.compare(i, quote.size(), quote) == 0) {
      if (text.compare(i + quote.size(), quote.size(), quote) != 0) break;
      result += quote;
      i += 2 * quote.size();
      continue;
    }
    result += text[i++];
  }
  return result;
}

Variant Call_LeftStr(TArgs& A) { return LeftStr(A.Str(0), A.Int(1)); }
Variant Call_RightStr(TArgs& A) { return RightStr(A.Str(0), A.Int(1)); }
Variant Call_LineEnding(TArgs&) { return AnsiString("\n"); }
Variant Call_TrimLeft(TArgs& A) { return TrimmedUnits(A.Str(0), true); }
Variant Call_TrimRight(TArgs& A) { return TrimmedUnits(A.Str(0), false); }

Variant Call_IsEmptyStr(TArgs& A) {
  const AnsiString text = A.Str(0);
  for (unsigned char c : text)
    if (c >= 33) return false;
  return true;
}

Variant Call_StrToIntDef(TArgs& A) {
  Integer value;
  return TryInt(A.Str(0), value) ? value : A.Int(1);
}

Variant Call_StrToDWordDef(TArgs& A) {
  DWord value;
  return TryDWord(A.Str(0), value) ? value : static_cast<DWord>(A.Int64(1));
}

Variant Call_StrToInt64Def(TArgs& A) {
  Int64 value;
  return TryInt64(A.Str(0), value) ? value : A.Int64(1);
}

Variant Call_StrToQWordDef(TArgs& A) {
  QWord value;
  return TryQWord(A.Str(0), value) ? value : A[1].AsQWord();
}

Variant Call_StrToFloatDef(TArgs& A) {
  Double value;
  return TryFloat(A.Str(0), value) ? value : A.Float(1);
}

// Value is written whether the text converts or not (0 when it does not).
template <class T, bool (*ATry)(const AnsiString&, T&)>
Variant TryConversion(TArgs& A) {
  T value;
  const bool ok = ATry(A.Str(0), value);
  A.SetOut(1, value);
  return ok;
}

Variant Call_TryStrToInt(TArgs& A) { return TryConversion<Integer, &TryInt>(A); }
Variant Call_TryStrToDWord(TArgs& A) { return TryConversion<DWord, &TryDWord>(A); }
Variant Call_TryStrToInt64(TArgs& A) { return TryConversion<Int64, &TryInt64>(A); }
Variant Call_TryStrToFloat(TArgs& A) { return TryConversion<Double, &TryFloat>(A); }

// The parameter array is a Variant array, which holds no QWord value (the
// platform refuses one): the number goes back as an Int64, or as the
// nearest Double above 2^63 - 1.
Variant Call_TryStrToQWord(TArgs& A) {
  QWord value;
  const bool ok = TryQWord(A.Str(0), value);
  if (value <= static_cast<QWord>(INT64_MAX))
    A.SetOut(1, static_cast<Int64>(value));
  else
    A.SetOut(1, static_cast<double>(value));
  return ok;
}

}  // namespace vp_extra
