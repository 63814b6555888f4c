program strlist_sorted;
// A sorted TStringList as a dictionary: N keys "keyK" added in a scattered
// order (K a permutation of 0..N-1, each Add finds its place and moves the
// items after it), then each key looked up once.  N is the last argument
// (default 100000).
var
  list: TStringList;
  i, k, n, found: Integer;
begin
  n := StrToIntDef(ParamStr(ParamCount), 100000);
  list := TStringList.Create;
  list.Sorted := True;
  k := 0;
  for i := 1 to n do
  begin
    k := (k + 7919) mod n;
    list.Add('key' + IntToStr(k));
  end;
  found := 0;
  for i := 0 to n - 1 do
    if list.IndexOf('key' + IntToStr(i)) >= 0 then found := found + 1;
  Print(list.Count);
  Print(found);
  Print(list.Strings[0]);
  Print(list.Strings[n div 2]);
  Print(list.Strings[n - 1]);
  list.Free;
end.
