// The MariaDB/MySQL driver over libmariadb (or libmysqlclient): prepared
// statements with "?" placeholders, parameters bound as texts, numbers and
// blobs; the rows of a query are stored on the client and read as texts
// (the server's binary values converted by the client library).
#include <mysql.h>

#include <cstring>

#include "platform/rtl/sysutils.h"
#include "platform/sql/zdbc.h"

namespace zdbc {

namespace {

// The functions called: X(member, function).
#define VP_MYSQL_FUNCTIONS(X)                         \
  X(init, mysql_init)                                 \
  X(options, mysql_options)                           \
  X(real_connect, mysql_real_connect)                 \
  X(close, mysql_close)                               \
  X(error, mysql_error)                               \
  X(errnum, mysql_errno)                              \
  X(query, mysql_query)                               \
  X(autocommit, mysql_autocommit)                     \
  X(commit, mysql_commit)                             \
  X(rollback, mysql_rollback)                         \
  X(ping, mysql_ping)                                 \
  X(get_server_info, mysql_get_server_info)           \
  X(get_client_info, mysql_get_client_info)           \
  X(thread_id, mysql_thread_id)                       \
  X(stmt_init, mysql_stmt_init)                       \
  X(stmt_prepare, mysql_stmt_prepare)                 \
  X(stmt_param_count, mysql_stmt_param_count)         \
  X(stmt_bind_param, mysql_stmt_bind_param)           \
  X(stmt_execute, mysql_stmt_execute)                 \
  X(stmt_result_metadata, mysql_stmt_result_metadata) \
  X(stmt_attr_set, mysql_stmt_attr_set)               \
  X(stmt_store_result, mysql_stmt_store_result)       \
  X(stmt_bind_result, mysql_stmt_bind_result)         \
  X(stmt_fetch, mysql_stmt_fetch)                     \
  X(stmt_fetch_column, mysql_stmt_fetch_column)       \
  X(stmt_data_seek, mysql_stmt_data_seek)             \
  X(stmt_affected_rows, mysql_stmt_affected_rows)     \
  X(stmt_error, mysql_stmt_error)                     \
  X(stmt_errno, mysql_stmt_errno)                     \
  X(stmt_free_result, mysql_stmt_free_result)         \
  X(stmt_close, mysql_stmt_close)                     \
  X(stmt_next_result, mysql_stmt_next_result)         \
  X(num_fields, mysql_num_fields)                     \
  X(fetch_fields, mysql_fetch_fields)                 \
  X(free_result, mysql_free_result)                   \
  X(store_result, mysql_store_result)                 \
  X(fetch_row, mysql_fetch_row)

struct TMyApi {
  VP_MYSQL_FUNCTIONS(VP_LAZY_NAMED_MEMBER)
};

// The library and its functions, loaded at the first connection.
const TMyApi& MyApi(const AnsiString& ALocation) {
  static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_MYSQL_FUNCTIONS(VP_LAZY_NAMED_SYMBOL)};
  static const TMyApi api =
      OpenClientLibrary<TMyApi>({"libmariadb.so.3", "libmysqlclient.so.21", "libmysqlclient.so"}, ALocation, kSymbols);
  return api;
}

constexpr unsigned kBinaryCharset = 63;

TColumnInfo MyColumnOf(const MYSQL_FIELD& F) {
  TColumnInfo c;
  c.Name = F.name ? F.name : "";
  c.TableName = F.org_table ? F.org_table : "";
  const bool isUnsigned = (F.flags & UNSIGNED_FLAG) != 0;
  // Values a field may hold other than the server does (TMyResult::
  // Inexact).
  c.MayBeInexact = F.type == MYSQL_TYPE_FLOAT || (F.type == MYSQL_TYPE_BIT && F.length > 1) ||
                   F.type == MYSQL_TYPE_DATE || F.type == MYSQL_TYPE_NEWDATE || F.type == MYSQL_TYPE_TIME ||
                   F.type == MYSQL_TYPE_DATETIME || F.type == MYSQL_TYPE_TIMESTAMP;
  const bool binary = F.charsetnr == kBinaryCharset;
  switch (F.type) {
    case MYSQL_TYPE_TINY: c.Type = F.length == 1 ? ftBoolean : ftSmallint; break;
    case MYSQL_TYPE_SHORT: c.Type = isUnsigned ? ftInteger : ftSmallint; break;
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG: c.Type = isUnsigned ? ftLargeint : ftInteger; break;
    case MYSQL_TYPE_LONGLONG: c.Type = ftLargeint; break;
    // The bits arrive as big-endian bytes; bit(1) is MySQL's usual Boolean.
    case MYSQL_TYPE_BIT: c.Type = F.length == 1 ? ftBoolean : ftLargeint; break;
    case MYSQL_TYPE_YEAR: c.Type = ftSmallint; break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE: c.Type = ftFloat; break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      c.Scale = static_cast<Integer>(F.decimals);
      c.Precision = static_cast<Integer>(F.length) - (c.Scale > 0 ? 1 : 0) - (isUnsigned ? 0 : 1);
      SetNumericType(c);
      break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: c.Type = ftDate; break;
    case MYSQL_TYPE_TIME: c.Type = ftTime; break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: c.Type = ftDateTime; break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB: c.Type = binary ? ftBlob : ftMemo; break;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
      if (binary) {
        c.Type = ftBlob;
      } else {
        SetTextType(c, static_cast<Int64>(F.length));
      }
      break;
    default: c.Type = ftMemo; break;
  }
  return c;
}

class TMyConnection;

// A TIME value as the server writes it ("[-]HHH:MM:SS[.ffffff]"): whether
// it lies outside one day (a duration, which no time of day holds).
bool LongTime(std::string_view AText) {
  if (!AText.empty() && AText[0] == '-') return true;
  const std::size_t colon = AText.find(':');
  return colon != std::string_view::npos && (colon > 2 || (colon == 2 && AText.substr(0, 2) >= "24"));
}

// An unsigned 64-bit value as text: whether it lies beyond Int64.
bool BeyondInt64(std::string_view AText) {
  return AText.size() > 19 || (AText.size() == 19 && AText > "9223372036854775807");
}

// The rows of a query: stored whole in the client (mysql_stmt_store_result),
// or, for a stream, fetched from the server one at a time.  A stream keeps
// the connection busy until its last row: anything else the connection is
// asked to run first reads the rest ahead, and rows left unread when the
// result goes are read and dropped (never "Commands out of sync").
class TMyResult : public TResultSet {
 public:
  // AStream: the rows are fetched as they are asked for (else stored).
  TMyResult(const TMyApi& AApi, MYSQL_STMT* AStmt, MYSQL_RES* AMeta, TDriverConnection& AConnection, bool AStream)
      : FApi(AApi), FStmt(AStmt), FOwner(AConnection), FConnection(AStream ? &AConnection : nullptr) {
    const unsigned n = FApi.num_fields(AMeta);
    MYSQL_FIELD* fields = FApi.fetch_fields(AMeta);
    FBinds.assign(n, MYSQL_BIND{});
    FBuffers.resize(n);
    FLengths.assign(n, 0);
    FNulls.assign(n, 0);
    FBits.assign(n, false);
    FSingles.assign(n, false);
    std::vector<unsigned> unsignedWide, times, flags;
    for (unsigned c = 0; c < n; ++c) {
      FColumns.push_back(MyColumnOf(fields[c]));
      FBits[c] = fields[c].type == MYSQL_TYPE_BIT;
      FSingles[c] = fields[c].type == MYSQL_TYPE_FLOAT;
      if (fields[c].type == MYSQL_TYPE_LONGLONG && (fields[c].flags & UNSIGNED_FLAG)) unsignedWide.push_back(c);
      if (fields[c].type == MYSQL_TYPE_TIME) times.push_back(c);
      if (IsFlagColumn(fields[c])) flags.push_back(c);
      // The longest value of the stored rows, and room for it (a stream
      // starts smaller: a longer value widens its buffer as it comes).
      const std::size_t longest = FConnection ? std::min<std::size_t>(fields[c].length, 255) : fields[c].max_length;
      FBuffers[c].resize(std::max<std::size_t>(longest, 1) + 1);
      MYSQL_BIND& b = FBinds[c];
      b.buffer_type = MYSQL_TYPE_STRING;
      b.buffer = FBuffers[c].data();
      b.buffer_length = FBuffers[c].size();
      b.length = &FLengths[c];
      b.is_null = &FNulls[c];
    }
    FApi.free_result(AMeta);
    if (n > 0 && FApi.stmt_bind_result(FStmt, FBinds.data()))
      RaiseSQLError(FApi.stmt_error(FStmt), static_cast<Integer>(FApi.stmt_errno(FStmt)));
    if (!unsignedWide.empty() || !times.empty() || !flags.empty()) WidenColumns(unsignedWide, times, flags);
    if (FConnection) FConnection->HoldFor(this);
  }
  ~TMyResult() override {
    if (FConnection) {
      // A stream is a query of one result (never a CALL): nothing follows.
      FConnection->Release(this);
      try {
        while (!FDone && FetchRow()) {
        }
      } catch (...) {
      }
    }
    // What the statement sends must not cross the rows of another stream.
    FOwner.Settle();
    FApi.stmt_free_result(FStmt);
    if (FConnection) return;
    while (FApi.stmt_next_result(FStmt) == 0) FApi.stmt_free_result(FStmt);
  }
  bool Next() override {
    if (FAhead.Active()) return FAhead.Next();
    return !FDone && FetchRow();
  }
  Variant Value(Integer AColumn) override {
    if (FAhead.Active()) return FAhead.Value(AColumn);
    return RowValue(AColumn);
  }
  // A value there that came as Null (a date of no calendar, bits past
  // Int64), a time with digits past the millisecond, a FLOAT (as the
  // double of its text, not the single it is).
  bool Inexact(Integer AColumn) override {
    const std::size_t c = static_cast<std::size_t>(AColumn);
    if (FAhead.Active() || !FOnRow || FNulls[c]) return false;
    if (FSingles[c]) return true;
    const std::string_view text(FBuffers[c].data(), FLengths[c]);
    if (FBits[c]) return BitsOf(text) > static_cast<QWord>(INT64_MAX);
    TDateTime value = 0;
    bool cut = false;
    return !TryISOToDate(text, value, &cut) || cut;
  }
  void ReadAhead() override {
    if (!FConnection || FAhead.Active()) return;
    FAhead.Fill(FColumns.size(), FOnRow, [this] { return !FDone && FetchRow(); },
                [this](Integer AColumn) { return RowValue(AColumn); });
  }

