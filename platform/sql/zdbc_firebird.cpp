// The Firebird driver over libfbclient (the ISC interface): a database on a
// server ("host/port:path") or, without a host name, opened by the client
// library's embedded engine.  Parameters are sent in their native types
// (floats, integers, currencies, dates, times, timestamps, booleans of a
// boolean column; blobs written through a blob handle) and the rest as
// texts (Firebird converts them to the column's type); the rows of a
// query are read whole inside its transaction, which with AutoCommit ends
// with the statement.  Events wait with isc_que_events.
#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/sql/zdbc_firebird.h"

namespace zdbc {

namespace {

// The functions called: X(member, function).
#define VP_FIREBIRD_FUNCTIONS(X)                          \
  X(attach_database, isc_attach_database)                 \
  X(detach_database, isc_detach_database)                 \
  X(start_multiple, isc_start_multiple)                   \
  X(commit_transaction, isc_commit_transaction)           \
  X(rollback_transaction, isc_rollback_transaction)       \
  X(dsql_allocate_statement, isc_dsql_allocate_statement) \
  X(dsql_prepare, isc_dsql_prepare)                       \
  X(dsql_describe_bind, isc_dsql_describe_bind)           \
  X(dsql_describe, isc_dsql_describe)                     \
  X(dsql_execute2, isc_dsql_execute2)                     \
  X(dsql_fetch, isc_dsql_fetch)                           \
  X(dsql_free_statement, isc_dsql_free_statement)         \
  X(dsql_sql_info, isc_dsql_sql_info)                     \
  X(interpret, fb_interpret)                              \
  X(sqlcode, isc_sqlcode)                                 \
  X(vax_integer, isc_vax_integer)                         \
  X(create_blob2, isc_create_blob2)                       \
  X(put_segment, isc_put_segment)                         \
  X(open_blob2, isc_open_blob2)                           \
  X(get_segment, isc_get_segment)                         \
  X(close_blob, isc_close_blob)                           \
  X(get_client_version, isc_get_client_version)           \
  X(database_info, isc_database_info)                     \
  X(event_block, isc_event_block)                         \
  X(que_events, isc_que_events)                           \
  X(event_counts, isc_event_counts)                       \
  X(cancel_events, isc_cancel_events)                     \
  X(free, isc_free)                                       \
  X(dsql_execute_immediate, isc_dsql_execute_immediate)   \
  X(drop_database, isc_drop_database)                     \
  X(service_attach, isc_service_attach)                   \
  X(service_detach, isc_service_detach)                   \
  X(service_start, isc_service_start)                     \
  X(service_query, isc_service_query)

struct TFbApi {
  VP_FIREBIRD_FUNCTIONS(VP_LAZY_NAMED_MEMBER)
};

const TFbApi& FbApi(const AnsiString& ALocation) {
  static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_FIREBIRD_FUNCTIONS(VP_LAZY_NAMED_SYMBOL)};
  static const TFbApi api = OpenClientLibrary<TFbApi>({"libfbclient.so.2", "libfbclient.so"}, ALocation, kSymbols);
  return api;
}

// The lines of a status vector, and its error raised.
[[noreturn]] void RaiseStatus(const TFbApi& AApi, const ISC_STATUS* AStatus) {
  AnsiString text;
  const ISC_STATUS* p = AStatus;
  char line[1024];
  while (AApi.interpret(line, sizeof line, &p) > 0) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  RaiseSQLError(text, static_cast<Integer>(AApi.sqlcode(const_cast<ISC_STATUS*>(AStatus))),
                AStatus[0] == 1 ? static_cast<Integer>(AStatus[1]) : 0);
}

// Whether an error's code says the server ended the attachment or the
// network lost it.
bool GoneCode(ISC_STATUS ACode) {
  switch (ACode) {
    case isc_shutdown:
    case isc_att_shutdown:
    case isc_conn_lost:
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection: return true;
    default: return false;
  }
}

void CheckStatus(const TFbApi& AApi, const ISC_STATUS* AStatus) {
  if (AStatus[0] == 1 && AStatus[1] != 0) RaiseStatus(AApi, AStatus);
}

// The days from Firebird's day 0 (17 November 1858) to the platform's day
// 0 (30 December 1899).
constexpr double kDateOffset = 15018;
constexpr double kTimeUnits = 864000000.0;  // 1/10000 s a day

// A value of the platform as Firebird's date and time of day, decoded the
// way the platform decodes it (before 1899 the time is the fraction's
// absolute value; rounded to the millisecond): what its text would say.
void EncodeStamp(TDateTime AValue, ISC_DATE& ADate, ISC_TIME& ATime) {
  Word y, m, d, h, n, s, ms;
  DecodeDateTime(AValue, y, m, d, h, n, s, ms);
  TDateTime day = 0;
  if (!TryEncodeDate(y, m, d, day))
    Raise(new EZSQLException("Invalid date: " + FloatToStr(AValue) + " is outside 0001-01-01..9999-12-31"));
  ADate = static_cast<ISC_DATE>(std::lround(day + kDateOffset));
  ATime = static_cast<ISC_TIME>(((h * 60 + n) * 60 + s) * 10000 + ms * 10);
}

// Firebird's time of day (in 1/10000 s) as a time of the platform, which
// keeps milliseconds: the last digit is cut (so that 23:59:59.9995 stays in
// its day), as the other servers' times are.
TDateTime TimeOfDay(ISC_TIME ATime) { return (ATime - ATime % 10) / kTimeUnits; }

// Whether a time of day says more than the platform's time keeps.
bool TimeIsCut(ISC_TIME ATime) { return ATime % 10 != 0; }

// Firebird's date and time of day as a value of the platform.
TDateTime DecodeStamp(ISC_DATE ADate, ISC_TIME ATime) { return StampOf(ADate - kDateOffset, TimeOfDay(ATime)); }
// The number of the character set UTF8.
constexpr int kUtf8 = 4;

// A descriptor area of N variables with buffers of their own.
class TSqlda {
 public:
  explicit TSqlda(Integer ACount) { Resize(ACount); }
  void Resize(Integer ACount) {
    FMemory.assign(XSQLDA_LENGTH(std::max<Integer>(ACount, 1)), 0);
    Area()->version = SQLDA_VERSION1;
    Area()->sqln = static_cast<ISC_SHORT>(std::max<Integer>(ACount, 1));
  }
  XSQLDA* Area() { return reinterpret_cast<XSQLDA*>(FMemory.data()); }
  XSQLVAR& Var(Integer AIndex) { return Area()->sqlvar[AIndex]; }
  Integer Count() { return Area()->sqld; }
  // Buffers for the described variables.
  void Allocate() {
    FData.assign(static_cast<std::size_t>(Count()), {});
    FNulls.assign(static_cast<std::size_t>(Count()), 0);
    for (Integer i = 0; i < Count(); ++i) {
      XSQLVAR& v = Var(i);
      const std::size_t size = (v.sqltype & ~1) == SQL_VARYING ? v.sqllen + 2 : std::max<std::size_t>(v.sqllen, 8);
      FData[static_cast<std::size_t>(i)].assign(size + 8, 0);
      v.sqldata = FData[static_cast<std::size_t>(i)].data();
      v.sqlind = &FNulls[static_cast<std::size_t>(i)];
    }
  }
  std::vector<char>& Data(Integer AIndex) { return FData[static_cast<std::size_t>(AIndex)]; }
  ISC_SHORT& Null(Integer AIndex) { return FNulls[static_cast<std::size_t>(AIndex)]; }

