// vprun:
program castindexed;
// An indexed property read straight after a type cast whose operand is
// itself an indexed read: TStringList(L.Objects[0]).Strings[1] inside
// expressions, as an argument and as the operand of a member call; the
// same through JSON arrays and objects (the walk of a parsed document).
var
  Outer, Inner, Other: TStringList;
  Total, K: Integer;
  S: string;
  J: TJSONData;
  R: TJSONObject;
  Years: Double;
begin
  Outer := TStringList.Create;
  Inner := TStringList.Create;
  Other := TStringList.Create;
  Inner.Add('10');
  Inner.Add('20');
  Other.Add('x');
  Other.Add('y');
  Outer.AddObject('inner', Inner);
  Outer.AddObject('other', Other);
  Print(TStringList(Outer.Objects[0]).Strings[1]);
  Total := 1 + StrToInt(TStringList(Outer.Objects[0]).Strings[0]) + StrToInt(TStringList(Outer.Objects[0]).Strings[1]);
  Print(Total);
  S := 'got ' + TStringList(Outer.Objects[1]).Strings[0] + TStringList(Outer.Objects[1]).Strings[1];
  Print(S);
  Print(TStringList(Outer.Objects[1]).Count + TStringList(Outer.Objects[0]).Count);
  TStringList(Outer.Objects[1]).Strings[0] := 'z';
  Print(Other.Strings[0]);
  Print(UpperCase(TStringList(Outer.Objects[1]).Strings[1]));
  Inner.Free;
  Other.Free;
  Outer.Free;
  J := GetJSON('[{"price":1.5,"history":[{"year":2001,"o":{"y":7}},{"year":2002,"o":{"y":8}}]}]');
  R := TJSONObject(TJSONArray(J).Items[0]);
  Years := 0;
  for K := 0 to R.Arrays['history'].Count - 1 do
    Years := Years + TJSONObject(R.Arrays['history'].Items[K]).Integers['year'];
  Print(Years);
  Print(TJSONObject(TJSONArray(J).Items[0]).Floats['price'] * 2);
  Print(TJSONObject(R.Arrays['history'].Items[1]).Objects['o'].Integers['y']);
  Print(TJSONObject(TJSONObject(TJSONArray(J).Items[0]).Arrays['history'].Items[0]).Integers['year']);
  J.Free;
end.
