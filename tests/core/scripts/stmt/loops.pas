// vprun:
program p;
var i: Integer;
begin
  i := 0;
  while i < 5 do begin
    i := i + 1;
    if i = 2 then continue;
    if i = 4 then break;
    Print('while ' + IntToStr(i));
  end;
  Print(i);
  // repeat runs its body once even when the condition holds already.
  repeat
    Print('repeat ' + IntToStr(i));
    i := i - 1;
  until i <= 3;
  repeat
    i := i + 1;
    if i = 5 then continue;
    if i = 7 then break;
    Print('again ' + IntToStr(i));
  until False;
  Print(i);
end.
