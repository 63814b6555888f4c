// A report as a user makes one, over SQLite tables Python fills: an invoice
// of two master lists (goods, then services, each with its header, footer
// and total, a grand total after both), orders with their lines and the
// parts of each line (three levels with their footers and a total of the
// parts across the report), a catalogue in two columns with column headers
// and footers, and an overlay under every sheet.  Exported to PDF, text,
// HTML and CSV, each read back by another program (pdftotext, Python's
// HTML and CSV readers): every row once and in order, every total as
// Python computes it, every column footer the total of its column.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/report/report.h"
#include "platform/rtl/sysutils.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "tests/report/report_pdf.h"
#include "tests/report/report_views.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

// Makes the tables (make DB), says what the report must show in order
// (expect DB), reads the words of an HTML page or the cells of a CSV file
// in order (html FILE, csv FILE).
const char* const kOracle = R"PY(import csv, html.parser, sqlite3, sys
mode, path = sys.argv[1], sys.argv[2]
if mode == 'make':
    db = sqlite3.connect(path)
    db.executescript('''create table goods (id integer, name text, qty integer, price real);
      create table services (id integer, name text, price real);
      create table orders (id integer, customer text);
      create table lines (order_id integer, n integer, item text, amount real);
      create table parts (order_id integer, line_n integer, n integer, part text, qty integer);
      create table catalog (id integer, qty integer);''')
    names = ['Гайка М6', 'Болт М8', 'Шайба', 'Винт', 'Шуруп', 'Дюбель', 'Хомут']
    for i in range(1, 41):
        db.execute('insert into goods values (?, ?, ?, ?)', (i, names[i % 7] + ' ' + str(i), i * 7 % 13 + 1, (i * 37 % 500) / 4 + 1.25))
    for i in range(1, 26):
        db.execute('insert into services values (?, ?, ?)', (i, 'Услуга ' + str(i), (i * 53 % 300) / 2 + 10))
    for o in range(1, 9):
        db.execute('insert into orders values (?, ?)', (o, 'Клиент ' + str(o)))
        for n in range(1, o % 3 + 2):
            db.execute('insert into lines values (?, ?, ?, ?)', (o, n, 'Позиция ' + str(n), (o * 31 + n * 17) % 97 + 0.5))
            for k in range(1, (o + n) % 3 + 2):
                db.execute('insert into parts values (?, ?, ?, ?, ?)', (o, n, k, 'Деталь ' + str(k), (o + n * k) % 5 + 1))
    for i in range(1, 61):
        db.execute('insert into catalog values (?, ?)', (i, i * 11 % 17 + 1))
    db.commit()
elif mode == 'expect':
    db = sqlite3.connect(path)
    out = []
    goods = db.execute('select id, qty * price from goods order by id').fetchall()
    out += ['G%d' % g[0] for g in goods] + ['ТОВАРЫ=%.2f' % sum(g[1] for g in goods)]
    services = db.execute('select id, price from services order by id').fetchall()
    out += ['S%d' % s[0] for s in services] + ['УСЛУГИ=%.2f' % sum(s[1] for s in services)]
    out += ['ВСЕГО=%.2f' % (sum(g[1] for g in goods) + sum(s[1] for s in services))]
    allqty, nlines = 0, 0
    for (o,) in db.execute('select id from orders order by id').fetchall():
        out.append('O%d' % o)
        lines = db.execute('select n, amount from lines where order_id = ? order by n', (o,)).fetchall()
        for n, amount in lines:
            out.append('O%d.L%d' % (o, n))
            parts = db.execute('select n, qty from parts where order_id = ? and line_n = ? order by n', (o, n)).fetchall()
            out += ['O%d.L%d.P%d' % (o, n, k) for k, q in parts]
            out.append('ДЕТАЛЕЙ=%d/%d' % (len(parts), sum(q for k, q in parts)))
            allqty += sum(q for k, q in parts)
            nlines += 1
        out.append('ЗАКАЗ=%.2f' % sum(a for n, a in lines))
    out.append('ИТОГО-ДЕТАЛЕЙ=%d/%d' % (allqty, nlines))
    catalog = db.execute('select id, qty from catalog order by id').fetchall()
    out += ['K%d=%d' % c for c in catalog] + ['КАТАЛОГ=%d' % sum(c[1] for c in catalog)]
    print('\n'.join(out))
