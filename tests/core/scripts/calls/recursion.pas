// vprun:
program p;
function Fact(N: Integer): Integer;
begin
  if N <= 1 then
    Result := 1
  else
    Result := N * Fact(N - 1);
end;
// Statements after the recursive call run in every activation, with that
// activation's own parameter and locals.
procedure Count(N: Integer);
var Mark: String;
begin
  Mark := 'level ' + IntToStr(N);
  if N > 0 then Count(N - 1);
  Print(Mark);
end;
// A local without an initializer keeps its value from the previous call.
function Next: Integer;
var Counter: Integer;
begin
  Counter := Counter + 1;
  Result := Counter;
end;
// So does Result when the function does not assign it.
function Same(Assign: Boolean): Integer;
begin
  if Assign then Result := 7;
end;
begin
  Print(Fact(10));
  Count(2);
  Print(Next);
  Print(Next);
  Print(Next);
  Print(Same(True));
  Print(Same(False));
end.
