// The 2-D symbols: every kind drawn into a rectangle as the report object
// draws it and read back by an independent decoder (the ZXing library), the
// sizes of the smallest symbols, the capacities, the placement rule and the
// errors.
#include "platform/barcode2d/barcode2d.h"

#include <gtest/gtest.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

ZXing::BarcodeFormat ZxFormat(TBarcode2dKind kind) {
  switch (kind) {
    case b2kQR: return ZXing::BarcodeFormat::QRCode;
    case b2kMicroQR: return ZXing::BarcodeFormat::MicroQRCode;
    case b2kAztec:
    case b2kAztecRune: return ZXing::BarcodeFormat::Aztec;
    case b2kDataMatrix: return ZXing::BarcodeFormat::DataMatrix;
  }
  return ZXing::BarcodeFormat::None;
}

// A white grey image of the given size with the symbol painted into the
// rectangle (left, top, width, height) through the placement rule.
struct TPaintedImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;
  TBarcode2dPlacement Placement;
};

TPaintedImage Paint(const TBarcode2dSymbol& symbol, int imageWidth, int imageHeight, int left, int top, int width,
                    int height) {
  TPaintedImage image;
  image.Width = imageWidth;
  image.Height = imageHeight;
  image.Pixels.assign(static_cast<std::size_t>(imageWidth) * imageHeight, 255);
  image.Placement = PlaceBarcode2d(symbol, left, top, width, height);
  PaintBarcode2d(symbol, image.Placement, [&](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    ASSERT_LT(l, r);
    ASSERT_LT(t, b);
    // Everything painted stays inside the rectangle, off its quiet zone.
    const int q = symbol.QuietZone * image.Placement.ModuleSize;
    ASSERT_GE(l, left + q);
    ASSERT_GE(t, top + q);
    ASSERT_LE(r, left + width - q);
    ASSERT_LE(b, top + height - q);
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) image.Pixels[static_cast<std::size_t>(y) * imageWidth + x] = 0;
  });
  return image;
}

// The decoder's error-correction level of the last symbol read ("M" for
// QR level M), to check the levels chosen.
std::string lastLevel;

std::optional<std::string> ReadBack(const TPaintedImage& image, TBarcode2dKind kind) {
  lastLevel.clear();
  ZXing::DecodeHints hints;
  hints.setFormats(ZxFormat(kind));
  hints.setIsPure(true);
  hints.setTryRotate(false);
  hints.setBinarizer(ZXing::Binarizer::FixedThreshold);
  const ZXing::Result result =
      ZXing::ReadBarcode(ZXing::ImageView(image.Pixels.data(), image.Width, image.Height, ZXing::ImageFormat::Lum),
                         hints);
  if (!result.isValid()) return std::nullopt;
  lastLevel = result.ecLevel();
  std::string bytes(result.bytes().begin(), result.bytes().end());
  // ZXing 1.4 reads the padding of an Aztec symbol whose data end in a
  // binary shift as one more binary shift: its all-one bits are the shift
  // and a count of 31, and it makes up 31 zero bytes past the data bits.
  if (kind == b2kAztec && result.bytes().size() >= 31 &&
      bytes.compare(bytes.size() - 31, 31, std::string(31, '\0')) == 0)
    bytes.resize(bytes.size() - 31);
  return bytes;
}

// The symbol of the text painted at two pixels a module into a rectangle
// just as large as the symbol with its quiet zone, read back.
std::optional<std::string> RoundTrip(TBarcode2dKind kind, const std::string& text) {
  const TBarcode2dSymbol symbol = EncodeBarcode2d(kind, text);
  if (!symbol.Ok()) return std::nullopt;
  const int w = 2 * (symbol.Width + 2 * symbol.QuietZone);
  const int h = 2 * (symbol.Height + 2 * symbol.QuietZone);
  return ReadBack(Paint(symbol, w, h, 0, 0, w, h), kind);
}

TEST(Barcode2d, KindsFollowTheReportObjectsOrder) {
  EXPECT_EQ(b2kQR, 0);
  EXPECT_EQ(b2kMicroQR, 1);
  EXPECT_EQ(b2kAztec, 2);
  EXPECT_EQ(b2kAztecRune, 3);
  EXPECT_EQ(b2kDataMatrix, 4);
}

