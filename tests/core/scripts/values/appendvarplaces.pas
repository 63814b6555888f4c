// vprun:
program appendvarplaces;
// Texts grown through var parameters, one call per piece: a record given
// to a var record parameter whose text field the routine appends to, and a
// field (of an object, of a record, of an object's record) given to a var
// String parameter.  Copies made before keep their values; the routine
// reading the variable by its own name sees the grown text; recursions
// give their own locals' fields and the parameter itself.  As Free Pascal
// prints them (tests/oracle/core/appendvarplaces.pas), but for the write by
// the variable's own name, which the parameter's value overwrites
// (docs/scripts.md).
type
  TR = record S, T: String; N: Integer; end;
  TBox = class
  public
    S: String;
    R: TR;
  end;
var G, C: TR; B: TBox; K: Integer; Total: String;
procedure AddRec(var R: TR; const P: String);
begin
  R.S := R.S + P;
  R.N := R.N + 1;
end;
procedure AddText(var X: String; const P: String);
begin
  X := X + P;
end;
// The routine reads the variable it was given by its own name after an
// append (the same text).
procedure AddAndReadRec(var R: TR);
begin
  R.S := R.S + 'x';
  R.T += 'y';
  Print('rec in call: ' + R.S + ' ' + G.S + ' ' + R.T + ' ' + G.T);
end;
procedure AddAndReadField(var X: String);
begin
  X := X + 'z';
  Print('field in call: ' + X + ' ' + B.S + ' ' + B.R.S);
end;
// A write to the variable by its own name is overwritten by the
// parameter's value (here at the next append already, at the latest at the
// return).
procedure WriteByName(var R: TR);
begin
  G.S := 'named';
  R.S := R.S + '+';
  Print('by name in call: ' + R.S + ' ' + G.S);
end;
// A recursion: each level's own local record, its field given to the next
// level, and the parameter itself given on.
procedure GrowText(var X: String; N: Integer);
var L: TR;
begin
  L.S := '';
  X := X + IntToStr(N);
  if N > 0 then begin
    GrowText(L.S, N - 1);
    X := X + '[' + L.S + ']';
    GrowText(X, 0);
  end;
end;
procedure GrowRec(var R: TR; N: Integer);
var L: TR;
begin
  L.S := '';
  L.N := 0;
  R.S := R.S + IntToStr(N);
  if N > 0 then begin
    GrowRec(L, N - 1);
    R.S := R.S + '(' + L.S + ')';
    GrowRec(R, 0);
  end;
end;
begin
  G.S := '';
  G.N := 0;
  for K := 1 to 3000 do AddRec(G, 'ab');
  Print('record: ' + IntToStr(Length(G.S)) + ' ' + IntToStr(G.N) + ' ' + Copy(G.S, 1, 6));
  B := TBox.Create;
  for K := 1 to 3000 do AddText(B.S, 'cde');
  Print('object field: ' + IntToStr(Length(B.S)) + ' ' + Copy(B.S, Length(B.S) - 5, 6));
  C.S := '';
  for K := 1 to 3000 do AddText(C.S, 'f');
  Print('record field: ' + IntToStr(Length(C.S)));
  for K := 1 to 3000 do AddText(B.R.S, 'g');
  Print('object''s record field: ' + IntToStr(Length(B.R.S)));
  // Copies made before keep their values.
  G.S := 'p';
  G.T := 'q';
  C := G;
  Total := B.S;
  AddAndReadRec(G);
  Print('after: ' + G.S + ' ' + G.T + ' copy: ' + C.S + ' ' + C.T);
  B.S := 'o';
  B.R.S := 'r';
  Total := B.S;
  AddAndReadField(B.S);
  AddAndReadField(B.R.S);
  Print('fields: ' + B.S + ' ' + B.R.S + ' copy: ' + Total);
  G.S := 'w';
  WriteByName(G);
  Print('by name after: ' + G.S);
  Total := '';
  GrowText(Total, 3);
  Print('recursion: ' + Total);
  G.S := '';
  GrowRec(G, 3);
  Print('record recursion: ' + G.S);
  B.Free;
end.
