// The SQL datasets.
#include "platform/sql/zdataset.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TZAbstractRODataset)
VP_IMPLEMENT_CLASS(TZAbstractDataset)
VP_IMPLEMENT_CLASS_PUBLISHED(TZReadOnlyQuery)
VP_IMPLEMENT_CLASS_PUBLISHED(TZQuery)
VP_IMPLEMENT_CLASS_PUBLISHED(TZTable)
VP_IMPLEMENT_CLASS_PUBLISHED(TZStoredProc)
VP_IMPLEMENT_CLASS_PUBLISHED(TZUpdateSQL)
VP_IMPLEMENT_CLASS_PUBLISHED(TZSQLMetadata)

namespace {

bool IsBinaryType(TFieldType AType) {
  return AType == ftBlob || AType == ftGraphic || AType == ftBytes || AType == ftVarBytes ||
         AType == ftTypedBinary;
}

// A parameter's value as the driver binds it: blobs as their bytes.
zdbc::TBindValue BindValueOf(const TParam* AParam) {
  if (IsBinaryType(AParam->DataType()) && !AParam->IsNull()) {
    const TBytes bytes = AParam->AsBlob();
    return {AnsiString(reinterpret_cast<const char*>(bytes.data()), bytes.size()), ftBlob};
  }
  return {AParam->Value(), AParam->DataType()};
}

// The parts of a table name as a statement wrote it ("public"."People",
// people): quoted parts as they are, the others folded as the server folds
// them.
std::vector<AnsiString> TableNameParts(zdbc::TDialect ADialect, const AnsiString& AWritten) {
  std::vector<AnsiString> parts;
  std::size_t i = 0;
  while (i < AWritten.size()) {
    AnsiString part;
    const char c = AWritten[i];
    if (c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      ++i;
      while (i < AWritten.size()) {
        if (AWritten[i] == close) {
          if (i + 1 < AWritten.size() && AWritten[i + 1] == close) {
            part += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        part += AWritten[i++];
      }
    } else {
      while (i < AWritten.size() && AWritten[i] != '.') part += AWritten[i++];
      part = ADialect->FoldIdentifier(part);
    }
    parts.push_back(part);
    if (i < AWritten.size() && AWritten[i] == '.') ++i;
  }
  return parts;
}

// The sort entries of a list ("NAME DESC, AGE;CITY ASC"): names and
// whether descending (ADefaultDesc for those without a direction).
std::vector<std::pair<AnsiString, bool>> SortEntries(const AnsiString& AList, bool ADefaultDesc) {
  std::vector<std::pair<AnsiString, bool>> out;
  AnsiString item;
  auto flush = [&] {
    AnsiString t = Trim(item);
    item.clear();
    if (t.empty()) return;
    bool desc = ADefaultDesc;
    const AnsiString upper = AnsiUpperCase(t);
    auto ends = [&](const char* AWord) {
      const std::size_t n = std::strlen(AWord);
      return upper.size() > n && upper.compare(upper.size() - n, n, AWord) == 0 &&
             (upper[upper.size() - n - 1] == ' ' || upper[upper.size() - n - 1] == '\t');
    };
    if (ends("DESC")) {
      desc = true;
      t = Trim(t.substr(0, t.size() - 4));
    } else if (ends("ASC")) {
      desc = false;
      t = Trim(t.substr(0, t.size() - 3));
    }
    out.emplace_back(t, desc);
  };
  for (char c : AList) {
    if (c == ',' || c == ';')
      flush();
    else
      item += c;
  }
  flush();
  return out;
}

const char* kNotUpdatable = "Cannot update a complex query with more then one table.";

}  // namespace

// --- TZAbstractRODataset ---------------------------------------------------------------------------

TZAbstractRODataset::TZAbstractRODataset(TComponent* AOwner)
    : TBufDataset(AOwner), FSQL(new TStringList()), FParams(new TParams(this)), FProperties(new TStringList()) {
  FSQL->OnChange = TNotifyEvent::Of<&TZAbstractRODataset::SQLChanged>(this);
}

void TZAbstractRODataset::BeforeDestruction() {
  try {
    SetActive(false);
  } catch (...) {
  }
  DropStatement();
  if (FConnection) {
    FConnection->UnregisterDataSet(this);
    FConnection->RemoveFreeNotification(this);
    FConnection = nullptr;
  }
  inherited::BeforeDestruction();
  FreeAndNil(FSQL);
  FreeAndNil(FParams);
  FreeAndNil(FProperties);
}

void TZAbstractRODataset::SetConnection(TZAbstractConnection* AValue) {
  if (AValue == FConnection) return;
  if (Active()) Close();
  DropStatement();
  if (FConnection) {
    FConnection->UnregisterDataSet(this);
    FConnection->RemoveFreeNotification(this);
  }
  FConnection = AValue;
  if (FConnection) {
    FConnection->RegisterDataSet(this, [this] { DropStatement(); });
    FConnection->FreeNotification(this);
  }
  StatementChanged();
}

void TZAbstractRODataset::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FConnection) {
    DropStatement();
    FConnection = nullptr;
  }
}

void TZAbstractRODataset::SQLChanged(TObject*) {
  if (Active()) Close();
  UpdateParams();
  StatementChanged();
}

void TZAbstractRODataset::StatementChanged() { DropStatement(); }

void TZAbstractRODataset::DropStatement() {
  FStream.reset();
  FStatement.reset();
}

void TZAbstractRODataset::SetParamCheck(bool AValue) {
  FParamCheck = AValue;
  UpdateParams();
  StatementChanged();
}

void TZAbstractRODataset::SetParamChar(const AnsiString& AValue) {
  FParamChar = AValue.empty() ? ':' : AValue[0];
  UpdateParams();
  StatementChanged();
}

