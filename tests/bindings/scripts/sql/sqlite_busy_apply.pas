program sqlite_busy_apply;
// ApplyUpdates in a transaction of its own whose commit fails (another
// connection reads the file, so the commit waits for it and gives up):
// the changes stay in the log and nothing is on the file; once the other
// is done, ApplyUpdates applies each of them once.
uses sqlconfig, sqlhelpers;
var
  C, Other: TZConnection;
  Q: TZQuery;
begin
  C := NewConnection;
  C.Properties.Add('busytimeout=200');
  C.Connect;
  C.ExecuteDirect('create table t (id integer not null primary key, v integer)');
  C.ExecuteDirect('insert into t (id, v) values (1, 1)');
  Other := NewConnection;
  Other.Connect;
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.CachedUpdates := True;
  Q.SQL.Text := 'select id, v from t order by id';
  Q.Open;
  Q.Edit;
  Q.FieldByName('v').AsInteger := 100;
  Q.Post;
  Q.Append;
  Q.FieldByName('id').AsInteger := 2;
  Q.FieldByName('v').AsInteger := 2;
  Q.Post;
  Other.StartTransaction;
  ScalarOf(Other, 'select count(*) from t');
  try
    Q.ApplyUpdates;
    Print('apply: went through');
  except
    on E: Exception do Print('apply: ' + E.Message);
  end;
  Print('pending: ' + YesNo(Q.UpdatesPending) + ', in a transaction: ' + YesNo(C.InTransaction));
  Other.Rollback;
  Print('on the file: v = ' + ScalarOf(Other, 'select v from t where id = 1') + ', rows '
    + ScalarOf(Other, 'select count(*) from t'));
  Q.ApplyUpdates;
  Print('again: pending ' + YesNo(Q.UpdatesPending) + '; v = ' + ScalarOf(Other, 'select v from t where id = 1')
    + ', rows ' + ScalarOf(Other, 'select count(*) from t'));
  Q.Free;
  Other.Free;
  C.Free;
end.
