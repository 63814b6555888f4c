// The sound layer's routine interface: players that play sound files and
// streams on the default output device and record the default input into
// WAV files, over the sound libraries (soundlibs.h).
//
// A caller addresses a player by a whole number of its choice, the player
// index; the table keeps one player per index.  A player is set up (its
// inputs, outputs, begin and end procedures) and then started; it runs on a
// thread of its own (Tuos_Player), reads its inputs block by block, mixes
// them, and writes the blocks to every output until its inputs end or it is
// stopped.  The begin procedure is queued to the main thread when the run
// starts, the end procedure when it ends (TThread::Queue: the player does
// not wait for them), so they run on the main thread from its loop.
//
// Every routine is called on the main thread.  The routines that make
// players need the libraries loaded (false or -1 otherwise); the others do
// nothing for an index that has no player.  Formats: an output takes the
// sample rate and channel count of the player's first input that opens; a
// recording is 16-bit PCM WAV.
#pragma once

#include <functional>

#include "platform/rtl/types.h"

// A begin or end procedure.
using TUosProc = std::function<void()>;

// The layer's version: major * 10000 + minor * 100 + patch.
inline constexpr Integer UosVersion = 10000;

// Loads the four libraries from the given files (soundlibs.h: 0, or the
// negative number of the first that failed).
Integer uos_LoadLib(const AnsiString& PortAudioFileName, const AnsiString& SndFileFileName,
                    const AnsiString& Mpg123FileName, const AnsiString& SoundTouchFileName);
// Stops and frees every player (running the end procedures they queue
// meanwhile), then unloads the libraries; when a player that is being freed
// further up the call chain remains, they are unloaded as it goes, and no
// player can be made until then.
void uos_UnloadLib();
// Loaded, and no unload waiting.
bool uos_LibLoaded();
Integer uos_GetVersion();

// A new player at the index; a player the index had is told to stop and
// leaves the table.  False when the libraries are not loaded.
bool uos_CreatePlayer(Integer PlayerIndex);

// Outputs and inputs of a player not started yet; each gives its number
// among the player's outputs or inputs, -1 when it cannot be added.
// The default output device (opened when the run starts).
Integer uos_AddIntoDevOut(Integer PlayerIndex);
// A WAV file, 16-bit PCM (made when the run starts).
Integer uos_AddIntoFile(Integer PlayerIndex, const AnsiString& FileName);
// A sound file, opened at once: -1 when it is missing or no format the
// libraries read.
Integer uos_AddFromFile(Integer PlayerIndex, const AnsiString& FileName);
// An http:// or ftp:// stream, fetched while it plays (never held whole):
// MP3, or a format libsndfile reads from the front.  Connected when the run
// starts; a stream that cannot be fetched or read plays nothing.
Integer uos_AddFromURL(Integer PlayerIndex, const AnsiString& URL);
// The default input device: 44100 Hz, two channels.
Integer uos_AddFromDevIn(Integer PlayerIndex);
// A volume stage on an input: its samples are multiplied by the factors
// (left channel, right channel) while it is on; added switched off.
// The input's number, -1 for no such input.
Integer uos_InputAddDSPVolume(Integer PlayerIndex, Integer InputIndex, double VolLeft, double VolRight);
void uos_InputSetDSPVolume(Integer PlayerIndex, Integer InputIndex, double VolLeft, double VolRight, bool Enable);
void uos_BeginProc(Integer PlayerIndex, TUosProc Proc);
void uos_EndProc(Integer PlayerIndex, TUosProc Proc);

// Starts the run.
void uos_Play(Integer PlayerIndex);
// Holds a running player (its device is stopped) until RePlay or Stop.
void uos_Pause(Integer PlayerIndex);
void uos_RePlay(Integer PlayerIndex);
// Ends the run: the player stops after the block under way.
void uos_Stop(Integer PlayerIndex);

// -1 no player, 0 stopped (not started, or its run ended), 1 playing, 2
// paused.
Integer uos_GetStatus(Integer PlayerIndex);
// The frames an input has given so far; -1 for no such input.
Int64 uos_InputPosition(Integer PlayerIndex, Integer InputIndex);
