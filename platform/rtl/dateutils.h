// Date and time routines of the run-time layer.
//
// A TDateTime is a Double: the whole part counts days since 1899-12-30 and
// the fraction is the time of day.  A negative value is read as a negative
// day count whose time of day is the absolute value of the fraction
// (-1.25 is 1899-12-29 06:00).  Decoding rounds to the nearest millisecond.
//
// The routines follow the Free Pascal run-time library's results, quirks of
// its text parsing included, and read the process-wide FormatSettings() at
// call time unless a settings record is passed.  Errors raise EConvertError
// with the platform's texts.
#pragma once

#include <optional>
#include <string_view>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/types.h"

inline constexpr Integer HoursPerDay = 24;
inline constexpr Integer MinsPerHour = 60;
inline constexpr Integer SecsPerMin = 60;
inline constexpr Integer MSecsPerSec = 1000;
inline constexpr Integer MinsPerDay = HoursPerDay * MinsPerHour;
inline constexpr Integer SecsPerDay = MinsPerDay * SecsPerMin;
inline constexpr Integer MSecsPerDay = SecsPerDay * MSecsPerSec;
// Days from 0000-12-31 to 1899-12-30, and from 1899-12-30 to 1970-01-01.
inline constexpr Integer DateDelta = 693594;
inline constexpr Integer UnixDateDelta = 25569;
// 0001-01-01 00:00:00.000 and 9999-12-31 23:59:59.999.
inline constexpr TDateTime MinDateTime = -693593.0;
inline constexpr TDateTime MaxDateTime = 2958465.99999999;

// --- Calendar ----------------------------------------------------------------
bool IsLeapYear(Word AYear);
// 0 for a month outside 1..12.
Word DaysInAMonth(Word AYear, Word AMonth);

// --- Encoding and decoding ---------------------------------------------------
bool TryEncodeDate(Word AYear, Word AMonth, Word ADay, TDateTime& ADate);
TDateTime EncodeDate(Word AYear, Word AMonth, Word ADay);
bool TryEncodeTime(Word AHour, Word AMin, Word ASec, Word AMSec, TDateTime& ATime);
TDateTime EncodeTime(Word AHour, Word AMin, Word ASec, Word AMSec);
bool TryEncodeDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMin, Word ASec,
                       Word AMSec, TDateTime& AValue);
TDateTime EncodeDateTime(Word AYear, Word AMonth, Word ADay, Word AHour, Word AMin, Word ASec,
                         Word AMSec);
// Dates before 0001-01-01 decode as 0-0-0, dates after 9999-12-31 as
// 9999-12-31.
void DecodeDate(TDateTime ADate, Word& AYear, Word& AMonth, Word& ADay);
// Also gives the day of the week (1 = Sunday); returns whether the year is a
// leap year.
bool DecodeDateFully(TDateTime ADate, Word& AYear, Word& AMonth, Word& ADay, Word& ADOW);
void DecodeTime(TDateTime ATime, Word& AHour, Word& AMin, Word& ASec, Word& AMSec);
void DecodeDateTime(TDateTime AValue, Word& AYear, Word& AMonth, Word& ADay, Word& AHour,
                    Word& AMin, Word& ASec, Word& AMSec);
// 1 = Sunday ... 7 = Saturday, from the whole part of the value.
Integer DayOfWeek(TDateTime ADate);

// The whole part of ADate with the time of day of ATime, negative when ADate
// is negative.
TDateTime ComposeDateTime(TDateTime ADate, TDateTime ATime);
void ReplaceDate(TDateTime& ADateTime, TDateTime ANewDate);
void ReplaceTime(TDateTime& ADateTime, TDateTime ANewTime);
// Moves the date by whole months, keeping the time of day; the day is
// clipped to the length of the new month.  A result outside the calendar
// leaves only the time of day.
TDateTime IncMonth(TDateTime ADate, Integer ANumberOfMonths = 1);

// --- The clock ---------------------------------------------------------------
// Local date and time, from the system clock and LocalTimeOffset().
TDateTime Now();
TDateTime Date();
TDateTime Time();
// Minutes to add to local time to get UTC (-180 for UTC+3), for the current
// moment from the system's time-zone data unless overridden.
Integer GetLocalTimeOffset();
// Makes GetLocalTimeOffset() return AMinutes from now on; nullopt goes back
// to the system's time-zone data.
void SetLocalTimeOffsetOverride(std::optional<Integer> AMinutes);

