// The FreeTDS driver (Microsoft SQL Server and Sybase through libsybdb's
// DB-Library).  A statement with parameters goes to the server as a remote
// procedure call of sp_executesql: the statement text, the declaration of
// its parameters (@P1 bigint, @P2 nvarchar(4000)...) and each value as a
// typed RPC parameter of its own, so that no value ever becomes part of the
// SQL text.  A statement without parameters goes as a plain batch.  The
// rows of a result are read whole when the statement runs (DB-Library has
// one pending result for each connection), texts in UTF-8 (the client
// character set asked for at login).
//
// DB-Library reports errors through two handlers of the process: they are
// routed to the connection by the user data of its DBPROCESS (during the
// login, to the login running on that thread).  The first message of the
// server with a severity above 10 wins over the library's own texts.
#include <sybdb.h>
#include <sybfront.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/rtl/sysutils.h"
#include "platform/sql/zdbc.h"

namespace zdbc {

namespace {

// The wire type of nvarchar of TDS 7 (SYBNVARCHAR is Sybase's older code,
// which the library passes on unchanged).
constexpr int kNVarChar = 231;
// uniqueidentifier, which the DB-Library header does not name.
constexpr int kUniqueIdentifier = 36;

// The functions called: X(member, function).
#define VP_TDS_FUNCTIONS(X)       \
  X(init, dbinit)                 \
  X(errhandle, dberrhandle)       \
  X(msghandle, dbmsghandle)       \
  X(login, dblogin)               \
  X(loginfree, dbloginfree)       \
  X(setlname, dbsetlname)         \
  X(setlversion, dbsetlversion)   \
  X(setlogintime, dbsetlogintime) \
  X(open, tdsdbopen)              \
  X(close, dbclose)               \
  X(cmd, dbcmd)                   \
  X(sqlexec, dbsqlexec)           \
  X(sqlok, dbsqlok)               \
  X(results, dbresults)           \
  X(numcols, dbnumcols)           \
  X(colname, dbcolname)           \
  X(coltype, dbcoltype)           \
  X(collen, dbcollen)             \
  X(coltypeinfo, dbcoltypeinfo)   \
  X(nextrow, dbnextrow)           \
  X(data, dbdata)                 \
  X(datlen, dbdatlen)             \
  X(convert, dbconvert)           \
  X(count, dbcount)               \
  X(dead, dbdead)                 \
  X(cancel, dbcancel)             \
  X(setuserdata, dbsetuserdata)   \
  X(getuserdata, dbgetuserdata)   \
  X(version, dbversion)           \
  X(rpcinit, dbrpcinit)           \
  X(rpcparam, dbrpcparam)         \
  X(rpcsend, dbrpcsend)

struct TTdsApi {
  VP_TDS_FUNCTIONS(VP_LAZY_NAMED_MEMBER)
};

// What went wrong during one call: the server's message and the library's.
struct TTdsErrors {
  AnsiString ServerText, LibraryText;
  Integer ServerCode = 0, LibraryCode = 0;
  void Clear() { *this = TTdsErrors(); }
  bool Any() const { return !ServerText.empty() || !LibraryText.empty(); }
  [[noreturn]] void Raise(const char* AFallback) const {
    if (!ServerText.empty()) RaiseSQLError(ServerText, ServerCode);
    if (!LibraryText.empty()) RaiseSQLError(LibraryText, LibraryCode);
    RaiseSQLError(AFallback);
  }
};

// The errors of the login running on this thread (no DBPROCESS yet).
thread_local TTdsErrors* GLoginErrors = nullptr;
const TTdsApi* GApi = nullptr;

TTdsErrors* ErrorsOf(DBPROCESS* AProc) {
  if (AProc && GApi) {
    if (BYTE* data = GApi->getuserdata(AProc)) return reinterpret_cast<TTdsErrors*>(data);
  }
  return GLoginErrors;
}

int OnServerMessage(DBPROCESS* AProc, DBINT AMsgNo, int, int ASeverity, char* AText, char*, char*, int) {
  // Severities up to 10 are information ("Changed database context").
  if (ASeverity <= 10) return 0;
  TTdsErrors* errors = ErrorsOf(AProc);
  if (errors && errors->ServerText.empty() && AText) {
    errors->ServerText = AText;
    errors->ServerCode = static_cast<Integer>(AMsgNo);
  }
  return 0;
}

int OnLibraryError(DBPROCESS* AProc, int, int AError, int, char* AText, char* AOsText) {
  TTdsErrors* errors = ErrorsOf(AProc);
  if (errors && errors->LibraryText.empty() && AText) {
    errors->LibraryText = AText;
    if (AOsText && *AOsText) errors->LibraryText += AnsiString(" (") + AOsText + ")";
    errors->LibraryCode = AError;
  }
  // Never INT_EXIT: the library would end the process.
  return INT_CANCEL;
}

// The library and its functions, loaded and set up at the first connection.
const TTdsApi& TdsApi(const AnsiString& ALocation) {
  static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_TDS_FUNCTIONS(VP_LAZY_NAMED_SYMBOL)};
  static const TTdsApi api = OpenClientLibrary<TTdsApi>({"libsybdb.so.5", "libsybdb.so"}, ALocation, kSymbols);
  static std::once_flag once;
  std::call_once(once, [] {
    if (api.init() == FAIL) RaiseSQLError("The FreeTDS library could not be initialized");
    api.errhandle(OnLibraryError);
    api.msghandle(OnServerMessage);
    api.setlogintime(10);
    GApi = &api;
  });
  return api;
}

// The TDS version of a protocol name.
BYTE VersionOf(const AnsiString& AProtocol) {
  const AnsiString p = AnsiLowerCase(AProtocol);
  if (p == "freetds_mssql<=6.5") return DBVERSION_42;
  if (p == "freetds_mssql-7.0") return DBVERSION_70;
  if (p == "freetds_mssql-2000") return DBVERSION_71;
  if (p == "freetds_mssql>=2005") return DBVERSION_72;
  if (p == "freetds_sybase<10") return DBVERSION_42;
  if (p == "freetds_sybase-10+" || p == "sybase") return DBVERSION_100;
  return DBVERSION_74;
}

bool IsSybase(const AnsiString& AProtocol) {
  const AnsiString p = AnsiLowerCase(AProtocol);
  return p == "sybase" || p.rfind("freetds_sybase", 0) == 0;
}

// TDateTime and DB-Library's datetime (days since 1900-01-01, 1/300 seconds).
constexpr double kTicksPerDay = 86400.0 * 300.0;

DBDATETIME ToDbDateTime(TDateTime AValue) {
  const double whole = std::trunc(AValue);
  const double fraction = std::fabs(AValue - whole);
  DBDATETIME out{};
  out.dtdays = static_cast<DBINT>(whole) - 2;
  long ticks = std::lround(fraction * kTicksPerDay);
  if (ticks >= static_cast<long>(kTicksPerDay)) {
    ticks = 0;
    ++out.dtdays;
  }
  out.dttime = static_cast<DBINT>(ticks);
  return out;
}

TDateTime FromDbDateTime(const DBDATETIME& AValue) {
  const double fraction = static_cast<double>(static_cast<std::uint32_t>(AValue.dttime)) / kTicksPerDay;
  const double days = static_cast<double>(AValue.dtdays) + 2;
  // Before 1899-12-30 the fraction counts forward from a negative day.
  return days >= 0 ? days + fraction : days - fraction;
}

TColumnInfo TdsColumnOf(int AType, DBINT ALength, const DBTYPEINFO* AInfo) {
  TColumnInfo c;
  switch (AType) {
    case SYBBIT:
    case SYBBITN: c.Type = ftBoolean; break;
    case SYBINT1:
    case SYBINT2: c.Type = ftSmallint; break;
    case SYBINT4: c.Type = ftInteger; break;
    case SYBINT8: c.Type = ftLargeint; break;
    case SYBINTN: c.Type = ALength >= 8 ? ftLargeint : ALength == 4 ? ftInteger : ftSmallint; break;
    case SYBREAL:
    case SYBFLT8:
    case SYBFLTN: c.Type = ftFloat; break;
    case SYBMONEY:
    case SYBMONEY4:
    case SYBMONEYN:
      // Four decimals, the range of Currency.
      c.Type = ftBCD;
      c.Precision = 19;
      c.Scale = 4;
      break;
    case SYBNUMERIC:
    case SYBDECIMAL:
      c.Precision = AInfo ? AInfo->precision : 18;
      c.Scale = AInfo ? AInfo->scale : 0;
      SetNumericType(c);
      break;
    case SYBDATETIME:
    case SYBDATETIME4:
    case SYBDATETIMN:
    case SYBMSDATETIME2:
    case SYBMSDATETIMEOFFSET:
    case SYBBIGDATETIME: c.Type = ftDateTime; break;
    case SYBMSDATE:
    case SYBDATE: c.Type = ftDate; break;
    case SYBMSTIME:
    case SYBTIME: c.Type = ftTime; break;
    case kUniqueIdentifier:
      c.Type = ftGuid;
      c.Size = 38;
      break;
    case SYBTEXT:
    case SYBNTEXT: c.Type = ftMemo; break;
    case SYBIMAGE:
    case SYBBINARY:
    case SYBVARBINARY: c.Type = ftBlob; break;
    case SYBCHAR:
    case SYBVARCHAR:
    case SYBNVARCHAR:
      // The library gives the length in bytes of the server's form; a
      // character takes up to four in UTF-8.
      if (ALength > 0 && ALength <= 8000) {
        c.Type = ftString;
        c.Size = ALength * 4;
      } else {
        c.Type = ftMemo;
      }
      break;
    default: c.Type = ftMemo; break;
  }
  return c;
}

// The rows of a result, read whole.
class TTdsResult : public TResultSet {
 public:
  TTdsResult(std::vector<TColumnInfo> AColumns, std::vector<std::vector<Variant>> ARows) : FRows(std::move(ARows)) {
    FColumns = std::move(AColumns);
  }
  bool Next() override { return ++FRow < FRows.size(); }
  Variant Value(Integer AColumn) override { return FRows[FRow][static_cast<std::size_t>(AColumn)]; }

