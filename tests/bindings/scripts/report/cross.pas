program cross;
// A cross-tab from its hand-written XML file: people down the page, the
// months of a second table across it, each person's total after the last
// month and each month's total below; with more months than the page is
// wide the rest go on a sheet beside the page.  The report goes to PDF and
// through the binary file.  "$DIR/" is the test's folder, the report file
// lies beside "$FIXTURE".
uses reportdata;

var
  D, M: TxDbf;
  DS, MS: TfrDBDataSet;
  R: TfrReport;
  W: TfrPreview;
  I: Integer;

procedure AddMonth(const AName: string; K: Integer);
begin
  M.Append;
  M.FieldByName('NAME').AsString := AName;
  M.FieldByName('K').AsInteger := K;
  M.Post;
end;

begin
  D := NewPeopleTable('people.dbf', 'Сотрудник ', 'Москва', 'Тверь', 3, 2, 100);
  DS := NewPeopleSource(D);
  M := TxDbf.Create(nil);
  M.FilePath := '$DIR/';
  M.TableName := 'months.dbf';
  M.TableLevel := 4;
  M.LanguageID := FoxLangId_Russia_1251;
  M.FieldDefs.AddSize('NAME', ftString, 20);
  M.FieldDefs.Add('K', ftInteger);
  M.CreateTable;
  M.Open;
  AddMonth('Январь', 1);
  AddMonth('Февраль', 2);
  AddMonth('Март', 3);
  MS := TfrDBDataSet.Create(nil);
  MS.Name := 'Months';
  MS.DataSet := M;

  R := TfrReport.Create(nil);
  R.LoadFromXMLFile(ExtractFilePath('$FIXTURE') + 'cross.lrf');
  Print('cross bands: ' + R.FindObject('Names').ClassName + ', ' + R.FindObject('Months').ClassName + ', ' +
    R.FindObject('Totals').ClassName);
  if R.PrepareReport then Print('three months: ' + IntToStr(R.EMFPages.Count) + ' sheet(s)');
  W := TfrPreview.Create(nil);
  W.Connect(R);
  W.ExportTo('$DIR/cross.pdf');

  // Four more months: five fit beside the names, two and the totals go on
  // the sheet beside.
  AddMonth('Апрель', 4);
  AddMonth('Май', 5);
  AddMonth('Июнь', 6);
  AddMonth('Июль', 7);
  R.SaveToFile('$DIR/cross.frf');
  R.Clear;
  R.LoadFromFile('$DIR/cross.frf');
  if R.PrepareReport then Print('seven months from the binary file: ' + IntToStr(R.EMFPages.Count) + ' sheet(s)');
  W.Connect(R);
  W.ExportTo('$DIR/wide.pdf');

  // The cross band over the data band's own table is refused.
  R.LoadFromXMLFile(ExtractFilePath('$FIXTURE') + 'cross.lrf');
  MS.DataSet := D;
  try
    R.PrepareReport;
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;

  W.Free;
  R.Free;
  MS.Free;
  M.Free;
  DS.Free;
  D.Free;
end.
