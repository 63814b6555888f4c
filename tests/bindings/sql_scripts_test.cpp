// SQL scripts: scripts/sql/roundtrip.pas runs against every database (an
// SQLite file, PostgreSQL and MariaDB servers this test starts on
// 127.0.0.1, each once for its test, and a Firebird file opened by the
// client library's embedded engine), and the database's own client then
// sees the same rows; scripts/sql/<kind>_NAME.pas run against the database
// of their kind, scripts/sql/all_NAME.pas against every one and
// scripts/sql/srv_NAME.pas against the three servers.  Every script prints NAME.out.  The scripts find their
// database in the unit sqlconfig, which the test writes beside them, and
// share the unit sqlhelpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "platform/classes/objtext.h"
#include "platform/sql/zconnection.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/sql_servers.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using namespace sql_servers;

const fs::path kSqlScripts = fs::path(TestDir()) / "bindings" / "scripts" / "sql";

struct TSqlConfig {
  std::string Protocol{}, Host{}, Database{}, User{}, Password{};
  int Port = 0;
  // Column types of the dialect.
  std::string Timestamp{}, Text{}, Blob{};
  int DeadPort = 0;
  // The environment of the script (Firebird's configuration).
  std::map<std::string, std::string> Env{};
  // The shell command of the database's own client, which reads its
  // commands from its input: another program beside the script.
  std::string Client{};
};

std::string ConfigUnit(const TSqlConfig& C, const std::string& ADir) {
  // (A quote inside the text doubled, as a Pascal string has it.)
  auto text = [](const std::string& AName, const std::string& AValue) {
    std::string quoted;
    for (char c : AValue) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return "  " + AName + " = '" + quoted + "';\n";
  };
  return "unit sqlconfig;\ninterface\nconst\n" + text("SqlProtocol", C.Protocol) + text("SqlHost", C.Host) +
         "  SqlPort = " + std::to_string(C.Port) + ";\n" + text("SqlDatabase", C.Database) + text("SqlUser", C.User) +
         text("SqlPassword", C.Password) + text("SqlTimestamp", C.Timestamp) + text("SqlText", C.Text) +
         text("SqlBlob", C.Blob) + "  SqlDeadPort = " + std::to_string(C.DeadPort) + ";\n" + text("SqlDir", ADir) +
         text("SqlClient", C.Client) + "implementation\nend.\n";
}

// Runs scripts/sql/NAME.pas with the configuration and compares its output
// with NAME.out (VARNEL_ACCEPT_OUTPUT=1 writes what it gives instead).
void RunSqlScript(const std::string& AName, const TSqlConfig& AConfig, const TTempDir& ADir) {
  SCOPED_TRACE(AName + " on " + AConfig.Protocol);
  const std::string script = ADir.Path() + AName + ".pas";
  std::error_code ignored;
  for (const std::string& file : {AName + ".pas", std::string("sqlhelpers.pas")})
    fs::copy_file(kSqlScripts / file, ADir.Path() + file, fs::copy_options::overwrite_existing, ignored);
  WriteFileBytes(ADir.Path() + "sqlconfig.pas", ConfigUnit(AConfig, ADir.Path()));
  const TOutcome outcome = RunProcess({std::string(BinDir()) + "/vprun", script}, AConfig.Env);
  EXPECT_EQ(outcome.ExitCode, 0) << outcome.Err;
  const std::string expected = (kSqlScripts / (AName + ".out")).string();
  if (std::getenv("VARNEL_ACCEPT_OUTPUT")) WriteFileBytes(expected, outcome.Out);
  EXPECT_EQ(outcome.Out, ReadFileBytes(expected)) << outcome.Err;
}

// The scripts whose names start with one of the prefixes, by name: those
// of one kind of database ("sqlite_", "pg_"...), of every kind ("all_":
// SQLite, PostgreSQL, MariaDB and Firebird) and of the servers ("srv_":
// exact numbers, which SQLite keeps as floats).
std::vector<std::string> ScriptsOf(std::initializer_list<std::string> APrefixes) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kSqlScripts)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() != ".pas") continue;
    for (const std::string& prefix : APrefixes)
      if (stem.rfind(prefix, 0) == 0) names.push_back(stem);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What the round trip leaves, as every client prints it: the rows, the
