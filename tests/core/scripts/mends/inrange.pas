// vprun: | --pplus
program p;
begin
  Print(353 in [97]);
  Print(97 in [97]);
  Print(256 in [0]);
  Print(-1 in [255]);
  Print('a' in [97]);
  Print('b' in ['a'..'c']);
end.
