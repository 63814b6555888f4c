// What a page and a footer count: a band that does not fit moves to the
// next page before its texts are made and before the footers count it, so
// a page footer totals the rows printed on its page and every row shows
// the page it stands on (over a DBF table, an SQLite query and a one-way
// SQLite query, read back from the PDF by pdftotext); footers that close a
// group show the group's last record over every dataset kind, one-way ones
// and a script's dataset too; aggregates total the records of the band
// they name; a script that asks for [TOTALPAGES] gets the count.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "dbf/xdbf.h"
#include "platform/dataset/db.h"
#include "platform/report/report.h"
#include "platform/rtl/sysutils.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "tests/report/report_views.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

constexpr int kRows = 100;

// Rows 1 .. 100: ID, AMOUNT = ID * 3, GRP = (ID - 1) div 10.
struct TItems {
  TTempDir Dir;
  TOwned<TxDbf> Dbf;
  TOwned<TZConnection> Connection;
  TOwned<TZQuery> Query;
  TOwned<TfrDBDataSet> Source{new TfrDBDataSet(nullptr)};

  enum TKind { Dbf_, Sqlite, OneWay };
  explicit TItems(TKind AKind) {
    if (AKind == Dbf_) {
      Dbf.reset(new TxDbf(nullptr));
      Dbf->SetFilePath(Dir.Path());
      Dbf->SetTableName("items.dbf");
      Dbf->FieldDefs()->Add("ID", ftInteger, 0);
      Dbf->FieldDefs()->Add("AMOUNT", ftFloat, 10)->SetPrecision(2);
      Dbf->FieldDefs()->Add("GRP", ftInteger, 0);
      Dbf->CreateTable();
      Dbf->Open();
      for (int i = 1; i <= kRows; ++i) {
        Dbf->Append();
        Dbf->FieldByName("ID")->SetAsInteger(i);
        Dbf->FieldByName("AMOUNT")->SetAsFloat(3.0 * i);
        Dbf->FieldByName("GRP")->SetAsInteger((i - 1) / 10);
        Dbf->Post();
      }
      Source->SetDataSet(Dbf.get());
    } else {
      Connection.reset(new TZConnection(nullptr));
      Connection->SetProtocol("sqlite-3");
      Connection->SetDatabase(Dir.File("/items.db"));
      Connection->Connect();
      Connection->ExecuteDirect("create table items (id integer, amount real, grp integer)");
      Connection->ExecuteDirect(
          "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100) "
          "insert into items select i, i * 3.0, (i - 1) / 10 from n");
      Query.reset(new TZQuery(nullptr));
      Query->SetConnection(Connection.get());
      Query->SetUniDirectionalValue(AKind == OneWay);
      Query->SQL()->SetText("select id, amount, grp from items order by id");
      Query->Open();
      Source->SetDataSet(Query.get());
    }
    Source->SetName("Items");
  }
};

// A4 pages: a page header, a group header and footer on GRP, data rows 30
// pixels high that name their page, a page footer with the page's total
// and count, a summary.
TOwned<TfrReport> PageTotalsReport() {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btPageHeader, 10, 30);
  AddMemo(page, 20, 10, 400, 30, "Ведомость");
  AddBand(page, btGroupHeader, 50, 30)->Condition = "[Items.\"GRP\"]";
  AddMemo(page, 20, 50, 400, 30, "группа [Items.\"GRP\"]");
  AddBand(page, btMasterData, 90, 30, "Items");
  AddMemo(page, 20, 90, 600, 30, "строка [Items.\"ID\"] стр [PAGE#] сумма [Items.\"AMOUNT\"]");
  AddBand(page, btGroupFooter, 130, 30);
  AddMemo(page, 20, 130, 600, 30,
          "итог группы [Items.\"GRP\"] до [Items.\"ID\"]: [SUM([Items.\"AMOUNT\"])] за [COUNT()]");
  AddBand(page, btPageFooter, 170, 30);
  AddMemo(page, 20, 170, 600, 30, "страница [PAGE#]/[TOTALPAGES] [SUM([Items.\"AMOUNT\"])] [COUNT()]");
  AddBand(page, btReportSummary, 210, 30);
  AddMemo(page, 20, 210, 600, 30, "всего [SUM([Items.\"AMOUNT\"])] за [COUNT()]");
  return report;
}

// The page texts pdftotext reads, one string for each page.
std::vector<std::string> PdfPages(TfrReport* AReport, const TTempDir& ADir) {
  const std::string pdf = ADir.File("/report.pdf");
  AReport->ExportToPDF(pdf);
  const std::string text = RunCommand("pdftotext -layout " + ShellQuote(pdf) + " -");
  std::vector<std::string> pages;
  std::size_t at = 0;
  for (std::size_t ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1)
    pages.push_back(text.substr(at, ff - at));
  return pages;
}

