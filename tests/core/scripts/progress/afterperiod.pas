// vprun: exit=1
program p;
begin
end. Print
