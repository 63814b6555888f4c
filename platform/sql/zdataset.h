// The SQL datasets with the platform's class, property and enumeration
// names.  They are buffered datasets (TBufDataset): opening runs the
// statement and keeps its rows, which are then browsed, searched, sorted
// (IndexFieldNames and SortedFields, "NAME DESC" allowed), filtered and
// edited in memory.  Edits of TZQuery and TZTable go to the server at once,
// or, with CachedUpdates, when ApplyUpdates sends the change log (one
// transaction while AutoCommit is on): through OnUpdateRecord, else the
// statements of an update object (TZUpdateSQL), else statements made from
// the table the query reads, whose names are quoted for the dialect and
// whose values are bound.
#pragma once

#include <memory>

#include "platform/bufdataset/bufdataset.h"
#include "platform/sql/zconnection.h"

class TZUpdateSQL;

VP_ENUM(TSortType, stAscending, stDescending, stIgnored)
VP_ENUM(TZUpdateMode, umUpdateChanged, umUpdateAll)
VP_ENUM(TZWhereMode, wmWhereKeyOnly, wmWhereAll)
VP_ENUM(TZDatasetOption, doOemTranslate, doCalcDefaults, doAlwaysDetailResync, doSmartOpen, doPreferPrepared,
        doDontSortOnPost, doUpdateMasterFirst)
using TZDatasetOptions = TSet<TZDatasetOption>;
VP_SET_TYPE(TZDatasetOptions, TZDatasetOption)

// The event of a cached update's application; UpdateAction starts as
// uaFail, which lets the dataset apply the row itself.
using TUpdateRecordEvent = TMethodPtr<void(TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& UpdateAction)>;
VP_METHOD_TYPE(TUpdateRecordEvent, {"DataSet", "TDataSet", {pfAddress}}, {"UpdateKind", "TUpdateKind", {}},
               {"UpdateAction", "TUpdateAction", {pfVar}})

class TZAbstractRODataset : public TBufDataset {
  VP_CLASS(TZAbstractRODataset, TBufDataset)
 public:
  explicit TZAbstractRODataset(TComponent* AOwner);
  void BeforeDestruction() override;

  void FetchAll() {}
  // Runs the statement (a statement without rows).
  void ExecSQL();
  Integer RowsAffected() const { return FRowsAffected; }
  TParam* ParamByName(const AnsiString& AValue) const { return FParams->ParamByName(AValue); }
  void Prepare();
  void Unprepare();
  bool Prepared() const { return FStatement != nullptr; }
  void SetPrepared(bool AValue);
  // A data-aware grid's sort: what ReadZeosDataSetSort and
  // ApplyZeosDataSetSort below say.
  void ReadSortField(AnsiString& AFieldName, bool& ADescending) override;
  TSortMark SortByColumn(const AnsiString& AFieldName, bool ASecondLine, bool AWasAscending) override;

