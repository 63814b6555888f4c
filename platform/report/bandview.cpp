// The band: a strip of the design page of one of the engine's types,
// over its dataset or number of records, with its group condition and
// the band shown right after it.
#include "platform/report/report.h"
#include "platform/report/report_internal.h"

VP_IMPLEMENT_CLASS(TfrBandView)

void TfrBandView::Exchange(vp_detail::TfrFileFields& F) {
  inherited::Exchange(F);
  F.BandType("BandType", BandType);
  F.Str("DatasetStr", DataSet);
  F.Str("Condition", Condition, true);
  F.Child("Child", Child);
}
