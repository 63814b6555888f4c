// Threads and the calls they hand to the main thread, and script
// procedures bound to events that other threads fire.  These tests also
// run under ThreadSanitizer (scripts/test.sh builds them alone for it).
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/classes/threads.h"
#include "tests/bindings/support/core_compiler.h"
#include "platform/rtl/variants.h"

namespace {

// A thread whose body is a function.
class TFnThread : public TThread {
  VP_CLASS(TFnThread, TThread)
 public:
  explicit TFnThread(std::function<void(TFnThread&)> ABody) : FBody(std::move(ABody)) {}
  using TThread::Queue;
  using TThread::Synchronize;

 protected:
  void Execute() override { FBody(*this); }

 private:
  std::function<void(TFnThread&)> FBody;
};
VP_IMPLEMENT_CLASS(TFnThread)

TEST(Threads, TheFirstStartSetsIsMultiThread) {
  // Each test runs in a process of its own.
  EXPECT_FALSE(IsMultiThread);
  TOwned<TFnThread> thread(new TFnThread([](TFnThread& T) { T.ReturnValue = 7; }));
  EXPECT_TRUE(thread->Suspended());
  thread->Start();
  EXPECT_TRUE(IsMultiThread);
  EXPECT_EQ(thread->WaitFor(), 7);
  EXPECT_TRUE(thread->Finished());
  EXPECT_NE(thread->ThreadID(), GetCurrentThreadId());
}

TEST(Threads, SynchronizedCallsRunOnTheMainThreadWhileItWaits) {
  std::vector<TThreadID> ranOn;
  TOwned<TFnThread> thread(new TFnThread([&](TFnThread& T) {
    for (int i = 0; i < 50; ++i) T.Synchronize([&] { ranOn.push_back(GetCurrentThreadId()); });
    T.ReturnValue = 1;
  }));
  thread->Start();
  EXPECT_EQ(thread->WaitFor(), 1);
  ASSERT_EQ(ranOn.size(), 50u);
  for (TThreadID id : ranOn) EXPECT_EQ(id, MainThreadID());
}

TEST(Threads, TheExceptionOfASynchronizedCallEndsTheThread) {
  TOwned<TFnThread> thread(new TFnThread([](TFnThread& T) {
    T.Synchronize([] { RaiseNew<EConvertError>("bad"); });
    T.ReturnValue = 1;
  }));
  thread->Start();
  EXPECT_EQ(thread->WaitFor(), 0);
  ASSERT_NE(thread->FatalException(), nullptr);
  EXPECT_EQ(AnsiString(thread->FatalException()->ClassName()), "EConvertError");
}

TEST(Threads, QueuedCallsRunWhenTheMainThreadChecks) {
  std::atomic<int> queued{0};
  int ran = 0;
  TOwned<TFnThread> thread(new TFnThread([&](TFnThread& T) {
    for (int i = 0; i < 10; ++i) {
      T.Queue([&] { ++ran; });
      ++queued;
    }
  }));
  thread->Start();
  thread->WaitFor();
  CheckSynchronize();
  EXPECT_EQ(queued, 10);
  EXPECT_EQ(ran, 10);
}

TEST(Threads, SuspendOfAStartedThreadRaises) {
  std::atomic<bool> release{false};
  TOwned<TFnThread> thread(new TFnThread([&](TFnThread& T) {
    while (!release && !T.Terminated()) std::this_thread::yield();
  }));
  thread->Suspend();  // not started: nothing to do
  thread->Resume();
  EXPECT_THROW(thread->Suspend(), RaisedException);
  EXPECT_THROW(thread->Start(), RaisedException);
  release = true;
  thread->WaitFor();
}

TEST(Threads, AThreadThatFreesItselfGoesFromTheMainThread) {
  auto* thread = new TFnThread([](TFnThread&) {});
  thread->FreeOnTerminate = true;
  EXPECT_THROW(thread->WaitFor(), RaisedException);
  thread->Start();
  while (IsLiveObject(thread)) CheckSynchronize(10);
}

// A thread freed by a call it waits for: Free returns at once, and the
// thread, told its object went, ends without touching it (its body, kept
// in the object, captures nothing).
std::atomic<bool> gGone{false};
TEST(Threads, AThreadFreedByACallItWaitsForEndsWithoutIt) {
  auto* thread = new TFnThread([](TFnThread& T) {
    T.Synchronize([&T] {
      EXPECT_TRUE(TThread::WaitsForMainThreadCall(&T));
      T.Free();
    });
    gGone = TThread::ObjectGone();
  });
  thread->Start();
  while (IsLiveObject(thread)) CheckSynchronize(10);
  while (!gGone) std::this_thread::yield();
}

// A call a thread waits for cannot wait for that thread (it would wait for
// ever): WaitFor raises, and the thread ends once the call returns.
TEST(Threads, ACallAThreadWaitsForCannotWaitForIt) {
  TOwned<TFnThread> thread(new TFnThread([](TFnThread& T) {
    T.Synchronize([&T] {
      T.Terminate();
      EXPECT_THROW(T.WaitFor(), RaisedException);
    });
  }));
  thread->Start();
  thread->WaitFor();
  EXPECT_TRUE(thread->Finished());
}

// The end of the program: a thread waiting in Synchronize and one queueing
// calls end without their calls running, one that frees itself is freed,
// and afterwards threads start again.
TEST(Threads, EndingTheProgramEndsTheThreadsStillRunning) {
  std::atomic<int> ran{0};
  auto* waiting = new TFnThread([&](TFnThread& T) {
    while (!T.Terminated()) T.Synchronize([&] { ++ran; });
  });
  auto* queueing = new TFnThread([&](TFnThread& T) {
    while (!T.Terminated()) T.Queue([&] { ++ran; });
  });
  queueing->FreeOnTerminate = true;
  waiting->Start();
  queueing->Start();
  // Both have posted calls by now, and none has run.
  while (!SynchronizePending()) std::this_thread::yield();
  EndRunningThreads();
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(waiting->Finished());
  EXPECT_FALSE(IsLiveObject(queueing));
  EXPECT_FALSE(SynchronizePending());
  waiting->Free();
  TOwned<TFnThread> later(new TFnThread([](TFnThread& T) { T.ReturnValue = 3; }));
  later->Start();
  EXPECT_EQ(later->WaitFor(), 3);
}

// --- Script procedures on events of other threads ---------------------------------------

class TWorker : public TThread {
  VP_CLASS(TWorker, TThread)
 public:
  TWorker() = default;
  static void Publish(TPublisher& P) { P.Field("OnStep", &TWorker::OnStep); }
  TNotifyEvent OnStep;
  Integer Steps = 0;

