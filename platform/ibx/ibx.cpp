// The IBX database, transaction and statement components.
#include "platform/ibx/ibx.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/classes/streams.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(EIBError)
VP_IMPLEMENT_CLASS(EIBInterBaseError)
VP_IMPLEMENT_CLASS(EIBClientError)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBDatabase)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBTransaction)
VP_IMPLEMENT_CLASS(TIBBase)
VP_IMPLEMENT_CLASS(TIBXSQLVAR)
VP_IMPLEMENT_CLASS(TIBXSQLDA)
VP_IMPLEMENT_CLASS(TIBBatch)
VP_IMPLEMENT_CLASS(TIBBatchInput)
VP_IMPLEMENT_CLASS(TIBBatchOutput)
VP_IMPLEMENT_CLASS(TIBOutputDelimitedFile)
VP_IMPLEMENT_CLASS(TIBInputDelimitedFile)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBSQL)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBEvents)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBSQLMonitor)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBDatabaseInfo)

namespace {

TIBDataBaseErrorMessages GErrorMessages{ShowIBMessage};

// The most variables a descriptor holds (the client's count is 16-bit).
constexpr Integer kMaxSQLVars = 32767;

template <class T>
void RemoveFrom(std::vector<T*>& AList, T* AItem) {
  AList.erase(std::remove(AList.begin(), AList.end(), AItem), AList.end());
}

// The Firebird type code of a column of that field type.
Integer SQLTypeOf(const zdbc::TColumnInfo& AColumn) {
  switch (AColumn.Type) {
    case ftSmallint: return 500;
    case ftInteger: return 496;
    case ftLargeint: return 580;
    case ftBCD: return 580;
    case ftFloat: return 480;
    case ftDate: return 570;
    case ftTime: return 560;
    case ftDateTime: return 510;
    case ftBlob:
    case ftMemo: return 520;
    case ftBoolean: return 32764;
    default: return 448;
  }
}

}  // namespace

void IBClientError(const AnsiString& AText) { Raise(new EIBClientError(0, AText)); }

void SetIBDataBaseErrorMessages(TIBDataBaseErrorMessages AValue) { GErrorMessages = AValue; }
TIBDataBaseErrorMessages GetIBDataBaseErrorMessages() { return GErrorMessages; }

void RaiseIBErrorFromCurrent() {
  try {
    throw;
  } catch (const RaisedException& error) {
    const auto* sql = dynamic_cast<const EZSQLException*>(error.Object());
    if (!sql) throw;
    AnsiString text = sql->Message();
    if (text.rfind("SQL Error: ", 0) == 0) text.erase(0, 11);
    AnsiString message;
    if (GErrorMessages.Contains(ShowSQLCode)) message = "SQLCODE: " + IntToStr(sql->ErrorCode);
    if (GErrorMessages.Contains(ShowIBMessage) || GErrorMessages.Contains(ShowSQLMessage) || message.empty())
      message += (message.empty() ? "" : "\n") + text;
    Raise(new EIBInterBaseError(sql->ErrorCode, sql->EngineCode, message));
  }
}

AnsiString EIBError::DisplayText() const {
  if (SQLCode() != -836 || (IBErrorCode() != kIscExcept && IBErrorCode() != kIscExcept2)) return Message();
  std::vector<AnsiString> lines;
  const AnsiString& text = Message();
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == AnsiString::npos) end = text.size();
    AnsiString line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines.size() > 2 ? lines[2] : text;
}

// --- TIBDatabase ------------------------------------------------------------------------------

TIBDatabase::TIBDatabase(TComponent* AOwner) : TCustomConnection(AOwner), FParams(new TStringList()) {
  FInternalTransaction = new TIBTransaction(this);
  FInternalTransaction->SetDefaultDatabase(this);
}

void TIBDatabase::BeforeDestruction() {
  try {
    ForceClose();
  } catch (...) {
  }
  for (TIBTransaction* transaction : std::vector(FTransactions)) transaction->DatabaseGone(this);
  // The transactions, datasets and statements hear of the free (inherited)
  // and drop their links to this database.
  inherited::BeforeDestruction();
  for (TObject* object : std::exchange(FSQLObjects, {})) static_cast<TIBBase*>(object)->Forget(this);
  FTransactions.clear();
  FDataSets.clear();
  FDefaultTransaction = nullptr;
  FreeAndNil(FParams);
}

void TIBDatabase::Publish(TPublisher& P) {
  P.UnitName("IBDatabase");
  P.Property("Connected", &TIBDatabase::Connected, &TIBDatabase::SetConnected).Default(false);
  P.Property("AllowStreamedConnected", &TIBDatabase::AllowStreamedConnected,
             &TIBDatabase::SetAllowStreamedConnected)
      .Default(true);
  P.Property("DatabaseName", &TIBDatabase::DatabaseName, &TIBDatabase::SetDatabaseName);
  P.Property("Params", &TIBDatabase::Params, &TIBDatabase::SetParams);
  P.Property("DefaultTransaction", &TIBDatabase::DefaultTransaction, &TIBDatabase::SetDefaultTransaction);
  P.Property("SQLDialect", &TIBDatabase::SQLDialect, &TIBDatabase::SetSQLDialect).Default(3);
  P.Property("LoginPrompt", &TIBDatabase::LoginPrompt, &TIBDatabase::SetLoginPrompt).Default(false);
  P.Field("AfterConnect", &TIBDatabase::AfterConnect);
  P.Field("AfterDisconnect", &TIBDatabase::AfterDisconnect);
  P.Field("BeforeConnect", &TIBDatabase::BeforeConnect);
  P.Field("BeforeDisconnect", &TIBDatabase::BeforeDisconnect);
  P.Field("OnLogin", &TIBDatabase::OnLogin);
}

void TIBDatabase::SetDatabaseName(const AnsiString& AValue) {
  if (AValue == FDatabaseName) return;
  CheckInactive();
  FDatabaseName = AValue;
}

void TIBDatabase::SetDefaultTransaction(TIBTransaction* AValue) {
  if (AValue == FDefaultTransaction) return;
  // The previous one stays in the list of transactions, whose free this
  // database must still hear of: its notification stays.
  FDefaultTransaction = AValue;
  if (AValue) {
    AValue->FreeNotification(this);
    AddTransaction(AValue);
    if (!AValue->DefaultDatabase()) AValue->SetDefaultDatabase(this);
  }
}

void TIBDatabase::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  if (AComponent == FDefaultTransaction) FDefaultTransaction = nullptr;
  if (auto* transaction = dynamic_cast<TIBTransaction*>(AComponent)) RemoveFrom(FTransactions, transaction);
  if (auto* dataSet = dynamic_cast<TDataSet*>(AComponent)) RemoveFrom(FDataSets, dataSet);
}

void TIBDatabase::Loaded() {
  inherited::Loaded();
  if (FStreamedConnected && FAllowStreamedConnected) Open();
}

