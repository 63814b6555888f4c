// vprun:
program currencycompare;
// A Currency compared with a number, or given to a float parameter, is
// taken before it is rounded: both sides of a comparison scaled by 10 000
// as Currency arithmetic takes its operands (a Double multiplied as a
// Double, a real literal read exactly as a Currency).  A Currency or
// Variant parameter, a Variant target, a Variant operand and FloatToStr
// (which the platform has for a Currency) take the stored Currency (the
// expected output is fpc's for tests/oracle/core/currencycompare.pas).
const
  OneThird = 1 / 3;
  Fifths = 0.33333;
var
  C, D, E, H, Q, Max, Min, R, T: Currency;
  X, Y: Double;
  I: Integer;
  Big: Int64;
  Doubles: array[0..1] of Double;
  V: Variant;
  Flag: Boolean;
function B(A: Boolean): string;
begin
  if A then Result := 'T' else Result := 'F';
end;
procedure Row(const ALabel: string; A1, A2, A3, A4, A5, A6: Boolean);
begin
  Print(ALabel + ' = ' + B(A1) + ' <> ' + B(A2) + ' < ' + B(A3) + ' > ' + B(A4) + ' <= ' + B(A5) + ' >= ' + B(A6));
end;
procedure AsDouble(const ALabel: string; A: Double);
begin
  Print(ALabel + ' ' + FloatToStr(A));
end;
procedure AsExtended(const ALabel: string; A: Extended);
begin
  Print(ALabel + ' ' + FloatToStr(A));
end;
procedure AsConstDouble(const ALabel: string; const A: Double);
begin
  Print(ALabel + ' ' + FloatToStr(A));
end;
procedure AsCurrency(const ALabel: string; A: Currency);
begin
  Print(ALabel + ' ' + CurrToStr(A));
end;
procedure AsVariant(const ALabel: string; A: Variant);
begin
  Print(ALabel + ' ' + VarToStr(A) + ' ' + IntToStr(VarType(A)));
end;
function Third: Double;
begin
  Result := C / D;
