#include "platform/classes/threads.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/rtl/variants.h"

VP_IMPLEMENT_CLASS(TThread)

namespace {

TThreadID ThisThread() { return static_cast<TThreadID>(pthread_self()); }

// The main thread is the one that loaded the program (static
// initialisation runs on it).
const TThreadID gMainThread = ThisThread();

// A call posted to the main thread.
struct TPosted {
  TThreadMethod Method;
  // Synchronize waits for Done and takes Error; a queued call is freed by
  // the main thread.
  bool Waiting = false;
  bool Done = false;
  // The thread object of the thread that posted it (nil when unknown).
  TThread* Poster = nullptr;
  // Set on the main thread when the call freed its poster's object: the
  // poster ends without touching it.
  bool PosterGone = false;
  std::exception_ptr Error;
  // Signalled (under gPostMutex) when a waited-for call has run: each
  // waiting thread has its own, so that one call wakes one thread.
  std::condition_variable Ran;
};

// What the threads share is never destroyed: a thread still ending while
// the program exits (one EndRunningThreads left blocked, or one that
// signals after it let go of the lock) must not meet the exit's
// destructors.  The mutex's destructor does nothing.
std::mutex gPostMutex;
static_assert(std::is_trivially_destructible_v<std::mutex>);
// Signalled when a call is posted or a thread ends (main-thread waits).
std::condition_variable& gPosted = *new std::condition_variable();
std::deque<TPosted*>& gQueue = *new std::deque<TPosted*>();
std::atomic<void (*)()> gWake{nullptr};
// The threads started and not finished yet, and whether the program is
// ending them (EndRunningThreads): from then on the calls they post are
// dropped, never run.
std::vector<TThread*>& gRunning = *new std::vector<TThread*>();
std::atomic<bool> gEnding{false};

// Queues the call; false, without queueing it, while the program is
// ending.
bool Post(TPosted* ACall) {
  {
    std::lock_guard lock(gPostMutex);
    if (gEnding) return false;
    gQueue.push_back(ACall);
  }
  gPosted.notify_all();
  if (auto wake = gWake.load()) wake();
  return true;
}

// The calling thread's object, when it is one of ours or was asked for.
thread_local TThread* tCurrent = nullptr;

// The threads whose waited-for calls the main thread runs now, innermost
// last (a call may wait for a thread, which runs other calls meanwhile).
std::vector<TPosted*> gRunningCalls;

// Set on a thread whose object a call it waited for freed: what is left of
// its run touches the object no more.
thread_local bool tObjectGone = false;

// Objects that stand for threads we did not start; freed when such a
// thread ends (the main thread's lives as long as the process).
struct TExternalHolder {
  TThread* Object = nullptr;
  ~TExternalHolder() {
    if (Object && !IsMainThread()) {
      Object->SetOwnedElsewhere(false);
      Object->Free();
    }
  }
};
thread_local TExternalHolder tExternal;

}  // namespace

// Makes the external object; a friend of TThread.
struct TThreadStarter {
  static TThread* External() {
    auto* thread = new TThread();
    thread->FExternal = true;
    thread->FStarted = true;
    thread->FThreadID = ThisThread();
    // Nobody but the platform releases it.
    thread->SetOwnedElsewhere(true);
    return thread;
  }
};

TThreadID GetCurrentThreadId() { return ThisThread(); }
TThreadID MainThreadID() { return gMainThread; }
bool IsMainThread() { return ThisThread() == gMainThread; }

void SetWakeMainThread(void (*AWake)()) { gWake = AWake; }

bool SynchronizePending() {
  std::lock_guard lock(gPostMutex);
  return !gQueue.empty();
}

bool CheckSynchronize(Integer ATimeoutMs) {
  if (!IsMainThread()) return false;
  bool ran = false;
  std::unique_lock lock(gPostMutex);
  if (gQueue.empty() && ATimeoutMs > 0)
    gPosted.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [] { return !gQueue.empty(); });
  while (!gQueue.empty()) {
    TPosted* call = gQueue.front();
    gQueue.pop_front();
    lock.unlock();
    ran = true;
    std::exception_ptr error;
    if (call->Waiting) gRunningCalls.push_back(call);
    try {
      call->Method();
    } catch (...) {
      if (call->Waiting)
        error = std::current_exception();
      else
        HandleApplicationException();
    }
    if (call->Waiting) gRunningCalls.pop_back();
    lock.lock();
    if (call->Waiting) {
      call->Error = error;
      call->Done = true;
      call->Ran.notify_one();
    } else {
      delete call;
    }
  }
  return ran;
}