 private:
  std::vector<char> FMemory;
  std::vector<std::vector<char>> FData;
  std::vector<ISC_SHORT> FNulls;
};

TColumnInfo FbColumnOf(const XSQLVAR& V) {
  TColumnInfo c;
  c.Name = AnsiString(V.aliasname, static_cast<std::size_t>(V.aliasname_length));
  c.TableName = AnsiString(V.relname, static_cast<std::size_t>(V.relname_length));
  const int type = V.sqltype & ~1;
  switch (type) {
    case SQL_TEXT:
    case SQL_VARYING:
      if ((V.sqlsubtype & 0xFF) == 1) {
        c.Type = ftBlob;
      } else {
        c.Type = ftString;
        c.Size = std::max<Integer>(V.sqllen, 1);
        // A text of character set NONE comes as the bytes it was stored
        // with, in any code page (TFbStatement::ValueInexact).
        c.MayBeInexact = (V.sqlsubtype & 0xFF) == 0;
      }
      break;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (V.sqlscale < 0) {
        c.Scale = -V.sqlscale;
        c.Precision = type == SQL_SHORT ? 4 : (type == SQL_LONG ? 9 : 18);
        SetNumericType(c);
      } else {
        c.Type = type == SQL_SHORT ? ftSmallint : (type == SQL_LONG ? ftInteger : ftLargeint);
      }
      break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: c.Type = ftFloat; break;
    case SQL_TYPE_DATE: c.Type = ftDate; break;
    // Times of 1/10000 s (TFbStatement::ValueInexact).
    case SQL_TYPE_TIME:
      c.Type = ftTime;
      c.MayBeInexact = true;
      break;
    case SQL_TIMESTAMP:
      c.Type = ftDateTime;
      c.MayBeInexact = true;
      break;
    case SQL_BLOB:
      c.Type = V.sqlsubtype == 1 ? ftMemo : ftBlob;
      // (A text of character set NONE, as above.)
      c.MayBeInexact = V.sqlsubtype == 1 && (V.sqlscale & 0xFF) == 0;
      break;
    case SQL_BOOLEAN: c.Type = ftBoolean; break;
    // (Its text "(Array)" is no value of it.)
    case SQL_ARRAY:
      c.Type = ftMemo;
      c.Array = true;
      c.MayBeInexact = true;
      break;
    default: c.Type = ftMemo; break;
  }
  return c;
}

// Rows read whole, with the values that were cut (by row and column).
class TFbResult : public TResultSet {
 public:
  TFbResult(std::vector<TColumnInfo> AColumns, std::vector<std::vector<Variant>> ARows,
            std::vector<std::pair<Integer, Integer>> ACut = {})
      : FRows(std::move(ARows)), FCut(std::move(ACut)) {
    FColumns = std::move(AColumns);
  }
  bool Next() override { return ++FRow < static_cast<Integer>(FRows.size()); }
  bool Inexact(Integer AColumn) override {
    return !FCut.empty() && std::binary_search(FCut.begin(), FCut.end(), std::make_pair(FRow, AColumn));
  }
  Variant Value(Integer AColumn) override {
    return FRows[static_cast<std::size_t>(FRow)][static_cast<std::size_t>(AColumn)];
  }

 private:
  std::vector<std::vector<Variant>> FRows;
  std::vector<std::pair<Integer, Integer>> FCut;
  Integer FRow = -1;
};

class TFbConnection;

class TFbStatement : public TFirebirdStatement {
 public:
  TFbStatement(TFbConnection& AConnection, const AnsiString& ASQL);
  ~TFbStatement() override;
  std::unique_ptr<TResultSet> Execute(const std::vector<TBindValue>& AParams, Int64& ARowsAffected) override;
  std::vector<TColumnInfo> Describe() override {
    std::vector<TColumnInfo> columns;
    for (Integer c = 0; c < FOut.Count(); ++c) columns.push_back(FbColumnOf(FOut.Var(c)));
    return columns;
  }
  Integer Kind() override { return FType; }
  AnsiString Plan() override;

 private:
  friend class TFbStream;
  Variant ReadValue(Integer AIndex);
  // Whether the value of a column of the fetched row is not what the
  // server holds (a time cut by ReadValue, an array).
  // (AValue: the value ReadValue gave, when the caller has it.)
  bool ValueInexact(Integer AIndex, const Variant* AValue = nullptr);
  AnsiString ReadBlob(ISC_QUAD AId);
  ISC_QUAD WriteBlob(const AnsiString& ABytes);
  Int64 RowsAffected();
  TFbConnection& FConnection;
  const TFbApi& FApi;
  isc_stmt_handle FStmt = 0;
  TSqlda FIn{1}, FOut{1};
  // The type the server described for each parameter (Execute overwrites
  // the variables with the types it sends).
  std::vector<int> FInTypes;
  int FType = 0;
};

class TFbConnection : public TFirebirdConnection {
 public:
  explicit TFbConnection(const TConnectParams& AParams) : FApi(FbApi(AParams.LibraryLocation)), FParams(AParams) {
    Attach();
  }
  ~TFbConnection() override {
    ISC_STATUS_ARRAY status;
    CancelEvents();
    if (FTrans) FApi.rollback_transaction(status, &FTrans);
    if (FDb) FApi.detach_database(status, &FDb);
    FreeEventBlock();
  }
  TDialect Dialect() const override { return sdFirebird; }
  std::unique_ptr<TStatement> Prepare(const AnsiString& ASQL) override { return PrepareStatement(ASQL); }
  std::unique_ptr<TFirebirdStatement> PrepareStatement(const AnsiString& ASQL) override {
    return std::make_unique<TFbStatement>(*this, ASQL);
  }
  void SetAutoCommit(bool AValue) override {
    Settle();
    if (AValue && FTrans) EndTransaction(true);
    FAutoCommit = AValue;
  }
  void Commit() override {
    Settle();
    if (FTrans) EndTransaction(true);
  }
  void Rollback() override {
    Settle();
    if (FTrans) EndTransaction(false);
  }
  // The parameters of the next transaction: read committed (and read
  // uncommitted, which Firebird does not have) with the newest committed
  // version, snapshot for repeatable read, table stability for
  // serializable; waiting for locks; read-only when asked.
  void SetTransactionMode(TIsolation AIsolation, bool AReadOnly) override {
    FTpb.assign({isc_tpb_version3, static_cast<char>(AReadOnly ? isc_tpb_read : isc_tpb_write)});
    switch (AIsolation) {
      case tlRepeatableRead: FTpb.push_back(isc_tpb_concurrency); break;
      case tlSerializable: FTpb.push_back(isc_tpb_consistency); break;
      default:
        FTpb.push_back(isc_tpb_read_committed);
        FTpb.push_back(isc_tpb_rec_version);
        break;
    }
    FTpb.push_back(isc_tpb_wait);
  }
  // (The attachment is asked when no transaction's end said it.)
  bool ConnectionGone() override {
    if (!FGone && FDb) {
      ISC_STATUS_ARRAY status{};
      char items[] = {isc_info_ods_version, isc_info_end};
      char buffer[64];
      if (FApi.database_info(status, &FDb, sizeof items, items, sizeof buffer, buffer) && GoneCode(status[1]))
        FGone = true;
    }
    return FGone || !FDb;
  }
  bool Ping() override {
    ISC_STATUS_ARRAY status{};
    char items[] = {isc_info_ods_version, isc_info_end};
    char buffer[64];
    return FDb && FApi.database_info(status, &FDb, sizeof items, items, sizeof buffer, buffer) == 0;
  }
  AnsiString ServerVersion() override {
    ISC_STATUS_ARRAY status{};
    char items[] = {isc_info_firebird_version, isc_info_end};
    char buffer[256] = {};
    if (FApi.database_info(status, &FDb, sizeof items, items, sizeof buffer, buffer)) return AnsiString();
    // item, length, count, then a counted text
    if (buffer[0] != isc_info_firebird_version) return AnsiString();
    return AnsiString(buffer + 5, static_cast<unsigned char>(buffer[4]));
  }
  AnsiString ClientVersion() override {
    char buffer[256] = {};
    FApi.get_client_version(buffer);
    return buffer;
  }