zdbc::TConnectParams TIBDatabase::ConnectParams() {
  CheckDatabaseName();
  // The login event sees (and may change) a copy of the parameters.
  TOwned<TStringList> login = MakeOwned<TStringList>();
  login->Assign(FParams);
  if (OnLogin) OnLogin(this, login.get());
  zdbc::TConnectParams params;
  params.Protocol = "firebird";
  params.Database = FDatabaseName;
  params.User = login->Values("user_name");
  params.Password = login->Values("password");
  params.ClientCodepage = login->Values("lc_ctype");
  return params;
}

std::unique_ptr<zdbc::TFirebirdConnection> TIBDatabase::Attach() {
  const zdbc::TConnectParams params = ConnectParams();
  return IBCall([&] { return zdbc::ConnectFirebird(params); });
}

void TIBDatabase::DoConnect() {
  if (FDriver) return;
  FDriver = Attach();
  MonitorWrite(Name() + ": [Connect] " + FDatabaseName);
}

void TIBDatabase::DoDisconnect() {
  CloseDataSets();
  for (TIBTransaction* transaction : std::vector(FTransactions)) transaction->DatabaseGone(this);
  FDriver.reset();
}

zdbc::TFirebirdConnection& TIBDatabase::Driver() {
  CheckActive();
  return *FDriver;
}

void TIBDatabase::CloseDataSets() {
  for (TDataSet* dataSet : std::vector(FDataSets)) dataSet->Close();
}

void TIBDatabase::CheckActive() {
  if (!FDriver) IBClientError("Database not connected");
}

void TIBDatabase::CheckInactive() {
  if (FDriver) IBClientError("Database connected");
}

void TIBDatabase::CheckDatabaseName() {
  if (Trim(FDatabaseName).empty()) IBClientError("Database name is missing");
}

void TIBDatabase::CreateDatabase() {
  CheckInactive();
  CheckDatabaseName();
  zdbc::TConnectParams params;
  params.Database = FDatabaseName;
  params.User = FParams->Values("user_name");
  params.Password = FParams->Values("password");
  const AnsiString pageSize = FParams->Values("page_size");
  const AnsiString charset = FParams->Values("lc_ctype");
  IBCall([&] { zdbc::CreateFirebirdDatabase(params, charset, StrToIntDef(pageSize, 0)); });
  Open();
}

void TIBDatabase::DropDatabase() {
  CheckActive();
  CloseDataSets();
  for (TIBTransaction* transaction : std::vector(FTransactions)) transaction->DatabaseGone(this);
  IBCall([&] { FDriver->DropDatabase(); });
  FDriver.reset();
}

void TIBDatabase::ForceClose() {
  if (!FDriver) return;
  try {
    Close();
  } catch (...) {
    FDriver.reset();
  }
}

std::vector<Variant> TIBDatabase::Column(const AnsiString& ASQL, const std::vector<zdbc::TBindValue>& AParams) {
  zdbc::TFirebirdConnection& driver = Driver();
  return IBCall([&] {
    std::vector<Variant> out;
    Int64 rows = 0;
    std::unique_ptr<zdbc::TResultSet> result = driver.Execute(ASQL, AParams, rows);
    while (result && result->Next()) out.push_back(result->Value(0));
    return out;
  });
}

void TIBDatabase::GetTableNames(TStrings* AList, bool ASystemTables) {
  if (!AList) return;
  const std::vector<Variant> names = Column(
      "select trim(rdb$relation_name) from rdb$relations where rdb$view_blr is null and "
      "(coalesce(rdb$system_flag, 0) = 0 or ? = 1) order by rdb$relation_name",
      {{ASystemTables ? 1 : 0, ftInteger}});
  AList->BeginUpdate();
  AList->Clear();
  for (const Variant& name : names) AList->Add(name.AsString());
  AList->EndUpdate();
}

void TIBDatabase::GetFieldNames(const AnsiString& ATableName, TStrings* AList) {
  if (!AList) return;
  const std::vector<Variant> names = Column(
      "select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = ? order by "
      "rdb$field_position",
      {{ATableName, ftString}});
  AList->BeginUpdate();
  AList->Clear();
  for (const Variant& name : names) AList->Add(name.AsString());
  AList->EndUpdate();
}

Integer TIBDatabase::IndexOfDBConst(const AnsiString& ASt) {
  for (Integer i = 0; i < FParams->Count(); ++i)
    if (AnsiSameText(Trim(FParams->Names(i)), Trim(ASt)) ||
        AnsiSameText(Trim(FParams->Strings(i)), Trim(ASt)))
      return i;
  return -1;
}

bool TIBDatabase::TestConnected() {
  if (!FDriver) return false;
  try {
    return FDriver->Ping();
  } catch (...) {
    return false;
  }
}

Integer TIBDatabase::AddTransaction(TIBTransaction* ATR) {
  if (!ATR) return -1;
  const Integer at = FindTransaction(ATR);
  if (at >= 0) return at;
  FTransactions.push_back(ATR);
  ATR->FreeNotification(this);
  ATR->AddDatabase(this);
  return static_cast<Integer>(FTransactions.size()) - 1;
}

Integer TIBDatabase::FindTransaction(TIBTransaction* ATR) {
  const auto at = std::find(FTransactions.begin(), FTransactions.end(), ATR);
  return at == FTransactions.end() ? -1 : static_cast<Integer>(at - FTransactions.begin());
}

TIBTransaction* TIBDatabase::FindDefaultTransaction() {
  if (FDefaultTransaction) return FDefaultTransaction;
  for (TIBTransaction* transaction : FTransactions)
    if (transaction != FInternalTransaction && transaction->DefaultDatabase() == this) return transaction;
  return nullptr;
}

TIBTransaction* TIBDatabase::Transactions(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= TransactionCount())
    Raise(new EListError("List index (" + IntToStr(AIndex) + ") out of bounds"));
  return FTransactions[static_cast<std::size_t>(AIndex)];
}

void TIBDatabase::RemoveTransaction(Integer AIdx) {
  TIBTransaction* transaction = Transactions(AIdx);
  FTransactions.erase(FTransactions.begin() + AIdx);
  if (transaction == FDefaultTransaction) SetDefaultTransaction(nullptr);
  const Integer at = transaction->FindDatabase(this);
  if (at >= 0) transaction->RemoveDatabase(at);
}

void TIBDatabase::RemoveTransactions() {
  while (!FTransactions.empty()) RemoveTransaction(static_cast<Integer>(FTransactions.size()) - 1);
}

Int64 TIBDatabase::GenID(const AnsiString& AGeneratorName, Integer AIncrement) {
  // The generator's name is an identifier: quoted, so that no text of the
  // caller becomes SQL.
  const AnsiString name = zdbc::QuoteIdentifier(zdbc::sdFirebird, AGeneratorName.empty() ||
                                                                          AGeneratorName[0] == '"'
                                                                      ? AGeneratorName
                                                                      : AnsiUpperCase(AGeneratorName));
  const std::vector<Variant> values =
      Column("select gen_id(" + name + ", " + IntToStr(AIncrement) + ") from rdb$database", {});
  return values.empty() ? 0 : values[0].AsInt64();
}

