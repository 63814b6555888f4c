// vprun:
program p;
procedure Swap(var A, B: Integer);
var T: Integer;
begin
  T := A;
  A := B;
  B := T;
end;
procedure Fill(out S: String; N: Integer);
begin
  S := 'filled ' + IntToStr(N);
end;
procedure Show(A: Integer; B: String = 'b'; C: Integer = 3);
begin
  Print(IntToStr(A) + ' ' + B + ' ' + IntToStr(C));
end;
// A value parameter is the callee's own: changing it changes nothing outside.
procedure Change(X: Integer);
begin
  X := 99;
end;
var
  x, y: Integer;
  s: String;
begin
  x := 1;
  y := 2;
  Swap(x, y);
  Print(IntToStr(x) + ' ' + IntToStr(y));
  Fill(s, 5);
  Print(s);
  Show(1);
  Show(1, 'two');
  Show(1, 'two', 30);
  Change(x);
  Print(x);
end.
