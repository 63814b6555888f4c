// The grid and extra controls for scripts: the extended and data-aware
// grids with their columns, the labelled edits and combos, the embedded
// buttons and the edits with a button, the forms bar, the barcode hook and
// the frame class of scripts, with the grid's event adapters.
// TZelvoraImport is the first of the host's optional importers.
#pragma once

#include "core/vpi_binding.h"

VP_TABLE_IMPORTER(TZelvoraImport)
