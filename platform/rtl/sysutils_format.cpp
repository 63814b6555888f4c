// Format: the platform's "%" [index ":"] ["-"] [width] ["." precision] type
// patterns over a list of TVarRec arguments.
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/currtext.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

namespace {

// TO FILL IN when Variants land in this layer: the text of a Variant argument
// for "%s" (the platform converts it as VarToStr does; other specifiers refuse
// Variants).  Until then every Variant argument is a mismatch.
bool VariantToFormatText(const Variant* AValue, AnsiString& AText) {
  (void)AValue;
  (void)AText;
  return false;
}

}  // namespace

namespace {

// A precision of "d" or "u" beyond this (zeros before the digits) is
// refused, so that a pattern cannot make the machine allocate without
// bound (the platform makes the text).  A width cannot: the platform pads
// by its remainder of 256 (below).
constexpr int kMaxFieldSize = 16 * 1024 * 1024;
// The hexadecimal digits of an Integer, and of an Int64, are at most these
// many.
constexpr int kMaxHexDigits = 16;
constexpr int kMaxWideHexDigits = 31;

class TFormatter {
 public:
  TFormatter(std::string_view AFormat, const TVarRec* AArgs, std::size_t ACount, const TFormatSettings& AFS)
      : FFormat(AFormat), FArgs(AArgs), FCount(ACount), FFS(AFS) {}

  AnsiString Run() {
    AnsiString out;
    std::size_t i = 0;
    const std::size_t n = FFormat.size();
    while (i < n) {
      char c = FFormat[i++];
      if (c != '%') {
        out.push_back(c);
        continue;
      }
      if (i == n) break;  // a lone "%" at the end is dropped
      if (FFormat[i] == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
      FPos = i;
      out += Specifier();
      i = FPos;
    }
    return out;
  }

 private:
  std::string_view FFormat;
  const TVarRec* FArgs;
  std::size_t FCount;
  const TFormatSettings& FFS;
  std::size_t FPos = 0;
  std::size_t FNextArg = 0;

  [[noreturn]] void InvalidFormat() const {
    RaiseConvertError(Format(RtlMsg::SInvalidFormat, {FFormat}));
  }
  [[noreturn]] void InvalidArgument() const {
    RaiseConvertError(Format(RtlMsg::SInvalidArgIndex, {FFormat}));
  }

  char Current() const {
    if (FPos >= FFormat.size()) InvalidFormat();
    return FFormat[FPos];
  }

  // Digits or "*" (the next argument, an Integer, Int64 or QWord); nothing when
  // neither is there.  As the platform reads them, digits are an Int64
  // (past it, the pattern is refused) of which the low 32 bits count, and
  // an Int64 or QWord argument gives its low 32 bits.
  std::optional<int> ReadNumber() {
    if (Current() == '*') {
      ++FPos;
      if (FNextArg >= FCount || (FArgs[FNextArg].VType != vtInteger && FArgs[FNextArg].VType != vtInt64 &&
                                 FArgs[FNextArg].VType != vtQWord))
        InvalidFormat();
      return static_cast<Integer>(static_cast<Cardinal>(FArgs[FNextArg++].VInt));
    }
    if (Current() < '0' || Current() > '9') return std::nullopt;
    QWord v = 0;
    while (Current() >= '0' && Current() <= '9') {
      v = v * 10 + static_cast<QWord>(Current() - '0');
      if (v > static_cast<QWord>(INT64_MAX)) InvalidFormat();
      ++FPos;
    }
    return static_cast<Integer>(static_cast<Cardinal>(v));
  }

  const TVarRec& Argument() {
    if (FNextArg >= FCount) InvalidArgument();
    return FArgs[FNextArg++];
  }

  AnsiString Specifier() {
    std::optional<int> number = ReadNumber();
    if (Current() == ':') {  // an index; a bare ":" keeps the argument order
      ++FPos;
      if (number) {
        if (*number < 0) InvalidArgument();
        FNextArg = static_cast<std::size_t>(*number);
        number.reset();
      }
    }
    bool left = false;
    if (!number && Current() == '-') {
      left = true;
      ++FPos;
    }
    int width = number ? *number : ReadNumber().value_or(0);
    int precision = -1;
    if (Current() == '.') {
      ++FPos;
      precision = std::max(ReadNumber().value_or(0), 0);
    }
    const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(Current())));
    ++FPos;
    AnsiString s = Convert(type, precision);
    // A negative width pads a "d" as its magnitude does and nothing else.
    if (type == 'D' && width < 0 && width != INT32_MIN) width = -width;
    // The platform pads with the remainder of 256 of the spaces wanted
    // ("%300d" of 42: 42 spaces, "%258d": none).
    if (width > 0 && s.size() < static_cast<std::size_t>(width)) {
      const std::size_t pad = (static_cast<std::size_t>(width) - s.size()) % 256;
      if (left)
        s.append(pad, ' ');
      else
        s.insert(0, pad, ' ');
    }
    return s;
  }

