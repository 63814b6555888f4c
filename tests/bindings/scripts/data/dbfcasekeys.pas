program dbfcasekeys;
// Indexes of Cyrillic names as a script uses them: RecordCount under an
// index of more than one page (69 and 139 records) against a walk, UPPER()
// keys that hold the whole name ('Константинов' and 'Константинова' apart),
// and a case-insensitive index searched, ranged and located with keys in
// any case.  "$DIR/" is the folder the test runs it in.
var
  D: TxDbf;
  I: Integer;

procedure AddName(const AName: string);
begin
  D.Append;
  D.FieldByName('NAME').AsString := AName;
  D.Post;
end;

function Found(const AWhat: string; AFound: Boolean): string;
begin
  if AFound then
    Result := AWhat + ': found ' + D.FieldByName('NAME').AsString
  else
    Result := AWhat + ': not found';
end;

function Walk: Integer;
begin
  Result := 0;
  D.First;
  while not D.Eof do
  begin
    Result := Result + 1;
    D.Next;
  end;
end;

begin
  D := TxDbf.Create(nil);
  D.FilePath := '$DIR/';
  D.TableName := 'names.dbf';
  D.TableLevel := 4;
  D.LanguageID := 201;
  D.FieldDefs.AddSize('NAME', ftString, 14);
  D.CreateTable;
  D.Exclusive := True;
  D.Open;
  D.AddIndex('BYUPPER', 'UPPER(NAME)', []);
  D.AddIndex('BYNAME', 'NAME', [ixCaseInsensitive]);
  D.AddIndex('UNIQ', 'UPPER(NAME)', [ixUnique]);
  AddName('Константинов');
  AddName('Константинова');
  AddName('Smith');
  for I := 1 to 66 do AddName('Имя ' + IntToStr(I));
  D.IndexName := 'BYUPPER';
  Print('69 records: RecordCount ' + IntToStr(D.RecordCount) + ', walk ' + IntToStr(Walk));
  for I := 67 to 136 do AddName('Имя ' + IntToStr(I));
  Print('139 records: RecordCount ' + IntToStr(D.RecordCount) + ', walk ' + IntToStr(Walk));
  D.IndexName := 'UNIQ';
  Print('unique tag: ' + IntToStr(D.RecordCount) + ' keys');
  D.IndexName := 'BYUPPER';
  Print(Found('SearchKey КОНСТАНТИНОВА', D.SearchKey('КОНСТАНТИНОВА', stEqual)));
  Print(Found('SearchKey КОНСТАНТИНОВ', D.SearchKey('КОНСТАНТИНОВ', stEqual)));
  D.IndexName := 'BYNAME';
  Print(Found('SearchKey Smith', D.SearchKey('Smith', stEqual)));
  Print(Found('SearchKey константинова', D.SearchKey('константинова', stEqual)));
  D.SetRange('smith', 'SMITH');
  Print('range smith..SMITH: ' + IntToStr(Walk) + ' record(s), RecordCount ' + IntToStr(D.RecordCount));
  D.CancelRange;
  D.First;
  Print(Found('Locate Smith', D.Locate('NAME', 'Smith', [])));
  D.First;
  Print(Found('Locate smith', D.Locate('NAME', 'smith', [])));
  Print(Found('Locate smith ignoring case', D.Locate('NAME', 'smith', [loCaseInsensitive])));
  Print(Found('Locate константиновА partial, ignoring case',
    D.Locate('NAME', 'константиновА', [loCaseInsensitive, loPartialKey])));
  D.Close;
  D.Free;
end.
