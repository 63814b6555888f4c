program uninserted;
// Cached updates: a row inserted and then deleted, reverted or cancelled
// becomes uninserted (cusUninserted), which the rows shown leave out while
// UpdateRecordTypes (here the default set) does not hold cusUninserted;
// the counts and the navigation skip them and applying the updates sends
// nothing for them.  A deleted row of the server comes back unmodified.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  Q: TIBDataSet;

// The IDs shown with their cached status, and the count.
function Shown: string;
begin
  Result := '';
  Q.First;
  while not Q.Eof do
  begin
    Result := Result + Q.FieldByName('ID').AsString + ':' + IntToStr(Ord(Q.CachedUpdateStatus)) + ' ';
    Q.Next;
  end;
  Result := Result + '(' + IntToStr(Q.RecordCount) + ')';
end;

procedure Add(AId: Integer);
begin
  Q.Append;
  Q.FieldByName('ID').AsInteger := AId;
  Q.FieldByName('NAME').AsString := 'Новый ' + IntToStr(AId);
  Q.Post;
end;

begin
  Db := NewDatabase('uninserted.fdb');
  Db.CreateDatabase;
  Exec(Db, 'create table t (id integer not null primary key, name varchar(20))');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'insert into t values (1, ''один'')');
  Exec(Db, 'insert into t values (2, ''два'')');
  Db.DefaultTransaction.Commit;
  Q := TIBDataSet.Create(nil);
  Q.Database := Db;
  Q.SelectSQL.Text := 'select id, name from t order by id';
  Q.CachedUpdates := True;
  Q.Open;
  Print('statuses: cusUnmodified ' + IntToStr(Ord(cusUnmodified)) + ', cusInserted ' + IntToStr(Ord(cusInserted))
    + ', cusDeleted ' + IntToStr(Ord(cusDeleted)) + ', cusUninserted ' + IntToStr(Ord(cusUninserted)));

  // Inserted, then deleted; inserted, then reverted.
  Add(10);
  Print('inserted: ' + Shown);
  Q.Locate('ID', 10, []);
  Q.Delete;
  Print('deleted: ' + Shown + ', at ' + Q.FieldByName('ID').AsString);
  Add(11);
  Q.Locate('ID', 11, []);
  Q.RevertRecord;
  Print('reverted: ' + Shown);
  Q.Last;
  Print('last: ' + Q.FieldByName('ID').AsString + ', found 10: ' + YesNo(Q.Locate('ID', 10, [])));

  // CancelUpdates: the new row goes, the deleted one of the server comes
  // back unmodified.
  Add(12);
  Q.Locate('ID', 1, []);
  Q.Delete;
  Print('before cancel: ' + Shown);
  Q.CancelUpdates;
  Print('cancelled: ' + Shown);

  // Applying sends the real changes only.
  Add(13);
  Q.Locate('ID', 2, []);
  Q.Delete;
  Q.ApplyUpdates;
  Db.DefaultTransaction.Commit;
  Print('server: ' + Scalar(Db, 'select list(id, '' '') from (select id from t order by id)'));
  Print('applied: ' + Shown);
  Q.Free;
  Db.Free;
end.
