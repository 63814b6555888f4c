// Every band type prints where the report engine's documentation puts it,
// held to the words pdftotext reads from the PDF with their places: title
// and summary once, page header and footer on every page, master, detail
// and sub-detail lists with their headers and footers (several master
// lists in turn), column headers and footers in each column, the overlay
// under every page, groups, cross bands and child bands; a band that has
// no place on the page is refused with EfrError naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/report/report.h"
#include "platform/rtl/sysutils.h"
#include "tests/report/report_pdf.h"
#include "tests/report/report_views.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;
using TPages = std::vector<std::vector<TPdfWord>>;

constexpr double kPt = 0.75;        // points in a report pixel
constexpr Integer kMargin = 38;     // the page's margins (pixels)
constexpr Integer kPageHeight = 1123;
constexpr Integer kStep = 359;      // a column's place in two columns: (794 - 2 * 38) / 2

// A report of one A4 page whose bands each hold a memo of a text.
struct TDoc {
  TOwned<TfrReport> Report = MakeOwned<TfrReport>(nullptr);
  TfrPage* Page = AddPage(Report.get());
  // A band named AName of AType at AY, ADy high, over ADataSet, with a memo
  // of AText (none for "") at AX.
  TfrBandView* Band(TfrBandType AType, const AnsiString& AName, Integer AY, Integer ADy, const AnsiString& AText,
                    const AnsiString& ADataSet = "", Integer AX = 40) {
    TfrBandView* b = AddBand(Page, AType, AY, ADy, ADataSet);
    b->Name = AName;
    if (!AText.empty()) AddMemo(Page, AX, AY, 120, ADy, AText)->Name = AName + "Memo";
    return b;
  }
  // The pages of the PDF file, each page's words in reading order.
  TPages Pdf() {
    EXPECT_TRUE(Report->PrepareReport());
    TTempDir dir;
    const std::string pdf = dir.File("/bands.pdf");
    Report->ExportToPDF(pdf);
    return PdfPages(pdf);
  }
};

std::string All(const TPages& APages) {
  std::string out;
  for (const auto& page : APages) out += (out.empty() ? "" : " ") + JoinWords(page);
  return out;
}

std::vector<const TPdfWord*> Starting(const std::vector<TPdfWord>& APage, const std::string& APrefix) {
  std::vector<const TPdfWord*> out;
  for (const TPdfWord& w : APage)
    if (w.Text.rfind(APrefix, 0) == 0) out.push_back(&w);
  return out;
}

// Twelve master rows 100 pixels high: two pages.
void TwelveRows(TDoc& D, Integer AY) { D.Band(btMasterData, "MasterData1", AY, 100, "M[LINE#]", "12"); }

// Three levels: two orders, two lines each, two parts each.
void ThreeLevels(TDoc& D) {
  D.Band(btMasterData, "MasterData1", 0, 30, "M[LINE#]", "2");
  D.Band(btDetailData, "DetailData1", 40, 30, "D[LINE#]", "2");
  D.Band(btSubDetailData, "SubDetailData1", 80, 30, "S[LINE#]", "2");
}

// Rows crossed by three columns: a cross header strip (x 40), the cross
// data strip (x 140, 80 wide) and the cross footer strip (x 220).
void Crossed(TDoc& D) {
  D.Band(btMasterData, "MasterData1", 0, 30, "", "2");
  for (auto [x, text] : {std::pair{40, "R[LINE#]"}, {140, "C[LINE#]"}, {220, "X[LINE#]"}})
    AddMemo(D.Page, x, 0, 70, 30, text);
  for (auto [type, x, dx] : {std::tuple{btCrossHeader, 40, 100}, {btCrossData, 140, 80}, {btCrossFooter, 220, 80}}) {
    TfrBandView* b = AddView<TfrBandView>(D.Page, x, 0, dx, 200);
    b->BandType = type;
    b->Name = BandTypeName(type).substr(2);
    if (type == btCrossData) b->DataSet = "3";
  }
}

