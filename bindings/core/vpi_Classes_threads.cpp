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
void Thread_FreeOnTerminateSet(TThread& Self, const Variant& AValue) { Self.FreeOnTerminate = AValue.AsBoolean(); }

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
