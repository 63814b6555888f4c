// The PostgreSQL driver over libpq.  Parameters go out as texts (blobs as
// binary values) with $n placeholders and the type of each (texts
// untyped); rows come back as texts and are
// converted by the column's type.  A statement run a second time is
// prepared on the server.
#include <libpq-fe.h>
#include <poll.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/sql/zdbc.h"

namespace zdbc {

namespace {

// The functions called: X(member, function).
#define VP_POSTGRES_FUNCTIONS(X)              \
  X(connectdbParams, PQconnectdbParams)       \
  X(finish, PQfinish)                         \
  X(status, PQstatus)                         \
  X(errorMessage, PQerrorMessage)             \
  X(exec, PQexec)                             \
  X(execParams, PQexecParams)                 \
  X(prepare, PQprepare)                       \
  X(execPrepared, PQexecPrepared)             \
  X(resultStatus, PQresultStatus)             \
  X(resultErrorMessage, PQresultErrorMessage) \
  X(resultErrorField, PQresultErrorField)     \
  X(clear, PQclear)                           \
  X(ntuples, PQntuples)                       \
  X(nfields, PQnfields)                       \
  X(fname, PQfname)                           \
  X(ftype, PQftype)                           \
  X(fmod, PQfmod)                             \
  X(getvalue, PQgetvalue)                     \
  X(getlength, PQgetlength)                   \
  X(getisnull, PQgetisnull)                   \
  X(cmdTuples, PQcmdTuples)                   \
  X(cmdStatus, PQcmdStatus)                   \
  X(serverVersion, PQserverVersion)           \
  X(libVersion, PQlibVersion)                 \
  X(consumeInput, PQconsumeInput)             \
  X(notifies, PQnotifies)                     \
  X(freemem, PQfreemem)                       \
  X(socket, PQsocket)                         \
  X(backendPID, PQbackendPID)                 \
  X(transactionStatus, PQtransactionStatus)   \
  X(sendQueryParams, PQsendQueryParams)       \
  X(sendQueryPrepared, PQsendQueryPrepared)   \
  X(setSingleRowMode, PQsetSingleRowMode)     \
  X(getResult, PQgetResult)

struct TPgApi {
  VP_POSTGRES_FUNCTIONS(VP_LAZY_NAMED_MEMBER)
};

// The library and its functions, loaded at the first connection (a
// library that did not load is tried again at the next).
const TPgApi& PgApi(const AnsiString& ALocation) {
  static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_POSTGRES_FUNCTIONS(VP_LAZY_NAMED_SYMBOL)};
  static const TPgApi api = OpenClientLibrary<TPgApi>({"libpq.so.5", "libpq.so"}, ALocation, kSymbols);
  return api;
}

// The type OIDs of the built-in types.
enum : Oid {
  kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
  kFloat4 = 700, kFloat8 = 701, kBpChar = 1042, kVarChar = 1043, kDate = 1082, kTime = 1083,
  kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700, kUuid = 2950
};

// The type a parameter is sent with, so that the server reads it as what
// it is ("select $1 + 1" of 1.5 is numeric arithmetic): by the parameter's
// field type, else by its value.  Texts go untyped (0), so that the server
// gives them the type of their place (json, an enumeration, a date written
// as text), as a quoted literal would get.
Oid ParamType(const TBindValue& AParam) {
  const Variant& v = AParam.Value;
  auto integer = [&]() -> Oid {
    if (v.IsNull() || v.IsEmpty() || !v.IsInteger()) return kInt4;
    const Int64 n = v.AsInt64();
    return n >= INT32_MIN && n <= INT32_MAX ? kInt4 : kInt8;
  };
  switch (AParam.Type) {
    case ftBoolean: return kBool;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return integer();
    case ftLargeint: return kInt8;
    case ftFloat: return kFloat8;
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return kNumeric;
    case ftDate: return kDate;
    case ftTime: return kTime;
    case ftDateTime:
    case ftTimeStamp: return kTimestamp;
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary: return kBytea;
    case ftUnknown: break;
    default: return 0;
  }
  if (v.IsNull() || v.IsEmpty()) return 0;
  if (v.IsBoolean()) return kBool;
  if (v.IsInteger()) return integer();
  if (v.IsFloat()) return kFloat8;
  if (v.VType() == varCurrency) return kNumeric;
  if (v.VType() == varDate) return kTimestamp;
  return 0;
}

TColumnInfo ColumnOf(Oid AType, int AMod) {
  TColumnInfo c;
  // Values a field may hold other than the server does (PgInexact).
  c.MayBeInexact = AType == kNumeric || AType == kFloat4 || AType == kDate || AType == kTime ||
                   AType == kTimestamp || AType == kTimestampTz;
  switch (AType) {
    case kBool: c.Type = ftBoolean; break;
    case kBytea: c.Type = ftBlob; break;
    case kInt2: c.Type = ftSmallint; break;
    case kInt4: c.Type = ftInteger; break;
    case kInt8: c.Type = ftLargeint; break;
    case kOid: c.Type = ftLargeint; break;
    case kFloat4:
    case kFloat8: c.Type = ftFloat; break;
    case kNumeric:
      if (AMod >= 4) {
        c.Precision = ((AMod - 4) >> 16) & 0xFFFF;
        c.Scale = (AMod - 4) & 0xFFFF;
        SetNumericType(c);
      } else {
        // No precision (sum, avg, a product, a plain "numeric"): exact
        // whatever the digits.
        c.Type = ftFMTBcd;
      }
      break;
    case kDate: c.Type = ftDate; break;
    case kTime: c.Type = ftTime; break;
    case kTimestamp:
    case kTimestampTz: c.Type = ftDateTime; break;
    case kChar: c.Type = ftString; c.Size = 4; break;
    case kName: c.Type = ftString; c.Size = 64 * 4; break;
    case kUuid: c.Type = ftGuid; c.Size = 38; break;
    case kBpChar:
    case kVarChar:
      SetTextType(c, AMod > 4 ? (static_cast<Int64>(AMod) - 4) * 4 : 0);
      break;
    default: c.Type = ftMemo; break;
  }
  return c;
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return 0;
}

// A bytea value of the text output ("\x" and hex digits, or the old escape
// form).
AnsiString DecodeBytea(const char* P, int ALength) {
  AnsiString out;
  if (ALength >= 2 && P[0] == '\\' && P[1] == 'x') {
    out.reserve(static_cast<std::size_t>(ALength - 2) / 2);
    for (int i = 2; i + 1 < ALength; i += 2) out += static_cast<char>(HexDigit(P[i]) * 16 + HexDigit(P[i + 1]));
    return out;
  }
  for (int i = 0; i < ALength; ++i) {
    if (P[i] == '\\' && i + 1 < ALength) {
      if (P[i + 1] == '\\') {
        out += '\\';
        ++i;
      } else if (i + 3 < ALength) {
        out += static_cast<char>((P[i + 1] - '0') * 64 + (P[i + 2] - '0') * 8 + (P[i + 3] - '0'));
        i += 3;
      }
    } else {
      out += P[i];
    }
  }
  return out;
}

// The columns a result describes.
std::vector<TColumnInfo> ColumnsOf(const TPgApi& AApi, const PGresult* ARes) {
  std::vector<TColumnInfo> columns;
  const int n = AApi.nfields(ARes);
  for (int c = 0; c < n; ++c) {
    TColumnInfo info = ColumnOf(AApi.ftype(ARes, c), AApi.fmod(ARes, c));
    info.Name = AApi.fname(ARes, c);
    columns.push_back(std::move(info));
  }
  return columns;
}

// The value of a column of a row of a result.
Variant PgValue(const TPgApi& AApi, const PGresult* ARes, int ARow, Integer AColumn, const TColumnInfo& AInfo) {
  if (AApi.getisnull(ARes, ARow, AColumn)) return Variant::Null();
  const char* p = AApi.getvalue(ARes, ARow, AColumn);
  const int n = AApi.getlength(ARes, ARow, AColumn);
  switch (AInfo.Type) {
    case ftBoolean: return p[0] == 't';
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
      // A NaN of a numeric(p,0) column is no integer: Null, inexact.
      if (NotADecimal(std::string_view(p, static_cast<std::size_t>(n)))) return Variant::Null();
      return static_cast<Int64>(std::strtoll(p, nullptr, 10));
    case ftFloat: return std::strtod(p, nullptr);
    case ftBCD:
    case ftFMTBcd: {
      const std::string_view text(p, static_cast<std::size_t>(n));
      // A NaN or an infinity of a numeric column is no exact number: Null,
      // inexact.
      if (NotADecimal(text)) return Variant::Null();
      if (AInfo.Type == ftBCD) return DecimalValue(text, ftBCD);
      // More digits than the field keeps (an unconstrained numeric's
      // products, powers): its decimals rounded to them; a number of more
      // integer digits is none the field holds (a kept result reads such
      // a column as floats: TPgResult).
      AnsiString fitted;
      if (!FitDecimalDigits(text, fitted)) return Variant::Null();
      return fitted;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      const std::string_view text(p, static_cast<std::size_t>(n));
      // The infinities are the last and the first moment a date holds.
      if (text == "infinity")
        return Variant::FromDate(EncodeDate(9999, 12, 31) + (AInfo.Type == ftDate ? 0 : EncodeTime(23, 59, 59, 999)));
      if (text == "-infinity") return Variant::FromDate(EncodeDate(1, 1, 1));
      // A date before Christ or after the year 9999 is none a date field
      // holds: the text, which the dataset refuses naming the field.
      TDateTime value = 0;
      const bool beforeChrist = text.size() > 3 && text.substr(text.size() - 3) == " BC";
      if (beforeChrist || !TryISOToDate(text, value)) return AnsiString(text);
      return Variant::FromDate(value);
    }
    case ftBlob: return DecodeBytea(p, n);
    default: return AnsiString(p, static_cast<std::size_t>(n));
  }
}

// Whether a value of a row is not what the server holds (TResultSet::
// Inexact): a NaN or an infinity of a numeric, given as Null; a numeric of
// more digits than its field keeps, rounded, or read as a float; a real,
// read as the double nearest its text, not the single it is; a time with
// digits past the millisecond, or 24:00:00; a date or a moment of
// infinity; a moment with a time zone, whose offset no date keeps (of the
// hour repeated when summer time ends, two moments read as one).
bool PgInexact(const TPgApi& AApi, const PGresult* ARes, int ARow, Integer AColumn, const TColumnInfo& AInfo) {
  if (AApi.getisnull(ARes, ARow, AColumn)) return false;
  const std::string_view text(AApi.getvalue(ARes, ARow, AColumn),
                              static_cast<std::size_t>(AApi.getlength(ARes, ARow, AColumn)));
  switch (AApi.ftype(ARes, AColumn)) {
    case kFloat4:
    case kTimestampTz: return true;
    case kNumeric: {
      if (NotADecimal(text) || AInfo.Type == ftFloat) return true;
      if (AInfo.Type != ftFMTBcd) return false;
      AnsiString fitted;
      return !FitDecimalDigits(text, fitted) || fitted != text;
    }
    case kDate:
    case kTime:
    case kTimestamp: {
      if (text == "infinity" || text == "-infinity") return true;
      TDateTime value = 0;
      bool cut = false;
      return !TryISOToDate(text, value, &cut) || cut;
    }
    default: return false;
  }
}

class TPgResult : public TResultSet {
 public:
  TPgResult(const TPgApi& AApi, PGresult* ARes) : FApi(AApi), FRes(ARes), FRows(AApi.ntuples(ARes)) {
    FColumns = ColumnsOf(FApi, FRes);
    // An exact column holding a number of more integer digits than an
    // exact-decimal field keeps reads as floats, as the server's float
    // output gives such numbers.
    for (std::size_t c = 0; c < FColumns.size(); ++c) {
      if (FColumns[c].Type != ftFMTBcd) continue;
      AnsiString fitted;
      for (int r = 0; r < FRows; ++r) {
        const int column = static_cast<int>(c);
        if (FApi.getisnull(FRes, r, column)) continue;
        const std::string_view text(FApi.getvalue(FRes, r, column),
                                    static_cast<std::size_t>(FApi.getlength(FRes, r, column)));
        if (!NotADecimal(text) && !FitDecimalDigits(text, fitted)) {
          FColumns[c].Type = ftFloat;
          break;
        }
      }
    }
  }
  ~TPgResult() override { FApi.clear(FRes); }
  bool Next() override { return ++FRow < FRows; }
  Variant Value(Integer AColumn) override {
    return PgValue(FApi, FRes, FRow, AColumn, FColumns[static_cast<std::size_t>(AColumn)]);
  }
  bool Inexact(Integer AColumn) override {
    return FRow >= 0 && FRow < FRows &&
           PgInexact(FApi, FRes, FRow, AColumn, FColumns[static_cast<std::size_t>(AColumn)]);
  }

