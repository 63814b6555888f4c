program fib;
// Fib(N); N is the last argument (default 27).
function Fib(N: Integer): Integer;
begin
  if N < 2 then
    Result := N
  else
    Result := Fib(N - 1) + Fib(N - 2);
end;
begin
  Print(Fib(StrToIntDef(ParamStr(ParamCount), 27)));
end.
