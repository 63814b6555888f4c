// vprun:
// A thousand objects, nine in ten freed on the way (holes all along the
// table of the compiler's objects, which then closes them): the rest are
// freed at the end in the order they were made, and the ones made after the
// holes come last.
program p;
type
  TItem = class
  public
    N: Integer;
    Name: String;
    destructor Destroy;
  end;
destructor TItem.Destroy;
begin
  if N mod 100 = 0 then Print('конец ' + Name);
end;
var
  items: array[0..999] of TItem;
  later: TItem;
  i, kept: Integer;
begin
  for i := 0 to 999 do
  begin
    items[i] := TItem.Create;
    items[i].N := i;
    items[i].Name := 'объект ' + IntToStr(i);
  end;
  for i := 999 downto 0 do
    if i mod 10 <> 0 then
      items[i].Free;
  kept := 0;
  for i := 0 to 999 do
    if i mod 10 = 0 then
      if items[i].Name = 'объект ' + IntToStr(i) then
        kept := kept + 1;
  Print(kept);
  for i := 1 to 2 do
  begin
    later := TItem.Create;
    later.N := 2000 + 100 * i;
    later.Name := 'новый ' + IntToStr(i);
  end;
  items[500].Free;
  Print('done');
end.
