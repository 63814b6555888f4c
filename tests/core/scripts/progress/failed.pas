// vprun: --listen exit=1
program p;
begin
  Print(Nowhere);
end.
