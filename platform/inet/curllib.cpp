#include "platform/inet/curllib.h"

#include <iterator>

const TCurlLib& CurlLib() {
  static const TCurlLib functions = [] {
    static const char* const kNames[] = {"libcurl.so.4"};
    static const char* const kSymbols[] = {
#define VP_LAZY_NAME(AFunction) #AFunction,
        VP_CURL_FUNCTIONS(VP_LAZY_NAME)
#undef VP_LAZY_NAME
    };
    TCurlLib table;
    static_assert(sizeof table == std::size(kSymbols) * sizeof(void*));
    vp_detail::OpenLazyLibrary("transfer (libcurl)", kNames, std::size(kNames), kSymbols, reinterpret_cast<void**>(&table),
                               std::size(kSymbols));
    return table;
  }();
  return functions;
}
