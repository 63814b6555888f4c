// The barcode objects of reports: the PDF417 object, the 2-D barcode object
// and the 1-D barcode view.  Their stream bytes and XML keys, their setters,
// their drawing (on a grey image, read back by the ZXing decoder), damaged
// values, and a report over a DBF table with Cyrillic names exported to PDF,
// turned into page images by pdftoppm, whose every symbol decodes to its
// record's bytes.
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "dbf/xdbf.h"
#include "platform/classes/streams.h"
#include "platform/graphics/drawlibs.h"
#include "platform/graphics/graphics.h"
#include "platform/report/addin.h"
#include "platform/report/report.h"
#include "platform/reportbarcodes/barcodeview.h"
#include "platform/reportbarcodes/lr_barcodes2d.h"
#include "platform/reportbarcodes/lr_pdf417.h"
#include "platform/reportbarcodes/reportbarcodes.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

const std::string kBcFixture = std::string(TestDir()) + "/report/fixtures/barcodes.lrf";
const std::string kBcFieldForms = std::string(TestDir()) + "/report/fixtures/fieldforms.lrf";

template <class F>
std::string BcErrorOf(F&& AFunc) {
  try {
    AFunc();
  } catch (RaisedException& e) {
    return e.Object()->ClassName() + std::string(": ") + e.Object()->Message();
  }
  return "";
}

// A grey image (255 white, 0 black) that views draw on.
class TBcImageCanvas : public TfrCanvas {
 public:
  TBcImageCanvas(int AWidth, int AHeight)
      : Width(AWidth), Height(AHeight), Pixels(static_cast<std::size_t>(AWidth) * AHeight, 200) {}
  void FillRect(double ALeft, double ATop, double ARight, double ABottom, TColor AColor) override {
    ++Fills;
    if (AColor == clBlack) ++BlackFills;
    const std::uint8_t v = AColor == clBlack ? 0 : 255;
    for (int y = std::max(0, int(ATop)); y < std::min(Height, int(ABottom)); ++y)
      for (int x = std::max(0, int(ALeft)); x < std::min(Width, int(ARight)); ++x)
        Pixels[static_cast<std::size_t>(y) * Width + x] = v;
  }
  double TextOut(double, double, const AnsiString& AText, const TfrFont&) override {
    Texts.push_back(AText);
    return 10;
  }
  double TextHeight(const TfrFont&) override { return 10; }
  // Black pixels in the rectangle.
  int Black(int ALeft, int ATop, int ARight, int ABottom) const {
    int n = 0;
    for (int y = ATop; y < ABottom; ++y)
      for (int x = ALeft; x < ARight; ++x) n += Pixels[static_cast<std::size_t>(y) * Width + x] == 0;
    return n;
  }
  int Width, Height;
  std::vector<std::uint8_t> Pixels;
  int Fills = 0, BlackFills = 0;
  std::vector<std::string> Texts;
};

// The bytes of the first symbol of that format in a grey image; nothing when
// none is found.
std::optional<std::string> BcDecode(const std::uint8_t* APixels, int AWidth, int AHeight, int AStride,
                                    ZXing::BarcodeFormat AFormat) {
  ZXing::DecodeHints hints;
  hints.setFormats(AFormat);
  hints.setTryHarder(true);
  hints.setTryRotate(false);
  const ZXing::Result result =
      ZXing::ReadBarcode(ZXing::ImageView(APixels, AWidth, AHeight, ZXing::ImageFormat::Lum, AStride), hints);
  if (!result.isValid()) return std::nullopt;
  std::string bytes(result.bytes().begin(), result.bytes().end());
  // ZXing 1.4 reads the padding of an Aztec symbol whose data end in a
  // binary shift as 31 more zero bytes (see the 2-D barcode tests).
  if (AFormat == ZXing::BarcodeFormat::Aztec && bytes.size() >= 31 &&
      bytes.compare(bytes.size() - 31, 31, std::string(31, '\0')) == 0)
    bytes.resize(bytes.size() - 31);
  return bytes;
}

// A view drawn alone on a white image with a margin, read back.
std::optional<std::string> BcDrawAndRead(TfrAddInView& AView, ZXing::BarcodeFormat AFormat) {
  const int margin = 20;
  TBcImageCanvas canvas(AView.dx + 2 * margin, AView.dy + 2 * margin);
  std::fill(canvas.Pixels.begin(), canvas.Pixels.end(), 255);
  const Integer ox = AView.x, oy = AView.y;
  AView.x = margin;
  AView.y = margin;
  AView.DrawOn(canvas);
  AView.x = ox;
  AView.y = oy;
  return BcDecode(canvas.Pixels.data(), canvas.Width, canvas.Height, canvas.Width, AFormat);
}

std::string BcHex(const std::string& ABytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : ABytes) {
    if (!s.empty()) s += ' ';
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
  }
  return s;
}

std::string BcStreamBytes(const TfrAddInView& AView) {
  auto stream = MakeOwned<TMemoryStream>();
  AView.SaveToStream(stream.get());
  std::string bytes(static_cast<std::size_t>(stream->Size()), '\0');
  stream->SetPosition(0);
  if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  return bytes;
}

void BcLoadStream(TfrAddInView& AView, const std::string& ABytes) {
  auto stream = MakeOwned<TMemoryStream>();
  if (!ABytes.empty()) stream->WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
  stream->SetPosition(0);
  AView.LoadFromStream(stream.get());
}

struct TBcRegistered {
  TBcRegistered() { frRegisterBarcodeObjects(); }
};

// A report of one page holding the view, saved to XML text and read back:
// the view read back (owned by the returned report).
template <class V>
V* BcThroughXml(TfrReport* ATarget, V* AView) {
  auto source = MakeOwned<TfrReport>(nullptr);
  source->Pages()->Add();
  source->Pages()->Pages(0)->Add(AView);
  auto stream = MakeOwned<TMemoryStream>();
  source->SaveToXMLStream(stream.get());
  stream->SetPosition(0);
  ATarget->LoadFromXMLStream(stream.get());
  return dynamic_cast<V*>(ATarget->Pages()->Pages(0)->Objects(0));
}

// An XML report of one object of class AClass with the extra keys AKeys.
std::string BcOneObjectXml(const std::string& AClass, const std::string& AMemo, const std::string& AKeys) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CONFIG><LazReport><Pages><Count Value=\"1\"/><Page1>"
         "<Object1><ClassName Value=\"" +
         AClass + "\"/><Name Value=\"B1\"/><Size><Left Value=\"10\"/><Top Value=\"10\"/><Width Value=\"300\"/>"
                  "<Height Value=\"150\"/></Size><Memo><Value Value=\"" +
         AMemo + "\"/></Memo>" + AKeys + "</Object1></Page1></Pages></LazReport></CONFIG>";
}

TfrView* BcLoadXml(TfrReport* AReport, const std::string& AText) {
  auto stream = MakeOwned<TMemoryStream>();
  stream->WriteBuffer(AText.data(), static_cast<Int64>(AText.size()));
  stream->SetPosition(0);
  AReport->LoadFromXMLStream(stream.get());
  return AReport->Pages()->Pages(0)->Objects(0);
}

// --- The PDF417 object ---

TEST(ReportPdf417, DefaultsAndTheirTwentyOneBytes) {
  auto v = MakeOwned<TfrPDF417View>();
  EXPECT_EQ(v->Memo()->Text(), "BarCode PDF417\n");
  EXPECT_TRUE(v->Stretched);
  EXPECT_EQ(v->Options().Bits(), 1u);
  EXPECT_EQ(v->ErrorLevel(), 3);
  EXPECT_EQ(BcHex(BcStreamBytes(*v)), "00 00 00 00 00 00 00 00 03 00 00 00 01 00 00 00 00 00 00 00 00");

  // Every field read back through its setter, in the order written.
  auto w = MakeOwned<TfrPDF417View>();
  w->Memo()->SetText("Hello");
  w->SetOptions({poFixedColumn, poFixedRow});
  w->SetFixedColumn(5);
  w->SetFixedRow(10);
  w->SetErrorLevel(4);
  w->SetVerticalView(true);
  w->SetTextEncode(peCP866);
  const std::string bytes = BcStreamBytes(*w);
  EXPECT_EQ(BcHex(bytes), "05 00 00 00 0A 00 00 00 04 00 00 00 06 00 00 00 01 0D 00 00 00");
  auto r = MakeOwned<TfrPDF417View>();
  r->Memo()->SetText("Hello");
  BcLoadStream(*r, bytes);
  EXPECT_EQ(r->FixedColumn(), 5);
  EXPECT_EQ(r->FixedRow(), 10);
  EXPECT_EQ(r->ErrorLevel(), 4);
  EXPECT_EQ(r->Options().Bits(), 6u);
  EXPECT_TRUE(r->VerticalView());
  EXPECT_EQ(r->TextEncode(), peCP866);
  EXPECT_EQ(BcStreamBytes(*r), bytes);

  // Cut data and an encoding that does not exist: clear errors.
  EXPECT_NE(BcErrorOf([&] { BcLoadStream(*r, bytes.substr(0, 13)); }).find("EReadError"), std::string::npos);
  std::string bad = bytes;
  bad[17] = 19;
  EXPECT_EQ(BcErrorOf([&] { BcLoadStream(*r, bad); }), "EfrError: Unknown text encoding 19 of a PDF417 object");
}

