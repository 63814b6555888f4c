// vprun:
program fib64;
// A table of Fibonacci numbers in an array of Int64, up to F(92), the last
// one a 64-bit integer holds, with their sums and the ratios of neighbours.
var
  F: array[0..92] of Int64;
  I: Integer;
  Sum: Int64;
begin
  F[0] := 0;
  F[1] := 1;
  for I := 2 to 92 do F[I] := F[I - 1] + F[I - 2];
  Sum := 0;
  for I := 0 to 92 do
  begin
    Sum := Sum + F[I] mod 1000000007;
    if (I mod 10 = 0) or (I > 85) then Print('F(' + IntToStr(I) + ') = ' + IntToStr(F[I]));
  end;
  Print('sum of residues: ' + IntToStr(Sum));
  Print('F(92) - F(91) - F(90) = ' + IntToStr(F[92] - F[91] - F[90]));
  Print('F(92) div F(91) = ' + IntToStr(F[92] div F[91]));
end.
