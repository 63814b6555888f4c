// vprun:
program p;
begin
  PrintQuoted;
  PrintQuoted('x');
end.