TEST(ReportPdf417, SettersCorrectAndRebuildAsTheyShould) {
  auto v = MakeOwned<TfrPDF417View>();
  v->Memo()->SetText("Data of the symbol");
  v->RebuildSymbol();
  const Integer w = v->PictureWidth(), h = v->PictureHeight();
  ASSERT_GT(w, 0);
  v->SetFixedColumn(-4);
  EXPECT_EQ(v->FixedColumn(), 0);
  v->SetFixedRow(-1);
  EXPECT_EQ(v->FixedRow(), 0);
  v->SetErrorLevel(9);
  EXPECT_EQ(v->ErrorLevel(), 0);
  v->SetErrorLevel(-1);
  EXPECT_EQ(v->ErrorLevel(), 0);
  // Without poFixedColumn the columns do not touch the picture.
  v->SetOptions({poAutoErrorLevel});
  v->Memo()->SetText("Data of the symbol, longer now");
  v->SetFixedColumn(7);
  EXPECT_EQ(v->PictureWidth(), w);
  EXPECT_EQ(v->PictureHeight(), h);
  v->SetOptions({poAutoErrorLevel, poFixedColumn});
  EXPECT_EQ(v->PictureWidth(), 17 * 7 + 69);
  // The fixed rectangle of 5 x 10 when the data fit.
  v->Memo()->SetText("ABCDEFGHIJ");
  v->SetFixedColumn(5);
  v->SetFixedRow(10);
  v->SetOptions({poAutoErrorLevel, poFixedColumn, poFixedRow});
  EXPECT_EQ(v->PictureWidth(), 17 * 5 + 69);
  EXPECT_EQ(v->PictureHeight(), 10);
  // Turned a quarter: the top row is now the left column, from the bottom up.
  auto flat = MakeOwned<TfrPDF417View>();
  flat->Memo()->SetText("turn");
  flat->RebuildSymbol();
  auto turned = MakeOwned<TfrPDF417View>();
  turned->Memo()->SetText("turn");
  turned->SetVerticalView(true);
  ASSERT_EQ(turned->PictureWidth(), flat->PictureHeight());
  ASSERT_EQ(turned->PictureHeight(), flat->PictureWidth());
  for (Integer y = 0; y < flat->PictureHeight(); ++y)
    for (Integer x = 0; x < flat->PictureWidth(); ++x)
      ASSERT_EQ(turned->PictureBlack(y, turned->PictureHeight() - 1 - x), flat->PictureBlack(x, y));
  // Clearing the memo leaves an empty picture.
  flat->Memo()->Clear();
  flat->RebuildSymbol();
  EXPECT_EQ(flat->PictureWidth(), 0);
}

TEST(ReportPdf417, DrawsTheTextInItsCodePage) {
  struct TCase {
    std::vector<std::string> Lines;
    TPDF417Encode Encode;
    std::string Bytes;
  };
  const TCase cases[] = {
      {{"a", "b"}, peUTF8, "a\r\nb"},
      {{"Привет"}, peUTF8, "Привет"},
      {{"Привет"}, peCP1251, Utf8ToCodePage("Привет", 1251)},
      {{"Привет"}, peCP866, Utf8ToCodePage("Привет", 866)},
      {{"日本"}, peCP932, "\x93\xfa\x96\x7b"},
      {{"Цена", "100 руб."}, peCP1251, Utf8ToCodePage("Цена\r\n100 руб.", 1251)},
  };
  for (const TCase& c : cases) {
    auto v = MakeOwned<TfrPDF417View>();
    v->Memo()->Clear();
    for (const auto& l : c.Lines) v->Memo()->Add(l);
    v->SetTextEncode(c.Encode);
    v->RebuildSymbol();
    v->dx = v->PictureWidth() * 2;
    v->dy = v->PictureHeight() * 4;
    EXPECT_EQ(BcDrawAndRead(*v, ZXing::BarcodeFormat::PDF417), c.Bytes) << c.Lines[0];
  }
  EXPECT_EQ(std::string("Привет").size(), 12u);
  EXPECT_EQ(Utf8ToCodePage("Привет", 1251).size(), 6u);
}

TEST(ReportPdf417, ScalesIntoTheFrame) {
  auto v = MakeOwned<TfrPDF417View>();
  v->Memo()->SetText("Scale me");
  v->RebuildSymbol();
  const int w = v->PictureWidth(), h = v->PictureHeight();
  // A frame exactly as tall as the symbol's rows: white only.
  {
    TBcImageCanvas c(3 * w, 3 * h);
    v->DrawSymbol(c, 0, 0, 3 * w, h);
    EXPECT_EQ(c.BlackFills, 0);
    EXPECT_EQ(c.Black(0, 0, c.Width, c.Height), 0);
    EXPECT_EQ(c.Pixels[0], 255);
  }
  // Narrower than the symbol: white only.
  {
    TBcImageCanvas c(3 * w, 3 * h);
    v->DrawSymbol(c, 0, 0, w - 1, 3 * h);
    EXPECT_EQ(c.BlackFills, 0);
  }
  // 2.5 times as wide and 3 times as tall: twice the width, three times the
  // height, from the top-left corner; the rest white.
  {
    const int dx = w * 5 / 2, dy = 3 * h;
    TBcImageCanvas c(dx + 10, dy + 10);
    v->DrawSymbol(c, 0, 0, dx, dy);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint8_t want = v->PictureBlack(x, y) ? 0 : 255;
        ASSERT_EQ(c.Pixels[static_cast<std::size_t>(3 * y) * c.Width + 2 * x], want);
        ASSERT_EQ(c.Pixels[static_cast<std::size_t>(3 * y + 2) * c.Width + 2 * x + 1], want);
      }
    EXPECT_EQ(c.Black(2 * w, 0, dx, dy), 0);  // what the scale leaves stays white
    EXPECT_EQ(c.Pixels[static_cast<std::size_t>(dy - 1) * c.Width + dx - 1], 255);
    EXPECT_EQ(c.Pixels[static_cast<std::size_t>(dy) * c.Width + dx], 200);  // outside: untouched
  }
  // An empty memo draws its frame white.
  v->Memo()->Clear();
  TBcImageCanvas c(100, 100);
  v->x = 0;
  v->y = 0;
  v->dx = 50;
  v->dy = 50;
  v->DrawOn(c);
  EXPECT_EQ(c.Black(0, 0, 100, 100), 0);
  EXPECT_EQ(c.Pixels[49 * 100 + 49], 255);
}

TEST(ReportPdf417, TextTooBig) {
  auto v = MakeOwned<TfrPDF417View>();
  v->Memo()->SetText("kept");
  v->RebuildSymbol();
  const Integer w = v->PictureWidth();
  v->Memo()->SetText(std::string(5421, 'x'));
  EXPECT_EQ(BcErrorOf([&] { v->RebuildSymbol(); }), "EfrError: The text is too big");
  EXPECT_EQ(BcErrorOf([&] { v->SetErrorLevel(2); }), "EfrError: The text is too big");
  EXPECT_EQ(v->PictureWidth(), w);  // the picture as it was
  TBcImageCanvas c(10, 10);
  EXPECT_EQ(BcErrorOf([&] { v->DrawOn(c); }), "EfrError: The text is too big");
}

