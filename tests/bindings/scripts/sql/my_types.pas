program my_types;
// MariaDB's own types read back: BIT decoded from its bytes (bit(1) as a
// Boolean), BIGINT UNSIGNED exact beyond Int64 (then a text field), TIME
// beyond a day (then a text field, as the server writes it); written with
// parameters.  The rows print as the mariadb client prints
// "select b1+0, b10+0, u, t from kinds order by id" (the test compares).
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;

procedure Add(AId: Integer; AB1: Boolean; AB10: Integer; const AU, AT: string);
begin
  Q.SQL.Text := 'insert into kinds values (:id, :b1, :b10, :u, :t)';
  Q.ParamByName('id').AsInteger := AId;
  Q.ParamByName('b1').AsBoolean := AB1;
  Q.ParamByName('b10').AsInteger := AB10;
  Q.ParamByName('u').AsString := AU;
  Q.ParamByName('t').AsString := AT;
  Q.ExecSQL;
end;

function Line: string;
begin
  Result := IntToStr(Ord(Q.FieldByName('b1').AsBoolean)) + #9 + Q.FieldByName('b10').AsString + #9
    + Q.FieldByName('u').AsString + #9 + Q.FieldByName('t').AsString;
end;

procedure Show(const ASQL: string);
begin
  Q.Close;
  Q.SQL.Text := ASQL;
  Q.Open;
  Print('fields: ' + Q.FieldByName('b1').ClassName + ' ' + Q.FieldByName('b10').ClassName + ' '
    + Q.FieldByName('u').ClassName + ' ' + Q.FieldByName('t').ClassName);
  while not Q.Eof do
  begin
    Print(Line);
    Q.Next;
  end;
end;

begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table kinds (id integer primary key, b1 bit(1), b10 bit(10), u bigint unsigned, t time)');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Add(1, True, 641, '18446744073709551615', '838:59:59');
  Add(2, False, 5, '9223372036854775808', '-01:30:00');
  Add(3, True, 1023, '0', '23:59:59');
  Show('select b1, b10, u, t from kinds order by id');
  // Values that fit keep the integer and time fields.
  Show('select b1, b10, u, t from kinds where id = 3');
  // BIT(1) as MySQL's Boolean in a WHERE clause through a parameter.
  Q.Close;
  Q.SQL.Text := 'select count(*) as n from kinds where b1 = :b';
  Q.ParamByName('b').AsBoolean := True;
  Q.Open;
  Print('true bits: ' + Q.FieldByName('n').AsString);
  Q.Free;
  C.Free;
end.
