// vprun: exit=1
program p;
procedure Q;
begin
  Print('first');
end;
procedure Q;
begin
  Print('second');
end;
begin
  Q;
end.
