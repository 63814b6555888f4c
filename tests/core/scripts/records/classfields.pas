// vprun:
program classfields;
// Record fields of classes declared before any visibility section (and
// after one): each object has records of its own from its creation, read,
// written, assigned whole and copied on assignment, as records in records
// are.
type
  TPt = record
    X, Y: Integer;
  end;
  TBox = record
    Name: String;
    TopLeft, BottomRight: TPt;
  end;
  THolder = class
    R: TPt;
    Box: TBox;
  end;
  TChild = class(THolder)
    Extra: TPt;
  public
    procedure Move(DX, DY: Integer);
    function Sum: Integer;
  end;

procedure TChild.Move(DX, DY: Integer);
begin
  R.X := R.X + DX;
  R.Y := R.Y + DY;
  Extra := R;
end;

function TChild.Sum: Integer;
begin
  Result := R.X + R.Y + Extra.X + Extra.Y;
end;

function MakePt(AX, AY: Integer): TPt;
begin
  Result.X := AX;
  Result.Y := AY;
end;

procedure Grow(var P: TPt; ABy: Integer);
begin
  P.X := P.X + ABy;
  P.Y := P.Y + ABy;
end;

function Show(const P: TPt): String;
begin
  Result := '(' + IntToStr(P.X) + ', ' + IntToStr(P.Y) + ')';
end;

var
  H, G: THolder;
  C: TChild;
  P: TPt;
  B: TBox;
begin
  H := THolder.Create;
  Print('new: ' + Show(H.R) + ' ' + Show(H.Box.TopLeft) + ' [' + H.Box.Name + ']');
  H.R.X := 5;
  Print('written: ' + IntToStr(H.R.X));
  P.X := 1;
  P.Y := 2;
  H.R := P;
  P.X := 9;
  Print('assigned whole, source changed after: ' + Show(H.R) + ' ' + Show(P));
  P := H.R;
  H.R.Y := 20;
  Print('read into a variable, field changed after: ' + Show(P) + ' ' + Show(H.R));
  G := THolder.Create;
  G.R := H.R;
  H.R.X := 50;
  Print('from another object: ' + Show(G.R) + ' ' + Show(H.R));
  H.Box.Name := 'box';
  H.Box.TopLeft := MakePt(3, 4);
  H.Box.BottomRight.X := 30;
  B := H.Box;
  H.Box.TopLeft.X := 0;
  Print('nested: ' + B.Name + ' ' + Show(B.TopLeft) + ' ' + Show(B.BottomRight) + ' ' + Show(H.Box.TopLeft));
  G.Box := H.Box;
  G.Box.Name := 'other';
  Print('nested copy: ' + H.Box.Name + ' ' + G.Box.Name + ' ' + Show(G.Box.BottomRight));
  Grow(H.R, 100);
  Print('var parameter: ' + Show(H.R));
  H.R := MakePt(7, 8);
  Print('function result: ' + Show(H.R));
  with H.R do
  begin
    X := X * 2;
    Y := Y * 2;
  end;
  Print('with: ' + Show(H.R));
  C := TChild.Create;
  C.R := MakePt(1, 1);
  C.Move(2, 3);
  C.Move(1, 1);
  Print('inherited field in methods: ' + Show(C.R) + ' ' + Show(C.Extra) + ' ' + IntToStr(C.Sum));
  H.Free;
  H := THolder.Create;
  Print('a new object starts at zero: ' + Show(H.R) + ' [' + H.Box.Name + ']');
  H.Free;
  G.Free;
  C.Free;
end.
