// The IBX components with the platform's class, property and enumeration
// names: Firebird databases (TIBDatabase), their transactions
// (TIBTransaction), SQL statements with their parameter and column
// descriptors (TIBSQL, TIBXSQLDA, TIBXSQLVAR) and the datasets (TIBDataSet,
// TIBQuery, TIBTable, TIBStoredProc).  They run over the Firebird driver of
// the SQL layer (platform/sql/zdbc.h): libfbclient is opened at the first
// connection, statements always bind their parameters, and every error of
// the client library or the server arrives as EIBInterBaseError with the
// SQL code and the engine's code; no message ever holds a password.
//
// A transaction is an attachment of its own to each of its databases, so
// two transactions of one database are two transactions of the server.
// Statements start their transaction when it is not active.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/bufdataset/bufdataset.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdbc_firebird.h"

class TIBDatabase;
class TIBTransaction;
class TIBSQL;
class TIBXSQLDA;

// --- Errors -----------------------------------------------------------------------------------

class EIBError : public EDatabaseError {
  VP_CLASS(EIBError, EDatabaseError)
 public:
  EIBError() = default;
  EIBError(Integer ASQLCode, AnsiString AMessage) : EDatabaseError(std::move(AMessage)), FSQLCode(ASQLCode) {}
  EIBError(Integer ASQLCode, Integer AIBErrorCode, AnsiString AMessage)
      : EDatabaseError(std::move(AMessage)), FSQLCode(ASQLCode), FIBErrorCode(AIBErrorCode) {}
  Integer SQLCode() const { return FSQLCode; }
  Integer IBErrorCode() const { return FIBErrorCode; }
  // A user exception of a Firebird procedure (SQL code -836 with one of the
  // two codes) of more than two lines shows only its third line (the
  // exception's own text); else the whole message.
  AnsiString DisplayText() const override;

 private:
  Integer FSQLCode = 0;
  Integer FIBErrorCode = 0;
};
// What the server or the client library reports.
class EIBInterBaseError : public EIBError {
  VP_CLASS(EIBInterBaseError, EIBError)
 public:
  using EIBError::EIBError;
};
// Misuse of the components.
class EIBClientError : public EIBError {
  VP_CLASS(EIBClientError, EIBError)
 public:
  using EIBError::EIBError;
};

// Raises EIBClientError with the text (no codes).
[[noreturn]] void IBClientError(const AnsiString& AText);

// The engine's codes of a user exception (EXCEPTION raised in PSQL).
inline constexpr Integer kIscExcept = 335544517;
inline constexpr Integer kIscExcept2 = 335544848;

VP_ENUM_OF(TIBDataBaseErrorMessage, Byte, ShowSQLCode, ShowIBMessage, ShowSQLMessage)
using TIBDataBaseErrorMessages = TSet<TIBDataBaseErrorMessage>;
VP_SET_TYPE(TIBDataBaseErrorMessages, TIBDataBaseErrorMessage)
// What an error's message holds (default: the server's message lines).
void SetIBDataBaseErrorMessages(TIBDataBaseErrorMessages AValue);
TIBDataBaseErrorMessages GetIBDataBaseErrorMessages();

VP_ENUM_OF(TTransactionAction, Byte, TARollback, TACommit)
VP_ENUM_OF(TIBSQLTypes, Byte, SQLUnknown, SQLSelect, SQLInsert, SQLUpdate, SQLDelete, SQLDDL, SQLGetSegment,
           SQLPutSegment, SQLExecProcedure, SQLStartTransaction, SQLCommit, SQLRollback, SQLSelectForUpdate,
           SQLSetGenerator)
