// The whole database that TIBExtract gives against what isql-fb -x gives
// for the same database: the same headings in the same order, and the
// same statements apart from blank lines and the database's name.  And an
// array column that holds an array (SQL cannot write one: the client
// library's array calls do) as TIBSQL and the datasets read it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ibase.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/ibx/ibxdataset.h"
#include "platform/ibx/ibxservices.h"
#include "tests/support/sql_servers.h"

namespace {

// The lines of a text without the empty ones and the trailing blanks.
std::vector<std::string> IbxExtractLines(const std::string& AText) {
  std::vector<std::string> lines;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty() && line.rfind("/* CREATE DATABASE", 0) != 0) lines.push_back(line);
  }
  return lines;
}

// A database of the test server (not yet connected) with its default
// transaction.
TOwned<TIBDatabase> IbxTestDatabase(const std::string& ARemote) {
  TOwned<TIBDatabase> db(new TIBDatabase(nullptr));
  db->SetDatabaseName(ARemote);
  db->Params()->Add("user_name=SYSDBA");
  db->Params()->Add("password=secret");
  db->Params()->Add("lc_ctype=UTF8");
  db->SetDefaultTransaction(new TIBTransaction(db.get()));
  return db;
}

TEST(IbxExtract, WholeDatabaseAsIsqlGivesIt) {
  sql_servers::TFirebird server;
  ASSERT_TRUE(server.Running());
  for (const auto& [name, value] : server.Env()) setenv(name.c_str(), value.c_str(), 1);
  server.CreateDatabase("whole.fdb");
  const std::string log = server.Isql(
      server.Remote("whole.fdb"),
      "create domain d_money as numeric(12,2) default 0 not null check (value >= 0);\n"
      "create domain d_name varchar(30) character set ascii;\n"
      "create domain d_slots as integer[2:4];\n"
      "create generator g_plain;\n"
      "create sequence s_step start with 7 increment by 5;\n"
      "create exception e_bad 'Плохо: ''значение''';\n"
      "declare external function f_abs double precision returns double precision by value "
      "entry_point 'IB_UDF_abs' module_name 'ib_udf';\n"
      "declare filter f_text input_type 1 output_type -4 entry_point 'desc_filter' module_name 'filterlib';\n"
      "create table goods (id integer not null primary key, name d_name, amount d_money, code varchar(5), "
      "slots d_slots, grid varchar(5)[2, 0:3], notes blob sub_type text, pic blob sub_type 0 segment size 100, "
      "memo blob sub_type text character set ascii, constraint uq_code unique (code));\n"
      "create domain d_memo as blob sub_type text segment size 120;\n"
      "set term ^;\n"
      "create function half (x numeric(12,2)) returns numeric(12,2) as begin return x / 2; end^\n"
      "set term ;^\n"
      "alter table goods add half_amount computed by (half(amount)), add twice computed by (amount * 2);\n"
      "create table \"Заказы\" (id integer not null, gid integer references goods (id) on delete cascade, "
      "qty integer check (qty > 0), constraint ck_two check (id <> gid));\n"
      "create index ix_name on goods (name);\n"
      "create unique descending index ix_amount on goods (amount, id);\n"
      "set term ^;\n"
      "create procedure b_second (x integer) returns (y integer) as begin y = x * 2; suspend; end^\n"
      "create procedure a_first (x integer) returns (y integer) as begin select y from b_second(:x) into :y; "
      "suspend; end^\n"
      "create procedure c_quiet as begin end^\n"
      "create trigger goods_bi for goods active before insert or update position 5 as begin "
      "if (new.id < 0) then exception e_bad; end^\n"
      "create trigger on_connect active on connect as begin end^\n"
      "set term ;^\n"
      "create view v_goods (id, name, amount) as select id, name, amount from goods where amount > 0;\n"
      "create view v_top (id) as select id from v_goods where amount > 100;\n"
      "create role r_reader;\n"
      "commit;\n"
      "grant select on goods to r_reader;\n"
      "grant select, insert on goods to user ivan with grant option;\n"
      "grant select on v_top to user ivan;\n"
      "grant execute on procedure a_first to public;\n"
      "grant r_reader to user petr;\n"
      "grant r_reader to olga with admin option;\n"
      "commit;");
  ASSERT_EQ(log.find("Statement failed"), std::string::npos) << log;

  TOwned<TIBDatabase> db = IbxTestDatabase(server.Remote("whole.fdb"));
  TOwned<TIBExtract> extract(new TIBExtract(nullptr));
  extract->SetDatabase(db.get());
  extract->ExtractObject(eoDatabase, "", {});
  const std::vector<std::string> ours = IbxExtractLines(extract->Items()->Text());
  const std::vector<std::string> isql = IbxExtractLines(server.IsqlExtract(server.Remote("whole.fdb")));

  // The headings first (the order of the sections), then every line.
  std::vector<std::string> ourHeadings, isqlHeadings;
  for (const std::string& line : ours)
    if (line.rfind("/*", 0) == 0) ourHeadings.push_back(line);
  for (const std::string& line : isql)
    if (line.rfind("/*", 0) == 0) isqlHeadings.push_back(line);
  EXPECT_EQ(ourHeadings, isqlHeadings);
  // Where the lines part, with what follows.
  std::size_t at = 0;
  while (at < ours.size() && at < isql.size() && ours[at] == isql[at]) ++at;
  std::string oursAfter, isqlAfter;
  for (std::size_t i = at; i < ours.size() && i < at + 8; ++i) oursAfter += ours[i] + "\n";
  for (std::size_t i = at; i < isql.size() && i < at + 8; ++i) isqlAfter += isql[i] + "\n";
  EXPECT_EQ(oursAfter, isqlAfter) << "line " << at;
  EXPECT_EQ(ours.size(), isql.size());
  extract.reset();
  db.reset();
}