// edited one, the note written through a parameter, the blob's length.
const char kCheckQuery[] =
    "select count(*), sum(case when name = 'Изменено' then 1 else 0 end), max(%s(data)) from people; "
    "select note from people where id = 20; select name from people where id = 999";
const char kCheckExpected[] = "999\t1\t1642496\nx'; DROP TABLE people; --\nПользователь №999 «ёЁ»\n";

std::string CheckQuery(const std::string& ALength) {
  std::string q = kCheckQuery;
  q.replace(q.find("%s"), 2, ALength);
  return q;
}

// The rows of scripts/sql/all_types.pas as the engine's own client gives
// them (one column "id|text|number|double|date|timestamp|blob length")
// must be the lines the script printed.
std::string TypesQuery(const std::string& AKind) {
  if (AKind == "sqlite")
    return "select id || '|' || coalesce(txt, '') || '|' || printf('%.2f', num) || '|' || printf('%.3f', dbl) || "
           "'|' || date(d) || '|' || strftime('%Y-%m-%d %H:%M:%S', ts) || '|' || coalesce(length(blb), 0) from kinds "
           "order by id";
  if (AKind == "pg")
    return "select id || '|' || coalesce(txt, '') || '|' || num::text || '|' || round(dbl::numeric, 3)::text || "
           "'|' || to_char(d, 'YYYY-MM-DD') || '|' || to_char(ts, 'YYYY-MM-DD HH24:MI:SS') || '|' || "
           "coalesce(length(blb), 0) from kinds order by id";
  if (AKind == "my")
    return "select concat(id, '|', coalesce(txt, ''), '|', num, '|', cast(dbl as decimal(20,3)), '|', d, '|', "
           "date_format(ts, '%Y-%m-%d %H:%i:%s'), '|', coalesce(length(blb), 0)) from kinds order by id";
  return "select id || '|' || coalesce(txt, '') || '|' || num || '|' || cast(dbl as numeric(18,3)) || '|' || d || "
         "'|' || substring(cast(ts as varchar(30)) from 1 for 19) || '|' || coalesce(octet_length(blb), 0) from "
         "kinds order by id;";
}

// The rows of scripts/sql/all_edges.pas as the engine's own client gives
// them ("id|timestamp to the millisecond|characters of a|of b|of c"): the
// script's "client:" lines.
std::string EdgesQuery(const std::string& AKind) {
  if (AKind == "sqlite")
    return "select id || '|' || strftime('%Y-%m-%d %H:%M:%f', ts) || '|' || length(coalesce(a, '')) || '|' || "
           "length(coalesce(b, '')) || '|' || length(coalesce(c, '')) from edges where id < 100 order by id";
  if (AKind == "pg")
    return "select id || '|' || to_char(ts, 'YYYY-MM-DD HH24:MI:SS.MS') || '|' || char_length(coalesce(a, '')) || "
           "'|' || char_length(coalesce(b, '')) || '|' || char_length(coalesce(c, '')) from edges where id < 100 "
           "order by id";
  if (AKind == "my")
    return "select concat(id, '|', date_format(ts, '%Y-%m-%d %H:%i:%s.'), lpad(floor(microsecond(ts) / 1000), 3, "
           "'0'), '|', char_length(coalesce(a, '')), '|', char_length(coalesce(b, '')), '|', "
           "char_length(coalesce(c, ''))) from edges where id < 100 order by id";
  return "select id || '|' || substring(cast(ts as varchar(30)) from 1 for 23) || '|' || char_length(coalesce(a, "
         "'')) || '|' || char_length(coalesce(b, '')) || '|' || char_length(coalesce(c, '')) from edges where id < "
         "100 order by id;";
}

// The client's rows are the script's "client:" lines, less the one it
// deleted under its stream (id 7).
void ExpectEdgesAsClientGives(std::string AClientOutput) {
  std::replace(AClientOutput.begin(), AClientOutput.end(), '\t', '|');
  std::istringstream printed(ReadFileBytes((kSqlScripts / "all_edges.out").string()));
  std::string line, expected;
  while (std::getline(printed, line))
    if (line.rfind("client: ", 0) == 0 && line.rfind("client: 7|", 0) != 0) expected += line.substr(8) + "\n";
  EXPECT_EQ(AClientOutput, expected);
}

// The exact sum of scripts/sql/srv_numeric.pas as the server's client
// prints it.
const char kSumQuery[] = "select sum(amount) from amounts";

