// The driver layer under the SQL components: one driver per protocol over
// the database's own client library, which is opened by its soname at the
// first connection (dlopen, a table of its functions), so the machine
// starts without any of them.  A driver connection runs statements whose
// parameters are always bound (the components turn ":Name" markers into the
// driver's own placeholders, never into text), reports rows as Variants and
// keeps the server's error texts; a password never appears in a message.
// Each driver also answers for its server's SQL (TDriver): the components
// above ask it and name no server.
//
// Values: Null, integers (Int64), floats (Double), exact numbers with a
// scale of at most four and at most 14 digits before the point as Currency
// (one beyond Currency's range comes as its text, which a Currency field
// then refuses: never another number), other exact numbers as their
// decimal text ("12345678901234567.89", for the exact-decimal fields),
// texts and blobs as strings (bytes), dates and times as dates.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/lists.h"
#include "platform/dataset/db.h"
#include "platform/rtl/dynlibs.h"

// The exceptions of the SQL layer: EZSQLException for what a server or a
// client library reports (with its error code), EZDatabaseError for misuse
// of the components.
VP_EXCEPTION(EZSQLThrowable, EDatabaseError)
class EZSQLException : public EZSQLThrowable {
  VP_CLASS(EZSQLException, EZSQLThrowable)
 public:
  EZSQLException() = default;
  explicit EZSQLException(AnsiString AMessage, Integer ACode = 0, Integer AEngineCode = 0)
      : EZSQLThrowable(std::move(AMessage)), ErrorCode(ACode), EngineCode(AEngineCode) {}
  // The server's or the client library's code of the error (0: none).
  Integer ErrorCode = 0;
  // The engine's own code of the error beside the SQL code in ErrorCode
  // (Firebird: the status vector's first code, 335544...; 0: none).
  Integer EngineCode = 0;
};
VP_EXCEPTION(EZDatabaseError, EDatabaseError)

// The kinds of catalog rows TZSQLMetadata lists.
VP_ENUM(TZMetadataType, mdProcedures, mdProcedureColumns, mdTables, mdSchemas, mdCatalogs, mdTableTypes, mdColumns,
        mdColumnPrivileges, mdTablePrivileges, mdBestRowIdentifier, mdVersionColumns, mdPrimaryKeys, mdImportedKeys,
        mdExportedKeys, mdCrossReference, mdTypeInfo, mdIndexInfo, mdSequences, mdUserDefinedTypes)

namespace zdbc {

class TDriver;
// The SQL dialect of a protocol: its driver, which answers for the server's
// identifier quotes, script delimiters and catalog statements.
using TDialect = const TDriver*;

// A column of a result.
struct TColumnInfo {
  AnsiString Name;
  AnsiString TableName;
  TFieldType Type = ftString;
  Integer Size = 0;       // characters of texts, bytes of fixed binaries
  Integer Precision = 0;  // digits of exact numbers
  Integer Scale = 0;
  bool Required = false;
  // A Firebird array column: its elements are not read; a value that is
  // there reads as the text "(Array)".
  bool Array = false;
  // Whether the driver may give a value of the column other than the
  // server holds it (TResultSet::Inexact tells of each).
  bool MayBeInexact = false;
};

// The isolation levels a connection asks its transactions for (those of
// TZTransIsolationLevel, in its order): tlDefault leaves the server's.
enum TIsolation { tlDefault, tlReadUncommitted, tlReadCommitted, tlRepeatableRead, tlSerializable };

// The steps of a savepoint (TDriver::SavepointSQL).
enum TSavepointStep { spSet, spRelease, spRollback };

// A bound parameter: its value and the type the script gave it (ftBlob and
// ftMemo send bytes and long texts, ftDate... dates, ftUnknown: by value).
struct TBindValue {
  Variant Value;
  TFieldType Type = ftUnknown;
};

class TStatement;

// A value of a result's current row as the driver holds it, for a reader
// that copies it into its own rows without a Variant (TResultSet::Cell):
// Null, an integer, a float (in a date column: its TDateTime) or the
// bytes of a text or a blob (valid until the rows move).
struct TCell {
  enum TKind : unsigned char { ckNull, ckInteger, ckFloat, ckText };
  TKind Kind = ckNull;
  Int64 Int = 0;
  Double Float = 0;
  std::string_view Text;
};

// The rows of a stream read ahead into memory (TResultSet::ReadAhead), given
// out in their order; an error met while reading them is raised by the move
// that reaches it.
class TRowsAhead {
 public:
  bool Active() const { return FActive; }
  // Reads the rest of the stream: AFetch moves it to its next row (false
  // after the last), AValue gives a column of its row.  With AOnRow the
  // stream stands on a row, which stays the current one.
  template <class FFetch, class FValue>
  void Fill(std::size_t AColumns, bool AOnRow, FFetch&& AFetch, FValue&& AValue) {
    FActive = true;
    auto take = [&] {
      std::vector<Variant> row;
      row.reserve(AColumns);
      for (std::size_t c = 0; c < AColumns; ++c) row.push_back(AValue(static_cast<Integer>(c)));
      return row;
    };
    if (AOnRow) FRow = take();
    try {
      while (AFetch()) FRows.push_back(take());
    } catch (...) {
      FError = std::current_exception();
    }
  }
  bool Next();
  Variant Value(Integer AColumn) const { return FRow[static_cast<std::size_t>(AColumn)]; }

