// What a report shows of its values: the totals SUM, AVG, MIN, MAX and
// COUNT over every kind of field (numbers, texts holding numbers, dates,
// names) of a DBF table and an SQLite query, held to what Python computes
// from the same rows, read back from the PDF by pdftotext; every format
// kind of a view on every kind of value (Format and FormatStr, from a
// report file too); the report's variables of every kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dbf/xdbf.h"
#include "platform/dataset/db.h"
#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "tests/report/report_pdf.h"
#include "tests/report/report_views.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

const struct {
  int Id;
  const char* Name;
  const char* Qty;  // a text holding a number
  double Price;
  int Y, M, D;
  bool Ok;
} kGoods[] = {
    {1, "Гайка", "7.5", 10.25, 2024, 3, 5, true},
    {2, "Болт", "12", 3.5, 2023, 12, 31, false},
    {3, "Шайба", "100.25", 0.75, 2024, 1, 15, true},
    {4, "Винт", " 0.5", 2.0, 2022, 6, 1, false},
};

// The goods in a DBF table (C, N, D and L fields, code page 1251) and in an
// SQLite table (TEXT, REAL, DATE), each behind a report dataset "Goods".
struct TGoods {
  TTempDir Dir;
  TOwned<TxDbf> Dbf;
  TOwned<TZConnection> Connection;
  TOwned<TZQuery> Query;
  TOwned<TfrDBDataSet> Source{new TfrDBDataSet(nullptr)};
  std::string DbFile = Dir.File("/goods.db");

  explicit TGoods(bool ASqlite) {
    Connection.reset(new TZConnection(nullptr));
    Connection->SetProtocol("sqlite-3");
    Connection->SetDatabase(DbFile);
    Connection->Connect();
    Connection->ExecuteDirect("create table goods (id integer, name text, qty text, price real, day date, ok integer)");
    for (const auto& g : kGoods)
      Connection->ExecuteDirect(Format("insert into goods values (%d, '%s', '%s', %s, '%.4d-%.2d-%.2d', %d)",
                                       {g.Id, g.Name, g.Qty, FloatToStr(g.Price), g.Y, g.M, g.D, g.Ok ? 1 : 0}));
    if (ASqlite) {
      Query.reset(new TZQuery(nullptr));
      Query->SetConnection(Connection.get());
      Query->SQL()->SetText("select id, name, qty, price, day, ok from goods order by id");
      Query->Open();
      Source->SetDataSet(Query.get());
    } else {
      Dbf.reset(new TxDbf(nullptr));
      Dbf->SetFilePath(Dir.Path());
      Dbf->SetTableName("goods.dbf");
      Dbf->FieldDefs()->Add("ID", ftInteger, 0);
      Dbf->FieldDefs()->Add("NAME", ftString, 20);
      Dbf->FieldDefs()->Add("QTY", ftString, 10);
      Dbf->FieldDefs()->Add("PRICE", ftFloat, 10)->SetPrecision(2);
      Dbf->FieldDefs()->Add("DAY", ftDate, 0);
      Dbf->FieldDefs()->Add("OK", ftBoolean, 0);
      Dbf->SetLanguageID(201);
      Dbf->CreateTable();
      Dbf->Open();
      for (const auto& g : kGoods) {
        Dbf->Append();
        Dbf->FieldByName("ID")->SetAsInteger(g.Id);
        Dbf->FieldByName("NAME")->SetAsString(g.Name);
        Dbf->FieldByName("QTY")->SetAsString(g.Qty);
        Dbf->FieldByName("PRICE")->SetAsFloat(g.Price);
        Dbf->FieldByName("DAY")->SetAsDateTime(EncodeDate(g.Y, g.M, g.D));
        Dbf->FieldByName("OK")->SetAsBoolean(g.Ok);
        Dbf->Post();
      }
      Source->SetDataSet(Dbf.get());
    }
    Source->SetName("Goods");
  }