elif mode == 'html':
    class Words(html.parser.HTMLParser):
        def handle_data(self, data):
            for w in data.split():
                print(w)
    Words().feed(open(path, encoding='utf-8').read())
elif mode == 'csv':
    for row in csv.reader(open(path, encoding='utf-8', newline=''), delimiter=';'):
        for cell in row:
            for w in cell.split():
                print(w)
)PY";

// The words of the report's rows and totals, in order, from a text.
const std::regex kToken(
    "(G\\d+|S\\d+|O\\d+(\\.L\\d+(\\.P\\d+)?)?|K\\d+=\\d+|"
    "(ТОВАРЫ|УСЛУГИ|ВСЕГО|ДЕТАЛЕЙ|ЗАКАЗ|ИТОГО-ДЕТАЛЕЙ|КАТАЛОГ)=[0-9./]+)");

std::vector<std::string> Tokens(const std::vector<std::string>& AWords, int* AOverlays = nullptr) {
  std::vector<std::string> out;
  for (const std::string& w : AWords) {
    if (std::regex_match(w, kToken)) out.push_back(w);
    if (AOverlays && w == "ЧЕРНОВИК") ++*AOverlays;
  }
  return out;
}

struct TShowcase {
  TTempDir Dir;
  std::string Db = Dir.File("/shop.db");
  TOwned<TZConnection> Connection{new TZConnection(nullptr)};
  std::map<std::string, TOwned<TZQuery>> Queries;
  std::vector<TOwned<TfrDBDataSet>> Sources;
  TOwned<TfrReport> Report{new TfrReport(nullptr)};

  std::string Python(const std::string& AMode, const std::string& APath) const {
    return RunCommand("/usr/bin/python3 " + ShellQuote(Dir.File("/oracle.py")) + " " + AMode + " " + ShellQuote(APath));
  }

  TShowcase() {
    Dir.Write("oracle.py", kOracle);
    Python("make", Db);
    Connection->SetProtocol("sqlite-3");
    Connection->SetDatabase(Db);
    Connection->Connect();
    for (const auto& [name, sql] : std::map<std::string, std::string>{
             {"Goods", "select id, name, qty, price from goods order by id"},
             {"Services", "select id, name, price from services order by id"},
             {"Orders", "select id, customer from orders order by id"},
             {"Lines", "select n, item, amount from lines where 0"},
             {"Parts", "select n, part, qty from parts where 0"},
             {"Catalog", "select id, qty from catalog order by id"}}) {
      auto& q = Queries[name];
      q.reset(new TZQuery(nullptr));
      q->SetConnection(Connection.get());
      q->SQL()->SetText(sql);
      auto& s = Sources.emplace_back(new TfrDBDataSet(nullptr));
      s->SetName(name);
      s->SetDataSet(q.get());
    }
    Report->OnEndBand = TEndBandEvent::Of<&TShowcase::BandEnds>(this);
    Invoice();
    OrdersPage();
    CataloguePage();
  }

  // The lines of an order and the parts of a line follow the record
  // printed.
  void BandEnds(TfrBand* ABand) {
    const AnsiString name = ABand->View->Name;
    auto requery = [&](const char* AQuery, const AnsiString& ASql) {
      TZQuery* q = Queries[AQuery].get();
      q->Close();
      q->SQL()->SetText(ASql);
      q->Open();
    };
    if (name != "Orders" && name != "Lines") return;
    const AnsiString order = Queries["Orders"]->FieldByName("id")->AsString();
    if (name == "Orders") requery("Lines", "select n, item, amount from lines where order_id = " + order + " order by n");
    if (name == "Lines")
      requery("Parts", "select n, part, qty from parts where order_id = " + order + " and line_n = " +
                           Queries["Lines"]->FieldByName("n")->AsString() + " order by n");
  }

