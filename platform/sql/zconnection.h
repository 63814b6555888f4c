// The SQL connection components with the platform's class, property and
// enumeration names: TZAbstractConnection/TZConnection (protocol, server,
// transactions, catalog lists), TZSequence, TZSQLMonitor (the trace of what
// connections did), TZSQLProcessor (scripts of several statements) and the
// two event alerters, TZPgEventAlerter (LISTEN/NOTIFY) and TZIBEventAlerter
// (Firebird events), which wait in a thread of their own on a connection of
// their own and raise their events on the main thread (Synchronize).
#pragma once

#include <memory>
#include <vector>

#include "platform/classes/threads.h"
#include "platform/sql/zdbc.h"

class TZAbstractRODataset;
class TZSequence;

VP_ENUM(TZTransIsolationLevel, tiNone, tiReadUncommitted, tiReadCommitted, tiRepeatableRead, tiSerializable)
VP_ENUM(TZControlsCodePage, cCP_UTF16, cCP_UTF8, cGET_ACP)
VP_ENUM(TZLoggingCategory, lcConnect, lcDisconnect, lcTransaction, lcExecute, lcOther, lcPrepStmt, lcBindPrepStmt,
        lcExecPrepStmt, lcUnprepStmt)

// Shows and hides the hour-glass cursor around statements (the user
// interface sets it; nil: nothing shown).
void SetSQLHourGlassHook(void (*AHook)(bool AShow));

class TZAbstractConnection : public TComponent {
  VP_CLASS(TZAbstractConnection, TComponent)
 public:
  explicit TZAbstractConnection(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  void Connect();
  void Disconnect();
  void Reconnect();
  bool Ping();
  bool PingServer() { return Ping(); }
  // A transaction while AutoCommit is on: the statements until Commit or
  // Rollback form one.  "Invalid operation in non AutoCommit mode." when
  // AutoCommit is off.  One inside another sets a savepoint: its Rollback
  // takes back what came after it, its Commit keeps it for the outer one.
  // A Commit that returns has saved the transaction's work; one that
  // raises has ended it with nothing saved (the server rolled it back, or
  // the commit failed and it was rolled back), as does a connection that
  // goes (Reconnect, Disconnect, the server's end of it), after which the
  // next Commit raises.  A Rollback on a connection the server lost
  // returns (the server rolled back).
  void StartTransaction();
  void Commit();
  void Rollback();
  void PrepareTransaction(const AnsiString& ATransactionId);
  void CommitPrepared(const AnsiString& ATransactionId);
  void RollbackPrepared(const AnsiString& ATransactionId);
  // Runs a statement without parameters; True.
  bool ExecuteDirect(const AnsiString& ASQL);
  void GetProtocolNames(TStrings* AList);
  void GetCatalogNames(TStrings* AList);
  void GetSchemaNames(TStrings* AList);
  void GetTableNames(const AnsiString& APattern, TStrings* AList);
  void GetStoredProcNames(const AnsiString& APattern, TStrings* AList);
  void ShowSQLHourGlass();
  void HideSQLHourGlass();
  bool InTransaction() const { return FConnected() && (!FAutoCommit || FExplicitTransactionCounter > 0); }
  AnsiString ClientVersionStr();
  AnsiString ServerVersionStr();

  // Published.
  bool Connected() const { return FConnected(); }
  void SetConnected(bool AValue);
  bool AutoCommit() const { return FAutoCommit; }
  void SetAutoCommit(bool AValue);
  // A read-only connection's transactions are read-only on the server
  // (which refuses every change) and its datasets refuse edits; the
  // isolation level is the transactions'.  Both hold from the next
  // transaction on.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue);
  TZTransIsolationLevel TransactIsolationLevel() const { return FIsolation; }
  void SetTransactIsolationLevel(TZTransIsolationLevel AValue);
  TStrings* Properties() const { return FProperties; }
  void SetProperties(TStrings* AValue) { FProperties->Assign(AValue); }
  const AnsiString& Catalog() const { return FCatalog; }
  void SetCatalog(const AnsiString& AValue) { FCatalog = AValue; }
  const AnsiString& ClientCodepage() const { return FClientCodepage; }
  void SetClientCodepage(const AnsiString& AValue) { FClientCodepage = AValue; }
  TZControlsCodePage ControlsCodePage() const { return FControlsCodePage; }
  void SetControlsCodePage(TZControlsCodePage AValue) { FControlsCodePage = AValue; }
  bool AutoEncodeStrings() const { return FAutoEncodeStrings; }
  void SetAutoEncodeStrings(bool AValue) { FAutoEncodeStrings = AValue; }
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool AValue) { FLoginPrompt = AValue; }
  bool SQLHourGlass() const { return FSQLHourGlass; }
  void SetSQLHourGlass(bool AValue) { FSQLHourGlass = AValue; }
  bool UseMetadata() const { return FUseMetadata; }
  void SetUseMetadata(bool AValue) { FUseMetadata = AValue; }
  AnsiString Version() const { return "7.2.14-stable"; }
  void SetVersion(const AnsiString&) {}
  const AnsiString& Protocol() const { return FParams.Protocol; }
  void SetProtocol(const AnsiString& AValue);
  const AnsiString& HostName() const { return FParams.HostName; }
  void SetHostName(const AnsiString& AValue) { FParams.HostName = AValue; }
  Integer Port() const { return FParams.Port; }
  void SetPort(Integer AValue) { FParams.Port = AValue; }
  const AnsiString& Database() const { return FParams.Database; }
  void SetDatabase(const AnsiString& AValue) { FParams.Database = AValue; }
  const AnsiString& User() const { return FParams.User; }
  void SetUser(const AnsiString& AValue) { FParams.User = AValue; }
  const AnsiString& Password() const { return FParams.Password; }
  void SetPassword(const AnsiString& AValue) { FParams.Password = AValue; }
  const AnsiString& LibraryLocation() const { return FParams.LibraryLocation; }
  void SetLibraryLocation(const AnsiString& AValue) { FParams.LibraryLocation = AValue; }

  TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
  TNotifyEvent BeforeReconnect, AfterReconnect, OnCommit, OnRollback, OnStartTransaction;

  // --- What the datasets and the other components use ---
  // The open driver connection ("Connection is not opened yet." when closed).
  zdbc::TDriverConnection& Driver();
  zdbc::TDialect Dialect() const;
  // Opens the connection when it is closed.
  void CheckConnected();
  // A second driver connection with the same parameters (event alerters).
  std::unique_ptr<zdbc::TDriverConnection> NewDriverConnection() const;
  // A statement that may have changed something ran: a transaction that
  // is lost with the connection after it makes the next Commit raise.
  void NoteWork() {
    if (InTransaction()) FTransactionWork = true;
  }
  // Writes what happened to the SQL monitors.
  void Log(TZLoggingCategory ACategory, const AnsiString& AMessage, Integer AErrorCode = 0,
           const AnsiString& AError = AnsiString());
  // Runs ASQL (with ":Name" markers) with the parameters in order of the
  // markers, logged; the result set when it gives rows.
  std::unique_ptr<zdbc::TResultSet> RunSQL(const AnsiString& ASQL, const std::vector<zdbc::TBindValue>& AParams,
                                           Int64& ARowsAffected);
  // The datasets of the connection: closed when it disconnects, and told
  // (AOnLost) before its driver connection goes, so that they drop what
  // they prepared on it.
  void RegisterDataSet(TComponent* ADataSet, std::function<void()> AOnLost);
  void UnregisterDataSet(TComponent* ADataSet);
  // The catalog query of the dialect for the tables matching a pattern;
  // the names, in order.
  std::vector<AnsiString> TableNames(const AnsiString& APattern);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void Loaded() override;

 private:
  bool FConnected() const { return FDriver != nullptr; }
  void CheckAutoCommitMode();
  void CheckNonAutoCommitMode();
  // The transaction ended (committed, rolled back or lost): the counting
  // of StartTransaction ends and AutoCommit is on again after one.
  void TransactionEnded(bool AExplicit);
  void ApplyTransactionMode();
  // A step of the savepoint of a transaction nested at ALevel (2 and up).
  void NestedStep(zdbc::TSavepointStep AStep, Integer ALevel);

  zdbc::TConnectParams FParams;
  std::unique_ptr<zdbc::TDriverConnection> FDriver;
  TStrings* FProperties;
  AnsiString FCatalog, FClientCodepage;
  bool FAutoCommit = true;
  bool FReadOnly = false;
  bool FLoginPrompt = false;
  bool FSQLHourGlass = false;
  bool FUseMetadata = true;
  bool FAutoEncodeStrings = false;
  bool FStreamedConnected = false;
  TZTransIsolationLevel FIsolation = tiNone;
  TZControlsCodePage FControlsCodePage = cCP_UTF8;
  Integer FExplicitTransactionCounter = 0;
  // Whether the open transaction ran a statement that may have changed
  // something, and whether one that had went with the connection.
  bool FTransactionWork = false;
  bool FTransactionLost = false;
  void DropDriver();
  std::vector<std::pair<TComponent*, std::function<void()>>> FDataSets;
};

class TZConnection : public TZAbstractConnection {
  VP_CLASS(TZConnection, TZAbstractConnection)
 public:
  explicit TZConnection(TComponent* AOwner) : TZAbstractConnection(AOwner) {}
  static void Publish(TPublisher& P);
};

// --- Sequences ------------------------------------------------------------------------------

