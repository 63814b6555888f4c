// The spreadsheet model: workbooks of worksheets of cells, with the
// fpspreadsheet pack's names (TsWorkbook, TsWorksheet, TsFont, TCell and
// the Ts... enumerations) so that scripts written for that pack run.
//
// A worksheet keeps its cells by (row, column), both zero-based, in row
// order.  A cell holds one value (number, text, date-time, Boolean, error
// or nothing), optionally the text of a formula (a formula written without
// a value is a cctFormula cell; one read from a file keeps its file's cached
// value; CalcFormulas gives each its calculated value) and its format.  Its texts (value,
// formula, number format) are TsText: copies of a cell and the cells of a
// file's shared string hold one text.  Comments and
// hyperlinks are kept by position beside the cells, merged ranges as a
// list.
//
// Units: row heights are kept in lines of the default font, column widths
// in characters of it (the units the script members use); a file's units
// are converted when it is read and written (points = lines * 1.25 * the
// default font's size; 1 character = 0.2 cm in OpenDocument files).
// Colours are TsColor, $00BBGGRR (red is $0000FF), with scTransparent and
// scNotDefined for no colour.  Dates are TDateTime values (days since
// 1899-12-30), which are also the serial numbers of spreadsheet files.
//
// Files: XLSX (OOXML), ODS (OpenDocument), XLS (BIFF8), Excel 2003 XML,
// HTML, the two wiki tables and CSV; Excel 2 and 5 raise EFPSpreadsheet
// naming the format.  Reading is defensive (see fpsheetio.h for the limits).
#pragma once

#include <array>
#include <atomic>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/classes/classes.h"
#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/rtti.h"
#include "platform/rtl/types.h"

VP_EXCEPTION(EFPSpreadsheet, Exception)
VP_EXCEPTION(EFPSpreadsheetReader, EFPSpreadsheet)

using TsColor = LongWord;
inline constexpr TsColor scBlack = 0x000000;
inline constexpr TsColor scWhite = 0xFFFFFF;
inline constexpr TsColor scRed = 0x0000FF;
inline constexpr TsColor scNotDefined = 0x40000000;
inline constexpr TsColor scTransparent = 0x20000000;
using TsSpreadFormatID = Integer;
inline constexpr TsSpreadFormatID sfidUnknown = -1;

VP_ENUM(TCellContentType, cctEmpty, cctFormula, cctNumber, cctUTF8String, cctDateTime, cctBool, cctError)
VP_ENUM(TsUsedFormattingField, uffTextRotation, uffFont, uffBorder, uffBackground, uffNumberFormat, uffWordWrap,
        uffHorAlign, uffVertAlign, uffBiDi, uffProtection)
using TsUsedFormattingFields = TSet<TsUsedFormattingField>;
VP_SET_TYPE(TsUsedFormattingFields, TsUsedFormattingField)
VP_ENUM(TsNumberFormat, nfGeneral, nfFixed, nfFixedTh, nfExp, nfPercentage, nfFraction, nfCurrency, nfCurrencyRed,
        nfShortDateTime, nfShortDate, nfLongDate, nfShortTime, nfLongTime, nfShortTimeAM, nfLongTimeAM, nfDayMonth,
        nfMonthYear, nfTimeInterval, nfText, nfCustom)
VP_ENUM(TsTextRotation, trHorizontal, rt90DegreeClockwiseRotation, rt90DegreeCounterClockwiseRotation, rtStacked)
VP_ENUM(TsHorAlignment, haDefault, haLeft, haCenter, haRight)
VP_ENUM(TsVertAlignment, vaDefault, vaTop, vaCenter, vaBottom)
VP_ENUM(TsFontStyle, fssBold, fssItalic, fssStrikeOut, fssUnderline)
using TsFontStyles = TSet<TsFontStyle>;
VP_SET_TYPE(TsFontStyles, TsFontStyle)
VP_ENUM(TsFontPosition, fpNormal, fpSuperscript, fpSubscript)
VP_ENUM(TsCellBorder, cbNorth, cbWest, cbEast, cbSouth, cbDiagUp, cbDiagDown)
using TsCellBorders = TSet<TsCellBorder>;
VP_SET_TYPE(TsCellBorders, TsCellBorder)
VP_ENUM(TsLineStyle, lsThin, lsMedium, lsDashed, lsDotted, lsThick, lsDouble, lsHair, lsMediumDash, lsDashDot,
        lsMediumDashDot, lsDashDotDot, lsMediumDashDotDot, lsSlantDashDot)
VP_ENUM(TsSheetOption, soShowGridLines, soShowHeaders, soHasFrozenPanes, soHidden, soProtected, soPanesProtection,
        soAutoDetectCellType)
using TsSheetOptions = TSet<TsSheetOption>;
VP_SET_TYPE(TsSheetOptions, TsSheetOption)
VP_ENUM(TsPageOrientation, spoPortrait, spoLandscape)
VP_ENUM(TsSpreadsheetFormat, sfExcel2, sfExcel5, sfExcel8, sfExcelXML, sfOOXML, sfOpenDocument, sfCSV, sfHTML,
        sfWikiTable_Pipes, sfWikiTable_WikiMedia, sfUser)
VP_ENUM(TsFillStyle, fsNoFill, fsSolidFill, fsGray75, fsGray50, fsGray25, fsGray12, fsGray6, fsStripeHor,
        fsStripeVert, fsStripeDiagUp, fsStripeDiagDown, fsThinStripeHor, fsThinStripeVert, fsThinStripeDiagUp,
        fsThinStripeDiagDown, fsHatchDiag, fsThinHatchDiag, fsThickHatchDiag, fsThinHatchHor)
