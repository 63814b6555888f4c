// The host side of member access: published, public and indexed properties
// of host objects, late-bound members, event adapters and the statement that
// binds a host event to a script routine.
#include "core/vpCompil_compiler.h"
#include "core/vpCompil_stmt.h"
#include "core/vpRtlConsts.h"
#include "platform/classes/dispatch.h"
#include "platform/classes/threads.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/syserrors.h"

VP_IMPLEMENT_CLASS(TClassPropObject)
VP_IMPLEMENT_CLASS(TClassSetProp)
VP_IMPLEMENT_CLASS(TClassCallProp)
VP_IMPLEMENT_CLASS(TIndexedPropCaller)
VP_IMPLEMENT_CLASS(TDispExpression)
VP_IMPLEMENT_CLASS(TVpMethodValue)
VP_IMPLEMENT_CLASS(TVpEventHandler)
VP_IMPLEMENT_CLASS(TMoNotifyHandler)
VP_IMPLEMENT_CLASS(TDispInstruction)
VP_IMPLEMENT_CLASS(TMethodAssignInstruction)

// --- Host routines ----------------------------------------------------------------------

TObject* TExternalMethod::CheckedInstanceOf(Int64 AAddress) {
  TVpType* type = SelfIdent->ValueType;
  TObject* instance = Compiler->CheckedInstance(AAddress, type ? type->HostClass : nullptr);
  if (!instance && !NilSafe && !IsConstructor) RaiseNew<EAccessViolation>(Format(VpMsg::SNilMethodCall, {Name.str()}));
  return instance;
}

// A constructor names the type it makes to TArgs::Constructed while its stub
// runs.
struct TExternalMethod::TConstructing {
  TVpCompiler* C = nullptr;  // set while the names are this call's
  TVpType* Outer = nullptr;
  const Variant* OuterParams = nullptr;
  ~TConstructing() {
    if (!C) return;
    C->Constructing = Outer;
    C->ConstructingParams = OuterParams;
  }
};

[[gnu::always_inline]] inline void TExternalMethod::NameResult(Variant& AItem, const Variant& AParams, TConstructing& AConstructing) {
  if (IsConstructor) {
    AItem.SetInt64(ObjectToAddress(ConstructedType));
    AConstructing.Outer = Compiler->Constructing;
    AConstructing.OuterParams = Compiler->ConstructingParams;
    AConstructing.C = Compiler;
    Compiler->Constructing = ConstructedType;
    Compiler->ConstructingParams = &AParams;
  } else {
    if (FTypeName.IsEmpty()) FTypeName = ValueType ? ValueType->Name : AnsiString("Variant");
    if (AItem.BufferIdentity() != FTypeName.BufferIdentity()) AItem = FTypeName;
  }
}

namespace {
// While a stub runs: its parameter array is the one whose TArgs::Raise
// leaves the exception pending (the call looks for it when the stub
// returns).
struct TDeferredRaise {
  TVpCompiler* C;
  const Variant* Outer;
  TDeferredRaise(TVpCompiler* ACompiler, const Variant* AParams)
      : C(ACompiler), Outer(ACompiler->DeferredRaiseParams) {
    C->DeferredRaiseParams = AParams;
  }
  ~TDeferredRaise() { C->DeferredRaiseParams = Outer; }
};
}  // namespace

