// The player thread and the table of players behind the routines of
// uos_flat.h.
#include "platform/sound/uos_player.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "platform/sound/soundlibs.h"

VP_IMPLEMENT_CLASS(Tuos_Player)

namespace {

// Adds AFrames frames of AInput (AInputChannels wide) into AMix
// (AMixChannels wide): channel c takes the input's channel c modulo its
// count (a mono input fills every channel); the volume stage scales the
// even channels by the left factor and the odd ones by the right.
void MixInto(float* AMix, Integer AMixChannels, const float* AInput, Integer AInputChannels, Integer AFrames,
             const TUosInput& AFrom) {
  const bool scaled = AFrom.VolumeOn;
  const float left = scaled ? static_cast<float>(AFrom.VolumeLeft.load()) : 1.0f;
  const float right = scaled ? static_cast<float>(AFrom.VolumeRight.load()) : 1.0f;
  const std::size_t samples = static_cast<std::size_t>(AFrames) * static_cast<std::size_t>(AMixChannels);
  // The usual cases in loops the compiler vectorises.
  if (AInputChannels == AMixChannels && !scaled) {
    for (std::size_t i = 0; i < samples; ++i) AMix[i] += AInput[i];
    return;
  }
  if (AInputChannels == AMixChannels && AMixChannels == 2) {
    for (std::size_t i = 0; i < samples; i += 2) {
      AMix[i] += AInput[i] * left;
      AMix[i + 1] += AInput[i + 1] * right;
    }
    return;
  }
  for (Integer f = 0; f < AFrames; ++f)
    for (Integer c = 0; c < AMixChannels; ++c)
      AMix[f * AMixChannels + c] += AInput[f * AInputChannels + c % AInputChannels] * (c % 2 ? right : left);
}

}  // namespace

void Tuos_Player::Play() {
  if (!Suspended()) return;
  FStatus = 1;
  try {
    Start();
  } catch (...) {
    FStatus = 0;
    throw;
  }
}

void Tuos_Player::Pause() {
  std::lock_guard lock(FLock);
  if (FStatus != 1) return;
  FPaused = true;
  FStatus = 2;
}

void Tuos_Player::RePlay() {
  std::lock_guard lock(FLock);
  if (FStatus != 2) return;
  FPaused = false;
  FStatus = 1;
  FWake.notify_all();
}

void Tuos_Player::Stop() {
  {
    std::lock_guard lock(FLock);
    FStopped = true;
    FWake.notify_all();
  }
  // A read that waits for a stream or a device ends.
  for (const auto& input : Inputs) input->Abort();
}

bool Tuos_Player::Proceed() {
  std::unique_lock lock(FLock);
  if (FPaused && !Ending()) {
    for (const auto& output : Outputs) output->Pause();
    // Terminate (the program ending) sets no signal: looked at now and then.
    while (FPaused && !Ending()) FWake.wait_for(lock, std::chrono::milliseconds(100));
    for (const auto& output : Outputs) output->Resume();
  }
  return !Ending();
}

void Tuos_Player::Execute() {
  if (BeginProc) Queue(BeginProc);
  try {
    Run();
  } catch (...) {
    // A failure of a library ends the run like the end of its input.
  }
  for (const auto& output : Outputs) output->Close(!Ending());
  {
    std::lock_guard lock(FLock);
    FStatus = 0;
  }
  if (EndProc) Queue(EndProc);
}

void Tuos_Player::Run() {
  std::vector<TUosInput*> live;
  for (const auto& input : Inputs) {
    input->Ending = [this] { return Ending(); };
    if (!Ending() && input->Open()) live.push_back(input.get());
  }
  if (live.empty() || Ending()) return;
  const Integer rate = live.front()->SampleRate, channels = live.front()->Channels;
  std::vector<TUosOutput*> outputs;
  for (const auto& output : Outputs)
    if (output->Open(rate, channels)) outputs.push_back(output.get());
  std::vector<float> mix(static_cast<std::size_t>(UosBlockFrames * channels)), block;
  while (Proceed()) {
    std::fill(mix.begin(), mix.end(), 0.0f);
    Integer frames = 0;
    for (auto it = live.begin(); it != live.end();) {
      TUosInput& input = **it;
      block.resize(static_cast<std::size_t>(UosBlockFrames * input.Channels));
      const Integer n = input.Read(block.data(), UosBlockFrames);
      if (n <= 0) {
        it = live.erase(it);
        continue;
      }
      input.Position += n;
      MixInto(mix.data(), channels, block.data(), input.Channels, n, input);
      frames = std::max(frames, n);
      ++it;
    }
    if (frames == 0) break;
    std::erase_if(outputs, [&](TUosOutput* AOutput) { return !AOutput->Write(mix.data(), frames); });
  }
}

