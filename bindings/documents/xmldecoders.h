// The two Cyrillic single-byte decoders that the document bindings add to
// the XML reader, so that documents (project files included) may be written
// in code page 866 or 1251.
#pragma once

#include "platform/xml/xmlread.h"

// Answers "IBM866", "cp866", "866" and "csIBM866" (ignoring ASCII case)
// with DecodeIBM866, a nil context and no clean-up.
bool FindIBM866Decoder(const AnsiString& AEncoding, TDecoder& ADecoder);
// Answers "windows-1251", "windows1251", "cp1251", "1251", "win-1251" and
// "win1251" (ignoring ASCII case) with DecodeWin1251.
bool FindWin1251Decoder(const AnsiString& AEncoding, TDecoder& ADecoder);
// Decode n = min(AInCnt, AOutCnt) bytes, one code unit each (bytes below
// 0x80 unchanged, the others through the code page's table; byte 0x98 of
// 1251, which the code page leaves undefined, gives U+0000), decrease both
// counts by n and return n.
Integer DecodeIBM866(void* AContext, const char* AInBuf, LongWord& AInCnt, char16_t* AOutBuf, LongWord& AOutCnt);
Integer DecodeWin1251(void* AContext, const char* AInBuf, LongWord& AInCnt, char16_t* AOutBuf, LongWord& AOutCnt);
// Registers both lookups with the XML reader, 866 first; part of the
// bindings' start-up (the main program calls it before reading a project).
void RegisterXMLDecoders();
