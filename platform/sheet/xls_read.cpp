// Reading Excel files: the records of an Excel 97-2003 (BIFF8) or Excel 5
// (BIFF5) workbook stream, and an Excel 2 (BIFF2) file of records alone
// (xls.cpp says what the files hold).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/rtl/encoding.h"
#include "platform/sheet/xls_internal.h"
#include "platform/sheet/xlsformula.h"

namespace fpsheet_io::xls_detail {

namespace {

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
  if (keep.UsedFormattingFields.Contains(uffNumberFormat) && IsDateTimeFormat(keep.NumberFormatStr) &&
      !SerialIsNoDay(AValue, keep.NumberFormatStr, ADate1904))
    ASheet->WriteDateTime(ARow, ACol, DateTimeOfFileSerial(AValue, keep.NumberFormatStr, ADate1904));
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

// The value of a BOOLERR record (an error when AIsError, else a Boolean) in
// a cell whose format is set; the format stays.
void WriteFileBoolErr(TsWorksheet* ASheet, Word ARow, Word ACol, TCell* ACell, Byte AValue, bool AIsError) {
  const TsCellFormat keep = ACell->Format;
  if (AIsError)
    ASheet->WriteErrorValue(ARow, ACol, ErrorOf(AValue));
  else
    ASheet->WriteBoolValue(ARow, ACol, AValue != 0);
  ACell->Format = keep;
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

// The tokens of a formula record (FORMULA, SHRFMLA, ARRAY) whose count of
// bytes is at ASizeAt (a byte in Excel 2, else a word), and the data after
// them; false when the record is shorter than its count.
bool RecordTokens(std::string_view ARecord, std::size_t ASizeAt, int ABiff, std::string_view& ATokens,
                  std::string_view& AExtra) {
  const std::size_t sizeBytes = ABiff < 4 ? 1 : 2;
  if (ARecord.size() < ASizeAt + sizeBytes) return false;
  std::size_t size = static_cast<unsigned char>(ARecord[ASizeAt]);
  if (sizeBytes == 2) size |= static_cast<std::size_t>(static_cast<unsigned char>(ARecord[ASizeAt + 1])) << 8;
  const std::size_t at = ASizeAt + sizeBytes;
  if (at + size > ARecord.size()) return false;
  ATokens = ARecord.substr(at, size);
  AExtra = ARecord.substr(at + size);
  return true;
}

// A cell's formula from its tokens, counted against the limits (names put
// in their places make it longer than its tokens); a formula this reader
// cannot say leaves the cell its value.
void SetFormulaText(TCell* ACell, std::string_view ATokens, const TXlsTokenForm& AForm, const TXlsFormulaSource& ASource,
                    TReadCount& ACount) {
  AnsiString text;
  if (XlsFormulaText(ATokens, ASource, text, AForm)) {
    CountBytes(ACount, text.size());
    ACell->FormulaValue = text;
    if (ACell->ContentType == cctEmpty) ACell->ContentType = cctFormula;
  }
}

// Whether a formula's text is one reference ("Лист!$A$1:$B$3"): a defined
// name's formula put in the place of the name needs no parentheses then.
bool IsOneReference(std::string_view AText) {
  bool quoted = false;
  for (char c : AText) {
    if (c == '\'') quoted = !quoted;
    else if (!quoted && std::strchr("+-*/^&=<>(),; {}\"%", c) && c != '\0') return false;
  }
  return !AText.empty();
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
    struct TSheetAt {
      AnsiString Name;
      LongWord At;
      bool Hidden;
    };
    std::vector<TSheetAt> sheets;
    std::vector<TsColor> palette(kDefaultPalette, kDefaultPalette + 56);
    std::vector<std::string_view> sst;
    bool inSST = false;
    while (FRecords.Next(rec)) {
      if (rec.Type != rtContinue) inSST = false;
      TBytes b(rec.Data, "workbook");
      switch (rec.Type) {
        case rtEOF: goto globalsDone;
        case rtDateMode: FDate1904 = b.U16() != 0; break;
        case rtWindowProtect: FLockWindows = b.U16() != 0; break;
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
          const Byte visibility = b.U8();  // 0 visible, 1 hidden, 2 very hidden
          const Byte kind = b.U8();
          const AnsiString name = Str(b, false);
          FSheetNames.push_back(name);
          if (kind == 0) sheets.push_back({name, at, (visibility & 3) != 0});
          if (sheets.size() > static_cast<std::size_t>(MaxWorksheets))
            ReadFail("The workbook has more than " + std::to_string(MaxWorksheets) + " worksheets");
          break;
        }
        case rtSupBook: {
          // The workbook's own is the one of 4 bytes, count and 0x0401; an
          // add-in's has 0x3A01.
          const Word count = rec.Data.size() == 4 ? b.U16() : 0, mark = rec.Data.size() == 4 ? b.U16() : 0;
          FBooks.push_back({count != 0 && mark == 0x0401, count == 1 && mark == 0x3A01, {}});
          break;
        }
        case rtExternName:
          // A name of the book before it: an add-in's function.
          if (!FBooks.empty()) {
            b.U16();
            b.U32();
            const std::size_t count = b.U8();
            FBooks.back().Names.push_back(FBiff5 ? Decode(b, count) : Utf16ToUtf8(b.Chars(count, b.U8() & 1)));
          }
          break;
        case rtName: {
          // A defined name, or the name of a function (flag 0x02).
          TDefinedName name;
          name.Flags = b.U16();
          b.U8();
          const std::size_t count = b.U8();
          const Word size = b.U16();
          b.Skip(8);
          name.Name = FBiff5 ? Decode(b, count) : Utf16ToUtf8(b.Chars(count, b.U8() & 1));
          b.Need(size);
          name.Tokens = b.Rest().substr(0, size);
          FNames.push_back(std::move(name));
          break;
        }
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
    if (!sst.empty())
      for (AnsiString& text : ReadSST(sst)) FStrings.emplace_back(std::move(text));
    FBook.Clear();
    MakeFonts();
    MakeFormats();
    for (const TSheetAt& sheet : sheets) ReadSheet(sheet.Name, sheet.At, sheet.Hidden);
    if (FLockWindows) ProtectPanes(FBook);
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
      if (border1 & 0x40000000) border(cbDiagDown, (border2 >> 21) & 0xF, (border2 >> 14) & 0x7F);
      if (border1 & 0x80000000) border(cbDiagUp, (border2 >> 21) & 0xF, (border2 >> 14) & 0x7F);
      if (!f.Border.Empty()) f.UsedFormattingFields.Include(uffBorder);
      const LongWord pattern = (border2 >> 26) & 0x3F;
      if (pattern != 0) {
        const TsColor fore = PaletteColor(fill & 0x7F, scTransparent);
        const TsColor back = PaletteColor((fill >> 7) & 0x7F, scTransparent);
        f.Background = {pattern < std::size(kFillOfFile) ? kFillOfFile[pattern] : fsGray50, fore, back};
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

  void ReadSheet(const AnsiString& AName, LongWord AOffset, bool AHidden) {
    TsWorksheet* sheet = FBook.AddWorksheet(AName.empty() ? "Sheet" + std::to_string(FBook.GetWorksheetCount() + 1) : AName);
    if (AHidden) sheet->IncludeOption(soHidden);
    FRecords.Seek(AOffset);
    TRecord rec;
    if (!FRecords.Next(rec) || rec.Type != rtBOF)
      ReadFail("The worksheet \"" + AName + "\" does not begin with a BOF record");
    FShared.clear();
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
          WriteFileBoolErr(sheet, r, c, Cell(sheet, r, c, xf), value, isError != 0);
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
          // A shared formula or an array's formula follows the record of its
          // first cell.
          TRecord shared;
          if (FRecords.Peek(shared) && (shared.Type == rtShrFmla || shared.Type == rtArray)) {
            FRecords.Next(shared);
            std::string_view tokens, extra;
            if (shared.Data.size() >= 6 &&
                RecordTokens(shared.Data, shared.Type == rtShrFmla ? 8 : 12, FBiff5 ? 5 : 8, tokens, extra)) {
              const Word row = static_cast<Word>(static_cast<Byte>(shared.Data[0]) | (static_cast<Byte>(shared.Data[1]) << 8));
              const Word last = static_cast<Word>(static_cast<Byte>(shared.Data[2]) | (static_cast<Byte>(shared.Data[3]) << 8));
              const Byte firstCol = static_cast<Byte>(shared.Data[4]), lastCol = static_cast<Byte>(shared.Data[5]);
              FShared[TsWorksheet::Key(row, firstCol)] = {shared.Type == rtArray, tokens, extra,
                                                          last >= row ? LongWord(last - row + 1) : 1,
                                                          lastCol >= firstCol ? LongWord(lastCol - firstCol + 1) : 1};
            }
          }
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
          // The formula's text from its tokens (a shared formula's, or an
          // array's for its first cell, which keeps the array's range: the
          // other cells of an array keep their values); one this reader
          // cannot say leaves the cell its value.
          std::string_view tokens, extra;
          const TSharedFormula* array = nullptr;
          if (!RecordTokens(rec.Data, 20, FBiff5 ? 5 : 8, tokens, extra)) break;
          if (!tokens.empty() && tokens[0] == 0x01 && tokens.size() >= 4) {
            const Word row = static_cast<Word>(static_cast<Byte>(tokens[1]) | (static_cast<Byte>(tokens[2]) << 8));
            const Byte col = static_cast<Byte>(tokens[3]);
            const auto it = FShared.find(TsWorksheet::Key(row, col));
            if (it == FShared.end() || (it->second.Array && (row != r || col != c))) break;
            tokens = it->second.Tokens;
            extra = it->second.Extra;
            if (it->second.Array) array = &it->second;
          }
          SetFormulaText(cell, tokens, {FBiff5 ? 5 : 8, FEncoding.get(), nullptr, nullptr, nullptr}, Source(r, c, extra), FCells);
          if (array && cell->HasFormula()) {
            cell->ArrayRows = array->Rows;
            cell->ArrayCols = array->Cols;
          }
          break;
        }
        case rtColInfo: {
          const Word first = b.U16(), last = b.U16(), width = b.U16();
          b.U16();
          const bool hidden = (b.U16() & 0x0001) != 0;
          if (first < kMaxCols && last >= first)
            for (Word c = first; c <= std::min<Word>(last, kMaxCols - 1); ++c) {
              sheet->WriteColWidth(c, static_cast<Single>(width) / 256.0f);
              if (hidden) sheet->HideCol(c);
            }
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
          if (flags & 0x20) sheet->HideRow(r);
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
            CountBytes(FCells, text.size());  // (notes may share one text object)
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
        case rtProtect:
          if (b.U16() != 0) sheet->IncludeOption(soProtected);
          break;
        case rtWindow2: {
          // Grid lines, headers, frozen panes (whose split the PANE record after it says).
          const Word flags = b.U16();
          if (!(flags & 0x0002)) sheet->ExcludeOption(soShowGridLines);
          if (!(flags & 0x0004)) sheet->ExcludeOption(soShowHeaders);
          if (flags & 0x0008) sheet->IncludeOption(soHasFrozenPanes);
          break;
        }
        case rtPane:
          if (sheet->Options().Contains(soHasFrozenPanes)) {
            const Word cols = b.U16(), rows = b.U16();
            sheet->LeftPaneWidth = std::min<Integer>(cols, kMaxCols);
            sheet->TopPaneHeight = rows;
          }
          break;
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
    if (e.Book >= FBooks.size() || !FBooks[e.Book].Internal || e.First >= FSheetNames.size()) return false;
    AName = FSheetNames[e.First];
    // Over several worksheets: "Jan:Feb", which formulas quote as one
    // ("'Jan:Feb'!A1").
    if (e.Last != e.First) {
      if (e.Last >= FSheetNames.size() || e.Last < e.First) return false;
      AName += ":" + FSheetNames[e.Last];
    }
    return true;
  }

  // What a formula's tokens say beyond themselves: worksheets, names (a
  // defined name's formula in its place, at most 8 names deep), the
  // functions of add-ins, the cell of a shared formula.
  TXlsFormulaSource Source(LongWord ARow, LongWord ACol, std::string_view AExtra, int ADepth = 0) const {
    TXlsFormulaSource source;
    source.SheetOf = [this](Word AIndex, AnsiString& AName) { return SheetOf(AIndex, AName); };
    source.NameText = [this, ADepth](Word AIndex, AnsiString& AText) { return NameText(AIndex, AText, ADepth); };
    source.ExternName = [this, ADepth](Word ASheetIndex, Word AIndex, AnsiString& AName) {
      if (ASheetIndex >= FExternSheets.size()) return false;
      const Word book = FExternSheets[ASheetIndex].Book;
      // Through the workbook's own book: its NAME records ("_xlfn.SUMIFS").
      if (book < FBooks.size() && FBooks[book].Internal) return NameText(AIndex, AName, ADepth);
      if (book >= FBooks.size() || !FBooks[book].AddIn || AIndex == 0 || AIndex > FBooks[book].Names.size()) return false;
      AName = FunctionNameOfFile(FBooks[book].Names[AIndex - 1]);
      return true;
    };
    source.Row = ARow;
    source.Col = ACol;
    source.Extra = AExtra;
    return source;
  }
  // A name's text, made once (names of names at most 8 deep, the text at
  // most 8 KiB: a name is no way to make huge formulas of a small file).
  bool NameText(Word AIndex, AnsiString& AText, int ADepth) const {
    if (AIndex == 0 || AIndex > FNames.size() || ADepth >= 8) return false;
    const TDefinedName& name = FNames[AIndex - 1];
    if (name.Made) {
      AText = name.Text;
      return name.Known;
    }
    if (name.Flags & 0x0020) return false;  // a built-in name (a print area...)
    // A function's name, or one without a formula (a user's function), or
    // a later function's "_xlfn." name whatever formula it holds (#NAME?).
    AnsiString text;
    bool known;
    if ((name.Flags & 0x0002) || name.Tokens.empty() || SameText(name.Name.substr(0, 6), "_xlfn.")) {
      text = FunctionNameOfFile(name.Name);
      known = !text.empty();
    } else {
      name.Made = true;  // (a name that names itself names nothing)
      known = XlsFormulaText(name.Tokens, Source(0, 0, {}, ADepth + 1), text,
                             {FBiff5 ? 5 : 8, FEncoding.get(), nullptr, nullptr, nullptr}) &&
              text.size() <= 8192;
      if (known && !IsOneReference(text)) text = "(" + text + ")";
    }
    name.Made = true;
    name.Known = known;
    name.Text = known ? text : AnsiString();
    AText = name.Text;
    return known;
  }

  TsWorkbook& FBook;
  TRecordReader FRecords;
  bool FDate1904 = false, FLockWindows = false;
  std::vector<std::string_view> FontRecords, XFRecords;
  std::vector<Integer> FFontIndex;
  std::map<Integer, AnsiString> FFormats;
  std::vector<TsColor> FPalette;
  std::vector<TXlsXF> FXF;
  std::vector<TsText> FStrings;  // each held once for all the cells that show it
  TReadCount FCells;
  struct TExternSheet {
    Word Book, First, Last;
  };
  std::vector<TExternSheet> FExternSheets;
  struct TBook {
    bool Internal, AddIn;
    std::vector<AnsiString> Names;  // an add-in's functions
  };
  std::vector<TBook> FBooks;  // SUPBOOK records
  struct TDefinedName {
    Word Flags = 0;
    AnsiString Name;
    std::string_view Tokens;
    mutable bool Made = false, Known = false;  // the text below made (Known: it could be)
    mutable AnsiString Text;
  };
  std::vector<TDefinedName> FNames;
  // The shared formulas and arrays' formulas of the worksheet being read,
  // by their first cell.
  struct TSharedFormula {
    bool Array;
    std::string_view Tokens, Extra;
    LongWord Rows = 1, Cols = 1;  // of an array
  };
  std::map<QWord, TSharedFormula> FShared;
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
  TReadCount cellCount;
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
        WriteFileBoolErr(sheet, r, c, x, value, isError != 0);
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
        std::string_view tokens, extra;
        if (RecordTokens(rec.Data, 16, 2, tokens, extra))
          SetFormulaText(x, tokens, {2, encoding.get(), nullptr, nullptr, nullptr}, TXlsFormulaSource{}, cellCount);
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

}  // namespace

}  // namespace fpsheet_io::xls_detail

namespace fpsheet_io {

void ReadXLS(TsWorkbook& ABook, const AnsiString& AData) {
  const AnsiString stream = xls_detail::ReadWorkbookStream(AData);
  xls_detail::TXlsReader reader(ABook, stream);
  reader.Read();
}

void ReadXLS2(TsWorkbook& ABook, const AnsiString& AData) { xls_detail::ReadBiff2(ABook, AData); }

}  // namespace fpsheet_io