template <bool ANamesArguments, class FFill>
void TExternalMethod::CallStub(FFill&& AFill, Variant& AResult) {
  auto n = static_cast<Integer>(Params.size());
  if (n == 0 && !FBusy && FParams.ShareCount() == 1) return CallInPlace(AFill, AResult);
  // A stub that keeps the array, or a call of this method from inside its
  // own stub or from an argument of its own, gets a fresh one: the array is
  // taken out of FParams while the call runs (so that nothing is left
  // behind when the stub raises), and a call in place marks it busy.
  Variant params;
  std::span<Variant> items;
  if (!FBusy && FParams.ShareCount() == 1) {
    params = std::move(FParams);
    items = FItems;
  } else {
    params = VarArrayCreate({0, n + 1}, varVariant);
    items = params.VariantItems();
  }
  TConstructing constructing;
  // The array is the host routines' own: values go in as they are (texts
  // stay UTF-8 Strings), unlike a script's array of Variants.  Elements that
  // hold text or arrays are emptied after the call.
  TObject* instance = nullptr;
  bool holdsBuffers = AFill(items, instance);
  NameResult(items[n], params, constructing);
  const void* identity = params.BufferIdentity();
  // A call that passes arguments by reference names them to its stub
  // (TArgs::ArgumentType), until it returns; other calls leave the names
  // alone (their stubs never ask).
  struct TArguments {
    TVpCompiler* C = nullptr;
    std::span<TIdentObject* const> OuterNodes;
    const Variant* OuterParams = nullptr;
    TVpCustomProc* OuterRoutine = nullptr;
    ~TArguments() {
      if (!C) return;
      C->CallArgumentNodes = OuterNodes;
      C->CallArgumentParams = OuterParams;
      C->CallArgumentRoutine = OuterRoutine;
    }
  } arguments;
  if (ANamesArguments && !CallArguments.empty()) {
    arguments.C = Compiler;
    arguments.OuterNodes = Compiler->CallArgumentNodes;
    arguments.OuterParams = Compiler->CallArgumentParams;
    arguments.OuterRoutine = Compiler->CallArgumentRoutine;
    Compiler->CallArgumentNodes = CallArguments;
    Compiler->CallArgumentParams = &params;
    Compiler->CallArgumentRoutine = this;
  }
  {
    TDeferredRaise deferred(Compiler, &params);
    AResult = IsConstructor ? Construct(instance, params) : OnCallMethod(instance, params);
  }
  // The stub raised without throwing: nothing is written back and the array
  // goes, as when it throws.
  if (Compiler->Pending.IsSet()) [[unlikely]]
    return;
  if (FByRef < 0) FByRef = std::any_of(Params.begin(), Params.end(), [](TIdentObject* P) { return P->ByRef; });
  if (FByRef)
    for (Integer i = 0; i < n; ++i)
      if (Params[i]->ByRef) Params[i]->SetValue(params.GetElement(i));
  // Kept for the next call when the stub kept no reference and left its
  // size, without the texts and arrays (they may be long); not while a call
  // runs in the kept array.
  if (FBusy || params.BufferIdentity() != identity || params.ShareCount() != 1) return;
  items = params.VariantItems();
  if (items.size() != static_cast<std::size_t>(n) + 2) return;
  if (holdsBuffers)
    for (Variant& item : items.first(n)) item.Clear();
  FParams = std::move(params);
  FItems = items;
}

template <class FFill>
void TExternalMethod::CallInPlace(FFill&& AFill, Variant& AResult) {
  // Without parameters the kept array holds no values of a call, so the stub
  // gets it in place.  It stays kept only when the stub kept no reference
  // and left its size, and is dropped when the stub raises.
  struct TInPlace {
    TExternalMethod& M;
    const void* Identity;
    bool Keep = false;
    ~TInPlace() {
      if (!Keep) M.FParams.Clear();
    }
  } run{*this, FParams.BufferIdentity()};
  struct TBusy {
    bool& B;
    explicit TBusy(bool& AB) : B(AB) { B = true; }
    ~TBusy() { B = false; }
  } busy(FBusy);
  TConstructing constructing;
  TObject* instance = nullptr;
  AFill(FItems, instance);
  NameResult(FItems[0], FParams, constructing);
  {
    TDeferredRaise deferred(Compiler, &FParams);
    AResult = IsConstructor ? Construct(instance, FParams) : OnCallMethod(instance, FParams);
  }
  if (Compiler->Pending.IsSet()) [[unlikely]]
    return;
  if (FParams.BufferIdentity() != run.Identity || FParams.ShareCount() != 1) return;
  std::span<Variant> items = FParams.VariantItems();
  if (items.size() != 2) return;
  FItems = items;
  run.Keep = true;
}

Variant TExternalMethod::Construct(TObject* AInstance, Variant& AParams) { return OnCallMethod(AInstance, AParams); }

