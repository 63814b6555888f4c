program bytestring;
{ bench/bytestring.pas in Free Pascal: N bytes (the last argument, default
  800000) of Windows-1251 Cyrillic letters read by index; "field" or
  "record" first: the text an object's or a record's field; "copy" first:
  each byte cut out as a text of one, Copy(S, I, 1); "back" first: a text
  of N characters mixing UTF-8 letters and such bytes cut from its last
  character back to its first (each character's start found once). }
{$mode delphi}{$H+}
uses SysUtils;
type
  TBlob = class
  public
    Text: RawByteString;
  end;
  TBlobRec = record
    Text: RawByteString;
  end;
var
  B: TBlob;
  R: TBlobRec;
  S, T, D, E: RawByteString;
  i, n, nd, ne, k: Integer;
  sum: Int64;
  starts: array of Integer;
begin
  n := StrToIntDef(ParamStr(ParamCount), 800000);
  SetLength(S, (n div 10) * 10);
  for i := 1 to Length(S) do S[i] := AnsiChar($E0 + (i - 1) mod 10);
  sum := 0;
  if (ParamCount > 1) and (ParamStr(ParamCount - 1) = 'back') then
  begin
    T := '';
    for i := 1 to n div 10 do
      T := T + #$D0#$B0#$D0#$B1#$D0#$B2#$D0#$B3#$D0#$B4#$E5#$E6#$E7#$E8#$E9;
    SetLength(starts, Length(T) + 1);
    k := 0;
    i := 1;
    while i <= Length(T) do
    begin
      starts[k] := i;
      Inc(k);
      if (Ord(T[i]) = $D0) and (i < Length(T)) and (Ord(T[i + 1]) and $C0 = $80) then Inc(i, 2) else Inc(i);
    end;
    starts[k] := Length(T) + 1;
    D := #$D0#$B4;
    E := #$E5;
    nd := 0;
    ne := 0;
    for i := k - 1 downto 0 do
    begin
      S := Copy(T, starts[i], starts[i + 1] - starts[i]);
      if S = D then Inc(nd) else if S = E then Inc(ne);
    end;
    WriteLn(IntToStr(k) + ' ' + IntToStr(nd) + ' ' + IntToStr(ne));
    Exit;
  end;
  if (ParamCount > 1) and (ParamStr(ParamCount - 1) = 'field') then
  begin
    B := TBlob.Create;
    B.Text := S;
    for i := 1 to Length(B.Text) do sum := sum + Ord(B.Text[i]);
    B.Free;
  end
  else if (ParamCount > 1) and (ParamStr(ParamCount - 1) = 'record') then
  begin
    R.Text := S;
    for i := 1 to Length(R.Text) do sum := sum + Ord(R.Text[i]);
  end
  else if (ParamCount > 1) and (ParamStr(ParamCount - 1) = 'copy') then
  begin
    for i := 1 to Length(S) do
    begin
      T := Copy(S, i, 1);
      sum := sum + Ord(T[1]);
    end;
  end
  else
    for i := 1 to Length(S) do sum := sum + Ord(S[i]);
  WriteLn(IntToStr(Length(S)) + ' ' + IntToStr(sum));
end.