  // Bands of 20 pixels, each with one memo across it; the overlay and the
  // page footer of every design page.
  TfrPage* NewPage() {
    TfrPage* page = AddPage(Report.get());
    Band(page, btOverlay, "Overlay", 900, "ЧЕРНОВИК", "", 250);
    Band(page, btPageFooter, "PageFooter", 950, "Лист [PAGE#] из [TOTALPAGES]");
    return page;
  }
  TfrBandView* Band(TfrPage* APage, TfrBandType AType, const AnsiString& AName, Integer AY, const AnsiString& AText,
                    const AnsiString& ADataSet = "", Integer AX = 40, Integer AWidth = 640) {
    TfrBandView* b = AddBand(APage, AType, AY, 20, ADataSet);
    b->Name = AName;
    AddMemo(APage, AX, AY, AWidth, 20, AText);
    return b;
  }

  void Invoice() {
    TfrPage* p = NewPage();
    Band(p, btReportTitle, "Title", 0, "Счёт № 17");
    Band(p, btMasterHeader, "GoodsHeader", 30, "Товары");
    Band(p, btMasterData, "Goods", 60, "G[Goods.\"ID\"] [Goods.\"NAME\"]: [Goods.\"QTY\"] x [Goods.\"PRICE\"]", "Goods");
    Band(p, btMasterFooter, "GoodsFooter", 90,
         "ТОВАРЫ=[FORMATFLOAT('0.00', SUM([Goods.\"QTY\"] * [Goods.\"PRICE\"]))]");
    Band(p, btMasterHeader, "ServicesHeader", 120, "Услуги");
    Band(p, btMasterData, "Services", 150, "S[Services.\"ID\"] [Services.\"NAME\"]: [Services.\"PRICE\"]",
         "Services");
    Band(p, btMasterFooter, "ServicesFooter", 180, "УСЛУГИ=[FORMATFLOAT('0.00', SUM([Services.\"PRICE\"]))]");
    Band(p, btReportSummary, "Summary", 210,
         "ВСЕГО=[FORMATFLOAT('0.00', SUM([Goods.\"QTY\"] * [Goods.\"PRICE\"], Goods) + "
         "SUM([Services.\"PRICE\"], Services))]");
  }

  void OrdersPage() {
    TfrPage* p = NewPage();
    Band(p, btMasterData, "Orders", 0, "O[Orders.\"ID\"] [Orders.\"CUSTOMER\"]", "Orders");
    Band(p, btDetailData, "Lines", 30, "O[Orders.\"ID\"].L[Lines.\"N\"] [Lines.\"ITEM\"] [Lines.\"AMOUNT\"]", "Lines",
         60);
    Band(p, btSubDetailData, "Parts", 60, "O[Orders.\"ID\"].L[Lines.\"N\"].P[Parts.\"N\"] [Parts.\"PART\"]", "Parts",
         80);
    Band(p, btSubDetailFooter, "PartsFooter", 90, "ДЕТАЛЕЙ=[COUNT()]/[SUM([Parts.\"QTY\"])]", "", 80);
    Band(p, btDetailFooter, "LinesFooter", 120, "ЗАКАЗ=[FORMATFLOAT('0.00', SUM([Lines.\"AMOUNT\"]))]", "", 60);
    Band(p, btMasterFooter, "OrdersFooter", 150, "ИТОГО-ДЕТАЛЕЙ=[SUM([Parts.\"QTY\"], Parts)]/[COUNT(Lines)]");
  }

