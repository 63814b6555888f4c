// vprun:
program p;
type
  TBase = class
  public
    function F(X: Integer): Integer;
  end;
  TChild = class(TBase)
  public
    function F(X: Integer): Integer;
  end;
function TBase.F(X: Integer): Integer;
begin
  Result := X * 10;
end;
// The call written after inherited runs the ancestor's F, not this override
// again.
function TChild.F(X: Integer): Integer;
begin
  Result := inherited F(X) + 1;
end;
var
  b: TBase;
begin
  b := TChild.Create;
  Print(b.F(4));
  b.Free;
end.
