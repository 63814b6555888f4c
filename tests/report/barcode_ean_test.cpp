// EAN and UPC symbols of the report's barcode view: a text with or without
// its check digit is drawn as the symbol of its kind (ZXing reads it as
// that kind, the bars are zint's own for the same symbol), and a wrong
// check digit or a character that is no digit is refused with zint's words.
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/barcode2d/barcode1d.h"
#include "platform/report/report.h"
#include "platform/reportbarcodes/barcodeview.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

// A grey image (255 white, 0 black) that the view draws on.
class TEanCanvas : public TfrCanvas {
 public:
  TEanCanvas(int AWidth, int AHeight)
      : Width(AWidth), Height(AHeight), Pixels(static_cast<std::size_t>(AWidth) * AHeight, 255) {}
  void FillRect(double ALeft, double ATop, double ARight, double ABottom, TColor AColor) override {
    if (AColor == clBlack) ++BlackFills;
    for (int y = std::max(0, int(ATop)); y < std::min(Height, int(ABottom)); ++y)
      for (int x = std::max(0, int(ALeft)); x < std::min(Width, int(ARight)); ++x)
        Pixels[static_cast<std::size_t>(y) * Width + x] = AColor == clBlack ? 0 : 255;
  }
  double TextOut(double, double, const AnsiString&, const TfrFont&) override { return 10; }
  double TextHeight(const TfrFont&) override { return 10; }
  int Width, Height;
  std::vector<std::uint8_t> Pixels;
  int BlackFills = 0;
};

struct TRead {
  ZXing::BarcodeFormat Format = ZXing::BarcodeFormat::None;
  std::string Text;
};

// The view drawn and read back by ZXing looking for any 1-D kind.
std::optional<TRead> DrawAndRead(TfrBarCodeView& AView, std::string& AError) {
  TEanCanvas canvas(AView.dx + 40, AView.dy + 40);
  AView.x = 20;
  AView.y = 20;
  AView.DrawOn(canvas);
  AError = AView.LastError;
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::LinearCodes);
  hints.setTryHarder(true);
  const ZXing::Result result = ZXing::ReadBarcode(
      ZXing::ImageView(canvas.Pixels.data(), canvas.Width, canvas.Height, ZXing::ImageFormat::Lum), hints);
  if (!result.isValid()) return std::nullopt;
  return TRead{result.format(), std::string(result.bytes().begin(), result.bytes().end())};
}

// The modules of a symbol as zint's --dump prints them (its errors go to
// its standard error): a hex digit for
// every four, a space after every eight.
std::string Dump(const TBarcode1dSymbol& ASymbol) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::int32_t x = 0; x < ASymbol.Width; x += 4) {
    if (x > 0 && x % 8 == 0) out += ' ';
    int nibble = 0;
    for (int k = 0; k < 4; ++k) nibble = nibble << 1 | (x + k < ASymbol.Width && ASymbol.Bar(x + k, 0) ? 1 : 0);
    out += kDigits[nibble];
  }
  return out;
}

