program all_edges;
// Values at their edges, written through parameters (rows 1-4) and through
// dataset edits (rows 5-8), read back kept and streamed: moments on both
// sides of 1899-12-30 with and without a time, a numeric(12,6) column
// (sorted, located, filtered, read and written under the decimal
// separators "." and ","), rows whose text columns pass 255 bytes
// together.  The "client:" lines are what each server's own client gives
// for the rows.  Last, writes to the table under an open stream, in a
// transaction: the stream gives the rows of the moment it was opened.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;
  i: Integer;
  Line: string;
  Found: Boolean;

function Moment(Y, M, D, H, N, S, MS: Word): TDateTime;
begin
  // The platform's TDateTime: before 1899-12-30 the time goes back from the day.
  Result := EncodeDate(Y, M, D);
  if Result < 0 then Result := Result - EncodeTime(H, N, S, MS)
  else Result := Result + EncodeTime(H, N, S, MS);
end;

function Repeated(const S: string; N: Integer): string;
var k: Integer;
begin
  Result := '';
  for k := 1 to N do Result := Result + S;
end;

function Stamp(F: TField): string;
begin
  if F.IsNull then Result := '' else Result := FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', F.AsDateTime);
end;

procedure AddByParams(AId: Integer; ATs: TDateTime; ARate: Double; const A, B, C_: string);
begin
  Q.SQL.Text := 'insert into edges (id, ts, d, rate, a, b, c) values (:id, :ts, :d, :rate, :a, :b, :c)';
  Q.ParamByName('id').AsInteger := AId;
  Q.ParamByName('ts').AsDateTime := ATs;
  Q.ParamByName('d').AsDate := Trunc(ATs);
  Q.ParamByName('rate').AsFloat := ARate;
  Q.ParamByName('a').AsString := A;
  if B = '-' then Q.ParamByName('b').Clear else Q.ParamByName('b').AsString := B;
  Q.ParamByName('c').AsString := C_;
  Q.ExecSQL;
end;

function RowText(D: TDataSet): string;
begin
  Result := D.FieldByName('id').AsString + '|' + Stamp(D.FieldByName('ts')) + '|'
    + FormatDateTime('yyyy-mm-dd', D.FieldByName('d').AsDateTime) + '|' + D.FieldByName('rate').AsString + '|'
    + IntToStr(Length(D.FieldByName('a').AsString)) + '|' + IntToStr(Length(D.FieldByName('b').AsString)) + '|'
    + IntToStr(Length(D.FieldByName('c').AsString));
end;

procedure Show(const ATitle: string; AStream: Boolean);
var R: TZReadOnlyQuery;
begin
  R := TZReadOnlyQuery.Create(nil);
  R.Connection := C;
  R.UniDirectional := AStream;
  R.SQL.Text := 'select id, ts, d, rate, a, b, c from edges order by id';
  R.Open;
  while not R.Eof do
  begin
    Print(ATitle + ': ' + RowText(R));
    R.Next;
  end;
  R.Free;
end;

// The ids of Q's rows as it shows them.
procedure PrintIds(const ATitle: string);
begin
  Line := ATitle;
  Q.First;
  while not Q.Eof do
  begin
    Line := Line + ' ' + Q.FieldByName('id').AsString;
    Q.Next;
  end;
  Print(Line);
end;

procedure EditRow(AId: Integer; ATs: TDateTime; ARate: string; const A, B, C_: string);
begin
  Q.Append;
  Q.FieldByName('id').AsInteger := AId;
  Q.FieldByName('ts').AsDateTime := ATs;
  Q.FieldByName('d').AsDateTime := Trunc(ATs);
  if ARate = 'float' then Q.FieldByName('rate').AsFloat := 2.5
  else if ARate = 'currency' then Q.FieldByName('rate').AsCurrency := 3.1416
  else Q.FieldByName('rate').AsString := ARate;
  Q.FieldByName('a').AsString := A;
  Q.FieldByName('b').AsString := B;
  Q.FieldByName('c').AsString := C_;
  Q.Post;
end;

procedure StreamUnderWrites;
var S: TZReadOnlyQuery; W: TZQuery; n: Integer;
begin
  C.StartTransaction;
  S := TZReadOnlyQuery.Create(nil);
  S.Connection := C;
  S.UniDirectional := True;
  S.SQL.Text := 'select id, b from edges order by id';
  S.Open;
  Line := 'stream under writes: ' + S.FieldByName('id').AsString;
  S.Next;
  W := TZQuery.Create(nil);
  W.Connection := C;
  for n := 100 to 119 do
  begin
    W.SQL.Text := 'insert into edges (id, a, b, c) values (:id, ''x'', ''y'', ''z'')';
    W.ParamByName('id').AsInteger := n;
    W.ExecSQL;
  end;
  W.SQL.Text := 'update edges set b = ''B'' where id = 8';
  W.ExecSQL;
  W.SQL.Text := 'delete from edges where id = 7';
  W.ExecSQL;
  n := 1;
  while not S.Eof do
  begin
    Inc(n);
    Line := Line + ' ' + S.FieldByName('id').AsString;
    if S.FieldByName('b').AsString = 'B' then Line := Line + '(changed)';
    S.Next;
  end;
  Print(Line + '; ' + IntToStr(n) + ' rows');
  S.Free;
  C.Commit;
  Print('after it: ' + ScalarOf(C, 'select count(*) from edges') + ' rows');
  W.Free;
