program bytestring;
// Reads a text of N bytes that are no UTF-8 (the last argument, default
// 800000: the Windows-1251 bytes of Cyrillic letters, as a blob's text or
// a binary file read as text gives them) by index, S[I] for each I, and
// prints the sum of the bytes.
var
  S, T: String;
  i, n: Integer;
  sum: Int64;
begin
  n := StrToIntDef(ParamStr(ParamCount), 800000);
  T := '';
  for i := 1 to n div 10 do T := T + 'абвгдежзий';
  S := UTF8ToAnsi(T);
  sum := 0;
  for i := 1 to Length(S) do sum := sum + Ord(S[i]);
  Print(IntToStr(Length(S)) + ' ' + IntToStr(sum));
end.
