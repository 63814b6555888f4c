// The FreeTDS driver against the small TDS server of the tests
// (tests/support/fake_tds.py): values sent as RPC parameters and never as
// SQL text, the types of the rows and NULLs, long texts and a 1 MB blob,
// transactions, the server's errors, refused logins and a server process
// killed in the middle of a statement, over TDS 7.0 to 7.4.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/classes/lists.h"
#include "platform/rtl/dateutils.h"
#include "platform/sql/zdbc.h"
#include "tests/support/sql_servers.h"

namespace {

using zdbc::Connect;
using zdbc::TBindValue;
using zdbc::TConnectParams;
using zdbc::TDriverConnection;
using zdbc::TResultSet;

// The tests that want a failing connection copy this set and change one field, the password or the
// port. The user name turns up again in the refused login's expected message.
TConnectParams TdsParams(const sql_servers::TFakeTds& AServer, const char* AProtocol) {
  TConnectParams p;
  p.Protocol = AProtocol;
  p.HostName = "127.0.0.1";
  p.Port = AServer.Port();
  p.Database = "people";
  p.User = "varnel";
  p.Password = "secret";
  return p;
}

// The message of the exception AAction raises ("" when none).
template <class F>
std::string ErrorOf(F&& AAction) {
  try {
    // Other exception types pass through and fail the test. An empty result also fits an exception
    // without text, so a check against "" asks for an exception that carries a message.
    AAction();
  } catch (const RaisedException& E) {
    return E.Object()->Message();
  }
  return "";
}

std::string Scalar(TDriverConnection& C, const AnsiString& ASQL, const std::vector<TBindValue>& AParams = {}) {
  Int64 rows = 0;
  std::unique_ptr<TResultSet> r = C.Execute(ASQL, AParams, rows);
  if (!r || !r->Next()) return "<none>";
  const Variant v = r->Value(0);
  return v.IsNull() ? std::string("<null>") : std::string(v.AsString());
}

// Only id refuses NULL, which lets NullRow leave the rest empty. The tests read columns by place,
// counted from 0: name is 8, note 10, data 13 and bin 14, so a new column in the middle shifts
// them.
const char kCreate[] =
    "create table people (id int not null primary key, big bigint, small smallint, flag bit, ratio float, "
    "price money, amount numeric(10,2), wide numeric(30,6), name nvarchar(40), code varchar(20), note ntext, "
    "born datetime, day date, data image, bin varbinary(16))";
// Fifteen markers for fifteen columns: RowOf and NullRow must give their values in this order. The
// check of the server's statements looks for the start of this values list.
const char kInsert[] =
    "insert into people (id, big, small, flag, ratio, price, amount, wide, name, code, note, born, day, data, bin) "
    "values (@P1, @P2, @P3, @P4, @P5, @P6, @P7, @P8, @P9, @P10, @P11, @P12, @P13, @P14, @P15)";

// One row of values in the order of kInsert.
std::vector<TBindValue> RowOf(Int64 AId, const AnsiString& AName, const AnsiString& ANote, const AnsiString& ABlob) {
  // Currency holds ten-thousandths: -1234567 is -123.4567 and 123450000 is 12345. The big number
  // lies beyond 32 bits, and the day is one before the platform's day zero, 1899-12-30. The binary
  // value gives its length, 3, since its first byte is a zero that would end a C string.
  return {{AId, ftInteger},
          {Int64(9000000000LL) + AId, ftLargeint},
          {Int64(-12), ftSmallint},
          {true, ftBoolean},
          {2.5, ftFloat},
          {Currency{-1234567}, ftCurrency},
          {Currency{123450000}, ftBCD},
          {AnsiString("123456789012.345678"), ftString},
          {AName, ftString},
          {AnsiString("Код №1"), ftString},
          {ANote, ftMemo},
          {Variant::FromDate(EncodeDate(2024, 5, 1) + EncodeTime(13, 45, 10, 250)), ftDateTime},
          {Variant::FromDate(EncodeDate(1899, 12, 29)), ftDate},
          {ABlob, ftBlob},
          {AnsiString(std::string("\x00\x01\xff", 3)), ftVarBytes}};
}

// Every typed column of a row, NULL.
std::vector<TBindValue> NullRow(Int64 AId) {
  // The fourteen columns after id, in the order of kInsert; the three strings are wide, name and
  // code. A NULL says nothing of its type, so the type is bound beside it.
  const TFieldType types[] = {ftLargeint, ftSmallint, ftBoolean, ftFloat,    ftCurrency, ftBCD,  ftString,
                              ftString,   ftString,   ftMemo,    ftDateTime, ftDate,     ftBlob, ftVarBytes};
  std::vector<TBindValue> row{{AId, ftInteger}};
  for (TFieldType t : types) row.push_back({Variant::Null(), t});
  return row;
}

// A row as text: each column's field type and value.
std::string Describe(TResultSet& R) {
  std::string out;
  for (std::size_t c = 0; c < R.Columns().size(); ++c) {
    const Variant v = R.Value(static_cast<Integer>(c));
    std::string value;
    // NULL is asked for first, before the value is read as a date or a text. Blobs and memos give
    // only their size here; a test that cares for their content compares it separately.
    if (v.IsNull()) value = "NULL";
    else if (v.VType() == varDate) value = std::string(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v.AsDate()));
    else if (R.Columns()[c].Type == ftBlob) value = std::to_string(v.AsString().size()) + " bytes";
    else if (R.Columns()[c].Type == ftMemo) value = std::to_string(v.AsString().size()) + " chars";
    else value = std::string(v.AsString());
    // The type is written for a NULL too, so the columns' types are checked on empty rows as well.
    // Every column ends with a space, the last one included, and the expected texts must do the
    // same.
    out += std::string(R.Columns()[c].Name) + ":" + std::string(FieldTypeName(R.Columns()[c].Type)) + "=" +
           value + " ";
  }
  return out;
}