VP_ENUM(TsErrorValue, errOK, errEmptyIntersection, errDivideByZero, errWrongType, errIllegalRef, errWrongName,
        errOverflow, errArgError, errFormulaNotSupported)
VP_ENUM(TsPrintOption, poPrintGridLines, poPrintHeaders, poPrintPagesByRows, poMonochrome, poDraftQuality,
        poPrintCellComments, poDefaultOrientation, poUseStartPageNumber, poCommentsAtEnd, poHorCentered,
        poVertCentered, poDifferentOddEven, poDifferentFirst, poFitPages)
using TsPrintOptions = TSet<TsPrintOption>;

// The greatest row and column numbers a worksheet accepts (those of the
// XLSX format: 1 048 576 rows, 16 384 columns).
inline constexpr LongWord MaxSheetRow = 1048575;
inline constexpr LongWord MaxSheetCol = 16383;

// A text of a cell (its value, formula or number format) that copies
// share: a copy of a cell, a repeated cell of a file and the cells of one
// shared string of a file hold one text, kept while one of them holds it.
// It reads as the AnsiString it holds (empty when none); assigning makes a
// new text.
class TsText {
 public:
  TsText() = default;
  TsText(const AnsiString& AText) { Assign(AnsiString(AText)); }  // NOLINT: a text converts as it is
  TsText(AnsiString&& AText) { Assign(std::move(AText)); }        // NOLINT
  TsText(const char* AText) { Assign(AnsiString(AText)); }        // NOLINT
  TsText(const TsText& A) : FBlock(A.FBlock) {
    if (FBlock) FBlock->Refs.fetch_add(1, std::memory_order_relaxed);
  }
  TsText(TsText&& A) noexcept : FBlock(A.FBlock) { A.FBlock = nullptr; }
  TsText& operator=(TsText A) noexcept {
    std::swap(FBlock, A.FBlock);
    return *this;
  }
  ~TsText() { Release(); }

  const AnsiString& Str() const { return FBlock ? FBlock->Text : EmptyText(); }
  operator const AnsiString&() const { return Str(); }  // NOLINT
  operator std::string_view() const { return Str(); }   // NOLINT
  const char* c_str() const { return Str().c_str(); }
  const char* data() const { return Str().data(); }
  std::size_t size() const { return FBlock ? FBlock->Text.size() : 0; }
  bool empty() const { return !FBlock || FBlock->Text.empty(); }
  void clear() { *this = TsText(); }
  // Whether two texts are one held text (not only equal).
  bool SameAs(const TsText& A) const { return FBlock == A.FBlock; }

  friend bool operator==(const TsText& A, const TsText& B) { return A.FBlock == B.FBlock || A.Str() == B.Str(); }
  friend bool operator==(const TsText& A, const AnsiString& B) { return A.Str() == B; }
  friend bool operator==(const TsText& A, const char* B) { return A.Str() == B; }
  friend AnsiString operator+(const TsText& A, const AnsiString& B) { return A.Str() + B; }
  friend AnsiString operator+(const AnsiString& A, const TsText& B) { return A + B.Str(); }
  friend AnsiString operator+(const char* A, const TsText& B) { return A + B.Str(); }
  friend AnsiString operator+(const TsText& A, const char* B) { return A.Str() + B; }