 private:
  const TPgApi& FApi;
  PGresult* FRes;
  int FRows;
  int FRow = -1;
};

class TPgConnection;

class TPgStatement : public TStatement {
 public:
  TPgStatement(TPgConnection& AConnection, AnsiString ASQL) : FConnection(AConnection), FSQL(std::move(ASQL)) {}
  ~TPgStatement() override;
  std::unique_ptr<TResultSet> Execute(const std::vector<TBindValue>& AParams, Int64& ARowsAffected) override;

 private:
  // Sends the statement and gives its rows as a stream.
  std::unique_ptr<TResultSet> Stream(int ACount, const std::vector<const char*>& AValues,
                                     const std::vector<int>& ALengths, const std::vector<int>& AFormats,
                                     const std::vector<Oid>& ATypes, Int64& ARowsAffected);
  TPgConnection& FConnection;
  AnsiString FSQL;
  AnsiString FName;  // once prepared on the server
  std::vector<Oid> FTypes;  // the parameter types it was prepared with
  Integer FRuns = 0;
};

class TPgConnection : public TDriverConnection {
 public:
  explicit TPgConnection(const TConnectParams& AParams) : FApi(PgApi(AParams.LibraryLocation)) {
    std::vector<const char*> keys, values;
    std::vector<AnsiString> texts;
    texts.reserve(8);
    const AnsiString port = AParams.Port > 0 ? IntToStr(AParams.Port) : AnsiString();
    const AnsiString timeout = AParams.Property("timeout");
    auto add = [&](const char* AKey, const AnsiString& AValue) {
      if (AValue.empty()) return;
      keys.push_back(AKey);
      texts.push_back(AValue);
    };
    add("host", AParams.HostName);
    add("port", port);
    add("dbname", AParams.Database);
    add("user", AParams.User);
    add("password", AParams.Password);
    add("connect_timeout", timeout.empty() ? AnsiString("10") : timeout);
    add("client_encoding", "UTF8");
    add("application_name", "varnel");
    for (const AnsiString& text : texts) values.push_back(text.c_str());
    keys.push_back(nullptr);
    values.push_back(nullptr);
    FConn = FApi.connectdbParams(keys.data(), values.data(), 0);
    if (!FConn || FApi.status(FConn) != CONNECTION_OK) {
      const AnsiString message = FConn ? AnsiString(FApi.errorMessage(FConn)) : AnsiString("out of memory");
      if (FConn) FApi.finish(FConn);
      FConn = nullptr;
      RaiseSQLError(message);
    }
    // Doubles and reals as their shortest exact texts (the default of
    // servers since 12; older ones round to 15 digits without it).
    Run("set datestyle to iso; set extra_float_digits to 3");
  }
  ~TPgConnection() override {
    if (FConn) FApi.finish(FConn);
  }
  TDialect Dialect() const override { return sdPostgreSQL; }
  std::unique_ptr<TStatement> Prepare(const AnsiString& ASQL) override {
    return std::make_unique<TPgStatement>(*this, ASQL);
  }
  AnsiString Placeholder(Integer AIndex) const override {
    AnsiString text = "$";
    text += IntToStr(AIndex + 1);
    return text;
  }
  void SetAutoCommit(bool AValue) override {
    if (AValue == FAutoCommit) return;
    if (AValue) {
      // What the transaction did stays (or the server's rollback is said).
      FAutoCommit = true;
      EndCommitted();
    } else {
      FLastError.clear();
      Begin();
      FAutoCommit = false;
    }
  }
  void Commit() override {
    if (FAutoCommit) return;
    // A new transaction follows, whether the commit went through or not.
    try {
      EndCommitted();
    } catch (...) {
      try {
        Begin();
      } catch (...) {
      }
      throw;
    }
    Begin();
  }
  void Rollback() override {
    if (FAutoCommit) return;
    FLastError.clear();
    Run("rollback");
    Begin();
  }
  // The session's defaults, which a SET inside a transaction would lose
  // with its rollback: set outside of one, at once or before the next
  // begins.
  void SetTransactionMode(TIsolation AIsolation, bool AReadOnly) override {
    static const char* const kLevels[] = {"default", "'read uncommitted'", "'read committed'", "'repeatable read'",
                                          "serializable"};
    FMode = AnsiString("set default_transaction_isolation to ") + kLevels[AIsolation] +
            "; set default_transaction_read_only to " + (AReadOnly ? "on" : "off");
    if (FAutoCommit) Run(FMode);
  }
  bool Ping() override {
    if (!FConn) return false;
    Settle();
    PGresult* res = FApi.exec(FConn, "select 1");
    const bool ok = res && FApi.resultStatus(res) == PGRES_TUPLES_OK;
    if (res) FApi.clear(res);
    return ok;
  }
  bool ConnectionGone() override { return !FConn || FApi.status(FConn) == CONNECTION_BAD; }
  AnsiString ServerVersion() override {
    const int v = FApi.serverVersion(FConn);
    return IntToStr(v / 10000) + "." + IntToStr(v % 100);
  }
  AnsiString ClientVersion() override {
    const int v = FApi.libVersion();
    return IntToStr(v / 10000) + "." + IntToStr(v % 100);
  }
  void PrepareTransaction(const AnsiString& AId) override {
    if (FAutoCommit) Begin();
    Run("prepare transaction " + QuoteLiteral(AId));
    if (!FAutoCommit) Begin();
  }
  void CommitPrepared(const AnsiString& AId) override { RunOutsideTransaction("commit prepared " + QuoteLiteral(AId)); }
  void RollbackPrepared(const AnsiString& AId) override {
    RunOutsideTransaction("rollback prepared " + QuoteLiteral(AId));
  }
  void Listen(const AnsiString& AName) override { Run("listen " + QuoteIdentifier(sdPostgreSQL, AName)); }
  void Unlisten(const AnsiString& AName) override { Run("unlisten " + QuoteIdentifier(sdPostgreSQL, AName)); }
  std::vector<TNotification> Notifications(Integer AWaitMs) override {
    std::vector<TNotification> out;
    Settle();
    auto collect = [&] {
      if (!FApi.consumeInput(FConn)) RaiseSQLError(FApi.errorMessage(FConn));
      while (PGnotify* n = FApi.notifies(FConn)) {
        TNotification item;
        item.Name = n->relname;
        item.ProcessID = n->be_pid;
        item.Payload = n->extra ? n->extra : "";
        out.push_back(std::move(item));
        FApi.freemem(n);
      }
    };
    collect();
    if (out.empty() && AWaitMs > 0) {
      pollfd p{FApi.socket(FConn), POLLIN, 0};
      if (poll(&p, 1, AWaitMs) > 0) collect();
    }
    return out;
  }
  Integer BackendPID() override { return FApi.backendPID(FConn); }