struct TBandCase {
  TfrBandType Type;
  std::function<void(TDoc&)> Build;
  std::function<void(const TPages&, TDoc&)> Check;
};

TEST(ReportBands, EveryBandTypePrintsInItsPlace) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  const TBandCase cases[] = {
      {btReportTitle,
       [](TDoc& D) {
         D.Band(btReportTitle, "ReportTitle1", 0, 40, "TITLE");
         D.Band(btPageHeader, "PageHeader1", 50, 40, "PH");
         TwelveRows(D, 100);
       },
       [](const TPages& P, TDoc&) {
         ASSERT_GE(P.size(), 2u);
         EXPECT_EQ(JoinWords(P[0]).rfind("TITLE PH M1 ", 0), 0u) << JoinWords(P[0]);
         EXPECT_EQ(JoinWords(P[1]).rfind("PH ", 0), 0u);
         EXPECT_EQ(Starting(P[1], "TITLE").size(), 0u);
       }},
      {btReportSummary,
       [](TDoc& D) {
         TwelveRows(D, 0);
         D.Band(btReportSummary, "ReportSummary1", 200, 40, "END[COUNT()]");
       },
       [](const TPages& P, TDoc&) {
         const std::string last = JoinWords(P.back());
         EXPECT_EQ(last.substr(last.size() - 9), "M12 END12") << last;
         for (std::size_t p = 0; p + 1 < P.size(); ++p) EXPECT_TRUE(Starting(P[p], "END").empty());
       }},
      {btPageHeader,
       [](TDoc& D) {
         D.Band(btPageHeader, "PageHeader1", 0, 40, "PH[PAGE#]");
         TwelveRows(D, 50);
       },
       [](const TPages& P, TDoc&) {
         ASSERT_GE(P.size(), 2u);
         for (std::size_t p = 0; p < P.size(); ++p) {
           EXPECT_EQ(P[p].front().Text, "PH" + std::to_string(p + 1));
           EXPECT_NEAR(P[p].front().Y0, kMargin * kPt, 6);
         }
       }},
      {btPageFooter,
       [](TDoc& D) {
         TwelveRows(D, 0);
         D.Band(btPageFooter, "PageFooter1", 200, 40, "PF[PAGE#]");
       },
       [](const TPages& P, TDoc&) {
         ASSERT_GE(P.size(), 2u);
         for (std::size_t p = 0; p < P.size(); ++p) {
           EXPECT_EQ(P[p].back().Text, "PF" + std::to_string(p + 1));
           EXPECT_NEAR(P[p].back().Y0, (kPageHeight - kMargin - 40) * kPt, 6);
         }
       }},
      {btMasterHeader,
       [](TDoc& D) {
         D.Band(btMasterHeader, "MasterHeader1", 0, 30, "MH");
         D.Band(btMasterData, "MasterData1", 40, 30, "M[LINE#]", "3");
       },
       [](const TPages& P, TDoc&) { EXPECT_EQ(All(P), "MH M1 M2 M3"); }},
      // Goods, then services: each list in turn with its own header, footer
      // and total.
      {btMasterData,
       [](TDoc& D) {
         D.Band(btMasterHeader, "GoodsHeader", 0, 30, "AH");
         D.Band(btMasterData, "Goods", 40, 30, "A[LINE#]", "3");
         D.Band(btMasterFooter, "GoodsFooter", 80, 30, "AF[SUM([LINE#])]");
         D.Band(btMasterHeader, "ServicesHeader", 120, 30, "BH");
         D.Band(btMasterData, "Services", 160, 30, "B[LINE#]", "2");
         D.Band(btMasterFooter, "ServicesFooter", 200, 30, "BF[SUM([LINE#])]");
       },
       [](const TPages& P, TDoc&) { EXPECT_EQ(All(P), "AH A1 A2 A3 AF6 BH B1 B2 BF3"); }},
      {btMasterFooter,
       [](TDoc& D) {
         D.Band(btMasterData, "MasterData1", 0, 30, "M[LINE#]", "3");
         D.Band(btMasterFooter, "MasterFooter1", 40, 30, "MF[COUNT()]");
       },
       [](const TPages& P, TDoc&) { EXPECT_EQ(All(P), "M1 M2 M3 MF3"); }},
      {btDetailHeader,
       [](TDoc& D) {
         D.Band(btMasterData, "MasterData1", 0, 30, "M[LINE#]", "2");
         D.Band(btDetailHeader, "DetailHeader1", 40, 30, "DH");
         D.Band(btDetailData, "DetailData1", 80, 30, "D[LINE#]", "2");
       },
       [](const TPages& P, TDoc&) { EXPECT_EQ(All(P), "M1 DH D1 D2 M2 DH D1 D2"); }},
      {btDetailData,
       [](TDoc& D) {
         D.Band(btMasterData, "MasterData1", 0, 30, "M[LINE#]", "2");
         D.Band(btDetailData, "DetailData1", 40, 30, "D[LINE#]/[LINETHROUGH#]", "3");
       },
       [](const TPages& P, TDoc&) { EXPECT_EQ(All(P), "M1 D1/1 D2/2 D3/3 M2 D1/4 D2/5 D3/6"); }},
      {btDetailFooter,
       [](TDoc& D) {
         D.Band(btMasterData, "MasterData1", 0, 30, "M[LINE#]", "2");
         D.Band(btDetailData, "DetailData1", 40, 30, "D[LINE#]", "2");
         D.Band(btDetailFooter, "DetailFooter1", 80, 30, "DF[COUNT()]");
       },
       [](const TPages& P, TDoc&) { EXPECT_EQ(All(P), "M1 D1 D2 DF2 M2 D1 D2 DF2"); }},
      {btSubDetailHeader,
       [](TDoc& D) {
         D.Band(btMasterData, "MasterData1", 0, 30, "M[LINE#]", "2");
         D.Band(btDetailData, "DetailData1", 40, 30, "D[LINE#]", "2");
         D.Band(btSubDetailHeader, "SubDetailHeader1", 80, 30, "SH");
         D.Band(btSubDetailData, "SubDetailData1", 120, 30, "S[LINE#]", "1");
       },
       [](const TPages& P, TDoc&) { EXPECT_EQ(All(P), "M1 D1 SH S1 D2 SH S1 M2 D1 SH S1 D2 SH S1"); }},
      {btSubDetailData, ThreeLevels,
       [](const TPages& P, TDoc&) { EXPECT_EQ(All(P), "M1 D1 S1 S2 D2 S1 S2 M2 D1 S1 S2 D2 S1 S2"); }},
      // The parts of every line: 8 in all.
      {btSubDetailFooter,
       [](TDoc& D) {
         ThreeLevels(D);
         D.Band(btSubDetailFooter, "SubDetailFooter1", 120, 30, "SF[COUNT()]");
         D.Band(btMasterFooter, "MasterFooter1", 160, 30, "MF[COUNT(SubDetailData1)]");
       },
       [](const TPages& P, TDoc&) {
         EXPECT_EQ(All(P), "M1 D1 S1 S2 SF2 D2 S1 S2 SF2 M2 D1 S1 S2 SF2 D2 S1 S2 SF2 MF8");
       }},
      // Under every page at its place, the first thing drawn.
      {btOverlay,
       [](TDoc& D) {
         D.Band(btPageHeader, "PageHeader1", 0, 40, "PH");
         TwelveRows(D, 50);
         D.Band(btOverlay, "Overlay1", 500, 40, "OV[PAGE#]", "", 500);
       },
       [](const TPages& P, TDoc& D) {
         ASSERT_GE(P.size(), 2u);
         for (std::size_t p = 0; p < P.size(); ++p) {
           const auto ov = Starting(P[p], "OV");
           ASSERT_EQ(ov.size(), 1u) << "page " << p + 1;
           EXPECT_EQ(ov[0]->Text, "OV" + std::to_string(p + 1));
           EXPECT_NEAR(ov[0]->Y0, 500 * kPt, 6);
           EXPECT_NEAR(ov[0]->X0, 500 * kPt, 6);
           EXPECT_EQ(D.Report->EMFPages()->Pages(static_cast<Integer>(p)).Views.front()->Name, "Overlay1Memo");
         }
       }},
      // On every page after the page header, once in each column.
      {btColumnHeader,
       [](TDoc& D) {
         D.Page->ColCount = 2;
         D.Band(btPageHeader, "PageHeader1", 0, 40, "PH");
         D.Band(btColumnHeader, "ColumnHeader1", 50, 30, "CH[COLUMN#]");
         D.Band(btMasterData, "MasterData1", 90, 100, "M[LINE#]", "30");
       },
       [](const TPages& P, TDoc&) {
         ASSERT_GE(P.size(), 2u);
         for (const auto& page : P) {
           EXPECT_EQ(JoinWords(page).rfind("PH CH1 CH2 M", 0), 0u) << JoinWords(page);
           const auto ch = Starting(page, "CH");
           ASSERT_EQ(ch.size(), 2u);
           EXPECT_NEAR(ch[0]->X0, 40 * kPt, 4);
           EXPECT_NEAR(ch[1]->X0, (40 + kStep) * kPt, 4);
           for (const TPdfWord* m : Starting(page, "M")) EXPECT_GT(m->Y0, ch[0]->Y1);
         }
       }},
      // At the bottom of every column, above the page footer, with the
      // column's count.
      {btColumnFooter,
       [](TDoc& D) {
         D.Page->ColCount = 2;
         D.Band(btMasterData, "MasterData1", 0, 100, "M[LINE#]", "30");
         D.Band(btColumnFooter, "ColumnFooter1", 110, 30, "CF[COLUMN#]:[COUNT()]");
         D.Band(btPageFooter, "PageFooter1", 150, 30, "PF");
       },
       [](const TPages& P, TDoc&) {
         ASSERT_GE(P.size(), 2u);
         int rows = 0;
         for (const auto& page : P) {
           const auto cf = Starting(page, "CF");
           ASSERT_EQ(cf.size(), 2u) << JoinWords(page);
           const TPdfWord* pf = Starting(page, "PF").at(0);
           for (int k = 0; k < 2; ++k) {
             int inColumn = 0;
             for (const TPdfWord* m : Starting(page, "M"))
               inColumn += m->X0 >= (40 + k * kStep) * kPt - 4 && m->X0 < (40 + (k + 1) * kStep) * kPt - 4;
             EXPECT_EQ(cf[k]->Text, "CF" + std::to_string(k + 1) + ":" + std::to_string(inColumn));
             EXPECT_NEAR(cf[k]->X0, (40 + k * kStep) * kPt, 4);
             EXPECT_NEAR(cf[k]->Y0, (kPageHeight - kMargin - 60) * kPt, 6);
             rows += inColumn;
           }
           EXPECT_LT(cf[0]->Y1, pf->Y0);
         }
         EXPECT_EQ(rows, 30);
       }},
      {btGroupHeader,
       [](TDoc& D) {
         D.Band(btGroupHeader, "GroupHeader1", 0, 30, "G[([LINE#] - 1) div 3]")->Condition = "([LINE#] - 1) div 3";
         D.Band(btMasterData, "MasterData1", 40, 30, "M[LINE#]", "6");
       },
       [](const TPages& P, TDoc&) { EXPECT_EQ(All(P), "G0 M1 M2 M3 G1 M4 M5 M6"); }},
      {btGroupFooter,
       [](TDoc& D) {
         D.Band(btGroupHeader, "GroupHeader1", 0, 30, "")->Condition = "([LINE#] - 1) div 3";
         D.Band(btMasterData, "MasterData1", 40, 30, "M[LINE#]", "6");
         D.Band(btGroupFooter, "GroupFooter1", 80, 30, "GF[COUNT()]");
       },
       [](const TPages& P, TDoc&) { EXPECT_EQ(All(P), "M1 M2 M3 GF3 M4 M5 M6 GF3"); }},
      {btCrossHeader, Crossed,
       [](const TPages& P, TDoc&) {
         EXPECT_EQ(All(P), "R1 C1 C2 C3 X1 R2 C1 C2 C3 X2");
         for (const TPdfWord* w : Starting(P.at(0), "R")) EXPECT_NEAR(w->X0, 40 * kPt, 4);
       }},
      {btCrossData, Crossed,
       [](const TPages& P, TDoc&) {
         const auto c = Starting(P.at(0), "C");
         ASSERT_EQ(c.size(), 6u);
         for (std::size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(c[i]->X0, (140 + 80 * (i % 3)) * kPt, 4);
       }},
      {btCrossFooter, Crossed,
       [](const TPages& P, TDoc&) {
         for (const TPdfWord* w : Starting(P.at(0), "X")) EXPECT_NEAR(w->X0, (140 + 3 * 80) * kPt, 4);
       }},
      {btChild,
       [](TDoc& D) {
         D.Band(btMasterData, "MasterData1", 0, 30, "M[LINE#]", "2")->Child = "Child1";
         D.Band(btChild, "Child1", 40, 30, "CH[LINE#]");
       },
       [](const TPages& P, TDoc&) { EXPECT_EQ(All(P), "M1 CH1 M2 CH2"); }},
      {btNone,
       [](TDoc& D) {
         D.Band(btMasterData, "MasterData1", 0, 30, "M[LINE#]", "2");
         D.Band(btNone, "Odd", 40, 30, "X");
       },
       nullptr},
  };
  ASSERT_EQ(std::size(cases), 23u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TBandCase& c = cases[i];
    SCOPED_TRACE(BandTypeName(c.Type));
    EXPECT_EQ(static_cast<std::size_t>(c.Type), i);
    TDoc doc;
    c.Build(doc);
    if (!c.Check) {
      EXPECT_EQ(ErrorOf([&] { doc.Report->PrepareReport(); }),
                "EfrError: Band \"Odd\" (btNone) cannot be printed: a band of no type has no place on the page");
      continue;
    }
    const TPages pages = doc.Pdf();
    ASSERT_FALSE(pages.empty());
    c.Check(pages, doc);
  }
}

