// The SQLite driver over libsqlite3 (a database file, no server).  Dates
// are kept as ISO texts; values are read by their storage class.  The
// column types come from the declared types of the table (an expression's
// from its first value), widened where the values of rows read whole are
// of other kinds (a REAL in an INTEGER column, texts in a column without a
// type), so that no value is cut.
#include <sqlite3.h>

#include <cstring>

#include "platform/rtl/sysutils.h"
#include "platform/sql/zdbc.h"

namespace zdbc {

namespace {

// The functions called: X(member, function).
#define VP_SQLITE_FUNCTIONS(X)                  \
  X(open_v2, sqlite3_open_v2)                   \
  X(close_v2, sqlite3_close_v2)                 \
  X(errmsg, sqlite3_errmsg)                     \
  X(extended_errcode, sqlite3_extended_errcode) \
  X(prepare_v2, sqlite3_prepare_v2)             \
  X(step, sqlite3_step)                         \
  X(reset, sqlite3_reset)                       \
  X(clear_bindings, sqlite3_clear_bindings)     \
  X(finalize, sqlite3_finalize)                 \
  X(bind_null, sqlite3_bind_null)               \
  X(bind_int64, sqlite3_bind_int64)             \
  X(bind_double, sqlite3_bind_double)           \
  X(bind_text, sqlite3_bind_text)               \
  X(bind_blob, sqlite3_bind_blob)               \
  X(column_count, sqlite3_column_count)         \
  X(column_name, sqlite3_column_name)           \
  X(column_decltype, sqlite3_column_decltype)   \
  X(column_type, sqlite3_column_type)           \
  X(column_int64, sqlite3_column_int64)         \
  X(column_double, sqlite3_column_double)       \
  X(column_text, sqlite3_column_text)           \
  X(column_blob, sqlite3_column_blob)           \
  X(column_bytes, sqlite3_column_bytes)         \
  X(changes, sqlite3_changes)                   \
  X(libversion, sqlite3_libversion)             \
  X(busy_timeout, sqlite3_busy_timeout)         \
  X(stmt_readonly, sqlite3_stmt_readonly)
// Those a library may be built without (nil there).
#define VP_SQLITE_LATER_FUNCTIONS(X) X(column_table_name, sqlite3_column_table_name)

struct TSQLiteApi {
  VP_SQLITE_FUNCTIONS(VP_LAZY_NAMED_MEMBER)
  VP_SQLITE_LATER_FUNCTIONS(VP_LAZY_NAMED_MEMBER)
};

// The library and its functions, loaded at the first connection (a
// library that did not load is tried again at the next).
const TSQLiteApi& SQLiteApi(const AnsiString& ALocation) {
  static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_SQLITE_FUNCTIONS(VP_LAZY_NAMED_SYMBOL)
                                                            VP_SQLITE_LATER_FUNCTIONS(VP_LAZY_OPTIONAL_SYMBOL)};
  static const TSQLiteApi api =
      OpenClientLibrary<TSQLiteApi>({"libsqlite3.so.0", "libsqlite3.so"}, ALocation, kSymbols);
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

// The storage classes a column's values were met in (a bit per class).
constexpr unsigned Seen(int AClass) { return 1u << AClass; }

// The field type that holds every value of a column whole, from its
// declared type (if any) and the storage classes of its values: SQLite
// keeps any value in any column, and files written by other programs do.
TFieldType TypeForValues(const TColumnInfo& AInfo, bool ADeclared, unsigned ASeen) {
  const unsigned text = Seen(SQLITE_TEXT), real = Seen(SQLITE_FLOAT), blob = Seen(SQLITE_BLOB);
  if (!ADeclared) {
    if (ASeen == 0 || (ASeen & text)) return ftMemo;
    if (ASeen == blob) return ftBlob;
    if (ASeen & blob) return ftMemo;
    return ASeen & real ? ftFloat : ftLargeint;
  }
  switch (AInfo.Type) {
    case ftLargeint:
    case ftInteger:
    case ftSmallint:
      if (ASeen & (text | blob)) return ftMemo;
      return ASeen & real ? ftFloat : AInfo.Type;
    case ftFloat:
    case ftBCD:
    case ftFMTBcd: return ASeen & (text | blob) ? ftMemo : AInfo.Type;
    default: return AInfo.Type;
  }
}

class TSQLiteResult : public TResultSet {
 public:
  // AConnection: a stream's connection, which it holds while rows are on
  // the way (nil: the rows are read by a dataset that keeps them).
  TSQLiteResult(const TSQLiteApi& AApi, sqlite3* ADb, sqlite3_stmt* AStmt, bool AHasRow,
                std::vector<TColumnInfo> AColumns, TDriverConnection* AConnection)
      : FApi(AApi), FDb(ADb), FStmt(AStmt), FPending(AHasRow), FConnection(AConnection) {
    FColumns = std::move(AColumns);
    if (!AHasRow) FConnection = nullptr;
    if (FConnection) FConnection->HoldFor(this);
  }
  ~TSQLiteResult() override {
    if (FConnection) FConnection->Release(this);
    FApi.reset(FStmt);
  }
  bool Next() override {
    if (FAhead.Active()) return FAhead.Next();
    return Step();
  }
  Variant Value(Integer AColumn) override {
    if (FAhead.Active()) return FAhead.Value(AColumn);
    return RowValue(AColumn);
  }
  // The rest of the rows into memory: the connection is about to change
  // what the statement reads.
  void ReadAhead() override {
    if (!FConnection || FAhead.Active()) return;
    FAhead.Fill(FColumns.size(), FOnRow, [this] { return Step(); },
                [this](Integer AColumn) { return RowValue(AColumn); });
  }