  // What statements use.
  const TPgApi& Pg() const { return FApi; }
  PGconn* Conn() const { return FConn; }
  AnsiString NextStatementName() { return "varnel_" + IntToStr(++FStatementCount); }
  // The result of a call, or the server's error raised.
  PGresult* Check(PGresult* ARes) {
    if (!ARes) RaiseSQLError(FApi.errorMessage(FConn));
    const ExecStatusType status = FApi.resultStatus(ARes);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) return ARes;
    AnsiString message = FApi.resultErrorMessage(ARes);
    FApi.clear(ARes);
    if (message.empty()) message = FApi.errorMessage(FConn);
    // The cause a failed commit names.
    FLastError = Trim(message.substr(0, message.find('\n')));
    RaiseSQLError(message);
  }
  void Run(const AnsiString& ASQL) {
    Settle();
    FApi.clear(Check(FApi.exec(FConn, ASQL.c_str())));
  }
  // A statement of the script went through: one that ended the
  // transaction (its own COMMIT or ROLLBACK) is followed by a new one, so
  // that what comes after belongs to a transaction that Rollback takes
  // back.
  void StatementDone() {
    if (!FAutoCommit && FApi.transactionStatus(FConn) == PQTRANS_IDLE) Begin();
  }

 private:
  static AnsiString QuoteLiteral(const AnsiString& AText) {
    AnsiString out = "'";
    for (char c : AText) {
      out += c;
      if (c == '\'') out += c;
    }
    return out + "'";
  }
  // Begins a transaction in the mode asked for.
  void Begin() {
    if (!FMode.empty()) Run(FMode);
    Run("begin");
  }
  // Commits the open transaction.  One in which a statement failed (a
  // refused row, a deadlock victim) is ended by the server with nothing
  // saved: its "commit" answers ROLLBACK, which is raised, never taken for
  // a commit.
  void EndCommitted() {
    Settle();
    if (FApi.transactionStatus(FConn) == PQTRANS_INERROR) {
      const AnsiString cause = std::exchange(FLastError, AnsiString());
      Run("rollback");
      Raise(new EZSQLException(RolledBackText(cause.empty() ? AnsiString("a statement of it failed") : cause)));
    }
    PGresult* res = Check(FApi.exec(FConn, "commit"));
    const AnsiString tag = FApi.cmdStatus(res);
    FApi.clear(res);
    if (tag == "ROLLBACK") Raise(new EZSQLException(RolledBackText("the server answered the commit with ROLLBACK")));
  }
  void RunOutsideTransaction(const AnsiString& ASQL) {
    if (!FAutoCommit) Run("commit");
    Run(ASQL);
    if (!FAutoCommit) Begin();
  }

