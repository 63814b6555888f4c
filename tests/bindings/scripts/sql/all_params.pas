program all_params;
// Parameters in arithmetic and comparisons: each value arrives as what it
// is (a currency or float 1.5 plus 1 is 2.5, not an integer), the same on
// every engine, whose own client gives the same for the literal.  Firebird
// cannot type a parameter of "? + 1" at all: there it is cast to the type
// the value has.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;

function IsFirebird: Boolean;
begin
  Result := Pos('firebird', LowerCase(SqlProtocol)) = 1;
end;

function Dual: string;
begin
  if IsFirebird then Result := ' from rdb$database' else Result := '';
end;

// The expression with its marker, on Firebird cast to the value's type.
function Typed(const AExpr, AKind: string): string;
var T: string;
begin
  Result := AExpr;
  if not IsFirebird then Exit;
  if AKind = 'currency' then T := 'numeric(18,4)'
  else if (AKind = 'float') or (AKind = 'tenth') then T := 'double precision'
  else if AKind = 'large' then T := 'bigint'
  else T := 'integer';
  Result := Copy(AExpr, 1, Pos(':a', AExpr) - 1) + 'cast(:a as ' + T + ')'
    + Copy(AExpr, Pos(':a', AExpr) + 2, Length(AExpr));
end;

procedure Show(const AWhat, AExpr, AKind: string);
begin
  Q.Close;
  Q.SQL.Text := 'select ' + Typed(AExpr, AKind) + ' as r' + Dual;
  if AKind = 'currency' then Q.ParamByName('a').AsCurrency := 1.5
  else if AKind = 'float' then Q.ParamByName('a').AsFloat := 1.5
  else if AKind = 'tenth' then Q.ParamByName('a').AsFloat := 0.1
  else if AKind = 'integer' then Q.ParamByName('a').AsInteger := 41
  else if AKind = 'large' then Q.ParamByName('a').AsLargeInt := 1099511627776
  else if AKind = 'string' then Q.ParamByName('a').AsString := '41'
  else if AKind = 'boolean' then Q.ParamByName('a').AsBoolean := True
  else if AKind = 'null' then Q.ParamByName('a').Clear;
  try
    Q.Open;
    if Q.FieldByName('r').IsNull then Print(AWhat + ': NULL')
    else Print(AWhat + ': ' + Q.FieldByName('r').AsString);
  except
    on E: Exception do Print(AWhat + ': ' + FirstLine(E.Message));
  end;
end;

begin
  C := NewConnection;
  C.Connect;
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Show('currency 1.5 + 1', ':a + 1', 'currency');
  Show('float 1.5 + 1', ':a + 1', 'float');
  Show('float 1.5 * 2', ':a * 2', 'float');
  Show('float 0.1 * 3 > 0.3', 'case when :a * 3 > 0.3 then 1 else 0 end', 'tenth');
  Show('integer 41 + 1', ':a + 1', 'integer');
  Show('large 2^40 + 1', ':a + 1', 'large');
  Show('integer 41 = 41', 'case when :a = 41 then 1 else 0 end', 'integer');
  Show('null + 1', ':a + 1', 'null');
  Q.Free;
  C.Free;
end.
