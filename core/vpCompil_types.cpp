// Name tables, type descriptors, identifier objects and the checked storage
// behind set and record addresses.
#include <cstring>

#include "core/vpCompil_compiler.h"
#include "core/vpRtlConsts.h"
#include "platform/rtl/rtlconsts.h"

VP_IMPLEMENT_CLASS(TVpSetStorage)
VP_IMPLEMENT_CLASS(TVpRecordBuffer)
VP_IMPLEMENT_CLASS(TIdentTable)
VP_IMPLEMENT_CLASS(TTypeTable)
VP_IMPLEMENT_CLASS(TVpType)
VP_IMPLEMENT_CLASS(TIdentObject)
VP_IMPLEMENT_CLASS(TClassPublicProp)
VP_IMPLEMENT_CLASS(TClassPublishedProp)
VP_IMPLEMENT_CLASS(TClassIndexedProp)
VP_IMPLEMENT_CLASS(TScriptProp)

// --- Checked storage -------------------------------------------------------------

void TVpSetStorage::Clear() { std::memset(Bits, 0, sizeof Bits); }

TVpRecordBuffer::TVpRecordBuffer(Integer ASize) : Data(ASize > 0 ? ASize : 0, 0) {}

TVpSetStorage* SetStorageFromAddress(Int64 AAddress) {
  if (AAddress == 0) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  return ObjectFromAddressAs<TVpSetStorage>(AAddress);
}

TVpRecordBuffer* RecordBufferFromAddress(Int64 AAddress, Integer ASize) {
  if (AAddress == 0) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  auto* buffer = ObjectFromAddressAs<TVpRecordBuffer>(AAddress);
  if (ASize >= 0 && buffer->Size() != ASize)
    RaiseNew<EInvalidCast>(Format(VpMsg::SRecordSizeMismatch, {buffer->Size(), ASize}));
  return buffer;
}

// --- Name index ------------------------------------------------------------------

namespace vp_detail {

TNameKey::TNameKey(std::string_view AName, Cardinal AHash)
    : Key(NameLowerCase(AName)), Hash(AHash ? AHash : ElfHash(Key)) {}

void TNameIndex::Clear() {
  FHashes.clear();
  FNext.clear();
  FChains.clear();
  FTaken = 0;
}

std::size_t TNameIndex::Slot(Cardinal AHash) const {
  const std::size_t mask = FChains.size() - 1;
  // Names that end alike differ little in ElfHash's low bits: mix them.
  std::size_t at = (AHash * 0x9E3779B1u) & mask;
  while (FChains[at].First >= 0 && FChains[at].Hash != AHash) at = (at + 1) & mask;
  return at;
}

void TNameIndex::Chain(Integer AIndex) {
  const Cardinal hash = FHashes[AIndex];
  TChain& chain = FChains[Slot(hash)];
  if (chain.First < 0) {
    chain = {hash, AIndex, AIndex};
    ++FTaken;
  } else {
    FNext[chain.Last] = AIndex;
    chain.Last = AIndex;
  }
}

void TNameIndex::Rebuild(std::size_t APlaces) {
  FChains.assign(APlaces, TChain{});
  FTaken = 0;
  FNext.assign(FHashes.size(), -1);
  for (std::size_t i = 0; i < FHashes.size(); ++i) Chain(static_cast<Integer>(i));
}

void TNameIndex::Append(Cardinal AHash) {
  FHashes.push_back(AHash);
  if (FChains.empty()) {
    if (FHashes.size() > kScanned) Rebuild(4 * kScanned);
    return;
  }
  if (2 * (FTaken + 1) > FChains.size()) return Rebuild(2 * FChains.size());
  FNext.push_back(-1);
  Chain(static_cast<Integer>(FHashes.size() - 1));
}

}  // namespace vp_detail

namespace {
[[noreturn]] void RaiseListIndex(Integer AIndex) {
  RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex}));
}
}  // namespace

// --- TIdentTable -----------------------------------------------------------------