 private:
  bool FActive = false;
  std::deque<std::vector<Variant>> FRows;
  std::vector<Variant> FRow;
  std::exception_ptr FError;
};

// The rows of one statement, read forward.
class TResultSet {
 public:
  virtual ~TResultSet();
  // Keeps the statement of the rows for as long as they are read (a
  // statement run once).
  void KeepStatement(std::unique_ptr<TStatement> AStatement);
  const std::vector<TColumnInfo>& Columns() const { return FColumns; }
  // Moves to the next row; false after the last.
  virtual bool Next() = 0;
  // The value of a column of the current row.
  virtual Variant Value(Integer AColumn) = 0;
  // A stream (rows read from the server as they are asked for) holds its
  // connection until its last row: this reads what is left of it into
  // memory, from where Next and Value then answer, so that the connection
  // can run another statement or end its transaction.  Results read whole
  // have nothing to do.
  virtual void ReadAhead() {}
  // The value of a column of the current row as a cell: false when the
  // driver gives it by Value only (the default).
  virtual bool Cell(Integer AColumn, TCell& ACell) { return false; }
  // Whether the value of a column of the current row is not what the
  // server holds: one the driver could not read, given as Null (a date of
  // no calendar, a NaN in an exact column), or one cut to what a field
  // holds (a time's digits past the millisecond).  The dataset then never
  // writes it back nor finds the row by it until the script sets it.
  // Asked only of the columns that are MayBeInexact (the default: false).
  virtual bool Inexact(Integer AColumn) { return false; }
  // For a reader that keeps every row (a dataset's cache), called before
  // the first Next: the column types are to hold every value whole.  A
  // driver whose types come from the values (SQLite) then checks every
  // row, and Next gives false at a row holding a value that its column's
  // type cannot hold; Retype then widens the types and starts the rows
  // again (true: Columns and every row are to be read anew), or answers
  // false when the rows were all read.  Drivers of servers, which type
  // their columns, keep the defaults.
  virtual void KeepWhole() {}
  virtual bool Retype() { return false; }

 protected:
  std::vector<TColumnInfo> FColumns;

 private:
  std::unique_ptr<TStatement> FStatement;
};

// What a connection is opened with.
struct TConnectParams {
  AnsiString Protocol, HostName, Database, User, Password, LibraryLocation, ClientCodepage;
  Integer Port = 0;
  // Name=Value lines of the component's Properties.
  std::vector<std::pair<AnsiString, AnsiString>> Properties;
  AnsiString Property(const AnsiString& AName) const;
};

// A server notification (PostgreSQL NOTIFY, a Firebird event).
struct TNotification {
  AnsiString Name;
  Integer ProcessID = 0;
  AnsiString Payload;
  Integer Count = 1;
};

// One prepared statement of a connection, run again with new parameters.
class TStatement {
 public:
  virtual ~TStatement() = default;
  // Runs the statement; the rows of a query, nil for a statement without
  // rows.  ARowsAffected is -1 when the server gives no count.
  virtual std::unique_ptr<TResultSet> Execute(const std::vector<TBindValue>& AParams, Int64& ARowsAffected) = 0;
  // The columns the statement gives, known once it is prepared (empty when
  // the driver learns them only from its rows).
  virtual std::vector<TColumnInfo> Describe() { return {}; }
  // Whether Execute gives its rows as a stream (read from the server as
  // they are asked for, one at a time) rather than read whole first: for a
  // forward-only reader.  Drivers that cannot stream a statement read it
  // whole anyway.
  void SetStreaming(bool AValue) { FStreaming = AValue; }
  bool Streaming() const { return FStreaming; }

