// The SQLite driver over libsqlite3 (a database file, no server).  Dates
// are kept as ISO texts; the column types come from the declared types of
// the table (an expression's from its first value).
#include <sqlite3.h>

#include <cstring>

#include "platform/rtl/sysutils.h"
#include "platform/sql/zdbc.h"

namespace zdbc {

namespace {

struct TSQLiteApi {
  decltype(&sqlite3_open_v2) open_v2;
  decltype(&sqlite3_close_v2) close_v2;
  decltype(&sqlite3_errmsg) errmsg;
  decltype(&sqlite3_extended_errcode) extended_errcode;
  decltype(&sqlite3_prepare_v2) prepare_v2;
  decltype(&sqlite3_step) step;
  decltype(&sqlite3_reset) reset;
  decltype(&sqlite3_clear_bindings) clear_bindings;
  decltype(&sqlite3_finalize) finalize;
  decltype(&sqlite3_bind_null) bind_null;
  decltype(&sqlite3_bind_int64) bind_int64;
  decltype(&sqlite3_bind_double) bind_double;
  decltype(&sqlite3_bind_text) bind_text;
  decltype(&sqlite3_bind_blob) bind_blob;
  decltype(&sqlite3_column_count) column_count;
  decltype(&sqlite3_column_name) column_name;
  decltype(&sqlite3_column_decltype) column_decltype;
  decltype(&sqlite3_column_table_name) column_table_name;
  decltype(&sqlite3_column_type) column_type;
  decltype(&sqlite3_column_int64) column_int64;
  decltype(&sqlite3_column_double) column_double;
  decltype(&sqlite3_column_text) column_text;
  decltype(&sqlite3_column_blob) column_blob;
  decltype(&sqlite3_column_bytes) column_bytes;
  decltype(&sqlite3_changes) changes;
  decltype(&sqlite3_libversion) libversion;
  decltype(&sqlite3_busy_timeout) busy_timeout;
  decltype(&sqlite3_stmt_readonly) stmt_readonly;

