program dbffoxindex;
// An index that AddIndex made for a FoxPro table from a script opens with
// the table again: after Close and Open it is selected by name, searched,
// and kept in step by the appends that follow.  "$DIR/" is the folder the
// test runs it in.
var
  D: TxDbf;
  Found: Boolean;

procedure Add(const AName: string);
begin
  D.Append;
  D.FieldByName('NAME').AsString := AName;
  D.Post;
end;

function YesNo(AValue: Boolean): string;
begin
  if AValue then Result := 'found' else Result := 'not found';
end;

procedure Show(const ATitle: string);
var Line: string;
begin
  Line := ATitle + ' (index "' + D.IndexName + '"):';
  D.First;
  while not D.Eof do
  begin
    Line := Line + ' ' + D.FieldByName('NAME').AsString;
    D.Next;
  end;
  Print(Line);
end;

begin
  D := TxDbf.Create(nil);
  D.FilePath := '$DIR/';
  D.TableName := 'fox.dbf';
  D.TableLevel := 25;
  D.FieldDefs.AddSize('NAME', ftString, 10);
  D.CreateTable;
  D.Exclusive := True;
  D.Open;
  Add('delta');
  Add('alpha');
  Add('charlie');
  D.AddIndex('BYNAME', 'NAME', []);
  D.IndexName := 'BYNAME';
  Show('made');
  D.Close;
  D.Exclusive := False;
  D.Open;
  Print('level ' + IntToStr(D.TableLevel) + ', index definitions ' + IntToStr(D.IndexDefs.Count));
  D.IndexName := 'BYNAME';
  Show('opened again');
  Found := D.SearchKey('charlie', stEqual);
  Print('charlie ' + YesNo(Found) + ' at ' + D.FieldByName('NAME').AsString);
  Add('bravo');
  Add('aaron');
  Show('after appends');
  Found := D.SearchKey('bravo', stEqual);
  Print('bravo ' + YesNo(Found) + ' at record ' + IntToStr(D.PhysicalRecNo));
  D.Close;
  D.Free;
end.
