program append;
// Appends through the DBF dataset from a script: $COUNT records (NAME C(20),
// NUM N(10), AMOUNT N(12,2); the names in no order) appended and posted one
// by one into a new dBase IV table opened $MODE, then an index on NAME
// built and 10 000 SearchKey calls made on it (nine in ten find their
// key).  Prints the milliseconds of the appends and of the searches, and
// the records and keys found.  run.sh puts in the folder for "$DIR/", the
// count for $COUNT and True (exclusive) or False (shared) for $EXCLUSIVE.
var
  D: TxDbf;
  Name, Num, Amount: TField;
  I, Found, Count: Integer;
  Start, Appends, Searches: Cardinal;

function KeyOf(N: Integer): string;
begin
  // A fixed shuffle of the record numbers, as the C++ benchmarks use.
  Result := 'N' + IntToStr((N * 7919) mod 1000003 + 1000000);
end;

begin
  Count := $COUNT;
  D := TxDbf.Create(nil);
  D.FilePath := '$DIR/';
  D.TableName := 'append.dbf';
  D.TableLevel := 4;
  D.FieldDefs.AddSize('NAME', ftString, 20);
  D.FieldDefs.AddSize('NUM', ftInteger, 10);
  D.FieldDefs.AddSize('AMOUNT', ftFloat, 12);
  D.FieldDefs.Items[2].Precision := 2;
  D.CreateTable;
  D.Exclusive := $EXCLUSIVE;
  D.Open;
  Name := D.FieldByName('NAME');
  Num := D.FieldByName('NUM');
  Amount := D.FieldByName('AMOUNT');
  Start := GetTickCount;
  for I := 1 to Count do
  begin
    D.Append;
    Name.AsString := KeyOf(I);
    Num.AsInteger := I;
    Amount.AsFloat := I / 4;
    D.Post;
  end;
  Appends := GetTickCount - Start;
  D.AddIndex('BYNAME', 'NAME', []);
  D.IndexName := 'BYNAME';
  Found := 0;
  Start := GetTickCount;
  for I := 1 to 10000 do
    if D.SearchKey(KeyOf((I * 37) mod (Count + Count div 9) + 1), stEqual) then
      Found := Found + 1;
  Searches := GetTickCount - Start;
  Print('appends ' + IntToStr(Appends) + ' ms');
  Print('searches ' + IntToStr(Searches) + ' ms');
  Print('records ' + IntToStr(D.PhysicalRecordCount) + ', found ' + IntToStr(Found));
  D.Close;
  D.Free;
end.
