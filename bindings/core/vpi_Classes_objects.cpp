// TObject, Exception, TPersistent, TComponent, TCollection, TCollectionItem,
// TDataModule and TFormatSet.
#include "bindings/core/vpi_Classes.h"
#include "bindings/core/vpi_Classes_rows.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TFormatSet)

void vp_classes::RaiseNotConstructible(const char* AClassName) {
  RaiseNew<EInvalidOperation>("Объект класса " + AnsiString(AClassName) + " не создаётся этим конструктором");
}

namespace {

using vp_classes::RaiseNotConstructible;

// --- TObject ----------------------------------------------------------------------------

// The generic constructor: TObject and TStringList themselves, else what
// the type's importer makes, else the class's plain constructor.
Variant TObject_Create(TArgs& A) {
  static const TClass kObject = TObject::StaticClass();
  TVpType* type = A.Constructed();
  TClass hostClass = type->HostClass ? type->HostClass : kObject;
  if (hostClass == kObject) return ResultOf(new TObject());
  if (hostClass == TStringList::StaticClass()) return ResultOf(new TStringList());
  TObject* made = type->Importer ? type->Importer->CreateInstance(hostClass) : nullptr;
  if (!made) {
    if (!hostClass->NewInstance) RaiseNotConstructible(hostClass->ClassName);
    made = hostClass->NewInstance();
  }
  return ResultOf(made);
}

// The release: the script-class data first, then the object (also when
// the script destructor raises).  What another object or the platform owns
// is refused.
// A Free of an object whose script destructor is running (the destructor
// frees its own object, or two destructors free each other) does nothing:
// the Free that runs the destructor finishes the object.
Variant TObject_Free(TObject* Self, TArgs& A) {
  if (!Self || ScriptDestructorRunning(A.Compiler(), Self)) return Variant();
  if (Self->OwnedElsewhere() || IsCompilerObject(Self))
    RaiseNew<EInvalidOperation>("Объект класса " + AnsiString(Self->ClassName()) +
                                " принадлежит другому объекту и не освобождается сценарием");
  struct TRelease {
    TObject* Instance;
    ~TRelease() { Instance->Free(); }
  } release{Self};
  FreeScriptData(A.Compiler(), Self);
  return Variant();
}

Variant TObject_Destroy(TObject&, TArgs&) { return Variant(); }

// An object of a script class answers that class's name.
AnsiString ClassNameOf(TObject& Self, TArgs& A) {
  AnsiString name = ScriptClassName(A.Compiler(), &Self);
  return name.empty() ? AnsiString(Self.ClassName()) : name;
}

Variant TObject_ClassName(TObject& Self, TArgs& A) { return ClassNameOf(Self, A); }

Variant TObject_ClassNameIs(TObject& Self, TArgs& A) {
  AnsiString name = A.Str(0);
  if (name.size() > 255) name.resize(255);
  return CompareText(name, ClassNameOf(Self, A)) == 0;
}

const TMemberRow kObjectMembers[] = {
    MethodRow<&TObject_Create>("constructor Create", 0),
    TwinRow("конструктор Создать"),
    MethodRow<&TObject_Free>("procedure Free", 0),
    TwinRow("процедура Освободить"),
    MethodRow<&TObject_Destroy>("destructor Destroy", 0),
    TwinRow("деструктор Разрушить"),
    MethodRow<&TObject_ClassName>("function ClassName: String", 0),
    TwinRow("функция ИмяКласса: строка"),
    MethodRow<&TObject_ClassNameIs>("function ClassNameIs(AName: string): Boolean", 1),
    TwinRow("функция ИмяКлассаЕсть(ЭИмя: строка): Логическое"),
};

// --- Exception ------------------------------------------------------------------------

Variant Exception_Create(TArgs& A) { return ResultOf(new Exception(A.Str(0))); }

const TMemberRow kExceptionMembers[] = {
    MethodRow<&Exception_Create>("constructor Create(const msg : string)", 1),
    PropertyRow<&MemberGetter<&Exception::Message>, &MemberSetter<&Exception::SetMessage>>("Message", "string"),
    TwinRow("Сообщение", "строка"),
};

// --- TPersistent ------------------------------------------------------------------------

const TMemberRow kPersistentMembers[] = {
    MethodRow<&MemberStub<&TPersistent::Assign, NilObjects>>("procedure Assign(Source: TPersistent)", 1),
    TwinRow("процедура Присвоить(Источник: ТПостоянный)"),
    MethodRow<&MemberStub<&TPersistent::GetNamePath>>("function GetNamePath: string", 0),
};

// --- TComponent -------------------------------------------------------------------------

// The first owned component whose name equals ComponentName, ignoring the
// case of every letter; 0 when none.
Variant Component_FindComponent(TComponent& Self, TArgs& A) {
  const AnsiString name = A.Str(0);
  for (Integer i = 0; i < Self.ComponentCount(); ++i) {
    TComponent* c = Self.Components(i);
    if (AnsiSameText(c->Name(), name)) return ResultOf(c);
  }
  return 0;
}

// The component constructor: the class's own constructor with the owner.
Variant Component_Create(TArgs& A) {
  TVpType* type = A.Constructed();
  auto* owner = A.Obj<TComponent>(0, true);
  TClass hostClass = type->HostClass;
  if (!hostClass || !hostClass->NewComponent) RaiseNotConstructible(hostClass ? hostClass->ClassName : "");
  return ResultOf(CreateComponent(hostClass, owner));
}


const TMemberRow kComponentMembers[] = {
    MethodRow<&Component_FindComponent>("function FindComponent(ComponentName: string): TComponent", 1),
    TwinRow("функция НайтиКомпонент(ИмяКомпонента: строка): ТКомпонент"),
    MethodRow<&Component_Create>("constructor Create(AOwner: TComponent)", 1),
    TwinRow("конструктор Создать(АВладелец: ТКомпонент)"),
    PropertyRow<&MemberGetter<&TComponent::Owner>>("Owner", "TComponent"),
    TwinRow("Владелец", "ТКомпонент"),
    PropertyRow<&MemberGetter<&TComponent::ComponentCount>>("ComponentCount", "Integer"),
    TwinRow("КоличествоКомпонент", "Целое"),
    PropertyRow<&MemberGetter<&TComponent::ComponentIndex>, &MemberSetter<&TComponent::SetComponentIndex>>(
        "ComponentIndex", "Integer"),
    TwinRow("ИнедекКомпонента", "Целое"),
    IndexedRow<&MemberStub<&TComponent::Components>>("Components", "TComponent", "Integer"),
    TwinRow("Компоненты", "ТКомпонент", "Целое"),
};

// --- TCollection and TCollectionItem ----------------------------------------------------

const TMemberRow kCollectionMembers[] = {
    MethodRow<&MemberStub<&TCollection::Clear>>("procedure Clear", 0),
    PropertyRow<&MemberGetter<&TCollection::Count>>("Count", "Integer"),
    MethodRow<&MemberStub<&TCollection::Owner>>("function Owner: TPersistent", 0),
    MethodRow<&MemberStub<&TCollection::Add>>("function Add: TCollectionItem", 0),
    IndexedRow<&MemberStub<&TCollection::Items>, &MemberStub<&TCollection::SetItems, NilObjects>>(
        "Items", "TCollectionItem", "Integer"),
};

// The item constructor: the class's own constructor with the collection.
Variant CollectionItem_Create(TArgs& A) {
  TVpType* type = A.Constructed();
  auto* collection = A.Obj<TCollection>(0, true);
  TClass hostClass = type->HostClass;
  if (!hostClass || !hostClass->NewItem) RaiseNotConstructible(hostClass ? hostClass->ClassName : "");
  return ResultOf(hostClass->NewItem(collection));
}

void Item_CollectionSet(TCollectionItem& Self, const Variant& AValue) {
  Self.SetCollection(ObjectFromAddressAs<TCollection>(AValue.AsInt64()));
}

const TMemberRow kCollectionItemMembers[] = {
    MethodRow<&CollectionItem_Create>("constructor Create(Collection: TCollection)", 1),
    PropertyRow<&MemberGetter<&TCollectionItem::Collection>, &Item_CollectionSet>("Collection", "TCollection"),
    PropertyRow<&MemberGetter<&TCollectionItem::ID>>("ID", "Integer"),
    PropertyRow<&MemberGetter<&TCollectionItem::Index>>("Index", "Integer"),
    PropertyRow<&MemberGetter<&TCollectionItem::DisplayName>, &MemberSetter<&TCollectionItem::SetDisplayName>>(
        "DisplayName", "string"),
};

// --- TDataModule ------------------------------------------------------------------------

// The host makes the module of the script class and reads its stored
// text; without a host nothing is made.
Variant TDataModule_Create(TArgs& A) {
  TOnCreateDataModule make = DataModuleMaker(A.Compiler());
  if (!make) return Variant();
  TDataModule* module = make(A.Obj<TComponent>(0, true), A.Constructed());
  WatchComponent(A.Compiler(), module);
  return ResultOf(module);
}

const TMemberRow kDataModuleMembers[] = {
    MethodRow<&TDataModule_Create>("constructor Create(AOwner: TComponent)", 1),
    TwinRow("Конструктор Создать(АВладелец: ТКомпонент)"),
};

}  // namespace

