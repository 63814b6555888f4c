// vprun:
program p;
var
  d: Double = 1.5;
  empty: Variant = '';
begin
  Print(d);
  DecimalSeparator := ',';
  Print(d);
  DecimalSeparator := empty;
  Print(d);
  DecimalSeparator := '.';
  Print(d);
end.
