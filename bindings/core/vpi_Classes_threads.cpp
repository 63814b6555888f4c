// TThread.
#include "bindings/core/vpi_Classes.h"
#include "bindings/core/vpi_Classes_rows.h"
#include "platform/classes/threads.h"

namespace {

// These read no instance.
Variant Thread_CurrentThread() { return ResultOf(TThread::CurrentThread()); }
Variant Thread_ProcessorCount() { return ResultOf<LongWord>(TThread::ProcessorCount()); }
Variant Thread_IsSingleProcessor() { return TThread::IsSingleProcessor(); }

Variant Thread_FreeOnTerminateGet(TThread& Self) { return Self.FreeOnTerminate; }
// A thread another object owns (a server's connection thread) is freed by
// its owner only: one that freed itself would stay listed there, and one
// its owner let go (a server freed by its handler) still frees itself.
void Thread_FreeOnTerminateSet(TThread& Self, const Variant& AValue) {
  const bool value = AValue.AsBoolean();
  if (value != Self.FreeOnTerminate && Self.OwnedElsewhere())
    RaiseNew<EInvalidOperation>("Объект класса " + AnsiString(Self.ClassName()) +
                                " принадлежит другому объекту и не освобождается сценарием");
  Self.FreeOnTerminate = value;
}

const TMemberRow kThreadMembers[] = {
    MethodRow<&MemberStub<&TThread::Start>>("procedure Start", 0),
    MethodRow<&MemberStub<&TThread::Resume>>("procedure Resume", 0),
    MethodRow<&MemberStub<&TThread::Suspend>>("procedure Suspend", 0),
    MethodRow<&MemberStub<&TThread::Terminate>>("procedure Terminate", 0),
    MethodRow<&MemberStub<&TThread::WaitFor>>("function WaitFor: Integer", 0),
    StaticPropertyRow<&Thread_CurrentThread>("CurrentThread", "TThread"),
    StaticPropertyRow<&Thread_ProcessorCount>("ProcessorCount", "LongWord"),
    StaticPropertyRow<&Thread_IsSingleProcessor>("IsSingleProcessor", "Boolean"),
    PropertyRow<&Thread_FreeOnTerminateGet, &Thread_FreeOnTerminateSet>("FreeOnTerminate", "Boolean"),
    PropertyRow<&MemberGetter<&TThread::Handle>>("Handle", "TThreadID"),
    PropertyRow<&MemberGetter<&TThread::ExternalThread>>("ExternalThread", "Boolean"),
    PropertyRow<&MemberGetter<&TThread::Priority>, &MemberSetter<&TThread::SetPriority>>("Priority",
                                                                                         "TThreadPriority"),
    PropertyRow<&MemberGetter<&TThread::Suspended>, &MemberSetter<&TThread::SetSuspended>>("Suspended", "Boolean"),
    PropertyRow<&MemberGetter<&TThread::Finished>>("Finished", "Boolean"),
    PropertyRow<&MemberGetter<&TThread::ThreadID>>("ThreadID", "TThreadID"),
};

}  // namespace

namespace vp_classes {
std::span<const TMemberRow> ThreadMembers() { return kThreadMembers; }
}  // namespace vp_classes
