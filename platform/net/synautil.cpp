#include "platform/net/synautil.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "platform/net/synacode.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

namespace {
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days from 1899-12-30 to 1970-01-01.
constexpr double kUnixEpoch = 25569.0;

std::time_t LocalToTimeT(TDateTime AValue, std::tm& ALocal) {
  const double seconds = (AValue - kUnixEpoch) * 86400.0;
  // AValue is local time: read it as UTC fields, then let mktime place it.
  std::time_t fields = static_cast<std::time_t>(seconds >= 0 ? seconds + 0.5 : seconds - 0.5);
  std::tm t{};
  gmtime_r(&fields, &t);
  t.tm_isdst = -1;
  const std::time_t real = mktime(&t);
  localtime_r(&real, &ALocal);
  return real;
}
}  // namespace

AnsiString DefaultPortOf(const AnsiString& AProt) {
  if (AProt == "https") return "443";
  if (AProt == "ftp") return "21";
  return "80";
}

TURLParts ParseURL(const AnsiString& AURL) {
  TURLParts parts;
  std::string_view rest = AURL;
  const std::size_t scheme = rest.find("://");
  if (scheme != std::string_view::npos) {
    parts.Prot = LowerCase(rest.substr(0, scheme));
    rest.remove_prefix(scheme + 3);
  } else {
    parts.Prot = "http";
  }
  const std::size_t query = rest.find('?');
  if (query != std::string_view::npos) {
    parts.Para = AnsiString(rest.substr(query + 1));
    rest = rest.substr(0, query);
  }
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  parts.Path = slash == std::string_view::npos ? "/" : AnsiString(rest.substr(slash));
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view userInfo = authority.substr(0, at);
    const std::size_t colon = userInfo.find(':');
    parts.User = DecodeURL(AnsiString(userInfo.substr(0, colon)));
    if (colon != std::string_view::npos) parts.Pass = DecodeURL(AnsiString(userInfo.substr(colon + 1)));
    authority.remove_prefix(at + 1);
  }
  const std::size_t portColon = authority.rfind(':');
  const std::size_t bracket = authority.rfind(']');
  if (portColon != std::string_view::npos && (bracket == std::string_view::npos || portColon > bracket)) {
    parts.Port = AnsiString(authority.substr(portColon + 1));
    authority = authority.substr(0, portColon);
  }
  parts.Host = AnsiString(authority);
  if (parts.Port.empty()) parts.Port = DefaultPortOf(parts.Prot);
  return parts;
}

AnsiString SeparateLeft(const AnsiString& AValue, const AnsiString& ADelimiter) {
  const std::size_t p = AValue.find(ADelimiter);
  return p == AnsiString::npos ? AValue : AValue.substr(0, p);
}

AnsiString SeparateRight(const AnsiString& AValue, const AnsiString& ADelimiter) {
  const std::size_t p = AValue.find(ADelimiter);
  return p == AnsiString::npos ? AnsiString() : AValue.substr(p + ADelimiter.size());
}

AnsiString Fetch(AnsiString& AValue, const AnsiString& ADelimiter) {
  const std::size_t p = AValue.find(ADelimiter);
  AnsiString head;
  if (p == AnsiString::npos) {
    head.swap(AValue);
  } else {
    head = AValue.substr(0, p);
    AValue.erase(0, p + ADelimiter.size());
  }
  return Trim(head);
}

AnsiString GetEmailAddr(const AnsiString& AValue) {
  AnsiString s = AValue;
  const std::size_t lt = s.find('<');
  if (lt != AnsiString::npos) s = s.substr(lt + 1);
  const std::size_t gt = s.find('>');
  if (gt != AnsiString::npos) s = s.substr(0, gt);
  return Trim(s);
}

AnsiString GetEmailDesc(const AnsiString& AValue) {
  const std::size_t lt = AValue.find('<');
  if (lt == AnsiString::npos) return Trim(AValue);
  AnsiString desc = Trim(AValue.substr(0, lt));
  if (desc.size() >= 2 && desc.front() == '"' && desc.back() == '"') desc = desc.substr(1, desc.size() - 2);
  return desc.empty() ? GetEmailAddr(AValue) : desc;
}