VP_ENUM_OF(TCachedUpdateStatus, Byte, cusUnmodified, cusModified, cusInserted, cusDeleted, cusUninserted)
// The kinds of rows a dataset with cached updates shows.
using TIBUpdateRecordTypes = TSet<TCachedUpdateStatus>;
VP_SET_TYPE(TIBUpdateRecordTypes, TCachedUpdateStatus)
enum class TIBUpdateAction : Byte { uaFail, uaAbort, uaSkip, uaRetry, uaApply, uaApplied };
VP_ENUM_TYPE(TIBUpdateAction, uaFail, uaAbort, uaSkip, uaRetry, uaApply, uaApplied)

// The login event of a database: the parameters it connects with.
using TIBDatabaseLoginEvent = TMethodPtr<void(TIBDatabase* Database, TStrings* LoginParams)>;
VP_METHOD_TYPE(TIBDatabaseLoginEvent, {"Database", "TIBDatabase", {pfAddress}},
               {"LoginParams", "TStrings", {pfAddress}})

// --- Database and transaction -----------------------------------------------------------------

class TIBDatabase : public TCustomConnection {
  VP_CLASS(TIBDatabase, TCustomConnection)
 public:
  explicit TIBDatabase(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  void CloseDataSets();
  void CheckActive();
  void CheckInactive();
  // Creates the database DatabaseName names with the Params' user,
  // password, lc_ctype and page_size, and connects to it.
  void CreateDatabase();
  void DropDatabase();
  void ForceClose();
  void GetFieldNames(const AnsiString& ATableName, TStrings* AList);
  void GetTableNames(TStrings* AList, bool ASystemTables = false);
  Integer IndexOfDBConst(const AnsiString& ASt);
  bool TestConnected();
  void CheckDatabaseName();
  Integer AddTransaction(TIBTransaction* ATR);
  Integer FindTransaction(TIBTransaction* ATR);
  TIBTransaction* FindDefaultTransaction();
  void RemoveTransaction(Integer AIdx);
  void RemoveTransactions();
  // The generator's next value (a 64-bit integer).
  Int64 GenID(const AnsiString& AGeneratorName, Integer AIncrement = 1);
  bool IsReadOnly();
  Integer SQLObjectCount() const { return static_cast<Integer>(FSQLObjects.size()); }
  TObject* SQLObjects(Integer AIndex) const;
  bool HandleIsShared() const { return false; }
  Integer TransactionCount() const { return static_cast<Integer>(FTransactions.size()); }
  TIBTransaction* Transactions(Integer AIndex) const;
  TIBTransaction* InternalTransaction() const { return FInternalTransaction; }

  // Published.
  const AnsiString& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const AnsiString& AValue);
  TStrings* Params() const { return FParams; }
  void SetParams(TStrings* AValue) { FParams->Assign(AValue); }
  TIBTransaction* DefaultTransaction() const { return FDefaultTransaction; }
  void SetDefaultTransaction(TIBTransaction* AValue);
  Integer SQLDialect() const { return FSQLDialect; }
  void SetSQLDialect(Integer AValue) { FSQLDialect = AValue; }
  bool AllowStreamedConnected() const { return FAllowStreamedConnected; }
  void SetAllowStreamedConnected(bool AValue) { FAllowStreamedConnected = AValue; }
  TIBDatabaseLoginEvent OnLogin;

  // --- What the other components use ---
  // The parameters of a new attachment (the login event has run).
  zdbc::TConnectParams ConnectParams();
  // A new attachment to the database (each transaction has its own).
  std::unique_ptr<zdbc::TFirebirdConnection> Attach();
  // The database's own attachment (catalog queries, generators).
  zdbc::TFirebirdConnection& Driver();
  void AddSQLObject(TObject* AObject);
  void RemoveSQLObject(TObject* AObject);
  void AddDataSet(TDataSet* ADataSet);
  void RemoveDataSet(TDataSet* ADataSet);
  Integer DataSetCount() override { return static_cast<Integer>(FDataSets.size()); }
  TDataSet* DataSets(Integer AIndex) override;

 protected:
  void DoConnect() override;
  void DoDisconnect() override;
  bool GetConnected() override { return FDriver != nullptr; }
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void Loaded() override;

