// vprun: --check exit=1
program p;
type
  TSmall = set of 0..99999999999;
var
  x: Int64;
  y: Double;
  a: array[0..3000000000] of Integer;
  b: array[5..1] of Integer;
  s: set of 1..99999999999;
begin
  // Literals that do not convert are compiler messages at their position.
  x := 99999999999999999999;
  y := 1e99999;
  x := $1FFFFFFFFFFFFFFFF;
end.
