program arraygrow;
// Grows an array of Integers one element at a time, SetArrayLength(A, I)
// then A[I] := I, N times (the last argument, default 100000), and prints
// the sum of the elements.  (SetArrayLength takes the high bound.)
var
  A: array of Integer;
  i, n: Integer;
  sum: Int64;
begin
  n := StrToIntDef(ParamStr(ParamCount), 100000);
  for i := 0 to n - 1 do
  begin
    SetArrayLength(A, i);
    A[i] := i;
  end;
  sum := 0;
  for i := 0 to n - 1 do sum := sum + A[i];
  Print(sum);
end.
