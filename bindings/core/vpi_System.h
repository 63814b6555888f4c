// System classes for scripts (TMoSystemImport, an optional importer the
// host hands over): the timers TTimer and TIdleTimer, the child process
// TProcess with its pipe streams, and TIniFile.  Published properties and
// events are reached through the type information; the importer adds the
// members the classes do not publish.
#pragma once

#include "core/vpi_binding.h"

VP_TABLE_IMPORTER(TMoSystemImport)
