program walk;
// GetJSON of the benchmark file, a walk over its records that reads fields
// by name (a float, an array's count, a nested object's fields, the items
// of an array of objects), a new array of computed floats and its AsJSON.
var
  Stream: TFileStream;
  Text: String;
  J: TJSONData;
  Records, Tags, History, Prices: TJSONArray;
  R, Address, H: TJSONObject;
  I, K, TagCount, Houses: Integer;
  Sum, Years: Double;
begin
  Stream := TFileStream.Create('bench.json', fmOpenRead);
  Stream.Read(Text, Stream.Size);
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
    Prices.AddFloat(R.Floats['price'] * R.Floats['ratio']);
  end;
  Print(Records.Count);
  Print(TagCount);
  Print(Houses);
  Print(Round(Sum));
  Print(Round(Years));
  Print(Length(Prices.AsJSON));
  Prices.Free;
  J.Free;
end.
