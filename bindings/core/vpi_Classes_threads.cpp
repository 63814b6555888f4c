// TThread.
#include "bindings/core/vpi_Classes.h"
#include "bindings/core/vpi_Classes_rows.h"
#include "platform/classes/threads.h"

namespace {

Variant Thread_Start(TThread& Self, TArgs&) {
  Self.Start();
  return Variant();
}
Variant Thread_Resume(TThread& Self, TArgs&) {
  Self.Resume();
  return Variant();
}
Variant Thread_Suspend(TThread& Self, TArgs&) {
  Self.Suspend();
  return Variant();
}
Variant Thread_Terminate(TThread& Self, TArgs&) {
  Self.Terminate();
  return Variant();
}
Variant Thread_WaitFor(TThread& Self, TArgs&) { return Self.WaitFor(); }

// These read no instance.
Variant Thread_CurrentThread() { return ResultOf(TThread::CurrentThread()); }
Variant Thread_ProcessorCount() { return ResultOf<LongWord>(TThread::ProcessorCount()); }
Variant Thread_IsSingleProcessor() { return TThread::IsSingleProcessor(); }

Variant Thread_FreeOnTerminateGet(TThread& Self) { return Self.FreeOnTerminate; }
void Thread_FreeOnTerminateSet(TThread& Self, const Variant& AValue) { Self.FreeOnTerminate = AValue.AsBoolean(); }
Variant Thread_Handle(TThread& Self) { return ResultOf<QWord>(Self.Handle()); }
Variant Thread_ExternalThread(TThread& Self) { return Self.ExternalThread(); }
Variant Thread_PriorityGet(TThread& Self) { return ResultOf(Self.Priority()); }
void Thread_PrioritySet(TThread& Self, const Variant& AValue) {
  TThreadPriority priority;
  vp_detail::FromScriptValue(priority, AValue);
  Self.SetPriority(priority);
}
Variant Thread_SuspendedGet(TThread& Self) { return Self.Suspended(); }
void Thread_SuspendedSet(TThread& Self, const Variant& AValue) { Self.SetSuspended(AValue.AsBoolean()); }
Variant Thread_Finished(TThread& Self) { return Self.Finished(); }
Variant Thread_ThreadID(TThread& Self) { return ResultOf<QWord>(Self.ThreadID()); }

const TMemberRow kThreadMembers[] = {
    MethodRow<&Thread_Start>("procedure Start", 0),
    MethodRow<&Thread_Resume>("procedure Resume", 0),
    MethodRow<&Thread_Suspend>("procedure Suspend", 0),
    MethodRow<&Thread_Terminate>("procedure Terminate", 0),
    MethodRow<&Thread_WaitFor>("function WaitFor: Integer", 0),
    StaticPropertyRow<&Thread_CurrentThread>("CurrentThread", "TThread"),
    StaticPropertyRow<&Thread_ProcessorCount>("ProcessorCount", "LongWord"),
    StaticPropertyRow<&Thread_IsSingleProcessor>("IsSingleProcessor", "Boolean"),
    PropertyRow<&Thread_FreeOnTerminateGet, &Thread_FreeOnTerminateSet>("FreeOnTerminate", "Boolean"),
    PropertyRow<&Thread_Handle>("Handle", "TThreadID"),
    PropertyRow<&Thread_ExternalThread>("ExternalThread", "Boolean"),
    PropertyRow<&Thread_PriorityGet, &Thread_PrioritySet>("Priority", "TThreadPriority"),
    PropertyRow<&Thread_SuspendedGet, &Thread_SuspendedSet>("Suspended", "Boolean"),
    PropertyRow<&Thread_Finished>("Finished", "Boolean"),
    PropertyRow<&Thread_ThreadID>("ThreadID", "TThreadID"),
};

}  // namespace

namespace vp_classes {
std::span<const TMemberRow> ThreadMembers() { return kThreadMembers; }
}  // namespace vp_classes
