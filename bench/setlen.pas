program setlen;
// SetLength of a string to 100 MB, then back to 10 bytes.
var S: string;
begin
  S := 'abc';
  SetLength(S, 100000000);
  Print(Length(S));
  SetLength(S, 10);
  Print(Length(S));
end.
