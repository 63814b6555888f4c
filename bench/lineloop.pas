program lineloop;
// The common parsing loop over a text of 20 000 lines (about 700 KB): the
// first line is cut off with Pos, Copy and Delete until none is left.
var
  S, T, L: string;
  i, p, n, total: Integer;
  parts: TStringList;
begin
  parts := TStringList.Create;
  for i := 1 to 20000 do parts.Add('line number ' + IntToStr(i) + ' with a little text to parse on it');
  S := parts.Text;
  parts.Free;
  n := 0;
  total := 0;
  p := Pos(#10, S);
  while p > 0 do begin
    T := Copy(S, 1, p - 1);
    Delete(S, 1, p);
    n := n + 1;
    total := total + Length(T);
    p := Pos(#10, S);
  end;
  Print(n);
  Print(total);
end.
