// vprun:
program appendvarchains;
// Texts grown through var parameters given on to other calls' var
// parameters (a String, a record, a record's field), and through fields
// reached by Self, by a field of a field and by with, one call per piece.
// The variable at the start of the chain holds the grown text at once:
// reading it by its own name, or the same object through another variable,
// during the call shows it; copies made before keep their values;
// recursions give their own locals and the parameter itself.  As Free
// Pascal prints them (tests/oracle/core/appendvarchains.pas), but for the
// record's Integer field and the write by the variable's own name, which
// the parameter's values overwrite at the return (docs/scripts.md).
type
  TSub = record S: String; end;
  TR = record S: String; Sub: TSub; N: Integer; end;
  TInner = class
  public
    S: String;
  end;
  TLog = class
  public
    FText: String;
    Inner: TInner;
    R: TR;
    procedure Put(const P: String);
    procedure PutSelf(const P: String);
    procedure PutInner(const P: String);
    procedure PutRec(const P: String);
    procedure PutOn(const P: String);
  end;
var G, T: String; GR, CR: TR; L, L2: TLog; K: Integer;
procedure Add(var X: String; const P: String);
begin
  X := X + P;
end;
// Gives its parameter on to another var parameter.
procedure AddOn(var X: String; const P: String);
begin
  Add(X, P);
end;
procedure AddOnOn(var X: String; const P: String);
begin
  AddOn(X, P);
end;
procedure AddRec(var R: TR; const P: String);
begin
  R.S := R.S + P;
  R.N := R.N + 1;
end;
procedure AddRecOn(var R: TR; const P: String);
begin
  AddRec(R, P);
end;
procedure AddRecField(var R: TR; const P: String);
begin
  Add(R.S, P);
  AddOn(R.Sub.S, P);
end;
procedure TLog.Put(const P: String);
begin
  Add(FText, P);
end;
procedure TLog.PutSelf(const P: String);
begin
  Add(Self.FText, P);
end;
procedure TLog.PutInner(const P: String);
begin
  Add(Inner.S, P);
end;
procedure TLog.PutRec(const P: String);
begin
  AddOn(R.Sub.S, P);
end;
procedure TLog.PutOn(const P: String);
begin
  AddOnOn(FText, P);
end;
// Reads the variable by its own name and through another variable that
// holds the same object after the appends further down.
procedure AddAndRead(var X: String);
begin
  AddOn(X, 'z');
  Print('in call: ' + X + ' ' + G + ' ' + L.FText + ' ' + L2.FText);
end;
procedure AddRecAndRead(var R: TR);
begin
  AddRecOn(R, 'x');
  Add(R.S, 'y');
  Print('record in call: ' + R.S + ' ' + GR.S + ' ' + IntToStr(GR.N));
end;
// A write by the variable's own name: the next append through the
// parameter gives the variable the parameter's text.
procedure WriteByName(var X: String);
begin
  G := 'named';
  AddOn(X, '+');
  Print('by name in call: ' + X + ' ' + G);
end;
// A recursion: each level's own local given on, and the parameter itself.
procedure Deep(var X: String; N: Integer);
var Own: String;
begin
  Own := '';
  AddOn(X, IntToStr(N));
  if N > 0 then begin
    Deep(Own, N - 1);
    AddOnOn(X, '[' + Own + ']');
    Deep(X, 0);
  end;
end;
procedure DeepRec(var R: TR; N: Integer);
var Own: TR;
begin
  Own.S := '';
  Own.N := 0;
  AddRecOn(R, IntToStr(N));
  if N > 0 then begin
    DeepRec(Own, N - 1);
    AddRecField(R, '(' + Own.S + ')');
    DeepRec(R, 0);
  end;
end;
// Mutual recursion: the parameter comes back to the routine that gave it.
procedure Ping(var X: String; N: Integer); forward;
procedure Pong(var Y: String; N: Integer);
begin
  Add(Y, 'o');
  if N > 0 then Ping(Y, N - 1);
end;
procedure Ping(var X: String; N: Integer);
begin
  AddOn(X, 'i');
  if N > 0 then Pong(X, N);
  Add(X, '.');
end;
begin
  G := '';
  for K := 1 to 3000 do AddOnOn(G, 'ab');
  Print('variable, two calls down: ' + IntToStr(Length(G)) + ' ' + Copy(G, 1, 4));
  GR.S := '';
  GR.N := 0;
  for K := 1 to 3000 do AddRecOn(GR, 'cd');
  Print('record given on: ' + IntToStr(Length(GR.S)) + ' ' + IntToStr(GR.N));
  GR.S := '';
  for K := 1 to 3000 do AddRecField(GR, 'e');
  Print('record''s fields given on: ' + IntToStr(Length(GR.S)) + ' ' + IntToStr(Length(GR.Sub.S)));
  L := TLog.Create;
  L.Inner := TInner.Create;
  for K := 1 to 3000 do L.Put('f');
  for K := 1 to 3000 do L.PutSelf('g');
  for K := 1 to 3000 do L.PutOn('h');
  for K := 1 to 3000 do L.PutInner('i');
  for K := 1 to 3000 do L.PutRec('j');
  Print('fields in methods: ' + IntToStr(Length(L.FText)) + ' ' + Copy(L.FText, 2999, 3) + ' ' +
    Copy(L.FText, 5999, 3) + ' ' + IntToStr(Length(L.Inner.S)) + ' ' + IntToStr(Length(L.R.Sub.S)));
  with L do
    for K := 1 to 3000 do AddOn(FText, 'k');
  with GR do
    for K := 1 to 3000 do AddOn(Sub.S, 'l');
  Print('with: ' + IntToStr(Length(L.FText)) + ' ' + IntToStr(Length(GR.Sub.S)));
  // Copies made before keep their values.
  L2 := L;
  G := 'p';
  T := G;
  L.FText := 'q';
  AddAndRead(G);
  AddAndRead(L.FText);
  AddAndRead(L2.FText);
  Print('after: ' + G + ' ' + L.FText + ' copy: ' + T);
  GR.S := 'r';
  GR.N := 0;
  CR := GR;
  AddRecAndRead(GR);
  Print('record after: ' + GR.S + ' ' + IntToStr(GR.N) + ' copy: ' + CR.S + ' ' + IntToStr(CR.N));
  G := 'w';
  WriteByName(G);
  Print('by name after: ' + G);
  G := '';
  Deep(G, 3);
  Print('recursion: ' + G);
  GR.S := '';
  GR.Sub.S := '';
  DeepRec(GR, 3);
  Print('record recursion: ' + GR.S + ' ' + GR.Sub.S);
  G := '';
  Ping(G, 2);
  Print('mutual recursion: ' + G);
  L.Inner.Free;
  L.Free;
end.
