{ The twin of tests/core/scripts/values/currencyround.pas: its output is
  that fixture's expected output. }
{$mode delphi}
program currencyround;
uses SysUtils;

procedure Print(const S: String);
begin
  WriteLn(S);
end;

// Trunc and Round of a Currency work on its exact value, beyond 10^12 and
// up to the ends of the range as well: Trunc cuts toward zero, Round takes
// the nearest whole number and a half to the even one.
procedure Show(C: Currency);
begin
  Print(CurrToStr(C) + ' ' + IntToStr(Trunc(C)) + ' ' + IntToStr(Round(C)));
end;

var
  C: Currency;
begin
  Show(2.5); Show(3.5); Show(-2.5); Show(-3.5); Show(0.5); Show(-0.5); Show(1.5);
  Show(2.5001); Show(2.4999); Show(-2.4999); Show(-2.5001); Show(0.4999);
  Show(1234567890123.5); Show(1234567890124.5); Show(123456789012345.5); Show(123456789012344.5);
  Show(-123456789012345.5); Show(922337203685477.5807); Show(-922337203685477.5808);
  Show(922337203685476.5); Show(-922337203685476.5); Show(999999999999.9999); Show(-999999999999.9999);
  Show(450359962737049.55); Show(123456789012.9999);
  C := 150000000000.5;
  Print(IntToStr(Round(C * 3)) + ' ' + IntToStr(Trunc(C + 0.4999)) + ' ' + IntToStr(Round(-C)) + ' ' + IntToStr(Trunc(C) * 2));
end.
