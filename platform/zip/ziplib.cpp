#include "platform/zip/ziplib.h"

#include <iterator>

const TZipLib& ZipLib() {
  static const TZipLib functions = [] {
    static const char* const kNames[] = {"libzip.so.4"};
    static const char* const kSymbols[] = {
#define VP_LAZY_NAME(AFunction) #AFunction,
        VP_ZIP_FUNCTIONS(VP_LAZY_NAME)
#undef VP_LAZY_NAME
    };
    TZipLib table;
    static_assert(sizeof table == std::size(kSymbols) * sizeof(void*));
    vp_detail::OpenLazyLibrary("zip archive (libzip)", kNames, std::size(kNames), kSymbols, reinterpret_cast<void**>(&table),
                               std::size(kSymbols));
    return table;
  }();
  return functions;
}
