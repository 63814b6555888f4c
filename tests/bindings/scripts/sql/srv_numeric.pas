program srv_numeric;
// Exact numbers past Currency: numeric(30,10) (18,10 on Firebird, whose
// limit is 18 digits) and numeric(18,5) come as exact texts, numeric(18,2)
// as currency to its limits; a numeric(18,2) value past Currency's range
// fails the query with an error that names the field and the value.  The
// values are written as texts through parameters.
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
  Q.Free;
  C.Free;
end.
