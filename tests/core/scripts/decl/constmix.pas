// vprun: exit=1 | --pplus exit=1
program p;
const
  c = 1 + 'ab';
begin
end.
