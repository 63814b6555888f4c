// The data-aware grid's sort hooks on the machine's datasets: the buffered
// dataset sorts by IndexFieldNames (always ascending), the DBF table gets a
// case-insensitive index named after the field once, a SQL query sorts
// ascending, then descending, then ascending again; and a title click on a
// grid sorts through the hooks the host installs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "controls/xDBGrids.h"
#include "dbf/xdbf.h"
#include "host/datasetsort.h"
#include "platform/app/application.h"
#include "platform/bufdataset/bufdataset.h"
#include "platform/classes/objtext.h"
#include "platform/ibx/ibxdataset.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless.h"
#include "tests/support/files.h"
#include "tests/support/sql_servers.h"

namespace {

using test_support::TTempDir;

// The NAME of every record in the dataset's order.
std::string Names(TDataSet* ADataSet, const char* AField = "NAME") {
  // Rewinds and then walks to the end, so the dataset's cursor is left at Eof and a caller that
  // needs a current record must move it again. The separator depends on the text gathered so far:
  // an empty value in the first record would add no comma.
  std::string out;
  ADataSet->First();
  for (; !ADataSet->Eof(); ADataSet->Next()) out += (out.empty() ? "" : ",") + ADataSet->FieldByName(AField)->AsString();
  return out;
}

// A column of a grid-less collection, as the hooks receive it.
struct TColumnFixture {
  // The collection has no grid behind it and owns the columns it hands out, so the fixture has to
  // outlive the plain pointers Column returns.
  TOwned<TxDBGridColumns> Columns{new TxDBGridColumns(nullptr, TxColumn::StaticClass())};
  TxColumn* Column(const AnsiString& AField, const AnsiString& AxField = "") {
    TxColumn* c = Columns->Add();
    c->SetFieldName(AField);
    c->SetxFieldName(AxField);
    return c;
  }
};

// Creates the table in ADir, fills it and returns it open, standing on the last row added. Callers
// declare the folder before the table, so the table is closed and destroyed before its folder
// goes.
TOwned<TxDbf> PeopleDbf(const TTempDir& ADir) {
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(ADir.Path());
  dbf->SetTableName("people.dbf");
  dbf->FieldDefs()->Add("NAME", ftString, 20);
  dbf->FieldDefs()->Add("CITY", ftString, 20);
  // 201 is 0xC9, the same language byte that WriteMillionTable puts into its code page 1251
  // header. It is set before CreateTable, and the Cyrillic rows are written after that.
  dbf->SetLanguageID(201);
  dbf->CreateTable();
  dbf->Open();
  // These five names sort alike with and without regard to case: Alla, boris, Анна, Вадим, вера. A
  // test that has to tell the two orders apart needs a further row.
  const char* rows[][2] = {{"вера", "Омск"}, {"Анна", "Тула"}, {"boris", "Орёл"}, {"Вадим", "Азов"}, {"Alla", "Уфа"}};
  for (auto& r : rows) {
    dbf->Append();
    dbf->FieldByName("NAME")->SetAsString(r[0]);
    dbf->FieldByName("CITY")->SetAsString(r[1]);
    dbf->Post();
  }
  return dbf;
}

TEST(DataSetSortHooks, ABufferedDatasetSortsAscendingOnEveryClick) {
  TOwned<TBufDataset> buf(new TBufDataset(nullptr));
  buf->FieldDefs()->Add("NAME", ftString, 20);
  buf->CreateDataset();
  for (const char* n : {"c", "a", "b"}) {
    buf->Append();
    buf->FieldByName("NAME")->SetAsString(n);
    buf->Post();
  }
  TColumnFixture f;
  TxColumn* c = f.Column("NAME");
  // The second pass repeats the same call on the same column: a hook that alternated would give
  // soxDescending and "c,b,a" there.
  for (int click = 0; click < 2; ++click) {
    ApplyDataSetSort(buf.get(), c, false);
    EXPECT_EQ(buf->IndexFieldNames(), "NAME");
    EXPECT_EQ(c->Sorted(), soxAscending);
    EXPECT_EQ(Names(buf.get()), "a,b,c");
  }
  // Both variables start with values other than the expected ones, so the checks pass only if
  // ReadDataSetSort writes them. For this dataset it reports no sort, although IndexFieldNames
  // still holds NAME.
  AnsiString field = "x";
  bool descending = true;
  ReadDataSetSort(buf.get(), field, descending);
  EXPECT_EQ(field, "");
  EXPECT_FALSE(descending);
}

TEST(DataSetSortHooks, ADbfTableGetsACaseInsensitiveIndexOnce) {
  TTempDir dir;
  TOwned<TxDbf> dbf = PeopleDbf(dir);
  TColumnFixture f;
  TxColumn* name = f.Column("NAME", "CITY");
  TxColumn* city = f.Column("CITY");
  EXPECT_EQ(dbf->IndexDefs()->Count(), 0);
  // A small letter that sorts before a capital one when case is ignored
  // (and after all capitals by the table's bytes).
  dbf->Append();
  dbf->FieldByName("NAME")->SetAsString("анатолий");
  dbf->FieldByName("CITY")->SetAsString("Тверь");
  dbf->Post();
  // The first pass adds the index, and the second must find it by its name, so the count stays at
  // 1 and the direction does not turn.
  for (int click = 0; click < 2; ++click) {
    ApplyDataSetSort(dbf.get(), name, false);
    EXPECT_EQ(dbf->IndexDefs()->Count(), 1);
    EXPECT_EQ(name->Sorted(), soxAscending);
  }
  // "анатолий" comes before "Анна" because, case aside, the first two letters are equal and the
  // third decides: а before н.
  EXPECT_EQ(Names(dbf.get()), "Alla,boris,анатолий,Анна,Вадим,вера");
  EXPECT_TRUE(dbf->IndexDefs()->Items(0)->Options().Contains(ixCaseInsensitive));
  AnsiString field;
  bool descending = true;
  ReadDataSetSort(dbf.get(), field, descending);
  EXPECT_EQ(field, "NAME");
  EXPECT_FALSE(descending);
  // Another column's sort clears the first one's mark.
  ApplyDataSetSort(dbf.get(), city, false);
  EXPECT_EQ(name->Sorted(), soxNone);
  EXPECT_EQ(city->Sorted(), soxAscending);
  EXPECT_EQ(dbf->IndexDefs()->Count(), 2);
  EXPECT_EQ(Names(dbf.get(), "CITY"), "Азов,Омск,Орёл,Тверь,Тула,Уфа");
  // The second line takes the index of its field's name, which exists.
  ApplyDataSetSort(dbf.get(), name, true);
  // The last argument, true, sorts by the column's second field. For this column that is CITY, so
  // the index made for the city column above becomes the current one and the mark goes to xSorted
  // instead of Sorted.
  EXPECT_EQ(dbf->IndexName(), "CITY");
  EXPECT_EQ(name->xSorted(), soxAscending);
  // The mark belongs to the column that was sorted, not to the field: the table is still in CITY
  // order, yet the city column loses its mark.
  EXPECT_EQ(city->Sorted(), soxNone);
  // A column naming a field the table lacks: the table's error, no mark.
  TxColumn* missing = f.Column("NOSUCH");
  EXPECT_THROW(ApplyDataSetSort(dbf.get(), missing, false), RaisedException);
  EXPECT_EQ(missing->Sorted(), soxNone);
}

TEST(DataSetSortHooks, ASqlQueryAlternatesItsDirection) {
  TTempDir dir;
  // The connection is declared before the query that uses it, so the query is destroyed first; the
  // folder with the database file goes last.
  TOwned<TZConnection> connection(new TZConnection(nullptr));
  connection->SetProtocol("sqlite-3");
  connection->SetDatabase(dir.File("sort.db"));
  connection->Connect();
  connection->ExecuteDirect("create table t (id integer primary key, name varchar(20))");
  connection->ExecuteDirect("insert into t values (1, 'b'), (2, 'c'), (3, 'a')");
  TOwned<TZQuery> query(new TZQuery(nullptr));
  query->SetConnection(connection.get());
  query->SQL()->SetText("select id, name from t");
  query->Open();
  TColumnFixture f;
  TxColumn* c = f.Column("name");
  // The steps depend on each other: each direction follows from the one left by the click before,
  // so they run in this order on one column and one open query.
  const struct {
    TxSortOrder Mark;
    const char* Names;
    bool Descending;
  } clicks[] = {{soxAscending, "a,b,c", false}, {soxDescending, "c,b,a", true}, {soxAscending, "a,b,c", false}};
  for (const auto& click : clicks) {
    ApplyDataSetSort(query.get(), c, false);
    EXPECT_EQ(c->Sorted(), click.Mark);
    EXPECT_EQ(Names(query.get(), "name"), click.Names);
    AnsiString field;
    // Starts as the opposite of the expected value, so a hook that leaves the flag alone fails the
    // check.
    bool descending = !click.Descending;
    ReadDataSetSort(query.get(), field, descending);
    // Reported in upper case: shown only on a column spelled so.
    EXPECT_EQ(field, "NAME");
    EXPECT_EQ(descending, click.Descending);
  }
  query->Close();
}

// An IBX dataset sorts through its select statement's ORDER BY, which the
// server then applies: ascending, descending, ascending; what it reports is
// the first field of the clause, upper case, without its alias.
TEST(DataSetSortHooks, AnIbxDataSetRewritesItsOrderBy) {
  sql_servers::TFirebird server;
  ASSERT_TRUE(server.Running());
  // The variables are set for the whole process, replacing existing values, before the database
  // object is created.
  for (const auto& [name, value] : server.Env()) setenv(name.c_str(), value.c_str(), 1);
  server.CreateDatabase("sort.fdb");
  server.Isql(server.Remote("sort.fdb"),
              "create table t (id integer not null primary key, name varchar(20)); insert into t values (1, 'б'); "
              "insert into t values (2, 'в'); insert into t values (3, 'а'); commit;");
  TOwned<TIBDatabase> db(new TIBDatabase(nullptr));
  db->SetDatabaseName(server.Remote("sort.fdb"));
  db->Params()->Add("user_name=SYSDBA");
  db->Params()->Add("password=secret");
  // The database owns the transaction, which is why a plain pointer is enough here.
  TIBTransaction* transaction = new TIBTransaction(db.get());
  db->SetDefaultTransaction(transaction);
  TOwned<TIBDataSet> data(new TIBDataSet(nullptr));
  data->SetDatabase(db.get());
  // The statement comes with its own sort: the first field of the clause is x.name desc, so NAME
  // and descending are reported before any click, and the second key, x.id, is not.
  data->SelectSQL()->SetText("select x.id, x.name from t x order by x.name desc, x.id rows 10");
  data->Open();
  AnsiString field;
  bool descending = false;
  ReadDataSetSort(data.get(), field, descending);
  EXPECT_EQ(field, "NAME");
  EXPECT_TRUE(descending);
  EXPECT_EQ(Names(data.get()), "в,б,а");
  TColumnFixture f;
  // The field name carries the alias because the statement selects from "t x". The dataset's own
  // field is plain ID, which is the name used to read the values and the name reported back.
  TxColumn* c = f.Column("x.id");
  const struct {
    TxSortOrder Mark;
    const char* Ids;
    bool Descending;
  } clicks[] = {{soxAscending, "1,2,3", false}, {soxDescending, "3,2,1", true}, {soxAscending, "1,2,3", false}};
  for (const auto& click : clicks) {
    ApplyDataSetSort(data.get(), c, false);
    EXPECT_EQ(c->Sorted(), click.Mark);
    EXPECT_EQ(Names(data.get(), "ID"), click.Ids);
    // The flag needs no reset between clicks: it is true before the loop and the expected values
    // run false, true, false, so each step must change it.
    ReadDataSetSort(data.get(), field, descending);
    EXPECT_EQ(field, "ID");
    EXPECT_EQ(descending, click.Descending);
  }
  // The ROWS clause stays after the new ORDER BY.
  EXPECT_NE(data->SelectSQL()->Text().find("rows 10"), std::string::npos);
  data->Close();
}

TEST(DataSetSortHooks, TheOrderByTextOfAStatement) {
  // The cases cover what a plain text search would get wrong: an ORDER BY inside parentheses or a
  // string literal is not the statement's own, and letter case and extra blanks do not matter.
  // What follows the clause is kept: in the third case "Order  By a" is cut out, the new clause
  // goes on its own line and "rows 5" comes after it.
  const struct {
    const char* SQL;
    const char* OrderBy;
    const char* Replaced;  // with "NAME DESC"
  } cases[] = {
      {"select * from t", "", "select * from t\nORDER BY NAME DESC"},
      {"select * from t order by a, b", "a, b", "select * from t\nORDER BY NAME DESC"},
      {"select * from t Order  By a rows 5", "a", "select * from t\nORDER BY NAME DESC\nrows 5"},
      {"select (select x from y order by z) from t", "", "select (select x from y order by z) from t\nORDER BY NAME DESC"},
      {"select 'order by q' from t where a = 1 for update", "",
       "select 'order by q' from t where a = 1\nORDER BY NAME DESC\nfor update"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.SQL);
    EXPECT_EQ(SelectOrderBy(c.SQL), c.OrderBy);
    EXPECT_EQ(ReplaceSelectOrderBy(c.SQL, "NAME DESC"), c.Replaced);
  }
  // An empty order removes the clause together with the blank before it, and adds no line.
  EXPECT_EQ(ReplaceSelectOrderBy("select * from t order by a", ""), "select * from t");
}

// --- Through the grid ----------------------------------------------------------------------

class GridSortTest : public testing::Test {
 protected:
  // The hooks are installed before any grid exists. The registered classes are those the form text
  // names inside the form; TForm is not among them because Load creates the root itself.
  void SetUp() override {
    PinHeadlessFonts();
    InstallDataSetSortHooks();
    FApplication.reset(new TApplication(nullptr));
    FApplication->Initialize();
    RegisterClasses({TxDBGrid::StaticClass(), TxColumn::StaticClass(), TDataSource::StaticClass()});
  }
  // Freeing the application also frees the form it owns, while the hooks are still in place. The
  // hooks are global, so they are cleared afterwards to keep later tests from sorting through
  // them.
  void TearDown() override {
    FApplication.reset();
    ApplyDataSetSortHook = nullptr;
    ReadDataSetSortHook = nullptr;
  }
  // ABody is pasted into the grid's object text just before its "end", so it must consist of whole
  // property lines, the last one ending in a line break. The returned grid belongs to the form.
  TxDBGrid* Load(const std::string& ABody, TDataSet* ADataSet) {
    const std::string text =
        "object Form1: TForm\n  Width = 400\n  Height = 300\n"
        "  object DS: TDataSource\n  end\n"
        "  object Grid: TxDBGrid\n    Width = 400\n    Height = 300\n    DataSource = DS\n" +
        ABody + "  end\nend\n";
    FForm = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), FApplication.get()));
    auto reader = MakeOwned<TReader>(text);
    reader->ReadRootComponent(FForm);
    // The dataset is made in code and the form text cannot name it, so it is attached once the
    // form has been read, and before the form is shown.
    static_cast<TDataSource*>(FForm->FindComponent("DS"))->SetDataSet(ADataSet);
    FForm->Show();
    auto* grid = static_cast<TxDBGrid*>(FForm->FindComponent("Grid"));
    grid->SetFocus();
    return grid;
  }
  // The middle of a title cell.
  static TPoint TitlePoint(TxDBGrid* AGrid, Integer ACol, bool ALower = false) {
    // Row 0 holds the titles and column 0 the indicator, so ACol 1 is the grid's first data
    // column, Items(0). Only X is the middle: Y lies three pixels inside the top or bottom edge,
    // which puts the point in the upper or lower line of a two-line title.
    const TRect r = AGrid->TCustomXGrid::CellRect(ACol, 0);
    return {(r.Left + r.Right) / 2, ALower ? r.Bottom - 3 : r.Top + 3};
  }

  TOwned<TApplication> FApplication;
  TForm* FForm = nullptr;
};

