// vprun: exit=1 | --pplus exit=1
program p;
begin
  Print(SetText([1, 300]));
  Print(SetText([250..256]));
end.
