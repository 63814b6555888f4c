// vprun: exit=1 | --pplus exit=1
program p;
type
  TSmall = set of 0..255;
  TBig = set of 0..256;
begin
end.
