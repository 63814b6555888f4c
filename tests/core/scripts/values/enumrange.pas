// vprun: exit=2
program p;
type
  TKind = (kOne, kTwo, kThree);
var
  k: TKind;
begin
  k := TKind(2);
  Print(k);
  k := TKind(3);
  Print(k);
end.
