// The SQL connection components.
#include "platform/sql/zconnection.h"

#include <algorithm>
#include <utility>

#include "platform/classes/streams.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TZAbstractConnection)
VP_IMPLEMENT_CLASS_PUBLISHED(TZConnection)
VP_IMPLEMENT_CLASS_PUBLISHED(TZSequence)
VP_IMPLEMENT_CLASS_PUBLISHED(TZLoggingEvent)
VP_IMPLEMENT_CLASS_PUBLISHED(TZSQLMonitor)
VP_IMPLEMENT_CLASS_PUBLISHED(TZSQLProcessor)
VP_IMPLEMENT_CLASS(TZEventAlerterBase)
VP_IMPLEMENT_CLASS_PUBLISHED(TZPgEventAlerter)
VP_IMPLEMENT_CLASS_PUBLISHED(TZIBEventAlerter)

namespace {

void (*GHourGlassHook)(bool) = nullptr;

std::vector<TZSQLMonitor*>& Monitors() {
  static std::vector<TZSQLMonitor*> monitors;
  return monitors;
}

const char* kNotOpened = "Connection is not opened yet.";

// The connection's statements as the drivers' catalog answers run them.
zdbc::TRunSQL Runner(TZAbstractConnection& AConnection) {
  return [&AConnection](const AnsiString& ASQL, const std::vector<zdbc::TBindValue>& AParams, Int64& ARows) {
    return AConnection.RunSQL(ASQL, AParams, ARows);
  };
}

// A "like" pattern of names bound as a text ("%" when empty: every name).
zdbc::TBindValue Pattern(const AnsiString& APattern) {
  return {APattern.empty() ? AnsiString("%") : APattern, ftString};
}

void FillList(TStrings* AList, const std::vector<AnsiString>& AItems) {
  AList->BeginUpdate();
  AList->Clear();
  for (const AnsiString& item : AItems) AList->Add(item);
  AList->EndUpdate();
}

}  // namespace

void SetSQLHourGlassHook(void (*AHook)(bool)) { GHourGlassHook = AHook; }

// --- TZAbstractConnection ------------------------------------------------------------------------

TZAbstractConnection::TZAbstractConnection(TComponent* AOwner)
    : TComponent(AOwner), FProperties(new TStringList()) {}

void TZAbstractConnection::BeforeDestruction() {
  try {
    Disconnect();
  } catch (...) {
    DropDriver();
  }
  // The datasets hear of the free (inherited) and drop their link.
  inherited::BeforeDestruction();
  FreeAndNil(FProperties);
}

void TZAbstractConnection::Publish(TPublisher& P) {
  P.UnitName("ZAbstractConnection");
  P.Property("ControlsCodePage", &TZAbstractConnection::ControlsCodePage, &TZAbstractConnection::SetControlsCodePage)
      .Default(cCP_UTF8);
  P.Property("AutoEncodeStrings", &TZAbstractConnection::AutoEncodeStrings,
             &TZAbstractConnection::SetAutoEncodeStrings)
      .Default(false);
  P.Property("ClientCodepage", &TZAbstractConnection::ClientCodepage, &TZAbstractConnection::SetClientCodepage);
  P.Property("Catalog", &TZAbstractConnection::Catalog, &TZAbstractConnection::SetCatalog);
  P.Property("Properties", &TZAbstractConnection::Properties, &TZAbstractConnection::SetProperties);
  P.Property("AutoCommit", &TZAbstractConnection::AutoCommit, &TZAbstractConnection::SetAutoCommit).Default(true);
  P.Property("ReadOnly", &TZAbstractConnection::ReadOnly, &TZAbstractConnection::SetReadOnly).Default(false);
  P.Property("TransactIsolationLevel", &TZAbstractConnection::TransactIsolationLevel,
             &TZAbstractConnection::SetTransactIsolationLevel)
      .Default(tiNone);
  P.Property("Connected", &TZAbstractConnection::Connected, &TZAbstractConnection::SetConnected).Default(false);
  P.Property("LoginPrompt", &TZAbstractConnection::LoginPrompt, &TZAbstractConnection::SetLoginPrompt).Default(false);
  P.Property("SQLHourGlass", &TZAbstractConnection::SQLHourGlass, &TZAbstractConnection::SetSQLHourGlass)
      .Default(false);
  P.Property("UseMetadata", &TZAbstractConnection::UseMetadata, &TZAbstractConnection::SetUseMetadata).Default(true);
  P.Property("Version", &TZAbstractConnection::Version, &TZAbstractConnection::SetVersion).Stored(false);
  P.Field("BeforeConnect", &TZAbstractConnection::BeforeConnect);
  P.Field("AfterConnect", &TZAbstractConnection::AfterConnect);
  P.Field("BeforeDisconnect", &TZAbstractConnection::BeforeDisconnect);
  P.Field("AfterDisconnect", &TZAbstractConnection::AfterDisconnect);
  P.Field("BeforeReconnect", &TZAbstractConnection::BeforeReconnect);
  P.Field("AfterReconnect", &TZAbstractConnection::AfterReconnect);
  P.Field("OnCommit", &TZAbstractConnection::OnCommit);
  P.Field("OnRollback", &TZAbstractConnection::OnRollback);
  P.Field("OnStartTransaction", &TZAbstractConnection::OnStartTransaction);
}

