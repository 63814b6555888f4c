// vprun: --check
program p;
procedure Q; forward;
begin
end.
