// vprun:
program forwide;
// Loops over Int64 values beyond 32 bits count in 64 bits, up and down, to
// and from the edges of Int64 (the loop ends at the last value without
// passing it); a break keeps the value of its pass; Integer loops to MaxInt
// end too.
var
  i, n, s: Int64;
  k, c: Integer;
  t: string;
begin
  n := 5000000000;
  c := 0;
  for i := n to n + 2 do c := c + 1;
  Print(IntToStr(c) + ' ' + IntToStr(i));
  t := '';
  for i := n + 2 downto n do t := t + IntToStr(i - n);
  Print(t + ' ' + IntToStr(i));
  c := 0;
  for i := 1 to n do begin
    c := c + 1;
    if c = 4 then break;
  end;
  Print(IntToStr(c) + ' ' + IntToStr(i));
  c := 0;
  for i := -n to -n + 3 do c := c + 1;
  Print(IntToStr(c) + ' ' + IntToStr(i));
  c := 0;
  for i := 9223372036854775807 - 2 to 9223372036854775807 do c := c + 1;
  Print(IntToStr(c) + ' ' + IntToStr(i));
  c := 0;
  for i := -9223372036854775807 - 1 + 2 downto -9223372036854775807 - 1 do c := c + 1;
  Print(IntToStr(c) + ' ' + IntToStr(i));
  c := 0;
  for k := MaxInt - 2 to MaxInt do c := c + 1;
  Print(IntToStr(c) + ' ' + IntToStr(k));
  s := 0;
  for i := 2147483646 to 2147483650 do s := s + i;
  Print(IntToStr(s) + ' ' + IntToStr(i));
end.
