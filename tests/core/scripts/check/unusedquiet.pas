// vprun: --check
program p;
var x: Integer;
begin
end.
