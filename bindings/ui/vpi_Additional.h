// The bindings of the additional controls: bitmap and speed buttons, static
// text, image, shape, bevel, labelled edit, splitter, tray icon, masked
// edit, check list box, scroll box, application properties, pair splitter,
// colour boxes, and the platform's string grid and value list editor.
#pragma once

#include "core/vpi_binding.h"

VP_TABLE_IMPORTER(TAdditionalImport)

void RegisterAdditionalImporter();
void UnregisterAdditionalImporter();
