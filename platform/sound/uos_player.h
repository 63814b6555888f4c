// The player thread of the sound layer and the inputs and outputs it runs
// (uos_flat.h is the interface).  Samples travel as interleaved 32-bit
// floats.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/classes/threads.h"
#include "platform/sound/uos_flat.h"

// The frames of one block.
inline constexpr Integer UosBlockFrames = 1024;

// A source of samples.  Open runs on the player's thread (a file input is
// open already); then SampleRate and Channels hold.  Abort may come from
// another thread: it ends a read that waits.
class TUosInput {
 public:
  virtual ~TUosInput() = default;
  virtual bool Open() { return true; }
  // Up to AFrames frames into ABuffer (AFrames * Channels floats); 0 at the
  // end (or after a failure).
  virtual Integer Read(float* ABuffer, Integer AFrames) = 0;
  virtual void Abort() {}

  // Set by the player before Open: true once the run is to end, so that a
  // read that waits gives up.
  std::function<bool()> Ending;
  Integer SampleRate = 0;
  Integer Channels = 0;
  std::atomic<Int64> Position{0};
  // The volume stage.
  bool VolumeAdded = false;
  std::atomic<bool> VolumeOn{false};
  std::atomic<double> VolumeLeft{1.0}, VolumeRight{1.0};
};

// A destination of samples, opened when the run starts with the format of
// the player's first input.
class TUosOutput {
 public:
  virtual ~TUosOutput() = default;
  virtual bool Open(Integer ASampleRate, Integer AChannels) = 0;
  // False when the output failed (it is dropped).
  virtual bool Write(const float* ABuffer, Integer AFrames) = 0;
  // At the end of the run, before the end procedure is queued: what was
  // written is played out (ADrain; a stopped run is silent at once) or
  // complete on disk, and the device or file is free again.
  virtual void Close(bool ADrain) {}
  virtual void Pause() {}
  virtual void Resume() {}
};

std::unique_ptr<TUosInput> NewFileInput(const AnsiString& AFileName);
std::unique_ptr<TUosInput> NewURLInput(const AnsiString& AURL);
std::unique_ptr<TUosInput> NewDeviceInput();
std::unique_ptr<TUosOutput> NewDeviceOutput();
std::unique_ptr<TUosOutput> NewFileOutput(const AnsiString& AFileName);

class Tuos_Player : public TThread {
  VP_CLASS(Tuos_Player, TThread)
 public:
  Tuos_Player() = default;

 private:
  // Counts the players that exist, first of the members so that it goes
  // after the inputs and outputs: the libraries are unloaded only once no
  // player is left to close anything (a player freed while the routines
  // unload, from a procedure that ran meanwhile).
  struct TLiveCount {
    TLiveCount();
    ~TLiveCount();
  } FLiveCount;

 public:
  // Set up before the run starts.
  std::vector<std::unique_ptr<TUosInput>> Inputs;
  std::vector<std::unique_ptr<TUosOutput>> Outputs;
  TUosProc BeginProc, EndProc;

  // From the main thread.
  void Play();
  void Pause();
  void RePlay();
  void Stop();
  Integer Status() const { return FStatus; }

 protected:
  void Execute() override;

 private:
  void Run();
  // Waits while paused; false when the run is to end.
  bool Proceed();
  bool Ending() { return FStopped || Terminated(); }

  std::mutex FLock;
  std::condition_variable FWake;
  bool FPaused = false;
  std::atomic<bool> FStopped{false};
  std::atomic<Integer> FStatus{0};
};
