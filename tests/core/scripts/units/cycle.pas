// vprun: --listen | --pplus --listen
program p;
uses UnitA;
begin
  Print(AValue);
  ShowA;
end.
