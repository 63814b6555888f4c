// vprun:
program p;
type
  TShow = procedure(X: Integer);
  TCalc = function(A, B: Integer): Integer;
var
  Show: TShow;
  Calc: TCalc;
procedure ShowPlain(X: Integer);
begin
  Print('plain ' + IntToStr(X));
end;
procedure ShowFancy(X: Integer);
begin
  Print('*** ' + IntToStr(X) + ' ***');
end;
function Add(A, B: Integer): Integer;
begin
  Result := A + B;
end;
function Down(N: Integer): Boolean;
var Mark: String = 'fresh';
begin
  Print('enter ' + IntToStr(N) + ' ' + Mark);
  Mark := 'used';
  Result := (N > 0) and Down(N - 1);
  Print('leave ' + IntToStr(N) + ' ' + Mark);
end;
procedure Swap(var A, B: Integer);
var T: Integer;
begin
  T := A;
  A := B;
  B := T;
end;
var
  x: Integer = 1;
  y: Integer = 2;
begin
  Show := @ShowPlain;
  Show(1);
  Show := @ShowFancy;
  Show(2);
  Calc := @Add;
  Print(Calc(20, 22));
  Print(Down(2));
  Swap(x, y);
  Print(IntToStr(x) + ' ' + IntToStr(y));
end.