end;
begin
  C := 1;
  D := 3;
  E := StrToCurr('0.3333');
  H := StrToCurr('0.0005');
  Q := StrToCurr('0.0002');
  X := 0.3333;
  I := 0;
  Max := StrToCurr('922337203685477.5807');
  Min := StrToCurr('-922337203685477.5808');
  // C / D is 0.33333..., stored 0.3333.
  Row('C / D : 0.3333', C / D = 0.3333, C / D <> 0.3333, C / D < 0.3333, C / D > 0.3333, C / D <= 0.3333, C / D >= 0.3333);
  Row('0.3333 : C / D', 0.3333 = C / D, 0.3333 <> C / D, 0.3333 < C / D, 0.3333 > C / D, 0.3333 <= C / D, 0.3333 >= C / D);
  Row('C / D : E', C / D = E, C / D <> E, C / D < E, C / D > E, C / D <= E, C / D >= E);
  Row('E : C / D', E = C / D, E <> C / D, E < C / D, E > C / D, E <= C / D, E >= C / D);
  Row('C / D : X', C / D = X, C / D <> X, C / D < X, C / D > X, C / D <= X, C / D >= X);
  Row('X : C / D', X = C / D, X <> C / D, X < C / D, X > C / D, X <= C / D, X >= C / D);
  Row('C / D : X / 2', C / D = X / 2, C / D <> X / 2, C / D < X / 2, C / D > X / 2, C / D <= X / 2, C / D >= X / 2);
  Row('C / D : I', C / D = I, C / D <> I, C / D < I, C / D > I, C / D <= I, C / D >= I);
  Row('C / D * 3 : I + 1', C / D * 3 = I + 1, C / D * 3 <> I + 1, C / D * 3 < I + 1, C / D * 3 > I + 1, C / D * 3 <= I + 1, C / D * 3 >= I + 1);
  // 2 / 3 is 0.66666..., stored 0.6667: true rounded, false as it is.
  Row('C * 2 / D : 0.6667', C * 2 / D = 0.6667, C * 2 / D <> 0.6667, C * 2 / D < 0.6667, C * 2 / D > 0.6667, C * 2 / D <= 0.6667, C * 2 / D >= 0.6667);
  Row('-(C / D) : -0.3333', -(C / D) = -0.3333, -(C / D) <> -0.3333, -(C / D) < -0.3333, -(C / D) > -0.3333, -(C / D) <= -0.3333, -(C / D) >= -0.3333);
  Row('C / D : C * 2 / (D * 2)', C / D = C * 2 / (D * 2), C / D <> C * 2 / (D * 2), C / D < C * 2 / (D * 2), C / D > C * 2 / (D * 2), C / D <= C * 2 / (D * 2), C / D >= C * 2 / (D * 2));
  Row('C / D * D : C', C / D * D = C, C / D * D <> C, C / D * D < C, C / D * D > C, C / D * D <= C, C / D * D >= C);
  // Ties: 0.0005 / 2 is 0.00025, stored 0.0002 (to even); 0.0003 / 2 is 0.00015, stored 0.0002.
  Row('H / 2 : Q', H / 2 = Q, H / 2 <> Q, H / 2 < Q, H / 2 > Q, H / 2 <= Q, H / 2 >= Q);
  Row('Q : H / 2', Q = H / 2, Q <> H / 2, Q < H / 2, Q > H / 2, Q <= H / 2, Q >= H / 2);
  Row('0.0003 / 2 : Q', StrToCurr('0.0003') / 2 = Q, StrToCurr('0.0003') / 2 <> Q, StrToCurr('0.0003') / 2 < Q,
    StrToCurr('0.0003') / 2 > Q, StrToCurr('0.0003') / 2 <= Q, StrToCurr('0.0003') / 2 >= Q);
  Row('H / 2 : 0.00025', H / 2 = 0.00025, H / 2 <> 0.00025, H / 2 < 0.00025, H / 2 > 0.00025, H / 2 <= 0.00025, H / 2 >= 0.00025);
  // A Currency against a Double: the Double scaled, not the Currency rounded to a Double.
  X := 0.33333;
  Row('E : X', E = X, E <> X, E < X, E > X, E <= X, E >= X);
  X := 922337203685477.5807;
  Row('Max : X', Max = X, Max <> X, Max < X, Max > X, Max <= X, Max >= X);
  X := -922337203685477.5808;
  Row('Min : X', Min = X, Min <> X, Min < X, Min > X, Min <= X, Min >= X);
  // The edges of the range.
  Row('Max / D * D : Max', Max / D * D = Max, Max / D * D <> Max, Max / D * D < Max, Max / D * D > Max, Max / D * D <= Max, Max / D * D >= Max);
  Row('Min / D * D : Min', Min / D * D = Min, Min / D * D <> Min, Min / D * D < Min, Min / D * D > Min, Min / D * D <= Min, Min / D * D >= Min);
  Row('Max - C / D : Max', Max - C / D = Max, Max - C / D <> Max, Max - C / D < Max, Max - C / D > Max, Max - C / D <= Max, Max - C / D >= Max);
  Big := 922337203685477;
  R := StrToCurr('922337203685477.0001');
  Row('R : Big', R = Big, R <> Big, R < Big, R > Big, R <= Big, R >= Big);
  Row('R - C / D : Big', R - C / D = Big, R - C / D <> Big, R - C / D < Big, R - C / D > Big, R - C / D <= Big, R - C / D >= Big);
  // A chain of 65 terms (longer than the stretch the stack is checked by):
  // 65 * 0.0000333... is 0.0021666..., stored 0.0022.
  T := StrToCurr('0.0001');
  R := T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D
    + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D
    + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D
    + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D
    + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D + T / D;
  Print('chain of 65 ' + CurrToStr(R));
  // A real constant that is no literal (a constant expression, a declared
  // constant) is a Currency constant in Currency arithmetic and comparisons:
  // 1 / 3 is 0.3333 there.
  Row('E : OneThird', E = OneThird, E <> OneThird, E < OneThird, E > OneThird, E <= OneThird, E >= OneThird);
  Row('E : 1 / 3', E = 1 / 3, E <> 1 / 3, E < 1 / 3, E > 1 / 3, E <= 1 / 3, E >= 1 / 3);
  Row('E : Fifths', E = Fifths, E <> Fifths, E < Fifths, E > Fifths, E <= Fifths, E >= Fifths);
  R := C * (1 / 3) * 3;
  Print('C * (1 / 3) * 3 ' + CurrToStr(R));
  R := C * OneThird * 3;
  Print('C * OneThird * 3 ' + CurrToStr(R));
  X := C * OneThird * 3;
  Print('Double C * OneThird * 3 ' + FloatToStr(X));
  AsDouble('(0.3333 / 0.0007) * (H / D)', (0.3333 / 0.0007) * (H / D));
  // A Variant compares the stored Currency.
  V := 0.3333;
  Row('C / D : V', C / D = V, C / D <> V, C / D < V, C / D > V, C / D <= V, C / D >= V);
  // In statements.
  Flag := C / D > E;
  Print('Flag ' + B(Flag));
  if C / D <> E then Print('if: C / D <> E') else Print('if: C / D = E');
  R := 0;
  I := 0;
  while R + C / D < 1 do
  begin
    R := R + C / D;
    I := I + 1;
  end;
  Print('while ' + IntToStr(I) + ' ' + CurrToStr(R));
  // Arguments: a float parameter takes the value before it is rounded, a
  // Currency parameter the stored value, a Variant the Currency.
  AsDouble('Double', C / D);
  AsExtended('Extended', C / D);
  AsConstDouble('const Double', C / D);
  AsDouble('Double minus', -(C / D));
  AsDouble('Double tie', H / 2);
  AsDouble('Double max', Max / D * D);
  AsCurrency('Currency', C / D);
  AsCurrency('Currency tie', H / 2);
  AsVariant('Variant', C / D);
  AsDouble('Double of a variable', E);
  Print('result ' + FloatToStr(Third));
  V := C / D;
  Print('Variant target ' + VarToStr(V) + ' ' + IntToStr(VarType(V)));
  V := H / 2;
  Print('Variant target tie ' + VarToStr(V) + ' ' + IntToStr(VarType(V)));
  // += and -= on a float: X := X + V, a Currency expression.
  X := 0.123456;
  X += C;
  Print('X += C ' + FloatToStr(X));
  X -= C / D;
  Print('X -= C / D ' + FloatToStr(X));
  Doubles[1] := 0;
  Doubles[1] += C / D;
  Print('element += C / D ' + FloatToStr(Doubles[1]));
  // Routines of the library: FloatToStr has a Currency form, the others
  // take a float.
  Print('FloatToStr ' + FloatToStr(C / D));
  Print('FormatFloat ' + FormatFloat('0.0000000000', C / D));
  Print('RoundTo ' + FloatToStr(RoundTo(C / D, -6)));
  Print('StrToFloatDef ' + FloatToStr(StrToFloatDef('x', C / D)));
  Print('Sqrt ' + FloatToStr(Sqrt(C / D)));
  Print('Frac ' + FloatToStr(Frac(C / D)));
  Print('Abs ' + FloatToStr(Abs(-(C / D))));
  Print('Sqr ' + FloatToStr(Sqr(C / D)));
  X := 0.99999;
  Print('Int ' + FloatToStr(Int(C * X)));
  Print('Trunc ' + IntToStr(Trunc(C * X)));
  Print('Round ' + IntToStr(Round(StrToCurr('1.0001') / 2)) + ' ' + IntToStr(Round(H / 2 * 10000)));
end.
