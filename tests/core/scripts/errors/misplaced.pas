// vprun: exit=1
program p;
var i: Integer;
begin
  for i := 1 to 2 do begin
    if i = 1 then begin
      break;
    end
    else
      continue;
  end;
  finally
end.