TEST(ReportPdf417, XmlKeepsAllSixProperties) {
  TBcRegistered registered;
  auto v = new TfrPDF417View();
  v->Name = "BarPDF4171";
  v->Memo()->SetText("Строка 1\nСтрока 2");
  v->SetOptions({poFixedColumn, poFixedRow});
  v->SetFixedColumn(6);
  v->SetFixedRow(12);
  v->SetErrorLevel(5);
  v->SetVerticalView(true);
  v->SetTextEncode(peCP1251);
  auto target = MakeOwned<TfrReport>(nullptr);
  auto* r = BcThroughXml(target.get(), v);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Memo()->Text(), "Строка 1\nСтрока 2\n");
  EXPECT_EQ(r->FixedColumn(), 6);
  EXPECT_EQ(r->FixedRow(), 12);
  EXPECT_EQ(r->ErrorLevel(), 5);
  EXPECT_EQ(r->Options().Bits(), 6u);
  EXPECT_TRUE(r->VerticalView());
  EXPECT_EQ(r->TextEncode(), peCP1251);
  // The file holds the keys as the engine writes them.
  auto stream = MakeOwned<TMemoryStream>();
  target->SaveToXMLStream(stream.get());
  std::string text(static_cast<std::size_t>(stream->Size()), '\0');
  stream->SetPosition(0);
  stream->ReadBuffer(text.data(), static_cast<Int64>(text.size()));
  for (const char* key : {"<FixedColumn Value=\"6\"/>", "<FixedRow Value=\"12\"/>", "<ErrorLevel Value=\"5\"/>",
                          "<Options Value=\"poFixedColumn,poFixedRow\"/>", "<VerticalView Value=\"1\"/>",
                          "<TextEncode Value=\"peCP1251\"/>", "<ClassName Value=\"TfrPDF417View\"/>"})
    EXPECT_NE(text.find(key), std::string::npos) << key;
}

// Missing keys give the defaults; values that do not convert are passed
// over and leave the property as it was.
TEST(ReportPdf417, XmlValuesMissingOrNotConverting) {
  TBcRegistered registered;
  struct TCase {
    std::string Keys;
    Integer FixedColumn, ErrorLevel;
    QWord Options;
    bool Vertical;
    TPDF417Encode Encode;
  };
  const TCase cases[] = {
      {"", 0, 3, 1, false, peUTF8},
      {"<PDF417><FixedColumn Value=\"4\"/><ErrorLevel Value=\"2\"/><Options Value=\"[poAutoErrorLevel, "
       "poFixedColumn]\"/><VerticalView Value=\"1\"/><TextEncode Value=\"peCP866\"/></PDF417>",
       4, 2, 3, true, peCP866},
      {"<PDF417><FixedColumn Value=\"four\"/><ErrorLevel Value=\"12\"/><Options Value=\"poSideways\"/>"
       "<VerticalView Value=\"True\"/><TextEncode Value=\"peKOI8\"/></PDF417>",
       0, 0, 1, false, peUTF8},
      {"<PDF417><FixedColumn Value=\"-3\"/><Options Value=\"[poFixedRow\"/></PDF417>", 0, 3, 1, false, peUTF8},
  };
  for (const TCase& c : cases) {
    auto report = MakeOwned<TfrReport>(nullptr);
    auto* v = dynamic_cast<TfrPDF417View*>(BcLoadXml(report.get(), BcOneObjectXml("TfrPDF417View", "X", c.Keys)));
    ASSERT_NE(v, nullptr) << c.Keys;
    EXPECT_EQ(v->FixedColumn(), c.FixedColumn) << c.Keys;
    EXPECT_EQ(v->ErrorLevel(), c.ErrorLevel) << c.Keys;
    EXPECT_EQ(v->Options().Bits(), c.Options) << c.Keys;
    EXPECT_EQ(v->VerticalView(), c.Vertical) << c.Keys;
    EXPECT_EQ(v->TextEncode(), c.Encode) << c.Keys;
  }
  // A stored text too big for a symbol: the load fails with the message.
  auto report = MakeOwned<TfrReport>(nullptr);
  EXPECT_EQ(BcErrorOf([&] { BcLoadXml(report.get(), BcOneObjectXml("TfrPDF417View", std::string(5500, '7'), "")); }),
            "EfrError: The text is too big");
  EXPECT_EQ(report->Pages()->Count(), 0);
}

// The first line, when it holds "[", is one expression; the others stay.
TEST(ReportPdf417, FirstLineIsAnExpressionWhilePrepared) {
  frVariables()->SetVariable("Art", "A-17");
  frVariables()->SetVariable("Art code", "B 9");
  struct TCase {
    std::string Text;
    bool Visible;
    std::string After;
  };
  const TCase cases[] = {
      {"'Арт. ' + [Art]\n[Art]", true, "Арт. A-17\n[Art]\n"},
      {"[Art]", true, "A-17\n"},
      {"no brackets\n[Art]", true, "no brackets\n[Art]\n"},
      {"[Art]", false, "[Art]\n"},
      {"\n[Art]", true, "\n[Art]\n"},
      // A bracketed text that is no expression names a variable as it stands.
      {"[Art code]", true, "B 9\n"},
      {"[[Art] + '/' + [Art code]]", true, "A-17/B 9\n"},
  };
  for (const TCase& c : cases) {
    auto p = MakeOwned<TfrPDF417View>();
    auto q = MakeOwned<TfrBarCode2dView>();
    auto l = MakeOwned<TfrBarCodeView>();
    for (TfrAddInView* v : std::initializer_list<TfrAddInView*>{p.get(), q.get(), l.get()}) {
      v->Memo()->SetText(c.Text);
      v->Visible = c.Visible;
      v->PrepareText();
      EXPECT_EQ(v->Memo()->Text(), c.After) << v->ClassName() << " " << c.Text;
    }
  }
  // A line that is not one expression is taken as a memo takes it.
  auto p = MakeOwned<TfrPDF417View>();
  p->Memo()->SetText("[Art] [Art]");
  EXPECT_EQ(BcErrorOf([&] { p->PrepareText(); }), "");
  EXPECT_EQ(p->Memo()->Text(), "A-17 A-17\n");
  frVariables()->Clear();
}

// Report files cut anywhere: an error or a report, never a crash.
TEST(ReportBarcodeFiles, CutFilesFailCleanly) {
  TBcRegistered registered;
  const std::string text = ReadFileBytes(kBcFixture);
  int failed = 0, loaded = 0;
  for (std::size_t cut = 0; cut < text.size(); cut += 97) {
    auto report = MakeOwned<TfrReport>(nullptr);
    auto stream = MakeOwned<TMemoryStream>();
    if (cut) stream->WriteBuffer(text.data(), static_cast<Int64>(cut));
    stream->SetPosition(0);
    const std::string error = BcErrorOf([&] { report->LoadFromXMLStream(stream.get()); });
    if (error.empty())
      ++loaded;
    else {
      ++failed;
      EXPECT_EQ(error.rfind("EfrError: ", 0), 0u) << error;
      EXPECT_EQ(report->Pages()->Count(), 0);
    }
  }
  EXPECT_GT(failed, 30);
}

// The barcode objects in a binary report: their own bytes follow the
// engine's view values and come back the same; the file cut anywhere, or
// an object's own bytes out of range, fails cleanly.
TEST(ReportBarcodeFiles, BinaryFilesKeepTheObjects) {
  TBcRegistered registered;
  auto report = MakeOwned<TfrReport>(nullptr);
  report->LoadFromXMLFile(kBcFixture);
  auto* bar = dynamic_cast<TfrBarCodeView*>(report->FindObject("Bar1d"));
  if (!bar) {
    for (Integer i = 0; i < report->Pages()->Pages(0)->Count() && !bar; ++i)
      bar = dynamic_cast<TfrBarCodeView*>(report->Pages()->Pages(0)->Objects(i));
  }
  ASSERT_NE(bar, nullptr);
  bar->Zoom = 2.5;
  bar->Angle = 90;
  bar->CheckSum = false;
  auto binary = MakeOwned<TMemoryStream>();
  report->SaveToStream(binary.get());
  const std::string bytes = StreamRemainder((binary->SetPosition(0), binary.get()));
  binary->SetPosition(0);
  auto again = MakeOwned<TfrReport>(nullptr);
  again->LoadFromStream(binary.get());
  auto xmlOf = [](TfrReport* AReport) {
    auto s = MakeOwned<TMemoryStream>();
    AReport->SaveToXMLStream(s.get());
    s->SetPosition(0);
    return StreamRemainder(s.get());
  };
  EXPECT_EQ(xmlOf(again.get()), xmlOf(report.get()));
  EXPECT_NE(xmlOf(again.get()).find("<Zoom Value=\"2.5\"/>"), std::string::npos);

  for (std::size_t cut = 0; cut < bytes.size(); cut += 3) {
    auto damaged = MakeOwned<TMemoryStream>();
    if (cut) damaged->WriteBuffer(bytes.data(), static_cast<Int64>(cut));
    damaged->SetPosition(0);
    auto target = MakeOwned<TfrReport>(nullptr);
    const std::string error = BcErrorOf([&] { target->LoadFromStream(damaged.get()); });
    EXPECT_EQ(error.rfind("EfrError: Damaged report file \"stream\": ", 0), 0u) << cut << " " << error;
    EXPECT_EQ(target->Pages()->Count(), 0);
  }
  // A PDF417 object's text encoding and a 1-D view's zoom out of range.
  const struct {
    std::string ClassName, Bytes, Error;
  } objects[] = {
      {"TfrPDF417View", std::string(16, '\0') + std::string("\0\xc8\0\0\0", 5), "Unknown text encoding 200"},
      {"TfrBarCode2dView", std::string("\x63\0\0\0", 4), "Unknown barcode type 99"},
      {"TfrBarCodeView", std::string(6, '\0') + std::string(16, '\0'), "zoom is out of range"},
  };
  for (const auto& o : objects) {
    auto source = MakeOwned<TfrReport>(nullptr);
    source->Pages()->Add();
    TfrView* v = frCreateViewByName(o.ClassName, source->Pages()->Pages(0));
    ASSERT_NE(v, nullptr);
    auto good = MakeOwned<TMemoryStream>();
    source->SaveToStream(good.get());
    good->SetPosition(0);
    std::string all = StreamRemainder(good.get());
    // The object's own bytes are the file's last.
    auto own = MakeOwned<TMemoryStream>();
    dynamic_cast<TfrAddInView*>(v)->SaveToStream(own.get());
    ASSERT_EQ(own->Size(), static_cast<Int64>(o.Bytes.size())) << o.ClassName;
    all.replace(all.size() - o.Bytes.size(), o.Bytes.size(), o.Bytes);
    auto bad = MakeOwned<TMemoryStream>();
    bad->WriteBuffer(all.data(), static_cast<Int64>(all.size()));
    bad->SetPosition(0);
    auto target = MakeOwned<TfrReport>(nullptr);
    const std::string error = BcErrorOf([&] { target->LoadFromStream(bad.get()); });
    EXPECT_NE(error.find(o.Error), std::string::npos) << o.ClassName << ": " << error;
    EXPECT_NE(error.find("(Page1/Object1/" + o.ClassName + ")"), std::string::npos) << error;
  }
}