bool TIBDatabase::IsReadOnly() {
  if (!FDriver) return false;
  return IBCall([&] { return FDriver->DatabaseInfo(63 /* isc_info_db_read_only */) != 0; });
}

TObject* TIBDatabase::SQLObjects(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= SQLObjectCount())
    Raise(new EListError("List index (" + IntToStr(AIndex) + ") out of bounds"));
  return FSQLObjects[static_cast<std::size_t>(AIndex)];
}

void TIBDatabase::AddSQLObject(TObject* AObject) {
  if (std::find(FSQLObjects.begin(), FSQLObjects.end(), AObject) == FSQLObjects.end())
    FSQLObjects.push_back(AObject);
}
void TIBDatabase::RemoveSQLObject(TObject* AObject) { RemoveFrom(FSQLObjects, AObject); }

void TIBDatabase::AddDataSet(TDataSet* ADataSet) {
  if (std::find(FDataSets.begin(), FDataSets.end(), ADataSet) != FDataSets.end()) return;
  FDataSets.push_back(ADataSet);
  ADataSet->FreeNotification(this);
}

void TIBDatabase::RemoveDataSet(TDataSet* ADataSet) {
  RemoveFrom(FDataSets, ADataSet);
  ADataSet->RemoveFreeNotification(this);
}

TDataSet* TIBDatabase::DataSets(Integer AIndex) {
  if (AIndex < 0 || AIndex >= DataSetCount())
    Raise(new EListError("List index (" + IntToStr(AIndex) + ") out of bounds"));
  return FDataSets[static_cast<std::size_t>(AIndex)];
}

// --- TIBTransaction ---------------------------------------------------------------------------

TIBTransaction::TIBTransaction(TComponent* AOwner) : TComponent(AOwner), FParams(new TStringList()) {}

void TIBTransaction::BeforeDestruction() {
  if (FActive) {
    try {
      EndTransaction(FDefaultAction == TACommit, false);
    } catch (...) {
    }
  }
  DropStatements();
  FAttachments.clear();
  // The databases and statements hear of the free (inherited).
  inherited::BeforeDestruction();
  for (TObject* object : std::exchange(FSQLObjects, {})) static_cast<TIBBase*>(object)->Forget(this);
  FDatabases.clear();
  FDefaultDatabase = nullptr;
  FreeAndNil(FParams);
}

void TIBTransaction::Publish(TPublisher& P) {
  P.UnitName("IBDatabase");
  P.Property("Active", &TIBTransaction::Active, &TIBTransaction::SetActive).Default(false);
  P.Property("DefaultDatabase", &TIBTransaction::DefaultDatabase, &TIBTransaction::SetDefaultDatabase);
  P.Property("Params", &TIBTransaction::Params, &TIBTransaction::SetParams);
  P.Property("DefaultAction", &TIBTransaction::DefaultAction, &TIBTransaction::SetDefaultAction).Default(TACommit);
}

void TIBTransaction::SetActive(bool AValue) {
  if (AValue == FActive) return;
  if (AValue)
    StartTransaction();
  else
    Rollback();
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* AValue) {
  if (AValue == FDefaultDatabase) return;
  // The previous one stays in the list of databases, whose free this
  // transaction must still hear of: its notification stays.
  FDefaultDatabase = AValue;
  if (AValue) {
    AValue->FreeNotification(this);
    AddDatabase(AValue);
  }
}

void TIBTransaction::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  auto* database = dynamic_cast<TIBDatabase*>(AComponent);
  if (!database) return;
  if (std::find(FDatabases.begin(), FDatabases.end(), database) != FDatabases.end() || database == FDefaultDatabase) {
    DatabaseGone(database);
    RemoveFrom(FDatabases, database);
    if (database == FDefaultDatabase) FDefaultDatabase = nullptr;
  }
}

void TIBTransaction::DatabaseGone(TIBDatabase* ADatabase) {
  auto at = FAttachments.find(ADatabase);
  if (at == FAttachments.end()) return;
  DropStatements();
  FAttachments.erase(at);
  if (FAttachments.empty()) FActive = false;
}

void TIBTransaction::DropStatements() {
  for (TObject* object : std::vector(FSQLObjects)) {
    auto* base = static_cast<TIBBase*>(object);
    if (base->OnConnectionLost) base->OnConnectionLost();
  }
}

void TIBTransaction::CheckDatabasesInList() {
  if (FDatabases.empty()) IBClientError("No databases in list");
}

void TIBTransaction::StartTransaction() {
  CheckNotInTransaction();
  CheckDatabasesInList();
  for (TIBDatabase* database : FDatabases) {
    if (!database->Connected()) database->Open();
    auto& attachment = FAttachments[database];
    if (!attachment) attachment = database->Attach();
    IBCall([&] { attachment->SetAutoCommit(false); });
  }
  FActive = true;
}

void TIBTransaction::CheckInTransaction() {
  if (!FActive) IBClientError("Transaction is not active");
}

void TIBTransaction::CheckNotInTransaction() {
  if (FActive) IBClientError("Transaction is active");
}

void TIBTransaction::EndTransaction(bool ACommit, bool ARetaining) {
  CheckInTransaction();
  // Its statements' rows and handles are gone unless it retains.
  if (!ARetaining) DropStatements();
  std::exception_ptr failed;
  for (auto at = FAttachments.begin(); at != FAttachments.end();) {
    zdbc::TFirebirdConnection& attachment = *at->second;
    try {
      IBCall([&] {
        if (ACommit)
          attachment.Commit();
        else
          attachment.Rollback();
      });
    } catch (...) {
      // A commit that fails leaves the transaction active; on an
      // attachment the server dropped it ends it, as a rollback does, with
      // nothing saved: the commit still raises.
      if (ACommit && !failed) failed = std::current_exception();
      if (!attachment.Ping()) {
        at = FAttachments.erase(at);
        continue;
      }
      if (ACommit) {
        ++at;
        continue;
      }
      if (!failed) failed = std::current_exception();
    }
    // An attachment the server dropped is not used again.
    if (!at->second->Ping())
      at = FAttachments.erase(at);
    else
      ++at;
  }
  // (With no attachment left there is nothing to commit or roll back.)
  if (!ARetaining || FAttachments.empty()) FActive = false;
  if (failed && ACommit && !FAttachments.empty()) FActive = true;
  if (failed) std::rethrow_exception(failed);
}

void TIBTransaction::Commit() {
  MonitorWrite(Name() + ": [Commit (Hard commit)]");
  EndTransaction(true, false);
}
void TIBTransaction::CommitRetaining() {
  MonitorWrite(Name() + ": [Commit retaining (Soft commit)]");
  EndTransaction(true, true);
}
void TIBTransaction::Rollback() {
  MonitorWrite(Name() + ": [Rollback]");
  EndTransaction(false, false);
}
void TIBTransaction::RollbackRetaining() {
  MonitorWrite(Name() + ": [Rollback retaining]");
  EndTransaction(false, true);
}