void TExternalMethod::Execute(Variant& AResult) {
  if (!OnCallMethod) return;
  // The values the parameters hold are moved in (nothing reads a host
  // routine's parameters but this call; by-reference ones get their values
  // back after it).
  CallStub<true>(
      [this](std::span<Variant> AItems, TObject*& AObject) __attribute__((always_inline)) {
        if (SelfIdent && !NoInstance) {
          Variant self;
          AObject = InstanceOf(SelfIdent->Read(self).AsInt64());
        }
        bool holdsBuffers = false;
        for (std::size_t i = 0; i < Params.size(); ++i) {
          TIdentObject* param = Params[i];
          // A by-reference parameter keeps its value: when the stub raises,
          // the caller writes it back into the argument unchanged.
          if (param->HoldsValue() && !param->ByRef)
            AItems[i] = std::move(param->Value);
          else
            param->Evaluate(AItems[i]);
          holdsBuffers = holdsBuffers || AItems[i].BufferIdentity();
        }
        return holdsBuffers;
      },
      AResult);
  // What the stub left pending is thrown: Execute's callers look nowhere
  // else.
  if (Compiler->Pending.IsSet()) [[unlikely]]
    Compiler->Pending.Throw();
}

bool TExternalMethod::TakesValues(std::size_t ACount) {
  if (ACount != Params.size() || !OnCallMethod) return false;
  for (TIdentObject* param : Params)
    if (param->ByRef || param->IsAddress) return false;
  return true;
}

void TExternalMethod::ExecuteWith(std::span<TIdentObject* const> AArgs, TIdentObject* AInstanceExpr,
                                  const Variant* AInstance, Variant& AResult) {
  CallStub<false>(
      [&](std::span<Variant> AItems, TObject*& AObject) __attribute__((always_inline)) {
        bool holdsBuffers = false;
        Variant v;
        for (std::size_t i = 0; i < AArgs.size(); ++i) {
          TIdentObject* param = Params[i];
          param->StoreFrom(AArgs[i], v);
          if (param->HoldsValue())
            AItems[i] = std::move(param->Value);
          else
            param->Evaluate(AItems[i]);
          holdsBuffers = holdsBuffers || AItems[i].BufferIdentity();
        }
        if (SelfIdent && !NoInstance) {
          if (!AInstance) AInstance = &AInstanceExpr->Read(v);
          AObject = InstanceOf(AInstance->AsInt64());
        }
        return holdsBuffers;
      },
      AResult);
}

// --- Published properties ------------------------------------------------------------------

void TClassPropObject::Evaluate(Variant& AResult) {
  TObject* instance = MemberObject();
  switch (PropInfo->PropType()->Kind) {
    case tkMethod:
      Compiler->MethodScratch.Method = GetMethodProp(instance, PropInfo);
      AResult = Compiler->MethodScratch.Address();
      break;
    case tkInterface: {
      // A component reference reads as its component; any other interface
      // (a dispatch interface included) as the implementing object.
      TObject* object = GetInterfaceProp(instance, PropInfo);
      auto* reference = dynamic_cast<IInterfaceComponentReference*>(object);
      if (reference && !dynamic_cast<IVpDispatch*>(object))
        AResult = ObjectToAddress(reference->GetComponent());
      else
        AResult = ObjectToAddress(object);
      break;
    }
    case tkBool:
      // Boolean and Char properties read as the script types they have: a
      // Boolean, a one-character string.
      AResult = GetOrdProp(instance, PropInfo) != 0;
      break;
    case tkChar:
      AResult = static_cast<char>(GetOrdProp(instance, PropInfo));
      break;
    case tkWChar:
      AResult = Utf16ToUtf8(UnicodeString(1, static_cast<char16_t>(GetOrdProp(instance, PropInfo))));
      break;
    default:
      AResult = GetPropValue(instance, PropInfo, false);
  }
}

void TClassPropObject::SetValue(const Variant& AValue) {
  TObject* instance = MemberObject();
  const TTypeInfo* type = PropInfo->PropType();
  switch (type->Kind) {
    case tkClass:
      SetObjectProp(instance, PropInfo, vp_detail::CheckedObject(AValue.AsInt64()));
      break;
    case tkInterface: {
      // An object that does not implement the interface is not stored.
      TObject* object = vp_detail::CheckedObject(AValue.AsInt64());
      if (Supports(object, type->TypeData.GUID)) SetInterfaceProp(instance, PropInfo, object);
      break;
    }
    case tkChar: {
      // The code of the first character (an empty text writes #0), or a
      // character's code given as a number.
      if (AValue.IsInteger()) {
        SetPropValue(instance, PropInfo, AValue);
        break;
      }
      AnsiString text = VarToStr(AValue);
      SetOrdProp(instance, PropInfo, text.empty() ? 0 : static_cast<unsigned char>(text[0]));
      break;
    }
    case tkWChar: {
      if (AValue.IsInteger()) {
        SetPropValue(instance, PropInfo, AValue);
        break;
      }
      UnicodeString text = Utf8ToUtf16(VarToStr(AValue));
      SetOrdProp(instance, PropInfo, text.empty() ? 0 : text[0]);
      break;
    }
    default:
      SetPropValue(instance, PropInfo, AValue);
  }
}

