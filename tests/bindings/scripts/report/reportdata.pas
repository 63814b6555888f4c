unit reportdata;
// What the report scripts share: a DBF table of people in code page 1251
// (NAME C(20), CITY C(20), AMOUNT N(10,2)) in the test's folder ("$DIR/")
// and the report dataset "People" over it, the name the report file's data
// band asks for.
interface

// The table ATableName with ACount people: person I is called ANamePrefix
// followed by I, lives in ACity1 while I <= AInCity1 and in ACity2 after,
// and has the amount I * AStep.
function NewPeopleTable(const ATableName, ANamePrefix, ACity1, ACity2: string; ACount, AInCity1: Integer;
  AStep: Double): TxDbf;
// The report dataset "People" over ATable.
function NewPeopleSource(ATable: TxDbf): TfrDBDataSet;

implementation

function NewPeopleTable(const ATableName, ANamePrefix, ACity1, ACity2: string; ACount, AInCity1: Integer;
  AStep: Double): TxDbf;
var
  I: Integer;
begin
  Result := TxDbf.Create(nil);
  Result.FilePath := '$DIR/';
  Result.TableName := ATableName;
  Result.TableLevel := 4;
  Result.LanguageID := FoxLangId_Russia_1251;
  Result.FieldDefs.AddSize('NAME', ftString, 20);
  Result.FieldDefs.AddSize('CITY', ftString, 20);
  Result.FieldDefs.AddSize('AMOUNT', ftFloat, 10);
  Result.FieldDefs.Items[2].Precision := 2;
  Result.CreateTable;
  Result.Open;
  for I := 1 to ACount do
  begin
    Result.Append;
    Result.FieldByName('NAME').AsString := ANamePrefix + IntToStr(I);
    if I <= AInCity1 then Result.FieldByName('CITY').AsString := ACity1
    else Result.FieldByName('CITY').AsString := ACity2;
    Result.FieldByName('AMOUNT').AsFloat := I * AStep;
    Result.Post;
  end;
end;

function NewPeopleSource(ATable: TxDbf): TfrDBDataSet;
begin
  Result := TfrDBDataSet.Create(nil);
  Result.Name := 'People';
  Result.DataSet := ATable;
end;

end.
