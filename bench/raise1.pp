program raise1;
{$mode objfpc}{$H+}
// Free Pascal peer of raise1.pas (fpc -O2).
uses SysUtils;
procedure Fail(I: Integer);
begin
  raise Exception.Create('bad ' + IntToStr(I));
end;
var
  i, n, len: Integer;
begin
  n := 0;
  len := 0;
  for i := 1 to 100000 do
    try
      Fail(i);
    except
      on E: Exception do begin
        n := n + 1;
        len := len + Length(E.Message);
      end;
    end;
  WriteLn(IntToStr(n) + ' ' + IntToStr(len));
end.