void TZAbstractRODataset::UpdateParams() {
  if (!FParamCheck) return;
  TOwned<TParams> old(new TParams());
  old->Assign(FParams);
  FParams->Clear();
  for (const AnsiString& name : zdbc::ParamNames(StatementText(), FParamChar))
    if (!FParams->FindParam(name)) FParams->CreateParam(ftUnknown, name, ptInput);
  FParams->AssignValues(old.get());
}

void TZAbstractRODataset::CheckConnection() const {
  if (!FConnection) Raise(new EZDatabaseError("Database connection component is not assigned"));
}

std::vector<zdbc::TBindValue> TZAbstractRODataset::BoundParams(const AnsiString& AText) const {
  std::vector<zdbc::TBindValue> values;
  if (!FParamCheck) return values;
  // The markers of the prepared text are known already.
  std::vector<AnsiString> scanned;
  const bool known = FStatement && AText == FStatementText;
  if (!known) scanned = zdbc::ParamNames(AText, FParamChar);
  const std::vector<AnsiString>& names = known ? FStatementParams : scanned;
  values.reserve(names.size());
  for (const AnsiString& name : names) values.push_back(BindValueOf(FParams->ParamByName(name)));
  return values;
}

void TZAbstractRODataset::Prepare() {
  CheckConnection();
  FConnection->CheckConnected();
  const AnsiString text = StatementText();
  // A statement stays prepared while its text, the marker character and
  // ParamCheck stay (changing either of those drops it).
  if (FStatement && text == FStatementText) return;
  zdbc::TDriverConnection& driver = FConnection->Driver();
  const AnsiString native =
      FParamCheck ? zdbc::ReplaceParams(text, FParamChar, [&](Integer I) { return driver.Placeholder(I); }) : text;
  DropStatement();
  FStatement = driver.Prepare(native);
  FStatementText = text;
  FStatementParams = FParamCheck ? zdbc::ParamNames(text, FParamChar) : std::vector<AnsiString>{};
  FConnection->Log(lcPrepStmt, text);
}

void TZAbstractRODataset::Unprepare() {
  if (FStatement && FConnection) FConnection->Log(lcUnprepStmt, StatementText());
  DropStatement();
}

void TZAbstractRODataset::SetPrepared(bool AValue) {
  if (AValue)
    Prepare();
  else
    Unprepare();
}

std::unique_ptr<zdbc::TResultSet> TZAbstractRODataset::RunStatement(bool AStream) {
  Prepare();
  FStatement->SetStreaming(AStream);
  const AnsiString text = StatementText();
  Int64 rows = -1;
  std::unique_ptr<zdbc::TResultSet> result;
  FConnection->ShowSQLHourGlass();
  try {
    result = FStatement->Execute(BoundParams(text), rows);
  } catch (...) {
    FConnection->HideSQLHourGlass();
    FConnection->Log(lcExecPrepStmt, text, 0, DescribeException(std::current_exception()));
    throw;
  }
  FConnection->HideSQLHourGlass();
  FConnection->Log(lcExecPrepStmt, text);
  if (!result) FConnection->NoteWork();
  FRowsAffected = static_cast<Integer>(rows);
  return result;
}

void TZAbstractRODataset::ExecSQL() {
  CheckConnection();
  if (Active()) Close();
  std::unique_ptr<zdbc::TResultSet> result = RunStatement();
}

void TZAbstractRODataset::DefineFields(const zdbc::TResultSet& AResult) {
  FieldDefs()->Clear();
  const std::vector<zdbc::TColumnInfo>& columns = AResult.Columns();
  FInexactColumns.clear();
  for (std::size_t c = 0; c < columns.size(); ++c)
    if (columns[c].MayBeInexact) FInexactColumns.push_back(static_cast<Integer>(c));
  for (const zdbc::TColumnInfo& column : columns) {
    AnsiString name = column.Name.empty() ? AnsiString("COLUMN") : column.Name;
    // Two columns of one name: the later ones get a number.
    for (Integer n = 1; FieldDefs()->Find(name); ++n) name = column.Name + "_" + IntToStr(n);
    TFieldDef* def = FieldDefs()->AddFieldDef();
    def->SetName(name);
    def->SetDataType(column.Type);
    switch (column.Type) {
      case ftString:
      case ftFixedChar: def->SetSize(std::max<Integer>(column.Size, 1)); break;
      case ftGuid: def->SetSize(38); break;
      case ftBCD:
      case ftFMTBcd:
        def->SetSize(column.Scale);
        def->SetPrecision(column.Precision);
        break;
      case ftBytes:
      case ftVarBytes: def->SetSize(std::max<Integer>(column.Size, 1)); break;
      default: break;
    }
  }
  PrepareRows();
}

void TZAbstractRODataset::FillRow(TRow* ARow, zdbc::TResultSet& AResult) {
  const Integer count = static_cast<Integer>(AResult.Columns().size());
  for (Integer c = 0; c < count; ++c) {
    // Straight into the row where the field holds the driver's value as
    // it is; through a Variant, converted or refused, where not.
    zdbc::TCell cell;
    if (AResult.Cell(c, cell)) {
      switch (cell.Kind) {
        case zdbc::TCell::ckNull: continue;
        case zdbc::TCell::ckInteger:
          if (PutFetched(ARow, c, cell.Int)) continue;
          break;
        case zdbc::TCell::ckFloat:
          if (PutFetched(ARow, c, cell.Float)) continue;
          break;
        case zdbc::TCell::ckText:
          if (PutFetched(ARow, c, cell.Text)) continue;
          break;
      }
    }
    SetFetchedValue(ARow, c, AResult.Value(c));
  }
  for (Integer c : FInexactColumns) SetInexact(ARow, c, AResult.Inexact(c));
}

