// Inside vpi_Methods: the stubs of the built-in routine table, one file per
// family (dialogs and conversions, dates, strings, maths, files, programs,
// mobile numbers), and the helpers they share.  The rows, in the table's
// order, are in vpi_Methods.cpp.
#pragma once

#include <string_view>

#include "core/vpi_binding.h"
#include "platform/rtl/unicode.h"

namespace vp_methods {

// Results of the kinds the table names.
// A text that holds bytes that are not UTF-8 comes back as those bytes (a
// String): the platform's routines keep them, a wide string could not.
inline Variant WideText(std::string_view AText) {
  if (IsValidUtf8(AText)) return Variant(Utf8ToUtf16(AText));
  return Variant(AnsiString(AText));
}
inline Variant DateTimeResult(TDateTime AValue) { return Variant::FromDate(AValue); }

// The table's rectangle buffer (Rect, Bounds): a host record of 16 bytes
// that lives as long as the table.
TVpRecordBuffer& RectBuffer();

// Dialogs, messages and conversions (vpi_Methods_convert.cpp).
Variant Call_IntToStr(TArgs& A);
Variant Call_FloatToStr(TArgs& A);
Variant Call_DateToStr(TArgs& A);
Variant Call_TimeToStr(TArgs& A);
Variant Call_DateTimeToStr(TArgs& A);
Variant Call_BoolToStr(TArgs& A);
Variant Call_VarToStr(TArgs& A);
Variant Call_StrToInt(TArgs& A);
Variant Call_StrToInt64(TArgs& A);
Variant Call_StrToFloat(TArgs& A);
Variant Call_StrToDate(TArgs& A);
Variant Call_StrToTime(TArgs& A);
Variant Call_StrToDateTime(TArgs& A);
Variant Call_StrToBool(TArgs& A);
Variant Call_StrToCurr(TArgs& A);
Variant Call_CurrToStr(TArgs& A);
Variant IntString(TArgs& A);
Variant Call_FormatDateTime(TArgs& A);
Variant Call_FormatFloat(TArgs& A);
Variant Call_FormatMaskText(TArgs& A);
Variant Call_ShowMessage(TArgs& A);
Variant Call_InputBox(TArgs& A);
Variant Call_RaiseException(TArgs& A);
Variant Call_MessageBox(TArgs& A);

// Dates and times (vpi_Methods_dates.cpp).
Variant Call_EncodeDate(TArgs& A);
Variant Call_DecodeDate(TArgs& A);
Variant Call_EncodeTime(TArgs& A);
Variant Call_DecodeTime(TArgs& A);
Variant Call_Date(TArgs& A);
Variant Call_Time(TArgs& A);
Variant Call_Now(TArgs& A);
Variant Call_DayOfWeek(TArgs& A);
Variant Call_IsLeapYear(TArgs& A);
Variant Call_DaysInMonth(TArgs& A);
Variant Call_IncDay(TArgs& A);
Variant Call_IncMonth(TArgs& A);
Variant Call_IncWeek(TArgs& A);
Variant Call_IncYear(TArgs& A);
Variant Call_IncMinute(TArgs& A);
Variant Call_IncSecond(TArgs& A);
Variant Call_IncMilliSecond(TArgs& A);
Variant Call_DaysBetween(TArgs& A);
Variant Call_MonthsBetween(TArgs& A);
Variant Call_YearsBetween(TArgs& A);
Variant Call_WeeksBetween(TArgs& A);
Variant Call_StartOfTheDay(TArgs& A);
Variant Call_EndOfTheDay(TArgs& A);
Variant Call_StartOfTheMonth(TArgs& A);
Variant Call_EndOfTheMonth(TArgs& A);
Variant Call_StartOfTheWeek(TArgs& A);
Variant Call_EndOfTheWeek(TArgs& A);
Variant Call_StartOfTheYear(TArgs& A);
Variant Call_EndOfTheYear(TArgs& A);
Variant Call_MonthOfTheYear(TArgs& A);
Variant Call_DateTimeToUnix(TArgs& A);
Variant Call_UnixToDateTime(TArgs& A);
Variant Call_UniversalTimeToLocal(TArgs& A);
Variant Call_LocalTimeToUniversal(TArgs& A);
Variant Call_GetLocalTimeOffset(TArgs& A);
Variant Call_DateToISO8601(TArgs& A);
Variant Call_ISO8601ToDate(TArgs& A);
Variant Call_ScanDateTime(TArgs& A);
Variant Call_SetTimeOffsetUTC(TArgs& A);

// Strings, characters and encodings (vpi_Methods_strings.cpp).
Variant Call_Length(TArgs& A);
Variant Call_AnsiStrLength(TArgs& A);
Variant Call_Copy(TArgs& A);
Variant Call_Pos(TArgs& A);
Variant Call_Delete(TArgs& A);
Variant Call_Insert(TArgs& A);
Variant Call_Uppercase(TArgs& A);
Variant Call_Lowercase(TArgs& A);
Variant Call_AnsiPos(TArgs& A);
Variant Call_AnsiDelete(TArgs& A);
Variant Call_AnsiInsert(TArgs& A);
Variant Call_Trim(TArgs& A);
Variant Call_NameCase(TArgs& A);
Variant Call_CompareText(TArgs& A);
Variant Call_SameText(TArgs& A);
Variant Call_SetLength(TArgs& A);
Variant Call_LastDelimiter(TArgs& A);
Variant Call_IsDigit(TArgs& A);
Variant Call_IsLetter(TArgs& A);
Variant Call_IsSimbol(TArgs& A);
Variant Call_IsNumericStr(TArgs& A);
Variant Call_RemoveChar(TArgs& A);
Variant UnpackFIO(TArgs& A);
Variant Call_Ord(TArgs& A);
Variant Call_Chr(TArgs& A);
Variant Call_UTF8Decode(TArgs& A);
Variant Call_UTF8Encode(TArgs& A);
Variant Call_AnsiToUTF8(TArgs& A);
Variant Call_UTF8ToAnsi(TArgs& A);
Variant Call_DOSCPToUTF8(TArgs& A);
Variant Call_UTF8ToDOSCP(TArgs& A);
Variant Call_UTF8ToUCS2BE(TArgs& A);
Variant Call_UTF8ToUCS2LE(TArgs& A);
Variant Call_UCS2BEToUTF8(TArgs& A);
Variant Call_UCS2LEToUTF8(TArgs& A);
Variant Call_MD5String(TArgs& A);

// Maths, random numbers, Variants, pointers and rectangles
// (vpi_Methods_maths.cpp).
// Functions of one float: their rows call them directly (FloatFunctionRow).
double Math_Int(double X);
double Math_Frac(double X);
// Int, Frac, Trunc and Round of a Currency work on its exact value.
Variant Call_Int(TArgs& A);
Variant Call_Frac(TArgs& A);
Variant Call_Trunc(TArgs& A);
Variant Call_Round(TArgs& A);
Variant Call_Ceil(TArgs& A);
double Math_Sqrt(double X);
double Math_Abs(double X);
double Math_Cos(double X);
double Math_Sin(double X);
double Math_ArcTan(double X);
double Math_Tan(double X);
double Math_Exp(double X);
double Math_Ln(double X);
double Math_Sqr(double X);
Variant Call_RoundTo(TArgs& A);
Variant Call_Random(TArgs& A);
Variant Call_IRandom(TArgs& A);
Variant Call_Randomize(TArgs& A);
Variant Call_Inc(TArgs& A);
Variant Call_Dec(TArgs& A);
Variant Call_VarIsEmpty(TArgs& A);
Variant Call_VarIsClear(TArgs& A);
Variant Call_VarIsNull(TArgs& A);
Variant Call_VarType(TArgs& A);
Variant Call_VarArrayOf(TArgs& A);
Variant Call_VarArrayCreate(TArgs& A);
Variant Call_ArrayLength(TArgs& A);
Variant Call_SetArrayLength(TArgs& A);
Variant Call_GetUnassigned(TArgs& A);
Variant Call_CreateOleObject(TArgs& A);
Variant Call_GetActiveOleObject(TArgs& A);
Variant Call_Assigned(TArgs& A);
Variant Call_Rect(TArgs& A);
Variant Call_Bounds(TArgs& A);

// Files and folders (vpi_Methods_files.cpp).
Variant Call_FileExists(TArgs& A);
Variant Call_DirectoryExists(TArgs& A);
Variant Call_ExtractFilePath(TArgs& A);
Variant Call_ExtractFileExt(TArgs& A);
Variant Call_ExtractFileDir(TArgs& A);
Variant Call_ExtractFileName(TArgs& A);
Variant Call_ExtractFileDrive(TArgs& A);
Variant Call_CreateDir(TArgs& A);
Variant Call_DeleteFile(TArgs& A);
Variant Call_CopyFile(TArgs& A);
Variant Call_RenameFile(TArgs& A);
Variant Call_RemoveDir(TArgs& A);
Variant Call_FilenameToURL(TArgs& A);
Variant Call_GetDirList(TArgs& A);
Variant Call_GetFileList(TArgs& A);
Variant Call_ReplaceFileExt(TArgs& A);
Variant Call_GetCurrentDir(TArgs& A);
Variant Call_GetUserDir(TArgs& A);

// Programs, the command line, the environment and the desktop
// (vpi_Methods_programs.cpp).
Variant Call_Sleep(TArgs& A);
Variant Call_ShellExecute(TArgs& A);
Variant Call_FindDefaultBrowser(TArgs& A);
Variant Call_OpenURL(TArgs& A);
Variant Call_OpenDocument(TArgs& A);
Variant Call_GetTickCount(TArgs& A);
Variant Call_SetKeyboardLayot(TArgs& A);
Variant Call_ActivateKeyboardLayot(TArgs& A);
Variant Call_GetSystemMetrics(TArgs& A);
Variant Call_SetFontQuality(TArgs& A);
Variant Call_GetOSVersion(TArgs& A);
Variant Call_InstanceRunning(TArgs& A);
Variant Call_ParamStr(TArgs& A);
Variant Call_ParamCount(TArgs& A);
Variant Call_GetEnvironmentVariableCount(TArgs& A);
Variant Call_GetEnvironmentString(TArgs& A);
Variant Call_RunCommandInDir(TArgs& A);
Variant Call_RunCommand(TArgs& A);
Variant Call_ParseURL(TArgs& A);
Variant Call_CreateStrGUID(TArgs& A);

// Mobile numbers (vpi_Methods_mobile.cpp).
Variant Call_GetMobileTel(TArgs& A);
Variant Call_GetMobilePhone(TArgs& A);

}  // namespace vp_methods
