program objects;
// Memory per script object: a chain of 1 000 000 instances of a class with
// two fields (each holds the one made before it), all alive at the end
// (bench/peers.sh divides the peak resident memory above an empty program's
// by the count).
type
  TLink = class
  public
    Prev: TLink;
    Value: Integer;
  end;
var
  last, link: TLink;
  i: Integer;
  sum: Int64;
begin
  last := nil;
  for i := 0 to 999999 do
  begin
    link := TLink.Create;
    link.Prev := last;
    link.Value := i mod 7;
    last := link;
  end;
  sum := 0;
  link := last;
  while link <> nil do
  begin
    sum := sum + link.Value;
    link := link.Prev;
  end;
  Print(sum);
end.
