program globalarray;
// A million writes into a global 40 000-element array (compare fieldarray).
var
  A: array[0..39999] of Integer;
  i, k, total: Integer;
begin
  for i := 0 to 999999 do A[i mod 40000] := i;
  total := 0;
  for i := 0 to 39999 do begin k := A[i]; total := total + k mod 7; end;
  Print(total);
end.
