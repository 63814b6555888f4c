// vprun: --pplus exit=1
program p;
const c = 5;
begin
  // A target that is no variable is reported at its name.
  c = 6;
end.