  // What Python makes of the SQLite table: "name=value" lines.
  std::map<std::string, std::string> Python() const {
    const std::string script =
        "import sqlite3, sys\n"
        "rows = sqlite3.connect(sys.argv[1]).execute('select name, qty, price, day from goods').fetchall()\n"
        "qty = [float(r[1]) for r in rows]; price = [r[2] for r in rows]\n"
        "days = [r[3] for r in rows]; names = [r[0] for r in rows]\n"
        "out = {'SUMQ': sum(qty), 'AVGQ': sum(qty) / len(qty), 'MINQ': min(qty), 'MAXQ': max(qty),\n"
        "       'SUMP': sum(price), 'MINP': min(price), 'MAXP': max(price), 'COUNT': len(rows),\n"
        "       'MIND': min(days), 'MAXD': max(days), 'MINN': min(names), 'MAXN': max(names)}\n"
        "for k, v in out.items(): print(k + '=' + repr(v) if isinstance(v, float) else k + '=' + str(v))\n";
    Dir.Write("oracle.py", script);
    std::map<std::string, std::string> out;
    for (const std::string& line : Words(RunCommand("/usr/bin/python3 " + ShellQuote(Dir.File("/oracle.py")) + " " +
                                                    ShellQuote(DbFile)))) {
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
  }
};

// A report over Goods whose master footer holds one memo for each text.
TOwned<TfrReport> FooterReport(const std::vector<std::pair<std::string, std::string>>& ATexts) {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btMasterData, 0, 20, "Goods");
  AddBand(page, btMasterFooter, 30, 30 * static_cast<Integer>(ATexts.size()));
  Integer y = 30;
  for (const auto& [text, format] : ATexts) {
    TfrMemoView* m = AddMemo(page, 40, y, 500, 30, text);
    m->FormatStr = format;
    y += 30;
  }
  return report;
}

TEST(ReportTotals, EveryFieldKindAgainstPython) {
  if (!HaveProgram("pdftotext") || !HavePythonModule("sqlite3")) GTEST_SKIP() << "pdftotext or python3 missing";
  for (const bool sqlite : {false, true}) {
    SCOPED_TRACE(sqlite ? "SQLite" : "DBF");
    TGoods goods(sqlite);
    const std::map<std::string, std::string> py = goods.Python();
    ASSERT_EQ(py.size(), 12u);
    // Name, expression, format; the value Python computed.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"SUMQ=[SUM([Goods.\"QTY\"])]", ""},   {"AVGQ=[AVG([Goods.\"QTY\"])]", ""},
        {"MINQ=[MIN([Goods.\"QTY\"])]", ""},   {"MAXQ=[MAX([Goods.\"QTY\"])]", ""},
        {"SUMP=[SUM([Goods.\"PRICE\"])]", ""}, {"MINP=[MIN([Goods.\"PRICE\"])]", ""},
        {"MAXP=[MAX([Goods.\"PRICE\"])]", ""}, {"COUNT=[COUNT()]", ""},
        {"MIND=[MIN([Goods.\"DAY\"])]", "yyyy-mm-dd"}, {"MAXD=[MAX([Goods.\"DAY\"])]", "yyyy-mm-dd"},
        {"MINN=[MIN([Goods.\"NAME\"])]", ""},  {"MAXN=[MAX([Goods.\"NAME\"])]", ""},
        {"PLAIN=[MIN([Goods.\"DAY\"])]", ""},
    };
    auto report = FooterReport(texts);
    ASSERT_TRUE(report->PrepareReport());
    TTempDir dir;
    const std::string pdf = dir.File("/totals.pdf");
    report->ExportToPDF(pdf);
    std::map<std::string, std::string> shown;
    for (const TPdfWord& w : PdfWords(pdf)) {
      const std::size_t eq = w.Text.find('=');
      if (eq != std::string::npos) shown[w.Text.substr(0, eq)] = w.Text.substr(eq + 1);
    }
    for (const auto& [key, value] : py) {
      SCOPED_TRACE(key);
      ASSERT_TRUE(shown.count(key)) << key;
      double want = 0, got = 0;
      if (vp_detail::frTextNumber(value, want) && key != "MIND" && key != "MAXD") {
        ASSERT_TRUE(vp_detail::frTextNumber(shown[key], got)) << shown[key];
        EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::fabs(want)));
      } else {
        EXPECT_EQ(shown[key], value);
      }
    }
    // A date shown without a format is a date in the platform's form.
    TDateTime minDay = 0;
    ASSERT_TRUE(TryEncodeDate(std::stoi(py.at("MIND").substr(0, 4)), std::stoi(py.at("MIND").substr(5, 2)),
                              std::stoi(py.at("MIND").substr(8, 2)), minDay));
    EXPECT_EQ(shown["PLAIN"], std::string(DateToStr(minDay)));

    // What cannot be added up is refused, naming the field; kinds that
    // cannot be compared too.
    for (const auto& [text, error] : std::vector<std::pair<std::string, std::string>>{
             {"[SUM([Goods.\"NAME\"])]", "SUM([Goods.\"NAME\"]): \"Гайка\" is not a number"},
             {"[AVG([Goods.\"DAY\"])]", "AVG([Goods.\"DAY\"]): \""},
             {"[MAX(IF([Goods.\"ID\"] > 2, [Goods.\"NAME\"], [Goods.\"PRICE\"]))]",
              "values of different kinds (number, text)"}}) {
      SCOPED_TRACE(text);
      auto bad = FooterReport({{text, ""}});
      const std::string got = ErrorOf([&] { bad->PrepareReport(); });
      EXPECT_EQ(got.rfind("EfrError: ", 0), 0u) << got;
      EXPECT_NE(got.find(error), std::string::npos) << got;
    }
  }
}

