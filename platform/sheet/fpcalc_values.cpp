// The values of the formula calculator (see fpcalc_values.h).
#include "platform/sheet/fpcalc_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/sheet/fpsheetio.h"

namespace fpcalc {

Int64 DaysFromCivil(Int64 y, Int64 m, Int64 d) {
  y -= m <= 2;
  const Int64 era = (y >= 0 ? y : y - 399) / 400;
  const Int64 yoe = y - era * 400;
  const Int64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const Int64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

void CivilFromDays(Int64 z, Int64& y, Int64& m, Int64& d) {
  const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
  const Int64 doe = z - era * 146097;
  const Int64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const Int64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const Int64 mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y = yoe + era * 400 + (m <= 2);
}

namespace {

// 1899-12-30: the day the serials from 61 on count from; the serials under
// 60 count from the day after it.
const Int64 kBaseDay = DaysFromCivil(1899, 12, 30);

}  // namespace

bool DayOfSerial(Double ASerial, Int64& ADay) {
  if (!(ASerial >= kFirstSerial && ASerial < kLastSerial + 1)) return false;
  const Int64 whole = Int64(std::floor(ASerial));
  if (whole == 60) return false;
  ADay = kBaseDay + whole + (whole < 60 ? 1 : 0);
  return true;
}

bool SerialOfDay(Int64 ADay, Double& ASerial) {
  Int64 serial = ADay - kBaseDay;
  if (serial < 61) --serial;
  if (serial < Int64(kFirstSerial) || serial > Int64(kLastSerial)) return false;
  ASerial = Double(serial);
  return true;
}

namespace {

using std::string_view;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(string_view& t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
}

// Whole digits at the front of the text (at most AMax); false when none.
bool Digits(string_view& t, Int64& AValue, std::size_t AMax = 9) {
  std::size_t n = 0;
  AValue = 0;
  while (n < t.size() && n < AMax && IsDigit(t[n])) AValue = AValue * 10 + (t[n++] - '0');
  if (n == 0 || (n < t.size() && IsDigit(t[n]))) return false;
  t.remove_prefix(n);
  return true;
}

// A number in its plain spelling: digits with thousands separators between
// groups of three before the decimal separator, a fraction, an exponent.
// The separators are the machine's decimal separator and thousands
// separator (as TEXT writes them: "1 234,5", "1.234,5", "1 234.5"), and
// beside a decimal point the comma too ("1,234.5"); beside another decimal
// separator a point is no decimal point.
bool PlainNumber(string_view t, Double& AValue) {
  const TFormatSettings& settings = FormatSettings();
  const char point = settings.DecimalSeparator;
  const char thousands = settings.ThousandSeparator != point ? settings.ThousandSeparator : '\0';
  const char comma = point == '.' ? ',' : thousands;
  auto isGroup = [&](char c) { return c && (c == comma || c == thousands); };
  std::size_t i = 0;
  while (i < t.size() && (IsDigit(t[i]) || isGroup(t[i]))) ++i;
  AnsiString whole(t.substr(0, i)), rest(t.substr(i));
  if (std::any_of(whole.begin(), whole.end(), isGroup)) {
    // "1,234,567": digits before each separator, at least three after it.
    std::size_t group = 0, at = 0;
    bool first = true;
    for (std::size_t k = 0; k <= whole.size(); ++k) {
      if (k < whole.size() && !isGroup(whole[k])) continue;
      group = k - at;
      if (group == 0 || (!first && group < 3)) return false;
      first = false;
      at = k + 1;
    }
    AnsiString digits;
    for (char c : whole)
      if (!isGroup(c)) digits += c;
    whole = digits;
  }
  if (point != '.') {
    if (rest.find('.') != AnsiString::npos) return false;
    if (!rest.empty() && rest[0] == point) rest[0] = '.';
  }
  return fpsheet_io::ParseNumber(whole + rest, AValue) && rest.find(' ') == AnsiString::npos;
}

// Whether dates of numbers are read day first: the machine's short date
// format, when one is set (not the platform's default), names the day
// before the month ("dd.mm.yyyy"); with the default, as Gnumeric reads
// them in the C locale, month first.
bool DayFirst() {
  const AnsiString& format = FormatSettings().ShortDateFormat;
  if (format == DefaultFormatSettings().ShortDateFormat) return false;
  const AnsiString upper = UpperCase(format);
  const std::size_t day = upper.find('D'), month = upper.find('M');
  return day != AnsiString::npos && (month == AnsiString::npos || day < month);
}

const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                               "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// A month's name or its first three letters.
bool MonthName(string_view& t, Int64& AMonth) {
  std::size_t n = 0;
  while (n < t.size() && std::isalpha(static_cast<unsigned char>(t[n]))) ++n;
  if (n < 3) return false;
  const AnsiString word = UpperCase(AnsiString(t.substr(0, n)));
  for (int m = 0; m < 12; ++m) {
    const string_view full = kMonths[m];
    if (word == full || (n == 3 && word == full.substr(0, 3)) || (word == "SEPT" && m == 8)) {
      AMonth = m + 1;
      t.remove_prefix(n);
      return true;
    }
  }
  return false;
}

// A year of two digits is of this century below 30, of the last one from 30.
Int64 FullYear(Int64 AYear, std::size_t ADigits) {
  if (ADigits > 2) return AYear;
  return AYear < 30 ? 2000 + AYear : 1900 + AYear;
}

bool YearAt(string_view& t, Int64& AYear) {
  const std::size_t before = t.size();
  if (!Digits(t, AYear, 4)) return false;
  const std::size_t n = before - t.size();
  if (n == 3) return false;
  AYear = FullYear(AYear, n);
  return true;
}

// A date at the front of the text: year-month-day, month/day/year (or
// day/month/year, DayFirst) with "/", "-" or "." between, day-month's
// name-year, month's name day, year.
bool DateAt(string_view& t, Int64& ADay) {
  string_view s = t;
  Int64 y = 0, m = 0, d = 0;
  auto sep = [&](char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
  };
  auto done = [&]() {
    if (m < 1 || m > 12 || d < 1 || y < 1582 || y > 9999) return false;
    const Int64 first = DaysFromCivil(y, m, 1);
    const Int64 length = DaysFromCivil(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1) - first;
    if (d > length) return false;
    ADay = first + d - 1;
    t = s;
    return true;
  };
  if (MonthName(s, m)) {  // "March 8, 2024"
    SkipBlanks(s);
    if (!Digits(s, d, 2)) return false;
    sep(',');
    SkipBlanks(s);
    return YearAt(s, y) && done();
  }
  Int64 a;
  const std::size_t before = s.size();
  if (!Digits(s, a, 4)) return false;
  const std::size_t n = before - s.size();
  if (s.empty()) return false;
  const char c = s.front();
  if (n == 4 && (c == '-' || c == '/' || c == '.')) {  // "2024-03-08", "2024.3.8"
    y = a;
    s.remove_prefix(1);
    return Digits(s, m, 2) && sep(c) && Digits(s, d, 2) && done();
  }
  if (n > 2) return false;
  if (c == '/' || ((c == '-' || c == '.') && s.size() > 1 && IsDigit(s[1]))) {
    // "3/8/2024", "3-8-24", "3.8.2024"; "3/8" a day of this year
    const bool dayFirst = DayFirst();
    s.remove_prefix(1);
    Int64 b;
    if (!Digits(s, b, 2)) return false;
    m = dayFirst ? b : a;
    d = dayFirst ? a : b;
    if (s.empty() || s.front() != c) {
      if (c != '/') return false;
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      y = local.tm_year + 1900;
      return done();
    }
    return sep(c) && YearAt(s, y) && done();
  }
  if (c == '-' || c == ' ') {  // "8-Mar-2024", "8 March 2024"
    d = a;
    s.remove_prefix(1);
    if (!MonthName(s, m) || s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return YearAt(s, y) && done();
  }
  return false;
}

// A time of day: hours:minutes, seconds, a fraction of them (after the
// machine's decimal separator), AM or PM.
bool TimeAt(string_view& t, Double& AFraction) {
  string_view s = t;
  Int64 h, m, sec = 0;
  if (!Digits(s, h, 5) || s.empty() || s.front() != ':') return false;
  s.remove_prefix(1);
  if (!Digits(s, m, 2) || m > 59) return false;
  Double part = 0;
  if (!s.empty() && s.front() == ':') {
    s.remove_prefix(1);
    if (!Digits(s, sec, 2) || sec > 59) return false;
    if (!s.empty() && s.front() == FormatSettings().DecimalSeparator) {
      std::size_t n = 1;
      while (n < s.size() && IsDigit(s[n])) ++n;
      part = std::strtod(AnsiString("0." + AnsiString(s.substr(1, n - 1))).c_str(), nullptr);
      s.remove_prefix(n);
    }
  }
  string_view rest = s;
  SkipBlanks(rest);
  const AnsiString mark = UpperCase(AnsiString(rest.substr(0, 2)));
  if ((mark == "AM" || mark == "PM") && (rest.size() == 2 || rest[2] == ' ')) {
    if (h < 1 || h > 12) return false;
    h = h % 12 + (mark == "PM" ? 12 : 0);
    rest.remove_prefix(2);
    s = rest;
  }
  AFraction = (Double(h) * 3600 + Double(m) * 60 + Double(sec) + part) / 86400;
  t = s;
  return true;
}

}  // namespace

int DateDifference(Double AFrom, Double ATo, const AnsiString& AUnit, Double& AResult) {
  auto done = [&](Double AValue) {
    AResult = AValue;
    return 0;
  };
  Int64 from, to;
  if (!DayOfSerial(AFrom, from) || !DayOfSerial(ATo, to) || from > to) return 1;
  // The days to the end from a day before it, as serials count them.
  auto daysFrom = [&](Int64 ADay) {
    Double serial;
    return done(SerialOfDay(ADay, serial) ? std::floor(ATo) - serial : Double(to - ADay));
  };
  Int64 y1, m1, d1, y2, m2, d2;
  CivilFromDays(from, y1, m1, d1);
  CivilFromDays(to, y2, m2, d2);
  const AnsiString unit = UpperCase(AUnit);
  // Whole months: the months between, one less when the day is not reached.
  const Int64 months = (y2 - y1) * 12 + (m2 - m1) - (d2 < d1 ? 1 : 0);
  if (unit == "D") return done(Double(to - from));
  if (unit == "M") return done(Double(months));
  if (unit == "Y") return done(Double(months / 12));
  if (unit == "YM") return done(Double(months % 12));
  if (unit == "MD") {
    if (d2 >= d1) return done(Double(d2 - d1));
    // From the same day of the month before the end's.
    const Int64 py = m2 == 1 ? y2 - 1 : y2, pm = m2 == 1 ? 12 : m2 - 1;
    return daysFrom(DaysFromCivil(py, pm, 1) + d1 - 1);
  }
  if (unit == "YD") {
    // From the start's day in the end's year, or the year before.
    auto dayIn = [&](Int64 AYear) {
      const Int64 first = DaysFromCivil(AYear, m1, 1);
      const Int64 length = DaysFromCivil(m1 == 12 ? AYear + 1 : AYear, m1 == 12 ? 1 : m1 + 1, 1) - first;
      return first + std::min(d1, length) - 1;
    };
    Int64 start = dayIn(y2);
    if (start > to) start = dayIn(y2 - 1);
    return daysFrom(start);
  }
  return 2;
}

namespace {

// The value of a decimal digit of another script ("٣", "१", "１"); -1 for
// another character.
int OtherDigit(char32_t AChar) {
  static const char32_t kZeros[] = {0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66,
                                    0x0BE6, 0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20,
                                    0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0xFF10};
  for (char32_t zero : kZeros)
    if (AChar >= zero && AChar <= zero + 9) return int(AChar - zero);
  return -1;
}

// The text with the digits of other scripts as ASCII digits.
AnsiString AsciiDigits(const AnsiString& AText) {
  AnsiString out;
  const char* p = AText.data();
  const char* const end = p + AText.size();
  while (p < end) {
    const char* start = p;
    const int digit = OtherDigit(Utf8Decode(p, end));
    if (digit >= 0)
      out += char('0' + digit);
    else
      out.append(start, std::size_t(p - start));
  }
  return out;
}

}  // namespace

bool TextNumber(const AnsiString& AText, Double& AValue, bool* ADate) {
  if (std::any_of(AText.begin(), AText.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    const AnsiString ascii = AsciiDigits(AText);
    if (ascii != AText) return TextNumber(ascii, AValue, ADate);
  }
  string_view t = AText;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (ADate) *ADate = false;
  if (t.empty()) return false;
  // A date, a time, or a date and its time.
  {
    string_view s = t;
    Int64 day = 0;
    Double fraction = 0, serial = 0;
    const bool date = DateAt(s, day);
    if (date) {
      if (!SerialOfDay(day, serial)) return false;
      SkipBlanks(s);
    }
    const bool time = (date && s.empty()) || TimeAt(s, fraction);
    if ((date || time) && time && s.empty()) {
      AValue = serial + fraction;
      if (ADate) *ADate = true;
      return true;
    }
  }
  // A number: "(5)", "-$1,000", "12 %".
  bool negative = false, percent = false;
  if (t.size() > 2 && t.front() == '(' && t.back() == ')') {
    negative = true;
    t = t.substr(1, t.size() - 2);
  }
  if (!negative && t.back() == '%') {
    percent = true;
    t.remove_suffix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  }
  // A sign before or after the currency sign, one of them, or one at the
  // end ("5-", "$5 -"); blanks may follow a sign at the front ("- 5").
  bool signed_ = false;
  if (!negative && t.size() > 1 && (t.back() == '-' || t.back() == '+') && t.find_first_of("eE") == t.npos) {
    negative = t.back() == '-';
    signed_ = true;
    t.remove_suffix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  }
  auto sign = [&]() {
    if (t.empty() || (t.front() != '-' && t.front() != '+')) return true;
    if (signed_ || (negative && t.front() == '-')) return false;
    negative = negative || t.front() == '-';
    signed_ = true;
    t.remove_prefix(1);
    SkipBlanks(t);
    return true;
  };
  if (!sign()) return false;
  if (!t.empty() && t.front() == '$') t.remove_prefix(1);
  if (!sign()) return false;
  if (t.empty() || !(IsDigit(t.front()) || t.front() == '.')) return false;
  // A whole number and a fraction: "1 1/2", "2 3/4".
  if (const std::size_t blank = t.find(' '); blank != t.npos && t.find('/') != t.npos) {
    string_view f = t.substr(blank);
    SkipBlanks(f);
    Int64 whole, num, den;
    string_view w = t.substr(0, blank);
    if (!Digits(w, whole, 15) || !w.empty() || !Digits(f, num, 15) || f.empty() || f.front() != '/') return false;
    f.remove_prefix(1);
    if (!Digits(f, den, 15) || !f.empty() || den == 0) return false;
    AValue = Double(whole) + Double(num) / Double(den);
  } else if (!PlainNumber(t, AValue)) {
    return false;
  }
  if (negative) AValue = -AValue;
  if (percent) AValue /= 100;
  return true;
}

AnsiString NumberText(Double AValue) {
  if (AValue == 0) return "0";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", AValue);
  AnsiString s = buf;
  const std::size_t e = s.find('E');
  AnsiString mant = e == AnsiString::npos ? s : s.substr(0, e), exp = e == AnsiString::npos ? "" : s.substr(e);
  if (mant.find('.') != AnsiString::npos) {
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
  }
  if (!exp.empty()) {
    // "E+020" -> "E+20"
    AnsiString digits = exp.substr(2);
    while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
    exp = exp.substr(0, 2) + digits;
  }
  return mant + exp;
}

std::u32string CodePoints(const AnsiString& AText) {
  std::u32string out;
  const char* p = AText.data();
  const char* end = p + AText.size();
  while (p < end) out.push_back(Utf8Decode(p, end));
  return out;
}

std::u32string UpperCodePoints(const AnsiString& AText) {
  std::u32string out = CodePoints(AText);
  for (char32_t& c : out) c = UnicodeToUpper(c);
  return out;
}

std::size_t CharCount(const AnsiString& AText) {
  std::size_t n = 0;
  for (char c : AText) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

int CompareText(const AnsiString& A, const AnsiString& B) {
  const AnsiString a = Utf8UpperCase(A), b = Utf8UpperCase(B);
  return a < b ? -1 : a > b ? 1 : 0;
}

bool WildMatch(const std::u32string& P, std::size_t pi, const std::u32string& T, std::size_t ti) {
  while (pi < P.size()) {
    const char32_t c = P[pi];
    if (c == U'*') {
      while (pi < P.size() && P[pi] == U'*') ++pi;
      if (pi == P.size()) return true;
      for (std::size_t k = ti; k <= T.size(); ++k)
        if (WildMatch(P, pi, T, k)) return true;
      return false;
    }
    if (ti >= T.size()) return false;
    if (c == U'~' && pi + 1 < P.size() && (P[pi + 1] == U'*' || P[pi + 1] == U'?' || P[pi + 1] == U'~')) {
      if (T[ti] != P[pi + 1]) return false;
      pi += 2;
      ++ti;
      continue;
    }
    if (c != U'?' && c != T[ti]) return false;
    ++pi;
    ++ti;
  }
  return ti == T.size();
}

bool WildMatch(const AnsiString& APattern, const AnsiString& AText) {
  return WildMatch(UpperCodePoints(APattern), 0, UpperCodePoints(AText), 0);
}

bool HasWild(const AnsiString& AText) { return AText.find_first_of("*?~") != AnsiString::npos; }

Double RoundTo(Double AValue, Double APlaces, int AMode) {
  const int places = static_cast<int>(std::trunc(APlaces));
  const Double scale = std::pow(10.0, places);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", AValue * scale);
  const Double y = std::strtod(buf, nullptr);
  const Double a = std::fabs(y);
  const Double r = AMode == 0 ? std::floor(a + 0.5) : AMode > 0 ? std::ceil(a) : std::floor(a);
  return std::copysign(r, y) / scale;
}

}  // namespace fpcalc
