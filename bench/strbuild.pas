program strbuild;
// Builds a string of N pieces "K,"; N is the last argument (default 100000).
var
  i, n: Integer;
  s: String;
begin
  n := StrToIntDef(ParamStr(ParamCount), 100000);
  s := '';
  for i := 1 to n do
    s := s + IntToStr(i) + ',';
  Print(Length(s));
end.
