// Procedures, calls and statements.
//
// Script procedures have no stack frames: parameters and locals are
// identifier objects that keep their values.  A call writes the arguments
// into the callee's parameters, runs its block and copies by-reference
// parameters back; a call of a procedure that is already running saves its
// locals first and restores them afterwards.
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "core/vpCompil_compiler.h"
#include "core/vpCompil_intcode.h"
#include "core/vpCompil_stmt.h"
#include "core/vpCompil_types.h"
#include "core/vpRtlConsts.h"
#include "platform/rtl/rtlconsts.h"

VP_IMPLEMENT_CLASS(TVpCustomProc)
VP_IMPLEMENT_CLASS(TMoProc)
VP_IMPLEMENT_CLASS(TRefProc)
VP_IMPLEMENT_CLASS(TPointerProc)
VP_IMPLEMENT_CLASS(TProcValue)
VP_IMPLEMENT_CLASS(TProcValueCaller)
VP_IMPLEMENT_CLASS(TUnitProc)
VP_IMPLEMENT_CLASS(TExternalMethod)
VP_IMPLEMENT_CLASS(TAdresExpression)
VP_IMPLEMENT_CLASS(TProcCaller)
VP_IMPLEMENT_CLASS(TConstrCaller)
VP_IMPLEMENT_CLASS(TVpEventHandlerReg)
VP_IMPLEMENT_CLASS(TClassImporter)

// --- Stack space -------------------------------------------------------------------------

namespace {
// The lowest address the current thread's stack may grow to, less a margin
// kept free for the code that reports the overflow.
std::uintptr_t StackLimit() {
  pthread_attr_t attr;
  void* base = nullptr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  pthread_attr_getstack(&attr, &base, &size);
  pthread_attr_destroy(&attr);
  std::size_t margin = std::min<std::size_t>(size / 4, 1024 * 1024);
  return reinterpret_cast<std::uintptr_t>(base) + margin;
}
}  // namespace

TObject* vp_detail::CheckedObject(Int64 AAddress, TClass AExpected) {
  if (AAddress == 0) return nullptr;
  struct TEntry {
    Int64 Address = 0;
    std::uint64_t Generation = 0;
  };
  thread_local TEntry cache[4];
  std::uint64_t generation = LiveObjectGeneration();
  TEntry& entry = cache[(AAddress >> 4) & 3];
  if (entry.Address != AAddress || entry.Generation != generation) {
    TObject* object = ObjectFromAddress(AAddress, AExpected);
    entry = {AAddress, generation};
    return object;
  }
  auto* object = reinterpret_cast<TObject*>(static_cast<PtrInt>(AAddress));
  if (AExpected && !object->InheritsFrom(AExpected)) RaiseInvalidCast(object->ClassType(), AExpected);
  return object;
}

bool vp_detail::ClassDescendsFrom(TClass AClass, std::string_view AName) {
  for (TClass c = AClass; c; c = c->Parent)
    if (AName == c->ClassName) return true;
  return false;
}

// Constant-initialised, so that reading it needs no initialisation check.
// Until the thread's first check it is the highest address, so that the
// inline comparison sends that check here, which learns the limit.
constinit thread_local std::uintptr_t vp_detail::StackLimitOfThread = UINTPTR_MAX;

bool vp_detail::StackIsShort() {
  if (StackLimitOfThread == UINTPTR_MAX) StackLimitOfThread = StackLimit();
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < StackLimitOfThread;
}

void vp_detail::CheckStackSpace() {
  if (StackIsShort()) RaiseNew<EStackOverflow>(RtlMsg::SStackOverflow);
}

// --- TVpCustomProc ---------------------------------------------------------------

TVpCustomProc::TVpCustomProc(TVpCompiler* ACompiler)
    : TIdentObject(ACompiler), Types(new TTypeTable(ACompiler)) {
  Kind = ikProc;
}

void TVpCustomProc::BeforeDestruction() {
  for (auto& [type, handler] : Handlers) handler->Free();
  Handlers.clear();
  Types->Free();
  vp_detail::TIntRoutine::Drop(this);
  inherited::BeforeDestruction();
}

[[noreturn]] void vp_detail::TPendingError::Throw() {
  TKind kind = FKind;
  FKind = kNone;
  if (kind == kRaised) {
    RaisedException error = std::move(*FRaised);
    FRaised.reset();
    throw error;
  }
  std::exception_ptr other = std::move(FOther);
  FOther = nullptr;
  std::rethrow_exception(other);
}

void TVpCustomProc::Execute(Variant& AResult) {
  if (NestedValues) [[unlikely]]
    RunMarked(AResult);
  else
    RunBody(AResult);
  if (Compiler->Pending.IsSet()) [[unlikely]]
    Compiler->Pending.Throw();
}

// (Inline here, where the calls are.)
[[gnu::always_inline]] inline void TVpCustomProc::Run(Variant& AResult) {
  // (A routine whose calls are marked runs as Execute.)
  if (FRunsBody < 0) FRunsBody = ClassType() == TMoProc::StaticClass() && !NestedValues;
  if (FRunsBody)
    RunBody(AResult);
  else
    Execute(AResult);
}

void TVpCustomProc::RunBody(Variant& AResult) {
  vp_detail::CheckStackSpaceInline();
  struct TActivation {
    TVpCustomProc* P;
    explicit TActivation(TVpCustomProc* AProc) : P(AProc) { ++P->Depth; }
    ~TActivation() {
      --P->Depth;
      P->ExitFlag = false;
    }
  } activation(this);
  // What a statement throws is kept pending, as what a call leaves.
  if (Code) vp_detail::RunCatching(Compiler->Pending, [this] { Code->ExecuteList(); });
  // A statement raised: the exception is pending, the result not set.
  if (Compiler->Pending.IsSet()) [[unlikely]]
    return;
  if (ResultIdent) {
    // A record result is a value: a snapshot of its fields, which restoring
    // the locals of a recursive call or the next call leave as they are; a
    // set result likewise a copy of its bytes (the caller copies them at
    // once, into a variable or an operator's own storage).
    if (FResultKind < 0) {
      const TClass kind = ResultIdent->ClassType();
      FResultKind = kind == TScriptRecord::StaticClass() ? kRecordResult
                    : kind == TSetObject::StaticClass()  ? kSetResult
                    : kind == TRecObject::StaticClass()  ? kHostRecordResult
                    : kind == TPointerProc::StaticClass() ? kRecordResult
                                                         : kPlainResult;
    }
    if (FResultKind == kPlainResult) [[likely]] {
      AResult = ResultIdent->Value;
    } else if (FResultKind == kRecordResult) {
      ResultIdent->SaveValue(AResult);
    } else if (FResultKind == kSetResult) {
      std::memcpy(FSetResult.Bits, static_cast<TSetObject*>(ResultIdent)->Storage.Bits, TVpSetStorage::Size);
      AResult = FSetResult.Address();
    } else if (const TVpRecordBuffer* buffer = static_cast<TRecObject*>(ResultIdent)->Buffer) {
      FHostRecordResult.Data = buffer->Data;
      AResult = ObjectToAddress(&FHostRecordResult);
    } else {
      AResult = Int64(0);
    }
  } else
    AResult.Clear();
  if (Compiler->OnAfterCallProc) Compiler->OnAfterCallProc(this);
}

// A routine whose nested routines are taken as values marks each of its
// calls while it runs: a value taken in the call names the call by its place
// among the running ones and its serial, which tells whether the call still
// runs; the mark says where the call's locals are saved while another call
// holds them (TCallFrame::SaveAll, vp_detail::TNestedCall).
void TVpCustomProc::RunMarked(Variant& AResult) {
  struct TMark {
    TVpCustomProc* P;
    std::size_t Index;
    explicit TMark(TVpCustomProc* AProc) : P(AProc), Index(AProc->FCalls.size()) {
      P->FCalls.push_back({++P->FCallSerial, kNotSaved});
      P->FHeldCall = static_cast<Integer>(Index);
    }
    ~TMark() {
      // The locals hold the values of no running call until the frame of
      // the call below (if any) puts that call's back.
      P->FCalls.resize(Index);
      P->FHeldCall = -1;
    }
  } mark(this);
  RunBody(AResult);
}

TVpCustomProc* TVpCustomProc::Enclosing() const {
  TVpCustomProc* owner = OwnerProc;
  return owner && owner->ClassType() == TMoProc::StaticClass() ? owner : nullptr;
}

Integer TVpCustomProc::ParamCount() { return static_cast<Integer>(Params.size()); }

TIdentObject* TVpCustomProc::GetParam(Integer AIndex) {
  if (AIndex < 0 || AIndex >= ParamCount())
    RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex}));
  return Params[AIndex];
}

void TVpCustomProc::Call() {
  Variant result;
  Execute(result);
}

void TVpCustomProc::AddLocal(TIdentObject* AIdent, Integer ACol, Integer ARow) {
  AIdent->SetOwnerProc(this);
  AIdent->DeclColumn = ACol;
  AIdent->DeclRow = ARow;
  AIdent->Kind = ikVariable;
  Locals.Add(AIdent);
  Declarations.push_back(AIdent);
}

void TVpCustomProc::AddParam(TIdentObject* AIdent) {
  AddLocal(AIdent, 0, 0);
  AIdent->Kind = ikParam;
  Params.push_back(AIdent);
}

void TVpCustomProc::AddConst(TIdentObject* AIdent) {
  AIdent->SetOwnerProc(this);
  AIdent->Compiler = Compiler;
  Locals.Add(AIdent);
  Declarations.push_back(AIdent);
  AIdent->Kind = ikConst;
}

void TVpCustomProc::AddImplicitVar(TIdentObject* AIdent) {
  AIdent->Kind = ikVariable;
  ImplicitVars.Add(AIdent);
}

void TVpCustomProc::AddProc(TVpCustomProc* AProc) {
  AProc->SetOwnerProc(this);
  AProc->Compiler = Compiler;
  Procs.Add(AProc);
  Declarations.push_back(AProc);
  AProc->Kind = ikProc;
}

