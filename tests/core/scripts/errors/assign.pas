// vprun: exit=1
program p;
var i: Integer;
begin
  i := 1;
  i = 3;
end.