 private:
  bool Step() {
    if (FPending) {
      FPending = false;
      FOnRow = true;
      return true;
    }
    FOnRow = false;
    if (FDone) return false;
    const int rc = FApi.step(FStmt);
    if (rc == SQLITE_ROW) {
      FOnRow = true;
      return true;
    }
    FDone = true;
    if (FConnection) {
      FConnection->Release(this);
      FConnection = nullptr;
    }
    if (rc != SQLITE_DONE) RaiseSQLError(FApi.errmsg(FDb), rc);
    return false;
  }

  AnsiString Text(Integer AColumn) const {
    const auto* p = reinterpret_cast<const char*>(FApi.column_text(FStmt, AColumn));
    return AnsiString(p ? p : "", static_cast<std::size_t>(FApi.column_bytes(FStmt, AColumn)));
  }

  // A value read by its storage class and given in the column's type; one
  // the type cannot hold whole comes as its text, which the dataset
  // refuses naming the field (a stream's type is its first row's).
  Variant RowValue(Integer AColumn) {
    const int type = FApi.column_type(FStmt, AColumn);
    if (type == SQLITE_NULL) return Variant::Null();
    const TColumnInfo& info = FColumns[static_cast<std::size_t>(AColumn)];
    switch (info.Type) {
      case ftBoolean:
        if (type == SQLITE_TEXT) {
          const AnsiString t = Text(AColumn);
          return !t.empty() && std::strchr("TtYy1", t[0]) != nullptr;
        }
        return FApi.column_double(FStmt, AColumn) != 0;
      case ftLargeint:
      case ftInteger:
      case ftSmallint:
        if (type == SQLITE_INTEGER) return static_cast<Int64>(FApi.column_int64(FStmt, AColumn));
        return Text(AColumn);
      case ftFloat:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return FApi.column_double(FStmt, AColumn);
        return Text(AColumn);
      case ftBCD:
        if (type == SQLITE_INTEGER) {
          const Int64 v = FApi.column_int64(FStmt, AColumn);
          if (v > -922337203685477 && v < 922337203685477) return Currency{v * Currency::Scale};
          return Text(AColumn);
        }
        // The dataset makes it Currency (and names the field when it cannot).
        if (type == SQLITE_FLOAT) return FApi.column_double(FStmt, AColumn);
        return DecimalValue(Text(AColumn), ftBCD);
      case ftFMTBcd:
        if (type == SQLITE_INTEGER) return static_cast<Int64>(FApi.column_int64(FStmt, AColumn));
        if (type == SQLITE_FLOAT) return FApi.column_double(FStmt, AColumn);
        return Text(AColumn);
      case ftDate:
      case ftTime:
      case ftDateTime: {
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
          return Variant::FromDate(StampOfDays(FApi.column_double(FStmt, AColumn) - kJulianDay1899));
        // A text of another form ("02.01.2024", "") is no date: Null.
        const auto* p = reinterpret_cast<const char*>(FApi.column_text(FStmt, AColumn));
        TDateTime value = 0;
        if (p && TryISOToDate(std::string_view(p, static_cast<std::size_t>(FApi.column_bytes(FStmt, AColumn))), value))
          return Variant::FromDate(value);
        return Variant::Null();
      }
      case ftBlob: {
        const void* p = FApi.column_blob(FStmt, AColumn);
        return AnsiString(static_cast<const char*>(p), static_cast<std::size_t>(FApi.column_bytes(FStmt, AColumn)));
      }
      default:
        if (type == SQLITE_BLOB) {
          const void* p = FApi.column_blob(FStmt, AColumn);
          return AnsiString(static_cast<const char*>(p), static_cast<std::size_t>(FApi.column_bytes(FStmt, AColumn)));
        }
        return Text(AColumn);
    }
  }

