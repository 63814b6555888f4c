// vprun:
program int64operators;
// An integer result past either edge of Int64, which the arithmetic carries
// on in a Double as the Variant operation does, raises wherever an operator
// needs an integer of it (div, mod, the bitwise operators, in, an index);
// the values within the range go through those operators as they are.
var
  X, Lo: Int64;
  R: Variant;
  A: array[0..3] of Integer;
  S: String;
procedure Check(const AName: string; AStep: Integer);
begin
  try
    case AStep of
      0: R := (X + 1) div 2;
      1: R := (X + 1) mod 1000;
      2: R := (X * 3) div X;
      3: R := (X + 1) and 255;
      4: R := (X + 1) or 1;
      5: R := (X + 1) xor 1;
      6: R := (X + 1) shl 1;
      7: R := (X + 1) shr 1;
      8: R := not (X + 1);
      9: R := (X + 1) in [1, 2];
      10: R := A[X + 1];
      11: R := S[X + 1];
      12: R := (Lo - 10000) div 2;
      13: R := (Lo * 2) and 1;
      15: R := X - 1 + 1;
      16: R := (X - 1) div 2 + (X and 255) + (X shr 60) + (Lo mod 1000);
      17: R := not Lo xor (Lo or 1);
    end;
    Print(AName + ' = ' + VarToStr(R));
  except
    on E: Exception do Print(AName + ': ' + E.ClassName + ': ' + E.Message);
  end;
end;
begin
  X := 9223372036854775807;
  Lo := -9223372036854775807 - 1;
  S := 'abc';
  Check('(X + 1) div 2', 0);
  Check('(X + 1) mod 1000', 1);
  Check('(X * 3) div X', 2);
  Check('(X + 1) and 255', 3);
  Check('(X + 1) or 1', 4);
  Check('(X + 1) xor 1', 5);
  Check('(X + 1) shl 1', 6);
  Check('(X + 1) shr 1', 7);
  Check('not (X + 1)', 8);
  Check('(X + 1) in [1, 2]', 9);
  Check('A[X + 1]', 10);
  Check('S[X + 1]', 11);
  Check('(Lo - 10000) div 2', 12);
  Check('(Lo * 2) and 1', 13);
  Check('X - 1 + 1', 15);
  Check('within the range', 16);
  Check('not Lo xor (Lo or 1)', 17);
end.
