program strlist_sorted_100000;
{$mode objfpc}
// Free Pascal peer of strlist_sorted_100000.pas (fpc -O2): the platform's
// own sorted TStringList.
uses Classes, SysUtils;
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
  WriteLn(list.Count);
  WriteLn(found);
  WriteLn(list[0]);
  WriteLn(list[100000 div 2]);
  WriteLn(list[99999]);
  list.Free;
end.
