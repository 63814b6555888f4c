{ The twin of tests/core/scripts/routines/poscuts.pas: its output is that
  fixture's expected output.  The texts are UnicodeStrings here, so Pos,
  Copy, Delete and Insert all count UTF-16 units and cut where the script's
  routines, which all count characters, cut. }
{$mode delphi}
{$codepage utf8}
program poscuts;

procedure Print(const S: UnicodeString);
var
  U: UTF8String;
  A: AnsiString;
begin
  U := UTF8Encode(S);
  SetLength(A, Length(U));
  if Length(U) > 0 then Move(U[1], A[1], Length(U));
  WriteLn(A);
end;

var
  Lines: array[0..5] of UnicodeString;
  K, P: Integer;
  S: UnicodeString;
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
    Delete(S, Pos('😀', S), 2);  // its two UTF-16 units
  Print(S);
end.
