// vprun:
program p;
type
  TPair = record
    A, B: Integer;
  end;
  TBox = class
  public
    Size: Integer;
    Pair: TPair;
  end;
var
  r: TPair;
  box: TBox;
  A: Integer;
begin
  A := 100;
  with r do begin
    A := 1;
    B := 2;
  end;
  Print(r.A + r.B);
  Print(A);
  box := TBox.Create;
  with box, r do begin
    Size := A + B;
  end;
  Print(box.Size);
  // Names not found in the with object are the usual ones.
  with box do Print(Size + A);
  box.Free;
end.
