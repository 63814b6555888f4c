// The extra routines' text recoding and cookie scanning.
#include <array>

#include "bindings/core/vpi_UsersExtraMethods_stubs.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/urls.h"

namespace vp_extra {

namespace {

// The recoding methods, by number, and their names.
enum TRecodeMethod { rmAsIs, rmRawByte, rmUtf8, rmAnsi, rmBase64, rmUrl, rmHex };
constexpr std::array<const char*, 7> kMethodNames = {"AsIs", "RawByte", "Utf8", "Ansi", "Base64", "Url", "Hex"};

// A word that names no method is "AsIs".
TRecodeMethod MethodNamed(std::string_view AWord) {
  for (std::size_t i = 0; i < kMethodNames.size(); ++i)
    if (SameText(AWord, kMethodNames[i])) return static_cast<TRecodeMethod>(i);
  return rmAsIs;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Lenient base64: "=" appended up to a multiple of four, characters outside
// the alphabet skipped, the data ending with the group that holds the first
// "=".
AnsiString DecodeBase64(std::string_view AText) {
  AnsiString text(AText);
  while (text.size() % 4 != 0) text += '=';
  AnsiString bytes;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    const char* at = std::char_traits<char>::find(kBase64, 64, c);
    if (!at) continue;
    bits = bits << 6 | static_cast<unsigned>(at - kBase64);
    if (++count == 4) {
      bytes += static_cast<char>(bits >> 16);
      bytes += static_cast<char>(bits >> 8);
      bytes += static_cast<char>(bits);
      bits = 0;
      count = 0;
    }
  }
  if (count >= 2) bytes += static_cast<char>(bits >> (6 * count - 8));
  if (count == 3) bytes += static_cast<char>(bits >> 2);
  return bytes;
}

AnsiString EncodeBase64(std::string_view ABytes) {
  AnsiString text;
  for (std::size_t i = 0; i < ABytes.size(); i += 3) {
    unsigned group = static_cast<unsigned char>(ABytes[i]) << 16;
    const std::size_t n = std::min<std::size_t>(3, ABytes.size() - i);
    if (n > 1) group |= static_cast<unsigned char>(ABytes[i + 1]) << 8;
    if (n > 2) group |= static_cast<unsigned char>(ABytes[i + 2]);
    for (std::size_t k = 0; k < 4; ++k) text += k <= n ? kBase64[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

AnsiString Decoded(TRecodeMethod AMethod, const AnsiString& AData) {
  switch (AMethod) {
    case rmAnsi: return ConvertUTF8ToAnsi(AData);
    case rmBase64: return DecodeBase64(AData);
    case rmUrl: return PercentDecode(AData);
    case rmHex: return BytesOfHex(AData);
    default: return AData;
  }
}

AnsiString Encoded(TRecodeMethod AMethod, const AnsiString& AData) {
  switch (AMethod) {
    case rmUtf8: return ConvertAnsiToUTF8(AData);
    case rmAnsi: return ConvertUTF8ToAnsi(AData);
    case rmBase64: return EncodeBase64(AData);
    case rmUrl: return PercentEncode(AData);
    case rmHex: return HexOfBytes(AData);
    default: return AData;
  }
}

// The delimiters of the method names: the bytes 0 to 32, "," and ";".
const AnsiString& MethodDelimiters() {
  static const AnsiString delimiters = [] {
    AnsiString d;
    for (int c = 0; c <= 32; ++c) d += static_cast<char>(c);
    return d + ",;";
  }();
  return delimiters;
}

}  // namespace

// The first word decodes, each further word encodes.
Variant Call_RecodeStr(TArgs& A) {
  AnsiString data = A.Str(0);
  const AnsiString methods = A.Str(1);
  const Integer count = WordCount(methods, MethodDelimiters());
  for (Integer n = 1; n <= count; ++n) {
    const TRecodeMethod method = MethodNamed(ExtractWord(n, methods, MethodDelimiters()));
    data = n == 1 ? Decoded(method, data) : Encoded(method, data);
  }
  return data;
}

// The value of the first name=value pair of the buffer whose name is Name.
// Pairs are separated by line breaks, a zero byte (which also ends the
// buffer) and the separator in the low byte of the mode; bits 8 to 10 ask
// for an exact name and untrimmed names and values, bits 16 to 23 give the
// character answered when no pair matches.
Variant Call_CookieScan(TArgs& A) {
  const AnsiString buffer = A.Str(0), name = A.Str(1);
  const Integer mode = A.Int(2);
  if (buffer.empty() || name.empty()) return AnsiString();
  const char separator = static_cast<char>(mode & 0xFF);
  char fallback = static_cast<char>((mode >> 16) & 0xFF);
  const bool exact = mode & 0x100, keepName = mode & 0x200, keepValue = mode & 0x400;
  AnsiString value;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= buffer.size(); ++i) {
    const char c = i < buffer.size() ? buffer[i] : '\0';
    const bool ends = i == buffer.size() || c == '\0' || c == '\r' || c == '\n' || (separator != '\0' && c == separator);
    if (!ends) continue;
    const std::string_view token = std::string_view(buffer).substr(start, i - start);
    start = i + 1;
    const std::size_t equals = token.find('=');
    if (token.size() > name.size() && equals != std::string_view::npos && equals + 1 > name.size()) {
      // Trim drops the bytes below 33 at both ends.
      const AnsiString key = keepName ? AnsiString(token.substr(0, equals)) : Trim(token.substr(0, equals));
      if (exact ? key == name : SameText(key, name)) {
        const std::string_view found = token.substr(equals + 1);
        value = keepValue ? AnsiString(found) : Trim(found);
        fallback = '\0';
        break;
      }
    }
    if (i < buffer.size() && c == '\0') break;
  }
  if (value.empty() && fallback != '\0') value = AnsiString(1, fallback);
  return value;
}

}  // namespace vp_extra