bool StartsText(std::string_view APrefix, std::string_view AText) {
  return AText.size() >= APrefix.size() && SameText(AText.substr(0, APrefix.size()), APrefix);
}

bool ContainsText(std::string_view AText, std::string_view APart) {
  return LowerCase(AText).find(LowerCase(APart)) != AnsiString::npos;
}

bool HasControlChars(std::string_view AValue) {
  return std::any_of(AValue.begin(), AValue.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127;
  });
}

Integer TimeZoneBias() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<Integer>(local.tm_gmtoff / 60);
}

namespace {
AnsiString OffsetText(long ASeconds) {
  const long minutes = ASeconds / 60;
  const long a = minutes < 0 ? -minutes : minutes;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%02ld%02ld", minutes < 0 ? '-' : '+', a / 60, a % 60);
  return buf;
}
}  // namespace

AnsiString TimeZone() { return OffsetText(static_cast<long>(TimeZoneBias()) * 60); }

AnsiString Rfc822DateTime(TDateTime AValue) {
  std::tm local{};
  LocalToTimeT(AValue, local);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d ", kDays[local.tm_wday], local.tm_mday,
                kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return AnsiString(buf) + OffsetText(local.tm_gmtoff);
}

int MonthOfName(std::string_view AText) {
  if (AText.size() < 3) return 0;
  for (int m = 0; m < 12; ++m)
    if (strncasecmp(AText.data(), kMonths[m], 3) == 0) return m + 1;
  return 0;
}

TRfcDateParts ScanRfcDate(std::string_view AText, bool ASecondsOptional) {
  const auto delimiter = [](unsigned char C) {
    return C == 0x09 || (C >= 0x20 && C <= 0x2F) || (C >= 0x3B && C <= 0x40) || (C >= 0x5B && C <= 0x60) ||
           (C >= 0x7B && C <= 0x7E);
  };
  const auto digit = [](char C) { return C >= '0' && C <= '9'; };
  // The value of 1 to AMost digits at the start of AToken (the rest, if
  // any, must not be a digit); -1 when there are none.
  const auto number = [&](std::string_view AToken, std::size_t AMost, std::size_t& AUsed) {
    int v = 0;
    AUsed = 0;
    while (AUsed < AToken.size() && digit(AToken[AUsed]) && AUsed < AMost) v = v * 10 + (AToken[AUsed++] - '0');
    if (AUsed == 0 || (AUsed < AToken.size() && digit(AToken[AUsed]))) return -1;
    return v;
  };
  TRfcDateParts d;
  for (std::size_t at = 0; at < AText.size();) {
    while (at < AText.size() && delimiter(static_cast<unsigned char>(AText[at]))) {
      // A numeric zone after the time: a sign, four digits, then a
      // delimiter or the end.
      const char c = AText[at];
      if (d.HaveTime && !d.HaveZone && (c == '+' || c == '-') && at + 5 <= AText.size() &&
          std::all_of(AText.begin() + at + 1, AText.begin() + at + 5, digit) &&
          (at + 5 == AText.size() || delimiter(static_cast<unsigned char>(AText[at + 5])))) {
        const int v = (AText[at + 1] - '0') * 1000 + (AText[at + 2] - '0') * 100 + (AText[at + 3] - '0') * 10 +
                      (AText[at + 4] - '0');
        d.HaveZone = true;
        d.ZoneMinutes = (v / 100 * 60 + v % 100) * (c == '-' ? -1 : 1);
        at += 5;
        continue;
      }
      ++at;
    }
    std::size_t end = at;
    while (end < AText.size() && !delimiter(static_cast<unsigned char>(AText[end]))) ++end;
    const std::string_view token = AText.substr(at, end - at);
    at = end;
    if (token.empty()) continue;
    std::size_t used = 0;
    if (!d.HaveTime) {
      // hms-time: 1*2DIGIT ":" 1*2DIGIT ":" 1*2DIGIT, anything after.
      std::string_view rest = token;
      int parts[3] = {0, 0, 0};
      int count = 0;
      bool ok = true;
      for (int k = 0; k < 3 && ok; ++k) {
        parts[k] = number(rest, 2, used);
        ok = parts[k] >= 0;
        if (!ok) break;
        ++count;
        const bool more = used < rest.size() && rest[used] == ':';
        rest.remove_prefix(std::min(rest.size(), used + (more ? 1 : 0)));
        if (!more) break;
      }
      if (count == 3 || (count == 2 && ASecondsOptional)) {
        d.HaveTime = true;
        d.Hour = parts[0];
        d.Minute = parts[1];
        d.Second = parts[2];
        continue;
      }
    }
    if (!d.HaveDay) {
      const int v = number(token, 2, used);
      if (v >= 0) {
        d.HaveDay = true;
        d.Day = v;
        continue;
      }
    }
    if (!d.HaveMonth) {
      if (const int m = MonthOfName(token)) {
        d.HaveMonth = true;
        d.Month = m;
        continue;
      }
    }
    if (!d.HaveYear) {
      const int v = number(token, 4, used);
      if (v >= 0 && used >= 2) {
        d.HaveYear = true;
        d.Year = v;
        continue;
      }
    }
    if (d.HaveTime && !d.HaveZone &&
        (SameText(token, "GMT") || SameText(token, "UT") || SameText(token, "UTC") || SameText(token, "Z")))
      d.HaveZone = true;
  }
  return d;
}

