program basics;
// A database made by the script, generators beyond 32 bits, the catalog,
// statements with parameters (Cyrillic text, numbers, dates, Null), the
// precision of AsFloat and AsDouble, and transactions.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  Q, Q2: TIBSQL;
  L: TStringList;
  N: Int64;
  i: Integer;
  P: TIBXSQLVAR;
begin
  Db := NewDatabase('basics.fdb');
  Db.CreateDatabase;
  Print('connected: ' + YesNo(Db.Connected) + ', test: ' + YesNo(Db.TestConnected));

  Exec(Db, 'create table people (id integer not null primary key, name varchar(40), amount double precision, born date, note blob sub_type text)');
  Exec(Db, 'create generator G');
  Db.DefaultTransaction.Commit;
  Print('in transaction after commit: ' + YesNo(Db.DefaultTransaction.InTransaction));

  // Generators: the first value, then one beyond 2^32 as a 64-bit integer.
  Print('GenID: ' + IntToStr(Db.GenID('G')));
  Exec(Db, 'set generator G to 5000000000');
  Db.DefaultTransaction.Commit;
  N := Db.GenID('G', 10);
  Print('GenID beyond 2^32: ' + IntToStr(N) + ' vartype ' + IntToStr(VarType(Db.GenID('g'))));

  // The catalog.
  L := TStringList.Create;
  Db.GetTableNames(L);
  Print('tables: ' + L.CommaText);
  Db.GetFieldNames('PEOPLE', L);
  Print('fields: ' + L.CommaText);
  Db.GetTableNames(L, True);
  Print('with system tables: ' + YesNo(L.IndexOf('RDB$RELATIONS') >= 0));

  // Statements with parameters.
  Q := TIBSQL.Create(nil);
  Q.Database := Db;
  Q.SQL.Text := 'insert into people (id, name, amount, born, note) values (:id, :name, :amount, :born, :note)';
  Print('params: ' + IntToStr(Q.Params.Count) + ' ' + Q.Params.Names);
  for i := 1 to 3 do
  begin
    Q.ParamByName('id').AsInteger := i;
    Q.PN('name').AsString := 'Пользователь №' + IntToStr(i) + ' «ёЁ»';
    Q.ParamByName('amount').AsDouble := i + 0.123456789012345;
    Q.ParamByName('born').AsDate := EncodeDate(1990 + i, i, 10 + i);
    if i = 2 then Q.ParamByName('note').Clear else Q.ParamByName('note').AsString := 'Заметка ' + IntToStr(i);
    Q.ExecQuery;
    Print('inserted ' + IntToStr(Q.RowsAffected) + ', type ' + IntToStr(Ord(Q.SQLType)));
  end;
  // A value that looks like SQL stays a value.
  Q.ParamByName('id').AsInteger := 4;
  Q.ParamByName('name').AsString := 'x''); delete from people; --';
  Q.ParamByName('amount').Clear;
  Q.ParamByName('born').Clear;
  Q.ParamByName('note').Clear;
  Q.ExecQuery;
  Q.Free;

  Q := TIBSQL.Create(nil);
  Q.Database := Db;
  Q.SQL.Text := 'select id, name, amount, born, note from people where id >= :low order by id';
  Q.ParamByName('low').AsInteger := 1;
  Q.ExecQuery;
  Print('fields: ' + IntToStr(Q.FieldCount) + ', index of NAME: ' + IntToStr(Q.FieldIndex['NAME']) + ', same object: ' + YesNo(Q.FN('name') = Q.FieldByName('NAME')));
  while not Q.Eof do
  begin
    Print(Q.FieldByName('ID').AsString + ' | ' + Q.FN('NAME').AsString + ' | ' + FormatFloat('0.000', Q.FieldByName('AMOUNT').AsDouble)
      + ' | ' + FormatDateTime('yyyy-mm-dd', Q.FieldByName('BORN').AsDate) + ' | note null: ' + YesNo(Q.Fields[4].IsNull) + ' ' + Q.Fields[4].AsString);
    Q.Next;
  end;
  Print('records: ' + IntToStr(Q.RecordCount) + ', eof: ' + YesNo(Q.Eof));
  Q.Close;

  // Single precision loses what double precision keeps.
  Q.SQL.Text := 'select amount from people where id = 1';
  Q.ExecQuery;
  Print('AsDouble: ' + FloatToStr(Q.Fields[0].AsDouble));
  Print('AsFloat:  ' + FloatToStr(Q.Fields[0].AsFloat));
  Print('same: ' + YesNo(Q.Fields[0].AsFloat = Q.Fields[0].AsDouble));
  Q.Fields[0].Value := 42;
  Print('Value then AsVariant: ' + VarToStr(Q.Fields[0].AsVariant));
  Q.Close;

  // Rollback takes the rows back; a second transaction does not see
  // uncommitted rows.
  Db.DefaultTransaction.Commit;
  Exec(Db, 'delete from people where id = 4');
  Print('before rollback: ' + Scalar(Db, 'select count(*) from people'));
  Db.DefaultTransaction.Rollback;
  Print('after rollback: ' + Scalar(Db, 'select count(*) from people'));
  Exec(Db, 'insert into people (id, name) values (10, ''десять'')');
  Q2 := TIBSQL.Create(nil);
  Q2.Database := Db;
  Q2.Transaction := TIBTransaction.Create(Db);
  Q2.Transaction.DefaultDatabase := Db;
  Q2.SQL.Text := 'select count(*) from people';
  Q2.ExecQuery;
  Print('other transaction sees: ' + Q2.Fields[0].AsString + ', databases: ' + IntToStr(Q2.Transaction.DatabaseCount));
  Q2.Transaction.Commit;
  Db.DefaultTransaction.Commit;
  Q2.ExecQuery;
  Print('after commit: ' + Q2.Fields[0].AsString);
  Q2.Transaction.Commit;
  Print('transactions of the database: ' + IntToStr(Db.TransactionCount));
  // A parameter object taken once serves every run, across commits.
  Exec(Db, 'create table runs (id integer)');
  Db.DefaultTransaction.Commit;
  Q2.SQL.Text := 'insert into runs (id) values (:id)';
  P := Q2.ParamByName('id');
  for i := 1 to 3 do
  begin
    P.AsInteger := i * 10;
    Q2.ExecQuery;
    Q2.Transaction.Commit;
  end;
  Print('runs: ' + Scalar(Db, 'select list(id, '' '') from (select id from runs order by id)') + ', same object: '
    + YesNo(P = Q2.ParamByName('ID')));
  // A currency value into a parameter.
  Q2.SQL.Text := 'select cast(:c as numeric(12,2)) * 2 from rdb$database';
  Q2.ParamByName('c').AsCurrency := 12.34;
  Q2.ExecQuery;
  Print('currency: ' + Q2.Fields[0].AsString + ' ' + CurrToStr(Q2.Fields[0].AsCurrency));
  Q2.Close;
  Q2.Transaction.Commit;
  Q2.Free;
  Q.Free;
  L.Free;
  Db.Connected := False;
  Print('connected: ' + YesNo(Db.Connected));
  Db.Free;
end.