  // Events: a block of at most 15 names, queued again after each arrival.
  // The names are registered before Listen returns, so that an event
  // posted right after it is seen.
  void Listen(const AnsiString& AName) override;
  void Unlisten(const AnsiString& AName) override;
  std::vector<TNotification> Notifications(Integer AWaitMs) override;

  Int64 DatabaseInfo(Integer AItem) override {
    ISC_STATUS_ARRAY status{};
    char items[] = {static_cast<char>(AItem), isc_info_end};
    char buffer[64] = {};
    FApi.database_info(status, &FDb, sizeof items, items, sizeof buffer, buffer);
    CheckStatus(FApi, status);
    if (static_cast<unsigned char>(buffer[0]) != static_cast<unsigned char>(AItem)) return 0;
    const short length = static_cast<short>(FApi.vax_integer(buffer + 1, 2));
    return FApi.vax_integer(buffer + 3, std::min<short>(length, 8));
  }
  AnsiString DatabaseInfoBytes(Integer AItem) override {
    const char items[] = {static_cast<char>(AItem), isc_info_end};
    // Six bytes a table: the buffer grows while the answer is cut short.
    for (std::size_t size = 4096; size <= (std::size_t{1} << 24); size *= 4) {
      ISC_STATUS_ARRAY status{};
      std::string buffer(size, '\0');
      FApi.database_info(status, &FDb, sizeof items, items, static_cast<short>(std::min<std::size_t>(size, 32767)),
                         buffer.data());
      CheckStatus(FApi, status);
      const unsigned char tag = static_cast<unsigned char>(buffer[0]);
      if (tag == isc_info_truncated) {
        if (size >= 32767) break;
        continue;
      }
      if (tag != static_cast<unsigned char>(AItem)) return AnsiString();
      const std::size_t length = static_cast<std::size_t>(static_cast<unsigned short>(FApi.vax_integer(buffer.data() + 1, 2)));
      return AnsiString(buffer.data() + 3, std::min(length, buffer.size() - 3));
    }
    Raise(new EZSQLException("The database information does not fit its buffer"));
  }
  void DropDatabase() override {
    ISC_STATUS_ARRAY status{};
    Settle();
    CancelEvents();
    if (FTrans) {
      ISC_STATUS_ARRAY ignored{};
      FApi.rollback_transaction(ignored, &FTrans);
      FTrans = 0;
    }
    FApi.drop_database(status, &FDb);
    CheckStatus(FApi, status);
    FDb = 0;
  }

  // What statements use.
  const TFbApi& Fb() const { return FApi; }
  isc_db_handle& Db() { return FDb; }
  isc_tr_handle& Transaction() {
    if (!FTrans) {
      ISC_STATUS_ARRAY status{};
      // The transaction existence block: the database, the length and the
      // address of its parameters.
      struct {
        isc_db_handle* Db;
        long Length;
        const char* Tpb;
      } teb{&FDb, static_cast<long>(FTpb.size()), FTpb.data()};
      FApi.start_multiple(status, &FTrans, 1, &teb);
      CheckStatus(FApi, status);
    }
    return FTrans;
  }
  // After a statement: with AutoCommit its transaction ends (committed,
  // or rolled back when it failed).
  void StatementDone(bool AOk) {
    if (FAutoCommit && FTrans) EndTransaction(AOk);
  }
  // Before a statement runs: with AutoCommit its end would end the
  // transaction that open streams read in, and a statement that writes
  // would change the rows they have still to give (a cursor sees what its
  // own transaction does), so they read their rest first.
  void BeforeStatement(bool AWrites) {
    if (FAutoCommit || AWrites) Settle();
  }

 private:
  void Attach() {
    AnsiString path = FParams.Database;
    if (!FParams.HostName.empty())
      path = FParams.HostName + (FParams.Port > 0 ? "/" + IntToStr(FParams.Port) : AnsiString()) + ":" + path;
    std::string dpb;
    dpb += static_cast<char>(isc_dpb_version1);
    auto add = [&](char ATag, const AnsiString& AValue) {
      if (AValue.empty()) return;
      dpb += ATag;
      dpb += static_cast<char>(std::min<std::size_t>(AValue.size(), 255));
      dpb.append(AValue, 0, std::min<std::size_t>(AValue.size(), 255));
    };
    add(isc_dpb_user_name, FParams.User.empty() ? AnsiString("SYSDBA") : FParams.User);
    add(isc_dpb_password, FParams.Password);
    add(isc_dpb_lc_ctype, "UTF8");
    ISC_STATUS_ARRAY status{};
    FApi.attach_database(status, static_cast<short>(path.size()), path.c_str(), &FDb, static_cast<short>(dpb.size()),
                         dpb.data());
    CheckStatus(FApi, status);
  }
  void EndTransaction(bool ACommit) {
    ISC_STATUS_ARRAY status{};
    if (ACommit)
      FApi.commit_transaction(status, &FTrans);
    else
      FApi.rollback_transaction(status, &FTrans);
    if (status[0] == 1 && status[1] != 0) {
      // A transaction that cannot end (the server went) is given up.
      if (GoneCode(status[1])) FGone = true;
      ISC_STATUS_ARRAY ignored{};
      if (ACommit) FApi.rollback_transaction(ignored, &FTrans);
      FTrans = 0;
      RaiseStatus(FApi, status);
    }
    FTrans = 0;
  }