const TVpSetStorage& TClassSetProp::EvaluateSet() {
  TObject* instance = MemberObject();
  auto bits = static_cast<Cardinal>(StringToSet(PropInfo, GetSetProp(instance, PropInfo, false)));
  Storage.Clear();
  std::memcpy(Storage.Bits, &bits, sizeof bits);
  return Storage;
}

void TClassSetProp::SetValue(const Variant& AValue) {
  std::memmove(Storage.Bits, SetStorageFromAddress(AValue.AsInt64())->Bits, TVpSetStorage::Size);
  Cardinal bits;
  std::memcpy(&bits, Storage.Bits, sizeof bits);
  SetSetProp(MemberObject(), PropInfo, SetToString(PropInfo, bits, false));
}

// --- Public and indexed properties ---------------------------------------------------------

TObject* TMemberObjectCache::Of(TSimpleExpression* ANode) {
  Variant v;
  const Int64 address = ANode->Operand->Read(v).AsInt64();
  if (Cache.Holds(ANode->Compiler, address)) return Object;
  const std::uint64_t generation = LiveObjectGeneration();
  Object = ANode->MemberObject(address);
  Cache.Keep(ANode->Compiler, address, generation);
  return Object;
}

void TClassCallProp::Evaluate(Variant& AResult) {
  if (!Getter) {
    AResult.Clear();
    return;
  }
  AResult = Getter(NoInstance ? nullptr : FObject.Of(this));
}

void TClassCallProp::SetValue(const Variant& AValue) {
  if (Setter) Setter(NoInstance ? nullptr : FObject.Of(this), AValue);
}

Variant TIndexedPropCaller::Call(const TCallHostMethod& AAccessor, const Variant* AValue) {
  const std::size_t count = Indexes.size() + (AValue ? 1 : 0);
  TKeptParams& kept = AValue ? FWrite : FRead;
  Variant params;
  std::span<Variant> items;
  if (kept.Params.ShareCount() == 1) {
    params = std::move(kept.Params);
    items = kept.Items;
  } else {
    params = VarArrayCreate({0, static_cast<Integer>(count) - 1}, varVariant);
    items = params.VariantItems();
  }
  Variant v;
  bool holdsBuffers = false;
  for (std::size_t i = 0; i < Indexes.size(); ++i) {
    items[i] = Indexes[i]->Read(v);
    holdsBuffers = holdsBuffers || items[i].BufferIdentity();
  }
  if (AValue) {
    items[count - 1] = *AValue;
    holdsBuffers = holdsBuffers || AValue->BufferIdentity();
  }
  const void* identity = params.BufferIdentity();
  Variant result = AAccessor(FObject.Of(this), params);
  // Kept when the accessor kept no reference and left its size, without
  // texts and arrays (they may be long).
  if (params.BufferIdentity() != identity || params.ShareCount() != 1) return result;
  items = params.VariantItems();
  if (items.size() != count) return result;
  if (holdsBuffers)
    for (Variant& item : items) item.Clear();
  kept.Params = std::move(params);
  kept.Items = items;
  return result;
}

void TIndexedPropCaller::Evaluate(Variant& AResult) { AResult = Call(Getter, nullptr); }

void TIndexedPropCaller::SetValue(const Variant& AValue) { Call(Setter, &AValue); }

// --- Late binding ----------------------------------------------------------------------------

namespace {
// The dispatch interface of the object whose address AValue holds; nil for
// anything else (nil, a number that is no live object, another value).
IVpDispatch* DispatchOf(const Variant& AValue) {
  if (!AValue.IsInteger()) return nullptr;
  Int64 address = AValue.AsInt64();
  if (address == 0 || !IsLiveObject(reinterpret_cast<const void*>(static_cast<PtrInt>(address))))
    return nullptr;
  return dynamic_cast<IVpDispatch*>(ObjectFromAddress(address));
}

// An argument in the form automation passes it: texts, and Empty as an
// empty text, travel as wide strings.
Variant AutomationArgument(const Variant& AValue) {
  if (AValue.IsEmpty() || AValue.IsString()) return Utf8ToUtf16(VarToStr(AValue));
  return AValue;
}
}  // namespace

