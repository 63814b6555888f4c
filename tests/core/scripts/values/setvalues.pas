// vprun:
program setvalues;
// Sets are values where arrays hold them and where functions return them.
// An array element keeps a copy of the set it was given (the variable it
// came from may change afterwards), elements never assigned are empty, and
// element sets take part in "in", set operators, "+=" and "-=",
// comparisons, assignments to set variables, whole-array copies and
// parameters.  A function's set result reaches its caller, also from a
// recursive call and from a method, and two results of the same function
// meet in one expression.
// (SetArrayLength takes the high bound.)
type
  TColor3 = (cRed, cGreen, cBlue);
  TColors = set of TColor3;
  TPalette = class
  public
    Rows: array[0..1] of TColors;
    function Mixed: TColors;
  end;
  TSmall = set of 0..31;
var
  Fixed, Copied: array[0..2] of TColors;
  Dyn: array of TColors;
  Grid: array[0..1, 0..1] of TColors;
  S: TColors;
  Small: TSmall;
  P: TPalette;
  I: Integer;

function Names(const ASet: TColors): string;
begin
  Result := '[';
  if cRed in ASet then Result := Result + 'red ';
  if cGreen in ASet then Result := Result + 'green ';
  if cBlue in ASet then Result := Result + 'blue ';
  Result := Result + ']';
end;

function Count(const ASets: array of TColors; AHigh: Integer): Integer;
var
  K: Integer;
begin
  Result := 0;
  for K := 0 to AHigh do
    if cGreen in ASets[K] then Result := Result + 1;
end;

function TPalette.Mixed: TColors;
begin
  Result := Rows[0] + Rows[1];
end;

function Upto(N: Integer): TSmall;
begin
  Result := [];
  if N < 0 then Exit;
  Result := Upto(N - 1);
  Result := Result + [N];
end;

function Evens(N: Integer): TSmall;
var
  Rest: TSmall;
begin
  if N < 0 then begin
    Result := [];
    Exit;
  end;
  Rest := Evens(N - 1);
  if N mod 2 = 0 then Result := Rest + [N] else Result := Rest;
end;

function Both(A, B: TSmall): TSmall;
begin
  Result := A * B;
end;

// Two results of one function given to one call are two values (read
// before the call, each kept as it was).
procedure Pair(A, B: TSmall; var R: TSmall);
begin
  R := A - B;
end;

function Listed(const ASet: TSmall): string;
var
  K: Integer;
begin
  Result := '';
  for K := 0 to 31 do
    if K in ASet then Result := Result + IntToStr(K) + ' ';
end;

function Primary: TColors;
begin
  Result := [cRed, cBlue];
end;

begin
  S := [cRed];
  Fixed[0] := S;
  S := [cBlue];
  Fixed[1] := S;
  S := S + [cGreen];
  Print(Names(Fixed[0]) + Names(Fixed[1]) + Names(Fixed[2]) + Names(S));
  Print(cRed in Fixed[0]);
  Print(cRed in Fixed[2]);
  S := Fixed[2];
  Print(Names(S));
  Fixed[2] := Fixed[0] + Fixed[1];
  Fixed[0] += [cGreen];
  Fixed[1] -= [cBlue];
  Print(Names(Fixed[0]) + Names(Fixed[1]) + Names(Fixed[2]));
  Print(Fixed[2] = [cRed, cBlue]);
  Print(Fixed[1] = []);
  Copied := Fixed;
  Fixed[2] := [];
  Print(Names(Copied[2]) + Names(Fixed[2]));
  SetArrayLength(Dyn, 2);
  for I := 0 to 2 do
    if I <> 1 then Dyn[I] := [cGreen];
  Print(Count(Dyn, 2));
  Grid[1, 0] := [cGreen, cBlue];
  Print(Names(Grid[1, 0]) + Names(Grid[0, 1]));
  P := TPalette.Create;
  P.Rows[1] := Grid[1, 0];
  Grid[1, 0] := [];
  Print(Names(P.Rows[1]) + Names(P.Rows[0]));
  P.Rows[0] := [cRed];
  Print(Names(P.Mixed));
  P.Free;
  Print(Listed(Upto(5)));
  Print(Listed(Evens(9)));
  Print(Listed(Both(Upto(6), Evens(10))));
  Print(Listed(Upto(3) + Evens(8)));
  Print(Upto(4) = Upto(4));
  Print(Upto(2) = Upto(3));
  Print(Upto(2) <= Upto(3));
  Print(7 in Upto(7));
  Fixed[0] := Primary;
  S := Primary - [cBlue];
  Print(Names(Fixed[0]) + Names(S));
  Print(Listed(Both(Upto(3), Upto(5))));
  Pair(Upto(6), Upto(2), Small);
  Print(Listed(Small));
end.