void TIdentTable::Clear() {
  FItems.clear();
  FIndex.Clear();
  FFill = nullptr;
}

Integer TIdentTable::Add(TIdentObject* AIdent) {
  Ready();
  FIndex.Append(AIdent->Hash);
  FItems.push_back(AIdent);
  return Count() - 1;
}

void TIdentTable::Rehash() {
  FIndex.Clear();
  for (TIdentObject* item : FItems) FIndex.Append(item->Hash);
}

TIdentObject* TIdentTable::Items(Integer AIndex) const {
  Ready();
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndex(AIndex);
  return FItems[AIndex];
}

TIdentObject* TIdentTable::Find(std::string_view AName, Cardinal AHash) const {
  TNameKey name(AName, AHash);
  return FindKey(name.Key, name.Hash);
}

TIdentObject* TIdentTable::FindKey(std::string_view AKey, Cardinal AHash) const {
  Ready();
  Integer i = FIndex.Find(AHash, [&](Integer AIndex) {
    const TIdentObject* item = FItems[AIndex];
    return item->Hash == AHash && item->Key == AKey;
  });
  if (i >= 0) return FItems[i];
  return FMiss ? FMiss(FMissData, AKey, AHash) : nullptr;
}

// --- TTypeTable ------------------------------------------------------------------

void TTypeTable::BeforeDestruction() {
  Clear();
  inherited::BeforeDestruction();
}

void TTypeTable::Clear() {
  // Front to back; each type leaves the list before it is freed.
  std::vector<TVpType*> items;
  items.swap(FItems);
  FIndex.Clear();
  for (TVpType* t : items) t->Free();
}

TVpType* TTypeTable::Items(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndex(AIndex);
  return FItems[AIndex];
}

Integer TTypeTable::Add(TVpType* AType) {
  FIndex.Append(AType->Hash);
  FItems.push_back(AType);
  return Count() - 1;
}

TVpType* TTypeTable::Find(std::string_view AName, Cardinal AHash) const {
  TNameKey name(AName, AHash);
  return FindKey(name.Key, name.Hash);
}

TVpType* TTypeTable::FindKey(std::string_view AKey, Cardinal AHash) const {
  Integer i = FIndex.Find(AHash, [&](Integer AIndex) {
    const TVpType* item = FItems[AIndex];
    return item->Hash == AHash && item->Key == AKey;
  });
  return i < 0 ? nullptr : FItems[i];
}

TVpType* TTypeTable::AddType(const AnsiString& AName, TmoBaseType ABaseType, TClass AHostClass,
                             TVpType* AParent, PTypeInfo ATypeInfo) {
  TVpType* found = Find(AName, 0);
  // Two event types of one name from different host units are both kept.
  if (found && ATypeInfo && found->TypeInfo && found->TypeInfo != ATypeInfo &&
      found->TypeInfo->Kind == tkMethod && ATypeInfo->Kind == tkMethod)
    found = nullptr;
  if (found) {
    Compiler->Message("[Ошибка] Попытка добавление типа " + AName + ". Тип с таким именем существует");
    return found;
  }
  auto* t = new TVpType(Compiler);
  t->SetName(AName);
  t->BaseType = ABaseType;
  t->SetHostClass(AHostClass);
  t->Parent = AParent;
  t->TypeInfo = ATypeInfo;
  Add(t);
  return t;
}

TVpType* TTypeTable::AddSimpleType(const AnsiString& AName, TmoBaseType ABaseType) {
  if (TVpType* found = Find(AName, 0)) {
    Compiler->Message("[Ошибка] Попытка добавление простого типа " + AName +
                      ". Тип с таким именем существует");
    return found;
  }
  auto* t = new TVpType(Compiler);
  t->SetName(AName);
  t->BaseType = ABaseType;
  Add(t);
  return t;
}

// --- TVpType ---------------------------------------------------------------------

TVpType::TVpType(TVpCompiler* ACompiler) : Compiler(ACompiler) {}

