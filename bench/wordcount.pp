{ Cuts the N words of a text out by position (three in eight of them Cyrillic;
  the text is UTF-8 bytes, so the counts in characters skip the
  continuation bytes).  N is the last argument (default 100000). }
program wordcount;
{$mode delphi}{$H+}{$codepage utf8}
uses SysUtils;
const
  Words: array[0..7] of RawByteString = ('alpha', 'да', 'beta', 'нет', 'gamma', 'дом', 'x', 'delta');
function CharCount(const S: RawByteString): Integer;
var K: Integer;
begin
  Result := 0;
  for K := 1 to Length(S) do
    if (Ord(S[K]) and $C0) <> $80 then Inc(Result);
end;
var
  Text, W: RawByteString;
  I, J, N, Size, Count, Chars, Hits: Integer;
begin
  Size := StrToIntDef(ParamStr(ParamCount), 100000);
  Text := '';
  for I := 0 to Size - 1 do Text := Text + Words[I mod 8] + ' ';
  N := Length(Text);
  Count := 0;
  Chars := 0;
  Hits := 0;
  I := 1;
  while I <= N do
  begin
    J := I;
    while (J <= N) and (Text[J] <> ' ') do J := J + 1;
    W := Copy(Text, I, J - I);
    Inc(Count);
    Inc(Chars, CharCount(W));
    if W = Words[5] then Inc(Hits);
    I := J + 1;
  end;
  WriteLn(IntToStr(CharCount(Text)) + ' ' + IntToStr(Count) + ' ' + IntToStr(Chars) + ' ' + IntToStr(Hits));
end.
