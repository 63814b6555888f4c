// The spreadsheet controls from a stored form text over a workbook with
// Cyrillic text: the worksheet grid and the tab control, the cell edit, the
// cell indicator, the combo box and the inspector follow one workbook
// source; the grid's members map coordinates, read and write values and
// formats by grid coordinates, and save the workbook again.
#include <gtest/gtest.h>

#include "tests/support/forms.h"
#include "tests/support/machine.h"

namespace {

using namespace test_support;

// Pascal field declarations for the form class. Their names have to match the component names in
// the stored form, since that is how a loaded form fills its fields. sWorksheetGrid2 is there for
// contrast: its column 0 is already worksheet column 0, while column 0 of sWorksheetGrid1 is a
// header and lies before the worksheet.
const char* const kSheetFields = R"(    sWorkbookSource1: TsWorkbookSource; sWorksheetGrid1: TsWorksheetGrid;
    sWorkbookTabControl1: TsWorkbookTabControl; sCellEdit1: TsCellEdit; sCellIndicator1: TsCellIndicator;
    sCellCombobox1: TsCellCombobox; sSpreadsheetInspector1: TsSpreadsheetInspector; sWorksheetGrid2: TsWorksheetGrid;)";

// Read while the program's globals are set up, before a test runs. Just the pointer is kept, so
// the text behind it has to live until the tests are done.
const char* const kSheetForm = test_support::FormText("sheetcontrols/sheet");

// The script first writes its own workbook, so the test needs no stored spreadsheet. Worksheet
// calls take row, then column, from 0; grid members take column, then row, with the headers at 0,
// so WriteNumber(1, 1, 12.5) is read back as G.Cells[2, 2]. Steps build on each other: the sheet
// saved as .ods contains the values written just before, and the tab change needs the second
// sheet. "$DIR/" is a mark the test replaces. The text must not contain a closing parenthesis
// followed by a double quote, which would end the literal.
const char* const kSheetMain = R"(program p; uses Unit1;
var F: TForm1; B: TsWorkbook; S: TsWorksheet; G: TsWorksheetGrid; L: TStringList; Fnt: TFont;
    Borders: TsCellBorders; St: TsFontStyles;
