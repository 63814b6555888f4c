// Date and time routines against the platform's own results, kept in
// tests/oracle/dates/*.out by the Pascal programs beside them.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/oracle_lines.h"

namespace {

using TLineFields = std::vector<std::string>;

std::vector<TLineFields> ReadOracle(const std::string& AName) {
  return oracle_lines::ReadPercentFields("dates/" + AName + ".out");
}

TDateTime FromBits(const std::string& AHex) {
  return std::bit_cast<double>(std::stoull(AHex, nullptr, 16));
}

std::string Bits(TDateTime AValue) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llX",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(AValue)));
  return buf;
}

// "=" and the result's bits, or "!" and the exception's class and message.
std::string DateOutcome(const std::function<TDateTime()>& ACall) {
  try {
    return "=" + Bits(ACall());
  } catch (const RaisedException& e) {
    return std::string("!") + e.Object()->ClassName() + ": " + e.Object()->Message();
  }
}

std::string TextOutcome(const std::function<AnsiString()>& ACall) {
  try {
    return ACall();
  } catch (const RaisedException& e) {
    return std::string("!") + e.Object()->ClassName() + ": " + e.Object()->Message();
  }
}

// An outcome field of the oracle: "=bits readable" keeps only the bits.
std::string OracleOutcome(const std::string& AField) {
  return AField[0] == '=' ? AField.substr(0, 17) : AField;
}

Word W(const std::string& AText) { return Word(std::stoul(AText)); }

// The settings the oracle programs name (tests/oracle/dates/dates.inc).
TFormatSettings SettingsNamed(const std::string& AName) {
  TFormatSettings fs = DefaultFormatSettings();
  if (AName == "russian") {
    fs.DateSeparator = '.';
    fs.ShortDateFormat = "dd.mm.yyyy";
    fs.LongDateFormat = "d mmmm yyyy \"г.\"";
    fs.TimeSeparator = ':';
    fs.ShortTimeFormat = "hh:nn";
    fs.LongTimeFormat = "hh:nn:ss";
    fs.DecimalSeparator = ',';
    fs.TimeAMString = "";
    fs.TimePMString = "";
    fs.LongMonthNames = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                         "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    fs.ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн",
                          "июл", "авг", "сен", "окт", "ноя", "дек"};
    fs.LongDayNames = {"воскресенье", "понедельник", "вторник", "среда",
                       "четверг",     "пятница",     "суббота"};
    fs.ShortDayNames = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
  } else if (AName == "usa") {
    fs.DateSeparator = '/';
    fs.ShortDateFormat = "m/d/yyyy";
    fs.LongDateFormat = "dddd, mmmm d, yyyy";
    fs.ShortTimeFormat = "h:nn AM/PM";
    fs.LongTimeFormat = "h:nn:ss am/pm";
  } else if (AName == "ymd") {
    fs.ShortDateFormat = "yyyy/mm/dd";
    fs.TimeAMString = "vorm";
    fs.TimePMString = "nachm";
  } else if (AName == "nested") {
    fs.ShortDateFormat = "dd/mm/yyyy t";
    fs.LongDateFormat = "dddddd c";
    fs.ShortTimeFormat = "tt";
  } else if (AName == "samesep") {
    fs.TimeSeparator = '-';
  } else if (AName == "dots") {
    fs.DateSeparator = '.';
    fs.TimeSeparator = '.';
  } else if (AName == "window0") {
    fs.TwoDigitYearCenturyWindow = 0;
  } else if (AName == "window10") {
    fs.TwoDigitYearCenturyWindow = 10;
  } else if (AName == "window99") {
    fs.TwoDigitYearCenturyWindow = 99;
  } else if (AName == "window150") {
    fs.TwoDigitYearCenturyWindow = 150;
  } else {
    EXPECT_EQ(AName, "default");
  }
  return fs;
}

// Sets the clock to the oracle's day (noon, UTC as local time) while alive.
class TOracleClock {
 public:
  explicit TOracleClock(TDateTime AToday) {
    vp_detail::SetUTCClockOverride(AToday + 0.5);
    SetLocalTimeOffsetOverride(0);
  }
  ~TOracleClock() {
    vp_detail::SetUTCClockOverride(std::nullopt);
    SetLocalTimeOffsetOverride(std::nullopt);
  }
};

