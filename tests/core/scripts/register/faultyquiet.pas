// vprun: VPRUN_FAULTY=routines exit=1
program p;
begin
  Print(1);
end.
