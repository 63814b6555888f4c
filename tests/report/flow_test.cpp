// How the bands flow down the sheets, held to the words pdftotext reads
// from the PDF with their places: lists, details and groups down the page's
// columns, every record once and in order, each header and footer in the
// column it stands in; group conditions and totals that name what nothing
// knows, and errors that name their band and object; footers left out by
// their scripts; record numbers in group headers; page bands that stretch
// or leave no room; stretched bands cut across the columns or ending with
// their texts; pages without margins; totals of what is not shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/report/report.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "tests/report/report_pdf.h"
#include "tests/report/report_views.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace report_flow {
namespace {

using namespace test_support;

constexpr double kPt = 0.75;  // points in a report pixel
constexpr Integer kStep = 359;  // a column's place in two columns of an A4 page: (794 - 2 * 38) / 2

struct TDoc {
  TOwned<TfrReport> Report = MakeOwned<TfrReport>(nullptr);
  TfrPage* Page = AddPage(Report.get());
  // A band named AName of AType at AY, 30 high, over ADataSet, with a memo
  // of AText (none for "") at x 40, named AName + "Memo".
  TfrBandView* Band(TfrBandType AType, const AnsiString& AName, Integer AY, const AnsiString& AText,
                    const AnsiString& ADataSet = "") {
    TfrBandView* b = AddBand(Page, AType, AY, 30, ADataSet);
    b->Name = AName;
    if (!AText.empty()) AddMemo(Page, 40, AY, 120, 30, AText)->Name = AName + "Memo";
    return b;
  }
  std::vector<std::vector<TPdfWord>> Pdf() {
    EXPECT_TRUE(Report->PrepareReport());
    TTempDir dir;
    const std::string pdf = dir.File("/flow.pdf");
    Report->ExportToPDF(pdf);
    return PdfPages(pdf);
  }
  std::string Error() { return ErrorOf([&] { Report->PrepareReport(); }); }
};

std::string All(const std::vector<std::vector<TPdfWord>>& APages) {
  std::string out;
  for (const auto& page : APages) out += (out.empty() ? "" : " | ") + JoinWords(page);
  return out;
}

// Down the columns on a sheet 400 pixels high (ten bands of 30 a column):
// the words of each page column by column, each "..cN" standing in column
// N; the words without their column marks, and the number of pages.
struct TColumnsCase {
  const char* Name;
  std::function<void(TDoc&)> Build;
  std::string Expected;  // the words, column mark left out
  std::size_t Pages;
};

TEST(ReportFlow, ListsDetailsAndGroupsGoDownTheColumns) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  // Six orders of two lines each, each order closed by its count.
  std::string orders;
  for (int m = 1; m <= 6; ++m) orders += "M" + std::to_string(m) + " D1 D2 DF2 ";
  // Fourteen rows in groups of three, each group closed by its count.
  std::string groups;
  for (int r = 1; r <= 14; ++r) {
    if ((r - 1) % 3 == 0) groups += "G" + std::to_string((r - 1) / 3) + " ";
    groups += "M" + std::to_string(r) + " ";
    if (r % 3 == 0 || r == 14) groups += "GF" + std::to_string(r % 3 == 0 ? 3 : 2) + " ";
  }
  const TColumnsCase cases[] = {
      {"master and detail",
       [](TDoc& D) {
         D.Band(btMasterHeader, "MH", 0, "MHc[COLUMN#]");
         D.Band(btMasterData, "MD", 40, "M[LINE#]c[COLUMN#]", "6");
         D.Band(btDetailData, "DD", 80, "D[LINE#]c[COLUMN#]", "2");
         D.Band(btDetailFooter, "DF", 120, "DF[COUNT()]c[COLUMN#]");
         D.Band(btMasterFooter, "MF", 160, "MF[COUNT()]c[COLUMN#]");
       },
       "MH " + orders + "MF6", 2},
      {"groups",
       [](TDoc& D) {
         D.Band(btGroupHeader, "GH", 0, "G[([LINE#] - 1) div 3]c[COLUMN#]")->Condition = "([LINE#] - 1) div 3";
         D.Band(btMasterData, "MD", 40, "M[LINE#]c[COLUMN#]", "14");
         D.Band(btGroupFooter, "GF", 80, "GF[COUNT()]c[COLUMN#]");
       },
       groups.substr(0, groups.size() - 1), 2},
  };
  for (const TColumnsCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc d;
    d.Page->Height = 400;
    d.Page->ColCount = 2;
    c.Build(d);
    const auto pages = d.Pdf();
    EXPECT_EQ(pages.size(), c.Pages) << All(pages);
    std::string words;
    for (const auto& page : pages) {
      std::vector<TPdfWord> down = page;
      // Column by column, each from the top.
      std::stable_sort(down.begin(), down.end(), [](const TPdfWord& a, const TPdfWord& b) {
        return (a.X0 > kStep * kPt) < (b.X0 > kStep * kPt);
      });
      for (const TPdfWord& w : down) {
        const std::size_t mark = w.Text.rfind('c');
        ASSERT_NE(mark, std::string::npos) << w.Text;
        const int column = w.X0 > kStep * kPt ? 2 : 1;
        EXPECT_EQ(w.Text.substr(mark + 1), std::to_string(column)) << w.Text << " at " << w.X0;
        EXPECT_NEAR(w.X0, (40 + (column - 1) * kStep) * kPt, 4) << w.Text;
        words += (words.empty() ? "" : " ") + w.Text.substr(0, mark);
      }
    }
    EXPECT_EQ(words, c.Expected);
  }
}

