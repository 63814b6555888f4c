/*
 * Converts between UTF-8 text and the bytes of other code pages through iconv, and finds encodings
 * by number or by name. One table links code page numbers, public names and iconv names; the
 * lookups, EncodingName and the converters all go through it. The standard encodings are shared
 * objects made together at first use, while GetEncoding makes a new object at each call. GetBytes
 * and GetString set up a converter for each call, except for UTF-8, whose bytes are copied as they
 * are.
 */
#include "platform/rtl/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TEncoding)
VP_IMPLEMENT_CLASS(EEncodingError)

namespace {

constexpr Cardinal CP_UTF8 = 65001;
constexpr Cardinal CP_UTF16 = 1200;
constexpr Cardinal CP_UTF16BE = 1201;
constexpr Cardinal CP_ASCII = 20127;
constexpr Cardinal CP_UTF7 = 65000;

// The platform's names of code pages, and what iconv calls them.
struct TCodePageName {
  Cardinal CodePage;
  const char* Name;
  const char* Iconv;
};

// The UTF-16 rows name their byte order, because plain "UTF-16" lets iconv add a byte order mark
// of its own; GetPreamble supplies the mark separately.
const TCodePageName kCodePages[] = {
    {437, "ibm437", "CP437"},           {850, "ibm850", "CP850"},
    {852, "ibm852", "CP852"},           {866, "cp866", "CP866"},
    {874, "windows-874", "CP874"},      {1250, "windows-1250", "CP1250"},
    {1251, "windows-1251", "CP1251"},   {1252, "windows-1252", "CP1252"},
    {1253, "windows-1253", "CP1253"},   {1254, "windows-1254", "CP1254"},
    {1255, "windows-1255", "CP1255"},   {1256, "windows-1256", "CP1256"},
    {1257, "windows-1257", "CP1257"},   {1258, "windows-1258", "CP1258"},
    {20866, "koi8-r", "KOI8-R"},        {21866, "koi8-u", "KOI8-U"},
    {28591, "iso-8859-1", "ISO-8859-1"}, {28592, "iso-8859-2", "ISO-8859-2"},
    {28593, "iso-8859-3", "ISO-8859-3"}, {28594, "iso-8859-4", "ISO-8859-4"},
    {28595, "iso-8859-5", "ISO-8859-5"}, {28596, "iso-8859-6", "ISO-8859-6"},
    {28597, "iso-8859-7", "ISO-8859-7"}, {28598, "iso-8859-8", "ISO-8859-8"},
    {28599, "iso-8859-9", "ISO-8859-9"}, {28603, "iso-8859-13", "ISO-8859-13"},
    {28605, "iso-8859-15", "ISO-8859-15"}, {CP_ASCII, "us-ascii", "ASCII"},
    {CP_UTF7, "utf-7", "UTF-7"},        {CP_UTF8, "utf-8", "UTF-8"},
    {CP_UTF16, "utf-16", "UTF-16LE"},   {CP_UTF16BE, "unicodefffe", "UTF-16BE"},
};

// Further names the look-up by name accepts.
struct TCodePageAlias {
  const char* Name;
  Cardinal CodePage;
};
const TCodePageAlias kAliases[] = {{"ibm866", 866}};

const TCodePageName* FindCodePage(Cardinal ACodePage) {
  for (const TCodePageName& c : kCodePages)
    if (c.CodePage == ACodePage) return &c;
  return nullptr;
}

// A page outside the table is tried as "CP" and its number, 932 as "CP932", so whatever iconv
// knows by such a name can be used; EncodingName is then empty.
AnsiString IconvName(Cardinal ACodePage) {
  const TCodePageName* known = FindCodePage(ACodePage);
  return known ? AnsiString(known->Iconv) : "CP" + IntToStr(ACodePage);
}

// One conversion through iconv.  What the source holds that the target
// cannot take becomes AReplacement (one unit of the target), and the
// source's undefined sequence is skipped: a byte, or a whole UTF-8
// character when the source is UTF-8.
class TConverter {
 public:
  // iconv_open takes the target first and the source second, the reverse of the parameters here.
  TConverter(const AnsiString& AFrom, const AnsiString& ATo) : FHandle(iconv_open(ATo.c_str(), AFrom.c_str())) {}
  ~TConverter() {
    if (Valid()) iconv_close(FHandle);
  }
  // A copy would close the same handle a second time.
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;
  bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