// The memo "ABC" reaches a text symbol as its line with a line feed; every
// text kind holds those four bytes and the smallest symbol that fits.
TEST(Barcode2d, SmallestSymbolsAndTheirQuietZones) {
  struct TCase {
    TBarcode2dKind Kind;
    std::string Text;
    int Width, Height, Quiet;
    const char* Level;  // as the decoder reports it
  };
  const TCase cases[] = {
      {b2kQR, "ABC\n", 21, 21, 4, "M"},
      {b2kMicroQR, "ABC\n", 15, 15, 2, "L"},
      {b2kMicroQR, "12345", 11, 11, 2, ""},  // M1 has error detection only
      {b2kAztec, "ABC\n", 15, 15, 0, ""},
      {b2kDataMatrix, "ABC\n", 12, 12, 1, ""},
      {b2kDataMatrix, "A", 10, 10, 1, ""},
      {b2kQR, std::string(2331, 'x'), 177, 177, 4, "M"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.Kind << ", " << c.Text.size() << " bytes");
    const TBarcode2dSymbol symbol = EncodeBarcode2d(c.Kind, c.Text);
    ASSERT_TRUE(symbol.Ok()) << symbol.ErrorText;
    EXPECT_EQ(symbol.Kind, c.Kind);
    EXPECT_EQ(symbol.Width, c.Width);
    EXPECT_EQ(symbol.Height, c.Height);
    EXPECT_EQ(symbol.QuietZone, c.Quiet);
    EXPECT_EQ(symbol.QuietZone, Barcode2dQuietZone(c.Kind));
    EXPECT_EQ(symbol.Modules.size(), static_cast<std::size_t>(c.Width) * c.Height);
    EXPECT_EQ(RoundTrip(c.Kind, c.Text), c.Text);
    if (*c.Level) {
      EXPECT_EQ(lastLevel, c.Level);
    }
  }
}

// Each kind up to its largest symbol, and one byte more refused as too long.
TEST(Barcode2d, CapacitiesAndTooLong) {
  struct TCase {
    TBarcode2dKind Kind;
    char Fill;
    int Fits;
  };
  const TCase cases[] = {
      {b2kQR, '\xE9', 2331},       {b2kQR, '7', 5596},          {b2kMicroQR, '\xE9', 15}, {b2kMicroQR, '7', 35},
      {b2kDataMatrix, '\xE9', 1556}, {b2kDataMatrix, '7', 3116}, {b2kAztec, '\xE9', 1915}, {b2kAztec, '7', 3835},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.Kind << ", " << c.Fits << " of " << int(c.Fill));
    const std::string fits(c.Fits, c.Fill);
    EXPECT_EQ(RoundTrip(c.Kind, fits), fits);
    const TBarcode2dSymbol over = EncodeBarcode2d(c.Kind, fits + c.Fill);
    EXPECT_EQ(over.Error, b2eTooLong) << over.ErrorText;
    EXPECT_FALSE(over.ErrorText.empty());
    EXPECT_EQ(over.Width, 0);
    EXPECT_TRUE(over.Modules.empty());
  }
}

TEST(Barcode2d, BadInputIsRefused) {
  struct TCase {
    TBarcode2dSymbol Symbol;
    TBarcode2dError Error;
  };
  const TCase cases[] = {
      {EncodeBarcode2d(b2kQR, ""), b2eEmpty},
      {EncodeBarcode2d(b2kMicroQR, ""), b2eEmpty},
      {EncodeBarcode2d(b2kAztec, ""), b2eEmpty},
      {EncodeBarcode2d(b2kDataMatrix, ""), b2eEmpty},
      {EncodeBarcode2d(b2kAztecRune, "42"), b2eInvalidData},
      {EncodeBarcode2d(static_cast<TBarcode2dKind>(5), "42"), b2eInvalidData},
      {EncodeBarcode2d(static_cast<TBarcode2dKind>(-1), "42"), b2eInvalidData},
      {EncodeAztecRune(-1), b2eInvalidData},
      {EncodeAztecRune(256), b2eInvalidData},
      {EncodeAztecRune(999), b2eInvalidData},
      {EncodeBarcode2d(b2kQR, std::string(100000, 'x')), b2eTooLong},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.Symbol.Kind << ", error " << c.Error);
    EXPECT_EQ(c.Symbol.Error, c.Error);
    EXPECT_FALSE(c.Symbol.Ok());
    EXPECT_FALSE(c.Symbol.ErrorText.empty());
    EXPECT_EQ(c.Symbol.Width, 0);
    EXPECT_EQ(c.Symbol.Height, 0);
    // Nothing is placed or painted.
    EXPECT_EQ(PlaceBarcode2d(c.Symbol, 0, 0, 1000, 1000).ModuleSize, 0);
    int calls = 0;
    PaintBarcode2d(c.Symbol, {0, 0, 3}, [&](std::int32_t, std::int32_t, std::int32_t, std::int32_t) { ++calls; });
    EXPECT_EQ(calls, 0);
  }
}

