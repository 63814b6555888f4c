program arraygrow;
{ bench/arraygrow.pas in Free Pascal: SetLength by one, N times (the last
  argument, default 100000); prints the sum. }
{$mode delphi}{$H+}
uses SysUtils;
var
  A: array of Integer;
  i, n: Integer;
  sum: Int64;
begin
  n := StrToIntDef(ParamStr(ParamCount), 100000);
  for i := 0 to n - 1 do
  begin
    SetLength(A, i + 1);
    A[i] := i;
  end;
  sum := 0;
  for i := 0 to n - 1 do sum := sum + A[i];
  WriteLn(sum);
end.
