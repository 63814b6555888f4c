program badint;
// StrToInt inside try over 100 000 texts that are no integers (every
// tenth is one).
var
  i, v, bad, sum: Integer;
  s: String;
begin
  for i := 1 to 100000 do begin
    if i mod 10 = 0 then s := IntToStr(i) else s := IntToStr(i) + '?';
    try
      v := StrToInt(s);
    except
      v := 0;
      bad := bad + 1;
    end;
    sum := sum + v;
  end;
  Print(IntToStr(bad) + ' ' + IntToStr(sum));
end.
