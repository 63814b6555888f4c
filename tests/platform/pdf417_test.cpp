// The PDF417 encoder: codewords of the cases where segmentation,
// compaction, levels and sizes turn, and every symbol it draws read back by
// an independent decoder (the ZXing library) from an image of its bitmap.
#include "platform/pdf417/pdf417.h"

#include <gtest/gtest.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/pdf417/pdf417_patterns.h"

namespace {

// A record that frees its bitmap.
struct TPdfSymbol : TPDF417Params {
  TPdfSymbol() {
    InitPDF417Params(*this);
    RowCount = 0;
    ColumnCount = 0;
    ErrorLevel = 0;
    CodewordCount = 0;
  }
  ~TPdfSymbol() { FreePDF417Bitmap(*this); }
  TPdfSymbol(const TPdfSymbol&) = delete;
  TPdfSymbol& operator=(const TPdfSymbol&) = delete;
};

std::unique_ptr<TPdfSymbol> PdfEncode(const std::string& text, std::uint32_t options = 0, int columns = 0,
                                      int rows = 0, int level = 0) {
  auto p = std::make_unique<TPdfSymbol>();
  p->Text = text.data();
  p->TextLength = static_cast<std::int32_t>(text.size());
  p->Options = options;
  p->ColumnCount = columns;
  p->RowCount = rows;
  p->ErrorLevel = level;
  EncodePDF417(*p);
  return p;
}

std::unique_ptr<TPdfSymbol> PdfEncodeRaw(std::vector<int> data, std::uint32_t options = 0, int columns = 0,
                                         int rows = 0, int level = 0) {
  auto p = std::make_unique<TPdfSymbol>();
  for (std::size_t i = 0; i < data.size(); ++i) p->Codewords[i] = data[i];
  p->CodewordCount = static_cast<std::int32_t>(data.size());
  p->Options = options | PDF417RawCodewords;
  p->ColumnCount = columns;
  p->RowCount = rows;
  p->ErrorLevel = level;
  EncodePDF417(*p);
  return p;
}

// Raw data of n codewords: the length descriptor, then text codewords 1
// (the letters A and B each).
std::vector<int> PdfLetterData(int n) {
  std::vector<int> data(n, 1);
  data[0] = n;
  return data;
}

std::string PdfLetters(int n) {
  std::string s;
  for (int i = 1; i < n; ++i) s += "AB";
  return s;
}

// The data codewords after the length descriptor, without the pads.
std::vector<int> PdfData(const TPDF417Params& p) {
  std::vector<int> data(p.Codewords + 1, p.Codewords + p.Codewords[0]);
  while (!data.empty() && data.back() == 900) data.pop_back();
  return data;
}

bool PdfModule(const TPDF417Params& p, int row, int module) {
  const int rowBytes = (p.ModuleColumns + 7) / 8;
  return p.Bitmap[row * rowBytes + module / 8] & (0x80 >> (module % 8));
}

// Draws 17 modules of a codeword column (0 the left row indicator).
void PdfPutPattern(TPDF417Params& p, int row, int column, std::uint32_t pattern) {
  const int rowBytes = (p.ModuleColumns + 7) / 8;
  for (int i = 0; i < 17; ++i) {
    const int m = 17 + 17 * column + i;
    std::uint8_t& byte = p.Bitmap[row * rowBytes + m / 8];
    const auto bit = static_cast<std::uint8_t>(0x80 >> (m % 8));
    if (pattern & (1u << (16 - i))) byte |= bit;
    else byte &= static_cast<std::uint8_t>(~bit);
  }
}

std::uint32_t PdfPatternAt(const TPDF417Params& p, int row, int column) {
  std::uint32_t v = 0;
  for (int i = 0; i < 17; ++i) v = v << 1 | (PdfModule(p, row, 17 + 17 * column + i) ? 1 : 0);
  return v;
}

// The codeword whose pattern in the row's cluster this is, -1 for none.
int PdfCodewordOf(std::uint32_t pattern, int row) {
  for (int v = 0; v < 929; ++v)
    if (vp_detail::PDF417Patterns[row % 3][v] == pattern) return v;
  return -1;
}

// The symbol as a grey image (a module one pixel wide, a row three pixels
// high, a quiet zone of two modules), read by ZXing: its bytes, or nothing
// when it finds no symbol.
std::optional<std::string> PdfReadBack(const TPDF417Params& p) {
  const bool inverted = p.Options & PDF417InvertBitmap;
  constexpr int quiet = 2;
  constexpr int rowHeight = 3;
  const int width = p.ModuleColumns + 2 * quiet;
  const int height = p.RowCount * rowHeight + 2 * quiet;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height, 255);
  const int rowBytes = (p.ModuleColumns + 7) / 8;
  for (int r = 0; r < p.RowCount; ++r) {
    std::uint8_t* line = image.data() + (quiet + r * rowHeight) * width + quiet;
    const std::uint8_t* bits = p.Bitmap + r * rowBytes;
    for (int m = 0; m < p.ModuleColumns; ++m)
      if (((bits[m >> 3] >> (7 - (m & 7))) & 1) != inverted) line[m] = 0;
    for (int y = 1; y < rowHeight; ++y) std::memcpy(line + y * width, line, p.ModuleColumns);
  }
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::PDF417);
  hints.setIsPure(true);
  hints.setTryRotate(false);
  hints.setBinarizer(ZXing::Binarizer::FixedThreshold);
  const ZXing::Result result =
      ZXing::ReadBarcode(ZXing::ImageView(image.data(), width, height, ZXing::ImageFormat::Lum), hints);
  if (!result.isValid()) return std::nullopt;
  return std::string(result.bytes().begin(), result.bytes().end());
}

