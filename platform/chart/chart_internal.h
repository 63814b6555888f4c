// What the files of the chart library share beside their public headers.
#pragma once

#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

// A value with no place on a chart (AddNull, a record's empty field).
inline constexpr Double kChartNaN = std::numeric_limits<Double>::quiet_NaN();

// The list error of an index outside a chart's data.
[[noreturn]] inline void RaiseChartIndex(Integer AIndex) {
  RaiseNew<EListError>(Format("List index (%d) out of bounds", {AIndex}));
}
