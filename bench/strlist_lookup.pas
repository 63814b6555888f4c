program strlist_lookup;
// 1 000 "keyN=valueN" items in a TStringList; 50 000 lookups each of
// Values and IndexOfName, the names spread evenly over the list (on
// average 500 items scanned per lookup).
var
  list: TStringList;
  i, k, found, total: Integer;
begin
  list := TStringList.Create;
  for i := 0 to 999 do
    list.Add('key' + IntToStr(i) + '=value' + IntToStr(i));
  total := 0;
  found := 0;
  k := 0;
  for i := 1 to 50000 do
  begin
    k := (k + 7919) mod 1000;
    total := total + Length(list.Values['key' + IntToStr(k)]);
    found := found + list.IndexOfName('key' + IntToStr(k));
  end;
  Print(total);
  Print(found);
  list.Free;
end.
