/*
 * Turns the build's version string into a comparable engine version, and separately decodes base64
 * project text. The version travels as text: it is padded to four numbers, stored in a string
 * list, read back by name and parsed into three integers.
 */
#include "host/vpversion.h"

#include <algorithm>

#include "platform/classes/lists.h"
#include "platform/rtl/sysutils.h"

#ifndef VARNEL_FILE_VERSION
#error "VARNEL_FILE_VERSION is set by the build (the project version)"
#endif

namespace {

// The project version may have fewer than four numbers: the file version
// always has four.
AnsiString FileVersion() {
  AnsiString version = VARNEL_FILE_VERSION;
  for (auto dots = std::count(version.begin(), version.end(), '.'); dots < 3; ++dots) version += ".0";
  return version;
}

}  // namespace

bool TEngineVersion::AtLeast(Integer AMajor, Integer AMinor, Integer ARevision) const {
  // The first differing number decides: 2.0.0 is at least 1.9.9 because the minor numbers are
  // never compared.
  if (Major != AMajor) return Major > AMajor;
  if (Minor != AMinor) return Minor > AMinor;
  return Revision >= ARevision;
}

TStringList* ReadVersionStrings() {
  auto* list = new TStringList();
  list->SetValues("FileVersion", FileVersion());
  list->SetValues("ProductVersion", FileVersion());
  return list;
}

TEngineVersion ParseEngineVersion(const AnsiString& AText) {
  TEngineVersion version;
  version.Text = AText;
  std::vector<AnsiString> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = AText.find('.', start);
    // For the last part dot is npos, so the count is huge and substr stops at the end of the text.
    parts.push_back(AText.substr(start, dot - start));
    if (dot == AnsiString::npos) break;
    start = dot + 1;
  }
  // A fourth part is ignored here but stays in Text.
  if (parts.size() >= 3) {
    version.Major = StrToInt(parts[0]);
    version.Minor = StrToInt(parts[1]);
    version.Revision = StrToInt(parts[2]);
  }
  return version;
}

TEngineVersion ReadEngineVersion() {
  TStringList* strings = ReadVersionStrings();
  // The text is a copy, so it outlives the list freed next.
  const AnsiString text = strings->Values("FileVersion");
  strings->Free();
  return ParseEngineVersion(text);
}

void ReadEngineVersion(AnsiString& AVersionText, Integer& AMajor, Integer& AMinor, Integer& ARevision) {
  const TEngineVersion version = ReadEngineVersion();
  AVersionText = version.Text;
  AMajor = version.Major;
  AMinor = version.Minor;
  ARevision = version.Revision;
}

AnsiString EngineVersionRefusal(Integer AMinMajor, Integer AMinMinor, Integer AMinRevision,
                                const TEngineVersion& AEngine) {
  return "Программа не может работать с этой версией машины Варнел-Паксаль.\r\n\r\n"
         "Требуется обновление до версии: " +
         IntToStr(AMinMajor) + "." + IntToStr(AMinMinor) + "." + IntToStr(AMinRevision) +
         "\r\n"
         "Текущая версия: " +
         IntToStr(AEngine.Major) + "." + IntToStr(AEngine.Minor) + "." + IntToStr(AEngine.Revision);
}

AnsiString DecodeProjectText(const AnsiString& AText) {
  auto sextet = [](char C) -> int {
    if (C >= 'A' && C <= 'Z') return C - 'A';
    if (C >= 'a' && C <= 'z') return C - 'a' + 26;
    if (C >= '0' && C <= '9') return C - '0' + 52;
    if (C == '+') return 62;
    if (C == '/') return 63;
    return -1;
  };
  AnsiString result;
  result.reserve(AText.size() / 4 * 3);
  unsigned bits = 0;
  int bitCount = 0;
  for (char c : AText) {
    if (c == '=') break;
    const int value = sextet(c);
    if (value < 0) continue;
    // At most 12 bits are still needed here, 6 left over plus 6 new; the mask drops old ones
    // already written out.
    bits = ((bits << 6) | static_cast<unsigned>(value)) & 0xFFFFFF;
    bitCount += 6;
    // "TW" gives 19 and 22, so 12 bits are held; the top 8 are 77, "M", and 4 wait for the next
    // character. Fewer than 8 bits left at the end are dropped.
    if (bitCount >= 8) {
      bitCount -= 8;
      result += static_cast<char>((bits >> bitCount) & 0xFF);
    }
  }
  return result;
}
