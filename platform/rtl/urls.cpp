/*
 * Cuts a URL into the fields of a record and converts text to and from percent-coding. SplitURL
 * takes off the scheme, then the login, then the host and port, working on views of its argument,
 * so each step sees what the one before left. Nothing is decoded on the way, so "%40" or "%2F" in
 * a login does not act as a separator.
 */
#include "platform/rtl/urls.h"

#include "platform/rtl/sysutils.h"

namespace {

// The text before the first ADelimiter (all of it when there is none), and
// the text after it (all of it when there is none, as the library has it).
std::string_view Before(std::string_view S, std::string_view ADelimiter) {
  return S.substr(0, S.find(ADelimiter));
}
std::string_view After(std::string_view S, std::string_view ADelimiter) {
  const std::size_t at = S.find(ADelimiter);
  return at == std::string_view::npos ? S : S.substr(at + ADelimiter.size());
}

}  // namespace

AnsiString SplitURL(std::string_view AURL, TURLFields& AParts) {
  // Brings back the defaults when a record is reused. AURL must not view a field of AParts, as
  // this overwrites them.
  AParts = TURLFields();
  std::string_view rest = AURL;
  if (AURL.find("://") != std::string_view::npos) {
    AParts.Prot = Before(AURL, "://");
    rest = After(AURL, "://");
  }
  if (SameText(AParts.Prot, "HTTPS")) AParts.Port = "443";
  if (SameText(AParts.Prot, "FTP")) AParts.Port = "21";
  const std::size_t at = rest.find('@'), slash = rest.find('/');
  if (at != std::string_view::npos && (slash == std::string_view::npos || at < slash)) {
    const std::string_view login = Before(rest, "@");
    rest = After(rest, "@");
    if (login.find(':') != std::string_view::npos) {
      // The first ":" splits, so "u:p:q" gives the password "p:q".
      AParts.User = Before(login, ":");
      AParts.Pass = After(login, ":");
    } else {
      AParts.User = login;
    }
  }
  std::string_view hostPart = rest, tail = "/";
  if (const std::size_t first = rest.find('/'); first != std::string_view::npos) {
    hostPart = rest.substr(0, first);
    tail = rest.substr(first);
  }
  // Brackets go first because an IPv6 address has colons of its own: "[::1]:8080" gives host "::1"
  // and port "8080".
  if (hostPart.starts_with('[')) {
    AParts.Host = Before(hostPart, "]").substr(1);
    const std::string_view afterHost = After(hostPart, "]");
    if (afterHost.starts_with(':')) AParts.Port = After(afterHost, ":");
  } else if (hostPart.find(':') != std::string_view::npos) {
    AParts.Host = Before(hostPart, ":");
    AParts.Port = After(hostPart, ":");
  } else {
    AParts.Host = hostPart;
  }
  if (tail.find('?') != std::string_view::npos) {
    AParts.Path = Before(tail, "?");
    AParts.Para = After(tail, "?");
  } else {
    AParts.Path = tail;
  }
  if (AParts.Host.empty()) AParts.Host = "localhost";
  return AnsiString(tail);
}

int HexDigitOf(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

AnsiString PercentDecode(std::string_view AText) {
  AnsiString bytes;
  bytes.reserve(AText.size());
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c != '%') {
      bytes += c;
      continue;
    }
    if (i + 2 >= AText.size()) break;
    const char first = AText[i + 1], second = AText[i + 2];
    if (first == '\r' || first == '\n') {
      // The loop's own ++i adds one more step, past the "%" itself. Two equal characters are two
      // breaks, so the second LF of "%", LF, LF stays.
      i += (second == '\r' || second == '\n') && second != first ? 2 : 1;
      continue;
    }
    const int high = HexDigitOf(first), low = HexDigitOf(second);
    if (high < 0 || low < 0) {
      // Only the "%" is consumed; the next characters are read afresh, so "%%41" gives "%A".
      bytes += c;
      continue;
    }
    bytes += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return bytes;
}

AnsiString PercentEncode(std::string_view ABytes, std::string_view AAlso) {
  static constexpr std::string_view kAlways = "\"%<>[\\]^`{|}";
  static const char kHex[] = "0123456789ABCDEF";
  AnsiString text;
  text.reserve(ABytes.size());
  for (const char c : ABytes) {
    // Unsigned, since a negative char would index outside kHex; byte 0xE9 gives "%E9".
    const auto b = static_cast<unsigned char>(c);
    if (b > 32 && b < 127 && kAlways.find(c) == std::string_view::npos && AAlso.find(c) == std::string_view::npos) {
      text += c;
      continue;
    }
    text += '%';
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}