bool TVpCustomProc::GatherLocalsOnce() {
  // Until the compilation is over locals may still be added.
  if (!Compiler->Compiled) return false;
  for (TIdentObject* local : Locals.List()) {
    if (local->HasInitialValue && local->Kind != ikConst) FResettable.push_back(local);
    (local->HoldsValue() ? FPlainLocals : FOtherLocals).push_back(local);
  }
  // A variable of a procedural type is declared among the routines, and is
  // saved with the other locals: each call keeps the routine it was given.
  for (TIdentObject* proc : Procs.List())
    if (proc->InheritsFrom(TPointerProc::StaticClass())) FOtherLocals.push_back(proc);
  FLocalsGathered = true;
  FNothingToReset = FResettable.empty();
  // A routine whose calls are marked saves them through SaveAll, which
  // keeps the marks.
  FPlainFrame = FOtherLocals.empty() && !NestedValues;
  return true;
}

void TVpCustomProc::ResetAllLocals() {
  if (GatherLocals()) {
    for (TIdentObject* local : FResettable) local->Reset();
  } else {
    for (TIdentObject* local : Locals.List()) local->Reset();
  }
}

// --- Script routines -----------------------------------------------------------------

TMoProc::TMoProc(TVpCompiler* ACompiler) : TVpCustomProc(ACompiler) {
  Code = new TVpCode(this, 0, 0);
}

void TMoProc::BeforeDestruction() {
  FreeAndNil(Code);
  inherited::BeforeDestruction();
}

TRefProc::TRefProc(TVpCompiler* ACompiler)
    : TMoProc(ACompiler), InstanceHolder([ACompiler] {
        TVpCompiler::TOwnedByMaker owned(ACompiler);
        return new TIdentObject(ACompiler);
      }()) {}

void TRefProc::BeforeDestruction() {
  InstanceHolder->Free();
  inherited::BeforeDestruction();
}

void TRefProc::SetOwnerProc(TVpCustomProc* AProc) {
  OwnerProc = AProc;
  if (!AProc) return;
  UnitName = AProc->UnitName;
  SetName(AProc->Name);
  ValueType = AProc->ValueType;
}

void TRefProc::Execute(Variant& AResult) {
  TVpCustomProc* target = Target();
  if (!target) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  if (target->SelfIdent) {
    Variant instance;
    InstanceHolder->Evaluate(instance);
    target->SelfIdent->SetValue(instance);
  }
  for (TIdentObject* local : target->Locals.List())
    if (local->Kind == ikVariable) local->Reset();
  target->Execute(AResult);
}

Integer TRefProc::ParamCount() { return Target() ? Target()->ParamCount() : 0; }

TIdentObject* TRefProc::GetParam(Integer AIndex) {
  if (!Target()) return TVpCustomProc::GetParam(AIndex);
  return Target()->GetParam(AIndex);
}

TVpCustomProc* TPointerProc::Describer() {
  return Compiler->Compiled && Target ? Target : Template;
}

void TPointerProc::SetType(TVpType* AType) {
  inherited::SetType(AType);
  if (AType && AType->Members.Count() > 0)
    if (auto* prototype = dynamic_cast<TVpCustomProc*>(AType->Members.Items(0))) {
      Template = prototype;
      IsFunction = prototype->IsFunction;
    }
}

void TPointerProc::SetValue(const Variant& AValue) {
  // The kept form of a procedural value (TProcValue): nil, a routine, or a
  // routine and its object.
  if (AValue.IsArray()) {
    RestoreValue(TProcValue::Normal(AValue));
    return;
  }
  Frames.Clear();
  if (AValue.IsEmpty() || AValue.IsNull() || AValue.AsInt64() == 0) {
    Target = nullptr;
    Instance = 0;
    Bound = false;
    return;
  }
  auto* proc = static_cast<TVpCustomProc*>(ObjectFromAddress(AValue.AsInt64(), TVpCustomProc::StaticClass()));
  if (auto* ref = dynamic_cast<TRefProc*>(proc)) {
    Target = ref->OwnerProc;
    Instance = ref->InstanceHolder->Value.AsInt64();
    Bound = true;
  } else if (auto* other = dynamic_cast<TPointerProc*>(proc)) {
    Target = other->Target;
    Instance = other->Instance;
    Bound = other->Bound;
    Frames = other->Frames;
  } else {
    Target = proc;
    Instance = 0;
    Bound = false;
  }
}

Variant TProcValue::Normal(const Variant& AValue) {
  if (AValue.IsEmpty() || AValue.IsNull()) return Variant(Int64(0));
  if (AValue.IsArray()) {
    // A routine and the object it runs on, each checked; a nested routine
    // and the calls it reads (TAdresExpression::TakeNested).
    const Int64 low = VarArrayLowBound(AValue, 1);
    const Int64 count = VarArrayHighBound(AValue, 1) - low + 1;
    if (count >= 4 && count % 2 == 0 && AValue.GetElement(low + 1).AsInt64() == 0) {
      auto* routine = static_cast<TVpCustomProc*>(
          ObjectFromAddress(AValue.GetElement(low).AsInt64(), TVpCustomProc::StaticClass()));
      if (!routine) return Variant(Int64(0));
      return AValue;
    }
    if (count != 2) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
    auto* routine = static_cast<TVpCustomProc*>(
        ObjectFromAddress(AValue.GetElement(low).AsInt64(), TVpCustomProc::StaticClass()));
    if (!routine) return Variant(Int64(0));
    return VarArrayOf({Variant(ObjectToAddress(routine)), Variant(AValue.GetElement(low + 1).AsInt64())});
  }
  Int64 address = AValue.AsInt64();
  if (address == 0) return Variant(Int64(0));
  auto* proc = static_cast<TVpCustomProc*>(ObjectFromAddress(address, TVpCustomProc::StaticClass()));
  if (auto* ref = dynamic_cast<TRefProc*>(proc))
    return VarArrayOf({Variant(ObjectToAddress(ref->OwnerProc)), Variant(ref->InstanceHolder->Value.AsInt64())});
  Variant result;
  if (auto* other = dynamic_cast<TPointerProc*>(proc)) {
    other->SaveValue(result);
    return result;
  }
  return Variant(address);
}

void TProcValue::Evaluate(Variant& AResult) {
  Variant value;
  Operand->Evaluate(value);
  AResult = Normal(value);
  if (AsAddress && AResult.IsArray()) AResult = AResult.GetElement(VarArrayLowBound(AResult, 1));
}

void TProcValueCaller::Evaluate(Variant& AResult) {
  Variant value;
  Source->Evaluate(value);
  Callee->SetValue(value);
  TProcCaller::Evaluate(AResult);
}

bool TProcValueCaller::EvaluateInt(Integer& AInt, Variant& AResult) {
  Evaluate(AResult);
  if (AResult.VType() != varInteger) return false;
  AInt = static_cast<Integer>(AResult.RawInt64());
  return true;
}

void TPointerProc::SaveValue(Variant& ASaved) {
  if (!Frames.IsEmpty()) {
    ASaved = Frames;
    return;
  }
  Int64 target = ObjectToAddress(Target);
  ASaved = Bound ? VarArrayOf({Variant(target), Variant(Instance)}) : Variant(target);
}

void TPointerProc::RestoreValue(const Variant& ASaved) {
  Frames.Clear();
  if (ASaved.IsArray() && VarArrayHighBound(ASaved, 1) - VarArrayLowBound(ASaved, 1) >= 3) {
    // A nested routine's value.
    Target = static_cast<TVpCustomProc*>(ObjectFromAddress(ASaved.GetElement(VarArrayLowBound(ASaved, 1)).AsInt64(),
                                                           TVpCustomProc::StaticClass()));
    Instance = 0;
    Bound = false;
    if (Target) Frames = ASaved;
    return;
  }
  bool bound = ASaved.IsArray();
  Target = static_cast<TVpCustomProc*>(
      ObjectFromAddress((bound ? ASaved.GetElement(0) : ASaved).AsInt64(), TVpCustomProc::StaticClass()));
  Instance = bound ? ASaved.GetElement(1).AsInt64() : 0;
  Bound = bound;
}

void TPointerProc::Execute(Variant& AResult) {
  if (!Target) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  if (!Frames.IsEmpty()) {
    const Variant frames = Frames;
    vp_detail::TNestedCall calls(Target, frames);
    Target->Execute(AResult);
    return;
  }
  if (Bound && Target->SelfIdent) {
    vp_detail::CheckedObject(Instance);
    Target->SelfIdent->SetValue(Instance);
  }
  Target->Execute(AResult);
}

Integer TPointerProc::ParamCount() {
  TVpCustomProc* d = Describer();
  return d ? d->ParamCount() : 0;
}

TIdentObject* TPointerProc::GetParam(Integer AIndex) {
  TVpCustomProc* d = Describer();
  return d ? d->GetParam(AIndex) : TVpCustomProc::GetParam(AIndex);
}

void TUnitProc::BeforeDestruction() {
  FreeAndNil(TokenList);
  inherited::BeforeDestruction();
}

void TUnitProc::Reset() {
  Initialized = true;
  ResetLocals();
  Variant result;
  for (TUnitProc* used : UsedUnits) used->Execute(result);
}

void TUnitProc::Execute(Variant& AResult) {
  if (Initialized) return;
  Reset();
  TVpCustomProc::Execute(AResult);
}

// --- Host routines ----------------------------------------------------------------------