void TZAbstractRODataset::NoteInexact(TRow* ARow, zdbc::TResultSet& AResult) {
  const std::vector<zdbc::TColumnInfo>& columns = AResult.Columns();
  for (std::size_t c = 0; c < columns.size(); ++c)
    if (columns[c].MayBeInexact) SetInexact(ARow, static_cast<Integer>(c), AResult.Inexact(static_cast<Integer>(c)));
}

void TZAbstractRODataset::LoadResult(zdbc::TResultSet& AResult) {
  // The rows are read again from the start when the driver has to widen
  // a column's type for a value met on the way.
  AResult.KeepWhole();
  do {
    DefineFields(AResult);
    while (AResult.Next()) FillRow(AppendFetchedRow(), AResult);
  } while (AResult.Retype());
}

void TZAbstractRODataset::InternalOpen() {
  if (!Loading()) {
    CheckConnection();
    AnsiString fields, desc, caseIns;
    TIndexOptions options;
    GetSortFields(fields, desc, caseIns, options);
    // Forward-only and not sorted here: the rows come from the server as
    // the dataset moves (the driver streams them), one kept at a time.
    const bool stream = IsUniDirectional() && fields.empty();
    std::unique_ptr<zdbc::TResultSet> result = RunStatement(stream);
    if (!result) Raise(new EZDatabaseError("Can not open a Resultset."));
    if (stream) {
      DefineFields(*result);
      StartStreaming();
      FStream = std::move(result);
    } else {
      LoadResult(*result);
    }
  }
  inherited::InternalOpen();
}

bool TZAbstractRODataset::ReadStreamedRow(TRow* ARow) {
  // The statement went with its connection while the rows were read.
  if (!FStream) Raise(new EZDatabaseError("The rows of the query are no longer available: its connection was closed"));
  if (!FStream->Next()) {
    FStream.reset();
    return false;
  }
  FillRow(ARow, *FStream);
  return true;
}

void TZAbstractRODataset::InternalClose() {
  FStream.reset();
  inherited::InternalClose();
}

void TZAbstractRODataset::GetSortFields(AnsiString& AFields, AnsiString& ADescFields, AnsiString& ACaseInsFields,
                                        TIndexOptions& AOptions) const {
  std::vector<std::pair<AnsiString, bool>> entries;
  if (!FSortedFields.empty()) {
    if (FSortType != stIgnored) entries = SortEntries(FSortedFields, FSortType == stDescending);
  } else {
    entries = SortEntries(IndexFieldNames(), false);
  }
  for (const auto& [name, desc] : entries) {
    AFields += (AFields.empty() ? "" : ";") + name;
    if (desc) ADescFields += (ADescFields.empty() ? "" : ";") + name;
  }
}

void TZAbstractRODataset::SetSortedFields(const AnsiString& AValue) {
  if (AValue == FSortedFields) return;
  const AnsiString old = FSortedFields;
  FSortedFields = AValue;
  try {
    RefreshAfterOrder();
  } catch (...) {
    FSortedFields = old;
    throw;
  }
}

void TZAbstractRODataset::SetShowRecordTypes(TUpdateStatusSet AValue) {
  if (AValue == FShowRecordTypes) return;
  FShowRecordTypes = AValue;
  if (Active()) RefreshAfterOrder();
}

bool TZAbstractRODataset::RowShown(const TRow* ARow) const { return FShowRecordTypes.Contains(ARow->Status); }

void TZAbstractRODataset::SetSortType(TSortType AValue) {
  if (AValue == FSortType) return;
  FSortType = AValue;
  RefreshAfterOrder();
}

// --- TZAbstractDataset ----------------------------------------------------------------------------

void TZAbstractDataset::BeforeDestruction() {
  SetUpdateObject(nullptr);
  SetSequence(nullptr);
  inherited::BeforeDestruction();
}

void TZAbstractDataset::SetUpdateObject(TZUpdateSQL* AValue) {
  if (AValue == FUpdateObject) return;
  if (FUpdateObject) {
    FUpdateObject->RemoveFreeNotification(this);
    if (FUpdateObject->DataSet() == this) FUpdateObject->SetDataSet(nullptr);
  }
  FUpdateObject = AValue;
  if (FUpdateObject) {
    FUpdateObject->FreeNotification(this);
    if (FUpdateObject->DataSet() != this) FUpdateObject->SetDataSet(this);
  }
}

void TZAbstractDataset::SetSequence(TZSequence* AValue) {
  if (FSequence) FSequence->RemoveFreeNotification(this);
  FSequence = AValue;
  if (FSequence) FSequence->FreeNotification(this);
}

void TZAbstractDataset::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  if (AComponent == FUpdateObject) FUpdateObject = nullptr;
  if (AComponent == FSequence) FSequence = nullptr;
}

void TZAbstractDataset::StatementChanged() {
  inherited::StatementChanged();
  FUpdateTable.clear();
  FKeysFound = false;
  FKeyColumns.clear();
}

void TZAbstractDataset::DoBeforePost() {
  if (State() == dsInsert && FSequence && !FSequenceField.empty()) {
    TField* field = FieldByName(FSequenceField);
    if (field->IsNull()) field->SetAsLargeInt(FSequence->GetNextValue());
  }
  inherited::DoBeforePost();
}

void TZAbstractDataset::InternalPost() {
  inherited::InternalPost();
  if (FCachedUpdates) return;
  // A change the server refuses leaves the row as it was; the edit goes on.
  TRow* row = CursorRow();
  if (row && row->Status != usUnmodified) InSavepoint([&] { ApplyRowNow(row); });
}

void TZAbstractDataset::InternalDelete() {
  TRow* row = CursorRow();
  inherited::InternalDelete();
  if (!FCachedUpdates && row && row->Status == usDeleted) InSavepoint([&] { ApplyRowNow(row); });
}