 private:
  // Runs one query on the database's own attachment; its rows' first values.
  std::vector<Variant> Column(const AnsiString& ASQL, const std::vector<zdbc::TBindValue>& AParams);
  AnsiString FDatabaseName;
  TStringList* FParams;
  TIBTransaction* FDefaultTransaction = nullptr;
  TIBTransaction* FInternalTransaction = nullptr;
  Integer FSQLDialect = 3;
  bool FAllowStreamedConnected = true;
  bool FStreamedConnected = false;
  std::unique_ptr<zdbc::TFirebirdConnection> FDriver;
  std::vector<TIBTransaction*> FTransactions;
  std::vector<TObject*> FSQLObjects;
  std::vector<TDataSet*> FDataSets;
};

class TIBTransaction : public TComponent {
  VP_CLASS(TIBTransaction, TComponent)
 public:
  explicit TIBTransaction(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  void Commit();
  void CommitRetaining();
  void Rollback();
  void RollbackRetaining();
  void StartTransaction();
  void CheckInTransaction();
  void CheckNotInTransaction();
  Integer AddDatabase(TIBDatabase* ADb);
  Integer FindDatabase(TIBDatabase* ADb);
  TIBDatabase* FindDefaultDatabase();
  void RemoveDatabase(Integer AIdx);
  void RemoveDatabases();
  void CheckDatabasesInList();
  bool InTransaction() const { return FActive; }
  Integer DatabaseCount() const { return static_cast<Integer>(FDatabases.size()); }
  TIBDatabase* Databases(Integer AIndex) const;
  Integer SQLObjectCount() const { return static_cast<Integer>(FSQLObjects.size()); }
  TObject* SQLObjects(Integer AIndex) const;
  bool HandleIsShared() const { return false; }

  // Published.
  bool Active() const { return FActive; }
  void SetActive(bool AValue);
  TIBDatabase* DefaultDatabase() const { return FDefaultDatabase; }
  void SetDefaultDatabase(TIBDatabase* AValue);
  TStrings* Params() const { return FParams; }
  void SetParams(TStrings* AValue) { FParams->Assign(AValue); }
  TTransactionAction DefaultAction() const { return FDefaultAction; }
  void SetDefaultAction(TTransactionAction AValue) { FDefaultAction = AValue; }

  // --- What statements use ---
  // The attachment of the transaction to ADatabase; the transaction is
  // started when it is not active.
  zdbc::TFirebirdConnection& Driver(TIBDatabase* ADatabase);
  // Its attachment to ADatabase when it has one (nil otherwise).
  zdbc::TFirebirdConnection* AttachmentTo(TIBDatabase* ADatabase) const {
    auto at = FAttachments.find(ADatabase);
    return at == FAttachments.end() ? nullptr : at->second.get();
  }
  void AddSQLObject(TObject* AObject);
  void RemoveSQLObject(TObject* AObject);
  // A database of the transaction goes: its attachment ends (rolled back).
  void DatabaseGone(TIBDatabase* ADatabase);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  void EndTransaction(bool ACommit, bool ARetaining);
  // The statements' prepared handles belong to attachments that go.
  void DropStatements();
  bool FActive = false;
  TIBDatabase* FDefaultDatabase = nullptr;
  TStringList* FParams;
  TTransactionAction FDefaultAction = TACommit;
  std::vector<TIBDatabase*> FDatabases;
  std::map<TIBDatabase*, std::unique_ptr<zdbc::TFirebirdConnection>> FAttachments;
  std::vector<TObject*> FSQLObjects;
};

// The link of an SQL object to its database and transaction.
class TIBBase : public TObject {
  VP_CLASS(TIBBase, TObject)
 public:
  explicit TIBBase(TObject* AOwner) : FOwner(AOwner) {}
  ~TIBBase() override;
  void CheckDatabase();
  void CheckTransaction();
  TIBDatabase* Database() const { return FDatabase; }
  void SetDatabase(TIBDatabase* AValue);
  TIBTransaction* Transaction() const { return FTransaction; }
  void SetTransaction(TIBTransaction* AValue);
  TObject* Owner() const { return FOwner; }
  // The attachment statements run on (transaction started).
  zdbc::TFirebirdConnection& Driver();
  // Called when the attachment the owner prepared on goes.
  std::function<void()> OnConnectionLost;
  // The database or transaction is being freed: the link goes nil (its
  // owner may have taken it from the database's default transaction
  // without hearing of the free).
  void Forget(const TObject* AGone);