TAdresExpression::TAdresExpression(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {
  IsAddress = true;
  SetType(ACompiler->FindType("Pointer", nullptr, true));
}

void TAdresExpression::BeforeDestruction() {
  FreeAndNil(FBinding);
  inherited::BeforeDestruction();
}

void TAdresExpression::Evaluate(Variant& AResult) {
  if (!InstanceExpr) {
    if (Nested) [[unlikely]]
      return TakeNested(AResult);
    AResult = Value;
    return;
  }
  Variant instance;
  InstanceExpr->Evaluate(instance);
  TObject* object = vp_detail::CheckedObject(instance.AsInt64());
  auto* method = static_cast<TVpCustomProc*>(ObjectFromAddress(Value.AsInt64(), TVpCustomProc::StaticClass()));
  TRefProc* ref;
  if (TVpClassData* data = object ? Compiler->FindClassData(object) : nullptr) {
    // One reference per method and object, kept with the object's data.
    ref = data->FindMethodReference(method->Key, method->Hash);
    if (!ref) {
      ref = data->AddMethodReference(method, instance);
    } else {
      if (ref->OwnerProc != method) ref->SetOwnerProc(method);
      ref->InstanceHolder->SetValue(instance);
    }
  } else {
    if (!FBinding) {
      TVpCompiler::TOwnedByMaker owned(Compiler);
      FBinding = new TRefProc(Compiler);
    }
    FBinding->SetOwnerProc(method);
    FBinding->InstanceHolder->SetValue(instance);
    ref = FBinding;
  }
  AResult = ObjectToAddress(ref);
}

// A nested routine's value: [routine, 0], then for each routine around it,
// from the nearest out, the call whose locals it reads: its place among the
// running calls and its serial (-1 and 0 when none runs).
void TAdresExpression::TakeNested(Variant& AResult) {
  std::vector<Variant> items{Value, Variant(Int64(0))};
  for (TVpCustomProc* e = Nested->Enclosing(); e; e = e->Enclosing()) {
    const Integer held = e->FHeldCall;
    const bool runs = held >= 0 && static_cast<std::size_t>(held) < e->FCalls.size();
    items.emplace_back(runs ? held : Integer(-1));
    items.emplace_back(runs ? static_cast<Int64>(e->FCalls[static_cast<std::size_t>(held)].Serial) : Int64(0));
  }
  AResult = VarArrayOf(items);
}

bool TAdresExpression::IsAssigned() const { return Value != Variant(0); }

// --- Calls --------------------------------------------------------------------------------

void vp_detail::TCallFrame::SaveAll() {
  TVpCustomProc* p = FProc;
  TSavedValues& stack = p->Compiler->SavedLocals;
  FBase = stack.Top;
  // A routine whose calls are marked: two more slots, for the call whose
  // values the locals held and where that call was saved before.
  const std::size_t marks = p->NestedValues ? 2 : 0;
  Variant* slot;
  if (p->GatherLocals()) {
    FSaved = 2;
    slot = stack.Room(FBase, p->FPlainLocals.size() + p->FOtherLocals.size() + marks);
    for (TIdentObject* local : p->FPlainLocals) *slot++ = local->Value;
    for (TIdentObject* local : p->FOtherLocals) local->SaveValue(*slot++);
  } else {
    FSaved = 3;
    slot = stack.Room(FBase, p->Locals.List().size() + marks);
    for (TIdentObject* local : p->Locals.List()) local->SaveValue(*slot++);
  }
  if (marks != 0) {
    const Integer held = p->FHeldCall;
    slot[0] = held;
    slot[1] = Int64(-1);
    if (held >= 0 && static_cast<std::size_t>(held) < p->FCalls.size()) {
      std::size_t& at = p->FCalls[static_cast<std::size_t>(held)].SavedAt;
      slot[1] = at == TVpCustomProc::kNotSaved ? Int64(-1) : static_cast<Int64>(at);
      // Saved in the other order (while the compilation runs) the values
      // cannot be put back by a value's call.
      at = FSaved == 2 ? FBase : TVpCustomProc::kNotSaved;
    }
    slot += 2;
  }
  stack.Top = slot - stack.At(0);
}

void vp_detail::TCallFrame::RestoreAll() {
  TSavedValues& stack = FProc->Compiler->SavedLocals;
  VP_INVARIANT(stack.Top == FBase + (FSaved == 2 ? FProc->FPlainLocals.size() + FProc->FOtherLocals.size()
                                                 : FProc->Locals.List().size()) +
                                (FProc->NestedValues ? 2 : 0),
               "the saved locals are balanced at their restore");
  Variant* saved = stack.At(FBase);
  auto restore = [&](const std::vector<TIdentObject*>& ALocals) {
    for (TIdentObject* local : ALocals) {
      try {
        local->RestoreValue(*saved);
      } catch (...) {
        // A value that no longer converts stays as the inner call left it.
      }
      (saved++)->Clear();
    }
  };
  if (FSaved == 2) {
    for (TIdentObject* local : FProc->FPlainLocals) local->Value = std::move(*saved++);
    restore(FProc->FOtherLocals);
  } else {
    restore(FProc->Locals.List());
  }
  if (TVpCustomProc* p = FProc; p->NestedValues) {
    const Integer held = saved[0].AsInteger();
    const Int64 at = saved[1].AsInt64();
    saved[0].Clear();
    saved[1].Clear();
    p->FHeldCall = held;
    if (held >= 0 && static_cast<std::size_t>(held) < p->FCalls.size())
      p->FCalls[static_cast<std::size_t>(held)].SavedAt = at < 0 ? TVpCustomProc::kNotSaved : static_cast<std::size_t>(at);
  }
  stack.Top = FBase;
}

// --- Calls through nested routines' values -----------------------------------------------

vp_detail::TNestedCall::TNestedCall(TVpCustomProc* ARoutine, const Variant& AValue) {
  const Int64 low = VarArrayLowBound(AValue, 1);
  const Int64 high = VarArrayHighBound(AValue, 1);
  // Every call the value took must still run, and be held by the locals or
  // saved where its values can be put back.
  auto call = [&](TVpCustomProc* AEnclosing, Int64 AAt) -> Integer {
    if (AAt + 1 > high) return -1;
    const Int64 index = AValue.GetElement(AAt).AsInt64();
    if (index < 0 || static_cast<std::size_t>(index) >= AEnclosing->FCalls.size() || !AEnclosing->GatherLocals())
      return -1;
    const TVpCustomProc::TCallMark& mark = AEnclosing->FCalls[static_cast<std::size_t>(index)];
    if (mark.Serial != static_cast<std::uint64_t>(AValue.GetElement(AAt + 1).AsInt64())) return -1;
    if (index != AEnclosing->FHeldCall && mark.SavedAt == TVpCustomProc::kNotSaved) return -1;
    return static_cast<Integer>(index);
  };
  Int64 at = low + 2;
  for (TVpCustomProc* e = ARoutine->Enclosing(); e; e = e->Enclosing(), at += 2)
    if (call(e, at) < 0) RaiseNew<EAccessViolation>(Format(VpMsg::SNestedCallEnded, {ARoutine->Name.str()}));
  try {
    at = low + 2;
    for (TVpCustomProc* e = ARoutine->Enclosing(); e; e = e->Enclosing(), at += 2)
      if (const Integer index = call(e, at); index != e->FHeldCall) Hold(e, index);
  } catch (...) {
    Release();
    throw;
  }
}

// The locals of AProc take the values of its call AIndex; their own values
// are saved above the top of the stack, where the call they belonged to is
// found meanwhile.
void vp_detail::TNestedCall::Hold(TVpCustomProc* AProc, Integer AIndex) {
  TSavedValues& stack = AProc->Compiler->SavedLocals;
  const std::vector<TIdentObject*>& plain = AProc->FPlainLocals;
  const std::vector<TIdentObject*>& other = AProc->FOtherLocals;
  TSwap swap{AProc, AIndex, stack.Top, AProc->FHeldCall, TVpCustomProc::kNotSaved};
  Variant* slot = stack.Room(swap.Own, plain.size() + other.size());
  for (TIdentObject* local : plain) *slot++ = local->Value;
  for (TIdentObject* local : other) local->SaveValue(*slot++);
  stack.Top = swap.Own + plain.size() + other.size();
  if (swap.Held >= 0) {
    std::size_t& heldAt = AProc->FCalls[static_cast<std::size_t>(swap.Held)].SavedAt;
    swap.HeldAt = heldAt;
    heldAt = swap.Own;
  }
  AProc->FHeldCall = AIndex;
  FSwaps.push_back(swap);
  const Variant* from = stack.At(AProc->FCalls[static_cast<std::size_t>(AIndex)].SavedAt);
  for (TIdentObject* local : plain) local->Value = *from++;
  for (TIdentObject* local : other) local->RestoreValue(*from++);
}

// The values of each call held go back to where it is saved, and the locals
// take their own values again (also when the call raised).
void vp_detail::TNestedCall::Release() {
  while (!FSwaps.empty()) {
    const TSwap swap = FSwaps.back();
    FSwaps.pop_back();
    TVpCustomProc* p = swap.Proc;
    TSavedValues& stack = p->Compiler->SavedLocals;
    Variant* to = stack.At(p->FCalls[static_cast<std::size_t>(swap.Call)].SavedAt);
    for (TIdentObject* local : p->FPlainLocals) *to++ = local->Value;
    for (TIdentObject* local : p->FOtherLocals) local->SaveValue(*to++);
    Variant* saved = stack.At(swap.Own);
    for (TIdentObject* local : p->FPlainLocals) local->Value = std::move(*saved++);
    for (TIdentObject* local : p->FOtherLocals) {
      try {
        local->RestoreValue(*saved);
      } catch (...) {
        // A value that no longer converts stays as the call left it.
      }
      (saved++)->Clear();
    }
    stack.Top = swap.Own;
    p->FHeldCall = swap.Held;
    if (swap.Held >= 0) p->FCalls[static_cast<std::size_t>(swap.Held)].SavedAt = swap.HeldAt;
  }
}

namespace {
// Parameter AIndex of P (routines that take their parameters from another
// one, overriding GetParam, have none of their own).
[[gnu::always_inline]] inline TIdentObject* Param(TVpCustomProc* P, std::size_t AIndex) {
  return AIndex < P->Params.size() ? P->Params[AIndex] : P->GetParam(static_cast<Integer>(AIndex));
}
}  // namespace

[[gnu::always_inline]] inline bool TProcCaller::StageArguments(TVpCustomProc* P,
                                                                 vp_detail::TStagedValues& AValues) {
  bool byRef = false;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    TIdentObject* q = Param(P, i);
    TIdentObject* arg = Args[i];
    byRef = byRef || q->ByRef;
    Variant v;
    if (q->StartsEmpty) [[unlikely]] {
      if (q->BaseType() == btString) v = AnsiString();
    } else if (q->IsAddress) {
      // The callee receives a reference to the argument's object, unless
      // the argument is an address itself.
      if (arg->BaseType() != btPointer)
        v = ObjectToAddress(arg);
      else
        arg->Evaluate(v);
    } else {
      const Variant* value;
      Integer n;
      if (arg->ReadInt(n, value, v)) {
        v.SetInteger(n);
      } else {
        if (value != &v) v = *value;
        q->KeepArgument(v);
      }
    }
    AValues.Push(std::move(v));
  }
  return byRef;
}