std::vector<Variant> TDispExpression::ArgValues() {
  std::vector<Variant> args;
  args.reserve(Args.size() + 1);
  Variant v;
  for (TIdentObject* arg : Args) args.push_back(arg->Read(v));
  return args;
}

void TDispExpression::Evaluate(Variant& AResult) {
  std::vector<Variant> args = ArgValues();
  Invoke(AResult, args, false);
  if (AResult.VType() == varOleStr) AResult = VarToStr(AResult);
}

void TDispExpression::SetValue(const Variant& AValue) {
  std::vector<Variant> args = ArgValues();
  args.push_back(AValue);
  Variant result;
  Invoke(result, args, true);
}

void TDispExpression::Invoke(Variant& AResult, std::vector<Variant>& AArgs, bool AIsPut) {
  UnicodeString name = Utf8ToUtf16(Key);
  Variant object;
  Operand->Evaluate(object);
  IVpDispatch* dispatch = DispatchOf(object);
  if (!dispatch) RaiseNew<Exception>(Operand->Name + VpMsg::SNoDispatch);
  TDispID id = DISPID_UNKNOWN;
  dispatch->GetIDsOfNames(name, id);
  std::vector<Variant> vector;
  vector.reserve(AArgs.size());
  for (auto it = AArgs.rbegin(); it != AArgs.rend(); ++it) vector.push_back(AutomationArgument(*it));
  static const TDispID kPut[] = {DISPID_PROPERTYPUT};
  TDispParams params{vector, AIsPut ? std::span<const TDispID>(kPut) : std::span<const TDispID>()};
  AResult.Clear();
  HRESULT status = AIsPut ? dispatch->Invoke(id, DISPATCH_PROPERTYPUT, params, nullptr)
                          : dispatch->Invoke(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, &AResult);
  if (status != S_OK)
    RaiseNew<EOleError>("OLE error " + IntToHex(static_cast<Cardinal>(status), 8) + ": " + Key + ": " +
                        SysErrorMessage(status));
}

// --- Event adapters ------------------------------------------------------------------------

TVpEventHandler* TVpEventHandler::Create(TVpEventHandlerClass AClass, TVpCustomProc* AProc) {
  if (!AClass || !AClass->InheritsFrom(StaticClass()) || !AClass->NewInstance)
    RaiseNew<EInvalidCast>(RtlMsg::SInvalidCast);
  auto* handler = static_cast<TVpEventHandler*>(AClass->NewInstance());
  handler->Proc = AProc;
  return handler;
}

TVpEventHandler* TVpCustomProc::GetEventHandler(PTypeInfo ATypeInfo) {
  if (auto it = Handlers.find(ATypeInfo); it != Handlers.end()) return it->second;
  TVpEventHandlerClass handlerClass = Compiler->FindHandlerReg(ATypeInfo);
  if (!handlerClass) return nullptr;
  TVpEventHandler* handler = TVpEventHandler::Create(handlerClass, this);
  Handlers.emplace(ATypeInfo, handler);
  return handler;
}

void* TVpCustomProc::GetEventHandlerCode(PTypeInfo ATypeInfo) {
  TVpEventHandler* handler = GetEventHandler(ATypeInfo);
  return handler ? handler->GetHandlerAddress() : nullptr;
}

TMethod TVpCustomProc::EventMethod(PTypeInfo ATypeInfo) {
  TVpEventHandler* handler = GetEventHandler(ATypeInfo);
  if (!handler) return TMethod{};
  return TMethod{handler->GetHandlerAddress(), static_cast<TObject*>(handler)};
}

