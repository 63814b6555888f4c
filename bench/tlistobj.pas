program tlistobj;
// Reads N items out of a TList of 1 000 script objects by index and calls a
// method of each: TItem(L.Items[I]).Total.  N is the last argument (default
// 500000; read in whole rounds of the 1 000).
type
  TItem = class
  public
    Price, Qty: Integer;
    function Total: Integer;
  end;

function TItem.Total: Integer;
begin
  Result := Price * Qty;
end;

var
  L: TList;
  I, K, N: Integer;
  Sum: Int64;
  It: TItem;
begin
  N := StrToIntDef(ParamStr(ParamCount), 500000);
  L := TList.Create;
  for I := 0 to 999 do
  begin
    It := TItem.Create;
    It.Price := I mod 100;
    It.Qty := I mod 7 + 1;
    L.Add(It);
  end;
  Sum := 0;
  for K := 1 to N div 1000 do
    for I := 0 to L.Count - 1 do
      Sum := Sum + TItem(L.Items[I]).Total;
  Print(Sum);
  for I := 0 to L.Count - 1 do
    TItem(L.Items[I]).Free;
  L.Free;
end.
