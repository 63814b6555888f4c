// vprun: exit=2
program p;
begin
  Print('before');
  RaiseError('Сбой скрипта');
  Print('after');
end.