 private:
  TObject* FOwner;
  TIBDatabase* FDatabase = nullptr;
  TIBTransaction* FTransaction = nullptr;
};

// --- Statements -------------------------------------------------------------------------------

// One column of a row or one parameter of a statement.
class TIBXSQLVAR : public TObject {
  VP_CLASS(TIBXSQLVAR, TObject)
 public:
  TIBXSQLVAR(TIBXSQLDA* AParent, Integer AIndex, const AnsiString& AName)
      : FParent(AParent), FIndex(AIndex), FName(AName) {}
  void Assign(TIBXSQLVAR* ASource);
  void Clear() { SetValue(Variant::Null()); }
  void LoadFromFile(const AnsiString& AFileName);
  void LoadFromStream(TStream* AStream);
  void SaveToFile(const AnsiString& AFileName);
  void SaveToStream(TStream* AStream);

  TDateTime AsDate() const;
  void SetAsDate(TDateTime AValue);
  TDateTime AsTime() const;
  void SetAsTime(TDateTime AValue);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime AValue);
  Double AsDouble() const;
  void SetAsDouble(Double AValue);
  // Single precision, as the property's type says.
  float AsFloat() const { return static_cast<float>(AsDouble()); }
  void SetAsFloat(float AValue) { SetAsDouble(AValue); }
  Currency AsCurrency() const;
  void SetAsCurrency(Currency AValue);
  Int64 AsInt64() const;
  void SetAsInt64(Int64 AValue);
  Integer AsInteger() const { return static_cast<Integer>(AsInt64()); }
  void SetAsInteger(Integer AValue) { SetAsInt64(AValue); }
  Integer AsLong() const { return AsInteger(); }
  void SetAsLong(Integer AValue) { SetAsInt64(AValue); }
  SmallInt AsShort() const { return static_cast<SmallInt>(AsInt64()); }
  void SetAsShort(SmallInt AValue) { SetAsInt64(AValue); }
  AnsiString AsString() const;
  void SetAsString(const AnsiString& AValue);
  const Variant& AsVariant() const { return FValue; }
  void SetAsVariant(const Variant& AValue) { SetValue(AValue); }
  bool AsBoolean() const;
  void SetAsBoolean(bool AValue);
  bool IsNull() const { return FValue.IsNull() || FValue.IsEmpty(); }
  void SetIsNull(bool AValue);
  bool IsNullable() const { return FNullable; }
  void SetIsNullable(bool AValue) { FNullable = AValue; }
  Integer Index() const { return FIndex; }
  bool Modified() const { return FModified; }
  void SetModified(bool AValue) { FModified = AValue; }
  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& AValue) { FName = AValue; }
  void SetParent(TIBXSQLDA* AParent) { FParent = AParent; }
  void SetIndex(Integer AValue) { FIndex = AValue; }
  TIBXSQLDA* Parent() const { return FParent; }
  Integer Size() const { return FSize; }
  // The Firebird type code of the column (SQL_VARYING...), with 1 added
  // when it may be null.
  Integer SQLType() const { return FSQLType; }

  // --- What the statement sets ---
  void Describe(const zdbc::TColumnInfo& AColumn);
  // A value of a row read: AInexact when it is not what the server holds
  // (zdbc::TResultSet::Inexact).
  void Load(const Variant& AValue, bool AInexact = false) {
    FValue = AValue;
    FInexact = AInexact;
  }
  bool Inexact() const { return FInexact; }
  TFieldType FieldType() const { return FFieldType; }
  // Whether the column is an array: it reads as "(Array)" (Null when
  // there is none) and is not written by the datasets.
  bool IsArray() const { return FArray; }
  const AnsiString& RelationName() const { return FRelationName; }
  Integer Precision() const { return FPrecision; }
  Integer Scale() const { return FScale; }

 private:
  void SetValue(const Variant& AValue, TFieldType AType = ftUnknown);
  TIBXSQLDA* FParent;
  Integer FIndex;
  AnsiString FName, FRelationName;
  Variant FValue = Variant::Null();
  TFieldType FFieldType = ftUnknown;
  Integer FSize = 0, FPrecision = 0, FScale = 0;
  Integer FSQLType = 0;
  bool FNullable = true;
  bool FModified = false;
  bool FArray = false;
  bool FInexact = false;
};

