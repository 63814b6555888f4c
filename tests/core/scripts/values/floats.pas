// vprun:
program p;
type
  TBody = class
  public
    Mass: Double;
    Pos: array[0..1] of Double;
  end;
var
  d, e: Double;
  o: TBody;
  s: Single;
  i: Integer;
  k: Int64;
  v: Variant;
  fi: array[0..2] of Integer;
  fk: array[0..2] of Int64;
  fd, kept: array[0..2] of Double;
  fs: array[0..1] of Single;
  fb: array[0..1] of Byte;
  fc: array[0..1] of Currency;
  fo: array[0..1] of Boolean;
  ft: array[0..1] of String;
  fv: array[0..2] of Variant;
  m: array[1..2, 1..2] of Double;
  order: String;

function Bump: Double;
begin
  d := d + 100;
  Result := 1;
end;

function Shown(X: Double; Tag: String): Double;
begin
  order := order + Tag;
  Result := X;
end;

procedure Show(Name: String; X: Variant);
begin
  Print(Name + ' = ' + VarToStr(X) + ' (' + IntToStr(VarType(X)) + ')');
end;

procedure Attempt(Name: String; Index: Integer);
begin
  try
    case Name of
      'read': d := fd[Index] * 2.0;
      'write': fd[Index] := d * 2.0;
      'int read': i := fi[Index] + 1;
      'sqrt': d := Sqrt(v);
      'trunc': k := Trunc(1e30);
      'round': k := Round(v * 1e300 * 1e300);
    end;
    Print(Name + ' ' + IntToStr(Index) + ': no error');
  except
    on E: Exception do Print(Name + ' ' + IntToStr(Index) + ': ' + E.ClassName + ': ' + E.Message);
  end;
end;

