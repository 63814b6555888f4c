{ The twin of tests/core/scripts/calls/outtext.pas: its output is that
  fixture's expected output.  An out String parameter starts empty. }
{$mode delphi}
program outtext;
uses SysUtils;

procedure Print(const S: string); overload;
begin
  WriteLn(S);
end;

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
  SetLength(Items, 2);
  Items[1] := 'element';
  S := Items[1];
  Fill(S, 'e');
  Print(S + ' ' + Items[1]);
  S := 'before';
  N := Answer(S);
  Print(S + ' ' + IntToStr(N));
end.