 private:
  struct TBlock {
    std::atomic<LongWord> Refs{1};
    AnsiString Text;
  };
  static const AnsiString& EmptyText();
  void Assign(AnsiString&& AText) {
    if (!AText.empty()) FBlock = new TBlock{{1}, std::move(AText)};
  }
  void Release() {
    if (FBlock && FBlock->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete FBlock;
    FBlock = nullptr;
  }
  TBlock* FBlock = nullptr;
};
std::ostream& operator<<(std::ostream& AOut, const TsText& AText);

class TsFont : public TObject {
  VP_CLASS(TsFont, TObject)
 public:
  TsFont() = default;
  TsFont(AnsiString AName, Single ASize, TsFontStyles AStyle, TsColor AColor, TsFontPosition APos = fpNormal)
      : FontName(std::move(AName)), Size(ASize), Style(AStyle), Color(AColor), Position(APos) {}
  AnsiString FontName = "Arial";
  Single Size = 10;
  TsFontStyles Style;
  TsColor Color = scBlack;
  TsFontPosition Position = fpNormal;
  bool SameAs(const AnsiString& AName, Single ASize, TsFontStyles AStyle, TsColor AColor,
              TsFontPosition APos = fpNormal) const;
};

struct TsCellBorderStyle {
  TsLineStyle LineStyle = lsThin;
  TsColor Color = scBlack;
  bool operator==(const TsCellBorderStyle&) const = default;
};

struct TsFillPattern {
  TsFillStyle Style = fsNoFill;
  TsColor FgColor = scTransparent;  // the pattern's colour (the solid fill's colour)
  TsColor BgColor = scTransparent;
  bool operator==(const TsFillPattern&) const = default;
};

struct TsCellFormat {
  TsUsedFormattingFields UsedFormattingFields;
  Integer FontIndex = 0;
  TsTextRotation TextRotation = trHorizontal;
  TsHorAlignment HorAlignment = haDefault;
  TsVertAlignment VertAlignment = vaDefault;
  TsCellBorders Border;
  std::array<TsCellBorderStyle, 6> BorderStyles{};
  TsFillPattern Background;
  TsNumberFormat NumberFormat = nfGeneral;
  TsText NumberFormatStr;
  bool operator==(const TsCellFormat&) const = default;
};

namespace fpsheet_io {
struct TParsedFormula;
}

struct TCell {
  LongWord Row = 0;
  LongWord Col = 0;
  TCellContentType ContentType = cctEmpty;
  Double NumberValue = 0;
  TDateTime DateTimeValue = 0;
  TsText UTF8StringValue;
  bool BoolValue = false;
  TsErrorValue ErrorValue = errOK;
  TsText FormulaValue;  // without the leading "="
  TsCellFormat Format;
  // An array formula ("{=SUM(A1:A3*B1:B3)}") is kept in the first cell of
  // its range, which reaches ArrayRows rows and ArrayCols columns from it
  // (0: the formula is a plain one); the other cells of the range keep
  // their values alone.
  LongWord ArrayRows = 0, ArrayCols = 0;
  // The formula's tokens as moving rows and columns last read or left them
  // (kept for as long as their Text is the formula's).
  std::shared_ptr<const fpsheet_io::TParsedFormula> Parsed;
  bool HasFormula() const { return !FormulaValue.empty(); }
  bool IsArrayFormula() const { return ArrayRows != 0 && HasFormula(); }
};

struct TsCellRange {
  LongWord Row1 = 0, Col1 = 0, Row2 = 0, Col2 = 0;
  bool Contains(LongWord ARow, LongWord ACol) const {
    return ARow >= Row1 && ARow <= Row2 && ACol >= Col1 && ACol <= Col2;
  }
};

struct TsHyperlink {
  AnsiString Target;
  AnsiString Tooltip;
};

struct TsPageLayout {
  TsPageOrientation Orientation = spoPortrait;
  Double LeftMargin = 20, RightMargin = 20, TopMargin = 20, BottomMargin = 20;  // millimetres
  Double HeaderMargin = 10, FooterMargin = 10;
  Integer FitWidthToPages = 0, FitHeightToPages = 0;
  TsPrintOptions Options;
  void SetFitWidthToPages(Integer AValue);
  void SetFitHeightToPages(Integer AValue);
};

class TsWorkbook;
class TsWorkbookSource;

class TsBasicWorksheet : public TObject {
  VP_CLASS(TsBasicWorksheet, TObject)
};

class TsWorksheet : public TsBasicWorksheet {
  VP_CLASS(TsWorksheet, TsBasicWorksheet)
 public:
  TsWorksheet();
  ~TsWorksheet() override;

  TsWorkbook* Workbook() const { return FWorkbook; }
  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& AName);

  // Cells.
  TCell* FindCell(LongWord ARow, LongWord ACol);
  const TCell* FindCell(LongWord ARow, LongWord ACol) const;
  // The cell, added empty when there is none (a position outside the
  // worksheet's limits raises EFPSpreadsheet).
  TCell* GetCell(LongWord ARow, LongWord ACol);
  const std::map<QWord, TCell>& Cells() const { return FCells; }
  static QWord Key(LongWord ARow, LongWord ACol) { return (QWord(ARow) << 32) | ACol; }
  LongWord GetCellCount() const { return static_cast<LongWord>(FCells.size()); }
  LongWord GetLastRowIndex() const;
  LongWord GetLastColIndex() const;
  LongWord GetCellCountInRow(LongWord ARow) const;
  LongWord GetCellCountInCol(LongWord ACol) const;

  // Values.
  AnsiString ReadAsUTF8Text(LongWord ARow, LongWord ACol) const;
  static AnsiString ReadAsUTF8Text(const TCell& ACell, const TsWorkbook* AWorkbook);
  // NaN when the cell gives no number.
  Double ReadAsNumber(LongWord ARow, LongWord ACol) const;
  bool ReadAsDateTime(LongWord ARow, LongWord ACol, TDateTime& AResult) const;
  AnsiString ReadFormulaAsString(const TCell& ACell, bool ALocalized = false) const;
  void WriteBlank(LongWord ARow, LongWord ACol);
  void WriteBoolValue(LongWord ARow, LongWord ACol, bool AValue);
  void WriteNumber(LongWord ARow, LongWord ACol, Double AValue);
  void WriteNumber(LongWord ARow, LongWord ACol, Double AValue, TsNumberFormat AFormat,
                   const AnsiString& AFormatString);
  void WriteCurrency(LongWord ARow, LongWord ACol, Double AValue, TsNumberFormat AFormat, Integer ADecimals,
                     const AnsiString& ACurrencySymbol);
  void WriteCurrency(LongWord ARow, LongWord ACol, Double AValue, TsNumberFormat AFormat,
                     const AnsiString& AFormatString);
  void WriteDateTime(LongWord ARow, LongWord ACol, TDateTime AValue);
  void WriteDateTime(LongWord ARow, LongWord ACol, TDateTime AValue, const AnsiString& AFormatStr);
  void WriteUTF8Text(LongWord ARow, LongWord ACol, const AnsiString& AText);
  // (The text held once for this cell and the others that hold it.)
  void WriteUTF8Text(LongWord ARow, LongWord ACol, const TsText& AText);
  void WriteUTF8Text(LongWord ARow, LongWord ACol, const char* AText) { WriteUTF8Text(ARow, ACol, TsText(AText)); }
  void WriteErrorValue(LongWord ARow, LongWord ACol, TsErrorValue AValue);
  // A text as the value it reads as: a number, a percentage, a date, TRUE
  // or FALSE, a formula ("=..."), else text.
  void WriteCellValueAsString(LongWord ARow, LongWord ACol, const AnsiString& AValue);
  // AFormula with or without its leading "=".  A formula past Excel's
  // limits (kMaxFormulaLength characters, 255 arguments, functions nested
  // 64 levels deep) or one that does not read raises EFPSpreadsheet naming
  // the worksheet and the cell; the cell stays as it was.
  void WriteFormula(LongWord ARow, LongWord ACol, const AnsiString& AFormula, bool ALocalized = false);
  static constexpr std::size_t kMaxFormulaLength = 8192;
  // An array formula over the range, kept in its first cell (ARow1, ACol1);
  // the other cells keep their values.
  void WriteArrayFormula(LongWord ARow1, LongWord ACol1, LongWord ARow2, LongWord ACol2, const AnsiString& AFormula);
  // The range of the array formula that holds the position; false when none does.
  bool FindArrayFormula(LongWord ARow, LongWord ACol, TsCellRange& ARange) const;

