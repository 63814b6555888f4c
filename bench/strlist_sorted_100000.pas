program strlist_sorted_100000;
// A sorted TStringList as a dictionary: 100000 keys "keyK" added in a
// scattered order (K a permutation of 0..99999, each Add finds its place and
// moves the items after it), then each key looked up once.
var
  list: TStringList;
  i, k, found: Integer;
begin
  list := TStringList.Create;
  list.Sorted := True;
  k := 0;
  for i := 1 to 100000 do
  begin
    k := (k + 7919) mod 100000;
    list.Add('key' + IntToStr(k));
  end;
  found := 0;
  for i := 0 to 99999 do
    if list.IndexOf('key' + IntToStr(i)) >= 0 then found := found + 1;
  Print(list.Count);
  Print(found);
  Print(list.Strings[0]);
  Print(list.Strings[100000 div 2]);
  Print(list.Strings[99999]);
  list.Free;
end.
