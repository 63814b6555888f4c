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

#include "core/vpCompil.h"
#include "core/vpRtlConsts.h"
#include "platform/rtl/rtlconsts.h"

VP_IMPLEMENT_CLASS(TVpCustomProc)
VP_IMPLEMENT_CLASS(TMoProc)
VP_IMPLEMENT_CLASS(TRefProc)
VP_IMPLEMENT_CLASS(TPointerProc)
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

void vp_detail::CheckStackSpace() {
  // Constant-initialised, so that reading it needs no initialisation check.
  thread_local std::uintptr_t limit = 0;
  if (limit == 0) limit = StackLimit();
  if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < limit)
    RaiseNew<EStackOverflow>(RtlMsg::SStackOverflow);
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
  inherited::BeforeDestruction();
}

void TVpCustomProc::Execute(Variant& AResult) {
  vp_detail::CheckStackSpace();
  struct TActivation {
    TVpCustomProc* P;
    explicit TActivation(TVpCustomProc* AProc) : P(AProc) { ++P->Depth; }
    ~TActivation() {
      --P->Depth;
      P->ExitFlag = false;
    }
  } activation(this);
  if (Code) Code->ExecuteList();
  if (ResultIdent)
    AResult = ResultIdent->Value;
  else
    AResult.Clear();
  if (Compiler->OnAfterCallProc) Compiler->OnAfterCallProc(this);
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
  FLocalsGathered = true;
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
  Target = static_cast<TVpCustomProc*>(
      ObjectFromAddress(AValue.AsInt64(), TVpCustomProc::StaticClass()));
  if (!Target || !Template) return;
  Integer n = std::min(Target->ParamCount(), Template->ParamCount());
  for (Integer i = 0; i < n; ++i)
    Target->GetParam(i)->InitialValue = Template->GetParam(i)->InitialValue;
}

