// simdjson, opened at the first parse (platform/rtl/dynlibs.h).  Its
// interface is in its header but for the function that hands over the
// implementation for this processor and the table of error texts, which the
// library keeps: the function is defined here, opens the library at the
// first call and asks it.  A program that parses no JSON does not load it
// (nor the C++ library it pulls in).
#include "platform/json/simdjsonlib.h"

#include "platform/rtl/dynlibs.h"

namespace {

struct TSimdjsonLib {
  simdjson::internal::atomic_ptr<const simdjson::implementation>& (*GetActiveImplementation)() = nullptr;
  const simdjson::internal::error_code_info* ErrorCodes = nullptr;
};

const TSimdjsonLib& SimdjsonLib() {
  static constexpr vp_detail::TLazySymbol kSymbols[] = {{"_ZN8simdjson25get_active_implementationEv"},
                                                        {"_ZN8simdjson8internal11error_codesE"}};
  static const TSimdjsonLib library =
      vp_detail::OpenLazyLibrary<TSimdjsonLib>("JSON (simdjson)", {"libsimdjson.so.14"}, kSymbols);
  return library;
}

}  // namespace

namespace simdjson {

internal::atomic_ptr<const implementation>& get_active_implementation() {
  return SimdjsonLib().GetActiveImplementation();
}

}  // namespace simdjson

const char* SimdjsonErrorMessage(simdjson::error_code AError) {
  const int code = static_cast<int>(AError);
  if (code < 0 || code >= simdjson::NUM_ERROR_CODES) return "unexpected error";
  return SimdjsonLib().ErrorCodes[code].message;
}
