// vprun:
program c;
// Comparisons of Doubles: numbers, zeros of both signs, infinities, and
// NaN, which compares as the Variant comparison takes it.
var a, b, n, z: Double;
procedure Row(Name: String; X, Y: Double);
begin
  Print(Name + ': ' + BoolToStr(X < Y) + ' ' + BoolToStr(X <= Y) + ' ' + BoolToStr(X = Y) + ' ' +
    BoolToStr(X <> Y) + ' ' + BoolToStr(X >= Y) + ' ' + BoolToStr(X > Y));
end;
begin
  a := 1.5; b := 2.5; z := 0;
  n := z / z;
  Row('1.5 2.5', a, b);
  Row('2.5 1.5', b, a);
  Row('1.5 1.5', a, a);
  Row('NaN 1.5', n, a);
  Row('1.5 NaN', a, n);
  Row('NaN NaN', n, n);
  Row('-0 0', -z, z);
  Row('-Inf Inf', -1 / z, 1 / z);
  Row('max min', 1.7976931348623157e308, 4.9e-324);
end.
