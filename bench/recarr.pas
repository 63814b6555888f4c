program recarr;
// Records by value and an array of records: N rounds (the last argument,
// default 10) over 32 000 records of three Integer fields, each round
// adding to every Pts[I].Tag and summing a function of two records passed
// by value, Cross(Pts[I], Pts[I + 1]).
type
  TPt = record
    X, Y, Tag: Integer;
  end;
var
  Pts: array[0..31999] of TPt;
  I, R, N: Integer;
  Sum: Int64;

function Cross(A, B: TPt): Integer;
begin
  Result := A.X * B.Y - A.Y * B.X;
end;

begin
  N := StrToIntDef(ParamStr(ParamCount), 10);
  for I := 0 to 31999 do
  begin
    Pts[I].X := I;
    Pts[I].Y := I mod 7;
    Pts[I].Tag := 0;
  end;
  Sum := 0;
  for R := 1 to N do
  begin
    for I := 0 to 31999 do
      Pts[I].Tag := Pts[I].Tag + Pts[I].Y + R;
    for I := 0 to 31998 do
      Sum := Sum + Cross(Pts[I], Pts[I + 1]);
  end;
  for I := 0 to 31999 do
    Sum := Sum + Pts[I].Tag;
  Print(Sum);
end.