  AnsiString Convert(char AType, int APrecision) {
    switch (AType) {
      case 'D': return Decimal(APrecision);
      case 'U': return Unsigned(APrecision);
      case 'X': return Hex(APrecision);
      case 'E': return FloatText(ffExponent, APrecision < 0 ? 17 : APrecision, 3);
      case 'F': return FloatText(ffFixed, 17, APrecision < 0 ? 2 : APrecision);
      case 'G': return FloatText(ffGeneral, APrecision < 0 ? 19 : APrecision, 3);
      case 'N': return FloatText(ffNumber, 17, APrecision < 0 ? 2 : APrecision);
      case 'M': return FloatText(ffCurrency, 17, APrecision < 0 ? FFS.CurrencyDecimals : APrecision);
      case 'S': return Text(APrecision);
      case 'P': return PointerText();
      case '%': return "%";  // a "%" of its own, padded as any (no argument taken)
      default: return AnsiString();  // unknown types print nothing
    }
  }

  AnsiString PadZeros(AnsiString ADigits, int APrecision) const {
    if (APrecision > kMaxFieldSize) InvalidFormat();
    if (APrecision > static_cast<int>(ADigits.size())) ADigits.insert(0, std::size_t(APrecision) - ADigits.size(), '0');
    return ADigits;
  }

  AnsiString Decimal(int APrecision) {
    const TVarRec& a = Argument();
    if (a.VType != vtInteger && a.VType != vtInt64 && a.VType != vtQWord) InvalidArgument();
    const Int64 v = a.VInt;
    const QWord magnitude = v < 0 ? QWord(0) - QWord(v) : QWord(v);
    AnsiString text = v < 0 ? "-" : "";
    text += PadZeros(std::to_string(magnitude), APrecision);
    return text;
  }

  QWord UnsignedArg() {
    const TVarRec& a = Argument();
    if (a.VType == vtInteger) return static_cast<Cardinal>(a.VInt);
    if (a.VType == vtInt64 || a.VType == vtQWord) return static_cast<QWord>(a.VInt);
    InvalidArgument();
  }

  AnsiString Unsigned(int APrecision) { return PadZeros(std::to_string(UnsignedArg()), APrecision); }

  AnsiString Hex(int APrecision) {
    // (Whatever the precision, the digits of an Integer are at most 16,
    // those of an Int64 31.)
    const bool narrow = FNextArg < FCount && FArgs[FNextArg].VType == vtInteger;
    return PadZeros(IntToHex(static_cast<Int64>(UnsignedArg()), 0),
                    std::min(APrecision, narrow ? kMaxHexDigits : kMaxWideHexDigits));
  }

  // A float or Currency argument, each written from its exact value.
  AnsiString FloatText(TFloatFormat AFormat, int APrecision, int ADigits) {
    const TVarRec& a = Argument();
    if (a.VType == vtExtended) return WideFloatToStrF(a.VExtended, AFormat, APrecision, ADigits, FFS);
    if (a.VType == vtCurrency) return WideCurrToStrF(Currency{a.VInt}, AFormat, APrecision, ADigits, FFS);
    InvalidArgument();
  }

  AnsiString Text(int APrecision) {
    const TVarRec& a = Argument();
    AnsiString s;
    switch (a.VType) {
      case vtAnsiString: case vtString: case vtPChar: s = a.VString; break;
      case vtChar: s.assign(1, static_cast<char>(a.VInt)); break;
      case vtWideChar: s = Utf8FromCodePoint(static_cast<char32_t>(a.VInt)); break;
      case vtUnicodeString: case vtWideString: case vtPWideChar: s = Utf16ToUtf8(a.VUnicode); break;
      case vtVariant:
        if (!VariantToFormatText(a.VVariant.get(), s)) InvalidArgument();
        break;
      default: InvalidArgument();
    }
    if (APrecision >= 0 && static_cast<std::size_t>(APrecision) < s.size()) {
      // Cut by bytes as the platform does, but never inside a UTF-8 sequence.
      std::size_t cut = static_cast<std::size_t>(APrecision);
      while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
      s.resize(cut);
    }
    return s;
  }

  AnsiString PointerText() {
    const TVarRec& a = Argument();
    if (a.VType != vtPointer) InvalidArgument();
    return IntToHex(static_cast<Int64>(reinterpret_cast<PtrUInt>(a.VPointer)), 16);
  }
};

}  // namespace

AnsiString Format(std::string_view AFormat, const TVarRec* AArgs, std::size_t ACount,
                  const TFormatSettings& AFS) {
  return TFormatter(AFormat, AArgs, ACount, AFS).Run();
}

AnsiString Format(std::string_view AFormat, const TVarRec* AArgs, std::size_t ACount) {
  return Format(AFormat, AArgs, ACount, FormatSettings());
}

AnsiString Format(std::string_view AFormat, std::initializer_list<TVarRec> AArgs) {
  return Format(AFormat, AArgs.begin(), AArgs.size());
}
