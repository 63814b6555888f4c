program srv_numeric;
// Exact numbers past Currency: numeric(30,10) (18,10 on Firebird, whose
// limit is 18 digits), numeric(18,5) and numeric(18,2) (to its limits,
// past Currency's range too) come as exact decimals.  The values are
// written as texts through parameters.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;

function BigType: string;
begin
  if Pos('firebird', LowerCase(SqlProtocol)) = 1 then Result := 'numeric(18,10)' else Result := 'numeric(30,10)';
end;

procedure Add(AId: Integer; const ABig, AMoney, AFine: string);
begin
  Q.SQL.Text := 'insert into nums values (:id, :big, :money, :fine)';
  Q.ParamByName('id').AsInteger := AId;
  Q.ParamByName('big').AsString := ABig;
  Q.ParamByName('money').AsString := AMoney;
  Q.ParamByName('fine').AsString := AFine;
  Q.ExecSQL;
end;

begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table nums (id integer primary key, big ' + BigType + ', money numeric(18,2), fine numeric(18,5))');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Add(1, '12345678.1234567891', '922337203685477.57', '1234567890123.12345');
  Add(2, '-0.5000000001', '-922337203685477.58', '-1.50001');
  Add(3, '1', '9999999999999999.99', '0');
  Q.SQL.Text := 'select big, money, fine from nums where id < 3 order by id';
  Q.Open;
  Print('fields: ' + Q.FieldByName('big').ClassName + ' ' + Q.FieldByName('money').ClassName + ' '
    + Q.FieldByName('fine').ClassName);
  while not Q.Eof do
  begin
    Print(Q.FieldByName('big').AsString + ' | ' + Q.FieldByName('money').AsString + ' | '
      + Q.FieldByName('fine').AsString + ' | ' + CurrToStr(Q.FieldByName('money').AsCurrency));
    Q.Next;
  end;
  Q.Close;
  Q.SQL.Text := 'select money from nums where id = 3';
  try
    Q.Open;
    Print('opened: ' + Q.FieldByName('money').AsString);
  except
    on E: Exception do Print(E.ClassName + ': ' + LowerCase(E.Message));
  end;
  Q.Close;
  // Computed decimals (a sum, a product: PostgreSQL gives them without a
  // precision) are exact, as the servers' clients print them.
  C.ExecuteDirect('create table amounts (id integer primary key, amount numeric(15,2), factor numeric(15,2))');
  C.ExecuteDirect('insert into amounts values (1, 1234567890123.45, 2.50)');
  C.ExecuteDirect('insert into amounts values (2, 9876543210987.65, 1.00)');
  C.ExecuteDirect('insert into amounts values (3, 0.81, 3.00)');
  Q.SQL.Text := 'select sum(amount) as s, sum(amount * factor) as p, max(amount) * 2 as m from amounts';
  Q.Open;
  Print('computed: ' + Q.FieldByName('s').AsString + ' ' + Q.FieldByName('p').AsString + ' '
    + Q.FieldByName('m').AsString);
  Q.Close;
  Q.SQL.Text := 'select amount * factor as p from amounts order by id';
  Q.Open;
  while not Q.Eof do
  begin
    Print('product: ' + Q.FieldByName('p').AsString);
    Q.Next;
  end;
  Q.Free;
  C.Free;
end.