// The columns of a row or the parameters of a statement, by position and
// name.
class TIBXSQLDA : public TObject {
  VP_CLASS(TIBXSQLDA, TObject)
 public:
  TIBXSQLDA() = default;
  ~TIBXSQLDA() override;
  // Drops the variables and takes those of AOther (which is left empty).
  void TakeFrom(TIBXSQLDA& AOther);
  void AddName(const AnsiString& AFieldName, Integer AIdx);
  // The variable of that name (quoted names exactly, others in any case);
  // nil when there is none.
  TIBXSQLVAR* ByName(const AnsiString& AIdx) const;
  Integer Count() const { return static_cast<Integer>(FVars.size()); }
  void SetCount(Integer AValue);
  bool Modified() const;
  AnsiString Names() const;
  Integer RecordSize() const;
  TIBXSQLVAR* Vars(Integer AIndex) const;
  AnsiString UniqueRelationName() const;
  // A new variable after the others.
  TIBXSQLVAR* Add(const AnsiString& AName);
  // The variables of these names in this order (a repeated name once):
  // a variable of the same name stays the same object, with its value
  // when AKeepValues or when it was given one since the last run.
  void Rebuild(const std::vector<AnsiString>& ANames, bool AKeepValues);
  void Clear();
  bool Empty() const { return FVars.empty(); }

 private:
  std::vector<TIBXSQLVAR*> FVars;
};

// --- Batch files ----------------------------------------------------------------------------

// A file of rows that a statement reads its parameters from (input) or
// writes its columns to (output).
class TIBBatch : public TObject {
  VP_CLASS(TIBBatch, TObject)
 public:
  TIBBatch() = default;
  // Opens the file (output: creates it).
  virtual void ReadyFile() = 0;
  TIBXSQLDA* Columns() const { return FColumns; }
  void SetColumns(TIBXSQLDA* AValue) { FColumns = AValue; }
  const AnsiString& Filename() const { return FFilename; }
  void SetFilename(const AnsiString& AValue) { FFilename = AValue; }
  TIBXSQLDA* Params() const { return FParams; }
  void SetParams(TIBXSQLDA* AValue) { FParams = AValue; }

 private:
  TIBXSQLDA* FColumns = nullptr;
  TIBXSQLDA* FParams = nullptr;
  AnsiString FFilename;
};

class TIBBatchInput : public TIBBatch {
  VP_CLASS(TIBBatchInput, TIBBatch)
 public:
  // The next row's values into Params; false at the end of the file.
  virtual bool ReadParameters() = 0;
};

class TIBBatchOutput : public TIBBatch {
  VP_CLASS(TIBBatchOutput, TIBBatch)
 public:
  // The current row of Columns into the file.
  virtual bool WriteColumns() = 0;
};

