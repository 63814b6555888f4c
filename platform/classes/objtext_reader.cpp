// The object text reader: components from a parsed text, the integer
// constant and global component registries.
#include <algorithm>
#include <mutex>

#include "platform/rtl/exceptions.h"
#include "platform/classes/objtext.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/variants.h"

VP_IMPLEMENT_CLASS(TFiler)
VP_IMPLEMENT_CLASS(TReader)

namespace {

// Tells the reader about every component it watches that is freed.
class TReadWatcher : public TComponent {
  VP_CLASS(TReadWatcher, TComponent)
 public:
  explicit TReadWatcher(std::function<void(TComponent*)> AOnFree)
      : TComponent(nullptr), FOnFree(std::move(AOnFree)) {}

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    if (AOperation == opRemove) FOnFree(AComponent);
    TComponent::Notification(AComponent, AOperation);
  }

 private:
  std::function<void(TComponent*)> FOnFree;
};
VP_IMPLEMENT_CLASS(TReadWatcher)

// Frees an object at the end of a scope.
struct TFreeAtEnd {
  TObject* Object;
  ~TFreeAtEnd() { FreeObject(Object); }
};

std::vector<std::string_view> SplitDots(std::string_view AName) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t dot = AName.find('.');
    parts.push_back(AName.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    AName.remove_prefix(dot + 1);
  }
}

[[noreturn]] void RaiseInvalidValue() { RaiseNew<EReadError>(RtlMsg::SInvalidPropertyValue); }

bool IsSmallInteger(TValueType AType) { return AType >= vaInt8 && AType <= vaInt32; }
bool IsInteger(TValueType AType) { return IsSmallInteger(AType) || AType == vaInt64; }
bool IsName(TValueType AType) {
  return AType == vaIdent || AType == vaTrue || AType == vaFalse || AType == vaNil;
}

Variant VariantOf(const TObjTextValue& AValue) {
  switch (AValue.ValueType) {
    case vaInt8:
    case vaInt16:
    case vaInt32: return Variant(static_cast<Integer>(AValue.IntValue));
    case vaInt64: return Variant(AValue.IntValue);
    case vaExtended: return Variant(AValue.FloatValue);
    case vaString: return Variant(AValue.Text);
    case vaTrue: return Variant(true);
    case vaFalse: return Variant(false);
    case vaNil: return Variant();
    default:
      RaiseNew<EReadError>(
          Format(RtlMsg::SUnsupportedPropertyVariantType, {static_cast<int>(AValue.ValueType)}));
  }
}

}  // namespace

// --- Reading ------------------------------------------------------------------

TComponent* TReader::ReadRootComponent(TComponent* ARoot) {
  TObjTextObject root = ParseObjectText(FText);
  FRoot = FOwner = FParent = FCurrent = ARoot;
  FComponents.clear();
  FLoaded.clear();
  FFixups.clear();
  FLocated = nullptr;
  FWatcher = new TReadWatcher([this](TComponent* AComponent) { Forget(AComponent); });
  try {
    Watch(ARoot);
    FLoaded.push_back(ARoot);
    ARoot->Loading();
    ARoot->FComponentState.Include(csReading);
    if (!root.Name.empty()) {
      try {
        // A second instance of a root (another form of one class) takes a
        // name no other root has: "Form1_1", "Form1_2"...
        AnsiString name = root.Name;
        for (Integer i = 1; !ARoot->ComponentState().Contains(csDesigning) && FindGlobalComponent(name) &&
                            FindGlobalComponent(name) != ARoot;
             ++i)
          name = root.Name + "_" + std::to_string(i);
        ARoot->SetName(name);
      } catch (const RaisedException& e) {
        Locate(e.Object(), root.Line);
        throw;
      }
    }
    ReadComponentBody(ARoot, root);
    FixupReferences();
    CallLoaded();
  } catch (...) {
    for (TComponent* c : FComponents)
      if (c) c->FComponentState = c->FComponentState - TComponentState{csLoading, csReading};
    Finish();
    throw;
  }
  Finish();
  return ARoot;
}

void TReader::Watch(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  // Each component once, without searching the watcher's growing list.
  if (!FWatched.insert(AComponent).second) return;
  FWatcher->FFreeNotifies.push_back(AComponent);
  AComponent->FFreeNotifies.push_back(FWatcher);
}

