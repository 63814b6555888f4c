program wordcount_n;
// (WordCount is a routine of the dialect, so the program takes another name.)
// Cuts the N words of a text out by position: the blank after each word
// found by S[J], the word taken with Copy(S, I, J - I).  Three words in
// eight are Cyrillic.  N is the last argument (default 100000).
function WordOf(K: Integer): String;
begin
  case K mod 8 of
    0: Result := 'alpha';
    1: Result := 'да';
    2: Result := 'beta';
    3: Result := 'нет';
    4: Result := 'gamma';
    5: Result := 'дом';
    6: Result := 'x';
  else
    Result := 'delta';
  end;
end;

var
  Text, W: String;
  I, J, N, Total, Count, Chars, Hits: Integer;
begin
  Total := StrToIntDef(ParamStr(ParamCount), 100000);
  Text := '';
  for I := 0 to Total - 1 do Text := Text + WordOf(I) + ' ';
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
    Count := Count + 1;
    Chars := Chars + Length(W);
    if W = 'дом' then Hits := Hits + 1;
    I := J + 1;
  end;
  Print(IntToStr(N) + ' ' + IntToStr(Count) + ' ' + IntToStr(Chars) + ' ' + IntToStr(Hits));
end.
