program dbfwidth;
// Numbers too wide for their field from a script: a dBase IV table's
// integer field is N(9,0), its float field N(5,2), its small integer field
// N(4,0).  A value that does not fit raises EDbfError naming it and the
// field and leaves the field as it was; values that fit, the widest and
// the most negative among them, are kept.  "$DIR/" is the folder the test
// runs it in.
var
  D: TxDbf;

procedure Put(const AField: string; AValue: Variant);
begin
  try
    D.FieldByName(AField).Value := AValue;
    Print(AField + ' := ' + VarToStr(AValue) + ': ' + D.FieldByName(AField).AsString);
  except
    on E: Exception do Print(AField + ' := ' + VarToStr(AValue) + ': ' + E.ClassName + ': ' + E.Message);
  end;
end;

procedure Show;
begin
  Print('record ' + IntToStr(D.RecNo) + ': ' + D.FieldByName('QTY').AsString + ' ' + D.FieldByName('PRICE').AsString
    + ' ' + D.FieldByName('SMALL').AsString);
end;

begin
  D := TxDbf.Create(nil);
  D.FilePath := '$DIR/';
  D.TableName := 'width.dbf';
  D.TableLevel := 4;
  D.FieldDefs.Add('QTY', ftInteger);
  D.FieldDefs.AddSize('PRICE', ftFloat, 5);
  D.FieldDefs.Items[1].Precision := 2;
  D.FieldDefs.Add('SMALL', ftSmallint);
  D.CreateTable;
  D.Open;
  D.Append;
  Put('QTY', 1234567890);
  Put('QTY', 2147483647);
  Put('QTY', -999999999);
  Put('QTY', 999999999);
  Put('PRICE', 123456);
  Put('PRICE', 99.999);
  Put('PRICE', 99.99);
  Put('SMALL', 12345);
  Put('SMALL', -999);
  D.Post;
  D.Append;
  Put('QTY', -99999999);
  Put('PRICE', -9.99);
  Put('PRICE', -10);
  Put('SMALL', 9999);
  D.Post;
  // An edit that fails keeps the stored value.
  D.First;
  D.Edit;
  Put('QTY', 1000000000);
  D.Post;
  D.Close;
  D.Open;
  while not D.Eof do
  begin
    Show;
    D.Next;
  end;
  D.Free;
end.