void TReader::Forget(TComponent* AComponent) {
  FWatched.erase(AComponent);
  std::replace(FComponents.begin(), FComponents.end(), AComponent,
               static_cast<TComponent*>(nullptr));
  std::replace(FLoaded.begin(), FLoaded.end(), AComponent, static_cast<TComponent*>(nullptr));
  for (TFixup& f : FFixups) {
    if (f.Component == AComponent || f.Instance == AComponent) f.Instance = nullptr;
    if (f.Scope == AComponent) f.Scope = nullptr;
  }
}

// Loaded of everything read, in reading order, inside one pass: each
// component is told the pass begins before the first Loaded and ends after
// the last (latest read first, so inner containers finish before theirs).
void TReader::CallLoaded() {
  // One freed meanwhile is nil in the list (Forget).
  auto endPass = [&] {
    for (auto it = FLoaded.rbegin(); it != FLoaded.rend(); ++it)
      if (*it) (*it)->EndLoadedPass();
  };
  for (TComponent* c : FLoaded)
    if (c) c->BeginLoadedPass();
  try {
    for (std::size_t i = 0; i < FLoaded.size(); ++i)
      if (FLoaded[i]) FLoaded[i]->Loaded();
  } catch (...) {
    try {
      endPass();
    } catch (...) {
    }
    throw;
  }
  endPass();
}

void TReader::Finish() {
  // Latest first: each is found at the end of the watcher's list.
  for (auto it = FComponents.rbegin(); it != FComponents.rend(); ++it)
    if (*it) FWatcher->RemoveFreeNotification(*it);
  FWatched.clear();
  FreeAndNil(FWatcher);
}

void TReader::ReadComponent(const TObjTextObject& AObject) {
  try {
    TComponent* component = nullptr;
    bool inherited = AObject.Flags.Contains(ffInherited);
    if (inherited) {
      component = FOwner->FindComponent(AObject.Name);
      if (!component) RaiseNew<EReadError>(Format(RtlMsg::SAncestorNotFound, {AObject.Name}));
    } else {
      TClass componentClass = FindComponentClass(AObject.ClassName, AObject.Line);
      if (OnCreateComponent) OnCreateComponent(this, componentClass, component);
      if (!component) component = CreateComponent(componentClass, FOwner);
    }
    Watch(component);
    component->Loading();
    if (AObject.Flags.Contains(ffInline)) component->FComponentState.Include(csInline);
    // An inherited component keeps the parent and name it has.
    if (!inherited) {
      component->SetParentComponent(FParent);
      component->SetName(AObject.Name);
    }
    ReadComponentBody(component, AObject);
    FLoaded.push_back(component);
  } catch (const RaisedException& e) {
    Locate(e.Object(), AObject.Line);
    throw;
  }
}

void TReader::ReadComponentBody(TComponent* AComponent, const TObjTextObject& AObject) {
  AComponent->FComponentState.Include(csReading);
  TComponent* savedCurrent = FCurrent;
  TComponent* savedOwner = FOwner;
  TComponent* savedParent = FParent;
  FCurrent = AComponent;
  AnsiString errorName =
      AComponent->Name().empty() ? AnsiString(AComponent->ClassName()) : AComponent->Name();
  for (const TObjTextProperty& prop : AObject.Properties) ReadProperty(AComponent, errorName, prop);
  FParent = AComponent->GetChildParent();
  if (TComponent* childOwner = AComponent->GetChildOwner()) FOwner = childOwner;
  for (const TObjTextObject& child : AObject.Children) ReadComponent(child);
  FCurrent = savedCurrent;
  FOwner = savedOwner;
  FParent = savedParent;
  AComponent->FComponentState.Exclude(csReading);
}

TClass TReader::FindComponentClass(const AnsiString& AClassName, Integer ALine) {
  TClass componentClass = GetClass(AClassName);
  if (!componentClass && OnFindComponentClass)
    OnFindComponentClass(this, AClassName, componentClass);
  if (!componentClass || !componentClass->InheritsFrom(TComponent::StaticClass()))
    RaiseNew<EClassNotFound>(Format(RtlMsg::SClassNotFound, {AClassName}));
  return componentClass;
}

