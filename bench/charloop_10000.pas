program charloop_10000;
// Walks a text of 10000 characters by index: S[I] for I := 1 to Length(S).
var
  S: String;
  I, Letters, Commas: Integer;
begin
  S := '';
  for I := 1 to 10000 div 10 do S := S + 'abcd,efgh ';
  Letters := 0;
  Commas := 0;
  for I := 1 to Length(S) do
    if S[I] = ',' then
      Commas := Commas + 1
    else if S[I] <> ' ' then
      Letters := Letters + 1;
  Print(IntToStr(Length(S)) + ' ' + IntToStr(Letters) + ' ' + IntToStr(Commas));
end.
