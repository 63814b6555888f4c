program tak_100x;
function Tak(X, Y, Z: Integer): Integer;
begin
  if Y < X then
    Result := Tak(Tak(X - 1, Y, Z), Tak(Y - 1, Z, X), Tak(Z - 1, X, Y))
  else
    Result := Z;
end;
begin
  Print(Tak(24, 14, 6));
end.