void ExpectSumAsClientGives(const std::string& AClientOutput) {
  const std::string printed = ReadFileBytes((kSqlScripts / "srv_numeric.out").string());
  EXPECT_NE(AClientOutput, "");
  EXPECT_NE(printed.find("computed: " + AClientOutput.substr(0, AClientOutput.find('\n')) + ' '), std::string::npos)
      << AClientOutput;
}

void ExpectTypesAsClientGives(std::string AClientOutput) {
  // The helpers give columns apart by tabs; the query has one.
  std::replace(AClientOutput.begin(), AClientOutput.end(), '\t', '|');
  EXPECT_EQ(AClientOutput, ReadFileBytes((kSqlScripts / "all_types.out").string()));
}

// The client's checks of a script NAME that reads what the client wrote
// (NAME.sql, run by the client before the script): NAME.read is a query
// whose rows ("|" between the columns) are the lines the script printed
// after "read: ", and NAME.keep one whose rows the script leaves as they
// were (values the dataset read as Null because it could not read them
// are never written back).  AClient runs a query with the database's own
// client (columns apart by tabs).
class TClientChecks {
 public:
  TClientChecks(const std::string& AName, std::function<std::string(const std::string&)> AClient)
      : FName(AName), FClient(std::move(AClient)) {
    const fs::path made = kSqlScripts / (AName + ".sql");
    if (fs::exists(made)) FClient(ReadFileBytes(made.string()));
    if (fs::exists(File(".keep"))) FKept = FClient(ReadFileBytes(File(".keep")));
  }
  void ExpectAfterScript() const {
    SCOPED_TRACE(FName);
    if (fs::exists(File(".keep"))) {
      EXPECT_NE(FKept, "");
      EXPECT_EQ(FClient(ReadFileBytes(File(".keep"))), FKept);
    }
    if (!fs::exists(File(".read"))) return;
    std::string seen = FClient(ReadFileBytes(File(".read")));
    std::replace(seen.begin(), seen.end(), '\t', '|');
    std::istringstream printed(ReadFileBytes((kSqlScripts / (FName + ".out")).string()));
    std::string line, expected;
    while (std::getline(printed, line))
      if (line.rfind("read: ", 0) == 0) expected += line.substr(6) + "\n";
    EXPECT_NE(expected, "");
    EXPECT_EQ(seen, expected);
  }

 private:
  std::string File(const char* AExt) const { return (kSqlScripts / (FName + AExt)).string(); }
  std::string FName;
  std::function<std::string(const std::string&)> FClient;
  std::string FKept;
};

// A connection read from a stored form with each TransactIsolationLevel
// (and ReadOnly) gives its transactions the level ALevels names (the
// server's answer to ALevelQuery, in the order tiNone to tiSerializable),
// and the read-only access.
void ExpectStoredIsolation(const TSqlConfig& AConfig, const std::string& ALevelQuery,
                           const std::vector<std::string>& ALevels) {
  static const char* const kNames[] = {"tiNone", "tiReadUncommitted", "tiReadCommitted", "tiRepeatableRead",
                                       "tiSerializable"};
  for (std::size_t level = 0; level < 5; ++level) {
    for (const bool readOnly : {false, true}) {
      SCOPED_TRACE(std::string(kNames[level]) + (readOnly ? ", read only" : ""));
      const std::string text =
          "object C: TZConnection\n  Protocol = '" + AConfig.Protocol + "'\n  HostName = '" + AConfig.Host +
          "'\n  Port = " + std::to_string(AConfig.Port) + "\n  Database = '" + AConfig.Database + "'\n  User = '" +
          AConfig.User + "'\n  Password = '" + AConfig.Password + "'\n  TransactIsolationLevel = " + kNames[level] +
          "\n  ReadOnly = " + (readOnly ? "True" : "False") + "\n  Connected = True\nend\n";
      TOwned<TZConnection> connection(new TZConnection(nullptr));
      ReadComponentFromText(text, connection.get());
      ASSERT_TRUE(connection->Connected());
      connection->Connect();
      connection->StartTransaction();
      Int64 rows = 0;
      std::unique_ptr<zdbc::TResultSet> result = connection->RunSQL(ALevelQuery, {}, rows);
      ASSERT_TRUE(result && result->Next());
      EXPECT_EQ(Trim(result->Value(0).AsString()), ALevels[level]);
      bool refused = false;
      try {
        connection->ExecuteDirect("create table stored_" + IntToStr(static_cast<Integer>(level * 2 + readOnly)) +
                                  " (id integer)");
      } catch (const RaisedException&) {
        refused = true;
      }
      EXPECT_EQ(refused, readOnly);
      connection->Rollback();
    }
  }
}