// Every page: its rows name it, its footer totals them and counts them;
// every group footer names its group's last row and totals the group.
void CheckPages(const std::vector<std::string>& APages) {
  const std::regex row("строка (\\d+) стр (\\d+) сумма (\\d+)");
  const std::regex footer("страница (\\d+)/(\\d+) (\\d+) (\\d+)");
  const std::regex group("итог группы (\\d+) до (\\d+): (\\d+) за (\\d+)");
  const std::regex summary("всего (\\d+) за (\\d+)");
  int seen = 0, groups = 0, summaries = 0;
  for (std::size_t p = 0; p < APages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const std::string& text = APages[p];
    long sum = 0;
    int count = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it) {
      const int id = std::stoi((*it)[1]);
      EXPECT_EQ(id, seen + 1);
      seen = id;
      EXPECT_EQ(std::stoul((*it)[2]), p + 1) << "row " << id;
      EXPECT_EQ(std::stol((*it)[3]), 3L * id);
      sum += 3L * id;
      ++count;
    }
    EXPECT_GT(count, 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, footer)) << text;
    EXPECT_EQ(std::stoul(m[1]), p + 1);
    EXPECT_EQ(std::stoul(m[2]), APages.size());
    EXPECT_EQ(std::stol(m[3]), sum);
    EXPECT_EQ(std::stoi(m[4]), count);
    for (std::sregex_iterator it(text.begin(), text.end(), group), end; it != end; ++it) {
      const int g = std::stoi((*it)[1]), last = std::stoi((*it)[2]);
      EXPECT_EQ(g, groups);
      EXPECT_EQ(last, 10 * (g + 1));
      EXPECT_EQ(std::stol((*it)[3]), 3L * (100 * g + 55));  // 3 * (10g+1 + ... + 10g+10)
      EXPECT_EQ(std::stoi((*it)[4]), 10);
      ++groups;
    }
    if (std::regex_search(text, m, summary)) {
      EXPECT_EQ(std::stol(m[1]), 3L * kRows * (kRows + 1) / 2);
      EXPECT_EQ(std::stoi(m[2]), kRows);
      ++summaries;
    }
  }
  EXPECT_EQ(seen, kRows);
  EXPECT_EQ(groups, kRows / 10);
  EXPECT_EQ(summaries, 1);
}

TEST(ReportPageTotals, EachPageTotalsItsOwnRowsOverEveryDatasetKind) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  for (const auto kind : {TItems::Dbf_, TItems::Sqlite, TItems::OneWay}) {
    SCOPED_TRACE(kind == TItems::Dbf_ ? "DBF" : kind == TItems::Sqlite ? "SQLite" : "one-way SQLite");
    TItems items(kind);
    auto report = PageTotalsReport();
    ASSERT_TRUE(report->PrepareReport());
    ASSERT_GE(report->EMFPages()->Count(), 4);
    CheckPages(PdfPages(report.get(), items.Dir));
    // Stretched rows (each as high as its text) and rows in which the
    // page's room ends inside a stretched band move the same way.
    TfrPage* page = report->Pages()->Pages(0);
    for (Integer i = 0; i < page->Count(); ++i)
      if (page->Objects(i)->y == 90) page->Objects(i)->Stretched = true;
    ASSERT_TRUE(report->PrepareReport());
    CheckPages(PdfPages(report.get(), items.Dir));
  }
}

