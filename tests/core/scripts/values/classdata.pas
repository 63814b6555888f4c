// vprun:
program p;
type
  TBase = class
  public
    A: Integer;
    destructor Destroy;
  end;
  TDerived = class(TBase)
  public
    B: String;
  end;
destructor TBase.Destroy;
begin
  Print('Destroy runs');
  Print(Self is TDerived);
end;
var
  d: TDerived;
  o: TObject;
begin
  d := TDerived.Create;
  o := TObject.Create;
  d.Free;
  o.Free;
  Print('done');
end.
