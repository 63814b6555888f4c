// The calculator's financial, text and reference, random and database
// functions, as Gnumeric calculates them (its values are those the tests
// hold).
#include "platform/sheet/fpcalc_fin.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <unordered_set>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/sheet/fpcalc_dates.h"
#include "platform/sheet/fpcalc_more.h"
#include "platform/sheet/fpcalc_values.h"

namespace fpcalc_fin {

namespace {

using fpcalc_array::ToBool;
using fpcalc_array::ToNumber;
using fpcalc_array::ToText;

TVal Number(Double AValue) {
  if (!std::isfinite(AValue)) Fail(errOverflow);
  return TVal::Num(AValue);
}

// --- Annuities --------------------------------------------------------------

// The annuity's terms: (1 + rate)^nper and the factor of the payments.
struct TAnnuity {
  Double Growth, PaymentFactor;
  TAnnuity(Double ARate, Double ANper, Double AType) {
    Growth = std::pow(1 + ARate, ANper);
    PaymentFactor = ARate == 0 ? ANper : (1 + ARate * AType) * (Growth - 1) / ARate;
  }
};
Double FutureValue(Double ARate, Double ANper, Double APmt, Double APv, Double AType) {
  const TAnnuity a(ARate, ANper, AType);
  return -(APv * a.Growth + APmt * a.PaymentFactor);
}
Double Payment(Double ARate, Double ANper, Double APv, Double AFv, Double AType) {
  const TAnnuity a(ARate, ANper, AType);
  if (a.PaymentFactor == 0) Fail(errDivideByZero);
  return -(APv * a.Growth + AFv) / a.PaymentFactor;
}
// The interest in a period of an annuity (its payment APmt).  Paid at
// the start, the first period's is 0 (AFirstNone, as CUMIPMT counts it) or
// the interest of the value less one period's discount (as IPMT does).
Double Interest(Double ARate, Double APer, Double APmt, Double APv, Double AType, bool AFirstNone) {
  if (AType != 0) {
    if (APer == 1 && AFirstNone) return 0;
    return FutureValue(ARate, APer - 1, APmt, APv, 1) * ARate / (1 + ARate);
  }
  return FutureValue(ARate, APer - 1, APmt, APv, 0) * ARate;
}

// A root of AF near AGuess: Newton's steps (the derivative ADf), then a
// search for a change of sign and bisection; false when none is found.
template <class F, class D>
bool Root(F AF, D ADf, Double AGuess, Double ALow, Double& AOut) {
  Double x = AGuess;
  for (int i = 0; i < 100; ++i) {
    const Double y = AF(x), d = ADf(x);
    if (!std::isfinite(y) || !std::isfinite(d) || d == 0) break;
    const Double next = x - y / d;
    if (!std::isfinite(next) || next <= ALow) break;
    if (std::fabs(next - x) <= 1e-15 * std::max(1.0, std::fabs(next))) {
      AOut = next;
      return std::fabs(AF(next)) < 1e-6 * std::max(1.0, std::fabs(AF(AGuess)));
    }
    x = next;
  }
  // Rates from the guess outwards, for a change of sign.
  Double a = AGuess, fa = AF(a);
  for (const Double step : {0.01, -0.01}) {
    a = AGuess;
    fa = AF(a);
    for (int i = 1; i <= 300; ++i) {
      const Double b = AGuess + step * i * i / 4;
      if (b <= ALow) break;
      const Double fb = AF(b);
      if (std::isfinite(fa) && std::isfinite(fb) && (fa < 0) != (fb < 0)) {
        Double lo = a, hi = b, flo = fa;
        for (int k = 0; k < 200; ++k) {
          const Double mid = (lo + hi) / 2, fm = AF(mid);
          if ((fm < 0) == (flo < 0)) {
            lo = mid;
            flo = fm;
          } else {
            hi = mid;
          }
        }
        AOut = (lo + hi) / 2;
        return true;
      }
      a = b;
      fa = fb;
    }
  }
  return false;
}

TVal Annuity(const std::string_view AName, const TArgs& A) {
  if (AName == "PV" || AName == "FV") {
    A.Arity(3, 5);
    const Double rate = A.Num(0), nper = A.Num(1), pmt = A.Num(2), other = A.Num(3), type = A.Num(4) != 0;
    const TAnnuity a(rate, nper, type);
    if (AName == "FV") return Number(-(other * a.Growth + pmt * a.PaymentFactor));
    if (a.Growth == 0) Fail(errDivideByZero);
    return Number(-(other + pmt * a.PaymentFactor) / a.Growth);
  }
  if (AName == "PMT") {
    A.Arity(3, 5);
    if (A.Num(1) == 0) Fail(errOverflow);
    return Number(Payment(A.Num(0), A.Num(1), A.Num(2), A.Num(3), A.Num(4) != 0));
  }
  if (AName == "NPER") {
    A.Arity(3, 5);
    const Double rate = A.Num(0), pmt = A.Num(1), pv = A.Num(2), fv = A.Num(3), type = A.Num(4) != 0;
    if (rate <= -1) Fail(errOverflow);
    if (rate == 0) {
      if (pmt == 0) Fail(errDivideByZero);
      return Number(-(pv + fv) / pmt);
    }
    const Double k = pmt * (1 + rate * type);
    const Double ratio = (k - fv * rate) / (k + pv * rate);
    // No count of periods reaches the future value: #VALUE!, as Gnumeric
    // gives it; a ratio that does not read (0/0, x/0) is #NUM!.
    if (ratio <= 0) Fail(errWrongType);
    if (!(ratio > 0) || std::isinf(ratio)) Fail(errOverflow);
    return Number(std::log(ratio) / std::log1p(rate));
  }
  if (AName == "RATE") {
    A.Arity(3, 6);
    const Double nper = A.Num(0), pmt = A.Num(1), pv = A.Num(2), fv = A.Num(3), type = A.Num(4) != 0,
                 guess = A.Num(5, 0.1);
    if (nper <= 0) Fail(errOverflow);
    auto f = [&](Double r) {
      const TAnnuity a(r, nper, type);
      return pv * a.Growth + pmt * a.PaymentFactor + fv;
    };
    auto df = [&](Double r) {
      const Double h = std::max(1e-7, std::fabs(r) * 1e-7);
      return (f(r + h) - f(r - h)) / (2 * h);
    };
    Double r;
    if (!Root(f, df, guess, -1, r)) Fail(errOverflow);
    return Number(r);
  }
  if (AName == "IPMT" || AName == "PPMT") {
    A.Arity(4, 6);
    const Double rate = A.Num(0), per = A.Num(1), nper = A.Num(2), pv = A.Num(3), fv = A.Num(4), type = A.Num(5) != 0;
    if (per < 1 || per > nper) Fail(errOverflow);
    const Double pmt = Payment(rate, nper, pv, fv, type);
    const Double interest = Interest(rate, per, pmt, pv, type, false);
    return Number(AName == "IPMT" ? interest : pmt - interest);
  }
  if (AName == "ISPMT") {
    A.Arity(4, 4);
    const Double rate = A.Num(0), per = A.Num(1), nper = A.Num(2), pv = A.Num(3);
    if (nper <= 0) Fail(errOverflow);
    return Number(pv * rate * (per / nper - 1));
  }
  if (AName == "CUMIPMT" || AName == "CUMPRINC") {
    A.Arity(6, 6);
    const Double rate = A.Num(0), nper = A.Num(1), pv = A.Num(2);
    const Double start = std::trunc(A.Num(3)), end = std::trunc(A.Num(4)), type = A.Num(5) != 0;
    if (rate <= 0 || nper <= 0 || pv <= 0 || start < 1 || end < start || end > nper) Fail(errOverflow);
    if (end - start > 1e7) A.Cells.NotCalculated();
    const Double pmt = Payment(rate, nper, pv, 0, type);
    Double sum = 0;
    for (Double per = start; per <= end; ++per) {
      const Double interest = Interest(rate, per, pmt, pv, type, true);
      sum += AName == "CUMIPMT" ? interest : pmt - interest;
    }
    return Number(sum);
  }
  return TVal::Err(errOK);
}

// --- Cash flows, rates ------------------------------------------------------

TVal CashFlows(const std::string_view AName, const TArgs& A) {
  if (AName == "NPV") {
    if (A.Count() < 2) A.Cells.NotCalculated();
    const Double rate = A.Num(0);
    std::vector<Double> flows;
    for (std::size_t i = 1; i < A.Count(); ++i) A.Numbers(i, flows);
    if (rate == -1) Fail(errDivideByZero);
    Double sum = 0;
    for (std::size_t i = 0; i < flows.size(); ++i) sum += flows[i] / std::pow(1 + rate, Double(i + 1));
    return Number(sum);
  }
  if (AName == "IRR" || AName == "MIRR") {
    const bool modified = AName == "MIRR";
    A.Arity(modified ? 3 : 1, modified ? 3 : 2);
    // (A union of ranges is #VALUE!, as in Gnumeric; NPV takes one.)
    if (A.Args[0].IsUnion()) Fail(errWrongType);
    std::vector<Double> flows;
    A.Numbers(0, flows, true);
    if (modified) {
      const Double finance = A.Num(1), reinvest = A.Num(2);
      const Double n = Double(flows.size());
      Double positive = 0, negative = 0;
      for (std::size_t i = 0; i < flows.size(); ++i) {
        if (flows[i] > 0) positive += flows[i] / std::pow(1 + reinvest, Double(i));
        if (flows[i] < 0) negative += flows[i] / std::pow(1 + finance, Double(i));
      }
      if (positive == 0 || negative == 0 || n < 2) Fail(errDivideByZero);
      return Number(std::pow(-positive * std::pow(1 + reinvest, n - 1) / negative, 1 / (n - 1)) - 1);
    }
    const Double guess = A.Num(1, 0.1);
    auto f = [&](Double r) {
      Double s = 0;
      for (std::size_t i = 0; i < flows.size(); ++i) s += flows[i] / std::pow(1 + r, Double(i));
      return s;
    };
    auto df = [&](Double r) {
      Double s = 0;
      for (std::size_t i = 1; i < flows.size(); ++i) s -= Double(i) * flows[i] / std::pow(1 + r, Double(i + 1));
      return s;
    };
    Double r;
    if (flows.size() < 2 || !Root(f, df, guess, -1, r)) Fail(errOverflow);
    return Number(r);
  }
  if (AName == "XNPV" || AName == "XIRR") {
    const bool irr = AName == "XIRR";
    A.Arity(irr ? 2 : 3, 3);
    const std::size_t at = irr ? 0 : 1;
    const std::vector<TVal> flowValues = A.All(at), dateValues = A.All(at + 1);
    if (flowValues.size() != dateValues.size()) Fail(errOverflow);
    std::vector<Double> flows, days;
    for (std::size_t i = 0; i < flowValues.size(); ++i) {
      for (const TVal* v : {&flowValues[i], &dateValues[i]})
        if (v->IsErr()) Fail(v->E);
      if (flowValues[i].Kind != TVal::vNumber || dateValues[i].Kind != TVal::vNumber) Fail(errWrongType);
      flows.push_back(flowValues[i].N);
      days.push_back(std::floor(dateValues[i].N));
    }
    if (flows.empty()) Fail(errOverflow);
    auto f = [&](Double r) {
      Double s = 0;
      for (std::size_t i = 0; i < flows.size(); ++i) s += flows[i] / std::pow(1 + r, (days[i] - days[0]) / 365);
      return s;
    };
    if (!irr) {
      const Double rate = A.Num(0);
      if (rate <= -1) Fail(errOverflow);
      return Number(f(rate));
    }
    auto df = [&](Double r) {
      Double s = 0;
      for (std::size_t i = 0; i < flows.size(); ++i) {
        const Double t = (days[i] - days[0]) / 365;
        s -= t * flows[i] / std::pow(1 + r, t + 1);
      }
      return s;
    };
    // (No rate found is #VALUE!, as Gnumeric gives it.)
    Double r;
    if (flows.size() < 2 || !Root(f, df, A.Num(2, 0.1), -1, r)) Fail(errWrongType);
    return Number(r);
  }
  if (AName == "EFFECT" || AName == "NOMINAL") {
    A.Arity(2, 2);
    const Double rate = A.Num(0), periods = std::trunc(A.Num(1));
    if (rate <= 0 || periods < 1) Fail(errOverflow);
    return Number(AName == "EFFECT" ? std::pow(1 + rate / periods, periods) - 1
                                    : periods * (std::pow(1 + rate, 1 / periods) - 1));
  }
  if (AName == "FVSCHEDULE") {
    A.Arity(2, 2);
    // Every rate a number: a text or a logical value among them is
    // #VALUE!, an empty cell is none.
    Double value = A.Num(0);
    auto grow = [&](const TVal& v) {
      if (v.IsErr()) Fail(v.E);
      if (v.Kind == TVal::vEmpty) return true;
      if (v.Kind != TVal::vNumber) Fail(errWrongType);
      value *= 1 + v.N;
      return true;
    };
    const TVal& arg = A.Args[1];
    if (arg.Kind == TVal::vRef) {
      for (const TArea& area : arg.Areas()) A.Cells.EachCell(area, [&](const TVal& v, LongWord, LongWord) { return grow(v); });
    } else if (arg.Kind == TVal::vArray) {
      const fpcalc_array::TMatrix& m = *arg.Array;
      for (LongWord r = 0; r < m.Rows; ++r)
        for (LongWord c = 0; c < m.Cols; ++c) grow(m.At(r, c));
    } else {
      value *= 1 + A.Num(1);
    }
    return Number(value);
  }
  if (AName == "PDURATION") {
    A.Arity(3, 3);
    const Double rate = A.Num(0), pv = A.Num(1), fv = A.Num(2);
    if (rate <= 0 || pv <= 0 || fv <= 0) Fail(errOverflow);
    return Number((std::log(fv) - std::log(pv)) / std::log1p(rate));
  }
  if (AName == "RRI") {
    A.Arity(3, 3);
    const Double nper = A.Num(0), pv = A.Num(1), fv = A.Num(2);
    if (nper < 0) Fail(errOverflow);
    if (nper == 0 || pv == 0) Fail(errDivideByZero);
    return Number(std::pow(fv / pv, 1 / nper) - 1);
  }
  if (AName == "DOLLARDE" || AName == "DOLLARFR") {
    A.Arity(2, 2);
    const Double x = A.Num(0), fraction = std::trunc(A.Num(1));
    if (fraction < 0) Fail(errOverflow);
    if (fraction == 0) Fail(errDivideByZero);
    // The fraction's digits: as many as the denominator has.
    const Double scale = std::pow(10, std::ceil(std::log10(fraction)));
    const Double whole = std::trunc(x), part = x - whole;
    return Number(AName == "DOLLARDE" ? whole + part * scale / fraction : whole + part * fraction / scale);
  }
  return TVal::Err(errOK);
}

// --- Depreciation -----------------------------------------------------------

// The declining balance's depreciation of each whole period, switching to
// straight line when that gives more (unless ANoSwitch).
std::vector<Double> DecliningPeriods(Double ACost, Double ASalvage, Double ALife, Double AFactor, bool ANoSwitch,
                                     Double AUpTo) {
  std::vector<Double> out;
  Double value = ACost;
  bool straight = false;
  Double straightAmount = 0;
  for (Double p = 0; p < std::ceil(std::min(ALife, AUpTo)); ++p) {
    Double d = value * AFactor / ALife;
    if (value - d < ASalvage) d = std::max(0.0, value - ASalvage);
    if (!ANoSwitch) {
      if (!straight) {
        const Double left = ALife - p;
        const Double line = left > 0 ? (value - ASalvage) / left : 0;
        if (line > d) {
          straight = true;
          straightAmount = line;
        }
      }
      if (straight) d = std::max(0.0, std::min(straightAmount, value - ASalvage));
    }
    out.push_back(d);
    value -= d;
  }
  return out;
}

TVal Depreciation(const std::string_view AName, const TArgs& A) {
  if (AName == "SLN") {
    A.Arity(3, 3);
    const Double cost = A.Num(0), salvage = A.Num(1), life = A.Num(2);
    if (life <= 0) Fail(errOverflow);
    return Number((cost - salvage) / life);
  }
  if (AName == "SYD") {
    A.Arity(4, 4);
    const Double cost = A.Num(0), salvage = A.Num(1), life = A.Num(2), per = A.Num(3);
    if (life <= 0) Fail(errOverflow);
    // A period past the life is #NUM!, as Excel gives it (Gnumeric counts
    // on: SYD(100,10,5,5.5) is 3 there).
    if (per > life) Fail(errOverflow);
    return Number((cost - salvage) * (life - per + 1) * 2 / (life * (life + 1)));
  }
  if (AName == "DB") {
    A.Arity(4, 5);
    // Gnumeric's reading: neither the period nor the months are rounded or
    // bounded; a period that is not one of the whole years 1..life (a
    // fraction, 0, past the life) gives the last year's rest of months.
    const Double cost = A.Num(0), salvage = A.Num(1), life = A.Num(2), period = A.Num(3), month = A.Num(4, 12);
    if (cost == 0 || life <= 0 || salvage / cost < 0) Fail(errOverflow);
    const Double rate = std::floor((1 - std::pow(salvage / cost, 1 / life)) * 1000 + 0.5) / 1000;
    Double total = cost * rate * month / 12;
    if (period == 1) return Number(total);
    const bool inLife = period == std::floor(period) && period >= 2 && period - 1 < life;
    const Double last = inLife ? period - 1 : life;
    if (last > 1e7) A.Cells.NotCalculated();
    for (Double i = 1; i < last; ++i) total += (cost - total) * rate;
    if (inLife) return Number((cost - total) * rate);
    return Number((cost - total) * rate * (12 - month) / 12);
  }
  if (AName == "DDB") {
    A.Arity(4, 5);
    const Double cost = A.Num(0), salvage = A.Num(1), life = A.Num(2), period = A.Num(3), factor = A.Num(4, 2);
    if (cost < 0 || salvage < 0 || life <= 0 || period <= 0 || period > life || factor <= 0) Fail(errOverflow);
    const Double rate = std::min(1.0, factor / life);
    const Double before = cost * std::pow(1 - rate, period - 1);
    return Number(std::max(0.0, std::min(before * rate, before - salvage)));
  }
  if (AName == "VDB") {
    A.Arity(5, 7);
    const Double cost = A.Num(0), salvage = A.Num(1), life = A.Num(2), start = A.Num(3), end = A.Num(4),
                 factor = A.Num(5, 2);
    const bool noSwitch = A.Bool(6, false);
    if (cost < 0 || salvage < 0 || life <= 0 || start < 0 || end < start || end > life || factor < 0) Fail(errOverflow);
    // (The periods are counted one by one: a life of more than ten million
    // keeps the formula's value.)
    if (end > 1e7) A.Cells.NotCalculated();
    const std::vector<Double> periods = DecliningPeriods(cost, salvage, life, factor, noSwitch, end);
    // Each period's share of it from the start to the end.
    Double sum = 0;
    for (std::size_t i = 0; i < periods.size(); ++i) {
      const Double from = std::max(start, Double(i)), to = std::min(end, Double(i + 1));
      if (to > from) sum += periods[i] * (to - from);
    }
    return Number(sum);
  }
  return TVal::Err(errOK);
}

// --- Securities paid at maturity, discounted and Treasury bills -------------

// The days from one date to a later one and the days of a year, by a
// basis: 0 30/360 (US), 1 actual days in a year of 365 or 366 (the
// first date's), 2 actual/360, 3 actual/365, 4 30/360 (European), and
// Gnumeric's 5 of the bond functions, 30E+/360: a 31st that starts the
// span counts as the 30th, one that ends it as the next month's 1st.
Double BasisDays(Double AFrom, Double ATo, int ABasis) {
  if (ABasis == 0 || ABasis == 4) {
    const TVal v = fpcalc_more::Days360(AFrom, ATo, ABasis == 4);
    if (v.IsErr()) Fail(v.E);
    return v.N;
  }
  if (ABasis == 5) {
    Int64 day, y1, m1, d1, y2, m2, d2;
    if (!fpcalc::DayOfSerial(AFrom, day)) Fail(errOverflow);
    fpcalc::CivilFromDays(day, y1, m1, d1);
    if (!fpcalc::DayOfSerial(ATo, day)) Fail(errOverflow);
    fpcalc::CivilFromDays(day, y2, m2, d2);
    return Double((y2 - y1) * 360 + (m2 - m1) * 30 + d2 - std::min<Int64>(d1, 30));
  }
  return ATo - AFrom;
}
Double BasisYear(Double AFrom, int ABasis) {
  if (ABasis == 3) return 365;
  if (ABasis != 1) return 360;
  Int64 day, y, m, d;
  if (!fpcalc::DayOfSerial(AFrom, day)) Fail(errOverflow);
  fpcalc::CivilFromDays(day, y, m, d);
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0 ? 366 : 365;
}
// The days of a year by a basis as YEARFRAC counts them: by the basis 1 a
// span of at most a year has 366 when a 29 February falls in it (or both
// dates are in one leap year), else 365; a longer one the average of the
// years it touches.
Double SpanYear(Double AFrom, Double ATo, int ABasis) {
  if (ABasis != 1) return BasisYear(AFrom, ABasis);
  Int64 from, to, y1, m1, d1, y2, m2, d2;
  if (!fpcalc::DayOfSerial(AFrom, from) || !fpcalc::DayOfSerial(ATo, to)) Fail(errOverflow);
  fpcalc::CivilFromDays(from, y1, m1, d1);
  fpcalc::CivilFromDays(to, y2, m2, d2);
  auto leap = [](Int64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  const bool withinYear = y1 == y2 || (y2 == y1 + 1 && (m2 < m1 || (m2 == m1 && d2 <= d1)));
  if (withinYear) {
    if (y1 == y2) return leap(y1) ? 366 : 365;
    const bool feb29 = (leap(y1) && (m1 < 3)) || (leap(y2) && (m2 > 2 || (m2 == 2 && d2 == 29)));
    return feb29 ? 366 : 365;
  }
  Double days = 0;
  for (Int64 y = y1; y <= y2; ++y) days += leap(y) ? 366 : 365;
  return days / Double(y2 - y1 + 1);
}

TVal Securities(const std::string_view AName, const TArgs& A) {
  // The settlement and maturity dates (whole days; the first before the
  // second), and the basis at AAt.
  auto dates = [&](Double& AFrom, Double& ATo) {
    AFrom = std::floor(A.Num(0));
    ATo = std::floor(A.Num(1));
    Int64 day;
    if (!fpcalc::DayOfSerial(AFrom, day) || !fpcalc::DayOfSerial(ATo, day) || AFrom < 0 || AFrom >= ATo)
      Fail(errOverflow);
  };
  auto basis = [&](std::size_t AAt) {
    const Double b = std::trunc(A.Num(AAt, 0));
    if (b < 0 || b > 4) Fail(errOverflow);
    return int(b);
  };
  static const char* const kDiscounted[] = {"DISC", "INTRATE", "RECEIVED", "PRICEDISC", "YIELDDISC"};
  if (std::find(std::begin(kDiscounted), std::end(kDiscounted), AName) != std::end(kDiscounted)) {
    A.Arity(4, 5);
    Double from, to;
    dates(from, to);
    const Double x = A.Num(2), y = A.Num(3);
    const int b = basis(4);
    // (DISC takes any price, as Gnumeric does.)
    if ((x <= 0 && AName != "DISC") || y <= 0) Fail(errOverflow);
    const Double part = BasisDays(from, to, b) / BasisYear(from, b);
    if (part <= 0) Fail(errOverflow);
    if (AName == "DISC") return Number((y - x) / y / part);
    if (AName == "INTRATE") return Number((y - x) / x / part);
    // (YIELDDISC's year by the basis 1 is YEARFRAC's, the others' the
    // settlement's, as Gnumeric counts them.)
    if (AName == "YIELDDISC") return Number((y / x - 1) / (BasisDays(from, to, b) / SpanYear(from, to, b)));
    if (AName == "PRICEDISC") return Number(y - x * y * part);
    if (1 - y * part == 0) Fail(errOverflow);
    return Number(x / (1 - y * part));  // RECEIVED
  }
  if (AName == "PRICEMAT" || AName == "YIELDMAT") {
    A.Arity(5, 6);
    Double from, to;
    dates(from, to);
    const Double issue = std::floor(A.Num(2)), rate = A.Num(3), x = A.Num(4);
    const int b = basis(5);
    if (rate < 0 || x < 0 || issue > from) Fail(errOverflow);
    const Double year = BasisYear(from, b);
    const Double held = BasisDays(issue, to, b) / year, accrued = BasisDays(issue, from, b) / year,
                 left = BasisDays(from, to, b) / year;
    if (AName == "PRICEMAT") return Number((100 + held * rate * 100) / (1 + left * x) - accrued * rate * 100);
    return Number(((1 + held * rate) / (x / 100 + accrued * rate) - 1) / left);
  }
  if (AName == "ACCRINTM") {
    A.Arity(3, 5);
    Double from, to;
    dates(from, to);
    const Double rate = A.Num(2), par = A.Num(3, 1000);
    const int b = basis(4);
    if (rate <= 0 || par <= 0) Fail(errOverflow);
    return Number(par * rate * BasisDays(from, to, b) / BasisYear(from, b));
  }
  if (AName == "ACCRINT") {
    // The interest to the settlement from the issue, or (the way of
    // counting FALSE) from the first interest date when it falls between
    // them (Excel's rule; Gnumeric counts from the first interest date
    // either way).
    A.Arity(6, 8);
    const Double issue = std::floor(A.Num(0)), first = std::floor(A.Num(1)), settlement = std::floor(A.Num(2)),
                 rate = A.Num(3), par = A.Num(4, 1000), frequency = std::trunc(A.Num(5));
    const int b = basis(6);
    const bool fromIssue = A.Bool(7, true);
    Int64 day;
    if (rate <= 0 || par <= 0 || (frequency != 1 && frequency != 2 && frequency != 4) ||
        !fpcalc::DayOfSerial(issue, day) || !fpcalc::DayOfSerial(settlement, day) || issue < 0 || issue >= settlement)
      Fail(errOverflow);
    const Double from = !fromIssue && first > issue && first < settlement ? first : issue;
    return Number(par * rate * BasisDays(from, settlement, b) / BasisYear(from, b));
  }
  if (AName == "AMORLINC" || AName == "AMORDEGRC") {
    // The French way: the first period's share of a year from the purchase,
    // then whole years; AMORDEGRC declines by the rate times a coefficient
    // of the life (1.5 from 3 years, 2 from 5, 2.5 past 6), in whole units,
    // the last two years halving what is left.
    A.Arity(6, 7);
    Double cost = A.Num(0), rate = A.Num(5);
    const Double bought = std::floor(A.Num(1)), first = std::floor(A.Num(2)), salvage = A.Num(3),
                 period = std::trunc(A.Num(4));
    const int b = basis(6);
    if (cost < 0 || salvage < 0 || period < 0 || rate <= 0 || bought > first) Fail(errOverflow);
    const Double part = BasisDays(bought, first, b) / BasisYear(bought, b);
    if (AName == "AMORLINC") {
      const Double yearly = cost * rate, firstPart = part * rate * cost;
      const Double whole = std::trunc((cost - salvage - firstPart) / yearly);
      if (period == 0) return Number(firstPart);
      if (period <= whole) return Number(yearly);
      if (period == whole + 1) return Number(cost - salvage - yearly * whole - firstPart);
      return TVal::Num(0);
    }
    const Double life = 1 / rate;
    rate *= life < 3 ? 1 : life < 5 ? 1.5 : life <= 6 ? 2 : 2.5;
    Double amount = std::round(part * rate * cost);
    if (period == 0) return Number(amount);
    cost -= amount;
    Double rest = cost - salvage;
    for (Double n = 0; n < period; ++n) {
      amount = std::round(rate * cost);
      if (amount == 0) return TVal::Num(0);  // (and so on to the end)
      rest -= amount;
      if (rest < 0) return Number(period - n <= 1 ? std::round(cost * 0.5) : 0);
      cost -= amount;
    }
    return Number(amount);
  }
  if (AName == "TBILLPRICE" || AName == "TBILLYIELD" || AName == "TBILLEQ") {
    A.Arity(3, 3);
    Double from, to;
    dates(from, to);
    const Double x = A.Num(2), days = to - from;
    if (x < 0 || (x == 0 && AName != "TBILLPRICE") || days > 365) Fail(errOverflow);
    if (AName == "TBILLPRICE") {
      const Double price = 100 * (1 - x * days / 360);
      if (price <= 0) Fail(errOverflow);
      return Number(price);
    }
    if (AName == "TBILLYIELD") return Number((100 - x) / x * 360 / days);
    if (360 - x * days == 0) Fail(errOverflow);
    return Number(365 * x / (360 - x * days));
  }
  return TVal::Err(errOK);
}

// --- Bonds paying coupons ----------------------------------------------------

// The serial of a day of a month (months counted on from AYear's
// January); the month's last when AMonthEnd or the day is past it.
Double DayInMonth(Int64 AYear, Int64 AMonth, Int64 ADay, bool AMonthEnd) {
  const Int64 y = AYear + (AMonth >= 0 ? AMonth / 12 : -((11 - AMonth) / 12));
  const Int64 m = AMonth - (y - AYear) * 12 + 1;
  const Int64 first = fpcalc::DaysFromCivil(y, m, 1);
  const Int64 length = fpcalc::DaysFromCivil(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1) - first;
  Double serial;
  if (!fpcalc::SerialOfDay(first + (AMonthEnd ? length : std::min(ADay, length)) - 1, serial)) Fail(errOverflow);
  return serial;
}

// The coupons of a bond from settlement to maturity: the dates before and
// after the settlement and their count.  Coupon dates go back from the
// maturity by 12 / frequency months (each a month's last day when the
// maturity is one).
struct TCoupons {
  Double Settlement = 0, Maturity = 0, Previous = 0, Next = 0, Count = 0, Frequency = 1;
  int Basis = 0;
  // The days of the coupon period (E), from its start to the settlement
  // (A), from the settlement to the next coupon (DSC).
  Double PeriodDays() const {
    if (Basis == 1) return Next - Previous;
    return (Basis == 3 ? 365 : 360) / Frequency;
  }
  Double DaysBefore() const { return BasisDays(Previous, Settlement, Basis); }
  Double DaysAfter() const {
    if (Basis == 0) return PeriodDays() - DaysBefore();
    return BasisDays(Settlement, Next, Basis);
  }
};
TCoupons Coupons(const TArgs& A, std::size_t AFrequency, std::size_t ABasis) {
  TCoupons c;
  c.Settlement = std::floor(A.Num(0));
  c.Maturity = std::floor(A.Num(1));
  c.Frequency = std::trunc(A.Num(AFrequency));
  const Double basis = std::trunc(A.Num(ABasis, 0));
  Int64 day;
  if ((c.Frequency != 1 && c.Frequency != 2 && c.Frequency != 4) || basis < 0 || basis > 5 ||
      !fpcalc::DayOfSerial(c.Settlement, day) || !fpcalc::DayOfSerial(c.Maturity, day) || c.Settlement < 0 ||
      c.Settlement >= c.Maturity)
    Fail(errOverflow);
  c.Basis = int(basis);
  Int64 y, m, d;
  fpcalc::CivilFromDays(day, y, m, d);
  const bool monthEnd = DayInMonth(y, m - 1, d, true) == c.Maturity;
  const Int64 step = 12 / Int64(c.Frequency);
  c.Next = c.Maturity;
  for (Int64 k = 1;; ++k) {
    const Double date = DayInMonth(y, m - 1 - k * step, d, monthEnd);
    if (date <= c.Settlement) {
      c.Previous = date;
      c.Count = Double(k);
      return c;
    }
    c.Next = date;
  }
}

// A bond's price per 100 of face value at a yield.
Double BondPrice(const TCoupons& C, Double ARate, Double AYield, Double ARedemption) {
  const Double f = C.Frequency, e = C.PeriodDays(), a = C.DaysBefore(), dsc = C.DaysAfter();
  const Double coupon = 100 * ARate / f;
  if (C.Count == 1) return (ARedemption + coupon) / (1 + dsc / e * AYield / f) - coupon * a / e;
  Double price = ARedemption / std::pow(1 + AYield / f, C.Count - 1 + dsc / e);
  for (Double k = 1; k <= C.Count; ++k) price += coupon / std::pow(1 + AYield / f, k - 1 + dsc / e);
  return price - coupon * a / e;
}

TVal Bonds(const std::string_view AName, const TArgs& A) {
  if (AName.substr(0, 4) == "COUP") {
    static const char* const kNames[] = {"COUPDAYBS", "COUPDAYS", "COUPDAYSNC", "COUPNCD", "COUPNUM", "COUPPCD"};
    if (std::find(std::begin(kNames), std::end(kNames), AName) == std::end(kNames)) return TVal::Err(errOK);
    A.Arity(3, 4);
    const TCoupons c = Coupons(A, 2, 3);
    if (AName == "COUPDAYBS") return TVal::Num(c.DaysBefore());
    if (AName == "COUPDAYS") return TVal::Num(c.PeriodDays());
    if (AName == "COUPDAYSNC") return TVal::Num(c.DaysAfter());
    if (AName == "COUPNUM") return TVal::Num(c.Count);
    return TVal::Num(AName == "COUPNCD" ? c.Next : c.Previous, true);
  }
  if (AName == "PRICE" || AName == "YIELD") {
    A.Arity(6, 7);
    const TCoupons c = Coupons(A, 5, 6);
    const Double rate = A.Num(2), x = A.Num(3), redemption = A.Num(4);
    if (rate < 0 || x < 0 || redemption <= 0) Fail(errOverflow);
    // (A yield of 0 is #NUM!, as Gnumeric gives it.)
    if (AName == "PRICE" && x == 0) Fail(errOverflow);
    if (AName == "PRICE") return Number(BondPrice(c, rate, x, redemption));
    // (A price of 0 is #NUM!, as in Excel; Gnumeric finds a yield.)
    if (x == 0) Fail(errOverflow);
    auto f = [&](Double y) { return BondPrice(c, rate, y, redemption) - x; };
    auto df = [&](Double y) {
      const Double h = std::max(1e-7, std::fabs(y) * 1e-7);
      return (f(y + h) - f(y - h)) / (2 * h);
    };
    Double y;
    if (!Root(f, df, 0.1, -c.Frequency, y)) Fail(errOverflow);
    return Number(y);
  }
  if (AName == "ODDLPRICE" || AName == "ODDLYIELD") {
    // A bond whose last period is odd: its quasi-coupon periods from the
    // last interest date on, each counting its days to the maturity (DC),
    // those accrued to the settlement (A) and those from the settlement
    // (DSC) against its normal length (NL).
    A.Arity(7, 8);
    const Double settlement = std::floor(A.Num(0)), maturity = std::floor(A.Num(1)), last = std::floor(A.Num(2)),
                 rate = A.Num(3), x = A.Num(4), redemption = A.Num(5), f = std::trunc(A.Num(6));
    const Double basis = std::trunc(A.Num(7, 0));
    Int64 day;
    if ((f != 1 && f != 2 && f != 4) || basis < 0 || basis > 5 || !fpcalc::DayOfSerial(last, day) ||
        !fpcalc::DayOfSerial(maturity, day) || last < 0 || last > settlement || settlement >= maturity || rate < 0 ||
        x < 0 || redemption <= 0)
      Fail(errOverflow);
    const int b = int(basis);
    Int64 y, m, d;
    fpcalc::DayOfSerial(last, day);
    fpcalc::CivilFromDays(day, y, m, d);
    const bool monthEnd = DayInMonth(y, m - 1, d, true) == last;
    const Int64 step = 12 / Int64(f);
    Double dc = 0, accrued = 0, left = 0;
    Double start = last;
    for (Int64 k = 1; start < maturity; ++k) {
      const Double end = DayInMonth(y, m - 1 + k * step, d, monthEnd);
      const Double normal = b == 1 ? end - start : (b == 3 ? 365 : 360) / f;
      const Double stop = std::min(end, maturity);
      dc += BasisDays(start, stop, b) / normal;
      if (settlement > start) accrued += BasisDays(start, std::min(settlement, stop), b) / normal;
      if (settlement < stop) left += BasisDays(std::max(settlement, start), stop, b) / normal;
      start = end;
    }
    const Double coupon = 100 * rate / f;
    if (AName == "ODDLPRICE") return Number((redemption + dc * coupon) / (1 + left * x / f) - accrued * coupon);
    // (A price of 0 is #NUM!, as Gnumeric gives it.)
    if (x == 0) Fail(errOverflow);
    const Double paid = x + accrued * coupon;
    if (paid == 0 || left == 0) Fail(errDivideByZero);
    return Number((redemption + dc * coupon - paid) / paid * f / left);
  }
  if (AName == "ODDFPRICE" || AName == "ODDFYIELD") {
    // A bond whose first period is odd (short or long): the quasi-coupon
    // periods back from the first coupon to the issue, each counting its
    // days from the issue (DC) and to the settlement (A) against its normal
    // length; the payments from the settlement's quasi-coupon date on.
    A.Arity(8, 9);
    const Double settlement = std::floor(A.Num(0)), maturity = std::floor(A.Num(1)), issue = std::floor(A.Num(2)),
                 first = std::floor(A.Num(3)), rate = A.Num(4), x = A.Num(5), redemption = A.Num(6),
                 f = std::trunc(A.Num(7));
    const Double basis = std::trunc(A.Num(8, 0));
    Int64 day;
    if ((f != 1 && f != 2 && f != 4) || basis < 0 || basis > 5 || !fpcalc::DayOfSerial(issue, day) ||
        !fpcalc::DayOfSerial(maturity, day) || issue < 0 || issue > settlement || settlement >= first ||
        first > maturity || rate < 0 || x < 0 || redemption <= 0)
      Fail(errOverflow);
    const int b = int(basis);
    Int64 y, m, d;
    fpcalc::DayOfSerial(first, day);
    fpcalc::CivilFromDays(day, y, m, d);
    const bool monthEnd = DayInMonth(y, m - 1, d, true) == first;
    const Int64 step = 12 / Int64(f);
    auto quasi = [&](Int64 k) { return DayInMonth(y, m - 1 + k * step, d, monthEnd); };
    auto normal = [&](Double AStart, Double AEnd) { return b == 1 ? AEnd - AStart : (b == 3 ? 365 : 360) / f; };
    // The odd period's quasi-coupon periods, the settlement's among them.
    Double dc = 0, accrued = 0, whole = 0, dsc = 0, e = 0;
    for (Int64 k = 0;; --k) {
      const Double end = quasi(k), start = quasi(k - 1), nl = normal(start, end);
      const Double from = std::max(issue, start);
      dc += BasisDays(from, end, b) / nl;
      if (settlement > from) accrued += BasisDays(from, std::min(settlement, end), b) / nl;
      if (settlement < start) {
        ++whole;
      } else if (settlement < end) {
        e = nl;
        dsc = BasisDays(settlement, end, b);
      }
      if (start <= issue) break;
      if (k < -1200) Fail(errOverflow);
    }
    if (e == 0) Fail(errOverflow);
    // (A long odd period counted in actual days is not calculated: Gnumeric
    // counts its quasi-coupon periods otherwise.)
    if (quasi(-1) > issue && b >= 1 && b <= 3) A.Cells.NotCalculated();
    // The coupons from the first to the maturity.
    Double count = 0;
    for (Int64 k = 0; quasi(k) <= maturity; ++k)
      if (++count > 1e5) Fail(errOverflow);
    const Double coupon = 100 * rate / f, t = whole + dsc / e;
    auto price = [&](Double AYield) {
      const Double g = 1 + AYield / f;
      Double p = redemption / std::pow(g, count - 1 + t) + coupon * dc / std::pow(g, t);
      for (Double k = 2; k <= count; ++k) p += coupon / std::pow(g, k - 1 + t);
      return p - coupon * accrued;
    };
    // (A yield, or a price, of 0 is #NUM!, as Gnumeric gives it.)
    if (x == 0) Fail(errOverflow);
    if (AName == "ODDFPRICE") return Number(price(x));
    auto fy = [&](Double AYield) { return price(AYield) - x; };
    auto dfy = [&](Double AYield) {
      const Double h = std::max(1e-7, std::fabs(AYield) * 1e-7);
      return (fy(AYield + h) - fy(AYield - h)) / (2 * h);
    };
    Double r;
    if (!Root(fy, dfy, 0.1, -f, r)) Fail(errOverflow);
    return Number(r);
  }
  if (AName == "DURATION" || AName == "MDURATION") {
    A.Arity(5, 6);
    const TCoupons c = Coupons(A, 4, 5);
    const Double rate = A.Num(2), yield = A.Num(3), f = c.Frequency;
    if (rate < 0 || 1 + yield / f <= 0) Fail(errOverflow);
    // The times of the payments (in periods) weighted by their present values.
    const Double first = c.DaysAfter() / c.PeriodDays(), coupon = 100 * rate / f;
    Double weighted = 0, value = 0;
    for (Double k = 1; k <= c.Count; ++k) {
      const Double t = k - 1 + first;
      const Double pay = (coupon + (k == c.Count ? 100 : 0)) / std::pow(1 + yield / f, t);
      weighted += t * pay;
      value += pay;
    }
    if (value == 0) Fail(errDivideByZero);
    const Double duration = weighted / value / f;
    return Number(AName == "DURATION" ? duration : duration / (1 + yield / f));
  }
  return TVal::Err(errOK);
}

// --- Texts ------------------------------------------------------------------

// The characters 128 to 159 of Windows code page 1252 (0: none).
constexpr char16_t kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Texts one after the other (appended: GCC 12 takes a text put before
// another for an overlapping copy).
AnsiString Joined(std::initializer_list<std::string_view> AParts) {
  AnsiString out;
  for (const std::string_view part : AParts) out.append(part);
  return out;
}

// A number with AFigures decimals (negative: rounded left of the point),
// thousands separated when AGroups.  The separators are the machine's (as
// TEXT writes them and VALUE reads them back); a thousands separator that
// is the decimal separator too is left out.
AnsiString Fixed(Double AValue, Double AFigures, bool AGroups) {
  AFigures = std::trunc(std::max(-308.0, std::min(AFigures, 127.0)));
  if (AFigures < 0) {
    const Double scale = std::pow(10, -AFigures);
    AValue = std::round(AValue / scale) * scale;
    AFigures = 0;
  } else if (AFigures <= 15 && std::fabs(AValue) < 1e15) {
    // Halves away from zero (printf's rounding goes by the binary value).
    const Double scale = std::pow(10, AFigures);
    const Double rounded = std::round(AValue * scale) / scale;
    if (std::fabs(rounded - AValue) <= 0.5 / scale * (1 + 1e-9)) AValue = rounded;
  }
  char buffer[512];
  if (std::fabs(AValue) >= 1e300) Fail(errWrongType);
  std::snprintf(buffer, sizeof buffer, "%.*f", int(AFigures), std::fabs(AValue));
  const std::string_view printed = buffer;
  std::size_t point = printed.find('.');
  if (point == std::string_view::npos) point = printed.size();
  // A separator before each three figures of the whole part.
  const TFormatSettings& settings = FormatSettings();
  const char decimal = settings.DecimalSeparator,
             thousands = settings.ThousandSeparator != decimal ? settings.ThousandSeparator : '\0';
  AnsiString digits;
  for (std::size_t i = 0; i < printed.size(); ++i) {
    if (AGroups && thousands && i > 0 && i < point && (point - i) % 3 == 0) digits += thousands;
    digits += i == point ? decimal : printed[i];
  }
  const bool negative = AValue < 0 && std::any_of(printed.begin(), printed.end(), [](char c) { return c >= '1' && c <= '9'; });
  return negative ? Joined({"-", digits}) : digits;
}

// A reference's text as ADDRESS spells it.
AnsiString ColumnLetters(Int64 ACol) {
  AnsiString s;
  for (++ACol; ACol > 0; ACol = (ACol - 1) / 26) s.insert(s.begin(), char('A' + (ACol - 1) % 26));
  return s;
}

TVal Texts(const std::string_view AName, const TArgs& A) {
  if (AName == "CHAR") {
    A.Arity(1, 1);
    const Double n = std::trunc(A.Num(0));
    if (n < 1 || n >= 256) Fail(errWrongType);
    // Windows' Western code page, as the programs take it (the five codes
    // it leaves out are #VALUE!).
    char32_t c = char32_t(n);
    if (c >= 128 && c < 160) {
      c = kCp1252[c - 128];
      if (!c) Fail(errWrongType);
    }
    return TVal::Text(Utf8FromCodePoint(c));
  }
  if (AName == "CODE" || AName == "UNICODE") {
    A.Arity(1, 1);
    const std::u32string s = fpcalc::CodePoints(A.Text(0));
    if (s.empty()) Fail(errWrongType);
    const char32_t c = s[0];
    if (AName == "CODE" && c >= 128) {
      // Its place in Windows' Western code page; none there is #VALUE!.
      if (c >= 160 && c < 256) return TVal::Num(c);
      for (int i = 0; i < 32; ++i)
        if (kCp1252[i] == c) return TVal::Num(128 + i);
      Fail(errWrongType);
    }
    return TVal::Num(c);
  }
  if (AName == "UNICHAR") {
    A.Arity(1, 1);
    const Double n = std::trunc(A.Num(0));
    if (n < 1 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) Fail(errWrongType);
    return TVal::Text(Utf8FromCodePoint(char32_t(n)));
  }
  if (AName == "CLEAN") {
    A.Arity(1, 1);
    // Without the control characters.
    AnsiString out;
    for (char32_t c : fpcalc::CodePoints(A.Text(0)))
      if (c >= 32 && !(c >= 0x7F && c < 0xA0)) Utf8Append(out, c);
    return TVal::Text(out);
  }
  if (AName == "PROPER") {
    A.Arity(1, 1);
    // A letter after one is in lower case, the others in capitals.
    AnsiString out;
    bool afterLetter = false;
    for (char32_t c : fpcalc::CodePoints(A.Text(0))) {
      const bool letter = IsUnicodeLetter(c);
      Utf8Append(out, letter ? (afterLetter ? UnicodeToLower(c) : UnicodeToUpper(c)) : c);
      afterLetter = letter;
    }
    return TVal::Text(out);
  }
  if (AName == "FIXED" || AName == "DOLLAR") {
    const bool dollar = AName == "DOLLAR";
    A.Arity(1, dollar ? 2 : 3);
    const Double x = A.Num(0), figures = A.Num(1, 2);
    const bool groups = !A.Bool(2, false);
    const AnsiString s = Fixed(x, figures, groups);
    if (!dollar) return TVal::Text(s);
    return TVal::Text(s[0] == '-' ? Joined({"($", std::string_view(s).substr(1), ")"}) : Joined({"$", s}));
  }
  if (AName == "HYPERLINK") {
    A.Arity(1, 2);
    // The text shown: the friendly name, else the link.
    return A.Given(1) ? A.Value(1) : A.Value(0);
  }
  return TVal::Err(errOK);
}

// --- References ---------------------------------------------------------------

// The place of the largest value not above AWant among ACount of them, in
// ascending order; -1 when there is none.
template <class F>
Int64 Approximate(const TVal& AWant, LongWord ACount, F AAt) {
  Int64 found = -1;
  for (LongWord i = 0; i < ACount; ++i) {
    const TVal v = AAt(i);
    const bool sameKind = (v.Kind == TVal::vNumber && AWant.Kind == TVal::vNumber) ||
                          (v.Kind == TVal::vText && AWant.Kind == TVal::vText) ||
                          (v.Kind == TVal::vBool && AWant.Kind == TVal::vBool);
    if (!sameKind) continue;
    if (fpcalc_array::Compare(v, AWant) > 0) break;
    found = i;
  }
  return found;
}

// CELL("format"): the code of a number format as Gnumeric gives it: G,
// F (fixed), "," (thousands), C (currency; "-" when a section has a
// colour), P (percent), S (scientific) with the decimals of the first
// section, D1 to D9 for the date and time formats of Excel's table;
// fractions, texts and other dates G.
AnsiString CellKindFormatCode(const AnsiString& AFormat) {
  static const std::pair<const char*, const char*> kDates[] = {
      {"m/d/yy", "D4"},       {"m/d/yy h:mm", "D4"}, {"d-mmm-yy", "D1"},      {"d-mmm", "D2"},
      {"mmm-yy", "D3"},       {"mm/dd", "D5"},       {"h:mm AM/PM", "D7"},     {"h:mm:ss AM/PM", "D6"},
      {"h:mm", "D9"},         {"h:mm:ss", "D8"}};
  for (const auto& [format, code] : kDates)
    if (AFormat == format) return code;
  if (AFormat.empty() || AFormat == "General") return "G";
  // The first section without its quoted texts, escapes, pads and tags.
  AnsiString first;
  bool coloured = false, done = false;
  for (std::size_t i = 0; i < AFormat.size(); ++i) {
    const char c = AFormat[i];
    if (c == '"') {
      while (++i < AFormat.size() && AFormat[i] != '"') {
      }
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      const std::size_t end = AFormat.find(']', i);
      if (end == AnsiString::npos) break;
      const AnsiString tag = LowerCase(AFormat.substr(i + 1, end - i - 1));
      if (!tag.empty() && tag[0] != '$' && tag[0] != '<' && tag[0] != '>' && tag[0] != '=' && tag[0] != 'h' &&
          tag[0] != 'm' && tag[0] != 's')
        coloured = true;
      i = end;
    } else if (c == ';') {
      done = true;
    } else if (!done) {
      first += c;
    }
  }
  const AnsiString lower = LowerCase(first);
  if (lower.find_first_of("ymdhs?/@") != AnsiString::npos) return "G";
  if (first.find_first_of("0#") == AnsiString::npos) return "G";
  int decimals = 0;
  const std::size_t point = first.find('.');
  if (point != AnsiString::npos)
    for (std::size_t i = point + 1; i < first.size() && (first[i] == '0' || first[i] == '#'); ++i) ++decimals;
  const AnsiString places = IntToStr(decimals);
  if (lower.find('e') != AnsiString::npos) return "S" + places;
  if (first.find('%') != AnsiString::npos) return "P" + places;
  if (first.find('$') != AnsiString::npos) return "C" + places + (coloured ? "-" : "");
  if (first.find(',') != AnsiString::npos) return "," + places;
  return "F" + places;
}

TVal References(const std::string_view AName, const TArgs& A) {
  if (AName == "LOOKUP") {
    A.Arity(2, 3);
    // (A result that is neither a range nor an array, left empty too, is
    // #VALUE!, as in Gnumeric, before the value is sought.)
    if (A.Count() == 3 && !(A.Args[2].Kind == TVal::vArray && A.Args[2].Array)) (void)A.Ref(2, errWrongType);
    // An error sought finds nothing.
    const TVal want = A.Cells.Scalar(A.Args[0]);
    if (want.IsErr()) Fail(errArgError);
    if (const TVal& list = A.Args[1]; list.Kind == TVal::vArray && list.Array) {
      // An array: sought as a range (a wide one along its first row), the
      // value from its last row or column, or from the third array's place.
      const fpcalc_array::TMatrix& m = *list.Array;
      const bool across = m.Cols >= m.Rows;
      const Int64 at =
          Approximate(want, across ? m.Cols : m.Rows, [&](LongWord i) { return across ? m.At(0, i) : m.At(i, 0); });
      if (at < 0) Fail(errArgError);
      TVal v = across ? m.At(m.Rows - 1, LongWord(at)) : m.At(LongWord(at), m.Cols - 1);
      if (A.Count() == 3 && A.Args[2].Kind == TVal::vArray && A.Args[2].Array) {
        const fpcalc_array::TMatrix& r = *A.Args[2].Array;
        if (Int64(r.Rows) * Int64(r.Cols) <= at) Fail(errArgError);
        v = r.Cols > r.Rows ? r.At(0, LongWord(at)) : r.At(LongWord(at), 0);
      } else if (A.Count() == 3) {
        const TArea& r = A.Ref(2, errArgError);
        const bool resultAcross = r.Cols() > r.Rows();
        const Int64 row = resultAcross ? r.R1 : r.R1 + at, col = resultAcross ? r.C1 + at : r.C1;
        if (row > MaxSheetRow || col > MaxSheetCol) Fail(errArgError);
        v = A.Cells.CellVal(r.Sheet, LongWord(row), LongWord(col));
      }
      return v.Kind == TVal::vEmpty ? TVal::Num(0) : v;
    }
    const TArea& t = A.Ref(1, errArgError);
    // One range: its first row (a wide one's) or column is sought, its
    // last gives the value.
    const bool across = t.Cols() >= t.Rows();
    const LongWord count = across ? A.Cells.HeldCols(t) : A.Cells.HeldRows(t);
    const Int64 at = Approximate(want, count, [&](LongWord i) {
      return across ? A.Cells.CellVal(t.Sheet, t.R1, t.C1 + i) : A.Cells.CellVal(t.Sheet, t.R1 + i, t.C1);
    });
    if (at < 0) Fail(errArgError);
    TVal v;
    if (A.Count() == 3) {
      // The result at the same place along the other range, past its end too.
      const TArea& r = A.Ref(2, errWrongType);
      const bool resultAcross = r.Cols() > r.Rows();
      const Int64 row = resultAcross ? r.R1 : r.R1 + at, col = resultAcross ? r.C1 + at : r.C1;
      if (row > MaxSheetRow || col > MaxSheetCol) Fail(errArgError);
      v = A.Cells.CellVal(r.Sheet, LongWord(row), LongWord(col));
    } else {
      v = across ? A.Cells.CellVal(t.Sheet, t.R2, t.C1 + LongWord(at))
                 : A.Cells.CellVal(t.Sheet, t.R1 + LongWord(at), t.C2);
    }
    return v.Kind == TVal::vEmpty ? TVal::Num(0) : v;
  }
  if (AName == "ADDRESS") {
    A.Arity(2, 5);
    const Double row = std::trunc(A.Num(0)), col = std::trunc(A.Num(1));
    Double kind = std::trunc(A.Num(2, 1));
    const bool a1 = A.Bool(3, true);
    if (row < 1 || col < 1 || row > MaxSheetRow + 1 || col > MaxSheetCol + 1 || kind < 1 || kind > 2147483647.0)
      Fail(errWrongType);
    // 1 both fixed, 2 the row, 3 the column, 4 neither (beyond 4: as 1-4 again).
    kind = std::fmod(kind - 1, 4) + 1;
    const bool fixedRow = kind == 1 || kind == 2, fixedCol = kind == 1 || kind == 3;
    AnsiString s;
    const AnsiString r = IntToStr(Int64(row)), c = IntToStr(Int64(col));
    if (a1)
      s = Joined({fixedCol ? "$" : "", ColumnLetters(Int64(col) - 1), fixedRow ? "$" : "", r});
    else
      s = Joined({"R", fixedRow ? "" : "[", r, fixedRow ? "" : "]", "C", fixedCol ? "" : "[", c, fixedCol ? "" : "]"});
    if (A.Given(4)) {
      const AnsiString sheet = A.Text(4);
      bool plain = !sheet.empty();
      for (char ch : sheet) plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_');
      AnsiString quoted;
      for (char ch : sheet) quoted += ch == '\'' ? AnsiString("''") : AnsiString(1, ch);
      s = plain ? Joined({sheet, "!", s}) : Joined({"'", quoted, "'!", s});
    }
    return TVal::Text(s);
  }
  if (AName == "CELL") {
    // The kinds whose value does not hang on the program or the file.
    A.Arity(2, 2);
    const AnsiString kind = LowerCase(A.Text(0));
    const TArea& a = A.Ref(1);
    if (kind == "address") {
      AnsiString address = "$";
      address += ColumnLetters(a.C1);
      address += '$';
      address += IntToStr(Int64(a.R1) + 1);
      return TVal::Text(address);
    }
    if (kind == "row") return TVal::Num(Double(a.R1) + 1);
    if (kind == "col") return TVal::Num(Double(a.C1) + 1);
    const TVal v = A.Cells.CellVal(a.Sheet, a.R1, a.C1);
    if (kind == "contents") return v.Kind == TVal::vEmpty ? TVal::Num(0) : v;
    if (kind == "type") return TVal::Text(v.Kind == TVal::vEmpty ? "b" : v.Kind == TVal::vText ? "l" : "v");
    const TCell* cell = a.Sheet ? a.Sheet->FindCell(a.R1, a.C1) : nullptr;
    // (Gnumeric marks neither colours nor parentheses.)
    if (kind == "color" || kind == "parentheses") return TVal::Num(0);
    if (kind == "format") return TVal::Text(CellKindFormatCode(cell ? cell->Format.NumberFormatStr.Str() : AnsiString()));
    if (kind == "prefix") {
      if (v.Kind != TVal::vText || !cell) return TVal::Text("");
      const TsHorAlignment h = cell->Format.HorAlignment;
      return TVal::Text(h == haRight ? "\"" : h == haCenter ? "^" : "'");
    }
    // The width and protection hang on what the model does not keep as
    // the programs measure it; the other kinds are unknown.
    if (kind == "width" || kind == "protect" || kind == "filename") A.Cells.NotCalculated();
    Fail(errWrongType);
  }
  if (AName == "INFO") {
    // What a file holds the same everywhere: one workbook, calculated at
    // once; what hangs on the machine keeps the formula's value.
    A.Arity(1, 1);
    const AnsiString kind = LowerCase(A.Text(0));
    if (kind == "numfile") return TVal::Num(1);
    if (kind == "recalc") return TVal::Text("Automatic");
    static const char* const kMachine[] = {"directory", "memavail", "memused", "origin",
                                           "osversion", "release",  "system",  "totmem"};
    for (const char* k : kMachine)
      if (kind == k) A.Cells.NotCalculated();
    Fail(errWrongType);
  }
  if (AName == "SHEET" || AName == "SHEETS") {
    A.Arity(0, 1);
    if (AName == "SHEETS") return TVal::Num(A.Count() == 0 ? Double(A.Cells.SheetCount()) : (A.Ref(0), 1.0));
    if (A.Count() == 0) return TVal::Num(Double(A.Cells.SheetNumber(nullptr)));
    if (A.Args[0].Kind == TVal::vRef) return TVal::Num(Double(A.Cells.SheetNumber(A.Ref(0).Sheet)));
    // A worksheet's name.
    const Integer n = A.Cells.SheetNumberNamed(A.Text(0));
    if (n < 1) Fail(errOverflow);
    return TVal::Num(Double(n));
  }
  if (AName == "ISFORMULA") {
    A.Arity(1, 1);
    const TArea& a = A.Ref(0, errArgError);
    const TCell* cell = a.Sheet->FindCell(a.R1, a.C1);
    return TVal::Bool(cell && cell->HasFormula());
  }
  if (AName == "AREAS") {
    A.Arity(1, 1);
    const TVal& v = A.Args[0];
    if (v.IsErr()) return v;
    if (v.Kind != TVal::vRef) Fail(errWrongType);
    return TVal::Num(Double(v.Areas().size()));
  }
  if (AName == "TYPE") {
    A.Arity(1, 1);
    const TVal& arg = A.Args[0];
    // A range of more than one cell is an error's type, a union an array's
    // (as Gnumeric types them).
    if (arg.IsUnion()) return TVal::Num(64);
    if (arg.Kind == TVal::vRef && (arg.Ref.Rows() > 1 || arg.Ref.Cols() > 1)) return TVal::Num(16);
    const TVal v = A.Cells.Scalar(arg);
    switch (v.Kind) {
      case TVal::vText:
        return TVal::Num(2);
      case TVal::vBool:
        return TVal::Num(4);
      case TVal::vError:
        return TVal::Num(16);
      case TVal::vArray:
        return TVal::Num(64);
      default:
        return TVal::Num(1);
    }
  }
  return TVal::Err(errOK);
}

// --- Random numbers -----------------------------------------------------------

TVal Random(const std::string_view AName, const TArgs& A) {
  static std::mt19937_64 generator{std::random_device{}()};
  if (AName == "RAND") {
    A.Arity(0, 0);
    return TVal::Num(std::uniform_real_distribution<Double>(0, 1)(generator));
  }
  if (AName == "RANDBETWEEN") {
    A.Arity(2, 2);
    const Double low = std::ceil(A.Num(0)), high = std::floor(A.Num(1));
    if (low > high || std::fabs(low) > 9e15 || std::fabs(high) > 9e15) Fail(errOverflow);
    return TVal::Num(Double(std::uniform_int_distribution<Int64>(Int64(low), Int64(high))(generator)));
  }
  return TVal::Err(errOK);
}

// --- Database functions --------------------------------------------------------

TVal Database(const std::string_view AName, const TArgs& A) {
  static const char* const kNames[] = {"DSUM", "DCOUNT",   "DCOUNTA", "DAVERAGE", "DMIN", "DMAX",
                                       "DGET", "DPRODUCT", "DSTDEV",  "DSTDEVP",  "DVAR", "DVARP"};
  if (std::find(std::begin(kNames), std::end(kNames), AName) == std::end(kNames)) return TVal::Err(errOK);
  A.Arity(3, 3);
  TCalcCells& cells = A.Cells;
  const TArea& db = A.Ref(0, errOverflow);
  const TArea& criteria = A.Ref(2);
  // The column of a header's name (without case) or of a number from 1.
  auto column = [&](const TVal& AField, Int64& AOut) {
    if (AField.Kind == TVal::vNumber) {
      AOut = Int64(std::trunc(std::max(-1e9, std::min(AField.N, 1e9)))) - 1;
      return true;
    }
    if (AField.Kind != TVal::vText) return false;
    for (LongWord c = db.C1; c <= db.C2; ++c)
      if (fpcalc::CompareText(ToText(cells.CellVal(db.Sheet, db.R1, c)), AField.S) == 0) {
        AOut = Int64(c - db.C1);
        return true;
      }
    return false;
  };
  // DCOUNT and DCOUNTA without a field count the records matched; a
  // field's number below 1 is #NUM!, one past the last column #VALUE! (as
  // Excel gives it; Gnumeric's sums are 0).
  const bool records = !A.Given(1) && (AName == "DCOUNT" || AName == "DCOUNTA");
  Int64 field = 0;
  if (!records && !column(A.Value(1), field)) Fail(errOverflow);
  if (field < 0) Fail(errOverflow);
  if (db.C1 + field > db.C2) Fail(errWrongType);
  // The tests: each row below the criteria's headers is one way to match
  // (each of its non-empty cells must be met).
  if (criteria.Rows() < 2) Fail(errOverflow);
  std::vector<std::vector<std::pair<LongWord, TVal>>> ways;
  const LongWord lastCriteria =
      std::min(criteria.R2, criteria.R1 + std::max<LongWord>(cells.HeldRows(criteria), 1) - 1);
  for (LongWord r = criteria.R1 + 1; r <= lastCriteria; ++r) {
    std::vector<std::pair<LongWord, TVal>> tests;
    for (LongWord c = criteria.C1; c <= criteria.C2; ++c) {
      const TVal v = cells.CellVal(criteria.Sheet, r, c);
      if (v.Kind == TVal::vEmpty) continue;
      Int64 at;
      if (!column(cells.CellVal(criteria.Sheet, criteria.R1, c), at)) Fail(errOverflow);
      tests.emplace_back(db.C1 + LongWord(at), v);
    }
    ways.push_back(std::move(tests));
  }
  std::vector<TVal> values;
  const LongWord lastRow = db.R1 + std::max<LongWord>(cells.HeldRows(db), 1) - 1;
  for (LongWord r = db.R1 + 1; r <= std::min(db.R2, lastRow); ++r) {
    bool meets = ways.empty();
    for (const auto& tests : ways) {
      bool all = true;
      for (const auto& [c, crit] : tests) {
        TVal want = crit;
        // A text with no comparison matches the texts it begins.
        if (want.Kind == TVal::vText && !fpcalc::HasWild(want.S) && want.S.find_first_of("<>=") != 0 &&
            !want.S.empty()) {
          Double ignored;
          if (!fpcalc::TextNumber(want.S, ignored)) want.S += "*";
        }
        all = all && cells.MeetsCriterion(want, cells.CellVal(db.Sheet, r, c));
        if (!all) break;
      }
      if (all) {
        meets = true;
        break;
      }
    }
    if (!meets) continue;
    values.push_back(records ? TVal::Num(1) : cells.CellVal(db.Sheet, r, db.C1 + LongWord(field)));
  }
  if (AName == "DCOUNTA")
    return TVal::Num(
        Double(std::count_if(values.begin(), values.end(), [](const TVal& v) { return v.Kind != TVal::vEmpty; })));
  if (AName == "DGET") {
    // The first record met (Gnumeric's; Excel's is #NUM! for more than one).
    if (values.empty()) Fail(errWrongType);
    return values[0];
  }
  std::vector<Double> numbers;
  for (const TVal& v : values)
    if (v.Kind == TVal::vNumber) numbers.push_back(v.N);
  const Double n = Double(numbers.size());
  if (AName == "DCOUNT") return TVal::Num(n);
  Double sum = 0, product = 1;
  for (Double x : numbers) {
    sum += x;
    product *= x;
  }
  if (AName == "DSUM") return Number(sum);
  if (AName == "DPRODUCT") return Number(product);
  if (numbers.empty()) Fail(errOverflow);
  if (AName == "DAVERAGE") return Number(sum / n);
  if (AName == "DMIN") return TVal::Num(*std::min_element(numbers.begin(), numbers.end()));
  if (AName == "DMAX") return TVal::Num(*std::max_element(numbers.begin(), numbers.end()));
  // The spread of a sample (DSTDEV, DVAR) or of the whole.
  const bool sample = AName == "DSTDEV" || AName == "DVAR";
  if (n < (sample ? 2 : 1)) Fail(errOverflow);
  Double squares = 0;
  for (Double x : numbers) squares += (x - sum / n) * (x - sum / n);
  const Double variance = squares / (n - (sample ? 1 : 0));
  return Number(AName == "DVAR" || AName == "DVARP" ? variance : std::sqrt(variance));
}

}  // namespace

[[noreturn]] void Fail(TsErrorValue AError) { throw TFail{AError}; }

void TArgs::Arity(std::size_t AMin, std::size_t AMax) const {
  if (Args.size() < AMin || Args.size() > AMax) Cells.NotCalculated();
}

TVal TArgs::Value(std::size_t i) const {
  if (!Given(i)) return {};
  const TVal v = Cells.Scalar(Args[i]);
  if (v.IsErr()) Fail(v.E);
  return v;
}

Double TArgs::Num(std::size_t i, Double ADefault) const {
  if (!Given(i)) return ADefault;
  Double x;
  TsErrorValue e = errOK;
  if (!fpcalc_array::ToNumber(Value(i), x, e)) Fail(e);
  return x;
}

bool TArgs::Bool(std::size_t i, bool ADefault) const {
  if (!Given(i)) return ADefault;
  bool b;
  TsErrorValue e = errOK;
  if (!fpcalc_array::ToBool(Value(i), b, e)) Fail(e);
  return b;
}

AnsiString TArgs::Text(std::size_t i) const { return fpcalc_array::ToText(Value(i)); }

Int64 TArgs::Day(std::size_t i, TsErrorValue AError) const {
  Int64 day;
  if (!fpcalc::DayOfSerial(Num(i), day)) Fail(AError);
  return day;
}

const TArea& TArgs::Ref(std::size_t i, TsErrorValue AOtherwise) const {
  if (i >= Args.size() || Args[i].Kind != TVal::vRef || Args[i].IsUnion()) {
    if (i < Args.size() && Args[i].IsErr()) Fail(Args[i].E);
    Fail(AOtherwise);
  }
  return Args[i].Ref;
}

void TArgs::Numbers(std::size_t i, std::vector<Double>& AOut, bool ABooleansFail) const {
  const TVal& arg = Args[i];
  if (arg.Kind == TVal::vRef) {
    for (const TArea& area : arg.Areas())
      Cells.EachCell(area, [&](const TVal& v, LongWord, LongWord) {
        if (v.IsErr()) Fail(v.E);
        if (ABooleansFail && v.Kind == TVal::vBool) Fail(errWrongType);
        if (v.Kind == TVal::vNumber) AOut.push_back(v.N);
        return true;
      });
    return;
  }
  if (arg.Kind == TVal::vMissing) return;
  if (arg.Kind == TVal::vArray && arg.Constant) {  // an array's values, as a range's cells
    for (const TVal& v : arg.Array->Head) {
      if (v.IsErr()) Fail(v.E);
      if (v.Kind == TVal::vNumber) AOut.push_back(v.N);
    }
    return;
  }
  const TVal v = Value(i);
  if (v.Kind == TVal::vNumber) AOut.push_back(v.N);
}

std::vector<TVal> TArgs::All(std::size_t i) const {
  if (Args[i].Kind == TVal::vArray && Args[i].Constant) return Args[i].Array->Head;
  if (Args[i].Kind != TVal::vRef) return {Value(i)};
  const TArea& a = Ref(i);
  std::vector<TVal> out;
  if (Double(a.Rows()) * a.Cols() > 1e6) Fail(errOverflow);
  for (LongWord r = a.R1; r <= a.R2; ++r)
    for (LongWord c = a.C1; c <= a.C2; ++c) out.push_back(Cells.CellVal(a.Sheet, r, c));
  return out;
}

bool Function(TCalcCells& ACells, std::string_view AName, const std::vector<TVal>& AArgs, TVal& AResult) {
  // The names of the functions here: any other is passed on at once.
  static const std::unordered_set<std::string_view> kNames = {
      "ACCRINT",    "ACCRINTM",  "ADDRESS",   "AMORDEGRC",  "AMORLINC",        "AREAS",      
      "CELL",       "CHAR",      "CLEAN",     "CODE",       "COUPDAYBS", "COUPDAYS",    "COUPDAYSNC", "COUPNCD",
      "COUPNUM",    "COUPPCD",   "CUMIPMT",   "CUMPRINC",   "DAVERAGE",  "DB",          "DCOUNT",     "DCOUNTA",
      "DDB",           "DGET",      "DISC",       "DMAX",      "DMIN",        "DOLLAR",     "DOLLARDE",
      "DOLLARFR",   "DPRODUCT",  "DSTDEV",    "DSTDEVP",    "DSUM",      "DURATION",    "DVAR",       "DVARP",
      "EFFECT",     "FIXED",     "FV",        "FVSCHEDULE", "HYPERLINK", "INFO", "INTRATE",     "IPMT",       "IRR",
      "ISFORMULA",  "ISPMT",     "LOOKUP",    "MDURATION",  "MIRR",      "NOMINAL",     "NPER",       "NPV",
      "ODDFPRICE",  "ODDFYIELD", "ODDLPRICE", "ODDLYIELD",  "PDURATION", "PMT",         "PPMT",       "PRICE",
      "PRICEDISC",  "PRICEMAT",  "PROPER",    "PV",         "RAND",      "RANDBETWEEN", "RATE",       "RECEIVED",
            "RRI",       "SHEET",     "SHEETS",     "SLN",       "SYD",         "TBILLEQ",    "TBILLPRICE",
      "TBILLYIELD", "TYPE",      "UNICHAR",   "UNICODE",    "VDB",       "XIRR",        "XNPV",       "YIELD",
      "YIELDDISC",  "YIELDMAT"};
  if (!kNames.count(AName)) return fpcalc_dates::Function(ACells, AName, AArgs, AResult);
  const TArgs args(ACells, AArgs);
  return RunParts({Annuity, CashFlows, Depreciation, Securities, Bonds, Texts, References, Random, Database}, AName,
                  args, AResult);
}

bool RunParts(std::initializer_list<TPart> AParts, std::string_view AName, const TArgs& AArgs, TVal& AResult) {
  try {
    for (TPart part : AParts) {
      TVal v = part(AName, AArgs);
      if (v.Kind == TVal::vError && v.E == errOK) continue;
      AResult = std::move(v);
      return true;
    }
  } catch (const TFail& fail) {
    AResult = TVal::Err(fail.E);
    return true;
  }
  return false;
}

}  // namespace fpcalc_fin