// Runs each oracle line through ACheck with the process-wide settings set as
// the "#settings" lines say and the clock at the "#today" line's day;
// restores the defaults afterwards.
void ForEachOracleLine(const std::string& AName, const std::function<void(const TLineFields&)>& ACheck) {
  std::optional<TOracleClock> clock;
  std::string settings = "default";
  for (const TLineFields& f : ReadOracle(AName)) {
    if (f[0] == "#settings") {
      settings = f[1];
      FormatSettings() = SettingsNamed(settings);
      continue;
    }
    if (f[0] == "#today") {
      clock.emplace(FromBits(f[1]));
      continue;
    }
    if (f[0] == "#offset") {
      SetLocalTimeOffsetOverride(std::stoi(f[1]));
      continue;
    }
    if (!f[0].empty() && f[0][0] == '#') continue;
    SCOPED_TRACE(AName + " (" + settings + "): " + [&] {
      std::string all;
      for (const auto& x : f) all += x + " | ";
      return all;
    }());
    ACheck(f);
  }
  FormatSettings() = DefaultFormatSettings();
  SetLocalTimeOffsetOverride(std::nullopt);
}

}  // namespace

TEST(DateUtils, DecodeMatchesPlatform) {
  int lines = 0;
  ForEachOracleLine("calendar", [&](const TLineFields& f) {
    if (f[0] != "decode") return;
    ++lines;
    TDateTime dt = FromBits(f[1]);
    Word y, m, d, h, n, s, ms, dow;
    bool leap = DecodeDateFully(dt, y, m, d, dow);
    DecodeTime(dt, h, n, s, ms);
    EXPECT_EQ(std::vector<Word>({y, m, d, h, n, s, ms}),
              std::vector<Word>({W(f[2]), W(f[3]), W(f[4]), W(f[5]), W(f[6]), W(f[7]), W(f[8])}));
    EXPECT_EQ(DayOfWeek(dt), std::stoi(f[9]));
    EXPECT_EQ(dow, W(f[10]));
    EXPECT_EQ(leap ? "TRUE" : "FALSE", f[11]);
    Word y2, m2, d2, h2, n2, s2, ms2;
    DecodeDateTime(dt, y2, m2, d2, h2, n2, s2, ms2);
    EXPECT_EQ(std::vector<Word>({y, m, d, h, n, s, ms}),
              std::vector<Word>({y2, m2, d2, h2, n2, s2, ms2}));
  });
  EXPECT_GT(lines, 300);
}

TEST(DateUtils, EncodeMatchesPlatform) {
  ForEachOracleLine("calendar", [](const TLineFields& f) {
    if (f[0] == "encdate") {
      EXPECT_EQ(DateOutcome([&] { return EncodeDate(W(f[1]), W(f[2]), W(f[3])); }), f[4]);
      TDateTime r = -1;
      EXPECT_EQ(TryEncodeDate(W(f[1]), W(f[2]), W(f[3]), r), f[4][0] == '=');
    } else if (f[0] == "enctime") {
      EXPECT_EQ(DateOutcome([&] { return EncodeTime(W(f[1]), W(f[2]), W(f[3]), W(f[4])); }), f[5]);
      TDateTime r = -1;
      EXPECT_EQ(TryEncodeTime(W(f[1]), W(f[2]), W(f[3]), W(f[4]), r), f[5][0] == '=');
    } else if (f[0] == "encdatetime") {
      EXPECT_EQ(DateOutcome([&] {
                  return EncodeDateTime(W(f[1]), W(f[2]), W(f[3]), W(f[4]), W(f[5]), W(f[6]),
                                        W(f[7]));
                }),
                f[8]);
    } else if (f[0] == "leap") {
      EXPECT_EQ(IsLeapYear(W(f[1])) ? "TRUE" : "FALSE", f[2]);
    } else if (f[0] == "daysinmonth") {
      EXPECT_EQ(DaysInAMonth(W(f[1]), W(f[2])), W(f[3]));
    }
  });
  EXPECT_EQ(DaysInAMonth(2024, 0), 0);
  EXPECT_EQ(DaysInAMonth(2024, 13), 0);
}

