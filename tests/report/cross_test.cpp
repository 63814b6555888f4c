// Cross bands: a report whose master rows are crossed by the records of a
// second dataset (months across the page): the cells repeat to the right
// once for each month, the cross header stays, the cross footer follows the
// last month with the row's total, the master footer totals each month;
// months wider than the page go on a second sheet beside each page; the
// band types go into both report files and come back; the PDF holds the
// texts in their rows and columns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "dbf/xdbf.h"
#include "platform/classes/streams.h"
#include "platform/report/report.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

// Two DBF tables in code page 1251: people (NAME, AMOUNT 10, 20, 30 ...)
// and months (NAME, K 1, 2, 3 ...), with the report datasets "People" and
// "Months" over them.
struct TCrossTables {
  TTempDir Dir;
  TOwned<TxDbf> People{new TxDbf(nullptr)}, Months{new TxDbf(nullptr)};
  TOwned<TfrDBDataSet> PeopleSource{new TfrDBDataSet(nullptr)}, MonthSource{new TfrDBDataSet(nullptr)};
  TCrossTables(int APeople, int AMonths) {
    static const char* const kCrossMonths[] = {"Январь", "Февраль", "Март",    "Апрель", "Май",
                                                "Июнь",   "Июль",    "Август", "Сентябрь"};
    auto make = [&](TxDbf* ATable, const char* AName, const char* ANumber) {
      ATable->SetFilePath(Dir.Path());
      ATable->SetTableName(AName);
      ATable->FieldDefs()->Add("NAME", ftString, 20);
      ATable->FieldDefs()->Add(ANumber, ftInteger, 0);
      ATable->SetLanguageID(201);
      ATable->CreateTable();
      ATable->Open();
    };
    make(People.get(), "people.dbf", "AMOUNT");
    for (int i = 1; i <= APeople; ++i) {
      People->Append();
      People->FieldByName("NAME")->SetAsString("Сотрудник " + std::to_string(i));
      People->FieldByName("AMOUNT")->SetAsInteger(10 * i);
      People->Post();
    }
    make(Months.get(), "months.dbf", "K");
    for (int i = 1; i <= AMonths; ++i) {
      Months->Append();
      Months->FieldByName("NAME")->SetAsString(kCrossMonths[(i - 1) % 9]);
      Months->FieldByName("K")->SetAsInteger(i);
      Months->Post();
    }
    PeopleSource->SetName("People");
    PeopleSource->SetDataSet(People.get());
    MonthSource->SetName("Months");
    MonthSource->SetDataSet(Months.get());
  }
};

// The cross-tab report: title, master header, data and footer over People,
// a page footer; cross header (x 40, 160 wide), cross data over Months
// (x 200, 100 wide) and cross footer (x 300, 100 wide).
void BuildCrossReport(TfrReport* AReport) {
  AReport->Pages()->Add();
  TfrPage* page = AReport->Pages()->Pages(0);
  auto band = [&](TfrBandType AType, Integer AX, Integer AY, Integer AW, Integer AH, const char* ADataSet) {
    auto* b = new TfrBandView(page);
    b->BandType = AType;
    b->Name = BandTypeName(AType).substr(2);
    b->DataSet = ADataSet;
    b->x = AX;
    b->y = AY;
    b->dx = AW;
    b->dy = AH;
  };
  auto memo = [&](Integer AX, Integer AY, Integer AW, const char* AText) {
    auto* m = new TfrMemoView(page);
    m->x = AX;
    m->y = AY;
    m->dx = AW;
    m->dy = 20;
    m->Memo()->SetText(AText);
    return m;
  };
  band(btReportTitle, 0, 40, 718, 30, "");
  memo(40, 40, 600, "Выручка по месяцам");
  band(btMasterHeader, 0, 100, 718, 20, "");
  memo(40, 100, 160, "Имя");
  memo(200, 100, 100, "[Months.\"NAME\"] [LINE#]");
  memo(300, 100, 100, "Итого");
  band(btMasterData, 0, 140, 718, 20, "People");
  memo(40, 140, 160, "[People.\"NAME\"]");
  memo(200, 140, 100, "[AMOUNT * K]");
  memo(300, 140, 100, "[SUM(People.\"AMOUNT\" * Months.\"K\")]");
  band(btMasterFooter, 0, 180, 718, 20, "");
  memo(40, 180, 160, "Всего");
  memo(200, 180, 100, "[SUM(People.\"AMOUNT\" * Months.\"K\")]");
  memo(300, 180, 100, "[SUM(People.\"AMOUNT\" * Months.\"K\")]");
  band(btPageFooter, 0, 1000, 718, 20, "");
  memo(40, 1000, 300, "Лист [PAGE#] из [TOTALPAGES]");
  band(btCrossHeader, 40, 0, 160, 1100, "");
  band(btCrossData, 200, 0, 100, 1100, "Months");
  band(btCrossFooter, 300, 0, 100, 1100, "");
}