 private:
  std::vector<std::vector<Variant>> FRows;
  std::size_t FRow = static_cast<std::size_t>(-1);
};

class TTdsConnection;

class TTdsStream;

class TTdsStatement : public TStatement {
 public:
  TTdsStatement(TTdsConnection& AConnection, AnsiString ASQL) : FConnection(AConnection), FSQL(std::move(ASQL)) {}
  std::unique_ptr<TResultSet> Execute(const std::vector<TBindValue>& AParams, Int64& ARowsAffected) override;

 private:
  TTdsConnection& FConnection;
  AnsiString FSQL;
};

class TTdsConnection : public TDriverConnection {
 public:
  explicit TTdsConnection(const TConnectParams& AParams)
      : FApi(TdsApi(AParams.LibraryLocation)),
        FSybase(IsSybase(AParams.Protocol)),
        FLargeTypes(VersionOf(AParams.Protocol) >= DBVERSION_72) {
    LOGINREC* login = FApi.login();
    if (!login) RaiseSQLError("out of memory");
    FApi.setlname(login, AParams.User.c_str(), DBSETUSER);
    FApi.setlname(login, AParams.Password.c_str(), DBSETPWD);
    FApi.setlname(login, "varnel", DBSETAPP);
    FApi.setlname(login, "UTF-8", DBSETCHARSET);
    if (!AParams.Database.empty()) FApi.setlname(login, AParams.Database.c_str(), DBSETDBNAME);
    FApi.setlversion(login, VersionOf(AParams.Protocol));
    AnsiString server = AParams.HostName.empty() ? AnsiString("127.0.0.1") : AParams.HostName;
    if (AParams.Port > 0) {
      server += ':';
      server += IntToStr(AParams.Port);
    }
    TTdsErrors errors;
    GLoginErrors = &errors;
    FProc = FApi.open(login, server.c_str(), 1);
    GLoginErrors = nullptr;
    FApi.loginfree(login);
    if (!FProc) errors.Raise("Unable to connect to the server");
    FApi.setuserdata(FProc, reinterpret_cast<BYTE*>(&FErrors));
  }
  ~TTdsConnection() override {
    if (FProc) {
      FApi.setuserdata(FProc, nullptr);
      FApi.close(FProc);
    }
  }
  TDialect Dialect() const override { return sdTDS; }
  std::unique_ptr<TStatement> Prepare(const AnsiString& ASQL) override {
    return std::make_unique<TTdsStatement>(*this, ASQL);
  }
  AnsiString Placeholder(Integer AIndex) const override { return "@P" + IntToStr(AIndex + 1); }
  void SetAutoCommit(bool AValue) override {
    if (AValue == FAutoCommit) return;
    Batch(AValue ? "commit transaction" : "begin transaction");
    FAutoCommit = AValue;
  }
  void Commit() override {
    if (FAutoCommit) return;
    Batch("commit transaction");
    Batch("begin transaction");
  }
  void Rollback() override {
    if (FAutoCommit) return;
    Batch("rollback transaction");
    Batch("begin transaction");
  }
  // The server has no read-only transactions: the SQL datasets of a
  // read-only connection refuse their edits, the statements a script runs
  // are the server's to refuse.
  void SetTransactionMode(TIsolation AIsolation, bool) override {
    static const char* const kLevels[] = {"read committed", "read uncommitted", "read committed", "repeatable read",
                                          "serializable"};
    Batch(AnsiString("set transaction isolation level ") + kLevels[AIsolation]);
  }
  bool Ping() override {
    if (!FProc || FApi.dead(FProc)) return false;
    try {
      Batch("select 1");
      return true;
    } catch (...) {
      return false;
    }
  }
  AnsiString ServerVersion() override {
    std::unique_ptr<TResultSet> rows = Run("select @@version", {}, nullptr);
    return rows && rows->Next() ? rows->Value(0).AsString() : AnsiString();
  }
  AnsiString ClientVersion() override { return FApi.version(); }
  Integer BackendPID() override {
    std::unique_ptr<TResultSet> rows = Run("select @@spid", {}, nullptr);
    return rows && rows->Next() ? static_cast<Integer>(rows->Value(0).AsInt64()) : 0;
  }