// The platform's names of the FreeTDS protocols all lead to this driver.
TEST(TdsDriver, ProtocolNames) {
  TStringList* names = new TStringList();
  zdbc::GetProtocolNames(names);
  for (const char* name : {"mssql", "sybase", "FreeTDS_MsSQL<=6.5", "FreeTDS_MsSQL-7.0", "FreeTDS_MsSQL-2000",
                           "FreeTDS_MsSQL>=2005", "FreeTDS_Sybase<10", "FreeTDS_Sybase-10+"}) {
    // IndexOf gives -1 for a name that is not in the list. EXPECT rather than ASSERT lets the test
    // run on to the Free below.
    EXPECT_GE(names->IndexOf(name), 0) << name;
    EXPECT_EQ(zdbc::DialectOf(name), zdbc::sdTDS) << name;
  }
  names->Free();
}

TEST(TdsDriver, ValuesTravelAsParametersOnEveryVersion) {
  sql_servers::TFakeTds server;
  ASSERT_TRUE(server.Running());
  const AnsiString injection = "x'; DROP TABLE people; --";
  std::string blob(1 << 20, '\0');
  // The pattern repeats every 251 bytes, a prime, so a block of a power of two that is lost,
  // doubled or moved changes the content. It also puts zero bytes throughout the blob.
  for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>(i * 7 % 251);
  AnsiString longNote;
  for (int i = 0; i < 1000; ++i) longNote += "Ёжик ";
  // The date column is a date from TDS 7.3 on, a datetime before.
  struct TCase {
    const char* Protocol;
    TFieldType DayType;
  } cases[] = {{"FreeTDS_MsSQL-7.0", ftDateTime},
               {"FreeTDS_MsSQL-2000", ftDateTime},
               {"FreeTDS_MsSQL>=2005", ftDateTime},
               {"mssql", ftDate}};
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.Protocol);
    std::unique_ptr<TDriverConnection> c = Connect(TdsParams(server, tc.Protocol));
    // All four rounds use one server, so the table may be left from the round before. In the first
    // round there is none to drop, and ErrorOf swallows that error.
    ErrorOf([&] { c->Execute("drop table people"); });
    c->Execute(kCreate);
    Int64 rows = 0;
    c->Execute(kInsert, RowOf(1, "Пользователь «ёЁ»", longNote, AnsiString(blob)), rows);
    EXPECT_EQ(rows, 1);
    c->Execute(kInsert, NullRow(2), rows);
    // Row 3 has a name that would end a quoted literal if it were pasted into the statement, and
    // an empty note and blob to set against the NULLs of row 2.
    c->Execute(kInsert, RowOf(3, injection, "", ""), rows);
    std::unique_ptr<TResultSet> r = c->Execute("select * from people order by id", {}, rows);
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->Next());
    const std::string day(FieldTypeName(tc.DayType));
    // Types read back follow the column, not the binding: price goes in as ftCurrency and returns
    // as ftBCD, wide goes in as a string and returns as ftFMTBcd, bin goes in as ftVarBytes and
    // returns as ftBlob.
    EXPECT_EQ(Describe(*r),
              "id:ftInteger=1 big:ftLargeint=9000000001 small:ftSmallint=-12 flag:ftBoolean=True ratio:ftFloat=2.5 price:ftBCD=-123.4567 amount:ftBCD=12345 "
              "wide:ftFMTBcd=123456789012.345678 name:ftString=Пользователь «ёЁ» code:ftString=Код №1 note:ftMemo=" +
                  std::to_string(longNote.size()) + " chars born:ftDateTime=2024-05-01 13:45:10.250 day:" + day +
                  "=1899-12-29 00:00:00.000 data:ftBlob=1048576 bytes bin:ftBlob=3 bytes ");
    // Describe showed only the sizes of these three; here their bytes are compared.
    EXPECT_EQ(r->Value(13).AsString(), AnsiString(blob));
    EXPECT_EQ(r->Value(10).AsString(), longNote);
    EXPECT_EQ(r->Value(14).AsString(), AnsiString(std::string("\x00\x01\xff", 3)));
    ASSERT_TRUE(r->Next());
    EXPECT_EQ(Describe(*r),
              "id:ftInteger=2 big:ftLargeint=NULL small:ftSmallint=NULL flag:ftBoolean=NULL ratio:ftFloat=NULL price:ftBCD=NULL amount:ftBCD=NULL wide:ftFMTBcd=NULL "
              "name:ftString=NULL code:ftString=NULL note:ftMemo=NULL born:ftDateTime=NULL day:" + day +
                  "=NULL data:ftBlob=NULL bin:ftBlob=NULL ");
    ASSERT_TRUE(r->Next());
    EXPECT_EQ(r->Value(8).AsString(), injection);
    EXPECT_FALSE(r->Value(10).IsNull()) << "an empty text is no NULL";
    EXPECT_FALSE(r->Next());
    // The same value finds its row again through a parameter.
    EXPECT_EQ(Scalar(*c, "select id from people where name = @P1", {{injection, ftString}}), "3");
    // Only row 1 matches: the NULL name of row 2 fits no pattern, and row 3 starts otherwise.
    EXPECT_EQ(Scalar(*c, "select count(*) from people where name like @P1", {{AnsiString("Польз%"), ftString}}),
              "1");
  }
  // The server saw the values only as parameters.
  const std::string statements = server.Statements();
  // The search minds case: the test's own "drop table people" is in small letters and does not
  // count, so a hit could only come from the name in row 3.
  EXPECT_EQ(statements.find("DROP TABLE"), std::string::npos) << statements;
  EXPECT_EQ(statements.find("Пользователь"), std::string::npos);
  // Shows that the record does hold the inserts, without which the two checks above would pass on
  // an empty text.
  EXPECT_NE(statements.find("values (@P1, @P2"), std::string::npos);
}

