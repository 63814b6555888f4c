// The IBX datasets.
#include "platform/ibx/ibxdataset.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TIBBlobStream)
VP_IMPLEMENT_CLASS(TIBStringField)
VP_IMPLEMENT_CLASS(TIBBCDField)
VP_IMPLEMENT_CLASS(TIBBooleanField)
VP_IMPLEMENT_CLASS(TIBCustomDataSet)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBDataSet)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBQuery)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBTable)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBStoredProc)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBUpdateSQL)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBBatchMove)

namespace {

// A name of the catalog as the server keeps it: unquoted names in upper
// case, quoted ones as written.
AnsiString CatalogName(const AnsiString& AName) {
  const AnsiString name = Trim(AName);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name.substr(1, name.size() - 2);
  return AnsiUpperCase(name);
}

// Where the words of a statement stand at the top level (outside quotes,
// comments and parentheses): the start of each, with the word upper-cased.
std::vector<std::pair<std::size_t, AnsiString>> TopWords(const AnsiString& S) {
  std::vector<std::pair<std::size_t, AnsiString>> words;
  int depth = 0;
  std::size_t i = 0;
  while (i < S.size()) {
    const char c = S[i];
    if (c == '\'' || c == '"') {
      const std::size_t end = S.find(c, i + 1);
      i = end == AnsiString::npos ? S.size() : end + 1;
    } else if (c == '-' && i + 1 < S.size() && S[i + 1] == '-') {
      const std::size_t end = S.find('\n', i);
      i = end == AnsiString::npos ? S.size() : end + 1;
    } else if (c == '/' && i + 1 < S.size() && S[i + 1] == '*') {
      const std::size_t end = S.find("*/", i + 2);
      i = end == AnsiString::npos ? S.size() : end + 2;
    } else if (c == '(') {
      ++depth, ++i;
    } else if (c == ')') {
      --depth, ++i;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const std::size_t start = i;
      while (i < S.size() && (std::isalnum(static_cast<unsigned char>(S[i])) || S[i] == '_' || S[i] == '$')) ++i;
      if (depth == 0) words.emplace_back(start, UpperCase(S.substr(start, i - start)));
    } else {
      ++i;
    }
  }
  return words;
}

// The range of the ORDER BY list: [AStart, AEnd) and where the clause's
// words begin; false when there is none.
bool OrderByRange(const AnsiString& ASQL, std::size_t& AClause, std::size_t& AStart, std::size_t& AEnd) {
  const auto words = TopWords(ASQL);
  for (std::size_t w = 0; w + 1 < words.size(); ++w) {
    if (words[w].second != "ORDER" || words[w + 1].second != "BY") continue;
    AClause = words[w].first;
    AStart = words[w + 1].first + 2;
    AEnd = ASQL.size();
    for (std::size_t n = w + 2; n < words.size(); ++n) {
      const AnsiString& word = words[n].second;
      if (word == "ROWS" || word == "FOR" || word == "WITH" || word == "OFFSET" || word == "FETCH") {
        AEnd = words[n].first;
        break;
      }
    }
    return true;
  }
  return false;
}

}  // namespace

AnsiString SelectOrderBy(const AnsiString& ASQL) {
  std::size_t clause = 0, start = 0, end = 0;
  if (!OrderByRange(ASQL, clause, start, end)) return AnsiString();
  return Trim(ASQL.substr(start, end - start));
}

AnsiString ReplaceSelectOrderBy(const AnsiString& ASQL, const AnsiString& AFields) {
  std::size_t clause = 0, start = 0, end = 0;
  const AnsiString order = Trim(AFields).empty() ? AnsiString() : "ORDER BY " + Trim(AFields);
  if (OrderByRange(ASQL, clause, start, end)) {
    AnsiString rest = ASQL.substr(end);
    return TrimRight(ASQL.substr(0, clause)) + (order.empty() ? "" : "\n" + order) +
           (rest.empty() ? "" : "\n" + rest);
  }
  if (order.empty()) return ASQL;
  // Before a final ROWS or FOR UPDATE clause, else at the end.
  std::size_t at = ASQL.size();
  for (const auto& [position, word] : TopWords(ASQL))
    if (word == "ROWS" || word == "FOR" || word == "OFFSET" || word == "FETCH") {
      at = position;
      break;
    }
  AnsiString head = TrimRight(ASQL.substr(0, at));
  while (!head.empty() && head.back() == ';') head.pop_back();
  const AnsiString rest = ASQL.substr(at);
  return head + "\n" + order + (rest.empty() ? "" : "\n" + rest);
}

// --- TIBCustomDataSet -------------------------------------------------------------------------

TIBCustomDataSet::TIBCustomDataSet(TComponent* AOwner)
    : TBufDataset(AOwner), FBase(new TIBBase(this)), FQSelect(new TIBSQL(nullptr)),
      FQuery{new TIBSQL(nullptr), new TIBSQL(nullptr), new TIBSQL(nullptr)}, FQRefresh(new TIBSQL(nullptr)) {}

void TIBCustomDataSet::BeforeDestruction() {
  if (Database()) {
    Database()->RemoveDataSet(this);
    Database()->RemoveFreeNotification(this);
  }
  if (Transaction()) Transaction()->RemoveFreeNotification(this);
  inherited::BeforeDestruction();
  FreeAndNil(FQSelect);
  for (TIBSQL*& query : FQuery) FreeAndNil(query);
  FreeAndNil(FQRefresh);
  FreeAndNil(FBase);
}

void TIBCustomDataSet::SetDatabase(TIBDatabase* AValue) {
  if (AValue == Database()) return;
  if (Active()) Close();
  if (Database()) {
    Database()->RemoveDataSet(this);
    Database()->RemoveFreeNotification(this);
  }
  FBase->SetDatabase(AValue);
  if (AValue) {
    AValue->AddDataSet(this);
    AValue->FreeNotification(this);
  }
  for (TIBSQL* query : {FQSelect, FQuery[0], FQuery[1], FQuery[2], FQRefresh}) query->SetDatabase(AValue);
  if (!Transaction() && AValue) SetTransaction(AValue->DefaultTransaction());
}

void TIBCustomDataSet::SetTransaction(TIBTransaction* AValue) {
  if (AValue == Transaction()) return;
  if (Transaction()) Transaction()->RemoveFreeNotification(this);
  FBase->SetTransaction(AValue);
  if (AValue) AValue->FreeNotification(this);
  for (TIBSQL* query : {FQSelect, FQuery[0], FQuery[1], FQuery[2], FQRefresh}) query->SetTransaction(AValue);
}

void TIBCustomDataSet::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation != opRemove || !FBase) return;
  if (AComponent == Database()) {
    if (Active()) Close();
    FBase->SetDatabase(nullptr);
    for (TIBSQL* query : {FQSelect, FQuery[0], FQuery[1], FQuery[2], FQRefresh}) query->SetDatabase(nullptr);
  }
  if (AComponent == Transaction()) {
    FBase->SetTransaction(nullptr);
    for (TIBSQL* query : {FQSelect, FQuery[0], FQuery[1], FQuery[2], FQRefresh}) query->SetTransaction(nullptr);
  }
}

void TIBCustomDataSet::SelectChanged() {
  if (Active()) Close();
  FQSelect->FreeHandle();
  FSyncedSelect.clear();
  FSynced = false;
}

void TIBCustomDataSet::SyncSelect() {
  const AnsiString text = SelectText();
  if (FSynced && text == FSyncedSelect) return;
  FQSelect->SQL()->SetText(text);
  FSyncedSelect = text;
  FSynced = true;
}

