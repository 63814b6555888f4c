program wordcount_1000000;
// Cuts the 1000000 words of a text out by position: the blank after each word
// found by S[J], the word taken with Copy(S, I, J - I).  Three words in
// eight are Cyrillic.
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
  I, J, N, Count, Chars, Hits: Integer;
begin
  Text := '';
  for I := 0 to 1000000 - 1 do Text := Text + WordOf(I) + ' ';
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
