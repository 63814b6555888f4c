// The two Cyrillic single-byte decoders that the document bindings add to
// the XML reader, so that documents (project files included) may be written
// in code page 866 or 1251.
#pragma once

#include "platform/xml/xmlread.h"

// Answers "IBM866", "cp866", "866" and "csIBM866" (ignoring case).
bool FindIBM866Decoder(const AnsiString& AEncoding, TDecoder& ADecoder);
// Answers "windows-1251", "windows1251", "cp1251", "1251", "win-1251" and
// "win1251" (ignoring case).
bool FindWin1251Decoder(const AnsiString& AEncoding, TDecoder& ADecoder);
// Registers both with the XML reader; part of the bindings' start-up (the
// main program calls it before reading a project).
void RegisterXMLDecoders();
