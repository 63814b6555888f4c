program strlist_sort_100000;
// TStringList.Sort of 100000 lines "lineK" (K a permutation of 0..99999).
var
  list: TStringList;
  i, k: Integer;
begin
  list := TStringList.Create;
  k := 0;
  for i := 1 to 100000 do
  begin
    k := (k + 7919) mod 100000;
    list.Add('line' + IntToStr(k));
  end;
  list.Sort;
  Print(list.Count);
  Print(list.Strings[0]);
  Print(list.Strings[100000 div 2]);
  Print(list.Strings[99999]);
  list.Free;
end.