// Orders and their lines over DBF tables (the lines follow the order by
// an index and MasterSource): aggregates in the summary and the master
// footer total the band they name; without a name a footer totals its own
// data band.
TEST(ReportPageTotals, AggregatesTotalTheBandTheyName) {
  TTempDir dir;
  auto table = [&](const char* AName) {
    TOwned<TxDbf> t(new TxDbf(nullptr));
    t->SetFilePath(dir.Path());
    t->SetTableName(AName);
    return t;
  };
  TOwned<TxDbf> orders = table("orders.dbf"), lines = table("lines.dbf");
  orders->FieldDefs()->Add("ID", ftInteger, 0);
  orders->FieldDefs()->Add("NAME", ftString, 20);
  orders->SetLanguageID(201);
  orders->CreateTable();
  orders->Open();
  lines->FieldDefs()->Add("ORDER_ID", ftInteger, 0);
  lines->FieldDefs()->Add("AMOUNT", ftFloat, 10)->SetPrecision(2);
  lines->CreateTable();
  lines->Open();
  const std::vector<std::vector<double>> amounts{{10.5, 20, 4}, {7, 8.25}, {1, 2, 3, 100}, {55}, {13, 14.75}};
  double total = 0;
  int count = 0;
  for (std::size_t o = 0; o < amounts.size(); ++o) {
    orders->Append();
    orders->FieldByName("ID")->SetAsInteger(static_cast<Integer>(o + 1));
    orders->FieldByName("NAME")->SetAsString("Заказ " + std::to_string(o + 1));
    orders->Post();
  }
  // The lines in an order of their own, not by order.
  for (std::size_t k = 0; k < 4; ++k)
    for (std::size_t o = 0; o < amounts.size(); ++o)
      if (k < amounts[o].size()) {
        lines->Append();
        lines->FieldByName("ORDER_ID")->SetAsInteger(static_cast<Integer>(o + 1));
        lines->FieldByName("AMOUNT")->SetAsFloat(amounts[o][k]);
        lines->Post();
        total += amounts[o][k];
        ++count;
      }
  ASSERT_EQ(count, 12);
  lines->AddIndex("BYORDER", "ORDER_ID", {});
  lines->SetIndexName("BYORDER");
  lines->SetMasterFields("ID");
  TOwned<TDataSource> link(new TDataSource(nullptr));
  link->SetDataSet(orders.get());
  lines->SetMasterSource(link.get());
  TOwned<TfrDBDataSet> ordersSource(new TfrDBDataSet(nullptr)), linesSource(new TfrDBDataSet(nullptr));
  ordersSource->SetName("Orders");
  ordersSource->SetDataSet(orders.get());
  linesSource->SetName("Lines");
  linesSource->SetDataSet(lines.get());

  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btMasterData, 20, 20, "Orders")->Name = "MasterData1";
  AddMemo(page, 20, 20, 400, 20, "[Orders.\"NAME\"]");
  AddBand(page, btDetailData, 50, 20, "Lines")->Name = "DetailData1";
  AddMemo(page, 40, 50, 400, 20, "[Lines.\"AMOUNT\"]");
  AddBand(page, btDetailFooter, 80, 20)->Name = "DetailFooter1";
  AddMemo(page, 40, 80, 500, 20, "заказ [SUM([Lines.\"AMOUNT\"])] за [COUNT()]");
  AddBand(page, btMasterFooter, 110, 20)->Name = "MasterFooter1";
  AddMemo(page, 20, 110, 600, 20, "строк [COUNT(DetailData1)], заказов [COUNT(MasterData1)]");
  AddBand(page, btReportSummary, 140, 40)->Name = "ReportSummary1";
  AddMemo(page, 20, 140, 600, 20,
          "сумма [FORMATFLOAT('0.00', SUM([Lines.\"AMOUNT\"], DetailData1))] за [COUNT(DetailData1)] "
          "в [COUNT(MasterData1)], наибольшая [MAX([Lines.\"AMOUNT\"], DetailData1)], "
          "средняя [FORMATFLOAT('0.00', AVG([Lines.\"AMOUNT\"], DetailData1))]");
  ASSERT_TRUE(report->PrepareReport());
  std::vector<std::string> texts;
  for (int p = 0; p < report->EMFPages()->Count(); ++p)
    for (const auto& v : report->EMFPages()->Pages(p).Views) texts.push_back(Trim(v->Memo()->Text()));
  auto has = [&](const std::string& AText) {
    return std::find(texts.begin(), texts.end(), AText) != texts.end();
  };
  for (std::size_t o = 0; o < amounts.size(); ++o) {
    double sum = 0;
    for (double a : amounts[o]) sum += a;
    EXPECT_TRUE(has("заказ " + FloatToStr(sum) + " за " + std::to_string(amounts[o].size()))) << o;
  }
  EXPECT_TRUE(has("строк 12, заказов 5"));
  EXPECT_TRUE(has("сумма " + FormatFloat("0.00", total) + " за 12 в 5, наибольшая 100, средняя " +
                  FormatFloat("0.00", total / 12)))
      << texts.back();
  // A band that is not on the page is named in the error.
  AddMemo(page, 20, 160, 600, 20, "[SUM([Lines.\"AMOUNT\"], DetailData9)]");
  EXPECT_NE(ErrorOf([&] { report->PrepareReport(); }).find("band \"DetailData9\" not found"), std::string::npos);
}

