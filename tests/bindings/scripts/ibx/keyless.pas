program keyless;
// A table without a key holding two equal rows: an edit or a delete of one
// of them through a dataset's own statements would touch both, so it is
// refused and taken back (the transaction goes on with what it did
// before); the row without a twin changes alone.
uses ibxconfig, ibxhelpers;
var
  Db: TIBDatabase;
  Q: TIBDataSet;

function Rows: string;
begin
  Result := Scalar(Db, 'select count(*) from twins where name = ''Иван''') + ' Иван, '
    + Scalar(Db, 'select count(*) from twins') + ' rows';
end;

procedure Attempt(const AWhat: string);
begin
  try
    Q.First;
    if AWhat = 'edit' then
    begin
      Q.Edit;
      Q.FieldByName('NAME').AsString := 'Пётр';
      Q.Post;
    end
    else
      Q.Delete;
    Print(AWhat + ': done; ' + Rows);
  except
    on E: Exception do Print(AWhat + ': ' + E.Message + '; ' + Rows);
  end;
  if Q.State <> dsBrowse then Q.Cancel;
end;

begin
  Db := NewDatabase('keyless.fdb');
  Db.CreateDatabase;
  Exec(Db, 'create table twins (name varchar(20), qty integer)');
  Db.DefaultTransaction.Commit;
  Exec(Db, 'insert into twins values (''Иван'', 1)');
  Exec(Db, 'insert into twins values (''Иван'', 1)');
  Exec(Db, 'insert into twins values (''Анна'', 2)');
  Db.DefaultTransaction.Commit;
  Q := TIBDataSet.Create(nil);
  Q.Database := Db;
  Q.SelectSQL.Text := 'select name, qty from twins order by name desc';
  Q.Open;
  Exec(Db, 'insert into twins values (''Олег'', 3)');
  Attempt('edit');
  Attempt('delete');
  Q.Last;
  Q.Edit;
  Q.FieldByName('QTY').AsInteger := 7;
  Q.Post;
  Print('single: ' + Scalar(Db, 'select qty from twins where name = ''Анна'''));
  Q.Delete;
  Print('deleted: ' + Scalar(Db, 'select count(*) from twins where name = ''Анна''') + ' Анна; ' + Rows);
  Db.DefaultTransaction.Commit;
  Print('after commit: ' + Scalar(Db, 'select count(*) from twins where name = ''Олег''') + ' Олег; ' + Rows);
  Q.Free;
  Db.Free;
end.
