{ Float to text: FloatToStr and FloatToStrF in every format over a set of
  doubles (hand-picked ones, decimal fractions near rounding halves and
  pseudo-random bit patterns).  One line per call:
    <bits of the double in hex> <format letter> <precision> <digits> TAB <result>
  format letters: S FloatToStr, G E F N C ffGeneral ffExponent ffFixed ffNumber ffCurrency.
  Lines starting with "K<c>,<n> " use CurrencyFormat c and NegCurrFormat n.
  Lines starting with "R " use Russian-like settings (DecimalSeparator ',',
  ThousandSeparator ' ', CurrencyString 'р.'). }
{$mode delphi}
uses SysUtils, Math;

var
  Seed: QWord = 12345;
  RuFS: TFormatSettings;

function NextRandom: QWord;
begin
  Seed := Seed * 6364136223846793005 + 1442695040888963407;
  Result := Seed;
end;

function Bits(d: Double): string;
var q: QWord;
begin
  Move(d, q, 8);
  Result := IntToHex(q, 16);
end;

function FromBits(q: QWord): Double;
begin
  Move(q, Result, 8);
end;

const
  FmtLetters: array[TFloatFormat] of Char = ('G', 'E', 'F', 'N', 'C');

procedure Line(const Prefix: string; d: Double; f: TFloatFormat; p, dg: Integer; const fs: TFormatSettings);
var s: string;
begin
  try
    s := FloatToStrF(d, f, p, dg, fs);
  except
    on e: Exception do s := e.ClassName + ': ' + e.Message;
  end;
  writeln(Prefix, Bits(d), ' ', FmtLetters[f], ' ', p, ' ', dg, #9, s);
end;

procedure Cases(d: Double);
const
  EPairs: array[0..12, 0..1] of Integer = ((1, 0), (2, 1), (3, 2), (4, 3), (5, 4), (6, 5),
    (15, 0), (16, 3), (17, 2), (18, 1), (0, 0), (-1, 2), (7, -1));
  NDigits: array[0..8] of Integer = (0, 1, 2, 3, 5, 17, 18, 19, -1);
var p, dg, i: Integer;
begin
  writeln(Bits(d), ' S 0 0', #9, FloatToStr(d));
  for p := 0 to 18 do Line('', d, ffGeneral, p, 0, DefaultFormatSettings);
  Line('', d, ffGeneral, 20, 0, DefaultFormatSettings);
  Line('', d, ffGeneral, -1, 0, DefaultFormatSettings);
  for i := 0 to High(EPairs) do Line('', d, ffExponent, EPairs[i, 0], EPairs[i, 1], DefaultFormatSettings);
  for dg := -1 to 19 do Line('', d, ffFixed, 15, dg, DefaultFormatSettings);
  Line('', d, ffFixed, 1, 2, DefaultFormatSettings);
  Line('', d, ffFixed, 5, 2, DefaultFormatSettings);
  for i := 0 to High(NDigits) do Line('', d, ffNumber, 15, NDigits[i], DefaultFormatSettings);
  Line('', d, ffCurrency, 15, 0, DefaultFormatSettings);
  Line('', d, ffCurrency, 15, 2, DefaultFormatSettings);
  Line('', d, ffCurrency, 15, 4, DefaultFormatSettings);
end;

procedure RuCases(d: Double);
begin
  writeln('R ', Bits(d), ' S 0 0', #9, FloatToStr(d, RuFS));
  Line('R ', d, ffGeneral, 15, 0, RuFS);
  Line('R ', d, ffExponent, 5, 2, RuFS);
  Line('R ', d, ffFixed, 15, 2, RuFS);
  Line('R ', d, ffNumber, 15, 2, RuFS);
  Line('R ', d, ffCurrency, 15, 2, RuFS);
end;

var
  Values: array of Double;
  i, cf, ncf: Integer;
  z: Double;
  KFS: TFormatSettings;

procedure Add(d: Double);
begin
  SetLength(Values, Length(Values) + 1);
  Values[High(Values)] := d;
end;

begin
  RuFS := DefaultFormatSettings;
  RuFS.DecimalSeparator := ',';
  RuFS.ThousandSeparator := ' ';
  RuFS.CurrencyString := 'р.';
  RuFS.CurrencyFormat := 3;
  RuFS.NegCurrFormat := 8;
  z := 0;
  Add(0); Add(-z); Add(1); Add(-1); Add(0.1); Add(0.5); Add(1.5); Add(2.5); Add(-2.5); Add(0.125);
  Add(-0.125); Add(0.375); Add(2.675); Add(1.005); Add(0.045); Add(0.015); Add(1.115); Add(-0.0005);
  Add(1e15 + 0.5); Add(1e15); Add(1e16); Add(999999999999999.9); Add(9999999999999999.0);
  Add(123456789012345678.0); Add(1e20); Add(1e21); Add(1e22); Add(1.5e-5); Add(1e-5); Add(0.0001);
  Add(1.5e-6); Add(1e-6); Add(1 / 3); Add(2 / 3); Add(-2 / 3); Add(0.1 + 0.2); Add(100); Add(123.456);
  Add(99.9996); Add(99.5); Add(9.5); Add(0.95); Add(0.0012345); Add(123456789.123456789);
  Add(1234567.891); Add(-1234567.891); Add(12345678901234567890.0); Add(MaxDouble); Add(-MaxDouble);
  Add(MinDouble); Add(FromBits(1)); Add(2.2250738585072014e-308); Add(1e-300); Add(1e300); Add(1.25e247);
  Add(-1.25e250); Add(1.25e252); Add(1.25e253); Add(1.25e254); Add(1.25e255); Add(1.25e256);
  Add(8.019600192981); Add(9.1873454104823); Add(1.3460779190181549); Add(1.9560342718892494);
  Add(1.9478274870593495); Add(1.419755545655747); Add(0.3); Add(1.0000000000000002); Add(0.9999999999999999);
  Add(999.9999999999999); Add(5e-5); Add(4.5e-5); Add(-9.5e-6); Add(922337203685477.5807);
  Add(9223372046854774784.0); Add(9223372036854775807.0); Add(1234567890123456.7); Add(0.12345678901234567);
  Add(NaN); Add(Infinity); Add(-Infinity);
  for i := 1 to 30 do Add((Integer(NextRandom shr 40) mod 2000000 - 1000000) / 1000);
  for i := 1 to 30 do
    Add(FromBits((NextRandom and $800FFFFFFFFFFFFF) or (QWord(1023 - 70 + Integer(NextRandom shr 33) mod 140) shl 52)));
  for i := 0 to High(Values) do Cases(Values[i]);
  for i := 0 to 39 do RuCases(Values[i]);
  for cf := 0 to 3 do
    for ncf := 0 to 15 do begin
      KFS := DefaultFormatSettings;
      KFS.CurrencyFormat := cf;
      KFS.NegCurrFormat := ncf;
      for i := 0 to 1 do begin
        z := 1234.5 * (1 - 2 * i);
        Line('K' + IntToStr(cf) + ',' + IntToStr(ncf) + ' ', z, ffCurrency, 15, 2, KFS);
      end;
    end;
  z := -1;
  for i := 16 to 20 do Line('', z, ffCurrency, 15, i, DefaultFormatSettings);
end.
