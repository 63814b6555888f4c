program destructorcycles;
// A Free of an object whose destructor is running does nothing: a
// destructor that frees itself, or two that free each other, end.
type
  TNode = class
  public
    Name: string;
    Other: TNode;
    destructor Destroy;
  end;
destructor TNode.Destroy;
begin
  Print('destroy ' + Name);
  Free;
  Print('after own free ' + Name);
  if Other <> nil then Other.Free;
  Print('after other free ' + Name);
  inherited Destroy;
  Print('end ' + Name);
end;
var A, B: TNode;
begin
  A := TNode.Create; A.Name := 'self';
  A.Free;
  A := TNode.Create; A.Name := 'A';
  B := TNode.Create; B.Name := 'B';
  A.Other := B;
  B.Other := A;
  A.Free;
  Print('cycle done');
end.
