// The PDF417 symbol encoder (see pdf417.h).
#include "platform/pdf417/pdf417.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/pdf417/pdf417_patterns.h"

namespace {

constexpr int kGF = 929;
constexpr int kMaxColumns = 30;
constexpr int kMinRows = 3;
constexpr int kMaxRows = 90;

// Codewords that switch modes.
constexpr int kLatchText = 900;
constexpr int kLatchByte = 901;
constexpr int kLatchNumeric = 902;
constexpr int kShiftByte = 913;
constexpr int kLatchByte6 = 924;
constexpr int kPad = 900;

// ---- Reed-Solomon coefficients -------------------------------------------
//
// For level L (k = 2^(L+1) correction codewords) the coefficients of
// g(x) = (x - 3)(x - 3^2)...(x - 3^k) modulo 929, lowest order first, the
// leading 1 left out; the table of level L starts at entry k - 2.  Worked
// out by the compiler.

constexpr int kCoefficientCount = 1022;  // 2 + 4 + ... + 512

struct TCoefficientTable {
  std::int16_t Values[kCoefficientCount];
};

constexpr TCoefficientTable MakeCoefficients() {
  TCoefficientTable t{};
  for (int level = 0; level <= 8; ++level) {
    const int k = 2 << level;
    int g[513] = {};
    g[0] = 1;  // g(x) = 1, then times (x - root) for each root
    int degree = 0;
    int root = 1;
    for (int i = 1; i <= k; ++i) {
      root = root * 3 % kGF;
      for (int j = degree + 1; j >= 0; --j) {
        const int shifted = j > 0 ? g[j - 1] : 0;
        const int scaled = j <= degree ? g[j] * root % kGF : 0;
        g[j] = (shifted + kGF - scaled) % kGF;
      }
      ++degree;
    }
    for (int j = 0; j < k; ++j) t.Values[k - 2 + j] = static_cast<std::int16_t>(g[j]);
  }
  return t;
}

constexpr TCoefficientTable kCoefficients = MakeCoefficients();

// The correction codewords of the first count entries of cw, written after
// them.
void AppendCorrection(std::int32_t* cw, int count, int level) {
  if (level < 0 || level > 8) level = 0;
  const int k = 2 << level;
  const std::int16_t* a = kCoefficients.Values + (k - 2);
  std::int32_t* e = cw + count;
  for (int j = 0; j < k; ++j) e[j] = 0;
  for (int i = 0; i < count; ++i) {
    const int t = (cw[i] + e[0]) % kGF;
    for (int j = 0; j < k - 1; ++j) {
      const int v = e[j + 1] - t * a[k - 1 - j] % kGF;
      e[j] = v < 0 ? v + kGF : v;
    }
    const int p = t * a[0] % kGF;
    e[k - 1] = p == 0 ? 0 : kGF - p;
  }
  for (int j = 0; j < k; ++j) e[j] = (kGF - e[j]) % kGF;
}

// The largest level whose correction codewords fit into free codewords.
int LevelLimit(int free) {
  for (int level = 8; level >= 1; --level)
    if ((2 << level) <= free) return level;
  return 0;
}

// ---- Segments -------------------------------------------------------------

enum class TSegKind : char { Text = 'T', Numeric = 'N', Binary = 'B' };

struct TSegment {
  TSegKind Kind;
  int Start;  // first byte
  int End;    // one past the last byte
  int Prev;   // neighbours in the list, -1 at the ends
  int Next;
  int Length() const { return End - Start; }
};

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }
bool IsTextByte(std::uint8_t b) { return (b >= 32 && b <= 126) || b == 9 || b == 10 || b == 13; }

// The segments in order, kept as a list linked through the vector so that
// merging is cheap; the first is at index Head.
class TSegmentList {
 public:
  TSegmentList(const std::uint8_t* text, int length) : FText(text), FLength(length) {
    FSegs.reserve(20);
    Split();
    MergeSingleBytes();
    MergeIntoLongText();
    MergeIntoBinary();
    if (FCount == 1) {
      TSegment& only = FSegs[FHead];
      if (only.Kind == TSegKind::Text && only.Length() >= 8 && AllDigits(only)) only.Kind = TSegKind::Numeric;
    }
  }

  int Head() const { return FHead; }
  const TSegment& operator[](int i) const { return FSegs[i]; }

 private:
  const std::uint8_t* FText;
  int FLength;
  std::vector<TSegment> FSegs;
  int FHead = -1;
  int FCount = 0;

