program strlist_sort;
{$mode objfpc}
// Free Pascal peer of strlist_sort.pas (fpc -O2): the platform's own
// TStringList.Sort.  N is the last argument (default 100000).
uses Classes, SysUtils;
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
  WriteLn(list.Count);
  WriteLn(list[0]);
  WriteLn(list[n div 2]);
  WriteLn(list[n - 1]);
  list.Free;
end.
