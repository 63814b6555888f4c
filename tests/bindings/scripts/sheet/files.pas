program files;
// The files users bring: percent, fraction, exponent and text formats as
// the cells show them (in memory and read back from XLSX, ODS and XLS);
// dates before 1 March 1900; a file whose name promises a workbook it does
// not hold; a formula nested deeper than Excel allows, saved as XLS.
var
  B, B2: TsWorkbook;
  S: TsWorksheet;
  D: TDateTime;
  i: Integer;
  Deep: String;
  F, Line: string;

procedure Row(ASheet: TsWorksheet; const ATitle: string);
var c: Cardinal;
begin
  Line := ATitle + ':';
  for c := 0 to ASheet.GetLastColIndex do
    Line := Line + ' |' + ASheet.ReadAsUTF8Text(0, c);
  Print(Line);
end;

begin
  B := TsWorkbook.Create;
  S := B.AddWorksheet('Форматы');
  S.WriteNumberF(0, 0, 0.125, nfPercentage, '0.0%');
  S.WriteNumberF(0, 1, 0.5, nfPercentage, '0%');
  S.WriteNumberF(0, 2, 0.75, nfFraction, '# ?/?');
  S.WriteNumberF(0, 3, 2.375, nfFraction, '# ?/8');
  S.WriteNumberF(0, 4, 1234.5, nfExp, '0.00E+00');
  S.WriteNumberF(0, 5, -2.5, nfCustom, '0.00;(0.00);"ноль"');
  S.WriteUTF8Text(0, 6, 'чай');
  S.WriteNumberFormat(0, 6, nfCustom, '0;-0;0;"Товар: "@');
  S.WriteDateTimeF(0, 7, EncodeDate(1900, 1, 1), 'yyyy-mm-dd');
  S.WriteDateTimeF(0, 8, EncodeDate(1900, 2, 28), 'yyyy-mm-dd');
  Row(S, 'written');
  for i := 0 to 2 do
  begin
    if i = 0 then F := '$DIR/f.xlsx' else if i = 1 then F := '$DIR/f.ods' else F := '$DIR/f.xls';
    B.WriteToFile(F, True);
    B2 := TsWorkbook.Create;
    B2.ReadFromFile(F);
    Row(B2.GetFirstWorksheet, ExtractFileExt(F));
    if B2.GetFirstWorksheet.ReadAsDateTime(0, 7, D) then
      Print('  1900-01-01 is ' + FormatDateTime('yyyy-mm-dd', D) + ', day ' + IntToStr(Trunc(D)) + ' since 1899-12-30');
    B2.Free;
  end;

  // A text saved under a workbook's name.
  with TStringList.Create do
  begin
    Text := 'Имя;Сумма';
    SaveToFile('$DIR/text.xlsx');
    Free;
  end;
  B2 := TsWorkbook.Create;
  try
    B2.ReadFromFile('$DIR/text.xlsx');
    Print('read a text as a workbook');
  except
    on E: Exception do Print(E.ClassName + ': ' + StringReplace(E.Message, '$DIR/', '', rfReplaceAll));
  end;
  B2.Free;

  // Functions nested deeper than Excel's 64 levels (parentheses are no
  // level of them).
  try
    S.WriteFormula(1, 1, StringOfChar('(', 70) + '1' + StringOfChar(')', 70));
    Deep := '1+';
    for i := 1 to 70 do Deep := Deep + 'ABS(';
    S.WriteFormula(1, 0, Deep + '1' + StringOfChar(')', 70));
    B.WriteToFileFormat('$DIR/deep.xls', sfExcel8, True);
    Print('wrote the deep formula');
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  B.Free;
end.
