// Rows and columns dropped, deleted and frozen in the worksheet that a grid
// shows.  Each row of the table starts from worksheet rows 0-5 (row 1 tall,
// row 3 hidden) and columns 0-4 (column 1 wide, column 3 hidden), the
// current cell C6: the grid's row sizes ("d" the default, "T" tall, "W"
// wide, "h" hidden) and count, its column sizes and count, the current
// cell (grid column, row), the texts of its row's and column's first
// cells, the source's current cell (a cell indicator) and the selection.
// RemoveAllRows and RemoveAllCols leave no size, hidden row or column or
// grown count behind; RemoveRow and RemoveCol show a hidden one; after a
// delete the current cell and the selection step off hidden rows and
// columns: to the next that shows, else the one before.  Then the frozen
// panes (grid column and row counts, the worksheet's LeftPaneWidth and
// TopPaneHeight, the grid's fixed counts) follow rows and columns inserted
// and deleted inside them, as Gnumeric and Excel move their split, and the
// grid follows panes and default sizes the script writes to the worksheet,
// and grows to show the cells it writes past the grid's counts.
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/machine.h"

namespace {

using namespace test_support;

const char* const kRowsColsMain = R"(program p;
var G: TsWorksheetGrid; S: TsWorksheet; Src: TsWorkbookSource; Ind: TsCellIndicator; I: Integer; B: TsWorkbook;
function BS(V: Boolean): string; begin if V then Result := 'True' else Result := 'False'; end;
function Size(V: Integer): string;
begin
  if V = 0 then Result := 'h'
  else if V = 40 then Result := 'T'
  else if V = 120 then Result := 'W'
  else if (V = G.DefaultRowHeight) or (V = G.DefaultColWidth) then Result := 'd'
  else Result := '?';
end;
function State: string;
var R: Integer;
begin
  Result := '';
  for R := 1 to G.RowCount - 1 do Result := Result + Size(G.RowHeights[R]);
  Result := Result + ' ' + IntToStr(G.RowCount) + ' | ';
  for R := 1 to G.ColCount - 1 do Result := Result + Size(G.ColWidths[R]);
  Result := Result + ' ' + IntToStr(G.ColCount) + ' | @' + IntToStr(G.Col) + ',' + IntToStr(G.Row) + ' ' +
    VarToStr(G.Cells[1, G.Row]) + '/' + VarToStr(G.Cells[G.Col, 1]) + ' ' + Ind.Text + ' sel ' +
    IntToStr(G.SelectionLeft) + ',' + IntToStr(G.SelectionTop) + '-' + IntToStr(G.SelectionRight) + ',' + IntToStr(G.SelectionBottom);
end;
function Panes: string;
begin
  Result := IntToStr(G.FrozenCols) + ',' + IntToStr(G.FrozenRows) + ' ' + IntToStr(S.LeftPaneWidth) + ',' +
    IntToStr(S.TopPaneHeight) + ' ' + IntToStr(G.FixedCols) + ',' + IntToStr(G.FixedRows);
end;
procedure Setup;
var R: Integer;
begin
  G.NewWorkbook(2, 2);
  B := TsWorkbook.Create;
  S := B.AddWorksheet('Лист');
  for R := 0 to 5 do S.WriteUTF8Text(R, 0, 'r' + IntToStr(R));
  for R := 1 to 4 do S.WriteUTF8Text(0, R, 'c' + IntToStr(R));
  G.LoadFromWorkbook(B);
  S := G.Worksheet;
  G.RowHeights[2] := 40; G.RowHeights[4] := 0;
  G.ColWidths[2] := 120; G.ColWidths[4] := 0;
  G.Row := 6; G.Col := 3;
end;
begin
  G := TsWorksheetGrid.Create(nil);
  Src := TsWorkbookSource.Create(nil);
  G.WorkbookSource := Src;
  Ind := TsCellIndicator.Create(nil);
  Ind.WorkbookSource := Src;
  for I := 0 to 9 do begin
    Setup;
    case I of
      1: begin S.EraseCell(5, 0); S.RemoveAllRows; end;
      2: begin S.EraseCell(0, 4); S.RemoveAllCols; end;
      3: begin S.RemoveRow(3); S.RemoveCol(3); S.RemoveRow(1); end;
      4: begin G.Row := 3; S.DeleteRow(2); end;
      5: begin G.RowHeights[5] := 0; G.RowHeights[6] := 0; G.Row := 3; S.DeleteRow(2); end;
      6: begin G.ColWidths[5] := 0; S.DeleteCol(2); end;
      7: G.DeleteCol(3);
      8: begin G.Row := 3; G.SetSelection(1, 3, 3, 5); S.DeleteRow(2); end;
      9: begin G.Row := 3; G.SetSelection(1, 3, 3, 4); S.DeleteRow(1); end;
    end;
    ShowMessage(IntToStr(I) + ': ' + State);
  end;
  Setup;
  G.FrozenCols := 1; G.FrozenRows := 2;
  ShowMessage('panes ' + Panes);
  S.InsertRow(1); ShowMessage('InsertRow(1) ' + Panes);
  S.InsertRow(3); ShowMessage('InsertRow(3) ' + Panes);
  G.InsertCol(1); ShowMessage('G.InsertCol(1) ' + Panes);
  S.DeleteCol(4); ShowMessage('DeleteCol(4) ' + Panes);
  S.DeleteRow(0); ShowMessage('DeleteRow(0) ' + Panes);
  G.DeleteRow(2); ShowMessage('G.DeleteRow(2) ' + Panes);
  S.DeleteRow(0); ShowMessage('DeleteRow(0) ' + Panes);
  S.DeleteCol(0); S.DeleteCol(0); ShowMessage('DeleteCol(0) x2 ' + Panes);
  // Panes and default sizes written to the worksheet directly.
  S.LeftPaneWidth := 0; S.TopPaneHeight := 4;
  ShowMessage('written ' + Panes);
  S.Options := S.Options - [soHasFrozenPanes];
  ShowMessage('none ' + Panes);
  S.Options := S.Options + [soHasFrozenPanes];
  ShowMessage('again ' + Panes);
  I := G.DefaultColWidth;
  S.DefaultColWidth := S.DefaultColWidth * 2; S.DefaultRowHeight := S.DefaultRowHeight * 2;
  ShowMessage('defaults ' + BS(Abs(G.DefaultColWidth - 2 * I) <= 1) + ' ' + BS(G.ColWidths[G.ColCount - 1] = G.DefaultColWidth) +
    ' ' + BS(G.RowHeights[G.RowCount - 1] = G.DefaultRowHeight) + ' ' + BS(G.DefaultRowHeight > 30));
  // The source's workbook read again, or left without worksheets: the
  // grid shows its first worksheet, or none.
  G.Workbook.RemoveAllWorksheets;
  ShowMessage('no worksheets: ' + BS(G.Worksheet = nil) + ' [' + VarToStr(G.Cells[1, 1]) + ']');
  B := TsWorkbook.Create;
  B.AddWorksheet('Склад').WriteUTF8Text(0, 0, 'файл');
  B.WriteToFile('$DIR/f.xlsx', True);
  B.Free;
  G.Workbook.ReadFromFile('$DIR/f.xlsx');
  ShowMessage('read: ' + G.Worksheet.ReadAsUTF8Text(0, 0) + ' ' + VarToStr(G.Cells[1, 1]));
  G.Free; Ind.Free; Src.Free;
end.)";