TIBXSQLVAR* TIBCustomDataSet::DataSetParamByName(const AnsiString& AName) {
  SyncSelect();
  return FQSelect->ParamByName(AName);
}

void TIBCustomDataSet::InternalOpen() {
  if (!Loading()) {
    if (!Database()) IBClientError("Database not assigned");
    SyncSelect();
    FQSelect->Close();
    BindSelect();
    // Forward-only: the rows come from the server as the dataset moves,
    // one kept at a time.
    const bool stream = IsUniDirectional();
    FQSelect->SetStreaming(stream);
    FQSelect->ExecQuery();
    if (!FQSelect->Open()) IBClientError("Can not open a non-select statement");
    TIBXSQLDA* columns = FQSelect->Current();
    FieldDefs()->Clear();
    FArrayColumns.assign(static_cast<std::size_t>(columns->Count()), false);
    for (Integer c = 0; c < columns->Count(); ++c) {
      TIBXSQLVAR* column = columns->Vars(c);
      FArrayColumns[static_cast<std::size_t>(c)] = column->IsArray();
      AnsiString name = column->Name().empty() ? AnsiString("COLUMN") : column->Name();
      for (Integer n = 1; FieldDefs()->Find(name); ++n) name = column->Name() + "_" + IntToStr(n);
      TFieldDef* def = FieldDefs()->AddFieldDef();
      def->SetName(name);
      def->SetDataType(column->FieldType());
      if (column->FieldType() == ftString) def->SetSize(std::max<Integer>(column->Size(), 1));
      if (column->FieldType() == ftBCD) {
        def->SetSize(column->Scale());
        def->SetPrecision(column->Precision());
      }
    }
    PrepareRows();
    if (stream) {
      StartStreaming();
      FStreamFirst = true;
    } else {
      for (bool more = !FQSelect->Eof(); more; more = FQSelect->Next() != nullptr) {
        TRow* row = AppendFetchedRow();
        for (Integer c = 0; c < columns->Count(); ++c) Fetch(row, c, columns->Vars(c));
      }
      FQSelect->Close();
    }
  }
  inherited::InternalOpen();
}

bool TIBCustomDataSet::ReadStreamedRow(TRow* ARow) {
  if (!FQSelect->Open()) IBClientError("The rows of the query are no longer available: its statement was closed");
  if (!std::exchange(FStreamFirst, false) && !FQSelect->Next()) return false;
  if (FQSelect->Eof()) return false;
  TIBXSQLDA* columns = FQSelect->Current();
  for (Integer c = 0; c < columns->Count(); ++c) Fetch(ARow, c, columns->Vars(c));
  return true;
}

void TIBCustomDataSet::Fetch(TRow* ARow, Integer AFieldIndex, const TIBXSQLVAR* AColumn) {
  SetFetchedValue(ARow, AFieldIndex, AColumn->AsVariant());
  SetInexact(ARow, AFieldIndex, AColumn->Inexact());
}

void TIBCustomDataSet::InternalClose() {
  if (Streaming()) FQSelect->Close();
  inherited::InternalClose();
}

void TIBCustomDataSet::CreateFields() {
  for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
    TFieldDef* def = FieldDefs()->Items(i);
    TClass cls = def->DataType() == ftUnknown ? nullptr : DefaultFieldClass(def->DataType());
    if (!cls) continue;
    if (cls == TStringField::StaticClass())
      cls = TIBStringField::StaticClass();
    else if (cls == TBCDField::StaticClass())
      cls = TIBBCDField::StaticClass();
    else if (cls == TBooleanField::StaticClass())
      cls = TIBBooleanField::StaticClass();
    TField* field = def->CreateFieldOf(this, cls);
    // The text that stands for an array is not a value to write back.
    if (field && IsArrayColumn(i)) field->SetReadOnly(true);
  }
}

TStream* TIBCustomDataSet::CreateBlobStream(TField* AField, TBlobStreamMode AMode) {
  if (!AField || AField->DataSet() != this) DatabaseError("Field does not belong to this dataset", this);
  if (AMode != bmRead && State() != dsEdit && State() != dsInsert)
    DatabaseErrorFmt(DbMsg::SNotEditing, {Name()}, this);
  TRecordBuffer buffer = GetActiveRecordBuffer();
  const Integer index = AField->FieldNo() - 1;
  auto* stream = new TIBBlobStream();
  stream->SetDatabase(Database());
  stream->SetTransaction(Transaction());
  AnsiString start;
  if (buffer && index >= 0 && AMode != bmWrite) start = BlobOf(buffer, index);
  std::function<void(const AnsiString&)> write;
  if (buffer && index >= 0 && AMode != bmRead)
    write = [this, buffer, index, AField](const AnsiString& AData) {
      BlobOf(buffer, index) = AData;
      SetNull(buffer, index, AData.empty());
      NotifyFieldChange(AField);
    };
  stream->Bind(start, std::move(write));
  stream->SetMode(AMode);
  return stream;
}

void TIBCustomDataSet::InternalPost() {
  inherited::InternalPost();
  if (FCachedUpdates) return;
  // A change the server refuses leaves the row as it was; the edit goes on.
  TRow* row = CursorRow();
  if (row && row->Status != usUnmodified) ApplyRowNow(row);
}

void TIBCustomDataSet::InternalDelete() {
  TRow* row = CursorRow();
  inherited::InternalDelete();
  if (!FCachedUpdates && row && row->Status == usDeleted) ApplyRowNow(row);
}

void TIBCustomDataSet::ApplyUpdates() {
  CheckBrowseMode();
  if (ChangeCount() == 0) return;
  // A refused change takes back those applied before it in the
  // transaction: the transaction and the log agree, and a retry applies
  // each change once.
  RunDirect(nullptr, "savepoint VP_APPLY");
  try {
    TBufDataset::ApplyUpdates();
  } catch (...) {
    try {
      RunDirect(nullptr, "rollback to savepoint VP_APPLY");
    } catch (...) {
    }
    throw;
  }
  RunDirect(nullptr, "release savepoint VP_APPLY only");
}

TCachedUpdateStatus TIBCustomDataSet::CachedUpdateStatus() {
  if (State() != dsInsert)
    if (const TRow* row = ActiveRow(); row && row->Uninserted) return cusUninserted;
  switch (UpdateStatus()) {
    case usModified: return cusModified;
    case usInserted: return cusInserted;
    case usDeleted: return cusDeleted;
    default: return cusUnmodified;
  }
}

void TIBCustomDataSet::FullRefresh() {
  if (!Active()) return;
  const Integer at = RecNo();
  Close();
  Open();
  if (at > 1 && at <= RecordCount()) SetRecNo(at);
}