std::string PdfBytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST(PDF417, SegmentsAndCompactionGiveTheStandardsCodewords) {
  const std::string b12 = PdfBytes({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B});
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> data;
  } cases[] = {
      // Alpha, Lower by latch 27, a final odd value padded with 29.
      {"13 digits inside text are numeric", "ab1234567890123cd",
       {810, 59, 902, 17, 110, 836, 811, 223, 900, 812, 119}},
      {"12 digits inside text stay text", "ab123456789012cd", {810, 58, 32, 94, 156, 218, 270, 32, 812, 119}},
      {"8 digits alone are numeric", "12345678", {902, 138, 628, 478}},
      {"12 digits alone are numeric", "123456789012", {902, 1, 641, 83, 621, 112}},
      {"7 digits alone stay text", "1234567", {841, 63, 125, 187}},
      {"44 digits are one group of 15", std::string(44, '0'),
       {902, 437, 111, 716, 132, 444, 118, 179, 92, 496, 847, 486, 144, 523, 411, 100}},
      {"45 digits a second group", std::string(44, '0') + "7",
       {902, 437, 111, 716, 132, 444, 118, 179, 92, 496, 847, 486, 144, 523, 411, 100, 17}},
      {"a byte between two-letter runs is a 913 shift", "AB\x80" "CD", {1, 913, 128, 63}},
      {"after an odd count the shift is padded with 29", "ABC\x80" "DE", {1, 89, 913, 128, 94}},
      {"a byte between single letters makes a binary run", "A\x80" "C", {901, 65, 128, 67}},
      // Punctuation by latch when two more follow; a shift in it keeps it
      // (even count) or the pad 29 latches back to Alpha (odd count).
      {"shift in punctuation after an even count", "A;<>\x80" "B", {28, 750, 32, 913, 128, 871}},
      {"shift in punctuation after an odd count", "A;<>?\x80" "B", {28, 750, 32, 779, 913, 128, 59}},
      {"punctuation shift without two more", "A;B", {29, 1}},
      {"lower to alpha by shift or by latch", "aBcDEF", {810, 811, 88, 843, 125}},
      {"mixed latches and space", "a1 b", {810, 841, 807, 59}},
      {"lower and mixed into punctuation", "a;<>b!c1@[]", {810, 865, 1, 89, 811, 880, 88, 55, 94, 209}},
      {"CR LF HT", "A\r\n\tB", {28, 359, 462, 841}},
      {"12 binary bytes between long text runs take 924", "ABCDE" + b12 + "FGHIJ",
       {1, 63, 149, 924, 215, 318, 502, 193, 33, 225, 403, 472, 113, 519, 900, 156, 218, 299}},
      {"13 take 901, the last byte one codeword", "ABCDE" + b12 + "\x8C" "FGHIJ",
       {1, 63, 149, 901, 215, 318, 502, 193, 33, 225, 403, 472, 113, 519, 140, 900, 156, 218, 299}},
      {"binary first", "\x80\x81\x82\x83\x84\x85", {924, 215, 318, 502, 193, 33}},
      // Merges that make further merges possible.
      {"single bytes join text from the end backwards", "A\x80" "B\x80" "C\x80" "DEFGHI",
       {29, 913, 128, 59, 913, 128, 89, 913, 128, 94, 156, 218}},
      {"a binary run takes in short text one by one", "\x80" "a\x80" "b\x80", {901, 128, 97, 128, 98, 128}},
      {"long text takes in a last single byte", "ABCDE\x80", {1, 63, 149, 913, 128}},
      {"long text next to two bytes", "ABCDE\x80\x81", {1, 63, 149, 901, 128, 129}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = PdfEncode(c.text);
    ASSERT_EQ(p->ErrorCode, PDF417Ok);
    EXPECT_EQ(PdfData(*p), c.data);
    EXPECT_EQ(PdfReadBack(*p), c.text);
  }
}

