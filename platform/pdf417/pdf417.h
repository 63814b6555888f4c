// The PDF417 symbol encoder: a byte string, or ready data codewords, become a
// PDF417 symbol (ISO/IEC 15438) drawn as a module bitmap, one bit per module
// and one bitmap row per symbol row.  Pure C++ with no state besides its
// constant tables: calls on different records may run on any threads.
//
// Use: InitPDF417Params(P); set the inputs; EncodePDF417(P); test
// P.ErrorCode; read P.Bitmap; FreePDF417Bitmap(P).
//
// The text is split into text, numeric and byte segments, each compacted in
// its mode (the symbol starts in text mode; numeric runs of 13 digits or
// more, binary stretches latched with 924 or 901), the error-correction
// level is chosen or taken from the caller, the size follows the options or
// the aspect ratio, and the codewords are padded with 900, protected with
// Reed-Solomon codewords over GF(929) and drawn with the start and stop
// patterns and the row indicators.
#pragma once

#include <cstdint>

// Option bits of TPDF417Params::Options.  Other bits are ignored (8, the
// automatic level, is the same as leaving PDF417UseErrorLevel clear).
inline constexpr std::uint32_t PDF417FixedRectangle = 1;  // ColumnCount x RowCount if the data fit
inline constexpr std::uint32_t PDF417FixedColumns = 2;    // keep ColumnCount, derive the rows
inline constexpr std::uint32_t PDF417FixedRows = 4;       // keep RowCount, derive the columns (before 2)
inline constexpr std::uint32_t PDF417AutoErrorLevel = 8;
inline constexpr std::uint32_t PDF417UseErrorLevel = 16;  // the caller's ErrorLevel
inline constexpr std::uint32_t PDF417RawCodewords = 64;   // encode Codewords, not Text
inline constexpr std::uint32_t PDF417InvertBitmap = 128;  // a set bit is a space

// ErrorCode values.
inline constexpr std::int32_t PDF417Ok = 0;
inline constexpr std::int32_t PDF417TextTooBig = 1;        // over 5420 bytes or 926 data codewords
inline constexpr std::int32_t PDF417InvalidCodewords = 2;  // raw mode: a bad count or codeword

// Limits of the symbology as the encoder uses them.
inline constexpr std::int32_t PDF417MaxTextLength = 5420;
inline constexpr std::int32_t PDF417MaxDataCodewords = 926;
inline constexpr std::int32_t PDF417MaxCodewords = 928;

// The parameters and results of one encoding, owned by the caller.
struct TPDF417Params {
  // Out: the module bitmap (a bar is a set bit), allocated zero-filled by
  // EncodePDF417; the caller releases it with FreePDF417Bitmap.
  std::uint8_t* Bitmap;
  // Out: bytes of Bitmap, the row bytes times RowCount.
  std::int32_t BitmapSize;
  // Out: the symbol's width in modules, 17 x ColumnCount + 69.
  std::int32_t ModuleColumns;
  // In: wanted rows (fixed rows, fixed rectangle); out: the symbol's rows.
  std::int32_t RowCount;
  // In: wanted data columns (fixed columns, fixed rectangle); out: the
  // symbol's data columns.
  std::int32_t ColumnCount;
  // In (raw mode): the data codewords, entry 0 being the length descriptor.
  // Out: every codeword of the symbol in reading order (length descriptor,
  // data, pads, error correction).
  std::int32_t Codewords[PDF417MaxCodewords];
  // In (raw mode): the number of data codewords; out: RowCount x ColumnCount.
  std::int32_t CodewordCount;
  // In (with PDF417UseErrorLevel): the error-correction level 0 to 8
  // (2^(level+1) correction codewords); out: the level the symbol carries.
  std::int32_t ErrorLevel;
  // In: the bytes to encode, neither copied nor freed.
  const char* Text;
  // In: bytes of Text, -1 for up to its first zero byte (then the length
  // found is written back).
  std::int32_t TextLength;
  // In: the option bits above.
  std::uint32_t Options;
  // In: the wanted height-to-width ratio when no size is fixed; written
  // back when it is clamped into 0.001..1000.
  double AspectRatio;
  // In: the height of a row in module widths (for the aspect ratio only).
  double RowHeightRatio;
  // Out: PDF417Ok, PDF417TextTooBig or PDF417InvalidCodewords.
  std::int32_t ErrorCode;
};

// Options 0, Bitmap nil, BitmapSize 0, ErrorCode 0, TextLength -1, Text an
// empty string, RowHeightRatio 3, AspectRatio 0.5; nothing else is touched
// (an old Bitmap is not released).
void InitPDF417Params(TPDF417Params& P);

// Encodes Text (or, with PDF417RawCodewords, Codewords) into a symbol.  On
// success ErrorCode is 0 and Bitmap, BitmapSize, ModuleColumns, RowCount,
// ColumnCount, Codewords, CodewordCount and ErrorLevel describe it; after
// an error Bitmap is left as it was.  An empty text gives a symbol that
// holds no data.
void EncodePDF417(TPDF417Params& P);

// Releases Bitmap if it is set and sets it to nil.
void FreePDF417Bitmap(TPDF417Params& P);