  // Whether a stream gives the types the stored rows would: the values of
  // BIGINT UNSIGNED, TIME and TINYINT(1) columns decide theirs
  // (WidenColumns).
  static bool CanStream(MYSQL_RES* AMeta, const TMyApi& AApi) {
    const unsigned n = AApi.num_fields(AMeta);
    MYSQL_FIELD* fields = AApi.fetch_fields(AMeta);
    for (unsigned c = 0; c < n; ++c)
      if ((fields[c].type == MYSQL_TYPE_LONGLONG && (fields[c].flags & UNSIGNED_FLAG)) ||
          fields[c].type == MYSQL_TYPE_TIME || IsFlagColumn(fields[c]))
        return false;
    return true;
  }

 private:
  // TINYINT(1), MySQL's Boolean by custom: a Boolean field while its
  // values are 0 and 1.
  static bool IsFlagColumn(const MYSQL_FIELD& AField) { return AField.type == MYSQL_TYPE_TINY && AField.length == 1; }
  // The value of a BIT column's big-endian bytes.
  static QWord BitsOf(std::string_view AText) {
    QWord bits = 0;
    for (char byte : AText) bits = (bits << 8) | static_cast<unsigned char>(byte);
    return bits;
  }

  Variant RowValue(Integer AColumn) {
    const std::size_t c = static_cast<std::size_t>(AColumn);
    if (FNulls[c]) return Variant::Null();
    const std::string_view text(FBuffers[c].data(), FLengths[c]);
    if (FBits[c]) {
      const QWord bits = BitsOf(text);
      if (FColumns[c].Type == ftBoolean) return bits != 0;
      // Bits past Int64 no integer field holds: Null, inexact.
      if (bits > static_cast<QWord>(INT64_MAX)) return Variant::Null();
      return static_cast<Int64>(bits);
    }
    switch (FColumns[c].Type) {
      case ftBoolean: return !text.empty() && text != "0";
      case ftSmallint:
      case ftInteger:
      case ftLargeint: return DecimalValue(text, ftLargeint);
      case ftFloat: return DecimalValue(text, ftFloat);
      case ftBCD: return DecimalValue(text, ftBCD);
      case ftDate:
      case ftTime:
      case ftDateTime:
      {
        // The zero dates of MySQL and its dates with a zero month or day
        // ("2024-05-00", which its default SQL mode stores) are no dates:
        // Null, inexact.
        TDateTime value = 0;
        if (!TryISOToDate(text, value)) return Variant::Null();
        return Variant::FromDate(value);
      }
      default: return AnsiString(text);
    }
  }

