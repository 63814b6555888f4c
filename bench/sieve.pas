program sieve;
const
  Limit = 2000000;
var
  Composite: array[0..2000000] of Boolean;
  i, j, count: Integer;
begin
  count := 0;
  for i := 2 to Limit do
    if not Composite[i] then
    begin
      count := count + 1;
      j := i * i;
      while j <= Limit do
      begin
        Composite[j] := True;
        j := j + i;
      end;
    end;
  Print(count);
end.