TEST(DateUtils, IncMonthAndComposeMatchPlatform) {
  ForEachOracleLine("calendar", [](const TLineFields& f) {
    if (f[0] == "incmonth") {
      EXPECT_EQ(Bits(IncMonth(FromBits(f[1]), std::stoi(f[2]))), f[3]);
    } else if (f[0] == "compose") {
      TDateTime a = FromBits(f[1]), b = FromBits(f[2]);
      EXPECT_EQ(Bits(ComposeDateTime(a, b)), f[3]);
      TDateTime r = a;
      ReplaceDate(r, b);
      EXPECT_EQ(Bits(r), f[4]);
      r = a;
      ReplaceTime(r, b);
      EXPECT_EQ(Bits(r), f[5]);
    }
  });
}

TEST(DateUtils, FormatDateTimeMatchesPlatform) {
  int lines = 0;
  ForEachOracleLine("format", [&](const TLineFields& f) {
    TDateTime dt = FromBits(f[1]);
    if (f[0] == "fmt") {
      ++lines;
      EXPECT_EQ(TextOutcome([&] { return FormatDateTime(f[2], dt); }), f[3]);
      // The same through an explicit settings record.
      TFormatSettings fs = FormatSettings();
      FormatSettings() = DefaultFormatSettings();
      EXPECT_EQ(TextOutcome([&] { return FormatDateTime(f[2], dt, fs); }), f[3]);
      FormatSettings() = fs;
    } else if (f[0] == "str") {
      EXPECT_EQ(DateToStr(dt), f[2]);
      EXPECT_EQ(TimeToStr(dt), f[3]);
      EXPECT_EQ(DateTimeToStr(dt), f[4]);
      EXPECT_EQ(DateTimeToStr(dt, true), f[5]);
    }
  });
  EXPECT_GT(lines, 2000);
}

namespace {
// The three parsing routines by kind: 0 date, 1 time, 2 date and time.
TDateTime ParseAs(int AKind, const std::string& S, const TFormatSettings* AFS) {
  switch (AKind) {
    case 0: return AFS ? StrToDate(S, *AFS) : StrToDate(S);
    case 1: return AFS ? StrToTime(S, *AFS) : StrToTime(S);
    default: return AFS ? StrToDateTime(S, *AFS) : StrToDateTime(S);
  }
}

bool TryParseAs(int AKind, const std::string& S, TDateTime& AValue) {
  switch (AKind) {
    case 0: return TryStrToDate(S, AValue);
    case 1: return TryStrToTime(S, AValue);
    default: return TryStrToDateTime(S, AValue);
  }
}

TDateTime ParseDefAs(int AKind, const std::string& S, TDateTime ADefault) {
  switch (AKind) {
    case 0: return StrToDateDef(S, ADefault);
    case 1: return StrToTimeDef(S, ADefault);
    default: return StrToDateTimeDef(S, ADefault);
  }
}
}  // namespace

TEST(DateUtils, ParsingMatchesPlatform) {
  int texts = 0;
  ForEachOracleLine("parse", [&](const TLineFields& f) {
    if (f[0] == "P") {
      ++texts;
      for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        const std::string expected = OracleOutcome(f[2 + kind]);
        EXPECT_EQ(DateOutcome([&] { return ParseAs(kind, f[1], nullptr); }), expected);
        TDateTime value = -7;
        bool ok = TryParseAs(kind, f[1], value);
        EXPECT_EQ(ok, expected[0] == '=');
        if (ok) {
          EXPECT_EQ("=" + Bits(value), expected);
        }
        EXPECT_EQ(Bits(ParseDefAs(kind, f[1], -7)), ok ? Bits(value) : Bits(-7));
        // The same through an explicit settings record.
        TFormatSettings fs = FormatSettings();
        FormatSettings() = DefaultFormatSettings();
        EXPECT_EQ(DateOutcome([&] { return ParseAs(kind, f[1], &fs); }), expected);
        FormatSettings() = fs;
      }
    } else if (f[0] == "F") {
      EXPECT_EQ(DateOutcome([&] { return StrToDate(f[3], f[1], f[2][0]); }), OracleOutcome(f[4]));
    }
  });
  EXPECT_GT(texts, 1500);
}

