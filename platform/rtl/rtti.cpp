/*
 * Builds runtime type records and uses them to read and write published properties of objects by
 * name or by property record. Type records are made once and kept in statics or handed to the
 * caller; a class record starts as a copy of its parent's property tables, and a publish callback
 * then adds or replaces entries through TPublisher. An access by name first finds the property
 * record, then the overload taking the record checks instance, owner class and kind, and the
 * property's accessor does the typed work. GetPropValue and SetPropValue sit on top and pick the
 * typed route from the property's kind, converting to and from Variant. Failures are mostly raised
 * as exceptions, while the plain lookup functions answer null, an empty string or -1.
 */
#include "platform/rtl/rtti.h"

#include <algorithm>
#include <limits>

#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"

namespace {

[[noreturn]] void RaisePropertyError(const char* APattern, std::string_view AArg) {
  RaiseNew<EPropertyError>(Format(APattern, {AArg}));
}

[[noreturn]] void RaiseWrongKind(const TPropInfo& P) {
  RaisePropertyError(RtlMsg::SInvalidPropertyKind, P.Name);
}

// Kinds that GetOrdProp and SetOrdProp accept. tkClass is among them, so an object property can
// also go through the ordinal route; tkFloat, the string kinds, tkMethod, tkInterface and
// tkVariant are not.
bool IsOrdinalKind(TTypeKind AKind) {
  switch (AKind) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkWChar: case tkBool:
    case tkInt64: case tkQWord: case tkClass:
      return true;
    default:
      return false;
  }
}

bool IsStringKind(TTypeKind AKind) {
  return AKind == tkSString || AKind == tkLString || AKind == tkAString || AKind == tkWString ||
         AKind == tkUString;
}

// Hands out a bare pointer from new. The built-in type functions below keep it in a static, so the
// record lasts for the whole run and its address stays the same from call to call.
TTypeInfo* NewTypeInfo(TTypeKind AKind, const char* AName) {
  auto* info = new TTypeInfo();
  info->Kind = AKind;
  info->Name = AName;
  return info;
}

// Bounds arrive as Int64 but are stored as 32-bit Integer. An upper bound of 4294967295 is
// therefore kept as -1, and code that compares against it must first cast it back to Cardinal, as
// InRange does.
TTypeInfo* NewOrdinal(TTypeKind AKind, const char* AName, TOrdType AOrdType, Int64 AMin,
                      Int64 AMax) {
  TTypeInfo* info = NewTypeInfo(AKind, AName);
  info->TypeData.OrdType = AOrdType;
  info->TypeData.MinValue = static_cast<Integer>(AMin);
  info->TypeData.MaxValue = static_cast<Integer>(AMax);
  return info;
}

TTypeInfo* NewFloat(const char* AName, TFloatType AFloatType) {
  TTypeInfo* info = NewTypeInfo(tkFloat, AName);
  info->TypeData.FloatType = AFloatType;
  return info;
}

// Checks the instance and the property before an access: a property of
// another class or a nil instance must not reach the typed accessor.
const TPropInfo& Checked(TObject* AInstance, const TPropInfo* APropInfo) {
  // A null instance or null property is reported as an access violation before either is
  // dereferenced by the ownership test that follows.
  if (!AInstance || !APropInfo) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  // The owner is the class that published this record. When a descendant publishes a property
  // again, its new record accepts instances of that descendant and its subclasses, but not plain
  // parent instances.
  if (!AInstance->InheritsFrom(APropInfo->Owner()))
    vp_detail::RaiseInvalidCast(AInstance->ClassType(), APropInfo->Owner());
  return *APropInfo;
}

// The caller works out AKindOk before the call, thus before the null checks have run. That is why
// callers go through KindOf, which tolerates null; Checked then runs first here, so a null
// property ends as an access violation and not as a wrong-kind error.
const TPropInfo& CheckedKind(TObject* AInstance, const TPropInfo* APropInfo, bool AKindOk) {
  const TPropInfo& p = Checked(AInstance, APropInfo);
  if (!AKindOk) RaiseWrongKind(p);
  return p;
}

// Gives tkUnknown for a null property so that it can be evaluated as an argument of CheckedKind
// without touching the pointer.
TTypeKind KindOf(const TPropInfo* APropInfo) {
  return APropInfo ? APropInfo->PropType()->Kind : tkUnknown;
}

// Gives the element type of a set and raises EPropertyError for null or a type that is not a set.
// SetToString and StringToSet both rely on this as their only type check.
const TTypeInfo* SetElementType(const TTypeInfo* ASetType) {
  if (!ASetType || ASetType->Kind != tkSet) RaiseNew<EPropertyError>(RtlMsg::SInvalidPropertyValue);
  return ASetType->TypeData.CompType;
}

// A null class info is treated like a class without the property: both raise the unknown-property
// error with the requested name. The result is therefore never null.
const TPropInfo* FindIn(const TTypeInfo* AClassInfo, std::string_view APropName) {
  const TPropInfo* p = AClassInfo ? AClassInfo->FindProperty(APropName) : nullptr;
  if (!p) RaisePropertyError(RtlMsg::SUnknownProperty, APropName);
  return p;
}

const TTypeInfo* InfoOf(const TObject* AInstance) {
  if (!AInstance) RaiseNew<EAccessViolation>(RtlMsg::SAccessViolation);
  return AInstance->ClassType()->TypeInfo();
}

}  // namespace

// --- Type information ----------------------------------------------------

AnsiString GetEnumName(const TTypeInfo* ATypeInfo, Integer AValue) {
  // Booleans pass as well because their record carries a two-entry name list. Other kinds give an
  // empty string instead of an exception.
  if (!ATypeInfo || (ATypeInfo->Kind != tkEnumeration && ATypeInfo->Kind != tkBool)) return "";
  const TTypeData& d = ATypeInfo->TypeData;
  // The range test keeps the index below inside NameList, which holds one name for each value from
  // MinValue to MaxValue.
  if (AValue < d.MinValue || AValue > d.MaxValue) return "";
  // Names are stored from index 0 while values start at MinValue. For a subrange 2..4, value 3
  // reads NameList[1].
  return d.NameList[static_cast<std::size_t>(AValue - d.MinValue)];
}

