// Shared libraries opened at their first use rather than linked: a library
// and what it pulls in cost every start of a program that never calls it
// (mapping, relocating and binding thousands of symbols), which for the
// network clients (libcurl, OpenSSL) and archives (libzip) was most of the
// start-up of a program that does nothing.
//
// A library's header lists its functions in an X-macro, keeps a table of
// pointers to them (TLazyFunctions), opens the library at the first call
// and names each function as an object macro reading the table, so that
// the code calling them (and the library's own header macros) stay as
// written: `#define SSL_new (OpenSSLLib().SSL_new)`.
#pragma once

#include <cstddef>

namespace vp_detail {
// dlopen, keeping the floating-point environment as it was: a library built
// for fast arithmetic sets flush-to-zero and denormals-are-zero when it is
// loaded (libSoundTouch does), which would change every later calculation
// of the process.
void* OpenSharedLibrary(const char* AName, int AFlags);
// Opens the first of ANames that loads (kept for the life of the process,
// as a linked library is) and fills APointers with the functions ASymbols
// names.  Raises an Exception naming the library (AWhat: what it is for)
// when none loads or a function is missing.
void OpenLazyLibrary(const char* AWhat, const char* const* ANames, std::size_t ANameCount,
                     const char* const* ASymbols, void** APointers, std::size_t ACount);
}  // namespace vp_detail
