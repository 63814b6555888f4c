// vprun: exit=1
program p;
begin
  Print(1);
end
