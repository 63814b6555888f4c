program fieldarray;
// A million writes into a 40 000-element array that is a field of an
// object (compare globalarray: the same writes into a global array).
type
  TBox = class
  public
    Items: array[0..39999] of Integer;
  end;
var
  B: TBox;
  i, k, total: Integer;
begin
  B := TBox.Create;
  for i := 0 to 999999 do B.Items[i mod 40000] := i;
  total := 0;
  for i := 0 to 39999 do begin k := B.Items[i]; total := total + k mod 7; end;
  Print(total);
  B.Free;
end.
