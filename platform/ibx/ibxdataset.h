// The IBX datasets: buffered datasets (TBufDataset) whose rows a select
// statement of a TIBSQL reads when they open.  Edits go to the database at
// once (in the dataset's transaction, which the script commits), or with
// CachedUpdates when ApplyUpdates runs: through OnUpdateRecord, else the
// statements of the dataset (TIBDataSet: InsertSQL, ModifySQL, DeleteSQL;
// TIBQuery: its TIBUpdateSQL), else statements made from the one table the
// select reads and its primary key.  ":NAME" is a field's new value,
// ":OLD_NAME" its value before the change; every value is bound.
#pragma once

#include "platform/ibx/ibx.h"
#include "platform/ibx/ibxservices.h"

class TIBUpdateSQL;

// The event of a row whose application failed: the handler's UpdateAction
// (uaFail at first) says what follows: uaFail raises the error, uaAbort
// aborts quietly, uaSkip leaves the row's change in the log, uaRetry
// applies it again, uaApplied takes it as applied.
using TIBUpdateErrorEvent = TMethodPtr<void(TDataSet* DataSet, EDatabaseError* E, TUpdateKind UpdateKind,
                                            TIBUpdateAction& UpdateAction)>;
VP_METHOD_TYPE(TIBUpdateErrorEvent, {"DataSet", "TDataSet", {pfAddress}}, {"E", "EDatabaseError", {pfAddress}},
               {"UpdateKind", "TUpdateKind", {}}, {"UpdateAction", "TIBUpdateAction", {pfVar}})

// The event of a row's application; UpdateAction starts as uaFail, which
// lets the dataset apply the row itself.
using TIBUpdateRecordEvent =
    TMethodPtr<void(TDataSet* DataSet, TUpdateKind UpdateKind, TIBUpdateAction& UpdateAction)>;
VP_METHOD_TYPE(TIBUpdateRecordEvent, {"DataSet", "TDataSet", {pfAddress}}, {"UpdateKind", "TUpdateKind", {}},
               {"UpdateAction", "TIBUpdateAction", {pfVar}})

// A blob's bytes as a stream.  An IBX dataset's CreateBlobStream gives one
// bound to a blob field of the row shown (read: its value; written: the
// value the field takes when the stream is finalised or freed).  One that a
// script creates on its own holds its bytes in memory; finalising it needs
// its database.
class TIBBlobStream : public TStream {
  VP_CLASS(TIBBlobStream, TStream)
 public:
  TIBBlobStream() = default;
  void BeforeDestruction() override;

  // Writes the bytes when the stream is open for writing and modified.
  void Finalize();
  // The whole blob replaced by a file's or a stream's bytes (from its
  // start), or written to one.
  void LoadFromFile(const AnsiString& AFilename);
  void LoadFromStream(TStream* AStream);
  void SaveToFile(const AnsiString& AFilename);
  void SaveToStream(TStream* AStream);
  // Cuts the blob at the position.
  void Truncate();
  void CheckReadable() const;
  void CheckWritable() const;
  TBlobStreamMode Mode() const { return FMode; }
  // bmWrite starts an empty blob.
  void SetMode(TBlobStreamMode AValue);
  bool Modified() const { return FModified; }
  TIBDatabase* Database() const;
  void SetDatabase(TIBDatabase* AValue) { FDatabase = AValue; }
  TIBTransaction* Transaction() const;
  void SetTransaction(TIBTransaction* AValue) { FTransaction = AValue; }

  Int64 Read(void* ABuffer, Int64 ACount) override;
  Int64 Write(const void* ABuffer, Int64 ACount) override;
  Int64 Seek(Int64 AOffset, TSeekOrigin AOrigin) override;
  using TStream::Seek;
  Int64 Size() override { return static_cast<Int64>(FData.size()); }
  void SetSize(Int64 ANewSize) override;

  // --- What the datasets use ---
  // The bytes at the start, and where finalising writes them.
  void Bind(const AnsiString& AData, std::function<void(const AnsiString&)> AWrite);

