program raise5;
{$mode objfpc}{$H+}
// Free Pascal peer of raise5.pas (fpc -O2).
uses SysUtils;
procedure Fail(I: Integer);
begin
  raise Exception.Create('bad ' + IntToStr(I));
end;
procedure Level4(I: Integer);
begin
  Fail(I);
end;
procedure Level3(I: Integer);
begin
  Level4(I);
end;
procedure Level2(I: Integer);
begin
  Level3(I);
end;
procedure Level1(I: Integer);
begin
  Level2(I);
end;
var
  i, n, len: Integer;
begin
  n := 0;
  len := 0;
  for i := 1 to 100000 do
    try
      Level1(i);
    except
      on E: Exception do begin
        n := n + 1;
        len := len + Length(E.Message);
      end;
    end;
  WriteLn(IntToStr(n) + ' ' + IntToStr(len));
end.
