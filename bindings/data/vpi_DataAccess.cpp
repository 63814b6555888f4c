#include "bindings/data/vpi_DataAccess.h"

#include "bindings/data/vpi_DB.h"
#include "dbf/xdbf.h"
#include "dbf/xdbf_langdrv.h"
#include "platform/bufdataset/bufdataset.h"
#include "platform/dataset/memds.h"
#include "platform/dataset/sdfdata.h"

namespace {

// --- TxDbf ------------------------------------------------------------------------------------

// The search type is passed as its low 8 bits.
Variant Dbf_SearchKey(TxDbf& Self, TArgs& A) {
  return Self.SearchKey(A[0], static_cast<TSearchKeyType>(A.Int64(1) & 0xFF), A.Bool(2));
}
Variant Dbf_SetRange(TxDbf& Self, TArgs& A) {
  Self.SetRange(A[0], A[1], A.Bool(2));
  return Variant();
}
Variant Dbf_AddIndex(TxDbf& Self, TArgs& A) {
  Self.AddIndex(A.Str(0), A.Str(1), ScriptSetArg<TIndexOptions>(A, 2, 4), A.Str(3));
  return Variant();
}
Variant Dbf_GetFileNames(TxDbf& Self, TArgs& A) {
  Self.GetFileNames(A.Obj<TStrings>(0), ScriptSetArg<TDbfFileNames>(A, 1, 1));
  return Variant();
}
Variant Dbf_UpdateIndexDefs(TxDbf& Self, TArgs&) {
  Self.IndexDefs()->Update();
  return Variant();
}

const TMemberRow kDbfMembers[] = {
    PropertyRow<&MemberGetter<&TxDbf::RecordCount>>("RecordCount", "Integer"),
    PropertyRow<&MemberGetter<&TxDbf::LanguageID>, &MemberSetter<&TxDbf::SetLanguageID>>("LanguageID", "Byte"),
    PropertyRow<&MemberGetter<&TxDbf::LanguageStr>>("LanguageStr", "string"),
    PropertyRow<&MemberGetter<&TxDbf::AbsolutePath>>("AbsolutePath", "string"),
    PropertyRow<&MemberGetter<&TxDbf::DbfFieldDefs>>("DbfFieldDefs", "TDbfFieldDefs"),
    PropertyRow<&MemberGetter<&TxDbf::PhysicalRecNo>, &MemberSetter<&TxDbf::SetPhysicalRecNo>>("PhysicalRecNo",
                                                                                               "Integer"),
    PropertyRow<&MemberGetter<&TxDbf::CodePage>>("CodePage", "Cardinal"),
    PropertyRow<&MemberGetter<&TxDbf::ExactRecordCount>>("ExactRecordCount", "Integer"),
    PropertyRow<&MemberGetter<&TxDbf::PhysicalRecordCount>>("PhysicalRecordCount", "Integer"),
    PropertyRow<&MemberGetter<&TxDbf::KeySize>>("KeySize", "Integer"),
    PropertyRow<&MemberGetter<&TxDbf::DisableResyncOnPost>, &MemberSetter<&TxDbf::SetDisableResyncOnPost>>(
        "DisableResyncOnPost", "Boolean"),
    MethodRow<&MemberStub<&TxDbf::CreateTable>>("procedure CreateTable", 0),
    MethodRow<&MemberStub<&TxDbf::CreateTableEx, NilObjects>>("procedure CreateTableEx(ADbfFieldDefs: TDbfFieldDefs)",
                                                              1),
    MethodRow<&MemberStub<&TxDbf::RecNo>>("function RecNo: Integer", 0),
    MethodRow<&MemberStub<&TxDbf::CopyFrom>>(
        "procedure CopyFrom(DataSet: TDataSet; FileName: string; DateTimeAsString: Boolean; Level: Integer)", 4),
    MethodRow<&Dbf_SearchKey>(
        "function SearchKey(Key: Variant; SearchType: TSearchKeyType; KeyIsANSI: boolean = false): Boolean", 3),
    MethodRow<&Dbf_SetRange>("procedure SetRange(LowRange: Variant; HighRange: Variant; KeyIsANSI: boolean = false)",
                             3),
    MethodRow<&MemberStub<&TxDbf::GetIndexNames>>("procedure GetIndexNames(Strings: TStrings)", 1),
    MethodRow<&MemberStub<&TxDbf::GetAllIndexFiles>>("procedure GetAllIndexFiles(Strings: TStrings)", 1),
    MethodRow<&MemberStub<&TxDbf::OpenIndexFile>>("procedure OpenIndexFile(IndexFile: string)", 1),
    MethodRow<&MemberStub<&TxDbf::DeleteIndex>>("procedure DeleteIndex(const AIndexName: string)", 1),
    MethodRow<&MemberStub<&TxDbf::CloseIndexFile>>("procedure CloseIndexFile(const AIndexName: string)", 1),
    MethodRow<&MemberStub<&TxDbf::RepageIndexFile>>("procedure RepageIndexFile(const AIndexFile: string)", 1),
    MethodRow<&MemberStub<&TxDbf::CompactIndexFile>>("procedure CompactIndexFile(const AIndexFile: string)", 1),
    MethodRow<&Dbf_AddIndex>(
        "procedure AddIndex(const AIndexName, AFields: String; Options: TIndexOptions; const DescFields: String='')",
        4),
    MethodRow<&MemberStub<&TxDbf::IsDeleted>>("function  IsDeleted: Boolean", 0),
    MethodRow<&MemberStub<&TxDbf::Undelete>>("procedure Undelete", 0),
    MethodRow<&MemberStub<&TxDbf::PackTable>>("procedure PackTable", 0),
    MethodRow<&MemberStub<&TxDbf::EmptyTable>>("procedure EmptyTable", 0),
    MethodRow<&MemberStub<&TxDbf::RegenerateIndexes>>("procedure RegenerateIndexes", 0),
    MethodRow<&MemberStub<&TxDbf::CancelRange>>("procedure CancelRange", 0),
    MethodRow<&MemberStub<&TxDbf::CheckMasterRange>>("procedure CheckMasterRange", 0),
    MethodRow<&Dbf_UpdateIndexDefs>("procedure UpdateIndexDefs", 0),
    MethodRow<&Dbf_GetFileNames>("procedure GetFileNames(Strings: TStrings; Files: TDbfFileNames)", 2),
    MethodRow<&MemberStub<&TxDbf::TryExclusive>>("procedure TryExclusive", 0),
    MethodRow<&MemberStub<&TxDbf::EndExclusive>>("procedure EndExclusive", 0),
    MethodRow<&MemberStub<&TxDbf::LockTable>>("function  LockTable(const Wait: Boolean): Boolean", 1),
    MethodRow<&MemberStub<&TxDbf::UnlockTable>>("procedure UnlockTable", 0),
    MethodRow<&MemberStub<&TxDbf::RestructureTable, NilObjects>>(
        "procedure RestructureTable(ADbfFieldDefs: TDbfFieldDefs; Pack: Boolean)", 2),
};

// --- TDbfGlobals -----------------------------------------------------------------------------------

Variant Globals_GetOpenCodePage(TDbfGlobals& Self) { return Self.DefaultOpenCodePage; }
void Globals_SetOpenCodePage(TDbfGlobals& Self, const Variant& AValue) {
  Self.DefaultOpenCodePage = static_cast<Integer>(AValue.AsInt64());
}
void Globals_SetCreateCodePage(TDbfGlobals& Self, const Variant& AValue) {
  Self.SetDefaultCreateCodePage(static_cast<Integer>(AValue.AsInt64()));
}
Variant Globals_GetCreateLangId(TDbfGlobals& Self) { return ResultOf<Byte>(Self.DefaultCreateLangId); }
void Globals_SetCreateLangId(TDbfGlobals& Self, const Variant& AValue) {
  Self.DefaultCreateLangId = static_cast<Byte>(AValue.AsInt64());
}

const TMemberRow kGlobalsMembers[] = {
    PropertyRow<&Globals_GetOpenCodePage, &Globals_SetOpenCodePage>("DefaultOpenCodePage", "Integer"),
    PropertyRow<&MemberGetter<&TDbfGlobals::GetDefaultCreateCodePage>, &Globals_SetCreateCodePage>(
        "DefaultCreateCodePage", "Integer"),
    PropertyRow<&Globals_GetCreateLangId, &Globals_SetCreateLangId>("DefaultCreateLangId", "Byte"),
};

// --- TDbfFieldDefs and TDbfIndexDefs ---------------------------------------------------------------

// Always a TDbfFieldDefs, whatever type is being constructed.
Variant FieldDefs_Create(TArgs& A) { return ResultOf(new TDbfFieldDefs(A.Obj<TPersistent>(0, true))); }
Variant FieldDefs_Add(TDbfFieldDefs& Self, TArgs& A) {
  Self.Add(A.Str(0), A.Get<TFieldType>(1), A.Int(2), A.Bool(3));
  return Variant();
}

const TMemberRow kDbfFieldDefsMembers[] = {
    MethodRow<&MemberStub<&TDbfFieldDefs::AddFieldDef>>("function AddFieldDef: TDbfFieldDef", 0),
    IndexedRow<&MemberStub<&TDbfFieldDefs::Items>>("Items", "TDbfFieldDef", "Integer"),
    MethodRow<&FieldDefs_Create>("constructor Create(Owner: TPersistent)", 1),
    MethodRow<&FieldDefs_Add>(
        "procedure Add(const Name: string; DataType: TFieldType; Size: Integer = 0; Required: Boolean = False)", 4),
};

// Always a TDbfIndexDefs owned by the table, whatever type is being constructed.
Variant IndexDefs_Create(TArgs& A) { return ResultOf(new TDbfIndexDefs(A.Obj<TxDbf>(0, true))); }

const TMemberRow kDbfIndexDefsMembers[] = {
    MethodRow<&IndexDefs_Create>("constructor Create(AOwner: TxDbf)", 1),
    MethodRow<&MemberStub<&TDbfIndexDefs::Add>>("function  Add: TDbfIndexDef", 0),
    MethodRow<&MemberStub<&TDbfIndexDefs::GetIndexByName>>("function  GetIndexByName(const Name: string): TDbfIndexDef",
                                                           1),
    MethodRow<&MemberStub<&TDbfIndexDefs::GetIndexByField>>(
        "function  GetIndexByField(const Name: string): TDbfIndexDef", 1),
    MethodRow<&MemberStub<&TDbfIndexDefs::Update>>("procedure Update", 0),
    IndexedRow<&MemberStub<&TDbfIndexDefs::Items>, &MemberStub<&TDbfIndexDefs::SetItems, NilObjects>>(
        "Items", "TDbfIndexDef", "Integer"),
};

// --- TBufDataset, TFixedFormatDataSet, TMemDataset -------------------------------------------------

const TMemberRow kBufDatasetMembers[] = {
    MethodRow<&MemberStub<&TBufDataset::CreateDataset>>("procedure CreateDataset", 0),
    MethodRow<&MemberStub<&TBufDataset::LoadFromStream>>(
        "procedure LoadFromStream(AStream : TStream; Format: TDataPacketFormat = dfAny)", 2),
    MethodRow<&MemberStub<&TBufDataset::SaveToStream>>(
        "procedure SaveToStream(AStream : TStream; Format: TDataPacketFormat = dfBinary)", 2),
    MethodRow<&MemberStub<&TBufDataset::LoadFromFile>>(
        "procedure LoadFromFile(AFileName: string = ''; Format: TDataPacketFormat = dfAny)", 2),
    MethodRow<&MemberStub<&TBufDataset::SaveToFile>>(
        "procedure SaveToFile(AFileName: string = ''; Format: TDataPacketFormat = dfBinary)", 2),
};

Variant Fixed_GetRecordLength(TFixedFormatDataSet& Self) { return ResultOf<Cardinal>(Self.DefaultRecordLength); }
void Fixed_SetRecordLength(TFixedFormatDataSet& Self, const Variant& AValue) {
  Self.DefaultRecordLength = static_cast<Cardinal>(AValue.AsInt64());
}

const TMemberRow kFixedFormatMembers[] = {
    MethodRow<&MemberStub<&TFixedFormatDataSet::RemoveBlankRecords>>("procedure RemoveBlankRecords", 0),
    MethodRow<&MemberStub<&TFixedFormatDataSet::RemoveExtraColumns>>("procedure RemoveExtraColumns", 0),
    MethodRow<&MemberStub<&TFixedFormatDataSet::SaveFileAs>>("procedure SaveFileAs(strFileName : String)", 1),
    MethodRow<&MemberStub<&TFixedFormatDataSet::LoadFromStream>>("procedure LoadFromStream(Stream :TStream)", 1),
    MethodRow<&MemberStub<&TFixedFormatDataSet::SavetoStream>>("procedure SavetoStream(Stream :TStream)", 1),
    PropertyRow<&Fixed_GetRecordLength, &Fixed_SetRecordLength>("DefaultRecordLength", "Cardinal"),
};

const TMemberRow kMemDatasetMembers[] = {
    MethodRow<&MemberStub<&TMemDataset::CreateTable>>("procedure CreateTable", 0),
    MethodRow<&MemberStub<&TMemDataset::DataSize>>("function DataSize: Integer", 0),
    MethodRow<&MemberStub<&TMemDataset::Clear>>("procedure Clear(ClearDefs : Boolean)", 1),
    MethodRow<&MemberStub<&TMemDataset::SaveToFile>>("procedure SaveToFile(AFileName : String; SaveData : Boolean)", 2),
    MethodRow<&MemberStub<&TMemDataset::SaveToStream>>("procedure SaveToStream(F : TStream; SaveData : Boolean)", 2),
    MethodRow<&MemberStub<&TMemDataset::LoadFromStream>>("procedure LoadFromStream(F : TStream)", 1),
    MethodRow<&MemberStub<&TMemDataset::LoadFromFile>>("procedure LoadFromFile(AFileName : String)", 1),
    MethodRow<&MemberStub<&TMemDataset::CopyFromDataset>>(
        "procedure CopyFromDataset(DataSet : TDataSet; CopyData : Boolean)", 2),
    PropertyRow<&MemberGetter<&TMemDataset::FileModified>>("FileModified", "Boolean"),
};

// --- Routines ----------------------------------------------------------------------------------------

Variant Routine_DBFGlobals(TArgs&) { return ResultOf(DBFGlobals); }
// The low 8 bits of the argument are the language-driver id.
Variant Routine_LangIdToCodePage(TArgs& A) {
  return ResultOf<Cardinal>(LangIdToCodePage(static_cast<Byte>(A.Int64(0) & 0xFF)));
}

const TMemberRow kRoutines[] = {
    MethodRow<&Routine_DBFGlobals>("function DBFGlobals: TDbfGlobals", 0),
    MethodRow<&Routine_LangIdToCodePage>("function dbfLangIDToCodePage(LangID: Cardinal): Cardinal", 1),
};

// --- The table ---------------------------------------------------------------------------------------

const TTypeRow kTypes[] = {
    TypeRow<TDbfFileName>(),    TypeRow<TDbfFileNames>(),       TypeRow<TDbfLanguageAction>(),
    TypeRow<TDbfOpenMode>(),    TypeRow<TDbfStorage>(),         TypeRow<TDbfTranslationMode>(),
    TypeRow<TSearchKeyType>(),  TypeRow<TDataPacketFormat>(),
};

const TClassRow kClasses[] = {
    ClassRow<TBufDataset>("", kBufDatasetMembers),
    ClassRow<TDbfIndexDefs>("", kDbfIndexDefsMembers),
    ClassRow<TDbfFieldDefs>("", kDbfFieldDefsMembers),
    ClassRow<TDbfGlobals>("", kGlobalsMembers),
    ClassRow<TxDbf>("", kDbfMembers),
    BareClassRow<TDbfIndexDef>(),
    BareClassRow<TDbfFieldDef>(),
    ClassRow<TFixedFormatDataSet>("", kFixedFormatMembers),
    BareClassRow<TSdfDataSet>(),
    ClassRow<TMemDataset>("", kMemDatasetMembers),
};

// Small integer constants are ShortInt and Byte values, as the platform
// types literals.
const TConstRow kConsts[] = {
    IntConstRow("FoxLangId_Russia_866", "Integer", varShortInt, 101),
    IntConstRow("FoxLangId_Russia_1251", "Integer", varByte, 201),
};

const TBindingTable kTable{.Types = kTypes, .Classes = kClasses, .Consts = kConsts, .Routines = kRoutines};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TDataAccImport, kTable)

void RegisterDataAccImporter() {
  SetBuiltInImporter(biDataAcc, TDataAccImport::StaticClass());
}

void UnregisterDataAccImporter() { SetBuiltInImporter(biDataAcc, nullptr); }
