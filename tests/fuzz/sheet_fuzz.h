// The spreadsheet fuzz targets' shared work: an input read as a workbook of
// one format (the option byte chooses among the format's readers and
// settings), every worksheet's cells shown, and the workbook written again
// in every format (which compiles its formulas for the Excel files).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sheet/fpsheet.h"

namespace fuzz {

int ReadSheetInput(const std::uint8_t* AData, std::size_t ASize, TsSpreadsheetFormat AFormat);

}  // namespace fuzz