bool TIBCustomDataSet::LocateNext(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) {
  CheckBrowseMode();
  const Integer from = RecNo();
  // The rows after the current one, searched in order.
  DisableControls();
  bool found = false;
  try {
    Next();
    while (!Eof()) {
      const Integer here = RecNo();
      if (Locate(AKeyFields, AKeyValues, AOptions) && RecNo() >= here) {
        // Locate searches from the first row: a match before the current
        // one is skipped by searching past it.
        found = RecNo() > from;
        if (found) break;
      }
      SetRecNo(here);
      Next();
    }
    if (!found && from > 0) SetRecNo(from);
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  return found;
}

void TIBCustomDataSet::RecordModified(bool) {}

void TIBCustomDataSet::RevertRecord() {
  CheckBrowseMode();
  if (TRow* row = ActiveRow()) {
    RevertRow(row);
    Resync(TResyncMode{});
  }
}

void TIBCustomDataSet::Undelete() {
  CheckBrowseMode();
  // A deleted row comes back as it was, an uninserted one as inserted.
  TRow* row = ActiveRow();
  if (!row || row->Status != usDeleted) return;
  UndeleteRow(row);
  Resync(TResyncMode{});
}

void TIBCustomDataSet::SetUpdateRecordTypes(TIBUpdateRecordTypes AValue) {
  if (AValue == FUpdateRecordTypes) return;
  FUpdateRecordTypes = AValue;
  RefreshAfterOrder();
}

bool TIBCustomDataSet::RowShown(const TRow* ARow) const {
  if (ARow->Uninserted) return FUpdateRecordTypes.Contains(cusUninserted);
  switch (ARow->Status) {
    case usModified: return FUpdateRecordTypes.Contains(cusModified);
    case usInserted: return FUpdateRecordTypes.Contains(cusInserted);
    case usDeleted: return FUpdateRecordTypes.Contains(cusDeleted);
    default: return FUpdateRecordTypes.Contains(cusUnmodified);
  }
}

void TIBCustomDataSet::PublishConnection(TPublisher& P, bool ACachedUpdates) {
  P.Property("Database", &TIBCustomDataSet::Database, &TIBCustomDataSet::SetDatabase);
  P.Property("Transaction", &TIBCustomDataSet::Transaction, &TIBCustomDataSet::SetTransaction);
  if (!ACachedUpdates) return;
  P.Property("CachedUpdates", &TIBCustomDataSet::CachedUpdates, &TIBCustomDataSet::SetCachedUpdates).Default(false);
  P.Property("UpdateRecordTypes", &TIBCustomDataSet::UpdateRecordTypes, &TIBCustomDataSet::SetUpdateRecordTypes)
      .Default(TIBUpdateRecordTypes{cusUnmodified, cusModified, cusInserted});
}

void TIBCustomDataSet::PublishUpdateEvents(TPublisher& P) {
  P.Field("OnUpdateRecord", &TIBCustomDataSet::OnUpdateRecord);
  P.Field("OnUpdateError", &TIBCustomDataSet::OnIBUpdateError);
}

AnsiString TIBCustomDataSet::UpdateTable() const {
  const AnsiString written = zdbc::SelectedTable(SelectText());
  if (written.empty()) IBClientError("Cannot update the rows of this statement: it reads more than one table");
  return written;
}

std::vector<AnsiString> TIBCustomDataSet::KeyColumns() {
  TOwned<TIBSQL> query = MakeOwned<TIBSQL>(nullptr);
  query->SetDatabase(Database());
  query->SetTransaction(Transaction());
  query->SQL()->SetText(
      "select trim(s.rdb$field_name) from rdb$relation_constraints c join rdb$index_segments s on "
      "s.rdb$index_name = c.rdb$index_name where c.rdb$relation_name = :T and c.rdb$constraint_type = "
      "'PRIMARY KEY' order by s.rdb$field_position");
  query->ParamByName("T")->SetAsString(CatalogName(UpdateTable()));
  query->ExecQuery();
  std::vector<AnsiString> keys;
  while (!query->Eof()) {
    keys.push_back(query->Fields(0)->AsString());
    query->Next();
  }
  for (const AnsiString& key : keys)
    if (FieldDefs()->IndexOf(key) < 0) return {};
  return keys;
}

void TIBCustomDataSet::RunDirect(const TIBSQL* ALike, const AnsiString& AText) {
  TOwned<TIBSQL> step = MakeOwned<TIBSQL>(nullptr);
  step->SetDatabase(ALike ? ALike->Database() : Database());
  step->SetTransaction(ALike ? ALike->Transaction() : Transaction());
  step->SetParamCheck(false);
  step->SQL()->SetText(AText);
  step->ExecQuery();
}

void TIBCustomDataSet::RunUpdate(TUpdateKind AKind, const AnsiString& ASQL, TRow* ARow, bool ACheckCount,
                                 bool AKeyed) {
  TIBSQL* query = FQuery[AKind];
  query->Close();
  if (Trim(query->SQL()->Text()) != Trim(ASQL)) query->SQL()->SetText(ASQL);
  const TRow* old = ARow->Original ? ARow->Original.get() : ARow;
  TIBXSQLDA* params = query->Params();
  for (Integer i = 0; i < params->Count(); ++i) {
    TIBXSQLVAR* param = params->Vars(i);
    AnsiString field = param->Name();
    const TRow* from = ARow;
    if (field.size() > 4 && AnsiSameText(field.substr(0, 4), "OLD_")) {
      field = field.substr(4);
      from = old;
    } else if (field.size() > 4 && AnsiSameText(field.substr(0, 4), "NEW_")) {
      field = field.substr(4);
    }
    const Integer index = FieldDefs()->IndexOf(field);
    if (index < 0) IBClientError("Field \"" + field + "\" not found");
    const TFieldType type = FieldDefs()->Items(index)->DataType();
    const Variant value = RowValue(from, index);
    if (value.IsNull())
      param->Clear();
    else if (type == ftBlob || type == ftMemo)
      param->SetAsString(value.AsString());
    else
      param->SetAsVariant(value);
  }
  static const char* const kChanged = "Record not found or changed by another user";
  if (!ACheckCount || AKeyed) {
    query->ExecQuery();
    if (ACheckCount && query->RowsAffected() == 0) IBClientError(kChanged);
    return;
  }
  auto direct = [&](const AnsiString& AText) { RunDirect(query, AText); };
  direct("savepoint VP_ONE_ROW");
  try {
    query->ExecQuery();
  } catch (...) {
    try {
      direct("rollback to savepoint VP_ONE_ROW");
    } catch (...) {
    }
    throw;
  }
  const Integer rows = query->RowsAffected();
  direct(rows <= 1 ? "release savepoint VP_ONE_ROW only" : "rollback to savepoint VP_ONE_ROW");
  if (rows != 1) IBClientError(kChanged);
}

bool TIBCustomDataSet::ApplyRecUpdate(TRow* ARow, TUpdateKind AKind) {
  // A handler that always retries gives up after this many tries.
  constexpr int kMostRetries = 1000;
  for (int tries = 0;; ++tries) {
    try {
      return ApplyRowChange(ARow, AKind);
    } catch (const RaisedException& error) {
      auto* failure = dynamic_cast<EDatabaseError*>(error.Object());
      if (!OnIBUpdateError || !failure || tries >= kMostRetries) throw;
      TIBUpdateAction action = TIBUpdateAction::uaFail;
      OnIBUpdateError(this, failure, AKind, action);
      switch (action) {
        case TIBUpdateAction::uaRetry: continue;
        case TIBUpdateAction::uaApplied: return true;
        case TIBUpdateAction::uaSkip: return false;
        case TIBUpdateAction::uaAbort: Raise(new EAbort("Operation aborted"));
        default: throw;
      }
    }
  }
}

bool TIBCustomDataSet::ApplyRowChange(TRow* ARow, TUpdateKind AKind) {
  if (OnUpdateRecord) {
    TIBUpdateAction action = TIBUpdateAction::uaFail;
    OnUpdateRecord(this, AKind, action);
    switch (action) {
      case TIBUpdateAction::uaApplied: return true;
      case TIBUpdateAction::uaSkip: return false;
      case TIBUpdateAction::uaAbort: Raise(new EAbort("Operation aborted"));
      default: break;
    }
  }
  const AnsiString given = UpdateText(AKind);
  if (!Trim(given).empty()) {
    RunUpdate(AKind, given, ARow, false);
    return true;
  }
  // Statements of the table and its primary key (every comparable column
  // when it has none).
  const AnsiString table = UpdateTable();
  const Integer count = FieldDefs()->Count();
  auto column = [&](Integer AIndex) { return zdbc::QuoteIdentifier(zdbc::sdFirebird, FieldDefs()->Items(AIndex)->Name()); };
  auto marker = [&](const AnsiString& APrefix, Integer AIndex) {
    AnsiString text = ":";
    text += zdbc::QuoteIdentifier(zdbc::sdFirebird, APrefix + FieldDefs()->Items(AIndex)->Name());
    return text;
  };
  bool keyed = true;
  auto where = [&] {
    std::vector<Integer> keys;
    for (const AnsiString& key : KeyColumns()) keys.push_back(FieldDefs()->IndexOf(key));
    keyed = !keys.empty();
    if (keys.empty())
      for (Integer i = 0; i < count; ++i) {
        const TFieldType type = FieldDefs()->Items(i)->DataType();
        if (type != ftBlob && type != ftMemo && type != ftFloat && !IsArrayColumn(i)) keys.push_back(i);
      }
    AnsiString text;
    const TRow* old = ARow->Original ? ARow->Original.get() : ARow;
    for (Integer key : keys) {
      // A value the dataset does not hold as the server does finds no row
      // (a key is compared as it is; unread, it is not known to be Null).
      if (IsInexact(ARow, key) && (!keyed || RowValue(old, key).IsNull())) continue;
      text += text.empty() ? " where " : " and ";
      if (RowValue(old, key).IsNull())
        text += column(key) + " is null";
      else
        text += column(key) + " = " + marker("OLD_", key);
    }
    // Never a statement over every row: a row found by nothing is none.
    if (text.empty()) IBClientError("Record not found or changed by another user");
    return text;
  };
  AnsiString sql;
  switch (AKind) {
    case ukInsert: {
      AnsiString names, values;
      for (Integer i = 0; i < count; ++i) {
        if (RowValue(ARow, i).IsNull() || IsArrayColumn(i)) continue;
        names += (names.empty() ? "" : ", ") + column(i);
        values += (values.empty() ? "" : ", ") + marker("", i);
      }
      sql = names.empty() ? "insert into " + table + " default values"
                          : "insert into " + table + " (" + names + ") values (" + values + ")";
      break;
    }
    case ukModify: {
      AnsiString sets;
      const TRow* old = ARow->Original ? ARow->Original.get() : ARow;
      for (Integer i = 0; i < count; ++i) {
        if (IsArrayColumn(i)) continue;
        // A column is written when its value changed at all: by a
        // millisecond, or by a digit past those a text of it shows.
        if (SameKeyValue(RowValue(ARow, i), RowValue(old, i))) continue;
        sets += (sets.empty() ? "" : ", ") + column(i) + " = " + marker("", i);
      }
      if (sets.empty()) return true;
      sql = "update " + table + " set " + sets + where();
      break;
    }
    case ukDelete: sql = "delete from " + table + where(); break;
  }
  RunUpdate(AKind, sql, ARow, AKind != ukInsert, keyed);
  return true;
}

AnsiString TIBCustomDataSet::OrderByText() const { return SelectOrderBy(SelectText()); }

void TIBCustomDataSet::SetOrderByText(const AnsiString& AFields) {
  const bool wasActive = Active();
  const AnsiString old = SelectText();
  const_cast<TIBCustomDataSet*>(this)->SetSelectText(ReplaceSelectOrderBy(old, AFields));
  if (!wasActive) return;
  try {
    if (Active()) Close();
    Open();
  } catch (...) {
    SetSelectText(old);
    throw;
  }
}

// --- TIBDataSet -------------------------------------------------------------------------------

TIBDataSet::TIBDataSet(TComponent* AOwner)
    : TIBCustomDataSet(AOwner), FSelectSQL(new TStringList()),
      FSQL{new TStringList(), new TStringList(), new TStringList()}, FRefreshSQL(new TStringList()) {
  FSelectSQL->OnChange = TNotifyEvent::Of<&TIBDataSet::SQLChanged>(this);
}

void TIBDataSet::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeAndNil(FSelectSQL);
  for (TStringList*& list : FSQL) FreeAndNil(list);
  FreeAndNil(FRefreshSQL);
}