 private:
  bool FStreaming = false;
};

class TDriverConnection {
 public:
  virtual ~TDriverConnection() = default;
  virtual TDialect Dialect() const = 0;
  // A prepared statement of ASQL, in which the parameters are the driver's
  // own placeholders (Placeholder).
  virtual std::unique_ptr<TStatement> Prepare(const AnsiString& ASQL) = 0;
  // Runs a statement once (its rows keep it).
  std::unique_ptr<TResultSet> Execute(const AnsiString& ASQL, const std::vector<TBindValue>& AParams,
                                      Int64& ARowsAffected);
  void Execute(const AnsiString& ASQL) {
    Int64 rows = 0;
    Execute(ASQL, {}, rows);
  }
  // The placeholder of parameter AIndex (from 0).
  virtual AnsiString Placeholder(Integer AIndex) const { return "?"; }
  // Transactions: with auto-commit every statement commits by itself.
  // Commit raises when the server rolled the transaction back by itself
  // (after an error it ends transactions for, a deadlock, a lost
  // connection): what it did is not saved, and a new transaction begins
  // as after Rollback.
  virtual void SetAutoCommit(bool AValue) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // The isolation level and the access of the transactions from the next
  // one on (a read-only connection's server refuses every change).
  virtual void SetTransactionMode(TIsolation AIsolation, bool AReadOnly) = 0;
  virtual bool Ping() = 0;
  // Whether the driver's own status says the connection to the server is
  // gone (the server then rolled back what was open on it).
  virtual bool ConnectionGone() { return false; }
  virtual AnsiString ServerVersion() = 0;
  virtual AnsiString ClientVersion() = 0;
  // Two-phase commit: the statements of the server; those without one raise.
  virtual void PrepareTransaction(const AnsiString& AId);
  virtual void CommitPrepared(const AnsiString& AId);
  virtual void RollbackPrepared(const AnsiString& AId);
  // Notifications: start and stop listening, and the ones that arrived
  // (waiting at most AWaitMs milliseconds for the first).
  virtual void Listen(const AnsiString& AName);
  virtual void Unlisten(const AnsiString& AName);
  virtual std::vector<TNotification> Notifications(Integer AWaitMs);
  // The server's process id of this connection (0 when unknown).
  virtual Integer BackendPID() { return 0; }

  // The streams that hold the connection while their rows are on the way
  // (added and removed by the drivers' streams).
  void HoldFor(TResultSet* AStream) { FHolders.push_back(AStream); }
  void Release(const TResultSet* AStream) { std::erase(FHolders, AStream); }
  // Before the connection is used for what a stream cannot stay open
  // through: the streams that hold it read the rest of their rows ahead
  // (none is lost, and the server never sees a second command while it is
  // still sending rows).
  void Settle() {
    while (!FHolders.empty()) {
      TResultSet* stream = FHolders.back();
      FHolders.pop_back();
      stream->ReadAhead();
    }
  }

 protected:
  // The server ended the open transaction by itself (ACause: why, as the
  // server said it): the drivers whose servers do so without saying it at
  // the commit note it where they learn it, and their Commit raises
  // (RaiseLost) instead of committing what came after in a new one.
  void NoteLost(const AnsiString& ACause) {
    if (FLost.empty()) FLost = ACause.empty() ? AnsiString("the server ended it") : ACause;
  }
  bool Lost() const { return !FLost.empty(); }
  void ForgetLost() { FLost.clear(); }
  // Raises that the transaction was rolled back (and forgets it).
  [[noreturn]] void RaiseLost();

