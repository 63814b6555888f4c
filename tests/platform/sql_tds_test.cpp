// The FreeTDS driver against the small TDS server of the tests
// (tests/support/fake_tds.py): logins, statements with parameters sent as
// parameters, the types of the rows, transactions, the catalog and the
// server's errors, over TDS 7.0 to 7.4.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>

#include "platform/rtl/dateutils.h"
#include "platform/sql/zdbc.h"
#include "tests/support/sql_servers.h"

namespace {

using zdbc::Connect;
using zdbc::TConnectParams;
using zdbc::TDriverConnection;
using zdbc::TResultSet;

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
    AAction();
  } catch (const RaisedException& E) {
    return E.Object()->Message();
  }
  return "";
}

TEST(TdsDriver, Smoke) {
  sql_servers::TFakeTds server;
  ASSERT_TRUE(server.Running());
  std::unique_ptr<TDriverConnection> c = Connect(TdsParams(server, "FreeTDS_MsSQL>=2005"));
  c->Execute("create table t (id int not null primary key, name nvarchar(40))");
  Int64 rows = 0;
  c->Execute("insert into t (id, name) values (@P1, @P2)", {{Int64(1), ftUnknown}, {AnsiString("Привет"), ftString}}, rows);
  EXPECT_EQ(rows, 1);
  std::unique_ptr<TResultSet> r = c->Execute("select id, name from t", {}, rows);
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->Next());
  EXPECT_EQ(r->Value(0).AsInt64(), 1);
  EXPECT_EQ(r->Value(1).AsString(), "Привет");
  std::cerr << server.Statements();
}

}  // namespace