  // Columns whose values a field of their type cannot hold become exact
  // texts: BIGINT UNSIGNED with a value beyond Int64, TIME with a duration
  // beyond a day; TINYINT(1) with a value other than 0 and 1 becomes an
  // integer field.  The stored rows are read once to see, then again.
  void WidenColumns(const std::vector<unsigned>& AUnsigned, const std::vector<unsigned>& ATimes,
                    const std::vector<unsigned>& AFlags) {
    std::vector<bool> wide(FColumns.size(), false);
    while (FetchRow()) {
      for (unsigned c : AUnsigned)
        if (!FNulls[c] && BeyondInt64(std::string_view(FBuffers[c].data(), FLengths[c]))) wide[c] = true;
      for (unsigned c : ATimes)
        if (!FNulls[c] && LongTime(std::string_view(FBuffers[c].data(), FLengths[c]))) wide[c] = true;
      for (unsigned c : AFlags) {
        const std::string_view text(FBuffers[c].data(), FLengths[c]);
        if (!FNulls[c] && text != "0" && text != "1") wide[c] = true;
      }
    }
    FApi.stmt_data_seek(FStmt, 0);
    for (std::size_t c = 0; c < wide.size(); ++c) {
      if (!wide[c]) continue;
      if (FColumns[c].Type == ftBoolean) {
        FColumns[c].Type = ftSmallint;
        continue;
      }
      FColumns[c].Type = ftString;
      FColumns[c].Size = 24;
      FColumns[c].MayBeInexact = false;
    }
  }