bool TZAbstractDataset::GetCanModify() {
  return inherited::GetCanModify() && !(FConnection && FConnection->ReadOnly());
}

void TZAbstractDataset::ApplyUpdates() {
  CheckBrowseMode();
  if (ChangeCount() == 0) return;
  CheckConnection();
  FConnection->CheckConnected();
  if (BeforeApplyUpdates) BeforeApplyUpdates(this);
  // One transaction of their own while the connection commits every
  // statement by itself.
  const bool own = FConnection->AutoCommit() && !FConnection->InTransaction();
  if (own) FConnection->StartTransaction();
  try {
    // The transaction of its own commits before the changes leave the log
    // (ChangesApplied); inside the script's transaction a refused change
    // takes back those applied before it: the transaction and the log
    // agree.
    FCommitApplied = own;
    if (own)
      inherited::ApplyUpdates();
    else
      InSavepoint([this] { inherited::ApplyUpdates(); });
    FCommitApplied = false;
  } catch (...) {
    FCommitApplied = false;
    if (own && FConnection->InTransaction()) {
      try {
        FConnection->Rollback();
      } catch (...) {
      }
    }
    throw;
  }
  if (AfterApplyUpdates) AfterApplyUpdates(this);
}

void TZAbstractDataset::ChangesApplied() {
  if (FCommitApplied) FConnection->Commit();
}

void TZAbstractDataset::RevertRecord() {
  CheckBrowseMode();
  if (TRow* row = ActiveRow()) {
    // The cursor on the row (the buffers may have moved past it).
    CursorPosChanged();
    UpdateCursorPos();
    RevertRow(row);
    Resync(TResyncMode{});
  }
}

void TZAbstractDataset::EmptyDataSet() {
  CheckBrowseMode();
  DropRows();
}

bool TZAbstractDataset::ApplyRecUpdate(TRow* ARow, TUpdateKind AKind) {
  if (OnUpdateRecord) {
    TUpdateAction action = uaFail;
    OnUpdateRecord(this, AKind, action);
    switch (action) {
      case uaApplied: return true;
      case uaSkip: return false;
      case uaAbort: Raise(new EAbort("Operation aborted"));
      default: break;
    }
  }
  CheckConnection();
  if (FUpdateObject && !Trim(FUpdateObject->SQLOf(AKind)->Text()).empty()) {
    const AnsiString sql = FUpdateObject->SQLOf(AKind)->Text();
    const TRow* old = ARow->Original ? ARow->Original.get() : ARow;
    std::vector<zdbc::TBindValue> values;
    for (const AnsiString& name : zdbc::ParamNames(sql, ':')) {
      AnsiString field = name;
      const TRow* from = ARow;
      if (name.size() > 4 && AnsiSameText(name.substr(0, 4), "OLD_")) {
        field = name.substr(4);
        from = old;
      }
      const Integer index = FieldDefs()->IndexOf(field);
      if (index >= 0) {
        values.push_back({RowValue(from, index), FieldDefs()->Items(index)->DataType()});
      } else {
        values.push_back(BindValueOf(FUpdateObject->Params()->ParamByName(name)));
      }
    }
    Int64 rows = 0;
    FConnection->RunSQL(sql, values, rows);
    return true;
  }
  ApplyGenerated(ARow, AKind);
  return true;
}

const AnsiString& TZAbstractDataset::UpdateTable() {
  if (FUpdateTable.empty()) {
    const AnsiString written = zdbc::SelectedTable(StatementText());
    if (written.empty()) Raise(new EZDatabaseError(kNotUpdatable));
    FUpdateTable = written;
  }
  return FUpdateTable;
}

std::vector<AnsiString> TZAbstractDataset::KeyColumns() {
  if (FKeysFound) return FKeyColumns;
  const zdbc::TDialect dialect = FConnection->Dialect();
  const std::vector<AnsiString> parts = TableNameParts(dialect, UpdateTable());
  const AnsiString sql = dialect->PrimaryKeyQuery();
  std::vector<AnsiString> keys;
  if (!sql.empty()) {
    Int64 rows = 0;
    std::unique_ptr<zdbc::TResultSet> result = FConnection->RunSQL(sql, {{parts.back(), ftString}}, rows);
    while (result && result->Next()) keys.push_back(Trim(result->Value(0).AsString()));
  }
  // Keys the statement does not read cannot find the row.
  for (const AnsiString& key : keys)
    if (FieldDefs()->IndexOf(key) < 0) keys.clear();
  FKeyColumns = keys;
  FKeysFound = true;
  return FKeyColumns;
}

void TZAbstractDataset::RunChecked(const AnsiString& ASQL, const std::vector<zdbc::TBindValue>& AParams,
                                   bool ACheckCount, bool AKeyed) {
  static const char* const kChanged = "Record not found or changed by another user";
  Int64 rows = -1;
  if (!ACheckCount || AKeyed) {
    FConnection->RunSQL(ASQL, AParams, rows);
    if (ACheckCount && rows == 0) Raise(new EZDatabaseError(kChanged));
    return;
  }
  zdbc::TDriverConnection& driver = FConnection->Driver();
  const bool own = !FConnection->InTransaction();
  const AnsiString savepoint = "vp_one_row";
  if (own)
    driver.SetAutoCommit(false);
  else
    Savepoint(zdbc::spSet, savepoint);
  // Ends what was begun: keeps the change, or takes it back.
  auto finish = [&](bool AKeep) {
    if (own) {
      AKeep ? driver.Commit() : driver.Rollback();
      driver.SetAutoCommit(true);
    } else {
      Savepoint(AKeep ? zdbc::spRelease : zdbc::spRollback, savepoint);
    }
  };
  try {
    FConnection->RunSQL(ASQL, AParams, rows);
  } catch (...) {
    try {
      finish(false);
    } catch (...) {
    }
    throw;
  }
  finish(rows <= 1);
  if (rows == 0) Raise(new EZDatabaseError(kChanged));
  if (rows > 1)
    Raise(new EZDatabaseError("The change was not made: it would change " + IntToStr(rows) +
                              " rows, not one (the table has no primary key and more than one row holds these "
                              "values)"));
}

