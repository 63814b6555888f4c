{ The twin of tests/core/scripts/values/procvalues.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program procvalues;
uses SysUtils;

procedure Print(const S: String);
begin
  WriteLn(S);
end;

// Routines as values in every place of a procedural type (a variable, a
// parameter, a record field, a class field, a function's result), with and
// without parameters: given a routine (with @ and without), copied from
// another place, passed on to another routine, and called (with an
// argument list, or without one where an Integer is wanted and as a
// statement); Assigned of such a place.
type
  TNoArg = function: Integer;
  TOneArg = function(X: Integer): Integer;
  TDone = procedure;
  TRec = record
    NoArg: TNoArg;
    OneArg: TOneArg;
  end;
  THolder = class
    NoArg: TNoArg;
    OneArg: TOneArg;
    OnDone: TDone;
    Op: function(X: Integer): Integer;
    procedure Fill;
    function Run(X: Integer): Integer;
  end;

var
  Calls: Integer;

function One: Integer;
begin
  Result := 1;
end;

function Two: Integer;
begin
  Result := 2;
end;

function Dbl(X: Integer): Integer;
begin
  Result := X * 2;
end;

function Neg(X: Integer): Integer;
begin
  Result := -X;
end;

function Counted: Integer;
begin
  Calls := Calls + 1;
  Result := 100 + Calls;
end;

procedure Hello;
begin
  Print('  hello');
end;

function CallNo(F: TNoArg): Integer;
begin
  Result := F();
end;

function PassNo(F: TNoArg): Integer;
begin
  Result := CallNo(F);
end;

function CallOne(F: TOneArg; X: Integer): Integer;
begin
  Result := F(X);
end;

function PassOne(F: TOneArg; X: Integer): Integer;
begin
  Result := CallOne(F, X);
end;

procedure RunDone(D: TDone);
begin
  D;
  D();
end;

function YesNo(AValue: Boolean): String;
begin
  if AValue then Result := 'yes' else Result := 'no';
end;

procedure Show(const APlace, AOp: String; ANo, AOne: Integer);
begin
  Print(APlace + ' ' + AOp + ': without parameters ' + IntToStr(ANo) + ', with parameters ' + IntToStr(AOne));
end;

procedure THolder.Fill;
begin
  NoArg := @Two;
  OneArg := Neg;
  OnDone := @Hello;
  Op := @Dbl;
end;

function THolder.Run(X: Integer): Integer;
begin
  Result := NoArg() * 1000 + OneArg(X) * 100 + Op(X);
end;

var
  V, W: TNoArg;
  P, Q: TOneArg;
  I, J: Integer;

procedure ParamRow(F: TNoArg; G: TOneArg);
var
  L: TNoArg;
  M: TOneArg;
begin
  I := F;
  Show('parameter', 'call', F() + I * 10, G(3));
  L := F;
  M := G;
  Show('parameter', 'copy', L(), M(4));
  Show('parameter', 'pass on', CallNo(F) + PassNo(F) * 10, CallOne(G, 5) + PassOne(G, 6) * 100);
  F := @Two;
  G := Dbl;
  Show('parameter', 'assign', F(), G(7));
end;

function Pick(AFirst: Boolean): TOneArg;
begin
  if AFirst then
    Result := @Dbl
  else
    Result := P;
end;

// A local of a procedural type in a routine that calls itself: each call
// keeps the routine it was given, as it keeps its other locals.
procedure Recurse(N: Integer);
var
  Own: TNoArg;
  Twice: TOneArg;
  Tag: Integer;
begin
  Tag := N * 10;
  if N mod 2 = 0 then Own := @One else Own := @Two;
  if N mod 2 = 0 then Twice := Dbl else Twice := @Neg;
  if N > 0 then Recurse(N - 1);
  Print('recursion ' + IntToStr(N) + ': ' + IntToStr(Tag) + ' ' + IntToStr(Own()) + ' ' + IntToStr(Twice(N)));
end;

var
  R, S: TRec;
  H, K: THolder;
  D: TDone;
begin
  // Variables.
  V := @One;
  P := Neg;
  Show('variable', 'assign', V(), P(2));
  W := V;
  Q := P;
  Show('variable', 'copy', W(), Q(3));
  Show('variable', 'pass on', CallNo(V) + PassNo(W) * 10, CallOne(P, 4) + PassOne(Q, 5) * 100);
  I := V;
  Show('variable', 'call', I, P(6));
  V := Two;
  P := @Dbl;
  Show('variable', 'assign again', W() + V() * 10, Q(7) + P(8) * 100);
  // A routine named without arguments where no routine is wanted is called
  // once for each reading.
  V := @Counted;
  W := V;
  I := W;
  J := W();
  Show('variable', 'calls counted', I + J * 1000, Calls);

  // Parameters.
  ParamRow(@One, @Neg);
  ParamRow(Two, Dbl);

  // Record fields.
  R.NoArg := @Two;
  R.OneArg := Neg;
  Show('record field', 'assign', R.NoArg(), R.OneArg(2));
  S.NoArg := R.NoArg;
  S.OneArg := R.OneArg;
  Show('record field', 'copy', S.NoArg(), S.OneArg(3));
  Show('record field', 'pass on', CallNo(R.NoArg) + PassNo(S.NoArg) * 10,
       CallOne(R.OneArg, 4) + PassOne(S.OneArg, 5) * 100);
  I := R.NoArg;
  Show('record field', 'call', I, R.OneArg(6));
  with R do
  begin
    NoArg := One;
    OneArg := @Dbl;
    Show('record field', 'with', NoArg(), OneArg(7));
  end;
  S := R;
  R.NoArg := @Two;
  Show('record field', 'whole record copied', S.NoArg() + R.NoArg() * 10, S.OneArg(8));
  V := R.NoArg;
  R.OneArg := P;
  Show('record field', 'to and from a variable', V(), R.OneArg(9));

  // Class fields.
  H := THolder.Create;
  K := THolder.Create;
  H.NoArg := @One;
  H.OneArg := Dbl;
  Show('class field', 'assign', H.NoArg(), H.OneArg(2));
  K.NoArg := H.NoArg;
  K.OneArg := H.OneArg;
  Show('class field', 'copy', K.NoArg(), K.OneArg(3));
  Show('class field', 'pass on', CallNo(H.NoArg) + PassNo(K.NoArg) * 10,
       CallOne(H.OneArg, 4) + PassOne(K.OneArg, 5) * 100);
  I := H.NoArg;
  Show('class field', 'call', I, H.OneArg(6));
  H.Fill;
  Show('class field', 'set in a method', H.NoArg(), H.Run(3));
  Show('class field', 'other object kept', K.NoArg(), K.OneArg(7));
  with K do
  begin
    NoArg := @Two;
    OneArg := Neg;
    Show('class field', 'with', NoArg(), OneArg(8));
  end;
  Print('statement calls:');
  H.OnDone;
  H.OnDone();
  with H do OnDone;
  D := H.OnDone;
  RunDone(D);
  RunDone(Hello);
  RunDone(H.OnDone);
  K.Op := H.Op;
  R.OneArg := K.Op;
  Show('class field', 'to and from a record field', K.Op(9), R.OneArg(10));

  // Assigned tests the value, nil or a routine, without calling it.
  K.OnDone := nil;
  W := nil;
  Print('assigned: ' + YesNo(Assigned(H.OnDone)) + ' ' + YesNo(Assigned(K.OnDone)) + ' ' + YesNo(Assigned(V)) +
        ' ' + YesNo(Assigned(W)) + ' ' + YesNo(Assigned(R.OneArg)) + ' ' + YesNo(Assigned(@Hello)));
  if Assigned(H.OnDone) then H.OnDone;
  if Assigned(K.OnDone) then K.OnDone;

  // Results.
  Q := Pick(True);
  P := @Neg;
  W := @Two;
  J := Q(11);
  Q := Pick(False);
  Show('result', 'returned', W(), J + Q(12) * 100);
  H.Free;
  K.Free;
  Recurse(3);
end.
