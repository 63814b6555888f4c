{ The twin of tests/core/scripts/records/nested.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program nested;
uses SysUtils;
// Records that hold records and arrays of records, copied whole; a record
// var parameter and a record result through recursion; an array of
// records local to a routine.
type
  TPoint2 = record
    X, Y: Integer;
  end;
  TPath = record
    Name: String;
    Points: array[0..2] of TPoint2;
    Last: TPoint2;
  end;
var
  A, B: TPath;
  Paths: array[0..1] of TPath;
  P: TPoint2;
  K: Integer;
procedure Walk(N: Integer; var APoint: TPoint2);
begin
  if N = 0 then Exit;
  APoint.X := APoint.X + N;
  Walk(N - 1, APoint);
  APoint.Y := APoint.Y + 1;
end;
function Farthest(N: Integer): TPoint2;
var
  Cells: array[0..1] of TPoint2;
begin
  Cells[0].X := N;
  Cells[1].Y := N * 10;
  if N > 0 then
  begin
    Result := Farthest(N - 1);
    Result.X := Result.X + Cells[0].X;
    Result.Y := Result.Y + Cells[1].Y;
  end
  else
  begin
    Result.X := 0;
    Result.Y := 0;
  end;
end;
begin
  A.Name := 'a';
  for K := 0 to 2 do
  begin
    A.Points[K].X := K;
    A.Points[K].Y := K * K;
  end;
  A.Last := A.Points[2];
  B := A;
  B.Points[1].X := 100;
  B.Last.Y := 200;
  WriteLn(IntToStr(A.Points[1].X) + ' ' + IntToStr(A.Last.Y) + ' / ' + IntToStr(B.Points[1].X) + ' ' + IntToStr(B.Last.Y));
  Paths[0] := A;
  Paths[1] := B;
  Paths[1].Points[0].X := -1;
  Paths[0].Name := 'first';
  WriteLn(A.Name + ' ' + IntToStr(B.Points[0].X) + ' / ' + Paths[0].Name + ' ' + IntToStr(Paths[1].Points[0].X) + ' ' + IntToStr(Paths[1].Points[1].X));
  P.X := 0;
  P.Y := 0;
  Walk(4, P);
  WriteLn(IntToStr(P.X) + ' ' + IntToStr(P.Y));
  P := Farthest(3);
  WriteLn(IntToStr(P.X) + ' ' + IntToStr(P.Y));
end.
