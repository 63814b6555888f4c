program strlist_sort_1000000;
// TStringList.Sort of 1000000 lines "lineK" (K a permutation of 0..999999).
var
  list: TStringList;
  i, k: Integer;
begin
  list := TStringList.Create;
  k := 0;
  for i := 1 to 1000000 do
  begin
    k := (k + 7919) mod 1000000;
    list.Add('line' + IntToStr(k));
  end;
  list.Sort;
  Print(list.Count);
  Print(list.Strings[0]);
  Print(list.Strings[1000000 div 2]);
  Print(list.Strings[999999]);
  list.Free;
end.
