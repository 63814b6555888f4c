// Value objects: how variables, constants, fields and parameters of each base
// type convert what is assigned to them and what they yield; and the script
// fields of instances (TVpClassData).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/vpCompil_compiler.h"

#include <mutex>
#include <unordered_map>

#include "platform/rtl/maths.h"
#include "platform/rtl/variant_owners.h"
#include "core/vpRtlConsts.h"
#include "platform/rtl/rtlconsts.h"

VP_IMPLEMENT_CLASS(TIntegerObject)
VP_IMPLEMENT_CLASS(TStringObject)
VP_IMPLEMENT_CLASS(TCurrencyObject)
VP_IMPLEMENT_CLASS(TFloatObject)
VP_IMPLEMENT_CLASS(TDateObject)
VP_IMPLEMENT_CLASS(TSysVarObject)
VP_IMPLEMENT_CLASS(TEnumObject)
VP_IMPLEMENT_CLASS(TArrayObject)
VP_IMPLEMENT_CLASS(TArrayValueObject)
VP_IMPLEMENT_CLASS(TSetObject)
VP_IMPLEMENT_CLASS(TSetConstructor)
VP_IMPLEMENT_CLASS(TRecObject)
VP_IMPLEMENT_CLASS(TScriptRecord)
VP_IMPLEMENT_CLASS(TRecFieldObject)

const TVpSetStorage& TIdentObject::EvaluateSet() {
  Variant v;
  Evaluate(v);
  return *SetStorageFromAddress(v.AsInt64());
}

// --- Scalars ---------------------------------------------------------------------

namespace {
// A float that no 64-bit integer holds (an integer result that overflowed
// into a Double, a NaN) raises the conversion error instead of becoming the
// lowest value.
[[gnu::noinline]] void CheckIntegerRange(const Variant& AValue) {
  const double d = AValue.AsDouble();
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
    RaiseNew<EVariantOverflowError>(
        Format(RtlMsg::SVarTypeConvertOverflow, {VarTypeAsText(AValue.VType()), VarTypeAsText(varInt64)}));
}
}  // namespace

Int64 vp_detail::CheckedFloatOperand(const Variant& AValue) { return RoundToInt64(AValue.RawDouble()); }

void vp_detail::CheckIntegerOperand(const Variant& AValue) {
  if (AValue.IsFloat() || AValue.VType() == varDate) CheckedFloatOperand(AValue);
}

Variant TIntegerObject::Converted(const Variant& AValue) {
  if (AValue.VType() == varInteger) return AValue;
  if (AValue.IsFloat() || AValue.VType() == varDate) CheckIntegerRange(AValue);
  Int64 v = AValue.AsInt64();
  if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<Integer>(v);
  return v;
}

void TIntegerObject::SetValue(const Variant& AValue) { Value = Converted(AValue); }

Int64 vp_detail::CheckedCurrency(long double AScaled) {
  // rint rounds as nearbyint does, without saving and restoring the
  // floating-point state around it: no flag is ever read.
  const long double rounded = std::rint(AScaled);
  constexpr long double kTwo63 = 9223372036854775808.0L;
  if (!(rounded >= -kTwo63 && rounded < kTwo63)) RaiseNew<EInvalidOp>(RtlMsg::SInvalidOp);
  return static_cast<Int64>(rounded);
}

void TCurrencyObject::SetValue(const Variant& AValue) { Value = Converted(AValue); }

Variant TCurrencyObject::Converted(const Variant& AValue) {
  if (AValue.VType() == varCurrency) return AValue;
  // A number past the Currency range raises (the conversion would take the
  // lowest value for an integer).
  if (AValue.IsInt64Exact())
    vp_detail::CheckedCurrency(static_cast<long double>(AValue.RawInt64()) * Currency::Scale);
  else if (AValue.IsFloat() || AValue.VType() == varDate)
    vp_detail::CheckedCurrency(AValue.RawDouble() * double(Currency::Scale));
  return AValue.AsCurrency();
}

Variant TFloatObject::Converted(const Variant& AValue) {
  switch (AValue.VType()) {
    case varDouble:
      return AValue;
    case varSingle:
    case varDate:
      return AValue.RawDouble();
    default:
      return AValue.AsDouble();
  }
}

void TFloatObject::SetValue(const Variant& AValue) { Value = Converted(AValue); }

Variant TDateObject::Converted(const Variant& AValue) {
  switch (AValue.VType()) {
    case varDate:
      return AValue;
    case varSingle:
    case varDouble:
      return Variant::FromDate(AValue.RawDouble());
    default:
      // A number is that many days (as a float stored into a TDateTime);
      // anything else converts as a Variant to a date.
      if (AValue.IsInteger() || AValue.VType() == varCurrency) return Variant::FromDate(AValue.AsDouble());
      return Variant::FromDate(AValue.AsDate());
  }
}

void TDateObject::SetValue(const Variant& AValue) { Value = Converted(AValue); }

Variant TStringObject::Converted(const Variant& AValue) {
  if (AValue.IsAnsiString()) return AValue;
  return AValue.AsString();
}

void TStringObject::SetValue(const Variant& AValue) { Value = Converted(AValue); }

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