Integer TIBTransaction::AddDatabase(TIBDatabase* ADb) {
  if (!ADb) return -1;
  const Integer at = FindDatabase(ADb);
  if (at >= 0) return at;
  FDatabases.push_back(ADb);
  ADb->FreeNotification(this);
  ADb->AddTransaction(this);
  return static_cast<Integer>(FDatabases.size()) - 1;
}

Integer TIBTransaction::FindDatabase(TIBDatabase* ADb) {
  const auto at = std::find(FDatabases.begin(), FDatabases.end(), ADb);
  return at == FDatabases.end() ? -1 : static_cast<Integer>(at - FDatabases.begin());
}

TIBDatabase* TIBTransaction::FindDefaultDatabase() {
  if (FDefaultDatabase) return FDefaultDatabase;
  return FDatabases.empty() ? nullptr : FDatabases.front();
}

TIBDatabase* TIBTransaction::Databases(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= DatabaseCount())
    Raise(new EListError("List index (" + IntToStr(AIndex) + ") out of bounds"));
  return FDatabases[static_cast<std::size_t>(AIndex)];
}

void TIBTransaction::RemoveDatabase(Integer AIdx) {
  TIBDatabase* database = Databases(AIdx);
  DatabaseGone(database);
  FDatabases.erase(FDatabases.begin() + AIdx);
  if (database == FDefaultDatabase) {
    FDefaultDatabase->RemoveFreeNotification(this);
    FDefaultDatabase = nullptr;
  }
  const Integer at = database->FindTransaction(this);
  if (at >= 0) database->RemoveTransaction(at);
}

void TIBTransaction::RemoveDatabases() {
  while (!FDatabases.empty()) RemoveDatabase(static_cast<Integer>(FDatabases.size()) - 1);
}

TObject* TIBTransaction::SQLObjects(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= SQLObjectCount())
    Raise(new EListError("List index (" + IntToStr(AIndex) + ") out of bounds"));
  return FSQLObjects[static_cast<std::size_t>(AIndex)];
}

void TIBTransaction::AddSQLObject(TObject* AObject) {
  if (std::find(FSQLObjects.begin(), FSQLObjects.end(), AObject) == FSQLObjects.end())
    FSQLObjects.push_back(AObject);
}
void TIBTransaction::RemoveSQLObject(TObject* AObject) { RemoveFrom(FSQLObjects, AObject); }

zdbc::TFirebirdConnection& TIBTransaction::Driver(TIBDatabase* ADatabase) {
  if (!ADatabase) ADatabase = FindDefaultDatabase();
  if (!ADatabase) IBClientError("Database not assigned");
  AddDatabase(ADatabase);
  if (!FActive) StartTransaction();
  auto& attachment = FAttachments[ADatabase];
  if (!attachment) {
    attachment = ADatabase->Attach();
    IBCall([&] { attachment->SetAutoCommit(false); });
  }
  return *attachment;
}

// --- TIBBase ----------------------------------------------------------------------------------

TIBBase::~TIBBase() {
  SetDatabase(nullptr);
  SetTransaction(nullptr);
}

void TIBBase::Forget(const TObject* AGone) {
  if (AGone == FDatabase) FDatabase = nullptr;
  if (AGone == FTransaction) {
    if (OnConnectionLost) OnConnectionLost();
    FTransaction = nullptr;
  }
}

void TIBBase::CheckDatabase() {
  if (!FDatabase) IBClientError("Database not assigned");
  FDatabase->CheckActive();
}

void TIBBase::CheckTransaction() {
  if (!FTransaction) IBClientError("Transaction not assigned");
  FTransaction->CheckInTransaction();
}

void TIBBase::SetDatabase(TIBDatabase* AValue) {
  if (AValue == FDatabase) return;
  if (FDatabase) FDatabase->RemoveSQLObject(this);
  FDatabase = AValue;
  if (AValue) {
    AValue->AddSQLObject(this);
    if (!FTransaction) SetTransaction(AValue->DefaultTransaction());
  }
}

void TIBBase::SetTransaction(TIBTransaction* AValue) {
  if (AValue == FTransaction) return;
  if (FTransaction) FTransaction->RemoveSQLObject(this);
  if (OnConnectionLost) OnConnectionLost();
  FTransaction = AValue;
  if (AValue) AValue->AddSQLObject(this);
}

zdbc::TFirebirdConnection& TIBBase::Driver() {
  if (!FDatabase) IBClientError("Database not assigned");
  if (!FTransaction) SetTransaction(FDatabase->DefaultTransaction());
  if (!FTransaction) IBClientError("Transaction not assigned");
  if (!FDatabase->Connected()) FDatabase->Open();
  return FTransaction->Driver(FDatabase);
}

// --- TIBXSQLVAR -------------------------------------------------------------------------------

void TIBXSQLVAR::Describe(const zdbc::TColumnInfo& AColumn) {
  FFieldType = AColumn.Type;
  FSize = AColumn.Size;
  FPrecision = AColumn.Precision;
  FScale = AColumn.Scale;
  FRelationName = AColumn.TableName;
  FNullable = !AColumn.Required;
  FSQLType = SQLTypeOf(AColumn) + 1;
  // An array column: a text that says so (its elements are not read).
  FArray = AColumn.Array;
  if (FArray) {
    FFieldType = ftString;
    FSize = 7;
    FSQLType = 540 + 1;  // SQL_ARRAY
  }
}

void TIBXSQLVAR::SetValue(const Variant& AValue, TFieldType AType) {
  FValue = AValue.IsEmpty() ? Variant::Null() : AValue;
  if (AType != ftUnknown) FFieldType = AType;
  FModified = true;
}

void TIBXSQLVAR::Assign(TIBXSQLVAR* ASource) {
  if (!ASource) return;
  SetValue(ASource->FValue, ASource->FFieldType);
}

void TIBXSQLVAR::LoadFromStream(TStream* AStream) {
  if (!AStream) return;
  AnsiString bytes(static_cast<std::size_t>(AStream->Size() - AStream->Position()), '\0');
  if (!bytes.empty()) AStream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  SetValue(Variant(bytes), ftBlob);
}

void TIBXSQLVAR::LoadFromFile(const AnsiString& AFileName) {
  TOwned<TFileStream> stream = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream.get());
}

void TIBXSQLVAR::SaveToStream(TStream* AStream) {
  if (!AStream) return;
  const AnsiString bytes = IsNull() ? AnsiString() : FValue.AsString();
  if (!bytes.empty()) AStream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}

void TIBXSQLVAR::SaveToFile(const AnsiString& AFileName) {
  TOwned<TFileStream> stream = MakeOwned<TFileStream>(AFileName, fmCreate);
  SaveToStream(stream.get());
}

