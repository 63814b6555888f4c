// vprun: exit=2
program p;
var
  v: Variant;
  s: set of 0..3;
  q: TPoint;
begin
  v := s;
  q := TPoint(v);
end.