 private:
  AnsiString FData;
  Int64 FPosition = 0;
  TBlobStreamMode FMode = bmReadWrite;
  bool FModified = false;
  TIBDatabase* FDatabase = nullptr;
  TIBTransaction* FTransaction = nullptr;
  std::function<void(const AnsiString&)> FWrite;
};

// The fields the IBX datasets make for texts, exact numerics and Booleans.
class TIBStringField : public TStringField {
  VP_CLASS(TIBStringField, TStringField)
 public:
  explicit TIBStringField(TComponent* AOwner) : TStringField(AOwner) {}
};
class TIBBCDField : public TBCDField {
  VP_CLASS(TIBBCDField, TBCDField)
 public:
  explicit TIBBCDField(TComponent* AOwner) : TBCDField(AOwner) {}
};
class TIBBooleanField : public TBooleanField {
  VP_CLASS(TIBBooleanField, TBooleanField)
 public:
  explicit TIBBooleanField(TComponent* AOwner) : TBooleanField(AOwner) {}
};

class TIBCustomDataSet : public TBufDataset {
  VP_CLASS(TIBCustomDataSet, TBufDataset)
 public:
  explicit TIBCustomDataSet(TComponent* AOwner);
  void BeforeDestruction() override;

  void ApplyUpdates();
  TCachedUpdateStatus CachedUpdateStatus();
  void CancelUpdates() { TBufDataset::CancelUpdates(); }
  void FetchAll() {}
  void FullRefresh();
  void RefreshVisibleRows() { FullRefresh(); }
  bool LocateNext(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions);
  // A column title's click sorts by its field, descending when the column
  // showed ascending, else ascending (the statement's order by is rewritten).
  TSortMark SortByColumn(const AnsiString& AFieldName, bool ASecondLine, bool AWasAscending) override;
  void RecordModified(bool AValue);
  void RevertRecord();
  void Undelete();
  // A TIBBlobStream on the field of the row shown.
  TStream* CreateBlobStream(TField* AField, TBlobStreamMode AMode) override;

  TIBDatabase* Database() const { return FBase->Database(); }
  void SetDatabase(TIBDatabase* AValue);
  TIBTransaction* Transaction() const { return FBase->Transaction(); }
  void SetTransaction(TIBTransaction* AValue);
  bool CachedUpdates() const { return FCachedUpdates; }
  void SetCachedUpdates(bool AValue) { FCachedUpdates = AValue; }
  // The rows shown by their cached status (deleted rows are shown only
  // when cusDeleted is in the set, and with cached updates inserted rows
  // that were deleted, reverted or cancelled, cusUninserted, only when
  // cusUninserted is; Undelete brings such a row back, an uninserted one
  // as inserted).
  TIBUpdateRecordTypes UpdateRecordTypes() const { return FUpdateRecordTypes; }
  void SetUpdateRecordTypes(TIBUpdateRecordTypes AValue);
  TIBUpdateRecordEvent OnUpdateRecord;
  // Published as OnUpdateError.
  TIBUpdateErrorEvent OnIBUpdateError;

  // The statements of the dataset.
  TIBSQL* QSelect() const { return FQSelect; }
  TIBSQL* QInsert() const { return FQuery[ukInsert]; }
  TIBSQL* QModify() const { return FQuery[ukModify]; }
  TIBSQL* QDelete() const { return FQuery[ukDelete]; }
  TIBSQL* QRefresh() const { return FQRefresh; }
  TIBSQLTypes StatementType() const { return FQSelect->SQLType(); }
  // The select statement in QSelect with its parameters' values, for a
  // batch output of its rows.
  void PrepareBatch() {
    SyncSelect();
    BindSelect();
  }
  // The parameter of the select statement of that name (prepared first).
  TIBXSQLVAR* DataSetParamByName(const AnsiString& AName);

