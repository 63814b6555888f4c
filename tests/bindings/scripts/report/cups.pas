program cups;
// Printing through CUPS: the test's own server has the printer "ReportsPDF",
// which keeps each job's PDF file.  Pages 1 and 2 of a two-page report are
// printed twice.  "$DIR/" is the test's folder, "$FIXTURE" the report file.
var
  D: TxDbf;
  DS: TfrDBDataSet;
  R: TfrReport;
  I: Integer;

procedure Printed(Sender: TfrReport);
begin
  Print('printed on ' + Prn.Printer.PrinterName + ', ' + IntToStr(Sender.EMFPages.Count) + ' pages prepared');
end;

begin
  Print('printers: ' + Trim(Prn.Printers.Text));
  I := Prn.Printers.IndexOf('ReportsPDF');
  Prn.PrinterIndex := I;
  Print('index ' + IntToStr(Prn.PrinterIndex) + ' = ' + IntToStr(I) + ', name ' + Prn.Printer.PrinterName +
    ', type ' + IntToStr(Ord(Prn.Printer.PrinterType)) + ', can print ' + BoolToStr(Prn.Printer.CanPrint));

  D := TxDbf.Create(nil);
  D.FilePath := '$DIR/';
  D.TableName := 'people.dbf';
  D.TableLevel := 4;
  D.LanguageID := FoxLangId_Russia_1251;
  D.FieldDefs.AddSize('NAME', ftString, 20);
  D.FieldDefs.AddSize('CITY', ftString, 20);
  D.FieldDefs.AddSize('AMOUNT', ftFloat, 10);
  D.CreateTable;
  D.Open;
  for I := 1 to 60 do
  begin
    D.Append;
    D.FieldByName('NAME').AsString := 'Житель ' + IntToStr(I);
    if I <= 30 then D.FieldByName('CITY').AsString := 'Кострома'
    else D.FieldByName('CITY').AsString := 'Вологда';
    D.FieldByName('AMOUNT').AsFloat := I;
    D.Post;
  end;
  DS := TfrDBDataSet.Create(nil);
  DS.Name := 'People';
  DS.DataSet := D;
  R := TfrReport.Create(nil);
  R.LoadFromXMLFile('$FIXTURE');
  R.OnAfterPrint := @Printed;
  if R.PrepareReport then Print('prepared ' + IntToStr(R.EMFPages.Count) + ' pages');
  R.PrintPreparedReport('1-2', 2);
  try
    R.PrintPreparedReport('1-x', 1);
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  R.Free;
  DS.Free;
  D.Free;
end.
