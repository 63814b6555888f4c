{ The twin of tests/core/scripts/mends/trunc64.pas: its output is that
  fixture's expected output (the dialect's Ceil returns an Int64: Ceil64). }
{$mode delphi}
program trunc64;
uses SysUtils, Math;
procedure Print(const S: string);
begin
  WriteLn(S);
end;
var
  I: Int64;
  N: Integer;
  A: array[1..5] of Int64;
  K: Integer;
  D: Double;
function Twice(X: Int64): Int64;
begin
  Result := X * 2;
end;
begin
  A[1] := 123456789012345678;
  A[2] := 9007199254740993;
  A[3] := 9223372036854775807;
  A[4] := -9223372036854775807 - 1;
  A[5] := -4611686018427387905;
  for K := 1 to 5 do begin
    I := A[K];
    Print(IntToStr(Trunc(I)) + ' ' + IntToStr(Round(I)) + ' ' + IntToStr(Ceil64(I)) + ' ' + IntToStr(Trunc(A[K])) +
      ' ' + IntToStr(Round(A[K] div 3)));
  end;
  I := 4611686018427387903;
  Print(IntToStr(Trunc(Twice(I))) + ' ' + IntToStr(Round(I + 1)) + ' ' + IntToStr(Ceil64(I - 5)));
  N := -2147483647 - 1;
  Print(IntToStr(Trunc(N)) + ' ' + IntToStr(Round(N)) + ' ' + IntToStr(Ceil64(N)) + ' ' + IntToStr(Trunc(7)));
  D := 2.5;
  Print(IntToStr(Trunc(D)) + ' ' + IntToStr(Round(D)) + ' ' + IntToStr(Ceil64(D)) + ' ' + IntToStr(Round(-D)) + ' ' +
    IntToStr(Trunc(-2.7)) + ' ' + IntToStr(Ceil64(-2.7)));
end.