TEST_F(GridSortTest, ATitleClickSortsTheDbfTableThroughTheHook) {
  TTempDir dir;
  TOwned<TxDbf> dbf = PeopleDbf(dir);
  dbf->First();
  TxDBGrid* grid = Load(
      "    Columns = <\n      item\n        FieldName = 'NAME'\n        xFieldName = 'CITY'\n      end\n"
      "      item\n        FieldName = 'CITY'\n      end>\n",
      dbf.get());
  EXPECT_TRUE(grid->DoubleRowHeight());
  struct TClicks {
    std::vector<std::string> Log;
    // Logs the column's first field whichever half was clicked, so a click on the lower line reads
    // NAME/2 although the sort then goes by CITY.
    void Title(TxColumn* C, TCellCursorPos P) { Log.push_back(C->FieldName() + (P == ccpBottom ? "/2" : "/1")); }
  } clicks;
  // The event keeps the address of the local object, which therefore has to live through all the
  // clicks below.
  grid->OnTitleClick = TxDBGridClickEvent::Of<&TClicks::Title>(&clicks);
  TPoint p = TitlePoint(grid, 1);
  Headless::Click(grid, p.X, p.Y);
  EXPECT_EQ(grid->DBColumns()->Items(0)->Sorted(), soxAscending);
  EXPECT_EQ(grid->SortedField(), "NAME");
  EXPECT_EQ(dbf->IndexDefs()->Count(), 1);
  EXPECT_EQ(Names(dbf.get()), "Alla,boris,Анна,Вадим,вера");
  // The lower half of a double-row title sorts by the second field.
  dbf->AddIndex("CITY", "CITY", {});
  p = TitlePoint(grid, 1, true);
  Headless::Click(grid, p.X, p.Y);
  EXPECT_EQ(dbf->IndexName(), "CITY");
  EXPECT_EQ(grid->SortedField(), "CITY");
  EXPECT_EQ(grid->DBColumns()->Items(0)->Sorted(), soxNone);
  EXPECT_EQ(clicks.Log, (std::vector<std::string>{"NAME/1", "NAME/2"}));
  // AutoSort off: the event alone.
  grid->AutoSort = false;
  p = TitlePoint(grid, 2);
  Headless::Click(grid, p.X, p.Y);
  EXPECT_EQ(grid->SortedField(), "CITY");
  EXPECT_EQ(dbf->IndexName(), "CITY");
  EXPECT_EQ(clicks.Log.back(), "CITY/1");
}

