#include "platform/inet/curllib.h"

const TCurlLib& CurlLib() {
  static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_CURL_FUNCTIONS(VP_LAZY_SYMBOL)};
  static const TCurlLib functions =
      vp_detail::OpenLazyLibrary<TCurlLib>("transfer (libcurl)", {"libcurl.so.4"}, kSymbols);
  return functions;
}
