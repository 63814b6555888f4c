// TList, TStrings and TStringList.
#include "bindings/core/vpi_Classes.h"
#include "bindings/core/vpi_Classes_rows.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"

namespace {

// --- TList --------------------------------------------------------------------------
//
// An entry is a pointer that scripts see as a 64-bit integer; it is never
// read through.  A pointer argument that is the address of a live script
// identifier (the address of a routine, say) stands for the value that the
// identifier yields; any other number is stored as it is.

void* ResolvedPointer(const Variant& AValue) {
  const Int64 address = AValue.AsInt64();
  if (address != 0 && IsLiveObject(reinterpret_cast<const void*>(static_cast<PtrInt>(address)))) {
    TObject* object = ObjectFromAddress(address);
    if (object->Is<TIdentObject>()) {
      Variant value;
      static_cast<TIdentObject*>(object)->Evaluate(value);
      return reinterpret_cast<void*>(static_cast<PtrInt>(value.AsInt64()));
    }
  }
  return reinterpret_cast<void*>(static_cast<PtrInt>(address));
}

Variant PointerValue(void* APointer) { return static_cast<Int64>(reinterpret_cast<PtrInt>(APointer)); }

Variant TList_Count(TList& Self, TArgs&) { return Self.Count(); }
Variant TList_Add(TList& Self, TArgs& A) { return Self.Add(ResolvedPointer(A[0])); }
Variant TList_Insert(TList& Self, TArgs& A) {
  const Integer index = A.Int(0);
  Self.Insert(index, ResolvedPointer(A[1]));
  return Variant();
}
Variant TList_Delete(TList& Self, TArgs& A) {
  Self.Delete(A.Int(0));
  return Variant();
}
Variant TList_Remove(TList& Self, TArgs& A) { return Self.Remove(ResolvedPointer(A[0])); }
Variant TList_IndexOf(TList& Self, TArgs& A) { return Self.IndexOf(ResolvedPointer(A[0])); }
Variant TList_Clear(TList& Self, TArgs&) {
  Self.Clear();
  return Variant();
}
Variant TList_ItemsGet(TList& Self, TArgs& A) { return PointerValue(Self.Items(A.Int(0))); }
Variant TList_ItemsSet(TList& Self, TArgs& A) {
  const Integer index = A.Int(0);
  Self.SetItems(index, ResolvedPointer(A[1]));
  return Variant();
}

const TMemberRow kListMembers[] = {
    MethodRow<&TList_Count>("function Count: Integer", 0),
    MethodRow<&TList_Add>("function Add(P: Pointer): Integer", 1),
    MethodRow<&TList_Insert>("procedure Insert(Index: Integer; Item: Pointer)", 2),
    MethodRow<&TList_Delete>("procedure Delete(Index: Integer)", 1),
    MethodRow<&TList_Remove>("function Remove(Item: Pointer): Integer", 1),
    MethodRow<&TList_IndexOf>("function IndexOf(Item: Pointer): Integer", 1),
    MethodRow<&TList_Clear>("procedure Clear", 0),
    IndexedRow<&TList_ItemsGet, &TList_ItemsSet>("Items", "Pointer", "Integer"),
};

// --- TStrings ------------------------------------------------------------------------

Variant TStrings_TextGet(TStrings& Self) { return Self.Text(); }
void TStrings_TextSet(TStrings& Self, const Variant& AValue) { Self.SetText(VarToStr(AValue)); }
Variant TStrings_Count(TStrings& Self, TArgs&) { return Self.Count(); }
Variant TStrings_Add(TStrings& Self, TArgs& A) { return Self.Add(A.Str(0)); }
Variant TStrings_Append(TStrings& Self, TArgs& A) {
  Self.Append(A.Str(0));
  return Variant();
}
Variant TStrings_Insert(TStrings& Self, TArgs& A) {
  Self.Insert(A.Int(0), A.Str(1));
  return Variant();
}
Variant TStrings_Delete(TStrings& Self, TArgs& A) {
  Self.Delete(A.Int(0));
  return Variant();
}
Variant TStrings_Clear(TStrings& Self, TArgs&) {
  Self.Clear();
  return Variant();
}
Variant TStrings_StringsGet(TStrings& Self, TArgs& A) { return Self.Strings(A.Int(0)); }
Variant TStrings_StringsSet(TStrings& Self, TArgs& A) {
  Self.SetStrings(A.Int(0), A.Str(1));
  return Variant();
}
Variant TStrings_Values_Get(TStrings& Self, TArgs& A) { return Self.Values(A.Str(0)); }
Variant TStrings_Values_Set(TStrings& Self, TArgs& A) {
  Self.SetValues(A.Str(0), A.Str(1));
  return Variant();
}
Variant TStrings_IndexOf(TStrings& Self, TArgs& A) { return Self.IndexOf(A.Str(0)); }
Variant TStrings_AddObject(TStrings& Self, TArgs& A) { return Self.AddObject(A.Str(0), A.Obj<TObject>(1, true)); }
Variant TStrings_ObjectsGet(TStrings& Self, TArgs& A) { return ResultOf(Self.Objects(A.Int(0))); }
Variant TStrings_ObjectsSet(TStrings& Self, TArgs& A) {
  Self.SetObjects(A.Int(0), A.Obj<TObject>(1, true));
  return Variant();
}
Variant TStrings_DelimeterGet(TStrings& Self) { return Self.Delimiter(); }
void TStrings_DelimeterSet(TStrings& Self, const Variant& AValue) {
  Self.SetDelimiter(vp_detail::FirstCharOf(AValue));
}
Variant TStrings_DelimetedTextGet(TStrings& Self) { return Self.DelimitedText(); }
void TStrings_DelimetedTextSet(TStrings& Self, const Variant& AValue) { Self.SetDelimitedText(VarToStr(AValue)); }
Variant TStrings_SaveToFile(TStrings& Self, TArgs& A) {
  Self.SaveToFile(A.Str(0));
  return Variant();
}
Variant TStrings_LoadFromFile(TStrings& Self, TArgs& A) {
  Self.LoadFromFile(A.Str(0));
  return Variant();
}
Variant TStrings_SaveToStream(TStrings& Self, TArgs& A) {
  Self.SaveToStream(A.Obj<TStream>(0));
  return Variant();
}
Variant TStrings_LoadFromStream(TStrings& Self, TArgs& A) {
  Self.LoadFromStream(A.Obj<TStream>(0));
  return Variant();
}
Variant TStrings_IndexOfName(TStrings& Self, TArgs& A) { return Self.IndexOfName(A.Str(0)); }
Variant TStrings_IndexOfObject(TStrings& Self, TArgs& A) { return Self.IndexOfObject(A.Obj<TObject>(0, true)); }
Variant TStrings_InsertObject(TStrings& Self, TArgs& A) {
  Self.InsertObject(A.Int(0), A.Str(1), A.Obj<TObject>(2, true));
  return Variant();
}
Variant TStrings_Move(TStrings& Self, TArgs& A) {
  Self.Move(A.Int(0), A.Int(1));
  return Variant();
}
// The whole text through the code-page conversion; the lines are made
// again from it, so attached objects are dropped.
Variant TStrings_ConvertAnsiToUTF8(TStrings& Self, TArgs&) {
  Self.SetText(ConvertAnsiToUTF8(Self.Text()));
  return Variant();
}
Variant TStrings_ConvertUTF8ToAnsi(TStrings& Self, TArgs&) {
  Self.SetText(ConvertUTF8ToAnsi(Self.Text()));
  return Variant();
}
Variant TStrings_BeginUpdate(TStrings& Self, TArgs&) {
  Self.BeginUpdate();
  return Variant();
}
Variant TStrings_EndUpdate(TStrings& Self, TArgs&) {
  Self.EndUpdate();
  return Variant();
}
Variant TStrings_CommaTextGet(TStrings& Self) { return Self.CommaText(); }
void TStrings_CommaTextSet(TStrings& Self, const Variant& AValue) { Self.SetCommaText(VarToStr(AValue)); }
Variant TStrings_Encoding(TStrings& Self) { return ResultOf(Self.Encoding()); }
Variant TStrings_DefaultEncodingGet(TStrings& Self) { return ResultOf(Self.DefaultEncoding()); }
void TStrings_DefaultEncodingSet(TStrings& Self, const Variant& AValue) {
  Self.SetDefaultEncoding(ObjectFromAddressAs<TEncoding>(AValue.AsInt64()));
}
Variant TStrings_Names(TStrings& Self, TArgs& A) { return Self.Names(A.Int(0)); }

const TMemberRow kStringsMembers[] = {
    PropertyRow<&TStrings_TextGet, &TStrings_TextSet>("Text", "string"),
    TwinRow("Текст"),
    MethodRow<&TStrings_Count>("function Count: Integer", 0),
    TwinRow("функция Количество: Целое"),
    MethodRow<&TStrings_Add>("function Add(S: string): Integer", 1),
    TwinRow("функция Добавить(Стр: строка): Целое"),
    MethodRow<&TStrings_Append>("procedure Append(S: string)", 1),
    TwinRow("процедура Прибавить(Стр: строка)"),
    MethodRow<&TStrings_Insert>("procedure Insert(Index: Integer; S: string)", 2),
    MethodRow<&TStrings_Delete>("procedure Delete(Index: Integer)", 1),
    MethodRow<&TStrings_Clear>("procedure Clear", 0),
    TwinRow("procedure Очистить"),
    IndexedRow<&TStrings_StringsGet, &TStrings_StringsSet>("Strings", "string", "Integer"),
    TwinRow("Строки"),
    IndexedRow<&TStrings_Values_Get, &TStrings_Values_Set>("Values", "string", "string"),
    TwinRow("Значения"),
    MethodRow<&TStrings_IndexOf>("function IndexOf(S: string): Integer", 1),
    MethodRow<&TStrings_AddObject>("function AddObject(S: string; AObject: TObject): Integer", 2),
    IndexedRow<&TStrings_ObjectsGet, &TStrings_ObjectsSet>("Objects", "TObject", "Integer"),
    PropertyRow<&TStrings_DelimeterGet, &TStrings_DelimeterSet>("Delimeter", "Char"),
    PropertyRow<&TStrings_DelimetedTextGet, &TStrings_DelimetedTextSet>("DelimetedText", "String"),
    MethodRow<&TStrings_SaveToFile>("procedure SaveToFile(FileName: string)", 1),
    MethodRow<&TStrings_LoadFromFile>("procedure LoadFromFile(FileName: string)", 1),
    MethodRow<&TStrings_SaveToStream>("procedure SaveToStream(Stream: TStream)", 1),
    MethodRow<&TStrings_LoadFromStream>("procedure LoadFromStream(Stream: TStream)", 1),
    MethodRow<&TStrings_IndexOfName>("function IndexOfName(const Name: string): Integer", 1),
    MethodRow<&TStrings_IndexOfObject>("function IndexOfObject(AObject: TObject): Integer", 1),
    MethodRow<&TStrings_InsertObject>("procedure InsertObject(Index: Integer; const S: string; AObject: TObject)", 3),
    MethodRow<&TStrings_Move>("procedure Move(CurIndex, NewIndex: Integer)", 2),
    MethodRow<&TStrings_ConvertAnsiToUTF8>("procedure ConvertAnsiToUTF8", 0),
    MethodRow<&TStrings_ConvertUTF8ToAnsi>("procedure ConvertUTF8ToAnsi", 0),
    MethodRow<&TStrings_BeginUpdate>("procedure BeginUpdate", 0),
    MethodRow<&TStrings_EndUpdate>("procedure EndUpdate", 0),
    PropertyRow<&TStrings_CommaTextGet, &TStrings_CommaTextSet>("CommaText", "String"),
    PropertyRow<&TStrings_Encoding>("Encoding", "TEncoding"),
    PropertyRow<&TStrings_DefaultEncodingGet, &TStrings_DefaultEncodingSet>("DefaultEncoding", "TEncoding"),
    IndexedRow<&TStrings_Names>("Names", "string", "Integer"),
};

// --- TStringList -------------------------------------------------------------------

// Index is read first; the index Find delivers is stored back, also when
// the line is not found.
Variant TStringList_Find(TStringList& Self, TArgs& A) {
  Integer index = A.Int(1);
  const bool found = Self.Find(A.Str(0), index);
  A.SetOut(1, index);
  return found;
}
Variant TStringList_Sort(TStringList& Self, TArgs&) {
  Self.Sort();
  return Variant();
}
Variant TStringList_SortedGet(TStringList& Self) { return Self.Sorted(); }
void TStringList_SortedSet(TStringList& Self, const Variant& AValue) { Self.SetSorted(AValue.AsBoolean()); }

const TMemberRow kStringListMembers[] = {
    MethodRow<&TStringList_Find>("function Find(const S: string; var Index: Integer): Boolean", 2),
    MethodRow<&TStringList_Sort>("procedure Sort", 0),
    PropertyRow<&TStringList_SortedGet, &TStringList_SortedSet>("Sorted", "Boolean"),
};

}  // namespace

namespace vp_classes {
std::span<const TMemberRow> ListMembers() { return kListMembers; }
std::span<const TMemberRow> StringsMembers() { return kStringsMembers; }
std::span<const TMemberRow> StringListMembers() { return kStringListMembers; }
}  // namespace vp_classes