void TZAbstractDataset::Savepoint(zdbc::TSavepointStep AStep, const AnsiString& AName) {
  const AnsiString sql = FConnection->Dialect()->SavepointSQL(AStep, AName);
  Int64 ignored = 0;
  if (!sql.empty()) FConnection->RunSQL(sql, {}, ignored);
}

void TZAbstractDataset::InSavepoint(const std::function<void()>& AApply) {
  if (!FConnection || !FConnection->Connected() || !FConnection->InTransaction()) {
    AApply();
    return;
  }
  const AnsiString savepoint = "vp_apply";
  Savepoint(zdbc::spSet, savepoint);
  try {
    AApply();
  } catch (...) {
    try {
      Savepoint(zdbc::spRollback, savepoint);
    } catch (...) {
    }
    throw;
  }
  Savepoint(zdbc::spRelease, savepoint);
}

void TZAbstractDataset::ApplyGenerated(TRow* ARow, TUpdateKind AKind) {
  const zdbc::TDialect dialect = FConnection->Dialect();
  const AnsiString table = QuotedUpdateTable();
  const TRow* old = ARow->Original ? ARow->Original.get() : ARow;
  const Integer count = FieldDefs()->Count();
  std::vector<zdbc::TBindValue> values;
  auto marker = [&](const Variant& AValue, TFieldType AType) {
    values.push_back({AValue, AType});
    return ":P" + IntToStr(static_cast<Integer>(values.size()));
  };
  auto column = [&](Integer AIndex) { return zdbc::QuoteIdentifier(dialect, FieldDefs()->Items(AIndex)->Name()); };
  auto typeOf = [&](Integer AIndex) { return FieldDefs()->Items(AIndex)->DataType(); };
  // Whether a column's value is written back unchanged (umUpdateAll).
  auto unchanged = [&](Integer AIndex) { return SameKeyValue(RowValue(ARow, AIndex), RowValue(old, AIndex)); };
  std::vector<Integer> keys;
  for (const AnsiString& key : KeyColumns()) keys.push_back(FieldDefs()->IndexOf(key));
  // Catalogs this dataset cannot read keys from are trusted as before.
  const bool keyed = !keys.empty() || dialect->PrimaryKeyQuery().empty();
  // The row as it was read: its key, and beside it every other column the
  // dataset holds exactly (wmWhereAll, a table without a key), or those
  // an umUpdateAll writes back unchanged, so that what another program
  // changed there since is found changed rather than overwritten.
  auto where = [&](bool AWrites) {
    std::vector<Integer> compared = keys;
    const bool all = FWhereMode == wmWhereAll || keys.empty();
    if (all || (AWrites && FUpdateMode == umUpdateAll))
      for (Integer i = 0; i < count; ++i)
        if (std::find(keys.begin(), keys.end(), i) == keys.end() && Comparable(ARow, i) && (all || unchanged(i)))
          compared.push_back(i);
    AnsiString text;
    for (Integer i : compared) {
      const Variant value = RowValue(old, i);
      // A value the dataset could not read is not known to be Null.
      if (value.IsNull() && IsInexact(ARow, i)) continue;
      text += text.empty() ? " where " : " and ";
      if (value.IsNull())
        text += column(i) + " is null";
      else if (IsTextType(typeOf(i)))
        text += dialect->TextMatch(column(i), marker(value, typeOf(i)));
      else
        text += column(i) + " = " + marker(value, typeOf(i));
    }
    // Never a statement over every row: a row found by nothing is none.
    if (text.empty()) Raise(new EZDatabaseError("Record not found or changed by another user"));
    return text;
  };
  switch (AKind) {
    case ukInsert: {
      AnsiString names, markers;
      for (Integer i = 0; i < count; ++i) {
        const Variant value = RowValue(ARow, i);
        if (value.IsNull()) continue;
        names += (names.empty() ? "" : ", ") + column(i);
        markers += (markers.empty() ? "" : ", ") + marker(value, typeOf(i));
      }
      if (names.empty())
        RunChecked("insert into " + table + " default values", values, false);
      else
        RunChecked("insert into " + table + " (" + names + ") values (" + markers + ")", values, false);
      break;
    }
    case ukModify: {
      AnsiString sets;
      std::vector<Integer> written;
      for (Integer i = 0; i < count; ++i) {
        // A value the dataset does not hold as the server does stays on the
        // server as it is, unless the script set it.
        if (unchanged(i) && (FUpdateMode == umUpdateChanged || IsInexact(ARow, i))) continue;
        sets += (sets.empty() ? "" : ", ") + column(i) + " = " + marker(RowValue(ARow, i), typeOf(i));
        written.push_back(i);
      }
      if (sets.empty()) return;
      const AnsiString sql = "update " + table + " set " + sets + where(true);
      RunChecked(sql, values, true, keyed);
      // What was written is known now.
      for (Integer i : written) SetInexact(ARow, i, false);
      break;
    }
    case ukDelete: {
      const AnsiString sql = "delete from " + table + where(false);
      RunChecked(sql, values, true, keyed);
      break;
    }
  }
}

bool TZAbstractDataset::IsTextType(TFieldType AType) {
  return AType == ftString || AType == ftFixedChar || AType == ftWideString || AType == ftMemo ||
         AType == ftWideMemo || AType == ftFmtMemo;
}

