// vprun: exit=2
program p;
function Forever(N: Integer): Integer;
begin
  Result := Forever(N + 1);
end;
begin
  Print('start');
  Print(Forever(0));
end.
