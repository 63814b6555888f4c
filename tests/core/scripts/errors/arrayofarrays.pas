// vprun: exit=1
program p;
// An array's element is named by its type: an array of arrays is a
// compiler message at the inner "array", which says what to write instead.
var
  K: Integer;
  Grid: array of array of Integer;
begin
  K := 1;
end.