void TIBDataSet::Publish(TPublisher& P) {
  P.UnitName("IBCustomDataSet");
  PublishConnection(P);
  P.Property("SelectSQL", &TIBDataSet::SelectSQL, &TIBDataSet::SetSelectSQL);
  P.Property("InsertSQL", &TIBDataSet::InsertSQL, &TIBDataSet::SetInsertSQL);
  P.Property("ModifySQL", &TIBDataSet::ModifySQL, &TIBDataSet::SetModifySQL);
  P.Property("DeleteSQL", &TIBDataSet::DeleteSQL, &TIBDataSet::SetDeleteSQL);
  P.Property("RefreshSQL", &TIBDataSet::RefreshSQL, &TIBDataSet::SetRefreshSQL);
  PublishUpdateEvents(P);
}

void TIBDataSet::ExecSQL() {
  if (Active()) Close();
  SyncSelect();
  QSelect()->Close();
  QSelect()->ExecQuery();
  QSelect()->Close();
}

// --- TIBQuery ---------------------------------------------------------------------------------

TIBQuery::TIBQuery(TComponent* AOwner)
    : TIBCustomDataSet(AOwner), FSQL(new TStringList()), FParams(new TParams(this)), FOutParams(new TParams(this)) {
  FSQL->OnChange = TNotifyEvent::Of<&TIBQuery::SQLChanged>(this);
}

void TIBQuery::BeforeDestruction() {
  SetUpdateObject(nullptr);
  inherited::BeforeDestruction();
  FreeAndNil(FSQL);
  FreeAndNil(FParams);
  FreeAndNil(FOutParams);
}

void TIBQuery::Publish(TPublisher& P) {
  P.UnitName("IBQuery");
  PublishConnection(P);
  P.Property("SQL", &TIBQuery::SQL, &TIBQuery::SetSQL);
  P.Property("Params", &TIBQuery::Params, &TIBQuery::SetParams);
  P.Property("UpdateObject", &TIBQuery::UpdateObject, &TIBQuery::SetUpdateObject);
  PublishUpdateEvents(P);
}

void TIBQuery::SQLChanged(TObject*) {
  SelectChanged();
  // The parameters again from the text; values kept by name.
  TOwned<TParams> old = MakeOwned<TParams>(nullptr);
  old->Assign(FParams);
  FParams->Clear();
  for (const AnsiString& name : zdbc::ParamNames(FSQL->Text(), ':')) {
    if (FParams->FindParam(name)) continue;
    TParam* param = FParams->CreateParam(ftUnknown, name, ptInput);
    if (TParam* was = old->FindParam(name)) param->Assign(was);
  }
}

