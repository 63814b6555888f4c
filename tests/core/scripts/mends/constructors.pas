// vprun:
program constructors;
// A constructor that calls no inherited constructor makes its object at
// entry, as TObject.Create makes it; a constructor called without a class
// inside another runs on the same object as a method (its own inherited
// constructor then makes nothing).
type
  TPoint2 = class
  public
    FX, FY: Integer;
    constructor Create;
    constructor CreateXY(AX, AY: Integer);
    function Text: string;
  end;
  TPoint3 = class(TPoint2)
  public
    FZ: Integer;
    constructor Create3(AX, AY, AZ: Integer);
  end;
constructor TPoint2.Create;
begin
  FX := 1;
  FY := 2;
end;
constructor TPoint2.CreateXY(AX, AY: Integer);
begin
  Create;
  FX := AX;
end;
function TPoint2.Text: string;
begin
  Result := IntToStr(FX) + ',' + IntToStr(FY);
end;
constructor TPoint3.Create3(AX, AY, AZ: Integer);
begin
  inherited CreateXY(AX, AY);
  FZ := AZ;
end;
type
  TCounted = class
  public
    FN: Integer;
    constructor Create;
    constructor CreateTwice;
  end;
constructor TCounted.Create;
begin
  inherited Create;
  FN := FN + 1;
end;
constructor TCounted.CreateTwice;
begin
  Create;
  Create;
end;
var P: TPoint2; Q: TPoint3; C: TCounted;
begin
  P := TPoint2.Create;
  Print(P.Text);
  P.Free;
  P := TPoint2.CreateXY(5, 6);
  Print(P.Text);
  P.Free;
  Q := TPoint3.Create3(7, 8, 9);
  Print(Q.Text + ',' + IntToStr(Q.FZ));
  Q.Free;
  C := TCounted.Create;
  Print(C.FN);
  C.Free;
  C := TCounted.CreateTwice;
  Print(C.FN);
  C.Free;
end.
