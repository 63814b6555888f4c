program cups;
// Printing through CUPS: the test's own server has the printer "ReportsPDF",
// which keeps each job's PDF file.  Pages 1 and 2 of a two-page report are
// printed twice.  "$DIR/" is the test's folder, "$FIXTURE" the report file.
uses reportdata;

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

  D := NewPeopleTable('people.dbf', 'Житель ', 'Кострома', 'Вологда', 60, 30, 1);
  DS := NewPeopleSource(D);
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