void TThread::Synchronize(TThread*, const TThreadMethod& AMethod) {
  if (IsMainThread()) {
    AMethod();
    return;
  }
  TPosted call;
  call.Method = AMethod;
  call.Waiting = true;
  call.Poster = tCurrent;
  if (!Post(&call)) return;
  std::unique_lock lock(gPostMutex);
  call.Ran.wait(lock, [&] { return call.Done || gEnding; });
  if (!call.Done) {
    // The program is ending: the call is dropped unrun.
    std::erase(gQueue, &call);
    return;
  }
  if (call.PosterGone) {
    // The call freed this thread's object: an exception it raised has
    // nothing left to reach.
    tObjectGone = true;
    return;
  }
  if (call.Error) std::rethrow_exception(call.Error);
}

bool TThread::ObjectGone() { return tObjectGone; }

bool TThread::WaitsForMainThreadCall(const TThread* AThread) {
  if (!AThread || !IsMainThread()) return false;
  return std::any_of(gRunningCalls.begin(), gRunningCalls.end(),
                     [AThread](const TPosted* ACall) { return ACall->Poster == AThread; });
}

void TThread::Queue(TThread*, const TThreadMethod& AMethod) {
  if (IsMainThread()) {
    AMethod();
    return;
  }
  auto* call = new TPosted();
  call->Method = AMethod;
  if (!Post(call)) delete call;
}

TThread* TThread::CurrentThread() {
  if (tCurrent) return tCurrent;
  if (IsMainThread()) {
    static TThread* const main = TThreadStarter::External();
    tCurrent = main;
  } else {
    tExternal.Object = TThreadStarter::External();
    tCurrent = tExternal.Object;
  }
  return tCurrent;
}

LongWord TThread::ProcessorCount() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<LongWord>(n) : 1;
}

void TThread::Start() {
  if (FExternal || FStarted) RaiseNew<EThread>("Thread already started");
  if (gEnding) RaiseNew<EThread>("The program is ending: no thread starts");
  // Reference counts lock from before the first thread exists.
  if (!IsMultiThread) IsMultiThread = true;
  // Threads still running when the program ends are ended before the
  // globals they use go.
  static const bool atExit = std::atexit(EndRunningThreads) == 0;
  (void)atExit;
  FStarted = true;
  {
    std::lock_guard lock(gPostMutex);
    gRunning.push_back(this);
  }
  pthread_attr_t attributes;
  if (FStackSize > 0) {
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::max<std::size_t>(FStackSize, PTHREAD_STACK_MIN));
  }
  const int error = pthread_create(&FSystemThread, FStackSize > 0 ? &attributes : nullptr, &TThread::ThreadMain, this);
  if (FStackSize > 0) pthread_attr_destroy(&attributes);
  if (error != 0) {
    FStarted = false;
    {
      std::lock_guard lock(gPostMutex);
      std::erase(gRunning, this);
    }
    RaiseNew<EThread>(AnsiString("Failed to create new thread: ") + std::strerror(error));
  }
  FJoinable = true;
}

void* TThread::ThreadMain(void* AThread) {
  static_cast<TThread*>(AThread)->Run();
  return nullptr;
}

void TThread::Resume() {
  if (!FStarted && !FExternal) Start();
}

void TThread::Suspend() {
  if (FStarted) RaiseNew<EThread>("A running thread cannot be suspended");
}

void TThread::SetSuspended(bool AValue) {
  if (AValue)
    Suspend();
  else
    Resume();
}

