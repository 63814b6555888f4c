{ FormatFloat takes its value in extended precision: the digits of the
  general form (an empty pattern, or a value from 1E17 on) and of the
  patterns come from the value's extended-precision expansion, where
  FloatToStr of a double rounds from its 17 digits.  The values are products
  price * ratio of JSON texts (those of the JSON walk benchmark whose
  general form the double rule gets wrong in the last digit) and doubles
  just below or on a half.
  Lines: <pattern, escaped> TAB <bits of the double> TAB <result>
  (the lines of formatfloat.out). }
{$mode delphi}
uses SysUtils;

function Esc(const s: string): string;
var c: Char;
begin
  Result := '';
  for c in s do
    case c of
      #9: Result := Result + '\t';
      '\': Result := Result + '\\';
    else Result := Result + c;
    end;
end;

function Bits(d: Double): string;
var q: QWord;
begin
  Move(d, q, 8);
  Result := IntToHex(q, 16);
end;

const
  // price, ratio
  Products: array[0..14, 0..1] of string = (
    ('23858.89', '0.48302054730638555'), ('94700.2', '0.3827924442420222'),
    ('627.23', '0.47524158214671575'), ('27043.35', '0.23276055639612014'),
    ('70181.3', '0.9868879707838848'), ('32225.26', '0.9497226431992962'),
    ('74450.11', '0.9174549273077777'), ('41254.3', '0.5731207828934983'),
    ('51652.11', '0.9012785181912404'), ('93314.42', '0.3825384106168612'),
    ('98359.16', '0.6263134184070538'), ('59987.07', '0.21338602511349614'),
    ('45436.2', '0.1574384784155144'), ('33572.8', '0.44529360847537436'),
    ('83926.92', '0.05191312985042362'));
  Values: array[0..5] of string = ('2.675', '1.005', '-2.675', '784041105800052.625', '528109440938306496',
    '1455.7916141994695');
  Patterns: array[0..4] of string = ('', '0.00', '0.0##############', '0.###############E+00', '#,##0.000');
var
  FS: TFormatSettings;
  i, j: Integer;
  d, price, ratio: Double;

procedure T(const p: string; d: Double);
begin
  WriteLn(Esc(p), #9, Bits(d), #9, FormatFloat(p, d, FS));
end;

begin
  FS := DefaultFormatSettings;
  FS.DecimalSeparator := '.';
  FS.ThousandSeparator := ',';
  for i := 0 to High(Products) do
  begin
    // The product of two doubles, rounded once (as the JSON walk's).
    price := StrToFloat(Products[i, 0], FS);
    ratio := StrToFloat(Products[i, 1], FS);
    d := price * ratio;
    for j := 0 to High(Patterns) do T(Patterns[j], d);
  end;
  for i := 0 to High(Values) do
  begin
    d := StrToFloat(Values[i], FS);
    for j := 0 to High(Patterns) do T(Patterns[j], d);
  end;
end.