void TZConnection::Publish(TPublisher& P) {
  P.UnitName("ZConnection");
  P.Property("HostName", &TZConnection::HostName, &TZConnection::SetHostName);
  P.Property("Port", &TZConnection::Port, &TZConnection::SetPort).Default(0);
  P.Property("Database", &TZConnection::Database, &TZConnection::SetDatabase);
  P.Property("User", &TZConnection::User, &TZConnection::SetUser);
  P.Property("Password", &TZConnection::Password, &TZConnection::SetPassword);
  P.Property("Protocol", &TZConnection::Protocol, &TZConnection::SetProtocol);
  P.Property("LibraryLocation", &TZConnection::LibraryLocation, &TZConnection::SetLibraryLocation);
}

void TZAbstractConnection::SetProtocol(const AnsiString& AValue) {
  if (AValue == FParams.Protocol) return;
  if (FConnected()) Disconnect();
  FParams.Protocol = AValue;
}

void TZAbstractConnection::Loaded() {
  inherited::Loaded();
  if (FStreamedConnected) {
    FStreamedConnected = false;
    Connect();
  }
}

void TZAbstractConnection::SetConnected(bool AValue) {
  if (ComponentState().Contains(csLoading)) {
    FStreamedConnected = AValue;
    return;
  }
  if (AValue)
    Connect();
  else
    Disconnect();
}

void TZAbstractConnection::Connect() {
  if (FConnected()) return;
  if (BeforeConnect) BeforeConnect(this);
  FParams.Properties.clear();
  for (Integer i = 0; i < FProperties->Count(); ++i)
    FParams.Properties.emplace_back(FProperties->Names(i), FProperties->ValueFromIndex(i));
  FParams.ClientCodepage = FClientCodepage;
  // The trace names the database and the user, never the password.
  const AnsiString what = "CONNECT TO \"" + FParams.Database + "\" AS USER \"" + FParams.User + "\"";
  ShowSQLHourGlass();
  try {
    FDriver = zdbc::Connect(FParams);
    if (FReadOnly || FIsolation != tiNone) ApplyTransactionMode();
    if (!FAutoCommit) FDriver->SetAutoCommit(false);
  } catch (...) {
    HideSQLHourGlass();
    FDriver.reset();
    Log(lcConnect, what, 0, DescribeException(std::current_exception()));
    throw;
  }
  HideSQLHourGlass();
  Log(lcConnect, what);
  FExplicitTransactionCounter = 0;
  if (AfterConnect) AfterConnect(this);
}

void TZAbstractConnection::Disconnect() {
  if (!FConnected()) return;
  if (BeforeDisconnect) BeforeDisconnect(this);
  for (const auto& entry : std::vector(FDataSets))
    if (auto* dataset = dynamic_cast<TDataSet*>(entry.first)) dataset->Close();
  DropDriver();
  FExplicitTransactionCounter = 0;
  Log(lcDisconnect, "DISCONNECT FROM \"" + FParams.Database + "\"");
  if (AfterDisconnect) AfterDisconnect(this);
}

void TZAbstractConnection::Reconnect() {
  if (BeforeReconnect) BeforeReconnect(this);
  DropDriver();
  Connect();
  if (AfterReconnect) AfterReconnect(this);
}

bool TZAbstractConnection::Ping() {
  if (!FConnected()) return false;
  try {
    return FDriver->Ping();
  } catch (...) {
    return false;
  }
}

void TZAbstractConnection::CheckConnected() {
  if (!FConnected()) Connect();
}

zdbc::TDriverConnection& TZAbstractConnection::Driver() {
  if (!FDriver) Raise(new EZDatabaseError(kNotOpened));
  return *FDriver;
}

zdbc::TDialect TZAbstractConnection::Dialect() const { return zdbc::DialectOf(FParams.Protocol); }

std::unique_ptr<zdbc::TDriverConnection> TZAbstractConnection::NewDriverConnection() const {
  zdbc::TConnectParams params = FParams;
  params.Properties.clear();
  for (Integer i = 0; i < FProperties->Count(); ++i)
    params.Properties.emplace_back(FProperties->Names(i), FProperties->ValueFromIndex(i));
  return zdbc::Connect(params);
}

