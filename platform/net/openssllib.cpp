/*
 * Fills one shared function table on first use, from the libssl whose major version matches the
 * headers.
 */
#include "platform/net/openssllib.h"

const TOpenSSLLib& OpenSSLLib() {
  static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_OPENSSL_FUNCTIONS(VP_LAZY_SYMBOL)};
  static const TOpenSSLLib functions = vp_detail::OpenLazyLibrary<TOpenSSLLib>(
      "TLS (OpenSSL)", {"libssl.so." OPENSSL_MSTR(OPENSSL_VERSION_MAJOR)}, kSymbols);
  return functions;
}
