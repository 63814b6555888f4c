// vprun: exit=1
program p;
// An array type cannot be named in a type section: the message says where
// an array is declared.
type
  TRow = array of Integer;
var
  K: Integer;
begin
  K := 1;
end.
