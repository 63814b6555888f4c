// vprun: --listen
begin
  Print(1);
end.
