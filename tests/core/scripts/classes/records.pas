// vprun:
program p;
type
  TPoint2 = record
    X, Y: Integer;
    Name: String;
  end;
var
  a, b: TPoint2;
procedure Move(P: TPoint2);
begin
  P.X := P.X + 100;
  Print(P.X);
end;
procedure MoveRef(var P: TPoint2);
begin
  P.X := P.X + 100;
end;
begin
  a.X := 1;
  a.Y := 2;
  a.Name := 'a';
  // Assignment copies the fields.
  b := a;
  b.X := 5;
  b.Name := 'b';
  Print(IntToStr(a.X) + ' ' + a.Name);
  Print(IntToStr(b.X) + ' ' + b.Name);
  // A record passed by value is a copy.
  Move(a);
  Print(a.X);
  MoveRef(a);
  Print(a.X);
  with b do Print(X + Y);
end.
