// vprun:
program int64edges;
// Integer arithmetic that leaves the 64-bit range raises at both edges, as
// the operation itself finds it (the lowest value less one is no longer
// taken for the lowest value, nor the lowest value negated for itself); a
// Double or a Variant takes the result as the platform's Double.
var
  Lo, Hi, Y: Int64;
  D: Double;
  V, W: Variant;
procedure Check(const AName: string; AStep: Integer);
begin
  try
    case AStep of
      0: Y := Lo - 1;
      1: Y := Lo + (-1);
      2: Y := (Lo + 1) - 2;
      3: Y := Lo * 2;
      4: Y := -Lo;
      5: Y := Lo div -1;
      6: D := Lo - 1;
      7: Y := Hi + 1;
      8: Y := Hi * -2;
      9: Y := Lo - Hi;
      10: Y := Lo + 0;
      11: Y := Lo div 1;
      12: Y := -(Lo + 1);
      13: Y := Hi - Hi - Hi - 1;
    end;
    if AStep = 6 then Print(AName + ' = ' + FloatToStr(D)) else Print(AName + ' = ' + IntToStr(Y));
  except
    on E: Exception do Print(AName + ': ' + E.ClassName + ': ' + E.Message);
  end;
end;
begin
  Lo := -9223372036854775807 - 1;
  Hi := 9223372036854775807;
  Print(IntToStr(Lo) + ' ' + IntToStr(Hi));
  Check('Lo - 1', 0);
  Check('Lo + (-1)', 1);
  Check('(Lo + 1) - 2', 2);
  Check('Lo * 2', 3);
  Check('-Lo', 4);
  Check('Lo div -1', 5);
  Check('D := Lo - 1', 6);
  Check('Hi + 1', 7);
  Check('Hi * -2', 8);
  Check('Lo - Hi', 9);
  Check('Lo + 0', 10);
  Check('Lo div 1', 11);
  Check('-(Lo + 1)', 12);
  Check('Hi - Hi - Hi - 1', 13);
  V := Lo;
  W := V - 1;
  Print('Variant: ' + VarToStr(W));
end.
