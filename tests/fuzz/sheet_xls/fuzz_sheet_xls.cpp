// Fuzz target: the Excel readers: Excel 97-2003 and Excel 5 workbooks in a
// compound file (option bit 0: an Excel 2 worksheet file); what is read is
// shown and written again in every format (tests/fuzz/sheet_fuzz.h).
#include "tests/fuzz/sheet_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  return fuzz::ReadSheetInput(AData, ASize, sfExcel8);
}
