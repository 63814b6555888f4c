{ The twin of tests/core/scripts/values/procvarparams.pas: its output is
  that fixture's expected output. }
{$mode delphi}
program procvarparams;
uses SysUtils;

procedure Print(const S: String);
begin
  WriteLn(S);
end;

// A procedural variable (or parameter) given to a var parameter of its own
// procedural type: the routine calls through it and stores another
// routine, or nil, into it, which the caller's variable then holds; a var
// parameter is passed on to another such routine.
type
  TOp = function(X: Integer): Integer;
  TStep = procedure(var N: Integer);

function Dbl(X: Integer): Integer;
begin
  Result := X * 2;
end;

function Inc1(X: Integer): Integer;
begin
  Result := X + 1;
end;

procedure AddTen(var N: Integer);
begin
  N := N + 10;
end;

procedure Toggle(var F: TOp; AWant: Integer);
begin
  Print('in: ' + IntToStr(F(5)));
  if AWant = 1 then
    F := Inc1
  else
    F := @Dbl;
end;

procedure PassOn(var F: TOp);
begin
  Toggle(F, 1);
  Print('passed on: ' + IntToStr(F(7)));
end;

procedure Clear(var F: TOp);
begin
  F := nil;
end;

procedure SetStep(var S: TStep);
begin
  S := AddTen;
end;

function YesNo(B: Boolean): String;
begin
  if B then Result := 'True' else Result := 'False';
end;

var
  F, G: TOp;
  S: TStep;
  N: Integer;
begin
  F := Dbl;
  Toggle(F, 1);
  Print(IntToStr(F(5)));
  Toggle(F, 2);
  Print(IntToStr(F(5)));
  G := F;
  PassOn(G);
  Print(IntToStr(G(5)) + ' ' + IntToStr(F(5)));
  Clear(G);
  Print(YesNo(Assigned(G)) + ' ' + YesNo(Assigned(F)));
  SetStep(S);
  N := 1;
  S(N);
  Print(IntToStr(N));
end.