TDateTime TIBXSQLVAR::AsDateTime() const { return IsNull() ? 0.0 : FValue.AsDate(); }
void TIBXSQLVAR::SetAsDateTime(TDateTime AValue) { SetValue(Variant::FromDate(AValue), ftDateTime); }
TDateTime TIBXSQLVAR::AsDate() const { return std::trunc(AsDateTime()); }
void TIBXSQLVAR::SetAsDate(TDateTime AValue) { SetValue(Variant::FromDate(std::trunc(AValue)), ftDate); }
TDateTime TIBXSQLVAR::AsTime() const {
  const TDateTime value = AsDateTime();
  return value - std::trunc(value);
}
void TIBXSQLVAR::SetAsTime(TDateTime AValue) {
  SetValue(Variant::FromDate(AValue - std::trunc(AValue)), ftTime);
}
Double TIBXSQLVAR::AsDouble() const { return IsNull() ? 0.0 : FValue.AsDouble(); }
void TIBXSQLVAR::SetAsDouble(Double AValue) { SetValue(Variant(AValue), ftFloat); }
Currency TIBXSQLVAR::AsCurrency() const { return IsNull() ? Currency{} : FValue.AsCurrency(); }
void TIBXSQLVAR::SetAsCurrency(Currency AValue) { SetValue(Variant(AValue), ftBCD); }
Int64 TIBXSQLVAR::AsInt64() const {
  if (IsNull()) return 0;
  if (FValue.IsFloat()) return static_cast<Int64>(std::llround(FValue.AsDouble()));
  return FValue.AsInt64();
}
void TIBXSQLVAR::SetAsInt64(Int64 AValue) { SetValue(Variant(AValue), ftLargeint); }
AnsiString TIBXSQLVAR::AsString() const {
  if (IsNull()) return AnsiString();
  if (FValue.IsBoolean()) return FValue.RawBool() ? "True" : "False";
  // A scaled integer's exact digits (a variant's text of a currency keeps 15).
  if (FValue.VType() == varCurrency) return CurrToStr(FValue.RawCurrency());
  return FValue.AsString();
}
void TIBXSQLVAR::SetAsString(const AnsiString& AValue) { SetValue(Variant(AValue), ftString); }
bool TIBXSQLVAR::AsBoolean() const { return !IsNull() && FValue.AsBoolean(); }
void TIBXSQLVAR::SetAsBoolean(bool AValue) { SetValue(Variant(AValue), ftBoolean); }
void TIBXSQLVAR::SetIsNull(bool AValue) {
  if (AValue)
    SetValue(Variant::Null());
  else if (IsNull())
    SetValue(Variant(AnsiString()));
}

// --- TIBXSQLDA --------------------------------------------------------------------------------

TIBXSQLDA::~TIBXSQLDA() { Clear(); }

void TIBXSQLDA::Clear() {
  for (TIBXSQLVAR* var : FVars) delete var;
  FVars.clear();
}

void TIBXSQLDA::TakeFrom(TIBXSQLDA& AOther) {
  Clear();
  FVars = std::move(AOther.FVars);
  AOther.FVars.clear();
  for (TIBXSQLVAR* var : FVars) var->SetParent(this);
}

void TIBXSQLDA::Rebuild(const std::vector<AnsiString>& ANames, bool AKeepValues) {
  std::vector<TIBXSQLVAR*> old = std::move(FVars);
  FVars.clear();
  for (const AnsiString& name : ANames) {
    if (ByName(name)) continue;
    TIBXSQLVAR* var = nullptr;
    for (TIBXSQLVAR*& candidate : old)
      if (candidate && AnsiSameText(candidate->Name(), name)) {
        var = candidate;
        candidate = nullptr;
        break;
      }
    if (var) {
      var->SetIndex(Count());
      if (!AKeepValues && !var->Modified()) var->Load(Variant::Null());
    } else {
      var = new TIBXSQLVAR(this, Count(), name);
    }
    FVars.push_back(var);
  }
  for (TIBXSQLVAR* gone : old) delete gone;
}

TIBXSQLVAR* TIBXSQLDA::Add(const AnsiString& AName) {
  FVars.push_back(new TIBXSQLVAR(this, Count(), AName));
  return FVars.back();
}

void TIBXSQLDA::SetCount(Integer AValue) {
  AValue = std::max<Integer>(AValue, 0);
  // A descriptor's variable count is a 16-bit number.
  if (AValue > kMaxSQLVars) Raise(new EIBClientError(0, "Invalid XSQLVAR count " + IntToStr(AValue)));
  while (Count() > AValue) {
    delete FVars.back();
    FVars.pop_back();
  }
  while (Count() < AValue) Add(AnsiString());
}

void TIBXSQLDA::AddName(const AnsiString& AFieldName, Integer AIdx) {
  if (AIdx < 0) return;
  if (AIdx >= kMaxSQLVars) Raise(new EIBClientError(0, "Invalid XSQLVAR index " + IntToStr(AIdx)));
  if (AIdx >= Count()) SetCount(AIdx + 1);
  FVars[static_cast<std::size_t>(AIdx)]->SetName(AFieldName);
}

TIBXSQLVAR* TIBXSQLDA::ByName(const AnsiString& AIdx) const {
  const bool quoted = AIdx.size() >= 2 && AIdx.front() == '"' && AIdx.back() == '"';
  const AnsiString name = quoted ? AIdx.substr(1, AIdx.size() - 2) : AIdx;
  for (TIBXSQLVAR* var : FVars)
    if (quoted ? var->Name() == name : AnsiSameText(var->Name(), name)) return var;
  return nullptr;
}

bool TIBXSQLDA::Modified() const {
  return std::any_of(FVars.begin(), FVars.end(), [](TIBXSQLVAR* AVar) { return AVar->Modified(); });
}

AnsiString TIBXSQLDA::Names() const {
  AnsiString out;
  for (TIBXSQLVAR* var : FVars) out += (out.empty() ? "" : ";") + var->Name();
  return out;
}

Integer TIBXSQLDA::RecordSize() const {
  Integer size = 0;
  for (TIBXSQLVAR* var : FVars) size += std::max<Integer>(var->Size(), 8);
  return size;
}

TIBXSQLVAR* TIBXSQLDA::Vars(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    Raise(new EIBClientError(0, "Invalid XSQLVAR index " + IntToStr(AIndex)));
  return FVars[static_cast<std::size_t>(AIndex)];
}

AnsiString TIBXSQLDA::UniqueRelationName() const {
  AnsiString name;
  for (TIBXSQLVAR* var : FVars) {
    if (var->RelationName().empty()) continue;
    if (name.empty())
      name = var->RelationName();
    else if (name != var->RelationName())
      return AnsiString();
  }
  return name;
}

// --- TIBSQL -----------------------------------------------------------------------------------

TIBSQL::TIBSQL(TComponent* AOwner)
    : TComponent(AOwner), FBase(new TIBBase(this)), FSQL(new TStringList()), FParams(new TIBXSQLDA()),
      FColumns(new TIBXSQLDA()) {
  FBase->OnConnectionLost = [this] { ConnectionLost(); };
  FSQL->OnChanging = TNotifyEvent::Of<&TIBSQL::SQLChanging>(this);
}

