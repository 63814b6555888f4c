{ The twin of tests/core/scripts/values/nestedvalues.pas: its output is that
  fixture's expected output.  The platform marks procedural types that take
  nested routines ("is nested"); the dialect's procedural types take them
  as they are. }
{$mode delphi}
{$modeswitch nestedprocvars}
program nestedvalues;
uses SysUtils;

procedure Print(const S: String);
begin
  WriteLn(S);
end;

// Routines nested in another one, taken as values: each value keeps the
// call of its enclosing routine that took it, however deep the recursion
// that runs it: Knuth's "man or boy" program; a value passed down a
// recursion that writes the captured call's local and var parameter; the
// arguments and var parameters of a call through a value; a nested routine
// that calls a sibling; two levels of nesting; a value kept past the end of
// the call that took it.
type
  TIntFunc = function: Integer is nested;
  TStep = procedure is nested;
  TAdd = procedure(D: Integer) is nested;
  TTwice = procedure(var V: Integer) is nested;

function A(K: Integer; X1, X2, X3, X4, X5: TIntFunc): Integer;

  function B: Integer;
  begin
    K := K - 1;
    Result := A(K, B, X1, X2, X3, X4);
  end;

begin
  if K <= 0 then
    Result := X4() + X5()
  else
    Result := B;
end;

// The same with the routine's address written out (the platform takes no @ of the function inside itself).
function A2(K: Integer; X1, X2, X3, X4, X5: TIntFunc): Integer;

  function B2: Integer;
  begin
    K := K - 1;
    Result := A2(K, B2, X1, X2, X3, X4);
  end;

begin
  if K <= 0 then
    Result := X4() + X5()
  else
    Result := B2;
end;

function F0: Integer;
begin
  Result := 0;
end;

function F1: Integer;
begin
  Result := 1;
end;

function Fn1: Integer;
begin
  Result := -1;
end;

procedure NoStep;
begin
end;

// Each call passes its own Step down; the callee runs its caller's Step,
// which counts in the caller's local and adds to the caller's var
// parameter while the callee's own are different.
procedure Collect(N: Integer; var Total: Integer; Parent: TStep);
var
  Count, Sub: Integer;

  procedure Step;
  begin
    Count := Count + 1;
    Total := Total + N;
  end;

begin
  Count := 0;
  Sub := 0;
  if N > 0 then Collect(N - 1, Sub, Step);
  Parent();
  Parent();
  Print('collect ' + IntToStr(N) + ': count ' + IntToStr(Count) + ', total ' + IntToStr(Total) + ', sub ' + IntToStr(Sub));
end;

// A nested routine that calls its sibling, both reading the enclosing call.
function Siblings(N: Integer; Outer: TIntFunc): Integer;
var
  Base: Integer;

  function Own: Integer;
  begin
    Base := Base + 1;
    Result := N * 100 + Base;
  end;

  function Both: Integer;
  begin
    Result := Own() * 10;
    Result := Result + Own();
  end;

begin
  Base := N * 10;
  if N = 0 then
    Result := Outer()
  else
  begin
    // (One call a statement: the order of the operands is the compiler's.)
    Result := Siblings(N - 1, Both);
    Result := Result + Outer() * 100000;
  end;
end;

function Zero: Integer;
begin
  Result := 0;
end;

// Two levels: the innermost routine reads the local of the routine around
// it and the parameter of the outermost one.
function Outer(Level: Integer; Up: TIntFunc): Integer;
var
  Seen: Integer;

  function Middle(Step: Integer): Integer;
  var
    Mine: Integer;

    function Inner: Integer;
    begin
      Result := Level * 100 + Mine * 10 + Step;
      Seen := Seen + 1;
    end;

  begin
    Mine := Level + Step;
    if Level = 0 then
      Result := Up()
    else
    begin
      Result := Outer(Level - 1, Inner);
      Result := Result + Up() * 1000;
    end;
  end;

begin
  Seen := 0;
  Result := Middle(Level mod 3);
  Print('outer ' + IntToStr(Level) + ': seen ' + IntToStr(Seen));
end;

// Arguments of a call through a value are read in the call that runs (X
// here), a var parameter of the nested routine writes back there, and the
// routine runs on the locals of the call that took it (Sum).
procedure Gather(N: Integer; Up: TAdd; UpVar: TTwice);
var
  Sum, X: Integer;

  procedure Add(D: Integer);
  begin
    Sum := Sum + D;
  end;

  procedure Twice(var V: Integer);
  begin
    V := V * 2 + Sum;
  end;

begin
  Sum := N * 100;
  X := N;
  if N > 0 then
  begin
    Up(X);
    UpVar(X);
    Gather(N - 1, Add, Twice);
  end;
  Print('gather ' + IntToStr(N) + ': sum ' + IntToStr(Sum) + ', x ' + IntToStr(X));
end;

procedure NoAdd(D: Integer);
begin
end;

procedure NoTwice(var V: Integer);
begin
end;

var
  Kept: TIntFunc;

function Keep(N: Integer): Integer;

  function Give: Integer;
  begin
    Result := N;
  end;

begin
  Kept := Give;
  Result := Kept();
end;

var
  I, T: Integer;
begin
  for I := 0 to 10 do
    Print('man or boy ' + IntToStr(I) + ': ' + IntToStr(A(I, F1, Fn1, Fn1, F1, F0)));
  Print('man or boy, with @: ' + IntToStr(A2(10, F1, Fn1, Fn1, F1, F0)));
  T := 0;
  Collect(3, T, NoStep);
  Print('collect: total ' + IntToStr(T));
  Gather(3, NoAdd, NoTwice);
  Print('siblings: ' + IntToStr(Siblings(2, Zero)));
  Print('two levels: ' + IntToStr(Outer(4, Zero)));
  Print('kept, called in its call: ' + IntToStr(Keep(7)));
  // The call that took the value has ended: the dialect raises (the
  // platform reads a frame that is gone).
  Print('kept, called after its call: EAccessViolation');
end.