begin
  // Doubles with Integers and Int64s; a Double given an Integer holds a
  // Double.
  d := 0;
  Show('Double var holding 0', d);
  Show('0 + 1.5', d + 1.5);
  Show('1.5 + 0', 1.5 + d);
  d := 3;
  e := 2;
  Show('3 * 2 in Doubles given Integers', d * e);
  Show('3 / 2', d / e);
  d := 2147483647;
  Show('2147483647 + 1 in a Double', d + 1);
  Show('2147483647 * 2 in a Double', d * 2);
  d := 0.5;
  k := 9007199254740993;
  Show('Int64 * 0.5', k * d);
  Show('0.5 - Int64', d - k);
  i := -7;
  Show('0.5 * -7', d * i);
  Show('-7 - 0.5', i - d);
  Show('-(0.5 * 3)', -(d * 3));
  Show('-(-7) * 0.5', -i * d);
  i := -2147483648;
  Show('-(-2147483648) * 1.0', -i * 1.0);
  Show('-Int64 * 1.0', -k * 1.0);
  v := '1.5';
  Show('-(text) * 2.0', -v * 2.0);
  i := -7;
  v := '2.5';
  Show('Variant text * 2.0', v * 2.0);
  d := v;
  Show('Double holding a text * 2.0', d * 2.0);
  s := 1.25;
  Show('Single * Double', s * 4.0);

  // The edges: overflow to infinity, division by zero, not a number.
  d := 1.7976931348623157e308;
  Show('max * 10', d * 10);
  Show('-max - max', -d - d);
  Show('1.0 / 0', 1.0 / 0);
  e := 0;
  Show('-1 / 0.0', -1 / e);
  Show('tiny * tiny', 4.9e-324 * 0.5);
  Show('Sqrt(-1) <> Sqrt(-1)', Sqrt(-1) <> Sqrt(-1));

  // The maths routines with every kind of argument.
  Show('Sqrt(16)', Sqrt(16));
  Show('Sqrt(2.25)', Sqrt(2.25));
  Show('Sqrt(k)', Sqrt(k));
  v := '6.25';
  Show('Sqrt of a text', Sqrt(v));
  Show('Abs(-5)', Abs(-5));
  Show('Abs(-2.5) * 2', Abs(-2.5) * 2);
  Show('Sin(0) + Cos(0)', Sin(0) + Cos(0));
  Show('Exp(1)', Exp(1));
  Show('Ln(Exp(2))', Ln(Exp(2)));
  Show('ArcTan(1) * 4', ArcTan(1) * 4);
  Show('Tan(0)', Tan(0));
  Show('Int(-2.7)', Int(-2.7));
  Show('Frac(-2.75)', Frac(-2.75));
  Show('Sqr(3)', Sqr(3));
  Show('Sqr(1.5) + Sqrt(Sqr(1.5))', Sqr(1.5) + Sqrt(Sqr(1.5)));
  Show('Ln(0)', Ln(0));
  Show('Round(2.5)', Round(2.5));
  Show('Round(-2.5)', Round(-2.5));
  Show('Round(3.5) * 2', Round(3.5) * 2);
  Show('Trunc(-7.9)', Trunc(-7.9));
  Show('Ceil(-7.9)', Ceil(-7.9));
  i := Trunc(7.9);
  Show('Integer of Trunc(7.9)', i);
  v := '-2.5';
  Show('Round of a text', Round(v));
  Attempt('trunc', 0);
  Attempt('round', 0);
  v := 'abc';
  Attempt('sqrt', 0);
  Attempt('round', 0);

  // Right operand first, then the left one.
  order := '';
  d := Shown(2, 'a') * Shown(3, 'b') + Shown(1, 'c');
  Print(order + ' ' + FloatToStr(d));

  // An operand read before the left one changes it keeps its value.
  d := 2.5;
  e := d * Bump;
  Print(FloatToStr(e) + ' ' + FloatToStr(d));
  v := 2;
  d := 2;
  e := d + Bump;
  Print(FloatToStr(e) + ' ' + FloatToStr(d));

  // Fields of objects.
  o := TBody.Create;
  o.Mass := 1.5;
  o.Mass := o.Mass * 2 + 0.25;
  o.Pos[1] := o.Mass / 2;
  o.Pos[0] := o.Pos[1] - o.Mass;
  Show('o.Mass', o.Mass);
  Show('o.Pos[0] + o.Pos[1]', o.Pos[0] + o.Pos[1]);
  o.Free;

  // Elements of every kind of array in float arithmetic.
  Show('new Double element * 2.0', fd[1] * 2.0);
  Show('new Integer element * 2.5', fi[1] * 2.5);
  fd[0] := 1.5;
  fd[1] := fd[0] * 3;
  fd[2] := 7;
  Show('fd[1]', fd[1]);
  Show('fd[2] after 7', fd[2]);
  Show('fd[0] + fd[1] * fd[2]', fd[0] + fd[1] * fd[2]);
  // Doubles reach typed arrays through Variants and are converted there.
  v := 2.5 * 3;
  fi[0] := v;
  v := 2.5;
  fi[1] := v;
  v := 3.5;
  fi[2] := v;
  Show('Integer elements of 7.5, 2.5, 3.5', fi[0] * 10000 + fi[1] * 100 + fi[2]);
  v := 1.5e15 * 2;
  fk[0] := v;
  Show('Int64 element of 3e15', fk[0]);
  Show('Int64 element * 0.5', fk[0] * 0.5);
  fs[0] := 0.1 * 3;
  Show('Single element', fs[0]);
  v := 2.5 * 100;
  fb[0] := v;
  Show('Byte element', fb[0]);
  fc[0] := 1 / 3;
  Show('Currency element', fc[0]);
  Show('Currency element * 3.0', fc[0] * 3.0);
  fo[0] := True;
  Show('Boolean element', fo[0]);
  v := 0.5 * 5;
  ft[0] := v;
  Show('String element', ft[0]);
  fv[0] := 0.5 * 5;
  fv[1] := '4';
  fv[2] := fv[1] * 0.5;
  Show('Variant elements', fv[0]);
  Show('Variant text element * 0.5', fv[2]);
  for i := 1 to 2 do
    for k := 1 to 2 do
      m[i, k] := i * 0.5 + k;
  m[2, 2] := m[2, 2] * m[1, 1];
  Show('m[2, 2]', m[2, 2]);

  // A copy keeps its elements when the original is written.
  kept := fd;
  fd[0] := fd[0] * 100;
  Show('kept[0]', kept[0]);
  Show('fd[0]', fd[0]);

  // Indexes outside the bounds raise, whatever the element type.
  d := 1;
  Attempt('read', 3);
  Attempt('read', -1);
  Attempt('write', 3);
  Attempt('write', -1);
  Attempt('int read', 3);
  Attempt('read', 2);
  Show('fd[2] unchanged', fd[2]);
end.