  // Runs a statement: as a batch without parameters, else through
  // sp_executesql.  The first result with columns is kept.
  std::unique_ptr<TResultSet> Run(const AnsiString& ASQL, const std::vector<TBindValue>& AParams, Int64* ARows,
                                  bool AStream = false) {
    Settle();
    CheckAlive();
    FErrors.Clear();
    RETCODE rc;
    if (AParams.empty()) {
      if (FApi.cmd(FProc, ASQL.c_str()) == FAIL) Fail("The statement could not be sent");
      rc = FApi.sqlexec(FProc);
    } else {
      // Sybase servers have no sp_executesql; values are never spliced in.
      if (FSybase) RaiseSQLError("Parameters are not supported by this protocol");
      SendCall(ASQL, AParams);
      rc = FApi.sqlok(FProc);
    }
    if (rc == FAIL) Fail("The statement failed");
    return ReadResults(ARows, AStream);
  }

 private:
  friend class TTdsStatement;
  friend class TTdsStream;

  void Batch(const AnsiString& ASQL) { Run(ASQL, {}, nullptr); }

  void CheckAlive() {
    if (!FProc || FApi.dead(FProc)) RaiseSQLError("The connection to the server is lost");
  }

  [[noreturn]] void Fail(const char* AFallback) {
    const TTdsErrors errors = FErrors;
    // What is left of the answer goes, so that the next statement can run.
    if (FProc && !FApi.dead(FProc)) FApi.cancel(FProc);
    errors.Raise(AFallback);
  }

