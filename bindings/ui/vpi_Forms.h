// The bindings of forms, frames, the application and the screen.  For now
// the application object alone: TApplication with the members a program
// without forms needs (Terminate to end, ProcessMessages, its Title and
// ExeName).
#pragma once

#include "core/vpi_binding.h"

VP_TABLE_IMPORTER(TFormsImport)

// The unit's start-up and end: puts TFormsImport in its place among the
// importers every compilation creates, and takes it out again.
void RegisterFormsImporter();
void UnregisterFormsImporter();
