program parse;
var
  i, p, id, amount, total, count: Integer;
  line, code, rest: String;
begin
  total := 0;
  count := 0;
  for i := 1 to 100000 do begin
    line := IntToStr(i) + ';C' + IntToStr(i mod 7) + ';' + IntToStr(i mod 1000);
    p := Pos(';', line);
    id := StrToInt(Copy(line, 1, p - 1));
    rest := Copy(line, p + 1, Length(line));
    p := Pos(';', rest);
    code := Copy(rest, 1, p - 1);
    amount := StrToInt(Copy(rest, p + 1, Length(rest)));
    if code = 'C3' then count := count + 1;
    total := total + amount + id mod 2;
  end;
  Print(total);
  Print(count);
end.
