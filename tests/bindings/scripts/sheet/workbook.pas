program workbook;
// Spreadsheets from a script: a workbook with Cyrillic text, numbers,
// a date, a formula, fonts, borders, a fill, a merge, a comment and a
// link, written as XLSX, ODS and CSV into "$DIR/" and read back; the
// members that look a cell up with creation; the set results.
var
  B, B2: TsWorkbook;
  S, S2: TsWorksheet;
  Src: TsWorkbookSource;
  P: TsPalette;
  D: TDateTime;
  r1, c1, r2, c2: Cardinal;
  n: Cardinal;
  Fmt: TsUsedFormattingFields;
  Opts: TsSheetOptions;

function BS(V: Boolean): string;
begin
  if V then Result := 'True' else Result := 'False';
end;

procedure Show(ASheet: TsWorksheet);
var r, c: Cardinal;
    Line: string;
begin
  Print('[' + ASheet.CellPosToText(ASheet.GetLastRowIndex, ASheet.GetLastColIndex) + '] ' + IntToStr(ASheet.GetCellCount) + ' cells');
  for r := 0 to ASheet.GetLastRowIndex do
  begin
    Line := IntToStr(r) + ':';
    for c := 0 to ASheet.GetLastColIndex do
      Line := Line + ' |' + ASheet.ReadAsUTF8Text(r, c);
    Print(Line);
  end;
end;

