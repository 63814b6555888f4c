// vprun:
program classnames;
// An object of a script class answers its script class's name (ClassName,
// ClassNameIs), also inside its methods and when held in a variable of an
// ancestor's type; a host object answers its host class's name.
type
  TBase = class
  public
    function Describe: String;
  end;
  TDer = class(TBase)
  end;
  TLeaf = class(TDer)
  end;
  TNames = class(TStringList)
  end;

function TBase.Describe: String;
begin
  Result := ClassName + '/' + Self.ClassName;
end;

function Kind(O: TObject): String;
begin
  if O.ClassNameIs('TLeaf') then Result := 'leaf'
  else if O.ClassNameIs('tder') then Result := 'der'
  else if O.ClassName = 'TBase' then Result := 'base'
  else Result := 'other ' + O.ClassName;
end;

function YesNo(B: Boolean): String;
begin
  if B then Result := 'True' else Result := 'False';
end;

var
  Objects: array[0..5] of TObject;
  B: TBase;
  K: Integer;
begin
  Objects[0] := TBase.Create;
  Objects[1] := TDer.Create;
  Objects[2] := TLeaf.Create;
  Objects[3] := TNames.Create;
  Objects[4] := TStringList.Create;
  Objects[5] := TObject.Create;
  for K := 0 to 5 do
    Print(Objects[K].ClassName + ' ' + Kind(Objects[K]) + ' ' + YesNo(Objects[K].ClassNameIs('TDer')) + ' ' +
      YesNo(Objects[K] is TDer));
  B := TLeaf(Objects[2]);
  Print(B.Describe + ' ' + TBase(Objects[1]).Describe + ' ' + TBase(Objects[0]).Describe);
  Print(TNames(Objects[3]).ClassName + ' ' + YesNo(Objects[3] is TStringList));
  for K := 0 to 5 do
    Objects[K].Free;
end.
