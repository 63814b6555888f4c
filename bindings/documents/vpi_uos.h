// The sound bindings (TvpUOSImport, an optional importer the host hands
// over): ten routines that load the sound libraries from the program's
// folder, play sound files and streams, record the default input into a WAV
// file and pause, resume and stop players by index (platform/sound).
//
// A begin or end procedure (BeginProc, EndProc: the script's @Proc, 0 for
// none) is kept by a TUosHelperProc that the player thread queues to the
// main thread; script code never runs on a player thread.
#pragma once

#include "core/vpi_binding.h"

VP_TABLE_IMPORTER(TvpUOSImport)

// The unit's end: the players still running are stopped and the libraries
// unloaded, before what the procedures they queue use goes.
void DoneUosUnit();