Integer GetEnumValue(const TTypeInfo* ATypeInfo, std::string_view AName) {
  if (!ATypeInfo || (ATypeInfo->Kind != tkEnumeration && ATypeInfo->Kind != tkBool)) return -1;
  const TTypeData& d = ATypeInfo->TypeData;
  for (std::size_t i = 0; i < d.NameList.size(); ++i)
    if (SameText(d.NameList[i], AName)) return d.MinValue + static_cast<Integer>(i);
  return -1;
}

Integer GetEnumNameCount(const TTypeInfo* ATypeInfo) {
  if (!ATypeInfo || (ATypeInfo->Kind != tkEnumeration && ATypeInfo->Kind != tkBool)) return 0;
  return static_cast<Integer>(ATypeInfo->TypeData.NameList.size());
}

// One lookup covers inherited properties too, since NewClassTypeInfo copies the parent's map into
// the child. The key is upper-cased here exactly as in TPublisher::Add; both sides must use the
// same folding or names would stop matching.
const TPropInfo* TTypeInfo::FindProperty(std::string_view APropName) const {
  auto it = FByUpperName.find(UpperCase(APropName));
  return it == FByUpperName.end() ? nullptr : it->second;
}

// The pointer parameter has no name and is not read; its type alone selects the overload. The
// static local is initialised on the first call, once even with several threads, and later calls
// return the same record. The overloads that follow work the same way.
const TTypeInfo* VpTypeInfo(ShortInt*) {
  static const TTypeInfo* const info = NewOrdinal(tkInteger, "ShortInt", otSByte, -128, 127);
  return info;
}
const TTypeInfo* VpTypeInfo(Byte*) {
  static const TTypeInfo* const info = NewOrdinal(tkInteger, "Byte", otUByte, 0, 255);
  return info;
}
const TTypeInfo* VpTypeInfo(SmallInt*) {
  static const TTypeInfo* const info = NewOrdinal(tkInteger, "SmallInt", otSWord, -32768, 32767);
  return info;
}
const TTypeInfo* VpTypeInfo(Word*) {
  static const TTypeInfo* const info = NewOrdinal(tkInteger, "Word", otUWord, 0, 65535);
  return info;
}
const TTypeInfo* VpTypeInfo(LongInt*) {
  static const TTypeInfo* const info =
      NewOrdinal(tkInteger, "LongInt", otSLong, std::numeric_limits<Integer>::min(),
                 std::numeric_limits<Integer>::max());
  return info;
}
const TTypeInfo* VpTypeInfo(LongWord*) {
  // The maximum 4294967295 becomes -1 when NewOrdinal narrows it. The otULong storage type is what
  // tells readers to interpret the bounds as unsigned.
  static const TTypeInfo* const info =
      NewOrdinal(tkInteger, "LongWord", otULong, 0, std::numeric_limits<LongWord>::max());
  return info;
}
const TTypeInfo* VpTypeInfo(Int64*) {
  // 64-bit bounds do not fit MinValue and MaxValue, so they go into separate fields and NewOrdinal
  // is bypassed. OrdType is not set here either, which is why GetOrdProp tests for the 64-bit
  // kinds before looking at OrdType.
  static const TTypeInfo* const info = [] {
    TTypeInfo* i = NewTypeInfo(tkInt64, "Int64");
    i->TypeData.MinInt64Value = std::numeric_limits<Int64>::min();
    i->TypeData.MaxInt64Value = std::numeric_limits<Int64>::max();
    return i;
  }();
  return info;
}
const TTypeInfo* VpTypeInfo(QWord*) {
  static const TTypeInfo* const info = [] {
    TTypeInfo* i = NewTypeInfo(tkQWord, "QWord");
    i->TypeData.MaxQWordValue = std::numeric_limits<QWord>::max();
    return i;
  }();
  return info;
}
const TTypeInfo* VpTypeInfo(bool*) {
  static const TTypeInfo* const info = [] {
    TTypeInfo* i = NewOrdinal(tkBool, "Boolean", otUByte, 0, 1);
    // The names let the enumeration functions handle booleans: 0 maps to "False", 1 to "True", and
    // the text lookup ignores case.
    i->TypeData.NameList = {"False", "True"};
    return i;
  }();
  return info;
}
const TTypeInfo* VpTypeInfo(char*) {
  static const TTypeInfo* const info = NewOrdinal(tkChar, "Char", otUByte, 0, 255);
  return info;
}
const TTypeInfo* VpTypeInfo(char16_t*) {
  static const TTypeInfo* const info = NewOrdinal(tkWChar, "WideChar", otUWord, 0, 65535);
  return info;
}
const TTypeInfo* VpTypeInfo(Single*) {
  static const TTypeInfo* const info = NewFloat("Single", ftSingle);
  return info;
}
const TTypeInfo* VpTypeInfo(Double*) {
  static const TTypeInfo* const info = NewFloat("Double", ftDouble);
  return info;
}
const TTypeInfo* VpTypeInfo(Currency*) {
  static const TTypeInfo* const info = NewFloat("Currency", ftCurr);
  return info;
}
const TTypeInfo* VpTypeInfo(AnsiString*) {
  static const TTypeInfo* const info = NewTypeInfo(tkAString, "AnsiString");
  return info;
}
const TTypeInfo* VpTypeInfo(UnicodeString*) {
  static const TTypeInfo* const info = NewTypeInfo(tkUString, "UnicodeString");
  return info;
}
const TTypeInfo* VpTypeInfo(Variant*) {
  static const TTypeInfo* const info = NewTypeInfo(tkVariant, "Variant");
  return info;
}
const TTypeInfo* TypeInfoExtended() {
  static const TTypeInfo* const info = NewFloat("Extended", ftExtended);
  return info;
}
// Shares ftDouble with Double but has a record and a name of its own, so date and time properties
// can be told apart from plain numbers by their type info. TDate and TTime follow the same
// pattern.
const TTypeInfo* TypeInfoTDateTime() {
  static const TTypeInfo* const info = NewFloat("TDateTime", ftDouble);
  return info;
}
const TTypeInfo* TypeInfoTDate() {
  static const TTypeInfo* const info = NewFloat("TDate", ftDouble);
  return info;
}
const TTypeInfo* TypeInfoTTime() {
  static const TTypeInfo* const info = NewFloat("TTime", ftDouble);
  return info;
}
// The kind is tkUString, not tkWString, so code that switches on the kind treats it like
// UnicodeString; the name is the difference between the two records.
const TTypeInfo* TypeInfoWideString() {
  static const TTypeInfo* const info = NewTypeInfo(tkUString, "WideString");
  return info;
}

