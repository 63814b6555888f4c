// The SQLite driver over libsqlite3 (a database file, no server).  Dates
// are kept as ISO texts; values are read by their storage class.  The
// column types come from the declared types of the table (an expression's
// from its first value).  Rows a dataset keeps are read once, their types
// widened where a value needs it (a REAL in an INTEGER column, texts in a
// column without a type, a text longer than its VARCHAR): a row that does
// not fit the types read so far starts the rows again in wider types, so
// that no value is cut.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/invariant.h"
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
  X(stmt_readonly, sqlite3_stmt_readonly)       \
  X(get_autocommit, sqlite3_get_autocommit)     \
  X(exec, sqlite3_exec)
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
  // The sizes as written, bounded (a file may declare any number).
  Int64 a = 0, b = 0;
  const std::size_t paren = decl.find('(');
  if (paren != AnsiString::npos) {
    char* end = nullptr;
    a = std::clamp<Int64>(std::strtoll(decl.c_str() + paren + 1, &end, 10), 0, 1 << 30);
    while (*end == ' ') ++end;
    if (*end == ',') b = std::clamp<Int64>(std::strtoll(end + 1, nullptr, 10), 0, 1 << 30);
  }
  auto has = [&](const char* AWord) { return decl.find(AWord) != AnsiString::npos; };
  if (has("BOOL")) c.Type = ftBoolean;
  else if (has("INT")) c.Type = ftLargeint;
  else if (has("NUMERIC") || has("DECIMAL")) {
    c.Precision = a ? static_cast<Integer>(std::min<Int64>(a, 1000)) : 18;
    c.Scale = static_cast<Integer>(std::min<Int64>(b, 1000));
    if (paren == AnsiString::npos)
      c.Type = ftFloat;
    else
      SetNumericType(c);
  } else if (has("REAL") || has("FLOA") || has("DOUB")) c.Type = ftFloat;
  else if (has("DATETIME") || has("TIMESTAMP")) c.Type = ftDateTime;
  else if (has("DATE")) c.Type = ftDate;
  else if (has("TIME")) c.Type = ftTime;
  else if (has("BLOB") || has("BINARY")) c.Type = ftBlob;
  else if (has("CHAR") && paren != AnsiString::npos && a > 0) SetTextType(c, a * 4);
  else c.Type = ftMemo;
  return c;
}

// Whether values of a column of the type may be held other than the file
// holds them (TSQLiteResult::Inexact): dates, which are texts or Julian
// days; texts and blobs, which may be of the other storage class.
bool MayDiffer(TFieldType AType) {
  return AType == ftDate || AType == ftTime || AType == ftDateTime || AType == ftString || AType == ftMemo ||
         AType == ftBlob;
}

class TSQLiteConnection;

// What a column's values were met as: a bit per storage class, and the
// values that a type of the declared kind could not hold whole.
constexpr unsigned Seen(int AClass) { return 1u << AClass; }
constexpr unsigned kLongText = 1u << 8;  // a text longer than a declared VARCHAR(n)
constexpr unsigned kWideInt = 1u << 9;   // an integer past 32 bits
constexpr unsigned kPastCurrency = 1u << 10;  // a number past Currency's range
constexpr unsigned kPastDecimal = 1u << 11;   // a float past the exact-decimal field's digits
constexpr unsigned kBigInt = 1u << 12;        // an integer no double holds exactly (past 2^53)
constexpr unsigned kNotFlag = 1u << 13;       // an integer other than 0 and 1 in a Boolean column

// Whether a double holds an integer exactly.
bool FitsDouble(Int64 AValue) {
  constexpr Int64 kExact = Int64{1} << 53;
  return AValue >= -kExact && AValue <= kExact;
}

// What a number of a NUMERIC/DECIMAL column holds beyond the exact field
// types: past Currency (an exact-decimal field keeps it), or past the
// exact-decimal field's digits (a float field does).
unsigned BeyondExact(int AKind, Int64 AInt, double AFloat) {
  if (AKind == SQLITE_INTEGER) return AInt > -922337203685477 && AInt < 922337203685477 ? 0 : kPastCurrency;
  if (!(std::fabs(AFloat) < 1e60)) return kPastDecimal;
  if (!(std::fabs(AFloat) < 922337203685477.0)) return kPastCurrency;
  // More decimals than a Currency keeps: the exact-decimal field keeps
  // its shortest text.
  return static_cast<double>(std::llround(AFloat * 10000)) / 10000 == AFloat ? 0 : kPastCurrency;
}