  // The value texts and declarations of the parameters, each kept alive
  // until the call is sent.
  struct TParamData {
    AnsiString Declaration;
    int Type = SYBNVARCHAR;
    AnsiString Bytes;
    bool Null = false;
    // The constant of an empty value ("N''", "0x").
    AnsiString Empty;
  };

  TParamData ParamOf(const TBindValue& P) {
    TParamData d;
    const Variant& v = P.Value;
    const bool null = v.IsNull() || v.IsEmpty();
    d.Null = null;
    const bool binary = P.Type == ftBlob || P.Type == ftGraphic || P.Type == ftBytes || P.Type == ftVarBytes ||
                        P.Type == ftTypedBinary;
    auto put = [&d](const void* AData, std::size_t ASize) { d.Bytes.assign(static_cast<const char*>(AData), ASize); };
    if (binary) {
      d.Declaration = FLargeTypes ? "varbinary(max)" : "image";
      d.Type = SYBIMAGE;
      if (!null) d.Bytes = v.AsString();
      if (!null && d.Bytes.empty()) d.Empty = "0x";
    } else if (P.Type == ftDate || P.Type == ftTime || P.Type == ftDateTime ||
               (P.Type == ftUnknown && v.VType() == varDate)) {
      d.Declaration = "datetime";
      d.Type = SYBDATETIME;
      if (!null) {
        const DBDATETIME dt = ToDbDateTime(v.AsDate());
        put(&dt, sizeof dt);
      }
    } else if ((!null && (v.IsBoolean() || v.IsInteger())) ||
               (null && (P.Type == ftInteger || P.Type == ftSmallint || P.Type == ftLargeint ||
                         P.Type == ftWord || P.Type == ftAutoInc || P.Type == ftBoolean))) {
      d.Declaration = "bigint";
      d.Type = SYBINT8;
      if (!null) {
        const DBBIGINT i = v.IsBoolean() ? (v.RawBool() ? 1 : 0) : v.AsInt64();
        put(&i, sizeof i);
      }
    } else if ((!null && v.IsFloat()) || (null && P.Type == ftFloat)) {
      d.Declaration = "float";
      d.Type = SYBFLT8;
      if (!null) {
        const DBFLT8 f = v.AsDouble();
        put(&f, sizeof f);
      }
    } else if ((!null && v.VType() == varCurrency) || (null && (P.Type == ftBCD || P.Type == ftCurrency))) {
      // Currency and money are both whole ten-thousandths.
      d.Declaration = "money";
      d.Type = SYBMONEY;
      if (!null) {
        const Int64 units = v.RawCurrency().Value;
        DBMONEY m{};
        m.mnyhigh = static_cast<DBINT>(units >> 32);
        m.mnylow = static_cast<DBUINT>(units & 0xFFFFFFFF);
        put(&m, sizeof m);
      }
    } else {
      d.Bytes = null ? AnsiString() : v.AsString();
      d.Declaration = d.Bytes.size() <= 4000 ? "nvarchar(4000)" : FLargeTypes ? "nvarchar(max)" : "ntext";
      d.Type = d.Bytes.size() <= 4000 ? kNVarChar : SYBNTEXT;
      if (!null && d.Bytes.empty()) d.Empty = "N''";
    }
    // The library sends a value of length 0 as NULL: an empty text or blob
    // is set by the statement itself, from a constant of the driver.
    if (!d.Empty.empty()) d.Null = true;
    return d;
  }

