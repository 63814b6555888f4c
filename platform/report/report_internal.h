// What the expression parser asks of the report being prepared.
#pragma once

#include <vector>

#include "platform/report/report.h"
#include "platform/rtl/variants.h"

namespace vp_detail {

// Whether a report is being prepared now.
bool frPreparing();

// The value of a name in a report expression: the engine's own variables
// (PAGE#, TOTALPAGES, LINE#, DATE, TIME), dataset fields, the report
// variables, then the report's OnGetValue.
Variant frResolveVariable(const AnsiString& AName);
// SUM, AVG, MIN, MAX and COUNT of the band being printed; false for
// another name.
bool frAggregate(const AnsiString& AName, const std::vector<AnsiString>& AArgs, Variant& AResult);
// The report's OnUserFunction; false when it has none.
bool frUserFunction(const AnsiString& AName, const Variant& p1, const Variant& p2, const Variant& p3, Variant& AResult);

// Draws the views of a prepared page on a context whose unit is one pixel
// of the report (1/96 inch).
void frDrawPreparedPage(cairo_t* ACairo, const TfrPreparedPage& APage);
// Draws one view (its fill, content and frame) the same way.
void frDrawView(cairo_t* ACairo, const TfrView* AView);
// The height a memo's text needs at the memo's width (pixels, 0 for none).
Integer frTextHeight(const TfrMemoView* AMemo);
// How many paper sizes the engine knows by number.
Integer frPaperCount();

}  // namespace vp_detail