function BS(V: Boolean): string; begin if V then Result := 'True' else Result := 'False'; end;
begin
  B := TsWorkbook.Create;
  S := B.AddWorksheet('Склад');
  S.WriteUTF8Text(0, 0, 'Товар'); S.WriteUTF8Text(0, 1, 'Цена');
  S.WriteUTF8Text(1, 0, 'Яблоки «Антоновка»'); S.WriteNumber(1, 1, 12.5);
  S.WriteUTF8Text(2, 0, 'Груши'); S.WriteNumberF(2, 1, 1234.5, nfFixedTh, '#,##0.00');
  S.WriteFormula(3, 1, 'SUM(B2:B3)');
  S.WriteFontF(0, 0, 'DejaVu Sans', 12, [fssBold], scBlack);
  S.WriteBackgroundColor(0, 1, $00FFFF);
  S.WriteComment(1, 0, 'Сорт зимний');
  S.WriteColWidth(0, 25);
  B.AddWorksheet('Итоги').WriteUTF8Text(0, 0, 'Всего');
  B.WriteToFile('$DIR/склад.xlsx', True);
  B.Free;

  F := TForm1.Create(nil);
  G := F.sWorksheetGrid1;
  ShowMessage('fresh: ' + BS(G.Workbook = nil) + ' ' + IntToStr(G.HeaderCount) + ' ' + IntToStr(G.GetGridCol(0)) + ' ' +
    IntToStr(G.GetWorksheetCol(0)) + ' ' + IntToStr(G.GetWorksheetCol(1)) + ' ' + IntToStr(F.sWorksheetGrid2.GetWorksheetCol(0)));
  G.SaveToSpreadsheetFile('$DIR/nothing.xlsx');
  if not FileExists('$DIR/nothing.xlsx') then ShowMessage('no workbook, no file');

  F.sWorkbookSource1.LoadFromSpreadsheetFile('$DIR/склад.xlsx');
  ShowMessage('loaded: ' + BS(G.Worksheet = G.Workbook.GetFirstWorksheet) + ' ' + IntToStr(F.sWorkbookTabControl1.Tabs.Count) + ' ' +
    F.sWorkbookTabControl1.Tabs.Strings[1] + ' ' + IntToStr(F.sWorkbookTabControl1.TabIndex));
  ShowMessage('cells: ' + G.Cells[1, 1] + '|' + G.Cells[1, 2] + '|' + FloatToStr(G.Cells[2, 2]) + '|' +
    FloatToStr(G.Cells[2, 4]) + '|' + G.CellComment[1, 2] + '|' + G.CellFontName[1, 1] + '|' + IntToStr(G.BackgroundColor[2, 1]));
  ShowMessage('indicator ' + F.sCellIndicator1.Text + ', edit ' + F.sCellEdit1.Text + ', font ' + F.sCellCombobox1.Text);
  G.Row := 2; G.Col := 1;
  ShowMessage('moved: ' + F.sCellIndicator1.Text + ' ' + F.sCellEdit1.Text + ' ' + F.sSpreadsheetInspector1.Values['Comment'] +
    ' ' + F.sSpreadsheetInspector1.Values['ContentType']);
  ShowMessage('widths: ' + BS(G.ColWidths[1] > G.ColWidths[2]) + ' ' + IntToStr(G.DefaultRowHeight));
  G.AutoColWidth(2); G.AutoRowHeight(2); G.UpdateRowHeights(1, True); G.UpdateColWidths; G.ZoomFactor := 2;
  ShowMessage('auto: ' + BS(G.ColWidths[2] > 20) + ' ' + BS(G.RowHeights[2] > 10) + ' ' + BS(G.DefaultRowHeight > 21));
  G.ZoomFactor := 1;

  // Formats by grid coordinates.
  G.SetBorderLine(2, 3, [cbNorth, cbSouth], lsThick);
  Borders := G.CellBorder[2, 3];
  ShowMessage('borders: ' + BS(cbNorth in Borders) + BS(cbSouth in Borders) + BS(cbWest in Borders) + ' ' +
    IntToStr(Ord(G.CellLineStyle[2, 3, cbNorth])) + ' ' + IntToStr(Ord(G.CellLineStyle[2, 3, cbSouth])));
  G.CellLineColor[2, 3, cbNorth] := $0000FF;
  ShowMessage('north: ' + IntToStr(Ord(G.CellLineStyle[2, 3, cbNorth])) + ' ' + IntToStr(G.CellLineColor[2, 3, cbNorth]));
  G.CellLineColors[1, 5, 2, 6, cbWest] := $00FF00;
  ShowMessage('west: ' + IntToStr(G.CellLineColor[2, 6, cbWest]) + ' ' + IntToStr(G.CellLineColor[1, 5, cbWest]));
  G.CellBorder[3, 3] := [cbEast];
  Borders := G.CellBorder[3, 3];
  ShowMessage('east: ' + BS(cbEast in Borders) + BS(cbNorth in Borders));
  G.CellFontNames[1, 7, 2, 8] := 'Liberation Serif';
  G.CellFontColor[1, 7] := $FF0000;
  St := [fssItalic];
  G.CellFontStyles[1, 7, 1, 8] := St;
  ShowMessage('fonts: ' + G.CellFontName[2, 8] + ' ' + IntToStr(G.CellFontColor[1, 7]) + ' ' + BS(fssItalic in G.CellFontStyle[1, 8]));
  Fnt := G.CellFont[1, 7];
  ShowMessage('font object: ' + Fnt.Name + ' ' + IntToStr(Fnt.Color));
  G.HorAlignments[1, 1, 2, 1] := haCenter; G.Wordwrap[1, 2] := True; G.NumberFormat[2, 2] := '0.000';
  G.Hyperlink[1, 3] := 'https://example.org/груши';
  ShowMessage('more: ' + IntToStr(Ord(G.HorAlignment[2, 1])) + ' ' + BS(G.Wordwrap[1, 2]) + ' ' + G.NumberFormat[2, 2] + ' ' +
    G.Hyperlink[1, 3]);

  // Values, merges, rows and the selection.
  G.Cells[3, 2] := 'Ёмкость'; G.Cells[3, 3] := 42; G.Cells[3, 4] := '=B2*2';
  ShowMessage('written: ' + G.Worksheet.ClassName + ' ' + G.Worksheet.ReadAsUTF8Text(1, 2) + ' ' + G.Worksheet.ReadAsUTF8Text(2, 2) + ' ' +
    G.Worksheet.ReadFormulaAsString(3, 2));
  // Texts read as the values they show while the worksheet detects them
  // (soAutoDetectCellType, which the grid gives the worksheets it shows).
  G.Cells[4, 2] := '12.5%';
  S := G.Worksheet;
  ShowMessage('detected: ' + BS(soAutoDetectCellType in S.Options) + ' ' + FloatToStr(S.ReadAsNumber(1, 3)));
  S.Options := S.Options - [soAutoDetectCellType];
  G.Cells[4, 2] := '12.5%';
  ShowMessage('as text: ' + FloatToStr(S.ReadAsNumber(1, 3)) + ' ' + S.ReadAsUTF8Text(1, 3));
  G.AutoDetectCellType := True;
  ShowMessage('grid: ' + BS(soAutoDetectCellType in S.Options));
  G.MergeCells(1, 9, 3, 10);
  ShowMessage('merged: ' + BS(G.Worksheet.IsMerged(9, 2)));
  G.InsertRow(2);
  ShowMessage('inserted: ' + G.Cells[1, 3] + ' ' + G.Worksheet.ReadAsUTF8Text(1, 0));
  G.DeleteRow(2);
  G.SetSelection(1, 2, 3, 4);
  ShowMessage('selection: ' + IntToStr(G.SelectionLeft) + IntToStr(G.SelectionTop) + IntToStr(G.SelectionRight) +
    IntToStr(G.SelectionBottom));
  L := TStringList.Create;
  G.GetSheets(L);
  ShowMessage('sheets: ' + L.CommaText);
  L.Free;

  G.SaveToSpreadsheetFile('$DIR/склад2.ods', True);
  B := TsWorkbook.Create;
  B.ReadFromFile('$DIR/склад2.ods');
  ShowMessage('saved: ' + B.GetFirstWorksheet.ReadAsUTF8Text(1, 2) + ' ' + B.GetFirstWorksheet.ReadComment(1, 0));
  B.Free;

  // Another worksheet through the tabs, then none.
  F.sWorkbookTabControl1.TabIndex := 1;
  ShowMessage('tab: ' + BS(G.Worksheet = G.Workbook.GetLastWorksheet) + ' ' + G.Cells[1, 1]);
  G.SelectSheetByIndex(5);
  ShowMessage('no sheet: ' + BS(G.Worksheet = nil) + ' ' + BS(F.sWorkbookSource1.Worksheet = nil));
  G.RemoveWorkbookSource;
  ShowMessage('removed: ' + BS(G.Workbook = nil));
  try
    F.sWorkbookSource1.LoadFromSpreadsheetFile('$DIR/склад.xlsx', 10);
  except
    on E: Exception do ShowMessage(E.Message);
  end;
  F.Free;
