// vprun:
program poscuts;
// Pos counts characters, as Copy, Delete and Insert take them: a text cut
// where Pos found a separator splits at the separator, whatever characters
// come before it (characters past U+FFFF among them).
var
  Lines: array[0..5] of String;
  K, P: Integer;
  S: String;
begin
  Lines[0] := '😀abc=def';
  Lines[1] := 'ключ=значение';
  Lines[2] := '𝄞𝄞 = ноты 😀';
  Lines[3] := 'a😀b😀c=😀';
  Lines[4] := 'без разделителя';
  Lines[5] := '=😀c';
  for K := 0 to 5 do
  begin
    S := Lines[K];
    P := Pos('=', S);
    if P = 0 then
      Print('[' + S + ']')
    else
      Print('[' + Copy(S, 1, P - 1) + '] [' + Copy(S, P + 1, Length(S)) + ']');
    P := Pos('c', S);
    if P > 0 then
    begin
      Delete(S, P, 1);
      Insert('C', S, P);
    end;
    Print(S);
  end;
  S := '😀:😀::конец';
  P := Pos('::', S);
  Print(Copy(S, 1, P - 1) + '|' + Copy(S, P + 2, 10));
  S := 'x😀y😀z';
  while Pos('😀', S) > 0 do
    Delete(S, Pos('😀', S), 1);
  Print(S);
end.
