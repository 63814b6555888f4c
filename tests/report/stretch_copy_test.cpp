// A stretched memo far longer than a page goes on over the pages with every
// line once and in order (short lines, blank ones, CR LF line ends, one
// paragraph thousands of words long); the copy of every view of the report
// fixtures has all the values the files keep.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/classes/streams.h"
#include "platform/report/report.h"
#include "platform/reportbarcodes/reportbarcodes.h"
#include "platform/rtl/sysutils.h"
#include "tests/report/report_views.h"
#include "tests/support/paths.h"

namespace {

using namespace test_support;

// The words of a text, in order.
std::vector<std::string> Words(const std::string& AText) {
  std::vector<std::string> out;
  std::istringstream in(AText);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

struct TStretchCase {
  const char* Name;
  std::string Text;
};

std::vector<TStretchCase> StretchCases() {
  std::string lines, crlf, blanks, paragraph, mixed;
  for (int i = 1; i <= 1500; ++i) lines += "Строка примечания " + std::to_string(i) + "\n";
  for (int i = 1; i <= 800; ++i) crlf += "строка " + std::to_string(i) + "\r\n";
  for (int i = 1; i <= 700; ++i) blanks += "абзац " + std::to_string(i) + (i % 3 ? "\n\n" : "\n");
  for (int i = 1; i <= 5000; ++i) paragraph += "слово" + std::to_string(i) + " ";
  for (int i = 1; i <= 60; ++i) {
    mixed += "Пункт " + std::to_string(i) + ".";
    for (int k = 0; k < 40; ++k) mixed += " текст" + std::to_string(i) + "_" + std::to_string(k);
    mixed += "\n";
  }
  return {{"short lines", lines},
          {"CR LF", crlf},
          {"blank lines", blanks},
          {"one paragraph", paragraph},
          {"wrapped paragraphs", mixed}};
}

TEST(ReportStretch, AMemoOverManyPagesKeepsEveryLineOnce) {
  for (const TStretchCase& c : StretchCases()) {
    SCOPED_TRACE(c.Name);
    auto report = MakeOwned<TfrReport>(nullptr);
    TfrPage* page = AddPage(report.get());
    AddBand(page, btPageHeader, 20, 20);
    AddMemo(page, 40, 20, 300, 20, "Лист [PAGE#]");
    TfrBandView* band = AddBand(page, btReportTitle, 50, 20);
    band->Stretched = true;
    TfrMemoView* memo = AddMemo(page, 40, 50, 500, 20, "");
    memo->Stretched = true;
    memo->Memo()->SetText(c.Text);
    AddBand(page, btPageFooter, 1000, 30);
    AddMemo(page, 40, 1000, 300, 20, "Подвал [PAGE#]");
    ASSERT_TRUE(report->PrepareReport());
    const Integer pages = report->EMFPages()->Count();
    ASSERT_GT(pages, 3);
    std::string joined;
    for (Integer p = 0; p < pages; ++p) {
      const auto& views = report->EMFPages()->Pages(p).Views;
      Integer parts = 0;
      for (const auto& v : views) {
        const std::string text = v->Memo()->Text();
        if (text.rfind("Лист ", 0) == 0) {
          EXPECT_EQ(Trim(text), "Лист " + std::to_string(p + 1));
        } else if (text.rfind("Подвал ", 0) == 0) {
          EXPECT_EQ(Trim(text), "Подвал " + std::to_string(p + 1));
        } else {
          ++parts;
          joined += text + " ";
          // The part ends above the page footer.
          EXPECT_LE(v->y + v->dy, page->BottomMargin() - 30) << "page " << p + 1;
        }
      }
      EXPECT_EQ(parts, 1) << "page " << p + 1;
    }
    EXPECT_EQ(Words(joined), Words(c.Text));
  }
}

// Every view of the fixtures, emptied to a new view's values and given its
// copy's again, saves the same file: a copy keeps every value the files do.
TEST(ReportStretch, CopiesOfViewsKeepEveryValueTheFilesKeep) {
  frRegisterBarcodeObjects();
  for (const char* name : {"people", "cross", "barcodes", "fieldforms"}) {
    SCOPED_TRACE(name);
    auto report = MakeOwned<TfrReport>(nullptr);
    report->LoadFromXMLFile(std::string(TestDir()) + "/report/fixtures/" + name + ".lrf");
    auto saved = [&] {
      auto stream = MakeOwned<TStringStream>(AnsiString());
      report->SaveToXMLStream(stream.get());
      return std::string(stream->DataString());
    };
    const std::string before = saved();
    Integer views = 0;
    for (Integer p = 0; p < report->Pages()->Count(); ++p) {
      TfrPage* page = report->Pages()->Pages(p);
      for (Integer i = 0; i < page->Count(); ++i) {
        TfrView* v = page->Objects(i);
        std::unique_ptr<TfrView, void (*)(TfrView*)> copy(v->CreateCopy(), [](TfrView* x) { x->Free(); });
        std::unique_ptr<TfrView, void (*)(TfrView*)> blank(static_cast<TfrView*>(v->ClassType()->NewInstance()),
                                                           [](TfrView* x) { x->Free(); });
        v->AssignFrom(blank.get());
        v->AssignFrom(copy.get());
        ++views;
      }
    }
    EXPECT_GT(views, 3);
    EXPECT_EQ(saved(), before);
  }
}

}  // namespace
