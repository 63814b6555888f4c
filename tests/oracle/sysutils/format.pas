{ Format over patterns and argument lists.  One line per call:
    <pattern> TAB <arguments> TAB <result or "<class>: <message>">
  Arguments are separated by "|", each a type letter and its value:
  i Integer, j Int64, q QWord, e Double (hex bits), c Currency (scaled by
  10000), s AnsiString, h Char, b Boolean (0/1), p Pointer (hex), z PChar,
  w UnicodeString (UTF-8), o an object.  Texts escape \t and \\.
  Lines starting with "R" TAB use DecimalSeparator ',', ThousandSeparator ' ',
  CurrencyString 'р.', CurrencyFormat 3, NegCurrFormat 8. }
{$mode delphi}
uses SysUtils, Math;

var
  RuFS: TFormatSettings;
  Obj: TObject;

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

function ArgText(const a: TVarRec): string;
begin
  case a.VType of
    vtInteger: Result := 'i' + IntToStr(a.VInteger);
    vtInt64: Result := 'j' + IntToStr(a.VInt64^);
    vtQWord: Result := 'q' + UIntToStr(a.VQWord^);
    vtExtended: Result := 'e' + Bits(a.VExtended^);
    vtCurrency: Result := 'c' + IntToStr(PInt64(a.VCurrency)^);
    vtAnsiString: Result := 's' + Esc(AnsiString(a.VAnsiString));
    vtChar: Result := 'h' + a.VChar;
    vtBoolean: Result := 'b' + IntToStr(Ord(a.VBoolean));
    vtPointer: Result := 'p' + IntToHex(PtrUInt(a.VPointer), 1);
    vtPChar: Result := 'z' + Esc(a.VPChar);
    vtUnicodeString: Result := 'w' + Esc(AnsiString(UnicodeString(a.VUnicodeString)));
    vtObject: Result := 'o';
  else Result := '?';
  end;
end;

