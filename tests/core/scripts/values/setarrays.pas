// vprun:
program setarrays;
// Arrays of sets hold their sets as values: an element keeps a copy of the
// set it was given (the variable it came from may change afterwards),
// elements never assigned are empty, and element sets take part in "in",
// set operators, "+=" and "-=", comparisons, assignments to set variables,
// whole-array copies and parameters.
// (SetArrayLength takes the high bound.)
type
  TColor3 = (cRed, cGreen, cBlue);
  TColors = set of TColor3;
  TPalette = class
  public
    Rows: array[0..1] of TColors;
  end;
var
  Fixed, Copied: array[0..2] of TColors;
  Dyn: array of TColors;
  Grid: array[0..1, 0..1] of TColors;
  S: TColors;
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
  P.Free;
end.
