{ FormatFloat over patterns and doubles.  Lines:
    <pattern, escaped> TAB <bits of the double> TAB <result or "<class>: <message>">
  Lines starting with "R" TAB use DecimalSeparator ',' and ThousandSeparator ' '. }
{$mode delphi}
uses SysUtils, Math;

var
  RuFS: TFormatSettings;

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

procedure T(const Prefix, p: string; d: Double; const fs: TFormatSettings);
var s: string;
begin
  try
    s := FormatFloat(p, d, fs);
  except
    on e: Exception do s := e.ClassName + ': ' + e.Message;
  end;
  writeln(Prefix, Esc(p), #9, Bits(d), #9, s);
end;

const
  Patterns: array[0..64] of string = ('0', '0.00', '#.##', '#,##0.00', '#,##0', '0.###', '000.000',
    '#', '##0.0#', '0.00E+00', '0.###E-0', '#.##E+000', '0.0e+0', '"Value: "0.00', '''abc''0',
    '0.00;(0.00)', '0.00;-0.00;"zero"', '0;;"Z"', ';', '', 'x', '0%', '00.00 a', '#.#', '0,000.0',
    '$#,##0.00;($#,##0.00)', '0.00E+', 'E+0', '#E+0', '0.0.0', '#,#', '0.00 "a;b"', '"a"', '0.0000000000000000000000',
    '#,##0.00;;"nothing"', '0.0E-00', '#0.##', '.00', '#.', '00,00.0#',
    { literals between the digit placeholders }
    '000-00-00', '###-##-##', '#-##', '0-00', '00/00/0000', '0" m "000" mm"', '0"."00', 'x0x0x', 'x#x#x',
    '0x0', '0.0x0', '0.#x#', '0.00x', '0.,00', '#,##0-00', '0-0,00', '#,#x#0', '0 0', '(000) 000-0000',
    '0-0.0-0', '0-0E+00', '0-0.0E+00', '#-#', '0-0;(0-0)', '#,##0.0x0');
  Values: array[0..29] of Double = (0, 1, -1, 0.5, 1.5, -1.5, 1234.5678, -1234.5678, 0.001234,
    1234567.891, 1e20, 1e-10, 123456789012345.0, 0.125, 9.9999, 0.0001, 5, 12.25, -0.004, 0.75, 2.5, 1e300,
    1e15, 1e16, -1e17, 1e18, 1e19, 9.2e18, 1234567890123456.7, 99999999999999999.0);
var
  i, j: Integer;
  z: Double;
begin
  RuFS := DefaultFormatSettings;
  RuFS.DecimalSeparator := ',';
  RuFS.ThousandSeparator := ' ';
  for i := 0 to High(Patterns) do
    for j := 0 to High(Values) do T('', Patterns[i], Values[j], DefaultFormatSettings);
  z := 0;
  T('', '0.00', -z, DefaultFormatSettings);
  T('', '0.00', NaN, DefaultFormatSettings);
  T('', '0.00', Infinity, DefaultFormatSettings);
  T('', '0.00', -Infinity, DefaultFormatSettings);
  for i := 0 to High(Patterns) do T('R'#9, Patterns[i], -1234567.891, RuFS);
  for i := 0 to High(Patterns) do T('R'#9, Patterns[i], 1e15, RuFS);
end.
