program bytestring;
{ bench/bytestring.pas in Free Pascal: N bytes (the last argument, default
  800000) of Windows-1251 Cyrillic letters read by index; "field" or
  "record" first: the text an object's or a record's field; "copy" first:
  each byte cut out as a text of one, Copy(S, I, 1). }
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
  S, T: RawByteString;
  i, n: Integer;
  sum: Int64;
begin
  n := StrToIntDef(ParamStr(ParamCount), 800000);
  SetLength(S, (n div 10) * 10);
  for i := 1 to Length(S) do S[i] := AnsiChar($E0 + (i - 1) mod 10);
  sum := 0;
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
