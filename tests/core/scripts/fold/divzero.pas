// vprun: exit=1 | --check exit=1
program p;
// A constant division by zero stops the compilation with a message at the
// operator, in the program and in a unit it uses.
uses DivZeroUnit;
const
  Zero = 0;
  Bad = 10 mod Zero;
var
  y: Integer;
  d: Double;
begin
  y := 7 div (2 - 2);
  y := 1 div 0;
  d := 1 / 0;
  y := 5 mod (Zero) + Half;
end.