  const TPgApi& FApi;
  PGconn* FConn = nullptr;
  bool FAutoCommit = true;
  Integer FStatementCount = 0;
  // The first line of the server's last error.
  AnsiString FLastError;
  // The statements of the transactions' mode (SetTransactionMode).
  AnsiString FMode;
};

// The rows of a query read one at a time (libpq's single-row mode): the
// connection is busy until the last has come, so anything else it is asked
// to run first reads the rest ahead; rows left unread when the result goes
// are read and dropped.  An error the server meets on the way (a division
// by zero in a later row) arrives in place of a row and is raised by the
// move that reaches it.
class TPgStream : public TResultSet {
 public:
  // AFirst: the first answer, a row or the end of none.
  TPgStream(TPgConnection& AConnection, PGresult* AFirst)
      : FConnection(AConnection), FApi(AConnection.Pg()), FPending(AFirst) {
    FColumns = ColumnsOf(FApi, AFirst);
    if (FApi.resultStatus(AFirst) == PGRES_SINGLE_TUPLE)
      FConnection.HoldFor(this);
    else
      Finish();
  }
  ~TPgStream() override {
    FConnection.Release(this);
    Finish();
  }
  bool Next() override {
    if (FAhead.Active()) return FAhead.Next();
    return Fetch();
  }
  Variant Value(Integer AColumn) override {
    if (FAhead.Active()) return FAhead.Value(AColumn);
    return PgValue(FApi, FRow, 0, AColumn, FColumns[static_cast<std::size_t>(AColumn)]);
  }
  bool Inexact(Integer AColumn) override {
    return !FAhead.Active() && FRow && PgInexact(FApi, FRow, 0, AColumn, FColumns[static_cast<std::size_t>(AColumn)]);
  }
  void ReadAhead() override {
    if (FAhead.Active()) return;
    FAhead.Fill(FColumns.size(), FRow != nullptr, [this] { return Fetch(); },
                [this](Integer AColumn) { return PgValue(FApi, FRow, 0, AColumn, FColumns[static_cast<std::size_t>(AColumn)]); });
    Finish();
  }

