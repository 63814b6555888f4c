program sqlite_bookmarks;
// Bookmarks of a query's rows stay safe to use when their row is gone:
// deleted (shown or not, then applied), inserted and then cancelled,
// dropped when the query closed and opened again, of another query or of
// another kind of dataset.
// Each answers BookmarkValid False and GotoBookmark raises.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q, Q2: TZQuery;
  M: TMemDataset;
  Second, Inserted, Early, OtherBm: TBookmark;
  i: Integer;

procedure Add(ADataSet: TZQuery; AId: Integer; const AName: string);
begin
  ADataSet.Append;
  ADataSet.FieldByName('id').AsInteger := AId;
  ADataSet.FieldByName('name').AsString := AName;
  ADataSet.Post;
end;

procedure Check(const AName: string; ADataSet: TZQuery; ABm: TBookmark);
begin
  try
    Print(AName + ': valid ' + VarToStr(ADataSet.BookmarkValid(ABm)));
    ADataSet.GotoBookmark(ABm);
    Print('  went to ' + ADataSet.FieldByName('name').AsString);
  except
    on E: Exception do Print('  ' + E.ClassName + ': ' + E.Message);
  end;
end;

begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table people (id integer primary key, name varchar(20))');
  for i := 1 to 5 do
    C.ExecuteDirect('insert into people values (' + IntToStr(i) + ', ''Строка ' + IntToStr(i) + ''')');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.CachedUpdates := True;
  Q.SQL.Text := 'select id, name from people order by id';
  Q.Open;
  Early := Q.GetBookmark;
  Q.Next;
  Second := Q.GetBookmark;
  Add(Q, 6, 'Новая');
  Inserted := Q.GetBookmark;
  Check('second', Q, Second);
  Check('inserted', Q, Inserted);
  Q.GotoBookmark(Second);
  Q.Delete;
  Check('second deleted', Q, Second);
  Q.ShowRecordTypes := [usDeleted, usUnmodified, usModified, usInserted];
  Check('second deleted, deleted rows shown', Q, Second);
  Q.ShowRecordTypes := [usUnmodified, usModified, usInserted];
  Q.ApplyUpdates;
  Check('second applied away', Q, Second);
  Check('inserted, applied', Q, Inserted);
  Add(Q, 7, 'Седьмая');
  Inserted := Q.GetBookmark;
  Q.CancelUpdates;
  Check('inserted, cancelled', Q, Inserted);
  Print('records: ' + IntToStr(Q.RecordCount));
  Q2 := TZQuery.Create(nil);
  Q2.Connection := C;
  Q2.SQL.Text := 'select id, name from people where id > 4 order by id';
  Q2.Open;
  Q2.Next;
  OtherBm := Q2.GetBookmark;
  Check('of another query', Q, OtherBm);
  M := TMemDataset.Create(nil);
  M.FieldDefs.Add('QTY', ftInteger);
  M.CreateTable;
  M.Open;
  M.Append;
  M.FieldByName('QTY').AsInteger := 1;
  M.Post;
  OtherBm := M.GetBookmark;
  Check('of a memory dataset', Q, OtherBm);
  M.Free;
  OtherBm := Q2.GetBookmark;
  Q.Close;
  Q.Open;
  Check('first, before the reopening', Q, Early);
  Check('the other query''s, before the reopening', Q, OtherBm);
  Q2.Free;
  Q.Free;
  C.Free;
end.
