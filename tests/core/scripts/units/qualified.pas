// vprun:
program p;
uses Shadow;
begin
  Print(Value);
  Print(Shadow.Print2);
  Print(Shadow.Value);
  Print(Print2);
end.