bool TZAbstractDataset::Comparable(const TRow* ARow, Integer AFieldIndex) const {
  // Texts and blobs of any length compare where the server can.
  return !IsInexact(ARow, AFieldIndex) &&
         FConnection->Dialect()->CanCompare(FieldDefs()->Items(AFieldIndex)->DataType());
}

AnsiString TZAbstractDataset::QuotedUpdateTable() {
  const zdbc::TDialect dialect = FConnection->Dialect();
  AnsiString table;
  for (const AnsiString& part : TableNameParts(dialect, UpdateTable())) {
    if (!table.empty()) table += '.';
    table += zdbc::QuoteIdentifier(dialect, part);
  }
  return table;
}

void TZAbstractDataset::RefreshCurrentRow(bool) {
  CheckBrowseMode();
  TRow* row = ActiveRow();
  if (!row) return;
  CheckConnection();
  const zdbc::TDialect dialect = FConnection->Dialect();
  const AnsiString table = QuotedUpdateTable();
  std::vector<zdbc::TBindValue> values;
  AnsiString where;
  std::vector<Integer> keys;
  for (const AnsiString& key : KeyColumns()) keys.push_back(FieldDefs()->IndexOf(key));
  if (keys.empty()) Raise(new EZDatabaseError(kNotUpdatable));
  for (Integer i : keys) {
    values.push_back({RowValue(row, i), FieldDefs()->Items(i)->DataType()});
    where += (where.empty() ? " where " : " and ") + zdbc::QuoteIdentifier(dialect, FieldDefs()->Items(i)->Name()) +
             " = :P" + IntToStr(static_cast<Integer>(values.size()));
  }
  AnsiString columns;
  for (Integer i = 0; i < FieldDefs()->Count(); ++i)
    columns += (columns.empty() ? "" : ", ") + zdbc::QuoteIdentifier(dialect, FieldDefs()->Items(i)->Name());
  Int64 rows = 0;
  std::unique_ptr<zdbc::TResultSet> result =
      FConnection->RunSQL("select " + columns + " from " + table + where, values, rows);
  if (!result || !result->Next()) return;
  for (Integer i = 0; i < FieldDefs()->Count(); ++i) SetRowValue(row, i, result->Value(i));
  NoteInexact(row, *result);
  // The cursor stays on the row (the buffers may have moved past it).
  CursorPosChanged();
  UpdateCursorPos();
  Resync(TResyncMode{});
}

// --- The published classes --------------------------------------------------------------------------

namespace {
template <class T>
void PublishQueryCommon(TPublisher& P) {
  P.Property("Connection", &T::Connection, &T::SetConnection);
  P.Property("SortedFields", &T::SortedFields, &T::SetSortedFields);
  P.Property("SortType", &T::SortType, &T::SetSortType).Default(stAscending);
  P.Property("Options", &T::Options, &T::SetOptions);
  P.Property("Properties", &T::Properties, &T::SetProperties);
  P.Property("FetchRow", &T::FetchRow, &T::SetFetchRow).Default(0);
  P.Property("ShowRecordTypes", &T::ShowRecordTypes, &T::SetShowRecordTypes);
}
template <class T>
void PublishUpdatable(TPublisher& P) {
  P.Property("CachedUpdates", &T::CachedUpdates, &T::SetCachedUpdates).Default(false);
  P.Property("UpdateObject", &T::UpdateObject, &T::SetUpdateObject);
  P.Property("WhereMode", &T::WhereMode, &T::SetWhereMode).Default(wmWhereKeyOnly);
  P.Property("UpdateMode", &T::UpdateMode, &T::SetUpdateMode).Default(umUpdateChanged);
  P.Property("Sequence", &T::Sequence, &T::SetSequence);
  P.Property("SequenceField", &T::SequenceField, &T::SetSequenceField);
  P.Field("OnUpdateRecord", &T::OnUpdateRecord);
  P.Field("BeforeApplyUpdates", &T::BeforeApplyUpdates);
  P.Field("AfterApplyUpdates", &T::AfterApplyUpdates);
}
}  // namespace

TZReadOnlyQuery::TZReadOnlyQuery(TComponent* AOwner) : TZAbstractRODataset(AOwner) { SetReadOnly(true); }

void TZReadOnlyQuery::Publish(TPublisher& P) {
  P.UnitName("ZDataset");
  PublishQueryCommon<TZReadOnlyQuery>(P);
  P.Property("SQL", &TZReadOnlyQuery::SQL, &TZReadOnlyQuery::SetSQL);
  P.Property("Params", &TZReadOnlyQuery::Params, &TZReadOnlyQuery::SetParams);
  P.Property("ParamCheck", &TZReadOnlyQuery::ParamCheck, &TZReadOnlyQuery::SetParamCheck).Default(true);
  P.Property("ParamChar", &TZReadOnlyQuery::ParamChar, &TZReadOnlyQuery::SetParamChar);
}

void TZQuery::Publish(TPublisher& P) {
  P.UnitName("ZDataset");
  PublishQueryCommon<TZQuery>(P);
  PublishUpdatable<TZQuery>(P);
  P.Property("SQL", &TZQuery::SQL, &TZQuery::SetSQL);
  P.Property("Params", &TZQuery::Params, &TZQuery::SetParams);
  P.Property("ParamCheck", &TZQuery::ParamCheck, &TZQuery::SetParamCheck).Default(true);
  P.Property("ParamChar", &TZQuery::ParamChar, &TZQuery::SetParamChar);
}

void TZTable::Publish(TPublisher& P) {
  P.UnitName("ZDataset");
  PublishQueryCommon<TZTable>(P);
  PublishUpdatable<TZTable>(P);
  P.Property("TableName", &TZTable::TableName, &TZTable::SetTableName);
}

void TZTable::SetTableName(const AnsiString& AValue) {
  if (AValue == FTableName) return;
  if (Active()) Close();
  FTableName = AValue;
  StatementChanged();
}