TEST(DateUtils, ISO8601MatchesPlatform) {
  int offsets = 0;
  ForEachOracleLine("iso", [&](const TLineFields& f) {
    if (f[0] == "to") {
      TDateTime dt = FromBits(f[1]);
      EXPECT_EQ(DateToISO8601(dt), f[2]);
      EXPECT_EQ(DateToISO8601(dt, false), f[3]);
      offsets += f[3].back() != 'Z';
    } else if (f[0] == "from") {
      for (int utc = 1; utc >= 0; --utc) {
        const std::string expected = OracleOutcome(f[3 - utc]);
        EXPECT_EQ(DateOutcome([&] { return ISO8601ToDate(f[1], utc); }), expected) << utc;
        TDateTime value;
        EXPECT_EQ(TryISO8601ToDate(f[1], value, utc), expected[0] == '=');
      }
    } else if (f[0] == "fromutc") {
      EXPECT_EQ(DateOutcome([&] { return ISO8601ToDate(f[1]); }), OracleOutcome(f[2]));
    }
  });
  EXPECT_GT(offsets, 10);
}

namespace {
// The system clock's UTC reading as a TDateTime.
TDateTime SystemUTCNow() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return UnixDateDelta + double(ms) / MSecsPerDay;
}

// Sets the TZ variable while alive.
class TZoneScope {
 public:
  explicit TZoneScope(const char* AZone) {
    if (const char* old = std::getenv("TZ")) FOld = old;
    setenv("TZ", AZone, 1);
    tzset();
  }
  ~TZoneScope() {
    if (FOld)
      setenv("TZ", FOld->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> FOld;
};
}  // namespace

TEST(DateUtils, ClockIsConsistent) {
  TDateTime before = Date();
  TDateTime now = Now();
  TDateTime after = Date();
  EXPECT_TRUE(std::trunc(now) == before || std::trunc(now) == after);
  TDateTime time = Time();
  EXPECT_GE(time, 0.0);
  EXPECT_LT(time, 1.0);
  // Local time is UTC minus the offset (a minute's slack for a slow machine).
  EXPECT_NEAR((Now() - SystemUTCNow()) * MinsPerDay, -GetLocalTimeOffset(), 1.0);
}

TEST(DateUtils, LocalTimeOffsetFollowsTheZone) {
  {
    TZoneScope zone("MSK-3");
    EXPECT_EQ(GetLocalTimeOffset(), -180);
  }
  {
    TZoneScope zone("EST5");
    EXPECT_EQ(GetLocalTimeOffset(), 300);
  }
  TZoneScope zone("UTC0");
  EXPECT_EQ(GetLocalTimeOffset(), 0);
  SetLocalTimeOffsetOverride(-330);
  EXPECT_EQ(GetLocalTimeOffset(), -330);
  EXPECT_EQ(DateToISO8601(EncodeDate(2024, 1, 1), false), "2024-01-01T00:00:00.000+05:30");
  SetLocalTimeOffsetOverride(std::nullopt);
  EXPECT_EQ(GetLocalTimeOffset(), 0);
}

TEST(DateUtils, OverriddenClock) {
  vp_detail::SetUTCClockOverride(EncodeDateTime(2024, 12, 31, 22, 30, 0, 0));
  SetLocalTimeOffsetOverride(-180);
  EXPECT_EQ(Now(), EncodeDateTime(2025, 1, 1, 1, 30, 0, 0));
  EXPECT_EQ(Date(), EncodeDate(2025, 1, 1));
  EXPECT_EQ(Time(), EncodeTime(1, 30, 0, 0));
  // Missing parts of a date come from today.
  EXPECT_EQ(StrToDate("5-3"), EncodeDate(2025, 3, 5));
  EXPECT_EQ(StrToDate("5"), EncodeDate(2025, 1, 5));
  SetLocalTimeOffsetOverride(300);
  EXPECT_EQ(Now(), EncodeDateTime(2024, 12, 31, 17, 30, 0, 0));
  vp_detail::SetUTCClockOverride(std::nullopt);
  SetLocalTimeOffsetOverride(std::nullopt);
  EXPECT_NEAR(Now(), SystemUTCNow() - GetLocalTimeOffset() / double(MinsPerDay), 1.0 / MinsPerDay);
}

// Values far outside the calendar, infinities and NaN never crash a routine
// and decode to a date at the calendar's ends.
TEST(DateUtils, ExtremeValuesAreSafe) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {1e15, -1e15, 1e300, -1e300, inf, -inf, std::nan(""), 4.9e-324, -4.9e-324}) {
    SCOPED_TRACE(v);
    Word y, m, d, h, n, s, ms;
    DecodeDateTime(v, y, m, d, h, n, s, ms);
    EXPECT_TRUE((y == 0 && m == 0 && d == 0) || (y == 9999 && m == 12 && d == 31) ||
                (y == 1899 && m == 12 && d == 30));
    EXPECT_GE(DayOfWeek(v), 1);
    EXPECT_LE(DayOfWeek(v), 7);
    EXPECT_FALSE(FormatDateTime("dddd dddddd c am/pm z", v).empty());
    EXPECT_FALSE(DateToISO8601(v).empty());
    IncMonth(v, 1);
    IncMonth(v, INT_MIN);
  }
}