  // Formats.
  void WriteNumberFormat(LongWord ARow, LongWord ACol, TsNumberFormat AFormat, const AnsiString& AFormatString = "");
  void WriteDecimals(LongWord ARow, LongWord ACol, Byte ADecimals);
  Integer WriteFont(LongWord ARow, LongWord ACol, const AnsiString& AFontName, Single AFontSize, TsFontStyles AStyle,
                    TsColor AColor, TsFontPosition APos = fpNormal);
  void WriteFont(LongWord ARow, LongWord ACol, Integer AFontIndex);
  Integer WriteFontColor(LongWord ARow, LongWord ACol, TsColor AColor);
  Integer WriteFontName(LongWord ARow, LongWord ACol, const AnsiString& AName);
  Integer WriteFontSize(LongWord ARow, LongWord ACol, Single ASize);
  Integer WriteFontStyle(LongWord ARow, LongWord ACol, TsFontStyles AStyle);
  void WriteBackground(LongWord ARow, LongWord ACol, TsFillStyle AStyle, TsColor APatternColor, TsColor ABgColor);
  void WriteBackgroundColor(LongWord ARow, LongWord ACol, TsColor AColor);
  TsColor ReadBackgroundColor(const TCell& ACell) const;
  void WriteBorders(LongWord ARow, LongWord ACol, TsCellBorders ABorders);
  void WriteBorderColor(LongWord ARow, LongWord ACol, TsCellBorder ABorder, TsColor AColor);
  void WriteBorderLineStyle(LongWord ARow, LongWord ACol, TsCellBorder ABorder, TsLineStyle AStyle);
  void WriteBorderStyle(LongWord ARow, LongWord ACol, TsCellBorder ABorder, TsLineStyle AStyle, TsColor AColor);
  void WriteHorAlignment(LongWord ARow, LongWord ACol, TsHorAlignment AValue);
  void WriteVertAlignment(LongWord ARow, LongWord ACol, TsVertAlignment AValue);
  void WriteTextRotation(LongWord ARow, LongWord ACol, TsTextRotation AValue);
  void WriteWordwrap(LongWord ARow, LongWord ACol, bool AValue);
  void WriteUsedFormatting(LongWord ARow, LongWord ACol, TsUsedFormattingFields AValue);
  const TsFont* ReadCellFont(const TCell& ACell) const;

  // A copy of a cell, its formula's relative references moved by the rows
  // and columns between the two cells as a paste moves them
  // (AMoveReferences false: the formula as it is, as a file's repeated
  // cells are).
  void CopyCell(LongWord AFromRow, LongWord AFromCol, LongWord AToRow, LongWord AToCol, TsWorksheet* AFromSheet,
                bool AMoveReferences = true);
  void CopyFormat(const TCell& AFrom, LongWord AToRow, LongWord AToCol);
  // Removes the cell (its value and format); with AKeepFormat only the value.
  void EraseCell(LongWord ARow, LongWord ACol, bool AKeepFormat = false);

  // Rows and columns.
  Single GetRowHeight(LongWord ARow) const;
  Single GetColWidth(LongWord ACol) const;
  void WriteRowHeight(LongWord ARow, Single AHeight);
  void WriteColWidth(LongWord ACol, Single AWidth);
  const std::map<LongWord, Single>& RowHeights() const { return FRowHeights; }
  const std::map<LongWord, Single>& ColWidths() const { return FColWidths; }
  Single CalcAutoRowHeight(LongWord ARow) const;
  // Hidden rows and columns (a file's, or the grid's: one sized to 0),
  // kept so that they are written hidden again; they keep their heights
  // and widths for when they are shown.  Changes of sizes and of what is
  // hidden reach the controls of the worksheet's source (scRowSize, scColSize).
  const std::set<LongWord>& HiddenRows() const { return FHiddenRows; }
  const std::set<LongWord>& HiddenCols() const { return FHiddenCols; }
  void HideRow(LongWord ARow);
  void HideCol(LongWord ACol);
  void ShowRow(LongWord ARow);
  void ShowCol(LongWord ACol);
  void DeleteRow(LongWord ARow);
  void DeleteCol(LongWord ACol);
  void InsertRow(LongWord ARow);
  void InsertCol(LongWord ACol);
  // A row's (column's) own height (width) and hidden state dropped: it
  // has the default size and shows; RemoveAllRows (RemoveAllCols) drops
  // every row's (column's).  Nothing moves.  The controls hear it
  // (scRowSize, scColSize; scRowsCleared, scColsCleared).
  void RemoveAllRows();
  void RemoveAllCols();
  void RemoveRow(LongWord ARow);
  void RemoveCol(LongWord ACol);
  // In lines and characters.
  Single DefaultRowHeight = 1;
  Single DefaultColWidth = 12;

