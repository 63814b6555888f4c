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

Variant TList_Add(TList& Self, TArgs& A) { return Self.Add(ResolvedPointer(A[0])); }
Variant TList_Insert(TList& Self, TArgs& A) {
  const Integer index = A.Int(0);
  Self.Insert(index, ResolvedPointer(A[1]));
  return Variant();
}
Variant TList_Remove(TList& Self, TArgs& A) { return Self.Remove(ResolvedPointer(A[0])); }
Variant TList_IndexOf(TList& Self, TArgs& A) { return Self.IndexOf(ResolvedPointer(A[0])); }
Variant TList_ItemsGet(TList& Self, TArgs& A) { return PointerValue(Self.Items(A.Int(0))); }
Variant TList_ItemsSet(TList& Self, TArgs& A) {
  const Integer index = A.Int(0);
  Self.SetItems(index, ResolvedPointer(A[1]));
  return Variant();
}

const TMemberRow kListMembers[] = {
    MethodRow<&MemberStub<&TList::Count>>("function Count: Integer", 0),
    MethodRow<&TList_Add>("function Add(P: Pointer): Integer", 1),
    MethodRow<&TList_Insert>("procedure Insert(Index: Integer; Item: Pointer)", 2),
    MethodRow<&MemberStub<&TList::Delete>>("procedure Delete(Index: Integer)", 1),
    MethodRow<&TList_Remove>("function Remove(Item: Pointer): Integer", 1),
    MethodRow<&TList_IndexOf>("function IndexOf(Item: Pointer): Integer", 1),
    MethodRow<&MemberStub<&TList::Clear>>("procedure Clear", 0),
    IndexedRow<&TList_ItemsGet, &TList_ItemsSet>("Items", "Pointer", "Integer"),
};

// --- TStrings ------------------------------------------------------------------------

Variant TStrings_AddObject(TStrings& Self, TArgs& A) { return Self.AddObject(A.Str(0), A.Obj<TObject>(1, true)); }
void TStrings_DelimeterSet(TStrings& Self, const Variant& AValue) {
  Self.SetDelimiter(vp_detail::FirstCharOf(AValue));
}
Variant TStrings_IndexOfObject(TStrings& Self, TArgs& A) { return Self.IndexOfObject(A.Obj<TObject>(0, true)); }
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
void TStrings_DefaultEncodingSet(TStrings& Self, const Variant& AValue) {
  Self.SetDefaultEncoding(ObjectFromAddressAs<TEncoding>(AValue.AsInt64()));
}

const TMemberRow kStringsMembers[] = {
    PropertyRow<&MemberGetter<&TStrings::Text>, &MemberSetter<&TStrings::SetText>>("Text", "string"),
    TwinRow("Текст", "строка"),
    MethodRow<&MemberStub<&TStrings::Count>>("function Count: Integer", 0),
    TwinRow("функция Количество: Целое"),
    MethodRow<&MemberStub<&TStrings::Add>>("function Add(S: string): Integer", 1),
    TwinRow("функция Добавить(Стр: строка): Целое"),
    MethodRow<&MemberStub<&TStrings::Append>>("procedure Append(S: string)", 1),
    TwinRow("процедура Прибавить(Стр: строка)"),
    MethodRow<&MemberStub<&TStrings::Insert>>("procedure Insert(Index: Integer; S: string)", 2),
    MethodRow<&MemberStub<&TStrings::Delete>>("procedure Delete(Index: Integer)", 1),
    MethodRow<&MemberStub<&TStrings::Clear>>("procedure Clear", 0),
    TwinRow("procedure Очистить"),
    IndexedRow<&MemberStub<&TStrings::Strings>, &MemberStub<&TStrings::SetStrings>>("Strings", "string", "Integer"),
    TwinRow("Строки", "строка", "целое"),
    IndexedRow<&MemberStub<&TStrings::Values>, &MemberStub<&TStrings::SetValues>>("Values", "string", "string"),
    TwinRow("Значения", "строка", "строка"),
    MethodRow<&MemberStub<&TStrings::IndexOf>>("function IndexOf(S: string): Integer", 1),
    MethodRow<&TStrings_AddObject>("function AddObject(S: string; AObject: TObject): Integer", 2),
    IndexedRow<&MemberStub<&TStrings::Objects>, &MemberStub<&TStrings::SetObjects, NilObjects>>("Objects", "TObject",
                                                                                                "Integer"),
    PropertyRow<&MemberGetter<&TStrings::Delimiter>, &TStrings_DelimeterSet>("Delimeter", "Char"),
    PropertyRow<&MemberGetter<&TStrings::DelimitedText>, &MemberSetter<&TStrings::SetDelimitedText>>("DelimetedText",
                                                                                                     "String"),
    MethodRow<&MemberStub<&TStrings::SaveToFile>>("procedure SaveToFile(FileName: string)", 1),
    MethodRow<&MemberStub<&TStrings::LoadFromFile>>("procedure LoadFromFile(FileName: string)", 1),
    MethodRow<&MemberStub<&TStrings::SaveToStream>>("procedure SaveToStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TStrings::LoadFromStream>>("procedure LoadFromStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TStrings::IndexOfName>>("function IndexOfName(const Name: string): Integer", 1),
    MethodRow<&TStrings_IndexOfObject>("function IndexOfObject(AObject: TObject): Integer", 1),
    MethodRow<&MemberStub<&TStrings::InsertObject, NilObjects>>(
        "procedure InsertObject(Index: Integer; const S: string; AObject: TObject)", 3),
    MethodRow<&MemberStub<&TStrings::Move>>("procedure Move(CurIndex, NewIndex: Integer)", 2),
    MethodRow<&TStrings_ConvertAnsiToUTF8>("procedure ConvertAnsiToUTF8", 0),
    MethodRow<&TStrings_ConvertUTF8ToAnsi>("procedure ConvertUTF8ToAnsi", 0),
    MethodRow<&MemberStub<&TStrings::BeginUpdate>>("procedure BeginUpdate", 0),
    MethodRow<&MemberStub<&TStrings::EndUpdate>>("procedure EndUpdate", 0),
    PropertyRow<&MemberGetter<&TStrings::CommaText>, &MemberSetter<&TStrings::SetCommaText>>("CommaText", "String"),
    PropertyRow<&MemberGetter<&TStrings::Encoding>>("Encoding", "TEncoding"),
    PropertyRow<&MemberGetter<&TStrings::DefaultEncoding>, &TStrings_DefaultEncodingSet>("DefaultEncoding",
                                                                                         "TEncoding"),
    IndexedRow<&MemberStub<&TStrings::Names>>("Names", "string", "Integer"),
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

const TMemberRow kStringListMembers[] = {
    MethodRow<&TStringList_Find>("function Find(const S: string; var Index: Integer): Boolean", 2),
    MethodRow<&MemberStub<&TStringList::Sort>>("procedure Sort", 0),
    PropertyRow<&MemberGetter<&TStringList::Sorted>, &MemberSetter<&TStringList::SetSorted>>("Sorted", "Boolean"),
};

}  // namespace

namespace vp_classes {
std::span<const TMemberRow> ListMembers() { return kListMembers; }
std::span<const TMemberRow> StringsMembers() { return kStringsMembers; }
std::span<const TMemberRow> StringListMembers() { return kStringListMembers; }
}  // namespace vp_classes