void TZAbstractConnection::CheckAutoCommitMode() {
  if (!FAutoCommit && FExplicitTransactionCounter == 0)
    Raise(new EZDatabaseError("Invalid operation in non AutoCommit mode."));
}

void TZAbstractConnection::CheckNonAutoCommitMode() {
  if (FAutoCommit) Raise(new EZDatabaseError("Invalid operation in AutoCommit mode."));
}

void TZAbstractConnection::SetReadOnly(bool AValue) {
  if (AValue == FReadOnly) return;
  FReadOnly = AValue;
  if (FConnected()) ApplyTransactionMode();
}

void TZAbstractConnection::SetTransactIsolationLevel(TZTransIsolationLevel AValue) {
  if (AValue == FIsolation) return;
  FIsolation = AValue;
  if (FConnected()) ApplyTransactionMode();
}

void TZAbstractConnection::ApplyTransactionMode() {
  FDriver->SetTransactionMode(static_cast<zdbc::TIsolation>(FIsolation), FReadOnly);
  Log(lcOther, AnsiString("TRANSACTION ISOLATION ") + GetEnumName(TypeInfoOf<TZTransIsolationLevel>(), FIsolation) +
                   (FReadOnly ? ", READ ONLY" : ", READ WRITE"));
}

void TZAbstractConnection::TransactionEnded(bool AExplicit) {
  FExplicitTransactionCounter = 0;
  FTransactionWork = false;
  if (!AExplicit) return;
  try {
    SetAutoCommit(true);
  } catch (...) {
    // (A connection the server dropped.)
    FAutoCommit = true;
  }
}

void TZAbstractConnection::SetAutoCommit(bool AValue) {
  if (AValue == FAutoCommit) return;
  if (FConnected()) FDriver->SetAutoCommit(AValue);
  FAutoCommit = AValue;
}

void TZAbstractConnection::StartTransaction() {
  CheckAutoCommitMode();
  CheckConnected();
  // A transaction inside one is a savepoint, which its Rollback goes back
  // to and its Commit releases.
  if (FExplicitTransactionCounter == 0)
    SetAutoCommit(false);
  else
    NestedStep(zdbc::spSet, FExplicitTransactionCounter + 1);
  ++FExplicitTransactionCounter;
  Log(lcTransaction, "START TRANSACTION");
  if (OnStartTransaction) OnStartTransaction(this);
}

void TZAbstractConnection::Commit() {
  if (!FConnected()) Raise(new EZDatabaseError(kNotOpened));
  if (FTransactionLost) {
    FTransactionLost = false;
    const AnsiString text = "The transaction was lost with the connection to the server (reconnected or closed) "
                            "before its commit: its changes were not saved";
    Log(lcTransaction, "COMMIT", 0, text);
    Raise(new EZDatabaseError(text));
  }
  CheckNonAutoCommitMode();
  const bool explicitTransaction = FExplicitTransactionCounter > 0;
  if (FExplicitTransactionCounter < 2) {
    try {
      FDriver->Commit();
    } catch (...) {
      Log(lcTransaction, "COMMIT", 0, DescribeException(std::current_exception()));
      // Nothing was saved: what the server still holds of the transaction
      // is rolled back, and it ends.
      try {
        FDriver->Rollback();
      } catch (...) {
      }
      TransactionEnded(explicitTransaction);
      throw;
    }
    TransactionEnded(explicitTransaction);
    Log(lcTransaction, "COMMIT");
    if (OnCommit) OnCommit(this);
  } else {
    // (The savepoint goes whether its release went through or not.)
    const Integer level = FExplicitTransactionCounter--;
    NestedStep(zdbc::spRelease, level);
  }
}

void TZAbstractConnection::Rollback() {
  if (!FConnected()) Raise(new EZDatabaseError(kNotOpened));
  // A transaction lost with the connection is rolled back already.
  if (std::exchange(FTransactionLost, false) && FAutoCommit) return;
  CheckNonAutoCommitMode();
  const bool explicitTransaction = FExplicitTransactionCounter > 0;
  if (FExplicitTransactionCounter < 2) {
    try {
      FDriver->Rollback();
    } catch (...) {
      TransactionEnded(explicitTransaction);
      // A connection the server lost has rolled the transaction back:
      // the Rollback did what it says, and the error that led to it
      // (an except block's) is not hidden by this one.
      if (!FDriver->ConnectionGone()) throw;
      Log(lcTransaction, "ROLLBACK", 0, DescribeException(std::current_exception()));
      if (OnRollback) OnRollback(this);
      return;
    }
    TransactionEnded(explicitTransaction);
    Log(lcTransaction, "ROLLBACK");
    if (OnRollback) OnRollback(this);
  } else {
    const Integer level = FExplicitTransactionCounter--;
    try {
      NestedStep(zdbc::spRollback, level);
    } catch (...) {
      if (!FDriver->ConnectionGone()) throw;
      // The whole transaction went with the connection: it ends, and the
      // outer Commit raises (the outer Rollback returns).
      TransactionEnded(explicitTransaction);
      FTransactionLost = true;
      return;
    }
    NestedStep(zdbc::spRelease, level);
  }
}

