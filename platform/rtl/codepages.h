// Conversion between UTF-8 and the single-byte code pages: Windows 1250 to
// 1258 and DOS 437, 850, 852, 866 and 874.
//
// Bytes 00..7F are ASCII in all of them.  A character that a code page cannot
// hold becomes '?', and so does a byte to which the code page assigns no
// character (as the platform's conversion through the system's converter
// does).  Malformed UTF-8 input counts as unmappable characters.
#pragma once

#include <string_view>

#include "platform/rtl/types.h"

bool IsSupportedCodePage(int ACodePage);
// Code-page bytes to UTF-8; an unsupported code page returns the bytes as they are.
AnsiString CodePageToUtf8(std::string_view ABytes, int ACodePage);
// UTF-8 to code-page bytes; an unsupported code page returns the text as it is.
AnsiString Utf8ToCodePage(std::string_view AText, int ACodePage);

namespace vp_detail {
// The characters of bytes 80..FF of one code page; UndefinedByte marks a byte
// without a character.
struct TCodePageTable {
  int CodePage;
  char16_t Upper[128];
};
inline constexpr char16_t UndefinedByte = 0xFFFF;
inline constexpr int CodePageTableCount = 14;
extern const TCodePageTable CodePageTables[CodePageTableCount];  // codepages_tables.cpp
}  // namespace vp_detail