namespace {
// The fields of a script record as a snapshot (an array of their saved
// values), which CopyScriptRecord copies back.
Variant RecordSnapshot(const TVpClassData* AData) {
  Integer n = AData->FieldCount();
  Variant snapshot = VarArrayCreate({0, n}, varVariant);
  // The fields as they are (a text stays UTF-8, shared, not converted: a
  // var record parameter's call takes one snapshot).
  std::span<Variant> items = VarArrayAllItems(snapshot);
  for (Integer i = 0; i < n; ++i) AData->SaveField(i, items[static_cast<std::size_t>(i)]);
  return snapshot;
}
}  // namespace

// --- Records of array elements ----------------------------------------------------

// How many array buffers hold each record made for an element: a buffer
// marked with this owner counts its records once (a copied buffer once
// more), and a record no buffer holds any more is freed.  Records made
// since the last mark wait at 0 until an array is marked with them.
class TElementRecords : public TVarArrayOwner {
 public:
  explicit TElementRecords(TVpCompiler* ACompiler) : FCompiler(ACompiler) {}
  void Made(TObject* ARecord) {
    std::lock_guard<std::mutex> guard(FLock);
    FCounts[ARecord] = 0;
  }
  // The positions of the records that another buffer holds too: a buffer
  // copied from one still alive (the length of a shared array was set).
  std::vector<std::size_t> Shared(std::span<const Variant> AItems) {
    std::vector<std::size_t> shared;
    std::lock_guard<std::mutex> guard(FLock);
    for (std::size_t i = 0; i < AItems.size(); ++i)
      if (auto it = Find(AItems[i]); it != FCounts.end() && it->second > 1) shared.push_back(i);
    return shared;
  }
  void Hold(std::span<const Variant> AItems) {
    std::lock_guard<std::mutex> guard(FLock);
    for (const Variant& item : AItems)
      if (auto it = Find(item); it != FCounts.end() && it->second == 0) it->second = 1;
  }
  // The compilation is cleared: it frees the records itself.
  void Detach() {
    std::lock_guard<std::mutex> guard(FLock);
    FCompiler = nullptr;
    FCounts.clear();
  }
  void Copied(std::span<const Variant> AItems) noexcept override {
    std::lock_guard<std::mutex> guard(FLock);
    for (const Variant& item : AItems)
      if (auto it = Find(item); it != FCounts.end()) ++it->second;
  }
  void Dropped(std::span<const Variant> AItems) noexcept override {
    std::vector<TObject*> gone;
    TVpCompiler* compiler;
    {
      std::lock_guard<std::mutex> guard(FLock);
      compiler = FCompiler;
      for (const Variant& item : AItems)
        if (auto it = Find(item); it != FCounts.end() && it->second > 0 && --it->second == 0) {
          gone.push_back(it->first);
          FCounts.erase(it);
        }
    }
    for (TObject* record : gone) {
      try {
        compiler->FreeClassData(record, false);
        record->Free();
      } catch (...) {
        // A record's fields release what they hold; nothing of it raises
        // that the array's release could pass on.
      }
    }
  }

 private:
  std::unordered_map<TObject*, Integer>::iterator Find(const Variant& AItem) {
    if (!AItem.IsInt64Exact()) return FCounts.end();
    return FCounts.find(reinterpret_cast<TObject*>(static_cast<PtrInt>(AItem.RawInt64())));
  }
  std::mutex FLock;
  TVpCompiler* FCompiler;
  std::unordered_map<TObject*, Integer> FCounts;
};

// --- Arrays ------------------------------------------------------------------------

void TArrayObject::SetValue(const Variant& AValue) {
  if (IsScriptRecordType(ElementType) && AValue.IsArray()) {
    SetRecords(AValue);
    return;
  }
  const bool filled = Filled && Filled == AValue.BufferIdentity();
  Filled = nullptr;
  Value = AValue;
  if (IsOpen) DimCount = VarArrayDimCount(AValue);
  // The elements a length change adds start as zeros and nils.
  if (!filled) Compiler->FillEmptyElements(Value, ElementType);
}

namespace {
// Both arrays hold the same record first.
bool SameFirstRecord(const Variant& A, const Variant& B) {
  std::span<const Variant> a = A.ItemsFromZero(), b = B.ItemsFromZero();
  return !a.empty() && !b.empty() && a[0].IsInt64Exact() && b[0].IsInt64Exact() &&
         a[0].RawInt64() == b[0].RawInt64();
}
}  // namespace