// The bands that have no place on their page: each is refused, named.
TEST(ReportBands, BandsWithoutAPlaceAreRefusedByName) {
  const struct {
    std::function<void(TDoc&)> Build;
    const char* Error;
  } cases[] = {
      {[](TDoc& D) { D.Band(btMasterHeader, "MH", 0, 30, "MH"); },
       "\"MH\" (btMasterHeader) cannot be printed: no master data band below it"},
      {[](TDoc& D) {
         D.Band(btMasterHeader, "MH1", 0, 30, "");
         D.Band(btMasterHeader, "MH2", 40, 30, "");
         D.Band(btMasterData, "MD", 80, 30, "", "1");
       },
       "\"MH1\" (btMasterHeader) cannot be printed: no master data band below it"},
      {[](TDoc& D) { D.Band(btDetailData, "DD", 0, 30, "", "2"); },
       "\"DD\" (btDetailData) cannot be printed: no master data band above it"},
      {[](TDoc& D) {
         D.Band(btMasterData, "MD", 0, 30, "", "2");
         D.Band(btSubDetailData, "SD", 40, 30, "", "2");
       },
       "\"SD\" (btSubDetailData) cannot be printed: no detail data band above it"},
      {[](TDoc& D) {
         D.Band(btMasterData, "MD", 0, 30, "", "2");
         D.Band(btDetailFooter, "DF", 40, 30, "");
       },
       "\"DF\" (btDetailFooter) cannot be printed: no detail data band above it"},
      {[](TDoc& D) {
         D.Band(btMasterData, "MD", 0, 30, "", "2");
         D.Band(btMasterFooter, "MF1", 40, 30, "");
         D.Band(btMasterFooter, "MF2", 80, 30, "");
       },
       "\"MF2\" (btMasterFooter) cannot be printed: the master data band above it has a footer already"},
      {[](TDoc& D) {
         D.Band(btMasterData, "MD", 0, 30, "", "2");
         D.Band(btGroupHeader, "GH", 40, 30, "");
       },
       "\"GH\" (btGroupHeader) cannot be printed: no data band below it"},
      {[](TDoc& D) {
         D.Band(btMasterData, "MD", 0, 30, "", "2");
         D.Band(btGroupFooter, "GF", 40, 30, "");
       },
       "\"GF\" (btGroupFooter) cannot be printed: no group header above it is left to close"},
      {[](TDoc& D) {
         D.Band(btMasterData, "MD", 0, 30, "", "2");
         D.Band(btChild, "Lost", 40, 30, "");
       },
       "\"Lost\" (btChild) cannot be printed: no band names it as its child"},
      {[](TDoc& D) {
         D.Band(btPageHeader, "PH1", 0, 30, "");
         D.Band(btPageHeader, "PH2", 40, 30, "");
       },
       "\"PH2\" (btPageHeader) cannot be printed: the page has a band of this type already (\"PH1\")"},
      {[](TDoc& D) {
         D.Band(btMasterData, "MD", 0, 30, "", "2");
         TfrBandView* b = AddView<TfrBandView>(D.Page, 40, 0, 80, 100);
         b->BandType = btCrossHeader;
         b->Name = "XH";
       },
       "\"XH\" (btCrossHeader) cannot be printed: the page has no cross data band"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Error);
    TDoc doc;
    c.Build(doc);
    EXPECT_EQ(ErrorOf([&] { doc.Report->PrepareReport(); }), std::string("EfrError: Band ") + c.Error);
  }
}

