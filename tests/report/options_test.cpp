// The options of a report, its pages and datasets, each value held to what
// it does in the PDF (pdftotext's words, the page's drawing operators as
// Python inflates them, the page as a picture): TfrReport.Options, the
// range of a dataset (RangeBegin, RangeEnd), TfrPage.PrintToPrevPage, the
// frame styles, and the report's variables of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/xdbf.h"
#include "platform/classes/streams.h"
#include "platform/dataset/db.h"
#include "platform/report/report.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "tests/report/report_pdf.h"
#include "tests/report/report_views.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

// A DBF table of six rows, N 1 .. 6, behind the report dataset "Rows".
struct TRows {
  TTempDir Dir;
  TOwned<TxDbf> Dbf{new TxDbf(nullptr)};
  TOwned<TfrDBDataSet> Source{new TfrDBDataSet(nullptr)};
  TRows() {
    Dbf->SetFilePath(Dir.Path());
    Dbf->SetTableName("rows.dbf");
    Dbf->FieldDefs()->Add("N", ftInteger, 0);
    Dbf->CreateTable();
    Dbf->Open();
    for (int i = 1; i <= 6; ++i) {
      Dbf->Append();
      Dbf->FieldByName("N")->SetAsInteger(i);
      Dbf->Post();
    }
    Source->SetName("Rows");
    Source->SetDataSet(Dbf.get());
  }
  // The table on its record N.
  void Goto(int N) {
    Dbf->First();
    Dbf->MoveBy(N - 1);
  }
  int Current() { return Dbf->FieldByName("N")->AsInteger(); }
};

// The words of a prepared report's PDF file, pages joined.
std::string PdfText(TfrReport* AReport) {
  TTempDir dir;
  const std::string pdf = dir.File("/options.pdf");
  AReport->ExportToPDF(pdf);
  std::string out;
  for (const auto& page : PdfPages(pdf)) out += (out.empty() ? "" : " | ") + JoinWords(page);
  return out;
}

TOwned<TfrReport> RowsReport(const AnsiString& AText = "R[Rows.\"N\"]") {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btMasterData, 0, 30, "Rows");
  AddMemo(page, 40, 0, 300, 30, AText);
  return report;
}

// A script's dataset of three records.
struct TThree {
  int At = 0;
  void First(TObject*) { At = 0; }
  void Next(TObject*) { ++At; }
  void CheckEOF(TObject*, bool& AEof) { AEof = At >= 3; }
};

// A script's dataset that never ends, counting its starts.
struct TEndless {
  int Firsts = 0;
  void First(TObject*) { ++Firsts; }
  void CheckEOF(TObject*, bool& AEof) { AEof = false; }
};

