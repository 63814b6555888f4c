program hostcalls;
var
  i, sum: Integer;
begin
  sum := 0;
  for i := 1 to 1000000 do
    sum := sum + Abs(-i);
  Print(sum);
end.
