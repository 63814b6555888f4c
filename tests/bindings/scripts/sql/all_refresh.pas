program all_refresh;
// RefreshCurrentRow right after each kind of move reads the row the cursor
// is on (another connection changed its name since the query read it), and
// the edit and post after it change that row on the server; no field is
// read between the move and the refresh.  Then ShowRecordTypes: each set
// of states shows the rows in those states of the change log.  Runs on
// every engine.
uses sqlconfig, sqlhelpers;
var
  C, Other: TZConnection;
  Q: TZQuery;
  Mark: TBookmark;
  i: Integer;

procedure RefreshAndEdit(const AMove: string);
begin
  // (The query has not read the row since the move.)
  Other.ExecuteDirect('update r set name = ''' + AMove + ''' where id = ' + ScalarOf(Other,
    'select id from r where note = ''at ' + AMove + ''''));
  Q.RefreshCurrentRow(False);
  Print(AMove + ': at ' + Q.FieldByName('id').AsString + ' ' + Q.FieldByName('name').AsString + ', RecNo '
    + IntToStr(Q.RecNo));
  Q.Edit;
  Q.FieldByName('note').AsString := 'edited ' + AMove;
  Q.Post;
  Print('  edited on the server: ' + ScalarOf(Other, 'select id from r where note = ''edited ' + AMove + ''''));
end;

// The row a move lands on is told to the other connection first: its note.
procedure Target(AId: Integer; const AMove: string);
begin
  Other.ExecuteDirect('update r set note = ''at ' + AMove + ''' where id = ' + IntToStr(AId));
end;

procedure Shown(const AWhat: string);
var Line: string;
begin
  Line := '';
  Q.First;
  while not Q.Eof do
  begin
    Line := Line + ' ' + Q.FieldByName('id').AsString;
    Q.Next;
  end;
  Print(AWhat + ':' + Line + ' (' + IntToStr(Q.RecordCount) + ')');
end;

begin
  C := NewConnection;
  C.Connect;
  Other := NewConnection;
  Other.Connect;
  C.ExecuteDirect('create table r (id integer not null primary key, name varchar(20), note varchar(30))');
  for i := 1 to 12 do
    C.ExecuteDirect('insert into r (id, name, note) values (' + IntToStr(i) + ', ''n' + IntToStr(i) + ''', '''')');
  Target(2, 'Next');
  Target(12, 'Last');
  Target(11, 'Prior');
  Target(1, 'First');
  Target(6, 'Locate');
  Target(3, 'MoveBy');
  Target(8, 'RecNo');
  Target(4, 'Bookmark');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select id, name, note from r order by id';
  Q.Open;
  Q.MoveBy(3);
  Mark := Q.GetBookmark;
  Q.First;
  Q.Next;
  RefreshAndEdit('Next');
  Q.Last;
  RefreshAndEdit('Last');
  Q.Prior;
  RefreshAndEdit('Prior');
  Q.First;
  RefreshAndEdit('First');
  Q.Locate('id', 6, []);
  RefreshAndEdit('Locate');
  Q.MoveBy(-3);
  RefreshAndEdit('MoveBy');
  Q.RecNo := 8;
  RefreshAndEdit('RecNo');
  Q.GotoBookmark(Mark);
  RefreshAndEdit('Bookmark');
  Q.FreeBookmark(Mark);
  Print('edited rows: ' + ScalarOf(Other, 'select count(*) from r where note like ''edited%'''));

  // The states of the change log: row 1 modified, 100 inserted, 2 deleted.
  Q.Close;
  Q.CachedUpdates := True;
  Q.Open;
  Q.Edit;
  Q.FieldByName('name').AsString := 'modified';
  Q.Post;
  Q.Append;
  Q.FieldByName('id').AsInteger := 100;
  Q.Post;
  Q.Locate('id', 2, []);
  Q.Delete;
  Shown('default');
  Q.ShowRecordTypes := [usUnmodified];
  Shown('unmodified');
  Q.ShowRecordTypes := [usModified];
  Shown('modified');
  Q.ShowRecordTypes := [usInserted];
  Shown('inserted');
  Q.ShowRecordTypes := [usDeleted];
  Shown('deleted');
  Q.ShowRecordTypes := [usModified, usInserted, usDeleted];
  Shown('changed');
  Q.ShowRecordTypes := [usUnmodified, usModified, usInserted];
  Q.ApplyUpdates;
  Shown('applied');
  Print('server: ' + ScalarOf(Other, 'select count(*) from r') + ' rows, row 2: '
    + ScalarOf(Other, 'select count(*) from r where id = 2'));
  Q.Free;
  Other.Free;
  C.Free;
end.