  RawByteString Run(std::string_view AInput, std::string_view AReplacement, bool AFromUtf8) {
    RawByteString out;
    out.reserve(AInput.size() + AInput.size() / 2 + 16);
    // iconv wants a pointer to non-const input, though it only moves the pointer and does not
    // write through it.
    auto* in = const_cast<char*>(AInput.data());
    std::size_t inLeft = AInput.size();
    char buffer[4096];
    for (;;) {
      char* to = buffer;
      std::size_t toLeft = sizeof buffer;
      const std::size_t r = inLeft ? iconv(FHandle, &in, &inLeft, &to, &toLeft) : iconv(FHandle, nullptr, nullptr, &to, &toLeft);
      // Done before the result is looked at: even a failing call may have converted something, and
      // that must precede the replacement.
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      if (r != static_cast<std::size_t>(-1)) {
        if (inLeft == 0) break;
        continue;
      }
      // Only the buffer was full. iconv has advanced in and inLeft, so the next round goes on from
      // there.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: an unconvertible or incomplete sequence.
      out.append(AReplacement);
      std::size_t skip = 1;
      if (AFromUtf8) {
        const auto lead = static_cast<unsigned char>(*in);
        // The lead byte tells the length of the character, so a whole one gives one replacement:
        // the three bytes E2 82 AC are skipped together. If the third is 'A' instead, the loop
        // below cuts the skip to 2 and 'A' is still converted.
        skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Never past a byte that does not continue the character.
        for (std::size_t i = 1; i < skip; ++i)
          if (i >= inLeft || (static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) {
            skip = i;
            break;
          }
      }
      skip = std::min(skip, inLeft);
      in += skip;
      inLeft -= skip;
      if (inLeft == 0) break;
    }
    return out;
  }

 private:
  iconv_t FHandle;
};

// The replacement character '?' in the encoding's units.
RawByteString QuestionMark(Cardinal ACodePage) {
  // The length is passed because a NUL byte would otherwise end the literal; the two UTF-16 forms
  // differ in which byte comes first.
  if (ACodePage == CP_UTF16) return RawByteString("?\0", 2);
  if (ACodePage == CP_UTF16BE) return RawByteString("\0?", 2);
  return "?";
}

[[noreturn]] void RaiseInvalidCodePage(std::string_view AName) {
  RaiseNew<EEncodingError>(AnsiString(AName) + " is not a valid code page name");
}

// The values index the array in StandardEncodings, so both must keep the same order.
enum TStandardKind { skANSI, skASCII, skBigEndianUnicode, skDefault, skSystem, skUnicode, skUTF7, skUTF8, skCount };

}  // namespace

TEncoding::TEncoding(Cardinal ACodePage, bool AStandard, bool AAnsi)
    : FCodePage(ACodePage), FStandard(AStandard), FAnsi(AAnsi) {
  // The shared encodings belong to the platform: nobody else frees them.
  if (AStandard) SetOwnedElsewhere(true);
}

// Each standard encoding is an object of its own; all live as long as the
// process.
TEncoding* const* TEncoding::StandardEncodings() {
  // The ANSI, default and system entries use the UTF-8 code page but carry the ANSI flag, which
  // makes IsSingleByte and GetPreamble answer differently than for the plain UTF-8 entry.
  static TEncoding* const encodings[skCount] = {
      new TEncoding(CP_UTF8, true, true), new TEncoding(CP_ASCII, true), new TEncoding(CP_UTF16BE, true),
      new TEncoding(CP_UTF8, true, true), new TEncoding(CP_UTF8, true, true), new TEncoding(CP_UTF16, true),
      new TEncoding(CP_UTF7, true),       new TEncoding(CP_UTF8, true),
  };
  return encodings;
}

TEncoding* TEncoding::ANSI() { return StandardEncodings()[skANSI]; }
TEncoding* TEncoding::ASCII() { return StandardEncodings()[skASCII]; }
TEncoding* TEncoding::BigEndianUnicode() { return StandardEncodings()[skBigEndianUnicode]; }
TEncoding* TEncoding::Default() { return StandardEncodings()[skDefault]; }
TEncoding* TEncoding::SystemEncoding() { return StandardEncodings()[skSystem]; }
TEncoding* TEncoding::Unicode() { return StandardEncodings()[skUnicode]; }
TEncoding* TEncoding::UTF7() { return StandardEncodings()[skUTF7]; }
TEncoding* TEncoding::UTF8() { return StandardEncodings()[skUTF8]; }

bool TEncoding::IsStandardEncoding(const TEncoding* AEncoding) { return AEncoding && AEncoding->FStandard; }

TEncoding* TEncoding::GetEncoding(Integer ACodePage) {
  const auto codePage = static_cast<Cardinal>(ACodePage);
  // Opening a converter is the test of whether iconv knows the page; it is closed again at once.
  // UTF-8 needs none, as its conversions bypass iconv.
  if (codePage != CP_UTF8 && !TConverter(IconvName(codePage), "UTF-8").Valid())
    RaiseNew<EEncodingError>(IntToStr(ACodePage) + " is not a valid code page");
  return new TEncoding(codePage);
}

TEncoding* TEncoding::GetEncoding(std::string_view AEncodingName) {
  for (const TCodePageName& c : kCodePages)
    if (SameText(c.Name, AEncodingName)) return GetEncoding(static_cast<Integer>(c.CodePage));
  for (const TCodePageAlias& a : kAliases)
    if (SameText(a.Name, AEncodingName)) return GetEncoding(static_cast<Integer>(a.CodePage));
  // Does not return, so the function needs no value after it.
  RaiseInvalidCodePage(AEncodingName);
}

AnsiString TEncoding::EncodingName() const {
  const TCodePageName* known = FindCodePage(FCodePage);
  return known ? AnsiString(known->Name) : AnsiString();
}

bool TEncoding::IsSingleByte() const {
  // Must precede the code page test, which would say false for the ANSI encodings, as their page
  // is UTF-8.
  if (FAnsi) return true;
  return FCodePage != CP_UTF8 && FCodePage != CP_UTF16 && FCodePage != CP_UTF16BE && FCodePage != CP_UTF7;
}

TEncoding* TEncoding::Clone() const {
  // A standard encoding is its own clone, so the result may be the shared object rather than a new
  // one for the caller to free.
  if (FStandard) return const_cast<TEncoding*>(this);
  return new TEncoding(FCodePage, false, FAnsi);
}

RawByteString TEncoding::GetBytes(std::string_view AText) const {
  // The bytes are not checked, so malformed UTF-8 passes through unchanged.
  if (FCodePage == CP_UTF8) return RawByteString(AText);
  TConverter converter("UTF-8", IconvName(FCodePage));
  if (!converter.Valid()) RaiseNew<EEncodingError>(IntToStr(FCodePage) + " is not a valid code page");
  // The last argument makes an unconvertible character one question mark, not one for each of its
  // bytes.
  return converter.Run(AText, QuestionMark(FCodePage), true);
}

AnsiString TEncoding::GetString(std::string_view ABytes) const {
  if (FCodePage == CP_UTF8) return AnsiString(ABytes);
  TConverter converter(IconvName(FCodePage), "UTF-8");
  if (!converter.Valid()) RaiseNew<EEncodingError>(IntToStr(FCodePage) + " is not a valid code page");
  // The source is not UTF-8, so after a bad sequence the converter moves on by a single byte.
  return converter.Run(ABytes, "?", false);
}

RawByteString TEncoding::GetPreamble() const {
  // The ANSI encodings share the UTF-8 code page and would otherwise get its byte order mark.
  if (FAnsi) return RawByteString();
  switch (FCodePage) {
    case CP_UTF8:
      return "\xEF\xBB\xBF";
    case CP_UTF16:
      return "\xFF\xFE";
    case CP_UTF16BE:
      return "\xFE\xFF";
    default:
      return RawByteString();
  }
}