TEST(PDF417, TextAndCodewordLimits) {
  // A text of 5420 bytes is compacted (and fails on the codeword limit
  // after the first segment); 5421 are refused before any work.
  const std::string head = "ABCDEFGHIJ";
  for (int length : {5420, 5421}) {
    std::string text = head + std::string(length - head.size(), '\x81');
    TPdfSymbol p;
    p.Text = text.data();
    p.TextLength = length;
    for (int& cw : p.Codewords) cw = -1;
    EncodePDF417(p);
    EXPECT_EQ(p.ErrorCode, PDF417TextTooBig) << length;
    EXPECT_EQ(p.Bitmap, nullptr);
    EXPECT_EQ(p.Codewords[1], length == 5420 ? 1 : -1) << length;
  }
  // Binary data: 1108 bytes make 926 data codewords with the descriptor
  // and the latch, 1109 one too many.
  std::string binary(1109, '\x90');
  auto fits = PdfEncode(binary.substr(0, 1108));
  ASSERT_EQ(fits->ErrorCode, PDF417Ok);
  EXPECT_EQ(fits->Codewords[0], 926);
  EXPECT_EQ(fits->ErrorLevel, 0);
  EXPECT_EQ(fits->CodewordCount, 928);
  EXPECT_EQ(PdfReadBack(*fits), binary.substr(0, 1108));
  auto over = PdfEncode(binary);
  EXPECT_EQ(over->ErrorCode, PDF417TextTooBig);
  EXPECT_EQ(over->Bitmap, nullptr);

  // Length -1: up to the first zero byte, written back.
  TPdfSymbol z;
  const char withZero[] = "AB\0CD";
  z.Text = withZero;
  EncodePDF417(z);
  ASSERT_EQ(z.ErrorCode, PDF417Ok);
  EXPECT_EQ(z.TextLength, 2);
  EXPECT_EQ(PdfData(z), std::vector<int>{1});

  // An empty text: a symbol of the descriptor alone.
  auto empty = PdfEncode("");
  ASSERT_EQ(empty->ErrorCode, PDF417Ok);
  EXPECT_EQ(empty->Codewords[0], 1);
}

