// vprun:
program varbackkept;
// What a var String parameter writes back at the return when its variable
// or field shared each append: the variable written by its own name after
// the append, the parameter given another text, a copy kept, the text
// emptied, the same variable given twice (the last parameter's value
// wins), a recursion that gives the parameter on.  The parameter's value
// is what the variable holds after the call (docs/scripts.md).
type
  TBox = class
  public
    S: String;
  end;
var G, Kept: String; B: TBox; K: Integer;
procedure AppendThenName(var X: String);
begin
  X := X + 'a';
  G := 'named';
  Print('in call: ' + X + ' ' + G);
end;
procedure AppendThenField(var X: String);
begin
  X := X + 'b';
  B.S := 'field';
  Print('in call: ' + X + ' ' + B.S);
end;
procedure GiveOther(var X: String);
begin
  X := X + 'c';
  X := 'other';
end;
procedure KeepCopy(var X: String);
begin
  X := X + 'd';
  Kept := X;
  X := X + 'e';
end;
procedure EmptyIt(var X: String);
begin
  X := X + 'f';
  X := '';
end;
procedure Twice(var X, Y: String);
begin
  X := X + '1';
  Y := Y + '2';
end;
procedure Deep(var X: String; N: Integer);
begin
  X := X + IntToStr(N);
  if N > 0 then Deep(X, N - 1);
  X := X + '.';
end;
begin
  G := 'g';
  AppendThenName(G);
  Print('after: ' + G);
  B := TBox.Create;
  B.S := 's';
  AppendThenField(B.S);
  Print('after: ' + B.S);
  GiveOther(G);
  Print('replaced: ' + G);
  KeepCopy(G);
  Print('kept: ' + G + ' ' + Kept);
  EmptyIt(G);
  Print('emptied: [' + G + '] ' + IntToStr(Length(G)));
  EmptyIt(B.S);
  Print('field emptied: [' + B.S + ']');
  G := 'g';
  Twice(G, G);
  Print('twice: ' + G);
  B.S := 'h';
  Twice(B.S, B.S);
  Print('field twice: ' + B.S);
  G := '';
  for K := 1 to 3 do Deep(G, 2);
  Print('deep: ' + G);
  B.S := '';
  for K := 1 to 2 do Deep(B.S, 1);
  Print('field deep: ' + B.S);
  B.Free;
end.
