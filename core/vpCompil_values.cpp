// Value objects: how variables, constants, fields and parameters of each base
// type convert what is assigned to them and what they yield; and the script
// fields of instances (TVpClassData).
#include <algorithm>
#include <climits>
#include <cstring>

#include "core/vpCompil.h"
#include "core/vpRtlConsts.h"
#include "platform/rtl/rtlconsts.h"

VP_IMPLEMENT_CLASS(TIntegerObject)
VP_IMPLEMENT_CLASS(TStringObject)
VP_IMPLEMENT_CLASS(TSysVarObject)
VP_IMPLEMENT_CLASS(TEnumObject)
VP_IMPLEMENT_CLASS(TArrayObject)
VP_IMPLEMENT_CLASS(TArrayValueObject)
VP_IMPLEMENT_CLASS(TSetObject)
VP_IMPLEMENT_CLASS(TSetConstructor)
VP_IMPLEMENT_CLASS(TRecObject)
VP_IMPLEMENT_CLASS(TScriptRecord)
VP_IMPLEMENT_CLASS(TRecFieldObject)
VP_IMPLEMENT_CLASS(TVpClassData)

const TVpSetStorage& TIdentObject::EvaluateSet() {
  Variant v;
  Evaluate(v);
  return *SetStorageFromAddress(v.AsInt64());
}

// --- Scalars ---------------------------------------------------------------------

void TIntegerObject::SetValue(const Variant& AValue) {
  if (AValue.VType() == varInteger) {
    Value = AValue;
    return;
  }
  Int64 v = AValue.AsInt64();
  if (v >= INT32_MIN && v <= INT32_MAX)
    Value = static_cast<Integer>(v);
  else
    Value = v;
}

void TStringObject::SetValue(const Variant& AValue) {
  if (AValue.IsAnsiString())
    Value = AValue;
  else
    Value = AValue.AsString();
}

void TSysVarObject::SetValue(const Variant& AValue) {
  if (Setter) Setter(AValue);
}

void TSysVarObject::Evaluate(Variant& AResult) {
  AResult.Clear();
  if (Getter) AResult = Getter();
}

void TEnumObject::SetValue(const Variant& AValue) {
  if (AValue < Variant(ValueType->MinValue) || AValue > Variant(ValueType->MaxValue))
    RaiseNew<Exception>(VpMsg::SInvalidEnumValue + ValueType->Name);
  Value = AValue;
}

// --- Arrays ------------------------------------------------------------------------

void TArrayObject::SetValue(const Variant& AValue) {
  Value = AValue;
  if (IsOpen) DimCount = VarArrayDimCount(AValue);
}

void TArrayObject::Assign(TIdentObject* ASource) {
  inherited::Assign(ASource);
  if (auto* src = dynamic_cast<TArrayObject*>(ASource)) {
    ElementType = src->ElementType;
    DimCount = src->DimCount;
    Value = src->Value;
  }
}

TArrayValueObject::TArrayValueObject(TVpCompiler* ACompiler) : TArrayObject(ACompiler) {
  SetType(ACompiler->ArrayType);
}

void TArrayValueObject::Evaluate(Variant& AResult) {
  auto n = static_cast<Integer>(Items.size());
  Variant a = VarArrayCreate({0, n}, varVariant);
  Variant item;
  for (Integer i = 0; i < n; ++i) {
    Items[i]->Evaluate(item);
    a.PutElement(i, item);
  }
  AResult = std::move(a);
}

// --- Sets ----------------------------------------------------------------------------

void TSetObject::SetValue(const Variant& AValue) {
  const TVpSetStorage* source = SetStorageFromAddress(AValue.AsInt64());
  if (source != &Storage) std::memcpy(Storage.Bits, source->Bits, sizeof Storage.Bits);
}

void TSetObject::Evaluate(Variant& AResult) { AResult = Storage.Address(); }

namespace {
// A snapshot of raw bytes: a Variant array of Bytes (it survives being an
// element of an array of Variants, which a string would not).
Variant SnapshotOf(const Byte* ABytes, Integer ACount) {
  if (ACount <= 0) return Variant();
  Variant snapshot = VarArrayCreate({0, ACount - 1}, varByte);
  for (Integer i = 0; i < ACount; ++i) snapshot.PutElement(i, ABytes[i]);
  return snapshot;
}

void RestoreSnapshot(const Variant& ASnapshot, Byte* ABytes, Integer ACount) {
  if (!ASnapshot.IsArray()) return;
  Integer n = std::min(ACount, VarArrayHighBound(ASnapshot, 1) + 1);
  for (Integer i = 0; i < n; ++i) ABytes[i] = static_cast<Byte>(ASnapshot.GetElement(i).AsInteger());
}
}  // namespace

