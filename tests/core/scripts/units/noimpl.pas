// vprun: exit=1
program p;
uses NoImplUnit;
begin
end.
