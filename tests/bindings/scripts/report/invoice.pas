program invoice;
// An invoice over SQLite as a user makes one: sixty goods in three groups,
// a group footer naming its group by a field, a cell whose script fills it
// by its colour name, and a summary note far longer than a page.  The
// report is prepared from its XML file, from both file forms written
// again, and exported to PDF and HTML; the script prints each group
// footer's line of the text export.
var
  C: TZConnection;
  Q: TZQuery;
  DS: TfrDBDataSet;
  R, Again: TfrReport;
  W: TfrPreview;
  L: TStringList;
  Note: string;
  I: Integer;

procedure Add(const AText: string);
begin
  L.Add(AText);
end;

procedure Band(N: Integer; const AName, AType: string; ATop, AHeight: Integer; const AExtra: string);
begin
  Add('<Object' + IntToStr(N) + '><ClassName Value="TfrBandView"/><Name Value="' + AName + '"/>');
  Add('<Size><Left Value="0"/><Top Value="' + IntToStr(ATop) + '"/><Width Value="718"/><Height Value="' +
    IntToStr(AHeight) + '"/></Size><BandType Value="' + AType + '"/>' + AExtra + '</Object' + IntToStr(N) + '>');
end;

procedure Memo(N: Integer; const AName: string; ALeft, ATop, AWidth, AHeight: Integer; const AText, AExtra: string);
begin
  Add('<Object' + IntToStr(N) + '><ClassName Value="TfrMemoView"/><Name Value="' + AName + '"/>');
  Add('<Size><Left Value="' + IntToStr(ALeft) + '"/><Top Value="' + IntToStr(ATop) + '"/><Width Value="' +
    IntToStr(AWidth) + '"/><Height Value="' + IntToStr(AHeight) + '"/></Size>' + AExtra);
  Add('<Memo><Value Value="' + AText + '"/></Memo></Object' + IntToStr(N) + '>');
end;

function GroupOf(I: Integer): string;
begin
  if I <= 20 then Result := 'Бакалея'
  else if I <= 40 then Result := 'Молочные продукты'
  else Result := 'Хозтовары';
end;

// The group footers' lines of the report's text export.
procedure Footers(const ATitle: string; AReport: TfrReport);
var
  T: TStringList;
  K: Integer;
begin
  if not AReport.PrepareReport then Exit;
  W.Connect(AReport);
  W.ExportTo('$DIR/invoice.txt');
  T := TStringList.Create;
  T.LoadFromFile('$DIR/invoice.txt');
  Print(ATitle + ': ' + IntToStr(AReport.EMFPages.Count) + ' pages');
  for K := 0 to T.Count - 1 do
    if Pos('Итого', T.Strings[K]) > 0 then Print('  ' + Trim(T.Strings[K]));
  T.Free;
end;

// What preparing the report raises.
function Refusal(AReport: TfrReport): string;
begin
  Result := 'prepared';
  try
    AReport.PrepareReport;
  except
    on E: Exception do Result := E.ClassName + ': ' + E.Message;
  end;
end;

begin
  C := TZConnection.Create(nil);
  C.Protocol := 'sqlite-3';
  C.Database := '$DIR/invoice.db';
  C.Connect;
  C.ExecuteDirect('create table items (id integer primary key, grp varchar(30), name varchar(30), ' +
    'qty integer, amount double precision)');
  for I := 1 to 60 do
    C.ExecuteDirect('insert into items values (' + IntToStr(I) + ', ''' + GroupOf(I) + ''', ''Товар ' +
      IntToStr(I) + ''', ' + IntToStr(I mod 15) + ', ' + IntToStr(I) + '.5)');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select * from items order by id';
  Q.Open;
  DS := TfrDBDataSet.Create(nil);
  DS.Name := 'Items';
  DS.DataSet := Q;

  Note := '';
  for I := 1 to 150 do Note := Note + 'Строка примечания ' + IntToStr(I) + '&#10;';
  L := TStringList.Create;
  Add('<?xml version="1.0" encoding="UTF-8"?><CONFIG><LazReport><Version Value="28"/><Pages><Count Value="1"/>');
  Add('<Page1><Name Value="Page1"/><PgSize Value="9"/>');
  Band(1, 'Header', 'btPageHeader', 20, 20, '');
  Memo(2, 'HeaderText', 40, 20, 300, 20, 'Накладная, страница [PAGE#]', '');
  Band(3, 'Group', 'btGroupHeader', 50, 20, '<Condition Value="Items.&quot;GRP&quot;"/>');
  Memo(4, 'GroupText', 40, 50, 400, 20, '[Items.&quot;GRP&quot;]', '');
  Band(5, 'Data', 'btMasterData', 80, 20, '<DatasetStr Value="Items"/>');
  Memo(6, 'Name', 40, 80, 200, 20, '[Items.&quot;NAME&quot;]', '');
  Memo(7, 'Qty', 240, 80, 100, 20, '[Items.&quot;QTY&quot;]',
    '<Script><Value Value="if [Items.&quot;QTY&quot;] &gt; 10 then Text := ''много'' else begin ' +
    'Text := ''мало''; FillColor := clYellow end"/></Script>');
  Band(8, 'Footer', 'btGroupFooter', 110, 20, '');
  Memo(9, 'FooterText', 40, 110, 600, 20, 'Итого по группе [Items.&quot;GRP&quot;]: ' +
    '[FORMATFLOAT(''0.00'', SUM([Items.&quot;AMOUNT&quot;]))] ([COUNT()] поз.)', '');
  Band(10, 'Summary', 'btReportSummary', 140, 30, '<Stretched Value="True"/>');
  Memo(11, 'Note', 40, 140, 600, 30, Note, '<Stretched Value="True"/>');
  Band(12, 'PageFooter', 'btPageFooter', 1000, 30, '');
  Memo(13, 'PageFooterText', 40, 1000, 300, 20, 'Подвал [PAGE#]', '');
  Add('</Page1></Pages></LazReport></CONFIG>');
  L.SaveToFile('$DIR/invoice.lrf');

  W := TfrPreview.Create(nil);
  R := TfrReport.Create(nil);
  R.LoadFromXMLFile('$DIR/invoice.lrf');
  Footers('from its file', R);
  W.ExportTo('$DIR/invoice.pdf');
  W.ExportTo('$DIR/invoice.html');

  Again := TfrReport.Create(nil);
  R.SaveToXMLFile('$DIR/again.lrf');
  Again.LoadFromXMLFile('$DIR/again.lrf');
  Footers('XML file again', Again);
  R.SaveToFile('$DIR/again.frf');
  Again.LoadFromFile('$DIR/again.frf');
  Footers('binary file again', Again);

  // A colour name the engine does not know names the object.
  TfrView(R.FindObject('Qty')).Script.Text := 'FillColor := clYelow';
  Print(Refusal(R));

  W.Free;
  Again.Free;
  R.Free;
  DS.Free;
  Q.Free;
  C.Free;
  L.Free;
end.