begin
  Print(GetColString(0) + ' ' + GetColString(25) + ' ' + GetColString(26) + ' ' + GetColString(701) + ' '
    + GetColString(702) + ' [' + GetColString(-1) + ']');
  Print('sfidUnknown ' + IntToStr(sfidUnknown) + ', scTransparent ' + IntToStr(scTransparent));

  B := TsWorkbook.Create;
  S := B.AddWorksheet('Отчёт');
  S.WriteUTF8Text(0, 0, 'Наименование');
  S.WriteUTF8Text(0, 1, 'Сумма');
  S.WriteUTF8Text(1, 0, 'Яблоки');
  S.WriteNumber(1, 1, 12.5);
  S.WriteUTF8Text(2, 0, 'Груши');
  S.WriteNumberF(2, 1, 1234.5, nfFixedTh, '#,##0.00');
  S.WriteFormula(3, 1, '=SUM(B2:B3)');
  S.WriteDateTimeF(4, 0, EncodeDate(2024, 3, 8), 'dd.mm.yyyy');
  S.WriteBoolValue(4, 1, True);
  S.WriteCurrency(5, 0, 1.23456);
  S.WriteCurrencyF(5, 1, 1.23456, nfFixed, '0.00000');
  S.WriteFontF(0, 0, 'DejaVu Sans', 12, [fssBold, fssItalic], $0000FF);
  S.WriteBorders(1, 1, [cbNorth, cbSouth]);
  S.WriteBorderStyleColor(1, 1, cbNorth, lsDouble, $FF0000);
  S.WriteBackgroundColor(0, 1, $00FFFF);
  S.WriteHorAlignment(0, 1, haCenter);
  S.WriteWordwrap(0, 1, True);
  S.MergeCellsRange('C1:D2');
  S.WriteComment(1, 0, 'Сорт: антоновка');
  S.WriteHyperlink(6, 0, 'https://example.org/яблоки', 'подсказка');
  S.WriteColWidth(0, 20);
  S.WriteRowHeight(0, 2);
  Show(S);
  Print('currency ' + FloatToStr(S.ReadAsNumber(5, 0)) + ' ' + FloatToStr(S.ReadAsNumber(5, 1)));
  Print('empty reads as ' + FloatToStr(S.ReadAsNumber(40, 40)));
  Print('formula ' + S.ReadFormulaAsString(3, 1) + ', localized ' + S.ReadFormulaAsString(3, 1, true));
  if S.ReadAsDateTime(4, 0, D) then Print('date ' + DateToStr(D));
  Print('widths ' + FloatToStr(S.GetColWidth(0)) + ' ' + FloatToStr(S.GetRowHeight(0)));

  // Members that look a cell up with creation add it; the others do not.
  n := S.GetCellCount;
  Print('HasComment ' + BS(S.HasComment(20, 20)));
  Print('cells added ' + IntToStr(S.GetCellCount - n));
  n := S.GetCellCount;
  Print('ReadComment [' + S.ReadComment(21, 21) + ']');
  Print('cells added ' + IntToStr(S.GetCellCount - n));
  Print('FindMergedRange ' + BS(S.FindMergedRange(1, 3, r1, c1, r2, c2)));
  Print(IntToStr(r1) + ' ' + IntToStr(c1) + ' ' + IntToStr(r2) + ' ' + IntToStr(c2));
  Print('outside ' + BS(S.FindMergedRange(9, 9, r1, c1, r2, c2)));
  Print(IntToStr(r1) + ' ' + IntToStr(c2));
  Print('link ' + S.ReadHyperlink(6, 0) + ', background ' + IntToStr(S.ReadBackgroundColor(0, 1)));
  Fmt := S.ReadUsedFormatting(1, 1);
  Print('border used ' + BS(uffBorder in Fmt) + ', font used ' + BS(uffFont in Fmt));
  Opts := S.Options;
  Print('grid lines ' + BS(soShowGridLines in Opts) + ', hidden ' + BS(soHidden in Opts));
  S.Options := [soShowHeaders, soHidden];
  Opts := S.Options;
  Print('grid lines ' + BS(soShowGridLines in Opts) + ', hidden ' + BS(soHidden in Opts));
  S.Options := [soShowGridLines, soShowHeaders];
  S.FitWidthToPages := 1;
  S.LeftMargin := 15.5;
  Print('margins ' + FloatToStr(S.LeftMargin) + ' ' + FloatToStr(S.RightMargin) + ' fit ' + IntToStr(S.FitWidthToPages));
  S.EraseCell(20, 20);
  S.EraseCell(21, 21);
  S.EraseCell(9, 9);

  // Worksheets.
  S2 := B.AddWorksheet('Второй');
  S2.WriteUTF8Text(0, 0, 'x<y & "z"');
  Print('sheets ' + IntToStr(B.GetWorksheetCount) + ', next of last is nil ' + BS(B.GetNextWorksheet(S2) = nil)
    + ', next of nil is first ' + BS(B.GetNextWorksheet(nil) = S) + ', index -1 nil ' + BS(B.GetWorksheetByIndex(-1) = nil)
    + ', by name ' + B.GetWorksheetByName('Второй').ReadAsUTF8Text(0, 0));

  // Files.
  B.WriteToFile('$DIR/book.xlsx');
  B.WriteToFile('$DIR/book.ods');
  B.WriteToFileFormat('$DIR/book.csv', sfCSV);
  try
    B.WriteToFile('$DIR/book.xlsx');
  except
    on E: Exception do Print('again: ' + Copy(E.Message, 1, Pos('"', E.Message) - 1));
  end;
  B.WriteToFileFormat('$DIR/book.xls', sfExcel2, True);
  B.WriteToFileFormat('$DIR/book5.xls', sfExcel5, True);
  B2 := TsWorkbook.Create;
  B2.ReadFromFileFormat('$DIR/book5.xls', sfExcel5);
  Print('Excel 5 back: ' + B2.GetFirstWorksheet.ReadAsUTF8Text(1, 0) + ' ' + B2.GetFirstWorksheet.ReadAsUTF8Text(2, 1));
  B2.ReadFromFileFormat('$DIR/book.xls', sfExcel2);
  Print('Excel 2 back: ' + IntToStr(B2.GetWorksheetCount) + ' worksheet, ' + B2.GetFirstWorksheet.ReadAsUTF8Text(1, 0) + ' '
    + B2.GetFirstWorksheet.ReadAsUTF8Text(2, 1));
  B2.ReadFromFile('$DIR/book.xlsx');
  Print('XLSX back:');
  Show(B2.GetFirstWorksheet);
  Print(B2.GetFirstWorksheet.ReadComment(1, 0) + ' / ' + B2.GetFirstWorksheet.ReadHyperlink(6, 0));
  B2.ReadFromFileFormat('$DIR/book.ods', sfOpenDocument);
  Print('ODS back:');
  Show(B2.GetFirstWorksheet);
  Print(B2.GetWorksheetByIndex(1).ReadAsUTF8Text(0, 0));
  B2.ReadFromFile('$DIR/book.csv');
  Print('CSV back:');
  Show(B2.GetFirstWorksheet);
  B2.Free;

  // The workbook source.
  Src := TsWorkbookSource.Create(nil);
  Src.LoadFromSpreadsheetFile('$DIR/book.ods');
  Print('source: ' + Src.Worksheet.ReadAsUTF8Text(1, 0) + ' of ' + IntToStr(Src.Workbook.GetWorksheetCount));
  Src.LoadFromSpreadsheetFile('$DIR/book.xlsx', sfidUnknown, 1);
  Print('source sheet 2: ' + Src.Worksheet.ReadAsUTF8Text(0, 0));
  try
    Src.LoadFromSpreadsheetFile('$DIR/book.xlsx', 10);
  except
    on E: Exception do Print(E.Message);
  end;
  Src.SaveToSpreadsheetFile('$DIR/copy.ods');
  Src.Free;

  // The palette.
  P := TsPalette.Create;
  P.AddExcelColors;
  Print('palette ' + IntToStr(P.Count) + ' ' + IntToStr(P.FindColor($0000FF)) + ' ' + IntToStr(P.Colors[2])
    + ' closest ' + IntToStr(P.FindClosestColorIndex($0000FE)));
  P.Clear;
  P.CollectFromWorkbook(B);
  Print('used colours ' + IntToStr(P.Count));
  P.Free;

  // A copied formula's relative references move with it, as a paste moves them.
  S := B.AddWorksheet('Копии');
  S.WriteFormula(0, 2, '=A1*$B$1+SUM($A1:A$2)');
  S.CopyCell(0, 2, 1, 2, S);
  S.CopyCell(0, 2, 0, 3, S);
  S.CopyCell(1, 2, 5, 0, S);
  Print('copies ' + S.ReadFormulaAsString(1, 2) + '; ' + S.ReadFormulaAsString(0, 3) + '; '
    + S.ReadFormulaAsString(5, 0));
  B.Free;
end.