void TSetObject::SaveValue(Variant& ASaved) { ASaved = SnapshotOf(Storage.Bits, TVpSetStorage::Size); }

void TSetObject::RestoreValue(const Variant& ASaved) {
  RestoreSnapshot(ASaved, Storage.Bits, TVpSetStorage::Size);
}

void TSetObject::Assign(TIdentObject* ASource) {
  inherited::Assign(ASource);
  if (auto* src = dynamic_cast<TSetObject*>(ASource)) {
    ElementType = src->ElementType;
    LowBound = src->LowBound;
    HighBound = src->HighBound;
  }
}

namespace {
// The element a set constructor's element expression stands for.  A
// character gives its first byte; a value outside 0 .. 255 raises ERangeError.
bool SetElementOf(TIdentObject* AElement, Integer& AValue) {
  Variant v;
  AElement->Evaluate(v);
  if (AElement->BaseType() == btChar) {
    AnsiString s = v.AsString();
    if (s.empty()) return false;
    AValue = static_cast<unsigned char>(s[0]);
    return true;
  }
  Int64 e = v.AsInt64();
  if (e < 0 || e > 255) RaiseNew<ERangeError>(RtlMsg::SRangeError);
  AValue = static_cast<Integer>(e);
  return true;
}
}  // namespace

const TVpSetStorage& TSetConstructor::EvaluateSet() {
  if (Dynamic.empty()) return Storage;
  // Built aside: an element expression may read this very set.
  Byte bits[TVpSetStorage::Size];
  std::memcpy(bits, Folded.Bits, sizeof bits);
  auto include = [&bits](Integer e) { bits[e >> 3] |= Byte(1u << (e & 7)); };
  for (const TRange& r : Dynamic) {
    Integer low = 0, high = 0;
    if (!SetElementOf(r.Low, low)) continue;
    if (!r.High) {
      include(low);
    } else if (SetElementOf(r.High, high)) {
      for (Integer e = low; e <= high; ++e) include(e);
    }
  }
  std::memcpy(Storage.Bits, bits, sizeof Storage.Bits);
  return Storage;
}

void TSetConstructor::Evaluate(Variant& AResult) { AResult = EvaluateSet().Address(); }

// --- Records ---------------------------------------------------------------------------

void TRecObject::BeforeDestruction() {
  FreeAndNil(Buffer);
  inherited::BeforeDestruction();
}

void TRecObject::SetType(TVpType* AType) {
  inherited::SetType(AType);
  BufferSize = AType ? AType->RecordSize : 0;
  FreeAndNil(Buffer);
  Buffer = new TVpRecordBuffer(BufferSize);
}

void TRecObject::Evaluate(Variant& AResult) {
  if (Buffer)
    AResult = Buffer->Address();
  else
    AResult = Value;
}

void TRecObject::SetValue(const Variant& AValue) {
  Int64 p = AValue.AsInt64();
  if (p == 0 || !Buffer) return;
  const TVpRecordBuffer* source = RecordBufferFromAddress(p, BufferSize);
  if (source != Buffer) Buffer->Data = source->Data;
}

void TRecObject::SaveValue(Variant& ASaved) {
  if (!Buffer) {
    ASaved = Value;
    return;
  }
  ASaved = SnapshotOf(Buffer->Data.data(), Buffer->Size());
}

void TRecObject::RestoreValue(const Variant& ASaved) {
  if (!Buffer) {
    Value = ASaved;
    return;
  }
  RestoreSnapshot(ASaved, Buffer->Data.data(), Buffer->Size());
}

void TScriptRecord::BeforeDestruction() {
  if (Instance) {
    Compiler->FreeClassData(Instance);
    FreeAndNil(Instance);
  }
  inherited::BeforeDestruction();
}

void TScriptRecord::SetType(TVpType* AType) {
  inherited::SetType(AType);
  if (Instance) {
    Compiler->FreeClassData(Instance);
    FreeAndNil(Instance);
  }
  Instance = new TObject();
  Value = ObjectToAddress(Instance);
  try {
    Data = Compiler->GetClassData(Instance, AType);
  } catch (...) {
    FreeAndNil(Instance);
    throw;
  }
}

