#include "platform/barcode2d/zintlib.h"

#include <iterator>

const TZintLib& ZintLib() {
  static const TZintLib functions = [] {
    static const char* const kNames[] = {"libzint.so.2.11", "libzint.so"};
    static const char* const kSymbols[] = {
#define VP_LAZY_NAME(AFunction) #AFunction,
        VP_ZINT_FUNCTIONS(VP_LAZY_NAME)
#undef VP_LAZY_NAME
    };
    TZintLib table;
    static_assert(sizeof table == std::size(kSymbols) * sizeof(void*));
    vp_detail::OpenLazyLibrary("2-D barcodes (libzint)", kNames, std::size(kNames), kSymbols,
                               reinterpret_cast<void**>(&table), std::size(kSymbols));
    return table;
  }();
  return functions;
}
