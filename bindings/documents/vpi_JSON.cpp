#include "bindings/documents/vpi_JSON.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "bindings/documents/jsonfloat.h"
#include "platform/classes/streams.h"

namespace {

// --- Values of scripts ------------------------------------------------------------------

// An element of a script's array of const as the library takes it.
TJSONConstItem ConstItem(const Variant& AValue) {
  TJSONConstItem item;
  switch (AValue.VType()) {
    case varShortInt: case varByte: case varSmallint: case varWord: case varInteger: case varLongWord:
      item.Kind = TJSONConstItem::ckInteger;
      item.Int = AValue.AsInt64();
      if (item.Int > INT32_MAX) item.Kind = TJSONConstItem::ckInt64;
      break;
    case varInt64: case varQWord:
      // Kept whole (the platform's conversion would give 0).
      item.Kind = TJSONConstItem::ckInt64;
      item.Int = AValue.AsInt64();
      break;
    case varSingle: case varDouble: case varCurrency: case varDate:
      item.Kind = TJSONConstItem::ckFloat;
      item.Float = AValue.AsDouble();
      break;
    case varBoolean:
      item.Kind = TJSONConstItem::ckBoolean;
      item.Int = AValue.AsBoolean() ? 1 : 0;
      break;
    case varEmpty: case varNull:
      item.Kind = TJSONConstItem::ckNull;
      break;
    default:
      item.Kind = TJSONConstItem::ckString;
      item.Text = VarToStr(AValue);
  }
  return item;
}

std::vector<TJSONConstItem> ConstItems(const Variant& AArray) {
  std::vector<TJSONConstItem> items;
  if (!AArray.IsArray()) {
    if (!AArray.IsEmpty()) items.push_back(ConstItem(AArray));
    return items;
  }
  const Integer high = VarArrayHighBound(AArray, 1);
  for (Integer i = VarArrayLowBound(AArray, 1); i <= high; ++i) items.push_back(ConstItem(AArray.ElementRef(i)));
  return items;
}

TJSONArray* NewArrayOf(const Variant& AElements) {
  TOwned<TJSONArray> array = MakeOwned<TJSONArray>();
  for (const TJSONConstItem& item : ConstItems(AElements)) array->AddConst(item);
  return array.release();
}

TJSONObject* NewObjectOf(const Variant& AElements) {
  TOwned<TJSONObject> object = MakeOwned<TJSONObject>();
  object->AddConsts(ConstItems(AElements));
  return object.release();
}

// A value a script hands over to be held by a container.
TJSONData* Held(TArgs& A, Integer AIndex) { return A.Obj<TJSONData>(AIndex); }

template <class T>
T* AsKind(TJSONData* AValue) {
  if (!AValue || !AValue->Is<T>()) RaiseNew<EInvalidCast>("Invalid type cast");
  return static_cast<T*>(AValue);
}

// Takes a new value into a container, freeing it when the container refuses.
template <class F>
Variant Adding(TJSONData* AValue, F AAdd) {
  try {
    return AAdd(AValue);
  } catch (...) {
    if (!AValue->Owner()) AValue->Free();
    throw;
  }
}

// --- Routines -----------------------------------------------------------------------------

Variant JSONTypeName_(TArgs& A) { return JSONTypeName(A.Get<TJSONtype>(0)); }
Variant CreateJSONNull(TArgs&) { return ResultOf(new TJSONNull()); }
Variant CreateJSONBoolean(TArgs& A) { return ResultOf(new TJSONBoolean(A.Bool(0))); }
Variant CreateJSONInteger(TArgs& A) { return ResultOf(new TJSONIntegerNumber(A.Int(0))); }
Variant CreateJSONInt64(TArgs& A) { return ResultOf(new TJSONInt64Number(A.Int64(0))); }
Variant CreateJSONFloat(TArgs& A) { return ResultOf(NewJSONFloat(A.Float(0))); }
Variant CreateJSONString(TArgs& A) { return ResultOf(new TJSONString(A.Str(0))); }
Variant CreateJSONArray(TArgs& A) { return ResultOf(NewArrayOf(A[0])); }
Variant CreateJSONObject(TArgs& A) { return ResultOf(NewObjectOf(A[0])); }
Variant GetJSON_(TArgs& A) { return ResultOf(GetJSON(A.Str(0), A.Bool(1))); }
Variant GetJSONFromStream_(TArgs& A) { return ResultOf(GetJSONFromStream(A.Obj<TStream>(0), A.Bool(1))); }

const TMemberRow kRoutines[] = {
    MethodRow<&JSONTypeName_>("function JSONTypeName(JSONType: TJSONType): String", 1),
    MethodRow<&CreateJSONNull>("function CreateJSONNull: TJSONNull", 0),
    MethodRow<&CreateJSONBoolean>("function CreateJSONBoolean(Data: Boolean): TJSONBoolean", 1),
    MethodRow<&CreateJSONInteger>("function CreateJSONInteger(Data: Integer): TJSONIntegerNumber", 1),
    MethodRow<&CreateJSONInt64>("Function CreateJSONInt64(Data: Int64): TJSONInt64Number", 1),
    MethodRow<&CreateJSONFloat>("function CreateJSONFloat(Data: TJSONFloat): TJSONFloatNumber", 1),
    MethodRow<&CreateJSONString>("function CreateJSONstring(Data: TJSONStringType): TJSONString;", 1),
    MethodRow<&CreateJSONArray>("function CreateJSONArray(Data: Array of const): TJSONArray", 1),
    MethodRow<&CreateJSONObject>("function CreateJSONObject(Data: Array of const): TJSONObject", 1),
    MethodRow<&GetJSON_>("function GetJSON(Const JSON: TJSONStringType; Const UseUTF8 : Boolean = True): TJSONData", 2),
    MethodRow<&GetJSONFromStream_>(
        "function GetJSONFromStream(Const JSON: TStream; Const UseUTF8 : Boolean = True): TJSONData", 2),
};

// --- TJSONParser ---------------------------------------------------------------------------

Variant Parser_Create(TArgs& A) { return ResultOf(new TJSONParser(A.Str(0))); }
Variant Parser_CreateFromStream(TArgs& A) { return ResultOf(new TJSONParser(A.Obj<TStream>(0), A.Bool(1))); }

const TMemberRow kParserMembers[] = {
    MethodRow<&Parser_Create>("constructor Create(Source: string)", 1),
    MethodRow<&Parser_CreateFromStream>("constructor CreateFromStream(Source : TStream; AUseUTF8: Boolean = True)", 2),
    MethodRow<&MemberStub<&TJSONParser::Parse>>("function Parse: TJSONData", 0),
};

// --- TJSONData -------------------------------------------------------------------------------

Variant Data_FindPath(TJSONData& Self, TArgs& A) { return ResultOf(Self.FindPath(A.Str(0))); }
Variant Data_GetPath(TJSONData& Self, TArgs& A) { return ResultOf(Self.GetPath(A.Str(0))); }
Variant Data_FormatJSON(TJSONData& Self, TArgs& A) {
  DWord bits = 0;
  std::memcpy(&bits, SetStorageFromAddress(A[0].AsInt64())->Bits, sizeof bits);
  return Self.FormatJSON(TFormatOptions::FromBits(bits), A.Int(1));
}
Variant Data_SetItems(TJSONData& Self, TArgs& A) {
  TJSONData* value = Held(A, 1);
  Self.SetItems(A.Int(0), value);
  return Variant();
}

const TMemberRow kDataMembers[] = {
    MethodRow<&MemberStub<&TJSONData::GetEnumerator>>("function GetEnumerator: TBaseJSONEnumerator", 0),
    MethodRow<&Data_FindPath>("function FindPath(Const APath: TJSONStringType): TJSONdata", 1),
    MethodRow<&Data_GetPath>("function GetPath(Const APath: TJSONStringType): TJSONdata", 1),
    MethodRow<&MemberStub<&TJSONData::Clone>>("function Clone: TJSONData", 0),
    MethodRow<&Data_FormatJSON>(
        "function FormatJSON(Options: TFormatOptions = []; Indentsize: Integer = 2): TJSONStringType", 2),
    PropertyRow<&MemberGetter<&TJSONData::Count>>("Count", "Integer"),
    PropertyRow<&MemberGetter<&TJSONData::AsString>, &MemberSetter<&TJSONData::SetAsString>>("AsString",
                                                                                             "TJSONStringType"),
    PropertyRow<&MemberGetter<&TJSONData::AsFloat>, &MemberSetter<&TJSONData::SetAsFloat>>("AsFloat", "TJSONFloat"),
    PropertyRow<&MemberGetter<&TJSONData::AsInteger>, &MemberSetter<&TJSONData::SetAsInteger>>("AsInteger", "Integer"),
    PropertyRow<&MemberGetter<&TJSONData::AsInt64>, &MemberSetter<&TJSONData::SetAsInt64>>("AsInt64", "Int64"),
    PropertyRow<&MemberGetter<&TJSONData::AsBoolean>, &MemberSetter<&TJSONData::SetAsBoolean>>("AsBoolean", "Boolean"),
    PropertyRow<&MemberGetter<&TJSONData::IsNull>>("IsNull", "Boolean"),
    PropertyRow<&MemberGetter<&TJSONData::AsJSON>>("AsJSON", "TJSONStringType"),
    IndexedRow<&MemberStub<&TJSONData::Items>, &Data_SetItems>("Items", "TJSONData", "Integer"),
};

// --- Numbers and the other kinds --------------------------------------------------------------

Variant Float_Create(TArgs& A) { return ResultOf(new TJSONFloatNumber(A.Float(0))); }
Variant FloatNum_Create(TArgs& A) { return ResultOf(TJSONFloatNum::Create(A.Float(0))); }
Variant Integer_Create(TArgs& A) { return ResultOf(new TJSONIntegerNumber(A.Int(0))); }
Variant Int64_Create(TArgs& A) { return ResultOf(new TJSONInt64Number(A.Int64(0))); }
Variant String_Create(TArgs& A) { return ResultOf(new TJSONString(A.Str(0))); }
Variant Boolean_Create(TArgs& A) { return ResultOf(new TJSONBoolean(A.Bool(0))); }
Variant Null_Create(TArgs&) { return ResultOf(new TJSONNull()); }

const TMemberRow kNumberMembers[] = {
    MethodRow<&MemberStub<&TJSONNumber::NumberType>>("function NumberType: TJSONNumberType", 0)};
const TMemberRow kFloatMembers[] = {MethodRow<&Float_Create>("constructor Create(AValue: TJSONFloat)", 1)};
const TMemberRow kFloatNumMembers[] = {MethodRow<&FloatNum_Create>("constructor Create(AValue: TJSONFloat)", 1)};
const TMemberRow kIntegerMembers[] = {MethodRow<&Integer_Create>("constructor Create(AValue : Integer)", 1)};
const TMemberRow kInt64Members[] = {MethodRow<&Int64_Create>("constructor Create(AValue : Int64)", 1)};
const TMemberRow kStringMembers[] = {
    MethodRow<&String_Create>("constructor Create(const AValue : TJSONStringType)", 1)};
const TMemberRow kBooleanMembers[] = {MethodRow<&Boolean_Create>("constructor Create(AValue: Boolean)", 1)};
const TMemberRow kNullMembers[] = {MethodRow<&Null_Create>("constructor Create", 0)};

// --- TJSONArray ---------------------------------------------------------------------------------

Variant Array_Create(TArgs&) { return ResultOf(new TJSONArray()); }
Variant Array_CreateOf(TArgs& A) { return ResultOf(NewArrayOf(A[0])); }
Variant Array_IndexOf(TJSONArray& Self, TArgs& A) { return Self.IndexOf(A.Obj<TJSONData>(0, true)); }
Variant Array_AddItem(TJSONArray& Self, TArgs& A) { return Self.Add(Held(A, 0)); }
Variant Array_AddInteger(TJSONArray& Self, TArgs& A) {
  return Adding(new TJSONIntegerNumber(A.Int(0)), [&](TJSONData* V) { return Self.Add(V); });
}
Variant Array_AddInt64(TJSONArray& Self, TArgs& A) {
  return Adding(new TJSONInt64Number(A.Int64(0)), [&](TJSONData* V) { return ResultOf<Int64>(Self.Add(V)); });
}
Variant Array_AddStr(TJSONArray& Self, TArgs& A) {
  return Adding(new TJSONString(A.Str(0)), [&](TJSONData* V) { return Self.Add(V); });
}
Variant Array_AddFloat(TJSONArray& Self, TArgs& A) {
  return Adding(NewJSONFloat(A.Float(0)), [&](TJSONData* V) { return Self.Add(V); });
}
Variant Array_AddBoolean(TJSONArray& Self, TArgs& A) {
  return Adding(new TJSONBoolean(A.Bool(0)), [&](TJSONData* V) { return Self.Add(V); });
}
Variant Array_AddArray(TJSONArray& Self, TArgs& A) { return Self.Add(A.Obj<TJSONArray>(0)); }
Variant Array_AddObject(TJSONArray& Self, TArgs& A) { return Self.Add(A.Obj<TJSONObject>(0)); }
Variant Array_Extract(TJSONArray& Self, TArgs& A) { return ResultOf(Self.Extract(A.Int(0))); }
Variant Array_ExtractItem(TJSONArray& Self, TArgs& A) { return ResultOf(Self.Extract(A.Obj<TJSONData>(0, true))); }
template <class F>
Variant InsertNew(TJSONArray& Self, Integer AIndex, TJSONData* AValue) {
  return Adding(AValue, [&](TJSONData* V) {
    Self.Insert(AIndex, V);
    return Variant();
  });
}
Variant Array_Insert(TJSONArray& Self, TArgs& A) { return InsertNew<void>(Self, A.Int(0), new TJSONNull()); }
Variant Array_InsertItem(TJSONArray& Self, TArgs& A) {
  Self.Insert(A.Int(0), Held(A, 1));
  return Variant();
}
Variant Array_InsertInteger(TJSONArray& Self, TArgs& A) {
  return InsertNew<void>(Self, A.Int(0), new TJSONIntegerNumber(A.Int(1)));
}
Variant Array_InsertInt64(TJSONArray& Self, TArgs& A) {
  return InsertNew<void>(Self, A.Int(0), new TJSONInt64Number(A.Int64(1)));
}
Variant Array_InsertString(TJSONArray& Self, TArgs& A) { return InsertNew<void>(Self, A.Int(0), new TJSONString(A.Str(1))); }
Variant Array_InsertFloat(TJSONArray& Self, TArgs& A) { return InsertNew<void>(Self, A.Int(0), NewJSONFloat(A.Float(1))); }
Variant Array_InsertBoolean(TJSONArray& Self, TArgs& A) {
  return InsertNew<void>(Self, A.Int(0), new TJSONBoolean(A.Bool(1)));
}
Variant Array_InsertArray(TJSONArray& Self, TArgs& A) {
  Self.Insert(A.Int(0), A.Obj<TJSONArray>(1));
  return Variant();
}
Variant Array_InsertObject(TJSONArray& Self, TArgs& A) {
  Self.Insert(A.Int(0), A.Obj<TJSONObject>(1));
  return Variant();
}
Variant Array_Types(TJSONArray& Self, TArgs& A) { return ResultOf(Self.Items(A.Int(0))->JSONType()); }
Variant Array_Nulls(TJSONArray& Self, TArgs& A) { return Self.Items(A.Int(0))->IsNull(); }
Variant Array_Integers(TJSONArray& Self, TArgs& A) { return Self.Items(A.Int(0))->AsInteger(); }
Variant Array_SetIntegers(TJSONArray& Self, TArgs& A) {
  Self.SetItems(A.Int(0), new TJSONIntegerNumber(A.Int(1)));
  return Variant();
}
Variant Array_Int64s(TJSONArray& Self, TArgs& A) { return ResultOf<Int64>(Self.Items(A.Int(0))->AsInt64()); }
Variant Array_SetInt64s(TJSONArray& Self, TArgs& A) {
  Self.SetItems(A.Int(0), new TJSONInt64Number(A.Int64(1)));
  return Variant();
}
Variant Array_Strings(TJSONArray& Self, TArgs& A) { return Self.Items(A.Int(0))->AsString(); }
Variant Array_SetStrings(TJSONArray& Self, TArgs& A) {
  Self.SetItems(A.Int(0), new TJSONString(A.Str(1)));
  return Variant();
}
Variant Array_Floats(TJSONArray& Self, TArgs& A) { return Self.Items(A.Int(0))->AsFloat(); }
Variant Array_SetFloats(TJSONArray& Self, TArgs& A) {
  Self.SetItems(A.Int(0), NewJSONFloat(A.Float(1)));
  return Variant();
}
Variant Array_Booleans(TJSONArray& Self, TArgs& A) { return Self.Items(A.Int(0))->AsBoolean(); }
Variant Array_SetBooleans(TJSONArray& Self, TArgs& A) {
  Self.SetItems(A.Int(0), new TJSONBoolean(A.Bool(1)));
  return Variant();
}
Variant Array_Arrays(TJSONArray& Self, TArgs& A) { return ResultOf(AsKind<TJSONArray>(Self.Items(A.Int(0)))); }
Variant Array_SetArrays(TJSONArray& Self, TArgs& A) {
  Self.SetItems(A.Int(0), A.Obj<TJSONArray>(1));
  return Variant();
}
Variant Array_Objects(TJSONArray& Self, TArgs& A) { return ResultOf(AsKind<TJSONObject>(Self.Items(A.Int(0)))); }
Variant Array_SetObjects(TJSONArray& Self, TArgs& A) {
  Self.SetItems(A.Int(0), A.Obj<TJSONObject>(1));
  return Variant();
}

const TMemberRow kArrayMembers[] = {
    MethodRow<&Array_Create>("constructor Create", 0),
    MethodRow<&Array_CreateOf>("constructor CreateOf(const Elements: Array of Const)", 1),
    MethodRow<&Array_IndexOf>("function IndexOf(obj: TJSONData): Integer", 1),
    MethodRow<&Array_AddItem>("function AddItem(Item: TJSONData): Integer", 1),
    MethodRow<&Array_AddInteger>("function AddInteger(I: Integer): Integer", 1),
    MethodRow<&Array_AddInt64>("function AddInt64(I: Int64): Int64", 1),
    MethodRow<&Array_AddStr>("function AddStr(const S : String): Integer", 1),
    MethodRow<&MemberStub<&TJSONArray::AddNull>>("function Add: Integer", 0),
    MethodRow<&Array_AddFloat>("function AddFloat(F: TJSONFloat): Integer", 1),
    MethodRow<&Array_AddBoolean>("function AddBoolean(B: Boolean): Integer", 1),
    MethodRow<&Array_AddArray>("function AddArray(AnArray : TJSONArray): Integer", 1),
    MethodRow<&Array_AddObject>("function AddObject(AnObject: TJSONObject): Integer", 1),
    MethodRow<&MemberStub<&TJSONArray::Delete>>("procedure Delete(Index : Integer)", 1),
    MethodRow<&MemberStub<&TJSONArray::Exchange>>("procedure Exchange(Index1, Index2: Integer)", 2),
    MethodRow<&Array_Extract>("function Extract(Index : Integer): TJSONData", 1),
    MethodRow<&Array_ExtractItem>("function ExtractItem(Item: TJSONData): TJSONData", 1),
    MethodRow<&Array_Insert>("procedure Insert(Index: Integer)", 1),
    MethodRow<&Array_InsertItem>("procedure InsertItem(Index: Integer; Item : TJSONData)", 2),
    MethodRow<&Array_InsertInteger>("procedure InsertInteger(Index: Integer; I: Integer)", 2),
    MethodRow<&Array_InsertInt64>("procedure InsertInt64(Index: Integer; I: Int64)", 2),
    MethodRow<&Array_InsertString>("procedure InsertString(Index: Integer; const S: String)", 2),
    MethodRow<&Array_InsertFloat>("procedure InsertFloat(Index: Integer; F: TJSONFloat)", 2),
    MethodRow<&Array_InsertBoolean>("procedure InsertBoolean(Index: Integer; B : Boolean)", 2),
    MethodRow<&Array_InsertArray>("procedure InsertArray(Index: Integer; AnArray: TJSONArray)", 2),
    MethodRow<&Array_InsertObject>("procedure InsertObject(Index: Integer; AnObject: TJSONObject)", 2),
    MethodRow<&MemberStub<&TJSONArray::Move>>("procedure Move(CurIndex, NewIndex: Integer)", 2),
    MethodRow<&MemberStub<&TJSONArray::Remove, NilObjects>>("Procedure Remove(Item : TJSONData)", 1),
    IndexedRow<&Array_Types>("Types", "TJSONType", "Integer"),
    IndexedRow<&Array_Nulls>("Nulls", "Boolean", "Integer"),
    IndexedRow<&Array_Integers, &Array_SetIntegers>("Integers", "Integer", "Integer"),
    IndexedRow<&Array_Int64s, &Array_SetInt64s>("Int64s", "Int64", "Integer"),
    IndexedRow<&Array_Strings, &Array_SetStrings>("Strings", "TJSONStringType", "Integer"),
    IndexedRow<&Array_Floats, &Array_SetFloats>("Floats", "TJSONFloat", "Integer"),
    IndexedRow<&Array_Booleans, &Array_SetBooleans>("Booleans", "Boolean", "Integer"),
    IndexedRow<&Array_Arrays, &Array_SetArrays>("Arrays", "TJSONArray", "Integer"),
    IndexedRow<&Array_Objects, &Array_SetObjects>("Objects", "TJSONObject", "Integer"),
};

// --- TJSONObject ------------------------------------------------------------------------------

Variant Object_Create(TArgs&) { return ResultOf(new TJSONObject()); }
Variant Object_CreateOf(TArgs& A) { return ResultOf(NewObjectOf(A[0])); }
Variant Object_IndexOf(TJSONObject& Self, TArgs& A) { return Self.IndexOf(A.Obj<TJSONData>(0, true)); }
Variant Object_IndexOfName(TJSONObject& Self, TArgs& A) { return Self.IndexOfName(A.Str(0), A.Bool(1)); }
Variant Object_Find(TJSONObject& Self, TArgs& A) { return ResultOf(Self.Find(A.Str(0))); }
Variant Object_FindOfType(TJSONObject& Self, TArgs& A) { return ResultOf(Self.Find(A.Str(0), A.Get<TJSONtype>(1))); }
Variant Object_Get(TJSONObject& Self, TArgs& A) {
  TJSONData* value = Self.Find(A.Str(0));
  return value ? value->Value() : Variant::Null();
}
Variant Object_GetFloat(TJSONObject& Self, TArgs& A) {
  TJSONData* value = Self.Find(A.Str(0), jtNumber);
  return value ? value->AsFloat() : A.Float(1);
}
Variant Object_GetInteger(TJSONObject& Self, TArgs& A) {
  TJSONData* value = Self.Find(A.Str(0), jtNumber);
  return value ? value->AsInteger() : A.Int(1);
}
Variant Object_GetInt64(TJSONObject& Self, TArgs& A) {
  TJSONData* value = Self.Find(A.Str(0), jtNumber);
  return ResultOf<Int64>(value ? value->AsInt64() : A.Int64(1));
}
Variant Object_GetBoolean(TJSONObject& Self, TArgs& A) {
  TJSONData* value = Self.Find(A.Str(0), jtBoolean);
  return value ? value->AsBoolean() : A.Bool(1);
}
Variant Object_GetString(TJSONObject& Self, TArgs& A) {
  TJSONData* value = Self.Find(A.Str(0), jtString);
  return value ? value->AsString() : A.Str(1);
}
Variant Object_GetArray(TJSONObject& Self, TArgs& A) {
  TJSONData* value = Self.Find(A.Str(0), jtArray);
  return value ? ResultOf(value) : A[1];
}
Variant Object_GetObject(TJSONObject& Self, TArgs& A) {
  TJSONData* value = Self.Find(A.Str(0), jtObject);
  return value ? ResultOf(value) : A[1];
}
Variant AddMember(TJSONObject& Self, const AnsiString& AName, TJSONData* AValue) {
  return Adding(AValue, [&](TJSONData* V) { return Self.Add(AName, V); });
}
Variant Object_Add(TJSONObject& Self, TArgs& A) { return AddMember(Self, A.Str(0), new TJSONNull()); }
Variant Object_AddData(TJSONObject& Self, TArgs& A) { return Self.Add(A.Str(0), Held(A, 1)); }
Variant Object_AddBoolean(TJSONObject& Self, TArgs& A) { return AddMember(Self, A.Str(0), new TJSONBoolean(A.Bool(1))); }
Variant Object_AddFloat(TJSONObject& Self, TArgs& A) { return AddMember(Self, A.Str(0), NewJSONFloat(A.Float(1))); }
Variant Object_AddString(TJSONObject& Self, TArgs& A) { return AddMember(Self, A.Str(0), new TJSONString(A.Str(1))); }
Variant Object_AddInteger(TJSONObject& Self, TArgs& A) {
  return AddMember(Self, A.Str(0), new TJSONIntegerNumber(A.Int(1)));
}
Variant Object_AddInt64(TJSONObject& Self, TArgs& A) {
  return AddMember(Self, A.Str(0), new TJSONInt64Number(A.Int64(1)));
}
Variant Object_AddArray(TJSONObject& Self, TArgs& A) { return Self.Add(A.Str(0), A.Obj<TJSONArray>(1)); }
Variant Object_Delete(TJSONObject& Self, TArgs& A) {
  Self.Delete(std::string_view(A.Str(0)));
  return Variant();
}
Variant Object_DeleteIndex(TJSONObject& Self, TArgs& A) {
  Self.Delete(A.Int(0));
  return Variant();
}
Variant Object_Extract(TJSONObject& Self, TArgs& A) { return ResultOf(Self.Extract(std::string_view(A.Str(0)))); }
Variant Object_ExtractIndex(TJSONObject& Self, TArgs& A) { return ResultOf(Self.Extract(A.Int(0))); }
Variant Object_Names(TJSONObject& Self, TArgs& A) { return Self.Names(A.Int(0)); }
Variant Object_Elements(TJSONObject& Self, TArgs& A) { return ResultOf(Self.Elements(A.Str(0))); }
Variant Object_SetElements(TJSONObject& Self, TArgs& A) {
  Self.SetElements(A.Str(0), Held(A, 1));
  return Variant();
}
Variant Object_Types(TJSONObject& Self, TArgs& A) { return ResultOf(Self.Elements(A.Str(0))->JSONType()); }
Variant Object_Nulls(TJSONObject& Self, TArgs& A) { return Self.Elements(A.Str(0))->IsNull(); }
Variant SetMember(TJSONObject& Self, const AnsiString& AName, TJSONData* AValue) {
  return Adding(AValue, [&](TJSONData* V) {
    Self.SetElements(AName, V);
    return Variant();
  });
}
Variant Object_SetNulls(TJSONObject& Self, TArgs& A) {
  if (A.Bool(1)) return SetMember(Self, A.Str(0), new TJSONNull());
  return Variant();
}
Variant Object_Floats(TJSONObject& Self, TArgs& A) { return Self.Elements(A.Str(0))->AsFloat(); }
Variant Object_SetFloats(TJSONObject& Self, TArgs& A) { return SetMember(Self, A.Str(0), NewJSONFloat(A.Float(1))); }
Variant Object_Integers(TJSONObject& Self, TArgs& A) { return Self.Elements(A.Str(0))->AsInteger(); }
Variant Object_SetIntegers(TJSONObject& Self, TArgs& A) {
  return SetMember(Self, A.Str(0), new TJSONIntegerNumber(A.Int(1)));
}
Variant Object_Int64s(TJSONObject& Self, TArgs& A) { return ResultOf<Int64>(Self.Elements(A.Str(0))->AsInt64()); }
Variant Object_SetInt64s(TJSONObject& Self, TArgs& A) {
  return SetMember(Self, A.Str(0), new TJSONInt64Number(A.Int64(1)));
}
Variant Object_Strings(TJSONObject& Self, TArgs& A) { return Self.Elements(A.Str(0))->AsString(); }
Variant Object_SetStrings(TJSONObject& Self, TArgs& A) { return SetMember(Self, A.Str(0), new TJSONString(A.Str(1))); }
Variant Object_Booleans(TJSONObject& Self, TArgs& A) { return Self.Elements(A.Str(0))->AsBoolean(); }
Variant Object_SetBooleans(TJSONObject& Self, TArgs& A) {
  return SetMember(Self, A.Str(0), new TJSONBoolean(A.Bool(1)));
}
Variant Object_Arrays(TJSONObject& Self, TArgs& A) { return ResultOf(AsKind<TJSONArray>(Self.Elements(A.Str(0)))); }
Variant Object_SetArrays(TJSONObject& Self, TArgs& A) {
  Self.SetElements(A.Str(0), A.Obj<TJSONArray>(1));
  return Variant();
}
Variant Object_Objects(TJSONObject& Self, TArgs& A) { return ResultOf(AsKind<TJSONObject>(Self.Elements(A.Str(0)))); }
Variant Object_SetObjects(TJSONObject& Self, TArgs& A) {
  Self.SetElements(A.Str(0), A.Obj<TJSONObject>(1));
  return Variant();
}

const TMemberRow kObjectMembers[] = {
    MethodRow<&Object_Create>("constructor Create", 0),
    MethodRow<&Object_CreateOf>("constructor CreateOf(const Elements : Array of Const)", 1),
    MethodRow<&Object_IndexOf>("function IndexOf(Item: TJSONData): Integer", 1),
    MethodRow<&Object_IndexOfName>(
        "function IndexOfName(const AName: TJSONStringType; CaseInsensitive: Boolean = False): Integer", 2),
    MethodRow<&Object_Find>("function Find(Const AName: String): TJSONData", 1),
    MethodRow<&Object_FindOfType>("function FindOfType(Const AName: String; AType: TJSONType): TJSONData", 2),
    MethodRow<&Object_Get>("function Get(Const AName: String): Variant", 1),
    MethodRow<&Object_GetFloat>("function GetFloat(Const AName: String; ADefault: TJSONFloat): TJSONFloat", 2),
    MethodRow<&Object_GetInteger>("function GetInteger(Const AName: String; ADefault: Integer): Integer", 2),
    MethodRow<&Object_GetInt64>("function GetInt64(Const AName: String; ADefault: Int64): Int64", 2),
    MethodRow<&Object_GetBoolean>("function GetBoolean(Const AName: String; ADefault: Boolean): Boolean", 2),
    MethodRow<&Object_GetString>("function GetString(Const AName: String; ADefault: TJSONStringType): TJSONStringTYpe",
                                 2),
    MethodRow<&Object_GetArray>("function GetArray(Const AName: String; ADefault: TJSONArray): TJSONArray", 2),
    MethodRow<&Object_GetObject>("function GetObject(Const AName: String; ADefault: TJSONObject): TJSONObject", 2),
    MethodRow<&Object_Add>("function Add(const AName: TJSONStringType): Integer", 1),
    MethodRow<&Object_AddData>("function AddData(const AName: TJSONStringType; AValue: TJSONData): Integer", 2),
    MethodRow<&Object_AddBoolean>("function AddBoolean(const AName: TJSONStringType; AValue: Boolean): Integer", 2),
    MethodRow<&Object_AddFloat>("function AddFloat(const AName: TJSONStringType; AValue: TJSONFloat): Integer", 2),
    MethodRow<&Object_AddString>("function AddString(const AName, AValue: TJSONStringType): Integer", 2),
    MethodRow<&Object_AddInteger>("function AddInteger(const AName: TJSONStringType; Avalue: Integer): Integer", 2),
    MethodRow<&Object_AddInt64>("function AddInt64(const AName: TJSONStringType; Avalue: Int64): Integer", 2),
    MethodRow<&Object_AddArray>("function AddArray(const AName: TJSONStringType; AValue : TJSONArray): Integer", 2),
    MethodRow<&Object_Delete>("procedure Delete(Const AName: string)", 1),
    MethodRow<&Object_DeleteIndex>("procedure DeleteIndex(Index: Integer)", 1),
    MethodRow<&MemberStub<&TJSONObject::Remove, NilObjects>>("procedure Remove(Item: TJSONData)", 1),
    MethodRow<&Object_Extract>("function Extract(Const AName : string): TJSONData", 1),
    MethodRow<&Object_ExtractIndex>("function ExtractIndex(Index: Integer): TJSONData", 1),
    IndexedRow<&Object_Names>("Names", "TJSONStringType", "Integer"),
    IndexedRow<&Object_Elements, &Object_SetElements>("Elements", "TJSONData", "string"),
    IndexedRow<&Object_Types>("Types", "TJSONType", "string"),
    IndexedRow<&Object_Nulls, &Object_SetNulls>("Nulls", "Boolean", "string"),
    IndexedRow<&Object_Floats, &Object_SetFloats>("Floats", "TJSONFloat", "string"),
    IndexedRow<&Object_Integers, &Object_SetIntegers>("Integers", "Integer", "string"),
    IndexedRow<&Object_Int64s, &Object_SetInt64s>("Int64s", "Int64", "string"),
    IndexedRow<&Object_Strings, &Object_SetStrings>("Strings", "string", "string"),
    IndexedRow<&Object_Booleans, &Object_SetBooleans>("Booleans", "Boolean", "string"),
    IndexedRow<&Object_Arrays, &Object_SetArrays>("Arrays", "TJSONArray", "string"),
    IndexedRow<&Object_Objects, &Object_SetObjects>("Objects", "TJSONObject", "string"),
};

// --- The enumerator and its record ------------------------------------------------------------

// The TJSONEnum record: the key as a handle into the table of keys (texts
// are never kept as pointers in memory a script can copy), the index, and
// the value as an object address (checked when it is used).
struct TJSONEnumRecord {
  Int64 Key;
  Integer KeyNum;
  Integer Reserved;
  Int64 Value;
};
static_assert(sizeof(TJSONEnumRecord) == 24);

// The texts of keys, each kept once; handle 0 is the empty text.
class TKeyTable {
 public:
  Int64 Handle(const AnsiString& AKey) {
    if (AKey.empty()) return 0;
    std::lock_guard guard(FLock);
    auto [it, added] = FHandles.emplace(AKey, static_cast<Int64>(FKeys.size() + 1));
    if (added) FKeys.push_back(AKey);
    return it->second;
  }
  AnsiString Text(Int64 AHandle) {
    std::lock_guard guard(FLock);
    return AHandle > 0 && AHandle <= static_cast<Int64>(FKeys.size()) ? FKeys[static_cast<std::size_t>(AHandle - 1)]
                                                                      : AnsiString();
  }

