program charloop;
// Walks a text of N characters by index: S[I] for I := 1 to Length(S).
// N is the last argument (default 100000).
var
  S: String;
  I, N, Letters, Commas: Integer;
begin
  N := StrToIntDef(ParamStr(ParamCount), 100000);
  S := '';
  for I := 1 to N div 10 do S := S + 'abcd,efgh ';
  Letters := 0;
  Commas := 0;
  for I := 1 to Length(S) do
    if S[I] = ',' then
      Commas := Commas + 1
    else if S[I] <> ' ' then
      Letters := Letters + 1;
  Print(IntToStr(Length(S)) + ' ' + IntToStr(Letters) + ' ' + IntToStr(Commas));
end.