  void CancelEvents();
  void FreeEventBlock();
  // Builds the block of the names and queues it; the first arrival (the
  // counts as they are) sets the base the later ones are counted from.
  void QueueEvents();
  // Queues the block again; the counts that arrived since the last time.
  std::vector<TNotification> TakeArrived();

  const TFbApi& FApi;
  TConnectParams FParams;
  // The server ended the attachment (a transaction's end said so).
  bool FGone = false;
  isc_db_handle FDb = 0;
  isc_tr_handle FTrans = 0;
  bool FAutoCommit = true;
  // The parameters transactions start with (SetTransactionMode).
  std::vector<char> FTpb{isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
  // Events.
  std::vector<AnsiString> FEventNames;
  ISC_UCHAR* FEventBuffer = nullptr;
  ISC_UCHAR* FResultBuffer = nullptr;
  ISC_LONG FEventLength = 0;
  ISC_LONG FEventId = 0;
  bool FEventsQueued = false;
  std::mutex FEventLock;
  std::condition_variable FEventArrived;
  bool FEventPending = false;
  std::vector<ISC_UCHAR> FEventUpdated;
  static void EventCallback(void* AData, ISC_USHORT ALength, const ISC_UCHAR* AUpdated);
};

void TFbConnection::EventCallback(void* AData, ISC_USHORT ALength, const ISC_UCHAR* AUpdated) {
  auto* self = static_cast<TFbConnection*>(AData);
  std::lock_guard<std::mutex> lock(self->FEventLock);
  if (AUpdated) self->FEventUpdated.assign(AUpdated, AUpdated + ALength);
  self->FEventPending = true;
  self->FEventArrived.notify_all();
}

void TFbConnection::CancelEvents() {
  if (!FEventsQueued) return;
  ISC_STATUS_ARRAY status{};
  FApi.cancel_events(status, &FDb, &FEventId);
  FEventsQueued = false;
  std::lock_guard<std::mutex> lock(FEventLock);
  FEventPending = false;
}

void TFbConnection::FreeEventBlock() {
  if (FEventBuffer) FApi.free(reinterpret_cast<ISC_SCHAR*>(FEventBuffer));
  if (FResultBuffer) FApi.free(reinterpret_cast<ISC_SCHAR*>(FResultBuffer));
  FEventBuffer = FResultBuffer = nullptr;
  FEventLength = 0;
}

void TFbConnection::QueueEvents() {
  CancelEvents();
  FreeEventBlock();
  if (FEventNames.empty()) return;
  const char* n[15] = {};
  for (std::size_t i = 0; i < FEventNames.size(); ++i) n[i] = FEventNames[i].c_str();
  FEventLength = FApi.event_block(&FEventBuffer, &FResultBuffer, static_cast<ISC_USHORT>(FEventNames.size()), n[0], n[1],
                                  n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11], n[12], n[13], n[14]);
  ISC_STATUS_ARRAY status{};
  FApi.que_events(status, &FDb, &FEventId, static_cast<short>(FEventLength), FEventBuffer, &EventCallback, this);
  CheckStatus(FApi, status);
  FEventsQueued = true;
  // The server answers at once with the counts as they are.
  {
    std::unique_lock<std::mutex> lock(FEventLock);
    FEventArrived.wait_for(lock, std::chrono::seconds(10), [this] { return FEventPending; });
  }
  TakeArrived();
}

std::vector<TNotification> TFbConnection::TakeArrived() {
  std::vector<TNotification> out;
  std::unique_lock<std::mutex> lock(FEventLock);
  if (!FEventPending) return out;
  FEventPending = false;
  std::memcpy(FResultBuffer, FEventUpdated.data(),
              std::min<std::size_t>(FEventUpdated.size(), static_cast<std::size_t>(FEventLength)));
  lock.unlock();
  ISC_ULONG counts[20] = {};
  FApi.event_counts(counts, static_cast<short>(FEventLength), FEventBuffer, FResultBuffer);
  for (std::size_t i = 0; i < FEventNames.size(); ++i)
    if (counts[i] > 0) out.push_back({FEventNames[i], 0, AnsiString(), static_cast<Integer>(counts[i])});
  ISC_STATUS_ARRAY status{};
  FApi.que_events(status, &FDb, &FEventId, static_cast<short>(FEventLength), FEventBuffer, &EventCallback, this);
  CheckStatus(FApi, status);
  return out;
}

void TFbConnection::Listen(const AnsiString& AName) {
  if (std::find(FEventNames.begin(), FEventNames.end(), AName) != FEventNames.end()) return;
  if (FEventNames.size() >= 15) Raise(new EZSQLException("At most 15 events can be waited for"));
  FEventNames.push_back(AName);
  QueueEvents();
}

void TFbConnection::Unlisten(const AnsiString& AName) {
  auto at = std::find(FEventNames.begin(), FEventNames.end(), AName);
  if (at == FEventNames.end()) return;
  FEventNames.erase(at);
  QueueEvents();
}

std::vector<TNotification> TFbConnection::Notifications(Integer AWaitMs) {
  if (!FEventsQueued) return {};
  {
    std::unique_lock<std::mutex> lock(FEventLock);
    FEventArrived.wait_for(lock, std::chrono::milliseconds(AWaitMs), [this] { return FEventPending; });
  }
  return TakeArrived();
}

TFbStatement::TFbStatement(TFbConnection& AConnection, const AnsiString& ASQL)
    : FConnection(AConnection), FApi(AConnection.Fb()) {
  ISC_STATUS_ARRAY status{};
  FApi.dsql_allocate_statement(status, &FConnection.Db(), &FStmt);
  CheckStatus(FApi, status);
  try {
    isc_tr_handle& trans = FConnection.Transaction();
    FApi.dsql_prepare(status, &trans, &FStmt, 0, ASQL.c_str(), 3, FOut.Area());
    if (status[0] == 1 && status[1] != 0) {
      ISC_STATUS_ARRAY copy;
      std::memcpy(copy, status, sizeof copy);
      FConnection.StatementDone(false);
      RaiseStatus(FApi, copy);
    }
    if (FOut.Count() > FOut.Area()->sqln) {
      const Integer n = FOut.Count();
      FOut.Resize(n);
      FApi.dsql_describe(status, &FStmt, 1, FOut.Area());
      CheckStatus(FApi, status);
    }
    FOut.Allocate();
    FApi.dsql_describe_bind(status, &FStmt, 1, FIn.Area());
    CheckStatus(FApi, status);
    if (FIn.Count() > FIn.Area()->sqln) {
      const Integer n = FIn.Count();
      FIn.Resize(n);
      FApi.dsql_describe_bind(status, &FStmt, 1, FIn.Area());
      CheckStatus(FApi, status);
    }
    for (Integer i = 0; i < FIn.Count(); ++i) FInTypes.push_back(FIn.Var(i).sqltype & ~1);
    char items[] = {isc_info_sql_stmt_type};
    char buffer[16] = {};
    FApi.dsql_sql_info(status, &FStmt, sizeof items, items, sizeof buffer, buffer);
    CheckStatus(FApi, status);
    if (buffer[0] == isc_info_sql_stmt_type)
      FType = static_cast<int>(FApi.vax_integer(buffer + 3, static_cast<short>(FApi.vax_integer(buffer + 1, 2))));
  } catch (...) {
    ISC_STATUS_ARRAY ignored{};
    FApi.dsql_free_statement(ignored, &FStmt, DSQL_drop);
    throw;
  }
}

TFbStatement::~TFbStatement() {
  ISC_STATUS_ARRAY status{};
  if (FStmt) FApi.dsql_free_statement(status, &FStmt, DSQL_drop);
}

ISC_QUAD TFbStatement::WriteBlob(const AnsiString& ABytes) {
  ISC_STATUS_ARRAY status{};
  isc_blob_handle blob = 0;
  ISC_QUAD id{};
  FApi.create_blob2(status, &FConnection.Db(), &FConnection.Transaction(), &blob, &id, 0, nullptr);
  CheckStatus(FApi, status);
  for (std::size_t at = 0; at < ABytes.size(); at += 32768) {
    const std::size_t n = std::min<std::size_t>(32768, ABytes.size() - at);
    FApi.put_segment(status, &blob, static_cast<unsigned short>(n), ABytes.data() + at);
    CheckStatus(FApi, status);
  }
  FApi.close_blob(status, &blob);
  CheckStatus(FApi, status);
  return id;
}

AnsiString TFbStatement::ReadBlob(ISC_QUAD AId) {
  ISC_STATUS_ARRAY status{};
  isc_blob_handle blob = 0;
  FApi.open_blob2(status, &FConnection.Db(), &FConnection.Transaction(), &blob, &AId, 0, nullptr);
  CheckStatus(FApi, status);
  AnsiString out;
  char buffer[32768];
  for (;;) {
    unsigned short got = 0;
    const ISC_STATUS rc = FApi.get_segment(status, &blob, &got, sizeof buffer, buffer);
    if (rc == isc_segstr_eof) break;
    if (rc != 0 && rc != isc_segment) {
      ISC_STATUS_ARRAY ignored{};
      FApi.close_blob(ignored, &blob);
      RaiseStatus(FApi, status);
    }
    out.append(buffer, got);
  }
  FApi.close_blob(status, &blob);
  return out;
}

Variant TFbStatement::ReadValue(Integer AIndex) {
  XSQLVAR& v = FOut.Var(AIndex);
  if ((v.sqltype & 1) && *v.sqlind < 0) return Variant::Null();
  const char* p = v.sqldata;
  auto raw = [&](auto AZero) {
    decltype(AZero) value;
    std::memcpy(&value, p, sizeof value);
    return value;
  };
  const int type = v.sqltype & ~1;
  switch (type) {
    case SQL_TEXT: {
      // A fixed text of N characters comes in a buffer of N characters of
      // the largest size (four bytes each in UTF8): the blanks beyond N go.
      std::size_t length = static_cast<std::size_t>(v.sqllen);
      if ((v.sqlsubtype & 0xFF) == kUtf8) {
        std::size_t chars = length / 4, at = 0;
        while (at < length && chars > 0) {
          const unsigned char lead = static_cast<unsigned char>(p[at]);
          at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
          --chars;
        }
        length = std::min(at, length);
      }
      return AnsiString(p, length);
    }
    case SQL_VARYING: return AnsiString(p + 2, static_cast<std::size_t>(raw(ISC_SHORT{})));
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      const Int64 n = type == SQL_SHORT ? raw(ISC_SHORT{}) : (type == SQL_LONG ? raw(ISC_LONG{}) : raw(ISC_INT64{}));
      if (v.sqlscale >= 0) return n;
      // Exact up to four decimals, as the field type says.
      if (v.sqlscale >= -4) {
        Int64 factor = 1;
        for (int s = 4 + v.sqlscale; s > 0; --s) factor *= 10;
        if (n <= std::numeric_limits<Int64>::max() / factor && n >= std::numeric_limits<Int64>::min() / factor)
          return Currency{n * factor};
      }
      // More decimals, or beyond the range of Currency: the exact text.
      return ScaledText(n, -v.sqlscale);
    }
    case SQL_FLOAT: return static_cast<double>(raw(float{}));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return raw(double{});
    case SQL_TYPE_DATE: return Variant::FromDate(raw(ISC_DATE{}) - kDateOffset);
    case SQL_TYPE_TIME: return Variant::FromDate(TimeOfDay(raw(ISC_TIME{})));
    case SQL_TIMESTAMP: {
      const ISC_TIMESTAMP ts = raw(ISC_TIMESTAMP{});
      return Variant::FromDate(DecodeStamp(ts.timestamp_date, ts.timestamp_time));
    }
    case SQL_BLOB: return ReadBlob(raw(ISC_QUAD{}));
    case SQL_BOOLEAN: return p[0] != 0;
    case SQL_ARRAY: return AnsiString("(Array)");
    default: return Variant::Null();
  }
}

