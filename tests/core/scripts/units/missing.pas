// vprun: exit=1
program p;
uses Nope;
begin
end.