// Square modules of the largest whole size at which the symbol and its
// quiet zone fit, from the top-left corner; a rectangle too small for one
// pixel a module gets nothing.
TEST(Barcode2d, PlacementInARectangle) {
  const TBarcode2dSymbol qr = EncodeBarcode2d(b2kQR, "ABC\n");  // 21 modules + 2 x 4
  const TBarcode2dSymbol aztec = EncodeBarcode2d(b2kAztec, "ABC\n");  // 15 modules, no quiet zone
  ASSERT_TRUE(qr.Ok());
  ASSERT_TRUE(aztec.Ok());
  struct TCase {
    const TBarcode2dSymbol* Symbol;
    int Left, Top, Width, Height;
    int WantLeft, WantTop, WantSize;
  };
  const TCase cases[] = {
      {&qr, 0, 0, 29, 29, 4, 4, 1},        {&qr, 0, 0, 28, 29, 0, 0, 0},       {&qr, 0, 0, 29, 28, 0, 0, 0},
      {&qr, 10, 20, 58, 58, 18, 28, 2},    {&qr, 10, 20, 87, 59, 18, 28, 2},   {&qr, 10, 20, 59, 1000, 18, 28, 2},
      {&qr, -5, -7, 290, 300, 35, 33, 10}, {&qr, 0, 0, 0, 0, 0, 0, 0},         {&qr, 0, 0, -29, 29, 0, 0, 0},
      {&aztec, 3, 4, 15, 15, 3, 4, 1},     {&aztec, 3, 4, 44, 31, 3, 4, 2},    {&aztec, 3, 4, 14, 100, 0, 0, 0},
      {&qr, 0, 0, 2147483647, 2147483647, 4 * 74051160, 4 * 74051160, 74051160},
      {&qr, 2147483647 - 290, 0, 290, 290, 2147483647 - 290 + 40, 40, 10},
      {&qr, 2147483647 - 290, 0, 291, 290, 0, 0, 0},
      {&qr, 0, 2147483647 - 28, 29, 29, 0, 0, 0},
      {&qr, -2147483647 - 1, -2147483647 - 1, 29, 29, -2147483647 + 3, -2147483647 + 3, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Left << ", " << c.Top << ", " << c.Width << " x " << c.Height);
    const TBarcode2dPlacement p = PlaceBarcode2d(*c.Symbol, c.Left, c.Top, c.Width, c.Height);
    EXPECT_EQ(p.ModuleSize, c.WantSize);
    if (c.WantSize) {
      EXPECT_EQ(p.Left, c.WantLeft);
      EXPECT_EQ(p.Top, c.WantTop);
    }
  }
}

