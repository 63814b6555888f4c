program srv_exact_values;
// Exact decimals of 16 to 20 digits as numbers in a script: Value and
// FieldValues add, compare and sum as the server computes them (to a
// Double's digits: the machine's Variant has no exact decimal), and
// AsInteger rounds as AsLargeInt and the server round, raising past
// Integer's range.  Each line sets the script's figure beside the
// server's own.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;
  A, B: TField;
  Sum: Variant;

function BigType: string;
begin
  if Pos('firebird', LowerCase(SqlProtocol)) = 1 then Result := 'numeric(18,10)' else Result := 'numeric(30,10)';
end;

// The server's 64-bit integer for a cast.
function IntType: string;
begin
  if Pos('mariadb', LowerCase(SqlProtocol)) = 1 then Result := 'signed' else Result := 'bigint';
end;

function Server(const AExpression: string): string;
begin
  Result := ScalarOf(C, 'select ' + AExpression + ' from ev where id = 1');
end;

function AsNumber(const AText: string): string;
begin
  Result := FloatToStr(StrToFloat(AText));
end;

procedure ShowInteger(AId: Integer);
var S: string;
begin
  Q.Locate('id', AId, []);
  try
    S := IntToStr(Q.FieldByName('r').AsInteger);
  except
    on E: Exception do S := E.ClassName;
  end;
  Print('AsInteger of ' + Q.FieldByName('r').AsString + ': ' + S + ', AsLargeInt '
    + IntToStr(Q.FieldByName('r').AsLargeInt) + ', server '
    + ScalarOf(C, 'select cast(round(r, 0) as ' + IntType + ') from ev where id = ' + IntToStr(AId)));
end;

begin
  C := NewConnection;
  C.Connect;
  DecimalSeparator := '.';
  C.ExecuteDirect('create table ev (id integer primary key, a ' + BigType + ', b ' + BigType + ', r numeric(18,1))');
  C.ExecuteDirect('insert into ev values (1, 123456789.0123456789, 99999999.1234567891, 3000000000.5)');
  C.ExecuteDirect('insert into ev values (2, -12345678.5, 0.0000000001, -2.5)');
  C.ExecuteDirect('insert into ev values (3, 99999999.9999999999, -99999999.9999999999, 2.5)');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select id, a, b, r from ev order by id';
  Q.Open;
  A := Q.FieldByName('a');
  B := Q.FieldByName('b');
  Print('fields: ' + A.ClassName + ' ' + Q.FieldByName('r').ClassName);
  Print('a + b: ' + FloatToStr(A.Value + B.Value) + ', server ' + AsNumber(Server('a + b')));
  Print('a - b: ' + FloatToStr(Q.FieldValues['a'] - Q.FieldValues['b']) + ', server ' + AsNumber(Server('a - b')));
  Print('a > b: ' + YesNo(A.Value > B.Value) + ', server '
    + Server('case when a > b then ''yes'' else ''no'' end'));
  Print('a < b: ' + YesNo(A.Value < B.Value) + ', b = b: ' + YesNo(B.Value = B.Value));
  Print('a * 2: ' + FloatToStr(A.Value * 2) + ', server ' + AsNumber(Server('a * 2')));
  Sum := 0;
  while not Q.Eof do
  begin
    Sum := Sum + A.Value;
    Q.Next;
  end;
  Print('sum of a: ' + FloatToStr(Sum) + ', server ' + AsNumber(ScalarOf(C, 'select sum(a) from ev')));
  ShowInteger(1);
  ShowInteger(2);
  ShowInteger(3);
  Q.Free;
  C.Free;
end.