[[gnu::always_inline]] inline void TProcCaller::PassDirect(TVpCustomProc* P) {
  Variant v;
  for (std::size_t i = 0; i < Args.size(); ++i) Param(P, i)->StoreFrom(Args[i], v);
}

[[gnu::always_inline]] inline void TProcCaller::PassArguments(TVpCustomProc* P, vp_detail::TStagedValues& AValues) {
  for (std::size_t i = 0; i < Args.size(); ++i) {
    TIdentObject* q = Param(P, i);
    if (q->IsAddress)
      q->SetValue(AValues[i]);
    else
      q->Store(std::move(AValues[i]));
    if (q->EmptiesFields) [[unlikely]]
      if (TVpClassData* data = static_cast<TScriptRecord*>(q)->Data) data->EmptyManagedFields();
  }
}

namespace {
// True when evaluating ANode runs no script code and reads no local of
// ACallee that its frame resets (one with an initial value) nor one of its
// first AWritten parameters.
bool ReadsOnlyValues(TIdentObject* ANode, TVpCustomProc* ACallee, std::size_t AWritten) {
  // A variable or constant that holds its value (of a value class).
  if (ANode->HoldsValue()) {
    if (ANode->OwnerProc != ACallee || ANode->Kind == ikConst) return true;
    auto written = ACallee->Params.begin() + static_cast<std::ptrdiff_t>(std::min(AWritten, ACallee->Params.size()));
    return !ANode->HasInitialValue && std::find(ACallee->Params.begin(), written, ANode) == written;
  }
  static const TClass kOperators[] = {
      TAddExpression::StaticClass(),      TSubExpression::StaticClass(),       TMulExpression::StaticClass(),
      TDivExpression::StaticClass(),      TDivIExpression::StaticClass(),      TModExpression::StaticClass(),
      TEqualExpression::StaticClass(),    TNotEqualExpression::StaticClass(),  TLessExpression::StaticClass(),
      TGreatExpression::StaticClass(),    TLessEqualExpression::StaticClass(), TGreatEqualExpression::StaticClass(),
      TLogicAndExpression::StaticClass(), TLogicOrExpression::StaticClass(),   TLogicXorExpression::StaticClass(),
      TCurrencyCompareExpression::StaticClass()};
  const TClass c = ANode->ClassType();
  for (TClass op : kOperators)
    if (c == op) {
      auto* e = static_cast<TExpression*>(ANode);
      return ReadsOnlyValues(e->Left, ACallee, AWritten) && ReadsOnlyValues(e->Right, ACallee, AWritten);
    }
  // A field of an object (not one of a procedural type: reading it calls).
  if (((c == TFindClassVar::StaticClass() || c == TFindRecordVar::StaticClass()) &&
       ANode->BaseType() != btPointerProc) ||
      c == TAdaptiveMinusExpression::StaticClass() || c == TBoolNotExpression::StaticClass() ||
      c == TCurrencyAsFloat::StaticClass())
    return ReadsOnlyValues(static_cast<TSimpleExpression*>(ANode)->Operand, ACallee, AWritten);
  return false;
}
}  // namespace

namespace {
// Runs a call, then writes its var arguments back (ACopyBack): also when it
// raises, and when it leaves an exception pending.  The values then go back
// as when the exception was thrown; it is put aside meanwhile (writing them
// may run code), and an exception of the writing replaces it.
template <class R, class C>
void RunThenCopyBack(TVpCompiler* ACompiler, bool ALeavesPending, R&& ARun, C&& ACopyBack) {
  try {
    ARun();
  } catch (...) {
    ACopyBack();
    throw;
  }
  if (ACompiler->Pending.IsSet()) [[unlikely]] {
    vp_detail::TPendingError error = ACompiler->Pending.Take();
    ACopyBack();
    ACompiler->Pending = std::move(error);
    if (!ALeavesPending) ACompiler->Pending.Throw();
    return;
  }
  ACopyBack();
}
}  // namespace

bool TProcCaller::FindArgumentsDirect() {
  bool direct = !FPointer;
  for (std::size_t i = 0; direct && i < Args.size(); ++i) {
    TIdentObject* q = Param(Callee, i);
    direct = !q->ByRef && !q->IsAddress && ReadsOnlyValues(Args[i], Callee, i);
  }
  FDirect = direct;
  return direct;
}

namespace {
// P as a host routine, nil for a script routine.  (No class derives from
// TExternalMethod: its class alone tells, without a dynamic_cast at every
// call.)
TExternalMethod* HostRoutine(TVpCustomProc* P) {
  const bool host = P->ClassType() == TExternalMethod::StaticClass();
  VP_INVARIANT(host == (dynamic_cast<TExternalMethod*>(P) != nullptr), "no class derives from TExternalMethod");
  return host ? static_cast<TExternalMethod*>(P) : nullptr;
}
}  // namespace

const TProcCaller::TLending& TProcCaller::Lending(TVpCustomProc* P, TLending& AScratch) {
  if (FLending && FLending->For == P) [[likely]]
    return *FLending;
  TLending* lending = &AScratch;
  if (Compiler->Compiled) {
    if (!FLending) FLending = std::make_unique<TLending>();
    lending = FLending.get();
  }
  FindLending(P, *lending);
  return *lending;
}

// A String parameter given a plain variable knows it while the call runs
// (TStringObject::Lender); a recursive call's own is put back after it.
// (Not a variable of a routine whose locals a nested routine's value
// swaps, nor for a host routine.)
[[gnu::noinline]] void TProcCaller::FindLending(TVpCustomProc* P, TLending& ALending) {
  ALending = TLending();
  ALending.For = P;
  const bool host = HostRoutine(P) != nullptr;
  ALending.Host = host;
  const TClass recordClass = TScriptRecord::StaticClass();
  for (std::size_t i = 0; i < Args.size() && i < kLending; ++i) {
    TIdentObject* param = Param(P, i);
    ALending.Params[i] = param;
    if (!param->ByRef) continue;
    const unsigned bit = 1u << i;
    ALending.ByRef |= bit;
    TIdentObject* arg = Args[i];
    if (param->ClassType() == recordClass) {
      ALending.Records |= bit;
      if (host || arg->ClassType() != recordClass || arg == param || arg->Kind == ikConst ||
          (arg->OwnerProc && arg->OwnerProc->NestedValues))
        continue;
      ALending.Lent |= bit;
      ALending.Holders[i] = arg;
      ALending.Places[i] = nullptr;
      continue;
    }
    if (host || param->ClassType() != TStringObject::StaticClass()) continue;
    TIdentObject* place = nullptr;
    if (const TClass c = arg->ClassType(); c == TFindClassVar::StaticClass() || c == TFindRecordVar::StaticClass()) {
      // (A field of a field: the variable that holds the outermost.)
      TIdentObject* holder = static_cast<TFindClassVar*>(arg)->Operand;
      for (TClass h; holder && ((h = holder->ClassType()) == TFindClassVar::StaticClass() ||
                                h == TFindRecordVar::StaticClass());)
        holder = static_cast<TFindClassVar*>(holder)->Operand;
      if (!holder || (!holder->HoldsValue() && holder->ClassType() != TScriptRecord::StaticClass())) continue;
      place = arg;
      arg = holder;
    } else if (!arg->HoldsValue()) {
      continue;
    }
    if (arg->Kind != ikConst && (!arg->OwnerProc || !arg->OwnerProc->NestedValues)) {
      ALending.Lent |= bit;
      ALending.Holders[i] = arg;
      ALending.Places[i] = place;
    }
  }
}

namespace {
// Whether the var record parameter AParam's fields may go back to the
// record variable it lent to (another) by moving them: of the same layout
// of plain values, neither shares another's fields.
bool MovesRecordBack(TScriptRecord* AParam, TScriptRecord* AArg) {
  return AArg->Data && AParam->Data && !AArg->Lender && !AParam->Lender && AArg->Data->Layout() == AParam->Data->Layout() &&
         !AArg->Data->Layout()->HasObjects;
}

// Whether the var String parameter AParam's text is held already by the
// variable (AHolder, APlace nil) or field (APlace) it was lent: the same
// UTF-8 text, shared.
[[gnu::always_inline]] inline bool HoldsLentText(TIdentObject* AParam, TIdentObject* AHolder, TIdentObject* APlace) {
  const Variant& text = AParam->Value;
  if (!text.IsAnsiString() || !text.BufferIdentity()) return false;
  const Variant* held = APlace ? KnownFieldText(APlace) : &AHolder->Value;
  return held && held->BufferIdentity() == text.BufferIdentity() && held->IsAnsiString();
}
}  // namespace

[[gnu::always_inline]] inline void TProcCaller::RunCallee(TVpCustomProc* P, Variant& AResult) {
  P->Run(AResult);
  if (Compiler->Pending.IsSet() && !LeavesPending) [[unlikely]]
    Compiler->Pending.Throw();
}

