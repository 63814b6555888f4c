// The engine version and the unpacking of packed project texts.
//
// The program's version is fixed at build time (the CMake project version,
// four numbers a.b.c.d); the engine version is its first three numbers.
#pragma once

#include "platform/rtl/types.h"

class TStringList;

struct TEngineVersion {
  AnsiString Text;  // the full file version, "1.0.0.0"
  Integer Major = 0;
  Integer Minor = 0;
  Integer Revision = 0;
  // True when this version is at least Major.Minor.Revision = A.B.C.
  bool AtLeast(Integer AMajor, Integer AMinor, Integer ARevision) const;
};

// The program's version strings as name=value lines ("FileVersion=1.0.0.0",
// "ProductVersion=..."); the caller frees the list.
TStringList* ReadVersionStrings();
// The program's own engine version.
void ReadEngineVersion(AnsiString& AVersionText, Integer& AMajor, Integer& AMinor, Integer& ARevision);
TEngineVersion ReadEngineVersion();
// Reads a version text: with fewer than three "."-separated parts the
// version is 0.0.0; a non-numeric part among the first three raises
// EConvertError.
TEngineVersion ParseEngineVersion(const AnsiString& AText);
// The refusal shown when a project needs a newer engine than AEngine.
AnsiString EngineVersionRefusal(Integer AMinMajor, Integer AMinMinor, Integer AMinRevision,
                                const TEngineVersion& AEngine);

// Standard base64 decoding of a packed project text: characters outside the
// alphabet (line breaks among them) are skipped, "=" ends the data, and an
// incomplete last group gives the whole bytes it holds.
AnsiString DecodeProjectText(const AnsiString& AText);
