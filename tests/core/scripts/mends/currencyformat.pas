// vprun:
program currencyformat;
// FormatFloat, Int and Frac of a Currency take its exact value: half cents
// of both signs round away from zero, the ends of the range keep their
// cents, Frac(1.005) is 0.005 (the expected output is fpc's for
// tests/oracle/core/currencyformat.pas).
const
  Patterns: array[0..4] of string = ('0.00', '#,##0.00', '0', '0.000', '0.00;(0.00)');
var
  C, D: Currency;
  Amounts: array[0..8] of Currency;
  I, J: Integer;
begin
  Amounts[0] := 1.005;
  Amounts[1] := 2.675;
  Amounts[2] := 0.285;
  Amounts[3] := -1.005;
  Amounts[4] := -2.675;
  Amounts[5] := -0.285;
  Amounts[6] := 922337203685477.58;
  Amounts[7] := -922337203685477.58;
  Amounts[8] := 90071992547409.9999;
  for I := 0 to 8 do
    for J := 0 to 4 do
      Print(Patterns[J] + ' ' + CurrToStr(Amounts[I]) + ' ' + FormatFloat(Patterns[J], Amounts[I]));
  for I := 0 to 5 do
    Print('Int/Frac ' + CurrToStr(Amounts[I]) + ' ' + FloatToStr(Int(Amounts[I])) + ' ' + FloatToStr(Frac(Amounts[I])));
  C := 90071992547409.9999;
  Print('Int ' + FloatToStr(Int(C)));
  C := 0.335;
  D := 3;
  Print('C * D ' + FormatFloat('0.00', C * D));
  Print('C + C ' + FormatFloat('0.00', C + C));
  Print('-C ' + FormatFloat('0.00', -C));
  Print('Int(C * D) ' + FloatToStr(Int(C * D)) + ' Frac(C * D) ' + FloatToStr(Frac(C * D)));
  Print('Frac + 1 ' + FloatToStr(Frac(C) + 1));
end.
