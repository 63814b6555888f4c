// vprun: exit=1
program p;
var
  W: TWidget;
  S: String;
  N: Integer;
begin
  W.Total := 5;
  S := W.Cells[3, 'x'];
  S := W.Cells[1, 2, 3];
  S := W.Cells[1];
  N := W.Slots[1];
  W.Slots[1] += 2;
  W.Slots[W.Slots[2]] := 1;
  W.Slots[1] := W.Count;
  W.NoSuchMember := 1;
  S := W.Cells 1;
end.