void TIBSQL::BeforeDestruction() {
  FResult.reset();
  FStatement.reset();
  FBase->OnConnectionLost = nullptr;
  if (Database()) Database()->RemoveFreeNotification(this);
  if (Transaction()) Transaction()->RemoveFreeNotification(this);
  inherited::BeforeDestruction();
  FreeAndNil(FBase);
  FreeAndNil(FSQL);
  FreeAndNil(FParams);
  FreeAndNil(FColumns);
}

void TIBSQL::Publish(TPublisher& P) {
  P.UnitName("IBSQL");
  P.Property("Database", &TIBSQL::Database, &TIBSQL::SetDatabase);
  P.Property("GoToFirstRecordOnExecute", &TIBSQL::GoToFirstRecordOnExecute, &TIBSQL::SetGoToFirstRecordOnExecute)
      .Default(true);
  P.Property("ParamCheck", &TIBSQL::ParamCheck, &TIBSQL::SetParamCheck).Default(true);
  P.Property("SQL", &TIBSQL::SQL, &TIBSQL::SetSQL);
  P.Property("Transaction", &TIBSQL::Transaction, &TIBSQL::SetTransaction);
  P.Field("OnSQLChanging", &TIBSQL::OnSQLChanging);
}

void TIBSQL::SetDatabase(TIBDatabase* AValue) {
  if (AValue == Database()) return;
  FreeHandle();
  if (Database() && Database() != AValue) Database()->RemoveFreeNotification(this);
  FBase->SetDatabase(AValue);
  if (AValue) AValue->FreeNotification(this);
  if (Transaction()) Transaction()->FreeNotification(this);
}

void TIBSQL::SetTransaction(TIBTransaction* AValue) {
  if (AValue == Transaction()) return;
  FreeHandle();
  if (Transaction()) Transaction()->RemoveFreeNotification(this);
  FBase->SetTransaction(AValue);
  if (AValue) AValue->FreeNotification(this);
}

void TIBSQL::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation != opRemove || !FBase) return;
  if (AComponent == FBase->Database()) FBase->SetDatabase(nullptr);
  if (AComponent == FBase->Transaction()) FBase->SetTransaction(nullptr);
}

void TIBSQL::SQLChanging(TObject*) {
  if (OnSQLChanging) OnSQLChanging(this);
  FreeHandle();
  FParams->Clear();
}

void TIBSQL::ConnectionLost() {
  FResult.reset();
  FStatement.reset();
  FPreparedOn = nullptr;
  FOpen = false;
  FPrepared = false;
  FEof = true;
}

void TIBSQL::UpdateParams() {
  const AnsiString text = FSQL->Text();
  FMarkers = FParamCheck ? zdbc::ParamNames(text, ':') : std::vector<AnsiString>{};
  // The parameter objects a script holds stay as long as their names do;
  // the values given so far stay with them.
  const bool sameText = text == FParamsText;
  FParamsText = text;
  FParams->Rebuild(FMarkers, sameText);
}

void TIBSQL::Prepare() {
  if (FPrepared) return;
  CheckClosed();
  if (!FBase->Database()) IBClientError("Database not assigned");
  if (Trim(FSQL->Text()).empty()) IBClientError("Empty query");
  if (!FBase->Transaction()) FBase->SetTransaction(FBase->Database()->DefaultTransaction());
  if (!FBase->Transaction()) IBClientError("Transaction not assigned");
  zdbc::TFirebirdConnection& driver = FBase->Driver();
  UpdateParams();
  const AnsiString sql =
      FParamCheck ? zdbc::ReplaceParams(FSQL->Text(), ':', [](Integer) { return AnsiString("?"); }) : FSQL->Text();
  MonitorWrite(Name() + ": [Prepare] " + TrimRight(FSQL->Text()));
  FStatement = IBCall([&] { return driver.PrepareStatement(sql); });
  FPreparedOn = &driver;
  FColumns->Clear();
  for (const zdbc::TColumnInfo& column : FStatement->Describe()) FColumns->Add(column.Name)->Describe(column);
  switch (FStatement->Kind()) {
    case 1: FSQLType = SQLSelect; break;
    case 2: FSQLType = SQLInsert; break;
    case 3: FSQLType = SQLUpdate; break;
    case 4: FSQLType = SQLDelete; break;
    case 5: FSQLType = SQLDDL; break;
    case 6: FSQLType = SQLGetSegment; break;
    case 7: FSQLType = SQLPutSegment; break;
    case 8: FSQLType = SQLExecProcedure; break;
    case 9: FSQLType = SQLStartTransaction; break;
    case 10: FSQLType = SQLCommit; break;
    case 11: FSQLType = SQLRollback; break;
    case 12: FSQLType = SQLSelectForUpdate; break;
    case 13: FSQLType = SQLSetGenerator; break;
    default: FSQLType = SQLUnknown; break;
  }
  FPrepared = true;
}

void TIBSQL::CheckClosed() {
  if (FOpen) IBClientError("SQL statement is open");
}

void TIBSQL::CheckOpen() {
  if (!FOpen) IBClientError("SQL statement is not open");
}

void TIBSQL::CheckValidStatement() {
  if (!FPrepared) IBClientError("Invalid statement handle");
}

void TIBSQL::Close() {
  FResult.reset();
  FOpen = false;
  FBof = false;
  FEof = false;
  FRecordCount = 0;
}

void TIBSQL::FreeHandle() {
  Close();
  FStatement.reset();
  FPreparedOn = nullptr;
  FPrepared = false;
}

void TIBSQL::ExecQuery() {
  CheckClosed();
  if (FPrepared && (!FBase->Transaction() || !FBase->Transaction()->InTransaction())) FreeHandle();
  Prepare();
  CheckValidStatement();
  // The transaction started again after a commit: the statement belongs to
  // the attachment it was prepared on.
  zdbc::TFirebirdConnection& driver = FBase->Driver();
  if (&driver != FPreparedOn) {
    FreeHandle();
    Prepare();
  }
  std::vector<zdbc::TBindValue> values;
  for (const AnsiString& marker : FMarkers) {
    TIBXSQLVAR* var = FParams->ByName(marker);
    values.push_back({var ? var->AsVariant() : Variant::Null(), var ? var->FieldType() : ftUnknown});
  }
  MonitorWrite(Name() + ": [Execute] " + TrimRight(FSQL->Text()));
  Int64 rows = -1;
  FStatement->SetStreaming(FStreaming);
  std::unique_ptr<zdbc::TResultSet> result = IBCall([&] { return FStatement->Execute(values, rows); });
  FRowsAffected = static_cast<Integer>(rows);
  for (Integer i = 0; i < FParams->Count(); ++i) FParams->Vars(i)->SetModified(false);
  if (result) {
    FResult = std::move(result);
    FOpen = true;
    FBof = true;
    FEof = false;
    FRecordCount = 0;
    if (FGoToFirstRecordOnExecute) Next();
  }
}

