// The worksheet grid: a drawn grid (the extended grid's engine, through
// TCustomDrawGrid) that shows one worksheet of a workbook source with its
// values and formats (fonts, fills, borders, alignment, wrap, merges, column
// widths and row heights) and edits it.  Grid coordinates count the header
// row and column when the grid shows headers; worksheet coordinates do not.
//
// Without a workbook source of its own choosing the grid keeps an internal
// one; a fresh grid holds no workbook until one is loaded, made or typed into.
#pragma once

#include "controls/grids.h"
#include "platform/sheet/fpsheet.h"

VP_ENUM(TsAutoExpandMode, aeData, aeNavigation, aeDefault)
using TsAutoExpandModes = TSet<TsAutoExpandMode>;
VP_SET_TYPE(TsAutoExpandModes, TsAutoExpandMode)

class TsCustomWorksheetGrid : public TCustomDrawGrid, public TsSourceListener {
  VP_CLASS(TsCustomWorksheetGrid, TCustomDrawGrid)
 public:
  explicit TsCustomWorksheetGrid(TComponent* AOwner);
  ~TsCustomWorksheetGrid() override;
  static void Publish(TPublisher& P);

  // The source chosen for the grid (nil while it uses its internal one).
  TsWorkbookSource* WorkbookSource() const { return FSource == FInternalSource ? nullptr : FSource; }
  void SetWorkbookSource(TsWorkbookSource* AValue);
  void RemoveWorkbookSource() { SetWorkbookSource(nullptr); }
  TsWorkbookSource* Source() const { return FSource; }
  TsWorkbook* Workbook() const { return FSource ? FSource->Workbook() : nullptr; }
  TsWorksheet* Worksheet() const { return FSource ? FSource->Worksheet() : nullptr; }

  Integer HeaderCount() const { return FHeaderCount; }
  // The grid shows headers (grid lines) when both it and the worksheet
  // shown (its soShowHeaders, soShowGridLines) have them; the worksheet's
  // options are followed as they change.
  bool ShowHeaders() const { return FShowHeaders; }
  void SetShowHeaders(bool AValue);
  bool ShowGridLines() const { return FShowGridLines; }
  void SetShowGridLines(bool AValue);
  Double ZoomFactor() const { return FZoomFactor; }
  void SetZoomFactor(Double AValue);
  // Texts typed or given to Cells read as the values they show (numbers,
  // dates, TRUE...): the shown worksheet's soAutoDetectCellType, which the
  // grid sets on each worksheet it shows.
  bool AutoDetectCellType() const { return FAutoDetectCellType; }
  void SetAutoDetectCellType(bool AValue);
  TsAutoExpandModes AutoExpand{aeData, aeNavigation, aeDefault};
  // The workbook source's boAutoCalc and boReadFormulas (with the internal
  // source: the grid's own): without ReadFormulas a file loads formulas as
  // their values only.
  bool AutoCalc() const;
  void SetAutoCalc(bool AValue);
  bool ReadFormulas() const;
  void SetReadFormulas(bool AValue);
  // A text wider than its cell runs on into the empty cells beside it
  // (those its alignment points to) instead of being cut at the cell's edge.
  bool TextOverflow = false;
  // Columns (rows) left of (above) the scrolling part, kept fixed after the
  // headers: the worksheet's frozen panes.  A worksheet shown with frozen
  // panes gives the grid its counts; one without takes the grid's.
  Integer FrozenCols() const { return FFrozenCols; }
  void SetFrozenCols(Integer AValue);
  Integer FrozenRows() const { return FFrozenRows; }
  void SetFrozenRows(Integer AValue);

  // Coordinates.
  Integer GetGridCol(LongWord ASheetCol) const { return static_cast<Integer>(ASheetCol) + FHeaderCount; }
  Integer GetGridRow(LongWord ASheetRow) const { return static_cast<Integer>(ASheetRow) + FHeaderCount; }
  // 4294967295 for the header column (row) when headers show.
  LongWord GetWorksheetCol(Integer AGridCol) const;
  LongWord GetWorksheetRow(Integer AGridRow) const;

  // Workbooks.
  void LoadFromSpreadsheetFile(const AnsiString& AFileName, TsSpreadFormatID AFormatID = sfidUnknown,
                               Integer AWorksheetIndex = -1);
  void LoadFromWorkbook(TsWorkbook* AWorkbook, Integer AWorksheetIndex = -1);
  void NewWorkbook(Integer AColCount, Integer ARowCount);
  // Nothing without a workbook.
  void SaveToSpreadsheetFile(const AnsiString& AFileName, bool AOverwriteExisting = true);
  void SelectSheetByIndex(Integer AIndex);
  void GetSheets(TStrings* ASheets) const;

