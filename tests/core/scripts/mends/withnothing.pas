// vprun: exit=1
program p;
begin
  with do Print(1);
end.