void TIBQuery::BindSelect() {
  TIBXSQLDA* params = QSelect()->Params();
  for (Integer i = 0; i < params->Count(); ++i) {
    TIBXSQLVAR* var = params->Vars(i);
    TParam* param = FParams->FindParam(var->Name());
    if (!param || param->IsNull())
      var->Clear();
    else if (param->DataType() == ftDate)
      var->SetAsDate(param->Value().AsDate());
    else if (param->DataType() == ftTime)
      var->SetAsTime(param->Value().AsDate());
    else if (param->DataType() == ftDateTime)
      var->SetAsDateTime(param->Value().AsDate());
    else
      var->SetAsVariant(param->Value());
  }
}

void TIBQuery::ExecSQL() {
  if (Active()) Close();
  SyncSelect();
  QSelect()->Close();
  BindSelect();
  FOutParams->Clear();
  QSelect()->ExecQuery();
  // A statement that gives a row back (EXECUTE PROCEDURE, RETURNING, a
  // select): its first row's values are the output parameters.
  if (QSelect()->Open()) {
    TIBXSQLDA* row = QSelect()->Current();
    for (Integer c = 0; c < row->Count(); ++c) {
      TParam* param = FOutParams->CreateParam(row->Vars(c)->FieldType(), row->Vars(c)->Name(), ptOutput);
      param->SetValue(QSelect()->Eof() ? Variant::Null() : row->Vars(c)->AsVariant());
    }
  }
  QSelect()->Close();
}

void TIBQuery::SetUpdateObject(TIBUpdateSQL* AValue) {
  if (AValue == FUpdateObject) return;
  if (FUpdateObject) {
    FUpdateObject->RemoveFreeNotification(this);
    if (FUpdateObject->DataSet() == this) FUpdateObject->SetDataSet(nullptr);
  }
  FUpdateObject = AValue;
  if (AValue) {
    AValue->FreeNotification(this);
    AValue->SetDataSet(this);
  }
}

void TIBQuery::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FUpdateObject) FUpdateObject = nullptr;
}

AnsiString TIBQuery::UpdateText(TUpdateKind AKind) const {
  return FUpdateObject ? FUpdateObject->SQL(AKind)->Text() : AnsiString();
}

// --- TIBTable ---------------------------------------------------------------------------------

void TIBTable::Publish(TPublisher& P) {
  P.UnitName("IBTable");
  PublishConnection(P);
  P.Property("TableName", &TIBTable::TableName, &TIBTable::SetTableName);
  PublishUpdateEvents(P);
}

void TIBTable::SetTableName(const AnsiString& AValue) {
  if (AValue == FTableName) return;
  SelectChanged();
  FTableName = AValue;
  FOrderBy.clear();
}

AnsiString TIBTable::QuotedTable() const {
  if (Trim(FTableName).empty()) IBClientError("Table name is missing");
  return zdbc::QuoteIdentifier(zdbc::sdFirebird, CatalogName(FTableName));
}

AnsiString TIBTable::SelectText() const {
  if (Trim(FTableName).empty()) return AnsiString();
  return "select * from " + QuotedTable() + (FOrderBy.empty() ? "" : " order by " + FOrderBy);
}

void TIBTable::SetSelectText(const AnsiString& AText) { FOrderBy = SelectOrderBy(AText); }

void TIBTable::EmptyTable() {
  if (Active()) Close();
  TOwned<TIBSQL> query = MakeOwned<TIBSQL>(nullptr);
  query->SetDatabase(Database());
  query->SetTransaction(Transaction());
  query->SQL()->SetText("delete from " + QuotedTable());
  query->ExecQuery();
}

void TIBTable::DeleteTable() {
  if (Active()) Close();
  TOwned<TIBSQL> query = MakeOwned<TIBSQL>(nullptr);
  query->SetDatabase(Database());
  query->SetTransaction(Transaction());
  query->SQL()->SetText("drop table " + QuotedTable());
  query->ExecQuery();
}

bool TIBTable::Exists() {
  if (!Database()) IBClientError("Database not assigned");
  TStrings* names = TableNames();
  return names->IndexOf(CatalogName(FTableName)) >= 0;
}

TStrings* TIBTable::TableNames() {
  if (!FTableNames) FTableNames.reset(new TStringList());
  if (Database()) {
    if (!Database()->Connected()) Database()->Open();
    Database()->GetTableNames(FTableNames.get(), false);
  }
  return FTableNames.get();
}

void TIBTable::GetIndexNames(TStrings* AList) {
  if (!AList) return;
  TOwned<TIBSQL> query = MakeOwned<TIBSQL>(nullptr);
  query->SetDatabase(Database());
  query->SetTransaction(Transaction());
  query->SQL()->SetText(
      "select trim(rdb$index_name) from rdb$indices where rdb$relation_name = :T order by rdb$index_name");
  query->ParamByName("T")->SetAsString(CatalogName(FTableName));
  query->ExecQuery();
  AList->BeginUpdate();
  AList->Clear();
  while (!query->Eof()) {
    AList->Add(query->Fields(0)->AsString());
    query->Next();
  }
  AList->EndUpdate();
}

void TIBTable::Run(const AnsiString& ASQL) {
  TOwned<TIBSQL> query = MakeOwned<TIBSQL>(nullptr);
  query->SetDatabase(Database());
  query->SetTransaction(Transaction());
  query->SQL()->SetText(ASQL);
  query->ExecQuery();
}

namespace {

// "A;B" as a list of quoted column names.
AnsiString ColumnList(const AnsiString& AFields) {
  AnsiString list;
  std::size_t pos = 0;
  while (pos < AFields.size()) {
    const AnsiString name = Trim(ExtractFieldName(AFields, pos));
    if (name.empty()) continue;
    list += (list.empty() ? "" : ", ") + zdbc::QuoteIdentifier(zdbc::sdFirebird, CatalogName(name));
  }
  if (list.empty()) IBClientError("No fields for the index");
  return list;
}

// The column type of a field definition.
AnsiString ColumnType(const TFieldDef* ADef) {
  const Integer size = ADef->Size();
  switch (ADef->DataType()) {
    case ftString:
    case ftWideString: return "VARCHAR(" + IntToStr(std::max<Integer>(size, 1)) + ")";
    case ftFixedChar:
    case ftFixedWideChar: return "CHAR(" + IntToStr(std::max<Integer>(size, 1)) + ")";
    case ftSmallint: return "SMALLINT";
    case ftInteger:
    case ftWord:
    case ftAutoInc: return "INTEGER";
    case ftLargeint: return "BIGINT";
    case ftFloat: return "DOUBLE PRECISION";
    case ftCurrency: return "NUMERIC(18,4)";
    case ftBCD:
    case ftFMTBcd: {
      const Integer precision = ADef->Precision() > 0 ? std::min<Integer>(ADef->Precision(), 18) : 18;
      return "NUMERIC(" + IntToStr(precision) + "," + IntToStr(std::clamp<Integer>(size, 0, precision)) + ")";
    }
    case ftDate: return "DATE";
    case ftTime: return "TIME";
    case ftDateTime:
    case ftTimeStamp: return "TIMESTAMP";
    case ftBoolean: return "BOOLEAN";
    case ftMemo:
    case ftWideMemo:
    case ftFmtMemo: return "BLOB SUB_TYPE TEXT";
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes: return "BLOB";
    default: IBClientError("Field \"" + ADef->Name() + "\" has a type no column can hold");
  }
}

}  // namespace

