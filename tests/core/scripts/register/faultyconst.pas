// vprun: --listen VPRUN_FAULTY=consts exit=1
program p;
begin
end.