  bool AllDigits(const TSegment& s) const {
    for (int i = s.Start; i < s.End; ++i)
      if (!IsDigit(FText[i])) return false;
    return true;
  }

  int DigitRunEnd(int i) const {
    while (i < FLength && IsDigit(FText[i])) ++i;
    return i;
  }

  void Add(TSegKind kind, int start, int end) {
    const int index = static_cast<int>(FSegs.size());
    const int prev = index - 1;
    FSegs.push_back({kind, start, end, prev, -1});
    if (prev >= 0) FSegs[prev].Next = index;
    else FHead = index;
    ++FCount;
  }

  // Numeric runs of 13 digits or more; between them maximal runs of text
  // bytes and of binary bytes.
  void Split() {
    int i = 0;
    while (i < FLength) {
      if (IsDigit(FText[i])) {
        const int run = DigitRunEnd(i);
        if (run - i >= 13) {
          Add(TSegKind::Numeric, i, run);
          i = run;
          continue;
        }
      }
      const bool text = IsTextByte(FText[i]);
      int j = i;
      while (j < FLength && IsTextByte(FText[j]) == text) {
        if (text && IsDigit(FText[j])) {
          const int run = DigitRunEnd(j);
          if (run - j >= 13) break;
          j = run;
        } else {
          ++j;
        }
      }
      Add(text ? TSegKind::Text : TSegKind::Binary, i, j);
      i = j;
    }
  }

  // Joins s with its previous segment (when withPrev) and its next one
  // (when withNext) into one segment of the given kind at s's place.
  void Join(int s, bool withPrev, bool withNext, TSegKind kind) {
    TSegment& seg = FSegs[s];
    if (withPrev) {
      const TSegment& prev = FSegs[seg.Prev];
      seg.Start = prev.Start;
      seg.Prev = prev.Prev;
      if (seg.Prev >= 0) FSegs[seg.Prev].Next = s;
      else FHead = s;
      --FCount;
    }
    if (withNext) {
      const TSegment& next = FSegs[seg.Next];
      seg.End = next.End;
      seg.Next = next.Next;
      if (seg.Next >= 0) FSegs[seg.Next].Prev = s;
      --FCount;
    }
    seg.Kind = kind;
  }

  // Each merge rule is applied from the first segment again after every
  // merge.  A segment's rule reads only its neighbours, so the segments
  // before the merged one's previous neighbour, which the scan had already
  // passed, would pass again: the scan goes on from that neighbour.
  int RestartAt(int s) const {
    const int prev = FSegs[s].Prev;
    return prev >= 0 ? prev : s;
  }

  bool Is(int i, TSegKind kind) const { return i >= 0 && FSegs[i].Kind == kind; }
  bool IsSingleByte(int i) const { return Is(i, TSegKind::Binary) && FSegs[i].Length() == 1; }

  // What a merge rule decides for a segment: to take in its previous
  // and/or next neighbour, becoming a segment of Kind.
  struct TJoinRule {
    bool Prev;
    bool Next;
    TSegKind Kind;
  };

  template <typename Rule>
  void MergeBy(Rule rule) {
    int s = FHead;
    while (s >= 0) {
      const TJoinRule j = rule(FSegs[s]);
      if (j.Prev || j.Next) {
        Join(s, j.Prev, j.Next, j.Kind);
        s = RestartAt(s);
      } else {
        s = FSegs[s].Next;
      }
    }
  }

  // A single binary byte between two text segments of 3 or more bytes
  // together joins them.
  void MergeSingleBytes() {
    MergeBy([this](const TSegment& seg) {
      const bool join = seg.Kind == TSegKind::Binary && seg.Length() == 1 && Is(seg.Prev, TSegKind::Text) &&
                        Is(seg.Next, TSegKind::Text) &&
                        FSegs[seg.Prev].Length() + FSegs[seg.Next].Length() >= 3;
      return TJoinRule{join, join, TSegKind::Text};
    });
  }

  // A text segment of 5 bytes or more takes in neighbouring text segments
  // and single binary bytes.
  void MergeIntoLongText() {
    MergeBy([this](const TSegment& seg) {
      const bool isLong = seg.Kind == TSegKind::Text && seg.Length() >= 5;
      auto absorbs = [&](int i) { return Is(i, TSegKind::Text) || IsSingleByte(i); };
      return TJoinRule{isLong && absorbs(seg.Prev), isLong && absorbs(seg.Next), TSegKind::Text};
    });
  }