end.)";

// Runs the whole script against the stored form and compares every message it showed. Because one
// long text is compared, a step added to the script needs its line at the same place in the
// expected text.
TEST(SheetControls, AStoredFormFollowsOneWorkbookSource) {
  // Declared before the machine and therefore destroyed after it, so the directory outlasts
  // anything the machine still holds in it.
  TTempDir dir;
  std::string main = kSheetMain;
  // Each search starts again from the front and ends when no mark is left, which holds as long as
  // the path doesn't contain "$DIR/" itself. The 5 is the length of the mark with its slash, so
  // dir.Path() has to end in a separator: '$DIR/склад.xlsx' becomes the path followed directly by
  // склад.xlsx. The path lands inside Pascal string literals, so a single quote in it would break
  // the script.
  for (std::size_t at = main.find("$DIR/"); at != std::string::npos; at = main.find("$DIR/"))
    main.replace(at, 5, dir.Path());
  // The script has run by the time the constructor returns; the messages are read right after it
  // without another call.
  TMachine machine(ProjectXml(main, {FormModule(kSheetFields, "", kSheetForm)}));
  // An EXPECT, so that after a failed start the comparison below still shows how far the script
  // came.
  EXPECT_EQ(machine.StartupError, "");
  std::string shown;
  // Ends each message with a line feed, so a missing, extra or split message shows in the
  // comparison.
  for (const AnsiString& line : machine.Dialogs.Shown) shown += line + "\n";
  // Some values are worked out: 4294967295 is 0 - 1 in unsigned 32 bits, the header column's place
  // in the worksheet; 1247 is SUM(B2:B3), 12.5 + 1234.5; 65535, 255, 65280 and 16711680 are the
  // colours $00FFFF, $0000FF, $00FF00 and $FF0000 in decimal. "12.5%" is stored as 0.125 while
  // detection is on, and as text with the number 0 when it is off. "1234" is left, top, right and
  // bottom without separators. The "inserted" line ends in a space because the new row's first
  // cell is empty.
  EXPECT_EQ(shown,
            "fresh: True 1 1 4294967295 0 0\n"
            "no workbook, no file\n"
            "loaded: True 2 Итоги 0\n"
            "cells: Товар|Яблоки «Антоновка»|12.5|1247|Сорт зимний|DejaVu Sans|65535\n"
            "indicator A1, edit Товар, font DejaVu Sans\n"
            "moved: A2 Яблоки «Антоновка» Сорт зимний cctUTF8String\n"
            "widths: True 21\n"
            "auto: True True True\n"
            "borders: TrueTrueFalse 4 4\n"
            "north: 4 255\n"
            "west: 65280 65280\n"
            "east: TrueFalse\n"
            "fonts: Liberation Serif 16711680 True\n"
            "font object: Liberation Serif 16711680\n"
            "more: 2 True 0.000 https://example.org/груши\n"
            "written: TsWorksheet Ёмкость 42 B2*2\n"
            "detected: True 0.125\n"
            "as text: 0 12.5%\n"
            "grid: True\n"
            "merged: True\n"
            "inserted: Яблоки «Антоновка» \n"
            "selection: 1234\n"
            "sheets: Склад,Итоги\n"
            "saved: Ёмкость Сорт зимний\n"
            "tab: True Всего\n"
            "no sheet: True True\n"
            "removed: True\n"
            "[TsWorkbook.ReadFromFile] Don't call this method for user-provided file formats.\n");
}

}  // namespace