bool TFbStatement::ValueInexact(Integer AIndex, const Variant* AValue) {
  XSQLVAR& v = FOut.Var(AIndex);
  if ((v.sqltype & 1) && *v.sqlind < 0) return false;
  ISC_TIME time = 0;
  switch (v.sqltype & ~1) {
    case SQL_TYPE_TIME: std::memcpy(&time, v.sqldata, sizeof time); break;
    case SQL_TIMESTAMP: std::memcpy(&time, v.sqldata + offsetof(ISC_TIMESTAMP, timestamp_time), sizeof time); break;
    case SQL_ARRAY: return true;
    // A text of character set NONE whose bytes are no UTF-8 (a Cyrillic
    // text of code page 1251) is no text of a field: it is never written
    // back nor compared as one.
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB:
      if ((v.sqltype & ~1) == SQL_BLOB ? v.sqlsubtype != 1 || (v.sqlscale & 0xFF) != 0 : (v.sqlsubtype & 0xFF) != 0)
        return false;
      return !IsValidUtf8(AValue ? AValue->AsString() : ReadValue(AIndex).AsString());
    default: return false;
  }
  return TimeIsCut(time);
}

AnsiString TFbStatement::Plan() {
  ISC_STATUS_ARRAY status{};
  char items[] = {isc_info_sql_get_plan};
  std::vector<char> buffer(16384);
  FApi.dsql_sql_info(status, &FStmt, sizeof items, items, static_cast<short>(buffer.size()), buffer.data());
  if ((status[0] == 1 && status[1] != 0) || buffer[0] != isc_info_sql_get_plan) return AnsiString();
  const std::size_t length = static_cast<std::size_t>(FApi.vax_integer(buffer.data() + 1, 2));
  AnsiString plan(buffer.data() + 3, std::min(length, buffer.size() - 3));
  while (!plan.empty() && (plan[0] == '\n' || plan[0] == ' ')) plan.erase(0, 1);
  return plan;
}

