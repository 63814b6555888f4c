// vprun:
program p;
type
  TBase = class
  end;
  TDerived = class(TBase)
  end;
var
  b: TBase;
  o: TObject;
begin
  Print(b is TBase);
  b := TDerived.Create;
  Print(b is TBase);
  Print(b is TDerived);
  o := TBase.Create;
  Print(o is TDerived);
  Print(o is TBase);
  Print(o is TObject);
  b.Free;
  o.Free;
end.
