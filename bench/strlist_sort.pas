program strlist_sort;
// TStringList.Sort of N lines "lineK" (K a permutation of 0..N-1); N is the
// last argument (default 100000).
var
  list: TStringList;
  i, k, n: Integer;
begin
  n := StrToIntDef(ParamStr(ParamCount), 100000);
  list := TStringList.Create;
  k := 0;
  for i := 1 to n do
  begin
    k := (k + 7919) mod n;
    list.Add('line' + IntToStr(k));
  end;
  list.Sort;
  Print(list.Count);
  Print(list.Strings[0]);
  Print(list.Strings[n div 2]);
  Print(list.Strings[n - 1]);
  list.Free;
end.