void TZAbstractConnection::NestedStep(zdbc::TSavepointStep AStep, Integer ALevel) {
  const AnsiString sql = Dialect()->SavepointSQL(AStep, "vp_level_" + IntToStr(ALevel));
  if (sql.empty()) return;
  Int64 rows = 0;
  try {
    FDriver->Execute(sql, {}, rows);
  } catch (...) {
    Log(lcTransaction, sql, 0, DescribeException(std::current_exception()));
    throw;
  }
  Log(lcTransaction, sql);
}

void TZAbstractConnection::PrepareTransaction(const AnsiString& ATransactionId) {
  Driver().PrepareTransaction(ATransactionId);
  TransactionEnded(true);
}
void TZAbstractConnection::CommitPrepared(const AnsiString& ATransactionId) { Driver().CommitPrepared(ATransactionId); }
void TZAbstractConnection::RollbackPrepared(const AnsiString& ATransactionId) {
  Driver().RollbackPrepared(ATransactionId);
}

bool TZAbstractConnection::ExecuteDirect(const AnsiString& ASQL) {
  CheckConnected();
  Int64 rows = 0;
  std::unique_ptr<zdbc::TStatement> statement = FDriver->Prepare(ASQL);
  Log(lcExecute, ASQL);
  try {
    if (!statement->Execute({}, rows)) NoteWork();
  } catch (...) {
    Log(lcExecute, ASQL, 0, DescribeException(std::current_exception()));
    throw;
  }
  return true;
}

std::unique_ptr<zdbc::TResultSet> TZAbstractConnection::RunSQL(const AnsiString& ASQL,
                                                               const std::vector<zdbc::TBindValue>& AParams,
                                                               Int64& ARowsAffected) {
  CheckConnected();
  zdbc::TDriverConnection& driver = *FDriver;
  const AnsiString native = zdbc::ReplaceParams(ASQL, ':', [&](Integer I) { return driver.Placeholder(I); });
  try {
    std::unique_ptr<zdbc::TResultSet> result = driver.Execute(native, AParams, ARowsAffected);
    if (!result) NoteWork();
    Log(lcExecute, ASQL);
    return result;
  } catch (...) {
    Log(lcExecute, ASQL, 0, DescribeException(std::current_exception()));
    throw;
  }
}

void TZAbstractConnection::GetProtocolNames(TStrings* AList) { zdbc::GetProtocolNames(AList); }

void TZAbstractConnection::GetCatalogNames(TStrings* AList) {
  CheckConnected();
  FillList(AList, Dialect()->Names(zdbc::nkCatalogs, Runner(*this), {}));
}

void TZAbstractConnection::GetSchemaNames(TStrings* AList) {
  CheckConnected();
  FillList(AList, Dialect()->Names(zdbc::nkSchemas, Runner(*this), {}));
}

std::vector<AnsiString> TZAbstractConnection::TableNames(const AnsiString& APattern) {
  CheckConnected();
  return Dialect()->Names(zdbc::nkTables, Runner(*this), Pattern(APattern));
}

void TZAbstractConnection::GetTableNames(const AnsiString& APattern, TStrings* AList) {
  FillList(AList, TableNames(APattern));
}

void TZAbstractConnection::GetStoredProcNames(const AnsiString& APattern, TStrings* AList) {
  CheckConnected();
  FillList(AList, Dialect()->Names(zdbc::nkProcedures, Runner(*this), Pattern(APattern)));
}

void TZAbstractConnection::ShowSQLHourGlass() {
  if (FSQLHourGlass && GHourGlassHook) GHourGlassHook(true);
}

void TZAbstractConnection::HideSQLHourGlass() {
  if (FSQLHourGlass && GHourGlassHook) GHourGlassHook(false);
}

AnsiString TZAbstractConnection::ClientVersionStr() {
  CheckConnected();
  return FDriver->ClientVersion();
}

AnsiString TZAbstractConnection::ServerVersionStr() {
  CheckConnected();
  return FDriver->ServerVersion();
}

void TZAbstractConnection::Log(TZLoggingCategory ACategory, const AnsiString& AMessage, Integer AErrorCode,
                               const AnsiString& AError) {
  if (Monitors().empty()) return;
  const TZLoggingEvent event(ACategory, FParams.Protocol, AMessage, AErrorCode, AError);
  for (TZSQLMonitor* monitor : std::vector<TZSQLMonitor*>(Monitors())) monitor->LogEvent(event);
}