 private:
  bool Fetch() {
    Clear(FRow);
    if (FPending) {
      if (FApi.resultStatus(FPending) == PGRES_SINGLE_TUPLE) {
        FRow = std::exchange(FPending, nullptr);
        return true;
      }
      Finish();
      return false;
    }
    if (FDone) return false;
    PGresult* res = FApi.getResult(FConnection.Conn());
    const ExecStatusType status = res ? FApi.resultStatus(res) : PGRES_TUPLES_OK;
    if (status == PGRES_SINGLE_TUPLE) {
      FRow = res;
      return true;
    }
    AnsiString message;
    if (status != PGRES_TUPLES_OK) {
      message = FApi.resultErrorMessage(res);
      if (message.empty()) message = FApi.errorMessage(FConnection.Conn());
    }
    Clear(res);
    Finish();
    if (!message.empty()) RaiseSQLError(message);
    return false;
  }
  // The rest of the answer, read and dropped; the connection is free.
  void Finish() {
    Clear(FRow);
    Clear(FPending);
    if (!FDone) {
      FDone = true;
      FConnection.Release(this);
      while (PGresult* res = FApi.getResult(FConnection.Conn())) FApi.clear(res);
    }
  }
  void Clear(PGresult*& ARes) {
    if (ARes) FApi.clear(std::exchange(ARes, nullptr));
  }

