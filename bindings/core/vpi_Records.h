// The host records every binding's declarations use: TPoint (X, Y), TRect
// (Left, Top, Right, Bottom), both of signed 32-bit fields, and the format
// settings record TFormatSettings (a buffer of the platform's 376 bytes
// without fields for scripts).  TRecordsImport is the first importer every
// compilation creates.
#pragma once

#include "core/vpi_binding.h"

VP_TABLE_IMPORTER(TRecordsImport)

// The size scripts know the format settings record by.
inline constexpr Integer FormatSettingsRecordSize = 376;

// The unit's start-up and end: puts TRecordsImport in its place among the
// built-in importers, and takes it out again.
void RegisterRecordsImporter();
void UnregisterRecordsImporter();
