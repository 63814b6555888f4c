// vprun:
program charindex;
// S[i] and Length(S) count characters: ASCII, Cyrillic, walked forward and
// back, out of range, bytes that are no UTF-8; S[i] := c writes the
// variable's own text and leaves a copy as it was.
var S, T, U, V: String; i, n: Integer; B: String;
begin
  S := 'héllo, мир!';
  T := '';
  for i := 1 to Length(S) do T := T + S[i] + '.';
  Print(T);
  Print(S[0] + '|' + S[12] + '|' + S[11] + '|' + S[2] + '|' + S[9] + '|' + S[8]);
  for i := Length(S) downto 1 do U := U + S[i];
  Print(U);
  S := 'abc';
  Print(S[2] + IntToStr(Length(S)));
  S := S + 'ё';
  Print(S[4] + IntToStr(Length(S)));
  S[1] := 'z';
  Print(S + ' ' + S[1] + S[2] + IntToStr(Length(S)));
  B := Chr(255) + 'a' + Chr(195);
  Print(IntToStr(Length(B)) + ' ' + B[2] + ' ' + IntToStr(Length(B[3])) + IntToStr(Length(B[1])));
  S := 'abc,def';
  V := S;
  for i := 1 to Length(S) do if S[i] = ',' then S[i] := ';';
  Print(S + ' ' + V);
  S := 'мир,дом';
  S[4] := ' ';
  S[1] := 'M';
  Print(S + ' ' + IntToStr(Length(S)) + S[7] + S[5]);
  try S[9] := 'x'; except on E: Exception do Print(E.ClassName); end;
end.