// The field type that holds every value of a column whole, from its
// declared type (if any) and what its values were met as: SQLite keeps
// any value in any column, and files written by other programs do.
TFieldType TypeForValues(const TColumnInfo& AInfo, bool ADeclared, unsigned ASeen) {
  const unsigned text = Seen(SQLITE_TEXT), real = Seen(SQLITE_FLOAT), blob = Seen(SQLITE_BLOB);
  if (!ADeclared) {
    if (ASeen == 0 || (ASeen & text)) return ftMemo;
    if (ASeen == blob) return ftBlob;
    if (ASeen & blob) return ftMemo;
    return ASeen & real ? ftFloat : ftLargeint;
  }
  TFieldType type = AInfo.Type;
  if (type == ftInteger && (ASeen & kWideInt)) type = ftLargeint;
  switch (type) {
    case ftLargeint:
    case ftInteger:
    case ftSmallint:
      if (ASeen & (text | blob)) return ftMemo;
      // Reals beside integers a double cannot hold: the exact decimals
      // of both.
      if (ASeen & real) return ASeen & kBigInt ? ftFMTBcd : ftFloat;
      return type;
    case ftBCD:
    case ftFMTBcd:
      if (ASeen & (text | blob)) return ftMemo;
      if (ASeen & kPastDecimal) return ftFloat;
      return ASeen & kPastCurrency ? ftFMTBcd : type;
    case ftFloat:
      if (ASeen & (text | blob)) return ftMemo;
      return ASeen & kBigInt ? ftFMTBcd : type;
    case ftBoolean:
      if (ASeen & (text | blob)) return ftMemo;
      if (ASeen & real) return ftFloat;
      return ASeen & kNotFlag ? ftLargeint : type;
    case ftString: return ASeen & kLongText ? ftMemo : type;
    default: return type;
  }
}

// Whether a date's text has the form the dataset writes (DateToSQL):
// "yyyy-mm-dd", "hh:nn:ss.zzz", "yyyy-mm-dd hh:nn:ss.zzz".
bool WrittenForm(std::string_view AText, TFieldType AType) {
  const std::string_view form = AType == ftDate   ? "0000-00-00"
                                : AType == ftTime ? "00:00:00.000"
                                                  : "0000-00-00 00:00:00.000";
  if (AText.size() != form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i)
    if (form[i] == '0' ? !(AText[i] >= '0' && AText[i] <= '9') : AText[i] != form[i]) return false;
  return true;
}