std::string ZintDump(const char* ASymbology, const std::string& AData) {
  int status = 0;
  std::string out =
      RunCommand(std::string("zint -b ") + ASymbology + " -d " + ShellQuote(AData) + " --dump 2>&1", &status);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

TEST(ReportBarcodeEan, FullTextsAreTheirOwnKind) {
  struct TCase {
    TBarcodeType Type;
    std::string Text;
    ZXing::BarcodeFormat Format;
    std::string Read;
    // zint's own symbol for it: its symbology and data without the check
    // digit (so the check digit is zint's, not ours).
    const char* Zint;
    std::string ZintData;
  };
  const TCase cases[] = {
      {bcCodeEAN8, "96385074", ZXing::BarcodeFormat::EAN8, "96385074", "13", "9638507"},
      {bcCodeEAN8, "9638507", ZXing::BarcodeFormat::EAN8, "96385074", "13", "9638507"},
      {bcCodeEAN8, "00000000", ZXing::BarcodeFormat::EAN8, "00000000", "13", "0000000"},
      {bcCodeEAN13, "4601234567893", ZXing::BarcodeFormat::EAN13, "4601234567893", "13", "460123456789"},
      {bcCodeEAN13, "0012345678905", ZXing::BarcodeFormat::UPCA, "012345678905", "13", "001234567890"},
      {bcCodeUPC_A, "012345678905", ZXing::BarcodeFormat::UPCA, "012345678905", "34", "01234567890"},
      {bcCodeUPC_A, "01234567890", ZXing::BarcodeFormat::UPCA, "012345678905", "34", "01234567890"},
      {bcCodeUPC_E0, "01234565", ZXing::BarcodeFormat::UPCE, "01234565", "37", "0123456"},
      {bcCodeUPC_E0, "0123456", ZXing::BarcodeFormat::UPCE, "01234565", "37", "0123456"},
      {bcCodeUPC_E0, "123456", ZXing::BarcodeFormat::UPCE, "01234565", "37", "0123456"},
      {bcCodeUPC_E1, "11234562", ZXing::BarcodeFormat::UPCE, "11234562", "37", "1123456"},
      {bcCodeUPC_E1, "123456", ZXing::BarcodeFormat::UPCE, "11234562", "37", "1123456"},
  };
  const bool zint = HaveProgram("zint");
  for (const TCase& c : cases) {
    auto v = MakeOwned<TfrBarCodeView>();
    v->BarType = c.Type;
    v->CheckSum = false;
    v->Memo()->SetText(c.Text);
    v->Zoom = 2;
    v->dx = 400;
    v->dy = 80;
    std::string error;
    const auto read = DrawAndRead(*v, error);
    ASSERT_TRUE(read.has_value()) << c.Text << ": " << error;
    EXPECT_EQ(read->Format, c.Format) << c.Text << " read as " << ZXing::ToString(read->Format);
    EXPECT_EQ(read->Text, c.Read) << c.Text;
    if (zint) {
      const TBarcode1dSymbol ours = EncodeBarcode1d(static_cast<TBarcode1dKind>(c.Type), c.Text, false);
      ASSERT_TRUE(ours.Ok()) << ours.Error;
      EXPECT_EQ(Dump(ours), ZintDump(c.Zint, c.ZintData)) << c.Text;
    }
  }
}

// A wrong check digit is refused as zint refuses it; so is a character
// that is no digit (zint would take "+" as a supplement's start), or a
// number system the kind has not.
TEST(ReportBarcodeEan, WrongTextsDrawNothing) {
  struct TCase {
    TBarcodeType Type;
    const char* Text;
    const char* Error;
    const char* Zint;  // zint's symbology with check digit, for its own words
  };
  const TCase cases[] = {
      {bcCodeEAN8, "96385075", "Error 276: Invalid check digit '5', expecting '4'", "14"},
      {bcCodeEAN13, "4601234567890", "Error 275: Invalid check digit '0', expecting '3'", "14"},
      {bcCodeUPC_A, "012345678906", "Error 270: Invalid check digit '6', expecting '5'", "35"},
      {bcCodeUPC_E0, "01234566", "Error 274: Invalid check digit '6', expecting '5'", "38"},
      {bcCodeUPC_E1, "11234563", "Error 274: Invalid check digit '3', expecting '2'", "38"},
      {bcCodeEAN8, "12345+1", "invalid character in data (EAN and UPC carry digits only)", nullptr},
      {bcCodeUPC_A, "0123456+789", "invalid character in data (EAN and UPC carry digits only)", nullptr},
      {bcCodeEAN13, "46012345678 9", "invalid character in data (EAN and UPC carry digits only)", nullptr},
      {bcCodeUPC_Supp2, "1a", "invalid character in data (EAN and UPC carry digits only)", nullptr},
      {bcCodeEAN8, "963850745", "wrong number of digits", nullptr},
      {bcCodeUPC_A, "0123456789012", "wrong number of digits", nullptr},
      {bcCodeUPC_E0, "11234562", "UPC-E0 is number system 0", nullptr},
      {bcCodeUPC_E1, "01234565", "UPC-E1 is number system 1", nullptr},
  };
  const bool zint = HaveProgram("zint");
  for (const TCase& c : cases) {
    auto v = MakeOwned<TfrBarCodeView>();
    v->BarType = c.Type;
    v->Memo()->SetText(c.Text);
    v->dx = 400;
    v->dy = 80;
    TEanCanvas canvas(440, 120);
    v->DrawOn(canvas);
    EXPECT_EQ(canvas.BlackFills, 0) << c.Text;
    EXPECT_EQ(v->LastError, c.Error) << c.Text;
    if (zint && c.Zint) {
      EXPECT_EQ(ZintDump(c.Zint, c.Text), c.Error) << c.Text;
    }
  }
}
