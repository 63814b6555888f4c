program bytestring;
// Reads a text of N bytes that are no UTF-8 (the last argument, default
// 800000: the Windows-1251 bytes of Cyrillic letters, as a blob's text or
// a binary file read as text gives them) by index, S[I] for each I, and
// prints the sum of the bytes.  With a first argument "field" or "record"
// the text is an object's or a record's field (Ord(B.Text[I])); with
// "copy" each byte is cut out as a text of one character, Copy(S, I, 1);
// with "back" a text of N characters that mixes UTF-8 letters and such
// bytes (five of each in turn) is cut from its last character back to its
// first, Copy(S, I, 1), counting the pieces that are the letter д and the
// byte of е (prints the length and the two counts).
type
  TBlob = class
  public
    Text: String;
  end;
  TBlobRec = record
    Text: String;
  end;
var
  B: TBlob;
  R: TBlobRec;
  S, T, D, E: String;
  i, n, nd, ne: Integer;
  sum: Int64;
begin
  n := StrToIntDef(ParamStr(ParamCount), 800000);
  T := '';
  for i := 1 to n div 10 do T := T + 'абвгдежзий';
  S := UTF8ToAnsi(T);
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
  else if (ParamCount > 1) and (ParamStr(ParamCount - 1) = 'back') then
  begin
    T := '';
    for i := 1 to n div 10 do T := T + 'абвгд' + UTF8ToAnsi('ежзий');
    D := 'д';
    E := UTF8ToAnsi('е');
    nd := 0;
    ne := 0;
    for i := Length(T) downto 1 do
    begin
      S := Copy(T, i, 1);
      if S = D then nd := nd + 1
      else if S = E then ne := ne + 1;
    end;
    Print(IntToStr(Length(T)) + ' ' + IntToStr(nd) + ' ' + IntToStr(ne));
    Exit;
  end
  else
    for i := 1 to Length(S) do sum := sum + Ord(S[i]);
  Print(IntToStr(Length(S)) + ' ' + IntToStr(sum));
end.
