#include "bindings/documents/xmldecoders.h"

#include <algorithm>
#include <initializer_list>

#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"

namespace {

const char16_t* UpperHalf(int ACodePage) {
  for (const auto& table : vp_detail::CodePageTables)
    if (table.CodePage == ACodePage) return table.Upper;
  return nullptr;
}

Integer Decode(const char16_t* AUpper, const char* AInBuf, LongWord& AInCnt, char16_t* AOutBuf, LongWord& AOutCnt) {
  const LongWord n = std::min(AInCnt, AOutCnt);
  for (LongWord i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(AInBuf[i]);
    char16_t c = b;
    if (b >= 0x80) {
      c = AUpper[b - 0x80];
      if (c == vp_detail::UndefinedByte) c = 0;
    }
    AOutBuf[i] = c;
  }
  AInCnt -= n;
  AOutCnt -= n;
  return static_cast<Integer>(n);
}

bool NameIsOneOf(const AnsiString& AName, std::initializer_list<const char*> ANames) {
  for (const char* name : ANames)
    if (SameText(AName, name)) return true;
  return false;
}

bool Fill(TDecodeProc ADecode, TDecoder& ADecoder) {
  ADecoder.Context = nullptr;
  ADecoder.Decode = ADecode;
  ADecoder.Cleanup = nullptr;
  return true;
}

}  // namespace

Integer DecodeIBM866(void*, const char* AInBuf, LongWord& AInCnt, char16_t* AOutBuf, LongWord& AOutCnt) {
  static const char16_t* const upper = UpperHalf(866);
  return Decode(upper, AInBuf, AInCnt, AOutBuf, AOutCnt);
}

Integer DecodeWin1251(void*, const char* AInBuf, LongWord& AInCnt, char16_t* AOutBuf, LongWord& AOutCnt) {
  static const char16_t* const upper = UpperHalf(1251);
  return Decode(upper, AInBuf, AInCnt, AOutBuf, AOutCnt);
}

bool FindIBM866Decoder(const AnsiString& AEncoding, TDecoder& ADecoder) {
  return NameIsOneOf(AEncoding, {"IBM866", "cp866", "866", "csIBM866"}) && Fill(&DecodeIBM866, ADecoder);
}

bool FindWin1251Decoder(const AnsiString& AEncoding, TDecoder& ADecoder) {
  return NameIsOneOf(AEncoding, {"windows-1251", "windows1251", "cp1251", "1251", "win-1251", "win1251"}) &&
         Fill(&DecodeWin1251, ADecoder);
}

void RegisterXMLDecoders() {
  RegisterDecoder(&FindIBM866Decoder);
  RegisterDecoder(&FindWin1251Decoder);
}