  // A binary segment takes in neighbouring binary segments and text
  // segments shorter than 5 bytes.
  void MergeIntoBinary() {
    MergeBy([this](const TSegment& seg) {
      const bool binary = seg.Kind == TSegKind::Binary;
      auto absorbs = [&](int i) {
        return Is(i, TSegKind::Binary) || (Is(i, TSegKind::Text) && FSegs[i].Length() < 5);
      };
      return TJoinRule{binary && absorbs(seg.Prev), binary && absorbs(seg.Next), TSegKind::Binary};
    });
  }
};

// ---- Compaction -----------------------------------------------------------

// Sub-modes of text compaction, as bits of a byte's class.
constexpr std::uint8_t kAlpha = 1;
constexpr std::uint8_t kLower = 2;
constexpr std::uint8_t kMixed = 4;
constexpr std::uint8_t kPunct = 8;

// Sub-mode values 25 to 29 that switch sub-modes.
constexpr int kPunctLatch = 25;   // pl, in Mixed
constexpr int kLowerLatch = 27;   // ll in Alpha and Mixed, as (alpha shift) in Lower
constexpr int kMixedLatch = 28;   // ml in Alpha and Lower, al in Mixed
constexpr int kPunctShift = 29;   // ps; al in Punctuation

// The class and the sub-mode value of every byte.
struct TTextTables {
  std::uint8_t Class[256];
  std::uint8_t Value[256];
};

constexpr TTextTables MakeTextTables() {
  TTextTables t{};
  const char* mixed = "0123456789&\r\t,:#-.$/+%*=^";
  const char* punct = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";
  for (int i = 0; i < 26; ++i) {
    t.Class['A' + i] = kAlpha;
    t.Value['A' + i] = static_cast<std::uint8_t>(i);
    t.Class['a' + i] = kLower;
    t.Value['a' + i] = static_cast<std::uint8_t>(i);
  }
  for (int i = 0; mixed[i]; ++i) {
    const auto b = static_cast<std::uint8_t>(mixed[i]);
    t.Class[b] |= kMixed;
    t.Value[b] = static_cast<std::uint8_t>(i);
  }
  for (int i = 0; punct[i]; ++i) {
    const auto b = static_cast<std::uint8_t>(punct[i]);
    t.Class[b] |= kPunct;
    t.Value[b] = static_cast<std::uint8_t>(i);
  }
  constexpr std::uint8_t space = ' ';
  t.Class[space] = kAlpha | kLower | kMixed;
  t.Value[space] = 26;
  return t;
}

constexpr TTextTables kText = MakeTextTables();

// How a byte outside the current sub-mode is reached from Alpha, Lower and
// Mixed (Punctuation always latches back to Alpha first): the first row of
// the sub-mode whose conditions hold gives the values put before the byte's
// own and the sub-mode after it.  Needs: a sub-mode the byte must have (0
// any); NextTwo: a sub-mode both following bytes must have (0 none).  A
// byte that reaches the rows with Needs 0 is one of Punctuation alone.
struct TSubModeSwitch {
  std::uint8_t Mode;
  std::uint8_t Needs;
  std::uint8_t NextTwo;
  std::int8_t Prefix[2];  // -1: none
  std::uint8_t NewMode;
};

constexpr TSubModeSwitch kSwitches[] = {
    {kAlpha, kLower, 0, {kLowerLatch, -1}, kLower},
    {kAlpha, kMixed, 0, {kMixedLatch, -1}, kMixed},
    {kAlpha, 0, kPunct, {kMixedLatch, kPunctLatch}, kPunct},
    {kAlpha, 0, 0, {kPunctShift, -1}, kAlpha},
    {kLower, kAlpha, kAlpha, {kMixedLatch, kMixedLatch}, kAlpha},
    {kLower, kAlpha, 0, {kLowerLatch, -1}, kLower},
    {kLower, kMixed, 0, {kMixedLatch, -1}, kMixed},
    {kLower, 0, kPunct, {kMixedLatch, kPunctLatch}, kPunct},
    {kLower, 0, 0, {kPunctShift, -1}, kLower},
    {kMixed, kLower, 0, {kLowerLatch, -1}, kLower},
    {kMixed, kAlpha, 0, {kMixedLatch, -1}, kAlpha},
    {kMixed, 0, kPunct, {kPunctLatch, -1}, kPunct},
    {kMixed, 0, 0, {kPunctShift, -1}, kMixed},
};

class TCompactor {
 public:
  TCompactor(const std::uint8_t* text, std::int32_t* cw) : FText(text), FCw(cw) {}