void TArrayObject::SetRecords(const Variant& AValue) {
  // The variable's own array, its length set in place and the records it
  // added made (TArgs::FillEmptyElements): nothing to look at again.
  if (Filled && Filled == AValue.BufferIdentity() && Filled == Value.BufferIdentity()) {
    Filled = nullptr;
    Value = AValue;
    return;
  }
  Filled = nullptr;
  if (!IsOpen && Value.IsArray() && AValue.BufferIdentity() != Value.BufferIdentity() &&
      VarArrayDimCount(AValue) == DimCount) {
    // A static array is a value: its own records take copies of the
    // source's.
    Variant source = AValue;
    std::span<Variant> from = VarArrayAllItems(source);
    std::span<Variant> to = VarArrayAllItems(Value);
    if (from.size() == to.size()) {
      for (std::size_t i = 0; i < to.size(); ++i) {
        TVpClassData* data = to[i].IsEmpty() ? nullptr : Compiler->FindClassData(to[i].AsInt64());
        if (!data) {
          to[i] = Compiler->NewElementRecord(ElementType);
          data = Compiler->FindClassData(to[i].AsInt64());
        }
        if (!from[i].IsEmpty()) Compiler->CopyScriptRecord(data, from[i]);
      }
      Compiler->HoldElementRecords(Value);
      return;
    }
  }
  // A dynamic array is shared, as the platform shares it; the elements a
  // longer length adds are new records.  A buffer of this variable's own
  // records that is not its buffer comes back from a length change (a var
  // argument): where another array still holds those records, this one
  // takes copies, as the platform's length change copies a shared array.
  const bool changed = Value.IsArray() && AValue.BufferIdentity() != Value.BufferIdentity() &&
                       SameFirstRecord(Value, AValue);
  Value = AValue;
  if (IsOpen) DimCount = VarArrayDimCount(AValue);
  Compiler->FillScriptRecords(Value, ElementType, changed);
}

void TArrayObject::SaveValue(Variant& ASaved) {
  if (!IsScriptRecordType(ElementType) || !Value.IsArray()) return inherited::SaveValue(ASaved);
  // The array, and a snapshot of each record in it: a recursive call of the
  // routine whose local it is writes the same records.
  Variant array = Value;
  std::span<Variant> items = VarArrayAllItems(array);
  Variant snapshots = VarArrayCreate({0, static_cast<Integer>(items.size()) - 1}, varVariant);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (TVpClassData* data = items[i].IsEmpty() ? nullptr : Compiler->FindClassData(items[i].AsInt64()))
      snapshots.PutElement(static_cast<Integer>(i), RecordSnapshot(data));
  ASaved = VarArrayCreate({0, 1}, varVariant);
  ASaved.PutElement(0, Value);
  ASaved.PutElement(1, snapshots);
}

void TArrayObject::RestoreValue(const Variant& ASaved) {
  if (!IsScriptRecordType(ElementType) || !ASaved.IsArray() || VarArrayHighBound(ASaved, 1) != 1 ||
      !ASaved.ElementRef(0).IsArray())
    return inherited::RestoreValue(ASaved);
  SetValue(ASaved.ElementRef(0));
  const Variant& snapshots = ASaved.ElementRef(1);
  std::span<Variant> items = VarArrayAllItems(Value);
  for (std::size_t i = 0; i < items.size() && static_cast<Integer>(i) <= VarArrayHighBound(snapshots, 1); ++i) {
    const Variant& snapshot = snapshots.ElementRef(static_cast<Integer>(i));
    if (TVpClassData* data = items[i].IsEmpty() || snapshot.IsEmpty() ? nullptr : Compiler->FindClassData(items[i].AsInt64()))
      Compiler->CopyScriptRecord(data, snapshot);
  }
}

void TArrayObject::Assign(TIdentObject* ASource) {
  inherited::Assign(ASource);
  if (auto* src = dynamic_cast<TArrayObject*>(ASource)) {
    ElementType = src->ElementType;
    DimCount = src->DimCount;
    Value = src->Value;
    // A copy of an array of records (a field of a new instance) has records
    // of its own.
    if (IsScriptRecordType(ElementType) && Value.IsArray())
    {
      // The buffer is made this array's own first: the copy of a marked
      // buffer counts the source's records once more, given back below as
      // each place takes a new record.
      TElementRecords* owner = Compiler->FElementRecords;
      const bool counted = owner && !VarArraySetOwner(Value, owner);
      std::vector<Variant> sources;
      for (Variant& item : VarArrayAllItems(Value)) {
        Variant from = std::move(item);
        item = Compiler->NewElementRecord(ElementType);
        if (!from.IsEmpty()) Compiler->CopyScriptRecord(Compiler->FindClassData(item.AsInt64()), from);
        sources.push_back(std::move(from));
      }
      if (counted) static_cast<TVarArrayOwner*>(owner)->Dropped(sources);
      Compiler->HoldElementRecords(Value);
    }
  }
}

TArrayValueObject::TArrayValueObject(TVpCompiler* ACompiler) : TArrayObject(ACompiler) {
  SetType(ACompiler->ArrayType);
}

void TArrayValueObject::Evaluate(Variant& AResult) {
  auto n = static_cast<Integer>(Items.size());
  // N values make N elements, 0 .. N - 1 (an empty list: no element).
  Variant a = VarArrayCreate({0, n - 1}, varVariant);
  Variant item;
  const bool floats = ElementType && ElementType->BaseType == btFloat;
  for (Integer i = 0; i < n; ++i) {
    Items[i]->Evaluate(item);
    if (floats) {
      item = IsCurrencyType(ElementType)   ? TCurrencyObject::Converted(item)
             : IsDateTimeType(ElementType) ? TDateObject::Converted(item)
                                           : TFloatObject::Converted(item);
    }
    a.PutElement(i, item);
  }
  AResult = std::move(a);
}

// --- Sets ----------------------------------------------------------------------------

void TSetObject::SetValue(const Variant& AValue) {
  if (AValue.IsArray()) return RestoreValue(AValue);
  const TVpSetStorage* source = SetStorageFromAddress(AValue.AsInt64());
  if (source != &Storage) std::memcpy(Storage.Bits, source->Bits, sizeof Storage.Bits);
}

