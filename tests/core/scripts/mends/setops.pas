// vprun:
program p;
var
  A, B, C: set of 0..20;
begin
  A := [1, 2, 3];
  B := [3, 4];
  C := [1, 2, 3, 4, 5];
  Print(SetText((A + B) * C));
  Print((A - B) = [1, 2]);
  Print((A * B) <= C);
  Print((A + B) >= [4]);
  Print(SetText(C - (A * B)));
  Print((A - B) <> [1, 2]);
  A += [7];
  C -= [1, 2];
  Print(SetText(A));
  Print(SetText(C));
end.
