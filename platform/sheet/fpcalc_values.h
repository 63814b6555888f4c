// The values of the formula calculator: days and serial numbers of the
// 1900 date system, texts read as numbers, dates and times, and the
// comparison and matching of texts.
#pragma once

#include <string>

#include "platform/rtl/types.h"

namespace fpcalc {

// Days of the proleptic Gregorian calendar counted from 0000-03-01, and back.
Int64 DaysFromCivil(Int64 y, Int64 m, Int64 d);
void CivilFromDays(Int64 z, Int64& y, Int64& m, Int64& d);

// Serial numbers of days as the spreadsheet programs count them: 1 is
// 1900-01-01 and 61 is 1900-03-01; 60 is the 1900-02-29 that never was,
// which is no day; 0 is 1899-12-31 and the days before it count down from
// there (-1 is 1899-12-30).  The first day is 0001-01-01, the last 9999-12-31.
constexpr Double kFirstSerial = -693594;
constexpr Double kLastSerial = 2958465;
// The day of a serial (its whole part, counted down for a negative serial:
// -0.25 is 18:00 of 1899-12-30); false when it has none.
bool DayOfSerial(Double ASerial, Int64& ADay);
// The serial of a day; false before 0001-01-01 and after 9999-12-31.
bool SerialOfDay(Int64 ADay, Double& ASerial);

// DATEDIF: the whole days ("d"), months ("m"), years ("y"), months past
// the years ("ym"), days past the months ("md") or past the years ("yd")
// from one serial to a later one.  0, or 1 for a serial of no day or an end
// before the start, 2 for another unit.
int DateDifference(Double AFrom, Double ATo, const AnsiString& AUnit, Double& AResult);

// A text as a number, as the programs read a text in arithmetic: a number
// with thousands separators ("1,234.5"), a sign, a currency sign, a percent
// sign, parentheses for a negative, blanks around; a date ("2024-03-08",
// "3/8/2024", "8-Mar-2024", "March 8, 2024"), a time of day ("12:30",
// "1:30 PM"), or both; a sign apart or at the end ("- 5", "5-"), a whole
// number and a fraction ("1 1/2"), a month and day of this year ("3/8");
// the digits of other scripts ("٣", "１２") as digits.  ADate (when given) tells a date or time.
// The machine's format settings are followed as a spreadsheet program run
// in its locale follows them: another decimal separator than "." is the
// decimal separator, the thousands separator then its ("1 234,5"); a short
// date format set (not the platform's default) with the day before the
// month reads dates of numbers day first ("8.3.2024", "8/3/24").  With the
// defaults texts read as Gnumeric reads them in the C locale.
bool TextNumber(const AnsiString& AText, Double& AValue, bool* ADate = nullptr);

// A number as a formula's text shows it: up to 15 significant digits.
AnsiString NumberText(Double AValue);

// The code points of a UTF-8 text, and their count.
std::u32string CodePoints(const AnsiString& AText);
// The code points each in upper case (one for one: "ß" stays, so places
// in the text are kept).
std::u32string UpperCodePoints(const AnsiString& AText);
std::size_t CharCount(const AnsiString& AText);

// Texts compared as the spreadsheet programs do: without case.
int CompareText(const AnsiString& A, const AnsiString& B);
// A pattern with "*" and "?" (and "~" before one of them or itself for it)
// against a text from the place ATextAt, without case (the pattern and the
// text given upper-cased).
bool WildMatch(const std::u32string& P, std::size_t pi, const std::u32string& T, std::size_t ti);
bool WildMatch(const AnsiString& APattern, const AnsiString& AText);
bool HasWild(const AnsiString& AText);

// Rounds to the places as the spreadsheet programs do, after taking the
// product to 15 significant digits (ROUND(1.005; 2) is 1.01); AMode 0
// rounds, 1 up, -1 down.
Double RoundTo(Double AValue, Double APlaces, int AMode);

}  // namespace fpcalc
