// vpi_DataControls: the data controls for scripts and stored forms.
// TDCImport, the ninth built-in importer, registers the navigator's two
// types, the data control classes (so that form texts name them) and, on
// each control that shows one field, the read-only property Field (the
// field's address; 0 while the control is not linked to an open dataset's
// field).  Everything else scripts reach through the published properties.
#pragma once

#include "core/vpi_binding.h"

VP_TABLE_IMPORTER(TDCImport)

void RegisterDCImporter();
void UnregisterDCImporter();
