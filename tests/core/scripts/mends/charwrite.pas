// vprun:
program p;
var
  s: String = 'Привет';
  yo: Variant = 'Ё';
  many: Variant = 'abc';
begin
  s[2] := yo;
  Print(s);
  s[1] := many;
  Print(s);
  Print(s[3]);
  Print(s[6]);
  Print('[' + s[7] + ']');
  s[6] := s[2];
  Print(s);
end.
