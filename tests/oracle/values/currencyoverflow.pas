{ The twin of tests/core/scripts/values/currencyoverflow.pas: its output is
  that fixture's expected output.  Currency arithmetic runs on the
  processor's floating-point unit with its traps on; the Extended sum after
  each case makes a pending trap raise inside it. }
{$mode delphi}
program currencyoverflow;
uses SysUtils, Variants;

procedure Print(const S: string);
begin
  WriteLn(S);
end;

// Currency arithmetic past the Currency range raises (as the platform's
// compiled Currency arithmetic does) instead of giving the lowest value:
// sums, differences, products and quotients, the minus sign of the lowest
// value, a number past the range stored into a Currency, a division by
// zero, and the same operations on Variants holding a Currency.
var
  C, M, D, Z: Currency;
  I: Int64;
  X: Double;
  V: Variant;
  Pending: Extended;
procedure Check(const AName: string; AStep: Integer);
begin
  try
    case AStep of
      0: D := C + C;
      1: D := C * 3;
      2: D := C * 2;
      3: D := -C - C;
      4: D := C - (-C);
      5: D := C / 0.5;
      6: D := C + 0.0001;
      7: D := C * 1.5;
      8: D := M - 1;
      9: D := -M;
      10: begin D := 500000000000000; D := D * 2; end;
      11: begin I := 1000000000000000; D := I; end;
      12: begin X := 1e20; D := X; end;
      13: D := C / Z;
      14: D := Z / Z;
      15: begin V := C; V := V + C; D := V; end;
      16: begin V := C; V := V * 2; D := V; end;
      17: begin V := M; V := V - 1; D := V; end;
      18: begin V := C; V := V / Z; D := V; end;
      19: begin V := M; V := -V; D := V; end;
      20: begin D := C; D := D + D; end;
      21: D := C - 1 + 1;
      22: D := C / 2 * 2;
      23: D := M + C;
      24: begin I := 922337203685477; D := I; end;
      25: begin V := C; V := V - C + 1; D := V; end;
    end;
    Pending := Pending + 1;
    Print(AName + ' = ' + CurrToStr(D));
  except
    on E: Exception do Print(AName + ': ' + E.ClassName + ': ' + E.Message);
  end;
end;
begin
  C := 922337203685477.5807;
  M := -922337203685477.5807 - 0.0001;
  Z := 0;
  Check('C + C', 0);
  Check('C * 3', 1);
  Check('C * 2', 2);
  Check('-C - C', 3);
  Check('C - (-C)', 4);
  Check('C / 0.5', 5);
  Check('C + 0.0001', 6);
  Check('C * 1.5', 7);
  Check('M - 1', 8);
  Check('-M', 9);
  Check('500000000000000 * 2', 10);
  Check('Int64 1000000000000000', 11);
  Check('Double 1e20', 12);
  Check('C / 0', 13);
  Check('0 / 0', 14);
  Check('Variant C + C', 15);
  Check('Variant C * 2', 16);
  Check('Variant M - 1', 17);
  Check('Variant C / 0', 18);
  Check('Variant -M', 19);
  Check('D := D + D', 20);
  Check('C - 1 + 1', 21);
  Check('C / 2 * 2', 22);
  Check('M + C', 23);
  Check('Int64 922337203685477', 24);
  Check('Variant C - C + 1', 25);
end.
