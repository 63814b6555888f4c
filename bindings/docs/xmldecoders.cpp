#include "bindings/docs/xmldecoders.h"

#include <initializer_list>

#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"

namespace {

bool FillDecoder(int ACodePage, TDecoder& ADecoder) {
  for (const auto& table : vp_detail::CodePageTables) {
    if (table.CodePage != ACodePage) continue;
    for (int b = 0; b < 128; ++b) ADecoder.Map[static_cast<std::size_t>(b)] = b;
    for (int b = 0; b < 128; ++b) {
      const char16_t c = table.Upper[b];
      ADecoder.Map[static_cast<std::size_t>(128 + b)] = c == vp_detail::UndefinedByte ? -1 : c;
    }
    return true;
  }
  return false;
}

bool NameIsOneOf(const AnsiString& AName, std::initializer_list<const char*> ANames) {
  for (const char* name : ANames)
    if (SameText(AName, name)) return true;
  return false;
}

}  // namespace

bool FindIBM866Decoder(const AnsiString& AEncoding, TDecoder& ADecoder) {
  return NameIsOneOf(AEncoding, {"IBM866", "cp866", "866", "csIBM866"}) && FillDecoder(866, ADecoder);
}

bool FindWin1251Decoder(const AnsiString& AEncoding, TDecoder& ADecoder) {
  return NameIsOneOf(AEncoding, {"windows-1251", "windows1251", "cp1251", "1251", "win-1251", "win1251"}) &&
         FillDecoder(1251, ADecoder);
}

void RegisterXMLDecoders() {
  RegisterDecoder(&FindIBM866Decoder);
  RegisterDecoder(&FindWin1251Decoder);
}
