// The rows of the common-controls importer for image lists, the progress
// bar, the status bar with its panels, the tool bar and tool buttons, the
// page control, tab sheets, the tab control and the popup notifier, with
// the tab-control and status-bar event types.  vpi_Common joins them to the
// other families' rows.
#pragma once

#include <span>

#include "core/vpi_binding.h"

std::span<const TTypeRow> BarsTypeRows();
std::span<const TClassRow> BarsClassRows();
std::span<const TEventRow> BarsEventRows();
