{ The twin of tests/core/scripts/values/pointvalues.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program pointvalues;
uses Types, SysUtils;

// Points and rectangles are values where functions return them and where
// arrays hold them.  Functions and methods hand their result to the caller:
// assigned to a variable, read field by field, from a recursive call and
// from a call whose arguments are such results.  An array element keeps a
// copy of the record it was given, starts zeroed, and its fields are read
// and written in place (also in an array field of an object and in with).
// (SetArrayLength takes the high bound.)
type
  TShape = class
  public
    Box: TRect;
    function Center: TPoint;
  end;
  TPath = class
  public
    Points: array[0..3] of TPoint;
    Count: Integer;
    procedure Add(X, Y: Integer);
  end;
var
  P, Q: TPoint;
  S: TShape;
  R: TRect;
  Pts: array[0..2] of TPoint;
  Dyn: array of TPoint;
  Boxes: array of TRect;
  Path: TPath;
  I: Integer;
  Line: string;

procedure TPath.Add(X, Y: Integer);
begin
  Points[Count].X := X;
  Points[Count].Y := Y;
  Count := Count + 1;
end;

function Sum(A: TPoint): Integer;
begin
  Result := A.X + A.Y;
end;

function Mid(A, B: TPoint): TPoint;
begin
  Result.X := (A.X + B.X) div 2;
  Result.Y := (A.Y + B.Y) div 2;
end;

// Two results of one function given to one call are two values.
function Apart(A, B: TPoint; N: Integer): Integer;
begin
  Result := (B.X - A.X) * N;
end;

function Grow(const ARect: TRect; N: Integer): TRect;
begin
  Result := ARect;
  Result.Left := Result.Left - N;
  Result.Right := Result.Right + N;
end;

function TShape.Center: TPoint;
begin
  Result.X := (Box.Left + Box.Right) div 2;
  Result.Y := (Box.Top + Box.Bottom) div 2;
end;

function Walk(N: Integer): TPoint;
begin
  if N = 0 then begin
    Result.X := 0;
    Result.Y := 0;
    Exit;
  end;
  Result := Walk(N - 1);
  Result.X := Result.X + N;
  Result.Y := Result.Y + 1;
end;

function Shifted(N: Integer): TPoint;
begin
  Result.X := N;
  Result.Y := -N;
end;

begin
  P.X := 10;
  P.Y := 2;
  Q.X := 30;
  Q.Y := 40;
  P := Mid(P, Q);
  WriteLn(IntToStr(P.X) + ' ' + IntToStr(P.Y));
  WriteLn(IntToStr(Mid(P, Q).X) + ' ' + IntToStr(Mid(P, Q).Y));
  S := TShape.Create;
  S.Box := Rect(0, 0, 100, 50);
  P := S.Center;
  WriteLn(IntToStr(P.X) + ' ' + IntToStr(P.Y));
  R := Grow(S.Box, 5);
  WriteLn(IntToStr(R.Left) + ' ' + IntToStr(R.Right) + ' ' + IntToStr(S.Box.Left));
  P := Walk(4);
  WriteLn(IntToStr(P.X) + ' ' + IntToStr(P.Y));
  Q := Mid(Walk(4), Shifted(6));
  WriteLn(IntToStr(Q.X) + ' ' + IntToStr(Q.Y));
  S.Free;
  P.X := 1;
  P.Y := 2;
  Pts[0] := P;
  P.X := 10;
  WriteLn(IntToStr(Pts[0].X) + ' ' + IntToStr(P.X));
  WriteLn(IntToStr(Pts[1].X) + ' ' + IntToStr(Pts[1].Y));
  Pts[1].X := 5;
  Pts[1].Y := Pts[1].X * 2;
  Q := Pts[1];
  Q.X := 99;
  WriteLn(IntToStr(Pts[1].X) + ' ' + IntToStr(Pts[1].Y) + ' ' + IntToStr(Q.X));
  WriteLn(IntToStr(Sum(Pts[1])));
  Pts[2] := Mid(Pts[0], Pts[1]);
  with Pts[2] do begin
    WriteLn(IntToStr(X) + ' ' + IntToStr(Y));
    X := 100;
  end;
  WriteLn(IntToStr(Pts[2].X));
  SetLength(Dyn, 3 + 1);
  for I := 0 to 3 do begin
    Dyn[I].X := I;
    Dyn[I].Y := I * I;
  end;
  Line := '';
  for I := 0 to 3 do Line := Line + IntToStr(Dyn[I].X) + ',' + IntToStr(Dyn[I].Y) + ' ';
  WriteLn(Line);
  SetLength(Boxes, 1 + 1);
  Boxes[0] := Rect(1, 2, 3, 4);
  Boxes[1] := Boxes[0];
  Boxes[1].Right := 30;
  WriteLn(IntToStr(Boxes[0].Right) + ' ' + IntToStr(Boxes[1].Right) + ' ' + IntToStr(Boxes[1].Left));
  Path := TPath.Create;
  Path.Add(3, 4);
  Path.Add(5, 6);
  Path.Points[0].X := Path.Points[0].X + 100;
  WriteLn(IntToStr(Path.Count) + ' ' + IntToStr(Path.Points[0].X) + ' ' + IntToStr(Path.Points[1].Y) + ' ' +
    IntToStr(Path.Points[2].X));
  Path.Free;
  WriteLn(Apart(Walk(2), Walk(5), 10));
  WriteLn(Sum(Mid(Walk(1), Walk(3))));
end.