// Turns a comma-separated list of names into an enumeration record. A name's position is its
// value: "Red, Green" gives Red = 0, Green = 1 and a range of 0..1. An empty list gives the range
// 0..-1, which no value satisfies.
const TTypeInfo* vp_detail::NewEnumTypeInfo(const char* AName, const char* ANames,
                                            std::size_t ASize, bool ASigned) {
  std::vector<AnsiString> names;
  std::string_view rest(ANames);
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    // Without a further comma the position is npos, and substr then takes the whole remainder as
    // the last name.
    std::string_view item = rest.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    names.emplace_back(item);
    // A comma at the very end leaves an empty remainder and ends the loop without adding a name,
    // whereas two commas in a row do add an empty name and so use up a value.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  // Storage follows the size in bytes: 1 and 2 have their own types, and other sizes are treated
  // as 4 bytes.
  TOrdType ord = ASize == 1 ? (ASigned ? otSByte : otUByte)
                 : ASize == 2 ? (ASigned ? otSWord : otUWord)
                              : (ASigned ? otSLong : otULong);
  // The upper bound is taken from names.size(), so this must come before the list is moved into
  // the record.
  TTypeInfo* info =
      NewOrdinal(tkEnumeration, AName, ord, 0, static_cast<Int64>(names.size()) - 1);
  // A full enumeration is its own base type; a subrange points to the enumeration it was cut from.
  info->TypeData.BaseType = info;
  info->TypeData.NameList = std::move(names);
  return info;
}

// Keeps the base type's storage type and value numbering, and copies just the names in the range.
// For 2..4 the new list has three entries, the first being the base name of value 2, which matches
// the MinValue offset used by GetEnumName. A value outside the base range would get an empty name.
const TTypeInfo* vp_detail::NewEnumSubrangeTypeInfo(const char* AName, const TTypeInfo* ABase, Integer AMin,
                                                    Integer AMax) {
  const TTypeData& base = ABase->TypeData;
  TTypeInfo* info = NewOrdinal(tkEnumeration, AName, base.OrdType, AMin, AMax);
  info->TypeData.BaseType = ABase;
  for (Integer v = AMin; v <= AMax; ++v) info->TypeData.NameList.push_back(GetEnumName(ABase, v));
  return info;
}

const TTypeInfo* vp_detail::NewSetTypeInfo(const char* AName, TTypeInfoFn AElement) {
  TTypeInfo* info = NewTypeInfo(tkSet, AName);
  info->TypeData.CompType = AElement();
  // Each element takes the bit numbered by its own value, so the highest value decides the width:
  // up to 31 fits 32 bits, from 32 on 64 bits are used. The element record must exist before this
  // line reads its MaxValue.
  info->TypeData.OrdType = info->TypeData.CompType->TypeData.MaxValue < 32 ? otULong : otUQWord;
  return info;
}

// A null AResult marks a procedure; otherwise the method is a function, and the result type is
// recorded by name, not by pointer.
const TTypeInfo* vp_detail::NewMethodTypeInfo(const char* AName, std::vector<TParamInfo> AParams,
                                              const TTypeInfo* AResult) {
  TTypeInfo* info = NewTypeInfo(tkMethod, AName);
  info->TypeData.MethodKind = AResult ? mkFunction : mkProcedure;
  info->TypeData.ParamList = std::move(AParams);
  if (AResult) info->TypeData.ResultType = AResult->Name;
  return info;
}

// Makes a new record on each call, so a caller that wants one record per interface has to keep it.
// AParent forms the chain that ClassSupports climbs.
const TTypeInfo* NewInterfaceTypeInfo(const char* AName, const TGUID& AGUID,
                                      const TTypeInfo* AParent, const char* AUnitName) {
  TTypeInfo* info = NewTypeInfo(tkInterface, AName);
  info->TypeData.GUID = AGUID;
  info->TypeData.ParentInfo = AParent;
  info->TypeData.UnitName = AUnitName;
  return info;
}

// Searches in two directions: up the class chain, and for each interface a class lists, up that
// interface's parents. A class thus supports an interface if it or an ancestor lists it or one
// derived from it. Matching is by GUID.
bool ClassSupports(TClass AClass, const TGUID& AIID) {
  for (TClass c = AClass; c; c = c->Parent) {
    // A class that lists no interfaces is skipped, not treated as the end, because an ancestor may
    // still list some.
    if (!c->InterfacesFn) continue;
    for (const TTypeInfo* i : c->InterfacesFn())
      for (const TTypeInfo* p = i; p; p = p->TypeData.ParentInfo)
        if (p->TypeData.GUID == AIID) return true;
  }
  return false;
}

bool Supports(const TObject* AObject, const TGUID& AIID) {
  return AObject && ClassSupports(AObject->ClassType(), AIID);
}

void vp_detail::RaiseInterfaceNotSupported() { RaiseNew<EInvalidCast>(RtlMsg::SInvalidCast); }