std::int64_t CivilSeconds(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond) {
  const int y = AYear - (AMonth <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (AMonth + (AMonth > 2 ? -3 : 9)) + 2) / 5 + ADay - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = std::int64_t(era) * 146097 + doe - 719468;
  return days * 86400 + AHour * 3600 + AMinute * 60 + ASecond;
}

TDateTime DecodeRfcDateTime(const AnsiString& AValue) {
  const TRfcDateParts d = ScanRfcDate(AValue, true);
  if (!d.HaveDay || d.Day < 1 || !d.HaveMonth || !d.HaveYear) return 0;
  int year = d.Year;
  if (year < 50)
    year += 2000;
  else if (year < 100)
    year += 1900;
  const std::time_t utc =
      static_cast<std::time_t>(CivilSeconds(year, d.Month, d.Day, d.Hour, d.Minute, d.Second) - std::int64_t(d.ZoneMinutes) * 60);
  std::tm local{};
  localtime_r(&utc, &local);
  const double days = static_cast<double>(timegm(&local)) / 86400.0;
  return kUnixEpoch + days;
}

namespace {
// The value of the first header line "Name: value" among the lines it
// takes, with the lines that continue it.
struct THeaderScan {
  const AnsiString& Name;
  AnsiString Value;
  bool Found = false;
  // Takes the next line: false once the value is whole.
  bool Take(std::string_view ALine) {
    if (Found) {
      if (ALine.empty() || (ALine[0] != ' ' && ALine[0] != '\t')) return false;
      Value += ' ';
      Value += Trim(ALine);
      return true;
    }
    const std::size_t colon = ALine.find(':');
    if (colon != std::string_view::npos && SameText(Trim(ALine.substr(0, colon)), Name)) {
      Found = true;
      Value = Trim(ALine.substr(colon + 1));
    }
    return true;
  }
};
}  // namespace

AnsiString HeaderValue(const TStrings* AHeaders, const AnsiString& AName) {
  if (!AHeaders) return "";
  THeaderScan scan{AName, {}};
  for (Integer i = 0; i < AHeaders->Count() && scan.Take(AHeaders->Strings(i)); ++i) {
  }
  return scan.Value;
}

AnsiString HeaderValue(std::string_view AHeaderBlock, const AnsiString& AName) {
  THeaderScan scan{AName, {}};
  ForEachLine(AHeaderBlock, [&](std::string_view ALine, std::size_t) { return scan.Take(ALine); });
  return scan.Value;
}

bool IsIPAddress(const AnsiString& AValue) {
  in6_addr buffer{};
  return inet_pton(AF_INET, AValue.c_str(), &buffer) == 1 || inet_pton(AF_INET6, AValue.c_str(), &buffer) == 1;
}