  explicit TSQLiteApi(const TClientLibrary& L) {
    Bind(L, open_v2, "sqlite3_open_v2");
    Bind(L, close_v2, "sqlite3_close_v2");
    Bind(L, errmsg, "sqlite3_errmsg");
    Bind(L, extended_errcode, "sqlite3_extended_errcode");
    Bind(L, prepare_v2, "sqlite3_prepare_v2");
    Bind(L, step, "sqlite3_step");
    Bind(L, reset, "sqlite3_reset");
    Bind(L, clear_bindings, "sqlite3_clear_bindings");
    Bind(L, finalize, "sqlite3_finalize");
    Bind(L, bind_null, "sqlite3_bind_null");
    Bind(L, bind_int64, "sqlite3_bind_int64");
    Bind(L, bind_double, "sqlite3_bind_double");
    Bind(L, bind_text, "sqlite3_bind_text");
    Bind(L, bind_blob, "sqlite3_bind_blob");
    Bind(L, column_count, "sqlite3_column_count");
    Bind(L, column_name, "sqlite3_column_name");
    Bind(L, column_decltype, "sqlite3_column_decltype");
    column_table_name = reinterpret_cast<decltype(column_table_name)>(L.Find("sqlite3_column_table_name"));
    Bind(L, column_type, "sqlite3_column_type");
    Bind(L, column_int64, "sqlite3_column_int64");
    Bind(L, column_double, "sqlite3_column_double");
    Bind(L, column_text, "sqlite3_column_text");
    Bind(L, column_blob, "sqlite3_column_blob");
    Bind(L, column_bytes, "sqlite3_column_bytes");
    Bind(L, changes, "sqlite3_changes");
    Bind(L, libversion, "sqlite3_libversion");
    Bind(L, busy_timeout, "sqlite3_busy_timeout");
    Bind(L, stmt_readonly, "sqlite3_stmt_readonly");
  }
};

// The library and its functions, loaded at the first connection (a
// library that did not load is tried again at the next).
const TSQLiteApi& SQLiteApi(const AnsiString& ALocation) {
  static const TClientLibrary library({"libsqlite3.so.0", "libsqlite3.so"}, ALocation);
  static const TSQLiteApi api(library);
  return api;
}

// The field type of a declared column type ("VARCHAR(40)", "NUMERIC(12,2)").
TColumnInfo ColumnFromDeclared(const char* ADecl) {
  TColumnInfo c;
  const AnsiString decl = AnsiUpperCase(ADecl ? ADecl : "");
  Integer a = 0, b = 0;
  const std::size_t paren = decl.find('(');
  if (paren != AnsiString::npos) std::sscanf(decl.c_str() + paren + 1, "%d,%d", &a, &b);
  auto has = [&](const char* AWord) { return decl.find(AWord) != AnsiString::npos; };
  if (has("BOOL")) c.Type = ftBoolean;
  else if (has("INT")) c.Type = ftLargeint;
  else if (has("NUMERIC") || has("DECIMAL")) {
    c.Precision = a ? a : 18;
    c.Scale = b;
    if (paren == AnsiString::npos)
      c.Type = ftFloat;
    else
      SetNumericType(c);
  } else if (has("REAL") || has("FLOA") || has("DOUB")) c.Type = ftFloat;
  else if (has("DATETIME") || has("TIMESTAMP")) c.Type = ftDateTime;
  else if (has("DATE")) c.Type = ftDate;
  else if (has("TIME")) c.Type = ftTime;
  else if (has("BLOB") || has("BINARY")) c.Type = ftBlob;
  else if (has("CHAR") && paren != AnsiString::npos && a > 0) {
    c.Type = ftString;
    c.Size = a * 4;
  } else c.Type = ftMemo;
  return c;
}

class TSQLiteConnection;

class TSQLiteResult : public TResultSet {
 public:
  TSQLiteResult(const TSQLiteApi& AApi, sqlite3* ADb, sqlite3_stmt* AStmt, bool AHasRow,
                std::vector<TColumnInfo> AColumns)
      : FApi(AApi), FDb(ADb), FStmt(AStmt), FPending(AHasRow) {
    FColumns = std::move(AColumns);
  }
  ~TSQLiteResult() override { FApi.reset(FStmt); }
  bool Next() override {
    if (FPending) {
      FPending = false;
      return true;
    }
    if (FDone) return false;
    const int rc = FApi.step(FStmt);
    if (rc == SQLITE_ROW) return true;
    FDone = true;
    if (rc != SQLITE_DONE) RaiseSQLError(FApi.errmsg(FDb), rc);
    return false;
  }
  Variant Value(Integer AColumn) override {
    const int type = FApi.column_type(FStmt, AColumn);
    if (type == SQLITE_NULL) return Variant::Null();
    const TColumnInfo& info = FColumns[static_cast<std::size_t>(AColumn)];
    auto text = [&] {
      const auto* p = reinterpret_cast<const char*>(FApi.column_text(FStmt, AColumn));
      return AnsiString(p ? p : "", static_cast<std::size_t>(FApi.column_bytes(FStmt, AColumn)));
    };
    switch (info.Type) {
      case ftBoolean:
        if (type == SQLITE_TEXT) {
          const AnsiString t = text();
          return !t.empty() && std::strchr("TtYy1", t[0]) != nullptr;
        }
        return FApi.column_int64(FStmt, AColumn) != 0;
      case ftLargeint:
      case ftInteger:
      case ftSmallint:
        if (type == SQLITE_TEXT) return DecimalValue(text(), ftLargeint);
        return static_cast<Int64>(FApi.column_int64(FStmt, AColumn));
      case ftFloat: return FApi.column_double(FStmt, AColumn);
      case ftBCD:
        if (type == SQLITE_INTEGER) return Currency{FApi.column_int64(FStmt, AColumn) * 10000};
        if (type == SQLITE_TEXT) return DecimalValue(text(), ftBCD);
        // The dataset makes it Currency (and names the field when it cannot).
        return FApi.column_double(FStmt, AColumn);
      case ftDate:
      case ftTime:
      case ftDateTime:
        if (type == SQLITE_TEXT) return Variant::FromDate(SQLToDate(text()));
        // A Julian day number.
        return Variant::FromDate(FApi.column_double(FStmt, AColumn) - 2415018.5);
      case ftBlob: {
        const void* p = FApi.column_blob(FStmt, AColumn);
        return AnsiString(static_cast<const char*>(p), static_cast<std::size_t>(FApi.column_bytes(FStmt, AColumn)));
      }
      default: return text();
    }
  }

