{ The same work as walk.pas with the platform's own JSON units (fpjson,
  jsonparser) and the float class the machine installs: parse, walk the
  records by field name, build an array of computed floats and write it. }
program walk;
{$mode delphi}{$H+}
uses Classes, SysUtils, fpjson, jsonparser;
{$I ../../tests/oracle/json/jsonfloat.inc}
var
  Stream: TFileStream;
  Text: AnsiString;
  J: TJSONData;
  Records, Tags, History, Prices: TJSONArray;
  R, Address, H: TJSONObject;
  I, K, TagCount, Houses: Integer;
  Sum, Years: Double;
begin
  SetJSONInstanceType(jitNumberFloat, TJSONFloatNum);
  Stream := TFileStream.Create('bench.json', fmOpenRead);
  SetLength(Text, Stream.Size);
  if Length(Text) > 0 then Stream.ReadBuffer(Text[1], Length(Text));
  Stream.Free;
  J := GetJSON(Text);
  Records := TJSONArray(J);
  Prices := TJSONArray.Create;
  Sum := 0;
  Years := 0;
  TagCount := 0;
  Houses := 0;
  for I := 0 to Records.Count - 1 do
  begin
    R := TJSONObject(Records.Items[I]);
    Sum := Sum + R.Floats['price'];
    Tags := R.Arrays['tags'];
    TagCount := TagCount + Tags.Count;
    Address := R.Objects['address'];
    Houses := Houses + Address.Integers['house'];
    History := R.Arrays['history'];
    for K := 0 to History.Count - 1 do
    begin
      H := TJSONObject(History.Items[K]);
      Years := Years + H.Integers['year'];
    end;
    Prices.Add(R.Floats['price'] * R.Floats['ratio']);
  end;
  WriteLn(Records.Count);
  WriteLn(TagCount);
  WriteLn(Houses);
  WriteLn(Round(Sum));
  WriteLn(Round(Years));
  WriteLn(Length(Prices.AsJSON));
  Prices.Free;
  J.Free;
end.
