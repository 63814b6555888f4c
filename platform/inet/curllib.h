// libcurl, opened at the first transfer (platform/rtl/dynlibs.h): the library
// and the thirty-odd it pulls in (TLS, Kerberos, LDAP, SSH...) are not
// loaded by a program that fetches nothing.  Include this header instead of
// <curl/curl.h>.
#pragma once

#include <curl/curl.h>

#include "platform/rtl/dynlibs.h"

// The functions called, by name.
#define VP_CURL_FUNCTIONS(X) \
  X(curl_easy_cleanup) \
  X(curl_easy_getinfo) \
  X(curl_easy_init) \
  X(curl_easy_perform) \
  X(curl_easy_setopt) \
  X(curl_easy_strerror) \
  X(curl_global_init)

struct TCurlLib {
  VP_CURL_FUNCTIONS(VP_LAZY_MEMBER)
};

// The functions; opens the library at the first call.
const TCurlLib& CurlLib();

// Calls go through the table (the library's own macros included).
#undef curl_easy_cleanup
#define curl_easy_cleanup (CurlLib().curl_easy_cleanup)
#undef curl_easy_getinfo
#define curl_easy_getinfo (CurlLib().curl_easy_getinfo)
#undef curl_easy_init
#define curl_easy_init (CurlLib().curl_easy_init)
#undef curl_easy_perform
#define curl_easy_perform (CurlLib().curl_easy_perform)
#undef curl_easy_setopt
#define curl_easy_setopt (CurlLib().curl_easy_setopt)
#undef curl_easy_strerror
#define curl_easy_strerror (CurlLib().curl_easy_strerror)
#undef curl_global_init
#define curl_global_init (CurlLib().curl_global_init)
