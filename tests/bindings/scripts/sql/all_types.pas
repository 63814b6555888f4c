program all_types;
// Column types of every engine written through parameters and read back:
// Cyrillic texts, doubles, exact numbers, dates, timestamps and blobs (with
// a zero byte).  The rows print as "id|text|number|double|date|timestamp|
// blob length"; the test asks the engine's own client for the same rows
// and compares.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;

function Kind: string;
begin
  Result := LowerCase(SqlProtocol);
  if Pos('firebird', Result) = 1 then Result := 'fb'
  else if Pos('postgres', Result) = 1 then Result := 'pg'
  else if Pos('sqlite', Result) = 1 then Result := 'sqlite'
  else Result := 'my';
end;

function DoubleType: string;
begin
  if Kind = 'my' then Result := 'double' else Result := 'double precision';
end;

procedure Add(AId: Integer; const AText: string; ANum: Currency; ADbl: Double; ADay: TDateTime; ABlob: string);
begin
  Q.SQL.Text := 'insert into kinds values (:id, :txt, :num, :dbl, :d, :ts, :blb)';
  Q.ParamByName('id').AsInteger := AId;
  Q.ParamByName('txt').AsString := AText;
  Q.ParamByName('num').AsCurrency := ANum;
  Q.ParamByName('dbl').AsFloat := ADbl;
  Q.ParamByName('d').AsDate := Trunc(ADay);
  Q.ParamByName('ts').AsDateTime := ADay;
  Q.ParamByName('blb').AsBlob := ABlob;
  Q.ExecSQL;
end;

// A number's exact text with two decimals (a float in between would lose
// the last digits of the largest currencies).
function TwoDecimals(const AText: string): string;
var P: Integer;
begin
  Result := AText;
  P := Pos('.', Result);
  if P = 0 then Result := Result + '.00'
  else if Length(Result) - P = 1 then Result := Result + '0';
end;

begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table kinds (id integer primary key, txt varchar(40), num numeric(18,2), dbl '
    + DoubleType + ', d date, ts ' + SqlTimestamp + ', blb ' + SqlBlob + ')');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Add(1, 'Ёлка «ёЁ» №1', 12.5, 0.1, EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 0), 'a' + #0 + 'b');
  Add(2, 'Щука', -900719925474.09, -2.5, EncodeDate(1899, 12, 30), #255);
  Add(3, '', 900719925474.09, 1234567.125, EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0), '');
  Q.SQL.Text := 'select id, txt, num, dbl, d, ts, blb from kinds order by id';
  Q.Open;
  while not Q.Eof do
  begin
    Print(Q.FieldByName('id').AsString + '|' + Q.FieldByName('txt').AsString + '|'
      + TwoDecimals(Q.FieldByName('num').AsString) + '|'
      + FormatFloat('0.000', Q.FieldByName('dbl').AsFloat) + '|'
      + FormatDateTime('yyyy-mm-dd', Q.FieldByName('d').AsDateTime) + '|'
      + FormatDateTime('yyyy-mm-dd hh:nn:ss', Q.FieldByName('ts').AsDateTime) + '|'
      + IntToStr(Length(Q.FieldByName('blb').AsString)));
    Q.Next;
  end;
  Q.Free;
  C.Free;
end.