TEST(SheetGridRowsCols, DroppedDeletedAndFrozenRowsAndColumns) {
  TTempDir dir;
  std::string main = kRowsColsMain;
  main.replace(main.find("$DIR/"), 5, dir.Path());
  main.replace(main.find("$DIR/"), 5, dir.Path());
  TMachine machine(ProjectXml(main, {}));
  EXPECT_EQ(machine.StartupError, "");
  std::string shown;
  for (const AnsiString& line : machine.Dialogs.Shown) shown += line + "\n";
  EXPECT_EQ(shown,
            "0: dTdhdd 7 | dWdhd 6 | @3,6 r5/c2 C6 sel 3,6-3,6\n"
            "1: ddddd 6 | dWdhd 6 | @3,5 r4/c2 C5 sel 3,5-3,5\n"
            "2: dTdhdd 7 | dddd 5 | @3,6 r5/c2 C6 sel 3,6-3,6\n"
            "3: dddddd 7 | dWddd 6 | @3,6 r5/c2 C6 sel 3,6-3,6\n"
            "4: dThdd 6 | dWdhd 6 | @3,4 r4/c2 C4 sel 3,4-3,4\n"
            "5: dThhh 6 | dWdhd 6 | @3,2 r1/c2 C2 sel 3,2-3,2\n"
            "6: dTdhdd 7 | dWhh 5 | @2,6 r5/c1 B6 sel 2,6-2,6\n"
            "7: dTdhdd 7 | dWhd 5 | @4,6 r5/c4 D6 sel 4,6-4,6\n"
            "8: dThdd 6 | dWdhd 6 | @3,4 r4/c2 C4 sel 1,4-3,4\n"
            "9: ddhdd 6 | dWdhd 6 | @3,2 r2/c2 C2 sel 1,2-3,2\n"
            "panes 1,2 1,2 2,3\n"
            "InsertRow(1) 1,3 1,3 2,4\n"
            "InsertRow(3) 1,3 1,3 2,4\n"
            "G.InsertCol(1) 2,3 2,3 3,4\n"
            "DeleteCol(4) 2,3 2,3 3,4\n"
            "DeleteRow(0) 2,2 2,2 3,3\n"
            "G.DeleteRow(2) 2,1 2,1 3,2\n"
            "DeleteRow(0) 2,1 2,1 3,2\n"
            "DeleteCol(0) x2 1,1 1,1 2,2\n"
            "written 0,4 0,4 1,5\n"
            "none 0,0 0,4 1,1\n"
            "again 0,4 0,4 1,5\n"
            "defaults True True True True\n"
            "no worksheets: True []\n"
            "read: файл файл\n");
}