  TZAbstractConnection* Connection() const { return FConnection; }
  void SetConnection(TZAbstractConnection* AValue);
  TStrings* SQL() const { return FSQL; }
  void SetSQL(TStrings* AValue) { FSQL->Assign(AValue); }
  TParams* Params() const { return FParams; }
  void SetParams(TParams* AValue) { FParams->AssignValues(AValue); }
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool AValue);
  AnsiString ParamChar() const { return AnsiString(1, FParamChar); }
  void SetParamChar(const AnsiString& AValue);
  TZDatasetOptions Options() const { return FOptions; }
  void SetOptions(TZDatasetOptions AValue) { FOptions = AValue; }
  TStrings* Properties() const { return FProperties; }
  void SetProperties(TStrings* AValue) { FProperties->Assign(AValue); }
  const AnsiString& SortedFields() const { return FSortedFields; }
  void SetSortedFields(const AnsiString& AValue);
  TSortType SortType() const { return FSortType; }
  void SetSortType(TSortType AValue);
  // The rows shown by their state in the change log (deleted rows stay
  // there with CachedUpdates until applied).
  TUpdateStatusSet ShowRecordTypes() const { return FShowRecordTypes; }
  void SetShowRecordTypes(TUpdateStatusSet AValue);
  Integer FetchRow() const { return FFetchRow; }
  void SetFetchRow(Integer AValue) { FFetchRow = AValue; }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void InternalOpen() override;
  bool RowShown(const TRow* ARow) const override;
  void GetSortFields(AnsiString& AFields, AnsiString& ADescFields, AnsiString& ACaseInsFields,
                     TIndexOptions& AOptions) const override;
  // The statement the dataset opens and runs; TZTable and TZStoredProc make
  // theirs from their properties.
  virtual AnsiString StatementText() const { return FSQL->Text(); }
  // The values of the statement's markers, in order.
  std::vector<zdbc::TBindValue> BoundParams(const AnsiString& AText) const;
  // Runs the dataset's statement; the rows when it gives some (with
  // AStream as a stream: read from the server as they are asked for).
  std::unique_ptr<zdbc::TResultSet> RunStatement(bool AStream = false);
  // The statement's parameters again from its text (values kept by name).
  void UpdateParams();
  void CheckConnection() const;
  // Field definitions and rows from a result.
  void LoadResult(zdbc::TResultSet& AResult);
  // The values of a result's current row into a row (every field Null).
  void FillRow(TRow* ARow, zdbc::TResultSet& AResult);
  // The field definitions of a result's columns (the rows are dropped).
  void DefineFields(const zdbc::TResultSet& AResult);
  // A unidirectional dataset not sorted keeps no rows: it reads them from
  // the open result as it moves (FStream).
  bool ReadStreamedRow(TRow* ARow) override;
  void InternalClose() override;
  // Drops the open result and then the prepared statement it reads.
  void DropStatement();
  void SQLChanged(TObject* ASender);
  virtual void StatementChanged();

  // Notes whether the values of the result's current row in ARow are as
  // the server holds them (TBufDataset::IsInexact).
  void NoteInexact(TRow* ARow, zdbc::TResultSet& AResult);

  TZAbstractConnection* FConnection = nullptr;
  TStringList* FSQL;
  TParams* FParams;
  TStringList* FProperties;
  Integer FRowsAffected = -1;

 private:
  std::unique_ptr<zdbc::TStatement> FStatement;
  // The rows of a forward-only dataset, read as it moves; it reads from
  // FStatement, so it goes first.
  std::unique_ptr<zdbc::TResultSet> FStream;
  // The text the statement was prepared from and its parameter markers.
  AnsiString FStatementText;
  std::vector<AnsiString> FStatementParams;
  bool FParamCheck = true;
  char FParamChar = ':';
  TZDatasetOptions FOptions;
  AnsiString FSortedFields;
  TSortType FSortType = stAscending;
  // The columns of the result whose values may be inexact
  // (zdbc::TColumnInfo::MayBeInexact).
  std::vector<Integer> FInexactColumns;
  TUpdateStatusSet FShowRecordTypes{usModified, usInserted, usUnmodified};
  Integer FFetchRow = 0;
};

class TZAbstractDataset : public TZAbstractRODataset {
  VP_CLASS(TZAbstractDataset, TZAbstractRODataset)
 public:
  explicit TZAbstractDataset(TComponent* AOwner) : TZAbstractRODataset(AOwner) {}
  void BeforeDestruction() override;

  // Sends the cached changes (one transaction while AutoCommit is on) and
  // empties the log.
  void ApplyUpdates();
  // Empties the change log: what was applied stays as it is shown.
  void CommitUpdates() { MergeChangeLog(); }
  void RevertRecord();
  // Reads the current row again from its table.
  void RefreshCurrentRow(bool ARefreshDetails);
  // Drops every row from the dataset (not from the database).
  void EmptyDataSet();
  bool UpdatesPending() const { return ChangeCount() > 0; }

  bool CachedUpdates() const { return FCachedUpdates; }
  void SetCachedUpdates(bool AValue) { FCachedUpdates = AValue; }
  TZUpdateSQL* UpdateObject() const { return FUpdateObject; }
  void SetUpdateObject(TZUpdateSQL* AValue);
  TZWhereMode WhereMode() const { return FWhereMode; }
  void SetWhereMode(TZWhereMode AValue) { FWhereMode = AValue; }
  TZUpdateMode UpdateMode() const { return FUpdateMode; }
  void SetUpdateMode(TZUpdateMode AValue) { FUpdateMode = AValue; }
  TZSequence* Sequence() const { return FSequence; }
  void SetSequence(TZSequence* AValue);
  const AnsiString& SequenceField() const { return FSequenceField; }
  void SetSequenceField(const AnsiString& AValue) { FSequenceField = AValue; }

