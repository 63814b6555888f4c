// vprun:
program p;
function F(X: Integer): Integer;
begin
  Print('F');
  Result := X;
end;
function G(X: Integer): Integer;
begin
  Print('G');
  Result := X;
end;
begin
  Print(F(1) + G(2));
  Print((F(0) = 1) and (G(0) = 1));
  Print((F(1) = 1) or (G(0) = 1));
  Print((F(1) = 1) xor (G(0) = 1));
end.
