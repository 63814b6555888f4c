// vprun:
program currencyexpr;
// A Currency expression is computed as a whole and rounded once, where its
// value is stored: (1 / 3) * 3 is 1.  A real literal given to a Currency
// parameter is read exactly; an array element keeps a Currency.  Operands are scaled by 10 000 into
// 80-bit floats (integers, Doubles and literals alike), a product is divided
// by 10 000 (an integer constant factor is taken as it is), a quotient
// multiplied by 10 000; the store rounds to even.  A Double takes the value
// before rounding.  Variants keep their own rule: each operation gives a
// Currency (the expected output is fpc's for tests/oracle/core/currencyexpr.pas).
var
  C, D, E, R, H: Currency;
  I: Integer;
  X: Double;
  V: Variant;
  Elements: array[0..1] of Currency;
procedure Show(const ALabel: string; const AValue: Currency);
begin
  Print(ALabel + ' ' + CurrToStr(AValue));
end;
begin
  C := 1;
  D := 3;
  E := 7;
  I := 3;
  Show('C / D * D', C / D * D);
  R := (C / D) * 3;
  Show('(C / D) * 3', R);
  R := C / D;
  Show('C / D', R);
  R := C / D + C / D + C / D;
  Show('thirds', R);
  R := E / D * D;
  Show('E / D * D', R);
  R := C / D / D * 9;
  Show('C / D / D * 9', R);
  R := (C * E) / D;
  Show('C * E / D', R);
  R := -(C / D) * D;
  Show('-(C / D) * D', R);
  R := C / I * I;
  Show('C / I * I', R);
  R := 2;
  R := R / D;
  Show('2 / 3', R);
  X := C / D;
  Print('Double C / D ' + FloatToStr(X));
  X := 0.1;
  R := C / D * X * 30;
  Show('with a Double', R);
  R := C / 3 * 0.0003;
  Show('literal 0.0003', R);
  R := StrToCurr('922337203685477.5807') / D * D;
  Show('max / 3 * 3', R);
  R := StrToCurr('-922337203685477.5808') / D * D;
  Show('min / 3 * 3', R);
  H := StrToCurr('230584300921369.3951');
  Show('H * 3', H * 3);
  Show('H * I', H * I);
  Show('H * 3 / 4', H * 3 / 4);
  R := StrToCurr('0.0001') / 2 * 2;
  Show('0.0001 / 2 * 2', R);
  Show('0.0003 / 2', StrToCurr('0.0003') / 2);
  Show('0.0005 / 2', StrToCurr('0.0005') / 2);
  Show('0.0001 / 3 * 3', StrToCurr('0.0001') / 3 * 3);
  R := StrToCurr('0.0001') * StrToCurr('0.0001') * 10000 * 10000;
  Show('0.0001 squared * 10^8', R);
  Show('1.5 * 0.0001', StrToCurr('1.5') * StrToCurr('0.0001'));
  Show('2.5 * 0.0001', StrToCurr('2.5') * StrToCurr('0.0001'));
  Show('-2.5 * 0.0001', StrToCurr('-2.5') * StrToCurr('0.0001'));
  I := Round(C / D * 6 / 4);
  Print('Round ' + IntToStr(I));
  Show('max literal argument', 922337203685477.5807);
  Show('min literal argument', -922337203685477.5808);
  Show('big literal argument', 123456789012345.6789);
  Print('host argument ' + CurrToStr(922337203685477.5807));
  Elements[0] := 1 / 3;
  Elements[1] := Elements[0] * 3.0;
  Print('elements ' + CurrToStr(Elements[0]) + ' ' + CurrToStr(Elements[1]));
  V := C;
  V := V / D * D;
  Print('Variant ' + VarToStr(V));
end.
