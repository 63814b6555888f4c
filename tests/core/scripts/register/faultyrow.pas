// vprun: --check VPRUN_FAULTY=rows exit=1
program p;
begin
end.
