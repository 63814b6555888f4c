// vprun: exit=2
program p;
type TS = set of 0..10;
var
  v: Variant = 12345;
  s: TS;
begin
  s := TS(v);
end.