// Builds a class record from the parent's record plus what APublish adds. The property tables
// copied from the parent hold plain pointers to records that the parent's info still owns, so the
// parent's info must outlive this one.
const TTypeInfo* vp_detail::NewClassTypeInfo(TClass AClass, TPublishFn APublish) {
  TTypeInfo* info = NewTypeInfo(tkClass, AClass->ClassName);
  TTypeData& d = info->TypeData;
  // Must be set before APublish runs, because TPublisher::Add copies it into the owner of each new
  // property.
  d.ClassType = AClass;
  if (AClass->Parent) {
    d.ParentInfo = AClass->Parent->TypeInfo();
    // The parent's unit name serves as the default and stays unless the publish callback calls
    // TPublisher::UnitName.
    d.UnitName = d.ParentInfo->TypeData.UnitName;
    info->FProperties = d.ParentInfo->FProperties;
    info->FByUpperName = d.ParentInfo->FByUpperName;
  }
  if (APublish) {
    TPublisher publisher(*info);
    APublish(publisher);
  }
  // Counted after publishing, so inherited and new properties are both included and a replaced one
  // counts once.
  d.PropCount = static_cast<Integer>(info->FProperties.size());
  return info;
}

// --- Declaring properties ------------------------------------------------

void TPublisher::UnitName(const char* AUnitName) { FInfo.TypeData.UnitName = AUnitName; }

// Registers a property under its upper-cased name in the list, the lookup map and the owning list.
// The returned TPropDecl refers to the stored record.
TPropDecl TPublisher::Add(const char* AName, std::unique_ptr<TPropInfo> AInfo) {
  TPropInfo* p = AInfo.get();
  p->Name = AName;
  p->FOwner = FInfo.TypeData.ClassType;
  // A property published again by a descendant replaces the inherited one
  // in its place.
  AnsiString key = UpperCase(p->Name);
  auto it = FInfo.FByUpperName.find(key);
  if (it != FInfo.FByUpperName.end()) {
    auto pos = std::find(FInfo.FProperties.begin(), FInfo.FProperties.end(), it->second);
    // NameIndex is the slot in FProperties. If a class inherits Left and Top in slots 0 and 1,
    // publishing Top again keeps slot 1, while a new Color gets slot 2. The parent's own list is a
    // separate copy and keeps its old record.
    p->NameIndex = static_cast<SmallInt>(pos - FInfo.FProperties.begin());
    *pos = p;
  } else {
    p->NameIndex = static_cast<SmallInt>(FInfo.FProperties.size());
    FInfo.FProperties.push_back(p);
  }
  // Adds the name or redirects an inherited one to the new record; without this, lookups would
  // still find the parent's property.
  FInfo.FByUpperName[key] = p;
  // Moving the unique_ptr transfers ownership but not the object, so the raw pointers already
  // placed in the list and the map remain valid, as does p on the next line.
  FInfo.FOwnProperties.push_back(std::move(AInfo));
  return TPropDecl(*p);
}

// --- Typed access fallbacks ----------------------------------------------

Int64 vp_detail::TPropAccessor::GetOrd(const TPropInfo& P, TObject*) const { RaiseWrongKind(P); }
// These base versions answer for an access form that the actual accessor does not override. They
// raise a wrong-kind error naming the property.
void vp_detail::TPropAccessor::SetOrd(const TPropInfo& P, TObject*, Int64) const {
  RaiseWrongKind(P);
}
// Functions with a result need no return statement here, because RaiseWrongKind is marked
// [[noreturn]] and leaves by exception.
Extended vp_detail::TPropAccessor::GetFloat(const TPropInfo& P, TObject*) const {
  RaiseWrongKind(P);
}
void vp_detail::TPropAccessor::SetFloat(const TPropInfo& P, TObject*, Extended) const {
  RaiseWrongKind(P);
}
AnsiString vp_detail::TPropAccessor::GetStr(const TPropInfo& P, TObject*) const {
  RaiseWrongKind(P);
}
void vp_detail::TPropAccessor::SetStr(const TPropInfo& P, TObject*, const AnsiString&) const {
  RaiseWrongKind(P);
}
TObject* vp_detail::TPropAccessor::GetObject(const TPropInfo& P, TObject*) const {
  RaiseWrongKind(P);
}
void vp_detail::TPropAccessor::SetObject(const TPropInfo& P, TObject*, TObject*) const {
  RaiseWrongKind(P);
}
TMethod vp_detail::TPropAccessor::GetMethod(const TPropInfo& P, TObject*) const {
  RaiseWrongKind(P);
}
void vp_detail::TPropAccessor::SetMethod(const TPropInfo& P, TObject*, const TMethod&) const {
  RaiseWrongKind(P);
}
Variant vp_detail::TPropAccessor::GetVariant(const TPropInfo& P, TObject*) const {
  RaiseWrongKind(P);
}
void vp_detail::TPropAccessor::SetVariant(const TPropInfo& P, TObject*, const Variant&) const {
  RaiseWrongKind(P);
}

void vp_detail::RaiseCannotRead(const TPropInfo& P) {
  RaisePropertyError(RtlMsg::SCannotReadProperty, P.Name);
}
void vp_detail::RaiseCannotWrite(const TPropInfo& P) {
  RaisePropertyError(RtlMsg::SCannotWriteToProperty, P.Name);
}

// Treats bad values differently by kind: enumerations and booleans outside their bounds raise
// ERangeError, sets silently lose the bits above their highest element, and other kinds pass
// through unchanged.
Int64 vp_detail::CheckOrdinal(const TPropInfo& P, Int64 AValue) {
  const TTypeInfo* t = P.PropType();
  if (t->Kind == tkEnumeration || t->Kind == tkBool) {
    if (AValue < t->TypeData.MinValue || AValue > t->TypeData.MaxValue)
      RaiseNew<ERangeError>(RtlMsg::SRangeError);
  } else if (t->Kind == tkSet) {
    Integer top = t->TypeData.CompType->TypeData.MaxValue;
    // With a highest element of 3 the mask is (1 << 4) - 1 = 15, so 31 is cut to 15. A top of 63
    // needs the separate branch, since shifting a 64-bit value by 64 is undefined.
    QWord mask = top >= 63 ? ~QWord(0) : (QWord(1) << (top + 1)) - 1;
    return static_cast<Int64>(static_cast<QWord>(AValue) & mask);
  }
  return AValue;
}

// --- Finding properties --------------------------------------------------