  // Comments and hyperlinks.
  bool HasComment(LongWord ARow, LongWord ACol) const { return FComments.count(Key(ARow, ACol)) != 0; }
  AnsiString ReadComment(LongWord ARow, LongWord ACol) const;
  // An empty text removes the comment.
  void WriteComment(LongWord ARow, LongWord ACol, const AnsiString& AText);
  const std::map<QWord, AnsiString>& Comments() const { return FComments; }
  bool HasHyperlink(LongWord ARow, LongWord ACol) const { return FHyperlinks.count(Key(ARow, ACol)) != 0; }
  TsHyperlink ReadHyperlink(LongWord ARow, LongWord ACol) const;
  void WriteHyperlink(LongWord ARow, LongWord ACol, const AnsiString& ATarget, const AnsiString& ATooltip = "");
  void RemoveHyperlink(LongWord ARow, LongWord ACol) {
    if (FHyperlinks.erase(Key(ARow, ACol))) Noticed(ARow, ACol);
  }
  const std::map<QWord, TsHyperlink>& Hyperlinks() const { return FHyperlinks; }

  // Merged ranges: a range overlapping one already merged replaces it.
  void MergeCells(LongWord ARow1, LongWord ACol1, LongWord ARow2, LongWord ACol2);
  // "A1:C3" (a text that is no cell range raises EFPSpreadsheet).
  void MergeCells(const AnsiString& ARange);
  void UnmergeCells(LongWord ARow, LongWord ACol);
  bool IsMerged(LongWord ARow, LongWord ACol) const;
  bool FindMergedRange(LongWord ARow, LongWord ACol, LongWord& ARow1, LongWord& ACol1, LongWord& ARow2,
                       LongWord& ACol2) const;
  const std::vector<TsCellRange>& MergedRanges() const { return FMerges; }

  // Sheet state.  The options are 4 bytes (bit n: the option of ordinal n),
  // kept in the worksheet or, once KeepOptionsIn has been called, in the
  // bytes it names, whose owner the worksheet then keeps (the bindings hand
  // scripts the address of such storage, through which they write).
  TsSheetOptions Options() const;
  void SetOptions(TsSheetOptions AValue);
  void IncludeOption(TsSheetOption AOption) {
    TsSheetOptions o = Options();
    o.Include(AOption);
    SetOptions(o);
  }
  void ExcludeOption(TsSheetOption AOption) {
    TsSheetOptions o = Options();
    o.Exclude(AOption);
    SetOptions(o);
  }
  void KeepOptionsIn(TOwned<TObject> AOwner, Byte* ABytes);
  bool OptionsKeptOutside() const { return FOptionsOwner != nullptr; }
  Byte* OptionsBytes() const { return FOptionsAt; }
  TObject* OptionsOwner() const { return FOptionsOwner.get(); }
  // The frozen panes: the columns left of the split and the rows above
  // it.  A row (column) inserted above (left of) the split moves it down
  // (right), a frozen one deleted moves it back up (left); when the last
  // frozen row (column) is deleted the one that takes its place is frozen.
  Integer LeftPaneWidth = 0;
  Integer TopPaneHeight = 0;
  // The frozen panes (soHasFrozenPanes among the options) or the default
  // sizes (DefaultRowHeight, DefaultColWidth) were written directly: the
  // controls that show the worksheet take them (scLayout).
  void LayoutChanged();
  // The zoom the worksheet is shown with (1: 100 %); files hold it when
  // the workbook's WriteZoomFactor is set.
  Double ZoomFactor = 1.0;
  LongWord ActiveCellRow = 0;
  LongWord ActiveCellCol = 0;
  TsPageLayout PageLayout;

  // The text of a cell position ("B3").
  static AnsiString CellPosToText(LongWord ARow, LongWord ACol);

 private:
  friend class TsWorkbook;
  TCell* Touch(LongWord ARow, LongWord ACol);  // the cell, made when missing, for a new value
  void CheckFormula(LongWord ARow, LongWord ACol, const AnsiString& AText) const;
  void SetValueKind(TCell& ACell, TCellContentType AKind);
  // Moves the references to this worksheet in the formulas of the workbook
  // as a row (ARows) or column at AAt comes (AInsert) or goes.
  void MoveReferences(bool ARows, LongWord AAt, bool AInsert);
  // Tells the controls that show the worksheet that the cell at ARow, ACol
  // changed (its value, format, comment or link, or a merged range that
  // begins or ends there), after the change.
  void Noticed(LongWord ARow, LongWord ACol);
  // Tells the controls that show the worksheet that a row's (ARows) or
  // column's size or hidden state changed.
  void Sized(bool ARows, LongWord AIndex);
  // Tells them that a row (ARows) or column came (AInsert) or went at AAt,
  // after the frozen panes followed it (MovePanes).
  void Moved(bool ARows, LongWord AAt, bool AInsert);
  void MovePanes(bool ARows, LongWord AAt, bool AInsert);
  TsWorkbook* FWorkbook = nullptr;
  AnsiString FName;
  std::map<QWord, TCell> FCells;
  std::map<QWord, AnsiString> FComments;
  std::map<QWord, TsHyperlink> FHyperlinks;
  std::vector<TsCellRange> FMerges;
  std::map<LongWord, Single> FRowHeights;
  std::map<LongWord, Single> FColWidths;
  std::set<LongWord> FHiddenRows, FHiddenCols;
  Byte FOptionsBits[4] = {};
  Byte* FOptionsAt = FOptionsBits;
  TOwned<TObject> FOptionsOwner;
};

