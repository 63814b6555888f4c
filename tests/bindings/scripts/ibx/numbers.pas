program numbers;
// Exact numbers through IBX: TIBSQL's AsString gives the exact digits of a
// scaled integer (NUMERIC(18,4) at 16 digits, NUMERIC(18,5) past
// Currency's decimals), as TIBQuery's fields do; a NUMERIC(18,2) value past
// Currency's range reads exactly through TIBSQL, and a dataset refuses it
// naming the field and the value.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  S: TIBSQL;
  Q: TIBQuery;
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
  Q.Free;
  S.Free;
  Db.Free;
end.
