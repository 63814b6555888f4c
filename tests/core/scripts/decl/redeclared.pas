// vprun: exit=1
program p;
type
  TA = Integer;
  TA = String;
var
  x: Integer;
  x: String;
  Print: Integer;
const
  x = 5;
begin
end.
