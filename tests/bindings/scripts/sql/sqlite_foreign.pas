program sqlite_foreign;
// A file the sqlite3 tool wrote (sqlite_foreign.sql): every row reads as
// sqlite3 shows it (the "read:" lines, which the test compares with
// sqlite3's own), dates it has none of read as Null, and edits of other
// fields leave those values as they were, with and without a key.  Text
// columns declared far longer than their values read as memos; a kept
// query learns the types of 40 columns that widen late in one more read.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;
  i: Integer;
  Line: string;

function DayText(F: TField; const AFormat: string): string;
begin
  if F.IsNull then Result := '' else Result := FormatDateTime(AFormat, F.AsDateTime);
end;

function RowText: string;
begin
  Result := Q.FieldByName('id').AsString + '|' + DayText(Q.FieldByName('d'), 'yyyy-mm-dd') + '|'
    + DayText(Q.FieldByName('ts'), 'yyyy-mm-dd hh:nn:ss') + '|' + Q.FieldByName('n').AsString + '|'
    + Q.FieldByName('note').AsString;
end;

begin
  C := NewConnection;
  C.Connect;
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  DecimalSeparator := '.';
  Q.SQL.Text := 'select id, d, ts, n, note from stamps order by id';
  Q.Open;
  Print('n: ' + Q.FieldByName('n').ClassName);
  // Every column written back, and the row found by its key.
  Q.UpdateMode := umUpdateAll;
  while not Q.Eof do
  begin
    Q.Edit;
    Q.FieldByName('note').AsString := Q.FieldByName('note').AsString + '!';
    Q.Post;
    Q.Next;
  end;
  Q.Close;
  Q.Open;
  while not Q.Eof do
  begin
    Print('read: ' + RowText);
    Q.Next;
  end;
  // A row of an unread date set anew is written whole.
  Q.Locate('id', 1, []);
  Q.Edit;
  Q.FieldByName('d').AsDateTime := EncodeDate(2024, 3, 1);
  Q.Post;
  Print('set: ' + ScalarOf(C, 'select d from stamps where id = 1'));
  C.ExecuteDirect('update stamps set d = 1700000000 where id = 1');
  Q.Close;
  // Without a key every readable column finds the row.
  Q.SQL.Text := 'select d, note from loose';
  Q.Open;
  while not Q.Eof do
  begin
    if Q.FieldByName('note').AsString = 'y' then Q.Delete
    else
    begin
      Q.Edit;
      Q.FieldByName('note').AsString := Q.FieldByName('note').AsString + '!';
      Q.Post;
      Q.Next;
    end;
  end;
  Print('loose: ' + ScalarOf(C, 'select group_concat(note, '','') from (select note from loose order by note)'));
  Q.Close;
  // Declared lengths past what a string field keeps read as memos.
  Q.SQL.Text := 'select id, v, w, u, s from wide order by id';
  for i := 0 to 1 do
  begin
    Q.UniDirectional := i = 1;
    Q.Open;
    Line := 'wide ' + YesNo(i = 1) + ':';
    Line := Line + ' ' + Q.FieldByName('v').ClassName + ' ' + Q.FieldByName('w').ClassName + ' '
      + Q.FieldByName('u').ClassName + ' ' + Q.FieldByName('s').ClassName + ' ' + IntToStr(Q.FieldByName('s').Size);
    while not Q.Eof do
    begin
      Line := Line + ' ' + Q.FieldByName('v').AsString + '/' + Q.FieldByName('w').AsString + '/'
        + Q.FieldByName('u').AsString;
      Q.Next;
    end;
    Print(Line);
    Q.Close;
  end;
  Q.UniDirectional := False;
  // Each column holds a REAL late: all 40 read as floats.
  Q.SQL.Text := 'select * from late order by id';
  Q.Open;
  Line := 'late: ' + IntToStr(Q.RecordCount) + ' rows,';
  for i := 1 to 40 do
    if Q.FieldByName('c' + IntToStr(i)).ClassName <> 'TFloatField' then Line := Line + ' c' + IntToStr(i);
  Q.Locate('id', 500, []);
  Print(Line + ' ' + Q.FieldByName('c1').ClassName + ', c40 of row 500: ' + Q.FieldByName('c40').AsString);
  Q.Close;
  Q.Free;
  C.Free;
end.
