program strlist_sort_10000;
// TStringList.Sort of 10000 lines "lineK" (K a permutation of 0..9999).
var
  list: TStringList;
  i, k: Integer;
begin
  list := TStringList.Create;
  k := 0;
  for i := 1 to 10000 do
  begin
    k := (k + 7919) mod 10000;
    list.Add('line' + IntToStr(k));
  end;
  list.Sort;
  Print(list.Count);
  Print(list.Strings[0]);
  Print(list.Strings[10000 div 2]);
  Print(list.Strings[9999]);
  list.Free;
end.