// A band of every type that may name a child band has it right below it
// wherever the band is placed (the page's own bands too: overlay, column
// header and footer, page footer), and a footer's child totals what the
// footer totals.
TEST(ReportBands, EveryBandHasItsChildRightBelowIt) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  const std::pair<TfrBandType, const char*> levels[] = {
      {btMasterData, "2"}, {btDetailData, "2"}, {btSubDetailData, "2"}};
  for (int t = btReportTitle; t <= btChild; ++t) {
    const auto type = static_cast<TfrBandType>(t);
    if (type >= btCrossHeader && type <= btCrossFooter) continue;
    SCOPED_TRACE(BandTypeName(type));
    TDoc d;
    const bool footer = type == btReportSummary || type == btPageFooter || type == btMasterFooter ||
                        type == btDetailFooter || type == btSubDetailFooter || type == btColumnFooter ||
                        type == btGroupFooter;
    const AnsiString owner = footer ? "O=[COUNT()]" : "O", kid = footer ? "K=[COUNT()]" : "K";
    Integer y = 0;
    auto band = [&](TfrBandType AType, const AnsiString& AName, const AnsiString& AText, const AnsiString& ADs = "") {
      TfrBandView* b = d.Band(AType, AName, y, 30, AText, ADs);
      y += 40;
      return b;
    };
    // The bands around it, its own place among them.
    const int level = type >= btSubDetailHeader && type <= btSubDetailFooter ? 3
                      : type >= btDetailHeader && type <= btDetailFooter    ? 2
                                                                           : 1;
    if (type == btColumnHeader || type == btColumnFooter) d.Page->ColCount = 2;
    TfrBandView* named = nullptr;
    auto own = [&](TfrBandType AType, const AnsiString& ADs = "") {
      named = band(AType, "Owner", owner, ADs);
      return named;
    };
    if (type == btReportTitle || type == btPageHeader || type == btOverlay || type == btColumnHeader) own(type);
    if (type == btGroupHeader) own(type)->Condition = "1";
    if (type == btGroupFooter) band(btGroupHeader, "G", "")->Condition = "1";
    for (int l = 1; l <= level; ++l) {
      const auto [data, count] = levels[l - 1];
      if (l == level && (type == btMasterHeader || type == btDetailHeader || type == btSubDetailHeader))
        own(type);
      if (l == level && (type == btMasterData || type == btDetailData || type == btSubDetailData))
        own(type, count);
      else
        band(data, "Data" + IntToStr(l), "", count);
    }
    if (type == btMasterFooter || type == btDetailFooter || type == btSubDetailFooter || type == btGroupFooter ||
        type == btReportSummary || type == btColumnFooter)
      own(type);
    if (type == btPageFooter) {
      y = 900;
      own(type);
    }
    if (type == btChild) {
      band(btMasterData, "Data", "", "2")->Child = "Owner";
      own(btChild);
    }
    ASSERT_NE(named, nullptr);
    named->Child = "Kid";
    band(btChild, "Kid", kid);
    const TPages pages = d.Pdf();
    int owners = 0;
    for (const auto& page : pages)
      for (const TPdfWord* o : Starting(page, "O")) {
        ++owners;
        const auto kids = Starting(page, "K");
        const bool below = std::any_of(kids.begin(), kids.end(), [&](const TPdfWord* k) {
          return std::fabs(k->X0 - o->X0) < 1 && std::fabs(k->Y0 - o->Y0 - 30 * kPt) < 1 &&
                 k->Text.substr(1) == o->Text.substr(1);
        });
        EXPECT_TRUE(below) << o->Text << " at " << o->Y0 << ": " << JoinWords(page);
      }
    EXPECT_GE(owners, 1);
    int kids = 0;
    for (const auto& page : pages) kids += static_cast<int>(Starting(page, "K").size());
    EXPECT_EQ(kids, owners);
  }
}