TEST(TdsDriver, TransactionsAndServerErrors) {
  sql_servers::TFakeTds server;
  ASSERT_TRUE(server.Running());
  std::unique_ptr<TDriverConnection> c = Connect(TdsParams(server, "FreeTDS_MsSQL>=2005"));
  c->Execute("create table t (id int not null, name nvarchar(10))");
  Int64 rows = 0;
  // The table is created before this, outside the transaction, so the rollback takes back only row
  // 1. The insert after it needs no explicit start of a new transaction.
  c->SetAutoCommit(false);
  c->Execute("insert into t (id, name) values (@P1, @P2)", {{Int64(1), ftInteger}, {AnsiString("a"), ftString}}, rows);
  c->Rollback();
  c->Execute("insert into t (id, name) values (@P1, @P2)", {{Int64(2), ftInteger}, {AnsiString("b"), ftString}}, rows);
  c->Commit();
  c->SetAutoCommit(true);
  EXPECT_EQ(Scalar(*c, "select count(*) from t"), "1");
  // The count alone would not tell which row stayed; this shows it is the committed one.
  EXPECT_EQ(Scalar(*c, "select name from t where id = @P1", {{Int64(2), ftInteger}}), "b");
  // The server's own messages, and the connection goes on after each.
  struct TCase {
    const char* Sql;
    std::vector<TBindValue> Params;
    const char* Message;
  } cases[] = {
      {"select * from no_such_table", {}, "SQL Error: Invalid object name 'no_such_table'."},
      {"select nothing from t where id = @P1", {{Int64(1), ftInteger}}, "SQL Error: Invalid column name 'nothing'."},
      {"insert into t (id, name) values (@P1, @P2)",
       {{Variant::Null(), ftInteger}, {AnsiString("c"), ftString}},
       "SQL Error: Cannot insert the value NULL into column 'id', table 't'; column does not allow nulls. INSERT "
       "fails."},
      {"insert into t (id, name) values (@P1, @P2)",
       {{Int64(3), ftInteger}, {AnsiString("слишком длинное имя"), ftString}},
       "SQL Error: String or binary data would be truncated."},
  };
  for (const TCase& tc : cases) {
    EXPECT_EQ(ErrorOf([&] { c->Execute(tc.Sql, tc.Params, rows); }), tc.Message);
    // Still one row: the failed inserts left nothing behind, and the same connection answers the
    // next query.
    EXPECT_EQ(Scalar(*c, "select count(*) from t"), "1") << tc.Sql;
  }
  // A uniqueidentifier reads as the text of a GUID.
  c->Execute("create table g (id uniqueidentifier)");
  c->Execute("insert into g (id) values (@P1)", {{AnsiString("6F9619FF-8B86-D011-B42D-00C04FC964FF"), ftString}},
             rows);
  std::unique_ptr<TResultSet> guid = c->Execute("select id from g", {}, rows);
  ASSERT_TRUE(guid && guid->Next());
  EXPECT_EQ(guid->Columns()[0].Type, ftGuid);
  // The text went in without braces and comes back with them.
  EXPECT_EQ(guid->Value(0).AsString(), "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  EXPECT_TRUE(c->Ping());
  EXPECT_GT(c->BackendPID(), 0);
  EXPECT_NE(c->ServerVersion(), "");
  EXPECT_NE(c->ClientVersion(), "");
  // A Sybase login (TDS 5.0), which the test server does not speak, fails
  // with an exception.
  EXPECT_NE(ErrorOf([&] { Connect(TdsParams(server, "FreeTDS_Sybase-10+")); }), "");
  // The failed login was a connection of its own; the first one still works.
  EXPECT_EQ(Scalar(*c, "select count(*) from t"), "1");
}

TEST(TdsDriver, RefusedLoginsAndAKilledServer) {
  sql_servers::TFakeTds server;
  ASSERT_TRUE(server.Running());
  TConnectParams wrong = TdsParams(server, "FreeTDS_MsSQL>=2005");
  wrong.Password = "wrong-pass-123";
  const std::string refusedLogin = ErrorOf([&] { Connect(wrong); });
  EXPECT_EQ(refusedLogin, "SQL Error: Login failed for user 'varnel'.");
  TConnectParams dead = TdsParams(server, "FreeTDS_MsSQL>=2005");
  dead.Port = test_servers::FreePort();
  const std::string refused = ErrorOf([&] { Connect(dead); });
  EXPECT_NE(refused.find("Unable to connect"), std::string::npos) << refused;
  // Neither message may repeat a password: the first attempt used the wrong one, the second the
  // right one from TdsParams.
  for (const std::string& text : {refusedLogin, refused}) {
    EXPECT_EQ(text.find("wrong-pass"), std::string::npos);
    EXPECT_EQ(text.find("secret"), std::string::npos);
  }
  // The process serving the connection is killed during a statement.
  std::unique_ptr<TDriverConnection> c = Connect(TdsParams(server, "mssql"));
  const pid_t pid = c->BackendPID();
  // Must stop the test here: kill with pid 0 signals the test's own process group, and with -1
  // every process it may signal.
  ASSERT_GT(pid, 0);
  std::thread killer([pid] {
    // Time for the main thread to get into the 20-second statement below, so that the kill strikes
    // while it waits for the answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGKILL);
  });
  const std::string killed = ErrorOf([&] { c->Execute("waitfor delay '00:00:20'"); });
  // Reached even when the statement fails, as ErrorOf catches the exception; a std::thread
  // destroyed without a join would end the whole process.
  killer.join();
  // rfind from position 0 matches only at the start, so this asks for the driver's prefix and
  // leaves the rest of the text open.
  EXPECT_EQ(killed.rfind("SQL Error: ", 0), 0u) << killed;
  EXPECT_FALSE(c->Ping());
  // A dead connection keeps raising and does not quietly connect again; the caller has to open a
  // new one, as the next lines do.
  EXPECT_NE(ErrorOf([&] { c->Execute("select 1"); }), "");
  std::unique_ptr<TDriverConnection> next = Connect(TdsParams(server, "mssql"));
  EXPECT_EQ(Scalar(*next, "select 1"), "1");
}

}  // namespace
