program csvbuild;
// A CSV text of 160 000 lines, each an id and an amount with two decimals
// (FormatFloat); prints the lines and the length of the text.
const
  N = 160000;
var
  i: Integer;
  s: String;
begin
  s := '';
  for i := 1 to N do
    s := s + IntToStr(i) + ';' + FormatFloat('0.00', i * 1.37 + 0.25) + #10;
  Print(IntToStr(N) + ' ' + IntToStr(Length(s)));
end.
