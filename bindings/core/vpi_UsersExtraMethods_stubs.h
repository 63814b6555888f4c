// Inside vpi_UsersExtraMethods: the stubs of the extra routine table, one
// file per family (hexadecimal and Variant routines, strings and numbers,
// recoding and cookies, processes and the system).  The rows, in the
// table's order, are in vpi_UsersExtraMethods.cpp.
#pragma once

#include <optional>
#include <string_view>

#include "core/vpi_binding.h"

namespace vp_extra {

// Hexadecimal text of bytes (upper case, two digits a byte), and the bytes
// of such a text up to its first pair that is no hexadecimal number (a
// last, odd digit is never read).
AnsiString HexOfBytes(std::string_view ABytes);
AnsiString BytesOfHex(std::string_view AHex);
// The value of a hexadecimal digit (either case), -1 for another byte.
int HexDigitValue(char C);
// The ordinal of a value of an integer kind (its low 32 bits), of a
// Boolean (1 or 0) or of a text (the first byte of its single-byte form
// when it is valid UTF-8, else its first byte; 0 for the empty text);
// nothing for another kind (an Error value included).
std::optional<Integer> OrdinalOf(const Variant& AValue);
// A text result of the routines whose result is wide: the wide string of
// a well-formed UTF-8 text; a text holding bytes that are not UTF-8 comes
// back as those bytes (a String), as the platform's routines keep them.
Variant WideOrBytes(AnsiString AText);

// Hexadecimal and Variant routines (vpi_UsersExtraMethods_variants.cpp).
Variant Call_StrToHex(TArgs& A);
Variant Call_HexToStr(TArgs& A);
Variant Call_Utf8ToAnsiToHex(TArgs& A);
Variant Call_VarToHex(TArgs& A);
Variant Call_HexToVar(TArgs& A);
Variant Call_FormatVar(TArgs& A);
Variant Call_VarRangeMin(TArgs& A);
Variant Call_VarRangeMax(TArgs& A);
Variant Call_OrdVar(TArgs& A);
Variant Call_IsNaN(TArgs& A);
Variant Call_IsInfinite(TArgs& A);
Variant Call_NaN(TArgs& A);
Variant Call_Infinity(TArgs& A);
Variant Call_NegInfinity(TArgs& A);
Variant Call_MachEps(TArgs& A);

// String, word and number routines (vpi_UsersExtraMethods_strings.cpp).
Variant Call_WordCount(TArgs& A);
Variant Call_ExtractWord(TArgs& A);
Variant Call_WordPosition(TArgs& A);
Variant Call_SkipWords(TArgs& A);
Variant Call_StringOfChar(TArgs& A);
Variant Call_StringReplace(TArgs& A);
Variant Call_AdjustLineBreaks(TArgs& A);
Variant Call_AnsiQuotedStr(TArgs& A);
Variant Call_AnsiDeQuotedStr(TArgs& A);
Variant Call_LeftStr(TArgs& A);
Variant Call_RightStr(TArgs& A);
Variant Call_LineEnding(TArgs& A);
Variant Call_TrimLeft(TArgs& A);
Variant Call_TrimRight(TArgs& A);
Variant Call_IsEmptyStr(TArgs& A);
Variant Call_StrToIntDef(TArgs& A);
Variant Call_StrToDWordDef(TArgs& A);
Variant Call_StrToInt64Def(TArgs& A);
Variant Call_StrToQWordDef(TArgs& A);
Variant Call_StrToFloatDef(TArgs& A);
Variant Call_TryStrToInt(TArgs& A);
Variant Call_TryStrToDWord(TArgs& A);
Variant Call_TryStrToInt64(TArgs& A);
Variant Call_TryStrToQWord(TArgs& A);
Variant Call_TryStrToFloat(TArgs& A);

// Text recoding and cookie scanning (vpi_UsersExtraMethods_recode.cpp).
Variant Call_RecodeStr(TArgs& A);
Variant Call_CookieScan(TArgs& A);

// Processes, the environment and the system
// (vpi_UsersExtraMethods_process.cpp).
Variant Call_GetProcessID(TArgs& A);
Variant Call_GetEnvironmentVariable(TArgs& A);
Variant Call_SetEnvironmentVariable(TArgs& A);
Variant Call_ExpandEnvironmentVariables(TArgs& A);
Variant Call_GetListOfProcesses(TArgs& A);
Variant Call_GetListOfModules(TArgs& A);
Variant Call_GetListOfWindows(TArgs& A);
Variant Call_ExecuteProcess(TArgs& A);
Variant Call_ExpandFileName(TArgs& A);
Variant Call_FileSearch(TArgs& A);
Variant Call_GetHeapStatusAsText(TArgs& A);
Variant Call_GetLastOsError(TArgs& A);
Variant Call_RaiseLastOsError(TArgs& A);
Variant Call_GetOsErrorText(TArgs& A);
Variant Call_EasyIpc_Init(TArgs& A);
Variant Call_EasyIpc_Free(TArgs& A);
Variant Call_EasyIpc_Poll(TArgs& A);
Variant Call_EasyIpc_Send(TArgs& A);
Variant Call_EasyIpc_Recv(TArgs& A);
Variant Call_EasyIpc_Ctrl(TArgs& A);

}  // namespace vp_extra