TEST(SqlScripts, SQLite) {
  TTempDir dir;
  TSqlConfig config{.Protocol = "sqlite-3",
                    .Database = dir.Path() + "people.db",
                    .Timestamp = "timestamp",
                    .Text = "text",
                    .Blob = "blob"};
  RunSqlScript("roundtrip", config, dir);
  // Serializable at every level; read uncommitted (of a shared cache) when
  // asked.
  ExpectStoredIsolation(config, "pragma read_uncommitted", {"0", "1", "0", "0", "0"});
  if (!HaveProgram("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  std::string seen = RunCommand("sqlite3 -separator '\t' " + ShellQuote(config.Database) + " " +
                                ShellQuote(CheckQuery("length")));
  EXPECT_EQ(seen, kCheckExpected);
  for (const std::string& name : ScriptsOf({"sqlite_", "all_"})) {
    TTempDir run;
    config.Database = run.Path() + "test.db";
    config.Client = "sqlite3 -batch " + ShellQuote(config.Database);
    // A file written by the sqlite3 tool first, where the script has one.
    const TClientChecks checks(name, [&](const std::string& AQuery) {
      WriteFileBytes(run.Path() + "client.sql", AQuery);
      return RunCommand("sqlite3 -separator '\t' " + ShellQuote(config.Database) + " < " +
                        ShellQuote(run.Path() + "client.sql"));
    });
    RunSqlScript(name, config, run);
    checks.ExpectAfterScript();
    if (name == "all_types")
      ExpectTypesAsClientGives(
          RunCommand("sqlite3 " + ShellQuote(config.Database) + " " + ShellQuote(TypesQuery("sqlite"))));
    if (name == "all_edges")
      ExpectEdgesAsClientGives(
          RunCommand("sqlite3 " + ShellQuote(config.Database) + " " + ShellQuote(EdgesQuery("sqlite"))));
    if (name == "sqlite_others") {
      // Every row as sqlite3 prints it, kept and streamed alike.
      const std::string printed = ReadFileBytes((kSqlScripts / "sqlite_others.out").string());
      const std::pair<const char*, const char*> tables[] = {
          {"kv", "select k, v from kv order by k"},
          {"nums", "select id, n, r, m from nums order by id"},
          {"days",
           "select id || '|' || coalesce(date(d), '') || '|' || coalesce(strftime('%Y-%m-%d %H:%M:%f', ts), '') "
           "from days order by id"},
          {"sized", "select id, s, i from sized order by id"}};
      for (const auto& [table, query] : tables) {
        std::istringstream lines(RunCommand("sqlite3 " + ShellQuote(config.Database) + " " + ShellQuote(query)));
        std::string line, expected;
        while (std::getline(lines, line)) expected += std::string(table) + ": " + line + "\n";
        const std::size_t kept = printed.find(std::string(table) + " kept:");
        const std::size_t streamed = printed.find(std::string(table) + " streamed:");
        ASSERT_NE(kept, std::string::npos);
        ASSERT_NE(streamed, std::string::npos);
        EXPECT_EQ(printed.substr(printed.find('\n', kept) + 1, expected.size()), expected) << table;
        // A stream's types are its first row's: a later value they cannot
        // hold is refused by name (nums, sized), never cut.
        if (std::string(table) != "nums" && std::string(table) != "sized") {
          EXPECT_EQ(printed.substr(printed.find('\n', streamed) + 1, expected.size()), expected) << table;
        }
      }
    }
  }
}

// The round trip on a server, what its own client (AClient: the output
// of a query, columns apart by tabs) sees after it, and the server's own
// scripts (APrefix), each on a new database.
template <class TServer>
void RunOnServer(const TServer& AServer, TSqlConfig AConfig, const std::string& APrefix,
                 const std::function<std::string(const std::string&, const std::string&)>& AClient,
                 const std::function<void(const TSqlConfig&)>& AIsolation) {
  TTempDir dir;
  AServer.CreateDatabase("roundtrip");
  AConfig.Host = "127.0.0.1";
  AConfig.Database = "roundtrip";
  AConfig.User = "varnel";
  AConfig.Password = "secret";
  AConfig.Port = AServer.Port();
  AConfig.DeadPort = test_servers::FreePort();
  RunSqlScript("roundtrip", AConfig, dir);
  EXPECT_EQ(AClient("roundtrip", CheckQuery("length")), kCheckExpected);
  AIsolation(AConfig);
  for (const std::string& name : ScriptsOf({APrefix, "all_", "srv_"})) {
    TTempDir run;
    AServer.CreateDatabase(name);
    AConfig.Database = name;
    AConfig.Client = AServer.ClientCommand(name);
    const TClientChecks checks(name, [&](const std::string& AQuery) { return AClient(name, AQuery); });
    RunSqlScript(name, AConfig, run);
    checks.ExpectAfterScript();
    if (name == "all_types") ExpectTypesAsClientGives(AClient(name, TypesQuery(APrefix.substr(0, 2))));
    if (name == "all_edges") ExpectEdgesAsClientGives(AClient(name, EdgesQuery(APrefix.substr(0, 2))));
    if (name == "srv_numeric") ExpectSumAsClientGives(AClient(name, kSumQuery));
  }
}

TEST(SqlScripts, PostgreSQL) {
  TPostgres server;
  ASSERT_TRUE(server.Running());
  RunOnServer(server, {.Protocol = "postgresql", .Timestamp = "timestamp", .Text = "text", .Blob = "bytea"}, "pg_",
              [&](const std::string& ADatabase, const std::string& AQuery) {
                std::string seen = server.Psql(ADatabase, AQuery);
                std::replace(seen.begin(), seen.end(), '|', '\t');
                return seen;
              },
              [](const TSqlConfig& AConfig) {
                ExpectStoredIsolation(AConfig, "show transaction_isolation",
                                      {"read committed", "read uncommitted", "read committed", "repeatable read",
                                       "serializable"});
              });
}

TEST(SqlScripts, MariaDB) {
  TMariaDB server;
  ASSERT_TRUE(server.Running());
  RunOnServer(server,
              {.Protocol = "MariaDB-10", .Timestamp = "datetime(3)", .Text = "text", .Blob = "longblob"}, "my_",
              [&](const std::string& ADatabase, const std::string& AQuery) {
                return server.Client(ADatabase, AQuery);
              },
              [](const TSqlConfig& AConfig) {
                ExpectStoredIsolation(AConfig, "select @@tx_isolation",
                                      {"REPEATABLE-READ", "READ-UNCOMMITTED", "READ-COMMITTED", "REPEATABLE-READ",
                                       "SERIALIZABLE"});
              });
  // The rows of the types script as the server's own client prints them.
  const std::string rows = server.Client("my_types", "select b1+0, b10+0, u, t from kinds order by id");
  EXPECT_NE(rows, "");
  EXPECT_NE(ReadFileBytes((kSqlScripts / "my_types.out").string()).find(rows), std::string::npos) << rows;
}

// isql-fb's lines of values, trimmed, with "|" between the columns as a
// tab.
std::string IsqlValues(const std::string& AOutput) {
  std::istringstream lines(AOutput);
  std::string line, out;
  while (std::getline(lines, line)) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    std::replace(line.begin(), line.end(), '|', '\t');
    out += line + "\n";
  }
  return out;
}