// Columns that start too low on a page for their first band start on the
// next page: no band runs past the page's bottom.
TEST(ReportFlow, ColumnsStartingLowGoOnTheNextPage) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  for (const TLayoutOrder order : {loColumns, loRows}) {
    SCOPED_TRACE(order == loColumns ? "down" : "across");
    TDoc d;
    d.Page->Height = 400;
    d.Page->ColCount = 2;
    d.Page->LayoutOrder = order;
    d.Band(btReportTitle, "T", 0, "T")->dy = 300;
    d.Band(btMasterData, "MD", 310, "M[LINE#]", "3")->dy = 100;
    const auto pages = d.Pdf();
    EXPECT_EQ(All(pages), "T | M1 M2 M3");
    for (Integer p = 0; p < d.Report->EMFPages()->Count(); ++p)
      for (const auto& v : d.Report->EMFPages()->Pages(p).Views) EXPECT_LE(v->y + v->dy, 400 - 38) << v->Name;
  }
}

// A stretched detail band taller than a column goes on down the next
// column, and from the last column on the next page: every word once, in
// order, none below the page's bottom.
TEST(ReportFlow, AStretchedBandGoesOnDownTheColumns) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  TDoc d;
  d.Page->Height = 300;
  d.Page->ColCount = 2;
  d.Band(btMasterData, "MD", 0, "M[LINE#]", "2");
  TfrBandView* b = d.Band(btDetailData, "DD", 40, "", "1");
  b->Stretched = true;
  std::string text, expected;
  for (int i = 1; i <= 60; ++i) text += "w" + std::to_string(i) + " ";
  AddMemo(d.Page, 40, 40, 100, 30, text)->Stretched = true;
  std::string words;
  const auto pages = d.Pdf();
  for (const auto& page : pages) {
    std::vector<TPdfWord> down = page;
    std::stable_sort(down.begin(), down.end(), [](const TPdfWord& a, const TPdfWord& b) {
      return (a.X0 > kStep * kPt) < (b.X0 > kStep * kPt);
    });
    for (const TPdfWord& w : down) {
      words += w.Text + " ";
      EXPECT_LE(w.Y1, (300 - 38) * kPt) << w.Text;
    }
  }
  EXPECT_EQ(words, "M1 " + text + "M2 " + text);
  EXPECT_GE(pages.size(), 2u);
}