 private:
  const TSQLiteApi& FApi;
  sqlite3* FDb;
  sqlite3_stmt* FStmt;
  bool FPending;
  bool FDone = false;
};

class TSQLiteStatement : public TStatement {
 public:
  TSQLiteStatement(const TSQLiteApi& AApi, sqlite3* ADb, sqlite3_stmt* AStmt)
      : FApi(AApi), FDb(ADb), FStmt(AStmt) {}
  ~TSQLiteStatement() override { FApi.finalize(FStmt); }
  std::unique_ptr<TResultSet> Execute(const std::vector<TBindValue>& AParams, Int64& ARowsAffected) override {
    FApi.reset(FStmt);
    FApi.clear_bindings(FStmt);
    for (std::size_t i = 0; i < AParams.size(); ++i) BindParam(static_cast<int>(i) + 1, AParams[i]);
    const int rc = FApi.step(FStmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      const AnsiString message = FApi.errmsg(FDb);
      const int code = FApi.extended_errcode(FDb);
      FApi.reset(FStmt);
      RaiseSQLError(message, code);
    }
    const int count = FApi.column_count(FStmt);
    if (count == 0) {
      ARowsAffected = FApi.changes(FDb);
      FApi.reset(FStmt);
      return nullptr;
    }
    ARowsAffected = -1;
    std::vector<TColumnInfo> columns;
    for (int c = 0; c < count; ++c) {
      TColumnInfo info;
      const char* decl = FApi.column_decltype(FStmt, c);
      if (decl) {
        info = ColumnFromDeclared(decl);
      } else {
        switch (rc == SQLITE_ROW ? FApi.column_type(FStmt, c) : SQLITE_TEXT) {
          case SQLITE_INTEGER: info.Type = ftLargeint; break;
          case SQLITE_FLOAT: info.Type = ftFloat; break;
          case SQLITE_BLOB: info.Type = ftBlob; break;
          default: info.Type = ftMemo; break;
        }
      }
      info.Name = FApi.column_name(FStmt, c);
      if (FApi.column_table_name)
        if (const char* table = FApi.column_table_name(FStmt, c)) info.TableName = table;
      columns.push_back(std::move(info));
    }
    return std::make_unique<TSQLiteResult>(FApi, FDb, FStmt, rc == SQLITE_ROW, std::move(columns));
  }

