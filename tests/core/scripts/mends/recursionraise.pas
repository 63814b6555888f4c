// vprun:
program p;
// The locals of the outer activation come back also when the inner call
// raises.
procedure Dive(N: Integer);
var Mark: String;
begin
  Mark := 'level ' + IntToStr(N);
  if N = 0 then RaiseException('bottom');
  try
    Dive(N - 1);
  except
    Print('caught in ' + IntToStr(N) + ', ' + Mark);
  end;
  Print('leaving ' + Mark);
end;
begin
  Dive(2);
end.