  int Written() const { return FPos; }

  // Compacts the segments in order from entry 1; false when the data
  // codewords would pass 926.
  bool Run(const TSegmentList& segs) {
    for (int s = segs.Head(); s >= 0; s = segs[s].Next) {
      const TSegment& seg = segs[s];
      bool ok = false;
      switch (seg.Kind) {
        case TSegKind::Text:
          if (s != segs.Head()) FCw[FPos++] = kLatchText;
          ok = Text(seg.Start, seg.End);
          break;
        case TSegKind::Numeric:
          FCw[FPos++] = kLatchNumeric;
          ok = Numeric(seg.Start, seg.End);
          break;
        case TSegKind::Binary:
          FCw[FPos++] = seg.Length() % 6 == 0 ? kLatchByte6 : kLatchByte;
          ok = Bytes(seg.Start, seg.End);
          break;
      }
      if (!ok) return false;
    }
    return true;
  }

 private:
  const std::uint8_t* FText;
  std::int32_t* FCw;
  int FPos = 1;  // entry 0 is the length descriptor

  bool Fits(int need) const { return FPos + need <= PDF417MaxDataCodewords; }

  // The sub-mode values of a segment.  A segment whose values pass twice
  // the codeword limit cannot fit (two values make at least one codeword),
  // so the buffer stops there.
  static constexpr int kValueRoom = 2 * PDF417MaxDataCodewords + 4;

  bool Text(int start, int end) {
    std::int16_t values[kValueRoom];
    int count = 0;
    int shifts = 0;
    bool overflow = false;
    auto put = [&](int v) {
      if (count < kValueRoom) values[count++] = static_cast<std::int16_t>(v);
      else overflow = true;
    };
    auto nextTwo = [&](int i, std::uint8_t mode) {
      return i + 2 < end && (kText.Class[FText[i + 1]] & mode) && (kText.Class[FText[i + 2]] & mode);
    };
    std::uint8_t mode = kAlpha;
    for (int i = start; i < end && !overflow; ++i) {
      const std::uint8_t b = FText[i];
      const std::uint8_t cls = kText.Class[b];
      const int v = kText.Value[b];
      if (cls & mode) {
        put(v);
        continue;
      }
      if (cls == 0) {  // a byte shift keeps to codeword boundaries
        if (count % 2 != 0) {
          put(kPunctShift);
          if (mode == kPunct) mode = kAlpha;
        }
        put(kShiftByte);
        put(b);
        ++shifts;
        continue;
      }
      if (mode == kPunct) {  // back to Alpha, then the byte again
        put(kPunctShift);
        mode = kAlpha;
        --i;
        continue;
      }
      for (const TSubModeSwitch& row : kSwitches) {
        if (row.Mode != mode || (row.Needs && !(cls & row.Needs)) || (row.NextTwo && !nextTwo(i, row.NextTwo)))
          continue;
        for (std::int8_t prefix : row.Prefix)
          if (prefix >= 0) put(prefix);
        put(v);
        mode = row.NewMode;
        break;
      }
    }
    if (count % 2 != 0) put(kPunctShift);
    if (overflow || !Fits((count + 2 * shifts) / 2)) return false;
    for (int i = 0; i < count; i += 2) {
      if (values[i] >= 30) {
        FCw[FPos++] = values[i];
        FCw[FPos++] = values[i + 1];
      } else {
        FCw[FPos++] = 30 * values[i] + values[i + 1];
      }
    }
    return true;
  }

  // Groups of 44 digits, each with a leading 1, in base 900.
  bool Numeric(int start, int end) {
    const int n = end - start;
    int need = n / 44 * 15;
    if (n % 44 != 0) need += n % 44 / 3 + 1;
    if (!Fits(need)) return false;
    for (int g = start; g < end; g += 44) {
      const int len = end - g < 44 ? end - g : 44;
      std::uint8_t digits[45];
      digits[0] = 1;
      for (int i = 0; i < len; ++i) digits[i + 1] = static_cast<std::uint8_t>(FText[g + i] - '0');
      const int words = len / 3 + 1;
      // Long division by 900, least significant codeword first.
      std::int32_t out[15];
      int first = 0;  // leading zero digits skipped
      for (int w = words - 1; w >= 0; --w) {
        int rest = 0;
        for (int i = first; i <= len; ++i) {
          const int cur = rest * 10 + digits[i];
          digits[i] = static_cast<std::uint8_t>(cur / 900);
          rest = cur % 900;
        }
        while (first <= len && digits[first] == 0) ++first;
        out[w] = rest;
      }
      for (int w = 0; w < words; ++w) FCw[FPos++] = out[w];
    }
    return true;
  }

