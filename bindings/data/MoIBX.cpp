#include "bindings/data/MoIBX.h"

#include "bindings/data/vpi_DB.h"

VP_IMPLEMENT_CLASS(TIBDatabaseLoginEventHandler)
VP_IMPLEMENT_CLASS(TIBUpdateRecordEventHandler)
VP_IMPLEMENT_CLASS(TSQLEventHandler)
VP_IMPLEMENT_CLASS(TLoginEventHandler)
VP_IMPLEMENT_CLASS(TIBUpdateErrorEventHandler)

void TIBUpdateErrorEventHandler::CallHandler(void* AData, TDataSet* DataSet, EDatabaseError* E,
                                             TUpdateKind UpdateKind, TIBUpdateAction& UpdateAction) {
  TVpEventHandler* handler = vp_detail::LiveEventHandler(AData);
  if (!handler) return;
  handler->Fire([&] {
    handler->Param(0)->SetValue(ObjectToAddress(DataSet));
    handler->Param(1)->SetValue(ObjectToAddress(E));
    handler->Param(2)->SetValue(static_cast<Int64>(static_cast<Integer>(UpdateKind)));
    handler->Param(3)->SetValue(static_cast<Int64>(static_cast<Byte>(UpdateAction)));
    Variant result;
    handler->Execute(result);
    Variant action;
    handler->Param(3)->Evaluate(action);
    // The low byte, as the enumeration is stored.
    UpdateAction = static_cast<TIBUpdateAction>(static_cast<Byte>(action.AsInt64() & 0xFF));
  });
}

void TIBUpdateRecordEventHandler::CallHandler(void* AData, TDataSet* DataSet, TUpdateKind UpdateKind,
                                              TIBUpdateAction& UpdateAction) {
  TVpEventHandler* handler = vp_detail::LiveEventHandler(AData);
  if (!handler) return;
  handler->Fire([&] {
    handler->Param(0)->SetValue(ObjectToAddress(DataSet));
    handler->Param(1)->SetValue(static_cast<Int64>(static_cast<Integer>(UpdateKind)));
    handler->Param(2)->SetValue(static_cast<Int64>(static_cast<Byte>(UpdateAction)));
    Variant result;
    handler->Execute(result);
    Variant action;
    handler->Param(2)->Evaluate(action);
    // The low byte, as the enumeration is stored.
    UpdateAction = static_cast<TIBUpdateAction>(static_cast<Byte>(action.AsInt64() & 0xFF));
  });
}