TEST(PDF417, RawCodewordsAreCheckedAndTheLevelFollowsTheCount) {
  auto refused = [](std::vector<int> data, int count) {
    TPdfSymbol p;
    for (std::size_t i = 0; i < data.size(); ++i) p.Codewords[i] = data[i];
    p.CodewordCount = count;
    p.Options = PDF417RawCodewords;
    EncodePDF417(p);
    return p.ErrorCode == PDF417InvalidCodewords && p.Bitmap == nullptr;
  };
  EXPECT_TRUE(refused({0}, 0));
  EXPECT_TRUE(refused(PdfLetterData(927), 927));
  EXPECT_TRUE(refused({3, 900, 900}, 2));     // the descriptor disagrees
  EXPECT_TRUE(refused({3, 929, 900}, 3));     // no such codeword
  EXPECT_TRUE(refused({3, 900, -1}, 3));
  EXPECT_FALSE(refused(PdfLetterData(926), 926));

  // The automatic level by data codewords; one column with exactly the
  // rows needed, so no room raises it.
  struct Case {
    int count, columns, level, rows;
  } cases[] = {
      {40, 1, 2, 48}, {41, 1, 3, 57}, {160, 2, 3, 88}, {161, 3, 4, 65}, {320, 4, 4, 88}, {321, 5, 5, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    auto p = PdfEncodeRaw(PdfLetterData(c.count), PDF417FixedColumns, c.columns);
    ASSERT_EQ(p->ErrorCode, PDF417Ok);
    EXPECT_EQ(p->ErrorLevel, c.level);
    EXPECT_EQ(p->RowCount, c.rows);
    EXPECT_EQ(p->ColumnCount, c.columns);
    EXPECT_EQ(p->CodewordCount, c.rows * c.columns);
    EXPECT_EQ(PdfReadBack(*p), PdfLetters(c.count));
  }
  // The caller's level, clamped: below 0 is 0, above what 928 codewords
  // leave is that limit (900 data codewords leave 28: level 3).
  auto low = PdfEncodeRaw(PdfLetterData(30), PDF417UseErrorLevel | PDF417FixedColumns, 1, 0, -4);
  EXPECT_EQ(low->ErrorLevel, 0);
  EXPECT_EQ(low->RowCount, 32);
  auto high = PdfEncodeRaw(PdfLetterData(900), PDF417UseErrorLevel | PDF417FixedColumns, 30, 0, 9);
  EXPECT_EQ(high->ErrorLevel, 3);
  EXPECT_EQ(PdfReadBack(*high), PdfLetters(900));
}

TEST(PDF417, SizeRules) {
  struct Case {
    const char* name;
    int count;
    std::uint32_t options;
    int columns, rows, level;  // in
    int outColumns, outRows, outLevel, pads;
  } cases[] = {
      {"fixed rectangle too small keeps the columns", 12, PDF417FixedRectangle | PDF417UseErrorLevel, 2, 3, 2,
       2, 10, 2, 0},
      {"fixed rectangle with room raises the level", 12, PDF417FixedRectangle, 5, 10, 0, 5, 10, 4, 6},
      {"fixed rectangle past 928 is the widest largest symbol", 100, PDF417FixedRectangle, 30, 90, 0, 29, 32, 8,
       316},
      {"fixed rows: 30 columns too few for 3 rows", 168, PDF417FixedRows, 0, 3, 0, 30, 7, 4, 10},
      {"fixed rows give the columns", 40, PDF417FixedRows, 0, 12, 0, 4, 12, 2, 0},
      {"fixed columns: more than 90 rows", 268, PDF417FixedColumns, 1, 0, 0, 4, 90, 5, 28},
      {"fixed columns below 3 rows", 2, PDF417FixedColumns | PDF417UseErrorLevel, 30, 0, 0, 30, 3, 5, 24},
      {"the 928 rule, wide", 900, PDF417FixedColumns, 30, 0, 0, 29, 32, 3, 12},
      {"the 928 rule, narrow", 900, PDF417FixedColumns, 7, 0, 0, 16, 58, 3, 12},
      {"aspect ratio 0.5", 100, 0, 0, 0, 0, 5, 24, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = PdfEncodeRaw(PdfLetterData(c.count), c.options, c.columns, c.rows, c.level);
    ASSERT_EQ(p->ErrorCode, PDF417Ok);
    EXPECT_EQ(p->ColumnCount, c.outColumns);
    EXPECT_EQ(p->RowCount, c.outRows);
    EXPECT_EQ(p->ErrorLevel, c.outLevel);
    EXPECT_EQ(p->Codewords[0], c.count + c.pads);
    EXPECT_EQ(p->CodewordCount, c.outColumns * c.outRows);
    EXPECT_EQ(c.count + c.pads + (2 << c.outLevel), p->CodewordCount);
    EXPECT_EQ(PdfReadBack(*p), PdfLetters(c.count));
  }
  // The ratio is clamped and written back; a wide symbol for a small one,
  // a tall one for a large one.
  for (double ratio : {0.0001, 5000.0}) {
    TPdfSymbol p;
    for (int i = 1; i < 200; ++i) p.Codewords[i] = 1;
    p.Codewords[0] = p.CodewordCount = 200;
    p.Options = PDF417RawCodewords;
    p.AspectRatio = ratio;
    EncodePDF417(p);
    EXPECT_EQ(p.AspectRatio, ratio < 1 ? 0.001 : 1000.0);
    EXPECT_EQ(p.ColumnCount, ratio < 1 ? 30 : 3);
  }
}

TEST(PDF417, BitmapRows) {
  // One column: 86 modules, 11 bytes a row, the last two bits blank.
  auto p = PdfEncodeRaw(PdfLetterData(6), PDF417FixedRectangle | PDF417UseErrorLevel, 1, 14, 2);
  ASSERT_EQ(p->ErrorCode, PDF417Ok);
  ASSERT_EQ(p->ModuleColumns, 86);
  ASSERT_EQ(p->RowCount, 14);
  EXPECT_EQ(p->BitmapSize, 11 * 14);
  for (int r = 0; r < p->RowCount; ++r) {
    EXPECT_EQ(p->Bitmap[r * 11], 0xFF);  // start pattern 11111111 010101000
    EXPECT_EQ(p->Bitmap[r * 11 + 10], 0xA4);  // the stop pattern ends 101001, then two blanks
  }
  // Row indicators of 14 rows, 1 column, level 2 (rows 0 to 3, then the
  // second group of three rows).
  const int indicators[][2] = {{4, 0}, {6 + 1, 4}, {0, 6 + 1}, {30 + 4, 30}};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(PdfCodewordOf(PdfPatternAt(*p, r, 0), r), indicators[r][0]) << r;
    EXPECT_EQ(PdfCodewordOf(PdfPatternAt(*p, r, 2), r), indicators[r][1]) << r;
  }
  // The codewords drawn are the symbol's, row by row.
  for (int i = 0; i < p->CodewordCount; ++i) EXPECT_EQ(PdfCodewordOf(PdfPatternAt(*p, i, 1), i), p->Codewords[i]);

  // Inverted: every byte the complement, padding included.
  auto inv = PdfEncodeRaw(PdfLetterData(6), PDF417FixedRectangle | PDF417UseErrorLevel | PDF417InvertBitmap, 1, 14, 2);
  ASSERT_EQ(inv->BitmapSize, p->BitmapSize);
  for (int i = 0; i < p->BitmapSize; ++i) EXPECT_EQ(inv->Bitmap[i], static_cast<std::uint8_t>(~p->Bitmap[i]));

  // 30 columns: 579 modules in 73 bytes.
  auto wide = PdfEncodeRaw(PdfLetterData(200), PDF417FixedColumns, 30);
  EXPECT_EQ(wide->ModuleColumns, 17 * 30 + 69);
  EXPECT_EQ(wide->BitmapSize, 73 * wide->RowCount);
}

// Each cluster's patterns: 929 different codewords of four bars and four
// spaces, 1 to 6 modules each, 17 in all, whose bar widths give the cluster.
TEST(PDF417, PatternTablesAreCodewordsOfTheirClusters) {
  for (int c = 0; c < 3; ++c) {
    std::vector<std::uint32_t> seen(vp_detail::PDF417Patterns[c], vp_detail::PDF417Patterns[c] + 929);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << c;
    for (int v = 0; v < 929; ++v) {
      const std::uint32_t pattern = vp_detail::PDF417Patterns[c][v];
      std::vector<int> widths;
      int bit = 1;
      int run = 0;
      for (int i = 16; i >= 0; --i) {
        const int b = (pattern >> i) & 1;
        if (b == bit) {
          ++run;
        } else {
          widths.push_back(run);
          bit = b;
          run = 1;
        }
      }
      widths.push_back(run);
      ASSERT_EQ(widths.size(), 8u) << c << " " << v;
      ASSERT_EQ(pattern >> 16, 1u);
      ASSERT_EQ(pattern & 1, 0u);
      for (int w : widths) ASSERT_TRUE(w >= 1 && w <= 6) << c << " " << v;
      EXPECT_EQ((widths[0] - widths[2] + widths[4] - widths[6] + 9) % 9, 3 * c) << v;
    }
  }
}

// Every pattern of every cluster read by the decoder: symbols of level 0
// (two correction codewords, which mend one wrong codeword) whose
// correction codewords take each value in turn, with one data codeword
// drawn wrong on purpose.  A correction codeword drawn with a wrong pattern
// would make a second error, which the decoder cannot mend.
TEST(PDF417, EveryCodewordPatternReadsBack) {
  // Data: descriptor, byte latch 901, then bytes (one codeword each).  With
  // 4 data codewords the correction codewords sit in rows 4 and 5 (clusters
  // 3 and 6), with 6 in rows 6 and 7 (clusters 0 and 3).  The correction
  // is linear in the data: the two free bytes x and y move it by x times
  // one vector and y times another.
  int covered[3][929] = {};
  for (int count : {4, 6}) {
    auto make = [&](int x, int y) {
      std::vector<int> data(count, 'a');
      data[0] = count;
      data[1] = 901;
      data[2] = x;
      data[3] = y;
      return PdfEncodeRaw(data, PDF417FixedRectangle | PDF417UseErrorLevel, 1, count + 2, 0);
    };
    auto base = make(0, 0);
    ASSERT_EQ(base->ErrorLevel, 0);
    auto ex = make(1, 0);
    auto ey = make(0, 1);
    for (int e = 0; e < 2; ++e) {
      const int row = count + e;
      const int b = base->Codewords[row];
      const int dx = (ex->Codewords[row] - b + 929) % 929;
      const int dy = (ey->Codewords[row] - b + 929) % 929;
      // x and y for each wanted value.
      std::vector<int> wantX(929, -1), wantY(929, -1);
      for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y) {
          const int v = (b + x * dx + y * dy) % 929;
          if (wantX[v] < 0) wantX[v] = x, wantY[v] = y;
        }
      for (int v = 0; v < 929; ++v) {
        if (covered[row % 3][v] || wantX[v] < 0) continue;
        auto p = make(wantX[v], wantY[v]);
        ASSERT_EQ(p->Codewords[row], v);
        PdfPutPattern(*p, 2, 1, vp_detail::PDF417Patterns[2][wantX[v] ^ 1]);
        std::string expected(count - 2, 'a');
        expected[0] = static_cast<char>(wantX[v]);
        expected[1] = static_cast<char>(wantY[v]);
        ASSERT_EQ(PdfReadBack(*p), expected) << "codeword " << v << " in cluster " << 3 * (row % 3);
        covered[row % 3][v] = 1;
      }
    }
  }
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 929; ++v) EXPECT_TRUE(covered[c][v]) << "codeword " << v << " in cluster " << 3 * c;
}

