program bytestring;
{ bench/bytestring.pas in Free Pascal: N bytes (the last argument, default
  800000) of Windows-1251 Cyrillic letters read by index. }
{$mode delphi}{$H+}
uses SysUtils;
var
  S: RawByteString;
  i, n: Integer;
  sum: Int64;
begin
  n := StrToIntDef(ParamStr(ParamCount), 800000);
  SetLength(S, (n div 10) * 10);
  for i := 1 to Length(S) do S[i] := AnsiChar($E0 + (i - 1) mod 10);
  sum := 0;
  for i := 1 to Length(S) do sum := sum + Ord(S[i]);
  WriteLn(IntToStr(Length(S)) + ' ' + IntToStr(sum));
end.