class TZSequence : public TComponent {
  VP_CLASS(TZSequence, TComponent)
 public:
  explicit TZSequence(TComponent* AOwner) : TComponent(AOwner) {}
  static void Publish(TPublisher& P);
  Int64 GetCurrentValue();
  Int64 GetNextValue();
  // The statement that gives the value, for the SQL of other statements.
  AnsiString GetCurrentValueSQL();
  AnsiString GetNextValueSQL();
  void CloseSequence() {}

  TZAbstractConnection* Connection() const { return FConnection; }
  void SetConnection(TZAbstractConnection* AValue);
  const AnsiString& SequenceName() const { return FSequenceName; }
  void SetSequenceName(const AnsiString& AValue) { FSequenceName = AValue; }
  Integer BlockSize() const { return FBlockSize; }
  void SetBlockSize(Integer AValue) { FBlockSize = AValue; }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  // The driver's text of the statement (raises where it has none).
  AnsiString SequenceSQL(bool ANext);
  Int64 ValueOf(bool ANext);
  TZAbstractConnection* FConnection = nullptr;
  AnsiString FSequenceName;
  Integer FBlockSize = 1;
};

// --- The SQL monitor ------------------------------------------------------------------------

class TZLoggingEvent : public TObject {
  VP_CLASS(TZLoggingEvent, TObject)
 public:
  TZLoggingEvent(TZLoggingCategory ACategory, AnsiString AProtocol, AnsiString AMessage, Integer AErrorCode,
                 AnsiString AError);
  static void Publish(TPublisher& P);
  // The trace line: time, category, protocol, message (and error).
  AnsiString AsString() const;
  TZLoggingCategory Category() const { return FCategory; }
  const AnsiString& Protocol() const { return FProtocol; }
  const AnsiString& Message() const { return FMessage; }
  Integer ErrorCode() const { return FErrorCode; }
  const AnsiString& Error() const { return FError; }
  TDateTime Timestamp() const { return FTimestamp; }

 private:
  TZLoggingCategory FCategory;
  AnsiString FProtocol, FMessage;
  Integer FErrorCode;
  AnsiString FError;
  TDateTime FTimestamp;
};

class TZSQLMonitor : public TComponent {
  VP_CLASS(TZSQLMonitor, TComponent)
 public:
  explicit TZSQLMonitor(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  // Appends the trace to FileName, then empties it.
  void Save();
  void SaveToFile(const AnsiString& AFileName);

  bool Active() const { return FActive; }
  void SetActive(bool AValue);
  bool AutoSave() const { return FAutoSave; }
  void SetAutoSave(bool AValue) { FAutoSave = AValue; }
  const AnsiString& FileName() const { return FFileName; }
  void SetFileName(const AnsiString& AValue) { FFileName = AValue; }
  Integer MaxTraceCount() const { return FMaxTraceCount; }
  void SetMaxTraceCount(Integer AValue);
  Integer TraceCount() const { return static_cast<Integer>(FTrace.size()); }
  TZLoggingEvent* TraceList(Integer AIndex) const;

  // A connection's event (every active monitor gets it).
  void LogEvent(const TZLoggingEvent& AEvent);

 private:
  void Trim();
  bool FActive = false;
  bool FAutoSave = false;
  AnsiString FFileName;
  Integer FMaxTraceCount = 1000;
  std::vector<TZLoggingEvent*> FTrace;
};

// --- Scripts ---------------------------------------------------------------------------------

VP_ENUM(TZDelimiterType, dtDefault, dtDelimiter, dtGo, dtSetTerm, dtEmptyLine)

class TZSQLProcessor : public TComponent {
  VP_CLASS(TZSQLProcessor, TComponent)
 public:
  explicit TZSQLProcessor(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  void LoadFromStream(TStream* AStream);
  void LoadFromFile(const AnsiString& AFileName);
  // Splits the script, then runs its statements in order; each with the
  // parameters its markers name.
  void Execute();
  // Splits the script into Statements.
  void Parse();
  void Clear();
  TParam* ParamByName(const AnsiString& AValue) const { return FParams->ParamByName(AValue); }
  Integer StatementCount();
  AnsiString Statements(Integer AIndex);

  TStrings* Script() const { return FScript; }
  void SetScript(TStrings* AValue) { FScript->Assign(AValue); }
  TParams* Params() const { return FParams; }
  void SetParams(TParams* AValue) { FParams->Assign(AValue); }
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool AValue) { FParamCheck = AValue; }
  AnsiString ParamChar() const { return AnsiString(1, FParamChar); }
  void SetParamChar(const AnsiString& AValue) { FParamChar = AValue.empty() ? ':' : AValue[0]; }
  TZAbstractConnection* Connection() const { return FConnection; }
  void SetConnection(TZAbstractConnection* AValue);
  TZDelimiterType DelimiterType() const { return FDelimiterType; }
  void SetDelimiterType(TZDelimiterType AValue);
  const AnsiString& Delimiter() const { return FDelimiter; }
  void SetDelimiter(const AnsiString& AValue);
  bool CleanupStatements() const { return FCleanupStatements; }
  void SetCleanupStatements(bool AValue);

