program wideindexes;
// An index past 32 bits is out of range like any other index past the end:
// it is never cut to its low 32 bits.
var a: array[1..3] of Integer; i: Int64; s: string; v: Variant;
procedure Show(const AWhat: string);
begin
  Print(AWhat + ': a=' + IntToStr(a[1]) + IntToStr(a[2]) + IntToStr(a[3]) + ' s=' + s + ' v0=' + VarToStr(v[0]));
end;
begin
  s := 'abc';
  v := VarArrayCreate([0, 2], varInteger);
  v[0] := 0;
  i := 4294967298;
  try a[i] := 7; except on E: Exception do Print(E.ClassName + ': ' + E.Message); end;
  try Print(a[i]); except on E: Exception do Print(E.ClassName + ': ' + E.Message); end;
  i := -4294967294;
  try a[i] := 7; except on E: Exception do Print(E.ClassName + ': ' + E.Message); end;
  i := 4294967297;
  Print('[' + s[i] + ']');
  try s[i] := 'x'; except on E: Exception do Print(E.ClassName + ': ' + E.Message); end;
  i := 4294967296;
  try v[i] := 1; except on E: Exception do Print(E.ClassName + ': ' + E.Message); end;
  try Print(v[i]); except on E: Exception do Print(E.ClassName + ': ' + E.Message); end;
  Show('unchanged');
  // The same with indexes just past the end.
  i := 4;
  try a[i] := 7; except on E: Exception do Print(E.ClassName + ': ' + E.Message); end;
  Print('[' + s[i] + ']');
  try s[i] := 'x'; except on E: Exception do Print(E.ClassName + ': ' + E.Message); end;
  i := 3;
  try v[i] := 1; except on E: Exception do Print(E.ClassName + ': ' + E.Message); end;
  Show('unchanged');
  try SetLength(s, 1000000000000); except on E: Exception do Print(E.ClassName + ': ' + E.Message); end;
  Show('unchanged');
end.