class TSQLiteResult : public TResultSet {
 public:
  // AColumns: as declared (ADeclared: whether a column has a declared
  // type); AReads: the statement only reads (it may run again).
  // AConnection: a stream's connection, which it holds while rows are on
  // the way (nil: the rows are read by a dataset that keeps them).
  TSQLiteResult(const TSQLiteApi& AApi, sqlite3* ADb, sqlite3_stmt* AStmt, bool AHasRow,
                std::vector<TColumnInfo> AColumns, std::vector<bool> ADeclared, bool AReads,
                TDriverConnection* AConnection)
      : FApi(AApi),
        FDb(ADb),
        FStmt(AStmt),
        FPending(AHasRow),
        FReads(AReads),
        FConnection(AConnection),
        FDeclared(std::move(ADeclared)),
        FKinds(AColumns.size(), SQLITE_NULL),
        FDateInexact(AColumns.size(), kUnknown) {
    FColumns = std::move(AColumns);
    for (TColumnInfo& column : FColumns) column.MayBeInexact = MayDiffer(column.Type);
    if (!AHasRow) FConnection = nullptr;
    if (FConnection) FConnection->HoldFor(this);
    if (AHasRow) NoteRow();
  }
  ~TSQLiteResult() override {
    if (FConnection) FConnection->Release(this);
    FApi.reset(FStmt);
    EndSnapshot();
  }
  bool Next() override {
    if (FAhead.Active()) return FAhead.Next();
    if (!Step()) return false;
    if (!FMisfit || FPasses > 1) return true;
    // A value the types read so far cannot hold: the rest of the rows are
    // read only to learn what their values need, so that the next read
    // (Retype) is the last; outside a transaction one begins here, so that
    // it reads the rows of this one (no writer changes them between).
    if (FApi.get_autocommit(FDb) && FApi.exec(FDb, "begin", nullptr, nullptr, nullptr) == SQLITE_OK)
      FSnapshot = true;
    while (Step()) {
    }
    return false;
  }
  // A value the dataset would write back otherwise than the file holds
  // it: a text in a blob field or a blob in a text field (written back in
  // the other storage class), a date that is a Julian day (written back as
  // a text), a text of another form, or one that says more than a date
  // field keeps (digits past the millisecond, a zone); such a text of no
  // calendar reads as Null.
  bool Inexact(Integer AColumn) override {
    const std::size_t c = static_cast<std::size_t>(AColumn);
    if (FAhead.Active() || FKinds[c] == SQLITE_NULL) return false;
    const TFieldType type = FColumns[c].Type;
    if (type == ftBlob) return FKinds[c] != SQLITE_BLOB;
    if (type == ftString || type == ftMemo) return FKinds[c] != SQLITE_TEXT;
    if (type != ftDate && type != ftTime && type != ftDateTime) return false;
    if (FKinds[c] != SQLITE_TEXT) return true;
    // (Known since the value was read: FillRow reads it first.)
    TCell cell;
    if (FDateInexact[c] == kUnknown) CellOf(AColumn, cell);
    return FDateInexact[c] != 0;
  }
  Variant Value(Integer AColumn) override {
    if (FAhead.Active()) return FAhead.Value(AColumn);
    return RowValue(AColumn);
  }
  bool Cell(Integer AColumn, TCell& ACell) override { return !FAhead.Active() && CellOf(AColumn, ACell); }
  // The rest of the rows into memory: the connection is about to change
  // what the statement reads.
  void ReadAhead() override {
    if (!FConnection || FAhead.Active()) return;
    FAhead.Fill(FColumns.size(), FOnRow, [this] { return Step(); },
                [this](Integer AColumn) { return RowValue(AColumn); });
  }
  // The types of the rows kept: those of what the first row holds, widened
  // as later rows need.  (A statement that writes runs once: its types are
  // a stream's.)
  void KeepWhole() override {
    if (!FReads) return;
    FWhole = true;
    FPasses = 1;
    FDeclaredColumns = FColumns;
    FSeen.assign(FColumns.size(), 0);
    if (FPending) {
      NoteRow();
      FMisfit = false;
      Widen();
    }
  }
  bool Retype() override {
    if (!FMisfit || FPasses > 1) {
      EndSnapshot();
      return false;
    }
    FMisfit = false;
    Widen();
    // The rows from the start, in types that hold every value the first
    // read met (the same rows: a transaction holds them).
    ++FPasses;
    VP_INVARIANT(FPasses <= 2, "a kept SQLite result is read at most twice");
    FApi.reset(FStmt);
    FDone = false;
    FPending = false;
    const int rc = FApi.step(FStmt);
    if (rc == SQLITE_ROW) {
      FPending = true;
      NoteRow();
    } else {
      FDone = true;
      if (rc != SQLITE_DONE) RaiseSQLError(FApi.errmsg(FDb), rc);
    }
    return true;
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
      NoteRow();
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

  // Ends the transaction begun for the second read (it only read).
  void EndSnapshot() {
    if (!FSnapshot) return;
    FSnapshot = false;
    FApi.reset(FStmt);
    FApi.exec(FDb, "commit", nullptr, nullptr, nullptr);
  }

  // The storage classes of the row just reached; for rows kept whole,
  // what its values were met as, and whether one of them does not fit its
  // column's type (FMisfit).
  void NoteRow() {
    for (std::size_t c = 0; c < FKinds.size(); ++c) {
      const int kind = FApi.column_type(FStmt, static_cast<int>(c));
      FKinds[c] = kind;
      FDateInexact[c] = kUnknown;
      if (!FWhole || kind == SQLITE_NULL) continue;
      unsigned met = Seen(kind);
      const TColumnInfo& declared = FDeclaredColumns[c];
      if (declared.Type == ftString && FApi.column_bytes(FStmt, static_cast<int>(c)) > declared.Size)
        met |= kLongText;
      if (kind == SQLITE_INTEGER) {
        const Int64 v = FApi.column_int64(FStmt, static_cast<int>(c));
        if (declared.Type == ftInteger && v != static_cast<Integer>(v)) met |= kWideInt;
        if (!FitsDouble(v)) met |= kBigInt;
        if (declared.Type == ftBoolean && v != 0 && v != 1) met |= kNotFlag;
      }
      if ((declared.Type == ftBCD || declared.Type == ftFMTBcd) && (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT))
        met |= BeyondExact(kind, FApi.column_int64(FStmt, static_cast<int>(c)),
                           FApi.column_double(FStmt, static_cast<int>(c)));
      if ((FSeen[c] | met) == FSeen[c]) continue;
      FSeen[c] |= met;
      if (TypeForValues(declared, FDeclared[c], FSeen[c]) != FColumns[c].Type) FMisfit = true;
    }
  }
  // The types of the rows kept from what their values were met as.
  void Widen() {
    for (std::size_t c = 0; c < FColumns.size(); ++c) {
      const TFieldType type = TypeForValues(FDeclaredColumns[c], FDeclared[c], FSeen[c]);
      if (type == FColumns[c].Type) continue;
      FColumns[c].Type = type;
      FColumns[c].Size = 0;
      FColumns[c].MayBeInexact = MayDiffer(type);
      // Numbers past a NUMERIC(p,s)'s digits: as many as they have.
      if (type == ftFMTBcd) FColumns[c].Precision = 0;
    }
  }

  std::string_view Bytes(Integer AColumn, bool ABlob) const {
    const void* p = ABlob ? FApi.column_blob(FStmt, AColumn) : FApi.column_text(FStmt, AColumn);
    if (!p) return {};
    return {static_cast<const char*>(p), static_cast<std::size_t>(FApi.column_bytes(FStmt, AColumn))};
  }
  AnsiString Text(Integer AColumn) const { return AnsiString(Bytes(AColumn, false)); }

  // A value read by its storage class, where its column's type holds it
  // as it is; false for one to be converted (RowValue).
  bool CellOf(Integer AColumn, TCell& ACell) const {
    const int kind = FKinds[static_cast<std::size_t>(AColumn)];
    if (kind == SQLITE_NULL) {
      ACell.Kind = TCell::ckNull;
      return true;
    }
    switch (FColumns[static_cast<std::size_t>(AColumn)].Type) {
      case ftLargeint:
      case ftInteger:
      case ftSmallint:
      case ftBCD:
        if (kind == SQLITE_INTEGER) {
          ACell.Kind = TCell::ckInteger;
          ACell.Int = FApi.column_int64(FStmt, AColumn);
          return true;
        }
        if (kind != SQLITE_FLOAT || FColumns[static_cast<std::size_t>(AColumn)].Type != ftBCD) return false;
        ACell.Kind = TCell::ckFloat;
        ACell.Float = FApi.column_double(FStmt, AColumn);
        return true;
      case ftFloat:
        if (kind != SQLITE_INTEGER && kind != SQLITE_FLOAT) return false;
        ACell.Kind = TCell::ckFloat;
        ACell.Float = FApi.column_double(FStmt, AColumn);
        return true;
      case ftDate:
      case ftTime:
      case ftDateTime:
        if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) {
          // A Julian day; a number outside the days of the years 1 to
          // 9999 (a Unix time, a negative number) is no date: Null, unread.
          const double day = FApi.column_double(FStmt, AColumn);
          if (!(day >= kJulianDay1 && day < kJulianDay10000)) {
            ACell.Kind = TCell::ckNull;
            return true;
          }
          ACell.Kind = TCell::ckFloat;
          ACell.Float = StampOfDays(day - kJulianDay1899);
          return true;
        }
        // A text of another form ("02.01.2024", "") is no date: Null.  One
        // that is not of the form the dataset writes (or says more than a
        // date keeps) is inexact (Inexact).
        {
          const std::string_view text = Bytes(AColumn, kind == SQLITE_BLOB);
          bool cut = false;
          const bool read = TryISOToDate(text, ACell.Float, &cut);
          ACell.Kind = read ? TCell::ckFloat : TCell::ckNull;
          FDateInexact[static_cast<std::size_t>(AColumn)] =
              !read || cut || kind != SQLITE_TEXT ||
              !WrittenForm(text, FColumns[static_cast<std::size_t>(AColumn)].Type);
        }
        return true;
      case ftString:
      case ftMemo:
      case ftBlob:
        ACell.Kind = TCell::ckText;
        ACell.Text = Bytes(AColumn, kind == SQLITE_BLOB || FColumns[static_cast<std::size_t>(AColumn)].Type == ftBlob);
        return true;
      default: return false;
    }
  }