// The table's name as written in the property: each dotted part quoted
// unless it is a plain name (which the server folds as usual).
AnsiString TZTable::StatementText() const {
  if (FTableName.empty()) Raise(new EZDatabaseError("Table name is not set"));
  const zdbc::TDialect dialect = FConnection ? FConnection->Dialect() : zdbc::UnconnectedDialect();
  AnsiString table;
  std::size_t pos = 0;
  while (pos <= FTableName.size()) {
    std::size_t dot = FTableName.find('.', pos);
    if (dot == AnsiString::npos) dot = FTableName.size();
    const AnsiString part = FTableName.substr(pos, dot - pos);
    bool plain = !part.empty();
    for (char c : part)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
        plain = false;
    if (!table.empty()) table += '.';
    table += plain ? part : zdbc::QuoteIdentifier(dialect, part);
    pos = dot + 1;
  }
  return "select * from " + table;
}

void TZStoredProc::Publish(TPublisher& P) {
  P.UnitName("ZStoredProcedure");
  PublishQueryCommon<TZStoredProc>(P);
  PublishUpdatable<TZStoredProc>(P);
  P.Property("Params", &TZStoredProc::Params, &TZStoredProc::SetParams);
  P.Property("StoredProcName", &TZStoredProc::StoredProcName, &TZStoredProc::SetStoredProcName);
}

void TZStoredProc::SetStoredProcName(const AnsiString& AValue) {
  if (AValue == FStoredProcName) return;
  if (Active()) Close();
  FStoredProcName = AValue;
  StatementChanged();
}

// The call of the procedure with a marker for each input parameter.
AnsiString TZStoredProc::StatementText() const {
  if (FStoredProcName.empty()) Raise(new EZDatabaseError("Stored procedure name is not set"));
  const zdbc::TDialect dialect = FConnection ? FConnection->Dialect() : zdbc::UnconnectedDialect();
  AnsiString name;
  bool plain = true;
  for (char c : FStoredProcName)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
          c == '.'))
      plain = false;
  name = plain ? FStoredProcName : zdbc::QuoteIdentifier(dialect, FStoredProcName);
  AnsiString args;
  for (Integer i = 0; i < FParams->Count(); ++i) {
    TParam* p = FParams->Items(i);
    if (p->ParamType() == ptOutput || p->ParamType() == ptResult) continue;
    AnsiString marker = ":\"" + p->Name() + "\"";
    args += (args.empty() ? "" : ", ") + marker;
  }
  return dialect->ProcedureCall(name, args);
}

void TZStoredProc::ExecProc() {
  CheckConnection();
  if (Active()) Close();
  // The procedure's parameters are the script's: no parsing of the call.
  std::unique_ptr<zdbc::TResultSet> result;
  {
    const AnsiString text = StatementText();
    zdbc::TDriverConnection& driver = (FConnection->CheckConnected(), FConnection->Driver());
    std::vector<zdbc::TBindValue> values;
    for (const AnsiString& name : zdbc::ParamNames(text, ':')) values.push_back(BindValueOf(FParams->ParamByName(name)));
    const AnsiString native = zdbc::ReplaceParams(text, ':', [&](Integer I) { return driver.Placeholder(I); });
    Int64 rows = -1;
    try {
      result = driver.Execute(native, values, rows);
    } catch (...) {
      FConnection->Log(lcExecute, text, 0, DescribeException(std::current_exception()));
      throw;
    }
    FConnection->Log(lcExecute, text);
    // (A procedure may change rows and give some.)
    FConnection->NoteWork();
    FRowsAffected = static_cast<Integer>(rows);
  }
  if (result && result->Next()) {
    const auto& columns = result->Columns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      TParam* p = FParams->FindParam(columns[c].Name);
      if (p && (p->ParamType() == ptOutput || p->ParamType() == ptInputOutput || p->ParamType() == ptResult))
        p->SetValue(result->Value(static_cast<Integer>(c)));
    }
  }
}

// --- TZUpdateSQL --------------------------------------------------------------------------------

TZUpdateSQL::TZUpdateSQL(TComponent* AOwner)
    : TComponent(AOwner), FRefreshSQL(new TStringList()), FParams(new TParams(this)) {
  for (TStringList*& list : FSQL) {
    list = new TStringList();
    list->OnChange = TNotifyEvent::Of<&TZUpdateSQL::SQLChanged>(this);
  }
}

void TZUpdateSQL::BeforeDestruction() {
  SetDataSet(nullptr);
  inherited::BeforeDestruction();
  for (TStringList*& list : FSQL) FreeAndNil(list);
  FreeAndNil(FRefreshSQL);
  FreeAndNil(FParams);
}

void TZUpdateSQL::Publish(TPublisher& P) {
  P.UnitName("ZSqlUpdate");
  P.Property("DeleteSQL", &TZUpdateSQL::DeleteSQL, &TZUpdateSQL::SetDeleteSQL);
  P.Property("InsertSQL", &TZUpdateSQL::InsertSQL, &TZUpdateSQL::SetInsertSQL);
  P.Property("ModifySQL", &TZUpdateSQL::ModifySQL, &TZUpdateSQL::SetModifySQL);
  P.Property("RefreshSQL", &TZUpdateSQL::RefreshSQL, &TZUpdateSQL::SetRefreshSQL);
  P.Property("UseSequenceFieldForRefreshSQL", &TZUpdateSQL::UseSequenceFieldForRefreshSQL,
             &TZUpdateSQL::SetUseSequenceFieldForRefreshSQL)
      .Default(true);
  P.Property("Params", &TZUpdateSQL::Params, &TZUpdateSQL::SetParams);
}