procedure Run(const Prefix, f: string; const a: array of const; const fs: TFormatSettings);
var s, args: string; i: Integer;
begin
  args := '';
  for i := 0 to High(a) do begin
    if i > 0 then args := args + '|';
    args := args + ArgText(a[i]);
  end;
  try
    s := Format(f, a, fs);
  except
    on e: Exception do s := e.ClassName + ': ' + e.Message;
  end;
  writeln(Prefix, Esc(f), #9, args, #9, Esc(s));
end;

procedure T(const f: string; const a: array of const);
begin
  Run('', f, a, DefaultFormatSettings);
end;

procedure R(const f: string; const a: array of const);
begin
  Run('R'#9, f, a, RuFS);
end;

{ A Double argument (a literal would be passed in extended precision). }
procedure D(const f: string; x: Double);
begin
  T(f, [x]);
end;

function FromBits(q: QWord): Double;
begin
  Move(q, Result, 8);
end;

var
  Zero: Double;

begin
  RuFS := DefaultFormatSettings;
  RuFS.DecimalSeparator := ',';
  RuFS.ThousandSeparator := ' ';
  RuFS.CurrencyString := 'р.';
  RuFS.CurrencyFormat := 3;
  RuFS.NegCurrFormat := 8;
  Obj := TObject.Create;
  { integers }
  T('%d', [12]); T('%d', [-12]); T('%5d|', [12]); T('%-5d|', [12]); T('%.5d', [12]); T('%.5d', [-12]);
  T('%8.5d|', [-12]); T('%d', [Int64(1) shl 40]); T('%d', [QWord(18446744073709551615)]); T('%d', [High(Int64)]);
  T('%d', [Low(Int64)]); T('%.25d', [Low(Int64)]); T('%u', [-1]); T('%u', [Int64(-1)]); T('%u', [Int64(-5)]);
  T('%.3u', [7]); T('%u', [QWord(255)]); T('%x', [255]); T('%x', [-1]); T('%x', [Int64(-1)]); T('%.4x', [255]);
  T('%X', [255]); T('%.3x', [-1]); T('%5.3x|', [10]); T('%x', [Low(Int64)]); T('%-10x|', [255]); T('%x', [QWord(255)]);
  T('%D %U %X', [5, 6, 7]); T('%0d', [5]); T('%05d', [5]); T('%d', [QWord(5)]);
  { strings and chars }
  T('%s', ['abc']); T('%.2s', ['abc']); T('%5s|', ['abc']); T('%-5s|', ['abc']); T('%5.3s|', ['abcdef']);
  T('%s', [Char('x')]); T('%s', [PChar('pc')]); T('%S', ['a']); T('%s', [UnicodeString('wé')]); T('%3s|', ['é']);
  T('[%s]', ['']); T('%s-%s', ['a', 'b']); T('%.0s|', ['abc']);
  { floats and currency }
  T('%e', [1.5]); T('%.1e', [12345.0]); T('%.0e', [1.5]); T('%.30e', [1.5]); T('%e', [-2.5e-300]); T('%e', [0.0]);
  T('%E', [1.5]); T('%10.3e|', [1.5]); T('%g', [1.5]); T('%g', [1e20]); T('%g', [0.0]); T('%.3g', [12345.0]);
  T('%.30g', [1.5]); T('%G', [1.5]); T('%g', [1 / 3]); T('%f', [1234567.875]); T('%.0f', [2.5]); T('%.0f', [3.5]);
  T('%.0f', [-2.5]); T('%10.2f|', [3.140625]); T('%-10.2f|', [3.140625]); T('%.20f', [1.5]); T('%f', [1 / 3]);
  T('%.2f', [0.125]); T('%.2f', [-0.125]); T('%.1f', [0.25]); T('%.3f', [-0.0625]); T('%f', [-0.001]);
  T('%n', [1234567.875]); T('%n', [-1234567.875]); T('%.3n', [1234567.875]); T('%.0n', [1234.5]); T('%N', [1.5]);
  T('%m', [1234567.875]); T('%m', [-1234567.875]); T('%.0m', [1.5]); T('%M', [1.5]); T('%m', [1 / 3]);
  T('%e', [Currency(1.5)]); T('%f', [Currency(1.5)]); T('%m', [Currency(-1.5)]); T('%n', [Currency(123456.7891)]);
  T('%g', [Currency(2.25)]);
  { Doubles from their exact value: half cents, both signs }
  D('%.2f', 2.675); D('%.2f', -2.675); D('%.2f', 1.005); D('%.2f', -1.005); D('%.2f', 9.995); D('%.2f', -9.995);
  D('%.2f', 1.015); D('%.2f', 0.045); D('%.2n', 2.675); D('%.2n', -1.005); D('%.2m', 9.995); D('%.2m', -2.675);
  D('%m', 1234.675); D('%n', -1234.675); D('%.3e', 2.675); D('%.3e', -1.005); D('%.2e', 9.995); D('%.4g', 9.995);
  D('%.3g', -2.675); D('%e', 2.675); D('%g', 2.675); D('%.1f', 0.05); D('%.1f', 0.15); D('%.1f', 0.35);
  { digits past the 17th, up to 21 }
  D('%.2f', 1000000000000000.25); D('%.2f', 233560519899035136.0); D('%.20f', 0.1); D('%.25f', 1 / 3);
  D('%.18f', 123.456); D('%.18f', 0.000123456789012345678); D('%.20n', 1 / 3); D('%.20m', 1 / 3);
  { rounded to 21 digits first (a tie to even there), then as asked }
  D('%.14f', FromBits($4020DBA3EC1B94E2)); D('%.14e', FromBits($4020DBA3EC1B94E2));
  D('%.12f', FromBits($40EFCE1D02809461)); D('%.16f', FromBits($402DAEF5F666DD2D));
  D('%.18f', FromBits($4077D78402000000)); D('%.18f', FromBits($4077D78406000000));
  D('%.17f', FromBits($4077D78402000000));
  { whole numbers past 2^53 }
  D('%f', 9007199254740993.0); D('%.0f', 9223372036854775808.0); D('%f', 18446744073709551616.0);
  D('%.0n', 1180591620717411303424.0); D('%m', 1208925819614629174706176.0); D('%f', 1e23); D('%f', -1e30);
  D('%g', 1e23); D('%e', 1e23); D('%g', 233560519899035136.0); D('%.0n', 1e100);
  { too long for a fixed text }
  D('%f', 1e251); D('%f', 1e252); D('%f', -1e252); D('%.1f', 1e253); D('%.18f', 1e251); D('%m', 1e252);
  D('%m', -1e300); D('%.0n', 1e253); D('%.0n', 1e300); D('%n', -1e300);
  { the general and exponent forms }
  D('%g', 1e-5); D('%g', 1.5e-5); D('%g', 1.2345e-6); D('%g', 1e16); D('%g', 1e17); D('%.3g', 999.9996);
  D('%g', 999.9996); D('%g', 5e-324); D('%.0g', 123456.0); D('%.1g', 0.25); D('%.2g', 0.0125); D('%.3g', 1e15);
  D('%e', 5e-324); D('%e', 2.2250738585072014e-308); D('%.3e', 1e308); D('%e', 0.00001); D('%.0e', 2.5);
  D('%.1e', 0.125); D('%.20e', 1 / 3); D('%.17g', 0.1);
  { zero, signs, not a number, infinities }
  Zero := 0; D('%f', -Zero); D('%e', -Zero); D('%g', -Zero); D('%.0m', -Zero); D('%.0m', -0.4); D('%.0n', -0.4);
  D('%m', -0.001); D('%.2f', -0.001); D('%f', NaN); D('%e', NaN); D('%m', NaN);
  D('%f', Infinity); D('%g', Infinity); D('%n', Infinity); D('%n', NegInfinity); D('%m', NegInfinity);
  { Currency in the exponent and general forms, from its exact value }
  T('%g', [Currency(-922337203685477.5808)]); T('%.3g', [Currency(-922337203685477.5808)]);
  T('%.18g', [Currency(-922337203685477.5808)]); T('%.16g', [Currency(123456789012.3456)]);
  T('%e', [Currency(922337203685477.5807)]); T('%.20e', [Currency(123456789012.3456)]);
  T('%.4e', [Currency(1.0005)]); T('%.4g', [Currency(1.0025)]); T('%.2e', [Currency(0.125)]);
  T('%.3g', [Currency(100000.0)]); T('%g', [Currency(0)]); T('%e', [Currency(0)]); T('%.0g', [Currency(2.5)]);
  T('%.1e', [Currency(-0.0015)]);
  { pointers }
  T('%p', [nil]); T('%p', [Pointer(PtrUInt($1234))]); T('%P', [nil]); T('%20p|', [nil]);
  { index, width and precision from arguments }
  T('%1:s %0:s', ['a', 'b']); T('%2:s', ['a', 'b']); T('%*d', [5, 12]); T('%.*f', [2, 3.140625]);
  T('%-*d|', [5, 12]); T('%*.*f|', [8, 2, 3.140625]); T('%s %s %0:s %s', ['a', 'b', 'c']); T('%*d', ['x', 1]);
  T('%*:d', [1, 7]); T('%1:*d', [1]); T('%*d', [-5, 12]); T('%.*d', [-5, 12]); T('%.*f', [-1, 1.5]);
  T('%.*s|', [-1, 'abc']); T('%*d', []); T('%.*d', [5]); T('%0:s%s', ['a', 'b']); T('%1:s%s', ['a', 'b']);
  T('%*d', [Int64(5), 1]);
  { odd patterns }
  T('%%', []); T('100%%', []); T('%', []); T('abc%', [1]); T('%d%', [1]); T('%z', [1]); T('%z%d', [1, 2]);
  T('%-', [1]); T('%5', [1]); T('%.', [1]); T('%1:', [1]); T('%-1:d', [1]); T('%1.5:d', [5]); T('%+d', [5]);
  T('% d', [5]); T('%#x', [5]); T('%ld', [5]); T('%-0d', [5]); T('%--5d|', [5]); T('%:d', [5]);
  T('%99999999999999999999d', [1]); T('no args', []); T('', []);
  { errors }
  T('%d', []); T('%d %d', [1]); T('%d', [1.5]); T('%s', [12]); T('%f', [12]); T('%s', [True]); T('%d', [True]);
  T('%d', ['x']); T('%s', [1.5]); T('%x', [1.5]); T('%d', [Currency(1.5)]); T('%s', [Currency(1.5)]);
  T('%d', [PChar('12')]); T('%s', [nil]); T('%p', [PChar(nil)]); T('%x', [True]); T('%e', [5]);
  T('%f', [Int64(5)]); T('%m', [5]); T('%s', [Obj]); T('%p', [Obj]); T('%d', [Obj]); T('%p', [5]);
  { Russian-like settings }
  R('%f', [1234567.875]); R('%n', [1234567.875]); R('%m', [1234567.875]); R('%m', [-1234567.875]);
  R('%e', [1.5]); R('%g', [0.5]); R('%.1n', [-1234.5]); R('%d', [1234567]);
  Obj.Free;
end.
