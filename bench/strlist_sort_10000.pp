program strlist_sort_10000;
{$mode objfpc}
// Free Pascal peer of strlist_sort_10000.pas (fpc -O2): the platform's own
// TStringList.Sort.
uses Classes, SysUtils;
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
  WriteLn(list.Count);
  WriteLn(list[0]);
  WriteLn(list[10000 div 2]);
  WriteLn(list[9999]);
  list.Free;
end.