  // Six bytes as five base-900 codewords; a shorter rest one codeword a byte.
  bool Bytes(int start, int end) {
    const int n = end - start;
    if (!Fits(n / 6 * 5 + n % 6)) return false;
    int i = start;
    for (; end - i >= 6; i += 6) {
      std::uint64_t value = 0;
      for (int j = 0; j < 6; ++j) value = value << 8 | FText[i + j];
      for (int w = 4; w >= 0; --w) {
        FCw[FPos + w] = static_cast<std::int32_t>(value % 900);
        value /= 900;
      }
      FPos += 5;
    }
    for (; i < end; ++i) FCw[FPos++] = FText[i];
    return true;
  }
};

// ---- Size -----------------------------------------------------------------

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The largest symbols: 29 x 32 or 16 x 58 codewords.
void LargestSymbol(TPDF417Params& P) {
  if (P.ColumnCount > 21) {
    P.ColumnCount = 29;
    P.RowCount = 32;
  } else {
    P.ColumnCount = 16;
    P.RowCount = 58;
  }
}

// Columns from the aspect ratio a = (h x rows + 4) / (17 x columns + 73)
// with rows = total / columns.
int ColumnsForAspect(TPDF417Params& P, int total) {
  if (P.AspectRatio < 0.001) P.AspectRatio = 0.001;
  else if (P.AspectRatio > 1000) P.AspectRatio = 1000;
  const double a = P.AspectRatio;
  const double h = P.RowHeightRatio;
  const double b = 73 * a - 4;
  const double c = (std::sqrt(b * b + 68 * a * h * total) - b) / (34 * a) + 0.5;
  // Clamped before the conversion, which would be undefined for a value
  // out of range (a row height that makes the root imaginary gives NaN).
  if (!(c >= 1)) return 1;
  if (c >= kMaxColumns) return kMaxColumns;
  return static_cast<int>(c);
}

// Rows from columns, or columns from rows with fixed rows; returns the new
// total.
int Derive(TPDF417Params& P, int total) {
  if (P.Options & PDF417FixedRows) {
    P.ColumnCount = (total - 1) / P.RowCount + 1;
    if (P.ColumnCount > kMaxColumns) {
      P.ColumnCount = kMaxColumns;
      P.RowCount = (total - 1) / kMaxColumns + 1;
    }
  } else {
    P.RowCount = (total - 1) / P.ColumnCount + 1;
    if (P.RowCount < kMinRows) {
      P.RowCount = kMinRows;
    } else if (P.RowCount > kMaxRows) {
      P.RowCount = kMaxRows;
      P.ColumnCount = (total - 1) / kMaxRows + 1;
    }
  }
  return P.RowCount * P.ColumnCount;
}

// ---- Bitmap ---------------------------------------------------------------

class TRowWriter {
 public:
  explicit TRowWriter(std::uint8_t* out) : FOut(out) {}
  void Put(std::uint32_t bits, int width) {
    FAcc = FAcc << width | bits;
    FBits += width;
    while (FBits >= 8) {
      FBits -= 8;
      *FOut++ = static_cast<std::uint8_t>(FAcc >> FBits);
    }
  }
  // The last bits of the row, left-aligned in their byte.
  void Finish() {
    if (FBits > 0) *FOut = static_cast<std::uint8_t>(FAcc << (8 - FBits));
  }

 private:
  std::uint8_t* FOut;
  std::uint64_t FAcc = 0;
  int FBits = 0;
};

void Paint(TPDF417Params& P) {
  const int rows = P.RowCount;
  const int columns = P.ColumnCount;
  P.ModuleColumns = 17 * (columns + 3) + 18;
  const int rowBytes = (P.ModuleColumns - 1) / 8 + 1;
  P.BitmapSize = rowBytes * rows;
  P.Bitmap = new std::uint8_t[P.BitmapSize]();
  const int level = P.ErrorLevel;
  int next = 0;
  for (int r = 0; r < rows; ++r) {
    const int cluster = r % 3;
    const std::uint32_t* patterns = vp_detail::PDF417Patterns[cluster];
    const int base = 30 * (r / 3);
    int left = 0;
    int right = 0;
    switch (cluster) {
      case 0:
        left = base + (rows - 1) / 3;
        right = base + columns - 1;
        break;
      case 1:
        left = base + 3 * level + (rows - 1) % 3;
        right = base + (rows - 1) / 3;
        break;
      default:
        left = base + columns - 1;
        right = base + 3 * level + (rows - 1) % 3;
        break;
    }
    TRowWriter w(P.Bitmap + r * rowBytes);
    w.Put(vp_detail::PDF417StartPattern, 17);
    w.Put(patterns[left], 17);
    for (int c = 0; c < columns; ++c) w.Put(patterns[P.Codewords[next++]], 17);
    w.Put(patterns[right], 17);
    w.Put(vp_detail::PDF417StopPattern, 18);
    w.Finish();
  }
  if (P.Options & PDF417InvertBitmap)
    for (int i = 0; i < P.BitmapSize; ++i) P.Bitmap[i] = static_cast<std::uint8_t>(~P.Bitmap[i]);
}

