program all_stream;
// A unidirectional read-only query reads its rows from the server as it
// moves, and the connection stays usable meanwhile: other queries,
// statements, a second forward-only query read in turns, a transaction
// started and committed, all while a forward-only query is half read; no
// row of it is lost or read twice.  A query closed or freed half way leaves
// the connection ready for the next statement.  An error the server meets
// in a later row (row 1000 of 3000) is raised by the move that reaches it,
// after the 999 rows before it, and the connection goes on working.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q, Q2, R: TZReadOnlyQuery;
  W: TZQuery;
  i, n, n2: Integer;
  Sum, Sum2: Int64;

function Kind: string;
var P: string;
begin
  P := LowerCase(SqlProtocol);
  if Pos('sqlite', P) > 0 then Result := 'sqlite'
  else if Pos('postgres', P) > 0 then Result := 'pg'
  else if (Pos('mysql', P) > 0) or (Pos('mariadb', P) > 0) then Result := 'my'
  else Result := 'fb';
end;

function NewForward(const ASQL: string): TZReadOnlyQuery;
begin
  Result := TZReadOnlyQuery.Create(nil);
  Result.Connection := C;
  Result.UniDirectional := True;
  Result.SQL.Text := ASQL;
end;

// Reads ACount rows of AQuery (all with -1) into n and Sum.
procedure Take(AQuery: TZReadOnlyQuery; ACount: Integer);
begin
  while not AQuery.Eof and (ACount <> 0) do
  begin
    Inc(n);
    Sum := Sum + AQuery.FieldByName('id').AsInteger;
    AQuery.Next;
    Dec(ACount);
  end;
end;

procedure Log(const AText: string);
begin
  W.SQL.Text := 'insert into notes (id, note) values (:id, :note)';
  W.ParamByName('id').AsInteger := StrToInt(ScalarOf(C, 'select count(*) from notes')) + 1;
  W.ParamByName('note').AsString := AText;
  W.ExecSQL;
end;

procedure Count(const AName: string);
begin
  Print(AName + ': ' + IntToStr(n) + ' rows, ids ' + IntToStr(Sum) + ', RecordCount ' + IntToStr(Q.RecordCount)
    + ', Eof ' + YesNo(Q.Eof));
end;

function FailingQuery: string;
begin
  // The value of row 1000 is an error; the rows come in id order without
  // a sort, so the rows before it reach the client first.
  if Kind = 'sqlite' then
    Result := 'select id, abs(case when id = 1000 then -9223372036854775807 - 1 else id end) as v from items order by id'
  else if Kind = 'my' then
    Result := 'select id, (select d.k from dup d where d.k = items.id) as v from items order by id'
  else if Kind = 'pg' then
    // (the inner query keeps the sort from working out the values first)
    Result := 'select id, 10 / (id - 1000) as v from (select id from items order by id offset 0) s'
  else
    Result := 'select id, 10 / (id - 1000) as v from items order by id';
end;

begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table items (id integer primary key, name varchar(40))');
  C.ExecuteDirect('create table notes (id integer primary key, note varchar(60))');
  C.ExecuteDirect('create table dup (k integer)');
  C.ExecuteDirect('insert into dup (k) values (1000)');
  C.ExecuteDirect('insert into dup (k) values (1000)');
  W := TZQuery.Create(nil);
  W.Connection := C;
  W.SQL.Text := 'insert into items (id, name) values (:id, :name)';
  C.StartTransaction;
  for i := 1 to 3000 do
  begin
    W.ParamByName('id').AsInteger := i;
    W.ParamByName('name').AsString := 'Строка ' + IntToStr(i);
    W.ExecSQL;
  end;
  C.Commit;

  // Other statements on the connection while the rows are half read.
  Q := NewForward('select id, name from items order by id');
  Q.Open;
  n := 0; Sum := 0;
  Take(Q, 10);
  Print('a query meanwhile: ' + ScalarOf(C, 'select count(*) from items'));
  Log('Запись во время чтения');
  Take(Q, 10);
  Print('notes: ' + ScalarOf(C, 'select count(*) from notes'));
  C.StartTransaction;
  Log('в транзакции');
  Take(Q, 10);
  C.Commit;
  Take(Q, 10);
  C.StartTransaction;
  Log('отменённая');
  C.Rollback;
  Print('notes after the rollback: ' + ScalarOf(C, 'select count(*) from notes'));
  Print('current row: ' + Q.FieldByName('id').AsString + ' ' + Q.FieldByName('name').AsString);
  Take(Q, -1);
  Count('the whole walk');

  // Two forward-only queries read in turns.
  Q.Close;
  Q.Open;
  Q2 := NewForward('select id from items where id > 2000 order by id');
  Q2.Open;
  n := 0; Sum := 0; n2 := 0; Sum2 := 0;
  while not Q.Eof or not Q2.Eof do
  begin
    Take(Q, 7);
    if not Q2.Eof then
    begin
      Inc(n2);
      Sum2 := Sum2 + Q2.FieldByName('id').AsInteger;
      Q2.Next;
    end;
  end;
  Count('first of two');
  Print('second of two: ' + IntToStr(n2) + ' rows, ids ' + IntToStr(Sum2));
  Q2.Free;

  // Closed and freed half way: the connection goes on.
  Q.Close;
  Q.Open;
  n := 0; Sum := 0;
  Take(Q, 5);
  Q.Close;
  Print('after an early Close: ' + ScalarOf(C, 'select max(id) from items'));
  R := NewForward('select id, name from items order by id');
  R.Open;
  R.Next;
  R.Free;
  Print('after an early Free: ' + ScalarOf(C, 'select min(id) from items'));
  Q.Open;
  n := 0; Sum := 0;
  Take(Q, -1);
  Count('read again');

  // An error in row 1000.
  Q.Close;
  Q.SQL.Text := FailingQuery;
  n := 0; Sum := 0;
  try
    Q.Open;
    Take(Q, -1);
    Print('no error');
  except
    on E: Exception do Print('error after ' + IntToStr(n) + ' rows: ' + E.ClassName);
  end;
  Print('then Eof ' + YesNo(Q.Eof) + ', RecordCount ' + IntToStr(Q.RecordCount));
  Q.Next;
  Print('Next after it: Eof ' + YesNo(Q.Eof));
  Q.Close;
  Print('the connection after the error: ' + ScalarOf(C, 'select count(*) from notes'));
  // Again with another query in the middle: the error met while the rows
  // are read ahead for it is raised where its row is reached.
  n := 0; Sum := 0;
  try
    Q.Open;
    Take(Q, 500);
    Print('a query in the middle: ' + ScalarOf(C, 'select count(*) from dup'));
    Take(Q, -1);
    Print('no error');
  except
    on E: Exception do Print('error after ' + IntToStr(n) + ' rows: ' + E.ClassName);
  end;
  Q.Close;
  Print('at the end: ' + ScalarOf(C, 'select count(*) from items'));
  Q.Free;
  W.Free;
  C.Free;
end.
