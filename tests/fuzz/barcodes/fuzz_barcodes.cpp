// Fuzz target: the barcode encoders with a report's text.  The option
// byte's low three bits choose the road: 0 to 4 a 2-D symbol of that kind
// (3, Aztec Rune, takes the text's number), 5 and 6 a PDF417 symbol of the
// text, 7 a PDF417 symbol of raw codewords (two bytes each, low first);
// for PDF417 the upper five bits are the fixed rectangle, fixed columns,
// fixed rows, the caller's level and inversion, and the wanted columns,
// rows and level are worked out from the option byte (out of range too).
// What is made must be a well-formed symbol, placed and painted inside its
// rectangle.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/barcode2d/barcode2d.h"
#include "platform/pdf417/pdf417.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void Check(bool ACondition) {
  if (!ACondition) std::abort();
}

void TwoD(std::uint8_t AOptions, std::string_view AText) {
  const auto kind = static_cast<TBarcode2dKind>(AOptions & 7);
  TBarcode2dSymbol symbol;
  if (kind == b2kAztecRune) {
    std::int32_t value = 0;
    for (char c : AText.substr(0, 6)) value = value * 10 + (static_cast<unsigned char>(c) % 10);
    symbol = EncodeAztecRune(AText.empty() ? -1 : value);
    Check(symbol.Ok() == (!AText.empty() && value <= Barcode2dMaxRuneValue));
  } else {
    symbol = EncodeBarcode2d(kind, AText);
    Check(AText.empty() ? symbol.Error == b2eEmpty : symbol.Ok() || symbol.Error == b2eTooLong);
  }
  Check(symbol.Kind == kind);
  if (!symbol.Ok()) {
    Check(symbol.Width == 0 && symbol.Height == 0 && symbol.Modules.empty() && !symbol.ErrorText.empty());
    return;
  }
  Check(symbol.Width > 0 && symbol.Height > 0);
  Check(symbol.Modules.size() == static_cast<std::size_t>(symbol.Width) * static_cast<std::size_t>(symbol.Height));
  const std::int32_t left = -7 + AOptions;
  const std::int32_t top = 3 - AOptions;
  const std::int32_t width = 13 * (AOptions >> 3) + static_cast<std::int32_t>(AText.size() % 400);
  const std::int32_t height = 11 * (AOptions >> 3) + 17;
  const TBarcode2dPlacement placement = PlaceBarcode2d(symbol, left, top, width, height);
  std::int64_t painted = 0;
  PaintBarcode2d(symbol, placement, [&](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    Check(left <= l && l < r && r <= left + width && top <= t && t < b && b <= top + height);
    painted += std::int64_t{r - l} * (b - t);
  });
  std::int64_t dark = 0;
  for (std::uint8_t m : symbol.Modules) dark += m;
  Check(painted == dark * placement.ModuleSize * placement.ModuleSize);
}

void Pdf417(std::uint8_t AOptions, std::string_view AText) {
  TPDF417Params p;
  InitPDF417Params(p);
  const std::uint32_t bits = AOptions >> 3;
  p.Options = (bits & 1 ? PDF417FixedRectangle : 0) | (bits & 2 ? PDF417FixedColumns : 0) |
              (bits & 4 ? PDF417FixedRows : 0) | (bits & 8 ? PDF417UseErrorLevel : 0) |
              (bits & 16 ? PDF417InvertBitmap : 0);
  p.ColumnCount = static_cast<std::int32_t>(AOptions * 13 % 33) - 1;
  p.RowCount = static_cast<std::int32_t>(AOptions * 29 % 95) - 1;
  p.ErrorLevel = static_cast<std::int32_t>(AOptions % 11) - 1;
  p.CodewordCount = 0;
  std::string text(AText);
  if ((AOptions & 7) == 7) {
    p.Options |= PDF417RawCodewords;
    const std::size_t count = std::min<std::size_t>(AText.size() / 2, PDF417MaxCodewords);
    for (std::size_t i = 0; i < count; ++i)
      p.Codewords[i] = static_cast<unsigned char>(AText[2 * i]) | static_cast<unsigned char>(AText[2 * i + 1]) << 8;
    p.CodewordCount = static_cast<std::int32_t>(count);
    // Every other input with a right descriptor.
    if (count > 0 && (AOptions & 8)) p.Codewords[0] = p.CodewordCount;
  } else {
    p.Text = text.c_str();
    p.TextLength = (AOptions & 7) == 5 ? static_cast<std::int32_t>(text.size()) : -1;
  }
  EncodePDF417(p);
  if (p.ErrorCode != PDF417Ok) {
    Check(p.Bitmap == nullptr);
    return;
  }
  Check(p.ColumnCount >= 1 && p.ColumnCount <= 30 && p.RowCount >= 3 && p.RowCount <= 90);
  Check(p.CodewordCount == p.ColumnCount * p.RowCount && p.CodewordCount <= PDF417MaxCodewords);
  Check(p.ErrorLevel >= 0 && p.ErrorLevel <= 8);
  Check(p.ModuleColumns == 17 * p.ColumnCount + 69);
  Check(p.BitmapSize == (p.ModuleColumns + 7) / 8 * p.RowCount);
  for (std::int32_t i = 0; i < p.CodewordCount; ++i) Check(p.Codewords[i] >= 0 && p.Codewords[i] <= 928);
  Check(p.Bitmap != nullptr);
  FreePDF417Bitmap(p);
  Check(p.Bitmap == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  const fuzz::TOptionsAndText input = fuzz::SplitOptions(AData, ASize);
  if ((input.Options & 7) <= b2kDataMatrix) TwoD(input.Options, input.Text);
  else Pdf417(input.Options, input.Text);
  return 0;
}
