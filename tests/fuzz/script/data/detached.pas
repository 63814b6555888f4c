program detached;
// Datasets and fields called closed, emptied and detached.
var
  B: TBufDataset;
  DS: TDataSource;
  F: TField;
  Bm: TBookmark;
  N: Integer;
  Text: string;
begin
  B := TBufDataset.Create(nil);
  B.FieldDefs.Add('ID', ftInteger);
  B.FieldDefs.Add('DATA', ftBlob);
  B.FieldDefs.AddSize('NAME', ftString, 10);
  try B.Resync([]); except end;
  try B.Next; except end;
  try B.Edit; except end;
  try B.Locate('ID', 1, []); except end;
  try B.FieldByName('ID').AsInteger := 1; except end;
  B.CreateDataset;
  B.Append;
  B.FieldByName('ID').AsInteger := 1;
  B.FieldByName('DATA').AsString := 'blob';
  B.Post;
  Bm := B.GetBookmark;
  F := B.FieldByName('DATA');
  DS := TDataSource.Create(nil);
  DS.DataSet := B;
  B.Close;
  try B.GotoBookmark(Bm); except end;
  try B.Resync([rmExact]); except end;
  try Text := F.AsString; except end;
  try N := TBlobField(F).BlobSize; except end;
  try B.Delete; except end;
  B.Free;
  if DS.DataSet = nil then DS.Free;
  F := TBlobField.Create(nil);
  try N := TBlobField(F).BlobSize; except end;
  try F.AsString := 'x'; except end;
  try N := F.AsInteger; except end;
  try F.Clear; except end;
  F.Free;
end.
