// Texts of the operating system's error numbers, as the platform words them
// (its own table, not the C library's strerror).
#pragma once

#include "platform/rtl/types.h"

// "No such file or directory" for 2; "Unknown Error (N)" outside the table.
AnsiString SysErrorMessage(Integer AErrorCode);
