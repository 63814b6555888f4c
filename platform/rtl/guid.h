// New GUIDs and their text form.
#pragma once

#include "platform/rtl/types.h"

// A new random GUID (version 4, RFC 4122 variant) from the kernel's random
// source.  Raises EOSError when the source fails.
TGUID CreateGUID();
// The platform's text form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in
// upper-case hexadecimal, the first three groups as numbers, the last two
// as the bytes in order.
AnsiString GUIDToString(const TGUID& AGUID);