// --- The 2-D barcode object ---

TEST(ReportBarcode2d, ControlFollowsBarType) {
  auto v = MakeOwned<TfrBarCode2dView>();
  EXPECT_EQ(v->BarType(), bcQR);
  EXPECT_EQ(v->Memo()->Text(), "BarCode2d\n");
  EXPECT_EQ(v->Control()->Kind, bcQR);
  std::vector<std::string> heard;
  FrChangeHook = [&](TfrView* AView, bool AAfter) {
    heard.push_back(std::string(AAfter ? "after " : "before ") +
                    Barcode2TypeName(static_cast<TfrBarCode2dView*>(AView)->BarType()));
  };
  const TBarcode2dControl* old = v->Control();
  v->SetBarType(bcDataMatrix);
  EXPECT_NE(v->Control(), old);
  EXPECT_EQ(v->Control()->Kind, bcDataMatrix);
  v->SetBarType(bcDataMatrix);  // the same: nothing
  FrChangeHook = nullptr;
  EXPECT_EQ(heard, (std::vector<std::string>{"before bcQR", "after bcDataMatrix"}));
  EXPECT_EQ(BcHex(BcStreamBytes(*v)), "04 00 00 00");
  auto r = MakeOwned<TfrBarCode2dView>();
  BcLoadStream(*r, BcStreamBytes(*v));
  EXPECT_EQ(r->BarType(), bcDataMatrix);
  EXPECT_EQ(BcErrorOf([&] { BcLoadStream(*r, std::string("\x05\0\0\0", 4)); }),
            "EfrError: Unknown barcode type 5 of a 2-D barcode object");
  EXPECT_NE(BcErrorOf([&] { BcLoadStream(*r, std::string("\x01\0", 2)); }).find("EReadError"), std::string::npos);
  // A copy has the type and a control of its own.
  TOwned<TfrBarCode2dView> copy(static_cast<TfrBarCode2dView*>(v->CreateCopy()));
  EXPECT_EQ(copy->BarType(), bcDataMatrix);
  EXPECT_NE(copy->Control(), v->Control());
}

TEST(ReportBarcode2d, TextReachesTheSymbol) {
  struct TCase {
    TBarcode2Type Type;
    std::vector<std::string> Lines;
    ZXing::BarcodeFormat Format;
  };
  const TCase cases[] = {
      {bcQR, {"ABC"}, ZXing::BarcodeFormat::QRCode},
      {bcQR, {"Привет", "мир"}, ZXing::BarcodeFormat::QRCode},
      {bcMicroQR, {"12345"}, ZXing::BarcodeFormat::MicroQRCode},
      {bcAztec, {"Aztec text"}, ZXing::BarcodeFormat::Aztec},
      {bcDataMatrix, {"Ёлка"}, ZXing::BarcodeFormat::DataMatrix},
  };
  for (const TCase& c : cases) {
    auto v = MakeOwned<TfrBarCode2dView>();
    v->SetBarType(c.Type);
    v->Memo()->Clear();
    std::string want;
    for (const auto& l : c.Lines) {
      v->Memo()->Add(l);
      want += l + "\n";
    }
    v->dx = 200;
    v->dy = 200;
    EXPECT_EQ(BcDrawAndRead(*v, c.Format), want) << c.Lines[0];
    EXPECT_EQ(v->Control()->Text, want);
  }
  // Over the capacity, or empty: nothing drawn, the reason kept.
  auto v = MakeOwned<TfrBarCode2dView>();
  v->SetBarType(bcMicroQR);
  v->Memo()->SetText(std::string(100, 'A'));
  v->dx = v->dy = 100;
  TBcImageCanvas c(120, 120);
  v->DrawOn(c);
  EXPECT_EQ(c.BlackFills, 0);
  EXPECT_NE(v->Control()->LastError, "");
}

TEST(ReportBarcode2d, AztecRuneTakesANumber) {
  auto v = MakeOwned<TfrBarCode2dView>();
  v->SetBarType(bcAztecRune);
  struct TCase {
    std::string Text;
    Integer Value;
  };
  // -1: no rune's value.
  const TCase cases[] = {{" 42 ", 42}, {"1000", -1}, {"4a", -1}, {"", -1}, {"\t7\r", 7}, {"999", -1},
                         {"-1", -1},   {"0", 0},     {"255", 255}, {"256", -1}};
  for (const TCase& c : cases) {
    v->Memo()->SetText(c.Text);
    v->UpdateControl();
    EXPECT_EQ(v->Control()->Value, c.Value) << c.Text;
  }
  // Runes beyond 255 are not drawn; a rune in range is.
  v->Memo()->SetText("999");
  v->dx = v->dy = 60;
  TBcImageCanvas big(80, 80);
  v->DrawOn(big);
  EXPECT_EQ(big.BlackFills, 0);
  v->Memo()->SetText("25");
  TBcImageCanvas ok(80, 80);
  v->DrawOn(ok);
  EXPECT_GT(ok.BlackFills, 0);
}

// A report refuses an Aztec Rune whose text is no value from 0 to 255,
// naming the view and the text, as it refuses a 1-D barcode's bad data.
TEST(ReportBarcode2d, AztecRuneWithNoRuneValueIsRefused) {
  const struct {
    const char* Text;
    const char* Error;  // "" when it prepares
  } cases[] = {
      {"42", ""},
      {"[40 + 2]", ""},
      {"255", ""},
      {"Привет", "\"Привет\" is no rune value (0 to 255)"},
      {"-1", "\"-1\" is no rune value (0 to 255)"},
      {"256", "\"256\" is no rune value (0 to 255)"},
      {"[250 + 6]", "\"256\" is no rune value (0 to 255)"},
      {"", "\"\" is no rune value (0 to 255)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    auto report = MakeOwned<TfrReport>(nullptr);
    report->Pages()->Add();
    TfrPage* page = report->Pages()->Pages(0);
    auto* band = new TfrBandView(page);
    band->BandType = btReportTitle;
    band->dy = 200;
    auto* v = new TfrBarCode2dView();
    page->Add(v);
    v->Name = "Rune1";
    v->SetBarType(bcAztecRune);
    v->x = v->y = 10;
    v->dx = v->dy = 100;
    v->Memo()->SetText(c.Text);
    const std::string error = BcErrorOf([&] { report->PrepareReport(); });
    if (!*c.Error) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(error, "EfrError: Barcode \"Rune1\" (bcAztecRune) cannot be drawn: " + std::string(c.Error));
    }
  }
}

