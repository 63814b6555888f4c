program badint;
{$mode objfpc}{$H+}
// Free Pascal peer of badint.pas (fpc -O2).
uses SysUtils;
var
  i, v, bad, sum: Integer;
  s: String;
begin
  bad := 0;
  sum := 0;
  for i := 1 to 100000 do begin
    if i mod 10 = 0 then s := IntToStr(i) else s := IntToStr(i) + '?';
    try
      v := StrToInt(s);
    except
      v := 0;
      bad := bad + 1;
    end;
    sum := sum + v;
  end;
  WriteLn(IntToStr(bad) + ' ' + IntToStr(sum));
end.