struct TCrossPlace {
  std::string Text;
  Integer X, Y;
};

std::vector<TCrossPlace> CrossPlaces(TfrReport* AReport, int APage) {
  std::vector<TCrossPlace> out;
  for (const auto& v : AReport->EMFPages()->Pages(APage).Views)
    out.push_back({Trim(v->Memo()->Text()), v->x, v->y});
  return out;
}

// The place of the view with that text on the sheet; X -1 when none.
TCrossPlace CrossFind(TfrReport* AReport, int APage, const std::string& AText) {
  for (const auto& p : CrossPlaces(AReport, APage))
    if (p.Text == AText) return p;
  return {AText, -1, -1};
}

TEST(ReportCross, CellsRepeatAcrossForEachCrossRecord) {
  TCrossTables tables(3, 3);
  auto report = MakeOwned<TfrReport>(nullptr);
  BuildCrossReport(report.get());
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(report->EMFPages()->Count(), 1);
  const Integer top = report->Pages()->Pages(0)->TopMargin();
  const Integer bottom = report->Pages()->Pages(0)->BottomMargin();
  // Rows: the title at the top, the header 30 below, the people from 50,
  // the footer at 110; columns: names at 40, months from 200, totals after.
  const struct {
    Integer X, Y;
    const char* Text;
  } kCases[] = {
      {40, 0, "Выручка по месяцам"},
      {40, 30, "Имя"},          {200, 30, "Январь 1"}, {300, 30, "Февраль 2"}, {400, 30, "Март 3"}, {500, 30, "Итого"},
      {40, 50, "Сотрудник 1"},  {200, 50, "10"},       {300, 50, "20"},        {400, 50, "30"},     {500, 50, "60"},
      {40, 90, "Сотрудник 3"},  {200, 90, "30"},       {300, 90, "60"},        {400, 90, "90"},     {500, 90, "180"},
      {40, 110, "Всего"},       {200, 110, "60"},      {300, 110, "120"},      {400, 110, "180"},   {500, 110, "360"},
  };
  const auto places = CrossPlaces(report.get(), 0);
  auto at = [&](Integer AX, Integer AY) {
    std::string found;
    for (const auto& p : places)
      if (p.X == AX && p.Y == AY) found += (found.empty() ? "" : "|") + p.Text;
    return found;
  };
  for (const auto& c : kCases) EXPECT_EQ(at(c.X, top + c.Y), c.Text) << c.X << "," << c.Y;
  EXPECT_EQ(at(40, bottom - 20), "Лист 1 из 1");
  // Five texts in each of the five rows, the title and the page footer.
  EXPECT_EQ(places.size(), 5u * 5 + 2);
}

// Seven months do not fit beside the names: five go on the first sheet,
// two and the totals on a second sheet beside it, which repeats the names,
// the title and the page footer (with its own number).
TEST(ReportCross, WideColumnsGoOnASheetBesideThePage) {
  TCrossTables tables(2, 7);
  auto report = MakeOwned<TfrReport>(nullptr);
  BuildCrossReport(report.get());
  TfrPage* page = report->Pages()->Pages(0);
  ASSERT_LT(page->RightMargin(), 800);
  ASSERT_GE(page->RightMargin(), 700);
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(report->EMFPages()->Count(), 2);
  const Integer top = page->TopMargin();
  EXPECT_EQ(CrossFind(report.get(), 0, "Май 5").X, 600);
  EXPECT_EQ(CrossFind(report.get(), 0, "Июнь 6").X, -1);
  EXPECT_EQ(CrossFind(report.get(), 0, "Итого").X, -1);
  EXPECT_EQ(CrossFind(report.get(), 0, "Лист 1 из 2").X, 40);
  EXPECT_EQ(CrossFind(report.get(), 1, "Июнь 6").X, 200);
  EXPECT_EQ(CrossFind(report.get(), 1, "Июль 7").X, 300);
  EXPECT_EQ(CrossFind(report.get(), 1, "Итого").X, 400);
  EXPECT_EQ(CrossFind(report.get(), 1, "Сотрудник 2").Y, top + 70);
  EXPECT_EQ(CrossFind(report.get(), 1, "Выручка по месяцам").X, 40);
  EXPECT_EQ(CrossFind(report.get(), 1, "Лист 2 из 2").X, 40);
  // 10 * (1 + ... + 7) and 30 * 7.
  EXPECT_EQ(CrossFind(report.get(), 1, "280").X, 400);
  EXPECT_EQ(CrossFind(report.get(), 1, "210").X, 300);
  EXPECT_EQ(CrossFind(report.get(), 1, "840").X, 400);
}