const TPropInfo* GetPropInfo(const TTypeInfo* ATypeInfo, std::string_view APropName) {
  // The GetPropInfo overloads pass a null type, class or instance on as a null result and do not
  // raise. The FindPropInfo functions are the raising counterpart.
  return ATypeInfo ? ATypeInfo->FindProperty(APropName) : nullptr;
}
const TPropInfo* GetPropInfo(TClass AClass, std::string_view APropName) {
  return AClass ? GetPropInfo(AClass->TypeInfo(), APropName) : nullptr;
}
const TPropInfo* GetPropInfo(const TObject* AInstance, std::string_view APropName) {
  return AInstance ? GetPropInfo(AInstance->ClassType(), APropName) : nullptr;
}
// Null can mean that the property is missing or that its kind is not in AKinds; the caller cannot
// tell which.
const TPropInfo* GetPropInfo(const TObject* AInstance, std::string_view APropName,
                             TTypeKinds AKinds) {
  const TPropInfo* p = GetPropInfo(AInstance, APropName);
  return p && AKinds.Contains(p->PropType()->Kind) ? p : nullptr;
}
// A null instance raises an access violation in InfoOf, and an unknown name raises EPropertyError
// in FindIn. The by-name overloads below can therefore use the result without a null test.
const TPropInfo* FindPropInfo(const TObject* AInstance, std::string_view APropName) {
  return FindIn(InfoOf(AInstance), APropName);
}
// Unlike the instance overload, a null class is reported as an unknown property.
const TPropInfo* FindPropInfo(TClass AClass, std::string_view APropName) {
  return FindIn(AClass ? AClass->TypeInfo() : nullptr, APropName);
}

// Unsorted, the list follows the slots of the class record: inherited properties first, then new
// ones in order of publishing, with replaced ones in their inherited place. A null type gives an
// empty list.
std::vector<const TPropInfo*> GetPropList(const TTypeInfo* ATypeInfo, TTypeKinds AKinds,
                                          bool ASorted) {
  std::vector<const TPropInfo*> list;
  if (!ATypeInfo) return list;
  for (const TPropInfo* p : ATypeInfo->Properties())
    if (AKinds.Contains(p->PropType()->Kind)) list.push_back(p);
  if (ASorted)
    std::stable_sort(list.begin(), list.end(), [](const TPropInfo* a, const TPropInfo* b) {
      // Sorts by name without regard to case, matching the way names are looked up.
      return CompareText(a->Name, b->Name) < 0;
    });
  return list;
}
std::vector<const TPropInfo*> GetPropList(TClass AClass) {
  return GetPropList(AClass ? AClass->TypeInfo() : nullptr);
}
std::vector<const TPropInfo*> GetPropList(const TObject* AInstance) {
  return GetPropList(AInstance ? AInstance->ClassType() : nullptr);
}

// Asks without raising: a null instance or an unknown name gives false. PropIsType and PropType,
// by contrast, raise when the property does not exist.
bool IsPublishedProp(const TObject* AInstance, std::string_view APropName) {
  return GetPropInfo(AInstance, APropName) != nullptr;
}
bool IsPublishedProp(TClass AClass, std::string_view APropName) {
  return GetPropInfo(AClass, APropName) != nullptr;
}
bool PropIsType(const TObject* AInstance, std::string_view APropName, TTypeKind AKind) {
  return PropType(AInstance, APropName) == AKind;
}
bool PropIsType(TClass AClass, std::string_view APropName, TTypeKind AKind) {
  return PropType(AClass, APropName) == AKind;
}
TTypeKind PropType(const TObject* AInstance, std::string_view APropName) {
  return FindPropInfo(AInstance, APropName)->PropType()->Kind;
}
TTypeKind PropType(TClass AClass, std::string_view APropName) {
  return FindPropInfo(AClass, APropName)->PropType()->Kind;
}
bool IsReadableProp(const TPropInfo* APropInfo) { return APropInfo && APropInfo->IsReadable(); }
bool IsWriteableProp(const TPropInfo* APropInfo) { return APropInfo && APropInfo->IsWritable(); }
// The instance is checked first because IsStored is evaluated against that object; unlike
// IsReadableProp, a null argument raises here.
bool IsStoredProp(TObject* AInstance, const TPropInfo* APropInfo) {
  return Checked(AInstance, APropInfo).IsStored(AInstance);
}
bool IsStoredProp(TObject* AInstance, std::string_view APropName) {
  return IsStoredProp(AInstance, FindPropInfo(AInstance, APropName));
}

// --- Ordinal properties --------------------------------------------------

Int64 GetOrdProp(TObject* AInstance, const TPropInfo* APropInfo) {
  // Rejects properties that have no ordinal form before the accessor is called.
  const TPropInfo& p = CheckedKind(AInstance, APropInfo, IsOrdinalKind(KindOf(APropInfo)));
  Int64 v = p.Accessor().GetOrd(p, AInstance);
  const TTypeInfo* t = p.PropType();
  // Unsigned 32-bit values are returned sign-extended: 4294967295 comes back as -1. This also
  // covers sets stored in 32 bits, where an element with value 31 makes the result negative. The
  // 64-bit and class kinds are excluded since their records set no OrdType.
  if (t->Kind != tkInt64 && t->Kind != tkQWord && t->Kind != tkClass &&
      t->TypeData.OrdType == otULong)
    v = static_cast<Integer>(static_cast<Cardinal>(v));
  return v;
}
Int64 GetOrdProp(TObject* AInstance, std::string_view APropName) {
  return GetOrdProp(AInstance, FindPropInfo(AInstance, APropName));
}
// Checks the kind but not the range; the value goes to the accessor as given. SetPropValue does
// its range test before calling this.
void SetOrdProp(TObject* AInstance, const TPropInfo* APropInfo, Int64 AValue) {
  const TPropInfo& p = CheckedKind(AInstance, APropInfo, IsOrdinalKind(KindOf(APropInfo)));
  p.Accessor().SetOrd(p, AInstance, AValue);
}
void SetOrdProp(TObject* AInstance, std::string_view APropName, Int64 AValue) {
  SetOrdProp(AInstance, FindPropInfo(AInstance, APropName), AValue);
}
// The Int64 functions are the ordinal functions under another name, so they also accept the
// smaller ordinal kinds and share the sign extension of unsigned 32-bit values.
Int64 GetInt64Prop(TObject* AInstance, const TPropInfo* APropInfo) {
  return GetOrdProp(AInstance, APropInfo);
}
Int64 GetInt64Prop(TObject* AInstance, std::string_view APropName) {
  return GetOrdProp(AInstance, APropName);
}
void SetInt64Prop(TObject* AInstance, const TPropInfo* APropInfo, Int64 AValue) {
  SetOrdProp(AInstance, APropInfo, AValue);
}
void SetInt64Prop(TObject* AInstance, std::string_view APropName, Int64 AValue) {
  SetOrdProp(AInstance, APropName, AValue);
}

