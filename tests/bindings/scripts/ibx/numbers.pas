program numbers;
// Exact numbers through IBX: TIBSQL's AsString gives the exact digits of a
// scaled integer (NUMERIC(18,4) at 16 digits, NUMERIC(18,5) past
// Currency's decimals), as TIBQuery's fields do; a NUMERIC(18,2) value past
// Currency's range reads exactly through TIBSQL, and a dataset refuses it
// naming the field and the value.  Filters of a TIBQuery keep the rows of
// a bigint past Integer's range and at its end, of negative literals
// against an exact decimal and of a text blob by its text.  An edit that
// changes a value by less than its text shows (a double's last digit, a
// millisecond of a moment or a time) is written, and the server holds it.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  S: TIBSQL;
  Q: TIBQuery;
  Ed: TIBDataSet;

procedure ShowFilter(const AFilter: string);
var Ids: string;
begin
  Q.Filtered := False;
  Q.Filter := AFilter;
  Q.Filtered := True;
  Ids := '';
  Q.First;
  while not Q.Eof do
  begin
    Ids := Ids + ' ' + Q.FieldByName('ID').AsString;
    Q.Next;
  end;
  Print('filter ' + AFilter + ':' + Ids);
end;
const
  Cols = 'cast(123456789012.3456 as numeric(18,4)) as a, cast(-1234567890123.12345 as numeric(18,5)) as b';
begin
  Db := NewDatabase('numbers.fdb');
  Db.CreateDatabase;
  S := TIBSQL.Create(nil);
  S.Database := Db;
  S.SQL.Text := 'select ' + Cols + ', cast(9000000000000000.12 as numeric(18,2)) as c from rdb$database';
  S.ExecQuery;
  Print('TIBSQL: ' + S.FieldByName('A').AsString + ' ' + S.FieldByName('B').AsString + ' '
    + S.FieldByName('C').AsString);
  S.Close;
  Q := TIBQuery.Create(nil);
  Q.Database := Db;
  Q.SQL.Text := 'select ' + Cols + ' from rdb$database';
  Q.Open;
  Print('TIBQuery: ' + Q.FieldByName('A').AsString + ' ' + Q.FieldByName('B').AsString + ' ('
    + Q.FieldByName('A').ClassName + ', ' + Q.FieldByName('B').ClassName + ')');
  Q.Close;
  Q.SQL.Text := 'select cast(9000000000000000.12 as numeric(18,2)) as c from rdb$database';
  try
    Q.Open;
    Print('opened: ' + Q.FieldByName('C').AsString);
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  Q.Close;
  Exec(Db, 'create table ff (id integer not null primary key, b bigint, n numeric(18,10), t blob sub_type text)');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'insert into ff values (1, 9223372036854775807, 12345678.0123456789, ''Привет, мир'')');
  Exec(Db, 'insert into ff values (2, -3000000000, -0.000000005, ''привет'')');
  Exec(Db, 'insert into ff values (3, 3000000000, -0.0000000049, null)');
  Db.DefaultTransaction.Commit;
  Q.SQL.Text := 'select id, b, n, t from ff order by id';
  Q.Open;
  Print('fields: ' + Q.FieldByName('B').ClassName + ', ' + Q.FieldByName('N').ClassName + ', '
    + Q.FieldByName('T').ClassName);
  ShowFilter('B = 9223372036854775807');
  ShowFilter('B > 2147483647');
  ShowFilter('B = -3000000000');
  ShowFilter('N = 12345678.0123456789');
  ShowFilter('N < -0.000000005');
  ShowFilter('N <= -0.000000005');
  ShowFilter('-N > 0.000000004');
  ShowFilter('T = ''Привет*''');
  ShowFilter('UPPER(T) = ''ПРИВЕТ''');
  Q.Free;
  Exec(Db, 'create table fine (id integer not null primary key, f double precision, ts timestamp, tm time)');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'insert into fine values (1, 1, ''2024-01-01 10:00:00'', ''10:00:00'')');
  Db.DefaultTransaction.Commit;
  Ed := TIBDataSet.Create(nil);
  Ed.Database := Db;
  Ed.SelectSQL.Text := 'select id, f, ts, tm from fine';
  Ed.Open;
  Ed.Edit;
  Ed.FieldByName('F').AsFloat := 1.0000000000000002;
  Ed.FieldByName('TS').AsDateTime := EncodeDate(2024, 1, 1) + EncodeTime(10, 0, 0, 5);
  Ed.FieldByName('TM').AsDateTime := EncodeTime(10, 0, 0, 7);
  Ed.Post;
  Db.DefaultTransaction.Commit;
  Print('edited by less than a text shows: ' + Scalar(Db, 'select count(*) from fine where f > 1') + ' double, '
    + Scalar(Db, 'select cast(ts as varchar(30)) from fine') + ', '
    + Scalar(Db, 'select cast(tm as varchar(20)) from fine'));
  Ed.Free;
  S.Free;
  Db.Free;
end.