void TZAbstractConnection::DropDriver() {
  for (const auto& entry : std::vector(FDataSets))
    if (entry.second) entry.second();
  // The server rolls back what was open on the connection: a transaction
  // of StartTransaction ends, and one that had changed something makes
  // the next Commit raise.
  if (FDriver && InTransaction() && FTransactionWork) FTransactionLost = true;
  if (FDriver && FExplicitTransactionCounter > 0) {
    FExplicitTransactionCounter = 0;
    FAutoCommit = true;
  }
  FTransactionWork = false;
  FDriver.reset();
}

void TZAbstractConnection::RegisterDataSet(TComponent* ADataSet, std::function<void()> AOnLost) {
  UnregisterDataSet(ADataSet);
  FDataSets.emplace_back(ADataSet, std::move(AOnLost));
  ADataSet->FreeNotification(this);
}

void TZAbstractConnection::UnregisterDataSet(TComponent* ADataSet) {
  std::erase_if(FDataSets, [ADataSet](const auto& E) { return E.first == ADataSet; });
}

void TZAbstractConnection::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove) UnregisterDataSet(AComponent);
}

// --- TZSequence ---------------------------------------------------------------------------------

void TZSequence::Publish(TPublisher& P) {
  P.UnitName("ZSequence");
  P.Property("Connection", &TZSequence::Connection, &TZSequence::SetConnection);
  P.Property("SequenceName", &TZSequence::SequenceName, &TZSequence::SetSequenceName);
  P.Property("BlockSize", &TZSequence::BlockSize, &TZSequence::SetBlockSize).Default(1);
}

void TZSequence::SetConnection(TZAbstractConnection* AValue) {
  if (FConnection) FConnection->RemoveFreeNotification(this);
  FConnection = AValue;
  if (FConnection) FConnection->FreeNotification(this);
}

void TZSequence::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FConnection) FConnection = nullptr;
}

AnsiString TZSequence::SequenceSQL(bool ANext) {
  if (!FConnection) Raise(new EZDatabaseError("Connection is not opened yet."));
  const AnsiString sql = FConnection->Dialect()->SequenceSQL(FSequenceName, FBlockSize, ANext);
  if (sql.empty()) Raise(new EZDatabaseError("Sequences are not supported by this protocol"));
  return sql;
}

AnsiString TZSequence::GetNextValueSQL() { return SequenceSQL(true); }
AnsiString TZSequence::GetCurrentValueSQL() { return SequenceSQL(false); }

// The name goes to the server as a bound value where the driver takes one,
// else as a plain or quoted identifier in the text of SequenceSQL.
Int64 TZSequence::ValueOf(bool ANext) {
  if (!FConnection) Raise(new EZDatabaseError("Connection is not opened yet."));
  FConnection->CheckConnected();
  const zdbc::TRunSQL run = Runner(*FConnection);
  std::unique_ptr<zdbc::TResultSet> result =
      FConnection->Dialect()->ReadSequence(run, FSequenceName, FBlockSize, ANext);
  if (!result) {
    Int64 rows = 0;
    result = run(SequenceSQL(ANext), {}, rows);
  }
  if (!result || !result->Next()) return 0;
  const Variant v = result->Value(0);
  return v.IsNull() ? 0 : v.AsInt64();
}

Int64 TZSequence::GetCurrentValue() { return ValueOf(false); }
Int64 TZSequence::GetNextValue() { return ValueOf(true); }

// --- The SQL monitor ---------------------------------------------------------------------------------

TZLoggingEvent::TZLoggingEvent(TZLoggingCategory ACategory, AnsiString AProtocol, AnsiString AMessage,
                               Integer AErrorCode, AnsiString AError)
    : FCategory(ACategory),
      FProtocol(std::move(AProtocol)),
      FMessage(std::move(AMessage)),
      FErrorCode(AErrorCode),
      FError(std::move(AError)),
      FTimestamp(Now()) {}

void TZLoggingEvent::Publish(TPublisher& P) {
  P.UnitName("ZCompatibility");
  P.Property("Category", &TZLoggingEvent::Category, nullptr);
  P.Property("Protocol", &TZLoggingEvent::Protocol, nullptr);
  P.Property("Message", &TZLoggingEvent::Message, nullptr);
  P.Property("ErrorCode", &TZLoggingEvent::ErrorCode, nullptr);
  P.Property("Error", &TZLoggingEvent::Error, nullptr);
}

AnsiString TZLoggingEvent::AsString() const {
  static const char* const kNames[] = {"Connect", "Disconnect", "Transaction", "Execute", "Other",
                                       "Prepare", "Bind",       "Execute prepared", "Unprepare"};
  AnsiString text = FormatDateTime("yyyy-mm-dd hh:nn:ss", FTimestamp) + " cat: " + kNames[FCategory] +
                    ", proto: " + FProtocol + ", msg: " + FMessage;
  if (FErrorCode != 0 || !FError.empty()) text += ", errcode: " + IntToStr(FErrorCode) + ", error: " + FError;
  return text;
}