[[gnu::always_inline]] inline void TProcCaller::Run(TVpCustomProc* P, vp_detail::TCallFrame& AFrame, vp_detail::TStagedValues& AValues,
                      bool AByRef, Variant& AResult) {
  if (!AByRef) {
    RunCallee(P, AResult);
    return;
  }
  // A host routine's stub may ask what the arguments were declared as.
  struct THostArguments {
    TExternalMethod* Host;
    std::span<TIdentObject* const> Outer;
    ~THostArguments() {
      if (Host) Host->CallArguments = Outer;
    }
  } hostArguments{nullptr, {}};
  TLending scratch;
  const TLending& lending = Lending(P, scratch);
  if (lending.Host) {
    hostArguments.Host = static_cast<TExternalMethod*>(P);
    hostArguments.Outer = hostArguments.Host->CallArguments;
    hostArguments.Host->CallArguments = Args;
  }
  // The values of the by-reference parameters are taken before the saved
  // locals come back (they may be the same objects), and written into the
  // arguments after.  (FindLending: which arguments lend.)
  // A field of an object or record held by a variable lends too: the
  // variable's run is checked, and the field's text found at each append.
  // A var record parameter given a record variable lends it its fields'
  // texts alike (TScriptRecord::VarLender).
  struct TOuterLender {
    TIdentObject* Lender;
    TIdentObject* Place;
    Integer Depth;
  };
  TOuterLender outerLenders[kLending];
  // (Bit i for parameter i: lentMask lent to, recordMask a record.)
  const unsigned lentMask = lending.Lent;
  const unsigned recordMask = lending.Records;
  for (unsigned m = lentMask; m != 0; m &= m - 1) {
    const auto i = static_cast<std::size_t>(__builtin_ctz(m));
    TIdentObject* holder = lending.Holders[i];
    const Integer depth = holder->OwnerProc ? holder->OwnerProc->Depth : 0;
    if (recordMask & (1u << i)) {
      auto* record = static_cast<TScriptRecord*>(lending.Params[i]);
      outerLenders[i] = {record->VarLender, nullptr, record->VarLenderDepth};
      record->VarLender = static_cast<TScriptRecord*>(holder);
      record->VarLenderDepth = depth;
    } else {
      auto* text = static_cast<TStringObject*>(lending.Params[i]);
      outerLenders[i] = {text->Lender, text->LenderPlace, text->LenderDepth};
      text->Lender = holder;
      text->LenderPlace = lending.Places[i];
      text->LenderDepth = depth;
    }
  }
  // (movedMask: bit i for a record parameter whose fields go straight to
  // the record variable given.)
  unsigned movedMask = 0;
  // (keptMask: bit i for a text parameter lent to while nothing of the
  // caller's comes back with saved locals: its value is read where it is
  // at the write-back, which is left out when the variable or field holds
  // that text already, shared at each append.)
  unsigned keptMask = 0;
  const TClass recordClass = TScriptRecord::StaticClass();
  auto copyBack = [&] {
    const std::size_t n = Args.size();
    for (std::size_t i = 0; i < n; ++i) {
      TIdentObject* param;
      bool lent = false, record;
      if (i < kLending) {
        if (!(lending.ByRef & (1u << i))) continue;
        param = lending.Params[i];
        lent = (lentMask & (1u << i)) != 0;
        record = (recordMask & (1u << i)) != 0;
      } else {
        param = Param(P, i);
        if (!param->ByRef) continue;
        record = param->ClassType() == recordClass;
      }
      // A record's value is its fields (its address stays the same).
      // When nothing of the caller's comes back with the saved locals,
      // a record variable it lent to takes the parameter's fields as
      // they are after them (moved: the parameter is not read again
      // before its next call gives it its values).
      if (record) {
        if (lent && !AFrame.Saved() && !P->NestedValues &&
            MovesRecordBack(static_cast<TScriptRecord*>(param), static_cast<TScriptRecord*>(Args[i])))
          movedMask |= 1u << i;
        else
          param->SaveValue(AValues[i]);
      } else if (lent && !AFrame.Saved() && !P->NestedValues) {
        keptMask |= 1u << i;
      } else {
        param->Evaluate(AValues[i]);
      }
      // A host routine's parameter keeps nothing past its call: the
      // argument is then the only holder of an array or text it was given
      // back (written in place next, not copied).
      if (hostArguments.Host && param->HoldsValue()) param->Value.Clear();
      if (lent && record) {
        auto* lender = static_cast<TScriptRecord*>(param);
        lender->VarLender = static_cast<TScriptRecord*>(outerLenders[i].Lender);
        lender->VarLenderDepth = outerLenders[i].Depth;
      } else if (lent) {
        auto* text = static_cast<TStringObject*>(param);
        text->Lender = outerLenders[i].Lender;
        text->LenderPlace = outerLenders[i].Place;
        text->LenderDepth = outerLenders[i].Depth;
      }
    }
    AFrame.End();
    for (std::size_t i = 0; i < n; ++i) {
      if (i < kLending) {
        const unsigned bit = 1u << i;
        if (!(lending.ByRef & bit)) continue;
        if (movedMask & bit) {
          static_cast<TScriptRecord*>(Args[i])->Data->MoveValuesFrom(*static_cast<TScriptRecord*>(lending.Params[i])->Data);
          continue;
        }
        if (keptMask & bit) {
          // (Decided here, after the arguments before it were written: the
          // same variable given twice takes the last one.)
          TIdentObject* param = lending.Params[i];
          if (!HoldsLentText(param, lending.Holders[i], lending.Places[i])) Args[i]->SetValue(param->Value);
          continue;
        }
        // A field that holds the parameter's text already (it shared each
        // append) is left as it is: writing it would change nothing.
        if ((lentMask & bit) && !(recordMask & bit) && lending.Places[i] && AValues[i].IsAnsiString())
          if (const Variant* field = KnownFieldText(lending.Places[i]);
              field && AValues[i].BufferIdentity() && field->BufferIdentity() == AValues[i].BufferIdentity())
            continue;
      } else if (!Param(P, i)->ByRef) {
        continue;
      }
      Args[i]->SetValue(AValues[i]);
    }
  };
  RunThenCopyBack(Compiler, LeavesPending, [&] { P->Run(AResult); }, copyBack);
}

namespace {
// The script method to run for a call on an instance: the member of the same
// name of the instance's actual script class.  The instance must belong to
// the class that declares the method found (a wrong cast raises here).
// AKnownFor and AKnown: a class and the method chosen for it before (it
// holds for every instance of that class).
TVpCustomProc* DispatchByName(TVpCompiler* C, TVpCustomProc* P, Int64 AInstance, bool AInherited,
                              TVpType** AKnownFor = nullptr, TVpCustomProc* AKnown = nullptr) {
  TObject* instance = C->CheckedInstance(AInstance, P->OwnerType->HostClass);
  if (!instance) {
    if (AKnownFor) *AKnownFor = nullptr;
    return P;
  }
  TVpType* actual = C->FindScriptTypeOf(instance);
  if (AKnownFor) {
    if (actual && actual == *AKnownFor) return AKnown;
    *AKnownFor = nullptr;
  }
  TVpCustomProc* chosen = P;
  if (!AInherited && actual && actual != P->OwnerType) {
    TIdentObject* member = actual->FindMemberKey(P->Key, P->Hash, false);
    if (member && member->Kind == ikProc) chosen = static_cast<TVpCustomProc*>(member);
  }
  auto known = [&] {
    if (AKnownFor) *AKnownFor = actual;
    return chosen;
  };
  if (!chosen->OwnerType->IsScriptClass) return known();
  for (TVpType* t = actual; t; t = t->Parent)
    if (t == chosen->OwnerType) return known();
  RaiseNew<EInvalidCast>(Format(VpMsg::SScriptClassMismatch,
                                {actual ? actual->Name : AnsiString(instance->ClassName()), chosen->OwnerType->Name}));
}
}  // namespace

[[gnu::noinline]] TProcCaller::TPlan TProcCaller::ChoosePlan() {
  // Until the compilation is over a routine may still change.
  if (!Compiler->Compiled) return cpGeneral;
  if (FHost || FPointer || InstanceExpr) return FPlan = cpGeneral;
  if (TakesLean()) return FPlan = vp_detail::TIntRoutine::Of(Callee) ? cpInteger : cpLean;
  if (ArgumentsDirect()) return FPlan = cpDirect;
  if (Args.size() <= Callee->Params.size() && TakesFewValues(Callee)) return FPlan = cpFewValues;
  return FPlan = cpGeneral;
}

namespace {
// The values of a few arguments, read before the callee's frame begins (an
// argument may call the callee itself): an Integer as itself, any other
// value in a Variant made for it alone.
class TFewValues {
 public:
  static constexpr std::size_t kCount = 4;
  TFewValues() = default;
  TFewValues(const TFewValues&) = delete;
  TFewValues& operator=(const TFewValues&) = delete;
  ~TFewValues() {
    for (unsigned made = FVariants; made != 0; made &= made - 1)
      Slot(static_cast<std::size_t>(__builtin_ctz(made)))->~Variant();
  }
  // Reads argument AIndex for parameter AParam, nil for a plain variable
  // (AScratch: a Variant to evaluate into).
  [[gnu::always_inline]] void Read(std::size_t AIndex, TIdentObject* AArg, TIdentObject* AParam, Variant& AScratch) {
    const Variant* value;
    if (AArg->ReadInt(FInts[AIndex], value, AScratch)) return;
    Variant* kept;
    if (value == &AScratch)
      kept = new (Slot(AIndex)) Variant(std::move(AScratch));
    else
      kept = new (Slot(AIndex)) Variant(*value);
    FVariants |= 1u << AIndex;
    if (AParam) AParam->KeepArgument(*kept);
  }
  // Value AIndex when it is an integer (of 32 or 64 bits).
  [[gnu::always_inline]] bool Int64At(std::size_t AIndex, Int64& AValue) {
    if (!(FVariants & (1u << AIndex))) {
      AValue = FInts[AIndex];
      return true;
    }
    const Variant& v = *Slot(AIndex);
    if (v.VType() != varInteger && v.VType() != varInt64) return false;
    AValue = v.RawInt64();
    return true;
  }
  // Value AIndex when it is held as a Variant, nil otherwise.
  const Variant* VariantAt(std::size_t AIndex) { return FVariants & (1u << AIndex) ? Slot(AIndex) : nullptr; }
  // Writes value AIndex into AParam (a Variant is moved).
  [[gnu::always_inline]] void Store(std::size_t AIndex, TIdentObject* AParam) {
    if (FVariants & (1u << AIndex))
      AParam->Store(std::move(*Slot(AIndex)));
    else
      AParam->StoreInteger(FInts[AIndex]);
  }

