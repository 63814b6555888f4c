// vprun:
program appendaliases;
// Texts grown in place ("X := X + piece", "X += piece") while other places
// hold the same text: a variable read from the field before, a second field,
// the same object twice in a list, the text appended to itself or to a
// piece of itself, appends inside with, records copied, elements copied,
// a Variant.  Each place keeps its own value, as Free Pascal prints them
// (tests/oracle/core/appendaliases.pas).
type
  TRec = record S: String; N: Integer; end;
  TBox = class
  public
    F, G: String;
    R: TRec;
    procedure Add(const P: String);
  end;
procedure TBox.Add(const P: String);
begin
  F := F + P;
end;
var B: TBox; T, U: String; i: Integer; L: TList; A: array of String; RA: array of TRec; R1, R2: TRec;
  V: Variant;
procedure AppVar(var X: String);
begin
  X := X + 'v';
  Print('in var: X=' + X + ' T=' + T);
  X += 'w';
  Print('in var2: X=' + X + ' T=' + T);
end;
begin
  B := TBox.Create;
  B.F := 'ab';
  T := B.F;
  B.F := B.F + 'cd';
  Print('T=' + T + ' F=' + B.F);
  B.G := B.F;
  B.F += 'ef';
  Print('G=' + B.G + ' F=' + B.F);
  B.F := B.F + B.F;
  Print('self=' + B.F);
  B.F := 'hello';
  B.F := B.F + Copy(B.F, 1, 3);
  Print('copy=' + B.F);
  B.F := 'x';
  L := TList.Create;
  L.Add(B); L.Add(B);
  for i := 0 to L.Count - 1 do TBox(L.Items[i]).Add(IntToStr(i));
  Print('list=' + B.F);
  with B do begin F := F + 'W'; F += G; end;
  Print('with=' + B.F);
  T := 'tt';
  AppVar(T);
  Print('after var T=' + T);
  SetArrayLength(A, 3);
  A[0] := 'a0'; A[1] := A[0];
  A[0] := A[0] + 'z'; A[1] += A[1];
  Print('arr=' + A[0] + ',' + A[1]);
  A[2] := A[2] + A[0] + A[2];
  Print('arr2=' + A[2]);
  SetArrayLength(RA, 2);
  RA[0].S := 'r0'; RA[1] := RA[0];
  RA[0].S := RA[0].S + 'q';
  RA[1].S += RA[0].S;
  Print('recarr=' + RA[0].S + ',' + RA[1].S);
  R1.S := 'one'; R2 := R1;
  R2.S := R2.S + 'two';
  R1.S += R1.S;
  Print('rec=' + R1.S + ',' + R2.S);
  B.R := R1;
  B.R.S := B.R.S + '!';
  Print('brec=' + B.R.S + ',' + R1.S);
  V := 'var';
  T := V;
  V := V + 'x';
  V := V + 'y';
  Print('V=' + V + ' T=' + T);
  B.F := 'k';
  B.F := 'p' + B.F + B.F;
  Print('pre=' + B.F);
  B.F := B.F + 'a' + B.F;
  Print('mid=' + B.F);
  Print('done');
end.
