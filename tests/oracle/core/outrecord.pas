{ The twin of tests/core/scripts/mends/outrecord.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program outrecord;
uses SysUtils, Variants;
procedure Print(const S: String);
begin
  WriteLn(S);
end;
type
  TInner = record S: String; N: Integer; V: Variant; D: Double; C: Char; end;
  TOuter = record R: TInner; T: array[1..2] of String; W: array[0..1] of Variant; K: Integer; end;
procedure OutInner(out R: TInner);
begin
  Print('inner in: [' + R.S + '] ' + IntToStr(R.N) + ' ' + IntToStr(VarType(R.V)) + ' ' + FloatToStr(R.D) + ' ' + R.C);
  R.S := R.S + 'new';
end;
procedure OutOuter(out X: TOuter);
begin
  Print('outer in: [' + X.R.S + '] ' + IntToStr(X.R.N) + ' [' + X.T[1] + X.T[2] + '] ' + IntToStr(VarType(X.W[0])) + ' ' +
    IntToStr(X.K));
  X.T[2] := 'set';
end;
procedure OutVariant(out V: Variant);
begin
  Print('variant in: ' + IntToStr(VarType(V)));
  V := 5;
end;
procedure OutText(out S: String);
begin
  Print('text in: [' + S + ']');
  S := S + 'x';
end;
var
  R: TInner;
  X: TOuter;
  V: Variant;
  S: String;
begin
  R.S := 'old'; R.N := 5; R.V := 'vv'; R.D := 1.5; R.C := 'c';
  OutInner(R);
  Print(R.S + ' ' + IntToStr(R.N) + ' ' + IntToStr(VarType(R.V)));
  X.R.S := 'old'; X.R.N := 6; X.R.D := 2.5; X.R.C := 'd'; X.T[1] := 'a'; X.T[2] := 'b'; X.W[0] := 'w'; X.K := 7;
  OutOuter(X);
  Print('[' + X.T[1] + '] [' + X.T[2] + '] ' + X.R.S + ' ' + IntToStr(X.R.N) + ' ' + IntToStr(X.K));
  X.R.S := 'again';
  OutInner(X.R);
  Print(X.R.S);
  V := 'x';
  OutVariant(V);
  Print(IntToStr(V));
  S := 'old';
  OutText(S);
  Print(S);
end.
