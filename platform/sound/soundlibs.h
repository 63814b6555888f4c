// The four sound libraries: PortAudio (output and input devices), libsndfile
// (reading WAV, FLAC, Ogg/Vorbis and the other formats it knows, writing
// WAV), mpg123 (MP3 files and streams) and SoundTouch (its C interface;
// only checked, nothing calls it).  They are opened at run time from the
// file names the caller gives (uos_LoadLib), never linked, so a program
// runs without them and learns of a missing one from a result.
//
// SoundLibs() gives their functions under their own names while they are
// loaded: SoundLibs().Pa_WriteStream(...).  A new call is one more line in
// VP_SOUND_FUNCTIONS.
#pragma once

#include <mpg123.h>
#include <portaudio.h>
#include <sndfile.h>

#include "platform/rtl/dynlibs.h"
#include "platform/rtl/types.h"

// SoundTouch's C interface (its header declares Windows names globally).
extern "C" unsigned int soundtouch_getVersionId();

// X(library, function): the functions the sound layer calls, with the
// library that has each.
#define VP_SOUND_FUNCTIONS(X)           \
  X(PortAudio, Pa_Initialize)           \
  X(PortAudio, Pa_Terminate)            \
  X(PortAudio, Pa_GetDefaultInputDevice)  \
  X(PortAudio, Pa_GetDefaultOutputDevice) \
  X(PortAudio, Pa_GetDeviceInfo)        \
  X(PortAudio, Pa_OpenStream)           \
  X(PortAudio, Pa_CloseStream)          \
  X(PortAudio, Pa_StartStream)          \
  X(PortAudio, Pa_StopStream)           \
  X(PortAudio, Pa_AbortStream)          \
  X(PortAudio, Pa_ReadStream)           \
  X(PortAudio, Pa_WriteStream)          \
  X(SndFile, sf_open)                   \
  X(SndFile, sf_open_virtual)           \
  X(SndFile, sf_close)                  \
  X(SndFile, sf_command)                \
  X(SndFile, sf_readf_float)            \
  X(SndFile, sf_writef_float)           \
  X(Mpg123, mpg123_init)                \
  X(Mpg123, mpg123_new)                 \
  X(Mpg123, mpg123_delete)              \
  X(Mpg123, mpg123_param)               \
  X(Mpg123, mpg123_open)                \
  X(Mpg123, mpg123_open_feed)           \
  X(Mpg123, mpg123_close)               \
  X(Mpg123, mpg123_feed)                \
  X(Mpg123, mpg123_read)                \
  X(Mpg123, mpg123_getformat)           \
  X(SoundTouch, soundtouch_getVersionId)

enum TSoundLibrary { PortAudio, SndFile, Mpg123, SoundTouch, kSoundLibraryCount };

struct TSoundLibs {
  VP_SOUND_FUNCTIONS(VP_LAZY_MEMBER_OF)
};

// Opens the libraries from the four files (in TSoundLibrary order) and
// starts PortAudio and mpg123.  0 when all are ready (also when they were
// already), else the negative number of the first library that failed (-1
// PortAudio, -2 libsndfile, -3 mpg123, -4 SoundTouch: the file cannot be
// opened, lacks a function, or does not start), and nothing stays loaded.
Integer LoadSoundLibs(const AnsiString (&AFileNames)[kSoundLibraryCount]);
// Stops PortAudio and closes the libraries; nothing when none are loaded.
// The caller has ended every stream first.
void UnloadSoundLibs();
bool SoundLibsLoaded();
// The functions of the loaded libraries (all nil when none are).
const TSoundLibs& SoundLibs();