const char kEmptyText[] = "";

}  // namespace

void InitPDF417Params(TPDF417Params& P) {
  P.Options = 0;
  P.Bitmap = nullptr;
  P.BitmapSize = 0;
  P.ErrorCode = PDF417Ok;
  P.TextLength = -1;
  P.Text = kEmptyText;
  P.RowHeightRatio = 3.0;
  P.AspectRatio = 0.5;
}

void FreePDF417Bitmap(TPDF417Params& P) {
  delete[] P.Bitmap;
  P.Bitmap = nullptr;
}

void EncodePDF417(TPDF417Params& P) {
  P.ErrorCode = PDF417Ok;
  if (P.Options & PDF417RawCodewords) {
    // Codewords past 928 have no pattern: they are refused like a bad count.
    bool valid = P.CodewordCount >= 1 && P.CodewordCount <= PDF417MaxDataCodewords &&
                 P.Codewords[0] == P.CodewordCount;
    for (int i = 1; valid && i < P.CodewordCount; ++i)
      valid = P.Codewords[i] >= 0 && P.Codewords[i] < kGF;
    if (!valid) {
      P.ErrorCode = PDF417InvalidCodewords;
      return;
    }
  } else {
    const char* text = P.Text ? P.Text : kEmptyText;
    if (P.TextLength < 0) P.TextLength = static_cast<std::int32_t>(std::strlen(text));
    if (P.TextLength > PDF417MaxTextLength) {
      P.ErrorCode = PDF417TextTooBig;
      return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    TSegmentList segs(bytes, P.TextLength);
    TCompactor compactor(bytes, P.Codewords);
    if (!compactor.Run(segs)) {
      P.ErrorCode = PDF417TextTooBig;
      return;
    }
    P.CodewordCount = compactor.Written();
    P.Codewords[0] = P.CodewordCount;
  }
  const int count = P.CodewordCount;

  // Error level.
  const int limit = LevelLimit(PDF417MaxCodewords - count);
  int level;
  if (P.Options & PDF417UseErrorLevel) level = P.ErrorLevel;
  else if (count <= 40) level = 2;
  else if (count <= 160) level = 3;
  else if (count <= 320) level = 4;
  else level = 5;
  level = Clamp(level, 0, limit);

  // Size.
  P.ColumnCount = Clamp(P.ColumnCount, 1, kMaxColumns);
  P.RowCount = Clamp(P.RowCount, kMinRows, kMaxRows);
  const int needed = count + (2 << level);
  int total = needed;
  bool derive = true;
  if (P.Options & PDF417FixedRectangle) {
    total = P.ColumnCount * P.RowCount;
    if (total > PDF417MaxCodewords) {
      LargestSymbol(P);
      total = PDF417MaxCodewords;
    }
    if (total < needed) total = needed;
    else derive = false;
  } else if (!(P.Options & (PDF417FixedColumns | PDF417FixedRows))) {
    P.ColumnCount = ColumnsForAspect(P, total);
  }
  if (derive) total = Derive(P, total);
  if (total > PDF417MaxCodewords) {
    LargestSymbol(P);
    total = PDF417MaxCodewords;
  }

  // The level fills what the size leaves over, as far as a power of two
  // allows; the rest is padding.
  P.ErrorLevel = LevelLimit(total - count);
  const int k = 2 << P.ErrorLevel;
  const int pads = total - k - count;
  for (int i = 0; i < pads; ++i) P.Codewords[count + i] = kPad;
  P.CodewordCount = count + pads;
  P.Codewords[0] = P.CodewordCount;
  AppendCorrection(P.Codewords, P.CodewordCount, P.ErrorLevel);
  P.CodewordCount = total;

  Paint(P);
}