void TScriptRecord::SetValue(const Variant& AValue) {
  Int64 address = AValue.AsInt64();
  if (!Data || address == ObjectToAddress(Instance)) return;
  TVpClassData* source = Compiler->FindClassData(address);
  if (!source || source->Fields.Count() < Data->Fields.Count())
    RaiseNew<EInvalidCast>(VpMsg::SNotAScriptRecord);
  Variant v;
  for (Integer i = 0; i < Data->Fields.Count(); ++i) {
    source->Fields.Items(i)->Evaluate(v);
    Data->Fields.Items(i)->SetValue(v);
  }
}

void TScriptRecord::SaveValue(Variant& ASaved) {
  if (!Data) {
    ASaved = Value;
    return;
  }
  Integer n = Data->Fields.Count();
  ASaved = VarArrayCreate({0, n}, varVariant);
  Variant v;
  for (Integer i = 0; i < n; ++i) {
    Data->Fields.Items(i)->SaveValue(v);
    ASaved.PutElement(i, v);
  }
}

void TScriptRecord::RestoreValue(const Variant& ASaved) {
  if (!Data) {
    Value = ASaved;
    return;
  }
  for (Integer i = 0; i < Data->Fields.Count(); ++i) Data->Fields.Items(i)->RestoreValue(ASaved.GetElement(i));
}

TVpRecordBuffer* TRecFieldObject::Record() {
  Variant v;
  Target->Evaluate(v);
  Integer size = Target->BaseType() == btRecord ? Target->ValueType->RecordSize : -1;
  return RecordBufferFromAddress(v.AsInt64(), size);
}

void TRecFieldObject::Evaluate(Variant& AResult) {
  AResult.Clear();
  if (Getter) AResult = Getter(Record());
}

void TRecFieldObject::SetValue(const Variant& AValue) {
  if (Setter) Setter(Record(), AValue);
}

// --- Script-class data -------------------------------------------------------------------

TVpClassData::TVpClassData(TVpCompiler* ACompiler, TObject* AInstance, TVpType* AType)
    : Compiler(ACompiler), ScriptType(AType), Instance(AInstance) {
  try {
    CopyFields(AType, nullptr);
  } catch (...) {
    ClearFields();
    throw;
  }
}

void TVpClassData::CopyFields(TVpType* AType, TVpType* AStop) {
  // A record that contains itself would nest without end.
  vp_detail::CheckStackSpace();
  TVpCompiler::TOwnedByMaker owned(Compiler);
  for (TVpType* t = AType; t && t->IsScriptClass && t != AStop; t = t->Parent)
    for (TIdentObject* member : t->Members.List()) {
      if (member->Kind != ikField) continue;
      TIdentObject* field = member->NewLike(Compiler);
      try {
        field->SetName(member->Name);
        field->Assign(member);
      } catch (...) {
        field->Free();
        throw;
      }
      field->Kind = ikField;
      Fields.Add(field);
    }
}

void TVpClassData::BindType(TVpCompiler* ACompiler, TVpType* AType) {
  TVpType* previous = ScriptType;
  ScriptType = AType;
  if (AType != previous) Compiler->ClassDataChanged();
  if (AType != previous) CopyFields(AType, previous);
}

void TVpClassData::RunScriptDestructor() {
  if (!ScriptType) return;
  auto* destructor = dynamic_cast<TVpCustomProc*>(ScriptType->FindMember("Destroy", false));
  if (!destructor) return;
  if (destructor->SelfIdent) destructor->SelfIdent->SetValue(ObjectToAddress(Instance));
  destructor->Call();
}

void TVpClassData::BeforeDestruction() {
  ClearFields();
  inherited::BeforeDestruction();
}

void TVpClassData::ClearFields() {
  std::vector<TIdentObject*> fields = Fields.List();
  Fields.Clear();
  for (TIdentObject* f : fields) f->Free();
}

TRefProc* TVpClassData::AddMethodReference(TVpCustomProc* AMethod, const Variant& AInstance) {
  TVpCompiler::TOwnedByMaker owned(Compiler);
  auto* ref = new TRefProc(Compiler);
  ref->SetOwnerProc(AMethod);
  ref->InstanceHolder->SetValue(AInstance);
  AddField(ref);
  return ref;
}