void TReader::ReadProperty(TPersistent* AInstance, const AnsiString& AErrorName,
                           const TObjTextProperty& AProp) {
  try {
    ReadPropertyPath(AInstance, AErrorName, AProp);
  } catch (const RaisedException& e) {
    RaisePropertyError(e.Object(), AErrorName, AProp.Name, AProp.Line);
  }
}

void TReader::ReadPropertyPath(TPersistent* AInstance, const AnsiString& AErrorName,
                               const TObjTextProperty& AProp) {
  std::vector<std::string_view> parts = SplitDots(AProp.Name);
  TPersistent* instance = AInstance;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const TPropInfo* info = GetPropInfo(instance, parts[i]);
    if (!info) {
      if (PropertyNotFound(instance, AnsiString(parts[i]), true)) return;
      RaiseNew<EReadError>(Format(RtlMsg::SUnknownProperty, {parts[i]}));
    }
    TObject* sub = info->PropType()->Kind == tkClass ? GetObjectProp(instance, info) : nullptr;
    if (!sub || !sub->Is<TPersistent>()) RaiseNew<EReadError>(RtlMsg::SInvalidPropertyPath);
    instance = static_cast<TPersistent*>(sub);
  }
  AnsiString name(parts.back());
  if (const TPropInfo* info = GetPropInfo(instance, name)) {
    ReadPropValue(instance, info, AProp.Value, AErrorName, AProp);
    return;
  }
  FPropName = name;
  FPropFound = false;
  FValue = &AProp.Value;
  FLists.clear();
  instance->DefineProperties(this);
  FValue = nullptr;
  if (FPropFound || PropertyNotFound(instance, name, false)) return;
  RaiseNew<EReadError>(Format(RtlMsg::SUnknownProperty, {name}));
}

bool TReader::PropertyNotFound(TPersistent* AInstance, const AnsiString& AName, bool AIsPath) {
  bool skip = false;
  if (OnPropertyNotFound) OnPropertyNotFound(this, AInstance, AName, AIsPath, skip);
  return skip;
}

