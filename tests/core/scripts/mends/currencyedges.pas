// vprun:
program currencyedges;
// Currency values at the edges of the type stay exact: a 64-bit integer
// scaled by 10 000, in variables, literals, arithmetic, conversions and
// FormatVar (the expected output is fpc's for tests/oracle/core/currencyedges.pas).
var
  C, D, H: Currency;
  X: Double;
  I: Int64;
procedure Show(const ALabel: string; const AValue: Currency);
begin
  Print(ALabel + ' ' + CurrToStr(AValue));
end;
begin
  C := 922337203685477.5807;
  Show('max literal', C);
  C := -922337203685477.5808;
  Show('min literal', C);
  C := 123456789012345.6789;
  Show('big literal', C);
  C := StrToCurr('922337203685477.5807');
  Show('max', C);
  D := C - 1;
  Show('max - 1', D);
  D := C - 0.0001;
  Show('max - 0.0001', D);
  D := C / 2;
  Show('max / 2', D);
  D := -C;
  Show('-max', D);
  D := C * 1;
  Show('max * 1', D);
  D := C;
  D := D - C;
  Show('max - max', D);
  I := Trunc(C);
  Print('Trunc ' + IntToStr(I));
  I := Round(C);
  Print('Round ' + IntToStr(I));
  Print('Format %.4f ' + FormatVar('%.4f', C));
  Print('Format %.2f ' + FormatVar('%.2f', C));
  Print('FloatToStr ' + FloatToStr(C));
  if C > StrToCurr('922337203685477.5806') then Print('Compare True');
  C := StrToCurr('-922337203685477.5808');
  Show('min', C);
  D := C + 1;
  Show('min + 1', D);
  D := C + 0.0001;
  Show('min + 0.0001', D);
  Print('Format %.4f ' + FormatVar('%.4f', C));
  C := StrToCurr('0.0001');
  D := StrToCurr('900000000000000');
  Show('sum', C + D);
  Show('product', C * 10000);
  H := StrToCurr('461168601842738.7903');
  Show('half max * 2', H * 2);
  Show('half max + half max', H + H);
  X := 0.1;
  C := X;
  Show('from double 0.1', C);
  C := 7;
  Show('from integer', C);
  C := StrToCurr('12345678901234.5678');
  Print('Format %.2f ' + FormatVar('%.2f', C));
  Print('Format %.4n ' + FormatVar('%.4n', C));
  Print('Format %.1f ' + FormatVar('%.1f', StrToCurr('0.25')) + ' ' + FormatVar('%.1f', StrToCurr('-0.25')));
  Print('Format %.0f ' + FormatVar('%.0f', StrToCurr('2.5')) + ' ' + FormatVar('%.0f', StrToCurr('3.5')));
  Print('Format %.4f small ' + FormatVar('%.4f', StrToCurr('-0.0001')));
  Print('Format %.6f ' + FormatVar('%.6f', StrToCurr('1.2345')));
end.
