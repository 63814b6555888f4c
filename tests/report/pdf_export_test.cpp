// The PDF export's own writer: short texts shaped without a layout give the
// layout's glyphs; a page of every kind of view looks as Cairo's PDF of it
// does (both turned into pictures by pdftoppm); texts of several scripts and
// fonts come back from pdftotext, whose fonts pdffonts finds embedded as
// subsets with ToUnicode maps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/drawlibs.h"
#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/sysutils.h"
#include "tests/report/report_views.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

struct TShapingCase {
  const char* Text;
  const char* Font;
  bool Bold, Italic, Underline, WordWrap;
  TAlignment Alignment;
  int Width;
  int Expected;  // frCompareShaping: -1 through the layout, 0 shaped straight
};

// The first page of a report, with a title band of AHeight pixels at AY.
TfrPage* PdfTitlePage(TfrReport* AReport, int AY, int AHeight) {
  TfrPage* page = AddPage(AReport);
  AddBand(page, btReportTitle, AY, AHeight);
  return page;
}

// A grey map as pdftoppm -gray writes it (P5, 8 bits).
struct TPdfGreyMap {
  int Width = 0, Height = 0;
  std::string Pixels;
};

TPdfGreyMap ReadPdfGreyMap(const std::string& AFile) {
  const std::string data = ReadFileBytes(AFile);
  TPdfGreyMap map;
  size_t pos = 0;
  std::vector<int> header;
  while (header.size() < 3 && pos < data.size()) {
    while (pos < data.size() && !isdigit(static_cast<unsigned char>(data[pos]))) ++pos;
    int v = 0;
    while (pos < data.size() && isdigit(static_cast<unsigned char>(data[pos]))) v = v * 10 + (data[pos++] - '0');
    header.push_back(v);
  }
  if (data.rfind("P5", 0) != 0 || header.size() < 3) return map;
  map.Width = header[0];
  map.Height = header[1];
  map.Pixels = data.substr(pos + 1);
  return map;
}

// A small PNG: a red square over a transparent half.
std::string PdfTestPng() {
  const auto& L = DrawLibs();
  GdkPixbuf* pb = L.gdk_pixbuf_new(GDK_COLORSPACE_RGB, true, 8, 16, 16);
  guchar* px = L.gdk_pixbuf_get_pixels(pb);
  const int stride = L.gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      guchar* p = px + y * stride + x * 4;
      p[0] = 220;
      p[1] = static_cast<guchar>(x * 16);
      p[2] = 0;
      p[3] = x < 8 ? 255 : 0;
    }
  gchar* buf = nullptr;
  gsize size = 0;
  L.gdk_pixbuf_save_to_buffer(pb, &buf, &size, "png", nullptr, nullptr);
  std::string png(buf, size);
  g_free(buf);
  L.g_object_unref(pb);
  return png;
}

}  // namespace

TEST(ReportPdfExport, ShortTextsShapedAsTheLayoutShapesThem) {
  const TShapingCase cases[] = {
      {"Строка отчёта номер 17", "Sans", false, false, false, false, taLeftJustify, 400, 0},
      {"Hello, world! 1234.50", "Sans", false, false, false, false, taRightJustify, 200, 0},
      {"12 345,67 ₽ № 5 — «итог»", "Sans", true, false, false, false, taCenter, 300, 0},
      {"1.50", "Serif", false, true, false, false, taRightJustify, 200, 0},
      {"Ärger über Öl, façade", "DejaVu Sans Mono", false, false, false, false, taLeftJustify, 300, 0},
      {"Fitting fluffy office", "Serif", false, false, false, false, taLeftJustify, 300, 0},
      {"AVA Tw Yo LT", "Sans", false, false, false, false, taLeftJustify, 300, 0},
      {"Итого: 390.00", "Sans", false, false, false, true, taLeftJustify, 300, 0},
      {"Итого: 390.00", "Sans", false, false, false, true, taCenter, 301, 0},
      {"Итого: 390.00", "Sans", false, false, false, true, taRightJustify, 299, 0},
      {"   leading and trailing   ", "Sans", false, false, false, false, taCenter, 300, 0},
      // Through the layout: more than one script, lines, tabs, underline,
      // soft hyphens, a wrap, other scripts.
      {"Москва Moscow", "Sans", false, false, false, false, taLeftJustify, 300, -1},
      {"two\nlines", "Sans", false, false, false, false, taLeftJustify, 300, -1},
      {"a\tb", "Sans", false, false, false, false, taLeftJustify, 300, -1},
      {"underlined", "Sans", false, false, true, false, taLeftJustify, 300, -1},
      {"Электри\xC2\xAD""фикация", "Sans", false, false, false, false, taLeftJustify, 300, -1},
      {"Строка отчёта номер 17, которая не помещается", "Sans", false, false, false, true, taLeftJustify, 100, -1},
      {"Ελληνικά", "Sans", false, false, false, false, taLeftJustify, 300, -1},
      {"שלום", "Sans", false, false, false, false, taLeftJustify, 300, -1},
  };
  TOwned<TfrReport> report(new TfrReport(nullptr));
  TfrPage* page = AddPage(report.get());
  for (const TShapingCase& c : cases) {
    TfrMemoView* m = AddMemo(page, 10, 10, c.Width, 20, c.Text);
    m->Font.Name = c.Font;
    m->Font.Bold = c.Bold;
    m->Font.Italic = c.Italic;
    m->Font.Underline = c.Underline;
    m->Font.Size = 10 + static_cast<int>(&c - cases) % 5;
    m->WordWrap = c.WordWrap;
    m->Alignment = c.Alignment;
    AnsiString difference;
    EXPECT_EQ(vp_detail::frCompareShaping(m, difference), c.Expected) << c.Text << ": " << difference;
  }
}

