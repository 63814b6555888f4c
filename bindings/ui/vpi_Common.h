// The common controls' importer (the sixth built-in one): its table joins
// the rows of the units of each control family (vpi_CommonBars: image
// lists, bars, tool buttons, pages and tabs, the popup notifier;
// vpi_CommonViews: the tree and list views).
#pragma once

#include "core/vpi_binding.h"

VP_TABLE_IMPORTER(TCommonImport)

void RegisterCommonImporter();
void UnregisterCommonImporter();