void TIBTable::AddIndex(const AnsiString& AName, const AnsiString& AFields, TIndexOptions AOptions,
                        const AnsiString& ADescFields) {
  const AnsiString name = zdbc::QuoteIdentifier(zdbc::sdFirebird, CatalogName(AName));
  const AnsiString columns = ColumnList(AFields);
  if (AOptions.Contains(ixPrimary)) {
    Run("alter table " + QuotedTable() + " add constraint " + name + " primary key (" + columns + ")");
    return;
  }
  const bool descending = AOptions.Contains(ixDescending) || !Trim(ADescFields).empty();
  Run(AnsiString("create ") + (AOptions.Contains(ixUnique) ? "unique " : "") + (descending ? "descending " : "") +
      "index " + name + " on " + QuotedTable() + " (" + columns + ")");
}

void TIBTable::CreateTable() {
  CheckInactive();
  if (FieldDefs()->Count() == 0) IBClientError("Field definitions are missing");
  AnsiString columns;
  for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
    const TFieldDef* def = FieldDefs()->Items(i);
    columns += (columns.empty() ? "" : ", ") + zdbc::QuoteIdentifier(zdbc::sdFirebird, CatalogName(def->Name())) + " " +
               ColumnType(def) + (def->Required() ? " NOT NULL" : "");
  }
  // The primary key goes with the table; the other indexes after it.
  for (Integer i = 0; i < IndexDefs()->Count(); ++i) {
    const TIndexDef* index = IndexDefs()->Items(i);
    if (!index->Options().Contains(ixPrimary)) continue;
    columns += ", " + AnsiString(index->Name().empty()
                                     ? ""
                                     : "constraint " + zdbc::QuoteIdentifier(zdbc::sdFirebird, CatalogName(index->Name())) + " ") +
               "primary key (" + ColumnList(index->Fields()) + ")";
  }
  Run("create table " + QuotedTable() + " (" + columns + ")");
  // Indexes need the table committed.
  if (Transaction() && Transaction()->InTransaction()) Transaction()->CommitRetaining();
  for (Integer i = 0; i < IndexDefs()->Count(); ++i) {
    const TIndexDef* index = IndexDefs()->Items(i);
    if (!index->Options().Contains(ixPrimary)) AddIndex(index->Name(), index->Fields(), index->Options(), index->DescFields());
  }
}

void TIBTable::DeleteIndex(const AnsiString& AName) {
  TOwned<TIBSQL> query = MakeOwned<TIBSQL>(nullptr);
  query->SetDatabase(Database());
  query->SetTransaction(Transaction());
  query->SQL()->SetText(
      "select trim(rdb$constraint_name) from rdb$relation_constraints where rdb$relation_name = :T and "
      "rdb$index_name = :I");
  query->ParamByName("T")->SetAsString(CatalogName(FTableName));
  query->ParamByName("I")->SetAsString(CatalogName(AName));
  query->ExecQuery();
  const AnsiString constraint = query->Eof() ? AnsiString() : query->Fields(0)->AsString();
  query->Close();
  if (!constraint.empty())
    Run("alter table " + QuotedTable() + " drop constraint " + zdbc::QuoteIdentifier(zdbc::sdFirebird, constraint));
  else
    Run("drop index " + zdbc::QuoteIdentifier(zdbc::sdFirebird, CatalogName(AName)));
}

void TIBTable::GetDetailLinkFields(TList* AMasterFields, TList* ADetailFields) {
  if (AMasterFields) AMasterFields->Clear();
  if (ADetailFields) ADetailFields->Clear();
}

void TIBTable::GotoCurrent(TIBTable* ATable) {
  if (!ATable) IBClientError("No table to go to");
  CheckBrowseMode();
  ATable->CheckBrowseMode();
  if (ATable->Database() != Database() || CatalogName(ATable->TableName()) != CatalogName(TableName()))
    IBClientError("Tables are not of the same database table");
  if (ATable == this) return;
  std::vector<AnsiString> keys = KeyColumns();
  if (keys.empty())
    for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
      const TFieldType type = FieldDefs()->Items(i)->DataType();
      if (type != ftBlob && type != ftMemo && type != ftFloat) keys.push_back(FieldDefs()->Items(i)->Name());
    }
  if (keys.empty()) IBClientError("The table has no columns to find a row by");
  AnsiString names;
  std::vector<Variant> values;
  for (const AnsiString& key : keys) {
    names += (names.empty() ? "" : ";") + key;
    values.push_back(ATable->FieldByName(key)->AsVariant());
  }
  const Variant keyValues = values.size() == 1 ? values[0] : VarArrayOf(values);
  if (!Locate(names, keyValues, TLocateOptions{})) IBClientError("Record not found");
}

std::vector<TField*> TIBTable::IndexFieldList() {
  AnsiString fields, desc, caseIns;
  TIndexOptions options;
  GetSortFields(fields, desc, caseIns, options);
  std::vector<TField*> list;
  std::size_t pos = 0;
  while (pos < fields.size()) {
    const AnsiString name = Trim(ExtractFieldName(fields, pos));
    if (!name.empty()) list.push_back(FieldByName(name));
  }
  return list;
}

Integer TIBTable::IndexFieldCount() { return static_cast<Integer>(IndexFieldList().size()); }

TField* TIBTable::IndexFields(Integer AIndex) {
  const std::vector<TField*> list = IndexFieldList();
  if (AIndex < 0 || AIndex >= static_cast<Integer>(list.size())) IBClientError("Index field " + IntToStr(AIndex) + " out of range");
  return list[static_cast<std::size_t>(AIndex)];
}

void TIBTable::SetIndexFields(Integer AIndex, TField* AValue) { IndexFields(AIndex)->Assign(AValue); }

// --- TIBBatchMove -----------------------------------------------------------------------------

TIBBatchMove::TIBBatchMove(TComponent* AOwner) : TComponent(AOwner), FMappings(new TStringList()) {}

void TIBBatchMove::BeforeDestruction() {
  SetSource(nullptr);
  SetDestination(nullptr);
  inherited::BeforeDestruction();
  FreeAndNil(FMappings);
}

void TIBBatchMove::Publish(TPublisher& P) {
  P.UnitName("IBBatchMove");
  P.Property("Source", &TIBBatchMove::Source, &TIBBatchMove::SetSource);
  P.Property("Destination", &TIBBatchMove::Destination, &TIBBatchMove::SetDestination);
  P.Property("Mode", &TIBBatchMove::Mode, &TIBBatchMove::SetMode);
  P.Property("Mappings", &TIBBatchMove::Mappings, &TIBBatchMove::SetMappings);
  P.Property("RecordCount", &TIBBatchMove::RecordCount, &TIBBatchMove::SetRecordCount).Default(0);
  P.Property("CommitCount", &TIBBatchMove::CommitCount, &TIBBatchMove::SetCommitCount).Default(0);
  P.Property("AbortOnKeyViol", &TIBBatchMove::AbortOnKeyViol, &TIBBatchMove::SetAbortOnKeyViol).Default(true);
  P.Property("AbortOnProblem", &TIBBatchMove::AbortOnProblem, &TIBBatchMove::SetAbortOnProblem).Default(true);
}

void TIBBatchMove::SetSource(TDataSet* AValue) {
  if (AValue == FSource) return;
  if (FSource) FSource->RemoveFreeNotification(this);
  FSource = AValue;
  if (AValue) AValue->FreeNotification(this);
}

void TIBBatchMove::SetDestination(TIBTable* AValue) {
  if (AValue == FDestination) return;
  if (FDestination) FDestination->RemoveFreeNotification(this);
  FDestination = AValue;
  if (AValue) AValue->FreeNotification(this);
}

void TIBBatchMove::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  if (AComponent == FSource) FSource = nullptr;
  if (AComponent == FDestination) FDestination = nullptr;
}