  TUpdateRecordEvent OnUpdateRecord;
  TNotifyEvent BeforeApplyUpdates, AfterApplyUpdates;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void InternalPost() override;
  void InternalDelete() override;
  void DoBeforePost() override;
  // A read-only connection's datasets refuse edits.
  bool GetCanModify() override;
  bool ApplyRecUpdate(TRow* ARow, TUpdateKind AKind) override;
  void ChangesApplied() override;
  void StatementChanged() override;
  // The table the rows come from and its key columns, found once.
  const AnsiString& UpdateTable();
  std::vector<AnsiString> KeyColumns();

 private:
  void ApplyGenerated(TRow* ARow, TUpdateKind AKind);
  // A step of a savepoint of the connection's transaction.
  void Savepoint(zdbc::TSavepointStep AStep, const AnsiString& AName);
  // Runs AApply; inside a transaction after a savepoint, which is rolled
  // back when it fails: the transaction keeps nothing of a refused change
  // (and a PostgreSQL transaction goes on).
  void InSavepoint(const std::function<void()>& AApply);
  // The table of UpdateTable, quoted for the dialect.
  AnsiString QuotedUpdateTable();
  // Whether a where clause compares a column (the dataset holds its value
  // exactly, and the server compares its type).
  bool Comparable(const TRow* ARow, Integer AFieldIndex) const;
  static bool IsTextType(TFieldType AType);
  // Runs a statement of a row's application; with ACheckCount the count of
  // rows it touched must be one.  Without AKeyed (its where clause compares
  // every column, which equal rows share) it runs where it can be taken
  // back (a transaction of its own, else a savepoint) and is taken back
  // when it touched more than one row.
  void RunChecked(const AnsiString& ASQL, const std::vector<zdbc::TBindValue>& AParams, bool ACheckCount,
                  bool AKeyed = true);
  bool FCachedUpdates = false;
  // Whether ApplyUpdates's own transaction commits when every change went
  // through.
  bool FCommitApplied = false;
  TZUpdateSQL* FUpdateObject = nullptr;
  TZWhereMode FWhereMode = wmWhereKeyOnly;
  TZUpdateMode FUpdateMode = umUpdateChanged;
  TZSequence* FSequence = nullptr;
  AnsiString FSequenceField;
  AnsiString FUpdateTable;
  bool FKeysFound = false;
  std::vector<AnsiString> FKeyColumns;
};

class TZReadOnlyQuery : public TZAbstractRODataset {
  VP_CLASS(TZReadOnlyQuery, TZAbstractRODataset)
 public:
  explicit TZReadOnlyQuery(TComponent* AOwner);
  static void Publish(TPublisher& P);
};

class TZQuery : public TZAbstractDataset {
  VP_CLASS(TZQuery, TZAbstractDataset)
 public:
  explicit TZQuery(TComponent* AOwner) : TZAbstractDataset(AOwner) {}
  static void Publish(TPublisher& P);
};

class TZTable : public TZAbstractDataset {
  VP_CLASS(TZTable, TZAbstractDataset)
 public:
  explicit TZTable(TComponent* AOwner) : TZAbstractDataset(AOwner) {}
  static void Publish(TPublisher& P);
  const AnsiString& TableName() const { return FTableName; }
  void SetTableName(const AnsiString& AValue);

 protected:
  AnsiString StatementText() const override;

 private:
  AnsiString FTableName;
};

class TZStoredProc : public TZAbstractDataset {
  VP_CLASS(TZStoredProc, TZAbstractDataset)
 public:
  explicit TZStoredProc(TComponent* AOwner) : TZAbstractDataset(AOwner) {}
  static void Publish(TPublisher& P);
  // Runs the procedure with the input parameters; output parameters take
  // the columns of its first row of the same names.
  void ExecProc();
  const AnsiString& StoredProcName() const { return FStoredProcName; }
  void SetStoredProcName(const AnsiString& AValue);

 protected:
  AnsiString StatementText() const override;

 private:
  AnsiString FStoredProcName;
};

