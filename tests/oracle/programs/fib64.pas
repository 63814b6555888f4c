{ The twin of tests/core/scripts/programs/fib64.pas: its output is that
  fixture's expected output. }
{$mode delphi}
uses SysUtils;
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
    if (I mod 10 = 0) or (I > 85) then WriteLn('F(' + IntToStr(I) + ') = ' + IntToStr(F[I]));
  end;
  WriteLn('sum of residues: ' + IntToStr(Sum));
  WriteLn('F(92) - F(91) - F(90) = ' + IntToStr(F[92] - F[91] - F[90]));
  WriteLn('F(92) div F(91) = ' + IntToStr(F[92] div F[91]));
end.
