// vprun: exit=1
program p;
begin
  PrintQuoted;
  Print('abc);
end.