TEST(ReportRanges, EveryRangeBeginAndEndOverADbfTable) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  TRows rows;
  const struct {
    TfrRangeBegin Begin;
    TfrRangeEnd End;
    const char* Shown;  // from record 3, two records counted
  } cases[] = {
      {rbFirst, reLast, "R1 R2 R3 R4 R5 R6"}, {rbFirst, reCurrent, "R1 R2 R3"}, {rbFirst, reCount, "R1 R2"},
      {rbCurrent, reLast, "R3 R4 R5 R6"},     {rbCurrent, reCurrent, "R3"},     {rbCurrent, reCount, "R3 R4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    rows.Source->RangeBegin = c.Begin;
    rows.Source->RangeEnd = c.End;
    rows.Source->RangeEndCount = 2;
    rows.Goto(3);
    auto report = RowsReport();
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(PdfText(report.get()), c.Shown);
  }
  // A script's dataset: reCurrent is its one current record, and
  // rbCurrent does not send it to its first.
  auto users = MakeOwned<TfrUserDataset>(nullptr);
  users->SetName("Users");
  TEndless h;
  users->OnFirst = TNotifyEvent::Of<&TEndless::First>(&h);
  users->OnCheckEOF = TCheckEOFEvent::Of<&TEndless::CheckEOF>(&h);
  users->RangeEnd = reCurrent;
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  AddBand(page, btMasterData, 0, 30, "Users");
  AddMemo(page, 40, 0, 300, 30, "U[LINE#]");
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(PdfText(report.get()), "U1");
  EXPECT_EQ(h.Firsts, 1);
  users->RangeBegin = rbCurrent;
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(h.Firsts, 1);

  // A script's dataset of three records: a count ends the walk early, and
  // its own end ends it in any case (a count beyond it shows no records
  // it lacks); without an end of its own a counted walk has its count.
  const struct {
    bool Events;
    TfrRangeEnd End;
    Integer Count;
    const char* Shown;
  } users3[] = {
      {true, reLast, 0, "U1 U2 U3"},     {true, reCurrent, 0, "U1"},   {true, reCount, 2, "U1 U2"},
      {true, reCount, 10, "U1 U2 U3"},   {true, reCount, 0, ""},       {false, reCount, 4, "U1 U2 U3 U4"},
      {false, reLast, 0, ""},
  };
  for (const auto& c : users3) {
    SCOPED_TRACE(c.Shown);
    TThree three;
    auto d = MakeOwned<TfrUserDataset>(nullptr);
    d->SetName("Three");
    if (c.Events) {
      d->OnFirst = TNotifyEvent::Of<&TThree::First>(&three);
      d->OnNext = TNotifyEvent::Of<&TThree::Next>(&three);
      d->OnCheckEOF = TCheckEOFEvent::Of<&TThree::CheckEOF>(&three);
    }
    d->RangeEnd = c.End;
    d->RangeEndCount = c.Count;
    auto r = MakeOwned<TfrReport>(nullptr);
    TfrPage* p = AddPage(r.get());
    AddBand(p, btMasterData, 0, 30, "Three");
    AddMemo(p, 40, 0, 300, 30, "U[LINE#]");
    AddBand(p, btReportSummary, 40, 30);
    AddMemo(p, 40, 40, 300, 30, "[COUNT()]");
    ASSERT_TRUE(r->PrepareReport());
    const std::string shown = PdfText(r.get());
    EXPECT_EQ(shown, (*c.Shown ? std::string(c.Shown) + " " : "") +
                         std::to_string(std::count(c.Shown, c.Shown + std::strlen(c.Shown), 'U')));
  }
}

// Each option of TfrReport.Options, set and not set.
TEST(ReportOptions, EveryOptionDoesWhatItSays) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  TRows rows;
  const struct {
    TfrReportOption Option;
    std::function<void(TfrReport*, bool)> Check;
  } cases[] = {
      // A field its dataset lacks: an error naming it, or nothing.
      {roIgnoreFieldNotFound,
       [](TfrReport* R, bool ASet) {
         R->Pages()->Pages(0)->Objects(1)->Memo()->SetText("R[Rows.\"N\"] [Rows.\"NOPE\"]");
         if (!ASet) {
           EXPECT_EQ(ErrorOf([&] { R->PrepareReport(); }), "EfrError: Band (btMasterData), object (TfrMemoView): Field \"Rows.NOPE\" not found");
           return;
         }
         ASSERT_TRUE(R->PrepareReport());
         EXPECT_EQ(PdfText(R), "R1 R2 R3 R4 R5 R6");
       }},
      // A name nothing knows: its bracket as written, or nothing there.
      {roIgnoreSymbolNotFound,
       [](TfrReport* R, bool ASet) {
         R->Pages()->Pages(0)->Objects(1)->Memo()->SetText("Lot [A-7] ok [Rows.\"N\"]");
         ASSERT_TRUE(R->PrepareReport());
         const std::string text = PdfText(R);
         EXPECT_EQ(text.substr(0, 14), ASet ? "Lot -7 ok 1 Lo" : "Lot [A-7] ok 1") << text;
       }},
      // The prepared pages' own file among what a preview saves.
      {roHideDefaultFilter,
       [](TfrReport* R, bool ASet) {
         bool frp = false;
         for (const TfrExportFilterInfo& f : frSaveFilters(R)) frp = frp || f.Extension == "*.frp";
         EXPECT_EQ(frp, !ASet);
         EXPECT_EQ(frSaveFilters(R).size(), frExportFilters().size() + (ASet ? 0 : 1));
       }},
      {roDontUpgradePreparedReport, nullptr},
      // The table back on its record after the pages are made.
      {roSaveAndRestoreBookmarks,
       [&rows](TfrReport* R, bool ASet) {
         rows.Goto(4);
         ASSERT_TRUE(R->PrepareReport());
         EXPECT_EQ(PdfText(R), "R1 R2 R3 R4 R5 R6");
         if (ASet)
           EXPECT_EQ(rows.Current(), 4);
         else
           EXPECT_TRUE(rows.Dbf->Eof());
       }},
      // The page header before the title on the first page.
      {roPageHeaderBeforeReportTitle,
       [](TfrReport* R, bool ASet) {
         TfrPage* page = R->Pages()->Pages(0);
         for (TfrView* v : {static_cast<TfrView*>(AddBand(page, btReportTitle, 40, 30)),
                            static_cast<TfrView*>(AddMemo(page, 40, 40, 100, 30, "TITLE")),
                            static_cast<TfrView*>(AddBand(page, btPageHeader, 80, 30)),
                            static_cast<TfrView*>(AddMemo(page, 40, 80, 100, 30, "HEADER"))})
           v->y -= 200;
         ASSERT_TRUE(R->PrepareReport());
         EXPECT_EQ(PdfText(R).substr(0, 15), ASet ? "HEADER TITLE R1" : "TITLE HEADER R1");
       }},
  };
  for (const auto& c : cases) {
    if (!c.Check) continue;
    for (const bool set : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(c.Option)) + (set ? " set" : " not set"));
      rows.Source->RangeBegin = rbFirst;
      auto report = RowsReport();
      if (set) report->Options.Include(c.Option);
      c.Check(report.get(), set);
    }
  }
}

