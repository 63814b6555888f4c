// vprun:
program shapes;
// A class hierarchy whose constructors call no inherited constructor, as
// Object Pascal allows for classes derived from TObject, and constructors
// that call a sibling constructor on the same object.  (Methods are
// chosen by the object's class, as virtual ones are.)
type
  TShape = class
  public
    FName: string;
    FScale: Integer;
    constructor Create;
    constructor CreateNamed(const AName: string);
    function Area: Int64;
    function Describe: string;
  end;
  TRect2 = class(TShape)
  public
    FW, FH: Integer;
    constructor CreateWH(AW, AH: Integer);
    function Area: Int64;
  end;
  TSquare = class(TRect2)
  public
    constructor CreateSide(ASide: Integer);
  end;

constructor TShape.Create;
begin
  FName := 'shape';
  FScale := 1;
end;

constructor TShape.CreateNamed(const AName: string);
begin
  Create;
  FName := AName;
end;

function TShape.Area: Int64;
begin
  Result := 0;
end;

function TShape.Describe: string;
begin
  Result := FName + ' x' + IntToStr(FScale) + ' area ' + IntToStr(Area);
end;

constructor TRect2.CreateWH(AW, AH: Integer);
begin
  CreateNamed('rect');
  FW := AW;
  FH := AH;
end;

function TRect2.Area: Int64;
begin
  Result := FW;
  Result := Result * FH * FScale;
end;

constructor TSquare.CreateSide(ASide: Integer);
begin
  inherited CreateWH(ASide, ASide);
  FName := 'square';
  FScale := 2;
end;

var
  S: TShape;
  R: TRect2;
  Q: TSquare;
begin
  S := TShape.Create;
  Print(S.Describe);
  S.Free;
  S := TShape.CreateNamed('circle');
  Print(S.Describe);
  S.Free;
  R := TRect2.CreateWH(100000, 30000);
  Print(R.Describe);
  R.Free;
  Q := TSquare.CreateSide(70000);
  Print(Q.Describe);
  if Q is TRect2 then Print('a square is a rectangle');
  Q.Free;
end.