 private:
  Variant* Slot(std::size_t AIndex) { return reinterpret_cast<Variant*>(FRoom) + AIndex; }
  Integer FInts[kCount];
  unsigned FVariants = 0;
  alignas(Variant) unsigned char FRoom[kCount * sizeof(Variant)];
};

// The record parameters of one call that share the records given: they
// stop sharing when the call ends, whether it returned or raised.
class TSharedRecords {
 public:
  explicit TSharedRecords(TVpCompiler* ACompiler) : FCompiler(ACompiler) {}
  ~TSharedRecords() {
    if (FCount == 0) return;
    for (std::size_t i = 0; i < FCount; ++i)
      if (FParams[i]->Lender) FParams[i]->Release();
    // This call's entries are the last ones (the calls it made took theirs).
    std::vector<TScriptRecord*>& borrowers = FCompiler->Borrowers;
    borrowers.resize(borrowers.size() >= FCount ? borrowers.size() - FCount : 0);
  }
  TSharedRecords(const TSharedRecords&) = delete;
  TSharedRecords& operator=(const TSharedRecords&) = delete;
  [[gnu::always_inline]] bool Borrow(TScriptRecord* AParam, const Variant& AValue) {
    if (!AParam->Borrow(AValue)) return false;
    FParams[FCount++] = AParam;
    return true;
  }

 private:
  TVpCompiler* FCompiler;
  TScriptRecord* FParams[TFewValues::kCount];
  std::size_t FCount = 0;
};
}  // namespace

bool TProcCaller::TakesFewValues(TVpCustomProc* P) {
  if (Args.size() > TFewValues::kCount || FPointer) return false;
  for (std::size_t i = 0; i < Args.size(); ++i)
    if (TIdentObject* q = Param(P, i); q->ByRef || q->IsAddress) return false;
  return true;
}

bool TProcCaller::TakesLean() {
  TVpCustomProc* p = Callee;
  if (p->ClassType() != TMoProc::StaticClass() || !p->Code || !p->GatherLocals()) return false;
  if (!p->FPlainFrame || !p->FNothingToReset) return false;
  if (Args.size() != p->Params.size() || !TakesFewValues(p)) return false;
  if (p->ResultIdent && !p->ResultIdent->HoldsValue()) return false;
  ArgumentsDirect();
  return true;
}

namespace {
// The saved locals of a lean routine around one call of it: the values of
// its locals when it is already running, put back when the call ends,
// whether it returned or raised.
class TLeanFrame {
 public:
  [[gnu::always_inline]] TLeanFrame(TVpCustomProc* AProc, const std::vector<TIdentObject*>& ALocals,
                                    vp_detail::TSavedValues& AStack)
      : FLocals(ALocals), FStack(AStack) {
    if (AProc->Depth != 0) FBase = vp_detail::SavePlainLocals(ALocals, AStack);
  }
  [[gnu::always_inline]] ~TLeanFrame() {
    if (FBase != kNone) vp_detail::RestorePlainLocals(FLocals, FStack, FBase);
  }
  TLeanFrame(const TLeanFrame&) = delete;
  TLeanFrame& operator=(const TLeanFrame&) = delete;

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};
  const std::vector<TIdentObject*>& FLocals;
  vp_detail::TSavedValues& FStack;
  std::size_t FBase = kNone;
};
}  // namespace

// The run of a lean routine whose frame has begun, as RunBody: what a
// statement throws is kept pending.  (RunBody's steps written again here:
// shared through one inline function they cost every lean call about 1 %
// more, the compiler keeping fewer values in registers.)
template <bool AWantInt>
[[gnu::always_inline]] inline bool TProcCaller::RunLean(TVpCustomProc* P, Integer& AInt, Variant& AResult) {
  TVpCompiler* compiler = Compiler;
  vp_detail::CheckStackSpaceInline();
  ++P->Depth;
  vp_detail::RunCatching(compiler->Pending, [P] { P->Code->ExecuteList(); });
  --P->Depth;
  P->ExitFlag = false;
  if (compiler->Pending.IsSet()) [[unlikely]] {
    if (!LeavesPending) compiler->Pending.Throw();
    return false;
  }
  bool isInt = false;
  if (TIdentObject* result = P->ResultIdent) {
    const Variant& value = result->Value;
    if (AWantInt && value.VType() == varInteger) {
      AInt = static_cast<Integer>(value.RawInt64());
      isInt = true;
    } else {
      AResult = value;
    }
  } else {
    AResult.Clear();
  }
  if (compiler->OnAfterCallProc) [[unlikely]]
    compiler->OnAfterCallProc(P);
  return isInt;
}

template <bool AWantInt, bool AInteger>
[[gnu::always_inline]] inline bool TProcCaller::CallLean(Integer& AInt, Variant& AResult) {
  TVpCustomProc* p = Callee;
  TVpCompiler* compiler = Compiler;
  const vp_detail::TIntRoutine* code = nullptr;
  if constexpr (AInteger) {
    // A form given up leaves the call to the tree for good; a call the
    // host watches runs on the tree.
    code = p->FIntCode;
    if (!code) FPlan = cpLean;
    if (!code || compiler->OnAfterCallProc) return CallLean<AWantInt, false>(AInt, AResult);
  }
  const std::size_t n = Args.size();
  TIdentObject* const* args = Args.data();
  TIdentObject* const* params = p->Params.data();
  if (!AInteger && FDirect > 0) {
    // Arguments that read nothing the frame or an earlier parameter changes
    // go straight into the parameters.
    TLeanFrame frame(p, p->FPlainLocals, compiler->SavedLocals);
    Variant scratch;
    for (std::size_t i = 0; i < n; ++i) params[i]->StoreFrom(args[i], scratch);
    return RunLean<AWantInt>(p, AInt, AResult);
  }
  TFewValues values;
  {
    // (The parameters are plain variables: they keep any value as it is.)
    Variant scratch;
    for (std::size_t i = 0; i < n; ++i) values.Read(i, args[i], nullptr, scratch);
  }
  if constexpr (AInteger) {
    // Integer arguments: the call runs in the integer form.
    Int64 slots[vp_detail::TIntRoutine::kMaxSlots];
    bool integers = true;
    for (std::size_t i = 0; i < n && integers; ++i) integers = values.Int64At(i, slots[i]);
    if (integers) {
      vp_detail::CheckStackSpaceInline();
      Int64 result;
      if (code->Run(slots, result)) [[likely]] {
        if (result < INT32_MIN || result > INT32_MAX) {
          AResult.SetInt64(result);
          return false;
        }
        if (AWantInt) {
          AInt = static_cast<Integer>(result);
          return true;
        }
        AResult.SetInteger(static_cast<Integer>(result));
        return false;
      }
      // Given up: the tree runs the call from the start, and every later one.
      vp_detail::TIntRoutine::Drop(p);
      FPlan = cpLean;
    }
  }
  TLeanFrame frame(p, p->FPlainLocals, compiler->SavedLocals);
  for (std::size_t i = 0; i < n; ++i) values.Store(i, params[i]);
  return RunLean<AWantInt>(p, AInt, AResult);
}

// (Apart, so that the other calls do not pay for its registers.)
[[gnu::noinline]] bool TProcCaller::LeanInt(Integer& AInt, Variant& AResult) { return CallLean<true>(AInt, AResult); }

[[gnu::noinline]] void TProcCaller::LeanValue(Variant& AResult) {
  Integer unused;
  CallLean<false>(unused, AResult);
}

[[gnu::noinline]] bool TProcCaller::IntegerInt(Integer& AInt, Variant& AResult) {
  return CallLean<true, true>(AInt, AResult);
}

[[gnu::noinline]] void TProcCaller::IntegerValue(Variant& AResult) {
  Integer unused;
  CallLean<false, true>(unused, AResult);
}

bool TProcCaller::EvaluateInt(Integer& AInt, Variant& AResult) {
  if (FPlan == cpLean) return LeanInt(AInt, AResult);
  if (FPlan == cpInteger) return IntegerInt(AInt, AResult);
  if (FOrdOfByte && static_cast<TCharArrayExpression*>(Args[0])->ReadByte(AInt)) return true;
  if (FHost)
    CallHost(AResult);
  else
    Evaluate(AResult);
  if (AResult.VType() != varInteger) return false;
  AInt = static_cast<Integer>(AResult.RawInt64());
  return true;
}

[[gnu::always_inline]] inline void TProcCaller::CallFewValues(TVpCustomProc* P, Variant& AInstance, bool AHaveInstance,
                                                              Variant& AResult) {
  const std::size_t n = Args.size();
  TFewValues values;
  {
    Variant scratch;
    for (std::size_t i = 0; i < n; ++i) values.Read(i, Args[i], Param(P, i), scratch);
  }
  vp_detail::TCallFrame frame(P);
  // (After the frame: the sharing ends before the saved locals come back.)
  TSharedRecords shared(Compiler);
  for (std::size_t i = 0; i < n; ++i) {
    TIdentObject* q = Param(P, i);
    if (IsScriptRecordType(q->ValueType) && q->ClassType() == TScriptRecord::StaticClass())
      if (const Variant* value = values.VariantAt(i); value && shared.Borrow(static_cast<TScriptRecord*>(q), *value))
        continue;
    values.Store(i, q);
  }
  if (P->SelfIdent && (InstanceExpr || AHaveInstance)) {
    if (!AHaveInstance) InstanceExpr->Evaluate(AInstance);
    P->SelfIdent->SetValue(AInstance);
  }
  RunCallee(P, AResult);
}

