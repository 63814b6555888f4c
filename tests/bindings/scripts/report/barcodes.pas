program barcodes;
// A report with the barcode objects over a DBF table of goods in code page
// 1251: the report file names them by class and the engine makes them; the
// 1-D barcode view is a class scripts know.  "$DIR/" is the test's folder,
// "$BARCODES" the hand-written report file.
var
  D: TxDbf;
  DS: TfrDBDataSet;
  R: TfrReport;
  W: TfrPreview;
  O: TfrObject;
  I: Integer;
procedure Show(O: TfrObject);
var
  S: string;
begin
  if O is TfrBarCodeView then S := ' (a barcode view)' else S := '';
  Print(O.Name + ': ' + O.ClassName + S + ', ' + Trim(O.Memo.Text));
end;

begin
  D := TxDbf.Create(nil);
  D.FilePath := '$DIR/';
  D.TableName := 'goods.dbf';
  D.TableLevel := 4;
  D.LanguageID := FoxLangId_Russia_1251;
  D.FieldDefs.AddSize('NAME', ftString, 40);
  D.FieldDefs.AddSize('CODE', ftString, 16);
  D.CreateTable;
  D.Open;
  for I := 1 to 4 do
  begin
    D.Append;
    D.FieldByName('NAME').AsString := 'Товар № ' + IntToStr(I);
    D.FieldByName('CODE').AsString := 'GD-' + IntToStr(I * 111);
    D.Post;
  end;
  DS := TfrDBDataSet.Create(nil);
  DS.Name := 'Goods';
  DS.DataSet := D;

  R := TfrReport.Create(nil);
  R.LoadFromXMLFile('$BARCODES');
  Show(R.FindObject('PdfUtf8'));
  Show(R.FindObject('Pdf1251'));
  Show(R.FindObject('Qr'));
  Show(R.FindObject('Matrix'));
  Show(R.FindObject('Linear'));
  O := R.FindObject('Linear');
  TfrBarCodeView(O).Width := 320;
  Print('Linear width ' + IntToStr(TfrBarCodeView(O).Width));
  if R.PrepareReport then Print('prepared ' + IntToStr(R.EMFPages.Count) + ' page(s)');
  W := TfrPreview.Create(nil);
  W.Connect(R);
  if W.ExportTo('$DIR/goods.pdf') then Print('exported');
  W.Free;
  R.Free;
  DS.Free;
  D.Free;
end.