// The report's Options are kept in both report files and read back; a
// file with an option nothing knows is refused, naming it.
TEST(ReportOptions, KeptInBothReportFiles) {
  const struct {
    TfrReportOptions Options;
    Byte Version;  // of the binary file
    const char* Xml;  // the XML key's value ("" none)
  } cases[] = {
      {{}, 28, ""},
      {{roIgnoreSymbolNotFound}, 31, "roIgnoreSymbolNotFound"},
      {{roIgnoreFieldNotFound, roPageHeaderBeforeReportTitle}, 31,
       "roIgnoreFieldNotFound,roPageHeaderBeforeReportTitle"},
      {{roIgnoreFieldNotFound, roIgnoreSymbolNotFound, roHideDefaultFilter, roDontUpgradePreparedReport,
        roSaveAndRestoreBookmarks, roPageHeaderBeforeReportTitle},
       31,
       "roIgnoreFieldNotFound,roIgnoreSymbolNotFound,roHideDefaultFilter,roDontUpgradePreparedReport,"
       "roSaveAndRestoreBookmarks,roPageHeaderBeforeReportTitle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Xml);
    auto report = MakeOwned<TfrReport>(nullptr);
    TfrPage* page = AddPage(report.get());
    AddBand(page, btReportTitle, 0, 30);
    AddMemo(page, 40, 0, 100, 30, "T");
    report->Options = c.Options;
    TTempDir dir;
    report->SaveToXMLFile(dir.File("/o.lrf"));
    const std::string text = ReadFileBytes(dir.File("/o.lrf"));
    if (*c.Xml)
      EXPECT_NE(text.find("<Options Value=\"" + std::string(c.Xml) + "\"/>"), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("<Options"), std::string::npos) << text;
    auto xml = MakeOwned<TfrReport>(nullptr);
    xml->Options = {roHideDefaultFilter};
    xml->LoadFromXMLFile(dir.File("/o.lrf"));
    EXPECT_EQ(xml->Options, c.Options);
    report->SaveToFile(dir.File("/o.frf"));
    auto stream = MakeOwned<TMemoryStream>();
    xml->SaveToStream(stream.get());
    EXPECT_EQ(static_cast<const Byte*>(stream->Memory())[0], c.Version);
    auto binary = MakeOwned<TfrReport>(nullptr);
    binary->Options = {roHideDefaultFilter};
    binary->LoadFromFile(dir.File("/o.frf"));
    EXPECT_EQ(binary->Options, c.Options);
  }
  // An option nothing knows.
  TTempDir dir;
  auto report = MakeOwned<TfrReport>(nullptr);
  AddBand(AddPage(report.get()), btReportTitle, 0, 30);
  report->Options = {roIgnoreSymbolNotFound};
  report->SaveToXMLFile(dir.File("/o.lrf"));
  std::string text = ReadFileBytes(dir.File("/o.lrf"));
  text.replace(text.find("roIgnoreSymbolNotFound"), 22, "roNoSuchOption");
  WriteFileBytes(dir.File("/bad.lrf"), text);
  auto bad = MakeOwned<TfrReport>(nullptr);
  const std::string error = ErrorOf([&] { bad->LoadFromXMLFile(dir.File("/bad.lrf")); });
  EXPECT_NE(error.find("unknown report option \"roNoSuchOption\""), std::string::npos) << error;
}

// PrintToPrevPage: the second design page goes on below the first one's
// last band on the same sheet, or starts a sheet of its own.
TEST(ReportPages, PrintToPrevPageGoesOnOnTheSameSheet) {
  if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  for (const bool onPrevious : {false, true}) {
    auto report = MakeOwned<TfrReport>(nullptr);
    for (const char* name : {"A", "B"}) {
      TfrPage* page = AddPage(report.get());
      page->PrintToPrevPage = onPrevious;
      AddBand(page, btPageFooter, 200, 30);
      AddMemo(page, 40, 200, 100, 30, AnsiString(name) + "F");
      AddBand(page, btReportTitle, 0, 30);
      AddMemo(page, 40, 0, 100, 30, AnsiString(name) + "T");
      AddBand(page, btMasterData, 40, 30, "3");
      AddMemo(page, 40, 40, 100, 30, AnsiString(name) + "[LINE#]");
    }
    // The same after both report files.
    TTempDir dir;
    report->SaveToXMLFile(dir.File("/flow.lrf"));
    auto xml = MakeOwned<TfrReport>(nullptr);
    xml->LoadFromXMLFile(dir.File("/flow.lrf"));
    auto stream = MakeOwned<TMemoryStream>();
    xml->SaveToStream(stream.get());
    EXPECT_EQ(static_cast<const Byte*>(stream->Memory())[0], onPrevious ? 30 : 28);
    stream->SetPosition(0);
    auto binary = MakeOwned<TfrReport>(nullptr);
    binary->LoadFromStream(stream.get());
    for (TfrReport* r : {report.get(), xml.get(), binary.get()}) {
      EXPECT_EQ(r->Pages()->Pages(1)->PrintToPrevPage, onPrevious);
      ASSERT_TRUE(r->PrepareReport());
      EXPECT_EQ(PdfText(r), onPrevious ? "AT A1 A2 A3 BT B1 B2 B3 BF" : "AT A1 A2 A3 AF | BT B1 B2 B3 BF");
    }
  }
}

// --- Frame styles ---

// One stroke of a page: its line width, dashes, colour (grey, 0..1) and
// the segments of its path.
struct TStroke {
  double Width = 1;
  std::vector<double> Dash;
  double Grey = 0;
  int Segments = 0;
};

// The strokes of the content streams of a PDF file, inflated by Python.
std::vector<std::vector<TStroke>> PdfStrokes(const std::string& APdf) {
  const std::string script =
      "import re, sys, zlib\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "for m in re.finditer(rb'stream\\r?\\n(.*?)\\r?\\nendstream', data, re.S):\n"
      "    try: text = zlib.decompress(m.group(1))\n"
      "    except Exception: continue\n"
      "    if b' cm' in text: sys.stdout.write('PAGE\\n' + text.decode('latin-1') + '\\n')\n";
  TTempDir dir;
  dir.Write("strokes.py", script);
  std::istringstream in(RunCommand("/usr/bin/python3 " + ShellQuote(dir.File("/strokes.py")) + " " + ShellQuote(APdf)));
  std::vector<std::vector<TStroke>> pages;
  TStroke state;
  std::vector<double> operands;
  int segments = 0;
  std::string token;
  while (in >> token) {
    if (token == "PAGE") {
      pages.emplace_back();
      state = TStroke();
      segments = 0;
    } else if (token[0] == '[') {
      state.Dash.clear();
      std::string inner = token.substr(1);
      while (inner.empty() || inner.back() != ']') {
        std::string more;
        if (!(in >> more)) break;
        inner += " " + more;
      }
      inner.pop_back();
      std::istringstream dashes(inner);
      for (double d; dashes >> d;) state.Dash.push_back(d);
    } else if (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' || token[0] == '.') {
      operands.push_back(std::stod(token));
      continue;
    } else if (token == "w" && !operands.empty()) {
      state.Width = operands.back();
    } else if (token == "RG" && operands.size() >= 3) {
      state.Grey = operands.back();
    } else if (token == "l") {
      ++segments;
    } else if (token == "S" && !pages.empty()) {
      TStroke s = state;
      s.Segments = segments;
      pages.back().push_back(s);
      segments = 0;
    } else if (token == "n" || token == "f" || token == "B") {
      segments = 0;
    }
    operands.clear();
  }
  return pages;
}

// A page of the file as a grey picture, a pixel of the report to a pixel.
struct TGreyPage {
  int Width = 0, Height = 0;
  std::string Pixels;
  int At(int AX, int AY) const { return static_cast<unsigned char>(Pixels[static_cast<std::size_t>(AY) * Width + AX]); }
};

TGreyPage PdfPicture(const std::string& APdf, int APage) {
  TTempDir dir;
  RunCommand("pdftoppm -r 96 -gray -f " + std::to_string(APage) + " -l " + std::to_string(APage) + " " +
             ShellQuote(APdf) + " " + ShellQuote(dir.File("/page")));
  std::string pgm;
  for (const char* name : {"/page-1.pgm", "/page-01.pgm", "/page-2.pgm", "/page-02.pgm"})
    if (pgm.empty()) pgm = ReadFileBytes(dir.File(name));
  TGreyPage page;
  int maxValue = 0, read = 0;
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &page.Width, &page.Height, &maxValue, &read) != 3) return page;
  page.Pixels = pgm.substr(static_cast<std::size_t>(read) + 1);
  return page;
}

