program rows;
// 100 000 rows inserted through parameters in one transaction, then read
// back through a query; prints the count and the sum of the amounts.
uses benchconfig;
var
  C: TZConnection;
  Q: TZQuery;
  i, n: Integer;
  Sum: Currency;
  Id, Name, Amount, Born: TParam;
begin
  C := TZConnection.Create(nil);
  C.Protocol := Protocol;
  C.HostName := Host;
  C.Port := Port;
  C.Database := DbName;
  C.User := User;
  C.Password := Password;
  C.Connect;
  C.ExecuteDirect('create table bench (id integer primary key, name varchar(40), amount numeric(12,2), born date)');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'insert into bench (id, name, amount, born) values (:id, :name, :amount, :born)';
  Id := Q.ParamByName('id');
  Name := Q.ParamByName('name');
  Amount := Q.ParamByName('amount');
  Born := Q.ParamByName('born');
  C.StartTransaction;
  for i := 1 to Rows do
  begin
    Id.AsInteger := i;
    Name.AsString := 'Строка ' + IntToStr(i);
    Amount.AsCurrency := (i mod 100000) / 100;
    Born.AsDate := 40000 + i mod 1000;
    Q.ExecSQL;
  end;
  C.Commit;
  Q.SQL.Text := 'select id, name, amount, born from bench order by id';
  Q.Open;
  n := 0;
  Sum := 0;
  while not Q.Eof do
  begin
    Inc(n);
    Sum := Sum + Q.Fields.Fields[2].AsCurrency;
    Q.Next;
  end;
  Print(IntToStr(n) + ' ' + CurrToStr(Sum));
  Q.Free;
  C.Free;
end.
