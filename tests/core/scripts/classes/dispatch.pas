// vprun:
program p;
type
  TAnimal = class
  public
    Name: String;
    Legs: Integer;
    constructor Create(AName: String);
    function Sound: String;
    function Describe: String;
    function Twice(X: Integer): Integer;
  end;
  TDog = class(TAnimal)
  public
    function Sound: String;
    function Twice(X: Integer): Integer;
  end;
  TPuppy = class(TDog)
  public
    constructor Create(AName: String);
    function Sound: String;
  end;
constructor TAnimal.Create(AName: String);
begin
  inherited Create;
  Name := AName;
  Legs := 4;
end;
function TAnimal.Sound: String;
begin
  Result := '...';
end;
// Sound is dispatched by name on the object's actual class (no virtual
// needed).
function TAnimal.Describe: String;
begin
  Result := Name + ' says ' + Sound;
end;
function TAnimal.Twice(X: Integer): Integer;
begin
  Result := X * 2;
end;
function TDog.Sound: String;
begin
  Result := 'woof';
end;
// A call written after inherited is not redirected, in an expression as in a
// statement.
function TDog.Twice(X: Integer): Integer;
begin
  Result := inherited Twice(X) + 1;
end;
constructor TPuppy.Create(AName: String);
begin
  inherited Create('little ' + AName);
  Legs := Legs - 0;
end;
function TPuppy.Sound: String;
begin
  Result := inherited Sound + '!';
end;
var
  a, d, p: TAnimal;
begin
  a := TAnimal.Create('cat');
  d := TDog.Create('rex');
  p := TPuppy.Create('bo');
  Print(a.Describe);
  Print(d.Describe);
  Print(p.Describe);
  Print(a.Twice(5));
  Print(d.Twice(5));
  Print(p.Twice(5));
  Print(p.Legs);
  Print(p is TDog);
  Print(a is TDog);
  a.Free;
  d.Free;
  p.Free;
end.