end;

begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table edges (id integer primary key, ts ' + SqlTimestamp
    + ', d date, rate numeric(12,6), a varchar(600), b varchar(600), c varchar(600))');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  DecimalSeparator := '.';
  AddByParams(1, Moment(1850, 6, 15, 18, 30, 0, 0), 1.234567, StringOfChar('a', 300), 'short', StringOfChar('c', 10));
  AddByParams(2, Moment(1899, 12, 29, 6, 0, 0, 0), 10.5, StringOfChar('a', 10), Repeated('б', 200),
    StringOfChar('c', 500));
  AddByParams(3, Moment(1600, 2, 29, 0, 0, 0, 1), 9.75, StringOfChar('x', 256), StringOfChar('y', 256),
    StringOfChar('z', 256));
  AddByParams(4, Moment(1899, 12, 30, 0, 0, 0, 0), -100.000001, '', '-', 'ё');
  Q.SQL.Text := 'select id, ts, d, rate, a, b, c from edges';
  Q.Open;
  DecimalSeparator := ',';
  EditRow(5, Moment(1850, 6, 15, 18, 30, 0, 0), 'float', StringOfChar('a', 300), Repeated('ж', 300),
    StringOfChar('c', 260));
  EditRow(6, Moment(1899, 12, 29, 6, 0, 0, 0), '0,000001', 'a', 'b', 'c');
  EditRow(7, Moment(2024, 5, 1, 13, 45, 10, 250), 'currency', 'a', 'b', 'c');
  DecimalSeparator := '.';
  EditRow(8, Moment(1899, 12, 31, 12, 0, 0, 0), '-7.125', 'a', 'b', 'c');
  Q.Close;
  Print('rate: ' + ScalarOf(C, 'select rate from edges where id = 1'));
  Show('kept', False);
  Show('streamed', True);
  // The servers' own texts of the rows.
  Q.SQL.Text := 'select id, ts, a, b, c from edges order by id';
  Q.Open;
  while not Q.Eof do
  begin
    Print('client: ' + Q.FieldByName('id').AsString + '|' + Stamp(Q.FieldByName('ts')) + '|'
      + IntToStr(Length(Q.FieldByName('a').AsString)) + '|' + IntToStr(Length(Q.FieldByName('b').AsString)) + '|'
      + IntToStr(Length(Q.FieldByName('c').AsString)));
    Q.Next;
  end;
  Q.Close;
  // The exact decimal as a number.
  Q.SQL.Text := 'select id, rate from edges';
  Q.Open;
  Print('rate field: ' + Q.FieldByName('rate').ClassName);
  Q.SortedFields := 'rate';
  PrintIds('sorted by rate:');
  Found := Q.Locate('rate', 9.75, []);
  Print('locate 9.75: ' + YesNo(Found) + ' ' + Q.FieldByName('id').AsString);
  Found := Q.Locate('rate', '-7.125', []);
  Print('locate ''-7.125'': ' + YesNo(Found) + ' ' + Q.FieldByName('id').AsString);
  Q.Filter := 'rate > 5';
  Q.Filtered := True;
  PrintIds('rate > 5:');
  Q.Filtered := False;
  Q.Filter := '';
  for i := 0 to 1 do
  begin
    if i = 0 then DecimalSeparator := '.' else DecimalSeparator := ',';
    Q.Locate('id', 1, []);
    Print('separator ' + DecimalSeparator + ': AsString ' + Q.FieldByName('rate').AsString + ', AsFloat '
      + FloatToStr(Q.FieldByName('rate').AsFloat) + ', AsCurrency ' + CurrToStr(Q.FieldByName('rate').AsCurrency)
      + ', AsInteger ' + IntToStr(Q.FieldByName('rate').AsInteger) + ', Value ' + VarToStr(Q.FieldByName('rate').Value));
  end;
  // Written under ",": the server keeps numbers (twice each rate).
  Q.Edit;
  Q.FieldByName('rate').AsFloat := 1.5;
  Q.Post;
  DecimalSeparator := '.';
  Q.Close;
  Q.SortedFields := '';
  Q.SQL.Text := 'select id, rate * 2 as r2 from edges order by id';
  Q.Open;
  Line := 'twice:';
  while not Q.Eof do
  begin
    Line := Line + ' ' + FormatFloat('0.000000', Q.FieldByName('r2').AsFloat);
    Q.Next;
  end;
  Print(Line);
  Q.Close;
  StreamUnderWrites;
  Q.Free;
  C.Free;
end.