namespace {

// --- TIBDatabase ------------------------------------------------------------------------------

Variant Db_GenID(TIBDatabase& Self, TArgs& A) { return ResultOf<Int64>(Self.GenID(A.Str(0), A.Int(1))); }

const TMemberRow kDatabaseMembers[] = {
    MethodRow<&MemberStub<&TIBDatabase::CloseDataSets>>("procedure CloseDataSets", 0),
    MethodRow<&MemberStub<&TIBDatabase::CheckActive>>("procedure CheckActive", 0),
    MethodRow<&MemberStub<&TIBDatabase::CheckInactive>>("procedure CheckInactive", 0),
    MethodRow<&MemberStub<&TIBDatabase::CreateDatabase>>("procedure CreateDatabase", 0),
    MethodRow<&MemberStub<&TIBDatabase::DropDatabase>>("procedure DropDatabase", 0),
    MethodRow<&MemberStub<&TIBDatabase::ForceClose>>("procedure ForceClose", 0),
    MethodRow<&MemberStub<&TIBDatabase::GetFieldNames>>(
        "procedure GetFieldNames(const TableName: string; List: TStrings)", 2),
    MethodRow<&MemberStub<&TIBDatabase::GetTableNames>>(
        "procedure GetTableNames(List: TStrings; SystemTables: Boolean = False)", 2),
    MethodRow<&MemberStub<&TIBDatabase::IndexOfDBConst>>("function IndexOfDBConst(st: String): Integer", 1),
    MethodRow<&MemberStub<&TIBDatabase::TestConnected>>("function TestConnected: Boolean", 0),
    MethodRow<&MemberStub<&TIBDatabase::CheckDatabaseName>>("procedure CheckDatabaseName", 0),
    MethodRow<&MemberStub<&TIBDatabase::AddTransaction>>("function AddTransaction(TR: TIBTransaction): Integer", 1),
    MethodRow<&MemberStub<&TIBDatabase::FindTransaction>>("function FindTransaction(TR: TIBTransaction): Integer", 1),
    MethodRow<&MemberStub<&TIBDatabase::FindDefaultTransaction>>("function FindDefaultTransaction: TIBTransaction", 0),
    MethodRow<&MemberStub<&TIBDatabase::RemoveTransaction>>("procedure RemoveTransaction(Idx: Integer)", 1),
    MethodRow<&MemberStub<&TIBDatabase::RemoveTransactions>>("procedure RemoveTransactions", 0),
    MethodRow<&Db_GenID>("function GenID(const GeneratorName: string; Increment: Integer = 1): LargeInt", 2),
    PropertyRow<&MemberGetter<&TIBDatabase::IsReadOnly>>("IsReadOnly", "Boolean"),
    PropertyRow<&MemberGetter<&TIBDatabase::SQLObjectCount>>("SQLObjectCount", "Integer"),
    IndexedRow<&MemberStub<&TIBDatabase::SQLObjects>>("SQLObjects", "TIBBase", "Integer"),
    PropertyRow<&MemberGetter<&TIBDatabase::HandleIsShared>>("HandleIsShared", "Boolean"),
    PropertyRow<&MemberGetter<&TIBDatabase::TransactionCount>>("TransactionCount", "Integer"),
    IndexedRow<&MemberStub<&TIBDatabase::Transactions>>("Transactions", "TIBTransaction", "Integer"),
    PropertyRow<&MemberGetter<&TIBDatabase::InternalTransaction>>("InternalTransaction", "TIBTransaction"),
};

// --- TIBTransaction ---------------------------------------------------------------------------

const TMemberRow kTransactionMembers[] = {
    MethodRow<&MemberStub<&TIBTransaction::Commit>>("procedure Commit", 0),
    MethodRow<&MemberStub<&TIBTransaction::CommitRetaining>>("procedure CommitRetaining", 0),
    MethodRow<&MemberStub<&TIBTransaction::Rollback>>("procedure Rollback", 0),
    MethodRow<&MemberStub<&TIBTransaction::RollbackRetaining>>("procedure RollbackRetaining", 0),
    MethodRow<&MemberStub<&TIBTransaction::StartTransaction>>("procedure StartTransaction", 0),
    MethodRow<&MemberStub<&TIBTransaction::CheckInTransaction>>("procedure CheckInTransaction", 0),
    MethodRow<&MemberStub<&TIBTransaction::CheckNotInTransaction>>("procedure CheckNotInTransaction", 0),
    MethodRow<&MemberStub<&TIBTransaction::AddDatabase>>("function AddDatabase(db: TIBDatabase): Integer", 1),
    MethodRow<&MemberStub<&TIBTransaction::FindDatabase>>("function FindDatabase(db: TIBDatabase): Integer", 1),
    MethodRow<&MemberStub<&TIBTransaction::FindDefaultDatabase>>("function FindDefaultDatabase: TIBDatabase", 0),
    MethodRow<&MemberStub<&TIBTransaction::RemoveDatabase>>("procedure RemoveDatabase(Idx: Integer)", 1),
    MethodRow<&MemberStub<&TIBTransaction::RemoveDatabases>>("procedure RemoveDatabases", 0),
    MethodRow<&MemberStub<&TIBTransaction::CheckDatabasesInList>>("procedure CheckDatabasesInList", 0),
    PropertyRow<&MemberGetter<&TIBTransaction::InTransaction>>("InTransaction", "Boolean"),
    PropertyRow<&MemberGetter<&TIBTransaction::DatabaseCount>>("DatabaseCount", "Integer"),
    IndexedRow<&MemberStub<&TIBTransaction::Databases>>("Databases", "TIBDatabase", "Integer"),
    PropertyRow<&MemberGetter<&TIBTransaction::SQLObjectCount>>("SQLObjectCount", "Integer"),
    IndexedRow<&MemberStub<&TIBTransaction::SQLObjects>>("SQLObjects", "TIBBase", "Integer"),
    PropertyRow<&MemberGetter<&TIBTransaction::HandleIsShared>>("HandleIsShared", "Boolean"),
};

// --- TIBBase ----------------------------------------------------------------------------------

void Base_SetDatabase(TIBBase& Self, const Variant& AValue) {
  Self.SetDatabase(static_cast<TIBDatabase*>(ObjectFromAddress(AValue.AsInt64(), TIBDatabase::StaticClass())));
}
void Base_SetTransaction(TIBBase& Self, const Variant& AValue) {
  Self.SetTransaction(
      static_cast<TIBTransaction*>(ObjectFromAddress(AValue.AsInt64(), TIBTransaction::StaticClass())));
}

const TMemberRow kBaseMembers[] = {
    MethodRow<&MemberStub<&TIBBase::CheckDatabase>>("procedure CheckDatabase", 0),
    MethodRow<&MemberStub<&TIBBase::CheckTransaction>>("procedure CheckTransaction", 0),
    PropertyRow<&MemberGetter<&TIBBase::Database>, &Base_SetDatabase>("Database", "TIBDatabase"),
    PropertyRow<&MemberGetter<&TIBBase::Transaction>, &Base_SetTransaction>("Transaction", "TIBTransaction"),
    PropertyRow<&MemberGetter<&TIBBase::Owner>>("Owner", "TObject"),
};

// --- TIBXSQLVAR -------------------------------------------------------------------------------

Variant Var_AsFloat(TIBXSQLVAR& Self) { return Variant(static_cast<Double>(Self.AsFloat())); }
void Var_SetAsFloat(TIBXSQLVAR& Self, const Variant& AValue) {
  Self.SetAsFloat(static_cast<float>(AValue.AsDouble()));
}
Variant Var_AsShort(TIBXSQLVAR& Self) { return ResultOf<SmallInt>(Self.AsShort()); }
Variant Var_AsDate(TIBXSQLVAR& Self) { return Variant::FromDate(Self.AsDate()); }
Variant Var_AsTime(TIBXSQLVAR& Self) { return Variant::FromDate(Self.AsTime()); }
Variant Var_AsDateTime(TIBXSQLVAR& Self) { return Variant::FromDate(Self.AsDateTime()); }
void Var_SetAsDate(TIBXSQLVAR& Self, const Variant& AValue) { Self.SetAsDate(AValue.AsDate()); }
void Var_SetAsTime(TIBXSQLVAR& Self, const Variant& AValue) { Self.SetAsTime(AValue.AsDate()); }
void Var_SetAsDateTime(TIBXSQLVAR& Self, const Variant& AValue) { Self.SetAsDateTime(AValue.AsDate()); }
void Var_SetAsCurrency(TIBXSQLVAR& Self, const Variant& AValue) { Self.SetAsCurrency(AValue.AsCurrency()); }
void Var_SetValue(TIBXSQLVAR& Self, const Variant& AValue) { Self.SetAsVariant(AValue); }

const TMemberRow kVarMembers[] = {
    MethodRow<&MemberStub<&TIBXSQLVAR::Assign, NilObjects>>("procedure Assign(Source: TIBXSQLVAR)", 1),
    MethodRow<&MemberStub<&TIBXSQLVAR::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TIBXSQLVAR::LoadFromFile>>("procedure LoadFromFile(const FileName: String)", 1),
    MethodRow<&MemberStub<&TIBXSQLVAR::LoadFromStream>>("procedure LoadFromStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TIBXSQLVAR::SaveToFile>>("procedure SaveToFile(const FileName: String)", 1),
    MethodRow<&MemberStub<&TIBXSQLVAR::SaveToStream>>("procedure SaveToStream(Stream: TStream)", 1),
    PropertyRow<&Var_AsDate, &Var_SetAsDate>("AsDate", "TDateTime"),
    PropertyRow<&Var_AsTime, &Var_SetAsTime>("AsTime", "TDateTime"),
    PropertyRow<&Var_AsDateTime, &Var_SetAsDateTime>("AsDateTime", "TDateTime"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::AsDouble>, &MemberSetter<&TIBXSQLVAR::SetAsDouble>>("AsDouble", "Double"),
    PropertyRow<&Var_AsFloat, &Var_SetAsFloat>("AsFloat", "Float"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::AsCurrency>, &Var_SetAsCurrency>("AsCurrency", "Currency"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::AsInt64>, &MemberSetter<&TIBXSQLVAR::SetAsInt64>>("AsInt64", "Int64"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::AsInteger>, &MemberSetter<&TIBXSQLVAR::SetAsInteger>>("AsInteger",
                                                                                                 "Integer"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::AsLong>, &MemberSetter<&TIBXSQLVAR::SetAsLong>>("AsLong", "Long"),
    PropertyRow<&Var_AsShort, &MemberSetter<&TIBXSQLVAR::SetAsShort>>("AsShort", "Short"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::AsString>, &MemberSetter<&TIBXSQLVAR::SetAsString>>("AsString", "String"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::AsVariant>, &Var_SetValue>("AsVariant", "Variant"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::AsBoolean>, &MemberSetter<&TIBXSQLVAR::SetAsBoolean>>("AsBoolean",
                                                                                                 "Boolean"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::AsVariant>, &Var_SetValue>("Value", "Variant"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::IsNull>, &MemberSetter<&TIBXSQLVAR::SetIsNull>>("IsNull", "Boolean"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::IsNullable>, &MemberSetter<&TIBXSQLVAR::SetIsNullable>>("IsNullable",
                                                                                                   "Boolean"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::Index>>("Index", "Integer"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::Modified>, &MemberSetter<&TIBXSQLVAR::SetModified>>("Modified", "Boolean"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::Name>>("Name", "string"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::Size>>("Size", "Integer"),
    PropertyRow<&MemberGetter<&TIBXSQLVAR::SQLType>>("SQLType", "Integer"),
};

// --- TIBXSQLDA --------------------------------------------------------------------------------

const TMemberRow kDaMembers[] = {
    MethodRow<&MemberStub<&TIBXSQLDA::AddName>>("procedure AddName(FieldName: String; Idx: Integer)", 2),
    MethodRow<&MemberStub<&TIBXSQLDA::ByName>>("function ByName(Idx: String): TIBXSQLVAR", 1),
    PropertyRow<&MemberGetter<&TIBXSQLDA::Count>, &MemberSetter<&TIBXSQLDA::SetCount>>("Count", "Integer"),
    PropertyRow<&MemberGetter<&TIBXSQLDA::Modified>>("Modified", "Boolean"),
    PropertyRow<&MemberGetter<&TIBXSQLDA::Names>>("Names", "String"),
    PropertyRow<&MemberGetter<&TIBXSQLDA::RecordSize>>("RecordSize", "Integer"),
    IndexedRow<&MemberStub<&TIBXSQLDA::Vars>>("Vars", "TIBXSQLVAR", "Integer"),
    PropertyRow<&MemberGetter<&TIBXSQLDA::UniqueRelationName>>("UniqueRelationName", "String"),
};

// --- TIBSQL -----------------------------------------------------------------------------------

Variant Sql_FieldIndex(TIBSQL& Self, TArgs& A) { return ResultOf<Integer>(Self.FieldIndex(A.Str(0))); }
Variant Sql_Handle(TIBSQL& Self) { return ResultOf<Int64>(Self.Handle()); }

const TMemberRow kSQLMembers[] = {
    MethodRow<&MemberStub<&TIBSQL::BatchInput, NilObjects>>("procedure BatchInput(InputObject: TIBBatchInput)", 1),
    MethodRow<&MemberStub<&TIBSQL::BatchOutput, NilObjects>>("procedure BatchOutput(OutputObject: TIBBatchOutput)", 1),
    MethodRow<&MemberStub<&TIBSQL::CheckClosed>>("procedure CheckClosed", 0),
    MethodRow<&MemberStub<&TIBSQL::CheckOpen>>("procedure CheckOpen", 0),
    MethodRow<&MemberStub<&TIBSQL::CheckValidStatement>>("procedure CheckValidStatement", 0),
    MethodRow<&MemberStub<&TIBSQL::Close>>("procedure Close", 0),
    MethodRow<&MemberStub<&TIBSQL::Current>>("function Current: TIBXSQLDA", 0),
    MethodRow<&MemberStub<&TIBSQL::ExecQuery>>("procedure ExecQuery", 0),
    MethodRow<&MemberStub<&TIBSQL::FieldByName>>("function FieldByName(FieldName: String): TIBXSQLVAR", 1),
    MethodRow<&MemberStub<&TIBSQL::FieldByName>>("function FN(FieldName: String): TIBXSQLVAR", 1),
    MethodRow<&MemberStub<&TIBSQL::ParamByName>>("function ParamByName(ParamName: String): TIBXSQLVAR", 1),
    MethodRow<&MemberStub<&TIBSQL::ParamByName>>("function PN(ParamName: String): TIBXSQLVAR", 1),
    MethodRow<&MemberStub<&TIBSQL::FreeHandle>>("procedure FreeHandle", 0),
    MethodRow<&MemberStub<&TIBSQL::Next>>("function Next: TIBXSQLDA", 0),
    MethodRow<&MemberStub<&TIBSQL::Prepare>>("procedure Prepare", 0),
    MethodRow<&MemberStub<&TIBSQL::GetUniqueRelationName>>("function GetUniqueRelationName: String", 0),
    PropertyRow<&MemberGetter<&TIBSQL::Bof>>("Bof", "Boolean"),
    PropertyRow<&MemberGetter<&TIBSQL::Eof>>("Eof", "Boolean"),
    IndexedRow<&MemberStub<&TIBSQL::Fields>>("Fields", "TIBXSQLVAR", "Integer"),
    IndexedRow<&Sql_FieldIndex>("FieldIndex", "Integer", "String"),
    PropertyRow<&MemberGetter<&TIBSQL::FieldCount>>("FieldCount", "Integer"),
    PropertyRow<&MemberGetter<&TIBSQL::Open>>("Open", "Boolean"),
    PropertyRow<&MemberGetter<&TIBSQL::Params>>("Params", "TIBXSQLDA"),
    PropertyRow<&MemberGetter<&TIBSQL::Plan>>("Plan", "String"),
    PropertyRow<&MemberGetter<&TIBSQL::Prepared>>("Prepared", "Boolean"),
    PropertyRow<&MemberGetter<&TIBSQL::RecordCount>>("RecordCount", "Integer"),
    PropertyRow<&MemberGetter<&TIBSQL::RowsAffected>>("RowsAffected", "Integer"),
    PropertyRow<&MemberGetter<&TIBSQL::SQLType>>("SQLType", "TIBSQLTypes"),
    PropertyRow<&MemberGetter<&TIBSQL::GenerateParamNames>, &MemberSetter<&TIBSQL::SetGenerateParamNames>>(
        "GenerateParamNames", "Boolean"),
    PropertyRow<&MemberGetter<&TIBSQL::UniqueRelationName>>("UniqueRelationName", "String"),
    PropertyRow<&MemberGetter<&TIBSQL::Base>>("Base", "TIBBase"),
    PropertyRow<&Sql_Handle>("Handle", "LongInt"),
};

// --- TIBCustomDataSet -------------------------------------------------------------------------

Variant Ds_LocateNext(TIBCustomDataSet& Self, TArgs& A) {
  return Self.LocateNext(A.Str(0), A[1], ScriptSetArg<TLocateOptions>(A, 2, 4));
}

const TMemberRow kCustomDataSetMembers[] = {
    MethodRow<&MemberStub<&TIBCustomDataSet::ApplyUpdates>>("procedure ApplyUpdates", 0),
    MethodRow<&MemberStub<&TIBCustomDataSet::CachedUpdateStatus>>("function CachedUpdateStatus: TCachedUpdateStatus",
                                                                  0),
    MethodRow<&MemberStub<&TIBCustomDataSet::CancelUpdates>>("procedure CancelUpdates", 0),
    MethodRow<&MemberStub<&TIBCustomDataSet::FetchAll>>("procedure FetchAll", 0),
    MethodRow<&MemberStub<&TIBCustomDataSet::FullRefresh>>("procedure FullRefresh", 0),
    MethodRow<&MemberStub<&TIBCustomDataSet::RefreshVisibleRows>>("procedure RefreshVisibleRows", 0),
    MethodRow<&Ds_LocateNext>(
        "function LocateNext(const KeyFields: string; const KeyValues: Variant; Options: TLocateOptions): Boolean",
        3),
    MethodRow<&MemberStub<&TIBCustomDataSet::RecordModified>>("procedure RecordModified(Value: Boolean)", 1),
    MethodRow<&MemberStub<&TIBCustomDataSet::RevertRecord>>("procedure RevertRecord", 0),
    MethodRow<&MemberStub<&TIBCustomDataSet::Undelete>>("procedure Undelete", 0),
};

// --- TIBDataSet -------------------------------------------------------------------------------

template <class D>
Variant DataSet_BatchInput(D& Self, TArgs& A) {
  Self.PrepareBatch();
  Self.QSelect()->BatchInput(A.Obj<TIBBatchInput>(0, true));
  return Variant();
}
template <class D>
Variant DataSet_BatchOutput(D& Self, TArgs& A) {
  Self.PrepareBatch();
  Self.QSelect()->BatchOutput(A.Obj<TIBBatchOutput>(0, true));
  return Variant();
}

const TMemberRow kDataSetMembers[] = {
    MethodRow<&MemberStub<&TIBDataSet::Prepare>>("procedure Prepare", 0),
    MethodRow<&MemberStub<&TIBDataSet::UnPrepare>>("procedure UnPrepare", 0),
    MethodRow<&DataSet_BatchInput<TIBDataSet>>("procedure BatchInput(InputObject: TIBBatchInput)", 1),
    MethodRow<&DataSet_BatchOutput<TIBDataSet>>("procedure BatchOutput(OutputObject: TIBBatchOutput)", 1),
    MethodRow<&MemberStub<&TIBDataSet::ExecSQL>>("procedure ExecSQL", 0),
    MethodRow<&MemberStub<&TIBDataSet::ParamByName>>("function ParamByName(ParamName: String): TIBXSQLVAR", 1),
    MethodRow<&MemberStub<&TIBDataSet::ParamByName>>("function PN(ParamName: String): TIBXSQLVAR", 1),
    MethodRow<&MemberStub<&TIBDataSet::FindParam>>("function FindParam(ParamName: string): TIBXSQLVAR", 1),
    PropertyRow<&MemberGetter<&TIBDataSet::QDelete>>("QDelete", "TIBSQL"),
    PropertyRow<&MemberGetter<&TIBDataSet::QInsert>>("QInsert", "TIBSQL"),
    PropertyRow<&MemberGetter<&TIBDataSet::QRefresh>>("QRefresh", "TIBSQL"),
    PropertyRow<&MemberGetter<&TIBDataSet::QSelect>>("QSelect", "TIBSQL"),
    PropertyRow<&MemberGetter<&TIBDataSet::QModify>>("QModify", "TIBSQL"),
    PropertyRow<&MemberGetter<&TIBDataSet::StatementType>>("StatementType", "TIBSQLTypes"),
    PropertyRow<&MemberGetter<&TIBDataSet::Params>>("Params", "TIBXSQLDA"),
    PropertyRow<&MemberGetter<&TIBDataSet::OrderFields>, &MemberSetter<&TIBDataSet::SetOrderFields>>("OrderFields",
                                                                                                   "string"),
};

// --- TIBQuery ---------------------------------------------------------------------------------

Variant Query_ParamCount(TIBQuery& Self) { return ResultOf<Word>(Self.ParamCount()); }

const TMemberRow kQueryMembers[] = {
    MethodRow<&MemberStub<&TIBQuery::Prepare>>("procedure Prepare", 0),
    MethodRow<&MemberStub<&TIBQuery::UnPrepare>>("procedure UnPrepare", 0),
    MethodRow<&DataSet_BatchInput<TIBQuery>>("procedure BatchInput(InputObject: TIBBatchInput)", 1),
    MethodRow<&DataSet_BatchOutput<TIBQuery>>("procedure BatchOutput(OutputObject: TIBBatchOutput)", 1),
    MethodRow<&MemberStub<&TIBQuery::ExecSQL>>("procedure ExecSQL", 0),
    MethodRow<&MemberStub<&TIBQuery::ParamByName>>("function ParamByName(const Value: string): TParam", 1),
    MethodRow<&MemberStub<&TIBQuery::ParamByName>>("function PN(const Value: string): TParam", 1),
    MethodRow<&MemberStub<&TIBQuery::FindParam>>("function FindParam(const Value: string): TParam", 1),
    MethodRow<&MemberStub<&TIBQuery::OutParamByName>>("function OutParamByName(const Value: string): TParam", 1),
    PropertyRow<&MemberGetter<&TIBQuery::Prepared>, &MemberSetter<&TIBQuery::SetPrepared>>("Prepared", "Boolean"),
    PropertyRow<&Query_ParamCount>("ParamCount", "Word"),
    PropertyRow<&MemberGetter<&TIBQuery::StatementType>>("StatementType", "TIBSQLTypes"),
    PropertyRow<&MemberGetter<&TIBQuery::RowsAffected>>("RowsAffected", "Integer"),
    PropertyRow<&MemberGetter<&TIBQuery::GenerateParamNames>, &MemberSetter<&TIBQuery::SetGenerateParamNames>>(
        "GenerateParamNames", "Boolean"),
    PropertyRow<&MemberGetter<&TIBQuery::Text>>("Text", "string"),
    PropertyRow<&MemberGetter<&TIBQuery::QSelect>>("QSelect", "TIBSQL"),
    PropertyRow<&MemberGetter<&TIBQuery::OutParams>>("OutParams", "TParams"),
    PropertyRow<&MemberGetter<&TIBQuery::OutParamCount>>("OutParamCount", "Integer"),
};

// --- TIBStoredProc ----------------------------------------------------------------------------

Variant Proc_ParamCount(TIBStoredProc& Self) { return ResultOf<Word>(Self.ParamCount()); }
Variant Proc_OutParamCount(TIBStoredProc& Self) { return ResultOf<Word>(Self.OutParamCount()); }

const TMemberRow kStoredProcMembers[] = {
    MethodRow<&MemberStub<&TIBStoredProc::ExecProc>>("procedure ExecProc", 0),
    MethodRow<&MemberStub<&TIBStoredProc::ParamByName>>("function PN(const Value: string): TIBXSQLVAR", 1),
    MethodRow<&MemberStub<&TIBStoredProc::ParamByName>>("function ParamByName(const Value: string): TIBXSQLVAR", 1),
    MethodRow<&MemberStub<&TIBStoredProc::Prepare>>("procedure Prepare", 0),
    MethodRow<&MemberStub<&TIBStoredProc::UnPrepare>>("procedure UnPrepare", 0),
    MethodRow<&MemberStub<&TIBStoredProc::FindOutParam>>("function FindOutParam(const ParamName: string): TParam", 1),
    MethodRow<&MemberStub<&TIBStoredProc::OutParam>>("function OutParam(const ParamName: string): TParam", 1),
    PropertyRow<&Proc_ParamCount>("ParamCount", "Word"),
    PropertyRow<&Proc_OutParamCount>("OutParamCount", "Word"),
    PropertyRow<&MemberGetter<&TIBStoredProc::Prepared>, &MemberSetter<&TIBStoredProc::SetPrepared>>("Prepared",
                                                                                                   "Boolean"),
    PropertyRow<&MemberGetter<&TIBStoredProc::StoredProcedureNames>>("StoredProcedureNames", "TStrings"),
    PropertyRow<&MemberGetter<&TIBStoredProc::Params>>("Params", "TParams"),
};

// --- TIBUpdateSQL -----------------------------------------------------------------------------

const TMemberRow kUpdateSQLMembers[] = {
    PropertyRow<&MemberGetter<&TIBUpdateSQL::DataSet>>("DataSet", "TIBCustomDataSet"),
    IndexedRow<&MemberStub<&TIBUpdateSQL::Query>>("Query", "TIBSQL", "TUpdateKind"),
    IndexedRow<&MemberStub<&TIBUpdateSQL::SQL>, &MemberStub<&TIBUpdateSQL::SetSQL>>("SQL", "TStrings", "TUpdateKind"),
};

// --- TIBTable ---------------------------------------------------------------------------------

Variant Table_AddIndex(TIBTable& Self, TArgs& A) {
  Self.AddIndex(A.Str(0), A.Str(1), ScriptSetArg<TIndexOptions>(A, 2, 4), A.Str(3));
  return Variant();
}

const TMemberRow kTableMembers[] = {
    MethodRow<&Table_AddIndex>(
        "procedure AddIndex(const Name, Fields: string; Options: TIndexOptions; const DescFields: string = '')", 4),
    MethodRow<&MemberStub<&TIBTable::CreateTable>>("procedure CreateTable", 0),
    MethodRow<&MemberStub<&TIBTable::DeleteIndex>>("procedure DeleteIndex(const Name: string)", 1),
    MethodRow<&MemberStub<&TIBTable::DeleteTable>>("procedure DeleteTable", 0),
    MethodRow<&MemberStub<&TIBTable::EmptyTable>>("procedure EmptyTable", 0),
    MethodRow<&MemberStub<&TIBTable::GetIndexNames>>("procedure GetIndexNames(List: TStrings)", 1),
    MethodRow<&MemberStub<&TIBTable::GetDetailLinkFields, NilObjects>>(
        "procedure GetDetailLinkFields(MasterFields, DetailFields: TList)", 2),
    MethodRow<&MemberStub<&TIBTable::GotoCurrent, NilObjects>>("procedure GotoCurrent(Table: TIBTable)", 1),
    PropertyRow<&MemberGetter<&TIBTable::Exists>>("Exists", "Boolean"),
    PropertyRow<&MemberGetter<&TIBTable::IndexFieldCount>>("IndexFieldCount", "Integer"),
    PropertyRow<&MemberGetter<&TIBTable::TableNames>>("TableNames", "TStrings"),
    IndexedRow<&MemberStub<&TIBTable::IndexFields>, &MemberStub<&TIBTable::SetIndexFields>>("IndexFields", "TField",
                                                                                            "Integer"),
};

// --- TIBBatchMove ----------------------------------------------------------------------------

const TMemberRow kBatchMoveMembers[] = {
    MethodRow<&MemberStub<&TIBBatchMove::Execute>>("procedure Execute", 0),
    PropertyRow<&MemberGetter<&TIBBatchMove::ChangedCount>>("ChangedCount", "Longint"),
    PropertyRow<&MemberGetter<&TIBBatchMove::KeyViolCount>>("KeyViolCount", "Longint"),
    PropertyRow<&MemberGetter<&TIBBatchMove::MovedCount>>("MovedCount", "Longint"),
    PropertyRow<&MemberGetter<&TIBBatchMove::ProblemCount>>("ProblemCount", "Longint"),
};

// --- TIBBlobStream -----------------------------------------------------------------------------

Variant Blob_Mode(TIBBlobStream& Self) { return ResultOf<Int64>(static_cast<Int64>(Self.Mode())); }
void Blob_SetMode(TIBBlobStream& Self, const Variant& AValue) {
  Self.SetMode(static_cast<TBlobStreamMode>(AValue.AsInt64()));
}
void Blob_SetDatabase(TIBBlobStream& Self, const Variant& AValue) {
  Self.SetDatabase(static_cast<TIBDatabase*>(ObjectFromAddress(AValue.AsInt64(), TIBDatabase::StaticClass())));
}

const TMemberRow kBlobStreamMembers[] = {
    MethodRow<&MemberStub<&TIBBlobStream::Finalize>>("procedure Finalize", 0),
    MethodRow<&MemberStub<&TIBBlobStream::LoadFromFile>>("procedure LoadFromFile(Filename: string)", 1),
    MethodRow<&MemberStub<&TIBBlobStream::LoadFromStream>>("procedure LoadFromStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TIBBlobStream::SaveToFile>>("procedure SaveToFile(Filename: string)", 1),
    MethodRow<&MemberStub<&TIBBlobStream::SaveToStream>>("procedure SaveToStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TIBBlobStream::Truncate>>("procedure Truncate", 0),
    MethodRow<&MemberStub<&TIBBlobStream::CheckReadable>>("procedure CheckReadable", 0),
    MethodRow<&MemberStub<&TIBBlobStream::CheckWritable>>("procedure CheckWritable", 0),
    PropertyRow<&Blob_Mode, &Blob_SetMode>("Mode", "TBlobStreamMode"),
    PropertyRow<&MemberGetter<&TIBBlobStream::Modified>>("Modified", "Boolean"),
    PropertyRow<&MemberGetter<&TIBBlobStream::Database>, &Blob_SetDatabase>("Database", "TIBDatabase"),
};

// --- Batch files ------------------------------------------------------------------------------

template <class T>
Variant Make(TArgs&) {
  return ResultOf(static_cast<TObject*>(new T()));
}
void Batch_SetFilename(TIBBatch& Self, const Variant& AValue) { Self.SetFilename(AValue.AsString()); }
Variant Input_GetColumn(TIBInputDelimitedFile& Self, TArgs& A) {
  AnsiString column = A.Str(0);
  const Integer result = Self.GetColumn(column);
  A.SetOut(0, Variant(column));
  return ResultOf<Integer>(result);
}

const TMemberRow kBatchMembers[] = {
    MethodRow<&MemberStub<&TIBBatch::ReadyFile>>("procedure ReadyFile", 0),
    PropertyRow<&MemberGetter<&TIBBatch::Columns>>("Columns", "TIBXSQLDA"),
    PropertyRow<&MemberGetter<&TIBBatch::Filename>, &Batch_SetFilename>("Filename", "String"),
    PropertyRow<&MemberGetter<&TIBBatch::Params>>("Params", "TIBXSQLDA"),
};
const TMemberRow kBatchInputMembers[] = {
    MethodRow<&MemberStub<&TIBBatchInput::ReadParameters>>("function ReadParameters: Boolean", 0),
};
const TMemberRow kBatchOutputMembers[] = {
    MethodRow<&MemberStub<&TIBBatchOutput::WriteColumns>>("function WriteColumns: Boolean", 0),
};
const TMemberRow kOutputFileMembers[] = {
    MethodRow<&Make<TIBOutputDelimitedFile>>("constructor Create", 0),
    PropertyRow<&MemberGetter<&TIBOutputDelimitedFile::ColDelimiter>,
                &MemberSetter<&TIBOutputDelimitedFile::SetColDelimiter>>("ColDelimiter", "string"),
    PropertyRow<&MemberGetter<&TIBOutputDelimitedFile::OutputTitles>,
                &MemberSetter<&TIBOutputDelimitedFile::SetOutputTitles>>("OutputTitles", "Boolean"),
    PropertyRow<&MemberGetter<&TIBOutputDelimitedFile::RowDelimiter>,
                &MemberSetter<&TIBOutputDelimitedFile::SetRowDelimiter>>("RowDelimiter", "string"),
};
const TMemberRow kInputFileMembers[] = {
    MethodRow<&Make<TIBInputDelimitedFile>>("constructor Create", 0),
    MethodRow<&Input_GetColumn>("function GetColumn(var Col: string): Integer", 1),
    PropertyRow<&MemberGetter<&TIBInputDelimitedFile::ColDelimiter>,
                &MemberSetter<&TIBInputDelimitedFile::SetColDelimiter>>("ColDelimiter", "string"),
    PropertyRow<&MemberGetter<&TIBInputDelimitedFile::ReadBlanksAsNull>,
                &MemberSetter<&TIBInputDelimitedFile::SetReadBlanksAsNull>>("ReadBlanksAsNull", "Boolean"),
    PropertyRow<&MemberGetter<&TIBInputDelimitedFile::RowDelimiter>,
                &MemberSetter<&TIBInputDelimitedFile::SetRowDelimiter>>("RowDelimiter", "string"),
    PropertyRow<&MemberGetter<&TIBInputDelimitedFile::SkipTitles>,
                &MemberSetter<&TIBInputDelimitedFile::SetSkipTitles>>("SkipTitles", "Boolean"),
};

// --- Services ---------------------------------------------------------------------------------

Variant Svc_SPB(TIBCustomService& Self, TArgs& A) { return Self.ServiceParamBySPB(A.Int(0)); }
Variant Svc_SetSPB(TIBCustomService& Self, TArgs& A) {
  Self.SetServiceParamBySPB(A.Int(0), A.Str(1));
  return Variant();
}

const TMemberRow kCustomServiceMembers[] = {
    MethodRow<&MemberStub<&TIBCustomService::Attach>>("procedure Attach", 0),
    MethodRow<&MemberStub<&TIBCustomService::Detach>>("procedure Detach", 0),
    IndexedRow<&Svc_SPB, &Svc_SetSPB>("ServiceParamBySPB", "String", "Integer"),
};
const TMemberRow kControlServiceMembers[] = {
    MethodRow<&MemberStub<&TIBControlService::ServiceStart>>("procedure ServiceStart", 0),
    PropertyRow<&MemberGetter<&TIBControlService::IsServiceRunning>>("IsServiceRunning", "Boolean"),
};
const TMemberRow kControlAndQueryMembers[] = {
    MethodRow<&MemberStub<&TIBControlAndQueryService::GetNextLine>>("function GetNextLine: String", 0),
    MethodRow<&MemberStub<&TIBControlAndQueryService::GetNextChunk>>("function GetNextChunk: String", 0),
    PropertyRow<&MemberGetter<&TIBControlAndQueryService::Eof>>("Eof", "boolean"),
};
const TMemberRow kConfigServiceMembers[] = {
    MethodRow<&MemberStub<&TIBConfigService::ShutdownDatabase>>(
        "procedure ShutdownDatabase (Options: TShutdownMode; Wait: Integer)", 2),
    MethodRow<&MemberStub<&TIBConfigService::SetSweepInterval>>("procedure SetSweepInterval (Value: Integer)", 1),
    MethodRow<&MemberStub<&TIBConfigService::SetDBSqlDialect>>("procedure SetDBSqlDialect (Value: Integer)", 1),
    MethodRow<&MemberStub<&TIBConfigService::SetPageBuffers>>("procedure SetPageBuffers (Value: Integer)", 1),
    MethodRow<&MemberStub<&TIBConfigService::ActivateShadow>>("procedure ActivateShadow", 0),
    MethodRow<&MemberStub<&TIBConfigService::BringDatabaseOnline>>("procedure BringDatabaseOnline", 0),
    MethodRow<&MemberStub<&TIBConfigService::SetReserveSpace>>("procedure SetReserveSpace (Value: Boolean)", 1),
    MethodRow<&MemberStub<&TIBConfigService::SetAsyncMode>>("procedure SetAsyncMode (Value: Boolean)", 1),
    MethodRow<&MemberStub<&TIBConfigService::SetReadOnly>>("procedure SetReadOnly (Value: Boolean)", 1),
};

template <AnsiString TUserInfo::*F>
Variant User_Text(TUserInfo& Self) {
  return Self.*F;
}
template <AnsiString TUserInfo::*F>
void User_SetText(TUserInfo& Self, const Variant& AValue) {
  Self.*F = AValue.AsString();
}
template <Integer TUserInfo::*F>
Variant User_Int(TUserInfo& Self) {
  return ResultOf<Integer>(Self.*F);
}
template <Integer TUserInfo::*F>
void User_SetInt(TUserInfo& Self, const Variant& AValue) {
  Integer value = 0;
  vp_detail::FromScriptValue(value, AValue);
  Self.*F = value;
}

const TMemberRow kUserInfoMembers[] = {
    PropertyRow<&User_Text<&TUserInfo::UserName>, &User_SetText<&TUserInfo::UserName>>("UserName", "string"),
    PropertyRow<&User_Text<&TUserInfo::FirstName>, &User_SetText<&TUserInfo::FirstName>>("FirstName", "string"),
    PropertyRow<&User_Text<&TUserInfo::MiddleName>, &User_SetText<&TUserInfo::MiddleName>>("MiddleName", "string"),
    PropertyRow<&User_Text<&TUserInfo::LastName>, &User_SetText<&TUserInfo::LastName>>("LastName", "string"),
    PropertyRow<&User_Int<&TUserInfo::GroupID>, &User_SetInt<&TUserInfo::GroupID>>("GroupID", "Integer"),
    PropertyRow<&User_Int<&TUserInfo::UserID>, &User_SetInt<&TUserInfo::UserID>>("UserID", "Integer"),
};

const TMemberRow kSecurityMembers[] = {
    MethodRow<&MemberStub<&TIBSecurityService::DisplayUsers>>("procedure DisplayUsers", 0),
    MethodRow<&MemberStub<&TIBSecurityService::DisplayUser>>("procedure DisplayUser(UserName: string)", 1),
    MethodRow<&MemberStub<&TIBSecurityService::AddUser>>("procedure AddUser", 0),
    MethodRow<&MemberStub<&TIBSecurityService::DeleteUser>>("procedure DeleteUser", 0),
    MethodRow<&MemberStub<&TIBSecurityService::ModifyUser>>("procedure ModifyUser", 0),
    IndexedRow<&MemberStub<&TIBSecurityService::UserInfo>>("UserInfo", "TUserInfo", "Integer"),
    PropertyRow<&MemberGetter<&TIBSecurityService::UserInfoCount>>("UserInfoCount", "Integer"),
};

// --- TIBValidationService and TLimboTransactionInfo ------------------------------------------

template <class T, T TLimboTransactionInfo::*F>
Variant Limbo_Get(TLimboTransactionInfo& Self) {
  if constexpr (std::is_same_v<T, AnsiString>)
    return Self.*F;
  else if constexpr (std::is_same_v<T, bool>)
    return Variant(Self.*F);
  else if constexpr (std::is_same_v<T, Integer>)
    return ResultOf<Integer>(Self.*F);
  else
    return ResultOf<Int64>(static_cast<Int64>(Self.*F));
}
template <class T, T TLimboTransactionInfo::*F>
void Limbo_Set(TLimboTransactionInfo& Self, const Variant& AValue) {
  if constexpr (std::is_same_v<T, AnsiString>)
    Self.*F = AValue.AsString();
  else if constexpr (std::is_same_v<T, bool>)
    Self.*F = AValue.AsBoolean();
  else if constexpr (std::is_same_v<T, Integer>) {
    Integer value = 0;
    vp_detail::FromScriptValue(value, AValue);
    Self.*F = value;
  } else {
    // The low byte, as the enumeration is stored.
    Self.*F = static_cast<T>(static_cast<Byte>(AValue.AsInt64() & 0xFF));
  }
}
#define VP_LIMBO_ROW(Name, Type, TypeName) \
  PropertyRow<&Limbo_Get<Type, &TLimboTransactionInfo::Name>, &Limbo_Set<Type, &TLimboTransactionInfo::Name>>(#Name, TypeName)

const TMemberRow kLimboMembers[] = {
    VP_LIMBO_ROW(MultiDatabase, bool, "Boolean"),
    VP_LIMBO_ROW(ID, Integer, "Integer"),
    VP_LIMBO_ROW(HostSite, AnsiString, "String"),
    VP_LIMBO_ROW(RemoteSite, AnsiString, "String"),
    VP_LIMBO_ROW(RemoteDatabasePath, AnsiString, "String"),
    VP_LIMBO_ROW(State, TTransactionState, "TTransactionState"),
    VP_LIMBO_ROW(Advise, TTransactionAdvise, "TTransactionAdvise"),
    VP_LIMBO_ROW(Action, TTransactionAction, "TTransactionAction"),
};
#undef VP_LIMBO_ROW

const TMemberRow kValidationMembers[] = {
    MethodRow<&MemberStub<&TIBValidationService::FetchLimboTransactionInfo>>("procedure FetchLimboTransactionInfo", 0),
    MethodRow<&MemberStub<&TIBValidationService::FixLimboTransactionErrors>>("procedure FixLimboTransactionErrors", 0),
    IndexedRow<&MemberStub<&TIBValidationService::LimboTransactionInfo>>("LimboTransactionInfo",
                                                                         "TLimboTransactionInfo", "integer"),
    PropertyRow<&MemberGetter<&TIBValidationService::LimboTransactionInfoCount>>("LimboTransactionInfoCount",
                                                                                 "Integer"),
};

// --- TIBExtract -------------------------------------------------------------------------------

Variant Extract_Object(TIBExtract& Self, TArgs& A) {
  Self.ExtractObject(A.Get<TExtractObjectTypes>(0), A.Str(1), ScriptSetArg<TExtractTypes>(A, 2, 2));
  return Variant();
}

const TMemberRow kExtractMembers[] = {
    MethodRow<&MemberStub<&TIBExtract::GetArrayField>>("function GetArrayField(FieldName : String) : String", 1),
    MethodRow<&MemberStub<&TIBExtract::GetFieldType>>(
        "function GetFieldType(FieldType, FieldSubType, FieldScale, FieldSize, FieldPrec, FieldLen : Integer) : String",
        6),
    MethodRow<&MemberStub<&TIBExtract::GetCharacterSets>>(
        "function GetCharacterSets(CharSetId, Collation: integer; ACollateOnly: Boolean): String", 3),
    MethodRow<&Extract_Object>(
        "procedure ExtractObject(ObjectType: TExtractObjectTypes; ObjectName: String = ''; ExtractTypes: TExtractTypes = [])",
        3),
};

// --- TIBDatabaseInfo ---------------------------------------------------------------------------

const TMemberRow kDatabaseInfoMembers[] = {
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::Allocation>>("Allocation", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::BaseLevel>>("BaseLevel", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::DBFileName>>("DBFileName", "String"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::DBSiteName>>("DBSiteName", "String"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::DBImplementationNo>>("DBImplementationNo", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::DBImplementationClass>>("DBImplementationClass", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::NoReserve>>("NoReserve", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::ODSMinorVersion>>("ODSMinorVersion", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::ODSMajorVersion>>("ODSMajorVersion", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::PageSize>>("PageSize", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::Version>>("Version", "String"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::CurrentMemory>>("CurrentMemory", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::ForcedWrites>>("ForcedWrites", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::MaxMemory>>("MaxMemory", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::NumBuffers>>("NumBuffers", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::SweepInterval>>("SweepInterval", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::UserNames>>("UserNames", "TStringList"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::Fetches>>("Fetches", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::Marks>>("Marks", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::Reads>>("Reads", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::Writes>>("Writes", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::BackoutCount>>("BackoutCount", "TStringList"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::DeleteCount>>("DeleteCount", "TStringList"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::ExpungeCount>>("ExpungeCount", "TStringList"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::InsertCount>>("InsertCount", "TStringList"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::PurgeCount>>("PurgeCount", "TStringList"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::ReadIdxCount>>("ReadIdxCount", "TStringList"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::ReadSeqCount>>("ReadSeqCount", "TStringList"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::UpdateCount>>("UpdateCount", "TStringList"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::DBSQLDialect>>("DBSQLDialect", "Long"),
    PropertyRow<&MemberGetter<&TIBDatabaseInfo::ReadOnly>>("ReadOnly", "Long"),
};

// --- TIBEvents --------------------------------------------------------------------------------

const TMemberRow kEventsMembers[] = {
    MethodRow<&MemberStub<&TIBEvents::RegisterEvents>>("procedure RegisterEvents", 0),
    MethodRow<&MemberStub<&TIBEvents::UnRegisterEvents>>("procedure UnRegisterEvents", 0),
    PropertyRow<&MemberGetter<&TIBEvents::DeferredRegister>, &MemberSetter<&TIBEvents::SetDeferredRegister>>(
        "DeferredRegister", "boolean"),
};

// --- EIBError ---------------------------------------------------------------------------------

const TMemberRow kErrorMembers[] = {
    PropertyRow<&MemberGetter<&EIBError::SQLCode>>("SQLCode", "Integer"),
    PropertyRow<&MemberGetter<&EIBError::IBErrorCode>>("IBErrorCode", "Integer"),
};

// --- Routines ---------------------------------------------------------------------------------

Variant SetErrorMessages(TArgs& A) {
  SetIBDataBaseErrorMessages(ScriptSetArg<TIBDataBaseErrorMessages>(A, 0, 1));
  return Variant();
}

Variant Monitoring_Enable(TArgs&) {
  EnableMonitoring();
  return Variant();
}
Variant Monitoring_Disable(TArgs&) {
  DisableMonitoring();
  return Variant();
}
Variant Monitoring_Enabled(TArgs&) { return MonitoringEnabled(); }

const TMemberRow kMonitorMembers[] = {
    MethodRow<&MemberStub<&TIBSQLMonitor::Release>>("procedure Release", 0),
};

const TMemberRow kRoutines[] = {
    MethodRow<&Monitoring_Enable>("procedure EnableMonitoring", 0),
    MethodRow<&Monitoring_Disable>("procedure DisableMonitoring", 0),
    MethodRow<&Monitoring_Enabled>("function MonitoringEnabled: Boolean", 0),
    MethodRow<&SetErrorMessages>("procedure SetIBDataBaseErrorMessages(Value: TIBDataBaseErrorMessages)", 1),
};

// --- The table --------------------------------------------------------------------------------

const TAliasRow kAliases[] = {{"Long", btInt}, {"Short", btInt}, {"Float", btFloat}, {"TIBFileName", btString}};

const TTypeRow kTypes[] = {
    TypeRow<TTransactionAction>(),    TypeRow<TCachedUpdateStatus>(),     TypeRow<TIBGeneratorApplyOnEvent>(),
    TypeRow<TIBUpdateAction>(),       TypeRow<TProtocol>(),               TypeRow<TOutputBufferOption>(),
    TypeRow<TPropertyOption>(),       TypeRow<TPropertyOptions>(),        TypeRow<TShutdownMode>(),
    TypeRow<TStatOption>(),           TypeRow<TStatOptions>(),            TypeRow<TBackupOption>(),
    TypeRow<TBackupOptions>(),        TypeRow<TRestoreOption>(),          TypeRow<TRestoreOptions>(),
    TypeRow<TDetailCondition>(),      TypeRow<TDetailConditions>(),       TypeRow<TValidateOption>(),
    TypeRow<TValidateOptions>(),      TypeRow<TSecurityAction>(),         TypeRow<TSecurityModifyParam>(),
    TypeRow<TSecurityModifyParams>(), TypeRow<TTraceFlag>(),              TypeRow<TTraceFlags>(),
    TypeRow<TBatchMode>(),            TypeRow<TIBSQLTypes>(),             TypeRow<TExtractObjectTypes>(),
    TypeRow<TExtractType>(),          TypeRow<TExtractTypes>(),           TypeRow<TTransactionState>(),
    TypeRow<TTransactionAdvise>(),    TypeRow<TIBDataBaseErrorMessage>(), TypeRow<TIBDataBaseErrorMessages>(),
};

const TClassRow kClasses[] = {
    BareClassRow<TIBStringField>(),
    BareClassRow<TIBBCDField>(),
    BareClassRow<TIBBooleanField>(),
    ClassRow<TIBBlobStream>("", kBlobStreamMembers),
    ClassRow<TIBDatabase>("", kDatabaseMembers),
    ClassRow<TIBTransaction>("", kTransactionMembers),
    ClassRow<TIBBase>("", kBaseMembers),
    ClassRow<TIBXSQLVAR>("", kVarMembers),
    ClassRow<TIBXSQLDA>("", kDaMembers),
    ClassRow<TIBCustomDataSet>("", kCustomDataSetMembers),
    ClassRow<TIBDataSet>("", kDataSetMembers),
    ClassRow<TIBQuery>("", kQueryMembers),
    ClassRow<TIBUpdateSQL>("", kUpdateSQLMembers),
    ClassRow<TIBSQL>("", kSQLMembers),
    ClassRow<TIBStoredProc>("", kStoredProcMembers),
    ClassRow<TIBEvents>("", kEventsMembers),
    ClassRow<TIBDatabaseInfo>("", kDatabaseInfoMembers),
    ClassRow<TIBSQLMonitor>("", kMonitorMembers),
    ClassRow<TIBBatchMove>("", kBatchMoveMembers),
    ClassRow<TIBTable>("", kTableMembers),
    ClassRow<TIBCustomService>("", kCustomServiceMembers),
    ClassRow<TIBControlService>("", kControlServiceMembers),
    ClassRow<TIBControlAndQueryService>("", kControlAndQueryMembers),
    ClassRow<TIBConfigService>("", kConfigServiceMembers),
    BareClassRow<TIBStatisticalService>(),
    BareClassRow<TIBLogService>(),
    BareClassRow<TIBBackupRestoreService>(),
    BareClassRow<TIBBackupService>(),
    BareClassRow<TIBRestoreService>(),
    ClassRow<TLimboTransactionInfo>("", kLimboMembers),
    ClassRow<TIBValidationService>("", kValidationMembers),
    ClassRow<TUserInfo>("", kUserInfoMembers),
    ClassRow<TIBSecurityService>("", kSecurityMembers),
    ClassRow<TIBExtract>("", kExtractMembers),
    ClassRow<TIBBatch>("", kBatchMembers),
    ClassRow<TIBBatchInput>("", kBatchInputMembers),
    ClassRow<TIBBatchOutput>("", kBatchOutputMembers),
    ClassRow<TIBOutputDelimitedFile>("", kOutputFileMembers),
    ClassRow<TIBInputDelimitedFile>("", kInputFileMembers),
    ClassRow<EIBError>("", kErrorMembers),
    BareClassRow<EIBInterBaseError>(),
    BareClassRow<EIBClientError>(),
};

const TEventRow kEvents[] = {
    EventRow<TIBDatabaseLoginEvent, TIBDatabaseLoginEventHandler>(),
    EventRow<TIBServiceLoginEvent, TLoginEventHandler>(),
    EventRow<TSQLEvent, TSQLEventHandler>(),
    EventRow<TIBUpdateErrorEvent, TIBUpdateErrorEventHandler>(),
    EventRow<TIBUpdateRecordEvent, TIBUpdateRecordEventHandler>(),
};

const TBindingTable kTable{
    .Aliases = kAliases, .Types = kTypes, .Classes = kClasses, .Events = kEvents, .Routines = kRoutines};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TIBXImport, kTable)
