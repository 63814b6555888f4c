program people;
// A report from its XML file over a DBF table in code page 1251: the
// script's variables and events reach the report's expressions, the report
// functions give amounts in words, the prepared pages go to a PDF file and
// the report is saved and read back, as XML and in the binary form.
// "$DIR/" is the test's folder, "$FIXTURE" the hand-written report file.
uses reportdata;

var
  D: TxDbf;
  DS: TfrDBDataSet;
  R, Again: TfrReport;
  W: TfrPreview;
  Title: TfrObject; // the summary box
  V: Variant;
  I: Integer;
  S: TMemoryStream;
  A, B: TStringList;

procedure GetValue(const ParName: AnsiString; var ParValue: Variant);
begin
  if ParName = 'Heading' then ParValue := 'из скрипта';
end;

procedure UserFunction(const AName: AnsiString; p1, p2, p3: Variant; var Val: Variant);
begin
  Print('function ' + AName + ' (' + VarToStr(p1) + ') (' + VarToStr(p2) + ') (' + VarToStr(p3) + ')');
  Val := 'ответ ' + VarToStr(p1);
end;

procedure PageBegins(pgNo: LongInt);
begin
  Print('page ' + IntToStr(pgNo) + ' begins');
end;

procedure Pages(const ATitle: string; AReport: TfrReport);
begin
  Print(ATitle + ': ' + IntToStr(AReport.Pages.Count) + ' design page(s), ' + IntToStr(AReport.EMFPages.Count) +
    ' prepared');
end;

begin
  D := NewPeopleTable('people.dbf', 'Сотрудник ', 'Москва', 'Тверь', 12, 5, 100);
  DS := NewPeopleSource(D);

  R := TfrReport.Create(nil);
  R.LoadFromXMLFile('$FIXTURE');
  Pages('loaded', R);
  R.OnGetValue := @GetValue;
  R.OnUserFunction := @UserFunction;
  // The summary's rounded rectangle grows to hold four more lines.
  R.FindObject('ReportSummary1').Height := 80;
  Title := R.FindObject('GrandTotal');
  Title.Height := 76;
  Title.Memo.Add('[SUMPROP(1234.5, False, True)]');
  Title.Memo.Add('[INTPROPIS(2000, False)]|[CEIL(-2.1)]|[ceil(5)]');
  Title.Memo.Add('[Клиент], [MyFunc(1 + 2, ''а'')]');

  // NameMemo has the left and bottom borders.
  Print('frames ' + IntToStr(TfrView(R.FindObject('NameMemo')).Frames));
  TfrView(R.FindObject('HeadName')).Frames := [frbTop];
  Print('frames now ' + IntToStr(TfrView(R.FindObject('HeadName')).Frames));
  R.OnBeginPage := @PageBegins;

  frVariables.Variable['Клиент'] := 'ООО Ромашка';
  frVariables.Variable['Пять'] := 5;
  I := frVariables.IndexOf('Пять');
  Print('variable ' + frVariables.Name[I] + ' = ' + VarToStr(frVariables.Value[I]) + ' of ' + IntToStr(frVariables.Count));

  if R.PrepareReport then Pages('prepared', R);
  R.GetVariableValue('Клиент', V);
  Print('GetVariableValue: ' + VarToStr(V));

  W := TfrPreview.Create(nil);
  W.Connect(R);
  W.Last;
  Print('preview page ' + IntToStr(W.Page) + ' of ' + IntToStr(W.AllPages));
  if W.ExportTo('$DIR/people.pdf') then Print('exported');

  R.SaveToXMLFile('$DIR/saved.lrf');
  Again := TfrReport.Create(nil);
  Again.LoadFromFile('$DIR/saved.lrf');
  Again.OnGetValue := @GetValue;
  Again.OnUserFunction := @UserFunction;
  if Again.PrepareReport then Pages('read back', Again);

  // The binary form, through a file and through a stream: the same views.
  R.SaveToFile('$DIR/saved.frf');
  Again.Clear;
  Again.LoadFromFile('$DIR/saved.frf');
  Print('binary file: ' + Again.FindObject('GrandTotal').Memo.Strings[1] + ', frames ' +
    IntToStr(TfrView(Again.FindObject('HeadName')).Frames) + ', height ' + IntToStr(Again.FindObject('GrandTotal').Height));
  S := TMemoryStream.Create;
  Again.SaveToStream(S);
  S.Position := 0;
  Again.Clear;
  Again.LoadFromStream(S);
  if Again.PrepareReport then Pages('binary stream', Again);
  Again.SaveToXMLFile('$DIR/again.lrf');
  A := TStringList.Create;
  B := TStringList.Create;
  A.LoadFromFile('$DIR/saved.lrf');
  B.LoadFromFile('$DIR/again.lrf');
  Print('same XML text: ' + BoolToStr(A.Text = B.Text));
  S.Size := 3;
  S.Position := 0;
  try
    Again.LoadFromStream(S);
  except
    on E: Exception do Print(E.ClassName + ' ' + E.Message);
  end;
  A.Free;
  B.Free;
  S.Free;

  try
    R.LoadFromXMLFile('$DIR/people.dbf');
  except
    on E: Exception do Print(E.ClassName + ' ' + Copy(E.Message, 1, 21));
  end;
  Pages('after the failed load', R);

  W.Free;
  Again.Free;
  R.Free;
  DS.Free;
  D.Free;
end.