  // The ORDER BY field list of the select statement, and the statement with
  // another one (the dataset opens again sorted when it was open).
  AnsiString OrderByText() const;
  void SetOrderByText(const AnsiString& AFields);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void InternalOpen() override;
  void InternalClose() override;
  // Unidirectional: the next row from the open select (FQSelect).
  bool ReadStreamedRow(TRow* ARow) override;
  // The fields of the definitions, of the IBX field classes where there
  // is one for the type.
  void CreateFields() override;
  void InternalPost() override;
  void InternalDelete() override;
  bool ApplyRecUpdate(TRow* ARow, TUpdateKind AKind) override;
  // The select statement's text.
  virtual AnsiString SelectText() const = 0;
  virtual void SetSelectText(const AnsiString& AText) = 0;
  // Before the select runs: its parameters' values.
  virtual void BindSelect() {}
  // The statement of an update kind (empty: made from the table).
  virtual AnsiString UpdateText(TUpdateKind AKind) const = 0;
  // The table the rows come from.
  AnsiString UpdateTable() const;
  // Its primary key's columns (none when a column is not selected).
  std::vector<AnsiString> KeyColumns();
  void SelectChanged();
  // The select statement's text into QSelect when it changed (its
  // parameters' values stay while it does not).
  void SyncSelect();
  bool RowShown(const TRow* ARow) const override;
  bool KeepsUninserted() const override { return FCachedUpdates; }
  // The published part every IBX dataset shares: Database and Transaction,
  // with ACachedUpdates also CachedUpdates and UpdateRecordTypes; and the
  // two update events.
  static void PublishConnection(TPublisher& P, bool ACachedUpdates = true);
  static void PublishUpdateEvents(TPublisher& P);

 private:
  AnsiString FSyncedSelect;
  bool FSynced = false;
  // Without AKeyed (a where clause of every column, which equal rows
  // share) a checked statement runs after a savepoint and is taken back
  // when it touched more than one row.
  void RunUpdate(TUpdateKind AKind, const AnsiString& ASQL, TRow* ARow, bool ACheckCount, bool AKeyed = true);
  // A fetched value into a row, with whether it is what the server holds.
  void Fetch(TRow* ARow, Integer AFieldIndex, const TIBXSQLVAR* AColumn);
  // Runs a statement without parameters on the database and transaction
  // of ALike (nil: of the dataset).
  void RunDirect(const TIBSQL* ALike, const AnsiString& AText);
  bool ApplyRowChange(TRow* ARow, TUpdateKind AKind);
  TIBBase* FBase;
  TIBSQL* FQSelect;
  // Streaming: the select's current row is the next one to give.
  bool FStreamFirst = false;
  TIBSQL* FQuery[3];
  TIBSQL* FQRefresh;
  bool FCachedUpdates = false;
  TIBUpdateRecordTypes FUpdateRecordTypes{cusUnmodified, cusModified, cusInserted};
  // The array columns of the select statement (read-only texts, never
  // written, no key).
  std::vector<bool> FArrayColumns;
  bool IsArrayColumn(Integer AIndex) const {
    return AIndex >= 0 && AIndex < static_cast<Integer>(FArrayColumns.size()) &&
           FArrayColumns[static_cast<std::size_t>(AIndex)];
  }
};