void TReader::ReadPropValue(TPersistent* AInstance, const TPropInfo* APropInfo,
                            const TObjTextValue& AValue, const AnsiString& AErrorName,
                            const TObjTextProperty& AProp) {
  const TTypeInfo* type = APropInfo->PropType();
  TValueType kind = AValue.ValueType;
  switch (type->Kind) {
    case tkInteger: {
      LongInt named = 0;
      if (IsSmallInteger(kind)) {
        SetOrdProp(AInstance, APropInfo, AValue.IntValue);
      } else if (kind == vaIdent) {
        TIdentToInt identToInt = FindIdentToInt(type);
        if (!identToInt || !identToInt(AValue.Text, named)) RaiseInvalidValue();
        SetOrdProp(AInstance, APropInfo, named);
      } else {
        RaiseInvalidValue();
      }
      return;
    }
    case tkChar:
      if (kind != vaString || AValue.Text.size() != 1) RaiseInvalidValue();
      SetOrdProp(AInstance, APropInfo, static_cast<unsigned char>(AValue.Text[0]));
      return;
    case tkWChar: {
      UnicodeString text = kind == vaString ? Utf8ToUtf16(AValue.Text) : UnicodeString();
      if (text.size() != 1) RaiseInvalidValue();
      SetOrdProp(AInstance, APropInfo, text[0]);
      return;
    }
    case tkEnumeration:
    case tkBool: {
      Integer ordinal = IsName(kind) ? GetEnumValue(type, AValue.Text) : -1;
      if (ordinal < 0) RaiseInvalidValue();
      SetOrdProp(AInstance, APropInfo, ordinal);
      return;
    }
    case tkSet: {
      if (kind != vaSet) RaiseInvalidValue();
      QWord bits = 0;
      for (const AnsiString& element : AValue.Names) {
        Integer ordinal = GetEnumValue(type->TypeData.CompType, element);
        if (ordinal < 0 || ordinal > 63) RaiseInvalidValue();
        bits |= QWord(1) << ordinal;
      }
      SetOrdProp(AInstance, APropInfo, static_cast<Int64>(bits));
      return;
    }
    case tkFloat:
      if (IsInteger(kind))
        SetFloatProp(AInstance, APropInfo, static_cast<Extended>(AValue.IntValue));
      else if (kind == vaExtended)
        SetFloatProp(AInstance, APropInfo, AValue.FloatValue);
      else
        RaiseInvalidValue();
      return;
    case tkInt64:
    case tkQWord:
      if (!IsInteger(kind)) RaiseInvalidValue();
      SetInt64Prop(AInstance, APropInfo, AValue.IntValue);
      return;
    case tkSString:
    case tkLString:
    case tkAString:
    case tkUString:
    case tkWString: {
      if (kind != vaString) RaiseInvalidValue();
      AnsiString content = AValue.Text;
      if (OnReadStringProperty) OnReadStringProperty(this, AInstance, APropInfo, content);
      SetStrProp(AInstance, APropInfo, content);
      return;
    }
    case tkClass:
      if (kind == vaNil) {
        SetObjectProp(AInstance, APropInfo, nullptr);
      } else if (kind == vaIdent) {
        FFixups.push_back(TFixup{AInstance, APropInfo, AValue.Text, FOwner, FCurrent, AErrorName,
                                 AProp.Name, AProp.Line});
      } else if (kind == vaCollection) {
        TObject* collection = GetObjectProp(AInstance, APropInfo);
        if (!collection || !collection->Is<TCollection>()) RaiseInvalidValue();
        ReadCollection(static_cast<TCollection*>(collection), AValue);
      } else {
        RaiseInvalidValue();
      }
      return;
    case tkMethod:
      if (kind == vaNil) {
        SetMethodProp(AInstance, APropInfo, TMethod{});
      } else if (kind == vaIdent) {
        // No class here publishes methods: a method name needs the handler.
        bool handled = false;
        if (OnSetMethodProperty)
          OnSetMethodProperty(this, AInstance, APropInfo, AValue.Text, handled);
        if (!handled) RaiseInvalidValue();
      } else {
        RaiseInvalidValue();
      }
      return;
    case tkVariant: SetVariantProp(AInstance, APropInfo, VariantOf(AValue)); return;
    default: RaiseInvalidValue();
  }
}

void TReader::ReadCollection(TCollection* ACollection, const TObjTextValue& AValue) {
  ACollection->BeginUpdate();
  try {
    // An empty "<>" keeps the items there are, as on the platform.
    if (!AValue.CollectionItems.empty()) ACollection->Clear();
    for (const TObjTextItem& item : AValue.CollectionItems) {
      TCollectionItem* instance = ACollection->Add();
      AnsiString errorName = instance->ClassName();
      for (const TObjTextProperty& prop : item.Properties) ReadProperty(instance, errorName, prop);
    }
  } catch (...) {
    ACollection->EndUpdate();
    throw;
  }
  ACollection->EndUpdate();
}

// Latest first, as the platform resolves them.
void TReader::FixupReferences() {
  for (std::size_t i = FFixups.size(); i-- > 0;) {
    TFixup fixup = FFixups[i];
    if (!fixup.Instance) continue;
    TComponent* target = FindReference(fixup.Reference, fixup.Scope);
    if (!target) continue;
    try {
      SetObjectProp(fixup.Instance, fixup.PropInfo, target);
    } catch (const RaisedException& e) {
      RaisePropertyError(e.Object(), fixup.ErrorName, fixup.Path, fixup.Line);
    }
  }
}

// A name is looked for among the components of the owner the referring
// component was read under, then as the root itself and among the root's
// components, then among the components other roots know (a frame's
// children can so name one another, which the platform's reader cannot).
// The following parts of a dotted name name owned components in turn.
TComponent* TReader::FindReference(const AnsiString& AReference, TComponent* AScope) const {
  std::vector<std::string_view> parts = SplitDots(AReference);
  TComponent* found = AScope ? AScope->FindComponent(parts[0]) : nullptr;
  if (!found && SameText(parts[0], FRoot->Name())) found = FRoot;
  if (!found) found = FRoot->FindComponent(parts[0]);
  if (!found) found = FindGlobalComponent(AnsiString(parts[0]));
  for (std::size_t i = 1; found && i < parts.size(); ++i) found = found->FindComponent(parts[i]);
  return found;
}