 private:
  std::mutex FLock;
  std::unordered_map<AnsiString, Int64> FHandles;
  std::vector<AnsiString> FKeys;
};

TKeyTable& Keys() {
  static TKeyTable keys;
  return keys;
}

Variant Enum_Key(TJSONEnumRecord& Self) { return Keys().Text(Self.Key); }
void Enum_SetKey(TJSONEnumRecord& Self, const Variant& AValue) { Self.Key = Keys().Handle(VarToStr(AValue)); }
Variant Enum_KeyNum(TJSONEnumRecord& Self) { return Self.KeyNum; }
void Enum_SetKeyNum(TJSONEnumRecord& Self, const Variant& AValue) { Self.KeyNum = static_cast<Integer>(AValue.AsInt64()); }
Variant Enum_Value(TJSONEnumRecord& Self) { return Self.Value; }
void Enum_SetValue(TJSONEnumRecord& Self, const Variant& AValue) { Self.Value = AValue.AsInt64(); }

const TMemberRow kEnumMembers[] = {
    PropertyRow<&Enum_Key, &Enum_SetKey>("Key", "TJSONStringType"),
    PropertyRow<&Enum_KeyNum, &Enum_SetKeyNum>("KeyNum", "Integer"),
    PropertyRow<&Enum_Value, &Enum_SetValue>("Value", "TJSONData"),
};

// Current copies the entry into the compilation's one record; the data
// word of the accessor is the compiler.
Variant Enumerator_Current(void* AData, TObject* AInstance) {
  auto& self = vp_detail::HostInstance<TBaseJSONEnumerator>(AInstance);
  TJSONImport* importer = ImporterOf<TJSONImport>(static_cast<TVpCompiler*>(AData));
  if (!importer) RaiseNew<EInvalidOperation>("TJSONEnum: no JSON importer in this compilation");
  const TJSONEnum entry = self.Current();
  TJSONEnumRecord record{Keys().Handle(entry.Key), entry.KeyNum, 0, ObjectToAddress(entry.Value)};
  TVpRecordBuffer* buffer = importer->EnumRecord();
  std::memcpy(buffer->Data.data(), &record, sizeof record);
  return buffer->Address();
}

const TMemberRow kEnumeratorMembers[] = {
    MethodRow<&MemberStub<&TBaseJSONEnumerator::MoveNext>>("function MoveNext: Boolean", 0),
    {.Kind = mrProperty,
     .Text = "Current",
     .TypeName = "TJSONEnum",
     .Get = &Enumerator_Current,
     .Target = vp_detail::StubTarget<TBaseJSONEnumerator>()},
};

// --- The table ------------------------------------------------------------------------------------

const TAliasRow kAliases[] = {
    {"TJSONFloat", btFloat},
    {"TJSONStringType", btString},
    {"TJSONCharType", btChar},
};

const TTypeRow kTypes[] = {
    TypeRow<TJSONtype>(), TypeRow<TJSONInstanceType>(), TypeRow<TFormatOption>(), TypeRow<TFormatOptions>(),
    TypeRow<TJSONNumberType>(),
};

const TRecordRow kRecords[] = {RecordRow<TJSONEnumRecord>("TJSONEnum", kEnumMembers)};

const TClassRow kClasses[] = {
    ClassRow<TJSONParser>("", kParserMembers),
    ClassRow<TJSONData>("", kDataMembers),
    ClassRow<TJSONNumber>("", kNumberMembers),
    ClassRow<TJSONFloatNumber>("", kFloatMembers),
    ClassRow<TJSONFloatNum>("", kFloatNumMembers),
    ClassRow<TJSONIntegerNumber>("", kIntegerMembers),
    ClassRow<TJSONInt64Number>("", kInt64Members),
    ClassRow<TJSONString>("", kStringMembers),
    ClassRow<TJSONBoolean>("", kBooleanMembers),
    ClassRow<TJSONNull>("", kNullMembers),
    ClassRow<TJSONArray>("", kArrayMembers),
    ClassRow<TJSONObject>("", kObjectMembers),
    ClassRow<TBaseJSONEnumerator>("", kEnumeratorMembers),
};

const TBindingTable kTable{.Aliases = kAliases,
                           .Types = kTypes,
                           .Classes = kClasses,
                           .Records = kRecords,
                           .Routines = kRoutines};

}  // namespace

VP_IMPLEMENT_CLASS(TJSONImport)

TJSONImport::TJSONImport() : FEnumRecord(new TVpRecordBuffer(sizeof(TJSONEnumRecord))) {
  FEnumRecord->SetOwnedElsewhere(true);
}

void TJSONImport::BeforeDestruction() {
  FEnumRecord->Free();
  TTableImporter::BeforeDestruction();
}

const TBindingTable& TJSONImport::Table() const { return kTable; }

void InitJSONUnit() { RegisterJSONFloatClass(); }
void DoneJSONUnit() { UnregisterJSONFloatClass(); }
