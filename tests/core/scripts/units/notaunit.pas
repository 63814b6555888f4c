// vprun: --listen exit=1
program p;
uses ProgramFile;
begin
  Print(Hidden);
end.
