program csvbuild;
{$mode delphi}{$H+}
uses SysUtils;
const
  N = 160000;
var
  i: Integer;
  s: String;
begin
  s := '';
  for i := 1 to N do
    s := s + IntToStr(i) + ';' + FormatFloat('0.00', i * 1.37 + 0.25) + #10;
  WriteLn(IntToStr(N) + ' ' + IntToStr(Length(s)));
end.