  // A value given in the column's type; one the type cannot hold whole
  // comes as its text, which the dataset refuses naming the field (a
  // stream's types are its first row's).
  Variant RowValue(Integer AColumn) const {
    const TFieldType type = FColumns[static_cast<std::size_t>(AColumn)].Type;
    TCell cell;
    if (CellOf(AColumn, cell)) {
      switch (cell.Kind) {
        case TCell::ckNull: return Variant::Null();
        case TCell::ckInteger:
          if (type != ftBCD) return cell.Int;
          if (cell.Int > -922337203685477 && cell.Int < 922337203685477) return Currency{cell.Int * Currency::Scale};
          return Text(AColumn);
        case TCell::ckFloat:
          if (type == ftDate || type == ftTime || type == ftDateTime) return Variant::FromDate(cell.Float);
          // A float in an exact column: the dataset makes it Currency (and
          // names the field when it cannot).
          return cell.Float;
        case TCell::ckText: return AnsiString(cell.Text);
      }
    }
    const int kind = FKinds[static_cast<std::size_t>(AColumn)];
    switch (type) {
      case ftBoolean:
        if (kind == SQLITE_TEXT) {
          const std::string_view t = Bytes(AColumn, false);
          return !t.empty() && std::strchr("TtYy1", t[0]) != nullptr;
        }
        return FApi.column_double(FStmt, AColumn) != 0;
      case ftBCD: return DecimalValue(Bytes(AColumn, false), ftBCD);
      case ftFMTBcd:
        if (kind == SQLITE_INTEGER) return static_cast<Int64>(FApi.column_int64(FStmt, AColumn));
        if (kind == SQLITE_FLOAT) return FApi.column_double(FStmt, AColumn);
        return Text(AColumn);
      default: return Text(AColumn);
    }
  }