TIBXSQLDA* TIBSQL::Next() {
  CheckOpen();
  if (FEof) return nullptr;
  // (a streamed row's error comes from the server here)
  if (!IBCall([&] { return FResult->Next(); })) {
    FEof = true;
    return nullptr;
  }
  if (FRecordCount > 0) FBof = false;
  ++FRecordCount;
  IBCall([&] {
    const std::vector<zdbc::TColumnInfo>& columns = FResult->Columns();
    for (Integer c = 0; c < FColumns->Count(); ++c)
      FColumns->Vars(c)->Load(FResult->Value(c),
                              columns[static_cast<std::size_t>(c)].MayBeInexact && FResult->Inexact(c));
  });
  return FColumns;
}

TIBXSQLVAR* TIBSQL::FieldByName(const AnsiString& AFieldName) {
  TIBXSQLVAR* var = FColumns->ByName(AFieldName);
  if (!var) IBClientError("Field \"" + AFieldName + "\" not found");
  return var;
}

TIBXSQLVAR* TIBSQL::ParamByName(const AnsiString& AParamName) {
  TIBXSQLVAR* var = Params()->ByName(AParamName);
  if (!var) IBClientError("Parameter \"" + AParamName + "\" not found");
  return var;
}

TIBXSQLVAR* TIBSQL::Fields(Integer AIndex) {
  if (!FOpen && !FPrepared) IBClientError("SQL statement is not open");
  return FColumns->Vars(AIndex);
}

Integer TIBSQL::FieldIndex(const AnsiString& AName) {
  TIBXSQLVAR* var = FColumns->ByName(AName);
  return var ? var->Index() : -1;
}

AnsiString TIBSQL::Plan() {
  if (!FPrepared || !FStatement) return AnsiString();
  return IBCall([&] { return FStatement->Plan(); });
}

void TIBSQL::BatchInput(TIBBatchInput* AInputObject) {
  if (!AInputObject) IBClientError("No batch input object");
  Close();
  Prepare();
  AInputObject->SetParams(Params());
  AInputObject->ReadyFile();
  while (AInputObject->ReadParameters()) ExecQuery();
}

void TIBSQL::BatchOutput(TIBBatchOutput* AOutputObject) {
  if (!AOutputObject) IBClientError("No batch output object");
  Close();
  ExecQuery();
  if (!FOpen) IBClientError("Can not write the rows of a statement without rows");
  AOutputObject->SetColumns(Current());
  AOutputObject->ReadyFile();
  while (!FEof) {
    AOutputObject->WriteColumns();
    Next();
  }
  Close();
}

// --- Delimited files --------------------------------------------------------------------------

TIBOutputDelimitedFile::~TIBOutputDelimitedFile() {
  if (FStream) FStream->Free();
}

void TIBOutputDelimitedFile::ReadyFile() {
  if (FStream) FStream->Free();
  FStream = nullptr;
  FStream = new TFileStream(Filename(), fmCreate);
  if (FOutputTitles && Columns()) {
    AnsiString line;
    for (Integer c = 0; c < Columns()->Count(); ++c)
      line += (c ? FColDelimiter : AnsiString()) + Columns()->Vars(c)->Name();
    line += FRowDelimiter;
    FStream->WriteBuffer(line.data(), static_cast<Integer>(line.size()));
  }
}

bool TIBOutputDelimitedFile::WriteColumns() {
  if (!FStream || !Columns()) return false;
  AnsiString line;
  for (Integer c = 0; c < Columns()->Count(); ++c)
    line += (c ? FColDelimiter : AnsiString()) + Columns()->Vars(c)->AsString();
  line += FRowDelimiter;
  FStream->WriteBuffer(line.data(), static_cast<Integer>(line.size()));
  return true;
}

void TIBInputDelimitedFile::ReadyFile() {
  TOwned<TFileStream> stream = MakeOwned<TFileStream>(Filename(), fmOpenRead | fmShareDenyWrite);
  FText.assign(static_cast<std::size_t>(stream->Size()), '\0');
  if (!FText.empty()) stream->ReadBuffer(FText.data(), static_cast<Integer>(FText.size()));
  FAt = 0;
  FReady = true;
  if (FSkipTitles) {
    AnsiString column;
    while (GetColumn(column) == 1) {
    }
  }
}

Integer TIBInputDelimitedFile::GetColumn(AnsiString& ACol) {
  ACol.clear();
  if (!FReady) IBClientError("The file is not ready");
  if (FAt >= FText.size()) return 0;
  // A row ends with RowDelimiter, or with a line feed alone.
  const std::size_t col = FColDelimiter.empty() ? AnsiString::npos : FText.find(FColDelimiter, FAt);
  std::size_t row = FRowDelimiter.empty() ? AnsiString::npos : FText.find(FRowDelimiter, FAt);
  std::size_t rowLength = FRowDelimiter.size();
  const std::size_t feed = FText.find('\n', FAt);
  if (feed != AnsiString::npos && (row == AnsiString::npos || feed < row)) {
    row = feed;
    rowLength = 1;
  }
  if (col != AnsiString::npos && (row == AnsiString::npos || col < row)) {
    ACol = FText.substr(FAt, col - FAt);
    FAt = col + FColDelimiter.size();
    return 1;
  }
  if (row == AnsiString::npos) {
    ACol = FText.substr(FAt);
    FAt = FText.size();
    return 2;
  }
  ACol = FText.substr(FAt, row - FAt);
  FAt = row + rowLength;
  return 2;
}

bool TIBInputDelimitedFile::ReadParameters() {
  if (!Params()) IBClientError("No parameters to read into");
  if (FAt >= FText.size()) return false;
  for (Integer p = 0; p < Params()->Count(); ++p) {
    AnsiString column;
    const Integer ended = GetColumn(column);
    if (FReadBlanksAsNull && column.empty())
      Params()->Vars(p)->Clear();
    else
      Params()->Vars(p)->SetAsString(column);
    if (ended != 1) {
      for (++p; p < Params()->Count(); ++p) Params()->Vars(p)->Clear();
      break;
    }
  }
  return true;
}

// --- TIBEvents --------------------------------------------------------------------------------

void TIBEvents::BeforeDestruction() {
  Stop();
  if (FDatabase) FDatabase->RemoveFreeNotification(this);
  FDatabase = nullptr;
  inherited::BeforeDestruction();
}

void TIBEvents::Publish(TPublisher& P) {
  P.UnitName("IBEvents");
  P.Property("AutoRegister", &TIBEvents::AutoRegister, &TIBEvents::SetAutoRegister).Default(false);
  P.Property("Database", &TIBEvents::Database, &TIBEvents::SetDatabase);
  P.Property("Events", &TIBEvents::EventNames, &TIBEvents::SetEventNames);
  P.Property("Registered", &TIBEvents::Registered, &TIBEvents::SetRegistered).Default(false);
  P.Field("OnEventAlert", &TIBEvents::OnEventAlert);
}

void TIBEvents::SetDatabase(TIBDatabase* AValue) {
  if (AValue == FDatabase) return;
  Stop();
  if (FDatabase) FDatabase->RemoveFreeNotification(this);
  FDatabase = AValue;
  if (AValue) AValue->FreeNotification(this);
}

void TIBEvents::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FDatabase) {
    Stop();
    FDatabase = nullptr;
  }
}

