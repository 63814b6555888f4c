program all_memo_sort;
// Rows sorted by a long text column (a memo field), ascending and
// descending, by SortedFields and by IndexFieldNames, kept and sorted
// forward-only, against the server's own "order by" of the same rows.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;
  R: TZReadOnlyQuery;
  Key, Line: string;

function Ids(D: TDataSet): string;
begin
  Result := '';
  D.First;
  while not D.Eof do
  begin
    Result := Result + ' ' + D.FieldByName('id').AsString;
    D.Next;
  end;
end;

procedure Server(const AOrder: string);
begin
  R.SQL.Text := 'select id from ms where memo is not null order by ' + AOrder;
  R.Open;
  Print('  server' + Ids(R));
  R.Close;
end;

begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table ms (id integer primary key, memo ' + SqlText + ', name varchar(40))');
  C.ExecuteDirect('insert into ms (id, memo, name) values (1, ''name 1'', ''name 1'')');
  C.ExecuteDirect('insert into ms (id, memo, name) values (2, ''name 2'', ''name 2'')');
  C.ExecuteDirect('insert into ms (id, memo, name) values (3, ''name 10'', ''name 10'')');
  C.ExecuteDirect('insert into ms (id, memo, name) values (4, ''name 9'', ''name 9'')');
  C.ExecuteDirect('insert into ms (id, memo, name) values (5, ''b'', ''b'')');
  C.ExecuteDirect('insert into ms (id, memo) values (6, null)');
  // Firebird sorts no blob: its text as a string.
  if Pos('firebird', SqlProtocol) = 1 then Key := 'cast(memo as varchar(40))' else Key := 'memo';
  R := TZReadOnlyQuery.Create(nil);
  R.Connection := C;
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select id, memo, name from ms where memo is not null';
  Q.Open;
  Print('memo: ' + Q.FieldByName('memo').ClassName);
  Q.SortedFields := 'memo';
  Print('SortedFields memo:' + Ids(Q));
  Server(Key);
  Q.SortedFields := 'memo DESC';
  Print('SortedFields memo DESC:' + Ids(Q));
  Server(Key + ' desc');
  Q.SortedFields := '';
  Q.IndexFieldNames := 'memo';
  Print('IndexFieldNames memo:' + Ids(Q));
  Q.IndexFieldNames := 'memo DESC';
  Print('IndexFieldNames memo DESC:' + Ids(Q));
  Q.IndexFieldNames := 'name';
  Print('IndexFieldNames name:' + Ids(Q));
  Q.IndexFieldNames := '';
  Q.Close;
  // Sorted forward-only, and Null first as the string fields sort it.
  Q.SQL.Text := 'select id, memo, name from ms';
  Q.UniDirectional := True;
  Q.SortedFields := 'memo';
  Q.Open;
  Line := 'forward-only:';
  while not Q.Eof do
  begin
    Line := Line + ' ' + Q.FieldByName('id').AsString;
    Q.Next;
  end;
  Print(Line);
  Q.Close;
  Q.Free;
  R.Free;
  C.Free;
end.
