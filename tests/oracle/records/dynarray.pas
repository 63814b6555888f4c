{ The twin of tests/core/scripts/records/dynarray.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program dynarray;
uses SysUtils;
// Records in a dynamic array: every element exists once the array has its
// length (also the ones a longer length adds), elements are copies, and a
// record read out of it is a copy.
// (SetArrayLength and ArrayLength take and give the high bound.)
type
  TItem = record
    Id: Integer;
    Qty: Integer;
    Name: String;
  end;
var
  Items: array of TItem;
  T: TItem;
  I: Integer;
procedure Dump(const ATitle: String);
var
  K: Integer;
  S: String;
begin
  S := ATitle + ':';
  for K := 0 to High(Items) do S := S + ' ' + IntToStr(Items[K].Id) + '/' + IntToStr(Items[K].Qty) + '/' + Items[K].Name;
  WriteLn(S);
end;
begin
  SetLength(Items, 3);
  for I := 0 to 2 do Items[I].Id := I + 1;
  Dump('ids');
  T.Id := 7;
  T.Name := 'seven';
  Items[0] := T;
  T.Id := 8;
  Items[1] := T;
  Items[1].Qty := 99;
  Dump('copies');
  WriteLn('T: ' + IntToStr(T.Id) + ' ' + IntToStr(T.Qty) + ' ' + T.Name);
  SetLength(Items, 5);
  Items[4].Name := 'last';
  Dump('longer');
  SetLength(Items, 2);
  Dump('shorter');
  T := Items[1];
  T.Name := 'changed';
  Dump('after read');
  WriteLn('T: ' + IntToStr(T.Id) + ' ' + T.Name);
end.
