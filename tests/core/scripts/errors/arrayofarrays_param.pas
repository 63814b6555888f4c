// vprun: exit=1
program p;
// An open array parameter of arrays is the same message, at its place.
procedure Show(const Rows: array of
  array of String);
begin
end;

begin
end.