TZSQLMonitor::TZSQLMonitor(TComponent* AOwner) : TComponent(AOwner) {}

void TZSQLMonitor::BeforeDestruction() {
  SetActive(false);
  for (TZLoggingEvent* e : FTrace) e->Free();
  FTrace.clear();
  inherited::BeforeDestruction();
}

void TZSQLMonitor::Publish(TPublisher& P) {
  P.UnitName("ZSqlMonitor");
  P.Property("Active", &TZSQLMonitor::Active, &TZSQLMonitor::SetActive).Default(false);
  P.Property("AutoSave", &TZSQLMonitor::AutoSave, &TZSQLMonitor::SetAutoSave).Default(false);
  P.Property("FileName", &TZSQLMonitor::FileName, &TZSQLMonitor::SetFileName);
  P.Property("MaxTraceCount", &TZSQLMonitor::MaxTraceCount, &TZSQLMonitor::SetMaxTraceCount).Default(1000);
}

void TZSQLMonitor::SetActive(bool AValue) {
  if (AValue == FActive) return;
  FActive = AValue;
  if (AValue)
    Monitors().push_back(this);
  else
    std::erase(Monitors(), this);
}

void TZSQLMonitor::SetMaxTraceCount(Integer AValue) {
  FMaxTraceCount = AValue;
  Trim();
}

void TZSQLMonitor::Trim() {
  while (FMaxTraceCount >= 0 && static_cast<Integer>(FTrace.size()) > FMaxTraceCount) {
    FTrace.front()->Free();
    FTrace.erase(FTrace.begin());
  }
}

TZLoggingEvent* TZSQLMonitor::TraceList(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<Integer>(FTrace.size()))
    Raise(new EListError("List index (" + IntToStr(AIndex) + ") out of bounds"));
  return FTrace[static_cast<std::size_t>(AIndex)];
}

void TZSQLMonitor::LogEvent(const TZLoggingEvent& AEvent) {
  if (!FActive) return;
  FTrace.push_back(new TZLoggingEvent(AEvent.Category(), AEvent.Protocol(), AEvent.Message(), AEvent.ErrorCode(),
                                      AEvent.Error()));
  if (FAutoSave && !FFileName.empty()) {
    TOwned<TFileStream> file(FileExists(FFileName) ? new TFileStream(FFileName, fmOpenReadWrite)
                                                   : new TFileStream(FFileName, fmCreate));
    file->Seek(0, soEnd);
    const AnsiString line = FTrace.back()->AsString() + "\n";
    file->Write(line.data(), static_cast<Int64>(line.size()));
  }
  Trim();
}

void TZSQLMonitor::SaveToFile(const AnsiString& AFileName) {
  TOwned<TFileStream> file(FileExists(AFileName) ? new TFileStream(AFileName, fmOpenReadWrite)
                                                 : new TFileStream(AFileName, fmCreate));
  file->Seek(0, soEnd);
  for (TZLoggingEvent* e : FTrace) {
    const AnsiString line = e->AsString() + "\n";
    file->Write(line.data(), static_cast<Int64>(line.size()));
  }
}

void TZSQLMonitor::Save() { SaveToFile(FFileName); }

// --- TZSQLProcessor -------------------------------------------------------------------------------------

TZSQLProcessor::TZSQLProcessor(TComponent* AOwner)
    : TComponent(AOwner), FScript(new TStringList()), FParams(new TParams(this)) {
  FScript->OnChange = TNotifyEvent::Of<&TZSQLProcessor::ScriptChanged>(this);
}

void TZSQLProcessor::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeAndNil(FScript);
  FreeAndNil(FParams);
}

void TZSQLProcessor::Publish(TPublisher& P) {
  P.UnitName("ZSqlProcessor");
  P.Property("Script", &TZSQLProcessor::Script, &TZSQLProcessor::SetScript);
  P.Property("Params", &TZSQLProcessor::Params, &TZSQLProcessor::SetParams);
  P.Property("ParamCheck", &TZSQLProcessor::ParamCheck, &TZSQLProcessor::SetParamCheck).Default(true);
  P.Property("ParamChar", &TZSQLProcessor::ParamChar, &TZSQLProcessor::SetParamChar);
  P.Property("Connection", &TZSQLProcessor::Connection, &TZSQLProcessor::SetConnection);
  P.Property("DelimiterType", &TZSQLProcessor::DelimiterType, &TZSQLProcessor::SetDelimiterType).Default(dtDefault);
  P.Property("Delimiter", &TZSQLProcessor::Delimiter, &TZSQLProcessor::SetDelimiter);
  P.Property("CleanupStatements", &TZSQLProcessor::CleanupStatements, &TZSQLProcessor::SetCleanupStatements)
      .Default(false);
  P.Field("AfterExecute", &TZSQLProcessor::AfterExecute);
  P.Field("BeforeExecute", &TZSQLProcessor::BeforeExecute);
}

