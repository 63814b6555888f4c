// Threads of the platform (TThread) and the calls they hand to the main
// thread.
//
// A thread object is made suspended: Start (or Resume) runs Execute on a
// system thread of its own.  Before the first thread starts, IsMultiThread is
// set, so that the shared reference counts lock from then on.
//
// Synchronize and Queue post a call to the main thread and wake its loop
// (WakeMainThread, which the application object sets); the main thread runs
// posted calls in CheckSynchronize, from its loop, ProcessMessages and every
// WaitFor it makes.  Synchronize waits until the call has run and raises its
// exception in the calling thread; Queue does not wait (its exception goes to
// the application-wide handler).  On the main thread both run the call at
// once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <pthread.h>

#include "platform/classes/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtti.h"
#include "platform/rtl/types.h"

VP_ENUM(TThreadPriority, tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical)

// A system thread's identity (pthread_t).
using TThreadID = QWord;
using TThreadMethod = std::function<void()>;

class TThread : public TObject {
  VP_CLASS(TThread, TObject)
 public:
  // A thread with an empty body, not started.
  TThread() = default;
  // Ends a running thread first: Terminate, then wait for it (running the
  // calls it posts meanwhile).
  void BeforeDestruction() override;

  // Runs Execute on a new system thread.  EThread when the thread was
  // started before or the system refuses.
  void Start();
  // Starts a thread that was never started; nothing for a running one.
  void Resume();
  // A started thread cannot be suspended safely here: raises EThread.  A
  // thread never started is suspended already.
  void Suspend();
  // Sets Terminated (Execute tests it), then calls TerminatedSet.
  void Terminate() {
    FTerminated = true;
    TerminatedSet();
  }
  // Waits until Execute has returned and gives ReturnValue.  On the main
  // thread the calls that threads post run while it waits (at least every
  // 100 ms), and every call the thread posted has run when it returns.
  // EThread for a thread never started, for one that frees itself, and for
  // a thread waiting for itself.
  Integer WaitFor();
  // Releases the system thread of a thread that has finished (or waits for
  // it to finish first): its stack and handle go, the object stays.  Any
  // thread may call it, more than one at once; the first does the work.
  void ReleaseSystemThread();

  // The object of the calling thread: ours for the threads we started, an
  // object that stands for the thread otherwise (ExternalThread True), the
  // same one each time.
  static TThread* CurrentThread();
  static LongWord ProcessorCount();
  static bool IsSingleProcessor() { return ProcessorCount() <= 1; }

  bool FreeOnTerminate = false;
  // The thread's handle and identifier (the same number here); 0 before
  // the thread starts.
  TThreadID Handle() const { return FThreadID; }
  TThreadID ThreadID() const { return FThreadID; }
  bool ExternalThread() const { return FExternal; }
  TThreadPriority Priority() const { return FPriority; }
  // Kept and reported; threads of ordinary processes on Linux share one
  // scheduling priority.
  void SetPriority(TThreadPriority AValue) { FPriority = AValue; }
  bool Suspended() const { return !FStarted && !FExternal; }
  // True: Suspend; False: Resume.
  void SetSuspended(bool AValue);
  bool Finished() const { return FFinished; }
  bool Terminated() const { return FTerminated; }
  Integer ReturnValue = 0;
  // The exception that ended Execute, nil when none (freed with the thread).
  Exception* FatalException() const { return FFatalException; }

  // Called on the main thread after Execute has returned.
  TNotifyEvent OnTerminate;

  // AMethod on the main thread; AThread is informative (may be nil).
  static void Synchronize(TThread* AThread, const TThreadMethod& AMethod);
  static void Queue(TThread* AThread, const TThreadMethod& AMethod);
  // On the main thread: whether it is running, below the caller, a call
  // that AThread posted with Synchronize (AThread cannot end before that
  // call returns, so the caller must not wait for it).
  static bool WaitsForMainThreadCall(const TThread* AThread);
  // On a thread we started: whether a call it waited for (Synchronize)
  // freed its object.  Its Execute then returns at once, touching nothing
  // of the object; the base class ends the thread without it.
  static bool ObjectGone();

 protected:
  // The thread's body; the base class has none.
  virtual void Execute() {}
  // Called by Terminate on the calling thread: a thread that waits for
  // something other than time is woken here.
  virtual void TerminatedSet() {}
  // Runs on the thread after Execute: calls OnTerminate on the main thread
  // (Synchronize) when it is assigned.
  virtual void DoTerminate();
  void Synchronize(const TThreadMethod& AMethod) { Synchronize(this, AMethod); }
  void Queue(const TThreadMethod& AMethod) { Queue(this, AMethod); }
  // The system thread's stack in bytes, set before Start; 0 for the
  // system's default.  A small stack costs less to make and to free.
  void SetStackSize(LongWord ABytes) { FStackSize = ABytes; }

 private:
  friend struct TThreadStarter;
  friend void EndRunningThreads();
  // After EndRunningThreads saw it finish: joined, and freed when it frees
  // itself.
  void EndedAtExit();
  void Run();
  void Finish();
  void WaitUntilFinished();
  // Frees a self-freeing thread from the main thread once nothing waits.
  void ReleaseWhenDone();

  static void* ThreadMain(void* AThread);
  // The system thread, while FJoinable (not joined or detached yet).
  pthread_t FSystemThread{};
  // 0: the system thread is not released, 1: being released, 2: released.
  std::atomic<int> FReleased{0};
  LongWord FStackSize = 0;
  std::atomic<TThreadID> FThreadID{0};
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FTerminated{false};
  bool FExternal = false;
  TThreadPriority FPriority = tpNormal;
  Exception* FFatalException = nullptr;
  Integer FWaiters = 0;
  bool FFreePending = false;
  bool FJoinable = false;
};

// The identity of the calling thread, and of the main thread (the one that
// first used this unit, normally the program's first thread).
TThreadID GetCurrentThreadId();
TThreadID MainThreadID();
bool IsMainThread();

// On the main thread: runs the calls posted so far (waiting up to
// ATimeoutMs for the first when none is there).  True when it ran any.
bool CheckSynchronize(Integer ATimeoutMs = 0);
// Whether calls are waiting.
bool SynchronizePending();
// On the main thread, when the program ends: the threads still running are
// told to terminate and waited for (a few seconds at most), the calls they
// post from now on are dropped unrun and those not run yet with them, and
// those that free themselves are freed.  Also run at exit, before the
// globals go, when the program did not call it.  Once every thread has
// ended, new threads may start again.
void EndRunningThreads();
// Called (on any thread) after a call was posted, to wake the main loop;
// the application object sets it.
void SetWakeMainThread(void (*AWake)());
