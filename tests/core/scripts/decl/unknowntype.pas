// vprun: exit=1 | --pplus exit=1
program p;
var
  x: TFoo;
begin
end.
