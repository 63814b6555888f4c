// The bindings of the common controls: image lists, progress bar, status
// bar with its panels, tool bar and tool buttons, page control, tab sheets,
// tab control and the popup notifier, with the tab-control and status-bar
// event adapters.
#pragma once

#include "core/vpi_binding.h"

VP_TABLE_IMPORTER(TCommonImport)

void RegisterCommonImporter();
void UnregisterCommonImporter();
