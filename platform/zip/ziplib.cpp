/*
 * Opens libzip on first use and hands out one shared table of its functions.
 */
#include "platform/zip/ziplib.h"

const TZipLib& ZipLib() {
  static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_ZIP_FUNCTIONS(VP_LAZY_SYMBOL)};
  static const TZipLib functions =
      vp_detail::OpenLazyLibrary<TZipLib>("zip archive (libzip)", {"libzip.so.4"}, kSymbols);
  return functions;
}
