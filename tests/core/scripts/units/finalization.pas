// vprun: exit=1
program p;
uses WithFinal;
begin
end.
