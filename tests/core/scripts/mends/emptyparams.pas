// vprun:
program p;
function One(): Integer;
begin
  Result := 1;
end;
begin
  Print(Zero());
  Print(Zero);
  Print(One() + One);
end.