 private:
  void BindParam(int AIndex, const TBindValue& AParam) {
    const Variant& v = AParam.Value;
    int rc = SQLITE_OK;
    if (v.IsNull() || v.IsEmpty()) {
      rc = FApi.bind_null(FStmt, AIndex);
    } else if (AParam.Type == ftBlob || AParam.Type == ftGraphic || AParam.Type == ftBytes ||
               AParam.Type == ftVarBytes || AParam.Type == ftTypedBinary) {
      const AnsiString bytes = v.AsString();
      rc = FApi.bind_blob(FStmt, AIndex, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    } else if (AParam.Type == ftDate || AParam.Type == ftTime || AParam.Type == ftDateTime ||
               (AParam.Type == ftUnknown && v.VType() == varDate)) {
      const AnsiString text = DateToSQL(v.AsDate(), AParam.Type == ftUnknown ? ftDateTime : AParam.Type);
      rc = FApi.bind_text(FStmt, AIndex, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    } else if (v.IsBoolean()) {
      rc = FApi.bind_int64(FStmt, AIndex, v.RawBool() ? 1 : 0);
    } else if (v.IsInteger()) {
      rc = FApi.bind_int64(FStmt, AIndex, v.AsInt64());
    } else if (v.IsFloat()) {
      rc = FApi.bind_double(FStmt, AIndex, v.AsDouble());
    } else if (v.VType() == varCurrency) {
      // Exact: as its decimal text, which SQLite keeps as a number.
      const AnsiString text = CurrencyToSQL(v.RawCurrency());
      rc = FApi.bind_text(FStmt, AIndex, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    } else {
      const AnsiString text = v.AsString();
      rc = FApi.bind_text(FStmt, AIndex, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) RaiseSQLError(FApi.errmsg(FDb), rc);
  }

  const TSQLiteApi& FApi;
  sqlite3* FDb;
  sqlite3_stmt* FStmt;
};

class TSQLiteConnection : public TDriverConnection {
 public:
  explicit TSQLiteConnection(const TConnectParams& AParams) : FApi(SQLiteApi(AParams.LibraryLocation)) {
    const int rc = FApi.open_v2(AParams.Database.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      const AnsiString message = FDb ? AnsiString(FApi.errmsg(FDb)) : AnsiString("out of memory");
      FApi.close_v2(FDb);
      FDb = nullptr;
      RaiseSQLError(message + " (" + AParams.Database + ")", rc);
    }
    FApi.busy_timeout(FDb, 5000);
  }
  ~TSQLiteConnection() override {
    if (FDb) FApi.close_v2(FDb);
  }
  TDialect Dialect() const override { return sdSQLite; }
  std::unique_ptr<TStatement> Prepare(const AnsiString& ASQL) override {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = FApi.prepare_v2(FDb, ASQL.c_str(), static_cast<int>(ASQL.size()), &stmt, &tail);
    if (rc != SQLITE_OK) RaiseSQLError(FApi.errmsg(FDb), FApi.extended_errcode(FDb));
    if (!stmt) {
      // Only comments or white space: a statement that does nothing.
      FApi.prepare_v2(FDb, "select 1 where 0", -1, &stmt, nullptr);
    }
    return std::make_unique<TSQLiteStatement>(FApi, FDb, stmt);
  }
  void SetAutoCommit(bool AValue) override {
    if (AValue == FAutoCommit) return;
    if (AValue) {
      // What the transaction did stays.
      TDriverConnection::Execute("commit");
    } else {
      TDriverConnection::Execute("begin");
    }
    FAutoCommit = AValue;
  }
  void Commit() override {
    if (FAutoCommit) return;
    TDriverConnection::Execute("commit");
    TDriverConnection::Execute("begin");
  }
  void Rollback() override {
    if (FAutoCommit) return;
    TDriverConnection::Execute("rollback");
    TDriverConnection::Execute("begin");
  }
  bool Ping() override { return FDb != nullptr; }
  AnsiString ServerVersion() override { return FApi.libversion(); }
  AnsiString ClientVersion() override { return FApi.libversion(); }

 private:
  const TSQLiteApi& FApi;
  sqlite3* FDb = nullptr;
  bool FAutoCommit = true;
};

// --- SQLite's SQL -----------------------------------------------------------------------------

class TSQLiteDriver final : public TDriver {
 public:
  std::unique_ptr<TDriverConnection> Connect(const TConnectParams& AParams) const override {
    return std::make_unique<TSQLiteConnection>(AParams);
  }
  AnsiString NamesQuery(TNameKind AKind) const override {
    if (AKind != nkTables) return AnsiString();
    return "select name from sqlite_master where type in ('table', 'view') and name not like 'sqlite\\_%' escape "
           "'\\' and name like :P order by name";
  }
  // The one catalog of a connection.
  std::vector<AnsiString> Names(TNameKind AKind, const TRunSQL& ARun, const TBindValue& APattern) const override {
    if (AKind == nkCatalogs) return {"main"};
    return TDriver::Names(AKind, ARun, APattern);
  }
  AnsiString PrimaryKeyQuery() const override {
    return "select name from pragma_table_info(:T) where pk > 0 order by pk";
  }
  AnsiString MetadataQuery(TZMetadataType AType) const override {
    switch (AType) {
      case mdTables:
        return "select null as TABLE_CAT, null as TABLE_SCHEM, name as TABLE_NAME, upper(type) as TABLE_TYPE, "
               "null as REMARKS from sqlite_master where type in ('table', 'view') and name not like 'sqlite\\_%' "
               "escape '\\' and name like :TABLE order by name";
      case mdColumns:
        return "select null as TABLE_CAT, null as TABLE_SCHEM, m.name as TABLE_NAME, c.name as COLUMN_NAME, "
               "c.type as TYPE_NAME, null as COLUMN_SIZE, null as DECIMAL_DIGITS, case when c.\"notnull\" = 0 "
               "then 'YES' else 'NO' end as IS_NULLABLE, c.cid + 1 as ORDINAL_POSITION from sqlite_master m, "
               "pragma_table_info(m.name) c where m.type in ('table', 'view') and m.name like :TABLE and "
               "c.name like :COLUMN order by m.name, c.cid";
      case mdPrimaryKeys:
        return "select null as TABLE_CAT, null as TABLE_SCHEM, m.name as TABLE_NAME, c.name as COLUMN_NAME, "
               "c.pk as KEY_SEQ, null as PK_NAME from sqlite_master m, pragma_table_info(m.name) c where m.type = "
               "'table' and m.name like :TABLE and c.pk > 0 order by m.name, c.pk";
      case mdCatalogs: return "select name as TABLE_CAT from pragma_database_list order by seq";
      default: return AnsiString();
    }
  }
  // The counters of AUTOINCREMENT tables (sqlite_sequence) serve as
  // sequences.
  AnsiString SequenceSQL(const AnsiString& AName, Integer ABlockSize, bool ANext) const override {
    if (ANext)
      return "UPDATE sqlite_sequence SET seq = seq + " + IntToStr(ABlockSize) + " WHERE name = " + QuotedStr(AName);
    return "SELECT seq FROM sqlite_sequence WHERE name = " + QuotedStr(AName);
  }
  // A counter that is not there yet starts with the block.
  std::unique_ptr<TResultSet> ReadSequence(const TRunSQL& ARun, const AnsiString& AName, Integer ABlockSize,
                                           bool ANext) const override {
    const TBindValue name{AName, ftString};
    const TBindValue block{static_cast<Int64>(ABlockSize), ftLargeint};
    Int64 rows = 0;
    if (ANext) {
      ARun("update sqlite_sequence set seq = seq + :B where name = :N", {block, name}, rows);
      if (rows == 0) ARun("insert into sqlite_sequence (name, seq) values (:N, :B)", {name, block}, rows);
    }
    return ARun("select seq from sqlite_sequence where name = :N", {name}, rows);
  }
};

constinit const TSQLiteDriver kSQLiteDriver{};

}  // namespace

const TDialect sdSQLite = &kSQLiteDriver;

}  // namespace zdbc