// A total is a call in an expression: a total's name in a footer's plain
// text or in a quoted text of an expression is text, and a band named
// only there needs no band.
TEST(ReportPageTotals, TotalsAreCallsOnlyInExpressions) {
  const struct {
    const char *Text, *Shown;
  } cases[] = {
      {"Итог (SUM(x), в рублях) = [SUM([LINE#])]", "Итог (SUM(x), в рублях) = 6"},
      {"MAX(цена, Склад) [COUNT()]", "MAX(цена, Склад) 3"},
      {"[COUNT()] 'SUM(a, B)'", "3 'SUM(a, B)'"},
      {"[IF(1 = 1, 'COUNT(Nope)', '')] [COUNT(MasterData1)]", "COUNT(Nope) 3"},
      {"[SUM([LINE#], MasterData1) + ' MIN(x, Y)']", "6 MIN(x, Y)"},
      {"[MAX(\"LINE#\")] [MIN([LINE#])]", "3 1"},
      {"Size [5 SUM(q, Q)", "Size [5 SUM(q, Q)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    auto report = MakeOwned<TfrReport>(nullptr);
    TfrPage* page = AddPage(report.get());
    AddBand(page, btMasterData, 0, 20, "3")->Name = "MasterData1";
    AddBand(page, btMasterFooter, 30, 20);
    AddMemo(page, 20, 30, 600, 20, c.Text);
    ASSERT_EQ(ErrorOf([&] { report->PrepareReport(); }), "");
    EXPECT_EQ(Trim(report->EMFPages()->Pages(0).Views.back()->Memo()->Text()), c.Shown);
  }
}

// A script's dataset goes forward only: the footers that close its groups
// show what the script gave for the group's last record.
struct TScriptRows {
  int Index = 0, Count = 7;
  void First(TObject*) { Index = 1; }
  void Next(TObject*) { ++Index; }
  void CheckEOF(TObject*, bool& AEof) { AEof = Index > Count; }
  void GetValue(const AnsiString& AName, Variant& AValue) {
    if (AName == "N") AValue = Variant(Index);
    if (AName == "G") AValue = Variant((Index - 1) / 3);
  }
};

TEST(ReportPageTotals, FootersOfAScriptsDatasetShowTheGroupsLastRecord) {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btGroupHeader, 10, 20)->Condition = "[G]";
  AddMemo(page, 0, 10, 200, 20, "с [N]");
  AddBand(page, btMasterData, 40, 20, "Rows");
  AddMemo(page, 0, 40, 200, 20, "[N]");
  AddBand(page, btGroupFooter, 70, 20);
  AddMemo(page, 0, 70, 300, 20, "группа [G] до [N]: [SUM([N])]");
  AddBand(page, btMasterFooter, 100, 20);
  AddMemo(page, 0, 100, 300, 20, "последняя [N]");
  auto rows = MakeOwned<TfrUserDataset>(nullptr);
  rows->SetName("Rows");
  TScriptRows h;
  rows->OnFirst = TNotifyEvent::Of<&TScriptRows::First>(&h);
  rows->OnNext = TNotifyEvent::Of<&TScriptRows::Next>(&h);
  rows->OnCheckEOF = TCheckEOFEvent::Of<&TScriptRows::CheckEOF>(&h);
  report->OnGetValue = TDetailEvent::Of<&TScriptRows::GetValue>(&h);
  ASSERT_TRUE(report->PrepareReport());
  std::vector<std::string> texts;
  for (const auto& v : report->EMFPages()->Pages(0).Views) texts.push_back(Trim(v->Memo()->Text()));
  EXPECT_EQ(texts, (std::vector<std::string>{"с 1", "1", "2", "3", "группа 0 до 3: 6", "с 4", "4", "5", "6",
                                             "группа 1 до 6: 15", "с 7", "7", "группа 2 до 7: 7",
                                             "последняя 7"}));
}

// [TOTALPAGES] asked only by a script: by a view's script, and by an
// event handler through GetVariableValue.
struct TAskTotal {
  TfrReport* Report = nullptr;
  std::vector<int> Seen;
  void BeginBand(TfrBand*) {
    Variant v;
    Report->GetVariableValue("TOTALPAGES", v);
    Seen.push_back(v.AsInteger());
  }
};

TEST(ReportPageTotals, ScriptsThatAskForThePageCountGetIt) {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btMasterData, 40, 100, "30");
  AddMemo(page, 0, 40, 200, 20, "строка [LINE#]");
  AddBand(page, btPageFooter, 200, 20);
  TfrMemoView* foot = AddMemo(page, 0, 200, 300, 20, "стр [PAGE#]");
  foot->Script()->SetText("if [PAGE#] = [TOTALPAGES] then Memo := 'последняя страница'");
  ASSERT_TRUE(report->PrepareReport());
  const Integer pages = report->EMFPages()->Count();
  ASSERT_GE(pages, 3);
  for (Integer p = 0; p < pages; ++p) {
    const auto& views = report->EMFPages()->Pages(p).Views;
    EXPECT_EQ(Trim(views.back()->Memo()->Text()),
              p + 1 == pages ? std::string("последняя страница") : "стр " + std::to_string(p + 1));
  }
  foot->Script()->Clear();
  TAskTotal ask;
  ask.Report = report.get();
  report->OnBeginBand = TBeginBandEvent::Of<&TAskTotal::BeginBand>(&ask);
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_FALSE(ask.Seen.empty());
  EXPECT_EQ(ask.Seen.back(), pages);
  EXPECT_EQ(report->EMFPages()->Count(), pages);
}

}  // namespace