  void SendCall(const AnsiString& ASQL, const std::vector<TBindValue>& AParams) {
    std::vector<TParamData> params;
    params.reserve(AParams.size());
    AnsiString declarations, empties;
    for (std::size_t i = 0; i < AParams.size(); ++i) {
      params.push_back(ParamOf(AParams[i]));
      const AnsiString name = "@P" + IntToStr(static_cast<Integer>(i + 1));
      declarations += (i ? ", " : "") + name + " " + params.back().Declaration;
      if (!params.back().Empty.empty()) empties += "set " + name + " = " + params.back().Empty + "; ";
    }
    const AnsiString statement = empties + ASQL;
    auto check = [this](RETCODE ARc) {
      if (ARc == FAIL) Fail("The parameters could not be sent");
    };
    check(FApi.rpcinit(FProc, "sp_executesql", 0));
    auto text = [](const AnsiString& S) { return reinterpret_cast<BYTE*>(const_cast<char*>(S.data())); };
    check(FApi.rpcparam(FProc, "@stmt", 0, SYBNTEXT, -1, static_cast<DBINT>(statement.size()), text(statement)));
    check(FApi.rpcparam(FProc, "@params", 0, SYBNTEXT, -1, static_cast<DBINT>(declarations.size()),
                        text(declarations)));
    for (std::size_t i = 0; i < params.size(); ++i) {
      const AnsiString name = "@P" + IntToStr(static_cast<Integer>(i + 1));
      TParamData& p = params[i];
      const DBINT length = p.Null ? 0 : static_cast<DBINT>(p.Bytes.size());
      BYTE* data = p.Null ? nullptr : text(p.Bytes);
      check(FApi.rpcparam(FProc, name.c_str(), 0, p.Type, -1, length, data));
    }
    check(FApi.rpcsend(FProc));
  }