// A symbol painted into a rectangle of a larger page reads back, and the
// runs painted cover exactly the dark modules.
TEST(Barcode2d, PaintedInAPageRectangle) {
  for (TBarcode2dKind kind : {b2kQR, b2kMicroQR, b2kAztec, b2kDataMatrix}) {
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    const std::string text = "Счёт № 42\n";
    const TBarcode2dSymbol symbol = EncodeBarcode2d(kind, kind == b2kMicroQR ? "42\n" : text);
    ASSERT_TRUE(symbol.Ok()) << symbol.ErrorText;
    // The rectangle at (13, 9), 3 pixels a module with some left over.
    const int s = 3;
    const int w = s * (symbol.Width + 2 * symbol.QuietZone) + 2;
    const int h = s * (symbol.Height + 2 * symbol.QuietZone) + 5;
    const TPaintedImage image = Paint(symbol, w + 40, h + 30, 13, 9, w, h);
    ASSERT_EQ(image.Placement.ModuleSize, s);
    EXPECT_EQ(ReadBack(image, kind), kind == b2kMicroQR ? "42\n" : text);
    int dark = 0;
    for (std::uint8_t m : symbol.Modules) dark += m;
    int black = 0;
    for (std::uint8_t px : image.Pixels) black += px == 0;
    EXPECT_EQ(black, dark * s * s);
    for (int y = 0; y < symbol.Height; ++y)
      for (int x = 0; x < symbol.Width; ++x)
        ASSERT_EQ(image.Pixels[static_cast<std::size_t>(image.Placement.Top + y * s + 1) * image.Width +
                               image.Placement.Left + x * s + 1] == 0,
                  symbol.Dark(x, y))
            << x << ", " << y;
  }
}

// ZXing does not read Aztec Runes: the test reads the rune's mode message
// itself.  The 11 x 11 rune is the compact Aztec core: a bull's eye of
// rings about the centre (dark at distances 0, 2 and 4), the orientation
// marks in the corners of the outer ring and its 28 other modules, 7 a
// side clockwise from the top left, the seven 4-bit words of the message
// with every word's bits 1010 inverted: the value in the first two words,
// then five Reed-Solomon check words over GF(16) (x^4 + x + 1) whose
// syndromes at a^1 to a^5 are zero.  Returns -1 for anything else.
int ReadRune(const TBarcode2dSymbol& rune) {
  if (rune.Width != 11 || rune.Height != 11) return -1;
  auto dark = [&](int x, int y) { return rune.Dark(x, y); };
  for (int y = 1; y <= 9; ++y)
    for (int x = 1; x <= 9; ++x)
      if (dark(x, y) != (std::max(std::abs(x - 5), std::abs(y - 5)) % 2 == 0)) return -1;
  // Three dark modules at the top left, two at the top right, one at the
  // bottom right, none at the bottom left.
  const bool marks[][3] = {{dark(0, 1), dark(0, 0), dark(1, 0)},
                           {dark(9, 0), dark(10, 0), dark(10, 1)},
                           {dark(10, 9), dark(10, 10), dark(9, 10)},
                           {dark(1, 10), dark(0, 10), dark(0, 9)}};
  const bool wantMarks[][3] = {{true, true, true}, {false, true, true}, {true, false, false}, {false, false, false}};
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 3; ++i)
      if (marks[c][i] != wantMarks[c][i]) return -1;
  std::vector<int> bits;
  for (int x = 2; x <= 8; ++x) bits.push_back(dark(x, 0));
  for (int y = 2; y <= 8; ++y) bits.push_back(dark(10, y));
  for (int x = 8; x >= 2; --x) bits.push_back(dark(x, 10));
  for (int y = 8; y >= 2; --y) bits.push_back(dark(0, y));
  int words[7];
  for (int w = 0; w < 7; ++w) {
    words[w] = 0;
    for (int b = 0; b < 4; ++b) words[w] = words[w] << 1 | bits[4 * w + b];
    words[w] ^= 0xA;
  }
  int exp[30], log[16] = {};
  for (int i = 0, v = 1; i < 30; ++i) {
    exp[i] = v;
    if (i < 15) log[v] = i;
    v <<= 1;
    if (v & 0x10) v ^= 0x13;
  }
  for (int j = 1; j <= 5; ++j) {
    int syndrome = 0;
    for (int i = 0; i < 7; ++i)
      if (words[i]) syndrome ^= exp[(log[words[i]] + j * (6 - i)) % 15];
    if (syndrome) return -1;
  }
  return words[0] << 4 | words[1];
}