  // Rows, columns, merges.
  void InsertCol(Integer AGridCol);
  void InsertRow(Integer AGridRow);
  void DeleteCol(Integer AGridCol);
  void DeleteRow(Integer AGridRow);
  void MergeCells(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom);
  void UnmergeCells(Integer ACol, Integer ARow);
  void AutoColWidth(Integer ACol);
  void AutoRowHeight(Integer ARow);
  void UpdateColWidth(Integer ACol);
  void UpdateRowHeight(Integer ARow, bool AEnforceCalcRowHeight = false);
  void UpdateColWidths(Integer AStartIndex = 0);
  void UpdateRowHeights(Integer AStartRow = -1, bool AEnforceCalcRowHeight = false);
  // The grid's sizes, written to the worksheet as well.
  void SetSheetColWidth(Integer ACol, Integer AWidth);
  void SetSheetRowHeight(Integer ARow, Integer AHeight);

  static void Convert_sFont_to_Font(const TsFont* sFont, TFont* AFont);
  static void Convert_Font_to_sFont(const TFont* AFont, TsFont* sFont);

  // One cell's value and format, by grid coordinates.  Reads of a grid
  // without worksheet give the defaults; writes make a workbook first.
  Variant Cells(Integer ACol, Integer ARow) const;
  void SetCells(Integer ACol, Integer ARow, const Variant& AValue);
  TsColor BackgroundColor(Integer ACol, Integer ARow) const;
  void SetBackgroundColor(Integer ACol, Integer ARow, TsColor AValue);
  TsCellBorders CellBorder(Integer ACol, Integer ARow) const;
  void SetCellBorder(Integer ACol, Integer ARow, TsCellBorders AValue);
  TsCellBorderStyle CellBorderStyle(Integer ACol, Integer ARow, TsCellBorder ABorder) const;
  void SetCellBorderStyle(Integer ACol, Integer ARow, TsCellBorder ABorder, const TsCellBorderStyle& AValue);
  AnsiString CellComment(Integer ACol, Integer ARow) const;
  void SetCellComment(Integer ACol, Integer ARow, const AnsiString& AValue);
  // The cell's font in a TFont the grid keeps (the next read overwrites it).
  TFont* CellFont(Integer ACol, Integer ARow) const;
  void SetCellFont(Integer ACol, Integer ARow, const TFont* AValue);
  TsColor CellFontColor(Integer ACol, Integer ARow) const;
  void SetCellFontColor(Integer ACol, Integer ARow, TsColor AValue);
  AnsiString CellFontName(Integer ACol, Integer ARow) const;
  void SetCellFontName(Integer ACol, Integer ARow, const AnsiString& AValue);
  TsFontStyles CellFontStyle(Integer ACol, Integer ARow) const;
  void SetCellFontStyle(Integer ACol, Integer ARow, TsFontStyles AValue);
  Single CellFontSize(Integer ACol, Integer ARow) const;
  void SetCellFontSize(Integer ACol, Integer ARow, Single AValue);
  TsHorAlignment HorAlignment(Integer ACol, Integer ARow) const;
  void SetHorAlignment(Integer ACol, Integer ARow, TsHorAlignment AValue);
  TsVertAlignment VertAlignment(Integer ACol, Integer ARow) const;
  void SetVertAlignment(Integer ACol, Integer ARow, TsVertAlignment AValue);
  TsTextRotation TextRotation(Integer ACol, Integer ARow) const;
  void SetTextRotation(Integer ACol, Integer ARow, TsTextRotation AValue);
  bool Wordwrap(Integer ACol, Integer ARow) const;
  void SetWordwrap(Integer ACol, Integer ARow, bool AValue);
  AnsiString NumberFormat(Integer ACol, Integer ARow) const;
  void SetNumberFormat(Integer ACol, Integer ARow, const AnsiString& AValue);
  AnsiString Hyperlink(Integer ACol, Integer ARow) const;
  void SetHyperlink(Integer ACol, Integer ARow, const AnsiString& AValue);

  // The displayed text of a cell (headers: column letters and row numbers).
  AnsiString GetCells(Integer aCol, Integer aRow) const override;