void TZSQLProcessor::SetConnection(TZAbstractConnection* AValue) {
  if (FConnection) FConnection->RemoveFreeNotification(this);
  FConnection = AValue;
  if (FConnection) FConnection->FreeNotification(this);
  FParsed = false;
}

void TZSQLProcessor::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FConnection) FConnection = nullptr;
}

void TZSQLProcessor::SetDelimiterType(TZDelimiterType AValue) {
  FDelimiterType = AValue;
  FParsed = false;
}
void TZSQLProcessor::SetDelimiter(const AnsiString& AValue) {
  FDelimiter = AValue;
  FParsed = false;
}
void TZSQLProcessor::SetCleanupStatements(bool AValue) {
  FCleanupStatements = AValue;
  FParsed = false;
}

void TZSQLProcessor::ScriptChanged(TObject*) {
  FParsed = false;
  UpdateParams();
}

void TZSQLProcessor::UpdateParams() {
  if (!FParamCheck) return;
  TOwned<TParams> old(new TParams());
  old->Assign(FParams);
  FParams->Clear();
  for (const AnsiString& name : zdbc::ParamNames(FScript->Text(), FParamChar))
    if (!FParams->FindParam(name)) FParams->CreateParam(ftUnknown, name, ptInput);
  FParams->AssignValues(old.get());
}

void TZSQLProcessor::LoadFromStream(TStream* AStream) { FScript->LoadFromStream(AStream); }
void TZSQLProcessor::LoadFromFile(const AnsiString& AFileName) { FScript->LoadFromFile(AFileName); }

void TZSQLProcessor::Clear() {
  FScript->Clear();
  FParams->Clear();
  FStatements.clear();
  FParsed = false;
}

void TZSQLProcessor::Parse() {
  const zdbc::TDialect dialect =
      FConnection && !FConnection->Protocol().empty() ? FConnection->Dialect() : zdbc::UnconnectedDialect();
  FStatements = zdbc::SplitScript(FScript->Text(), dialect, static_cast<zdbc::TDelimiterType>(FDelimiterType),
                                  FDelimiter, FCleanupStatements);
  FParsed = true;
}

Integer TZSQLProcessor::StatementCount() {
  if (!FParsed) Parse();
  return static_cast<Integer>(FStatements.size());
}

AnsiString TZSQLProcessor::Statements(Integer AIndex) {
  if (!FParsed) Parse();
  if (AIndex < 0 || AIndex >= static_cast<Integer>(FStatements.size()))
    Raise(new EListError("List index (" + IntToStr(AIndex) + ") out of bounds"));
  return FStatements[static_cast<std::size_t>(AIndex)];
}

void TZSQLProcessor::Execute() {
  if (!FConnection) Raise(new EZDatabaseError("Database connection component is not assigned"));
  FConnection->CheckConnected();
  Parse();
  if (BeforeExecute) BeforeExecute(this);
  for (const AnsiString& statement : FStatements) {
    std::vector<zdbc::TBindValue> values;
    AnsiString sql = statement;
    if (FParamCheck) {
      for (const AnsiString& name : zdbc::ParamNames(statement, FParamChar)) {
        TParam* param = FParams->ParamByName(name);
        values.push_back({param->Value(), param->DataType()});
      }
      if (FParamChar != ':') {
        zdbc::TDriverConnection& driver = FConnection->Driver();
        sql = zdbc::ReplaceParams(statement, FParamChar, [&](Integer I) { return driver.Placeholder(I); });
        Int64 rows = 0;
        driver.Prepare(sql)->Execute(values, rows);
        FConnection->NoteWork();
        FConnection->Log(lcExecute, statement);
        continue;
      }
      Int64 rows = 0;
      FConnection->RunSQL(sql, values, rows);
    } else {
      FConnection->ExecuteDirect(sql);
    }
  }
  if (AfterExecute) AfterExecute(this);
}

// --- Event alerters ------------------------------------------------------------------------------------

// Waits on its own connection for the notifications and hands each to the
// main thread.
class TZEventThread : public TThread {
  VP_CLASS(TZEventThread, TThread)
 public:
  TZEventThread(TZEventAlerterBase* AOwner, std::unique_ptr<zdbc::TDriverConnection> AConnection)
      : FOwner(AOwner), FConnection(std::move(AConnection)) {}

 protected:
  void Execute() override {
    while (!Terminated()) {
      std::vector<zdbc::TNotification> arrived;
      try {
        arrived = FConnection->Notifications(100);
      } catch (...) {
        // The server went away: nothing more arrives.
        return;
      }
      for (const zdbc::TNotification& n : arrived) {
        if (Terminated()) return;
        // Checked on the main thread: a stopped alerter may be gone.
        Synchronize([this, n] {
          if (!Terminated()) FOwner->DeliverNow(n);
        });
      }
    }
  }

