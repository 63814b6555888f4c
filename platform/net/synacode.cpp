#include "platform/net/synacode.h"

#include "platform/net/openssllib.h"
#include "platform/rtl/urls.h"

#include <cstring>

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kXX[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const char kHex[] = "0123456789ABCDEF";

// Three bytes into four characters of ATable (APad fills missing ones).
AnsiString EncodeGroups(const AnsiString& AValue, const char* ATable, char APad) {
  AnsiString r;
  r.reserve((AValue.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < AValue.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, AValue.size() - i);
    unsigned v = 0;
    for (std::size_t k = 0; k < 3; ++k)
      v = (v << 8) | (k < n ? static_cast<unsigned char>(AValue[i + k]) : 0);
    for (std::size_t k = 0; k < 4; ++k)
      r += (k <= n || APad == 0) ? ATable[(v >> (18 - 6 * k)) & 63] : APad;
  }
  return r;
}

// Four characters of an alphabet (values from AValueOf, -1 skipped) into
// three bytes; at most ALimit bytes (-1: all).
template <class F>
AnsiString DecodeGroups(const char* AData, std::size_t ALength, F AValueOf, std::int64_t ALimit) {
  AnsiString r;
  unsigned v = 0;
  int count = 0;
  for (std::size_t i = 0; i < ALength; ++i) {
    const int d = AValueOf(AData[i]);
    if (d == -2) break;
    if (d < 0) continue;
    v = (v << 6) | static_cast<unsigned>(d);
    if (++count == 4) {
      r += static_cast<char>((v >> 16) & 0xFF);
      r += static_cast<char>((v >> 8) & 0xFF);
      r += static_cast<char>(v & 0xFF);
      v = 0;
      count = 0;
    }
  }
  if (count >= 2) {
    v <<= 6 * (4 - count);
    r += static_cast<char>((v >> 16) & 0xFF);
    if (count >= 3) r += static_cast<char>((v >> 8) & 0xFF);
  }
  if (ALimit >= 0 && static_cast<std::int64_t>(r.size()) > ALimit) r.resize(static_cast<std::size_t>(ALimit));
  return r;
}

AnsiString Digest(const EVP_MD* AType, const AnsiString& AValue) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_Digest(AValue.data(), AValue.size(), out, &len, AType, nullptr);
  return AnsiString(reinterpret_cast<const char*>(out), len);
}

}  // namespace

AnsiString EncodeBase64(const AnsiString& AValue) { return EncodeGroups(AValue, kBase64, '='); }

AnsiString DecodeBase64(const AnsiString& AValue) {
  return DecodeGroups(
      AValue.data(), AValue.size(),
      [](char C) {
        if (C == '=') return -2;
        const char* p = C ? std::strchr(kBase64, C) : nullptr;
        return p ? static_cast<int>(p - kBase64) : -1;
      },
      -1);
}

AnsiString EncodeQuotedPrintable(const AnsiString& AValue, bool ASafe) {
  AnsiString r;
  for (char c : AValue) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 32 && c != '\t' && c != '\r' && c != '\n') || u >= 127 || c == '=' ||
        (ASafe && std::strchr("!\"#$@[\\]^`{|}~", c))) {
      r += '=';
      r += kHex[u >> 4];
      r += kHex[u & 15];
    } else {
      r += c;
    }
  }
  return r;
}

AnsiString EncodeSafeQuotedPrintable(const AnsiString& AValue) { return EncodeQuotedPrintable(AValue, true); }

AnsiString DecodeQuotedPrintable(const AnsiString& AValue) {
  AnsiString r;
  r.reserve(AValue.size());
  for (std::size_t i = 0; i < AValue.size(); ++i) {
    const char c = AValue[i];
    if (c != '=') {
      r += c;
      continue;
    }
    if (i + 2 < AValue.size() && HexDigitOf(AValue[i + 1]) >= 0 && HexDigitOf(AValue[i + 2]) >= 0) {
      r += static_cast<char>(HexDigitOf(AValue[i + 1]) * 16 + HexDigitOf(AValue[i + 2]));
      i += 2;
      continue;
    }
    // A soft line break: "=" with blanks before the line end, or at the end.
    std::size_t j = i + 1;
    while (j < AValue.size() && (AValue[j] == ' ' || AValue[j] == '\t')) ++j;
    if (j == AValue.size()) break;
    if (AValue[j] == '\r' || AValue[j] == '\n') {
      if (AValue[j] == '\r' && j + 1 < AValue.size() && AValue[j + 1] == '\n') ++j;
      i = j;
      continue;
    }
    r += c;
  }
  return r;
}

namespace {
AnsiString EncodeLine(const AnsiString& AValue, const char* ATable) {
  const AnsiString part = AValue.substr(0, 45);
  AnsiString r(1, ATable[part.size() & 63]);
  r += EncodeGroups(part, ATable, 0);
  return r;
}

template <class F>
AnsiString DecodeLine(const AnsiString& AValue, F AValueOf) {
  if (AValue.empty()) return "";
  const int length = AValueOf(AValue[0]);
  if (length <= 0) return "";
  return DecodeGroups(AValue.data() + 1, AValue.size() - 1, AValueOf, length);
}
}  // namespace

AnsiString EncodeUU(const AnsiString& AValue) {
  // The UU alphabet is the characters from the blank on; a grave accent
  // stands for the blank (value 0).
  static const char table[] = "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
  return EncodeLine(AValue, table);
}

AnsiString DecodeUU(const AnsiString& AValue) {
  return DecodeLine(AValue, [](char C) {
    const auto u = static_cast<unsigned char>(C);
    if (u < 32 || u > 96) return -1;
    return static_cast<int>((u - 32) & 63);
  });
}

AnsiString EncodeXX(const AnsiString& AValue) { return EncodeLine(AValue, kXX); }

AnsiString DecodeXX(const AnsiString& AValue) {
  return DecodeLine(AValue, [](char C) {
    const char* p = C ? std::strchr(kXX, C) : nullptr;
    return p ? static_cast<int>(p - kXX) : -1;
  });
}

AnsiString EncodeURL(const AnsiString& AValue) { return PercentEncode(AValue); }

AnsiString EncodeURLElement(const AnsiString& AValue) { return PercentEncode(AValue, ";/?:@=&#+"); }

AnsiString DecodeURL(const AnsiString& AValue) { return PercentDecode(AValue); }

AnsiString MD5(const AnsiString& AValue) { return Digest(EVP_md5(), AValue); }

AnsiString HMAC_MD5(const AnsiString& AText, const AnsiString& AKey) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  HMAC(EVP_md5(), AKey.data(), static_cast<int>(AKey.size()), reinterpret_cast<const unsigned char*>(AText.data()),
       AText.size(), out, &len);
  return AnsiString(reinterpret_cast<const char*>(out), len);
}

AnsiString StrToHex(const AnsiString& AValue) {
  static const char digits[] = "0123456789abcdef";
  AnsiString r;
  for (char c : AValue) {
    const auto u = static_cast<unsigned char>(c);
    r += digits[u >> 4];
    r += digits[u & 15];
  }
  return r;
}