void TVpType::BeforeDestruction() {
  if (FRegisteredClass) UnRegisterClass(HostClass);
  inherited::BeforeDestruction();
}

void TVpType::SetName(std::string_view AName) {
  Name = AName;
  Key = NameLowerCase(AName);
  Hash = ElfHash(Key);
}

void TVpType::SetHostClass(TClass AClass) {
  if (FRegisteredClass) UnRegisterClass(HostClass);
  FRegisteredClass = AClass && AClass->InheritsFrom(TPersistent::StaticClass());
  HostClass = AClass;
  if (FRegisteredClass) RegisterClass(AClass);
}

TIdentObject* TVpType::FindMember(std::string_view AName, bool FromParent) {
  TNameKey name(AName, 0);
  return FindMemberKey(name.Key, name.Hash, FromParent);
}

TIdentObject* TVpType::FindMemberKey(std::string_view AKey, Cardinal AHash, bool FromParent) {
  for (TVpType* t = FromParent ? Parent : this; t; t = t->Parent)
    if (TIdentObject* m = t->Members.FindKey(AKey, AHash)) {
      m->Used = true;
      return m;
    }
  return nullptr;
}

void TVpType::AddMethod(const AnsiString& MethodDecl, TCallHostMethod CallProc) {
  TExternalMethod* method = Compiler->ParseMethodDecl(MethodDecl, CallProc);
  if (!method) return;
  method->Compiler = Compiler;
  auto* self = new TIdentObject(Compiler);
  self->SetName("Self");
  self->SetType(this);
  method->AddLocal(self, 0, 0);
  self->Kind = ikParam;
  method->SelfIdent = self;
  if (method->IsConstructor) method->SetType(this);
  // Free releases nothing when called on nil, as everywhere on the platform.
  method->NilSafe = method->Key == "free";
  AddMember(method);
}

void TVpType::AddProperty(const AnsiString& AName, const AnsiString& ATypeName,
                          TPropGetter AGetter, TPropSetter ASetter) {
  auto* prop = new TClassPublicProp(Compiler);
  prop->Getter = AGetter;
  prop->Setter = ASetter;
  prop->ReadOnly = !ASetter;
  prop->SetName(AName);
  prop->SetType(Compiler->FindType(ATypeName, nullptr, true));
  AddMember(prop);
}

void TVpType::AddIndexedProperty(const AnsiString& AName, const AnsiString& ATypeName,
                                 const AnsiString& AIndexTypes, TCallHostMethod AGetter,
                                 TCallHostMethod ASetter) {
  auto* prop = new TClassIndexedProp(Compiler);
  prop->SetName(AName);
  prop->Getter = AGetter;
  prop->Setter = ASetter;
  prop->SetType(Compiler->FindType(ATypeName, nullptr, true));
  prop->ReadOnly = !ASetter;
  AddMember(prop);

  TVpParser lexer(Compiler->RussianKeywords, Compiler->MoLanguage);
  lexer.SetText(AIndexTypes);
  TTokensList* tokens = lexer.Tokenize();
  for (Integer i = 0; i < tokens->Count(); ++i) {
    const TTokenRec& t = tokens->Get(i);
    if (t.Kind == tokEOF) break;
    if (t.Kind != tokIdentifier) {
      Compiler->Error("External add indexed property " + AName, ecIdentifierExpected, "");
      break;
    }
    prop->IndexTypes.push_back(Compiler->FindType(t.Text, nullptr, true));
    if (i + 1 < tokens->Count()) {
      Integer sep = tokens->Get(i + 1).Kind;
      if (sep == tokSemicolon || sep == tokComma || sep == tokDot || sep == tokColon) ++i;
    }
  }
  tokens->Free();
  if (prop->IndexTypes.empty()) Compiler->Error("External add indexed property", ecWrongParamCount, "");
}

// --- TIdentObject ----------------------------------------------------------------

TIdentObject::TIdentObject(TVpCompiler* ACompiler) : Compiler(ACompiler) {
  if (ACompiler) ACompiler->RegisterIdent(this);
}

