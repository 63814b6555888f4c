{ Encodes one text with characters that each code page may or may not hold
  and prints the bytes in hexadecimal ('?' = 3F for an unmappable one). }
program encode;
{$mode delphi}{$H+}
uses fpwidestring, cp1250, cp1251, cp1252, cp1253, cp1254, cp1255, cp1256, cp1257, cp1258,
  cp437, cp850, cp852, cp866, cp874, sysutils;
const cps: array[0..13] of Word = (1250,1251,1252,1253,1254,1255,1256,1257,1258,437,850,852,866,874);
var i, k: Integer; r: RawByteString; u: UnicodeString; line: string;
begin
  u := 'A'#$00E4#$20AC#$0416#$0436#$0E01#$05D0#$0152#$2591#$6F22#$FFFD#$0098'z';
  for i := 0 to High(cps) do begin
    r := '';
    widestringmanager.Unicode2AnsiMoveProc(PUnicodeChar(u), r, cps[i], Length(u));
    line := IntToStr(cps[i]) + ':';
    for k := 1 to Length(r) do line := line + ' ' + IntToHex(Ord(r[k]), 2);
    writeln(line);
  end;
end.