  TPgConnection& FConnection;
  const TPgApi& FApi;
  PGresult* FPending;
  PGresult* FRow = nullptr;
  bool FDone = false;
  TRowsAhead FAhead;
};

TPgStatement::~TPgStatement() {
  if (FName.empty() || !FConnection.Conn()) return;
  FConnection.Settle();
  const TPgApi& pg = FConnection.Pg();
  if (pg.status(FConnection.Conn()) != CONNECTION_OK) return;
  // An aborted transaction refuses every statement until it ends: the
  // name is then freed with the session.
  if (pg.transactionStatus(FConnection.Conn()) == PQTRANS_INERROR) return;
  if (PGresult* res = pg.exec(FConnection.Conn(), ("deallocate " + FName).c_str())) pg.clear(res);
}

std::unique_ptr<TResultSet> TPgStatement::Execute(const std::vector<TBindValue>& AParams, Int64& ARowsAffected) {
  const TPgApi& pg = FConnection.Pg();
  std::vector<AnsiString> texts(AParams.size());
  std::vector<const char*> values(AParams.size());
  std::vector<int> lengths(AParams.size()), formats(AParams.size());
  for (std::size_t i = 0; i < AParams.size(); ++i) {
    const TBindValue& p = AParams[i];
    const Variant& v = p.Value;
    if (v.IsNull() || v.IsEmpty()) {
      values[i] = nullptr;
      continue;
    }
    if (p.Type == ftBlob || p.Type == ftGraphic || p.Type == ftBytes || p.Type == ftVarBytes ||
        p.Type == ftTypedBinary) {
      texts[i] = v.AsString();
      formats[i] = 1;
    } else if (p.Type == ftDate || p.Type == ftTime || p.Type == ftDateTime ||
               (p.Type == ftUnknown && v.VType() == varDate)) {
      texts[i] = DateToSQL(v.AsDate(), p.Type == ftUnknown ? ftDateTime : p.Type);
    } else if (v.IsBoolean()) {
      texts[i] = v.RawBool() ? 't' : 'f';
    } else if (v.IsInteger()) {
      texts[i] = IntToStr(v.AsInt64());
    } else if (v.IsFloat()) {
      // The shortest text that reads back as the same double (a numeric
      // parameter keeps 0.1 as 0.1).
      const double d = v.AsDouble();
      char buf[40];
      for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, d);
        if (std::strtod(buf, nullptr) == d) break;
      }
      texts[i] = buf;
    } else if (v.VType() == varCurrency) {
      texts[i] = CurrencyToSQL(v.RawCurrency());
    } else {
      texts[i] = v.AsString();
    }
    values[i] = texts[i].data();
    lengths[i] = static_cast<int>(texts[i].size());
  }
  const int n = static_cast<int>(AParams.size());
  std::vector<Oid> types(AParams.size());
  for (std::size_t i = 0; i < AParams.size(); ++i) types[i] = ParamType(AParams[i]);
  // A statement prepared for other types is prepared again.
  if (!FName.empty() && types != FTypes) {
    if (PGresult* old = pg.exec(FConnection.Conn(), ("deallocate " + FName).c_str())) pg.clear(old);
    FName.clear();
  }
  FConnection.Settle();
  PGresult* res;
  if (FName.empty() && ++FRuns >= 2) {
    const AnsiString name = FConnection.NextStatementName();
    pg.clear(FConnection.Check(pg.prepare(FConnection.Conn(), name.c_str(), FSQL.c_str(), n, types.data())));
    FName = name;
    FTypes = types;
  }
  if (Streaming()) return Stream(n, values, lengths, formats, types, ARowsAffected);
  if (FName.empty())
    res = pg.execParams(FConnection.Conn(), FSQL.c_str(), n, types.data(), values.data(), lengths.data(),
                        formats.data(), 0);
  else
    res = pg.execPrepared(FConnection.Conn(), FName.c_str(), n, values.data(), lengths.data(), formats.data(), 0);
  res = FConnection.Check(res);
  if (pg.resultStatus(res) == PGRES_TUPLES_OK) {
    ARowsAffected = -1;
    return std::make_unique<TPgResult>(pg, res);
  }
  const char* count = pg.cmdTuples(res);
  ARowsAffected = count && *count ? std::strtoll(count, nullptr, 10) : 0;
  pg.clear(res);
  FConnection.StatementDone();
  return nullptr;
}