  // A row that could not be read whole ends the rows with the client's
  // error.
  [[noreturn]] void FailRow() {
    FOnRow = false;
    if (FConnection) {
      FDone = true;
      FConnection->Release(this);
    }
    const AnsiString text = FApi.stmt_error(FStmt);
    RaiseSQLError(text.empty() ? AnsiString("A value of the row could not be read whole") : text,
                  static_cast<Integer>(FApi.stmt_errno(FStmt)));
  }

  bool FetchRow() {
    FOnRow = false;
    const int rc = FApi.stmt_fetch(FStmt);
    if (rc == MYSQL_NO_DATA || rc == 1) {
      // A stream's end (or its error) frees the connection.
      if (FConnection) {
        FDone = true;
        FConnection->Release(this);
      }
      if (rc == 1) RaiseSQLError(FApi.stmt_error(FStmt), static_cast<Integer>(FApi.stmt_errno(FStmt)));
      return false;
    }
    FOnRow = true;
    // MYSQL_DATA_TRUNCATED: the longer values are read whole, each into a
    // buffer grown to its length, before the buffers are bound again (a
    // new binding ends what the row can still give).
    bool grown = false;
    for (std::size_t c = 0; c < FBinds.size(); ++c) {
      if (FNulls[c] || FLengths[c] < FBuffers[c].size()) continue;
      const unsigned long length = FLengths[c];
      FBuffers[c].resize(length + 1);
      FBinds[c].buffer = FBuffers[c].data();
      FBinds[c].buffer_length = FBuffers[c].size();
      grown = true;
      if (FApi.stmt_fetch_column(FStmt, &FBinds[c], static_cast<unsigned>(c), 0) != 0 || FLengths[c] != length)
        FailRow();
    }
    if (grown && FApi.stmt_bind_result(FStmt, FBinds.data()) != 0) FailRow();
    return true;
  }