namespace {

using TIncRoutine = TDateTime (*)(TDateTime, Int64);
TIncRoutine IncRoutine(const std::string& AName) {
  if (AName == "IncDay") return [](TDateTime v, Int64 n) { return IncDay(v, Integer(n)); };
  if (AName == "IncWeek") return [](TDateTime v, Int64 n) { return IncWeek(v, Integer(n)); };
  if (AName == "IncYear") return [](TDateTime v, Int64 n) { return IncYear(v, Integer(n)); };
  if (AName == "IncMinute") return [](TDateTime v, Int64 n) { return IncMinute(v, n); };
  if (AName == "IncSecond") return [](TDateTime v, Int64 n) { return IncSecond(v, n); };
  if (AName == "IncMilliSecond") return [](TDateTime v, Int64 n) { return IncMilliSecond(v, n); };
  ADD_FAILURE() << AName;
  return nullptr;
}

using TSpanRoutine = TDateTime (*)(TDateTime);
TSpanRoutine SpanRoutine(const std::string& AName) {
  const std::pair<const char*, TSpanRoutine> routines[] = {
      {"StartOfTheDay", &StartOfTheDay},     {"EndOfTheDay", &EndOfTheDay},
      {"StartOfTheMonth", &StartOfTheMonth}, {"EndOfTheMonth", &EndOfTheMonth},
      {"StartOfTheWeek", &StartOfTheWeek},   {"EndOfTheWeek", &EndOfTheWeek},
      {"StartOfTheYear", &StartOfTheYear},   {"EndOfTheYear", &EndOfTheYear},
  };
  for (const auto& [name, routine] : routines)
    if (AName == name) return routine;
  ADD_FAILURE() << AName;
  return nullptr;
}

}  // namespace