// --- Text --------------------------------------------------------------------
// Specifiers: c d dd ddd dddd ddddd dddddd m mm mmm mmmm y yy yyyy h hh n nn
// s ss z zzz t tt am/pm a/p ampm / : and quoted text; "f" is "c" that always
// shows the time.  "m" right after an hour is minutes.  Other letters come
// out in capitals.  An empty format is "c".
AnsiString FormatDateTime(std::string_view AFormat, TDateTime ADateTime);
AnsiString FormatDateTime(std::string_view AFormat, TDateTime ADateTime,
                          const TFormatSettings& AFS);
AnsiString DateToStr(TDateTime ADate);
AnsiString DateToStr(TDateTime ADate, const TFormatSettings& AFS);
AnsiString TimeToStr(TDateTime ATime);
AnsiString TimeToStr(TDateTime ATime, const TFormatSettings& AFS);
AnsiString DateTimeToStr(TDateTime ADateTime, bool AForceTimeIfZero = false);
AnsiString DateTimeToStr(TDateTime ADateTime, const TFormatSettings& AFS,
                         bool AForceTimeIfZero = false);

// Dates: up to three numbers separated by DateSeparator, in the order of
// ShortDateFormat (or AFormat); a missing year or month is today's; a year
// written with one or two digits goes through TwoDigitYearCenturyWindow.
TDateTime StrToDate(std::string_view S);
TDateTime StrToDate(std::string_view S, const TFormatSettings& AFS);
// ASeparator '\0' means the settings' DateSeparator.
TDateTime StrToDate(std::string_view S, std::string_view AFormat, char ASeparator = '\0');
bool TryStrToDate(std::string_view S, TDateTime& AValue);
bool TryStrToDate(std::string_view S, TDateTime& AValue, const TFormatSettings& AFS);
TDateTime StrToDateDef(std::string_view S, TDateTime ADefault);
TDateTime StrToDateDef(std::string_view S, TDateTime ADefault, const TFormatSettings& AFS);

// Times: hour[:min[:sec[.msec]]] with TimeSeparator and DecimalSeparator and
// an AM/PM marker before or after.
TDateTime StrToTime(std::string_view S);
TDateTime StrToTime(std::string_view S, const TFormatSettings& AFS);
bool TryStrToTime(std::string_view S, TDateTime& AValue);
bool TryStrToTime(std::string_view S, TDateTime& AValue, const TFormatSettings& AFS);
TDateTime StrToTimeDef(std::string_view S, TDateTime ADefault);
TDateTime StrToTimeDef(std::string_view S, TDateTime ADefault, const TFormatSettings& AFS);

// A date, a blank and a time; or a date alone; or a time alone.
TDateTime StrToDateTime(std::string_view S);
TDateTime StrToDateTime(std::string_view S, const TFormatSettings& AFS);
bool TryStrToDateTime(std::string_view S, TDateTime& AValue);
bool TryStrToDateTime(std::string_view S, TDateTime& AValue, const TFormatSettings& AFS);
TDateTime StrToDateTimeDef(std::string_view S, TDateTime ADefault);
TDateTime StrToDateTimeDef(std::string_view S, TDateTime ADefault, const TFormatSettings& AFS);

// ISO 8601: "yyyy-mm-ddThh:nn:ss.zzzZ", or with the local offset ("+03:00")
// when the value is local time.
AnsiString DateToISO8601(TDateTime ADate, bool AInputIsUTC = true);
// Accepts yyyy-mm-dd or yyyymmdd, "T" or a blank, hh:nn[:ss[.zzz]] or
// hhnn[ss[.zzz]], and an optional zone (Z, +hh, +hhmm, +hh:mm).  The result
// is UTC, or local time when AReturnUTC is false.
TDateTime ISO8601ToDate(std::string_view S, bool AReturnUTC = true);
bool TryISO8601ToDate(std::string_view S, TDateTime& AValue, bool AReturnUTC = true);

namespace vp_detail {
// Replaces the system clock's UTC reading (tests and replays); nullopt
// restores it.
void SetUTCClockOverride(std::optional<TDateTime> AUTCNow);
}  // namespace vp_detail
