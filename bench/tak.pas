program tak;
// Tak(X, Y, Z); X, Y and Z are the last three arguments (default 24 12 6).
function Tak(X, Y, Z: Integer): Integer;
begin
  if Y < X then
    Result := Tak(Tak(X - 1, Y, Z), Tak(Y - 1, Z, X), Tak(Z - 1, X, Y))
  else
    Result := Z;
end;
var
  X, Y, Z: Integer;
begin
  X := 24;
  Y := 12;
  Z := 6;
  if ParamCount >= 3 then
  begin
    X := StrToIntDef(ParamStr(ParamCount - 2), X);
    Y := StrToIntDef(ParamStr(ParamCount - 1), Y);
    Z := StrToIntDef(ParamStr(ParamCount), Z);
  end;
  Print(Tak(X, Y, Z));
end.