// Across the columns a stretched record taller than the page goes on at
// the top of the next page in its own column: every word once, in order,
// none below the page's bottom.
TEST(ReportFlow, AStretchedRecordGoesOnAcrossThePages) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  TDoc d;
  d.Page->Height = 300;
  d.Page->ColCount = 2;
  d.Page->LayoutOrder = loRows;
  TfrBandView* b = d.Band(btMasterData, "MD", 0, "", "2");
  b->Stretched = true;
  std::string text;
  for (int i = 1; i <= 60; ++i) text += " w" + std::to_string(i);
  AddMemo(d.Page, 40, 0, 100, 30, "M[LINE#]" + text)->Stretched = true;
  const auto pages = d.Pdf();
  std::string columns[2];
  for (const auto& page : pages)
    for (const TPdfWord& w : page) {
      columns[w.X0 > kStep * kPt ? 1 : 0] += " " + w.Text;
      EXPECT_LE(w.Y1, (300 - 38) * kPt) << w.Text;
    }
  EXPECT_EQ(columns[0], " M1" + text);
  EXPECT_EQ(columns[1], " M2" + text);
  EXPECT_GE(pages.size(), 3u);
}

// A stretched band designed taller than the page whose texts end on it
// ends there, with the room left: no page is left blank by the empty part
// below the cut, in one column or down two.
TEST(ReportFlow, AStretchedBandEndsWithItsTexts) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  for (const Integer columns : {1, 2}) {
    SCOPED_TRACE(columns);
    TDoc d;
    d.Page->Height = 300;
    d.Page->ColCount = columns;
    d.Band(btGroupHeader, "GH", 0, "")->Condition = "[LINE#]";
    d.Band(btMasterData, "MD", 40, "M[LINE#]", "3");
    TfrBandView* f = d.Band(btGroupFooter, "GF", 80, "GF[LINE#]");
    f->dy = 400;
    f->Stretched = true;
    // In two columns each footer, taller than what is left of the first,
    // stands at the top of the second, beside its record.
    EXPECT_EQ(All(d.Pdf()), columns == 1 ? "M1 GF1 | M2 GF2 | M3 GF3" : "GF1 M1 | GF2 M2 | GF3 M3");
  }
}

// A page that does not use its margins places its bands from the sheet's
// edges: its columns share the whole width and go down to the bottom.
TEST(ReportFlow, APageWithoutMarginsUsesTheWholeSheet) {
  for (const bool use : {true, false}) {
    SCOPED_TRACE(use);
    TDoc d;
    d.Page->Height = 400;
    d.Page->ColCount = 2;
    d.Page->UseMargins = use;
    d.Band(btMasterData, "MD", 0, "M[LINE#]", "26");
    ASSERT_TRUE(d.Report->PrepareReport());
    const Integer margin = use ? 38 : 0, step = (794 - 2 * margin) / 2, rows = (400 - 2 * margin) / 30;
    std::string expected, got;
    for (Integer i = 0; i < 26; ++i)
      expected += Format("%d:M%d@%d,%d ", {i / (2 * rows), i + 1, 40 + (i / rows) % 2 * step, margin + i % rows * 30});
    for (Integer p = 0; p < d.Report->EMFPages()->Count(); ++p)
      for (const auto& v : d.Report->EMFPages()->Pages(p).Views)
        got += Format("%d:%s@%d,%d ", {p, Trim(v->Memo()->Text()), v->x, v->y});
    EXPECT_EQ(got, expected);
  }
}

// A record its band's script leaves out counts in no total; MIN and MAX
// over no values show nothing.
TEST(ReportFlow, TotalsOfWhatIsNotShown) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  const std::string today = FormatDateTime("yyyy-mm-dd", Date());
  const struct {
    const char* Records;
    std::string Expected;
  } cases[] = {
      {"4", "M1 M3 M4 3/8/1/4 D" + today},
      {"0", "0/0// D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Records);
    TDoc d;
    d.Band(btMasterData, "MD", 0, "M[LINE#]", c.Records)->Script()->SetText("if [LINE#] = 2 then Visible := False");
    d.Band(btMasterFooter, "MF", 40, "[COUNT()]/[SUM([LINE#])]/[MIN([LINE#])]/[MAX([LINE#])]");
    AddMemo(d.Page, 200, 40, 120, 30, "D[MAX([DATE])]")->FormatStr = "yyyy-mm-dd";
    EXPECT_EQ(All(d.Pdf()), c.Expected);
  }
}