  // The Julian day of 1899-12-30 00:00.
  static constexpr double kJulianDay1899 = 2415018.5;

  const TSQLiteApi& FApi;
  sqlite3* FDb;
  sqlite3_stmt* FStmt;
  bool FPending;
  bool FDone = false;
  bool FOnRow = false;
  TDriverConnection* FConnection;
  TRowsAhead FAhead;
};

class TSQLiteStatement : public TStatement {
 public:
  TSQLiteStatement(const TSQLiteApi& AApi, sqlite3* ADb, sqlite3_stmt* AStmt, TDriverConnection& AConnection)
      : FApi(AApi), FDb(ADb), FStmt(AStmt), FConnection(AConnection) {}
  ~TSQLiteStatement() override { FApi.finalize(FStmt); }
  std::unique_ptr<TResultSet> Execute(const std::vector<TBindValue>& AParams, Int64& ARowsAffected) override {
    // A statement that writes would change what open streams have still
    // to give: they read it first.
    const bool reads = FApi.stmt_readonly(FStmt) != 0;
    if (!reads) FConnection.Settle();
    FApi.reset(FStmt);
    FApi.clear_bindings(FStmt);
    for (std::size_t i = 0; i < AParams.size(); ++i) BindParam(static_cast<int>(i) + 1, AParams[i]);
    int rc = Step();
    const int count = FApi.column_count(FStmt);
    if (count == 0) {
      ARowsAffected = FApi.changes(FDb);
      FApi.reset(FStmt);
      return nullptr;
    }
    ARowsAffected = -1;
    std::vector<TColumnInfo> columns;
    std::vector<bool> declared;
    for (int c = 0; c < count; ++c) {
      TColumnInfo info;
      const char* decl = FApi.column_decltype(FStmt, c);
      declared.push_back(decl != nullptr);
      const char* table = FApi.column_table_name ? FApi.column_table_name(FStmt, c) : nullptr;
      if (decl) {
        info = ColumnFromDeclared(decl);
      } else if (table) {
        // A column declared without a type holds values of any kind: text.
        info.Type = ftMemo;
      } else {
        switch (rc == SQLITE_ROW ? FApi.column_type(FStmt, c) : SQLITE_TEXT) {
          case SQLITE_INTEGER: info.Type = ftLargeint; break;
          case SQLITE_FLOAT: info.Type = ftFloat; break;
          case SQLITE_BLOB: info.Type = ftBlob; break;
          default: info.Type = ftMemo; break;
        }
      }
      info.Name = FApi.column_name(FStmt, c);
      if (table) info.TableName = table;
      columns.push_back(std::move(info));
    }
    // Rows read whole: the kinds of all their values decide the types (a
    // query that only reads is run once more for them); a stream's are
    // its first row's.
    if (!Streaming() && reads && rc == SQLITE_ROW) {
      std::vector<unsigned> seen(static_cast<std::size_t>(count), 0);
      do {
        for (int c = 0; c < count; ++c) seen[static_cast<std::size_t>(c)] |= Seen(FApi.column_type(FStmt, c));
      } while ((rc = Step()) == SQLITE_ROW);
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const unsigned kinds = seen[c] & ~Seen(SQLITE_NULL);
        const TFieldType type = TypeForValues(columns[c], declared[c], kinds);
        if (type == columns[c].Type) continue;
        columns[c].Type = type;
        columns[c].Size = 0;
      }
      FApi.reset(FStmt);
      rc = Step();
    }
    return std::make_unique<TSQLiteResult>(FApi, FDb, FStmt, rc == SQLITE_ROW, std::move(columns),
                                           Streaming() ? &FConnection : nullptr);
  }

 private:
  // One step; an error resets the statement and raises.
  int Step() {
    const int rc = FApi.step(FStmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      const AnsiString message = FApi.errmsg(FDb);
      const int code = FApi.extended_errcode(FDb);
      FApi.reset(FStmt);
      RaiseSQLError(message, code);
    }
    return rc;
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
  TDriverConnection& FConnection;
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
    // How long a statement waits for a file another connection holds
    // locked before it fails with "database is locked": 5 s, or the
    // milliseconds of the property "busytimeout".
    FApi.busy_timeout(FDb, StrToIntDef(AParams.Property("busytimeout"), 5000));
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
    return std::make_unique<TSQLiteStatement>(FApi, FDb, stmt, *this);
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
    Settle();
    TDriverConnection::Execute("commit");
    TDriverConnection::Execute("begin");
  }
  void Rollback() override {
    if (FAutoCommit) return;
    Settle();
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