void TProcCaller::Evaluate(Variant& AResult) {
  if (!FCalleeKnown) KnowCallee();
  if (FOrdOfByte) {
    Integer byte;
    if (static_cast<TCharArrayExpression*>(Args[0])->ReadByte(byte)) return AResult.SetInteger(byte);
  }
  if (FHost) return CallHost(AResult);
  if (FSetsLength && SetArrayLengthHere()) return;
  switch (FPlan == cpUnknown ? ChoosePlan() : FPlan) {
    case cpLean:
      return LeanValue(AResult);
    case cpInteger:
      return IntegerValue(AResult);
    case cpFewValues: {
      Variant instance;
      return CallFewValues(Callee, instance, false, AResult);
    }
    case cpDirect: {
      TVpCustomProc* p = Callee;
      vp_detail::TCallFrame frame(p);
      PassDirect(p);
      RunCallee(p, AResult);
      return;
    }
    default:
      break;
  }
  TVpCustomProc* p = Callee;
  // The instance is evaluated once: before the arguments when the method is
  // chosen by it, after them otherwise.
  // A nested routine's value runs on the calls that took it.
  if (FPointer && !FPointer->Frames.IsEmpty()) [[unlikely]]
    return CallNested(AResult);
  Variant instance;
  bool haveInstance = false;
  if (FPointer) {
    // A procedural value: its routine, and the object of a method taken
    // from one (the method is chosen by the object's class, as in a call).
    p = FPointer->Target;
    if (!p) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
    if (FPointer->Bound) {
      instance = FPointer->Instance;
      haveInstance = true;
      if (p->OwnerType) p = DispatchByName(Compiler, p, FPointer->Instance, false);
    }
  } else if (InstanceExpr && p->OwnerType) {
    InstanceExpr->Evaluate(instance);
    haveInstance = true;
    p = Dispatch(instance.AsInt64());
  }
  Call(p, instance, haveInstance, AResult);
}

[[gnu::always_inline]] inline TVpCustomProc* TProcCaller::Dispatch(Int64 AAddress) {
  if (FDispatch.Holds(Compiler, AAddress)) return FDispatched;
  std::uint64_t generation = LiveObjectGeneration();
  FDispatched = DispatchByName(Compiler, Callee, AAddress, Inherited, &FDispatchedFor, FDispatched);
  FDispatch.Keep(Compiler, AAddress, generation);
  return FDispatched;
}

[[gnu::always_inline]] inline void TProcCaller::Call(TVpCustomProc* P, Variant& AInstance, bool AHaveInstance,
                                                     Variant& AResult) {
  if (P == Callee && ArgumentsDirect()) {
    vp_detail::TCallFrame frame(P);
    PassDirect(P);
    if (P->SelfIdent && InstanceExpr) {
      if (!AHaveInstance) InstanceExpr->Evaluate(AInstance);
      P->SelfIdent->SetValue(AInstance);
    }
    RunCallee(P, AResult);
    return;
  }
  CallStaged(P, AInstance, AHaveInstance, AResult);
}

[[gnu::noinline]] void TProcCaller::KnowCallee() {
  FPointer = dynamic_cast<TPointerProc*>(Callee);
  FHost = HostOf(Callee);
  {
    auto* external = dynamic_cast<TExternalMethod*>(Callee);
    FSetsLength = external && external->SetsArrayLength;
    // Ord of a character of a text, where reading the text and the index
    // runs nothing (variables, fields, constants and arithmetic on them):
    // a character of one byte is read in place.
    if (external && Args.size() == 1 && !InstanceExpr && SameText(external->Name, "Ord") &&
        Args[0]->ClassType() == TCharArrayExpression::StaticClass()) {
      auto* c = static_cast<TCharArrayExpression*>(Args[0]);
      // (A field of a record variable too, however deep: the record
      // holds its fields.)
      TIdentObject* text = c->Operand;
      while (text &&
             (text->ClassType() == TFindRecordVar::StaticClass() || text->ClassType() == TFindClassVar::StaticClass()) &&
             text->BaseType() != btPointerProc)
        text = static_cast<TFindClassVar*>(text)->Operand;
      FOrdOfByte = c->Indexes.size() == 1 && text &&
                   (text->ClassType() == TScriptRecord::StaticClass() || ReadsOnlyValues(text, external, 0)) &&
                   ReadsOnlyValues(c->Indexes[0], external, 0);
    }
  }
  // A Currency argument of a routine that takes a Currency's exact value
  // goes to its stub.
  if (FHost && FHost->ExactCurrency && Args.size() == 1) {
    // (An element of a Currency array comes as the Currency it holds.)
    auto* value = dynamic_cast<TCurrencyAsFloat*>(Args[0]);
    FCurrencyArgument = value ? value->ExactWhole : IsCurrencyType(Args[0]->ValueType);
  }
  FCalleeKnown = true;
}

// The argument of a function of one float: the stub would get it as it is
// (its parameter keeps any value) and take it as a Double.
inline double TProcCaller::FloatArgument(Variant& ATemp) {
  double x;
  const Variant* value;
  return Args[0]->ReadDouble(x, value, ATemp) ? x : value->AsDouble();
}

bool TProcCaller::EvaluateDouble(double& ADouble, Variant& AResult) {
  if (!FCalleeKnown) KnowCallee();
  if (FHost && FHost->FloatFunction && !InstanceExpr && Args.size() == 1 && !FCurrencyArgument) {
    ADouble = FHost->FloatFunction(FloatArgument(AResult));
    return true;
  }
  return TIdentObject::EvaluateDouble(ADouble, AResult);
}

namespace {
// A field reached from variables, records and Self alone (nothing it reads
// runs a routine).
bool IsPlainField(TIdentObject* ANode) {
  for (TClass c; (c = ANode->ClassType()) == TFindClassVar::StaticClass() || c == TFindRecordVar::StaticClass();) {
    ANode = static_cast<TFindClassVar*>(ANode)->Operand;
    if (!ANode) return false;
  }
  return ANode->HoldsValue() || ANode->ClassType() == TScriptRecord::StaticClass();
}

}  // namespace

void TProcCaller::SetVariableLength(TArrayObject* AVariable, Integer AHigh) {
  Variant& own = AVariable->Value;
  if (!own.IsArray() || VarArrayDimCount(own) != 1) {
    // (As the stub: the copy's length set, which raises for no array.)
    Variant array = own;
    VarArrayRedim(array, AHigh);
    AVariable->SetValue(array);
    return;
  }
  const Integer oldLength = VarArrayHighBound(own, 1) - VarArrayLowBound(own, 1) + 1;
  // The host routine's parameter may still hold the array from a call
  // through the stub.
  if (own.ShareCount() == 2 && !Callee->Params.empty() &&
      Callee->Params[0]->Value.BufferIdentity() == own.BufferIdentity())
    Callee->Params[0]->Value.Clear();
  const bool records = IsScriptRecordType(AVariable->ElementType);
  auto fill = [&](Variant& AArray) {
    if (records)
      Compiler->FillScriptRecords(AArray, AVariable->ElementType, false, static_cast<std::size_t>(oldLength));
    else
      Compiler->FillEmptyElements(AArray, AVariable->ElementType, static_cast<std::size_t>(oldLength));
  };
  if (own.ShareCount() == 1) {
    // The variable's own array: its length set in place, the elements
    // added filled.
    VarArrayRedim(own, AHigh);
    fill(own);
    return;
  }
  // Shared: a copy of another length, which the variable takes.
  Variant array = own;
  VarArrayRedim(array, AHigh);
  if (!records) {
    fill(array);
    AVariable->Filled = array.BufferIdentity();
  }
  AVariable->SetValue(array);
}

bool TProcCaller::SetArrayLengthHere() {
  // (A call as a statement inside a method is given Self, which a routine
  // of no class does not take.)
  if ((InstanceExpr && Callee->OwnerType) || Args.size() != 2 || Args[1]->BaseType() != btInt ||
      IsWideIntegerType(Args[1]->ValueType))
    return false;
  TIdentObject* target = Args[0];
  const TClass c = target->ClassType();
  const bool field = c == TFindClassVar::StaticClass() || c == TFindRecordVar::StaticClass();
  if (c != TArrayObject::StaticClass() && !(field && IsPlainField(target))) return false;
  auto run = [&] {
    Integer high;
    Variant temp;
    const Variant* value;
    if (!Args[1]->ReadInt(high, value, temp)) high = static_cast<Integer>(value->AsInt64());
    // The variable is looked at after the length, whose evaluation may
    // change it.  A field of an object or record is its own array
    // variable, set in place alike.
    TArrayObject* variable =
        field ? static_cast<TFindClassVar*>(target)->ArrayField() : static_cast<TArrayObject*>(target);
    if (!variable) {
      // (As the stub: a copy of the field's value of another length.)
      Variant array;
      target->Evaluate(array);
      VarArrayRedim(array, high);
      target->SetValue(array);
      return;
    }
    SetVariableLength(variable, high);
  };
  if (LeavesPending)
    vp_detail::RunCatching(Compiler->Pending, run);
  else
    run();
  return true;
}

[[gnu::noinline]] void TProcCaller::CallHost(Variant& AResult) {
  TVpCustomProc* p = Callee;
  TExternalMethod* host = FHost;
  if (host->OfOneFloat() && !InstanceExpr && Args.size() == 1 && !FCurrencyArgument) {
    // Trunc, Round and Ceil of an integer are that integer, exactly (not
    // through a Double, which holds 53 bits).
    if (host->IntegerFunction && Args[0]->BaseType() == btInt) {
      Args[0]->Evaluate(AResult);
      if (AResult.IsInteger()) {
        AResult.SetInt64(AResult.AsInt64());
        return;
      }
      AResult.SetInt64(host->IntegerFunction(AResult.AsDouble()));
      return;
    }
    const double x = FloatArgument(AResult);
    if (host->FloatFunction)
      AResult.SetDouble(host->FloatFunction(x));
    else
      AResult.SetInt64(host->IntegerFunction(x));
    return;
  }
  Variant instance;
  bool haveInstance = false;
  if (InstanceExpr && p->OwnerType) {
    InstanceExpr->Evaluate(instance);
    haveInstance = true;
    p = Dispatch(instance.AsInt64());
    if (p != Callee) {
      // A method that overrides the host's (or another host method).
      if (p != FOverrider) {
        FOverrider = p;
        FOverriderHost = HostOf(p);
      }
      host = FOverriderHost;
    }
  }
  if (host && (!p->SelfIdent || haveInstance || InstanceExpr)) {
    // The stub may leave its exception pending (TArgs::Raise); a call that
    // leaves exceptions pending also catches what the stub throws, one
    // step above it.
    if (LeavesPending) {
      vp_detail::RunCatching(Compiler->Pending, [&] {
        host->ExecuteWith(Args, InstanceExpr, haveInstance ? &instance : nullptr, AResult);
      });
    } else {
      host->ExecuteWith(Args, InstanceExpr, haveInstance ? &instance : nullptr, AResult);
      if (Compiler->Pending.IsSet()) [[unlikely]]
        Compiler->Pending.Throw();
    }
    return;
  }
  CallStaged(p, instance, haveInstance, AResult);
}