namespace vp_classes {
std::span<const TMemberRow> ObjectMembers() { return kObjectMembers; }
std::span<const TMemberRow> ExceptionMembers() { return kExceptionMembers; }
std::span<const TMemberRow> PersistentMembers() { return kPersistentMembers; }
std::span<const TMemberRow> ComponentMembers() { return kComponentMembers; }
std::span<const TMemberRow> CollectionMembers() { return kCollectionMembers; }
std::span<const TMemberRow> CollectionItemMembers() { return kCollectionItemMembers; }
std::span<const TMemberRow> DataModuleMembers() { return kDataModuleMembers; }
}  // namespace vp_classes

// --- TFormatSet -------------------------------------------------------------------------

const TFormatSettings& FormatSettingsOf(Int64 AAddress) {
  if (AAddress == 0) return FormatSettings();
  return ObjectFromAddressAs<TFormatSet>(AAddress)->Settings;
}

#define VP_PUBLISH_SETTING(Field) P.Property(#Field, &TFormatSet::Get##Field, &TFormatSet::Set##Field)

void TFormatSet::Publish(TPublisher& P) {
  VP_PUBLISH_SETTING(CurrencyFormat);
  VP_PUBLISH_SETTING(NegCurrFormat);
  VP_PUBLISH_SETTING(ThousandSeparator);
  VP_PUBLISH_SETTING(DecimalSeparator);
  VP_PUBLISH_SETTING(CurrencyDecimals);
  VP_PUBLISH_SETTING(DateSeparator);
  VP_PUBLISH_SETTING(TimeSeparator);
  VP_PUBLISH_SETTING(ListSeparator);
  VP_PUBLISH_SETTING(CurrencyString);
  VP_PUBLISH_SETTING(ShortDateFormat);
  VP_PUBLISH_SETTING(LongDateFormat);
  VP_PUBLISH_SETTING(TimeAMString);
  VP_PUBLISH_SETTING(TimePMString);
  VP_PUBLISH_SETTING(ShortTimeFormat);
  VP_PUBLISH_SETTING(LongTimeFormat);
  VP_PUBLISH_SETTING(TwoDigitYearCenturyWindow);
}
