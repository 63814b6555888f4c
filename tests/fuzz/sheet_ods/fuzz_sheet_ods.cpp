// Fuzz target: the ODS reader (a zip of XML parts); what
// is read is shown and written again in every format (tests/fuzz/sheet_fuzz.h).
#include "tests/fuzz/sheet_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  return fuzz::ReadSheetInput(AData, ASize, sfOpenDocument);
}