// A text too long for its kind is refused too; an empty one draws nothing.
TEST(ReportBarcode2d, TextTooLongForItsKindIsRefused) {
  const struct {
    TBarcode2Type Type;
    std::string Text;
    bool Refused;
  } cases[] = {
      {bcMicroQR, "ABC", false},          {bcMicroQR, std::string(200, 'A'), true},
      {bcQR, std::string(8000, '7'), true}, {bcQR, "", false},
      {bcDataMatrix, std::string(4000, 'x'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Barcode2TypeName(c.Type) + " " + std::to_string(c.Text.size()));
    auto report = MakeOwned<TfrReport>(nullptr);
    report->Pages()->Add();
    TfrPage* page = report->Pages()->Pages(0);
    auto* band = new TfrBandView(page);
    band->BandType = btReportTitle;
    band->dy = 200;
    auto* v = new TfrBarCode2dView();
    page->Add(v);
    v->Name = "Qr1";
    v->SetBarType(c.Type);
    v->x = v->y = 10;
    v->dx = v->dy = 150;
    v->Memo()->SetText(c.Text);
    const std::string error = BcErrorOf([&] { report->PrepareReport(); });
    if (c.Refused)
      EXPECT_EQ(error.rfind("EfrError: Barcode \"Qr1\" (" + Barcode2TypeName(c.Type) + ") cannot be drawn: ", 0), 0u)
          << error;
    else
      EXPECT_EQ(error, "");
  }
}

TEST(ReportBarcode2d, XmlKey) {
  TBcRegistered registered;
  struct TCase {
    std::string Keys;
    TBarcode2Type Type;
  };
  const TCase cases[] = {
      {"", bcQR},
      {"<BarCode2><BarType Value=\"bcAztec\"/></BarCode2>", bcAztec},
      {"<BarCode2><BarType Value=\"bcdatamatrix\"/></BarCode2>", bcDataMatrix},
      {"<BarCode2><BarType Value=\"bcPDF\"/></BarCode2>", bcQR},
      {"<BarCode2><BarType Value=\"\"/></BarCode2>", bcQR},
  };
  for (const TCase& c : cases) {
    auto report = MakeOwned<TfrReport>(nullptr);
    auto* v =
        dynamic_cast<TfrBarCode2dView*>(BcLoadXml(report.get(), BcOneObjectXml("TfrBarCode2dView", "X", c.Keys)));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->BarType(), c.Type) << c.Keys;
  }
  auto v = new TfrBarCode2dView();
  v->SetBarType(bcMicroQR);
  auto target = MakeOwned<TfrReport>(nullptr);
  EXPECT_EQ(BcThroughXml(target.get(), v)->BarType(), bcMicroQR);
}

// --- The 1-D barcode view ---

TEST(ReportBarcode1d, DrawsAndReads) {
  struct TCase {
    TBarcodeType Type;
    std::string Text;
    ZXing::BarcodeFormat Format;
    std::string Read;
  };
  const TCase cases[] = {
      {bcCode39, "ABC-123", ZXing::BarcodeFormat::Code39, ""},
      {bcCode128B, "Invoice 0042", ZXing::BarcodeFormat::Code128, "Invoice 0042"},
      {bcCode128C, "12345678", ZXing::BarcodeFormat::Code128, "12345678"},
      {bcCode93, "CODE93", ZXing::BarcodeFormat::Code93, "CODE93"},
      {bcCodeEAN13, "460123456789", ZXing::BarcodeFormat::EAN13, "4601234567893"},
      {bcCodeEAN8, "1234567", ZXing::BarcodeFormat::EAN8, "12345670"},
      {bcCodeUPC_A, "01234567890", ZXing::BarcodeFormat::UPCA, ""},
      {bcCode_2_5_interleaved, "123456", ZXing::BarcodeFormat::ITF, ""},
      {bcCodeCodabar, "A123456B", ZXing::BarcodeFormat::Codabar, ""},
      // GS1 application identifiers typed in parentheses, or in brackets as
      // a field brings them: FNC1 first, a group separator after a field of
      // variable length.
      {bcCodeEAN128C, "(01)09501101530003(10)AB-12(17)260101", ZXing::BarcodeFormat::Code128,
       "0109501101530003" "10AB-12\x1D" "17260101"},
      {bcCodeEAN128B, "[01]09501101530003[21]X", ZXing::BarcodeFormat::Code128, "0109501101530003" "21X"},
      // Code 128 carries ISO 8859-1: an accented letter is its one byte.
      {bcCode128B, "Crème brûlée", ZXing::BarcodeFormat::Code128, "Cr\xE8me br\xFBl\xE9" "e"},
      {bcCode128A, "ÄÖÜ 5", ZXing::BarcodeFormat::Code128, "\xC4\xD6\xDC 5"},
  };
  for (const TCase& c : cases) {
    auto v = MakeOwned<TfrBarCodeView>();
    v->BarType = c.Type;
    v->CheckSum = false;
    v->Memo()->SetText(c.Text);
    v->Zoom = 2;
    v->dx = 500;
    v->dy = 80;
    const auto read = BcDrawAndRead(*v, c.Format);
    ASSERT_TRUE(read.has_value()) << c.Text << " " << v->LastError;
    if (!c.Read.empty()) {
      EXPECT_EQ(*read, c.Read);
    } else {
      EXPECT_NE(read->find(c.Text.substr(1, c.Text.size() - 2)), std::string::npos) << *read;
    }
  }
  // Turned a quarter: read after turning the image back.
  auto v = MakeOwned<TfrBarCodeView>();
  v->BarType = bcCode128B;
  v->Memo()->SetText("TURN");
  v->Angle = 90;
  v->dx = 60;
  v->dy = 400;
  TBcImageCanvas c(100, 440);
  std::fill(c.Pixels.begin(), c.Pixels.end(), 255);
  v->x = 20;
  v->y = 20;
  v->DrawOn(c);
  EXPECT_TRUE(c.Texts.empty());
  std::vector<std::uint8_t> back(c.Pixels.size());
  for (int y = 0; y < c.Height; ++y)
    for (int x = 0; x < c.Width; ++x) back[static_cast<std::size_t>(x) * c.Height + (c.Height - 1 - y)] = c.Pixels[y * c.Width + x];
  EXPECT_EQ(BcDecode(back.data(), c.Height, c.Width, c.Height, ZXing::BarcodeFormat::Code128), "TURN");
  // Text under the bars (the check digit added; Latin-1 letters as they
  // are); bad data and a short rectangle draw nothing.
  for (const auto& [type, text, under] : {std::tuple{bcCodeEAN13, "460123456789", "4601234567893"},
                                          std::tuple{bcCode128B, "Crème", "Crème"}}) {
    auto u = MakeOwned<TfrBarCodeView>();
    u->BarType = type;
    u->Memo()->SetText(text);
    u->dx = 300;
    u->dy = 60;
    TBcImageCanvas uc(320, 80);
    u->DrawOn(uc);
    EXPECT_EQ(uc.Texts, (std::vector<std::string>{under}));
  }
  auto t = MakeOwned<TfrBarCodeView>();
  t->BarType = bcCodeEAN13;
  t->dx = 300;
  t->dy = 60;
  t->Memo()->SetText("46012345678X");
  TBcImageCanvas bad(320, 80);
  t->DrawOn(bad);
  EXPECT_EQ(bad.BlackFills, 0);
  EXPECT_NE(t->LastError, "");
  // Code 39 has no small letters: "abc" is not drawn as "ABC".
  for (const char* text : {"abc", "AB\xD0\x96", "A_B"}) {
    auto l = MakeOwned<TfrBarCodeView>();
    l->Memo()->SetText(text);
    l->dx = 300;
    l->dy = 60;
    TBcImageCanvas lower(320, 80);
    l->DrawOn(lower);
    EXPECT_EQ(lower.BlackFills, 0) << text;
    EXPECT_EQ(l->LastError, "invalid character in data (Code 39 carries 0-9, A-Z, space and - . $ / + %)") << text;
  }
  // What a symbology cannot carry, or data its rules refuse, draws
  // nothing: Cyrillic in Code 128, a wrong GS1 check digit (the right one
  // is 3), as a wrong EAN-13 one.
  const struct {
    TBarcodeType Type;
    const char* Text;
    const char* Error;
  } refused[] = {
      {bcCode128B, "Код-128", "invalid character in data (Code 128 carries ISO 8859-1 only): \"К\""},
      {bcCode128C, "12€", "invalid character in data (Code 128 carries ISO 8859-1 only): \"€\""},
      {bcCode128A, "A\xFF", "the text is not UTF-8"},
      {bcCodeEAN128C, "(01)09501101530004", "Error 261: AI (01) position 14: Bad checksum '4', expected '3'"},
      {bcCodeEAN128A, "[01]09501101530004", "Error 261: AI (01) position 14: Bad checksum '4', expected '3'"},
      {bcCodeEAN13, "4601234567890", "Error 275: Invalid check digit '0', expecting '3'"},
  };
  for (const auto& r : refused) {
    auto l = MakeOwned<TfrBarCodeView>();
    l->BarType = r.Type;
    l->Memo()->SetText(r.Text);
    l->dx = 400;
    l->dy = 60;
    TBcImageCanvas none(420, 80);
    l->DrawOn(none);
    EXPECT_EQ(none.BlackFills, 0) << r.Text;
    EXPECT_EQ(l->LastError, r.Error) << r.Text;
  }
  t->Memo()->SetText("460123456789");
  t->dx = 50;
  t->DrawOn(bad);
  EXPECT_EQ(bad.BlackFills, 0);
  EXPECT_EQ(t->LastError, "the rectangle is too short for the symbol");
}