// The rows of scripts/sql/fb_types.pas as isql-fb gives them.
const char kFbTypesQuery[] =
    "select id || '|' || coalesce(substring(cast(ts as varchar(30)) from 1 for 23), '') || '|' || "
    "coalesce(cast(d as varchar(10)), '') || '|' || coalesce(substring(cast(t as varchar(20)) from 1 for 12), '') || "
    "'|' || coalesce(cast(b as varchar(5)), '') || '|' || coalesce(char_length(memo), 0) || '|' || "
    "coalesce(cast(memo as varchar(100)), '') || '|' || coalesce(octet_length(bin), 0) || '|' || coalesce(txt, '') "
    "from stamps order by id;";

TEST(SqlScripts, Firebird) {
  TFirebird server;
  ASSERT_TRUE(server.Running());
  TTempDir dir;
  // The round trip on a file of the embedded engine (no host name).
  const std::string file = server.Folder() + "roundtrip.fdb";
  server.Isql("", "create database '" + file + "' user 'SYSDBA' default character set UTF8;");
  TSqlConfig config{.Protocol = "firebird-3.0",
                    .Database = file,
                    .User = "SYSDBA",
                    .Password = "secret",
                    .Timestamp = "timestamp",
                    .Text = "blob sub_type text",
                    .Blob = "blob",
                    .Env = server.Env()};
  // The leak checker's tracer meets the client library's dynamic
  // thread-local blocks as the IBX scripts do (ibx_scripts_test.cpp): the
  // scripts run with that interception off and the leak check on.
  const char* asan = std::getenv("ASAN_OPTIONS");
  config.Env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":intercept_tls_get_addr=0";
  RunSqlScript("roundtrip", config, dir);
  EXPECT_EQ(IsqlValues(server.Isql(
                file,
                "select count(*) || '|' || sum(case when name = 'Изменено' then 1 else 0 end) || '|' || "
                "max(octet_length(data)) from people; select cast(note as varchar(100)) from people where id = 20; "
                "select name from "
                "people where id = 999;")),
            kCheckExpected);
  // The server's own scripts, over 127.0.0.1.
  config.Host = "127.0.0.1";
  config.Port = server.Port();
  config.DeadPort = test_servers::FreePort();
  {
    // The client library of this process reads the server's folder.
    for (const auto& [name, value] : server.Env()) setenv(name.c_str(), value.c_str(), 1);
    TSqlConfig stored = config;
    stored.Database = server.Folder() + "roundtrip.fdb";
    ExpectStoredIsolation(stored, "select rdb$get_context('SYSTEM', 'ISOLATION_LEVEL') from rdb$database",
                          {"READ COMMITTED", "READ COMMITTED", "READ COMMITTED", "SNAPSHOT", "CONSISTENCY"});
  }
  for (const std::string& name : ScriptsOf({"fb_", "all_", "srv_"})) {
    TTempDir run;
    server.CreateDatabase(name + ".fdb");
    config.Database = server.Folder() + name + ".fdb";
    config.Client = server.ClientCommand(server.Remote(name + ".fdb"));
    const TClientChecks checks(name, [&](const std::string& AQuery) {
      return IsqlValues(server.Isql(server.Remote(name + ".fdb"), AQuery));
    });
    RunSqlScript(name, config, run);
    checks.ExpectAfterScript();
    if (name == "all_types")
      ExpectTypesAsClientGives(IsqlValues(server.Isql(server.Remote(name + ".fdb"), TypesQuery("fb"))));
    if (name == "all_edges")
      ExpectEdgesAsClientGives(IsqlValues(server.Isql(server.Remote(name + ".fdb"), EdgesQuery("fb"))));
    if (name == "srv_numeric")
      ExpectSumAsClientGives(IsqlValues(server.Isql(server.Remote(name + ".fdb"), std::string(kSumQuery) + ";")));
    if (name == "fb_types") {
      // The rows the script printed last, as isql-fb gives them.
      const std::string raw = server.Isql(server.Remote(name + ".fdb"), kFbTypesQuery);
      std::string rows = IsqlValues(raw);
      std::replace(rows.begin(), rows.end(), '\t', '|');
      const std::string printed = ReadFileBytes((kSqlScripts / "fb_types.out").string());
      EXPECT_TRUE(rows.size() > 100 && printed.size() >= rows.size() &&
                  printed.compare(printed.size() - rows.size(), rows.size(), rows) == 0)
          << raw;
    }
  }
}

// Microsoft SQL Server has no Debian package: the small TDS server of the
// tests stands in for it.  The values written through parameters never
// reach it as SQL text.
TEST(SqlScripts, FreeTDS) {
  TFakeTds server;
  ASSERT_TRUE(server.Running());
  TTempDir dir;
  TSqlConfig config{.Protocol = "FreeTDS_MsSQL>=2005",
                    .Host = "127.0.0.1",
                    .Database = "people",
                    .User = "varnel",
                    .Password = "secret",
                    .Port = server.Port(),
                    .DeadPort = test_servers::FreePort()};
  for (const std::string& name : ScriptsOf({"tds_"})) RunSqlScript(name, config, dir);
  const std::string statements = server.Statements();
  EXPECT_EQ(statements.find("DROP TABLE"), std::string::npos) << statements;
  EXPECT_EQ(statements.find("Пользователь"), std::string::npos) << statements;
}

}  // namespace
