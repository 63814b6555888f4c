#include "platform/classes/classes.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/classes/objtext.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(TPersistent)
VP_IMPLEMENT_CLASS_PUBLISHED(TComponent)
VP_IMPLEMENT_CLASS(TCollectionItem)
VP_IMPLEMENT_CLASS(TCollection)
VP_IMPLEMENT_CLASS(TOwnedCollection)
VP_IMPLEMENT_CLASS_PUBLISHED(TDataModule)

namespace {

[[noreturn]] void RaiseListIndex(Integer AIndex) {
  RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex}));
}

// The platform's identifier rule for component names: a letter or "_", then
// letters, digits and "_" (ASCII only).
bool IsValidIdent(std::string_view S) {
  if (S.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(S[0])) return false;
  return std::all_of(S.begin() + 1, S.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// Searched from the end: components and notifications go in the reverse
// order of their coming, as a rule.
template <class T>
void RemoveFrom(std::vector<T*>& AList, const T* AItem) {
  auto it = std::find(AList.rbegin(), AList.rend(), AItem);
  if (it != AList.rend()) AList.erase(std::next(it).base());
}

// Set by CreateComponent for the component it is about to construct: the
// TComponent constructor then takes ownership without notifying.
thread_local bool tDeferInsertNotification = false;

}  // namespace

// --- TPersistent ---------------------------------------------------------------

void TPersistent::Assign(TPersistent* ASource) {
  if (ASource)
    ASource->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* ADest) { ADest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* ASource) const {
  RaiseNew<EConvertError>(Format(
      RtlMsg::SAssignError, {ASource ? ASource->ClassName() : "Nil", ClassName()}));
}

AnsiString TPersistent::GetNamePath() const {
  AnsiString path = ClassName();
  if (TPersistent* owner = GetOwner()) {
    AnsiString ownerPath = owner->GetNamePath();
    if (!ownerPath.empty()) path = ownerPath + "." + path;
  }
  return path;
}

// --- TComponent ----------------------------------------------------------------

void TComponent::Publish(TPublisher& P) {
  P.UnitName("Classes");
  P.Property("Name", &TComponent::Name, &TComponent::SetName).Stored(false);
  P.Property("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
}

TComponent::TComponent(TComponent* AOwner) {
  bool notify = !std::exchange(tDeferInsertNotification, false);
  if (AOwner) AOwner->Insert(this, notify);
}

TComponent::~TComponent() {
  // Normally done by BeforeDestruction; this covers a constructor that threw.
  Unlink();
}

TComponent* TComponent::Components(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= ComponentCount()) RaiseListIndex(AIndex);
  return FComponents[static_cast<std::size_t>(AIndex)];
}

Integer TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& list = FOwner->FComponents;
  return static_cast<Integer>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TComponent::SetComponentIndex(Integer AValue) {
  if (!FOwner) return;
  auto& list = FOwner->FComponents;
  Integer count = static_cast<Integer>(list.size());
  AValue = std::clamp(AValue, 0, count - 1);
  Integer current = ComponentIndex();
  list.erase(list.begin() + current);
  list.insert(list.begin() + AValue, this);
}

TComponentState TComponent::ComponentState() const {
  TComponentState state = FComponentState;
  if (TObject::Destroying()) state.Include(csDestroying);
  return state;
}

void TComponent::SetName(const AnsiString& ANewName) {
  if (FName == ANewName) return;
  if (!ANewName.empty() && !IsValidIdent(ANewName))
    RaiseNew<EComponentError>(Format(RtlMsg::SInvalidName, {ANewName}));
  if (FOwner)
    FOwner->ValidateRename(this, FName, ANewName);
  else
    ValidateRename(nullptr, FName, ANewName);
  ChangeName(ANewName);
}

void TComponent::ValidateRename(TComponent* AComponent, const AnsiString& ACurName,
                                const AnsiString& ANewName) {
  if (AComponent && !AnsiSameText(ACurName, ANewName) && AComponent->FOwner == this &&
      FindComponent(ANewName))
    RaiseNew<EComponentError>(Format(RtlMsg::SDuplicateName, {ANewName}));
}

namespace {
// From this many owned components on, names are found through an index.
constexpr std::size_t kIndexedComponents = 16;
}  // namespace

TComponent* TComponent::FindComponent(std::string_view AName) const {
  if (AName.empty()) return nullptr;
  if (!FNameIndex && FComponents.size() >= kIndexedComponents) {
    auto* self = const_cast<TComponent*>(this);
    self->FNameIndex = std::make_unique<std::unordered_map<AnsiString, TComponent*>>();
    for (TComponent* c : FComponents) self->IndexName(c);
  }
  if (FNameIndex) {
    auto it = FNameIndex->find(Utf8LowerCase(AName));
    return it == FNameIndex->end() ? nullptr : it->second;
  }
  for (TComponent* c : FComponents)
    if (AnsiSameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::ForgetListener(TComponent* AComponent) {
  RemoveFrom(FInsertListeners, AComponent);
  RemoveFrom(FUnasked, AComponent);
}

void TComponent::IndexName(TComponent* AComponent) {
  // The first component of a name is the one found.
  if (FNameIndex && !AComponent->FName.empty()) FNameIndex->emplace(Utf8LowerCase(AComponent->FName), AComponent);
}

void TComponent::UnindexName(TComponent* AComponent) {
  if (!FNameIndex || AComponent->FName.empty()) return;
  auto it = FNameIndex->find(Utf8LowerCase(AComponent->FName));
  if (it == FNameIndex->end() || it->second != AComponent) return;
  FNameIndex->erase(it);
  for (TComponent* c : FComponents)
    if (c != AComponent && AnsiSameText(c->FName, AComponent->FName)) {
      IndexName(c);
      break;
    }
}

void TComponent::ChangeName(const AnsiString& ANewName) {
  if (FOwner) FOwner->UnindexName(this);
  FName = ANewName;
  if (FOwner) FOwner->IndexName(this);
}

void TComponent::InsertComponent(TComponent* AComponent) { Insert(AComponent, true); }

void TComponent::Insert(TComponent* AComponent, bool ANotify) {
  if (!AComponent || AComponent->FOwner == this) return;
  for (const TComponent* c = this; c; c = c->FOwner)
    if (c == AComponent) RaiseNew<EComponentError>(RtlMsg::SComponentOwnerLoop);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  FUnasked.push_back(AComponent);
  AComponent->FOwner = this;
  IndexName(AComponent);
  if (ANotify) Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  Notification(AComponent, opRemove);
  RemoveFrom(FComponents, AComponent);
  ForgetListener(AComponent);
  UnindexName(AComponent);
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  FNameIndex.reset();
  FInsertListeners.clear();
  FUnasked.clear();
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    FComponents.pop_back();
    c->FOwner = nullptr;
    c->Free();
  }
}

void TComponent::Notification(TComponent* AComponent, TOperation AOperation) {
  if (AOperation == opRemove) RemoveFreeNotification(AComponent);
  if (AOperation == opInsert) {
    // A component's arrival goes to the owned components that want to hear
    // of it (asked once, when the first arrival after theirs is told):
    // telling every owned component made reading a form of many components
    // take quadratic time, and most of them have nothing to do then.
    for (TComponent* c : FUnasked)
      if (c->WantsInsertNotification()) FInsertListeners.push_back(c);
    FUnasked.clear();
    for (std::size_t i = FInsertListeners.size(); i-- > 0;)
      if (i < FInsertListeners.size()) FInsertListeners[i]->Notification(AComponent, AOperation);
    return;
  }
  // Latest first; a notified component may free others, so the index is
  // checked against the current count at every step.
  for (Integer i = ComponentCount() - 1; i >= 0; --i)
    if (i < ComponentCount()) FComponents[static_cast<std::size_t>(i)]->Notification(AComponent, AOperation);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  auto& other = AComponent->FFreeNotifies;
  if (std::find(other.begin(), other.end(), this) == other.end()) other.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveFrom(FFreeNotifies, AComponent);
  RemoveFrom(AComponent->FFreeNotifies, this);
}

AnsiString TComponent::GetNamePath() const { return FName; }

void TComponent::MarkDestroying() {
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->MarkDestroying();
}

void TComponent::DefineProperties(TFiler* AFiler) {
  TPersistent::DefineProperties(AFiler);
  // "left" and "top" set the low and the high word of DesignInfo.
  auto half = [this](int AShift) {
    return [this, AShift](TReader* AReader) {
      DWord word = static_cast<Word>(AReader->ReadInteger());
      DWord bits = static_cast<DWord>(FDesignInfo) & ~(DWord(0xFFFF) << AShift);
      FDesignInfo = static_cast<LongInt>(bits | word << AShift);
    };
  };
  auto info = static_cast<DWord>(FDesignInfo);
  AFiler->DefineProperty("left", half(0), nullptr, (info & 0xFFFF) != 0);
  AFiler->DefineProperty("top", half(16), nullptr, (info >> 16) != 0);
}

void TComponent::Loading() { FComponentState.Include(csLoading); }
void TComponent::Loaded() { FComponentState.Exclude(csLoading); }
void TComponent::Updating() { FComponentState.Include(csUpdating); }
void TComponent::Updated() { FComponentState.Exclude(csUpdating); }

void TComponent::SetDesigning(bool AValue, bool ASetChildren) {
  if (AValue)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  if (ASetChildren)
    for (TComponent* c : FComponents) c->SetDesigning(AValue, true);
}

void TComponent::BeforeDestruction() {
  MarkDestroying();
  // Partners registered with FreeNotification, latest first.
  while (!FFreeNotifies.empty()) {
    TComponent* c = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    RemoveFrom(c->FFreeNotifies, this);
    c->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
  TPersistent::BeforeDestruction();
}

void TComponent::Unlink() {
  for (TComponent* c : FFreeNotifies) RemoveFrom(c->FFreeNotifies, this);
  FFreeNotifies.clear();
  DestroyComponents();
  if (FOwner) {
    RemoveFrom(FOwner->FComponents, this);
    FOwner->ForgetListener(this);
    FOwner->UnindexName(this);
    FOwner = nullptr;
  }
}

TComponent* CreateComponent(TClass AClass, TComponent* AOwner) {
  if (!AClass || !AClass->InheritsFrom(TComponent::StaticClass()))
    RaiseNew<EInvalidCast>(RtlMsg::SInvalidCast);
  if (!AClass->NewComponent) RaiseNew<EAbstractError>(RtlMsg::SAbstractError);
  tDeferInsertNotification = true;
  TObject* obj;
  try {
    obj = AClass->NewComponent(AOwner);
  } catch (...) {
    tDeferInsertNotification = false;
    throw;
  }
  tDeferInsertNotification = false;
  auto* component = static_cast<TComponent*>(obj);
  if (AOwner && component->FOwner == AOwner) AOwner->Notification(component, opInsert);
  return component;
}

// --- TCollectionItem -----------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* ACollection) { SetCollection(ACollection); }

TCollectionItem::~TCollectionItem() {
  // Normally done by BeforeDestruction; this covers a constructor that threw.
  if (FCollection) {
    RemoveFrom(FCollection->FItems, this);
    FCollection = nullptr;
  }
}

void TCollectionItem::SetCollection(TCollection* AValue) {
  if (AValue == FCollection) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (AValue) AValue->InsertItem(this);
}

Integer TCollectionItem::Index() const {
  if (!FCollection) return -1;
  auto& list = FCollection->FItems;
  return static_cast<Integer>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TCollectionItem::SetIndex(Integer AValue) {
  Integer current = Index();
  if (current < 0 || AValue == current) return;
  auto& list = FCollection->FItems;
  if (AValue < 0 || AValue >= static_cast<Integer>(list.size())) RaiseListIndex(AValue);
  list.erase(list.begin() + current);
  list.insert(list.begin() + AValue, this);
  Changed(true);
}

void TCollectionItem::SetDisplayName(const AnsiString&) { Changed(false); }

AnsiString TCollectionItem::GetDisplayName() const { return ClassName(); }

AnsiString TCollectionItem::GetNamePath() const {
  if (!FCollection) return ClassName();
  return FCollection->GetNamePath() + "[" + IntToStr(Index()) + "]";
}

void TCollectionItem::Changed(bool AAllItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AAllItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

void TCollectionItem::BeforeDestruction() {
  SetCollection(nullptr);
  TPersistent::BeforeDestruction();
}

// --- TCollection ---------------------------------------------------------------

TCollection::TCollection(TClass AItemClass) : FItemClass(AItemClass) {
  if (!AItemClass) RaiseNew<EInvalidCast>(RtlMsg::SInvalidCast);
  if (!AItemClass->InheritsFrom(TCollectionItem::StaticClass()))
    vp_detail::RaiseInvalidCast(AItemClass, TCollectionItem::StaticClass());
}

TCollection::~TCollection() {
  // Normally emptied by BeforeDestruction; this covers a constructor that threw.
  while (!FItems.empty()) FItems.back()->Free();
}

TCollectionItem* TCollection::Items(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndex(AIndex);
  return FItems[static_cast<std::size_t>(AIndex)];
}

void TCollection::SetItems(Integer AIndex, TCollectionItem* AValue) { Items(AIndex)->Assign(AValue); }

TCollectionItem* TCollection::Add() {
  if (!FItemClass->NewItem) RaiseNew<EAbstractError>(RtlMsg::SAbstractError);
  FAdding = true;
  TObject* obj;
  try {
    obj = FItemClass->NewItem(this);
  } catch (...) {
    FAdding = false;
    throw;
  }
  auto* item = static_cast<TCollectionItem*>(obj);
  if (!FAdding && item->FCollection == this) Added(item);
  FAdding = false;
  return item;
}

TCollectionItem* TCollection::Insert(Integer AIndex) {
  TCollectionItem* item = Add();
  item->SetIndex(AIndex);
  return item;
}

void TCollection::Delete(Integer AIndex) {
  TCollectionItem* item = Items(AIndex);
  Notify(item, cnDeleting);
  item->Free();
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  while (!FItems.empty()) FItems.back()->Free();
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(Integer AID) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == AID) return item;
  return nullptr;
}

void TCollection::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0) Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

AnsiString TCollection::GetNamePath() const {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  for (const TPropInfo* p : GetPropList(owner->ClassType()->TypeInfo(), {tkClass}))
    if (p->IsReadable() && GetObjectProp(owner, p) == this) return owner->GetNamePath() + "." + p->Name;
  return ClassName();
}

void TCollection::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TCollection*>(ASource);
  if (!source) {
    TPersistent::Assign(ASource);
    return;
  }
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : source->FItems) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::BeforeDestruction() {
  // No Update calls while the items go.
  FUpdateCount = 1;
  while (!FItems.empty()) FItems.back()->Free();
  TPersistent::BeforeDestruction();
}

void TCollection::InsertItem(TCollectionItem* AItem) {
  FItems.push_back(AItem);
  AItem->FCollection = this;
  AItem->FID = FNextID++;
  if (FAdding)
    FAdding = false;  // Add notifies once the item is complete
  else
    Added(AItem);
}

void TCollection::Added(TCollectionItem* AItem) {
  SetItemName(AItem);
  Notify(AItem, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* AItem) {
  Notify(AItem, cnExtracting);
  RemoveFrom(FItems, AItem);
  AItem->FCollection = nullptr;
  Changed();
}

// --- Class registry ------------------------------------------------------------

namespace {
// The registry counts the registrations of each class (a pointer lookup:
// the compiler registers every host class it imports at each start) and
// makes the index of names only when a name is asked for: the classes
// registered since are added to it then, in the order they came, and after
// a class has gone the index is made again from those that remain.
struct ClassRegistry {
  struct Direct {
    int Count;
    std::uint64_t Order;  // when the class was first registered
  };
  std::mutex Lock;
  std::unordered_map<TClass, Direct> Classes;
  std::uint64_t NextOrder = 0;
  // Registered since the index was brought up to date, in order.
  std::vector<TClass> Pending;
  // A class has gone since: the index is made again.
  bool Stale = false;
  std::map<AnsiString, TClass> ByName;  // upper-case name
};
ClassRegistry& TheClassRegistry() {
  static ClassRegistry* r = new ClassRegistry();
  return *r;
}
// The class and its ancestors down to TPersistent (the class alone when it
// is no TPersistent).
template <class F>
void ForRegisteredChain(TClass AClass, F AAction) {
  TClass persistent = TPersistent::StaticClass();
  bool isPersistent = AClass->InheritsFrom(persistent);
  for (TClass c = AClass; c; c = c->Parent) {
    AAction(c);
    if (!isPersistent || c == persistent) break;
  }
}
// The first class to bring a name keeps it.
void IndexChain(ClassRegistry& r, TClass AClass) {
  ForRegisteredChain(AClass, [&](TClass c) { r.ByName.try_emplace(UpperCase(c->ClassName), c); });
}
void UpdateIndex(ClassRegistry& r) {
  if (r.Stale) {
    std::vector<std::pair<std::uint64_t, TClass>> classes;
    classes.reserve(r.Classes.size());
    for (const auto& [c, direct] : r.Classes) classes.emplace_back(direct.Order, c);
    std::sort(classes.begin(), classes.end());
    r.ByName.clear();
    for (const auto& entry : classes) IndexChain(r, entry.second);
    r.Stale = false;
  } else {
    for (TClass c : r.Pending) IndexChain(r, c);
  }
  r.Pending.clear();
}
}  // namespace

void RegisterClass(TClass AClass) {
  if (!AClass) return;
  ClassRegistry& r = TheClassRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto [it, added] = r.Classes.try_emplace(AClass, ClassRegistry::Direct{0, r.NextOrder});
  ++it->second.Count;
  if (!added) return;
  ++r.NextOrder;
  if (!r.Stale) r.Pending.push_back(AClass);
}

void UnRegisterClass(TClass AClass) {
  if (!AClass) return;
  ClassRegistry& r = TheClassRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Classes.find(AClass);
  if (it == r.Classes.end() || --it->second.Count > 0) return;
  r.Classes.erase(it);
  r.Stale = true;
  r.Pending.clear();
}

void RegisterClasses(std::initializer_list<TClass> AClasses) {
  for (TClass c : AClasses) RegisterClass(c);
}

void UnRegisterClasses(std::initializer_list<TClass> AClasses) {
  for (TClass c : AClasses) UnRegisterClass(c);
}

TClass GetClass(std::string_view AClassName) {
  ClassRegistry& r = TheClassRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  if (r.Stale || !r.Pending.empty()) UpdateIndex(r);
  auto it = r.ByName.find(UpperCase(AClassName));
  return it == r.ByName.end() ? nullptr : it->second;
}

TClass FindClass(std::string_view AClassName) {
  TClass c = GetClass(AClassName);
  if (!c) RaiseNew<EClassNotFound>(Format(RtlMsg::SClassNotFound, {AClassName}));
  return c;
}

// --- TDataModule --------------------------------------------------------------

namespace {
std::vector<TDataModule*>& LiveDataModules() {
  static std::vector<TDataModule*> modules;
  return modules;
}
}  // namespace

const std::vector<TDataModule*>& DataModules() { return LiveDataModules(); }

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) { LiveDataModules().push_back(this); }

void TDataModule::Publish(TPublisher& P) {
  P.UnitName("Classes");
  P.Field("OnCreate", &TDataModule::OnCreate);
  P.Field("OnDestroy", &TDataModule::OnDestroy);
  P.Field("OldCreateOrder", &TDataModule::OldCreateOrder).Default(false);
  P.Field("Height", &TDataModule::Height);
  P.Field("HorizontalOffset", &TDataModule::HorizontalOffset);
  P.Field("VerticalOffset", &TDataModule::VerticalOffset);
  P.Field("Width", &TDataModule::Width);
  P.Field("PPI", &TDataModule::PPI);
}

void TDataModule::DoDestroyHandlers() {
  FireDestroyEvent(OnDestroy, this);
}

void TDataModule::BeforeDestruction() {
  std::erase(LiveDataModules(), this);
  TComponent::BeforeDestruction();
}