namespace {

// The grid's frozen columns and rows stay fixed after the headers and are
// the worksheet's frozen panes (either way); the source's boReadFormulas
// (the grid's ReadFormulas) keeps formulas, or a file's values alone; with
// the source's boAutoCalc (the grid's AutoCalc) they are calculated when
// loaded and after a write.
const char* const kFrozenMain = R"(program p;
var B: TsWorkbook; S: TsWorksheet; G: TsWorksheetGrid;
function BS(V: Boolean): string; begin if V then Result := 'True' else Result := 'False'; end;
begin
  B := TsWorkbook.Create;
  S := B.AddWorksheet('Лист');
  S.WriteNumber(0, 0, 2); S.WriteFormula(0, 1, 'A1*3');
  S.Options := S.Options + [soHasFrozenPanes]; S.LeftPaneWidth := 1; S.TopPaneHeight := 3;
  B.WriteToFile('$DIR/panes.xlsx', True);
  B.Free;

  G := TsWorksheetGrid.Create(nil);
  G.FrozenCols := 2; G.FrozenRows := 1;
  ShowMessage('empty: ' + IntToStr(G.FixedCols) + ' ' + IntToStr(G.FixedRows));
  G.NewWorkbook(5, 5);
  ShowMessage('new: ' + IntToStr(G.FixedCols) + ' ' + IntToStr(G.FixedRows) + ' ' + IntToStr(G.Worksheet.LeftPaneWidth) +
    ' ' + IntToStr(G.Worksheet.TopPaneHeight) + ' ' + BS(soHasFrozenPanes in G.Worksheet.Options));
  G.FrozenCols := 0; G.FrozenRows := 0;
  ShowMessage('none: ' + IntToStr(G.FixedCols) + ' ' + BS(soHasFrozenPanes in G.Worksheet.Options));
  G.ReadFormulas := False;
  G.LoadFromSpreadsheetFile('$DIR/panes.xlsx');
  ShowMessage('file: ' + IntToStr(G.FrozenCols) + ' ' + IntToStr(G.FrozenRows) + ' ' + IntToStr(G.FixedCols) + ' ' +
    IntToStr(G.FixedRows) + ' formulas ' + BS(G.ReadFormulas));
  ShowMessage('values: ' + G.Worksheet.ReadAsUTF8Text(0, 0) + '|' + G.Worksheet.ReadAsUTF8Text(0, 1) + '|' +
    G.Worksheet.ReadFormulaAsString(0, 1) + '|');
  G.ShowHeaders := False;
  ShowMessage('no headers: ' + IntToStr(G.FixedCols) + ' ' + IntToStr(G.FixedRows));
  G.ReadFormulas := True; G.AutoCalc := True;
  G.LoadFromSpreadsheetFile('$DIR/panes.xlsx');
  ShowMessage('formulas: ' + BS(G.ReadFormulas) + BS(G.AutoCalc) + ' ' + G.Worksheet.ReadFormulaAsString(0, 1));
  ShowMessage('calculated: ' + G.Worksheet.ReadAsUTF8Text(0, 1));
  G.Worksheet.WriteNumber(0, 0, 5);
  ShowMessage('again: ' + G.Worksheet.ReadAsUTF8Text(0, 1));
  G.AutoCalc := False;
  G.Worksheet.WriteNumber(0, 0, 7);
  ShowMessage('kept: ' + G.Worksheet.ReadAsUTF8Text(0, 1));
  G.Free;

end.)";