// A report being prepared refuses a 1-D barcode it cannot draw, naming
// the view and why: for every kind a text the symbology cannot take (a
// wrong check digit, a length or characters it has not), where the same
// view with a text it takes prepares; and a rectangle too short.
TEST(ReportBarcode1d, APreparedReportRefusesWhatItCannotDraw) {
  TBcRegistered registered;
  const struct {
    TBarcodeType Type;
    const char *Good, *Bad, *Why;
  } cases[] = {
      {bcCode_2_5_interleaved, "123456", "12A4", "Invalid character"},
      {bcCode_2_5_industrial, "123", "12-3", "Invalid character"},
      {bcCode_2_5_matrix, "123", "ABC", "Invalid character"},
      {bcCode39, "ABC-1", "abc", "Code 39 carries"},
      {bcCode39Extended, "abc", "Ж", "Invalid character"},
      {bcCode128A, "ABC", "Ж", "Code 128 carries ISO 8859-1 only"},
      {bcCode128B, "abc", "Ж", "Code 128 carries ISO 8859-1 only"},
      {bcCode128C, "1234", "€", "Code 128 carries ISO 8859-1 only"},
      {bcCode93, "ABC", "Ж", "Invalid character"},
      {bcCode93Extended, "abc", "Ж", "Invalid character"},
      {bcCodeMSI, "1234", "12A", "Invalid character"},
      {bcCodePostNet, "12345", "1234", "Input length"},
      {bcCodeCodabar, "A123B", "123", "Does not begin with"},
      {bcCodeEAN8, "1234567", "12345678", "Invalid check digit '8', expecting '0'"},
      {bcCodeEAN13, "123456789012", "1234567890120", "Invalid check digit '0', expecting '8'"},
      {bcCodeUPC_A, "12345678901", "123456789010", "Invalid check digit '0', expecting '2'"},
      {bcCodeUPC_E0, "0123456", "1234567", "UPC-E0 is number system 0"},
      {bcCodeUPC_E1, "1234567", "0123456", "UPC-E1 is number system 1"},
      {bcCodeUPC_Supp2, "12", "123", "wrong number of digits"},
      {bcCodeUPC_Supp5, "12345", "1234", "wrong number of digits"},
      {bcCodeEAN128A, "(01)09501101530003", "(01)09501101530004", "Bad checksum '4', expected '3'"},
      {bcCodeEAN128B, "(01)09501101530003", "0109501101530003", "Data does not start with an AI"},
      {bcCodeEAN128C, "(01)09501101530003", "(01)0950110153000", "Invalid data length"},
  };
  static_assert(std::size(cases) == static_cast<std::size_t>(bcCodeEAN128C) + 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(BarcodeTypeName(c.Type));
    auto report = MakeOwned<TfrReport>(nullptr);
    report->Pages()->Add();
    TfrPage* page = report->Pages()->Pages(0);
    auto* band = new TfrBandView(page);
    band->BandType = btReportTitle;
    band->dy = 200;
    auto* v = new TfrBarCodeView();
    page->Add(v);
    v->Name = "Code1";
    v->BarType = c.Type;
    v->x = 10;
    v->y = 10;
    v->dx = 600;
    v->dy = 100;
    v->Memo()->SetText(c.Good);
    EXPECT_EQ(BcErrorOf([&] { report->PrepareReport(); }), "");
    v->Memo()->SetText(c.Bad);
    const std::string error = BcErrorOf([&] { report->PrepareReport(); });
    EXPECT_EQ(error.rfind("EfrError: Barcode \"Code1\" (" + BarcodeTypeName(c.Type) + ") cannot be drawn: ", 0), 0u)
        << error;
    EXPECT_NE(error.find(c.Why), std::string::npos) << error;
    if (c.Type == bcCodeEAN13) {
      v->Memo()->SetText(c.Good);
      v->dx = 60;
      EXPECT_EQ(BcErrorOf([&] { report->PrepareReport(); }),
                "EfrError: Barcode \"Code1\" (bcCodeEAN13) cannot be drawn: the rectangle is too short for the symbol");
    }
  }
}

TEST(ReportBarcode1d, XmlKeysAndDamagedValues) {
  TBcRegistered registered;
  auto v = new TfrBarCodeView();
  v->BarType = bcCodeEAN128C;
  v->CheckSum = false;
  v->ShowText = false;
  v->Zoom = 1.5;
  v->Angle = 270;
  auto target = MakeOwned<TfrReport>(nullptr);
  auto* r = BcThroughXml(target.get(), v);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->BarType, bcCodeEAN128C);
  EXPECT_FALSE(r->CheckSum);
  EXPECT_FALSE(r->ShowText);
  EXPECT_EQ(r->Zoom, 1.5);
  EXPECT_EQ(r->Angle, 270);
  struct TCase {
    std::string Keys, Error;
  };
  const TCase cases[] = {
      {"<BarCode><BarType Value=\"bcCode11\"/></BarCode>", "unknown barcode type \"bcCode11\" (Page1/Object1/BarCode/BarType)"},
      {"<BarCode><CheckSum Value=\"maybe\"/></BarCode>", "not a Boolean: \"maybe\" (Page1/Object1/BarCode/CheckSum)"},
      {"<BarCode><Zoom Value=\"0\"/></BarCode>", "zoom out of range: \"0\" (Page1/Object1/BarCode/Zoom)"},
      {"<BarCode><Angle Value=\"45\"/></BarCode>", "angle not 0, 90, 180 or 270: \"45\" (Page1/Object1/BarCode/Angle)"},
  };
  for (const TCase& c : cases) {
    auto report = MakeOwned<TfrReport>(nullptr);
    const std::string error = BcErrorOf([&] { BcLoadXml(report.get(), BcOneObjectXml("TfrBarCodeView", "1", c.Keys)); });
    EXPECT_EQ(error, "EfrError: Damaged report file \"stream\": " + c.Error);
    EXPECT_EQ(report->Pages()->Count(), 0);
  }
  // An object class nobody registered.
  auto report = MakeOwned<TfrReport>(nullptr);
  EXPECT_EQ(BcErrorOf([&] { BcLoadXml(report.get(), BcOneObjectXml("TfrBarCode3dView", "1", "")); }),
            "EfrError: Damaged report file \"stream\": unknown object class \"TfrBarCode3dView\" "
            "(Page1/Object1/ClassName)");
}

// --- A report over a DBF table, exported to PDF ---

// A table of goods: NAME C(40) in code page 1251, CODE C(16).
struct TBcGoodsTable {
  TTempDir Dir;
  TOwned<TxDbf> Dbf{new TxDbf(nullptr)};
  TOwned<TfrDBDataSet> Source{new TfrDBDataSet(nullptr)};
  std::vector<std::string> Names, Codes;
  TBcGoodsTable() {
    Dbf->SetFilePath(Dir.Path());
    Dbf->SetTableName("goods.dbf");
    Dbf->FieldDefs()->Add("NAME", ftString, 40);
    Dbf->FieldDefs()->Add("CODE", ftString, 16);
    Dbf->SetLanguageID(201);
    Dbf->CreateTable();
    Dbf->Open();
    const char* const names[] = {"Молоко 3,2% 1 л", "Хлеб «Бородинский»", "Сыр Российский", "Чай зелёный",
                                 "Mixed: Ёж & Co №5"};
    for (int i = 0; i < 5; ++i) {
      Names.push_back(names[i]);
      Codes.push_back("INV-" + std::to_string(1000 + i * 37));
      Dbf->Append();
      Dbf->FieldByName("NAME")->SetAsString(Names.back());
      Dbf->FieldByName("CODE")->SetAsString(Codes.back());
      Dbf->Post();
    }
    Source->SetName("Goods");
    Source->SetDataSet(Dbf.get());
  }
};

struct TBcPage {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Pixels;
};