namespace vp_detail {

void RaiseIntegerArgRange() { RaiseNew<ERangeError>(RtlMsg::SRangeError); }

TEventRecords::~TEventRecords() {
  for (TVpRecordBuffer* buffer : FBuffers) buffer->Free();
}

Int64 TEventRecords::Copy(const void* AData, Integer ASize) {
  auto* buffer = new TVpRecordBuffer(ASize);
  FBuffers.push_back(buffer);
  std::memcpy(buffer->Data.data(), AData, ASize);
  return buffer->Address();
}

void WriteEventSet(TIdentObject* AParam, QWord ABits) {
  Variant storage;
  AParam->Evaluate(storage);
  auto bits = static_cast<Cardinal>(ABits);
  std::memcpy(SetStorageFromAddress(storage.AsInt64())->Bits, &bits, sizeof bits);
}

Int64 CheckedEnumOrdinal(const TTypeInfo* AType, Int64 AValue) {
  if (AValue < AType->TypeData.MinValue || AValue > AType->TypeData.MaxValue)
    RaiseNew<ERangeError>(RtlMsg::SRangeError);
  return AValue;
}

char FirstCharOf(const Variant& AValue) {
  AnsiString text = VarToStr(AValue);
  return text.empty() ? '\0' : text[0];
}

TVpEventHandler* LiveEventHandler(void* AData) {
  if (!IsLiveObject(AData)) return nullptr;
  auto* object = static_cast<TObject*>(AData);
  return object->Is<TVpEventHandler>() ? static_cast<TVpEventHandler*>(object) : nullptr;
}

}  // namespace vp_detail

// --- Binding events ---------------------------------------------------------------------------

void TMethodAssignInstruction::Execute() {
  TellDebugger();
  auto* target = dynamic_cast<TClassPropObject*>(Target);
  if (!target) {
    if (Target->BaseType() == btPointer) Target->SetValue(ObjectToAddress(Value));
    return;
  }
  TObject* instance = target->MemberObject();
  if (auto* source = dynamic_cast<TClassPropObject*>(Value)) {
    // One object's event from another's.
    SetMethodProp(instance, target->PropInfo, GetMethodProp(source->MemberObject(), source->PropInfo));
    return;
  }
  TVpCustomProc* routine = nullptr;
  if (auto* address = dynamic_cast<TAdresExpression*>(Value)) {
    Variant v;
    address->Evaluate(v);
    routine = dynamic_cast<TVpCustomProc*>(vp_detail::CheckedObject(v.AsInt64()));
    // The address of an object's method: the method runs with that object
    // as Self from now on.
    if (auto* ref = dynamic_cast<TRefProc*>(routine); ref && address->InstanceExpr) {
      routine = ref->OwnerProc;
      if (routine && routine->SelfIdent) routine->SelfIdent->SetValue(ref->InstanceHolder->Value);
    }
  } else if (auto* proc = dynamic_cast<TMoProc*>(Value)) {
    routine = proc;
  }
  SetMethodProp(instance, target->PropInfo, routine ? routine->EventMethod(target->PropInfo->PropType()) : TMethod{});
}

// --- Running an adapter's procedure ------------------------------------------------------

TIdentObject* TVpEventHandler::Param(Integer AIndex) { return Proc->GetParam(AIndex); }

Integer TVpEventHandler::ParamCount() { return Proc->ParamCount(); }

void TVpEventHandler::Execute(Variant& AResult) { Proc->Execute(AResult); }

namespace {
// The routine whose parameters and locals a run of AProc uses (a method
// bound through a form text runs its method's).
TVpCustomProc* LocalsOf(TVpCustomProc* AProc) {
  if (auto* ref = dynamic_cast<TRefProc*>(AProc); ref && ref->OwnerProc) return ref->OwnerProc;
  return AProc;
}
}  // namespace

bool TVpEventHandler::FireBody(void (*ABody)(void*), void* ABodyData) {
  TVpCompiler* compiler = Proc->Compiler;
  // An event that fires while its routine runs (a handler that clicks its
  // own button, opens a modal form whose buttons share it, processes
  // messages) runs it as a recursive call would: the outer run's parameters
  // and locals are put back when the inner run has copied its var
  // arguments back.
  auto body = [&] {
    vp_detail::TCallFrame frame(LocalsOf(Proc), vp_detail::TCallFrame::TReentry{});
    ABody(ABodyData);
  };
  // Script code runs on the main thread only: an event fired by another
  // thread hands its call over and waits for it (its exception is raised
  // here).
  if (!IsMainThread()) {
    TThread::Synchronize(nullptr, [&] {
      TVpCompiler::TScriptRun run(compiler);
      body();
    });
    return true;
  }
  if (compiler->ScriptRunning()) {
    TVpCompiler::TScriptRun run(compiler);
    body();
    return true;
  }
  try {
    TVpCompiler::TScriptRun run(compiler);
    body();
    return true;
  } catch (...) {
    HandleApplicationException();
    return false;
  }
}