// Across the columns (rows) only the master data goes in them, each record
// with its child bands below it: a group header ends the row and stands
// below it, at the left.
TEST(ReportFlow, GroupsEndTheRowsAcross) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  TDoc d;
  d.Page->ColCount = 2;
  d.Page->LayoutOrder = loRows;
  d.Band(btGroupHeader, "GH", 0, "G[([LINE#] - 1) div 3]")->Condition = "([LINE#] - 1) div 3";
  d.Band(btMasterData, "MD", 40, "M[LINE#]", "6");
  EXPECT_EQ(All(d.Pdf()), "G0 M1 M2 M3 G1 M4 M5 M6");
  // A record's child band stands below it in its own cell.
  TDoc c;
  c.Page->ColCount = 2;
  c.Page->LayoutOrder = loRows;
  c.Band(btMasterData, "MD", 0, "M[LINE#]c[COLUMN#]", "5")->Child = "Note";
  c.Band(btChild, "Note", 40, "N[LINE#]c[COLUMN#]");
  const auto pages = c.Pdf();
  EXPECT_EQ(All(pages), "M1c1 M2c2 N1c1 N2c2 M3c1 M4c2 N3c1 N4c2 M5c1 N5c1");
  for (const TPdfWord& w : pages.at(0)) EXPECT_NEAR(w.X0, (w.Text.back() == '1' ? 40 : 40 + kStep) * kPt, 4) << w.Text;
}

// A group condition or a total naming what nothing knows is an error
// naming it (not one group, not a total of nothing), unless the report
// passes over such names; an error of a view's text names the band and the
// view (their kinds when they have no names).
TEST(ReportFlow, ErrorsNameWhatTheyDoNotKnowAndWhere) {
  const struct {
    const char* Name;
    std::function<void(TDoc&)> Build;
    const char* Error;
  } cases[] = {
      {"condition",
       [](TDoc& D) {
         D.Band(btGroupHeader, "GH", 0, "G")->Condition = "CITI";
         D.Band(btMasterData, "MD", 40, "M[LINE#]", "3");
       },
       "EfrError: Band \"GH\", condition \"CITI\": Unknown name \"CITI\" in a report expression"},
      {"total",
       [](TDoc& D) {
         D.Band(btMasterData, "MD", 0, "M[LINE#]", "3");
         D.Band(btMasterFooter, "MF", 40, "[SUM([AMOUNTT])]");
       },
       "EfrError: Band \"MF\": Unknown name \"AMOUNTT\" in a report expression"},
      {"text",
       [](TDoc& D) { D.Band(btMasterData, "MD", 0, "[10 / ([LINE#] - 2)]", "3"); },
       "EfrError: Band \"MD\", object \"MDMemo\": Division by zero in a report expression"},
      {"unnamed",
       [](TDoc& D) {
         AddBand(D.Page, btMasterData, 0, 30, "3");
         AddMemo(D.Page, 40, 0, 100, 30, "[COPY('a')]");
       },
       "EfrError: Band (btMasterData), object (TfrMemoView): Function COPY: wrong number of arguments (1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc d;
    c.Build(d);
    EXPECT_EQ(d.Error(), c.Error);
  }
  // Passed over, the unknown condition is empty: one group.
  TDoc d;
  d.Report->Options.Include(roIgnoreSymbolNotFound);
  d.Band(btGroupHeader, "GH", 0, "G")->Condition = "CITI";
  d.Band(btMasterData, "MD", 40, "M[LINE#]", "3");
  ASSERT_TRUE(d.Report->PrepareReport());
  EXPECT_EQ(d.Report->EMFPages()->Pages(0).Views.size(), 4u);
}

// A group footer its script leaves out has shown its totals all the same:
// the next group's footer totals its own rows; the totals a band's or a
// view's script asks are the band's own.
TEST(ReportFlow, FootersTotalTheirOwnRowsWhateverTheirScriptsDo) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  TDoc d;
  d.Band(btGroupHeader, "GH", 0, "")->Condition = "IF([LINE#] = 1, 0, IF([LINE#] <= 3, 1, 2))";
  d.Band(btMasterData, "MD", 40, "M[LINE#]", "6");
  // Groups 1, 2-3, 4-6: the footer of the group of one row is left out.
  d.Band(btGroupFooter, "GF", 80, "GF[COUNT()]/[SUM([LINE#])]")->Script()->SetText("if COUNT() < 2 then Visible := False");
  d.Band(btMasterFooter, "MF", 120, "MF");
  d.Page->Objects(d.Page->Count() - 1)->Script()->SetText("if SUM([LINE#]) > 20 then Memo := 'BIG[SUM([LINE#])]'");
  EXPECT_EQ(All(d.Pdf()), "M1 M2 M3 GF2/5 M4 M5 M6 GF3/15 BIG21");
}