  // The Julian day of 1899-12-30 00:00.
  static constexpr double kJulianDay1899 = 2415018.5;
  // Those of 0001-01-01 and 10000-01-01 00:00.
  static constexpr double kJulianDay1 = 1721425.5;
  static constexpr double kJulianDay10000 = 5373484.5;

  const TSQLiteApi& FApi;
  sqlite3* FDb;
  sqlite3_stmt* FStmt;
  bool FPending;
  bool FReads;
  bool FDone = false;
  bool FOnRow = false;
  // Rows kept whole (KeepWhole): the columns as declared, what the values
  // of each were met as, and whether the row reached holds a value that
  // its column's type cannot hold.
  bool FWhole = false;
  bool FMisfit = false;
  // The reads of the rows kept whole so far, and whether a transaction
  // begun here holds the rows between them.
  int FPasses = 0;
  bool FSnapshot = false;
  TDriverConnection* FConnection;
  std::vector<bool> FDeclared;
  std::vector<TColumnInfo> FDeclaredColumns;
  std::vector<unsigned> FSeen;
  // The storage class of each value of the current row, and whether a
  // date read from a text is inexact (kUnknown until it is read).
  std::vector<int> FKinds;
  static constexpr char kUnknown = 2;
  mutable std::vector<char> FDateInexact;
  TRowsAhead FAhead;
};

class TSQLiteStatement : public TStatement {
 public:
  // AConnection is AOwner (a base it cannot be told of here).
  TSQLiteStatement(const TSQLiteApi& AApi, sqlite3* ADb, sqlite3_stmt* AStmt, TDriverConnection& AConnection,
                   TSQLiteConnection& AOwner)
      : FApi(AApi), FDb(ADb), FStmt(AStmt), FConnection(AConnection), FOwner(AOwner) {}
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
    return std::make_unique<TSQLiteResult>(FApi, FDb, FStmt, rc == SQLITE_ROW, std::move(columns), std::move(declared),
                                           reads, Streaming() ? &FConnection : nullptr);
  }

 private:
  // One step; an error resets the statement and raises.
  int Step();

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
  TSQLiteConnection& FOwner;
};