AnsiString GetEnumProp(TObject* AInstance, const TPropInfo* APropInfo) {
  TTypeKind k = KindOf(APropInfo);
  // Called for its checks alone; the returned reference is not needed. Booleans are allowed and
  // read as "False" or "True".
  CheckedKind(AInstance, APropInfo, k == tkEnumeration || k == tkBool);
  return GetEnumName(APropInfo->PropType(), static_cast<Integer>(GetOrdProp(AInstance, APropInfo)));
}
AnsiString GetEnumProp(TObject* AInstance, std::string_view APropName) {
  return GetEnumProp(AInstance, FindPropInfo(AInstance, APropName));
}
void SetEnumProp(TObject* AInstance, const TPropInfo* APropInfo, std::string_view AValue) {
  const TPropInfo& p = Checked(AInstance, APropInfo);
  // No separate kind check is needed: for a property that is neither enumeration nor boolean
  // GetEnumValue returns -1, and the write ends in the unknown-value error below.
  Integer v = GetEnumValue(p.PropType(), AValue);
  if (v < 0) RaisePropertyError(RtlMsg::SErrUnknownEnumValue, AValue);
  SetOrdProp(AInstance, APropInfo, v);
}
void SetEnumProp(TObject* AInstance, std::string_view APropName, std::string_view AValue) {
  SetEnumProp(AInstance, FindPropInfo(AInstance, APropName), AValue);
}

// --- Sets ------------------------------------------------------------------

AnsiString SetToString(const TTypeInfo* ASetType, Int64 AValue, bool ABrackets) {
  const TTypeInfo* element = SetElementType(ASetType);
  AnsiString r;
  const TTypeData& d = element->TypeData;
  // Bit numbers are the element values themselves, not offsets from MinValue, so a subrange 2..4
  // uses bits 2 to 4. Stopping at MaxValue also ignores the extra high bits that sign extension in
  // GetOrdProp can add. For elements A, B, C the value 5 gives "A,C".
  for (Integer v = std::max(d.MinValue, 0); v <= d.MaxValue && v < 64; ++v) {
    if (!(static_cast<QWord>(AValue) & (QWord(1) << v))) continue;
    if (!r.empty()) r += ',';
    r += GetEnumName(element, v);
  }
  return ABrackets ? "[" + r + "]" : r;
}
AnsiString SetToString(const TPropInfo* APropInfo, Int64 AValue, bool ABrackets) {
  // A null property becomes a null type, which SetElementType answers with EPropertyError.
  return SetToString(APropInfo ? APropInfo->PropType() : nullptr, AValue, ABrackets);
}

