// The calculator's functions of days and weeks, SWITCH,
// XLOOKUP and XMATCH, as Gnumeric calculates them (the tests hold its
// values); WEEKNUM's types 11 to 17, WORKDAY.INTL, NETWORKDAYS.INTL,
// XLOOKUP and XMATCH, which Gnumeric lacks, as the other spreadsheet
// programs document them.
#include "platform/sheet/fpcalc_dates.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <set>
#include <unordered_set>

#include "platform/sheet/fpcalc_values.h"

namespace fpcalc_dates {

namespace {

using fpcalc_fin::Fail;
using fpcalc_fin::RunParts;
using fpcalc_fin::TArgs;
using fpcalc_fin::TCalcCells;
using fpcalc_fin::TFail;

// Monday 0 to Sunday 6.
int WeekdayOf(Int64 ADay) { return int(((ADay + 2) % 7 + 7) % 7); }

bool IsLeap(Int64 AYear) { return (AYear % 4 == 0 && AYear % 100 != 0) || AYear % 400 == 0; }

TVal DateOf(Int64 ADay) {
  Double serial;
  if (!fpcalc::SerialOfDay(ADay, serial) || serial < 1) Fail(errOverflow);
  return TVal::Num(serial, true);
}

// --- Weeks ----------------------------------------------------------------------

// The ISO week of a day: weeks from Monday, the first the one with the
// year's first Thursday.
Int64 IsoWeek(Int64 ADay) {
  const Int64 thursday = ADay - WeekdayOf(ADay) + 3;
  Int64 y, m, d;
  fpcalc::CivilFromDays(thursday, y, m, d);
  return (thursday - fpcalc::DaysFromCivil(y, 1, 1)) / 7 + 1;
}

// The week of the year of a day, the weeks starting on AFirst (Monday 0),
// the first the one holding January 1.
Int64 YearWeek(Int64 ADay, int AFirst) {
  Int64 y, m, d;
  fpcalc::CivilFromDays(ADay, y, m, d);
  const Int64 jan1 = fpcalc::DaysFromCivil(y, 1, 1);
  return (ADay - jan1 + (WeekdayOf(jan1) - AFirst + 7) % 7) / 7 + 1;
}

TVal Weeks(std::string_view AName, const TArgs& A) {
  if (AName == "DAYS") {
    A.Arity(2, 2);
    const Int64 to = A.Day(0), from = A.Day(1);
    return TVal::Num(Double(to - from));
  }
  if (AName == "ISOWEEKNUM") {
    A.Arity(1, 1);
    return TVal::Num(Double(IsoWeek(A.Day(0, errWrongType))));
  }
  if (AName == "WEEKNUM") {
    A.Arity(1, 2);
    const Int64 day = A.Day(0, errWrongType);
    const Double type = std::trunc(A.Num(1, 1));
    // 1 from Sunday, 2 from Monday, 11 to 17 from Monday to Sunday, 21 ISO.
    if (type == 21) return TVal::Num(Double(IsoWeek(day)));
    if (type == 1) return TVal::Num(Double(YearWeek(day, 6)));
    if (type == 2) return TVal::Num(Double(YearWeek(day, 0)));
    if (type >= 11 && type <= 17) return TVal::Num(Double(YearWeek(day, int(type) - 11)));
    Fail(errWrongType);
  }
  return TVal::Err(errOK);
}

// --- Working days ---------------------------------------------------------------

// The weekend of WORKDAY.INTL and NETWORKDAYS.INTL: bit 0 Monday to bit 6
// Sunday.  1 to 7 are two days (Saturday and Sunday, Sunday and Monday...
// Friday and Saturday), 11 to 17 one (Sunday, Monday... Saturday); a text
// of seven "0" and "1" from Monday on.
unsigned Weekend(const TArgs& A, std::size_t i) {
  if (!A.Given(i)) return 0x60;
  const TVal v = A.Value(i);
  if (v.Kind == TVal::vText) {
    if (v.S.size() != 7) Fail(errWrongType);
    unsigned mask = 0;
    for (std::size_t k = 0; k < 7; ++k) {
      if (v.S[k] != '0' && v.S[k] != '1') Fail(errWrongType);
      if (v.S[k] == '1') mask |= 1u << k;
    }
    return mask;
  }
  const Double n = std::trunc(A.Num(i));
  if (n >= 1 && n <= 7) return (1u << ((int(n) + 4) % 7)) | (1u << ((int(n) + 5) % 7));
  if (n >= 11 && n <= 17) return 1u << ((int(n) - 5) % 7);
  Fail(errOverflow);
}

// The days of the holidays: numbers in cells (empty cells left out),
// arrays or given as they are; a text or an error in them is the result's.
std::set<Int64> Holidays(const TArgs& A, std::size_t i) {
  std::set<Int64> days;
  if (!A.Given(i)) return days;
  auto add = [&](const TVal& v) {
    if (v.IsErr()) Fail(v.E);
    if (v.Kind == TVal::vEmpty || v.Kind == TVal::vMissing) return true;
    if (v.Kind != TVal::vNumber) Fail(errWrongType);
    Int64 day;
    if (!fpcalc::DayOfSerial(v.N, day)) Fail(errOverflow);
    days.insert(day);
    return true;
  };
  const TVal& arg = A.Args[i];
  if (arg.Kind == TVal::vRef) {
    for (const fpcalc_array::TArea& area : arg.Areas())
      A.Cells.EachCell(area, [&](const TVal& v, LongWord, LongWord) { return add(v); });
  } else if (arg.Kind == TVal::vArray && arg.Array) {
    for (LongWord r = 0; r < arg.Array->Rows && r < arg.Array->HeadRows; ++r)
      for (LongWord c = 0; c < arg.Array->Cols; ++c) add(arg.Array->At(r, c));
  } else {
    Double x = A.Num(i);
    add(TVal::Num(x));
  }
  return days;
}

TVal WorkingDays(std::string_view AName, const TArgs& A) {
  if (AName == "WORKDAY" || AName == "WORKDAY.INTL") {
    const bool intl = AName == "WORKDAY.INTL";
    A.Arity(2, intl ? 4 : 3);
    const Double start = A.Num(0), count = std::trunc(A.Num(1));
    Int64 day;
    if (start < 0 || !fpcalc::DayOfSerial(start, day)) Fail(errOverflow);
    const unsigned weekend = intl ? Weekend(A, 2) : 0x60;
    if (weekend == 0x7F) Fail(errWrongType);
    const std::set<Int64> holidays = Holidays(A, intl ? 3 : 2);
    // (Past some four million working days every answer is out of the calendar.)
    if (std::fabs(count) > 4e6) Fail(errOverflow);
    const Int64 step = count < 0 ? -1 : 1;
    for (Int64 left = Int64(std::fabs(count)); left > 0;) {
      day += step;
      if (!(weekend >> WeekdayOf(day) & 1) && !holidays.count(day)) --left;
    }
    return DateOf(day);
  }
  if (AName == "NETWORKDAYS.INTL") {
    A.Arity(2, 4);
    Int64 from = A.Day(0), to = A.Day(1);
    const unsigned weekend = Weekend(A, 2);
    const std::set<Int64> holidays = Holidays(A, 3);
    // From a later day to an earlier one the count is negative.
    const Int64 sign = from > to ? -1 : 1;
    if (from > to) std::swap(from, to);
    auto working = [&](Int64 ADay) { return !(weekend >> WeekdayOf(ADay) & 1); };
    int perWeek = 0;
    for (int k = 0; k < 7; ++k) perWeek += !(weekend >> k & 1);
    // Whole weeks, then the days left, less the holidays on working days.
    Int64 count = (to - from + 1) / 7 * perWeek;
    for (Int64 d = from + (to - from + 1) / 7 * 7; d <= to; ++d) count += working(d);
    for (Int64 h : holidays)
      if (h >= from && h <= to && working(h)) --count;
    return TVal::Num(Double(sign * count));
  }
  return TVal::Err(errOK);
}

// --- Fractions of years -----------------------------------------------------------

// YEARFRAC's 30/360 days, US: the last day of February counts as the 30th
// (both days' when both are February's), a 31st as the 30th unless it ends
// after a start before the 30th.
Double UsDays(Int64 AFrom, Int64 ATo) {
  Int64 y1, m1, d1, y2, m2, d2;
  fpcalc::CivilFromDays(AFrom, y1, m1, d1);
  fpcalc::CivilFromDays(ATo, y2, m2, d2);
  auto lastOfFebruary = [](Int64 y, Int64 m, Int64 d) { return m == 2 && d == (IsLeap(y) ? 29 : 28); };
  const bool feb1 = lastOfFebruary(y1, m1, d1), feb2 = lastOfFebruary(y2, m2, d2);
  if (d1 == 31 && d2 == 31) {
    d1 = d2 = 30;
  } else if (d1 == 31) {
    d1 = 30;
  } else if (d1 == 30 && d2 == 31) {
    d2 = 30;
  } else if (feb1 && feb2) {
    d1 = d2 = 30;
  } else if (feb1) {
    d1 = 30;
  }
  return Double((y2 - y1) * 360 + (m2 - m1) * 30 + (d2 - d1));
}

// 30/360, European: each 31st counts as the 30th.
Double EuropeanDays(Int64 AFrom, Int64 ATo) {
  Int64 y1, m1, d1, y2, m2, d2;
  fpcalc::CivilFromDays(AFrom, y1, m1, d1);
  fpcalc::CivilFromDays(ATo, y2, m2, d2);
  return Double((y2 - y1) * 360 + (m2 - m1) * 30 + (std::min<Int64>(d2, 30) - std::min<Int64>(d1, 30)));
}

// Actual days over actual years: within a year, a year of 366 days when
// a February 29 falls in it (the ends included), of 365 otherwise; over
// more, the average length of the years the days touch.
Double ActualYears(Int64 AFrom, Int64 ATo) {
  if (AFrom == ATo) return 0;
  Int64 y1, m1, d1, y2, m2, d2;
  fpcalc::CivilFromDays(AFrom, y1, m1, d1);
  fpcalc::CivilFromDays(ATo, y2, m2, d2);
  const Double days = Double(ATo - AFrom);
  if (y1 == y2 || (y2 == y1 + 1 && (m1 > m2 || (m1 == m2 && d1 >= d2)))) {
    bool leap = y1 == y2 && IsLeap(y1);
    if (!leap && IsLeap(y1) && AFrom <= fpcalc::DaysFromCivil(y1, 2, 29)) leap = true;
    if (!leap && IsLeap(y2) && ATo >= fpcalc::DaysFromCivil(y2, 2, 29)) leap = true;
    return days / (leap ? 366 : 365);
  }
  const Double years = Double(y2 - y1 + 1);
  const Double length = Double(fpcalc::DaysFromCivil(y2 + 1, 1, 1) - fpcalc::DaysFromCivil(y1, 1, 1));
  return days / (length / years);
}

TVal YearFraction(std::string_view AName, const TArgs& A) {
  if (AName != "YEARFRAC") return TVal::Err(errOK);
  A.Arity(2, 3);
  Int64 from = A.Day(0), to = A.Day(1);
  const Double basis = std::trunc(A.Num(2, 0));
  if (basis < 0 || basis > 4) Fail(errOverflow);
  if (from > to) std::swap(from, to);
  switch (int(basis)) {
    case 0:
      return TVal::Num(UsDays(from, to) / 360);
    case 1:
      return TVal::Num(ActualYears(from, to));
    case 2:
      return TVal::Num(Double(to - from) / 360);
    case 3:
      return TVal::Num(Double(to - from) / 365);
    default:
      return TVal::Num(EuropeanDays(from, to) / 360);
  }
}

// --- XLOOKUP and XMATCH ----------------------------------------------------------------

// The place of the value sought among ACount values (a row or a column)
// by a match mode (0 equal, -1 equal or the next smaller, 1 equal or the
// next larger, 2 a pattern with "*", "?" and "~") and a search mode (1
// from the first, -1 from the last; 2 and -2, a search of values sorted
// ascending or descending, find what the first and last ways find in
// them); -1 when none.  Texts compare without case, only with texts.
template <class F>
Int64 Find(const TVal& AWant, LongWord ACount, int AMatch, int ASearch, F AAt) {
  const bool backwards = ASearch == -1 || ASearch == -2;
  const bool wild = AMatch == 2 && AWant.Kind == TVal::vText && fpcalc::HasWild(AWant.S);
  Int64 best = -1;
  TVal bestValue;
  for (LongWord k = 0; k < ACount; ++k) {
    const LongWord i = backwards ? ACount - 1 - k : k;
    const TVal v = AAt(i);
    const bool sameKind = v.Kind == AWant.Kind && v.Kind != TVal::vError && v.Kind != TVal::vEmpty;
    if (!sameKind) continue;
    if (wild) {
      if (fpcalc::WildMatch(AWant.S, v.S)) return Int64(i);
      continue;
    }
    const int c = fpcalc_array::Compare(v, AWant);
    if (c == 0) return Int64(i);
    if (AMatch == -1 && c < 0 && (best < 0 || fpcalc_array::Compare(v, bestValue) > 0)) {
      best = Int64(i);
      bestValue = v;
    }
    if (AMatch == 1 && c > 0 && (best < 0 || fpcalc_array::Compare(v, bestValue) < 0)) {
      best = Int64(i);
      bestValue = v;
    }
  }
  return best;
}

TVal Lookups(std::string_view AName, const TArgs& A) {
  if (AName != "XLOOKUP" && AName != "XMATCH") return TVal::Err(errOK);
  const bool match = AName == "XMATCH";
  A.Arity(match ? 2 : 3, match ? 4 : 6);
  const TVal want = A.Cells.Scalar(A.Args[0]);
  if (want.IsErr()) return want;
  const TVal& within = A.Args[1];
  if (within.IsErr()) return within;
  if (within.Kind != TVal::vRef || within.IsUnion()) Fail(errWrongType);
  const fpcalc_array::TArea& t = within.Ref;
  if (t.Rows() != 1 && t.Cols() != 1) Fail(errWrongType);
  const bool column = t.Cols() == 1 && t.Rows() > 1;
  const std::size_t modes = match ? 2 : 4;
  const Double matchMode = std::trunc(A.Num(modes, 0)), searchMode = std::trunc(A.Num(modes + 1, 1));
  if (matchMode < -1 || matchMode > 2 || (searchMode != 1 && searchMode != -1 && searchMode != 2 && searchMode != -2))
    Fail(errWrongType);
  const LongWord count = column ? A.Cells.HeldRows(t) : A.Cells.HeldCols(t);
  const Int64 at = Find(want, count, int(matchMode), int(searchMode), [&](LongWord i) {
    return column ? A.Cells.CellVal(t.Sheet, t.R1 + i, t.C1) : A.Cells.CellVal(t.Sheet, t.R1, t.C1 + i);
  });
  if (match) return at < 0 ? TVal::Err(errArgError) : TVal::Num(Double(at + 1));
  if (at < 0) {
    if (A.Given(3)) return A.Cells.Scalar(A.Args[3]);
    return TVal::Err(errArgError);
  }
  // The result: the row (column) of the results at the place found, as
  // a reference when it is more than one cell.
  const TVal& results = A.Args[2];
  if (results.IsErr()) return results;
  if (results.Kind != TVal::vRef || results.IsUnion()) Fail(errWrongType);
  const fpcalc_array::TArea& r = results.Ref;
  if ((column ? r.Rows() : r.Cols()) != t.Rows() * t.Cols() && t.Rows() * t.Cols() > 1) Fail(errWrongType);
  fpcalc_array::TArea out = r;
  if (column) {
    out.R1 = out.R2 = r.R1 + LongWord(at);
  } else {
    out.C1 = out.C2 = r.C1 + LongWord(at);
  }
  if (out.Rows() == 1 && out.Cols() == 1) {
    const TVal v = A.Cells.CellVal(out.Sheet, out.R1, out.C1);
    return v.Kind == TVal::vEmpty ? TVal::Num(0) : v;
  }
  return TVal::Area(out);
}

// --- Choices and parity -------------------------------------------------------------

TVal Others(std::string_view AName, const TArgs& A) {
  if (AName == "SWITCH") {
    // The value against each case in turn (of its own kind, texts with
    // case); the result of the first equal, else the default (the last
    // argument of an even count), else #N/A.
    if (A.Count() < 1) A.Cells.NotCalculated();
    const TVal want = A.Value(0);
    std::size_t i = 1;
    for (; i + 1 < A.Count(); i += 2) {
      const TVal c = A.Cells.Scalar(A.Args[i]);
      if (c.IsErr()) return c;
      bool equal = false;
      if (c.Kind == want.Kind && (c.Kind == TVal::vNumber || c.Kind == TVal::vBool)) equal = c.N == want.N;
      if (c.Kind == TVal::vText && want.Kind == TVal::vText) equal = c.S == want.S;
      if (equal) return A.Cells.Scalar(A.Args[i + 1]);
    }
    if (i < A.Count()) return A.Cells.Scalar(A.Args[i]);
    return TVal::Err(errArgError);
  }
  if (AName == "NUMBERVALUE") {
    // A text in the given separators (a point and a comma unless given,
    // their first characters): blanks left out anywhere, group separators
    // before the decimal one passed over, each "%" at the end a hundredth.
    A.Arity(1, 3);
    const AnsiString text = A.Text(0);
    const AnsiString point = A.Given(1) ? A.Text(1) : AnsiString(".");
    // (The group separator unless given: the comma, the point when the
    // comma is the decimal one.)
    const AnsiString group = A.Given(2) ? A.Text(2) : AnsiString(point == "," ? "." : ",");
    if (point.empty() || group.empty() || point[0] == group[0]) Fail(errWrongType);
    AnsiString plain;
    bool pointSeen = false;
    Double scale = 1;
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '%' || text[end - 1] == ' ')) {
      if (text[end - 1] == '%') scale /= 100;
      --end;
    }
    for (std::size_t i = 0; i < end; ++i) {
      const char c = text[i];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
      if (c == point[0]) {
        if (pointSeen) Fail(errWrongType);
        pointSeen = true;
        plain += '.';
      } else if (c == group[0]) {
        if (pointSeen) Fail(errWrongType);
      } else if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E') {
        plain += c;
      } else {
        Fail(errWrongType);
      }
    }
    if (plain.empty()) return TVal::Num(0);
    char* stop = nullptr;
    const std::string number(plain.c_str());
    const Double x = std::strtod(number.c_str(), &stop);
    if (stop != number.c_str() + number.size() || !std::isfinite(x)) Fail(errWrongType);
    return TVal::Num(x * scale);
  }
  return TVal::Err(errOK);
}

}  // namespace

bool Function(TCalcCells& ACells, std::string_view AName, const std::vector<TVal>& AArgs, TVal& AResult) {
  static const std::unordered_set<std::string_view> kNames = {
      "DAYS",   "ISOWEEKNUM", "WEEKNUM", "WORKDAY", "WORKDAY.INTL", "NETWORKDAYS.INTL", "YEARFRAC",
      "SWITCH", "XLOOKUP", "XMATCH", "NUMBERVALUE"};
  if (!kNames.count(AName)) return false;
  const TArgs args(ACells, AArgs);
  return RunParts({Weeks, WorkingDays, YearFraction, Lookups, Others}, AName, args, AResult);
}

}  // namespace fpcalc_dates
