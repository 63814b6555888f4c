// The formula calculator's functions of days and weeks (DAYS, WEEKNUM,
// ISOWEEKNUM, WORKDAY and WORKDAY.INTL, NETWORKDAYS.INTL, YEARFRAC) and
// SWITCH, ISEVEN, ISODD, NUMBERVALUE, XLOOKUP and XMATCH.  The financial
// functions' dispatch passes them on.
#pragma once

#include <string_view>
#include <vector>

#include "platform/sheet/fpcalc_fin.h"

namespace fpcalc_dates {

using fpcalc_array::TVal;

// The function of the name (in capitals) over its arguments as given;
// false for a name of none of these functions.
bool Function(fpcalc_fin::TCalcCells& ACells, std::string_view AName, const std::vector<TVal>& AArgs,
              TVal& AResult);

}  // namespace fpcalc_dates