class TsBasicWorkbook : public TObject {
  VP_CLASS(TsBasicWorkbook, TObject)
};

class TsWorkbook : public TsBasicWorkbook {
  VP_CLASS(TsWorkbook, TsBasicWorkbook)
 public:
  TsWorkbook();
  ~TsWorkbook() override;

  // Worksheets (the workbook owns them).
  TsWorksheet* AddWorksheet(const AnsiString& AName);
  TsWorksheet* GetFirstWorksheet() const;
  TsWorksheet* GetLastWorksheet() const;
  TsWorksheet* GetNextWorksheet(const TsWorksheet* AWorksheet) const;
  TsWorksheet* GetWorksheetByIndex(Int64 AIndex) const;
  TsWorksheet* GetWorksheetByName(const AnsiString& AName) const;
  Integer GetWorksheetCount() const { return static_cast<Integer>(FSheets.size()); }
  Integer GetWorksheetIndex(const TsWorksheet* AWorksheet) const;
  void RemoveAllWorksheets();

  // Fonts; index 0 is the default font.
  Integer AddFont(const AnsiString& AName, Single ASize, TsFontStyles AStyle, TsColor AColor,
                  TsFontPosition APos = fpNormal);
  Integer FindFont(const AnsiString& AName, Single ASize, TsFontStyles AStyle, TsColor AColor,
                   TsFontPosition APos = fpNormal) const;
  Integer GetFontCount() const { return static_cast<Integer>(FFonts.size()); }
  TsFont* GetFont(Integer AIndex) const;
  TsFont* GetDefaultFont() const { return GetFont(0); }
  void InitFonts();
  void RemoveAllFonts();
  void SetDefaultFont(const AnsiString& AName, Single ASize);

  // Files and streams.  A format without reader or writer here raises
  // EFPSpreadsheet naming it.
  void ReadFromFile(const AnsiString& AFileName);  // format detected from the content
  void ReadFromFile(const AnsiString& AFileName, TsSpreadsheetFormat AFormat);
  void ReadFromStream(TStream* AStream, TsSpreadsheetFormat AFormat);
  void ReadFromBytes(const AnsiString& AData, TsSpreadsheetFormat AFormat);
  void WriteToFile(const AnsiString& AFileName, bool AOverwriteExisting = false);  // format by extension
  void WriteToFile(const AnsiString& AFileName, TsSpreadsheetFormat AFormat, bool AOverwriteExisting = false);
  void WriteToStream(TStream* AStream, TsSpreadsheetFormat AFormat);
  AnsiString WriteToBytes(TsSpreadsheetFormat AFormat);

  // Whether files get the worksheets' zoom (a workbook source's boWriteZoomFactor).
  bool WriteZoomFactor = false;

  // Empties the workbook (no worksheets, the default fonts).
  void Clear();

  // Formulas.  CalcFormulas gives every formula cell the value its formula
  // calculates (the cells keep their formulas).  A workbook that a workbook
  // source holds is calculated as the source's options say: with
  // boAutoCalc when the source takes it and, after cells changed, before a
  // value is read or the workbook written; with boCalcBeforeSaving before
  // it is written.  Other workbooks keep the values they were given.
  void CalcFormulas();
  void CalcIfChanged();
  bool AutoCalc() const;
  bool CalcBeforeSaving() const;
  void CellsChanged() { FCalcChanged = true; }

  // The format by extension (".xlsx" ...); false when unknown.
  static bool FormatFromFileName(const AnsiString& AFileName, TsSpreadsheetFormat& AFormat);
  // The format by content: a zip holding "xl/workbook.xml" (OOXML) or an
  // OpenDocument spreadsheet's "mimetype"; a compound file (BIFF);
  // anything else readable as text is CSV.
  static TsSpreadsheetFormat DetectFormat(const AnsiString& AData);
  static AnsiString FormatName(TsSpreadsheetFormat AFormat);

  // CSV settings.
  char CSVDelimiter = ';';
  char CSVQuoteChar = '"';
  // The code page of CSV files ("windows-1251", "cp866"...). Empty: UTF-8,
  // and a text that is no UTF-8 is read as Windows-1251 (what Russian
  // spreadsheet programs save); a UTF-16 byte order mark is honoured.
  AnsiString CSVEncoding;
  // The decimal separator of CSV numbers: '.', ',', or '\0' to read both
  // ("12,5" and "1 234,50" are numbers where the delimiter is no comma) and
  // write a point.
  char CSVDecimalSeparator = '\0';

 private:
  friend class TsWorksheet;
  friend class TsWorkbookSource;
  TsWorkbookSource* FCalcSource = nullptr;  // the source that holds the workbook
  void FontsChanged();  // the controls that show a worksheet hear it
  void Calculate();     // CalcFormulas without telling the controls
  void FormulasCalculated();  // the controls show the new values
  bool FCalcChanged = false, FCalculating = false;
  std::vector<std::unique_ptr<TsWorksheet>> FSheets;
  std::vector<std::unique_ptr<TsFont>> FFonts;
};

// The column name of a zero-based column index ("A", "Z", "AA" ...); empty
// for a negative index.
AnsiString GetColString(Integer AColIndex);
// "B3" -> row 2, column 1 ("$B$3" too); false for anything else.
bool ParseCellString(std::string_view AText, LongWord& ARow, LongWord& ACol);
// "A1:C3" or "A1".
bool ParseCellRangeString(std::string_view AText, LongWord& ARow1, LongWord& ACol1, LongWord& ARow2,
                          LongWord& ACol2);
