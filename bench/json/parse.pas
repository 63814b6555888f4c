program parse;
// GetJSON of the benchmark file and AsJSON of the result, from a script.
var
  Text: String;
  J: TJSONData;
begin
  Text := FileText('bench.json');
  J := GetJSON(Text);
  Print(Length(J.AsJSON));
  J.Free;
end.
