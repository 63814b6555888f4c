// Integer conversions: IntToStr, IntToHex and the text-to-integer family.
#include <charconv>

#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"

namespace {

// Int32Low: a prefixed number keeps the low 32 bits of its 64-bit pattern.
enum class TIntTarget { Int32, Int32Low, Int64, UInt32, UInt64 };

// Parses the language's integer literal syntax (see sysutils.h).  Decimal
// values must fit the target's range; "$", "&", "%" and "x" values are bit
// patterns of the target's width, negated (with wrap-around) after a minus.
bool ParseInteger(std::string_view S, TIntTarget ATarget, QWord& AResult) {
  std::size_t i = 0;
  const std::size_t n = S.size();
  while (i < n && (S[i] == ' ' || S[i] == '\t')) ++i;
  bool negative = false;
  // At most one sign is taken here, so in "--5" the second minus reaches the digit loop and is
  // refused.
  if (i < n && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
  int base = 10;
  if (i < n) {
    switch (S[i]) {
      case '$': base = 16; ++i; break;
      case 'x': case 'X': base = 16; ++i; break;
      case '&': base = 8; ++i; break;
      case '%': base = 2; ++i; break;
      // A zero without "x" after it is left in place as a decimal digit, so "010" is 10.
      case '0':
        if (i + 1 < n && (S[i + 1] == 'x' || S[i + 1] == 'X')) { base = 16; i += 2; }
        break;
      default: break;
    }
  }
  // Refuses empty or blank text, a lone sign and a prefix with no digits, such as "$".
  if (i == n) return false;
  QWord magnitude = 0;
  for (; i < n; ++i) {
    char c = S[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    // Refuses "8" after "&" and "A" in a decimal; a trailing blank has already failed above.
    if (digit >= base) return false;
    if (__builtin_mul_overflow(magnitude, QWord(base), &magnitude) ||
        __builtin_add_overflow(magnitude, QWord(digit), &magnitude))
      return false;
  }
  if (ATarget == TIntTarget::UInt64 || ATarget == TIntTarget::UInt32) {
    // Even "-0" is refused for the unsigned targets.
    if (negative) return false;
    if (ATarget == TIntTarget::UInt32) {
      // Decimal 4294967296 is refused, while "$100000000" passes and is masked to 0.
      if (base == 10 && magnitude > 0xFFFFFFFFu) return false;
      magnitude &= 0xFFFFFFFFu;
    }
    AResult = magnitude;
    return true;
  }
  if (base == 10) {
    const bool narrow = ATarget == TIntTarget::Int32 || ATarget == TIntTarget::Int32Low;
    const QWord limit = narrow ? QWord(2147483647) : QWord(INT64_MAX);
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (magnitude > limit + (negative ? 1 : 0)) return false;
  } else if (ATarget == TIntTarget::Int32) {
    if (magnitude > 0xFFFFFFFFu) return false;
    // Sign-extends the 32-bit pattern, so "$FFFFFFFF" becomes -1 and "-$FFFFFFFF" becomes 1.
    magnitude = QWord(Int64(static_cast<Integer>(static_cast<Cardinal>(magnitude))));
  } else if (ATarget == TIntTarget::Int32Low) {
    // Drops the high bits that Int32 refuses: "$1FFFFFFFF" gives -1.
    magnitude = QWord(Int64(static_cast<Integer>(static_cast<Cardinal>(magnitude))));
  }
  // Subtracting as QWord wraps, which keeps the lowest negative value free of signed overflow.
  AResult = negative ? QWord(0) - magnitude : magnitude;
  return true;
}

[[noreturn]] void RaiseInvalidInteger(std::string_view S) { Raise(InvalidIntegerError(S)); }

}  // namespace

// Only builds the exception; raising it is left to the caller, as RaiseInvalidInteger does.
Exception* InvalidIntegerError(std::string_view S) {
  return new EConvertError(Format(RtlMsg::SErrInvalidInteger, {S}));
}

AnsiString IntToStr(Int64 AValue) { return std::to_string(AValue); }

AnsiString UIntToStr(QWord AValue) { return std::to_string(AValue); }

// Negative values print as their 64-bit pattern, so -1 gives sixteen "F"s whatever ADigits is.
AnsiString IntToHex(Int64 AValue, Integer ADigits) {
  char buf[20];
  // Sixteen digits at most fit the buffer, so the error code needs no check.
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<QWord>(AValue), 16);
  AnsiString s(buf, res.ptr);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // ADigits is a minimum: 10 with 4 gives "000A", while zero or a negative count adds nothing and
  // no digit is cut.
  if (ADigits > static_cast<Integer>(s.size())) s.insert(0, std::size_t(ADigits) - s.size(), '0');
  return s;
}

// AValue is written only on success; the other TryStrTo functions keep this rule too.
bool TryStrToInt(std::string_view S, Integer& AValue) {
  QWord v;
  if (!ParseInteger(S, TIntTarget::Int32, v)) return false;
  AValue = static_cast<Integer>(static_cast<Int64>(v));
  return true;
}

bool TryStrToIntLow(std::string_view S, Integer& AValue) {
  QWord v;
  if (!ParseInteger(S, TIntTarget::Int32Low, v)) return false;
  AValue = static_cast<Integer>(static_cast<Int64>(v));
  return true;
}

bool TryStrToInt64(std::string_view S, Int64& AValue) {
  QWord v;
  if (!ParseInteger(S, TIntTarget::Int64, v)) return false;
  AValue = static_cast<Int64>(v);
  return true;
}

bool TryStrToDWord(std::string_view S, DWord& AValue) {
  QWord v;
  if (!ParseInteger(S, TIntTarget::UInt32, v)) return false;
  AValue = static_cast<DWord>(v);
  return true;
}

bool TryStrToQWord(std::string_view S, QWord& AValue) {
  // Needs no local copy, since ParseInteger sets its result only just before returning true.
  return ParseInteger(S, TIntTarget::UInt64, AValue);
}

Integer StrToInt(std::string_view S) {
  Integer v;
  // RaiseInvalidInteger does not return, so v is set whenever the return is reached.
  if (!TryStrToInt(S, v)) RaiseInvalidInteger(S);
  return v;
}

Int64 StrToInt64(std::string_view S) {
  Int64 v;
  if (!TryStrToInt64(S, v)) RaiseInvalidInteger(S);
  return v;
}

QWord StrToQWord(std::string_view S) {
  QWord v;
  if (!TryStrToQWord(S, v)) RaiseInvalidInteger(S);
  return v;
}

Integer StrToIntDef(std::string_view S, Integer ADefault) {
  Integer v;
  // Out-of-range text counts as a failure too: "2147483648" yields ADefault.
  return TryStrToInt(S, v) ? v : ADefault;
}

Int64 StrToInt64Def(std::string_view S, Int64 ADefault) {
  Int64 v;
  return TryStrToInt64(S, v) ? v : ADefault;
}

DWord StrToDWordDef(std::string_view S, DWord ADefault) {
  DWord v;
  // A minus sign also leads to ADefault, as ParseInteger refuses it for unsigned targets.
  return TryStrToDWord(S, v) ? v : ADefault;
}

QWord StrToQWordDef(std::string_view S, QWord ADefault) {
  QWord v;
  return TryStrToQWord(S, v) ? v : ADefault;
}
