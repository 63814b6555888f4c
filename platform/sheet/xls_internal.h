// What the reader and the writer of Excel files (xls_read.cpp, xls_write.cpp)
// share: the record types and limits of the BIFF streams, the texts' UTF-16
// form, the line styles and the default palette of the files, and the
// compound file (OLE2 storage) that holds an Excel 97-2003 or Excel 5
// workbook stream (xls.cpp, through libgsf).
#pragma once

#include <string>
#include <string_view>

#include "platform/sheet/fpsheetio.h"

namespace fpsheet_io::xls_detail {

// --- Records ----------------------------------------------------------------------------------

enum : Word {
  rtFormula = 0x0006, rtEOF = 0x000A, rtDateMode = 0x0022, rtFont = 0x0031, rtContinue = 0x003C,
  rtWindow1 = 0x003D, rtCodepage = 0x0042, rtColInfo = 0x007D, rtBoundSheet = 0x0085, rtPalette = 0x0092,
  rtMulRK = 0x00BD, rtXF = 0x00E0, rtMergedCells = 0x00E5, rtSST = 0x00FC, rtLabelSST = 0x00FD,
  rtBlank = 0x0201, rtDimensions = 0x0200, rtNumber = 0x0203, rtLabel = 0x0204, rtBoolErr = 0x0205,
  rtString = 0x0207, rtRow = 0x0208, rtWindow2 = 0x023E, rtPane = 0x0041, rtProtect = 0x0012, rtWindowProtect = 0x0019, rtRK = 0x027E, rtStyle = 0x0293, rtFormat = 0x041E,
  rtBOF = 0x0809, rtExternSheet = 0x0017, rtExternName = 0x0023, rtName = 0x0018, rtArray = 0x0221, rtShrFmla = 0x04BC, rtSupBook = 0x01AE, rtHLink = 0x01B8, rtHLinkTooltip = 0x0800,
  rtRString = 0x00D6, rtNote = 0x001C, rtObj = 0x005D, rtTxo = 0x01B6, rtMsoDrawing = 0x00EC, rtMsoDrawingGroup = 0x00EB
};
// The class of a hyperlink and of its two kinds of target.
inline constexpr unsigned char kStdLinkClsid[16] = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                                    0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
inline constexpr unsigned char kUrlMonikerClsid[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                                       0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
inline constexpr unsigned char kFileMonikerClsid[16] = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
inline constexpr std::size_t kMaxRecord = 8224;
inline constexpr std::size_t kMaxStream = std::size_t(512) << 20;
inline constexpr LongWord kMaxRows = 65536, kMaxCols = 256;
inline constexpr std::size_t kMaxSheetName = 31;  // characters of a worksheet's name

// UTF-16 code units as UTF-8 (unpaired surrogates become U+FFFD), and back.
AnsiString Utf16ToUtf8(const std::u16string& AText);
std::u16string Utf8ToUtf16(std::string_view AText);

// The line styles of the file, in its order, and back.
inline constexpr TsLineStyle kLineOfFile[] = {
    lsThin,       lsThin,    lsMedium,        lsDashed,     lsDotted,           lsThick,       lsDouble, lsHair,
    lsMediumDash, lsDashDot, lsMediumDashDot, lsDashDotDot, lsMediumDashDotDot, lsSlantDashDot};
Byte LineToFile(TsLineStyle AStyle);
// The fill patterns of the file (Excel 97-2003 and Excel 5), in its order
// (that of XLSX's pattern names), and back.
inline constexpr TsFillStyle kFillOfFile[] = {
    fsNoFill,         fsSolidFill,          fsGray50,           fsGray75,        fsGray25,
    fsStripeHor,      fsStripeVert,         fsStripeDiagDown,   fsStripeDiagUp,  fsThickHatchDiag,
    fsHatchDiag,      fsThinStripeHor,      fsThinStripeVert,   fsThinStripeDiagDown, fsThinStripeDiagUp,
    fsThinHatchHor,   fsThinHatchDiag,      fsGray12,           fsGray6};
Byte FillToFile(TsFillStyle AStyle);

// The default colours of the palette's 56 entries (index 8 on).
inline constexpr TsColor kDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000080, 0x008000,
    0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080, 0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC,
    0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC, 0x800000, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x800080, 0x000080,
    0x808000, 0xFF0000, 0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99, 0xCC99FF, 0xFF99CC, 0x99CCFF,
    0xFF6633, 0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666, 0x969696, 0x663300, 0x669933,
    0x003300, 0x003333, 0x003399, 0x663399, 0x993333, 0x333333};

// The workbook stream ("Workbook", else "Book") of a compound file.
AnsiString ReadWorkbookStream(const AnsiString& AData);
// The stream in a new compound file under AName.
AnsiString CompoundFileOf(const AnsiString& AStream, const char* AName = "Workbook");

}  // namespace fpsheet_io::xls_detail