 protected:
  void Execute() override {
    for (Integer i = 0; i < Steps; ++i) OnStep(this);
  }
};
VP_IMPLEMENT_CLASS_PUBLISHED(TWorker)

class ScriptThreads : public testing::Test {
 protected:
  void SetUp() override {
    Core.Compiler->OnAddObject = TOnAddObject::Of<&ScriptThreads::AddObjects>(this);
    Core.Compiler->OnAddMethod = TOnAddMethod::Of<&ScriptThreads::AddMethods>(this);
  }
  void AddObjects(TAddObjectProc AddObject) { AddObject("Worker", Worker.get()); }
  void AddMethods(TAddMethodProc AddMethod) {
    AddMethod("procedure Mark", TCallHostMethod::Of<&ScriptThreads::Mark>(this));
    AddMethod("procedure Fail(S: String)", TCallHostMethod::Of<&ScriptThreads::Fail>(this));
  }
  Variant Mark(TObject*, Variant&) {
    MarkedOn.push_back(GetCurrentThreadId());
    return Variant();
  }
  Variant Fail(TObject*, Variant& AParams) { RaiseNew<Exception>(AParams.GetElement(0).AsString()); }

  // Binds Step of AProgram to the worker's event, then lets the worker fire
  // it ASteps times while the main thread waits.
  void RunWorker(const AnsiString& AProgram, Integer ASteps) {
    ASSERT_TRUE(Core.CompileAndRun(AProgram));
    Worker->Steps = ASteps;
    Worker->Start();
    Worker->WaitFor();
  }

  test_support::TCoreCompiler Core;
  TOwned<TWorker> Worker{new TWorker()};
  std::vector<TThreadID> MarkedOn;
};

TEST_F(ScriptThreads, NoScriptProcedureRunsOffTheMainThread) {
  RunWorker(R"(program p;
procedure Step(Sender: TObject);
begin
  Mark;
  if not TThread.CurrentThread.ExternalThread then Fail('off the main thread');
end;
begin
  Worker.OnStep := @Step;
end.)",
            20);
  EXPECT_EQ(Worker->FatalException(), nullptr);
  ASSERT_EQ(MarkedOn.size(), 20u);
  for (TThreadID id : MarkedOn) EXPECT_EQ(id, MainThreadID());
}

// An exception of the script procedure goes back to the thread that fired
// the event, and ends it.
TEST_F(ScriptThreads, TheHandlersExceptionEndsTheThread) {
  RunWorker(R"(program p;
procedure Step(Sender: TObject);
begin
  Mark;
  Fail('stop');
end;
begin
  Worker.OnStep := @Step;
end.)",
            5);
  EXPECT_EQ(MarkedOn.size(), 1u);
  ASSERT_NE(Worker->FatalException(), nullptr);
  EXPECT_EQ(Worker->FatalException()->Message(), "stop");
}

}  // namespace
