program all_doubles;
// Doubles written through parameters arrive unchanged (i/7 for 2000 values
// of i, the extremes, a denormal): every engine reads back the same bits.
// Integers and currencies sent with them stay exact.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;
  I, Changed: Integer;
  M: Currency;

function ValueOf(AIndex: Integer): Double;
begin
  case AIndex of
    -1: Result := 1.7976931348623157e308;
    -2: Result := -2.2250738585072014e-308;
    -3: Result := 4.9406564584124654e-324;
    -4: Result := 0.1;
  else
    Result := AIndex / 7;
  end;
end;

begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table doubles (id integer primary key, v double precision, n bigint, m numeric(18,4))');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'insert into doubles values (:id, :v, :n, :m)';
  C.StartTransaction;
  for I := -4 to 2000 do
  begin
    Q.ParamByName('id').AsInteger := I;
    Q.ParamByName('v').AsFloat := ValueOf(I);
    Q.ParamByName('n').AsLargeInt := 9007199254740993 + I;
    Q.ParamByName('m').AsCurrency := I / 7;
    Q.ExecSQL;
  end;
  C.Commit;
  Q.SQL.Text := 'select id, v, n, m from doubles order by id';
  Q.Open;
  Changed := 0;
  while not Q.Eof do
  begin
    I := Q.FieldByName('id').AsInteger;
    // (A Currency compared with the Double I / 7 would take all its digits.)
    M := I / 7;
    if (Q.FieldByName('v').AsFloat <> ValueOf(I)) or (Q.FieldByName('n').AsLargeInt <> 9007199254740993 + I)
      or (Q.FieldByName('m').AsCurrency <> M) then
    begin
      Inc(Changed);
      if Changed < 5 then
        Print('changed: ' + IntToStr(I) + ' ' + FloatToStr(Q.FieldByName('v').AsFloat) + ' '
          + Q.FieldByName('n').AsString + ' ' + Q.FieldByName('m').AsString);
    end;
    Q.Next;
  end;
  Print('rows: ' + IntToStr(Q.RecordCount) + ', changed: ' + IntToStr(Changed));
  Q.Free;
  C.Free;
end.
