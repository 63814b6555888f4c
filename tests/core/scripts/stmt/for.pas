// vprun:
program p;
var i, n: Integer;
begin
  // The variable keeps the last value; a reversed range runs nothing and
  // leaves the start value.
  for i := 1 to 3 do Print(i);
  Print(i);
  for i := 5 to 1 do Print('never');
  Print(i);
  for i := 3 downto 1 do Print(i);
  // The end value is read once; assigning the variable in the body does
  // not change the passes.
  n := 3;
  for i := 1 to n do begin
    n := 10;
    Print('pass ' + IntToStr(i));
  end;
  for i := 1 to 3 do begin
    Print('body ' + IntToStr(i));
    i := 10;
  end;
  Print(i);
  // continue goes on with the next value; break leaves the variable at the
  // value of that pass.
  for i := 1 to 5 do begin
    if i = 2 then continue;
    if i = 4 then break;
    Print('loop ' + IntToStr(i));
  end;
  Print(i);
end.