void TReader::Locate(Exception* AError, Integer ALine) {
  if (AError == FLocated) return;
  AError->SetMessage(Format(RtlMsg::SParseError, {AError->Message(), ALine}));
  FLocated = AError;
}

void TReader::RaisePropertyError(const Exception* AError, const AnsiString& AErrorName,
                                 const AnsiString& APath, Integer ALine) {
  AnsiString message =
      Format(RtlMsg::SPropertyException, {AErrorName, ".", APath, AError->Message()});
  auto* error = new EReadError(message);
  if (AError != FLocated) error->SetMessage(Format(RtlMsg::SParseError, {message, ALine}));
  FLocated = error;
  Raise(error);
}

// --- Values of defined properties ----------------------------------------------

void TReader::DefineProperty(const AnsiString& AName, const TReaderProc& AReadData,
                             const TWriterProc&, bool) {
  if (FPropFound || !FValue || !AReadData || !SameText(AName, FPropName)) return;
  FPropFound = true;
  AReadData(this);
}

void TReader::DefineBinaryProperty(const AnsiString& AName, const TStreamProc& AReadData,
                                   const TStreamProc&, bool) {
  if (FPropFound || !FValue || !AReadData || !SameText(AName, FPropName)) return;
  FPropFound = true;
  if (FValue->ValueType != vaBinary) RaiseInvalidValue();
  auto* stream = new TMemoryStream();
  TFreeAtEnd guard{stream};
  stream->WriteBuffer(FValue->Text.data(), static_cast<Int64>(FValue->Text.size()));
  stream->SetPosition(0);
  AReadData(stream);
}

const TObjTextValue& TReader::Current() const {
  if (FLists.empty()) {
    if (!FValue) RaiseInvalidValue();
    return *FValue;
  }
  const TListPos& list = FLists.back();
  if (list.Index >= list.List->Items.size()) RaiseInvalidValue();
  return list.List->Items[list.Index];
}

void TReader::Advance() {
  if (FLists.empty())
    FValue = nullptr;
  else
    ++FLists.back().Index;
}

TValueType TReader::NextValue() const {
  if (FLists.empty()) return FValue ? FValue->ValueType : vaNull;
  const TListPos& list = FLists.back();
  return list.Index < list.List->Items.size() ? list.List->Items[list.Index].ValueType : vaNull;
}

bool TReader::EndOfList() const { return NextValue() == vaNull; }

void TReader::ReadListBegin() {
  const TObjTextValue& value = Current();
  if (value.ValueType != vaList) RaiseInvalidValue();
  FLists.push_back(TListPos{&value, 0});
}

void TReader::ReadListEnd() {
  if (FLists.empty() || !EndOfList()) RaiseInvalidValue();
  FLists.pop_back();
  Advance();
}

AnsiString TReader::ReadString() {
  const TObjTextValue& value = Current();
  if (value.ValueType != vaString) RaiseInvalidValue();
  AnsiString text = value.Text;
  Advance();
  return text;
}

AnsiString TReader::ReadIdent() {
  const TObjTextValue& value = Current();
  if (!IsName(value.ValueType)) RaiseInvalidValue();
  AnsiString name = value.Text;
  Advance();
  return name;
}

Integer TReader::ReadInteger() {
  const TObjTextValue& value = Current();
  if (!IsSmallInteger(value.ValueType)) RaiseInvalidValue();
  Advance();
  return static_cast<Integer>(value.IntValue);
}

Int64 TReader::ReadInt64() {
  const TObjTextValue& value = Current();
  if (!IsInteger(value.ValueType)) RaiseInvalidValue();
  Advance();
  return value.IntValue;
}

Extended TReader::ReadFloat() {
  const TObjTextValue& value = Current();
  if (!IsInteger(value.ValueType) && value.ValueType != vaExtended) RaiseInvalidValue();
  Advance();
  return value.ValueType == vaExtended ? value.FloatValue : static_cast<Extended>(value.IntValue);
}

bool TReader::ReadBoolean() {
  const TObjTextValue& value = Current();
  if (value.ValueType != vaTrue && value.ValueType != vaFalse) RaiseInvalidValue();
  Advance();
  return value.ValueType == vaTrue;
}