void TIBBatchMove::Execute() {
  if (!FSource) IBClientError("Source is not assigned");
  if (!FDestination) IBClientError("Destination is not assigned");
  if (static_cast<TDataSet*>(FDestination) == FSource) IBClientError("Source and destination are the same dataset");
  FChangedCount = FKeyViolCount = FMovedCount = FProblemCount = 0;
  if (!FSource->Active()) FSource->Open();
  TIBTable* dest = FDestination;
  if (FMode == TBatchMode::batCopy) {
    // The table anew, of the source's fields.
    if (dest->Active()) dest->Close();
    if (dest->Exists()) dest->DeleteTable();
    dest->FieldDefs()->Clear();
    for (Integer i = 0; i < FSource->FieldCount(); ++i) {
      TField* field = FSource->Fields()->Fields(i);
      if (field->FieldKind() != fkData) continue;
      TFieldDef* def = dest->FieldDefs()->AddFieldDef();
      def->SetName(field->FieldName());
      def->SetDataType(field->DataType());
      def->SetSize(field->Size());
      if (auto* bcd = dynamic_cast<TBCDField*>(field)) def->SetPrecision(bcd->Precision());
    }
    dest->CreateTable();
    if (dest->Transaction() && dest->Transaction()->InTransaction()) dest->Transaction()->CommitRetaining();
  }
  if (!dest->Active()) dest->Open();
  // The pairs of fields: the mappings, else those of the same name.
  std::vector<std::pair<TField*, TField*>> pairs;
  if (FMappings->Count() > 0) {
    for (Integer i = 0; i < FMappings->Count(); ++i) {
      const AnsiString line = Trim(FMappings->Strings(i));
      if (line.empty()) continue;
      const std::size_t eq = line.find('=');
      const AnsiString to = Trim(eq == AnsiString::npos ? line : line.substr(0, eq));
      const AnsiString from = Trim(eq == AnsiString::npos ? line : line.substr(eq + 1));
      pairs.emplace_back(dest->FieldByName(to), FSource->FieldByName(from));
    }
  } else {
    for (Integer i = 0; i < dest->FieldCount(); ++i) {
      TField* to = dest->Fields()->Fields(i);
      if (TField* from = FSource->FindField(to->FieldName())) pairs.emplace_back(to, from);
    }
  }
  if (pairs.empty()) IBClientError("No fields of the source match the destination");
  // The key of the rows that updates and deletions find.
  AnsiString keyNames;
  std::vector<TField*> keySources;
  if (FMode == TBatchMode::batUpdate || FMode == TBatchMode::batAppendUpdate || FMode == TBatchMode::batDelete) {
    for (const AnsiString& key : dest->PrimaryKeyFields()) {
      TField* from = nullptr;
      for (const auto& [to, source] : pairs)
        if (AnsiSameText(to->FieldName(), key)) from = source;
      if (!from) IBClientError("The key field \"" + key + "\" has no source field");
      keyNames += (keyNames.empty() ? "" : ";") + key;
      keySources.push_back(from);
    }
    if (keySources.empty()) IBClientError("The destination table has no primary key");
  }
  auto keyValues = [&] {
    std::vector<Variant> values;
    for (TField* field : keySources) values.push_back(field->AsVariant());
    return values.size() == 1 ? values[0] : VarArrayOf(values);
  };
  Integer done = 0;
  FSource->First();
  while (!FSource->Eof() && (FRecordCount <= 0 || done < FRecordCount)) {
    try {
      bool found = false;
      if (!keySources.empty()) found = dest->Locate(keyNames, keyValues(), TLocateOptions{});
      switch (FMode) {
        case TBatchMode::batDelete:
          if (found) {
            dest->Delete();
            ++FChangedCount;
          }
          break;
        case TBatchMode::batUpdate:
          if (!found) break;
          [[fallthrough]];
        default:
          if (found) {
            dest->Edit();
            ++FChangedCount;
          } else {
            dest->Append();
          }
          for (const auto& [to, from] : pairs) to->SetAsVariant(from->AsVariant());
          dest->Post();
          break;
      }
      ++FMovedCount;
    } catch (const RaisedException& error) {
      if (dest->State() == dsEdit || dest->State() == dsInsert) dest->Cancel();
      const auto* failure = dynamic_cast<const EIBError*>(error.Object());
      // A duplicate key (SQL code -803) is a key violation.
      if (failure && failure->SQLCode() == -803) {
        ++FKeyViolCount;
        if (FAbortOnKeyViol) throw;
      } else {
        ++FProblemCount;
        if (FAbortOnProblem || !dynamic_cast<const EDatabaseError*>(error.Object())) throw;
      }
    }
    ++done;
    if (FCommitCount > 0 && done % FCommitCount == 0 && dest->Transaction() && dest->Transaction()->InTransaction())
      dest->Transaction()->CommitRetaining();
    FSource->Next();
  }
}

// --- TIBStoredProc ----------------------------------------------------------------------------

TIBStoredProc::TIBStoredProc(TComponent* AOwner) : TIBCustomDataSet(AOwner), FOutParams(new TParams(this)) {}

void TIBStoredProc::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeAndNil(FOutParams);
}

void TIBStoredProc::Publish(TPublisher& P) {
  P.UnitName("IBStoredProc");
  PublishConnection(P, false);
  P.Property("StoredProcName", &TIBStoredProc::StoredProcName, &TIBStoredProc::SetStoredProcName);
}

void TIBStoredProc::SetStoredProcName(const AnsiString& AValue) {
  if (AValue == FStoredProcName) return;
  SelectChanged();
  FStoredProcName = AValue;
  FStatement.clear();
}

AnsiString TIBStoredProc::SelectText() const {
  if (Trim(FStoredProcName).empty()) return AnsiString();
  if (!FStatement.empty()) return FStatement;
  // "execute procedure P :A, :B" with the procedure's input parameters.
  const AnsiString name = CatalogName(FStoredProcName);
  TOwned<TIBSQL> query = MakeOwned<TIBSQL>(nullptr);
  query->SetDatabase(Database());
  query->SetTransaction(Transaction());
  query->SQL()->SetText(
      "select trim(rdb$parameter_name) from rdb$procedure_parameters where rdb$procedure_name = :P and "
      "rdb$parameter_type = 0 order by rdb$parameter_number");
  query->ParamByName("P")->SetAsString(name);
  query->ExecQuery();
  AnsiString inputs;
  while (!query->Eof()) {
    inputs += (inputs.empty() ? " :" : ", :") + zdbc::QuoteIdentifier(zdbc::sdFirebird, query->Fields(0)->AsString());
    query->Next();
  }
  FStatement = "execute procedure " + zdbc::QuoteIdentifier(zdbc::sdFirebird, name) + inputs;
  return FStatement;
}

void TIBStoredProc::Prepare() {
  SyncSelect();
  QSelect()->Prepare();
}

TStrings* TIBStoredProc::StoredProcedureNames() {
  if (!FProcedureNames) FProcedureNames.reset(new TStringList());
  FProcedureNames->Clear();
  if (!Database()) return FProcedureNames.get();
  if (!Database()->Connected()) Database()->Open();
  TOwned<TIBSQL> query = MakeOwned<TIBSQL>(nullptr);
  query->SetDatabase(Database());
  query->SetTransaction(Transaction());
  query->SQL()->SetText(
      "select trim(rdb$procedure_name) from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 order by 1");
  query->ExecQuery();
  while (!query->Eof()) {
    FProcedureNames->Add(query->Fields(0)->AsString());
    query->Next();
  }
  return FProcedureNames.get();
}

