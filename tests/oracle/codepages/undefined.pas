{ With the system's converter (the widestring manager of a Linux program), a
  byte to which the code page assigns no character decodes to '?'. }
program undefined;
{$mode delphi}{$H+}
uses cwstring, sysutils;
procedure Show(cp: Word; b: Byte);
var r: RawByteString; u: UnicodeString;
begin
  r := AnsiChar(b);
  SetCodePage(r, cp, False);
  u := UnicodeString(r);
  writeln(cp, ' ', IntToHex(b, 2), ': ', IntToHex(Ord(u[1]), 4));
end;
begin
  Show(1250, $81); Show(1251, $98); Show(1252, $8D); Show(1253, $AA); Show(1257, $A1);
  Show(874, $DB);
end.
