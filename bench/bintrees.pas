program bintrees;
type
  TNode = class
  public
    Left, Right: TNode;
  end;

function Make(Depth: Integer): TNode;
begin
  Result := TNode.Create;
  if Depth > 0 then
  begin
    Result.Left := Make(Depth - 1);
    Result.Right := Make(Depth - 1);
  end;
end;

function Check(Node: TNode): Integer;
begin
  if Node.Left = nil then
    Result := 1
  else
    Result := 1 + Check(Node.Left) + Check(Node.Right);
end;

procedure Release(Node: TNode);
begin
  if Node.Left <> nil then
  begin
    Release(Node.Left);
    Release(Node.Right);
  end;
  Node.Free;
end;

var
  tree: TNode;
  i, total: Integer;
begin
  tree := Make(16);
  Print(Check(tree));
  Release(tree);
  total := 0;
  for i := 1 to 16 do
  begin
    tree := Make(12);
    total := total + Check(tree);
    Release(tree);
  end;
  Print(total);
end.
