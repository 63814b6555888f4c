// vprun: exit=1
program p;
var
  i: Integer;
  s: String;
begin
  break;
  if 1 then i := 2;
  s++;
  s += 'accepted';
  i++;
  while i do continue;
  repeat i := 1 until 'x';
  try
    i := 1;
  except
    i := 2;
  finally
    i := 3;
  end;
end.