// The dark runs along a row (AAcross) or a column from AFrom to ATo.
std::vector<int> DarkRuns(const TGreyPage& P, bool AAcross, int AAt, int AFrom, int ATo) {
  std::vector<int> runs;
  int run = 0;
  for (int i = AFrom; i <= ATo; ++i) {
    const bool dark = (AAcross ? P.At(i, AAt) : P.At(AAt, i)) < 128;
    if (dark) {
      ++run;
    } else if (run) {
      runs.push_back(run);
      run = 0;
    }
  }
  if (run) runs.push_back(run);
  return runs;
}

TEST(ReportFrames, EveryFrameStyleIsDrawnAsItsLines) {
  if (!HaveProgram("pdftoppm") || !HavePythonModule("zlib")) GTEST_SKIP() << "poppler-utils or python3 missing";
  // Page 1: a framed memo of each style; page 2: a line of each style.
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* frames = AddPage(report.get());
  TfrPage* lines = AddPage(report.get());
  for (TfrPage* page : {frames, lines}) AddBand(page, btReportTitle, 0, 1000);
  for (int k = 0; k <= frsDouble; ++k) {
    TfrMemoView* m = AddMemo(frames, 100, 40 + 120 * k, 400, 60, "");
    m->Frames = TfrFrameBorders{frbLeft, frbTop, frbRight, frbBottom};
    m->FrameStyle = static_cast<TfrFrameStyle>(k);
    m->FrameWidth = 2;
    m->FrameColor = 0x080808 * k;
    auto* l = AddView<TfrLineView>(lines, 100, 40 + 120 * k, 400, 0);
    l->FrameStyle = static_cast<TfrFrameStyle>(k);
    l->FrameWidth = 2;
    l->FrameColor = 0x080808 * k;
  }
  ASSERT_TRUE(report->PrepareReport());
  TTempDir dir;
  const std::string pdf = dir.File("/frames.pdf");
  report->ExportToPDF(pdf);
  const auto pages = PdfStrokes(pdf);
  ASSERT_EQ(pages.size(), 2u);
  // The dashes of each style at width 2; a double line is two of each.
  const std::vector<std::vector<double>> dashes = {{}, {12, 6}, {2, 4}, {12, 4, 2, 4}, {12, 4, 2, 4, 2, 4}, {}};
  for (int k = 0; k <= frsDouble; ++k) {
    SCOPED_TRACE("style " + std::to_string(k));
    const double grey = 8.0 * k / 255;
    for (std::size_t p = 0; p < 2; ++p) {
      int found = 0;
      for (const TStroke& s : pages[p])
        if (std::fabs(s.Grey - grey) < 0.002) {
          ++found;
          EXPECT_EQ(s.Dash, dashes[static_cast<std::size_t>(k)]);
          EXPECT_EQ(s.Segments, (p == 0 ? 4 : 1) * (k == frsDouble ? 2 : 1));
        }
      EXPECT_EQ(found, 1) << "page " << p + 1;
    }
  }
  // As pictures: across the double frame's top two lines with a gap; along
  // the dash-dot-dot one a dash and two dots over and over.
  const TGreyPage page = PdfPicture(pdf, 1);
  ASSERT_GT(page.Width, 0);
  // The title band starts at the top margin, 38 pixels down.
  const int top = 38 + 40;
  const int doubleTop = top + 120 * frsDouble;
  EXPECT_EQ(DarkRuns(page, false, 300, doubleTop - 6, doubleTop + 6).size(), 2u);
  const int singleTop = top + 120 * frsSolid;
  EXPECT_EQ(DarkRuns(page, false, 300, singleTop - 6, singleTop + 6).size(), 1u);
  const std::vector<int> runs = DarkRuns(page, true, top + 120 * frsDashDotDot, 110, 490);
  ASSERT_GE(runs.size(), 9u);
  for (std::size_t i = 1; i + 2 < runs.size(); i += 3) {
    // A long dash, then two short dots.
    const bool dashFirst = runs[i] > 8 && runs[i + 1] <= 4 && runs[i + 2] <= 4;
    const bool dotFirst = runs[i] <= 4 && runs[i + 1] <= 4 && runs[i + 2] > 8;
    const bool between = runs[i] <= 4 && runs[i + 1] > 8 && runs[i + 2] <= 4;
    EXPECT_TRUE(dashFirst || dotFirst || between) << runs[i] << " " << runs[i + 1] << " " << runs[i + 2];
  }
}