enum TPdfKind { pkAscii, pkDigits, pkBinary, pkUtf8, pkCp1251, pkMixed };

// Random inputs of the given kinds, 1 to 1800 bytes, with random sizes and
// options, read back byte for byte; those that cannot fit are refused with
// code 1 and no bitmap.  Returns how many were read back.
int PdfRandomCases(std::initializer_list<TPdfKind> kinds, int cases, unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const std::string russian = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
  // The Cyrillic letters as UTF-8 (two bytes each) and in code page 1251.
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
  const std::vector<TPdfKind> kindList(kinds);
  int decoded = 0;
  for (int n = 0; n < cases; ++n) {
    const TPdfKind kind = kindList[n % kindList.size()];
    const int length = pick(1, 1800);
    std::string text;
    while (static_cast<int>(text.size()) < length) {
      switch (kind) {
        case pkAscii:
          text += ascii[pick(0, static_cast<int>(ascii.size()) - 1)];
          break;
        case pkDigits:
          text += static_cast<char>('0' + pick(0, 9));
          break;
        case pkBinary:
          text += static_cast<char>(pick(0, 255));
          break;
        case pkUtf8:  // Russian words
          if (pick(0, 5) == 0) text += separators[pick(0, static_cast<int>(separators.size()) - 1)];
          else text += utf8Letters[pick(0, static_cast<int>(utf8Letters.size()) - 1)];
          break;
        case pkCp1251:
          if (pick(0, 5) == 0) text += separators[pick(0, static_cast<int>(separators.size()) - 1)];
          else text += cp1251Letters[pick(0, static_cast<int>(cp1251Letters.size()) - 1)];
          break;
        case pkMixed:  // words, numbers of all lengths, stray bytes
          switch (pick(0, 3)) {
            case 0: text += std::string(pick(1, 20), static_cast<char>('0' + pick(0, 9))); break;
            case 1: text += static_cast<char>(pick(128, 255)); break;
            default: text += ascii.substr(pick(0, 60), pick(1, 8)); break;
          }
          break;
      }
    }
    text.resize(length);
    TPdfSymbol p;
    p.Text = text.data();
    p.TextLength = length;
    switch (pick(0, 4)) {
      case 0: p.Options = PDF417FixedColumns, p.ColumnCount = pick(1, 30); break;
      case 1: p.Options = PDF417FixedRows, p.RowCount = pick(3, 90); break;
      case 2: p.Options = PDF417FixedRectangle, p.ColumnCount = pick(1, 30), p.RowCount = pick(3, 90); break;
      default: p.AspectRatio = pick(1, 400) / 100.0; break;
    }
    if (pick(0, 1)) p.Options |= PDF417UseErrorLevel, p.ErrorLevel = pick(-1, 9);
    if (pick(0, 9) == 0) p.Options |= PDF417InvertBitmap;
    EncodePDF417(p);
    if (p.ErrorCode == PDF417TextTooBig) {
      // Every byte takes at most two codewords and a half.
      EXPECT_GT(length, 370) << "case " << n;
      EXPECT_EQ(p.Bitmap, nullptr);
      continue;
    }
    if (p.ErrorCode != PDF417Ok || PdfReadBack(p) != text) {
      ADD_FAILURE() << "case " << n << ", kind " << kind << ", " << length << " bytes: code " << p.ErrorCode
                    << ", " << p.ColumnCount << " x " << p.RowCount << ", level " << p.ErrorLevel;
      break;
    }
    ++decoded;
  }
  return decoded;
}

// Two thousand cases of every kind, in two tests that can run side by side.
// Digits always fit; of the rest, most.
constexpr std::initializer_list<TPdfKind> kPdfAllKinds = {pkAscii, pkDigits, pkBinary, pkUtf8, pkCp1251, pkMixed};

TEST(PDF417, RandomInputsReadBack) { EXPECT_GT(PdfRandomCases(kPdfAllKinds, 1000, 417), 600); }

TEST(PDF417, MoreRandomInputsReadBack) { EXPECT_GT(PdfRandomCases(kPdfAllKinds, 1000, 418), 600); }

}  // namespace
