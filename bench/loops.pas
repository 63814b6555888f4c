program loops;
var
  i, j, sum: Integer;
begin
  sum := 0;
  for i := 1 to 3000 do
    for j := 1 to 1000 do
      sum := (sum + i * j) mod 1000003;
  Print(sum);
end.