  void CataloguePage() {
    TfrPage* p = NewPage();
    p->ColCount = 2;
    p->LayoutOrder = loRows;
    Band(p, btPageHeader, "CatalogueHeader", 0, "Каталог");
    Band(p, btColumnHeader, "ColumnHeader", 30, "Колонка [COLUMN#]", "", 40, 200);
    Band(p, btMasterData, "Catalog", 60, "K[Catalog.\"ID\"]=[Catalog.\"QTY\"]", "Catalog", 40, 200);
    Band(p, btColumnFooter, "ColumnFooter", 90, "Σ[COLUMN#]=[SUM([Catalog.\"QTY\"])]", "", 40, 200);
    Band(p, btReportSummary, "CatalogueSummary", 120, "КАТАЛОГ=[SUM([Catalog.\"QTY\"])]");
  }
};

TEST(ReportShowcase, TwoListsThreeLevelsColumnsAndAnOverlayInEveryExport) {
  if (!HaveProgram("pdftotext") || !HavePythonModule("sqlite3")) GTEST_SKIP() << "pdftotext or python3 missing";
  TShowcase show;
  ASSERT_TRUE(show.Report->PrepareReport());
  const Integer sheets = show.Report->EMFPages()->Count();
  ASSERT_GE(sheets, 5);
  const std::vector<std::string> want = Words(show.Python("expect", show.Db));
  ASSERT_GT(want.size(), 200u);

  const std::string pdf = show.Dir.File("/shop.pdf"), txt = show.Dir.File("/shop.txt"),
                    htm = show.Dir.File("/shop.htm"), csv = show.Dir.File("/shop.csv");
  for (const std::string& file : {pdf, txt, htm, csv}) show.Report->ExportTo(file);
  if (const char* keep = std::getenv("VARNEL_KEEP_SHOWCASE")) {
    for (const std::string& file : {pdf, txt, htm, csv})
      std::filesystem::copy_file(file, std::string(keep) + file.substr(file.rfind('.')),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  const struct {
    const char* Name;
    std::vector<std::string> Words;
  } exports[] = {
      {"PDF", Words(RunCommand("pdftotext -layout " + ShellQuote(pdf) + " -"))},
      {"text", Words(ReadFileBytes(txt))},
      {"HTML", Words(show.Python("html", htm))},
      {"CSV", Words(show.Python("csv", csv))},
  };
  for (const auto& e : exports) {
    SCOPED_TRACE(e.Name);
    int overlays = 0;
    EXPECT_EQ(Tokens(e.Words, &overlays), want);
    // The overlay once on every sheet.
    EXPECT_EQ(overlays, sheets);
  }

  // Every column footer totals the rows of its column on its sheet, and
  // the footers of all sheets the whole catalogue.
  int pages = 0;
  const std::vector<TPdfWord> words = PdfWords(pdf, &pages);
  EXPECT_EQ(pages, sheets);
  long all = 0;
  std::map<std::pair<int, int>, long> columns;  // (sheet, column) -> total of its rows
  std::vector<std::pair<std::pair<int, int>, long>> footers;
  const double step = (794 - 2 * 38) / 2.0 * 0.75;  // a column's place in points
  for (const TPdfWord& w : words) {
    std::smatch m;
    const int column = w.X0 >= 40 * 0.75 + step - 4 ? 2 : 1;
    if (std::regex_match(w.Text, m, std::regex("K\\d+=(\\d+)"))) columns[{w.Page, column}] += std::stol(m[1]);
    if (std::regex_match(w.Text, m, std::regex("Σ(\\d)=(\\d+)"))) {
      EXPECT_EQ(std::stoi(m[1]), column) << w.Text;
      footers.push_back({{w.Page, column}, std::stol(m[2])});
      all += std::stol(m[2]);
    }
  }
  ASSERT_FALSE(footers.empty());
  for (const auto& [where, total] : footers) EXPECT_EQ(total, columns[where]) << "sheet " << where.first;
  EXPECT_EQ("КАТАЛОГ=" + std::to_string(all), want.back());
}

}  // namespace