// Writes the elements 1, 2, 3 into the integer[3] column V of the row
// ID = 1 of table A through the client library; "" or what failed.
std::string IbxWriteArray(const std::string& ADatabase) {
  void* library = dlopen("libfbclient.so.2", RTLD_NOW);
  if (!library) return "no client library";
  const auto call = [&](const char* AName) { return dlsym(library, AName); };
  auto attach = reinterpret_cast<decltype(&isc_attach_database)>(call("isc_attach_database"));
  auto start = reinterpret_cast<decltype(&isc_start_transaction)>(call("isc_start_transaction"));
  auto bounds = reinterpret_cast<decltype(&isc_array_lookup_bounds)>(call("isc_array_lookup_bounds"));
  auto put = reinterpret_cast<decltype(&isc_array_put_slice)>(call("isc_array_put_slice"));
  auto immediate = reinterpret_cast<decltype(&isc_dsql_execute_immediate)>(call("isc_dsql_execute_immediate"));
  auto commit = reinterpret_cast<decltype(&isc_commit_transaction)>(call("isc_commit_transaction"));
  auto detach = reinterpret_cast<decltype(&isc_detach_database)>(call("isc_detach_database"));
  std::string failed;
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  std::string dpb = {isc_dpb_version1, isc_dpb_user_name, 6};
  dpb += "SYSDBA";
  dpb += {isc_dpb_password, 6};
  dpb += "secret";
  const auto ok = [&](const char* AStep) {
    if (status[0] == 1 && status[1] != 0 && failed.empty()) failed = AStep;
    return failed.empty();
  };
  attach(status, 0, ADatabase.c_str(), &db, static_cast<short>(dpb.size()), dpb.data());
  if (ok("attach")) start(status, &tr, 1, &db, 0, nullptr);
  ISC_ARRAY_DESC desc{};
  if (ok("start")) bounds(status, &db, &tr, "A", "V", &desc);
  ISC_QUAD id{};
  ISC_LONG values[3] = {1, 2, 3};
  ISC_LONG length = sizeof values;
  if (ok("bounds")) put(status, &db, &tr, &id, &desc, values, &length);
  // The array's id as the value of the statement's one parameter.
  XSQLDA in{};
  in.version = SQLDA_VERSION1;
  in.sqln = in.sqld = 1;
  in.sqlvar[0].sqltype = SQL_ARRAY;
  in.sqlvar[0].sqllen = sizeof id;
  in.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&id);
  if (ok("put")) immediate(status, &db, &tr, 0, "update a set v = ? where id = 1", 3, &in);
  if (ok("update")) commit(status, &tr);
  ok("commit");
  if (db) {
    ISC_STATUS_ARRAY ignored{};
    detach(ignored, &db);
  }
  dlclose(library);
  return failed;
}

TEST(IbxExtract, ArrayColumnWithAnArray) {
  sql_servers::TFirebird server;
  ASSERT_TRUE(server.Running());
  for (const auto& [name, value] : server.Env()) setenv(name.c_str(), value.c_str(), 1);
  server.CreateDatabase("array.fdb");
  server.Isql(server.Remote("array.fdb"),
              "create table a (id integer not null primary key, name varchar(10), v integer[3]); "
              "insert into a (id, name) values (1, 'one'); insert into a (id, name) values (2, 'two'); commit;");
  ASSERT_EQ(IbxWriteArray(server.Remote("array.fdb")), "");
  ASSERT_NE(server.Isql(server.Remote("array.fdb"), "select v[2] from a where id = 1;").find('2'), std::string::npos);

  TOwned<TIBDatabase> db = IbxTestDatabase(server.Remote("array.fdb"));
  // A statement reads "(Array)" where there is one, null where not.
  TOwned<TIBSQL> query(new TIBSQL(nullptr));
  query->SetDatabase(db.get());
  query->SQL()->SetText("select id, v from a order by id");
  query->ExecQuery();
  EXPECT_EQ(query->Fields(1)->SQLType(), 541);
  EXPECT_EQ(query->Fields(1)->AsString(), "(Array)");
  query->Next();
  EXPECT_TRUE(query->Fields(1)->IsNull());
  query->Close();
  // A dataset shows the text; an edit of the row keeps the array.
  TOwned<TIBDataSet> data(new TIBDataSet(nullptr));
  data->SetDatabase(db.get());
  data->SelectSQL()->SetText("select id, name, v from a order by id");
  data->Open();
  EXPECT_EQ(data->FieldByName("V")->AsString(), "(Array)");
  EXPECT_TRUE(data->FieldByName("V")->ReadOnly());
  data->Edit();
  data->FieldByName("NAME")->SetAsString("first");
  data->Post();
  db->DefaultTransaction()->Commit();
  data->Close();
  const std::string after = server.Isql(server.Remote("array.fdb"), "select name || ':' || v[3] from a where id = 1;");
  EXPECT_NE(after.find("first:3"), std::string::npos) << after;
  data.reset();
  query.reset();
  db.reset();
}

}  // namespace
