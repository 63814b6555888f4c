{ The twin of tests/core/scripts/records/with.pas: its output is that
  fixture's expected output. }
{$mode delphi}
program withrec;
uses SysUtils;
// with on records: a variable, an array element, a field; writes through
// with reach the record named, not a copy.
type
  TItem = record
    Id: Integer;
    Name: String;
  end;
  TBox = record
    Item: TItem;
    Count: Integer;
  end;
var
  T: TItem;
  Items: array[0..1] of TItem;
  Dyn: array of TItem;
  Box: TBox;
begin
  with T do
  begin
    Id := 1;
    Name := 'one';
  end;
  Items[0] := T;
  with Items[0] do
  begin
    Id := 2;
    Name := Name + '+';
  end;
  WriteLn(IntToStr(T.Id) + ' ' + T.Name + ' / ' + IntToStr(Items[0].Id) + ' ' + Items[0].Name);
  SetLength(Dyn, 2);
  with Dyn[1] do
  begin
    Id := 3;
    Name := 'three';
  end;
  WriteLn(IntToStr(Dyn[0].Id) + ' [' + Dyn[0].Name + '] / ' + IntToStr(Dyn[1].Id) + ' ' + Dyn[1].Name);
  with Box do
  begin
    Item.Id := 4;
    Count := 5;
  end;
  WriteLn(IntToStr(Box.Item.Id) + ' ' + IntToStr(Box.Count));
  with Box.Item do Name := 'boxed';
  T := Box.Item;
  with T do Name := 'copy';
  WriteLn(Box.Item.Name + ' ' + T.Name);
end.