std::unique_ptr<TResultSet> TPgStatement::Stream(int ACount, const std::vector<const char*>& AValues,
                                                 const std::vector<int>& ALengths, const std::vector<int>& AFormats,
                                                 const std::vector<Oid>& ATypes, Int64& ARowsAffected) {
  const TPgApi& pg = FConnection.Pg();
  PGconn* conn = FConnection.Conn();
  const int sent = FName.empty() ? pg.sendQueryParams(conn, FSQL.c_str(), ACount, ATypes.data(), AValues.data(),
                                                      ALengths.data(), AFormats.data(), 0)
                                 : pg.sendQueryPrepared(conn, FName.c_str(), ACount, AValues.data(), ALengths.data(),
                                                        AFormats.data(), 0);
  if (!sent) RaiseSQLError(pg.errorMessage(conn));
  pg.setSingleRowMode(conn);
  PGresult* first = pg.getResult(conn);
  const ExecStatusType status = first ? pg.resultStatus(first) : PGRES_FATAL_ERROR;
  if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
    ARowsAffected = -1;
    return std::make_unique<TPgStream>(FConnection, first);
  }
  // No rows (a statement that is no query) or an error: the rest of the
  // answer goes, then the result is taken as Execute takes it.
  while (PGresult* rest = pg.getResult(conn)) pg.clear(rest);
  first = FConnection.Check(first);
  const char* count = pg.cmdTuples(first);
  ARowsAffected = count && *count ? std::strtoll(count, nullptr, 10) : 0;
  pg.clear(first);
  FConnection.StatementDone();
  return nullptr;
}

// --- PostgreSQL's SQL -------------------------------------------------------------------------