// --- The table of players -------------------------------------------------------------------

namespace {

std::map<Integer, Tuos_Player*> gPlayers;
// Players that left the table while running: freed once their run ended.
std::vector<Tuos_Player*> gLeaving;
// The players that exist; the libraries are unloaded when the last goes
// while an unload waits for it.
Integer gLivePlayers = 0;
bool gUnloadWaits = false;

// Freeing a player runs the calls that threads have posted, script
// procedures among them, which may use the routines again: each is taken
// out of the lists before it is freed.
void FreeEndedPlayers() {
  for (auto it = gLeaving.begin(); it != gLeaving.end();) {
    if (!(*it)->Finished()) {
      ++it;
      continue;
    }
    Tuos_Player* player = *it;
    gLeaving.erase(it);
    player->Free();
    it = gLeaving.begin();
  }
}

Tuos_Player* PlayerAt(Integer AIndex) {
  auto it = gPlayers.find(AIndex);
  return it == gPlayers.end() ? nullptr : it->second;
}

// The player at the index while it can still be set up (not started).
Tuos_Player* NewPlayerAt(Integer AIndex) {
  Tuos_Player* player = PlayerAt(AIndex);
  return player && player->Suspended() ? player : nullptr;
}

template <class T>
Integer AddTo(std::vector<std::unique_ptr<T>>& AList, std::unique_ptr<T> AItem) {
  if (!AItem) return -1;
  AList.push_back(std::move(AItem));
  return static_cast<Integer>(AList.size()) - 1;
}

TUosInput* InputOf(Integer APlayerIndex, Integer AInputIndex) {
  Tuos_Player* player = PlayerAt(APlayerIndex);
  if (!player || AInputIndex < 0 || AInputIndex >= static_cast<Integer>(player->Inputs.size())) return nullptr;
  return player->Inputs[static_cast<std::size_t>(AInputIndex)].get();
}

}  // namespace

Tuos_Player::TLiveCount::TLiveCount() { ++gLivePlayers; }

Tuos_Player::TLiveCount::~TLiveCount() {
  if (--gLivePlayers == 0 && gUnloadWaits) {
    gUnloadWaits = false;
    UnloadSoundLibs();
  }
}

Integer uos_LoadLib(const AnsiString& PortAudioFileName, const AnsiString& SndFileFileName,
                    const AnsiString& Mpg123FileName, const AnsiString& SoundTouchFileName) {
  // Loaded again before a waiting unload happened: they stay.
  if (gUnloadWaits) {
    gUnloadWaits = false;
    return 0;
  }
  const AnsiString names[kSoundLibraryCount] = {PortAudioFileName, SndFileFileName, Mpg123FileName,
                                                SoundTouchFileName};
  return LoadSoundLibs(names);
}

void uos_UnloadLib() {
  if (!SoundLibsLoaded() || gUnloadWaits) return;
  gUnloadWaits = true;
  // Freeing waits for each run to end, running the procedures it queues,
  // which may start players again (they are refused) or free some.
  while (!gPlayers.empty() || !gLeaving.empty()) {
    for (auto& [index, player] : gPlayers) gLeaving.push_back(player);
    gPlayers.clear();
    for (Tuos_Player* player : gLeaving) player->Stop();
    Tuos_Player* player = gLeaving.back();
    gLeaving.pop_back();
    player->Free();
  }
  // Now, or when a player that is being freed further up goes.
  if (gLivePlayers == 0 && gUnloadWaits) {
    gUnloadWaits = false;
    UnloadSoundLibs();
  }
}

