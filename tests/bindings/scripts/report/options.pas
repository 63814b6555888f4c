program options;
// A report's Options and a dataset's range set by the script: a name
// nothing knows stays in the text as it is written, or is nothing with
// roIgnoreSymbolNotFound; the table goes back to its record with
// roSaveAndRestoreBookmarks; the walk starts on the table's current record
// and ends with it (rbCurrent, reCurrent).
// "$DIR/" is the test's folder, "$FIXTURE" the hand-written report file.
uses reportdata;

var
  D: TxDbf;
  DS: TfrDBDataSet;
  R: TfrReport;
  W: TfrPreview;
  L: TStringList;

// The lines of the text export that name people or the title.
procedure Show(const ATitle: string);
var
  I: Integer;
begin
  R.PrepareReport;
  W.Connect(R);
  W.ExportTo('$DIR/options.txt');
  L.LoadFromFile('$DIR/options.txt');
  Print(ATitle + ':');
  for I := 0 to L.Count - 1 do
    if (Pos('Список', L.Strings[I]) > 0) or (Pos('Сотрудник', L.Strings[I]) > 0) then Print('  ' + Trim(L.Strings[I]));
  Print('  table on ' + Trim(D.FieldByName('NAME').AsString) + ', eof ' + BoolToStr(D.Eof));
end;

begin
  D := NewPeopleTable('people.dbf', 'Сотрудник ', 'Москва', 'Тверь', 4, 2, 10);
  DS := NewPeopleSource(D);
  L := TStringList.Create;
  R := TfrReport.Create(nil);
  W := TfrPreview.Create(nil);
  R.LoadFromXMLFile('$FIXTURE');
  D.First;
  D.Next;
  Show('no options');
  R.Options := [roIgnoreSymbolNotFound, roSaveAndRestoreBookmarks];
  D.First;
  D.Next;
  Show('roIgnoreSymbolNotFound, roSaveAndRestoreBookmarks');
  if roSaveAndRestoreBookmarks in R.Options then Print('the options read back');
  DS.RangeBegin := rbCurrent;
  DS.RangeEnd := reCurrent;
  D.Last;
  Show('rbCurrent, reCurrent');
  W.Free;
  R.Free;
  L.Free;
  DS.Free;
  D.Free;
end.