void TSetObject::Evaluate(Variant& AResult) { AResult = Storage.Address(); }

Variant vp_detail::SnapshotOf(const Byte* ABytes, Integer ACount) {
  if (ACount <= 0) return Variant();
  Variant snapshot = VarArrayCreate({0, ACount - 1}, varByte);
  for (Integer i = 0; i < ACount; ++i) snapshot.PutElement(i, ABytes[i]);
  return snapshot;
}

void vp_detail::RestoreSnapshot(const Variant& ASnapshot, Byte* ABytes, Integer ACount) {
  if (!ASnapshot.IsArray()) return;
  Integer n = std::min(ACount, VarArrayHighBound(ASnapshot, 1) + 1);
  for (Integer i = 0; i < n; ++i) ABytes[i] = static_cast<Byte>(ASnapshot.GetElement(i).AsInteger());
}

using vp_detail::RestoreSnapshot;
using vp_detail::SnapshotOf;
using vp_detail::SnapshotOfRecord;
using vp_detail::SnapshotOfSet;

Variant vp_detail::SnapshotOfSet(Int64 AAddress) {
  return SnapshotOf(SetStorageFromAddress(AAddress)->Bits, TVpSetStorage::Size);
}

Variant vp_detail::SnapshotOfRecord(Int64 AAddress, Integer ASize) {
  const TVpRecordBuffer* source = RecordBufferFromAddress(AAddress, ASize);
  return SnapshotOf(source->Data.data(), source->Size());
}

void TSetObject::SaveValue(Variant& ASaved) { ASaved = SnapshotOf(Storage.Bits, TVpSetStorage::Size); }

void TSetObject::RestoreValue(const Variant& ASaved) {
  RestoreSnapshot(ASaved, Storage.Bits, TVpSetStorage::Size);
}