// Reads what SetToString writes, with or without brackets: "[A, C]" gives bits 0 and 2, that is 5.
// Repeated names have no further effect because bits are combined with OR, and an empty text or
// "[]" gives 0.
Int64 StringToSet(const TTypeInfo* ASetType, std::string_view AValue) {
  const TTypeInfo* element = SetElementType(ASetType);
  // Names are separated by any run of blanks, commas and brackets; other
  // characters (tabs included) belong to the names.
  auto isSeparator = [](char c) { return c == ' ' || c == ',' || c == '[' || c == ']'; };
  QWord bits = 0;
  std::size_t i = 0;
  while (i < AValue.size()) {
    if (isSeparator(AValue[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < AValue.size() && !isSeparator(AValue[i])) ++i;
    std::string_view name = AValue.substr(start, i - start);
    Integer v = GetEnumValue(element, name);
    // One unknown name rejects the whole text, so no partial set is returned. Values from 64 on
    // are refused too, as they have no bit in a QWord and the shift below would be undefined.
    if (v < 0 || v >= 64) RaisePropertyError(RtlMsg::SErrUnknownEnumValue, name);
    bits |= QWord(1) << v;
  }
  return static_cast<Int64>(bits);
}
Int64 StringToSet(const TPropInfo* APropInfo, std::string_view AValue) {
  return StringToSet(APropInfo ? APropInfo->PropType() : nullptr, AValue);
}

AnsiString GetSetProp(TObject* AInstance, const TPropInfo* APropInfo, bool ABrackets) {
  // Checking here makes a property of another kind fail with the wrong-kind error that names it,
  // before its value is read.
  CheckedKind(AInstance, APropInfo, KindOf(APropInfo) == tkSet);
  return SetToString(APropInfo, GetOrdProp(AInstance, APropInfo), ABrackets);
}
AnsiString GetSetProp(TObject* AInstance, std::string_view APropName, bool ABrackets) {
  return GetSetProp(AInstance, FindPropInfo(AInstance, APropName), ABrackets);
}
void SetSetProp(TObject* AInstance, const TPropInfo* APropInfo, std::string_view AValue) {
  CheckedKind(AInstance, APropInfo, KindOf(APropInfo) == tkSet);
  // The text is parsed completely before the write, so a bad name leaves the property as it was.
  SetOrdProp(AInstance, APropInfo, StringToSet(APropInfo, AValue));
}
void SetSetProp(TObject* AInstance, std::string_view APropName, std::string_view AValue) {
  SetSetProp(AInstance, FindPropInfo(AInstance, APropName), AValue);
}

// --- Strings, floats, objects, methods ---------------------------------------

AnsiString GetStrProp(TObject* AInstance, const TPropInfo* APropInfo) {
  const TPropInfo& p = Checked(AInstance, APropInfo);
  // String access is lenient about the kind: reading a property that is not a string gives an
  // empty string, where the float, object and method functions raise. A null instance or foreign
  // property still raises in Checked.
  if (!IsStringKind(p.PropType()->Kind)) return "";
  return p.Accessor().GetStr(p, AInstance);
}
AnsiString GetStrProp(TObject* AInstance, std::string_view APropName) {
  return GetStrProp(AInstance, FindPropInfo(AInstance, APropName));
}
void SetStrProp(TObject* AInstance, const TPropInfo* APropInfo, const AnsiString& AValue) {
  const TPropInfo& p = Checked(AInstance, APropInfo);
  // A write to a property that is not a string does nothing and reports nothing.
  if (IsStringKind(p.PropType()->Kind)) p.Accessor().SetStr(p, AInstance, AValue);
}
void SetStrProp(TObject* AInstance, std::string_view APropName, const AnsiString& AValue) {
  SetStrProp(AInstance, FindPropInfo(AInstance, APropName), AValue);
}

Extended GetFloatProp(TObject* AInstance, const TPropInfo* APropInfo) {
  const TPropInfo& p = CheckedKind(AInstance, APropInfo, KindOf(APropInfo) == tkFloat);
  return p.Accessor().GetFloat(p, AInstance);
}
Extended GetFloatProp(TObject* AInstance, std::string_view APropName) {
  return GetFloatProp(AInstance, FindPropInfo(AInstance, APropName));
}
void SetFloatProp(TObject* AInstance, const TPropInfo* APropInfo, Extended AValue) {
  const TPropInfo& p = CheckedKind(AInstance, APropInfo, KindOf(APropInfo) == tkFloat);
  p.Accessor().SetFloat(p, AInstance, AValue);
}
void SetFloatProp(TObject* AInstance, std::string_view APropName, Extended AValue) {
  SetFloatProp(AInstance, FindPropInfo(AInstance, APropName), AValue);
}

TObject* GetObjectProp(TObject* AInstance, const TPropInfo* APropInfo, TClass AMinClass) {
  const TPropInfo& p = CheckedKind(AInstance, APropInfo, KindOf(APropInfo) == tkClass);
  TObject* o = p.Accessor().GetObject(p, AInstance);
  // AMinClass acts as a filter: an object that does not descend from it is returned as null, just
  // like an unset property. A null AMinClass turns the filter off.
  return o && AMinClass && !o->InheritsFrom(AMinClass) ? nullptr : o;
}
TObject* GetObjectProp(TObject* AInstance, std::string_view APropName, TClass AMinClass) {
  return GetObjectProp(AInstance, FindPropInfo(AInstance, APropName), AMinClass);
}
void SetObjectProp(TObject* AInstance, const TPropInfo* APropInfo, TObject* AValue) {
  const TPropInfo& p = CheckedKind(AInstance, APropInfo, KindOf(APropInfo) == tkClass);
  p.Accessor().SetObject(p, AInstance, AValue);
}
void SetObjectProp(TObject* AInstance, std::string_view APropName, TObject* AValue) {
  SetObjectProp(AInstance, FindPropInfo(AInstance, APropName), AValue);
}
// Gives the class the property was declared with, not the class of the object it currently holds,
// so it works while the property is null.
TClass GetObjectPropClass(TObject* AInstance, std::string_view APropName) {
  const TPropInfo* p = FindPropInfo(AInstance, APropName);
  CheckedKind(AInstance, p, KindOf(p) == tkClass);
  return p->PropType()->TypeData.ClassType;
}

// Interface properties travel as TObject pointers through the same accessor calls as object
// properties; the kind check keeps the two apart.
TObject* GetInterfaceProp(TObject* AInstance, const TPropInfo* APropInfo) {
  const TPropInfo& p = CheckedKind(AInstance, APropInfo, KindOf(APropInfo) == tkInterface);
  return p.Accessor().GetObject(p, AInstance);
}
void SetInterfaceProp(TObject* AInstance, const TPropInfo* APropInfo, TObject* AValue) {
  const TPropInfo& p = CheckedKind(AInstance, APropInfo, KindOf(APropInfo) == tkInterface);
  p.Accessor().SetObject(p, AInstance, AValue);
}

TMethod GetMethodProp(TObject* AInstance, const TPropInfo* APropInfo) {
  const TPropInfo& p = CheckedKind(AInstance, APropInfo, KindOf(APropInfo) == tkMethod);
  return p.Accessor().GetMethod(p, AInstance);
}
TMethod GetMethodProp(TObject* AInstance, std::string_view APropName) {
  return GetMethodProp(AInstance, FindPropInfo(AInstance, APropName));
}
void SetMethodProp(TObject* AInstance, const TPropInfo* APropInfo, const TMethod& AValue) {
  const TPropInfo& p = CheckedKind(AInstance, APropInfo, KindOf(APropInfo) == tkMethod);
  p.Accessor().SetMethod(p, AInstance, AValue);
}
void SetMethodProp(TObject* AInstance, std::string_view APropName, const TMethod& AValue) {
  SetMethodProp(AInstance, FindPropInfo(AInstance, APropName), AValue);
}

// --- Variants --------------------------------------------------------------

Variant GetVariantProp(TObject* AInstance, const TPropInfo* APropInfo) {
  // Accepts properties declared as Variant and no others; GetPropValue is the function that wraps
  // other kinds in a Variant.
  const TPropInfo& p = CheckedKind(AInstance, APropInfo, KindOf(APropInfo) == tkVariant);
  return p.Accessor().GetVariant(p, AInstance);
}
Variant GetVariantProp(TObject* AInstance, std::string_view APropName) {
  return GetVariantProp(AInstance, FindPropInfo(AInstance, APropName));
}
void SetVariantProp(TObject* AInstance, const TPropInfo* APropInfo, const Variant& AValue) {
  const TPropInfo& p = CheckedKind(AInstance, APropInfo, KindOf(APropInfo) == tkVariant);
  p.Accessor().SetVariant(p, AInstance, AValue);
}
void SetVariantProp(TObject* AInstance, std::string_view APropName, const Variant& AValue) {
  SetVariantProp(AInstance, FindPropInfo(AInstance, APropName), AValue);
}

// Chooses the typed reader from the property's kind and wraps its result. APreferStrings affects
// enumerations and sets alone; a boolean is returned as its ordinal, 0 or 1, in both modes.
Variant GetPropValue(TObject* AInstance, const TPropInfo* APropInfo, bool APreferStrings) {
  const TPropInfo& p = Checked(AInstance, APropInfo);
  const TTypeInfo* t = p.PropType();
  switch (t->Kind) {
    case tkEnumeration:
      if (APreferStrings) return Variant(GetEnumProp(AInstance, APropInfo));
      return Variant(GetOrdProp(AInstance, APropInfo));
    case tkSet:
      if (APreferStrings) return Variant(GetSetProp(AInstance, APropInfo));
      return Variant(GetOrdProp(AInstance, APropInfo));
    case tkInteger: case tkChar: case tkWChar: case tkBool: case tkInt64: case tkClass:
      return Variant(GetOrdProp(AInstance, APropInfo));
    case tkQWord:
      // The ordinal route carries the bits as signed Int64, so they are cast back: a stored
      // 18446744073709551615 arrives as -1 and is restored here.
      return Variant(static_cast<QWord>(GetOrdProp(AInstance, APropInfo)));
    case tkFloat:
      return Variant(GetFloatProp(AInstance, APropInfo));
    case tkSString: case tkLString: case tkAString:
      return Variant(GetStrProp(AInstance, APropInfo));
    case tkWString: case tkUString:
      // GetStrProp delivers AnsiString for every string kind; for wide kinds the text is converted
      // from UTF-8 so that the Variant holds a UTF-16 string.
      return Variant(Utf8ToUtf16(GetStrProp(AInstance, APropInfo)));
    case tkVariant:
      return GetVariantProp(AInstance, APropInfo);
    case tkMethod:
      // Yields the name of the method type, not the assigned handler; GetMethodProp gives the
      // handler itself.
      return Variant(t->Name);
    default:
      RaiseWrongKind(p);
  }
}
Variant GetPropValue(TObject* AInstance, std::string_view APropName, bool APreferStrings) {
  return GetPropValue(AInstance, FindPropInfo(AInstance, APropName), APreferStrings);
}

namespace {
// The value checked against the range of an ordinal type (4-byte unsigned
// types range over 0..4294967295).
Int64 InRange(const TTypeInfo* AType, Int64 AValue) {
  const TTypeData& d = AType->TypeData;
  bool isUnsigned32 = d.OrdType == otULong;
  // Undoes the narrowing made by NewOrdinal: for LongWord the stored maximum -1 becomes 4294967295
  // again. Without the cast the range would be 0..-1 and nothing would pass. Smaller types need no
  // cast; for Byte, 255 passes and 256 raises ERangeError.
  Int64 lo = isUnsigned32 ? Int64(static_cast<Cardinal>(d.MinValue)) : Int64(d.MinValue);
  Int64 hi = isUnsigned32 ? Int64(static_cast<Cardinal>(d.MaxValue)) : Int64(d.MaxValue);
  if (AValue < lo || AValue > hi) RaiseNew<ERangeError>(RtlMsg::SRangeError);
  return AValue;
}
}  // namespace

// Counterpart of GetPropValue: converts the Variant to what the property's kind needs and calls
// the typed setter. Number conversions are range-checked before the object is touched.
void SetPropValue(TObject* AInstance, const TPropInfo* APropInfo, const Variant& AValue) {
  const TPropInfo& p = Checked(AInstance, APropInfo);
  const TTypeInfo* t = p.PropType();
  switch (t->Kind) {
    case tkInteger: case tkChar: case tkWChar:
      SetOrdProp(AInstance, APropInfo, InRange(t, AValue.AsInt64()));
      break;
    case tkEnumeration:
      // A string is taken as an element name, even if it consists of digits; other values are
      // taken as the ordinal.
      if (VarIsStr(AValue))
        SetEnumProp(AInstance, APropInfo, AValue.AsString());
      else
        SetOrdProp(AInstance, APropInfo, InRange(t, AValue.AsInt64()));
      break;
    case tkBool:
      // Strings and booleans are converted by the Variant itself, while a number has to be exactly
      // 0 or 1 to pass InRange.
      if (VarIsStr(AValue) || AValue.IsBoolean())
        SetOrdProp(AInstance, APropInfo, AValue.AsBoolean() ? 1 : 0);
      else
        SetOrdProp(AInstance, APropInfo, InRange(t, AValue.AsInt64()));
      break;
    case tkSet:
      // Text is parsed as a list of element names. A number is taken as the bit pattern without
      // InRange, because a set's record has no bounds of its own.
      if (VarIsStr(AValue))
        SetSetProp(AInstance, APropInfo, AValue.AsString());
      else
        SetOrdProp(AInstance, APropInfo, AValue.AsInt64());
      break;
    case tkInt64:
      SetInt64Prop(AInstance, APropInfo, AValue.AsInt64());
      break;
    case tkQWord:
      // The unsigned value is passed as Int64 with the same bits, mirroring the cast in
      // GetPropValue.
      SetInt64Prop(AInstance, APropInfo, static_cast<Int64>(AValue.AsQWord()));
      break;
    case tkFloat:
      // The value passes through double whatever the property's float type is, Currency and
      // Extended included.
      SetFloatProp(AInstance, APropInfo, AValue.AsDouble());
      break;
    case tkSString: case tkLString: case tkAString: case tkWString: case tkUString:
      SetStrProp(AInstance, APropInfo, VarToStr(AValue));
      break;
    case tkVariant:
      SetVariantProp(AInstance, APropInfo, AValue);
      break;
    // Class, method and interface properties end here, although GetPropValue can read the first
    // two. They are set through SetObjectProp, SetMethodProp and SetInterfaceProp.
    default:
      RaiseNew<EPropertyConvertError>(Format(RtlMsg::SPropertyConvertError, {t->Name}));
  }
}
void SetPropValue(TObject* AInstance, std::string_view APropName, const Variant& AValue) {
  SetPropValue(AInstance, FindPropInfo(AInstance, APropName), AValue);
}