 private:
  std::vector<TResultSet*> FHolders;
  AnsiString FLost;
};

// The text of "rolled back by the server" errors: ACause is the server's.
AnsiString RolledBackText(const AnsiString& ACause);

// Runs a statement through the connection component (its ":Name" markers
// bound in order from AParams, the SQL monitors told) and gives its rows
// (nil for a statement without rows): how a driver's catalog and sequence
// answers run their statements.
using TRunSQL = std::function<std::unique_ptr<TResultSet>(const AnsiString& ASQL,
                                                          const std::vector<TBindValue>& AParams,
                                                          Int64& ARowsAffected)>;
// The first column of every row of a statement, trimmed.
std::vector<AnsiString> FirstColumn(const TRunSQL& ARun, const AnsiString& ASQL,
                                    const std::vector<TBindValue>& AParams);

// The kinds of names a connection lists: catalogs, schemas, tables and
// views, stored procedures.
enum TNameKind { nkCatalogs, nkSchemas, nkTables, nkProcedures };

// What changes a script's delimiter and what hides it (SplitScript).
struct TScriptRules {
  bool SetTerm = true;        // "SET TERM x ;" lines
  bool Delimiter = true;      // "DELIMITER x" lines
  bool DollarQuotes = false;  // $$...$$ and $tag$...$tag$ strings
};

// The driver of one server (one file each, a constant object there): it
// connects, and it answers every question of the SQL components whose
// answer depends on the server, so that they name no server themselves.
// The answers given here are standard SQL's; a driver overrides those its
// server answers otherwise.  Statements have ":Name" markers, which the
// components bind.
class TDriver {
 public:
  // A new connection (raises the server's or the client library's error).
  virtual std::unique_ptr<TDriverConnection> Connect(const TConnectParams& AParams) const = 0;
  // An identifier quoted (quotes inside doubled): "name".
  virtual AnsiString QuoteIdentifier(const AnsiString& AName) const;
  // An identifier written without quotes as the server stores it: as
  // written.
  virtual AnsiString FoldIdentifier(const AnsiString& AName) const { return AName; }
  // A name as it is when it is a plain identifier (nothing in it can change
  // the statement), else quoted.
  AnsiString SafeIdentifier(const AnsiString& AName) const;
  // The script rules: SET TERM and DELIMITER, no dollar quotes.
  virtual TScriptRules ScriptRules() const { return {}; }
  // The statement listing the names of a kind in its first column (":P"
  // the "like" pattern of tables and procedures); empty when the server
  // lists none of that kind.
  virtual AnsiString NamesQuery(TNameKind AKind) const { return AnsiString(); }
  // The names of a kind: those NamesQuery's statement gives, run with
  // ARun (APattern bound for tables and procedures).
  virtual std::vector<AnsiString> Names(TNameKind AKind, const TRunSQL& ARun, const TBindValue& APattern) const;
  // The statement giving the primary key's columns of table ":T" (its name
  // as stored), in key order; empty when the server's keys are not read
  // (the rows of its datasets are then found by every column).
  virtual AnsiString PrimaryKeyQuery() const { return AnsiString(); }
  // The catalog rows of TZSQLMetadata: a statement with ":TABLE",
  // ":COLUMN", ":SCHEMA", ":PROCEDURE" and ":SEQUENCE" markers for the
  // patterns and columns named as TZSQLMetadata gives them; empty for a
  // kind the server does not list.
  virtual AnsiString MetadataQuery(TZMetadataType AType) const { return AnsiString(); }
  // The call of a stored procedure, its rows read: AArgs is the markers
  // of its input parameters, comma-separated ("select * from p(...)").
  virtual AnsiString ProcedureCall(const AnsiString& AName, const AnsiString& AArgs) const;
  // A sequence's next value (moved on by ABlockSize) or current value as
  // a statement of text of its own (TZSequence's GetNextValueSQL and
  // GetCurrentValueSQL); empty when the server has no sequences.
  virtual AnsiString SequenceSQL(const AnsiString& AName, Integer ABlockSize, bool ANext) const {
    return AnsiString();
  }
  // Reads that value with ARun, the name and block size bound where the
  // server takes them so; nil to run the text of SequenceSQL.
  virtual std::unique_ptr<TResultSet> ReadSequence(const TRunSQL& ARun, const AnsiString& AName, Integer ABlockSize,
                                                   bool ANext) const {
    return nullptr;
  }
  // A savepoint's statement: "savepoint N", "release savepoint N",
  // "rollback to savepoint N" (empty: the step has no statement).
  virtual AnsiString SavepointSQL(TSavepointStep AStep, const AnsiString& AName) const;
  // Whether a where clause can compare a column of the type with "="
  // (texts of any length, blobs: yes).
  virtual bool CanCompare(TFieldType AType) const { return true; }
  // The condition that a text column equals a marker's text exactly, its
  // case and trailing blanks included, whatever the column's collation:
  // "C = M".
  virtual AnsiString TextMatch(const AnsiString& AColumn, const AnsiString& AMarker) const {
    return AColumn + " = " + AMarker;
  }

