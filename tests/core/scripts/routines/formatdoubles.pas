// vprun:
program formatdoubles;
// FormatVar writes a Double from its exact value, as FormatFloat does: the
// half cents that lie below the half (2.675 is 2.67499999...) round down,
// in every float conversion and for both signs, and digits past the 17th
// are kept; over a few thousand generated amounts the two routines agree
// (but where the platform's FormatFloat rounds a second time, from its 17
// digits: 1234.675 there is 1234.68).
var
  Values: array[0..5] of Double;
  K, Differ: Integer;
  X: Int64;
  D: Double;
  Fmt: array[0..3] of String;
  Pattern: array[0..3] of String;
begin
  Values[0] := 2.675;
  Values[1] := 1.005;
  Values[2] := 9.995;
  Values[3] := -2.675;
  Values[4] := 1234.675;
  Values[5] := 0.045;
  for K := 0 to 5 do
    Print(FormatVar('%.2f', Values[K]) + ' ' + FormatFloat('0.00', Values[K]) + ' ' + FormatVar('%.2n', Values[K]) + ' ' +
      FormatVar('%.2m', Values[K]) + ' ' + FormatVar('%.3e', Values[K]) + ' ' + FormatVar('%.3g', Values[K]));
  D := 1000000000000000.25;
  Print(FormatVar('%.2f', D));
  D := 233560519899035136.0;
  Print(FormatVar('%.2f', D) + ' ' + FormatVar('%g', D) + ' ' + FormatVar('%e', D));
  Fmt[0] := '%.2f'; Pattern[0] := '0.00';
  Fmt[1] := '%.4f'; Pattern[1] := '0.0000';
  Fmt[2] := '%n'; Pattern[2] := '#,##0.00';
  Fmt[3] := '%.1m'; Pattern[3] := '#,##0.0"р."';
  X := 12345;
  Differ := 0;
  for K := 1 to 3000 do
  begin
    X := (X * 1103515245 + 12345) mod 2147483648;
    D := X;
    D := D / 997 - 1000000;
    if FormatVar(Fmt[K mod 4], D) <> FormatFloat(Pattern[K mod 4], D) then
      Differ := Differ + 1;
  end;
  Print(IntToStr(Differ) + ' ' + FormatVar('%.6f', D));
end.