// Every rune reads back to its value, also painted and read from the page.
TEST(Barcode2d, AztecRunes) {
  for (int value = 0; value <= Barcode2dMaxRuneValue; ++value) {
    const TBarcode2dSymbol rune = EncodeAztecRune(value);
    ASSERT_TRUE(rune.Ok()) << value << ": " << rune.ErrorText;
    EXPECT_EQ(rune.Kind, b2kAztecRune);
    EXPECT_EQ(rune.QuietZone, 0);
    ASSERT_EQ(ReadRune(rune), value);
    // Painted at 2 pixels a module into a rectangle at (3, 5): the page's
    // pixels are the modules.
    const TPaintedImage image = Paint(rune, 40, 40, 3, 5, 23, 30);
    ASSERT_EQ(image.Placement.ModuleSize, 2);
    ASSERT_EQ(image.Placement.Left, 3);
    ASSERT_EQ(image.Placement.Top, 5);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 11; ++x)
        ASSERT_EQ(image.Pixels[static_cast<std::size_t>(6 + 2 * y) * 40 + 4 + 2 * x] == 0, rune.Dark(x, y));
  }
  // A changed module no longer reads.
  TBarcode2dSymbol rune = EncodeAztecRune(42);
  rune.Modules[4] ^= 1;
  EXPECT_EQ(ReadRune(rune), -1);
}

enum TTextKind { tkAscii, tkDigits, tkBinary, tkUtf8, tkCp1251 };

// Random texts of every kind of content, up to each symbol's capacity
// (Micro QR's small one apart, 1 to 1800 bytes), read back byte for byte;
// the few that cannot fit are refused as too long.
TEST(Barcode2d, RandomTextsReadBack) {
  std::mt19937 rng(2011);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const std::string russian = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
  std::vector<std::string> utf8Letters;
  std::vector<char> cp1251Letters;
  for (std::size_t i = 0; i < russian.size(); i += 2) {
    const std::string letter = russian.substr(i, 2);
    utf8Letters.push_back(letter);
    const int code = ((letter[0] & 0x1F) << 6) | (letter[1] & 0x3F);
    cp1251Letters.push_back(static_cast<char>(code == 0x401 ? 0xA8 : code == 0x451 ? 0xB8 : code - 0x410 + 0xC0));
  }
  const std::string ascii =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\r\n\t";
  const std::string separators = " ,.-:;!?\r\n";
  int decoded = 0;
  int refused = 0;
  for (int n = 0; n < 1000; ++n) {
    const auto kind = static_cast<TBarcode2dKind>(std::vector<int>{0, 1, 2, 4}[n % 4]);
    const auto textKind = static_cast<TTextKind>((n / 4) % 5);
    const int length = kind == b2kMicroQR ? pick(1, 15) : pick(1, n % 3 ? 300 : 1800);
    std::string text;
    while (static_cast<int>(text.size()) < length) {
      switch (textKind) {
        case tkAscii: text += ascii[pick(0, static_cast<int>(ascii.size()) - 1)]; break;
        case tkDigits: text += static_cast<char>('0' + pick(0, 9)); break;
        case tkBinary: text += static_cast<char>(pick(0, 255)); break;
        case tkUtf8:
          if (pick(0, 5) == 0) text += separators[pick(0, static_cast<int>(separators.size()) - 1)];
          else text += utf8Letters[pick(0, static_cast<int>(utf8Letters.size()) - 1)];
          break;
        case tkCp1251:
          if (pick(0, 5) == 0) text += separators[pick(0, static_cast<int>(separators.size()) - 1)];
          else text += cp1251Letters[pick(0, static_cast<int>(cp1251Letters.size()) - 1)];
          break;
      }
    }
    text.resize(length);
    const TBarcode2dSymbol symbol = EncodeBarcode2d(kind, text);
    if (symbol.Error == b2eTooLong) {
      // Only Data Matrix (1556 bytes) and Aztec (1915 bytes of one kind,
      // fewer when the modes change often) can run out below 1800.
      EXPECT_TRUE(kind == b2kDataMatrix || kind == b2kAztec) << "case " << n;
      EXPECT_GT(length, 1000) << "case " << n;
      ++refused;
      continue;
    }
    ASSERT_TRUE(symbol.Ok()) << "case " << n << ": " << symbol.ErrorText;
    const int w = 2 * (symbol.Width + 2 * symbol.QuietZone);
    const int h = 2 * (symbol.Height + 2 * symbol.QuietZone);
    ASSERT_EQ(ReadBack(Paint(symbol, w, h, 0, 0, w, h), kind), text)
        << "case " << n << ", kind " << kind << ", text kind " << textKind << ", " << length << " bytes";
    ++decoded;
  }
  EXPECT_GT(decoded, 950);
  EXPECT_LE(refused, 50);
}

}  // namespace
