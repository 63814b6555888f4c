// vprun: exit=2
program p;
var
  s: String = 'Ёж';
  empty: Variant = '';
begin
  s[1] := empty;
  Print(s);
end.
