{ Decodes bytes 80..FF of every supported code page with the run-time
  library's own code-page tables and prints the UTF-16 code of each (FFFF:
  the code page assigns no character to the byte). }
program decode;
{$mode delphi}{$H+}
uses fpwidestring, cp1250, cp1251, cp1252, cp1253, cp1254, cp1255, cp1256, cp1257, cp1258,
  cp437, cp850, cp852, cp866, cp874, sysutils;
const cps: array[0..13] of Word = (1250,1251,1252,1253,1254,1255,1256,1257,1258,437,850,852,866,874);
var i, b: Integer; r: RawByteString; u: UnicodeString; line: string;
begin
  for i := 0 to High(cps) do begin
    line := IntToStr(cps[i]) + ':';
    for b := 128 to 255 do begin
      r := AnsiChar(b);
      SetCodePage(r, cps[i], False);
      u := UnicodeString(r);
      line := line + ' ' + IntToHex(Ord(u[1]), 4);
    end;
    writeln(line);
  end;
end.
