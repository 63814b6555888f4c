// simdjson, opened at the first parse (platform/rtl/dynlibs.h).  Include
// this header instead of <simdjson.h>.
#pragma once

#include <simdjson.h>

// The library's text for an error code (simdjson::error_message reads the
// library's table, which is not linked).
const char* SimdjsonErrorMessage(simdjson::error_code AError);