// The record numbers in a group header are those of the record it comes
// before, in its list and through the report.
TEST(ReportFlow, GroupHeadersCountTheRecordTheyComeBefore) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  TDoc d;
  d.Band(btGroupHeader, "GH", 0, "G[LINE#]/[LINETHROUGH#]")->Condition = "([LINE#] - 1) div 2";
  d.Band(btMasterData, "MD", 40, "M[LINE#]/[LINETHROUGH#]", "5");
  d.Band(btGroupFooter, "GF", 80, "F[LINE#]/[LINETHROUGH#]");
  EXPECT_EQ(All(d.Pdf()), "G1/1 M1/1 M2/2 F2/2 G3/3 M3/3 M4/4 F4/4 G5/5 M5/5 F5/5");
}

// The bands the page places itself: a stretched column header pushes the
// rows below it; a page footer whose texts outgrow the room the page keeps
// for it, and page bands that leave no room for the others, are refused
// naming them; a band taller than a column is placed once, in its own
// column.
TEST(ReportFlow, PageBandsThatStretchOrLeaveNoRoom) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  const AnsiString words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho";
  {
    TDoc d;
    d.Page->ColCount = 2;
    TfrBandView* h = d.Band(btColumnHeader, "CH", 0, "");
    h->Stretched = true;
    AddMemo(d.Page, 40, 0, 100, 20, "H " + words)->Stretched = true;
    d.Band(btMasterData, "MD", 40, "M[LINE#]", "3");
    const auto pages = d.Pdf();
    ASSERT_EQ(pages.size(), 1u);
    double lowest = 0;
    for (const TPdfWord& w : pages[0])
      if (w.Text == "rho") lowest = std::max(lowest, w.Y1);
    EXPECT_GT(lowest, 60 * kPt);
    for (const TPdfWord& w : pages[0]) {
      if (w.Text[0] == 'M') {
        EXPECT_GT(w.Y0, lowest) << w.Text;
      }
    }
  }
  {
    TDoc d;
    d.Band(btMasterData, "MD", 0, "M[LINE#]", "3");
    TfrBandView* f = d.Band(btPageFooter, "PF", 900, "");
    f->Stretched = true;
    AddMemo(d.Page, 40, 900, 100, 20, "F " + words)->Stretched = true;
    const std::string error = d.Error();
    EXPECT_EQ(error.rfind("EfrError: Band \"PF\" (btPageFooter) cannot be printed: its texts need ", 0), 0u) << error;
    EXPECT_NE(error.find(" pixels, and the page keeps 30 for it"), std::string::npos) << error;
  }
  {
    TDoc d;
    d.Page->Height = 300;
    d.Band(btPageHeader, "PH", 0, "PH")->dy = 200;
    d.Band(btMasterData, "MD", 210, "M[LINE#]", "3");
    d.Band(btPageFooter, "PF", 250, "PF");
    EXPECT_EQ(d.Error(), "EfrError: Bands \"PH\", \"PF\" leave no room on the page for the others");
  }
  {
    TDoc d;
    d.Page->Height = 300;
    d.Page->ColCount = 2;
    d.Band(btMasterData, "MD", 0, "M[LINE#]", "5")->dy = 400;
    EXPECT_EQ(All(d.Pdf()), "M1 M2 | M3 M4 | M5");
  }
}

}  // namespace
}  // namespace report_flow
