// vprun:
program p;
function F: Integer;
begin
  Print('F runs');
  Result := 1;
end;
function V(X: Integer): Variant;
begin
  Print('V runs');
  Result := X;
end;
begin
  // Writing into a call runs nothing and changes nothing.
  F := 5;
  V(1) := 'text';
  Print(F);
  Print(V(2));
end.
