program objects;
{$mode objfpc}
// Free Pascal peer of objects.pas (fpc -O2): a chain of 1 000 000 instances
// of a class with two fields, never freed (as the script leaves them).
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
  WriteLn(sum);
end.