// Rows as lines of columns apart by ColDelimiter (a tab) ending with
// RowDelimiter (CR LF), the column names first with OutputTitles.  Texts
// are written as they are.
class TIBOutputDelimitedFile : public TIBBatchOutput {
  VP_CLASS(TIBOutputDelimitedFile, TIBBatchOutput)
 public:
  TIBOutputDelimitedFile() = default;
  ~TIBOutputDelimitedFile() override;
  void ReadyFile() override;
  bool WriteColumns() override;
  const AnsiString& ColDelimiter() const { return FColDelimiter; }
  void SetColDelimiter(const AnsiString& AValue) { FColDelimiter = AValue; }
  bool OutputTitles() const { return FOutputTitles; }
  void SetOutputTitles(bool AValue) { FOutputTitles = AValue; }
  const AnsiString& RowDelimiter() const { return FRowDelimiter; }
  void SetRowDelimiter(const AnsiString& AValue) { FRowDelimiter = AValue; }

 private:
  TStream* FStream = nullptr;
  AnsiString FColDelimiter = "\t", FRowDelimiter = "\r\n";
  bool FOutputTitles = false;
};

// The lines of such a file read back: each row's columns go to Params in
// order.
class TIBInputDelimitedFile : public TIBBatchInput {
  VP_CLASS(TIBInputDelimitedFile, TIBBatchInput)
 public:
  TIBInputDelimitedFile() = default;
  void ReadyFile() override;
  bool ReadParameters() override;
  // The next column of the file into ACol: 1 when a column delimiter ended
  // it, 2 when the end of a row (or of the file after text), 0 when the
  // file had nothing more.
  Integer GetColumn(AnsiString& ACol);
  const AnsiString& ColDelimiter() const { return FColDelimiter; }
  void SetColDelimiter(const AnsiString& AValue) { FColDelimiter = AValue; }
  bool ReadBlanksAsNull() const { return FReadBlanksAsNull; }
  void SetReadBlanksAsNull(bool AValue) { FReadBlanksAsNull = AValue; }
  const AnsiString& RowDelimiter() const { return FRowDelimiter; }
  void SetRowDelimiter(const AnsiString& AValue) { FRowDelimiter = AValue; }
  bool SkipTitles() const { return FSkipTitles; }
  void SetSkipTitles(bool AValue) { FSkipTitles = AValue; }

 private:
  AnsiString FText;
  std::size_t FAt = 0;
  bool FReady = false;
  AnsiString FColDelimiter = "\t", FRowDelimiter = "\r\n";
  bool FReadBlanksAsNull = true, FSkipTitles = false;
};

class TIBSQL : public TComponent {
  VP_CLASS(TIBSQL, TComponent)
 public:
  explicit TIBSQL(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  void BatchInput(TIBBatchInput* AInputObject);
  void BatchOutput(TIBBatchOutput* AOutputObject);
  void CheckClosed();
  void CheckOpen();
  void CheckValidStatement();
  void Close();
  TIBXSQLDA* Current() const { return FColumns; }
  void ExecQuery();
  // The column of that name; raises when the statement has none.
  TIBXSQLVAR* FieldByName(const AnsiString& AFieldName);
  TIBXSQLVAR* ParamByName(const AnsiString& AParamName);
  void FreeHandle();
  // The next row (nil after the last).
  TIBXSQLDA* Next();
  void Prepare();
  AnsiString GetUniqueRelationName() const { return FColumns->UniqueRelationName(); }
  bool Bof() const { return FBof; }
  bool Eof() const { return FEof; }
  TIBXSQLVAR* Fields(Integer AIndex);
  Integer FieldIndex(const AnsiString& AName);
  Integer FieldCount() const { return FColumns->Count(); }
  bool Open() const { return FOpen; }
  TIBXSQLDA* Params() {
    if (!FPrepared && !FSQL->Text().empty()) UpdateParams();
    return FParams;
  }
  AnsiString Plan();
  bool Prepared() const { return FPrepared; }
  Integer RecordCount() const { return FRecordCount; }
  Integer RowsAffected() const { return FRowsAffected; }
  TIBSQLTypes SQLType() const { return FSQLType; }
  bool GenerateParamNames() const { return FGenerateParamNames; }
  void SetGenerateParamNames(bool AValue) { FGenerateParamNames = AValue; }
  AnsiString UniqueRelationName() const { return GetUniqueRelationName(); }
  TIBBase* Base() const { return FBase; }
  Int64 Handle() const { return reinterpret_cast<Int64>(FStatement.get()); }

  // Published.
  TIBDatabase* Database() const { return FBase->Database(); }
  void SetDatabase(TIBDatabase* AValue);
  TIBTransaction* Transaction() const { return FBase->Transaction(); }
  void SetTransaction(TIBTransaction* AValue);
  TStrings* SQL() const { return FSQL; }
  void SetSQL(TStrings* AValue) { FSQL->Assign(AValue); }
  bool GoToFirstRecordOnExecute() const { return FGoToFirstRecordOnExecute; }
  void SetGoToFirstRecordOnExecute(bool AValue) { FGoToFirstRecordOnExecute = AValue; }
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool AValue) { FParamCheck = AValue; }
  TNotifyEvent OnSQLChanging;

