program dbfcutshort;
// A table cut short under an intact index, from a script: 20 records with
// a tag, the file cut after record 10 while its header still counts 20.
// The index holds entries of records that are gone, so the table does not
// open with it ("Invalid index file"), whatever is asked of it, and nothing
// is written; without the index file the ten records open, and an index
// built again finds only them.  "$DIR/" is the folder the test runs it in.
var
  D: TxDbf;
  S: TFileStream;
  I: Integer;
  Found: Boolean;

procedure Attempt(const ATitle: string);
begin
  try
    D.Open;
    D.IndexName := 'BYKEY';
    Print(ATitle + ': opened with ' + IntToStr(D.PhysicalRecordCount) + ' records');
  except
    on E: Exception do Print(ATitle + ': ' + E.ClassName + ': ' + StringReplace(E.Message, '$DIR/', '', 0));
  end;
  D.Close;
end;

begin
  D := TxDbf.Create(nil);
  D.FilePath := '$DIR/';
  D.TableName := 'cut.dbf';
  D.TableLevel := 4;
  D.FieldDefs.AddSize('KEY', ftString, 5);
  D.CreateTable;
  D.Exclusive := True;
  D.Open;
  D.AddIndex('BYKEY', 'KEY', []);
  for I := 1 to 20 do
  begin
    D.Append;
    D.FieldByName('KEY').AsString := 'K' + IntToStr(I);
    D.Post;
  end;
  D.Close;
  // The header (32 + 32 + 1 bytes) and ten records of 6 bytes.
  S := TFileStream.Create('$DIR/cut.dbf', fmOpenReadWrite);
  S.Size := 65 + 10 * 6;
  S.Free;
  Attempt('exclusive');
  D.Exclusive := False;
  Attempt('shared');
  D.ReadOnly := True;
  Attempt('read-only');
  // Had an open put the header right, this one would take the index.
  D.ReadOnly := False;
  Attempt('shared again');
  DeleteFile('$DIR/cut.mdx');
  D.Exclusive := True;
  D.Open;
  Print('without the index: ' + IntToStr(D.PhysicalRecordCount) + ' records');
  D.AddIndex('BYKEY', 'KEY', []);
  D.IndexName := 'BYKEY';
  Found := D.SearchKey('K15', stEqual);
  if Found then Print('K15 found') else Print('K15 not found');
  D.Append;
  D.FieldByName('KEY').AsString := 'K21';
  D.Post;
  Found := D.SearchKey('K21', stEqual);
  if Found then Print('K21 found at record ' + IntToStr(D.PhysicalRecNo)) else Print('K21 not found');
  D.Close;
  D.Free;
end.
