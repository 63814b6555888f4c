// OpenDocument spreadsheets.
#include "platform/sheet/fpsheetio.h"

namespace fpsheet_io {

AnsiString WriteODS(const TsWorkbook&) {
  RaiseNew<EFPSpreadsheet>("Writing the format " + TsWorkbook::FormatName(sfOpenDocument) + " is not supported by this build");
}

void ReadODS(TsWorkbook&, const AnsiString&) {
  RaiseNew<EFPSpreadsheet>("Reading the format " + TsWorkbook::FormatName(sfOpenDocument) + " is not supported by this build");
}

}  // namespace fpsheet_io
