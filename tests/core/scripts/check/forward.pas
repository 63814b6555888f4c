// vprun: --listen --check exit=1
program p;
procedure Q; forward;
procedure R;
begin
end;
begin
  R;
end.
