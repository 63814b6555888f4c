// vprun:
program outtext;
// An out String parameter starts empty at every call, whatever the
// caller's variable holds; a var one starts with it.  tests/oracle/routines/
// outtext.pas is the platform's twin: this fixture's expected output is
// what the twin prints.
procedure Fill(out S: String; const Piece: String);
begin
  Print('out at entry [' + S + '] length ' + IntToStr(Length(S)));
  S := S + Piece;
end;

procedure Both(out S: String; var T: String);
begin
  Print('both [' + S + '] [' + T + ']');
  S := 'o';
  T := T + 'v';
end;

procedure Twice(out A, B: String);
begin
  Print('twice [' + A + '] [' + B + ']');
  A := 'a';
  B := 'b';
end;

function Answer(out S: String): Integer;
begin
  Print('answer [' + S + ']');
  S := 'told';
  Result := 42;
end;

var
  S, T: String;
  Items: array of String;
  N: Integer;

begin
  S := 'caller';
  Fill(S, 'x');
  Print(S);
  Fill(S, 'y');
  Print(S);
  S := 'one';
  T := 'two';
  Both(S, T);
  Print(S + ' ' + T);
  Twice(S, T);
  Print(S + ' ' + T);
  SetArrayLength(Items, 1);
  Items[1] := 'element';
  S := Items[1];
  Fill(S, 'e');
  Print(S + ' ' + Items[1]);
  S := 'before';
  N := Answer(S);
  Print(S + ' ' + IntToStr(N));
end.