// A script's writes to the worksheet a grid shows: a cell past the grid's
// rows or columns makes it grow to show it (a formula's value among them),
// a merged range too; the options written (frozen panes with the split
// written before or after them, headers; through the setter, "+=" and
// "-=" alike) are followed at once.  The grid
// counts columns and rows with its header.
const char* const kWrittenMain = R"(program p;
var G: TsWorksheetGrid; S: TsWorksheet; W, H: Integer;
function BS(V: Boolean): string; begin if V then Result := 'True' else Result := 'False'; end;
function St: string;
begin
  Result := IntToStr(G.ColCount) + 'x' + IntToStr(G.RowCount) + ' h' + IntToStr(G.HeaderCount) + ' fixed ' +
    IntToStr(G.FixedCols) + ',' + IntToStr(G.FixedRows);
end;
begin
  G := TsWorksheetGrid.Create(nil);
  G.NewWorkbook(3, 4);
  S := G.Worksheet;
  ShowMessage('new ' + St);
  S.WriteNumber(9, 1, 5); ShowMessage('B10 ' + St + ' ' + VarToStr(G.Cells[2, 10]));
  S.WriteUTF8Text(2, 6, 'x'); ShowMessage('G3 ' + St + ' ' + VarToStr(G.Cells[7, 3]));
  S.MergeCells(11, 0, 12, 7); ShowMessage('A12:H13 ' + St);
  S.WriteFormula(14, 8, 'B10*2'); ShowMessage('I15 ' + St + ' ' + VarToStr(G.Cells[9, 15]));
  S.WriteComment(15, 9, 'note'); ShowMessage('J16 ' + St);
  S.WriteBackgroundColor(16, 10, $0000FF); ShowMessage('K17 ' + St);
  S.WriteNumber(2, 2, 1); ShowMessage('inside ' + St);
  S.WriteColWidth(2, 24);
  S.LeftPaneWidth := 1; S.TopPaneHeight := 2;
  ShowMessage('split alone ' + St);
  S.Options += [soHasFrozenPanes]; ShowMessage('frozen ' + St);
  S.Options -= [soShowHeaders]; ShowMessage('no headers ' + St + ' ' + VarToStr(G.Cells[1, 9]));
  S.Options := S.Options + [soShowHeaders] - [soHasFrozenPanes]; ShowMessage('headers ' + St);
  S.Options := S.Options + [soHasFrozenPanes]; S.LeftPaneWidth := 2; S.TopPaneHeight := 3;
  ShowMessage('split after ' + St);
  // The default font sizes the columns and rows (those with a size of
  // their own too); a workbook left without fonts is still shown.
  W := G.DefaultColWidth; H := G.ColWidths[3];
  G.Workbook.SetDefaultFont('Arial', 20);
  ShowMessage('font ' + BS(Abs(G.DefaultColWidth - 2 * W) <= 1) + ' ' + BS(Abs(G.ColWidths[3] - 2 * H) <= 1));
  G.Workbook.RemoveAllFonts;
  S.WriteUTF8Text(0, 0, 'x');
  ShowMessage('no fonts ' + BS(G.DefaultColWidth > 0) + ' ' + VarToStr(G.Cells[1, 1]));
  G.Free;
end.)";

TEST(SheetGridRowsCols, CellsAndOptionsWrittenToTheWorksheetAreShown) {
  TMachine machine(ProjectXml(kWrittenMain, {}));
  EXPECT_EQ(machine.StartupError, "");
  std::string shown;
  for (const AnsiString& line : machine.Dialogs.Shown) shown += line + "\n";
  EXPECT_EQ(shown,
            "new 4x5 h1 fixed 1,1\n"
            "B10 4x11 h1 fixed 1,1 5\n"
            "G3 8x11 h1 fixed 1,1 x\n"
            "A12:H13 9x14 h1 fixed 1,1\n"
            "I15 10x16 h1 fixed 1,1 10\n"
            "J16 11x17 h1 fixed 1,1\n"
            "K17 12x18 h1 fixed 1,1\n"
            "inside 12x18 h1 fixed 1,1\n"
            "split alone 12x18 h1 fixed 1,1\n"
            "frozen 12x18 h1 fixed 2,3\n"
            "no headers 11x17 h0 fixed 1,2 5\n"
            "headers 12x18 h1 fixed 1,1\n"
            "split after 12x18 h1 fixed 3,4\n"
            "font True True\n"
            "no fonts True x\n");
}

}  // namespace
