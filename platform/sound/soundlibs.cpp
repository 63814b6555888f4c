#include "platform/sound/soundlibs.h"

namespace {

TSoundLibs gLibs;
void* gHandles[kSoundLibraryCount] = {};
bool gLoaded = false;

void CloseHandles() {
  for (void*& handle : gHandles) {
    if (handle) dlclose(handle);
    handle = nullptr;
  }
  gLibs = TSoundLibs();
}

// PortAudio tries the JACK server when it starts, and the JACK library
// writes its attempts to standard error; the sound layer reports through
// its results, so those messages are dropped.
void QuietJack(void* APortAudio) {
  using TMessageFunction = void (*)(void (*)(const char*));
  for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
    if (auto set = reinterpret_cast<TMessageFunction>(dlsym(APortAudio, name))) set([](const char*) {});
}

// The libraries' own start; false when one refuses.
bool StartLibraries(Integer& AFailed) {
  if (gLibs.mpg123_init() != MPG123_OK) {
    AFailed = -(Mpg123 + 1);
    return false;
  }
  QuietJack(gHandles[PortAudio]);
  if (gLibs.Pa_Initialize() != paNoError) {
    AFailed = -(PortAudio + 1);
    return false;
  }
  return true;
}

}  // namespace

Integer LoadSoundLibs(const AnsiString (&AFileNames)[kSoundLibraryCount]) {
  if (gLoaded) return 0;
  static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_SOUND_FUNCTIONS(VP_LAZY_SYMBOL_OF)};
  vp_detail::TLazyLibrary libraries[kSoundLibraryCount];
  for (int i = 0; i < kSoundLibraryCount; ++i) libraries[i] = {{AFileNames[i]}, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE};
  vp_detail::TLazyFailure failure;
  const bool opened = vp_detail::TryOpenLazyLibraries(libraries, kSymbols, gLibs, failure);
  for (int i = 0; i < kSoundLibraryCount; ++i) gHandles[i] = libraries[i].Handle;
  Integer failed = opened ? 0 : -(failure.Library + 1);
  if (failed || !StartLibraries(failed)) {
    CloseHandles();
    return failed;
  }
  gLoaded = true;
  return 0;
}

void UnloadSoundLibs() {
  if (!gLoaded) return;
  gLibs.Pa_Terminate();
  gLoaded = false;
  CloseHandles();
}

bool SoundLibsLoaded() { return gLoaded; }

const TSoundLibs& SoundLibs() { return gLibs; }
