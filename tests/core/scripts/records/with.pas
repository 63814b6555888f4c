// vprun:
program withrec;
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
  Print(IntToStr(T.Id) + ' ' + T.Name + ' / ' + IntToStr(Items[0].Id) + ' ' + Items[0].Name);
  SetArrayLength(Dyn, 1);
  with Dyn[1] do
  begin
    Id := 3;
    Name := 'three';
  end;
  Print(IntToStr(Dyn[0].Id) + ' [' + Dyn[0].Name + '] / ' + IntToStr(Dyn[1].Id) + ' ' + Dyn[1].Name);
  with Box do
  begin
    Item.Id := 4;
    Count := 5;
  end;
  Print(IntToStr(Box.Item.Id) + ' ' + IntToStr(Box.Count));
  with Box.Item do Name := 'boxed';
  T := Box.Item;
  with T do Name := 'copy';
  Print(Box.Item.Name + ' ' + T.Name);
end.