  // The statement's connection went: its prepared handle is dropped.
  void ConnectionLost();
  // Whether the next ExecQuery reads its rows from the server as Next asks
  // for them (a forward-only dataset's) rather than whole first.
  void SetStreaming(bool AValue) { FStreaming = AValue; }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  void SQLChanging(TObject* ASender);
  void UpdateParams();
  TIBBase* FBase;
  TStringList* FSQL;
  TIBXSQLDA* FParams;
  TIBXSQLDA* FColumns;
  std::unique_ptr<zdbc::TFirebirdStatement> FStatement;
  zdbc::TFirebirdConnection* FPreparedOn = nullptr;
  std::vector<AnsiString> FMarkers;
  // The text the parameters were last made of.
  AnsiString FParamsText;
  std::unique_ptr<zdbc::TResultSet> FResult;
  bool FPrepared = false, FOpen = false, FBof = false, FEof = false;
  bool FGoToFirstRecordOnExecute = true, FParamCheck = true, FGenerateParamNames = false, FStreaming = false;
  Integer FRecordCount = 0, FRowsAffected = -1;
  TIBSQLTypes FSQLType = SQLUnknown;
};

// --- The SQL monitor ------------------------------------------------------------------------

// The trace of what the components do (statements prepared and run,
// connections, transactions), while monitoring is on: each enabled
// monitor's OnSQL receives the text and its time on the main thread.
// Parameter values and passwords never appear in it.
using TSQLEvent = TMethodPtr<void(AnsiString EventText, TDateTime EventTime)>;
VP_METHOD_TYPE(TSQLEvent, {"EventText", "AnsiString", {}}, {"EventTime", "TDateTime", {}})

