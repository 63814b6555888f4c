program dbfcurrency;
// Currency ("Y") fields of a FoxPro table from a script: a table made by
// CreateTable with an ftCurrency field opens, and its amounts read back
// exactly, to four decimals and at both ends of the range, after a post,
// after an edit and after the table is opened again (an amount never set
// is 0: the field has no empty value).  "$DIR/" is the
// folder the test runs it in; the test reads money.dbf with outside
// programs afterwards.
var
  D: TxDbf;
  F: TField;

procedure Add(const AName, AAmount: string);
begin
  D.Append;
  D.FieldByName('NAME').AsString := AName;
  F.AsCurrency := StrToCurr(AAmount);
  D.Post;
end;

procedure Show(const ATitle: string);
var Line: string;
begin
  Line := ATitle + ':';
  D.First;
  while not D.Eof do
  begin
    Line := Line + ' ' + D.FieldByName('NAME').AsString + '=' + F.AsString;
    D.Next;
  end;
  Print(Line);
end;

begin
  D := TxDbf.Create(nil);
  D.FilePath := '$DIR/';
  D.TableName := 'money.dbf';
  D.TableLevel := 25;
  D.FieldDefs.AddSize('NAME', ftString, 10);
  D.FieldDefs.Add('PRICE', ftCurrency);
  D.CreateTable;
  D.Open;
  F := D.FieldByName('PRICE');
  Print('level ' + IntToStr(D.TableLevel) + ', ' + F.ClassName + ' of size ' + IntToStr(F.Size) + ', stored as '
    + D.DbfFieldDefs.Items[1].NativeFieldType + ' of ' + IntToStr(D.DbfFieldDefs.Items[1].Size) + ' bytes');
  Add('tiny', '0.0001');
  Add('price', '12.3456');
  Add('debt', '-12.3456');
  Add('big', '300000');
  Add('max', '922337203685477.5807');
  Add('min', '-922337203685477.5808');
  D.Append;
  D.FieldByName('NAME').AsString := 'float';
  F.AsFloat := 1.5;
  D.Post;
  D.Append;
  D.FieldByName('NAME').AsString := 'none';
  D.Post;
  Show('posted');
  D.Locate('NAME', 'price', []);
  D.Edit;
  F.AsCurrency := F.AsCurrency + StrToCurr('0.0001');
  D.Post;
  Print('edited ' + F.AsString + ', as a float ' + FloatToStr(F.AsFloat));
  D.Close;
  D.Open;
  F := D.FieldByName('PRICE');
  Show('reopened');
  D.Close;
  D.Free;
end.
