program Hello;
{ A first program: sums the squares of 1..10 and reports it. }
var
  i, Total: Integer;
begin
  Total := 0;
  for i := 1 to 10 do
    Total := Total + i * i;
  Print('Sum of squares: ' + IntToStr(Total));
end.