class TPostgreSQLDriver final : public TDriver {
 public:
  std::unique_ptr<TDriverConnection> Connect(const TConnectParams& AParams) const override {
    return std::make_unique<TPgConnection>(AParams);
  }
  AnsiString FoldIdentifier(const AnsiString& AName) const override { return AnsiLowerCase(AName); }
  // Function bodies are dollar-quoted strings.
  TScriptRules ScriptRules() const override { return {.DollarQuotes = true}; }
  AnsiString NamesQuery(TNameKind AKind) const override {
    switch (AKind) {
      case nkCatalogs:
        return "select datname from pg_database where not datistemplate order by 1";
      case nkSchemas:
        return "select nspname from pg_namespace order by 1";
      case nkTables:
        return "select table_name from information_schema.tables where table_schema not in "
               "('pg_catalog', 'information_schema') and table_name like :P order by table_name";
      case nkProcedures:
        return "select p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace where "
               "n.nspname not in ('pg_catalog', 'information_schema') and p.proname like :P order by 1";
      default: return AnsiString();
    }
  }
  AnsiString PrimaryKeyQuery() const override {
    return "select a.attname from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = "
           "any(i.indkey) where i.indisprimary and i.indrelid = (select c.oid from pg_class c where c.relname = :T "
           "and pg_table_is_visible(c.oid) limit 1)";
  }
  AnsiString MetadataQuery(TZMetadataType AType) const override {
    switch (AType) {
      case mdTables:
        return "select table_catalog as TABLE_CAT, table_schema as TABLE_SCHEM, table_name as TABLE_NAME, "
               "case table_type when 'BASE TABLE' then 'TABLE' else table_type end as TABLE_TYPE, null as REMARKS "
               "from information_schema.tables where table_schema not in ('pg_catalog', 'information_schema') "
               "and table_schema like :SCHEMA and table_name like :TABLE order by table_schema, table_name";
      case mdColumns:
        return "select table_catalog as TABLE_CAT, table_schema as TABLE_SCHEM, table_name as TABLE_NAME, "
               "column_name as COLUMN_NAME, data_type as TYPE_NAME, coalesce(character_maximum_length, "
               "numeric_precision) as COLUMN_SIZE, numeric_scale as DECIMAL_DIGITS, is_nullable as IS_NULLABLE, "
               "ordinal_position as ORDINAL_POSITION from information_schema.columns where table_schema not in "
               "('pg_catalog', 'information_schema') and table_schema like :SCHEMA and table_name like :TABLE and "
               "column_name like :COLUMN order by table_schema, table_name, ordinal_position";
      case mdPrimaryKeys:
        return "select k.table_catalog as TABLE_CAT, k.table_schema as TABLE_SCHEM, k.table_name as TABLE_NAME, "
               "k.column_name as COLUMN_NAME, k.ordinal_position as KEY_SEQ, k.constraint_name as PK_NAME from "
               "information_schema.key_column_usage k join information_schema.table_constraints t on "
               "t.constraint_name = k.constraint_name and t.table_schema = k.table_schema where t.constraint_type "
               "= 'PRIMARY KEY' and k.table_schema like :SCHEMA and k.table_name like :TABLE order by "
               "k.table_name, k.ordinal_position";
      case mdSchemas: return "select nspname as TABLE_SCHEM, null as TABLE_CATALOG from pg_namespace order by 1";
      case mdCatalogs: return "select datname as TABLE_CAT from pg_database where not datistemplate order by 1";
      case mdProcedures:
        return "select null as PROCEDURE_CAT, n.nspname as PROCEDURE_SCHEM, p.proname as PROCEDURE_NAME from "
               "pg_proc p join pg_namespace n on n.oid = p.pronamespace where n.nspname not in ('pg_catalog', "
               "'information_schema') and p.proname like :PROCEDURE order by 3";
      case mdSequences:
        return "select null as SEQUENCE_CAT, sequence_schema as SEQUENCE_SCHEM, sequence_name as SEQUENCE_NAME "
               "from information_schema.sequences where sequence_name like :SEQUENCE order by 3";
      default: return AnsiString();
    }
  }
  AnsiString SequenceSQL(const AnsiString& AName, Integer ABlockSize, bool ANext) const override {
    return (ANext ? "SELECT NEXTVAL(" : "SELECT CURRVAL(") + QuotedStr(AName) + ")";
  }
  // The name bound as a value.
  std::unique_ptr<TResultSet> ReadSequence(const TRunSQL& ARun, const AnsiString& AName, Integer ABlockSize,
                                           bool ANext) const override {
    Int64 rows = 0;
    return ARun(ANext ? "select nextval(:N)" : "select currval(:N)", {{AName, ftString}}, rows);
  }
};

constinit const TPostgreSQLDriver kPostgreSQLDriver{};

}  // namespace

const TDialect sdPostgreSQL = &kPostgreSQLDriver;

}  // namespace zdbc
