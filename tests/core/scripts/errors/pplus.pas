// vprun: --pplus
program p;
var i: Integer;
begin
  i = 0;
  while i < 2 do begin
    i++;
    if i == 1 then begin
      Print('one');
    end;
  end;
  Print(i);
end.
