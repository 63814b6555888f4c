// vprun:
program elements;
// Records kept in the elements of a static array are values: an assignment
// copies the fields in and out, and each element exists from the start.
type
  TItem = record
    Id: Integer;
    Qty: Integer;
    Name: String;
  end;
var
  Items: array[0..2] of TItem;
  T, U: TItem;
  I: Integer;
begin
  for I := 0 to 2 do Print('start ' + IntToStr(I) + ': ' + IntToStr(Items[I].Id) + ' ' + IntToStr(Items[I].Qty) + ' [' + Items[I].Name + ']');
  T.Id := 1;
  T.Name := 'one';
  Items[0] := T;
  T.Id := 2;
  T.Name := 'two';
  Items[1] := T;
  Items[1].Qty := 99;
  for I := 0 to 2 do Print(IntToStr(I) + ': ' + IntToStr(Items[I].Id) + ' ' + IntToStr(Items[I].Qty) + ' ' + Items[I].Name);
  Print('T: ' + IntToStr(T.Id) + ' ' + IntToStr(T.Qty) + ' ' + T.Name);
  U := Items[1];
  U.Qty := 5;
  Items[2] := Items[1];
  Items[2].Id := 3;
  for I := 0 to 2 do Print(IntToStr(I) + ': ' + IntToStr(Items[I].Id) + ' ' + IntToStr(Items[I].Qty) + ' ' + Items[I].Name);
  Print('U: ' + IntToStr(U.Id) + ' ' + IntToStr(U.Qty) + ' ' + U.Name);
  for I := 0 to 2 do Items[I].Id := I * 10;
  for I := 0 to 2 do Print(IntToStr(I) + ': ' + IntToStr(Items[I].Id));
end.
