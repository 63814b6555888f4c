// vprun:
program pointresults;
// Functions and methods whose result is a point or a rectangle hand it to
// their caller: assigned to a variable, read field by field, from a
// recursive call and from a call whose arguments are such results.
type
  TShape = class
  public
    Box: TRect;
    function Center: TPoint;
  end;
var
  P, Q: TPoint;
  S: TShape;
  R: TRect;

function Mid(A, B: TPoint): TPoint;
begin
  Result.X := (A.X + B.X) div 2;
  Result.Y := (A.Y + B.Y) div 2;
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
  Print(IntToStr(P.X) + ' ' + IntToStr(P.Y));
  Print(IntToStr(Mid(P, Q).X) + ' ' + IntToStr(Mid(P, Q).Y));
  S := TShape.Create;
  S.Box := Rect(0, 0, 100, 50);
  P := S.Center;
  Print(IntToStr(P.X) + ' ' + IntToStr(P.Y));
  R := Grow(S.Box, 5);
  Print(IntToStr(R.Left) + ' ' + IntToStr(R.Right) + ' ' + IntToStr(S.Box.Left));
  P := Walk(4);
  Print(IntToStr(P.X) + ' ' + IntToStr(P.Y));
  Q := Mid(Walk(4), Shifted(6));
  Print(IntToStr(Q.X) + ' ' + IntToStr(Q.Y));
  S.Free;
end.