  Variant ValueOf(int AColumn, const TColumnInfo& AInfo, int AType) {
    BYTE* data = FApi.data(FProc, AColumn);
    const DBINT length = FApi.datlen(FProc, AColumn);
    if (!data && length == 0) return Variant::Null();
    auto text = [&]() {
      // Through the library's own conversion.
      char buf[128];
      const DBINT n = FApi.convert(FProc, AType, data, length, SYBCHAR, reinterpret_cast<BYTE*>(buf), sizeof buf - 1);
      return AnsiString(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    };
    switch (AType) {
      case SYBBIT:
      case SYBBITN: return *data != 0;
      case SYBINT1: return static_cast<Int64>(*data);
      case SYBINT2: {
        DBSMALLINT v;
        std::memcpy(&v, data, sizeof v);
        return static_cast<Int64>(v);
      }
      case SYBINT4: {
        DBINT v;
        std::memcpy(&v, data, sizeof v);
        return static_cast<Int64>(v);
      }
      case SYBINT8: {
        DBBIGINT v;
        std::memcpy(&v, data, sizeof v);
        return static_cast<Int64>(v);
      }
      case SYBREAL: {
        DBREAL v;
        std::memcpy(&v, data, sizeof v);
        return static_cast<double>(v);
      }
      case SYBFLT8: {
        DBFLT8 v;
        std::memcpy(&v, data, sizeof v);
        return v;
      }
      case SYBMONEY: {
        DBMONEY m;
        std::memcpy(&m, data, sizeof m);
        return Currency{static_cast<Int64>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(m.mnyhigh)) << 32) |
                                           m.mnylow)};
      }
      case SYBMONEY4: {
        DBMONEY4 m;
        std::memcpy(&m, data, sizeof m);
        return Currency{static_cast<Int64>(m.mny4)};
      }
      default: break;
    }
    switch (AInfo.Type) {
      case ftSmallint:
      case ftInteger:
      case ftLargeint: return DecimalValue(text(), ftLargeint);
      case ftFloat: return DecimalValue(text(), ftFloat);
      case ftBCD: return DecimalValue(text(), ftBCD);
      case ftGuid: {
        AnsiString guid = "{";
        guid += text();
        guid += '}';
        return guid;
      }
      // An exact number past Currency's digits: its exact text.
      case ftFMTBcd: return DecimalValue(text(), ftFMTBcd);
      case ftString:
        if (AType == SYBNUMERIC || AType == SYBDECIMAL) return text();
        return AnsiString(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
      case ftDate:
      case ftTime:
      case ftDateTime: {
        DBDATETIME dt{};
        if (AType == SYBDATETIME) {
          std::memcpy(&dt, data, sizeof dt);
        } else if (FApi.convert(FProc, AType, data, length, SYBDATETIME, reinterpret_cast<BYTE*>(&dt),
                                sizeof dt) <= 0) {
          return Variant::Null();
        }
        TDateTime value = FromDbDateTime(dt);
        if (AInfo.Type == ftTime) value -= std::trunc(value);
        return Variant::FromDate(value);
      }
      default: return AnsiString(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    }
  }

  // The results of a statement; the first with columns is kept: read
  // whole, or with AStream given as a stream (its rows read as they are
  // asked for, the results after it when it ends).
  std::unique_ptr<TResultSet> ReadResults(Int64* ARows, bool AStream = false) {
    std::unique_ptr<TTdsResult> result;
    Int64 affected = -1;
    for (;;) {
      const RETCODE rc = FApi.results(FProc);
      if (rc == NO_MORE_RESULTS) break;
      if (rc == FAIL) {
        if (FApi.dead(FProc) || FErrors.Any()) Fail("The statement failed");
        break;
      }
      const int columns = FApi.numcols(FProc);
      if (columns <= 0 || result) {
        while (FApi.nextrow(FProc) != NO_MORE_ROWS)
          if (FApi.dead(FProc)) Fail("The connection to the server is lost");
        const DBINT count = FApi.count(FProc);
        if (columns <= 0 && count >= 0) affected = affected < 0 ? count : affected + count;
        continue;
      }
      std::vector<TColumnInfo> infos;
      std::vector<int> types;
      for (int c = 1; c <= columns; ++c) {
        const int type = FApi.coltype(FProc, c);
        TColumnInfo info = TdsColumnOf(type, FApi.collen(FProc, c), FApi.coltypeinfo(FProc, c));
        const char* name = FApi.colname(FProc, c);
        info.Name = name ? name : "";
        infos.push_back(std::move(info));
        types.push_back(type);
      }
      if (AStream) {
        if (FErrors.Any() && !FErrors.ServerText.empty()) Fail("The statement failed");
        if (ARows) *ARows = -1;
        return StreamOf(std::move(infos), std::move(types));
      }
      std::vector<std::vector<Variant>> rows;
      for (;;) {
        const STATUS status = FApi.nextrow(FProc);
        if (status == NO_MORE_ROWS) break;
        if (status == FAIL) Fail("The rows could not be read");
        if (status != REG_ROW) continue;  // compute rows
        std::vector<Variant> row;
        row.reserve(infos.size());
        for (int c = 1; c <= columns; ++c)
          row.push_back(ValueOf(c, infos[static_cast<std::size_t>(c - 1)], types[static_cast<std::size_t>(c - 1)]));
        rows.push_back(std::move(row));
      }
      result = std::make_unique<TTdsResult>(std::move(infos), std::move(rows));
    }
    if (FErrors.Any() && (!FErrors.ServerText.empty() || FApi.dead(FProc))) Fail("The statement failed");
    if (ARows) *ARows = result ? -1 : affected;
    return result;
  }

  std::unique_ptr<TResultSet> StreamOf(std::vector<TColumnInfo> AColumns, std::vector<int> ATypes);

  const TTdsApi& FApi;
  DBPROCESS* FProc = nullptr;
  TTdsErrors FErrors;
  bool FSybase = false;
  // varbinary(max) and nvarchar(max): servers from 2005 on (TDS 7.2).
  bool FLargeTypes = true;
  bool FAutoCommit = true;
};

// The rows of a query read one at a time (dbnextrow) as they are asked for.
// The connection is busy until the last has come: anything else it is asked
// to run first reads the rest ahead; rows left unread when the result goes
// are cancelled (dbcancel).  An error the server sends among the rows is
// raised by the move that reaches it.
class TTdsStream : public TResultSet {
 public:
  TTdsStream(TTdsConnection& AConnection, std::vector<TColumnInfo> AColumns, std::vector<int> ATypes)
      : FConnection(AConnection), FTypes(std::move(ATypes)) {
    FColumns = std::move(AColumns);
    FConnection.HoldFor(this);
  }
  ~TTdsStream() override {
    if (FDone) return;
    FConnection.Release(this);
    if (FConnection.FProc && !FConnection.FApi.dead(FConnection.FProc)) FConnection.FApi.cancel(FConnection.FProc);
  }
  bool Next() override {
    if (FAhead.Active()) return FAhead.Next();
    return Fetch();
  }
  Variant Value(Integer AColumn) override {
    if (FAhead.Active()) return FAhead.Value(AColumn);
    return RowValue(AColumn);
  }
  void ReadAhead() override {
    if (FAhead.Active()) return;
    FAhead.Fill(FColumns.size(), FOnRow, [this] { return Fetch(); },
                [this](Integer AColumn) { return RowValue(AColumn); });
  }

