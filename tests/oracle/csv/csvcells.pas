// The platform's CSV documents: each block is a table of cells written with
// a delimiter ("== write" and the delimiter's code, then the CSV text as
// written, ended by "== end"), then the text read back ("== read": one line
// per cell, "row,col=" and the cell with line breaks shown as \n).
program csvcells;

uses SysUtils, Classes, csvdocument;

procedure Show(const ARows: array of string; ADelimiter: Char);
var
  Doc, Back: TCSVDocument;
  R, C, I: Integer;
  Parts: TStringList;
  Text, Cell: string;
begin
  Doc := TCSVDocument.Create;
  Doc.Delimiter := ADelimiter;
  Parts := TStringList.Create;
  try
    for R := 0 to High(ARows) do
    begin
      Parts.StrictDelimiter := True;
      Parts.Delimiter := '|';
      Parts.QuoteChar := #1;
      Parts.DelimitedText := ARows[R];
      for C := 0 to Parts.Count - 1 do
        Doc.Cells[C, R] := StringReplace(Parts[C], '\n', #10, [rfReplaceAll]);
    end;
    Text := Doc.CSVText;
    WriteLn('== write ', Ord(ADelimiter));
    Write(StringReplace(StringReplace(Text, #13, '\r', [rfReplaceAll]), #10, '\n', [rfReplaceAll]));
    WriteLn;
    WriteLn('== end');
    Back := TCSVDocument.Create;
    try
      Back.Delimiter := ADelimiter;
      Back.CSVText := Text;
      WriteLn('== read ', Back.RowCount);
      for R := 0 to Back.RowCount - 1 do
        for C := 0 to Back.ColCount[R] - 1 do
        begin
          Cell := StringReplace(Back.Cells[C, R], #10, '\n', [rfReplaceAll]);
          Cell := StringReplace(Cell, #13, '\r', [rfReplaceAll]);
          WriteLn(R, ',', C, '=', Cell);
        end;
    finally
      Back.Free;
    end;
  finally
    Parts.Free;
    Doc.Free;
  end;
end;

begin
  Show(['Имя|Цена|Примечание', 'Хлеб, белый|25|"свежий"', 'Молоко|80|две\nстроки', ' пробел |;|'], ',');
  Show(['a|b;c|d e', '|x|'], ';');
  Show(['a|b', 'c,d|e'], #9);
end.