  void SourceChanged(TsWorkbookSource* ASource, TsSourceChange AChange) override;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void PrepareCanvas(Integer aCol, Integer aRow, TxGridDrawState aState) override;
  void DefaultDrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) override;
  AnsiString GetEditText(Integer aCol, Integer aRow) override;
  void SetEditText(Integer aCol, Integer aRow, const AnsiString& Value) override;
  void DoEditingDone() override;
  void MoveSelection() override;
  // The cells of hidden rows and columns are stepped over.
  bool SelectCell(Integer aCol, Integer aRow) override;
  void HeaderSized(bool IsColumn, Integer Index) override;
  void AutoAdjustColumn(Integer aCol) override { AutoColWidth(aCol); }

 private:
  // Text laid out across a merged range (AWhole), drawn in its part APart.
  void DrawTextAcross(const TRect& AWhole, const TRect& APart, const AnsiString& AText);
  // With TextOverflow: the grid column of the text cell whose text runs
  // into (or out of) the cell at ACol, ARow, and the rectangle the text is
  // laid out in (ARect widened by the cells it covers); false when none.
  bool OverflowOf(Integer ACol, Integer ARow, const TRect& ARect, TxGridDrawState AState, Integer& ASourceCol,
                  TRect& AWhole);
  bool CellIsBlank(Integer ACol, Integer ARow) const;
  // The cell at grid coordinates (nil: none, or no worksheet).
  const TCell* FindCellAt(Integer ACol, Integer ARow) const;
  // The worksheet, made (with its workbook) when there is none.
  TsWorksheet* EnsureWorksheet();
  // The worksheet's row and column of a grid cell, checked by the worksheet.
  void SheetCell(Integer ACol, Integer ARow, LongWord& ASheetRow, LongWord& ASheetCol) const;
  void Changed(Integer ACol, Integer ARow);
  // A cell property setter: AWrite(worksheet, row, column) changes the
  // worksheet's cell of a grid cell (the worksheet made when there is none),
  // then the grid shows the change.
  template <class TWrite>
  void WriteAt(Integer ACol, Integer ARow, const TWrite& AWrite);
  // Counts, headers and sizes from the worksheet.
  void Reload();
  // The fewest columns and rows the grid shows (headers not counted).
  void LeastCounts(Integer& ACols, Integer& ARows) const;
  // A row (ARows) or column of the worksheet came (AInsert) or went at AAt.
  void MoveRowsCols(bool ARows, LongWord AAt, bool AInsert);
  Integer FMoves = 0;  // rows and columns moved so far
  // A row's (ARows) or column's size as the worksheet now has it.
  void SizeFromSheet(bool ARows, Integer AIndex);
  // Every row (ARows) or column lost its size and hidden state in the
  // worksheet: the grid's have the default size and its count is the
  // least again.
  void SizesCleared(bool ARows);
  // The current cell on row (ARows) or column AIndex and AOther across.
  void PlaceCurrent(bool ARows, Integer AIndex, Integer AOther);
  // The grid row (ARows) or column nearest AIndex that the worksheet does
  // not hide: AIndex, else the next one, else the one before.
  Integer ShownNear(bool ARows, Integer AIndex) const;
  // The selection after a delete: its edges on rows (columns) that show,
  // the current cell alone when none of it does.
  void ShownSelection(bool ARows, TRect& ARange, bool ASingle) const;
  // The grid moved its current cell to ACol, ARow: the source's (and so
  // the other controls') goes there too.
  void TellSourceCurrent(Integer ACol, Integer ARow);
  // The frozen counts of a worksheet with frozen panes.
  void FrozenFromSheet();
  // The grid's default column width and row height for the worksheet's.
  void SheetDefaultSizes(Integer& AColWidth, Integer& ARowHeight) const;
  // The worksheet's frozen panes, default sizes and options, written directly.
  void LayoutFromSheet();
  // The worksheet shown has the option (true without a worksheet).
  bool SheetShows(TsSheetOption AOption) const;
  // Grid lines drawn when both the grid and the worksheet have them.
  void ApplyGridLines();
  // The worksheet wrote the cell at ARow, ACol: the grid grows to show it
  // and paints again.
  void ShowWritten(LongWord ARow, LongWord ACol);
  bool FWritingOptions = false;  // the grid writes the worksheet's options
  Double CharWidthPx() const;
  Double LineHeightPx() const;
  void DrawBorders(Integer aCol, Integer aRow, const TRect& aRect, const TCell& ACell);

  TsWorkbookSource* FInternalSource = nullptr;
  TsWorkbookSource* FSource = nullptr;
  Integer FHeaderCount = 1;
  bool FShowHeaders = true;
  bool FShowGridLines = true;
  bool FAutoDetectCellType = true;
  bool DetectsCellType() const;
  Double FZoomFactor = 1.0;
  Integer FFrozenCols = 0, FFrozenRows = 0;
  // The frozen counts written to the worksheet, and the fixed columns and
  // rows they make.
  void StoreFrozenPanes();
  void ApplyFixed();
  void SetSourceOption(TsWorkbookOption AOption, bool AValue);
  Integer FInitColCount = 26, FInitRowCount = 100;
  TFont* FCellFont = nullptr;
  // The editor's text until the edit ends.
  bool FEditPending = false;
  Integer FEditCol = -1, FEditRow = -1;
  AnsiString FEditText, FEditStart;
  bool FFollowing = false;
  bool FSizingSheet = false;  // the grid writes a size into the worksheet
};

class TsWorksheetGrid : public TsCustomWorksheetGrid {
  VP_CLASS(TsWorksheetGrid, TsCustomWorksheetGrid)
 public:
  explicit TsWorksheetGrid(TComponent* AOwner) : TsCustomWorksheetGrid(AOwner) {}
};
