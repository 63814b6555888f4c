// libzint, opened at the first symbol (platform/rtl/dynlibs.h).  Include
// this header instead of <zint.h>.
#pragma once

#include <zint.h>

#include "platform/rtl/dynlibs.h"

// The functions called, by name.
#define VP_ZINT_FUNCTIONS(X) \
  X(ZBarcode_Create) \
  X(ZBarcode_Delete) \
  X(ZBarcode_Encode)

struct TZintLib {
  VP_ZINT_FUNCTIONS(VP_LAZY_MEMBER)
};

// The functions; opens the library at the first call.
const TZintLib& ZintLib();

#undef ZBarcode_Create
#define ZBarcode_Create (ZintLib().ZBarcode_Create)
#undef ZBarcode_Delete
#define ZBarcode_Delete (ZintLib().ZBarcode_Delete)
#undef ZBarcode_Encode
#define ZBarcode_Encode (ZintLib().ZBarcode_Encode)