void TIBEvents::RegisterEvents() { IBCall([&] { Start(); }); }

void TIBEvents::SetRegistered(bool AValue) {
  if (AValue && !ComponentState().Contains(csLoading))
    RegisterEvents();
  else
    SetRunning(AValue);
}

std::unique_ptr<zdbc::TDriverConnection> TIBEvents::NewListenConnection() {
  if (!FDatabase) IBClientError("Database not assigned");
  return FDatabase->Attach();
}

void TIBEvents::Deliver(const zdbc::TNotification& ANotification) {
  if (!OnEventAlert) return;
  bool cancel = false;
  OnEventAlert(this, ANotification.Name, ANotification.Count, cancel);
  if (cancel) Stop();
}

// --- TIBDatabaseInfo --------------------------------------------------------------------------

TIBDatabaseInfo::TIBDatabaseInfo(TComponent* AOwner)
    : TComponent(AOwner), FUserNames(new TStringList()) {}

void TIBDatabaseInfo::BeforeDestruction() {
  SetDatabase(nullptr);
  inherited::BeforeDestruction();
  FreeAndNil(FUserNames);
  FCounts.clear();
}

void TIBDatabaseInfo::Publish(TPublisher& P) {
  P.UnitName("IBDatabaseInfo");
  P.Property("Database", &TIBDatabaseInfo::Database, &TIBDatabaseInfo::SetDatabase);
}

void TIBDatabaseInfo::SetDatabase(TIBDatabase* AValue) {
  if (AValue == FDatabase) return;
  if (FDatabase) FDatabase->RemoveFreeNotification(this);
  FDatabase = AValue;
  if (AValue) AValue->FreeNotification(this);
}

void TIBDatabaseInfo::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FDatabase) FDatabase = nullptr;
}

Integer TIBDatabaseInfo::Item(Integer AItem) {
  if (!FDatabase) IBClientError("Database not assigned");
  zdbc::TFirebirdConnection& driver = FDatabase->Driver();
  return static_cast<Integer>(IBCall([&] { return driver.DatabaseInfo(AItem); }));
}

TStringList* TIBDatabaseInfo::OperationCounts(Integer AItem) {
  if (!FDatabase) IBClientError("Database not assigned");
  TOwned<TStringList>& list = FCounts[AItem];
  if (!list) list.reset(new TStringList());
  std::vector<zdbc::TFirebirdConnection*> attachments{&FDatabase->Driver()};
  for (Integer t = 0; t < FDatabase->TransactionCount(); ++t)
    if (zdbc::TFirebirdConnection* attachment = FDatabase->Transactions(t)->AttachmentTo(FDatabase))
      attachments.push_back(attachment);
  std::map<Integer, Int64> counts;
  for (zdbc::TFirebirdConnection* attachment : attachments) {
    const AnsiString bytes = IBCall([&] { return attachment->DatabaseInfoBytes(AItem); });
    auto little = [&](std::size_t AAt, std::size_t ALength) {
      Int64 value = 0;
      for (std::size_t i = 0; i < ALength; ++i)
        value |= static_cast<Int64>(static_cast<unsigned char>(bytes[AAt + i])) << (8 * i);
      return value;
    };
    // Pairs of a relation id (two bytes) and its count (four bytes).
    for (std::size_t at = 0; at + 6 <= bytes.size(); at += 6)
      counts[static_cast<Integer>(little(at, 2))] += little(at + 2, 4);
  }
  list->BeginUpdate();
  list->Clear();
  for (const auto& [relation, count] : counts) list->Add(IntToStr(relation) + "=" + IntToStr(count));
  list->EndUpdate();
  return list.get();
}

AnsiString TIBDatabaseInfo::Version() {
  if (!FDatabase) IBClientError("Database not assigned");
  zdbc::TFirebirdConnection& driver = FDatabase->Driver();
  return IBCall([&] { return driver.ServerVersion(); });
}

AnsiString TIBDatabaseInfo::DBFileName() {
  if (!FDatabase) IBClientError("Database not assigned");
  zdbc::TFirebirdConnection& driver = FDatabase->Driver();
  return IBCall([&] {
    Int64 rows = 0;
    std::unique_ptr<zdbc::TResultSet> result = driver.Execute("select mon$database_name from mon$database", {}, rows);
    return result && result->Next() ? Trim(result->Value(0).AsString()) : AnsiString();
  });
}

AnsiString TIBDatabaseInfo::DBSiteName() {
  const AnsiString& name = FDatabase ? FDatabase->DatabaseName() : AnsiString();
  const std::size_t colon = name.find(':');
  if (colon == AnsiString::npos || colon < 2) return AnsiString();
  AnsiString site = name.substr(0, colon);
  const std::size_t slash = site.find('/');
  return slash == AnsiString::npos ? site : site.substr(0, slash);
}

TStringList* TIBDatabaseInfo::UserNames() {
  if (!FDatabase) IBClientError("Database not assigned");
  zdbc::TFirebirdConnection& driver = FDatabase->Driver();
  IBCall([&] {
    Int64 rows = 0;
    std::unique_ptr<zdbc::TResultSet> result = driver.Execute(
        "select trim(mon$user) from mon$attachments where mon$system_flag = 0 order by mon$attachment_id", {}, rows);
    FUserNames->Clear();
    while (result && result->Next()) FUserNames->Add(result->Value(0).AsString());
  });
  return FUserNames;
}

// --- The SQL monitor --------------------------------------------------------------------------

namespace {
bool GMonitoring = true;
std::vector<TIBSQLMonitor*>& Monitors() {
  static std::vector<TIBSQLMonitor*> monitors;
  return monitors;
}
bool GMonitorWriting = false;
}  // namespace

TIBSQLMonitor::TIBSQLMonitor(TComponent* AOwner) : TComponent(AOwner) { Monitors().push_back(this); }

void TIBSQLMonitor::BeforeDestruction() {
  RemoveFrom(Monitors(), this);
  inherited::BeforeDestruction();
}

void TIBSQLMonitor::Publish(TPublisher& P) {
  P.UnitName("IBSQLMonitor");
  P.Property("Enabled", &TIBSQLMonitor::Enabled, &TIBSQLMonitor::SetEnabled).Default(true);
  P.Field("OnSQL", &TIBSQLMonitor::OnSQL);
}

void EnableMonitoring() { GMonitoring = true; }
void DisableMonitoring() { GMonitoring = false; }
bool MonitoringEnabled() { return GMonitoring; }

void MonitorWrite(const AnsiString& AText) {
  // What a handler runs is not traced again.
  if (!GMonitoring || GMonitorWriting || Monitors().empty()) return;
  GMonitorWriting = true;
  try {
    const TDateTime now = Now();
    for (TIBSQLMonitor* monitor : std::vector(Monitors()))
      if (std::find(Monitors().begin(), Monitors().end(), monitor) != Monitors().end() && monitor->Enabled() &&
          monitor->OnSQL)
        monitor->OnSQL(AText, now);
  } catch (...) {
    GMonitorWriting = false;
    throw;
  }
  GMonitorWriting = false;
}