void TReader::SkipValue() {
  Current();
  Advance();
}

TComponent* ReadComponentFromText(const AnsiString& AText, TComponent* ARoot) {
  auto* reader = new TReader(AText);
  TFreeAtEnd guard{reader};
  return reader->ReadRootComponent(ARoot);
}

// --- Integer constants known by name ------------------------------------------

namespace {
struct TIntConsts {
  const TTypeInfo* Type;
  TIdentToInt IdentToInt;
  TIntToIdent IntToIdent;
};
struct TIntConstsRegistry {
  std::mutex Lock;
  std::vector<TIntConsts> Entries;
};
TIntConstsRegistry& IntConstsRegistry() {
  static auto* registry = new TIntConstsRegistry();
  return *registry;
}
const TIntConsts* FindIntConsts(TIntConstsRegistry& ARegistry, const TTypeInfo* AType) {
  for (const TIntConsts& entry : ARegistry.Entries)
    if (entry.Type == AType) return &entry;
  return nullptr;
}
}  // namespace

void RegisterIntegerConsts(const TTypeInfo* AIntegerType, TIdentToInt AIdentToInt,
                           TIntToIdent AIntToIdent) {
  TIntConstsRegistry& r = IntConstsRegistry();
  std::lock_guard<std::mutex> lock(r.Lock);
  r.Entries.push_back(TIntConsts{AIntegerType, AIdentToInt, AIntToIdent});
}

TIdentToInt FindIdentToInt(const TTypeInfo* AIntegerType) {
  TIntConstsRegistry& r = IntConstsRegistry();
  std::lock_guard<std::mutex> lock(r.Lock);
  const TIntConsts* entry = FindIntConsts(r, AIntegerType);
  return entry ? entry->IdentToInt : nullptr;
}

TIntToIdent FindIntToIdent(const TTypeInfo* AIntegerType) {
  TIntConstsRegistry& r = IntConstsRegistry();
  std::lock_guard<std::mutex> lock(r.Lock);
  const TIntConsts* entry = FindIntConsts(r, AIntegerType);
  return entry ? entry->IntToIdent : nullptr;
}

bool IdentToInt(std::string_view AIdent, LongInt& AInt, std::span<const TIdentMapEntry> AMap) {
  for (const TIdentMapEntry& entry : AMap) {
    if (SameText(AIdent, entry.Name)) {
      AInt = entry.Value;
      return true;
    }
  }
  return false;
}

bool IntToIdent(LongInt AInt, AnsiString& AIdent, std::span<const TIdentMapEntry> AMap) {
  for (const TIdentMapEntry& entry : AMap) {
    if (entry.Value == AInt) {
      AIdent = entry.Name;
      return true;
    }
  }
  return false;
}

// --- Components of other roots ---------------------------------------------------

namespace {
struct TGlobalFinders {
  std::mutex Lock;
  std::vector<TFindGlobalComponent> Procs;
};
TGlobalFinders& GlobalFinders() {
  static auto* finders = new TGlobalFinders();
  return *finders;
}
}  // namespace

void RegisterFindGlobalComponentProc(TFindGlobalComponent AFindProc) {
  TGlobalFinders& f = GlobalFinders();
  std::lock_guard<std::mutex> lock(f.Lock);
  if (std::find(f.Procs.begin(), f.Procs.end(), AFindProc) == f.Procs.end())
    f.Procs.push_back(AFindProc);
}

void UnregisterFindGlobalComponentProc(TFindGlobalComponent AFindProc) {
  TGlobalFinders& f = GlobalFinders();
  std::lock_guard<std::mutex> lock(f.Lock);
  f.Procs.erase(std::remove(f.Procs.begin(), f.Procs.end(), AFindProc), f.Procs.end());
}

TComponent* FindGlobalComponent(const AnsiString& AName) {
  std::vector<TFindGlobalComponent> procs;
  {
    TGlobalFinders& f = GlobalFinders();
    std::lock_guard<std::mutex> lock(f.Lock);
    procs = f.Procs;
  }
  for (TFindGlobalComponent proc : procs)
    if (TComponent* found = proc(AName)) return found;
  return nullptr;
}