TEST_F(GridSortTest, TheSortShowsWhenTheDatasetOpens) {
  TTempDir dir;
  TOwned<TxDbf> dbf = PeopleDbf(dir);
  dbf->AddIndex("NAME", "NAME", {ixCaseInsensitive});
  dbf->SetIndexName("NAME");
  // The table is closed with its index already chosen, so the grid meets a closed dataset first
  // and can learn of the sort only when the table opens.
  dbf->Close();
  TxDBGrid* grid = Load("    Options = [xdgTitles, xdgIndicator, xdgAutoSortIcon]\n", dbf.get());
  EXPECT_EQ(grid->SortedField(), "");
  dbf->Open();
  // The form text lists no columns, so the grid makes one for each of the table's two fields.
  EXPECT_EQ(grid->DBColumns()->Count(), 2);
  EXPECT_EQ(grid->SortedField(), "NAME");
  EXPECT_EQ(grid->DBColumns()->Items(0)->Sorted(), soxAscending);
}

}  // namespace

namespace {

// A DBF table whose record reads are counted.
class TCountingDbf : public TxDbf {
 public:
  TCountingDbf() : TxDbf(nullptr) {}
  Integer Reads = 0;

 protected:
  // Counts calls, not records: an attempt that runs past either end of the table adds one too.
  TGetResult GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool ADoCheck) override {
    ++Reads;
    return TxDbf::GetRecord(ABuffer, AGetMode, ADoCheck);
  }
};

