#include "platform/net/openssllib.h"

#include <iterator>

const TOpenSSLLib& OpenSSLLib() {
  static const TOpenSSLLib functions = [] {
    static const char* const kNames[] = {"libssl.so." OPENSSL_MSTR(OPENSSL_VERSION_MAJOR)};
    static const char* const kSymbols[] = {
#define VP_LAZY_NAME(AFunction) #AFunction,
        VP_OPENSSL_FUNCTIONS(VP_LAZY_NAME)
#undef VP_LAZY_NAME
    };
    TOpenSSLLib table;
    static_assert(sizeof table == std::size(kSymbols) * sizeof(void*));
    vp_detail::OpenLazyLibrary("TLS (OpenSSL)", kNames, std::size(kNames), kSymbols, reinterpret_cast<void**>(&table),
                               std::size(kSymbols));
    return table;
  }();
  return functions;
}