  TNotifyEvent AfterExecute, BeforeExecute;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  void ScriptChanged(TObject* ASender);
  void UpdateParams();
  TStringList* FScript;
  TParams* FParams;
  bool FParamCheck = true;
  char FParamChar = ':';
  TZAbstractConnection* FConnection = nullptr;
  TZDelimiterType FDelimiterType = dtDefault;
  AnsiString FDelimiter = ";";
  bool FCleanupStatements = false;
  bool FParsed = false;
  std::vector<AnsiString> FStatements;
};

// --- Event alerters ------------------------------------------------------------------------

using TZPgNotifyEvent = TMethodPtr<void(TObject* Sender, AnsiString Event, LongInt ProcessID, AnsiString Payload)>;
VP_METHOD_TYPE(TZPgNotifyEvent, {"Sender", "TObject", {pfAddress}}, {"Event", "AnsiString", {}},
               {"ProcessID", "LongInt", {}}, {"Payload", "AnsiString", {}})
using TEventAlert = TMethodPtr<void(TObject* Sender, AnsiString EventName, LongInt EventCount, bool& CancelAlerts)>;
VP_METHOD_TYPE(TEventAlert, {"Sender", "TObject", {pfAddress}}, {"EventName", "AnsiString", {}},
               {"EventCount", "LongInt", {}}, {"CancelAlerts", "Boolean", {pfVar}})

class TZEventThread;

// What the two alerters share: the event names, the connection, the
// waiting thread and the delivery on the main thread.
class TZEventAlerterBase : public TComponent {
  VP_CLASS(TZEventAlerterBase, TComponent)
 public:
  explicit TZEventAlerterBase(TComponent* AOwner);
  void BeforeDestruction() override;

  TZAbstractConnection* Connection() const { return FConnection; }
  void SetConnection(TZAbstractConnection* AValue);
  TStrings* EventNames() const { return FEvents; }
  void SetEventNames(TStrings* AValue) { FEvents->Assign(AValue); }

  // Starts and stops waiting for the events.
  void Start();
  void Stop();
  bool Running() const { return FThread != nullptr; }
  // Starts or stops, or while the component is read from a stream, keeps
  // the value for Loaded (the alerters' Active and Registered).
  void SetRunning(bool AValue);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void Loaded() override;
  // A notification, on the main thread.
  virtual void Deliver(const zdbc::TNotification& ANotification) = 0;
  // The connection of its own the waiting thread listens on (the base: a
  // second connection of Connection).
  virtual std::unique_ptr<zdbc::TDriverConnection> NewListenConnection();
  bool FStreamedActive = false;

 private:
  friend class TZEventThread;
  void DeliverNow(const zdbc::TNotification& ANotification);
  bool FDelivering = false;
  TZAbstractConnection* FConnection = nullptr;
  TStringList* FEvents;
  TZEventThread* FThread = nullptr;
};

class TZPgEventAlerter : public TZEventAlerterBase {
  VP_CLASS(TZPgEventAlerter, TZEventAlerterBase)
 public:
  explicit TZPgEventAlerter(TComponent* AOwner) : TZEventAlerterBase(AOwner) {}
  static void Publish(TPublisher& P);
  bool Active() const { return Running(); }
  void SetActive(bool AValue) { SetRunning(AValue); }
  Integer Interval() const { return FInterval; }
  void SetInterval(Integer AValue) { FInterval = AValue; }
  TZPgNotifyEvent OnNotify;

 protected:
  void Deliver(const zdbc::TNotification& ANotification) override;

 private:
  Integer FInterval = 250;
};

class TZIBEventAlerter : public TZEventAlerterBase {
  VP_CLASS(TZIBEventAlerter, TZEventAlerterBase)
 public:
  explicit TZIBEventAlerter(TComponent* AOwner) : TZEventAlerterBase(AOwner) {}
  static void Publish(TPublisher& P);
  void RegisterEvents() { Start(); }
  void UnRegisterEvents() { Stop(); }
  bool Registered() const { return Running(); }
  void SetRegistered(bool AValue) { SetRunning(AValue); }
  bool AutoRegister() const { return FAutoRegister; }
  void SetAutoRegister(bool AValue) { FAutoRegister = AValue; }
  TEventAlert OnEventAlert;

 protected:
  void Deliver(const zdbc::TNotification& ANotification) override;

 private:
  bool FAutoRegister = false;
};