void TPointerProc::Execute(Variant& AResult) {
  if (!Target) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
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

void TExternalMethod::Execute(Variant& AResult) {
  if (!OnCallMethod) return;
  TObject* instance = nullptr;
  if (SelfIdent && !NoInstance) {
    Variant self;
    SelfIdent->Evaluate(self);
    TVpType* type = SelfIdent->ValueType;
    instance = vp_detail::CheckedObject(self.AsInt64(), type ? type->HostClass : nullptr);
    if (!instance && !NilSafe && !IsConstructor) RaiseNew<EAccessViolation>(Format(VpMsg::SNilMethodCall, {Name}));
  }
  auto n = static_cast<Integer>(Params.size());
  // A stub that keeps the array, or a call of this method from inside its
  // own stub, gets a fresh one.  (The array is taken out of FParams while
  // the stub runs, so that nothing is left behind when the stub raises.)
  Variant params;
  std::span<Variant> items;
  if (!FBusy && FParams.ShareCount() == 1) {
    params = std::move(FParams);
    items = FItems;
  } else {
    params = VarArrayCreate({0, n + 1}, varVariant);
    items = params.VariantItems();
  }
  struct TBusy {
    bool& B;
    explicit TBusy(bool& AB) : B(AB) { B = true; }
    ~TBusy() { B = false; }
  } busy(FBusy);
  // The array is the host routines' own: values go in as they are (texts
  // stay UTF-8 Strings), unlike a script's array of Variants.  The values the
  // parameters hold are moved in (nothing reads a host routine's parameters
  // but this call; by-reference ones get their values back below).
  // Elements that hold text or arrays are emptied after the call.
  bool holdsBuffers = false, byRef = false;
  for (Integer i = 0; i < n; ++i) {
    TIdentObject* param = Params[i];
    if (param->HoldsValue())
      items[i] = std::move(param->Value);
    else
      param->Evaluate(items[i]);
    holdsBuffers = holdsBuffers || items[i].BufferIdentity();
    byRef = byRef || param->ByRef;
  }
  if (IsConstructor) {
    items[n].SetInt64(ObjectToAddress(ConstructedType));
  } else {
    if (FTypeName.IsEmpty()) FTypeName = ValueType ? ValueType->Name : AnsiString("Variant");
    if (items[n].BufferIdentity() != FTypeName.BufferIdentity()) items[n] = FTypeName;
  }
  const void* identity = params.BufferIdentity();
  AResult = OnCallMethod(instance, params);
  if (byRef)
    for (Integer i = 0; i < n; ++i)
      if (Params[i]->ByRef) Params[i]->SetValue(params.GetElement(i));
  // Kept for the next call when the stub kept no reference and left its
  // size, without the texts and arrays (they may be long).
  if (params.BufferIdentity() != identity || params.ShareCount() != 1) return;
  items = params.VariantItems();
  if (items.size() != static_cast<std::size_t>(n) + 2) return;
  if (holdsBuffers)
    for (Variant& item : items.first(n)) item.Clear();
  FParams = std::move(params);
  FItems = items;
}

TAdresExpression::TAdresExpression(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {
  IsAddress = true;
  SetType(ACompiler->FindType("Pointer", nullptr, true));
}

bool TAdresExpression::IsAssigned() const { return Value != Variant(0); }

// --- Calls --------------------------------------------------------------------------------

void vp_detail::TCallFrame::SaveAll() {
  TSavedValues& stack = FProc->Compiler->SavedLocals;
  FBase = stack.Top;
  Variant* slot;
  if (FProc->GatherLocals()) {
    FSaved = 2;
    slot = stack.Room(FBase, FProc->FPlainLocals.size() + FProc->FOtherLocals.size());
    for (TIdentObject* local : FProc->FPlainLocals) *slot++ = local->Value;
    for (TIdentObject* local : FProc->FOtherLocals) local->SaveValue(*slot++);
  } else {
    FSaved = 3;
    slot = stack.Room(FBase, FProc->Locals.List().size());
    for (TIdentObject* local : FProc->Locals.List()) local->SaveValue(*slot++);
  }
  stack.Top = slot - stack.At(0);
}

void vp_detail::TCallFrame::RestoreAll() {
  TSavedValues& stack = FProc->Compiler->SavedLocals;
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
  stack.Top = FBase;
}

namespace {
// Parameter AIndex of P (routines that take their parameters from another
// one, overriding GetParam, have none of their own).
TIdentObject* Param(TVpCustomProc* P, std::size_t AIndex) {
  return AIndex < P->Params.size() ? P->Params[AIndex] : P->GetParam(static_cast<Integer>(AIndex));
}
}  // namespace

[[gnu::always_inline]] inline bool TProcCaller::PassArguments(TVpCustomProc* P) {
  bool byRef = false;
  Variant v;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    TIdentObject* q = Param(P, i);
    TIdentObject* arg = Args[i];
    byRef = byRef || q->ByRef;
    if (q->IsAddress) {
      PassAddress(q, arg);
      continue;
    }
    const Variant* value;
    Integer n;
    if (arg->ReadInt(n, value, v))
      q->StoreInteger(n);
    else if (value == &v)
      q->Store(std::move(v));
    else
      q->Store(*value);
  }
  return byRef;
}

void TProcCaller::PassAddress(TIdentObject* AParam, TIdentObject* AArg) {
  if (AArg->BaseType() != btPointer) {
    AParam->SetValue(ObjectToAddress(AArg));
    return;
  }
  Variant v;
  AArg->Evaluate(v);
  AParam->SetValue(v);
  auto* address = dynamic_cast<TAdresExpression*>(AArg);
  if (!address || !address->InstanceExpr) return;
  // The address of an object's method: bind it to the instance through a
  // method reference kept in the instance's class data.
  Variant instance;
  address->InstanceExpr->Evaluate(instance);
  TVpClassData* data = Compiler->FindClassData(ObjectFromAddress(instance.AsInt64()));
  if (!data) return;
  auto* method = static_cast<TVpCustomProc*>(
      ObjectFromAddress(AParam->Value.AsInt64(), TVpCustomProc::StaticClass()));
  auto* ref = dynamic_cast<TRefProc*>(data->FindFieldKey(method->Key, method->Hash));
  if (ref)
    ref->InstanceHolder->SetValue(instance);
  else
    ref = data->AddMethodReference(method, instance);
  AParam->SetValue(ObjectToAddress(ref));
}

void TProcCaller::CopyBack(TVpCustomProc* P) {
  Variant v;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    TIdentObject* q = Param(P, i);
    if (!q->ByRef) continue;
    q->Evaluate(v);
    Args[i]->SetValue(v);
  }
}