TIdentObject* TIdentObject::NewLike(TVpCompiler* ACompiler) const { return new TIdentObject(ACompiler); }

void TIdentObject::SetValue(const Variant& AValue) { Value = AValue; }

void TIdentObject::SetType(TVpType* AType) {
  ValueType = AType;
  if (!Value.IsEmpty()) return;
  if (!AType) RaiseNew<Exception>(UnitName + "." + Name + VpMsg::STypeObjectNil);
  if (AType->BaseType != btSet) Value = Compiler->DefaultValue(AType);
}

void TIdentObject::Evaluate(Variant& AResult) { AResult = Value; }

bool TIdentObject::EvaluateInt(Integer& AInt, Variant& AResult) {
  Evaluate(AResult);
  if (AResult.VType() != varInteger) return false;
  AInt = static_cast<Integer>(AResult.RawInt64());
  return true;
}

bool TIdentObject::EvaluateDouble(double& ADouble, Variant& AResult) {
  Evaluate(AResult);
  if (AResult.VType() != varDouble) return false;
  ADouble = AResult.RawDouble();
  return true;
}

[[gnu::noinline]] void TIdentObject::StoreDoubleOfAny(double AValue) {
  if (Storage() == skDate)
    Value.SetDate(AValue);
  else
    StoreValue(Variant(AValue));
}

TIdentObject::TStorage TIdentObject::StorageOfClass() const {
  TClass c = ClassType();
  if (c == TIdentObject::StaticClass()) return skPlain;
  if (c == TIntegerObject::StaticClass()) return skInteger;
  if (c == TStringObject::StaticClass()) return skString;
  if (c == TFloatObject::StaticClass()) return skDouble;
  if (c == TDateObject::StaticClass()) return skDate;
  return skNode;
}

void TIdentObject::Assign(TIdentObject* ASource) {
  Key = ASource->Key;
  OwnerProc = ASource->OwnerProc;
  SetType(ASource->ValueType);
  Hash = ASource->Hash;
}

void TIdentObject::SetOwnerProc(TVpCustomProc* AProc) {
  OwnerProc = AProc;
  UnitName = AProc ? AProc->UnitName : TName();
}

void TIdentObject::Reset() {
  if (Kind != ikConst && HasInitialValue) SetValue(InitialValue);
}

void TIdentObject::SetName(std::string_view AName) {
  Name = AName;
  Key = NameLowerCase(AName);
  Hash = ElfHash(Key);
}

// --- Member declarations ---------------------------------------------------------------

TClassPublicProp::TClassPublicProp(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {
  Kind = ikHostProp;
}

void TClassPublicProp::Assign(TIdentObject* ASource) {
  inherited::Assign(ASource);
  if (auto* src = dynamic_cast<TClassPublicProp*>(ASource)) {
    Getter = src->Getter;
    Setter = src->Setter;
    NoInstance = src->NoInstance;
  }
}

void TClassPublishedProp::Assign(TIdentObject* ASource) {
  inherited::Assign(ASource);
  if (auto* src = dynamic_cast<TClassPublishedProp*>(ASource)) {
    PropInfo = src->PropInfo;
    ReadOnly = src->ReadOnly;
  }
}

TClassIndexedProp::TClassIndexedProp(TVpCompiler* ACompiler) : TIdentObject(ACompiler) {
  Kind = ikHostProp;
}

void TClassIndexedProp::Assign(TIdentObject* ASource) {
  inherited::Assign(ASource);
  if (auto* src = dynamic_cast<TClassIndexedProp*>(ASource)) {
    Getter = src->Getter;
    Setter = src->Setter;
    IndexTypes.insert(IndexTypes.end(), src->IndexTypes.begin(), src->IndexTypes.end());
  }
}

TScriptProp::TScriptProp(TVpCompiler* ACompiler) : TIdentObject(ACompiler) { Kind = ikScriptProp; }