class TIBSQLMonitor : public TComponent {
  VP_CLASS(TIBSQLMonitor, TComponent)
 public:
  explicit TIBSQLMonitor(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  // Stops this monitor's messages.
  void Release() { FEnabled = false; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue) { FEnabled = AValue; }
  TSQLEvent OnSQL;

 private:
  bool FEnabled = true;
};

void EnableMonitoring();
void DisableMonitoring();
bool MonitoringEnabled();
// Hands a line of the trace to the monitors.
void MonitorWrite(const AnsiString& AText);

// --- Database information -----------------------------------------------------------------

// What the server tells of a connected database (isc_database_info items
// and the monitoring tables), read at each access.
class TIBDatabaseInfo : public TComponent {
  VP_CLASS(TIBDatabaseInfo, TComponent)
 public:
  explicit TIBDatabaseInfo(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  TIBDatabase* Database() const { return FDatabase; }
  void SetDatabase(TIBDatabase* AValue);

  Integer Allocation() { return Item(21); }
  Integer BaseLevel() { return Item(13); }
  AnsiString DBFileName();
  AnsiString DBSiteName();
  Integer DBImplementationNo() { return Item(11); }
  Integer DBImplementationClass() { return Item(11); }
  Integer NoReserve() { return Item(34); }
  Integer ODSMinorVersion() { return Item(33); }
  Integer ODSMajorVersion() { return Item(32); }
  Integer PageSize() { return Item(14); }
  AnsiString Version();
  Integer CurrentMemory() { return Item(17); }
  Integer ForcedWrites() { return Item(52); }
  Integer MaxMemory() { return Item(18); }
  Integer NumBuffers() { return Item(15); }
  Integer SweepInterval() { return Item(31); }
  TStringList* UserNames();
  Integer Fetches() { return Item(7); }
  Integer Marks() { return Item(8); }
  Integer Reads() { return Item(5); }
  Integer Writes() { return Item(6); }
  // The per-table counters since the database connected, summed over its
  // attachment and those of its transactions: lines "RELATION_ID=COUNT"
  // for the tables with operations of the kind, by relation id.
  TStringList* BackoutCount() { return OperationCounts(28); }
  TStringList* DeleteCount() { return OperationCounts(27); }
  TStringList* ExpungeCount() { return OperationCounts(30); }
  TStringList* InsertCount() { return OperationCounts(25); }
  TStringList* PurgeCount() { return OperationCounts(29); }
  TStringList* ReadIdxCount() { return OperationCounts(24); }
  TStringList* ReadSeqCount() { return OperationCounts(23); }
  TStringList* UpdateCount() { return OperationCounts(26); }
  Integer DBSQLDialect() { return Item(62); }
  Integer ReadOnly() { return Item(63); }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  Integer Item(Integer AItem);
  TStringList* OperationCounts(Integer AItem);
  TIBDatabase* FDatabase = nullptr;
  TStringList* FUserNames;
  std::map<Integer, TOwned<TStringList>> FCounts;
};

// --- Events -----------------------------------------------------------------------------------

// The alerter of the server's events (POST_EVENT): it waits on an
// attachment of its own in a thread of the SQL layer's alerters and raises
// OnEventAlert on the main thread with the event's name and count.
class TIBEvents : public TZEventAlerterBase {
  VP_CLASS(TIBEvents, TZEventAlerterBase)
 public:
  explicit TIBEvents(TComponent* AOwner) : TZEventAlerterBase(AOwner) {}
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  void RegisterEvents();
  void UnRegisterEvents() { Stop(); }
  bool Registered() const { return Running(); }
  void SetRegistered(bool AValue);
  bool DeferredRegister() const { return FDeferredRegister; }
  void SetDeferredRegister(bool AValue) { FDeferredRegister = AValue; }
  bool AutoRegister() const { return FAutoRegister; }
  void SetAutoRegister(bool AValue) { FAutoRegister = AValue; }
  TIBDatabase* Database() const { return FDatabase; }
  void SetDatabase(TIBDatabase* AValue);
  TEventAlert OnEventAlert;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void Deliver(const zdbc::TNotification& ANotification) override;
  std::unique_ptr<zdbc::TDriverConnection> NewListenConnection() override;

 private:
  TIBDatabase* FDatabase = nullptr;
  bool FDeferredRegister = false, FAutoRegister = false;
};

// Runs AAction and turns every error of the SQL layer into the IBX error
// with its codes.
template <class F>
auto IBCall(F&& AAction) -> decltype(AAction());
[[noreturn]] void RaiseIBErrorFromCurrent();

template <class F>
auto IBCall(F&& AAction) -> decltype(AAction()) {
  try {
    return AAction();
  } catch (const RaisedException&) {
    RaiseIBErrorFromCurrent();
  }
}