Word TIBStoredProc::ParamCount() {
  SyncSelect();
  return static_cast<Word>(QSelect()->Params()->Count());
}

void TIBStoredProc::ExecProc() {
  if (Active()) Close();
  SyncSelect();
  QSelect()->Close();
  QSelect()->ExecQuery();
  FOutParams->Clear();
  if (QSelect()->Open()) {
    TIBXSQLDA* row = QSelect()->Current();
    for (Integer c = 0; c < row->Count(); ++c) {
      TParam* param = FOutParams->CreateParam(row->Vars(c)->FieldType(), row->Vars(c)->Name(), ptOutput);
      param->SetValue(QSelect()->Eof() ? Variant::Null() : row->Vars(c)->AsVariant());
    }
  }
  QSelect()->Close();
}

// --- TIBUpdateSQL -----------------------------------------------------------------------------

TIBUpdateSQL::TIBUpdateSQL(TComponent* AOwner)
    : TComponent(AOwner), FSQL{new TStringList(), new TStringList(), new TStringList()},
      FRefreshSQL(new TStringList()) {}

void TIBUpdateSQL::BeforeDestruction() {
  inherited::BeforeDestruction();
  for (TStringList*& list : FSQL) FreeAndNil(list);
  FreeAndNil(FRefreshSQL);
}

void TIBUpdateSQL::Publish(TPublisher& P) {
  P.UnitName("IBUpdateSQL");
  P.Property("ModifySQL", &TIBUpdateSQL::ModifySQL, &TIBUpdateSQL::SetModifySQL);
  P.Property("InsertSQL", &TIBUpdateSQL::InsertSQL, &TIBUpdateSQL::SetInsertSQL);
  P.Property("DeleteSQL", &TIBUpdateSQL::DeleteSQL, &TIBUpdateSQL::SetDeleteSQL);
  P.Property("RefreshSQL", &TIBUpdateSQL::RefreshSQL, &TIBUpdateSQL::SetRefreshSQL);
}

TIBSQL* TIBUpdateSQL::Query(TUpdateKind AKind) const {
  if (!FDataSet) IBClientError("The update object has no dataset");
  switch (AKind) {
    case ukInsert: return FDataSet->QInsert();
    case ukDelete: return FDataSet->QDelete();
    default: return FDataSet->QModify();
  }
}

// --- The sort hooks ---------------------------------------------------------------------------

void TIBDataSet::ReadSortField(AnsiString& AFieldName, bool& ADescending) {
  AnsiString text = AnsiUpperCase(OrderByText());
  if (!text.empty()) {
    const std::size_t comma = text.find(',');
    if (comma != AnsiString::npos) text.resize(comma);
    const std::size_t desc = text.find(" DESC");
    if (desc != AnsiString::npos) {
      ADescending = true;
      text.erase(desc, 5);
    }
    const std::size_t dot = text.find('.');
    if (dot != AnsiString::npos) text.erase(0, dot + 1);
  }
  AFieldName = Trim(text);
}

TSortMark TIBCustomDataSet::SortByColumn(const AnsiString& AFieldName, bool, bool AWasAscending) {
  SetOrderByText(AWasAscending ? AFieldName + " DESC" : AFieldName);
  return AWasAscending ? smDescending : smAscending;
}

// --- TIBBlobStream ----------------------------------------------------------------------------

void TIBBlobStream::BeforeDestruction() {
  // A dataset's stream hands what was written to its field.
  if (FWrite && FModified && FMode != bmRead) {
    try {
      FWrite(FData);
    } catch (...) {
    }
    FModified = false;
  }
  inherited::BeforeDestruction();
}

void TIBBlobStream::Bind(const AnsiString& AData, std::function<void(const AnsiString&)> AWrite) {
  FData = AData;
  FPosition = 0;
  FWrite = std::move(AWrite);
}

TIBDatabase* TIBBlobStream::Database() const { return IsLiveObject(FDatabase) ? FDatabase : nullptr; }
TIBTransaction* TIBBlobStream::Transaction() const { return IsLiveObject(FTransaction) ? FTransaction : nullptr; }

void TIBBlobStream::SetMode(TBlobStreamMode AValue) {
  FMode = AValue;
  if (AValue == bmWrite) {
    // A new blob: what was there is replaced.
    FData.clear();
    FPosition = 0;
    FModified = static_cast<bool>(FWrite);
  }
}

void TIBBlobStream::CheckReadable() const {
  if (FMode == bmWrite) IBClientError("Blob stream cannot be read");
}

void TIBBlobStream::CheckWritable() const {
  if (FMode == bmRead) IBClientError("Blob stream cannot be written");
}

void TIBBlobStream::Finalize() {
  if (!FModified || FMode == bmRead) return;
  if (FWrite) {
    FWrite(FData);
  } else if (!Database()) {
    IBClientError("Database not assigned");
  }
  FModified = false;
}

Int64 TIBBlobStream::Read(void* ABuffer, Int64 ACount) {
  CheckReadable();
  const Int64 size = Size();
  if (ACount <= 0 || FPosition >= size || FPosition < 0) return 0;
  const Int64 n = std::min(ACount, size - FPosition);
  std::memcpy(ABuffer, FData.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

Int64 TIBBlobStream::Write(const void* ABuffer, Int64 ACount) {
  CheckWritable();
  if (ACount <= 0 || FPosition < 0) return 0;
  const std::size_t end = static_cast<std::size_t>(FPosition + ACount);
  if (end > FData.size()) FData.resize(end, '\0');
  std::memcpy(FData.data() + FPosition, ABuffer, static_cast<std::size_t>(ACount));
  FPosition += ACount;
  FModified = true;
  return ACount;
}

Int64 TIBBlobStream::Seek(Int64 AOffset, TSeekOrigin AOrigin) {
  switch (AOrigin) {
    case soBeginning: FPosition = AOffset; break;
    case soCurrent: FPosition += AOffset; break;
    case soEnd: FPosition = Size() + AOffset; break;
  }
  return FPosition;
}

void TIBBlobStream::SetSize(Int64 ANewSize) {
  CheckWritable();
  FData.resize(static_cast<std::size_t>(std::max<Int64>(ANewSize, 0)), '\0');
  if (FPosition > Size()) FPosition = Size();
  FModified = true;
}

void TIBBlobStream::Truncate() { SetSize(std::max<Int64>(FPosition, 0)); }

void TIBBlobStream::LoadFromStream(TStream* AStream) {
  CheckWritable();
  if (!AStream) IBClientError("No stream to load the blob from");
  AStream->SetPosition(0);
  FData = StreamRemainder(AStream);
  FPosition = 0;
  FModified = true;
}

void TIBBlobStream::LoadFromFile(const AnsiString& AFilename) {
  TOwned<TFileStream> file = MakeOwned<TFileStream>(AFilename, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file.get());
}

void TIBBlobStream::SaveToStream(TStream* AStream) {
  CheckReadable();
  if (!AStream) IBClientError("No stream to save the blob to");
  if (!FData.empty()) AStream->WriteBuffer(FData.data(), Size());
}

void TIBBlobStream::SaveToFile(const AnsiString& AFilename) {
  CheckReadable();
  TOwned<TFileStream> file = MakeOwned<TFileStream>(AFilename, fmCreate);
  SaveToStream(file.get());
}
