// Excel 97-2003 workbooks (BIFF8): the "Workbook" stream of a compound
// file, read and written through libgsf's OLE2 storage; Excel 5 workbooks
// (BIFF5, the "Book" stream: 8-bit texts in a code page, no merges or
// hyperlinks) by the same reader and writer; Excel 2 worksheets (BIFF2, a
// file of records alone, one worksheet) read and written.  Cells keep their
// values (numbers, texts, Booleans, errors), fonts, number formats, fills,
// borders, alignment and wrap; merged ranges, column widths and row heights;
// comments and hyperlinks.  Formulas keep their values and their texts as
// far as xlsformula.h knows the tokens (a formula it cannot say is written
// and read as its value).  libgsf (with the GObject library under it) is
// opened at the first XLS file, so programs that use no XLS file load
// neither.
#include <dlfcn.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/rtl/encoding.h"
#include "platform/rtl/dynlibs.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/sheet/xlsformula.h"

namespace fpsheet_io {

namespace {

// --- Records ----------------------------------------------------------------------------------

enum : Word {
  rtFormula = 0x0006, rtEOF = 0x000A, rtDateMode = 0x0022, rtFont = 0x0031, rtContinue = 0x003C,
  rtWindow1 = 0x003D, rtCodepage = 0x0042, rtColInfo = 0x007D, rtBoundSheet = 0x0085, rtPalette = 0x0092,
  rtMulRK = 0x00BD, rtXF = 0x00E0, rtMergedCells = 0x00E5, rtSST = 0x00FC, rtLabelSST = 0x00FD,
  rtBlank = 0x0201, rtDimensions = 0x0200, rtNumber = 0x0203, rtLabel = 0x0204, rtBoolErr = 0x0205,
  rtString = 0x0207, rtRow = 0x0208, rtWindow2 = 0x023E, rtRK = 0x027E, rtStyle = 0x0293, rtFormat = 0x041E,
  rtBOF = 0x0809, rtExternSheet = 0x0017, rtSupBook = 0x01AE, rtHLink = 0x01B8, rtHLinkTooltip = 0x0800,
  rtRString = 0x00D6, rtNote = 0x001C, rtObj = 0x005D, rtTxo = 0x01B6, rtMsoDrawing = 0x00EC, rtMsoDrawingGroup = 0x00EB
};
// The class of a hyperlink and of its two kinds of target.
const unsigned char kStdLinkClsid[16] = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                         0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
const unsigned char kUrlMonikerClsid[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                            0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
const unsigned char kFileMonikerClsid[16] = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::size_t kMaxRecord = 8224;
constexpr std::size_t kMaxStream = std::size_t(512) << 20;
constexpr LongWord kMaxRows = 65536, kMaxCols = 256;

// UTF-16 code units as UTF-8 (unpaired surrogates become U+FFFD).
AnsiString Utf16ToUtf8(const std::u16string& AText) {
  AnsiString out;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    LongWord c = AText[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view AText) {
  std::u16string out;
  for (std::size_t i = 0; i < AText.size();) {
    const auto b = static_cast<unsigned char>(AText[i]);
    LongWord c = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < AText.size()) {
      c = ((b & 0x1F) << 6) | (AText[i + 1] & 0x3F);
      len = 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < AText.size()) {
      c = ((b & 0x0F) << 12) | ((AText[i + 1] & 0x3F) << 6) | (AText[i + 2] & 0x3F);
      len = 3;
    } else if ((b & 0xF8) == 0xF0 && i + 3 < AText.size()) {
      c = ((b & 0x07) << 18) | ((AText[i + 1] & 0x3F) << 12) | ((AText[i + 2] & 0x3F) << 6) | (AText[i + 3] & 0x3F);
      len = 4;
    }
    i += len;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// The line styles of the file, in its order, and back.
const TsLineStyle kLineOfFile[] = {lsThin,     lsThin,         lsMedium,       lsDashed,          lsDotted,
                                   lsThick,    lsDouble,       lsHair,         lsMediumDash,      lsDashDot,
                                   lsMediumDashDot, lsDashDotDot, lsMediumDashDotDot, lsSlantDashDot};
Byte LineToFile(TsLineStyle AStyle) {
  switch (AStyle) {
    case lsThin: return 1;
    case lsMedium: return 2;
    case lsDashed: return 3;
    case lsDotted: return 4;
    case lsThick: return 5;
    case lsDouble: return 6;
    case lsHair: return 7;
    case lsMediumDash: return 8;
    case lsDashDot: return 9;
    case lsMediumDashDot: return 10;
    case lsDashDotDot: return 11;
    case lsMediumDashDotDot: return 12;
    case lsSlantDashDot: return 13;
  }
  return 1;
}

// The default colours of the palette's 56 entries (index 8 on).
const TsColor kDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000080, 0x008000,
    0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080, 0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC,
    0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC, 0x800000, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x800080, 0x000080,
    0x808000, 0xFF0000, 0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99, 0xCC99FF, 0xFF99CC, 0x99CCFF,
    0xFF6633, 0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666, 0x969696, 0x663300, 0x669933,
    0x003300, 0x003333, 0x003399, 0x663399, 0x993333, 0x333333};

// --- Reading ------------------------------------------------------------------------------------

// libgsf's calls, opened once; its complaints about damaged files are not
// printed (the reader's exception says what is wrong).
#define VP_GSF_FUNCTIONS(X)                            \
  X(Init, gsf_init)                                    \
  X(InputMemoryNew, gsf_input_memory_new)              \
  X(InfileMsoleNew, gsf_infile_msole_new)              \
  X(InfileChildByName, gsf_infile_child_by_name)       \
  X(InputSize, gsf_input_size)                         \
  X(InputRead, gsf_input_read)                         \
  X(OutputMemoryNew, gsf_output_memory_new)            \
  X(OutfileMsoleNew, gsf_outfile_msole_new)            \
  X(OutfileNewChild, gsf_outfile_new_child)            \
  X(OutputWrite, gsf_output_write)                     \
  X(OutputClose, gsf_output_close)                     \
  X(OutputMemoryGetBytes, gsf_output_memory_get_bytes) \
  X(OutputSize, gsf_output_size)                       \
  X(ObjectUnref, g_object_unref)

struct TGsfCalls {
  VP_GSF_FUNCTIONS(VP_LAZY_NAMED_MEMBER)
};

const TGsfCalls& Gsf() {
  static const TGsfCalls calls = [] {
    static constexpr vp_detail::TLazySymbol kSymbols[] = {VP_GSF_FUNCTIONS(VP_LAZY_NAMED_SYMBOL)};
    const TGsfCalls c =
        vp_detail::OpenLazyLibrary<TGsfCalls, EFPSpreadsheet>("Excel 97-2003 (libgsf)", {"libgsf-1.so.114"}, kSymbols);
    c.Init();
    for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:utils"})
      g_log_set_handler(
          domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    return c;
  }();
  return calls;
}

// The Workbook stream of a compound file, through libgsf.
AnsiString ReadWorkbookStream(const AnsiString& AData) {
  const TGsfCalls& gsf = Gsf();
  GsfInput* input = gsf.InputMemoryNew(reinterpret_cast<const guint8*>(AData.data()),
                                         static_cast<gsf_off_t>(AData.size()), FALSE);
  GError* error = nullptr;
  GsfInfile* ole = gsf.InfileMsoleNew(input, &error);
  gsf.ObjectUnref(input);
  if (!ole) {
    const AnsiString text = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    ReadFail("The file is no readable compound file: " + text);
  }
  GsfInput* stream = gsf.InfileChildByName(ole, "Workbook");
  if (!stream) stream = gsf.InfileChildByName(ole, "Book");
  if (!stream) {
    gsf.ObjectUnref(ole);
    ReadFail("The compound file holds no workbook stream (\"Workbook\")");
  }
  const gsf_off_t size = gsf.InputSize(stream);
  AnsiString data;
  if (size < 0 || static_cast<std::size_t>(size) > kMaxStream) {
    gsf.ObjectUnref(stream);
    gsf.ObjectUnref(ole);
    ReadFail("The workbook stream is bigger than the limit of " + std::to_string(kMaxStream >> 20) + " MiB");
  }
  data.resize(static_cast<std::size_t>(size));
  const bool ok = size == 0 || gsf.InputRead(stream, static_cast<std::size_t>(size),
                                              reinterpret_cast<guint8*>(data.data())) != nullptr;
  gsf.ObjectUnref(stream);
  gsf.ObjectUnref(ole);
  if (!ok) ReadFail("The workbook stream of the compound file cannot be read (its sectors are damaged)");
  return data;
}

struct TRecord {
  Word Type = 0;
  std::string_view Data;
  std::size_t Offset = 0;  // of the record's header in the stream
};

// The records of a stream, in order; a record that runs past the end is an error.
class TRecordReader {
 public:
  explicit TRecordReader(std::string_view AStream) : FStream(AStream) {}
  void Seek(std::size_t AOffset) {
    if (AOffset > FStream.size()) ReadFail("A worksheet's position " + std::to_string(AOffset) + " is outside the stream");
    FPos = AOffset;
  }
  bool Next(TRecord& ARecord) {
    if (FPos + 4 > FStream.size()) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(FStream.data() + FPos);
    const std::size_t len = p[2] | (p[3] << 8);
    if (len > kMaxRecord) ReadFail("A record at " + std::to_string(FPos) + " is longer than 8224 bytes");
    if (FPos + 4 + len > FStream.size()) ReadFail("A record at " + std::to_string(FPos) + " runs past the end of the stream");
    ARecord.Type = static_cast<Word>(p[0] | (p[1] << 8));
    ARecord.Data = FStream.substr(FPos + 4, len);
    ARecord.Offset = FPos;
    FPos += 4 + len;
    return true;
  }
  // The record after the current one, without moving.
  bool Peek(TRecord& ARecord) {
    const std::size_t keep = FPos;
    const bool got = Next(ARecord);
    FPos = keep;
    return got;
  }

 private:
  std::string_view FStream;
  std::size_t FPos = 0;
};

// A reader of one record's bytes (and its CONTINUE records for the string table).
class TBytes {
 public:
  explicit TBytes(std::string_view AData, const char* AWhat) : FData(AData), FWhat(AWhat) {}
  std::size_t Left() const { return FData.size() - FPos; }
  std::string_view Rest() const { return FData.substr(FPos); }
  void Need(std::size_t ACount) const {
    if (Left() < ACount) ReadFail(AnsiString("A ") + FWhat + " record is shorter than its content");
  }
  Byte U8() {
    Need(1);
    return static_cast<Byte>(FData[FPos++]);
  }
  Word U16() {
    Need(2);
    const auto* p = reinterpret_cast<const unsigned char*>(FData.data() + FPos);
    FPos += 2;
    return static_cast<Word>(p[0] | (p[1] << 8));
  }
  LongWord U32() {
    const LongWord lo = U16();
    return lo | (LongWord(U16()) << 16);
  }
  Double F64() {
    Need(8);
    Double v;
    std::memcpy(&v, FData.data() + FPos, 8);
    FPos += 8;
    return v;
  }
  void Skip(std::size_t ACount) {
    Need(ACount);
    FPos += ACount;
  }
  // ACount characters, 8-bit (Latin-1) or UTF-16 by AWide.
  std::u16string Chars(std::size_t ACount, bool AWide) {
    std::u16string out;
    Need(ACount * (AWide ? 2 : 1));
    out.reserve(ACount);
    for (std::size_t i = 0; i < ACount; ++i) out += AWide ? static_cast<char16_t>(U16()) : static_cast<char16_t>(U8());
    return out;
  }
  // An XLUnicodeString (ALongCount: a 16-bit count, else 8-bit).
  AnsiString Text(bool ALongCount) {
    const std::size_t count = ALongCount ? U16() : U8();
    const Byte flags = U8();
    if (flags & 0x08) Skip(2);
    if (flags & 0x04) Skip(4);
    return Utf16ToUtf8(Chars(count, (flags & 1) != 0));
  }

 private:
  std::string_view FData;
  std::size_t FPos = 0;
  const char* FWhat;
};

// The shared strings: the SST record and its CONTINUE records, where a
// string's characters may go on in the next record after a new flags byte.
std::vector<AnsiString> ReadSST(const std::vector<std::string_view>& AParts) {
  std::vector<AnsiString> strings;
  std::size_t part = 0, pos = 8;
  auto left = [&] { return AParts[part].size() - std::min(pos, AParts[part].size()); };
  auto nextPart = [&] {
    if (++part >= AParts.size()) ReadFail("The shared string table ends inside a string");
    pos = 0;
  };
  auto byte = [&]() -> Byte {
    while (left() == 0) nextPart();
    return static_cast<Byte>(AParts[part][pos++]);
  };
  auto word = [&]() -> Word {
    const Word lo = byte();
    return static_cast<Word>(lo | (byte() << 8));
  };
  auto skip = [&](std::size_t ACount) {
    while (ACount > 0) {
      while (left() == 0) nextPart();
      const std::size_t n = std::min(ACount, left());
      pos += n;
      ACount -= n;
    }
  };
  if (AParts.empty() || AParts[0].size() < 8) ReadFail("The shared string table is shorter than its header");
  TBytes head(AParts[0], "SST");
  head.U32();
  const LongWord unique = head.U32();
  std::size_t total = 0;
  for (const auto& p : AParts) total += p.size();
  // Every string takes 3 bytes at least: a count beyond that is a lie.
  if (unique > total / 3 + 1) ReadFail("The shared string table claims " + std::to_string(unique) + " strings in " +
                                       std::to_string(total) + " bytes");
  strings.reserve(unique);
  for (LongWord i = 0; i < unique; ++i) {
    if (part >= AParts.size() || (part == AParts.size() - 1 && left() == 0)) break;
    const std::size_t count = word();
    Byte flags = byte();
    std::size_t runs = 0, ext = 0;
    if (flags & 0x08) runs = word();
    if (flags & 0x04) {
      const LongWord lo = word();
      ext = lo | (LongWord(word()) << 16);
    }
    std::u16string text;
    text.reserve(count);
    for (std::size_t c = 0; c < count; ++c) {
      if (left() == 0) {
        nextPart();
        flags = static_cast<Byte>((flags & ~1) | (byte() & 1));
      }
      text += (flags & 1) ? static_cast<char16_t>(word()) : static_cast<char16_t>(byte());
    }
    skip(runs * 4);
    skip(ext);
    strings.push_back(Utf16ToUtf8(text));
  }
  return strings;
}

struct TXlsXF {
  Integer Font = 0;
  Integer Format = 0;
  TsCellFormat Cell;
};

Double RKValue(LongWord ARK) {
  Double v;
  if (ARK & 2) {
    v = static_cast<Double>(static_cast<Int64>(static_cast<std::int32_t>(ARK) >> 2));
  } else {
    const QWord bits = QWord(ARK & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (ARK & 1) ? v / 100 : v;
}

// A number of a cell whose format is set: a date when the format is one
// (from 1904 on when the workbook counts so); the format stays.
void WriteFileNumber(TsWorksheet* ASheet, Word ARow, Word ACol, TCell* ACell, Double AValue, bool ADate1904) {
  const TsCellFormat keep = ACell->Format;
  if (keep.UsedFormattingFields.Contains(uffNumberFormat) && IsDateTimeFormat(keep.NumberFormatStr))
    ASheet->WriteDateTime(ARow, ACol, DateTimeOfExcelSerial(AValue, ADate1904));
  else
    ASheet->WriteNumber(ARow, ACol, AValue);
  ACell->Format = keep;
}

// A cell format's number format text ("General" or none: none) and the
// file's code of its horizontal alignment (1 left, 2 centre, 3 right).
void SetFileFormat(TsCellFormat& AFormat, const AnsiString& ANumberFormat, Byte AHorizontal) {
  if (!ANumberFormat.empty() && ANumberFormat != "General") {
    AFormat.NumberFormatStr = ANumberFormat;
    AFormat.NumberFormat = NumberFormatOf(ANumberFormat);
    AFormat.UsedFormattingFields.Include(uffNumberFormat);
  }
  switch (AHorizontal) {
    case 1: AFormat.HorAlignment = haLeft; break;
    case 2: AFormat.HorAlignment = haCenter; break;
    case 3: AFormat.HorAlignment = haRight; break;
    default: break;
  }
  if (AFormat.HorAlignment != haDefault) AFormat.UsedFormattingFields.Include(uffHorAlign);
}

// An error value by its code in the files.
TsErrorValue ErrorOf(Byte ACode) {
  switch (ACode) {
    case 0x00: return errEmptyIntersection;
    case 0x07: return errDivideByZero;
    case 0x0F: return errWrongType;
    case 0x17: return errIllegalRef;
    case 0x1D: return errWrongName;
    case 0x24: return errOverflow;
    case 0x2A: return errArgError;
    default: return errArgError;
  }
}

// The value a FORMULA record keeps in its 8 result bytes when it is no
// number (they end in FF FF): a Boolean, an error, or a text that the STRING
// record after it holds (AStringText reads it; false: none).  False for a
// number.
bool WriteFormulaResult(TsWorksheet* ASheet, Word ARow, Word ACol, const unsigned char* AResult,
                        const std::function<bool(AnsiString&)>& AStringText) {
  if (AResult[6] != 0xFF || AResult[7] != 0xFF) return false;
  AnsiString text;
  if (AResult[0] == 0 && AStringText(text))
    ASheet->WriteUTF8Text(ARow, ACol, text);
  else if (AResult[0] == 1)
    ASheet->WriteBoolValue(ARow, ACol, AResult[2] != 0);
  else if (AResult[0] == 2)
    ASheet->WriteErrorValue(ARow, ACol, ErrorOf(AResult[2]));
  return true;
}

// A FORMULA record's text from its tokens, whose count of bytes is at
// ASizeAt (a byte in Excel 2, else a word); a formula this reader cannot say
// leaves the cell its value.
void SetFormulaText(TCell* ACell, std::string_view ARecord, std::size_t ASizeAt, const TXlsTokenForm& AForm,
                    const std::function<bool(Word, AnsiString&)>& ASheetOf) {
  const std::size_t sizeBytes = AForm.Biff < 4 ? 1 : 2;
  if (ARecord.size() < ASizeAt + sizeBytes) return;
  std::size_t size = static_cast<unsigned char>(ARecord[ASizeAt]);
  if (sizeBytes == 2) size |= static_cast<std::size_t>(static_cast<unsigned char>(ARecord[ASizeAt + 1])) << 8;
  const std::size_t at = ASizeAt + sizeBytes;
  AnsiString text;
  if (at + size <= ARecord.size() && XlsFormulaText(ARecord.substr(at, size), ASheetOf, text, AForm)) {
    ACell->FormulaValue = text;
    if (ACell->ContentType == cctEmpty) ACell->ContentType = cctFormula;
  }
}

class TXlsReader {
 public:
  TXlsReader(TsWorkbook& ABook, std::string_view AStream) : FBook(ABook), FRecords(AStream) {}

  void Read() {
    TRecord rec;
    if (!FRecords.Next(rec) || rec.Type != rtBOF) ReadFail("The workbook stream does not begin with a BOF record");
    TBytes bof(rec.Data, "BOF");
    const Word version = bof.U16();
    if (version != 0x0600 && version != 0x0500)
      ReadFail("The workbook is no Excel 5-2003 (BIFF5 or BIFF8) workbook");
    FBiff5 = version == 0x0500;
    if (FBiff5) FEncoding.reset(TEncoding::GetEncoding(1252));
    std::vector<std::pair<AnsiString, LongWord>> sheets;
    std::vector<TsColor> palette(kDefaultPalette, kDefaultPalette + 56);
    std::vector<std::string_view> sst;
    bool inSST = false;
    while (FRecords.Next(rec)) {
      if (rec.Type != rtContinue) inSST = false;
      TBytes b(rec.Data, "workbook");
      switch (rec.Type) {
        case rtEOF: goto globalsDone;
        case rtDateMode: FDate1904 = b.U16() != 0; break;
        case rtCodepage: {
          // The code page of the 8-bit texts of an Excel 5 workbook.
          const Word page = b.U16();
          if (FBiff5 && page != 1200) {
            try {
              FEncoding.reset(TEncoding::GetEncoding(page == 0x8000 ? 10000 : page == 0x8001 ? 1252 : page));
            } catch (const RaisedException&) {
            }
          }
          break;
        }
        case rtFont: {
          FontRecords.push_back(rec.Data);
          break;
        }
        case rtFormat: {
          const Integer index = b.U16();
          FFormats[index] = Str(b, !FBiff5);
          break;
        }
        case rtXF:
          XFRecords.push_back(rec.Data);
          if (XFRecords.size() > 65536) ReadFail("The workbook has more than 65536 cell formats");
          break;
        case rtPalette: {
          const Word count = b.U16();
          for (Word i = 0; i < count && i < 56; ++i) {
            const Byte r = b.U8(), g = b.U8(), bl = b.U8();
            b.U8();
            palette[i] = r | (g << 8) | (bl << 16);
          }
          break;
        }
        case rtBoundSheet: {
          const LongWord at = b.U32();
          b.U8();
          const Byte kind = b.U8();
          const AnsiString name = Str(b, false);
          FSheetNames.push_back(name);
          if (kind == 0) sheets.emplace_back(name, at);
          if (sheets.size() > static_cast<std::size_t>(MaxWorksheets))
            ReadFail("The workbook has more than " + std::to_string(MaxWorksheets) + " worksheets");
          break;
        }
        case rtSupBook:
          // The workbook's own is the one of 4 bytes, count and 0x0401.
          FInternalBooks.push_back(rec.Data.size() == 4 && b.U16() != 0 && b.U16() == 0x0401);
          break;
        case rtExternSheet: {
          const Word count = b.U16();
          for (Word i = 0; i < count && b.Left() >= 6; ++i) {
            const Word book = b.U16(), first = b.U16(), last = b.U16();
            FExternSheets.push_back({book, first, last});
          }
          break;
        }
        case rtSST:
          sst.assign(1, rec.Data);
          inSST = true;
          break;
        case rtContinue:
          if (inSST) sst.push_back(rec.Data);
          break;
        default: break;
      }
    }
    ReadFail("The workbook stream ends before the end of its global records");
  globalsDone:
    FPalette = palette;
    if (!sst.empty()) FStrings = ReadSST(sst);
    FBook.Clear();
    MakeFonts();
    MakeFormats();
    for (const auto& [name, at] : sheets) ReadSheet(name, at);
    if (FBook.GetWorksheetCount() == 0) FBook.AddWorksheet("Sheet1");
  }

 private:
  TsColor PaletteColor(Integer AIndex, TsColor ADefault) const {
    if (AIndex >= 8 && AIndex < 64) return FPalette[static_cast<std::size_t>(AIndex - 8)];
    if (AIndex >= 0 && AIndex < 8) return kDefaultPalette[AIndex];
    return ADefault;
  }

  void MakeFonts() {
    // The file's font 4 does not exist: its records skip the number.
    FFontIndex.clear();
    for (std::size_t i = 0; i < FontRecords.size(); ++i) {
      TBytes b(FontRecords[i], "FONT");
      const Word height = b.U16();
      const Word flags = b.U16();
      const Word colour = b.U16();
      const Word weight = b.U16();
      const Word escapement = b.U16();
      const Byte underline = b.U8();
      b.Skip(3);
      const AnsiString name = Str(b, false);
      TsFontStyles style;
      if (weight >= 700) style.Include(fssBold);
      if (flags & 0x02) style.Include(fssItalic);
      if (flags & 0x08) style.Include(fssStrikeOut);
      if (underline) style.Include(fssUnderline);
      const TsFontPosition pos = escapement == 1 ? fpSuperscript : escapement == 2 ? fpSubscript : fpNormal;
      const Single size = static_cast<Single>(height) / 20.0f;
      const TsColor c = PaletteColor(colour, scBlack);
      Integer index;
      if (i == 0) {
        FBook.SetDefaultFont(name, size);
        index = 0;
        TsFont* f = FBook.GetDefaultFont();
        f->Style = style;
        f->Color = c;
      } else {
        index = FBook.FindFont(name, size, style, c, pos);
        if (index < 0) index = FBook.AddFont(name, size, style, c, pos);
      }
      FFontIndex.push_back(index);
      if (i == 3) FFontIndex.push_back(0);  // number 4
    }
  }

  void MakeFormats() {
    for (const std::string_view data : XFRecords) {
      TBytes b(data, "XF");
      TXlsXF xf;
      const Word font = b.U16();
      const Word format = b.U16();
      b.U16();
      const Byte align = b.U8();
      Byte rotation;
      LongWord border1, border2;
      Word fill;
      if (FBiff5) {
        // Excel 5 keeps the same things in other places: put as Excel 97 keeps them.
        static const Byte kRotations[] = {0, 255, 90, 180};
        rotation = kRotations[b.U8() & 3];
        const LongWord area = b.U32(), lines = b.U32();
        border1 = ((lines >> 3) & 7) | (((lines >> 6) & 7) << 4) | ((lines & 7) << 8) | (((area >> 22) & 7) << 12) |
                  (((lines >> 16) & 0x7F) << 16) | (((lines >> 23) & 0x7F) << 23);
        border2 = ((lines >> 9) & 0x7F) | (((area >> 25) & 0x7F) << 7) | (((area >> 16) & 0x3F) << 26);
        fill = static_cast<Word>(area & 0x3FFF);
      } else {
        rotation = b.U8();
        b.U8();
        b.U8();
        border1 = b.U32();
        border2 = b.U32();
        fill = b.U16();
      }
      TsCellFormat& f = xf.Cell;
      if (font < FFontIndex.size() && FFontIndex[font] != 0) {
        f.FontIndex = FFontIndex[font];
        f.UsedFormattingFields.Include(uffFont);
      }
      AnsiString formatText;
      if (format != 0) {
        const auto custom = FFormats.find(format);
        const auto builtIn = BuiltInFormats().find(format);
        formatText = custom != FFormats.end()           ? custom->second
                     : builtIn != BuiltInFormats().end() ? AnsiString(builtIn->second)
                                                         : AnsiString();
      }
      SetFileFormat(f, formatText, align & 7);
      if (align & 0x08) f.UsedFormattingFields.Include(uffWordWrap);
      switch ((align >> 4) & 7) {
        case 0: f.VertAlignment = vaTop; break;
        case 1: f.VertAlignment = vaCenter; break;
        default: break;
      }
      if (f.VertAlignment != vaDefault) f.UsedFormattingFields.Include(uffVertAlign);
      if (rotation == 90) f.TextRotation = rt90DegreeCounterClockwiseRotation;
      if (rotation == 180) f.TextRotation = rt90DegreeClockwiseRotation;
      if (rotation == 255) f.TextRotation = rtStacked;
      if (f.TextRotation != trHorizontal) f.UsedFormattingFields.Include(uffTextRotation);
      auto border = [&](TsCellBorder ABorder, LongWord AStyle, LongWord AColor) {
        if (AStyle == 0 || AStyle > 13) return;
        f.Border.Include(ABorder);
        f.BorderStyles[ABorder] = {kLineOfFile[AStyle], PaletteColor(static_cast<Integer>(AColor), scBlack)};
      };
      border(cbWest, border1 & 0xF, (border1 >> 16) & 0x7F);
      border(cbEast, (border1 >> 4) & 0xF, (border1 >> 23) & 0x7F);
      border(cbNorth, (border1 >> 8) & 0xF, border2 & 0x7F);
      border(cbSouth, (border1 >> 12) & 0xF, (border2 >> 7) & 0x7F);
      if (!f.Border.Empty()) f.UsedFormattingFields.Include(uffBorder);
      const LongWord pattern = (border2 >> 26) & 0x3F;
      if (pattern != 0) {
        const TsColor fore = PaletteColor(fill & 0x7F, scTransparent);
        const TsColor back = PaletteColor((fill >> 7) & 0x7F, scTransparent);
        f.Background = {pattern == 1 ? fsSolidFill : fsGray50, fore, back};
        f.UsedFormattingFields.Include(uffBackground);
      }
      FXF.push_back(std::move(xf));
    }
  }

  const TsCellFormat* FormatOf(Word AXF) const {
    if (AXF >= FXF.size()) ReadFail("Cell format index " + std::to_string(AXF) + " is out of range (the file has " +
                                    std::to_string(FXF.size()) + " cell formats)");
    return &FXF[AXF].Cell;
  }

  TCell* Cell(TsWorksheet* ASheet, Word ARow, Word ACol, Word AXF) {
    if (ACol >= kMaxCols) ReadFail("Cell column " + std::to_string(ACol) + " is outside the 256 columns of the format");
    const TsCellFormat* format = FormatOf(AXF);
    CountCell(FCells);
    TCell* cell = ASheet->GetCell(ARow, ACol);
    cell->Format = *format;
    return cell;
  }

  void Number(TsWorksheet* ASheet, Word ARow, Word ACol, Word AXF, Double AValue) {
    WriteFileNumber(ASheet, ARow, ACol, Cell(ASheet, ARow, ACol, AXF), AValue, FDate1904);
  }

  void ReadSheet(const AnsiString& AName, LongWord AOffset) {
    TsWorksheet* sheet = FBook.AddWorksheet(AName.empty() ? "Sheet" + std::to_string(FBook.GetWorksheetCount() + 1) : AName);
    FRecords.Seek(AOffset);
    TRecord rec;
    if (!FRecords.Next(rec) || rec.Type != rtBOF)
      ReadFail("The worksheet \"" + AName + "\" does not begin with a BOF record");
    std::map<Word, AnsiString> noteTexts;  // comment texts by their object
    std::pair<LongWord, LongWord> lastNote{kMaxRows, 0};
    Word lastObject = 0, lastObjectKind = 0;
    while (FRecords.Next(rec)) {
      TBytes b(rec.Data, "cell");
      switch (rec.Type) {
        case rtEOF: return;
        case rtBOF: ReadFail("The worksheet \"" + AName + "\" holds another BOF record before its end");
        case rtNumber: {
          const Word r = b.U16(), c = b.U16(), xf = b.U16();
          Number(sheet, r, c, xf, b.F64());
          break;
        }
        case rtRK: {
          const Word r = b.U16(), c = b.U16(), xf = b.U16();
          Number(sheet, r, c, xf, RKValue(b.U32()));
          break;
        }
        case rtMulRK: {
          const Word r = b.U16();
          Word c = b.U16();
          while (b.Left() >= 8) {
            const Word xf = b.U16();
            Number(sheet, r, c++, xf, RKValue(b.U32()));
          }
          break;
        }
        case rtLabelSST: {
          const Word r = b.U16(), c = b.U16(), xf = b.U16();
          const LongWord index = b.U32();
          if (index >= FStrings.size())
            ReadFail("Shared string index " + std::to_string(index) + " of cell " + TsWorksheet::CellPosToText(r, c) +
                     " is out of range (the file has " + std::to_string(FStrings.size()) + " shared strings)");
          TCell* cell = Cell(sheet, r, c, xf);
          const TsCellFormat keep = cell->Format;
          sheet->WriteUTF8Text(r, c, FStrings[index]);
          cell->Format = keep;
          break;
        }
        case rtRString:
        case rtLabel: {
          const Word r = b.U16(), c = b.U16(), xf = b.U16();
          const AnsiString text = Str(b, true);
          TCell* cell = Cell(sheet, r, c, xf);
          const TsCellFormat keep = cell->Format;
          sheet->WriteUTF8Text(r, c, text);
          cell->Format = keep;
          break;
        }
        case rtBoolErr: {
          const Word r = b.U16(), c = b.U16(), xf = b.U16();
          const Byte value = b.U8(), isError = b.U8();
          TCell* cell = Cell(sheet, r, c, xf);
          const TsCellFormat keep = cell->Format;
          if (isError)
            sheet->WriteErrorValue(r, c, ErrorOf(value));
          else
            sheet->WriteBoolValue(r, c, value != 0);
          cell->Format = keep;
          break;
        }
        case rtBlank: {
          const Word r = b.U16(), c = b.U16(), xf = b.U16();
          Cell(sheet, r, c, xf);
          break;
        }
        case rtFormula: {
          const Word r = b.U16(), c = b.U16(), xf = b.U16();
          b.Need(8);
          const std::string_view result = rec.Data.substr(6, 8);
          const auto* v = reinterpret_cast<const unsigned char*>(result.data());
          TCell* cell = Cell(sheet, r, c, xf);
          const TsCellFormat keep = cell->Format;
          if (!WriteFormulaResult(sheet, r, c, v, [&](AnsiString& AText) {
                // The text follows in a STRING record.
                TRecord next;
                if (!FRecords.Peek(next) || next.Type != rtString) return false;
                FRecords.Next(next);
                TBytes s(next.Data, "STRING");
                AText = Str(s, true);
                return true;
              }))
            Number(sheet, r, c, xf, b.F64());
          cell->Format = keep;
          // The formula's text from its tokens; one this reader cannot say
          // leaves the cell its value.
          SetFormulaText(cell, rec.Data, 20, {FBiff5 ? 5 : 8, FEncoding.get()},
                         [this](Word AIndex, AnsiString& AName) { return SheetOf(AIndex, AName); });
          break;
        }
        case rtColInfo: {
          const Word first = b.U16(), last = b.U16(), width = b.U16();
          if (first < kMaxCols && last >= first)
            for (Word c = first; c <= std::min<Word>(last, kMaxCols - 1); ++c)
              sheet->WriteColWidth(c, static_cast<Single>(width) / 256.0f);
          break;
        }
        case rtRow: {
          const Word r = b.U16();
          b.U16();
          b.U16();
          const Word height = b.U16();
          b.U32();
          const Word flags = b.U16();
          const TsFont* font = FBook.GetDefaultFont();
          if ((flags & 0x40) && font && font->Size > 0)
            sheet->WriteRowHeight(r, static_cast<Single>((height & 0x7FFF) / 20.0 / (font->Size * 1.25)));
          break;
        }
        case rtHLink: ReadHyperlink(sheet, b); break;
        case rtObj:
          // A comment's object: its text box follows, its cell comes in a NOTE record.
          if (rec.Data.size() >= 8 && b.U16() == 0x15) {
            b.U16();
            lastObjectKind = b.U16();
            lastObject = b.U16();
          }
          break;
        case rtTxo: {
          if (lastObjectKind != 0x19) break;
          b.Skip(10);
          std::size_t left = b.U16();
          std::u16string text;
          TRecord part;
          while (left > 0 && FRecords.Peek(part) && part.Type == rtContinue) {
            FRecords.Next(part);
            TBytes t(part.Data, "comment text");
            const bool wide = t.U8() & 1;
            const std::size_t count = std::min(left, t.Left() / (wide ? 2 : 1));
            text += t.Chars(count, wide);
            left -= count;
          }
          noteTexts[lastObject] = Utf16ToUtf8(text);
          break;
        }
        case rtNote: {
          if (FBiff5) {
            // Excel 5 keeps the text in the note, the part after 2048
            // characters in further notes without a row.
            const Word r = b.U16(), c = b.U16();
            const Word count = b.U16();
            const AnsiString part = Decode(b, std::min<std::size_t>(count, b.Left()));
            if (r == 0xFFFF && lastNote.first < kMaxRows) {
              sheet->WriteComment(lastNote.first, lastNote.second, sheet->ReadComment(lastNote.first, lastNote.second) + part);
            } else if (r < kMaxRows && c < kMaxCols) {
              sheet->WriteComment(r, c, part);
              lastNote = {r, c};
            }
            break;
          }
          const Word r = b.U16(), c = b.U16();
          b.U16();
          const Word object = b.U16();
          if (auto it = noteTexts.find(object); it != noteTexts.end() && r < kMaxRows && c < kMaxCols) {
            // Line ends of the file's own kind ("\r\n", "\r") become the model's.
            AnsiString text;
            const AnsiString& raw = it->second;
            for (std::size_t k = 0; k < raw.size(); ++k) {
              if (raw[k] != '\r') {
                text += raw[k];
              } else if (k + 1 >= raw.size() || raw[k + 1] != '\n') {
                text += '\n';
              }
            }
            sheet->WriteComment(r, c, text);
          }
          break;
        }
        case rtHLinkTooltip: {
          b.Skip(2);
          const Word r1 = b.U16(), r2 = b.U16(), c1 = b.U16(), c2 = b.U16();
          std::u16string tip;
          while (b.Left() >= 2) {
            const char16_t ch = static_cast<char16_t>(b.U16());
            if (!ch) break;
            tip += ch;
          }
          // (The links of the range, not its every cell.)
          std::vector<std::pair<QWord, AnsiString>> links;
          for (auto it = sheet->Hyperlinks().lower_bound(TsWorksheet::Key(r1, c1));
               it != sheet->Hyperlinks().end() && (it->first >> 32) <= r2; ++it)
            if (const LongWord c = static_cast<LongWord>(it->first); c >= c1 && c <= c2) links.emplace_back(it->first, it->second.Target);
          for (const auto& [key, target] : links)
            sheet->WriteHyperlink(static_cast<LongWord>(key >> 32), static_cast<LongWord>(key), target, Utf16ToUtf8(tip));
          break;
        }
        case rtMergedCells: {
          const Word count = b.U16();
          for (Word i = 0; i < count; ++i) {
            const Word r1 = b.U16(), r2 = b.U16(), c1 = b.U16(), c2 = b.U16();
            if (r2 < r1 || c2 < c1 || c2 >= kMaxCols) ReadFail("A merged range of the worksheet \"" + AName + "\" is no range");
            sheet->MergeCells(r1, c1, r2, c2);
          }
          break;
        }
        default: break;
      }
    }
    ReadFail("The worksheet \"" + AName + "\" ends without its EOF record");
  }

  // A hyperlink record: its cells get its target (an address, a file, or a
  // place in the workbook as "#Sheet!A1").
  void ReadHyperlink(TsWorksheet* ASheet, TBytes& b) {
    const Word r1 = b.U16(), r2 = b.U16(), c1 = b.U16(), c2 = b.U16();
    b.Skip(16);
    b.U32();
    const LongWord flags = b.U32();
    // A string of the link: its count of characters (with the closing zero) first.
    auto text = [&](std::size_t AChars) {
      if (AChars > b.Left() / 2) ReadFail("A hyperlink record is shorter than its content");
      std::u16string w = b.Chars(AChars, true);
      while (!w.empty() && w.back() == 0) w.pop_back();
      return Utf16ToUtf8(w);
    };
    if (flags & 0x10) text(b.U32());  // the shown text: the cell's own
    if (flags & 0x80) text(b.U32());  // the target frame
    AnsiString target;
    if ((flags & 0x01) && (flags & 0x100)) {
      target = text(b.U32());
    } else if (flags & 0x01) {
      b.Need(16);
      unsigned char clsid[16];
      for (unsigned char& c : clsid) c = b.U8();
      if (std::memcmp(clsid, kUrlMonikerClsid, 16) == 0) {
        const LongWord bytes = b.U32();
        if (bytes > b.Left()) ReadFail("A hyperlink record is shorter than its content");
        TBytes url(std::string_view(b.Rest().data(), bytes), "hyperlink");
        b.Skip(bytes);
        std::u16string w;
        while (url.Left() >= 2) {
          const char16_t ch = static_cast<char16_t>(url.U16());
          if (!ch) break;
          w += ch;
        }
        target = Utf16ToUtf8(w);
      } else if (std::memcmp(clsid, kFileMonikerClsid, 16) == 0) {
        const Word up = b.U16();
        const LongWord ansiLength = b.U32();
        b.Need(ansiLength);
        std::u16string ansi = b.Chars(ansiLength, false);
        while (!ansi.empty() && ansi.back() == 0) ansi.pop_back();
        b.Skip(24);
        const LongWord unicodeSize = b.U32();
        std::u16string path = ansi;
        if (unicodeSize > 0) {
          const LongWord bytes = b.U32();
          b.U16();
          if (bytes > b.Left()) ReadFail("A hyperlink record is shorter than its content");
          path = b.Chars(bytes / 2, true);
        }
        for (Word i = 0; i < up && i < 256; ++i) target += "../";
        target += Utf16ToUtf8(path);
      } else {
        return;  // a kind of target this reader does not know
      }
    }
    if (flags & 0x08) target += "#" + text(b.U32());
    if (target.empty() || r2 < r1 || c2 < c1 || c1 >= kMaxCols) return;
    LinkRange(*ASheet, r1, c1, r2, c2, target, "", FCells);
  }

  // ACount bytes of text in the workbook's code page (Excel 5).
  AnsiString Decode(TBytes& b, std::size_t ACount) {
    b.Need(ACount);
    const std::string_view bytes = b.Rest().substr(0, ACount);
    b.Skip(ACount);
    return FEncoding ? FEncoding->GetString(bytes) : AnsiString(bytes);
  }
  // A text of a record: UTF-16 or 8-bit (Excel 97) or in the code page
  // (Excel 5); ALongCount: a 16-bit count, else 8-bit.
  AnsiString Str(TBytes& b, bool ALongCount) {
    if (!FBiff5) return b.Text(ALongCount);
    const std::size_t count = ALongCount ? b.U16() : b.U8();
    return Decode(b, count);
  }

  // The worksheet of an EXTERNSHEET entry in this workbook (Excel 5: the
  // worksheet of that number).
  bool SheetOf(Word AIndex, AnsiString& AName) const {
    if (FBiff5) {
      if (AIndex >= FSheetNames.size()) return false;
      AName = FSheetNames[AIndex];
      return true;
    }
    if (AIndex >= FExternSheets.size()) return false;
    const TExternSheet& e = FExternSheets[AIndex];
    if (e.Book >= FInternalBooks.size() || !FInternalBooks[e.Book] || e.First != e.Last || e.First >= FSheetNames.size())
      return false;
    AName = FSheetNames[e.First];
    return true;
  }

  TsWorkbook& FBook;
  TRecordReader FRecords;
  bool FDate1904 = false;
  std::vector<std::string_view> FontRecords, XFRecords;
  std::vector<Integer> FFontIndex;
  std::map<Integer, AnsiString> FFormats;
  std::vector<TsColor> FPalette;
  std::vector<TXlsXF> FXF;
  std::vector<AnsiString> FStrings;
  Int64 FCells = 0;
  struct TExternSheet {
    Word Book, First, Last;
  };
  std::vector<TExternSheet> FExternSheets;
  std::vector<bool> FInternalBooks;
  std::vector<AnsiString> FSheetNames;
  bool FBiff5 = false;
  TOwned<TEncoding> FEncoding;
};

// --- Excel 2 ------------------------------------------------------------------------------------

// An Excel 2 (BIFF2) file: one worksheet whose cells carry their font,
// number format, alignment, borders and shading themselves; texts in the
// file's code page; formulas with their texts.
void ReadBiff2(TsWorkbook& ABook, std::string_view AStream) {
  TRecordReader records(AStream);
  TRecord rec;
  if (!records.Next(rec) || (rec.Type != 0x0009 && rec.Type != 0x0209 && rec.Type != 0x0409))
    ReadFail("The file is no Excel 2 (BIFF2) worksheet");
  if (rec.Type != 0x0009) ReadFail("Excel 3 and 4 (BIFF3, BIFF4) worksheets are not supported by this build");
  TOwned<TEncoding> encoding(TEncoding::GetEncoding(1252));
  auto text = [&](TBytes& b, bool ALongCount) {
    const std::size_t count = ALongCount ? b.U16() : b.U8();
    b.Need(count);
    const std::string_view bytes = b.Rest().substr(0, count);
    b.Skip(count);
    return encoding->GetString(bytes);
  };
  struct TFontSpec {
    AnsiString Name;
    Single Size;
    TsFontStyles Style;
    TsColor Color = scBlack;
    Integer Index = -1;  // in the workbook, once a cell uses it
  };
  std::vector<TFontSpec> fonts;
  std::vector<AnsiString> formats;
  bool date1904 = false;
  Int64 cellCount = 0;
  ABook.Clear();
  TsWorksheet* sheet = ABook.AddWorksheet("Sheet1");
  auto fontOf = [&](std::size_t AIndex) -> Integer {
    if (AIndex >= fonts.size()) return 0;
    TFontSpec& f = fonts[AIndex];
    if (f.Index < 0) {
      if (AIndex == 0) {
        ABook.SetDefaultFont(f.Name, f.Size);
        ABook.GetDefaultFont()->Style = f.Style;
        ABook.GetDefaultFont()->Color = f.Color;
        f.Index = 0;
      } else {
        f.Index = ABook.FindFont(f.Name, f.Size, f.Style, f.Color, fpNormal);
        if (f.Index < 0) f.Index = ABook.AddFont(f.Name, f.Size, f.Style, f.Color, fpNormal);
      }
    }
    return f.Index;
  };
  // A cell with the format its three attribute bytes give.
  auto cell = [&](TBytes& b, Word& ARow, Word& ACol) -> TCell* {
    ARow = b.U16();
    ACol = b.U16();
    b.U8();
    const Byte formatAndFont = b.U8(), look = b.U8();
    if (ACol >= kMaxCols) ReadFail("Cell column " + std::to_string(ACol) + " is outside the 256 columns of the format");
    CountCell(cellCount);
    TCell* c = sheet->GetCell(ARow, ACol);
    TsCellFormat f;
    const std::size_t format = formatAndFont & 0x3F;
    SetFileFormat(f, format < formats.size() ? formats[format] : AnsiString(), look & 7);
    if (const Integer font = fontOf(formatAndFont >> 6); font > 0) {
      f.FontIndex = font;
      f.UsedFormattingFields.Include(uffFont);
    }
    const std::pair<Byte, TsCellBorder> borders[] = {{0x08, cbWest}, {0x10, cbEast}, {0x20, cbNorth}, {0x40, cbSouth}};
    for (const auto& [bit, border] : borders)
      if (look & bit) {
        f.Border.Include(border);
        f.BorderStyles[border] = {lsThin, scBlack};
      }
    if (!f.Border.Empty()) f.UsedFormattingFields.Include(uffBorder);
    if (look & 0x80) {
      f.Background = {fsGray50, scBlack, scWhite};
      f.UsedFormattingFields.Include(uffBackground);
    }
    c->Format = f;
    return c;
  };
  auto number = [&](Word ARow, Word ACol, TCell* ACell, Double AValue) {
    WriteFileNumber(sheet, ARow, ACol, ACell, AValue, date1904);
  };
  std::pair<LongWord, LongWord> lastNote{kMaxRows, 0};
  while (records.Next(rec)) {
    TBytes b(rec.Data, "Excel 2");
    Word r = 0, c = 0;
    switch (rec.Type) {
      case rtEOF: return;
      case rtCodepage: {
        const Word page = b.U16();
        try {
          encoding.reset(TEncoding::GetEncoding(page == 0x8000 ? 10000 : page == 0x8001 ? 1252 : page));
        } catch (const RaisedException&) {
        }
        break;
      }
      case rtDateMode: date1904 = b.U16() != 0; break;
      case rtFont: {
        TFontSpec f;
        f.Size = static_cast<Single>(b.U16()) / 20.0f;
        const Word flags = b.U16();
        if (flags & 1) f.Style.Include(fssBold);
        if (flags & 2) f.Style.Include(fssItalic);
        if (flags & 4) f.Style.Include(fssUnderline);
        if (flags & 8) f.Style.Include(fssStrikeOut);
        f.Name = text(b, false);
        fonts.push_back(f);
        if (fonts.size() == 4) fonts.push_back(fonts[0]);  // the file has no font 4
        break;
      }
      case 0x0045:  // the colour of the font before
        if (!fonts.empty()) {
          const Word colour = b.U16();
          fonts.back().Color = colour < 8 ? kDefaultPalette[colour] : colour < 64 ? kDefaultPalette[colour - 8] : scBlack;
        }
        break;
      case 0x001E: formats.push_back(text(b, false)); break;
      case 0x0024: {
        const Byte first = b.U8(), last = b.U8();
        const Word width = b.U16();
        for (LongWord col = first; col <= last; ++col) sheet->WriteColWidth(col, static_cast<Single>(width) / 256.0f);
        break;
      }
      case 0x0001: cell(b, r, c); break;
      case 0x0002: {
        TCell* x = cell(b, r, c);
        number(r, c, x, b.U16());
        break;
      }
      case 0x0003: {
        TCell* x = cell(b, r, c);
        number(r, c, x, b.F64());
        break;
      }
      case 0x0004: {
        TCell* x = cell(b, r, c);
        const TsCellFormat keep = x->Format;
        sheet->WriteUTF8Text(r, c, text(b, false));
        x->Format = keep;
        break;
      }
      case 0x0005: {
        TCell* x = cell(b, r, c);
        const Byte value = b.U8(), isError = b.U8();
        const TsCellFormat keep = x->Format;
        if (isError)
          sheet->WriteErrorValue(r, c, ErrorOf(value));
        else
          sheet->WriteBoolValue(r, c, value != 0);
        x->Format = keep;
        break;
      }
      case 0x0006: {
        TCell* x = cell(b, r, c);
        b.Need(8);
        const auto* v = reinterpret_cast<const unsigned char*>(b.Rest().data());
        const TsCellFormat keep = x->Format;
        if (WriteFormulaResult(sheet, r, c, v, [&](AnsiString& AText) {
              TRecord next;
              if (!records.Peek(next) || next.Type != 0x0007) return false;
              records.Next(next);
              TBytes t(next.Data, "STRING");
              AText = text(t, false);
              return true;
            }))
          x->Format = keep;
        else
          number(r, c, x, b.F64());
        SetFormulaText(x, rec.Data, 16, {2, encoding.get()}, nullptr);
        break;
      }
      case 0x0008: {
        r = b.U16();
        b.U16();
        b.U16();
        const Word height = b.U16();
        const TsFont* font = ABook.GetDefaultFont();
        if (!(height & 0x8000) && font && font->Size > 0 && r < kMaxRows)
          sheet->WriteRowHeight(r, static_cast<Single>(height / 20.0 / (font->Size * 1.25)));
        break;
      }
      case rtNote: {
        r = b.U16();
        c = b.U16();
        const Word count = b.U16();
        b.Need(count);
        const AnsiString part = encoding->GetString(b.Rest().substr(0, count));
        if (r == 0xFFFF && lastNote.first < kMaxRows) {
          sheet->WriteComment(lastNote.first, lastNote.second, sheet->ReadComment(lastNote.first, lastNote.second) + part);
        } else if (c < kMaxCols) {
          sheet->WriteComment(r, c, part);
          lastNote = {r, c};
        }
        break;
      }
      default: break;
    }
  }
  ReadFail("The worksheet ends without its EOF record");
}

// --- Writing ------------------------------------------------------------------------------------

class TOut {
 public:
  void Record(Word AType, const AnsiString& AData) {
    U16To(FData, AType);
    U16To(FData, static_cast<Word>(AData.size()));
    FData += AData;
  }
  std::size_t Size() const { return FData.size(); }
  AnsiString& Data() { return FData; }
  static void U8To(AnsiString& A, Byte V) { A += static_cast<char>(V); }
  static void U16To(AnsiString& A, Word V) {
    A += static_cast<char>(V & 0xFF);
    A += static_cast<char>(V >> 8);
  }
  static void U32To(AnsiString& A, LongWord V) {
    U16To(A, static_cast<Word>(V & 0xFFFF));
    U16To(A, static_cast<Word>(V >> 16));
  }
  static void F64To(AnsiString& A, Double V) {
    char b[8];
    std::memcpy(b, &V, 8);
    A.append(b, 8);
  }
  // An XLUnicodeString (ALongCount: 16-bit count) in UTF-16.
  static void TextTo(AnsiString& A, std::string_view AText, bool ALongCount, std::size_t AMaxChars) {
    std::u16string w = Utf8ToUtf16(AText);
    if (w.size() > AMaxChars) w.resize(AMaxChars);
    if (ALongCount)
      U16To(A, static_cast<Word>(w.size()));
    else
      U8To(A, static_cast<Byte>(w.size()));
    U8To(A, 1);
    for (char16_t c : w) U16To(A, static_cast<Word>(c));
  }

 private:
  AnsiString FData;
};

// The file's code of each error value.
const Byte kErrorCodeOf[] = {0x00, 0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A, 0x2A};

// The 8 bytes of a FORMULA record that keep the cell's value: a number, or
// a kind (text, Boolean, error, none) with its value, ending in FF FF.
// The tokens of a cell's formula (false: the cell keeps its value alone); a
// formula too deeply nested is refused naming its cell.
bool CellFormulaTokens(const TCell& ACell, AnsiString& ATokens, const TXlsTokenForm& AForm) {
  if (!ACell.HasFormula()) return false;
  try {
    return XlsFormulaTokens(ACell.FormulaValue, ATokens, AForm);
  } catch (const RaisedException& e) {
    RaiseNew<EFPSpreadsheet>("Cell " + TsWorksheet::CellPosToText(ACell.Row, ACell.Col) + ": " + e.Object()->Message());
  }
}

void FormulaResultTo(AnsiString& AOut, const TCell& ACell) {
  auto special = [&](Byte AKind, Byte AValue) {
    for (Byte v : {AKind, Byte(0), AValue, Byte(0), Byte(0), Byte(0), Byte(0xFF), Byte(0xFF)}) TOut::U8To(AOut, v);
  };
  switch (ACell.ContentType) {
    case cctNumber: TOut::F64To(AOut, ACell.NumberValue); break;
    case cctDateTime: TOut::F64To(AOut, ExcelSerialOf(ACell.DateTimeValue)); break;
    case cctUTF8String: special(0, 0); break;
    case cctBool: special(1, ACell.BoolValue ? 1 : 0); break;
    case cctError: special(2, kErrorCodeOf[ACell.ErrorValue]); break;
    default: special(3, 0); break;
  }
}

// Comments of Excel 5 and 2 files: notes that hold their texts in the code
// page, 2048 bytes a record, the rest in further notes without a row.
void WriteTextNotes(TOut& AOut, const TsWorksheet& ASheet, const TEncoding& AEncoding, LongWord ARows) {
  for (const auto& [key, comment] : ASheet.Comments()) {
    const auto row = static_cast<LongWord>(key >> 32), col = static_cast<LongWord>(key & 0xFFFFFFFF);
    if (row >= ARows || col >= kMaxCols) continue;
    const AnsiString text = AEncoding.GetBytes(comment);
    std::size_t at = 0;
    do {
      const std::size_t n = std::min<std::size_t>(2048, text.size() - at);
      AnsiString d;
      TOut::U16To(d, static_cast<Word>(at == 0 ? row : 0xFFFF));
      TOut::U16To(d, static_cast<Word>(at == 0 ? col : 0));
      TOut::U16To(d, static_cast<Word>(n));
      d.append(text, at, n);
      AOut.Record(rtNote, d);
      at += n;
    } while (at < text.size());
  }
}

// The BOF record of Excel 97-2003, or the shorter one of Excel 5.
AnsiString Bof(Word AKind, bool ABiff5 = false) {
  AnsiString d;
  TOut::U16To(d, ABiff5 ? 0x0500 : 0x0600);
  TOut::U16To(d, AKind);
  TOut::U16To(d, 0x0DBB);
  TOut::U16To(d, 0x07CC);
  if (ABiff5) return d;
  TOut::U32To(d, 0);
  TOut::U32To(d, 0x06);
  return d;
}

// The Windows code page that holds every text of the workbook (of ASheet
// alone when given): 1252 or 1251; else 1252, where what it lacks becomes "?".
TEncoding* WorkbookCodePage(const TsWorkbook& ABook, const TsWorksheet* ASheet) {
  for (Integer page : {1252, 1251}) {
    TOwned<TEncoding> encoding(TEncoding::GetEncoding(page));
    bool all = true;
    auto holds = [&](const AnsiString& AText) {
      if (all && encoding->GetString(encoding->GetBytes(AText)) != AText) all = false;
    };
    for (const TsWorksheet* sheet = ASheet ? ASheet : ABook.GetFirstWorksheet(); sheet && all;
         sheet = ASheet ? nullptr : ABook.GetNextWorksheet(sheet)) {
      holds(sheet->Name());
      for (const auto& [key, cell] : sheet->Cells())
        if (cell.ContentType == cctUTF8String) holds(cell.UTF8StringValue);
      for (const auto& [key, text] : sheet->Comments()) holds(text);
    }
    for (Integer i = 0; i < ABook.GetFontCount() && all; ++i) holds(ABook.GetFont(i)->FontName);
    if (all) return encoding.release();
  }
  return TEncoding::GetEncoding(1252);
}

class TXlsWriter {
 public:
  // ABiff5: an Excel 5 workbook (texts in one Windows code page; no merges
  // or hyperlinks).
  explicit TXlsWriter(const TsWorkbook& ABook, bool ABiff5 = false) : FBook(ABook), FBiff5(ABiff5) {}

  AnsiString Write() {
    CollectFormats();
    if (FBiff5) ChooseCodePage();
    TOut out;
    out.Record(rtBOF, Bof(0x0005, FBiff5));
    AnsiString d;
    TOut::U16To(d, FBiff5 ? static_cast<Word>(FEncoding->CodePage()) : 1200);
    out.Record(rtCodepage, d);
    d.clear();
    for (Word v : {0x0168, 0x001E, 0x3A98, 0x2328, 0x0038}) TOut::U16To(d, v);
    for (Word v : {0, 0, 1, 0x0258}) TOut::U16To(d, v);
    out.Record(rtWindow1, d);
    d.clear();
    TOut::U16To(d, 0);
    out.Record(rtDateMode, d);
    WriteFonts(out);
    for (const auto& [text, index] : FFormatIndex) {
      d.clear();
      TOut::U16To(d, static_cast<Word>(index));
      TextTo(d, text, !FBiff5, 255);
      out.Record(rtFormat, d);
    }
    WriteXFs(out);
    d.clear();
    TOut::U16To(d, 0x8000);
    TOut::U8To(d, 0);
    TOut::U8To(d, 0xFF);
    out.Record(rtStyle, d);
    d.clear();
    TOut::U16To(d, 56);
    for (TsColor c : FPalette) TOut::U32To(d, c & 0xFFFFFF);
    out.Record(rtPalette, d);
    // The worksheets' positions are known once the global records are: each
    // BOUNDSHEET gets its position afterwards.
    std::vector<std::size_t> positions;
    for (const TsWorksheet* sheet = FBook.GetFirstWorksheet(); sheet; sheet = FBook.GetNextWorksheet(sheet)) {
      d.clear();
      TOut::U32To(d, 0);
      TOut::U8To(d, 0);
      TOut::U8To(d, 0);
      TextTo(d, sheet->Name(), false, 31);
      positions.push_back(out.Size() + 4);
      out.Record(rtBoundSheet, d);
    }
    if (!FBiff5) {
      WriteDrawingGroup(out);
      WriteSST(out);
    }
    out.Record(rtEOF, "");
    std::size_t i = 0;
    for (const TsWorksheet* sheet = FBook.GetFirstWorksheet(); sheet; sheet = FBook.GetNextWorksheet(sheet), ++i) {
      const auto at = static_cast<LongWord>(out.Size());
      for (int k = 0; k < 4; ++k) out.Data()[positions[i] + k] = static_cast<char>((at >> (8 * k)) & 0xFF);
      WriteSheet(out, *sheet);
    }
    return out.Data();
  }

 private:
  Integer ColorIndex(TsColor AColor) {
    if (!HasColor(AColor)) return 0x40;
    AColor &= 0xFFFFFF;
    for (std::size_t i = 0; i < FPalette.size(); ++i)
      if (FPalette[i] == AColor) return static_cast<Integer>(i) + 8;
    // A new colour takes the place of a default one the workbook does not use.
    if (FNextFree < FPalette.size()) {
      FPalette[FNextFree] = AColor;
      return static_cast<Integer>(FNextFree++) + 8;
    }
    return 8;
  }

  void CollectFormats() {
    FPalette.assign(kDefaultPalette, kDefaultPalette + 56);
    FNextFree = 16;
    FXFOf.clear();
    for (const TsWorksheet* sheet = FBook.GetFirstWorksheet(); sheet; sheet = FBook.GetNextWorksheet(sheet))
      for (const auto& [key, cell] : sheet->Cells()) {
        auto it = std::find(FFormats.begin(), FFormats.end(), cell.Format);
        if (it == FFormats.end()) {
          FFormats.push_back(cell.Format);
          const TsCellFormat& f = cell.Format;
          if (f.UsedFormattingFields.Contains(uffNumberFormat) && !f.NumberFormatStr.empty() &&
              f.NumberFormatStr != "General" && !FFormatIndex.count(f.NumberFormatStr)) {
            Integer builtIn = -1;
            for (const auto& [n, text] : BuiltInFormats())
              if (f.NumberFormatStr == text) builtIn = n;
            if (builtIn < 0) FFormatIndex[f.NumberFormatStr] = 164 + static_cast<Integer>(FFormatIndex.size());
          }
        }
      }
  }

  void WriteFonts(TOut& AOut) {
    for (Integer i = 0; i < FBook.GetFontCount(); ++i) {
      const TsFont* font = FBook.GetFont(i);
      AnsiString d;
      TOut::U16To(d, static_cast<Word>(std::lround(font->Size * 20)));
      Word flags = 0;
      // Bit 0 stands for bold in older readers beside the weight.
      if (font->Style.Contains(fssBold)) flags |= 0x01;
      if (font->Style.Contains(fssItalic)) flags |= 0x02;
      if (font->Style.Contains(fssStrikeOut)) flags |= 0x08;
      TOut::U16To(d, flags);
      TOut::U16To(d, font->Color == scBlack ? 0x7FFF : static_cast<Word>(ColorIndex(font->Color)));
      TOut::U16To(d, font->Style.Contains(fssBold) ? 700 : 400);
      TOut::U16To(d, font->Position == fpSuperscript ? 1 : font->Position == fpSubscript ? 2 : 0);
      TOut::U8To(d, font->Style.Contains(fssUnderline) ? 1 : 0);
      TOut::U8To(d, 0);
      // The character set: Excel 5 readers may take the code page from it.
      TOut::U8To(d, !FBiff5 ? 1 : FEncoding->CodePage() == 1251 ? 204 : 0);
      TOut::U8To(d, 0);
      TextTo(d, font->FontName, false, 255);
      AOut.Record(rtFont, d);
      // The file has no font 4: the fourth record is followed by the fifth.
    }
  }

  Word FontNumber(Integer AIndex) const { return static_cast<Word>(AIndex < 4 ? AIndex : AIndex + 1); }

  AnsiString XF(const TsCellFormat* AFormat, bool AStyle) {
    AnsiString d;
    const TsCellFormat f = AFormat ? *AFormat : TsCellFormat();
    const auto& u = f.UsedFormattingFields;
    TOut::U16To(d, u.Contains(uffFont) ? FontNumber(f.FontIndex) : 0);
    Word format = 0;
    if (u.Contains(uffNumberFormat) && !f.NumberFormatStr.empty() && f.NumberFormatStr != "General") {
      const auto it = FFormatIndex.find(f.NumberFormatStr);
      if (it != FFormatIndex.end()) format = static_cast<Word>(it->second);
      for (const auto& [n, text] : BuiltInFormats())
        if (f.NumberFormatStr == text) format = static_cast<Word>(n);
    }
    TOut::U16To(d, format);
    TOut::U16To(d, AStyle ? 0xFFF5 : 0x0001);
    Byte align = 0;
    if (u.Contains(uffHorAlign)) align = f.HorAlignment == haLeft ? 1 : f.HorAlignment == haCenter ? 2 : f.HorAlignment == haRight ? 3 : 0;
    if (u.Contains(uffWordWrap)) align |= 0x08;
    const Byte vert = u.Contains(uffVertAlign) ? (f.VertAlignment == vaTop ? 0 : f.VertAlignment == vaCenter ? 1 : 2) : 2;
    align |= static_cast<Byte>(vert << 4);
    TOut::U8To(d, align);
    if (FBiff5) return XF5(d, f, AStyle);
    Byte rotation = 0;
    if (u.Contains(uffTextRotation))
      rotation = f.TextRotation == rt90DegreeCounterClockwiseRotation ? 90
                 : f.TextRotation == rt90DegreeClockwiseRotation      ? 180
                 : f.TextRotation == rtStacked                        ? 255
                                                                      : 0;
    TOut::U8To(d, rotation);
    TOut::U8To(d, 0);
    TOut::U8To(d, AStyle ? 0 : 0xFC);
    auto line = [&](TsCellBorder B) -> LongWord {
      return u.Contains(uffBorder) && f.Border.Contains(B) ? LineToFile(f.BorderStyles[B].LineStyle) : 0;
    };
    auto colour = [&](TsCellBorder B) -> LongWord {
      return u.Contains(uffBorder) && f.Border.Contains(B) ? static_cast<LongWord>(ColorIndex(f.BorderStyles[B].Color)) : 0;
    };
    const LongWord b1 = line(cbWest) | (line(cbEast) << 4) | (line(cbNorth) << 8) | (line(cbSouth) << 12) |
                        (colour(cbWest) << 16) | (colour(cbEast) << 23);
    LongWord b2 = colour(cbNorth) | (colour(cbSouth) << 7);
    Word fill = 0x40 | (0x41 << 7);
    if (u.Contains(uffBackground) && f.Background.Style != fsNoFill) {
      b2 |= LongWord(f.Background.Style == fsSolidFill ? 1 : 4) << 26;
      const TsColor fore = HasColor(f.Background.FgColor) ? f.Background.FgColor : f.Background.BgColor;
      fill = static_cast<Word>((ColorIndex(fore) & 0x7F) | (ColorIndex(f.Background.BgColor) & 0x7F) << 7);
    }
    TOut::U32To(d, b1);
    TOut::U32To(d, b2);
    TOut::U16To(d, fill);
    return d;
  }

  // The rest of an Excel 5 cell format: rotation and the used parts, fill,
  // lines and their colours.
  AnsiString XF5(AnsiString& d, const TsCellFormat& f, bool AStyle) {
    const auto& u = f.UsedFormattingFields;
    Byte rotation = 0;
    if (u.Contains(uffTextRotation))
      rotation = f.TextRotation == rtStacked                          ? 1
                 : f.TextRotation == rt90DegreeCounterClockwiseRotation ? 2
                 : f.TextRotation == rt90DegreeClockwiseRotation        ? 3
                                                                        : 0;
    TOut::U8To(d, static_cast<Byte>(rotation | (AStyle ? 0 : 0xFC)));
    auto line = [&](TsCellBorder B) -> LongWord {
      return u.Contains(uffBorder) && f.Border.Contains(B) ? std::min<LongWord>(LineToFile(f.BorderStyles[B].LineStyle), 7) : 0;
    };
    auto colour = [&](TsCellBorder B) -> LongWord {
      return u.Contains(uffBorder) && f.Border.Contains(B) ? static_cast<LongWord>(ColorIndex(f.BorderStyles[B].Color)) & 0x7F : 0;
    };
    LongWord area = 0x40 | (0x41 << 7);
    if (u.Contains(uffBackground) && f.Background.Style != fsNoFill) {
      const TsColor fore = HasColor(f.Background.FgColor) ? f.Background.FgColor : f.Background.BgColor;
      area = (ColorIndex(fore) & 0x7F) | ((ColorIndex(f.Background.BgColor) & 0x7F) << 7) |
             (LongWord(f.Background.Style == fsSolidFill ? 1 : 4) << 16);
    }
    area |= (line(cbSouth) << 22) | (colour(cbSouth) << 25);
    const LongWord lines = line(cbNorth) | (line(cbWest) << 3) | (line(cbEast) << 6) | (colour(cbNorth) << 9) |
                           (colour(cbWest) << 16) | (colour(cbEast) << 23);
    TOut::U32To(d, area);
    TOut::U32To(d, lines);
    return d;
  }

  // A text of a record: UTF-16 (Excel 97-2003), or in the code page (Excel 5).
  void TextTo(AnsiString& d, std::string_view AText, bool ALongCount, std::size_t AMaxChars) const {
    if (!FBiff5) return TOut::TextTo(d, AText, ALongCount, AMaxChars);
    AnsiString bytes = FEncoding->GetBytes(AText);
    if (bytes.size() > AMaxChars) bytes.resize(AMaxChars);
    if (ALongCount)
      TOut::U16To(d, static_cast<Word>(bytes.size()));
    else
      TOut::U8To(d, static_cast<Byte>(bytes.size()));
    d += bytes;
  }

  void ChooseCodePage() { FEncoding.reset(WorkbookCodePage(FBook, nullptr)); }

  void WriteXFs(TOut& AOut) {
    for (int i = 0; i < 15; ++i) AOut.Record(rtXF, XF(nullptr, true));
    AOut.Record(rtXF, XF(nullptr, false));  // 15: the cells' default
    for (const TsCellFormat& f : FFormats) AOut.Record(rtXF, XF(&f, false));
  }

  Word XFOf(const TsCellFormat& AFormat) const {
    const auto it = std::find(FFormats.begin(), FFormats.end(), AFormat);
    return static_cast<Word>(16 + (it - FFormats.begin()));
  }

  // Every text cell's text once, in the SST record and its CONTINUE records.
  void WriteSST(TOut& AOut) {
    std::vector<const AnsiString*> texts;
    LongWord total = 0;
    for (const TsWorksheet* sheet = FBook.GetFirstWorksheet(); sheet; sheet = FBook.GetNextWorksheet(sheet))
      for (const auto& [key, cell] : sheet->Cells())
        if (cell.ContentType == cctUTF8String) {
          ++total;
          if (FStringIndex.emplace(cell.UTF8StringValue, static_cast<LongWord>(texts.size())).second)
            texts.push_back(&cell.UTF8StringValue);
        }
    AnsiString rec;
    TOut::U32To(rec, total);
    TOut::U32To(rec, static_cast<LongWord>(texts.size()));
    Word type = rtSST;
    auto flush = [&] {
      AOut.Record(type, rec);
      rec.clear();
      type = rtContinue;
    };
    for (const AnsiString* text : texts) {
      std::u16string w = Utf8ToUtf16(*text);
      if (w.size() > 32767) w.resize(32767);
      if (rec.size() + 5 > kMaxRecord) flush();
      TOut::U16To(rec, static_cast<Word>(w.size()));
      TOut::U8To(rec, 1);
      for (char16_t c : w) {
        if (rec.size() + 2 > kMaxRecord) {
          flush();
          TOut::U8To(rec, 1);
        }
        TOut::U16To(rec, static_cast<Word>(c));
      }
    }
    flush();
  }

  // A FORMULA record (d holds the cell's position and format) with the
  // value the cell keeps, and the text of a text result after it; the
  // formula is marked to be calculated again when the file is opened.
  void WriteFormula(TOut& AOut, AnsiString& d, const TCell& ACell, const AnsiString& ATokens) const {
    FormulaResultTo(d, ACell);
    TOut::U16To(d, 0x0002);
    TOut::U32To(d, 0);
    TOut::U16To(d, static_cast<Word>(ATokens.size()));
    d += ATokens;
    AOut.Record(rtFormula, d);
    if (ACell.ContentType == cctUTF8String) {
      d.clear();
      TextTo(d, ACell.UTF8StringValue, true, FBiff5 ? 255 : 4000);  // one record holds it
      AOut.Record(rtString, d);
    }
  }

  // Comments are drawing objects: a text box for each, in one drawing per
  // worksheet that has comments; the workbook lists the drawings.
  static AnsiString ArtHeader(Word AVersion, Word AInstance, Word AType, LongWord ALength) {
    AnsiString d;
    TOut::U16To(d, static_cast<Word>(AVersion | (AInstance << 4)));
    TOut::U16To(d, AType);
    TOut::U32To(d, ALength);
    return d;
  }
  static std::vector<std::pair<LongWord, LongWord>> CommentCells(const TsWorksheet& ASheet) {
    std::vector<std::pair<LongWord, LongWord>> cells;
    for (const auto& [key, text] : ASheet.Comments()) {
      const auto row = static_cast<LongWord>(key >> 32), col = static_cast<LongWord>(key & 0xFFFFFFFF);
      if (row < kMaxRows && col < kMaxCols && cells.size() < 1000) cells.emplace_back(row, col);
    }
    return cells;
  }

  void WriteDrawingGroup(TOut& AOut) {
    std::vector<std::pair<LongWord, LongWord>> clusters;  // drawing number, shapes + 1
    LongWord shapes = 0, spidMax = 0;
    for (const TsWorksheet* sheet = FBook.GetFirstWorksheet(); sheet; sheet = FBook.GetNextWorksheet(sheet)) {
      const auto notes = static_cast<LongWord>(CommentCells(*sheet).size());
      if (!notes) continue;
      const auto drawing = static_cast<LongWord>(clusters.size() + 1);
      clusters.emplace_back(drawing, notes + 2);
      shapes += notes + 1;
      spidMax = drawing * 1024 + notes + 1;
    }
    if (clusters.empty()) return;
    AnsiString dgg = ArtHeader(0, 0, 0xF006, static_cast<LongWord>(16 + 8 * clusters.size()));
    TOut::U32To(dgg, spidMax + 1);
    TOut::U32To(dgg, static_cast<LongWord>(clusters.size() + 1));
    TOut::U32To(dgg, shapes);
    TOut::U32To(dgg, static_cast<LongWord>(clusters.size()));
    for (const auto& [drawing, used] : clusters) {
      TOut::U32To(dgg, drawing);
      TOut::U32To(dgg, used);
    }
    AOut.Record(rtMsoDrawingGroup, ArtHeader(0xF, 0, 0xF000, static_cast<LongWord>(dgg.size())) + dgg);
  }

  void WriteComments(TOut& AOut, const TsWorksheet& ASheet) {
    const auto cells = CommentCells(ASheet);
    if (cells.empty()) return;
    const auto drawing = static_cast<LongWord>(++FDrawings);
    const LongWord base = drawing * 1024;
    // Each comment's shape: the box, its properties, its place and the
    // (empty) client data; the text box record follows after the object.
    auto shape = [&](std::size_t AIndex) {
      const auto [row, col] = cells[AIndex];
      AnsiString sp = ArtHeader(2, 202, 0xF00A, 8);
      TOut::U32To(sp, base + 1 + static_cast<LongWord>(AIndex));
      TOut::U32To(sp, 0x0A00);
      const std::pair<Word, LongWord> props[] = {{0x0080, 0}, {0x0181, 0x08000050}, {0x01BF, 0x00100010}, {0x03BF, 0x00020002}};
      sp += ArtHeader(3, 4, 0xF00B, 6 * 4);
      for (const auto& [id, value] : props) {
        TOut::U16To(sp, id);
        TOut::U32To(sp, value);
      }
      sp += ArtHeader(0, 0, 0xF010, 18);
      TOut::U16To(sp, 3);
      for (LongWord v : {std::min<LongWord>(col + 1, 255), 0u, row, 0u, std::min<LongWord>(col + 3, 255), 0u,
                         std::min<LongWord>(row + 4, kMaxRows - 1), 0u})
        TOut::U16To(sp, static_cast<Word>(v));
      sp += ArtHeader(0, 0, 0xF011, 0);
      return sp;
    };
    const AnsiString textbox = ArtHeader(0, 0, 0xF00D, 0);
    std::vector<AnsiString> shapes;
    LongWord all = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      shapes.push_back(shape(i));
      all += 8 + static_cast<LongWord>(shapes.back().size() + textbox.size());
    }
    AnsiString group = ArtHeader(1, 0, 0xF009, 16) + AnsiString(16, '\0') + ArtHeader(2, 0, 0xF00A, 8);
    TOut::U32To(group, base);
    TOut::U32To(group, 0x0005);
    group = ArtHeader(0xF, 0, 0xF004, static_cast<LongWord>(group.size())) + group;
    all += static_cast<LongWord>(group.size());
    AnsiString head = ArtHeader(0, drawing, 0xF008, 8);
    TOut::U32To(head, static_cast<LongWord>(cells.size() + 1));
    TOut::U32To(head, base + static_cast<LongWord>(cells.size()));
    head += ArtHeader(0xF, 0, 0xF003, all) + group;
    head = ArtHeader(0xF, 0, 0xF002, static_cast<LongWord>(head.size()) + all - static_cast<LongWord>(group.size())) + head;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const AnsiString container =
          ArtHeader(0xF, 0, 0xF004, static_cast<LongWord>(shapes[i].size() + textbox.size())) + shapes[i];
      AOut.Record(rtMsoDrawing, i == 0 ? head + container : container);
      AnsiString d;
      // The object: a comment with its number, then the note part and the end.
      TOut::U16To(d, 0x15);
      TOut::U16To(d, 0x12);
      TOut::U16To(d, 0x19);
      TOut::U16To(d, static_cast<Word>(i + 1));
      TOut::U16To(d, 0x4011);
      d += AnsiString(12, '\0');
      TOut::U16To(d, 0x0D);
      TOut::U16To(d, 0x16);
      d += AnsiString(22, '\0');
      TOut::U32To(d, 0);
      AOut.Record(rtObj, d);
      AOut.Record(rtMsoDrawing, textbox);
      std::u16string text = Utf8ToUtf16(ASheet.ReadComment(cells[i].first, cells[i].second));
      if (text.size() > 4000) text.resize(4000);
      d.clear();
      TOut::U16To(d, 0x0212);
      TOut::U16To(d, 0);
      d += AnsiString(6, '\0');
      TOut::U16To(d, static_cast<Word>(text.size()));
      TOut::U16To(d, 16);
      d += AnsiString(4, '\0');
      AOut.Record(rtTxo, d);
      d.clear();
      TOut::U8To(d, 1);
      for (char16_t c : text) TOut::U16To(d, static_cast<Word>(c));
      AOut.Record(rtContinue, d);
      d.clear();
      TOut::U16To(d, 0);
      d += AnsiString(6, '\0');
      TOut::U16To(d, static_cast<Word>(text.size()));
      d += AnsiString(6, '\0');
      AOut.Record(rtContinue, d);
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
      AnsiString d;
      TOut::U16To(d, static_cast<Word>(cells[i].first));
      TOut::U16To(d, static_cast<Word>(cells[i].second));
      TOut::U16To(d, 0);
      TOut::U16To(d, static_cast<Word>(i + 1));
      TOut::TextTo(d, "", true, 0);
      TOut::U8To(d, 0);
      AOut.Record(rtNote, d);
    }
  }


  // A hyperlink record for each link (a place in the workbook, "#Sheet!A1",
  // as a location; any other target as an address), with its tooltip.
  static void WriteHyperlinks(TOut& AOut, const TsWorksheet& ASheet) {
    auto wide = [](AnsiString& d, const AnsiString& AText) {
      const std::u16string w = Utf8ToUtf16(AText.substr(0, 2000));
      TOut::U32To(d, static_cast<LongWord>(w.size() + 1));
      for (char16_t c : w) TOut::U16To(d, static_cast<Word>(c));
      TOut::U16To(d, 0);
    };
    for (const auto& [key, link] : ASheet.Hyperlinks()) {
      const auto row = static_cast<LongWord>(key >> 32), col = static_cast<LongWord>(key & 0xFFFFFFFF);
      if (row >= kMaxRows || col >= kMaxCols || link.Target.empty()) continue;
      AnsiString ref;
      for (LongWord v : {row, row, col, col}) TOut::U16To(ref, static_cast<Word>(v));
      AnsiString d = ref;
      d.append(reinterpret_cast<const char*>(kStdLinkClsid), 16);
      TOut::U32To(d, 2);
      if (link.Target[0] == '#') {
        TOut::U32To(d, 0x08);
        wide(d, link.Target.substr(1));
      } else {
        TOut::U32To(d, 0x03);
        d.append(reinterpret_cast<const char*>(kUrlMonikerClsid), 16);
        const std::u16string w = Utf8ToUtf16(link.Target.substr(0, 2000));
        TOut::U32To(d, static_cast<LongWord>(2 * (w.size() + 1)));
        for (char16_t c : w) TOut::U16To(d, static_cast<Word>(c));
        TOut::U16To(d, 0);
      }
      AOut.Record(rtHLink, d);
      if (!link.Tooltip.empty()) {
        d.clear();
        TOut::U16To(d, rtHLinkTooltip);
        d += ref;
        const std::u16string w = Utf8ToUtf16(link.Tooltip.substr(0, 255));
        for (char16_t c : w) TOut::U16To(d, static_cast<Word>(c));
        TOut::U16To(d, 0);
        AOut.Record(rtHLinkTooltip, d);
      }
    }
  }

  void WriteSheet(TOut& AOut, const TsWorksheet& ASheet) {
    AOut.Record(rtBOF, Bof(0x0010, FBiff5));
    AnsiString d;
    const bool empty = ASheet.GetCellCount() == 0;
    const LongWord lastRow = empty ? 0 : std::min<LongWord>(ASheet.GetLastRowIndex(), kMaxRows - 1);
    const LongWord lastCol = empty ? 0 : std::min<LongWord>(ASheet.GetLastColIndex(), kMaxCols - 1);
    if (FBiff5) {
      TOut::U16To(d, 0);
      TOut::U16To(d, static_cast<Word>(empty ? 0 : std::min<LongWord>(lastRow + 1, 0xFFFF)));
    } else {
      TOut::U32To(d, 0);
      TOut::U32To(d, empty ? 0 : lastRow + 1);
    }
    TOut::U16To(d, 0);
    TOut::U16To(d, static_cast<Word>(empty ? 0 : lastCol + 1));
    TOut::U16To(d, 0);
    AOut.Record(rtDimensions, d);
    for (const auto& [col, width] : ASheet.ColWidths()) {
      if (col >= kMaxCols) continue;
      d.clear();
      TOut::U16To(d, static_cast<Word>(col));
      TOut::U16To(d, static_cast<Word>(col));
      TOut::U16To(d, static_cast<Word>(std::clamp<Double>(std::lround(width * 256.0), 0, 65535)));
      TOut::U16To(d, 15);
      TOut::U16To(d, 0);
      TOut::U16To(d, 0);
      AOut.Record(rtColInfo, d);
    }
    const TsFont* font = FBook.GetDefaultFont();
    const Double points = font ? font->Size * 1.25 : 12.5;
    for (const auto& [row, height] : ASheet.RowHeights()) {
      if (row >= kMaxRows) continue;
      d.clear();
      TOut::U16To(d, static_cast<Word>(row));
      TOut::U16To(d, 0);
      TOut::U16To(d, 0);
      TOut::U16To(d, static_cast<Word>(std::clamp<Double>(std::lround(height * points * 20), 0, 0x7FFF)));
      TOut::U32To(d, 0);
      TOut::U16To(d, 0x0140);
      TOut::U16To(d, 0x000F);
      AOut.Record(rtRow, d);
    }
    for (const auto& [key, cell] : ASheet.Cells()) {
      if (cell.Row >= kMaxRows || cell.Col >= kMaxCols) continue;
      d.clear();
      TOut::U16To(d, static_cast<Word>(cell.Row));
      TOut::U16To(d, static_cast<Word>(cell.Col));
      TOut::U16To(d, XFOf(cell.Format));
      AnsiString tokens;
      if (CellFormulaTokens(cell, tokens, {FBiff5 ? 5 : 8, FEncoding.get()})) {
        WriteFormula(AOut, d, cell, tokens);
        continue;
      }
      switch (cell.ContentType) {
        case cctNumber:
          TOut::F64To(d, cell.NumberValue);
          AOut.Record(rtNumber, d);
          break;
        case cctDateTime:
          TOut::F64To(d, ExcelSerialOf(cell.DateTimeValue));
          AOut.Record(rtNumber, d);
          break;
        case cctUTF8String:
          if (FBiff5) {
            TextTo(d, cell.UTF8StringValue, true, 255);
            AOut.Record(rtLabel, d);
            break;
          }
          TOut::U32To(d, FStringIndex.at(cell.UTF8StringValue));
          AOut.Record(rtLabelSST, d);
          break;
        case cctBool:
          TOut::U8To(d, cell.BoolValue ? 1 : 0);
          TOut::U8To(d, 0);
          AOut.Record(rtBoolErr, d);
          break;
        case cctError: {
          TOut::U8To(d, kErrorCodeOf[cell.ErrorValue]);
          TOut::U8To(d, 1);
          AOut.Record(rtBoolErr, d);
          break;
        }
        default:
          AOut.Record(rtBlank, d);
          break;
      }
    }
    if (FBiff5) {
      WriteTextNotes(AOut, ASheet, *FEncoding, kMaxRows);
      d.clear();
      for (Word v : {0x06B6, 0, 0, 0x40, 0}) TOut::U16To(d, v);
      AOut.Record(rtWindow2, d);
      AOut.Record(rtEOF, "");
      return;
    }
    WriteComments(AOut, ASheet);
    const auto& merges = ASheet.MergedRanges();
    for (std::size_t i = 0; i < merges.size(); i += 1000) {
      d.clear();
      const std::size_t n = std::min<std::size_t>(1000, merges.size() - i);
      TOut::U16To(d, static_cast<Word>(n));
      for (std::size_t k = i; k < i + n; ++k) {
        const TsCellRange& m = merges[k];
        TOut::U16To(d, static_cast<Word>(std::min<LongWord>(m.Row1, kMaxRows - 1)));
        TOut::U16To(d, static_cast<Word>(std::min<LongWord>(m.Row2, kMaxRows - 1)));
        TOut::U16To(d, static_cast<Word>(std::min<LongWord>(m.Col1, kMaxCols - 1)));
        TOut::U16To(d, static_cast<Word>(std::min<LongWord>(m.Col2, kMaxCols - 1)));
      }
      AOut.Record(rtMergedCells, d);
    }
    WriteHyperlinks(AOut, ASheet);
    d.clear();
    for (Word v : {0x06B6, 0, 0, 0x40, 0, 0, 0, 0}) TOut::U16To(d, v);
    TOut::U16To(d, 0);
    AOut.Record(rtWindow2, d);
    AOut.Record(rtEOF, "");
  }

  const TsWorkbook& FBook;
  std::vector<TsCellFormat> FFormats;
  std::map<AnsiString, Integer> FFormatIndex;
  std::map<AnsiString, LongWord> FStringIndex;
  std::vector<TsColor> FPalette;
  std::size_t FNextFree = 16;
  std::map<QWord, Word> FXFOf;
  Integer FDrawings = 0;
  bool FBiff5 = false;
  TOwned<TEncoding> FEncoding;
};

// An Excel 2 worksheet: the workbook's first worksheet, its texts in one
// code page.  Each cell carries its format in three bytes: one of the first
// four fonts (cells with further fonts take the default one), one of 64
// number formats, the horizontal alignment, thin borders and a shading.
class TBiff2Writer {
 public:
  explicit TBiff2Writer(const TsWorkbook& ABook) : FBook(ABook), FSheet(ABook.GetFirstWorksheet()) {}

  AnsiString Write() {
    FEncoding.reset(WorkbookCodePage(FBook, FSheet));
    FFontSlots.push_back(0);
    FFormats.emplace_back("General");
    if (FSheet)
      for (const auto& [key, cell] : FSheet->Cells()) {
        const TsCellFormat& f = cell.Format;
        if (f.UsedFormattingFields.Contains(uffFont) && f.FontIndex > 0 && FFontSlots.size() < 4 &&
            std::find(FFontSlots.begin(), FFontSlots.end(), f.FontIndex) == FFontSlots.end())
          FFontSlots.push_back(f.FontIndex);
        if (f.UsedFormattingFields.Contains(uffNumberFormat) && !f.NumberFormatStr.empty() && FFormats.size() < 64 &&
            std::find(FFormats.begin(), FFormats.end(), f.NumberFormatStr) == FFormats.end())
          FFormats.push_back(f.NumberFormatStr);
      }
    TOut out;
    AnsiString d;
    TOut::U16To(d, 0x0002);
    TOut::U16To(d, 0x0010);
    out.Record(0x0009, d);
    d.clear();
    TOut::U16To(d, static_cast<Word>(FEncoding->CodePage()));
    out.Record(rtCodepage, d);
    d.clear();
    TOut::U16To(d, 0);
    out.Record(rtDateMode, d);
    for (const Integer index : FFontSlots) {
      const TsFont* font = FBook.GetFont(index);
      d.clear();
      TOut::U16To(d, static_cast<Word>(std::clamp<long>(std::lround((font ? font->Size : 10) * 20), 20, 8191)));
      Word flags = 0;
      if (font && font->Style.Contains(fssBold)) flags |= 0x01;
      if (font && font->Style.Contains(fssItalic)) flags |= 0x02;
      if (font && font->Style.Contains(fssUnderline)) flags |= 0x04;
      if (font && font->Style.Contains(fssStrikeOut)) flags |= 0x08;
      TOut::U16To(d, flags);
      Text(d, font ? font->FontName : AnsiString("Arial"));
      out.Record(rtFont, d);
      // The colour, when it is one of the fixed palette's.
      Word colour = 0x7FFF;
      for (Word i = 0; font && i < 56; ++i)
        if (kDefaultPalette[i] == (font->Color & 0xFFFFFF) && HasColor(font->Color)) {
          colour = static_cast<Word>(i + 8);
          break;
        }
      d.clear();
      TOut::U16To(d, colour);
      out.Record(0x0045, d);
    }
    for (const AnsiString& format : FFormats) {
      d.clear();
      Text(d, format);
      out.Record(0x001E, d);
    }
    // The cell formats the cells name besides carrying them (other programs
    // go by these): the default one first.
    FXFs[0] = 0;
    if (FSheet)
      for (const auto& [key, cell] : FSheet->Cells()) FXFs.emplace(Attributes(cell), static_cast<Word>(FXFs.size()));
    std::vector<Word> xfs(FXFs.size());
    for (const auto& [attributes, index] : FXFs) xfs[index] = attributes;
    for (const Word attributes : xfs) {
      d.clear();
      TOut::U8To(d, static_cast<Byte>(attributes >> 14));  // the font
      TOut::U8To(d, 0);
      TOut::U8To(d, static_cast<Byte>(((attributes >> 8) & 0x3F) | 0x40));  // the number format, locked
      TOut::U8To(d, static_cast<Byte>(attributes & 0xFF));
      out.Record(0x0043, d);
    }
    if (FSheet) WriteSheet(out, *FSheet);
    out.Record(rtEOF, "");
    return out.Data();
  }

 private:
  static constexpr LongWord kRows = 16384;

  // A text with its count in a byte, at most 255 bytes in the code page.
  void Text(AnsiString& d, const AnsiString& AText) const {
    AnsiString bytes = FEncoding->GetBytes(AText);
    if (bytes.size() > 255) bytes.resize(255);
    TOut::U8To(d, static_cast<Byte>(bytes.size()));
    d += bytes;
  }

  // A cell record's start: its position and its three format bytes (the
  // first names the cell format; one numbered from 63 on follows an IXFE
  // record).
  void Cell(TOut& AOut, AnsiString& d, const TCell& ACell) const {
    const Word attributes = Attributes(ACell);
    Word xf = FXFs.at(attributes);
    if (xf >= 63) {
      AnsiString ixfe;
      TOut::U16To(ixfe, xf);
      AOut.Record(0x0044, ixfe);
      xf = 63;
    }
    TOut::U16To(d, static_cast<Word>(ACell.Row));
    TOut::U16To(d, static_cast<Word>(ACell.Col));
    TOut::U8To(d, static_cast<Byte>(xf));
    TOut::U8To(d, static_cast<Byte>(attributes >> 8));
    TOut::U8To(d, static_cast<Byte>(attributes & 0xFF));
  }

  // The second and third format bytes of a cell: its number format and font,
  // its alignment, borders and shading.
  Word Attributes(const TCell& ACell) const {
    const TsCellFormat& f = ACell.Format;
    const auto& u = f.UsedFormattingFields;
    Byte format = 0, font = 0;
    if (u.Contains(uffNumberFormat) && !f.NumberFormatStr.empty()) {
      const auto it = std::find(FFormats.begin(), FFormats.end(), f.NumberFormatStr);
      if (it != FFormats.end()) format = static_cast<Byte>(it - FFormats.begin());
    }
    if (u.Contains(uffFont)) {
      const auto it = std::find(FFontSlots.begin(), FFontSlots.end(), f.FontIndex);
      if (it != FFontSlots.end()) font = static_cast<Byte>(it - FFontSlots.begin());
    }
    Byte look = 0;
    if (u.Contains(uffHorAlign))
      look = f.HorAlignment == haLeft ? 1 : f.HorAlignment == haCenter ? 2 : f.HorAlignment == haRight ? 3 : 0;
    if (u.Contains(uffBorder)) {
      const std::pair<Byte, TsCellBorder> borders[] = {{0x08, cbWest}, {0x10, cbEast}, {0x20, cbNorth}, {0x40, cbSouth}};
      for (const auto& [bit, border] : borders)
        if (f.Border.Contains(border)) look |= bit;
    }
    if (u.Contains(uffBackground) && f.Background.Style != fsNoFill) look |= 0x80;
    return static_cast<Word>(((format | (font << 6)) << 8) | look);
  }

  void WriteSheet(TOut& AOut, const TsWorksheet& ASheet) const {
    AnsiString d;
    const bool empty = ASheet.GetCellCount() == 0;
    TOut::U16To(d, 0);
    TOut::U16To(d, static_cast<Word>(empty ? 0 : std::min<LongWord>(ASheet.GetLastRowIndex() + 1, kRows)));
    TOut::U16To(d, 0);
    TOut::U16To(d, static_cast<Word>(empty ? 0 : std::min<LongWord>(ASheet.GetLastColIndex() + 1, kMaxCols)));
    AOut.Record(0x0000, d);
    for (const auto& [col, width] : ASheet.ColWidths()) {
      if (col >= kMaxCols) continue;
      d.clear();
      TOut::U8To(d, static_cast<Byte>(col));
      TOut::U8To(d, static_cast<Byte>(col));
      TOut::U16To(d, static_cast<Word>(std::clamp<Double>(std::lround(width * 256.0), 0, 65535)));
      AOut.Record(0x0024, d);
    }
    const TsFont* font = FBook.GetDefaultFont();
    const Double points = font ? font->Size * 1.25 : 12.5;
    for (const auto& [row, height] : ASheet.RowHeights()) {
      if (row >= kRows) continue;
      d.clear();
      TOut::U16To(d, static_cast<Word>(row));
      TOut::U16To(d, 0);
      TOut::U16To(d, 0);
      TOut::U16To(d, static_cast<Word>(std::clamp<Double>(std::lround(height * points * 20), 0, 0x7FFF)));
      TOut::U16To(d, 0);
      TOut::U8To(d, 0);
      TOut::U16To(d, 0);
      AOut.Record(0x0008, d);
    }
    const TXlsTokenForm form{2, FEncoding.get()};
    for (const auto& [key, cell] : ASheet.Cells()) {
      if (cell.Row >= kRows || cell.Col >= kMaxCols) continue;
      d.clear();
      Cell(AOut, d, cell);
      AnsiString tokens;
      if (CellFormulaTokens(cell, tokens, form)) {
        // The value the cell keeps (a text in a STRING record after it),
        // the formula marked to be calculated again, its tokens.
        FormulaResultTo(d, cell);
        TOut::U8To(d, 0x01);
        TOut::U8To(d, static_cast<Byte>(tokens.size()));
        d += tokens;
        AOut.Record(rtFormula, d);
        if (cell.ContentType == cctUTF8String) {
          d.clear();
          Text(d, cell.UTF8StringValue);
          AOut.Record(0x0007, d);
        }
        continue;
      }
      switch (cell.ContentType) {
        case cctNumber:
          if (cell.NumberValue >= 0 && cell.NumberValue <= 65535 && cell.NumberValue == std::floor(cell.NumberValue) &&
              !std::signbit(cell.NumberValue)) {
            TOut::U16To(d, static_cast<Word>(cell.NumberValue));
            AOut.Record(0x0002, d);
          } else {
            TOut::F64To(d, cell.NumberValue);
            AOut.Record(0x0003, d);
          }
          break;
        case cctDateTime:
          TOut::F64To(d, ExcelSerialOf(cell.DateTimeValue));
          AOut.Record(0x0003, d);
          break;
        case cctUTF8String:
          Text(d, cell.UTF8StringValue);
          AOut.Record(0x0004, d);
          break;
        case cctBool:
          TOut::U8To(d, cell.BoolValue ? 1 : 0);
          TOut::U8To(d, 0);
          AOut.Record(0x0005, d);
          break;
        case cctError:
          TOut::U8To(d, kErrorCodeOf[cell.ErrorValue]);
          TOut::U8To(d, 1);
          AOut.Record(0x0005, d);
          break;
        default: AOut.Record(0x0001, d); break;
      }
    }
    WriteTextNotes(AOut, ASheet, *FEncoding, kRows);
  }

  const TsWorkbook& FBook;
  const TsWorksheet* FSheet;
  TOwned<TEncoding> FEncoding;
  std::vector<Integer> FFontSlots;  // the workbook's fonts of the file's fonts
  std::vector<AnsiString> FFormats;
  std::map<Word, Word> FXFs;  // the cell formats by their format bytes
};

// The stream in a new compound file, through libgsf.
AnsiString CompoundFileOf(const AnsiString& AStream, const char* AName = "Workbook") {
  const TGsfCalls& gsf = Gsf();
  GsfOutput* memory = gsf.OutputMemoryNew();
  GsfOutfile* ole = gsf.OutfileMsoleNew(memory);
  GsfOutput* child = gsf.OutfileNewChild(ole, AName, FALSE);
  const bool ok = gsf.OutputWrite(child, AStream.size(), reinterpret_cast<const guint8*>(AStream.data()));
  gsf.OutputClose(child);
  gsf.ObjectUnref(child);
  gsf.OutputClose(reinterpret_cast<GsfOutput*>(ole));
  gsf.ObjectUnref(ole);
  AnsiString result;
  if (ok) {
    const guint8* bytes = gsf.OutputMemoryGetBytes(reinterpret_cast<GsfOutputMemory*>(memory));
    result.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(gsf.OutputSize(memory)));
  }
  // Closing the compound file closed the memory it wrote to.
  gsf.ObjectUnref(memory);
  if (!ok) RaiseNew<EFPSpreadsheet>("The compound file of the workbook could not be written");
  return result;
}

}  // namespace

AnsiString XlsWorkbookStream(const AnsiString& AFile) { return ReadWorkbookStream(AFile); }

AnsiString XlsCompoundFile(const AnsiString& AStream) { return CompoundFileOf(AStream); }

void ReadXLS(TsWorkbook& ABook, const AnsiString& AData) {
  const AnsiString stream = ReadWorkbookStream(AData);
  TXlsReader reader(ABook, stream);
  reader.Read();
}

void ReadXLS2(TsWorkbook& ABook, const AnsiString& AData) { ReadBiff2(ABook, AData); }

AnsiString WriteXLS2(const TsWorkbook& ABook) { return TBiff2Writer(ABook).Write(); }

AnsiString WriteXLS(const TsWorkbook& ABook) { return CompoundFileOf(TXlsWriter(ABook).Write()); }

AnsiString WriteXLS5(const TsWorkbook& ABook) { return CompoundFileOf(TXlsWriter(ABook, true).Write(), "Book"); }

}  // namespace fpsheet_io
