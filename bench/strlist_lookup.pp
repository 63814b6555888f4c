program strlist_lookup;
{$mode objfpc}
// Free Pascal peer of strlist_lookup.pas (fpc -O2): the platform's own
// TStringList, the same linear Values and IndexOfName.
uses Classes, SysUtils;
var
  list: TStringList;
  i, k, found, total: Integer;
begin
  list := TStringList.Create;
  for i := 0 to 999 do
    list.Add('key' + IntToStr(i) + '=value' + IntToStr(i));
  total := 0;
  found := 0;
  k := 0;
  for i := 1 to 50000 do
  begin
    k := (k + 7919) mod 1000;
    total := total + Length(list.Values['key' + IntToStr(k)]);
    found := found + list.IndexOfName('key' + IntToStr(k));
  end;
  WriteLn(total);
  WriteLn(found);
  list.Free;
end.
