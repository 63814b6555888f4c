#include "bindings/data/vpi_DB.h"

#include <cstring>
#include <unordered_map>

#include "platform/dataset/dbconst.h"

VP_IMPLEMENT_CLASS(TDataSetNotifyHandler)
VP_IMPLEMENT_CLASS(TFieldNotifyHandler)
VP_IMPLEMENT_CLASS(TFilterRecordHandler)
VP_IMPLEMENT_CLASS(TDataSetErrorHandler)

void TDataSetErrorHandler::CallHandler(void* AData, TDataSet* DataSet, EDatabaseError* E, TDataAction& DataAction) {
  TVpEventHandler* handler = vp_detail::LiveEventHandler(AData);
  if (!handler) return;
  handler->Fire([&] {
    handler->Param(0)->SetValue(ObjectToAddress(DataSet));
    handler->Param(1)->SetValue(ObjectToAddress(E));
    handler->Param(2)->SetValue(static_cast<Int64>(static_cast<Cardinal>(DataAction)));
    Variant result;
    handler->Execute(result);
    Variant action;
    handler->Param(2)->Evaluate(action);
    DataAction = static_cast<TDataAction>(static_cast<Integer>(action.AsInt64()));
  });
}

namespace {

// --- Helpers ------------------------------------------------------------------------------

Variant DateValue(TDateTime AValue) { return Variant::FromDate(AValue); }

// --- Bookmarks: a table of held bookmarks keyed by a counter ---------------------------------

struct TBookmarkTable {
  Int64 Next = 1;
  std::unordered_map<Int64, TBookmark> Held;
};

TBookmarkTable& Bookmarks() {
  static TBookmarkTable table;
  return table;
}

// The bookmark an integer names; 0 is the empty one, any other integer
// that names no held bookmark raises when ARequired (nil otherwise).
const TBookmark* HeldBookmark(TDataSet& ADataSet, Int64 AKey, bool ARequired) {
  static const TBookmark empty;
  if (AKey == 0) return &empty;
  auto it = Bookmarks().Held.find(AKey);
  if (it != Bookmarks().Held.end()) return &it->second;
  if (ARequired) DatabaseError(DbMsg::SInvalidBookmark, &ADataSet);
  return nullptr;
}

Variant DataSet_GetBookmark(TDataSet& Self, TArgs&) {
  TBookmark mark = Self.GetBookmark();
  if (mark.empty()) return ResultOf<Int64>(0);
  const Int64 key = Bookmarks().Next++;
  Bookmarks().Held.emplace(key, std::move(mark));
  return ResultOf<Int64>(key);
}

Variant DataSet_GotoBookmark(TDataSet& Self, TArgs& A) {
  Self.GotoBookmark(*HeldBookmark(Self, A.Int64(0), true));
  return Variant();
}

Variant DataSet_BookmarkValid(TDataSet& Self, TArgs& A) {
  const TBookmark* mark = HeldBookmark(Self, A.Int64(0), false);
  return mark && Self.BookmarkValid(*mark);
}

Variant DataSet_FreeBookmark(TDataSet& Self, TArgs& A) {
  const Int64 key = A.Int64(0);
  TBookmark mark = *HeldBookmark(Self, key, true);
  Self.FreeBookmark(mark);
  Bookmarks().Held.erase(key);
  return Variant();
}

// --- TFieldDef -------------------------------------------------------------------------------

const TMemberRow kFieldDefMembers[] = {
    MethodRow<&MemberStub<&TFieldDef::CreateField>>("function CreateField(AOwner: TComponent): TField ", 1),
    PropertyRow<&MemberGetter<&TFieldDef::InternalCalcField>, &MemberSetter<&TFieldDef::SetInternalCalcField>>(
        "InternalCalcField", "Boolean"),
    PropertyRow<&MemberGetter<&TFieldDef::Required>, &MemberSetter<&TFieldDef::SetRequired>>("Required", "Boolean"),
    PropertyRow<&MemberGetter<&TFieldDef::CharSize>>("CharSize", "Word"),
};

// --- TFieldDefs -------------------------------------------------------------------------------

Variant FieldDefs_Add(TFieldDefs& Self, TArgs& A) {
  Self.Add(A.Str(0), A.Get<TFieldType>(1));
  return Variant();
}
Variant FieldDefs_AddSize(TFieldDefs& Self, TArgs& A) {
  Self.Add(A.Str(0), A.Get<TFieldType>(1), A.Get<Word>(2));
  return Variant();
}
Variant FieldDefs_AddSizeR(TFieldDefs& Self, TArgs& A) {
  Self.Add(A.Str(0), A.Get<TFieldType>(1), A.Get<Word>(2), A.Bool(3));
  return Variant();
}
Variant FieldDefs_Assign(TFieldDefs& Self, TArgs& A) {
  Self.Assign(A.Obj<TFieldDefs>(0, true));
  return Variant();
}

const TMemberRow kFieldDefsMembers[] = {
    MethodRow<&FieldDefs_Add>("procedure Add(const AName: string; ADataType: TFieldType)", 2),
    MethodRow<&FieldDefs_AddSize>("procedure AddSize(const AName: string; ADataType: TFieldType; ASize: Word)", 3),
    MethodRow<&FieldDefs_AddSizeR>(
        "procedure AddSizeR(const AName: string; ADataType: TFieldType; ASize: Word; ARequired: Boolean)", 4),
    MethodRow<&MemberStub<&TFieldDefs::AddFieldDef>>("function AddFieldDef: TFieldDef", 0),
    MethodRow<&FieldDefs_Assign>("procedure Assign(FieldDefs: TFieldDefs)", 1),
    MethodRow<&MemberStub<&TFieldDefs::Find>>("function Find(const AName: string): TFieldDef", 1),
    IndexedRow<&MemberStub<&TFieldDefs::Items>, &MemberStub<&TFieldDefs::SetItems, NilObjects>>("Items", "TFieldDef",
                                                                                                "Longint"),
};

// --- TField ------------------------------------------------------------------------------------

Variant Field_GetAsDateTime(TField& Self) { return DateValue(Self.AsDateTime()); }
void Field_SetAsCurrency(TField& Self, const Variant& AValue) { Self.SetAsCurrency(AValue.AsCurrency()); }
void Field_SetAsVariant(TField& Self, const Variant& AValue) { Self.SetAsVariant(AValue); }
void Field_SetNewValue(TField& Self, const Variant& AValue) { Self.SetNewValue(AValue); }
void Field_SetDataSet(TField& Self, const Variant& AValue) {
  Self.SetDataSet(static_cast<TDataSet*>(ObjectFromAddress(AValue.AsInt64(), TDataSet::StaticClass())));
}

const TMemberRow kFieldMembers[] = {
    PropertyRow<&MemberGetter<&TField::AsBoolean>, &MemberSetter<&TField::SetAsBoolean>>("AsBoolean", "Boolean"),
    PropertyRow<&MemberGetter<&TField::AsCurrency>, &Field_SetAsCurrency>("AsCurrency", "Currency"),
    PropertyRow<&Field_GetAsDateTime, &MemberSetter<&TField::SetAsDateTime>>("AsDateTime", "TDateTime"),
    PropertyRow<&MemberGetter<&TField::AsFloat>, &MemberSetter<&TField::SetAsFloat>>("AsFloat", "Double"),
    PropertyRow<&MemberGetter<&TField::AsInteger>, &MemberSetter<&TField::SetAsInteger>>("AsInteger", "Integer"),
    PropertyRow<&MemberGetter<&TField::AsLargeInt>, &MemberSetter<&TField::SetAsLargeInt>>("AsLargeInt",
                                                                                              "Largeint"),
    PropertyRow<&MemberGetter<&TField::AsString>, &MemberSetter<&TField::SetAsString>>("AsString", "String"),
    PropertyRow<&MemberGetter<&TField::AsVariant>, &Field_SetAsVariant>("AsVariant", "Variant"),
    PropertyRow<&MemberGetter<&TField::AsVariant>, &Field_SetAsVariant>("Value", "Variant"),
    PropertyRow<&MemberGetter<&TField::Text>, &MemberSetter<&TField::SetText>>("Text", "string"),
    PropertyRow<&MemberGetter<&TField::IsNull>>("IsNull", "Boolean"),
    PropertyRow<&MemberGetter<&TField::OldValue>>("OldValue", "Variant"),
    PropertyRow<&MemberGetter<&TField::NewValue>, &Field_SetNewValue>("NewValue", "Variant"),
    PropertyRow<&MemberGetter<&TField::EditMask>, &MemberSetter<&TField::SetEditMask>>("EditMask", "string"),
    PropertyRow<&MemberGetter<&TField::DataSet>, &Field_SetDataSet>("DataSet", "TDataSet"),
    PropertyRow<&MemberGetter<&TField::DisplayName>>("DisplayName", "String"),
    PropertyRow<&MemberGetter<&TField::DisplayText>>("DisplayText", "String"),
    PropertyRow<&MemberGetter<&TField::FieldDef>>("FieldDef", "TFieldDef"),
    PropertyRow<&MemberGetter<&TField::FieldNo>>("FieldNo", "Longint"),
    PropertyRow<&MemberGetter<&TField::IsIndexField>>("IsIndexField", "Boolean"),
    PropertyRow<&MemberGetter<&TField::Size>, &MemberSetter<&TField::SetSize>>("Size", "Integer"),
    PropertyRow<&MemberGetter<&TField::CanModify>>("CanModify", "Boolean"),
    PropertyRow<&MemberGetter<&TField::Calculated>, &MemberSetter<&TField::SetCalculated>>("Calculated", "Boolean"),
    MethodRow<&MemberStub<&TField::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TField::IsBlob>>("function IsBlob: Boolean", 0),
    MethodRow<&MemberStub<&TField::FocusControl>>("procedure FocusControl", 0),
};

// --- TBlobField ----------------------------------------------------------------------------------

void BlobField_SetValue(TBlobField& Self, const Variant& AValue) { Self.SetAsString(VarToStr(AValue)); }

const TMemberRow kBlobFieldMembers[] = {
    MethodRow<&MemberStub<&TBlobField::LoadFromFile>>("procedure LoadFromFile(const FileName: string)", 1),
    MethodRow<&MemberStub<&TBlobField::LoadFromStream>>("procedure LoadFromStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TBlobField::SaveToFile>>("procedure SaveToFile(const FileName: string)", 1),
    MethodRow<&MemberStub<&TBlobField::SaveToStream>>("procedure SaveToStream(Stream: TStream)", 1),
    PropertyRow<&MemberGetter<&TBlobField::BlobSize>>("BlobSize", "Longint"),
    PropertyRow<&MemberGetter<&TBlobField::Modified>, &MemberSetter<&TBlobField::SetModified>>("Modified", "Boolean"),
    PropertyRow<&MemberGetter<&TBlobField::AsString>, &BlobField_SetValue>("Value", "string"),
    PropertyRow<&MemberGetter<&TBlobField::Transliterate>, &MemberSetter<&TBlobField::SetTransliterate>>(
        "Transliterate", "Boolean"),
};

// --- TFields ------------------------------------------------------------------------------------------

const TMemberRow kFieldsMembers[] = {
    MethodRow<&MemberStub<&TFields::Add>>("procedure Add(Field: TField)", 1),
    MethodRow<&MemberStub<&TFields::FindField>>("function FindField(const FieldName: string): TField", 1),
    MethodRow<&MemberStub<&TFields::FieldByName>>("function FieldByName(const FieldName: string): TField", 1),
    MethodRow<&MemberStub<&TFields::FieldByName>>("function FN(const FieldName: string): TField", 1),
    MethodRow<&MemberStub<&TFields::FieldByNumber>>("function FieldByNumber(FieldNo: Integer): TField", 1),
    MethodRow<&MemberStub<&TFields::GetFieldNames>>("procedure GetFieldNames(List: TStrings)", 1),
    MethodRow<&MemberStub<&TFields::IndexOf>>("function IndexOf(Field: TField): Integer", 1),
    MethodRow<&MemberStub<&TFields::Remove>>("procedure Remove(Field: TField)", 1),
    PropertyRow<&MemberGetter<&TFields::Count>>("Count", "Integer"),
    PropertyRow<&MemberGetter<&TFields::DataSet>>("DataSet", "TDataSet"),
    IndexedRow<&MemberStub<&TFields::Fields>, &MemberStub<&TFields::SetFields, NilObjects>>("Fields", "TField",
                                                                                            "Integer"),
};

// --- TParam ---------------------------------------------------------------------------------------------

Variant Param_GetAsDateTime(TParam& Self) { return DateValue(Self.AsDateTime()); }
void Param_SetAsCurrency(TParam& Self, const Variant& AValue) { Self.SetAsCurrency(AValue.AsCurrency()); }
void Param_SetValue(TParam& Self, const Variant& AValue) { Self.SetValue(AValue); }
Variant Param_GetAsBlob(TParam& Self) {
  const TBytes bytes = Self.AsBlob();
  Variant array = VarArrayCreate({0, static_cast<Integer>(bytes.size()) - 1}, varVariant);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    VarArrayPut(array, ResultOf<Byte>(bytes[i]), {static_cast<Integer>(i)});
  return array;
}
void Param_SetAsBlob(TParam& Self, const Variant& AValue) {
  TBytes bytes;
  if (AValue.IsArray()) {
    const Integer lo = VarArrayLowBound(AValue, 1), hi = VarArrayHighBound(AValue, 1);
    for (Integer i = lo; i <= hi; ++i) bytes.push_back(static_cast<Byte>(VarArrayGet(AValue, {i}).AsInteger()));
  } else {
    const AnsiString text = VarToStr(AValue);
    bytes.assign(text.begin(), text.end());
  }
  Self.SetAsBlob(bytes);
}

const TMemberRow kParamMembers[] = {
    MethodRow<&MemberStub<&TParam::Clear>>("procedure Clear", 0),
    PropertyRow<&MemberGetter<&TParam::AsBoolean>, &MemberSetter<&TParam::SetAsBoolean>>("AsBoolean", "Boolean"),
    PropertyRow<&MemberGetter<&TParam::AsCurrency>, &Param_SetAsCurrency>("AsCurrency", "Currency"),
    PropertyRow<&Param_GetAsDateTime, &MemberSetter<&TParam::SetAsDateTime>>("AsDateTime", "TDateTime"),
    PropertyRow<&MemberGetter<&TParam::AsFloat>, &MemberSetter<&TParam::SetAsFloat>>("AsFloat", "Double"),
    PropertyRow<&Param_GetAsDateTime, &MemberSetter<&TParam::SetAsDate>>("AsDate", "TDateTime"),
    PropertyRow<&Param_GetAsDateTime, &MemberSetter<&TParam::SetAsTime>>("AsTime", "TDateTime"),
    PropertyRow<&MemberGetter<&TParam::AsInteger>, &MemberSetter<&TParam::SetAsInteger>>("AsInteger", "Integer"),
    PropertyRow<&MemberGetter<&TParam::AsLargeInt>, &MemberSetter<&TParam::SetAsLargeInt>>("AsLargeInt",
                                                                                              "Largeint"),
    PropertyRow<&MemberGetter<&TParam::AsString>, &MemberSetter<&TParam::SetAsString>>("AsString", "String"),
    PropertyRow<&MemberGetter<&TParam::Value>, &Param_SetValue>("Value", "Variant"),
    PropertyRow<&MemberGetter<&TParam::Text>, &MemberSetter<&TParam::SetText>>("Text", "string"),
    PropertyRow<&MemberGetter<&TParam::IsNull>>("IsNull", "Boolean"),
    PropertyRow<&Param_GetAsBlob, &Param_SetAsBlob>("AsBlob", "TBlobData"),
};

// --- TParams -----------------------------------------------------------------------------------------------

Variant Params_ValuesGet(TParams& Self, TArgs& A) { return Self.ParamValues(A.Str(0)); }
Variant Params_ValuesSet(TParams& Self, TArgs& A) {
  Self.SetParamValues(A.Str(0), A[1]);
  return Variant();
}

const TMemberRow kParamsMembers[] = {
    MethodRow<&MemberStub<&TParams::AssignValues>>("procedure AssignValues(Value: TParams)", 1),
    MethodRow<&MemberStub<&TParams::AddParam>>("procedure AddParam(Value: TParam)", 1),
    MethodRow<&MemberStub<&TParams::RemoveParam>>("procedure RemoveParam(Value: TParam)", 1),
    MethodRow<&MemberStub<&TParams::CreateParam>>(
        "function CreateParam(FldType: TFieldType; const ParamName: string; ParamType: TParamType): TParam", 3),
    MethodRow<&MemberStub<&TParams::GetParamList>>("procedure GetParamList(List: TList; const ParamNames: string)", 2),
    MethodRow<&MemberStub<&TParams::IsEqual>>("function IsEqual(Value: TParams): Boolean", 1),
    MethodRow<&MemberStub<&TParams::ParamByName>>("function ParamByName(const Value: string): TParam", 1),
    MethodRow<&MemberStub<&TParams::ParamByName>>("function PN(const Value: string): TParam", 1),
    MethodRow<&MemberStub<&TParams::FindParam>>("function FindParam(const Value: string): TParam", 1),
    IndexedRow<&MemberStub<&TParams::Items>, &MemberStub<&TParams::SetItems, NilObjects>>("Items", "TParam", "Integer"),
    IndexedRow<&Params_ValuesGet, &Params_ValuesSet>("ParamValues", "Variant", "String"),
};

// --- TDataSet --------------------------------------------------------------------------------------------------

Variant DataSet_GetFieldList(TDataSet& Self, TArgs& A) {
  Self.GetFieldList(A.Obj<TList>(0), A.Str(1));
  return Variant();
}
Variant DataSet_Locate(TDataSet& Self, TArgs& A) {
  return Self.Locate(A.Str(0), A[1], ScriptSetArg<TLocateOptions>(A, 2, 4));
}
// Bits 0 and 1 of the first byte: rmExact and rmCenter.
Variant DataSet_Resync(TDataSet& Self, TArgs& A) {
  const TVpSetStorage* storage = SetStorageFromAddress(A[0].AsInt64());
  Self.Resync(TResyncMode::FromBits(storage->Bits[0] & 3));
  return Variant();
}
Variant DataSet_FieldValuesGet(TDataSet& Self, TArgs& A) { return Self.FieldValues(A.Str(0)); }
Variant DataSet_FieldValuesSet(TDataSet& Self, TArgs& A) {
  Self.SetFieldValues(A.Str(0), A[1]);
  return Variant();
}
void DataSet_SetFieldDefs(TDataSet& Self, const Variant& AValue) {
  Self.SetFieldDefs(static_cast<TFieldDefs*>(ObjectFromAddress(AValue.AsInt64(), TFieldDefs::StaticClass())));
}

const TMemberRow kDataSetMembers[] = {
    MethodRow<&MemberStub<&TDataSet::Append>>("procedure Append", 0),
    MethodRow<&MemberStub<&TDataSet::Cancel>>("procedure Cancel", 0),
    MethodRow<&MemberStub<&TDataSet::ClearFields>>("procedure ClearFields", 0),
    MethodRow<&MemberStub<&TDataSet::Close>>("procedure Close", 0),
    MethodRow<&MemberStub<&TDataSet::ControlsDisabled>>("function  ControlsDisabled: Boolean", 0),
    MethodRow<&MemberStub<&TDataSet::CreateBlobStream>>(
        "function CreateBlobStream(Field: TField; Mode: TBlobStreamMode): TStream", 2),
    MethodRow<&MemberStub<&TDataSet::Delete>>("procedure Delete", 0),
    MethodRow<&MemberStub<&TDataSet::DisableControls>>("procedure DisableControls", 0),
    MethodRow<&MemberStub<&TDataSet::Edit>>("procedure Edit", 0),
    MethodRow<&MemberStub<&TDataSet::EnableControls>>("procedure EnableControls", 0),
    MethodRow<&MemberStub<&TDataSet::FieldByName>>("function FieldByName(const FieldName: string): TField", 1),
    MethodRow<&MemberStub<&TDataSet::FieldByName>>("function FN(const FieldName: string): TField", 1),
    MethodRow<&MemberStub<&TDataSet::FindField>>("function FindField(const FieldName: string): TField", 1),
    MethodRow<&MemberStub<&TDataSet::FindField>>("function FF(const FieldName: string): TField", 1),
    MethodRow<&MemberStub<&TDataSet::FindFirst>>("function FindFirst: Boolean", 0),
    MethodRow<&MemberStub<&TDataSet::FindLast>>("function FindLast: Boolean", 0),
    MethodRow<&MemberStub<&TDataSet::FindNext>>("function FindNext: Boolean", 0),
    MethodRow<&MemberStub<&TDataSet::FindPrior>>("function FindPrior: Boolean", 0),
    MethodRow<&MemberStub<&TDataSet::First>>("procedure First", 0),
    MethodRow<&DataSet_GetFieldList>("procedure GetFieldList(List: TList; const FieldNames: string)", 2),
    MethodRow<&MemberStub<&TDataSet::GetFieldNames>>("procedure GetFieldNames(List: TStrings)", 1),
    MethodRow<&MemberStub<&TDataSet::Insert>>("procedure Insert", 0),
    MethodRow<&MemberStub<&TDataSet::IsEmpty>>("function IsEmpty: Boolean", 0),
    MethodRow<&MemberStub<&TDataSet::IsLinkedTo>>("function IsLinkedTo(DataSource: TDataSource): Boolean", 1),
    MethodRow<&MemberStub<&TDataSet::IsSequenced>>("function IsSequenced: Boolean", 0),
    MethodRow<&MemberStub<&TDataSet::Last>>("procedure Last", 0),
    MethodRow<&DataSet_Locate>(
        "function Locate(const KeyFields: string; const KeyValues: Variant; Options: TLocateOptions): Boolean", 3),
    MethodRow<&MemberStub<&TDataSet::MoveBy>>("function MoveBy(Distance: Integer): Integer", 1),
    MethodRow<&MemberStub<&TDataSet::Next>>("procedure Next", 0),
    MethodRow<&MemberStub<&TDataSet::Open>>("procedure Open", 0),
    MethodRow<&MemberStub<&TDataSet::Post>>("procedure Post", 0),
    MethodRow<&MemberStub<&TDataSet::Prior>>("procedure Prior", 0),
    MethodRow<&MemberStub<&TDataSet::Refresh>>("procedure Refresh", 0),
    MethodRow<&DataSet_Resync>("procedure Resync(Mode: TResyncMode)", 1),
    MethodRow<&MemberStub<&TDataSet::UpdateCursorPos>>("procedure UpdateCursorPos", 0),
    MethodRow<&MemberStub<&TDataSet::UpdateRecord>>("procedure UpdateRecord", 0),
    MethodRow<&MemberStub<&TDataSet::UpdateStatus>>("function UpdateStatus: TUpdateStatus", 0),
    MethodRow<&DataSet_BookmarkValid>("function BookmarkValid(ABookmark: TBookmark): Boolean", 1),
    MethodRow<&DataSet_FreeBookmark>("procedure FreeBookmark(ABookmark: TBookmark)", 1),
    MethodRow<&DataSet_GetBookmark>("function GetBookmark: TBookmark", 0),
    MethodRow<&DataSet_GotoBookmark>("procedure GotoBookmark(ABookmark: TBookmark)", 1),
    PropertyRow<&MemberGetter<&TDataSet::FieldDefs>, &DataSet_SetFieldDefs>("FieldDefs", "TFieldDefs"),
    PropertyRow<&MemberGetter<&TDataSet::Bof>>("Bof", "Boolean"),
    PropertyRow<&MemberGetter<&TDataSet::CanModify>>("CanModify", "Boolean"),
    PropertyRow<&MemberGetter<&TDataSet::Eof>>("Eof", "Boolean"),
    PropertyRow<&MemberGetter<&TDataSet::FieldCount>>("FieldCount", "Integer"),
    PropertyRow<&MemberGetter<&TDataSet::Fields>>("Fields", "TFields"),
    IndexedRow<&DataSet_FieldValuesGet, &DataSet_FieldValuesSet>("FieldValues", "Variant", "string"),
    PropertyRow<&MemberGetter<&TDataSet::Found>>("Found", "Boolean"),
    PropertyRow<&MemberGetter<&TDataSet::IsUniDirectional>>("IsUniDirectional", "Boolean"),
    PropertyRow<&MemberGetter<&TDataSet::Modified>>("Modified", "Boolean"),
    PropertyRow<&MemberGetter<&TDataSet::RecordCount>>("RecordCount", "Integer"),
    PropertyRow<&MemberGetter<&TDataSet::RecNo>, &MemberSetter<&TDataSet::SetRecNoValue>>("RecNo", "Integer"),
    PropertyRow<&MemberGetter<&TDataSet::State>>("State", "TDataSetState"),
};

// --- TCustomConnection ------------------------------------------------------------------------------------------

Variant Connection_Close(TCustomConnection& Self, TArgs&) {
  Self.Close(false);
  return Variant();
}

const TMemberRow kConnectionMembers[] = {
    MethodRow<&Connection_Close>("procedure Close", 0),
    MethodRow<&MemberStub<&TCustomConnection::Open>>("procedure Open", 0),
    PropertyRow<&MemberGetter<&TCustomConnection::DataSetCount>>("DataSetCount", "Longint"),
    IndexedRow<&MemberStub<&TCustomConnection::DataSets>>("DataSets", "TDataSet", "Longint"),
};

// --- The table ---------------------------------------------------------------------------------------------------

const TAliasRow kAliases[] = {{"TBlobData", btString}, {"TEditMask", btString}, {"TBookMark", btInt}};

const TTypeRow kTypes[] = {
    TypeRow<TFieldType>(),
    TypeRow<TDataSetState>(),
    TypeRow<TDataEvent>(),
    TypeRow<TUpdateStatus>(),
    TypeRow<TUpdateStatusSet>(),
    TypeRow<TUpdateAction>(),
    TypeRow<TUpdateMode>(),
    TypeRow<TUpdateKind>(),
    TypeRow<TIndexOption>(),
    TypeRow<TIndexOptions>(),
    TypeRow<TFieldKind>(),
    TypeRow<TFieldKinds>(),
    {.TypeInfo = &TypeInfoTBlobType},
    TypeRow<TParamType>(),
    TypeRow<TParamTypes>(),
    TypeRow<TDataAction>(),
    TypeRow<TBlobStreamMode>(),
    TypeRow<TLocateOption>(),
    TypeRow<TLocateOptions>(),
    TypeRow<TFilterOption>(),
    TypeRow<TFilterOptions>(),
    TypeRow<TResyncMode>(),
};

const TClassRow kClasses[] = {
    BareClassRow<EDatabaseError>(),
    BareClassRow<EUpdateError>(),
    ClassRow<TFieldDef>("", kFieldDefMembers),
    ClassRow<TFieldDefs>("", kFieldDefsMembers),
    ClassRow<TFields>("", kFieldsMembers),
    BareClassRow<TLookupList>(),
    ClassRow<TCustomConnection>("", kConnectionMembers),
    ClassRow<TField>("", kFieldMembers),
    BareClassRow<TStringField>(),
    BareClassRow<TWideStringField>(),
    BareClassRow<TNumericField>(),
    BareClassRow<TIntegerField>(),
    BareClassRow<TSmallintField>(),
    BareClassRow<TLargeintField>(),
    BareClassRow<TLongintField>(),
    BareClassRow<TWordField>(),
    BareClassRow<TAutoIncField>(),
    BareClassRow<TFloatField>(),
    BareClassRow<TCurrencyField>(),
    BareClassRow<TBooleanField>(),
    BareClassRow<TDateTimeField>(),
    BareClassRow<TDateField>(),
    BareClassRow<TTimeField>(),
    BareClassRow<TBinaryField>(),
    BareClassRow<TBytesField>(),
    BareClassRow<TVarBytesField>(),
    BareClassRow<TBCDField>(),
    ClassRow<TBlobField>("", kBlobFieldMembers),
    BareClassRow<TMemoField>(),
    BareClassRow<TWideMemoField>(),
    BareClassRow<TGraphicField>(),
    BareClassRow<TVariantField>(),
    BareClassRow<TGuidField>(),
    BareClassRow<TDataLink>(),
    BareClassRow<TDetailDataLink>(),
    BareClassRow<TMasterDataLink>(),
    BareClassRow<TDataSource>(),
    BareClassRow<TCheckConstraint>(),
    BareClassRow<TCheckConstraints>(),
    ClassRow<TParam>("", kParamMembers),
    ClassRow<TParams>("", kParamsMembers),
    ClassRow<TDataSet>("", kDataSetMembers),
};

// The two elements of TResyncMode, whose enumeration has no name (small
// integer constants are ShortInt values, as the platform types literals).
const TConstRow kConsts[] = {
    IntConstRow("rmExact", "Integer", varShortInt, 0),
    IntConstRow("rmCenter", "Integer", varShortInt, 1),
};

const TEventRow kEvents[] = {
    EventRow<TDataSetNotifyEvent, TDataSetNotifyHandler>(),
    EventRow<TFilterRecordEvent, TFilterRecordHandler>(),
    EventRow<TFieldNotifyEvent, TFieldNotifyHandler>(),
    EventRow<TDataSetErrorEvent, TDataSetErrorHandler>(),
};

const TBindingTable kTable{
    .Aliases = kAliases, .Types = kTypes, .Classes = kClasses, .Consts = kConsts, .Events = kEvents};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TDataImport, kTable)

void RegisterDataImporter() { SetBuiltInImporter(biData, TDataImport::StaticClass()); }

void UnregisterDataImporter() { SetBuiltInImporter(biData, nullptr); }