void TSetObject::KeepArgument(Variant& AValue) {
  if (AValue.IsArray()) return;
  AValue = SnapshotOfSet(AValue.AsInt64());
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
  if (AValue.IsArray()) return RestoreValue(AValue);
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

void TRecObject::KeepArgument(Variant& AValue) {
  if (!Buffer || AValue.IsArray()) return;
  if (const Int64 p = AValue.AsInt64(); p != 0) AValue = SnapshotOfRecord(p, BufferSize);
}

void TScriptRecord::BeforeDestruction() {
  if (Lender) Release();
  std::erase(Compiler->Borrowers, this);
  if (Instance) {
    Compiler->FreeClassData(Instance);
    FreeAndNil(Instance);
  }
  inherited::BeforeDestruction();
}

void TScriptRecord::SetType(TVpType* AType) {
  if (Lender) Release();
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
  if (Lender) {
    // The whole value is replaced: no copy of the shared one is needed (the
    // value given may be this parameter's own, the shared record's address).
    const Variant value = AValue;
    Release();
    if (Data) Compiler->CopyScriptRecord(Data, value);
    return;
  }
  if (Data) Compiler->CopyScriptRecord(Data, AValue);
}

bool TScriptRecord::Borrow(const Variant& AValue) {
  if (!Data || Lender || !AValue.IsInt64Exact()) return false;
  TVpClassData* lender = Compiler->FindClassData(AValue.RawInt64());
  if (!lender || lender == Data || lender->Layout() != Data->Layout() || lender->Layout()->HasObjects) return false;
  Compiler->Borrowers.push_back(this);
  lender->Lent = true;
  Lender = lender;
  Value = AValue;
  return true;
}

void TScriptRecord::Unshare() {
  // (The lender may be on its way out: it is read directly, not found.)
  const TVpClassData* lender = Lender;
  Release();
  Data->TakeValues(*lender);
}

void TScriptRecord::Release() {
  Lender = nullptr;
  Value = ObjectToAddress(Instance);
}

void TVpClassData::TakeValues(const TVpClassData& ASource) {
  if (Lent) EndLending();
  // Values only, kept alike in both: copied as they are.
  const Variant* from = ASource.Values();
  Variant* to = Values();
  for (std::size_t i = 0, n = FLayout->Slots.size(); i < n; ++i) to[i] = from[i];
}

void TVpClassData::MoveValuesFrom(TVpClassData& ASource) {
  if (Lent) EndLending();
  if (ASource.Lent) ASource.EndLending();
  Variant* from = ASource.Values();
  Variant* to = Values();
  for (std::size_t i = 0, n = FLayout->Slots.size(); i < n; ++i) to[i] = std::move(from[i]);
}

namespace {
// The elements of a String or Variant array emptied.
void EmptyElements(TArrayObject* AArray) {
  if (!AArray->ElementType || !AArray->Value.IsArray()) return;
  const TmoBaseType base = AArray->ElementType->BaseType;
  if (base == btString) VarArrayFill(AArray->Value, AnsiString());
  if (base == btVariant) VarArrayFill(AArray->Value, Variant());
}
}  // namespace

void TVpClassData::EmptyManagedFields() {
  if (Lent) EndLending();
  using vp_detail::TFieldLayout;
  Variant* values = Values();
  for (std::size_t i = 0, n = FLayout->Slots.size(); i < n; ++i) {
    const TFieldLayout::TSlot& slot = FLayout->Slots[i];
    if (slot.Kind == TFieldLayout::skObject) {
      if (!values[i].IsInteger()) continue;
      TIdentObject* field = ObjectAt(static_cast<Integer>(i));
      if (field->ClassType() == TScriptRecord::StaticClass()) {
        if (TVpClassData* data = static_cast<TScriptRecord*>(field)->Data) data->EmptyManagedFields();
      } else if (field->ClassType() == TArrayObject::StaticClass()) {
        auto* array = static_cast<TArrayObject*>(field);
        // (The declaration says whether the array is dynamic.)
        TIdentObject* declared = slot.Member;
        if (declared && declared->ClassType() == TArrayObject::StaticClass() &&
            static_cast<TArrayObject*>(declared)->IsOpen) {
          // A dynamic array has no element: another array that shares it
          // keeps its own.
          Variant none = declared->Value;
          if (none.IsArray() && VarArrayDimCount(none) == 1) VarArrayRedim(none, VarArrayLowBound(none, 1) - 1);
          array->SetValue(none);
        } else if (IsScriptRecordType(array->ElementType) && array->Value.IsArray()) {
          // The records of a static array (its own) are emptied each.
          for (Variant& item : VarArrayAllItems(array->Value))
            if (TVpClassData* data = item.IsInt64Exact() ? Compiler()->FindClassData(item.RawInt64()) : nullptr;
                data && data != this)
              data->EmptyManagedFields();
        } else {
          EmptyElements(array);
        }
      }
      continue;
    }
    const TmoBaseType base = slot.Member->BaseType();
    if (base == btString || base == btVariant) values[i] = slot.Initial;
  }
}

void TVpClassData::EndLending() {
  Lent = false;
  std::vector<TScriptRecord*>& borrowers = Compiler()->Borrowers;
  // (Unsharing runs no script code: the list stays as it is.)
  for (TScriptRecord* borrower : borrowers)
    if (borrower->Lender == this) borrower->Unshare();
}

// --- Script records kept as values ----------------------------------------------------------

Int64 TVpCompiler::NewScriptRecord(TVpType* AType) {
  auto* instance = new TObject();
  TFreeGuard instanceGuard(instance);
  // Freed with its data when the compilation is cleared.
  GetClassData(instance, AType)->ScriptMade = true;
  instanceGuard.Release();
  return ObjectToAddress(instance);
}

void TVpCompiler::CopyScriptRecord(TVpClassData* ATarget, const Variant& ASource) {
  const Integer n = ATarget->FieldCount();
  if (ASource.IsArray()) {
    // A function's result: the fields as its record's SaveValue gave them.
    if (VarArrayDimCount(ASource) != 1 || VarArrayLowBound(ASource, 1) != 0 || VarArrayHighBound(ASource, 1) < n - 1)
      RaiseNew<EInvalidCast>(VpMsg::SNotAScriptRecord);
    for (Integer i = 0; i < n; ++i) ATarget->RestoreField(i, ASource.ElementRef(i));
    return;
  }
  Int64 address = ASource.AsInt64();
  if (address == ObjectToAddress(ATarget->Instance)) return;
  TVpClassData* source = FindClassData(address);
  if (!source || source->FieldCount() < n) RaiseNew<EInvalidCast>(VpMsg::SNotAScriptRecord);
  if (source->FLayout == ATarget->FLayout && !ATarget->FLayout->HasObjects) {
    ATarget->TakeValues(*source);
    return;
  }
  Variant v;
  for (Integer i = 0; i < n; ++i) {
    source->ReadField(i, v);
    ATarget->WriteField(i, v);
  }
}

void TVpCompiler::FillScriptRecords(Variant& AArray, TVpType* AType, bool AUnshare, std::size_t AFrom) {
  if (!AArray.IsArray()) return;
  if (AFrom > 0 && !AUnshare && VarArrayDimCount(AArray) == 1) {
    // Only the elements a length change added (the array is this one's
    // own): the records before them are counted already.
    std::span<Variant> items = VarArrayAllItems(AArray);
    if (AFrom >= items.size()) return;
    for (std::size_t i = AFrom; i < items.size(); ++i)
      if (items[i].IsEmpty()) items[i] = NewElementRecord(AType);
    if (!FElementRecords) return;
    VarArraySetOwner(AArray, FElementRecords);
    FElementRecords->Hold(items.subspan(AFrom));
    return;
  }
  // Most often every element is a record already (a length set again, an
  // array assigned whole): nothing is written, the array is not copied.
  std::span<const Variant> held = AArray.ItemsFromZero();
  const std::vector<std::size_t> shared =
      AUnshare && FElementRecords ? FElementRecords->Shared(held) : std::vector<std::size_t>();
  if (shared.empty() && VarArrayDimCount(AArray) == 1 &&
      held.size() == static_cast<std::size_t>(VarArrayHighBound(AArray, 1) + 1) &&
      std::none_of(held.begin(), held.end(), [](const Variant& AItem) { return AItem.IsEmpty(); }))
    return;
  std::span<Variant> items = VarArrayAllItems(AArray);
  std::vector<Variant> left;
  left.reserve(shared.size());
  for (std::size_t index : shared) {
    Variant& item = items[index];
    const Variant fresh = NewElementRecord(AType);
    CopyScriptRecord(FindClassData(fresh.AsInt64()), item);
    left.push_back(item);
    item = fresh;
  }
  for (Variant& item : items)
    if (item.IsEmpty()) item = NewElementRecord(AType);
  HoldElementRecords(AArray);
  // This buffer holds the old records no more.
  if (!shared.empty()) FElementRecords->Dropped(left);
}

void TVpCompiler::FillEmptyElements(Variant& AArray, TVpType* AType, std::size_t AFrom) const {
  if (!AType || !AArray.IsArray()) return;
  Variant zero;
  // A Char element is never an empty text (no script can assign one): an
  // array of chars starts, and grows, with #0s.
  const bool chars = AType->BaseType == btChar;
  if (AType->BaseType == btClass && !IsScriptRecordType(AType))
    zero = DefaultValue(AType);
  else if (AType->BaseType == btInt && IsWideIntegerType(AType))
    zero = Int64(0);
  else if (chars)
    zero = DefaultValue(AType);
  else
    return;
  auto unassigned = [chars](const Variant& AItem) {
    return AItem.IsEmpty() || (chars && AItem.IsAnsiString() && AItem.RawStr().empty());
  };
  // Most often no element is Empty (an array assigned whole): the array is
  // then not copied.
  std::span<const Variant> held = AArray.ItemsFromZero();
  const bool oneDim = VarArrayDimCount(AArray) == 1 &&
                      held.size() == static_cast<std::size_t>(VarArrayHighBound(AArray, 1) + 1);
  if (!oneDim)
    AFrom = 0;
  else if (AFrom >= held.size() ||
           std::none_of(held.begin() + static_cast<std::ptrdiff_t>(AFrom), held.end(), unassigned))
    return;
  std::span<Variant> items = VarArrayAllItems(AArray);
  for (std::size_t i = AFrom; i < items.size(); ++i)
    if (unassigned(items[i])) items[i] = zero;
}

Int64 TVpCompiler::NewElementRecord(TVpType* AType) {
  const Int64 address = NewScriptRecord(AType);
  if (!FElementRecords) FElementRecords = new TElementRecords(this);
  FElementRecords->Made(reinterpret_cast<TObject*>(static_cast<PtrInt>(address)));
  return address;
}

void TVpCompiler::HoldElementRecords(Variant& AArray) {
  if (!FElementRecords || !AArray.IsArray()) return;
  VarArraySetOwner(AArray, FElementRecords);
  FElementRecords->Hold(VarArrayAllItems(AArray));
}

void TVpCompiler::DetachElementRecords() {
  if (!FElementRecords) return;
  FElementRecords->Detach();
  FElementRecords->Release();
  FElementRecords = nullptr;
}


void TScriptRecord::SaveValue(Variant& ASaved) {
  if (!Data) {
    ASaved = Value;
    return;
  }
  ASaved = RecordSnapshot(Current());
}

void TScriptRecord::RestoreValue(const Variant& ASaved) {
  if (!Data) {
    Value = ASaved;
    return;
  }
  if (Lender) Release();
  Compiler->CopyScriptRecord(Data, ASaved);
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
  if (!Setter) return;
  TVpRecordBuffer* record = Record();
  Setter(record, AValue);
  // An element of an array of host records holds its own bytes: the record
  // read from it goes back with the field changed.
  if (Target->ClassType() == TArrayExpression::StaticClass())
    static_cast<TArrayExpression*>(Target)->WriteBackRecord(record);
}

// --- Script-class data -------------------------------------------------------------------

namespace vp_detail {

namespace {
// How a field of AMember's class keeps its value in a slot.
TFieldLayout::TSlotKind SlotKindOf(const TIdentObject* AMember) {
  TClass c = AMember->ClassType();
  if (c == TIdentObject::StaticClass()) return TFieldLayout::skValue;
  if (c == TIntegerObject::StaticClass()) return TFieldLayout::skInteger;
  if (c == TStringObject::StaticClass()) return TFieldLayout::skString;
  if (c == TFloatObject::StaticClass()) return TFieldLayout::skDouble;
  if (c == TDateObject::StaticClass()) return TFieldLayout::skDate;
  return TFieldLayout::skObject;
}
}  // namespace

TFieldLayout::TFieldLayout(TVpCompiler* ACompiler, TFieldLayout* ABase, TVpType* AType)
    : Compiler(ACompiler), Type(AType) {
  if (ABase) {
    Slots = ABase->Slots;
    HasObjects = ABase->HasObjects;
  }
  TVpType* stop = ABase ? ABase->Type : nullptr;
  for (TVpType* t = AType; t && t->IsScriptClass && t != stop; t = t->Parent)
    for (TIdentObject* member : t->Members.List()) {
      if (member->Kind != ikField) continue;
      TSlot slot{member, SlotKindOf(member), Variant()};
      if (slot.Kind == skObject)
        HasObjects = true;
      else
        slot.Initial = ACompiler->DefaultValue(member->ValueType);
      Slots.push_back(std::move(slot));
    }
  for (const TSlot& slot : Slots) FIndex.Append(slot.Member->Hash);
}

Integer TFieldLayout::Find(std::string_view AKey, Cardinal AHash) const {
  return FIndex.Find(AHash, [&](Integer AIndex) {
    const TIdentObject* member = Slots[AIndex].Member;
    return member->Hash == AHash && member->Key == AKey;
  });
}

std::size_t TFieldLayout::FieldsAdded(TVpType* AType) const {
  std::size_t n = 0;
  for (TVpType* t = AType; t && t->IsScriptClass && t != Type; t = t->Parent)
    for (TIdentObject* member : t->Members.List())
      if (member->Kind == ikField) ++n;
  return n;
}

TFieldLayout* TFieldLayout::MakeExtended(TVpType* AType) {
  // While the compilation runs a class may still gain fields (a record
  // variable is made as soon as it is declared): a layout made then takes
  // the fields declared so far, and the data made later with as many
  // fields share it (the elements of an array, the variables of one
  // type), so that they copy slot by slot and a field found in one is
  // found in the others.
  TFieldLayout* same = nullptr;
  if (auto held = FTransientOf.find(AType);
      held != FTransientOf.end() && held->second->Slots.size() == Slots.size() + FieldsAdded(AType))
    same = held->second;
  if (!Compiler->Compiled) {
    if (same) return same;
    FTransient.push_back(std::make_unique<TFieldLayout>(Compiler, this, AType));
    FTransientOf[AType] = FTransient.back().get();
    return FTransient.back().get();
  }
  std::unique_ptr<TFieldLayout>& layout = FExtensions[AType];
  if (!layout) {
    // The layout of the whole type made while compiling serves from now on.
    auto kept = std::find_if(FTransient.begin(), FTransient.end(),
                             [same](const std::unique_ptr<TFieldLayout>& ALayout) { return ALayout.get() == same; });
    if (same && kept != FTransient.end()) {
      layout = std::move(*kept);
      FTransient.erase(kept);
    } else {
      layout = std::make_unique<TFieldLayout>(Compiler, this, AType);
    }
  }
  FLastExtension = {AType, layout.get()};
  return layout.get();
}

TVpCustomProc* TFieldLayout::FindDestructor() {
  static const TNameKey kDestroy("Destroy", 0);
  FDestructor = dynamic_cast<TVpCustomProc*>(Type->FindMemberKey(kDestroy.Key, kDestroy.Hash, false));
  // A host class's Destroy does nothing (Free is the host's release).
  if (dynamic_cast<TExternalMethod*>(FDestructor)) FDestructor = nullptr;
  FDestructorKnown = true;
  return FDestructor;
}

}  // namespace vp_detail

using vp_detail::TFieldLayout;

TVpClassData* TVpClassData::Create(TVpCompiler* ACompiler, TObject* AInstance, TFieldLayout* ALayout) {
  // One allocation: the data, then its values.
  std::size_t n = ALayout->Slots.size();
  void* memory = ACompiler->ClassDataBlock(n);
  auto* values = reinterpret_cast<Variant*>(static_cast<char*>(memory) + sizeof(TVpClassData));
  if (!ALayout->HasObjects) {
    // Values only: each slot starts as a copy of its initial value.
    for (std::size_t i = 0; i < n; ++i) new (values + i) Variant(ALayout->Slots[i].Initial);
    auto* data = new (memory) TVpClassData(AInstance, ALayout);
    data->FBlockSlots = static_cast<std::uint16_t>(n);
    return data;
  }
  for (std::size_t i = 0; i < n; ++i) new (values + i) Variant();
  auto* data = new (memory) TVpClassData(AInstance, ALayout);
  data->FBlockSlots = static_cast<std::uint16_t>(n);
  TFreeGuard dataGuard(data);
  data->InitFields(0);
  dataGuard.Release();
  return data;
}

TVpClassData::~TVpClassData() {
  const std::size_t n = FLayout->Slots.size();
  Variant* values = Values();
  if (FLayout->HasObjects)
    for (std::size_t i = 0; i < n; ++i) {
      if (FLayout->Slots[i].Kind == TFieldLayout::skObject && values[i].IsInteger()) {
        TIdentObject* field = ObjectAt(static_cast<Integer>(i));
        values[i].Clear();
        field->Free();
      }
    }
  if (FOwnValues) {
    delete[] values;
  } else {
    for (Variant* value = values; value != values + n; ++value) value->~Variant();
  }
  if (FExtra) {
    for (TRefProc* ref : FExtra->References) ref->Free();
    delete FExtra;
  }
}

void TVpClassData::Free() {
  if (Lent) EndLending();
  TVpCompiler* compiler = Compiler();
  std::size_t slots = FBlockSlots;
  this->~TVpClassData();
  compiler->ReleaseClassDataBlock(this, slots);
}

void TVpClassData::InitFields(std::size_t AFirst) {
  const std::vector<TFieldLayout::TSlot>& slots = FLayout->Slots;
  for (std::size_t i = AFirst; i < slots.size(); ++i) {
    const TFieldLayout::TSlot& slot = slots[i];
    if (slot.Kind != TFieldLayout::skObject) {
      Values()[i] = slot.Initial;
      continue;
    }
    // A field of its own class: a copy of the declaration (a record that
    // contains itself would nest without end).
    vp_detail::CheckStackSpace();
    TVpCompiler::TOwnedByMaker owned(Compiler());
    TIdentObject* field = slot.Member->NewLike(Compiler());
    TFreeGuard fieldGuard(field);
    field->SetName(slot.Member->Name);
    field->Assign(slot.Member);
    fieldGuard.Release();
    field->Kind = ikField;
    Values()[i] = ObjectToAddress(field);
  }
}

void TVpClassData::BindType(TVpCompiler* ACompiler, TVpType* AType) {
  TFieldLayout* layout = FLayout->Extended(AType);
  if (layout == FLayout) return;
  Compiler()->ClassDataChanged();
  std::size_t old = FLayout->Slots.size(), n = layout->Slots.size();
  if (n > old) {
    auto* values = new Variant[n];
    Variant* was = Values();
    for (std::size_t i = 0; i < old; ++i) values[i] = std::move(was[i]);
    if (FOwnValues)
      delete[] was;
    else
      for (std::size_t i = 0; i < old; ++i) was[i].~Variant();
    Extra().Values = values;
    FOwnValues = true;
  }
  FLayout = layout;
  InitFields(old);
}

Integer TVpClassData::FindFieldIndex(std::string_view AName) const {
  TNameKey name(AName, 0);
  return FindFieldIndex(name.Key, name.Hash);
}

Variant* TVpClassData::ArrayStorage(Integer AIndex) {
  if (Lent) EndLending();
  if (FLayout->Slots[AIndex].Kind != TFieldLayout::skObject)
    return Values()[AIndex].IsArray() ? &Values()[AIndex] : nullptr;
  TIdentObject* object = ObjectAt(AIndex);
  return object->ClassType() == TArrayObject::StaticClass() && object->Value.IsArray() ? &object->Value : nullptr;
}

Variant* TVpClassData::TextStorage(Integer AIndex) {
  if (Lent) EndLending();
  Variant* value;
  if (FLayout->Slots[AIndex].Kind == TFieldLayout::skObject) {
    TIdentObject* object = ObjectAt(AIndex);
    if (!object->HoldsValue()) return nullptr;
    value = &object->Value;
  } else {
    value = &Values()[AIndex];
  }
  return value->IsAnsiString() ? value : nullptr;
}

void TVpClassData::ReadField(Integer AIndex, Variant& AResult) const {
  if (FLayout->Slots[AIndex].Kind == TFieldLayout::skObject)
    ObjectAt(AIndex)->Evaluate(AResult);
  else
    AResult = Values()[AIndex];
}

void TVpClassData::WriteConverted(Integer AIndex, const Variant& AValue) {
  switch (FLayout->Slots[AIndex].Kind) {
    case TFieldLayout::skValue:
      Values()[AIndex] = AValue;
      break;
    case TFieldLayout::skInteger:
      Values()[AIndex] = TIntegerObject::Converted(AValue);
      break;
    case TFieldLayout::skString:
      Values()[AIndex] = TStringObject::Converted(AValue);
      break;
    case TFieldLayout::skDouble:
      Values()[AIndex] = TFloatObject::Converted(AValue);
      break;
    case TFieldLayout::skDate:
      Values()[AIndex] = TDateObject::Converted(AValue);
      break;
    case TFieldLayout::skObject:
      ObjectAt(AIndex)->SetValue(AValue);
      break;
  }
}

void TVpClassData::SaveField(Integer AIndex, Variant& ASaved) const {
  if (FLayout->Slots[AIndex].Kind == TFieldLayout::skObject)
    ObjectAt(AIndex)->SaveValue(ASaved);
  else
    ASaved = Values()[AIndex];
}

void TVpClassData::RestoreField(Integer AIndex, const Variant& ASaved) {
  if (FLayout->Slots[AIndex].Kind == TFieldLayout::skObject)
    ObjectAt(AIndex)->RestoreValue(ASaved);
  else
    WriteField(AIndex, ASaved);
}

void TVpClassData::RunScriptDestructor() {
  TVpCustomProc* destructor = FLayout->Destructor();
  if (!destructor) return;
  Variant result;
  // A destructor that frees another object of its class runs again inside
  // itself: its Self and locals are kept aside meanwhile, as for any call.
  vp_detail::TCallFrame frame(destructor);
  if (destructor->SelfIdent) destructor->SelfIdent->SetValue(ObjectToAddress(Instance));
  destructor->Execute(result);
}

TRefProc* TVpClassData::AddMethodReference(TVpCustomProc* AMethod, const Variant& AInstance) {
  TVpCompiler::TOwnedByMaker owned(Compiler());
  auto* ref = new TRefProc(Compiler());
  TFreeGuard refGuard(ref);
  ref->SetOwnerProc(AMethod);
  ref->InstanceHolder->SetValue(AInstance);
  Extra().References.push_back(ref);
  refGuard.Release();
  return ref;
}

TRefProc* TVpClassData::FindMethodReference(std::string_view AKey, Cardinal AHash) const {
  if (FExtra)
    for (TRefProc* ref : FExtra->References)
      if (ref->Hash == AHash && ref->Key == AKey) return ref;
  return nullptr;
}

TRefProc* TVpClassData::FindMethodReference(std::string_view AName) const {
  TNameKey name(AName, 0);
  return FindMethodReference(name.Key, name.Hash);
}
