program unidirectional;
// A unidirectional IBX dataset keeps one row and reads the next from the
// server as it moves: a walk over 3000 rows with other statements of the
// same transaction run half way, two such datasets read in turns, one
// closed half way, the moves it refuses, and an error of row 1000 raised
// by the move that reaches it after the 999 rows before.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  Q, Q2: TIBQuery;
  i, n, n2: Integer;
  Sum, Sum2: Int64;

procedure Take(AQuery: TIBQuery; ACount: Integer);
begin
  while not AQuery.Eof and (ACount <> 0) do
  begin
    Inc(n);
    Sum := Sum + AQuery.FieldByName('ID').AsInteger;
    AQuery.Next;
    Dec(ACount);
  end;
end;

procedure Count(const AName: string);
begin
  Print(AName + ': ' + IntToStr(n) + ' rows, ids ' + IntToStr(Sum) + ', RecordCount ' + IntToStr(Q.RecordCount)
    + ', RecNo ' + IntToStr(Q.RecNo));
end;

function NewForward(const ASQL: string): TIBQuery;
begin
  Result := TIBQuery.Create(nil);
  Result.Database := Db;
  Result.UniDirectional := True;
  Result.SQL.Text := ASQL;
end;

begin
  Db := NewDatabase('unidirectional.fdb');
  Db.CreateDatabase;
  ExecDdl(Db, 'create table items (id integer not null primary key, name varchar(40))');
  ExecDdl(Db, 'create table notes (id integer, note varchar(40))');
  Db.DefaultTransaction.Commit;
  for i := 1 to 3000 do
    Exec(Db, 'insert into items values (' + IntToStr(i) + ', ''Строка ' + IntToStr(i) + ''')');
  Db.DefaultTransaction.Commit;

  Q := NewForward('select id, name from items order by id');
  Q.Open;
  n := 0; Sum := 0;
  Take(Q, 10);
  Print('a query meanwhile: ' + Scalar(Db, 'select count(*) from items'));
  Exec(Db, 'insert into notes values (1, ''Во время чтения'')');
  Take(Q, 10);
  Print('notes: ' + Scalar(Db, 'select count(*) from notes'));
  Print('current row: ' + Q.FieldByName('ID').AsString + ' ' + Q.FieldByName('NAME').AsString);
  try
    Q.Prior;
  except
    on E: Exception do Print('Prior: ' + E.Message);
  end;
  Take(Q, -1);
  Count('the whole walk');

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
      Sum2 := Sum2 + Q2.FieldByName('ID').AsInteger;
      Q2.Next;
    end;
  end;
  Count('first of two');
  Print('second of two: ' + IntToStr(n2) + ' rows, ids ' + IntToStr(Sum2));
  Q2.Free;

  Q.Close;
  Q.Open;
  n := 0; Sum := 0;
  Take(Q, 5);
  Q.Close;
  Print('after an early Close: ' + Scalar(Db, 'select max(id) from items'));

  Q.SQL.Text := 'select id, 10 / (id - 1000) as v from items order by id';
  n := 0; Sum := 0;
  try
    Q.Open;
    Take(Q, -1);
    Print('no error');
  except
    on E: Exception do Print('error after ' + IntToStr(n) + ' rows: ' + E.ClassName + ': ' + LineOf(E.Message, 1));
  end;
  Q.Close;
  Print('the transaction goes on: ' + Scalar(Db, 'select count(*) from notes'));
  Db.DefaultTransaction.Commit;
  Q.Free;
  Db.DropDatabase;
  Db.Free;
end.
