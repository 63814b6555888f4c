// vprun:
program p;
var
  i, j, k: Integer;
  big: Variant;
  s, t, u: String;
  v: Variant;
function Echo(const S: String): String;
begin
  Result := S;
end;
begin
  // An Integer variable keeps an Int64 that does not fit in 32 bits and
  // narrows one that does.
  i := 2147483647;
  i := i + 1;
  Print(i);
  Print(VarType(i));
  j := i - 1;
  Print(j);
  Print(VarType(j));
  k := -i - i;
  Print(k);
  Print(VarType(k));
  // Int64 overflow works in Double.
  big := i * i * i;
  Print(VarType(big));
  big := 9223372036854775807;
  big := big + 1;
  Print(VarType(big));
  big := 9223372036854775807;
  big := big - 1 + j;
  Print(VarType(big));
  // Concatenations of strings that calls and other additions made; the
  // variables the calls read stay as they are.
  s := 'ёж';
  t := Echo(s) + '-' + Echo(s) + IntToStr(i);
  Print(t);
  Print(s);
  u := Echo(t) + '|';
  Print(t);
  Print(u);
  v := s;
  v := Echo(v) + Echo(v);
  Print(v);
  Print(s);
  // Texts compare by their bytes.
  Print(s = 'ёж');
  Print(s < 'ёя');
  Print('abc' > 'ab');
  Print(Echo(s) + 'x' = 'ёжx');
end.
