program sql;
// 100 000 rows inserted through a TIBSQL with bound parameters in one
// transaction, then read back through a TIBSQL; prints the count and the
// sum of the amounts.
uses benchconfig;
var
  Db: TIBDatabase;
  Tr: TIBTransaction;
  Q: TIBSQL;
  i, n: Integer;
  Sum: Currency;
  Id, Name, Amount, Born: TIBXSQLVAR;
begin
  Db := TIBDatabase.Create(nil);
  Db.DatabaseName := DbName;
  Db.Params.Add('user_name=' + User);
  Db.Params.Add('password=' + Password);
  Db.Params.Add('lc_ctype=UTF8');
  Tr := TIBTransaction.Create(Db);
  Db.DefaultTransaction := Tr;
  Db.Connected := True;
  Q := TIBSQL.Create(nil);
  Q.Database := Db;
  Q.SQL.Text := 'create table bench (id integer not null primary key, name varchar(40), amount numeric(12,2), born date)';
  Q.ExecQuery;
  Tr.Commit;
  Q.SQL.Text := 'insert into bench (id, name, amount, born) values (:id, :name, :amount, :born)';
  Id := Q.ParamByName('id');
  Name := Q.ParamByName('name');
  Amount := Q.ParamByName('amount');
  Born := Q.ParamByName('born');
  for i := 1 to Rows do
  begin
    Id.AsInteger := i;
    Name.AsString := 'Строка ' + IntToStr(i);
    Amount.AsCurrency := (i mod 100000) / 100;
    Born.AsDate := 40000 + i mod 1000;
    Q.ExecQuery;
  end;
  Tr.Commit;
  Q.SQL.Text := 'select id, name, amount, born from bench order by id';
  Q.ExecQuery;
  n := 0;
  Sum := 0;
  while not Q.Eof do
  begin
    Inc(n);
    Sum := Sum + Q.Fields[2].AsCurrency;
    Q.Next;
  end;
  Q.Close;
  Tr.Commit;
  Print(IntToStr(n) + ' ' + CurrToStr(Sum));
  Q.Free;
  Db.Free;
end.