Int64 TFbStatement::RowsAffected() {
  ISC_STATUS_ARRAY status{};
  char items[] = {isc_info_sql_records};
  char buffer[64] = {};
  FApi.dsql_sql_info(status, &FStmt, sizeof items, items, sizeof buffer, buffer);
  if (status[0] == 1 && status[1] != 0) return -1;
  Int64 total = 0;
  char* p = buffer + 3;
  while (*p != isc_info_end && p < buffer + sizeof buffer - 3) {
    const char item = *p;
    const short length = static_cast<short>(FApi.vax_integer(p + 1, 2));
    const Int64 count = FApi.vax_integer(p + 3, length);
    if (item == isc_info_req_update_count || item == isc_info_req_delete_count || item == isc_info_req_insert_count)
      total += count;
    p += 3 + length;
  }
  return total;
}

// The rows of a query fetched one at a time (isc_dsql_fetch) as they are
// asked for, in the transaction the statement ran in, which stays open (with
// AutoCommit it ends with the last row, or when the rows go).  What would
// end that transaction meanwhile makes the stream read its rest first.  An
// error of a later row is raised by the move that reaches it.
class TFbStream : public TResultSet {
 public:
  TFbStream(TFbStatement& AStatement, std::vector<TColumnInfo> AColumns) : FStatement(AStatement) {
    FColumns = std::move(AColumns);
    FStatement.FConnection.HoldFor(this);
  }
  ~TFbStream() override {
    try {
      Finish(true);
    } catch (...) {
    }
  }
  bool Next() override {
    if (FAhead.Active()) return FAhead.Next();
    return Fetch();
  }
  Variant Value(Integer AColumn) override {
    if (FAhead.Active()) return FAhead.Value(AColumn);
    return FStatement.ReadValue(AColumn);
  }
  bool Inexact(Integer AColumn) override { return !FAhead.Active() && FOnRow && FStatement.ValueInexact(AColumn); }
  void ReadAhead() override {
    if (FAhead.Active()) return;
    FAhead.Fill(FColumns.size(), FOnRow, [this] { return Fetch(); },
                [this](Integer AColumn) { return FStatement.ReadValue(AColumn); });
  }

 private:
  bool Fetch() {
    FOnRow = false;
    if (FDone) return false;
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS rc = FStatement.FApi.dsql_fetch(status, &FStatement.FStmt, 1, FStatement.FOut.Area());
    if (rc == 100) {
      Finish(true);
      return false;
    }
    if (status[0] == 1 && status[1] != 0) {
      try {
        Finish(false);
      } catch (...) {
      }
      RaiseStatus(FStatement.FApi, status);
    }
    FOnRow = true;
    return true;
  }
  // The cursor closed and, with AutoCommit, its transaction ended.
  void Finish(bool AOk) {
    if (FDone) return;
    FDone = true;
    FOnRow = false;
    FStatement.FConnection.Release(this);
    ISC_STATUS_ARRAY status{};
    FStatement.FApi.dsql_free_statement(status, &FStatement.FStmt, DSQL_close);
    FStatement.FConnection.StatementDone(AOk);
  }

  TFbStatement& FStatement;
  bool FDone = false;
  bool FOnRow = false;
  TRowsAhead FAhead;
};

std::unique_ptr<TResultSet> TFbStatement::Execute(const std::vector<TBindValue>& AParams, Int64& ARowsAffected) {
  ISC_STATUS_ARRAY status{};
  FConnection.BeforeStatement(FType != isc_info_sql_stmt_select && FType != isc_info_sql_stmt_select_for_upd);
  try {
    isc_tr_handle& trans = FConnection.Transaction();
    // Parameters in their native types (the server's conversion of a text
    // to a double is not correctly rounded, and a text has no time zone or
    // calendar to go wrong): blobs through a blob handle, floats, integers
    // and currencies, dates, times and timestamps, booleans of a boolean
    // column; the rest (texts, unsigned numbers past Int64) as text.
    const std::size_t count = static_cast<std::size_t>(FIn.Count());
    std::vector<std::string> texts(count);
    // One 8-byte word each: a double, an ISC_INT64, an ISC_QUAD, an
    // ISC_TIMESTAMP, an ISC_DATE, an ISC_TIME or a boolean.
    std::vector<ISC_INT64> words(count);
    std::vector<ISC_SHORT> nulls(count);
    for (std::size_t i = 0; i < count; ++i) {
      XSQLVAR& var = FIn.Var(static_cast<Integer>(i));
      const TBindValue empty;
      const TBindValue& p = i < AParams.size() ? AParams[i] : empty;
      const Variant& value = p.Value;
      const int described = FInTypes[i];
      nulls[i] = value.IsNull() || value.IsEmpty() ? -1 : 0;
      var.sqlind = &nulls[i];
      char* word = reinterpret_cast<char*>(&words[i]);
      auto native = [&](int AType, ISC_SHORT ALength, short AScale = 0) {
        var.sqltype = static_cast<ISC_SHORT>(AType + 1);
        var.sqlsubtype = 0;
        var.sqlscale = AScale;
        var.sqldata = word;
        var.sqllen = ALength;
      };
      if (described == SQL_BLOB) {
        const ISC_SHORT subtype = var.sqlsubtype;
        native(SQL_BLOB, sizeof(ISC_QUAD));
        var.sqlsubtype = subtype;
        if (!nulls[i]) {
          const ISC_QUAD id = WriteBlob(value.AsString());
          std::memcpy(word, &id, sizeof id);
        }
        continue;
      }
      if (nulls[i]) {
        texts[i].assign(2, '\0');
        native(SQL_VARYING, 0);
        var.sqldata = texts[i].data();
        continue;
      }
      const bool isDate = p.Type == ftDate || p.Type == ftTime || p.Type == ftDateTime ||
                          (p.Type == ftUnknown && value.VType() == varDate);
      // A date written into a text column keeps the platform's text of it.
      const bool toText = described == SQL_TEXT || described == SQL_VARYING;
      if (isDate && !toText) {
        ISC_DATE date = 0;
        ISC_TIME time = 0;
        EncodeStamp(value.AsDate(), date, time);
        const TFieldType kind = p.Type == ftUnknown ? ftDateTime : p.Type;
        if (kind == ftDate) {
          native(SQL_TYPE_DATE, sizeof(ISC_DATE));
          std::memcpy(word, &date, sizeof date);
        } else if (kind == ftTime) {
          native(SQL_TYPE_TIME, sizeof(ISC_TIME));
          std::memcpy(word, &time, sizeof time);
        } else {
          native(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
          const ISC_TIMESTAMP stamp{date, time};
          std::memcpy(word, &stamp, sizeof stamp);
        }
        continue;
      }
      if (value.IsBoolean() && described == SQL_BOOLEAN) {
        native(SQL_BOOLEAN, 1);
        word[0] = value.RawBool() ? 1 : 0;
        continue;
      }
      if (!isDate && !value.IsBoolean() && value.VType() != varQWord &&
          (value.IsFloat() || value.IsInteger() || value.VType() == varCurrency)) {
        if (value.IsFloat()) {
          const double number = value.AsDouble();
          native(SQL_DOUBLE, sizeof(double));
          std::memcpy(word, &number, sizeof number);
        } else {
          const bool currency = value.VType() == varCurrency;
          const ISC_INT64 number = currency ? value.RawCurrency().Value : value.AsInt64();
          native(SQL_INT64, sizeof(ISC_INT64), currency ? -4 : 0);
          std::memcpy(word, &number, sizeof number);
        }
        continue;
      }
      std::string text;
      if (isDate)
        text = DateToSQL(value.AsDate(), p.Type == ftUnknown ? ftDateTime : p.Type);
      else if (value.IsBoolean())
        text = value.RawBool() ? "TRUE" : "FALSE";
      else
        text = value.AsString();
      if (text.size() > 32765)
        Raise(new EZSQLException("A parameter of more than 32765 bytes needs a blob column"));
      std::string& buffer = texts[i];
      buffer.assign(2, '\0');
      const ISC_SHORT length = static_cast<ISC_SHORT>(text.size());
      std::memcpy(buffer.data(), &length, 2);
      buffer += text;
      native(SQL_VARYING, length);
      var.sqldata = buffer.data();
    }
    XSQLDA* in = FIn.Count() > 0 ? FIn.Area() : nullptr;
    std::unique_ptr<TResultSet> result;
    if (FType == isc_info_sql_stmt_select || FType == isc_info_sql_stmt_select_for_upd) {
      FApi.dsql_execute2(status, &trans, &FStmt, 1, in, nullptr);
      CheckStatus(FApi, status);
      std::vector<TColumnInfo> columns;
      for (Integer c = 0; c < FOut.Count(); ++c) columns.push_back(FbColumnOf(FOut.Var(c)));
      ARowsAffected = -1;
      // The stream ends the statement's transaction itself.
      if (Streaming()) return std::make_unique<TFbStream>(*this, std::move(columns));
      std::vector<std::vector<Variant>> rows;
      std::vector<std::pair<Integer, Integer>> cut;
      for (;;) {
        const ISC_STATUS rc = FApi.dsql_fetch(status, &FStmt, 1, FOut.Area());
        if (rc == 100) break;
        CheckStatus(FApi, status);
        std::vector<Variant> row;
        for (Integer c = 0; c < FOut.Count(); ++c) {
          row.push_back(ReadValue(c));
          if (columns[static_cast<std::size_t>(c)].MayBeInexact && ValueInexact(c, &row.back()))
            cut.emplace_back(static_cast<Integer>(rows.size()), c);
        }
        rows.push_back(std::move(row));
      }
      FApi.dsql_free_statement(status, &FStmt, DSQL_close);
      ARowsAffected = -1;
      result = std::make_unique<TFbResult>(std::move(columns), std::move(rows), std::move(cut));
    } else if (FType == isc_info_sql_stmt_exec_procedure && FOut.Count() > 0) {
      FApi.dsql_execute2(status, &trans, &FStmt, 1, in, FOut.Area());
      CheckStatus(FApi, status);
      std::vector<TColumnInfo> columns;
      std::vector<Variant> row;
      std::vector<std::pair<Integer, Integer>> cut;
      for (Integer c = 0; c < FOut.Count(); ++c) {
        columns.push_back(FbColumnOf(FOut.Var(c)));
        row.push_back(ReadValue(c));
        if (ValueInexact(c, &row.back())) cut.emplace_back(0, c);
      }
      ARowsAffected = -1;
      result = std::make_unique<TFbResult>(std::move(columns), std::vector<std::vector<Variant>>{std::move(row)},
                                           std::move(cut));
    } else {
      FApi.dsql_execute2(status, &trans, &FStmt, 1, in, nullptr);
      CheckStatus(FApi, status);
      ARowsAffected = RowsAffected();
    }
    FConnection.StatementDone(true);
    return result;
  } catch (...) {
    try {
      FConnection.StatementDone(false);
    } catch (...) {
    }
    throw;
  }
}

}  // namespace