// Writes a dBase III table of ARows records (ID N(7), NAME C(12) holding
// "Ряд" and the number, in code page 1251) byte by byte.
void WriteMillionTable(const std::string& AFile, Integer ARows) {
  // Stores a number with its lowest byte first, as the header fields need: a header size of 97
  // becomes the bytes 0x61 0x00.
  auto le = [](std::string& AOut, std::size_t AAt, unsigned AValue, int ABytes) {
    for (int i = 0; i < ABytes; ++i) AOut[AAt + i] = static_cast<char>((AValue >> (8 * i)) & 0xFF);
  };
  // A 32-byte file header, one 32-byte descriptor for each of the two fields and the closing 0x0D:
  // 97 bytes, after which the records start.
  std::string header(32 + 2 * 32 + 1, '\0');
  header[0] = 0x03;
  header[1] = 126, header[2] = 12, header[3] = 15;
  le(header, 4, static_cast<unsigned>(ARows), 4);
  le(header, 8, static_cast<unsigned>(header.size()), 2);
  // The record length: one byte for the deletion flag, 7 for ID and 12 for NAME. It has to agree
  // with the field lengths below and with the 20 bytes appended for each row.
  le(header, 10, 20, 2);
  header[29] = static_cast<char>(0xC9);
  auto field = [&](int AIndex, const char* AName, char AType, int ALength) {
    const std::size_t at = 32 + 32 * static_cast<std::size_t>(AIndex);
    std::memcpy(&header[at], AName, std::strlen(AName));
    header[at + 11] = AType;
    header[at + 16] = static_cast<char>(ALength);
  };
  field(0, "ID", 'N', 7);
  field(1, "NAME", 'C', 12);
  header.back() = 0x0D;
  std::string data;
  data.reserve(static_cast<std::size_t>(ARows) * 20 + 1);
  char record[21];
  for (Integer i = 1; i <= ARows; ++i) {
    // The leading space marks the record as not deleted. ID is padded on the left to 7, and the
    // three letter bytes plus the number padded to 9 make up the 12 of NAME. With the closing zero
    // that fills the 21-byte buffer exactly; an ID of more than 7 digits would not fit.
    std::snprintf(record, sizeof record, " %7d\xD0\xFF\xE4%-9d", i, i);
    data.append(record, 20);
  }
  data += '\x1A';
  std::ofstream out(AFile, std::ios::binary);
  out << header << data;
}

