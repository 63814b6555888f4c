// vprun:
program trunc64;
// Trunc, Round and Ceil of an integer give that integer exactly, past the
// 53 bits a Double holds, for a variable, a constant, an expression, a
// function's result and an element; a float still rounds as before (the
// expected output is fpc's for tests/oracle/core/trunc64.pas, whose Ceil is
// Ceil64).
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
    Print(IntToStr(Trunc(I)) + ' ' + IntToStr(Round(I)) + ' ' + IntToStr(Ceil(I)) + ' ' + IntToStr(Trunc(A[K])) +
      ' ' + IntToStr(Round(A[K] div 3)));
  end;
  I := 4611686018427387903;
  Print(IntToStr(Trunc(Twice(I))) + ' ' + IntToStr(Round(I + 1)) + ' ' + IntToStr(Ceil(I - 5)));
  N := -2147483647 - 1;
  Print(IntToStr(Trunc(N)) + ' ' + IntToStr(Round(N)) + ' ' + IntToStr(Ceil(N)) + ' ' + IntToStr(Trunc(7)));
  D := 2.5;
  Print(IntToStr(Trunc(D)) + ' ' + IntToStr(Round(D)) + ' ' + IntToStr(Ceil(D)) + ' ' + IntToStr(Round(-D)) + ' ' +
    IntToStr(Trunc(-2.7)) + ' ' + IntToStr(Ceil(-2.7)));
end.