  const TMyApi& FApi;
  MYSQL_STMT* FStmt;
  TDriverConnection& FOwner;
  // A stream's connection (nil: the rows are stored).
  TDriverConnection* FConnection;
  bool FDone = false;
  bool FOnRow = false;
  TRowsAhead FAhead;
  std::vector<MYSQL_BIND> FBinds;
  std::vector<std::vector<char>> FBuffers;
  std::vector<unsigned long> FLengths;
  std::vector<my_bool> FNulls;
  std::vector<bool> FBits;
  // FLOAT columns (their text is the single's shortest, not its value).
  std::vector<bool> FSingles;
};

class TMyStatement : public TStatement {
 public:
  // ACall: a CALL, whose results are never streamed (more results follow).
  // AConnection is AOwner (a base it cannot be told of here).
  TMyStatement(const TMyApi& AApi, MYSQL_STMT* AStmt, TDriverConnection& AConnection, TMyConnection& AOwner,
               bool ACall)
      : FApi(AApi), FStmt(AStmt), FConnection(AConnection), FOwner(AOwner), FCall(ACall) {}
  ~TMyStatement() override {
    FConnection.Settle();
    FApi.stmt_close(FStmt);
  }
  std::unique_ptr<TResultSet> Execute(const std::vector<TBindValue>& AParams, Int64& ARowsAffected) override {
    const unsigned count = static_cast<unsigned>(FApi.stmt_param_count(FStmt));
    std::vector<MYSQL_BIND> binds(count);
    std::vector<AnsiString> texts(count);
    std::vector<Int64> ints(count);
    std::vector<double> doubles(count);
    std::vector<unsigned long> lengths(count);
    std::vector<my_bool> nulls(count);
    for (unsigned i = 0; i < count; ++i) {
      MYSQL_BIND& b = binds[i];
      const TBindValue empty;
      const TBindValue& p = i < AParams.size() ? AParams[i] : empty;
      const Variant& v = p.Value;
      if (v.IsNull() || v.IsEmpty()) {
        nulls[i] = 1;
        b.buffer_type = MYSQL_TYPE_NULL;
        b.is_null = &nulls[i];
        continue;
      }
      if (p.Type == ftBlob || p.Type == ftGraphic || p.Type == ftBytes || p.Type == ftVarBytes ||
          p.Type == ftTypedBinary) {
        texts[i] = v.AsString();
        b.buffer_type = MYSQL_TYPE_BLOB;
      } else if (p.Type == ftDate || p.Type == ftTime || p.Type == ftDateTime ||
                 (p.Type == ftUnknown && v.VType() == varDate)) {
        texts[i] = DateToSQL(v.AsDate(), p.Type == ftUnknown ? ftDateTime : p.Type);
        b.buffer_type = MYSQL_TYPE_STRING;
      } else if (v.IsBoolean() || v.IsInteger()) {
        ints[i] = v.IsBoolean() ? (v.RawBool() ? 1 : 0) : v.AsInt64();
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &ints[i];
        continue;
      } else if (v.IsFloat()) {
        doubles[i] = v.AsDouble();
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &doubles[i];
        continue;
      } else if (v.VType() == varCurrency) {
        texts[i] = CurrencyToSQL(v.RawCurrency());
        b.buffer_type = MYSQL_TYPE_NEWDECIMAL;
      } else {
        texts[i] = v.AsString();
        b.buffer_type = MYSQL_TYPE_STRING;
      }
      lengths[i] = texts[i].size();
      b.buffer = texts[i].data();
      b.buffer_length = lengths[i];
      b.length = &lengths[i];
    }
    FConnection.Settle();
    if (count > 0 && FApi.stmt_bind_param(FStmt, binds.data())) Fail();
    if (FApi.stmt_execute(FStmt)) Fail();
    MYSQL_RES* meta = FApi.stmt_result_metadata(FStmt);
    if (!meta) {
      ARowsAffected = static_cast<Int64>(FApi.stmt_affected_rows(FStmt));
      return nullptr;
    }
    ARowsAffected = -1;
    if (Streaming() && !FCall && TMyResult::CanStream(meta, FApi)) return std::make_unique<TMyResult>(FApi, FStmt, meta, FConnection, true);
    my_bool update = 1;
    FApi.stmt_attr_set(FStmt, STMT_ATTR_UPDATE_MAX_LENGTH, &update);
    if (FApi.stmt_store_result(FStmt)) {
      FApi.free_result(meta);
      Fail();
    }
    return std::make_unique<TMyResult>(FApi, FStmt, meta, FConnection, false);
  }

