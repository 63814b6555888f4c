#include "platform/barcode2d/zintlib.h"

const TZintLib& ZintLib() {
  static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_ZINT_FUNCTIONS(VP_LAZY_SYMBOL)};
  static const TZintLib functions =
      vp_detail::OpenLazyLibrary<TZintLib>("2-D barcodes (libzint)", {"libzint.so.2.11", "libzint.so"}, kSymbols);
  return functions;
}
