program strlist_sorted;
{$mode objfpc}
// Free Pascal peer of strlist_sorted.pas (fpc -O2): the platform's own sorted
// TStringList.  N is the last argument (default 100000).
uses Classes, SysUtils;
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
  WriteLn(list.Count);
  WriteLn(found);
  WriteLn(list[0]);
  WriteLn(list[n div 2]);
  WriteLn(list[n - 1]);
  list.Free;
end.
