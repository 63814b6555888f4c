program printing;
// The report's own variables and values, the exports by the file's
// extension, the report printer "Prn" and the platform printer writing to a
// file, with the print events.  "$DIR/" is the test's folder, "$FIXTURE"
// the hand-written report file.
uses reportdata;

var
  D: TxDbf;
  DS: TfrDBDataSet;
  R, Again: TfrReport;
  W: TfrPreview;
  P: TfrPage;
  L: TStringList;
  V: TfrValue;
  Pr: TPrinter;
  I: Integer;
  X: Variant;

procedure BeforePrint(Sender: TfrReport);
begin
  Print('before print: ' + Sender.Subject);
end;

procedure AfterPrint(Sender: TfrReport);
begin
  Print('after print, printer page ' + IntToStr(Prn.Printer.PageNumber));
end;

procedure ShowFile(const AName: string);
var F: TStringList; J: Integer;
begin
  F := TStringList.Create;
  F.LoadFromFile(AName);
  for J := 0 to F.Count - 1 do
    if Trim(F.Strings[J]) <> '' then Print('| ' + F.Strings[J]);
  F.Free;
end;

begin
  D := NewPeopleTable('staff.dbf', 'Работник №', 'Псков', 'Омск', 4, 2, 1.5);
  DS := NewPeopleSource(D);

  R := TfrReport.Create(nil);
  R.LoadFromXMLFile('$FIXTURE');
  R.Subject := 'Штатное расписание';
  R.ReportVersionMajor := '2';
  R.ReportCreateDate := EncodeDate(2024, 3, 1);
  Print('version ' + R.ReportVersionMajor + ', made ' + FormatDateTime('dd.mm.yyyy', R.ReportCreateDate));
  R.Comments.Add('Отчёт для проверки');
  Print('comments: ' + R.Comments.Text);

  // The dictionary: two categories of variables with their expressions,
  // and values standing for a field and for the page number.
  R.Variables.Add(' Заголовки');
  R.Variables.Add('Heading=''по '' + UPPERCASE(''городам'')');
  R.Variables.Add(' Итоги');
  R.Variables.Add('Удвоено=[AMOUNT] * 2');
  R.Variables.Add('Город1');
  R.Variables.Add('Стр');
  L := TStringList.Create;
  R.GetCategoryList(L);
  Print('categories: ' + L.CommaText);
  R.GetVarList(1, L);
  Print('variables of the second: ' + L.CommaText);
  Print('FindVariable: ' + IntToStr(R.FindVariable('удвоено')) + ' ' + IntToStr(R.FindVariable('нет')));
  I := R.Values.AddValue;
  R.Values.Items.Strings[I] := 'Город1';
  R.Values.Objects[I].Typ := vtDBField;
  R.Values.Objects[I].DSet := D;
  R.Values.Objects[I].Field := 'CITY';
  I := R.Values.AddValue;
  R.Values.Items.Strings[I] := 'Стр';
  V := R.Values.Objects[I];
  V.Typ := vtOther;
  V.OtherKind := 0;
  Print('values: ' + R.Values.Items.CommaText + ', field ' + R.Values.FindVariable('город1').Field);
  TfrObject(R.FindObject('AmountMemo')).Memo.Text := '[Удвоено] [Город1]';
  TfrObject(R.FindObject('PageNo')).Memo.Text := 'Стр. [Стр]';

  P := R.Pages.Pages[0];
  Print('margins ' + IntToStr(P.Margins.Left) + ' ' + IntToStr(P.Margins.Top) + ', columns ' + IntToStr(P.ColCount));
  if R.PrepareReport then
    Print('prepared: ' + IntToStr(R.EMFPages.Count) + ' page(s), last band ' + IntToStr(Ord(P.LastBandType)) +
      ', CurY ' + IntToStr(P.CurY));
  R.SavePreparedReport('$DIR/staff.lrp');
  Again := TfrReport.Create(nil);
  Again.LoadPreparedReport('$DIR/staff.lrp');
  Print('read back: ' + IntToStr(Again.EMFPages.Count) + ' prepared page(s)');
  Again.Free;
  R.GetVariableValue('Heading', X);
  Print('Heading = ' + X);

  W := TfrPreview.Create(nil);
  W.Connect(R);
  if W.ExportTo('$DIR/staff.txt') then ShowFile('$DIR/staff.txt');
  if W.ExportTo('$DIR/staff.csv') then ShowFile('$DIR/staff.csv');
  if W.ExportTo('$DIR/staff.htm') then Print('html written');
  try
    W.ExportTo('$DIR/staff.xls');
  except
    on E: Exception do Print(E.ClassName + ': ' + Copy(E.Message, 1, Pos('"', E.Message) - 1));
  end;

  // The report printer and its platform printer, writing into a file.
  Print('paper ' + IntToStr(Prn.PaperSize) + ' ' + IntToStr(Prn.PaperWidth) + 'x' + IntToStr(Prn.PaperHeight) +
    ', sizes ' + IntToStr(Prn.PaperSizesNum));
  Pr := Prn.Printer;
  Pr.FileName := '$DIR/printed.pdf';
  Print('can print: ' + BoolToStr(Pr.CanPrint) + ', printing: ' + BoolToStr(Pr.Printing));
  R.OnBeforePrint := @BeforePrint;
  R.OnAfterPrint := @AfterPrint;
  R.PrintPreparedReport('1', 2);
  Print('fonts: ' + BoolToStr(Pr.Fonts.Count > 0));

  Pr.FileName := '$DIR/canvas.pdf';
  Pr.Title := 'Холст';
  Pr.BeginDoc;
  Print('page ' + IntToStr(Pr.PageNumber) + ' of ' + IntToStr(Pr.PageWidth) + 'x' + IntToStr(Pr.PageHeight) +
    ', printing: ' + BoolToStr(Pr.Printing));
  Pr.EndDoc;
  Print('printing: ' + BoolToStr(Pr.Printing));
  try
    Pr.EndDoc;
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  try
    Pr.SetPrinter('Нет такого');
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;

  L.Free;
  W.Free;
  R.Free;
  DS.Free;
  D.Free;
end.