// A binary grey map as pdftoppm -gray writes it.
TBcPage BcReadPgm(const std::string& AFileName) {
  TBcPage page;
  const std::string data = ReadFileBytes(AFileName);
  std::size_t p = 0;
  auto token = [&] {
    while (p < data.size() && std::isspace(static_cast<unsigned char>(data[p]))) ++p;
    const std::size_t s = p;
    while (p < data.size() && !std::isspace(static_cast<unsigned char>(data[p]))) ++p;
    return data.substr(s, p - s);
  };
  if (token() != "P5") return page;
  page.Width = std::stoi(token());
  page.Height = std::stoi(token());
  token();
  ++p;
  page.Pixels.assign(data.begin() + static_cast<std::ptrdiff_t>(p), data.end());
  if (page.Pixels.size() != static_cast<std::size_t>(page.Width) * page.Height) page.Width = page.Height = 0;
  return page;
}

// The part of a page image around a view (two image pixels a report pixel)
// read back.
std::optional<std::string> BcDecodeOnPage(const TBcPage& APage, const TfrView& AView, ZXing::BarcodeFormat AFormat) {
  constexpr int kScale = 2, kMargin = 12;
  const int left = std::max(0, (AView.x - kMargin) * kScale), top = std::max(0, (AView.y - kMargin) * kScale);
  const int right = std::min(APage.Width, (AView.x + AView.dx + kMargin) * kScale);
  const int bottom = std::min(APage.Height, (AView.y + AView.dy + kMargin) * kScale);
  if (right <= left || bottom <= top) return std::nullopt;
  return BcDecode(APage.Pixels.data() + static_cast<std::size_t>(top) * APage.Width + left, right - left, bottom - top,
                  APage.Width, AFormat);
}

// The pages of a prepared report as grey images of two pixels a report
// pixel, through its PDF (the first page also as a PNG file when
// VARNEL_KEEP_BARCODE_PNG names one).
std::vector<TBcPage> BcPdfPages(TfrReport* AReport, const TTempDir& ADir) {
  const std::string pdf = ADir.File("/report.pdf");
  AReport->ExportToPDF(pdf);
  RunCommand("pdftoppm -r 192 -gray " + ShellQuote(pdf) + " " + ShellQuote(ADir.File("/page")));
  if (const char* keep = std::getenv("VARNEL_KEEP_BARCODE_PNG"))
    RunCommand("pdftoppm -r 96 -png -f 1 -l 1 -singlefile " + ShellQuote(pdf) + " " + ShellQuote(keep));
  std::vector<TBcPage> pages;
  for (int p = 0; p < AReport->EMFPages()->Count(); ++p)
    pages.push_back(BcReadPgm(ADir.File("/page-" + std::to_string(p + 1) + ".pgm")));
  return pages;
}

// A report file over the table of goods, prepared.
struct TBcPrepared {
  TBcRegistered Registered;
  TBcGoodsTable Table;
  TTempDir Dir;
  TOwned<TfrReport> Report{MakeOwned<TfrReport>(nullptr)};
  explicit TBcPrepared(const std::string& AFileName) {
    Report->LoadFromXMLFile(AFileName);
    Prepared = Report->PrepareReport();
  }
  bool Prepared = false;
};

