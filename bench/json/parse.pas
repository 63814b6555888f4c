program parse;
// GetJSON of the benchmark file and AsJSON of the result, from a script.
var
  Stream: TFileStream;
  Text: String;
  J: TJSONData;
begin
  Stream := TFileStream.Create('bench.json', fmOpenRead);
  Stream.Read(Text, Stream.Size);
  Stream.Free;
  J := GetJSON(Text);
  Print(Length(J.AsJSON));
  J.Free;
end.