// Stretched master data in columns, down or across: a band is placed by
// the height its text makes, so none reaches into the page footer; every
// row once, in order.
TEST(ReportBands, StretchedBandsInColumnsStayAboveTheFooter) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  const AnsiString words = "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p q r s t u v w x y z";
  for (const TLayoutOrder order : {loColumns, loRows}) {
    SCOPED_TRACE(order == loColumns ? "down" : "across");
    TDoc d;
    d.Page->Height = 300;
    d.Page->ColCount = 2;
    d.Page->LayoutOrder = order;
    TfrBandView* b = d.Band(btMasterData, "MasterData1", 0, 20, "", "9");
    b->Stretched = true;
    TfrMemoView* m = AddMemo(d.Page, 40, 0, 150, 20, "R[LINE#] [IF((LINE# = 3) or (LINE# = 4) or (LINE# = 8), '" + words + "', '')]");
    m->Stretched = true;
    d.Band(btPageFooter, "PageFooter1", 270, 20, "PF");
    ASSERT_TRUE(d.Report->PrepareReport());
    for (Integer p = 0; p < d.Report->EMFPages()->Count(); ++p)
      for (const auto& v : d.Report->EMFPages()->Pages(p).Views) {
        if (v->Memo()->Text().rfind("R", 0) != 0) continue;
        EXPECT_LE(v->y + v->dy, 300 - 38 - 20) << v->Memo()->Text();
      }
    // Down the columns: the left column's rows, then the right's.
    std::string rows;
    const TPages pages = d.Pdf();
    for (const auto& page : pages) {
      std::vector<const TPdfWord*> r = Starting(page, "R");
      if (order == loColumns)
        std::stable_sort(r.begin(), r.end(), [](const TPdfWord* a, const TPdfWord* b) {
          return (a->X0 > kStep * kPt) < (b->X0 > kStep * kPt);
        });
      for (const TPdfWord* w : r) rows += w->Text + " ";
    }
    EXPECT_EQ(rows, "R1 R2 R3 R4 R5 R6 R7 R8 R9 ");
  }
}

}  // namespace