class TIBDataSet : public TIBCustomDataSet {
  VP_CLASS(TIBDataSet, TIBCustomDataSet)
 public:
  explicit TIBDataSet(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  // Sorted by the first field of the statement's order by (upper case,
  // without its alias).
  void ReadSortField(AnsiString& AFieldName, bool& ADescending) override;

  void Prepare() { QSelect()->Prepare(); }
  void UnPrepare() { QSelect()->FreeHandle(); }
  void ExecSQL();
  TIBXSQLVAR* ParamByName(const AnsiString& AName) { return DataSetParamByName(AName); }
  TIBXSQLVAR* FindParam(const AnsiString& AName) { return QSelect()->Params()->ByName(AName); }
  TIBXSQLDA* Params() const { return QSelect()->Params(); }
  AnsiString OrderFields() const { return OrderByText(); }
  void SetOrderFields(const AnsiString& AValue) { SetOrderByText(AValue); }

  TStrings* SelectSQL() const { return FSelectSQL; }
  void SetSelectSQL(TStrings* AValue) { FSelectSQL->Assign(AValue); }
  TStrings* InsertSQL() const { return FSQL[ukInsert]; }
  void SetInsertSQL(TStrings* AValue) { FSQL[ukInsert]->Assign(AValue); }
  TStrings* ModifySQL() const { return FSQL[ukModify]; }
  void SetModifySQL(TStrings* AValue) { FSQL[ukModify]->Assign(AValue); }
  TStrings* DeleteSQL() const { return FSQL[ukDelete]; }
  void SetDeleteSQL(TStrings* AValue) { FSQL[ukDelete]->Assign(AValue); }
  TStrings* RefreshSQL() const { return FRefreshSQL; }
  void SetRefreshSQL(TStrings* AValue) { FRefreshSQL->Assign(AValue); }

 protected:
  AnsiString SelectText() const override { return FSelectSQL->Text(); }
  void SetSelectText(const AnsiString& AText) override { FSelectSQL->SetText(AText); }
  AnsiString UpdateText(TUpdateKind AKind) const override { return FSQL[AKind]->Text(); }

 private:
  void SQLChanged(TObject*) { SelectChanged(); }
  TStringList* FSelectSQL;
  TStringList* FSQL[3];
  TStringList* FRefreshSQL;
};

class TIBQuery : public TIBCustomDataSet {
  VP_CLASS(TIBQuery, TIBCustomDataSet)
 public:
  explicit TIBQuery(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  void Prepare() { QSelect()->Prepare(); }
  void UnPrepare() { QSelect()->FreeHandle(); }
  void ExecSQL();
  TParam* ParamByName(const AnsiString& AValue) const { return FParams->ParamByName(AValue); }
  TParam* FindParam(const AnsiString& AValue) const { return FParams->FindParam(AValue); }
  bool Prepared() const { return QSelect()->Prepared(); }
  void SetPrepared(bool AValue) {
    if (AValue) Prepare(); else UnPrepare();
  }
  Word ParamCount() const { return static_cast<Word>(FParams->Count()); }
  // The values of the row ExecSQL's statement gave back.
  TParams* OutParams() const { return FOutParams; }
  Integer OutParamCount() const { return FOutParams->Count(); }
  TParam* OutParamByName(const AnsiString& AValue) const { return FOutParams->ParamByName(AValue); }
  Integer RowsAffected() const { return QSelect()->RowsAffected(); }
  // Kept by the query's statement.
  bool GenerateParamNames() const { return QSelect()->GenerateParamNames(); }
  void SetGenerateParamNames(bool AValue) { QSelect()->SetGenerateParamNames(AValue); }
  AnsiString Text() const { return FSQL->Text(); }

  TStrings* SQL() const { return FSQL; }
  void SetSQL(TStrings* AValue) { FSQL->Assign(AValue); }
  TParams* Params() const { return FParams; }
  void SetParams(TParams* AValue) { FParams->AssignValues(AValue); }
  TIBUpdateSQL* UpdateObject() const { return FUpdateObject; }
  void SetUpdateObject(TIBUpdateSQL* AValue);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  AnsiString SelectText() const override { return FSQL->Text(); }
  void SetSelectText(const AnsiString& AText) override { FSQL->SetText(AText); }
  void BindSelect() override;
  AnsiString UpdateText(TUpdateKind AKind) const override;

 private:
  void SQLChanged(TObject*);
  TStringList* FSQL;
  TParams* FParams;
  TParams* FOutParams;
  TIBUpdateSQL* FUpdateObject = nullptr;
};

class TIBTable : public TIBCustomDataSet {
  VP_CLASS(TIBTable, TIBCustomDataSet)
 public:
  explicit TIBTable(TComponent* AOwner) : TIBCustomDataSet(AOwner) {}
  static void Publish(TPublisher& P);