[[gnu::noinline]] TExternalMethod* TProcCaller::HostOf(TVpCustomProc* P) {
  auto* host = dynamic_cast<TExternalMethod*>(P);
  return host && host->TakesValues(Args.size()) ? host : nullptr;
}

void TProcCaller::CallStaged(TVpCustomProc* P, Variant& AInstance, bool AHaveInstance, Variant& AResult) {
  // A few arguments by value (the common case) are kept on the C++ stack.
  // (Once compiled, a routine's parameters stay as they are: the answer for
  // the routine called last here holds for its next call.)
  bool few;
  if (P == FFewValuesFor) {
    few = FFewValues;
  } else {
    few = TakesFewValues(P);
    if (Compiler->Compiled) {
      FFewValuesFor = P;
      FFewValues = few;
    }
  }
  if (few) {
    CallFewValues(P, AInstance, AHaveInstance, AResult);
    return;
  }
  vp_detail::TStagedValues values(Compiler->SavedLocals, Args.size());
  bool byRef = StageArguments(P, values);
  vp_detail::TCallFrame frame(P);
  PassArguments(P, values);
  // Parameters left out of a call through a procedural value take the
  // defaults of its type.
  if (FPointer && FPointer->Template) {
    TVpCustomProc* pattern = FPointer->Template;
    Integer n = std::min(P->ParamCount(), pattern->ParamCount());
    for (auto i = static_cast<Integer>(Args.size()); i < n; ++i)
      if (TIdentObject* d = pattern->GetParam(i); d->HasInitialValue) P->GetParam(i)->SetValue(d->InitialValue);
  }
  if (P->SelfIdent && (InstanceExpr || AHaveInstance)) {
    if (!AHaveInstance) InstanceExpr->Evaluate(AInstance);
    P->SelfIdent->SetValue(AInstance);
  }
  Run(P, frame, values, byRef, AResult);
}

// A call through a nested routine's value: the arguments are read in the
// calls that run, the routine runs on the locals of the calls that took the
// value, and the by-reference arguments are written once the locals of the
// calls that run are back.
[[gnu::noinline]] void TProcCaller::CallNested(Variant& AResult) {
  TVpCustomProc* P = FPointer->Target;
  if (!P) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  // (The value is kept: the call may change the place that holds it.)
  const Variant frames = FPointer->Frames;
  vp_detail::TStagedValues values(Compiler->SavedLocals, Args.size());
  const bool byRef = StageArguments(P, values);
  vp_detail::TCallFrame frame(P);
  PassArguments(P, values);
  if (FPointer->Template) {
    TVpCustomProc* pattern = FPointer->Template;
    Integer n = std::min(P->ParamCount(), pattern->ParamCount());
    for (auto i = static_cast<Integer>(Args.size()); i < n; ++i)
      if (TIdentObject* d = pattern->GetParam(i); d->HasInitialValue) P->GetParam(i)->SetValue(d->InitialValue);
  }
  // The values of the by-reference parameters, taken before the saved
  // locals come back, go to the arguments after.
  auto copyBack = [&] {
    if (!byRef) return;
    for (std::size_t i = 0; i < Args.size(); ++i)
      if (TIdentObject* param = Param(P, i); param->ByRef) {
        if (param->ClassType() == TScriptRecord::StaticClass())
          param->SaveValue(values[i]);
        else
          param->Evaluate(values[i]);
      }
    frame.End();
    for (std::size_t i = 0; i < Args.size(); ++i)
      if (Param(P, i)->ByRef) Args[i]->SetValue(values[i]);
  };
  RunThenCopyBack(
      Compiler, LeavesPending,
      [&] {
        vp_detail::TNestedCall calls(P, frames);
        P->Run(AResult);
      },
      copyBack);
}

void TConstrCaller::Evaluate(Variant& AResult) {
  TVpCustomProc* p = Callee;
  // Inside a constructor, the inherited constructor makes an instance of the
  // class that the outermost call constructs.
  TVpType* constructed = ValueType;
  if (Inherited)
    if (auto* running = dynamic_cast<TMoProc*>(OwnerProc); running && running->ConstructedType)
      constructed = running->ConstructedType;
  if (!FCalleeKnown) {
    FConstructor = dynamic_cast<TMoProc*>(p);
    FHostConstructor = dynamic_cast<TExternalMethod*>(p);
    FPassesNothing = FHostConstructor && Args.empty() && p->Params.empty();
    FCalleeKnown = true;
  }
  if (FConstructor && !FHostConstructor) return CallScriptConstructor(FConstructor, constructed, AResult);
  if (Inherited)
    if (auto* running = dynamic_cast<TMoProc*>(OwnerProc); running && !running->Creating) {
      // A constructor running as a method on its object: the inherited host
      // constructor makes nothing; the object stays.
      InstanceExpr->Evaluate(AResult);
      return;
    }
  if (FPassesNothing && p->Depth == 0) {
    // A host constructor without parameters: nothing to pass or save.
    p->ResetLocals();
    FHostConstructor->ConstructedType = constructed;
    p->Execute(AResult);
  } else if (ArgumentsDirect()) {
    vp_detail::TCallFrame frame(p);
    PassDirect(p);
    if (FConstructor) FConstructor->ConstructedType = constructed;
    p->Execute(AResult);
  } else {
    vp_detail::TStagedValues values(Compiler->SavedLocals, Args.size());
    bool byRef = StageArguments(p, values);
    vp_detail::TCallFrame frame(p);
    PassArguments(p, values);
    if (FConstructor) FConstructor->ConstructedType = constructed;
    Run(p, frame, values, byRef, AResult);
  }
  Int64 address = AResult.AsInt64();
  if (address == 0) return;
  // What a host constructor's stub answers is the object it made; a script
  // constructor's result is checked.
  TObject* instance = FHostConstructor && FHostConstructor->OnCallMethod
                          ? reinterpret_cast<TObject*>(static_cast<PtrInt>(address))
                          : ObjectFromAddress(address);
  if (constructed && constructed->IsScriptClass && constructed != DeclaringType)
    Compiler->GetClassData(instance, constructed)->ScriptMade = true;
  if (!Inherited) RunCreateHandler(instance);
}

void TConstrCaller::CallScriptConstructor(TMoProc* AConstructor, TVpType* AConstructed, Variant& AResult) {
  // A constructor called without a class inside a method of an object (and
  // an inherited one inside a constructor that runs so) runs on that object
  // as a method: nothing is made.
  auto* running = dynamic_cast<TMoProc*>(OwnerProc);
  bool creating = true;
  Variant instance;
  if (Inherited) {
    if (running && !running->Creating) {
      creating = false;
      InstanceExpr->Evaluate(instance);
    }
  } else if (InstanceExpr && running && InstanceExpr == running->SelfIdent) {
    InstanceExpr->Evaluate(instance);
    creating = instance.AsInt64() == 0;
  }
  struct TActivation {
    TMoProc* C;
    bool OuterCreating;
    ~TActivation() { C->Creating = OuterCreating; }
  } activation{AConstructor, AConstructor->Creating};
  auto start = [&] {
    AConstructor->ConstructedType = AConstructed;
    AConstructor->Creating = creating;
    if (!creating) {
      AConstructor->SelfIdent->SetValue(instance);
    } else if (AConstructor->ImplicitMake) {
      // Its body calls no inherited constructor: the object is made now.
      Variant made;
      AConstructor->ImplicitMake->Evaluate(made);
      AConstructor->SelfIdent->SetValue(made);
    }
  };
  if (ArgumentsDirect()) {
    vp_detail::TCallFrame frame(AConstructor);
    PassDirect(AConstructor);
    start();
    AConstructor->Execute(AResult);
  } else {
    vp_detail::TStagedValues values(Compiler->SavedLocals, Args.size());
    bool byRef = StageArguments(AConstructor, values);
    vp_detail::TCallFrame frame(AConstructor);
    PassArguments(AConstructor, values);
    start();
    Run(AConstructor, frame, values, byRef, AResult);
  }
  if (!creating) return;
  Int64 address = AResult.AsInt64();
  if (address == 0) return;
  TObject* instanceMade = ObjectFromAddress(address);
  if (AConstructed && AConstructed->IsScriptClass && AConstructed != DeclaringType)
    Compiler->GetClassData(instanceMade, AConstructed)->ScriptMade = true;
  if (!Inherited) RunCreateHandler(instanceMade);
}

void TConstrCaller::RunModuleCreateHandler(TObject* AInstance) {
  // Whether the class is a form's or a data module's, for the last class
  // met (a constructor makes objects of one class, as a rule).
  TClass c = AInstance->ClassType();
  if (c != FModuleClass.first) FModuleClass = {c, vp_detail::ClassDescendsFrom(c, "TForm") ||
                                                      vp_detail::ClassDescendsFrom(c, "TDataModule")};
  if (!FModuleClass.second) return;
  const TPropInfo* onCreate = GetPropInfo(AInstance, "OnCreate", {tkMethod});
  if (!onCreate || onCreate->PropType() != TypeInfoOf<TNotifyEvent>()) return;
  TNotifyEvent handler(GetMethodProp(AInstance, onCreate));
  if (handler) handler(AInstance);
}