 private:
  Variant RowValue(Integer AColumn) {
    const std::size_t c = static_cast<std::size_t>(AColumn);
    return FConnection.ValueOf(AColumn + 1, FColumns[c], FTypes[c]);
  }
  bool Fetch() {
    FOnRow = false;
    if (FDone) return false;
    for (;;) {
      const STATUS status = FConnection.FApi.nextrow(FConnection.FProc);
      if (status == REG_ROW) {
        FOnRow = true;
        return true;
      }
      if (status == NO_MORE_ROWS) break;
      if (status == FAIL) End(true);
      // compute rows are passed over
    }
    End(false);
    return false;
  }
  // The stream has ended (AFailed: its rows could not be read): the
  // results after it are read and the connection is free; an error the
  // server sent is raised.
  void End(bool AFailed) {
    FDone = true;
    FConnection.Release(this);
    TTdsConnection& c = FConnection;
    if (AFailed) c.Fail("The rows could not be read");
    for (;;) {
      const RETCODE rc = c.FApi.results(c.FProc);
      if (rc == NO_MORE_RESULTS) break;
      if (rc == FAIL) {
        if (c.FApi.dead(c.FProc) || c.FErrors.Any()) c.Fail("The statement failed");
        break;
      }
      while (c.FApi.nextrow(c.FProc) != NO_MORE_ROWS)
        if (c.FApi.dead(c.FProc)) c.Fail("The connection to the server is lost");
    }
    if (c.FErrors.Any() && (!c.FErrors.ServerText.empty() || c.FApi.dead(c.FProc))) c.Fail("The statement failed");
  }