// The format text of a number format with ADecimals decimals.
AnsiString BuildNumberFormatString(TsNumberFormat AFormat, Integer ADecimals = 2,
                                   const AnsiString& ACurrencySymbol = "");
// Whether a format text shows a date or time; and a time without a date: a
// time of day or a duration ("hh:mm", "[h]:mm:ss"), whose value is a count
// of days rather than a day.
bool IsDateTimeFormat(std::string_view AFormatStr);
bool IsTimeOnlyFormat(std::string_view AFormatStr);
// Whether a format text counts elapsed hours, minutes or seconds of a
// duration ("[h]:mm", "[mm]:ss", "[ss]") without a date.
bool IsElapsedFormat(std::string_view AFormatStr);
// The text a number format ("pos;neg;zero;text") shows for a number: "%"
// multiplies by 100, "# ?/?" is a fraction, "0.0E+0" an exponent, sections
// with conditions ("[<100]0.0;[>=100]0") are picked as Gnumeric picks them;
// false when the format cannot show it. ALikeText: "General" as TEXT writes
// it. And for a text, through the format's text section ("@"); false when
// it has none.
bool FormatNumberText(const AnsiString& AFormat, Double AValue, AnsiString& AText, bool ALikeText = false);
// A number as the General format shows it: 15 significant digits, plainly
// from 1E-4 to below 1E15, else "1.5E+20", "1E-05" (the exponent signed, of
// two digits at least); ALikeText: as TEXT(x,"General") writes it, with 16
// digits and plainly below 1E21.
AnsiString GeneralNumberText(Double AValue, bool ALikeText = false);
bool FormatTextWithFormat(const AnsiString& AFormat, const AnsiString& AValue, AnsiString& AText);
// Takes the scaling commas out of a section's body ("0.0," "0,,"); their count.
Integer TakeScalingCommas(AnsiString& ABody);
// An ODF number's display-factor for that many scaling commas (" number:display-factor=\"1000\"",
// empty for none), and back (a factor that is no power of 1000 counts none).
AnsiString ScaleFactorAttr(Integer AThousands);
Integer ScaleOfFactor(const char* AFactor);
// FormatDateTime of a format made from the file's AFormat, with English month
// and day names when AFormat has an English locale tag ("[$-409]").
// Whether a format's locale tag ("[$-409]", "[$$-809]") is an English one.
bool HasEnglishLocaleTag(std::string_view AFormat);
AnsiString FormatDateTimeInLocale(std::string_view APascalFormat, std::string_view AFormat, TDateTime AValue);

// A section of a number format taken apart, as the files that keep formats
// as elements (ODS) need it: the texts before and after the number (a "%"
// among them), and the number's places.
struct TsNumberFormatSection {
  enum TKind { nkNumber, nkFraction, nkExponent, nkText, nkLiteral };
  TKind Kind = nkNumber;
  AnsiString Prefix, Suffix;  // "@" of a text section: Prefix before, Suffix after
  bool Percent = false, Grouping = false;
  Integer IntZeros = 0;       // "0" places of the integer part
  bool HasInteger = true;     // a fraction without one is improper ("?/?")
  Integer Decimals = 0;       // -1: as General shows the number
  Integer NumeratorPlaces = 0, DenominatorPlaces = 0, Denominator = 0;  // Denominator: fixed ("?/8")
  Integer ExponentDigits = 0, ExponentStep = 1;
  Integer Thousands = 0;      // scaling commas ("0.0,"): the value shown in thousands each
};
std::vector<TsNumberFormatSection> NumberFormatSections(const AnsiString& AFormat);
// The format text of sections (the inverse of NumberFormatSections).
AnsiString NumberFormatText(const std::vector<TsNumberFormatSection>& ASections);
// The text of an error value ("#DIV/0!"), and back (errOK for no error text).
AnsiString ErrorValueText(TsErrorValue AValue);
TsErrorValue ErrorValueFromText(std::string_view AText);

// A list of colours.
class TsPalette : public TObject {
  VP_CLASS(TsPalette, TObject)
 public:
  TsPalette() = default;
  // The 64 colours of the spreadsheet programs' default palette.
  void AddExcelColors();
  // ABigEndian: AColor is $RRGGBB rather than $BBGGRR.
  Integer AddColor(TsColor AColor, bool ABigEndian = false);
  Integer AddUniqueColor(TsColor AColor, bool ABigEndian = false);
  void Clear() { FColors.clear(); }
  // Every colour the workbook's fonts and cells use, once each.
  void CollectFromWorkbook(const TsWorkbook* AWorkbook);
  bool ColorUsedInWorkbook(Integer APaletteIndex, const TsWorkbook* AWorkbook) const;
  Integer FindClosestColorIndex(TsColor AColor, Integer AMaxPaletteCount = -1) const;
  Integer FindColor(TsColor AColor, Integer AMaxPaletteCount = -1) const;
  Integer Count() const { return static_cast<Integer>(FColors.size()); }
  void Trim(Integer AMaxSize);
  // An index outside the list raises EFPSpreadsheet.
  TsColor Colors(Integer AIndex) const;
  void SetColors(Integer AIndex, TsColor AColor);

 private:
  std::vector<TsColor> FColors;
};

VP_ENUM(TsWorkbookOption, boVirtualMode, boBufStream, boFileStream, boAutoCalc, boCalcBeforeSaving, boReadFormulas,
        boWriteZoomFactor, boAbortReadOnFormulaError)