// Format kinds in Format: the kind in bits 24-27, the form in 16-23, the
// decimals in 8-15, the decimal separator in 0-7.
constexpr Integer Fmt(int AKind, int AForm, int ADecimals = 0, char ASeparator = 0) {
  return (AKind << 24) | (AForm << 16) | (ADecimals << 8) | static_cast<unsigned char>(ASeparator);
}

TEST(ReportFormats, EveryFormatKindOnEveryValueKind) {
  const TDateTime when = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
  const Variant number(1234.5), negative(-0.125), integer(Int64(42)), text("Тверь"), numericText("7.5"),
      date = Variant::FromDate(when), dateText("2024-03-05"), yes(true), no(false);
  const struct {
    Variant Value;
    Integer Format;
    const char* FormatStr;
    const char* Shown;
  } cases[] = {
      // Text: as it is, or by the value's own kind with a FormatStr.
      {number, 0, "", "1234.5"},
      {text, 0, "", "Тверь"},
      {number, 0, "0.000", "1234.500"},
      {date, 0, "yyyy-mm-dd", "2024-03-05"},
      {yes, 0, "Да;Нет", "Да"},
      {no, 0, "Да;Нет", "Нет"},
      {text, 0, "0.00", "Тверь"},
      // A number's picture shows a date as its day count and a text that
      // is a number as the number; a date's picture shows a date.
      {Variant::FromDate(EncodeDate(2024, 2, 29)), 0, "0.00", "45351.00"},
      {date, 0, "#,##0.000", "45,356.588"},
      {Variant("1234.5"), 0, "#,##0.00", "1,234.50"},
      {numericText, 0, "0.00;(0.00)", "7.50"},
      {dateText, 0, "0.00", "2024-03-05"},
      {date, 0, "\"0\" yyyy", "0 2024"},
      // A Currency from its exact value (Free Pascal's FormatFloat goes
      // through Extended: 922337203685477.5800).
      {Variant(Currency{INT64_MAX}), 0, "0.0000", "922337203685477.5807"},
      {Variant(Currency{INT64_MIN + 1}), 0, "#,##0.000", "-922,337,203,685,477.581"},
      {Variant(Currency{123456789}), 0, "0.00", "12345.68"},
      {Variant(Currency{INT64_MAX}), Fmt(1, 1, 4), "", "922337203685477.5807"},
      {Variant(Currency{INT64_MAX}), Fmt(1, 3, 2), "", "922,337,203,685,477.58"},
      {Variant(Currency{INT64_MAX}), Fmt(1, 4), "0.0", "922337203685477.6"},
      // Numbers: general, fixed, thousands as needed, thousands fixed, own.
      {number, Fmt(1, 0), "", "1234.5"},
      {number, Fmt(1, 1, 2), "", "1234.50"},
      {number, Fmt(1, 2), "", "1,234.5"},
      {number, Fmt(1, 3, 2), "", "1,234.50"},
      {number, Fmt(1, 4), "#,##0.000", "1,234.500"},
      {number, Fmt(1, 1, 2, ','), "", "1234,50"},
      {negative, Fmt(1, 1, 1), "", "-0.1"},
      {integer, Fmt(1, 1, 2), "", "42.00"},
      {numericText, Fmt(1, 1, 2), "", "7.50"},
      {text, Fmt(1, 1, 2), "", "Тверь"},
      // Dates.
      {date, Fmt(2, 0), "", "05.03.24"},
      {date, Fmt(2, 1), "", "05.03.2024"},
      {date, Fmt(2, 2), "", "5 Mar 2024"},
      {date, Fmt(2, 3), "", "5 March 2024"},
      {date, Fmt(2, 4), "yyyy mm dd", "2024 03 05"},
      {dateText, Fmt(2, 1), "", "05.03.2024"},
      // A date's text in the platform's short form is no ISO date of the
      // year 17.
      {Variant("17-12-26"), Fmt(2, 1), "", "17.12.2026"},
      {Variant("5-3-24"), Fmt(2, 4), "yyyy-mm-dd", "2024-03-05"},
      {text, Fmt(2, 1), "", "Тверь"},
      // Times.
      {date, Fmt(3, 0), "", "14:07:09"},
      {date, Fmt(3, 1), "", "14:07:09"},
      {date, Fmt(3, 2), "", "14:07"},
      {date, Fmt(3, 3), "", "14:07"},
      {date, Fmt(3, 4), "hh.nn", "14.07"},
      // Booleans: the false and true texts of each form; the own form is
      // "true text;false text".
      {yes, Fmt(4, 0), "", "1"},
      {no, Fmt(4, 0), "", "0"},
      {yes, Fmt(4, 1), "", "Yes"},
      {no, Fmt(4, 1), "", "No"},
      {yes, Fmt(4, 2), "", "x"},
      {no, Fmt(4, 2), "", "_"},
      {yes, Fmt(4, 3), "", "True"},
      {no, Fmt(4, 3), "", "False"},
      {yes, Fmt(4, 4), "Да;Нет", "Да"},
      {no, Fmt(4, 4), "Да;Нет", "Нет"},
      {integer, Fmt(4, 1), "", "Yes"},
      {Variant(Int64(0)), Fmt(4, 1), "", "No"},
      // Thousands as needed: the digits the general form shows, grouped
      // (a double near 99999999.99 is no 99999999.989999995).
      {Variant(99999999.99), Fmt(1, 2), "", "99,999,999.99"},
      {Variant(-1234567.125), Fmt(1, 2), "", "-1,234,567.125"},
      {Variant(0.1), Fmt(1, 2), "", "0.1"},
      {Variant(999.0), Fmt(1, 2), "", "999"},
      {Variant(1e300), Fmt(1, 2), "", "1E300"},
      // A number that is none or infinite shows its own text under every
      // format (none can show it); a number beyond the dates under a date
      // or time format shows as the number it is.
      {Variant(std::nan("")), Fmt(1, 0), "", "Nan"},
      {Variant(std::nan("")), Fmt(1, 2), "", "Nan"},
      {Variant(HUGE_VAL), Fmt(1, 1, 2), "", "+Inf"},
      {Variant(-HUGE_VAL), Fmt(1, 3, 2), "", "-Inf"},
      {Variant(std::nan("")), Fmt(1, 4), "0.00", "Nan"},
      {Variant(HUGE_VAL), 0, "0.00", "+Inf"},
      {Variant(std::nan("")), Fmt(2, 1), "", "Nan"},
      {Variant(HUGE_VAL), Fmt(3, 0), "", "+Inf"},
      {Variant(1.5e19), Fmt(2, 1), "", "1.5E19"},
      {Variant(-7e5), Fmt(2, 4), "yyyy-mm-dd", "-700000"},
      {Variant::FromDate(2958465.99999), Fmt(2, 4), "yyyy-mm-dd hh:nn", "9999-12-31 23:59"},
      {Variant::FromDate(-693593), Fmt(2, 1), "", "01.01.0001"},
      {Variant::FromDate(0), 0, "yyyy-mm-dd", "1899-12-30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(VarToStr(c.Value) + " " + IntToHex(c.Format, 8) + " " + c.FormatStr);
    EXPECT_EQ(vp_detail::frFormatValue(c.Value, c.Format, c.FormatStr), c.Shown);
  }
}

// The day and the time of day are date-times: the view's format shows
// them and the next day is DATE + 1.
TEST(ReportFormats, TheDayAndTheTimeAreDates) {
  const TDateTime today = Date();
  const struct {
    const char* Text;
    Integer Format;
    const char* FormatStr;
    AnsiString Shown;
  } cases[] = {
      {"[DATE]", 0, "", DateToStr(today)},
      {"[DATE]", 0, "yyyy-mm-dd", FormatDateTime("yyyy-mm-dd", today)},
      {"[DATE]", Fmt(2, 1), "", FormatDateTime("dd.mm.yyyy", today)},
      {"[DATE + 1]", Fmt(2, 3), "", FormatDateTime("d mmmm yyyy", today + 1)},
      {"[TIME]", Fmt(2, 1), "", "30.12.1899"},
      {"[DATE] x", 0, "", DateToStr(today) + " x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text + std::string(" ") + c.FormatStr);
    auto report = MakeOwned<TfrReport>(nullptr);
    TfrPage* page = AddPage(report.get());
    AddBand(page, btReportTitle, 0, 30);
    TfrMemoView* m = AddMemo(page, 40, 0, 300, 30, c.Text);
    m->Format = c.Format;
    m->FormatStr = c.FormatStr;
    ASSERT_TRUE(report->PrepareReport());
    if (Date() != today) GTEST_SKIP() << "the day changed";
    EXPECT_EQ(Trim(report->EMFPages()->Pages(0).Views.back()->Memo()->Text()), c.Shown);
  }
}

// The formats as a report applies them: to each value of a memo's text,
// from a DBF table's fields, and Format as a report file gives it.
TEST(ReportFormats, ViewsFormatTheirValuesFromFieldsAndFiles) {
  TGoods goods(false);
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btMasterData, 0, 30, "Goods");
  const struct {
    const char* Text;
    Integer Format;
    const char* FormatStr;
  } memos[] = {
      {"[Goods.\"OK\"]", 0, "Да;Нет"},
      {"[Goods.\"DAY\"]", 0, "yyyy-mm-dd"},
      {"[Goods.\"PRICE\"] за [Goods.\"QTY\"]", Fmt(1, 1, 2), ""},
      {"[Goods.\"DAY\"]", Fmt(2, 3), ""},
      {"[Goods.\"OK\"]", Fmt(4, 1), ""},
  };
  Integer x = 0;
  for (const auto& m : memos) {
    TfrMemoView* v = AddMemo(page, x, 0, 150, 30, m.Text);
    v->Format = m.Format;
    v->FormatStr = m.FormatStr;
    x += 150;
  }
  // Through a report file and back: Format is read and used.
  TTempDir dir;
  report->SaveToXMLFile(dir.File("/formats.lrf"));
  auto loaded = MakeOwned<TfrReport>(nullptr);
  loaded->LoadFromXMLFile(dir.File("/formats.lrf"));
  ASSERT_TRUE(loaded->PrepareReport());
  const TfrPreparedPage& p = loaded->EMFPages()->Pages(0);
  ASSERT_EQ(p.Views.size(), 5u * std::size(kGoods));
  for (std::size_t r = 0; r < std::size(kGoods); ++r) {
    const auto& g = kGoods[r];
    auto text = [&](std::size_t i) { return std::string(Trim(p.Views[r * 5 + i]->Memo()->Text())); };
    EXPECT_EQ(text(0), g.Ok ? "Да" : "Нет");
    EXPECT_EQ(text(1), std::string(FormatDateTime("yyyy-mm-dd", EncodeDate(g.Y, g.M, g.D))));
    EXPECT_EQ(text(2), std::string(FloatToStrF(g.Price, ffFixed, 15, 2) + " за " +
                                   FloatToStrF(std::stod(g.Qty), ffFixed, 15, 2)));
    EXPECT_EQ(text(3), std::string(FormatDateTime("d mmmm yyyy", EncodeDate(g.Y, g.M, g.D))));
    EXPECT_EQ(text(4), g.Ok ? "Yes" : "No");
  }
}

// Each total over lists of each kind: no records, one, records with NULLs,
// records that are all NULL; over numbers, texts holding numbers and dates.
// As SQL takes them, NULLs count in COUNT() (records) and nowhere else;
// SUM of nothing is 0, AVG, MIN and MAX of nothing print nothing.
TEST(ReportTotals, EachTotalOverEmptyOneAndNullRows) {
  const struct {
    const char* Name;
    std::vector<const char*> Rows;  // "n, d, t" of each record, SQL literals
    std::map<std::string, std::string> Shown;
  } lists[] = {
      {"no records", {},
       {{"SUMN", "0"}, {"AVGN", ""}, {"MINN", ""}, {"MAXN", ""}, {"CNT", "0"}, {"SUMT", "0"}, {"AVGT", ""},
        {"MINT", ""}, {"MAXT", ""}, {"MIND", ""}, {"MAXD", ""}}},
      {"one record", {"7.5, '2024-03-05', '7.5'"},
       {{"SUMN", "7.5"}, {"AVGN", "7.5"}, {"MINN", "7.5"}, {"MAXN", "7.5"}, {"CNT", "1"}, {"SUMT", "7.5"},
        {"AVGT", "7.5"}, {"MINT", "7.5"}, {"MAXT", "7.5"}, {"MIND", "2024-03-05"}, {"MAXD", "2024-03-05"}}},
      {"NULLs among them",
       {"4, NULL, NULL", "NULL, '2024-03-05', '12'", "2, '2023-12-31', NULL", "NULL, NULL, ' 0.5'"},
       {{"SUMN", "6"}, {"AVGN", "3"}, {"MINN", "2"}, {"MAXN", "4"}, {"CNT", "4"}, {"SUMT", "12.5"},
        {"AVGT", "6.25"}, {"MINT", "0.5"}, {"MAXT", "12"}, {"MIND", "2023-12-31"}, {"MAXD", "2024-03-05"}}},
      {"all NULL", {"NULL, NULL, NULL", "NULL, NULL, NULL"},
       {{"SUMN", "0"}, {"AVGN", ""}, {"MINN", ""}, {"MAXN", ""}, {"CNT", "2"}, {"SUMT", "0"}, {"AVGT", ""},
        {"MINT", ""}, {"MAXT", ""}, {"MIND", ""}, {"MAXD", ""}}},
  };
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"SUMN=[SUM([Rows.\"N\"])]", ""},  {"AVGN=[AVG([Rows.\"N\"])]", ""},
      {"MINN=[MIN([Rows.\"N\"])]", ""},  {"MAXN=[MAX([Rows.\"N\"])]", ""},
      {"CNT=[COUNT()]", ""},             {"SUMT=[SUM([Rows.\"T\"])]", ""},
      {"AVGT=[AVG([Rows.\"T\"])]", ""},  {"MINT=[MIN([Rows.\"T\"])]", ""},
      {"MAXT=[MAX([Rows.\"T\"])]", ""},  {"MIND=[MIN([Rows.\"D\"])]", "yyyy-mm-dd"},
      {"MAXD=[MAX([Rows.\"D\"])]", "yyyy-mm-dd"},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.Name);
    TTempDir dir;
    auto connection = MakeOwned<TZConnection>(nullptr);
    connection->SetProtocol("sqlite-3");
    connection->SetDatabase(dir.File("/rows.db"));
    connection->Connect();
    connection->ExecuteDirect("create table rows (id integer, n real, d date, t text)");
    Integer id = 0;
    for (const char* row : list.Rows)
      connection->ExecuteDirect(Format("insert into rows values (%d, %s)", {++id, AnsiString(row)}));
    auto query = MakeOwned<TZQuery>(nullptr);
    query->SetConnection(connection.get());
    query->SQL()->SetText("select n, d, t from rows order by id");
    query->Open();
    auto source = MakeOwned<TfrDBDataSet>(nullptr);
    source->SetDataSet(query.get());
    source->SetName("Rows");
    auto report = MakeOwned<TfrReport>(nullptr);
    TfrPage* page = AddPage(report.get());
    AddBand(page, btMasterData, 0, 20, "Rows");
    AddBand(page, btMasterFooter, 30, 30 * static_cast<Integer>(texts.size()));
    Integer y = 30;
    for (const auto& [text, format] : texts) {
      AddMemo(page, 40, y, 500, 30, text)->FormatStr = format;
      y += 30;
    }
    ASSERT_TRUE(report->PrepareReport());
    std::map<std::string, std::string> shown;
    for (Integer p = 0; p < report->EMFPages()->Count(); ++p)
      for (const auto& v : report->EMFPages()->Pages(p).Views) {
        const std::string text = Trim(v->Memo()->Text());
        const std::size_t eq = text.find('=');
        if (eq != std::string::npos) shown[text.substr(0, eq)] = text.substr(eq + 1);
      }
    EXPECT_EQ(shown, list.Shown);
  }
}

