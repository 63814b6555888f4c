// Writing Excel files: the workbook stream of Excel 97-2003 (BIFF8) and
// Excel 5 (BIFF5) in a compound file, and an Excel 2 (BIFF2) worksheet
// (xls.cpp says what the files hold).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/rtl/encoding.h"
#include "platform/sheet/xls_internal.h"
#include "platform/sheet/xlsformula.h"

namespace fpsheet_io::xls_detail {

namespace {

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

// The tokens of a cell's formula and the data after them (false: the cell
// has none).  A formula the file cannot hold is refused, naming the
// worksheet, the cell and what the file cannot hold (a formula too deeply
// nested naming its worksheet and cell): a formula never becomes a value
// alone.
bool CellFormulaTokens(const TsWorksheet& ASheet, const TCell& ACell, AnsiString& ATokens, AnsiString& AExtra,
                       const TXlsTokenForm& AForm) {
  if (!ACell.HasFormula()) return false;
  AnsiString why;
  try {
    if (XlsFormulaTokens(ACell.FormulaValue, ATokens, AExtra, why, AForm)) return true;
  } catch (const RaisedException& e) {
    RaiseNew<EFPSpreadsheet>("Worksheet \"" + ASheet.Name() + "\", cell " + TsWorksheet::CellPosToText(ACell.Row, ACell.Col) +
                             ": " + e.Object()->Message());
  }
  const char* file = AForm.Biff == 8 ? "Excel 97-2003" : AForm.Biff == 5 ? "Excel 5" : "Excel 2";
  RaiseNew<EFPSpreadsheet>("Worksheet \"" + ASheet.Name() + "\": the formula of the cell " +
                           TsWorksheet::CellPosToText(ACell.Row, ACell.Col) + " cannot be written to an " + file +
                           " file: it holds " + why);
}

// A worksheet whose cells, comments, hyperlinks or merges (ALinksAndMerges:
// the format has them) reach past the rows or columns of the format is
// refused, naming the worksheet, the first position outside and the limit:
// nothing is dropped on the way out.
void CheckSheetFits(const TsWorksheet& ASheet, LongWord ARows, const char* AFormat, bool ALinksAndMerges) {
  auto fits = [&](LongWord ARow, LongWord ACol, const char* AWhat) {
    if (ARow < ARows && ACol < kMaxCols) return;
    const bool row = ARow >= ARows;
    RaiseNew<EFPSpreadsheet>("Worksheet \"" + ASheet.Name() + "\": the " + AWhat + " " +
                             TsWorksheet::CellPosToText(ARow, ACol) + " is past the " +
                             std::to_string(row ? ARows : kMaxCols) + (row ? " rows" : " columns") + " an " + AFormat +
                             " file holds");
  };
  for (const auto& [key, cell] : ASheet.Cells()) fits(cell.Row, cell.Col, "cell");
  for (const auto& [key, text] : ASheet.Comments())
    fits(static_cast<LongWord>(key >> 32), static_cast<LongWord>(key & 0xFFFFFFFF), "comment at");
  if (!ALinksAndMerges) return;
  for (const auto& [key, link] : ASheet.Hyperlinks())
    fits(static_cast<LongWord>(key >> 32), static_cast<LongWord>(key & 0xFFFFFFFF), "hyperlink at");
  for (const TsCellRange& m : ASheet.MergedRanges()) fits(m.Row2, m.Col2, "merged range to");
}

// A worksheet whose name or a text cell is longer than the format holds is
// refused, naming the worksheet, the cell and the limit: texts of Excel
// 97-2003 count UTF-16 units (32767 a cell), those of Excel 5 and 2 the
// bytes of AEncoding (255 a cell); a worksheet's name holds 31 characters
// (ANamed: the format writes names).
void CheckTextsFit(const TsWorksheet& ASheet, const TEncoding* AEncoding, const char* AFormat, bool ANamed) {
  auto length = [&](const AnsiString& AText) {
    return AEncoding ? AEncoding->GetBytes(AText).size() : Utf8ToUtf16(AText).size();
  };
  auto refuse = [&](const std::string& AWhat, std::size_t ALimit) {
    RaiseNew<EFPSpreadsheet>("Worksheet \"" + ASheet.Name() + "\": " + AWhat + " is longer than the " +
                             std::to_string(ALimit) + " characters an " + AFormat + " file holds");
  };
  if (ANamed && Utf8ToUtf16(ASheet.Name()).size() > kMaxSheetName) refuse("the name", kMaxSheetName);
  const std::size_t limit = AEncoding ? 255 : 32767;
  for (const auto& [key, cell] : ASheet.Cells())
    if (cell.ContentType == cctUTF8String && !cell.HasFormula() && length(cell.UTF8StringValue) > limit)
      refuse("the text of the cell " + TsWorksheet::CellPosToText(cell.Row, cell.Col), limit);
}

// The 8 bytes of a FORMULA record that keep the cell's value: a number, or
// a kind (text, Boolean, error, none) with its value, ending in FF FF.
void FormulaResultTo(AnsiString& AOut, const TCell& ACell) {
  auto special = [&](Byte AKind, Byte AValue) {
    for (Byte v : {AKind, Byte(0), AValue, Byte(0), Byte(0), Byte(0), Byte(0xFF), Byte(0xFF)}) TOut::U8To(AOut, v);
  };
  switch (ACell.ContentType) {
    case cctNumber: TOut::F64To(AOut, ACell.NumberValue); break;
    case cctDateTime: TOut::F64To(AOut, FileSerialOf(ACell.DateTimeValue, FormatTextOf(ACell.Format))); break;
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
    for (const TsWorksheet* sheet = FBook.GetFirstWorksheet(); sheet; sheet = FBook.GetNextWorksheet(sheet))
      CheckSheetFits(*sheet, kMaxRows, FBiff5 ? "Excel 5" : "Excel 97-2003", !FBiff5);
    if (FBiff5) ChooseCodePage();
    for (const TsWorksheet* sheet = FBook.GetFirstWorksheet(); sheet; sheet = FBook.GetNextWorksheet(sheet)) {
      CheckTextsFit(*sheet, FBiff5 ? FEncoding.get() : nullptr, FBiff5 ? "Excel 5" : "Excel 97-2003", true);
      CheckDatesHaveSerials(*sheet, FBiff5 ? "an Excel 5 file" : "an Excel 97-2003 file");
    }
    CollectFormats();
    EncodeFormulas();
    TOut out;
    out.Record(rtBOF, Bof(0x0005, FBiff5));
    AnsiString d;
    TOut::U16To(d, FBiff5 ? static_cast<Word>(FEncoding->CodePage()) : 1200);
    out.Record(rtCodepage, d);
    d.clear();
    for (Word v : {0x0168, 0x001E, 0x3A98, 0x2328, 0x0038}) TOut::U16To(d, v);
    Word shown = 0;  // the worksheet the file opens on
    for (const TsWorksheet* sheet = FBook.GetFirstWorksheet(); sheet && sheet != ShownWorksheet(FBook);
         sheet = FBook.GetNextWorksheet(sheet))
      ++shown;
    for (Word v : {shown, Word(0), Word(1), Word(0x0258)}) TOut::U16To(d, v);
    if (AnyPanesProtected(FBook)) {
      AnsiString locked;
      TOut::U16To(locked, 1);
      out.Record(rtWindowProtect, locked);
    }
    out.Record(rtWindow1, d);
    d.clear();
    TOut::U16To(d, 0);
    out.Record(rtDateMode, d);
    WriteFonts(out);
    for (const auto& [text, index] : FFormatIndex) {
      d.clear();
      TOut::U16To(d, static_cast<Word>(index));
      TextTo(d, FileNumberFormat(text), !FBiff5, 255);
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
      TOut::U8To(d, WrittenHidden(FBook, *sheet) ? 1 : 0);  // visible or hidden
      TOut::U8To(d, 0);
      TextTo(d, sheet->Name(), false, kMaxSheetName);
      positions.push_back(out.Size() + 4);
      out.Record(rtBoundSheet, d);
    }
    if (!FBiff5) {
      WriteExternSheets(out);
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
            if (PortableFormatId(f.NumberFormatStr) < 0)
              FFormatIndex[f.NumberFormatStr] = 164 + static_cast<Integer>(FFormatIndex.size());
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
      if (const Integer id = PortableFormatId(f.NumberFormatStr); id >= 0) format = static_cast<Word>(id);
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
    // The diagonals: down (top left to bottom right), up; one line style
    // and colour for both, the up one's when both are drawn (as in XLSX).
    const bool down = u.Contains(uffBorder) && f.Border.Contains(cbDiagDown);
    const bool up = u.Contains(uffBorder) && f.Border.Contains(cbDiagUp);
    const TsCellBorder diagonal = up ? cbDiagUp : cbDiagDown;
    const LongWord b1 = line(cbWest) | (line(cbEast) << 4) | (line(cbNorth) << 8) | (line(cbSouth) << 12) |
                        (colour(cbWest) << 16) | (colour(cbEast) << 23) | (LongWord(down) << 30) | (LongWord(up) << 31);
    LongWord b2 = colour(cbNorth) | (colour(cbSouth) << 7) | (colour(diagonal) << 14) | (line(diagonal) << 21);
    Word fill = 0x40 | (0x41 << 7);
    if (u.Contains(uffBackground) && f.Background.Style != fsNoFill) {
      b2 |= LongWord(FillToFile(f.Background.Style)) << 26;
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
             (LongWord(FillToFile(f.Background.Style)) << 16);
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
            texts.push_back(&cell.UTF8StringValue.Str());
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
  void WriteFormula(TOut& AOut, AnsiString& d, const TCell& ACell, const AnsiString& ATokens,
                    const AnsiString& AExtra, const AnsiString& AArray = "") const {
    FormulaResultTo(d, ACell);
    TOut::U16To(d, 0x0002);
    TOut::U32To(d, 0);
    TOut::U16To(d, static_cast<Word>(ATokens.size()));
    d += ATokens;
    d += AExtra;
    AOut.Record(rtFormula, d);
    if (!AArray.empty()) AOut.Record(rtArray, AArray);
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
    if (ASheet.Options().Contains(soProtected)) {
      TOut::U16To(d, 1);
      AOut.Record(rtProtect, d);
      d.clear();
    }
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
    // Columns and rows with a size of their own or hidden.
    std::set<LongWord> cols(ASheet.HiddenCols());
    for (const auto& [col, width] : ASheet.ColWidths()) cols.insert(col);
    for (const LongWord col : cols) {
      if (col >= kMaxCols) continue;
      const auto width = ASheet.ColWidths().find(col);
      const Double chars = width != ASheet.ColWidths().end() ? width->second : ASheet.DefaultColWidth;
      d.clear();
      TOut::U16To(d, static_cast<Word>(col));
      TOut::U16To(d, static_cast<Word>(col));
      TOut::U16To(d, static_cast<Word>(std::clamp<Double>(std::lround(chars * 256.0), 0, 65535)));
      TOut::U16To(d, 15);
      TOut::U16To(d, ASheet.HiddenCols().count(col) ? 0x0001 : 0);
      TOut::U16To(d, 0);
      AOut.Record(rtColInfo, d);
    }
    const TsFont* font = FBook.GetDefaultFont();
    const Double points = font ? font->Size * 1.25 : 12.5;
    std::set<LongWord> rows(ASheet.HiddenRows());
    for (const auto& [row, height] : ASheet.RowHeights()) rows.insert(row);
    for (const LongWord row : rows) {
      if (row >= kMaxRows) continue;
      const auto height = ASheet.RowHeights().find(row);
      const bool custom = height != ASheet.RowHeights().end();
      const Double lines = custom ? height->second : ASheet.DefaultRowHeight;
      d.clear();
      TOut::U16To(d, static_cast<Word>(row));
      TOut::U16To(d, 0);
      TOut::U16To(d, 0);
      TOut::U16To(d, static_cast<Word>(std::clamp<Double>(std::lround(lines * points * 20), 0, 0x7FFF)));
      TOut::U32To(d, 0);
      TOut::U16To(d, static_cast<Word>(0x0100 | (custom ? 0x0040 : 0) | (ASheet.HiddenRows().count(row) ? 0x0020 : 0)));
      TOut::U16To(d, 0x000F);
      AOut.Record(rtRow, d);
    }
    // The cells, and the positions of array formulas that hold none.
    const std::vector<TsCellRange>& arrays = FArrays.at(&ASheet);
    std::map<QWord, const TCell*> arrayOnly;
    std::unordered_map<QWord, const TsCellRange*> arrayAt;
    for (const TsCellRange& a : arrays)
      for (LongWord r = a.Row1; r <= a.Row2; ++r)
        for (LongWord c = a.Col1; c <= a.Col2; ++c) {
          arrayAt[TsWorksheet::Key(r, c)] = &a;
          if (!ASheet.FindCell(r, c)) arrayOnly[TsWorksheet::Key(r, c)] = nullptr;
        }
    std::vector<TCell> blanks(arrayOnly.size());
    std::size_t blank = 0;
    for (auto& [key, cell] : arrayOnly) {
      blanks[blank].Row = static_cast<LongWord>(key >> 32);
      blanks[blank].Col = static_cast<LongWord>(key & 0xFFFFFFFF);
      cell = &blanks[blank++];
    }
    auto cells = ASheet.Cells().begin();
    auto more = arrayOnly.begin();
    for (;;) {
      const bool fromCells = cells != ASheet.Cells().end() && (more == arrayOnly.end() || cells->first < more->first);
      if (!fromCells && more == arrayOnly.end()) break;
      const TCell& cell = fromCells ? (cells++)->second : *(more++)->second;
      if (cell.Row >= kMaxRows || cell.Col >= kMaxCols) continue;
      d.clear();
      TOut::U16To(d, static_cast<Word>(cell.Row));
      TOut::U16To(d, static_cast<Word>(cell.Col));
      TOut::U16To(d, XFOf(cell.Format));
      // A cell of an array formula points to its first cell, whose ARRAY
      // record after it holds the formula.
      const auto found = arrays.empty() ? arrayAt.end() : arrayAt.find(TsWorksheet::Key(cell.Row, cell.Col));
      if (found != arrayAt.end()) {
        const TsCellRange* array = found->second;
        AnsiString exp;
        TOut::U8To(exp, 0x01);
        TOut::U16To(exp, static_cast<Word>(array->Row1));
        TOut::U16To(exp, static_cast<Word>(array->Col1));
        AnsiString record;
        if (cell.Row == array->Row1 && cell.Col == array->Col1) {
          const auto& [tokens, extra] = FFormulas.at(&cell);
          TOut::U16To(record, static_cast<Word>(array->Row1));
          TOut::U16To(record, static_cast<Word>(array->Row2));
          TOut::U8To(record, static_cast<Byte>(array->Col1));
          TOut::U8To(record, static_cast<Byte>(array->Col2));
          TOut::U16To(record, 0x0002);
          TOut::U32To(record, 0);
          TOut::U16To(record, static_cast<Word>(tokens.size()));
          record += tokens;
          record += extra;
        }
        WriteFormula(AOut, d, cell, exp, "", record);
        continue;
      }
      if (const auto tokens = FFormulas.find(&cell); tokens != FFormulas.end()) {
        WriteFormula(AOut, d, cell, tokens->second.first, tokens->second.second);
        continue;
      }
      switch (cell.ContentType) {
        case cctNumber:
          TOut::F64To(d, cell.NumberValue);
          AOut.Record(rtNumber, d);
          break;
        case cctDateTime:
          TOut::F64To(d, FileSerialOf(cell.DateTimeValue, FormatTextOf(cell.Format)));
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
      WriteWindow(AOut, ASheet);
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
    WriteWindow(AOut, ASheet);
    AOut.Record(rtEOF, "");
  }

  // The worksheet's window: grid lines, headers, frozen panes (and their
  // PANE record) and whether it is the one shown when the file opens (the
  // first shown is the selected one: several selected would open as a
  // group).
  void WriteWindow(TOut& AOut, const TsWorksheet& ASheet) const {
    const TsSheetOptions o = ASheet.Options();
    const bool frozen = o.Contains(soHasFrozenPanes) && (ASheet.LeftPaneWidth > 0 || ASheet.TopPaneHeight > 0);
    const Word cols = frozen ? static_cast<Word>(std::clamp<Integer>(ASheet.LeftPaneWidth, 0, static_cast<Integer>(kMaxCols) - 1)) : 0;
    const Word rows = frozen ? static_cast<Word>(std::clamp<Integer>(ASheet.TopPaneHeight, 0, static_cast<Integer>(kMaxRows) - 1)) : 0;
    Word window = 0x00B0;  // zeros shown, the default header colour, outline symbols
    if (o.Contains(soShowGridLines)) window |= 0x0002;
    if (o.Contains(soShowHeaders)) window |= 0x0004;
    if (frozen) window |= 0x0108;  // frozen, not split
    if (&ASheet == ShownWorksheet(FBook)) window |= 0x0600;
    AnsiString d;
    for (Word v : {window, Word(0), Word(0), Word(0x40), Word(0)}) TOut::U16To(d, v);
    if (!FBiff5)
      for (Word v : {Word(0), Word(0), Word(0), Word(0)}) TOut::U16To(d, v);
    AOut.Record(rtWindow2, d);
    if (!frozen) return;
    // The split (columns, rows), the first row and column of the far panes
    // and the active pane: the lower right, lower left or upper right.
    d.clear();
    for (Word v : {cols, rows, rows, cols}) TOut::U16To(d, v);
    TOut::U8To(d, cols && rows ? 0 : rows ? 2 : 1);
    TOut::U8To(d, 0);
    AOut.Record(rtPane, d);
  }

  // Every formula's tokens, before anything is written: a formula the file
  // cannot hold stops the writing; the worksheets and functions the
  // formulas name through the file's lists are gathered for them.  An
  // EXTERNSHEET entry stands for each worksheet (its number the entry's)
  // and, after them, for the add-in book of the Analysis ToolPak's
  // functions.
  void EncodeFormulas() {
    std::vector<const TsWorksheet*> sheets;
    for (const TsWorksheet* sheet = FBook.GetFirstWorksheet(); sheet; sheet = FBook.GetNextWorksheet(sheet))
      sheets.push_back(sheet);
    // The entries that one record holds.
    const std::size_t count = std::min<std::size_t>(sheets.size(), (kMaxRecord - 2) / 6 - 1);
    FTokenForm = {FBiff5 ? 5 : 8, FEncoding.get(), nullptr, nullptr, nullptr};
    if (!FBiff5) {
      FTokenForm.SheetIndex = [this, sheets, count](const AnsiString& AName, Word& AIndex) {
        for (std::size_t i = 0; i < count; ++i)
          if (AnsiSameText(sheets[i]->Name(), AName)) {
            AIndex = static_cast<Word>(i);
            FSheetEntries = count;
            return true;
          }
        return false;
      };
      // Over several worksheets: an entry of the first and last one each,
      // after the add-in book's.
      FTokenForm.SheetSpanIndex = [this, sheets, count](const AnsiString& AFirst, const AnsiString& ALast,
                                                        Word& AIndex) {
        std::size_t from = count, to = count;
        for (std::size_t i = 0; i < count; ++i) {
          if (AnsiSameText(sheets[i]->Name(), AFirst)) from = i;
          if (AnsiSameText(sheets[i]->Name(), ALast)) to = i;
        }
        if (from == count || to == count) return false;
        const std::pair<Word, Word> span(static_cast<Word>(std::min(from, to)), static_cast<Word>(std::max(from, to)));
        auto it = std::find(FSheetSpans.begin(), FSheetSpans.end(), span);
        if (it == FSheetSpans.end()) {
          if (count + 1 + FSheetSpans.size() >= (kMaxRecord - 2) / 6)
            RaiseNew<EFPSpreadsheet>("The formulas name more ranges of worksheets than an Excel 97-2003 file holds");
          it = FSheetSpans.insert(FSheetSpans.end(), span);
        }
        AIndex = static_cast<Word>(count + 1 + (it - FSheetSpans.begin()));
        FSheetEntries = count;
        return true;
      };
      FTokenForm.FunctionName = [this, count](const AnsiString& AName, bool AAddIn, Word& ASheetIndex,
                                              Word& ANameIndex) {
        std::vector<AnsiString>& list = AAddIn ? FAddIns : FFunctionNames;
        auto it = std::find(list.begin(), list.end(), AName);
        if (it == list.end()) it = list.insert(list.end(), AName);
        ANameIndex = static_cast<Word>(it - list.begin() + 1);
        ASheetIndex = static_cast<Word>(count);  // the add-in book's entry
      };
    }
    // (The file keeps a record for each cell of an array formula.)
    for (const TsWorksheet* sheet : sheets) {
      const char* file = FBiff5 ? "an Excel 5 file" : "an Excel 97-2003 file";
      std::vector<TsCellRange>& arrays = FArrays[sheet] = CheckArrayFormulas(*sheet, file, kMaxRows - 1, kMaxCols - 1);
      Int64 area = 0;
      for (const TsCellRange& a : arrays) area += Int64(a.Row2 - a.Row1 + 1) * (a.Col2 - a.Col1 + 1);
      if (area > MaxSheetCells)
        RaiseNew<EFPSpreadsheet>("Worksheet \"" + sheet->Name() + "\": its array formulas cover more than " +
                                 std::to_string(MaxSheetCells) + " cells, more than " + file + " is written with");
    }
    for (const TsWorksheet* sheet : sheets)
      for (const auto& [key, cell] : sheet->Cells()) {
        if (cell.Row >= kMaxRows || cell.Col >= kMaxCols) continue;
        AnsiString tokens, extra;
        if (CellFormulaTokens(*sheet, cell, tokens, extra, FTokenForm))
          FFormulas.emplace(&cell, std::make_pair(std::move(tokens), std::move(extra)));
      }
    if (!FAddIns.empty() || !FFunctionNames.empty()) FSheetEntries = count;
  }

  // The references of the formulas through the file's lists: the
  // workbook's own book (SUPBOOK) with an EXTERNSHEET entry for each
  // worksheet, the add-in book with the names of its functions
  // (EXTERNNAME), and a NAME record for each function called through a
  // name of the workbook ("_xlfn.IFERROR", a user's function).
  void WriteExternSheets(TOut& AOut) {
    if (FSheetEntries == 0 && FFunctionNames.empty() && FAddIns.empty()) return;
    AnsiString d;
    TOut::U16To(d, static_cast<Word>(FBook.GetWorksheetCount()));
    TOut::U16To(d, 0x0401);
    AOut.Record(rtSupBook, d);
    if (!FAddIns.empty()) {
      d.clear();
      TOut::U16To(d, 1);
      TOut::U16To(d, 0x3A01);
      AOut.Record(rtSupBook, d);
      for (const AnsiString& name : FAddIns) {
        d.clear();
        TOut::U16To(d, 0);
        TOut::U32To(d, 0);
        TOut::TextTo(d, name, false, 255);
        // (The add-in's functions have no formula: #REF!.)
        for (Byte v : {Byte(2), Byte(0), Byte(0x1C), Byte(0x17)}) TOut::U8To(d, v);
        AOut.Record(rtExternName, d);
      }
    }
    d.clear();
    TOut::U16To(d, static_cast<Word>(FSheetEntries + (FAddIns.empty() && FSheetSpans.empty() ? 0 : 1) +
                                     FSheetSpans.size()));
    for (std::size_t i = 0; i < FSheetEntries; ++i)
      for (Word v : {Word(0), static_cast<Word>(i), static_cast<Word>(i)}) TOut::U16To(d, v);
    // (Without add-ins their place holds the first worksheet again.)
    if (!FAddIns.empty())
      for (Word v : {Word(1), Word(0xFFFE), Word(0xFFFE)}) TOut::U16To(d, v);
    else if (!FSheetSpans.empty())
      for (Word v : {Word(0), Word(0), Word(0)}) TOut::U16To(d, v);
    for (const auto& [first, last] : FSheetSpans)
      for (Word v : {Word(0), first, last}) TOut::U16To(d, v);
    AOut.Record(rtExternSheet, d);
    for (const AnsiString& name : FFunctionNames) {
      // A function (and a macro's procedure) of the workbook, without a formula.
      const std::u16string w = Utf8ToUtf16(name);
      d.clear();
      TOut::U16To(d, 0x000E);
      TOut::U8To(d, 0);
      TOut::U8To(d, static_cast<Byte>(std::min<std::size_t>(w.size(), 255)));
      TOut::U16To(d, 0);
      TOut::U16To(d, 0);
      TOut::U16To(d, 0);
      TOut::U32To(d, 0);
      TOut::U8To(d, 1);
      for (std::size_t k = 0; k < w.size() && k < 255; ++k) TOut::U16To(d, static_cast<Word>(w[k]));
      AOut.Record(rtName, d);
    }
  }

  const TsWorkbook& FBook;
  TXlsTokenForm FTokenForm;
  std::map<const TCell*, std::pair<AnsiString, AnsiString>> FFormulas;  // tokens and the data after them
  std::map<const TsWorksheet*, std::vector<TsCellRange>> FArrays;      // the array formulas of each worksheet
  std::size_t FSheetEntries = 0;  // EXTERNSHEET entries of worksheets
  std::vector<std::pair<Word, Word>> FSheetSpans;  // and of ranges of them, after the add-in book's
  std::vector<AnsiString> FAddIns, FFunctionNames;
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
    if (FSheet) CheckSheetFits(*FSheet, kRows, "Excel 2.1", false);
    FEncoding.reset(WorkbookCodePage(FBook, FSheet));
    if (FSheet) CheckTextsFit(*FSheet, FEncoding.get(), "Excel 2.1", false);
    if (FSheet) CheckDatesHaveSerials(*FSheet, "an Excel 2.1 file");
    // The writer keeps array formulas in Excel 97-2003 and Excel 5 files.
    if (FSheet)
      if (const auto arrays = CheckArrayFormulas(*FSheet, "an Excel 2 file", kRows - 1, kMaxCols - 1); !arrays.empty())
        RaiseNew<EFPSpreadsheet>("Worksheet \"" + FSheet->Name() + "\": the array formula of " +
                                 TsWorksheet::CellPosToText(arrays[0].Row1, arrays[0].Col1) +
                                 " cannot be written to an Excel 2 file, which the writer keeps in Excel 97-2003 "
                                 "and Excel 5 files alone");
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
      Text(d, FileNumberFormat(format));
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
    const TXlsTokenForm form{2, FEncoding.get(), nullptr, nullptr, nullptr};
    for (const auto& [key, cell] : ASheet.Cells()) {
      if (cell.Row >= kRows || cell.Col >= kMaxCols) continue;
      d.clear();
      Cell(AOut, d, cell);
      AnsiString tokens, extra;
      if (CellFormulaTokens(ASheet, cell, tokens, extra, form)) {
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
          TOut::F64To(d, FileSerialOf(cell.DateTimeValue, FormatTextOf(cell.Format)));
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

}  // namespace

}  // namespace fpsheet_io::xls_detail

namespace fpsheet_io {

AnsiString WriteXLS2(const TsWorkbook& ABook) { return xls_detail::TBiff2Writer(ABook).Write(); }

AnsiString WriteXLS(const TsWorkbook& ABook) {
  return xls_detail::CompoundFileOf(xls_detail::TXlsWriter(ABook).Write());
}

AnsiString WriteXLS5(const TsWorkbook& ABook) {
  return xls_detail::CompoundFileOf(xls_detail::TXlsWriter(ABook, true).Write(), "Book");
}

}  // namespace fpsheet_io