  TTdsConnection& FConnection;
  std::vector<int> FTypes;
  bool FDone = false;
  bool FOnRow = false;
  TRowsAhead FAhead;
};

std::unique_ptr<TResultSet> TTdsConnection::StreamOf(std::vector<TColumnInfo> AColumns, std::vector<int> ATypes) {
  return std::make_unique<TTdsStream>(*this, std::move(AColumns), std::move(ATypes));
}

std::unique_ptr<TResultSet> TTdsStatement::Execute(const std::vector<TBindValue>& AParams, Int64& ARowsAffected) {
  return FConnection.Run(FSQL, AParams, &ARowsAffected, Streaming());
}

// --- The SQL of SQL Server and Sybase -----------------------------------------------------------

class TTDSDriver final : public TDriver {
 public:
  std::unique_ptr<TDriverConnection> Connect(const TConnectParams& AParams) const override {
    return std::make_unique<TTdsConnection>(AParams);
  }
  // The server compares no text, ntext or image value, which the long
  // texts and blobs may be.
  bool CanCompare(TFieldType AType) const override {
    return !(AType == ftMemo || AType == ftWideMemo || AType == ftBlob || AType == ftGraphic);
  }
  // Savepoints are saved transactions, which are never released.
  AnsiString SavepointSQL(TSavepointStep AStep, const AnsiString& AName) const override {
    switch (AStep) {
      case spSet: return "save transaction " + AName;
      case spRelease: return AnsiString();
      default: return "rollback transaction " + AName;
    }
  }
  AnsiString QuoteIdentifier(const AnsiString& AName) const override {
    AnsiString out = "[";
    for (char c : AName) {
      out += c;
      if (c == ']') out += c;
    }
    return out + "]";
  }
  AnsiString NamesQuery(TNameKind AKind) const override {
    switch (AKind) {
      case nkTables:
        return "select table_name from information_schema.tables where table_name like :P order by "
               "table_name";
      case nkProcedures:
        return "select routine_name from information_schema.routines where routine_type = 'PROCEDURE' "
               "and routine_name like :P order by routine_name";
      default: return AnsiString();
    }
  }
  AnsiString MetadataQuery(TZMetadataType AType) const override {
    switch (AType) {
      case mdTables:
        return "select table_catalog as TABLE_CAT, table_schema as TABLE_SCHEM, table_name as TABLE_NAME, "
               "replace(table_type, 'BASE TABLE', 'TABLE') as TABLE_TYPE, null as REMARKS from "
               "information_schema.tables where table_schema like :SCHEMA and table_name like :TABLE order by "
               "table_schema, table_name";
      case mdColumns:
        return "select table_catalog as TABLE_CAT, table_schema as TABLE_SCHEM, table_name as TABLE_NAME, "
               "column_name as COLUMN_NAME, data_type as TYPE_NAME, coalesce(character_maximum_length, "
               "numeric_precision) as COLUMN_SIZE, numeric_scale as DECIMAL_DIGITS, is_nullable as IS_NULLABLE, "
               "ordinal_position as ORDINAL_POSITION from information_schema.columns where table_schema like "
               ":SCHEMA and table_name like :TABLE and column_name like :COLUMN order by table_schema, "
               "table_name, ordinal_position";
      case mdProcedures:
        return "select routine_catalog as PROCEDURE_CAT, routine_schema as PROCEDURE_SCHEM, routine_name as "
               "PROCEDURE_NAME from information_schema.routines where routine_type = 'PROCEDURE' and routine_name "
               "like :PROCEDURE order by 3";
      default: return AnsiString();
    }
  }
  AnsiString ProcedureCall(const AnsiString& AName, const AnsiString& AArgs) const override {
    return "exec " + AName + (AArgs.empty() ? AnsiString() : " " + AArgs);
  }
};

constinit const TTDSDriver kTDSDriver{};

}  // namespace

const TDialect sdTDS = &kTDSDriver;

}  // namespace zdbc