using TsWorkbookOptions = TSet<TsWorkbookOption>;
VP_SET_TYPE(TsWorkbookOptions, TsWorkbookOption)

class TsWorkbookSource;

// What a workbook source tells the controls that show its workbook.
enum TsSourceChange {
  scWorkbook,   // another workbook (or none)
  scWorksheet,  // another worksheet selected
  scCell,       // a cell's value, format or merge changed (the source's ChangedRow/Col)
  scSelection,  // another current cell (the source's ActiveRow/Col)
  scRowSize,    // a row's height, or whether it is hidden, changed (ChangedRow)
  scColSize,    // a column's width, or whether it is hidden, changed (ChangedCol)
  scRowsMoved,  // a row came (MovedInsert) or went at ChangedRow; later rows moved with it
  scColsMoved,  // a column came or went at ChangedCol; later columns moved with it
  scRowsCleared,  // every row lost its own height and hidden state (RemoveAllRows)
  scColsCleared,  // every column lost its own width and hidden state (RemoveAllCols)
  scLayout,       // the worksheet's default sizes, frozen panes or options (grid lines, headers) were written
  scDestroying  // the source goes; forget it
};

// A control that follows a workbook source.
class TsSourceListener {
 public:
  virtual ~TsSourceListener() = default;
  virtual void SourceChanged(TsWorkbookSource* ASource, TsSourceChange AChange) = 0;
};

// The non-visual component that holds one workbook and its selected
// worksheet for the spreadsheet controls, and tells them what changes.  The
// workbook belongs to the source (scripts cannot free it).
class TsWorkbookSource : public TComponent {
  VP_CLASS(TsWorkbookSource, TComponent)
 public:
  explicit TsWorkbookSource(TComponent* AOwner);
  ~TsWorkbookSource() override;
  static void Publish(TPublisher& P);
  TsWorkbook* Workbook() const { return FWorkbook; }
  TsWorksheet* Worksheet() const { return FWorksheet; }
  // A new workbook with one worksheet ("Sheet1").
  void CreateNewWorkbook();
  // AFormatID: the ordinal of a TsSpreadsheetFormat, or sfidUnknown to
  // detect the format; AWorksheetIndex: the worksheet to select (-1: the first).
  void LoadFromSpreadsheetFile(const AnsiString& AFileName, TsSpreadFormatID AFormatID = sfidUnknown,
                               Integer AWorksheetIndex = -1);
  void SaveToSpreadsheetFile(const AnsiString& AFileName, bool AOverwriteExisting = true);
  // Takes the workbook over (the source frees it).
  void LoadFromWorkbook(TsWorkbook* AWorkbook, Integer AWorksheetIndex = -1);
  // The worksheet shown (nil: none); it must belong to the workbook.
  void SelectWorksheet(TsWorksheet* AWorksheet);

  // The current cell of the controls, in worksheet coordinates.
  LongWord ActiveRow() const { return FActiveRow; }
  LongWord ActiveCol() const { return FActiveCol; }
  void SelectCell(LongWord ARow, LongWord ACol);
  // A control changed the cell: the others show it again.
  void CellChanged(LongWord ARow, LongWord ACol);
  // The shown worksheet's cell was written (by a script, or by a control
  // through the worksheet): the controls show it again (scCell), and grow
  // to show it.  Nothing is calculated here: the values are, when read.
  void CellWritten(LongWord ARow, LongWord ACol);
  // A row's (ARows) or column's size or hidden state changed in the shown
  // worksheet: the controls show it again.
  void RowColSized(bool ARows, LongWord AIndex);
  // A row (ARows) or column came (AInsert) or went at AAt in the shown
  // worksheet: the current cell moves with its cell (one that went leaves it
  // on the row or column that takes its place), and the controls move their
  // rows or columns (scRowsMoved, scColsMoved), then show the current cell.
  void RowsColsMoved(bool ARows, LongWord AAt, bool AInsert);
  // Every row's (ARows) or column's size and hidden state dropped in the
  // shown worksheet (scRowsCleared, scColsCleared).
  void RowsColsCleared(bool ARows);
  // The workbook's worksheets were replaced or removed (it read a file, or
  // RemoveAllWorksheets): the source shows its first worksheet, none when
  // it has none (scWorkbook), and never keeps one that is gone.
  void WorksheetsReplaced();
  bool MovedInsert() const { return FMovedInsert; }
  LongWord ChangedRow() const { return FChangedRow; }
  LongWord ChangedCol() const { return FChangedCol; }

  void AddListener(TsSourceListener* AListener);
  void RemoveListener(TsSourceListener* AListener);
  void Notify(TsSourceChange AChange);

  // Published: a file that the source loads once the form is read (when
  // it exists).
  bool AutoDetectFormat = false;
  TsSpreadsheetFormat FileFormat = sfOOXML;
  AnsiString FileName;
  // Formulas are read by default: a workbook loaded, changed and saved
  // again keeps them.
  TsWorkbookOptions Options{boAutoCalc, boReadFormulas};

 protected:
  void Loaded() override;

 private:
  void SetWorkbook(TsWorkbook* AWorkbook, Integer AWorksheetIndex);
  TsWorkbook* FWorkbook = nullptr;
  TsWorksheet* FWorksheet = nullptr;
  LongWord FActiveRow = 0, FActiveCol = 0, FChangedRow = 0, FChangedCol = 0;
  bool FMovedInsert = false;
  std::vector<TsSourceListener*> FListeners;
};
