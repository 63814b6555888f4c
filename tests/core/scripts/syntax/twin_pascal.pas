// vprun:
program p;
var
  k, sum: Integer;
  s: String;
function Sign(X: Integer): String;
begin
  if X > 0 then
    Result := 'plus'
  else if X = 0 then
    Result := 'zero'
  else
    Result := 'minus';
end;
begin
  k := 0;
  sum := 0;
  while k < 5 do begin
    k++;
    sum += k;
    if k = 3 then
      Print('three')
    else
      Print(k);
  end;
  Print(sum);
  k--;
  k -= 2;
  Print(k);
  s := 'a';
  s += 'b';
  Print(s);
  for k := -1 to 1 do Print(Sign(k));
  repeat
    k := k - 1;
  until k = 0;
  Print(k = 0);
end.
