// Text encodings (the platform's TEncoding): conversion between the UTF-8
// text of the program and the bytes of a code page, through glibc's iconv.
//
// The standard encodings (ANSI, ASCII, BigEndianUnicode, Default,
// SystemEncoding, Unicode, UTF7, UTF8) are shared objects that live as long
// as the process; GetEncoding makes a new object that its caller frees.
// ANSI, Default and SystemEncoding are UTF-8, the system's code page.  A
// character the target cannot hold becomes '?', and so does a byte sequence
// the source does not define.
#pragma once

#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/types.h"

VP_EXCEPTION(EEncodingError, Exception)

class TEncoding : public TObject {
  VP_CLASS(TEncoding, TObject)
 public:
  // The shared standard encodings.
  static TEncoding* ANSI();
  static TEncoding* ASCII();
  static TEncoding* BigEndianUnicode();
  static TEncoding* Default();
  static TEncoding* SystemEncoding();
  static TEncoding* Unicode();
  static TEncoding* UTF7();
  static TEncoding* UTF8();
  static bool IsStandardEncoding(const TEncoding* AEncoding);

  // A new encoding of a code page (65001, 1200 and 1201 are the Unicode
  // ones).  Raises EEncodingError for a code page the system cannot convert.
  static TEncoding* GetEncoding(Integer ACodePage);
  // A new encoding by name ("windows-1251", "cp866", "utf-8", compared
  // without regard to case); EEncodingError "<name> is not a valid code page
  // name" for an unknown one.
  static TEncoding* GetEncoding(std::string_view AEncodingName);

  Cardinal CodePage() const { return FCodePage; }
  // The code page's name, lower-case ("windows-1251", "cp866", "utf-8").
  AnsiString EncodingName() const;
  // One byte per character (the single-byte code pages).
  bool IsSingleByte() const;
  // A new object of the same code page, owned by the caller (standard
  // encodings answer themselves).
  TEncoding* Clone() const;

  // UTF-8 text to the encoding's bytes, and back.  The UTF-8 encoding
  // passes bytes through unchanged.
  RawByteString GetBytes(std::string_view AText) const;
  AnsiString GetString(std::string_view ABytes) const;
  // The byte order mark of the encoding (empty for the code pages and the
  // system's code page).
  RawByteString GetPreamble() const;

 private:
  // AAnsi: the system code page as the platform keeps it (ANSI, Default,
  // SystemEncoding): UTF-8 without a byte order mark.
  explicit TEncoding(Cardinal ACodePage, bool AStandard = false, bool AAnsi = false);
  // The standard encodings, in the order of their kinds.
  static TEncoding* const* StandardEncodings();
  Cardinal FCodePage;
  bool FStandard;
  bool FAnsi;
};
