program my_partial_dates;
// Rows the mariadb client wrote (my_partial_dates.sql) with dates of a
// zero month or day: every row reads (the "read:" lines, which the test
// compares with the client's own), such dates as Null, and edits of other
// fields leave them as they were, with and without a key.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;

function DayText(F: TField; const AFormat: string): string;
begin
  if F.IsNull then Result := '' else Result := FormatDateTime(AFormat, F.AsDateTime);
end;

begin
  C := NewConnection;
  C.Connect;
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select id, d, ts, note from pd order by id';
  Q.Open;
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
    Print('read: ' + Q.FieldByName('id').AsString + '|' + DayText(Q.FieldByName('d'), 'yyyy-mm-dd') + '|'
      + DayText(Q.FieldByName('ts'), 'yyyy-mm-dd hh:nn:ss') + '|' + Q.FieldByName('note').AsString);
    Q.Next;
  end;
  Q.Close;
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
  Print('loose: ' + ScalarOf(C, 'select group_concat(note order by note) from loose'));
  Q.Free;
  C.Free;
end.
