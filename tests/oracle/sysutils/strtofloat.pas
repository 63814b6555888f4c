{ Text to float, currency and boolean.  Lines:
    "F" TAB <text> TAB <StrToFloat, default settings> TAB <StrToFloat, DecimalSeparator ','>
    "C" TAB <text> TAB <StrToCurr as CurrToStr> TAB <StrToBool>
    "D" TAB <bits of a double> TAB <FloatToCurr as CurrToStr>
  A float result is the hex bits of the double; errors are
  "<exception class>: <message>".  Texts escape \t \n \r \0 \\. }
{$mode delphi}
uses SysUtils, Math;

var
  CommaFS: TFormatSettings;

function Esc(const s: string): string;
var c: Char;
begin
  Result := '';
  for c in s do
    case c of
      #9: Result := Result + '\t';
      #10: Result := Result + '\n';
      #13: Result := Result + '\r';
      #0: Result := Result + '\0';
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

procedure F(const s: string);
var d: Double;
begin
  write('F'#9, Esc(s), #9);
  try d := StrToFloat(s); write(Bits(d)); except on e: Exception do write(e.ClassName, ': ', Esc(e.Message)); end;
  write(#9);
  try d := StrToFloat(s, CommaFS); write(Bits(d)); except on e: Exception do write(e.ClassName, ': ', Esc(e.Message)); end;
  writeln;
end;

procedure C(const s: string);
var c: Currency; b: Boolean;
begin
  write('C'#9, Esc(s), #9);
  try c := StrToCurr(s); write(CurrToStr(c)); except on e: Exception do write(e.ClassName, ': ', Esc(e.Message)); end;
  write(#9);
  try b := StrToBool(s); write(BoolToStr(b, True)); except on e: Exception do write(e.ClassName, ': ', Esc(e.Message)); end;
  writeln;
end;

procedure D(v: Double);
begin
  write('D'#9, Bits(v), #9);
  try write(CurrToStr(FloatToCurr(v))); except on e: Exception do write(e.ClassName, ': ', Esc(e.Message)); end;
  writeln;
end;

begin
  CommaFS := DefaultFormatSettings;
  CommaFS.DecimalSeparator := ',';
  CommaFS.ThousandSeparator := ' ';
  F('1.5'); F('1,5'); F('-1.5'); F('+1.5'); F('0'); F('-0'); F('12'); F('1e3'); F('1E+3'); F('1e-3');
  F('-1.25E-2'); F('0.1e1'); F('1.e2'); F('1,e2'); F('.5'); F(',5'); F('-.5'); F('-,5'); F('5.'); F('5,');
  F(' 1.5'); F('1.5 '); F(#9'1.5'); F('  -12.25  '); F('1 '#9); F(' 1,5'); F('1,5 ');
  F(''); F(' '); F('-'); F('+'); F('1.5e'); F('1e'); F('1.2.3'); F('1,2,3'); F('--1'); F('1d3'); F('12a');
  F('1_0'); F('$10'); F('0x10'); F('1,000.5'); F('1 000,5'); F('Infinity'); F('abc');
  F('NaN'); F('Nan'); F('Inf'); F('+Inf'); F('-Inf');
  F('1e400'); F('-1e400'); F('1e-400'); F('0.1'); F('0.3'); F('123456789012345678901234567890');
  F('9007199254740993'); F('1.7976931348623157e308'); F('2.2250738585072014e-308'); F('5e-324');
  F('1.00000000000000011102230246251565404236316680908203125');
  F('1.00000000000000011102230246251565404236316680908203126'); F('000000000000000000001.5');
  C('1.5'); C('0.00005'); C('0.00015'); C('0.00025'); C('0.00035'); C('-0.00005'); C('-0.00015');
  C('1.23456'); C('1.234551'); C('922337203685477.5807'); C('922337203685477.5808'); C('-922337203685477.5808');
  C('-922337203685477.5809'); C('1e3'); C('1.5e-3'); C('12345678901234567890'); C('abc'); C(' 12 '); C('');
  C(' true'); C('1,5'); C('$10'); C('-0'); C('1 '); C('1e400');
  C('true'); C('FALSE'); C('True'); C('yes'); C('0'); C('2'); C('-1'); C('1.1'); C('0.0'); C('T'); C('f');
  D(0.1); D(1.5); D(1.03125); D(1.09375); D(-1.03125); D(-1.09375); D(0.00005); D(2.5e-5); D(7.5e-5);
  D(1.23456789); D(-1.23456789); D(922337203685477.0); D(922337203685478.0); D(-922337203685477.0);
  D(-922337203685478.0); D(Infinity); D(-Infinity); D(1e20);
end.