// The report's variables of every kind (TfrValue: a field, each of the
// engine's own values, frVariables, nothing) over two masters of two
// details in two columns.
TEST(ReportVariables, EveryKindOfValueShowsItsValue) {
  TRows rows;
  rows.Goto(2);
  rows.Source->RangeBegin = rbCurrent;
  rows.Source->RangeEnd = reCount;
  rows.Source->RangeEndCount = 2;
  frVariables()->SetVariable("Shared", Variant("общий"));
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  page->ColCount = 2;
  AddBand(page, btMasterData, 0, 30, "Rows");
  AddMemo(page, 40, 0, 300, 30, "[VN] [VPAGE] [VLINE] [VTHROUGH] [VCOLUMN] [VCURRENT] [VTOTAL] [VSHARED] <[VNONE]>");
  AddBand(page, btDetailData, 40, 30, "2");
  AddMemo(page, 40, 40, 300, 30, "D[VLINE]/[VTHROUGH]");
  const struct {
    const char* Name;
    TfrValueType Typ;
    Integer Kind;
  } values[] = {{"VN", vtDBField, 0},     {"VPAGE", vtOther, 0},    {"VLINE", vtOther, 3},
                {"VTHROUGH", vtOther, 4}, {"VCOLUMN", vtOther, 5},  {"VCURRENT", vtOther, 6},
                {"VTOTAL", vtOther, 7},   {"Shared", vtFRVar, 0},   {"VNONE", vtNotAssigned, 0},
                {"VDATE", vtOther, 1},    {"VTIME", vtOther, 2}};
  for (const auto& v : values) {
    TfrValue* value = report->Values()->Objects(report->Values()->AddValue());
    report->Values()->Items()->SetStrings(report->Values()->Items()->Count() - 1, v.Name);
    value->Typ = v.Typ;
    value->OtherKind = v.Kind;
    value->DataSet = "Rows";
    value->Field = "N";
  }
  report->Variables()->Add("VSHARED=Shared");
  ASSERT_TRUE(report->PrepareReport());
  std::vector<std::string> shown;
  for (const auto& v : report->EMFPages()->Pages(0).Views) shown.push_back(Trim(v->Memo()->Text()));
  // The field, the page, the line in its list and through the report, the
  // column (the page has columns, the masters go down the first), the
  // record's number in its table (from record 2), the page count, the
  // shared variable, nothing; the details' lines in their lists and through.
  EXPECT_EQ(shown, (std::vector<std::string>{"2 1 1 1 1 2 1 общий <>", "D1/1", "D2/2", "3 1 2 2 1 3 1 общий <>",
                                             "D1/3", "D2/4"}));
  // The date and the time of day.
  Variant date, time;
  report->GetVariableValue("VDATE", date);
  report->GetVariableValue("VTIME", time);
  EXPECT_EQ(VarToStr(date), std::string(DateToStr(Date())));
  EXPECT_EQ(VarToStr(time).size(), std::string(TimeToStr(Time())).size());
  frVariables()->Clear();
}

}  // namespace