  // An index of the table on the server: ixPrimary makes it the primary
  // key (a constraint of that name), ixUnique unique, ixDescending or
  // DescFields descending.  Fields are apart by ";".
  void AddIndex(const AnsiString& AName, const AnsiString& AFields, TIndexOptions AOptions,
                const AnsiString& ADescFields = "");
  // The table of the field definitions (with the primary key and the
  // indexes of the index definitions) on the server.
  void CreateTable();
  // Drops the index, or the constraint whose index it is.
  void DeleteIndex(const AnsiString& AName);
  void EmptyTable();
  void DeleteTable();
  void GetIndexNames(TStrings* AList);
  // The master's and the detail's fields of a master-detail link: the
  // table has no master source, so both lists are emptied.
  void GetDetailLinkFields(TList* AMasterFields, TList* ADetailFields);
  // The row of the other table (of the same database table) that is shown
  // there, found by the primary key (every comparable column when there is
  // none).
  void GotoCurrent(TIBTable* ATable);
  // The fields the rows are ordered by (IndexFieldNames, else those of the
  // index definition IndexName names).
  Integer IndexFieldCount();
  TField* IndexFields(Integer AIndex);
  // Writing one takes that field's value.
  void SetIndexFields(Integer AIndex, TField* AValue);
  bool Exists();
  TStrings* TableNames();
  // The columns of the table's primary key.
  std::vector<AnsiString> PrimaryKeyFields() { return KeyColumns(); }
  const AnsiString& TableName() const { return FTableName; }
  void SetTableName(const AnsiString& AValue);

 protected:
  AnsiString SelectText() const override;
  void SetSelectText(const AnsiString& AText) override;
  AnsiString UpdateText(TUpdateKind) const override { return AnsiString(); }