// The parameters the statements name that are no field of the dataset.
void TZUpdateSQL::SQLChanged(TObject*) {
  TOwned<TParams> old(new TParams());
  old->Assign(FParams);
  FParams->Clear();
  for (TStringList* list : FSQL)
    for (const AnsiString& name : zdbc::ParamNames(list->Text(), ':'))
      if (!FParams->FindParam(name)) FParams->CreateParam(ftUnknown, name, ptInput);
  FParams->AssignValues(old.get());
}

void TZUpdateSQL::SetDataSet(TDataSet* AValue) {
  if (AValue == FDataSet) return;
  TDataSet* previous = FDataSet;
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = AValue;
  if (FDataSet) FDataSet->FreeNotification(this);
  if (auto* z = dynamic_cast<TZAbstractDataset*>(previous))
    if (z->UpdateObject() == this) z->SetUpdateObject(nullptr);
  if (auto* z = dynamic_cast<TZAbstractDataset*>(AValue))
    if (z->UpdateObject() != this) z->SetUpdateObject(this);
}

void TZUpdateSQL::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

// --- TZSQLMetadata ------------------------------------------------------------------------------

void TZSQLMetadata::Publish(TPublisher& P) {
  P.UnitName("ZSqlMetadata");
  P.Property("Connection", &TZSQLMetadata::Connection, &TZSQLMetadata::SetConnection);
  P.Property("MetadataType", &TZSQLMetadata::MetadataType, &TZSQLMetadata::SetMetadataType).Default(mdTables);
  P.Property("Catalog", &TZSQLMetadata::Catalog, &TZSQLMetadata::SetCatalog);
  P.Property("Schema", &TZSQLMetadata::Schema, &TZSQLMetadata::SetSchema);
  P.Property("TableName", &TZSQLMetadata::TableName, &TZSQLMetadata::SetTableName);
  P.Property("ColumnName", &TZSQLMetadata::ColumnName, &TZSQLMetadata::SetColumnName);
  P.Property("ProcedureName", &TZSQLMetadata::ProcedureName, &TZSQLMetadata::SetProcedureName);
  P.Property("SequenceName", &TZSQLMetadata::SequenceName, &TZSQLMetadata::SetSequenceName);
}

void TZSQLMetadata::InternalOpen() {
  if (!Loading()) {
    CheckConnection();
    FConnection->CheckConnected();
    const AnsiString sql = FConnection->Dialect()->MetadataQuery(FMetadataType);
    if (sql.empty()) Raise(new EZDatabaseError("Unsupported metadata type"));
    auto pattern = [](const AnsiString& A) { return zdbc::TBindValue{A.empty() ? AnsiString("%") : A, ftString}; };
    std::vector<zdbc::TBindValue> values;
    for (const AnsiString& name : zdbc::ParamNames(sql, ':')) {
      if (name == "TABLE") values.push_back(pattern(FTableName));
      else if (name == "COLUMN") values.push_back(pattern(FColumnName));
      else if (name == "SCHEMA") values.push_back(pattern(FSchema));
      else if (name == "PROCEDURE") values.push_back(pattern(FProcedureName));
      else values.push_back(pattern(FSequenceName));
    }
    Int64 rows = 0;
    std::unique_ptr<zdbc::TResultSet> result = FConnection->RunSQL(sql, values, rows);
    if (!result) Raise(new EZDatabaseError("Can not open a Resultset."));
    LoadResult(*result);
  }
  TBufDataset::InternalOpen();
}

// --- Sort hooks ------------------------------------------------------------------------------------------

void TZAbstractRODataset::ReadSortField(AnsiString& AFieldName, bool& ADescending) {
  ReadZeosDataSetSort(this, AFieldName, ADescending);
}

TSortMark TZAbstractRODataset::SortByColumn(const AnsiString& AFieldName, bool, bool AWasAscending) {
  bool ascending = false;
  ApplyZeosDataSetSort(this, AFieldName, AWasAscending, ascending);
  return ascending ? smAscending : smDescending;
}

bool ReadZeosDataSetSort(TDataSet* ADataSet, AnsiString& AFieldName, bool& ADescending) {
  auto* z = dynamic_cast<TZAbstractRODataset*>(ADataSet);
  if (!z) return false;
  AFieldName.clear();
  ADescending = false;
  AnsiString s = AnsiUpperCase(z->SortedFields());
  if (!s.empty()) {
    s = s.substr(0, s.find(','));
    ADescending = z->SortType() == stDescending;
  } else if (dynamic_cast<TZQuery*>(ADataSet)) {
    s = AnsiUpperCase(z->IndexFieldNames());
    s = s.substr(0, s.find(','));
  }
  s = Trim(s);
  // The direction written after the name ("NAME DESC", as a title click
  // sets it) is the direction, not a part of the name.
  auto cut = [&s](const char* ASuffix) {
    const std::size_t n = std::strlen(ASuffix);
    if (s.size() <= n || s.compare(s.size() - n, n, ASuffix) != 0) return false;
    s = Trim(s.substr(0, s.size() - n));
    return true;
  };
  if (cut(" DESC"))
    ADescending = true;
  else
    cut(" ASC");
  AFieldName = s;
  return true;
}

bool ApplyZeosDataSetSort(TDataSet* ADataSet, const AnsiString& AFieldName, bool AAscendingNow,
                          bool& AAscendingAfter) {
  if (!dynamic_cast<TZAbstractRODataset*>(ADataSet)) return false;
  auto* query = dynamic_cast<TZQuery*>(ADataSet);
  AAscendingAfter = AAscendingNow;
  if (!query) return true;
  if (AAscendingNow) {
    query->SetIndexFieldNames(AFieldName + " DESC");
    AAscendingAfter = false;
  } else {
    query->SetIndexFieldNames(AFieldName);
    AAscendingAfter = true;
  }
  return true;
}