// A grid over a table of a million records reads only the rows it shows:
// the first screen, each page down and the jump to the end.
TEST_F(GridSortTest, AMillionRecordTableIsReadOnlyWhereTheGridShowsIt) {
  TTempDir dir;
  WriteMillionTable(dir.File("million.dbf"), 1000000);
  TOwned<TCountingDbf> dbf(new TCountingDbf());
  dbf->SetFilePath(dir.Path());
  dbf->SetTableName("million.dbf");
  dbf->Open();
  EXPECT_EQ(dbf->RecordCount(), 1000000);
  // Clears what opening and counting cost, so that from here on only the grid's own reads are
  // measured.
  dbf->Reads = 0;
  TxDBGrid* grid = Load(
      "    Columns = <\n      item\n        FieldName = 'ID'\n      end\n"
      "      item\n        FieldName = 'NAME'\n      end>\n",
      dbf.get());
  // Pending paints are carried out before the counter is checked, so reads made while drawing are
  // included.
  Headless::PaintPending();
  const Integer rows = grid->VisibleRowCount();
  // Makes sure the grid shows a real page of rows; otherwise the limits below would say little.
  ASSERT_GT(rows, 5);
  EXPECT_LE(dbf->Reads, rows + 2) << dbf->Reads;
  EXPECT_EQ(static_cast<TCustomXGrid*>(grid)->GetCells(2, 1), "Ряд1");
  for (int page = 1; page <= 5; ++page) {
    // Reset for each page, so the limit holds for every step by itself and a costly one cannot
    // hide behind cheap ones.
    dbf->Reads = 0;
    Headless::PressKey(FForm, 34);  // Page Down
    Headless::PaintPending();
    EXPECT_LE(dbf->Reads, rows + 2) << "page " << page << ": " << dbf->Reads;
  }
  dbf->Reads = 0;
  Headless::PressKey(FForm, VK_END, {ssCtrl});
  Headless::PaintPending();
  EXPECT_LE(dbf->Reads, rows + 2) << dbf->Reads;
  // The jump must land on the real last record, whose number takes all 7 digits of ID; the grid's
  // current row has to show the same one.
  EXPECT_EQ(dbf->FieldByName("NAME")->AsString(), "Ряд1000000");
  EXPECT_EQ(static_cast<TCustomXGrid*>(grid)->GetCells(1, grid->Row()), "1000000");
  // The form is freed here, while the table is still alive: the table is a local of this test and
  // would otherwise go before TearDown frees the form.
  FForm->Free();
  FForm = nullptr;
}

}  // namespace