 private:
  AnsiString QuotedTable() const;
  void Run(const AnsiString& ASQL);
  std::vector<TField*> IndexFieldList();
  AnsiString FTableName, FOrderBy;
  TOwned<TStringList> FTableNames;
};

// Moves the rows of a dataset into a table: appended (batAppend), as
// updates of the rows with the same primary key (batUpdate), either
// (batAppendUpdate), as deletions of those rows (batDelete), or into a
// table made anew from the source's fields (batCopy).  Mappings lines
// "DEST=SOURCE" (or "FIELD") pair the fields; without them the fields of
// the same name.  A row the table refuses counts as a key violation (a
// duplicate key) or a problem and stops the move unless AbortOnKeyViol or
// AbortOnProblem is off.
class TIBBatchMove : public TComponent {
  VP_CLASS(TIBBatchMove, TComponent)
 public:
  explicit TIBBatchMove(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  void Execute();
  Integer ChangedCount() const { return FChangedCount; }
  Integer KeyViolCount() const { return FKeyViolCount; }
  Integer MovedCount() const { return FMovedCount; }
  Integer ProblemCount() const { return FProblemCount; }

  TDataSet* Source() const { return FSource; }
  void SetSource(TDataSet* AValue);
  TIBTable* Destination() const { return FDestination; }
  void SetDestination(TIBTable* AValue);
  TBatchMode Mode() const { return FMode; }
  void SetMode(TBatchMode AValue) { FMode = AValue; }
  TStrings* Mappings() const { return FMappings; }
  void SetMappings(TStrings* AValue) { FMappings->Assign(AValue); }
  Integer RecordCount() const { return FRecordCount; }
  void SetRecordCount(Integer AValue) { FRecordCount = AValue; }
  Integer CommitCount() const { return FCommitCount; }
  void SetCommitCount(Integer AValue) { FCommitCount = AValue; }
  bool AbortOnKeyViol() const { return FAbortOnKeyViol; }
  void SetAbortOnKeyViol(bool AValue) { FAbortOnKeyViol = AValue; }
  bool AbortOnProblem() const { return FAbortOnProblem; }
  void SetAbortOnProblem(bool AValue) { FAbortOnProblem = AValue; }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TDataSet* FSource = nullptr;
  TIBTable* FDestination = nullptr;
  TBatchMode FMode = TBatchMode::batAppend;
  TStringList* FMappings;
  Integer FRecordCount = 0, FCommitCount = 0;
  bool FAbortOnKeyViol = true, FAbortOnProblem = true;
  Integer FChangedCount = 0, FKeyViolCount = 0, FMovedCount = 0, FProblemCount = 0;
};

class TIBStoredProc : public TIBCustomDataSet {
  VP_CLASS(TIBStoredProc, TIBCustomDataSet)
 public:
  explicit TIBStoredProc(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  // Runs the procedure with the input parameters (set through ParamByName);
  // the output parameters take the values of its row.
  void ExecProc();
  TIBXSQLVAR* ParamByName(const AnsiString& AName) { return DataSetParamByName(AName); }
  TParam* FindOutParam(const AnsiString& AName) const { return FOutParams->FindParam(AName); }
  TParam* OutParam(const AnsiString& AName) const { return FOutParams->ParamByName(AName); }
  Word ParamCount();
  Word OutParamCount() const { return static_cast<Word>(FOutParams->Count()); }
  void Prepare();
  void UnPrepare() { QSelect()->FreeHandle(); }
  bool Prepared() const { return QSelect()->Prepared(); }
  void SetPrepared(bool AValue) {
    if (AValue) Prepare(); else UnPrepare();
  }
  // The names of the database's procedures.
  TStrings* StoredProcedureNames();
  TParams* Params() const { return FOutParams; }
  const AnsiString& StoredProcName() const { return FStoredProcName; }
  void SetStoredProcName(const AnsiString& AValue);

 protected:
  AnsiString SelectText() const override;
  void SetSelectText(const AnsiString&) override {}
  AnsiString UpdateText(TUpdateKind) const override { return AnsiString(); }

 private:
  AnsiString FStoredProcName;
  mutable AnsiString FStatement;
  TParams* FOutParams;
  TOwned<TStringList> FProcedureNames;
};

// The statements of a query's updates.
class TIBUpdateSQL : public TComponent {
  VP_CLASS(TIBUpdateSQL, TComponent)
 public:
  explicit TIBUpdateSQL(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  TStrings* SQL(TUpdateKind AKind) const { return FSQL[AKind]; }
  void SetSQL(TUpdateKind AKind, TStrings* AValue) { FSQL[AKind]->Assign(AValue); }
  TIBSQL* Query(TUpdateKind AKind) const;
  TIBCustomDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TIBCustomDataSet* AValue) { FDataSet = AValue; }

  TStrings* ModifySQL() const { return FSQL[ukModify]; }
  void SetModifySQL(TStrings* AValue) { FSQL[ukModify]->Assign(AValue); }
  TStrings* InsertSQL() const { return FSQL[ukInsert]; }
  void SetInsertSQL(TStrings* AValue) { FSQL[ukInsert]->Assign(AValue); }
  TStrings* DeleteSQL() const { return FSQL[ukDelete]; }
  void SetDeleteSQL(TStrings* AValue) { FSQL[ukDelete]->Assign(AValue); }
  TStrings* RefreshSQL() const { return FRefreshSQL; }
  void SetRefreshSQL(TStrings* AValue) { FRefreshSQL->Assign(AValue); }

 private:
  TStringList* FSQL[3];
  TStringList* FRefreshSQL;
  TIBCustomDataSet* FDataSet = nullptr;
};

// The ORDER BY field list of a select statement (empty when it has none)
// and the statement with another list (none when AFields is empty).
AnsiString SelectOrderBy(const AnsiString& ASQL);
AnsiString ReplaceSelectOrderBy(const AnsiString& ASQL, const AnsiString& AFields);