// Takes one grid through frozen panes set by the grid, then through panes read from a file, and
// last through formulas with and without calculation. The file is written with a left pane of 1
// and a top pane of 3, different numbers, so that swapped columns and rows would show.
TEST(SheetControls, FrozenColumnsAndRowsAndReadFormulas) {
  TTempDir dir;
  std::string main = kFrozenMain;
  // The mark stands in this script three times, once for writing the file and twice for loading
  // it, and each has to lead to the same path.
  for (std::size_t at = main.find("$DIR/"); at != std::string::npos; at = main.find("$DIR/"))
    main.replace(at, 5, dir.Path());
  // No form module is passed: the script creates its grid itself, without an owner, and frees it
  // at the end.
  TMachine machine(ProjectXml(main, {}));
  EXPECT_EQ(machine.StartupError, "");
  std::string shown;
  for (const AnsiString& line : machine.Dialogs.Shown) shown += line + "\n";
  // Fixed counts are the header plus the frozen ones: 1 + 2 = 3 columns and 1 + 1 = 2 rows,
  // already without a worksheet. From the file come 1 and 3, giving 2 and 4, and with the headers
  // off 1 and 3 remain. With formulas not read, the formula's cell gives neither a value nor a
  // formula, hence "2|||". Once they are read and calculated, A1*3 is 2*3 = 6, then 5*3 = 15 after
  // the write. With AutoCalc off, writing 7 leaves the 15 in place.
  EXPECT_EQ(shown,
            "empty: 3 2\n"
            "new: 3 2 2 1 True\n"
            "none: 1 False\n"
            "file: 1 3 2 4 formulas False\n"
            "values: 2|||\n"
            "no headers: 1 3\n"
            "formulas: TrueTrue A1*3\n"
            "calculated: 6\n"
            "again: 15\n"
            "kept: 15\n");
}

}  // namespace

namespace {

// Rows and columns inserted or deleted in the worksheet (by a script, or
// through the grid) while a grid shows it: the grid's rows and columns from
// there on show the worksheet's with their own sizes and hidden state, its
// counts grow or shrink by one (not below its first count), and the current
// cell stays on the worksheet's cell.  Each row of the table starts from
// sheet rows 0-5 (row 1 tall, row 3 hidden) and columns 0-3 (column 1 wide,
// column 3 hidden), the current cell C5; a size is "d" (the default), "T"
// or "W" (the tall row, the wide column) or "h" (hidden), then the count,
// the current row (column) and the text of its first cell.  RemoveRow and
// RemoveCol leave a row or column at the default size.
const char* const kMovesMain = R"(program p;
var G: TsWorksheetGrid; S: TsWorksheet; I: Integer;
function Size(V: Integer): string;
begin
  if V = 0 then Result := 'h'
  else if V = 40 then Result := 'T'
  else if V = 120 then Result := 'W'
  else if (V = G.DefaultRowHeight) or (V = G.DefaultColWidth) then Result := 'd'
  else Result := '?';
end;
function Rows: string;
var R: Integer;
begin
  Result := '';
  for R := 1 to G.RowCount - 1 do Result := Result + Size(G.RowHeights[R]);
  Result := Result + ' ' + IntToStr(G.RowCount) + ' @' + IntToStr(G.Row) + ' ' + VarToStr(G.Cells[1, G.Row]);
end;
function Cols: string;
var C: Integer;
begin
  Result := '';
  for C := 1 to G.ColCount - 1 do Result := Result + Size(G.ColWidths[C]);
  Result := Result + ' ' + IntToStr(G.ColCount) + ' @' + IntToStr(G.Col) + ' ' + VarToStr(G.Cells[G.Col, 1]);
end;
procedure Setup;
var R: Integer;
begin
  G.NewWorkbook(4, 6);
  S := G.Worksheet;
  for R := 0 to 5 do S.WriteUTF8Text(R, 0, 'r' + IntToStr(R));
  for R := 1 to 3 do S.WriteUTF8Text(0, R, 'c' + IntToStr(R));
  G.RowHeights[2] := 40; G.RowHeights[4] := 0;
  G.ColWidths[2] := 120; G.ColWidths[4] := 0;
  G.Row := 5; G.Col := 3;
end;
begin
  G := TsWorksheetGrid.Create(nil);
  for I := 0 to 15 do begin
    Setup;
    case I of
      1: S.InsertRow(0);
      2: S.InsertRow(3);
      3: S.InsertRow(5);
      4: S.DeleteRow(1);
      5: S.DeleteRow(4);
      6: S.DeleteRow(3);
      7: G.InsertRow(2);
      8: G.DeleteRow(1);
      9: S.InsertCol(0);
      10: S.InsertCol(3);
      11: S.DeleteCol(1);
      12: G.InsertCol(4);
      13: G.DeleteCol(2);
      14: S.DeleteCol(3);
      15: begin S.RemoveRow(1); S.RemoveCol(1); end;
    end;
    ShowMessage(IntToStr(I) + ': ' + Rows + ' | ' + Cols);
  end;
  // The worksheet's row and column under a grid cell after the moves.
  Setup;
  S.InsertRow(0); S.InsertCol(0);
  G.RowHeights[3] := 0; G.ColWidths[3] := 0;
  ShowMessage('sized: ' + FloatToStr(S.GetRowHeight(2)) + ' ' + FloatToStr(S.GetColWidth(2)) + ' ' + Rows + ' | ' + Cols);
  G.Free;
end.)";

