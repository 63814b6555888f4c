// vprun: exit=1
program Print;
begin
end.
