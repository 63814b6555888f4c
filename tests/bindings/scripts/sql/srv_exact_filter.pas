program srv_exact_filter;
// A Filter over an exact decimal of 18 digits keeps the rows the server's
// where keeps: values a step of the last decimal apart, each comparison,
// against a literal and against another decimal column, negative literals,
// signs and exact arithmetic.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;

function BigType: string;
begin
  if Pos('firebird', LowerCase(SqlProtocol)) = 1 then Result := 'numeric(18,10)' else Result := 'numeric(30,10)';
end;

function ServerIds(const ACondition: string): string;
var S: TZQuery;
begin
  Result := '';
  S := TZQuery.Create(nil);
  S.Connection := C;
  S.SQL.Text := 'select id from ef where ' + ACondition + ' order by id';
  S.Open;
  while not S.Eof do
  begin
    Result := Result + ' ' + S.FieldByName('id').AsString;
    S.Next;
  end;
  S.Free;
end;

procedure Show(const ACondition: string);
var Ids: string;
begin
  Q.Filter := ACondition;
  Q.Filtered := True;
  Ids := '';
  Q.First;
  while not Q.Eof do
  begin
    Ids := Ids + ' ' + Q.FieldByName('id').AsString;
    Q.Next;
  end;
  Q.Filtered := False;
  Print(ACondition + ':' + Ids + ', server' + ServerIds(ACondition));
end;

begin
  C := NewConnection;
  C.Connect;
  DecimalSeparator := '.';
  C.ExecuteDirect('create table ef (id integer primary key, v ' + BigType + ', w ' + BigType + ')');
  C.ExecuteDirect('insert into ef values (1, 12345678.0123456787, 12345678.0123456788)');
  C.ExecuteDirect('insert into ef values (2, 12345678.0123456788, 12345678.0123456788)');
  C.ExecuteDirect('insert into ef values (3, 12345678.0123456789, 12345678.0123456788)');
  C.ExecuteDirect('insert into ef values (4, -1.5, 0)');
  C.ExecuteDirect('insert into ef values (5, -12345678.0123456789, -0.0000000001)');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select id, v, w from ef order by id';
  Q.Open;
  Show('v > 12345678.0123456788');
  Show('v >= 12345678.0123456788');
  Show('v = 12345678.0123456788');
  Show('v <> 12345678.0123456788');
  Show('v < 12345678.0123456788');
  Show('v <= 12345678.0123456788');
  Show('v > w');
  Show('v = w');
  Show('v < 0');
  Show('v < -0.000000005');
  Show('v = -12345678.0123456789');
  Show('w < -0.00000000005');
  Show('-v > 12345678');
  Show('v + 1 = 12345679.0123456788');
  Show('v - w = 0.0000000001');
  Show('v * 2 = 24691356.0246913576');
  Show('v * -1 = 12345678.0123456789');
  Show('v + w < -12345678.0123456789');
  Q.Free;
  C.Free;
end.
