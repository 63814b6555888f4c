// vprun: exit=2
program p;
var s: String = 'Ёж';
begin
  s[3] := 'x';
  Print(s);
end.