// SUM over whole numbers is exact while each value is whole and the sum
// fits Int64, and shows as an integer; past that it goes on in Double.
// (Python: sum() of the same values.)
TEST(ReportTotals, WholeNumbersAddUpExactly) {
  const struct {
    std::vector<const char*> Rows;  // "n" of each record, SQL literals
    const char* Sum;
    const char* Avg;
  } lists[] = {
      {{"9007199254740993", "1"}, "9007199254740994", "4.5035996273705E15"},
      {{"-9223372036854775807", "-1", "5"}, "-9223372036854775803", "-3.07445734561826E18"},
      {{"9223372036854775807", "1"}, "9.22337203685478E18", "4.61168601842739E18"},
      {{"9007199254740993", "0.5"}, "9.00719925474099E15", "4.5035996273705E15"},
      {{"3", "'12'", "0.25"}, "15.25", "5.08333333333333"},
      {{"3", "'12'"}, "15", "7.5"},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.Sum);
    TTempDir dir;
    auto connection = MakeOwned<TZConnection>(nullptr);
    connection->SetProtocol("sqlite-3");
    connection->SetDatabase(dir.File("/rows.db"));
    connection->Connect();
    connection->ExecuteDirect("create table rows (id integer, n integer)");
    Integer id = 0;
    for (const char* row : list.Rows)
      connection->ExecuteDirect(Format("insert into rows values (%d, %s)", {++id, AnsiString(row)}));
    auto query = MakeOwned<TZQuery>(nullptr);
    query->SetConnection(connection.get());
    query->SQL()->SetText("select n from rows order by id");
    query->Open();
    auto source = MakeOwned<TfrDBDataSet>(nullptr);
    source->SetDataSet(query.get());
    source->SetName("Rows");
    auto report = MakeOwned<TfrReport>(nullptr);
    TfrPage* page = AddPage(report.get());
    AddBand(page, btMasterData, 0, 20, "Rows");
    AddBand(page, btMasterFooter, 30, 60);
    AddMemo(page, 40, 30, 500, 30, "[SUM([Rows.\"N\"])]");
    AddMemo(page, 40, 60, 500, 30, "[AVG([Rows.\"N\"])]");
    ASSERT_TRUE(report->PrepareReport());
    const auto& views = report->EMFPages()->Pages(0).Views;
    ASSERT_GE(views.size(), 2u);
    EXPECT_EQ(Trim(views[views.size() - 2]->Memo()->Text()), list.Sum);
    EXPECT_EQ(Trim(views.back()->Memo()->Text()), list.Avg);
  }
}

}  // namespace