namespace {
// The script method to run for a call on an instance: the member of the same
// name of the instance's actual script class.  The instance must belong to
// the class that declares the method found (a wrong cast raises here).
TVpCustomProc* DispatchByName(TVpCompiler* C, TVpCustomProc* P, Int64 AInstance, bool AInherited) {
  TObject* instance = vp_detail::CheckedObject(AInstance, P->OwnerType->HostClass);
  if (!instance) return P;
  TVpType* actual = C->FindScriptTypeOf(instance);
  if (!AInherited && actual && actual != P->OwnerType) {
    TIdentObject* member = actual->FindMemberKey(P->Key, P->Hash, false);
    if (member && member->Kind == ikProc) P = static_cast<TVpCustomProc*>(member);
  }
  if (!P->OwnerType->IsScriptClass) return P;
  for (TVpType* t = actual; t; t = t->Parent)
    if (t == P->OwnerType) return P;
  RaiseNew<EInvalidCast>(Format(VpMsg::SScriptClassMismatch,
                                {actual ? actual->Name : AnsiString(instance->ClassName()), P->OwnerType->Name}));
}
}  // namespace

void TProcCaller::Evaluate(Variant& AResult) {
  if (!FCalleeKnown) {
    FPointer = dynamic_cast<TPointerProc*>(Callee);
    FCalleeKnown = true;
  }
  TVpCustomProc* p = Callee;
  if (FPointer) {
    p = FPointer->Target;
    if (!p) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  }
  // The instance is evaluated once: before the arguments when the method is
  // chosen by it, after them otherwise.
  Variant instance;
  bool haveInstance = false;
  if (InstanceExpr && p->OwnerType) {
    InstanceExpr->Evaluate(instance);
    haveInstance = true;
    Int64 address = instance.AsInt64();
    if (p == Callee && FDispatch.Holds(Compiler, address)) {
      p = FDispatched;
    } else {
      std::uint64_t generation = LiveObjectGeneration();
      TVpCustomProc* found = DispatchByName(Compiler, p, address, Inherited);
      if (p == Callee) {
        FDispatched = found;
        FDispatch.Keep(Compiler, address, generation);
      }
      p = found;
    }
  }
  vp_detail::TCallFrame frame(p);
  bool byRef = PassArguments(p);
  if (p->SelfIdent && InstanceExpr) {
    if (!haveInstance) InstanceExpr->Evaluate(instance);
    p->SelfIdent->SetValue(instance);
  }
  p->Execute(AResult);
  if (byRef) CopyBack(p);
}

void TConstrCaller::Evaluate(Variant& AResult) {
  TVpCustomProc* p = Callee;
  vp_detail::TCallFrame frame(p);
  bool byRef = PassArguments(p);
  // Inside a constructor, the inherited constructor makes an instance of the
  // class that the outermost call constructs.
  TVpType* constructed = ValueType;
  if (Inherited)
    if (auto* running = dynamic_cast<TMoProc*>(OwnerProc); running && running->ConstructedType)
      constructed = running->ConstructedType;
  if (auto* constructor = dynamic_cast<TMoProc*>(p)) constructor->ConstructedType = constructed;
  p->Execute(AResult);
  if (byRef) CopyBack(p);
  Int64 address = AResult.AsInt64();
  if (address == 0) return;
  TObject* instance = ObjectFromAddress(address);
  if (constructed && constructed->IsScriptClass && constructed != DeclaringType)
    Compiler->GetClassData(instance, constructed);
  if (!Inherited) RunCreateHandler(instance);
}

void TConstrCaller::RunCreateHandler(TObject* AInstance) {
  TClass c = AInstance->ClassType();
  if (!vp_detail::ClassDescendsFrom(c, "TForm") && !vp_detail::ClassDescendsFrom(c, "TDataModule")) return;
  const TPropInfo* onCreate = GetPropInfo(AInstance, "OnCreate", {tkMethod});
  if (!onCreate || onCreate->PropType() != TypeInfoOf<TNotifyEvent>()) return;
  TNotifyEvent handler(GetMethodProp(AInstance, onCreate));
  if (handler) handler(AInstance);
}
