// Text helpers of the network clients: addresses, URLs, mail addresses and
// the date form of mail and web headers.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/classes/lists.h"
#include "platform/rtl/types.h"

// The line end of the text protocols.
inline constexpr const char* CRLF = "\r\n";

// The parts of an address "prot://user:password@host:port/path?para".  User
// and password are percent-decoded; the port is the protocol's default when
// the address names none; the path keeps its percent escapes and is "/" when
// absent; an IPv6 host keeps its brackets.
struct TURLParts {
  AnsiString Prot, User, Pass, Host, Port, Path, Para;
};
TURLParts ParseURL(const AnsiString& AURL);
// "80" for http, "443" for https, "21" for ftp.
AnsiString DefaultPortOf(const AnsiString& AProt);

// The text before the first ADelimiter (all of it when there is none), and
// the text after it ("" when there is none).
AnsiString SeparateLeft(const AnsiString& AValue, const AnsiString& ADelimiter);
AnsiString SeparateRight(const AnsiString& AValue, const AnsiString& ADelimiter);
// Takes the text before the first ADelimiter off AValue (all of it when
// there is none) and returns it trimmed.
AnsiString Fetch(AnsiString& AValue, const AnsiString& ADelimiter);

// The address of "Name <user@host>" (the text between the brackets, else
// the whole text), trimmed.
AnsiString GetEmailAddr(const AnsiString& AValue);
// The display name of "Name <user@host>" (unquoted), else the address.
AnsiString GetEmailDesc(const AnsiString& AValue);
// Case-insensitive (ASCII) tests of a text's start and of a part in it.
bool StartsText(std::string_view APrefix, std::string_view AText);
bool ContainsText(std::string_view AText, std::string_view APart);
// True when the text is an IPv4 or IPv6 address (without brackets).
bool IsIPAddress(const AnsiString& AValue);
// True when the text holds a control character (CR, LF, NUL...).
bool HasControlChars(std::string_view AValue);

// "Mon, 7 Dec 2026 22:57:55 +0300": English names, the day without a
// leading zero, the local offset from UTC.
AnsiString Rfc822DateTime(TDateTime AValue);
// The local time of a mail or web date ("Mon, 07 Dec 2026 22:57:55 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"); 0 when it
// does not parse.  Read by ScanRfcDate (the time's seconds may be left
// out); a two-digit year below 50 is of this century.
TDateTime DecodeRfcDateTime(const AnsiString& AValue);
// 1-12 for a text that begins with the three letters of an English month's
// name (case ignored), 0 otherwise.
int MonthOfName(std::string_view AText);
// The parts of a date as mail, web and cookie texts write it, read as
// browsers read cookie dates (RFC 6265 5.1.1): the first time (h:m:s, each
// of 1-2 digits; h:m too when ASecondsOptional), day of the month (1-2
// digits), month name and year (2-4 digits) among its tokens, in any
// order; and, after the time, a zone (+hhmm, -hhmm, GMT, UT, UTC, Z).
struct TRfcDateParts {
  bool HaveTime = false, HaveDay = false, HaveMonth = false, HaveYear = false, HaveZone = false;
  int Hour = 0, Minute = 0, Second = 0, Day = 0, Month = 0, Year = 0;
  // East of UTC, in minutes.
  int ZoneMinutes = 0;
};
TRfcDateParts ScanRfcDate(std::string_view AText, bool ASecondsOptional = false);
// Seconds since 1970-01-01 UTC of a civil date and time (proleptic
// Gregorian).
std::int64_t CivilSeconds(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond);
// The local offset from UTC in minutes, and as "+hhmm".
Integer TimeZoneBias();
AnsiString TimeZone();

// Case-insensitive: the value of the first header line "Name: value" of
// AHeaders (continued lines joined), "" when there is none.
AnsiString HeaderValue(const TStrings* AHeaders, const AnsiString& AName);
// The same of a header block given as its text.
AnsiString HeaderValue(std::string_view AHeaderBlock, const AnsiString& AName);

// Calls AUse with each line of AText, split at LF with the CR before it
// dropped, and the offset where the next line begins; AUse answers whether
// to go on.  Text after the last LF is a line; an empty text has none.
template <class F>
void ForEachLine(std::string_view AText, F AUse) {
  std::size_t start = 0;
  while (start < AText.size()) {
    const std::size_t lf = AText.find('\n', start);
    const std::size_t next = lf == std::string_view::npos ? AText.size() : lf + 1;
    std::size_t end = lf == std::string_view::npos ? AText.size() : lf;
    if (lf != std::string_view::npos && end > start && AText[end - 1] == '\r') --end;
    if (!AUse(AText.substr(start, end - start), next)) return;
    start = next;
  }
}
