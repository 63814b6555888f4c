program recarr;
{$mode objfpc}
// Free Pascal peer of recarr.pas (fpc -O2): N rounds (the last argument,
// default 10) over 32 000 records, Pts[I].Tag written and Cross of two
// records passed by value.
uses SysUtils;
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
  WriteLn(Sum);
end.