class TSQLiteConnection : public TDriverConnection {
 public:
  explicit TSQLiteConnection(const TConnectParams& AParams) : FApi(SQLiteApi(AParams.LibraryLocation)) {
    // A connection is used by one thread at a time (script code runs on the
    // main thread only): the library's locks around each call are left out.
    const int rc = FApi.open_v2(AParams.Database.c_str(), &FDb,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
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
    return std::make_unique<TSQLiteStatement>(FApi, FDb, stmt, *this, *this);
  }
  void SetAutoCommit(bool AValue) override {
    if (AValue == FAutoCommit) return;
    if (AValue) {
      // What the transaction did stays (or the engine's rollback is said).
      FAutoCommit = true;
      EndCommitted();
    } else {
      ForgetLost();
      TDriverConnection::Execute("begin");
      FAutoCommit = false;
    }
  }
  void Commit() override {
    if (FAutoCommit) return;
    // A new transaction follows, whether the commit went through or not.
    try {
      EndCommitted();
    } catch (...) {
      if (FApi.get_autocommit(FDb)) FApi.exec(FDb, "begin", nullptr, nullptr, nullptr);
      throw;
    }
    if (FApi.get_autocommit(FDb)) TDriverConnection::Execute("begin");
  }
  void Rollback() override {
    if (FAutoCommit) return;
    Settle();
    ForgetLost();
    // (A transaction the engine ended already has nothing to roll back.)
    if (!FApi.get_autocommit(FDb)) TDriverConnection::Execute("rollback");
    if (FApi.get_autocommit(FDb)) TDriverConnection::Execute("begin");
  }
  // SQLite's transactions are serializable: a lower level asked for is
  // met by it, but for read uncommitted, which connections of a shared
  // cache honour.  A read-only connection refuses every change
  // (query_only).
  void SetTransactionMode(TIsolation AIsolation, bool AReadOnly) override {
    Settle();
    TDriverConnection::Execute(AnsiString("pragma read_uncommitted = ") + (AIsolation == tlReadUncommitted ? "1" : "0"));
    TDriverConnection::Execute(AnsiString("pragma query_only = ") + (AReadOnly ? "1" : "0"));
  }
  // A statement failed: an error that ends the whole transaction (a
  // conflict clause or a trigger's ROLLBACK, a full disk) leaves the
  // connection outside of it, which the next Commit says; the statements
  // until then run in a new one, which that Commit rolls back.
  void StatementFailed(const AnsiString& AMessage) {
    if (FAutoCommit || !FApi.get_autocommit(FDb)) return;
    NoteLost(AMessage);
    FApi.exec(FDb, "begin", nullptr, nullptr, nullptr);
  }
  // A statement went through: one that ended the transaction (the
  // script's own COMMIT or ROLLBACK) is followed by a new one, so that
  // what comes after belongs to a transaction that Rollback takes back.
  void StatementDone() {
    if (!FAutoCommit && FApi.get_autocommit(FDb)) FApi.exec(FDb, "begin", nullptr, nullptr, nullptr);
  }
  bool Ping() override { return FDb != nullptr; }
  AnsiString ServerVersion() override { return FApi.libversion(); }
  AnsiString ClientVersion() override { return FApi.libversion(); }

 private:
  // Commits the open transaction, or raises that the engine rolled it
  // back by itself.
  void EndCommitted() {
    Settle();
    if (Lost()) RaiseLost();
    TDriverConnection::Execute("commit");
  }

  const TSQLiteApi& FApi;
  sqlite3* FDb = nullptr;
  bool FAutoCommit = true;
};

int TSQLiteStatement::Step() {
  const int rc = FApi.step(FStmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    const AnsiString message = FApi.errmsg(FDb);
    const int code = FApi.extended_errcode(FDb);
    FApi.reset(FStmt);
    FOwner.StatementFailed(message);
    RaiseSQLError(message, code);
  }
  if (rc == SQLITE_DONE) FOwner.StatementDone();
  return rc;
}

// --- SQLite's SQL -----------------------------------------------------------------------------

class TSQLiteDriver final : public TDriver {
 public:
  std::unique_ptr<TDriverConnection> Connect(const TConnectParams& AParams) const override {
    return std::make_unique<TSQLiteConnection>(AParams);
  }
  // Whatever collation the column declares (NOCASE, RTRIM).
  AnsiString TextMatch(const AnsiString& AColumn, const AnsiString& AMarker) const override {
    return AColumn + " = " + AMarker + " collate binary";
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