bool uos_LibLoaded() { return SoundLibsLoaded() && !gUnloadWaits; }

Integer uos_GetVersion() { return UosVersion; }

bool uos_CreatePlayer(Integer PlayerIndex) {
  if (!uos_LibLoaded()) return false;
  FreeEndedPlayers();
  // A procedure that ran meanwhile may have unloaded the libraries.
  if (!uos_LibLoaded()) return false;
  if (Tuos_Player* old = PlayerAt(PlayerIndex)) {
    old->Stop();
    // One never started has no run to wait for.
    if (old->Suspended())
      old->Free();
    else
      gLeaving.push_back(old);
  }
  gPlayers[PlayerIndex] = new Tuos_Player();
  return true;
}

Integer uos_AddIntoDevOut(Integer PlayerIndex) {
  Tuos_Player* player = NewPlayerAt(PlayerIndex);
  return player ? AddTo(player->Outputs, NewDeviceOutput()) : -1;
}

Integer uos_AddIntoFile(Integer PlayerIndex, const AnsiString& FileName) {
  Tuos_Player* player = NewPlayerAt(PlayerIndex);
  return player ? AddTo(player->Outputs, NewFileOutput(FileName)) : -1;
}

Integer uos_AddFromFile(Integer PlayerIndex, const AnsiString& FileName) {
  Tuos_Player* player = NewPlayerAt(PlayerIndex);
  return player ? AddTo(player->Inputs, NewFileInput(FileName)) : -1;
}

Integer uos_AddFromURL(Integer PlayerIndex, const AnsiString& URL) {
  Tuos_Player* player = NewPlayerAt(PlayerIndex);
  return player ? AddTo(player->Inputs, NewURLInput(URL)) : -1;
}

Integer uos_AddFromDevIn(Integer PlayerIndex) {
  Tuos_Player* player = NewPlayerAt(PlayerIndex);
  return player ? AddTo(player->Inputs, NewDeviceInput()) : -1;
}

Integer uos_InputAddDSPVolume(Integer PlayerIndex, Integer InputIndex, double VolLeft, double VolRight) {
  TUosInput* input = InputOf(PlayerIndex, InputIndex);
  if (!input) return -1;
  input->VolumeAdded = true;
  input->VolumeLeft = VolLeft;
  input->VolumeRight = VolRight;
  return InputIndex;
}

void uos_InputSetDSPVolume(Integer PlayerIndex, Integer InputIndex, double VolLeft, double VolRight, bool Enable) {
  TUosInput* input = InputOf(PlayerIndex, InputIndex);
  if (!input || !input->VolumeAdded) return;
  input->VolumeLeft = VolLeft;
  input->VolumeRight = VolRight;
  input->VolumeOn = Enable;
}

void uos_BeginProc(Integer PlayerIndex, TUosProc Proc) {
  if (Tuos_Player* player = NewPlayerAt(PlayerIndex)) player->BeginProc = std::move(Proc);
}

void uos_EndProc(Integer PlayerIndex, TUosProc Proc) {
  if (Tuos_Player* player = NewPlayerAt(PlayerIndex)) player->EndProc = std::move(Proc);
}

void uos_Play(Integer PlayerIndex) {
  if (Tuos_Player* player = PlayerAt(PlayerIndex)) player->Play();
}

void uos_Pause(Integer PlayerIndex) {
  if (Tuos_Player* player = PlayerAt(PlayerIndex)) player->Pause();
}

void uos_RePlay(Integer PlayerIndex) {
  if (Tuos_Player* player = PlayerAt(PlayerIndex)) player->RePlay();
}

void uos_Stop(Integer PlayerIndex) {
  if (Tuos_Player* player = PlayerAt(PlayerIndex)) player->Stop();
}

Integer uos_GetStatus(Integer PlayerIndex) {
  Tuos_Player* player = PlayerAt(PlayerIndex);
  return player ? player->Status() : -1;
}

Int64 uos_InputPosition(Integer PlayerIndex, Integer InputIndex) {
  TUosInput* input = InputOf(PlayerIndex, InputIndex);
  return input ? input->Position.load() : -1;
}
