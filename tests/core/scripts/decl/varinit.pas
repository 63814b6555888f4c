// vprun: exit=1
program p;
var
  d: Integer = 1.5;
  e: Double = 1;
begin
end.