TEST(ReportPdfExport, EveryViewLooksAsCairoDrawsIt) {
  if (!HaveProgram("pdftoppm") || !HaveProgram("pdftotext") || !HaveProgram("pdffonts"))
    GTEST_SKIP() << "poppler-utils missing";
  TOwned<TfrReport> report(new TfrReport(nullptr));
  TfrPage* page = PdfTitlePage(report.get(), 20, 700);
  TfrMemoView* framed = AddMemo(page, 20, 20, 300, 24, "Список людей: Анна, Борис");
  framed->Frames = TfrFrameBorders{frbLeft, frbTop, frbRight, frbBottom};
  framed->FillColor = clYellow;
  framed->Font.Bold = true;
  framed->Font.Size = 12;
  TfrMemoView* wrapped = AddMemo(page, 340, 20, 160, 90,
                                 "Длинный текст, который переносится по словам на несколько строк, mixed with Latin");
  wrapped->Frames = TfrFrameBorders{frbBottom};
  wrapped->FrameStyle = frsDash;
  wrapped->FrameColor = clBlue;
  TfrMemoView* centred = AddMemo(page, 20, 60, 300, 20, "По центру");
  centred->Alignment = taCenter;
  centred->Font.Italic = true;
  centred->Font.Color = clRed;
  TfrMemoView* right = AddMemo(page, 20, 84, 300, 20, "Right 1234.50");
  right->Alignment = taRightJustify;
  right->WordWrap = false;
  right->Font.Underline = true;
  right->Layout = TfrTextLayout::Bottom;
  TfrMemoView* clipped = AddMemo(page, 20, 110, 60, 14, "Обрезанный слишком длинный текст");
  clipped->WordWrap = false;
  clipped->Font.Size = 14;
  // A face of CFF outlines where the machine has one.
  TfrMemoView* cff = AddMemo(page, 20, 350, 300, 24, "C059: Ёлка и ель, fir");
  cff->Font.Name = "C059";
  cff->Font.Size = 12;
  TfrMemoView* serif = AddMemo(page, 20, 130, 300, 30, "Serif: «Ёлка» — 5 €");
  serif->Font.Name = "Serif";
  serif->Font.Size = 16;
  serif->Layout = TfrTextLayout::Center;
  auto* line = AddView<TfrLineView>(page, 20, 180, 480, 0);
  line->FrameWidth = 2;
  line->FrameStyle = frsDashDot;
  line->FrameColor = clGreen;
  const TfrShapeType shapes[] = {frstRectangle, frstRoundRect, frstEllipse, frstTriangle, frstDiagonal1, frstDiagonal2};
  for (int i = 0; i < 6; ++i) {
    auto* sh = AddView<TfrShapeView>(page, 20 + i * 80, 200, 70, 50);
    sh->ShapeType = shapes[i];
    sh->FillColor = i % 2 ? clAqua : clNone;
    sh->FrameWidth = 1 + i % 3;
    sh->FrameColor = clNavy;
  }
  auto* rr = AddView<TfrRoundRectView>(page, 20, 280, 200, 60);
  rr->ShadowWidth = 4;
  rr->FillColor = clSilver;
  rr->Memo()->SetText("Скруглённая рамка");
  auto* cb = AddView<TfrCheckBoxView>(page, 240, 280, 30, 30);
  cb->Memo()->SetText("[1 = 1]");
  cb->Frames = TfrFrameBorders{frbLeft, frbTop, frbRight, frbBottom};
  auto* pic = AddView<TfrPictureView>(page, 300, 280, 120, 60);
  pic->PictureData = PdfTestPng();
  ASSERT_TRUE(report->PrepareReport());

  TTempDir dir;
  const std::string ours = dir.File("/ours.pdf"), cairo = dir.File("/cairo.pdf");
  report->ExportToPDF(ours);
  vp_detail::frExportPdfThroughCairo(report->EMFPages(), cairo);
  if (const char* keep = std::getenv("VARNEL_KEEP_REPORT_PDF")) {
    std::filesystem::copy_file(ours, std::string(keep) + ".ours.pdf", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(cairo, std::string(keep) + ".cairo.pdf",
                               std::filesystem::copy_options::overwrite_existing);
  }

  // The texts, in the order and layout of Cairo's file; of a text clipped
  // to its memo, what shows (Cairo keeps some glyphs beyond the memo).
  std::string text = RunCommand("pdftotext -layout " + ShellQuote(ours) + " -");
  std::string cairoText = RunCommand("pdftotext -layout " + ShellQuote(cairo) + " -");
  for (std::string* t : {&text, &cairoText}) {
    const size_t clip = t->find("Обрез");
    ASSERT_NE(clip, std::string::npos) << *t;
    t->erase(clip, t->find('\n', clip) - clip);
  }
  EXPECT_EQ(text, cairoText);
  const std::string oursAll = RunCommand("pdftotext -layout " + ShellQuote(ours) + " -");
  EXPECT_NE(oursAll.find("Обрез"), std::string::npos);
  EXPECT_EQ(oursAll.find("слишком"), std::string::npos);
  for (const char* s : {"Список людей: Анна, Борис", "По центру", "Right 1234.50", "Serif: «Ёлка» — 5 €",
                        "Скруглённая рамка", "mixed with", "C059: Ёлка и ель, fir"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;

  // Every font embedded, as a subset, with its ToUnicode map.
  const std::string fonts = RunCommand("pdffonts " + ShellQuote(ours));
  int fontLines = 0;
  for (size_t at = fonts.find('+'); at != std::string::npos; at = fonts.find('+', at + 1)) {
    const std::string row = fonts.substr(fonts.rfind('\n', at) + 1, fonts.find('\n', at) - fonts.rfind('\n', at) - 1);
    EXPECT_TRUE(row.find("CID TrueType") != std::string::npos || row.find("CID Type 0C (OT)") != std::string::npos)
        << row;
    EXPECT_NE(row.find("yes yes yes"), std::string::npos) << row;
    ++fontLines;
  }
  EXPECT_GE(fontLines, 4) << fonts;  // sans, its bold and italic, serif, C059

  // The pictures of both at 48 dots an inch, in blocks of 4 x 4 dots:
  // alike but for glyphs a fraction of a pixel apart (a missing or
  // misplaced line, text, fill or picture differs by far more).
  RunCommand("pdftoppm -r 48 -gray " + ShellQuote(ours) + " " + ShellQuote(dir.File("/ours")));
  RunCommand("pdftoppm -r 48 -gray " + ShellQuote(cairo) + " " + ShellQuote(dir.File("/cairo")));
  const TPdfGreyMap a = ReadPdfGreyMap(dir.File("/ours-1.pgm")), b = ReadPdfGreyMap(dir.File("/cairo-1.pgm"));
  ASSERT_GT(a.Width, 0);
  ASSERT_EQ(a.Width, b.Width);
  ASSERT_EQ(a.Height, b.Height);
  ASSERT_EQ(a.Pixels.size(), b.Pixels.size());
  int worst = 0, far = 0;
  for (int by = 0; by + 4 <= a.Height; by += 4)
    for (int bx = 0; bx + 4 <= a.Width; bx += 4) {
      int sum = 0;
      for (int y = by; y < by + 4; ++y)
        for (int x = bx; x < bx + 4; ++x) {
          const size_t i = static_cast<size_t>(y) * a.Width + x;
          sum += static_cast<unsigned char>(a.Pixels[i]) - static_cast<unsigned char>(b.Pixels[i]);
        }
      const int d = std::abs(sum) / 16;
      worst = std::max(worst, d);
      if (d > 24) ++far;
    }
  EXPECT_EQ(far, 0) << "worst difference " << worst;
}

// A face the font configuration makes bold itself (it has no bold of its
// own) shows as Cairo draws it: the export leaves it to Cairo.
TEST(ReportPdfExport, FontsMadeBoldByTheConfigurationGoThroughCairo) {
  if (!HaveProgram("pdftotext") || !HaveProgram("pdfinfo") || !HaveProgram("fc-match"))
    GTEST_SKIP() << "poppler-utils or fontconfig tools missing";
  if (RunCommand("fc-match -v 'Droid Sans Fallback:bold'").find("embolden: True") == std::string::npos)
    GTEST_SKIP() << "no face made bold by the configuration";
  TOwned<TfrReport> report(new TfrReport(nullptr));
  TfrPage* page = PdfTitlePage(report.get(), 0, 60);
  AddMemo(page, 20, 0, 300, 20, "Обычный текст");
  TfrMemoView* bold = AddMemo(page, 20, 24, 300, 20, "粗体字");  // a face of Chinese without a bold
  bold->Font.Name = "Droid Sans Fallback";
  bold->Font.Bold = true;
  ASSERT_TRUE(report->PrepareReport());
  TTempDir dir;
  const std::string pdf = dir.File("/bold.pdf");
  report->ExportToPDF(pdf);
  const std::string text = RunCommand("pdftotext " + ShellQuote(pdf) + " -");
  EXPECT_NE(text.find("Обычный текст"), std::string::npos) << text;
  EXPECT_NE(text.find("粗体字"), std::string::npos) << text;
  EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(pdf)).find("cairo"), std::string::npos);
}
