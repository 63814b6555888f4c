// The spreadsheet bindings (TSpradSheetImport, an optional importer the
// host hands over after the sound importer and before the JSON one): the
// enumeration and set types of the spreadsheet model, the colour type
// names, five constants, GetColString, and the workbook, worksheet,
// workbook source and palette classes with their members
// (platform/sheet/fpsheet.h).  Set results travel as the address of 4
// bytes: the worksheet's own option set for Options, else one of three
// buffers of the unit, which a later read of the same kind overwrites.
#pragma once

#include "core/vpi_binding.h"

VP_TABLE_IMPORTER(TSpradSheetImport)
