// vprun:
program posbytes;
// Pos finds a needle that is no UTF-8 where its bytes stand as whole
// characters of the text, counted as Length counts them (a byte of no
// well-formed sequence is one character, and matches that byte alone; a
// byte inside a well-formed sequence is matched by nothing).
var
  Texts, Needles: TStringList;
  I, J: Integer;
  Line: String;
begin
  Texts := TStringList.Create;
  Texts.CommaText := 'FFFEFD,61D062D0B6E28263,C080EDA080F09F988080,C8C2C0CD20EFF0E8E2E5F2,E282ACF09F98,' +
    'CCE0ECE0,D0BCD0B0,61FF62';
  Needles := TStringList.Create;
  Needles.CommaText := 'EC,FE,FF,C0,D0,BC,D0BC,E282,E282AC,F09F98,9F98,80,8080,A080,E0ECE0,C0CD20,62,F09F9880';
  for I := 0 to Texts.Count - 1 do
  begin
    Line := Texts.Strings[I] + ':';
    for J := 0 to Needles.Count - 1 do
      Line := Line + ' ' + IntToStr(Pos(HexToStr(Needles.Strings[J]), HexToStr(Texts.Strings[I])));
    Print(Line);
  end;
  Needles.Free;
  Texts.Free;
end.