// The statements of a dataset's cached updates: ":NAME" is the new value of
// field NAME, ":OLD_NAME" its value before the change.
class TZUpdateSQL : public TComponent {
  VP_CLASS(TZUpdateSQL, TComponent)
 public:
  explicit TZUpdateSQL(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  TStrings* DeleteSQL() const { return FSQL[ukDelete]; }
  void SetDeleteSQL(TStrings* AValue) { FSQL[ukDelete]->Assign(AValue); }
  TStrings* InsertSQL() const { return FSQL[ukInsert]; }
  void SetInsertSQL(TStrings* AValue) { FSQL[ukInsert]->Assign(AValue); }
  TStrings* ModifySQL() const { return FSQL[ukModify]; }
  void SetModifySQL(TStrings* AValue) { FSQL[ukModify]->Assign(AValue); }
  TStrings* RefreshSQL() const { return FRefreshSQL; }
  void SetRefreshSQL(TStrings* AValue) { FRefreshSQL->Assign(AValue); }
  TParams* Params() const { return FParams; }
  void SetParams(TParams* AValue) { FParams->AssignValues(AValue); }
  bool UseSequenceFieldForRefreshSQL() const { return FUseSequenceField; }
  void SetUseSequenceFieldForRefreshSQL(bool AValue) { FUseSequenceField = AValue; }
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* AValue);
  Word ParamCount() const { return static_cast<Word>(FParams->Count()); }

  TStrings* SQLOf(TUpdateKind AKind) const { return FSQL[AKind]; }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  void SQLChanged(TObject* ASender);
  TStringList* FSQL[3];
  TStringList* FRefreshSQL;
  TParams* FParams;
  TDataSet* FDataSet = nullptr;
  bool FUseSequenceField = true;
};

// The server's catalog as rows: tables (TABLE_CAT, TABLE_SCHEM, TABLE_NAME,
// TABLE_TYPE, REMARKS), columns (... COLUMN_NAME, TYPE_NAME, COLUMN_SIZE,
// DECIMAL_DIGITS, IS_NULLABLE, ORDINAL_POSITION), primary keys (... KEY_SEQ,
// PK_NAME), schemas, catalogs, procedures and sequences; the other kinds
// raise.
class TZSQLMetadata : public TZAbstractRODataset {
  VP_CLASS(TZSQLMetadata, TZAbstractRODataset)
 public:
  explicit TZSQLMetadata(TComponent* AOwner) : TZAbstractRODataset(AOwner) {}
  static void Publish(TPublisher& P);
  TZMetadataType MetadataType() const { return FMetadataType; }
  void SetMetadataType(TZMetadataType AValue) { FMetadataType = AValue; }
  const AnsiString& Catalog() const { return FCatalog; }
  void SetCatalog(const AnsiString& AValue) { FCatalog = AValue; }
  const AnsiString& Schema() const { return FSchema; }
  void SetSchema(const AnsiString& AValue) { FSchema = AValue; }
  const AnsiString& TableName() const { return FTableName; }
  void SetTableName(const AnsiString& AValue) { FTableName = AValue; }
  const AnsiString& ColumnName() const { return FColumnName; }
  void SetColumnName(const AnsiString& AValue) { FColumnName = AValue; }
  const AnsiString& ProcedureName() const { return FProcedureName; }
  void SetProcedureName(const AnsiString& AValue) { FProcedureName = AValue; }
  const AnsiString& SequenceName() const { return FSequenceName; }
  void SetSequenceName(const AnsiString& AValue) { FSequenceName = AValue; }

 protected:
  void InternalOpen() override;

 private:
  TZMetadataType FMetadataType = mdTables;
  AnsiString FCatalog, FSchema, FTableName, FColumnName, FProcedureName, FSequenceName;
};

// The ZeosLib branch of the data-aware grid's sort hooks: the field a SQL
// dataset is sorted by (upper case, the first one) and whether descending;
// false for a dataset that is no SQL dataset.
bool ReadZeosDataSetSort(TDataSet* ADataSet, AnsiString& AFieldName, bool& ADescending);
// A title click on a field of a SQL dataset (false for any other dataset):
// a TZQuery sorts by it ascending, or descending when AAscendingNow (the
// column's mark shows ascending), and AAscendingAfter is the new direction;
// the other SQL datasets are not sorted (AAscendingAfter = AAscendingNow).
bool ApplyZeosDataSetSort(TDataSet* ADataSet, const AnsiString& AFieldName, bool AAscendingNow,
                          bool& AAscendingAfter);
