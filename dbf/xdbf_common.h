// Common routines of the DBF engine: its exceptions, paths, time stamps,
// byte order, the conversion of table text between UTF-8 and the table code
// pages, temporary names and byte scans.
#pragma once

#include <cstring>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/types.h"

// Every engine message is raised with EDbfError, failed writes with EDbfWriteError.
VP_EXCEPTION(EDbfError, EDatabaseError)
VP_EXCEPTION(EDbfWriteError, EDbfError)

// --- Paths -----------------------------------------------------------------
// The table's name with another extension, in the case of the table's own
// extension; with AExisting an existing file of the other case is taken too.
AnsiString CompanionName(std::string_view ATable, std::string_view AExt, bool AExisting);
bool IsAbsolutePath(std::string_view APath);
// "/" for an empty path, else the path with a trailing "/".
AnsiString WithTrailingSlash(std::string_view APath);
// An absolute path is taken as it is, a relative one is joined to the base
// (or to the current folder when the base is empty); "." and ".." parts are
// resolved and the result ends with "/".
AnsiString ResolveFolder(std::string_view ABase, std::string_view APath);
AnsiString ResolveFileName(std::string_view ABase, std::string_view AFileName);
// The file name with "_<n>" before its extension, n counting up from
// ACounter + 1 until no such file exists (/data/t.mdx -> /data/t_1.mdx).
AnsiString UniqueTempName(std::string_view AFileName, Integer& ACounter);
// The folder part of a file name including its trailing "/" (empty for none).
AnsiString ExtractFilePathPart(std::string_view AFileName);
// The name after the last "/", and its extension from the last "." (with
// the dot; empty for none).
AnsiString ExtractFileNamePart(std::string_view AFileName);
AnsiString ExtractFileExtPart(std::string_view AFileName);
bool FileExistsAt(const AnsiString& AFileName);
// The size of the file in bytes (-1 when there is none).
Int64 FileSizeAt(const AnsiString& AFileName);

// --- Dates -----------------------------------------------------------------
// The platform's time-stamp form: days since 1 January of year 1 plus one,
// and milliseconds since midnight.
struct TDbfTimeStamp {
  Integer Time = 0;
  Integer Date = 0;
};
TDbfTimeStamp DateTimeToDbfTimeStamp(TDateTime AValue);
TDateTime DbfTimeStampToDateTime(const TDbfTimeStamp& AStamp);
// Time-stamp day count x 86400000 + milliseconds of the day.
double DateTimeToMilliStamp(TDateTime AValue);
TDateTime MilliStampToDateTime(double AMilliseconds);

// --- Byte order ------------------------------------------------------------
inline Word SwapBE16(Word AValue) { return __builtin_bswap16(AValue); }
inline DWord SwapBE32(DWord AValue) { return __builtin_bswap32(AValue); }
inline QWord SwapBE64(QWord AValue) { return __builtin_bswap64(AValue); }
inline Word SwapLE16(Word AValue) { return AValue; }
inline DWord SwapLE32(DWord AValue) { return AValue; }
inline QWord SwapLE64(QWord AValue) { return AValue; }

// Unaligned reads and writes of stored integers.
template <class T>
inline T GetRaw(const void* P) {
  T v;
  std::memcpy(&v, P, sizeof v);
  return v;
}
template <class T>
inline void PutRaw(void* P, T AValue) {
  std::memcpy(P, &AValue, sizeof AValue);
}
inline Word GetLE16(const void* P) { return SwapLE16(GetRaw<Word>(P)); }
inline DWord GetLE32(const void* P) { return SwapLE32(GetRaw<DWord>(P)); }
inline QWord GetLE64(const void* P) { return SwapLE64(GetRaw<QWord>(P)); }
inline DWord GetBE32(const void* P) { return SwapBE32(GetRaw<DWord>(P)); }
inline Word GetBE16(const void* P) { return SwapBE16(GetRaw<Word>(P)); }
inline QWord GetBE64(const void* P) { return SwapBE64(GetRaw<QWord>(P)); }
inline void PutLE16(void* P, Word V) { PutRaw(P, SwapLE16(V)); }
inline void PutLE32(void* P, DWord V) { PutRaw(P, SwapLE32(V)); }
inline void PutLE64(void* P, QWord V) { PutRaw(P, SwapLE64(V)); }
inline void PutBE16(void* P, Word V) { PutRaw(P, SwapBE16(V)); }
inline void PutBE32(void* P, DWord V) { PutRaw(P, SwapBE32(V)); }
inline void PutBE64(void* P, QWord V) { PutRaw(P, SwapBE64(V)); }

// --- Code pages ------------------------------------------------------------
// Converts ALength bytes (-1: up to the terminating zero) from one code page
// to another into at most ADestCapacity bytes; returns the bytes written.
// Equal code pages copy.
Integer TranslateCodePage(Integer AFromCP, Integer AToCP, const char* ASrc, char* ADest,
                          Integer ALength, Integer ADestCapacity);
// Table text of code page 866 or 1251 to and from UTF-8; other code pages
// copy.  Zero-terminated source; the result is zero-terminated in ADest, which
// holds ADestCapacity bytes (terminator included); returns its length.  Nil
// pointers or no room give 0.
Integer RecodeTableText(Integer ACodePage, const char* ASrc, char* ADest, Integer ADestCapacity,
                        bool AToTable);
// The same for a source of ALength bytes.
Integer RecodeTableTextLen(Integer ACodePage, const char* ASrc, char* ADest,
                           Integer ADestCapacity, bool AToTable, Integer ALength);
// Code-page bytes to UTF-8 into a caller's buffer, without allocating: at
// most ADestCapacity bytes, never a partial character; returns the bytes
// written.  Code pages without a table copy the bytes.
Integer CodePageToUtf8Buffer(Integer ACodePage, const char* ASrc, Integer ALength, char* ADest,
                             Integer ADestCapacity);

// Address of the first byte AValue within ALength bytes, nil when absent.
const Byte* FindByte(const void* ABuffer, Byte AValue, Integer ALength);

// The format settings of numbers in the stored text of tables: the default
// ones with a dot for the decimal separator.
const TFormatSettings& DotSettings();