TEST(ReportBarcodeExport, EverySymbolOfThePdfDecodesToItsRecord) {
  if (!HaveProgram("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  TBcPrepared prepared(kBcFixture);
  ASSERT_TRUE(prepared.Prepared);
  TBcGoodsTable& table = prepared.Table;
  TTempDir& dir = prepared.Dir;
  TfrReport* report = prepared.Report.get();
  ASSERT_EQ(report->EMFPages()->Count(), 2);
  const std::vector<TBcPage> pages = BcPdfPages(report, dir);

  int record = 0, decoded = 0;
  for (int p = 0; p < report->EMFPages()->Count(); ++p) {
    const TBcPage& page = pages[static_cast<std::size_t>(p)];
    ASSERT_GT(page.Width, 0);
    for (const auto& view : report->EMFPages()->Pages(p).Views) {
      if (view->Name == "NameMemo") {
        ASSERT_LT(record, 5);
        EXPECT_EQ(Trim(view->Memo()->Text()), table.Names[static_cast<std::size_t>(record)]);
        ++record;
        continue;
      }
      const auto* addIn = dynamic_cast<const TfrAddInView*>(view.get());
      if (!addIn) continue;
      const std::string name = table.Names[static_cast<std::size_t>(record - 1)];
      const std::string code = table.Codes[static_cast<std::size_t>(record - 1)];
      std::string want;
      ZXing::BarcodeFormat format = ZXing::BarcodeFormat::None;
      if (view->Name == "PdfUtf8") {
        want = name;
        format = ZXing::BarcodeFormat::PDF417;
      } else if (view->Name == "Pdf1251") {
        want = Utf8ToCodePage(name, 1251);
        format = ZXing::BarcodeFormat::PDF417;
      } else if (view->Name == "Qr") {
        want = name + "\n";
        format = ZXing::BarcodeFormat::QRCode;
      } else if (view->Name == "Matrix") {
        want = code + "\n";
        format = ZXing::BarcodeFormat::DataMatrix;
      } else if (view->Name == "Az") {
        want = name + "\n";
        format = ZXing::BarcodeFormat::Aztec;
      } else if (view->Name == "Linear") {
        want = code;
        format = ZXing::BarcodeFormat::Code128;
      }
      ASSERT_NE(format, ZXing::BarcodeFormat::None) << view->Name;
      const auto read = BcDecodeOnPage(page, *view, format);
      EXPECT_EQ(read, want) << view->Name << " of record " << record;
      decoded += read == want;
    }
  }
  EXPECT_EQ(record, 5);
  EXPECT_EQ(decoded, 5 * 6);

  // A record whose text is too big for a PDF417 symbol ends the export with
  // the message, and no half-written file is left.
  TfrPDF417View* big = nullptr;
  for (Integer i = 0; i < report->Pages()->Pages(0)->Count(); ++i)
    if (report->Pages()->Pages(0)->Objects(i)->Name == "PdfUtf8")
      big = dynamic_cast<TfrPDF417View*>(report->Pages()->Pages(0)->Objects(i));
  ASSERT_NE(big, nullptr);
  big->Memo()->SetText(std::string(5421, 'x'));
  ASSERT_TRUE(report->PrepareReport());
  const std::string failed = dir.File("/failed.pdf");
  EXPECT_EQ(BcErrorOf([&] { report->ExportToPDF(failed); }), "EfrError: The text is too big");
  EXPECT_FALSE(std::filesystem::exists(failed));
}

// What each row of the field-forms report gives for a record: the forms are
// [CODE], [Goods.CODE], [Goods."CODE"], an expression joining the quoted
// field with the line number, and Copy of the bracketed quoted field.
std::string BcFormValue(int AForm, const std::string& ACode, int ALine) {
  switch (AForm) {
    case 4: return ACode + "/" + std::to_string(ALine);
    case 5: return ACode.substr(4, 4);
    default: return ACode;
  }
}

ZXing::BarcodeFormat BcFormatOfView(const std::string& AName) {
  if (AName.rfind("Linear", 0) == 0) return ZXing::BarcodeFormat::Code128;
  if (AName.rfind("Pdf", 0) == 0) return ZXing::BarcodeFormat::PDF417;
  if (AName.rfind("Qr", 0) == 0) return ZXing::BarcodeFormat::QRCode;
  return ZXing::BarcodeFormat::None;
}

// The value a view of the field-forms report must carry: the memo's text,
// the bytes of its symbol (a QR object's text ends with a line feed).
std::string BcWantOfView(const TBcGoodsTable& ATable, const std::string& AName, int ARecord) {
  const int form = AName.back() - '0';
  const std::string value = BcFormValue(form, ATable.Codes[static_cast<std::size_t>(ARecord)], ARecord + 1);
  return AName.rfind("Qr", 0) == 0 ? value + "\n" : value;
}

TEST(ReportBarcodeExport, EveryFormOfAFieldReachesEveryObject) {
  if (!HaveProgram("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  TBcPrepared prepared(kBcFieldForms);
  ASSERT_TRUE(prepared.Prepared);
  TBcGoodsTable& table = prepared.Table;
  TTempDir& dir = prepared.Dir;
  TfrReport* report = prepared.Report.get();
  const std::vector<TBcPage> pages = BcPdfPages(report, dir);

  int record = -1, memos = 0, symbols = 0;
  for (int p = 0; p < report->EMFPages()->Count(); ++p) {
    const TBcPage& page = pages[static_cast<std::size_t>(p)];
    ASSERT_GT(page.Width, 0);
    for (const auto& view : report->EMFPages()->Pages(p).Views) {
      if (view->Name == "Memo1") ++record;
      ASSERT_LT(record, 5);
      if (record < 0) continue;
      const std::string want = BcWantOfView(table, view->Name, record);
      if (view->Name.rfind("Memo", 0) == 0) {
        EXPECT_EQ(Trim(view->Memo()->Text()), want) << view->Name << " of record " << record;
        ++memos;
        continue;
      }
      const ZXing::BarcodeFormat format = BcFormatOfView(view->Name);
      ASSERT_NE(format, ZXing::BarcodeFormat::None) << view->Name;
      EXPECT_EQ(BcDecodeOnPage(page, *view, format), want) << view->Name << " of record " << record;
      ++symbols;
    }
  }
  EXPECT_EQ(record, 4);
  EXPECT_EQ(memos, 5 * 5);
  EXPECT_EQ(symbols, 5 * 5 * 3);
}

std::string BcUnbase64(const std::string& AText) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : AText) {
    const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = c ? std::strchr(alphabet, c) : nullptr;
    if (!at) continue;
    bits = (bits << 6) | static_cast<unsigned>(at - alphabet);
    if ((count += 6) >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// An HTML export holds each barcode as a PNG picture in its box, which
// decodes like the PDF's symbol.
TEST(ReportBarcodeExport, HtmlHoldsTheSymbolsAsPictures) {
  TBcPrepared prepared(kBcFieldForms);
  ASSERT_TRUE(prepared.Prepared);
  TBcGoodsTable& table = prepared.Table;
  TTempDir& dir = prepared.Dir;
  TfrReport* report = prepared.Report.get();
  const std::string html = dir.File("/forms.html");
  report->ExportTo(html);
  const std::string text = ReadFileBytes(html);
  // The add-in views of the pages, in the order of the boxes.
  std::vector<std::pair<std::string, int>> views;
  int record = -1;
  for (int p = 0; p < report->EMFPages()->Count(); ++p)
    for (const auto& view : report->EMFPages()->Pages(p).Views) {
      if (view->Name == "Memo1") ++record;
      if (dynamic_cast<const TfrAddInView*>(view.get())) views.emplace_back(view->Name, record);
    }
  ASSERT_EQ(views.size(), 5u * 5 * 3);
  const std::string marker = "src=\"data:image/png;base64,";
  std::size_t at = 0, n = 0;
  const auto& L = DrawLibs();
  for (; (at = text.find(marker, at)) != std::string::npos; ++n) {
    at += marker.size();
    const std::size_t end = text.find('"', at);
    ASSERT_NE(end, std::string::npos);
    ASSERT_LT(n, views.size());
    const std::string png = BcUnbase64(text.substr(at, end - at));
    cairo_surface_t* surface = DecodeImage(png.data(), png.size());
    ASSERT_NE(surface, nullptr) << views[n].first;
    // The picture on white, as grey, with a margin for the quiet zones.
    const int w = L.cairo_image_surface_get_width(surface), h = L.cairo_image_surface_get_height(surface);
    const int stride = L.cairo_image_surface_get_stride(surface), margin = 20;
    const unsigned char* data = L.cairo_image_surface_get_data(surface);
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(w + 2 * margin) * (h + 2 * margin), 255);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint32_t argb;
        std::memcpy(&argb, data + static_cast<std::size_t>(y) * stride + x * 4, 4);
        const unsigned a = argb >> 24, g = (argb >> 8) & 0xFF;  // premultiplied: black is g 0 with a 255
        grey[static_cast<std::size_t>(y + margin) * (w + 2 * margin) + x + margin] =
            static_cast<std::uint8_t>(255 - a + g);
      }
    L.cairo_surface_destroy(surface);
    const std::string want = BcWantOfView(table, views[n].first, views[n].second);
    EXPECT_EQ(BcDecode(grey.data(), w + 2 * margin, h + 2 * margin, w + 2 * margin, BcFormatOfView(views[n].first)),
              want)
        << views[n].first << " of record " << views[n].second;
  }
  EXPECT_EQ(n, views.size());
}

// A barcode's first line holding brackets that are not one whole
// expression is taken as a memo takes it: the bracketed expressions
// replaced, other brackets kept.  Each symbol of a prepared report read
// back by ZXing: PDF417 joins its lines with CR LF, a QR code ends each
// line with LF, a 1-D symbol is its text without blanks and control
// characters at its ends.
TEST(ReportBarcodeTexts, BracketsThatAreNoWholeExpression) {
  frVariables()->SetVariable("NUM", Variant(Int64(17)));
  frVariables()->SetVariable("DAY", Variant("05.03.2024"));
  const struct {
    std::string Text, Shown;
    bool Latin;  // Code 128 carries it
  } cases[] = {
      {"Lot [A-7] ok", "Lot [A-7] ok", true},
      {"{\"ids\":[1,2]}", "{\"ids\":[1,2]}", true},
      {"Заказ №[NUM] от [DAY]", "Заказ №17 от 05.03.2024", false},
      {"Order [NUM] of [DAY]", "Order 17 of 05.03.2024", true},
      {"[NUM]", "17", true},
      {"'N' + [NUM]", "N17", true},
      {"Size [5", "Size [5", true},
      {"[] and [ ]", "[] and [ ]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    auto report = MakeOwned<TfrReport>(nullptr);
    report->Pages()->Add();
    TfrPage* page = report->Pages()->Pages(0);
    auto* band = new TfrBandView(page);
    band->BandType = btReportTitle;
    band->dy = 700;
    TfrAddInView* views[] = {new TfrPDF417View(), new TfrBarCode2dView(), new TfrBarCodeView()};
    Integer y = 10;
    for (TfrAddInView* v : views) {
      page->Add(v);
      v->Memo()->SetText(c.Text);
      v->x = 10;
      v->y = y;
      v->dx = 600;
      v->dy = 200;
      y += 220;
    }
    static_cast<TfrBarCodeView*>(views[2])->BarType = bcCode128B;
    static_cast<TfrBarCodeView*>(views[2])->Zoom = 2;
    views[2]->Name = "Code128";
    // What Code 128 cannot carry is refused, naming the view; the others
    // take it.
    if (!c.Latin) {
      EXPECT_EQ(BcErrorOf([&] { report->PrepareReport(); }),
                "EfrError: Barcode \"Code128\" (bcCode128B) cannot be drawn: invalid character in data (Code 128 "
                "carries ISO 8859-1 only): \"З\"");
      views[2]->Visible = false;
    }
    ASSERT_EQ(BcErrorOf([&] { report->PrepareReport(); }), "");
    const TfrPreparedPage& prepared = report->EMFPages()->Pages(0);
    ASSERT_EQ(prepared.Views.size(), c.Latin ? 3u : 2u);
    auto view = [&](std::size_t i) { return static_cast<TfrAddInView*>(prepared.Views[i].get()); };
    EXPECT_EQ(BcDrawAndRead(*view(0), ZXing::BarcodeFormat::PDF417), c.Shown);
    EXPECT_EQ(BcDrawAndRead(*view(1), ZXing::BarcodeFormat::QRCode), c.Shown + "\n");
    if (c.Latin) {
      EXPECT_EQ(BcDrawAndRead(*view(2), ZXing::BarcodeFormat::Code128), c.Shown);
    }
  }
  frVariables()->Clear();
}

// A 1-D symbol encodes its text without the blanks and control characters
// at its ends (line ends, tabs, NUL, DEL, no-break spaces); a QR code keeps
// them.
TEST(ReportBarcodeTexts, OneDimensionalTextsAreTrimmedQrTextsKept) {
  const std::string ends[] = {" ", "\t", "\r\n", std::string(1, '\0'), "\x7F", "\xC2\xA0", "\xC2\x85", " \t\r\n "};
  const struct {
    TBarcodeType Type;
    std::string Text;
    ZXing::BarcodeFormat Format;
    std::string Read;
  } kinds[] = {
      {bcCode128B, "Lot 42", ZXing::BarcodeFormat::Code128, "Lot 42"},
      {bcCode39, "LOT-42", ZXing::BarcodeFormat::Code39, "LOT-42"},
      {bcCodeEAN13, "4601234567893", ZXing::BarcodeFormat::EAN13, "4601234567893"},
      {bcCode93, "LOT 42", ZXing::BarcodeFormat::Code93, "LOT 42"},
  };
  for (const auto& k : kinds)
    for (const std::string& end : ends) {
      SCOPED_TRACE(k.Text + " within " + BcHex(end));
      auto v = MakeOwned<TfrBarCodeView>();
      v->BarType = k.Type;
      v->CheckSum = false;
      v->Memo()->SetText(end + k.Text + end);
      v->Zoom = 2;
      v->dx = 600;
      v->dy = 80;
      EXPECT_EQ(BcDrawAndRead(*v, k.Format), k.Read) << v->LastError;
    }
  auto qr = MakeOwned<TfrBarCode2dView>();
  qr->Memo()->SetText("  A B\t");
  qr->dx = qr->dy = 200;
  EXPECT_EQ(BcDrawAndRead(*qr, ZXing::BarcodeFormat::QRCode), "  A B\t\n");
}

}  // namespace