std::unique_ptr<TFirebirdConnection> ConnectFirebird(const TConnectParams& AParams) {
  return std::make_unique<TFbConnection>(AParams);
}

namespace {

class TFbService : public TFirebirdService {
 public:
  TFbService(const TFbApi& AApi, const AnsiString& AName, const AnsiString& AUser, const AnsiString& APassword)
      : FApi(AApi) {
    std::string spb;
    spb += static_cast<char>(isc_spb_version);
    spb += static_cast<char>(isc_spb_current_version);
    auto add = [&](char ATag, const AnsiString& AValue) {
      if (AValue.empty()) return;
      spb += ATag;
      spb += static_cast<char>(std::min<std::size_t>(AValue.size(), 255));
      spb.append(AValue, 0, std::min<std::size_t>(AValue.size(), 255));
    };
    add(isc_spb_user_name, AUser.empty() ? AnsiString("SYSDBA") : AUser);
    add(isc_spb_password, APassword);
    // The texts of the requests are UTF-8.
    spb += static_cast<char>(isc_spb_utf8_filename);
    spb += static_cast<char>(0);
    ISC_STATUS_ARRAY status{};
    FApi.service_attach(status, static_cast<unsigned short>(AName.size()), AName.c_str(), &FHandle,
                        static_cast<unsigned short>(spb.size()), spb.data());
    CheckStatus(FApi, status);
  }
  ~TFbService() override {
    ISC_STATUS_ARRAY status{};
    if (FHandle) FApi.service_detach(status, &FHandle);
  }
  void Start(const std::string& ARequest) override {
    ISC_STATUS_ARRAY status{};
    FApi.service_start(status, &FHandle, nullptr, static_cast<unsigned short>(ARequest.size()), ARequest.data());
    CheckStatus(FApi, status);
  }
  std::string Query(const std::string& AReceive, std::size_t ABufferSize) override {
    ISC_STATUS_ARRAY status{};
    std::string buffer(ABufferSize, '\0');
    const char send[] = {isc_info_svc_timeout, 4, 0, 0, 0, 10, isc_info_end};
    FApi.service_query(status, &FHandle, nullptr, sizeof send, send, static_cast<unsigned short>(AReceive.size()),
                       AReceive.data(), static_cast<unsigned short>(buffer.size()), buffer.data());
    CheckStatus(FApi, status);
    return buffer;
  }

 private:
  const TFbApi& FApi;
  isc_svc_handle FHandle = 0;
};

}  // namespace

std::unique_ptr<TFirebirdService> AttachFirebirdService(const AnsiString& AServiceName, const AnsiString& AUser,
                                                        const AnsiString& APassword,
                                                        const AnsiString& ALibraryLocation) {
  return std::make_unique<TFbService>(FbApi(ALibraryLocation), AServiceName, AUser, APassword);
}

