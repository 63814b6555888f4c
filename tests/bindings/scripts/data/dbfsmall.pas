program dbfsmall;
// Three smaller cases of DBF tables from a script: Delete on an empty
// table without a component name (the message has no name prefix), a
// bookmark of a record deleted since (not valid while deleted records are
// hidden, valid when they show), and a memo appended to a table whose memo
// file is missing (the message says so; the record is not written).
// "$DIR/" is the folder the test runs it in.
var
  D: TxDbf;
  B: TBookMark;

procedure Report(const ATitle: string; E: Exception);
begin
  Print(ATitle + ': ' + E.ClassName + ': ' + StringReplace(E.Message, '$DIR/', '', 0));
end;

begin
  D := TxDbf.Create(nil);
  D.FilePath := '$DIR/';
  D.TableName := 'small.dbf';
  D.TableLevel := 4;
  D.FieldDefs.AddSize('NAME', ftString, 10);
  D.FieldDefs.Add('NOTE', ftMemo);
  D.CreateTable;
  D.Open;
  try
    D.Delete;
  except
    on E: Exception do Report('delete on an empty table', E);
  end;

  D.Append;
  D.FieldByName('NAME').AsString := 'one';
  D.Post;
  D.Append;
  D.FieldByName('NAME').AsString := 'two';
  D.Post;
  D.First;
  B := D.GetBookmark;
  D.Delete;
  Print('deleted ' + D.FieldByName('NAME').AsString + ' shown, bookmark valid: ' + BoolToStr(D.BookmarkValid(B)));
  try
    D.GotoBookmark(B);
  except
    on E: Exception do Report('goto the deleted record', E);
  end;
  D.ShowDeleted := True;
  Print('with deleted records shown, bookmark valid: ' + BoolToStr(D.BookmarkValid(B)));
  D.GotoBookmark(B);
  Print('back at ' + D.FieldByName('NAME').AsString);
  D.FreeBookmark(B);
  D.Close;

  DeleteFile('$DIR/small.dbt');
  D.Open;
  D.Append;
  D.FieldByName('NAME').AsString := 'three';
  D.FieldByName('NOTE').AsString := 'a memo';
  try
    D.Post;
  except
    on E: Exception do Report('a memo without its memo file', E);
  end;
  D.Cancel;
  Print('records ' + IntToStr(D.PhysicalRecordCount));
  D.Close;
  D.Free;
end.