 private:
  TZEventAlerterBase* FOwner;
  std::unique_ptr<zdbc::TDriverConnection> FConnection;
};
VP_IMPLEMENT_CLASS(TZEventThread)

TZEventAlerterBase::TZEventAlerterBase(TComponent* AOwner) : TComponent(AOwner), FEvents(new TStringList()) {}

void TZEventAlerterBase::BeforeDestruction() {
  Stop();
  inherited::BeforeDestruction();
  FreeAndNil(FEvents);
}

void TZEventAlerterBase::SetConnection(TZAbstractConnection* AValue) {
  if (AValue == FConnection) return;
  Stop();
  if (FConnection) FConnection->RemoveFreeNotification(this);
  FConnection = AValue;
  if (FConnection) FConnection->FreeNotification(this);
}

void TZEventAlerterBase::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FConnection) {
    Stop();
    FConnection = nullptr;
  }
}

void TZEventAlerterBase::Loaded() {
  inherited::Loaded();
  if (FStreamedActive) {
    FStreamedActive = false;
    Start();
  }
}

void TZEventAlerterBase::Start() {
  if (FThread) return;
  if (FEvents->Count() == 0) Raise(new EZDatabaseError("Event names are not set"));
  std::unique_ptr<zdbc::TDriverConnection> connection = NewListenConnection();
  for (Integer i = 0; i < FEvents->Count(); ++i)
    if (!Trim(FEvents->Strings(i)).empty()) connection->Listen(Trim(FEvents->Strings(i)));
  FThread = new TZEventThread(this, std::move(connection));
  FThread->Start();
}

std::unique_ptr<zdbc::TDriverConnection> TZEventAlerterBase::NewListenConnection() {
  if (!FConnection) Raise(new EZDatabaseError("Database connection component is not assigned"));
  return FConnection->NewDriverConnection();
}

void TZEventAlerterBase::SetRunning(bool AValue) {
  if (ComponentState().Contains(csLoading)) {
    FStreamedActive = AValue;
    return;
  }
  if (AValue)
    Start();
  else
    Stop();
}

void TZEventAlerterBase::Stop() {
  if (!FThread) return;
  TZEventThread* thread = FThread;
  FThread = nullptr;
  thread->Terminate();
  if (FDelivering) {
    // Asked from a handler, while the thread waits for it: the thread
    // ends by itself and goes.
    thread->FreeOnTerminate = true;
    return;
  }
  thread->WaitFor();
  thread->Free();
}

void TZEventAlerterBase::DeliverNow(const zdbc::TNotification& ANotification) {
  FDelivering = true;
  try {
    Deliver(ANotification);
  } catch (...) {
    FDelivering = false;
    throw;
  }
  FDelivering = false;
}

void TZPgEventAlerter::Publish(TPublisher& P) {
  P.UnitName("ZPgEventAlerter");
  P.Property("Connection", &TZPgEventAlerter::Connection, &TZPgEventAlerter::SetConnection);
  P.Property("EventNames", &TZPgEventAlerter::EventNames, &TZPgEventAlerter::SetEventNames);
  P.Property("Interval", &TZPgEventAlerter::Interval, &TZPgEventAlerter::SetInterval).Default(250);
  P.Property("Active", &TZPgEventAlerter::Active, &TZPgEventAlerter::SetActive).Default(false);
  P.Field("OnNotify", &TZPgEventAlerter::OnNotify);
}

void TZPgEventAlerter::Deliver(const zdbc::TNotification& ANotification) {
  if (OnNotify) OnNotify(this, ANotification.Name, ANotification.ProcessID, ANotification.Payload);
}

void TZIBEventAlerter::Publish(TPublisher& P) {
  P.UnitName("ZIBEventAlerter");
  P.Property("AutoRegister", &TZIBEventAlerter::AutoRegister, &TZIBEventAlerter::SetAutoRegister).Default(false);
  P.Property("Connection", &TZIBEventAlerter::Connection, &TZIBEventAlerter::SetConnection);
  P.Property("Events", &TZIBEventAlerter::EventNames, &TZIBEventAlerter::SetEventNames);
  P.Property("Registered", &TZIBEventAlerter::Registered, &TZIBEventAlerter::SetRegistered).Default(false);
  P.Field("OnEventAlert", &TZIBEventAlerter::OnEventAlert);
}

void TZIBEventAlerter::Deliver(const zdbc::TNotification& ANotification) {
  if (!OnEventAlert) return;
  bool cancel = false;
  OnEventAlert(this, ANotification.Name, ANotification.Count, cancel);
  if (cancel) Stop();
}