// From 1899-12-30 on; before it the platform's arithmetic lands on other
// days than it means, and ours keeps to the line of days (the test after
// this one).
TEST(DateUtils, StepsSpansAndBoundsMatchPlatform) {
  int lines = 0;
  ForEachOracleLine("calc", [&](const TLineFields& f) {
    if (f[0] == "inc") {
      const std::string expected = OracleOutcome(f[4]);
      if (FromBits(f[2]) < 0 || (expected[0] == '=' && FromBits(expected.substr(1)) < 0)) return;
      ++lines;
      EXPECT_EQ(DateOutcome([&] { return IncRoutine(f[1])(FromBits(f[2]), std::stoll(f[3])); }), expected);
    } else if (f[0] == "span") {
      if (FromBits(f[2]) < 0) return;
      EXPECT_EQ(DateOutcome([&] { return SpanRoutine(f[1])(FromBits(f[2])); }), OracleOutcome(f[3]));
    } else if (f[0] == "month") {
      TDateTime value = FromBits(f[1]);
      // Before 0001-01-01 the month is 0, and the platform reads its
      // day count from outside its table; ours is 0.
      if (f[2] == "0") {
        EXPECT_EQ(MonthOfTheYear(value), 0);
        EXPECT_EQ(DaysInMonth(value), 0);
        return;
      }
      EXPECT_EQ(std::to_string(MonthOfTheYear(value)), f[2]);
      EXPECT_EQ(std::to_string(DaysInMonth(value)), f[3]);
    } else if (f[0] == "betw") {
      TDateTime a = FromBits(f[1]), b = FromBits(f[2]);
      if (a < 0 || b < 0) return;
      EXPECT_EQ(std::vector<std::string>({std::to_string(DaysBetween(a, b)), std::to_string(WeeksBetween(a, b)),
                                          std::to_string(MonthsBetween(a, b)), std::to_string(YearsBetween(a, b))}),
                std::vector<std::string>({f[3], f[4], f[5], f[6]}));
    }
  });
  EXPECT_GT(lines, 1000);
}

// Before 1899-12-30 a value's fraction is the time of day of its negative
// whole day; steps and spans keep to the days and times meant.
TEST(DateUtils, StepsBefore1900KeepToTheDays) {
  struct TCase {
    TDateTime Value;
    double Days;
    TDateTime Expected;
  } cases[] = {
      {-0.25, 1, 1.25},            // 12-30 06:00 + 1 day = 12-31 06:00
      {-1.5, 1, 0.5},              // 12-29 12:00 + 1 day = 12-30 12:00
      {-1.5, -1, -2.5},            // 12-28 12:00
      {0.25, -1, -1.25},           // 12-29 06:00
      {-0.25, 1.0 / 24, 0.25 + 1.0 / 24},  // on 1899-12-30 the positive form
      {-1.75, 0.5, 0.25},          // 12-29 18:00 + 12 h = 12-30 06:00
      {-1.75, -0.5, -1.25},        // 12-29 06:00
      {0, -1, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    if (c.Days == std::trunc(c.Days)) {
      EXPECT_DOUBLE_EQ(IncDay(c.Value, Integer(c.Days)), c.Expected);
    }
    EXPECT_DOUBLE_EQ(IncMinute(c.Value, Int64(std::llround(c.Days * MinsPerDay))), c.Expected);
  }
  EXPECT_EQ(DaysBetween(-1.5, 0.5), 1);
  EXPECT_EQ(DaysBetween(0.5, -1.5), 1);
  EXPECT_EQ(DaysBetween(-0.25, 1.25), 1);
  EXPECT_EQ(StartOfTheDay(-0.25), 0);
  EXPECT_EQ(std::signbit(StartOfTheDay(-0.25)), false);
  EXPECT_DOUBLE_EQ(EndOfTheDay(-1.5), -1 - (MSecsPerDay - 1.0) / MSecsPerDay);
}

TEST(DateUtils, ScanDateTimeMatchesPlatform) {
  int lines = 0;
  ForEachOracleLine("calc", [&](const TLineFields& f) {
    if (f[0] != "scan") return;
    ++lines;
    std::string expected = OracleOutcome(f[4]);
    // Names are compared by the Unicode case rules; the platform folds
    // only ASCII letters.
    if (f[2] == "8 МАРТА 2024") expected = "=40E625E000000000";
    EXPECT_EQ(DateOutcome([&] { return ScanDateTime(f[1], f[2], std::stoi(f[3])); }), expected);
  });
  EXPECT_GT(lines, 200);
}

TEST(DateUtils, TimeOffsetInSeconds) {
  SetTimeOffsetUTC(10800);
  EXPECT_EQ(TimeOffsetUTC(), 10800);
  EXPECT_EQ(GetLocalTimeOffset(), -180);
  SetTimeOffsetUTC(-5430);  // truncated toward zero
  EXPECT_EQ(GetLocalTimeOffset(), 90);
  SetLocalTimeOffsetOverride(-60);
  EXPECT_EQ(TimeOffsetUTC(), 3600);
  SetLocalTimeOffsetOverride(std::nullopt);
}