void CreateFirebirdDatabase(const TConnectParams& AParams, const AnsiString& ACharSet, Integer APageSize) {
  const TFbApi& api = FbApi(AParams.LibraryLocation);
  // A character set is a name: letters, digits and "_" only.
  AnsiString charset = ACharSet.empty() ? AnsiString("UTF8") : ACharSet;
  for (char c : charset)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
      Raise(new EZSQLException("Invalid character set name: " + charset));
  AnsiString sql = "CREATE DATABASE " + QuotedStr(AParams.Database);
  if (!AParams.User.empty()) sql += " USER " + QuotedStr(AParams.User);
  if (!AParams.Password.empty()) sql += " PASSWORD " + QuotedStr(AParams.Password);
  if (APageSize > 0) sql += " PAGE_SIZE " + IntToStr(APageSize);
  sql += " DEFAULT CHARACTER SET " + charset;
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  isc_tr_handle trans = 0;
  api.dsql_execute_immediate(status, &db, &trans, 0, sql.c_str(), 3, nullptr);
  CheckStatus(api, status);
  ISC_STATUS_ARRAY ignored{};
  api.detach_database(ignored, &db);
}

// --- Firebird's SQL ---------------------------------------------------------------------------

namespace {

class TFirebirdDriver final : public TDriver {
 public:
  std::unique_ptr<TDriverConnection> Connect(const TConnectParams& AParams) const override {
    return ConnectFirebird(AParams);
  }
  AnsiString FoldIdentifier(const AnsiString& AName) const override { return AnsiUpperCase(AName); }
  // Firebird compares texts (blobs too) as if padded with blanks: a
  // character after each makes the trailing blanks count.
  AnsiString TextMatch(const AnsiString& AColumn, const AnsiString& AMarker) const override {
    return AColumn + " || 'x' = " + AMarker + " || 'x'";
  }
  // A savepoint released alone, not with those set after it.
  AnsiString SavepointSQL(TSavepointStep AStep, const AnsiString& AName) const override {
    return AStep == spRelease ? "release savepoint " + AName + " only" : TDriver::SavepointSQL(AStep, AName);
  }
  // Procedures and triggers change the delimiter with SET TERM.
  TScriptRules ScriptRules() const override { return {.SetTerm = true, .Delimiter = false}; }
  AnsiString NamesQuery(TNameKind AKind) const override {
    switch (AKind) {
      case nkTables:
        return "select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 "
               "and trim(rdb$relation_name) like :P order by 1";
      case nkProcedures:
        return "select trim(rdb$procedure_name) from rdb$procedures where trim(rdb$procedure_name) like :P "
               "order by 1";
      default: return AnsiString();
    }
  }
  AnsiString PrimaryKeyQuery() const override {
    return "select trim(s.rdb$field_name) from rdb$relation_constraints c join rdb$index_segments s on "
           "s.rdb$index_name = c.rdb$index_name where c.rdb$relation_name = :T and c.rdb$constraint_type = "
           "'PRIMARY KEY' order by s.rdb$field_position";
  }
  AnsiString MetadataQuery(TZMetadataType AType) const override {
    switch (AType) {
      case mdTables:
        return "select cast(null as varchar(31)) as TABLE_CAT, cast(null as varchar(31)) as TABLE_SCHEM, "
               "trim(rdb$relation_name) as TABLE_NAME, case when rdb$view_blr is null then 'TABLE' else 'VIEW' "
               "end as TABLE_TYPE, cast(null as varchar(80)) as REMARKS from rdb$relations where "
               "coalesce(rdb$system_flag, 0) = 0 and trim(rdb$relation_name) like :TABLE order by 3";
      case mdColumns:
        return "select cast(null as varchar(31)) as TABLE_CAT, cast(null as varchar(31)) as TABLE_SCHEM, "
               "trim(r.rdb$relation_name) as TABLE_NAME, trim(r.rdb$field_name) as COLUMN_NAME, trim(case when "
               "f.rdb$field_type in (7, 8, 16) and f.rdb$field_sub_type = 1 then 'NUMERIC' when f.rdb$field_type "
               "in (7, 8, 16) and f.rdb$field_sub_type = 2 then 'DECIMAL' else decode(f.rdb$field_type, 7, "
               "'SMALLINT', 8, 'INTEGER', 10, 'FLOAT', 12, 'DATE', 13, 'TIME', 14, 'CHAR', 16, 'BIGINT', 23, "
               "'BOOLEAN', 27, 'DOUBLE PRECISION', 35, 'TIMESTAMP', 37, 'VARCHAR', 261, 'BLOB', 'UNKNOWN') end) "
               "as TYPE_NAME, coalesce(f.rdb$character_length, f.rdb$field_precision) as COLUMN_SIZE, "
               "-f.rdb$field_scale as DECIMAL_DIGITS, trim(case when r.rdb$null_flag = 1 then 'NO' else 'YES' end) "
               "as IS_NULLABLE, r.rdb$field_position + 1 as ORDINAL_POSITION from rdb$relation_fields r join "
               "rdb$fields f on f.rdb$field_name = r.rdb$field_source join rdb$relations t on t.rdb$relation_name "
               "= r.rdb$relation_name where coalesce(t.rdb$system_flag, 0) = 0 and trim(r.rdb$relation_name) like "
               ":TABLE and trim(r.rdb$field_name) like :COLUMN order by 3, r.rdb$field_position";
      case mdPrimaryKeys:
        return "select cast(null as varchar(31)) as TABLE_CAT, cast(null as varchar(31)) as TABLE_SCHEM, "
               "trim(c.rdb$relation_name) as TABLE_NAME, trim(s.rdb$field_name) as COLUMN_NAME, "
               "s.rdb$field_position + 1 as KEY_SEQ, trim(c.rdb$constraint_name) as PK_NAME from "
               "rdb$relation_constraints c join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name where "
               "c.rdb$constraint_type = 'PRIMARY KEY' and trim(c.rdb$relation_name) like :TABLE order by 3, 5";
      case mdProcedures:
        return "select cast(null as varchar(31)) as PROCEDURE_CAT, cast(null as varchar(31)) as PROCEDURE_SCHEM, "
               "trim(rdb$procedure_name) as PROCEDURE_NAME from rdb$procedures where trim(rdb$procedure_name) like "
               ":PROCEDURE order by 3";
      case mdSequences:
        return "select cast(null as varchar(31)) as SEQUENCE_CAT, cast(null as varchar(31)) as SEQUENCE_SCHEM, "
               "trim(rdb$generator_name) as SEQUENCE_NAME from rdb$generators where coalesce(rdb$system_flag, 0) "
               "= 0 and trim(rdb$generator_name) like :SEQUENCE order by 3";
      default: return AnsiString();
    }
  }
  // A selectable procedure: its rows read as a table's.
  AnsiString ProcedureCall(const AnsiString& AName, const AnsiString& AArgs) const override {
    return "select * from " + AName + (AArgs.empty() ? AnsiString() : "(" + AArgs + ")");
  }
  // Generators.
  AnsiString SequenceSQL(const AnsiString& AName, Integer ABlockSize, bool ANext) const override {
    return "SELECT GEN_ID(" + SafeIdentifier(AName) + ", " + (ANext ? IntToStr(ABlockSize) : AnsiString("0")) +
           ") FROM RDB$DATABASE";
  }
};

constinit const TFirebirdDriver kFirebirdDriver{};

}  // namespace

const TDialect sdFirebird = &kFirebirdDriver;

}  // namespace zdbc
