// The SQL layer without a server: parameter markers, script splitting per
// dialect and identifier quoting, and the data-aware grid's sort hooks on a
// query over an SQLite file (rows ordered by the buffered dataset, the
// statement's text untouched).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "platform/sql/zdbc.h"
#include "tests/support/files.h"

namespace {

using namespace zdbc;

std::string Joined(const std::vector<AnsiString>& AItems) {
  std::string out;
  for (const AnsiString& item : AItems) out += (out.empty() ? "" : "|") + item;
  return out;
}

TEST(SqlText, ParameterMarkers) {
  struct TCase {
    const char* Sql;
    const char* Names;
  } cases[] = {
      {"select * from t where a = :a and b = :B1 or c = :a", "a|B1|a"},
      {"select ':no', \":no\", x::int from t where y = :yes", "yes"},
      {"select 1 -- :no\n/* :no */ from t where z = :\"Quoted Name\"", "Quoted Name"},
      {"select $$ :no $$, $tag$ :no $tag$ from t where w = :w", "w"},
      {"select 'it''s :no' from t where v = :v", "v"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Joined(ParamNames(c.Sql)), c.Names) << c.Sql;
  EXPECT_EQ(ReplaceParams("update t set a = :a where id = :id and x = '::a'", ':',
                          [](Integer I) { return "$" + IntToStr(I + 1); }),
            "update t set a = $1 where id = $2 and x = '::a'");
}

TEST(SqlText, ScriptsSplitPerDialect) {
  struct TCase {
    TDialect Dialect;
    zdbc::TDelimiterType Type;
    const char* Script;
    const char* Statements;
  } cases[] = {
      {sdFirebird, zdbc::dtDefault,
       "create table t (a int);\nSET TERM ^ ;\ncreate procedure p as begin a = 1; end^\nSET TERM ; ^\ninsert into t "
       "values (1);",
       "create table t (a int)|create procedure p as begin a = 1; end|insert into t values (1)"},
      {sdMySQL, zdbc::dtDefault,
       "create table t (a int);\nDELIMITER //\ncreate procedure p() begin select 1; select 2; end //\nDELIMITER ;\n"
       "select ';';",
       "create table t (a int)|create procedure p() begin select 1; select 2; end|select ';'"},
      {sdPostgreSQL, zdbc::dtDefault,
       "create function f() returns int as $$ begin return 1; end; $$ language plpgsql;\nselect f();",
       "create function f() returns int as $$ begin return 1; end; $$ language plpgsql|select f()"},
      {sdTDS, zdbc::dtGo, "select 1\nselect 2\nGO\nselect 3\ngo\n", "select 1\nselect 2|select 3"},
      {sdSQLite, zdbc::dtEmptyLine, "select 1;\nselect 2\n\nselect 3", "select 1;\nselect 2|select 3"},
      {sdSQLite, zdbc::dtDefault, "select 1; -- a; comment\n/* b; */ select 2;;", "select 1|-- a; comment\n/* b; */ select 2"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Joined(SplitScript(c.Script, c.Dialect, c.Type, "", false)), c.Statements) << c.Script;
  EXPECT_EQ(Joined(SplitScript("select 1; -- a; comment\n/* b; */ select 2;", sdSQLite, zdbc::dtDefault, "", true)),
            "select 1|select 2");
}

// Exact numbers are Currency while they fit, floats beyond (a numeric
// column without a precision may hold any number of digits).
// A decimal text in a currency field: the Currency, else the exact text
// (which the dataset refuses by the field's name); a text that is no number
// of digits comes as a float.
TEST(SqlValues, DecimalsFitCurrencyOrStayExactText) {
  struct TCase {
    const char* Text;
    Int64 Scaled;  // the Currency's value, or 0 for a text or float
    double Float;  // the float, when a float
  } cases[] = {
      {"12.5", 125000, 0},
      {"-0.01", -100, 0},
      {"0.123456", 1234, 0},
      {"922337203685477.5807", 9223372036854775807, 0},
      {"-922337203685477.5807", -9223372036854775807, 0},
      {"922337203685477.5808", 0, 0},
      {"9000000000000000.12", 0, 0},
      {"123456789012345678901234567890.5", 0, 0},
      {"NaN", 0, std::nan("")},
  };
  for (const TCase& c : cases) {
    const Variant v = DecimalValue(c.Text, ftBCD);
    if (c.Scaled != 0) {
      ASSERT_EQ(v.VType(), varCurrency) << c.Text;
      EXPECT_EQ(v.RawCurrency().Value, c.Scaled) << c.Text;
    } else if (std::isnan(c.Float)) {
      EXPECT_TRUE(std::isnan(v.AsDouble())) << c.Text;
    } else {
      ASSERT_TRUE(v.IsString()) << c.Text;
      EXPECT_EQ(v.AsString(), c.Text);
    }
  }
}

// Exact numbers past Currency's digits are texts of room enough; scaled
// integers give their exact digits.
TEST(SqlValues, NumericTypesAndScaledTexts) {
  // Currency only where it holds every value of the column: at most 14
  // digits before the point and 4 after; the exact decimal past that.
  struct TCase {
    Integer Precision, Scale;
    TFieldType Type;
  } cases[] = {
      {9, 0, ftInteger},  {18, 0, ftLargeint}, {19, 0, ftFMTBcd}, {16, 2, ftBCD},   {17, 2, ftFMTBcd},
      {18, 2, ftFMTBcd},  {18, 4, ftBCD},      {18, 5, ftFMTBcd}, {30, 10, ftFMTBcd}, {4, 6, ftFMTBcd},
  };
  for (const TCase& c : cases) {
    TColumnInfo column;
    column.Precision = c.Precision;
    column.Scale = c.Scale;
    SetNumericType(column);
    EXPECT_EQ(column.Type, c.Type) << c.Precision << "," << c.Scale;
  }
  EXPECT_EQ(DecimalValue("12345678901234567.89", ftFMTBcd).AsString(), "12345678901234567.89");
  // Moments before 1899-12-30 as the platform composes them: the time goes
  // back from the day.
  struct TMoment {
    const char* Text;
    TDateTime Value;
  } moments[] = {{"1850-06-15 18:30:00", -18095.770833333333}, {"1899-12-29 06:00", -1.25},
                 {"1899-12-30 18:00:00", 0.75},                 {"1600-02-29 00:00:00.001", -109512.00000001157},
                 {"2024-05-01T13:45:10.250+03", 45413.573035300928}};
  for (const TMoment& m : moments) {
    TDateTime value = 0;
    ASSERT_TRUE(TryISOToDate(m.Text, value)) << m.Text;
    EXPECT_NEAR(value, m.Value, 1e-9) << m.Text;
  }
  EXPECT_NEAR(StampOfDays(-0.75), -1.25, 1e-12);
  EXPECT_NEAR(StampOfDays(2.5), 2.5, 1e-12);
  TDateTime ignored = 0;
  for (const char* text : {"02.01.2024", "", "2024-13-01", "25:00", "abc"})
    EXPECT_FALSE(TryISOToDate(text, ignored)) << text;
  EXPECT_EQ(ScaledText(123456789012345678, 5), "1234567890123.45678");
  EXPECT_EQ(ScaledText(-5, 3), "-0.005");
  EXPECT_EQ(ScaledText(std::numeric_limits<Int64>::min(), 2), "-92233720368547758.08");
  EXPECT_EQ(ScaledText(42, 0), "42");
}

TEST(SqlText, IdentifiersQuotedPerDialect) {
  EXPECT_EQ(QuoteIdentifier(sdPostgreSQL, "a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(QuoteIdentifier(sdFirebird, "NAME"), "\"NAME\"");
  EXPECT_EQ(QuoteIdentifier(sdMySQL, "a`b"), "`a``b`");
  EXPECT_EQ(QuoteIdentifier(sdTDS, "a]b"), "[a]]b]");
}

// Rows an SQLite query keeps are read in the types their values need, at
// most twice: a row that does not fit the types read so far makes the
// rest be read only to learn their types, then all of them once more.
// Both readings give the rows of one moment: another writer (a WAL file:
// it writes while the rows are read) that changes a value's kind between
// them is seen by the next query, never cut or converted.
TEST(SqlValues, KeptSQLiteRowsAreReadAtMostTwiceOfOneMoment) {
  test_support::TTempDir dir;
  TConnectParams params;
  params.Protocol = "sqlite-3";
  params.Database = dir.File("kinds.db");
  std::unique_ptr<TDriverConnection> writer = Connect(params);
  writer->Execute("pragma journal_mode = wal");
  // A column without a type: SQLite keeps each value as it was given.
  writer->Execute("create table t (id integer primary key, v, w integer)");
  writer->Execute("insert into t values (1, 1, 1), (2, 2.5, 2), (3, 3, 3.5)");
  std::unique_ptr<TDriverConnection> reader = Connect(params);
  std::unique_ptr<TStatement> statement = reader->Prepare("select id, v, w from t order by id");
  auto read = [&](const char* AWhen, TFieldType AType, const std::string& AValues) {
    SCOPED_TRACE(AWhen);
    Int64 rows = 0;
    std::unique_ptr<TResultSet> result = statement->Execute({}, rows);
    ASSERT_TRUE(result);
    result->KeepWhole();
    EXPECT_EQ(result->Columns()[1].Type, ftLargeint);
    ASSERT_TRUE(result->Next());
    EXPECT_EQ(result->Value(1).AsInt64(), 1);
    // The REAL of row 2 ends the first reading; the text '4' comes
    // meanwhile.
    EXPECT_FALSE(result->Next());
    writer->Execute("update t set v = '4' where id = 3");
    ASSERT_TRUE(result->Retype());
    EXPECT_EQ(result->Columns()[1].Type, AType);
    EXPECT_EQ(result->Columns()[2].Type, ftFloat);
    std::string values;
    while (result->Next()) values += result->Value(1).AsString() + "|" + result->Value(2).AsString() + " ";
    EXPECT_EQ(values, AValues);
    EXPECT_FALSE(result->Retype());
  };
  read("first", ftFloat, "1|1 2.5|2 3|3.5 ");
  read("again", ftMemo, "1|1 2.5|2 4|3.5 ");
  // The reader's transaction ended with its rows.
  reader->Execute("create table u (x)");
}

// A title click sorts a query by the buffered dataset's index, first
// ascending, then descending; the hooks read back what they set.
TEST(SqlSortHooks, TitleClicksOrderAQuery) {
  test_support::TTempDir dir;
  TZConnection* connection = new TZConnection(nullptr);
  connection->SetProtocol("sqlite-3");
  connection->SetDatabase(dir.File("sort.db"));
  connection->Connect();
  connection->ExecuteDirect("create table t (id integer primary key, name varchar(20))");
  connection->ExecuteDirect("insert into t values (1, 'b'), (2, 'c'), (3, 'a')");
  TZQuery* query = new TZQuery(nullptr);
  query->SetConnection(connection);
  const AnsiString text = "select id, name from t";
  query->SQL()->SetText(text);
  query->Open();
  auto names = [query] {
    std::string out;
    query->First();
    for (; !query->Eof(); query->Next()) out += query->FieldByName("name")->AsString();
    return out;
  };
  AnsiString field;
  bool descending = true;
  ASSERT_TRUE(ReadZeosDataSetSort(query, field, descending));
  EXPECT_EQ(field, "");
  bool ascending = false;
  ASSERT_TRUE(ApplyZeosDataSetSort(query, "name", false, ascending));
  EXPECT_TRUE(ascending);
  EXPECT_EQ(names(), "abc");
  ASSERT_TRUE(ReadZeosDataSetSort(query, field, descending));
  EXPECT_EQ(field, "NAME");
  ASSERT_TRUE(ApplyZeosDataSetSort(query, "name", true, ascending));
  EXPECT_FALSE(ascending);
  EXPECT_EQ(names(), "cba");
  EXPECT_EQ(query->SQL()->Text(), text + "\n");
  // A dataset that is no SQL dataset is left to the other branches.
  TBufDataset* plain = new TBufDataset(nullptr);
  EXPECT_FALSE(ReadZeosDataSetSort(plain, field, descending));
  EXPECT_FALSE(ApplyZeosDataSetSort(plain, "name", true, ascending));
  plain->Free();
  query->Free();
  connection->Free();
}

}  // namespace