 private:
  [[noreturn]] void Fail();
  const TMyApi& FApi;
  MYSQL_STMT* FStmt;
  TDriverConnection& FConnection;
  TMyConnection& FOwner;
  bool FCall;
};

class TMyConnection : public TDriverConnection {
 public:
  explicit TMyConnection(const TConnectParams& AParams) : FApi(MyApi(AParams.LibraryLocation)) {
    FConn = FApi.init(nullptr);
    if (!FConn) RaiseSQLError("out of memory");
    const char* charset = "utf8mb4";
    FApi.options(FConn, MYSQL_SET_CHARSET_NAME, charset);
    const AnsiString timeoutText = AParams.Property("timeout");
    unsigned int timeout = timeoutText.empty() ? 10 : static_cast<unsigned>(std::atoi(timeoutText.c_str()));
    FApi.options(FConn, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // A connection the server dropped stays dropped: the client library's
    // reconnection would run the next statements outside the transaction
    // they belong to.
    my_bool reconnect = 0;
    FApi.options(FConn, MYSQL_OPT_RECONNECT, &reconnect);
    const AnsiString host = AParams.HostName.empty() ? AnsiString("localhost") : AParams.HostName;
    const AnsiString socket = AParams.Property("MYSQL_UNIX_PORT");
    if (!FApi.real_connect(FConn, host.c_str(), AParams.User.c_str(), AParams.Password.c_str(),
                           AParams.Database.empty() ? nullptr : AParams.Database.c_str(),
                           static_cast<unsigned>(AParams.Port), socket.empty() ? nullptr : socket.c_str(),
                           CLIENT_FOUND_ROWS | CLIENT_MULTI_RESULTS)) {
      const AnsiString message = FApi.error(FConn);
      const Integer code = static_cast<Integer>(FApi.errnum(FConn));
      FApi.close(FConn);
      FConn = nullptr;
      RaiseSQLError(message, code);
    }
  }
  ~TMyConnection() override {
    if (FConn) FApi.close(FConn);
  }
  TDialect Dialect() const override { return sdMySQL; }
  std::unique_ptr<TStatement> Prepare(const AnsiString& ASQL) override {
    Settle();
    MYSQL_STMT* stmt = FApi.stmt_init(FConn);
    if (!stmt) Fail();
    if (FApi.stmt_prepare(stmt, ASQL.c_str(), ASQL.size())) {
      const AnsiString message = FApi.stmt_error(stmt);
      const Integer code = static_cast<Integer>(FApi.stmt_errno(stmt));
      FApi.stmt_close(stmt);
      // (A lost server is met here first when the statement is new.)
      StatementFailed(static_cast<unsigned>(code), message);
      RaiseSQLError(message, code);
    }
    const AnsiString head = LowerCase(Trim(ASQL).substr(0, 5));
    return std::make_unique<TMyStatement>(FApi, stmt, *this, *this,
                                          head == "call " || head == "call\n" || head == "call(");
  }
  void SetAutoCommit(bool AValue) override {
    Settle();
    if (AValue && Lost()) {
      // The server rolled the transaction back: what ran after it is not
      // committed in its place.
      FApi.rollback(FConn);
      FAutoCommit = true;
      if (FApi.autocommit(FConn, 1)) Fail();
      RaiseLost();
    }
    if (!AValue) ForgetLost();
    if (FApi.autocommit(FConn, AValue ? 1 : 0)) Fail();
    FAutoCommit = AValue;
  }
  void Commit() override {
    Settle();
    if (Lost()) {
      FApi.rollback(FConn);
      RaiseLost();
    }
    if (FApi.commit(FConn)) Fail();
  }
  void Rollback() override {
    Settle();
    ForgetLost();
    if (FApi.rollback(FConn)) Fail();
  }
  void SetTransactionMode(TIsolation AIsolation, bool AReadOnly) override {
    static const char* const kLevels[] = {"", "read uncommitted", "read committed", "repeatable read",
                                          "serializable"};
    Settle();
    if (AIsolation != tlDefault) {
      Query(AnsiString("set session transaction isolation level ") + kLevels[AIsolation]);
      FLevelSet = true;
    } else if (FLevelSet) {
      // The server's own level again (the variable's name of MariaDB, then
      // of MySQL 8).
      if (FApi.query(FConn, "set session tx_isolation = default")) Query("set session transaction_isolation = default");
      FLevelSet = false;
    }
    Query(AReadOnly ? "set session transaction read only" : "set session transaction read write");
  }
  // A statement failed with ACode: a deadlock ends the whole transaction
  // on the server, a lost connection too; the next statements would run
  // in a new one, so the next Commit says so.
  void StatementFailed(unsigned AError, const AnsiString& AMessage) {
    if (AError == kServerGone || AError == kServerLost) FGone = true;
    if (FAutoCommit) return;
    if (AError == kLockDeadlock || AError == kServerGone || AError == kServerLost) NoteLost(AMessage);
    // A lock wait that timed out ends the statement alone, unless the
    // server is started to roll the whole transaction back then.
    if (AError == kLockWaitTimeout && RollsBackOnTimeout()) NoteLost(AMessage);
  }
  bool Ping() override {
    Settle();
    return FConn && FApi.ping(FConn) == 0;
  }
  bool ConnectionGone() override { return FGone; }
  AnsiString ServerVersion() override { return FApi.get_server_info(FConn); }
  AnsiString ClientVersion() override { return FApi.get_client_info(); }
  Integer BackendPID() override { return static_cast<Integer>(FApi.thread_id(FConn)); }

 private:
  [[noreturn]] void Fail() {
    const AnsiString message = FApi.error(FConn);
    const unsigned code = FApi.errnum(FConn);
    StatementFailed(code, message);
    RaiseSQLError(message, static_cast<Integer>(code));
  }
  void Query(const AnsiString& ASQL) {
    if (FApi.query(FConn, ASQL.c_str())) Fail();
  }
  // Whether the server rolls a transaction back when a lock wait of it
  // times out (innodb_rollback_on_timeout, set at its start): asked once.
  bool RollsBackOnTimeout() {
    if (FRollbackOnTimeout < 0) {
      FRollbackOnTimeout = 0;
      if (FApi.query(FConn, "select @@innodb_rollback_on_timeout") == 0) {
        if (MYSQL_RES* res = FApi.store_result(FConn)) {
          const MYSQL_ROW row = FApi.fetch_row(res);
          if (row && row[0] && row[0][0] == '1') FRollbackOnTimeout = 1;
          FApi.free_result(res);
        }
      }
    }
    return FRollbackOnTimeout == 1;
  }
  // The errors that end the transaction (ER_LOCK_DEADLOCK,
  // CR_SERVER_GONE_ERROR, CR_SERVER_LOST).
  static constexpr unsigned kLockDeadlock = 1213, kServerGone = 2006, kServerLost = 2013;
  // ER_LOCK_WAIT_TIMEOUT.
  static constexpr unsigned kLockWaitTimeout = 1205;
  const TMyApi& FApi;
  MYSQL* FConn = nullptr;
  bool FAutoCommit = true;
  bool FLevelSet = false;
  // The client lost the server (CR_SERVER_GONE_ERROR, CR_SERVER_LOST).
  bool FGone = false;
  // RollsBackOnTimeout: -1 not asked yet, else 0 or 1.
  int FRollbackOnTimeout = -1;
};

void TMyStatement::Fail() {
  const AnsiString message = FApi.stmt_error(FStmt);
  const unsigned code = FApi.stmt_errno(FStmt);
  FOwner.StatementFailed(code, message);
  RaiseSQLError(message, static_cast<Integer>(code));
}

// --- MySQL's SQL ------------------------------------------------------------------------------

class TMySQLDriver final : public TDriver {
 public:
  std::unique_ptr<TDriverConnection> Connect(const TConnectParams& AParams) const override {
    return std::make_unique<TMyConnection>(AParams);
  }
  AnsiString QuoteIdentifier(const AnsiString& AName) const override { return AnsiQuotedStr(AName, '`'); }
  // Byte for byte: the usual collations ignore case and trailing blanks.
  AnsiString TextMatch(const AnsiString& AColumn, const AnsiString& AMarker) const override {
    return AColumn + " = binary " + AMarker;
  }
  // Procedures change the delimiter with DELIMITER.
  TScriptRules ScriptRules() const override { return {.SetTerm = false}; }
  AnsiString NamesQuery(TNameKind AKind) const override {
    switch (AKind) {
      case nkCatalogs:
        return "show databases";
      case nkTables:
        return "select table_name from information_schema.tables where table_schema = database() and "
               "table_name like :P order by table_name";
      case nkProcedures:
        return "select routine_name from information_schema.routines where routine_schema = database() "
               "and routine_name like :P order by 1";
      default: return AnsiString();
    }
  }
  AnsiString PrimaryKeyQuery() const override {
    return "select column_name from information_schema.key_column_usage where table_schema = database() and "
           "table_name = :T and constraint_name = 'PRIMARY' order by ordinal_position";
  }
  AnsiString MetadataQuery(TZMetadataType AType) const override {
    switch (AType) {
      case mdTables:
        return "select table_schema as TABLE_CAT, null as TABLE_SCHEM, table_name as TABLE_NAME, case "
               "table_type when 'BASE TABLE' then 'TABLE' else table_type end as TABLE_TYPE, table_comment as "
               "REMARKS from information_schema.tables where table_schema = database() and table_name like :TABLE "
               "order by table_name";
      case mdColumns:
        return "select table_schema as TABLE_CAT, null as TABLE_SCHEM, table_name as TABLE_NAME, column_name as "
               "COLUMN_NAME, data_type as TYPE_NAME, coalesce(character_maximum_length, numeric_precision) as "
               "COLUMN_SIZE, numeric_scale as DECIMAL_DIGITS, is_nullable as IS_NULLABLE, ordinal_position as "
               "ORDINAL_POSITION from information_schema.columns where table_schema = database() and table_name "
               "like :TABLE and column_name like :COLUMN order by table_name, ordinal_position";
      case mdPrimaryKeys:
        return "select table_schema as TABLE_CAT, null as TABLE_SCHEM, table_name as TABLE_NAME, column_name as "
               "COLUMN_NAME, ordinal_position as KEY_SEQ, constraint_name as PK_NAME from "
               "information_schema.key_column_usage where table_schema = database() and constraint_name = "
               "'PRIMARY' and table_name like :TABLE order by table_name, ordinal_position";
      case mdCatalogs: return "select schema_name as TABLE_CAT from information_schema.schemata order by 1";
      case mdProcedures:
        return "select routine_schema as PROCEDURE_CAT, null as PROCEDURE_SCHEM, routine_name as PROCEDURE_NAME "
               "from information_schema.routines where routine_schema = database() and routine_name like "
               ":PROCEDURE order by 3";
      default: return AnsiString();
    }
  }
  AnsiString ProcedureCall(const AnsiString& AName, const AnsiString& AArgs) const override {
    return "call " + AName + "(" + AArgs + ")";
  }
  // MariaDB's sequences.
  AnsiString SequenceSQL(const AnsiString& AName, Integer ABlockSize, bool ANext) const override {
    return (ANext ? "SELECT NEXTVAL(" : "SELECT LASTVAL(") + SafeIdentifier(AName) + ")";
  }
};

constinit const TMySQLDriver kMySQLDriver{};

}  // namespace

const TDialect sdMySQL = &kMySQLDriver;

}  // namespace zdbc
