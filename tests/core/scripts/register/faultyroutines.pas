// vprun: --listen VPRUN_FAULTY=routines exit=1
program p;
begin
end.