void TThread::Run() {
  tCurrent = this;
  FThreadID = ThisThread();
  try {
    Execute();
  } catch (...) {
    if (tObjectGone) return;
    FFatalException = AcquireException(std::current_exception());
  }
  // The object went in a handler the thread waited for (the thread left
  // its list then).
  if (tObjectGone) return;
  Finish();
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::Finish() {
  try {
    DoTerminate();
  } catch (...) {
    if (tObjectGone) return;
    // The handler's exception ends nothing more: the thread is done.
    if (!FFatalException) FFatalException = AcquireException(std::current_exception());
  }
  if (tObjectGone) return;
  const bool freeItself = FreeOnTerminate;
  bool ending;
  {
    std::lock_guard lock(gPostMutex);
    FFinished = true;
    std::erase(gRunning, this);
    ending = gEnding;
  }
  gPosted.notify_all();
  // While the program ends, EndRunningThreads frees such a thread itself.
  if (freeItself && !ending) Queue([this] { ReleaseWhenDone(); });
}

void TThread::ReleaseWhenDone() {
  if (FWaiters > 0)
    FFreePending = true;
  else
    Free();
}

// On the main thread: runs what threads post until Execute has returned,
// and then what the thread posted before it finished.
void TThread::WaitUntilFinished() {
  for (;;) {
    CheckSynchronize();
    std::unique_lock lock(gPostMutex);
    if (FFinished) {
      lock.unlock();
      CheckSynchronize();
      return;
    }
    gPosted.wait_for(lock, std::chrono::milliseconds(100), [this] { return FFinished || !gQueue.empty(); });
  }
}

void TThread::ReleaseSystemThread() {
  int state = 0;
  if (FReleased.compare_exchange_strong(state, 1)) {
    if (FJoinable) {
      if (pthread_equal(FSystemThread, pthread_self()))
        pthread_detach(FSystemThread);
      else
        pthread_join(FSystemThread, nullptr);
    }
    FJoinable = false;
    FReleased = 2;
    FReleased.notify_all();
    return;
  }
  while (state != 2) {
    FReleased.wait(state);
    state = FReleased.load();
  }
}

Integer TThread::WaitFor() {
  if (FExternal || !FStarted) RaiseNew<EThread>("Cannot wait for a thread that was not started");
  if (ThisThread() == FThreadID) RaiseNew<EThread>("A thread cannot wait for itself");
  // Waited for by a call the thread waits for (a server's handler waiting
  // for its own connection), it could never end.
  if (WaitsForMainThreadCall(this)) RaiseNew<EThread>("A thread cannot be waited for by a call it waits for");
  if (FreeOnTerminate) RaiseNew<EThread>("Cannot wait for a thread that frees itself");
  if (IsMainThread()) {
    ++FWaiters;
    try {
      WaitUntilFinished();
    } catch (...) {
      --FWaiters;
      throw;
    }
    --FWaiters;
  }
  ReleaseSystemThread();
  const Integer result = ReturnValue;
  // A handler run meanwhile may have made the thread free itself.
  if (FFreePending && FWaiters == 0) Free();
  return result;
}

void EndRunningThreads() {
  if (!IsMainThread()) return;
  std::vector<TThread*> running;
  {
    std::lock_guard lock(gPostMutex);
    if (gEnding && gRunning.empty()) return;
    gEnding = true;
    running = gRunning;
    for (TThread* thread : running) thread->Terminate();
    // Calls posted and not run are dropped: a waiting thread goes on (it
    // takes its call off the queue), a queued one is freed.
    std::erase_if(gQueue, [](TPosted* ACall) {
      if (!ACall->Waiting) {
        delete ACall;
        return true;
      }
      ACall->Ran.notify_one();
      return false;
    });
  }
  // Each thread gets some seconds to see Terminated and return; one that
  // does not (blocked in a call of its own) is left to the end of the
  // process.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  {
    std::unique_lock lock(gPostMutex);
    gPosted.wait_until(lock, deadline, [] { return gRunning.empty(); });
    std::erase_if(running, [](TThread* T) { return std::find(gRunning.begin(), gRunning.end(), T) != gRunning.end(); });
  }
  for (TThread* thread : running) thread->EndedAtExit();
  // With every thread ended, threads may start again (a host that runs one
  // program after another); a thread still blocked keeps the program ending.
  std::lock_guard lock(gPostMutex);
  if (gRunning.empty()) gEnding = false;
}

void TThread::EndedAtExit() {
  ReleaseSystemThread();
  if (FreeOnTerminate) Free();
}

void TThread::BeforeDestruction() {
  if (FStarted && !FExternal) {
    Terminate();
    const bool onItself = FJoinable && pthread_equal(FSystemThread, pthread_self());
    if (WaitsForMainThreadCall(this)) {
      // Freed by a handler the thread waits for (its OnTerminate, or a
      // call of its Execute): the thread cannot end before the handler
      // returns.  It leaves the running ones and ends, once the handler
      // returned, without touching this object; nothing joins it.
      {
        std::lock_guard lock(gPostMutex);
        for (TPosted* call : gRunningCalls)
          if (call->Poster == this) call->PosterGone = true;
        std::erase(gRunning, this);
      }
      gPosted.notify_all();
      int state = 0;
      if (FReleased.compare_exchange_strong(state, 1)) {
        if (FJoinable) pthread_detach(FSystemThread);
        FJoinable = false;
        FReleased = 2;
        FReleased.notify_all();
      }
    } else {
      if (IsMainThread() && !onItself) WaitUntilFinished();
      ReleaseSystemThread();
    }
  }
  FreeAndNil(FFatalException);
  TObject::BeforeDestruction();
}