// Each round starts from a new workbook, so a move doesn't carry over into the next and rounds can
// be read one by one. Round 0 moves nothing and gives the state the others are compared with. Size
// looks for 0, 40 and 120 before the defaults, so 40 and 120 have to differ from the default
// sizes; any other size prints as "?". The workbook is never saved, so no directory is needed.
TEST(SheetControls, TheGridFollowsRowsAndColumnsMovedInTheWorksheet) {
  TMachine machine(ProjectXml(kMovesMain, {}));
  EXPECT_EQ(machine.StartupError, "");
  std::string shown;
  for (const AnsiString& line : machine.Dialogs.Shown) shown += line + "\n";
  // In round 0, "dTdhdd 7 @5 r4" means six rows plus the header, with the current grid row 5 on
  // sheet row 4. Round 1 inserts above everything: one more row, current row 6, still r4. Round 4
  // deletes the tall row: the rest moves up, a default row fills the end, the count stays 7. Where
  // a line lacks the cell's text, the first row or column read is a new one, or its labels were
  // deleted. In "sized" the worksheet still reports sizes other than zero for the hidden row and
  // column.
  EXPECT_EQ(shown,
            "0: dTdhdd 7 @5 r4 | dWdh 5 @3 c2\n"
            "1: ddTdhdd 8 @6 r4 | dWdh 5 @3 \n"
            "2: dTddhdd 8 @6 r4 | dWdh 5 @3 c2\n"
            "3: dTdhddd 8 @5 r4 | dWdh 5 @3 c2\n"
            "4: ddhddd 7 @4 r4 | dWdh 5 @3 c2\n"
            "5: dTdhdd 7 @5 r5 | dWdh 5 @3 c2\n"
            "6: dTdddd 7 @4 r4 | dWdh 5 @3 c2\n"
            "7: ddTdhdd 8 @6 r4 | dWdh 5 @3 c2\n"
            "8: Tdhddd 7 @4 r4 | dWdh 5 @3 \n"
            "9: dTdhdd 7 @5  | ddWdh 6 @4 c2\n"
            "10: dTdhdd 7 @5 r4 | dWddh 6 @3 c2\n"
            "11: dTdhdd 7 @5 r4 | ddhd 5 @2 c2\n"
            "12: dTdhdd 7 @5 r4 | dWddh 6 @3 c2\n"
            "13: dTdhdd 7 @5 r4 | ddhd 5 @2 c2\n"
            "14: dTdhdd 7 @5 r4 | dWdd 5 @3 c2\n"
            "15: dddhdd 7 @5 r4 | dddh 5 @3 c2\n"
            "sized: 2.16000008583069 16.3636360168457 ddhdhdd 8 @6  | ddhdh 6 @4 \n");
}

}  // namespace