 protected:
  constexpr TDriver() = default;
  ~TDriver() = default;
};

// The driver of a protocol name ("sqlite-3", "postgresql", "MariaDB-10",
// "firebird-3.0", "FreeTDS_MsSQL>=2005"...), connected.  An unknown name
// raises "Requested database driver was not found"; a client library that
// cannot be loaded raises its error naming the library.
std::unique_ptr<TDriverConnection> Connect(const TConnectParams& AParams);
// Every protocol name a connection accepts, in a fixed order.
void GetProtocolNames(TStrings* AList);
// The dialect of a protocol name (raises for an unknown one).
TDialect DialectOf(const AnsiString& AProtocol);
// The dialect of a component that has no connection yet: standard quotes
// and calls; its scripts change their delimiter with SET TERM only.
TDialect UnconnectedDialect();

// The drivers' dialects, each defined in its driver's file: the protocol
// table's rows, and the handles of callers that must name a server.
extern const TDialect sdSQLite, sdPostgreSQL, sdMySQL, sdFirebird, sdTDS;

// --- SQL text --------------------------------------------------------------------------------

// An identifier quoted for the dialect (its driver's QuoteIdentifier).
AnsiString QuoteIdentifier(TDialect ADialect, const AnsiString& AName);

// The parameter markers of a statement: ":Name" (or ":"Quoted Name"") outside
// quotes, comments and dollar-quoted strings; "::" is PostgreSQL's cast, not
// a marker.  The names in order of appearance (repeats included).
std::vector<AnsiString> ParamNames(const AnsiString& ASQL, char AParamChar = ':');
// The statement with each marker replaced by APlaceholder(i) for its i-th
// occurrence.
AnsiString ReplaceParams(const AnsiString& ASQL, char AParamChar,
                         const std::function<AnsiString(Integer)>& APlaceholder);

// The kinds of delimiter a script names (TZSQLProcessor.DelimiterType).
enum TDelimiterType { dtDefault, dtDelimiter, dtGo, dtSetTerm, dtEmptyLine };
// The statements of a script: split at the delimiter outside quotes,
// comments and dollar-quoted strings; "SET TERM x ;" changes it (Firebird),
// "DELIMITER x" too (MySQL), "GO" alone on a line ends a statement with
// dtGo, an empty line with dtEmptyLine; which of these lines a dialect
// reads is its driver's ScriptRules.  Statements are trimmed and empty
// ones dropped; with ACleanup the comments are removed too.
std::vector<AnsiString> SplitScript(const AnsiString& AScript, TDialect ADialect, TDelimiterType AType,
                                    const AnsiString& ADelimiter, bool ACleanup);

// The table a "select ... from T" statement reads, as written (quotes and
// schema included); empty when the statement reads more than one table or
// none.
AnsiString SelectedTable(const AnsiString& ASQL);

// --- Client libraries -------------------------------------------------------------------------

// A driver's client library, opened as every run-time library is
// (platform/rtl/dynlibs.h): its functions listed in an X-macro of
// X(member, function), the struct made of them with VP_LAZY_NAMED_MEMBER,
// the rows with VP_LAZY_NAMED_SYMBOL.  The first of ANames that loads is
// used (ALibraryLocation first, when that is set).  A library that none of
// the names opens, or that lacks a function that is not optional, raises
// EZSQLException in the words ZeosLib uses.
void OpenClientLibrary(std::vector<AnsiString> ANames, const AnsiString& ALibraryLocation,
                       std::span<const vp_detail::TLazySymbol> ASymbols, void** APointers);
template <class T, std::size_t N>
T OpenClientLibrary(std::vector<AnsiString> ANames, const AnsiString& ALibraryLocation,
                    const vp_detail::TLazySymbol (&ASymbols)[N]) {
  static_assert(sizeof(T) == N * sizeof(void*), "a struct made from the symbols' list");
  T api;
  OpenClientLibrary(std::move(ANames), ALibraryLocation, ASymbols, reinterpret_cast<void**>(&api));
  return api;
}

// Raises EZSQLException "SQL Error: <text>" with the server's code (and
// the engine's, for Firebird).
[[noreturn]] void RaiseSQLError(const AnsiString& AText, Integer ACode = 0, Integer AEngineCode = 0);

// --- Values ---------------------------------------------------------------------------------

// Dates as texts of the ISO form ("2024-05-01", "13:45:10.250",
// "2024-05-01 13:45:10.250") and back (raises EZSQLException for others).
AnsiString DateToSQL(TDateTime AValue, TFieldType AType);
TDateTime SQLToDate(std::string_view AText);
// The same without raising: false for a text of another form.  The time
// keeps milliseconds: ACut (when given) tells whether the text held more
// (digits past the millisecond that are not zero; the time 24:00:00, which
// reads as 23:59:59.999).
bool TryISOToDate(std::string_view AText, TDateTime& AValue, bool* ACut = nullptr);
// A date and a time of day made one TDateTime as the platform composes
// it: before 1899-12-30 the time is subtracted from the (negative) day, so
// 1899-12-29 06:00 is -1.25.  Every driver composes its moments here.
TDateTime StampOf(TDateTime ADate, TDateTime ATime);
// The moment ADays days (a plain count, time as its fraction) after
// 1899-12-30 00:00: 1899-12-29 06:00 is -0.75 days.
TDateTime StampOfDays(double ADays);
// An exact number as its decimal text with four decimals ("-12.5000").
AnsiString CurrencyToSQL(Currency AValue);
// The field type of an exact number: integers for scale 0 and at most 18
// digits (ftLargeint past 9 digits, ftInteger below), Currency (ftBCD)
// for a scale of 1 to 4 with at most 14 digits before the point, else the
// exact decimal (ftFMTBcd; also for a precision of 0: a NUMERIC without
// one).
TFieldType NumericFieldType(Integer APrecision, Integer AScale);
// Gives a column of an exact number its field type (NumericFieldType) from
// its Precision and Scale.
void SetNumericType(TColumnInfo& AColumn);
// The exact decimal text of a scaled integer (AValue / 10^AScale).
AnsiString ScaledText(Int64 AValue, Integer AScale);
// The bytes a string field keeps of a text column at most: a column
// declared longer (varchar(65535), moved from another server) reads as a
// memo, which takes the bytes of its values, not of its declared size.
inline constexpr Int64 kStringFieldBytes = 8192;
// A text column of ABytes declared bytes (0 or less: no length) as a
// string field of that size, or as a memo.
void SetTextType(TColumnInfo& AColumn, Int64 ABytes);
// The value of a decimal text in that field type.
Variant DecimalValue(std::string_view AText, TFieldType AType);
// A server's plain decimal text ("-12.50") with more digits than an
// exact-decimal field keeps, its decimals rounded (half away from zero)
// to those digits: false when its integer digits alone are more.  A text
// that fits comes as it is.
bool FitDecimalDigits(std::string_view AText, AnsiString& AOut);
// Whether a server's decimal text is one of its words for a NaN or an
// infinity ("NaN", "Infinity", "-Infinity", "inf"...): no exact number.
bool NotADecimal(std::string_view AText);

}  // namespace zdbc
