program all_keyless;
// A table without a key holding two equal rows: an edit or a delete of one
// of them would touch both, so it is refused ("Record not found or changed
// by another user") and the server keeps both as they were; in autocommit
// mode, inside a transaction of the script (which goes on and commits what
// it did before) and through cached updates.  A row that differs from the
// other is changed alone.  Runs on every engine.
uses sqlconfig, sqlhelpers;
var
  C: TZConnection;
  Q: TZQuery;

function Rows: string;
begin
  Result := ScalarOf(C, 'select count(*) from twins where name = ''Иван''') + ' Иван, '
    + ScalarOf(C, 'select count(*) from twins') + ' rows';
end;

procedure Attempt(const AWhat: string);
begin
  try
    if AWhat = 'edit' then
    begin
      Q.First;
      Q.Edit;
      Q.FieldByName('name').AsString := 'Пётр';
      Q.Post;
    end
    else if AWhat = 'delete' then
    begin
      Q.First;
      Q.Delete;
    end
    else
      Q.ApplyUpdates;
    Print(AWhat + ': done; ' + Rows);
  except
    on E: Exception do Print(AWhat + ': ' + E.Message + '; ' + Rows);
  end;
  if Q.State <> dsBrowse then Q.Cancel;
end;

begin
  C := NewConnection;
  C.Connect;
  C.ExecuteDirect('create table twins (name varchar(20), qty integer)');
  C.ExecuteDirect('insert into twins values (''Иван'', 1)');
  C.ExecuteDirect('insert into twins values (''Иван'', 1)');
  C.ExecuteDirect('insert into twins values (''Анна'', 2)');
  Q := TZQuery.Create(nil);
  Q.Connection := C;
  Q.SQL.Text := 'select name, qty from twins order by name desc';
  Q.Open;

  Print('-- autocommit');
  Attempt('edit');
  Attempt('delete');
  Print('shown: ' + IntToStr(Q.RecordCount) + ' rows, first ' + Q.FieldByName('name').AsString);

  Print('-- in a transaction');
  C.StartTransaction;
  C.ExecuteDirect('insert into twins values (''Олег'', 3)');
  Attempt('edit');
  Attempt('delete');
  C.Commit;
  Print('after commit: ' + ScalarOf(C, 'select count(*) from twins where name = ''Олег''') + ' Олег');

  Print('-- cached updates');
  Q.CachedUpdates := True;
  Q.First;
  Q.Edit;
  Q.FieldByName('qty').AsInteger := 5;
  Q.Post;
  Attempt('apply');
  Print('pending: ' + YesNo(Q.UpdatesPending));
  Q.CancelUpdates;
  Q.CachedUpdates := False;

  // The row that has no twin.
  Q.Close;
  Q.Open;
  Q.Last;
  Q.Edit;
  Q.FieldByName('qty').AsInteger := 7;
  Q.Post;
  Print('single: ' + ScalarOf(C, 'select qty from twins where name = ''Анна'''));
  Q.Delete;
  Print('deleted: ' + ScalarOf(C, 'select count(*) from twins where name = ''Анна''') + ' Анна; ' + Rows);
  Q.Free;
  C.Free;
end.