// No cross records: the cross footer takes the place of the first column;
// a cross band over the data band's own dataset is refused.
TEST(ReportCross, NoCrossRecordsAndTheDataBandsOwnDataset) {
  TCrossTables tables(2, 0);
  auto report = MakeOwned<TfrReport>(nullptr);
  BuildCrossReport(report.get());
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(CrossFind(report.get(), 0, "Итого").X, 200);
  EXPECT_EQ(CrossFind(report.get(), 0, "Сотрудник 2").X, 40);
  EXPECT_EQ(CrossFind(report.get(), 0, "0").X, 200);  // the row totals of nothing
  TfrPage* page = report->Pages()->Pages(0);
  for (Integer i = 0; i < page->Count(); ++i)
    if (auto* b = dynamic_cast<TfrBandView*>(page->Objects(i)); b && b->BandType == btCrossData) b->DataSet = "People";
  try {
    report->PrepareReport();
    ADD_FAILURE() << "prepared";
  } catch (RaisedException& e) {
    EXPECT_NE(std::string(e.Object()->Message()).find("dataset of the data band"), std::string::npos)
        << e.Object()->Message();
  }
}

// The cross band types go into the XML and binary files and come back,
// and the report read back prepares the same sheets.
TEST(ReportCross, BandTypesInBothReportFiles) {
  TCrossTables tables(2, 3);
  auto report = MakeOwned<TfrReport>(nullptr);
  BuildCrossReport(report.get());
  ASSERT_TRUE(report->PrepareReport());
  const auto expected = CrossPlaces(report.get(), 0);
  TTempDir dir;
  const std::string xml = dir.File("/cross.lrf"), binary = dir.File("/cross.frf");
  report->SaveToXMLFile(xml);
  report->SaveToFile(binary);
  const std::string text = ReadFileBytes(xml);
  for (const char* s : {"\"btCrossHeader\"", "\"btCrossData\"", "\"btCrossFooter\""})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  // A file naming the band types by their ordinals (18, 19, 20) reads the same.
  std::string numbered = text;
  for (const auto& [name, number] : {std::pair<std::string, std::string>{"\"btCrossHeader\"", "\"18\""},
                                     {"\"btCrossData\"", "\"19\""},
                                     {"\"btCrossFooter\"", "\"20\""}})
    numbered.replace(numbered.find(name), name.size(), number);
  const std::string byNumber = dir.File("/numbered.lrf");
  WriteFileBytes(byNumber, numbered);
  for (const std::string& file : {xml, binary, byNumber}) {
    auto again = MakeOwned<TfrReport>(nullptr);
    again->LoadFromFile(file);
    ASSERT_TRUE(again->PrepareReport()) << file;
    const auto got = CrossPlaces(again.get(), 0);
    ASSERT_EQ(got.size(), expected.size()) << file;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Text, expected[i].Text) << file << " " << i;
      EXPECT_EQ(got[i].X, expected[i].X) << file << " " << i;
      EXPECT_EQ(got[i].Y, expected[i].Y) << file << " " << i;
    }
  }
}

// The PDF of the cross-tab: each row of the table is one line of the text
// with the month's values in their columns.
TEST(ReportCross, PdfHoldsTheCrossedTextsInTheirRows) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  TCrossTables tables(3, 3);
  auto report = MakeOwned<TfrReport>(nullptr);
  BuildCrossReport(report.get());
  ASSERT_TRUE(report->PrepareReport());
  TTempDir dir;
  const std::string pdf = dir.File("/cross.pdf");
  report->ExportToPDF(pdf);
  const std::string text = RunCommand("pdftotext -layout " + ShellQuote(pdf) + " -");
  for (const char* row : {"Имя +Январь 1 +Февраль 2 +Март 3 +Итого", "Сотрудник 1 +10 +20 +30 +60",
                          "Сотрудник 3 +30 +60 +90 +180", "Всего +60 +120 +180 +360"})
    EXPECT_TRUE(std::regex_search(text, std::regex(row))) << row << "\n" << text;
  if (const char* keep = std::getenv("VARNEL_KEEP_CROSS_PDF"))
    std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
